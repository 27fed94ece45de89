// The scale action: registration, the connection records by index, the
// scale type, the base point under the alternate evaluation, the
// evaluation that scales the selection and its chained parameters, and the
// DWG and DXF data.
#include "actions/scale_action.h"

#include "framework/alternate_evaluation.h"
#include "framework/block_parameter.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/section_reader.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <cmath>
#include <utility>

// Scales the action's selection about its updated base point by one number read through the
// evaluation graph. evaluate refreshes the base point, takes the record that the scale type
// selects, checks the factor and hands a scaling matrix to the selection transform;
// transformChainedParameter reuses that matrix's scale about a parameter's own point. Records are
// numbered across two arrays, the base point's two first, and connectionRecord does the mapping
// for the getter and the setter. Reads fill a ScaleData, which is checked before it is copied into
// the implementation.
PZDYN_DEFINE_MEMBERS(PzDbBlockScaleAction, L"AcDbBlockScaleAction",
                     &PzDbBlockActionWithBasePt::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKSCALEACTION", &pzdyn::pseudoConstructor<PzDbBlockScaleAction>)

namespace {

using Impl = PzDbBlockScaleActionImpl;

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockScaleAction";
// The records' DXF codes follow the base point's two: 94 to 96, 303 to 305.
constexpr int kFirstOwnRecord = 2;

// The scale section as filed: the three records, (int8 scale type); DXF
// 94/303, 95/304 and 96/305 in any order, without the scale type.
struct ScaleData {
  // Starts from the action's current values, so whatever the section does not supply keeps them.
  // This matters for DXF, where readDxfItem never touches the scale type.
  explicit ScaleData(const Impl& impl)
      : records(impl.scaleConnections), scaleType(impl.scaleType) {}
  void copyInto(Impl& impl) const {
    impl.scaleConnections = records;
    impl.scaleType = scaleType;
  }
  void readDwg(PzDbDwgFiler* filer) {
    pzdyn::dwgInConnectionPoints(filer, records);
    // The byte is widened with its sign, so a damaged value may be negative; isValid judges it
    // before it can serve as an index.
    scaleType = filer->rdInt8();
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    if ((code >= 94 && code <= 96) || (code >= 303 && code <= 305)) {
      // The item that chose this branch has already been read. It goes back so that the record
      // reader meets it again as its first item.
      wrap.pushBackItem();
      pzdyn::dxfInConnectionPoints(wrap.filer(), records, kFirstOwnRecord);
    }
    return Pzen::eOk;
  }
  // evaluate uses the scale type as an array index without a further check, so a value outside the
  // three types must be stopped here.
  bool isValid() const { return pzdyn::isActionXYType(scaleType); }

  std::array<PzDbConnectionPoint, 3> records;
  std::int32_t scaleType;
};

/// The record getConnections numbers `index`: the base point's two, then
/// this action's own; null for any other index.
PzDbConnectionPoint* connectionRecord(const PzDbBlockScaleAction* action, int index) {
  // A const action still yields a writable implementation, which lets getConnections and
  // setConnections share this lookup. The callers assert read or write access first.
  Impl* impl = implOf<Impl>(action);
  if (index < kFirstOwnRecord)
    return pzdyn::connectionRecordAt(impl->basePointConnections, index);
  // Index 3 becomes 1 here, the "XScale" record. Negative indexes take the branch above and find
  // nothing there.
  return pzdyn::connectionRecordAt(impl->scaleConnections, index - kFirstOwnRecord);
}

/// Points the base point's records at the parameter's scale base for its
/// lifetime; the records get their own source names back when it ends.
class ScaleBaseNames {
public:
  explicit ScaleBaseNames(std::array<PzDbConnectionPoint, 2>& records)
      : m_records(records), m_x(std::exchange(records[0].sourceName, PzString(L"SCALEBASEX"))),
        m_y(std::exchange(records[1].sourceName, PzString(L"SCALEBASEY"))) {}
  // Being a destructor, this also runs when the base computation throws, so the alternate names
  // cannot stay behind in the records.
  ~ScaleBaseNames() {
    m_records[0].sourceName = m_x;
    m_records[1].sourceName = m_y;
  }
  // A copy would write the saved names back a second time, at the end of its own lifetime.
  ScaleBaseNames(const ScaleBaseNames&) = delete;
  ScaleBaseNames& operator=(const ScaleBaseNames&) = delete;

private:
  // A reference, not a copy: the action's records must outlive this object.
  std::array<PzDbConnectionPoint, 2>& m_records;
  PzString m_x;
  PzString m_y;
};

} // namespace

// The order is that of the scale type values, because evaluate indexes the records directly by the
// type. Reordering the entries would silently read another factor.
const pzdyn::ConnectionPointInfo PzDbBlockScaleActionImpl::kScaleConnections[3] = {
    {L"Scale", PzDb::kDwgReal}, {L"XScale", PzDb::kDwgReal}, {L"YScale", PzDb::kDwgReal}};

PzDbBlockScaleAction::PzDbBlockScaleAction()
    : PzDbBlockActionWithBasePt(new PzDbBlockScaleActionImpl) {}
PzDbBlockScaleAction::PzDbBlockScaleAction(PzDbSystemInternals* impl)
    : PzDbBlockActionWithBasePt(impl) {}
PzDbBlockScaleAction::~PzDbBlockScaleAction() = default;

void PzDbBlockScaleAction::getConnections(PzDbConnectionPoint& record, const int& index) const {
  assertReadEnabled();
  if (const PzDbConnectionPoint* found = connectionRecord(this, index))
    record = *found;
}

void PzDbBlockScaleAction::setConnections(const PzDbConnectionPoint& record, const int& index) {
  assertWriteEnabled();
  if (PzDbConnectionPoint* found = connectionRecord(this, index))
    *found = record;
}

PzArray<int> PzDbBlockScaleAction::drivingConnectionIndexes() const {
  return {0, 1, 2, 3, 4};
}

PzDbBlockAction::PzDbBlockActionXYType PzDbBlockScaleAction::scaleType() const {
  assertReadEnabled();
  return static_cast<PzDbBlockActionXYType>(implOf<Impl>(this)->scaleType);
}

void PzDbBlockScaleAction::setScaleType(PzDbBlockActionXYType type) {
  assertWriteEnabled();
  // Keeps the stored type a valid index for evaluate and small enough for the single byte that
  // dwgOutFields writes.
  if (pzdyn::isActionXYType(type))
    implOf<Impl>(this)->scaleType = type;
}

Pzen::ErrorStatus PzDbBlockScaleAction::dwgOutFields(PzDbDwgFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDwgSection(PzDbBlockActionWithBasePt::dwgOutFields(filer), filer, [&] {
    // DWG data carries no codes, so the records and then the type must be written in the order
    // ScaleData::readDwg reads them.
    pzdyn::dwgOutConnectionPoints(filer, impl->scaleConnections);
    filer->wrInt8(static_cast<std::int8_t>(impl->scaleType));
  });
}

Pzen::ErrorStatus PzDbBlockScaleAction::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<ScaleData>(PzDbBlockActionWithBasePt::dwgInFields(filer), filer,
                                          *implOf<Impl>(this));
}

Pzen::ErrorStatus PzDbBlockScaleAction::dxfOutFields(PzDbDxfFiler* filer) const {
  return pzdyn::writeDxfSection(PzDbBlockActionWithBasePt::dxfOutFields(filer), filer,
                                kSubclassMarker, [&](PzDbDxfFilerWrap&) {
                                  pzdyn::dxfOutConnectionPoints(
                                      filer, implOf<Impl>(this)->scaleConnections, false,
                                      kFirstOwnRecord);
                                });
}

Pzen::ErrorStatus PzDbBlockScaleAction::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<ScaleData>(PzDbBlockActionWithBasePt::dxfInFields(filer), filer,
                                          kSubclassMarker, *implOf<Impl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockScaleActionImpl

PzDbBlockScaleActionImpl::PzDbBlockScaleActionImpl() {
  nameConnections(scaleConnections, kScaleConnections);
}
PzDbBlockScaleActionImpl::~PzDbBlockScaleActionImpl() = default;

bool PzDbBlockScaleActionImpl::historyRequired() const {
  return true;
}

bool PzDbBlockScaleActionImpl::hasInstanceData() const {
  return true;
}

void PzDbBlockScaleActionImpl::updateBasePoint() {
  if (!pzdyn::alternateEvaluationInUse()) {
    PzDbBlockActionWithBasePtImpl::updateBasePoint();
    return;
  }
  // Must stay a named local: it has to live until the base call below returns, or the records
  // would have their own names back before they are read.
  ScaleBaseNames scaleBase(basePointConnections);
  PzDbBlockActionWithBasePtImpl::updateBasePoint();
}

bool PzDbBlockScaleActionImpl::evaluate(const PzDbEvalContext* context) {
  if (selection.isEmpty())
    return true;
  // Comes after the test for an empty selection but before the factor checks, so an evaluation
  // that fails below has still refreshed the base point.
  updateBasePoint();
  const PzDbConnectionPoint& record = scaleConnections[static_cast<std::size_t>(scaleType)];
  if (record.nodeId == 0)
    return false;
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  const std::optional<double> factor = pzdyn::connectedNumber(graph.get(), record);
  // The finite test is needed before the zero test: a NaN compares false with the tolerance and
  // would pass it.
  if (!factor || !std::isfinite(*factor))
    return false;
  // A zero extent gives a factor of 0, which would collapse the selection
  // onto the base point: the evaluation fails instead.
  if (std::abs(*factor) <= PzGeContext::gTol.equalPoint())
    return false;
  // With factor 2 and base point (1, 1), a point at (3, 1) goes to (5, 1). A negative factor
  // passes the checks above, which look at its size alone.
  return transformOwnSelection(pzdyn::representationContextOf(context),
                               PzGeMatrix3d::scaling(*factor, updatedBasePoint), true);
}

// Takes just the scale from the matrix and drops its centre. With scale 2 and stretch points (4,
// 0) and (6, 0), the first stays and the second goes to (8, 0). A parameter without stretch points
// has no centre to scale about and is left alone.
void PzDbBlockScaleActionImpl::transformChainedParameter(PzDbBlockParameter* parameter,
                                                         const PzGeMatrix3d& matrix) {
  if (!parameter)
    return;
  PzArray<PzGePoint3d> stretchPoints;
  implOf<PzDbBlockParameterImpl>(parameter)->getStretchPoints(stretchPoints);
  if (stretchPoints.isEmpty())
    return;
  (void)parameter->transformBy(PzGeMatrix3d::scaling(matrix.scale(), stretchPoints[0]));
}
