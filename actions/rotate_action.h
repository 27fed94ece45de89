// The rotate action: rotates its selection about its base point by the
// angle change of a connected rotation parameter. Its implementation adds
// the record "DeltaRotation" to the base-point base.
#pragma once

#include "actions/action_bases.h"

class PZDYN_API PzDbBlockRotateAction : public PzDbBlockActionWithBasePt {
  PZDYN_DECLARE_MEMBERS(PzDbBlockRotateAction)
public:
  /// A new action on its own implementation: base-point defaults, the
  /// "DeltaRotation" record unconnected.
  PzDbBlockRotateAction();
  ~PzDbBlockRotateAction() override;

protected:
  explicit PzDbBlockRotateAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockRotateActionImpl : public PzDbBlockActionWithBasePtImpl {
public:
  /// The rotation input: "DeltaRotation", a real.
  static const ConnectionPointInfo kRotationConnections[1];

  PzDbBlockRotateActionImpl();
  ~PzDbBlockRotateActionImpl() override;

  PzDbConnectionPoint rotationConnection;
};
