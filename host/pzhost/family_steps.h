// The main job's family step: one small dynamic block per family of
// parameters besides the linear and visibility ones that DOOR and WINDOW
// show (point, polar, XY, rotation, alignment, flip, lookup and user
// parameter), each driving the action that shows its edit in geometry, and
// one reference of each placed apart in model space. Every reference whose
// parameter offers a property is edited once through the tools extension,
// so that the written drawing holds an anonymous block per edit.
#pragma once

#include "pzbase/status.h"

class DynBlocksTools;
class PzDbDatabase;

/// Builds the blocks and their references in `db`, sets each reference's
/// property through `tools` and prints what it did. The first failing
/// status.
Pzen::ErrorStatus runFamilySteps(PzDbDatabase& db, DynBlocksTools* tools);
