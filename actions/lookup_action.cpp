// The lookup action: construction and registration.
#include "actions/lookup_action.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockLookupAction, L"AcDbBlockLookupAction", &PzDbBlockAction::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKLOOKUPACTION",
                     &pzdyn::pseudoConstructor<PzDbBlockLookupAction>)

PzDbBlockLookupAction::PzDbBlockLookupAction() : PzDbBlockAction(new PzDbBlockLookupActionImpl) {}
PzDbBlockLookupAction::PzDbBlockLookupAction(PzDbSystemInternals* impl) : PzDbBlockAction(impl) {}
PzDbBlockLookupAction::~PzDbBlockLookupAction() = default;

PzDbBlockLookupActionImpl::PzDbBlockLookupActionImpl() = default;
PzDbBlockLookupActionImpl::~PzDbBlockLookupActionImpl() = default;

bool PzDbBlockLookupActionImpl::claimsSelection() const {
  return false;
}
