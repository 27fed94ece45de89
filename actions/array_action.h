// The array action: fills the extent of a two-point parameter with copies
// of its selected entities, a grid of columns and rows for an XY parameter
// and one row along the parameter's direction otherwise. Its implementation
// adds four connection records and the row and column spacing to the action
// base.
#pragma once

#include "actions/action_bases.h"

class PZDYN_API PzDbBlockArrayAction : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbBlockArrayAction)
public:
  /// A new action on its own implementation: every record unconnected,
  /// both spacings 0.
  PzDbBlockArrayAction();
  ~PzDbBlockArrayAction() override;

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
  explicit PzDbBlockArrayAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockArrayActionImpl : public KuDbConnectionPointsImpl<4, PzDbBlockActionImpl> {
public:
  /// The inputs, all reals: "Base", "End", "UpdatedBase", "UpdatedEnd".
  static const pzdyn::ConnectionPointInfo kConnections[4];

  PzDbBlockArrayActionImpl();
  ~PzDbBlockArrayActionImpl() override;

  double rowOffset = 0.0;    // spacing of rows
  double columnOffset = 0.0; // spacing of columns, and along other parameters
};
