// The flip action on a real drawing: a reference of a block whose flip
// parameter, with its flip grip, drives a flip action selecting a circle
// and a second flip parameter, edited through its representation context.
// A flip mirrors the selection about the flip line and reads back as the
// parameter's state; the selected parameter's grips show the flip; a flip
// that cannot be made leaves nothing behind.
#include "actions/flip_action.h"

#include "parameters/flip_parameter.h"
#include "support/geometry_expect.h"
#include "support/module/block_nodes.h"
#include "support/module/edited_reference.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a small block around a flip line and drives it by setting the flip parameter's
// UpdatedFlip property inside an edit of a reference. The fixture's build() fills the definition
// and keeps the node ids, and the tests use those ids to fetch nodes from the working graph after
// each edit. Results are read from three places: the circle the reference shows, the state of the
// parameter, and the arrows and flags of the two grips. The later tests change the line, the
// normal or the grip list so that the flip is refused, then check that circle and states stayed as
// they were.
PzSmartPtr<PzDbBlockFlipParameter> flipParameter(const PzGePoint3d& base, const PzGePoint3d& end) {
  auto parameter = twoPointParameter<PzDbBlockFlipParameter>(base, end);
  parameter->setFlipLabel(L"Flip state");
  return parameter;
}

class FlipAction : public RegisteredModuleClasses {
protected:
  void SetUp() override { build({0, 0, 0}, {10, 0, 0}); }

  // Can be called again inside a test: it replaces the whole reference and every id, so ids and
  // node pointers taken before the call no longer apply.
  void build(const PzGePoint3d& base, const PzGePoint3d& end) {
    block = std::make_unique<EditedReference>(L"Door");
    circleId = block->addCircle({3, 4, 0});
    auto parameter = flipParameter(base, end);
    parameterId = block->addNode(parameter.get());
    auto grip = pzMakeCounted<PzDbBlockFlipGrip>();
    gripId = block->addNode(grip.get());
    // The grip has to be a node already, since its id goes both into this edge and into the
    // parameter's grip list. A parameter without its grip refuses to flip.
    block->addEdge(gripId, parameterId, true);
    parameter->setGripNodes(PzArray<unsigned>{gripId});

    // A second flip parameter, moved by the flip, with its own grip.
    auto nested = flipParameter({0, 2, 0}, {5, 2, 0});
    nestedId = block->addNode(nested.get());
    auto nestedGrip = pzMakeCounted<PzDbBlockFlipGrip>();
    nestedGripId = block->addNode(nestedGrip.get());
    block->addEdge(nestedGripId, nestedId, true);
    nested->setGripNodes(PzArray<unsigned>{nestedGripId});

    auto action = pzMakeCounted<PzDbBlockFlipAction>();
    // Record 0 of a flip action is the one named Flip; it is tied here to the parameter's
    // UpdatedFlip property. An action with a selection but without this connection fails to
    // evaluate.
    connectRecord(*action, 0, parameterId, L"UpdatedFlip");
    action->setSelectionSet(PzArray<PzDbObjectId>{circleId, nested->objectId()});
    actionId = block->addNode(action.get());
    block->addEdge(parameterId, actionId);
  }

  // Gives the new state as a 16-bit value of type 70 and returns the result of the edit, which is
  // false when the parameter refuses the value.
  bool flip(std::int16_t state) {
    return block->edit(parameterId, [&] {
      PzSmartPtr<PzResBuf> value = PzResBuf::newRb(70, state);
      return block->node<PzDbBlockFlipParameter>(parameterId)
          ->setPropertyValue(L"UpdatedFlip", value.get());
    });
  }

  // Looks the node up on each call, because the working graph can be dropped and made anew between
  // two calls.
  PzDbBlockFlipParameter* working() { return block->node<PzDbBlockFlipParameter>(parameterId); }

  std::unique_ptr<EditedReference> block;
  PzDbObjectId circleId;
  unsigned parameterId = 0;
  unsigned gripId = 0;
  unsigned nestedId = 0;
  unsigned nestedGripId = 0;
  unsigned actionId = 0;
};

TEST_F(FlipAction, FlipMirrorsTheSelectionAndReadsBack) {
  struct Step {
    std::int16_t state;
    PzGePoint3d circle;
    PzGeVector3d arrow;
    int nestedFlipped;
  };
  // The steps run on one reference, each starting from the state the last one left. Mirroring
  // about the X axis takes (3, 4) to (3, -4) and the arrow (0, 10) to (0, -10); a second mirroring
  // in step two would bring both back.
  const Step steps[] = {
      {1, {3, -4, 0}, {0, -10, 0}, 1},
      {1, {3, -4, 0}, {0, -10, 0}, 1}, // no change: nothing mirrors again
      {0, {3, 4, 0}, {0, 10, 0}, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.state);
    ASSERT_TRUE(flip(step.state));
    expectNear(block->shownCircleCenters(), {step.circle});
    EXPECT_EQ(working()->flipState(), step.state);
    EXPECT_EQ(working()->getPropertyValue(L"UpdatedFlip")->getInt16(), step.state);
    auto* grip = block->node<PzDbBlockFlipGrip>(gripId);
    expectNear(grip->orientation(), step.arrow);
    EXPECT_EQ(grip->flipState(), step.state);
    EXPECT_EQ(block->node<PzDbBlockFlipGrip>(nestedGripId)->getFlipped(), step.nestedFlipped);
  }
  // The nested parameter was mirrored with the selection.
  expectNear(block->node<PzDbBlockFlipParameter>(nestedId)->updatedBasePoint(), {0, 2, 0});
}

TEST_F(FlipAction, ThroughTheReferencesPropertyTheFlipMirrorsAndReadsBack) {
  auto flipProperty = [&] { return block->property(L"Flip state"); };
  ASSERT_EQ(flipProperty().setValue(PzDbEvalVariant(short{1})), Pzen::eOk);
  expectNear(block->shownCircleCenters(), {{3, -4, 0}});
  // Starts at 0 so that the 1 checked below can only come from getValue.
  short state = 0;
  EXPECT_EQ(flipProperty().value().getValue(state), Pzen::eOk);
  EXPECT_EQ(state, 1);
  ASSERT_EQ(flipProperty().setValue(PzDbEvalVariant(short{0})), Pzen::eOk);
  expectNear(block->shownCircleCenters(), {{3, 4, 0}});
}

TEST_F(FlipAction, StoredStateComesBackIntoAFreshWorkingGraph) {
  ASSERT_TRUE(flip(1));
  PzDbBlockRepresentationContext* context = block->context();
  // With the working graph gone, the next node lookup needs a new one, so the flipped state has to
  // come from what the edit stored.
  context->setWorkingGraph(nullptr);
  EXPECT_EQ(working()->flipState(), PzDbBlockFlipParameter::kFlipped);
  expectNear(block->node<PzDbBlockFlipGrip>(gripId)->orientation(), {0, -10, 0});
}

TEST_F(FlipAction, MirrorPlaneHoldsTheLineAndTheNormal) {
  struct Case {
    const char* name;
    PzGePoint3d base;
    PzGePoint3d end;
    PzGeVector3d normal;
    PzGePoint3d circle;
  };
  // Mirroring (3, 4) about the line x = 1 gives x = 2 * 1 - 3 = -1 and leaves y alone. A zero
  // normal gives the same result as the Z axis.
  const Case cases[] = {
      {"along X", {0, 0, 0}, {10, 0, 0}, PzGeVector3d::kZAxis, {3, -4, 0}},
      {"along Y through x = 1", {1, 0, 0}, {1, 10, 0}, PzGeVector3d::kZAxis, {-1, 4, 0}},
      {"zero normal", {0, 0, 0}, {10, 0, 0}, PzGeVector3d(), {3, -4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.base, c.end);
    ASSERT_TRUE(block->edit(parameterId, [&] {
      // The normal has to be in place before the property is set, since the mirror plane is made
      // from the line and the normal.
      implOf<PzDbBlockFlipParameterImpl>(working())->normal = c.normal;
      return working()->setPropertyValue(L"UpdatedFlip",
                                         PzResBuf::newRb(70, std::int16_t{1}).get());
    }));
    expectNear(block->shownCircleCenters(), {c.circle});
  }
}

TEST_F(FlipAction, AFlipWithoutALineIsRefusedAndNothingMoves) {
  struct Case {
    const char* name;
    PzGePoint3d end;
    PzGeVector3d normal;
  };
  // Neither case yields a plane: coincident points give no direction, and a line parallel to the
  // normal spans only a line with it.
  const Case cases[] = {
      {"coincident points", {0, 0, 0}, PzGeVector3d::kZAxis},
      {"along the normal", {0, 0, 10}, PzGeVector3d::kZAxis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build({0, 0, 0}, c.end);
    EXPECT_FALSE(block->edit(parameterId, [&] {
      implOf<PzDbBlockFlipParameterImpl>(working())->normal = c.normal;
      return working()->setPropertyValue(L"UpdatedFlip",
                                         PzResBuf::newRb(70, std::int16_t{1}).get());
    }));
    expectNear(block->shownCircleCenters(), {{3, 4, 0}});
    EXPECT_EQ(block->node<PzDbBlockFlipGrip>(nestedGripId)->getFlipped(), 0);
  }
}

TEST_F(FlipAction, ARefusedFlipLeavesNothingPending) {
  // Without its grip the parameter refuses the flip.
  PzSmartPtr<PzDbEvalGraph> graph = block->drawing().graphOf(block->definitionId(), PzDb::kForRead);
  PzSmartPtr<PzDbBlockFlipParameter> definition(
      PzDbEvalGraphShadow(graph.get()).getNode(parameterId, PzDb::kForWrite));
  // The graph and then the node are let go before the edit, so the test no longer holds the
  // definition open while the edit uses it.
  graph = nullptr;
  definition->setGripNodes(PzArray<unsigned>{0});
  definition = nullptr;
  EXPECT_FALSE(flip(1));
  // The updated state is the pending one and flipState() the committed one. If a refused flip
  // stayed pending, the next evaluation would commit it.
  EXPECT_EQ(working()->updatedFlipState(), PzDbBlockFlipParameter::kNotFlipped);
  // The next evaluation, of the whole graph, commits and mirrors nothing.
  ASSERT_TRUE(block->edit(parameterId, [] { return true; }));
  EXPECT_EQ(working()->flipState(), PzDbBlockFlipParameter::kNotFlipped);
  expectNear(block->shownCircleCenters(), {{3, 4, 0}});
}

TEST_F(FlipAction, EvaluationRefusalsAndFlags) {
  auto unconnected = pzMakeCounted<PzDbBlockFlipAction>();
  unconnected->setSelectionSet(PzArray<PzDbObjectId>{circleId});
  const unsigned unconnectedId = block->addNode(unconnected.get());
  PzDbBlockRepresentationContext* context = block->context();
  // The action was added to the definition just now; a new working graph is needed for it to be
  // found there.
  context->setWorkingGraph(nullptr);
  auto* action = block->node<PzDbBlockFlipAction>(unconnectedId);
  EXPECT_EQ(action->evaluate(nullptr), Pzen::eFailed);
  EXPECT_FALSE(implOf<PzDbBlockFlipActionImpl>(action)->historyRequired());
  EXPECT_FALSE(implOf<PzDbBlockFlipActionImpl>(action)->claimsSelection());
  // An action that selects nothing succeeds even though it is not connected either, so the failure
  // above depends on there being something to mirror.
  auto empty = pzMakeCounted<PzDbBlockFlipAction>();
  EXPECT_EQ(empty->evaluate(nullptr), Pzen::eOk);
}

} // namespace
