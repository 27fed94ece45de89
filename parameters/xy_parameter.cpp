// The XY parameter: registration, the label and value-set accessors, the
// properties and their values, the corner grip drags, the scale base of the
// alternate evaluation, the commit, and the DWG and DXF data.
#include "parameters/xy_parameter.h"

#include "framework/alternate_evaluation.h"
#include "framework/section_reader.h"
#include "parameters/parameter_properties.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <cmath>
#include <cstddef>
#include <optional>

// Edits a rectangle spanned by an updated base and end point, one axis at a time, while the
// definition points supply each axis's direction and reference distance. Changes arrive through
// evaluate, which applies grip offsets, or through setPropertyValue, which takes a distance, a
// corner or a new definition base. A corner update records its component in lastGripComponent;
// getConnectionValue uses it to find the corner that stays put, and graphEvalEnd or graphEvalAbort
// clears it. The public class checks access and files the data, the implementation class holds the
// data and does the arithmetic, and XYData collects a section being read before the implementation
// is touched.
PZDYN_DEFINE_MEMBERS(PzDbBlockXYParameter, L"AcDbBlockXYParameter", &PzDbBlock2PtParameter::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKXYPARAMETER",
                     &pzdyn::pseudoConstructor<PzDbBlockXYParameter>)

namespace {

using Impl = PzDbBlockXYParameterImpl;
using Component = PzDbBlockParameter::ParameterComponent;

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockXYParameter";
// These connection names tie three methods together: getPropertyDescription publishes them, and
// getPropertyValue and setPropertyValue match them without regard to case.
constexpr const wchar_t* kDistanceX = L"UpdatedDistanceX";
constexpr const wchar_t* kDistanceY = L"UpdatedDistanceY";
constexpr const wchar_t* kUpdatePoint = L"UpdatePoint";
constexpr const wchar_t* kOrigin = L"Origin";
constexpr int kUpdatePointType = 5009;
// A distance below this is refused: the distances keep their definition sides.
constexpr double kNegativeDistance = -1e-10;

// The last code of each set is the marker that opens its group, and readDxfItem switches on the
// same 309 and 410 as literals, so a change here has to be made there too.
constexpr pzdyn::ValueSetCodes kYValueSetCodes{97, 146, 176, 309};
constexpr pzdyn::ValueSetCodes kXValueSetCodes{96, 142, 175, 410};

// Relies on the four corner components being consecutive, with kBaseComponent lowest and
// kEndXBaseYComponent highest; -1, the value for no grip, fails the test.
bool isGripComponent(std::int32_t component) {
  return component >= PzDbBlockParameter::kBaseComponent &&
         component <= PzDbBlockParameter::kEndXBaseYComponent;
}

/// The corner across the rectangle from the corner of `component`; the
/// base corner for a component that names none.
Component oppositeCorner(std::int32_t component) {
  // The default covers two cases: kEndComponent, whose opposite really is the base, and values
  // such as -1 that name no corner.
  switch (component) {
  case PzDbBlockParameter::kBaseComponent:
    return PzDbBlockParameter::kEndComponent;
  case PzDbBlockParameter::kBaseXEndYComponent:
    return PzDbBlockParameter::kEndXBaseYComponent;
  case PzDbBlockParameter::kEndXBaseYComponent:
    return PzDbBlockParameter::kBaseXEndYComponent;
  default:
    return PzDbBlockParameter::kBaseComponent;
  }
}

/// One axis of a corner drag: the extent end - base grows by `offset` when
/// the end side moves and shrinks by it when the base side moves; the
/// signed extent is snapped through `valueSet` and the moving side is put
/// at that distance from the side that stays.
void dragAxis(double& base, double& end, double offset, bool endMoves, double sign,
              const PzDbBlockParamValueSet& valueSet, double definitionDistance) {
  const double extent = end - base;
  // Multiplying by the sign makes the distance positive along the definition's direction before it
  // is snapped. With base 10, end 0, sign -1 and the end moved by -2, the extent is -12 and the
  // distance 12; if 12 is legal, the end lands at 10 - 12 = -2.
  const double distance = valueSet.closestLegalValue(
      (endMoves ? extent + offset : extent - offset) * sign, definitionDistance);
  if (endMoves)
    end = base + distance * sign;
  else
    base = end - distance * sign;
}

// The section as filed: (yLabel)(xLabel)(yLabelDesc)(xLabelDesc)(double
// xLabelOffset)(double yLabelOffset)(Y value set)(X value set); DXF 305 to
// 308, 141, 140 and the value sets from their marker codes 309 and 410 on.
struct XYData {
  // Starts from the current values, so a DXF code that does not occur in the section leaves its
  // field as it was.
  explicit XYData(const Impl& impl)
      : xLabel(impl.xLabel), xLabelDesc(impl.xLabelDesc), xLabelOffset(impl.xLabelOffset),
        yLabel(impl.yLabel), yLabelDesc(impl.yLabelDesc), yLabelOffset(impl.yLabelOffset),
        xValueSet(impl.xValueSet), yValueSet(impl.yValueSet) {}
  // The only step of a read that writes to the implementation, so it belongs after the whole
  // section has been read.
  void copyInto(Impl& impl) const {
    impl.xLabel = xLabel;
    impl.xLabelDesc = xLabelDesc;
    impl.xLabelOffset = xLabelOffset;
    impl.yLabel = yLabel;
    impl.yLabelDesc = yLabelDesc;
    impl.yLabelOffset = yLabelOffset;
    impl.xValueSet.assign(xValueSet);
    impl.yValueSet.assign(yValueSet);
  }
  // The order is the file format and has to match dwgOutFields call for call. Labels, descriptions
  // and value sets go Y before X, but the two offsets go X before Y.
  void readDwg(PzDbDwgFiler* filer) {
    yLabel = filer->rdString();
    xLabel = filer->rdString();
    yLabelDesc = filer->rdString();
    xLabelDesc = filer->rdString();
    xLabelOffset = filer->rdDouble();
    yLabelOffset = filer->rdDouble();
    (void)yValueSet.dwgInFieldsHelper(filer);
    (void)xValueSet.dwgInFieldsHelper(filer);
  }
  // Handles one item at a time, so the codes may come in any order, and an unknown code is passed
  // over with eOk. Only the two value-set groups can return another status.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 140:
      yLabelOffset = wrap.rdDouble();
      break;
    case 141:
      xLabelOffset = wrap.rdDouble();
      break;
    case 305:
      yLabel = wrap.rdString();
      break;
    case 306:
      xLabel = wrap.rdString();
      break;
    case 307:
      yLabelDesc = wrap.rdString();
      break;
    case 308:
      xLabelDesc = wrap.rdString();
      break;
    // The marker has been read by now, and the helper reads on through the rest of the group with
    // the codes of that axis.
    case 309:
      return pzdyn::readValueSetGroup(wrap, yValueSet, kYValueSetCodes);
    case 410:
      return pzdyn::readValueSetGroup(wrap, xValueSet, kXValueSetCodes);
    default:
      break;
    }
    return Pzen::eOk;
  }
  PzString xLabel;
  PzString xLabelDesc;
  double xLabelOffset;
  PzString yLabel;
  PzString yLabelDesc;
  double yLabelOffset;
  PzStaticRxObject<PzDbBlockParamValueSet> xValueSet;
  PzStaticRxObject<PzDbBlockParamValueSet> yValueSet;
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockXYParameter

PzDbBlockXYParameter::PzDbBlockXYParameter()
    : PzDbBlock2PtParameter(new PzDbBlockXYParameterImpl) {}
// For a derived class that brings its own implementation object. It has to be a
// PzDbBlockXYParameterImpl or derive from it, because the members here reach their data through
// that type.
PzDbBlockXYParameter::PzDbBlockXYParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockXYParameter::~PzDbBlockXYParameter() = default;

void PzDbBlockXYParameter::graphEvalAbort(bool activatedFrom) {
  PzDbBlock2PtParameter::graphEvalAbort(activatedFrom);
  // With -1, oppositeCorner falls back to the base corner.
  implOf<PzDbBlockXYParameterImpl>(this)->lastGripComponent = -1;
}

PzString PzDbBlockXYParameter::getYLabel() const {
  assertReadEnabled();
  return implOf<PzDbBlockXYParameterImpl>(this)->yLabel;
}
// Changes the displayed name only: the property is still read and set as UpdatedDistanceY. No
// check is made for an empty label or one equal to the X label.
void PzDbBlockXYParameter::setYLabel(const PzString& label) {
  assertWriteEnabled();
  implOf<PzDbBlockXYParameterImpl>(this)->yLabel = label;
}
PzString PzDbBlockXYParameter::getXLabel() const {
  assertReadEnabled();
  return implOf<PzDbBlockXYParameterImpl>(this)->xLabel;
}
void PzDbBlockXYParameter::setXLabel(const PzString& label) {
  assertWriteEnabled();
  implOf<PzDbBlockXYParameterImpl>(this)->xLabel = label;
}
PzString PzDbBlockXYParameter::getXLabelDesc() const {
  assertReadEnabled();
  return implOf<PzDbBlockXYParameterImpl>(this)->xLabelDesc;
}
void PzDbBlockXYParameter::setXLabelDesc(const PzString& description) {
  assertWriteEnabled();
  implOf<PzDbBlockXYParameterImpl>(this)->xLabelDesc = description;
}
PzString PzDbBlockXYParameter::getYLabelDesc() const {
  assertReadEnabled();
  return implOf<PzDbBlockXYParameterImpl>(this)->yLabelDesc;
}
void PzDbBlockXYParameter::setYLabelDesc(const PzString& description) {
  assertWriteEnabled();
  implOf<PzDbBlockXYParameterImpl>(this)->yLabelDesc = description;
}
double PzDbBlockXYParameter::getYLabelOffset() const {
  assertReadEnabled();
  return implOf<PzDbBlockXYParameterImpl>(this)->yLabelOffset;
}
void PzDbBlockXYParameter::setYLabelOffset(const double& offset) {
  assertWriteEnabled();
  implOf<PzDbBlockXYParameterImpl>(this)->yLabelOffset = offset;
}
double PzDbBlockXYParameter::getXLabelOffset() const {
  assertReadEnabled();
  return implOf<PzDbBlockXYParameterImpl>(this)->xLabelOffset;
}
void PzDbBlockXYParameter::setXLabelOffset(const double& offset) {
  assertWriteEnabled();
  implOf<PzDbBlockXYParameterImpl>(this)->xLabelOffset = offset;
}
PzStaticRxObject<PzDbBlockParamValueSet> PzDbBlockXYParameter::getX() const {
  assertReadEnabled();
  return PzStaticRxObject<PzDbBlockParamValueSet>(
      implOf<PzDbBlockXYParameterImpl>(this)->xValueSet);
}
// The updated points are not snapped again here; the new rules take effect at the next grip drag
// or distance change.
void PzDbBlockXYParameter::setX(const PzDbBlockParamValueSet& valueSet) {
  assertWriteEnabled();
  implOf<PzDbBlockXYParameterImpl>(this)->xValueSet.assign(valueSet);
}
PzStaticRxObject<PzDbBlockParamValueSet> PzDbBlockXYParameter::getY() const {
  assertReadEnabled();
  return PzStaticRxObject<PzDbBlockParamValueSet>(
      implOf<PzDbBlockXYParameterImpl>(this)->yValueSet);
}
void PzDbBlockXYParameter::setY(const PzDbBlockParamValueSet& valueSet) {
  assertWriteEnabled();
  implOf<PzDbBlockXYParameterImpl>(this)->yValueSet.assign(valueSet);
}

Pzen::ErrorStatus PzDbBlockXYParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlockXYParameterImpl* impl = implOf<PzDbBlockXYParameterImpl>(this);
  // The base class call is an argument, so the two-point part is filed before this section begins,
  // and its status goes into the helper.
  return pzdyn::writeDwgSection(PzDbBlock2PtParameter::dwgOutFields(filer), filer, [&] {
    filer->wrString(impl->yLabel);
    filer->wrString(impl->xLabel);
    filer->wrString(impl->yLabelDesc);
    filer->wrString(impl->xLabelDesc);
    filer->wrDouble(impl->xLabelOffset);
    filer->wrDouble(impl->yLabelOffset);
    (void)impl->yValueSet.dwgOutFieldsHelper(filer);
    (void)impl->xValueSet.dwgOutFieldsHelper(filer);
  });
}

Pzen::ErrorStatus PzDbBlockXYParameter::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<XYData>(PzDbBlock2PtParameter::dwgInFields(filer), filer,
                                       *implOf<PzDbBlockXYParameterImpl>(this));
}

Pzen::ErrorStatus PzDbBlockXYParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlockXYParameterImpl* impl = implOf<PzDbBlockXYParameterImpl>(this);
  return pzdyn::writeDxfSection(
      PzDbBlock2PtParameter::dxfOutFields(filer), filer, kSubclassMarker,
      [&](PzDbDxfFilerWrap& wrap) {
        wrap.wrString(305, impl->yLabel);
        wrap.wrString(306, impl->xLabel);
        wrap.wrString(307, impl->yLabelDesc);
        wrap.wrString(308, impl->xLabelDesc);
        // The X offset has the higher code, 141, and the Y offset 140; readDxfItem pairs them the
        // same way.
        wrap.wrDouble(141, impl->xLabelOffset);
        wrap.wrDouble(140, impl->yLabelOffset);
        (void)pzdyn::writeValueSetGroup(filer, impl->yValueSet, kYValueSetCodes);
        (void)pzdyn::writeValueSetGroup(filer, impl->xValueSet, kXValueSetCodes);
      });
}

Pzen::ErrorStatus PzDbBlockXYParameter::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<XYData>(PzDbBlock2PtParameter::dxfInFields(filer), filer,
                                       kSubclassMarker, *implOf<PzDbBlockXYParameterImpl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockXYParameterImpl

PzDbBlockXYParameterImpl::PzDbBlockXYParameterImpl() = default;
PzDbBlockXYParameterImpl::~PzDbBlockXYParameterImpl() = default;

double PzDbBlockXYParameterImpl::signX() const {
  // Taken from the definition points, so the direction holds even when a drag carries the updated
  // end past the base. Equal coordinates count as +1, which gives a definition of zero width a
  // direction to grow in.
  return definitionEndPoint.x >= definitionBasePoint.x ? 1.0 : -1.0;
}
double PzDbBlockXYParameterImpl::signY() const {
  return definitionEndPoint.y >= definitionBasePoint.y ? 1.0 : -1.0;
}
double PzDbBlockXYParameterImpl::definitionDistanceX() const {
  return std::abs(definitionEndPoint.x - definitionBasePoint.x);
}
double PzDbBlockXYParameterImpl::definitionDistanceY() const {
  return std::abs(definitionEndPoint.y - definitionBasePoint.y);
}

PzSmartPtr<PzResBuf>
PzDbBlockXYParameterImpl::getConnectionValue(const PzString& connection) const {
  const bool x = connection.equalsNoCase(L"SCALEBASEX");
  if ((x || connection.equalsNoCase(L"SCALEBASEY")) && pzdyn::alternateEvaluationInUse()) {
    // With the updated base at (0,0), the end at (10,5) and kEndXBaseYComponent moved last, the
    // opposite corner is (0,5), so SCALEBASEX gives 0 and SCALEBASEY gives 5.
    const PzGePoint3d corner = anchorOf(oppositeCorner(lastGripComponent));
    return PzResBuf::newRb(40, x ? corner.x : corner.y);
  }
  return PzDbBlock2PtParameterImpl::getConnectionValue(connection);
}

bool PzDbBlockXYParameterImpl::hasInstanceData() const {
  // Holds even while the updated points still equal the definition's.
  return true;
}

bool PzDbBlockXYParameterImpl::evaluate(const PzDbEvalContext*) {
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  // The slot number doubles as the component number, so gripIds has to stay in component order.
  for (int slot = 0; slot < kGripSlots; ++slot) {
    PzSmartPtr<PzDbBlockGrip> grip =
        pzdyn::draggedGripNode(graph.get(), gripIds[static_cast<std::size_t>(slot)]);
    if (!grip)
      continue;
    const PzGeVector3d offset = grip->gripOffset();
    // Without this test a grip that did not move would still have its corner snapped, since
    // dragAxis snaps even for an offset of 0. A grip moved along one axis does have both axes
    // snapped.
    if (offset.isZeroLength())
      continue;
    // A side that is not the end side is the base side, so the base corner needs no test of its
    // own: both flags are false for it.
    const bool endMovesX = slot == PzDbBlockParameter::kEndComponent ||
                           slot == PzDbBlockParameter::kEndXBaseYComponent;
    const bool endMovesY = slot == PzDbBlockParameter::kEndComponent ||
                           slot == PzDbBlockParameter::kBaseXEndYComponent;
    dragAxis(updatedBasePoint.x, updatedEndPoint.x, offset.x, endMovesX, signX(), xValueSet,
             definitionDistanceX());
    dragAxis(updatedBasePoint.y, updatedEndPoint.y, offset.y, endMovesY, signY(), yValueSet,
             definitionDistanceY());
  }
  // Runs after the loop so that it sees the points as the last drag left them, and also when no
  // grip moved.
  updateConnections();
  return true;
}

void PzDbBlockXYParameterImpl::getPropertyDescription(
    const PzDbBlockParameter* parameter,
    PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const {
  const bool readOnly = propertiesReadOnly(parameter);
  // The label is the name shown, while kDistanceX is the fixed name for reading and setting the
  // value.
  descriptors.append(pzdyn::valueSetDescriptor(
      xLabel, kDistanceX, PzDbBlkParamPropertyDescriptor::kDistance, readOnly, showProperties,
      xLabelDesc, xValueSet, definitionDistanceX()));
  descriptors.append(pzdyn::valueSetDescriptor(
      yLabel, kDistanceY, PzDbBlkParamPropertyDescriptor::kDistance, readOnly, showProperties,
      yLabelDesc, yValueSet, definitionDistanceY()));
  PzDbBlkParamPropertyDescriptor updatePoint;
  updatePoint.propertyName = kUpdatePoint;
  updatePoint.connectionName = kUpdatePoint;
  updatePoint.propertyType = kUpdatePointType;
  updatePoint.readOnly = readOnly;
  // The updated base point under a real's group code: read as a number it
  // is the point's x.
  PzDbEvalVariant allowed(updatedBasePoint);
  allowed.restype = 40;
  updatePoint.allowedValues.append(allowed);
  descriptors.append(updatePoint);
  // Counts the grips whose id is not 0; the origin descriptor is given true for none or one and
  // false from two on.
  int grips = 0;
  for (unsigned gripId : gripIds)
    grips += gripId != 0 ? 1 : 0;
  descriptors.append(pzdyn::originDescriptor(grips < 2));
}

PzSmartPtr<PzResBuf>
PzDbBlockXYParameterImpl::getPropertyValue(const PzString& connection,
                                           const PzGeMatrix3d& blockTransform) const {
  const double scale = blockTransform.scale();
  // With the updated base at x 10, the end at -2, sign -1 and scale 2, the result is 2 * -12 * -1
  // = 24. It turns negative when the updated end lies on the other side of the base from the
  // definition's.
  if (connection.equalsNoCase(kDistanceX))
    return PzResBuf::newRb(40, scale * (updatedEndPoint.x - updatedBasePoint.x) * signX());
  if (connection.equalsNoCase(kDistanceY))
    return PzResBuf::newRb(40, scale * (updatedEndPoint.y - updatedBasePoint.y) * signY());
  // Gives the base point as stored, without the transform, whichever corner was moved last.
  if (connection.equalsNoCase(kUpdatePoint))
    return PzResBuf::newRb(kUpdatePointType, updatedBasePoint);
  if (connection.equalsNoCase(kOrigin))
    return PzResBuf::newRb(11, definitionBasePoint);
  return nullptr;
}

bool PzDbBlockXYParameterImpl::setPropertyValue(const PzString& connection, const PzResBuf* value,
                                                const PzGeMatrix3d& blockTransform) {
  const bool x = connection.equalsNoCase(kDistanceX);
  if (x || connection.equalsNoCase(kDistanceY)) {
    // A tiny negative such as -1e-12 passes as rounding noise around zero.
    const std::optional<double> distance = pzdyn::finiteNumberOf(value);
    if (!distance || *distance < kNegativeDistance)
      return false;
    // The value arrives in the reference's units and is divided back into block units before
    // snapping, the reverse of getPropertyValue: 24 at scale 2 becomes 12.
    const double snapped =
        (x ? xValueSet : yValueSet)
            .closestLegalValue(*distance / blockTransform.scale(),
                               x ? definitionDistanceX() : definitionDistanceY());
    // Division by a scale of 0 gives infinity or NaN; if that comes through the snapping, it is
    // refused before a point changes.
    if (!std::isfinite(snapped))
      return false;
    // Only the end side moves and the base side stays. With base 10, sign -1 and distance 12, the
    // end goes to -2.
    if (x)
      updatedEndPoint.x = updatedBasePoint.x + signX() * snapped;
    else
      updatedEndPoint.y = updatedBasePoint.y + signY() * snapped;
    return true;
  }
  if (connection.equalsNoCase(kUpdatePoint)) {
    const std::optional<PzGePoint3d> point = pzdyn::finitePointOf(value);
    if (!point)
      return false;
    // A point sent without a component moves the end corner, although reading the same property
    // gives the base point.
    std::int32_t component = PzDbBlockParameter::kEndComponent;
    if (const PzResBuf* second = value->nextRb()) {
      if (!pzdyn::finiteNumberOf(second))
        return false;
      component = second->getInt32();
    }
    if (!isGripComponent(component))
      return false;
    // Recorded only after every check has passed, so a refused value leaves the earlier component
    // in place.
    lastGripComponent = component;
    const PzGePoint3d moved = *point;
    // The point is taken as given, without the value sets. A base or end corner takes the whole
    // point, z included; a mixed corner takes one coordinate for each point and leaves z alone.
    // With base (0,0) and end (10,5), moving kBaseXEndYComponent to (2,8) gives base (2,0) and end
    // (10,8).
    switch (component) {
    case PzDbBlockParameter::kBaseComponent:
      updatedBasePoint = moved;
      break;
    case PzDbBlockParameter::kEndComponent:
      updatedEndPoint = moved;
      break;
    case PzDbBlockParameter::kBaseXEndYComponent:
      updatedBasePoint.x = moved.x;
      updatedEndPoint.y = moved.y;
      break;
    // Only kEndXBaseYComponent gets here, since isGripComponent has refused everything outside the
    // four corners.
    default:
      updatedBasePoint.y = moved.y;
      updatedEndPoint.x = moved.x;
      break;
    }
    return true;
  }
  if (connection.equalsNoCase(kOrigin)) {
    const std::optional<PzGePoint3d> origin = pzdyn::finitePointOf(value);
    if (!origin || value->restype() != 11)
      return false;
    // The updated points stay where they are, but signX, signY and the definition distances are
    // computed on demand and follow the new base at once.
    definitionBasePoint = *origin;
    return true;
  }
  return false;
}

void PzDbBlockXYParameterImpl::graphEvalEnd(bool activatedFrom) {
  // The base class runs first, so the component is still set while the points are committed.
  PzDbBlock2PtParameterImpl::graphEvalEnd(activatedFrom);
  lastGripComponent = -1;
}
