// The dynamic blocks service as evaluation reaches it.
#include "framework/alternate_evaluation.h"

#include "pzbase/registry.h"
#include "pzdb/dyn_blocks_tools.h"

namespace pzdyn {

PzDynBlocksSvr* dynBlocksService() {
  return dynamic_cast<PzDynBlocksSvr*>(pzrxSysRegistry()->getAt(kDynBlocksServiceKey));
}

bool alternateEvaluationInUse() {
  PzDynBlocksSvr* service = dynBlocksService();
  return service && service->useAlternateEvaluation();
}

} // namespace pzdyn
