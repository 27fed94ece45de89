// The flip action: mirrors its selection about the line of a flip
// parameter whenever that parameter's flip state changes, and carries the
// new state to the flip grips of the flip parameters it moves. Its
// implementation adds four connection records to the action base; only the
// first names the flip parameter, whose states and points it reads
// directly.
#pragma once

#include "actions/action_bases.h"

class PZDYN_API PzDbBlockFlipAction : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbBlockFlipAction)
public:
  /// A new action on its own implementation: every record unconnected.
  PzDbBlockFlipAction();
  ~PzDbBlockFlipAction() override;

  // Filing: the action part, then (int32 node id)(string source name) of
  // each record. DXF section "AcDbBlockFlipAction" with the four node ids
  // 92 to 95 first, then the four source names 301 to 304, read in any
  // order. Readers answer the filer's status (eBadDxfData without the
  // subclass marker) and change nothing unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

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
  /// False.
  bool historyRequired() const override;
  /// Mirrors the selection, array copies included, about the plane through
  /// the flip parameter's updated base point that holds its line and its
  /// normal (-Z for a zero normal), when the parameter's updated state
  /// differs from its committed one; the grips of selected flip parameters
  /// first show the updated state (flipped). True at once for an empty
  /// selection and for equal states. False, nothing changed, for an
  /// unconnected "Flip", a missing representation context or flip
  /// parameter, and for a line of no length or along the normal, about
  /// which no mirror is defined; else what the selection transform
  /// answers. PzError_NotThatKindOfClass for a flip parameter or a grip of
  /// another class.
  bool evaluate(const PzDbEvalContext* context) override;
};
