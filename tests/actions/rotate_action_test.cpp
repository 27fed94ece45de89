// The rotate action on a real drawing: a definition "ARM" holding an arm
// line and a circle, whose graph has a rotation parameter about (1, 0, 0)
// and a rotate action driven by its angle change that selects the arm. A
// new angle evaluated from the parameter of a plain, a scaled and a
// mirrored reference turns the arm of the reference's anonymous copy
// exactly about the base point; refusals leave it where it was. Then what
// is the rotate action's own of its records and DWG and DXF data; what it
// shares with the scale action is in action_bases_test.cpp.
#include "actions/rotate_action.h"

#include "parameters/grip_expression.h"
#include "parameters/rotation_parameter.h"
#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/geometry_expect.h"
#include "support/module/base_point_actions.h"
#include "support/module/block_nodes.h"
#include "support/module/dwg_filing.h"
#include "support/module/dynamic_block_drawing.h"
#include "support/module/element_filing.h"
#include "support/module/reference_edit.h"
#include "support/module/registered_classes.h"
#include "support/module/test_representation.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
const PzGePoint3d kCenter(1, 0, 0);
const PzGePoint3d kArmStart(2, 0, 0);
const PzGePoint3d kArmEnd(6, 0, 0);
const PzGePoint3d kCircleCenter(8, 3, 0);

double degrees(double value) {
  return value * kPi / 180.0;
}

/// `point` turned by `angle` about the Z axis through kCenter.
PzGePoint3d turned(const PzGePoint3d& point, double angle) {
  const PzGeVector3d r = point - kCenter;
  return kCenter + PzGeVector3d(r.x * std::cos(angle) - r.y * std::sin(angle),
                                r.x * std::sin(angle) + r.y * std::cos(angle), 0.0);
}

class RotatingArm : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    definitionId = drawing.addDefinition(L"ARM");
    {
      auto record = pzdbSafeOpen<PzDbBlockTableRecord>(definitionId, PzDb::kForWrite);
      ASSERT_EQ(record->appendPzDbEntity(armId, pzMakeCounted<PzDbLine>(kArmStart, kArmEnd).get()),
                Pzen::eOk);
      ASSERT_EQ(
          record->appendPzDbEntity(
              circleId, pzMakeCounted<PzDbCircle>(kCircleCenter, PzGeVector3d::kZAxis, 1.0).get()),
          Pzen::eOk);
    }
    PzSmartPtr<PzDbEvalGraph> graph = drawing.graphOf(definitionId, PzDb::kForWrite);
    ASSERT_TRUE(graph);
    PzDbEvalGraphShadow shadow(graph.get());
    parameter = pzMakeCounted<PzDbBlockRotationParameter>();
    placeTwoPoints(*parameter, kCenter, PzGePoint3d(5, 0, 0));
    parameterId = shadow.addNode(parameter.get());

    rotate = pzMakeCounted<PzDbBlockRotateAction>();
    rotate->setBasePoint(kCenter);
    connect(parameterId, L"AngleDelta");
    rotate->setSelectionSet(PzArray<PzDbObjectId>{armId});
    rotateId = shadow.addNode(rotate.get());
    ASSERT_EQ(graph->addEdge(parameterId, rotateId), Pzen::eOk);
  }

  void connect(unsigned nodeId, const wchar_t* output) {
    connectRecord(*rotate, 2, nodeId, output);
  }

  /// A reference of the definition with the block scale `scale`.
  PzDbObjectId addReference(const PzGeScale3d& scale) {
    const PzDbObjectId id = drawing.addReference(definitionId, PzGePoint3d(20, 10, 0));
    EXPECT_EQ(pzdbSafeOpen<PzDbBlockReference>(id, PzDb::kForWrite)->setScaleFactors(scale),
              Pzen::eOk);
    return id;
  }

  /// Turns the working parameter's updated end by `angle` about its normal.
  static void turnParameter(ReferenceEdit& edit, unsigned nodeId, double angle) {
    auto* working = edit.node<PzDbBlockRotationParameter>(nodeId);
    PzGeVector3d arm = working->endPoint() - working->updatedBasePoint();
    working->setUpdatedEndPoint(working->updatedBasePoint() +
                                arm.rotateBy(angle, working->normal()));
  }

  static void expectArm(const ReferenceEdit& edit, const PzDbObjectId& armId,
                        const PzGePoint3d& start, const PzGePoint3d& end) {
    PzSmartPtr<PzDbLine> arm = PzDbLine::cast(edit.copyOf(armId).get());
    ASSERT_TRUE(arm);
    expectNear(arm->startPoint(), start);
    expectNear(arm->endPoint(), end);
  }

  /// Evaluates the working action alone with `edit`'s context.
  Pzen::ErrorStatus evaluateAction(ReferenceEdit& edit) {
    EXPECT_EQ(edit.context()->makeAnonymousBlock(true), Pzen::eOk);
    TestEvaluationContext context(edit.context());
    return edit.node<PzDbBlockRotateAction>(rotateId)->evaluate(context.get());
  }

  DynamicBlockDrawing drawing;
  PzDbObjectId definitionId;
  PzDbObjectId armId;
  PzDbObjectId circleId;
  PzSmartPtr<PzDbBlockRotationParameter> parameter;
  PzSmartPtr<PzDbBlockRotateAction> rotate;
  unsigned parameterId = 0;
  unsigned rotateId = 0;
};

TEST_F(RotatingArm, NewAngleTurnsTheSelectionAboutTheBasePoint) {
  struct Case {
    const char* name;
    double angle;
    PzGeScale3d blockScale;
    double turn; // what the arm turns by
  };
  const Case cases[] = {
      {"30 degrees", degrees(30), PzGeScale3d(1, 1, 1), degrees(30)},
      {"90 degrees", degrees(90), PzGeScale3d(1, 1, 1), degrees(90)},
      {"390 degrees is 30", degrees(390), PzGeScale3d(1, 1, 1), degrees(30)},
      {"30 degrees, block scale 2", degrees(30), PzGeScale3d(2, 2, 2), degrees(30)},
      {"90 degrees, block scale 2", degrees(90), PzGeScale3d(2, 2, 2), degrees(90)},
      {"30 degrees, mirrored", degrees(30), PzGeScale3d(-1, 1, 1), degrees(30)},
      {"390 degrees, mirrored", degrees(390), PzGeScale3d(-1, 1, 1), degrees(30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PzDbObjectId reference = addReference(c.blockScale);
    ReferenceEdit edit(reference);
    turnParameter(edit, parameterId, c.angle);
    ASSERT_TRUE(edit.evaluateFrom(parameterId));
    expectArm(edit, armId, turned(kArmStart, c.turn), turned(kArmEnd, c.turn));
    // What the action does not select stays.
    expectNear(PzDbCircle::cast(edit.copyOf(circleId).get())->center(), kCircleCenter);
    // The base point stays where it is; the definition is untouched.
    expectNear(implOf<PzDbBlockRotateActionImpl>(edit.node<PzDbBlockRotateAction>(rotateId))
                   ->updatedBasePoint,
               kCenter);
    expectNear(pzdbSafeOpen<PzDbLine>(armId, PzDb::kForRead)->endPoint(), kArmEnd);
  }
}

TEST_F(RotatingArm, AComputedBasePointIsTheCentreOfTheTurn) {
  // The base point reads the parameter's end point, plus an offset.
  rotate->setDependent(false);
  rotate->setOffset(PzGePoint3d(1, 0, 0));
  for (int index : {0, 1}) {
    PzDbConnectionPoint record;
    rotate->getConnections(record, index);
    record.nodeId = parameterId;
    record.sourceName = index == 0 ? L"EndX" : L"EndY";
    rotate->setConnections(record, index);
  }
  ReferenceEdit edit(addReference(PzGeScale3d(1, 1, 1)));
  turnParameter(edit, parameterId, kPi / 2);
  ASSERT_TRUE(edit.evaluateFrom(parameterId));
  // Turned a quarter about (6, 0): the arm's end is the centre.
  expectArm(edit, armId, PzGePoint3d(6, -4, 0), PzGePoint3d(6, 0, 0));
}

TEST_F(RotatingArm, ANormalAlongMinusZTurnsClockwise) {
  implOf<PzDbBlock2PtParameterImpl>(parameter.get())->normal = -PzGeVector3d::kZAxis;
  ReferenceEdit edit(addReference(PzGeScale3d(1, 1, 1)));
  turnParameter(edit, parameterId, degrees(30));
  ASSERT_TRUE(edit.evaluateFrom(parameterId));
  expectArm(edit, armId, turned(kArmStart, -degrees(30)), turned(kArmEnd, -degrees(30)));
}

TEST_F(RotatingArm, RefusalsMoveNothing) {
  struct Case {
    const char* name;
    unsigned node; // 1 the parameter, 2 the action itself
    const wchar_t* output;
    PzGeVector3d normal;
  };
  const Case cases[] = {
      {"unconnected", 0, L"AngleDelta", PzGeVector3d::kZAxis},
      {"a node the graph does not hold", 99, L"AngleDelta", PzGeVector3d::kZAxis},
      {"an output that is no number", 1, L"UpdatedBase", PzGeVector3d::kZAxis},
      {"an output the parameter does not have", 1, L"Nothing", PzGeVector3d::kZAxis},
      {"a zero-length normal", 1, L"AngleDelta", PzGeVector3d(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connect(c.node == 1 ? parameterId : c.node, c.output);
    implOf<PzDbBlock2PtParameterImpl>(parameter.get())->normal = c.normal;
    ReferenceEdit edit(addReference(PzGeScale3d(1, 1, 1)));
    turnParameter(edit, parameterId, degrees(30));
    EXPECT_EQ(evaluateAction(edit), Pzen::eFailed);
    expectArm(edit, armId, kArmStart, kArmEnd);
  }
}

TEST_F(RotatingArm, ANodeOfAnotherClassIsRefusedWithItsClass) {
  auto expression = pzMakeCounted<PzDbBlockGripExpr>();
  const unsigned expressionId =
      PzDbEvalGraphShadow(drawing.graphOf(definitionId, PzDb::kForWrite).get())
          .addNode(expression.get());
  for (unsigned node : {rotateId, expressionId}) {
    connect(node, L"AngleDelta");
    ReferenceEdit edit(addReference(PzGeScale3d(1, 1, 1)));
    EXPECT_THROW((void)evaluateAction(edit), PzError_NotThatKindOfClass);
    expectArm(edit, armId, kArmStart, kArmEnd);
  }
}

TEST_F(RotatingArm, NoChangeOrNoSelectionStillSucceeds) {
  for (bool selection : {true, false}) {
    SCOPED_TRACE(selection ? "no change" : "no selection");
    rotate->setSelectionSet(selection ? PzArray<PzDbObjectId>{armId} : PzArray<PzDbObjectId>{});
    if (!selection)
      connect(0, L"");
    ReferenceEdit edit(addReference(PzGeScale3d(1, 1, 1)));
    EXPECT_EQ(evaluateAction(edit), Pzen::eOk);
    expectArm(edit, armId, kArmStart, kArmEnd);
  }
}

TEST_F(RotatingArm, WithoutARepresentationContextTheTurnFails) {
  ReferenceEdit edit(addReference(PzGeScale3d(1, 1, 1)));
  EXPECT_EQ(edit.node<PzDbBlockRotateAction>(rotateId)->evaluate(nullptr), Pzen::eFailed);
}

// The history flag and the instance data are checked in the table the
// base-point actions share (action_bases_test.cpp).
TEST_F(RotatingArm, EveryRecordKeepsTheParameterWritable) {
  // Every record drives the action: the parameter's properties are writable.
  EXPECT_FALSE(
      implOf<PzDbBlockParameterImpl>(parameter.get())->propertiesReadOnly(parameter.get()));
}

// ---------------------------------------------------------------------------
// Records and filing

class RotateActionFiling : public RegisteredModuleClasses {
protected:
  static PzSmartPtr<PzDbBlockRotateAction> filled() { return filledRotateAction(); }
  PzDbDatabase database;
};

// The records by index and the round trips are checked in the table the
// base-point actions share (action_bases_test.cpp).
TEST_F(RotateActionFiling, TheSetterIgnoresOtherIndexes) {
  PzSmartPtr<PzDbBlockRotateAction> rotate = filled();
  rotate->setConnections(PzDbConnectionPoint(9, L"X", L"Y", PzDb::kDwgReal), 3);
  EXPECT_EQ(dxfTextOf(rotate.get()), dxfTextOf(filled().get()));
}

TEST_F(RotateActionFiling, DxfSection) {
  const std::string written = dxfTextOf(filled().get());
  const std::string section = written.substr(written.find("100\nAcDbBlockRotationAction"));
  EXPECT_EQ(section, "100\nAcDbBlockRotationAction\n94\n4\n303\nAngleDelta\n");
}

TEST_F(RotateActionFiling, DwgItemsAfterTheBasePoint) {
  PzSmartPtr<PzDbBlockRotateAction> rotate = filled();
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &database);
  ASSERT_EQ(rotate->dwgOutFields(&filer), Pzen::eOk);
  PzDbMemoryDwgFiler before(PzDb::kCopyFiler, &database);
  ASSERT_EQ(rotate->PzDbBlockActionWithBasePt::dwgOutFields(&before), Pzen::eOk);
  filer.rewind();
  // Past what the base-point part wrote.
  (void)pzMakeCounted<PzDbBlockRotateAction>()->PzDbBlockActionWithBasePt::dwgInFields(&filer);
  EXPECT_EQ(filer.rdInt32(), 4);
  EXPECT_EQ(filer.rdString(), PzString(L"AngleDelta"));
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  // Cut short inside the record: the reader changes nothing of it.
  expectCutSectionsRefused<PzDbBlockActionWithBasePt>(
      rotate.get(), [] { return pzMakeCounted<PzDbBlockRotateAction>(); },
      [](const PzDbBlockRotateAction* read) {
        PzDbConnectionPoint record;
        read->getConnections(record, 2);
        EXPECT_EQ(record.nodeId, 0u);
        EXPECT_EQ(record.sourceName, PzString());
      },
      PzDb::kCopyFiler, &database);
}

} // namespace
