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

  /// Read access. Copies all four fields of record `index` (0 "BaseX", 1
  /// "BaseY", 2 "DeltaRotation") into `record`; any other index, negative
  /// ones included, leaves it unchanged.
  void getConnections(PzDbConnectionPoint& record, const int& index) const override;
  /// Write access (PzError(eNotOpenForWrite) otherwise). Stores all four
  /// fields of `record`, its own name and data type included, into record
  /// `index` (numbered as for getConnections); any other index is ignored.
  void setConnections(const PzDbConnectionPoint& record, const int& index) override;
  /// {0, ..., 2}: a parameter read through any record, the base point's
  /// included, drives the action.
  PzArray<int> drivingConnectionIndexes() const override;

protected:
  explicit PzDbBlockRotateAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockRotateActionImpl : public PzDbBlockActionWithBasePtImpl {
public:
  /// The rotation input: "DeltaRotation", a real.
  static const pzdyn::ConnectionPointInfo kRotationConnections[1];

  PzDbBlockRotateActionImpl();
  ~PzDbBlockRotateActionImpl() override;

  PzDbConnectionPoint rotationConnection;
};
