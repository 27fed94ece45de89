// Property descriptors: defaults, equality field by field, moves that take
// over the allowed values, and the real variants made from a value list.
#include "framework/property_descriptor.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// Treats the descriptor as a plain value: how it starts out, when two of them are equal, and what
// copying and moving leave behind. Most tests build their input with sampleDescriptor, which makes
// a fresh object at each call, so a test can still compare with the full sample after its own
// descriptor has been changed or moved from. The last test turns to the helper that turns plain
// doubles into variants, and reads the results back through realAt.
PzDbBlkParamPropertyDescriptor sampleDescriptor() {
  PzDbBlkParamPropertyDescriptor descriptor;
  descriptor.propertyName = L"Distance1";
  descriptor.connectionName = L"UpdatedDistance";
  descriptor.propertyType = 40;
  descriptor.readOnly = false;
  descriptor.show = true;
  descriptor.description = L"Length of the slot";
  descriptor.hasValueList = true;
  descriptor.unitsType = PzDbBlkParamPropertyDescriptor::kDistance;
  descriptor.allowedValues.append(PzDbEvalVariant(1.0));
  descriptor.allowedValues.append(PzDbEvalVariant(2.0));
  return descriptor;
}

// Uses EXPECT rather than ASSERT because an ASSERT cannot stand in a function that returns a
// value. A variant that does not yield a real therefore fails the test, yet the caller goes on.
double realAt(const PzArray<PzDbEvalVariant>& values, int index) {
  double value = 0.0;
  EXPECT_EQ(values[index].getValue(value), Pzen::eOk);
  return value;
}

TEST(BlkParamPropertyDescriptor, DefaultsAreUnset) {
  PzDbBlkParamPropertyDescriptor descriptor;
  EXPECT_TRUE(descriptor.propertyName.isEmpty());
  EXPECT_TRUE(descriptor.connectionName.isEmpty());
  EXPECT_EQ(descriptor.propertyType, -9999);
  EXPECT_FALSE(descriptor.readOnly);
  EXPECT_FALSE(descriptor.show);
  EXPECT_TRUE(descriptor.description.isEmpty());
  EXPECT_FALSE(descriptor.hasValueList);
  EXPECT_EQ(descriptor.unitsType, 0);
  EXPECT_TRUE(descriptor.allowedValues.isEmpty());
}

TEST(BlkParamPropertyDescriptor, EqualityLooksAtEveryField) {
  using Change = std::function<void(PzDbBlkParamPropertyDescriptor&)>;
  struct Case {
    const char* name;
    Change change;
    bool equal;
  };
  // The appended 2.0 gives 1, 2, 2, so the lengths must count; short 2 against real 2.0 is unequal
  // although the numbers agree, so the type counts too. Strings compare with letter case.
  const Case cases[] = {
      {"unchanged copy", [](PzDbBlkParamPropertyDescriptor&) {}, true},
      {"property name", [](auto& d) { d.propertyName = L"Distance2"; }, false},
      {"property name letter case", [](auto& d) { d.propertyName = L"distance1"; }, false},
      {"connection name", [](auto& d) { d.connectionName = L"UpdatedAngle"; }, false},
      {"type", [](auto& d) { d.propertyType = 70; }, false},
      {"read-only", [](auto& d) { d.readOnly = true; }, false},
      {"show", [](auto& d) { d.show = false; }, false},
      {"description letter case", [](auto& d) { d.description = L"length of the slot"; }, false},
      {"value-list flag", [](auto& d) { d.hasValueList = false; }, false},
      {"units", [](auto& d) { d.unitsType = PzDbBlkParamPropertyDescriptor::kAngular; }, false},
      {"one allowed value more", [](auto& d) { d.allowedValues.append(PzDbEvalVariant(2.0)); },
       false},
      {"one allowed value less", [](auto& d) { d.allowedValues.removeLast(); }, false},
      {"allowed value differs", [](auto& d) { d.allowedValues[1] = PzDbEvalVariant(2.5); }, false},
      {"allowed value of another type",
       [](auto& d) { d.allowedValues[1] = PzDbEvalVariant(short{2}); }, false},
  };
  const PzDbBlkParamPropertyDescriptor original = sampleDescriptor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case keeps the changes from adding up, so a failure points to one field.
    PzDbBlkParamPropertyDescriptor changed = original;
    c.change(changed);
    EXPECT_EQ(changed == original, c.equal);
    EXPECT_EQ(original == changed, c.equal);
    EXPECT_EQ(changed != original, !c.equal);
  }
}

TEST(BlkParamPropertyDescriptor, CopyKeepsTheSourceAndMoveTakesTheAllowedValues) {
  PzDbBlkParamPropertyDescriptor source = sampleDescriptor();
  PzDbBlkParamPropertyDescriptor copy(source);
  // If the two arrays shared storage, this write would turn the source's 1.0 into 9.0.
  copy.allowedValues[0] = PzDbEvalVariant(9.0);
  EXPECT_EQ(realAt(source.allowedValues, 0), 1.0);

  PzDbBlkParamPropertyDescriptor moved(std::move(source));
  EXPECT_EQ(moved, sampleDescriptor());
  // The move must empty the source's list; nothing is asserted about its other fields.
  EXPECT_TRUE(source.allowedValues.isEmpty());

  PzDbBlkParamPropertyDescriptor assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned, sampleDescriptor());
  EXPECT_TRUE(moved.allowedValues.isEmpty());
}

TEST(BlkParamPropertyDescriptor, AppendRealVariantsKeepsOrderAfterWhatIsThere) {
  PzArray<PzDbEvalVariant> out;
  out.append(PzDbEvalVariant(L"first"));
  // The helper appends, so the string variant stays at index 0 and the three reals follow at 1 to
  // 3, unsorted.
  pzdyn::appendRealVariants(PzArray<double>{3.0, -1.5, 0.0}, out);
  ASSERT_EQ(out.length(), 4);
  EXPECT_EQ(out[0].getType(), 1);
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(out[i].getType(), 40);
  EXPECT_EQ(realAt(out, 1), 3.0);
  EXPECT_EQ(realAt(out, 2), -1.5);
  EXPECT_EQ(realAt(out, 3), 0.0);
}

} // namespace
