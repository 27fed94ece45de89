// The angle-offset and base-point action bases: construction,
// registration and the base-point records by index.
#include "actions/action_bases.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockActionWithBasePt, L"AcDbBlockActionWithBasePt",
                     &PzDbBlockAction::desc, nullptr, 25, 55, pzdyn::ClassKind::kAbstract, nullptr,
                     nullptr)

KuDbBlockAngleOffsetActionImpl::KuDbBlockAngleOffsetActionImpl() = default;
KuDbBlockAngleOffsetActionImpl::~KuDbBlockAngleOffsetActionImpl() = default;

PzDbBlockActionWithBasePt::PzDbBlockActionWithBasePt(PzDbSystemInternals* impl)
    : PzDbBlockAction(impl) {}
PzDbBlockActionWithBasePt::~PzDbBlockActionWithBasePt() = default;

void PzDbBlockActionWithBasePt::getConnections(PzDbConnectionPoint& record,
                                               const int& index) const {
  assertReadEnabled();
  if (const PzDbConnectionPoint* found = pzdyn::connectionRecordAt(
          implOf<PzDbBlockActionWithBasePtImpl>(this)->basePointConnections, index))
    record = *found;
}

void PzDbBlockActionWithBasePt::setConnections(const PzDbConnectionPoint& record,
                                               const int& index) {
  assertWriteEnabled();
  if (PzDbConnectionPoint* found = pzdyn::connectionRecordAt(
          implOf<PzDbBlockActionWithBasePtImpl>(this)->basePointConnections, index))
    *found = record;
}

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
