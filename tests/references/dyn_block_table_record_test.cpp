// The dynamic block definition and the rebuild of its references after a
// redefinition, on real drawings: the "DOOR" block of the fixture (a block
// that keeps history: its move action also moves a second parameter) is
// inserted several times, each reference edited its own way, then redefined
// through the host with a wider frame while the module's redefinition
// callback is installed. Every edited reference shows a fresh copy of the
// new frame at its own width; the old copies are erased.
#include "references/dyn_block_table_record.h"

#include "pzdb/curves.h"
#include "pzdb/dictionary.h"
#include "references/definition_history.h"
#include "references/dyn_block_reference.h"
#include "references/module.h"
#include "references/reference_property.h"
#include "references/representation_context.h"
#include "support/module/door_block.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The module's callback is installed for each test, so redefining a block through the host
// rebuilds its references with no further call. Tests that call the update functions themselves
// take the callback out first.
class Redefinition : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    door.emplace(drawing, 2, true);
    setBlockRedefinitionCallback(&QV_DynBlocksModule::blockRedefinitionCallback);
  }
  void TearDown() override {
    // The callback is not owned by the fixture and would outlast it, so it is removed here. The
    // contexts are then cleared while the drawing still exists, as members are destroyed after
    // TearDown. References that cannot be opened are skipped.
    setBlockRedefinitionCallback(nullptr);
    for (const PzDbObjectId& id : references)
      if (auto reference = pzdbOpen<PzDbBlockReference>(id, PzDb::kForWrite))
        clearBlockRepresentationContext(reference.get());
  }

  // The id is kept so that TearDown can clear its context. References stand 200 apart, at x 0,
  // 200, 400 and so on, since the size is read before the new id is appended.
  PzDbObjectId addReference(const PzDbObjectId& recordId) {
    references.push_back(
        drawing.addReference(recordId, PzGePoint3d(200.0 * references.size(), 0, 0)));
    return references.back();
  }
  static PzDbDynBlockReferenceProperty width(const PzDbObjectId& referenceId) {
    PzArray<PzDbDynBlockReferenceProperty> properties;
    PzDbDynBlockReference(referenceId).getBlockProperties(properties);
    for (const PzDbDynBlockReferenceProperty& property : properties)
      if (property.propertyName() == L"Width")
        return property;
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // and the caller goes on with an empty property.
    ADD_FAILURE() << "no Width";
    return PzDbDynBlockReferenceProperty();
  }
  static double widthOf(const PzDbObjectId& referenceId) {
    double value = -1.0;
    EXPECT_EQ(width(referenceId).value().getValue(value), Pzen::eOk);
    return value;
  }
  /// A write of the width, as a property panel makes it.
  static Pzen::ErrorStatus writeWidth(const PzDbObjectId& referenceId, double value) {
    return width(referenceId).setValue(PzDbEvalVariant(value));
  }
  /// A drag of the end grip by dx, as the host's grip edit makes it.
  static Pzen::ErrorStatus dragEnd(const PzDbObjectId& referenceId, double dx) {
    // The chain carries the width after the drag as well as the displacement: from 90 with dx -30
    // it holds 60 and the point (-30, 0, 0). A plain write sends a bare number, and the history
    // records the two differently.
    PzSmartPtr<PzResBuf> chain = pzdbBuildChain(
        {PzResBuf::newRb(40, widthOf(referenceId) + dx), PzResBuf::newRb(90, std::int32_t{1}),
         PzResBuf::newRb(11, PzGePoint3d(dx, 0, 0)), PzResBuf::newRb(1, L"GRIPLOC")});
    PzDbEvalVariant value;
    value.setFromResBufChain(chain.get());
    return width(referenceId).setValue(value);
  }
  // Callers use the context after the reference opened here is closed again, so the pointer is
  // only borrowed.
  static PzDbBlockRepresentationContext* contextOf(const PzDbObjectId& referenceId) {
    auto reference = pzdbSafeOpen<PzDbBlockReference>(referenceId, PzDb::kForRead);
    return getRepresentationContext(reference.get(), false, true);
  }
  static PzDbObjectId shownBlock(const PzDbObjectId& referenceId) {
    return pzdbSafeOpen<PzDbBlockReference>(referenceId, PzDb::kForRead)->blockTableRecord();
  }
  /// The lines of the wider frame with the right-hand ones at `w`.
  std::vector<PzGePoint3d> widerFrameAt(double w) const {
    std::vector<PzGePoint3d> starts{PzGePoint3d(DoorBlock::kWiderLeftX, 0, 0)};
    // Every right-hand line but the last starts at x = w, one unit above the one before: three
    // lines give (w, 0) and (w, 1). Adding one to i, instead of taking one from the unsigned size,
    // keeps an empty list from wrapping round.
    for (std::size_t i = 0; i + 1 < door->rightLineIds.size(); ++i)
      starts.emplace_back(w, static_cast<double>(i), 0);
    // The last line keeps its distance from the right side: at w equal to kWidth it starts at
    // kWiderJambX, and at a w larger by 30 it starts 30 further right.
    starts.emplace_back(w + DoorBlock::kWiderJambX - DoorBlock::kWidth, 0, 0);
    return starts;
  }

  DynamicBlockDrawing drawing;
  std::optional<DoorBlock> door;
  std::vector<PzDbObjectId> references;
};

// ---------------------------------------------------------------------------
// The handle

TEST_F(Redefinition, HandleAnswersForItsRecordAndCopiesOwnTheirId) {
  const PzDbObjectId plain = drawing.addBlock(L"PLAIN");
  const PzDbDynBlockTableRecord dynamic(door->definitionId);
  PzDbDynBlockTableRecord copy(dynamic);
  EXPECT_TRUE(copy.isDynamicBlock());
  EXPECT_EQ(copy.blockTableRecordId(), door->definitionId);
  // Assigning over the copy must leave the handle it was made from alone, so the two cannot share
  // one stored id.
  copy = PzDbDynBlockTableRecord(plain);
  EXPECT_FALSE(copy.isDynamicBlock());
  EXPECT_EQ(copy.blockTableRecordId(), plain);
  EXPECT_EQ(dynamic.blockTableRecordId(), door->definitionId);
  auto record = pzdbSafeOpen<PzDbBlockTableRecord>(door->definitionId, PzDb::kForRead);
  EXPECT_TRUE(PzDbDynBlockTableRecord::isDynamicBlock(record.get()));
  EXPECT_FALSE(PzDbDynBlockTableRecord::isDynamicBlock(nullptr));
  EXPECT_FALSE(PzDbDynBlockTableRecord(PzDbObjectId()).isDynamicBlock());
}

TEST_F(Redefinition, AnonymousBlocksAreTheCopiesOfThisDefinitionAndItsEarlierVersions) {
  const PzDbObjectId copy = drawing.addAnonymousCopy(door->definitionId);
  // An earlier version of DOOR: an anonymous record carrying its true name,
  // and a copy made from that version.
  const PzDbObjectId earlier = drawing.addAnonymousCopy(door->definitionId, L"DOOR");
  const PzDbObjectId ofEarlier = drawing.addAnonymousCopy(earlier);
  // WINDOW gets the same kinds of copies, so a search that takes any tagged or true-named record
  // would list too many. The block named NAMED is left out because it is not anonymous, the last
  // copy because it is erased.
  const PzDbObjectId window = drawing.addDefinition(L"WINDOW");
  (void)drawing.addAnonymousCopy(window);
  (void)drawing.addAnonymousCopy(drawing.addAnonymousCopy(window, L"WINDOW"));
  const PzDbObjectId named = drawing.addBlock(L"NAMED");
  drawing.tagRecord(named, door->definitionId.handle());
  drawing.erase(drawing.addAnonymousCopy(door->definitionId));

  const PzDbDynBlockTableRecord definition(door->definitionId);
  PzArray<PzDbObjectId> ids;
  ASSERT_EQ(definition.getAnonymousBlockIds(ids), Pzen::eOk);
  EXPECT_EQ(ids, (PzArray<PzDbObjectId>{copy, earlier, ofEarlier}));
  // It appends, and never lists a record twice.
  PzArray<PzDbObjectId> held{named, earlier};
  // The array already has earlier, so just copy and ofEarlier are added behind it; named stays,
  // although the search would not list it.
  ASSERT_EQ(definition.getAnonymousBlockIds(held), Pzen::eOk);
  EXPECT_EQ(held, (PzArray<PzDbObjectId>{named, earlier, copy, ofEarlier}));

  PzArray<PzDbObjectId> none;
  EXPECT_EQ(PzDbDynBlockTableRecord(PzDbObjectId()).getAnonymousBlockIds(none),
            Pzen::eInvalidObjectId);
  EXPECT_TRUE(none.isEmpty());
}

// ---------------------------------------------------------------------------
// The rebuild

TEST_F(Redefinition, EveryReferenceIsRebuiltOntoTheNewFrameWithItsOwnValues) {
  enum class Edit { kWrite120, kDragMinus30, kSnapshot };
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    double width;
  };
  // The definition's width is 90. A write sets the width outright and a drag adds to it, so 120
  // then -30 gives 90 in the fourth row, while a drag to 60 and a write of 120 give 120 in the
  // last.
  const Case cases[] = {
      {"unedited", {}, 90.0},
      {"a plain write", {Edit::kWrite120}, 120.0},
      {"a grip drag", {Edit::kDragMinus30}, 60.0},
      {"a write, the host's snapshot, a drag",
       {Edit::kWrite120, Edit::kSnapshot, Edit::kDragMinus30},
       90.0},
      {"a drag, then a plain write", {Edit::kDragMinus30, Edit::kWrite120}, 120.0},
  };
  std::vector<PzDbObjectId> oldCopies;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PzDbObjectId id = addReference(door->definitionId);
    for (Edit edit : c.edits) {
      if (edit == Edit::kSnapshot)
        contextOf(id)->addHDataRecord();
      else
        ASSERT_EQ(edit == Edit::kWrite120 ? writeWidth(id, 120.0) : dragEnd(id, -30.0), Pzen::eOk);
    }
    // Checked before the redefinition, so a wrong width here points at the edits and not at the
    // rebuild.
    ASSERT_EQ(widthOf(id), c.width);
    oldCopies.push_back(shownBlock(id));
  }
  ASSERT_EQ(door->redefineWider(drawing), Pzen::eOk);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const PzDbObjectId shown = shownBlock(references[i]);
    if (c.edits.empty()) {
      EXPECT_EQ(shown, door->definitionId);
    } else {
      EXPECT_NE(shown, oldCopies[i]);
      EXPECT_TRUE(oldCopies[i].isErased());
      EXPECT_TRUE(pzdbSafeOpen<PzDbBlockTableRecord>(shown, PzDb::kForRead)->isAnonymous());
      PzDbBlockRepresentationContext* context = contextOf(references[i]);
      ASSERT_TRUE(context);
      // Once the rebuild is over, the context must name the new copy, not the erased one, and both
      // of its progress flags must be down.
      EXPECT_EQ(context->anonymousBlockId, shown);
      EXPECT_FALSE(context->isUpdatingFromDefinition());
      EXPECT_FALSE(context->isReevaluating());
    }
    expectStarts(lineStarts(shown), widerFrameAt(c.width));
    EXPECT_EQ(widthOf(references[i]), c.width);
  }
  // The definition itself is drawn as redefined.
  expectStarts(lineStarts(door->definitionId), widerFrameAt(DoorBlock::kWidth));
}

TEST_F(Redefinition, PlainWritesAfterADragAreRecordedAsPropertyEntries) {
  const PzDbObjectId id = addReference(door->definitionId);
  ASSERT_EQ(dragEnd(id, -30.0), Pzen::eOk);
  ASSERT_EQ(writeWidth(id, 90.0), Pzen::eOk);
  ASSERT_EQ(writeWidth(id, 120.0), Pzen::eOk); // merged into the entry before
  PzSmartPtr<PzDbXrecord> history = contextOf(id)->getHistoryRecord();
  ASSERT_TRUE(history);
  PzSmartPtr<PzResBuf> chain = history->rbChain();
  std::vector<int> codes;
  for (const PzResBuf* item = chain.get(); item; item = item->nextRb())
    codes.push_back(item->restype());
  // One leading item, then two entries of three: node id, property name, value. The drag's value
  // is a point (11), the write's a real (40). Writing 90 and then 120 leaves a single entry,
  // holding 120.
  ASSERT_EQ(codes, (std::vector<int>{1070, 1071, 300, 11, 1071, 300, 40}));
  // Four steps skip the leading item and the drag's entry. The check above ends the test on a
  // mismatch, so these steps cannot run off the chain.
  const PzResBuf* entry = chain->nextRb()->nextRb()->nextRb()->nextRb();
  EXPECT_EQ(static_cast<unsigned>(entry->getInt32()), door->parameterId);
  EXPECT_EQ(entry->nextRb()->getString(), L"Width");
  EXPECT_EQ(entry->nextRb()->nextRb()->getDouble(), 120.0);
}

TEST_F(Redefinition, ACopySharedWithAStaleArrayFlagIsNotReused) {
  const PzDbObjectId edited = addReference(door->definitionId);
  ASSERT_EQ(writeWidth(edited, 120.0), Pzen::eOk);
  const PzDbObjectId oldCopy = shownBlock(edited);
  // Two references now show one block. The redefinition must give each a copy of its own, and the
  // shared one is erased once neither shows it.
  const PzDbObjectId sharing = addReference(oldCopy); // as the host's copy of it
  contextOf(edited)->setHasArrayAction(true);
  ASSERT_EQ(door->redefineWider(drawing), Pzen::eOk);
  const PzDbObjectId editedShows = shownBlock(edited);
  const PzDbObjectId sharingShows = shownBlock(sharing);
  EXPECT_NE(editedShows, door->definitionId);
  EXPECT_NE(sharingShows, door->definitionId);
  EXPECT_NE(editedShows, sharingShows);
  EXPECT_TRUE(oldCopy.isErased());
  EXPECT_FALSE(contextOf(edited)->hasArrayAction());
  expectStarts(lineStarts(editedShows), widerFrameAt(120.0));
  expectStarts(lineStarts(door->definitionId), widerFrameAt(DoorBlock::kWidth));
}

TEST_F(Redefinition, AFailedRebuildLeavesNoFlagSetAndTheDataAsStored) {
  // A node that is no block element, named by an entry of the current data
  // only: the snapshot loads, the re-evaluation meets the entry.
  unsigned expressionId = 0;
  {
    PzSmartPtr<PzDbEvalGraph> graph = drawing.graphOf(door->definitionId, PzDb::kForWrite);
    auto expression = makeObject<PzDbBlockGripExpr>();
    // The node's number becomes the key of an entry further down. The graph is open for write only
    // within this block, so it is released before the reference is edited.
    expressionId = PzDbEvalGraphShadow(graph.get()).addNode(expression.get());
  }
  const PzDbObjectId id = addReference(door->definitionId);
  ASSERT_EQ(writeWidth(id, 120.0), Pzen::eOk);
  PzDbBlockRepresentationContext* context = contextOf(id);
  context->addHDataRecord();
  ASSERT_EQ(dragEnd(id, -30.0), Pzen::eOk);
  {
    auto data = pzdbSafeOpen<PzDbDictionary>(context->blockDataDictionaryId, PzDb::kForWrite);
    auto entry = pzMakeCounted<PzDbXrecord>();
    ASSERT_EQ(data->setAt(PzString::format(L"%u", expressionId), entry.get()), Pzen::eOk);
  }
  PzArray<PzSmartPtr<PzDbEntity>> same;
  same.append(pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(10, 0, 0)));
  // With the callback in place the redefinition would start the rebuild itself. Without it the
  // rebuild runs in the explicit call below, where its status can be checked.
  setBlockRedefinitionCallback(nullptr);
  {
    auto record = pzdbSafeOpen<PzDbBlockTableRecord>(door->definitionId, PzDb::kForWrite);
    ASSERT_EQ(pzdbRedefineBlock(record.get(), same), Pzen::eOk);
  }
  EXPECT_EQ(PzDbDynBlockTableRecord(door->definitionId).updateAnonymousBlocks(),
            Pzen::eNotThatKindOfClass);
  // The failed call must leave the context usable: flags down, no working graph kept, and both the
  // history and the snapshot still stored.
  EXPECT_FALSE(context->isReevaluating());
  EXPECT_FALSE(context->isUpdatingFromDefinition());
  EXPECT_EQ(context->workingGraph(), nullptr);
  PzSmartPtr<PzDbXrecord> history = context->getHistoryRecord();
  EXPECT_TRUE(history);
  EXPECT_FALSE(context->getHDataDictionaryId().isNull());
}

TEST_F(Redefinition, APlainReferenceOfABlockWithoutGraphIsLeftAlone) {
  const PzDbObjectId plain = drawing.addBlock(L"PLAIN");
  const PzDbObjectId id = addReference(plain);
  {
    auto record = pzdbSafeOpen<PzDbBlockTableRecord>(plain, PzDb::kForWrite);
    PzArray<PzSmartPtr<PzDbEntity>> entities;
    entities.append(pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(20, 0, 0)));
    // The callback is installed here and meets a block without a graph. The reference must gain
    // neither an extension dictionary nor a context from it.
    ASSERT_EQ(pzdbRedefineBlock(record.get(), entities), Pzen::eOk);
  }
  auto reference = pzdbSafeOpen<PzDbBlockReference>(id, PzDb::kForRead);
  EXPECT_EQ(reference->blockTableRecord(), plain);
  EXPECT_TRUE(reference->extensionDictionary().isNull());
  EXPECT_EQ(reference->cachedRepresentationContext(), nullptr);
}

TEST_F(Redefinition, UpdateBlockReferenceRebuildsOneAndErasesNothing) {
  const PzDbObjectId edited = addReference(door->definitionId);
  const PzDbObjectId other = addReference(door->definitionId);
  ASSERT_EQ(writeWidth(edited, 120.0), Pzen::eOk);
  ASSERT_EQ(writeWidth(other, 60.0), Pzen::eOk);
  const PzDbObjectId oldCopy = shownBlock(edited);
  const PzDbObjectId otherCopy = shownBlock(other);
  setBlockRedefinitionCallback(nullptr);
  ASSERT_EQ(door->redefineWider(drawing), Pzen::eOk);
  EXPECT_EQ(shownBlock(edited), oldCopy);

  ASSERT_EQ(pzdyn::updateBlockReference(edited, door->definitionId), Pzen::eOk);
  EXPECT_NE(shownBlock(edited), oldCopy);
  // Rebuilding one reference does not erase its old copy, even though the reference no longer
  // shows it. A redefinition with the callback installed does erase the old copies.
  EXPECT_FALSE(oldCopy.isErased());
  expectStarts(lineStarts(shownBlock(edited)), widerFrameAt(120.0));
  EXPECT_EQ(shownBlock(other), otherCopy);

  // A null definition is refused and changes nothing.
  try {
    (void)pzdyn::updateBlockReference(other, PzDbObjectId());
    // Reached only if the call returns; a null definition must throw, not give back a status.
    ADD_FAILURE() << "no error";
  } catch (const PzError& error) {
    EXPECT_EQ(error.code(), Pzen::eNullObjectId);
  }
  EXPECT_EQ(shownBlock(other), otherCopy);

  // Without a graph the reference is put on the definition; the working
  // graph of the old one goes.
  drawing.removeGraph(door->definitionId);
  ASSERT_EQ(pzdyn::updateBlockReference(other, door->definitionId), Pzen::eOk);
  EXPECT_EQ(shownBlock(other), door->definitionId);
  EXPECT_FALSE(otherCopy.isErased());
  auto reference = pzdbSafeOpen<PzDbBlockReference>(other, PzDb::kForRead);
  // The context itself stays cached after the move to the definition, while its working graph is
  // dropped.
  PzDbBlockRepresentationContext* cached =
      pzdyn::getCachedRepresentationContext(reference.get(), false);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->workingGraph(), nullptr);
}

} // namespace
