// The flip action: mirrors its selection about the line of a flip
// parameter whenever that parameter's flip state changes. Its
// implementation adds four connection records to the action base.
#pragma once

#include "actions/action_bases.h"

class PZDYN_API PzDbBlockFlipAction : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbBlockFlipAction)
public:
  /// A new action on its own implementation: every record unconnected.
  PzDbBlockFlipAction();
  ~PzDbBlockFlipAction() override;

  /// Read access. Copies all four fields of record `index` (0 to 3, in the order of kConnections)
  /// into `record`; any other index, negative ones included, leaves it unchanged.
  void getConnections(PzDbConnectionPoint& record, const int& index) const override;
  /// Write access (PzError(eNotOpenForWrite) otherwise). Stores all four
  /// fields of `record`, its own name and data type included, into record
  /// `index`; any other index is ignored.
  virtual void setConnections(const PzDbConnectionPoint& record, const int& index);
  /// {0, ..., 3}: a parameter read through any record drives the action.
  PzArray<int> drivingConnectionIndexes() const override;

protected:
  explicit PzDbBlockFlipAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockFlipActionImpl : public KuDbConnectionPointsImpl<4, PzDbBlockActionImpl> {
public:
  /// The inputs, all 16-bit integers: "Flip", "UpdatedFlip", "Base", "End".
  static const pzdyn::ConnectionPointInfo kConnections[4];

  PzDbBlockFlipActionImpl();
  ~PzDbBlockFlipActionImpl() override;

  /// False: another action's selection keeps the entities this one selects.
  bool claimsSelection() const override;
};
