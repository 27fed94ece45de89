// The angle-offset and base-point action bases: registration, instance
// data, transforms, the base point computed from its connections, the
// base-point records by index, and the DWG and DXF data.
#include "actions/action_bases.h"

#include "framework/eval_graph.h"
#include "framework/section_reader.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <cmath>
#include <numbers>
#include <optional>

PZDYN_DEFINE_MEMBERS(PzDbBlockActionWithBasePt, L"AcDbBlockActionWithBasePt",
                     &PzDbBlockAction::desc, nullptr, 25, 55, pzdyn::ClassKind::kAbstract, nullptr,
                     nullptr)

namespace {

constexpr const wchar_t* kBasePointMarker = L"AcDbBlockActionWithBasePt";
constexpr int kAngleItem = 40;
constexpr int kPointItem = 10;

/// The item the cursor stands on after the instance-data header of
/// `element`, when it has `type`; null otherwise.
const PzResBuf* itemAfterHeader(PzDbBlockElementImpl& impl, PzDbBlockElement* element,
                                const PzResBuf* cursor, bool keepDefinitionValues, int type) {
  const PzResBuf* item = cursor;
  if (!impl.PzDbBlockElementImpl::loadInstanceData(element, item, keepDefinitionValues))
    return nullptr;
  return item && item->restype() == type ? item : nullptr;
}

/// The base point after a read: a dependent base point puts its updated
/// base point on the filed one.
template <class Points> void followDependentBasePoint(Points& p) {
  if (p.dependent)
    p.updatedBasePoint = p.basePoint;
}

// The base-point section as filed: (point base point)(the two records)(bool
// not dependent)(point offset), then for every filer but the drawing-file
// filer (point updated base point); DXF the records' run, 1011, 280 and
// 1012.
struct BasePointData {
  explicit BasePointData(const PzDbBlockActionWithBasePtImpl& impl)
      : records(impl.basePointConnections), basePoint(impl.basePoint), dependent(impl.dependent),
        offset(impl.offset), updatedBasePoint(impl.updatedBasePoint) {}
  void copyInto(PzDbBlockActionWithBasePtImpl& impl) const {
    impl.basePointConnections = records;
    impl.basePoint = basePoint;
    impl.dependent = dependent;
    impl.offset = offset;
    impl.updatedBasePoint = updatedBasePoint;
  }
  void readDwg(PzDbDwgFiler* filer) {
    basePoint = filer->rdPoint3d();
    pzdyn::dwgInConnectionPoints(filer, records);
    dependent = !filer->rdBool();
    offset = filer->rdPoint3d();
    if (filer->filerType() == PzDb::kFileFiler)
      followDependentBasePoint(*this);
    else
      updatedBasePoint = filer->rdPoint3d();
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 92:
    case 93:
    case 301:
    case 302:
      // The records' run only as the section's first items.
      if (!recordsRead) {
        wrap.pushBackItem();
        pzdyn::dxfInConnectionPoints(wrap.filer(), records);
      }
      break;
    case 280:
      dependent = wrap.rdInt8() == 0;
      break;
    case 1011:
      basePoint = wrap.rdPoint3d();
      break;
    case 1012:
      offset = wrap.rdPoint3d();
      break;
    default:
      break;
    }
    recordsRead = true;
    return Pzen::eOk;
  }

  std::array<PzDbConnectionPoint, 2> records;
  PzGePoint3d basePoint;
  bool dependent;
  PzGePoint3d offset;
  PzGePoint3d updatedBasePoint;
  bool recordsRead = false;
};

} // namespace

// ---------------------------------------------------------------------------
// The angle-offset base

namespace pzdyn {

std::optional<std::array<double, 2>>
connectedDeltas(PzDbEvalGraph* graph, std::span<const PzDbConnectionPoint, 2> records) {
  std::array<double, 2> deltas{};
  for (std::size_t i = 0; i < deltas.size(); ++i) {
    const std::optional<double> delta = connectedNumber(graph, records[i]);
    if (!delta)
      return std::nullopt;
    deltas[i] = *delta;
  }
  return deltas;
}

PzGeVector3d angleOffsetDisplacement(const KuDbBlockAngleOffsetActionImpl& action, double dx,
                                     double dy, std::int32_t distanceType) {
  if (distanceType == PzDbBlockAction::kX)
    dy = 0.0;
  else if (distanceType == PzDbBlockAction::kY)
    dx = 0.0;
  dx *= action.distanceMultiplier;
  dy *= action.distanceMultiplier;
  const double c = std::cos(action.updatedAngleOffset);
  const double s = std::sin(action.updatedAngleOffset);
  return PzGeVector3d(c * dx - s * dy, s * dx + c * dy, 0.0);
}

std::optional<double> connectedNumber(PzDbEvalGraph* graph, const PzDbConnectionPoint& record) {
  if (!graph)
    return std::nullopt;
  PzSmartPtr<PzDbEvalExpr> node = PzDbEvalGraphShadow(graph).getNode(record.nodeId, PzDb::kForRead);
  if (!node)
    return std::nullopt;
  const PzDbEvalConnectable* connectable = PzDbEvalConnectable::cast(node.get());
  if (!connectable)
    throw PzError_NotThatKindOfClass(node->isA(), PzDbEvalConnectable::desc());
  return outputNumber(*connectable, record.sourceName);
}

std::optional<double> outputNumber(const PzDbEvalConnectable& node, const PzString& output) {
  PzDbEvalVariant value;
  double number = 0.0;
  if (node.getConnectionValue(output, value) != Pzen::eOk || value.getValue(number) != Pzen::eOk)
    return std::nullopt;
  return number;
}

AngleOffsetData::AngleOffsetData(const KuDbBlockAngleOffsetActionImpl& impl)
    : distanceMultiplier(impl.distanceMultiplier), angleOffset(impl.angleOffset),
      updatedAngleOffset(impl.updatedAngleOffset) {}

void AngleOffsetData::copyInto(KuDbBlockAngleOffsetActionImpl& impl) const {
  impl.distanceMultiplier = distanceMultiplier;
  impl.angleOffset = angleOffset;
  impl.updatedAngleOffset = updatedAngleOffset;
}

void AngleOffsetData::readDwg(PzDbDwgFiler* filer) {
  distanceMultiplier = filer->rdDouble();
  angleOffset = filer->rdDouble();
  updatedAngleOffset = filer->filerType() == PzDb::kFileFiler ? angleOffset : filer->rdDouble();
}

bool AngleOffsetData::readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
  if (code == 140)
    distanceMultiplier = wrap.rdDouble();
  else if (code == 141)
    angleOffset = updatedAngleOffset = wrap.rdDouble();
  else
    return false;
  return true;
}

DeltaSectionData::DeltaSectionData(const DeltaActionImpl& impl, std::int32_t type)
    : angleOffsets(impl), distanceType(type) {
  std::copy(impl.connectionPoints().begin(), impl.connectionPoints().end(), records.begin());
}

void DeltaSectionData::copyInto(DeltaActionImpl& impl, std::int32_t& type) const {
  std::copy(records.begin(), records.end(), impl.connectionPoints().begin());
  angleOffsets.copyInto(impl);
  type = distanceType;
}

void DeltaSectionData::readDwgRecords(PzDbDwgFiler* filer) {
  dwgInConnectionPoints(filer, records);
}

void DeltaSectionData::readDwgSettings(PzDbDwgFiler* filer) {
  angleOffsets.readDwg(filer);
  distanceType = filer->rdInt8();
}

bool DeltaSectionData::readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
  switch (code) {
  case 92:
  case 93:
  case 301:
  case 302:
    wrap.pushBackItem();
    dxfInConnectionPoints(wrap.filer(), records);
    return true;
  case 280:
    distanceType = wrap.rdInt8();
    return true;
  default:
    return angleOffsets.readDxfItem(wrap, code);
  }
}

} // namespace pzdyn

KuDbBlockAngleOffsetActionImpl::KuDbBlockAngleOffsetActionImpl() = default;
KuDbBlockAngleOffsetActionImpl::~KuDbBlockAngleOffsetActionImpl() = default;

bool KuDbBlockAngleOffsetActionImpl::hasInstanceData() const {
  return true;
}

bool KuDbBlockAngleOffsetActionImpl::loadInstanceData(PzDbBlockElement* element,
                                                      const PzResBuf*& cursor,
                                                      bool keepDefinitionValues) {
  const PzResBuf* item = itemAfterHeader(*this, element, cursor, keepDefinitionValues, kAngleItem);
  if (!item)
    return false;
  updatedAngleOffset = item->getDouble();
  cursor = item;
  return true;
}

PzSmartPtr<PzResBuf>
KuDbBlockAngleOffsetActionImpl::saveInstanceData(const PzDbBlockElement* element) const {
  PzSmartPtr<PzResBuf> chain = PzDbBlockActionImpl::saveInstanceData(element);
  chain->append(PzResBuf::newRb(kAngleItem, updatedAngleOffset));
  return chain;
}

Pzen::ErrorStatus KuDbBlockAngleOffsetActionImpl::transformBy(const PzGeMatrix3d& matrix) {
  if (matrix.det() < 0.0)
    updatedAngleOffset = 2.0 * std::numbers::pi - updatedAngleOffset;
  return Pzen::eOk;
}

void KuDbBlockAngleOffsetActionImpl::dwgOutAngleOffsetFields(PzDbDwgFiler* filer) const {
  filer->wrDouble(distanceMultiplier);
  filer->wrDouble(angleOffset);
  if (filer->filerType() != PzDb::kFileFiler)
    filer->wrDouble(updatedAngleOffset);
}

void KuDbBlockAngleOffsetActionImpl::dxfOutAngleOffsetFields(PzDbDxfFiler* filer,
                                                             std::int8_t distanceType) const {
  PzDbDxfFilerWrap wrap(filer);
  wrap.wrDouble(140, distanceMultiplier);
  wrap.wrDouble(141, angleOffset);
  wrap.wrInt8(280, distanceType);
}

// ---------------------------------------------------------------------------
// PzDbBlockActionWithBasePt

PzDbBlockActionWithBasePt::PzDbBlockActionWithBasePt(PzDbSystemInternals* impl)
    : PzDbBlockAction(impl) {}
PzDbBlockActionWithBasePt::~PzDbBlockActionWithBasePt() = default;

void PzDbBlockActionWithBasePt::getConnections(PzDbConnectionPoint& record,
                                               const int& index) const {
  assertReadEnabled();
  pzdyn::getConnectionRecord(implOf<PzDbBlockActionWithBasePtImpl>(this)->basePointConnections,
                             index, record);
}

void PzDbBlockActionWithBasePt::setConnections(const PzDbConnectionPoint& record,
                                               const int& index) {
  assertWriteEnabled();
  pzdyn::setConnectionRecord(implOf<PzDbBlockActionWithBasePtImpl>(this)->basePointConnections,
                             index, record);
}

PzGePoint3d PzDbBlockActionWithBasePt::getOffset() const {
  assertReadEnabled();
  return implOf<PzDbBlockActionWithBasePtImpl>(this)->offset;
}

void PzDbBlockActionWithBasePt::setOffset(const PzGePoint3d& offset) {
  assertWriteEnabled();
  implOf<PzDbBlockActionWithBasePtImpl>(this)->offset = offset;
}

PzGePoint3d PzDbBlockActionWithBasePt::basePoint() const {
  assertReadEnabled();
  return implOf<PzDbBlockActionWithBasePtImpl>(this)->basePoint;
}

void PzDbBlockActionWithBasePt::setBasePoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  PzDbBlockActionWithBasePtImpl* impl = implOf<PzDbBlockActionWithBasePtImpl>(this);
  impl->basePoint = point;
  followDependentBasePoint(*impl);
}

bool PzDbBlockActionWithBasePt::dependent() const {
  assertReadEnabled();
  return implOf<PzDbBlockActionWithBasePtImpl>(this)->dependent;
}

void PzDbBlockActionWithBasePt::setDependent(bool dependent) {
  assertWriteEnabled();
  implOf<PzDbBlockActionWithBasePtImpl>(this)->dependent = dependent;
}

Pzen::ErrorStatus PzDbBlockActionWithBasePt::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlockActionWithBasePtImpl* impl = implOf<PzDbBlockActionWithBasePtImpl>(this);
  return pzdyn::writeDwgSection(PzDbBlockAction::dwgOutFields(filer), filer, [&] {
    filer->wrPoint3d(impl->basePoint);
    pzdyn::dwgOutConnectionPoints(filer, impl->basePointConnections);
    filer->wrBool(!impl->dependent);
    filer->wrPoint3d(impl->offset);
    if (filer->filerType() != PzDb::kFileFiler)
      filer->wrPoint3d(impl->updatedBasePoint);
  });
}

Pzen::ErrorStatus PzDbBlockActionWithBasePt::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<BasePointData>(PzDbBlockAction::dwgInFields(filer), filer,
                                              *implOf<PzDbBlockActionWithBasePtImpl>(this));
}

Pzen::ErrorStatus PzDbBlockActionWithBasePt::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlockActionWithBasePtImpl* impl = implOf<PzDbBlockActionWithBasePtImpl>(this);
  return pzdyn::writeDxfSection(PzDbBlockAction::dxfOutFields(filer), filer, kBasePointMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  pzdyn::dxfOutConnectionPoints(filer, impl->basePointConnections);
                                  wrap.wrPoint3d(1011, impl->basePoint);
                                  wrap.wrInt8(280, impl->dependent ? 0 : 1);
                                  wrap.wrPoint3d(1012, impl->offset);
                                });
}

Pzen::ErrorStatus PzDbBlockActionWithBasePt::dxfInFields(PzDbDxfFiler* filer) {
  PzDbBlockActionWithBasePtImpl* impl = implOf<PzDbBlockActionWithBasePtImpl>(this);
  Pzen::ErrorStatus status = pzdyn::readDxfSection<BasePointData>(
      PzDbBlockAction::dxfInFields(filer), filer, kBasePointMarker, *impl);
  if (status == Pzen::eOk)
    followDependentBasePoint(*impl);
  return status;
}

// ---------------------------------------------------------------------------
// PzDbBlockActionWithBasePtImpl

const pzdyn::ConnectionPointInfo PzDbBlockActionWithBasePtImpl::kBasePointConnections[2] = {
    {L"BaseX", PzDb::kDwgReal}, {L"BaseY", PzDb::kDwgReal}};

PzDbBlockActionWithBasePtImpl::PzDbBlockActionWithBasePtImpl() {
  nameConnections(basePointConnections, kBasePointConnections);
}
PzDbBlockActionWithBasePtImpl::~PzDbBlockActionWithBasePtImpl() = default;

void PzDbBlockActionWithBasePtImpl::nameConnections(
    std::span<PzDbConnectionPoint> records, std::span<const pzdyn::ConnectionPointInfo> table) {
  pzdyn::nameConnectionPoints(records, table);
}

void PzDbBlockActionWithBasePtImpl::moveStretchPointsAt(const PzArray<int>&,
                                                        const PzGeVector3d& vector) {
  if (dependent)
    updatedBasePoint += vector;
}

bool PzDbBlockActionWithBasePtImpl::loadInstanceData(PzDbBlockElement* element,
                                                     const PzResBuf*& cursor,
                                                     bool keepDefinitionValues) {
  const PzResBuf* item = itemAfterHeader(*this, element, cursor, keepDefinitionValues, kPointItem);
  if (!item)
    return false;
  updatedBasePoint = item->getPoint3d();
  cursor = item->nextRb();
  return true;
}

PzSmartPtr<PzResBuf>
PzDbBlockActionWithBasePtImpl::saveInstanceData(const PzDbBlockElement* element) const {
  PzSmartPtr<PzResBuf> chain = PzDbBlockActionImpl::saveInstanceData(element);
  chain->append(PzResBuf::newRb(kPointItem, updatedBasePoint));
  return chain;
}

Pzen::ErrorStatus PzDbBlockActionWithBasePtImpl::transformBy(const PzGeMatrix3d& matrix) {
  if (dependent)
    updatedBasePoint.transformBy(matrix);
  return Pzen::eOk;
}

void PzDbBlockActionWithBasePtImpl::updateBasePoint() {
  const PzDbConnectionPoint& xRecord = basePointConnections[0];
  const PzDbConnectionPoint& yRecord = basePointConnections[1];
  if (dependent || xRecord.nodeId == 0 || yRecord.nodeId == 0)
    return;
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  const std::optional<double> x = pzdyn::connectedNumber(graph.get(), xRecord);
  if (!x)
    return;
  const std::optional<double> y = pzdyn::connectedNumber(graph.get(), yRecord);
  if (!y)
    return;
  updatedBasePoint = PzGePoint3d(*x + offset.x, *y + offset.y, basePoint.z + offset.z);
}
