// The move action and the selection transform on a working graph of a real
// block: a definition holding a circle and an attribute definition, whose
// graph has a linear parameter with its two linear grips, a second linear
// parameter, and a move action driven by the first parameter's end deltas
// whose selection holds both entities and the second parameter. A new
// distance or a grip drag evaluated from its node moves the selection by
// exactly the snapped change; refusals leave everything as it was.
#include "actions/move_action.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "parameters/grips.h"
#include "parameters/linear_parameter.h"
#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "support/geometry_expect.h"
#include "support/module/block_nodes.h"
#include "support/module/dynamic_block_drawing.h"
#include "support/module/registered_classes.h"
#include "support/module/test_representation.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <optional>

namespace {

constexpr double kPi = std::numbers::pi;
// The circle's centre lies on the first parameter's end point, so in these tests its expected
// place is this point plus the displacement.
const PzGePoint3d kCircleCenter(10.0, 0.0, 0.0);
const PzGePoint3d kAttributePosition(10.0, 2.0, 0.0);

// Tests change the definition's nodes first and then call representation(), because the working
// graph takes its settings from the definition at that moment. From then on they act on working
// nodes, looked up by the node ids stored here. Evaluation runs from grip to parameter to move,
// and the move shifts the entity copies and the label.
class LinearMoveBlock : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    definitionId = drawing.addDefinition(L"Door");
    auto record = pzdbSafeOpen<PzDbBlockTableRecord>(definitionId, PzDb::kForWrite);
    ASSERT_EQ(
        record->appendPzDbEntity(
            circleId, pzMakeCounted<PzDbCircle>(kCircleCenter, PzGeVector3d::kZAxis, 1.0).get()),
        Pzen::eOk);
    auto definition = pzMakeCounted<PzDbAttributeDefinition>();
    definition->setPosition(kAttributePosition);
    ASSERT_EQ(record->appendPzDbEntity(attributeId, definition.get()), Pzen::eOk);

    graph = drawing.graphOf(definitionId, PzDb::kForWrite);
    ASSERT_TRUE(graph);
    // The shadow is used to add the nodes and yields the id of each one. These ids name a node in
    // the definition's graph and in a working graph alike.
    PzDbEvalGraphShadow shadow(graph.get());
    parameter = linearParameter(PzGePoint3d(0, 0, 0), PzGePoint3d(10, 0, 0));
    parameter->setName(L"Width");
    // The id has to be known before the grips are added, since addGrip() ends its edge at
    // parameterId.
    parameterId = shadow.addNode(parameter.get());
    baseGripId = addGrip(shadow, PzGePoint3d(0, 0, 0));
    endGripId = addGrip(shadow, PzGePoint3d(10, 0, 0));
    parameter->setGripNodes(PzArray<unsigned>{baseGripId, endGripId});

    // The label has no edges, so an evaluation started at the first parameter reaches it only as a
    // member of the move's selection.
    label = linearParameter(PzGePoint3d(10, 1, 0), PzGePoint3d(12, 1, 0));
    labelId = shadow.addNode(label.get());

    move = pzMakeCounted<PzDbBlockMoveAction>();
    // The move reads its displacement from these two records: index 0 gives the X part and index 1
    // the Y part. Taking the end's deltas means that moving only the base displaces nothing.
    connect(*move, 0, parameterId, L"EndXDelta");
    connect(*move, 1, parameterId, L"EndYDelta");
    moveId = shadow.addNode(move.get());
    // The selection mixes ids of two kinds: entities in the block record and a node of the graph.
    // The move has to tell them apart, because entities are moved through their copies and the
    // node in the working graph.
    move->setSelectionSet(PzArray<PzDbObjectId>{circleId, attributeId, label->objectId()});
    // The connection records only say where values are read. This edge is what makes an evaluation
    // of the parameter go on to the move.
    ASSERT_EQ(graph->addEdge(parameterId, moveId), Pzen::eOk);
  }

  static PzSmartPtr<PzDbBlockLinearParameter> linearParameter(const PzGePoint3d& base,
                                                              const PzGePoint3d& end) {
    return twoPointParameter<PzDbBlockLinearParameter>(base, end);
  }

  unsigned addGrip(PzDbEvalGraphShadow& shadow, const PzGePoint3d& at) {
    auto grip = pzMakeCounted<PzDbBlockLinearGrip>();
    grip->setDefinitionPoint(at);
    const unsigned id = shadow.addNode(grip.get());
    // The edge leads from the grip to the parameter, so an evaluation started at a dragged grip
    // reaches the parameter and then the move. EXPECT is used because ASSERT needs a function
    // returning void.
    EXPECT_EQ(graph->addEdge(id, parameterId, true), Pzen::eOk);
    return id;
  }

  // Points one connection record of a move action at an output of a node. The record is read
  // first, so that fields other than the node and the output name keep their values. Node id 0
  // leaves the record unconnected.
  static void connect(PzDbBlockAction& action, int index, unsigned nodeId, const wchar_t* output) {
    PzDbConnectionPoint record;
    action.getConnections(record, index);
    record.nodeId = nodeId;
    record.sourceName = output;
    if (auto* moving = PzDbBlockMoveAction::cast(&action))
      moving->setConnections(record, index);
  }

  /// A representation of the block: the working graph and the entities'
  /// copies, the attribute definition's paired with an attribute.
  std::unique_ptr<TestRepresentationLink> representation() {
    auto link = std::make_unique<TestRepresentationLink>(graph.get());
    link->pairWithCopy(circleId);
    link->pairWithCopy(attributeId);
    link->pairAttribute(attributeId);
    return link;
  }

  // The id is the one of the definition's circle, while the centre is read from its copy. The
  // circle must have been paired, as the copy is used without a null check.
  static PzGePoint3d circleCenter(const TestRepresentationLink& link, const PzDbObjectId& id) {
    return PzDbCircle::cast(link.copyOf(id))->center();
  }

  /// Evaluates the working graph of `link` from `nodeId`.
  static Pzen::ErrorStatus evaluateFrom(TestRepresentationLink& link, unsigned nodeId) {
    // The move finds the representation through this context. The start list holds a single node,
    // and evaluation spreads from there along the edges.
    TestEvaluationContext context(&link);
    const PzArray<unsigned> start{nodeId};
    return link.workingGraph()->evaluate(context.get(), &start);
  }

  /// Sets the distance of the working parameter, then evaluates from it
  /// when it was taken.
  bool setDistance(TestRepresentationLink& link, const PzResBuf* value,
                   const PzGeMatrix3d& blockTransform = PzGeMatrix3d::kIdentity) {
    auto* working = link.node<PzDbBlockLinearParameter>(parameterId);
    // A refused value ends here, before any evaluation, so a false result also means that the
    // graph was not run. The block transform tells the parameter how the distance given in the
    // reference's space relates to the block's own.
    if (!working->setPropertyValue(L"UpdatedDistance", blockTransform, value))
      return false;
    EXPECT_EQ(evaluateFrom(link, parameterId), Pzen::eOk);
    return true;
  }

  // Members are destroyed in reverse order, so the drawing, declared first, outlives the smart
  // pointers below that hold its objects.
  DynamicBlockDrawing drawing;
  PzDbObjectId definitionId;
  PzDbObjectId circleId;
  PzDbObjectId attributeId;
  PzSmartPtr<PzDbEvalGraph> graph;
  PzSmartPtr<PzDbBlockLinearParameter> parameter;
  PzSmartPtr<PzDbBlockLinearParameter> label;
  PzSmartPtr<PzDbBlockMoveAction> move;
  // Zero stands for no node, which is also what drivingParameterNodeId() returns when it finds no
  // parameter.
  unsigned parameterId = 0;
  unsigned baseGripId = 0;
  unsigned endGripId = 0;
  unsigned labelId = 0;
  unsigned moveId = 0;
};

PzSmartPtr<PzResBuf> distanceValue(double distance) {
  // Group code 40 carries a real number, the type a distance must have.
  return PzResBuf::newRb(40, distance);
}

// Each rule gets its number and a switch taken from the flags. A number whose flag is missing is
// still stored but switched off, so callers can pass 0 for the rules they do not use.
PzDbBlockParamValueSet valueSetOf(std::int32_t flags, double minimum, double maximum,
                                  double increment, PzArray<double> list = {}) {
  PzDbBlockParamValueSet set;
  set.setMinimum(minimum, (flags & PzDbBlockParamValueSet::kUseMinimum) != 0);
  set.setMaximum(maximum, (flags & PzDbBlockParamValueSet::kUseMaximum) != 0);
  set.setIncrement(increment, (flags & PzDbBlockParamValueSet::kUseIncrement) != 0);
  set.setValueList(list, (flags & PzDbBlockParamValueSet::kUseValueList) != 0);
  return set;
}

// Each case starts from a distance of 10 and checks three things: where the parameter's points go,
// that the selection follows the end point, and that the definition's own nodes keep their places.
TEST_F(LinearMoveBlock, NewDistanceMovesTheSelectionByTheSnappedChange) {
  struct Case {
    const char* name;
    PzDbBlockParamValueSet values;
    PzDbBlock2PtParameter::ParameterBaseLocation location;
    double requested;
    PzGeMatrix3d blockTransform;
    PzGePoint3d updatedBase;
    PzGePoint3d updatedEnd;
  };
  // Mirroring at the plane through the origin with normal X flips the sign of x but keeps lengths,
  // so the requested 15 has to stay 15.
  const PzGeMatrix3d mirrored =
      PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kXAxis));
  using Flags = PzDbBlockParamValueSet;
  // With increments of 5, 13 is nearer to 15 than to 10. In the list, 18 is 2 from 20 and 10 from
  // 8. The limits 4 and 12 clamp 1 and 30. About the midpoint, growing from 10 to 16 adds 3 at
  // each end, giving -3 and 13. At block scale 2, a requested 30 is 15 in the block.
  const Case cases[] = {
      {"no rules", {}, PzDbBlock2PtParameter::kStartPoint, 15.0, {}, {0, 0, 0}, {15, 0, 0}},
      {"increments of 5",
       valueSetOf(Flags::kUseIncrement | Flags::kUseMinimum, 0, 0, 5),
       PzDbBlock2PtParameter::kStartPoint,
       13.0,
       {},
       {0, 0, 0},
       {15, 0, 0}},
      {"value list",
       valueSetOf(Flags::kUseValueList, 0, 0, 0, {5.0, 8.0, 20.0}),
       PzDbBlock2PtParameter::kStartPoint,
       18.0,
       {},
       {0, 0, 0},
       {20, 0, 0}},
      {"maximum",
       valueSetOf(Flags::kUseMinimum | Flags::kUseMaximum, 4, 12, 0),
       PzDbBlock2PtParameter::kStartPoint,
       30.0,
       {},
       {0, 0, 0},
       {12, 0, 0}},
      {"minimum",
       valueSetOf(Flags::kUseMinimum | Flags::kUseMaximum, 4, 12, 0),
       PzDbBlock2PtParameter::kStartPoint,
       1.0,
       {},
       {0, 0, 0},
       {4, 0, 0}},
      {"about the midpoint",
       {},
       PzDbBlock2PtParameter::kMidPoint,
       16.0,
       {},
       {-3, 0, 0},
       {13, 0, 0}},
      {"block scale 2",
       {},
       PzDbBlock2PtParameter::kStartPoint,
       30.0,
       PzGeMatrix3d::scaling(2.0),
       {0, 0, 0},
       {15, 0, 0}},
      {"mirrored reference",
       {},
       PzDbBlock2PtParameter::kStartPoint,
       15.0,
       mirrored,
       {0, 0, 0},
       {15, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parameter->setValueSet(c.values);
    parameter->setBaseLocation(c.location);
    // A fresh representation for each case keeps the moves from adding up, and it has to come
    // after the setters above to pick up their values.
    auto link = representation();
    ASSERT_TRUE(setDistance(*link, distanceValue(c.requested).get(), c.blockTransform));
    auto* working = link->node<PzDbBlockLinearParameter>(parameterId);
    expectNear(working->updatedBasePoint(), c.updatedBase);
    expectNear(working->updatedEndPoint(), c.updatedEnd);
    // The evaluation committed the new points.
    expectNear(working->endPoint(), c.updatedEnd);
    // The selection follows the end point, not the distance: about the midpoint the distance grows
    // by 6 but the selection moves by 3.
    const PzGeVector3d change = c.updatedEnd - PzGePoint3d(10, 0, 0);
    expectNear(circleCenter(*link, circleId), kCircleCenter + change);
    auto* movedLabel = link->node<PzDbBlockLinearParameter>(labelId);
    expectNear(movedLabel->updatedBasePoint(), PzGePoint3d(10, 1, 0) + change);
    // The label's current point has to follow too, not just its updated one, although no edge
    // leads to the label.
    expectNear(movedLabel->basePoint(), PzGePoint3d(10, 1, 0) + change);
    // The definition stays.
    expectNear(parameter->updatedEndPoint(), PzGePoint3d(10, 0, 0));
    expectNear(label->updatedBasePoint(), PzGePoint3d(10, 1, 0));
  }
}

TEST_F(LinearMoveBlock, MovingTheBaseKeepsTheEndAndMovesNothing) {
  auto link = representation();
  // The integer chained after the distance selects the point that moves. With 0 it is the base, so
  // a distance of 12 measured back from the end at 10 puts the base at -2. The end deltas stay 0
  // and the circle keeps its place.
  PzSmartPtr<PzResBuf> value =
      pzdbBuildChain({distanceValue(12.0), PzResBuf::newRb(90, std::int32_t{0})});
  ASSERT_TRUE(setDistance(*link, value.get()));
  auto* working = link->node<PzDbBlockLinearParameter>(parameterId);
  expectNear(working->updatedBasePoint(), PzGePoint3d(-2, 0, 0));
  expectNear(working->updatedEndPoint(), PzGePoint3d(10, 0, 0));
  expectNear(circleCenter(*link, circleId), kCircleCenter);
}

TEST_F(LinearMoveBlock, RefusedValuesLeaveTheParameterAndTheSelectionUnchanged) {
  // The increment is needed for the case of 10.4, which snaps to 10 and so turns out to be no
  // change.
  parameter->setValueSet(valueSetOf(PzDbBlockParamValueSet::kUseIncrement, 0, 0, 5));
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> value;
    PzGeMatrix3d blockTransform;
  };
  // The parameter starts at a distance of 10, so a value is refused when it is invalid, when it
  // changes nothing, or when a zero scale leaves no way to convert it into the block's space.
  const Case cases[] = {
      {"negative", distanceValue(-1.0), {}},
      {"another type", PzResBuf::newRb(1, L"15"), {}},
      {"no value", nullptr, {}},
      {"the distance it has", distanceValue(10.0), {}},
      {"snapping to the distance it has", distanceValue(10.4), {}},
      {"a block transform of zero scale", distanceValue(15.0), PzGeMatrix3d::scaling(0.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto link = representation();
    EXPECT_FALSE(setDistance(*link, c.value.get(), c.blockTransform));
    auto* working = link->node<PzDbBlockLinearParameter>(parameterId);
    expectNear(working->updatedBasePoint(), PzGePoint3d(0, 0, 0));
    expectNear(working->updatedEndPoint(), PzGePoint3d(10, 0, 0));
    expectNear(circleCenter(*link, circleId), kCircleCenter);
  }
}

// The value 10 is refused while the parameter stands at 10, yet it must be accepted here. The
// comparison therefore has to use the updated points, which stand 15 apart, and not the current
// ones. No evaluation runs between the two calls.
TEST_F(LinearMoveBlock, TheOldValueTakenBackAfterAFailedEvaluationRestoresThePoints) {
  auto link = representation();
  auto* working = link->node<PzDbBlockLinearParameter>(parameterId);
  ASSERT_TRUE(working->setPropertyValue(L"UpdatedDistance", distanceValue(15.0).get()));
  // The evaluation failed: the road gives the parameter its old value.
  EXPECT_TRUE(working->setPropertyValue(L"UpdatedDistance", distanceValue(10.0).get()));
  expectNear(working->updatedEndPoint(), PzGePoint3d(10, 0, 0));
}

TEST_F(LinearMoveBlock, ZeroDistanceLeavesThePointsApartAndAValidValueOnCoincidentPointsIsTaken) {
  auto link = representation();
  auto* working = link->node<PzDbBlockLinearParameter>(parameterId);
  ASSERT_TRUE(working->setPropertyValue(L"UpdatedDistance", distanceValue(0.0).get()));
  // A distance of 0 leaves a gap of 1e-8, so the line keeps a direction for the next value. The
  // tight tolerance is needed to tell this gap from zero.
  expectNear(working->updatedEndPoint(), PzGePoint3d(1e-8, 0, 0), 1e-12);
  // No evaluation runs in this test, so the step that commits the updated points is called by
  // hand.
  working->graphEvalEnd(true);
  // Points 1e-8 apart count as coincident; a distance of 1 is still a change.
  ASSERT_TRUE(working->setPropertyValue(L"UpdatedDistance", distanceValue(1.0).get()));
  expectNear(working->updatedEndPoint(), PzGePoint3d(1, 0, 0));
}

TEST_F(LinearMoveBlock, GripDragIsProjectedOntoTheLine) {
  for (bool aboutTheMidpoint : {false, true}) {
    SCOPED_TRACE(aboutTheMidpoint ? "about the midpoint" : "from the start point");
    parameter->setBaseLocation(aboutTheMidpoint ? PzDbBlock2PtParameter::kMidPoint
                                                : PzDbBlock2PtParameter::kStartPoint);
    auto link = representation();
    // The drag goes 2 off the line, and projection drops that part, leaving the point 13 on the X
    // axis.
    link->node<PzDbBlockGrip>(endGripId)->setUpdatedLocation(PzGePoint3d(13, 2, 0));
    ASSERT_EQ(evaluateFrom(*link, endGripId), Pzen::eOk);
    auto* working = link->node<PzDbBlockLinearParameter>(parameterId);
    // The projected point is 13 from the base, so the distance becomes 13. From the start point
    // the end lands at 13. About the midpoint at 5, half of 13 on each side puts the end at 11.5,
    // and the selection moves by only 1.5.
    const PzGePoint3d end = aboutTheMidpoint ? PzGePoint3d(11.5, 0, 0) : PzGePoint3d(13, 0, 0);
    expectNear(working->updatedEndPoint(), end);
    expectNear(circleCenter(*link, circleId), kCircleCenter + (end - PzGePoint3d(10, 0, 0)));
    // The grips stand on the new points, oriented along the line.
    auto* endGrip = link->node<PzDbBlockLinearGrip>(endGripId);
    expectNear(endGrip->displayLocation(), end);
    expectNear(endGrip->orientation().normal(), PzGeVector3d::kXAxis);
    // The base grip points the opposite way, so both grips face outward from the line.
    expectNear(link->node<PzDbBlockLinearGrip>(baseGripId)->orientation().normal(),
               -PzGeVector3d::kXAxis);
  }
}

TEST_F(LinearMoveBlock, AChainedParameterIsStretchedLeavingItsCurrentPoints) {
  // Chaining is switched on in the definition before the representation is made. Both points of
  // the label must then shift by 5, which keeps its length of 2.
  label->setChainActions(true);
  auto link = representation();
  ASSERT_TRUE(setDistance(*link, distanceValue(15.0).get()));
  auto* movedLabel = link->node<PzDbBlockLinearParameter>(labelId);
  expectNear(movedLabel->updatedBasePoint(), PzGePoint3d(15, 1, 0));
  expectNear(movedLabel->updatedEndPoint(), PzGePoint3d(17, 1, 0));
  // Its own evaluation end commits them; until then its deltas read the move.
  EXPECT_DOUBLE_EQ(movedLabel->getConnectionValue(L"EndXDelta")->getDouble(), 0.0);
}

TEST_F(LinearMoveBlock, AMirroredAngleOffsetTurnsTheMove) {
  move->setAngleOffset(kPi / 2);
  auto link = representation();
  auto* workingMove = link->node<PzDbBlockMoveAction>(moveId);
  // Mirroring at the plane with normal Y turns an angle into its negative, so a quarter turn
  // becomes three quarters, 1.5 pi. A change of 5 along X then comes out as 5 along negative Y.
  ASSERT_EQ(workingMove->transformBy(
                PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kYAxis))),
            Pzen::eOk);
  EXPECT_DOUBLE_EQ(implOf<PzDbBlockMoveActionImpl>(workingMove)->updatedAngleOffset, 1.5 * kPi);
  ASSERT_TRUE(setDistance(*link, distanceValue(15.0).get()));
  expectNear(circleCenter(*link, circleId), kCircleCenter + PzGeVector3d(0, -5, 0));
}

TEST_F(LinearMoveBlock, TheReferencesAttributeMovesInTheReferencesSpace) {
  auto link = representation();
  // The transform is needed in two places: the parameter uses it to read 30 as 15 in the block,
  // and the link uses it to carry the displacement over to the attribute.
  link->blockTransform = PzGeMatrix3d::scaling(2.0);
  ASSERT_TRUE(setDistance(*link, distanceValue(30.0).get(), link->blockTransform));
  expectNear(PzDbAttributeDefinition::cast(link->copyOf(attributeId))->position(),
             kAttributePosition + PzGeVector3d(5, 0, 0));
  PzSmartPtr<PzDbAttribute> attribute =
      link->getAttribute(PzDbAttributeDefinition::cast(link->copyOf(attributeId)));
  // The displacement of 5 in the block is 10 in the reference at scale 2. Only the displacement is
  // scaled, not the position the attribute starts from.
  expectNear(attribute->position(), kAttributePosition + PzGeVector3d(10, 0, 0));
}

TEST_F(LinearMoveBlock, ATransformThatCannotPairTheEntitiesMovesNothing) {
  auto link = representation();
  link->refusePairing = true;
  auto* working = link->node<PzDbBlockLinearParameter>(parameterId);
  // The value is set directly because setDistance() expects the evaluation to succeed. The
  // parameter accepts it, and the failure comes later, from the move.
  ASSERT_TRUE(working->setPropertyValue(L"UpdatedDistance", distanceValue(15.0).get()));
  EXPECT_EQ(evaluateFrom(*link, parameterId), Pzen::eFailed);
  // The label needs no pairing, so its unchanged point shows that a pairing failure stops the move
  // before it shifts graph nodes.
  expectNear(link->node<PzDbBlockLinearParameter>(labelId)->updatedBasePoint(),
             PzGePoint3d(10, 1, 0));
  expectNear(circleCenter(*link, circleId), kCircleCenter);
}

TEST_F(LinearMoveBlock, WithoutARepresentationContextTheMoveFails) {
  auto link = representation();
  auto* working = link->node<PzDbBlockLinearParameter>(parameterId);
  ASSERT_TRUE(working->setPropertyValue(L"UpdatedDistance", distanceValue(15.0).get()));
  const PzArray<unsigned> start{parameterId};
  // Evaluating without a context gives the move no representation to work on. It has to fail
  // without moving the label first.
  EXPECT_EQ(link->workingGraph()->evaluate(nullptr, &start), Pzen::eFailed);
  expectNear(link->node<PzDbBlockLinearParameter>(labelId)->updatedBasePoint(),
             PzGePoint3d(10, 1, 0));
}

TEST_F(LinearMoveBlock, ErasedIdsAreSkipped) {
  auto link = representation();
  // The circle is erased after its copy was made, so the copy can still be read. The evaluation
  // must succeed, leave that copy in place and still move the rest of the selection.
  drawing.erase(circleId);
  ASSERT_TRUE(setDistance(*link, distanceValue(15.0).get()));
  expectNear(circleCenter(*link, circleId), kCircleCenter);
  expectNear(link->node<PzDbBlockLinearParameter>(labelId)->updatedBasePoint(),
             PzGePoint3d(15, 1, 0));
}

TEST_F(LinearMoveBlock, WhileReevaluatingTheEntitiesOfActionsASelectedParameterDrivesAreLeftOut) {
  // A second move, driven by the label, that moves the circle.
  auto second = pzMakeCounted<PzDbBlockMoveAction>();
  // The label is now both selected by the first move and the driver of this one, and the circle is
  // in both selections. The second move has to be in the graph before the representation is made.
  connect(*second, 0, labelId, L"EndXDelta");
  connect(*second, 1, labelId, L"EndYDelta");
  second->setSelectionSet(PzArray<PzDbObjectId>{circleId});
  const unsigned secondId = PzDbEvalGraphShadow(graph.get()).addNode(second.get());
  ASSERT_EQ(graph->addEdge(labelId, secondId), Pzen::eOk);

  auto link = representation();
  link->reevaluating = true;
  auto* workingMove = link->node<PzDbBlockMoveAction>(moveId);
  PzArray<PzDbObjectId> plain;
  // Calling the sorting step directly shows which entities are left for a plain transform. The
  // circle is dropped because the label's own action will move it, so only the attribute
  // definition remains. The label also stays put despite the translation by 5.
  implOf<PzDbBlockMoveActionImpl>(workingMove)
      ->sortSelection(workingMove->getSelectionSet(), link.get(),
                      PzGeMatrix3d::translation({5, 0, 0}), plain);
  EXPECT_EQ(plain, (PzArray<PzDbObjectId>{attributeId}));
  expectNear(link->node<PzDbBlockLinearParameter>(labelId)->updatedBasePoint(),
             PzGePoint3d(10, 1, 0));
}

TEST_F(LinearMoveBlock, SelectionSplitsByOwnerInTheDefinitionAndInTheWorkingGraph) {
  const PzArray<PzDbObjectId> entities{circleId, attributeId};
  const PzArray<PzDbObjectId> elements{label->objectId()};
  EXPECT_EQ(move->selectionSet(), entities);
  EXPECT_EQ(move->elementSelectionSet(), elements);
  auto link = representation();
  auto* workingMove = link->node<PzDbBlockMoveAction>(moveId);
  // The working action still names the definition's objects, so the label is expected under the id
  // it has in the definition.
  EXPECT_EQ(workingMove->selectionSet(), entities);
  EXPECT_EQ(workingMove->elementSelectionSet(), elements);
}

TEST_F(LinearMoveBlock, DrivingParameterIsTheFirstParameterAmongTheIncomingEdges) {
  // A grip's edge comes first.
  auto other = pzMakeCounted<PzDbBlockMoveAction>();
  const unsigned otherId = PzDbEvalGraphShadow(graph.get()).addNode(other.get());
  ASSERT_EQ(graph->addEdge(endGripId, otherId), Pzen::eOk);
  // With only a grip leading to it, the action has no driving parameter, so the search must pass
  // over the grip rather than take the first edge's node.
  EXPECT_EQ(other->drivingParameterNodeId(), 0u);
  EXPECT_FALSE(other->getAssociatedParameter(PzDb::kForRead));
  ASSERT_EQ(graph->addEdge(parameterId, otherId), Pzen::eOk);
  EXPECT_EQ(other->drivingParameterNodeId(), parameterId);
  EXPECT_EQ(other->getAssociatedParameter(PzDb::kForRead).get(), parameter.get());
  // Outside any graph there is none.
  EXPECT_EQ(pzMakeCounted<PzDbBlockMoveAction>()->drivingParameterNodeId(), 0u);
}

// ---------------------------------------------------------------------------
// The displacement

class MoveDisplacement : public LinearMoveBlock {
protected:
  void SetUp() override {
    // The base setup has to run first, since it creates the move and the parameter id that the new
    // connections use.
    LinearMoveBlock::SetUp();
    // These outputs give the position of the updated end rather than its change. An end set to (3,
    // 4) is therefore read as a displacement of (3, 4), with no need to subtract the original end
    // at 10.
    connect(*move, 0, parameterId, L"UpdatedEndX");
    connect(*move, 1, parameterId, L"UpdatedEndY");
  }
  /// Evaluates the working move with the parameter's updated end at
  /// (dx, dy): the values its records read.
  std::optional<PzGeVector3d> moveBy(TestRepresentationLink& link, double dx, double dy) {
    link.node<PzDbBlockLinearParameter>(parameterId)->setUpdatedEndPoint({dx, dy, 0});
    TestEvaluationContext context(&link);
    // Only the move node is evaluated, so the parameter cannot change the point just set. An empty
    // result means failure and is distinct from a displacement of zero.
    if (link.node<PzDbBlockMoveAction>(moveId)->evaluate(context.get()) != Pzen::eOk)
      return std::nullopt;
    return circleCenter(link, circleId) - kCircleCenter;
  }
};

TEST_F(MoveDisplacement, MultiplierAxisAndAngleOffset) {
  struct Case {
    const char* name;
    double dx, dy;
    PzDbBlockAction::PzDbBlockActionXYType type;
    double multiplier;
    double angle;
    PzGeVector3d moved;
    int transforms; // selection transforms asked for
  };
  // A displacement read as zero ends the move without asking for a transform. The test for zero
  // comes before the axis filter: (0, 5) limited to X becomes zero but still asks for one. In the
  // last case (1, 2) is doubled to (2, 4) and turned by pi to (-2, -4).
  const Case cases[] = {
      {"both", 3, 4, PzDbBlockAction::kXY, 1, 0, {3, 4, 0}, 1},
      {"zero with an angle offset", 0, 0, PzDbBlockAction::kXY, 1, 0.3, {0, 0, 0}, 0},
      {"X only of a Y move", 0, 5, PzDbBlockAction::kX, 1, 0, {0, 0, 0}, 1},
      {"Y only", 3, 4, PzDbBlockAction::kY, 1, 0, {0, 4, 0}, 1},
      {"reversed", 3, 0, PzDbBlockAction::kXY, -1, 0, {-3, 0, 0}, 1},
      {"turned a quarter", 3, 0, PzDbBlockAction::kXY, 1, kPi / 2, {0, 3, 0}, 1},
      {"doubled and turned", 1, 2, PzDbBlockAction::kXY, 2, kPi, {-2, -4, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    move->setDistanceType(c.type);
    move->setDistanceMultiplier(c.multiplier);
    move->setAngleOffset(c.angle);
    auto link = representation();
    std::optional<PzGeVector3d> moved = moveBy(*link, c.dx, c.dy);
    ASSERT_TRUE(moved);
    expectNear(*moved, c.moved);
    // The link records an entry for each transform asked for, so the size of the list is the
    // number of requests.
    EXPECT_EQ(static_cast<int>(link->skipArrayCopiesAsked.size()), c.transforms);
  }
}

TEST_F(MoveDisplacement, ArrayCopiesAreLeftAloneWhenTheGraphHoldsAnArrayAction) {
  for (bool arrayAction : {false, true}) {
    auto link = representation();
    link->arrayAction = arrayAction;
    ASSERT_TRUE(moveBy(*link, 1, 0));
    // Comparing whole lists checks both that one transform was asked for and that it was told to
    // skip array copies exactly when an array action is present.
    EXPECT_EQ(link->skipArrayCopiesAsked, std::vector<bool>{arrayAction});
  }
}

TEST_F(MoveDisplacement, MissingPiecesFailBeforeAnythingMoves) {
  struct Case {
    const char* name;
    unsigned xNode;
    unsigned yNode;
    const wchar_t* xOutput;
  };
  // In the node columns 1 is a placeholder for the parameter, whose real id is known only at run
  // time. The values 0 and 99 are used as they stand.
  const Case cases[] = {
      {"DeltaX unconnected", 0, 1, L"UpdatedEndX"},
      {"DeltaY unconnected", 1, 0, L"UpdatedEndX"},
      {"a node the graph does not hold", 99, 1, L"UpdatedEndX"},
      {"an output that is no number", 1, 1, L"UpdatedEnd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both records are rewritten for each case, so a broken connection from one case does not
    // carry over to the next.
    connect(*move, 0, c.xNode == 1 ? parameterId : c.xNode, c.xOutput);
    connect(*move, 1, c.yNode == 1 ? parameterId : c.yNode, L"UpdatedEndY");
    auto link = representation();
    EXPECT_FALSE(moveBy(*link, 3, 4));
    expectNear(circleCenter(*link, circleId), kCircleCenter);
    // The empty list shows that the values are read before any transform is requested, so a
    // failure leaves no partly moved selection.
    EXPECT_TRUE(link->skipArrayCopiesAsked.empty());
  }
}

TEST_F(MoveDisplacement, AnEmptySelectionMovesNothingAndSucceeds) {
  move->setSelectionSet({});
  // An unconnected X record makes a move fail when there is something to move. Success here shows
  // that the empty selection is noticed before the connections are read.
  connect(*move, 0, 0, L"");
  auto link = representation();
  TestEvaluationContext context(link.get());
  EXPECT_EQ(link->node<PzDbBlockMoveAction>(moveId)->evaluate(context.get()), Pzen::eOk);
  EXPECT_TRUE(link->skipArrayCopiesAsked.empty());
}

} // namespace
