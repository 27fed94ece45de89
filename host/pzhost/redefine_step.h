// The main job's redefinition step: "DOOR" redefined with a wider frame, as
// a block editor saving the block does, so that the module's redefinition
// callback rebuilds the edited reference on the new geometry.
#pragma once

#include "pzdb/dyn_blocks_tools.h"

/// Redefines the block `definitionId` with jambs 10 wide: each jamb
/// a pair of lines (x = -10 and 0, x = 90 and 100), the swing and the
/// attribute definition as before; the move action then selects the
/// right-hand pair and the swing. Prints the block the reference `editedId`
/// shows and its width afterwards, read through `tools`. Answers the
/// redefinition's status (eNotRegistered when the block has no move action).
Pzen::ErrorStatus redefineDoorWider(const PzDbObjectId& definitionId, const PzDbObjectId& editedId,
                                    DynBlocksTools* tools);
