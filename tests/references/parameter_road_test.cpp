// Parameters through the property-change road on real drawings: a block
// definition holding a circle and the drawing fixture's line from (0,0) to
// (10,0), a parameter and a move action that moves the circle by the
// parameter's change, and one reference of it. A property set on the
// reference with setValue (or a grip dragged in its working graph and
// evaluated from the grip) moves the circle of a fresh anonymous copy by
// exactly the change, and the property reads back what was set. The point,
// base point, polar, XY and user parameters each take that road.
#include "actions/move_action.h"
#include "parameters/base_point_parameter.h"
#include "parameters/grips.h"
#include "parameters/linear_parameter.h"
#include "parameters/point_parameter.h"
#include "parameters/polar_parameter.h"
#include "parameters/user_parameter.h"
#include "parameters/xy_parameter.h"
#include "pzdb/drawing_variable.h"
#include "support/geometry_expect.h"
#include "support/module/block_nodes.h"
#include "support/module/edited_reference.h"
#include "support/module/parameter_values.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

double degrees(double value) {
  return value * kPi / 180.0;
}

/// A block "MARKER" whose move action, driven by the outputs `x` and `y`
/// of the parameter the test adds, moves a circle of radius 1 at `circle`.
class MovedCircle : public RegisteredModuleClasses {
protected:
  void build(const PzGePoint3d& circle) {
    block = std::make_unique<EditedReference>(L"MARKER");
    circleId = block->addCircle(circle);
  }

  /// Adds `parameter` and the move action reading its outputs `x` and `y`,
  /// selecting the circle and `alsoSelected`.
  void addParameterAndMove(PzDbBlockParameter* parameter, const wchar_t* x, const wchar_t* y,
                           PzArray<PzDbObjectId> alsoSelected = {}) {
    parameterId = block->addNode(parameter);
    auto move = pzMakeCounted<PzDbBlockMoveAction>();
    connectRecord(*move, 0, parameterId, x);
    connectRecord(*move, 1, parameterId, y);
    alsoSelected.append(circleId);
    move->setSelectionSet(alsoSelected);
    moveId = block->addNode(move.get());
    block->addEdge(parameterId, moveId);
  }

  /// Adds `grip` in the parameter's grip slot `slot`, drawn at `at`.
  unsigned addGrip(PzDbBlockGrip* grip, const PzGePoint3d& at) {
    grip->setDefinitionPoint(at);
    const unsigned id = block->addNode(grip);
    block->addEdge(id, parameterId, true);
    return id;
  }

  /// A grip drag: the working grip's updated location moves by `offset`
  /// and the graph is evaluated from the grip.
  bool drag(unsigned gripId, const PzGeVector3d& offset) {
    return block->edit(gripId, [&] {
      auto* grip = block->node<PzDbBlockGrip>(gripId);
      grip->setUpdatedLocation(grip->updatedLocation() + offset);
      return true;
    });
  }

  PzGePoint3d shownCircle() const {
    std::vector<PzGePoint3d> centers = block->shownCircleCenters();
    EXPECT_EQ(centers.size(), 1u);
    return centers.empty() ? PzGePoint3d() : centers[0];
  }

  std::unique_ptr<EditedReference> block;
  PzDbObjectId circleId;
  unsigned parameterId = 0;
  unsigned moveId = 0;
};

// ---------------------------------------------------------------------------
// Point parameter

class PointParameterRoad : public MovedCircle {
protected:
  void SetUp() override {
    parameter = nullptr; // of the drawing a repeated set-up replaces
    build(kAt);
    parameter = pzMakeCounted<PzDbBlockPointParameter>();
    placeOnePoint(*parameter, kAt);
    parameter->setPositionName(L"Position");
    addParameterAndMove(parameter.get(), L"XDelta", L"YDelta");
    gripId = parameter->addGrip(PzDbBlockParameter::kBaseComponent);
    ASSERT_NE(gripId, 0xFFFFFFFFu);
  }

  static constexpr PzGePoint3d kAt{4, 3, 0};
  PzSmartPtr<PzDbBlockPointParameter> parameter;
  unsigned gripId = 0;
};

TEST_F(PointParameterRoad, PositionSetOnTheReferenceMovesTheSelection) {
  struct Case {
    const char* name;
    PzGeScale3d scale;
    const wchar_t* property;
    double value;      // world units
    PzGePoint3d moved; // the circle, in block units
  };
  const Case cases[] = {
      {"X", PzGeScale3d(1, 1, 1), L"Position X", 10, {10, 3, 0}},
      {"Y", PzGeScale3d(1, 1, 1), L"Position Y", -2, {4, -2, 0}},
      {"X at block scale 2", PzGeScale3d(2, 2, 2), L"Position X", 10, {5, 3, 0}},
      {"Y at block scale 0.5", PzGeScale3d(0.5, 0.5, 0.5), L"Position Y", 3, {4, 6, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    block->placeReference(PzGePoint3d(50, 0, 0), c.scale, 0.0);
    EXPECT_FALSE(block->property(c.property).readOnly());
    ASSERT_EQ(block->setProperty(c.property, PzDbEvalVariant(c.value)), Pzen::eOk);
    EXPECT_NE(block->shownBlockId(), block->definitionId());
    expectNear(shownCircle(), c.moved);
    EXPECT_DOUBLE_EQ(doubleOf(block->property(c.property).value()), c.value);
    // The grip follows the point; the definition stays.
    expectNear(block->node<PzDbBlockXYGrip>(gripId)->updatedLocation(), c.moved);
    expectNear(pzdbSafeOpen<PzDbCircle>(circleId, PzDb::kForRead)->center(), kAt);
  }
}

TEST_F(PointParameterRoad, RefusedValuesLeaveTheReferenceOnItsBlock) {
  const PzDbEvalVariant values[] = {PzDbEvalVariant(L"far"), PzDbEvalVariant()};
  for (const PzDbEvalVariant& value : values) {
    EXPECT_EQ(block->setProperty(L"Position X", value), Pzen::ePropertyNotApplied);
    EXPECT_EQ(block->shownBlockId(), block->definitionId());
    EXPECT_DOUBLE_EQ(doubleOf(block->property(L"Position X").value()), kAt.x);
  }
}

TEST_F(PointParameterRoad, GripDragMovesThePointAndTheSelection) {
  ASSERT_TRUE(drag(gripId, {2, -1, 0}));
  expectNear(shownCircle(), {6, 2, 0});
  EXPECT_DOUBLE_EQ(doubleOf(block->property(L"Position X").value()), 6.0);
  EXPECT_DOUBLE_EQ(doubleOf(block->property(L"Position Y").value()), 2.0);
  // A second drag moves on from there.
  ASSERT_TRUE(drag(gripId, {-1, 0, 0}));
  expectNear(shownCircle(), {5, 2, 0});
}

// ---------------------------------------------------------------------------
// Base point parameter

// The linear parameter "Width" from (0,0) to (10,0) moves the circle at
// (10,0) and a base point parameter at the origin; the commit shifts the
// block back by the moved base point, so the drawing shows the circle moved
// and the rest where it was.
class BasePointRoad : public MovedCircle {
protected:
  void SetUp() override {
    build({10, 0, 0});
    auto basePoint = pzMakeCounted<PzDbBlockBasepointParameter>();
    basePointId = block->addNode(basePoint.get());
    auto width = pzMakeCounted<PzDbBlockLinearParameter>();
    placeTwoPoints(*width, {0, 0, 0}, {10, 0, 0});
    width->setDistanceName(L"Width");
    addParameterAndMove(width.get(), L"EndXDelta", L"EndYDelta",
                        PzArray<PzDbObjectId>{basePoint->objectId()});
  }

  /// Where a point of the shown block lies in the drawing.
  PzGePoint3d world(const PzGePoint3d& inBlock) const {
    PzGePoint3d point = inBlock;
    return point.transformBy(block->blockTransform());
  }

  PzGePoint3d position() const {
    return pzdbSafeOpen<PzDbBlockReference>(block->referenceId(), PzDb::kForRead)->position();
  }

  unsigned basePointId = 0;
};

TEST_F(BasePointRoad, CommitShiftsTheEntitiesAndTheInsertionPoint) {
  struct Case {
    const char* name;
    double scale;
    double rotation;
    PzGePoint3d position; // after the edit
  };
  const PzGePoint3d at(100, 50, 0);
  const Case cases[] = {
      {"plain", 1, 0, {105, 50, 0}},
      {"block scale 2", 2, 0, {110, 50, 0}},
      {"rotated a quarter", 1, kPi / 2, {100, 55, 0}},
      {"block scale 2, rotated a quarter", 2, kPi / 2, {100, 60, 0}},
      {"block scale 0.5, rotated a half", 0.5, kPi, {97.5, 50, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    block->placeReference(at, PzGeScale3d(c.scale, c.scale, c.scale), c.rotation);
    const PzGePoint3d lineStart = world({0, 0, 0});
    const PzGePoint3d movedCircle = world({15, 0, 0});
    ASSERT_EQ(block->setProperty(L"Width", PzDbEvalVariant(15.0 * c.scale)), Pzen::eOk);
    expectNear(position(), c.position, 1e-9);
    // In the block: moved back by the base point's move of (5, 0).
    std::vector<PzSmartPtr<PzDbEntity>> shown = block->shownEntities();
    ASSERT_EQ(shown.size(), 2u);
    expectNear(PzDbLine::cast(shown[0].get())->startPoint(), {-5, 0, 0});
    expectNear(shownCircle(), {10, 0, 0});
    // In the drawing: the line stays, the circle moved by the width change.
    expectNear(world({-5, 0, 0}), lineStart, 1e-9);
    expectNear(world(shownCircle()), movedCircle, 1e-9);
    // Every element moved with the block: the base point is back at the
    // origin, the width parameter starts at (-5, 0) and keeps its width.
    expectNear(block->node<PzDbBlockBasepointParameter>(basePointId)->updatedBasePoint(),
               {0, 0, 0});
    auto* width = block->node<PzDbBlockLinearParameter>(parameterId);
    expectNear(width->basePoint(), {-5, 0, 0});
    expectNear(width->endPoint(), {10, 0, 0});
    EXPECT_DOUBLE_EQ(doubleOf(block->property(L"Width").value()), 15.0 * c.scale);
  }
}

TEST_F(BasePointRoad, ASecondEditShiftsByItsOwnMoveOnly) {
  const PzGePoint3d at(100, 50, 0);
  block->placeReference(at, PzGeScale3d(1, 1, 1), 0.0);
  ASSERT_EQ(block->setProperty(L"Width", PzDbEvalVariant(15.0)), Pzen::eOk);
  ASSERT_EQ(block->setProperty(L"Width", PzDbEvalVariant(12.0)), Pzen::eOk);
  expectNear(position(), {102, 50, 0}, 1e-9);
  std::vector<PzSmartPtr<PzDbEntity>> shown = block->shownEntities();
  ASSERT_EQ(shown.size(), 2u);
  expectNear(world(PzDbLine::cast(shown[0].get())->startPoint()), at, 1e-9);
  expectNear(world(shownCircle()), {112, 50, 0}, 1e-9);
  EXPECT_DOUBLE_EQ(doubleOf(block->property(L"Width").value()), 12.0);
}

// ---------------------------------------------------------------------------
// Polar parameter

// "Length" and "Angle" of a polar parameter from the origin to (10,0),
// whose end moves the circle.
class PolarParameterRoad : public MovedCircle {
protected:
  void SetUp() override {
    parameter = nullptr; // of the drawing a repeated set-up replaces
    build({10, 0, 0});
    parameter = pzMakeCounted<PzDbBlockPolarParameter>();
    placeTwoPoints(*parameter, {0, 0, 0}, {10, 0, 0});
    parameter->setLabel(L"Length");
    parameter->setAngleLabel(L"Angle");
    addParameterAndMove(parameter.get(), L"EndXDelta", L"EndYDelta");
    auto grip = pzMakeCounted<PzDbBlockPolarGrip>();
    endGripId = addGrip(grip.get(), {10, 0, 0});
    parameter->setGripNodes(PzArray<unsigned>{0, endGripId});
  }

  PzSmartPtr<PzDbBlockPolarParameter> parameter;
  unsigned endGripId = 0;
};

TEST_F(PolarParameterRoad, DistanceAndAngleSetOnTheReferenceReadBack) {
  struct Case {
    const char* name;
    PzGeScale3d scale;
    double length; // world units
    double angle;
    PzGePoint3d end; // the circle, in block units
  };
  const Case cases[] = {
      {"plain", PzGeScale3d(1, 1, 1), 15, degrees(30),
       PzGePoint3d(15 * std::cos(degrees(30)), 15 * std::sin(degrees(30)), 0)},
      {"plain, a quarter turn back", PzGeScale3d(1, 1, 1), 4, degrees(270), {0, -4, 0}},
      {"block scale 2", PzGeScale3d(2, 2, 2), 30, degrees(90), {0, 15, 0}},
      {"mirrored", PzGeScale3d(-1, 1, 1), 15, degrees(30),
       PzGePoint3d(15 * std::cos(degrees(30)), 15 * std::sin(degrees(30)), 0)},
      {"mirrored, beyond a half turn", PzGeScale3d(-1, 1, 1), 6, degrees(200),
       PzGePoint3d(6 * std::cos(degrees(200)), 6 * std::sin(degrees(200)), 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    block->placeReference(PzGePoint3d(0, 0, 0), c.scale, 0.0);
    ASSERT_EQ(block->setProperty(L"Length", PzDbEvalVariant(c.length)), Pzen::eOk);
    ASSERT_EQ(block->setProperty(L"Angle", PzDbEvalVariant(c.angle)), Pzen::eOk);
    expectNear(shownCircle(), c.end, 1e-9);
    EXPECT_NEAR(doubleOf(block->property(L"Length").value()), c.length, 1e-9);
    expectAngleNear(doubleOf(block->property(L"Angle").value()), c.angle, 1e-9);
  }
}

TEST_F(PolarParameterRoad, EndGripDragSnapsBothValues) {
  PzDbBlockParamValueSet fives;
  fives.setIncrement(5.0, true);
  parameter->setDistValueSet(fives);
  PzDbBlockParamValueSet eighths;
  eighths.setIncrement(kPi / 4, true);
  parameter->setAngleValueSet(eighths);
  // Dragged to (12, 11.5): 16.6 away at 43.8 degrees, snapped to 15 at 45.
  ASSERT_TRUE(drag(endGripId, {2, 11.5, 0}));
  const double side = 15 * std::sqrt(0.5);
  expectNear(shownCircle(), {side, side, 0}, 1e-9);
  expectNear(block->node<PzDbBlockPolarGrip>(endGripId)->displayLocation(), {side, side, 0}, 1e-9);
  EXPECT_NEAR(doubleOf(block->property(L"Length").value()), 15.0, 1e-9);
  expectAngleNear(doubleOf(block->property(L"Angle").value()), kPi / 4, 1e-9);
}

TEST_F(PolarParameterRoad, ADistanceOfZeroIsRefused) {
  EXPECT_EQ(block->setProperty(L"Length", PzDbEvalVariant(0.0)), Pzen::ePropertyNotApplied);
  EXPECT_EQ(block->shownBlockId(), block->definitionId());
  EXPECT_DOUBLE_EQ(doubleOf(block->property(L"Length").value()), 10.0);
}

// ---------------------------------------------------------------------------
// XY parameter

// "Width" and "Height" of an XY parameter whose end corner moves the circle
// standing on it; no stretch, the corner moves whole.
class XYParameterRoad : public MovedCircle {
protected:
  void build(const PzGePoint3d& base, const PzGePoint3d& end, const ValueSetRules& x = {},
             const ValueSetRules& y = {}) {
    parameter = nullptr; // of the drawing a repeated build replaces
    MovedCircle::build(end);
    parameter = pzMakeCounted<PzDbBlockXYParameter>();
    placeTwoPoints(*parameter, base, end);
    parameter->setXLabel(L"Width");
    parameter->setYLabel(L"Height");
    parameter->setX(valueSetOf(x));
    parameter->setY(valueSetOf(y));
    addParameterAndMove(parameter.get(), L"EndXDelta", L"EndYDelta");
    auto grip = pzMakeCounted<PzDbBlockXYGrip>();
    endGripId = addGrip(grip.get(), end);
    parameter->setGripNodes(PzArray<unsigned>{0, endGripId, 0, 0});
  }

  PzSmartPtr<PzDbBlockXYParameter> parameter;
  unsigned endGripId = 0;
};

TEST_F(XYParameterRoad, BothDistancesSetOnTheReferenceMoveTheCorner) {
  const ValueSetRules fives{PzDbBlockParamValueSet::kUseIncrement, 0, 0, 5, {}};
  const ValueSetRules listed{PzDbBlockParamValueSet::kUseValueList, 0, 0, 0, {5, 8, 12}};
  struct Case {
    const char* name;
    PzGePoint3d base, end; // of the definition
    double scale;
    ValueSetRules x, y;
    double width, height;         // written, world units
    double readWidth, readHeight; // read back
    PzGePoint3d corner;           // the circle, in block units
  };
  const Case cases[] = {
      {"plain", {0, 0, 0}, {10, 5, 0}, 1, {}, {}, 20, 8, 20, 8, {20, 8, 0}},
      {"drawn to the left and down", {10, 5, 0}, {0, 0, 0}, 1, {}, {}, 20, 8, 20, 8, {-10, -3, 0}},
      {"drawn to the left, up", {10, 0, 0}, {0, 5, 0}, 1, {}, {}, 4, 2, 4, 2, {6, 2, 0}},
      {"block scale 2", {0, 0, 0}, {10, 5, 0}, 2, {}, {}, 40, 16, 40, 16, {20, 8, 0}},
      {"snapped per axis", {0, 0, 0}, {10, 5, 0}, 1, fives, listed, 22, 9, 20, 8, {20, 8, 0}},
      {"snapped at block scale 2",
       {0, 0, 0},
       {10, 5, 0},
       2,
       fives,
       listed,
       26,
       22,
       30,
       24,
       {15, 12, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.base, c.end, c.x, c.y);
    block->placeReference(PzGePoint3d(0, 0, 0), PzGeScale3d(c.scale, c.scale, c.scale), 0.0);
    ASSERT_EQ(block->setProperty(L"Width", PzDbEvalVariant(c.width)), Pzen::eOk);
    ASSERT_EQ(block->setProperty(L"Height", PzDbEvalVariant(c.height)), Pzen::eOk);
    expectNear(shownCircle(), c.corner, 1e-9);
    EXPECT_NEAR(doubleOf(block->property(L"Width").value()), c.readWidth, 1e-9);
    EXPECT_NEAR(doubleOf(block->property(L"Height").value()), c.readHeight, 1e-9);
    // The base corner stays.
    expectNear(block->node<PzDbBlockXYParameter>(parameterId)->updatedBasePoint(), c.base);
  }
}

TEST_F(XYParameterRoad, ANegativeDistanceIsRefused) {
  build({0, 0, 0}, {10, 5, 0});
  EXPECT_EQ(block->setProperty(L"Width", PzDbEvalVariant(-1.0)), Pzen::ePropertyNotApplied);
  EXPECT_EQ(block->shownBlockId(), block->definitionId());
  EXPECT_DOUBLE_EQ(doubleOf(block->property(L"Width").value()), 10.0);
}

TEST_F(XYParameterRoad, CornerGripDragSnapsPerAxis) {
  build({0, 0, 0}, {10, 5, 0}, {PzDbBlockParamValueSet::kUseIncrement, 0, 0, 5, {}},
        {PzDbBlockParamValueSet::kUseValueList, 0, 0, 0, {5, 8, 12}});
  // Dragged to (13.2, 7.6): X snaps to 15, Y to 8.
  ASSERT_TRUE(drag(endGripId, {3.2, 2.6, 0}));
  expectNear(shownCircle(), {15, 8, 0}, 1e-9);
  expectNear(block->node<PzDbBlockXYGrip>(endGripId)->displayLocation(), {15, 8, 0}, 1e-9);
  EXPECT_NEAR(doubleOf(block->property(L"Width").value()), 15.0, 1e-9);
  EXPECT_NEAR(doubleOf(block->property(L"Height").value()), 8.0, 1e-9);
}

// ---------------------------------------------------------------------------
// User parameter

// A user parameter linked to the drawing variable "Gap", which holds 10.
class UserParameterRoad : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    block = std::make_unique<EditedReference>(L"SPACER");
    auto variable = pzMakeCounted<PzDbDrawingVariable>();
    ASSERT_EQ(variable->setName(L"Gap"), Pzen::eOk);
    ASSERT_EQ(variable->setValue(PzResBuf::newRb(40, 10.0).get()), Pzen::eOk);
    ASSERT_EQ(block->drawing().database().addPzDbObject(variableId, variable.get()), Pzen::eOk);
    auto parameter = pzMakeCounted<PzDbBlockUserParameter>();
    parameter->setAssocVarId(variableId);
    parameterId = block->addNode(parameter.get());
  }

  double variableValue() const {
    PzSmartPtr<PzResBuf> value =
        pzdbSafeOpen<PzDbDrawingVariable>(variableId, PzDb::kForRead)->value();
    EXPECT_TRUE(value);
    return value ? value->getDouble() : -1.0;
  }

  std::unique_ptr<EditedReference> block;
  PzDbObjectId variableId;
  unsigned parameterId = 0;
};

TEST_F(UserParameterRoad, PropertyMirrorsItsVariable) {
  PzDbDynBlockReferenceProperty gap = block->property(L"Gap");
  EXPECT_EQ(gap.propertyType(), PzDb::kDwgReal);
  EXPECT_FALSE(gap.readOnly());
  EXPECT_DOUBLE_EQ(doubleOf(gap.value()), 10.0);
  ASSERT_EQ(gap.setValue(PzDbEvalVariant(25.0)), Pzen::eOk);
  EXPECT_DOUBLE_EQ(variableValue(), 25.0);
  EXPECT_DOUBLE_EQ(doubleOf(block->property(L"Gap").value()), 25.0);
  ASSERT_EQ(block->setProperty(L"Gap", PzDbEvalVariant(4.5)), Pzen::eOk);
  EXPECT_DOUBLE_EQ(variableValue(), 4.5);
  EXPECT_DOUBLE_EQ(doubleOf(block->property(L"Gap").value()), 4.5);
}

TEST_F(UserParameterRoad, ValueComesBackIntoAFreshWorkingGraph) {
  ASSERT_EQ(block->setProperty(L"Gap", PzDbEvalVariant(25.0)), Pzen::eOk);
  block->context()->setWorkingGraph(nullptr);
  EXPECT_DOUBLE_EQ(doubleOf(block->property(L"Gap").value()), 25.0);
}

} // namespace
