// The one switch evaluation takes from outside the module: the dynamic
// blocks service's useAlternateEvaluation. The service is found anew at
// each use under "PzDynBlocksSvr" in the system registry; the places where
// the two modes differ (the selection transform, the polar stretch, the
// scale action's base and the XY parameter's scale base) ask
// alternateEvaluationInUse, which answers "off" when there is no service,
// so that elements evaluated outside a started module work the plain way.
#pragma once

#include "framework/export.h"

class PzDynBlocksSvr;

namespace pzdyn {

/// The service under "PzDynBlocksSvr" in the system registry; null when
/// there is none or the entry is of another class. Not counted for the
/// caller.
PZDYN_API PzDynBlocksSvr* dynBlocksService();

/// The service's useAlternateEvaluation; false when no service is
/// registered.
PZDYN_API bool alternateEvaluationInUse();

} // namespace pzdyn
