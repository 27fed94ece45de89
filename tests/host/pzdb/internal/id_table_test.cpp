// The id (and pointer) containers of the library, checked after every step of long runs
// of edits against plain standard containers: the flat map (growth, removal
// inside runs of neighbouring slots), the set, and the ordered list (order
// kept across removals and the compaction they cause).
#include "pzdb/internal/id_table.h"

#include "pzdb/database.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

// Ids of one drawing, and one of a drawing since destroyed.
class IdTable : public ::testing::Test {
protected:
  void SetUp() override {
    {
      // The inner scope destroys this drawing before a test body runs, so stale is a non-null id
      // whose drawing is gone.
      PzDbDatabase gone;
      stale = addTestObject(gone);
    }
    // 400 is also the largest range a case below uses; a larger one would index past the end of
    // ids.
    for (int i = 0; i < 400; ++i)
      ids.push_back(addTestObject(db));
  }

  PzDbDatabase db;
  std::vector<PzDbObjectId> ids;
  PzDbObjectId stale;
};

// Plays each random edit on both maps, then compares their sizes and looks up every id of the
// range. Absent ids are looked up too, so an erase that hides or revives another key fails in the
// very step that caused it.
TEST_F(IdTable, MapAgreesWithAStandardMapThroughInsertsAndErases) {
  struct Case {
    const char* name;
    std::size_t range;   // ids drawn from the first `range`
    unsigned eraseEvery; // of every this many + 1 steps one erases
    unsigned seed;
  };
  const Case cases[] = {
      {"few ids, many collisions of the same slots", 12, 2, 1},
      {"growth through many sizes", 400, 4, 2},
      {"mostly erasing", 400, 1, 3},
      {"balanced", 150, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbIdMap<int> map;
    std::map<PzDbObjectId, int> model;
    // The fixed seed makes the run repeatable, so the step number in a failure message leads back
    // to the same edit.
    std::mt19937 random(c.seed);
    for (int step = 0; step < 3000; ++step) {
      const PzDbObjectId& id = ids[random() % c.range];
      if (random() % (c.eraseEvery + 1) == 0) {
        EXPECT_EQ(map.erase(id), model.erase(id) == 1);
      } else {
        // Inserting a present id must keep the old value, as try_emplace does: an id added at step
        // 5 and inserted again at step 9 still holds 5, and the returned pointer leads to that 5.
        auto [value, added] = map.insert(id, step);
        auto [at, modelAdded] = model.try_emplace(id, step);
        EXPECT_EQ(added, modelAdded);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, at->second);
      }
      ASSERT_EQ(map.size(), model.size()) << "step " << step;
      for (std::size_t i = 0; i < c.range; ++i) {
        auto found = model.find(ids[i]);
        const int* value = map.find(ids[i]);
        ASSERT_EQ(value != nullptr, found != model.end()) << "step " << step << " id " << i;
        if (value) {
          EXPECT_EQ(*value, found->second);
        }
      }
    }
  }
}

TEST_F(IdTable, NullIdsAreNeverMembersAndStaleIdsAreTheirOwn) {
  PzDbIdMap<int> map;
  EXPECT_EQ(map.insert(PzDbObjectId(), 1), (std::pair<int*, bool>(nullptr, false)));
  EXPECT_FALSE(map.contains(PzDbObjectId()));
  EXPECT_FALSE(map.erase(PzDbObjectId()));
  EXPECT_TRUE(map.empty());

  PzDbIdSet set;
  EXPECT_FALSE(set.insert(PzDbObjectId()));
  EXPECT_TRUE(set.insert(stale));
  EXPECT_FALSE(set.insert(stale));
  EXPECT_TRUE(set.insert(ids[0]));
  EXPECT_TRUE(set.contains(stale));
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.erase(stale));
  EXPECT_FALSE(set.contains(stale));
  EXPECT_TRUE(set.contains(ids[0]));
  // Reserving room may rearrange the storage but must not lose a member.
  set.reserve(300);
  EXPECT_TRUE(set.contains(ids[0]));
  set.clear();
  EXPECT_FALSE(set.contains(ids[0]));
  EXPECT_EQ(set.size(), 0u);

  // Pointers as keys: null is never a member either.
  int values[3] = {};
  // The keys are neighbouring addresses, with values[1] left out between two members, so a lookup
  // that confuses close keys would find it.
  PzDbFlatSet<const int*> pointers;
  EXPECT_FALSE(pointers.insert(nullptr));
  EXPECT_TRUE(pointers.insert(&values[0]));
  EXPECT_TRUE(pointers.insert(&values[2]));
  EXPECT_FALSE(pointers.insert(&values[0]));
  EXPECT_TRUE(pointers.contains(&values[2]));
  EXPECT_FALSE(pointers.contains(&values[1]));
  EXPECT_TRUE(pointers.erase(&values[0]));
  EXPECT_FALSE(pointers.contains(&values[0]));
  EXPECT_EQ(pointers.size(), 1u);
}

// The model is a vector in order of adding. Each step searches it first, so the presence of the id
// before the edit gives the answer that add or remove must return.
TEST_F(IdTable, ListKeepsOrderThroughRemovalsAndCompaction) {
  struct Case {
    const char* name;
    std::size_t range;
    unsigned removeEvery; // of every this many + 1 steps one removes; 0: see below
    unsigned seed;
  };
  const Case cases[] = {
      {"add and remove alike", 60, 1, 5},
      {"mostly adding", 400, 3, 6},
      {"adding 400 steps, then removing every other step", 400, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbIdList list;
    std::vector<PzDbObjectId> model;
    std::mt19937 random(c.seed);
    for (int step = 0; step < 2000; ++step) {
      const PzDbObjectId& id = ids[random() % c.range];
      // A removeEvery of 3 removes when random() % 4 is 0, about one step in four. With 0 the step
      // number decides and no random number is drawn here.
      const bool remove =
          c.removeEvery == 0 ? step >= 400 || step % 2 == 1 : random() % (c.removeEvery + 1) == 0;
      auto at = std::find(model.begin(), model.end(), id);
      if (remove) {
        EXPECT_EQ(list.remove(id), at != model.end());
        if (at != model.end())
          model.erase(at);
      } else {
        EXPECT_EQ(list.add(id), at == model.end());
        if (at == model.end())
          model.push_back(id);
      }
      ASSERT_EQ(list.size(), model.size()) << "step " << step;
      std::vector<PzDbObjectId> walked;
      // Walking the whole list after every step checks the order, and that removed entries are
      // skipped whether or not a compaction has just happened.
      list.forEach([&](const PzDbObjectId& listed) { walked.push_back(listed); });
      ASSERT_EQ(walked, model) << "step " << step;
      // The model is searched afresh because the edit above may have invalidated the iterator at.
      EXPECT_EQ(list.contains(id), std::find(model.begin(), model.end(), id) != model.end());
    }
    PzArray<PzDbObjectId> expected;
    for (const PzDbObjectId& id : model)
      expected.append(id);
    EXPECT_EQ(list.ids(), expected);
  }
}

} // namespace
