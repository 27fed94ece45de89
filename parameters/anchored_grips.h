// Grips anchored on a parameter's points. The one-point and two-point
// parameter bases keep the node ids of their grips and move each grip along
// with the point it stands for; both reach a grip the same way, through the
// graph that holds the parameter, and move it so that it keeps the offset
// from its anchor that it was drawn with.
#pragma once

#include "framework/block_grip.h"
#include "pzbase/geometry.h"

class PzDbEvalGraph;

namespace pzdyn {

/// The node `gripId` of `graph` opened in `mode` when it is a grip; null for
/// a null graph, for an id the graph does not hold (0 included), for a node
/// that does not open and for a node of another class. Never throws.
PZDYN_API PzSmartPtr<PzDbBlockGrip> gripNodeOf(PzDbEvalGraph* graph, unsigned gripId,
                                               PzDb::OpenMode mode);

/// Moves the grip `gripId` of `graph` onto `anchor`: its display and updated
/// locations both become anchor + (location - paramBasePoint()), so the grip
/// keeps its drawn offset from the point it stands for. A grip that cannot be
/// reached (see gripNodeOf) or moved stays where it was. Never throws.
PZDYN_API void moveGripToAnchor(PzDbEvalGraph* graph, unsigned gripId, const PzGePoint3d& anchor);

} // namespace pzdyn
