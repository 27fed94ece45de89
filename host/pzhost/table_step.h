// The main job's properties-table step: a dynamic block "CABINET" whose
// width (a linear parameter moving the right side) and style (a visibility
// parameter showing a plain or a glazed panel) a properties table "Sizes"
// drives, and a reference of it at (1000, 1100) whose row 1 (width 80,
// "Glazed") is picked through the tools extension, so that the written
// drawing shows the side moved and the glazed panel in place of the plain
// one.
#pragma once

#include "pzbase/status.h"

class DynBlocksTools;
class PzDbDatabase;

/// Builds the block and its reference in `db`, picks the row through
/// `tools` and prints what it did. The first failing status.
Pzen::ErrorStatus runTableStep(PzDbDatabase& db, DynBlocksTools* tools);
