// Actions through the property-change road on real drawings: a property set
// on a reference with setValue evaluates the working graph, the actions
// transform the entities of a fresh anonymous copy, and the commit stores
// the result. A rotation parameter turns an arm about the rotate action's
// base point on plain, scaled and mirrored references, also after a move
// has carried the parameter away; its grip is dragged through the
// evaluation. Undo of a rotate, scale, flip and array edit gives the
// drawing back exactly and redo the edit. A flip made by the flip grip is
// recorded in the history and replayed onto a fresh working graph; a
// refused flip leaves nothing pending.
#include "actions/array_action.h"
#include "actions/flip_action.h"
#include "actions/move_action.h"
#include "actions/rotate_action.h"
#include "actions/scale_action.h"
#include "parameters/flip_parameter.h"
#include "parameters/grips.h"
#include "parameters/linear_parameter.h"
#include "parameters/rotation_parameter.h"
#include "pzdb/block_reference.h"
#include "references/dyn_block_table_record.h"
#include "support/drawing_state.h"
#include "support/geometry_expect.h"
#include "support/module/block_nodes.h"
#include "support/module/edited_reference.h"
#include "support/module/registered_classes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace {

using ::testing::IsEmpty;

constexpr double kPi = std::numbers::pi;

double degrees(double value) {
  return value * kPi / 180.0;
}

/// `point` turned by `angle` about the Z axis through `center`.
PzGePoint3d turned(const PzGePoint3d& point, double angle, const PzGePoint3d& center) {
  const PzGeVector3d r = point - center;
  return center + PzGeVector3d(r.x * std::cos(angle) - r.y * std::sin(angle),
                               r.x * std::sin(angle) + r.y * std::cos(angle), 0.0);
}

/// The lines of the shown block after the fixture's line, as (start, end).
std::vector<std::pair<PzGePoint3d, PzGePoint3d>> shownLines(const EditedReference& block) {
  std::vector<std::pair<PzGePoint3d, PzGePoint3d>> lines;
  for (const PzSmartPtr<PzDbEntity>& entity : block.shownEntities())
    if (const PzDbLine* line = PzDbLine::cast(entity.get()))
      lines.emplace_back(line->startPoint(), line->endPoint());
  if (!lines.empty())
    lines.erase(lines.begin());
  return lines;
}

// ---------------------------------------------------------------------------
// Blocks of each action, and the property write that edits each
struct EditedBlock {
  std::unique_ptr<EditedReference> block;
  const wchar_t* property;
  PzDbEvalVariant value;
};

/// The node ids and the arm of rotatedArm.
struct ArmIds {
  PzDbObjectId arm;
  unsigned parameter = 0;
  unsigned grip = 0;
  unsigned rotate = 0;
};

/// A block "ARM" holding an arm from (2,0) to (6,0) and a rotation
/// parameter "Angle" about (1,0) drawn to (5,0) with its grip at (5,0),
/// whose rotate action about (1,0) turns the arm by the angle's change.
EditedBlock rotatedArm(ArmIds* ids = nullptr) {
  ArmIds made;
  auto block = std::make_unique<EditedReference>(L"ARM");
  made.arm =
      block->addEntity(pzMakeCounted<PzDbLine>(PzGePoint3d(2, 0, 0), PzGePoint3d(6, 0, 0)).get());
  auto parameter = twoPointParameter<PzDbBlockRotationParameter>({1, 0, 0}, {5, 0, 0});
  parameter->setAngleName(L"Angle");
  parameter->setDefinitionBaseAnglePoint({5, 0, 0});
  made.parameter = block->addNode(parameter.get());
  auto grip = pzMakeCounted<PzDbBlockRotationGrip>();
  grip->setDefinitionPoint({5, 0, 0});
  made.grip = block->addNode(grip.get());
  block->addEdge(made.grip, made.parameter, true);
  parameter->setGripNodes(PzArray<unsigned>{0, made.grip});
  auto rotate = pzMakeCounted<PzDbBlockRotateAction>();
  rotate->setBasePoint({1, 0, 0});
  connectRecord(*rotate, 2, made.parameter, L"AngleDelta");
  rotate->setSelectionSet(PzArray<PzDbObjectId>{made.arm});
  made.rotate = block->addNode(rotate.get());
  block->addEdge(made.parameter, made.rotate);
  if (ids)
    *ids = made;
  return {std::move(block), L"Angle", PzDbEvalVariant(degrees(90))};
}

/// A block `name` holding a circle at `circle` and a linear parameter
/// `property` from the origin to (10,0) whose `action`, with its record
/// `index` reading the parameter's `output`, selects the circle.
template <class Action>
std::unique_ptr<EditedReference> linearlyDriven(const wchar_t* name, const wchar_t* property,
                                                const PzGePoint3d& circle, Action& action,
                                                int index, const wchar_t* output) {
  auto block = std::make_unique<EditedReference>(name);
  const PzDbObjectId circleId = block->addCircle(circle);
  auto parameter = twoPointParameter<PzDbBlockLinearParameter>({0, 0, 0}, {10, 0, 0});
  parameter->setDistanceName(property);
  const unsigned parameterId = block->addNode(parameter.get());
  connectRecord(action, index, parameterId, output);
  action.setSelectionSet(PzArray<PzDbObjectId>{circleId});
  block->addEdge(parameterId, block->addNode(&action));
  return block;
}

EditedBlock scaledPlate() {
  auto scale = pzMakeCounted<PzDbBlockScaleAction>();
  return {linearlyDriven(L"PLATE", L"Size", {10, 0, 0}, *scale, 2, L"Scale"), L"Size",
          PzDbEvalVariant(15.0)};
}

/// A flip parameter "Flip state" on the X axis with its grip, whose flip
/// action mirrors a circle at (3,4) and a second flip parameter (so the
/// block keeps history); the node ids of the parameter and the grip.
EditedBlock flippedCircle(unsigned* parameterIdOut = nullptr, unsigned* gripIdOut = nullptr) {
  auto block = std::make_unique<EditedReference>(L"DOOR");
  const PzDbObjectId circle = block->addCircle({3, 4, 0});
  auto parameter = twoPointParameter<PzDbBlockFlipParameter>({0, 0, 0}, {10, 0, 0});
  parameter->setFlipLabel(L"Flip state");
  const unsigned parameterId = block->addNode(parameter.get());
  auto grip = pzMakeCounted<PzDbBlockFlipGrip>();
  const unsigned gripId = block->addNode(grip.get());
  block->addEdge(gripId, parameterId, true);
  parameter->setGripNodes(PzArray<unsigned>{gripId});
  auto nested = twoPointParameter<PzDbBlockFlipParameter>({0, 2, 0}, {5, 2, 0});
  (void)block->addNode(nested.get());
  auto flip = pzMakeCounted<PzDbBlockFlipAction>();
  connectRecord(*flip, 0, parameterId, L"UpdatedFlip");
  flip->setSelectionSet(PzArray<PzDbObjectId>{circle, nested->objectId()});
  block->addEdge(parameterId, block->addNode(flip.get()));
  if (parameterIdOut)
    *parameterIdOut = parameterId;
  if (gripIdOut)
    *gripIdOut = gripId;
  return {std::move(block), L"Flip state", PzDbEvalVariant(short{1})};
}

EditedBlock arrayedCircle() {
  auto array = pzMakeCounted<PzDbBlockArrayAction>();
  array->setColumnOffset(10);
  return {linearlyDriven(L"FENCE", L"Length", {1, 1, 0}, *array, 3, L"UpdatedEnd"), L"Length",
          PzDbEvalVariant(30.0)};
}

// The array copies of an edited reference are replaced, never added to: by
// the next edit, and by the rebuild of a redefinition update.
class ArrayRoad : public RegisteredModuleClasses {};

TEST_F(ArrayRoad, CopiesAreReplacedByTheNextEditAndByARedefinitionUpdate) {
  {
    EditedBlock edited = arrayedCircle();
    EditedReference& block = *edited.block;
    ASSERT_EQ(block.setProperty(edited.property, edited.value), Pzen::eOk);
    // The circle and three copies fill the length of 30 at spacing 10.
    EXPECT_EQ(block.shownEntities().size(), 4u);
    ASSERT_EQ(block.setProperty(edited.property, PzDbEvalVariant(20.0)), Pzen::eOk);
    EXPECT_EQ(block.shownEntities().size(), 3u);
    const PzDbObjectId before = block.shownBlockId();
    ASSERT_EQ(PzDbDynBlockTableRecord(block.definitionId()).updateAnonymousBlocks(), Pzen::eOk);
    EXPECT_TRUE(before.isErased());
    EXPECT_NE(block.shownBlockId(), block.definitionId());
    EXPECT_EQ(block.shownEntities().size(), 3u);
    EXPECT_DOUBLE_EQ(doubleOf(block.property(edited.property).value()), 20.0);
    ASSERT_EQ(block.setProperty(edited.property, PzDbEvalVariant(30.0)), Pzen::eOk);
    EXPECT_EQ(block.shownEntities().size(), 4u);
  }
}

// ---------------------------------------------------------------------------
// Rotation parameter and rotate action

// The block of rotatedArm.
class RotateRoad : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    ArmIds ids;
    block = rotatedArm(&ids).block;
    armId = ids.arm;
    parameterId = ids.parameter;
    gripId = ids.grip;
    rotateId = ids.rotate;
  }

  /// A linear parameter "Width" from (0,-5) to (10,-5) whose move action
  /// carries the arm, the rotation parameter and the rotate action along.
  void addMoveOfTheArm() {
    auto width = twoPointParameter<PzDbBlockLinearParameter>({0, -5, 0}, {10, -5, 0});
    width->setDistanceName(L"Width");
    const unsigned widthId = block->addNode(width.get());
    auto move = endPointMove(widthId);
    PzSmartPtr<PzDbEvalGraph> graph = block->drawing().graphOf(block->definitionId());
    PzDbEvalGraphShadow shadow(graph.get());
    move->setSelectionSet(
        PzArray<PzDbObjectId>{armId, shadow.getNode(parameterId, PzDb::kForRead)->objectId(),
                              shadow.getNode(rotateId, PzDb::kForRead)->objectId()});
    graph = nullptr;
    const unsigned moveId = block->addNode(move.get());
    block->addEdge(widthId, moveId);
  }

  void expectArm(const PzGePoint3d& start, const PzGePoint3d& end) const {
    auto lines = shownLines(*block);
    ASSERT_EQ(lines.size(), 1u);
    expectNear(lines[0].first, start, 1e-9);
    expectNear(lines[0].second, end, 1e-9);
  }

  static constexpr PzGePoint3d kCenter{1, 0, 0};
  static constexpr PzGePoint3d kArmStart{2, 0, 0};
  static constexpr PzGePoint3d kArmEnd{6, 0, 0};
  std::unique_ptr<EditedReference> block;
  PzDbObjectId armId;
  unsigned parameterId = 0;
  unsigned gripId = 0;
  unsigned rotateId = 0;
};

TEST_F(RotateRoad, AngleSetOnTheReferenceTurnsTheSelectionAboutTheBasePoint) {
  struct Case {
    const char* name;
    PzGeScale3d scale;
    double angle;
    double turn; // what the arm turns by, and the angle read back
  };
  const PzGeScale3d plain(1, 1, 1), scaled(2, 2, 2), mirrored(-1, 1, 1);
  const Case cases[] = {
      {"30, plain", plain, degrees(30), degrees(30)},
      {"90, plain", plain, degrees(90), degrees(90)},
      {"390, plain", plain, degrees(390), degrees(30)},
      {"30, block scale 2", scaled, degrees(30), degrees(30)},
      {"90, block scale 2", scaled, degrees(90), degrees(90)},
      {"390, block scale 2", scaled, degrees(390), degrees(30)},
      {"30, mirrored", mirrored, degrees(30), degrees(30)},
      {"90, mirrored", mirrored, degrees(90), degrees(90)},
      {"390, mirrored", mirrored, degrees(390), degrees(30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    block->placeReference({20, 10, 0}, c.scale, 0.0);
    PzDbDynBlockReferenceProperty angle = block->property(L"Angle");
    EXPECT_FALSE(angle.readOnly());
    EXPECT_EQ(angle.unitsType(), PzDbBlkParamPropertyDescriptor::kAngular);
    ASSERT_EQ(angle.setValue(PzDbEvalVariant(c.angle)), Pzen::eOk);
    EXPECT_NE(block->shownBlockId(), block->definitionId());
    expectArm(turned(kArmStart, c.turn, kCenter), turned(kArmEnd, c.turn, kCenter));
    expectAngleNear(doubleOf(block->property(L"Angle").value()), c.turn, 1e-9);
    // The definition's arm stays.
    expectNear(pzdbSafeOpen<PzDbLine>(armId, PzDb::kForRead)->endPoint(), kArmEnd);
  }
}

TEST_F(RotateRoad, ASecondAngleTurnsOnFromTheFirst) {
  ASSERT_EQ(block->setProperty(L"Angle", PzDbEvalVariant(degrees(30))), Pzen::eOk);
  ASSERT_EQ(block->setProperty(L"Angle", PzDbEvalVariant(degrees(120))), Pzen::eOk);
  expectArm(turned(kArmStart, degrees(120), kCenter), turned(kArmEnd, degrees(120), kCenter));
  ASSERT_EQ(block->setProperty(L"Angle", PzDbEvalVariant(0.0)), Pzen::eOk);
  expectArm(kArmStart, kArmEnd);
}

TEST_F(RotateRoad, AChainedMoveKeepsTheAngleAndTheNextTurnIsAboutTheMovedBase) {
  addMoveOfTheArm();
  ASSERT_EQ(block->setProperty(L"Angle", PzDbEvalVariant(degrees(30))), Pzen::eOk);
  ASSERT_EQ(block->setProperty(L"Width", PzDbEvalVariant(15.0)), Pzen::eOk);
  const PzGeVector3d moved(5, 0, 0);
  expectArm(turned(kArmStart, degrees(30), kCenter) + moved,
            turned(kArmEnd, degrees(30), kCenter) + moved);
  expectAngleNear(doubleOf(block->property(L"Angle").value()), degrees(30), 1e-9);
  ASSERT_EQ(block->setProperty(L"Angle", PzDbEvalVariant(degrees(90))), Pzen::eOk);
  const PzGePoint3d movedCenter = kCenter + moved;
  expectArm(turned(kArmStart + moved, degrees(90), movedCenter),
            turned(kArmEnd + moved, degrees(90), movedCenter));
  expectAngleNear(doubleOf(block->property(L"Angle").value()), degrees(90), 1e-9);
}

TEST_F(RotateRoad, GripDragTurnsTheArmAndTheGrip) {
  // The grip at (5,0) dragged to (1,4): a quarter turn about (1,0).
  ASSERT_TRUE(block->edit(gripId, [&] {
    block->node<PzDbBlockRotationGrip>(gripId)->setUpdatedLocation({1, 4, 0});
    return true;
  }));
  expectArm({1, 1, 0}, {1, 5, 0});
  expectNear(block->node<PzDbBlockRotationGrip>(gripId)->displayLocation(), {1, 4, 0}, 1e-9);
  expectAngleNear(doubleOf(block->property(L"Angle").value()), kPi / 2, 1e-9);
}

// ---------------------------------------------------------------------------
// Undo of an edit

class ActionRoadUndo : public RegisteredModuleClasses {};

TEST_F(ActionRoadUndo, UndoGivesTheDrawingBackAndRedoTheEdit) {
  struct Case {
    const char* name;
    std::function<EditedBlock()> build;
    std::size_t shownEntities; // after the edit
  };
  const Case cases[] = {
      {"rotate", [] { return rotatedArm(); }, 2},
      {"scale", scaledPlate, 2},
      {"flip", [] { return flippedCircle(); }, 2},
      {"array", arrayedCircle, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditedBlock edited = c.build();
    EditedReference& block = *edited.block;
    PzDbDatabase& db = block.drawing().database();
    const PzDbEvalVariant before = block.property(edited.property).value();
    db.setUndoRecording(true);
    db.undoMark();
    const DrawingState original = stateOf(db);
    ASSERT_EQ(block.setProperty(edited.property, edited.value), Pzen::eOk);
    const PzDbObjectId copy = block.shownBlockId();
    ASSERT_NE(copy, block.definitionId());
    EXPECT_EQ(block.shownEntities().size(), c.shownEntities);
    const DrawingState edit = stateOf(db);
    db.undoMark();

    ASSERT_EQ(db.undo(), Pzen::eOk);
    EXPECT_THAT(changesFrom(original, stateOf(db)), IsEmpty());
    EXPECT_EQ(block.shownBlockId(), block.definitionId());
    EXPECT_TRUE(block.property(edited.property).value() == before);

    ASSERT_EQ(db.redo(), Pzen::eOk);
    EXPECT_THAT(changesFrom(edit, stateOf(db)), IsEmpty());
    EXPECT_EQ(block.shownBlockId(), copy);
    EXPECT_EQ(block.shownEntities().size(), c.shownEntities);
    EXPECT_TRUE(block.property(edited.property).value() == edited.value);
  }
}

// ---------------------------------------------------------------------------
// Flip by grip, its history and its replay

class FlipRoad : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    EditedBlock edited = flippedCircle(&parameterId, &gripId);
    block = std::move(edited.block);
  }

  /// A flip made by the flip grip: the state, the grip index, the state
  /// again as the grip's change, and the history name.
  static PzDbEvalVariant gripFlip(std::int16_t state) {
    PzSmartPtr<PzResBuf> chain =
        pzdbBuildChain({PzResBuf::newRb(70, state), PzResBuf::newRb(90, std::int32_t{0}),
                        PzResBuf::newRb(70, state), PzResBuf::newRb(1, L"GRIPFLIP")});
    PzDbEvalVariant value;
    value.setFromResBufChain(chain.get());
    return value;
  }

  short flipState() const {
    short state = -1;
    EXPECT_EQ(block->property(L"Flip state").value().getValue(state), Pzen::eOk);
    return state;
  }

  std::unique_ptr<EditedReference> block;
  unsigned parameterId = 0;
  unsigned gripId = 0;
};

TEST_F(FlipRoad, AGripFlipIsRecordedAndReplayedOntoAFreshWorkingGraph) {
  ASSERT_EQ(block->setProperty(L"Flip state", gripFlip(1)), Pzen::eOk);
  expectNear(block->shownCircleCenters(), {{3, -4, 0}});
  EXPECT_EQ(flipState(), 1);
  PzDbBlockRepresentationContext* context = block->context();
  PzSmartPtr<PzDbXrecord> history = context->getHistoryRecord();
  ASSERT_TRUE(history);
  PzSmartPtr<PzResBuf> chain = history->rbChain();
  std::vector<int> codes;
  for (const PzResBuf* item = chain.get(); item; item = item->nextRb())
    codes.push_back(item->restype());
  ASSERT_EQ(codes, (std::vector<int>{1070, 1071, 300, 70}));
  EXPECT_EQ(chain->nextRb()->getInt32(), static_cast<std::int32_t>(gripId));
  EXPECT_EQ(chain->nextRb()->nextRb()->getString(), PzString(L"GRIPFLIP"));

  // A fresh working graph of the definition on a fresh copy of it, with
  // nothing of the reference's data loaded: the replay flips it again.
  context->setWorkingGraph(
      PzSmartPtr<PzDbEvalGraph>(block->drawing().graphOf(block->definitionId())->clone()));
  ASSERT_EQ(block->node<PzDbBlockFlipParameter>(parameterId)->flipState(),
            PzDbBlockFlipParameter::kNotFlipped);
  ASSERT_EQ(context->makeAnonymousBlock(false), Pzen::eOk);
  expectNear(block->shownCircleCenters(), {{3, 4, 0}});
  ASSERT_TRUE(context->replayHistory(chain.get()));
  context->commitRepresentation();
  expectNear(block->shownCircleCenters(), {{3, -4, 0}});
  EXPECT_EQ(block->node<PzDbBlockFlipParameter>(parameterId)->flipState(),
            PzDbBlockFlipParameter::kFlipped);
  EXPECT_EQ(block->node<PzDbBlockFlipGrip>(gripId)->flipState(), 1);
  EXPECT_EQ(flipState(), 1);
}

TEST_F(FlipRoad, ARefusedFlipLeavesNothingPending) {
  // Without its grip the parameter refuses the flip.
  {
    PzSmartPtr<PzDbEvalGraph> graph =
        block->drawing().graphOf(block->definitionId(), PzDb::kForRead);
    PzSmartPtr<PzDbBlockFlipParameter> definition(
        PzDbEvalGraphShadow(graph.get()).getNode(parameterId, PzDb::kForWrite));
    definition->setGripNodes(PzArray<unsigned>{0});
  }
  EXPECT_EQ(block->setProperty(L"Flip state", PzDbEvalVariant(short{1})),
            Pzen::ePropertyNotApplied);
  EXPECT_EQ(block->shownBlockId(), block->definitionId());
  EXPECT_EQ(block->node<PzDbBlockFlipParameter>(parameterId)->updatedFlipState(),
            PzDbBlockFlipParameter::kNotFlipped);
  // The next evaluation of the whole graph commits and mirrors nothing.
  ASSERT_TRUE(block->edit(parameterId, [] { return true; }));
  EXPECT_EQ(flipState(), 0);
  expectNear(block->shownCircleCenters(), {{3, 4, 0}});
}

} // namespace
