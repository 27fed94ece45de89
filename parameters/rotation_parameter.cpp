// The rotation parameter: registration, accessors, the angles from the
// base-angle direction, the properties and their values, the end grip's
// drag and placement, transforms, instance data, and the DWG and DXF data.
#include "parameters/rotation_parameter.h"

#include "framework/eval_context.h"
#include "framework/representation_link.h"
#include "framework/section_reader.h"
#include "parameters/anchored_grips.h"
#include "parameters/parameter_properties.h"
#include "pzdb/block_table.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <cmath>
#include <numbers>
#include <optional>

// Measures an angle at a base point from the direction of a base-angle point, and turns the
// updated end point to a wanted angle. A grip drag in evaluate and a property edit in
// setPropertyValue both snap the angle through the value set and end in turnUpdatedEndTo, which
// writes the updated end point alone. The two-point commit at the end of an evaluation then makes
// that point the current one. The public class forwards to the implementation, where the data
// lives. Filing and instance data add their items after those of the two-point base, so the base
// call has to come first in both directions.
PZDYN_DEFINE_MEMBERS(PzDbBlockRotationParameter, L"AcDbBlockRotationParameter",
                     &PzDbBlock2PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKROTATIONPARAMETER",
                     &pzdyn::pseudoConstructor<PzDbBlockRotationParameter>)

namespace {

using Impl = PzDbBlockRotationParameterImpl;

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockRotationParameter";
constexpr const wchar_t* kAngle = L"UpdatedAngle";
constexpr const wchar_t* kOrigin = L"Origin";
// The three two-point items before it carry the same code, so the base-angle point is known by its
// place in the chain alone.
constexpr int kPointItem = 10;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Shared by the reader and the writer so that both use the same codes. Its 307 has to agree with
// the case in readDxfItem that starts the group.
constexpr pzdyn::ValueSetCodes kValueSetCodes{96, 141, 175, 307};

/// The direction an angle about `base` is measured from: towards
/// `anglePoint`, or the X axis when the two points coincide.
PzGeVector3d zeroDirection(const PzGePoint3d& anglePoint, const PzGePoint3d& base) {
  const PzGeVector3d direction = anglePoint - base;
  // The vector keeps its length. That does not matter to angleTo, but a caller that scales it must
  // first make it a unit vector, as turnUpdatedEndTo does.
  return direction.isZeroLength() ? PzGeVector3d::kXAxis : direction;
}

/// The angle about `normal` from the zero direction of `anglePoint` to
/// `end`, both seen from `base`, in [0, 2π).
double angleFrom(const PzGePoint3d& anglePoint, const PzGePoint3d& base, const PzGePoint3d& end,
                 const PzGeVector3d& normal) {
  // With base (0,0,0), anglePoint (0,5,0), end (-3,0,0) and normal +Z, the zero direction is +Y
  // and the end lies along -X, so the angle is π/2.
  return zeroDirection(anglePoint, base).angleTo(end - base, normal);
}

/// What the two-point instance data set, to be put back.
struct TwoPointState {
  // Holds the five members that PzDbBlock2PtParameterImpl::loadInstanceData assigns. A further
  // member assigned there has to be added here and in restore, or a failed load would leave it
  // changed.
  explicit TwoPointState(const Impl& impl)
      : basePoint(impl.basePoint), endPoint(impl.endPoint), updatedBasePoint(impl.updatedBasePoint),
        updatedEndPoint(impl.updatedEndPoint), normal(impl.normal) {}
  void restore(Impl& impl) const {
    impl.basePoint = basePoint;
    impl.endPoint = endPoint;
    impl.updatedBasePoint = updatedBasePoint;
    impl.updatedEndPoint = updatedEndPoint;
    impl.normal = normal;
  }
  PzGePoint3d basePoint, endPoint, updatedBasePoint, updatedEndPoint;
  PzGeVector3d normal;
};

// Takes the vector by value because rotateBy turns it in place; the caller's vector stays as it
// was.
PzGeVector3d rotated(PzGeVector3d vector, double angle, const PzGeVector3d& axis) {
  return vector.rotateBy(angle, axis);
}

// The section as filed: (point definition base-angle point)(angle name)
// (description)(double offset)(value set), then for every DWG filer but the
// drawing-file filer (point base-angle point); DXF 305, 306, 1011, 140 and
// the value set from its marker code 307 on. A read without the current
// base-angle point puts it at the definition's.
struct RotationData {
  // Starts from the present values, so an item that a DXF section lacks keeps what the parameter
  // had: without a 140 the offset stays.
  explicit RotationData(const Impl& impl)
      : angleName(impl.angleName), angleDescription(impl.angleDescription),
        angleValueSet(impl.angleValueSet), definitionBaseAnglePoint(impl.definitionBaseAnglePoint),
        offset(impl.offset), baseAnglePoint(impl.baseAnglePoint) {}
  // Reading fills this struct and not the implementation, which is written in one go here.
  void copyInto(Impl& impl) const {
    impl.angleName = angleName;
    impl.angleDescription = angleDescription;
    impl.angleValueSet.assign(angleValueSet);
    impl.definitionBaseAnglePoint = definitionBaseAnglePoint;
    impl.offset = offset;
    impl.baseAnglePoint = baseAnglePoint;
  }
  // DWG fields carry no codes, so this order must match dwgOutFields exactly; one swapped or
  // skipped field would shift everything read after it.
  void readDwg(PzDbDwgFiler* filer) {
    definitionBaseAnglePoint = filer->rdPoint3d();
    angleName = filer->rdString();
    angleDescription = filer->rdString();
    offset = filer->rdDouble();
    (void)angleValueSet.dwgInFieldsHelper(filer);
    // A drawing file does not hold the current point. Reading it there would consume the data that
    // follows.
    baseAnglePoint =
        filer->filerType() == PzDb::kFileFiler ? definitionBaseAnglePoint : filer->rdPoint3d();
  }
  // Items may come in any order, and unknown codes are passed over. The 1011 here is the
  // base-angle point, while in the two-point section the same code is the definition end point;
  // the subclass marker keeps them apart.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 140:
      offset = wrap.rdDouble();
      break;
    case 305:
      angleName = wrap.rdString();
      break;
    case 306:
      angleDescription = wrap.rdString();
      break;
    case 1011:
      definitionBaseAnglePoint = wrap.rdPoint3d();
      break;
    case 307:
      // The one case that can answer a status other than eOk, as the group is several items long
      // and is read by a helper.
      return pzdyn::readValueSetGroup(wrap, angleValueSet, kValueSetCodes);
    default:
      break;
    }
    return Pzen::eOk;
  }
  PzString angleName;
  PzString angleDescription;
  PzStaticRxObject<PzDbBlockParamValueSet> angleValueSet;
  PzGePoint3d definitionBaseAnglePoint;
  double offset;
  PzGePoint3d baseAnglePoint;
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockRotationParameter

PzDbBlockRotationParameter::PzDbBlockRotationParameter()
    : PzDbBlock2PtParameter(new PzDbBlockRotationParameterImpl) {}
// The object passed in must be a PzDbBlockRotationParameterImpl or derive from it, since the
// methods below fetch it as that type.
PzDbBlockRotationParameter::PzDbBlockRotationParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockRotationParameter::~PzDbBlockRotationParameter() = default;

PzString PzDbBlockRotationParameter::angleName() const {
  return implOf<PzDbBlockRotationParameterImpl>(this)->angleName;
}
void PzDbBlockRotationParameter::setAngleName(const PzString& name) {
  assertWriteEnabled();
  implOf<PzDbBlockRotationParameterImpl>(this)->angleName = name;
}
PzString PzDbBlockRotationParameter::angleDescription() const {
  return implOf<PzDbBlockRotationParameterImpl>(this)->angleDescription;
}
void PzDbBlockRotationParameter::setAngleDescription(const PzString& description) {
  assertWriteEnabled();
  implOf<PzDbBlockRotationParameterImpl>(this)->angleDescription = description;
}
double PzDbBlockRotationParameter::offset() const {
  return implOf<PzDbBlockRotationParameterImpl>(this)->offset;
}
void PzDbBlockRotationParameter::setOffset(double labelOffset) {
  assertWriteEnabled();
  implOf<PzDbBlockRotationParameterImpl>(this)->offset = labelOffset;
}
PzGePoint3d PzDbBlockRotationParameter::definitionBaseAnglePoint() const {
  return implOf<PzDbBlockRotationParameterImpl>(this)->definitionBaseAnglePoint;
}
void PzDbBlockRotationParameter::setDefinitionBaseAnglePoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  PzDbBlockRotationParameterImpl* impl = implOf<PzDbBlockRotationParameterImpl>(this);
  // Both points move but no end point does, so the angles read differently afterwards. With the
  // base at the origin and the end at (1,0,0), changing the point from (1,0,0) to (0,1,0) takes
  // the angle from 0 to 3π/2.
  impl->definitionBaseAnglePoint = point;
  impl->baseAnglePoint = point;
}
PzGePoint3d PzDbBlockRotationParameter::baseAnglePoint() const {
  return implOf<PzDbBlockRotationParameterImpl>(this)->baseAnglePoint;
}
double PzDbBlockRotationParameter::definitionBaseAngle() const {
  return implOf<PzDbBlockRotationParameterImpl>(this)->definitionBaseAngle();
}
double PzDbBlockRotationParameter::baseAngle() const {
  return implOf<PzDbBlockRotationParameterImpl>(this)->baseAngle();
}
void PzDbBlockRotationParameter::setUpdatedAngle(double angle) {
  try {
    // Checked inside the try, so a PzError from the check ends here too, while in the other
    // setters it reaches the caller.
    assertWriteEnabled();
    implOf<PzDbBlockRotationParameterImpl>(this)->turnUpdatedEndTo(angle);
  } catch (const PzError&) {
    // The updated end point stays.
  }
}
const PzDbBlockParamValueSet& PzDbBlockRotationParameter::valueSet() const {
  return implOf<PzDbBlockRotationParameterImpl>(this)->angleValueSet;
}
void PzDbBlockRotationParameter::setValueSet(const PzDbBlockParamValueSet& valueSet) {
  assertWriteEnabled();
  implOf<PzDbBlockRotationParameterImpl>(this)->angleValueSet.assign(valueSet);
}
PzStaticRxObject<PzDbBlockParamValueSet> PzDbBlockRotationParameter::getAngleValueSet() const {
  assertReadEnabled();
  return PzStaticRxObject<PzDbBlockParamValueSet>(
      implOf<PzDbBlockRotationParameterImpl>(this)->angleValueSet);
}
void PzDbBlockRotationParameter::setAngleValueSet(const PzDbBlockParamValueSet& valueSet) {
  setValueSet(valueSet);
}

PzSmartPtr<PzDbBlockRotationGrip>
PzDbBlockRotationParameter::getAssociatedRotationGrip(PzDb::OpenMode mode) const {
  // The grip may be of another class. The cast then gives null, as it does for the null that
  // getAssociatedGrip answers when it finds no grip.
  PzSmartPtr<PzDbBlockGrip> grip = getAssociatedGrip(kEndComponent, mode);
  return PzSmartPtr<PzDbBlockRotationGrip>(PzDbBlockRotationGrip::cast(grip.get()));
}

Pzen::ErrorStatus PzDbBlockRotationParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlockRotationParameterImpl* impl = implOf<PzDbBlockRotationParameterImpl>(this);
  // The two-point section is written while the arguments are evaluated, which puts it ahead of the
  // fields in the lambda.
  return pzdyn::writeDwgSection(PzDbBlock2PtParameter::dwgOutFields(filer), filer, [&] {
    filer->wrPoint3d(impl->definitionBaseAnglePoint);
    filer->wrString(impl->angleName);
    filer->wrString(impl->angleDescription);
    filer->wrDouble(impl->offset);
    (void)impl->angleValueSet.dwgOutFieldsHelper(filer);
    // Must be the same test as in RotationData::readDwg, or the reader would expect a point that
    // was not written.
    if (filer->filerType() != PzDb::kFileFiler)
      filer->wrPoint3d(impl->baseAnglePoint);
  });
}

Pzen::ErrorStatus PzDbBlockRotationParameter::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<RotationData>(PzDbBlock2PtParameter::dwgInFields(filer), filer,
                                             *implOf<PzDbBlockRotationParameterImpl>(this));
}

Pzen::ErrorStatus PzDbBlockRotationParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlockRotationParameterImpl* impl = implOf<PzDbBlockRotationParameterImpl>(this);
  return pzdyn::writeDxfSection(PzDbBlock2PtParameter::dxfOutFields(filer), filer, kSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  wrap.wrString(305, impl->angleName);
                                  wrap.wrString(306, impl->angleDescription);
                                  wrap.wrPoint3d(1011, impl->definitionBaseAnglePoint);
                                  wrap.wrDouble(140, impl->offset);
                                  (void)pzdyn::writeValueSetGroup(filer, impl->angleValueSet,
                                                                  kValueSetCodes);
                                });
}

Pzen::ErrorStatus PzDbBlockRotationParameter::dxfInFields(PzDbDxfFiler* filer) {
  PzDbBlockRotationParameterImpl* impl = implOf<PzDbBlockRotationParameterImpl>(this);
  Pzen::ErrorStatus status = pzdyn::readDxfSection<RotationData>(
      PzDbBlock2PtParameter::dxfInFields(filer), filer, kSubclassMarker, *impl);
  // No DXF item holds the current point, so the copy has just written back the old one. After a
  // failed read nothing is touched.
  if (status == Pzen::eOk)
    impl->baseAnglePoint = impl->definitionBaseAnglePoint;
  return status;
}

// ---------------------------------------------------------------------------
// PzDbBlockRotationParameterImpl

PzDbBlockRotationParameterImpl::PzDbBlockRotationParameterImpl() = default;
PzDbBlockRotationParameterImpl::~PzDbBlockRotationParameterImpl() = default;

// All three angle methods share one normal and differ in the points they take. This one uses the
// definition's own base-angle point; the other two use the current one.
double PzDbBlockRotationParameterImpl::definitionBaseAngle() const {
  return angleFrom(definitionBaseAnglePoint, definitionBasePoint, definitionEndPoint, normal);
}
double PzDbBlockRotationParameterImpl::baseAngle() const {
  return angleFrom(baseAnglePoint, basePoint, endPoint, normal);
}
double PzDbBlockRotationParameterImpl::updatedBaseAngle() const {
  return angleFrom(baseAnglePoint, updatedBasePoint, updatedEndPoint, normal);
}

// With updated base (2,0,0), updated end (5,0,0), base-angle point (4,0,0), normal +Z and angle
// π/2, the radius is 3, the zero direction is +X, and the end goes to (2,3,0). A radius of 0
// leaves the end on the base for any angle.
void PzDbBlockRotationParameterImpl::turnUpdatedEndTo(double angle) {
  const double radius = updatedEndPoint.distanceTo(updatedBasePoint);
  // The zero direction has some length, as the X axis replaces a zero vector, so a unit vector can
  // be taken from it before the radius is applied.
  updatedEndPoint =
      updatedBasePoint +
      rotated(zeroDirection(baseAnglePoint, updatedBasePoint).normal() * radius, angle, normal);
}

bool PzDbBlockRotationParameterImpl::hasInstanceData() const {
  return true;
}

bool PzDbBlockRotationParameterImpl::loadInstanceData(PzDbBlockElement* element,
                                                      const PzResBuf*& cursor,
                                                      bool keepDefinitionValues) {
  // The two-point load takes its points before the item after them is
  // seen; without that item they are put back.
  const TwoPointState before(*this);
  // Walks on a copy, so that the caller's cursor moves only when all items have been taken.
  const PzResBuf* item = cursor;
  // Nothing is restored on this path: the two-point load assigns its points and normal only after
  // it has found all of its items.
  if (!PzDbBlock2PtParameterImpl::loadInstanceData(element, item, keepDefinitionValues))
    return false;
  if (!item || item->restype() != kPointItem) {
    before.restore(*this);
    return false;
  }
  baseAnglePoint = item->getPoint3d();
  cursor = item->nextRb();
  return true;
}

PzSmartPtr<PzResBuf>
PzDbBlockRotationParameterImpl::saveInstanceData(const PzDbBlockElement* element) const {
  PzSmartPtr<PzResBuf> chain = PzDbBlock2PtParameterImpl::saveInstanceData(element);
  // Has to go last, since loadInstanceData looks for the base-angle point directly after the
  // two-point items.
  chain->append(PzResBuf::newRb(kPointItem, baseAnglePoint));
  return chain;
}

// Replaces the two-point version, which would put the grips onto their anchors, so a grip drawn
// away from the end point keeps its offset. The two-point moveStretchPointsAt and transformBy call
// this once they have changed the points.
void PzDbBlockRotationParameterImpl::updateConnections() {
  const unsigned gripId = gripIds[PzDbBlockParameter::kEndComponent];
  if (gripId == 0)
    return;
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  PzSmartPtr<PzDbBlockGrip> grip = pzdyn::draggedGripNode(graph.get(), gripId);
  if (!grip)
    return;
  // With the definition base at the origin, the grip drawn at (10,0,0), a change of angle of π/2
  // about +Z and the updated base at (5,5,0), the grip is shown at (5,15,0).
  grip->setDisplayLocation(updatedBasePoint + rotated(grip->location() - definitionBasePoint,
                                                      updatedBaseAngle() - definitionBaseAngle(),
                                                      normal));
}

// Answers true on every path: a parameter without an end grip or without a drag has nothing to do,
// which is no failure.
bool PzDbBlockRotationParameterImpl::evaluate(const PzDbEvalContext* context) {
  const unsigned gripId = gripIds[PzDbBlockParameter::kEndComponent];
  if (gripId == 0)
    return true;
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  PzSmartPtr<PzDbBlockGrip> grip = pzdyn::draggedGripNode(graph.get(), gripId);
  if (!grip)
    return true;
  const PzGePoint3d displayed = grip->displayLocation();
  const PzGeVector3d drag = grip->gripOffset();
  // Leaving here keeps an angle that was not dragged from being snapped again.
  if (drag.isZeroLength())
    return true;
  PzGeVector3d from = displayed - updatedBasePoint;
  // A grip shown on the base point gives no direction to start from, so the definition's direction
  // is used.
  if (from.isZeroLength())
    from = definitionEndPoint - definitionBasePoint;
  // Read before turnUpdatedEndTo moves the end point, because the grip's own turn further down
  // needs the old angle as well.
  const double before = updatedBaseAngle();
  const double swept = from.angleTo(displayed + drag - updatedBasePoint, normal);
  // Both terms are below 2π, so their sum can pass a full turn and is brought back: 3π/2 + π =
  // 5π/2 becomes π/2 before it is snapped.
  const double angle =
      angleValueSet.closestLegalValue(std::fmod(swept + before, kTwoPi), definitionBaseAngle());
  turnUpdatedEndTo(angle);

  PzDbRepresentationLink* representation = pzdyn::representationContextOf(context);
  PzSmartPtr<PzDbBlockTableRecord> anonymous =
      representation ? representation->getAnonymousBlock() : nullptr;
  // The grip turns by the snapped change and not by the swept angle. If a drag sweeps 50° and the
  // angle snaps from 0° to 45°, the grip turns 45° from where it was shown before the drag.
  if (anonymous && !anonymous->objectId().isNull())
    grip->setDisplayLocation(updatedBasePoint +
                             rotated(displayed - updatedBasePoint, angle - before, normal));
  return true;
}

Pzen::ErrorStatus PzDbBlockRotationParameterImpl::transformBy(const PzGeMatrix3d& matrix) {
  // Must come before the two-point transform, which calls updateConnections, and that measures
  // from this point. For a move by (10,0,0) with the base at (0,0,0) and this point at (1,0,0),
  // the old point seen from the moved base would lie along -X and turn the grip by half a turn.
  baseAnglePoint.transformBy(matrix);
  return PzDbBlock2PtParameterImpl::transformBy(matrix);
}

void PzDbBlockRotationParameterImpl::getPropertyDescription(
    const PzDbBlockParameter*, PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const {
  // The allowed values hold the definition's angle from the X axis.
  const double listAngle =
      PzGeVector3d::kXAxis.angleTo(definitionEndPoint - definitionBasePoint, normal);
  descriptors.append(
      pzdyn::valueSetDescriptor(angleName, kAngle, PzDbBlkParamPropertyDescriptor::kAngular, false,
                                showProperties, angleDescription, angleValueSet, listAngle));
  descriptors.append(pzdyn::originDescriptor(true));
}

PzSmartPtr<PzResBuf> PzDbBlockRotationParameterImpl::getPropertyValue(const PzString& connection,
                                                                      const PzGeMatrix3d&) const {
  // Shares its name with a two-point output but not its zero: the output measures from the X axis.
  // With the base at the origin, the base-angle point at (0,1,0) and the updated end at (0,5,0),
  // this gives 0 and the output π/2.
  if (connection.equalsNoCase(kAngle))
    return PzResBuf::newRb(40, updatedBaseAngle());
  if (connection.equalsNoCase(kOrigin))
    return PzResBuf::newRb(11, definitionBasePoint);
  return nullptr;
}

bool PzDbBlockRotationParameterImpl::setPropertyValue(const PzString& connection,
                                                      const PzResBuf* value, const PzGeMatrix3d&) {
  if (connection.equalsNoCase(kAngle)) {
    const std::optional<double> angle = pzdyn::finiteNumberOf(value);
    if (!angle)
      return false;
    // Writes the updated end point only, so the current one keeps the old angle and the change can
    // be read as a delta until the commit.
    turnUpdatedEndTo(angleValueSet.closestLegalAngle(*angle, definitionBaseAngle()));
    return true;
  }
  if (connection.equalsNoCase(kOrigin)) {
    const std::optional<PzGePoint3d> origin = pzdyn::finitePointOf(value);
    // The restype test runs only once finitePointOf has given a point. A point under another code,
    // such as 10, is refused.
    if (!origin || value->restype() != 11)
      return false;
    definitionBasePoint = *origin;
    return true;
  }
  return false;
}
