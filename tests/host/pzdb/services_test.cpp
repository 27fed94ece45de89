// Host services 3 and 4 and the entity-data reader: xdata reads and
// writes, class-checked dictionary entries, iterator objects, attribute
// texts, the host block record, the container service of records outside
// any drawing, entity names and the reader's chain.
#include "block_test_support.h"

#include "pzbase/registry.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/entity_data.h"
#include "pzdb/services.h"
#include "pzdb/symbol_table.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace blocktest;

namespace {

// A drawing that registered "PZTEST" and "OTHER", with a test object
// carrying xdata of both.
class Services : public ::testing::Test {
protected:
  // Registration comes first because setXData refuses a section whose application is not
  // registered, as the UNKNOWN case below shows. The object pointer ends with SetUp, so each test
  // opens the object again in the mode it needs.
  void SetUp() override {
    ASSERT_TRUE(pzdbRegisterApp(&db, L"PZTEST"));
    ASSERT_TRUE(pzdbRegisterApp(&db, L"OTHER"));
    objectId = addTestObject(db);
    auto object = pzdbOpen<PzDbObject>(objectId, PzDb::kForWrite);
    ASSERT_EQ(object->setXData(pzTest().get()), Pzen::eOk);
    ASSERT_EQ(object->setXData(other().get()), Pzen::eOk);
  }
  // Each call builds a fresh chain. The returned smart pointer is the chain's holder here, so a
  // raw pointer taken with get() is good only until the end of the full expression that made it.
  static PzSmartPtr<PzResBuf> pzTest() {
    return pzdbBuildChain({PzResBuf::newRb(1001, L"PZTEST"), PzResBuf::newRb(1000, L"x")});
  }
  static PzSmartPtr<PzResBuf> other() {
    return pzdbBuildChain(
        {PzResBuf::newRb(1001, L"OTHER"), PzResBuf::newRb(1070, std::int16_t{3})});
  }
  PzDbDatabase db;
  PzDbObjectId objectId;
};

TEST_F(Services, BothServicesAreInstalled) {
  ASSERT_NE(PzDbUtilityService::get(), nullptr);
  EXPECT_EQ(PzDbUtilityService::get(), pzrxGetService(3));
  EXPECT_TRUE(pzrxGetService(3)->isKindOf(PzDbUtilityService::desc()));
  ASSERT_NE(PzDbContainerService::get(), nullptr);
  EXPECT_EQ(PzDbContainerService::get(), pzrxGetService(4));
  // For a whole drawing the host block is its model space record. Without a database the answer is
  // a null id, not a failure.
  EXPECT_EQ(PzDbUtilityService::get()->databaseUtilities().hostBlockRecordId(&db),
            modelSpaceId(db));
  EXPECT_TRUE(PzDbDatabaseUtilities::hostBlockRecordId(nullptr).isNull());
}

// The name lookup ignores case: "pztest" finds the section filed as "PZTEST".
TEST_F(Services, ReadXDataAnswersOneApplicationOrAll) {
  auto object = pzdbOpen<PzDbObject>(objectId, PzDb::kForRead);
  EXPECT_EQ(rbItems(PzDbObjectUtilities::readXData(object.get(), L"pztest").get()),
            rbItems(pzTest().get()));
  // The full answer is the sections end to end in the order they were set, each starting with its
  // own 1001 item: 1001 PZTEST, 1000 x, 1001 OTHER, 1070 3.
  RbItems all = rbItems(pzTest().get());
  for (const auto& item : rbItems(other().get()))
    all.push_back(item);
  // An empty name and "*" both select every application. A name that has no data on the object
  // gives null, as a null object does.
  EXPECT_EQ(rbItems(PzDbObjectUtilities::readXData(object.get(), L"").get()), all);
  EXPECT_EQ(rbItems(PzDbObjectUtilities::readXData(object.get(), L"*").get()), all);
  EXPECT_EQ(PzDbObjectUtilities::readXData(object.get(), L"MISSING"), nullptr);
  EXPECT_EQ(PzDbObjectUtilities::readXData(nullptr, L"PZTEST"), nullptr);
}

TEST_F(Services, WriteXDataAnswersTheObjectsStatus) {
  auto object = pzdbOpen<PzDbObject>(objectId, PzDb::kForWrite);
  // SetUp never registers this name, so the object's own status must come back through the service
  // unchanged.
  auto unknown = pzdbBuildChain({PzResBuf::newRb(1001, L"UNKNOWN"), PzResBuf::newRb(1000, L"y")});
  EXPECT_EQ(PzDbObjectUtilities::writeXData(object.get(), unknown.get()), Pzen::eNotRegistered);
  EXPECT_EQ(PzDbObjectUtilities::writeXData(nullptr, pzTest().get()), Pzen::eInvalidInput);
  // A section made of the 1001 name alone, with no values after it, deletes that application's
  // data. The write succeeds and a later read finds nothing.
  EXPECT_EQ(PzDbObjectUtilities::writeXData(object.get(), PzResBuf::newRb(1001, L"PZTEST").get()),
            Pzen::eOk);
  EXPECT_EQ(object->xData(L"PZTEST"), nullptr);
}

TEST_F(Services, DictionaryEntriesAreClassCheckedAndNullWhenMissing) {
  auto named = pzdbOpen<PzDbDictionary>(db.namedObjectsDictionaryId(), PzDb::kForWrite);
  PzSmartPtr<PzDbXrecord> xrecord = pzMakeCounted<PzDbXrecord>();
  ASSERT_EQ(named->setAt(L"DATA", xrecord.get()), Pzen::eOk);
  PzSmartPtr<PzDbXrecord> gone = pzMakeCounted<PzDbXrecord>();
  ASSERT_EQ(named->setAt(L"GONE", gone.get()), Pzen::eOk);
  // The object is erased directly and not through the dictionary, so the lookup of "GONE" below
  // has to notice the erased state itself.
  ASSERT_EQ(gone->erase(), Pzen::eOk);
  const PzDbObjectId dictionaryId = named->objectId();

  // The key matches without regard to case. The result is the very object the test still holds,
  // and opening it by the dictionary's id works while the dictionary is itself open for write.
  auto found =
      PzDbObjectUtilities::openDictionaryEntry<PzDbXrecord>(dictionaryId, L"data", PzDb::kForWrite);
  ASSERT_EQ(found.get(), xrecord.get());
  EXPECT_TRUE(found->isWriteEnabled());
  EXPECT_EQ(PzDbObjectUtilities::openDictionaryEntry(dictionaryId, L"MISSING", PzDb::kForRead),
            nullptr);
  EXPECT_EQ(PzDbObjectUtilities::openDictionaryEntry(dictionaryId, L"GONE", PzDb::kForRead),
            nullptr);
  // A missing key answers null even when a class is asked for, so callers can tell "not there"
  // from "there, but of another class", which throws.
  EXPECT_EQ(PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(named.get(), L"MISSING",
                                                                     PzDb::kForRead),
            nullptr);
  EXPECT_THROW((void)PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(named.get(), L"DATA",
                                                                              PzDb::kForRead),
               PzError_NotThatKindOfClass);
  // The class check covers the container too: an xrecord's id given in place of a dictionary's
  // throws. A null id, by contrast, is treated like a missing entry and gives null.
  EXPECT_THROW(
      (void)PzDbObjectUtilities::openDictionaryEntry(xrecord->objectId(), L"DATA", PzDb::kForRead),
      PzError_NotThatKindOfClass);
  EXPECT_EQ(PzDbObjectUtilities::openDictionaryEntry(PzDbObjectId(), L"DATA", PzDb::kForRead),
            nullptr);
}

TEST_F(Services, IteratorObjectsOpenInTheModeAsked) {
  auto named = pzdbOpen<PzDbDictionary>(db.namedObjectsDictionaryId(), PzDb::kForWrite);
  PzSmartPtr<PzDbXrecord> xrecord = pzMakeCounted<PzDbXrecord>();
  ASSERT_EQ(named->setAt(L"DATA", xrecord.get()), Pzen::eOk);
  // The test lets go of its own reference, so that the entry below is reached through the iterator
  // alone.
  xrecord = nullptr;
  auto it = named->newIterator();
  PzSmartPtr<PzDbObject> entry = PzDbObjectUtilities::openIteratorObject(it.get(), PzDb::kForWrite);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->objectId(), it->objectId());
  EXPECT_TRUE(entry->isWriteEnabled());
  // DATA is the only entry, so one step takes the iterator past the end, where there is no object
  // to open and the answer is null.
  it->next();
  EXPECT_EQ(PzDbObjectUtilities::openIteratorObject(it.get(), PzDb::kForRead), nullptr);
  // The cast gives the null a type, since a bare nullptr would not say which kind of iterator is
  // meant.
  EXPECT_EQ(PzDbObjectUtilities::openIteratorObject(static_cast<PzDbDictionaryIterator*>(nullptr),
                                                    PzDb::kForRead),
            nullptr);

  PzDbObjectId line = addLine(modelSpaceId(db), PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  // The record pointer is a temporary that is gone after this statement, while the iterator made
  // from it is used on the next line.
  auto walk = pzdbOpen<PzDbBlockTableRecord>(modelSpaceId(db), PzDb::kForRead)->newIterator();
  EXPECT_EQ(PzDbObjectUtilities::openIteratorObject(walk.get(), PzDb::kForRead)->objectId(), line);
}

// An attribute in multiline mode answers its paragraph contents with the format codes left in, so
// "one\Ptwo" comes back raw and "first line" does not appear. An entity that is no attribute, or a
// null pointer, gives an empty string.
TEST(EntityUtilities, TextStringOfAttributesAndDefinitions) {
  PzDbAttribute single;
  single.setTextString(L"plain");
  PzDbAttribute multiline;
  multiline.setTextString(L"first line");
  ASSERT_EQ(multiline.setMTextAttribute(true), Pzen::eOk);
  ASSERT_EQ(multiline.setMTextContents(L"one\\Ptwo"), Pzen::eOk);
  PzDbAttributeDefinition definition;
  definition.setTextString(L"default");
  PzDbLine line;
  EXPECT_EQ(PzDbEntityUtilities::textString(&single).str(), L"plain");
  EXPECT_EQ(PzDbEntityUtilities::textString(&multiline).str(), L"one\\Ptwo");
  EXPECT_EQ(PzDbEntityUtilities::textString(&definition).str(), L"default");
  EXPECT_EQ(PzDbEntityUtilities::textString(&line).str(), L"");
  EXPECT_EQ(PzDbEntityUtilities::textString(nullptr).str(), L"");
}

TEST(ContainerService, AppendsAndRemovesEntitiesOfRecordsOutsideDrawings) {
  PzDbContainerService* service = PzDbContainerService::get();
  ASSERT_NE(service, nullptr);
  PzSmartPtr<PzDbBlockTableRecord> record = pzMakeCounted<PzDbBlockTableRecord>();
  PzSmartPtr<PzDbLine> line = pzMakeCounted<PzDbLine>();
  // The record takes a reference of its own: the count goes from the test's 1 to 2, and back to 1
  // after the removal. The line therefore outlives its time in the record.
  ASSERT_EQ(service->appendEntity(record.get(), line.get()), Pzen::eOk);
  EXPECT_EQ(line->numRefs(), 2);
  EXPECT_EQ(record->newIterator()->entity().get(), line.get());
  // Adding the same line twice is refused, not counted twice, so the single removal that follows
  // is enough to empty the record. A second removal finds nothing and answers eKeyNotFound.
  EXPECT_EQ(service->appendEntity(record.get(), line.get()), Pzen::eAlreadyPresent);
  ASSERT_EQ(service->removeEntity(record.get(), line.get()), Pzen::eOk);
  EXPECT_EQ(line->numRefs(), 1);
  EXPECT_TRUE(record->newIterator()->done());
  EXPECT_EQ(service->removeEntity(record.get(), line.get()), Pzen::eKeyNotFound);
  EXPECT_EQ(service->appendEntity(nullptr, line.get()), Pzen::eInvalidInput);
  EXPECT_EQ(service->removeEntity(record.get(), nullptr), Pzen::eInvalidInput);

  PzDbDatabase db;
  // The service handles only records outside a drawing. Model space belongs to a database, so both
  // calls are refused and the line must stay without a database.
  auto resident = pzdbOpen<PzDbBlockTableRecord>(modelSpaceId(db), PzDb::kForWrite);
  EXPECT_EQ(service->appendEntity(resident.get(), line.get()), Pzen::eInvalidInput);
  EXPECT_EQ(service->removeEntity(resident.get(), line.get()), Pzen::eInvalidInput);
  EXPECT_FALSE(line->isDatabaseResident());
}

// ---------------------------------------------------------------------------
// Entity-data reader

// An object that files one hard pointer, as the module's representation
// data does: DXF subclass "TestPointerHolder" with (70 1) and (340 id).
class PointerHolder : public PzDbObject {
public:
  static PzRxClass* desc() {
    // The function-local static creates the class once, on the first call, and later calls return
    // the same pointer. The class is given make so that instances can be created from it.
    static PzRxClass* cls =
        newPzRxClass(L"TestPointerHolder", L"AcDbObject", 0, &make, L"TESTPOINTERHOLDER", L"");
    return cls;
  }
  PzRxClass* isA() const override { return desc(); }
  // The base class writes first and its error ends the output. The single writes are not checked
  // one by one; filerStatus at the end reports whether the filer is still in order.
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override {
    Pzen::ErrorStatus status = PzDbObject::dxfOutFields(filer);
    if (status != Pzen::eOk)
      return status;
    filer->wrSubclassMarker(L"TestPointerHolder");
    filer->wrInt16(70, 1);
    filer->wrObjectId(340, target);
    return filer->filerStatus();
  }
  PzDbObjectId target;

private:
  static PzRxObject* make() { return new PointerHolder; }
};

// The reader's chain as (type, text) pairs; ids are shown as the handle
// of the object their entity name stands for, points and numbers as text.
std::vector<std::pair<int, std::wstring>> describe(const resbuf* chain) {
  std::vector<std::pair<int, std::wstring>> items;
  for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
    std::wstring text;
    PzDxfCode::Type kind = PzDxfCode::_getType(rb->restype);
    // Code -1 is tested by its number beside the id kinds because its value is an entity name as
    // well. A null name becomes the text "null", which keeps it apart from a handle such as "#2A".
    if (rb->restype == -1 || PzDxfCode::isId(kind)) {
      PzDbObjectId id;
      Pzen::ErrorStatus status = pzdbGetObjectId(id, rb->resval.rlname);
      text = status == Pzen::eNullObjectId ? L"null"
                                           : PzString::format(L"#%llX", id.handle().value()).str();
    } else if (PzDxfCode::isText(kind)) {
      text = rb->resval.rstring;
    } else if (kind == PzDxfCode::kHandle) {
      text = PzString::format(L"h%llX", rb->resval.rhandle).str();
    } else if (kind == PzDxfCode::kInteger16 || rb->restype == -3) {
      text = std::to_wstring(rb->resval.rint);
    }
    // An item whose code fits none of the branches still takes its place, with an empty text, so
    // the order and number of items are always compared.
    items.emplace_back(rb->restype, text);
  }
  return items;
}

std::wstring idText(const PzDbObjectId& id) {
  return PzString::format(L"#%llX", id.handle().value()).str();
}

class EntityDataReader : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(pzdbRegisterApp(&db, L"PZTEST"));
    ASSERT_TRUE(pzdbRegisterApp(&db, L"OTHER"));
    target = addBlock(db, L"Definition");
    PzSmartPtr<PointerHolder> holder = pzMakeCounted<PointerHolder>();
    // The pointer is set before the object joins the drawing. The drawing fills in holderId, which
    // the later name lookup depends on.
    holder->target = target;
    ASSERT_EQ(db.addPzDbObject(holderId, holder.get()), Pzen::eOk);
    // This section ends in a handle to the target, so the tests can check that xdata keeps a plain
    // handle where the 340 field turns into an entity name.
    ASSERT_EQ(holder->setXData(pzdbBuildChain({PzResBuf::newRb(1001, L"PZTEST"),
                                               PzResBuf::newRb(1000, L"x"), newHandleRb(target)})
                                   .get()),
              Pzen::eOk);
    ASSERT_EQ(holder->setXData(pzdbBuildChain({PzResBuf::newRb(1001, L"OTHER"),
                                               PzResBuf::newRb(1070, std::int16_t{3})})
                                   .get()),
              Pzen::eOk);
    ASSERT_EQ(pzdbGetVknName(name, holderId), Pzen::eOk);
  }

  // The reader is found in two steps: the system registry gives a dictionary, and that
  // dictionary's entry holds the function to call. The tests use it only through this path.
  static PzDbEntGetXFunction reader() {
    PzSmartPtr<PzRxDictionary> dictionary(pzrxSysRegistry()->getAt(L"PZDB_ENTX_DICT"));
    EXPECT_TRUE(dictionary);
    PzSmartPtr<PzDbEntityDataReader> entry(dictionary->getAt(L"PZDB_EntGetX"));
    EXPECT_TRUE(entry);
    return entry->function();
  }

  // A null app passes no list at all, which asks for no xdata; otherwise the list is a single
  // string item. The texts are copied out before the chain is released, so the result does not
  // point into it.
  std::vector<std::pair<int, std::wstring>> read(const wchar_t* app) {
    resbuf apps;
    apps.restype = 5005;
    apps.resval.rstring = const_cast<wchar_t*>(app);
    resbuf* chain = nullptr;
    EXPECT_EQ(reader()(name, app ? &apps : nullptr, &chain), Pzen::eOk);
    auto items = describe(chain);
    pzutRelRb(chain);
    return items;
  }

  // The expected items, in order. The 330 owner is null because the holder was added to the
  // drawing without one, and what follows 100 is what PointerHolder writes.
  std::vector<std::pair<int, std::wstring>> fields() const {
    return {{-1, idText(holderId)},
            {0, L"TESTPOINTERHOLDER"},
            {5, PzString::format(L"h%llX", holderId.handle().value()).str()},
            {330, L"null"},
            {100, L"TestPointerHolder"},
            {70, L"1"},
            {340, idText(target)}};
  }

  PzDbDatabase db;
  PzDbObjectId target;
  PzDbObjectId holderId;
  pzds_name name = {0, 0};
};

TEST_F(EntityDataReader, AnswersTheItemsThen340IdAsAnEntityName) {
  std::vector<std::pair<int, std::wstring>> items = read(nullptr);
  EXPECT_EQ(items, fields());
  resbuf* chain = nullptr;
  ASSERT_EQ(reader()(name, nullptr, &chain), Pzen::eOk);
  const resbuf* pointer = chain;
  while (pointer && pointer->restype != 340)
    pointer = pointer->rbnext;
  ASSERT_NE(pointer, nullptr);
  PzDbObjectId id;
  EXPECT_EQ(pzdbGetObjectId(id, pointer->resval.rlname), Pzen::eOk);
  EXPECT_EQ(id, target);
  pzutRelRb(chain);
}

TEST_F(EntityDataReader, AppendsTheXDataOfTheListedApplications) {
  std::vector<std::pair<int, std::wstring>> all = fields();
  // One -3 item heads all the xdata, whatever the number of sections. If no listed application has
  // data, even that head is left out, as the "MISSING" read shows.
  all.insert(all.end(), {{-3, L"0"},
                         {1001, L"PZTEST"},
                         {1000, L"x"},
                         {1005, PzString::format(L"h%llX", target.handle().value()).str()},
                         {1001, L"OTHER"},
                         {1070, L"3"}});
  EXPECT_EQ(read(L"*"), all);
  std::vector<std::pair<int, std::wstring>> one = fields();
  one.insert(one.end(), {{-3, L"0"}, {1001, L"OTHER"}, {1070, L"3"}});
  EXPECT_EQ(read(L"other"), one);
  EXPECT_EQ(read(L"MISSING"), fields());
}

TEST_F(EntityDataReader, BadNamesAndObjectsAnswerStatus) {
  // The id starts as a valid one, so finding it null after the failed call proves that the call
  // cleared it. The garbage name holds the address of this local variable, which is no object's
  // name.
  PzDbObjectId id = holderId;
  pzds_name garbage = {reinterpret_cast<std::intptr_t>(&id), 0};
  EXPECT_EQ(pzdbGetObjectId(id, garbage), Pzen::eInvalidInput);
  EXPECT_TRUE(id.isNull());
  pzds_name zero = {0, 0};
  EXPECT_EQ(pzdbGetObjectId(id, zero), Pzen::eNullObjectId);
  // The name starts as non-zero so that the check can see it being cleared. A null id is reported
  // by its own status, different from the one for a bad name.
  pzds_name nullName = {1, 1};
  EXPECT_EQ(pzdbGetVknName(nullName, PzDbObjectId()), Pzen::eNullObjectId);
  EXPECT_EQ(nullName[0], 0);

  // The chain pointer starts as non-null for the same reason: a failed read must set it to null,
  // so that a caller never releases a stale pointer.
  resbuf* chain = reinterpret_cast<resbuf*>(&id);
  EXPECT_EQ(reader()(garbage, nullptr, &chain), Pzen::eInvalidInput);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(reader()(name, nullptr, nullptr), Pzen::eInvalidInput);
  // The name was taken while the object was alive. It still resolves after the erase, and the
  // reader answers eWasErased instead of treating the name as invalid.
  ASSERT_EQ(pzdbOpen<PzDbObject>(holderId, PzDb::kForWrite)->erase(), Pzen::eOk);
  EXPECT_EQ(reader()(name, nullptr, &chain), Pzen::eWasErased);
  EXPECT_EQ(chain, nullptr);
}

} // namespace
