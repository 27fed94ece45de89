// The linear parameter: registration, its accessors and stretch, the
// projected outputs, the properties with their snapping, the grip drags,
// the oriented grips, the re-snap of loaded instance data, and the DWG and
// DXF data.
#include "parameters/linear_parameter.h"

#include "framework/eval_graph.h"
#include "framework/section_reader.h"
#include "parameters/grips.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

// Holds a distance between two points, each kept in three states: the definition, the committed
// value and the updated value. Grip drags come in through evaluate, typed distances through
// setPropertyValue and stored ones through loadInstanceData. Each of these asks the value set for
// the closest legal distance and then moves only updated points along the line, save that a load
// may commit the end as well. updateConnections then turns the two grips to the updated line, and
// getConnectionValue reports how far the updated points have left the committed ones. Filing goes
// through LinearData, after the two-point parameter's own part.
PZDYN_DEFINE_MEMBERS(PzDbBlockLinearParameter, L"AcDbBlockLinearParameter",
                     &PzDbBlock2PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKLINEARPARAMETER", &pzdyn::pseudoConstructor<PzDbBlockLinearParameter>)

namespace {

using Impl = PzDbBlockLinearParameterImpl;

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockLinearParameter";
constexpr const wchar_t* kDistanceConnection = L"UpdatedDistance";
constexpr const wchar_t* kOriginConnection = L"Origin";
// Serves both as the property type in the descriptor and as the result buffer type, so
// setPropertyValue can check what it is given against what was announced.
constexpr int kDistanceItem = 40;
constexpr int kPointItem = 11;
// Used for distances and for the block scale alike; differences this small count as none.
constexpr double kValueTolerance = 1e-10;
// The gap left between the two points when a requested distance would make them coincide.
constexpr double kSeparation = 1e-8;
// The value set's DXF codes: flags, first value, count, marker.
constexpr std::int16_t kValueSetFlags = 96;
constexpr std::int16_t kValueSetValues = 141;
constexpr std::int16_t kValueSetCount = 175;
constexpr std::int16_t kValueSetMarker = 307;

PzGePoint3d midpointOf(const PzGePoint3d& a, const PzGePoint3d& b) {
  return a + (b - a) * 0.5;
}

/// The node `gripId` of `graph` opened for write as a linear grip; null
/// for an id the graph does not hold. PzError_NotThatKindOfClass for a
/// node of another class.
PzSmartPtr<PzDbBlockLinearGrip> linearGripOf(PzDbEvalGraph* graph, unsigned gripId) {
  PzSmartPtr<PzDbEvalExpr> node = PzDbEvalGraphShadow(graph).getNode(gripId, PzDb::kForWrite);
  if (!node)
    return nullptr;
  PzDbBlockLinearGrip* grip = PzDbBlockLinearGrip::cast(node.get());
  if (!grip)
    throw PzError_NotThatKindOfClass(node->isA(), PzDbBlockLinearGrip::desc());
  return PzSmartPtr<PzDbBlockLinearGrip>(grip);
}

/// The delta outputs that are projected onto the line, compared with
/// exact case; whether each is of the base point and its axis.
struct ProjectedDelta {
  const wchar_t* name;
  bool ofBase;
  // False selects the y component.
  bool isX;
};
constexpr ProjectedDelta kProjectedDeltas[] = {{L"BaseXDelta", true, true},
                                               {L"BaseYDelta", true, false},
                                               {L"EndXDelta", false, true},
                                               {L"EndYDelta", false, false}};

// The linear section as filed: (string name)(string description)(double
// offset)(value set); DXF 305, 306, 140, and the value set from 307.
struct LinearData {
  // Starts from the present values, so a DXF section that lacks a code leaves that value as it
  // was.
  explicit LinearData(const Impl& impl)
      : distanceName(impl.distanceName), distanceDescription(impl.distanceDescription),
        offset(impl.offset) {
    valueSet.assign(impl.valueSet);
  }
  // Hands over the four values in one go, so the implementation is not touched while items are
  // still being read.
  void copyInto(Impl& impl) const {
    impl.distanceName = distanceName;
    impl.distanceDescription = distanceDescription;
    impl.offset = offset;
    impl.valueSet.assign(valueSet);
  }
  // Must keep the order in which dwgOutFields writes; nothing in the DWG data marks the values.
  void readDwg(PzDbDwgFiler* filer) {
    distanceName = filer->rdString();
    distanceDescription = filer->rdString();
    offset = filer->rdDouble();
    (void)valueSet.dwgInFieldsHelper(filer);
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 140:
      offset = wrap.rdDouble();
      break;
    case 305:
      distanceName = wrap.rdString();
      break;
    case 306:
      distanceDescription = wrap.rdString();
      break;
    case kValueSetMarker:
      // The marker has already been taken from the filer. It is put back because the value set's
      // reader is given that code and is to meet it itself; the status it answers becomes that of
      // the item.
      wrap.pushBackItem();
      return valueSet.dxfInFieldsHelper(wrap.filer(), kValueSetFlags, kValueSetValues,
                                        kValueSetCount, kValueSetMarker);
    // Codes not known here are passed over without an error.
    default:
      break;
    }
    return Pzen::eOk;
  }

  PzString distanceName;
  PzString distanceDescription;
  double offset;
  PzStaticRxObject<PzDbBlockParamValueSet> valueSet;
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockLinearParameter

PzDbBlockLinearParameter::PzDbBlockLinearParameter()
    : PzDbBlock2PtParameter(new PzDbBlockLinearParameterImpl) {}
PzDbBlockLinearParameter::PzDbBlockLinearParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockLinearParameter::~PzDbBlockLinearParameter() = default;

PzString PzDbBlockLinearParameter::distanceName() const {
  return implOf<Impl>(this)->distanceName;
}
void PzDbBlockLinearParameter::setDistanceName(const PzString& name) {
  implOf<Impl>(this)->distanceName = name;
}
PzString PzDbBlockLinearParameter::distanceDescription() const {
  return implOf<Impl>(this)->distanceDescription;
}
void PzDbBlockLinearParameter::setDistanceDescription(const PzString& description) {
  implOf<Impl>(this)->distanceDescription = description;
}
double PzDbBlockLinearParameter::offset() const {
  return implOf<Impl>(this)->offset;
}
void PzDbBlockLinearParameter::setOffset(double offset) {
  implOf<Impl>(this)->offset = offset;
}
// Answers a reference and not a copy, so it must not be kept longer than the parameter.
const PzDbBlockParamValueSet& PzDbBlockLinearParameter::valueSet() const {
  return implOf<Impl>(this)->valueSet;
}
// The present distance is not snapped to the new set here; that waits for the next drag, property
// change or load.
void PzDbBlockLinearParameter::setValueSet(const PzDbBlockParamValueSet& valueSet) {
  assertWriteEnabled();
  implOf<Impl>(this)->valueSet.assign(valueSet);
}

void PzDbBlockLinearParameter::stretch(const PzGeMatrix3d& matrix) {
  pzdyn::stretchChainedParameter(this, matrix);
}

Pzen::ErrorStatus PzDbBlockLinearParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  // The two-point section is written while the arguments are evaluated, so it precedes the
  // lambda's values.
  return pzdyn::writeDwgSection(PzDbBlock2PtParameter::dwgOutFields(filer), filer, [&] {
    filer->wrString(impl->distanceName);
    filer->wrString(impl->distanceDescription);
    filer->wrDouble(impl->offset);
    (void)impl->valueSet.dwgOutFieldsHelper(filer);
  });
}

Pzen::ErrorStatus PzDbBlockLinearParameter::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<LinearData>(PzDbBlock2PtParameter::dwgInFields(filer), filer,
                                           *implOf<Impl>(this));
}

Pzen::ErrorStatus PzDbBlockLinearParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDxfSection(PzDbBlock2PtParameter::dxfOutFields(filer), filer, kSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  wrap.wrString(305, impl->distanceName);
                                  wrap.wrString(306, impl->distanceDescription);
                                  wrap.wrDouble(140, impl->offset);
                                  (void)impl->valueSet.dxfOutFieldsHelper(
                                      filer, kValueSetFlags, kValueSetValues, kValueSetCount,
                                      kValueSetMarker);
                                });
}

Pzen::ErrorStatus PzDbBlockLinearParameter::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<LinearData>(PzDbBlock2PtParameter::dxfInFields(filer), filer,
                                           kSubclassMarker, *implOf<Impl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockLinearParameterImpl

PzDbBlockLinearParameterImpl::PzDbBlockLinearParameterImpl() = default;
PzDbBlockLinearParameterImpl::~PzDbBlockLinearParameterImpl() = default;

// A unit vector, even when the two points coincide: then the definition's line gives the
// direction. With both points at (2, 0, 0) and a definition from (0, 0, 0) to (5, 0, 0) it is (1,
// 0, 0), so a distance that shrank to nothing can grow again.
PzGeVector3d PzDbBlockLinearParameterImpl::lineDirection(const PzGePoint3d& from,
                                                         const PzGePoint3d& to,
                                                         const PzGePoint3d& definitionFrom,
                                                         const PzGePoint3d& definitionTo) {
  const PzGeVector3d direction = to - from;
  if (!direction.isZeroLength())
    return direction.normal();
  return (definitionTo - definitionFrom).normal();
}

// The meaning of anchor depends on baseLocation: the point that stays for kStartPoint, otherwise
// the midpoint. u must be a unit vector from base to end. With u (1, 0, 0), length 6 and the end
// fixed at (10, 0, 0), the base goes to (4, 0, 0).
void PzDbBlockLinearParameterImpl::placeAlong(const PzGeVector3d& u, double length, bool movesEnd,
                                              const PzGePoint3d& anchor) {
  if (baseLocation == PzDbBlock2PtParameter::kStartPoint) {
    if (movesEnd)
      updatedEndPoint = anchor + u * length;
    else
      updatedBasePoint = anchor - u * length;
    return;
  }
  // Both points move whichever was asked for, half the length to each side: around (5, 0, 0), a
  // length of 6 gives (2, 0, 0) and (8, 0, 0).
  updatedBasePoint = anchor - u * (length * 0.5);
  updatedEndPoint = anchor + u * (length * 0.5);
}

PzSmartPtr<PzResBuf>
PzDbBlockLinearParameterImpl::getConnectionValue(const PzString& connection) const {
  const PzGeVector3d line = endPoint - basePoint;
  // A committed line of no length has no direction to project on, so the base class answers these
  // names as well.
  if (!line.isZeroLength()) {
    for (const ProjectedDelta& delta : kProjectedDeltas) {
      if (connection != PzString(delta.name))
        continue;
      const PzGeVector3d u = line.normal();
      const PzGeVector3d moved =
          delta.ofBase ? updatedBasePoint - basePoint : updatedEndPoint - endPoint;
      // Only the part of the move along the committed line counts. For a line from (0, 0) to (3,
      // 4) whose end moved by (3, 0), u is (0.6, 0.8) and the product 1.8, so EndXDelta is 1.08
      // and EndYDelta 1.44.
      const PzGeVector3d projected = u * moved.dotProduct(u);
      return PzResBuf::newRb(kDistanceItem, delta.isX ? projected.x : projected.y);
    }
  }
  return PzDbBlock2PtParameterImpl::getConnectionValue(connection);
}

bool PzDbBlockLinearParameterImpl::hasInstanceData() const {
  return true;
}

bool PzDbBlockLinearParameterImpl::loadInstanceData(PzDbBlockElement* element,
                                                    const PzResBuf*& cursor,
                                                    bool keepDefinitionValues) {
  // The base class reads the points first, advancing the shared cursor; without them there is no
  // distance to snap.
  if (!PzDbBlock2PtParameterImpl::loadInstanceData(element, cursor, keepDefinitionValues))
    return false;
  const double distance = updatedBasePoint.distanceTo(updatedEndPoint);
  const double legal =
      valueSet.closestLegalValue(distance, definitionBasePoint.distanceTo(definitionEndPoint));
  // Keeps rounding noise from shifting a point that is already legal.
  if (pzdyn::equalWithTolerance(legal, distance, kValueTolerance))
    return true;
  // Only the end moves, whatever baseLocation says. If the set answers 5 for a stored distance of
  // 7, the factor is -2 and the end comes back 2 toward the base.
  updatedEndPoint +=
      lineDirection(updatedBasePoint, updatedEndPoint, definitionBasePoint, definitionEndPoint) *
      (legal - distance);
  // With the committed end moved too, the snap itself does not show up as an end delta.
  if (!keepDefinitionValues)
    endPoint = updatedEndPoint;
  return true;
}

void PzDbBlockLinearParameterImpl::updateConnections() {
  PzDbBlock2PtParameterImpl::updateConnections();
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  if (!graph)
    return;
  // Taken from the updated points, so callers must have placed them before this runs.
  const PzGeVector3d alongLine = updatedEndPoint - updatedBasePoint;
  for (int slot : {PzDbBlockParameter::kBaseComponent, PzDbBlockParameter::kEndComponent}) {
    const unsigned gripId = gripIds[static_cast<std::size_t>(slot)];
    // Id 0 stands for a slot without a grip.
    if (gripId == 0)
      continue;
    // Each grip is pointed away from the other: for a line from (0, 0, 0) to (10, 0, 0) the base
    // grip gets (-10, 0, 0) and the end grip (10, 0, 0). A node missing from the graph is skipped,
    // but one of another class throws.
    if (PzSmartPtr<PzDbBlockLinearGrip> grip = linearGripOf(graph.get(), gripId))
      grip->setOrientation(slot == PzDbBlockParameter::kBaseComponent ? -alongLine : alongLine);
  }
}

// Turns one grip's offset into new updated points. A missing grip or a zero offset leaves them as
// they are.
void PzDbBlockLinearParameterImpl::takeGripDrag(PzDbEvalGraph* graph,
                                                PzDbBlockParameter::ParameterComponent component) {
  const unsigned gripId = gripIds[static_cast<std::size_t>(component)];
  if (gripId == 0)
    return;
  PzSmartPtr<PzDbBlockLinearGrip> grip = linearGripOf(graph, gripId);
  if (!grip)
    return;
  const PzGeVector3d drag = grip->gripOffset();
  if (drag.isZeroLength())
    return;
  const bool movesEnd = component == PzDbBlockParameter::kEndComponent;
  // u points from the base to the end; the dragged point moves along it.
  const PzGeVector3d u =
      lineDirection(updatedBasePoint, updatedEndPoint, definitionBasePoint, definitionEndPoint);
  // Drops the sideways part of the drag. With the line from (0, 0, 0) to (10, 0, 0), dragging the
  // end by (3, 4, 0) counts as (3, 0, 0), and the distance offered to the value set is 13.
  const PzGeVector3d along = u * drag.dotProduct(u);
  const PzGePoint3d dragged = (movesEnd ? updatedEndPoint : updatedBasePoint) + along;
  const PzGePoint3d fixed = movesEnd ? updatedBasePoint : updatedEndPoint;
  const double legal = valueSet.closestLegalValue(
      dragged.distanceTo(fixed), definitionBasePoint.distanceTo(definitionEndPoint));
  // The midpoint is that of the line before this drag. If 13 is legal in the example above, the
  // points become (-1.5, 0, 0) and (11.5, 0, 0); for kStartPoint the base stays and the end goes
  // to (13, 0, 0).
  const PzGePoint3d anchor = baseLocation == PzDbBlock2PtParameter::kStartPoint
                                 ? fixed
                                 : midpointOf(updatedBasePoint, updatedEndPoint);
  placeAlong(u, legal, movesEnd, anchor);
}

// The base drag is applied first and the end drag works on its result, since both read and write
// the updated points. updateConnections comes last so that the grips turn to the final line.
// Answers true also when there is no graph.
bool PzDbBlockLinearParameterImpl::evaluate(const PzDbEvalContext*) {
  if (PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead)) {
    takeGripDrag(graph.get(), PzDbBlockParameter::kBaseComponent);
    takeGripDrag(graph.get(), PzDbBlockParameter::kEndComponent);
  }
  updateConnections();
  return true;
}

void PzDbBlockLinearParameterImpl::getPropertyDescription(
    const PzDbBlockParameter* parameter,
    PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const {
  PzDbBlkParamPropertyDescriptor distance;
  distance.propertyName = distanceName;
  distance.connectionName = kDistanceConnection;
  distance.propertyType = kDistanceItem;
  distance.readOnly = propertiesReadOnly(parameter);
  distance.show = showProperties;
  distance.description = distanceDescription;
  distance.hasValueList = valueSet.useValueList();
  distance.unitsType = PzDbBlkParamPropertyDescriptor::kDistance;
  // The definition distance is handed in with the set's own values, the same second figure that
  // closestLegalValue gets when a distance is snapped.
  if (distance.hasValueList)
    for (double value :
         valueSet.sortedValueListIncluding(definitionBasePoint.distanceTo(definitionEndPoint)))
      distance.allowedValues.append(PzDbEvalVariant(value));
  descriptors.append(distance);

  PzDbBlkParamPropertyDescriptor origin;
  origin.propertyName = kOriginConnection;
  origin.connectionName = kOriginConnection;
  origin.propertyType = kPointItem;
  // One missing grip is enough to make the origin read-only.
  origin.readOnly = gripIds[PzDbBlockParameter::kBaseComponent] == 0 ||
                    gripIds[PzDbBlockParameter::kEndComponent] == 0;
  origin.show = false;
  origin.unitsType = PzDbBlkParamPropertyDescriptor::kNoUnits;
  descriptors.append(origin);
}

PzSmartPtr<PzResBuf>
PzDbBlockLinearParameterImpl::getPropertyValue(const PzString& connection,
                                               const PzGeMatrix3d& blockTransform) const {
  // The points are in the block's own units, so the answer is scaled: a distance of 10 under a
  // scale of 2 reads as 20. setPropertyValue divides by the same factor.
  if (connection.equalsNoCase(kDistanceConnection))
    return PzResBuf::newRb(kDistanceItem,
                           updatedBasePoint.distanceTo(updatedEndPoint) * blockTransform.scale());
  // The definition's base point goes out as it is, without the block transform.
  if (connection.equalsNoCase(kOriginConnection))
    return PzResBuf::newRb(kPointItem, definitionBasePoint);
  return nullptr;
}

// Answers true only when something was set; a wrong type, an unknown name or a distance that is
// already in place gives false.
bool PzDbBlockLinearParameterImpl::setPropertyValue(const PzString& connection,
                                                    const PzResBuf* value,
                                                    const PzGeMatrix3d& blockTransform) {
  if (!value)
    return false;
  if (connection.equalsNoCase(kOriginConnection)) {
    if (value->restype() != kPointItem)
      return false;
    // Changes the definition only; the committed and updated points stay where they are.
    definitionBasePoint = value->getPoint3d();
    return true;
  }
  if (!connection.equalsNoCase(kDistanceConnection) || value->restype() != kDistanceItem)
    return false;
  const double requested = value->getDouble();
  const double scale = blockTransform.scale();
  // The scale is tested because it divides the request below. A request below zero by no more than
  // the tolerance passes as rounding noise.
  if (pzdyn::belowNegativeTolerance(requested, kValueTolerance) ||
      pzdyn::isZeroWithTolerance(scale, kValueTolerance))
    return false;
  // An optional second buffer says which point moves: 0 the base, any other number or no buffer at
  // all the end.
  const bool movesEnd = !value->nextRb() || value->nextRb()->getInt32() != 0;
  const double legal = valueSet.closestLegalValue(
      requested / scale, definitionBasePoint.distanceTo(definitionEndPoint));
  // What the distance is now, not what was last committed: a value taken
  // back after a failed evaluation restores the committed points.
  if (pzdyn::equalWithTolerance(legal, updatedBasePoint.distanceTo(updatedEndPoint),
                                kValueTolerance))
    return false;
  // Direction and midpoint come from the committed points, so repeated requests do not build on
  // one another: from (0, 0, 0) and (10, 0, 0), first 6 and then 4 give (2, 0, 0) and (8, 0, 0),
  // then (3, 0, 0) and (7, 0, 0).
  const PzGeVector3d u =
      lineDirection(basePoint, endPoint, definitionBasePoint, definitionEndPoint);
  const PzGePoint3d anchor = baseLocation == PzDbBlock2PtParameter::kStartPoint
                                 ? (movesEnd ? updatedBasePoint : updatedEndPoint)
                                 : midpointOf(basePoint, endPoint);
  placeAlong(u, legal, movesEnd, anchor);
  // Coinciding points would leave the updated line without a direction for the grips. The point
  // that was to move is set a hair off along the definition's line, the end forward or the base
  // backward, which keeps their order.
  if (updatedBasePoint.isEqualTo(updatedEndPoint)) {
    const PzGeVector3d apart = (definitionEndPoint - definitionBasePoint).normal() * kSeparation;
    if (movesEnd)
      updatedEndPoint = updatedBasePoint + apart;
    else
      updatedBasePoint = updatedEndPoint - apart;
  }
  return true;
}

bool PzDbBlockLinearParameterImpl::stretchesWhenChained() const {
  return chainActions;
}

void PzDbBlockLinearParameterImpl::stretchChained(const PzGeMatrix3d& matrix) {
  // Mirroring or flattening matrices, with a determinant of zero or less, go to the base class's
  // transform, as does a parameter measured from its midpoint. A mirror in x, for one, has the
  // determinant -1.
  if (baseLocation != PzDbBlock2PtParameter::kStartPoint || !(matrix.det() > 0.0)) {
    (void)PzDbBlock2PtParameterImpl::transformBy(matrix);
    return;
  }
  // The committed points stay behind, so the stretch shows up in the delta outputs; the grips are
  // turned once both points are in place.
  updatedBasePoint.transformBy(matrix);
  updatedEndPoint.transformBy(matrix);
  updateConnections();
}
