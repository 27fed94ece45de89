// The action base: construction and registration.
#include "framework/block_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockAction, L"AcDbBlockAction", &PzDbBlockElement::desc, nullptr, 25, 55,
                     pzdyn::ClassKind::kAbstract, nullptr, nullptr)

PzDbBlockAction::PzDbBlockAction(PzDbSystemInternals* impl) : PzDbBlockElement(impl) {}
PzDbBlockAction::~PzDbBlockAction() = default;

PzDbBlockActionImpl::PzDbBlockActionImpl() = default;
PzDbBlockActionImpl::~PzDbBlockActionImpl() = default;
