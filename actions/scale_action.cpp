// The scale action: construction and registration.
#include "actions/scale_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockScaleAction, L"AcDbBlockScaleAction",
                     &PzDbBlockActionWithBasePt::desc, nullptr, 25, 55, PzDynClassKind::kConcrete,
                     L"BLOCKSCALEACTION", &pzdynPseudoConstructor<PzDbBlockScaleAction>)

const ConnectionPointInfo PzDbBlockScaleActionImpl::kScaleConnections[3] = {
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
