// The module's dynamic-blocks service, published in the system registry
// under "PzDynBlocksSvr" while the module is started. The module itself
// asks it one question, useAlternateEvaluation, through
// alternateEvaluationInUse (framework/alternate_evaluation.h).
#pragma once

#include "framework/rx_members.h"
#include "pzdb/dyn_blocks_tools.h"

class PZDYN_API PzDynBlocksSvrImpl : public PzDynBlocksSvr {
  PZDYN_DECLARE_MEMBERS(PzDynBlocksSvrImpl)
public:
  PzDynBlocksSvrImpl();
  ~PzDynBlocksSvrImpl() override;

  /// The property's node id and a copy of its descriptor; true.
  bool getPropertyInfo(const PzDbDynBlockReferenceProperty& property, unsigned& nodeId,
                       PzDbBlkParamPropertyDescriptor& descriptor) override;
  /// The property's parameter in the reference's working graph (its
  /// propertyParameter); null when there is none.
  PzSmartPtr<PzDbBlockParameter>
  getPropertyParameter(const PzDbDynBlockReferenceProperty& property) override;
  /// Stores the callback; null removes it.
  void setAlternateEvaluationCallback(AlternateEvaluationCallback callback) override;
  /// The callback's answer when one is installed, else false.
  bool useAlternateEvaluation() override;

private:
  bool m_defaultAlternateEvaluation = false;
  AlternateEvaluationCallback m_alternateEvaluationCallback = nullptr;
};
