// The scale action: scales its selection uniformly about its base point by
// a factor read from one of three connections, chosen by its scale type; a
// chained linear parameter in its selection is scaled about its own
// updated base point. Under the alternate evaluation the base point is
// read from the connected parameter's scale base. Its implementation adds
// the records "Scale", "XScale" and "YScale" and the scale type to the
// base-point base.
#pragma once

#include "actions/action_bases.h"

#include <array>
#include <cstdint>

class PZDYN_API PzDbBlockScaleAction : public PzDbBlockActionWithBasePt {
  PZDYN_DECLARE_MEMBERS(PzDbBlockScaleAction)
public:
  /// A new action on its own implementation: base-point defaults, the three
  /// factor records unconnected, scale type kXY.
  PzDbBlockScaleAction();
  ~PzDbBlockScaleAction() override;

  // Filing: the base-point part, then (int32 node id)(string source name)
  // of "Scale", "XScale" and "YScale" and (int8 scale type). DXF section
  // "AcDbBlockScaleAction" with 94/303, 95/304 and 96/305, read in any
  // order; the scale type is not in the DXF data and a DXF read keeps it.
  // Readers answer the filer's status (eBadDxfData without the subclass
  // marker, eFilerError for a scale type other than kXY, kX and kY) and
  // change nothing unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Read access; which record gives the factor: kXY "Scale", kX "XScale",
  /// kY "YScale". The scaling is uniform whichever it is.
  PzDbBlockActionXYType scaleType() const;
  /// Write access; a value other than kXY, kX and kY is ignored, as the
  /// data file it in one byte.
  void setScaleType(PzDbBlockActionXYType type);

  /// Read access. Copies all four fields of record `index` (0 "BaseX", 1
  /// "BaseY", 2 "Scale", 3 "XScale", 4 "YScale") into `record`; any other
  /// index, negative ones included, leaves it unchanged.
  void getConnections(PzDbConnectionPoint& record, const int& index) const override;
  /// Write access (PzError(eNotOpenForWrite) otherwise). Stores all four
  /// fields of `record`, its own name and data type included, into record
  /// `index` (numbered as for getConnections); any other index is ignored.
  void setConnections(const PzDbConnectionPoint& record, const int& index) override;
  /// {0, ..., 4}: a parameter read through any record, the base point's
  /// included, drives the action.
  PzArray<int> drivingConnectionIndexes() const override;

protected:
  explicit PzDbBlockScaleAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockScaleActionImpl : public PzDbBlockActionWithBasePtImpl {
public:
  /// The factor inputs, all reals: "Scale", "XScale", "YScale".
  static const pzdyn::ConnectionPointInfo kScaleConnections[3];

  PzDbBlockScaleActionImpl();
  ~PzDbBlockScaleActionImpl() override;

  /// True: a block whose graph holds this action keeps the history of its
  /// references' changes.
  bool historyRequired() const override;
  /// True: the updated base point is kept per reference.
  bool hasInstanceData() const override;
  /// Updates the base point, then scales the selection uniformly about it
  /// by the factor the record of the scale type reads. True at once for an
  /// empty selection; false, nothing moved, for an unconnected record, a
  /// node the graph does not hold, a value that is no finite number and a
  /// factor of 0 (within PzGeContext::gTol), which would collapse the
  /// selection; else what the selection transform answers.
  bool evaluate(const PzDbEvalContext* context) override;
  /// Scales `parameter` uniformly by the scale of `matrix` about its own
  /// updated base point (its first stretch point); nothing for null.
  void transformChainedParameter(PzDbBlockParameter* parameter,
                                 const PzGeMatrix3d& matrix) override;
  /// Under the alternate evaluation the base point's records read the
  /// outputs "SCALEBASEX" and "SCALEBASEY" while the base computes it; their
  /// own source names are back afterwards, also when the computation
  /// raises.
  void updateBasePoint() override;

  std::array<PzDbConnectionPoint, 3> scaleConnections;
  std::int32_t scaleType = PzDbBlockAction::kXY; // a PzDbBlockActionXYType
};
