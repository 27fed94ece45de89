// A whole drawing as it files: its objects' states and their differences.
#include "support/drawing_state.h"

#include "pzdb/dwg_filer.h"

#include <gtest/gtest.h>

DrawingState stateOf(PzDbDatabase& db) {
  DrawingState state;
  for (const PzDbObjectId& id : db.allObjectIds()) {
    // The third argument lets erased objects open too; without it the erased flag recorded below
    // could not be read from them.
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead, true);
    PzDbMemoryDwgFiler filer(PzDb::kFileFiler, &db);
    EXPECT_EQ(object->dwgOutFields(&filer), Pzen::eOk);
    state[id.handle().value()] = {object->isA()->name(), object->isErased(), filer.bytes()};
  }
  return state;
}

namespace {

std::string nameOf(const ObjectState& object, std::uint64_t handle) {
  return object.className.toUtf8() + " " + std::to_string(handle);
}

} // namespace

std::vector<std::string> changesFrom(const DrawingState& expected, const DrawingState& actual) {
  std::vector<std::string> changes;
  for (const auto& [handle, now] : actual) {
    const std::string name = nameOf(now, handle);
    auto was = expected.find(handle);
    // An object made since counts only while it is live, so one that was made and then erased is
    // no difference.
    if (was == expected.end()) {
      if (!now.erased)
        changes.push_back(name + ": made since, not erased");
      continue;
    }
    // The erased flag and the bytes are tested separately, so one object can add two lines.
    if (now.erased != was->second.erased)
      changes.push_back(name + (now.erased ? ": erased" : ": not erased"));
    if (now.bytes != was->second.bytes)
      changes.push_back(name + ": files other data");
  }
  // The loop above walks only the handles of `actual`. With handles {1, 2} expected and {2, 3}
  // actual, it compares 2 and looks at 3; this one reports 1 as gone.
  for (const auto& [handle, was] : expected)
    if (!actual.contains(handle))
      changes.push_back(nameOf(was, handle) + ": gone");
  return changes;
}

std::vector<PzDbObjectId> madeSince(PzDbDatabase& db, const DrawingState& before) {
  std::vector<PzDbObjectId> made;
  for (const PzDbObjectId& id : db.allObjectIds())
    if (!before.contains(id.handle().value()))
      made.push_back(id);
  return made;
}
