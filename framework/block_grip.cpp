// The grip base: locations and the drag they hold, the way from a grip to
// the parameter it drives, its outputs and its DWG and DXF data.
#include "framework/block_grip.h"

#include "framework/eval_context.h"
#include "framework/section_reader.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <memory>

// Keeps a grip's three locations and turns a drag into an offset the driven parameter can take.
// setUpdatedLocation opens a gap between the updated and the display location; gripOffset answers
// that gap and closes it. graphEvalStart and graphEvalEnd bracket an evaluation, during which
// consumed offsets are added up so that the displacement outputs keep their value. The parameter
// is not cached: each request walks the owning graph from this grip's node. Reading DWG or DXF
// data goes through GripData, which collects the fields before copyInto hands them to the
// implementation.
PZDYN_DEFINE_MEMBERS(PzDbBlockGrip, L"AcDbBlockGrip", &PzDbBlockElement::desc, nullptr, 25, 55,
                     pzdyn::ClassKind::kAbstract, nullptr, nullptr)

namespace {

// Shared by dxfOutFields and dxfInFields, so the section is looked for under the name it was
// written with.
constexpr const wchar_t* kSubclassMarker = L"AcDbBlockGrip";

/// The target of the first outgoing edge of `nodeId` in `graph`; 0 when
/// there is none. The edge records are freed.
unsigned firstOutgoingTarget(const PzDbEvalGraph* graph, unsigned nodeId) {
  PzArray<PzDbEvalEdgeInfo*> edges;
  // The status is tested inside the loop rather than here, because records handed back along with
  // an error still have to be freed.
  Pzen::ErrorStatus status = graph->getOutgoingEdges(nodeId, edges);
  unsigned target = 0;
  for (PzDbEvalEdgeInfo* edge : edges) {
    // Ownership is taken before the test below, so the records after the chosen one are freed as
    // well.
    std::unique_ptr<PzDbEvalEdgeInfo> owned(edge);
    // Zero doubles as "nothing found yet", so an edge leading to node 0 is passed over: targets 0,
    // 7, 9 answer 7.
    if (target == 0 && status == Pzen::eOk)
      target = owned->to();
  }
  return target;
}

// The grip's section as filed: (int32 nodeId1)(int32 nodeId2)(point
// location)(bool insertion cycling)(int32 weight), then for every DWG filer
// but the drawing-file filer the updated and the display location; DXF 91,
// 92, 1010, 280 and 93.
struct GripData {
  // Starts from the implementation's present values, so a field that a read does not set goes back
  // unchanged through copyInto.
  explicit GripData(const PzDbBlockGripImpl& impl)
      : nodeId1(impl.nodeId1), nodeId2(impl.nodeId2), location(impl.location),
        displayLocation(impl.displayLocation), updatedLocation(impl.updatedLocation),
        insertionCycling(impl.insertionCycling),
        insertionCyclingWeight(impl.insertionCyclingWeight) {}
  void copyInto(PzDbBlockGripImpl& impl) const {
    impl.nodeId1 = nodeId1;
    impl.nodeId2 = nodeId2;
    impl.location = location;
    impl.displayLocation = displayLocation;
    impl.updatedLocation = updatedLocation;
    impl.insertionCycling = insertionCycling;
    impl.insertionCyclingWeight = insertionCyclingWeight;
  }
  // The reads must keep the order of the writes in dwgOutFields, as DWG data carries no codes to
  // tell the fields apart.
  void readDwg(PzDbDwgFiler* filer) {
    // Node ids are unsigned but filed as signed 32-bit integers; the casts here and in
    // dwgOutFields undo each other, so 0xFFFFFFFF is filed as -1 and comes back intact.
    nodeId1 = static_cast<unsigned>(filer->rdInt32());
    nodeId2 = static_cast<unsigned>(filer->rdInt32());
    // Sets all three locations. For a drawing file that is the final state, with no drag pending;
    // for other filers the two later locations are replaced below.
    setLocation(filer->rdPoint3d());
    insertionCycling = filer->rdBool();
    insertionCyclingWeight = filer->rdInt32();
    // Must stay the same condition as in dwgOutFields, or the reader would take two points that
    // were not written, or leave two unread.
    if (filer->filerType() != PzDb::kFileFiler) {
      updatedLocation = filer->rdPoint3d();
      displayLocation = filer->rdPoint3d();
    }
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 91:
      nodeId1 = static_cast<unsigned>(wrap.rdInt32());
      break;
    case 92:
      nodeId2 = static_cast<unsigned>(wrap.rdInt32());
      break;
    case 93:
      insertionCyclingWeight = wrap.rdInt32();
      break;
    case 280:
      insertionCycling = wrap.rdInt8() != 0;
      break;
    // DXF carries just this one point, so the display and updated locations have to come from it
    // too.
    case 1010:
      setLocation(wrap.rdPoint3d());
      break;
    // An unknown code is passed over and the item still counts as read without error.
    default:
      break;
    }
    return Pzen::eOk;
  }
  /// A definition location brings the later locations along.
  void setLocation(const PzGePoint3d& point) {
    location = displayLocation = updatedLocation = point;
  }

  unsigned nodeId1;
  unsigned nodeId2;
  PzGePoint3d location;
  PzGePoint3d displayLocation;
  PzGePoint3d updatedLocation;
  bool insertionCycling;
  std::int32_t insertionCyclingWeight;
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockGrip

PzDbBlockGrip::PzDbBlockGrip() : PzDbBlockElement(new PzDbBlockGripImpl) {}
// Lets a subclass supply its own implementation object, which has to derive from PzDbBlockGripImpl
// because the methods here reach their data through that type.
PzDbBlockGrip::PzDbBlockGrip(PzDbSystemInternals* impl) : PzDbBlockElement(impl) {}
PzDbBlockGrip::~PzDbBlockGrip() = default;

void PzDbBlockGrip::addedToGraph(PzDbEvalGraph*) {}

void PzDbBlockGrip::removedFromGraph(PzDbEvalGraph*) {
  implOf<PzDbBlockGripImpl>(this)->ownerGraph = nullptr;
}

void PzDbBlockGrip::graphEvalStart(bool) {
  PzDbBlockGripImpl* impl = implOf<PzDbBlockGripImpl>(this);
  impl->evaluating = true;
  // Cleared at the start so that a drag consumed in an earlier evaluation cannot show up in this
  // one's displacement.
  impl->consumedOffset = PzGeVector3d();
}

void PzDbBlockGrip::graphEvalEnd(bool) {
  PzDbBlockGripImpl* impl = implOf<PzDbBlockGripImpl>(this);
  impl->evaluating = false;
  impl->consumedOffset = PzGeVector3d();
}

void PzDbBlockGrip::graphEvalAbort(bool activatedFrom) {
  // The call is virtual, so a subclass's graphEvalEnd also runs on an abort.
  graphEvalEnd(activatedFrom);
}

void PzDbBlockGrip::setDefinitionPoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  PzDbBlockGripImpl* impl = implOf<PzDbBlockGripImpl>(this);
  impl->updatedLocation = point;
  impl->displayLocation = point;
  impl->location = point;
}

unsigned PzDbBlockGrip::getNodeId1() const {
  assertReadEnabled();
  return implOf<PzDbBlockGripImpl>(this)->nodeId1;
}

void PzDbBlockGrip::setNodeId1(const unsigned& nodeId) {
  assertWriteEnabled();
  implOf<PzDbBlockGripImpl>(this)->nodeId1 = nodeId;
}

unsigned PzDbBlockGrip::getNodeId2() const {
  assertReadEnabled();
  return implOf<PzDbBlockGripImpl>(this)->nodeId2;
}

void PzDbBlockGrip::setNodeId2(const unsigned& nodeId) {
  assertWriteEnabled();
  implOf<PzDbBlockGripImpl>(this)->nodeId2 = nodeId;
}

PzGePoint3d PzDbBlockGrip::location() const {
  return implOf<PzDbBlockGripImpl>(this)->location;
}

PzGePoint3d PzDbBlockGrip::displayLocation() const {
  assertReadEnabled();
  return implOf<PzDbBlockGripImpl>(this)->displayLocation;
}

// Unlike setDefinitionPoint, this leaves the definition location alone, so definitionGripOffset
// does not change.
void PzDbBlockGrip::setDisplayLocation(const PzGePoint3d& point) {
  assertWriteEnabled();
  PzDbBlockGripImpl* impl = implOf<PzDbBlockGripImpl>(this);
  impl->updatedLocation = point;
  impl->displayLocation = point;
}

PzGePoint3d PzDbBlockGrip::updatedLocation() const {
  return implOf<PzDbBlockGripImpl>(this)->updatedLocation;
}

void PzDbBlockGrip::setUpdatedLocation(const PzGePoint3d& point) {
  assertWriteEnabled();
  // Leaving the display location behind is what makes the drag pending: display (2,0,0) and
  // updated (5,1,0) stand for a drag of (3,1,0).
  implOf<PzDbBlockGripImpl>(this)->updatedLocation = point;
}

bool PzDbBlockGrip::insertionCycling() const {
  assertReadEnabled();
  return implOf<PzDbBlockGripImpl>(this)->insertionCycling;
}

void PzDbBlockGrip::setInsertionCycling(bool insertionCycling) {
  assertWriteEnabled();
  implOf<PzDbBlockGripImpl>(this)->insertionCycling = insertionCycling;
}

int PzDbBlockGrip::insertionCyclingWeight() const {
  return implOf<PzDbBlockGripImpl>(this)->insertionCyclingWeight;
}

void PzDbBlockGrip::setInsertionCyclingWeight(int weight) {
  assertWriteEnabled();
  implOf<PzDbBlockGripImpl>(this)->insertionCyclingWeight = weight;
}

PzGeVector3d PzDbBlockGrip::gripOffset() {
  assertReadEnabled();
  PzDbBlockGripImpl* impl = implOf<PzDbBlockGripImpl>(this);
  // Has to be taken before the display location is overwritten below, after which the difference
  // is zero.
  PzGeVector3d offset = impl->updatedLocation - impl->displayLocation;
  assertWriteEnabled();
  impl->displayLocation = impl->updatedLocation;
  // Offsets are added, not replaced, because the grip may be moved and consumed more than once in
  // an evaluation: 3 and then 2 along X leave 5. Outside an evaluation nothing is remembered.
  if (impl->evaluating)
    impl->consumedOffset += offset;
  return offset;
}

PzGeVector3d PzDbBlockGrip::definitionGripOffset() const {
  // Uses the definition location, so a pending or consumed drag has no effect here. Without a
  // parameter the base point is the origin, and the result equals the location's own coordinates.
  return implOf<PzDbBlockGripImpl>(this)->location - paramBasePoint();
}

PzGePoint3d PzDbBlockGrip::paramBasePoint() const {
  try {
    PzSmartPtr<PzDbBlockParameter> parameter = getAssociatedParameter(PzDb::kForRead);
    if (!parameter)
      return PzGePoint3d::kOrigin;
    // The component lookup finds and opens the parameter a second time, also for read.
    return parameter->definitionPointForGrip(getAssociatedParameterComponent());
  } catch (const PzError&) {
    return PzGePoint3d::kOrigin;
  }
}

PzSmartPtr<PzDbBlockParameter> PzDbBlockGrip::getAssociatedParameter(PzDb::OpenMode mode) const {
  try {
    assertReadEnabled();
    // This is the grip's own node in the graph, not nodeId1 or nodeId2, which name its location
    // expressions.
    const unsigned nodeId = implOf<PzDbBlockGripImpl>(this)->nodeId;
    PzSmartPtr<PzDbEvalGraph> graph = pzdyn::owningGraphOf(this);
    if (!graph)
      return nullptr;
    const unsigned target = firstOutgoingTarget(graph.get(), nodeId);
    // Covers both a grip with no outgoing edge and a failed edge query.
    if (target == 0)
      return nullptr;
    PzSmartPtr<PzDbEvalExpr> node = PzDbEvalGraphShadow(graph.get()).getNode(target, mode);
    // The edge may lead to any kind of expression, so the type is checked before the pointer is
    // converted below.
    if (!PzDbBlockParameter::cast(node.get()))
      return nullptr;
    return PzSmartPtr<PzDbBlockParameter>(std::move(node));
  } catch (const PzError&) {
    return nullptr;
  }
}

PzDbBlockParameter::ParameterComponent PzDbBlockGrip::getAssociatedParameterComponent() const {
  try {
    assertReadEnabled();
    PzSmartPtr<PzDbBlockParameter> parameter = getAssociatedParameter(PzDb::kForRead);
    if (!parameter)
      return PzDbBlockParameter::kNoComponent;
    // The grip does not store its component; the parameter works it out from the grip's node id.
    return parameter->getComponentForGrip(implOf<PzDbBlockGripImpl>(this)->nodeId);
  } catch (const PzError&) {
    return PzDbBlockParameter::kNoComponent;
  }
}

Pzen::ErrorStatus PzDbBlockGrip::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlockGripImpl* impl = implOf<PzDbBlockGripImpl>(this);
  // The element part is filed first, since that call is an argument, and its status is passed on
  // to the section writer.
  return pzdyn::writeDwgSection(PzDbBlockElement::dwgOutFields(filer), filer, [&] {
    filer->wrInt32(static_cast<std::int32_t>(impl->nodeId1));
    filer->wrInt32(static_cast<std::int32_t>(impl->nodeId2));
    filer->wrPoint3d(impl->location);
    filer->wrBool(impl->insertionCycling);
    filer->wrInt32(impl->insertionCyclingWeight);
    // These points keep a pending drag alive across the round trip; a drawing file stores just the
    // definition location.
    if (filer->filerType() != PzDb::kFileFiler) {
      filer->wrPoint3d(impl->updatedLocation);
      filer->wrPoint3d(impl->displayLocation);
    }
  });
}

Pzen::ErrorStatus PzDbBlockGrip::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<GripData>(PzDbBlockElement::dwgInFields(filer), filer,
                                         *implOf<PzDbBlockGripImpl>(this));
}

Pzen::ErrorStatus PzDbBlockGrip::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlockGripImpl* impl = implOf<PzDbBlockGripImpl>(this);
  return pzdyn::writeDxfSection(PzDbBlockElement::dxfOutFields(filer), filer, kSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  wrap.wrInt32(91, static_cast<std::int32_t>(impl->nodeId1));
                                  wrap.wrInt32(92, static_cast<std::int32_t>(impl->nodeId2));
                                  wrap.wrPoint3d(1010, impl->location);
                                  wrap.wrInt8(280, impl->insertionCycling ? 1 : 0);
                                  wrap.wrInt32(93, impl->insertionCyclingWeight);
                                });
}

Pzen::ErrorStatus PzDbBlockGrip::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<GripData>(PzDbBlockElement::dxfInFields(filer), filer,
                                         kSubclassMarker, *implOf<PzDbBlockGripImpl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockGripImpl

PzDbBlockGripImpl::PzDbBlockGripImpl() = default;
PzDbBlockGripImpl::~PzDbBlockGripImpl() = default;

// Lists the advertised outputs. getConnectionValue also answers "UpdatedX" and "UpdatedY", which
// are not in this list.
void PzDbBlockGripImpl::getConnectionNames(PzArray<PzString>& names) const {
  names.append(PzString(L"X"));
  names.append(PzString(L"Y"));
  names.append(PzString(L"DisplacementX"));
  names.append(PzString(L"DisplacementY"));
}

PzGeVector3d PzDbBlockGripImpl::displacement() const {
  // With a drag of 4, the sum is 4 + 0 before gripOffset and 0 + 4 after it, so readers in one
  // evaluation see the same value whatever the order.
  return (updatedLocation - displayLocation) + consumedOffset;
}

PzSmartPtr<PzResBuf> PzDbBlockGripImpl::getConnectionValue(const PzString& connection) const {
  double value = 0.0;
  if (connection.equalsNoCase(L"X"))
    value = displayLocation.x;
  else if (connection.equalsNoCase(L"Y"))
    value = displayLocation.y;
  else if (connection.equalsNoCase(L"UpdatedX"))
    value = updatedLocation.x;
  else if (connection.equalsNoCase(L"UpdatedY"))
    value = updatedLocation.y;
  else if (connection.equalsNoCase(L"DisplacementX"))
    value = displacement().x;
  else if (connection.equalsNoCase(L"DisplacementY"))
    value = displacement().y;
  else
    return nullptr;
  // Group code 40 marks a real number, which suits each of the values above.
  return PzResBuf::newRb(40, value);
}

bool PzDbBlockGripImpl::historyRequired() const {
  return true;
}
