// The main job's constraint step: a dynamic block "GAP" of two posts whose
// gap a linear constraint parameter stands for, a move action moving the
// right-hand post with the parameter's end, and a reference of it at
// (1000, 1300) whose gap is set once, so that the written drawing shows the
// post of an anonymous block moved.
#pragma once

#include "pzbase/status.h"

class DynBlocksTools;
class PzDbDatabase;

/// Builds the block and its reference in `db`, sets the reference's gap
/// through `tools` and prints what it did. The first failing status.
Pzen::ErrorStatus runConstraintStep(PzDbDatabase& db, DynBlocksTools* tools);
