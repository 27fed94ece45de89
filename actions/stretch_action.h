// The stretch action: moves part of the block's geometry by the move
// action's displacement, moving its plain selection whole and only the
// listed stretch points of the entities and elements of its entity and node
// selections. This unit holds the two selection records, the public class
// and its implementation, which adds the records "DeltaX" and "DeltaY", the
// two selections, the stretch frame and the axis choice to the angle-offset
// base.
#pragma once

#include "actions/action_bases.h"

#include <cstdint>

/// One entity of the block definition and the indices of its stretch
/// points that move.
struct PZDYN_API PzDbBlockStretchEntityItem {
  PzDbObjectId entityId;
  PzArray<int> stretchPointIndices;
};

/// One block element of the graph and the indices of its stretch points
/// that move.
struct PZDYN_API PzDbBlockStretchNodeItem {
  unsigned nodeId = 0;
  PzArray<int> stretchPointIndices;
};

class PZDYN_API PzDbBlockStretchAction : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbBlockStretchAction)
public:
  /// A new action on its own implementation: both records unconnected,
  /// empty selections and frame, multiplier 1, angle offsets 0, both axes.
  PzDbBlockStretchAction();
  ~PzDbBlockStretchAction() override;

  /// Read access. Copies all four fields of record `index` (0 "DeltaX", 1 "DeltaY") into
  /// `record`; any other index, negative ones included, leaves it unchanged.
  void getConnections(PzDbConnectionPoint& record, const int& index) const override;
  /// Write access (PzError(eNotOpenForWrite) otherwise). Stores all four
  /// fields of `record`, its own name and data type included, into record
  /// `index`; any other index is ignored.
  virtual void setConnections(const PzDbConnectionPoint& record, const int& index);
  /// {0, 1}: a parameter read through either record drives the action.
  PzArray<int> drivingConnectionIndexes() const override;

protected:
  explicit PzDbBlockStretchAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockStretchActionImpl
    : public KuDbConnectionPointsImpl<2, KuDbBlockAngleOffsetActionImpl> {
public:
  /// The inputs: "DeltaX" and "DeltaY", reals.
  static const pzdyn::ConnectionPointInfo kConnections[2];

  PzDbBlockStretchActionImpl();
  ~PzDbBlockStretchActionImpl() override;

  PzArray<PzDbBlockStretchEntityItem> entitySelection;
  PzArray<PzDbBlockStretchNodeItem> nodeSelection;
  PzArray<PzGePoint2d> stretchFrame;
  std::int32_t distanceType = PzDbBlockAction::kXY; // a PzDbBlockActionXYType
};
