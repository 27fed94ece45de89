// Test fixture: a dynamic block "DOOR" whose width a linear parameter
// drives, in a DynamicBlockDrawing. The definition holds the drawing's line
// from (0,0) to (10,0) and `rightLines` vertical lines on the right-hand
// side at x = 90; its graph has the linear parameter "Width" from (0,0) to
// (90,0) with its base and end grips, whose value set allows 60, 90 and 120
// (a list between 30 and 150), and a move action driven by the parameter's
// end deltas whose selection is the right-hand lines. A new width moves
// exactly those lines by the change of width.
#pragma once

#include "actions/move_action.h"
#include "parameters/linear_parameter.h"
#include "support/module/dynamic_block_drawing.h"

#include <vector>

class DoorBlock {
public:
  /// The width the definition is drawn at and the x of the right-hand lines.
  static constexpr double kWidth = 90.0;

  /// Builds the block in `drawing`; with `selectParameter` a second linear
  /// parameter joins the move action's selection (a block that keeps
  /// history).
  DoorBlock(DynamicBlockDrawing& drawing, int rightLines, bool selectParameter = false);

  PzDbObjectId definitionId;
  std::vector<PzDbObjectId> rightLineIds;
  PzDbObjectId leftLineId;
  unsigned parameterId = 0;
  unsigned baseGripId = 0;
  unsigned endGripId = 0;
  unsigned moveId = 0;
};
