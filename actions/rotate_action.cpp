// The rotate action: construction and registration.
#include "actions/rotate_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockRotateAction, L"AcDbBlockRotateAction",
                     &PzDbBlockActionWithBasePt::desc, nullptr, 25, 55, PzDynClassKind::kConcrete,
                     L"BLOCKROTATEACTION", &pzdynPseudoConstructor<PzDbBlockRotateAction>)

const ConnectionPointInfo PzDbBlockRotateActionImpl::kRotationConnections[1] = {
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
