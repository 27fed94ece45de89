// The main job's visibility step: a second dynamic block "WINDOW" whose
// visibility parameter has the states "Open" (the pane shown) and "Closed"
// (the shutter shown), and a reference of it at (1000, 800) switched to
// "Closed" through the tools extension, so that the written drawing shows
// entities of an anonymous block hidden and shown.
#pragma once

#include "pzbase/status.h"

class DynBlocksTools;
class PzDbDatabase;

/// Builds the block and its reference in `db`, sets the reference's state
/// through `tools` and prints what it did. The first failing status.
Pzen::ErrorStatus runVisibilityStep(PzDbDatabase& db, DynBlocksTools* tools);
