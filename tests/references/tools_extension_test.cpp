// The tools extension as a host calls it: reached through the
// block-reference class's protocol extension, on the fixture's "DOOR"
// drawing, for a dynamic reference, a plain one, one outside any drawing
// and null arguments. The property operations and reset and conversion
// have suites of their own.
#include "references/dyn_blocks_tools.h"

#include "framework/eval_context.h"
#include "pzbase/impl_of.h"
#include "pzdb/block_table.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/services.h"
#include "references/dyn_block_reference.h"
#include "references/representation_context.h"
#include "references/representation_data.h"
#include "support/module/door_tools.h"

#include <gtest/gtest.h>

namespace {

// Adds to the door drawing a plain block with a reference to it, and a reference that uses the
// door's definition but is never appended to a drawing. The drawing, the door, its references
// `first` and `second` and `tools()` come from the base fixture. A test that needs an edited
// reference makes the edit itself.
class ToolsExtension : public DoorTools {
protected:
  // The base runs first because the lines after it use the drawing and the door it sets up.
  void SetUp() override {
    DoorTools::SetUp();
    plainBlock = drawing->addBlock(L"PLAIN");
    plain = drawing->addReference(plainBlock);
    // This smart pointer alone owns the reference. It has a block record, so questions about its
    // block can be answered, but it has no object id of its own to pass on.
    outside = pzMakeCounted<PzDbBlockReference>();
    ASSERT_EQ(outside->setBlockTableRecord(door->definitionId), Pzen::eOk);
  }
  // Undoes the setup in reverse: the cached context goes first, then the reference, then what the
  // base built, so the loose reference does not outlive the drawing its block record belongs to.
  void TearDown() override {
    outside->clearCachedRepresentationContext();
    outside = nullptr;
    DoorTools::TearDown();
  }
  // The mode applies to the dictionary; the reference itself is opened in the default mode of
  // `open`. The caller holds the dictionary open for as long as it keeps the returned pointer.
  static PzSmartPtr<PzDbDictionary> extensionOf(const PzDbObjectId& referenceId,
                                                PzDb::OpenMode mode = PzDb::kForRead) {
    return pzdbOpen<PzDbDictionary>(open(referenceId)->extensionDictionary(), mode);
  }
  /// The data dictionary under a reference's extension dictionary.
  static PzSmartPtr<PzDbDictionary> dataOf(const PzDbObjectId& referenceId,
                                           PzDb::OpenMode mode = PzDb::kForRead) {
    // Two steps down from the reference: its cache dictionary, then the data entry inside it, both
    // opened in the same mode. Callers that add or remove entries must therefore pass `kForWrite`.
    PzSmartPtr<PzDbDictionary> cache = pzdyn::openAppDataCache(open(referenceId).get(), mode);
    return PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(cache.get(),
                                                                    kEnhancedBlockDataKey, mode);
  }
  // Keys come back in iteration order, so comparing two of these lists compares the order of the
  // entries as well as their names.
  static std::vector<std::wstring> keysOf(const PzDbDictionary* dictionary) {
    std::vector<std::wstring> keys;
    for (auto it = dictionary->newIterator(); !it->done(); it->next())
      keys.push_back(it->name().c_str());
    return keys;
  }

  PzDbObjectId plainBlock;
  PzDbObjectId plain;
  PzSmartPtr<PzDbBlockReference> outside;
};

// Puts the same question through the overload that takes an id and the one that takes an object,
// then asks about definitions.
TEST_F(ToolsExtension, TellsDynamicReferencesAndDefinitions) {
  EXPECT_TRUE(tools()->isDynamicBlock(first));
  EXPECT_FALSE(tools()->isDynamicBlock(plain));
  EXPECT_FALSE(tools()->isDynamicBlock(PzDbObjectId()));
  EXPECT_TRUE(tools()->isDynamicBlock(open(first).get()));
  // The answer comes from the reference's block record, so being outside a drawing does not matter
  // here.
  EXPECT_TRUE(tools()->isDynamicBlock(outside.get()));
  EXPECT_FALSE(tools()->isDynamicBlock(open(plain).get()));
  // The cast selects the pointer overload, so null is tested there and not as a null id.
  EXPECT_FALSE(tools()->isDynamicBlock(static_cast<PzDbBlockReference*>(nullptr)));

  EXPECT_TRUE(tools()->isDynamicBlockDefinition(door->definitionId));
  EXPECT_FALSE(tools()->isDynamicBlockDefinition(plainBlock));
  EXPECT_FALSE(tools()->isDynamicBlockDefinition(PzDbObjectId()));
  // The working drawing's host block counts once it holds a graph.
  const PzDbObjectId host = drawing->modelSpaceId();
  // Asked before the entry is added, so the later true can only come from that entry.
  EXPECT_FALSE(tools()->isDynamicBlockDefinition(host));
  {
    // The record and its dictionary are open for write in this scope alone; both are closed again
    // before the next question is asked.
    auto record = pzdbSafeOpen<PzDbBlockTableRecord>(host, PzDb::kForWrite);
    ASSERT_EQ(record->createExtensionDictionary(), Pzen::eOk);
    auto extension = pzdbSafeOpen<PzDbDictionary>(record->extensionDictionary(), PzDb::kForWrite);
    // A bare xrecord is stored under the key. The answer turns on an entry being there, not on a
    // graph that could be evaluated.
    ASSERT_EQ(extension->setAt(pzdyn::kEnhancedBlockKey, pzMakeCounted<PzDbXrecord>().get()),
              Pzen::eOk);
  }
  EXPECT_TRUE(tools()->isDynamicBlockDefinition(host));
  // The reference class does not count the same block, so the two checks cannot be swapped for one
  // another.
  EXPECT_FALSE(PzDbDynBlockReference::isDynamicBlock(host));
}

TEST_F(ToolsExtension, AnswersTheBlocksAReferenceShows) {
  // The edit moves the reference onto an anonymous copy, which makes the two ids asked for below
  // differ: the definition and the block now shown.
  ASSERT_EQ(setWidth(first, 120.0), Pzen::eOk);
  PzDbObjectId dynamicId, anonymousId;
  ASSERT_TRUE(tools()->getDynamicBlockTableRecord(first, dynamicId, anonymousId));
  EXPECT_EQ(dynamicId, door->definitionId);
  EXPECT_EQ(anonymousId, shownBlock(first));
  // Both ids start at a known value that is not null, so a refused call that cleared or wrote its
  // outputs would show up.
  PzDbObjectId kept = plainBlock;
  PzDbObjectId keptToo = plainBlock;
  EXPECT_FALSE(tools()->getDynamicBlockTableRecord(plain, kept, keptToo));
  EXPECT_FALSE(tools()->getDynamicBlockTableRecord(open(plain).get(), kept));
  EXPECT_FALSE(tools()->getDynamicBlockTableRecord(nullptr, kept));
  EXPECT_EQ(kept, plainBlock);
  EXPECT_EQ(keptToo, plainBlock);
  // The pointer overload gives back the definition alone, and it works for a reference that is in
  // no drawing.
  PzDbObjectId fromPointer;
  ASSERT_TRUE(tools()->getDynamicBlockTableRecord(outside.get(), fromPointer));
  EXPECT_EQ(fromPointer, door->definitionId);
}

TEST_F(ToolsExtension, RepresentationDataIsValidWhileEveryKeyNamesANode) {
  // The width edit is what gives the reference the representation data to be checked.
  ASSERT_EQ(setWidth(first, 120.0), Pzen::eOk);
  PzSmartPtr<PzDbBlockReference> reference = open(first);
  EXPECT_TRUE(tools()->isRepresentationDataValid(reference.get(), extensionOf(first)));
  EXPECT_FALSE(tools()->isRepresentationDataValid(reference.get(), nullptr));
  EXPECT_FALSE(tools()->isRepresentationDataValid(nullptr, extensionOf(first)));
  // The dictionary is the one accepted above for `first`, so the refusal is due to the plain
  // reference.
  EXPECT_FALSE(tools()->isRepresentationDataValid(open(plain).get(), extensionOf(first)));
  // Two ways for a key to name no node: a number that no node carries, and text that is not a
  // number.
  for (const wchar_t* key : {L"999", L"abc"}) {
    SCOPED_TRACE(PzString(key).toUtf8());
    // The dictionary is open for write during this statement only, so the check that follows can
    // open it again.
    ASSERT_EQ(dataOf(first, PzDb::kForWrite)->setAt(key, pzMakeCounted<PzDbXrecord>().get()),
              Pzen::eOk);
    EXPECT_FALSE(tools()->isRepresentationDataValid(reference.get(), extensionOf(first)));
    // Each stray key is taken out before the next one goes in, so every key is judged alone and
    // the last check sees the original data.
    ASSERT_EQ(dataOf(first, PzDb::kForWrite)->remove(key), Pzen::eOk);
  }
  EXPECT_TRUE(tools()->isRepresentationDataValid(reference.get(), extensionOf(first)));
}

TEST_F(ToolsExtension, CopiesRepresentationDataIntoAnotherReference) {
  ASSERT_EQ(setWidth(first, 120.0), Pzen::eOk);
  // The copy fills an extension dictionary that already exists; as the null target below shows, it
  // does not make one.
  ASSERT_EQ(open(second, PzDb::kForWrite)->createExtensionDictionary(), Pzen::eOk);
  EXPECT_EQ(
      tools()->copyRepresentationData(extensionOf(first), extensionOf(second), door->definitionId),
      Pzen::eOk);
  // Holds for the same keys in the same order.
  EXPECT_EQ(keysOf(dataOf(second).get()), keysOf(dataOf(first).get()));
  PzSmartPtr<PzDbDictionary> representation =
      PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(
          extensionOf(second).get(), kBlockRepresentationKey, PzDb::kForRead);
  auto data = PzDbObjectUtilities::openDictionaryEntry<PzDbBlockRepresentationData>(
      representation.get(), kRepresentationDataKey, PzDb::kForRead);
  ASSERT_TRUE(data);
  // The third argument of the copy ends up as the definition id stored in the new representation
  // data.
  EXPECT_EQ(implOf<PzDbBlockRepresentationDataImpl>(data.get())->dynamicBlockId,
            door->definitionId);
  EXPECT_TRUE(tools()->isRepresentationDataValid(open(second).get(), extensionOf(second)));

  // The two null cases differ: a missing source means there is nothing to copy, while a missing
  // target is bad input.
  EXPECT_EQ(tools()->copyRepresentationData(nullptr, extensionOf(second), PzDbObjectId()),
            Pzen::eNotHandled);
  EXPECT_EQ(tools()->copyRepresentationData(extensionOf(first), nullptr, PzDbObjectId()),
            Pzen::eInvalidInput);
  // An entry of another class ends the copy with the class error's status.
  ASSERT_EQ(dataOf(first, PzDb::kForWrite)->setAt(L"0", pzMakeCounted<PzDbDictionary>().get()),
            Pzen::eOk);
  EXPECT_EQ(
      tools()->copyRepresentationData(extensionOf(first), extensionOf(second), PzDbObjectId()),
      Pzen::eNotThatKindOfClass);
}

TEST_F(ToolsExtension, ACopyWithoutRepresentationDataLeavesAnEmptyRepresentation) {
  PzSmartPtr<PzDbDictionary> source;
  // Neither reference has been edited, so both extension dictionaries are made by hand, and the
  // source then gets a representation dictionary with nothing in it.
  for (const PzDbObjectId& id : {first, second})
    ASSERT_EQ(open(id, PzDb::kForWrite)->createExtensionDictionary(), Pzen::eOk);
  source = extensionOf(first, PzDb::kForWrite);
  ASSERT_EQ(source->setAt(kBlockRepresentationKey, pzMakeCounted<PzDbDictionary>().get()),
            Pzen::eOk);
  // Gives up the write access to the source before the copy opens the same dictionary for reading.
  source = nullptr;
  EXPECT_EQ(
      tools()->copyRepresentationData(extensionOf(first), extensionOf(second), PzDbObjectId()),
      Pzen::eNotHandled);
  // The target's dictionary is made before the source's data is looked for, so a call that answers
  // `eNotHandled` can still have changed the target.
  PzSmartPtr<PzDbDictionary> made = PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(
      extensionOf(second).get(), kBlockRepresentationKey, PzDb::kForRead);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->numEntries(), 0);
  // Without "AcDbBlockRepresentation" in the source nothing is made.
  EXPECT_EQ(
      tools()->copyRepresentationData(extensionOf(plain), extensionOf(second), PzDbObjectId()),
      Pzen::eNotHandled);
}

// A tools class that records the reference the two one-argument updates
// hand to the two-argument one.
class RecordingTools : public DynBlocksToolsImpl {
public:
  // Stores the pair and reports success without touching the drawing, so the test sees the routing
  // alone. Declaring this override hides the base class's other overloads of the name, which is
  // why the using declaration below is needed.
  Pzen::ErrorStatus updateBlockReference(PzDbObjectId referenceId,
                                         PzDbObjectId dynamicBlockId) override {
    updated.emplace_back(referenceId, dynamicBlockId);
    return Pzen::eOk;
  }
  using DynBlocksToolsImpl::updateBlockReference;
  // The pairs of reference and definition, in call order.
  std::vector<std::pair<PzDbObjectId, PzDbObjectId>> updated;
};

TEST_F(ToolsExtension, OneArgumentUpdatesReachTheTwoArgumentOneThroughItsSlot) {
  PzStaticRxObject<RecordingTools> recording;
  // The calls go through the interface type, so they reach the override by virtual dispatch, as a
  // host's calls would.
  DynBlocksTools& tools = recording;
  // One call with an object and one with an id; in both cases the definition is looked up from the
  // reference and passed on.
  EXPECT_EQ(tools.updateBlockReference(open(first).get()), Pzen::eOk);
  EXPECT_EQ(tools.updateBlockReference(second), Pzen::eOk);
  using Update = std::pair<PzDbObjectId, PzDbObjectId>;
  EXPECT_EQ(recording.updated,
            (std::vector<Update>{{first, door->definitionId}, {second, door->definitionId}}));
  // Nothing to update: null, a plain reference, one outside any drawing.
  EXPECT_EQ(tools.updateBlockReference(static_cast<PzDbBlockReference*>(nullptr)),
            Pzen::eInvalidInput);
  EXPECT_EQ(tools.updateBlockReference(PzDbObjectId()), Pzen::eInvalidInput);
  EXPECT_EQ(tools.updateBlockReference(open(plain).get()), Pzen::eInvalidInput);
  EXPECT_EQ(tools.updateBlockReference(plain), Pzen::eInvalidInput);
  // Its definition is dynamic, but there is no reference id to hand to the two-argument update.
  EXPECT_EQ(tools.updateBlockReference(outside.get()), Pzen::eInvalidInput);
  // Still the two entries from above: the refused calls stopped before the two-argument update.
  EXPECT_EQ(recording.updated.size(), 2u);
}

TEST_F(ToolsExtension, PurgePreventerTakesTheDefinitionGiven) {
  // The object in the definition's extension dictionary whose stored block id the setter changes.
  const PzDbObjectId preventer = drawing->purgePreventerOf(door->definitionId);
  ASSERT_FALSE(preventer.isNull());
  PzSmartPtr<PzDbDictionary> extension = pzdbSafeOpen<PzDbDictionary>(
      pzdbSafeOpen<PzDbObject>(door->definitionId, PzDb::kForRead)->extensionDictionary(),
      PzDb::kForRead);
  tools()->setPurgePreventerBlockId(plainBlock, extension);
  // The purge preventer is read through the same implementation type as the representation data,
  // so the id is found in the same field.
  EXPECT_EQ(implOf<PzDbBlockRepresentationDataImpl>(
                pzdbSafeOpen<PzDbDynamicBlockPurgePreventer>(preventer, PzDb::kForRead).get())
                ->dynamicBlockId,
            plainBlock);
  // The setter returns no status, so the null dictionary is covered by the call simply coming
  // back.
  tools()->setPurgePreventerBlockId(plainBlock, nullptr);
  ASSERT_EQ(open(first, PzDb::kForWrite)->createExtensionDictionary(), Pzen::eOk);
  tools()->setPurgePreventerBlockId(plainBlock, extensionOf(first));
  // A dictionary without a purge preventer stays empty: the setter changes an existing one and
  // does not add its own.
  EXPECT_EQ(extensionOf(first)->numEntries(), 0);
}

TEST_F(ToolsExtension, RepresentationEntitiesAreTheCopiesOfDefinitionEntities) {
  ASSERT_EQ(setWidth(first, 120.0), Pzen::eOk);
  // Leaves out the line between the two, so the result has to follow the ids asked for and not
  // just list the block's contents.
  const PzArray<PzDbObjectId> definitionIds{door->rightLineIds[0], door->rightLineIds[2]};
  // Starts with one item to show that the call replaces the contents: the length is 2 afterwards,
  // not 3.
  PzArray<PzDbObjectId> entities{plainBlock};
  ASSERT_EQ(tools()->getRepresentationEntities(open(first).get(), definitionIds, entities),
            Pzen::eOk);
  ASSERT_EQ(entities.length(), 2);
  auto copy = pzdbSafeOpen<PzDbBlockTableRecord>(shownBlock(first), PzDb::kForRead);
  std::vector<PzDbObjectId> copyIds;
  for (auto it = copy->newIterator(); !it->done(); it->step())
    copyIds.push_back(it->objectId());
  ASSERT_EQ(copyIds.size(), 4u);
  EXPECT_EQ(entities[0], copyIds[1]);
  EXPECT_EQ(entities[1], copyIds[3]);

  // On failure the caller's array keeps what it held.
  PzArray<PzDbObjectId> untouched{plainBlock};
  EXPECT_EQ(tools()->getRepresentationEntities(nullptr, definitionIds, untouched),
            Pzen::eInvalidObjectId);
  EXPECT_EQ(tools()->getRepresentationEntities(open(plain).get(), definitionIds, untouched),
            Pzen::eInvalidObjectId);
  EXPECT_EQ(untouched, PzArray<PzDbObjectId>{plainBlock});
}

// The rebuild of a reference from its definition: onto a fresh copy, its
// width kept; the redefinition update erases the copy it showed.
TEST_F(ToolsExtension, RedefinitionOperationsRebuildReferencesFromTheirDefinition) {
  ASSERT_EQ(setWidth(first, 120.0), Pzen::eOk);
  // Remembered to tell the copy made by the edit from the one made by the rebuild.
  const PzDbObjectId edited = shownBlock(first);
  ASSERT_NE(edited, door->definitionId);

  // This form moves the reference to a new copy and leaves the old one in the drawing, as the
  // check that `edited` is not erased shows.
  ASSERT_EQ(tools()->updateBlockReference(first, door->definitionId), Pzen::eOk);
  const PzDbObjectId rebuilt = shownBlock(first);
  EXPECT_NE(rebuilt, door->definitionId);
  EXPECT_NE(rebuilt, edited);
  EXPECT_FALSE(edited.isErased());
  EXPECT_EQ(widthOf(first), 120.0);
  EXPECT_EQ(lineStartsX(rebuilt), doorLinesAt(120.0));

  // Starts from the definition instead of one reference, and also erases the copy that `first` was
  // showing until now.
  ASSERT_EQ(tools()->updateAnonymousBlocks(door->definitionId), Pzen::eOk);
  EXPECT_TRUE(rebuilt.isErased());
  EXPECT_NE(shownBlock(first), door->definitionId);
  EXPECT_EQ(widthOf(first), 120.0);
  EXPECT_EQ(lineStartsX(shownBlock(first)), doorLinesAt(120.0));
  // The unedited reference stays on the definition.
  EXPECT_EQ(shownBlock(second), door->definitionId);

  EXPECT_EQ(tools()->updateBlockReference(first, PzDbObjectId()), Pzen::eNullObjectId);
  // For these two null ids the test asks for a failure and leaves the exact status open.
  EXPECT_NE(tools()->updateBlockReference(PzDbObjectId(), door->definitionId), Pzen::eOk);
  EXPECT_NE(tools()->updateAnonymousBlocks(PzDbObjectId()), Pzen::eOk);
}

} // namespace
