// Test fixture: the module loaded and started as a host loads it, a drawing
// (the working drawing while the test runs) with the fixture's "DOOR" block
// and two references of it, and the tools extension reached the way a host
// reaches it: through the block-reference class's protocol extension.
// Beside it, the small readings the tools, conversion and exported-function
// suites make of references and blocks.
#pragma once

#include "pzdb/dyn_blocks_tools.h"
#include "support/module/door_block.h"
#include "support/module/loaded_module.h"

#include <optional>
#include <vector>

class DoorTools : public LoadedModule {
protected:
  void SetUp() override;
  void TearDown() override;

  /// The tools extension of block references (the module's static object).
  static DynBlocksTools* tools();
  /// Sets the reference's "Width" through the tools extension; the status.
  Pzen::ErrorStatus setWidth(const PzDbObjectId& referenceId, double width);
  /// The reference's "Width" through the tools extension; -1 without one.
  double widthOf(const PzDbObjectId& referenceId);
  /// The block record the reference shows.
  static PzDbObjectId shownBlock(const PzDbObjectId& referenceId);
  /// The x of each line's start in the record, in record order.
  static std::vector<double> lineStartsX(const PzDbObjectId& recordId);
  /// The record's name.
  static PzString nameOf(const PzDbObjectId& recordId);
  /// The reference opened in `mode`.
  static PzSmartPtr<PzDbBlockReference> open(const PzDbObjectId& referenceId,
                                             PzDb::OpenMode mode = PzDb::kForRead);
  /// Whether the reference's extension dictionary holds
  /// "AcDbBlockRepresentation".
  static bool hasRepresentationStorage(const PzDbObjectId& referenceId);
  /// The x of the lines a definition at `width` shows: the left one at 0,
  /// the right-hand ones at `width`.
  std::vector<double> doorLinesAt(double width) const;

  std::optional<DynamicBlockDrawing> drawing;
  std::optional<DoorBlock> door;
  PzDbObjectId first;
  PzDbObjectId second;
};
