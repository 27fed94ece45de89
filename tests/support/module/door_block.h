// Test fixture: a dynamic block "DOOR" whose width a linear parameter
// drives, in a DynamicBlockDrawing. The definition holds the drawing's line
// from (0,0) to (10,0) and `rightLines` vertical lines on the right-hand
// side at x = 90; its graph has the linear parameter "Width" from (0,0) to
// (90,0) with its base and end grips, whose value set allows 60, 90 and 120
// (a list between 30 and 150), and a move action driven by the parameter's
// end deltas whose selection is the right-hand lines. A new width moves
// exactly those lines by the change of width. lineStarts and expectStarts
// read and check the lines of a record.
#pragma once

#include "actions/move_action.h"
#include "parameters/linear_parameter.h"
#include "pzdb/block_table.h"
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

  /// Where the wider frame's extra right-hand line stands: from (x, 0) to
  /// (x, 1).
  static constexpr double kWiderJambX = kWidth + 10.0;
  static constexpr double kWiderLeftX = -10.0;

  /// Redefines the block through the host with a wider frame: the line
  /// from (-10,0) to (10,0), the right-hand lines again and one more from
  /// (100,0) to (100,1); the move action selects the new right-hand lines
  /// (and the parameter it selected). `extra` then runs on the record with
  /// the new entity ids. The installed redefinition callback runs; the
  /// answer is pzdbRedefineBlock's. The ids above name the new lines.
  Pzen::ErrorStatus redefineWider(DynamicBlockDrawing& drawing,
                                  const PzDbBlockRedefinitionEdit& extra = nullptr);

  PzDbObjectId definitionId;
  std::vector<PzDbObjectId> rightLineIds;
  PzDbObjectId leftLineId;
  unsigned parameterId = 0;
  unsigned baseGripId = 0;
  unsigned endGripId = 0;
  unsigned moveId = 0;
};

/// The start points of the lines of `recordId`, in record order.
std::vector<PzGePoint3d> lineStarts(const PzDbObjectId& recordId);
/// Expects the points to be `expected`, in x and y within 1e-9.
void expectStarts(const std::vector<PzGePoint3d>& actual, const std::vector<PzGePoint3d>& expected);
