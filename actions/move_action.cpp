// The move action: construction, registration and the connection
// records by index.
#include "actions/move_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockMoveAction, L"AcDbBlockMoveAction", &PzDbBlockAction::desc, nullptr,
                     25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKMOVEACTION",
                     &pzdyn::pseudoConstructor<PzDbBlockMoveAction>)

const pzdyn::ConnectionPointInfo PzDbBlockMoveActionImpl::kConnections[2] = {
    {L"DeltaX", PzDb::kDwgReal}, {L"DeltaY", PzDb::kDwgReal}};

PzDbBlockMoveAction::PzDbBlockMoveAction() : PzDbBlockAction(new PzDbBlockMoveActionImpl) {}
PzDbBlockMoveAction::PzDbBlockMoveAction(PzDbSystemInternals* impl) : PzDbBlockAction(impl) {}
PzDbBlockMoveAction::~PzDbBlockMoveAction() = default;

PzDbBlockMoveActionImpl::PzDbBlockMoveActionImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockMoveActionImpl::~PzDbBlockMoveActionImpl() = default;

void PzDbBlockMoveAction::getConnections(PzDbConnectionPoint& record, const int& index) const {
  assertReadEnabled();
  if (const PzDbConnectionPoint* found = pzdyn::connectionRecordAt(
          implOf<PzDbBlockMoveActionImpl>(this)->connectionPoints(), index))
    record = *found;
}

void PzDbBlockMoveAction::setConnections(const PzDbConnectionPoint& record, const int& index) {
  assertWriteEnabled();
  if (PzDbConnectionPoint* found = pzdyn::connectionRecordAt(
          implOf<PzDbBlockMoveActionImpl>(this)->connectionPoints(), index))
    *found = record;
}

PzArray<int> PzDbBlockMoveAction::drivingConnectionIndexes() const {
  return {0};
}
