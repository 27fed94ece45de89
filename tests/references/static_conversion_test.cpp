// Reset and conversion to a static block, through the tools extension as a
// host calls them, on the fixture's "DOOR" drawing: what each reference
// shows afterwards, what its properties read, which blocks a purge finds
// unreferenced, and what undo gives back.
#include "references/static_conversion.h"

#include "pzdb/block_table.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/services.h"
#include "support/module/door_tools.h"

#include <gtest/gtest.h>

namespace {

// The helpers open objects through local or temporary smart pointers, so each object is released
// before a test calls the tools on it again. Both references of the fixture, `first` and `second`,
// start out showing the definition of DOOR.
class StaticConversion : public DoorTools {
protected:
  /// The ids among the drawing's block records that a purge would take.
  PzArray<PzDbObjectId> purgeable() {
    PzArray<PzDbObjectId> ids;
    auto table = pzdbSafeOpen<PzDbBlockTable>(drawing->database().blockTableId(), PzDb::kForRead);
    std::unique_ptr<PzDbSymbolTableIterator> it;
    EXPECT_EQ(table->newIterator(it), Pzen::eOk);
    // The test of `it` matters because EXPECT_EQ does not stop the function: after a failed
    // newIterator the loop is skipped and no null pointer is used.
    for (; it && !it->done(); it->step()) {
      PzDbObjectId id;
      EXPECT_EQ(it->getRecordId(id), Pzen::eOk);
      ids.append(id);
    }
    // The array goes in with the ids of all records and comes back narrowed to those a purge would
    // take, so it is both input and result.
    EXPECT_EQ(drawing->database().purge(ids), Pzen::eOk);
    return ids;
  }
  static PzArray<PzDbObjectId> referencesOf(const PzDbObjectId& recordId) {
    PzArray<PzDbObjectId> ids;
    EXPECT_EQ(
        pzdbSafeOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead)->getBlockReferenceIds(ids),
        Pzen::eOk);
    return ids;
  }
  static bool isTagged(const PzDbObjectId& recordId) {
    auto record = pzdbSafeOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead);
    // Only the presence of the tag counts; its content is not looked at.
    return PzDbObjectUtilities::readXData(record.get(), ACDBBLOCKREPBTAG) != nullptr;
  }
  /// Converts the reference under `name` through the pointer form, which
  /// reports the reference's own id.
  static void convertByPointer(const PzDbObjectId& referenceId, const wchar_t* name) {
    // The reference stays open for write during the call and is released when the helper returns,
    // so tests can open it again straight away.
    PzSmartPtr<PzDbBlockReference> reference = open(referenceId, PzDb::kForWrite);
    PzDbObjectId reported;
    EXPECT_EQ(tools()->convertToStaticBlock(reference.get(), name, reported), Pzen::eOk);
    EXPECT_EQ(reported, referenceId);
  }
  /// Points `referenceId` at `recordId`.
  static void show(const PzDbObjectId& referenceId, const PzDbObjectId& recordId) {
    // A failing ASSERT leaves only this helper, not the test that called it. The temporary pointer
    // closes the reference at the end of the statement.
    ASSERT_EQ(open(referenceId, PzDb::kForWrite)->setBlockTableRecord(recordId), Pzen::eOk);
  }
};

TEST_F(StaticConversion, ResetPutsAnEditedReferenceBackOnItsDefinition) {
  ASSERT_EQ(setWidth(first, 120.0), Pzen::eOk);
  // Editing a property moves the reference from the definition to a copy with the new geometry.
  // The two assertions that follow make sure of this, or the reset would have nothing to prove.
  const PzDbObjectId copy = shownBlock(first);
  ASSERT_NE(copy, door->definitionId);
  ASSERT_EQ(widthOf(first), 120.0);

  EXPECT_EQ(tools()->resetBlock(first), Pzen::eOk);
  EXPECT_EQ(shownBlock(first), door->definitionId);
  EXPECT_FALSE(hasRepresentationStorage(first));
  EXPECT_TRUE(open(first)->extensionDictionary().isNull());
  // The properties read the definition again, not the edited values.
  EXPECT_EQ(widthOf(first), DoorBlock::kWidth);
  PzDbObjectId dynamicId, anonymousId;
  // The call still succeeds for a reset reference: it names the definition and leaves the
  // anonymous id null, since no copy is shown any more.
  ASSERT_TRUE(tools()->getDynamicBlockTableRecord(first, dynamicId, anonymousId));
  EXPECT_EQ(dynamicId, door->definitionId);
  EXPECT_TRUE(anonymousId.isNull());
  // The copy stays, unreferenced, for a purge to take.
  EXPECT_FALSE(copy.isErased());
  EXPECT_EQ(purgeable(), PzArray<PzDbObjectId>{copy});
  // A second reset has nothing to do; an edit afterwards works as the first.
  EXPECT_EQ(tools()->resetBlock(first), Pzen::eOk);
  EXPECT_EQ(shownBlock(first), door->definitionId);
  // A width of 60 differs from the earlier 120, so the lines checked next cannot come from the
  // abandoned copy.
  ASSERT_EQ(setWidth(first, 60.0), Pzen::eOk);
  EXPECT_EQ(lineStartsX(shownBlock(first)), doorLinesAt(60.0));
}

TEST_F(StaticConversion, ResetOfAReferenceThatShowsItsDefinitionChangesNothing) {
  EXPECT_EQ(tools()->resetBlock(first), Pzen::eOk);
  EXPECT_EQ(shownBlock(first), door->definitionId);
  EXPECT_TRUE(open(first)->extensionDictionary().isNull());
  // A null id counts as nothing to reset and gives eOk, whereas convertToStaticBlock answers a
  // null id with eFailed.
  EXPECT_EQ(tools()->resetBlock(PzDbObjectId()), Pzen::eOk);
}

TEST_F(StaticConversion, ConvertedEditedReferenceShowsAStaticCopyThatListsIt) {
  ASSERT_EQ(setWidth(first, 120.0), Pzen::eOk);
  const PzDbObjectId copy = shownBlock(first);
  EXPECT_EQ(tools()->convertToStaticBlock(first), Pzen::eOk);
  const PzDbObjectId shown = shownBlock(first);
  EXPECT_EQ(shown, copy); // its own copy is converted in place
  EXPECT_TRUE(pzdbIsAnonymousBlockName(nameOf(shown)));
  EXPECT_FALSE(isTagged(shown));
  EXPECT_EQ(lineStartsX(shown), doorLinesAt(120.0));
  EXPECT_FALSE(tools()->isDynamicBlock(first));
  EXPECT_FALSE(tools()->isDynamicBlockDefinition(shown));
  EXPECT_FALSE(hasRepresentationStorage(first));
  // The geometry stays at a width of 120, but the width can no longer be read as a property, so
  // the helper gives -1.0 instead of 120.0.
  EXPECT_EQ(widthOf(first), -1.0);
  // The record lists the reference it shows, so a purge keeps it.
  EXPECT_EQ(referencesOf(shown), PzArray<PzDbObjectId>{first});
  EXPECT_TRUE(purgeable().isEmpty());
  // The definition and the other reference are untouched.
  EXPECT_EQ(shownBlock(second), door->definitionId);
  EXPECT_EQ(lineStartsX(door->definitionId), doorLinesAt(DoorBlock::kWidth));
  EXPECT_EQ(widthOf(second), DoorBlock::kWidth);
}

TEST_F(StaticConversion, ASharedCopyIsClonedAndTheOtherReferenceKeepsIt) {
  ASSERT_EQ(setWidth(first, 120.0), Pzen::eOk);
  const PzDbObjectId copy = shownBlock(first);
  // With both references on one copy, converting it in place would turn `second` static too. That
  // is why `first` has to get a block of its own.
  show(second, copy);
  convertByPointer(first, L"*U");
  const PzDbObjectId own = shownBlock(first);
  EXPECT_NE(own, copy);
  EXPECT_TRUE(pzdbIsAnonymousBlockName(nameOf(own)));
  EXPECT_FALSE(isTagged(own));
  EXPECT_EQ(lineStartsX(own), doorLinesAt(120.0));
  EXPECT_EQ(referencesOf(own), PzArray<PzDbObjectId>{first});
  EXPECT_EQ(shownBlock(second), copy);
  EXPECT_TRUE(isTagged(copy));
  // The shared copy must drop `first` from its list and keep `second`; a stale entry would make
  // the block look used after `second` is gone.
  EXPECT_EQ(referencesOf(copy), PzArray<PzDbObjectId>{second});
  EXPECT_TRUE(tools()->isDynamicBlock(second));
  // Asks only about the two blocks instead of expecting an empty list, since no reference shows
  // the DOOR definition directly any more and it may be listed itself.
  const PzArray<PzDbObjectId> purged = purgeable();
  EXPECT_FALSE(purged.contains(own));
  EXPECT_FALSE(purged.contains(copy));
}

TEST_F(StaticConversion, AReferenceThatShowsItsDefinitionGetsANamedCopy) {
  convertByPointer(second, L"DOOR-STATIC");
  const PzDbObjectId shown = shownBlock(second);
  EXPECT_EQ(nameOf(shown), L"DOOR-STATIC");
  EXPECT_FALSE(isTagged(shown));
  EXPECT_EQ(lineStartsX(shown), doorLinesAt(DoorBlock::kWidth));
  EXPECT_FALSE(tools()->isDynamicBlock(second));
  EXPECT_EQ(referencesOf(shown), PzArray<PzDbObjectId>{second});
  // Both references showed the definition before, so its list must shrink from two entries to
  // `first` alone.
  EXPECT_EQ(referencesOf(door->definitionId), PzArray<PzDbObjectId>{first});
  EXPECT_TRUE(tools()->isDynamicBlockDefinition(door->definitionId));
}

TEST_F(StaticConversion, ANameAnotherBlockHoldsIsRefusedBeforeAnythingChanges) {
  ASSERT_EQ(setWidth(first, 120.0), Pzen::eOk);
  const PzDbObjectId copy = shownBlock(first);
  // Nothing refers to this block, which is why it is the one entry in the purge list at the end.
  const PzDbObjectId other = drawing->addBlock(L"TAKEN");
  for (const PzDbObjectId& id : {first, second}) {
    SCOPED_TRACE(id == first ? "edited" : "unedited");
    const PzDbObjectId before = shownBlock(id);
    // The lower-case spelling must clash with "TAKEN", as block names are compared without regard
    // to case. The next call shows that the name of the reference's own definition is refused as
    // well.
    EXPECT_EQ(tools()->convertToStaticBlock(id, L"taken"), Pzen::eFailed);
    EXPECT_EQ(tools()->convertToStaticBlock(id, L"DOOR"), Pzen::eFailed);
    EXPECT_EQ(shownBlock(id), before);
    EXPECT_TRUE(tools()->isDynamicBlock(id));
  }
  EXPECT_TRUE(hasRepresentationStorage(first));
  EXPECT_EQ(widthOf(first), 120.0);
  EXPECT_EQ(shownBlock(first), copy);
  // Would also reveal a half-made block: a copy created before the name was refused would have no
  // references and appear here next to TAKEN.
  EXPECT_EQ(purgeable(), PzArray<PzDbObjectId>{other});
}

TEST_F(StaticConversion, APlainReferenceGetsANewBlockOfCopiesOnce) {
  const PzDbObjectId plainBlock = drawing->addBlock(L"PLAIN");
  const PzDbObjectId plain = drawing->addReference(plainBlock);
  const PzDbObjectId another = drawing->addReference(plainBlock);
  EXPECT_EQ(tools()->convertToStaticBlock(plain, L"Name"), Pzen::eOk);
  const PzDbObjectId made = shownBlock(plain);
  EXPECT_NE(made, plainBlock);
  EXPECT_EQ(nameOf(made), L"Name");
  EXPECT_EQ(lineStartsX(made), lineStartsX(plainBlock));
  EXPECT_EQ(referencesOf(made), PzArray<PzDbObjectId>{plain});
  // The first conversion has used up "Name", so the second one fails even though it starts from
  // the same block, and `another` stays on PLAIN.
  EXPECT_EQ(tools()->convertToStaticBlock(another, L"Name"), Pzen::eFailed);
  EXPECT_EQ(shownBlock(another), plainBlock);
}

TEST_F(StaticConversion, UndoGivesTheDynamicReferenceBack) {
  ASSERT_EQ(setWidth(first, 120.0), Pzen::eOk);
  const PzDbObjectId copy = shownBlock(first);
  PzDbDatabase& database = drawing->database();
  // Recording starts after the edit, so undo can take back the conversion but not the width of 120
  // that the checks rely on.
  database.setUndoRecording(true);
  database.undoMark();
  ASSERT_EQ(tools()->convertToStaticBlock(first, L"STATIC"), Pzen::eOk);
  database.undoMark();
  // The reset of an unedited reference records nothing, so the single undo below must reach past
  // it to the conversion.
  ASSERT_EQ(tools()->resetBlock(second), Pzen::eOk); // nothing to reset: no group
  ASSERT_EQ(database.undo(), Pzen::eOk);
  EXPECT_EQ(shownBlock(first), copy);
  // The copy must have its anonymous name and its tag back under the same id; with the tag missing
  // it would remain a static block.
  EXPECT_TRUE(pzdbIsAnonymousBlockName(nameOf(copy)));
  EXPECT_TRUE(isTagged(copy));
  EXPECT_TRUE(hasRepresentationStorage(first));
  EXPECT_TRUE(tools()->isDynamicBlock(first));
  EXPECT_EQ(widthOf(first), 120.0);
  EXPECT_EQ(referencesOf(copy), PzArray<PzDbObjectId>{first});

  // Marks on both sides put the reset into a group of its own, so one undo takes back exactly that
  // step.
  database.undoMark();
  ASSERT_EQ(tools()->resetBlock(first), Pzen::eOk);
  database.undoMark();
  ASSERT_EQ(database.undo(), Pzen::eOk);
  EXPECT_EQ(shownBlock(first), copy);
  EXPECT_EQ(widthOf(first), 120.0);
  database.setUndoRecording(false);
}

TEST_F(StaticConversion, NullAndOutsideAnyDrawingAreRefused) {
  // Starts as a non-null id, so the check after the call would notice any write to it. With a null
  // reference the output argument is left alone.
  PzDbObjectId untouched = door->definitionId;
  EXPECT_EQ(tools()->convertToStaticBlock(nullptr, L"X", untouched), Pzen::eInvalidInput);
  EXPECT_EQ(untouched, door->definitionId);
  // The cast selects the overload that takes a pointer; the calls below go through the one that
  // takes an id.
  EXPECT_EQ(tools()->convertToStaticBlock(static_cast<PzDbBlockReference*>(nullptr)),
            Pzen::eInvalidInput);
  EXPECT_EQ(tools()->convertToStaticBlock(PzDbObjectId()), Pzen::eFailed);
  EXPECT_EQ(tools()->convertToStaticBlock(PzDbObjectId(), L"X"), Pzen::eFailed);
  // This reference is never added to a database, so it points at DOOR without having an id of its
  // own.
  PzSmartPtr<PzDbBlockReference> outside = pzMakeCounted<PzDbBlockReference>();
  ASSERT_EQ(outside->setBlockTableRecord(door->definitionId), Pzen::eOk);
  // Preset to a non-null id to show that here, unlike with a null pointer, the output is cleared
  // to null on failure. The block the reference shows must not change.
  PzDbObjectId reported = door->definitionId;
  EXPECT_EQ(tools()->convertToStaticBlock(outside.get(), L"X", reported), Pzen::eFailed);
  EXPECT_TRUE(reported.isNull());
  EXPECT_EQ(outside->blockTableRecord(), door->definitionId);
  // Errors of the operations that do not catch reach the host.
  EXPECT_THROW((void)tools()->convertToStaticBlock(door->definitionId), PzError);
}

} // namespace
