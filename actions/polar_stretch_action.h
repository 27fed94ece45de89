// The polar stretch action: follows a two-point parameter whose angle and
// length both change, rotating things about one end by the change of angle
// and stretching them along the new direction by the change of length. Its
// implementation adds six connection records, the stretch frame, the
// rotate-only selection and the entity and node selections to the
// angle-offset base.
#pragma once

#include "actions/action_bases.h"
#include "actions/stretch_action.h"

class PZDYN_API PzDbBlockPolarStretchAction : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbBlockPolarStretchAction)
public:
  /// A new action on its own implementation: every record unconnected,
  /// empty selections and frame, multiplier 1, angle offsets 0.
  PzDbBlockPolarStretchAction();
  ~PzDbBlockPolarStretchAction() override;

  /// Read access. Copies all four fields of record `index` (0 to 5, in the order of kConnections)
  /// into `record`; any other index, negative ones included, leaves it unchanged.
  void getConnections(PzDbConnectionPoint& record, const int& index) const override;
  /// Write access (PzError(eNotOpenForWrite) otherwise). Stores all four
  /// fields of `record`, its own name and data type included, into record
  /// `index`; any other index is ignored.
  virtual void setConnections(const PzDbConnectionPoint& record, const int& index);
  /// {0, ..., 5}: a parameter read through any record drives the action.
  PzArray<int> drivingConnectionIndexes() const override;

protected:
  explicit PzDbBlockPolarStretchAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockPolarStretchActionImpl
    : public KuDbConnectionPointsImpl<6, KuDbBlockAngleOffsetActionImpl> {
public:
  /// The inputs, all reals: "DeltaX", "DeltaY", "Base", "End",
  /// "UpdatedBase", "UpdatedEnd".
  static const pzdyn::ConnectionPointInfo kConnections[6];

  PzDbBlockPolarStretchActionImpl();
  ~PzDbBlockPolarStretchActionImpl() override;

  /// True: a block whose graph holds this action keeps the history of its
  /// references' changes.
  bool historyRequired() const override;

  PzArray<PzGePoint2d> stretchFrame;
  PzArray<PzDbObjectId> rotateSelection; // soft pointers: rotated only
  PzArray<PzDbBlockStretchEntityItem> entitySelection;
  PzArray<PzDbBlockStretchNodeItem> nodeSelection;
};
