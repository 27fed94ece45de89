// The property-change road on a real drawing: the "DOOR" block of the
// fixture, whose linear parameter "Width" drives a move action on the
// right-hand lines, inserted twice. A new width moves exactly the selected
// lines of a fresh "*U" copy by the snapped change and leaves the
// definition and the other reference alone; refusals and failures leave
// the reference as it was; undo and redo give the drawing back exactly.
// Beside it: the property's value class, the history entry, the array
// pass, the history decision and the tools and service property questions.
#include "references/reference_property.h"

#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "pzdb/dictionary.h"
#include "pzdb/dyn_blocks_tools.h"
#include "pzdb/services.h"
#include "references/definition_history.h"
#include "references/dyn_block_reference.h"
#include "references/dyn_blocks_service.h"
#include "references/dyn_blocks_tools.h"
#include "references/representation_context.h"
#include "support/drawing_state.h"
#include "support/module/door_references.h"
#include "support/module/edited_reference.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using ::testing::IsEmpty;

// Tests that edit one reference use the fixture's shared drawing, where first and second show the
// same definition, so second serves as the untouched control. Tables that need an unedited block
// for each row build their own DynamicBlockDrawing and DoorBlock inside the loop instead.
class PropertyRoad : public DoorReferences {
protected:
  /// The lines of the drawn definition with the right-hand ones moved by dx.
  std::vector<PzGePoint3d> expectedStarts(double dx) const {
    // The order matters, because the list is compared with lineStarts: first the line at the
    // origin, which the move action does not select, then the right-hand lines stacked at y = 0, 1
    // and so on. With the width of 90 and dx = 30 they stand at x = 120.
    std::vector<PzGePoint3d> starts{PzGePoint3d(0, 0, 0)};
    for (int i = 0; i < static_cast<int>(door->rightLineIds.size()); ++i)
      starts.emplace_back(DoorBlock::kWidth + dx, i, 0);
    return starts;
  }
  // Reads the stored data through the reference's dictionaries, not through the cached context, so
  // a test can tell what was written to the drawing from what is only held in memory. It answers
  // null when the reference has no cache dictionary yet.
  static PzSmartPtr<PzDbDictionary> dataDictionary(const PzDbObjectId& referenceId) {
    auto reference = pzdbSafeOpen<PzDbBlockReference>(referenceId, PzDb::kForRead);
    PzSmartPtr<PzDbDictionary> cache = pzdyn::openAppDataCache(reference.get(), PzDb::kForRead);
    return cache ? PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(
                       cache.get(), kEnhancedBlockDataKey, PzDb::kForRead)
                 : nullptr;
  }
};

// Each property carries the reference it was read from as its blockId, and that id is what later
// value and write calls go by. The plain-reference test below relies on this when it redirects a
// property.
TEST_F(PropertyRoad, ListsTheParametersPropertiesWithTheirValues) {
  PzArray<PzDbDynBlockReferenceProperty> properties = propertiesOf(first);
  ASSERT_EQ(properties.length(), 2);
  EXPECT_EQ(properties[0].propertyName(), L"Width");
  EXPECT_EQ(properties[0].propertyType(), PzDb::kDwgReal);
  EXPECT_EQ(properties[0].unitsType(), PzDbBlkParamPropertyDescriptor::kDistance);
  EXPECT_EQ(properties[0].blockId(), first);
  EXPECT_EQ(doubleOf(properties[0].value()), DoorBlock::kWidth);
  EXPECT_EQ(properties[1].propertyName(), L"Origin");
  EXPECT_EQ(properties[1].propertyType(), PzDb::kDwg3Real);
  // The array starts with one element to prove that the call replaces the content: an append would
  // give a length of 4, not 3.
  PzArray<PzDbEvalVariant> allowed{PzDbEvalVariant(L"replaced")};
  ASSERT_EQ(properties[0].getAllowedValues(allowed), Pzen::eOk);
  ASSERT_EQ(allowed.length(), 3);
  EXPECT_EQ(doubleOf(allowed[2]), 120.0);
}

// Checks the three places an edit could touch: the block first now shows, the definition, and the
// block second shows. Only the first may differ, and it must be an anonymous record of its own.
TEST_F(PropertyRoad, SetValueMovesTheSelectedLinesOfAFreshCopy) {
  ASSERT_EQ(property(first, L"Width").setValue(PzDbEvalVariant(120.0)), Pzen::eOk);
  const PzDbObjectId shown = shownBlock(first);
  ASSERT_NE(shown, door->definitionId);
  EXPECT_TRUE(pzdbSafeOpen<PzDbBlockTableRecord>(shown, PzDb::kForRead)->isAnonymous());
  expectStarts(lineStarts(shown), expectedStarts(30.0));
  expectStarts(lineStarts(door->definitionId), expectedStarts(0.0));
  EXPECT_EQ(shownBlock(second), door->definitionId);
  EXPECT_EQ(doubleOf(property(first, L"Width").value()), 120.0);
  EXPECT_EQ(doubleOf(property(second, L"Width").value()), DoorBlock::kWidth);
  PzSmartPtr<PzDbDictionary> data = dataDictionary(first);
  ASSERT_TRUE(data);
  // The instance data lies under the parameter's node id written as a decimal number, the key form
  // in which a later context finds it again.
  EXPECT_TRUE(data->has(PzString::format(L"%u", door->parameterId)));
}

TEST_F(PropertyRoad, ValuesOutsideTheSetAreSnappedAndRefusedOnesChangeNothing) {
  struct Case {
    const char* name;
    PzDbEvalVariant value;
    Pzen::ErrorStatus status;
    double width; // the width shown after the write
  };
  // The allowed widths are 60, 90 and 120, and a written number goes to the nearest. 110 is 10
  // from 120 and 20 from 90, so it becomes 120, and 70 becomes 60. 100 becomes 90, the width
  // already shown, so the write is refused as no change. A negative number, a text and an empty
  // value are refused as well.
  const Case cases[] = {
      {"snapped up", PzDbEvalVariant(110.0), Pzen::eOk, 120.0},
      {"snapped down", PzDbEvalVariant(70.0), Pzen::eOk, 60.0},
      {"snapped to the width it has", PzDbEvalVariant(100.0), Pzen::ePropertyNotApplied, 90.0},
      {"negative", PzDbEvalVariant(-5.0), Pzen::ePropertyNotApplied, 90.0},
      {"a text", PzDbEvalVariant(L"wide"), Pzen::ePropertyNotApplied, 90.0},
      {"empty", PzDbEvalVariant(), Pzen::ePropertyNotApplied, 90.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A drawing for each row keeps the starting width at 90. After an accepted write, the row
    // "snapped to the width it has" would otherwise compare against 120 or 60.
    DynamicBlockDrawing own;
    DoorBlock block(own, 2);
    const PzDbObjectId reference = own.addReference(block.definitionId);
    EXPECT_EQ(property(reference, L"Width").setValue(c.value), c.status);
    EXPECT_EQ(doubleOf(property(reference, L"Width").value()), c.width);
    // A refused write must leave no trace at all: the reference still shows the definition itself,
    // with no anonymous copy made, and its data dictionary is either missing or without entries.
    if (c.status != Pzen::eOk || c.width == DoorBlock::kWidth) {
      EXPECT_EQ(shownBlock(reference), block.definitionId);
      EXPECT_FALSE(dataDictionary(reference) && dataDictionary(reference)->numEntries() > 0);
    }
    // The context is cached on the reference, so it is dropped here, while the drawing it points
    // into still exists; own goes away at the end of this pass.
    clearBlockRepresentationContext(
        pzdbSafeOpen<PzDbBlockReference>(reference, PzDb::kForWrite).get());
  }
}

TEST_F(PropertyRoad, AFailedEvaluationPutsTheReferenceBackOnItsBlock) {
  // The successful first edit puts the reference on a copy. The failure below must then bring it
  // back to that copy and to width 120, which differs from falling back to the definition and 90.
  ASSERT_EQ(property(first, L"Width").setValue(PzDbEvalVariant(120.0)), Pzen::eOk);
  const PzDbObjectId copy = shownBlock(first);
  {
    // The move action now reads a node the graph does not hold.
    PzSmartPtr<PzDbEvalGraph> graph = drawing.graphOf(door->definitionId, PzDb::kForWrite);
    PzSmartPtr<PzDbBlockMoveAction> move(
        PzDbEvalGraphShadow(graph.get()).getNode(door->moveId, PzDb::kForWrite));
    PzDbConnectionPoint record;
    move->getConnections(record, 0);
    // Only the first connection of the move action is redirected. The parameter itself stays
    // intact, so the width can still be read and the write fails only when the action is
    // evaluated.
    record.nodeId = 9999;
    move->setConnections(record, 0);
  }
  auto reference = pzdbSafeOpen<PzDbBlockReference>(first, PzDb::kForWrite);
  // The cached context was made before the definition's graph was changed. Dropping it makes the
  // next property call build its working state from the changed graph, without which the
  // evaluation would not meet the broken connection.
  clearBlockRepresentationContext(reference.get());
  // Letting go of the pointer closes the reference, which is open for write here, before setValue
  // has to open it itself.
  reference = nullptr;
  EXPECT_EQ(property(first, L"Width").setValue(PzDbEvalVariant(60.0)), Pzen::ePropertyNotApplied);
  EXPECT_EQ(shownBlock(first), copy);
  expectStarts(lineStarts(copy), expectedStarts(30.0));
  EXPECT_EQ(doubleOf(property(first, L"Width").value()), 120.0);
  // Walks the block table and counts the anonymous records. The one expected is the copy of the
  // first edit; a copy left behind by the failed second edit would make it two.
  int anonymousBlocks = 0;
  auto table = pzdbSafeOpen<PzDbBlockTable>(drawing.database().blockTableId(), PzDb::kForRead);
  for (auto it = table->newIterator(); !it->done(); it->step()) {
    PzDbObjectId id;
    ASSERT_EQ(it->getRecordId(id), Pzen::eOk);
    anonymousBlocks += pzdbSafeOpen<PzDbBlockTableRecord>(id, PzDb::kForRead)->isAnonymous();
  }
  EXPECT_EQ(anonymousBlocks, 1);
}

// A reference that has its representation entry but no data yet: the
// property read first makes a context without storage; the write then
// makes the storage, so a context made afresh reads the value back.
TEST_F(PropertyRoad, AWriteAfterAReadStoresItsInstanceData) {
  (void)drawing.addRepresentationData(first, door->definitionId);
  // This read is what caches the context while no storage exists. Without it the write would make
  // its own context and the order under test, read first and write later, would not occur.
  EXPECT_EQ(doubleOf(property(first, L"Width").value()), DoorBlock::kWidth);
  ASSERT_EQ(property(first, L"Width").setValue(PzDbEvalVariant(120.0)), Pzen::eOk);
  PzSmartPtr<PzDbDictionary> data = dataDictionary(first);
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->has(PzString::format(L"%u", door->parameterId)));
  data = nullptr;
  // With the cached context gone, the last check can get 120 only from the dictionaries in the
  // drawing. The data dictionary was released just before, so nothing of the storage is still held
  // open.
  clearBlockRepresentationContext(pzdbSafeOpen<PzDbBlockReference>(first, PzDb::kForWrite).get());
  EXPECT_EQ(doubleOf(property(first, L"Width").value()), 120.0);
}

TEST_F(PropertyRoad, ReadOnlyPropertyIsRefused) {
  PzDbDynBlockReferencePropertyImpl impl = property(first, L"Width").impl();
  // The flag is set on a copy of the property's data, not in the drawing. The write is therefore
  // refused on the strength of the descriptor the property value carries, although 120 is an
  // allowed width.
  impl.descriptor.readOnly = true;
  EXPECT_EQ(PzDbDynBlockReferenceProperty(impl).setValue(PzDbEvalVariant(120.0)),
            Pzen::ePropertyNotApplied);
  EXPECT_EQ(shownBlock(first), door->definitionId);
}

TEST_F(PropertyRoad, ASecondEditCopiesTheBlockTheReferenceShows) {
  ASSERT_EQ(property(first, L"Width").setValue(PzDbEvalVariant(120.0)), Pzen::eOk);
  const PzDbObjectId firstCopy = shownBlock(first);
  ASSERT_EQ(property(first, L"Width").setValue(PzDbEvalVariant(60.0)), Pzen::eOk);
  const PzDbObjectId secondCopy = shownBlock(first);
  EXPECT_NE(secondCopy, firstCopy);
  // The shift is measured from the definition's width, not from the copy the edit began with: the
  // lines stood at 120 in the first copy and stand at 60 now, which is 90 - 30. Adding the second
  // change to an unreset first one would miss this position.
  expectStarts(lineStarts(secondCopy), expectedStarts(-30.0));
  EXPECT_EQ(doubleOf(property(first, L"Width").value()), 60.0);
}

TEST_F(PropertyRoad, ScaledAndMirroredReferencesTakeWorldDistances) {
  struct Case {
    const char* name;
    PzGeScale3d scale;
    double written; // world units
    double moved;   // block units
  };
  // Values are in world units and the lines move in block units. At scale 2 a written 240 is 120
  // in the block, a move of 120 - 90 = 30. Mirroring has sx = -1, yet a distance has no sign, so
  // 60 stays 60 and the lines move by 60 - 90 = -30.
  const Case cases[] = {
      {"scale 2", PzGeScale3d(2, 2, 2), 240.0, 30.0},
      {"mirrored", PzGeScale3d(-1, 1, 1), 60.0, -30.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynamicBlockDrawing own;
    DoorBlock block(own, 2);
    const PzDbObjectId reference = own.addReference(block.definitionId);
    ASSERT_EQ(
        pzdbSafeOpen<PzDbBlockReference>(reference, PzDb::kForWrite)->setScaleFactors(c.scale),
        Pzen::eOk);
    PzDbDynBlockReferenceProperty width = property(reference, L"Width");
    PzArray<PzDbEvalVariant> allowed;
    ASSERT_EQ(width.getAllowedValues(allowed), Pzen::eOk);
    ASSERT_EQ(allowed.length(), 3);
    // The allowed values are scaled by the size of sx as well, so at scale 2 the list begins with
    // 120, and in the mirrored case it still begins with 60 and not -60.
    EXPECT_DOUBLE_EQ(doubleOf(allowed[0]), 60.0 * std::fabs(c.scale.sx));
    ASSERT_EQ(width.setValue(PzDbEvalVariant(c.written)), Pzen::eOk);
    EXPECT_DOUBLE_EQ(doubleOf(width.value()), c.written);
    std::vector<PzGePoint3d> starts = lineStarts(shownBlock(reference));
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_NEAR(starts[1].x, DoorBlock::kWidth + c.moved, 1e-9);
    EXPECT_NEAR(starts[0].x, 0.0, 1e-9);
    clearBlockRepresentationContext(
        pzdbSafeOpen<PzDbBlockReference>(reference, PzDb::kForWrite).get());
  }
}

TEST_F(PropertyRoad, UndoGivesTheDrawingBackAndRedoTheEdit) {
  PzDbDatabase& db = drawing.database();
  db.setUndoRecording(true);
  // The mark opens the undo step that the edit falls into. The state is taken after it, so one
  // undo has to lead back to exactly this point.
  db.undoMark();
  const DrawingState original = stateOf(db);
  ASSERT_EQ(property(first, L"Width").setValue(PzDbEvalVariant(120.0)), Pzen::eOk);
  const PzDbObjectId copy = shownBlock(first);
  const DrawingState edit = stateOf(db);
  // A second mark closes the edit's step before undo is called. The edited state was captured
  // earlier, because the redo check below compares with it.
  db.undoMark();
  ASSERT_EQ(db.undo(), Pzen::eOk);
  // Every object's filed data as before the edit: what the edit added is
  // erased, the reference shows its old block.
  EXPECT_THAT(changesFrom(original, stateOf(db)), IsEmpty());
  EXPECT_EQ(shownBlock(first), door->definitionId);
  // Undoing the making of the copy may show in two ways, an id marked as erased or a record that
  // no longer opens, and the test accepts either.
  EXPECT_TRUE(copy.isErased() || !pzdbOpen<PzDbBlockTableRecord>(copy, PzDb::kForRead));
  // This read goes through the property again after the undo, so it also shows that no context
  // with the undone width of 120 is still answering.
  EXPECT_EQ(doubleOf(property(first, L"Width").value()), DoorBlock::kWidth);
  ASSERT_EQ(db.redo(), Pzen::eOk);
  EXPECT_THAT(changesFrom(edit, stateOf(db)), IsEmpty());
  EXPECT_EQ(shownBlock(first), copy);
  expectStarts(lineStarts(copy), expectedStarts(30.0));
}

TEST_F(PropertyRoad, ValueIsEmptyOnceTheContextIsDropped) {
  PzDbDynBlockReferenceProperty width = property(first, L"Width");
  // The property value outlives the context and only holds ids and a descriptor. Without a context
  // its value reads as empty, it counts as visible and it has no parameter to offer; the write
  // below makes a new context, after which the same object reads 60.
  clearBlockRepresentationContext(pzdbSafeOpen<PzDbBlockReference>(first, PzDb::kForWrite).get());
  EXPECT_TRUE(width.value().isEmpty());
  EXPECT_TRUE(width.visibleInCurrentVisibilityState());
  EXPECT_FALSE(width.impl().propertyParameter());
  ASSERT_EQ(width.setValue(PzDbEvalVariant(60.0)), Pzen::eOk);
  EXPECT_EQ(doubleOf(width.value()), 60.0);
}

TEST_F(PropertyRoad, APlainReferenceHasNoPropertiesAndRefusesWrites) {
  const PzDbObjectId plain = drawing.addReference(drawing.addBlock(L"PLAIN"));
  EXPECT_TRUE(propertiesOf(plain).isEmpty());
  // A plain reference offers no property to start from, so one is taken from the door reference
  // and pointed elsewhere. The two refusals differ: a reference without dynamic data gives
  // ePropertyNotApplied, while an id that is no block reference fails with eNotThatKindOfClass.
  PzDbDynBlockReferencePropertyImpl impl = property(first, L"Width").impl();
  impl.blockReferenceId = plain;
  EXPECT_EQ(PzDbDynBlockReferenceProperty(impl).setValue(PzDbEvalVariant(60.0)),
            Pzen::ePropertyNotApplied);
  impl.blockReferenceId = door->definitionId; // not a block reference
  EXPECT_EQ(PzDbDynBlockReferenceProperty(impl).setValue(PzDbEvalVariant(60.0)),
            Pzen::eNotThatKindOfClass);
}

// ---------------------------------------------------------------------------
// The property as a value

TEST(ReferenceProperty, CopiesCompareEqualAndPropertyTypesMapGroupCodes) {
  PzDbDynBlockReferencePropertyImpl impl;
  impl.nodeId = 7;
  impl.descriptor.propertyName = L"Width";
  PzDbDynBlockReferenceProperty a(impl);
  PzDbDynBlockReferenceProperty b(a);
  EXPECT_TRUE(a == b);
  // Only the node id changes, from 7 to 8, while the name stays "Width", so equality has to look
  // further than the name.
  impl.nodeId = 8;
  PzDbDynBlockReferenceProperty c(impl);
  EXPECT_FALSE(a == c);
  c = a;
  EXPECT_TRUE(a == c);
  struct Case {
    int code;
    int units;
    PzDb::DwgDataType type;
  };
  // Without units the group code alone chooses the type, and codes with no counterpart give
  // kDwgNull. With a unit the value is a real number whatever the code: 70 is kDwgInt16 with units
  // 0 but kDwgReal with units 1.
  const Case cases[] = {
      {40, 0, PzDb::kDwgReal},    {90, 0, PzDb::kDwgInt32},
      {70, 0, PzDb::kDwgInt16},   {280, 0, PzDb::kDwgInt8},
      {1, 0, PzDb::kDwgText},     {11, 0, PzDb::kDwg3Real},
      {160, 0, PzDb::kDwgInt64},  {330, 0, PzDb::kDwgSoftPointerId},
      {-9999, 0, PzDb::kDwgNull}, {1000, 0, PzDb::kDwgNull},
      {70, 1, PzDb::kDwgReal},    {40, 1, PzDb::kDwgReal},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.code);
    impl.descriptor.propertyType = row.code;
    impl.descriptor.unitsType = row.units;
    EXPECT_EQ(PzDbDynBlockReferenceProperty(impl).propertyType(), row.type);
  }
  // The function writes its result only for a code it can map. For 1000 the caller's 42 stays, so
  // a caller must set a default before the call.
  int untouched = 42;
  pzdyn::propertyTypeOfGroupCode(untouched, 1000);
  EXPECT_EQ(untouched, 42);
}

// ---------------------------------------------------------------------------
// The history entry of a grip drag

TEST_F(PropertyRoad, HistoryEntryOfAGripDragIsInBlockCoordinates) {
  auto reference = pzdbSafeOpen<PzDbBlockReference>(first, PzDb::kForWrite);
  // The quarter turn makes world and block coordinates differ, so a drag passed on unconverted
  // would be noticed in the expected values.
  ASSERT_EQ(reference->setRotation(std::numbers::pi / 2), Pzen::eOk);
  PzDbBlockRepresentationContext* context = getRepresentationContext(reference.get(), false, true);
  ASSERT_TRUE(context);
  PzSmartPtr<PzDbBlockParameter> parameter(context->getGraphNode(door->parameterId));
  // Builds the value chain of a grip drag: the new distance under 40, the grip index under 90, the
  // drag vector under 11 and the name under 1. Without the name the chain ends after three items
  // and no longer counts as a grip drag.
  auto drag = [](int grip, bool withName) {
    return pzdbBuildChain({PzResBuf::newRb(40, 100.0), PzResBuf::newRb(90, std::int32_t(grip)),
                           PzResBuf::newRb(11, PzGePoint3d(10, 0, 0)),
                           withName ? PzResBuf::newRb(1, L"GRIPLOC") : nullptr});
  };
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> chain;
    std::int64_t node;
  };
  // The grip index picks a slot of the parameter, 0 for the base grip and 1 for the end grip. Slot
  // 2 exists but is empty, and 7 and -1 lie outside; all of these answer -1, as do chains that are
  // not a full grip drag.
  const Case cases[] = {
      {"end grip", drag(1, true), door->endGripId},
      {"base grip", drag(0, true), door->baseGripId},
      {"empty slot", drag(2, true), -1},
      {"grip index outside the slots", drag(7, true), -1},
      {"negative grip index", drag(-1, true), -1},
      {"without the name", drag(1, false), -1},
      {"a plain write", PzResBuf::newRb(40, 100.0), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzString name = L"untouched";
    PzSmartPtr<PzResBuf> value;
    EXPECT_EQ(pzdyn::makeHistoryEntry(reference, parameter, c.chain, name, value), c.node);
    // On -1 neither output may be written, so the caller's name and value stay as they were.
    if (c.node == -1) {
      EXPECT_EQ(name, L"untouched");
      EXPECT_FALSE(value);
      continue;
    }
    EXPECT_EQ(name, L"GRIPLOC");
    ASSERT_TRUE(value);
    // The reference is turned by +90 degrees, so going to block coordinates turns by -90: (10, 0,
    // 0) in the world becomes (0, -10, 0) in the block.
    EXPECT_NEAR(value->getPoint3d().x, 0.0, 1e-9);
    EXPECT_NEAR(value->getPoint3d().y, -10.0, 1e-9);
  }
}

// ---------------------------------------------------------------------------
// The history decision

TEST(DefinitionHistory, MoveOnlyGraphKeepsNoHistoryAndOneThatMovesAParameterDoes) {
  struct Case {
    const char* name;
    bool selectParameter;
    bool keeps;
  };
  const Case cases[] = {{"move of entities", false, false}, {"move of a parameter", true, true}};
  // This test has no fixture that registers the classes, so it does so itself before any block is
  // built, and takes them away again after the last drawing is gone.
  pzdyn::registerModuleClasses();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynamicBlockDrawing drawing;
    DoorBlock door(drawing, 1, c.selectParameter);
    const PzDbObjectId id = drawing.addReference(door.definitionId);
    auto reference = pzdbSafeOpen<PzDbBlockReference>(id, PzDb::kForWrite);
    // A reference that shows the definition itself keeps none, and caches nothing.
    EXPECT_FALSE(pzdyn::definitionKeepsHistory(reference));
    EXPECT_FALSE(pzdbSafeOpen<PzDbBlockTableRecord>(door.definitionId, PzDb::kForRead)
                     ->keepsHistoryComputed());
    reference = nullptr;
    {
      PzArray<PzDbDynBlockReferenceProperty> properties;
      PzDbDynBlockReference(id).getBlockProperties(properties);
      ASSERT_FALSE(properties.isEmpty());
      // The edit moves the reference onto an anonymous copy. Only then is the question decided
      // from the graph: a move action that selects a parameter means history is kept, one that
      // selects only entities means it is not.
      ASSERT_EQ(properties[0].setValue(PzDbEvalVariant(120.0)), Pzen::eOk);
    }
    reference = pzdbSafeOpen<PzDbBlockReference>(id, PzDb::kForWrite);
    EXPECT_EQ(pzdyn::definitionKeepsHistory(reference), c.keeps);
    auto definition = pzdbSafeOpen<PzDbBlockTableRecord>(door.definitionId, PzDb::kForRead);
    // The answer is remembered on the definition's record, not on the copy or the reference, so it
    // is the definition that is opened to check it.
    EXPECT_TRUE(definition->keepsHistoryComputed());
    EXPECT_EQ(definition->keepsHistoryValue(), c.keeps);
    clearBlockRepresentationContext(reference.get());
  }
  pzdyn::deleteModuleClasses();
}

// ---------------------------------------------------------------------------
// The tools extension's and the service's property operations

TEST_F(PropertyRoad, ToolsPropertyOperationsOnADynamicAndAPlainReference) {
  PzStaticRxObject<DynBlocksToolsImpl> tools;
  PzArray<PzDbDynBlockPropertyData> records;
  ASSERT_TRUE(tools.getBlockProperties(first, records, false));
  ASSERT_EQ(records.length(), 2);
  EXPECT_EQ(records[0].propertyName, L"Width");
  EXPECT_EQ(records[0].connectionName, L"UpdatedDistance");
  EXPECT_EQ(records[0].nodeId, static_cast<std::int32_t>(door->parameterId));
  EXPECT_EQ(records[0].allowedValues.length(), 3);
  unsigned nodeId = 0;
  // The records are self-contained: node id, value and write are all reached from the record and
  // the reference id in it, so the same record still works after its own write has moved the
  // reference to another block.
  EXPECT_TRUE(tools.getPropertyNodeId(records[0], nodeId));
  EXPECT_EQ(nodeId, door->parameterId);
  EXPECT_EQ(doubleOf(tools.getPropertyValue(records[0])), DoorBlock::kWidth);
  EXPECT_EQ(tools.setPropertyValue(records[0], PzDbEvalVariant(120.0)), Pzen::eOk);
  EXPECT_EQ(doubleOf(tools.getPropertyValue(records[0])), 120.0);
  EXPECT_EQ(tools.setPropertyValue(records[0], PzDbEvalVariant(-1.0)), Pzen::ePropertyNotApplied);

  PzArray<PzDbDynBlockPropertyDisplay> lines;
  auto reference = pzdbSafeOpen<PzDbBlockReference>(first, PzDb::kForRead);
  EXPECT_TRUE(tools.getDisplayProperties(reference.get(), lines));
  ASSERT_EQ(lines.length(), 1); // "Origin" is never displayed
  EXPECT_EQ(lines[0].name, L"Width");
  EXPECT_EQ(doubleOf(lines[0].value), 120.0);
  EXPECT_FALSE(lines[0].isFlip);

  PzDynBlocksSvrImpl service;
  unsigned serviceNode = 0;
  PzDbBlkParamPropertyDescriptor descriptor;
  PzDbDynBlockReferenceProperty width = property(first, L"Width");
  EXPECT_TRUE(service.getPropertyInfo(width, serviceNode, descriptor));
  EXPECT_EQ(serviceNode, door->parameterId);
  EXPECT_EQ(descriptor, width.impl().descriptor);
  EXPECT_TRUE(service.getPropertyParameter(width));

  const PzDbObjectId plain = drawing.addReference(drawing.addBlock(L"PLAIN"));
  // The array holds one record beforehand, so the length of 1 after the failed calls shows that a
  // failure neither clears nor fills it.
  PzArray<PzDbDynBlockPropertyData> kept{PzDbDynBlockPropertyData()};
  EXPECT_FALSE(tools.getBlockProperties(plain, kept, true));
  EXPECT_EQ(kept.length(), 1);
  EXPECT_FALSE(tools.getBlockProperties(PzDbObjectId(), kept, false));
  PzArray<PzDbDynBlockPropertyDisplay> none;
  auto plainReference = pzdbSafeOpen<PzDbBlockReference>(plain, PzDb::kForRead);
  // Having nothing to display is not a failure: a plain reference answers true with no lines, and
  // only a null reference answers false.
  EXPECT_TRUE(tools.getDisplayProperties(plainReference.get(), none));
  EXPECT_FALSE(tools.getDisplayProperties(nullptr, none));
  EXPECT_TRUE(none.isEmpty());
  PzDbDynBlockPropertyData onPlain = records[0];
  onPlain.blockReferenceId = plain;
  EXPECT_TRUE(tools.getPropertyValue(onPlain).isEmpty());
  EXPECT_EQ(tools.setPropertyValue(onPlain, PzDbEvalVariant(60.0)), Pzen::ePropertyNotApplied);
}

} // namespace
