// The rotate and scale actions as their filing tests fill them, so that
// the table the two base-point actions share and each action's own suite
// start from the same objects.
#pragma once

#include "actions/rotate_action.h"
#include "actions/scale_action.h"
#include "pzbase/rxobject.h"

/// A rotate action "Rotate1", not dependent, based at (1, 2, 0) with the
/// offset (0.5, 0, 0): its base records read node 3's "UpdatedBaseX" and
/// "UpdatedBaseY", its angle record node 4's "AngleDelta".
PzSmartPtr<PzDbBlockRotateAction> filledRotateAction();

/// A scale action "Scale1" based at (1, 2, 0): its factor records read
/// nodes 4, 5 and 6 ("Scale", "XScale", "YScale"); its scale type is Y.
PzSmartPtr<PzDbBlockScaleAction> filledScaleAction();
