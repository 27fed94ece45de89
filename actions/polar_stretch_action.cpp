// The polar stretch action: construction, registration and the connection
// records by index.
#include "actions/polar_stretch_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockPolarStretchAction, L"AcDbBlockPolarStretchAction",
                     &PzDbBlockAction::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKPOLARSTRETCHACTION",
                     &pzdyn::pseudoConstructor<PzDbBlockPolarStretchAction>)

const pzdyn::ConnectionPointInfo PzDbBlockPolarStretchActionImpl::kConnections[6] = {
    {L"DeltaX", PzDb::kDwgReal}, {L"DeltaY", PzDb::kDwgReal},      {L"Base", PzDb::kDwgReal},
    {L"End", PzDb::kDwgReal},    {L"UpdatedBase", PzDb::kDwgReal}, {L"UpdatedEnd", PzDb::kDwgReal}};

PzDbBlockPolarStretchAction::PzDbBlockPolarStretchAction()
    : PzDbBlockAction(new PzDbBlockPolarStretchActionImpl) {}
PzDbBlockPolarStretchAction::PzDbBlockPolarStretchAction(PzDbSystemInternals* impl)
    : PzDbBlockAction(impl) {}
PzDbBlockPolarStretchAction::~PzDbBlockPolarStretchAction() = default;

PzDbBlockPolarStretchActionImpl::PzDbBlockPolarStretchActionImpl()
    : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockPolarStretchActionImpl::~PzDbBlockPolarStretchActionImpl() = default;

void PzDbBlockPolarStretchAction::getConnections(PzDbConnectionPoint& record,
                                                 const int& index) const {
  assertReadEnabled();
  if (const PzDbConnectionPoint* found = pzdyn::connectionRecordAt(
          implOf<PzDbBlockPolarStretchActionImpl>(this)->connectionPoints(), index))
    record = *found;
}

void PzDbBlockPolarStretchAction::setConnections(const PzDbConnectionPoint& record,
                                                 const int& index) {
  assertWriteEnabled();
  if (PzDbConnectionPoint* found = pzdyn::connectionRecordAt(
          implOf<PzDbBlockPolarStretchActionImpl>(this)->connectionPoints(), index))
    *found = record;
}

PzArray<int> PzDbBlockPolarStretchAction::drivingConnectionIndexes() const {
  return {0, 1, 2, 3, 4, 5};
}

bool PzDbBlockPolarStretchActionImpl::historyRequired() const {
  return true;
}
