// The remembering downcast: whatever order objects of several classes come
// in, and through whichever base an object is reached, it answers what
// dynamic_cast answers.
#include "pzbase/downcast.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Root {
  virtual ~Root() = default;
};
struct Target : Root {
  int mark = 1;
};
struct Below : Target {};
struct Beside : Root {};
struct Second {
  virtual ~Second() = default;
  double padding = 0.0;
};
// Reached as a Root at two places: through Target, and through the Root of
// its other base.
struct OtherRoot : Root {};
struct Joined : Second, OtherRoot, Target {};

TEST(Downcast, AnswersWhatDynamicCastAnswersInEveryOrder) {
  Target target;
  Below below;
  Beside beside;
  Joined joined;
  const std::vector<Root*> objects = {
      &target,
      &below,
      &beside,
      static_cast<Root*>(static_cast<Target*>(&joined)),
      static_cast<Root*>(static_cast<OtherRoot*>(&joined)),
  };
  struct Case {
    const char* name;
    std::vector<int> order; // indexes into objects
  };
  const Case cases[] = {
      {"one class again and again", {0, 0, 0, 0}},
      {"a subclass after its base", {0, 1, 1, 0}},
      {"a non-target between targets", {0, 2, 0, 2, 2, 1}},
      {"one object through two bases", {3, 4, 3, 3, 4, 4, 3}},
      {"everything mixed", {4, 2, 1, 3, 0, 4, 0, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int at : c.order) {
      Root* object = objects[static_cast<std::size_t>(at)];
      EXPECT_EQ(pzrxDowncast<Target>(object), dynamic_cast<Target*>(object)) << at;
      const Root* constant = object;
      EXPECT_EQ(pzrxDowncast<const Target>(constant), dynamic_cast<const Target*>(constant)) << at;
    }
  }
  EXPECT_EQ(pzrxDowncast<Target>(static_cast<Root*>(nullptr)), nullptr);
  EXPECT_EQ(pzrxDowncast<Target>(objects[3])->mark, 1);
}

} // namespace
