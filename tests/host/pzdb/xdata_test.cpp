// Extended data: per-application runs, reading one or every application,
// replacement and removal, the registration rule in a drawing, handles, and
// xdata through DWG and DXF filing.
#include "pzdb/chain_filing.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/symbol_table.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the items in the order they are listed; the first becomes the head, which for extended
// data has to be a 1001 item naming the application.
PzSmartPtr<PzResBuf> chainOf(std::initializer_list<PzSmartPtr<PzResBuf>> items) {
  return pzdbBuildChain(items);
}

// A drawing that registered "PZTEST" and "OTHER", and a test object in it
// open for write.
class DbXData : public ::testing::Test {
protected:
  // The names are registered before a test writes anything: setXData on an object in a drawing
  // answers eNotRegistered for a name that drawing does not know, and the tests would fail for
  // that reason alone.
  void SetUp() override {
    ASSERT_TRUE(pzdbRegisterApp(&db, L"PZTEST"));
    ASSERT_TRUE(pzdbRegisterApp(&db, L"OTHER"));
    object = pzdbOpen<PzDbTestObject>(addTestObject(db), PzDb::kForWrite);
  }

  // Builds a new chain on each call, so a test may join or edit the one it gets and still compare
  // with a fresh pzTest().
  static PzSmartPtr<PzResBuf> pzTest() {
    return chainOf({PzResBuf::newRb(1001, L"PZTEST"), PzResBuf::newRb(1000, L"text"),
                    PzResBuf::newRb(1070, std::int16_t{5}), PzResBuf::newRb(1040, 2.5),
                    PzResBuf::newRb(1010, PzGePoint3d(1.0, -2.0, 3.5))});
  }
  static PzSmartPtr<PzResBuf> other() {
    return chainOf({PzResBuf::newRb(1001, L"OTHER"), PzResBuf::newRb(1071, std::int32_t{-7})});
  }

  // Declared before object and so destroyed after it: members go in reverse order, and the open
  // object is let go while its drawing still exists.
  PzDbDatabase db;
  PzSmartPtr<PzDbTestObject> object;
};

TEST_F(DbXData, OneApplicationReadsBackWithItsAppNameFirst) {
  ASSERT_EQ(object->setXData(pzTest().get()), Pzen::eOk);
  // The answer equals the chain passed in, 1001 item included. The lookup ignores case: "pztest"
  // finds the same run, and its head still reads "PZTEST".
  EXPECT_EQ(rbItems(object->xData(L"PZTEST").get()), rbItems(pzTest().get()));
  EXPECT_EQ(rbItems(object->xData(L"pztest").get()), rbItems(pzTest().get()));
  // Null stands for both kinds of absence: OTHER is registered but has no data on this object,
  // UNKNOWN is not registered at all.
  EXPECT_EQ(object->xData(L"OTHER"), nullptr);
  EXPECT_EQ(object->xData(L"UNKNOWN"), nullptr);
}

TEST_F(DbXData, ItemsOfOneApplicationAreReadWhereTheObjectHoldsThem) {
  ASSERT_EQ(object->setXData(other().get()), Pzen::eOk);
  ASSERT_EQ(object->setXData(pzTest().get()), Pzen::eOk);
  // Unlike xData, this answers a plain pointer into the object's own chain, starting after the
  // 1001 item. The expected value is therefore pzTest()->nextRb().
  const PzResBuf* items = object->xDataItems(L"pztest");
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(rbItems(items), rbItems(pzTest()->nextRb()));
  // The same address comes back for another spelling of the name, which shows that the call makes
  // no copy.
  EXPECT_EQ(object->xDataItems(L"PZTEST"), items);
  EXPECT_EQ(rbItems(object->xDataItems(L"OTHER")), rbItems(other()->nextRb()));
  EXPECT_EQ(object->xDataItems(L"UNKNOWN"), nullptr);
  EXPECT_EQ(object->xDataItems(nullptr), nullptr);
  // Removes the run that items points into, so items is not read after this line.
  ASSERT_EQ(object->setXData(chainOf({PzResBuf::newRb(1001, L"PZTEST")}).get()), Pzen::eOk);
  EXPECT_EQ(object->xDataItems(L"PZTEST"), nullptr);
}

TEST_F(DbXData, StarOrNullReadsEveryApplicationInTheOrderFirstWritten) {
  ASSERT_EQ(object->setXData(other().get()), Pzen::eOk);
  ASSERT_EQ(object->setXData(pzTest().get()), Pzen::eOk);
  // OTHER was written first, so its two items lead and the five of PZTEST follow; neither the
  // alphabet nor the order of registration decides.
  RbItems expected = rbItems(other().get());
  for (auto& item : rbItems(pzTest().get()))
    expected.push_back(item);
  EXPECT_EQ(rbItems(object->xData(L"*").get()), expected);
  EXPECT_EQ(rbItems(object->xData().get()), expected);
}

TEST_F(DbXData, OneChainCanCarrySeveralApplications) {
  PzSmartPtr<PzResBuf> both = pzTest();
  // Joins the second chain behind the last item of the first. The 1001 item in the middle ends the
  // PZTEST run and opens the OTHER run, so no other separator is needed.
  both->last()->setNext(other());
  ASSERT_EQ(object->setXData(both.get()), Pzen::eOk);
  EXPECT_EQ(rbItems(object->xData().get()), rbItems(both.get()));
}

TEST_F(DbXData, WritingAnApplicationAgainReplacesOnlyItsRun) {
  ASSERT_EQ(object->setXData(pzTest().get()), Pzen::eOk);
  ASSERT_EQ(object->setXData(other().get()), Pzen::eOk);
  // Spelled "PzTest" on purpose: the name has to match the stored "PZTEST" without regard to case,
  // or a third run would appear instead of a replacement.
  PzSmartPtr<PzResBuf> replacement =
      chainOf({PzResBuf::newRb(1001, L"PzTest"), PzResBuf::newRb(1000, L"new")});
  ASSERT_EQ(object->setXData(replacement.get()), Pzen::eOk);
  // The run keeps its place and the name it was first written with.
  RbItems expected = {{1001, PzString(L"PZTEST")}, {1000, PzString(L"new")}};
  for (auto& item : rbItems(other().get()))
    expected.push_back(item);
  EXPECT_EQ(rbItems(object->xData().get()), expected);
}

TEST_F(DbXData, ARunOfOnlyTheAppNameRemovesThatApplication) {
  ASSERT_EQ(object->setXData(pzTest().get()), Pzen::eOk);
  ASSERT_EQ(object->setXData(other().get()), Pzen::eOk);
  // A 1001 item with nothing behind it is the request to remove. Afterwards the application reads
  // as null, not as a run that holds only its name.
  ASSERT_EQ(object->setXData(chainOf({PzResBuf::newRb(1001, L"PZTEST")}).get()), Pzen::eOk);
  EXPECT_EQ(object->xData(L"PZTEST"), nullptr);
  EXPECT_EQ(rbItems(object->xData().get()), rbItems(other().get()));

  // Removing one and writing another in the same chain.
  PzSmartPtr<PzResBuf> chain = chainOf({PzResBuf::newRb(1001, L"OTHER")});
  // The 1001 of PZTEST follows directly on the 1001 of OTHER, so the OTHER run is empty and is
  // removed, while the run behind it is stored. Each run in a chain is judged by itself.
  chain->setNext(pzTest());
  ASSERT_EQ(object->setXData(chain.get()), Pzen::eOk);
  EXPECT_EQ(rbItems(object->xData().get()), rbItems(pzTest().get()));

  ASSERT_EQ(object->setXData(chainOf({PzResBuf::newRb(1001, L"PZTEST")}).get()), Pzen::eOk);
  // With the last application gone, reading everything answers null and not an empty chain.
  EXPECT_EQ(object->xData(), nullptr);
}

TEST_F(DbXData, UnregisteredApplicationFailsAndChangesNothing) {
  ASSERT_EQ(object->setXData(pzTest().get()), Pzen::eOk);
  const RbItems before = rbItems(object->xData().get());
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> chain;
  };
  // OTHER is registered and comes first here. A writer that stored run after run would have OTHER
  // in place before it met NOTREG; comparing with before shows that a failure at the second run
  // also holds back the first.
  PzSmartPtr<PzResBuf> secondUnregistered = other();
  secondUnregistered->last()->setNext(
      chainOf({PzResBuf::newRb(1001, L"NOTREG"), PzResBuf::newRb(1000, L"x")}));
  PzSmartPtr<PzResBuf> firstUnregistered =
      chainOf({PzResBuf::newRb(1001, L"NOTREG"), PzResBuf::newRb(1000, L"x")});
  firstUnregistered->last()->setNext(other());
  // The removal case shows that the registration rule comes before the meaning of the run: asking
  // to remove NOTREG fails although there is nothing to remove.
  const Case cases[] = {
      {"only application unregistered",
       chainOf({PzResBuf::newRb(1001, L"NOTREG"), PzResBuf::newRb(1000, L"x")})},
      {"removal for an unregistered application", chainOf({PzResBuf::newRb(1001, L"NOTREG")})},
      {"first of two unregistered", firstUnregistered},
      {"second of two unregistered", secondUnregistered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(object->setXData(c.chain.get()), Pzen::eNotRegistered);
    // Every case leaves the data as it was, so the loop needs no reset between cases.
    EXPECT_EQ(rbItems(object->xData().get()), before);
  }
}

TEST_F(DbXData, ChainNotStartingWithAnAppNameIsInvalidInput) {
  PzSmartPtr<PzResBuf> chain = chainOf({PzResBuf::newRb(1000, L"text")});
  // Puts a valid PZTEST run behind the stray string. The refusal covers the whole chain, so that
  // run is not stored either.
  chain->setNext(pzTest());
  EXPECT_EQ(object->setXData(chain.get()), Pzen::eInvalidInput);
  EXPECT_EQ(object->xData(), nullptr);
  // A null chain is no error. It answers eOk, and the object, which has no data at this point,
  // still has none.
  EXPECT_EQ(object->setXData(nullptr), Pzen::eOk);
  EXPECT_EQ(object->xData(), nullptr);
}

// Items whose codes are no extended-data codes (no code from 1000 to 1071
// with a kind, or 1001, which opens a run) could not be written back as
// DXF: neither setXData nor the DWG reader takes them, and a refusal keeps
// the object's extended data.
struct ItemCase {
  const char* name;
  // Both tests place it behind a valid 1000 string in the same run, so a refusal also shows that
  // the valid item ahead of it was not stored.
  PzSmartPtr<PzResBuf> item;
  // True when the item is accepted; setXData and the DWG reader are held to the same answer.
  bool taken;
};

// The edges of the rule are among the cases: 999 and 1072 lie just outside 1000 to 1071, and 1050
// lies inside but has no kind. The accepted 1040 shows that the others fail for their code and not
// for the way the chain is built.
std::vector<ItemCase> itemCases() {
  return {
      {"real", PzResBuf::newRb(1040, 0.5), true},
      {"string of an entity code", PzResBuf::newRb(1, L"a"), false},
      {"point of an entity code", PzResBuf::newRb(10, PzGePoint3d(1.0, 2.0, 3.0)), false},
      {"negative code", PzResBuf::newRb(-19), false},
      {"comment code", PzResBuf::newRb(999, L"a"), false},
      {"code between the extended-data kinds", PzResBuf::newRb(1050), false},
      {"code beyond them", PzResBuf::newRb(1072), false},
      {"application list", PzResBuf::newRb(5005, L"*"), false},
  };
}

TEST_F(DbXData, ItemsOfOtherCodesAreInvalidInputAndChangeNothing) {
  ASSERT_EQ(object->setXData(pzTest().get()), Pzen::eOk);
  const RbItems before = rbItems(object->xData().get());
  for (const ItemCase& c : itemCases()) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzResBuf> chain =
        chainOf({PzResBuf::newRb(1001, L"PZTEST"), PzResBuf::newRb(1000, L"x"), c.item});
    EXPECT_EQ(object->setXData(chain.get()), c.taken ? Pzen::eOk : Pzen::eInvalidInput);
    // An accepted chain replaces the PZTEST run, the only one held, so the object then reads back
    // exactly as that chain; a refused one leaves before.
    EXPECT_EQ(rbItems(object->xData().get()), c.taken ? rbItems(chain.get()) : before);
    // Puts the starting data back, since an accepted case has replaced it and the next case
    // compares with before again.
    ASSERT_EQ(object->setXData(pzTest().get()), Pzen::eOk);
  }
}

TEST(DbXDataDwgFiling, ItemsOfOtherCodesBreakTheStreamAndChangeNothing) {
  for (const ItemCase& c : itemCases()) {
    SCOPED_TRACE(c.name);
    // Belongs to no drawing, so KEPT can be stored without being registered.
    PzSmartPtr<PzDbObject> object = pzMakeCounted<PzDbObject>();
    const PzSmartPtr<PzResBuf> kept =
        chainOf({PzResBuf::newRb(1001, L"KEPT"), PzResBuf::newRb(1070, std::int16_t{3})});
    ASSERT_EQ(object->setXData(kept.get()), Pzen::eOk);
    // The host part of a copy: one application and its items.
    PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
    filer.wrInt32(1);
    // The name is filed as a bare string and not as a 1001 item. Reading turns it into the head of
    // the run, which is why the expected chain below starts with a 1001 item and the filed chain
    // does not.
    filer.wrString(L"FILED");
    pzdbDwgOutChain(&filer, chainOf({PzResBuf::newRb(1000, L"x"), c.item}).get());
    filer.rewind();
    // The reader reports a bad item as eFilerError, where setXData answers eInvalidInput for the
    // same item.
    EXPECT_EQ(object->dwgInFields(&filer), c.taken ? Pzen::eOk : Pzen::eFilerError);
    const PzSmartPtr<PzResBuf> filed =
        chainOf({PzResBuf::newRb(1001, L"FILED"), PzResBuf::newRb(1000, L"x"), c.item});
    EXPECT_EQ(rbItems(object->xData().get()), rbItems((c.taken ? filed : kept).get()));
  }
}

TEST_F(DbXData, WritingNeedsAWriteOpen) {
  PzSmartPtr<PzDbTestObject> reader = pzdbOpen<PzDbTestObject>(addTestObject(db), PzDb::kForRead);
  // A missing write open is raised as an exception and not answered as a status, so the call goes
  // through thrownStatus, which gives back the status that was thrown.
  EXPECT_EQ(thrownStatus([&] { (void)reader->setXData(pzTest().get()); }), Pzen::eNotOpenForWrite);
  EXPECT_EQ(reader->xData(), nullptr);
}

TEST(DbXDataOutside, AnObjectOutsideADrawingTakesAnyApplication) {
  PzSmartPtr<PzDbTestObject> object = PzDbTestObject::create();
  PzSmartPtr<PzResBuf> chain =
      chainOf({PzResBuf::newRb(1001, L"NEVERREGISTERED"), PzResBuf::newRb(1000, L"x")});
  // With no drawing there is no list of applications to check against, so a name that would give
  // eNotRegistered in the fixture's drawing is stored here.
  ASSERT_EQ(object->setXData(chain.get()), Pzen::eOk);
  EXPECT_EQ(rbItems(object->xData().get()), rbItems(chain.get()));
}

TEST_F(DbXData, XDataGoesInAndOutAsCopies) {
  PzSmartPtr<PzResBuf> chain = pzTest();
  ASSERT_EQ(object->setXData(chain.get()), Pzen::eOk);
  // Changes the caller's 1000 item after the write. If the object held that very item, its text
  // would now read "changed after".
  chain->nextRb()->setString(L"changed after");
  PzSmartPtr<PzResBuf> answered = object->xData(L"PZTEST");
  answered->nextRb()->setString(L"changed answer");
  // Cuts the answered chain down to two items as well, so a shared chain would show up as lost
  // items and not only as a changed string.
  answered->nextRb()->setNext(nullptr);
  EXPECT_EQ(rbItems(object->xData().get()), rbItems(pzTest().get()));
}

TEST_F(DbXData, HandlesStayHandles) {
  PzDbObjectId target = addTestObject(db);
  PzSmartPtr<PzResBuf> chain = chainOf({PzResBuf::newRb(1001, L"PZTEST"), newHandleRb(target)});
  ASSERT_EQ(object->setXData(chain.get()), Pzen::eOk);
  // The item reads back under code 1005 with the handle itself as its value, not as text and not
  // as an object id.
  EXPECT_EQ(rbItems(object->xData().get()),
            (RbItems{{1001, PzString(L"PZTEST")}, {1005, target.handle()}}));
}

// Xdata with one item of every kind xdata carries.
PzSmartPtr<PzResBuf> everyKind(const PzDbObjectId& target) {
  // The values are chosen to be hard to carry: -32768 and 2147483647 are the limits of 16 and 32
  // bits, 1.0 / 7.0 and 1e-9 lose value if text DXF writes too few digits, and the caret is a
  // character that DXF text escapes. The second run shows that a new 1001 item still starts a run
  // after filing.
  return chainOf({PzResBuf::newRb(1001, L"PZTEST"), PzResBuf::newRb(1000, L"a ^ text"),
                  PzResBuf::newRb(1002, L"{"), PzResBuf::newRb(1003, L"Layer 1"),
                  newHandleRb(target), PzResBuf::newRb(1010, PzGePoint3d(0.1, 0.2, 0.3)),
                  PzResBuf::newRb(1011, PzGePoint3d(-1.0, 0.0, 1e-9)),
                  PzResBuf::newRb(1040, 1.0 / 7.0), PzResBuf::newRb(1041, -2.5),
                  PzResBuf::newRb(1070, std::int16_t{-32768}),
                  PzResBuf::newRb(1071, std::int32_t{2147483647}), PzResBuf::newRb(1002, L"}"),
                  PzResBuf::newRb(1001, L"OTHER"), PzResBuf::newRb(1000, L"second")});
}

TEST_F(DbXData, SurvivesTheDrawingFileFiler) {
  PzDbObjectId target = addTestObject(db);
  PzSmartPtr<PzResBuf> chain = everyKind(target);
  ASSERT_EQ(object->setXData(chain.get()), Pzen::eOk);
  PzDbMemoryDwgFiler out(PzDb::kFileFiler, &db);
  ASSERT_EQ(object->dwgOutFields(&out), Pzen::eOk);
  // A second filer built from the bytes alone, so whatever reads back must have been in the stream
  // and not in the state of the filer that wrote it.
  PzDbMemoryDwgFiler in = PzDbMemoryDwgFiler::fromBytes(out.bytes(), PzDb::kFileFiler, &db);
  PzSmartPtr<PzDbTestObject> copy = PzDbTestObject::create();
  ASSERT_EQ(copy->dwgInFields(&in), Pzen::eOk);
  EXPECT_EQ(rbItems(copy->xData().get()), rbItems(chain.get()));
}

TEST_F(DbXData, SurvivesTextDxf) {
  PzDbObjectId target = addTestObject(db);
  PzSmartPtr<PzResBuf> chain = everyKind(target);
  ASSERT_EQ(object->setXData(chain.get()), Pzen::eOk);
  PzDbAsciiDxfFiler out(&db);
  ASSERT_EQ(object->dxfOut(&out), Pzen::eOk);

  // Into a new object, and back into a drawing object (whose drawing
  // registered the applications).
  PzSmartPtr<PzDbTestObject> copy = PzDbTestObject::create();
  PzSmartPtr<PzDbTestObject> resident =
      pzdbOpen<PzDbTestObject>(addTestObject(db), PzDb::kForWrite);
  for (PzDbTestObject* into : {copy.get(), resident.get()}) {
    SCOPED_TRACE(into->isDatabaseResident() ? "drawing object" : "new object");
    // Each target gets its own filer on the same text, because reading moves a filer forward.
    PzDbAsciiDxfFiler in(out.text(), &db);
    // Steps onto the first item before dxfIn is called, which expects the filer to stand there
    // already.
    ASSERT_EQ(in.nextItem(), 0);
    ASSERT_EQ(into->dxfIn(&in), Pzen::eOk);
    EXPECT_EQ(rbItems(into->xData().get()), rbItems(chain.get()));
  }
}

} // namespace

// Filers that keep extended data by reference: the deep clone's and the undo
// records'.
TEST_F(DbXData, AKeepingFilerHandsTheDataOverWholeAndChangesStayApart) {
  PzDbObjectId target = addTestObject(db);
  ASSERT_EQ(object->setXData(everyKind(target).get()), Pzen::eOk);
  PzDbMemoryDwgFiler filer(PzDb::kDeepCloneFiler, &db);
  // Set before writing, since it decides how dwgOutFields files the extended data: by reference
  // here, item by item without it.
  filer.setKeepsXData(true);
  ASSERT_EQ(object->dwgOutFields(&filer), Pzen::eOk);
  // The same filer is rewound and read, not a new one made from its bytes; only the filer that
  // kept the data can hand it over.
  filer.rewind();
  PzSmartPtr<PzDbTestObject> copy = PzDbTestObject::create();
  ASSERT_EQ(copy->dwgInFields(&filer), Pzen::eOk);
  EXPECT_TRUE(filer.atEnd());
  EXPECT_EQ(rbItems(copy->xData().get()), rbItems(everyKind(target).get()));
  // The copy received the data by reference, so this write has to separate it from the original.
  // The next check proves that object still has its own OTHER run, and the write to object after
  // it tests the opposite direction.
  ASSERT_EQ(copy->setXData(other().get()), Pzen::eOk);
  EXPECT_EQ(rbItems(object->xData().get()), rbItems(everyKind(target).get()));
  ASSERT_EQ(object->setXData(pzTest().get()), Pzen::eOk);
  // everyKind has 14 items and its OTHER run is the last two, so the 12 that remain are the PZTEST
  // run, which the copy must still have after object replaced its own.
  RbItems copied = rbItems(everyKind(target).get());
  copied.resize(copied.size() - 2); // its "OTHER" run was replaced
  EXPECT_EQ(rbItems(copy->xData(L"PZTEST").get()), copied);
  EXPECT_EQ(rbItems(copy->xData(L"OTHER").get()), rbItems(other().get()));
}

// Kept data reads back only through the filer that kept it; any other
// reading breaks the stream and leaves the object as it was.
TEST_F(DbXData, KeptDataReadsOnlyThroughTheFilerThatKeptIt) {
  // Carries over only the bytes of the written filer. Data kept by reference is not in them, so
  // the new filer has nothing to hand over even when it is set to keep.
  auto reading = [&](const PzDbMemoryDwgFiler& written, bool keeps) {
    PzDbMemoryDwgFiler filer =
        PzDbMemoryDwgFiler::fromBytes(written.bytes(), PzDb::kDeepCloneFiler, &db);
    filer.setKeepsXData(keeps);
    return filer;
  };
  ASSERT_EQ(object->setXData(other().get()), Pzen::eOk);
  PzDbMemoryDwgFiler kept(PzDb::kDeepCloneFiler, &db);
  kept.setKeepsXData(true);
  ASSERT_EQ(object->dwgOutFields(&kept), Pzen::eOk);
  // The same filer kind without the keeping setting, so its stream holds the items themselves; a
  // keeping reader has to refuse that form too.
  PzDbMemoryDwgFiler plain(PzDb::kDeepCloneFiler, &db);
  ASSERT_EQ(object->dwgOutFields(&plain), Pzen::eOk);
  struct Case {
    const char* name;
    PzDbMemoryDwgFiler reader;
  };
  Case cases[] = {
      {"kept bytes, a filer that does not keep", reading(kept, false)},
      {"kept bytes, another keeping filer", reading(kept, true)},
      {"bytes filed item by item, a keeping filer", reading(plain, true)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbTestObject> reader = PzDbTestObject::create();
    // The reader starts with PZTEST data while the streams come from an object with OTHER data, so
    // a partly applied read would show.
    ASSERT_EQ(reader->setXData(pzTest().get()), Pzen::eOk);
    EXPECT_EQ(reader->dwgInFields(&c.reader), Pzen::eFilerError);
    EXPECT_EQ(rbItems(reader->xData().get()), rbItems(pzTest().get()));
  }
}

// An undo record keeps the data as it was at the write open, whatever
// changed since.
TEST_F(DbXData, UndoAndRedoGiveBackTheDataOfTheirTime) {
  const PzDbObjectId id = object->objectId();
  ASSERT_EQ(object->setXData(pzTest().get()), Pzen::eOk);
  // Closes the write open before recording starts. The PZTEST data is then the state the undo
  // returns to, and the object can be opened again by its id.
  object = nullptr;
  db.setUndoRecording(true);
  db.undoMark();
  {
    // Both changes are made in one write open, which ends with this block. A single undo takes
    // back the two together, because the record holds the data as it was when the object was
    // opened.
    auto writing = pzdbOpen<PzDbTestObject>(id, PzDb::kForWrite);
    ASSERT_EQ(writing->setXData(other().get()), Pzen::eOk);
    ASSERT_EQ(writing->setXData(chainOf({PzResBuf::newRb(1001, L"PZTEST")}).get()), Pzen::eOk);
  }
  const RbItems changed = rbItems(other().get());
  EXPECT_EQ(rbItems(pzdbOpen<PzDbTestObject>(id, PzDb::kForRead)->xData().get()), changed);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(rbItems(pzdbOpen<PzDbTestObject>(id, PzDb::kForRead)->xData().get()),
            rbItems(pzTest().get()));
  // Redo brings back the OTHER data even though the undo has meanwhile put PZTEST into the object.
  ASSERT_EQ(db.redo(), Pzen::eOk);
  EXPECT_EQ(rbItems(pzdbOpen<PzDbTestObject>(id, PzDb::kForRead)->xData().get()), changed);
}
