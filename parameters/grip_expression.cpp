// The grip location expression: construction and registration.
#include "parameters/grip_expression.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockGripExpr, L"AcDbBlockGripExpr", &PzDbEvalExpr::desc, nullptr, 25, 20,
                     pzdyn::ClassKind::kConcrete, L"BLOCKGRIPLOCATIONCOMPONENT",
                     &pzdyn::pseudoConstructor<PzDbBlockGripExpr>)

const pzdyn::ConnectionPointInfo PzDbBlockGripExprImpl::kConnections[1] = {
    {L"DeltaX", PzDb::kDwgReal}};

PzDbBlockGripExpr::PzDbBlockGripExpr() : PzDbEvalExpr(new PzDbBlockGripExprImpl) {}
PzDbBlockGripExpr::PzDbBlockGripExpr(PzDbSystemInternals* impl) : PzDbEvalExpr(impl) {}
PzDbBlockGripExpr::~PzDbBlockGripExpr() = default;

PzDbBlockGripExprImpl::PzDbBlockGripExprImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockGripExprImpl::~PzDbBlockGripExprImpl() = default;
