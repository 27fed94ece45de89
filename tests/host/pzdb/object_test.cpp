// Database objects: one live object per id, nested opens and their
// balance, open statuses, access checks inside and outside a drawing,
// counting outside a drawing, copies through the copy filer, DWG filing
// through every filer kind, DXF filing, reactors, extension dictionaries,
// erase cascades and hand-over.
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/symbol_table.h"
#include "support/made_by_factory.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The application name that heads the sample xdata under group 1001; each fixture that sets this
// xdata registers the name in its drawing first.
constexpr const wchar_t* kApp = L"PZTEST";

// Opens through a counted pointer, so the open lasts as long as the result. A call used as a
// temporary closes again at the end of its statement, and the tests use this both for short edits
// and to get the address of a closed object.
PzSmartPtr<PzDbTestObject> openTest(const PzDbObjectId& id, PzDb::OpenMode mode) {
  return pzdbOpen<PzDbTestObject>(id, mode);
}

PzSmartPtr<PzResBuf> sampleXData() {
  // Builds a new chain on each call: the application name, then a string, a 16-bit integer and a
  // real. The explicit int16_t picks the value type for the 1070 item.
  return pzdbBuildChain({PzResBuf::newRb(1001, kApp), PzResBuf::newRb(1000, L"note"),
                         PzResBuf::newRb(1070, std::int16_t{12}), PzResBuf::newRb(1040, 2.5)});
}

// A drawing with a test object that uses every field, xdata, a reactor, an
// extension dictionary and an owner, so that every part of the host's filing
// has something to carry.
class FullObject : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(pzdbRegisterApp(&db, kApp));
    // The targets come before the object because their ids become field values of it. The fields
    // are kept in the fixture as the values that copies and round trips are compared with.
    softTarget = addTestObject(db);
    hardTarget = addTestObject(db);
    reactor = addTestObject(db);
    fields = sampleTestFields(softTarget, hardTarget);
    id = addTestObject(db, fields);
    auto named = pzdbOpen<PzDbDictionary>(db.namedObjectsDictionaryId(), PzDb::kForWrite);
    auto object = openTest(id, PzDb::kForWrite);
    // Entering the object in the dictionary also makes the dictionary its owner, which the filing
    // tests expect to find again as the owner id.
    ASSERT_EQ(named->setAt(L"Full", object.get()), Pzen::eOk);
    ASSERT_EQ(object->setXData(sampleXData().get()), Pzen::eOk);
    object->addPersistentReactor(reactor);
    ASSERT_EQ(object->createExtensionDictionary(), Pzen::eOk);
    // The id is noted while the object is open. Both pointers close on return, so each test starts
    // with the object closed and chooses its own open mode.
    extensionDictionary = object->extensionDictionary();
  }

  PzDbDatabase db;
  PzDbObjectId softTarget, hardTarget, reactor, id, extensionDictionary;
  PzDbTestObject::Fields fields;
};

// ---------------------------------------------------------------------------
// Opening

TEST(DbObjectOpen, EveryOpenOfAnIdAnswersTheSameObject) {
  PzDbDatabase db;
  PzDbObjectId id = addTestObject(db);
  PzDbObject* first = nullptr;
  PzDbObject* second = nullptr;
  ASSERT_EQ(pzdbOpenObject(first, id, PzDb::kForRead), Pzen::eOk);
  ASSERT_EQ(pzdbOpenObject(second, id, PzDb::kForWrite), Pzen::eOk);
  EXPECT_EQ(first, second);
  // These two opens are temporaries that close at the end of their statements, so the count of 2
  // below comes from the two raw opens alone.
  EXPECT_EQ(PzDbObjectIdImpl::openObject(id, PzDb::kForRead).get(), first);
  EXPECT_EQ(openTest(id, PzDb::kForRead).get(), first);
  EXPECT_EQ(first->objectId(), id);
  EXPECT_EQ(first->openCount(), 2);
  (void)second->close();
  (void)first->close();
  // The raw pointer stays usable after the last close because the drawing, not the opens, keeps
  // the object alive.
  EXPECT_EQ(first->openCount(), 0);
}

// Opens the object four times in different modes and closes it as often. Write mode, once reached,
// holds for the opens that follow, so the notify open at the end still finds the object writable,
// although a notify open by itself would not allow writing.
TEST(DbObjectOpen, NestedOpensAreCountedAndCloseBalancesThem) {
  PzDbDatabase db;
  PzDbObjectId id = addTestObject(db);
  struct Step {
    PzDb::OpenMode mode;
    bool writeEnabled;
  };
  // Read while read, write while read, notify while write.
  const Step steps[] = {{PzDb::kForRead, false},
                        {PzDb::kForRead, false},
                        {PzDb::kForWrite, true},
                        {PzDb::kForNotify, true}};
  PzDbObject* object = nullptr;
  int count = 0;
  for (const Step& step : steps) {
    ASSERT_EQ(pzdbOpenObject(object, id, step.mode), Pzen::eOk);
    ++count;
    EXPECT_EQ(object->openCount(), count);
    EXPECT_EQ(object->isWriteEnabled(), step.writeEnabled);
  }
  // Closing takes the count from 4 to 0 one at a time. The object must be readable before each
  // close, the last one included, and unreadable after it.
  while (count > 0) {
    EXPECT_TRUE(object->isReadEnabled());
    EXPECT_EQ(object->close(), Pzen::eOk);
    EXPECT_EQ(object->openCount(), --count);
  }
  EXPECT_FALSE(object->isReadEnabled());
  // The last close ends write mode: the next read open is read-only.
  ASSERT_EQ(pzdbOpenObject(object, id, PzDb::kForRead), Pzen::eOk);
  EXPECT_FALSE(object->isWriteEnabled());
  (void)object->close();
}

TEST(DbObjectOpen, CountedPointersCloseOnRelease) {
  PzDbDatabase db;
  PzDbObjectId id = addTestObject(db);
  struct Case {
    const char* name;
    // std::function lets the four ways of opening share a table although two of them return a
    // typed pointer, which is converted to a base pointer here.
    std::function<PzSmartPtr<PzDbObject>()> open;
    bool writeEnabled;
  };
  const Case cases[] = {
      {"openObject for read", [&] { return PzDbObjectIdImpl::openObject(id, PzDb::kForRead); },
       false},
      {"safeOpenObject for write",
       [&] { return PzDbObjectIdImpl::safeOpenObject(id, PzDb::kForWrite); }, true},
      {"pzdbOpen for write", [&] { return PzSmartPtr<PzDbObject>(openTest(id, PzDb::kForWrite)); },
       true},
      {"pzdbSafeOpen for notify",
       [&] { return PzSmartPtr<PzDbObject>(pzdbSafeOpen<PzDbTestObject>(id, PzDb::kForNotify)); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbObject> object = c.open();
    ASSERT_TRUE(object);
    PzDbObject* raw = object.get();
    // A count of 1 also shows that converting a typed pointer to the base pointer leaves no extra
    // open behind.
    EXPECT_EQ(raw->openCount(), 1);
    EXPECT_EQ(raw->isWriteEnabled(), c.writeEnabled);
    // Copying a counted pointer to a drawing object counts as another open, so both holders have
    // to let go before the object is closed.
    PzSmartPtr<PzDbObject> copy = object;
    EXPECT_EQ(raw->openCount(), 2);
    copy = nullptr;
    object = nullptr;
    EXPECT_EQ(raw->openCount(), 0);
    EXPECT_FALSE(raw->isReadEnabled());
  }
}

// Changing the mode is not another open: the count stays 1 through upgrade and downgrade, and one
// release closes the object. On a closed object both calls answer eNotOpenForRead and leave the
// mode alone.
TEST(DbObjectOpen, UpgradeAndDowngradeSwitchTheModeOfAnOpenObject) {
  PzDbDatabase db;
  PzDbObjectId id = addTestObject(db);
  auto object = openTest(id, PzDb::kForRead);
  EXPECT_EQ(object->upgradeOpen(), Pzen::eOk);
  EXPECT_TRUE(object->isWriteEnabled());
  EXPECT_EQ(object->downgradeOpen(), Pzen::eOk);
  EXPECT_FALSE(object->isWriteEnabled());
  EXPECT_TRUE(object->isReadEnabled());
  EXPECT_EQ(object->openCount(), 1);
  PzDbTestObject* raw = object.get();
  object = nullptr;
  EXPECT_EQ(raw->upgradeOpen(), Pzen::eNotOpenForRead);
  EXPECT_EQ(raw->downgradeOpen(), Pzen::eNotOpenForRead);
  EXPECT_FALSE(raw->isWriteEnabled());
}

TEST(DbObjectOpen, StatusesOfOpeningAnId) {
  PzDbDatabase db;
  PzDbObjectId live = addTestObject(db);
  PzDbObjectId erased = addTestObject(db);
  // The write open is a temporary, so the erased object is closed again before the cases open it.
  ASSERT_EQ(openTest(erased, PzDb::kForWrite)->erase(), Pzen::eOk);
  // Set inside the inner scope and used after its drawing is gone. The id is not null, so opening
  // it must answer a status other than that of the null id.
  PzDbObjectId ofDestroyedDrawing;
  {
    PzDbDatabase gone;
    ofDestroyedDrawing = addTestObject(gone);
  }
  struct Case {
    const char* name;
    PzDbObjectId id;
    // Lets an erased object be opened. It makes no difference for an id whose drawing is
    // destroyed, as the last two cases show.
    bool openErased;
    Pzen::ErrorStatus status;
  };
  const Case cases[] = {
      {"live object", live, false, Pzen::eOk},
      {"null id", PzDbObjectId(), false, Pzen::eNullObjectId},
      {"erased object", erased, false, Pzen::eWasErased},
      {"erased object opened as erased", erased, true, Pzen::eOk},
      {"object of a destroyed drawing", ofDestroyedDrawing, false, Pzen::eInvalidObjectId},
      {"object of a destroyed drawing opened as erased", ofDestroyedDrawing, true,
       Pzen::eInvalidObjectId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer starts at a real object, since a pointer that started at null would pass the
    // check below even if the failed open never wrote to it.
    PzSmartPtr<PzDbTestObject> sentinel = PzDbTestObject::create();
    PzDbObject* object = sentinel.get(); // a failed open must set null
    EXPECT_EQ(pzdbOpenObject(object, c.id, PzDb::kForRead, c.openErased), c.status);
    if (c.status == Pzen::eOk) {
      ASSERT_NE(object, nullptr);
      (void)object->close();
      continue;
    }
    EXPECT_EQ(object, nullptr);
    // The failure is the same for every way of opening but is reported differently: openObject and
    // pzdbOpen return a null pointer, safeOpenObject and pzdbSafeOpen throw the status.
    EXPECT_FALSE(PzDbObjectIdImpl::openObject(c.id, PzDb::kForRead, c.openErased));
    EXPECT_FALSE(pzdbOpen<PzDbTestObject>(c.id, PzDb::kForRead, c.openErased));
    EXPECT_EQ(thrownStatus([&] {
                (void)PzDbObjectIdImpl::safeOpenObject(c.id, PzDb::kForRead, c.openErased);
              }),
              c.status);
    EXPECT_EQ(thrownStatus(
                  [&] { (void)pzdbSafeOpen<PzDbTestObject>(c.id, PzDb::kForRead, c.openErased); }),
              c.status);
  }
}

// A class mismatch throws from pzdbOpen too, although that function answers other failures with a
// null pointer. The test reads both classes from the exception, the one found and the one wanted.
TEST(DbObjectOpen, TypedOpenOfAnotherClassThrowsAndClosesAgain) {
  PzDbDatabase db;
  PzDbObjectId id = addTestObject(db);
  for (bool safe : {false, true}) {
    SCOPED_TRACE(safe ? "pzdbSafeOpen" : "pzdbOpen");
    try {
      if (safe)
        (void)pzdbSafeOpen<PzDbDictionary>(id, PzDb::kForWrite);
      else
        (void)pzdbOpen<PzDbDictionary>(id, PzDb::kForWrite);
      // Reached if neither call threw; without it a silent success would pass.
      ADD_FAILURE() << "no exception";
    } catch (const PzError_NotThatKindOfClass& error) {
      EXPECT_EQ(error.objectClass(), PzDbTestObject::desc());
      EXPECT_EQ(error.wantedClass(), PzDbDictionary::desc());
    }
    // Had the failed write open stayed on the object, this open would be the second and the object
    // would still be writable.
    auto object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
    EXPECT_EQ(object->openCount(), 1); // the failed open was balanced
    EXPECT_FALSE(object->isWriteEnabled());
  }
}

// ---------------------------------------------------------------------------
// Access checks

TEST(DbObjectAccess, ReadAndWriteChecksInsideAndOutsideADrawing) {
  // How the object is held while the checks run; each case gives the status expected for reading
  // and for writing in that state.
  enum class State { kOutside, kClosed, kRead, kNotify, kWrite };
  struct Case {
    const char* name;
    State state;
    Pzen::ErrorStatus readStatus;
    Pzen::ErrorStatus writeStatus;
  };
  // Writing to a closed object answers eNotOpenForRead, not eNotOpenForWrite, so callers cannot
  // take eNotOpenForWrite as the one sign of a refused write. An object outside a drawing needs no
  // open at all.
  const Case cases[] = {
      {"new object outside a drawing", State::kOutside, Pzen::eOk, Pzen::eOk},
      {"closed drawing object", State::kClosed, Pzen::eNotOpenForRead, Pzen::eNotOpenForRead},
      {"open for read", State::kRead, Pzen::eOk, Pzen::eNotOpenForWrite},
      {"open for notify", State::kNotify, Pzen::eOk, Pzen::eNotOpenForWrite},
      {"open for write", State::kWrite, Pzen::eOk, Pzen::eOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbDatabase db;
    // Keeps the object open, or alive when it is outside a drawing, until the case ends. It is
    // declared after db and so released before the drawing is destroyed.
    PzSmartPtr<PzDbTestObject> holder;
    PzDbTestObject* object = nullptr;
    if (c.state == State::kOutside) {
      holder = PzDbTestObject::create();
      object = holder.get();
    } else {
      PzDbObjectId id = addTestObject(db);
      // Opens for a moment to learn the address. The pointer remains valid because the drawing
      // owns the object, and in the kClosed case nothing opens it again.
      object = openTest(id, PzDb::kForRead).get(); // closed again at once
      if (c.state == State::kRead)
        holder = openTest(id, PzDb::kForRead);
      else if (c.state == State::kNotify)
        holder = openTest(id, PzDb::kForNotify);
      else if (c.state == State::kWrite)
        holder = openTest(id, PzDb::kForWrite);
    }
    // The flags and the throwing checks must agree, so both are derived from the same expected
    // status.
    EXPECT_EQ(object->isReadEnabled(), c.readStatus == Pzen::eOk);
    EXPECT_EQ(object->isWriteEnabled(), c.writeStatus == Pzen::eOk);
    EXPECT_EQ(thrownStatus([&] { object->assertReadEnabled(); }), c.readStatus);
    EXPECT_EQ(thrownStatus([&] { object->assertWriteEnabled(); }), c.writeStatus);
    // The class's own accessors go through the same checks.
    EXPECT_EQ(thrownStatus([&] { (void)object->fields(); }), c.readStatus);
    EXPECT_EQ(thrownStatus([&] { object->setFields({}); }), c.writeStatus);
  }
}

// ---------------------------------------------------------------------------
// Counting outside a drawing

TEST(DbObjectCount, OutsideADrawingTheLastReleaseDeletes) {
  // Outside a drawing the pointers count references, not opens: numRefs goes from 1 to 2 with the
  // copy while openCount stays 0. The counter is declared before the object, so it is still there
  // when the deletion is counted.
  int deletions = 0;
  PzSmartPtr<PzDbTestObject> object = PzDbTestObject::create();
  object->setDeletionCounter(&deletions);
  EXPECT_EQ(object->numRefs(), 1);
  PzSmartPtr<PzDbTestObject> copy = object;
  EXPECT_EQ(object->numRefs(), 2);
  EXPECT_EQ(object->close(), Pzen::eOk); // no open to balance: the count stays
  EXPECT_EQ(object->numRefs(), 2);
  EXPECT_EQ(object->openCount(), 0);
  copy = nullptr;
  EXPECT_EQ(deletions, 0);
  object = nullptr;
  EXPECT_EQ(deletions, 1);
}

// ---------------------------------------------------------------------------
// Copies

TEST(ObjectOutsideADrawing, RecordsBeingWrittenAsADrawingObjectDoes) {
  PzSmartPtr<PzDbTestObject> object = PzDbTestObject::create();
  EXPECT_FALSE(object->isModified());
  // With false as the second argument the check passes but does not mark the object as modified;
  // the plain call marks it.
  object->assertWriteEnabled(true, false);
  EXPECT_FALSE(object->isModified());
  object->assertWriteEnabled();
  EXPECT_TRUE(object->isModified());
  // The source is marked as modified at this point, so the clone has to start with a mark of its
  // own that is not set.
  PzSmartPtr<PzRxObject> copy = object->clone();
  EXPECT_FALSE(dynamic_cast<PzDbObject*>(copy.get())->isModified());
}

// Compares the clone with an object that uses every part. Fields, xdata and the owner id come
// along, while the object id, the drawing, the reactors and the extension dictionary do not, so
// the clone shares no dictionary with its source.
TEST_F(FullObject, CloneEqualsTheSourceFieldByFieldOutsideAnyDrawing) {
  auto source = openTest(id, PzDb::kForRead);
  PzSmartPtr<PzRxObject> copy = source->clone();
  auto* clone = dynamic_cast<PzDbTestObject*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->isA(), PzDbTestObject::desc());
  EXPECT_EQ(clone->fields(), fields);
  EXPECT_EQ(rbItems(clone->xData().get()), rbItems(sampleXData().get()));
  EXPECT_FALSE(clone->isDatabaseResident());
  EXPECT_EQ(clone->database(), nullptr);
  EXPECT_TRUE(clone->objectId().isNull());
  // The clone names its source's owner, which does not list it.
  EXPECT_EQ(clone->ownerId(), source->ownerId());
  EXPECT_FALSE(clone->isModified());
  EXPECT_TRUE(clone->extensionDictionary().isNull());
  EXPECT_TRUE(clone->getPersistentReactors().isEmpty());
  EXPECT_EQ(clone->numRefs(), 1);
  // Cloning must leave no open behind on the source.
  EXPECT_EQ(source->openCount(), 1);
}

TEST_F(FullObject, CloneOfAClosedDrawingObjectThrowsNotOpenForRead) {
  // The temporary closes at the end of the statement, which leaves the address of a closed object.
  // Cloning reads the source, so it is refused like any other read.
  PzDbTestObject* closed = openTest(id, PzDb::kForRead).get();
  EXPECT_EQ(thrownStatus([&] { (void)closed->clone(); }), Pzen::eNotOpenForRead);
}

TEST_F(FullObject, CopyFromTakesTheFiledDataOfAnotherObject) {
  auto source = openTest(id, PzDb::kForRead);
  PzSmartPtr<PzDbTestObject> target = PzDbTestObject::create();
  target->copyFrom(source.get());
  EXPECT_EQ(target->fields(), fields);
  EXPECT_EQ(rbItems(target->xData().get()), rbItems(sampleXData().get()));

  // A PzResBuf can be passed to copyFrom but is no database object. The call throws before it
  // touches the target, whose fields still equal the earlier copy.
  PzSmartPtr<PzResBuf> notAnObject = PzResBuf::newRb(1, L"x");
  EXPECT_THROW(target->copyFrom(notAnObject.get()), PzError_NotThatKindOfClass);
  EXPECT_EQ(target->fields(), fields);
}

// ---------------------------------------------------------------------------
// DWG filing through every filer kind

template <class Kind> class DbObjectDwgFiling : public FullObject {
protected:
  static constexpr PzDb::FilerType kType = Kind::value;
  // Of the filer kinds, the file and undo filers carry the owner, the reactors and the extension
  // dictionary; for the others these stay empty in the object read.
  static constexpr bool kFilesOwnership = kType == PzDb::kFileFiler || kType == PzDb::kUndoFiler;
};

// Typed tests take types as parameters, so each enum value is wrapped in an integral_constant that
// the fixture reads back through Kind::value.
template <PzDb::FilerType T> using FilerKind = std::integral_constant<PzDb::FilerType, T>;
using FilerKinds =
    ::testing::Types<FilerKind<PzDb::kFileFiler>, FilerKind<PzDb::kCopyFiler>,
                     FilerKind<PzDb::kUndoFiler>, FilerKind<PzDb::kBagFiler>,
                     FilerKind<PzDb::kIdXlateFiler>, FilerKind<PzDb::kPageFiler>,
                     FilerKind<PzDb::kDeepCloneFiler>, FilerKind<PzDb::kIdFiler>,
                     FilerKind<PzDb::kPurgeFiler>, FilerKind<PzDb::kWblockCloneFiler>>;

// Gives each typed test a readable suffix instead of a number. The array is indexed by the value
// of the enum, so its order must follow the values of PzDb::FilerType, and a new kind in
// FilerKinds needs a name here too.
struct FilerKindName {
  template <class Kind> static std::string GetName(int) {
    static const char* const names[] = {"File", "Copy",      "Undo", "Bag",   "IdXlate",
                                        "Page", "DeepClone", "Id",   "Purge", "WblockClone"};
    return names[Kind::value];
  }
};

TYPED_TEST_SUITE(DbObjectDwgFiling, FilerKinds, FilerKindName);

// Writes the object with a filer of one kind and reads the bytes into a new object with a filer of
// the same kind. The this-> is needed because the fixture is a dependent base class, whose members
// a template does not find by their bare names.
TYPED_TEST(DbObjectDwgFiling, RoundTripKeepsTheFieldsXDataAndOwnershipItFiles) {
  auto source = openTest(this->id, PzDb::kForRead);
  PzDbMemoryDwgFiler out(this->kType, &this->db);
  // The drawing-file kind is the one that keeps ids in a stream of their own, which matters to the
  // tests that cut the bytes short.
  EXPECT_EQ(out.hasSeparateIdStream(), this->kType == PzDb::kFileFiler);
  ASSERT_EQ(source->dwgOutFields(&out), Pzen::eOk);

  PzDbMemoryDwgFiler in = PzDbMemoryDwgFiler::fromBytes(out.bytes(), this->kType, &this->db);
  PzSmartPtr<PzDbTestObject> copy = PzDbTestObject::create();
  ASSERT_EQ(copy->dwgInFields(&in), Pzen::eOk);
  // The reader must use up exactly what was written; a leftover would mean that the writing and
  // reading sides disagree about the layout.
  EXPECT_TRUE(in.atEnd());
  EXPECT_EQ(copy->fields(), this->fields);
  EXPECT_EQ(rbItems(copy->xData().get()), rbItems(sampleXData().get()));
  if (this->kFilesOwnership) {
    EXPECT_EQ(copy->ownerId(), this->db.namedObjectsDictionaryId());
    EXPECT_EQ(copy->getPersistentReactors(), PzArray<PzDbObjectId>({this->reactor}));
    EXPECT_EQ(copy->extensionDictionary(), this->extensionDictionary);
  } else {
    EXPECT_TRUE(copy->ownerId().isNull());
    EXPECT_TRUE(copy->getPersistentReactors().isEmpty());
    EXPECT_TRUE(copy->extensionDictionary().isNull());
  }
}

TYPED_TEST(DbObjectDwgFiling, TruncatedStreamAnswersFilerErrorAndKeepsTheFields) {
  auto source = openTest(this->id, PzDb::kForRead);
  PzDbMemoryDwgFiler out(this->kType, &this->db);
  ASSERT_EQ(source->dwgOutFields(&out), Pzen::eOk);
  std::vector<std::uint8_t> bytes = out.bytes();
  // A single byte less is enough, because every written item is needed.
  bytes.pop_back();

  PzDbMemoryDwgFiler in = PzDbMemoryDwgFiler::fromBytes(bytes, this->kType, &this->db);
  PzSmartPtr<PzDbTestObject> copy = PzDbTestObject::create();
  // The target gets a value of its own first, so that keeping the fields can be told from
  // resetting them to their defaults.
  PzDbTestObject::Fields before;
  before.int32Value = 41;
  copy->setFields(before);
  EXPECT_EQ(copy->dwgInFields(&in), Pzen::eFilerError);
  EXPECT_EQ(copy->fields(), before);
}

// The host part cut short anywhere: the object keeps its xdata, owner and
// reactors (nothing of the host part is taken before the whole part read).
TYPED_TEST(DbObjectDwgFiling, HostPartCutShortKeepsTheHostPart) {
  auto source = openTest(this->id, PzDb::kForRead);
  PzDbMemoryDwgFiler out(this->kType, &this->db);
  // The qualified call bypasses the override of the test class, so the bytes hold the host part
  // alone and each cut falls inside it.
  ASSERT_EQ(source->PzDbObject::dwgOutFields(&out), Pzen::eOk);
  const std::vector<std::uint8_t> whole = out.bytes();
  const PzSmartPtr<PzResBuf> kept =
      pzdbBuildChain({PzResBuf::newRb(1001, L"KEPT"), PzResBuf::newRb(1000, L"kept")});
  // Tries every proper prefix, from no bytes at all to one byte short of the whole, so no point at
  // which the reading can break off is left out.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    PzSmartPtr<PzDbTestObject> target = PzDbTestObject::create();
    // Xdata, owner and reactor all differ from those in the stream. Whichever of them were taken
    // over too early would show up in the checks below.
    ASSERT_EQ(target->setXData(kept.get()), Pzen::eOk);
    ASSERT_EQ(target->setOwnerId(this->softTarget), Pzen::eOk);
    target->addPersistentReactor(this->hardTarget);
    PzDbMemoryDwgFiler in = PzDbMemoryDwgFiler::fromBytes(
        std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)),
        this->kType, &this->db);
    if (in.filerStatus() != Pzen::eOk)
      continue; // a drawing-file stream whose id stream was cut off
    // Reads with the same qualified call, so the part of the test class neither runs nor adds an
    // error of its own.
    EXPECT_EQ(target->PzDbObject::dwgInFields(&in), Pzen::eFilerError);
    EXPECT_EQ(rbItems(target->xData().get()), rbItems(kept.get()));
    EXPECT_EQ(target->ownerId(), this->softTarget);
    EXPECT_EQ(target->getPersistentReactors(), PzArray<PzDbObjectId>({this->hardTarget}));
  }
}

// ---------------------------------------------------------------------------
// DXF filing

// The items of a text DXF, each as its group code and value line.
std::vector<std::pair<int, std::string>> dxfItems(const std::string& text) {
  PzDbAsciiDxfFiler in(text, nullptr);
  std::vector<std::pair<int, std::string>> items;
  // A negative code ends the loop both at the end of the text and on an error, so the status check
  // after it tells the two apart. Reading every value as a string yields the plain value line,
  // whatever type the group has.
  for (int code = in.nextItem(); code >= 0; code = in.nextItem())
    items.emplace_back(code, in.rdString().toUtf8());
  EXPECT_EQ(in.filerStatus(), Pzen::eOk);
  return items;
}

// Spells a handle as the DXF text does, in upper-case hexadecimal without leading zeros: 26
// becomes 1A. The buffer has ample room for the 16 digits of a 64-bit value.
std::string hex(const PzDbObjectId& id) {
  char text[32];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(id.handle().value()));
  return text;
}

TEST_F(FullObject, DxfOutWritesTheHostPartFirstAndTheXDataLast) {
  auto source = openTest(id, PzDb::kForRead);
  PzDbAsciiDxfFiler out(&db);
  ASSERT_EQ(source->dxfOut(&out), Pzen::eOk);
  std::vector<std::pair<int, std::string>> items = dxfItems(out.text());
  // Group 330 appears twice with different meanings: inside the ACAD_REACTORS braces it is a
  // reactor, after the braces it is the owner. The marker of the subclass ends the host part.
  const std::vector<std::pair<int, std::string>> head = {
      {0, "PZTESTOBJECT"},
      {5, hex(id)},
      {102, "{ACAD_REACTORS"},
      {330, hex(reactor)},
      {102, "}"},
      {102, "{ACAD_XDICTIONARY"},
      {360, hex(extensionDictionary)},
      {102, "}"},
      {330, hex(db.namedObjectsDictionaryId())},
      {100, "PzDbTestObject"},
  };
  // Checked with ASSERT because the lines below step iterators past the head, which would be
  // undefined for a shorter list.
  ASSERT_GT(items.size(), head.size());
  EXPECT_EQ(std::vector(items.begin(), items.begin() + head.size()), head);
  std::vector<int> fieldCodes;
  // Codes from 1000 on belong to xdata, so the first of them ends the field groups.
  for (auto it = items.begin() + head.size(); it != items.end() && it->first < 1000; ++it)
    fieldCodes.push_back(it->first);
  EXPECT_EQ(fieldCodes,
            (std::vector<int>{280, 70, 90, 160, 290, 40, 1, 10, 11, 210, 320, 331, 360}));
  const std::vector<std::pair<int, std::string>> tail = {
      {1001, "PZTEST"}, {1000, "note"}, {1070, "12"}, {1040, "2.5"}};
  ASSERT_GE(items.size(), tail.size());
  EXPECT_EQ(std::vector(items.end() - tail.size(), items.end()), tail);
}

TEST_F(FullObject, DxfRoundTripKeepsEveryFieldAndTheHostPart) {
  auto source = openTest(id, PzDb::kForRead);
  PzDbAsciiDxfFiler out(&db);
  ASSERT_EQ(source->dxfOut(&out), Pzen::eOk);

  PzDbAsciiDxfFiler in(out.text(), &db);
  // The caller reads the group 0 item with the class name, here to know what to create; dxfIn
  // carries on from the item after it.
  ASSERT_EQ(in.nextItem(), 0);
  EXPECT_EQ(in.rdString(), L"PZTESTOBJECT");
  PzSmartPtr<PzDbTestObject> copy = PzDbTestObject::create();
  ASSERT_EQ(copy->dxfIn(&in), Pzen::eOk);
  // dxfIn must read through the xdata to the very end, as nothing follows this object in the text.
  EXPECT_TRUE(in.atEOF());
  EXPECT_EQ(copy->fields(), fields);
  EXPECT_EQ(rbItems(copy->xData().get()), rbItems(sampleXData().get()));
  EXPECT_EQ(copy->ownerId(), db.namedObjectsDictionaryId());
  EXPECT_EQ(copy->getPersistentReactors(), PzArray<PzDbObjectId>({reactor}));
  EXPECT_EQ(copy->extensionDictionary(), extensionDictionary);
}

TEST(DbObjectDxfFiling, ReaderAnswersTheStatusAndKeepsTheFieldsOnBadData) {
  struct Case {
    const char* name;
    std::string text;
    Pzen::ErrorStatus status;
  };
  // Each text breaks one rule. The marker of the class must come before its groups, a value has to
  // suit its group code, and every code line needs a value line. An empty text fails as well,
  // since it has no marker.
  const Case cases[] = {
      {"no subclass marker", "5\n1A\n330\n0\n90\n7\n", Pzen::eBadDxfData},
      {"another class's marker", "330\n0\n100\nAcDbXrecord\n90\n7\n", Pzen::eBadDxfData},
      {"nothing at all", "", Pzen::eBadDxfData},
      {"integer group with text", "100\nPzDbTestObject\n90\nseven\n", Pzen::eBadDxfData},
      {"value line missing", "100\nPzDbTestObject\n90\n", Pzen::eBadDxfData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbTestObject> object = PzDbTestObject::create();
    // Starts from the sample values, so a reader that reset the fields before it found the error
    // would be caught.
    PzDbTestObject::Fields before = sampleTestFields();
    object->setFields(before);
    PzDbAsciiDxfFiler in(c.text, nullptr);
    EXPECT_EQ(object->dxfInFields(&in), c.status);
    EXPECT_EQ(object->fields(), before);
  }
}

// A host part with bad data answers the status and keeps the host part.
TEST_F(FullObject, DxfHostPartWithBadDataKeepsTheHostPart) {
  // A good owner item for the first two cases, so that the one bad handle in each is the only
  // thing wrong with it.
  const std::string owner = "330\n" + hex(db.namedObjectsDictionaryId()) + "\n";
  struct Case {
    const char* name;
    std::string text;
  };
  // The last case has a well-formed but empty reactor group before the bad owner. The object must
  // still keep its old reactor, so the empty list may not be stored before the whole host part has
  // been read.
  const Case cases[] = {
      {"bad reactor handle", "102\n{ACAD_REACTORS\n330\nnot hex\n102\n}\n" + owner},
      {"bad dictionary handle", "102\n{ACAD_XDICTIONARY\n360\n-\n102\n}\n" + owner},
      {"bad owner handle", "102\n{ACAD_REACTORS\n102\n}\n330\nzz\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto object = openTest(id, PzDb::kForWrite);
    // The subclass marker follows, so the error can come only from the host part and not from a
    // missing marker.
    PzDbAsciiDxfFiler in(c.text + "100\nPzDbTestObject\n", &db);
    EXPECT_EQ(object->dxfInFields(&in), Pzen::eBadDxfData);
    EXPECT_EQ(object->ownerId(), db.namedObjectsDictionaryId());
    EXPECT_EQ(object->getPersistentReactors(), PzArray<PzDbObjectId>({reactor}));
    EXPECT_EQ(object->extensionDictionary(), extensionDictionary);
    EXPECT_EQ(object->fields(), fields);
  }
}

TEST(DbObjectDxfFiling, ReaderTakesTheGroupsOfItsSubclassOnly) {
  // Missing groups keep their defaults; unknown groups are skipped; the
  // next subclass ends the reading.
  PzSmartPtr<PzDbTestObject> object = PzDbTestObject::create();
  // The second 90 stands after the marker of the next subclass, so the value must stay -5 and not
  // become 8.
  PzDbAsciiDxfFiler in("100\nPzDbTestObject\n90\n-5\n999\nskip me\n1\nname\n100\nNext\n90\n8\n",
                       nullptr);
  ASSERT_EQ(object->dxfInFields(&in), Pzen::eOk);
  PzDbTestObject::Fields expected;
  expected.int32Value = -5;
  expected.stringValue = L"name";
  EXPECT_EQ(object->fields(), expected);
  // The marker that ended the reading is handed out again, so the reader of the next subclass can
  // start from it.
  EXPECT_EQ(in.nextItem(), 100);
}

// ---------------------------------------------------------------------------
// Reactors

TEST(DbObjectReactors, EachReactorIsKeptOnceAndRemovingAnUnknownOneFails) {
  PzDbDatabase db;
  PzDbObjectId first = addTestObject(db);
  PzDbObjectId second = addTestObject(db);
  PzSmartPtr<PzDbTestObject> object = PzDbTestObject::create();
  object->addPersistentReactor(first);
  object->addPersistentReactor(second);
  // Adding first a second time changes neither the list nor its order. One removal is then enough
  // to take it out, and the next one answers eKeyNotFound.
  object->addPersistentReactor(first);
  EXPECT_EQ(object->getPersistentReactors(), PzArray<PzDbObjectId>({first, second}));
  EXPECT_EQ(object->removePersistentReactor(first), Pzen::eOk);
  EXPECT_EQ(object->removePersistentReactor(first), Pzen::eKeyNotFound);
  EXPECT_EQ(object->getPersistentReactors(), PzArray<PzDbObjectId>({second}));
}

// ---------------------------------------------------------------------------
// Extension dictionaries and erasing

TEST(DbObjectExtensionDictionary, CreatedOnceAndOnlyInADrawing) {
  PzSmartPtr<PzDbTestObject> outside = PzDbTestObject::create();
  // The dictionary is itself a drawing object, so without a drawing the call is refused and no id
  // is set.
  EXPECT_EQ(outside->createExtensionDictionary(), Pzen::eNoDatabase);
  EXPECT_TRUE(outside->extensionDictionary().isNull());

  PzDbDatabase db;
  PzDbObjectId id = addTestObject(db);
  auto object = openTest(id, PzDb::kForWrite);
  ASSERT_EQ(object->createExtensionDictionary(), Pzen::eOk);
  PzDbObjectId dictionaryId = object->extensionDictionary();
  auto dictionary = pzdbOpen<PzDbDictionary>(dictionaryId, PzDb::kForRead);
  ASSERT_TRUE(dictionary);
  // The object owns its extension dictionary; the cascade of erasing tested further down follows
  // this ownership.
  EXPECT_EQ(dictionary->ownerId(), id);
  EXPECT_EQ(dictionary->database(), &db);
  EXPECT_EQ(dictionary->numEntries(), 0);
  // A second call must not replace the dictionary, which would leave the first one and its entries
  // without an object that points to them.
  EXPECT_EQ(object->createExtensionDictionary(), Pzen::eAlreadyPresent);
  EXPECT_EQ(object->extensionDictionary(), dictionaryId);
}

TEST(DbObjectExtensionDictionary, ReleaseDropsOnlyAnEmptyDictionary) {
  PzDbDatabase db;
  PzDbObjectId id = addTestObject(db);
  auto object = openTest(id, PzDb::kForWrite);
  EXPECT_EQ(object->releaseExtensionDictionary(), Pzen::eOk); // none yet
  ASSERT_EQ(object->createExtensionDictionary(), Pzen::eOk);
  PzDbObjectId dictionaryId = object->extensionDictionary();
  {
    // The dictionary is opened in a scope of its own, so this write open has ended before the
    // release is tried.
    auto dictionary = pzdbOpen<PzDbDictionary>(dictionaryId, PzDb::kForWrite);
    ASSERT_EQ(dictionary->setAt(L"Entry", madeByFactory<PzDbXrecord>().get()), Pzen::eOk);
  }
  EXPECT_EQ(object->releaseExtensionDictionary(), Pzen::eNotEmpty);
  EXPECT_EQ(object->extensionDictionary(), dictionaryId);
  EXPECT_FALSE(dictionaryId.isErased());

  // Opened, emptied and closed in one statement. With the last entry gone the release succeeds,
  // and it erases the dictionary in the drawing as well as dropping the id from the object.
  ASSERT_EQ(pzdbOpen<PzDbDictionary>(dictionaryId, PzDb::kForWrite)->remove(L"Entry"), Pzen::eOk);
  EXPECT_EQ(object->releaseExtensionDictionary(), Pzen::eOk);
  EXPECT_TRUE(object->extensionDictionary().isNull());
  EXPECT_TRUE(dictionaryId.isErased());
}

TEST(DbObjectErase, ErasingCascadesToTheExtensionDictionaryAndWhatItOwns) {
  PzDbDatabase db;
  PzDbObjectId id = addTestObject(db);
  // The chain under test is id, its extension dictionary, the nested dictionary inside that, and
  // the leaf inside the nested one. ownedElsewhere is listed in the extension dictionary but owned
  // by another object.
  PzDbObjectId dictionaryId, owned, nested, ownedElsewhere;
  {
    auto object = openTest(id, PzDb::kForWrite);
    ASSERT_EQ(object->createExtensionDictionary(), Pzen::eOk);
    dictionaryId = object->extensionDictionary();
    auto dictionary = pzdbOpen<PzDbDictionary>(dictionaryId, PzDb::kForWrite);
    ASSERT_EQ(dictionary->setAt(L"Inner", madeByFactory<PzDbDictionary>().get(), nested),
              Pzen::eOk);
    ASSERT_EQ(pzdbOpen<PzDbDictionary>(nested, PzDb::kForWrite)
                  ->setAt(L"Leaf", PzDbTestObject::create().get(), owned),
              Pzen::eOk);
    // Listed under Shared, but its owner is then changed from the dictionary to the object. The
    // cascade goes from a dictionary to the entries it owns, so this one is spared although it is
    // still listed.
    ownedElsewhere = addTestObject(db);
    ASSERT_EQ(dictionary->setAt(L"Shared", openTest(ownedElsewhere, PzDb::kForWrite).get()),
              Pzen::eOk);
    (void)openTest(ownedElsewhere, PzDb::kForWrite)->setOwnerId(id);
  }
  const PzDbObjectId cascade[] = {id, dictionaryId, nested, owned};
  // The second pass takes the erasing back and must reach the same four objects as the first.
  for (bool erasing : {true, false}) {
    SCOPED_TRACE(erasing ? "erase" : "un-erase");
    // Passes true to open erased objects, since in the second pass the object is already erased
    // and an ordinary open would answer null.
    ASSERT_EQ(pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite, true)->erase(erasing), Pzen::eOk);
    for (const PzDbObjectId& each : cascade)
      EXPECT_EQ(each.isErased(), erasing) << each.handle().value();
    EXPECT_FALSE(ownedElsewhere.isErased());
  }
}

// Erasing is a write: a read open answers eNotOpenForWrite and the object stays as it was.
TEST(DbObjectErase, EraseNeedsAWriteOpen) {
  PzDbDatabase db;
  PzDbObjectId id = addTestObject(db);
  EXPECT_EQ(openTest(id, PzDb::kForRead)->erase(), Pzen::eNotOpenForWrite);
  EXPECT_FALSE(id.isErased());
}

// ---------------------------------------------------------------------------
// Hand-over

// A drawing that a test can destroy, with an object in a dictionary that
// has xdata and an extension dictionary, and a new object to take its place.
class DbObjectHandOver : public ::testing::Test {
protected:
  void SetUp() override {
    // The drawing sits in an optional so that a test can destroy it midway with reset and look at
    // the counters afterwards.
    drawing.emplace();
    ASSERT_TRUE(pzdbRegisterApp(&*drawing, kApp));
    id = addTestObject(*drawing, sampleTestFields(), &oldDeletions);
    // Closed when SetUp returns, so the tests open the object themselves in the mode they need.
    auto object = openTest(id, PzDb::kForWrite);
    ASSERT_EQ(pzdbOpen<PzDbDictionary>(drawing->namedObjectsDictionaryId(), PzDb::kForWrite)
                  ->setAt(L"Item", object.get()),
              Pzen::eOk);
    ASSERT_EQ(object->setXData(sampleXData().get()), Pzen::eOk);
    ASSERT_EQ(object->createExtensionDictionary(), Pzen::eOk);
    extensionDictionary = object->extensionDictionary();
    fresh = PzDbTestObject::create();
    fresh->setDeletionCounter(&freshDeletions);
    fresh->setFields(freshFields);
  }

  // The counters outlive the drawing, whose destruction counts.
  int oldDeletions = 0;
  int freshDeletions = 0;
  std::optional<PzDbDatabase> drawing;
  PzDbObjectId id, extensionDictionary;
  // Declared after the drawing and so released before it. After a hand-over this pointer refers to
  // an object of the drawing, which therefore has to be there still when the pointer lets go.
  PzSmartPtr<PzDbTestObject> fresh;
  // The value 99 marks the new object, which shows that a hand-over passes on the identity and
  // surroundings but leaves the new object its own fields.
  PzDbTestObject::Fields freshFields = [] {
    PzDbTestObject::Fields f;
    f.int32Value = 99;
    return f;
  }();
};

// Follows a hand-over from the call to the destruction of the drawing: first what the new object
// has taken over, then what the old one has lost, then the counts and deletions once both holders
// have let go.
TEST_F(DbObjectHandOver, NewObjectTakesIdHandleOwnerXDataAndExtensionDictionary) {
  PzDbHandle handle = id.handle();
  PzSmartPtr<PzDbTestObject> old = openTest(id, PzDb::kForWrite);
  ASSERT_EQ(old->handOverTo(fresh.get()), Pzen::eOk);

  EXPECT_EQ(fresh->objectId(), id);
  EXPECT_EQ(fresh->handle(), handle);
  EXPECT_EQ(fresh->database(), &*drawing);
  EXPECT_EQ(fresh->ownerId(), drawing->namedObjectsDictionaryId());
  EXPECT_EQ(rbItems(fresh->xData().get()), rbItems(sampleXData().get()));
  EXPECT_EQ(fresh->extensionDictionary(), extensionDictionary);
  EXPECT_EQ(fresh->fields(), freshFields);
  EXPECT_FALSE(old->isDatabaseResident());
  EXPECT_EQ(old->database(), nullptr);
  EXPECT_TRUE(old->extensionDictionary().isNull());

  // Opening the id now leads to the new object, and the dictionary entry still answers the same
  // id, so references by id survive the exchange.
  EXPECT_EQ(openTest(id, PzDb::kForRead).get(), fresh.get());
  EXPECT_EQ(
      pzdbOpen<PzDbDictionary>(drawing->namedObjectsDictionaryId(), PzDb::kForRead)->getAt(L"Item"),
      id);

  // Both holders let go: the new object ends up closed, and opens on it
  // balance as on any drawing object.
  PzDbTestObject* placed = fresh.get();
  old = nullptr;
  fresh = nullptr;
  EXPECT_EQ(placed->openCount(), 0);
  EXPECT_FALSE(placed->isReadEnabled());
  (void)openTest(id, PzDb::kForWrite);
  EXPECT_EQ(placed->openCount(), 0);

  // Neither count can be negative, so a sum of 0 means that both objects are still alive, the old
  // one too although its last holder has gone. Destroying the drawing must then delete each
  // exactly once.
  EXPECT_EQ(oldDeletions + freshDeletions, 0);
  drawing.reset();
  EXPECT_EQ(oldDeletions, 1);
  EXPECT_EQ(freshDeletions, 1);
}

// With both flags false the new object gets the id alone, without xdata or dictionary, and the old
// object keeps its xdata and can still be asked for it.
TEST_F(DbObjectHandOver, WithoutTheKeepFlagsXDataAndDictionaryStayBehind) {
  PzSmartPtr<PzDbTestObject> old = openTest(id, PzDb::kForWrite);
  ASSERT_EQ(old->handOverTo(fresh.get(), false, false), Pzen::eOk);
  EXPECT_EQ(fresh->objectId(), id);
  EXPECT_EQ(fresh->xData(), nullptr);
  EXPECT_TRUE(fresh->extensionDictionary().isNull());
  EXPECT_EQ(rbItems(old->xData().get()), rbItems(sampleXData().get()));
}

TEST_F(DbObjectHandOver, RefusedHandOversChangeNothing) {
  PzDbObjectId other = addTestObject(*drawing);
  // An object that handed over already, and so left the drawing.
  PzSmartPtr<PzDbTestObject> retired = openTest(other, PzDb::kForWrite);
  // The receiver is a temporary, but the hand-over makes it an object of the drawing, which keeps
  // it after the statement. What remains in retired is an object without a drawing that has been
  // in one.
  ASSERT_EQ(retired->handOverTo(PzDbTestObject::create().get()), Pzen::eOk);
  PzSmartPtr<PzDbTestObject> outside = PzDbTestObject::create();
  struct Case {
    const char* name;
    PzDb::OpenMode mode;
    // Makes the new object when the case runs. It receives the open old object, so the case that
    // hands an object to itself can return it.
    std::function<PzDbObject*(PzDbTestObject* self)> newObject;
    PzDbTestObject* from; // null: the object of `id`
    Pzen::ErrorStatus status;
  };
  // A new object must be non-null, different from the old one, outside any drawing and never
  // handed over before; retired fails the last of these although it is outside a drawing. The
  // object handing over has to be in a drawing and open for write.
  const Case cases[] = {
      {"null new object", PzDb::kForWrite, [](PzDbTestObject*) { return nullptr; }, nullptr,
       Pzen::eInvalidInput},
      {"itself", PzDb::kForWrite, [](PzDbTestObject* self) { return self; }, nullptr,
       Pzen::eInvalidInput},
      {"a drawing object", PzDb::kForWrite,
       [&](PzDbTestObject*) { return openTest(addTestObject(*drawing), PzDb::kForRead).get(); },
       nullptr, Pzen::eInvalidInput},
      {"an object that handed over before", PzDb::kForWrite,
       [&](PzDbTestObject*) { return retired.get(); }, nullptr, Pzen::eInvalidInput},
      {"open for read only", PzDb::kForRead, [&](PzDbTestObject*) { return fresh.get(); }, nullptr,
       Pzen::eNotOpenForWrite},
      {"from an object outside a drawing", PzDb::kForWrite,
       [&](PzDbTestObject*) { return fresh.get(); }, outside.get(), Pzen::eNoDatabase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened anew for each case and closed at its end, so the read-only case is not affected by a
    // write open left over from an earlier one.
    PzSmartPtr<PzDbTestObject> old = openTest(id, c.mode);
    PzDbTestObject* from = c.from ? c.from : old.get();
    EXPECT_EQ(from->handOverTo(c.newObject(old.get())), c.status);
    // After a refusal the id must still lead to the old object. The new object has to stay outside
    // the drawing too, since later cases use the same fresh again.
    EXPECT_EQ(openTest(id, PzDb::kForRead).get(), old.get());
    EXPECT_FALSE(fresh->isDatabaseResident());
    EXPECT_EQ(fresh->xData(), nullptr);
  }
}

} // namespace
