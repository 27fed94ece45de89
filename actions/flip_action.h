// The flip action: mirrors its selection about the line of a flip
// parameter whenever that parameter's flip state changes. Its
// implementation adds four connection records to the action base.
#pragma once

#include "framework/block_action.h"
#include "framework/connection_points.h"

class PZDYN_API PzDbBlockFlipAction : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbBlockFlipAction)
public:
  /// A new action on its own implementation: every record unconnected.
  PzDbBlockFlipAction();
  ~PzDbBlockFlipAction() override;

protected:
  explicit PzDbBlockFlipAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockFlipActionImpl : public KuDbConnectionPointsImpl<4, PzDbBlockActionImpl> {
public:
  /// The inputs, all 16-bit integers: "Flip", "UpdatedFlip", "Base", "End".
  static const ConnectionPointInfo kConnections[4];

  PzDbBlockFlipActionImpl();
  ~PzDbBlockFlipActionImpl() override;
};
