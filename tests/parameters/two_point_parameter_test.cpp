// The two-point parameter base, through a parameter class that adds
// nothing to it: the outputs and angles after moves, mirrors and chained
// moves, stretch points, the scale base, the grips on their anchors in a
// definition graph and in a working copy, which outputs belong to a grip
// component, instance data, and the DWG and DXF data with every reader
// status.
#include "parameters/two_point_parameter.h"

#include "actions/move_action.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "parameters/grips.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "references/class_registration.h"
#include "support/dxf_text.h"
#include "support/module/block_nodes.h"
#include "support/module/dwg_filing.h"
#include "support/module/dxf_section_reads.h"
#include "support/module/element_filing.h"
#include "support/module/graph_fixture.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The constructor hands a new PzDbBlock2PtParameterImpl to the base and nothing is overridden, so
// what the tests see is the base class's own behaviour. Tests that need a field without a public
// setter here, such as the normal, reach that same implementation object through implOf.
class PzDbTestTwoPointParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbTestTwoPointParameter)
public:
  PzDbTestTwoPointParameter() : PzDbBlock2PtParameter(new PzDbBlock2PtParameterImpl) {}
};

// Registered as a concrete child of the two-point base, with a pseudo-constructor so that an
// instance can be made from the class description. The first name is also the one the instance
// data tests expect in the header, so the two must change together.
PZDYN_DEFINE_MEMBERS(PzDbTestTwoPointParameter, L"AcDbTestTwoPointParameter",
                     &PzDbBlock2PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"TESTTWOPOINTPARAMETER", &pzdyn::pseudoConstructor<PzDbTestTwoPointParameter>)

using Parameter = PzSmartPtr<PzDbTestTwoPointParameter>;
using Component = PzDbBlockParameter::ParameterComponent;

constexpr double kPi = std::numbers::pi;
// These two points give a vertical segment of length exactly 3, so distances can be compared with
// EXPECT_EQ. Its x extent is 0, which is also why XScale is expected to be 1 even where the
// segment is turned.
const PzGePoint3d kBase(1.0, 1.0, 0.0);
const PzGePoint3d kEnd(1.0, 4.0, 0.0);
// The plane passes through the origin with X as its normal, so mirroring in it maps x to -x: kBase
// goes from (1, 1) to (-1, 1), a base x delta of -2.
const PzGePlane kYZPlane(PzGePoint3d::kOrigin, PzGeVector3d::kXAxis);

class TwoPointParameter : public ::testing::Test {
protected:
  // The module's classes come first because the test class names PzDbBlock2PtParameter::desc as
  // its parent. The derived grip fixture inherits this pair of functions, so registration and
  // removal run once for each of the two suites.
  static void SetUpTestSuite() {
    pzdyn::registerModuleClasses();
    PzDbTestTwoPointParameter::rxInit();
  }
  static void TearDownTestSuite() {
    // Teardown undoes the setup in reverse: the child class goes while its parent is still
    // registered.
    PzDbTestTwoPointParameter::rxUninit();
    pzdyn::deleteModuleClasses();
  }

  /// A parameter drawn from `base` to `end`, evaluated there.
  static Parameter makeParameter(const PzGePoint3d& base = kBase, const PzGePoint3d& end = kEnd) {
    return twoPointParameter<PzDbTestTwoPointParameter>(base, end);
  }

  /// A parameter with every field set: moves pending, grips, property
  /// infos, a mirrored normal, the midpoint as base location, chained
  /// actions and hidden properties.
  static Parameter filledParameter() {
    Parameter parameter = makeParameter();
    // The definition points stay at kBase and kEnd, the current ones become (2, 2) to (2, 5) and
    // the updated ones (3, 2) to (3, 7, 0.5). With three different versions, code that reads or
    // files the wrong one gives a visibly wrong value.
    parameter->setBasePoint(PzGePoint3d(2.0, 2.0, 0.0));
    parameter->setEndPoint(PzGePoint3d(2.0, 5.0, 0.0));
    parameter->setUpdatedBasePoint(PzGePoint3d(3.0, 2.0, 0.0));
    parameter->setUpdatedEndPoint(PzGePoint3d(3.0, 7.0, 0.5));
    // The 0 stands in the second slot on purpose: an empty slot must keep its place and not let
    // the later ids move up.
    parameter->setGripNodes(PzArray<unsigned>{11, 0, 13, 14});
    parameter->setBaseLocation(PzDbBlock2PtParameter::kMidPoint);
    implOf<PzDbBlock2PtParameterImpl>(parameter.get())->normal = PzGeVector3d(0.0, 0.0, -1.0);
    parameter->setChainActions(true);
    parameter->setShowProperties(false);
    // Index 1 gets no info, so the filed data must hold an empty record between two filled ones.
    // Index 2 has two entries, which tests the count in front of the pairs.
    parameter->setPropertyInfo(propertyInfoOf({{5, L"UpdatedEndX"}}), 0);
    parameter->setPropertyInfo(propertyInfoOf({{6, L"UpdatedEndY"}, {8, L"Distance"}}), 2);
    parameter->setPropertyInfo(propertyInfoOf({{9, L"Angle"}}), 3);
    return parameter;
  }

  static std::vector<unsigned> gripNodesOf(const PzDbBlock2PtParameter* parameter) {
    // getGripNodes appends, so the array has to start empty for the result to be just the four
    // slots.
    PzArray<unsigned> ids;
    parameter->getGripNodes(ids);
    return {ids.begin(), ids.end()};
  }

  /// Every field of the two-point section equals those of `expected`.
  static void expectSameFields(const PzDbTestTwoPointParameter* read,
                               const PzDbTestTwoPointParameter* expected) {
    // Only fields of the two-point section are compared. The chain-actions and show-properties
    // flags belong to the parameter part before it, so a test that cares about them has to check
    // them itself.
    EXPECT_EQ(read->definitionBasePoint(), expected->definitionBasePoint());
    EXPECT_EQ(read->definitionEndPoint(), expected->definitionEndPoint());
    EXPECT_EQ(read->basePoint(), expected->basePoint());
    EXPECT_EQ(read->endPoint(), expected->endPoint());
    EXPECT_EQ(read->updatedBasePoint(), expected->updatedBasePoint());
    EXPECT_EQ(read->updatedEndPoint(), expected->updatedEndPoint());
    EXPECT_EQ(read->baseLocation(), expected->baseLocation());
    EXPECT_EQ(read->normal(), expected->normal());
    EXPECT_EQ(gripNodesOf(read), gripNodesOf(expected));
    // The infos are read from the implementation object and compared as plain records, slot by
    // slot; the trace names the slot that differs.
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(propertyRecordsOf(implOf<PzDbBlock2PtParameterImpl>(read)->propertyInfos[i]),
                propertyRecordsOf(implOf<PzDbBlock2PtParameterImpl>(expected)->propertyInfos[i]));
    }
  }

  static PzSmartPtr<PzResBuf> value(const PzDbBlock2PtParameter* parameter, const wchar_t* name) {
    return parameter->getConnectionValue(PzString(name));
  }
  static double number(const PzDbBlock2PtParameter* parameter, const wchar_t* name) {
    PzSmartPtr<PzResBuf> found = value(parameter, name);
    // A missing output is recorded as a failure here and -1.0 is returned instead of following a
    // null pointer. The mirrored case does expect -1.0 for some outputs, but the recorded failure
    // still fails the test.
    EXPECT_TRUE(found) << PzString(name).toUtf8();
    if (!found)
      return -1.0;
    EXPECT_EQ(found->restype(), 40) << PzString(name).toUtf8();
    return found->getDouble();
  }
};

// ---------------------------------------------------------------------------
// Outputs

TEST_F(TwoPointParameter, ListsItsOutputsInOrder) {
  // The names are copied into a vector and compared as a whole, so an added, dropped or moved name
  // fails as well as a misspelt one.
  Parameter parameter = makeParameter();
  PzArray<PzString> names;
  ASSERT_EQ(parameter->getConnectionNames(names), Pzen::eOk);
  std::vector<std::wstring> listed;
  for (const PzString& name : names)
    listed.push_back(name.str());
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"Base",
                                               L"End",
                                               L"UpdatedBase",
                                               L"UpdatedEnd",
                                               L"BaseX",
                                               L"BaseY",
                                               L"EndX",
                                               L"EndY",
                                               L"Distance",
                                               L"Angle",
                                               L"UpdatedBaseX",
                                               L"UpdatedBaseY",
                                               L"UpdatedEndX",
                                               L"UpdatedEndY",
                                               L"UpdatedDistance",
                                               L"UpdatedAngle",
                                               L"BaseXDelta",
                                               L"BaseYDelta",
                                               L"EndXDelta",
                                               L"EndYDelta",
                                               L"AngleDelta",
                                               L"DistanceDelta",
                                               L"Scale",
                                               L"XScale",
                                               L"YScale",
                                               L"UpdatedDistanceX",
                                               L"UpdatedDistanceY",
                                               L"Normal",
                                               L"Origin"}));
  // The scale base is answered though not listed; other names are not.
  EXPECT_TRUE(value(parameter.get(), L"SCALEBASEX"));
  EXPECT_FALSE(value(parameter.get(), L"X"));
  EXPECT_FALSE(value(parameter.get(), L"DeltaX"));
}

TEST_F(TwoPointParameter, PointOutputs) {
  // The odd spellings, such as L"end" and L"UPDATEDBASE", show that the lookup ignores case. Base
  // gives the current point (2, 2), while Origin gives the definition base (1, 1); the normal
  // comes back as a point with type 10 too.
  Parameter parameter = filledParameter();
  struct Case {
    const wchar_t* name;
    PzGePoint3d point;
  };
  const Case cases[] = {
      {L"Base", {2.0, 2.0, 0.0}},        {L"end", {2.0, 5.0, 0.0}},
      {L"UPDATEDBASE", {3.0, 2.0, 0.0}}, {L"UpdatedEnd", {3.0, 7.0, 0.5}},
      {L"Normal", {0.0, 0.0, -1.0}},     {L"origin", kBase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PzString(c.name).toUtf8());
    PzSmartPtr<PzResBuf> found = value(parameter.get(), c.name);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->restype(), 10);
    EXPECT_EQ(found->getPoint3d(), c.point);
  }
}

// The parameter is drawn from (1, 1) to (1, 4): straight up, 3 long.
TEST_F(TwoPointParameter, NumberOutputsAfterMovesMirrorsAndChainedMoves) {
  struct Value {
    const wchar_t* name;
    double expected;
  };
  struct Case {
    const char* name;
    PzGeMatrix3d matrix;
    bool chainActions;
    std::vector<Value> values;
  };
  // A quarter turn clockwise about kBase, in exact entries: (x, y) -> (y, 2 - x).
  PzGeMatrix3d quarterTurn;
  // The entries are written as exact 0 and 1 because the sine and cosine of π/2 carry rounding.
  // The end lands on exactly (4, 1), level with the base, so the angle is 0; a y difference
  // slightly below zero would wrap it to nearly 2π.
  quarterTurn(0, 0) = 0.0;
  quarterTurn(0, 1) = 1.0;
  quarterTurn(1, 0) = -1.0;
  quarterTurn(1, 1) = 0.0;
  quarterTurn(1, 3) = 2.0;
  // Without chaining, a transform moves the current points along with the updated ones, so the
  // deltas are 0. With chaining the current points stay behind and the deltas show the move. BaseX
  // to EndY read the definition in both cases and so keep 1, 1, 1, 4.
  const Case cases[] = {
      {"moved",
       PzGeMatrix3d::translation({2.0, 3.0, 0.0}),
       false,
       {{L"BaseX", 1.0},
        {L"BaseY", 1.0},
        {L"EndX", 1.0},
        {L"EndY", 4.0},
        {L"Distance", 3.0},
        {L"Angle", kPi / 2},
        {L"UpdatedBaseX", 3.0},
        {L"UpdatedBaseY", 4.0},
        {L"UpdatedEndX", 3.0},
        {L"UpdatedEndY", 7.0},
        {L"UpdatedDistance", 3.0},
        {L"UpdatedAngle", kPi / 2},
        {L"BaseXDelta", 0.0},
        {L"BaseYDelta", 0.0},
        {L"EndXDelta", 0.0},
        {L"EndYDelta", 0.0},
        {L"AngleDelta", 0.0},
        {L"DistanceDelta", 0.0},
        {L"Scale", 1.0},
        {L"XScale", 1.0},
        {L"YScale", 1.0},
        {L"UpdatedDistanceX", 0.0},
        {L"UpdatedDistanceY", 3.0}}},
      {"moved, chained",
       PzGeMatrix3d::translation({2.0, 3.0, 0.0}),
       true,
       {{L"Distance", 3.0},
        {L"UpdatedBaseX", 3.0},
        {L"UpdatedEndY", 7.0},
        {L"BaseXDelta", 2.0},
        {L"BaseYDelta", 3.0},
        {L"EndXDelta", 2.0},
        {L"EndYDelta", 3.0},
        {L"AngleDelta", 0.0},
        {L"DistanceDelta", 0.0},
        {L"Scale", 1.0},
        {L"YScale", 1.0}}},
      {"turned clockwise, chained",
       quarterTurn,
       true,
       {{L"Angle", kPi / 2},
        {L"UpdatedAngle", 0.0},
        {L"AngleDelta", 3 * kPi / 2},
        {L"UpdatedEndX", 4.0},
        {L"UpdatedEndY", 1.0},
        {L"UpdatedDistanceX", 3.0},
        {L"UpdatedDistanceY", 0.0},
        {L"Scale", 1.0},
        {L"YScale", 0.0}}},
      // Mirrored in the YZ plane: the normal turns to -Z, and the angle of
      // the segment pointing up, measured about it, is 3π/2.
      {"mirrored",
       PzGeMatrix3d::mirroring(kYZPlane),
       false,
       {{L"BaseX", 1.0},
        {L"UpdatedBaseX", -1.0},
        {L"UpdatedEndX", -1.0},
        {L"Angle", 3 * kPi / 2},
        {L"UpdatedAngle", 3 * kPi / 2},
        {L"AngleDelta", 0.0},
        {L"Distance", 3.0},
        {L"Scale", 1.0}}},
      {"mirrored, chained",
       PzGeMatrix3d::mirroring(kYZPlane),
       true,
       {{L"Angle", 3 * kPi / 2},
        {L"UpdatedAngle", 3 * kPi / 2},
        {L"BaseXDelta", -2.0},
        {L"EndXDelta", -2.0},
        {L"AngleDelta", 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    // The flag has to be set before the transform, since transformBy decides by it whether the
    // current points follow at once or the change stays pending.
    parameter->setChainActions(c.chainActions);
    ASSERT_EQ(parameter->transformBy(c.matrix), Pzen::eOk);
    for (const Value& v : c.values) {
      SCOPED_TRACE(PzString(v.name).toUtf8());
      // AngleDelta is brought into the range from 0 to 2π: the clockwise quarter turn gives 0 -
      // π/2, reported as 3π/2. In the chained mirror it is 0, because the normal flips at once and
      // the current angle is measured about the new normal as well.
      EXPECT_NEAR(number(parameter.get(), v.name), v.expected, 1e-12);
    }
    // A chained transform leaves the parameter with a pending change and an unchained one does
    // not, which ties the delta values above to the state that the end of the evaluation later
    // commits.
    EXPECT_EQ(implOf<PzDbBlock2PtParameterImpl>(parameter.get())->hasPendingChange(),
              c.chainActions);
  }
}

TEST_F(TwoPointParameter, AnglesAreMeasuredAboutTheNormal) {
  struct Case {
    const char* name;
    PzGeVector3d normal;
    PzGePoint3d end;
    double angle;
  };
  // Turning the normal to -Z changes an angle a into 2π - a: the down-left segment goes from 5π/4
  // to 3π/4. The X direction stays the zero direction and gives 0, not 2π, and a segment without
  // length gives 0 too.
  const Case cases[] = {
      {"up about Z", PzGeVector3d::kZAxis, {1.0, 4.0, 0.0}, kPi / 2},
      {"up about -Z", {0.0, 0.0, -1.0}, {1.0, 4.0, 0.0}, 3 * kPi / 2},
      {"down-left about Z", PzGeVector3d::kZAxis, {-2.0, -2.0, 0.0}, 5 * kPi / 4},
      {"down-left about -Z", {0.0, 0.0, -1.0}, {-2.0, -2.0, 0.0}, 3 * kPi / 4},
      {"along X about -Z", {0.0, 0.0, -1.0}, {5.0, 1.0, 0.0}, 0.0},
      {"no extent", PzGeVector3d::kZAxis, kBase, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter(kBase, c.end);
    // makeParameter starts all three versions of the points equal, so with the normal set directly
    // the definition, current and updated angles must agree, and the Angle output with them.
    implOf<PzDbBlock2PtParameterImpl>(parameter.get())->normal = c.normal;
    EXPECT_NEAR(parameter->definitionAngle(), c.angle, 1e-12);
    EXPECT_NEAR(parameter->angle(), c.angle, 1e-12);
    EXPECT_NEAR(parameter->updatedAngle(), c.angle, 1e-12);
    EXPECT_NEAR(number(parameter.get(), L"Angle"), c.angle, 1e-12);
  }
}

TEST_F(TwoPointParameter, DistancesOfEachVersion) {
  Parameter parameter = filledParameter();
  EXPECT_EQ(parameter->definitionDistance(), 3.0);
  EXPECT_EQ(parameter->distance(), 3.0);
  // The updated points differ by 5 in y and 0.5 in z, so the length is the root of 25 + 0.25. The
  // z part counts, although the angles and the X and Y scales do not use it.
  EXPECT_DOUBLE_EQ(parameter->updatedDistance(), std::sqrt(25.25));
  EXPECT_DOUBLE_EQ(number(parameter.get(), L"DistanceDelta"), std::sqrt(25.25) - 3.0);
}

// A scale where the current points have no extent leaves the selection
// alone (1), in every one of the three scales.
TEST_F(TwoPointParameter, ScalesOfAZeroExtentAreOne) {
  struct Case {
    const char* name;
    PzGePoint3d end;
    PzGePoint3d updatedEnd;
    double scale, xScale, yScale;
  };
  // Each scale is the updated extent over the current one. With shared x the updated vector is (1,
  // 4) against (0, 2): Scale is √17 / 2 and YScale 4 / 2, while XScale falls back to 1. In the
  // last case the x extent of 5e-11 counts as 0; dividing 8 by it would give about 1.6e11.
  const Case cases[] = {
      {"coincident points", kBase, {4.0, 5.0, 0.0}, 1.0, 1.0, 1.0},
      {"shared x", {1.0, 3.0, 0.0}, {2.0, 5.0, 0.0}, std::sqrt(17.0) / 2.0, 1.0, 2.0},
      {"shared y", {5.0, 1.0, 0.0}, {3.0, 4.0, 0.0}, std::sqrt(13.0) / 4.0, 0.5, 1.0},
      {"within 1e-10 of 0",
       {1.0 + 5e-11, 3.0, 0.0},
       {9.0, 3.0, 0.0},
       std::sqrt(68.0) / 2.0,
       1.0,
       1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter(kBase, c.end);
    // Only the updated end is moved; the updated base stays at kBase, so each updated extent is
    // simply the new end minus (1, 1).
    parameter->setUpdatedEndPoint(c.updatedEnd);
    EXPECT_DOUBLE_EQ(number(parameter.get(), L"Scale"), c.scale);
    EXPECT_EQ(number(parameter.get(), L"XScale"), c.xScale);
    EXPECT_EQ(number(parameter.get(), L"YScale"), c.yScale);
  }
}

TEST_F(TwoPointParameter, ScaleBaseIsTheFixedPoint) {
  struct Case {
    const char* name;
    PzDbBlock2PtParameter::ParameterBaseLocation location;
    PzGeVector3d baseMove;
    double x, y;
  };
  // With the start point as base location, the fixed point is the updated base as long as the base
  // has not moved, and the updated end (3, 6) once it has. With the midpoint it is the middle of
  // the updated points: (1.5, 1) and (3, 6) give (2.25, 3.5).
  const Case cases[] = {
      {"only the end moved", PzDbBlock2PtParameter::kStartPoint, {}, 1.0, 1.0},
      {"the base moved", PzDbBlock2PtParameter::kStartPoint, {0.5, 0.0, 0.0}, 3.0, 6.0},
      {"the base moved within the tolerance",
       PzDbBlock2PtParameter::kStartPoint,
       {1e-12, 0.0, 0.0},
       1.0 + 1e-12,
       1.0},
      {"midpoint", PzDbBlock2PtParameter::kMidPoint, {0.5, 0.0, 0.0}, 2.25, 3.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    parameter->setBaseLocation(c.location);
    parameter->setUpdatedEndPoint(PzGePoint3d(3.0, 6.0, 0.0));
    // A move of 1e-12 counts as no move, yet the answer is the updated base itself, 1 + 1e-12, and
    // not the current one. That is why the exact comparison below includes the tiny offset.
    parameter->setUpdatedBasePoint(kBase + c.baseMove);
    EXPECT_EQ(number(parameter.get(), L"SCALEBASEX"), c.x);
    EXPECT_EQ(number(parameter.get(), L"scalebasey"), c.y);
  }
}

TEST_F(TwoPointParameter, BaseCoordinatesAreTheDefinitionsWhileTheUpdatedOnesMove) {
  Parameter parameter = makeParameter();
  parameter->setUpdatedBasePoint(PzGePoint3d(5.0, 6.0, 0.0));
  // After the commit the current base is (5, 6), but BaseX still answers 1. That output follows
  // the definition point, unlike the Base output, which gives the current point.
  parameter->graphEvalEnd(true);
  EXPECT_EQ(number(parameter.get(), L"BaseX"), 1.0);
  EXPECT_EQ(number(parameter.get(), L"UpdatedBaseX"), 5.0);
  EXPECT_EQ(parameter->basePoint(), PzGePoint3d(5.0, 6.0, 0.0));
}

// ---------------------------------------------------------------------------
// Stretch points, transforms and the evaluation's end

TEST_F(TwoPointParameter, MoveStretchPointsByIndexCount) {
  struct Case {
    const char* name;
    PzArray<int> indices;
    bool chainActions;
    bool baseMoves, endMoves, currentMoves;
  };
  // A single index 0 moves the base and any other single index here moves the end. Two indices
  // move both points. With three, the first one alone decides: 5 is not 0, so just the end moves
  // although 0 and 1 follow it.
  const Case cases[] = {
      {"no index", PzArray<int>(), false, false, false, false},
      {"end", PzArray<int>{1}, false, false, true, false},
      {"base", PzArray<int>{0}, false, true, false, false},
      {"both", PzArray<int>{0, 1}, false, true, true, true},
      {"both, chained", PzArray<int>{1, 0}, true, true, true, false},
      {"three, the first non-zero", PzArray<int>{5, 0, 1}, false, false, true, false},
  };
  const PzGeVector3d offset(1.0, 2.0, 3.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    parameter->setChainActions(c.chainActions);
    // The current points follow only when both points move and actions are not chained. Stretching
    // one point changes the segment's shape, so it stays pending even with the flag off.
    parameter->moveStretchPointsAt(c.indices, offset);
    EXPECT_EQ(parameter->updatedBasePoint(), c.baseMoves ? kBase + offset : kBase);
    EXPECT_EQ(parameter->updatedEndPoint(), c.endMoves ? kEnd + offset : kEnd);
    EXPECT_EQ(parameter->basePoint(), c.currentMoves ? kBase + offset : kBase);
    EXPECT_EQ(parameter->endPoint(), c.currentMoves ? kEnd + offset : kEnd);
    PzArray<PzGePoint3d> points;
    // Stretch points are reported from the updated points, base first, so a second stretch starts
    // from where the first one left the parameter and not from the last committed state.
    parameter->getStretchPoints(points);
    ASSERT_EQ(points.length(), 2);
    EXPECT_EQ(points[0], parameter->updatedBasePoint());
    EXPECT_EQ(points[1], parameter->updatedEndPoint());
  }
}

TEST_F(TwoPointParameter, MirroringNegatesTheNormal) {
  Parameter parameter = makeParameter();
  // A turn about Z leaves the normal as it is. So would the mirror's own mapping, which changes x
  // alone; the sign change is therefore a separate step that transformBy takes for mirroring
  // matrices, and a second mirror undoes it.
  ASSERT_EQ(parameter->transformBy(PzGeMatrix3d::rotation(1.0, PzGeVector3d::kZAxis)), Pzen::eOk);
  EXPECT_EQ(parameter->normal(), PzGeVector3d::kZAxis);
  ASSERT_EQ(parameter->transformBy(PzGeMatrix3d::mirroring(kYZPlane)), Pzen::eOk);
  EXPECT_EQ(parameter->normal(), PzGeVector3d(0.0, 0.0, -1.0));
  ASSERT_EQ(parameter->transformBy(PzGeMatrix3d::mirroring(kYZPlane)), Pzen::eOk);
  EXPECT_EQ(parameter->normal(), PzGeVector3d::kZAxis);
}

TEST_F(TwoPointParameter, EvaluationEndCommitsBothUpdatedPoints) {
  Parameter parameter = makeParameter();
  EXPECT_FALSE(implOf<PzDbBlock2PtParameterImpl>(parameter.get())->hasPendingChange());
  parameter->setUpdatedEndPoint(PzGePoint3d(1.0, 5.0, 0.0));
  EXPECT_TRUE(implOf<PzDbBlock2PtParameterImpl>(parameter.get())->hasPendingChange());
  // An abort neither commits nor drops the updated end: the current end is still kEnd, and the
  // later graphEvalEnd still finds (1, 5) to commit.
  parameter->graphEvalAbort(false);
  EXPECT_EQ(parameter->endPoint(), kEnd);
  // The commit takes place with the flag false here and with true in the test of the base
  // coordinates, so it does not depend on that argument. It copies both points, and nothing is
  // pending afterwards.
  parameter->graphEvalEnd(false);
  EXPECT_EQ(parameter->endPoint(), PzGePoint3d(1.0, 5.0, 0.0));
  EXPECT_EQ(parameter->basePoint(), kBase);
  EXPECT_FALSE(implOf<PzDbBlock2PtParameterImpl>(parameter.get())->hasPendingChange());
}

// ---------------------------------------------------------------------------
// Grip slots and property infos

TEST_F(TwoPointParameter, GripNodesFillTheFourSlots) {
  struct Case {
    const char* name;
    PzArray<unsigned> ids;
    std::vector<unsigned> slots;
  };
  // The slots are filled with 9 beforehand, so a kept slot can be told from a cleared one. A list
  // shorter than four overwrites just the leading slots, an empty list changes nothing, and ids
  // past the fourth are dropped.
  const Case cases[] = {
      {"four", PzArray<unsigned>{1, 2, 3, 4}, {1, 2, 3, 4}},
      {"two leave the later slots", PzArray<unsigned>{1, 2}, {1, 2, 9, 9}},
      {"none", PzArray<unsigned>(), {9, 9, 9, 9}},
      {"six, the last two ignored", PzArray<unsigned>{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    parameter->setGripNodes(PzArray<unsigned>{9, 9, 9, 9});
    parameter->setGripNodes(c.ids);
    EXPECT_EQ(gripNodesOf(parameter.get()), c.slots);
  }
  // The list is appended to.
  Parameter parameter = makeParameter();
  // An array that already holds 7 keeps it and gets four more entries. All four slots are returned
  // even when empty, so a caller gets zeros for a new parameter and must not take the length as
  // the number of grips.
  PzArray<unsigned> ids{7};
  parameter->getGripNodes(ids);
  EXPECT_EQ(std::vector<unsigned>(ids.begin(), ids.end()), (std::vector<unsigned>{7, 0, 0, 0, 0}));
}

TEST_F(TwoPointParameter, SetPropertyInfoReplacesTheRecordOfItsIndexOnly) {
  const PropertyRecords copied{{4, L"UpdatedX"}};
  // The range takes in one index below and one above the valid 0 to 3. For -1 and 4 no slot
  // matches, so all four records must stay empty: an index out of range is ignored without an
  // error.
  for (int index : {-1, 0, 1, 2, 3, 4}) {
    SCOPED_TRACE(index);
    Parameter parameter = makeParameter();
    parameter->setPropertyInfo(propertyInfoOf({{4, L"UpdatedX"}}), index);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(propertyRecordsOf(implOf<PzDbBlock2PtParameterImpl>(parameter.get())
                                      ->propertyInfos[static_cast<std::size_t>(i)]),
                i == index ? copied : PropertyRecords{});
  }
}

TEST_F(TwoPointParameter, AccessChecks) {
  PzDbDatabase database;
  PzDbObjectId id;
  {
    // The inner scope releases the pointer used to create the parameter before the object is
    // opened again by its id.
    Parameter parameter = makeParameter();
    ASSERT_EQ(database.addPzDbObject(id, parameter.get()), Pzen::eOk);
  }
  PzSmartPtr<PzDbTestTwoPointParameter> reading =
      pzdbSafeOpen<PzDbTestTwoPointParameter>(id, PzDb::kForRead);
  // The lambdas capture the pointer by reference, so they have to run while it is still open for
  // read, before it is set to null further down.
  const std::function<void()> setters[] = {
      [&] { reading->setDefinitionBasePoint(PzGePoint3d::kOrigin); },
      [&] { reading->setDefinitionEndPoint(PzGePoint3d::kOrigin); },
      [&] { reading->setBasePoint(PzGePoint3d::kOrigin); },
      [&] { reading->setEndPoint(PzGePoint3d::kOrigin); },
      [&] { reading->setUpdatedBasePoint(PzGePoint3d::kOrigin); },
      [&] { reading->setUpdatedEndPoint(PzGePoint3d::kOrigin); },
      [&] { reading->setGripNodes(PzArray<unsigned>{1}); },
      [&] { reading->setPropertyInfo(PzDbBlockParameter::PropertyInfo(), 0); },
  };
  // A refused setter reports by throwing, not by a return value, so code that calls these setters
  // on an object open for read has to expect an exception carrying eNotOpenForWrite.
  for (const auto& setter : setters)
    EXPECT_EQ(thrownStatus(setter), Pzen::eNotOpenForWrite);
  // The base location is set without a check.
  reading->setBaseLocation(PzDbBlock2PtParameter::kMidPoint);
  EXPECT_EQ(reading->baseLocation(), PzDbBlock2PtParameter::kMidPoint);
  reading = nullptr;
  // Closed: the getters answer, the grip list refuses.
  PzDbObject* closed = nullptr;
  // A raw pointer is used so that the object can still be reached after close(). The static_cast
  // relies on the id naming the parameter that was added above.
  ASSERT_EQ(pzdbOpenObject(closed, id, PzDb::kForRead), Pzen::eOk);
  ASSERT_EQ(closed->close(), Pzen::eOk);
  auto* parameter = static_cast<PzDbTestTwoPointParameter*>(closed);
  // The plain getters work without an open object, while getGripNodes throws eNotOpenForRead.
  // Callers that list the grips must therefore hold the parameter open, even if reading its points
  // works without that.
  EXPECT_EQ(parameter->basePoint(), kBase);
  EXPECT_EQ(parameter->updatedEndPoint(), kEnd);
  EXPECT_EQ(parameter->distance(), 3.0);
  EXPECT_EQ(parameter->normal(), PzGeVector3d::kZAxis);
  PzArray<unsigned> ids;
  EXPECT_EQ(thrownStatus([&] { parameter->getGripNodes(ids); }), Pzen::eNotOpenForRead);
}

// ---------------------------------------------------------------------------
// Grips on their anchors

// A definition graph holding the parameter and four linear grips, one per
// component, each drawn at an offset of its own from the component's point
// and joined to the parameter by its edge.
class TwoPointParameterGrips : public TwoPointParameter {
protected:
  // The ends differ in x, y and z, so the four component points are all distinct. The two mixed
  // corners take their z from the base: base x with end y is (1, 5, 0), and end x with base y is
  // (4, 1, 0).
  void SetUp() override {
    parameter = makeParameter(kBase, PzGePoint3d(4.0, 5.0, 2.0));
    PzDbEvalGraphShadow shadow(drawing.graph());
    parameterId = shadow.addNode(parameter.get());
    PzArray<unsigned> ids;
    for (std::size_t i = 0; i < 4; ++i) {
      grips[i] = pzMakeCounted<PzDbBlockLinearGrip>();
      // The grip's definition point is its component's point plus an offset, and that offset is
      // what must survive later moves. Grip 1, for instance, is defined at (4, 5, 2) + (0, 0.5, 0)
      // = (4, 5.5, 2).
      grips[i]->setDefinitionPoint(parameter->definitionPointForGrip(static_cast<Component>(i)) +
                                   offsets[i]);
      // The id exists only once the grip has been added as a node, so the edge and the slot list
      // can be made only after this. The ids are appended in component order because the slot
      // number is the component.
      gripIds[i] = shadow.addNode(grips[i].get());
      ASSERT_EQ(drawing.graph()->addEdge(gripIds[i], parameterId), Pzen::eOk);
      ids.append(gripIds[i]);
    }
    parameter->setGripNodes(ids);
  }

  /// Where the grips stand, in component order.
  std::vector<PzGePoint3d> displayed() const {
    std::vector<PzGePoint3d> points;
    for (const auto& grip : grips) {
      // The updated and the displayed location must agree in a definition graph; a helper that
      // returned one without checking the other could hide a grip that was only half moved.
      EXPECT_EQ(grip->updatedLocation(), grip->displayLocation());
      points.push_back(grip->displayLocation());
    }
    return points;
  }

  // The offsets all differ, so a grip put on another component's anchor, or one that lost its
  // offset, ends up at the wrong place. The zero offset covers a grip exactly on its anchor.
  const std::array<PzGeVector3d, 4> offsets{
      {{0.5, 0.0, 0.0}, {0.0, 0.5, 0.0}, {-0.5, 0.0, 1.0}, {0.0, 0.0, 0.0}}};
  // Members are destroyed in reverse order, so the parameter and grip pointers declared below are
  // released before the graph.
  TestDefinitionGraph drawing;
  Parameter parameter;
  unsigned parameterId = 0;
  std::array<PzSmartPtr<PzDbBlockLinearGrip>, 4> grips;
  std::array<unsigned, 4> gripIds{};
};

TEST_F(TwoPointParameterGrips, UpdateConnectionsPutsEachGripOnItsAnchor) {
  parameter->setUpdatedBasePoint(PzGePoint3d(2.0, 3.0, 1.0));
  parameter->setUpdatedEndPoint(PzGePoint3d(7.0, 9.0, 4.0));
  // Each grip goes to its updated component point plus its own offset. For the third, base x 2,
  // end y 9 and base z 1 give (2, 9, 1), and with (-0.5, 0, 1) added it stands at (1.5, 9, 2).
  parameter->updateConnections();
  EXPECT_EQ(displayed(), (std::vector<PzGePoint3d>{
                             {2.5, 3.0, 1.0}, {7.0, 9.5, 4.0}, {1.5, 9.0, 2.0}, {7.0, 3.0, 1.0}}));
  // The definition locations stay.
  EXPECT_EQ(grips[1]->location(), PzGePoint3d(4.0, 5.5, 2.0));
}

TEST_F(TwoPointParameterGrips, GripsFollowMovesInAWorkingCopy) {
  PzSmartPtr<PzDbEvalGraph> copy(drawing.graph()->clone());
  ASSERT_TRUE(copy);
  PzDbEvalGraphShadow shadow(copy.get());
  // The clone keeps the node ids, so ids taken from the definition graph also find the copied
  // parameter and grips. The parameter is opened for write because the stretch changes it.
  auto copied = PzSmartPtr<PzDbTestTwoPointParameter>(shadow.getNode(parameterId, PzDb::kForWrite));
  ASSERT_TRUE(copied);
  // moveStretchPointsAt moves the grips itself, without a call to updateConnections. The end goes
  // to (5, 6, 2), so the grips that use the end's x or y move with it and the base grip stays at
  // (1.5, 1, 0).
  copied->moveStretchPointsAt(PzArray<int>{1}, PzGeVector3d(1.0, 1.0, 0.0));
  std::vector<PzGePoint3d> points;
  for (unsigned gripId : gripIds) {
    auto grip = PzSmartPtr<PzDbBlockGrip>(shadow.getNode(gripId, PzDb::kForRead));
    ASSERT_TRUE(grip);
    points.push_back(grip->displayLocation());
  }
  EXPECT_EQ(points, (std::vector<PzGePoint3d>{
                        {1.5, 1.0, 0.0}, {5.0, 6.5, 2.0}, {0.5, 6.0, 1.0}, {5.0, 1.0, 0.0}}));
  // The definition's grips stay.
  EXPECT_EQ(grips[1]->displayLocation(), PzGePoint3d(4.0, 5.5, 2.0));
}

TEST_F(TwoPointParameterGrips, SlotThatNamesNoGripLeavesTheOthersMoving) {
  PzSmartPtr<PzDbBlockMoveAction> action = pzMakeCounted<PzDbBlockMoveAction>();
  const unsigned actionId = PzDbEvalGraphShadow(drawing.graph()).addNode(action.get());
  // Slot 1 names an action, slot 2 a node the graph does not hold, slot 3 is empty.
  parameter->setGripNodes(PzArray<unsigned>{gripIds[0], actionId, 99, 0});
  ASSERT_EQ(parameter->transformBy(PzGeMatrix3d::translation({0.0, 0.0, 1.0})), Pzen::eOk);
  const std::vector<PzGePoint3d> points = displayed();
  EXPECT_EQ(points[0], PzGePoint3d(1.5, 1.0, 1.0));
  EXPECT_EQ(points[1], grips[1]->location());
  EXPECT_EQ(points[2], grips[2]->location());
  EXPECT_EQ(points[3], grips[3]->location());
}

TEST_F(TwoPointParameterGrips, AssociatedGripOfEachComponent) {
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The very same object as the one added to the graph is expected, not an equal copy, so the
    // pointers are compared.
    EXPECT_EQ(parameter->getAssociatedGrip(static_cast<Component>(i), PzDb::kForRead).get(),
              grips[i].get());
  }
  EXPECT_FALSE(parameter->getAssociatedGrip(PzDbBlockParameter::kNoComponent, PzDb::kForRead));
  // A value outside the enumeration must be caught before it is used as a slot number; -1 gives
  // null just as kNoComponent does.
  EXPECT_FALSE(parameter->getAssociatedGrip(static_cast<Component>(-1), PzDb::kForRead));
  // Three ways for a slot to name no grip: empty, the id of a node of another kind (here the
  // parameter itself), and an id the graph does not hold. Each gives a null pointer, so callers
  // have to test the result.
  parameter->setGripNodes(PzArray<unsigned>{0, parameterId, 99});
  EXPECT_FALSE(parameter->getAssociatedGrip(PzDbBlockParameter::kBaseComponent, PzDb::kForRead));
  EXPECT_FALSE(parameter->getAssociatedGrip(PzDbBlockParameter::kEndComponent, PzDb::kForRead));
  EXPECT_FALSE(
      parameter->getAssociatedGrip(PzDbBlockParameter::kBaseXEndYComponent, PzDb::kForRead));
}

TEST_F(TwoPointParameter, ParameterOutsideAGraphMovesNoGrip) {
  Parameter parameter = makeParameter();
  // The slots hold ids, but there is no graph to look them up in. Updating must then simply do
  // nothing, and asking for a grip must return null.
  parameter->setGripNodes(PzArray<unsigned>{1, 2, 3, 4});
  parameter->updateConnections();
  EXPECT_FALSE(parameter->getAssociatedGrip(PzDbBlockParameter::kBaseComponent, PzDb::kForRead));
}

// ---------------------------------------------------------------------------
// Which outputs belong to a grip component

TEST_F(TwoPointParameterGrips, ComponentHasTheActionsThatReadItsOutputs) {
  PzSmartPtr<PzDbBlockMoveAction> action = pzMakeCounted<PzDbBlockMoveAction>();
  (void)PzDbEvalGraphShadow(drawing.graph()).addNode(action.get());
  struct Case {
    const char* name;
    unsigned nodeId; // 0: the parameter's own node
    const wchar_t* output;
    std::array<bool, 5> components; // base, end, base x end y, end x base y, none
  };
  // An output can serve several components: UpdatedEndX belongs to both grips that use the end's
  // x, and Scale to all four, while UpdatedDistance belongs to the end alone. Unlike the value
  // lookup, this match is case-sensitive, so L"updatedendx" belongs to none.
  const Case cases[] = {
      {"updated end x", 0, L"UpdatedEndX", {false, true, false, true, false}},
      {"base x delta", 0, L"BaseXDelta", {true, false, true, false, false}},
      {"scale", 0, L"Scale", {true, true, true, true, false}},
      {"distance", 0, L"UpdatedDistance", {false, true, false, false, false}},
      {"case differs", 0, L"updatedendx", {false, false, false, false, false}},
      {"an output of no component", 0, L"Angle", {false, false, false, false, false}},
      {"another node", 99, L"UpdatedEndX", {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned source = c.nodeId ? c.nodeId : parameterId;
    // Each case connects the same DeltaY input again, which replaces the connection of the case
    // before. Otherwise the end component would still match through UpdatedEndX in the base x
    // delta case.
    ASSERT_EQ(action->connectTo(L"DeltaY", source, c.output), Pzen::eOk);
    for (std::size_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      // Both halves of the connection count: the source must be this parameter's own node and the
      // output must belong to the component. Node 99 with a matching output name is therefore
      // refused.
      EXPECT_EQ(parameter->parameterComponentHasAction(static_cast<Component>(i), action.get()),
                c.components[i]);
    }
  }
  EXPECT_FALSE(parameter->parameterComponentHasAction(PzDbBlockParameter::kEndComponent, nullptr));
}

// ---------------------------------------------------------------------------
// Instance data

TEST_F(TwoPointParameter, InstanceDataIsTheHeaderTheUpdatedPointsAndTheNegatedNormal) {
  Parameter parameter = filledParameter();
  PzSmartPtr<PzResBuf> chain = parameter->saveInstanceData();
  // Neither the definition nor the current points are saved, just the updated ones. The
  // parameter's normal is (0, 0, -1) and the third item holds (0, 0, 1); loading negates it again,
  // so both sides must keep the same sign rule.
  RbItems expected = rbItems(instanceDataHeader(L"AcDbTestTwoPointParameter").get());
  expected.emplace_back(10, PzGePoint3d(3.0, 2.0, 0.0));
  expected.emplace_back(10, PzGePoint3d(3.0, 7.0, 0.5));
  expected.emplace_back(10, PzGePoint3d(0.0, 0.0, 1.0));
  EXPECT_EQ(rbItems(chain.get()), expected);

  struct Case {
    const char* name;
    bool keepDefinitionValues;
    PzGePoint3d base, end;
  };
  // The flag decides about the current points alone: when true they stay at kBase and kEnd, so the
  // loaded position shows as a change against them. The updated points and the normal are loaded
  // either way.
  const Case cases[] = {
      {"all points", false, {3.0, 2.0, 0.0}, {3.0, 7.0, 0.5}},
      {"current values kept", true, kBase, kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter loaded = makeParameter();
    // As the drawing keeps it: through a copy filer.
    EXPECT_TRUE(
        loaded->loadInstanceData(throughCopyFiler(chain.get()).get(), c.keepDefinitionValues));
    EXPECT_EQ(loaded->updatedBasePoint(), PzGePoint3d(3.0, 2.0, 0.0));
    EXPECT_EQ(loaded->updatedEndPoint(), PzGePoint3d(3.0, 7.0, 0.5));
    EXPECT_EQ(loaded->basePoint(), c.base);
    EXPECT_EQ(loaded->endPoint(), c.end);
    EXPECT_EQ(loaded->normal(), PzGeVector3d(0.0, 0.0, -1.0));
  }
}

TEST_F(TwoPointParameter, ShortInstanceDataIsRefusedAndChangesNothing) {
  // These points lie far from the defaults, so storing even one of them before the refusal would
  // show. Each case takes copies, as the items are linked into that case's own chain.
  const PzSmartPtr<PzResBuf> base = PzResBuf::newRb(10, PzGePoint3d(7.0, 7.0, 7.0));
  const PzSmartPtr<PzResBuf> end = PzResBuf::newRb(10, PzGePoint3d(8.0, 8.0, 8.0));
  struct Case {
    const char* name;
    std::vector<PzSmartPtr<PzResBuf>> items;
  };
  // Three items of type 10 must follow the header. Two points without the normal are not enough, a
  // real number in its place is refused, and so is a point of type 11 although it holds a point.
  const Case cases[] = {
      {"header only", {}},
      {"one point", {base->copyItem()}},
      {"two points", {base->copyItem(), end->copyItem()}},
      {"third item not a point", {base->copyItem(), end->copyItem(), PzResBuf::newRb(40, 1.0)}},
      {"first item not a point",
       {PzResBuf::newRb(11, PzGePoint3d()), base->copyItem(), end->copyItem()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzResBuf> chain = instanceDataHeader(L"AcDbTestTwoPointParameter");
    for (const auto& item : c.items)
      chain->append(item);
    Parameter parameter = makeParameter();
    EXPECT_FALSE(parameter->loadInstanceData(chain.get(), false));
    // Comparing with a fresh parameter shows that the reader checks all three items before it
    // stores the first. A reader that stored as it went would leave the base at (7, 7, 7) in the
    // case with two points.
    expectSameFields(parameter.get(), makeParameter().get());
  }
}

// ---------------------------------------------------------------------------
// DWG data

TEST_F(TwoPointParameter, DwgItemsAfterTheParameterPart) {
  Parameter parameter = filledParameter();
  // A copy filer is used because it also carries the evaluated points and the normal, which a
  // drawing-file filer leaves out. The section is then read back item by item, so the order below
  // is the format that readers depend on.
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  ASSERT_EQ(parameter->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  skipElementPart(filer);
  EXPECT_FALSE(filer.rdBool()); // showProperties
  EXPECT_TRUE(filer.rdBool());  // chainActions
  EXPECT_EQ(filer.rdPoint3d(), kBase);
  EXPECT_EQ(filer.rdPoint3d(), kEnd);
  // The four property infos.
  EXPECT_EQ(filer.rdInt32(), 1);
  EXPECT_EQ(filer.rdInt32(), 5);
  EXPECT_EQ(filer.rdString().str(), L"UpdatedEndX");
  EXPECT_EQ(filer.rdInt32(), 0);
  EXPECT_EQ(filer.rdInt32(), 2);
  EXPECT_EQ(filer.rdInt32(), 6);
  EXPECT_EQ(filer.rdString().str(), L"UpdatedEndY");
  EXPECT_EQ(filer.rdInt32(), 8);
  EXPECT_EQ(filer.rdString().str(), L"Distance");
  EXPECT_EQ(filer.rdInt32(), 1);
  EXPECT_EQ(filer.rdInt32(), 9);
  EXPECT_EQ(filer.rdString().str(), L"Angle");
  for (std::int32_t gripId : {11, 0, 13, 14})
    EXPECT_EQ(filer.rdInt32(), gripId);
  // The base location, 1 for the midpoint, follows the four grip ids, which are written without a
  // count because the number of slots is fixed.
  EXPECT_EQ(filer.rdInt16(), 1);
  // For each end the updated point comes before the current one, and the base pair before the end
  // pair. Swapping them would still read without an error but would turn a pending move round.
  EXPECT_EQ(filer.rdPoint3d(), PzGePoint3d(3.0, 2.0, 0.0));
  EXPECT_EQ(filer.rdPoint3d(), PzGePoint3d(2.0, 2.0, 0.0));
  EXPECT_EQ(filer.rdPoint3d(), PzGePoint3d(3.0, 7.0, 0.5));
  EXPECT_EQ(filer.rdPoint3d(), PzGePoint3d(2.0, 5.0, 0.0));
  EXPECT_EQ(filer.rdVector3d(), PzGeVector3d(0.0, 0.0, -1.0));
  EXPECT_TRUE(filer.atEnd());
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
}

// The drawing-file filer carries neither the evaluated points nor the
// normal: a mirrored definition parameter reads back with the normal the
// reader had. The instance data carry it per reference.
TEST_F(TwoPointParameter, DwgRoundTripCarriesTheEvaluatedStateExceptThroughTheDrawingFile) {
  struct Case {
    const char* name;
    PzDb::FilerType type;
    bool evaluatedState;
  };
  const Case cases[] = {
      {"drawing file", PzDb::kFileFiler, false},
      {"copy", PzDb::kCopyFiler, true},
      {"undo", PzDb::kUndoFiler, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter written = filledParameter();
    // The reader starts from other points, so equal fields afterwards can only have come from the
    // data.
    Parameter read = makeParameter(PzGePoint3d(-1.0, 0.0, 0.0), PzGePoint3d(-2.0, 0.0, 0.0));
    expectDwgRoundTrip(written.get(), read.get(), c.type);
    if (!c.evaluatedState) {
      // For the drawing file the expectation is brought back to what such a read leaves: current
      // and updated points on the definition points, and the normal still at Z, which is what the
      // newly made reader had.
      written->setBasePoint(kBase);
      written->setUpdatedBasePoint(kBase);
      written->setEndPoint(kEnd);
      written->setUpdatedEndPoint(kEnd);
      implOf<PzDbBlock2PtParameterImpl>(written.get())->normal = PzGeVector3d::kZAxis;
    }
    expectSameFields(read.get(), written.get());
    // These two flags travel in the parameter part and are not covered by expectSameFields, hence
    // the separate checks.
    EXPECT_TRUE(read->chainActions());
    EXPECT_FALSE(read->showProperties());
  }
}

// The reader has to take in the whole section before it stores a field. The fresh parameter has
// empty slots and no infos, so a grip id or property info stored ahead of the cut would show up in
// the comparison.
TEST_F(TwoPointParameter, DwgReadOfTruncatedDataChangesNothing) {
  // Every cut inside the section, whichever item it splits.
  expectCutSectionsRefused<PzDbBlockParameter>(
      filledParameter().get(), [&] { return makeParameter(); },
      [&](auto* read) { expectSameFields(read, makeParameter().get()); });
}

// ---------------------------------------------------------------------------
// DXF data

const std::string kMarker = "100\nAcDbBlock2PtParameter\n";
// The definition base uses the codes 1010, 1020 and 1030, and the end 1011, 1021 and 1031. These
// are the only points in the section; the current and updated ones are not written.
const std::string kPoints = "1010\n1\n1020\n1\n1030\n0\n1011\n1\n1021\n4\n1031\n0\n";
// The count under 170 comes first and then one 91 per slot, including the empty slot as 0, so that
// the ids keep their positions.
const std::string kGripIds = "170\n4\n91\n11\n91\n0\n91\n13\n91\n14\n";
// Each info has codes of its own for count, number and name, such as 171, 92 and 301 for the
// first. That lets a reader tell the infos apart in any order.
const std::string kPropertyInfos = "171\n1\n92\n5\n301\nUpdatedEndX\n"
                                   "172\n0\n"
                                   "173\n2\n94\n6\n303\nUpdatedEndY\n94\n8\n303\nDistance\n"
                                   "174\n1\n95\n9\n304\nAngle\n";
const std::string kBaseLocation = "177\n1\n";

TEST_F(TwoPointParameter, DxfSection) {
  Parameter parameter = filledParameter();
  // The exact text is compared, with the parameter part in front of this section. Since
  // filledParameter has moves pending and a mirrored normal, the match also proves that neither of
  // them is written to DXF.
  EXPECT_EQ(dxfTextOf(parameter.get()), dxfTextAs<PzDbBlockParameter>(parameter.get()) + kMarker +
                                            kPoints + kGripIds + kPropertyInfos + kBaseLocation);
}

TEST_F(TwoPointParameter, DxfReaderStatusesAndWhatTheyLeave) {
  // The fields of filledParameter() that the section carries.
  auto filled = [](PzDbTestTwoPointParameter* p) {
    // This lambda describes the changes to a starting parameter that a full section should make.
    // The evaluated points are left out, because the function that collapses them deals with
    // those.
    p->setGripNodes(PzArray<unsigned>{11, 0, 13, 14});
    p->setBaseLocation(PzDbBlock2PtParameter::kMidPoint);
    p->setPropertyInfo(propertyInfoOf({{5, L"UpdatedEndX"}}), 0);
    p->setPropertyInfo(propertyInfoOf({{6, L"UpdatedEndY"}, {8, L"Distance"}}), 2);
    p->setPropertyInfo(propertyInfoOf({{9, L"Angle"}}), 3);
    p->setDefinitionBasePoint(kBase);
    p->setDefinitionEndPoint(kEnd);
  };
  auto unchanged = [](PzDbTestTwoPointParameter*) {};
  const DxfSectionRead<PzDbTestTwoPointParameter> readings[] = {
      {"as written", kMarker + kPoints + kGripIds + kPropertyInfos + kBaseLocation, Pzen::eOk,
       filled},
      {"reordered, other codes skipped",
       kMarker + kBaseLocation + kPropertyInfos + "40\n2.5\n" + kGripIds + "300\nnote\n" + kPoints,
       Pzen::eOk, filled},
      {"marker only", kMarker, Pzen::eOk, unchanged},
      {"no marker", kPoints + kGripIds, Pzen::eBadDxfData, unchanged},
      {"a grip count of 0", kMarker + kBaseLocation + "170\n0\n" + kPoints, Pzen::eBadDxfData,
       unchanged},
      {"a count of 2 fills the last two slots", kMarker + "170\n2\n91\n21\n91\n22\n", Pzen::eOk,
       [](PzDbTestTwoPointParameter* p) {
         // A count below four fills the last slots, not the first: with 2, filling starts at slot
         // 2, so 1 and 2 stay and 21 and 22 replace 3 and 4.
         p->setGripNodes(PzArray<unsigned>{1, 2, 21, 22});
       }},
      {"a short run leaves the property infos to the section",
       kMarker + "170\n4\n91\n21\n91\n22\n" + kPropertyInfos, Pzen::eOk,
       [](PzDbTestTwoPointParameter* p) {
         // The run promises four ids but is broken off after two by code 171. Slots 2 and 3 keep 3
         // and 4, and the code that ended the run must still be handled by the section, or the
         // first property info would be lost.
         p->setGripNodes(PzArray<unsigned>{21, 22, 3, 4});
         p->setPropertyInfo(propertyInfoOf({{5, L"UpdatedEndX"}}), 0);
         p->setPropertyInfo(propertyInfoOf({{6, L"UpdatedEndY"}, {8, L"Distance"}}), 2);
         p->setPropertyInfo(propertyInfoOf({{9, L"Angle"}}), 3);
       }},
      {"a count above four fills the four slots",
       kMarker + "170\n6\n91\n21\n91\n22\n91\n23\n91\n24\n91\n25\n91\n26\n177\n1\n", Pzen::eOk,
       [](PzDbTestTwoPointParameter* p) {
         // Ids 25 and 26 are read past without being stored. The base location after them must
         // still be found, which shows that the surplus neither overruns the four slots nor upsets
         // the rest of the section.
         p->setGripNodes(PzArray<unsigned>{21, 22, 23, 24});
         p->setBaseLocation(PzDbBlock2PtParameter::kMidPoint);
       }},
      {"a negative count reads no id", kMarker + "170\n-1\n91\n21\n", Pzen::eOk, unchanged},
      {"only the third property info", kMarker + "173\n1\n94\n6\n303\nX\n", Pzen::eOk, unchanged},
  };
  expectDxfSectionReads<PzDbBlockParameter>(
      readings,
      [] {
        // The start differs from the written data in its points and slots, and its updated end
        // lies off the definition. A refused read must leave (5, 5, 5) in place, while an accepted
        // one, even of a bare marker, brings it back to (-2, 0, 0).
        Parameter start = makeParameter(PzGePoint3d(-1.0, 0.0, 0.0), PzGePoint3d(-2.0, 0.0, 0.0));
        start->setGripNodes(PzArray<unsigned>{1, 2, 3, 4});
        start->setUpdatedEndPoint(PzGePoint3d(5.0, 5.0, 5.0));
        return start;
      },
      // A read that takes the section collapses the points onto the definition.
      [](PzDbTestTwoPointParameter* p) {
        // The definition points are read at the time of the call, so a case that changes them has
        // to be applied first; then the evaluated points land on the new definition and not on the
        // starting one.
        p->setBasePoint(p->definitionBasePoint());
        p->setUpdatedBasePoint(p->definitionBasePoint());
        p->setEndPoint(p->definitionEndPoint());
        p->setUpdatedEndPoint(p->definitionEndPoint());
      },
      expectSameFields);
}

TEST_F(TwoPointParameter, DxfReaderPassesTheParameterSectionStatusOn) {
  // The marker and the grip ids form a section that would be accepted by itself, so a refusal can
  // come only from the part in front of it. The reader must return that status and leave its own
  // fields alone.
  expectBrokenBasePartRefused(
      kMarker + kGripIds, [] { return makeParameter(); }, expectSameFields);
}

} // namespace
