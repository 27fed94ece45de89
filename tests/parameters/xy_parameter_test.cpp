// The XY parameter: the two distance properties (signed along the
// definition's directions, scaled by the reference, snapped per axis), the
// corner point updates, what is refused, the property descriptions, the
// scale base under the alternate evaluation and its reset, the corner grip
// drags in a definition graph, and the DWG and DXF data with every reader
// status.
#include "parameters/xy_parameter.h"

#include "actions/move_action.h"
#include "framework/alternate_evaluation.h"
#include "parameters/grips.h"
#include "pzbase/registry.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/dyn_blocks_tools.h"
#include "references/class_registration.h"
#include "support/dxf_text.h"
#include "support/geometry_expect.h"
#include "support/module/block_nodes.h"
#include "support/module/dwg_filing.h"
#include "support/module/element_filing.h"
#include "support/module/graph_fixture.h"
#include "support/module/parameter_values.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Parameter = PzSmartPtr<PzDbBlockXYParameter>;
using Component = PzDbBlockParameter::ParameterComponent;

// Drawn right and up, so the unscaled distances are 4 in x and 2 in y; the expected points in the
// tests below are worked out from these.
const PzGePoint3d kBase(1.0, 1.0, 0.0);
const PzGePoint3d kEnd(5.0, 3.0, 0.0);

// lastGripComponent is read straight from the implementation object, because the tests have to see
// which corner was recorded.
PzDbBlockXYParameterImpl* implOfParameter(PzDbBlockXYParameter* parameter) {
  return implOf<PzDbBlockXYParameterImpl>(parameter);
}

// The module's classes are registered once per suite. The derived fixtures inherit both static
// functions, so their suites register and delete the classes for themselves.
class XYParameter : public ::testing::Test {
protected:
  static void SetUpTestSuite() { pzdyn::registerModuleClasses(); }
  static void TearDownTestSuite() { pzdyn::deleteModuleClasses(); }

  /// A parameter drawn from `base` to `end`, evaluated there.
  static Parameter makeParameter(const PzGePoint3d& base = kBase, const PzGePoint3d& end = kEnd) {
    return twoPointParameter<PzDbBlockXYParameter>(base, end);
  }

  /// A parameter with every field of its own section set.
  static Parameter filledParameter() {
    // X and Y get different texts, offsets and rules, so a reader or writer that swaps the axes
    // shows up as a mismatch. The points stay at kBase and kEnd, which lets the file tests compare
    // against a plain makeParameter() as well.
    Parameter parameter = makeParameter();
    parameter->setXLabel(L"Width");
    parameter->setYLabel(L"Height");
    parameter->setXLabelDesc(L"The width");
    parameter->setYLabelDesc(L"The height");
    parameter->setXLabelOffset(0.25);
    parameter->setYLabelOffset(-0.5);
    parameter->setX(
        valueSetOf({PzDbBlockParamValueSet::kUseMinimum | PzDbBlockParamValueSet::kUseValueList,
                    1.0,
                    0.0,
                    0.0,
                    {2.0, 8.0}}));
    // The maximum of 9.0 is set without its flag. It has no effect on snapping but must still
    // survive filing.
    parameter->setY(valueSetOf({PzDbBlockParamValueSet::kUseIncrement, 0.0, 9.0, 0.5, {}}));
    return parameter;
  }

  /// Every field of the XY section and the updated points equal `expected`'s.
  static void expectSameFields(PzDbBlockXYParameter* read, PzDbBlockXYParameter* expected) {
    // The value sets are compared through their rules. The last grip component is included, so a
    // refused point that still recorded its component would be caught here.
    EXPECT_EQ(read->getXLabel(), expected->getXLabel());
    EXPECT_EQ(read->getYLabel(), expected->getYLabel());
    EXPECT_EQ(read->getXLabelDesc(), expected->getXLabelDesc());
    EXPECT_EQ(read->getYLabelDesc(), expected->getYLabelDesc());
    EXPECT_EQ(read->getXLabelOffset(), expected->getXLabelOffset());
    EXPECT_EQ(read->getYLabelOffset(), expected->getYLabelOffset());
    EXPECT_EQ(rulesOf(read->getX()), rulesOf(expected->getX()));
    EXPECT_EQ(rulesOf(read->getY()), rulesOf(expected->getY()));
    EXPECT_EQ(read->updatedBasePoint(), expected->updatedBasePoint());
    EXPECT_EQ(read->updatedEndPoint(), expected->updatedEndPoint());
    EXPECT_EQ(read->definitionBasePoint(), expected->definitionBasePoint());
    EXPECT_EQ(implOfParameter(read)->lastGripComponent,
              implOfParameter(expected)->lastGripComponent);
  }

  // ASSERT macros cannot be used in a function that returns a value. A missing value therefore
  // records a failure and yields NaN, which compares unequal to everything, so the caller's own
  // check fails too instead of reading through null.
  static double number(const PzSmartPtr<PzResBuf>& value) {
    EXPECT_TRUE(value);
    if (!value)
      return std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(value->restype(), 40);
    return value->getDouble();
  }
};

// ---------------------------------------------------------------------------
// Distance properties

TEST_F(XYParameter, DistancesAreSignedAlongTheDefinitionAndScaledByTheReference) {
  // A distance is divided by the reference's scale and laid off from the base point, on the side
  // where the definition's end lies. Only the end's coordinate on that axis changes.
  struct Case {
    const char* name;
    PzGePoint3d base, end; // of the definition
    double scale;          // of the reference
    const wchar_t* connection;
    double value;
    PzGePoint3d updatedEnd;
  };
  // Traced for "left, scaled": 5.0 / 2.0 = 2.5, and the end lies left of the base, so x = 5.0 -
  // 2.5 = 2.5. For "down, scaled by a half": 1.0 / 0.5 = 2.0 and y = 3.0 - 2.0 = 1.0; its
  // lower-case name shows that connection names ignore case. The -1e-11 case is kept as given:
  // clamping it to zero would miss the expected x by more than the 1e-12 allowed.
  const Case cases[] = {
      {"right", kBase, kEnd, 1.0, L"UpdatedDistanceX", 6.0, {7.0, 3.0, 0.0}},
      {"up", kBase, kEnd, 1.0, L"UpdatedDistanceY", 0.5, {5.0, 1.5, 0.0}},
      {"left", {5.0, 1.0, 0.0}, {1.0, 3.0, 0.0}, 1.0, L"UpdatedDistanceX", 5.0, {0.0, 3.0, 0.0}},
      {"down", {1.0, 3.0, 0.0}, {5.0, 1.0, 0.0}, 1.0, L"UpdatedDistanceY", 5.0, {5.0, -2.0, 0.0}},
      {"right, scaled", kBase, kEnd, 2.0, L"UpdatedDistanceX", 6.0, {4.0, 3.0, 0.0}},
      {"left, scaled",
       {5.0, 1.0, 0.0},
       {1.0, 3.0, 0.0},
       2.0,
       L"UpdatedDistanceX",
       5.0,
       {2.5, 3.0, 0.0}},
      {"down, scaled by a half",
       {1.0, 3.0, 0.0},
       {5.0, 1.0, 0.0},
       0.5,
       L"updateddistancey",
       1.0,
       {5.0, 1.0, 0.0}},
      {"zero", kBase, kEnd, 1.0, L"UpdatedDistanceX", 0.0, {1.0, 3.0, 0.0}},
      {"just below zero is taken",
       kBase,
       kEnd,
       1.0,
       L"UpdatedDistanceX",
       -1e-11,
       {1.0 - 1e-11, 3.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter(c.base, c.end);
    // The scaling is centred away from the origin, so the matrix also carries a translation. Only
    // its scale may affect a distance; the expected points would be off if the translation leaked
    // in.
    const PzGeMatrix3d transform = PzGeMatrix3d::scaling(c.scale, PzGePoint3d(7.0, -2.0, 0.0));
    ASSERT_TRUE(
        parameter->setPropertyValue(c.connection, transform, PzResBuf::newRb(40, c.value).get()));
    EXPECT_EQ(parameter->updatedBasePoint(), c.base);
    EXPECT_NEAR(parameter->updatedEndPoint().x, c.updatedEnd.x, 1e-12);
    EXPECT_NEAR(parameter->updatedEndPoint().y, c.updatedEnd.y, 1e-12);
    // Reading with the same transform multiplies the scale back in, so the caller sees the
    // distance as it was given.
    EXPECT_NEAR(number(parameter->getPropertyValue(c.connection, transform)), c.value, 1e-12);
  }
}

// X has an increment only; Y has a list together with a maximum that is lower than one of the
// list's items.
TEST_F(XYParameter, DistancesSnapPerAxis) {
  Parameter parameter = makeParameter();
  parameter->setX(valueSetOf({PzDbBlockParamValueSet::kUseIncrement, 0.0, 0.0, 1.0, {}}));
  parameter->setY(
      valueSetOf({PzDbBlockParamValueSet::kUseValueList | PzDbBlockParamValueSet::kUseMaximum,
                  0.0,
                  3.0,
                  0.0,
                  {1.5, 3.5}}));
  ASSERT_TRUE(parameter->setPropertyValue(L"UpdatedDistanceX", PzResBuf::newRb(40, 6.4).get()));
  // The list's nearest item, not the bound: the list rules over the bounds.
  ASSERT_TRUE(parameter->setPropertyValue(L"UpdatedDistanceY", PzResBuf::newRb(40, 3.3).get()));
  // 6.4 snaps to 6.0, so x = 1 + 6 = 7. For y, 3.3 goes to the list item 3.5 although the maximum
  // is 3.0, so y = 1 + 3.5 = 4.5.
  EXPECT_EQ(parameter->updatedEndPoint(), PzGePoint3d(7.0, 4.5, 0.0));
  // An integer is a distance too.
  ASSERT_TRUE(
      parameter->setPropertyValue(L"UpdatedDistanceX", PzResBuf::newRb(90, std::int32_t{3}).get()));
  // x = 1 + 3 = 4. The y set earlier stays, since a distance touches its own axis only.
  EXPECT_EQ(parameter->updatedEndPoint(), PzGePoint3d(4.0, 4.5, 0.0));
}

// The components number the corners: 0 is the base, 1 the end, 2 the corner at base x and end y, 3
// the corner at end x and base y.
TEST_F(XYParameter, UpdatePointMovesTheCornerOfItsComponent) {
  // The z of 0.5 shows which corners take the whole point and which take single coordinates.
  const PzGePoint3d p(9.0, 8.0, 0.5);
  struct Case {
    const char* name;
    std::optional<std::int32_t> component;
    PzGePoint3d updatedBase, updatedEnd;
    std::int32_t recorded;
  };
  // Components 0 and 1 take the point whole, z included. Components 2 and 3 split it: for 2, x = 9
  // goes to the base and y = 8 to the end, and both points keep their z of 0. Leaving the
  // component out counts as 1, and 1 is also what gets recorded.
  const Case cases[] = {
      {"no component: the end", std::nullopt, kBase, p, 1},
      {"base", 0, p, kEnd, 0},
      {"end", 1, kBase, p, 1},
      {"base x, end y", 2, {9.0, 1.0, 0.0}, {5.0, 8.0, 0.0}, 2},
      {"end x, base y", 3, {1.0, 8.0, 0.0}, {9.0, 3.0, 0.0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    // The point comes first and the component, if there is one, is chained behind it as an integer
    // buffer.
    PzSmartPtr<PzResBuf> value = PzResBuf::newRb(5009, p);
    if (c.component)
      value->append(PzResBuf::newRb(90, *c.component));
    ASSERT_TRUE(parameter->setPropertyValue(L"UpdatePoint", value.get()));
    EXPECT_EQ(parameter->updatedBasePoint(), c.updatedBase);
    EXPECT_EQ(parameter->updatedEndPoint(), c.updatedEnd);
    EXPECT_EQ(implOfParameter(parameter.get())->lastGripComponent, c.recorded);
    PzSmartPtr<PzResBuf> reported = parameter->getPropertyValue(L"UpdatePoint");
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->restype(), 5009);
    // Reading UpdatePoint gives the updated base point whichever corner was moved, so the value
    // read is not the value set unless component 0 was used.
    EXPECT_EQ(reported->getPoint3d(), c.updatedBase);
  }
}

TEST_F(XYParameter, OriginIsTheDefinitionBasePoint) {
  Parameter parameter = makeParameter();
  ASSERT_TRUE(parameter->setPropertyValue(L"Origin",
                                          PzResBuf::newRb(11, PzGePoint3d(2.0, 2.0, 0.0)).get()));
  PzSmartPtr<PzResBuf> origin = parameter->getPropertyValue(L"Origin");
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->restype(), 11);
  EXPECT_EQ(origin->getPoint3d(), PzGePoint3d(2.0, 2.0, 0.0));
  // A name that is not a connection name gives a null pointer, which callers have to check before
  // they read the value.
  EXPECT_FALSE(parameter->getPropertyValue(L"Width"));
}

// A refusal is reported by a false return and must leave the parameter as it was, including the
// recorded grip component.
TEST_F(XYParameter, RefusedValuesChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto point = [](double x) { return PzResBuf::newRb(5009, PzGePoint3d(x, 0.0, 0.0)); };
  // Chains the component behind the point and returns the head, which is the buffer that
  // setPropertyValue expects.
  auto withComponent = [](PzSmartPtr<PzResBuf> first, PzSmartPtr<PzResBuf> second) {
    first->append(second);
    return first;
  };
  struct Case {
    const char* name;
    const wchar_t* connection;
    PzSmartPtr<PzResBuf> value;
  };
  // The limit for negative distances lies between -1e-11, taken in the test above, and -2e-10,
  // refused here. Origin is strict about the type code: a proper point under code 10 is refused as
  // much as a text under code 11. A component outside 0 to 3, or one that is no integer, refuses
  // the whole value although the point before it is good.
  const Case cases[] = {
      {"a distance below -1e-10", L"UpdatedDistanceX", PzResBuf::newRb(40, -2e-10)},
      {"no distance", L"UpdatedDistanceY", nullptr},
      {"a distance that is a text", L"UpdatedDistanceX", PzResBuf::newRb(1, L"3")},
      {"a distance that is a point", L"UpdatedDistanceX", point(3.0)},
      {"a distance that is no number", L"UpdatedDistanceY", PzResBuf::newRb(40, nan)},
      {"an infinite distance", L"UpdatedDistanceX", PzResBuf::newRb(40, inf)},
      {"no point", L"UpdatePoint", nullptr},
      {"a point that is a number", L"UpdatePoint", PzResBuf::newRb(40, 2.0)},
      {"a point off the drawing", L"UpdatePoint", point(inf)},
      {"component 4", L"UpdatePoint", withComponent(point(2.0), PzResBuf::newRb(90, 4))},
      {"component -1", L"UpdatePoint", withComponent(point(2.0), PzResBuf::newRb(90, -1))},
      {"a component that is a text", L"UpdatePoint",
       withComponent(point(2.0), PzResBuf::newRb(1, L"0"))},
      {"an origin of another type", L"Origin", PzResBuf::newRb(10, PzGePoint3d(2.0, 2.0, 0.0))},
      {"an origin that is no point", L"Origin", PzResBuf::newRb(11, L"here")},
      {"a name the parameter does not have", L"Width", PzResBuf::newRb(40, 1.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh parameter for each case keeps one case's leftovers from hiding or causing a failure
    // in the next.
    Parameter parameter = makeParameter();
    EXPECT_FALSE(parameter->setPropertyValue(c.connection, c.value.get()));
    expectSameFields(parameter.get(), makeParameter().get());
  }
}

// The restore of a property: the value read through getPropertyValue with
// the reference's transform, set back, gives the points it was read from,
// whatever the definition's directions and the reference's scale.
TEST_F(XYParameter, PropertyValuesSetBackRestoreThePoints) {
  for (double scale : {1.0, 2.5}) {
    // The second end lies left of and below the base, so both axes run in the negative direction.
    for (const PzGePoint3d& end : {kEnd, PzGePoint3d(-3.0, -2.0, 0.0)}) {
      SCOPED_TRACE(scale);
      Parameter parameter = makeParameter(kBase, end);
      const PzGeMatrix3d transform = PzGeMatrix3d::scaling(scale);
      // x moves 1.5 further out on the side of the definition's end, making the x distance 5.5 for
      // both ends. At scale 2.5 it reads as 13.75, and setting it back has to divide by 2.5 again.
      parameter->setUpdatedEndPoint(end + PzGeVector3d(end.x > 0 ? 1.5 : -1.5, 0.25, 0.0));
      const PzGePoint3d before = parameter->updatedEndPoint();
      // The two axes are restored one after the other, so setting one must leave the other's
      // coordinate alone.
      for (const wchar_t* connection : {L"UpdatedDistanceX", L"UpdatedDistanceY"}) {
        PzSmartPtr<PzResBuf> value = parameter->getPropertyValue(connection, transform);
        ASSERT_TRUE(parameter->setPropertyValue(connection, transform, value.get()));
      }
      expectNear(parameter->updatedEndPoint(), before, 1e-12);
    }
  }
}

// ---------------------------------------------------------------------------
// Property descriptions

TEST_F(XYParameter, DescribesBothDistancesTheUpdatePointAndTheOrigin) {
  Parameter parameter = filledParameter();
  parameter->setShowProperties(false);
  // Moves the updated base away from the drawn one, so the expectations below can tell which of
  // the two a descriptor uses.
  parameter->setUpdatedBasePoint(PzGePoint3d(0.5, 0.75, 0.0));
  PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
  parameter->getPropertyDescription(descriptors);
  ASSERT_EQ(descriptors.length(), 4);

  // Outside a graph no action drives the parameter: read-only.
  PzDbBlkParamPropertyDescriptor x;
  x.propertyName = L"Width";
  x.connectionName = L"UpdatedDistanceX";
  x.propertyType = 40;
  x.readOnly = true;
  x.description = L"The width";
  x.hasValueList = true;
  x.unitsType = PzDbBlkParamPropertyDescriptor::kDistance;
  // The value set lists only 2.0 and 8.0; the drawn distance 5 - 1 = 4.0 joins them in ascending
  // order. It is the definition's distance and not the updated one, which would be 5 - 0.5 = 4.5.
  pzdyn::appendRealVariants(PzArray<double>{2.0, 4.0, 8.0}, x.allowedValues);
  EXPECT_TRUE(descriptors[0] == x);

  // Y has an increment but no list, so no value list is announced and no allowed values are
  // expected.
  PzDbBlkParamPropertyDescriptor y;
  y.propertyName = L"Height";
  y.connectionName = L"UpdatedDistanceY";
  y.propertyType = 40;
  y.readOnly = true;
  y.description = L"The height";
  y.unitsType = PzDbBlkParamPropertyDescriptor::kDistance;
  EXPECT_TRUE(descriptors[1] == y);

  const PzDbBlkParamPropertyDescriptor& update = descriptors[2];
  EXPECT_EQ(update.propertyName.str(), L"UpdatePoint");
  EXPECT_EQ(update.connectionName.str(), L"UpdatePoint");
  EXPECT_EQ(update.propertyType, 5009);
  EXPECT_TRUE(update.readOnly);
  EXPECT_FALSE(update.show);
  EXPECT_FALSE(update.hasValueList);
  EXPECT_EQ(update.unitsType, 0);
  // The updated base point under a real's code: as a number, its x.
  ASSERT_EQ(update.allowedValues.length(), 1);
  double allowed = 0.0;
  EXPECT_EQ(update.allowedValues[0].getType(), 40);
  EXPECT_EQ(update.allowedValues[0].getValue(allowed), Pzen::eOk);
  EXPECT_EQ(allowed, 0.5);

  PzDbBlkParamPropertyDescriptor origin;
  origin.propertyName = L"Origin";
  origin.connectionName = L"Origin";
  origin.propertyType = 11;
  origin.readOnly = true;
  EXPECT_TRUE(descriptors[3] == origin);
}

// The read-only flags depend on two separate things: an action in the graph that is connected to
// the parameter, and the number of grip slots filled.
TEST_F(XYParameter, DistancesAreWritableWhileAnActionReadsThemAndTheOriginWithTwoGrips) {
  TestDefinitionGraph drawing;
  Parameter parameter = makeParameter();
  auto base = pzMakeCounted<PzDbBlockXYGrip>();
  auto end = pzMakeCounted<PzDbBlockXYGrip>();
  const std::vector<unsigned> ids =
      addParameterWithGrips(drawing, parameter.get(), {base.get(), end.get()});
  auto descriptors = [&] {
    PzArray<PzDbBlkParamPropertyDescriptor> found;
    parameter->getPropertyDescription(found);
    // In descriptor order: x distance, y distance, update point, origin.
    return std::vector<bool>{found[0].readOnly, found[1].readOnly, found[2].readOnly,
                             found[3].readOnly};
  };
  // One filled slot and no action yet, so all four descriptors are read-only.
  parameter->setGripNodes(PzArray<unsigned>{ids[0], 0, 0, 0});
  EXPECT_EQ(descriptors(), (std::vector<bool>{true, true, true, true}));

  auto move = pzMakeCounted<PzDbBlockMoveAction>();
  PzDbConnectionPoint record;
  // The record is read before it is changed, so the fields not set here keep the action's own
  // values when it is written back.
  move->getConnections(record, 0);
  record.nodeId = parameter->nodeId();
  record.sourceName = L"UpdatedDistanceX";
  move->setConnections(record, 0);
  (void)PzDbEvalGraphShadow(drawing.graph()).addNode(move.get());
  // The action names only the x distance, yet the y distance and the update point become writable
  // with it. The origin still waits for a second grip.
  EXPECT_EQ(descriptors(), (std::vector<bool>{false, false, false, true}));
  // The second grip goes into the last slot: the filled slots need not be neighbours.
  parameter->setGripNodes(PzArray<unsigned>{ids[0], 0, 0, ids[1]});
  EXPECT_EQ(descriptors(), (std::vector<bool>{false, false, false, false}));
}

// ---------------------------------------------------------------------------
// Scale base

// A service that answers what it is told.
class AnsweringService : public PzDynBlocksSvr {
public:
  bool getPropertyInfo(const PzDbDynBlockReferenceProperty&, unsigned&,
                       PzDbBlkParamPropertyDescriptor&) override {
    return false;
  }
  PzSmartPtr<PzDbBlockParameter>
  getPropertyParameter(const PzDbDynBlockReferenceProperty&) override {
    return nullptr;
  }
  void setAlternateEvaluationCallback(AlternateEvaluationCallback) override {}
  // This is the one answer the scale base tests depend on; the other overrides only fill in the
  // interface.
  bool useAlternateEvaluation() override { return answer; }
  // Public and changeable, so a test can ask the same parameter for both answers. It starts as
  // true, which the commit and abort test relies on without setting it.
  bool answer = true;
};

class XYParameterScaleBase : public XYParameter {
protected:
  void SetUp() override {
    // Attaching takes over the reference that remove() hands out without adding another, which
    // keeps the former service alive until TearDown.
    m_previous = PzSmartPtr<PzRxObject>(pzrxSysRegistry()->remove(kDynBlocksServiceKey), kPzAttach);
    pzrxRelease(pzrxSysRegistry()->putAt(kDynBlocksServiceKey, service.get()));
  }
  void TearDown() override {
    // The test's service is taken out first. If SetUp found nothing under the key, the key is left
    // empty again.
    pzrxRelease(pzrxSysRegistry()->remove(kDynBlocksServiceKey));
    if (m_previous)
      pzrxRelease(pzrxSysRegistry()->putAt(kDynBlocksServiceKey, m_previous.get()));
  }

  // The two coordinates are separate connection values; asking for one in upper case and the other
  // in lower case also checks that the names ignore case. z is simply filled in as zero.
  static PzGePoint3d scaleBaseOf(const PzDbBlockXYParameter* parameter) {
    return PzGePoint3d(number(parameter->getConnectionValue(L"SCALEBASEX")),
                       number(parameter->getConnectionValue(L"scalebasey")), 0.0);
  }

  PzSmartPtr<AnsweringService> service = PzRxObjectImpl<AnsweringService>::createObject();

private:
  PzSmartPtr<PzRxObject> m_previous;
};

TEST_F(XYParameterScaleBase, IsTheCornerOppositeTheLastGripMoved) {
  struct Case {
    const char* name;
    std::int32_t component;
    PzGePoint3d moved;
    PzGePoint3d alternate; // the corner opposite
    PzGePoint3d plain;     // the two-point answer
  };
  // Traced for component 2 moved to (0, 4): the base becomes (0, 1) and the end (5, 4), so the
  // corner opposite (0, 4) is (5, 1). Without the alternate evaluation the answer is the updated
  // end (5, 4), which is not opposite the moved corner. The two answers agree for components 0 and
  // 1 and differ for 2 and 3.
  const Case cases[] = {
      {"base", 0, {0.0, 0.0, 0.0}, {5.0, 3.0, 0.0}, {5.0, 3.0, 0.0}},
      {"end", 1, {6.0, 4.0, 0.0}, {1.0, 1.0, 0.0}, {1.0, 1.0, 0.0}},
      {"base x, end y", 2, {0.0, 4.0, 0.0}, {5.0, 1.0, 0.0}, {5.0, 4.0, 0.0}},
      {"end x, base y", 3, {6.0, 0.0, 0.0}, {1.0, 3.0, 0.0}, {6.0, 3.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    PzSmartPtr<PzResBuf> value = PzResBuf::newRb(5009, c.moved);
    value->append(PzResBuf::newRb(90, c.component));
    ASSERT_TRUE(parameter->setPropertyValue(L"UpdatePoint", value.get()));
    service->answer = true;
    EXPECT_EQ(scaleBaseOf(parameter.get()), c.alternate);
    service->answer = false;
    EXPECT_EQ(scaleBaseOf(parameter.get()), c.plain);
  }
}

// Both ways of ending an evaluation reset the component; otherwise the next scale base would still
// be taken opposite a grip from a finished drag.
TEST_F(XYParameterScaleBase, CommitAndAbortForgetTheGripComponent) {
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "abort");
    Parameter parameter = makeParameter();
    PzSmartPtr<PzResBuf> value = PzResBuf::newRb(5009, PzGePoint3d(0.0, 0.0, 0.0));
    value->append(PzResBuf::newRb(90, 0));
    ASSERT_TRUE(parameter->setPropertyValue(L"UpdatePoint", value.get()));
    // While the component is still recorded, the scale base is the corner opposite the moved base.
    EXPECT_EQ(scaleBaseOf(parameter.get()), kEnd);
    if (commit)
      parameter->graphEvalEnd(false);
    else
      parameter->graphEvalAbort(false);
    EXPECT_EQ(implOfParameter(parameter.get())->lastGripComponent, -1);
    // No grip named: the updated base point, which the commit kept and the
    // abort left moved.
    EXPECT_EQ(scaleBaseOf(parameter.get()), PzGePoint3d(0.0, 0.0, 0.0));
    // Only the commit carries the updated base point over into basePoint(); after an abort it
    // still gives the drawn one.
    EXPECT_EQ(parameter->basePoint(), commit ? PzGePoint3d(0.0, 0.0, 0.0) : kBase);
  }
}

// ---------------------------------------------------------------------------
// Grip drags

// A definition graph holding the parameter and an XY grip on each corner.
class XYParameterGrips : public XYParameter {
protected:
  // The order matters: the grips get their node ids when they are added, the slots need those ids,
  // and each grip is then placed on the corner that its slot stands for. Calling this again
  // replaces the parameter and the grips but keeps the same drawing, so each case works on nodes
  // of its own.
  void setUpGraph(const PzGePoint3d& base, const PzGePoint3d& end) {
    parameter = makeParameter(base, end);
    for (auto& grip : grips)
      grip = pzMakeCounted<PzDbBlockXYGrip>();
    const std::vector<unsigned> ids = addParameterWithGrips(
        drawing, parameter.get(), {grips[0].get(), grips[1].get(), grips[2].get(), grips[3].get()});
    parameter->setGripNodes(PzArray<unsigned>{ids[0], ids[1], ids[2], ids[3]});
    // The index into grips is also the component number, which is what allows the cast.
    for (std::size_t i = 0; i < 4; ++i)
      grips[i]->setDefinitionPoint(parameter->definitionPointForGrip(static_cast<Component>(i)));
  }

  /// Where the grips stand, in component order.
  std::vector<PzGePoint3d> displayed() const {
    std::vector<PzGePoint3d> points;
    for (const auto& grip : grips) {
      // A drag is pending while the updated location differs from the displayed one, so equality
      // means it has been consumed.
      EXPECT_EQ(grip->updatedLocation(), grip->displayLocation());
      points.push_back(grip->displayLocation());
    }
    return points;
  }

  // Declared first and so destroyed last, after the pointers to the parameter and the grips have
  // been let go.
  TestDefinitionGraph drawing;
  Parameter parameter;
  std::array<PzSmartPtr<PzDbBlockXYGrip>, 4> grips;
};

TEST_F(XYParameterGrips, DragsMoveTheirCornersSnappedPerAxis) {
  // The offset is relative to where the grip is displayed, not to the origin.
  struct Drag {
    int component;
    PzGeVector3d offset;
  };
  struct Case {
    const char* name;
    PzGePoint3d base, end; // of the definition
    std::vector<Drag> drags;
    ValueSetRules x, y;
    PzGePoint3d updatedBase, updatedEnd;
  };
  const ValueSetRules none;
  // The dragged corner is snapped and the opposite one holds still. "Snapped per axis": 4 + 1.3 =
  // 5.3 goes to 5 and 2 + 0.3 = 2.3 to 2.5, giving the end (6, 3.5). "Snapped to the bounds": the
  // base is dragged to (-8, 10); the width 13 is cut to 6, so x = 5 - 6 = -1, and the height 3 -
  // 10 = -7 is raised to 0.5, so y = 3 - 0.5 = 2.5. With two grips the width reaches 4 + 1 + 1 =
  // 6, exactly the maximum, so neither drag is cut.
  const Case cases[] = {
      {"end", kBase, kEnd, {{1, {1.0, 0.5, 0.0}}}, none, none, kBase, {6.0, 3.5, 0.0}},
      {"base", kBase, kEnd, {{0, {-1.0, -1.0, 0.0}}}, none, none, {0.0, 0.0, 0.0}, kEnd},
      {"base x, end y",
       kBase,
       kEnd,
       {{2, {0.5, 1.0, 0.0}}},
       none,
       none,
       {1.5, 1.0, 0.0},
       {5.0, 4.0, 0.0}},
      {"end x, base y",
       kBase,
       kEnd,
       {{3, {1.0, -1.0, 0.0}}},
       none,
       none,
       {1.0, 0.0, 0.0},
       {6.0, 3.0, 0.0}},
      {"snapped per axis",
       kBase,
       kEnd,
       {{1, {1.3, 0.3, 0.0}}},
       {PzDbBlockParamValueSet::kUseIncrement, 0.0, 0.0, 1.0, {}},
       {PzDbBlockParamValueSet::kUseIncrement, 0.0, 0.0, 0.5, {}},
       kBase,
       {6.0, 3.5, 0.0}},
      {"snapped to the bounds",
       kBase,
       kEnd,
       {{0, {-9.0, 9.0, 0.0}}},
       {PzDbBlockParamValueSet::kUseMaximum, 0.0, 6.0, 0.0, {}},
       {PzDbBlockParamValueSet::kUseMinimum, 0.5, 0.0, 0.0, {}},
       {-1.0, 2.5, 0.0},
       kEnd},
      {"a definition pointing left and down",
       kEnd,
       kBase,
       {{1, {-1.0, 0.5, 0.0}}},
       none,
       none,
       kEnd,
       {0.0, 1.5, 0.0}},
      {"two grips, the second on what the first left",
       kBase,
       kEnd,
       {{1, {1.0, 0.0, 0.0}}, {0, {-1.0, 0.0, 0.0}}},
       {PzDbBlockParamValueSet::kUseMaximum, 0.0, 6.0, 0.0, {}},
       none,
       {0.0, 1.0, 0.0},
       {6.0, 3.0, 0.0}},
      {"a drag within the tolerance",
       kBase,
       kEnd,
       {{1, {1e-12, 0.0, 0.0}}},
       none,
       none,
       kBase,
       kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpGraph(c.base, c.end);
    // The value sets come after setUpGraph, because that call creates the parameter they belong
    // to.
    parameter->setX(valueSetOf(c.x));
    parameter->setY(valueSetOf(c.y));
    for (const Drag& drag : c.drags) {
      PzDbBlockXYGrip* grip = grips[static_cast<std::size_t>(drag.component)].get();
      // Only the updated location is moved. All drags of a case are pending together before the
      // one evaluation below takes them.
      grip->setUpdatedLocation(grip->displayLocation() + drag.offset);
    }
    ASSERT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
    expectNear(parameter->updatedBasePoint(), c.updatedBase);
    expectNear(parameter->updatedEndPoint(), c.updatedEnd);
    // Every grip took its drag and stands on its corner.
    const PzGePoint3d b = parameter->updatedBasePoint();
    const PzGePoint3d e = parameter->updatedEndPoint();
    // The points are in component order. Grips that were not dragged must follow as well, since
    // moving one corner shifts two others.
    expectNear(displayed(), {b, e, {b.x, e.y, 0.0}, {e.x, b.y, 0.0}});
  }
}

// Taking a drag consumes it, which needs the grip open for write: a grip
// that is closed in the drawing is opened so.
TEST_F(XYParameterGrips, ClosedGripsAreOpenedForWrite) {
  setUpGraph(kBase, kEnd);
  grips[1]->setUpdatedLocation(PzGePoint3d(6.0, 4.0, 0.0));
  // The id has to be taken now, because the pointers are dropped next and the grip can then be
  // reached only through the database.
  const PzDbObjectId endGripId = grips[1]->objectId();
  for (auto& grip : grips)
    grip = nullptr;
  ASSERT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
  EXPECT_EQ(parameter->updatedEndPoint(), PzGePoint3d(6.0, 4.0, 0.0));
  auto endGrip = pzdbOpen<PzDbBlockGrip>(endGripId, PzDb::kForRead);
  // The displayed location has caught up with the updated one, so the change to the closed grip
  // was really stored in it.
  EXPECT_EQ(endGrip->displayLocation(), PzGePoint3d(6.0, 4.0, 0.0));
  EXPECT_EQ(endGrip->updatedLocation(), PzGePoint3d(6.0, 4.0, 0.0));
}

TEST_F(XYParameterGrips, AGripSlotNamingAnotherClassIsRefused) {
  setUpGraph(kBase, kEnd);
  // A node that is in the graph but is no grip.
  auto move = pzMakeCounted<PzDbBlockMoveAction>();
  const unsigned moveId = PzDbEvalGraphShadow(drawing.graph()).addNode(move.get());
  // A slot naming a node the graph does not hold is skipped.
  parameter->setGripNodes(PzArray<unsigned>{99, 0, 0, 0});
  EXPECT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
  parameter->setGripNodes(PzArray<unsigned>{99, moveId, 0, 0});
  // The unknown node in the first slot is still skipped, and the action in the second is then
  // refused. The refusal is thrown, not returned as a status, so callers of evaluate() have to
  // expect an exception.
  EXPECT_EQ(thrownStatus([&] { (void)parameter->evaluate(nullptr); }), Pzen::eNotThatKindOfClass);
}

// ---------------------------------------------------------------------------
// Instance data

TEST_F(XYParameter, InstanceDataIsTheTwoPointData) {
  // All fields of the XY section are set, and none of them may appear in the chain: labels,
  // offsets and value sets stay with the definition.
  Parameter parameter = filledParameter();
  EXPECT_TRUE(parameter->hasInstanceData());
  EXPECT_TRUE(parameter->historyRequired());
  // The updated end now differs from the drawn one, so the chain shows that it carries the updated
  // point.
  parameter->setUpdatedEndPoint(PzGePoint3d(7.0, 8.0, 0.0));
  PzSmartPtr<PzResBuf> chain = parameter->saveInstanceData();
  RbItems expected = rbItems(instanceDataHeader(L"AcDbBlockXYParameter").get());
  expected.emplace_back(10, kBase);
  expected.emplace_back(10, PzGePoint3d(7.0, 8.0, 0.0));
  expected.emplace_back(10, PzGePoint3d(0.0, 0.0, -1.0));
  EXPECT_EQ(rbItems(chain.get()), expected);
  Parameter loaded = makeParameter();
  EXPECT_TRUE(loaded->loadInstanceData(throughCopyFiler(chain.get()).get(), false));
  // Loading makes the saved point the end point, replacing the (5, 3) the fresh parameter was
  // drawn with.
  EXPECT_EQ(loaded->endPoint(), PzGePoint3d(7.0, 8.0, 0.0));
}

// ---------------------------------------------------------------------------
// DWG data

TEST_F(XYParameter, DwgItemsAfterTheTwoPointPart) {
  Parameter parameter = filledParameter();
  PzDbMemoryDwgFiler filer(PzDb::kFileFiler);
  ASSERT_EQ(parameter->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  // The qualified call runs only the two-point reader, on a throwaway parameter, and leaves the
  // filer at the first item of the XY section.
  ASSERT_EQ(makeParameter()->PzDbBlock2PtParameter::dwgInFields(&filer), Pzen::eOk);
  // The order is part of the file format and is not uniform: the texts come Y before X, the two
  // offsets X before Y, and the value sets Y before X again.
  EXPECT_EQ(filer.rdString().str(), L"Height");
  EXPECT_EQ(filer.rdString().str(), L"Width");
  EXPECT_EQ(filer.rdString().str(), L"The height");
  EXPECT_EQ(filer.rdString().str(), L"The width");
  EXPECT_EQ(filer.rdDouble(), 0.25);
  EXPECT_EQ(filer.rdDouble(), -0.5);
  // The Y value set, then the X value set.
  EXPECT_EQ(filer.rdInt32(), PzDbBlockParamValueSet::kUseIncrement);
  // Minimum, maximum and increment are written whether or not their flags are set: the 9.0 is
  // there although only the increment is in use.
  for (double rule : {0.0, 9.0, 0.5})
    EXPECT_EQ(filer.rdDouble(), rule);
  EXPECT_EQ(filer.rdInt16(), 0);
  EXPECT_EQ(filer.rdInt32(),
            PzDbBlockParamValueSet::kUseMinimum | PzDbBlockParamValueSet::kUseValueList);
  for (double rule : {1.0, 0.0, 0.0})
    EXPECT_EQ(filer.rdDouble(), rule);
  // The item count precedes the list, so a reader knows how many reals follow.
  EXPECT_EQ(filer.rdInt16(), 2);
  EXPECT_EQ(filer.rdDouble(), 2.0);
  EXPECT_EQ(filer.rdDouble(), 8.0);
  // Nothing may follow the X value set; an extra item would shift whatever is read after this
  // section.
  EXPECT_TRUE(filer.atEnd());
}

TEST_F(XYParameter, DwgRoundTripThroughEveryFiler) {
  for (PzDb::FilerType type : kDwgFilerKinds) {
    SCOPED_TRACE(type);
    Parameter written = filledParameter();
    // Starts without the filled fields, so one that a filer kind leaves out shows as a difference.
    Parameter read = makeParameter();
    expectDwgRoundTrip(written.get(), read.get(), type);
    expectSameFields(read.get(), written.get());
  }
}

// The reader may change the parameter only once the whole section has been read; a field stored
// early would show up against the fresh parameter.
TEST_F(XYParameter, DwgReadOfTruncatedDataChangesNothing) {
  // Every cut inside the section, whichever item it splits.
  expectCutSectionsRefused<PzDbBlock2PtParameter>(
      filledParameter().get(), [&] { return makeParameter(); },
      [&](auto* read) { expectSameFields(read, makeParameter().get()); });
}

// ---------------------------------------------------------------------------
// DXF data

const std::string kMarker = "100\nAcDbBlockXYParameter\n";
// Group codes and values take turns, one to a line. The Y texts come before the X ones, while the
// X offset (141) comes before the Y offset (140).
const std::string kLabels = "305\nHeight\n306\nWidth\n307\nThe height\n308\nThe width\n"
                            "141\n0.25\n140\n-0.5\n";
// An empty text under 309 opens the Y value set. Then come the flags, minimum, maximum, increment
// and item count, in the same order as in the DWG data.
const std::string kYValueSet = "309\n\n97\n4\n146\n0\n147\n9\n148\n0.5\n176\n0\n";
// The X value set has the same layout under its own codes, with 145 repeated for each list item.
// The separate codes are what let a reader tell the two sets apart in whatever order they come.
const std::string kXValueSet = "410\n\n96\n9\n142\n1\n143\n0\n144\n0\n175\n2\n145\n2\n145\n8\n";

TEST_F(XYParameter, DxfSection) {
  Parameter parameter = filledParameter();
  EXPECT_EQ(dxfTextOf(parameter.get()), dxfTextAs<PzDbBlock2PtParameter>(parameter.get()) +
                                            kMarker + kLabels + kYValueSet + kXValueSet);
}

TEST_F(XYParameter, DxfReaderStatusesAndWhatTheyLeave) {
  // The filled and the fresh parameter share their points, so this one prefix fits the cases with
  // either expectation.
  const std::string twoPoint = dxfTextAs<PzDbBlock2PtParameter>(makeParameter().get());
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    bool filled; // the filled parameter's fields, else the fresh one's
  };
  // The order of the groups is free and unknown codes are skipped, but the marker is required.
  // With the marker alone the read succeeds and the fields stay as they were. In the last case the
  // labels before the bad number are valid, yet they are not kept either: a failed read leaves the
  // whole section untouched.
  const Case cases[] = {
      {"as written", kMarker + kLabels + kYValueSet + kXValueSet, Pzen::eOk, true},
      {"reordered, other codes skipped",
       kMarker + kXValueSet + "1\nnote\n" + kYValueSet + kLabels + "90\n7\n", Pzen::eOk, true},
      {"marker only", kMarker, Pzen::eOk, false},
      {"no marker", kLabels + kYValueSet, Pzen::eBadDxfData, false},
      {"a value set with a bad number", kMarker + kLabels + "309\n\n146\nwide\n", Pzen::eBadDxfData,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter read = makeParameter();
    PzDbAsciiDxfFiler reader(twoPoint + c.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    expectSameFields(read.get(), c.filled ? filledParameter().get() : makeParameter().get());
  }
}

} // namespace
