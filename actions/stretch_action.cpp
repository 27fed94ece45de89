// The stretch action: construction, registration and the connection
// records by index.
#include "actions/stretch_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockStretchAction, L"AcDbBlockStretchAction", &PzDbBlockAction::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKSTRETCHACTION",
                     &pzdyn::pseudoConstructor<PzDbBlockStretchAction>)

const pzdyn::ConnectionPointInfo PzDbBlockStretchActionImpl::kConnections[2] = {
    {L"DeltaX", PzDb::kDwgReal}, {L"DeltaY", PzDb::kDwgReal}};

PzDbBlockStretchAction::PzDbBlockStretchAction()
    : PzDbBlockAction(new PzDbBlockStretchActionImpl) {}
PzDbBlockStretchAction::PzDbBlockStretchAction(PzDbSystemInternals* impl) : PzDbBlockAction(impl) {}
PzDbBlockStretchAction::~PzDbBlockStretchAction() = default;

PzDbBlockStretchActionImpl::PzDbBlockStretchActionImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockStretchActionImpl::~PzDbBlockStretchActionImpl() = default;

void PzDbBlockStretchAction::getConnections(PzDbConnectionPoint& record, const int& index) const {
  assertReadEnabled();
  if (const PzDbConnectionPoint* found = pzdyn::connectionRecordAt(
          implOf<PzDbBlockStretchActionImpl>(this)->connectionPoints(), index))
    record = *found;
}

void PzDbBlockStretchAction::setConnections(const PzDbConnectionPoint& record, const int& index) {
  assertWriteEnabled();
  if (PzDbConnectionPoint* found = pzdyn::connectionRecordAt(
          implOf<PzDbBlockStretchActionImpl>(this)->connectionPoints(), index))
    *found = record;
}

PzArray<int> PzDbBlockStretchAction::drivingConnectionIndexes() const {
  return {0, 1};
}
