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

  /// Read access. Copies all four fields of record `index` (0 "DeltaX", 1 "DeltaY") into
  /// `record`; any other index, negative ones included, leaves it unchanged.
  void getConnections(PzDbConnectionPoint& record, const int& index) const override;
  /// Write access (PzError(eNotOpenForWrite) otherwise). Stores all four
  /// fields of `record`, its own name and data type included, into record
  /// `index`; any other index is ignored.
  virtual void setConnections(const PzDbConnectionPoint& record, const int& index);
  /// {0}: a parameter read through "DeltaX" drives the action.
  PzArray<int> drivingConnectionIndexes() const override;

protected:
  explicit PzDbBlockMoveAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockMoveActionImpl
    : public KuDbConnectionPointsImpl<2, KuDbBlockAngleOffsetActionImpl> {
public:
  /// The inputs: "DeltaX" and "DeltaY", reals.
  static const pzdyn::ConnectionPointInfo kConnections[2];

  PzDbBlockMoveActionImpl();
  ~PzDbBlockMoveActionImpl() override;

  std::int32_t distanceType = PzDbBlockAction::kXY; // a PzDbBlockActionXYType
};
