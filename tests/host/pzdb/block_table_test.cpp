// The block table and block records: the records every drawing starts with,
// anonymous names, the entity container in and outside a drawing, the
// entity walk, clones, erasing, draw-order tables, filing and block
// redefinition.
#include "block_test_support.h"

#include "pzdb/deep_clone.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/sortents_table.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace blocktest;

namespace {

// The names come in the order of the table's own iterator, so comparing the result with a list
// checks order as well as content. A default iterator passes over erased records, which the tests
// below rely on.
std::vector<std::wstring> recordNames(PzDbDatabase& db) {
  std::vector<std::wstring> names;
  auto table = openBlockTable(db, PzDb::kForRead);
  for (auto it = table->newIterator(); !it->done(); it->step()) {
    PzDbObjectId id;
    // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, so it needs a void
    // function, and this one returns the names.
    EXPECT_EQ(it->getRecordId(id), Pzen::eOk);
    names.push_back(nameOf(id).str());
  }
  return names;
}

// Makes a record that belongs to no drawing yet. The counted pointer keeps it alive, so a test can
// offer it to a table, see it refused and still look at it afterwards.
PzSmartPtr<PzDbBlockTableRecord> newRecord(const PzString& name) {
  PzSmartPtr<PzDbBlockTableRecord> record = pzMakeCounted<PzDbBlockTableRecord>();
  EXPECT_EQ(record->setName(name), Pzen::eOk);
  return record;
}

// ---------------------------------------------------------------------------
// Table

TEST(BlockTable, DrawingStartsWithModelAndPaperSpace) {
  PzDbDatabase db;
  EXPECT_EQ(recordNames(db), (std::vector<std::wstring>{L"*Model_Space", L"*Paper_Space"}));
  auto table = openBlockTable(db, PzDb::kForRead);
  PzDbObjectId id;
  // The lookup ignores case: the stored name is *Model_Space.
  EXPECT_EQ(table->getIdAt(L"*MODEL_SPACE", id), Pzen::eOk);
  EXPECT_EQ(id, modelSpaceId(db));
  auto model = pzdbOpen<PzDbBlockTableRecord>(id, PzDb::kForRead);
  // A leading star does not make a record anonymous by itself; the *U names further down are.
  EXPECT_FALSE(model->isAnonymous());
  EXPECT_FALSE(model->blockBeginId().isErased());
  EXPECT_FALSE(model->blockEndId().isErased());
  EXPECT_EQ(model->ownerId(), db.blockTableId());
}

TEST(BlockTable, AnonymousRecordsGetUniqueNames) {
  PzDbDatabase db;
  // "*U" asks for a number rather than giving a name. The three requests become *U1, *U2 and *U3:
  // the lower-case u is written as U, and the 7 of "*U7" is dropped in favour of the next number.
  PzDbObjectId first = addBlock(db, L"*U");
  PzDbObjectId second = addBlock(db, L"*u");
  PzDbObjectId third = addBlock(db, L"*U7");
  EXPECT_EQ(nameOf(first).str(), L"*U1");
  EXPECT_EQ(nameOf(second).str(), L"*U2");
  EXPECT_EQ(nameOf(third).str(), L"*U3");
  auto table = openBlockTable(db, PzDb::kForRead);
  PzDbObjectId id;
  // The bare "*U" is never stored as a key, so looking it up finds nothing and leaves the id null,
  // even with three anonymous records present.
  EXPECT_EQ(table->getIdAt(L"*U", id), Pzen::eKeyNotFound);
  EXPECT_TRUE(id.isNull());
  EXPECT_EQ(table->getIdAt(L"*u2", id), Pzen::eOk);
  EXPECT_EQ(id, second);
  EXPECT_TRUE(pzdbOpen<PzDbBlockTableRecord>(second, PzDb::kForRead)->isAnonymous());
}

TEST(BlockTable, ErasedAnonymousNameIsNotHandedOutAgain) {
  PzDbDatabase db;
  PzDbObjectId first = addBlock(db, L"*U");
  // The pointer is a temporary, so the record is open for write during this statement and closed
  // again before the next block is added.
  ASSERT_EQ(pzdbOpen<PzDbBlockTableRecord>(first, PzDb::kForWrite)->erase(), Pzen::eOk);
  PzDbObjectId second = addBlock(db, L"*U");
  // The erased record still uses up number 1. Handing it out again would leave two records named
  // *U1 if the first were unerased.
  EXPECT_EQ(nameOf(second).str(), L"*U2");
  PzDbObjectId id;
  EXPECT_EQ(openBlockTable(db, PzDb::kForRead)->getIdAt(L"*U1", id), Pzen::eKeyNotFound);
}

TEST(BlockTable, DxfCountLeavesErasedRecordsOut) {
  PzDbDatabase db;
  // Four records exist by the time the table is written, the two spaces, this one and Kept. A
  // count that took in the erased one would put 4 in group 70 instead of 3.
  PzDbObjectId erased = addBlock(db, L"*U");
  (void)addBlock(db, L"Kept");
  ASSERT_EQ(pzdbOpen<PzDbBlockTableRecord>(erased, PzDb::kForWrite)->erase(), Pzen::eOk);
  PzDbAsciiDxfFiler filer(&db);
  ASSERT_EQ(openBlockTable(db, PzDb::kForRead)->dxfOutFields(&filer), Pzen::eOk);
  // *Model_Space, *Paper_Space and Kept.
  EXPECT_NE(filer.text().find("100\nAcDbSymbolTable\n70\n3\n"), std::string::npos) << filer.text();
}

TEST(BlockTable, SetNameStarUOnRecordInTableGivesFreshAnonymousName) {
  PzDbDatabase db;
  PzDbObjectId door = addBlock(db, L"Door");
  (void)addBlock(db, L"*U");
  // Unlike a record given "*U" before it is added, this one is already in the table, so setName
  // has to pick the number at once. *U1 is taken by the block added above, hence *U2.
  auto record = pzdbOpen<PzDbBlockTableRecord>(door, PzDb::kForWrite);
  ASSERT_EQ(record->setName(L"*U"), Pzen::eOk);
  EXPECT_EQ(record->getName().str(), L"*U2");
  // A numbered name is normally replaced by a fresh one, as "*U7" was above. The record's own
  // present name has to be told apart from that case, or this call would move it on to *U3.
  ASSERT_EQ(record->setName(L"*U2"), Pzen::eOk); // its own name: kept
  EXPECT_EQ(record->getName().str(), L"*U2");
  record = nullptr;
  auto table = openBlockTable(db, PzDb::kForRead);
  PzDbObjectId id;
  // Renaming must move the index entry: the old key is gone and the new one leads to the same id.
  EXPECT_EQ(table->getIdAt(L"Door", id), Pzen::eKeyNotFound);
  EXPECT_EQ(table->getIdAt(L"*U2", id), Pzen::eOk);
  EXPECT_EQ(id, door);
}

TEST(BlockTable, RefusesDuplicateNamesAndOtherRecords) {
  PzDbDatabase db;
  (void)addBlock(db, L"Door");
  auto table = openBlockTable(db);
  // The name differs from Door in case alone, which is enough to count as a duplicate. The refused
  // record stays outside the drawing and still belongs to the test's pointer.
  auto duplicate = newRecord(L"DOOR");
  EXPECT_EQ(table->add(duplicate.get()), Pzen::eDuplicateKey);
  EXPECT_FALSE(duplicate->isDatabaseResident());
  // This record has a valid, unused name, so its class is the one reason left for the table to
  // refuse it.
  PzSmartPtr<PzDbRegAppTableRecord> app = pzMakeCounted<PzDbRegAppTableRecord>();
  ASSERT_EQ(app->setName(L"APP"), Pzen::eOk);
  EXPECT_EQ(table->add(app.get()), Pzen::eInvalidInput);
  // The table is still held open here while recordNames opens it a second time for read, so the
  // check also depends on such nested opens being allowed.
  EXPECT_EQ(recordNames(db),
            (std::vector<std::wstring>{L"*Model_Space", L"*Paper_Space", L"Door"}));
}

TEST(BlockTable, WalkAndLookupSkipErasedRecords) {
  PzDbDatabase db;
  PzDbObjectId door = addBlock(db, L"Door");
  (void)addBlock(db, L"Window");
  ASSERT_EQ(pzdbOpen<PzDbBlockTableRecord>(door, PzDb::kForWrite)->erase(), Pzen::eOk);
  EXPECT_EQ(recordNames(db),
            (std::vector<std::wstring>{L"*Model_Space", L"*Paper_Space", L"Window"}));
  auto table = openBlockTable(db, PzDb::kForRead);
  EXPECT_FALSE(table->has(L"Door"));
  PzDbObjectId id;
  // The third argument lets erased records be found. The name of an erased record therefore stays
  // in the index and is passed over by the plain lookup.
  EXPECT_EQ(table->getIdAt(L"Door", id, true), Pzen::eOk);
  EXPECT_EQ(id, door);
}

// ---------------------------------------------------------------------------
// Entity container

TEST(BlockTableRecord, AppendInDrawingMakesTheRecordOwnerOfTheEntity) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"Door");
  PzSmartPtr<PzDbLine> line = pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  PzDbObjectId id = appendEntity(block, line.get());
  EXPECT_EQ(line->objectId(), id);
  EXPECT_EQ(line->ownerId(), block);
  EXPECT_EQ(line->blockId(), block);
  // Lets go of the test's own open, so that the count below is not raised by it.
  line = nullptr;
  EXPECT_EQ(entityIdsOf(block), std::vector<PzDbObjectId>{id});
  // The one open counted is the one made in this expression. If appending had left the line open,
  // the count would be 2.
  EXPECT_EQ(pzdbOpen<PzDbLine>(id, PzDb::kForRead)->openCount(), 1);
}

TEST(BlockTableRecord, AppendRefusesBadEntities) {
  PzDbDatabase db;
  PzDbDatabase other;
  PzDbObjectId block = addBlock(db, L"Door");
  PzDbObjectId resident = addLine(block, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  // The reference itself is new and in no drawing; it is refused because the block it points to
  // lives in another drawing.
  PzSmartPtr<PzDbBlockReference> foreign = pzMakeCounted<PzDbBlockReference>();
  ASSERT_EQ(foreign->setBlockTableRecord(addBlock(other, L"Elsewhere")), Pzen::eOk);
  auto record = pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForWrite);
  PzDbObjectId id;
  EXPECT_EQ(record->appendPzDbEntity(id, nullptr), Pzen::eInvalidInput);
  // The line is already in a drawing, here in this very block, so it cannot be appended again.
  EXPECT_EQ(record->appendPzDbEntity(id, pzdbOpen<PzDbLine>(resident, PzDb::kForRead).get()),
            Pzen::eAlreadyPresent);
  EXPECT_EQ(record->appendPzDbEntity(id, foreign.get()), Pzen::eInvalidInput);
  EXPECT_FALSE(foreign->isDatabaseResident());
  // The write open has to end first; while it lasted, the record opened next could still be
  // write-enabled and the append below would not be refused for the reason under test.
  record = nullptr;
  auto readOnly = pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForRead);
  PzSmartPtr<PzDbLine> line = pzMakeCounted<PzDbLine>();
  EXPECT_EQ(readOnly->appendPzDbEntity(id, line.get()), Pzen::eNotOpenForWrite);
  // Four appends were refused, for a null, a resident, a foreign and a read-only case, and none of
  // them may leave a trace in the list.
  EXPECT_EQ(entityIdsOf(block), std::vector<PzDbObjectId>{resident});
}

TEST(BlockTableRecord, RecordOutsideDrawingHoldsCountedEntitiesUntilAdded) {
  PzDbDatabase db;
  auto record = newRecord(L"Door");
  PzSmartPtr<PzDbLine> line = pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(2, 0, 0));
  PzDbObjectId id;
  ASSERT_EQ(record->appendPzDbEntity(id, line.get()), Pzen::eOk);
  // An id belongs to a drawing, so an append outside one succeeds and still gives a null id.
  EXPECT_TRUE(id.isNull());
  // One reference is the test's pointer and the other is the record's. Without an id to store, the
  // record has to keep the entity alive by counting it.
  EXPECT_EQ(line->numRefs(), 2);
  // Duplicates must be recognised by the object itself here, because the line has no id to
  // compare.
  EXPECT_EQ(record->appendPzDbEntity(id, line.get()), Pzen::eAlreadyPresent);
  // The begin and end markers do not exist yet; they are there once the table has taken the
  // record.
  EXPECT_TRUE(record->blockBeginId().isNull());
  {
    auto it = record->newIterator();
    ASSERT_FALSE(it->done());
    EXPECT_TRUE(it->objectId().isNull());
    EXPECT_EQ(it->entity().get(), line.get());
  }

  // Adding the record brings the entities it holds into the drawing: the line gets an id and the
  // record as its owner, and the list goes over from counted pointers to ids. The record must also
  // give up its own hold on the line, or the open count below would be 2.
  ASSERT_EQ(openBlockTable(db)->add(record.get()), Pzen::eOk);
  EXPECT_TRUE(line->isDatabaseResident());
  EXPECT_EQ(line->ownerId(), record->objectId());
  EXPECT_EQ(line->openCount(), 1); // only this test's pointer holds it open now
  EXPECT_FALSE(record->blockBeginId().isNull());
  EXPECT_EQ(entityIdsOf(record->objectId()), std::vector<PzDbObjectId>{line->objectId()});
}

TEST(BlockTableRecord, IteratorSurvivesErasingTheCurrentEntity) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"Door");
  std::vector<PzDbObjectId> lines;
  for (int i = 0; i < 3; ++i)
    lines.push_back(addLine(block, PzGePoint3d(i, 0, 0), PzGePoint3d(i, 1, 0)));
  auto record = pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForRead);
  std::vector<PzDbObjectId> walked;
  for (auto it = record->newIterator(); !it->done(); it->step()) {
    walked.push_back(it->objectId());
    if (it->objectId() == lines[1]) {
      // The line is erased while the iterator stands on it. The next step must still find
      // lines[2], so the iterator cannot depend on its current entity being live.
      ASSERT_EQ(it->entity(PzDb::kForWrite)->erase(), Pzen::eOk);
    }
  }
  // All three ids are here because lines[1] was noted before it was erased. A new walk, as in the
  // next check, gives two.
  EXPECT_EQ(walked, lines);
  EXPECT_EQ(entityIdsOf(block), (std::vector<PzDbObjectId>{lines[0], lines[2]}));

  // Passing false starts at the last entity, and step(false) goes backward. The erased lines[1] is
  // passed over, so one step leads from lines[2] to lines[0].
  auto backward = record->newIterator(false);
  EXPECT_EQ(backward->objectId(), lines[2]);
  backward->step(false);
  EXPECT_EQ(backward->objectId(), lines[0]);
  // The second false turns off the skipping of erased entities. It has to be given to step as well
  // as to newIterator for the move from lines[0] to land on lines[1].
  auto withErased = record->newIterator(true, false);
  withErased->step(true, false);
  EXPECT_EQ(withErased->objectId(), lines[1]);
  PzDbEntity* entity = nullptr;
  // Standing on an erased entity does not mean it may be opened: getEntity refuses and leaves the
  // pointer null until its last argument allows erased ones.
  EXPECT_EQ(withErased->getEntity(entity, PzDb::kForRead), Pzen::eWasErased);
  EXPECT_EQ(entity, nullptr);
  // This form hands out a raw pointer, so the caller has to close the entity by hand, as is done
  // below.
  ASSERT_EQ(withErased->getEntity(entity, PzDb::kForRead, true), Pzen::eOk);
  EXPECT_EQ(entity->objectId(), lines[1]);
  (void)entity->close();
}

TEST(BlockTableRecord, IteratorPastTheEndAnswersStatus) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"Door");
  (void)addLine(block, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  // The record is opened for this statement alone. The iterator is used after that pointer is
  // gone, so it may not rely on the test keeping the record open.
  auto it = pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForRead)->newIterator();
  it->step();
  it->step(); // stepping when done changes nothing
  ASSERT_TRUE(it->done());
  PzDbEntity* entity = nullptr;
  PzDbObjectId id;
  // Past the end the calls that return a status answer eIndexOutOfRange, while objectId() and
  // entity() have no status to give and answer with a null id and a null pointer.
  EXPECT_EQ(it->getEntity(entity, PzDb::kForRead), Pzen::eIndexOutOfRange);
  EXPECT_EQ(entity, nullptr);
  EXPECT_EQ(it->getEntityId(id), Pzen::eIndexOutOfRange);
  EXPECT_TRUE(it->objectId().isNull());
  EXPECT_EQ(it->entity(), nullptr);
}

TEST(BlockTableRecord, CloneHoldsCopiesOfTheEntitiesAndJoinsTheTableWithThem) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"Door");
  PzDbObjectId kept = addLine(block, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  PzDbObjectId erased = addLine(block, PzGePoint3d(5, 0, 0), PzGePoint3d(6, 0, 0));
  ASSERT_EQ(pzdbOpen<PzDbLine>(erased, PzDb::kForWrite)->erase(), Pzen::eOk);
  {
    // The inner scope ends the write open before the record is opened for read and cloned.
    auto source = pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForWrite);
    ASSERT_EQ(source->setOrigin(PzGePoint3d(3, 4, 0)), Pzen::eOk);
  }

  PzSmartPtr<PzDbBlockTableRecord> copy(
      pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForRead)->clone());
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->isDatabaseResident());
  EXPECT_EQ(copy->getName().str(), L"Door");
  EXPECT_EQ(copy->origin(), PzGePoint3d(3, 4, 0));
  auto it = copy->newIterator();
  ASSERT_FALSE(it->done());
  // Keeps hold of the copied line beyond the iterator's next step, so the checks after add() can
  // follow the very same object into the drawing.
  PzSmartPtr<PzDbLine> line(it->entity());
  EXPECT_FALSE(line->isDatabaseResident());
  EXPECT_EQ(line->endPoint(), PzGePoint3d(1, 0, 0));
  it->step();
  EXPECT_TRUE(it->done()); // the erased line was not copied
  EXPECT_EQ(entityIdsOf(block), std::vector<PzDbObjectId>{kept});

  // The copy still bears the name Door, which its source holds in the table, so add() would refuse
  // it as a duplicate. Outside a table "*U" is merely a request; the number is settled by add().
  ASSERT_EQ(copy->setName(L"*U"), Pzen::eOk);
  ASSERT_EQ(openBlockTable(db)->add(copy.get()), Pzen::eOk);
  EXPECT_EQ(copy->getName().str(), L"*U1");
  EXPECT_TRUE(line->isDatabaseResident());
  EXPECT_EQ(line->ownerId(), copy->objectId());
  // The copy gets an id of its own, which leaves the source's line with its id and its owner.
  EXPECT_NE(line->objectId(), kept);
  EXPECT_EQ(entityIdsOf(copy->objectId()), std::vector<PzDbObjectId>{line->objectId()});
}

TEST(BlockTableRecord, ErasingRecordErasesItsEntitiesAndUnerasingRestoresThem) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"Door");
  PzDbObjectId line = addLine(block, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  auto record = pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForWrite);
  // The id is taken before the erase, and the checks then ask the ids rather than opening the
  // objects, since a plain open of an erased object may be refused.
  PzDbObjectId begin = record->blockBeginId();
  ASSERT_EQ(record->erase(), Pzen::eOk);
  EXPECT_TRUE(line.isErased());
  EXPECT_TRUE(begin.isErased());
  // erase(false) is the undoing of erase(): it brings back the entities and the markers together
  // with the record.
  ASSERT_EQ(record->erase(false), Pzen::eOk);
  EXPECT_FALSE(line.isErased());
  EXPECT_FALSE(begin.isErased());
}

TEST(BlockTableRecord, HistoryBytesStartFalseAndKeepWhatIsSet) {
  PzDbDatabase db;
  // The record is open for read, and the setters below still take effect: these two flags do not
  // need a write open.
  auto record = pzdbOpen<PzDbBlockTableRecord>(addBlock(db, L"Door"), PzDb::kForRead);
  EXPECT_FALSE(record->keepsHistoryValue());
  EXPECT_FALSE(record->keepsHistoryComputed());
  record->setKeepsHistoryValue(true);
  record->setKeepsHistoryComputed(true);
  EXPECT_TRUE(record->keepsHistoryValue());
  EXPECT_TRUE(record->keepsHistoryComputed());
  // Looks at the implementation's own field, so a setter that kept the value elsewhere would be
  // noticed.
  EXPECT_TRUE(implOf<PzDbImpBlockTableRecord>(record.get())->keepsHistoryValue);
}

TEST(BlockTableRecord, SortentsTableIsMadeOnRequestInTheExtensionDictionary) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"Door");
  PzSmartPtr<PzDbSortentsTable> table;
  {
    auto record = pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForRead);
    // Without the create argument a table that does not exist is reported as not found. With it,
    // the call has to add to the record's extension dictionary, so a record open for read is
    // refused.
    EXPECT_EQ(record->getSortentsTable(table, PzDb::kForRead), Pzen::eKeyNotFound);
    EXPECT_EQ(record->getSortentsTable(table, PzDb::kForRead, true), Pzen::eNotOpenForWrite);
    EXPECT_EQ(table, nullptr);
  }
  auto record = pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForWrite);
  // The mode applies to the table handed back, not to its making: it has just been created, yet it
  // comes back open for read.
  ASSERT_EQ(record->getSortentsTable(table, PzDb::kForRead, true), Pzen::eOk);
  EXPECT_EQ(table->blockId(), block);
  EXPECT_FALSE(table->isWriteEnabled());
  auto dictionary = pzdbOpen<PzDbDictionary>(record->extensionDictionary(), PzDb::kForRead);
  EXPECT_EQ(dictionary->getAt(L"ACAD_SORTENTS"), table->objectId());
  PzSmartPtr<PzDbSortentsTable> again;
  // The second request leaves out the create argument and gets the same object, which shows that
  // the first one really stored it.
  ASSERT_EQ(record->getSortentsTable(again, PzDb::kForRead), Pzen::eOk);
  EXPECT_EQ(again.get(), table.get());
  // A record outside a drawing has no database to put the table in, so even a request to create it
  // fails.
  auto outside = newRecord(L"Outside");
  EXPECT_EQ(outside->getSortentsTable(table, PzDb::kForWrite, true), Pzen::eNoDatabase);
}

// ---------------------------------------------------------------------------
// Filing

TEST(BlockTableRecordFiling, FileFilerRoundTripKeepsEntitiesMarkersAndReferences) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"Door");
  PzDbObjectId line = addLine(block, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  // Gives the block one reference from model space, so that the list of reference ids in the filed
  // data is not empty.
  PzDbObjectId reference = addReference(modelSpaceId(db), block);
  auto source = pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForWrite);
  ASSERT_EQ(source->setOrigin(PzGePoint3d(1, 2, 3)), Pzen::eOk);
  PzDbMemoryDwgFiler filer(PzDb::kFileFiler, &db);
  ASSERT_EQ(source->dwgOutFields(&filer), Pzen::eOk);
  // Writing leaves the filer at its end; reading has to start again from the first byte.
  filer.rewind();
  PzDbBlockTableRecord copy;
  ASSERT_EQ(copy.dwgInFields(&filer), Pzen::eOk);
  EXPECT_EQ(copy.getName().str(), L"Door");
  EXPECT_EQ(copy.origin(), PzGePoint3d(1, 2, 3));
  // The filer carries ids, not objects. The copy therefore names the same markers, line and
  // reference as the source, and nothing new is made in the drawing.
  EXPECT_EQ(copy.blockBeginId(), source->blockBeginId());
  EXPECT_EQ(copy.blockEndId(), source->blockEndId());
  auto it = copy.newIterator();
  EXPECT_EQ(it->objectId(), line);
  EXPECT_EQ(implOf<PzDbImpBlockTableRecord>(&copy)->referenceIds(),
            (PzArray<PzDbObjectId>{reference}));
}

TEST(BlockTableRecordFiling, CopyFilerCarriesNoEntities) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"Door");
  (void)addLine(block, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  PzDbBlockTableRecord copy;
  // copyFrom carries the name over but leaves the entity list empty. To get the entities too, use
  // clone(), which makes copies of them.
  copy.copyFrom(pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForRead).get());
  EXPECT_EQ(copy.getName().str(), L"Door");
  EXPECT_TRUE(copy.newIterator()->done());
}

TEST(BlockTableRecordFiling, BrokenDwgDataAnswersFilerErrorAndKeepsTheRecord) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"Door");
  PzDbObjectId line = addLine(block, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  auto source = pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForRead);
  PzDbMemoryDwgFiler filer(PzDb::kIdXlateFiler, &db);
  ASSERT_EQ(source->dwgOutFields(&filer), Pzen::eOk);
  std::vector<std::uint8_t> bytes = filer.bytes();
  bytes.resize(bytes.size() - 4); // the last entity id is cut
  // The target has a name and an entity of its own, so there is something to lose if a failing
  // read were to clear the list first.
  auto target = newRecord(L"Target");
  PzSmartPtr<PzDbLine> own = pzMakeCounted<PzDbLine>();
  ASSERT_EQ(target->appendPzDbEntity(own.get()), Pzen::eOk);
  PzDbMemoryDwgFiler broken = PzDbMemoryDwgFiler::fromBytes(bytes, PzDb::kIdXlateFiler, &db);
  // The data runs out at the very end, after everything else could be read. To keep the old list,
  // the reader must gather the whole input before it changes the record.
  EXPECT_EQ(target->dwgInFields(&broken), Pzen::eFilerError);
  EXPECT_EQ(target->newIterator()->entity().get(), own.get());
  (void)line;
}

TEST(BlockTableRecordFiling, DwgReaderTakesOnlyEntitiesNoOtherRecordOwns) {
  PzDbDatabase db;
  PzDbObjectId door = addBlock(db, L"Door");
  PzDbObjectId window = addBlock(db, L"Window");
  PzDbObjectId doorLine = addLine(door, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  PzDbMemoryDwgFiler filer(PzDb::kIdXlateFiler, &db);
  ASSERT_EQ(pzdbOpen<PzDbBlockTableRecord>(door, PzDb::kForRead)->dwgOutFields(&filer), Pzen::eOk);
  // Erasing Door frees its name. With the record live, the read below would end in eDuplicateKey,
  // as the next test shows.
  ASSERT_EQ(pzdbOpen<PzDbBlockTableRecord>(door, PzDb::kForWrite)->erase(), Pzen::eOk);
  filer.rewind();
  ASSERT_EQ(pzdbOpen<PzDbBlockTableRecord>(window, PzDb::kForWrite)->dwgInFields(&filer),
            Pzen::eOk);
  // The check reads the id list directly. The line was erased along with its block, so an iterator
  // would skip it and look empty even if Window had wrongly taken its id.
  EXPECT_EQ(
      implOf<PzDbImpBlockTableRecord>(pzdbOpen<PzDbBlockTableRecord>(window, PzDb::kForRead).get())
          ->entityIds.length(),
      0); // the door's line stays the door's
  // The last argument allows the erased line to be opened, which is needed to ask for its owner.
  EXPECT_EQ(pzdbOpen<PzDbLine>(doorLine, PzDb::kForRead, true)->ownerId(), door);
  PzDbObjectId id;
  // Two records now bear the name Door, one of them erased. The plain lookup must give the live
  // one.
  EXPECT_EQ(openBlockTable(db, PzDb::kForRead)->getIdAt(L"Door", id), Pzen::eOk);
  EXPECT_EQ(id, window); // the name index follows the name read
}

TEST(BlockTableRecordFiling, DwgReaderRefusesANameAnotherRecordHolds) {
  PzDbDatabase db;
  PzDbObjectId door = addBlock(db, L"Door");
  PzDbObjectId window = addBlock(db, L"Window");
  PzDbMemoryDwgFiler filer(PzDb::kIdXlateFiler, &db);
  ASSERT_EQ(pzdbOpen<PzDbBlockTableRecord>(door, PzDb::kForRead)->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  // Door is live this time, so taking its name would leave two live records under one key. Window
  // must keep its name, and the index must still lead to the first record.
  EXPECT_EQ(pzdbOpen<PzDbBlockTableRecord>(window, PzDb::kForWrite)->dwgInFields(&filer),
            Pzen::eDuplicateKey);
  EXPECT_EQ(nameOf(window).str(), L"Window");
  PzDbObjectId id;
  EXPECT_EQ(openBlockTable(db, PzDb::kForRead)->getIdAt(L"Door", id), Pzen::eOk);
  EXPECT_EQ(id, door);
}

TEST(BlockTableRecordFiling, DxfRoundTripAndMissingMarker) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"Door");
  PzDbObjectId line = addLine(block, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  PzDbAsciiDxfFiler out(&db);
  ASSERT_EQ(pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForRead)->dxfOutFields(&out), Pzen::eOk);
  PzDbAsciiDxfFiler in(out.text(), &db);
  // The reading record is outside the drawing and starts with another name, so finding Door
  // afterwards proves that the name came from the DXF text.
  auto copy = newRecord(L"Other");
  ASSERT_EQ(copy->dxfInFields(&in), Pzen::eOk);
  EXPECT_EQ(copy->getName().str(), L"Door");
  EXPECT_EQ(implOf<PzDbImpBlockTableRecord>(copy.get())->entityIds, (PzArray<PzDbObjectId>{line}));

  // The text ends after the name, without the second subclass marker that opens the block record's
  // own part.
  PzDbAsciiDxfFiler bad("100\nAcDbSymbolTableRecord\n2\nX\n", &db);
  auto target = newRecord(L"Target");
  EXPECT_EQ(target->dxfInFields(&bad), Pzen::eBadDxfData);
  // The name X comes before the point where the data turns out to be bad, so the reader may not
  // apply it until the rest has been accepted.
  EXPECT_EQ(target->getName().str(), L"Target");
}

// ---------------------------------------------------------------------------
// Redefinition

std::vector<PzDbBlockTableRecord*> g_redefined;
// Notes every call in order. The pointers are not counted, so the tests may compare them but
// should not use them once the record is closed. The block must still be open for write when the
// callback runs.
void recordRedefinition(PzDbBlockTableRecord* record) {
  EXPECT_TRUE(record->isWriteEnabled());
  g_redefined.push_back(record);
}

// The callback and its list are global, so both are reset around each test: the list is emptied
// before the callback is set, and the callback is taken away afterwards so that later tests are
// not recorded.
class BlockRedefinition : public ::testing::Test {
protected:
  void SetUp() override {
    g_redefined.clear();
    setBlockRedefinitionCallback(&recordRedefinition);
  }
  void TearDown() override { setBlockRedefinitionCallback(nullptr); }
  // Makes lines that belong to no drawing, as pzdbRedefineBlock requires. Line i stands at x = i
  // and runs from y = 0 to y = 1, so newLines(2) gives lines at x = 0 and x = 1.
  static PzArray<PzSmartPtr<PzDbEntity>> newLines(int count) {
    PzArray<PzSmartPtr<PzDbEntity>> lines;
    for (int i = 0; i < count; ++i)
      lines.append(PzSmartPtr<PzDbEntity>(
          pzMakeCounted<PzDbLine>(PzGePoint3d(i, 0, 0), PzGePoint3d(i, 1, 0))));
    return lines;
  }
  PzDbDatabase db;
};

TEST_F(BlockRedefinition, CallbackRunsOncePerRedefinition) {
  PzDbObjectId block = addBlock(db, L"Door");
  PzDbObjectId old = addLine(block, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  auto record = pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForWrite);
  // The array is kept because its lines receive their ids during the redefinition, and the check
  // below reads them from here.
  PzArray<PzSmartPtr<PzDbEntity>> lines = newLines(2);
  ASSERT_EQ(pzdbRedefineBlock(record.get(), lines), Pzen::eOk);
  EXPECT_EQ(g_redefined, std::vector<PzDbBlockTableRecord*>{record.get()});
  EXPECT_TRUE(old.isErased());
  EXPECT_EQ(entityIdsOf(block),
            (std::vector<PzDbObjectId>{lines[0]->objectId(), lines[1]->objectId()}));
  // The list now holds one call for each redefinition, 1 + 1 = 2, whatever the number of entities
  // given. The two lines from the first round are replaced, not added to.
  ASSERT_EQ(pzdbRedefineBlock(record.get(), newLines(1)), Pzen::eOk);
  EXPECT_EQ(g_redefined.size(), 2u);
  EXPECT_EQ(entityIdsOf(block).size(), 1u);
}

TEST_F(BlockRedefinition, BadInputChangesNothingAndCallsNoOne) {
  PzDbObjectId block = addBlock(db, L"Door");
  PzDbObjectId old = addLine(block, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  auto record = pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForWrite);
  // A good line comes first and the bad entry second. An implementation that checked while
  // appending would already have changed the block by the time it met the bad one.
  PzArray<PzSmartPtr<PzDbEntity>> withResident = newLines(1);
  withResident.append(pzdbOpen<PzDbEntity>(old, PzDb::kForRead));
  EXPECT_EQ(pzdbRedefineBlock(record.get(), withResident), Pzen::eInvalidInput);
  PzArray<PzSmartPtr<PzDbEntity>> withNull = newLines(1);
  withNull.append(nullptr);
  EXPECT_EQ(pzdbRedefineBlock(record.get(), withNull), Pzen::eInvalidInput);
  EXPECT_EQ(pzdbRedefineBlock(nullptr, newLines(1)), Pzen::eInvalidInput);
  EXPECT_TRUE(g_redefined.empty());
  EXPECT_EQ(entityIdsOf(block), std::vector<PzDbObjectId>{old});
}

TEST_F(BlockRedefinition, EditSeesTheNewEntitiesBeforeTheCallback) {
  PzDbObjectId block = addBlock(db, L"Door");
  auto record = pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForWrite);
  PzArray<PzSmartPtr<PzDbEntity>> lines = newLines(2);
  std::vector<PzDbObjectId> seen;
  // A start value that the calls cannot produce here: if the edit never ran, the comparison with 0
  // would fail instead of passing by chance.
  std::size_t callsBefore = 99;
  // Copies the ids it is given, to be compared later with the block's list, and notes how many
  // callbacks have run so far.
  auto edit = [&](PzDbBlockTableRecord* edited, const PzArray<PzDbObjectId>& ids) {
    EXPECT_EQ(edited, record.get());
    seen.assign(ids.begin(), ids.end());
    callsBefore = g_redefined.size();
    return Pzen::eOk;
  };
  ASSERT_EQ(pzdbRedefineBlock(record.get(), lines, edit), Pzen::eOk);
  EXPECT_EQ(callsBefore, 0u);
  EXPECT_EQ(seen, entityIdsOf(block));
  EXPECT_EQ(g_redefined.size(), 1u);
  // A failing edit is answered; the block is redefined and the callback runs.
  auto failing = [](PzDbBlockTableRecord*, const PzArray<PzDbObjectId>&) {
    return Pzen::eInvalidInput;
  };
  // The edit's status becomes the result, so an error does not mean that the block is unchanged.
  // Bad input gives the same eInvalidInput with nothing done, whereas here the new line is in
  // place and the call count goes from 1 to 2.
  EXPECT_EQ(pzdbRedefineBlock(record.get(), newLines(1), failing), Pzen::eInvalidInput);
  EXPECT_EQ(g_redefined.size(), 2u);
  EXPECT_EQ(entityIdsOf(block).size(), 1u);
}

TEST_F(BlockRedefinition, NullCallbackIsRemoved) {
  // Removes the callback that SetUp installed; a redefinition must then go through without calling
  // anything.
  setBlockRedefinitionCallback(nullptr);
  EXPECT_EQ(blockRedefinitionCallback(), nullptr);
  auto record = pzdbOpen<PzDbBlockTableRecord>(addBlock(db, L"Door"), PzDb::kForWrite);
  ASSERT_EQ(pzdbRedefineBlock(record.get(), newLines(1)), Pzen::eOk);
  EXPECT_TRUE(g_redefined.empty());
}

} // namespace

// A block record's content revision against each kind of change: the
// record's own writes, its entity list and its entities' xdata and erased
// state move it; opens without a write and an entity's geometry do not.
TEST(BlockTableRecordRevision, MovesWithTheListAndTheEntitiesXDataOnly) {
  using Change =
      std::function<void(PzDbDatabase&, const PzDbObjectId& block, const PzDbObjectId& line)>;
  // The entity is closed when this returns, so a case is finished with its write before the
  // revision is read again.
  const auto writeLine = [](const PzDbObjectId& line, auto&& body) {
    auto entity = pzdbOpen<PzDbLine>(line, PzDb::kForWrite);
    body(entity.get());
  };
  const auto tag = [](std::initializer_list<PzSmartPtr<PzResBuf>> items) {
    return pzdbBuildChain(items);
  };
  // One change and whether it should move the revision. Cases that need no preparation leave the
  // last member out, and the loop tests it for null before calling.
  struct Case {
    const char* name;
    Change change;
    bool moves;
    Change prepare = nullptr; // before the revision is taken
  };
  const std::vector<Case> cases = {
      {"opened for write, nothing written",
       [&](PzDbDatabase&, const PzDbObjectId& block, const PzDbObjectId& line) {
         (void)pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForWrite);
         // An empty body opens the line for write and closes it again, which must not count as a
         // change.
         writeLine(line, [](PzDbLine*) {});
       },
       false},
      {"line moved",
       [&](PzDbDatabase&, const PzDbObjectId&, const PzDbObjectId& line) {
         writeLine(line, [](PzDbLine* entity) {
           ASSERT_EQ(entity->transformBy(PzGeMatrix3d::translation(PzGeVector3d(1, 0, 0))),
                     Pzen::eOk);
         });
       },
       false},
      {"line given xdata",
       [&](PzDbDatabase&, const PzDbObjectId&, const PzDbObjectId& line) {
         writeLine(line, [&](PzDbLine* entity) {
           // The line starts with the value 1 in group 1070, so writing 2 is a real difference.
           ASSERT_EQ(entity->setXData(tag({PzResBuf::newRb(1001, L"PZTEST"),
                                           PzResBuf::newRb(1070, std::int16_t{2})})
                                          .get()),
                     Pzen::eOk);
         });
       },
       true},
      {"line's xdata removed",
       [&](PzDbDatabase&, const PzDbObjectId&, const PzDbObjectId& line) {
         writeLine(line, [&](PzDbLine* entity) {
           // A chain with just the application name and no values after it removes that
           // application's xdata.
           ASSERT_EQ(entity->setXData(tag({PzResBuf::newRb(1001, L"PZTEST")}).get()), Pzen::eOk);
         });
       },
       true},
      {"line erased",
       [&](PzDbDatabase&, const PzDbObjectId&, const PzDbObjectId& line) {
         writeLine(line, [](PzDbLine* entity) { ASSERT_EQ(entity->erase(true), Pzen::eOk); });
       },
       true},
      {"line appended",
       [&](PzDbDatabase&, const PzDbObjectId& block, const PzDbObjectId&) {
         addLine(block, PzGePoint3d(5, 0, 0), PzGePoint3d(6, 0, 0));
       },
       true},
      {"record renamed",
       [&](PzDbDatabase&, const PzDbObjectId& block, const PzDbObjectId&) {
         ASSERT_EQ(pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForWrite)->setName(L"OTHER"),
                   Pzen::eOk);
       },
       true},
      {"line's xdata write undone",
       [&](PzDbDatabase& db, const PzDbObjectId&, const PzDbObjectId&) {
         ASSERT_EQ(db.undo(), Pzen::eOk);
       },
       true,
       [&](PzDbDatabase& db, const PzDbObjectId&, const PzDbObjectId& line) {
         // Recording starts after the setup, so the removal below is what undo() takes back. The
         // revision is read between the two, which means that undoing must move it as well, and
         // not merely the write.
         db.setUndoRecording(true);
         writeLine(line, [&](PzDbLine* entity) {
           ASSERT_EQ(entity->setXData(tag({PzResBuf::newRb(1001, L"PZTEST")}).get()), Pzen::eOk);
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new drawing for every case keeps a change, or undo recording switched on, from reaching
    // the next one.
    PzDbDatabase db;
    // The application name has to be registered in the drawing before xdata is written under it.
    ASSERT_TRUE(pzdbRegisterApp(&db, L"PZTEST"));
    const PzDbObjectId block = addBlock(db, L"B");
    const PzDbObjectId line = addLine(block, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
    {
      auto entity = pzdbOpen<PzDbLine>(line, PzDb::kForWrite);
      // Gives the line xdata from the start, so that the cases which replace or remove it have
      // something to act on.
      ASSERT_EQ(entity->setXData(
                    tag({PzResBuf::newRb(1001, L"PZTEST"), PzResBuf::newRb(1070, std::int16_t{1})})
                        .get()),
                Pzen::eOk);
    }
    // Opens the record anew for every reading and closes it at once, so no open is left over to
    // get in the way of a case that needs it for write.
    const auto revision = [&] {
      return pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForRead)->contentRevision();
    };
    if (c.prepare)
      c.prepare(db, block, line);
    const std::uint64_t before = revision();
    // Two readings in a row must agree; otherwise the reading itself would move the revision and
    // the comparison below would prove nothing.
    EXPECT_EQ(revision(), before);
    // A fatal assertion inside a case leaves just its lambda, so the comparison below still runs
    // and may report a second failure.
    c.change(db, block, line);
    // Checks whether the revision differs, not by how much or in which direction, so a change may
    // move it by more than one step.
    EXPECT_EQ(revision() != before, c.moves);
  }
}
