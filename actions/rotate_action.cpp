// The rotate action: construction, registration and the connection
// records by index.
#include "actions/rotate_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockRotateAction, L"AcDbBlockRotateAction",
                     &PzDbBlockActionWithBasePt::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKROTATEACTION", &pzdyn::pseudoConstructor<PzDbBlockRotateAction>)

const pzdyn::ConnectionPointInfo PzDbBlockRotateActionImpl::kRotationConnections[1] = {
    {L"DeltaRotation", PzDb::kDwgReal}};

PzDbBlockRotateAction::PzDbBlockRotateAction()
    : PzDbBlockActionWithBasePt(new PzDbBlockRotateActionImpl) {}
PzDbBlockRotateAction::PzDbBlockRotateAction(PzDbSystemInternals* impl)
    : PzDbBlockActionWithBasePt(impl) {}
PzDbBlockRotateAction::~PzDbBlockRotateAction() = default;

PzDbBlockRotateActionImpl::PzDbBlockRotateActionImpl() {
  nameConnections(std::span(&rotationConnection, 1), kRotationConnections);
}
PzDbBlockRotateActionImpl::~PzDbBlockRotateActionImpl() = default;

namespace {

/// The record getConnections numbers `index`: the base point's two, then
/// this action's own; null for any other index.
PzDbConnectionPoint* connectionRecord(const PzDbBlockRotateAction* action, int index) {
  PzDbBlockRotateActionImpl* impl = implOf<PzDbBlockRotateActionImpl>(action);
  if (index < 2)
    return pzdyn::connectionRecordAt(impl->basePointConnections, index);
  return pzdyn::connectionRecordAt(std::span(&impl->rotationConnection, 1), index - 2);
}

} // namespace

void PzDbBlockRotateAction::getConnections(PzDbConnectionPoint& record, const int& index) const {
  assertReadEnabled();
  if (const PzDbConnectionPoint* found = connectionRecord(this, index))
    record = *found;
}

void PzDbBlockRotateAction::setConnections(const PzDbConnectionPoint& record, const int& index) {
  assertWriteEnabled();
  if (PzDbConnectionPoint* found = connectionRecord(this, index))
    *found = record;
}

PzArray<int> PzDbBlockRotateAction::drivingConnectionIndexes() const {
  return {0, 1, 2};
}
