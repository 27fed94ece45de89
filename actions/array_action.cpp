// The array action: construction and registration.
#include "actions/array_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockArrayAction, L"AcDbBlockArrayAction", &PzDbBlockAction::desc, nullptr,
                     25, 55, PzDynClassKind::kConcrete, L"BLOCKARRAYACTION",
                     &pzdynPseudoConstructor<PzDbBlockArrayAction>)

const ConnectionPointInfo PzDbBlockArrayActionImpl::kConnections[4] = {
    {L"Base", PzDb::kDwgReal},
    {L"End", PzDb::kDwgReal},
    {L"UpdatedBase", PzDb::kDwgReal},
    {L"UpdatedEnd", PzDb::kDwgReal}};

PzDbBlockArrayAction::PzDbBlockArrayAction() : PzDbBlockAction(new PzDbBlockArrayActionImpl) {}
PzDbBlockArrayAction::PzDbBlockArrayAction(PzDbSystemInternals* impl) : PzDbBlockAction(impl) {}
PzDbBlockArrayAction::~PzDbBlockArrayAction() = default;

PzDbBlockArrayActionImpl::PzDbBlockArrayActionImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockArrayActionImpl::~PzDbBlockArrayActionImpl() = default;
