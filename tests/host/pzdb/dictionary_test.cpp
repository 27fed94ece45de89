// Dictionaries and xrecords: case-blind key order, replacement and removal,
// lookup statuses, objects joining the drawing through a dictionary,
// iteration over live entries, erase cascades, hard ownership and filing;
// xrecord chains as copies and their ids resolved in a drawing.
#include "pzdb/chain_filing.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/made_by_factory.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The live entries of a dictionary in iteration order.
std::vector<std::pair<std::wstring, PzDbObjectId>> entriesOf(const PzDbDictionary* dictionary) {
  // Pairing the key as spelled with its id lets one comparison check order, spelling, ids and the
  // number of live entries together.
  std::vector<std::pair<std::wstring, PzDbObjectId>> entries;
  for (auto it = dictionary->newIterator(); !it->done(); it->next())
    entries.emplace_back(it->name().str(), it->objectId());
  return entries;
}

// A drawing and a dictionary of its own, open for write, owned by the
// named-objects dictionary.
class DbDictionary : public ::testing::Test {
protected:
  // The named-objects dictionary is held by a local, so it closes when SetUp returns and a test
  // can open it again. The dictionary made here stays open for write in the fixture. A failed
  // assertion here keeps the test body from running.
  void SetUp() override {
    dictionary = madeByFactory<PzDbDictionary>();
    auto named = pzdbOpen<PzDbDictionary>(db.namedObjectsDictionaryId(), PzDb::kForWrite);
    ASSERT_EQ(named->setAt(L"Test", dictionary.get()), Pzen::eOk);
  }
  // The new object is held by a temporary alone, which lets go at the end of the statement. The
  // entry is therefore closed once put returns, and a test can open it for write straight away by
  // its id. A failed setAt is reported but doesn't stop the test.
  PzDbObjectId put(const wchar_t* key) {
    PzDbObjectId id;
    EXPECT_EQ(dictionary->setAt(key, PzDbTestObject::create().get(), id), Pzen::eOk);
    return id;
  }

  // Declared before the dictionary so that it is destroyed after it: the dictionary must be closed
  // while its drawing still exists.
  PzDbDatabase db;
  PzSmartPtr<PzDbDictionary> dictionary;
};

// The keys go in unsorted and in mixed case. An order by plain character codes would give ALPHA2,
// Alpha, GAMMA, beta, delta, so the expected list fails if case counts. Alpha before ALPHA2 also
// shows that a key comes before a longer one it begins.
TEST_F(DbDictionary, EntriesWalkInCaseBlindKeyOrder) {
  PzDbObjectId beta = put(L"beta");
  PzDbObjectId alpha = put(L"Alpha");
  PzDbObjectId gamma = put(L"GAMMA");
  PzDbObjectId alpha2 = put(L"ALPHA2");
  PzDbObjectId delta = put(L"delta");
  using Entries = std::vector<std::pair<std::wstring, PzDbObjectId>>;
  EXPECT_EQ(entriesOf(dictionary.get()), (Entries{{L"Alpha", alpha},
                                                  {L"ALPHA2", alpha2},
                                                  {L"beta", beta},
                                                  {L"delta", delta},
                                                  {L"GAMMA", gamma}}));
  EXPECT_EQ(dictionary->numEntries(), 5);
}

TEST_F(DbDictionary, KeysAreCaseBlind) {
  PzDbObjectId id = put(L"MixedCase");
  // The first spelling is the stored one; the other two match it only if case is ignored.
  for (const wchar_t* key : {L"MixedCase", L"mixedcase", L"MIXEDCASE"}) {
    SCOPED_TRACE(PzString(key).toUtf8());
    EXPECT_EQ(dictionary->getAt(key), id);
    EXPECT_TRUE(dictionary->has(key));
  }
  PzString name;
  // Lookup ignores case, but the key comes back as it was first spelled, not folded to one case.
  ASSERT_TRUE(dictionary->nameAt(id, name));
  EXPECT_EQ(name, L"MixedCase");
}

TEST_F(DbDictionary, SetAtUnderATakenKeyReplacesAndErasesTheOldEntry) {
  PzDbObjectId old = put(L"Key");
  // The key differs in case alone, so this must hit the existing entry. A second entry would make
  // the count below 2.
  PzDbObjectId replacement = put(L"KEY");
  EXPECT_NE(old, replacement);
  EXPECT_EQ(dictionary->getAt(L"key"), replacement);
  EXPECT_EQ(dictionary->numEntries(), 1);
  EXPECT_TRUE(old.isErased());
  EXPECT_FALSE(replacement.isErased());
  // This asks by id, not by key: the key is still taken, but by the replacement.
  EXPECT_FALSE(dictionary->has(old));

  // Storing the same object again is no replacement.
  auto same = pzdbOpen<PzDbTestObject>(replacement, PzDb::kForWrite);
  // The object was closed after put, hence the opening for write. If setAt erased whatever it
  // found under the key without comparing ids, it would erase the very object being stored.
  ASSERT_EQ(dictionary->setAt(L"Key", same.get()), Pzen::eOk);
  EXPECT_FALSE(replacement.isErased());
  EXPECT_EQ(dictionary->getAt(L"Key"), replacement);
}

// Unlike replacement, removal hands the object back alive: the entry goes and the owner is
// cleared, while the object stays in the drawing and can be opened by id.
TEST_F(DbDictionary, RemoveTakesTheEntryOutWithoutErasingIt) {
  PzDbObjectId kept = put(L"Kept");
  PzDbObjectId removed = put(L"Removed");
  PzDbObjectId answered;
  ASSERT_EQ(dictionary->remove(L"REMOVED", answered), Pzen::eOk);
  EXPECT_EQ(answered, removed);
  EXPECT_FALSE(removed.isErased());
  EXPECT_TRUE(pzdbOpen<PzDbTestObject>(removed, PzDb::kForRead)->ownerId().isNull());
  EXPECT_FALSE(dictionary->has(L"Removed"));
  // A second removal finds nothing and says so. This form takes no id to fill in.
  EXPECT_EQ(dictionary->remove(L"Removed"), Pzen::eKeyNotFound);
  EXPECT_EQ(dictionary->getAt(L"Kept"), kept);
  EXPECT_EQ(dictionary->numEntries(), 1);
}

TEST_F(DbDictionary, GetAtOfAMissingOrErasedEntryAnswersKeyNotFound) {
  PzDbObjectId live = put(L"Live");
  PzDbObjectId erased = put(L"Erased");
  // The erase goes through the object, not through the dictionary, so the lookup has to notice the
  // state of the object itself.
  ASSERT_EQ(pzdbOpen<PzDbTestObject>(erased, PzDb::kForWrite)->erase(), Pzen::eOk);
  struct Case {
    const char* name;
    const wchar_t* key;
    Pzen::ErrorStatus status;
    PzDbObjectId id;
  };
  const Case cases[] = {
      {"live entry", L"live", Pzen::eOk, live},
      {"missing key", L"Missing", Pzen::eKeyNotFound, PzDbObjectId()},
      {"erased entry", L"Erased", Pzen::eKeyNotFound, PzDbObjectId()},
      {"empty key", L"", Pzen::eKeyNotFound, PzDbObjectId()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from a valid id shows that a failed lookup resets the output to null. If the id
    // were left untouched, the three failing cases would still hold the live one.
    PzDbObjectId id = live;
    EXPECT_EQ(dictionary->getAt(c.key, id), c.status);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(dictionary->has(c.key), c.status == Pzen::eOk);
    // The opening form of getAt has to give the same status as the id form, and a null pointer
    // when it fails.
    PzDbObject* object = nullptr;
    EXPECT_EQ(dictionary->getAt(c.key, object, PzDb::kForRead), c.status);
    EXPECT_EQ(object != nullptr, c.status == Pzen::eOk);
    // This form of getAt answers a raw pointer to an open object, so the caller has to close it.
    if (object)
      (void)object->close();
  }
}

// Storing changes the meaning of the smart pointer. Before, it holds a free object; after, the
// drawing keeps the object and the pointer stands for one open for write.
TEST_F(DbDictionary, SetAtMakesAnObjectOutsideTheDrawingADrawingObjectItOwns) {
  PzSmartPtr<PzDbTestObject> object = PzDbTestObject::create();
  ASSERT_FALSE(object->isDatabaseResident());
  PzDbObjectId id;
  ASSERT_EQ(dictionary->setAt(L"New", object.get(), id), Pzen::eOk);
  EXPECT_EQ(object->objectId(), id);
  EXPECT_EQ(object->database(), &db);
  EXPECT_EQ(object->ownerId(), dictionary->objectId());
  EXPECT_EQ(object->openCount(), 1); // the holder's reference became an open
  EXPECT_TRUE(object->isWriteEnabled());
  // The raw address is kept because letting go of the smart pointer now closes the object instead
  // of destroying it. The count can still be read through it, and opening the id again gives the
  // same object in memory.
  PzDbTestObject* raw = object.get();
  object = nullptr;
  EXPECT_EQ(raw->openCount(), 0);
  EXPECT_EQ(pzdbOpen<PzDbTestObject>(id, PzDb::kForRead).get(), raw);
}

TEST_F(DbDictionary, SetAtRefusals) {
  PzDbDatabase other;
  PzDbObjectId foreign = addTestObject(other);
  // Left outside any drawing on purpose: with no drawing to put the new object into, setAt has to
  // refuse.
  PzSmartPtr<PzDbDictionary> outside = madeByFactory<PzDbDictionary>();
  struct Case {
    const char* name;
    PzDbDictionary* into;
    const wchar_t* key;
    // A function rather than an object, so each object is created or opened when its case runs and
    // is released at the end of that pass.
    std::function<PzSmartPtr<PzDbObject>()> object;
    Pzen::ErrorStatus status;
  };
  const Case cases[] = {
      {"dictionary outside a drawing", outside.get(), L"Key",
       [] { return PzSmartPtr<PzDbObject>(PzDbTestObject::create()); }, Pzen::eNoDatabase},
      {"object of another drawing", dictionary.get(), L"Key",
       [&] { return PzSmartPtr<PzDbObject>(pzdbOpen<PzDbTestObject>(foreign, PzDb::kForWrite)); },
       Pzen::eInvalidInput},
      {"empty key", dictionary.get(), L"",
       [] { return PzSmartPtr<PzDbObject>(PzDbTestObject::create()); }, Pzen::eInvalidInput},
      {"null object", dictionary.get(), L"Key", [] { return PzSmartPtr<PzDbObject>(); },
       Pzen::eInvalidInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbObject> object = c.object();
    // A refused object must stay where it was: null for a new one, the other drawing for the
    // foreign one. This catches a setAt that adds the object to the drawing before it checks its
    // input.
    PzDbDatabase* home = object ? object->database() : nullptr;
    EXPECT_EQ(c.into->setAt(c.key, object.get()), c.status);
    if (object) {
      EXPECT_EQ(object->database(), home);
    }
    // Both dictionaries start empty, so an entry left behind by any refusal shows up here.
    EXPECT_EQ(c.into->numEntries(), 0);
  }
}

TEST_F(DbDictionary, IterationAndCountSkipErasedEntries) {
  PzDbObjectId a = put(L"a");
  PzDbObjectId b = put(L"b");
  PzDbObjectId c = put(L"c");
  // The middle entry is erased first, so the iterator has to step over a gap between two live
  // entries.
  ASSERT_EQ(pzdbOpen<PzDbTestObject>(b, PzDb::kForWrite)->erase(), Pzen::eOk);
  using Entries = std::vector<std::pair<std::wstring, PzDbObjectId>>;
  EXPECT_EQ(entriesOf(dictionary.get()), (Entries{{L"a", a}, {L"c", c}}));
  EXPECT_EQ(dictionary->numEntries(), 2);
  ASSERT_EQ(pzdbOpen<PzDbTestObject>(a, PzDb::kForWrite)->erase(), Pzen::eOk);
  ASSERT_EQ(pzdbOpen<PzDbTestObject>(c, PzDb::kForWrite)->erase(), Pzen::eOk);
  // With every entry erased, a new iterator is done from the start, and asking it for an object
  // gives a null pointer.
  auto it = dictionary->newIterator();
  EXPECT_TRUE(it->done());
  EXPECT_FALSE(it->getObject(PzDb::kForRead));
  EXPECT_EQ(dictionary->numEntries(), 0);
}

TEST_F(DbDictionary, ErasingADictionaryErasesTheEntriesItOwns) {
  PzDbObjectId owned = put(L"Owned");
  // This entry stays in the dictionary but loses its owner in the next statement. The cascade must
  // go by ownership, not by mere presence among the entries.
  PzDbObjectId other = put(L"Other");
  (void)pzdbOpen<PzDbTestObject>(other, PzDb::kForWrite)->setOwnerId(PzDbObjectId());
  // The order matters: the second pass brings back what the first erased. The owned entry follows
  // the dictionary both ways, and the entry without an owner stays live throughout.
  for (bool erasing : {true, false}) {
    SCOPED_TRACE(erasing ? "erase" : "un-erase");
    ASSERT_EQ(dictionary->erase(erasing), Pzen::eOk);
    EXPECT_EQ(dictionary->isErased(), erasing);
    EXPECT_EQ(owned.isErased(), erasing);
    EXPECT_FALSE(other.isErased());
  }
}

// The group codes and values of a text DXF after the subclass marker `name`.
std::vector<std::pair<int, std::string>> itemsAfterMarker(const std::string& text,
                                                          const wchar_t* name) {
  // No drawing is needed, since every value is read as text and no handle is resolved.
  PzDbAsciiDxfFiler in(text, nullptr);
  std::vector<std::pair<int, std::string>> items;
  // The flag is raised after the item has been looked at, so the marker itself is left out. It is
  // not lowered again: a later marker would be listed like any other item.
  bool after = false;
  // A negative code means that the text has no more items.
  for (int code = in.nextItem(); code >= 0; code = in.nextItem()) {
    PzString value = in.rdString();
    if (after)
      items.emplace_back(code, value.toUtf8());
    after = after || (code == 100 && value == name);
  }
  return items;
}

std::string hex(const PzDbObjectId& id) {
  char text[32];
  // Upper-case hexadecimal without leading zeros, as the expected DXF text has it: a handle of 255
  // gives "FF". A 64-bit value needs at most 16 digits, so the buffer has room to spare.
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(id.handle().value()));
  return text;
}

TEST_F(DbDictionary, TreatElementsAsHardFilesEntriesAsHardOwners) {
  PzDbObjectId entry = put(L"Entry");
  EXPECT_FALSE(dictionary->isTreatElementsAsHard());
  struct Case {
    bool hard;
    std::vector<std::pair<int, std::string>> items;
  };
  // The flag shows in two places: in the value of 280, and in the code that carries the id of the
  // entry, 350 when soft and 360 when hard.
  const Case cases[] = {
      {false, {{280, "0"}, {3, "Entry"}, {350, hex(entry)}}},
      {true, {{280, "1"}, {3, "Entry"}, {360, hex(entry)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hard ? "hard" : "soft");
    dictionary->setTreatElementsAsHard(c.hard);
    EXPECT_EQ(dictionary->isTreatElementsAsHard(), c.hard);
    // A new filer for each pass, so the text holds one output and the items of the soft pass can't
    // mix with those of the hard one.
    PzDbAsciiDxfFiler out(&db);
    ASSERT_EQ(dictionary->dxfOut(&out), Pzen::eOk);
    EXPECT_EQ(itemsAfterMarker(out.text(), L"AcDbDictionary"), c.items);
  }
}

TEST_F(DbDictionary, DwgRoundTripKeepsEntriesAndHardOwnership) {
  PzDbObjectId one = put(L"One");
  PzDbObjectId two = put(L"Two");
  dictionary->setTreatElementsAsHard(true);
  PzDbMemoryDwgFiler out(PzDb::kFileFiler, &db);
  ASSERT_EQ(dictionary->dwgOutFields(&out), Pzen::eOk);
  // The reader gets the same drawing, so the handles in the bytes resolve to the ids of the
  // original entries.
  PzDbMemoryDwgFiler in = PzDbMemoryDwgFiler::fromBytes(out.bytes(), PzDb::kFileFiler, &db);
  PzSmartPtr<PzDbDictionary> copy = madeByFactory<PzDbDictionary>();
  ASSERT_EQ(copy->dwgInFields(&in), Pzen::eOk);
  // Reading has to use up exactly what was written. A field read too few would leave bytes behind,
  // even if the entries came out right.
  EXPECT_TRUE(in.atEnd());
  using Entries = std::vector<std::pair<std::wstring, PzDbObjectId>>;
  EXPECT_EQ(entriesOf(copy.get()), (Entries{{L"One", one}, {L"Two", two}}));
  EXPECT_TRUE(copy->isTreatElementsAsHard());
  // The copy was not stored in any dictionary, so its owner can have come from the stream alone.
  EXPECT_EQ(copy->ownerId(), db.namedObjectsDictionaryId());
}

TEST_F(DbDictionary, DxfRoundTripKeepsEntriesAndHardOwnership) {
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard" : "soft");
    // On the second pass these keys are taken, so put replaces the entries of the first pass. The
    // expected ids are therefore taken anew each time.
    PzDbObjectId one = put(L"One");
    PzDbObjectId two = put(L"two");
    dictionary->setTreatElementsAsHard(hard);
    PzDbAsciiDxfFiler out(&db);
    ASSERT_EQ(dictionary->dxfOut(&out), Pzen::eOk);
    PzDbAsciiDxfFiler in(out.text(), &db);
    // The item with code 0 and the class name is read here, because dxfIn is to start with the
    // data after it.
    ASSERT_EQ(in.nextItem(), 0);
    EXPECT_EQ(in.rdString(), L"DICTIONARY");
    PzSmartPtr<PzDbDictionary> copy = madeByFactory<PzDbDictionary>();
    ASSERT_EQ(copy->dxfIn(&in), Pzen::eOk);
    using Entries = std::vector<std::pair<std::wstring, PzDbObjectId>>;
    EXPECT_EQ(entriesOf(copy.get()), (Entries{{L"One", one}, {L"two", two}}));
    EXPECT_EQ(copy->isTreatElementsAsHard(), hard);
    EXPECT_EQ(copy->ownerId(), db.namedObjectsDictionaryId());
  }
}

TEST(DbDictionaryDxf, ReaderWithoutItsMarkerAnswersBadDxfData) {
  PzSmartPtr<PzDbDictionary> dictionary = madeByFactory<PzDbDictionary>();
  // The items look like a complete soft entry but lack the subclass marker with code 100. The
  // reader must refuse them and store no entry.
  PzDbAsciiDxfFiler in("330\n0\n280\n0\n3\nKey\n350\n1\n", nullptr);
  EXPECT_EQ(dictionary->dxfInFields(&in), Pzen::eBadDxfData);
  EXPECT_EQ(dictionary->numEntries(), 0);
}

// ---------------------------------------------------------------------------
// Xrecords

PzSmartPtr<PzResBuf> sampleChain() {
  // A text, a 16-bit integer, a real and a point, so several kinds of value are covered. Each call
  // builds a new chain, which a test may change freely.
  return pzdbBuildChain({PzResBuf::newRb(1, L"text"), PzResBuf::newRb(70, std::int16_t{3}),
                         PzResBuf::newRb(40, 1.25),
                         PzResBuf::newRb(10, PzGePoint3d(1.0, 2.0, 3.0))});
}

TEST(DbXrecord, ChainsGoInAndOutAsCopies) {
  PzSmartPtr<PzDbXrecord> record = madeByFactory<PzDbXrecord>();
  EXPECT_EQ(record->rbChain(), nullptr);
  PzSmartPtr<PzResBuf> chain = sampleChain();
  // Taken before the chain is changed, so it keeps the values as they were when stored.
  const RbItems expected = rbItems(chain.get());
  ASSERT_EQ(record->setFromRbChain(chain.get()), Pzen::eOk);
  chain->setString(L"changed after");
  EXPECT_EQ(rbItems(record->rbChain().get()), expected);

  PzSmartPtr<PzResBuf> answered = record->rbChain();
  // The answered chain gets a new code on its first item and is cut after its second. The record
  // must still give all four items, which it would not if it had handed out its own chain.
  answered->setRestype(2);
  answered->nextRb()->setNext(nullptr);
  EXPECT_EQ(rbItems(record->rbChain().get()), expected);

  // Setting a null chain is valid and empties the record.
  ASSERT_EQ(record->setFromRbChain(nullptr), Pzen::eOk);
  EXPECT_EQ(record->rbChain(), nullptr);
}

TEST(DbXrecord, AppendRbChainAddsCopiesAfterTheItemsHeld) {
  PzSmartPtr<PzDbXrecord> record = madeByFactory<PzDbXrecord>();
  PzSmartPtr<PzResBuf> tail = pzdbBuildChain({PzResBuf::newRb(90, std::int32_t{7})});
  ASSERT_EQ(record->appendRbChain(tail.get()), Pzen::eOk); // onto nothing
  // The sample chain is a temporary that is gone after this statement, so the record needs copies
  // of its own. Appending null is accepted too and, unlike setting null, leaves the items in
  // place.
  ASSERT_EQ(record->appendRbChain(sampleChain().get()), Pzen::eOk);
  ASSERT_EQ(record->appendRbChain(nullptr), Pzen::eOk);
  // Changed after it was appended: the record must still hold 7.
  tail->setInt32(8);
  RbItems expected = {{90, std::int32_t{7}}};
  for (auto& item : rbItems(sampleChain().get()))
    expected.push_back(item);
  EXPECT_EQ(rbItems(record->rbChain().get()), expected);
}

TEST(DbXrecord, IdsHeldAsHandlesResolveInTheGivenDrawing) {
  PzDbDatabase db;
  PzDbObjectId target = addTestObject(db);
  PzSmartPtr<PzResBuf> chain = pzdbBuildChain(
      {PzResBuf::newRb(330, target.handle()), PzResBuf::newRb(320, target.handle())});

  // Outside a drawing, without a drawing to resolve in, handles stay.
  PzSmartPtr<PzDbXrecord> record = madeByFactory<PzDbXrecord>();
  ASSERT_EQ(record->setFromRbChain(chain.get()), Pzen::eOk);
  EXPECT_EQ(rbItems(record->rbChain().get()),
            (RbItems{{330, target.handle()}, {320, target.handle()}}));
  PzSmartPtr<PzResBuf> resolved;
  // Here the ids are resolved on the way out, in the chain that is answered.
  ASSERT_EQ(record->rbChain(resolved, &db), Pzen::eOk);
  // Only id kinds resolve; 320 is a plain handle.
  EXPECT_EQ(rbItems(resolved.get()), (RbItems{{330, target}, {320, target.handle()}}));

  PzSmartPtr<PzDbXrecord> stored = madeByFactory<PzDbXrecord>();
  // Here they are resolved on the way in, so the plain rbChain call below gives an id without
  // being told a drawing.
  ASSERT_EQ(stored->setFromRbChain(chain.get(), &db), Pzen::eOk);
  EXPECT_EQ(rbItems(stored->rbChain().get()), (RbItems{{330, target}, {320, target.handle()}}));

  // A handle the drawing does not know resolves to null.
  PzSmartPtr<PzResBuf> unknown =
      pzdbBuildChain({PzResBuf::newRb(330, PzDbHandle(db.nextHandle().value() + 100))});
  // The handle lies 100 beyond the next one to be given out, so no object has it. The chain is
  // still accepted and keeps its item, with a null id as the value.
  ASSERT_EQ(stored->setFromRbChain(unknown.get(), &db), Pzen::eOk);
  EXPECT_EQ(rbItems(stored->rbChain().get()), (RbItems{{330, PzDbObjectId()}}));
}

// Items an xrecord's DXF data cannot carry (a code without a value kind,
// or one that ends the data there): neither the chain setters nor the DWG
// reader takes them, and a refusal keeps the chain.
struct XrecordItemCase {
  const char* name;
  PzSmartPtr<PzResBuf> item;
  // True if the setters and the DWG reader must accept the item.
  bool taken;
};

// The items are built anew on each call, because a test links them into a chain of its own and so
// changes them.
std::vector<XrecordItemCase> xrecordItemCases() {
  return {
      {"text", PzResBuf::newRb(1, L"a"), true},
      {"extended-data integer", PzResBuf::newRb(1071, std::int32_t{5}), true},
      {"negative code", PzResBuf::newRb(-6296), false},
      {"code between the kinds", PzResBuf::newRb(80), false},
      {"start of an object", PzResBuf::newRb(0, L"LINE"), false},
      {"subclass marker", PzResBuf::newRb(100, L"AcDbLine"), false},
      {"start of extended data", PzResBuf::newRb(1001, L"APP"), false},
  };
}

TEST(DbXrecord, ItemsItsDxfDataCannotCarryAreInvalidInput) {
  for (const XrecordItemCase& c : xrecordItemCases()) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbXrecord> record = madeByFactory<PzDbXrecord>();
    ASSERT_EQ(record->setFromRbChain(sampleChain().get()), Pzen::eOk);
    // The item in question comes second, after a valid one. A setter that stored items while still
    // checking them would leave the 90 behind on a refusal.
    PzSmartPtr<PzResBuf> chain = pzdbBuildChain({PzResBuf::newRb(90, std::int32_t{7}), c.item});
    const Pzen::ErrorStatus expected = c.taken ? Pzen::eOk : Pzen::eInvalidInput;
    EXPECT_EQ(record->appendRbChain(chain.get()), expected);
    // For an accepted item this is the four sample items, then the 90 and the item: six in all.
    // After a refusal the four alone remain.
    RbItems appended = rbItems(sampleChain().get());
    for (auto& item : rbItems(chain.get()))
      appended.push_back(item);
    EXPECT_EQ(rbItems(record->rbChain().get()), c.taken ? appended : rbItems(sampleChain().get()));
    // An accepted append has lengthened the chain, so the record is put back before the other
    // setter is tried.
    ASSERT_EQ(record->setFromRbChain(sampleChain().get()), Pzen::eOk);
    EXPECT_EQ(record->setFromRbChain(chain.get()), expected);
    EXPECT_EQ(rbItems(record->rbChain().get()),
              rbItems(c.taken ? chain.get() : sampleChain().get()));
  }
}

TEST(DbXrecord, DwgItemsItsDxfDataCannotCarryBreakTheStream) {
  for (const XrecordItemCase& c : xrecordItemCases()) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbXrecord> record = madeByFactory<PzDbXrecord>();
    ASSERT_EQ(record->setFromRbChain(sampleChain().get()), Pzen::eOk);
    // A copy: no extended data, then the chain.
    PzSmartPtr<PzResBuf> chain = pzdbBuildChain({PzResBuf::newRb(90, std::int32_t{7}), c.item});
    // The stream is written by hand because a record can't be made to hold the refused items: its
    // setters turn them down.
    PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
    filer.wrInt32(0);
    pzdbDwgOutChain(&filer, chain.get());
    // The same filer is written and then read, so it has to go back to its start first.
    filer.rewind();
    EXPECT_EQ(record->dwgInFields(&filer), c.taken ? Pzen::eOk : Pzen::eFilerError);
    EXPECT_EQ(rbItems(record->rbChain().get()),
              rbItems(c.taken ? chain.get() : sampleChain().get()));
  }
}

TEST(DbXrecord, DxfItemsOfACodeWithoutAKindAreBadData) {
  struct Case {
    const char* name;
    const char* items;
    Pzen::ErrorStatus status;
  };
  const Case cases[] = {
      {"text", "1\na\n", Pzen::eOk},
      {"code between the kinds", "1\na\n1400\ntext\n", Pzen::eBadDxfData},
      {"code between the kinds first", "80\n3\n1\na\n", Pzen::eBadDxfData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbXrecord> record = madeByFactory<PzDbXrecord>();
    ASSERT_EQ(record->setFromRbChain(sampleChain().get()), Pzen::eOk);
    // The marker and the 280 are the record's own data and come before the chain. The expected
    // result for the good case therefore holds the text item alone.
    PzDbAsciiDxfFiler filer(std::string("100\nAcDbXrecord\n280\n1\n") + c.items, nullptr);
    EXPECT_EQ(record->dxfInFields(&filer), c.status);
    // In the second case a valid text item precedes the bad code. It must not reach the record,
    // which keeps the sample chain it had.
    EXPECT_EQ(rbItems(record->rbChain().get()), c.status == Pzen::eOk
                                                    ? (RbItems{{1, PzString(L"a")}})
                                                    : rbItems(sampleChain().get()));
  }
}

TEST(DbXrecord, DwgAndDxfRoundTripsKeepTheChain) {
  PzDbDatabase db;
  PzDbObjectId target = addTestObject(db);
  PzSmartPtr<PzDbXrecord> record = madeByFactory<PzDbXrecord>();
  PzSmartPtr<PzResBuf> chain = sampleChain();
  // An id is added to the plain values, so the round trips also cover a reference, which has to
  // come back as the same id.
  chain->last()->setNext(PzResBuf::newRb(340, target));
  ASSERT_EQ(record->setFromRbChain(chain.get()), Pzen::eOk);
  // The record joins the drawing before it is filed. The dictionary is held by a temporary and
  // closes again at the end of the statement.
  ASSERT_EQ(pzdbOpen<PzDbDictionary>(db.namedObjectsDictionaryId(), PzDb::kForWrite)
                ->setAt(L"Record", record.get()),
            Pzen::eOk);
  const RbItems expected = rbItems(chain.get());
  {
    SCOPED_TRACE("DWG");
    PzDbMemoryDwgFiler out(PzDb::kFileFiler, &db);
    ASSERT_EQ(record->dwgOutFields(&out), Pzen::eOk);
    // Both readers are given the drawing: without one, the 340 item could not come back as the id
    // that the expected list holds.
    PzDbMemoryDwgFiler in = PzDbMemoryDwgFiler::fromBytes(out.bytes(), PzDb::kFileFiler, &db);
    PzSmartPtr<PzDbXrecord> copy = madeByFactory<PzDbXrecord>();
    ASSERT_EQ(copy->dwgInFields(&in), Pzen::eOk);
    EXPECT_EQ(rbItems(copy->rbChain().get()), expected);
  }
  {
    SCOPED_TRACE("DXF");
    PzDbAsciiDxfFiler out(&db);
    ASSERT_EQ(record->dxfOut(&out), Pzen::eOk);
    PzDbAsciiDxfFiler in(out.text(), &db);
    // As for a dictionary, the class name is read first and dxfIn takes the rest.
    ASSERT_EQ(in.nextItem(), 0);
    EXPECT_EQ(in.rdString(), L"XRECORD");
    PzSmartPtr<PzDbXrecord> copy = madeByFactory<PzDbXrecord>();
    ASSERT_EQ(copy->dxfIn(&in), Pzen::eOk);
    EXPECT_EQ(rbItems(copy->rbChain().get()), expected);
  }
}

} // namespace
