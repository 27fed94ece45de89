// The polar stretch action: registration, the connection records by index,
// its selections and settings, the evaluation that rotates and stretches,
// and the DWG and DXF data.
#include "actions/polar_stretch_action.h"

#include "framework/alternate_evaluation.h"
#include "framework/block_parameter.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/section_reader.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <algorithm>
#include <cmath>
#include <set>

// Evaluation turns a change in a two-point parameter into one rotation and one offset and applies
// them in a fixed order. It rotates first and stretches afterwards, because the offset points
// along the parameter's new direction and must act on geometry that has already been turned. Each
// group of objects passes through its own path, and ids are taken out of the plain selection's
// lists as they are handled, so nothing is turned twice. Filing goes through a scratch structure
// that reads a whole section before it is copied into the implementation. Both file formats carry
// the same lists, so a change to one needs its counterpart.
PZDYN_DEFINE_MEMBERS(PzDbBlockPolarStretchAction, L"AcDbBlockPolarStretchAction",
                     &PzDbBlockAction::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKPOLARSTRETCHACTION",
                     &pzdyn::pseudoConstructor<PzDbBlockPolarStretchAction>)

namespace {

using Impl = PzDbBlockPolarStretchActionImpl;

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockPolarStretchAction";
constexpr int kRotateCount = 72;
constexpr int kRotateId = 331;
constexpr int kFrameCount = 73;
// These must stay constexpr, since their itemCount members serve as case labels below. Code 76
// occurs in both sets without a clash because the codes of the items are consumed by the list
// reader that the count starts, not by the switch.
constexpr pzdyn::StretchItemCodes kEntityCodes{74, 332, 75, 76, true};
constexpr pzdyn::StretchItemCodes kNodeCodes{78, 98, 79, 76, true};
constexpr int kMultiplier = 141;
constexpr int kAngleOffset = 140;
constexpr int kNodeIdCount = 77;
constexpr int kNodeId = 91;
// An absolute tolerance, inclusive at its limit, tested against each of the two driving values
// separately.
constexpr double kNoChange = 1e-10;

// The polar stretch section as filed: the six records, the frame, the
// rotate selection, the entity and node items, the angle-offset doubles and
// the selection node ids. Every list starts empty: a read replaces them.
struct PolarStretchData {
  // The records start as copies of the current ones because a file holds only their node ids and
  // source names; their own names and data types have to survive the read. The angle-offset values
  // are seeded too, so a DXF section without 140 or 141 keeps the present ones.
  explicit PolarStretchData(const Impl& impl) : angleOffsets(impl) {
    std::copy(impl.connectionPoints().begin(), impl.connectionPoints().end(), records.begin());
  }
  // Assigns every list, even one the section never mentioned, so a DXF section without a count
  // code leaves that selection empty.
  void copyInto(Impl& impl) const {
    std::copy(records.begin(), records.end(), impl.connectionPoints().begin());
    impl.stretchFrame = frame;
    impl.rotateSelection = rotateIds;
    impl.entitySelection = entityItems;
    impl.nodeSelection = nodeItems;
    angleOffsets.copyInto(impl);
    impl.selectionNodeIds = nodeIds;
  }
  // The DWG data has no codes, so the order of these reads is the format: it must match
  // dwgOutFields step by step, or every later value is misread.
  void readDwg(PzDbDwgFiler* filer) {
    pzdyn::dwgInConnectionPoints(filer, records);
    pzdyn::dwgInStretchFrame(filer, frame);
    const std::int32_t ids = filer->rdInt32();
    // The status test ends the loop as soon as the filer fails, so a damaged large count cannot
    // keep appending ids. A negative count reads nothing.
    for (std::int32_t i = 0; i < ids && filer->filerStatus() == Pzen::eOk; ++i)
      rotateIds.append(filer->rdSoftPointerId());
    pzdyn::dwgInStretchItems(filer, entityItems);
    pzdyn::dwgInStretchItems(filer, nodeItems);
    angleOffsets.readDwg(filer);
    const std::int32_t nodes = filer->rdInt32();
    for (std::int32_t i = 0; i < nodes && filer->filerStatus() == Pzen::eOk; ++i)
      nodeIds.append(static_cast<unsigned>(filer->rdInt32()));
  }
  // Handles one item at a time, so the groups may come in any order. Unknown codes are passed over
  // and still answer eOk.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    // Six records give the half-open ranges 92 to 97 and 301 to 306: record 2, for instance, uses
    // 94 and 303. The node id code 91 lies just below the first range and must stay outside it.
    if ((code >= 92 && code < 98) || (code >= 301 && code < 307)) {
      // The item has already been taken from the filer, so it is put back for the connection
      // reader, which needs to see the code itself to find the record.
      wrap.pushBackItem();
      pzdyn::dxfInConnectionPoints(wrap.filer(), records);
      return Pzen::eOk;
    }
    switch (code) {
    case kRotateCount:
      // The count is read here and the ids follow as a run of 331 items; the item that ends the
      // run is kept for the next call, so a following group is not lost.
      pzdyn::readDxfRunKeepingTheEnd(wrap, wrap.rdInt16(), kRotateId,
                                     [this](auto& item) { rotateIds.append(item.rdObjectId()); });
      break;
    case kFrameCount:
      pzdyn::dxfInStretchFrame(wrap, frame);
      break;
    case kEntityCodes.itemCount:
      pzdyn::dxfInStretchItems(wrap, kEntityCodes, entityItems);
      break;
    case kNodeCodes.itemCount:
      pzdyn::dxfInStretchItems(wrap, kNodeCodes, nodeItems);
      break;
    case kNodeIdCount:
      pzdyn::readDxfRunKeepingTheEnd(wrap, wrap.rdInt16(), kNodeId, [this](auto& item) {
        nodeIds.append(static_cast<unsigned>(item.rdInt32()));
      });
      break;
    case kAngleOffset:
      // DXF holds one angle, so the filed offset and the one used by evaluate are both set from
      // it. Setting only the first would leave the evaluation on the old angle.
      angleOffsets.angleOffset = angleOffsets.updatedAngleOffset = wrap.rdDouble();
      break;
    case kMultiplier:
      angleOffsets.distanceMultiplier = wrap.rdDouble();
      break;
    default:
      break;
    }
    return Pzen::eOk;
  }

  std::array<PzDbConnectionPoint, 6> records;
  PzArray<PzGePoint2d> frame;
  PzArray<PzDbObjectId> rotateIds;
  PzArray<PzDbBlockStretchEntityItem> entityItems;
  PzArray<PzDbBlockStretchNodeItem> nodeItems;
  pzdyn::AngleOffsetData angleOffsets;
  PzArray<unsigned> nodeIds;
};

/// The value `source` of `parameter`'s outputs, read as a number.
std::optional<double> outputOf(const PzDbBlockParameter& parameter, const PzString& source) {
  PzDbEvalVariant value;
  double number = 0.0;
  if (parameter.getConnectionValue(source, value) != Pzen::eOk ||
      value.getValue(number) != Pzen::eOk)
    return std::nullopt;
  return number;
}

/// The points of `parameter` when it is a two-point parameter.
std::optional<pzdyn::TwoPointGeometry> twoPointsOf(const PzDbBlockParameter* parameter) {
  if (!parameter)
    return std::nullopt;
  return implOf<PzDbBlockParameterImpl>(parameter)->twoPointGeometry();
}

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockPolarStretchAction

const pzdyn::ConnectionPointInfo PzDbBlockPolarStretchActionImpl::kConnections[6] = {
    {L"DeltaX", PzDb::kDwgReal}, {L"DeltaY", PzDb::kDwgReal},      {L"Base", PzDb::kDwgReal},
    {L"End", PzDb::kDwgReal},    {L"UpdatedBase", PzDb::kDwgReal}, {L"UpdatedEnd", PzDb::kDwgReal}};

PzDbBlockPolarStretchAction::PzDbBlockPolarStretchAction()
    : PzDbBlockAction(new PzDbBlockPolarStretchActionImpl) {}
PzDbBlockPolarStretchAction::PzDbBlockPolarStretchAction(PzDbSystemInternals* impl)
    : PzDbBlockAction(impl) {}
PzDbBlockPolarStretchAction::~PzDbBlockPolarStretchAction() = default;

void PzDbBlockPolarStretchAction::getConnections(PzDbConnectionPoint& record,
                                                 const int& index) const {
  assertReadEnabled();
  pzdyn::getConnectionRecord(implOf<Impl>(this)->connectionPoints(), index, record);
}

void PzDbBlockPolarStretchAction::setConnections(const PzDbConnectionPoint& record,
                                                 const int& index) {
  assertWriteEnabled();
  pzdyn::setConnectionRecord(implOf<Impl>(this)->connectionPoints(), index, record);
}

// Evaluation takes its values through records 0 and 1 only, yet all six are listed so that a
// parameter connected through one of the others is found as well.
PzArray<int> PzDbBlockPolarStretchAction::drivingConnectionIndexes() const {
  return {0, 1, 2, 3, 4, 5};
}

void PzDbBlockPolarStretchAction::getEntitySelection(
    PzArray<PzDbBlockStretchEntityItem>& items) const {
  assertReadEnabled();
  items = implOf<Impl>(this)->entitySelection;
}

void PzDbBlockPolarStretchAction::setEntitySelection(
    const PzArray<PzDbBlockStretchEntityItem>& items) {
  assertWriteEnabled();
  implOf<Impl>(this)->entitySelection = items;
}

void PzDbBlockPolarStretchAction::getNodeSelection(PzArray<PzDbBlockStretchNodeItem>& items) const {
  assertReadEnabled();
  items = implOf<Impl>(this)->nodeSelection;
}

void PzDbBlockPolarStretchAction::setNodeSelection(const PzArray<PzDbBlockStretchNodeItem>& items) {
  assertWriteEnabled();
  implOf<Impl>(this)->nodeSelection = items;
}

void PzDbBlockPolarStretchAction::getRotateSelection(PzArray<PzDbObjectId>& ids) const {
  assertReadEnabled();
  ids = implOf<Impl>(this)->rotateSelection;
}

void PzDbBlockPolarStretchAction::setRotateSelection(const PzArray<PzDbObjectId>& ids) {
  assertWriteEnabled();
  implOf<Impl>(this)->rotateSelection = ids;
}

void PzDbBlockPolarStretchAction::stretchFrame(PzArray<PzGePoint2d>& points) const {
  assertReadEnabled();
  points = implOf<Impl>(this)->stretchFrame;
}

void PzDbBlockPolarStretchAction::setStretchFrame(const PzArray<PzGePoint2d>& points) {
  assertWriteEnabled();
  implOf<Impl>(this)->stretchFrame = points;
}

void PzDbBlockPolarStretchAction::selectionNodeIds(PzArray<unsigned>& ids) const {
  assertReadEnabled();
  ids = implOf<Impl>(this)->selectionNodeIds;
}

void PzDbBlockPolarStretchAction::setSelectionNodeIds(const PzArray<unsigned>& ids) {
  assertWriteEnabled();
  implOf<Impl>(this)->selectionNodeIds = ids;
}

// This is the filed value, whereas evaluate turns the offset by updatedAngleOffset; the two can
// differ.
double PzDbBlockPolarStretchAction::angleOffset() const {
  assertReadEnabled();
  return implOf<Impl>(this)->angleOffset;
}

void PzDbBlockPolarStretchAction::setAngleOffset(const double& angle) {
  assertWriteEnabled();
  implOf<Impl>(this)->setAngleOffsets(angle);
}

double PzDbBlockPolarStretchAction::distanceMultiplier() const {
  assertReadEnabled();
  return implOf<Impl>(this)->distanceMultiplier;
}

void PzDbBlockPolarStretchAction::setDistanceMultiplier(double multiplier) {
  assertWriteEnabled();
  implOf<Impl>(this)->distanceMultiplier = multiplier;
}

// The base class call is an argument, so its part is written before the lambda can run, and its
// status decides the outcome together with the filer's.
Pzen::ErrorStatus PzDbBlockPolarStretchAction::dwgOutFields(PzDbDwgFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDwgSection(PzDbBlockAction::dwgOutFields(filer), filer, [&] {
    impl->dwgOutConnectionPoints(filer);
    pzdyn::dwgOutStretchFrame(filer, impl->stretchFrame);
    filer->wrInt32(impl->rotateSelection.length());
    for (const PzDbObjectId& id : impl->rotateSelection)
      filer->wrSoftPointerId(id);
    pzdyn::dwgOutStretchItems(filer, impl->entitySelection);
    pzdyn::dwgOutStretchItems(filer, impl->nodeSelection);
    impl->dwgOutAngleOffsetFields(filer);
    filer->wrInt32(impl->selectionNodeIds.length());
    for (unsigned nodeId : impl->selectionNodeIds)
      filer->wrInt32(static_cast<std::int32_t>(nodeId));
  });
}

Pzen::ErrorStatus PzDbBlockPolarStretchAction::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<PolarStretchData>(PzDbBlockAction::dwgInFields(filer), filer,
                                                 *implOf<Impl>(this));
}

// Each count has to come directly before its run of items, because the reader collects a run only
// after meeting the count. The order of the groups themselves is free for the reader.
Pzen::ErrorStatus PzDbBlockPolarStretchAction::dxfOutFields(PzDbDxfFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDxfSection(
      PzDbBlockAction::dxfOutFields(filer), filer, kSubclassMarker, [&](PzDbDxfFilerWrap& wrap) {
        impl->dxfOutConnectionPoints(filer);
        pzdyn::dxfOutStretchFrame(wrap, kFrameCount, impl->stretchFrame);
        wrap.wrInt16(kRotateCount, static_cast<std::int16_t>(impl->rotateSelection.length()));
        for (const PzDbObjectId& id : impl->rotateSelection)
          wrap.wrObjectId(kRotateId, id);
        pzdyn::dxfOutStretchItems(wrap, kEntityCodes, impl->entitySelection);
        pzdyn::dxfOutStretchItems(wrap, kNodeCodes, impl->nodeSelection);
        wrap.wrDouble(kMultiplier, impl->distanceMultiplier);
        wrap.wrDouble(kAngleOffset, impl->angleOffset);
        wrap.wrInt16(kNodeIdCount, static_cast<std::int16_t>(impl->selectionNodeIds.length()));
        for (unsigned nodeId : impl->selectionNodeIds)
          wrap.wrInt32(kNodeId, static_cast<std::int32_t>(nodeId));
      });
}

Pzen::ErrorStatus PzDbBlockPolarStretchAction::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<PolarStretchData>(PzDbBlockAction::dxfInFields(filer), filer,
                                                 kSubclassMarker, *implOf<Impl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockPolarStretchActionImpl

PzDbBlockPolarStretchActionImpl::PzDbBlockPolarStretchActionImpl()
    : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockPolarStretchActionImpl::~PzDbBlockPolarStretchActionImpl() = default;

bool PzDbBlockPolarStretchActionImpl::historyRequired() const {
  return true;
}

// The tests up to the representation check change nothing. From the first transform on, a false
// result does not undo what has already moved.
bool PzDbBlockPolarStretchActionImpl::evaluate(const PzDbEvalContext* context) {
  // The driving parameter, its two values and its points.
  auto* self = PzDbBlockAction::cast(publicObject());
  PzSmartPtr<PzDbBlockParameter> driving =
      self ? self->getAssociatedParameter(PzDb::kForRead) : nullptr;
  if (!driving)
    return false;
  const std::optional<pzdyn::TwoPointGeometry> p = twoPointsOf(driving.get());
  if (!p)
    throw PzError_NotThatKindOfClass(driving->isA(), pzrxFindPzRxClass(L"PzDbBlock2PtParameter"));
  // Record 0 has two uses: it supplies the first value, and its source name alone tells which end
  // moves. Record 1 supplies only a value.
  const PzString& source = connectionPoint(0).sourceName;
  const std::optional<double> c = outputOf(*driving, source);
  const std::optional<double> d = outputOf(*driving, connectionPoint(1).sourceName);
  if (!c || !d)
    return false;
  // Tested before the representation is looked up, so an unchanged parameter succeeds even without
  // a representation context.
  if (std::fabs(*c) <= kNoChange && std::fabs(*d) <= kNoChange)
    return true;
  PzDbRepresentationLink* representation = pzdyn::representationContextOf(context);
  if (!representation)
    return false;
  const bool baseSide = source == PzString(L"BaseXDelta");
  // The turn is relative: a parameter going from 30 to 75 degrees turns things by 45. Whole turns
  // do not matter, as going from 350 to 10 gives -340, the same rotation as 20.
  const double turn = p->updatedAngle - p->angle;
  const PzGeMatrix3d rotation =
      PzGeMatrix3d::rotation(turn, p->normal, baseSide ? p->endPoint : p->basePoint);

  if (!transformSelection(rotateSelection, representation, rotation, true))
    return false;

  // The plain selection: elements, entities, and the entities stretched.
  PzArray<PzDbObjectId> elements;
  PzArray<PzDbObjectId> entities;
  // Sorted by class because elements and plain entities take different paths below. Ids that do
  // not open are left out of both lists.
  for (const PzDbObjectId& id : std::as_const(selection)) {
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
    if (!object)
      continue;
    (PzDbBlockElement::cast(object.get()) ? elements : entities).append(id);
  }
  PzArray<PzDbObjectId> stretched;
  for (const PzDbBlockStretchEntityItem& item : std::as_const(entitySelection)) {
    // An entity that is also listed for stretching leaves the plain list, or the final combined
    // move would turn it again and shift it whole. It joins the stretched list even when the plain
    // selection never held it.
    if (const int at = entities.indexOf(item.entityId); at >= 0)
      entities.removeAt(at);
    stretched.append(item.entityId);
  }
  if (!transformSelection(stretched, representation, rotation, true))
    return false;

  // The node items turn, unless they changed already.
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  PzDbEvalGraphShadow shadow(graph.get());
  // Opened for writing because both loops over the node items modify the element. A node that is
  // no element throws, and the callers skip an empty result.
  auto elementOf = [&shadow](unsigned id) -> PzSmartPtr<PzDbBlockElement> {
    PzSmartPtr<PzDbEvalExpr> node = shadow.getNode(id, PzDb::kForWrite);
    if (node && !PzDbBlockElement::cast(node.get()))
      throw PzError_NotThatKindOfClass(node->isA(), PzDbBlockElement::desc());
    return PzSmartPtr<PzDbBlockElement>(PzDbBlockElement::cast(node.get()));
  };
  std::set<unsigned> handled;
  std::set<unsigned> rotated;
  for (const PzDbBlockStretchNodeItem& item : std::as_const(nodeSelection)) {
    PzSmartPtr<PzDbBlockElement> element = elementOf(item.nodeId);
    if (!element)
      continue;
    // An element with a valid object id is struck from the list by that id. One without can be
    // matched only by node id, so it is remembered in handled and skipped in the loop over the
    // remaining elements.
    if (element->objectId().isValid()) {
      if (const int at = elements.indexOf(element->objectId()); at >= 0)
        elements.removeAt(at);
    } else {
      handled.insert(element->nodeId());
    }
    // An element with a pending change is not turned here, but it has already left the plain list
    // and still gets the stretch in the second loop.
    if (implOf<PzDbBlockElementImpl>(element.get())->hasPendingChange())
      continue;
    (void)element->transformBy(rotation);
    // Remembered because the turn may itself leave a pending change, which the second loop must
    // tell apart from one that was there before.
    rotated.insert(item.nodeId);
    if (auto* parameter = PzDbBlockParameter::cast(element.get());
        parameter && !parameter->chainActions())
      parameter->graphEvalEnd(true);
  }

  // The other elements turn; a two-point parameter about its own normal.
  PzArray<PzDbObjectId> turned;
  for (const PzDbObjectId& id : std::as_const(elements)) {
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
    const PzDbBlockElement* element = PzDbBlockElement::cast(object.get());
    if (!element || handled.count(element->nodeId()))
      continue;
    turned.append(id);
    PzGeMatrix3d own = rotation;
    if (const std::optional<pzdyn::TwoPointGeometry> q =
            twoPointsOf(PzDbBlockParameter::cast(element))) {
      // Both choices turn by the same angle about the element's own normal; only the centre
      // differs. The alternate evaluation takes the element's own fixed end, the other the driving
      // parameter's.
      const bool alternate = pzdyn::alternateEvaluationInUse();
      const PzGePoint3d center = baseSide ? (alternate ? q->endPoint : p->endPoint)
                                          : (alternate ? q->basePoint : p->basePoint);
      own = PzGeMatrix3d::rotation(turn, q->normal, center);
    }
    (void)transformSelection(PzArray<PzDbObjectId>{id}, representation, own, true);
  }

  // The stretch along the new direction.
  const PzGeVector3d direction = (baseSide ? p->updatedBasePoint - p->updatedEndPoint
                                           : p->updatedEndPoint - p->updatedBasePoint)
                                     .normal();
  // Negative when the parameter gets shorter: from length 10 to 7 the change is -3, and the offset
  // then points back towards the fixed end.
  const double change =
      p->updatedBasePoint.distanceTo(p->updatedEndPoint) - p->basePoint.distanceTo(p->endPoint);
  // Example with multiplier 1, no angle offset and the base fixed at (0,0): the end goes from
  // (10,0) to (0,15). The direction is (0,1) and the change 5, so the offset is (0,5). A point at
  // (10,0) is first turned to (0,10), then moved to (0,15), where the parameter's end now lies.
  const PzGeVector3d offset = PzGeMatrix3d::rotation(updatedAngleOffset, PzGeVector3d::kZAxis) *
                              (direction * (change * distanceMultiplier));
  if (!entitySelection.isEmpty()) {
    pzdyn::EntityStretch stretch;
    stretch.offset = offset;
    stretch.skipArrayCopies = true;
    stretch.failOnRefusal = true;
    if (!pzdyn::stretchRepresentationEntities(*representation, entitySelection, stretch))
      return false;
  }
  for (const PzDbBlockStretchNodeItem& item : std::as_const(nodeSelection)) {
    PzSmartPtr<PzDbBlockElement> element = elementOf(item.nodeId);
    if (!element)
      continue;
    // Read again after the turn. The evaluation end is signalled when nothing is pending or when
    // this action turned the element itself; a change pending from before suppresses it. The
    // stretch is applied in either case.
    const bool pending = implOf<PzDbBlockElementImpl>(element.get())->hasPendingChange();
    element->moveStretchPointsAt(item.stretchPointIndices, offset);
    auto* parameter = PzDbBlockParameter::cast(element.get());
    if (parameter && !parameter->chainActions() && !(pending && !rotated.count(item.nodeId)))
      parameter->graphEvalEnd(true);
  }

  // The rest of the plain selection moves with the stretch: turned first,
  // then moved, as the stretched points are.
  const PzGeMatrix3d move = PzGeMatrix3d::translation(offset);
  // The product applies its right-hand factor first. These entities have not been turned yet and
  // get both steps at once, while the elements in turned were rotated above and need only the
  // translation.
  if (!entities.isEmpty())
    (void)transformSelection(entities, representation, move * rotation, true);
  if (!turned.isEmpty())
    (void)transformSelection(turned, representation, move, true);
  return true;
}
