// The dynamic-blocks service.
#include "references/dyn_blocks_service.h"

#include "framework/block_parameter.h"
#include "references/reference_property.h"

#include "framework/block_parameter.h"
#include "framework/property_descriptor.h"

// Gives access to the node, descriptor and parameter behind a dynamic block property, and decides
// whether alternate evaluation is in use.
PZDYN_DEFINE_MEMBERS(PzDynBlocksSvrImpl, L"PzDynBlocksSvrImpl", nullptr, L"PzDynBlocksSvr", 0, 0,
                     pzdyn::ClassKind::kShort, nullptr, nullptr)

PzDynBlocksSvrImpl::PzDynBlocksSvrImpl() = default;
PzDynBlocksSvrImpl::~PzDynBlocksSvrImpl() = default;

bool PzDynBlocksSvrImpl::getPropertyInfo(const PzDbDynBlockReferenceProperty& property,
                                         unsigned& nodeId,
                                         PzDbBlkParamPropertyDescriptor& descriptor) {
  // Stays 0 if the call below does not set it; the result is true either way.
  int id = 0;
  (void)property.impl().getPropertyInfo(id, descriptor);
  nodeId = static_cast<unsigned>(id);
  return true;
}

PzSmartPtr<PzDbBlockParameter>
PzDynBlocksSvrImpl::getPropertyParameter(const PzDbDynBlockReferenceProperty& property) {
  return property.impl().propertyParameter();
}

void PzDynBlocksSvrImpl::setAlternateEvaluationCallback(AlternateEvaluationCallback callback) {
  m_alternateEvaluationCallback = callback;
}

bool PzDynBlocksSvrImpl::useAlternateEvaluation() {
  // Asked afresh on each call and handed this service, so its answer may change between calls. The
  // default counts only while no callback is installed.
  if (m_alternateEvaluationCallback)
    return m_alternateEvaluationCallback(this);
  return m_defaultAlternateEvaluation;
}
