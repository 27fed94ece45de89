// The rotation parameter: the angle property from the base-angle direction
// (snapped as an angle, keeping the end's distance from the base), what is
// refused, the property descriptions, transforms chained or not, the end
// grip's drag and placement in a definition graph with and without an
// anonymous block in the evaluation's representation context, instance
// data, and the DWG and DXF data with every reader status.
#include "parameters/rotation_parameter.h"

#include "actions/move_action.h"
#include "framework/eval_context.h"
#include "framework/representation_link.h"
#include "pzdb/block_table.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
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

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Parameter = PzSmartPtr<PzDbBlockRotationParameter>;

constexpr double kPi = std::numbers::pi;
// Drawn from (1, 1) straight up, 2 long; the angle is measured from the X
// direction, with the base-angle point 5 away from the base.
const PzGePoint3d kBase(1.0, 1.0, 0.0);
const PzGePoint3d kEnd(1.0, 3.0, 0.0);
const PzGePoint3d kAnglePoint(6.0, 1.0, 0.0);

/// The point at `angle` from the X axis, `radius` from kBase.
PzGePoint3d onCircle(double angle, double radius) {
  // For 30 degrees and a radius of 2 this gives about (2.732, 2, 0).
  return kBase + PzGeVector3d(std::cos(angle), std::sin(angle), 0.0) * radius;
}

class RotationParameter : public ::testing::Test {
protected:
  // The classes are registered once for the whole suite and taken back after its last test; the
  // tests make their objects in between.
  static void SetUpTestSuite() { pzdyn::registerModuleClasses(); }
  static void TearDownTestSuite() { pzdyn::deleteModuleClasses(); }

  /// A parameter drawn from `base` to `end` with the base-angle point
  /// `anglePoint`, evaluated there.
  static Parameter makeParameter(const PzGePoint3d& base = kBase, const PzGePoint3d& end = kEnd,
                                 const PzGePoint3d& anglePoint = kAnglePoint) {
    Parameter parameter = twoPointParameter<PzDbBlockRotationParameter>(base, end);
    // This call sets the current base-angle point together with the definition's, so both start
    // out equal.
    parameter->setDefinitionBaseAnglePoint(anglePoint);
    return parameter;
  }

  /// A parameter with every field of its own section set, its current
  /// base-angle point apart from the definition's.
  static Parameter filledParameter() {
    Parameter parameter = makeParameter();
    parameter->setAngleName(L"Turn");
    parameter->setAngleDescription(L"The turn");
    parameter->setOffset(0.75);
    parameter->setValueSet(
        valueSetOf({PzDbBlockParamValueSet::kUseValueList, 0.0, 0.0, 0.0, {0.5, 1.0}}));
    // Written to the implementation object, since the setter would move the definition's point as
    // well. With (7, 2) here and (6, 1) there, data that mix up the two points fail the
    // comparison.
    implOf<PzDbBlockRotationParameterImpl>(parameter.get())->baseAnglePoint =
        PzGePoint3d(7.0, 2.0, 0.0);
    return parameter;
  }

  // Covers the fields of the two-point part as well as the parameter's own. It therefore serves
  // both to check what was read back and to show that a refusal left everything alone.
  static void expectSameFields(PzDbBlockRotationParameter* read,
                               PzDbBlockRotationParameter* expected) {
    EXPECT_EQ(read->angleName(), expected->angleName());
    EXPECT_EQ(read->angleDescription(), expected->angleDescription());
    EXPECT_EQ(read->offset(), expected->offset());
    EXPECT_EQ(rulesOf(read->valueSet()), rulesOf(expected->valueSet()));
    EXPECT_EQ(read->definitionBaseAnglePoint(), expected->definitionBaseAnglePoint());
    EXPECT_EQ(read->baseAnglePoint(), expected->baseAnglePoint());
    EXPECT_EQ(read->definitionBasePoint(), expected->definitionBasePoint());
    EXPECT_EQ(read->basePoint(), expected->basePoint());
    EXPECT_EQ(read->endPoint(), expected->endPoint());
    EXPECT_EQ(read->updatedBasePoint(), expected->updatedBasePoint());
    EXPECT_EQ(read->updatedEndPoint(), expected->updatedEndPoint());
    EXPECT_EQ(read->normal(), expected->normal());
  }

  static double angleOf(const PzDbBlockRotationParameter* parameter) {
    PzSmartPtr<PzResBuf> value = parameter->getPropertyValue(L"UpdatedAngle");
    EXPECT_TRUE(value);
    // Keeps the helper from reading through a null pointer. NaN equals no angle, so the caller's
    // check fails as well.
    if (!value)
      return std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(value->restype(), 40);
    return value->getDouble();
  }
};

// ---------------------------------------------------------------------------
// The angle property

TEST_F(RotationParameter, AngleTurnsTheEndFromTheBaseAngleDirectionAtItsDistance) {
  const PzGeVector3d down(0.0, 0.0, -1.0);
  struct Case {
    const char* name;
    PzGePoint3d anglePoint;
    PzGeVector3d normal;
    ValueSetRules rules;
    double value;
    PzGePoint3d updatedEnd;
    double reported;
  };
  const ValueSetRules none;
  // 390 degrees is 13 pi / 6 and comes back as pi / 6, a whole turn less. Measured from straight
  // up, a quarter turn counterclockwise points left, to (-1, 1). About a downward normal the same
  // turn runs clockwise as seen from above and ends at (1, -1). With steps of pi / 4, about 0.785,
  // the value 1.0 lies nearer to the first step than to the second, 1.571.
  const Case cases[] = {
      {"a quarter turn", kAnglePoint, PzGeVector3d::kZAxis, none, kPi / 2, kEnd, kPi / 2},
      {"a half turn", kAnglePoint, PzGeVector3d::kZAxis, none, kPi, {-1.0, 1.0, 0.0}, kPi},
      {"30 degrees", kAnglePoint, PzGeVector3d::kZAxis, none, kPi / 6, onCircle(kPi / 6, 2.0),
       kPi / 6},
      {"390 degrees", kAnglePoint, PzGeVector3d::kZAxis, none, 13 * kPi / 6, onCircle(kPi / 6, 2.0),
       kPi / 6},
      {"from an upward base-angle direction",
       {1.0, 6.0, 0.0},
       PzGeVector3d::kZAxis,
       none,
       kPi / 2,
       {-1.0, 1.0, 0.0},
       kPi / 2},
      {"about a downward normal", kAnglePoint, down, none, kPi / 2, {1.0, -1.0, 0.0}, kPi / 2},
      {"snapped as an angle",
       kAnglePoint,
       PzGeVector3d::kZAxis,
       {PzDbBlockParamValueSet::kUseIncrement, 0.0, 0.0, kPi / 4, {}},
       1.0,
       onCircle(kPi / 4, 2.0),
       kPi / 4},
      // No direction to measure from: the X axis stands in, and the end
      // keeps its distance instead of falling onto the base.
      {"a base-angle point on the base",
       kBase,
       PzGeVector3d::kZAxis,
       none,
       kPi,
       {-1.0, 1.0, 0.0},
       kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter(kBase, kEnd, c.anglePoint);
    // The normal is set directly on the implementation object and decides which way a positive
    // angle turns.
    implOf<PzDbBlockRotationParameterImpl>(parameter.get())->normal = c.normal;
    parameter->setValueSet(valueSetOf(c.rules));
    ASSERT_TRUE(parameter->setPropertyValue(L"UpdatedAngle", PzResBuf::newRb(40, c.value).get()));
    expectNear(parameter->updatedEndPoint(), c.updatedEnd);
    // The base is the centre of the turn, so only the end may move.
    EXPECT_EQ(parameter->updatedBasePoint(), kBase);
    expectAngleNear(angleOf(parameter.get()), c.reported);
  }
}

TEST_F(RotationParameter, AnglesOfEachVersion) {
  Parameter parameter = makeParameter(kBase, kEnd, kBase + PzGeVector3d(1.0, 1.0, 0.0));
  // The end stands a quarter turn from the X axis and the base-angle direction an eighth, which
  // leaves pi / 2 - pi / 4 = pi / 4.
  EXPECT_NEAR(parameter->definitionBaseAngle(), kPi / 4, 1e-12);
  // The new angle is laid on from the base-angle direction and not from the X axis: pi / 4 + pi =
  // 5 pi / 4.
  parameter->setUpdatedAngle(kPi);
  expectNear(parameter->updatedEndPoint(), onCircle(5 * kPi / 4, 2.0));
  // baseAngle still reports the angle from before the change, because setUpdatedAngle moves just
  // the updated end.
  EXPECT_NEAR(parameter->baseAngle(), kPi / 4, 1e-12);
  // Ending the evaluation makes the updated end the current one, and baseAngle then follows to pi.
  parameter->graphEvalEnd(false);
  EXPECT_NEAR(parameter->baseAngle(), kPi, 1e-12);
  // The base-angle point of the definition is the current one too.
  parameter->setDefinitionBaseAnglePoint(kAnglePoint);
  EXPECT_EQ(parameter->baseAnglePoint(), kAnglePoint);
}

TEST_F(RotationParameter, RefusedValuesChangeNothing) {
  struct Case {
    const char* name;
    const wchar_t* connection;
    PzSmartPtr<PzResBuf> value;
  };
  // The type has to fit exactly: Origin wants code 11 and refuses the same point under code 10.
  // NaN is refused although it comes as a real.
  const Case cases[] = {
      {"no angle", L"UpdatedAngle", nullptr},
      {"an angle that is a text", L"UpdatedAngle", PzResBuf::newRb(1, L"1")},
      {"an angle that is a point", L"UpdatedAngle", PzResBuf::newRb(10, kAnglePoint)},
      {"an angle that is no number", L"UpdatedAngle",
       PzResBuf::newRb(40, std::numeric_limits<double>::quiet_NaN())},
      {"an origin of another type", L"Origin", PzResBuf::newRb(10, kAnglePoint)},
      {"no origin", L"Origin", nullptr},
      {"a name the parameter does not have", L"Turn", PzResBuf::newRb(40, 1.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    EXPECT_FALSE(parameter->setPropertyValue(c.connection, c.value.get()));
    // The parameter is compared with one just made, so a value that was refused but partly stored
    // would show.
    expectSameFields(parameter.get(), makeParameter().get());
  }
}

TEST_F(RotationParameter, OriginIsTheDefinitionBasePointAndAlwaysReadOnly) {
  Parameter parameter = filledParameter();
  // Turning the display of properties off does not shorten the list: both descriptors are still
  // expected below.
  parameter->setShowProperties(false);
  // Letter case does not matter in the name. The read-only mark in the descriptor does not stop
  // this call, which moves the definition's base point.
  ASSERT_TRUE(parameter->setPropertyValue(L"origin",
                                          PzResBuf::newRb(11, PzGePoint3d(2.0, 2.0, 0.0)).get()));
  PzSmartPtr<PzResBuf> origin = parameter->getPropertyValue(L"Origin");
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->restype(), 11);
  EXPECT_EQ(origin->getPoint3d(), PzGePoint3d(2.0, 2.0, 0.0));
  // Turn is the name shown for the property. Values are reached through the connection name
  // UpdatedAngle only.
  EXPECT_FALSE(parameter->getPropertyValue(L"Turn"));

  PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
  parameter->getPropertyDescription(descriptors);
  ASSERT_EQ(descriptors.length(), 2);
  // Never read-only, though no action drives a parameter outside a graph;
  // the allowed values hold the definition's angle from the X axis, which
  // the origin just set turned from a quarter turn to three eighths.
  PzDbBlkParamPropertyDescriptor angle;
  angle.propertyName = L"Turn";
  angle.connectionName = L"UpdatedAngle";
  angle.propertyType = 40;
  angle.description = L"The turn";
  angle.hasValueList = true;
  angle.unitsType = PzDbBlkParamPropertyDescriptor::kAngular;
  // From the new origin (2, 2) to the end (1, 3) the vector is (-1, 1), which gives atan2(1, -1) =
  // 3 pi / 4. It comes after the two values of the list.
  pzdyn::appendRealVariants(PzArray<double>{0.5, 1.0, std::atan2(1.0, -1.0)}, angle.allowedValues);
  // The whole descriptor is compared, so a field not set above has to keep its default. That
  // includes readOnly, which stays false.
  EXPECT_TRUE(descriptors[0] == angle);
  PzDbBlkParamPropertyDescriptor originProperty;
  originProperty.propertyName = L"Origin";
  originProperty.connectionName = L"Origin";
  originProperty.propertyType = 11;
  originProperty.readOnly = true;
  EXPECT_TRUE(descriptors[1] == originProperty);
}

// ---------------------------------------------------------------------------
// Transforms

// The base-angle point moves with the parameter, chained or not: a move
// keeps the angle, before and after the commit.
TEST_F(RotationParameter, TransformsKeepTheAngle) {
  struct Case {
    const char* name;
    PzGeMatrix3d matrix;
    bool chainActions;
  };
  // The mirror plane is x = 1, which takes the base-angle point from (6, 1) to (-4, 1) and
  // reverses the sense of turning. The property still has to report plus 30 degrees.
  const Case cases[] = {
      {"moved", PzGeMatrix3d::translation({3.0, -2.0, 0.0}), false},
      {"moved, chained", PzGeMatrix3d::translation({3.0, -2.0, 0.0}), true},
      {"turned, chained", PzGeMatrix3d::rotation(kPi / 3, PzGeVector3d::kZAxis), true},
      {"mirrored", PzGeMatrix3d::mirroring(PzGePlane(kBase, PzGeVector3d::kXAxis)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    parameter->setChainActions(c.chainActions);
    // The angle is changed before the transform, so the updated end lies apart from the current
    // one and both have to be carried along.
    ASSERT_TRUE(parameter->setPropertyValue(L"UpdatedAngle", PzResBuf::newRb(40, kPi / 6).get()));
    ASSERT_EQ(parameter->transformBy(c.matrix), Pzen::eOk);
    // The expected point goes through the same matrix, whether or not the parameter chains its
    // actions.
    PzGePoint3d anglePoint = kAnglePoint;
    anglePoint.transformBy(c.matrix);
    expectNear(parameter->baseAnglePoint(), anglePoint);
    expectAngleNear(angleOf(parameter.get()), kPi / 6);
    // Makes the transformed updated points the current ones, after which baseAngle has to agree
    // with the property.
    parameter->graphEvalEnd(false);
    expectAngleNear(parameter->baseAngle(), kPi / 6);
  }
}

// ---------------------------------------------------------------------------
// The end grip

// A rotation grip drawn 3 from the base on the end's direction, in a
// definition graph with the parameter.
class RotationParameterGrip : public RotationParameter {
protected:
  void SetUp() override {
    parameter = makeParameter();
    grip = pzMakeCounted<PzDbBlockRotationGrip>();
    grip->setDefinitionPoint(PzGePoint3d(1.0, 4.0, 0.0));
    const std::vector<unsigned> ids = addParameterWithGrips(drawing, parameter.get(), {grip.get()});
    // The second of the four places is for the grip on the end and the first for the grip on the
    // base. 0 means that there is no grip.
    parameter->setGripNodes(PzArray<unsigned>{0, ids[0], 0, 0});
  }

  /// Drags the grip by `offset` and evaluates with `link` as the
  /// representation context (none when null).
  void drag(const PzGeVector3d& offset, PzDbRepresentationLink* link) {
    // A drag is an updated location that differs from the displayed one; the next evaluation of
    // the parameter picks up the difference.
    grip->setUpdatedLocation(grip->displayLocation() + offset);
    PzStaticRxObject<PzDbEvalContext> context;
    // With a null link the evaluation still gets a context object, though one without a
    // representation entry.
    if (link)
      context.insertAt(PzDbEvalContextPair(pzdyn::kEvaluateContextKey, link));
    ASSERT_EQ(parameter->evaluate(&context), Pzen::eOk);
  }

  // Declared before the pointers to its nodes, so it is destroyed after they have let go.
  TestDefinitionGraph drawing;
  Parameter parameter;
  PzSmartPtr<PzDbBlockRotationGrip> grip;
};

// A representation context that answers its anonymous block.
class AnonymousBlockLink : public PzDbRepresentationLink {
public:
  // These overrides do nothing, so the block is all that this context contributes to an
  // evaluation.
  void addUndoRecord(PzDbObject*) override {}
  void releaseWorkingGraph() override {}
  void restoreIds(const PzDbObjectId&, const PzDbObjectId&, const PzDbObjectId&,
                  const PzDbObjectId&) override {}
  PzSmartPtr<PzDbBlockTableRecord> getAnonymousBlock() override { return block; }
  PzSmartPtr<PzDbBlockTableRecord> block;
};

TEST_F(RotationParameterGrip, DragTurnsTheEndAtItsDistanceAndTheGripWithAnAnonymousBlock) {
  // A block of the drawing, and one outside any drawing (no object id).
  AnonymousBlockLink inDrawing;
  // The cases tell apart three states of the context's block: one with an object id, one without,
  // and none at all.
  inDrawing.block = pzMakeCounted<PzDbBlockTableRecord>();
  (void)inDrawing.block->setName(L"*U1");
  auto table = pzdbOpen<PzDbBlockTable>(drawing.database().blockTableId(), PzDb::kForWrite);
  // Joining the block table gives the record its object id. Without this step it would be no
  // different from the block outside any drawing.
  ASSERT_EQ(table->add(inDrawing.block.get()), Pzen::eOk);
  AnonymousBlockLink outside;
  outside.block = pzMakeCounted<PzDbBlockTableRecord>();
  AnonymousBlockLink noBlock;

  const double eighth = kPi / 4;
  struct Case {
    const char* name;
    PzGeVector3d offset;
    ValueSetRules rules;
    PzDbRepresentationLink* link;
    PzGePoint3d updatedEnd;
    PzGePoint3d grip;
  };
  const ValueSetRules none;
  // The drag takes the grip from (1, 4) to (-4, 1), straight left of the base, so the end goes to
  // (-1, 1) at its distance of 2. With a block of the drawing the grip is put back on its own
  // circle of radius 3, at (-2, 1); in the other three cases it stays where it was dropped, at
  // (-4, 1). The maximum of 3 pi / 4 cuts the half turn short, for the grip as well.
  const Case cases[] = {
      // From straight up to the left: a quarter turn on, to a half turn.
      {"a quarter turn", {-5.0, -3.0, 0.0}, none, &inDrawing, {-1.0, 1.0, 0.0}, {-2.0, 1.0, 0.0}},
      {"without a context", {-5.0, -3.0, 0.0}, none, nullptr, {-1.0, 1.0, 0.0}, {-4.0, 1.0, 0.0}},
      {"a block outside any drawing",
       {-5.0, -3.0, 0.0},
       none,
       &outside,
       {-1.0, 1.0, 0.0},
       {-4.0, 1.0, 0.0}},
      {"no anonymous block", {-5.0, -3.0, 0.0}, none, &noBlock, {-1.0, 1.0, 0.0}, {-4.0, 1.0, 0.0}},
      // Snapped linearly, to the maximum: the grip turns by the snapped change.
      {"snapped",
       {-5.0, -3.0, 0.0},
       {PzDbBlockParamValueSet::kUseMaximum, 0.0, 3 * eighth, 0.0, {}},
       &inDrawing,
       onCircle(3 * eighth, 2.0),
       onCircle(3 * eighth, 3.0)},
      // Seven eighths on from straight up wraps to an eighth.
      {"past a whole turn", onCircle(eighth, 3.0) - PzGePoint3d(1.0, 4.0, 0.0), none, &inDrawing,
       onCircle(eighth, 2.0), onCircle(eighth, 3.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one parameter and one grip, so the end and the grip return to their drawn
    // places first. This has to come before the drag, whose offset counts from the displayed
    // location.
    parameter->setUpdatedEndPoint(kEnd);
    grip->setDisplayLocation(PzGePoint3d(1.0, 4.0, 0.0));
    parameter->setValueSet(valueSetOf(c.rules));
    drag(c.offset, c.link);
    expectNear(parameter->updatedEndPoint(), c.updatedEnd);
    expectNear(grip->displayLocation(), c.grip);
    // Both locations agree after the evaluation, which leaves no pending drag behind.
    expectNear(grip->updatedLocation(), c.grip);
  }
}

TEST_F(RotationParameterGrip, ADragWithinTheToleranceChangesNothing) {
  // The grip moves by far less than the tolerance, so the evaluation succeeds and does not treat
  // it as a drag.
  drag(PzGeVector3d(1e-12, 0.0, 0.0), nullptr);
  EXPECT_EQ(parameter->updatedEndPoint(), kEnd);
}

TEST_F(RotationParameterGrip, UpdateConnectionsTurnsTheEndGripWithTheAngle) {
  // Setting the property is enough to move the grip; no evaluation is run here.
  ASSERT_TRUE(parameter->setPropertyValue(L"UpdatedAngle", PzResBuf::newRb(40, kPi).get()));
  // The grip keeps its drawn distance 3, turned by the change from the
  // definition's quarter turn.
  expectNear(grip->displayLocation(), PzGePoint3d(-2.0, 1.0, 0.0));
  // If the two locations differed, a later evaluation could take the difference for a drag by the
  // user.
  EXPECT_EQ(grip->updatedLocation(), grip->displayLocation());
  EXPECT_EQ(parameter->getAssociatedRotationGrip(PzDb::kForRead).get(), grip.get());
}

TEST_F(RotationParameterGrip, OnlyTheEndGripIsTurnedAndAnotherClassIsRefused) {
  // A grip on the base only: nothing moves, nothing is consumed.
  parameter->setGripNodes(PzArray<unsigned>{grip->nodeId(), 0, 0, 0});
  // This leaves a drag pending on the grip. Because the grip sits in the place for the base, the
  // parameter must neither follow the drag nor clear it.
  grip->setUpdatedLocation(PzGePoint3d(-4.0, 1.0, 0.0));
  ASSERT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
  parameter->updateConnections();
  EXPECT_EQ(grip->updatedLocation(), PzGePoint3d(-4.0, 1.0, 0.0));
  EXPECT_EQ(grip->displayLocation(), PzGePoint3d(1.0, 4.0, 0.0));
  EXPECT_EQ(parameter->updatedEndPoint(), kEnd);
  EXPECT_FALSE(parameter->getAssociatedRotationGrip(PzDb::kForRead));

  // The action is a genuine node of the graph, so looking up the id succeeds and only the class of
  // the node is wrong.
  auto move = pzMakeCounted<PzDbBlockMoveAction>();
  const unsigned moveId = PzDbEvalGraphShadow(drawing.graph()).addNode(move.get());
  parameter->setGripNodes(PzArray<unsigned>{0, moveId, 0, 0});
  // Evaluating and updating the connections throw, while the plain lookup of the grip further down
  // answers null for the same node.
  EXPECT_EQ(thrownStatus([&] { (void)parameter->evaluate(nullptr); }), Pzen::eNotThatKindOfClass);
  EXPECT_EQ(thrownStatus([&] { parameter->updateConnections(); }), Pzen::eNotThatKindOfClass);
  EXPECT_FALSE(parameter->getAssociatedRotationGrip(PzDb::kForRead));
}

// ---------------------------------------------------------------------------
// Instance data

TEST_F(RotationParameter, InstanceDataEndsWithTheBaseAnglePoint) {
  Parameter parameter = filledParameter();
  EXPECT_TRUE(parameter->hasInstanceData());
  // The updated end is moved away from the current one, so the chain shows which of the two is
  // saved.
  parameter->setUpdatedEndPoint(PzGePoint3d(-1.0, 1.0, 0.0));
  PzSmartPtr<PzResBuf> chain = parameter->saveInstanceData();
  RbItems expected = rbItems(instanceDataHeader(L"AcDbBlockRotationParameter").get());
  expected.emplace_back(10, kBase);
  expected.emplace_back(10, PzGePoint3d(-1.0, 1.0, 0.0));
  expected.emplace_back(10, PzGePoint3d(0.0, 0.0, -1.0));
  // The last item is the current base-angle point (7, 2), not the definition's (6, 1).
  expected.emplace_back(10, PzGePoint3d(7.0, 2.0, 0.0));
  EXPECT_EQ(rbItems(chain.get()), expected);
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    Parameter loaded = makeParameter();
    EXPECT_TRUE(loaded->loadInstanceData(throughCopyFiler(chain.get()).get(), keep));
    EXPECT_EQ(loaded->baseAnglePoint(), PzGePoint3d(7.0, 2.0, 0.0));
    EXPECT_EQ(loaded->updatedEndPoint(), PzGePoint3d(-1.0, 1.0, 0.0));
    // The updated end comes from the data either way. With keep set the current end stays at (1,
    // 3); without it the current end takes the loaded point too.
    EXPECT_EQ(loaded->endPoint(), keep ? kEnd : PzGePoint3d(-1.0, 1.0, 0.0));
  }
}

TEST_F(RotationParameter, InstanceDataWithoutTheBaseAnglePointChangesNothing) {
  // Once the chain stops after the third point, and once a code 11 item stands where code 10 is
  // needed.
  for (PzSmartPtr<PzResBuf> last : {PzSmartPtr<PzResBuf>(), PzResBuf::newRb(11, kAnglePoint)}) {
    SCOPED_TRACE(last ? "another item" : "no item");
    PzSmartPtr<PzResBuf> chain = instanceDataHeader(L"AcDbBlockRotationParameter");
    // These three points are well formed and differ from the parameter's own. If they were stored
    // before the last item is checked, the comparison below would show it.
    chain->append(pzdbBuildChain({PzResBuf::newRb(10, PzGePoint3d(7.0, 7.0, 0.0)),
                                  PzResBuf::newRb(10, PzGePoint3d(8.0, 8.0, 0.0)),
                                  PzResBuf::newRb(10, PzGePoint3d(0.0, 0.0, 1.0))}));
    if (last)
      chain->append(last);
    Parameter parameter = makeParameter();
    EXPECT_FALSE(parameter->loadInstanceData(chain.get(), false));
    expectSameFields(parameter.get(), makeParameter().get());
  }
}

// ---------------------------------------------------------------------------
// DWG data

TEST_F(RotationParameter, DwgItemsAfterTheTwoPointPart) {
  Parameter parameter = filledParameter();
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  ASSERT_EQ(parameter->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  // Reading the two-point part into a throwaway parameter moves the filer to the first item of the
  // rotation parameter itself.
  ASSERT_EQ(makeParameter()->PzDbBlock2PtParameter::dwgInFields(&filer), Pzen::eOk);
  // The items come in this order: the definition's base-angle point, name, description, offset,
  // value set, and last the current base-angle point.
  EXPECT_EQ(filer.rdPoint3d(), kAnglePoint);
  EXPECT_EQ(filer.rdString().str(), L"Turn");
  EXPECT_EQ(filer.rdString().str(), L"The turn");
  EXPECT_EQ(filer.rdDouble(), 0.75);
  EXPECT_EQ(filer.rdInt32(), PzDbBlockParamValueSet::kUseValueList);
  for (double rule : {0.0, 0.0, 0.0})
    EXPECT_EQ(filer.rdDouble(), rule);
  // The list is preceded by its length as a 16-bit number, so the two reals after it belong to the
  // list.
  EXPECT_EQ(filer.rdInt16(), 2);
  EXPECT_EQ(filer.rdDouble(), 0.5);
  EXPECT_EQ(filer.rdDouble(), 1.0);
  EXPECT_EQ(filer.rdPoint3d(), PzGePoint3d(7.0, 2.0, 0.0));
  // Any item added to the section would be left over here.
  EXPECT_TRUE(filer.atEnd());
}

TEST_F(RotationParameter, DwgRoundTripKeepsTheCurrentBaseAnglePointExceptThroughTheDrawingFile) {
  for (PzDb::FilerType type : kDwgFilerKinds) {
    SCOPED_TRACE(type);
    Parameter written = filledParameter();
    // The parameter that reads starts with another base and another base-angle point, so these can
    // match only if they came from the data.
    Parameter read = makeParameter(PzGePoint3d(-1.0, 0.0, 0.0), kEnd, PzGePoint3d(9.0, 9.0, 0.0));
    expectDwgRoundTrip(written.get(), read.get(), type);
    // The drawing file does not carry the current base-angle point, and a parameter read from it
    // takes the definition's, (6, 1). The expectation is adjusted after the round trip, so the
    // data were still written with (7, 2).
    if (type == PzDb::kFileFiler)
      implOf<PzDbBlockRotationParameterImpl>(written.get())->baseAnglePoint = kAnglePoint;
    expectSameFields(read.get(), written.get());
  }
}

// A parameter whose read was refused has to equal one just made, so no field may be taken over
// before the section has been read to its end.
TEST_F(RotationParameter, DwgReadOfTruncatedDataChangesNothing) {
  // Every cut inside the section, whichever item it splits.
  expectCutSectionsRefused<PzDbBlock2PtParameter>(
      filledParameter().get(), [&] { return makeParameter(); },
      [&](auto* read) { expectSameFields(read, makeParameter().get()); });
}

// ---------------------------------------------------------------------------
// DXF data

const std::string kMarker = "100\nAcDbBlockRotationParameter\n";
const std::string kNames = "305\nTurn\n306\nThe turn\n";
// X, Y and Z of the definition's base-angle point. The current one, (7, 2) in the filled
// parameter, has no item in the DXF section.
const std::string kAnglePointItem = "1011\n6\n1021\n1\n1031\n0\n";
const std::string kOffset = "140\n0.75\n";
// 175 gives the number of list values, and each of them follows under a 144 item of its own.
const std::string kValueSet = "307\n\n96\n8\n141\n0\n142\n0\n143\n0\n175\n2\n144\n0.5\n144\n1\n";

TEST_F(RotationParameter, DxfSection) {
  Parameter parameter = filledParameter();
  // The two-point part comes first and the section follows it with nothing in between or behind,
  // so the order of the items is fixed here.
  EXPECT_EQ(dxfTextOf(parameter.get()), dxfTextAs<PzDbBlock2PtParameter>(parameter.get()) +
                                            kMarker + kNames + kAnglePointItem + kOffset +
                                            kValueSet);
}

TEST_F(RotationParameter, DxfReaderStatusesAndWhatTheyLeave) {
  // Has the same base and end as the parameters made below, so the differences found come from the
  // rotation section alone.
  const std::string twoPoint = dxfTextAs<PzDbBlock2PtParameter>(makeParameter().get());
  // What the read leaves on a parameter made by makeParameter whose
  // current base-angle point is apart from the definition's.
  auto filled = [](PzDbBlockRotationParameter* p) {
    p->setAngleName(L"Turn");
    p->setAngleDescription(L"The turn");
    p->setOffset(0.75);
    p->setValueSet(valueSetOf({PzDbBlockParamValueSet::kUseValueList, 0.0, 0.0, 0.0, {0.5, 1.0}}));
    // The setter moves both base-angle points, which is the expected result: reading the
    // definition's point overwrites a current one of (2, 2) with (6, 1).
    p->setDefinitionBaseAnglePoint(kAnglePoint);
  };
  auto anglePointCopied = [](PzDbBlockRotationParameter* p) {
    // Even a section without this point changes something: the current base-angle point goes from
    // (2, 2) to the definition's (9, 9).
    p->setDefinitionBaseAnglePoint(PzGePoint3d(9.0, 9.0, 0.0));
  };
  auto unchanged = [](PzDbBlockRotationParameter*) {};
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    // A plain function pointer, so the lambdas given here must not capture anything.
    void (*expected)(PzDbBlockRotationParameter*);
  };
  // The order of the items is free, and a code the section does not know, such as 1, is skipped.
  // In the last case the names come before the bad number and still must not be stored, since a
  // refused read changes nothing.
  const Case cases[] = {
      {"as written", kMarker + kNames + kAnglePointItem + kOffset + kValueSet, Pzen::eOk, filled},
      {"reordered, other codes skipped",
       kMarker + kValueSet + kOffset + "1\nnote\n" + kAnglePointItem + kNames, Pzen::eOk, filled},
      {"no definition base-angle point", kMarker + kNames, Pzen::eOk,
       [](PzDbBlockRotationParameter* p) {
         p->setAngleName(L"Turn");
         p->setAngleDescription(L"The turn");
         p->setDefinitionBaseAnglePoint(PzGePoint3d(9.0, 9.0, 0.0));
       }},
      {"marker only", kMarker, Pzen::eOk, anglePointCopied},
      {"no marker", kNames + kOffset, Pzen::eBadDxfData, unchanged},
      {"a value set with a bad number", kMarker + kNames + "307\n\n141\nwide\n", Pzen::eBadDxfData,
       unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto prepare = [] {
      // Three different points keep the sources apart: (9, 9) is the definition's before the read,
      // (2, 2) the current one, and (6, 1) comes from the data.
      Parameter p = makeParameter(kBase, kEnd, PzGePoint3d(9.0, 9.0, 0.0));
      implOf<PzDbBlockRotationParameterImpl>(p.get())->baseAnglePoint = PzGePoint3d(2.0, 2.0, 0.0);
      return p;
    };
    Parameter read = prepare();
    PzDbAsciiDxfFiler reader(twoPoint + c.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    // The expectation starts from the same state as the parameter that reads and then gets just
    // the changes the case names, so a field changed beyond those is noticed.
    Parameter expected = prepare();
    c.expected(expected.get());
    expectSameFields(read.get(), expected.get());
  }
}

} // namespace
