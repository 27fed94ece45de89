// Drawings: the contents of a new drawing, ids and handles, counting of
// drawing objects and their end with the drawing, ids that outlive their
// drawing (also once its records serve a later one), the working drawing; symbol tables and
// registered applications.
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/entity_data.h"
#include "pzdb/symbol_table.h"
#include "support/made_by_factory.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// A new drawing

TEST(DbDatabase, NewDrawingHoldsNamedObjectsAndTheRegisteredApplicationAcad) {
  PzDbDatabase db;
  auto named = pzdbOpen<PzDbDictionary>(db.namedObjectsDictionaryId(), PzDb::kForRead);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->numEntries(), 0);
  // The handle is the same in each new drawing: OrdersByHandle below builds on this to get two ids
  // of different drawings with one handle.
  EXPECT_EQ(named->handle(), PzDbHandle(1));
  auto regApps = pzdbOpen<PzDbRegAppTable>(db.regAppTableId(), PzDb::kForRead);
  ASSERT_TRUE(regApps);
  PzDbObjectId acad;
  ASSERT_EQ(regApps->getIdAt(L"ACAD", acad), Pzen::eOk);
  // The whole list is compared, so a second application registered from the start would fail here.
  // The iterator walks at the end of these tests also begin with this record.
  EXPECT_EQ(regApps->recordIds(), PzArray<PzDbObjectId>({acad}));
  EXPECT_EQ(pzdbOpen<PzDbRegAppTableRecord>(acad, PzDb::kForRead)->ownerId(), db.regAppTableId());
  EXPECT_TRUE(pzdbIsAppRegistered(&db, L"ACAD"));
  EXPECT_FALSE(pzdbIsAppRegistered(&db, L"PZTEST"));
  EXPECT_FALSE(pzdbIsAppRegistered(nullptr, L"ACAD"));
}

// ---------------------------------------------------------------------------
// Ids and handles

TEST(DbDatabase, HandlesAreHandedOutUpwardAndNeverReused) {
  PzDbDatabase db;
  // nextHandle() only looks ahead: it names the handle the next added object gets without using it
  // up, so ids[0] must carry exactly this value.
  PzDbHandle first = db.nextHandle();
  EXPECT_GT(first.value(), 0u);
  std::vector<PzDbObjectId> ids;
  for (int i = 0; i < 3; ++i)
    ids.push_back(addTestObject(db));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(ids[i].handle(), PzDbHandle(first.value() + i));
  // The temporary pointer closes the object at the end of the statement. Erasing gives no handle
  // back: if the first object has handle F, the three hold F, F+1 and F+2, and the object added
  // next gets F+3, not F+2 again.
  ASSERT_EQ(pzdbOpen<PzDbTestObject>(ids[2], PzDb::kForWrite)->erase(), Pzen::eOk);
  PzDbObjectId after = addTestObject(db);
  EXPECT_EQ(after.handle(), PzDbHandle(first.value() + 3));
  EXPECT_EQ(db.nextHandle(), PzDbHandle(first.value() + 4));
  // The erased ids[2] is among these, so a lookup by handle must still find the id of an erased
  // object.
  for (const PzDbObjectId& id : ids)
    EXPECT_EQ(db.getPzDbObjectId(id.handle()), id);

  // The list also holds the objects the drawing made for itself, and erased objects stay in it.
  // Only its last four entries are therefore compared, in the order they were added.
  std::vector<PzDbObjectId> all = db.allObjectIds();
  // Guards the end() - 4 below, which would be undefined on a shorter list.
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(std::vector(all.end() - 4, all.end()),
            (std::vector<PzDbObjectId>{ids[0], ids[1], ids[2], after}));
}

// Within one drawing ids sort by handle with the null id first. Ids of two drawings that share a
// handle must still be ordered one way or the other, or sorted containers would merge them.
TEST(DbObjectId, OrdersByHandle) {
  PzDbDatabase db;
  std::vector<PzDbObjectId> ids;
  for (int i = 0; i < 4; ++i)
    ids.push_back(addTestObject(db));
  const PzDbObjectId null;
  struct Case {
    const char* name;
    PzDbObjectId a, b;
    bool aBeforeB, bBeforeA;
  };
  const Case cases[] = {
      {"lower handle first", ids[0], ids[3], true, false},
      {"next handle", ids[1], ids[2], true, false},
      {"null id before any", null, ids[0], true, false},
      {"an id and itself", ids[2], ids[2], false, false},
      {"null ids", null, null, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both directions are asked because std::sort and std::set need a strict order: equal ids must
    // answer false both ways. An operator that worked like <= would pass the first three cases and
    // fail "an id and itself".
    EXPECT_EQ(c.a < c.b, c.aBeforeB);
    EXPECT_EQ(c.b < c.a, c.bBeforeA);
  }

  std::vector<PzDbObjectId> sorted = {ids[3], null, ids[0], ids[2], ids[1]};
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<PzDbObjectId>{null, ids[0], ids[1], ids[2], ids[3]}));
  const std::set<PzDbObjectId> set = {ids[2], ids[0], ids[3], ids[1]};
  EXPECT_EQ(std::vector(set.begin(), set.end()), std::vector(ids.begin(), ids.end()));

  // Ids of two drawings may share a handle: they are still two ids, one
  // before the other, and both between the handles around theirs.
  PzDbDatabase other;
  const PzDbObjectId mine = db.namedObjectsDictionaryId();
  const PzDbObjectId theirs = other.namedObjectsDictionaryId();
  // Stops the test if the handles differ, since the checks below would then show nothing about ids
  // that share one.
  ASSERT_EQ(mine.handle(), theirs.handle());
  // Which of the two comes first is left open; exactly one direction has to hold.
  EXPECT_NE(mine < theirs, theirs < mine);
  for (const PzDbObjectId& id : {mine, theirs}) {
    EXPECT_TRUE(null < id);
    EXPECT_TRUE(id < ids[0]);
  }
  // std::set drops an element when neither of two compares before the other, so a size of 3 shows
  // that a shared handle does not make two ids equivalent.
  EXPECT_EQ(std::set<PzDbObjectId>({mine, theirs, ids[0]}).size(), 3u);
}

TEST(DbDatabase, AddRefusesNullAndObjectsAlreadyInADrawing) {
  PzDbDatabase db;
  PzDbDatabase other;
  PzDbObjectId id = addTestObject(db);
  auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForRead);
  // Taken before the refused calls, so that the last check can show that none of them used up a
  // handle.
  PzDbHandle next = db.nextHandle();
  PzDbObjectId answered;
  EXPECT_EQ(db.addPzDbObject(answered, nullptr), Pzen::eInvalidInput);
  EXPECT_EQ(db.addPzDbObject(answered, object.get()), Pzen::eAlreadyPresent);
  EXPECT_EQ(answered, id);
  // Cleared so that the second drawing has to write the id itself. What it answers is the object's
  // id in `db`, where the object already lives, not an id of its own.
  answered = PzDbObjectId();
  EXPECT_EQ(other.addPzDbObject(answered, object.get()), Pzen::eAlreadyPresent);
  EXPECT_EQ(answered, id);
  EXPECT_EQ(object->database(), &db);
  EXPECT_EQ(db.nextHandle(), next);
}

TEST(DbDatabase, HandleLookupNeverCreatesIds) {
  PzDbDatabase db;
  PzDbObjectId known = addTestObject(db);
  std::size_t count = db.allObjectIds().size();
  // Three kinds of unknown handle: zero, the one that would be handed out next, and 2^48 - 1, far
  // above those in use.
  const PzDbHandle unknown[] = {PzDbHandle(0), db.nextHandle(), PzDbHandle(0xFFFFFFFFFFFFULL)};
  for (PzDbHandle handle : unknown) {
    SCOPED_TRACE(handle.value());
    for (bool create : {false, true}) {
      // Starts as a usable id, so a null afterwards shows that the failed lookup cleared it and
      // did not just leave it alone.
      PzDbObjectId id = known;
      EXPECT_EQ(db.getPzDbObjectId(id, create, handle), Pzen::eKeyNotFound);
      EXPECT_TRUE(id.isNull());
    }
    EXPECT_TRUE(db.getPzDbObjectId(handle).isNull());
  }
  EXPECT_EQ(db.allObjectIds().size(), count);
  // One of the handles asked for with `create` set was the next one. It must still be free, one
  // above the last added object.
  EXPECT_EQ(db.nextHandle(), PzDbHandle(known.handle().value() + 1));
  PzDbObjectId id;
  EXPECT_EQ(db.getPzDbObjectId(id, false, known.handle()), Pzen::eOk);
  EXPECT_EQ(id, known);
}

// ---------------------------------------------------------------------------
// Counting of drawing objects

TEST(DbDatabase, HoldersOfAnAddedObjectBecomeItsOpens) {
  // Declared before the drawing because the object reports its deletion through this pointer,
  // which happens only when the drawing ends.
  int deletions = 0;
  // An optional lets the test end the drawing with reset() while the counter can still be read.
  std::optional<PzDbDatabase> db(std::in_place);
  PzSmartPtr<PzDbTestObject> first = PzDbTestObject::create();
  first->setDeletionCounter(&deletions);
  PzSmartPtr<PzDbTestObject> second = first;
  PzDbTestObject* object = first.get();
  ASSERT_EQ(db->addPzDbObject(object), Pzen::eOk);
  // The two references held before the add now count as two opens for write. Releasing a smart
  // pointer from here on closes one open instead of bringing the object nearer to deletion.
  EXPECT_EQ(object->openCount(), 2);
  EXPECT_EQ(object->numRefs(), 2);
  EXPECT_TRUE(object->isWriteEnabled());
  first = nullptr;
  EXPECT_EQ(object->openCount(), 1);
  second = nullptr;
  EXPECT_EQ(object->openCount(), 0);
  // The raw pointer may still be used with both smart pointers gone, because the drawing owns the
  // object until db.reset().
  EXPECT_FALSE(object->isReadEnabled());
  EXPECT_EQ(deletions, 0); // the drawing keeps it
  db.reset();
  EXPECT_EQ(deletions, 1);
}

TEST(DbDatabase, DestroyingTheDrawingFreesEachObjectOnce) {
  int deletions = 0;
  std::optional<PzDbDatabase> db(std::in_place);
  (void)addTestObject(*db, {}, &deletions); // closed
  PzDbObjectId erased = addTestObject(*db, {}, &deletions);
  ASSERT_EQ(pzdbOpen<PzDbTestObject>(erased, PzDb::kForWrite)->erase(), Pzen::eOk);
  PzDbObjectId leftOpen = addTestObject(*db, {}, &deletions);
  // Opened through a raw pointer and left open on purpose, so that the drawing ends while this
  // object is still open for write.
  PzDbObject* object = nullptr;
  ASSERT_EQ(pzdbOpenObject(object, leftOpen, PzDb::kForWrite), Pzen::eOk);
  PzDbObjectId inDictionary;
  {
    // The inner scope closes the dictionary and its entry before the drawing ends. Otherwise these
    // smart pointers would later release objects that no longer exist.
    auto named = pzdbOpen<PzDbDictionary>(db->namedObjectsDictionaryId(), PzDb::kForWrite);
    PzSmartPtr<PzDbTestObject> entry = PzDbTestObject::create();
    entry->setDeletionCounter(&deletions);
    ASSERT_EQ(named->setAt(L"Entry", entry.get(), inDictionary), Pzen::eOk);
  }
  EXPECT_EQ(deletions, 0);
  db.reset();
  // One deletion each for the closed, the erased, the open and the dictionary's object. A second
  // deletion of any of them would push the count past 4.
  EXPECT_EQ(deletions, 4);
}

TEST(DbDatabase, IdsOfDestroyedDrawingsAnswerNoDrawingAndNoObject) {
  // Many drawings come and go; ids of each stay safe to ask.
  std::vector<PzDbObjectId> ids;
  std::vector<PzDbHandle> handles;
  for (int i = 0; i < 40; ++i) {
    PzDbDatabase db;
    ids.push_back(addTestObject(db));
    handles.push_back(ids.back().handle());
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    const PzDbObjectId& id = ids[i];
    EXPECT_FALSE(id.isNull());
    EXPECT_FALSE(id.isValid());
    // A stale id counts as erased although its object was never erased, and it is not null. A null
    // check therefore does not tell a caller that the drawing is gone; isValid() does.
    EXPECT_TRUE(id.isErased());
    EXPECT_EQ(id.database(), nullptr);
    EXPECT_EQ(id.handle(), handles[i]);
    PzDbObject* object = nullptr;
    // Passing true to accept erased objects makes no difference: the answer is an invalid id, not
    // an erased object.
    EXPECT_EQ(pzdbOpenObject(object, id, PzDb::kForRead, true), Pzen::eInvalidObjectId);
    EXPECT_EQ(object, nullptr);
  }
}

TEST(DbDatabase, StaleIdsStaySafeWhenTheirRecordsServeALaterDrawing) {
  // A drawing's records serve the next drawing once it is gone: the stale
  // id and the new object's id point at one record (the first half of an
  // entity name is the record's address) and still never meet.
  PzDbObjectId stale;
  PzDbHandle staleHandle;
  pzds_name staleName;
  {
    PzDbDatabase gone;
    stale = addTestObject(gone);
    staleHandle = stale.handle();
    ASSERT_EQ(pzdbGetVknName(staleName, stale), Pzen::eOk);
  }
  PzDbDatabase later;
  PzDbObjectId fresh;
  // Handles go up by one, so the first id that is not below the stale handle has exactly that
  // handle, as the assertion after the loop confirms.
  while (fresh.handle().value() < staleHandle.value())
    fresh = addTestObject(later);
  ASSERT_EQ(fresh.handle(), staleHandle);
  pzds_name freshName;
  ASSERT_EQ(pzdbGetVknName(freshName, fresh), Pzen::eOk);
  // This is the premise of the test. If the later drawing used another record, all checks below
  // could pass without showing anything, so the test stops here.
  ASSERT_EQ(freshName[0], staleName[0]) << "the later drawing took another record";

  EXPECT_NE(stale, fresh);
  // Record address and handle are the same for both ids, so the hash has to take in something
  // further that tells them apart.
  EXPECT_NE(stale.hash(), fresh.hash());
  EXPECT_NE(stale < fresh, fresh < stale);
  EXPECT_EQ(std::set<PzDbObjectId>({stale, fresh}).size(), 2u);
  EXPECT_FALSE(stale.isNull());
  EXPECT_FALSE(stale.isValid());
  EXPECT_TRUE(stale.isErased());
  EXPECT_EQ(stale.database(), nullptr);
  EXPECT_EQ(stale.stub(), nullptr);
  EXPECT_EQ(stale.handle(), staleHandle);
  EXPECT_TRUE(fresh.isValid());
  EXPECT_EQ(fresh.database(), &later);
  for (bool openErased : {false, true}) {
    PzDbObject* object = nullptr;
    EXPECT_EQ(pzdbOpenObject(object, stale, PzDb::kForWrite, openErased), Pzen::eInvalidObjectId);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(PzDbObjectIdImpl::openObject(stale, PzDb::kForRead), nullptr);
  // The shared handle, asked of the later drawing, leads to that drawing's own object and not to
  // the stale id.
  EXPECT_EQ(later.getPzDbObjectId(staleHandle), fresh);

  // The stale name turns back into the stale id, not into the new object.
  PzDbObjectId named;
  ASSERT_EQ(pzdbGetObjectId(named, staleName), Pzen::eOk);
  EXPECT_EQ(named, stale);
  ASSERT_EQ(pzdbGetObjectId(named, freshName), Pzen::eOk);
  EXPECT_EQ(named, fresh);
}

TEST(DbDatabaseImpl, ObjectsJoinUnderHandlesAReaderGives) {
  PzDbObjectId fromGoneDrawing;
  {
    PzDbDatabase db(false);
    PzDbDatabaseImpl* impl = implOf<PzDbDatabaseImpl>(&db);
    const PzDbHandle largest(PzDbStub::kHandleMask);
    struct Case {
      const char* name;
      std::uint64_t handle;
      Pzen::ErrorStatus status;
    };
    // The cases share one drawing and depend on their order: 0x5000 is taken only because the
    // first case used it.
    const Case cases[] = {
        {"a handle far above the next", 0x5000, Pzen::eOk},
        {"a handle below it", 0x20, Pzen::eOk},
        {"a handle taken", 0x5000, Pzen::eDuplicateKey},
        {"handle 0", 0, Pzen::eInvalidInput},
        {"the largest handle of 48 bits", largest.value(), Pzen::eOk},
        {"a handle of 49 bits", largest.value() + 1, Pzen::eInvalidInput},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      PzSmartPtr<PzDbTestObject> object = PzDbTestObject::create();
      PzDbObjectId id;
      ASSERT_EQ(impl->addObjectAt(object.get(), PzDbHandle(c.handle), id), c.status);
      if (c.status != Pzen::eOk)
        continue;
      EXPECT_EQ(id.handle(), PzDbHandle(c.handle));
      EXPECT_EQ(db.getPzDbObjectId(PzDbHandle(c.handle)), id);
      EXPECT_EQ(pzdbOpen<PzDbTestObject>(id, PzDb::kForRead).get(), object.get());
    }
    fromGoneDrawing = db.getPzDbObjectId(PzDbHandle(0x5000));
    // Handles go on above the largest; none is handed out twice.
    EXPECT_FALSE(impl->setNextHandle(0x30));
    // 0x30 above is free but lies below the largest handle in use, and here the largest itself is
    // given. Both are refused, so the counter does not go back to where it could meet a taken
    // handle.
    EXPECT_FALSE(impl->setNextHandle(largest.value()));
    EXPECT_EQ(db.nextHandle(), PzDbHandle(largest.value() + 1));
    // These are the three accepted objects alone, at 0x20, 0x5000 and the largest handle: a
    // drawing made with `false` starts without objects, and the refused ones left no id behind.
    EXPECT_EQ(db.allObjectIds().size(), 3u);
  }
  {
    // A handle above what the drawing holds, then handles handed out from
    // just above it by the thousand: every one finds its object, and so
    // does the one given first.
    PzDbDatabase db(false);
    PzSmartPtr<PzDbTestObject> object = PzDbTestObject::create();
    PzDbObjectId id;
    ASSERT_EQ(implOf<PzDbDatabaseImpl>(&db)->addObjectAt(object.get(), PzDbHandle(0x800), id),
              Pzen::eOk);
    EXPECT_TRUE(implOf<PzDbDatabaseImpl>(&db)->setNextHandle(0x801));
    // One past the 48-bit range is refused and leaves the counter at 0x801, as the first object
    // made below shows.
    EXPECT_FALSE(implOf<PzDbDatabaseImpl>(&db)->setNextHandle(PzDbStub::kHandleMask + 1));
    std::vector<PzDbObjectId> made;
    // The handles run from 0x801 (2049) to 0x17A0 (6048), well clear of zero.
    for (int i = 0; i < 4000; ++i)
      made.push_back(addTestObject(db));
    EXPECT_EQ(made.front().handle(), PzDbHandle(0x801));
    // An assertion here ends the test at the first handle that fails instead of reporting up to
    // 4000 of them.
    for (const PzDbObjectId& each : made)
      ASSERT_EQ(db.getPzDbObjectId(each.handle()), each);
    EXPECT_EQ(db.getPzDbObjectId(PzDbHandle(0x800)), id);
    EXPECT_TRUE(db.getPzDbObjectId(PzDbHandle(0x7FF)).isNull());
  }
  EXPECT_FALSE(fromGoneDrawing.isValid());
  EXPECT_EQ(fromGoneDrawing.handle(), PzDbHandle(0x5000));
}

TEST(DbDatabase, DestroyedWorkingDrawingIsNoLongerWorking) {
  PzDbHostApplicationServices* services = pzdbHostApplicationServices();
  // The services object outlives this test, so the working drawing found here is put back at the
  // end for whatever runs next.
  PzDbDatabase* before = services->workingDatabase();
  {
    PzDbDatabase db;
    services->setWorkingDatabase(&db);
    EXPECT_EQ(services->workingDatabase(), &db);
  }
  // The drawing's destructor clears the setting, so no pointer to a destroyed drawing stays
  // behind.
  EXPECT_EQ(services->workingDatabase(), nullptr);
  services->setWorkingDatabase(before);
}

TEST(DbDatabaseImpl, HostStateOfANewDrawingIsCleared) {
  PzDbDatabase db;
  PzDbDatabaseImpl* impl = implOf<PzDbDatabaseImpl>(&db);
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(impl->flagWord(), 0u);
  EXPECT_FALSE(impl->composeSuppressed());
  EXPECT_FALSE(impl->olderVersionProxyQuery());
  EXPECT_EQ(impl->auditInfo()->numFixes(), 0);
}

// ---------------------------------------------------------------------------
// Registered applications and symbol tables

TEST(DbRegAppTable, RegisterAppAddsARecordOnceCaseBlind) {
  PzDbDatabase db;
  EXPECT_TRUE(pzdbRegisterApp(&db, L"PzTest"));
  EXPECT_TRUE(pzdbIsAppRegistered(&db, L"PzTest"));
  EXPECT_TRUE(pzdbIsAppRegistered(&db, L"PZTEST"));
  // A name that is already there, in whatever case, counts as success but adds no record. The
  // table then holds two: ACAD from the start and PzTest.
  EXPECT_TRUE(pzdbRegisterApp(&db, L"PZTEST"));
  auto table = pzdbOpen<PzDbRegAppTable>(db.regAppTableId(), PzDb::kForRead);
  EXPECT_EQ(table->recordIds().length(), 2);
  // getAt() hands out an opened record through a raw pointer, so the caller has to close it, as
  // done below.
  PzDbSymbolTableRecord* record = nullptr;
  ASSERT_EQ(table->getAt(L"pztest", record, PzDb::kForRead), Pzen::eOk);
  EXPECT_EQ(record->getName(), L"PzTest"); // the first spelling stays
  (void)record->close();

  EXPECT_FALSE(pzdbRegisterApp(&db, L""));
  EXPECT_FALSE(pzdbRegisterApp(nullptr, L"PzTest"));
  EXPECT_EQ(table->recordIds().length(), 2);
}

// Each test gets a new drawing whose table lists ACAD, One and Two in that order and is open for
// write. `table` is declared after `db`, so it is destroyed first and closes the table while its
// drawing still exists.
class DbSymbolTable : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(pzdbRegisterApp(&db, L"One"));
    ASSERT_TRUE(pzdbRegisterApp(&db, L"Two"));
    table = pzdbOpen<PzDbRegAppTable>(db.regAppTableId(), PzDb::kForWrite);
  }
  // Answers a null id for an unknown name: the status is dropped, and the tests check for null
  // instead. The question goes to the open table, so it shows the lookups as they stand at that
  // moment.
  PzDbObjectId idOf(const wchar_t* name) {
    PzDbObjectId id;
    (void)table->getIdAt(name, id);
    return id;
  }

  PzDbDatabase db;
  PzSmartPtr<PzDbRegAppTable> table;
};

TEST_F(DbSymbolTable, GetIdAtIsCaseBlindAndSkipsErasedRecords) {
  PzDbObjectId one = idOf(L"One");
  ASSERT_FALSE(one.isNull());
  EXPECT_EQ(idOf(L"ONE"), one);
  EXPECT_EQ(idOf(L"one"), one);
  ASSERT_EQ(pzdbOpen<PzDbRegAppTableRecord>(one, PzDb::kForWrite)->erase(), Pzen::eOk);

  PzDbObjectId id = one;
  EXPECT_EQ(table->getIdAt(L"one", id), Pzen::eKeyNotFound);
  EXPECT_TRUE(id.isNull());
  EXPECT_FALSE(table->has(L"One"));
  EXPECT_FALSE(table->has(one));
  EXPECT_FALSE(pzdbIsAppRegistered(&db, L"One"));
  // With the third argument set, erased records are found too: erasing hides a record from the
  // plain lookup but leaves it in the table.
  EXPECT_EQ(table->getIdAt(L"one", id, true), Pzen::eOk);
  EXPECT_EQ(id, one);

  // The name of an erased record is free again.
  PzSmartPtr<PzDbRegAppTableRecord> again = madeByFactory<PzDbRegAppTableRecord>();
  ASSERT_EQ(again->setName(L"ONE"), Pzen::eOk);
  PzDbObjectId added;
  ASSERT_EQ(table->add(added, again.get()), Pzen::eOk);
  // Two records now match "One" when case is ignored, the erased one and the new one. The plain
  // lookup must answer the new one.
  EXPECT_EQ(idOf(L"One"), added);
}

TEST_F(DbSymbolTable, AddRefusesTakenNamesAndRecordsWithoutAName) {
  struct Case {
    const char* name;
    const wchar_t* recordName;
    Pzen::ErrorStatus status;
  };
  const Case cases[] = {
      {"same name", L"One", Pzen::eDuplicateKey},
      {"other case", L"tWO", Pzen::eDuplicateKey},
      {"built-in name", L"acad", Pzen::eDuplicateKey},
      {"no name", nullptr, Pzen::eInvalidInput},
  };
  PzArray<PzDbObjectId> before = table->recordIds();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbRegAppTableRecord> record = madeByFactory<PzDbRegAppTableRecord>();
    // The last case leaves the record as the factory made it, without a name.
    if (c.recordName) {
      ASSERT_EQ(record->setName(c.recordName), Pzen::eOk);
    }
    EXPECT_EQ(table->add(record.get()), c.status);
    // A refused record stays outside the drawing, so it still belongs to the smart pointer alone
    // and goes away with it.
    EXPECT_FALSE(record->isDatabaseResident());
    EXPECT_EQ(table->recordIds(), before);
  }
}

TEST_F(DbSymbolTable, RenameThroughSetNameUpdatesTheLookups) {
  PzDbObjectId one = idOf(L"One");
  PzDbObjectId two = idOf(L"Two");
  // The record stays open through the lookups below, so the table has to learn of a new name at
  // setName() and not when the record is closed.
  auto record = pzdbOpen<PzDbRegAppTableRecord>(one, PzDb::kForWrite);
  ASSERT_EQ(record->setName(L"Three"), Pzen::eOk);
  EXPECT_TRUE(idOf(L"One").isNull());
  EXPECT_EQ(idOf(L"THREE"), one);
  EXPECT_TRUE(pzdbIsAppRegistered(&db, L"three"));

  // A refused rename changes nothing: the record keeps "Three", and "Two" still leads to the other
  // record.
  EXPECT_EQ(record->setName(L"two"), Pzen::eDuplicateKey);
  EXPECT_EQ(record->getName(), L"Three");
  EXPECT_EQ(idOf(L"Two"), two);

  // Another spelling of its own name is no clash.
  ASSERT_EQ(record->setName(L"THREE"), Pzen::eOk);
  EXPECT_EQ(record->getName(), L"THREE");
  EXPECT_EQ(idOf(L"three"), one);
}

TEST_F(DbSymbolTable, ANameReadBackByAFilerKeepsTheLookupsCurrent) {
  PzDbObjectId one = idOf(L"One");
  PzDbObjectId two = idOf(L"Two");
  // The state of "Two" read into "One" by a filer (as undo and copies do).
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &db);
  ASSERT_EQ(pzdbOpen<PzDbRegAppTableRecord>(two, PzDb::kForRead)->dwgOutFields(&filer), Pzen::eOk);
  // Writing left the filer at its end; reading has to start again from the beginning.
  filer.rewind();
  auto record = pzdbOpen<PzDbRegAppTableRecord>(one, PzDb::kForWrite);
  // Accepting the data would give two records the name "Two". The read is refused as a duplicate,
  // as setName() would be, and the record and both lookups stay as they were.
  EXPECT_EQ(record->dwgInFields(&filer), Pzen::eDuplicateKey);
  EXPECT_EQ(record->getName(), L"One");
  EXPECT_EQ(idOf(L"One"), one);
  EXPECT_EQ(idOf(L"Two"), two);

  // A record outside any table supplies filed data with a name that is still free, so this read
  // must succeed and move the lookup from "One" to "Four".
  PzSmartPtr<PzDbRegAppTableRecord> renamed = madeByFactory<PzDbRegAppTableRecord>();
  ASSERT_EQ(renamed->setName(L"Four"), Pzen::eOk);
  PzDbMemoryDwgFiler other(PzDb::kCopyFiler, &db);
  ASSERT_EQ(renamed->dwgOutFields(&other), Pzen::eOk);
  other.rewind();
  EXPECT_EQ(record->dwgInFields(&other), Pzen::eOk);
  EXPECT_TRUE(idOf(L"One").isNull());
  EXPECT_EQ(idOf(L"four"), one);
}

TEST_F(DbSymbolTable, IteratorWalksInAddedOrderSkippingErasedRecords) {
  PzDbObjectId acad = idOf(L"ACAD");
  PzDbObjectId one = idOf(L"One");
  PzDbObjectId two = idOf(L"Two");
  ASSERT_EQ(pzdbOpen<PzDbRegAppTableRecord>(one, PzDb::kForWrite)->erase(), Pzen::eOk);
  struct Case {
    const char* name;
    bool forward;
    bool skipErased;
    std::vector<PzDbObjectId> walk;
  };
  const Case cases[] = {
      {"forward", true, true, {acad, two}},
      {"forward with erased", true, false, {acad, one, two}},
      {"backward", false, true, {two, acad}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PzDbObjectId> walk;
    // The flags are given here and again at each step, because they decide both where the walk
    // starts and where it goes next. Going backward it starts at Two, passes over the erased One
    // and ends at ACAD.
    auto it = table->newIterator(c.forward, c.skipErased);
    for (; !it->done(); it->step(c.forward, c.skipErased)) {
      PzDbObjectId id;
      ASSERT_EQ(it->getRecordId(id), Pzen::eOk);
      walk.push_back(id);
    }
    EXPECT_EQ(walk, c.walk);
    PzDbObjectId none;
    EXPECT_EQ(it->getRecordId(none), Pzen::eIndexOutOfRange);
  }
}

} // namespace
