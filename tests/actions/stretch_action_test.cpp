// The stretch action on a real drawing: a linear parameter stretching a
// rectangle's right side through the reference's representation context
// (lines, a polyline strip with the associative hatch it bounds, a circle
// inside the frame, a dimension), the parameters of its selections, and
// its DWG and DXF data with the reader statuses.
#include "actions/stretch_action.h"

#include "framework/eval_graph.h"
#include "parameters/linear_parameter.h"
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

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using Points = std::vector<PzGePoint3d>;

// The block's rectangle is 10 wide, so a distance of 15 means a displacement of 5 along X and a
// distance of 7 means -3. Tests change the action on the definition first and then ask for a
// context, because the stretched geometry is read from the context's copies and not from the
// definition.
class StretchAction : public RegisteredModuleClasses {
protected:
  void SetUp() override { build(); }

  /// A new drawing of the block, the action's selections set.
  void build() {
    block = std::make_unique<StretchBlock>();
    PzSmartPtr<PzDbBlockStretchAction> action = block->openAction();
    // The left side is missing from the selection and therefore stays put. The hatch and the
    // circle are in it but have no index list below, so one follows its boundary and the other
    // moves whole.
    action->setSelectionSet({block->bottom, block->right, block->top, block->strip, block->hatch,
                             block->circle, block->dimension});
    // Each item pairs an entity with the stretch points that move. A line has points 0 and 1, so
    // index 7 for the bottom names no point and must be dropped without losing index 1. The top
    // runs from right to left, which makes its right end point 0; points 1 and 2 of the strip are
    // its two right corners.
    action->setEntitySelection({{block->bottom, {1, 7}},
                                {block->right, {0, 1}},
                                {block->top, {0}},
                                {block->strip, {1, 2}},
                                {block->dimension, {1}}});
    action->setStretchFrame({{8, -3}, {12, -3}, {12, 9}, {8, 9}});
  }

  /// The stretch points of every entity's copy after the distance became
  /// `distance`.
  std::map<PzDbObjectId, Points> stretchedTo(double distance) {
    PzDbBlockRepresentationContext* context = block->freshContext();
    EXPECT_TRUE(block->setDistance(context, distance));
    std::map<PzDbObjectId, Points> points;
    for (const PzDbObjectId& id : {block->bottom, block->right, block->top, block->left,
                                   block->strip, block->hatch, block->circle, block->dimension})
      points[id] = stretchPointsOf(*StretchBlock::copyOf(context, id));
    return points;
  }

  std::unique_ptr<StretchBlock> block;
};

TEST_F(StretchAction, StretchesTheRightSideAndTheHatchFollows) {
  std::map<PzDbObjectId, Points> points = stretchedTo(15.0);
  struct Case {
    const char* name;
    PzDbObjectId id;
    Points expected;
  };
  // The displacement is 15 - 10 = 5. The dimension's four points are its two extension line
  // origins, its dimension line point and its text: index 1 takes the second from x = 10 to 15,
  // while the line point at x = 5 and the text at x = 0 stay.
  const Case cases[] = {
      {"bottom, the index beyond its points dropped", block->bottom, {{0, 0, 0}, {15, 0, 0}}},
      {"right side, wholly inside", block->right, {{15, 0, 0}, {15, 5, 0}}},
      {"top", block->top, {{15, 5, 0}, {0, 5, 0}}},
      {"left side, not selected", block->left, {{0, 5, 0}, {0, 0, 0}}},
      {"strip", block->strip, {{0, 6, 0}, {15, 6, 0}, {15, 8, 0}, {0, 8, 0}}},
      {"the hatch follows the strip", block->hatch, {{0, 6, 0}, {15, 6, 0}, {15, 8, 0}, {0, 8, 0}}},
      {"circle, moved whole", block->circle, {{15, 2.5, 0}}},
      {"dimension, stretched at its second point",
       block->dimension,
       {{0, -1, 0}, {15, -1, 0}, {5, -2, 0}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(points[c.id], c.expected);
  }
  // The definition stays as it was.
  expectNear(stretchPointsOf(*pzdbSafeOpen<PzDbEntity>(block->right, PzDb::kForRead)),
             Points{{10, 0, 0}, {10, 5, 0}});
}

TEST_F(StretchAction, ThroughTheReferencesPropertyTheRightSideMoves) {
  PzArray<PzDbDynBlockReferenceProperty> properties;
  PzDbDynBlockReference(block->referenceId()).getBlockProperties(properties);
  ASSERT_FALSE(properties.isEmpty());
  // Property 0 is the distance in this block; setting it to 15 has to give the same right side and
  // hatch as setting the distance in a context directly.
  ASSERT_EQ(properties[0].setValue(PzDbEvalVariant(15.0)), Pzen::eOk);
  auto reference = pzdbSafeOpen<PzDbBlockReference>(block->referenceId(), PzDb::kForRead);
  PzDbBlockRepresentationContext* context = pzdyn::representationContextFor(reference.get());
  ASSERT_TRUE(context);
  expectNear(stretchPointsOf(*StretchBlock::copyOf(context, block->right)),
             Points{{15, 0, 0}, {15, 5, 0}});
  expectNear(stretchPointsOf(*StretchBlock::copyOf(context, block->hatch)),
             Points{{0, 6, 0}, {15, 6, 0}, {15, 8, 0}, {0, 8, 0}});
}

TEST_F(StretchAction, AHatchThatIsNotAssociativeIsMovedWhole) {
  {
    auto hatch = pzdbSafeOpen<PzDbHatch>(block->hatch, PzDb::kForWrite);
    ASSERT_EQ(hatch->setAssociative(false), Pzen::eOk);
  }
  // A hatch without its link to the strip has no boundary to follow, and having no index list it
  // moves as one piece: 12 - 10 = 2 is added to every x, so its left edge leaves 0 for 2 and its
  // width stays 10.
  expectNear(stretchedTo(12.0)[block->hatch], Points{{2, 6, 0}, {12, 6, 0}, {12, 8, 0}, {2, 8, 0}});
}

TEST_F(StretchAction, TheFrameAndAShorterDistanceStretchTheOtherWay) {
  PzSmartPtr<PzDbBlockStretchAction>(block->openAction())->setStretchFrame({{0, 0}});
  // 7 - 10 = -3, so the right side goes from x = 10 to x = 7 and the strip's hatch narrows from 10
  // to 7 with its left edge held at 0.
  std::map<PzDbObjectId, Points> points = stretchedTo(7.0);
  expectNear(points[block->right], Points{{7, 0, 0}, {7, 5, 0}});
  expectNear(points[block->hatch], Points{{0, 6, 0}, {7, 6, 0}, {7, 8, 0}, {0, 8, 0}});
  expectNear(points[block->circle], Points{{7, 2.5, 0}});
}

TEST_F(StretchAction, SettingsShapeTheDisplacement) {
  struct Case {
    const char* name;
    PzDbBlockAction::PzDbBlockActionXYType type;
    double multiplier;
    double angle;
    PzGePoint3d circle;
  };
  // Starting from a change of (5, 0) and a circle at (10, 2.5): a multiplier of 2 gives (10, 0)
  // and the circle lands at x = 20; keeping Y alone gives (0, 0) and it stays; a turn by pi / 2
  // gives (0, 5) and it lands at y = 7.5. The circle shows the displacement directly, as it moves
  // whole.
  const Case cases[] = {
      {"doubled", PzDbBlockAction::kXY, 2.0, 0.0, {20, 2.5, 0}},
      {"Y only of an X change", PzDbBlockAction::kY, 1.0, 0.0, {10, 2.5, 0}},
      {"turned a quarter", PzDbBlockAction::kXY, 1.0, std::numbers::pi / 2, {10, 7.5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new drawing for each case keeps the distance and the settings of the case before out of
    // this one.
    build();
    {
      PzSmartPtr<PzDbBlockStretchAction> action = block->openAction();
      action->setDistanceType(c.type);
      action->setDistanceMultiplier(c.multiplier);
      action->setAngleOffset(c.angle);
    }
    expectNear(stretchedTo(15.0)[block->circle], Points{c.circle});
  }
}

TEST_F(StretchAction, UntaggedAndUnlistedCopiesAreLeftAlone) {
  // A listed entity of another block has no copy here, and takes no other
  // entity's item.
  const PzDbObjectId stray = block->drawing().addBlock(L"STRAY");
  {
    PzSmartPtr<PzDbBlockStretchAction> action = block->openAction();
    // The new list replaces the one from build(). The right side is listed twice to tell the items
    // apart: {0, 1} moves both ends to x = 15, whereas {1} would leave the start at (10, 0). The
    // stray item comes first, so a lookup that went by position would hand its indices to the
    // wrong entity.
    action->setEntitySelection(
        {{stray, {0, 1}}, {block->right, {0, 1}}, {block->right, {1}}, {block->top, {0}}});
  }
  std::map<PzDbObjectId, Points> points = stretchedTo(15.0);
  // The first item of a tag wins.
  expectNear(points[block->right], Points{{15, 0, 0}, {15, 5, 0}});
  expectNear(points[block->top], Points{{15, 5, 0}, {0, 5, 0}});
  // The bottom is no longer listed: it moves whole with the selection.
  expectNear(points[block->bottom], Points{{5, 0, 0}, {15, 0, 0}});
}

TEST_F(StretchAction, ElementsOfTheSelectionsMoveExceptTheStartNode) {
  // A second parameter in the plain selection moves whole; the driving one
  // listed in the node selection started the edit and is not moved again.
  auto label = pzMakeCounted<PzDbBlockLinearParameter>();
  for (auto set :
       {&PzDbBlock2PtParameter::setBasePoint, &PzDbBlock2PtParameter::setUpdatedBasePoint})
    (label.get()->*set)(PzGePoint3d(10, 3, 0));
  for (auto set : {&PzDbBlock2PtParameter::setEndPoint, &PzDbBlock2PtParameter::setUpdatedEndPoint})
    (label.get()->*set)(PzGePoint3d(12, 3, 0));
  const unsigned labelId =
      PzDbEvalGraphShadow(block->drawing().graphOf(block->definitionId(), PzDb::kForWrite).get())
          .addNode(label.get());
  {
    PzSmartPtr<PzDbBlockStretchAction> action = block->openAction();
    // Setting a selection replaces it, so the present one is read, extended and put back; the
    // entities from build() stay selected.
    PzArray<PzDbObjectId> selection = action->getSelectionSet();
    selection.append(label->objectId());
    action->setSelectionSet(selection);
    // Index 1 is the driving parameter's end point. The edit has already put it at x = 15;
    // applying the displacement of 5 once more would give 20, which the last check rules out.
    action->setNodeSelection({{block->parameterId, {1}}});
  }
  label = nullptr;
  PzDbBlockRepresentationContext* context = block->freshContext();
  ASSERT_TRUE(block->setDistance(context, 15.0));
  auto* moved = PzDbBlockLinearParameter::cast(context->getGraphNode(labelId).get());
  expectNear(moved->basePoint(), PzGePoint3d(15, 3, 0));
  expectNear(moved->endPoint(), PzGePoint3d(17, 3, 0));
  auto* driving = PzDbBlockLinearParameter::cast(context->getGraphNode(block->parameterId).get());
  expectNear(driving->endPoint(), PzGePoint3d(15, 0, 0));
}

TEST_F(StretchAction, MissingPiecesFailBeforeAnythingMoves) {
  // Connection 0 carries the X displacement; pointing it at node 0 leaves the action without a
  // source for it, while the Y connection stays as it was.
  PzSmartPtr<PzDbBlockStretchAction>(block->openAction())
      ->setConnections(PzDbConnectionPoint(0, L"", L"DeltaX", PzDb::kDwgReal), 0);
  PzDbBlockRepresentationContext* context = block->freshContext();
  EXPECT_FALSE(block->setDistance(context, 15.0));
  expectNear(stretchPointsOf(*StretchBlock::copyOf(context, block->right)),
             Points{{10, 0, 0}, {10, 5, 0}});
}

TEST(StretchIndices, TrimKeepsTheIndicesOfPointsThatExist) {
  // With two points the valid indices are 0 and 1: 7 is past the end and -1 is below zero, so both
  // go. The repeated 1 stays, and so does the order.
  PzArray<int> indices{0, 1, 7, -1, 1};
  pzdyn::trimStretchIndices(indices, 2);
  EXPECT_EQ(indices, (PzArray<int>{0, 1, 1}));
}

// ---------------------------------------------------------------------------
// Filing

class StretchActionFiling : public RegisteredModuleClasses {
protected:
  static PzSmartPtr<PzDbBlockStretchAction> configured(PzDbDatabase& database) {
    auto action = pzMakeCounted<PzDbBlockStretchAction>();
    action->setConnections(PzDbConnectionPoint(4, L"EndXDelta", L"DeltaX", PzDb::kDwgReal), 0);
    action->setConnections(PzDbConnectionPoint(4, L"EndYDelta", L"DeltaY", PzDb::kDwgReal), 1);
    action->setStretchFrame({{1, 2}, {3, 4}});
    PzDbObjectId lineId;
    EXPECT_EQ(database.addPzDbObject(lineId, pzMakeCounted<PzDbLine>().get()), Pzen::eOk);
    // The second item repeats the line with an empty index list, so the data must carry an item
    // without indices and keep both items apart, in order. Node 7 need not exist, as the action is
    // filed outside a graph.
    action->setEntitySelection({{lineId, {0, 1}}, {lineId, {}}});
    action->setNodeSelection({{7, {3}}});
    action->setDistanceMultiplier(2.5);
    action->setAngleOffset(0.25);
    action->setDistanceType(PzDbBlockAction::kY);
    return action;
  }
  static void expectSame(const PzDbBlockStretchAction& read, const PzDbBlockStretchAction& filed) {
    PzArray<PzDbBlockStretchEntityItem> entities, filedEntities;
    PzArray<PzDbBlockStretchNodeItem> nodes, filedNodes;
    read.getEntitySelection(entities);
    filed.getEntitySelection(filedEntities);
    read.getNodeSelection(nodes);
    filed.getNodeSelection(filedNodes);
    EXPECT_EQ(entities, filedEntities);
    EXPECT_EQ(nodes, filedNodes);
    EXPECT_EQ(read.stretchFrame(), filed.stretchFrame());
    EXPECT_EQ(read.distanceMultiplier(), filed.distanceMultiplier());
    EXPECT_EQ(read.angleOffset(), filed.angleOffset());
    EXPECT_EQ(read.distanceType(), filed.distanceType());
    for (int index : {0, 1}) {
      PzDbConnectionPoint a, b;
      read.getConnections(a, index);
      filed.getConnections(b, index);
      EXPECT_EQ(a.nodeId, b.nodeId);
      EXPECT_EQ(a.sourceName, b.sourceName);
    }
  }
  PzDbDatabase database;
};

TEST_F(StretchActionFiling, RoundTripsThroughDwgAndDxf) {
  PzSmartPtr<PzDbBlockStretchAction> filed = configured(database);
  {
    auto read = pzMakeCounted<PzDbBlockStretchAction>();
    expectDwgRoundTrip(filed.get(), read.get(), PzDb::kCopyFiler, &database);
    expectSame(*read, *filed);
  }
  auto read = pzMakeCounted<PzDbBlockStretchAction>();
  // A frame already in place shows that reading replaces it: appending would leave three points
  // instead of two.
  read->setStretchFrame({{9, 9}});
  PzDbAsciiDxfFiler reader(dxfTextOf(filed.get()), &database);
  ASSERT_EQ(read->dxfInFields(&reader), Pzen::eOk);
  expectSame(*read, *filed);
}

TEST_F(StretchActionFiling, DwgDataCutShortChangeNothing) {
  PzSmartPtr<PzDbBlockStretchAction> filed = configured(database);
  expectCutSectionsRefused<PzDbBlockAction>(
      filed.get(),
      [] {
        auto read = pzMakeCounted<PzDbBlockStretchAction>();
        // The point (9, 9) does not occur in the filed frame, so finding it after a refused read
        // means that no part of the filed frame was stored.
        read->setStretchFrame({{9, 9}});
        return read;
      },
      [](const PzDbBlockStretchAction* read) {
        EXPECT_EQ(read->stretchFrame(), (PzArray<PzGePoint2d>{{9, 9}}));
      },
      PzDb::kCopyFiler, &database);
}

TEST_F(StretchActionFiling, DxfRunsThatEndEarlyKeepWhatFollows) {
  const DxfItems base = joined({defaultHostDxfItems(), defaultExpressionDxfItems(),
                                defaultElementDxfItems(), defaultActionDxfItems()});
  struct Case {
    const char* name;
    DxfItems section;
    Pzen::ErrorStatus status;
    PzArray<PzGePoint2d> frame;
    int entityItems;
    PzArray<PzDbBlockStretchNodeItem> nodes;
    PzDbBlockAction::PzDbBlockActionXYType type;
  };
  // Code 72 counts frame points, 75 node items and 76 the indices of one node item. In the first
  // case 72 promises two points but one pair arrives before 75: the frame is {1, 2} and 75 is
  // still read as the node count. In the second, 76 promises three indices, but 95 after the first
  // one opens node 9. Code 280 is the distance type: 1 gives kX, 2 gives kY and 3 is refused.
  const Case cases[] = {
      {"a short frame run before the node items",
       {{100, "AcDbBlockStretchAction"},
        {72, "2"},
        {1011, "1"},
        {1021, "2"},
        {75, "1"},
        {95, "8"},
        {76, "2"},
        {94, "1"},
        {94, "0"}},
       Pzen::eOk,
       {{1, 2}},
       0,
       {{8, {1, 0}}},
       PzDbBlockAction::kXY},
      {"a short index list before the next item",
       {{100, "AcDbBlockStretchAction"},
        {75, "2"},
        {95, "8"},
        {76, "3"},
        {94, "1"},
        {95, "9"},
        {76, "0"},
        {280, "1"}},
       Pzen::eOk,
       {},
       0,
       {{8, {1}}, {9, {}}},
       PzDbBlockAction::kX},
      {"a full run leaves the item after it",
       {{100, "AcDbBlockStretchAction"}, {75, "1"}, {95, "8"}, {76, "0"}, {280, "2"}},
       Pzen::eOk,
       {},
       0,
       {{8, {}}},
       PzDbBlockAction::kY},
      {"no subclass marker",
       {{100, "AcDbBlockMoveAction"}},
       Pzen::eBadDxfData,
       {{9, 9}},
       0,
       {},
       PzDbBlockAction::kXY},
      {"a distance type out of range",
       {{100, "AcDbBlockStretchAction"}, {72, "0"}, {280, "3"}},
       Pzen::eBadDxfData,
       {{9, 9}},
       0,
       {},
       PzDbBlockAction::kXY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = pzMakeCounted<PzDbBlockStretchAction>();
    // Accepted data without code 72 empty this frame, while refused data leave it, even when, as
    // in the last case, a count of 0 was read before the bad type.
    read->setStretchFrame({{9, 9}});
    PzDbAsciiDxfFiler reader(dxfTextOfItems(joined({base, c.section})), &database);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    EXPECT_EQ(read->stretchFrame(), c.frame);
    PzArray<PzDbBlockStretchEntityItem> entities;
    read->getEntitySelection(entities);
    EXPECT_EQ(entities.length(), c.entityItems);
    PzArray<PzDbBlockStretchNodeItem> nodes;
    read->getNodeSelection(nodes);
    EXPECT_EQ(nodes, c.nodes);
    EXPECT_EQ(read->distanceType(), c.type);
  }
}

TEST_F(StretchActionFiling, HistoryIsNotRequired) {
  EXPECT_FALSE(implOf<PzDbBlockStretchActionImpl>(pzMakeCounted<PzDbBlockStretchAction>().get())
                   ->historyRequired());
}

} // namespace
