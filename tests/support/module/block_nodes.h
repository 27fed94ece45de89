// Test fixture: the nodes of a definition graph built as a host builds
// them. A one-point or two-point parameter is placed on its points (its
// definition, current and updated points alike), and a record of an
// action's connections is pointed at an output of another node.
#pragma once

#include "actions/move_action.h"
#include "framework/connection_points.h"
#include "parameters/one_point_parameter.h"
#include "parameters/two_point_parameter.h"

/// Puts the parameter's definition, current and updated base points on
/// `base` and its three end points on `end`.
void placeTwoPoints(PzDbBlock2PtParameter& parameter, const PzGePoint3d& base,
                    const PzGePoint3d& end);
/// Puts the parameter's definition, current and updated points on `at`.
void placeOnePoint(PzDbBlock1PtParameter& parameter, const PzGePoint3d& at);

/// A new two-point parameter of class P placed from `base` to `end`.
template <class P>
PzSmartPtr<P> twoPointParameter(const PzGePoint3d& base, const PzGePoint3d& end) {
  PzSmartPtr<P> made = pzMakeCounted<P>();
  placeTwoPoints(*made, base, end);
  return made;
}

/// Points the action's record `index` at the output `output` of `nodeId`.
template <class Action>
void connectRecord(Action& action, int index, unsigned nodeId, const wchar_t* output) {
  PzDbConnectionPoint record;
  action.getConnections(record, index);
  record.nodeId = nodeId;
  record.sourceName = output;
  action.setConnections(record, index);
}

/// A move action whose records follow the change of `parameterId`'s end
/// point ("EndXDelta", "EndYDelta"), moving `selection`.
PzSmartPtr<PzDbBlockMoveAction> endPointMove(unsigned parameterId,
                                             const PzArray<PzDbObjectId>& selection = {});
