// The constraint parameters: registration, the constrained distance or
// angle and the origin read and set through the parameter interface, and
// the DWG and DXF data of every class.
#include "parameters/constraint_parameters.h"

#include "framework/section_reader.h"
#include "parameters/parameter_properties.h"

#include <cmath>
#include <optional>

// Registers a family of constraint parameters and gives them their values and file data. A
// distance or angle is not stored: it is measured between the current points, and setting it moves
// updatedEndPoint. Implementation classes measure and place, public classes do the filing, and
// each createInstance joins the two. A class files its own section after its base's, and readers
// collect a section in a temporary struct that is then copied into the implementation. Diametric
// and radial parameters use the linear implementation without deriving from the linear public
// class.
PZDYN_DEFINE_MEMBERS(PzDbBlockConstraintParameter, L"AcDbBlockConstraintParameter",
                     &PzDbBlock2PtParameter::desc, nullptr, 28, 1, pzdyn::ClassKind::kAbstract,
                     nullptr, nullptr)
PZDYN_DEFINE_MEMBERS(PzDbBlockLinearConstraintParameter, L"AcDbBlockLinearConstraintParameter",
                     &PzDbBlockConstraintParameter::desc, nullptr, 28, 1,
                     pzdyn::ClassKind::kConcrete, L"BLOCKLINEARCONSTRAINTPARAMETER",
                     &PzDbBlockLinearConstraintParameter::createInstance)
PZDYN_DEFINE_MEMBERS(PzDbBlockHorizontalConstraintParameter,
                     L"AcDbBlockHorizontalConstraintParameter",
                     &PzDbBlockLinearConstraintParameter::desc, nullptr, 28, 1,
                     pzdyn::ClassKind::kConcrete, L"BLOCKHORIZONTALCONSTRAINTPARAMETER",
                     &PzDbBlockHorizontalConstraintParameter::createInstance)
PZDYN_DEFINE_MEMBERS(PzDbBlockVerticalConstraintParameter, L"AcDbBlockVerticalConstraintParameter",
                     &PzDbBlockLinearConstraintParameter::desc, nullptr, 28, 1,
                     pzdyn::ClassKind::kConcrete, L"BLOCKVERTICALCONSTRAINTPARAMETER",
                     &PzDbBlockVerticalConstraintParameter::createInstance)
PZDYN_DEFINE_MEMBERS(PzDbBlockAlignedConstraintParameter, L"AcDbBlockAlignedConstraintParameter",
                     &PzDbBlockLinearConstraintParameter::desc, nullptr, 28, 1,
                     pzdyn::ClassKind::kConcrete, L"BLOCKALIGNEDCONSTRAINTPARAMETER",
                     &PzDbBlockAlignedConstraintParameter::createInstance)
PZDYN_DEFINE_MEMBERS(PzDbBlockAngularConstraintParameter, L"AcDbBlockAngularConstraintParameter",
                     &PzDbBlockConstraintParameter::desc, nullptr, 28, 1,
                     pzdyn::ClassKind::kConcrete, L"BLOCKANGULARCONSTRAINTPARAMETER",
                     &PzDbBlockAngularConstraintParameter::createInstance)
PZDYN_DEFINE_MEMBERS(PzDbBlockDiametricConstraintParameter,
                     L"AcDbBlockDiametricConstraintParameter", &PzDbBlockConstraintParameter::desc,
                     nullptr, 28, 1, pzdyn::ClassKind::kConcrete,
                     L"BLOCKDIAMETRICCONSTRAINTPARAMETER",
                     &PzDbBlockDiametricConstraintParameter::createInstance)
PZDYN_DEFINE_MEMBERS(PzDbBlockRadialConstraintParameter, L"AcDbBlockRadialConstraintParameter",
                     &PzDbBlockConstraintParameter::desc, nullptr, 28, 1,
                     pzdyn::ClassKind::kConcrete, L"BLOCKRADIALCONSTRAINTPARAMETER",
                     &PzDbBlockRadialConstraintParameter::createInstance)

namespace {

constexpr const wchar_t* kConstraintMarker = L"AcDbBlockConstraintParameter";
constexpr const wchar_t* kLinearMarker = L"AcDbBlockLinearConstraintParameter";
// Connection names are compared without regard to case. A name that a derived implementation does
// not know is passed on to its base, which knows the origin alone.
constexpr const wchar_t* kDistanceConnection = L"UpdatedDistance";
constexpr const wchar_t* kAngleConnection = L"UpdatedAngle";
constexpr const wchar_t* kOriginConnection = L"Origin";
// Serves as the type of the result buffers for distances and angles and as the type a distance
// must arrive in.
constexpr int kRealItem = 40;
constexpr int kPointItem = 11;
constexpr int kConstraintIdItem = 330;
constexpr int kNameItem = 305;
constexpr int kDescriptionItem = 306;
constexpr int kOffsetItem = 140;
constexpr int kAuxiliaryFlagItem = 280;
constexpr int kAuxiliaryPoint1Item = 1011;
constexpr int kAuxiliaryPoint2Item = 1012;
// Guards the distance setter twice: against a request below zero and against a block scale too
// near zero to divide by.
constexpr double kValueTolerance = 1e-10;
// Filled by position, so the four codes must stay in the field order of ValueSetCodes. The marker
// member is the code on which the label reader below hands over to the value set reader.
constexpr pzdyn::ValueSetCodes kValueSetCodes{96, 141, 175, 307};

using LinearImpl = KuDbBlockLinearConstraintParameterImpl;
using AngularImpl = PzDbBlockAngularConstraintParameterImpl;

// The constraint section as filed: (soft pointer constraint id); DXF 330.
struct ConstraintData {
  // Starts from the present id, so a DXF section without a 330 item leaves the constraint link
  // unchanged.
  explicit ConstraintData(const PzDbBlockConstraintParameterImpl& impl)
      : constraintId(impl.constraintId) {}
  void copyInto(PzDbBlockConstraintParameterImpl& impl) const { impl.constraintId = constraintId; }
  void readDwg(PzDbDwgFiler* filer) { constraintId = filer->rdSoftPointerId(); }
  // An unknown code is passed over with eOk, and a repeated 330 replaces the id read before it.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    if (code == kConstraintIdItem)
      constraintId = wrap.rdObjectId();
    return Pzen::eOk;
  }
  PzDbObjectId constraintId;
};

// What the distance and angle sections share: the name (the element's),
// the description, the label offset and the value set; DXF 305, 306, 140
// and the value set from 307.
template <class Impl> struct LabelFields {
  // Takes working copies of all four fields, so reading touches these and not the object. A field
  // missing from a DXF section therefore keeps the object's value. The value set is copied through
  // its own assign call.
  explicit LabelFields(const Impl& impl)
      : name(impl.name), description(impl.description), offset(impl.offset) {
    valueSet.assign(impl.valueSet);
  }
  // The only place where the shared label fields reach the object, called once reading has filled
  // the working copies.
  void copyInto(Impl& impl) const {
    impl.name = name;
    impl.description = description;
    impl.offset = offset;
    impl.valueSet.assign(valueSet);
  }
  /// Reads an item of the shared codes; nullopt for another code.
  std::optional<Pzen::ErrorStatus> readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    // The result has three meanings: eOk for an item taken, another status for a value set that
    // failed to read, and nullopt for a code that belongs to someone else.
    switch (code) {
    case kNameItem:
      name = wrap.rdString();
      return Pzen::eOk;
    case kDescriptionItem:
      description = wrap.rdString();
      return Pzen::eOk;
    case kOffsetItem:
      offset = wrap.rdDouble();
      return Pzen::eOk;
    case kValueSetCodes.marker:
      // The value set spans several items, so its reader goes on from the marker through the same
      // wrap, and its status becomes the result for the whole group.
      return pzdyn::readValueSetGroup(wrap, valueSet, kValueSetCodes);
    default:
      // Not an error: the angular struct uses this to try its own codes next, and the linear
      // struct turns it into eOk.
      return std::nullopt;
    }
  }
  PzString name;
  PzString description;
  double offset;
  PzStaticRxObject<PzDbBlockParamValueSet> valueSet;
};

// The linear constraint's fields as filed: (string name)(string
// description)(double offset)(value set).
struct LinearData : LabelFields<LinearImpl> {
  using LabelFields::LabelFields;
  // DWG values carry no codes here, so the sequence must equal that of dwgOutLinearFields. Name
  // and description are both strings, and swapping them would go unnoticed.
  void readDwg(PzDbDwgFiler* filer) {
    name = filer->rdString();
    description = filer->rdString();
    offset = filer->rdDouble();
    (void)valueSet.dwgInFieldsHelper(filer);
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    // A code outside the shared set is passed over, while a failure inside the value set group is
    // still reported.
    return LabelFields::readDxfItem(wrap, code).value_or(Pzen::eOk);
  }
};

// The angular constraint's fields as filed: (point auxiliary 1)(point
// auxiliary 2)(string name)(string description)(double offset)(bool
// flag)(value set); DXF besides 1011, 1012 and 280.
struct AngularData : LabelFields<AngularImpl> {
  // The base struct copies the label fields and this constructor adds the three angular ones, so
  // every field has a value before reading starts.
  explicit AngularData(const AngularImpl& impl)
      : LabelFields(impl), auxiliaryPoint1(impl.auxiliaryPoint1),
        auxiliaryPoint2(impl.auxiliaryPoint2), auxiliaryFlag(impl.auxiliaryFlag) {}
  // Calls the base version by its qualified name, because this one hides it. Without that call the
  // label fields and value set would be read and then lost.
  void copyInto(AngularImpl& impl) const {
    LabelFields::copyInto(impl);
    impl.auxiliaryPoint1 = auxiliaryPoint1;
    impl.auxiliaryPoint2 = auxiliaryPoint2;
    impl.auxiliaryFlag = auxiliaryFlag;
  }
  // The points come before the strings and the flag stands between offset and value set.
  // PzDbBlockAngularConstraintParameter::dwgOutFields writes in this same order, and the two must
  // change together.
  void readDwg(PzDbDwgFiler* filer) {
    auxiliaryPoint1 = filer->rdPoint3d();
    auxiliaryPoint2 = filer->rdPoint3d();
    name = filer->rdString();
    description = filer->rdString();
    offset = filer->rdDouble();
    auxiliaryFlag = filer->rdBool();
    (void)valueSet.dwgInFieldsHelper(filer);
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    // The shared codes are tried first. Any status, eOk included, means the item has been consumed
    // and must not be read again below.
    if (std::optional<Pzen::ErrorStatus> status = LabelFields::readDxfItem(wrap, code))
      return *status;
    switch (code) {
    case kAuxiliaryPoint1Item:
      auxiliaryPoint1 = wrap.rdPoint3d();
      break;
    case kAuxiliaryPoint2Item:
      auxiliaryPoint2 = wrap.rdPoint3d();
      break;
    case kAuxiliaryFlagItem:
      // Any non-zero number reads as true, although the writer files just 0 or 1.
      auxiliaryFlag = wrap.rdInt8() != 0;
      break;
    default:
      break;
    }
    return Pzen::eOk;
  }
  PzGePoint3d auxiliaryPoint1;
  PzGePoint3d auxiliaryPoint2;
  bool auxiliaryFlag;
};

// The counterpart of LinearData::readDwg. A field added to one must be added to the other at the
// same place, or every later value is read out of step.
void dwgOutLinearFields(PzDbDwgFiler* filer, const LinearImpl& impl) {
  filer->wrString(impl.name);
  filer->wrString(impl.description);
  filer->wrDouble(impl.offset);
  (void)impl.valueSet.dwgOutFieldsHelper(filer);
}

// Writes the value set last, through the filer underneath the wrap. The reader goes by codes, so
// it does not depend on this order.
void dxfOutLinearFields(PzDbDxfFilerWrap& wrap, const LinearImpl& impl) {
  wrap.wrString(kNameItem, impl.name);
  wrap.wrString(kDescriptionItem, impl.description);
  wrap.wrDouble(kOffsetItem, impl.offset);
  (void)pzdyn::writeValueSetGroup(wrap.filer(), impl.valueSet, kValueSetCodes);
}

// The data of the classes that file the linear constraint's fields after
// the constraint part: in DXF under `marker`.
Pzen::ErrorStatus dwgOutLinearPart(const PzDbBlockConstraintParameter* parameter,
                                   PzDbDwgFiler* filer) {
  // The qualified call switches off virtual dispatch. A plain dwgOutFields call would land in the
  // derived override, which calls this function again, and would never end.
  return pzdyn::writeDwgSection(parameter->PzDbBlockConstraintParameter::dwgOutFields(filer), filer,
                                [&] { dwgOutLinearFields(filer, *implOf<LinearImpl>(parameter)); });
}
// The parameter must stand on a LinearImpl, as the linear, diametric and radial ones do. An
// angular parameter has another implementation and cannot come through here.
Pzen::ErrorStatus dwgInLinearPart(PzDbBlockConstraintParameter* parameter, PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<LinearData>(
      parameter->PzDbBlockConstraintParameter::dwgInFields(filer), filer,
      *implOf<LinearImpl>(parameter));
}
Pzen::ErrorStatus dxfOutLinearPart(const PzDbBlockConstraintParameter* parameter,
                                   PzDbDxfFiler* filer, const wchar_t* marker) {
  // The marker is the caller's choice because the same fields appear under different names: the
  // linear class passes its fixed marker, diametric and radial pass their own registered names.
  return pzdyn::writeDxfSection(
      parameter->PzDbBlockConstraintParameter::dxfOutFields(filer), filer, marker,
      [&](PzDbDxfFilerWrap& wrap) { dxfOutLinearFields(wrap, *implOf<LinearImpl>(parameter)); });
}
// Must be given the marker the matching writer used. The constraint part is read first, which
// leaves the filer at the start of this section.
Pzen::ErrorStatus dxfInLinearPart(PzDbBlockConstraintParameter* parameter, PzDbDxfFiler* filer,
                                  const wchar_t* marker) {
  return pzdyn::readDxfSection<LinearData>(
      parameter->PzDbBlockConstraintParameter::dxfInFields(filer), filer, marker,
      *implOf<LinearImpl>(parameter));
}

// The data of the classes that add the marker alone after the linear
// constraint's section.
Pzen::ErrorStatus dxfOutMarkerAfterLinear(const PzDbBlockLinearConstraintParameter* parameter,
                                          PzDbDxfFiler* filer, const wchar_t* marker) {
  // The empty lambda writes no items, so the marker alone follows the linear section. A horizontal
  // parameter thus files the constraint marker, the linear marker and then its own, each after the
  // two-point part.
  return pzdyn::writeDxfSection(parameter->PzDbBlockLinearConstraintParameter::dxfOutFields(filer),
                                filer, marker, [](PzDbDxfFilerWrap&) {});
}
Pzen::ErrorStatus dxfInMarkerAfterLinear(PzDbBlockLinearConstraintParameter* parameter,
                                         PzDbDxfFiler* filer, const wchar_t* marker) {
  // Reads the inherited sections first and stops on their failure, since the marker can be looked
  // for only once the filer has passed them.
  Pzen::ErrorStatus status = parameter->PzDbBlockLinearConstraintParameter::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // There are no items to read after this marker, so finding it is the whole check. Data of
  // another linear kind stops here with eBadDxfData.
  if (!PzDbDxfFilerWrap(filer).atSubclassData(marker))
    return Pzen::eBadDxfData;
  return filer->filerStatus();
}

/// The real a distance property is set with: a finite number of group 40.
std::optional<double> realValueOf(const PzResBuf* value) {
  // A null buffer or another group code is refused before the number is looked at, so an integer
  // buffer does not count as a distance.
  if (!value || value->restype() != kRealItem)
    return std::nullopt;
  return pzdyn::finiteNumberOf(value);
}

/// The side of the base the definition end lies on along one axis: 1 when
/// its coordinate is not below the base's, else -1.
double definitionSide(const PzDbBlock2PtParameterImpl& impl, double PzGePoint3d::*axis) {
  // A tie counts as positive, so the result is never zero and can be used as a factor. Definition
  // base x 10 and end x 4 give -1; 10 and 10 give 1.
  return impl.definitionEndPoint.*axis >= impl.definitionBasePoint.*axis ? 1.0 : -1.0;
}

} // namespace

// ---------------------------------------------------------------------------
// Implementations

PzDbBlockConstraintParameterImpl::PzDbBlockConstraintParameterImpl() = default;
PzDbBlockConstraintParameterImpl::~PzDbBlockConstraintParameterImpl() = default;

// Holds for the whole family, as no derived implementation here overrides it: each reference keeps
// data of its own for these parameters.
bool PzDbBlockConstraintParameterImpl::hasInstanceData() const {
  return true;
}

// Appends nothing, so the array comes back as it was given.
void PzDbBlockConstraintParameterImpl::getPropertyDescription(
    const PzDbBlockParameter*, PzArray<PzDbBlkParamPropertyDescriptor>&) const {}

// Answers the definition base point without applying the matrix. A null result means the
// connection is unknown, and callers have to be ready for it.
PzSmartPtr<PzResBuf> PzDbBlockConstraintParameterImpl::getPropertyValue(const PzString& connection,
                                                                        const PzGeMatrix3d&) const {
  if (connection.equalsNoCase(kOriginConnection))
    return PzResBuf::newRb(kPointItem, definitionBasePoint);
  return nullptr;
}

bool PzDbBlockConstraintParameterImpl::setPropertyValue(const PzString& connection,
                                                        const PzResBuf* value,
                                                        const PzGeMatrix3d&) {
  // The type is checked before the point is taken, so a real sent to the origin is refused and
  // nothing changes.
  if (!connection.equalsNoCase(kOriginConnection) || !value || value->restype() != kPointItem)
    return false;
  std::optional<PzGePoint3d> point = pzdyn::finitePointOf(value);
  if (!point)
    return false;
  // Moves just the definition base; the updated points stay. Since definitionSide compares against
  // this point, moving it past the definition end turns the side a later horizontal or vertical
  // placement uses. With the end at x 10, moving the base from 0 to 20 changes the side from 1 to
  // -1.
  definitionBasePoint = *point;
  return true;
}

KuDbBlockLinearConstraintParameterImpl::KuDbBlockLinearConstraintParameterImpl() = default;
KuDbBlockLinearConstraintParameterImpl::~KuDbBlockLinearConstraintParameterImpl() = default;

PzSmartPtr<PzResBuf>
KuDbBlockLinearConstraintParameterImpl::getPropertyValue(const PzString& connection,
                                                         const PzGeMatrix3d& blockTransform) const {
  // Answers in the units outside the block: a measured 10 in a block of scale 2 is given as 20.
  // measuredDistance is overridden below, so horizontal and vertical parameters report their own
  // axis here.
  if (connection.equalsNoCase(kDistanceConnection))
    return PzResBuf::newRb(kRealItem, measuredDistance() * blockTransform.scale());
  return PzDbBlockConstraintParameterImpl::getPropertyValue(connection, blockTransform);
}

bool KuDbBlockLinearConstraintParameterImpl::setPropertyValue(const PzString& connection,
                                                              const PzResBuf* value,
                                                              const PzGeMatrix3d& blockTransform) {
  // Other connections are left to the base, which takes the origin and refuses the rest.
  if (!connection.equalsNoCase(kDistanceConnection))
    return PzDbBlockConstraintParameterImpl::setPropertyValue(connection, value, blockTransform);
  const std::optional<double> requested = realValueOf(value);
  const double scale = blockTransform.scale();
  // The empty optional is tested first because the next test dereferences it. A tiny negative
  // number within the tolerance passes, as rounding can produce one, and a vanishing scale is
  // refused because it is the divisor below.
  if (!requested || pzdyn::belowNegativeTolerance(*requested, kValueTolerance) ||
      pzdyn::isZeroWithTolerance(scale, kValueTolerance))
    return false;
  // Undoes the scaling of getPropertyValue, so what was set reads back: 20 at scale 2 places the
  // end at 10 block units.
  return placeEndAt(*requested / scale);
}

// The same connection as in getPropertyValue but in block units, without the scale: a measured 10
// is given as 10 here, even where the property shows 20.
PzSmartPtr<PzResBuf>
KuDbBlockLinearConstraintParameterImpl::getConnectionValue(const PzString& connection) const {
  if (connection.equalsNoCase(kDistanceConnection))
    return PzResBuf::newRb(kRealItem, measuredDistance());
  return PzDbBlockConstraintParameterImpl::getConnectionValue(connection);
}

// The straight distance, whatever its direction: from (0, 0) to (3, 4) it is 5. The aligned,
// diametric and radial parameters measure this way too, since they are created on this class.
double KuDbBlockLinearConstraintParameterImpl::measuredDistance() const {
  return updatedBasePoint.distanceTo(updatedEndPoint);
}

// Keeps the base fixed and slides the end along the present direction: base (0, 0), end (3, 4) and
// distance 10 give (6, 8).
bool KuDbBlockLinearConstraintParameterImpl::placeEndAt(double distance) {
  PzGeVector3d direction = updatedEndPoint - updatedBasePoint;
  // After a distance of 0 the two updated points coincide and hold no direction. The definition
  // points supply one, so the parameter can be opened again.
  if (direction.isZeroLength())
    direction = definitionEndPoint - definitionBasePoint;
  // With both pairs coincident there is nothing to normalize, so the request is refused and the
  // end stays.
  if (direction.isZeroLength())
    return false;
  updatedEndPoint = updatedBasePoint + direction.normal() * distance;
  return true;
}

KuDbBlockHorizontalConstraintParameterImpl::KuDbBlockHorizontalConstraintParameterImpl() = default;
KuDbBlockHorizontalConstraintParameterImpl::~KuDbBlockHorizontalConstraintParameterImpl() = default;

// Counts x alone: from (0, 0) to (3, 4) it is 3. The absolute value keeps the result positive when
// the end lies to the left.
double KuDbBlockHorizontalConstraintParameterImpl::measuredDistance() const {
  return std::abs(updatedBasePoint.x - updatedEndPoint.x);
}

// The side comes from the definition points, not the updated ones, so it survives a distance of 0.
// With base x 5 and the definition end left of its base, distance 10 gives x -5. The end's y and z
// are untouched, and the placement cannot fail.
bool KuDbBlockHorizontalConstraintParameterImpl::placeEndAt(double distance) {
  updatedEndPoint.x = updatedBasePoint.x + distance * definitionSide(*this, &PzGePoint3d::x);
  return true;
}

KuDbBlockVerticalConstraintParameterImpl::KuDbBlockVerticalConstraintParameterImpl() = default;
KuDbBlockVerticalConstraintParameterImpl::~KuDbBlockVerticalConstraintParameterImpl() = default;

// The y counterpart of the horizontal measure: from (0, 0) to (3, 4) it is 4.
double KuDbBlockVerticalConstraintParameterImpl::measuredDistance() const {
  return std::abs(updatedBasePoint.y - updatedEndPoint.y);
}

// Mirrors the horizontal placement on y: base y 2, distance 6 and a definition end above its base
// give y 8, with x and z kept.
bool KuDbBlockVerticalConstraintParameterImpl::placeEndAt(double distance) {
  updatedEndPoint.y = updatedBasePoint.y + distance * definitionSide(*this, &PzGePoint3d::y);
  return true;
}

PzDbBlockAngularConstraintParameterImpl::PzDbBlockAngularConstraintParameterImpl() = default;
PzDbBlockAngularConstraintParameterImpl::~PzDbBlockAngularConstraintParameterImpl() = default;

PzSmartPtr<PzResBuf> PzDbBlockAngularConstraintParameterImpl::getPropertyValue(
    const PzString& connection, const PzGeMatrix3d& blockTransform) const {
  // The angle runs at the updated base from the ray through endPoint to the ray through
  // updatedEndPoint, counted about the normal. The block's scale is not applied, unlike for a
  // distance.
  if (connection.equalsNoCase(kAngleConnection))
    return PzResBuf::newRb(
        kRealItem,
        (endPoint - updatedBasePoint).angleTo(updatedEndPoint - updatedBasePoint, normal));
  return PzDbBlockConstraintParameterImpl::getPropertyValue(connection, blockTransform);
}

bool PzDbBlockAngularConstraintParameterImpl::setPropertyValue(const PzString& connection,
                                                               const PzResBuf* value,
                                                               const PzGeMatrix3d& blockTransform) {
  if (!connection.equalsNoCase(kAngleConnection))
    return PzDbBlockConstraintParameterImpl::setPropertyValue(connection, value, blockTransform);
  // The buffer goes straight to finiteNumberOf, without the group 40 test that distances get from
  // realValueOf.
  const std::optional<double> requested = pzdyn::finiteNumberOf(value);
  const PzGeVector3d from = endPoint - updatedBasePoint;
  // Taken before the end moves, so that a new angle changes the direction and keeps the end's
  // distance from the base.
  const double radius = updatedBasePoint.distanceTo(updatedEndPoint);
  // Without a direction to turn from, or a radius to turn at, the end
  // would fall onto the base and every later angle would keep it there.
  if (!requested || from.isZeroLength() || (updatedEndPoint - updatedBasePoint).isZeroLength())
    return false;
  const double definitionAngle =
      PzGeVector3d::kXAxis.angleTo(definitionEndPoint - definitionBasePoint, normal);
  // Starts on the reference ray at the old radius and turns from there, so earlier angles do not
  // add up. With the base at the origin, endPoint (10, 0), radius 5 and a quarter turn about +Z,
  // the end lands on (0, 5).
  PzGeVector3d direction = from.normal() * radius;
  // The value set has the last word on the angle, so the parameter may read back a different angle
  // from the one requested.
  direction.rotateBy(valueSet.closestLegalValue(*requested, definitionAngle), normal);
  updatedEndPoint = updatedBasePoint + direction;
  return true;
}

// ---------------------------------------------------------------------------
// Public classes

PzDbBlockConstraintParameter::PzDbBlockConstraintParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockConstraintParameter::~PzDbBlockConstraintParameter() = default;

// Files the two-point part and then the constraint id, as a soft pointer, which refers to the
// object without owning it.
Pzen::ErrorStatus PzDbBlockConstraintParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  return pzdyn::writeDwgSection(PzDbBlock2PtParameter::dwgOutFields(filer), filer, [&] {
    filer->wrSoftPointerId(implOf<PzDbBlockConstraintParameterImpl>(this)->constraintId);
  });
}

// The id must be read with the soft pointer call that matches the writer's.
Pzen::ErrorStatus PzDbBlockConstraintParameter::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<ConstraintData>(PzDbBlock2PtParameter::dwgInFields(filer), filer,
                                               *implOf<PzDbBlockConstraintParameterImpl>(this));
}

Pzen::ErrorStatus PzDbBlockConstraintParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  return pzdyn::writeDxfSection(PzDbBlock2PtParameter::dxfOutFields(filer), filer,
                                kConstraintMarker, [&](PzDbDxfFilerWrap& wrap) {
                                  wrap.wrObjectId(
                                      kConstraintIdItem,
                                      implOf<PzDbBlockConstraintParameterImpl>(this)->constraintId);
                                });
}

Pzen::ErrorStatus PzDbBlockConstraintParameter::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<ConstraintData>(PzDbBlock2PtParameter::dxfInFields(filer), filer,
                                               kConstraintMarker,
                                               *implOf<PzDbBlockConstraintParameterImpl>(this));
}

// Joins the public class to its implementation. The filing code casts with implOf, so a parameter
// created on a different implementation would be read as the wrong type.
PzRxObject* PzDbBlockLinearConstraintParameter::createInstance() {
  return new PzDbBlockLinearConstraintParameter(new KuDbBlockLinearConstraintParameterImpl);
}
PzDbBlockLinearConstraintParameter::PzDbBlockLinearConstraintParameter(PzDbSystemInternals* impl)
    : PzDbBlockConstraintParameter(impl) {}
PzDbBlockLinearConstraintParameter::~PzDbBlockLinearConstraintParameter() = default;

// The horizontal, vertical and aligned classes define no DWG methods in this unit. Their DWG data
// is the linear data, and they differ from it in DXF by their marker.
Pzen::ErrorStatus PzDbBlockLinearConstraintParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  return dwgOutLinearPart(this, filer);
}
Pzen::ErrorStatus PzDbBlockLinearConstraintParameter::dwgInFields(PzDbDwgFiler* filer) {
  return dwgInLinearPart(this, filer);
}
Pzen::ErrorStatus PzDbBlockLinearConstraintParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  return dxfOutLinearPart(this, filer, kLinearMarker);
}
Pzen::ErrorStatus PzDbBlockLinearConstraintParameter::dxfInFields(PzDbDxfFiler* filer) {
  return dxfInLinearPart(this, filer, kLinearMarker);
}

// The public class adds just the DXF marker; measuring along x comes from the implementation
// chosen here.
PzRxObject* PzDbBlockHorizontalConstraintParameter::createInstance() {
  return new PzDbBlockHorizontalConstraintParameter(new KuDbBlockHorizontalConstraintParameterImpl);
}
PzDbBlockHorizontalConstraintParameter::PzDbBlockHorizontalConstraintParameter(
    PzDbSystemInternals* impl)
    : PzDbBlockLinearConstraintParameter(impl) {}
PzDbBlockHorizontalConstraintParameter::~PzDbBlockHorizontalConstraintParameter() = default;

// Writer and reader both take the marker from the class row, so the two cannot come to disagree.
Pzen::ErrorStatus PzDbBlockHorizontalConstraintParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  return dxfOutMarkerAfterLinear(this, filer, classRow().registeredName);
}
Pzen::ErrorStatus PzDbBlockHorizontalConstraintParameter::dxfInFields(PzDbDxfFiler* filer) {
  return dxfInMarkerAfterLinear(this, filer, classRow().registeredName);
}

PzRxObject* PzDbBlockVerticalConstraintParameter::createInstance() {
  return new PzDbBlockVerticalConstraintParameter(new KuDbBlockVerticalConstraintParameterImpl);
}
PzDbBlockVerticalConstraintParameter::PzDbBlockVerticalConstraintParameter(
    PzDbSystemInternals* impl)
    : PzDbBlockLinearConstraintParameter(impl) {}
PzDbBlockVerticalConstraintParameter::~PzDbBlockVerticalConstraintParameter() = default;

Pzen::ErrorStatus PzDbBlockVerticalConstraintParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  return dxfOutMarkerAfterLinear(this, filer, classRow().registeredName);
}
Pzen::ErrorStatus PzDbBlockVerticalConstraintParameter::dxfInFields(PzDbDxfFiler* filer) {
  return dxfInMarkerAfterLinear(this, filer, classRow().registeredName);
}

// Uses the plain linear implementation, so an aligned distance is measured and placed along the
// line between the points, not along an axis.
PzRxObject* PzDbBlockAlignedConstraintParameter::createInstance() {
  return new PzDbBlockAlignedConstraintParameter(new KuDbBlockLinearConstraintParameterImpl);
}
PzDbBlockAlignedConstraintParameter::PzDbBlockAlignedConstraintParameter(PzDbSystemInternals* impl)
    : PzDbBlockLinearConstraintParameter(impl) {}
PzDbBlockAlignedConstraintParameter::~PzDbBlockAlignedConstraintParameter() = default;

Pzen::ErrorStatus PzDbBlockAlignedConstraintParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  return dxfOutMarkerAfterLinear(this, filer, classRow().registeredName);
}
Pzen::ErrorStatus PzDbBlockAlignedConstraintParameter::dxfInFields(PzDbDxfFiler* filer) {
  return dxfInMarkerAfterLinear(this, filer, classRow().registeredName);
}

PzRxObject* PzDbBlockAngularConstraintParameter::createInstance() {
  return new PzDbBlockAngularConstraintParameter(new PzDbBlockAngularConstraintParameterImpl);
}
PzDbBlockAngularConstraintParameter::PzDbBlockAngularConstraintParameter(PzDbSystemInternals* impl)
    : PzDbBlockConstraintParameter(impl) {}
PzDbBlockAngularConstraintParameter::~PzDbBlockAngularConstraintParameter() = default;

// Writes in the order AngularData::readDwg expects, with the points ahead of the name. It cannot
// share the linear writer, whose fields begin with the name.
Pzen::ErrorStatus PzDbBlockAngularConstraintParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const AngularImpl* impl = implOf<AngularImpl>(this);
  return pzdyn::writeDwgSection(PzDbBlockConstraintParameter::dwgOutFields(filer), filer, [&] {
    filer->wrPoint3d(impl->auxiliaryPoint1);
    filer->wrPoint3d(impl->auxiliaryPoint2);
    filer->wrString(impl->name);
    filer->wrString(impl->description);
    filer->wrDouble(impl->offset);
    filer->wrBool(impl->auxiliaryFlag);
    (void)impl->valueSet.dwgOutFieldsHelper(filer);
  });
}

Pzen::ErrorStatus PzDbBlockAngularConstraintParameter::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<AngularData>(PzDbBlockConstraintParameter::dwgInFields(filer), filer,
                                            *implOf<AngularImpl>(this));
}

// The order differs from the DWG one: name and description come before the points here. That is
// harmless to the reader, which picks its fields by code.
Pzen::ErrorStatus PzDbBlockAngularConstraintParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const AngularImpl* impl = implOf<AngularImpl>(this);
  return pzdyn::writeDxfSection(PzDbBlockConstraintParameter::dxfOutFields(filer), filer,
                                classRow().registeredName, [&](PzDbDxfFilerWrap& wrap) {
                                  wrap.wrString(kNameItem, impl->name);
                                  wrap.wrString(kDescriptionItem, impl->description);
                                  wrap.wrPoint3d(kAuxiliaryPoint1Item, impl->auxiliaryPoint1);
                                  wrap.wrPoint3d(kAuxiliaryPoint2Item, impl->auxiliaryPoint2);
                                  wrap.wrDouble(kOffsetItem, impl->offset);
                                  wrap.wrInt8(kAuxiliaryFlagItem, impl->auxiliaryFlag ? 1 : 0);
                                  (void)pzdyn::writeValueSetGroup(filer, impl->valueSet,
                                                                  kValueSetCodes);
                                });
}

Pzen::ErrorStatus PzDbBlockAngularConstraintParameter::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<AngularData>(PzDbBlockConstraintParameter::dxfInFields(filer), filer,
                                            classRow().registeredName, *implOf<AngularImpl>(this));
}

// Derives from the constraint class, not the linear one, yet stands on the linear implementation.
// That makes the shared linear filing helpers usable and gives it the UpdatedDistance connection.
PzRxObject* PzDbBlockDiametricConstraintParameter::createInstance() {
  return new PzDbBlockDiametricConstraintParameter(new KuDbBlockLinearConstraintParameterImpl);
}
PzDbBlockDiametricConstraintParameter::PzDbBlockDiametricConstraintParameter(
    PzDbSystemInternals* impl)
    : PzDbBlockConstraintParameter(impl) {}
PzDbBlockDiametricConstraintParameter::~PzDbBlockDiametricConstraintParameter() = default;

Pzen::ErrorStatus PzDbBlockDiametricConstraintParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  return dwgOutLinearPart(this, filer);
}
Pzen::ErrorStatus PzDbBlockDiametricConstraintParameter::dwgInFields(PzDbDwgFiler* filer) {
  return dwgInLinearPart(this, filer);
}
// Files the linear fields directly under its own marker. No linear marker is written, unlike for
// the horizontal, vertical and aligned classes, so the two layouts cannot be read for each other.
Pzen::ErrorStatus PzDbBlockDiametricConstraintParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  return dxfOutLinearPart(this, filer, classRow().registeredName);
}
Pzen::ErrorStatus PzDbBlockDiametricConstraintParameter::dxfInFields(PzDbDxfFiler* filer) {
  return dxfInLinearPart(this, filer, classRow().registeredName);
}

// Built like the diametric parameter: the distance it answers is the one between its two points,
// with no doubling or halving in this code.
PzRxObject* PzDbBlockRadialConstraintParameter::createInstance() {
  return new PzDbBlockRadialConstraintParameter(new KuDbBlockLinearConstraintParameterImpl);
}
PzDbBlockRadialConstraintParameter::PzDbBlockRadialConstraintParameter(PzDbSystemInternals* impl)
    : PzDbBlockConstraintParameter(impl) {}
PzDbBlockRadialConstraintParameter::~PzDbBlockRadialConstraintParameter() = default;

Pzen::ErrorStatus PzDbBlockRadialConstraintParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  return dwgOutLinearPart(this, filer);
}
Pzen::ErrorStatus PzDbBlockRadialConstraintParameter::dwgInFields(PzDbDwgFiler* filer) {
  return dwgInLinearPart(this, filer);
}
Pzen::ErrorStatus PzDbBlockRadialConstraintParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  return dxfOutLinearPart(this, filer, classRow().registeredName);
}
// Passes the same registered name as the writer, so a section filed by the diametric class is not
// taken for a radial one.
Pzen::ErrorStatus PzDbBlockRadialConstraintParameter::dxfInFields(PzDbDxfFiler* filer) {
  return dxfInLinearPart(this, filer, classRow().registeredName);
}
