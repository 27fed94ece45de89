// The array action: construction, registration and the connection
// records by index.
#include "actions/array_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockArrayAction, L"AcDbBlockArrayAction", &PzDbBlockAction::desc, nullptr,
                     25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKARRAYACTION",
                     &pzdyn::pseudoConstructor<PzDbBlockArrayAction>)

const pzdyn::ConnectionPointInfo PzDbBlockArrayActionImpl::kConnections[4] = {
    {L"Base", PzDb::kDwgReal},
    {L"End", PzDb::kDwgReal},
    {L"UpdatedBase", PzDb::kDwgReal},
    {L"UpdatedEnd", PzDb::kDwgReal}};

PzDbBlockArrayAction::PzDbBlockArrayAction() : PzDbBlockAction(new PzDbBlockArrayActionImpl) {}
PzDbBlockArrayAction::PzDbBlockArrayAction(PzDbSystemInternals* impl) : PzDbBlockAction(impl) {}
PzDbBlockArrayAction::~PzDbBlockArrayAction() = default;

PzDbBlockArrayActionImpl::PzDbBlockArrayActionImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockArrayActionImpl::~PzDbBlockArrayActionImpl() = default;

void PzDbBlockArrayAction::getConnections(PzDbConnectionPoint& record, const int& index) const {
  assertReadEnabled();
  if (const PzDbConnectionPoint* found = pzdyn::connectionRecordAt(
          implOf<PzDbBlockArrayActionImpl>(this)->connectionPoints(), index))
    record = *found;
}

void PzDbBlockArrayAction::setConnections(const PzDbConnectionPoint& record, const int& index) {
  assertWriteEnabled();
  if (PzDbConnectionPoint* found = pzdyn::connectionRecordAt(
          implOf<PzDbBlockArrayActionImpl>(this)->connectionPoints(), index))
    *found = record;
}

PzArray<int> PzDbBlockArrayAction::drivingConnectionIndexes() const {
  return {0, 1, 2, 3};
}
