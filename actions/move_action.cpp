// The move action: construction and registration.
#include "actions/move_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockMoveAction, L"AcDbBlockMoveAction", &PzDbBlockAction::desc, nullptr,
                     25, 55, PzDynClassKind::kConcrete, L"BLOCKMOVEACTION",
                     &pzdynPseudoConstructor<PzDbBlockMoveAction>)

const ConnectionPointInfo PzDbBlockMoveActionImpl::kConnections[2] = {{L"DeltaX", PzDb::kDwgReal},
                                                                      {L"DeltaY", PzDb::kDwgReal}};

PzDbBlockMoveAction::PzDbBlockMoveAction() : PzDbBlockAction(new PzDbBlockMoveActionImpl) {}
PzDbBlockMoveAction::PzDbBlockMoveAction(PzDbSystemInternals* impl) : PzDbBlockAction(impl) {}
PzDbBlockMoveAction::~PzDbBlockMoveAction() = default;

PzDbBlockMoveActionImpl::PzDbBlockMoveActionImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockMoveActionImpl::~PzDbBlockMoveActionImpl() = default;
