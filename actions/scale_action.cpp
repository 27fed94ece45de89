// The scale action: construction, registration and the connection
// records by index.
#include "actions/scale_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockScaleAction, L"AcDbBlockScaleAction",
                     &PzDbBlockActionWithBasePt::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKSCALEACTION", &pzdyn::pseudoConstructor<PzDbBlockScaleAction>)

const pzdyn::ConnectionPointInfo PzDbBlockScaleActionImpl::kScaleConnections[3] = {
    {L"Scale", PzDb::kDwgReal}, {L"XScale", PzDb::kDwgReal}, {L"YScale", PzDb::kDwgReal}};

PzDbBlockScaleAction::PzDbBlockScaleAction()
    : PzDbBlockActionWithBasePt(new PzDbBlockScaleActionImpl) {}
PzDbBlockScaleAction::PzDbBlockScaleAction(PzDbSystemInternals* impl)
    : PzDbBlockActionWithBasePt(impl) {}
PzDbBlockScaleAction::~PzDbBlockScaleAction() = default;

PzDbBlockScaleActionImpl::PzDbBlockScaleActionImpl() {
  nameConnections(scaleConnections, kScaleConnections);
}
PzDbBlockScaleActionImpl::~PzDbBlockScaleActionImpl() = default;

namespace {

/// The record getConnections numbers `index`: the base point's two, then
/// this action's own; null for any other index.
PzDbConnectionPoint* connectionRecord(const PzDbBlockScaleAction* action, int index) {
  PzDbBlockScaleActionImpl* impl = implOf<PzDbBlockScaleActionImpl>(action);
  if (index < 2)
    return pzdyn::connectionRecordAt(impl->basePointConnections, index);
  return pzdyn::connectionRecordAt(impl->scaleConnections, index - 2);
}

} // namespace

void PzDbBlockScaleAction::getConnections(PzDbConnectionPoint& record, const int& index) const {
  assertReadEnabled();
  if (const PzDbConnectionPoint* found = connectionRecord(this, index))
    record = *found;
}

void PzDbBlockScaleAction::setConnections(const PzDbConnectionPoint& record, const int& index) {
  assertWriteEnabled();
  if (PzDbConnectionPoint* found = connectionRecord(this, index))
    *found = record;
}

PzArray<int> PzDbBlockScaleAction::drivingConnectionIndexes() const {
  return {0, 1, 2, 3, 4};
}

bool PzDbBlockScaleActionImpl::historyRequired() const {
  return true;
}
