// Grips anchored on a parameter's points: reaching a parameter's grip
// through its graph and moving it onto its anchor.
#include "parameters/anchored_grips.h"

#include "framework/eval_context.h"

namespace pzdyn {

PzSmartPtr<PzDbBlockGrip> gripNodeOf(PzDbEvalGraph* graph, unsigned gripId, PzDb::OpenMode mode) {
  if (!graph || gripId == 0)
    return nullptr;
  PzSmartPtr<PzDbEvalExpr> node = PzDbEvalGraphShadow(graph).getNode(gripId, mode);
  return PzSmartPtr<PzDbBlockGrip>(PzDbBlockGrip::cast(node.get()));
}

void moveGripToAnchor(PzDbEvalGraph* graph, unsigned gripId, const PzGePoint3d& anchor) {
  try {
    PzSmartPtr<PzDbBlockGrip> grip = gripNodeOf(graph, gripId, PzDb::kForWrite);
    if (grip)
      grip->setDisplayLocation(anchor + grip->definitionGripOffset());
  } catch (const PzError&) {
    // The grip stays where it was.
  }
}

} // namespace pzdyn
