// The array action: fills the extent of a two-point parameter with copies
// of its selected entities, a grid of columns and rows for an XY parameter
// and one row along the parameter's direction otherwise. The copies are
// made in the anonymous block that shows the reference, in that block's
// drawing, each tagged "AcDbBlockArrayActionTag" so that the next
// evaluation of the reference erases them before it makes its own. Its
// implementation adds four connection records and the row and column
// spacing to the action base.
#pragma once

#include "actions/action_bases.h"

#include <optional>

class PZDYN_API PzDbBlockArrayAction : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbBlockArrayAction)
public:
  /// A new action on its own implementation: every record unconnected,
  /// both spacings 0.
  PzDbBlockArrayAction();
  ~PzDbBlockArrayAction() override;

  // Filing: the action part, then (int32 node id)(string source name) of
  // each record, (double row offset)(double column offset). DXF section
  // "AcDbBlockArrayAction" with 92+i/301+i per record, 140 and 141, read in
  // any order. Readers answer the filer's status (eBadDxfData without the
  // subclass marker) and change nothing unless the whole section read; the
  // offsets are taken as filed.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Read access; the spacing of rows.
  double rowOffset() const;
  /// Write access; stores the absolute value.
  void setRowOffset(double offset);
  /// Read access; the spacing of columns and along other parameters.
  double columnOffset() const;
  /// Write access; stores the absolute value.
  void setColumnOffset(double offset);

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

  /// False.
  bool historyRequired() const override;
  /// Moves the reference's copies of the selected entities by the driving
  /// parameter's base point change, then fills the parameter's extent with
  /// tagged copies of them (see pzdyn::arrayCopyCount): columns and rows
  /// for an XY parameter, one row along the parameter otherwise. True at
  /// once without a driving parameter. False for a missing representation
  /// context, for entities it cannot pair, for copies due without an
  /// anonymous block or without the tag's application in its drawing, and
  /// for a count beyond what an int holds; what moved before stays moved.
  /// PzError_NotThatKindOfClass for a driving parameter that is not a
  /// two-point parameter and for a copy that is no entity.
  bool evaluate(const PzDbEvalContext* context) override;

  double rowOffset = 0.0;    // spacing of rows
  double columnOffset = 0.0; // spacing of columns, and along other parameters
};

namespace pzdyn {

/// How many cells of `spacing` a length fills, the original's included:
/// q = length / |spacing| rounded to the nearest whole number when within
/// 1e-10 of it (absolutely or relatively), else truncated. A spacing of 0
/// (or not a number) fills one cell: no copies. None when the count is
/// beyond what an int holds.
PZDYN_API std::optional<int> arrayCopyCount(double length, double spacing);

} // namespace pzdyn
