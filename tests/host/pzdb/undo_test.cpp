// Undo: recording, the host's full-state record of a write open, module
// partial records and their routing to applyPartialUndo, groups and their
// playback in reverse, redo, and undo of erasing.
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/symbol_table.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Call = PzDbTestObject::PartialUndoCall;

// The classes and items of the records an object was handed, in order.
std::vector<std::pair<PzRxClass*, std::vector<std::int32_t>>> callsOf(const PzDbObjectId& id) {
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
  void SetUp() override {
    ASSERT_TRUE(pzdbRegisterApp(&db, L"PZTEST"));
    id = addTestObject(db, original);
    db.setUndoRecording(true);
  }
  // One write open that sets the int32 field.
  void setInt32(std::int32_t value) {
    auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
    PzDbTestObject::Fields f = object->fields();
    f.int32Value = value;
    object->setFields(f);
  }
  std::int32_t int32() { return pzdbOpen<PzDbTestObject>(id, PzDb::kForRead)->fields().int32Value; }

  PzDbDatabase db;
  PzDbTestObject::Fields original = sampleTestFields();
  PzDbObjectId id;
};

TEST(DbUndoRecording, OffUntilTurnedOn) {
  PzDbDatabase db;
  EXPECT_FALSE(db.isUndoRecording());
  PzDbObjectId id = addTestObject(db);
  auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
  object->setFields(sampleTestFields());
  EXPECT_EQ(object->undoFiler(), nullptr);
  EXPECT_EQ(db.undoGroupCount(), 0);
  EXPECT_EQ(db.undo(), Pzen::eNotHandled);
  db.setUndoRecording(true);
  EXPECT_TRUE(db.isUndoRecording());
  EXPECT_NE(object->undoFiler(), nullptr);
}

TEST(DbUndoRecording, NoUndoFilerForAnObjectOutsideADrawing) {
  PzDbDatabase db;
  db.setUndoRecording(true);
  PzSmartPtr<PzDbTestObject> outside = PzDbTestObject::create();
  EXPECT_EQ(outside->undoFiler(), nullptr);
  outside->setFields(sampleTestFields());
  EXPECT_EQ(db.undoGroupCount(), 0);
}

TEST_F(DbUndo, UndoRestoresTheStateBeforeTheWriteOpen) {
  {
    auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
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
  EXPECT_EQ(object->xData(), nullptr);
  EXPECT_EQ(db.undoGroupCount(), 0);
}

TEST_F(DbUndo, StateIsRecordedOncePerWriteOpen) {
  {
    auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
    auto nested = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
    for (std::int32_t value : {1, 2, 3}) {
      PzDbTestObject::Fields f = object->fields();
      f.int32Value = value;
      nested->setFields(f);
    }
  }
  setInt32(4); // a second open
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(callsOf(id), (std::vector<std::pair<PzRxClass*, std::vector<std::int32_t>>>{
                             {PzDbObject::desc(), {}}, {PzDbObject::desc(), {}}}));
  EXPECT_EQ(int32(), original.int32Value);
}

TEST_F(DbUndo, AWriteOpenWithoutAChangeRecordsNothing) {
  (void)pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
  (void)pzdbOpen<PzDbTestObject>(id, PzDb::kForRead)->fields();
  EXPECT_EQ(db.undoGroupCount(), 0);
}

TEST_F(DbUndo, UndoMarkSeparatesGroups) {
  setInt32(1);
  setInt32(2);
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
  PzRxClass* cls = PzDbDictionary::desc();
  {
    auto object = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
    PzDbDwgFiler* filer = object->undoFiler();
    ASSERT_NE(filer, nullptr);
    filer->wrClass(cls);
    for (std::int32_t item : {7, -8, 9})
      filer->wrInt32(item);
  }
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(callsOf(id),
            (std::vector<std::pair<PzRxClass*, std::vector<std::int32_t>>>{{cls, {7, -8, 9}}}));
  // A record of another class leaves the fields alone.
  EXPECT_EQ(pzdbOpen<PzDbTestObject>(id, PzDb::kForRead)->fields(), original);
}

TEST_F(DbUndo, RecordsPlayBackInReverse) {
  PzDbObjectId second = addTestObject(db);
  struct Record {
    PzDbObjectId owner;
    PzRxClass* cls;
    std::int32_t item;
  };
  const Record records[] = {{id, PzDbDictionary::desc(), 1},
                            {second, PzDbXrecord::desc(), 2},
                            {id, PzDbXrecord::desc(), 3}};
  for (const Record& record : records) {
    PzDbDwgFiler* filer = pzdbOpen<PzDbTestObject>(record.owner, PzDb::kForWrite)->undoFiler();
    ASSERT_NE(filer, nullptr);
    filer->wrClass(record.cls);
    filer->wrInt32(record.item);
  }
  EXPECT_EQ(db.undoGroupCount(), 1);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  using Calls = std::vector<std::pair<PzRxClass*, std::vector<std::int32_t>>>;
  EXPECT_EQ(callsOf(id), (Calls{{PzDbXrecord::desc(), {3}}, {PzDbDictionary::desc(), {1}}}));
  EXPECT_EQ(callsOf(second), (Calls{{PzDbXrecord::desc(), {2}}}));
}

TEST_F(DbUndo, RedoPlaysTheRecordsWrittenDuringUndo) {
  pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite)->setInt32WithPartialUndo(5);
  EXPECT_EQ(int32(), 5);
  EXPECT_EQ(db.redo(), Pzen::eNotHandled);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(int32(), original.int32Value);
  ASSERT_EQ(db.redo(), Pzen::eOk);
  EXPECT_EQ(int32(), 5);
  EXPECT_EQ(db.redo(), Pzen::eNotHandled);
  // The redo recorded again: it can be undone in turn.
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(int32(), original.int32Value);
}

TEST_F(DbUndo, RedoRestoresTheStateAHostRecordUndid) {
  setInt32(1);
  db.undoMark();
  setInt32(2);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(int32(), original.int32Value);
  ASSERT_EQ(db.redo(), Pzen::eOk);
  EXPECT_EQ(int32(), 1);
  ASSERT_EQ(db.redo(), Pzen::eOk);
  EXPECT_EQ(int32(), 2);
  EXPECT_EQ(pzdbOpen<PzDbTestObject>(id, PzDb::kForRead)->fields().stringValue,
            original.stringValue);
}

TEST_F(DbUndo, ANewChangeDropsWhatCouldBeRedone) {
  setInt32(1);
  ASSERT_EQ(db.undo(), Pzen::eOk);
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
  db.undoMark();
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

} // namespace
