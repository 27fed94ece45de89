// The flip action: registration, the connection records by index, the
// evaluation that mirrors the selection about the flip line, and the DWG
// and DXF data.
#include "actions/flip_action.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/representation_link.h"
#include "framework/section_reader.h"
#include "parameters/flip_parameter.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <algorithm>
#include <array>
#include <optional>

// Mirrors the action's selection when its flip parameter changes state, and saves and restores the
// four connection records that tie the action to that parameter. An evaluation takes the node id
// from the first record, finds that node in the representation's graph, derives a mirror matrix
// from its line and normal, updates the selected flip grips and then transforms the selection. The
// mirror has to exist before either change begins. Reading goes through a temporary copy of the
// records, which replaces the object's own records in one step.
PZDYN_DEFINE_MEMBERS(PzDbBlockFlipAction, L"AcDbBlockFlipAction", &PzDbBlockAction::desc, nullptr,
                     25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKFLIPACTION",
                     &pzdyn::pseudoConstructor<PzDbBlockFlipAction>)

namespace {

using Impl = PzDbBlockFlipActionImpl;

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockFlipAction";

// The flip section as filed: the four records; DXF 92 to 95 and 301 to 304.
struct FlipActionData {
  // Starts from the object's current records because only a node id and a source name are filed
  // for each; the name and data type of a record have to come from the object to survive copyInto.
  explicit FlipActionData(const Impl& impl) {
    std::copy(impl.connectionPoints().begin(), impl.connectionPoints().end(), records.begin());
  }
  void copyInto(Impl& impl) const {
    std::copy(records.begin(), records.end(), impl.connectionPoints().begin());
  }
  void readDwg(PzDbDwgFiler* filer) { pzdyn::dwgInConnectionPoints(filer, records); }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    if ((code >= 92 && code <= 95) || (code >= 301 && code <= 304)) {
      // The code has already been taken from the stream to choose this branch, so the item goes
      // back for the record reader to meet it whole. Codes outside both ranges are passed over
      // with eOk.
      wrap.pushBackItem();
      pzdyn::dxfInConnectionPoints(wrap.filer(), records);
    }
    return Pzen::eOk;
  }

  std::array<PzDbConnectionPoint, 4> records;
};

/// The mirroring about the plane through `F`'s updated base point that
/// holds its line and its normal (-Z for a zero normal); none when the line
/// has no length or lies along the normal.
std::optional<PzGeMatrix3d> flipMirror(const PzDbBlockFlipParameterImpl& flip) {
  PzGeVector3d normal = flip.normal;
  // A zero normal would make the cross product below zero as well and leave the plane without a
  // direction.
  if (normal.isZeroLength())
    normal = PzGeVector3d(0.0, 0.0, -1.0);
  const PzGeVector3d line = flip.updatedEndPoint - flip.updatedBasePoint;
  if (line.isZeroLength() || line.isParallelTo(normal))
    return std::nullopt;
  // The line crossed with the normal is perpendicular to both, so it serves as the plane's own
  // normal. With base (2,0,0), end (2,5,0) and normal (0,0,-1), the product is (-5,0,0): the plane
  // is x = 2, and a point (3,1,0) lands on (1,1,0).
  return PzGeMatrix3d::mirroring(PzGePlane(flip.updatedBasePoint, line.crossProduct(normal)));
}

/// Every flip grip of the selected flip parameters, in the action's graph,
/// shows `flipped`. PzError_NotThatKindOfClass for a grip of another class.
void showFlipOnSelectedGrips(const PzDbBlockActionImpl& action, PzDbEvalGraph* graph,
                             bool flipped) {
  if (!graph)
    return;
  PzDbEvalGraphShadow shadow(graph);
  for (const PzDbObjectId& id : action.selection) {
    if (id.isNull() || id.isErased())
      continue;
    // The parameter is only asked for its grip ids, so read access is enough; the grips themselves
    // are opened for write through the graph.
    PzSmartPtr<PzDbObject> object = pzdbOpen<PzDbObject>(id, PzDb::kForRead);
    const PzDbBlockFlipParameter* parameter = PzDbBlockFlipParameter::cast(object.get());
    if (!parameter)
      continue;
    PzArray<unsigned> gripIds;
    parameter->getGripNodes(gripIds);
    for (unsigned gripId : gripIds) {
      // A grip id without a node in the graph is skipped, and the remaining grips are still
      // updated.
      PzSmartPtr<PzDbEvalExpr> node = shadow.getNode(gripId, PzDb::kForWrite);
      if (!node)
        continue;
      PzDbBlockFlipGrip* grip = PzDbBlockFlipGrip::cast(node.get());
      if (!grip)
        throw PzError_NotThatKindOfClass(node->isA(), PzDbBlockFlipGrip::desc());
      grip->setFlipped(flipped ? 1 : 0);
    }
  }
}

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockFlipAction

const pzdyn::ConnectionPointInfo PzDbBlockFlipActionImpl::kConnections[4] = {
    {L"Flip", PzDb::kDwgInt16},
    {L"UpdatedFlip", PzDb::kDwgInt16},
    {L"Base", PzDb::kDwgInt16},
    {L"End", PzDb::kDwgInt16}};

PzDbBlockFlipAction::PzDbBlockFlipAction() : PzDbBlockAction(new PzDbBlockFlipActionImpl) {}
PzDbBlockFlipAction::PzDbBlockFlipAction(PzDbSystemInternals* impl) : PzDbBlockAction(impl) {}
PzDbBlockFlipAction::~PzDbBlockFlipAction() = default;

void PzDbBlockFlipAction::getConnections(PzDbConnectionPoint& record, const int& index) const {
  assertReadEnabled();
  pzdyn::getConnectionRecord(implOf<Impl>(this)->connectionPoints(), index, record);
}

void PzDbBlockFlipAction::setConnections(const PzDbConnectionPoint& record, const int& index) {
  assertWriteEnabled();
  pzdyn::setConnectionRecord(implOf<Impl>(this)->connectionPoints(), index, record);
}

// All four records count as driving, although evaluate takes the node id from record 0 alone.
PzArray<int> PzDbBlockFlipAction::drivingConnectionIndexes() const {
  return {0, 1, 2, 3};
}

Pzen::ErrorStatus PzDbBlockFlipAction::dwgOutFields(PzDbDwgFiler* filer) const {
  return pzdyn::writeDwgSection(PzDbBlockAction::dwgOutFields(filer), filer,
                                [&] { implOf<Impl>(this)->dwgOutConnectionPoints(filer); });
}

// The base part is read first, as the argument of the call, so the filer stands at the connection
// records when FlipActionData reads them.
Pzen::ErrorStatus PzDbBlockFlipAction::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<FlipActionData>(PzDbBlockAction::dwgInFields(filer), filer,
                                               *implOf<Impl>(this));
}

Pzen::ErrorStatus PzDbBlockFlipAction::dxfOutFields(PzDbDxfFiler* filer) const {
  return pzdyn::writeDxfSection(
      PzDbBlockAction::dxfOutFields(filer), filer, kSubclassMarker,
      [&](PzDbDxfFilerWrap&) { implOf<Impl>(this)->dxfOutConnectionPoints(filer, true); });
}

Pzen::ErrorStatus PzDbBlockFlipAction::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<FlipActionData>(PzDbBlockAction::dxfInFields(filer), filer,
                                               kSubclassMarker, *implOf<Impl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockFlipActionImpl

PzDbBlockFlipActionImpl::PzDbBlockFlipActionImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockFlipActionImpl::~PzDbBlockFlipActionImpl() = default;

bool PzDbBlockFlipActionImpl::claimsSelection() const {
  return false;
}

bool PzDbBlockFlipActionImpl::historyRequired() const {
  return false;
}

bool PzDbBlockFlipActionImpl::evaluate(const PzDbEvalContext* context) {
  // Tested before the connection, so an action with nothing selected succeeds even when its first
  // record is unconnected.
  if (selection.isEmpty())
    return true;
  // Node id 0 marks an unconnected record.
  const unsigned flipId = connectionPoint(0).nodeId;
  PzDbRepresentationLink* representation = pzdyn::representationContextOf(context);
  if (flipId == 0 || !representation)
    return false;
  PzSmartPtr<PzDbEvalExpr> node = representation->getGraphNode(flipId);
  if (!node)
    return false;
  PzDbBlockFlipParameter* flip = PzDbBlockFlipParameter::cast(node.get());
  if (!flip)
    throw PzError_NotThatKindOfClass(node->isA(), PzDbBlockFlipParameter::desc());
  const PzDbBlockFlipParameterImpl* flipImpl = implOf<PzDbBlockFlipParameterImpl>(flip);
  // A mirroring is its own inverse, so it must run once per change of state: 0 to 1 mirrors the
  // selection and 1 to 0 brings it back, while a second run at an unchanged state would undo the
  // flip.
  if (flipImpl->flipState == flipImpl->updatedFlipState)
    return true;
  // The mirror is found before anything changes: a line that defines none
  // refuses the flip as a whole.
  const std::optional<PzGeMatrix3d> mirror = flipMirror(*flipImpl);
  if (!mirror)
    return false;
  // The grips are looked up in the action's own graph, not in the representation's. The temporary
  // smart pointer lives until the end of this statement, which keeps the raw graph pointer valid
  // throughout the call.
  showFlipOnSelectedGrips(*this, getGraph(PzDb::kForRead).get(), flipImpl->updatedFlipState);
  return transformOwnSelection(representation, *mirror, false);
}
