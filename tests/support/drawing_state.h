// A whole drawing as it files, for tests that compare a drawing before and
// after a change (undo and redo of an edit): what every object files
// through the drawing-file filer and whether it is erased, by handle, and
// the differences between two such states in words.
#pragma once

#include "pzdb/database.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// What one object files through the drawing-file filer, and whether it is
/// erased.
struct ObjectState {
  PzString className;
  bool erased = false;
  std::vector<std::uint8_t> bytes;
};
using DrawingState = std::map<std::uint64_t, ObjectState>; // by handle

/// Every object of `db`, erased ones included (each writer must answer eOk).
DrawingState stateOf(PzDbDatabase& db);

/// How `actual` differs from `expected`, one line per difference ("<class>
/// <handle>: ..."): an object of `expected` that files other data, is
/// erased or live where it was not, or is gone; an object `expected` does
/// not know (made since) that is not erased. Empty when they agree.
std::vector<std::string> changesFrom(const DrawingState& expected, const DrawingState& actual);

/// The objects of `db` that `before` does not know, in handle order.
std::vector<PzDbObjectId> madeSince(PzDbDatabase& db, const DrawingState& before);
