// The stretch action: construction and registration.
#include "actions/stretch_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockStretchAction, L"AcDbBlockStretchAction", &PzDbBlockAction::desc,
                     nullptr, 25, 55, PzDynClassKind::kConcrete, L"BLOCKSTRETCHACTION",
                     &pzdynPseudoConstructor<PzDbBlockStretchAction>)

const ConnectionPointInfo PzDbBlockStretchActionImpl::kConnections[2] = {
    {L"DeltaX", PzDb::kDwgReal}, {L"DeltaY", PzDb::kDwgReal}};

PzDbBlockStretchAction::PzDbBlockStretchAction()
    : PzDbBlockAction(new PzDbBlockStretchActionImpl) {}
PzDbBlockStretchAction::PzDbBlockStretchAction(PzDbSystemInternals* impl) : PzDbBlockAction(impl) {}
PzDbBlockStretchAction::~PzDbBlockStretchAction() = default;

PzDbBlockStretchActionImpl::PzDbBlockStretchActionImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockStretchActionImpl::~PzDbBlockStretchActionImpl() = default;
