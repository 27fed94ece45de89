// The polar stretch action on a real drawing: a polar parameter turning and
// lengthening an arm about its fixed end through the reference's
// representation context (the arm stretched at one end, a circle at its tip
// moved with it, a tick only rotated), the values that change nothing, and
// its DWG and DXF data with the reader statuses.
#include "actions/polar_stretch_action.h"

#include "framework/eval_graph.h"
#include "parameters/polar_parameter.h"
#include "pzdb/curves.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "references/dyn_block_reference.h"
#include "references/reference_property.h"
#include "support/dxf_text.h"
#include "support/geometry_expect.h"
#include "support/module/dwg_filing.h"
#include "support/module/element_filing.h"
#include "support/module/registered_classes.h"
#include "support/module/stretch_block.h"
#include "support/module/test_representation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Points = std::vector<PzGePoint3d>;

// The block "ARM": the drawing fixture's line (0,0)-(10,0) as the arm, a
// circle at its tip (10,0) and a tick (2,1)-(4,1), with a polar parameter
// from (0,0) to (10,0) driving a polar stretch action.
class PolarStretchArm : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    // The definition starts with the fixture's line as its first entity, so the iterator's
    // starting position gives the arm's id.
    definition = drawing.addDefinition(L"ARM");
    auto record = pzdbSafeOpen<PzDbBlockTableRecord>(definition, PzDb::kForWrite);
    arm = record->newIterator()->objectId();
    ASSERT_EQ(
        record->appendPzDbEntity(
            tip, pzMakeCounted<PzDbCircle>(PzGePoint3d(10, 0, 0), PzGeVector3d::kZAxis, 1.0).get()),
        Pzen::eOk);
    ASSERT_EQ(record->appendPzDbEntity(
                  tick, pzMakeCounted<PzDbLine>(PzGePoint3d(2, 1, 0), PzGePoint3d(4, 1, 0)).get()),
              Pzen::eOk);
    // Releases the write-open block record before the graph is fetched through the same
    // definition.
    record = nullptr;

    PzSmartPtr<PzDbEvalGraph> graph = drawing.graphOf(definition, PzDb::kForWrite);
    PzDbEvalGraphShadow shadow(graph.get());
    auto parameter = pzMakeCounted<PzDbBlockPolarParameter>();
    parameter->setLabel(L"Length");
    parameter->setAngleLabel(L"Angle");
    // The definition, current and updated points all start equal, so the parameter describes no
    // change until a test moves its updated points.
    parameter->setDefinitionBasePoint({0, 0, 0});
    parameter->setBasePoint({0, 0, 0});
    parameter->setUpdatedBasePoint({0, 0, 0});
    parameter->setDefinitionEndPoint({10, 0, 0});
    parameter->setEndPoint({10, 0, 0});
    parameter->setUpdatedEndPoint({10, 0, 0});
    parameterId = shadow.addNode(parameter.get());
    auto action = pzMakeCounted<PzDbBlockPolarStretchAction>();
    // The arm and the tip are both in the selection set, but only the arm also has an entity
    // selection, which limits the stretch to its point 1. The tip has none and therefore moves as
    // a whole. The tick is in the rotate selection alone, so a change of length does not reach it.
    action->setSelectionSet({arm, tip});
    action->setRotateSelection({tick});
    action->setEntitySelection({{arm, {1}}});
    actionId = shadow.addNode(action.get());
    // This edge makes the parameter the action's driver; the connections alone are not enough, as
    // the test that removes it shows.
    ASSERT_EQ(graph->addEdge(parameterId, actionId), Pzen::eOk);
    // Needs both node ids, so it comes after the two addNode calls. The reference is added last,
    // once the block is complete.
    connect(L"End");
    reference = drawing.addReference(definition);
  }

  /// Connects "DeltaX" and "DeltaY" to the parameter's `side` deltas.
  void connect(const PzString& side) {
    // Slot 0 holds the X delta and slot 1 the Y delta. Setting both again replaces the earlier
    // pair, which lets one test switch from "EndXDelta" and "EndYDelta" to "BaseXDelta" and
    // "BaseYDelta".
    PzSmartPtr<PzDbBlockPolarStretchAction> action = openAction();
    action->setConnections(
        PzDbConnectionPoint(parameterId, side + L"XDelta", L"DeltaX", PzDb::kDwgReal), 0);
    action->setConnections(
        PzDbConnectionPoint(parameterId, side + L"YDelta", L"DeltaY", PzDb::kDwgReal), 1);
  }

  // Opens the graph for read but the action node for write. The returned smart pointer takes its
  // own hold on the node before the temporary from getNode goes away, and the action stays open
  // for write until the caller drops it.
  PzSmartPtr<PzDbBlockPolarStretchAction> openAction() {
    PzSmartPtr<PzDbEvalGraph> graph = drawing.graphOf(definition, PzDb::kForRead);
    return PzSmartPtr<PzDbBlockPolarStretchAction>(PzDbBlockPolarStretchAction::cast(
        PzDbEvalGraphShadow(graph.get()).getNode(actionId, PzDb::kForWrite).get()));
  }

  /// Evaluates the working action once the working parameter's updated
  /// points are `base` and `end`; the action's status.
  Pzen::ErrorStatus evaluateWith(PzDbBlockRepresentationContext* context, PzGePoint3d base,
                                 PzGePoint3d end) {
    // The points are set on the context's own parameter node, found by the same id as in the
    // definition's graph. The parameter is not evaluated here: only the action is, so the status
    // returned belongs to it alone.
    auto* working = PzDbBlockPolarParameter::cast(context->getGraphNode(parameterId).get());
    working->setUpdatedBasePoint(base);
    working->setUpdatedEndPoint(end);
    TestEvaluationContext evaluation(context);
    return PzSmartPtr<PzDbBlockElement>(context->getGraphNode(actionId))
        ->evaluate(evaluation.get());
  }

  DynamicBlockDrawing drawing;
  PzDbObjectId definition, arm, tip, tick, reference;
  // Node ids given out by the definition's graph in SetUp; they also address the matching nodes in
  // a representation context.
  unsigned parameterId = 0;
  unsigned actionId = 0;
};

TEST_F(PolarStretchArm, TurnsAboutTheFixedEndThenStretchesAlongTheNewDirection) {
  struct Case {
    const char* name;
    const wchar_t* side;
    // Indices of the arm's stretched points: 1 is the end at (10,0), 0 the one at (0,0). The three
    // point lists further down are the expected results, with the circle represented by its
    // centre.
    PzArray<int> indices;
    double multiplier;
    PzGePoint3d updatedBase, updatedEnd;
    Points arm, tip, tick;
  };
  // In the first case the end at (10,0) turns 90 degrees to (0,10), then moves 5 along the new
  // direction to (0,15), while the tick only turns, (2,1) to (-1,2). Doubling scales the change,
  // not the length: 10 + 2 * 2 = 14. In the last case the pivot is (10,0): the arm's start turns
  // to (10,-10) and stretches to (10,-15). The tip's centre lies on the pivot, so turning leaves
  // it there and only the stretch moves it, to (10,-5).
  const Case cases[] = {
      {"a quarter turn and 5 longer",
       L"End",
       {1},
       1.0,
       {0, 0, 0},
       {0, 15, 0},
       {{0, 0, 0}, {0, 15, 0}},
       {{0, 15, 0}},
       {{-1, 2, 0}, {-1, 4, 0}}},
      {"only longer",
       L"End",
       {1},
       1.0,
       {0, 0, 0},
       {12, 0, 0},
       {{0, 0, 0}, {12, 0, 0}},
       {{12, 0, 0}},
       {{2, 1, 0}, {4, 1, 0}}},
      {"only longer, doubled",
       L"End",
       {1},
       2.0,
       {0, 0, 0},
       {12, 0, 0},
       {{0, 0, 0}, {14, 0, 0}},
       {{14, 0, 0}},
       {{2, 1, 0}, {4, 1, 0}}},
      {"only turned",
       L"End",
       {1},
       1.0,
       {0, 0, 0},
       {-10, 0, 0},
       {{0, 0, 0}, {-10, 0, 0}},
       {{-10, 0, 0}},
       {{-2, -1, 0}, {-4, -1, 0}}},
      {"the base side turns about the end",
       L"Base",
       {0},
       1.0,
       {10, -15, 0},
       {10, 0, 0},
       {{10, -15, 0}, {10, 0, 0}},
       {{10, -5, 0}},
       {{9, -8, 0}, {9, -6, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connect(c.side);
    {
      // The inner scope closes the write-open action before a context is built from the
      // definition.
      PzSmartPtr<PzDbBlockPolarStretchAction> action = openAction();
      action->setEntitySelection({{arm, c.indices}});
      action->setDistanceMultiplier(c.multiplier);
    }
    // A new context for each case starts again from the definition's geometry, so one case's turn
    // does not add to the next.
    PzDbBlockRepresentationContext* context = freshRepresentationContext(reference);
    ASSERT_EQ(evaluateWith(context, c.updatedBase, c.updatedEnd), Pzen::eOk);
    expectNear(stretchPointsOf(*representationCopyOf(context, arm)), c.arm);
    expectNear(stretchPointsOf(*representationCopyOf(context, tip)), c.tip);
    expectNear(stretchPointsOf(*representationCopyOf(context, tick)), c.tick);
  }
}

TEST_F(PolarStretchArm, ThroughTheReferencesPropertyTheArmLengthens) {
  PzArray<PzDbDynBlockReferenceProperty> properties;
  PzDbDynBlockReference(reference).getBlockProperties(properties);
  int distance = -1;
  // Finds the property by the label given to the parameter in SetUp. The index stays -1 when no
  // name matches, and the assertion stops the test before it is used.
  for (int i = 0; i < properties.length(); ++i)
    if (properties[i].propertyName() == PzString(L"Length"))
      distance = i;
  ASSERT_GE(distance, 0);
  // Only the length is set, so the direction stays along X and both the arm's end and the tip go
  // from x = 10 to x = 12. No explicit evaluate call is made here; setting the value has to bring
  // it about.
  ASSERT_EQ(properties[distance].setValue(PzDbEvalVariant(12.0)), Pzen::eOk);
  auto opened = pzdbSafeOpen<PzDbBlockReference>(reference, PzDb::kForRead);
  PzDbBlockRepresentationContext* context = pzdyn::representationContextFor(opened.get());
  ASSERT_TRUE(context);
  expectNear(stretchPointsOf(*representationCopyOf(context, arm)), Points{{0, 0, 0}, {12, 0, 0}});
  expectNear(stretchPointsOf(*representationCopyOf(context, tip)), Points{{12, 0, 0}});
}

TEST_F(PolarStretchArm, ValuesWithinTheToleranceChangeNothing) {
  PzDbBlockRepresentationContext* context = freshRepresentationContext(reference);
  // The length grows by about 1e-11 and the angle by about 1e-12 radians. Having nothing to do
  // still counts as success, unlike a missing driver, which gives eFailed.
  EXPECT_EQ(evaluateWith(context, {0, 0, 0}, {10 + 1e-11, 1e-11, 0}), Pzen::eOk);
  expectNear(stretchPointsOf(*representationCopyOf(context, arm)), Points{{0, 0, 0}, {10, 0, 0}});
  expectNear(stretchPointsOf(*representationCopyOf(context, tick)), Points{{2, 1, 0}, {4, 1, 0}});
}

TEST_F(PolarStretchArm, WithoutADrivingParameterNothingMoves) {
  // The edge is removed from the definition before the context is created, so the context is built
  // from a graph without it. The updated points would otherwise give a quarter turn.
  ASSERT_EQ(drawing.graphOf(definition, PzDb::kForWrite)->removeEdge(parameterId, actionId),
            Pzen::eOk);
  PzDbBlockRepresentationContext* context = freshRepresentationContext(reference);
  EXPECT_EQ(evaluateWith(context, {0, 0, 0}, {0, 15, 0}), Pzen::eFailed);
  expectNear(stretchPointsOf(*representationCopyOf(context, arm)), Points{{0, 0, 0}, {10, 0, 0}});
}

TEST_F(PolarStretchArm, HistoryIsRequired) {
  EXPECT_TRUE(
      implOf<PzDbBlockPolarStretchActionImpl>(pzMakeCounted<PzDbBlockPolarStretchAction>().get())
          ->historyRequired());
}

// ---------------------------------------------------------------------------
// Filing

class PolarStretchActionFiling : public RegisteredModuleClasses {
protected:
  PzSmartPtr<PzDbBlockPolarStretchAction> configured() {
    auto action = pzMakeCounted<PzDbBlockPolarStretchAction>();
    // Each of the six slots gets its own node id and name, for example slot 2 gets node 5 and
    // "Out2", so swapped or lost connections show up in the text.
    for (int index = 0; index < 6; ++index)
      action->setConnections(PzDbConnectionPoint(3 + index,
                                                 L"Out" + PzString::fromUtf8(std::to_string(index)),
                                                 PzString(), PzDb::kDwgReal),
                             index);
    PzDbObjectId lineId;
    // The line is added to the database so that the selections hold a real object id that can be
    // resolved again when read.
    EXPECT_EQ(database.addPzDbObject(lineId, pzMakeCounted<PzDbLine>().get()), Pzen::eOk);
    action->setStretchFrame({{1, 2}, {3, 4}});
    action->setRotateSelection({lineId});
    action->setEntitySelection({{lineId, {0, 1}}});
    // The second node has an empty index list, which covers a zero count between filled lists.
    action->setNodeSelection({{7, {3}}, {8, {}}});
    action->setDistanceMultiplier(2.5);
    action->setAngleOffset(0.25);
    action->setSelectionNodeIds({5, 6});
    return action;
  }
  // The DXF output stands for the action's filed state, so comparing two strings compares all the
  // fields it writes.
  static std::string describe(const PzDbBlockPolarStretchAction& action) {
    return dxfTextOf(&action);
  }
  PzDbDatabase database;
};

TEST_F(PolarStretchActionFiling, RoundTripsThroughDwgAndDxfReplacingEveryList) {
  PzSmartPtr<PzDbBlockPolarStretchAction> filed = configured();
  const std::string written = describe(*filed);
  auto fromDwg = pzMakeCounted<PzDbBlockPolarStretchAction>();
  // The preset 9 must disappear on reading: a reader that appended would write 9, 5, 6 and the
  // texts would differ.
  fromDwg->setSelectionNodeIds({9});
  expectDwgRoundTrip(filed.get(), fromDwg.get(), PzDb::kCopyFiler, &database);
  EXPECT_EQ(describe(*fromDwg), written);
  auto fromDxf = pzMakeCounted<PzDbBlockPolarStretchAction>();
  fromDxf->setSelectionNodeIds({9});
  // Uses the same database as the writer, so the line's handle leads back to the same object.
  PzDbAsciiDxfFiler reader(written, &database);
  ASSERT_EQ(fromDxf->dxfInFields(&reader), Pzen::eOk);
  EXPECT_EQ(describe(*fromDxf), written);
  PzArray<unsigned> ids;
  fromDxf->selectionNodeIds(ids);
  EXPECT_EQ(ids, (PzArray<unsigned>{5, 6}));
}

TEST_F(PolarStretchActionFiling, DwgDataCutShortChangeNothing) {
  PzSmartPtr<PzDbBlockPolarStretchAction> filed = configured();
  expectCutSectionsRefused<PzDbBlockAction>(
      filed.get(),
      [] {
        // Every target starts with the node id 9, and the check below expects it untouched after a
        // refused read, so a partial read must not be stored.
        auto read = pzMakeCounted<PzDbBlockPolarStretchAction>();
        read->setSelectionNodeIds({9});
        return read;
      },
      [](const PzDbBlockPolarStretchAction* read) {
        PzArray<unsigned> ids;
        read->selectionNodeIds(ids);
        EXPECT_EQ(ids, PzArray<unsigned>{9});
      },
      PzDb::kCopyFiler, &database);
}

TEST_F(PolarStretchActionFiling, DxfReaderTakesItsOwnCodesAndKeepsWhatEndsARun) {
  // The sections that precede the action's own subclass data, in reading order; each case appends
  // only its last section.
  const DxfItems base = joined({defaultHostDxfItems(), defaultExpressionDxfItems(),
                                defaultElementDxfItems(), defaultActionDxfItems()});
  struct Case {
    const char* name;
    DxfItems section;
    Pzen::ErrorStatus status;
    double angleOffset;
    double multiplier;
    PzArray<PzDbBlockStretchNodeItem> nodes;
    PzArray<unsigned> nodeIds;
  };
  // In the second case 78 announces one node, 98 gives its id 4, 79 one index and 76 the index 2;
  // the 77 that follows must remain for the node id list, giving {3}. In the third, 73 promises
  // three frame points but only one comes, and the 77 ending that run is still read. The first
  // case has no id list, so the preset 9 gives way to an empty one; with the wrong marker the read
  // fails and 9 stays.
  const Case cases[] = {
      {"140 the angle offset, 141 the multiplier",
       {{100, "AcDbBlockPolarStretchAction"}, {140, "0.5"}, {141, "2"}},
       Pzen::eOk,
       0.5,
       2.0,
       {},
       {}},
      {"a full node run leaves the item after it",
       {{100, "AcDbBlockPolarStretchAction"},
        {78, "1"},
        {98, "4"},
        {79, "1"},
        {76, "2"},
        {77, "1"},
        {91, "3"}},
       Pzen::eOk,
       0.0,
       1.0,
       {{4, {2}}},
       {3}},
      {"a short frame run before the node ids",
       {{100, "AcDbBlockPolarStretchAction"},
        {73, "3"},
        {1011, "1"},
        {1021, "1"},
        {77, "1"},
        {91, "3"}},
       Pzen::eOk,
       0.0,
       1.0,
       {},
       {3}},
      {"no subclass marker",
       {{100, "AcDbBlockStretchAction"}},
       Pzen::eBadDxfData,
       0.0,
       1.0,
       {},
       {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = pzMakeCounted<PzDbBlockPolarStretchAction>();
    read->setSelectionNodeIds({9});
    PzDbAsciiDxfFiler reader(dxfTextOfItems(joined({base, c.section})), &database);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    // Exact comparison works because 0, 0.5, 1 and 2 have exact binary forms.
    EXPECT_EQ(read->angleOffset(), c.angleOffset);
    EXPECT_EQ(read->distanceMultiplier(), c.multiplier);
    PzArray<PzDbBlockStretchNodeItem> nodes;
    read->getNodeSelection(nodes);
    EXPECT_EQ(nodes, c.nodes);
    PzArray<unsigned> ids;
    read->selectionNodeIds(ids);
    EXPECT_EQ(ids, c.nodeIds);
  }
}

} // namespace
