// Undo: recording, the host's full-state record of a write open, module
// partial records and their routing to applyPartialUndo, groups and their
// playback in reverse, redo, undo of erasing and of creating, and the undo
// and redo of a dynamic-block edit on a drawing with blocks, compared
// object by object with what the drawing filed before and after.
#include "block_test_support.h"
#include "pzdb/database.h"
#include "pzdb/deep_clone.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/symbol_table.h"
#include "support/drawing_state.h"
#include "support/test_object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Call = PzDbTestObject::PartialUndoCall;

// The classes and items of the records an object was handed, in order.
std::vector<std::pair<PzRxClass*, std::vector<std::int32_t>>> callsOf(const PzDbObjectId& id) {
  // A status other than eOk is reported as a test failure, but the call is still listed, so the
  // comparison in the caller also shows the record that was refused.
  std::vector<std::pair<PzRxClass*, std::vector<std::int32_t>>> calls;
  for (const Call& call : pzdbOpen<PzDbTestObject>(id, PzDb::kForRead)->partialUndoCalls()) {
    EXPECT_EQ(call.status, Pzen::eOk);
    calls.emplace_back(call.cls, call.items);
  }
  return calls;
}

// A drawing recording undo with a closed test object of sample fields.
class DbUndo : public ::testing::Test {
protected:
  // Recording is turned on last. The registered application and the new object therefore belong to
  // no group, and undoGroupCount() counts only what the test itself does.
  void SetUp() override {
    // The xdata chains in the tests open with a 1001 item naming this application, so it is
    // registered before the first of them is set.
    ASSERT_TRUE(pzdbRegisterApp(&db, L"PZTEST"));
    id = addTestObject(db, original);
    db.setUndoRecording(true);
  }
  // One write open that sets the int32 field.
  void setInt32(std::int32_t value) {
    // The pointer goes out of scope with the method, so each call is a write open of its own and
    // adds its own state record. All fields are read and one is replaced, which leaves the others
    // as they were.
    auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
    PzDbTestObject::Fields f = object->fields();
    f.int32Value = value;
    object->setFields(f);
  }
  // Opens the object afresh for each reading, so no read open is left behind when the test calls
  // undo() or redo().
  std::int32_t int32() { return pzdbOpen<PzDbTestObject>(id, PzDb::kForRead)->fields().int32Value; }

  PzDbDatabase db;
  PzDbTestObject::Fields original = sampleTestFields();
  PzDbObjectId id;
};

TEST(DbUndoRecording, OffUntilTurnedOn) {
  PzDbDatabase db;
  EXPECT_FALSE(db.isUndoRecording());
  PzDbObjectId id = addTestObject(db);
  // This write open lasts to the end of the test, across the switch to recording. The last check
  // thus shows that undoFiler() answers by the recording state at the time of the call, not by the
  // state when the object was opened.
  auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
  object->setFields(sampleTestFields());
  EXPECT_EQ(object->undoFiler(), nullptr);
  EXPECT_EQ(db.undoGroupCount(), 0);
  // With nothing recorded, undo() answers eNotHandled. The tests below use the same answer to see
  // that the groups have run out.
  EXPECT_EQ(db.undo(), Pzen::eNotHandled);
  db.setUndoRecording(true);
  EXPECT_TRUE(db.isUndoRecording());
  EXPECT_NE(object->undoFiler(), nullptr);
}

// A filer needs a drawing to record into. The object was never added to db, so it gets none
// although db is recording, and its change adds no group.
TEST(DbUndoRecording, NoUndoFilerForAnObjectOutsideADrawing) {
  PzDbDatabase db;
  db.setUndoRecording(true);
  PzSmartPtr<PzDbTestObject> outside = PzDbTestObject::create();
  EXPECT_EQ(outside->undoFiler(), nullptr);
  outside->setFields(sampleTestFields());
  EXPECT_EQ(db.undoGroupCount(), 0);
}

// Two kinds of content change in one write open, the object's own fields and the xdata kept by
// PzDbObject. One full-state record has to bring both back.
TEST_F(DbUndo, UndoRestoresTheStateBeforeTheWriteOpen) {
  {
    auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
    // Starts from default fields rather than the object's own, so the comparison with original
    // tests that all the fields return, not just the string.
    PzDbTestObject::Fields changed;
    changed.stringValue = L"changed";
    object->setFields(changed);
    ASSERT_EQ(object->setXData(pzdbBuildChain({PzResBuf::newRb(1001, L"PZTEST"),
                                               PzResBuf::newRb(1000, L"added")})
                                   .get()),
              Pzen::eOk);
  }
  EXPECT_EQ(db.undoGroupCount(), 1);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForRead);
  EXPECT_EQ(object->fields(), original);
  // The object had no xdata before the write open, so undo must take the chain away entirely
  // rather than leave an empty one.
  EXPECT_EQ(object->xData(), nullptr);
  // An undone group no longer counts as one that can be undone; its counterpart now waits for
  // redo().
  EXPECT_EQ(db.undoGroupCount(), 0);
}

TEST_F(DbUndo, StateIsRecordedOncePerWriteOpen) {
  {
    auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
    // A second write open inside the first. The three writes through it, and the closing of both
    // pointers, count as one write open for recording: the state is taken once, before the value 1
    // is set.
    auto nested = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
    for (std::int32_t value : {1, 2, 3}) {
      PzDbTestObject::Fields f = object->fields();
      f.int32Value = value;
      nested->setFields(f);
    }
  }
  // Without a mark this falls into the same group, yet it is a new write open and so adds a second
  // record, which holds the value 3.
  setInt32(4); // a second open
  ASSERT_EQ(db.undo(), Pzen::eOk);
  // Two records, two calls with the host's class and no items. Played in reverse, the first call
  // brings back 3 and the second the original value, which is why the field ends at the original
  // and not at 3.
  EXPECT_EQ(callsOf(id), (std::vector<std::pair<PzRxClass*, std::vector<std::int32_t>>>{
                             {PzDbObject::desc(), {}}, {PzDbObject::desc(), {}}}));
  EXPECT_EQ(int32(), original.int32Value);
}

// The state is recorded at the first change and not at the opening, so opening an object for write
// and closing it again leaves no empty group to be undone.
TEST_F(DbUndo, AWriteOpenWithoutAChangeRecordsNothing) {
  (void)pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
  (void)pzdbOpen<PzDbTestObject>(id, PzDb::kForRead)->fields();
  EXPECT_EQ(db.undoGroupCount(), 0);
}

TEST_F(DbUndo, UndoMarkSeparatesGroups) {
  setInt32(1);
  setInt32(2);
  // Closes the group holding the writes of 1 and 2. The write of 3 starts the next one, so the
  // first undo() stops at 2 and the second passes over 1 straight to the original value.
  db.undoMark();
  setInt32(3);
  EXPECT_EQ(db.undoGroupCount(), 2);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(int32(), 2);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(int32(), original.int32Value);
  EXPECT_EQ(db.undo(), Pzen::eNotHandled);
}

TEST_F(DbUndo, PartialRecordReachesItsObjectWithExactlyItsItems) {
  // A class the test object has no data for. It only logs such a record, so the log shows what
  // arrived while the fields stay untouched.
  PzRxClass* cls = PzDbDictionary::desc();
  {
    auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
    // Asking for the filer is not a change in itself: the log later holds this one record and no
    // full state of the host.
    PzDbDwgFiler* filer = object->undoFiler();
    ASSERT_NE(filer, nullptr);
    // The class comes first because it starts the record and says whose data follows. The items
    // after it belong to that class until the next record begins.
    filer->wrClass(cls);
    for (std::int32_t item : {7, -8, 9})
      filer->wrInt32(item);
  }
  ASSERT_EQ(db.undo(), Pzen::eOk);
  // The reader has to stop at the end of the record. An item too many or too few would show here,
  // as would a changed sign on -8.
  EXPECT_EQ(callsOf(id),
            (std::vector<std::pair<PzRxClass*, std::vector<std::int32_t>>>{{cls, {7, -8, 9}}}));
  // A record of another class leaves the fields alone.
  EXPECT_EQ(pzdbOpen<PzDbTestObject>(id, PzDb::kForRead)->fields(), original);
}

// Each case writes a record by hand under the host's class, starting with an int16 for its kind.
// The reader has to take in the whole record before it changes the object; otherwise a record that
// breaks off would leave it half restored.
TEST_F(DbUndo, BrokenHostRecordsAnswerTheirStatusAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(PzDbDwgFiler*)> write; // after the class mark
    Pzen::ErrorStatus status;
  };
  const Case cases[] = {
      {"unknown kind",
       [](PzDbDwgFiler* filer) {
         // Kinds 0 and 1 appear in the other cases, 7 is one the reader does not know. It is
         // refused as invalid input, not as a filer error, since the data itself can be read.
         filer->wrInt16(7);
         filer->wrBool(true);
       },
       Pzen::eInvalidInput},
      {"cut short after the kind", [](PzDbDwgFiler* filer) { filer->wrInt16(1); },
       Pzen::eFilerError},
      {"state cut short after the xdata",
       [](PzDbDwgFiler* filer) {
         // Kind 0 is a full state. The 0 after the bool stands for empty xdata while the object
         // has some, so a reader that applied values as it met them would drop the chain before it
         // ran out of data.
         filer->wrInt16(0);
         filer->wrBool(true);
         filer->wrInt32(0);
       },
       Pzen::eFilerError},
      {"state cut short in the reactors",
       [](PzDbDwgFiler* filer) {
         filer->wrInt16(0);
         filer->wrBool(true);
         filer->wrInt32(0);
         filer->wrSoftPointerId(PzDbObjectId());
         // Announces two reactors and gives none, so the record ends inside the list. The object's
         // single reactor must survive this.
         filer->wrInt32(2);
       },
       Pzen::eFilerError},
  };
  const PzSmartPtr<PzResBuf> xdata =
      pzdbBuildChain({PzResBuf::newRb(1001, L"PZTEST"), PzResBuf::newRb(1000, L"kept")});
  // The object gets xdata and a reactor before the cases run, so that losing either to a record
  // read halfway becomes visible.
  PzDbObjectId reactor = addTestObject(db);
  {
    auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
    ASSERT_EQ(object->setXData(xdata.get()), Pzen::eOk);
    object->addPersistentReactor(reactor);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts each broken record into a group of its own. Without the mark, the first undo() would
    // also play the record of the xdata and reactor set above and take them away.
    db.undoMark();
    {
      // The write open ends with this statement, and the record is written through the filer
      // afterwards. The filer belongs to the recording, not to the open.
      PzDbDwgFiler* filer = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite)->undoFiler();
      ASSERT_NE(filer, nullptr);
      // The host's own class, the same one that marks its full-state records in
      // StateIsRecordedOncePerWriteOpen. It sends the record to the host's reader instead of to
      // the object's data.
      filer->wrClass(PzDbObject::desc());
      c.write(filer);
    }
    // undo() passes the reader's status on to its caller, so a failed playback is not mistaken for
    // a finished one.
    EXPECT_EQ(db.undo(), c.status);
    auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForRead);
    EXPECT_EQ(object->fields(), original);
    EXPECT_FALSE(object->isErased());
    EXPECT_EQ(rbItems(object->xData().get()), rbItems(xdata.get()));
    EXPECT_EQ(object->getPersistentReactors(), PzArray<PzDbObjectId>({reactor}));
  }
}

TEST_F(DbUndo, RecordsPlayBackInReverse) {
  // Recording pauses while the second object is added. Otherwise its creation would join the group
  // and undo() would erase the object whose log is checked below.
  db.setUndoRecording(false);
  PzDbObjectId second = addTestObject(db);
  db.setUndoRecording(true);
  struct Record {
    PzDbObjectId owner;
    PzRxClass* cls;
    std::int32_t item;
  };
  // The records of the two objects alternate, and id has two of different classes, so both the
  // routing by object and the order within one object are tested.
  const Record records[] = {{id, PzDbDictionary::desc(), 1},
                            {second, PzDbXrecord::desc(), 2},
                            {id, PzDbXrecord::desc(), 3}};
  for (const Record& record : records) {
    PzDbDwgFiler* filer = pzdbOpen<PzDbTestObject>(record.owner, PzDb::kForWrite)->undoFiler();
    ASSERT_NE(filer, nullptr);
    filer->wrClass(record.cls);
    filer->wrInt32(record.item);
  }
  // No mark was set between the three write opens, so they form one group even though they concern
  // two objects.
  EXPECT_EQ(db.undoGroupCount(), 1);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  using Calls = std::vector<std::pair<PzRxClass*, std::vector<std::int32_t>>>;
  // Item 3 was written last and arrives first. Each object keeps its own log, so the order is seen
  // within id only, not between id and second.
  EXPECT_EQ(callsOf(id), (Calls{{PzDbXrecord::desc(), {3}}, {PzDbDictionary::desc(), {1}}}));
  EXPECT_EQ(callsOf(second), (Calls{{PzDbXrecord::desc(), {2}}}));
}

// The object writes its own partial record here instead of leaving it to the host's full state.
// Undo and redo each record the opposite change while they play, so the two can alternate without
// end.
TEST_F(DbUndo, RedoPlaysTheRecordsWrittenDuringUndo) {
  pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite)->setInt32WithPartialUndo(5);
  EXPECT_EQ(int32(), 5);
  // Nothing has been undone yet, so there is nothing to redo, although a group is recorded.
  EXPECT_EQ(db.redo(), Pzen::eNotHandled);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(int32(), original.int32Value);
  ASSERT_EQ(db.redo(), Pzen::eOk);
  EXPECT_EQ(int32(), 5);
  // The single undone group has been used up by the redo above.
  EXPECT_EQ(db.redo(), Pzen::eNotHandled);
  // The redo recorded again: it can be undone in turn.
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(int32(), original.int32Value);
}

TEST_F(DbUndo, RedoRestoresTheStateAHostRecordUndid) {
  setInt32(1);
  // Splits the two writes, so there are two steps each way: 2 to 1 to the original, then 1 and 2
  // again. The group undone last is the first to be redone.
  db.undoMark();
  setInt32(2);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(int32(), original.int32Value);
  ASSERT_EQ(db.redo(), Pzen::eOk);
  EXPECT_EQ(int32(), 1);
  ASSERT_EQ(db.redo(), Pzen::eOk);
  EXPECT_EQ(int32(), 2);
  // A host record carries the whole state and not only the field that changed, so the redo must
  // also put back the unchanged string correctly.
  EXPECT_EQ(pzdbOpen<PzDbTestObject>(id, PzDb::kForRead)->fields().stringValue,
            original.stringValue);
}

TEST_F(DbUndo, ANewChangeDropsWhatCouldBeRedone) {
  setInt32(1);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  // The undone group led from the original value to 1. Redoing it after this write would overwrite
  // 2, so a new record discards everything waiting for redo.
  setInt32(2);
  EXPECT_EQ(db.redo(), Pzen::eNotHandled);
  EXPECT_EQ(int32(), 2);
}

TEST_F(DbUndo, UndoOfAnEraseUnerasesTheObjectAndWhatItOwns) {
  PzDbObjectId dictionaryId;
  {
    auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
    ASSERT_EQ(object->createExtensionDictionary(), Pzen::eOk);
    dictionaryId = object->extensionDictionary();
  }
  // Keeps the making of the extension dictionary out of the group with the erase. In one group,
  // undo() would take the dictionary away again instead of unerasing it.
  db.undoMark();
  // Erasing the object erases its extension dictionary with it. Both changes are in this group, so
  // one undo() must bring back both.
  ASSERT_EQ(pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite)->erase(), Pzen::eOk);
  ASSERT_TRUE(id.isErased());
  ASSERT_TRUE(dictionaryId.isErased());
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_FALSE(id.isErased());
  EXPECT_FALSE(dictionaryId.isErased());
  ASSERT_EQ(db.redo(), Pzen::eOk);
  EXPECT_TRUE(id.isErased());
  EXPECT_TRUE(dictionaryId.isErased());
}

// ---------------------------------------------------------------------------
// Making objects, and changes without an access check, compared with what
// the whole drawing filed before and after

using ::testing::IsEmpty;
using ::testing::Not;

// Undo of creating: one group makes an object (and what it holds) and
// joins it to its owner. Undo leaves every other object as it was, erases
// what the group made and the owner no longer holds it; redo gives it back.
TEST(DbUndoOfCreating, UndoErasesWhatTheGroupMadeAndRedoBringsItBack) {
  // One way of making an object: make returns the id of the main object, and holds asks the owner
  // whether it refers to that object. Further objects made along the way are found by madeSince,
  // so a case need not report them.
  struct Case {
    const char* name;
    std::function<PzDbObjectId(PzDbDatabase&, const PzDbObjectId& held)> make;
    std::function<bool(PzDbDatabase&, const PzDbObjectId& made, const PzDbObjectId& held)> holds;
    // What the drawing holds before (`held`): a test object unless given.
    std::function<PzDbObjectId(PzDbDatabase&)> prepare = nullptr;
  };
  auto namedObjects = [](PzDbDatabase& db, PzDb::OpenMode mode) {
    return pzdbOpen<PzDbDictionary>(db.namedObjectsDictionaryId(), mode);
  };
  auto newXrecord = [] {
    PzSmartPtr<PzDbXrecord> xrecord = pzMakeCounted<PzDbXrecord>();
    EXPECT_EQ(xrecord->setFromRbChain(pzdbBuildChain({PzResBuf::newRb(1, L"kept")}).get()),
              Pzen::eOk);
    return xrecord;
  };
  const Case cases[] = {
      {"xrecord in a dictionary",
       [&](PzDbDatabase& db, const PzDbObjectId&) {
         PzDbObjectId id;
         EXPECT_EQ(namedObjects(db, PzDb::kForWrite)->setAt(L"PZ_XRECORD", newXrecord().get(), id),
                   Pzen::eOk);
         return id;
       },
       [&](PzDbDatabase& db, const PzDbObjectId& made, const PzDbObjectId&) {
         return namedObjects(db, PzDb::kForRead)->has(made);
       }},
      {"dictionary holding a dictionary and an xrecord",
       [&](PzDbDatabase& db, const PzDbObjectId&) {
         // The outer dictionary is added to the drawing first and filled afterwards through the
         // pointer still held. The group thus contains the creation of three objects and later
         // changes to two of them; only the outer id is returned.
         PzSmartPtr<PzDbDictionary> outer = pzMakeCounted<PzDbDictionary>();
         PzDbObjectId id;
         EXPECT_EQ(namedObjects(db, PzDb::kForWrite)->setAt(L"PZ_DATA", outer.get(), id),
                   Pzen::eOk);
         PzSmartPtr<PzDbDictionary> inner = pzMakeCounted<PzDbDictionary>();
         EXPECT_EQ(outer->setAt(L"INNER", inner.get()), Pzen::eOk);
         EXPECT_EQ(inner->setAt(L"1", newXrecord().get()), Pzen::eOk);
         return id;
       },
       [&](PzDbDatabase& db, const PzDbObjectId& made, const PzDbObjectId&) {
         return namedObjects(db, PzDb::kForRead)->has(made);
       }},
      {"extension dictionary of an object open for read",
       [&](PzDbDatabase&, const PzDbObjectId& held) {
         // Open for read is enough, because creating the extension dictionary makes no access
         // check. The change to the object must be recorded all the same, or undo would leave it
         // pointing to an erased dictionary.
         auto object = pzdbOpen<PzDbTestObject>(held, PzDb::kForRead);
         EXPECT_EQ(object->createExtensionDictionary(), Pzen::eOk);
         EXPECT_EQ(pzdbOpen<PzDbDictionary>(object->extensionDictionary(), PzDb::kForWrite)
                       ->setAt(L"1", newXrecord().get()),
                   Pzen::eOk);
         return object->extensionDictionary();
       },
       [](PzDbDatabase&, const PzDbObjectId& made, const PzDbObjectId& held) {
         return pzdbOpen<PzDbTestObject>(held, PzDb::kForRead)->extensionDictionary() == made;
       }},
      {"anonymous block record with entities",
       [](PzDbDatabase& db, const PzDbObjectId&) {
         // One line is appended before the record joins the block table and enters the drawing
         // with it; the other is appended afterwards, straight into the drawing. Undo must erase
         // both along with the record.
         PzSmartPtr<PzDbBlockTableRecord> record = pzMakeCounted<PzDbBlockTableRecord>();
         EXPECT_EQ(record->setName(L"*U"), Pzen::eOk);
         PzSmartPtr<PzDbLine> held =
             pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
         EXPECT_EQ(record->appendPzDbEntity(held.get()), Pzen::eOk);
         PzDbObjectId id;
         EXPECT_EQ(blocktest::openBlockTable(db)->add(id, record.get()), Pzen::eOk);
         PzSmartPtr<PzDbLine> appended =
             pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(0, 1, 0));
         EXPECT_EQ(record->appendPzDbEntity(appended.get()), Pzen::eOk);
         return id;
       },
       [](PzDbDatabase& db, const PzDbObjectId& made, const PzDbObjectId&) {
         return blocktest::openBlockTable(db, PzDb::kForRead)->recordIds().contains(made);
       }},
      {"copy of a block, named anonymous",
       [](PzDbDatabase& db, const PzDbObjectId& block) {
         PzDbIdMapping mapping;
         EXPECT_EQ(db.deepCloneObjects({block}, db.blockTableId(), mapping), Pzen::eOk);
         // The pair carries only the source block as its key. compute() looks that up in the
         // mapping and fills in the id of the copy.
         PzDbIdPair pair(block, PzDbObjectId(), false);
         EXPECT_TRUE(mapping.compute(pair));
         // The table already has a BLOCK, so the copy gets a free name first. Setting it to *U
         // then makes the table choose the next anonymous number, here *U1.
         EXPECT_EQ(blocktest::nameOf(pair.value()), L"BLOCK$1");
         EXPECT_EQ(pzdbOpen<PzDbBlockTableRecord>(pair.value(), PzDb::kForWrite)->setName(L"*U"),
                   Pzen::eOk);
         return pair.value();
       },
       [](PzDbDatabase& db, const PzDbObjectId& made, const PzDbObjectId&) {
         PzDbObjectId named;
         // Looks the copy up by name, so the undo must also remove the name from the table and the
         // redo must restore the same number, not assign the next one.
         return blocktest::openBlockTable(db, PzDb::kForRead)->getIdAt(L"*U1", named) ==
                    Pzen::eOk &&
                named == made;
       },
       [](PzDbDatabase& db) {
         PzDbObjectId block = blocktest::addBlock(db, L"BLOCK");
         blocktest::addLine(block, {0, 0, 0}, {1, 1, 0});
         return block;
       }},
      {"entity of model space",
       [](PzDbDatabase& db, const PzDbObjectId&) {
         return blocktest::addLine(blocktest::modelSpaceId(db), {0, 0, 0}, {2, 0, 0});
       },
       [](PzDbDatabase& db, const PzDbObjectId& made, const PzDbObjectId&) {
         auto model = pzdbOpen<PzDbBlockTableRecord>(blocktest::modelSpaceId(db), PzDb::kForRead);
         // Checks the record's own list of entity ids and not the line's erased flag: a line that
         // was erased but still listed would fail the test.
         return implOf<PzDbImpBlockTableRecord>(model.get())->entityIds.contains(made);
       }},
      {"registered application",
       [](PzDbDatabase& db, const PzDbObjectId&) {
         EXPECT_TRUE(pzdbRegisterApp(&db, L"PZNEW"));
         PzDbObjectId id;
         EXPECT_EQ(
             pzdbOpen<PzDbRegAppTable>(db.regAppTableId(), PzDb::kForRead)->getIdAt(L"PZNEW", id),
             Pzen::eOk);
         return id;
       },
       [](PzDbDatabase& db, const PzDbObjectId& made, const PzDbObjectId&) {
         return pzdbOpen<PzDbRegAppTable>(db.regAppTableId(), PzDb::kForRead)
             ->recordIds()
             .contains(made);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbDatabase db;
    // An empty std::function tests as false, so a case without prepare gets the plain test object.
    PzDbObjectId held = c.prepare ? c.prepare(db) : addTestObject(db, sampleTestFields());
    const DrawingState before = stateOf(db);
    // Recording starts only after preparation and the first snapshot, so the group holds exactly
    // what make does and undo must lead back to before.
    db.setUndoRecording(true);
    PzDbObjectId made = c.make(db, held);
    ASSERT_TRUE(c.holds(db, made, held));
    const DrawingState after = stateOf(db);
    const std::vector<PzDbObjectId> created = madeSince(db, before);
    // Also guards the loop over created below, which would pass without checking anything if the
    // list were empty.
    ASSERT_THAT(created, ::testing::Contains(made));

    ASSERT_EQ(db.undo(), Pzen::eOk);
    // The objects made are still known to the drawing by their ids, but being erased they do not
    // count as a difference from the earlier state.
    EXPECT_THAT(changesFrom(before, stateOf(db)), IsEmpty());
    for (const PzDbObjectId& id : created)
      EXPECT_TRUE(id.isErased()) << id.handle().value();
    EXPECT_FALSE(c.holds(db, made, held));

    ASSERT_EQ(db.redo(), Pzen::eOk);
    // Compared with the state after make, so redo has to revive the same objects under their old
    // ids rather than make new ones.
    EXPECT_THAT(changesFrom(after, stateOf(db)), IsEmpty());
    EXPECT_TRUE(c.holds(db, made, held));
    // Playback opens objects itself. Any open left over from undo or redo would keep a later write
    // open from behaving as it should, so all counts must be back at zero.
    for (const PzDbObjectId& id : db.allObjectIds())
      EXPECT_EQ(id.stub()->object->openCount(), 0) << id.handle().value();
  }
}

// Changes that make no access check (owner, reactors, extension dictionary)
// are recorded like any write, also on an object open for read only.
TEST(DbUndoUncheckedChanges, AreRecordedOnAnObjectOpenForRead) {
  // prepare brings the object into the state the change needs, with recording still off; change is
  // then the only thing in the group.
  struct Case {
    const char* name;
    std::function<void(PzDbObject* object, const PzDbObjectId& other)> prepare;
    std::function<void(PzDbObject* object, const PzDbObjectId& other)> change;
  };
  const Case cases[] = {
      {"reactor added", [](PzDbObject*, const PzDbObjectId&) {},
       [](PzDbObject* object, const PzDbObjectId& other) { object->addPersistentReactor(other); }},
      {"reactor removed",
       [](PzDbObject* object, const PzDbObjectId& other) { object->addPersistentReactor(other); },
       [](PzDbObject* object, const PzDbObjectId& other) {
         EXPECT_EQ(object->removePersistentReactor(other), Pzen::eOk);
       }},
      {"owner set", [](PzDbObject*, const PzDbObjectId&) {},
       [](PzDbObject* object, const PzDbObjectId& other) {
         EXPECT_EQ(object->setOwnerId(other), Pzen::eOk);
       }},
      {"empty extension dictionary released",
       [](PzDbObject* object, const PzDbObjectId&) {
         // The dictionary is left empty so that the change can release it. Undo then has to
         // restore the object's reference and the dictionary itself.
         EXPECT_EQ(object->createExtensionDictionary(), Pzen::eOk);
       },
       [](PzDbObject* object, const PzDbObjectId&) {
         EXPECT_EQ(object->releaseExtensionDictionary(), Pzen::eOk);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbDatabase db;
    PzDbObjectId id = addTestObject(db, sampleTestFields());
    PzDbObjectId other = addTestObject(db);
    c.prepare(pzdbOpen<PzDbObject>(id, PzDb::kForWrite).get(), other);
    const DrawingState before = stateOf(db);
    db.setUndoRecording(true);
    // The temporary pointer keeps the object open for read until the call returns. No write open
    // takes place, so the recording has to come from the changing methods themselves.
    c.change(pzdbOpen<PzDbObject>(id, PzDb::kForRead).get(), other);
    const DrawingState after = stateOf(db);
    // A change that did nothing would let both comparisons below pass, so it must first be seen to
    // alter what the drawing files.
    ASSERT_THAT(changesFrom(before, after), Not(IsEmpty()));
    ASSERT_EQ(db.undo(), Pzen::eOk);
    EXPECT_THAT(changesFrom(before, stateOf(db)), IsEmpty());
    ASSERT_EQ(db.redo(), Pzen::eOk);
    EXPECT_THAT(changesFrom(after, stateOf(db)), IsEmpty());
  }
}

// A dictionary's remove takes the entry out and clears its owner: undo
// gives the entry back with its owner.
TEST(DbUndoUncheckedChanges, UndoOfARemoveGivesTheEntryBackWithItsOwner) {
  PzDbDatabase db;
  PzSmartPtr<PzDbXrecord> xrecord = pzMakeCounted<PzDbXrecord>();
  PzDbObjectId id;
  ASSERT_EQ(pzdbOpen<PzDbDictionary>(db.namedObjectsDictionaryId(), PzDb::kForWrite)
                ->setAt(L"PZ_ENTRY", xrecord.get(), id),
            Pzen::eOk);
  // Gives up the hold the test has had since it made the xrecord, so the entry is closed before
  // recording starts and remove() meets it as an ordinary stored object.
  xrecord = nullptr;
  const DrawingState before = stateOf(db);
  db.setUndoRecording(true);
  ASSERT_EQ(
      pzdbOpen<PzDbDictionary>(db.namedObjectsDictionaryId(), PzDb::kForWrite)->remove(L"PZ_ENTRY"),
      Pzen::eOk);
  // Removing an entry does not erase it: the xrecord can still be opened, only without an owner.
  // Two objects changed, the dictionary and the entry, and one undo must restore both.
  ASSERT_TRUE(pzdbOpen<PzDbXrecord>(id, PzDb::kForRead)->ownerId().isNull());
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_THAT(changesFrom(before, stateOf(db)), IsEmpty());
  EXPECT_EQ(pzdbOpen<PzDbXrecord>(id, PzDb::kForRead)->ownerId(), db.namedObjectsDictionaryId());
}

// Groups that make an object, change it, then erase it, walked back and
// forth: every step back files what the drawing filed before that group.
TEST(DbUndoOfCreating, MadeChangedAndErasedAcrossGroups) {
  PzDbDatabase db;
  db.setUndoRecording(true);
  // The snapshots line up with the groups: 0 is the new drawing, 1 after making the object, 2
  // after the change, 3 after the erase. Group n leads from snapshot n - 1 to n.
  std::vector<DrawingState> states{stateOf(db)};
  PzDbObjectId id = addTestObject(db, sampleTestFields());
  states.push_back(stateOf(db));
  db.undoMark();
  {
    auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
    PzDbTestObject::Fields fields = object->fields();
    fields.stringValue = L"changed";
    object->setFields(fields);
  }
  states.push_back(stateOf(db));
  db.undoMark();
  ASSERT_EQ(pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite)->erase(), Pzen::eOk);
  states.push_back(stateOf(db));
  ASSERT_EQ(db.undoGroupCount(), 3);

  // The first round of undo plays the records of the original changes. The second plays those
  // written during the redo, which must be just as complete.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Runs over 3, 2, 1 and compares with snapshots 2, 1, 0. Stopping above zero also keeps the
    // unsigned step from wrapping around.
    for (std::size_t step = states.size() - 1; step > 0; --step) {
      ASSERT_EQ(db.undo(), Pzen::eOk);
      EXPECT_THAT(changesFrom(states[step - 1], stateOf(db)), IsEmpty()) << "undo to " << step - 1;
    }
    // Erased once more, this time because its making was undone; one step earlier, undoing the
    // erase had brought it back.
    EXPECT_TRUE(id.isErased());
    for (std::size_t step = 1; step < states.size(); ++step) {
      ASSERT_EQ(db.redo(), Pzen::eOk);
      EXPECT_THAT(changesFrom(states[step], stateOf(db)), IsEmpty()) << "redo to " << step;
    }
  }
}

// Each group records an object's state at its first write in that group,
// however long another holder keeps it open.
TEST(DbUndoGroups, EachGroupRecordsTheFirstWriteWhoeverHoldsTheObjectOpen) {
  struct Case {
    const char* name;
    PzDb::OpenMode heldMode;
  };
  const Case cases[] = {{"held open for read", PzDb::kForRead},
                        {"held open for write", PzDb::kForWrite}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbDatabase db;
    PzDbTestObject::Fields original = sampleTestFields();
    PzDbObjectId id = addTestObject(db, original);
    // Opened before recording begins and kept to the end. Held for write, the object never leaves
    // its write open, so recording by write open alone would miss the second and third groups.
    auto held = pzdbOpen<PzDbTestObject>(id, c.heldMode);
    db.setUndoRecording(true);
    auto setInt32 = [&](std::int32_t value) {
      auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
      PzDbTestObject::Fields fields = object->fields();
      fields.int32Value = value;
      object->setFields(fields);
    };
    // Reads through the held pointer, so the holder must see what undo and redo change without
    // reopening the object.
    auto int32 = [&] { return held->fields().int32Value; };
    setInt32(1);
    db.undoMark();
    setInt32(2);
    // The second write of its group. The state was taken before the 2, so undoing this group leads
    // back to 1, and redoing it leads straight to 3.
    setInt32(3);
    db.undoMark();
    setInt32(4);
    ASSERT_EQ(db.undoGroupCount(), 3);
    ASSERT_EQ(db.undo(), Pzen::eOk);
    EXPECT_EQ(int32(), 3);
    ASSERT_EQ(db.undo(), Pzen::eOk);
    EXPECT_EQ(int32(), 1);
    ASSERT_EQ(db.undo(), Pzen::eOk);
    EXPECT_EQ(int32(), original.int32Value);
    EXPECT_EQ(db.undo(), Pzen::eNotHandled);
    for (std::int32_t expected : {1, 3, 4}) {
      ASSERT_EQ(db.redo(), Pzen::eOk);
      EXPECT_EQ(int32(), expected);
    }
    // Only the holder's own open remains; the opens made by setInt32, undo and redo have all been
    // given back.
    EXPECT_EQ(held->openCount(), 1);
  }
}

// An object added while recording and kept open across a mark: the group
// that made it erases it, the next one restores what it had when made.
TEST(DbUndoGroups, AnObjectKeptOpenSinceItWasAddedRecordsInTheNextGroup) {
  PzDbDatabase db;
  db.setUndoRecording(true);
  PzSmartPtr<PzDbTestObject> object = PzDbTestObject::create();
  PzDbObjectId id;
  ASSERT_EQ(db.addPzDbObject(id, object.get()), Pzen::eOk);
  PzDbTestObject::Fields fields = sampleTestFields();
  // Still part of the first group, as the object was added in it. Undoing that group erases the
  // object, so these fields need no earlier state to return to.
  object->setFields(fields);
  db.undoMark();
  PzDbTestObject::Fields changed = fields;
  changed.int32Value = 99;
  // No new open takes place here; the pointer has held the object since before the mark. The new
  // group must still record the state, which is the sample fields, before this write.
  object->setFields(changed);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(object->fields(), fields);
  EXPECT_FALSE(object->isErased());
  ASSERT_EQ(db.undo(), Pzen::eOk);
  // The pointer keeps the object alive, so it can still be asked after the undo of its making has
  // erased it.
  EXPECT_TRUE(object->isErased());
}

// ---------------------------------------------------------------------------
// A dynamic-block edit, undone and redone

// A drawing with the block "DOOR" (two lines and a circle, a graph object
// in its extension dictionary) and a reference of it in model space with
// an attribute. The reference and the graph stay open for read the whole
// time, as a reference's cached context keeps them.
class DynamicBlockEditUndo : public ::testing::Test {
protected:
  void SetUp() override {
    door = blocktest::addBlock(db, L"DOOR");
    doorEntities = {blocktest::addLine(door, {0, 0, 0}, {1, 0, 0}),
                    blocktest::addLine(door, {1, 0, 0}, {1, 2, 0})};
    PzSmartPtr<PzDbCircle> circle =
        pzMakeCounted<PzDbCircle>(PzGePoint3d(0.5, 1, 0), PzGeVector3d::kZAxis, 0.25);
    doorEntities.push_back(blocktest::appendEntity(door, circle.get()));
    {
      // This scope closes the block record again, so the edit can later copy the block without an
      // open left from the setup.
      auto record = pzdbOpen<PzDbBlockTableRecord>(door, PzDb::kForWrite);
      ASSERT_EQ(record->createExtensionDictionary(), Pzen::eOk);
      PzSmartPtr<PzDbTestObject> made = PzDbTestObject::create();
      ASSERT_EQ(pzdbOpen<PzDbDictionary>(record->extensionDictionary(), PzDb::kForWrite)
                    ->setAt(L"ACAD_ENHANCEDBLOCK", made.get(), graphId),
                Pzen::eOk);
    }
    referenceId = blocktest::addReference(blocktest::modelSpaceId(db), door, {10, 0, 0});
    {
      // The write open ends with this scope, before the reference is opened for read below and
      // held for the rest of the test.
      auto writing = pzdbOpen<PzDbBlockReference>(referenceId, PzDb::kForWrite);
      PzSmartPtr<PzDbAttribute> attribute = pzMakeCounted<PzDbAttribute>();
      ASSERT_EQ(writing->appendAttribute(attribute.get()), Pzen::eOk);
    }
    reference = pzdbOpen<PzDbBlockReference>(referenceId, PzDb::kForRead);
    graph = pzdbOpen<PzDbTestObject>(graphId, PzDb::kForRead);
    // Set last, so the block, the graph and the reference are the starting state and undo cannot
    // go back beyond it.
    db.setUndoRecording(true);
  }

  // The edit, in one group: the application "PZDYN" registered, a copy of
  // the block the reference shows as "*U<n>", entity tags on the block's
  // entities, the reference's storage (extension dictionary, nested
  // dictionaries, xrecords), the reference moved onto the copy and moved,
  // an entity of the copy moved, and a partial record on the graph.
  PzDbObjectId edit() {
    // Failures in here are reported without stopping, since a method that returns a value cannot
    // use the ASSERT macros. The caller checks the returned copy and its name.
    EXPECT_TRUE(pzdbRegisterApp(&db, L"PZDYN"));
    PzDbIdMapping mapping;
    EXPECT_EQ(db.deepCloneObjects({door}, db.blockTableId(), mapping), Pzen::eOk);
    PzDbIdPair pair(door, PzDbObjectId(), false);
    EXPECT_TRUE(mapping.compute(pair));
    const PzDbObjectId copy = pair.value();
    EXPECT_EQ(pzdbOpen<PzDbBlockTableRecord>(copy, PzDb::kForWrite)->setName(L"*U"), Pzen::eOk);
    // The entities of the original block get the tags 1, 2 and 3, so undo has to restore objects
    // that existed before the edit as well as erase new ones.
    for (std::size_t i = 0; i < doorEntities.size(); ++i) {
      auto entity = pzdbOpen<PzDbEntity>(doorEntities[i], PzDb::kForWrite);
      EXPECT_EQ(entity->setXData(pzdbBuildChain({PzResBuf::newRb(1001, L"PZDYN"),
                                                 PzResBuf::newRb(1071, std::int32_t(i + 1))})
                                     .get()),
                Pzen::eOk);
    }
    // Made while the reference is open for read only, the case in which no access check and no
    // upgrade announce the change.
    EXPECT_EQ(reference->createExtensionDictionary(), Pzen::eOk);
    {
      // The dictionaries are nested outermost first, each added to its owner before it is filled.
      // The scope closes them all before the reference is upgraded.
      auto extension = pzdbOpen<PzDbDictionary>(reference->extensionDictionary(), PzDb::kForWrite);
      PzSmartPtr<PzDbDictionary> representation = pzMakeCounted<PzDbDictionary>();
      representation->setTreatElementsAsHard(true);
      EXPECT_EQ(extension->setAt(L"AcDbBlockRepresentation", representation.get()), Pzen::eOk);
      PzSmartPtr<PzDbDictionary> data = pzMakeCounted<PzDbDictionary>();
      EXPECT_EQ(representation->setAt(L"AppDataCache", data.get()), Pzen::eOk);
      for (const wchar_t* key : {L"1", L"2"}) {
        PzSmartPtr<PzDbXrecord> xrecord = pzMakeCounted<PzDbXrecord>();
        EXPECT_EQ(
            xrecord->setFromRbChain(pzdbBuildChain({PzResBuf::newRb(1071, std::int32_t(7)),
                                                    PzResBuf::newRb(10, PzGePoint3d(1, 2, 0))})
                                        .get()),
            Pzen::eOk);
        EXPECT_EQ(data->setAt(key, xrecord.get()), Pzen::eOk);
      }
    }
    // Changing the block and the position needs write access, and a held read open must be raised
    // for it. The downgrade afterwards returns the pointer to the state the next upgrade expects.
    EXPECT_EQ(reference->upgradeOpen(), Pzen::eOk);
    EXPECT_EQ(reference->setBlockTableRecord(copy), Pzen::eOk);
    EXPECT_EQ(reference->setPosition({12, 1, 0}), Pzen::eOk);
    EXPECT_EQ(reference->downgradeOpen(), Pzen::eOk);
    std::vector<PzDbObjectId> copied = blocktest::entityIdsOf(copy);
    EXPECT_EQ(copied.size(), doorEntities.size());
    // Moves an entity of the copy by 3 in y. The object was made in this same group, so its change
    // is undone together with its making.
    EXPECT_EQ(pzdbOpen<PzDbEntity>(copied.front(), PzDb::kForWrite)
                  ->transformBy(PzGeMatrix3d::translation({0, 3, 0})),
              Pzen::eOk);
    EXPECT_EQ(graph->upgradeOpen(), Pzen::eOk);
    // The graph records only its int32 field, so one group mixes such a partial record with the
    // host's full-state records and undo must play both kinds.
    graph->setInt32WithPartialUndo(7);
    EXPECT_EQ(graph->downgradeOpen(), Pzen::eOk);
    return copy;
  }

  // The drawing is declared before the two held pointers. Members are destroyed in reverse order,
  // so the pointers let go of their objects while the drawing still exists.
  PzDbDatabase db;
  PzDbObjectId door, graphId, referenceId;
  std::vector<PzDbObjectId> doorEntities;
  PzSmartPtr<PzDbBlockReference> reference;
  PzSmartPtr<PzDbTestObject> graph;
};

TEST_F(DynamicBlockEditUndo, UndoRestoresEveryObjectAndErasesWhatTheEditMade) {
  // An earlier group moves the reference, while it is held open.
  ASSERT_EQ(reference->upgradeOpen(), Pzen::eOk);
  // Moves the reference from x = 10 to 11 in its own group. This gives the undo of the edit a
  // position to stop at that differs from the one in the setup.
  ASSERT_EQ(reference->setPosition({11, 0, 0}), Pzen::eOk);
  ASSERT_EQ(reference->downgradeOpen(), Pzen::eOk);
  db.undoMark();
  const DrawingState before = stateOf(db);
  const PzDbObjectId copy = edit();
  const DrawingState after = stateOf(db);
  const std::vector<PzDbObjectId> made = madeSince(db, before);
  ASSERT_THAT(made, ::testing::Contains(copy));
  ASSERT_EQ(blocktest::nameOf(copy), L"*U1");

  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_THAT(changesFrom(before, stateOf(db)), IsEmpty());
  for (const PzDbObjectId& id : made)
    EXPECT_TRUE(id.isErased()) << id.handle().value();
  // The name lookup and the list of record ids are asked separately, as the copy has to be gone
  // from both.
  PzDbObjectId found;
  EXPECT_EQ(blocktest::openBlockTable(db, PzDb::kForRead)->getIdAt(L"*U1", found),
            Pzen::eKeyNotFound);
  EXPECT_FALSE(blocktest::openBlockTable(db, PzDb::kForRead)->recordIds().contains(copy));
  EXPECT_FALSE(pzdbIsAppRegistered(&db, L"PZDYN"));
  EXPECT_EQ(reference->blockTableRecord(), door);
  // 11 and not 10: undoing the edit, which had moved the reference to (12, 1, 0), must leave the
  // earlier group alone although the same pointer was open in both.
  EXPECT_EQ(reference->position(), PzGePoint3d(11, 0, 0));
  EXPECT_TRUE(reference->extensionDictionary().isNull());
  // Which references a block has must follow the reference's change of block: back to DOOR on
  // undo, and over to the copy on redo.
  EXPECT_EQ(blocktest::referencesOf(door), std::vector<PzDbObjectId>{referenceId});
  EXPECT_EQ(graph->fields().int32Value, 0);

  ASSERT_EQ(db.redo(), Pzen::eOk);
  EXPECT_THAT(changesFrom(after, stateOf(db)), IsEmpty());
  EXPECT_EQ(blocktest::referencesOf(copy), std::vector<PzDbObjectId>{referenceId});
  EXPECT_TRUE(blocktest::referencesOf(door).empty());
  EXPECT_EQ(graph->fields().int32Value, 7);

  // Back again, and the group before the edit.
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_THAT(changesFrom(before, stateOf(db)), IsEmpty());
  ASSERT_EQ(db.undo(), Pzen::eOk);
  // The second undo in a row plays the earlier group and reaches the position from the setup.
  EXPECT_EQ(reference->position(), PzGePoint3d(10, 0, 0));
  for (const PzDbObjectId& id : db.allObjectIds()) {
    // The fixture holds the reference and the graph open once each. All other objects, including
    // those erased by the undo, must have no open left after the playback.
    const int holders = id == referenceId || id == graphId ? 1 : 0;
    EXPECT_EQ(id.stub()->object->openCount(), holders) << id.handle().value();
  }
}

} // namespace
