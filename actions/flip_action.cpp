// The flip action: construction, registration and the connection
// records by index.
#include "actions/flip_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockFlipAction, L"AcDbBlockFlipAction", &PzDbBlockAction::desc, nullptr,
                     25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKFLIPACTION",
                     &pzdyn::pseudoConstructor<PzDbBlockFlipAction>)

const pzdyn::ConnectionPointInfo PzDbBlockFlipActionImpl::kConnections[4] = {
    {L"Flip", PzDb::kDwgInt16},
    {L"UpdatedFlip", PzDb::kDwgInt16},
    {L"Base", PzDb::kDwgInt16},
    {L"End", PzDb::kDwgInt16}};

PzDbBlockFlipAction::PzDbBlockFlipAction() : PzDbBlockAction(new PzDbBlockFlipActionImpl) {}
PzDbBlockFlipAction::PzDbBlockFlipAction(PzDbSystemInternals* impl) : PzDbBlockAction(impl) {}
PzDbBlockFlipAction::~PzDbBlockFlipAction() = default;

PzDbBlockFlipActionImpl::PzDbBlockFlipActionImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockFlipActionImpl::~PzDbBlockFlipActionImpl() = default;

bool PzDbBlockFlipActionImpl::claimsSelection() const {
  return false;
}

void PzDbBlockFlipAction::getConnections(PzDbConnectionPoint& record, const int& index) const {
  assertReadEnabled();
  if (const PzDbConnectionPoint* found = pzdyn::connectionRecordAt(
          implOf<PzDbBlockFlipActionImpl>(this)->connectionPoints(), index))
    record = *found;
}

void PzDbBlockFlipAction::setConnections(const PzDbConnectionPoint& record, const int& index) {
  assertWriteEnabled();
  if (PzDbConnectionPoint* found = pzdyn::connectionRecordAt(
          implOf<PzDbBlockFlipActionImpl>(this)->connectionPoints(), index))
    *found = record;
}

PzArray<int> PzDbBlockFlipAction::drivingConnectionIndexes() const {
  return {0, 1, 2, 3};
}
