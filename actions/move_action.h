// The move action: translates its selection by a displacement read from
// two connected values, scaled by a distance multiplier, optionally limited
// to one axis and turned by the current angle offset. Its implementation
// adds the records "DeltaX" and "DeltaY" and the axis choice to the
// angle-offset base.
#pragma once

#include "actions/action_bases.h"

#include <cstdint>

class PZDYN_API PzDbBlockMoveAction : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbBlockMoveAction)
public:
  /// A new action on its own implementation: both records unconnected,
  /// multiplier 1, angle offsets 0, both axes.
  PzDbBlockMoveAction();
  ~PzDbBlockMoveAction() override;

protected:
  explicit PzDbBlockMoveAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockMoveActionImpl
    : public KuDbConnectionPointsImpl<2, KuDbBlockAngleOffsetActionImpl> {
public:
  /// The inputs: "DeltaX" and "DeltaY", reals.
  static const ConnectionPointInfo kConnections[2];

  PzDbBlockMoveActionImpl();
  ~PzDbBlockMoveActionImpl() override;

  std::int32_t distanceType = PzDbBlockAction::kXY; // a PzDbBlockActionXYType
};
