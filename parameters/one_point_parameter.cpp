// The one-point parameter base: the point accessors, the outputs, the grip
// that follows the updated point, transforms, instance data and the DWG and
// DXF data.
#include "parameters/one_point_parameter.h"

#include "framework/section_reader.h"
#include "parameters/anchored_grips.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

// Keeps one anchor point in three versions and moves it through an edit. Transforms and instance
// data change the updated point, the outputs publish it next to the current point and their
// difference, and graphEvalEnd makes it the current point. The definition point stays out of this
// cycle: here it changes through its setter and the two readers. Both readers fill a OnePointData
// first and hand it over as one unit. The grip holds no share in the state; it is put onto the
// updated point by updateConnections, which transformBy calls last.
PZDYN_DEFINE_MEMBERS(PzDbBlock1PtParameter, L"AcDbBlock1PtParameter", &PzDbBlockParameter::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kAbstract, nullptr, nullptr)

namespace {

// Used by the DXF writer and the DXF reader alike; a change on one side alone makes filed sections
// unreadable.
constexpr const wchar_t* kSubclassMarker = L"AcDbBlock1PtParameter";
// Group code of the point in the instance data; loadInstanceData refuses an item that
// saveInstanceData would not have written with it.
constexpr int kPointItem = 10;

struct Output {
  const wchar_t* name;
  // A plain function pointer, which works because the lambdas in the table capture nothing.
  double (*value)(const PzDbBlock1PtParameterImpl&);
};

// The row order is the order in which getConnectionNames lists the outputs. The deltas are
// measured from the current point: with a current x of 2 and an updated x of 5, XDelta is 3, and
// it drops to 0 once graphEvalEnd has run.
const Output kOutputs[] = {
    {L"X", [](const PzDbBlock1PtParameterImpl& p) { return p.point.x; }},
    {L"Y", [](const PzDbBlock1PtParameterImpl& p) { return p.point.y; }},
    {L"UpdatedX", [](const PzDbBlock1PtParameterImpl& p) { return p.updatedPoint.x; }},
    {L"UpdatedY", [](const PzDbBlock1PtParameterImpl& p) { return p.updatedPoint.y; }},
    {L"XDelta", [](const PzDbBlock1PtParameterImpl& p) { return p.updatedPoint.x - p.point.x; }},
    {L"YDelta", [](const PzDbBlock1PtParameterImpl& p) { return p.updatedPoint.y - p.point.y; }},
};

/// Current and updated point at the definition point, as after a read that
/// carries no evaluated state; for the implementation and its filed value
/// alike.
template <class Points> void collapseOntoDefinition(Points& p) {
  // With both points equal, hasPendingChange answers false and the deltas are 0. A template serves
  // here because the two classes share member names but no base.
  p.point = p.updatedPoint = p.definitionPoint;
}

// The section as filed: (point definition)(X, Y property infos)(int32 grip
// id), then for every DWG filer but the drawing-file filer the updated and
// the current point; DXF 1010, 93, (170, 91, 301) and (171, 92, 302).
struct OnePointData {
  // Starts from the values the parameter holds, so a DXF section that lacks a code leaves that
  // value as it was when copyInto writes everything back.
  explicit OnePointData(const PzDbBlock1PtParameterImpl& impl)
      : definitionPoint(impl.definitionPoint), xPropertyInfo(impl.xPropertyInfo),
        yPropertyInfo(impl.yPropertyInfo), gripId(impl.gripId), updatedPoint(impl.updatedPoint),
        point(impl.point) {}
  // Writes every member, read or not. A new filed value therefore needs its place in the
  // constructor, here, in both readers and in both writers.
  void copyInto(PzDbBlock1PtParameterImpl& impl) const {
    impl.definitionPoint = definitionPoint;
    impl.xPropertyInfo = xPropertyInfo;
    impl.yPropertyInfo = yPropertyInfo;
    impl.gripId = gripId;
    impl.updatedPoint = updatedPoint;
    impl.point = point;
  }
  // DWG data carries no codes, so the order of these reads must stay that of dwgOutFields.
  void readDwg(PzDbDwgFiler* filer) {
    definitionPoint = filer->rdPoint3d();
    xPropertyInfo.dwgIn(filer);
    yPropertyInfo.dwgIn(filer);
    // The writer casts the unsigned id to a signed 32-bit value and this cast undoes it:
    // 0xFFFFFFFF is filed as -1 and comes back as 0xFFFFFFFF.
    gripId = static_cast<unsigned>(filer->rdInt32());
    // The drawing file holds nothing more of this section. Reading on would take the data that
    // follows for points and shift every later read.
    if (filer->filerType() == PzDb::kFileFiler) {
      collapseOntoDefinition(*this);
      return;
    }
    updatedPoint = filer->rdPoint3d();
    point = filer->rdPoint3d();
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 93:
      gripId = wrap.rdUInt32();
      break;
    case 170:
      // The code 170 that led here is already taken, but the property info reads its whole group
      // starting with that item, so it goes back first. Code 171 below works the same way.
      wrap.pushBackItem();
      xPropertyInfo.dxfIn(wrap.filer(), 170, 91, 301);
      break;
    case 171:
      wrap.pushBackItem();
      yPropertyInfo.dxfIn(wrap.filer(), 171, 92, 302);
      break;
    case 1010:
      definitionPoint = wrap.rdPoint3d();
      break;
    // An unknown code is passed over without failing the section.
    default:
      break;
    }
    return Pzen::eOk;
  }
  PzGePoint3d definitionPoint;
  PzDbBlockParameter::PropertyInfo xPropertyInfo;
  PzDbBlockParameter::PropertyInfo yPropertyInfo;
  unsigned gripId;
  PzGePoint3d updatedPoint;
  PzGePoint3d point;
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlock1PtParameter

PzDbBlock1PtParameter::PzDbBlock1PtParameter(PzDbSystemInternals* impl)
    : PzDbBlockParameter(impl) {}
PzDbBlock1PtParameter::~PzDbBlock1PtParameter() = default;

// The base ends its evaluation before the point is committed. Until then the current point still
// holds the position from before the edit, which the deltas and hasPendingChange need.
void PzDbBlock1PtParameter::graphEvalEnd(bool activatedFrom) {
  PzDbBlockParameter::graphEvalEnd(activatedFrom);
  PzDbBlock1PtParameterImpl* impl = implOf<PzDbBlock1PtParameterImpl>(this);
  impl->point = impl->updatedPoint;
}

unsigned PzDbBlock1PtParameter::getGripId() const {
  assertReadEnabled();
  return implOf<PzDbBlock1PtParameterImpl>(this)->gripId;
}

// Stores the id and nothing else; the grip it names moves at the next updateConnections.
void PzDbBlock1PtParameter::setGripId(unsigned gripId) {
  assertWriteEnabled();
  implOf<PzDbBlock1PtParameterImpl>(this)->gripId = gripId;
}

void PzDbBlock1PtParameter::setPropertyInfo(const PropertyInfo& info, const int& index) {
  assertWriteEnabled();
  PzDbBlock1PtParameterImpl* impl = implOf<PzDbBlock1PtParameterImpl>(this);
  if (index == 0)
    impl->xPropertyInfo.copyFrom(info);
  else if (index == 1)
    impl->yPropertyInfo.copyFrom(info);
}

PzGePoint3d PzDbBlock1PtParameter::definitionPoint() const {
  assertReadEnabled();
  return implOf<PzDbBlock1PtParameterImpl>(this)->definitionPoint;
}

void PzDbBlock1PtParameter::setDefinitionPoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbBlock1PtParameterImpl>(this)->definitionPoint = point;
}

PzGePoint3d PzDbBlock1PtParameter::point() const {
  assertReadEnabled();
  return implOf<PzDbBlock1PtParameterImpl>(this)->point;
}

void PzDbBlock1PtParameter::setPoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbBlock1PtParameterImpl>(this)->point = point;
}

PzGePoint3d PzDbBlock1PtParameter::updatedPoint() const {
  assertReadEnabled();
  return implOf<PzDbBlock1PtParameterImpl>(this)->updatedPoint;
}

// Stores the point without moving the grip, unlike transformBy, which ends with updateConnections.
void PzDbBlock1PtParameter::setUpdatedPoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbBlock1PtParameterImpl>(this)->updatedPoint = point;
}

// The access check sits inside the try block, so a PzError from it ends as null just like one from
// the graph lookup.
PzSmartPtr<PzDbBlockGrip> PzDbBlock1PtParameter::getAssociatedGrip(PzDb::OpenMode mode) const {
  try {
    assertReadEnabled();
    PzSmartPtr<PzDbEvalGraph> graph = pzdyn::owningGraphOf(this);
    return pzdyn::gripNodeOf(graph.get(), implOf<PzDbBlock1PtParameterImpl>(this)->gripId, mode);
  } catch (const PzError&) {
    return nullptr;
  }
}

Pzen::ErrorStatus PzDbBlock1PtParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlock1PtParameterImpl* impl = implOf<PzDbBlock1PtParameterImpl>(this);
  // The base call is an argument, so the parameter part is filed before this section starts, and
  // its status goes into writeDwgSection.
  return pzdyn::writeDwgSection(PzDbBlockParameter::dwgOutFields(filer), filer, [&] {
    filer->wrPoint3d(impl->definitionPoint);
    impl->xPropertyInfo.dwgOut(filer);
    impl->yPropertyInfo.dwgOut(filer);
    filer->wrInt32(static_cast<std::int32_t>(impl->gripId));
    // The same test as in OnePointData::readDwg; the two must change together.
    if (filer->filerType() != PzDb::kFileFiler) {
      filer->wrPoint3d(impl->updatedPoint);
      filer->wrPoint3d(impl->point);
    }
  });
}

Pzen::ErrorStatus PzDbBlock1PtParameter::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<OnePointData>(PzDbBlockParameter::dwgInFields(filer), filer,
                                             *implOf<PzDbBlock1PtParameterImpl>(this));
}

Pzen::ErrorStatus PzDbBlock1PtParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlock1PtParameterImpl* impl = implOf<PzDbBlock1PtParameterImpl>(this);
  // Neither the updated nor the current point is written, which is why dxfInFields has to rebuild
  // both.
  return pzdyn::writeDxfSection(PzDbBlockParameter::dxfOutFields(filer), filer, kSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  wrap.wrPoint3d(1010, impl->definitionPoint);
                                  wrap.wrUInt32(93, impl->gripId);
                                  impl->xPropertyInfo.dxfOut(filer, 170, 91, 301);
                                  impl->yPropertyInfo.dxfOut(filer, 171, 92, 302);
                                });
}

Pzen::ErrorStatus PzDbBlock1PtParameter::dxfInFields(PzDbDxfFiler* filer) {
  PzDbBlock1PtParameterImpl* impl = implOf<PzDbBlock1PtParameterImpl>(this);
  Pzen::ErrorStatus status = pzdyn::readDxfSection<OnePointData>(
      PzDbBlockParameter::dxfInFields(filer), filer, kSubclassMarker, *impl);
  // The copied-back data still carries the old updated and current points, since DXF has no codes
  // for them. They are replaced only after a good read, when the definition point is the new one.
  if (status == Pzen::eOk)
    collapseOntoDefinition(*impl);
  return status;
}

// ---------------------------------------------------------------------------
// PzDbBlock1PtParameterImpl

PzDbBlock1PtParameterImpl::PzDbBlock1PtParameterImpl() = default;
PzDbBlock1PtParameterImpl::~PzDbBlock1PtParameterImpl() = default;

// Appends without clearing, so a subclass can add its own names to the same array.
void PzDbBlock1PtParameterImpl::getConnectionNames(PzArray<PzString>& names) const {
  for (const Output& output : kOutputs)
    names.append(PzString(output.name));
}

PzSmartPtr<PzResBuf>
PzDbBlock1PtParameterImpl::getConnectionValue(const PzString& connection) const {
  for (const Output& output : kOutputs)
    if (connection.equalsNoCase(output.name))
      return PzResBuf::newRb(40, output.value(*this));
  return nullptr;
}

void PzDbBlock1PtParameterImpl::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  points.append(updatedPoint);
}

// The indexes are ignored because there is a single stretch point. Going through transformBy
// applies the chaining rule and takes the grip along.
void PzDbBlock1PtParameterImpl::moveStretchPointsAt(const PzArray<int>&,
                                                    const PzGeVector3d& offset) {
  (void)transformBy(PzGeMatrix3d::translation(offset));
}

bool PzDbBlock1PtParameterImpl::loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                                                 bool keepDefinitionValues) {
  // Walks on a copy, so the caller's cursor moves only when both the header and the point item
  // were accepted.
  const PzResBuf* item = cursor;
  if (!PzDbBlockParameterImpl::loadInstanceData(element, item, keepDefinitionValues))
    return false;
  if (item->restype() != kPointItem)
    return false;
  updatedPoint = item->getPoint3d();
  // Keeping the current point preserves the distance as a delta: with a current point (0,0) and a
  // loaded point (4,0), XDelta is 4 when values are kept and 0 otherwise.
  if (!keepDefinitionValues)
    point = updatedPoint;
  cursor = item->nextRb();
  return true;
}

PzSmartPtr<PzResBuf>
PzDbBlock1PtParameterImpl::saveInstanceData(const PzDbBlockElement* element) const {
  PzSmartPtr<PzResBuf> chain = PzDbBlockParameterImpl::saveInstanceData(element);
  chain->append(PzResBuf::newRb(kPointItem, updatedPoint));
  return chain;
}

void PzDbBlock1PtParameterImpl::updateConnections() {
  // Id 0 means no grip, so the graph is not even asked for.
  if (gripId == 0)
    return;
  try {
    PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
    pzdyn::moveGripToAnchor(graph.get(), gripId, updatedPoint);
  } catch (const PzError&) {
    // Without a graph the grip stays where it was.
  }
}

// The definition point stays put. With chained actions a shift by (3,0) takes only the updated
// point from (1,1) to (4,1), which leaves an XDelta of 3 and a pending change. Without chaining
// both points move, and a delta of 0 stays 0. The grip comes last because it is placed on the
// updated point.
Pzen::ErrorStatus PzDbBlock1PtParameterImpl::transformBy(const PzGeMatrix3d& matrix) {
  updatedPoint.transformBy(matrix);
  if (!chainActions)
    point.transformBy(matrix);
  updateConnections();
  return Pzen::eOk;
}

bool PzDbBlock1PtParameterImpl::hasPendingChange() const {
  return !updatedPoint.isEqualTo(point);
}

PzDbBlockParameter::ParameterComponent
PzDbBlock1PtParameterImpl::getComponentForGrip(unsigned gripNodeId) const {
  return gripNodeId == gripId ? PzDbBlockParameter::kBaseComponent
                              : PzDbBlockParameter::kNoComponent;
}

PzGePoint3d
PzDbBlock1PtParameterImpl::definitionPointForGrip(PzDbBlockParameter::ParameterComponent) const {
  return definitionPoint;
}
