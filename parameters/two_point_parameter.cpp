// The two-point parameter base: accessors, distances and angles about the
// normal, the outputs, which outputs belong to a grip component, the grips
// that follow the updated points, transforms, instance data and the DWG and
// DXF data.
#include "parameters/two_point_parameter.h"

#include "framework/section_reader.h"
#include "framework/value_set.h"
#include "parameters/anchored_grips.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <algorithm>
#include <span>

// Keeps a base and an end point in three states: definition, current and updated. Stretches,
// transforms and instance loads write the updated pair, and graphEvalEnd copies it onto the
// current pair, so the gap between the two is the change that actions read as deltas and scales.
// The output table pairs each name with the function that computes it, and the component lists say
// which names belong to which grip slot. DXF and drawing files carry the definition points alone,
// so the other pairs are put onto them after such a read.
PZDYN_DEFINE_MEMBERS(PzDbBlock2PtParameter, L"AcDbBlock2PtParameter", &PzDbBlockParameter::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kAbstract, nullptr, nullptr)

namespace {

using Impl = PzDbBlock2PtParameterImpl;

constexpr const wchar_t* kSubclassMarker = L"AcDbBlock2PtParameter";
constexpr int kPointItem = 10;
constexpr int kRealItem = 40;
constexpr int kGripCountCode = 170;
constexpr int kGripIdCode = 91;
// Guards the divisions in extentRatio; it is not used to compare points.
constexpr double kZeroExtent = 1e-10;

/// The angle turning `from` onto `to` about `normal`, in [0, 2π).
double angleAbout(const PzGeVector3d& from, const PzGeVector3d& to, const PzGeVector3d& normal) {
  // The normal sets the sense of the turn: from +X to +Y is π/2 about +Z but 3π/2 about -Z.
  return from.angleTo(to, normal);
}

/// to / from, or 1 when `from` is within 1e-10 of 0: a ratio of extents
/// where there is no extent to scale leaves the scale alone.
double extentRatio(double to, double from) {
  // An extent going from 10 to 15 gives 1.5, one going from 4 to -2 gives -0.5, and one starting
  // at 0 gives 1 whatever it becomes.
  return pzdyn::isZeroWithTolerance(from, kZeroExtent) ? 1.0 : to / from;
}

/// The point of a grip component taken from a base point b and an end
/// point e: b, e, (b.x, e.y, b.z), (e.x, b.y, b.z); the origin otherwise.
PzGePoint3d componentPoint(const PzGePoint3d& b, const PzGePoint3d& e,
                           PzDbBlockParameter::ParameterComponent component) {
  // For b (1,2,0) and e (7,5,3) the mixed components give (1,5,0) and (7,2,0). They follow the
  // world X and Y axes whatever the normal is, and take their height from the base.
  switch (component) {
  case PzDbBlockParameter::kBaseComponent:
    return b;
  case PzDbBlockParameter::kEndComponent:
    return e;
  case PzDbBlockParameter::kBaseXEndYComponent:
    return PzGePoint3d(b.x, e.y, b.z);
  case PzDbBlockParameter::kEndXBaseYComponent:
    return PzGePoint3d(e.x, b.y, b.z);
  default:
    return PzGePoint3d::kOrigin;
  }
}

// Tested before a component is used as an index into gripIds. It takes an int, as the enum also
// has a value for no component.
bool isGripSlot(int component) {
  return component >= 0 && component < Impl::kGripSlots;
}

PzSmartPtr<PzResBuf> pointValue(const PzGePoint3d& point) {
  return PzResBuf::newRb(kPointItem, point);
}

PzSmartPtr<PzResBuf> realValue(double value) {
  return PzResBuf::newRb(kRealItem, value);
}

// The value is a plain function pointer, so the lambdas in the table must not capture anything;
// all they need comes in through the parameter.
struct Output {
  const wchar_t* name;
  PzSmartPtr<PzResBuf> (*value)(const Impl&);
};

// These four helpers serve both the output table and the public accessors, which keeps an output
// and its accessor equal.
double currentDistance(const Impl& p) {
  return p.basePoint.distanceTo(p.endPoint);
}
double updatedDistanceOf(const Impl& p) {
  return p.updatedBasePoint.distanceTo(p.updatedEndPoint);
}
PzGeVector3d currentDirection(const Impl& p) {
  return p.endPoint - p.basePoint;
}
PzGeVector3d updatedDirection(const Impl& p) {
  return p.updatedEndPoint - p.updatedBasePoint;
}

// getConnectionNames lists the outputs in this order, and getConnectionValue finds them here
// without regard to case. BaseX, BaseY, EndX and EndY come from the definition points, while Base
// and End give the current ones.
const Output kOutputs[] = {
    {L"Base", [](const Impl& p) { return pointValue(p.basePoint); }},
    {L"End", [](const Impl& p) { return pointValue(p.endPoint); }},
    {L"UpdatedBase", [](const Impl& p) { return pointValue(p.updatedBasePoint); }},
    {L"UpdatedEnd", [](const Impl& p) { return pointValue(p.updatedEndPoint); }},
    {L"BaseX", [](const Impl& p) { return realValue(p.definitionBasePoint.x); }},
    {L"BaseY", [](const Impl& p) { return realValue(p.definitionBasePoint.y); }},
    {L"EndX", [](const Impl& p) { return realValue(p.definitionEndPoint.x); }},
    {L"EndY", [](const Impl& p) { return realValue(p.definitionEndPoint.y); }},
    {L"Distance", [](const Impl& p) { return realValue(currentDistance(p)); }},
    {L"Angle",
     [](const Impl& p) {
       // Measured from the X axis. A parameter with its own zero direction, such as the rotation
       // parameter, gives another number for its angle property.
       return realValue(angleAbout(PzGeVector3d::kXAxis, currentDirection(p), p.normal));
     }},
    {L"UpdatedBaseX", [](const Impl& p) { return realValue(p.updatedBasePoint.x); }},
    {L"UpdatedBaseY", [](const Impl& p) { return realValue(p.updatedBasePoint.y); }},
    {L"UpdatedEndX", [](const Impl& p) { return realValue(p.updatedEndPoint.x); }},
    {L"UpdatedEndY", [](const Impl& p) { return realValue(p.updatedEndPoint.y); }},
    {L"UpdatedDistance", [](const Impl& p) { return realValue(updatedDistanceOf(p)); }},
    {L"UpdatedAngle",
     [](const Impl& p) {
       return realValue(angleAbout(PzGeVector3d::kXAxis, updatedDirection(p), p.normal));
     }},
    {L"BaseXDelta", [](const Impl& p) { return realValue(p.updatedBasePoint.x - p.basePoint.x); }},
    {L"BaseYDelta", [](const Impl& p) { return realValue(p.updatedBasePoint.y - p.basePoint.y); }},
    {L"EndXDelta", [](const Impl& p) { return realValue(p.updatedEndPoint.x - p.endPoint.x); }},
    {L"EndYDelta", [](const Impl& p) { return realValue(p.updatedEndPoint.y - p.endPoint.y); }},
    {L"AngleDelta",
     [](const Impl& p) {
       // Lies in [0, 2π), so a turn backwards reads as a large turn forwards: from 30° to 20° it
       // is 350°.
       return realValue(angleAbout(currentDirection(p), updatedDirection(p), p.normal));
     }},
    {L"DistanceDelta",
     [](const Impl& p) { return realValue(updatedDistanceOf(p) - currentDistance(p)); }},
    {L"Scale",
     [](const Impl& p) {
       // A ratio to the current distance and not to the definition's, so the scale is the step of
       // this evaluation. From 10 to 15 it is 1.5, and after the commit it is 1 again.
       return realValue(extentRatio(updatedDistanceOf(p), currentDistance(p)));
     }},
    {L"XScale",
     [](const Impl& p) {
       // Keeps its sign, unlike Scale: when the end crosses to the other side of the base in X,
       // the factor is negative.
       return realValue(
           extentRatio(p.updatedEndPoint.x - p.updatedBasePoint.x, p.endPoint.x - p.basePoint.x));
     }},
    {L"YScale",
     [](const Impl& p) {
       // Taken on its own, apart from X. A parameter lying along X has no current Y extent, so its
       // YScale is 1 even when the end leaves that line.
       return realValue(
           extentRatio(p.updatedEndPoint.y - p.updatedBasePoint.y, p.endPoint.y - p.basePoint.y));
     }},
    {L"UpdatedDistanceX",
     [](const Impl& p) { return realValue(p.updatedEndPoint.x - p.updatedBasePoint.x); }},
    {L"UpdatedDistanceY",
     [](const Impl& p) { return realValue(p.updatedEndPoint.y - p.updatedBasePoint.y); }},
    {L"Normal", [](const Impl& p) { return pointValue(PzGePoint3d::kOrigin + p.normal); }},
    {L"Origin", [](const Impl& p) { return pointValue(p.definitionBasePoint); }},
};

// The outputs that belong to each grip component, in component order; an
// action reading one of them reads the component.
const wchar_t* const kBaseOutputs[] = {L"BaseXDelta",   L"BaseYDelta",   L"UpdatedBase",
                                       L"UpdatedBaseX", L"UpdatedBaseY", L"Scale",
                                       L"XScale",       L"YScale"};
// Distance and angle outputs such as UpdatedDistance, AngleDelta and DistanceDelta are listed here
// alone, so an action reading one of them counts for the end component only. The three scales
// stand in all four lists and so count for each component.
const wchar_t* const kEndOutputs[] = {
    L"UpdatedEnd",       L"UpdatedEndX", L"UpdatedEndY", L"UpdatedDistance", L"UpdatedAngle",
    L"EndXDelta",        L"EndYDelta",   L"AngleDelta",  L"DistanceDelta",   L"UpdatedDistanceX",
    L"UpdatedDistanceY", L"Scale",       L"XScale",      L"YScale"};
// A corner component takes X from one point and Y from the other, so its names overlap with both
// lists above. An action reading EndYDelta counts for the end component and for this one.
const wchar_t* const kBaseXEndYOutputs[] = {
    L"BaseXDelta", L"EndYDelta", L"UpdatedBaseX", L"UpdatedEndY", L"Scale", L"XScale", L"YScale"};
const wchar_t* const kEndXBaseYOutputs[] = {
    L"EndXDelta", L"BaseYDelta", L"UpdatedEndX", L"UpdatedBaseY", L"Scale", L"XScale", L"YScale"};

// The spans refer to the constant arrays above and stay valid. An unknown component gets an empty
// span, which parameterComponentHasAction takes as a no.
std::span<const wchar_t* const> componentOutputs(PzDbBlockParameter::ParameterComponent component) {
  switch (component) {
  case PzDbBlockParameter::kBaseComponent:
    return kBaseOutputs;
  case PzDbBlockParameter::kEndComponent:
    return kEndOutputs;
  case PzDbBlockParameter::kBaseXEndYComponent:
    return kBaseXEndYOutputs;
  case PzDbBlockParameter::kEndXBaseYComponent:
    return kEndXBaseYOutputs;
  default:
    return {};
  }
}

// One match is enough. Names are compared with == here, while getConnectionValue looks them up
// without regard to case.
bool namesComponentOutput(const PzArray<PzString>& sourceNames,
                          std::span<const wchar_t* const> outputs) {
  for (const PzString& source : sourceNames)
    for (const wchar_t* output : outputs)
      if (source == PzString(output))
        return true;
  return false;
}

/// The DXF property info i, as (171 + i count)(92 + i node id)(301 + i name).
struct PropertyInfoCodes {
  int count, id, name;
};
// The three codes step together: i = 0 gives 171, 92 and 301, and i = 3 gives 174, 95 and 304.
// Reader and writer both take them from here.
constexpr PropertyInfoCodes propertyInfoCodes(int i) {
  return {171 + i, 92 + i, 301 + i};
}

/// The grip-id run after (170 n): up to n items 91 fill the last n grip
/// slots in order (a count of 4 or more fills components 0 to 3). A count
/// of 0 is broken data; a negative count reads nothing. The run ends early
/// at an item of another code, which is left for the section: unlike a
/// run's stray item elsewhere it is never dropped, as every other code of
/// the section is one the section reads.
Pzen::ErrorStatus readGripIdRun(PzDbDxfFilerWrap& wrap,
                                std::array<unsigned, Impl::kGripSlots>& ids) {
  const int count = wrap.rdInt16();
  if (count == 0)
    return Pzen::eBadDxfData;
  if (count < 0)
    return Pzen::eOk;
  // Fills from the back: a count of 2 starts at slot 2 and sets slots 2 and 3, while slots 0 and 1
  // keep their ids. A count of 6 is cut to 4, and the items 91 left over are passed over by
  // readDxfItem.
  for (int slot = Impl::kGripSlots - std::min(count, Impl::kGripSlots); slot < Impl::kGripSlots;
       ++slot) {
    // Asked before the next item is taken, so that a short run at the end of the section does not
    // read into what follows.
    if (wrap.atSubclassEnd())
      break;
    if (wrap.nextItem() != kGripIdCode) {
      // The item already taken is handed back, or the section would lose it.
      wrap.pushBackItem();
      break;
    }
    ids[static_cast<std::size_t>(slot)] = static_cast<unsigned>(wrap.rdInt32());
  }
  return Pzen::eOk;
}

/// Current and updated points at the definition points, as after a read
/// that carries no evaluated state; for the implementation and its filed
/// value alike.
template <class Points> void collapseOntoDefinition(Points& p) {
  // Afterwards the deltas are 0, the scales are 1 and hasPendingChange answers false. The normal
  // is left alone.
  p.basePoint = p.updatedBasePoint = p.definitionBasePoint;
  p.endPoint = p.updatedEndPoint = p.definitionEndPoint;
}

// The section as filed: (point definition base)(point definition end)(four
// property infos)(four int32 grip ids)(int16 base location), then for every
// DWG filer but the drawing-file filer (updated base)(base)(updated end)
// (end)(vector normal); DXF 1010, 1011, (170 n) with n items 91, the
// property infos from 171 on, and 177.
struct TwoPointData {
  // Starts from the parameter's present values, so that DXF items which do not occur leave theirs
  // unchanged.
  explicit TwoPointData(const Impl& impl)
      : definitionBasePoint(impl.definitionBasePoint), definitionEndPoint(impl.definitionEndPoint),
        propertyInfos(impl.propertyInfos), gripIds(impl.gripIds), baseLocation(impl.baseLocation),
        updatedBasePoint(impl.updatedBasePoint), basePoint(impl.basePoint),
        updatedEndPoint(impl.updatedEndPoint), endPoint(impl.endPoint), normal(impl.normal) {}
  // Copies every member, including the ones a read did not touch; those hold the values taken in
  // the constructor.
  void copyInto(Impl& impl) const {
    impl.definitionBasePoint = definitionBasePoint;
    impl.definitionEndPoint = definitionEndPoint;
    impl.propertyInfos = propertyInfos;
    impl.gripIds = gripIds;
    impl.baseLocation = baseLocation;
    impl.updatedBasePoint = updatedBasePoint;
    impl.basePoint = basePoint;
    impl.updatedEndPoint = updatedEndPoint;
    impl.endPoint = endPoint;
    impl.normal = normal;
  }
  // The order is that of dwgOutFields, and since DWG fields carry no codes the two must be changed
  // together.
  void readDwg(PzDbDwgFiler* filer) {
    definitionBasePoint = filer->rdPoint3d();
    definitionEndPoint = filer->rdPoint3d();
    for (PzDbBlockParameter::PropertyInfo& info : propertyInfos)
      info.dwgIn(filer);
    // Ids are filed as signed 32-bit integers. The cast back restores the same unsigned value,
    // even for an id above the signed range.
    for (unsigned& gripId : gripIds)
      gripId = static_cast<unsigned>(filer->rdInt32());
    baseLocation = static_cast<PzDbBlock2PtParameter::ParameterBaseLocation>(filer->rdInt16());
    // A drawing file ends the section here. The normal is not in it either and keeps the value it
    // had.
    if (filer->filerType() == PzDb::kFileFiler) {
      collapseOntoDefinition(*this);
      return;
    }
    // The updated point comes before the current one in both pairs. The types are the same, so a
    // swap would go unnoticed by the reader and reverse every delta.
    updatedBasePoint = filer->rdPoint3d();
    basePoint = filer->rdPoint3d();
    updatedEndPoint = filer->rdPoint3d();
    endPoint = filer->rdPoint3d();
    normal = filer->rdVector3d();
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case kGripCountCode:
      // The status matters here, as a count of 0 makes the whole section bad data.
      return readGripIdRun(wrap, gripIds);
    case 171:
      // The code has been taken already, but dxfIn expects to read its count item itself, so the
      // item goes back first. The loop then takes all the infos in one go, which is why the codes
      // after 171 have no cases of their own.
      wrap.pushBackItem();
      for (int i = 0; i < Impl::kPropertyInfos; ++i) {
        const PropertyInfoCodes codes = propertyInfoCodes(i);
        propertyInfos[static_cast<std::size_t>(i)].dxfIn(wrap.filer(), codes.count, codes.id,
                                                         codes.name);
      }
      break;
    case 177:
      baseLocation = static_cast<PzDbBlock2PtParameter::ParameterBaseLocation>(wrap.rdInt16());
      break;
    case 1010:
      definitionBasePoint = wrap.rdPoint3d();
      break;
    case 1011:
      definitionEndPoint = wrap.rdPoint3d();
      break;
    default:
      break;
    }
    return Pzen::eOk;
  }
  PzGePoint3d definitionBasePoint;
  PzGePoint3d definitionEndPoint;
  std::array<PzDbBlockParameter::PropertyInfo, Impl::kPropertyInfos> propertyInfos;
  std::array<unsigned, Impl::kGripSlots> gripIds;
  PzDbBlock2PtParameter::ParameterBaseLocation baseLocation;
  PzGePoint3d updatedBasePoint;
  PzGePoint3d basePoint;
  PzGePoint3d updatedEndPoint;
  PzGePoint3d endPoint;
  PzGeVector3d normal;
};

/// A point item of the instance data: the item when it is one, else null.
const PzResBuf* pointItem(const PzResBuf* item) {
  // Accepts null, so lookups can be chained and a missing item early in the chain simply ends in
  // null.
  return item && item->restype() == kPointItem ? item : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlock2PtParameter

PzDbBlock2PtParameter::PzDbBlock2PtParameter(PzDbSystemInternals* impl)
    : PzDbBlockParameter(impl) {}
PzDbBlock2PtParameter::~PzDbBlock2PtParameter() = default;

void PzDbBlock2PtParameter::graphEvalEnd(bool activatedFrom) {
  // Stands outside the try, so an error from the base class reaches the caller; only the commit
  // below is shielded.
  PzDbBlockParameter::graphEvalEnd(activatedFrom);
  try {
    implOf<PzDbBlock2PtParameterImpl>(this)->graphEvalEnd(activatedFrom);
  } catch (const PzError&) {
    // The evaluation ends whatever the commit met.
  }
}

void PzDbBlock2PtParameter::getGripNodes(PzArray<unsigned>& nodeIds) const {
  assertReadEnabled();
  try {
    // Appends one entry per slot, with 0 for a slot without a grip, so that a position in the list
    // matches the component number. Entries already in the array stay.
    for (unsigned gripId : implOf<PzDbBlock2PtParameterImpl>(this)->gripIds)
      nodeIds.append(gripId);
  } catch (const PzError&) {
    // The list ends where the host could not grow it.
  }
}

void PzDbBlock2PtParameter::setGripNodes(const PzArray<unsigned>& nodeIds) {
  assertWriteEnabled();
  PzDbBlock2PtParameterImpl* impl = implOf<PzDbBlock2PtParameterImpl>(this);
  // Fills from the front, unlike the DXF run. Two ids set slots 0 and 1 and leave slots 2 and 3 as
  // they were; ids beyond the last slot are ignored.
  const int count = std::min(nodeIds.length(), PzDbBlock2PtParameterImpl::kGripSlots);
  for (int slot = 0; slot < count; ++slot)
    impl->gripIds[static_cast<std::size_t>(slot)] = nodeIds[slot];
}

void PzDbBlock2PtParameter::setPropertyInfo(const PropertyInfo& info, const int& index) {
  assertWriteEnabled();
  // An index out of range is ignored without an error, though write access is demanded first in
  // any case.
  if (index >= 0 && index < PzDbBlock2PtParameterImpl::kPropertyInfos)
    implOf<PzDbBlock2PtParameterImpl>(this)
        ->propertyInfos[static_cast<std::size_t>(index)]
        .copyFrom(info);
}

PzGePoint3d PzDbBlock2PtParameter::definitionBasePoint() const {
  return implOf<PzDbBlock2PtParameterImpl>(this)->definitionBasePoint;
}
// Changes the definition alone. The current and updated points stay where they are until they are
// set themselves or a file read puts them at the definition.
void PzDbBlock2PtParameter::setDefinitionBasePoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbBlock2PtParameterImpl>(this)->definitionBasePoint = point;
}
PzGePoint3d PzDbBlock2PtParameter::definitionEndPoint() const {
  return implOf<PzDbBlock2PtParameterImpl>(this)->definitionEndPoint;
}
void PzDbBlock2PtParameter::setDefinitionEndPoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbBlock2PtParameterImpl>(this)->definitionEndPoint = point;
}
PzGePoint3d PzDbBlock2PtParameter::basePoint() const {
  return implOf<PzDbBlock2PtParameterImpl>(this)->basePoint;
}
// Moves the point that the deltas and scales are measured from, so a change here alters what
// actions read even when the updated point stays.
void PzDbBlock2PtParameter::setBasePoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbBlock2PtParameterImpl>(this)->basePoint = point;
}
PzGePoint3d PzDbBlock2PtParameter::endPoint() const {
  return implOf<PzDbBlock2PtParameterImpl>(this)->endPoint;
}
void PzDbBlock2PtParameter::setEndPoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbBlock2PtParameterImpl>(this)->endPoint = point;
}
PzGePoint3d PzDbBlock2PtParameter::updatedBasePoint() const {
  return implOf<PzDbBlock2PtParameterImpl>(this)->updatedBasePoint;
}
// The grips stay where they are, as this does not call updateConnections; moveStretchPointsAt and
// transformBy do.
void PzDbBlock2PtParameter::setUpdatedBasePoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbBlock2PtParameterImpl>(this)->updatedBasePoint = point;
}
PzGePoint3d PzDbBlock2PtParameter::updatedEndPoint() const {
  return implOf<PzDbBlock2PtParameterImpl>(this)->updatedEndPoint;
}
void PzDbBlock2PtParameter::setUpdatedEndPoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbBlock2PtParameterImpl>(this)->updatedEndPoint = point;
}
PzDbBlock2PtParameter::ParameterBaseLocation PzDbBlock2PtParameter::baseLocation() const {
  return implOf<PzDbBlock2PtParameterImpl>(this)->baseLocation;
}
void PzDbBlock2PtParameter::setBaseLocation(ParameterBaseLocation location) {
  implOf<PzDbBlock2PtParameterImpl>(this)->baseLocation = location;
}
PzGeVector3d PzDbBlock2PtParameter::normal() const {
  return implOf<PzDbBlock2PtParameterImpl>(this)->normal;
}

double PzDbBlock2PtParameter::definitionDistance() const {
  const PzDbBlock2PtParameterImpl* impl = implOf<PzDbBlock2PtParameterImpl>(this);
  return impl->definitionBasePoint.distanceTo(impl->definitionEndPoint);
}
double PzDbBlock2PtParameter::distance() const {
  return currentDistance(*implOf<PzDbBlock2PtParameterImpl>(this));
}
double PzDbBlock2PtParameter::updatedDistance() const {
  return updatedDistanceOf(*implOf<PzDbBlock2PtParameterImpl>(this));
}
// Measured from the X axis about the normal. The rotation parameter's definitionBaseAngle starts
// from its base-angle point and can differ.
double PzDbBlock2PtParameter::definitionAngle() const {
  const PzDbBlock2PtParameterImpl* impl = implOf<PzDbBlock2PtParameterImpl>(this);
  return angleAbout(PzGeVector3d::kXAxis, impl->definitionEndPoint - impl->definitionBasePoint,
                    impl->normal);
}
double PzDbBlock2PtParameter::angle() const {
  const PzDbBlock2PtParameterImpl* impl = implOf<PzDbBlock2PtParameterImpl>(this);
  return angleAbout(PzGeVector3d::kXAxis, currentDirection(*impl), impl->normal);
}
double PzDbBlock2PtParameter::updatedAngle() const {
  const PzDbBlock2PtParameterImpl* impl = implOf<PzDbBlock2PtParameterImpl>(this);
  return angleAbout(PzGeVector3d::kXAxis, updatedDirection(*impl), impl->normal);
}

PzSmartPtr<PzDbBlockGrip> PzDbBlock2PtParameter::getAssociatedGrip(ParameterComponent component,
                                                                   PzDb::OpenMode mode) const {
  // Must come before the lookup, since a component outside the slots would index past the end of
  // gripIds.
  if (!isGripSlot(component))
    return nullptr;
  try {
    PzSmartPtr<PzDbEvalGraph> graph = pzdyn::owningGraphOf(this);
    return pzdyn::gripNodeOf(
        graph.get(),
        implOf<PzDbBlock2PtParameterImpl>(this)->gripIds[static_cast<std::size_t>(component)],
        mode);
  } catch (const PzError&) {
    // A missing graph or a node that cannot be opened is reported in the same way as a missing
    // grip.
    return nullptr;
  }
}

// Goes from the action's inputs to the objects connected to each, keeps the inputs fed by this
// node, and looks for a name belonging to the component. An action that reads this node's
// EndXDelta gives true for the end component and for the one with the end's X and the base's Y.
bool PzDbBlock2PtParameter::parameterComponentHasAction(ParameterComponent component,
                                                        const PzDbBlockAction* action) const {
  const std::span<const wchar_t* const> outputs = componentOutputs(component);
  // A component without outputs is settled here, before the action is asked anything.
  if (!action || outputs.empty())
    return false;
  try {
    const unsigned self = nodeId();
    PzArray<PzString> inputs;
    (void)action->getConnectionNames(inputs);
    for (const PzString& input : inputs) {
      PzArray<unsigned> connected;
      (void)action->getConnectedObjects(input, connected);
      // The same output names can come from other parameters in the graph, so an input that is not
      // fed by this node must not count.
      if (connected.indexOf(self) < 0)
        continue;
      PzArray<PzString> sourceNames;
      (void)action->getConnectedNames(input, self, sourceNames);
      if (namesComponentOutput(sourceNames, outputs))
        return true;
    }
    return false;
  } catch (const PzError&) {
    // An error while the connections are read counts as no connection, so callers cannot tell the
    // two apart.
    return false;
  }
}

Pzen::ErrorStatus PzDbBlock2PtParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlock2PtParameterImpl* impl = implOf<PzDbBlock2PtParameterImpl>(this);
  // The base section is written first, while the arguments are evaluated, and its status is handed
  // on to the helper.
  return pzdyn::writeDwgSection(PzDbBlockParameter::dwgOutFields(filer), filer, [&] {
    filer->wrPoint3d(impl->definitionBasePoint);
    filer->wrPoint3d(impl->definitionEndPoint);
    for (const PropertyInfo& info : impl->propertyInfos)
      info.dwgOut(filer);
    for (unsigned gripId : impl->gripIds)
      filer->wrInt32(static_cast<std::int32_t>(gripId));
    filer->wrInt16(impl->baseLocation);
    // The evaluated state goes to the other filers only. The same test in TwoPointData::readDwg
    // has to agree with this one.
    if (filer->filerType() != PzDb::kFileFiler) {
      filer->wrPoint3d(impl->updatedBasePoint);
      filer->wrPoint3d(impl->basePoint);
      filer->wrPoint3d(impl->updatedEndPoint);
      filer->wrPoint3d(impl->endPoint);
      filer->wrVector3d(impl->normal);
    }
  });
}

Pzen::ErrorStatus PzDbBlock2PtParameter::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<TwoPointData>(PzDbBlockParameter::dwgInFields(filer), filer,
                                             *implOf<PzDbBlock2PtParameterImpl>(this));
}

Pzen::ErrorStatus PzDbBlock2PtParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlock2PtParameterImpl* impl = implOf<PzDbBlock2PtParameterImpl>(this);
  return pzdyn::writeDxfSection(
      PzDbBlockParameter::dxfOutFields(filer), filer, kSubclassMarker, [&](PzDbDxfFilerWrap& wrap) {
        wrap.wrPoint3d(1010, impl->definitionBasePoint);
        wrap.wrPoint3d(1011, impl->definitionEndPoint);
        // The count is the full number of slots, and empty ones are written as 0. That makes
        // readGripIdRun start at slot 0 and put each id back in its own place.
        wrap.wrInt16(kGripCountCode, PzDbBlock2PtParameterImpl::kGripSlots);
        for (unsigned gripId : impl->gripIds)
          wrap.wrInt32(kGripIdCode, static_cast<std::int32_t>(gripId));
        // The infos have to follow each other without a gap, because the reader takes them in one
        // loop once it meets 171.
        for (int i = 0; i < PzDbBlock2PtParameterImpl::kPropertyInfos; ++i) {
          const PropertyInfoCodes codes = propertyInfoCodes(i);
          impl->propertyInfos[static_cast<std::size_t>(i)].dxfOut(filer, codes.count, codes.id,
                                                                  codes.name);
        }
        wrap.wrInt16(177, impl->baseLocation);
      });
}

Pzen::ErrorStatus PzDbBlock2PtParameter::dxfInFields(PzDbDxfFiler* filer) {
  PzDbBlock2PtParameterImpl* impl = implOf<PzDbBlock2PtParameterImpl>(this);
  Pzen::ErrorStatus status = pzdyn::readDxfSection<TwoPointData>(
      PzDbBlockParameter::dxfInFields(filer), filer, kSubclassMarker, *impl);
  // No DXF item sets the current or updated points, so those of the time before the read would
  // otherwise remain beside the new definition. A failed read leaves them alone.
  if (status == Pzen::eOk)
    collapseOntoDefinition(*impl);
  return status;
}

// ---------------------------------------------------------------------------
// PzDbBlock2PtParameterImpl

PzDbBlock2PtParameterImpl::PzDbBlock2PtParameterImpl() = default;
PzDbBlock2PtParameterImpl::~PzDbBlock2PtParameterImpl() = default;

void PzDbBlock2PtParameterImpl::getConnectionNames(PzArray<PzString>& names) const {
  // SCALEBASEX and SCALEBASEY are not among these names, though getConnectionValue answers them.
  for (const Output& output : kOutputs)
    names.append(PzString(output.name));
}

PzSmartPtr<PzResBuf>
PzDbBlock2PtParameterImpl::getConnectionValue(const PzString& connection) const {
  for (const Output& output : kOutputs)
    if (connection.equalsNoCase(output.name))
      return output.value(*this);
  // These two are computed from scaleBase and stand outside the table, so they are reached by name
  // but not listed.
  if (connection.equalsNoCase(L"SCALEBASEX"))
    return realValue(scaleBase().x);
  if (connection.equalsNoCase(L"SCALEBASEY"))
    return realValue(scaleBase().y);
  return nullptr;
}

void PzDbBlock2PtParameterImpl::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  // The order is a contract with moveStretchPointsAt, where index 0 means the base and index 1 the
  // end.
  points.append(updatedBasePoint);
  points.append(updatedEndPoint);
}

void PzDbBlock2PtParameterImpl::moveStretchPointsAt(const PzArray<int>& indices,
                                                    const PzGeVector3d& offset) {
  if (indices.isEmpty())
    return;
  // Two indices mean both points, so the parameter moves as a whole and keeps its length and
  // angle.
  if (indices.length() == 2) {
    updatedBasePoint += offset;
    updatedEndPoint += offset;
    // Without chaining, the current points go along and the move leaves no delta: for an offset of
    // (5,0,0) BaseXDelta does not change. With chaining they stay behind, and BaseXDelta grows by
    // 5 for the actions to see.
    if (!chainActions) {
      basePoint += offset;
      endPoint += offset;
    }
  } else if (indices[0] != 0) {
    // A single moved point is a change of shape. The current point stays whatever chainActions
    // says, so the stretch shows in the outputs.
    updatedEndPoint += offset;
  } else {
    updatedBasePoint += offset;
  }
  // Comes after the points are set, as the grips are placed from the updated ones.
  updateConnections();
}

bool PzDbBlock2PtParameterImpl::loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                                                 bool keepDefinitionValues) {
  // Read through a copy; the caller's cursor moves only on success.
  const PzResBuf* item = cursor;
  if (!PzDbBlockParameterImpl::loadInstanceData(element, item, keepDefinitionValues))
    return false;
  // All three items are looked up before anything is assigned, so a chain that is too short leaves
  // the points and the normal as they were.
  const PzResBuf* base = pointItem(item);
  const PzResBuf* end = pointItem(base ? base->nextRb() : nullptr);
  const PzResBuf* negatedNormal = pointItem(end ? end->nextRb() : nullptr);
  if (!negatedNormal)
    return false;
  updatedBasePoint = base->getPoint3d();
  updatedEndPoint = end->getPoint3d();
  // When the definition values are kept, the current points stay where they were and the loaded
  // state shows as a change. Otherwise the loaded state becomes the current one and no delta is
  // left.
  if (!keepDefinitionValues) {
    basePoint = updatedBasePoint;
    endPoint = updatedEndPoint;
  }
  // Taken back the way it was stored, as its difference from the origin:
  // saving what was loaded then gives the stored item again, whatever it
  // held.
  normal = PzGePoint3d::kOrigin - negatedNormal->getPoint3d();
  // Stands after the normal, where a derived class looks for its own items.
  cursor = negatedNormal->nextRb();
  return true;
}

PzSmartPtr<PzResBuf>
PzDbBlock2PtParameterImpl::saveInstanceData(const PzDbBlockElement* element) const {
  PzSmartPtr<PzResBuf> chain = PzDbBlockParameterImpl::saveInstanceData(element);
  // Only the updated points are saved. The normal goes out negated, as a point: (0,0,1) is stored
  // as (0,0,-1), and loadInstanceData turns it back.
  chain->append(pzdbBuildChain({pointValue(updatedBasePoint), pointValue(updatedEndPoint),
                                pointValue(PzGePoint3d::kOrigin - normal)}));
  return chain;
}

std::optional<PzGeVector3d> PzDbBlock2PtParameterImpl::planeNormal() const {
  return normal;
}

void PzDbBlock2PtParameterImpl::updateConnections() {
  try {
    PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
    if (!graph)
      return;
    // The slot number is also the component number, which is why it can be cast to ask for the
    // anchor. A slot with id 0 has no grip and is left out.
    for (int slot = 0; slot < kGripSlots; ++slot) {
      const unsigned gripId = gripIds[static_cast<std::size_t>(slot)];
      if (gripId != 0)
        pzdyn::moveGripToAnchor(
            graph.get(), gripId,
            anchorOf(static_cast<PzDbBlockParameter::ParameterComponent>(slot)));
    }
  } catch (const PzError&) {
    // Without a graph no grip moves.
  }
}

Pzen::ErrorStatus PzDbBlock2PtParameterImpl::transformBy(const PzGeMatrix3d& matrix) {
  updatedBasePoint.transformBy(matrix);
  updatedEndPoint.transformBy(matrix);
  // With chained actions the current points stay, so the transform can be read as a change;
  // without them it leaves none.
  if (!chainActions) {
    basePoint.transformBy(matrix);
    endPoint.transformBy(matrix);
  }
  // A mirroring matrix reverses the sense of turning, and flipping the normal makes up for it.
  // Mirrored across the X axis, an end at 30° lands at -30°, which is 30° again about the flipped
  // normal. It has to happen before updateConnections, as an override may measure angles about the
  // normal.
  if (matrix.det() < 0.0)
    normal = -normal;
  updateConnections();
  return Pzen::eOk;
}

std::optional<pzdyn::TwoPointGeometry> PzDbBlock2PtParameterImpl::twoPointGeometry() const {
  // Both angles are measured from the X axis, also for a parameter that has its own zero
  // direction.
  return pzdyn::TwoPointGeometry{basePoint,
                                 endPoint,
                                 updatedBasePoint,
                                 updatedEndPoint,
                                 normal,
                                 angleAbout(PzGeVector3d::kXAxis, currentDirection(*this), normal),
                                 angleAbout(PzGeVector3d::kXAxis, updatedDirection(*this), normal)};
}

bool PzDbBlock2PtParameterImpl::hasPendingChange() const {
  // isEqualTo compares within a tolerance, so a difference too small to matter is not reported as
  // a change.
  return !(updatedBasePoint.isEqualTo(basePoint) && updatedEndPoint.isEqualTo(endPoint));
}

PzDbBlockParameter::ParameterComponent
PzDbBlock2PtParameterImpl::getComponentForGrip(unsigned gripNodeId) const {
  // The first slot holding the id decides; an id found in no slot gives kNoComponent.
  for (int slot = 0; slot < kGripSlots; ++slot)
    if (gripIds[static_cast<std::size_t>(slot)] == gripNodeId)
      return static_cast<PzDbBlockParameter::ParameterComponent>(slot);
  return PzDbBlockParameter::kNoComponent;
}

PzGePoint3d PzDbBlock2PtParameterImpl::definitionPointForGrip(
    PzDbBlockParameter::ParameterComponent component) const {
  // Uses the same corner rule as anchorOf but on the definition points, so a grip's drawn place
  // and its present anchor can be compared.
  return componentPoint(definitionBasePoint, definitionEndPoint, component);
}

void PzDbBlock2PtParameterImpl::graphEvalEnd(bool) {
  // The commit: from here on the deltas are 0 and the scales 1, until an updated point moves
  // again.
  basePoint = updatedBasePoint;
  endPoint = updatedEndPoint;
}

PzGePoint3d
PzDbBlock2PtParameterImpl::anchorOf(PzDbBlockParameter::ParameterComponent component) const {
  return componentPoint(updatedBasePoint, updatedEndPoint, component);
}

PzGePoint3d PzDbBlock2PtParameterImpl::scaleBase() const {
  // The midpoint is taken from the updated points: (0,0,0) and (10,4,0) give (5,2,0).
  if (baseLocation == PzDbBlock2PtParameter::kMidPoint)
    return PzGePoint3d((updatedBasePoint.x + updatedEndPoint.x) * 0.5,
                       (updatedBasePoint.y + updatedEndPoint.y) * 0.5,
                       (updatedBasePoint.z + updatedEndPoint.z) * 0.5);
  // Picks the end that stands still. If the base was dragged from (0,0,0) to (-5,0,0) with the end
  // at (10,0,0), scaling is about the end; while the base has not moved it is about the base.
  return updatedBasePoint.isEqualTo(basePoint) ? updatedBasePoint : updatedEndPoint;
}
