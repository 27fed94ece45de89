// The polar parameter: its accessors, the distance, angle and origin
// properties, the drags of its base and end grips, its transform and
// instance data, and its DWG and DXF data.
#include "parameters/polar_parameter.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/section_reader.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <cmath>
#include <numbers>

PZDYN_DEFINE_MEMBERS(PzDbBlockPolarParameter, L"AcDbBlockPolarParameter",
                     &PzDbBlock2PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKPOLARPARAMETER", &pzdyn::pseudoConstructor<PzDbBlockPolarParameter>)

namespace {

using Impl = PzDbBlockPolarParameterImpl;

// Both DXF directions pass this one constant, so the marker written by dxfOutFields is the one
// dxfInFields asks for.
constexpr const wchar_t* kSubclassMarker = L"AcDbBlockPolarParameter";
// These names are the keys of the property interface: getPropertyDescription hands them out as
// connection names, and getPropertyValue and setPropertyValue match them without regard to case. A
// new property needs its branch in all three.
constexpr const wchar_t* kDistance = L"UpdatedDistance";
constexpr const wchar_t* kAngle = L"UpdatedAngle";
constexpr const wchar_t* kOrigin = L"Origin";
// Two point codes are in use and must not be mixed: 10 tags the angle point in the instance data
// chain, 11 tags the value of the Origin property.
constexpr int kPointItem = 10;
constexpr int kPointValue = 11;
constexpr int kRealItem = 40;
// Serves two tests in setPropertyValue with different outcomes: a distance this close to zero is
// refused, while a block scale this close to zero is replaced by 1.
constexpr double kZeroValue = 1e-10;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// How far along X from its base point the angle display's point lies.
constexpr double kBaseAngleReach = 10.0;

/// The angle from the X axis to `v`, counter-clockwise about +Z, in [0, 2π).
double angleAboutZ(const PzGeVector3d& v) {
  return PzGeVector3d::kXAxis.angleTo(v, PzGeVector3d::kZAxis);
}

// Shifts X only, so the result keeps the Y and Z of the base point: (3, 4, 0) gives (13, 4, 0).
// The angle point is derived this way wherever it is not filed, and again after a base grip drag.
PzGePoint3d baseAnglePointFrom(const PzGePoint3d& base) {
  return base + PzGeVector3d::kXAxis * kBaseAngleReach;
}

// The section as filed: (label)(label description)(angle label)(angle
// label description)(double label offset)(distance set)(angle set), then,
// for every DWG filer but the drawing-file filer, (point base angle); DXF
// 305 to 308, 140 and the sets as (96, 141, 175, 309) and (97, 145, 176,
// 410).
struct PolarData {
  // Starts from the values the parameter holds, so a DXF group that is absent from the section
  // leaves its field as it was once copyInto runs.
  explicit PolarData(const Impl& impl)
      : label(impl.label), labelDesc(impl.labelDesc), angleLabel(impl.angleLabel),
        angleLabelDesc(impl.angleLabelDesc), labelOffset(impl.labelOffset),
        distanceValueSet(impl.distanceValueSet), angleValueSet(impl.angleValueSet),
        baseAnglePoint(impl.baseAnglePoint), definitionBasePoint(impl.definitionBasePoint) {}
  // The only place where read values reach the parameter; until then the reads touch this copy
  // alone. definitionBasePoint is left out because it was only borrowed for computing the angle
  // point and belongs to the two-point part.
  void copyInto(Impl& impl) const {
    impl.label = label;
    impl.labelDesc = labelDesc;
    impl.angleLabel = angleLabel;
    impl.angleLabelDesc = angleLabelDesc;
    impl.labelOffset = labelOffset;
    impl.distanceValueSet.assign(distanceValueSet);
    impl.angleValueSet.assign(angleValueSet);
    impl.baseAnglePoint = baseAnglePoint;
  }
  // DWG data carries no tags, so the order here must stay the exact order of dwgOutFields; one
  // field moved or added on one side shifts everything read after it.
  void readDwg(PzDbDwgFiler* filer) {
    label = filer->rdString();
    labelDesc = filer->rdString();
    angleLabel = filer->rdString();
    angleLabelDesc = filer->rdString();
    labelOffset = filer->rdDouble();
    (void)distanceValueSet.dwgInFieldsHelper(filer);
    (void)angleValueSet.dwgInFieldsHelper(filer);
    // Must mirror the filer type test in dwgOutFields. A drawing file holds no angle point, so
    // reading one there would consume data that belongs to whatever follows; the point is rebuilt
    // from the base point instead. Other filers carry the stored point, which may differ from the
    // derived one.
    if (filer->filerType() == PzDb::kFileFiler)
      baseAnglePoint = baseAnglePointFrom(definitionBasePoint);
    else
      baseAnglePoint = filer->rdPoint3d();
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 140:
      labelOffset = wrap.rdDouble();
      break;
    case 305:
      label = wrap.rdString();
      break;
    case 306:
      labelDesc = wrap.rdString();
      break;
    case 307:
      angleLabel = wrap.rdString();
      break;
    case 308:
      angleLabelDesc = wrap.rdString();
      break;
    // A value set spans several groups and its helper reads them from the first one on. That item
    // has already been taken to find its code, so it goes back before the helper starts; the same
    // holds for 410.
    case 309:
      wrap.pushBackItem();
      return distanceValueSet.dxfInFieldsHelper(wrap.filer(), 96, 141, 175, 309);
    case 410:
      wrap.pushBackItem();
      return angleValueSet.dxfInFieldsHelper(wrap.filer(), 97, 145, 176, 410);
    // An unknown group is passed over and the read goes on with eOk.
    default:
      break;
    }
    return Pzen::eOk;
  }
  PzString label;
  PzString labelDesc;
  PzString angleLabel;
  PzString angleLabelDesc;
  double labelOffset;
  PzDbBlockParamValueSet distanceValueSet;
  PzDbBlockParamValueSet angleValueSet;
  PzGePoint3d baseAnglePoint;
  PzGePoint3d definitionBasePoint; // not filed: where a drawing-file read places the angle point
};

/// Which point a property change moves: the 32-bit integer of the value
/// chain's second item, 1 (the end point) when there is none.
int whichEndOf(const PzResBuf* value) {
  // The caller has already checked that value is not null. A chain of (40, 5.0) alone gives 1 and
  // moves the end point; with a second item holding 0 the base point moves and the end point
  // stays.
  const PzResBuf* second = value->nextRb();
  return second ? second->getInt32() : 1;
}

// Accepts null and answers false for it, so the property setters can test presence and type in one
// call.
bool isReal(const PzResBuf* value) {
  return value && value->restype() == kRealItem;
}

/// The grip of a filled slot, opened for write; null for an empty slot or
/// an id the graph does not hold. A node of another class raises
/// PzError_NotThatKindOfClass.
PzSmartPtr<PzDbBlockGrip> gripToDrag(PzDbEvalGraph* graph, unsigned gripId) {
  // Id 0 marks a slot without a grip; it must be caught before the graph is asked for a node.
  if (gripId == 0)
    return nullptr;
  return PzSmartPtr<PzDbBlockGrip>(PzDbEvalGraphShadow(graph).getNode(gripId, PzDb::kForWrite));
}

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockPolarParameter

PzDbBlockPolarParameter::PzDbBlockPolarParameter()
    : PzDbBlock2PtParameter(new PzDbBlockPolarParameterImpl) {}
PzDbBlockPolarParameter::PzDbBlockPolarParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockPolarParameter::~PzDbBlockPolarParameter() = default;

// The accessors from here on state the access they need before they touch the implementation: read
// for getters, write for setters.
PzString PzDbBlockPolarParameter::getLabel() const {
  assertReadEnabled();
  return implOf<Impl>(this)->label;
}
void PzDbBlockPolarParameter::setLabel(const PzString& label) {
  assertWriteEnabled();
  implOf<Impl>(this)->label = label;
}
PzString PzDbBlockPolarParameter::getLabelDesc() const {
  assertReadEnabled();
  return implOf<Impl>(this)->labelDesc;
}
void PzDbBlockPolarParameter::setLabelDesc(const PzString& description) {
  assertWriteEnabled();
  implOf<Impl>(this)->labelDesc = description;
}
double PzDbBlockPolarParameter::getLabelOffset() const {
  assertReadEnabled();
  return implOf<Impl>(this)->labelOffset;
}
void PzDbBlockPolarParameter::setLabelOffset(double offset) {
  assertWriteEnabled();
  implOf<Impl>(this)->labelOffset = offset;
}
PzString PzDbBlockPolarParameter::getAngleLabel() const {
  assertReadEnabled();
  return implOf<Impl>(this)->angleLabel;
}
void PzDbBlockPolarParameter::setAngleLabel(const PzString& label) {
  assertWriteEnabled();
  implOf<Impl>(this)->angleLabel = label;
}
PzString PzDbBlockPolarParameter::getAngleLabelDesc() const {
  assertReadEnabled();
  return implOf<Impl>(this)->angleLabelDesc;
}
void PzDbBlockPolarParameter::setAngleLabelDesc(const PzString& description) {
  assertWriteEnabled();
  implOf<Impl>(this)->angleLabelDesc = description;
}
PzStaticRxObject<PzDbBlockParamValueSet> PzDbBlockPolarParameter::getDistValueSet() const {
  assertReadEnabled();
  return PzStaticRxObject<PzDbBlockParamValueSet>(implOf<Impl>(this)->distanceValueSet);
}
void PzDbBlockPolarParameter::setDistValueSet(const PzDbBlockParamValueSet& valueSet) {
  assertWriteEnabled();
  implOf<Impl>(this)->distanceValueSet.assign(valueSet);
}
PzStaticRxObject<PzDbBlockParamValueSet> PzDbBlockPolarParameter::getAngleValueSet() const {
  assertReadEnabled();
  return PzStaticRxObject<PzDbBlockParamValueSet>(implOf<Impl>(this)->angleValueSet);
}
void PzDbBlockPolarParameter::setAngleValueSet(const PzDbBlockParamValueSet& valueSet) {
  assertWriteEnabled();
  implOf<Impl>(this)->angleValueSet.assign(valueSet);
}

PzGePoint3d PzDbBlockPolarParameter::baseAnglePoint() const {
  return implOf<Impl>(this)->baseAnglePoint;
}

// The two-point part is an argument of writeDwgSection, so it is filed before the lambda can run,
// and its status goes along for the section to act on. PolarData::readDwg must be changed together
// with this order.
Pzen::ErrorStatus PzDbBlockPolarParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDwgSection(PzDbBlock2PtParameter::dwgOutFields(filer), filer, [&] {
    filer->wrString(impl->label);
    filer->wrString(impl->labelDesc);
    filer->wrString(impl->angleLabel);
    filer->wrString(impl->angleLabelDesc);
    filer->wrDouble(impl->labelOffset);
    (void)impl->distanceValueSet.dwgOutFieldsHelper(filer);
    (void)impl->angleValueSet.dwgOutFieldsHelper(filer);
    if (filer->filerType() != PzDb::kFileFiler)
      filer->wrPoint3d(impl->baseAnglePoint);
  });
}

// The two-point part is read first, as an argument. The PolarData built from the implementation
// afterwards therefore sees the definition base point as that read left it, which the drawing-file
// branch of readDwg relies on.
Pzen::ErrorStatus PzDbBlockPolarParameter::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<PolarData>(PzDbBlock2PtParameter::dwgInFields(filer), filer,
                                          *implOf<Impl>(this));
}

// The four group codes given to each value set helper must equal those in PolarData::readDxfItem,
// where 309 and 410 also select the helper. The angle point is not written; dxfInFields derives
// it.
Pzen::ErrorStatus PzDbBlockPolarParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDxfSection(
      PzDbBlock2PtParameter::dxfOutFields(filer), filer, kSubclassMarker,
      [&](PzDbDxfFilerWrap& wrap) {
        wrap.wrString(305, impl->label);
        wrap.wrString(306, impl->labelDesc);
        wrap.wrString(307, impl->angleLabel);
        wrap.wrString(308, impl->angleLabelDesc);
        wrap.wrDouble(140, impl->labelOffset);
        (void)impl->distanceValueSet.dxfOutFieldsHelper(filer, 96, 141, 175, 309);
        (void)impl->angleValueSet.dxfOutFieldsHelper(filer, 97, 145, 176, 410);
      });
}

Pzen::ErrorStatus PzDbBlockPolarParameter::dxfInFields(PzDbDxfFiler* filer) {
  Impl* impl = implOf<Impl>(this);
  Pzen::ErrorStatus status = pzdyn::readDxfSection<PolarData>(
      PzDbBlock2PtParameter::dxfInFields(filer), filer, kSubclassMarker, *impl);
  // DXF has no group for the angle point, so it is placed from the base point, and only after a
  // complete read; after a failed one the old point stays.
  if (status == Pzen::eOk)
    impl->baseAnglePoint = baseAnglePointFrom(impl->definitionBasePoint);
  return status;
}

// ---------------------------------------------------------------------------
// PzDbBlockPolarParameterImpl

PzDbBlockPolarParameterImpl::PzDbBlockPolarParameterImpl() = default;
PzDbBlockPolarParameterImpl::~PzDbBlockPolarParameterImpl() = default;

bool PzDbBlockPolarParameterImpl::hasInstanceData() const {
  return true;
}

// Expects the chain that saveInstanceData builds: the two-point items, then one point item with
// code 10. The caller's cursor moves only on success, past that last item, so a failed load can be
// reported without losing the position.
bool PzDbBlockPolarParameterImpl::loadInstanceData(PzDbBlockElement* element,
                                                   const PzResBuf*& cursor,
                                                   bool keepDefinitionValues) {
  // The two-point load takes its points as it goes; without the base angle
  // point after them the parameter gets back what it held.
  const PzGePoint3d held[] = {basePoint, endPoint, updatedBasePoint, updatedEndPoint};
  const PzGeVector3d heldNormal = normal;
  // Works on a local cursor, because the two-point load advances the one it is given.
  const PzResBuf* item = cursor;
  if (!PzDbBlock2PtParameterImpl::loadInstanceData(element, item, keepDefinitionValues))
    return false;
  // The chain may have ended here or go on with another kind of item. Either way the two-point
  // load has already overwritten the points, so all four and the normal are put back to avoid a
  // half-loaded parameter.
  if (!item || item->restype() != kPointItem) {
    basePoint = held[0];
    endPoint = held[1];
    updatedBasePoint = held[2];
    updatedEndPoint = held[3];
    normal = heldNormal;
    return false;
  }
  baseAnglePoint = item->getPoint3d();
  cursor = item->nextRb();
  return true;
}

PzSmartPtr<PzResBuf>
PzDbBlockPolarParameterImpl::saveInstanceData(const PzDbBlockElement* element) const {
  // The angle point has to come last, since loadInstanceData looks for it directly after the
  // two-point items.
  PzSmartPtr<PzResBuf> chain = PzDbBlock2PtParameterImpl::saveInstanceData(element);
  chain->append(PzResBuf::newRb(kPointItem, baseAnglePoint));
  return chain;
}

// Applies pending grip drags to the updated points and answers true even without a graph, where
// there is nothing to drag. The end grip is handled first, so a base drag in the same pass is
// measured against the end point already moved.
bool PzDbBlockPolarParameterImpl::evaluate(const PzDbEvalContext*) {
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  if (!graph)
    return true;
  // Taken once for both grips: they depend on the definition points and the normal, which the
  // drags below do not change.
  const double legalBase = definitionAngle();
  const double distanceBase = definitionDistance();
  if (PzSmartPtr<PzDbBlockGrip> grip =
          gripToDrag(graph.get(), gripIds[PzDbBlockParameter::kEndComponent])) {
    const PzGeVector3d offset = grip->gripOffset();
    // Without a drag the point is left exactly as it is; it is not run through the value sets
    // either.
    if (!offset.isZeroLength()) {
      const PzGePoint3d dragged = updatedEndPoint + offset;
      const double distance =
          distanceValueSet.closestLegalValue(dragged.distanceTo(updatedBasePoint), distanceBase);
      const double angle =
          angleValueSet.closestLegalValue(angleAboutZ(dragged - updatedBasePoint), legalBase);
      // The dragged position is only a wish: its distance and angle are made legal separately and
      // the point is rebuilt from them. With the base at (0, 0), a drag to (6, 0) and a set that
      // answers 5, the end lands on (5, 0).
      updatedEndPoint = polarPoint(updatedBasePoint, distance, angle, 1.0);
      // The grip is shown at the legal point, not where the drag left it, so that grip and
      // parameter stay together.
      grip->setDisplayLocation(updatedEndPoint);
    }
  }
  if (PzSmartPtr<PzDbBlockGrip> grip =
          gripToDrag(graph.get(), gripIds[PzDbBlockParameter::kBaseComponent])) {
    const PzGeVector3d offset = grip->gripOffset();
    if (!offset.isZeroLength()) {
      const PzGePoint3d dragged = updatedBasePoint + offset;
      const double distance =
          distanceValueSet.closestLegalValue(updatedEndPoint.distanceTo(dragged), distanceBase);
      const double angle =
          angleValueSet.closestLegalValue(angleAboutZ(updatedEndPoint - dragged), legalBase);
      // The angle still runs from base to end, so the base is found by going backwards from the
      // end, hence the -1. With the end at (10, 0), the base dragged to (4, 0) and legal values 6
      // and 0, the result is (10 - 6, 0) = (4, 0).
      updatedBasePoint = polarPoint(updatedEndPoint, distance, angle, -1.0);
      // The angle point hangs on the base point and has to follow it; the end drag above leaves
      // the base alone and needs no such step.
      baseAnglePoint = baseAnglePointFrom(updatedBasePoint);
      grip->setDisplayLocation(updatedBasePoint);
    }
  }
  return true;
}

// With chainActions set, the angle point is left where it is; the two-point part gets the matrix
// in both cases and its status is the result.
Pzen::ErrorStatus PzDbBlockPolarParameterImpl::transformBy(const PzGeMatrix3d& matrix) {
  if (!chainActions)
    baseAnglePoint.transformBy(matrix);
  return PzDbBlock2PtParameterImpl::transformBy(matrix);
}

// Appends three descriptors, in this order: distance, angle, origin. The first two share the
// lambda, which captures the read-only answer so that both report the same state.
void PzDbBlockPolarParameterImpl::getPropertyDescription(
    const PzDbBlockParameter* parameter,
    PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const {
  const bool readOnly = propertiesReadOnly(parameter);
  auto valueDescriptor = [&](const PzString& propertyName, const wchar_t* connection,
                             const PzString& description, const PzDbBlockParamValueSet& set,
                             PzDbBlkParamPropertyDescriptor::UnitsType units, double definition) {
    PzDbBlkParamPropertyDescriptor descriptor;
    descriptor.propertyName = propertyName;
    descriptor.connectionName = PzString(connection);
    descriptor.propertyType = kRealItem;
    descriptor.readOnly = readOnly;
    descriptor.show = showProperties;
    descriptor.description = description;
    descriptor.hasValueList = set.useValueList();
    descriptor.unitsType = units;
    // The definition value is merged into the list, so the original distance or angle can be
    // picked again even if the set does not name it.
    if (set.useValueList())
      pzdyn::appendRealVariants(set.sortedValueListIncluding(definition), descriptor.allowedValues);
    descriptors.append(descriptor);
  };
  valueDescriptor(label, kDistance, labelDesc, distanceValueSet,
                  PzDbBlkParamPropertyDescriptor::kDistance, definitionDistance());
  valueDescriptor(angleLabel, kAngle, angleLabelDesc, angleValueSet,
                  PzDbBlkParamPropertyDescriptor::kAngular, definitionAngle());

  PzDbBlkParamPropertyDescriptor origin;
  origin.propertyName = PzString(kOrigin);
  origin.connectionName = PzString(kOrigin);
  origin.propertyType = kPointValue;
  // The origin has its own rule: it can be edited only when both the base and the end grip exist.
  // It is also never shown, whatever showProperties says.
  origin.readOnly = gripIds[PzDbBlockParameter::kBaseComponent] == 0 ||
                    gripIds[PzDbBlockParameter::kEndComponent] == 0;
  origin.show = false;
  descriptors.append(origin);
}

PzSmartPtr<PzResBuf>
PzDbBlockPolarParameterImpl::getPropertyValue(const PzString& connection,
                                              const PzGeMatrix3d& blockTransform) const {
  // Distances leave in the units of the block's surroundings: a length of 10 in a block scaled by
  // 2 reads as 20, and setPropertyValue divides by the same scale. Angles are not scaled, and the
  // origin is given as stored.
  if (connection.equalsNoCase(kDistance))
    return PzResBuf::newRb(kRealItem,
                           updatedBasePoint.distanceTo(updatedEndPoint) * blockTransform.scale());
  if (connection.equalsNoCase(kAngle))
    return PzResBuf::newRb(kRealItem, angleAboutZ(updatedEndPoint - updatedBasePoint));
  if (connection.equalsNoCase(kOrigin))
    return PzResBuf::newRb(kPointValue, definitionBasePoint);
  return nullptr;
}

// Each branch checks the value's presence and type before it changes anything, so false means that
// the parameter is untouched. Unknown names also give false.
bool PzDbBlockPolarParameterImpl::setPropertyValue(const PzString& connection,
                                                   const PzResBuf* value,
                                                   const PzGeMatrix3d& blockTransform) {
  if (connection.equalsNoCase(kOrigin)) {
    if (!value || value->restype() != kPointValue)
      return false;
    // Moves the definition point only; the updated points stay. definitionDistance and
    // definitionAngle are computed from it, so the values handed to the value sets change with it
    // from now on.
    definitionBasePoint = value->getPoint3d();
    return true;
  }
  if (connection.equalsNoCase(kAngle)) {
    if (!isReal(value))
      return false;
    // fmod keeps the sign of its argument, so a negative remainder needs one more turn to land in
    // the range angleAboutZ uses: -π/2 stays -π/2 and becomes 3π/2, while 5π/2 becomes π/2 at
    // once.
    double angle = std::fmod(value->getDouble(), kTwoPi);
    if (angle < 0.0)
      angle += kTwoPi;
    const double legal = angleValueSet.closestLegalValue(angle, definitionAngle());
    // Measured before either point moves, so that a change of angle keeps the current length.
    const double distance = updatedBasePoint.distanceTo(updatedEndPoint);
    if (whichEndOf(value) != 0)
      updatedEndPoint = polarPoint(updatedBasePoint, distance, legal, 1.0);
    else
      updatedBasePoint = polarPoint(updatedEndPoint, distance, legal, -1.0);
    return true;
  }
  if (connection.equalsNoCase(kDistance)) {
    if (!isReal(value))
      return false;
    double distance = value->getDouble();
    // A distance of zero would put both points on one spot and leave no angle between them, so it
    // is refused.
    if (pzdyn::isZeroWithTolerance(distance, kZeroValue))
      return false;
    PzGeVector3d direction = endPoint - basePoint;
    // Coinciding points give no direction to normalize. The definition points are the second
    // choice, and if they coincide too the change is refused.
    if (direction.isZeroLength())
      direction = definitionEndPoint - definitionBasePoint;
    if (direction.isZeroLength())
      return false;
    direction.normalize();
    // A negative distance means the same length the opposite way. With direction (1, 0), scale 2
    // and value -20, the direction becomes (-1, 0), the length 20 / 2 = 10, and an end point moved
    // from base (0, 0) lands on (-10, 0) if 10 is legal.
    if (pzdyn::belowNegativeTolerance(distance, kZeroValue)) {
      direction = -direction;
      distance = -distance;
    }
    // The value comes in scaled by the block transform, whereas the value set and the points are
    // in the block's own units. A scale near zero counts as 1 to keep the division finite.
    double scale = blockTransform.scale();
    if (pzdyn::isZeroWithTolerance(scale, kZeroValue))
      scale = 1.0;
    // The sign was removed above, so the value set is asked with a positive length.
    const double legal = distanceValueSet.closestLegalValue(distance / scale, definitionDistance());
    if (whichEndOf(value) == 1)
      updatedEndPoint = updatedBasePoint + direction * legal;
    else
      updatedBasePoint = updatedEndPoint - direction * legal;
    return true;
  }
  return false;
}

// Measured about the parameter's own normal; with a normal along +Z this is the angle angleAboutZ
// would give.
double PzDbBlockPolarParameterImpl::definitionAngle() const {
  return PzGeVector3d::kXAxis.angleTo(definitionEndPoint - definitionBasePoint, normal);
}

double PzDbBlockPolarParameterImpl::definitionDistance() const {
  return definitionBasePoint.distanceTo(definitionEndPoint);
}

// Turns a vector along X about +Z, so the result keeps the Z of the starting point. From (1, 1)
// with distance 2 and angle π/2, sign 1 gives (1, 3) and sign -1 gives (1, -1). Callers pass 1 to
// find the end from the base and -1 to find the base from the end, with the same base-to-end
// angle.
PzGePoint3d PzDbBlockPolarParameterImpl::polarPoint(const PzGePoint3d& from, double distance,
                                                    double angle, double sign) {
  PzGeVector3d along = PzGeVector3d::kXAxis * distance;
  along.rotateBy(angle, PzGeVector3d::kZAxis);
  return from + along * sign;
}
