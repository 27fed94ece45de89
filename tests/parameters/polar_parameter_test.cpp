// The polar parameter: its distance, angle and origin properties on plain,
// scaled and mirrored parameters, the drags of its base and end grips with
// snapping, transforms, instance data, and the DWG and DXF data with the
// reader statuses.
#include "parameters/polar_parameter.h"

#include "framework/eval_graph.h"
#include "parameters/grips.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/module/dwg_filing.h"
#include "support/module/element_filing.h"
#include "support/module/graph_fixture.h"
#include "support/module/registered_classes.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Parameter = PzSmartPtr<PzDbBlockPolarParameter>;

// Exact enough for multiples of the snap increments below: the tests compare angles within 1e-12
// or points within the geometry tolerance.
constexpr double kPi = std::numbers::pi;
// Mirroring in this plane leaves points with z = 0 where they are and turns only the normal round,
// so it separates effects of the normal from effects of moved points.
const PzGePlane kXYPlane(PzGePoint3d::kOrigin, PzGeVector3d::kZAxis);
// Mirroring in this plane takes x to -x, so the end point (1,0,0) lands at (-1,0,0) and the
// parameter's direction is reversed.
const PzGePlane kYZPlane(PzGePoint3d::kOrigin, PzGeVector3d::kXAxis);

// Base fixture of the whole suite: one known parameter plus helpers for passing a value in and
// reading one back. The grip fixture further down derives from it and starts from the same
// parameter.
class PolarParameter : public RegisteredModuleClasses {
protected:
  /// A parameter from (0,0,0) to (1,0,0), evaluated there.
  static Parameter makeParameter() {
    Parameter parameter = pzMakeCounted<PzDbBlockPolarParameter>();
    // One point goes into the definition, current and updated ends, so the parameter starts with
    // distance 1 at angle 0. The base points keep their initial value, the origin. A test that
    // needs these states to differ must set them apart itself.
    const PzGePoint3d end(1.0, 0.0, 0.0);
    parameter->setDefinitionEndPoint(end);
    parameter->setEndPoint(end);
    parameter->setUpdatedEndPoint(end);
    parameter->setLabel(L"Reach");
    parameter->setLabelDesc(L"How far");
    parameter->setAngleLabel(L"Turn");
    parameter->setAngleLabelDesc(L"Which way");
    parameter->setLabelOffset(0.75);
    return parameter;
  }
  /// The value `value` with the point to move (`whichEnd`) as its second item.
  static PzSmartPtr<PzResBuf> valueChain(double value, int whichEnd) {
    // The real comes first under code 40 and the end follows under code 90. The cast makes the
    // second item a 32-bit integer, the type passed with code 90 throughout these tests.
    return pzdbBuildChain(
        {PzResBuf::newRb(40, value), PzResBuf::newRb(90, static_cast<std::int32_t>(whichEnd))});
  }
  // A missing value is recorded as a failure, but the calling test runs on. The -1.0 then returned
  // matches no value the callers compare with, as their angles and distances are zero or more.
  static double realProperty(const PzDbBlockPolarParameter* parameter, const wchar_t* name,
                             const PzGeMatrix3d& transform = PzGeMatrix3d::kIdentity) {
    PzSmartPtr<PzResBuf> value = parameter->getPropertyValue(name, transform);
    EXPECT_TRUE(value && value->restype() == 40);
    return value ? value->getDouble() : -1.0;
  }
};

// ---------------------------------------------------------------------------
// Properties

TEST_F(PolarParameter, SettingTheDistanceOrTheAngleMovesOnePoint) {
  PzDbBlockParamValueSet quarters;
  // Steps of an eighth of a turn: 0.7 rad is 0.89 steps, so it snaps to one step, about 0.785 rad.
  quarters.setIncrement(kPi / 4, true);
  // `scale` is the uniform block scale handed over as a matrix with the value; `base` and `end`
  // are the updated points expected afterwards.
  struct Case {
    const char* name;
    const wchar_t* connection;
    PzSmartPtr<PzResBuf> value;
    double scale;
    bool snapAngles;
    PzGePoint3d base;
    PzGePoint3d end;
  };
  // Cosine and sine of pi/4, the end point's coordinates once 0.7 rad has snapped at distance 1.
  const double r = std::sqrt(0.5);
  // Each case starts from (0,0,0) to (1,0,0). A value is divided by the block scale, 4 / 2 = 2,
  // except at scale 0, where it is taken as it is. When the base moves, the end stays and the base
  // is laid off backwards: 1 - 3 = -2 for distance 3, and for angle pi the base goes to (2,0,0),
  // from where the end is seen in the -X direction. The connection names are matched without
  // regard to case.
  const Case cases[] = {
      {"distance", L"UpdatedDistance", PzResBuf::newRb(40, 3.0), 1.0, false, {0, 0, 0}, {3, 0, 0}},
      {"negative distance points the other way",
       L"updateddistance",
       PzResBuf::newRb(40, -5.0),
       1.0,
       false,
       {0, 0, 0},
       {-5, 0, 0}},
      {"distance at block scale 2",
       L"UpdatedDistance",
       PzResBuf::newRb(40, 4.0),
       2.0,
       false,
       {0, 0, 0},
       {2, 0, 0}},
      {"distance at block scale 0",
       L"UpdatedDistance",
       PzResBuf::newRb(40, 2.0),
       0.0,
       false,
       {0, 0, 0},
       {2, 0, 0}},
      {"distance, base moves",
       L"UpdatedDistance",
       valueChain(3.0, 0),
       1.0,
       false,
       {-2, 0, 0},
       {1, 0, 0}},
      {"distance, any end but 1 moves the base",
       L"UpdatedDistance",
       valueChain(3.0, 2),
       1.0,
       false,
       {-2, 0, 0},
       {1, 0, 0}},
      {"angle", L"UpdatedAngle", PzResBuf::newRb(40, kPi / 2), 1.0, false, {0, 0, 0}, {0, 1, 0}},
      {"negative angle taken into [0, 2pi)",
       L"UPDATEDANGLE",
       PzResBuf::newRb(40, -kPi / 2),
       1.0,
       false,
       {0, 0, 0},
       {0, -1, 0}},
      {"angle, base moves", L"UpdatedAngle", valueChain(kPi, 0), 1.0, false, {2, 0, 0}, {1, 0, 0}},
      {"angle, any non-zero end moves the end",
       L"UpdatedAngle",
       valueChain(kPi, 3),
       1.0,
       false,
       {0, 0, 0},
       {-1, 0, 0}},
      {"angle snapped", L"UpdatedAngle", PzResBuf::newRb(40, 0.7), 1.0, true, {0, 0, 0}, {r, r, 0}},
      {"angle of more than a turn",
       L"UpdatedAngle",
       PzResBuf::newRb(40, 5 * kPi / 2),
       1.0,
       false,
       {0, 0, 0},
       {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new parameter for each case, since a set distance or angle would otherwise be the starting
    // point of the next one.
    Parameter parameter = makeParameter();
    // The other cases run without a value set, so their angles must go in exactly as given.
    if (c.snapAngles)
      parameter->setAngleValueSet(quarters);
    ASSERT_TRUE(
        parameter->setPropertyValue(c.connection, PzGeMatrix3d::scaling(c.scale), c.value.get()));
    // Compared with a tolerance because the points come from sines and cosines: cos(pi/2) is not
    // exactly 0 in floating point.
    EXPECT_TRUE(parameter->updatedBasePoint().isEqualTo(c.base));
    EXPECT_TRUE(parameter->updatedEndPoint().isEqualTo(c.end));
    // The current points wait for the evaluation's end.
    EXPECT_EQ(parameter->endPoint(), PzGePoint3d(1.0, 0.0, 0.0));
  }
}

// A refused value must return false and leave the points alone, so each case checks both the
// result and the points afterwards.
TEST_F(PolarParameter, RefusesWhatItCannotTake) {
  struct Case {
    const char* name;
    const wchar_t* connection;
    PzSmartPtr<PzResBuf> value;
    bool coincident; // current and definition points at one place
  };
  // A distance of 1e-11 counts as zero. Values are not converted between types: neither the
  // integer 3 nor the text "1.5" is taken as a real. "Distance" is refused because the connection
  // is called "UpdatedDistance".
  const Case cases[] = {
      {"distance 0", L"UpdatedDistance", PzResBuf::newRb(40, 1e-11), false},
      {"no distance", L"UpdatedDistance", nullptr, false},
      {"no angle", L"UpdatedAngle", nullptr, false},
      {"a distance of another type", L"UpdatedDistance", PzResBuf::newRb(90, std::int32_t(3)),
       false},
      {"an angle of another type", L"UpdatedAngle", PzResBuf::newRb(1, L"1.5"), false},
      {"an origin that is no point", L"Origin", PzResBuf::newRb(40, 1.0), false},
      {"another connection", L"Distance", PzResBuf::newRb(40, 1.0), false},
      {"a distance without a direction", L"UpdatedDistance", PzResBuf::newRb(40, 2.0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    if (c.coincident) {
      // All three end points are put on the base. Leaving the definition end at (1,0,0) would
      // still give a direction to lay the distance along, and the value would be accepted.
      for (auto set :
           {&PzDbBlockPolarParameter::setDefinitionEndPoint, &PzDbBlockPolarParameter::setEndPoint,
            &PzDbBlockPolarParameter::setUpdatedEndPoint})
        (parameter.get()->*set)(PzGePoint3d::kOrigin);
    }
    // Read after the points may have been collapsed, so the expected end is the origin in the
    // coincident case and (1,0,0) in the others.
    const PzGePoint3d end = parameter->updatedEndPoint();
    EXPECT_FALSE(parameter->setPropertyValue(c.connection, c.value.get()));
    EXPECT_EQ(parameter->updatedBasePoint(), PzGePoint3d::kOrigin);
    EXPECT_EQ(parameter->updatedEndPoint(), end);
    // The definition base point is what "Origin" writes, so this is the check that matters for the
    // refused origin.
    EXPECT_EQ(parameter->definitionBasePoint(), PzGePoint3d::kOrigin);
  }
}

TEST_F(PolarParameter, DistanceOfCoincidentPointsTakesTheDefinitionDirection) {
  Parameter parameter = makeParameter();
  // Only the direction of the definition is used, not its length: from the origin towards (0,2,0)
  // is +Y, and distance 3 along it gives (0,3,0).
  parameter->setDefinitionEndPoint(PzGePoint3d(0.0, 2.0, 0.0));
  parameter->setEndPoint(PzGePoint3d::kOrigin);
  parameter->setUpdatedEndPoint(PzGePoint3d::kOrigin);
  ASSERT_TRUE(parameter->setPropertyValue(L"UpdatedDistance", PzResBuf::newRb(40, 3.0).get()));
  EXPECT_EQ(parameter->updatedEndPoint(), PzGePoint3d(0.0, 3.0, 0.0));
}

TEST_F(PolarParameter, ReadsBackWhatWasSetOnPlainAndMirroredParameters) {
  struct Case {
    const char* name;
    PzGeMatrix3d mirror;
  };
  const Case cases[] = {
      {"plain", PzGeMatrix3d::kIdentity},
      {"mirrored in its plane's normal", PzGeMatrix3d::mirroring(kXYPlane)},
      {"mirrored across Y", PzGeMatrix3d::mirroring(kYZPlane)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    // The mirror comes before any value is set, so both the setter and the getter work on the
    // mirrored points and normal and have to agree with each other.
    ASSERT_EQ(parameter->transformBy(c.mirror), Pzen::eOk);
    // The value 4.0 lies past pi, so an angle folded into half a turn would show. Zero is the
    // lower edge of the range and must not come back as 2pi.
    for (double angle : {kPi / 3, 4.0, 0.0}) {
      SCOPED_TRACE(angle);
      ASSERT_TRUE(parameter->setPropertyValue(L"UpdatedAngle", PzResBuf::newRb(40, angle).get()));
      EXPECT_NEAR(realProperty(parameter.get(), L"UpdatedAngle"), angle, 1e-12);
      // At block scale 2 the value 5 is stored as a length of 2.5 and multiplied by 2 again when
      // read. The next angle is then set on a parameter of length 2.5, which must not change the
      // angle read back.
      ASSERT_TRUE(parameter->setPropertyValue(L"UpdatedDistance", PzGeMatrix3d::scaling(2.0),
                                              PzResBuf::newRb(40, 5.0).get()));
      EXPECT_NEAR(realProperty(parameter.get(), L"UpdatedDistance", PzGeMatrix3d::scaling(2.0)),
                  5.0, 1e-12);
    }
  }
}

TEST_F(PolarParameter, AngleIsMeasuredAboutZWhateverTheNormal) {
  Parameter parameter = makeParameter();
  ASSERT_EQ(parameter->transformBy(PzGeMatrix3d::mirroring(kXYPlane)), Pzen::eOk);
  // The rest of the test depends on this: with the normal still +Z both ways of measuring would
  // give pi/2 and nothing would be told apart.
  ASSERT_EQ(parameter->normal(), PzGeVector3d(0.0, 0.0, -1.0));
  // Seen about +Z this end lies at pi/2. About -Z the sense of turning is reversed, so the same
  // point lies at 2pi - pi/2 = 3pi/2.
  parameter->setUpdatedEndPoint(PzGePoint3d(0.0, 1.0, 0.0));
  EXPECT_NEAR(realProperty(parameter.get(), L"UpdatedAngle"), kPi / 2, 1e-12);
  // The two-point output is measured about the normal.
  EXPECT_NEAR(parameter->updatedAngle(), 3 * kPi / 2, 1e-12);
}

TEST_F(PolarParameter, OriginIsTheDefinitionBasePoint) {
  Parameter parameter = makeParameter();
  // The name is given in lower case here and as "Origin" when read back, so both calls must find
  // the same property. The value travels as a point under code 11.
  ASSERT_TRUE(parameter->setPropertyValue(L"origin",
                                          PzResBuf::newRb(11, PzGePoint3d(2.0, 3.0, 0.0)).get()));
  PzSmartPtr<PzResBuf> origin = parameter->getPropertyValue(L"Origin");
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->restype(), 11);
  EXPECT_EQ(origin->getPoint3d(), PzGePoint3d(2.0, 3.0, 0.0));
  // A name that is no property yields a null chain, not an error.
  EXPECT_FALSE(parameter->getPropertyValue(L"Angle"));
}

TEST_F(PolarParameter, DescribesDistanceAngleAndOrigin) {
  Parameter parameter = makeParameter();
  PzDbBlockParamValueSet distances;
  // The list is given out of order and without the definition distance 1, so the descriptor has to
  // add the 1 and sort: 1, 2, 3.
  distances.setValueList(PzArray<double>{3.0, 2.0}, true);
  parameter->setDistValueSet(distances);
  // Slot 0 is the base grip and slot 1 the end grip. No graph is needed here, because non-zero ids
  // are enough for the origin to be writable.
  parameter->setGripNodes(PzArray<unsigned>{4, 5});
  PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
  parameter->getPropertyDescription(descriptors);
  // Fatal on failure, as the descriptors are then taken by position: distance, angle, origin.
  ASSERT_EQ(descriptors.length(), 3);
  const PzDbBlkParamPropertyDescriptor& distance = descriptors[0];
  EXPECT_EQ(distance.propertyName.str(), L"Reach");
  EXPECT_EQ(distance.connectionName.str(), L"UpdatedDistance");
  EXPECT_EQ(distance.description.str(), L"How far");
  EXPECT_EQ(distance.propertyType, 40);
  EXPECT_TRUE(distance.show);
  EXPECT_TRUE(distance.readOnly);
  EXPECT_TRUE(distance.hasValueList);
  EXPECT_EQ(distance.unitsType, PzDbBlkParamPropertyDescriptor::kDistance);
  // The listed values and the definition distance, sorted.
  ASSERT_EQ(distance.allowedValues.length(), 3);
  for (int i = 0; i < 3; ++i) {
    double allowed = -1.0;
    EXPECT_EQ(distance.allowedValues[i].getValue(allowed), Pzen::eOk);
    // Exact comparison is fine, as 1, 2 and 3 are represented exactly in a double.
    EXPECT_EQ(allowed, 1.0 + i);
  }
  const PzDbBlkParamPropertyDescriptor& angle = descriptors[1];
  EXPECT_EQ(angle.propertyName.str(), L"Turn");
  EXPECT_EQ(angle.connectionName.str(), L"UpdatedAngle");
  EXPECT_EQ(angle.description.str(), L"Which way");
  // The angle's value set was left untouched, so no list may carry over from the distance.
  EXPECT_FALSE(angle.hasValueList);
  EXPECT_EQ(angle.allowedValues.length(), 0);
  EXPECT_EQ(angle.unitsType, PzDbBlkParamPropertyDescriptor::kAngular);
  const PzDbBlkParamPropertyDescriptor& origin = descriptors[2];
  EXPECT_EQ(origin.propertyName.str(), L"Origin");
  EXPECT_EQ(origin.propertyType, 11);
  EXPECT_FALSE(origin.readOnly); // both the base and the end grip are set
  EXPECT_FALSE(origin.show);

  // Id 0 stands for an empty slot. With the base grip gone the origin becomes read-only, although
  // the end grip is still there.
  parameter->setGripNodes(PzArray<unsigned>{0, 5});
  // Emptied so that index 2 below is certain to be the second call's origin.
  descriptors.removeAll();
  parameter->getPropertyDescription(descriptors);
  EXPECT_TRUE(descriptors[2].readOnly);
}

// ---------------------------------------------------------------------------
// Grip drags

// A definition graph holding the parameter with polar grips in its base and
// end slots, drawn on its points.
class PolarParameterGrips : public PolarParameter {
protected:
  // Order matters: the parameter must be a node before edges can lead to it, and the grips must
  // have their ids before the slots can name them.
  void SetUp() override {
    parameter = makeParameter();
    PzDbBlockParamValueSet units;
    // Distances snap to whole units and, below, angles to sixteenths of a turn, so every drag in
    // these tests lands on a point that can be worked out by hand.
    units.setIncrement(1.0, true);
    parameter->setDistValueSet(units);
    PzDbBlockParamValueSet eighths;
    eighths.setIncrement(kPi / 8, true);
    parameter->setAngleValueSet(eighths);
    PzDbEvalGraphShadow shadow(drawing.graph());
    const unsigned parameterId = shadow.addNode(parameter.get());
    for (int slot : {0, 1}) {
      grips[slot] = pzMakeCounted<PzDbBlockPolarGrip>();
      // Each grip starts on its point of the parameter; the tests then drag one by setting its
      // updated location.
      grips[slot]->setDefinitionPoint(slot == 0 ? PzGePoint3d::kOrigin
                                                : PzGePoint3d(1.0, 0.0, 0.0));
      gripIds[slot] = shadow.addNode(grips[slot].get());
      // The edge runs from the grip to the parameter, the way a drag takes effect.
      ASSERT_EQ(drawing.graph()->addEdge(gripIds[slot], parameterId), Pzen::eOk);
    }
    parameter->setGripNodes(PzArray<unsigned>{gripIds[0], gripIds[1]});
  }

  // Declared first and so destroyed last: the pointers below are released before the graph is.
  TestDefinitionGraph drawing;
  Parameter parameter;
  PzSmartPtr<PzDbBlockPolarGrip> grips[2];
  unsigned gripIds[2] = {};
};

TEST_F(PolarParameterGrips, EndDragSnapsDistanceAndAngle) {
  // Dragged to (2.2, 0.9): 2.38 away at 0.39 rad, snapped to 2 at pi/8.
  grips[1]->setUpdatedLocation(PzGePoint3d(2.2, 0.9, 0.0));
  // The parameter is evaluated directly, not through the graph, and fetches the grips' locations
  // itself by way of its slots.
  ASSERT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
  const PzGePoint3d snapped(2 * std::cos(kPi / 8), 2 * std::sin(kPi / 8), 0.0);
  EXPECT_TRUE(parameter->updatedEndPoint().isEqualTo(snapped));
  EXPECT_EQ(parameter->updatedBasePoint(), PzGePoint3d::kOrigin);
  EXPECT_TRUE(grips[1]->displayLocation().isEqualTo(snapped));
  // The dragged location is overwritten with the snapped one, so the grip does not stay where the
  // cursor left it.
  EXPECT_EQ(grips[1]->updatedLocation(), grips[1]->displayLocation());
  // The base grip had no drag: nothing moved there.
  EXPECT_EQ(parameter->baseAnglePoint(), PzGePoint3d::kOrigin);
  EXPECT_EQ(grips[0]->displayLocation(), PzGePoint3d::kOrigin);
}

TEST_F(PolarParameterGrips, EndDragThatSnapsBackReseatsTheGrip) {
  // This is 1.20 away at 0.08 rad, snapped to 1 at 0. The parameter ends up where it began, yet
  // the grip must still be moved back from the dragged location.
  grips[1]->setUpdatedLocation(PzGePoint3d(1.2, 0.1, 0.0));
  ASSERT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
  EXPECT_TRUE(parameter->updatedEndPoint().isEqualTo(PzGePoint3d(1.0, 0.0, 0.0)));
  EXPECT_TRUE(grips[1]->displayLocation().isEqualTo(PzGePoint3d(1.0, 0.0, 0.0)));
  EXPECT_TRUE(grips[1]->updatedLocation().isEqualTo(PzGePoint3d(1.0, 0.0, 0.0)));
}

TEST_F(PolarParameterGrips, BaseDragSnapsAndMovesTheBaseAnglePoint) {
  // Dragged to (-1.1, 0.1): 2.1 from the end, the end seen at -0.05 rad,
  // snapped to 2 at 0.
  grips[0]->setUpdatedLocation(PzGePoint3d(-1.1, 0.1, 0.0));
  ASSERT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
  EXPECT_TRUE(parameter->updatedBasePoint().isEqualTo(PzGePoint3d(-1.0, 0.0, 0.0)));
  // A base drag holds the end fixed; distance and angle are laid off from it towards the base.
  EXPECT_EQ(parameter->updatedEndPoint(), PzGePoint3d(1.0, 0.0, 0.0));
  // The base angle point follows the base at 10 units along X: -1 + 10 = 9.
  EXPECT_TRUE(parameter->baseAnglePoint().isEqualTo(PzGePoint3d(9.0, 0.0, 0.0)));
  EXPECT_TRUE(grips[0]->displayLocation().isEqualTo(PzGePoint3d(-1.0, 0.0, 0.0)));
}

TEST_F(PolarParameterGrips, GripSlotOfANodeThatIsNoGripFailsTheEvaluation) {
  // The parameter's own node sits in the end slot: a node that exists but is no grip, so the
  // evaluation throws.
  parameter->setGripNodes(PzArray<unsigned>{0, parameter->nodeId()});
  EXPECT_EQ(thrownStatus([&] { (void)parameter->evaluate(nullptr); }), Pzen::eNotThatKindOfClass);
  // An id without a node is treated like an empty slot: the evaluation succeeds and the end stays
  // put.
  parameter->setGripNodes(PzArray<unsigned>{0, 99});
  EXPECT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
  EXPECT_EQ(parameter->updatedEndPoint(), PzGePoint3d(1.0, 0.0, 0.0));
}

// ---------------------------------------------------------------------------
// Transforms, instance data and filing

TEST_F(PolarParameter, TransformMovesTheBaseAnglePointUnlessActionsAreChained) {
  for (bool chained : {false, true}) {
    SCOPED_TRACE(chained);
    Parameter parameter = makeParameter();
    parameter->setChainActions(chained);
    ASSERT_EQ(parameter->transformBy(PzGeMatrix3d::translation({0.0, 2.0, 0.0})), Pzen::eOk);
    // The point starts at the origin, so the move by (0,2,0) shows at once whether it was carried
    // along. The updated end moves in both cases.
    EXPECT_EQ(parameter->baseAnglePoint(), chained ? PzGePoint3d::kOrigin : PzGePoint3d(0, 2, 0));
    EXPECT_EQ(parameter->updatedEndPoint(), PzGePoint3d(1.0, 2.0, 0.0));
  }
}

TEST_F(PolarParameter, InstanceDataAddTheBaseAnglePoint) {
  Parameter parameter = makeParameter();
  EXPECT_TRUE(parameter->hasInstanceData());
  (void)parameter->transformBy(PzGeMatrix3d::translation({0.0, 2.0, 0.0}));
  PzSmartPtr<PzResBuf> chain = parameter->saveInstanceData();
  RbItems expected = rbItems(instanceDataHeader(L"AcDbBlockPolarParameter").get());
  // The base and end come first, both moved by (0,2,0), and the base angle point comes last.
  // Comparing the whole list fixes the order as well as the values.
  for (const PzGePoint3d& point :
       {PzGePoint3d(0, 2, 0), PzGePoint3d(1, 2, 0), PzGePoint3d(0, 0, -1), PzGePoint3d(0, 2, 0)})
    expected.emplace_back(10, point);
  EXPECT_EQ(rbItems(chain.get()), expected);
  // A new parameter still has its end at (1,0,0) and its base angle point at the origin, so the
  // moved values below can only come from the chain.
  Parameter loaded = makeParameter();
  ASSERT_TRUE(loaded->loadInstanceData(throughCopyFiler(chain.get()).get(), false));
  EXPECT_EQ(loaded->baseAnglePoint(), PzGePoint3d(0.0, 2.0, 0.0));
  EXPECT_EQ(loaded->endPoint(), PzGePoint3d(1.0, 2.0, 0.0));

  // Without the base angle point nothing is taken.
  PzSmartPtr<PzResBuf> shortened = pzdbBuildChain(
      {instanceDataHeader(L"AcDbBlockPolarParameter"), PzResBuf::newRb(10, PzGePoint3d(5, 5, 0)),
       PzResBuf::newRb(10, PzGePoint3d(6, 5, 0)), PzResBuf::newRb(10, PzGePoint3d(0, 0, 1))});
  // The chain holds a usable base (5,5,0) and end (6,5,0), but they must not be applied when a
  // later item is absent: loading is all or nothing.
  Parameter refusing = makeParameter();
  EXPECT_FALSE(refusing->loadInstanceData(shortened.get(), false));
  EXPECT_EQ(refusing->updatedBasePoint(), PzGePoint3d::kOrigin);
  EXPECT_EQ(refusing->endPoint(), PzGePoint3d(1.0, 0.0, 0.0));
  EXPECT_EQ(refusing->normal(), PzGeVector3d::kZAxis);
}

/// The polar section's fields as text, for comparisons.
std::string sectionOf(const PzDbBlockPolarParameter* parameter) {
  // Read from the implementation object, so the text shows the stored fields without passing
  // through the property code.
  const auto& p = *implOf<PzDbBlockPolarParameterImpl>(parameter);
  auto set = [](const PzDbBlockParamValueSet& s) {
    // std::to_string prints six decimals, so differences smaller than that do not count in these
    // comparisons.
    std::string text = std::to_string(s.flags()) + " " + std::to_string(s.minimum()) + " " +
                       std::to_string(s.maximum()) + " " + std::to_string(s.increment());
    for (double value : s.valueList())
      text += " " + std::to_string(value);
    return text;
  };
  // The bars keep neighbouring texts apart; without them an empty label followed by "A" would look
  // the same as "A" followed by an empty one.
  return p.label.toUtf8() + "|" + p.labelDesc.toUtf8() + "|" + p.angleLabel.toUtf8() + "|" +
         p.angleLabelDesc.toUtf8() + "|" + std::to_string(p.labelOffset) + "|" +
         set(p.distanceValueSet) + "|" + set(p.angleValueSet) + "|" +
         std::to_string(p.baseAnglePoint.x) + "," + std::to_string(p.baseAnglePoint.y);
}

/// A parameter with value sets of both kinds and a base angle point of its own.
Parameter filledParameter() {
  Parameter parameter = pzMakeCounted<PzDbBlockPolarParameter>();
  // Not the origin, so that a base angle point worked out from it, (11,1,0), can be told from one
  // worked out from an unset base.
  parameter->setDefinitionBasePoint(PzGePoint3d(1.0, 1.0, 0.0));
  // The label description and the angle label stay empty on purpose, so the filed data also cover
  // empty strings.
  parameter->setLabel(L"Reach");
  parameter->setAngleLabelDesc(L"Which way");
  parameter->setLabelOffset(0.75);
  PzDbBlockParamValueSet distances;
  distances.setValueList(PzArray<double>{2.0, 4.0}, true);
  parameter->setDistValueSet(distances);
  PzDbBlockParamValueSet angles;
  // A minimum and an increment without a maximum: together they give the flags value 5 in the DXF
  // text below, while the distance list alone gives 8.
  angles.setMinimum(0.5, true);
  angles.setIncrement(0.25, true);
  parameter->setAngleValueSet(angles);
  // Set directly to a place that does not follow from the definition base point, so a stored point
  // and a derived one give different results.
  implOf<PzDbBlockPolarParameterImpl>(parameter.get())->baseAnglePoint = PzGePoint3d(3, 4, 0);
  return parameter;
}

TEST_F(PolarParameter, DwgRoundTripPlacesTheBaseAnglePointAfterTheDrawingFile) {
  for (PzDb::FilerType type : {PzDb::kFileFiler, PzDb::kCopyFiler}) {
    SCOPED_TRACE(type);
    Parameter written = filledParameter();
    Parameter read = pzMakeCounted<PzDbBlockPolarParameter>();
    expectDwgRoundTrip(written.get(), read.get(), type);
    // Changed only after the round trip. A drawing file does not bring (3,4,0) back; the reader
    // places the point 10 along X from the definition base (1,1,0). The copy filer keeps (3,4,0),
    // so nothing is adjusted for it.
    if (type == PzDb::kFileFiler)
      implOf<PzDbBlockPolarParameterImpl>(written.get())->baseAnglePoint = PzGePoint3d(11, 1, 0);
    EXPECT_EQ(sectionOf(read.get()), sectionOf(written.get()));
  }
}

TEST_F(PolarParameter, DwgReadCutShortChangesNothingOfTheSection) {
  // The section of an untouched parameter, which is what a refused read must leave behind.
  const std::string fresh = sectionOf(pzMakeCounted<PzDbBlockPolarParameter>().get());
  expectCutSectionsRefused<PzDbBlock2PtParameter>(
      filledParameter().get(), [] { return pzMakeCounted<PzDbBlockPolarParameter>(); },
      [&](const PzDbBlockPolarParameter* read) { EXPECT_EQ(sectionOf(read), fresh); });
}

// The DXF text of filledParameter(). Codes 309 and 410 open the distance and the angle set: flags,
// minimum, maximum, increment, then the number of listed values, 2 under 175 followed by two 144
// items, and 0 under 176 followed by none. The base angle point is not in it.
const char* const kSection = "100\nAcDbBlockPolarParameter\n305\nReach\n306\n\n307\n\n"
                             "308\nWhich way\n140\n0.75\n"
                             "309\n\n96\n8\n141\n0\n142\n0\n143\n0\n175\n2\n144\n2\n144\n4\n"
                             "410\n\n97\n5\n145\n0.5\n146\n0\n147\n0.25\n176\n0\n";

TEST_F(PolarParameter, DxfSectionAndItsReader) {
  Parameter written = filledParameter();
  // What is written ahead of the polar section. It is also put in front of every test section,
  // because the reader has to get through those data first.
  const std::string before = dxfTextAs<PzDbBlock2PtParameter>(written.get());
  EXPECT_EQ(dxfTextOf(written.get()), before + kSection);
  // A DXF read places the base angle point from the definition base point.
  implOf<PzDbBlockPolarParameterImpl>(written.get())->baseAnglePoint = PzGePoint3d(11, 1, 0);
  // The expected state after a failed read: empty texts, default value sets and the base angle
  // point still at (5,5,0).
  Parameter moved = pzMakeCounted<PzDbBlockPolarParameter>();
  implOf<PzDbBlockPolarParameterImpl>(moved.get())->definitionBasePoint = PzGePoint3d(1, 1, 0);
  implOf<PzDbBlockPolarParameterImpl>(moved.get())->baseAnglePoint = PzGePoint3d(5, 5, 0);
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    const PzDbBlockPolarParameter* expected;
  };
  // The second case shows that the order of the codes is free, that code 70 is skipped and that
  // omitted codes keep their defaults. In the last one "Reach" is read before the bad value "x"
  // and must still not be kept.
  const Case cases[] = {
      {"as written", kSection, Pzen::eOk, written.get()},
      {"angle set first, other codes skipped",
       "100\nAcDbBlockPolarParameter\n410\n\n97\n5\n145\n0.5\n147\n0.25\n70\n3\n"
       "309\n\n96\n8\n175\n2\n144\n2\n144\n4\n140\n0.75\n308\nWhich way\n305\nReach\n",
       Pzen::eOk, written.get()},
      {"no marker", "305\nReach\n", Pzen::eBadDxfData, moved.get()},
      {"a bad value in a set", "100\nAcDbBlockPolarParameter\n305\nReach\n309\n\n96\nx\n",
       Pzen::eBadDxfData, moved.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter read = pzMakeCounted<PzDbBlockPolarParameter>();
    // Set to a place no reader would work out, so a successful read must replace it with (11,1,0)
    // and a failed one must leave it.
    implOf<PzDbBlockPolarParameterImpl>(read.get())->baseAnglePoint = PzGePoint3d(5, 5, 0);
    PzDbAsciiDxfFiler reader(before + c.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    EXPECT_EQ(sectionOf(read.get()), sectionOf(c.expected));
  }
}

} // namespace
