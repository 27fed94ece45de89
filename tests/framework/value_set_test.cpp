// Value sets: snapping of values and angles as tables of cases, the
// legality test, the sorted list with the current value, DWG and DXF data,
// and the tolerance predicates.
#include "framework/value_set.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

// Exercises value sets from rules to results: makeSet turns a compact Rules record into a set, and
// tables of cases then ask it for snapped values, snapped angles or legality. Further tests cover
// sorting, copying, reference counting and filing, where filedSet supplies the data and
// expectSameRules compares what came back. The last tests check the tolerance comparisons as free
// functions. Angles are written in degrees in the tables and converted by deg, because the sets
// work in radians.
constexpr double kPi = std::numbers::pi;

double deg(double degrees) {
  return degrees * kPi / 180.0;
}

// The rules of one value set; a rule left empty is not in use. A grid
// origin sets the minimum's value without putting it in use.
struct Rules {
  // Needed because the constructor below suppresses the implicit one and has no default for its
  // first argument; a case written with empty braces uses this form.
  Rules() = default;
  // Left implicit so that a case can write its rules as a braced list in the order minimum,
  // maximum, increment, list.
  Rules(std::optional<double> minimumRule, std::optional<double> maximumRule = std::nullopt,
        std::optional<double> incrementRule = std::nullopt,
        std::optional<std::vector<double>> listRule = std::nullopt)
      : minimum(minimumRule), maximum(maximumRule), increment(incrementRule), list(listRule) {}
  /// An increment grid laid from a minimum that is not in use.
  static Rules gridFrom(double origin, double incrementRule) {
    // Laid from 1 with step 3, the grid has 4 and 7 on it but not 6, while values under 1 are not
    // barred by a minimum.
    Rules rules(std::nullopt, std::nullopt, incrementRule);
    rules.gridOrigin = origin;
    return rules;
  }

  std::optional<double> minimum;
  std::optional<double> maximum;
  std::optional<double> increment;
  // Empty optional and empty vector differ: the first means no list rule, the second a list rule
  // that offers no values.
  std::optional<std::vector<double>> list;
  std::optional<double> gridOrigin;
};

PzDbBlockParamValueSet makeSet(const Rules& rules) {
  PzDbBlockParamValueSet set;
  // Without the second argument setMinimum stores the number and leaves the rule off. It comes
  // before the minimum rule, which would overwrite it if both were given.
  if (rules.gridOrigin)
    set.setMinimum(*rules.gridOrigin);
  if (rules.minimum)
    set.setMinimum(*rules.minimum, true);
  if (rules.maximum)
    set.setMaximum(*rules.maximum, true);
  if (rules.increment)
    set.setIncrement(*rules.increment, true);
  if (rules.list) {
    PzArray<double> values;
    for (double v : *rules.list)
      values.append(v);
    // Reached for an empty list as well, so the list rule is then in use with nothing in it.
    set.setValueList(values, true);
  }
  return set;
}

// A standard vector gives the tests element-wise comparison with the expected lists.
std::vector<double> itemsOf(const PzArray<double>& values) {
  return std::vector<double>(values.begin(), values.end());
}

// ---------------------------------------------------------------------------
// closestLegalValue

TEST(BlockParamValueSet, ClosestLegalValueSnapsByRule) {
  struct Case {
    const char* name;
    Rules rules;
    double value;
    // Plays two parts: an increment without a minimum lays its grid from here, and a list treats
    // it as one more candidate. With step 1 and value 2.4, base 0.5 gives the grid 0.5, 1.5, 2.5
    // and so 2.5, while -0.5 is cut to 0 and gives 2.
    double base;
    double expected;
  };
  const std::vector<double> oneThree{1.0, 3.0};
  // With bounds 0 to 10 and step 2.5, 3.75 lies midway between 2.5 and 5 and goes to 5. With
  // maximum 9, the neighbours of 8.9 are 7.5 and 10, and as 10 is out of range 7.5 wins. A minimum
  // of 1 with step 3 gives 1, 4, 7, so 6 goes up to 7 and 5.4 down to 4. A nonzero increment
  // outranks the list: 2.9 is listed, yet step 2 gives 2.
  const Case cases[] = {
      {"no rules", {}, 7.25, 0.0, 7.25},
      {"bounds only, inside", {0.0, 10.0}, 3.3, 0.0, 3.3},
      {"bounds only, above", {0.0, 10.0}, 11.0, 0.0, 10.0},
      {"bounds only, below", {0.0, 10.0}, -1.0, 0.0, 0.0},
      {"minimum only", {2.0}, 1.5, 0.0, 2.0},
      {"maximum only", {std::nullopt, 5.0}, 6.0, 0.0, 5.0},
      {"bounded increment, tie goes to the outer point", {0.0, 10.0, 2.5}, 3.75, 0.0, 5.0},
      {"bounded increment, above", {0.0, 10.0, 2.5}, 11.0, 0.0, 10.0},
      {"bounded increment, below", {0.0, 10.0, 2.5}, -1.0, 0.0, 0.0},
      {"bounded increment, outer point past the maximum", {0.0, 9.0, 2.5}, 8.9, 0.0, 7.5},
      {"increment only, base snapped to 0", {std::nullopt, std::nullopt, 1.0}, 2.4, 5e-11, 2.0},
      {"increment only, base kept", {std::nullopt, std::nullopt, 1.0}, 2.4, 0.5, 2.5},
      {"increment only, negative base truncated",
       {std::nullopt, std::nullopt, 1.0},
       2.4,
       -0.5,
       2.0},
      {"increment with offset minimum, upper point", {1.0, std::nullopt, 3.0}, 6.0, 1.0, 7.0},
      {"increment with offset minimum, lower point", {1.0, std::nullopt, 3.0}, 5.4, 1.0, 4.0},
      {"increment, negative value nearer the outer point",
       {std::nullopt, std::nullopt, 2.0},
       -3.2,
       0.0,
       -4.0},
      {"increment, negative value nearer the inner point",
       {std::nullopt, std::nullopt, 2.0},
       -2.9,
       0.0,
       -2.0},
      {"list only, item nearer",
       {std::nullopt, std::nullopt, std::nullopt, oneThree},
       2.2,
       5.0,
       3.0},
      {"list only, base nearer",
       {std::nullopt, std::nullopt, std::nullopt, oneThree},
       2.2,
       2.5,
       2.5},
      {"list only, tie takes the first item",
       {std::nullopt, std::nullopt, std::nullopt, oneThree},
       2.0,
       10.0,
       1.0},
      {"list only, negative values",
       {std::nullopt, std::nullopt, std::nullopt, std::vector<double>{-4.0, -1.0}},
       -3.0,
       10.0,
       -4.0},
      {"empty list gives the base",
       {std::nullopt, std::nullopt, std::nullopt, std::vector<double>{}},
       2.2,
       6.0,
       6.0},
      {"list with a zero increment uses the list",
       {std::nullopt, std::nullopt, 0.0, oneThree},
       2.2,
       5.0,
       3.0},
      {"list with an increment uses the increment",
       {std::nullopt, std::nullopt, 2.0, std::vector<double>{2.9}},
       2.9,
       0.0,
       2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares exactly, without a tolerance: the answer must be the grid point, bound or list item
    // itself.
    EXPECT_EQ(makeSet(c.rules).closestLegalValue(c.value, c.base), c.expected);
  }
}

// ---------------------------------------------------------------------------
// valueIsLegal

TEST(BlockParamValueSet, ValueIsLegalByRule) {
  struct Case {
    const char* name;
    Rules rules;
    double value;
    // Widens grid points and list items only. The bounds are strict: -1e-9 under a minimum of 0 is
    // illegal even with tolerance 1.
    double tolerance;
    bool legal;
  };
  const std::vector<double> oneThree{1.0, 3.0};
  // Grid distance is taken to both neighbours: 4.9999 is 0.0001 short of 5 and passes with 0.001,
  // while -4.5 is 1.5 from both -6 and -3 and fails with 0.1. A list replaces the bounds, so 3 is
  // legal past a maximum of 2, and an empty list makes nothing legal. An increment of zero adds no
  // grid but leaves the bounds or the list in force.
  const Case cases[] = {
      {"no rules", {}, 1e30, 0.0, true},
      {"inside bounds", {0.0, 10.0}, 10.0, 0.0, true},
      {"above the maximum", {0.0, 10.0}, 10.0000001, 0.0, false},
      {"below the minimum", {0.0, 10.0}, -1e-9, 1.0, false},
      {"on the grid from the minimum", {1.0, std::nullopt, 3.0}, 7.0, 0.0, true},
      {"off the grid from the minimum", {0.0, std::nullopt, 3.0}, 7.0, 0.0, false},
      {"grid from an unused minimum", Rules::gridFrom(1.0, 3.0), 7.0, 0.0, true},
      {"off the grid from an unused minimum", Rules::gridFrom(1.0, 3.0), 6.0, 0.0, false},
      {"within the tolerance of the upper neighbour", {0.0, std::nullopt, 2.5}, 4.9999, 1e-3, true},
      {"grid point below the origin", {std::nullopt, std::nullopt, 3.0}, -6.0, 0.0, true},
      {"lower neighbour below the origin",
       {std::nullopt, std::nullopt, 3.0},
       -5.9999999,
       1e-6,
       true},
      {"between grid points below the origin", {std::nullopt, std::nullopt, 3.0}, -4.5, 0.1, false},
      {"zero increment lays no grid", {std::nullopt, std::nullopt, 0.0}, 0.3, 0.0, true},
      {"zero increment still checks the bounds", {0.0, 1.0, 0.0}, 1.5, 0.0, false},
      {"list item within the tolerance",
       {std::nullopt, std::nullopt, std::nullopt, oneThree},
       3.0000001,
       1e-6,
       true},
      {"list item outside the tolerance",
       {std::nullopt, std::nullopt, std::nullopt, oneThree},
       3.0000001,
       0.0,
       false},
      {"list ignores the bounds", {0.0, 2.0, std::nullopt, oneThree}, 3.0, 0.0, true},
      {"list with a zero increment looks at the list only",
       {std::nullopt, std::nullopt, 0.0, oneThree},
       2.0,
       0.0,
       false},
      {"empty list",
       {std::nullopt, std::nullopt, std::nullopt, std::vector<double>{}},
       0.0,
       1.0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(makeSet(c.rules).valueIsLegal(c.value, c.tolerance), c.legal);
  }
}

// ---------------------------------------------------------------------------
// closestLegalAngle

TEST(BlockParamValueSet, ClosestLegalAngleSnapsByRule) {
  struct Case {
    const char* name;
    Rules rules;
    double angle;
    double base;
    double expected;
  };
  // A short name for an unused rule, which keeps the braced rule lists below readable.
  const std::optional<double> none;
  // Off the arc, the nearer end is measured round the circle. For 0 to 90, 350 is 10 from 0 and
  // goes there; 540 is the same direction as 180, 90 from the maximum and 180 from the minimum, so
  // 90 wins. A minimum above the maximum means an arc through 0: for 300 to 60, 170 is 110 from 60
  // and 130 from 300, giving 60. With 10 to 20 and step 45 no grid point lies inside, so 18 goes
  // to 20.
  const Case cases[] = {
      {"no rules", {}, deg(400), 0.0, deg(400)},
      {"inside bounds", {deg(0), deg(90)}, deg(45), 0.0, deg(45)},
      {"a turn above the range comes back onto it", {deg(0), deg(90)}, deg(420), 0.0, deg(60)},
      {"past the maximum, nearer the maximum", {deg(0), deg(90)}, deg(100), 0.0, deg(90)},
      {"past the maximum, nearer the minimum", {deg(0), deg(90)}, deg(350), 0.0, deg(0)},
      {"more than a turn off the arc", {deg(0), deg(90)}, deg(540), 0.0, deg(90)},
      {"below the minimum, nearer the minimum", {deg(10), deg(90)}, deg(-100), 0.0, deg(10)},
      {"below the minimum, nearer the maximum", {deg(10), deg(90)}, deg(-200), 0.0, deg(90)},
      {"negative range", {deg(-90), deg(-10)}, deg(-100), 0.0, deg(-90)},
      {"increment inside bounds", {deg(0), deg(90), deg(30)}, deg(40), 0.0, deg(30)},
      {"increment past the maximum", {deg(0), deg(90), deg(30)}, deg(100), 0.0, deg(90)},
      {"increment from a base", {deg(0), deg(90), deg(30)}, deg(52), deg(10), deg(40)},
      {"increment without bounds across 0", {none, none, deg(30)}, deg(355), 0.0, deg(360)},
      {"increment over a range through 0, near 0",
       {deg(300), deg(60), deg(30)},
       deg(10),
       0.0,
       deg(0)},
      {"increment over a range through 0, below 0",
       {deg(300), deg(60), deg(30)},
       deg(340),
       0.0,
       deg(330)},
      {"increment over a range through 0, outside nearer 300",
       {deg(300), deg(60), deg(30)},
       deg(280),
       0.0,
       deg(300)},
      {"increment over a range through 0, outside nearer 60",
       {deg(300), deg(60), deg(30)},
       deg(100),
       0.0,
       deg(60)},
      {"negative angle with an increment", {deg(-90), deg(90), deg(45)}, deg(-50), 0.0, deg(-45)},
      {"range no grid point reaches answers its nearer end",
       {deg(10), deg(20), deg(45)},
       deg(18),
       0.0,
       deg(20)},
      {"range through 0 without an increment, nearer 60",
       {deg(300), deg(60)},
       deg(170),
       0.0,
       deg(60)},
      {"range through 0 without an increment, nearer 300",
       {deg(300), deg(60)},
       deg(200),
       0.0,
       deg(300)},
      {"range through 0 without an increment, inside", {deg(300), deg(60)}, deg(20), 0.0, deg(20)},
      {"minimum only, below it", {deg(10)}, deg(7), 0.0, deg(10)},
      {"maximum only, negative angle", {none, deg(90)}, deg(-10), 0.0, deg(0)},
      {"list nearer than the base",
       {none, none, none, std::vector<double>{deg(0), deg(90)}},
       deg(350),
       deg(45),
       deg(0)},
      {"list across 0",
       {none, none, none, std::vector<double>{deg(350), deg(180)}},
       deg(5),
       deg(90),
       deg(350)},
      {"base nearer than the list",
       {none, none, none, std::vector<double>{deg(180)}},
       deg(40),
       deg(45),
       deg(45)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Conversion from degrees and whole-turn shifts round, hence the small margin. The numbers are
    // compared as they stand, so 360 and 0 count as different answers.
    EXPECT_NEAR(makeSet(c.rules).closestLegalAngle(c.angle, c.base), c.expected, 1e-9);
  }
}

TEST(BlockParamValueSet, ClosestLegalAngleStaysInsideTheRange) {
  // Every angle a whole turn round, for ranges with and without a grid.
  const Rules ranges[] = {
      {deg(30), deg(120)},          {deg(30), deg(120), deg(25)}, {deg(300), deg(60)},
      {deg(300), deg(60), deg(40)}, {deg(10), deg(20), deg(45)},  {deg(100)},
      {std::nullopt, deg(200)},
  };
  for (const Rules& rules : ranges) {
    const PzDbBlockParamValueSet set = makeSet(rules);
    // An unused end is taken as 0 or a full turn, so a lone minimum of 100 degrees allows 100 to
    // 360.
    const double lo = rules.minimum.value_or(0.0);
    const double hi = rules.maximum.value_or(2 * kPi);
    // Runs from -357 to 723 degrees in steps of 10, so each range is approached from below zero
    // and from beyond a full turn. The added 3 keeps the angles off the range ends, which are
    // multiples of 10.
    for (int step = -36; step <= 72; ++step) {
      const double angle = deg(step * 10.0 + 3.0);
      const double result = set.closestLegalAngle(angle, 0.0);
      // Placed after the call so that the message can include the result.
      SCOPED_TRACE(testing::Message()
                   << "range " << lo << ".." << hi << ", angle " << angle << " gave " << result);
      // With the minimum above the maximum the allowed arc passes through 0, and lying on either
      // side is enough; testing both conditions there would reject every angle.
      if (lo <= hi)
        EXPECT_TRUE(result >= lo - 1e-10 && result <= hi + 1e-10);
      else
        EXPECT_TRUE(result <= hi + 1e-10 || result >= lo - 1e-10);
    }
  }
}

// ---------------------------------------------------------------------------
// Sorted list, copies and setters

TEST(BlockParamValueSet, SortedValueListIncluding) {
  struct Case {
    const char* name;
    std::vector<double> list;
    double value;
    std::vector<double> expected;
  };
  // A value already listed is not repeated, but the match is exact: 2.0000000001 joins 2.0 as an
  // item of its own.
  const Case cases[] = {
      {"value listed", {3.0, 1.0, 2.0}, 2.0, {1.0, 2.0, 3.0}},
      {"value added", {3.0, 1.0}, 2.0, {1.0, 2.0, 3.0}},
      {"empty list", {}, -1.0, {-1.0}},
      {"near value still added", {2.0}, 2.0000000001, {2.0, 2.0000000001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbBlockParamValueSet set = makeSet({std::nullopt, std::nullopt, std::nullopt, c.list});
    EXPECT_EQ(itemsOf(set.sortedValueListIncluding(c.value)), c.expected);
    // The sorted list is a separate result; the set keeps its values in the order they were given.
    EXPECT_EQ(itemsOf(set.valueList()), c.list);
  }
}

// Every less-than test with a NaN is false, so a plain comparison gives no consistent order and
// sorting by it would be undefined. The values must therefore be ordered with NaN treated as
// greatest.
TEST(BlockParamValueSet, SortedValueListPutsNotANumberLast) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  PzDbBlockParamValueSet set =
      makeSet({std::nullopt, std::nullopt, std::nullopt, std::vector<double>{nan, 3.0, nan, 1.0}});
  std::vector<double> sorted = itemsOf(set.sortedValueListIncluding(2.0));
  // Four listed values and the added 2.0. Stopping here on a wrong size keeps the indexing below
  // within the vector.
  ASSERT_EQ(sorted.size(), 5u);
  EXPECT_EQ(sorted[0], 1.0);
  EXPECT_EQ(sorted[1], 2.0);
  EXPECT_EQ(sorted[2], 3.0);
  // NaN never equals itself, so these two cannot be checked by equality like the others.
  EXPECT_TRUE(std::isnan(sorted[3]) && std::isnan(sorted[4]));
}

TEST(BlockParamValueSet, SettersAndCopies) {
  PzDbBlockParamValueSet set;
  EXPECT_EQ(set.flags(), 0);
  EXPECT_FALSE(set.angular());
  EXPECT_TRUE(set.angDir());
  set.setMinimum(1.0);
  EXPECT_FALSE(set.useMinimum());
  set.setMaximum(9.0, true);
  set.setIncrement(0.5, false);
  // The flag can be switched on its own, here before any list has been given.
  set.setUseValueList(true);
  EXPECT_EQ(set.flags(),
            PzDbBlockParamValueSet::kUseMaximum | PzDbBlockParamValueSet::kUseValueList);
  set.setUseValueList(false);
  EXPECT_EQ(set.flags(), PzDbBlockParamValueSet::kUseMaximum);
  // The angular and direction settings are kept apart from the flags, which still show only the
  // maximum in the loop below.
  set.setAngular(true);
  set.setAngDir(false);
  set.setValueList(PzArray<double>{4.0, 2.0});

  PzDbBlockParamValueSet copy(set);
  PzDbBlockParamValueSet assigned;
  assigned = set;
  for (const PzDbBlockParamValueSet* other : {&copy, &assigned}) {
    EXPECT_EQ(other->minimum(), 1.0);
    EXPECT_EQ(other->maximum(), 9.0);
    EXPECT_EQ(other->increment(), 0.5);
    EXPECT_EQ(other->flags(), PzDbBlockParamValueSet::kUseMaximum);
    EXPECT_TRUE(other->angular());
    EXPECT_FALSE(other->angDir());
    EXPECT_EQ(itemsOf(other->valueList()), (std::vector<double>{4.0, 2.0}));
  }
  // A change to the copy must not reach the set it was made from.
  copy.setMinimum(-5.0);
  EXPECT_EQ(set.minimum(), 1.0);
  // Passes the set its own list, so the setter has to cope with an argument that may refer to the
  // very storage it assigns to.
  set.setValueList(set.valueList(), true);
  EXPECT_TRUE(set.useValueList());
}

TEST(BlockParamValueSet, EmbeddedFormIsNeverCountedAndHeapFormIs) {
  PzStaticRxObject<PzDbBlockParamValueSet> embedded;
  embedded.setMinimum(2.0, true);
  // An object that is not on the heap must survive a release; the next line reads it to show that
  // it is still there.
  embedded.release();
  EXPECT_EQ(embedded.minimum(), 2.0);
  PzStaticRxObject<PzDbBlockParamValueSet> copied(embedded);
  EXPECT_TRUE(copied.useMinimum());

  // Attaching takes over the reference the pseudo-constructor hands out instead of adding one, so
  // the count is 1 and the pointer frees the object at the end.
  PzSmartPtr<PzRxObject> heap(PzDbBlockParamValueSet::pseudoConstructor(), kPzAttach);
  const auto* set = dynamic_cast<const PzDbBlockParamValueSet*>(heap.get());
  // Stops the test on a wrong type, before the pointer is used.
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(heap->numRefs(), 1);
  EXPECT_EQ(set->flags(), 0);
  EXPECT_TRUE(set->angDir());
}

// ---------------------------------------------------------------------------
// Filing

PzDbBlockParamValueSet filedSet() {
  // The increment keeps its 0.25 while its rule is off, so filing must carry the number and the
  // flag separately. The list is unsorted on purpose: a filer that sorted it would be caught.
  PzDbBlockParamValueSet set = makeSet({-2.0, 8.0, 0.25, std::vector<double>{1.5, -0.75, 3.0}});
  set.setUseIncrement(false);
  return set;
}

void expectSameRules(const PzDbBlockParamValueSet& set, const PzDbBlockParamValueSet& expected) {
  EXPECT_EQ(set.flags(), expected.flags());
  EXPECT_EQ(set.minimum(), expected.minimum());
  EXPECT_EQ(set.maximum(), expected.maximum());
  EXPECT_EQ(set.increment(), expected.increment());
  EXPECT_EQ(itemsOf(set.valueList()), itemsOf(expected.valueList()));
}

TEST(BlockParamValueSet, DwgItemsAndRoundTrip) {
  const PzDbBlockParamValueSet written = filedSet();
  PzDbMemoryDwgFiler filer;
  ASSERT_EQ(written.dwgOutFieldsHelper(&filer), Pzen::eOk);
  filer.rewind();
  // The flags come to 11: minimum 1, maximum 2 and list 8. The bit worth 4 is absent because the
  // increment is not in use, yet its 0.25 is still written below.
  EXPECT_EQ(filer.rdInt32(), 1 | 2 | 8);
  EXPECT_EQ(filer.rdDouble(), -2.0);
  EXPECT_EQ(filer.rdDouble(), 8.0);
  EXPECT_EQ(filer.rdDouble(), 0.25);
  // The count stands ahead of the values, so a reader knows how many to take.
  EXPECT_EQ(filer.rdInt16(), 3);
  EXPECT_EQ(filer.rdDouble(), 1.5);
  EXPECT_EQ(filer.rdDouble(), -0.75);
  EXPECT_EQ(filer.rdDouble(), 3.0);
  EXPECT_TRUE(filer.atEnd());

  filer.rewind();
  // Starts with a list of its own, 9, to show that reading replaces the old values and does not
  // append to them.
  PzDbBlockParamValueSet read =
      makeSet({std::nullopt, std::nullopt, std::nullopt, std::vector<double>{9.0}});
  ASSERT_EQ(read.dwgInFieldsHelper(&filer), Pzen::eOk);
  expectSameRules(read, written);
}

TEST(BlockParamValueSet, DwgReadOfTruncatedDataKeepsTheRules) {
  PzDbMemoryDwgFiler filer;
  filer.wrInt32(15);
  filer.wrDouble(1.0);
  filer.wrDouble(2.0);
  filer.wrDouble(3.0);
  // Announces four values although only one follows. The flags and the three numbers before it are
  // complete, so a reader that stored them early would fail the comparison at the end.
  filer.wrInt16(4);
  filer.wrDouble(1.0);
  filer.rewind();
  PzDbBlockParamValueSet set = filedSet();
  EXPECT_EQ(set.dwgInFieldsHelper(&filer), Pzen::eFilerError);
  expectSameRules(set, filedSet());
}

TEST(BlockParamValueSet, DwgWriterNeverFilesMoreValuesThanItsCountHolds) {
  PzArray<double> many;
  // 40000 is more than a signed 16-bit count can hold, whose largest value is 32767.
  for (int i = 0; i < 40000; ++i)
    many.append(i);
  PzDbBlockParamValueSet set;
  set.setValueList(many, true);
  PzDbMemoryDwgFiler filer;
  ASSERT_EQ(set.dwgOutFieldsHelper(&filer), Pzen::eOk);
  filer.rewind();
  PzDbBlockParamValueSet read;
  ASSERT_EQ(read.dwgInFieldsHelper(&filer), Pzen::eOk);
  // Ending exactly here shows that the count and the values were cut to the same number. Surplus
  // values would be taken for the next field by whatever reads on.
  EXPECT_TRUE(filer.atEnd());
  EXPECT_EQ(read.valueList().length(), 32767);
}

TEST(BlockParamValueSet, DxfItemsAndRoundTrip) {
  const PzDbBlockParamValueSet written = filedSet();
  PzDbAsciiDxfFiler writer;
  ASSERT_EQ(written.dxfOutFieldsHelper(&writer, 96, 141, 175, 307), Pzen::eOk);
  // Flags 11 come under 96. The call names 141 for the minimum, and the maximum, increment and
  // list values follow under 142, 143 and 144, with the count under 175 ahead of the list.
  EXPECT_EQ(writer.text(), "307\n\n96\n11\n141\n-2\n142\n8\n143\n0.25\n175\n3\n144\n1.5\n"
                           "144\n-0.75\n144\n3\n");

  PzDbAsciiDxfFiler reader(writer.text(), nullptr);
  PzDbBlockParamValueSet read;
  ASSERT_EQ(read.dxfInFieldsHelper(&reader, 96, 141, 175, 307), Pzen::eOk);
  expectSameRules(read, written);
}

TEST(BlockParamValueSet, DxfReaderRuns) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<double> list;
    double maximum;
    int nextCode; // what the owner's reader sees next
  };
  // In the first case the count promises two values but 142 comes after one: it ends the run and
  // is consumed, so the maximum stays 8 rather than becoming 4. In the third, 290 stops the reader
  // and is left for the owner, so the later 142 with 7 goes unread and the maximum is 6.
  const Case cases[] = {
      {"counted run consumes the item that ends it", "175\n2\n144\n1.5\n142\n4\n", {1.5}, 8.0, -1},
      {"items in any order", "142\n4\n175\n1\n144\n2.5\n96\n2\n", {2.5}, 4.0, -1},
      {"unknown code pushed back", "142\n6\n290\n1\n142\n7\n", {}, 6.0, 290},
      {"subclass end", "100\nAcDbNext\n", {}, 8.0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbBlockParamValueSet set = filedSet();
    PzDbAsciiDxfFiler reader(c.text, nullptr);
    ASSERT_EQ(set.dxfInFieldsHelper(&reader, 96, 141, 175, 307), Pzen::eOk);
    // The list is built anew by each read: text without list items leaves it empty, although the
    // set started with three values. Numbers that do not occur keep their old value.
    EXPECT_EQ(itemsOf(set.valueList()), c.list);
    EXPECT_EQ(set.maximum(), c.maximum);
    EXPECT_EQ(reader.nextItem(), c.nextCode);
  }
}

// ---------------------------------------------------------------------------
// Tolerance predicates

TEST(TolerancePredicates, OneSidedForms) {
  // A value exactly at the tolerance does not exceed it and still counts as zero, so each pair of
  // opposite predicates splits the numbers without a gap.
  EXPECT_TRUE(pzdyn::exceedsTolerance(0.2, 0.1));
  EXPECT_FALSE(pzdyn::exceedsTolerance(0.1, 0.1));
  EXPECT_TRUE(pzdyn::belowNegativeTolerance(-0.2, 0.1));
  EXPECT_FALSE(pzdyn::belowNegativeTolerance(-0.1, 0.1));
  EXPECT_TRUE(pzdyn::isZeroWithTolerance(-0.1, 0.1));
  EXPECT_FALSE(pzdyn::isZeroWithTolerance(0.11, 0.1));
  EXPECT_TRUE(pzdyn::isNonZeroWithTolerance(-0.11, 0.1));
  EXPECT_FALSE(pzdyn::isNonZeroWithTolerance(0.1, 0.1));
  // The tolerance loosens this test but tightens the strict ones: 0.96 passes as at least 1 with
  // 0.05, while 1.05 is not greater than 1 with 0.1.
  EXPECT_TRUE(pzdyn::greaterOrEqualWithTolerance(0.96, 1.0, 0.05));
  EXPECT_FALSE(pzdyn::greaterOrEqualWithTolerance(0.9, 1.0, 0.05));
  EXPECT_TRUE(pzdyn::greaterWithTolerance(1.2, 1.0, 0.1));
  EXPECT_FALSE(pzdyn::greaterWithTolerance(1.05, 1.0, 0.1));
  EXPECT_TRUE(pzdyn::lessWithTolerance(0.8, 1.0, 0.1));
  EXPECT_FALSE(pzdyn::lessWithTolerance(0.95, 1.0, 0.1));
  EXPECT_EQ(pzdyn::largestDouble(), 1.7976931348623157e308);
}

TEST(TolerancePredicates, EqualAndCompare) {
  struct Case {
    const char* name;
    double a;
    double b;
    double tol;
    bool equal;
    int compare;
  };
  // At 1e9 a difference of 0.05 is far above 1e-10 in itself, but is 5e-11 of the value and so
  // counts as equal. With tolerance 1e-6 the relative test no longer applies and the first number
  // is simply less. Two zeros with zero tolerance are equal, a case where a plain quotient would
  // be 0/0.
  const Case cases[] = {
      {"absolute", 1.0, 1.0 + 1e-11, 1e-10, true, 0},
      {"relative below 1e-7", 1e9, 1e9 + 0.05, 1e-10, true, 0},
      {"no relative test from 1e-7", 1e9, 1e9 + 0.05, 1e-6, false, -1},
      {"greater", 2.0, 1.0, 1e-10, false, 1},
      {"less", -2.0, 1.0, 1e-10, false, -1},
      {"both zero", 0.0, 0.0, 0.0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pzdyn::equalWithTolerance(c.a, c.b, c.tol), c.equal);
    // The comparison must answer 0 in just those cases where the equality test holds, otherwise
    // the sign of the difference.
    EXPECT_EQ(pzdyn::compareWithTolerance(c.a, c.b, c.tol), c.compare);
  }
}

} // namespace
