// The main job's step through the rest of the tools extension: two more
// references of the dynamic block, both edited, one converted to a static
// block and the other reset onto its definition.
#pragma once

#include "pzdb/database.h"
#include "pzdb/dyn_blocks_tools.h"

/// Adds references of `definitionId` at (1000, 1000) and (1300, 1000), sets
/// the first's "Width" to 60 and converts it to the static block
/// "DOOR-STATIC", sets the second's to 120 and resets it, and prints what
/// each shows. The first status that is not eOk, or eOk.
Pzen::ErrorStatus runToolsStep(PzDbDatabase& db, DynBlocksTools* tools,
                               const PzDbObjectId& definitionId);
