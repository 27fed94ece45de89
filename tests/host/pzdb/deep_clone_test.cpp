// Deep clone: copies of block records with what they own, id translation
// (reactor ids, attribute owners, xrecord ids) with xdata handles kept
// verbatim, the clone reactor's translation step and renaming, duplicate
// names, deferred translation, refused input, the id mapping, and draw
// order carried over to a copy.
#include "block_test_support.h"

#include "pzdb/deep_clone.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/sortents_table.h"
#include "pzdb/symbol_table.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <functional>

#include <vector>

using namespace blocktest;

namespace {

// Answers what the mapping gives for `source`. The pair goes in with only its key set, and
// compute() fills in the rest. Without an entry the test is marked as failed and the null id given
// here comes back.
PzDbObjectId copyIn(const PzDbIdMapping& mapping, const PzDbObjectId& source) {
  PzDbIdPair pair(source, PzDbObjectId(), false);
  EXPECT_TRUE(mapping.compute(pair));
  return pair.value();
}

// Renames the copy of `source` to "*U" during the translation step, as the
// dynamic-block module's cloner does, and sets `answer` as the status.
class RenamingReactor : public PzRxEventReactor {
public:
  RenamingReactor(const PzDbObjectId& source, Pzen::ErrorStatus answer = Pzen::eOk)
      : m_source(source), m_answer(answer) {}
  // The copy is already in the block table when this runs, so the reactor can find it through the
  // mapping, open it and rename it. The call is counted before the lookup, so a mapping that does
  // not know the source still counts, but its status is left untouched.
  void onCloneTranslation(PzDbIdMapping& idMap, Pzen::ErrorStatus* status) override {
    ++calls;
    PzDbIdPair pair(m_source, PzDbObjectId(), false);
    if (!idMap.compute(pair))
      return;
    auto copy = pzdbSafeOpen<PzDbBlockTableRecord>(pair.value(), PzDb::kForWrite);
    // Read before the rename, so that a test can check which name the copy was added under.
    nameSeen = copy->getName();
    // "*U" is only the start of a name: the record ends up with a number added, "*U1" in the tests
    // below.
    EXPECT_EQ(copy->setName(L"*U"), Pzen::eOk);
    if (status)
      *status = m_answer;
  }
  int calls = 0;
  PzString nameSeen;

private:
  PzDbObjectId m_source;
  Pzen::ErrorStatus m_answer;
};

// Adds the reactor to the event source for one scope.
class ReactorScope {
public:
  explicit ReactorScope(PzRxEventReactor* reactor) : m_reactor(reactor) {
    pzrxEvent()->addReactor(reactor);
  }
  // Runs also when a failed assertion leaves the test early. Without it the event source would
  // keep a pointer to a reactor that has gone out of scope.
  ~ReactorScope() { pzrxEvent()->removeReactor(m_reactor); }
  // A copy would remove the same reactor a second time when it is destroyed, so copying is barred.
  ReactorScope(const ReactorScope&) = delete;
  ReactorScope& operator=(const ReactorScope&) = delete;

private:
  PzRxEventReactor* m_reactor;
};

// A block "Door" holding: a line with xdata naming its own handle, a line
// that has the first as persistent reactor, and a reference of "Inner" with
// one attribute. The record carries xdata and an extension dictionary with
// an xrecord naming the second line and "Inner".
class DeepCloneOfBlock : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(pzdbRegisterApp(&db, L"PZTEST"));
    inner = addBlock(db, L"Inner");
    door = addBlock(db, L"Door");
    first = addLine(door, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
    second = addLine(door, PzGePoint3d(0, 1, 0), PzGePoint3d(1, 1, 0));
    reference = addReference(door, inner, PzGePoint3d(5, 5, 0));
    {
      auto line = pzdbOpen<PzDbLine>(first, PzDb::kForWrite);
      // The xdata holds the handle of the very line that carries it. If cloning translated xdata
      // handles, the copy would show its own handle here and the comparison with the source's
      // chain would fail.
      ASSERT_EQ(line->setXData(ownHandleXData(first).get()), Pzen::eOk);
      // An id stored inside an entity and pointing at a sibling: it has to follow to the sibling's
      // copy when both are copied, and stay as it is when only this line is.
      pzdbOpen<PzDbLine>(second, PzDb::kForWrite)->addPersistentReactor(first);
      PzSmartPtr<PzDbAttribute> attr = pzMakeCounted<PzDbAttribute>();
      ASSERT_EQ(attr->setTag(L"NAME"), Pzen::eOk);
      ASSERT_EQ(pzdbOpen<PzDbBlockReference>(reference, PzDb::kForWrite)
                    ->appendAttribute(attribute, attr.get()),
                Pzen::eOk);
    }
    auto record = pzdbOpen<PzDbBlockTableRecord>(door, PzDb::kForWrite);
    ASSERT_EQ(record->setXData(ownHandleXData(door).get()), Pzen::eOk);
    ASSERT_EQ(record->createExtensionDictionary(), Pzen::eOk);
    auto dictionary = pzdbOpen<PzDbDictionary>(record->extensionDictionary(), PzDb::kForWrite);
    PzSmartPtr<PzDbXrecord> xrecord = pzMakeCounted<PzDbXrecord>();
    // One id names an entity that is copied along with the block, the other a block that is not. A
    // single xrecord thus shows both outcomes, a translated id and one left alone.
    ASSERT_EQ(
        xrecord->setFromRbChain(
            pzdbBuildChain({PzResBuf::newRb(340, second), PzResBuf::newRb(340, inner)}).get()),
        Pzen::eOk);
    ASSERT_EQ(dictionary->setAt(L"DATA", xrecord.get()), Pzen::eOk);
  }

  // Builds a new chain on each call, so it serves both to set the data and to state what is
  // expected. For a copy the expected chain is built with the source's id, since the handle must
  // not change.
  static PzSmartPtr<PzResBuf> ownHandleXData(const PzDbObjectId& id) {
    return pzdbBuildChain(
        {PzResBuf::newRb(1001, L"PZTEST"), PzResBuf::newRb(1000, L"tag"), newHandleRb(id)});
  }

  // The copied object is a block record, so its new owner is the block table. With `defer` set,
  // the copies are made but their ids are left for a later call with the same mapping.
  Pzen::ErrorStatus cloneDoor(PzDbIdMapping& mapping, bool defer = false) {
    return db.deepCloneObjects({door}, db.blockTableId(), mapping, defer);
  }

  PzDbDatabase db;
  PzDbObjectId inner, door, first, second, reference, attribute;
};

TEST_F(DeepCloneOfBlock, ReactorRenamesTheCopyDuringTranslation) {
  PzStaticRxObject<RenamingReactor> reactor(door);
  PzDbIdMapping mapping;
  {
    // The scope ends right after the clone, so the reactor is registered for this one call only.
    ReactorScope scope(&reactor);
    ASSERT_EQ(cloneDoor(mapping), Pzen::eOk);
  }
  EXPECT_EQ(reactor.calls, 1);
  EXPECT_EQ(reactor.nameSeen.str(), L"Door"); // added under its source's name
  PzDbIdPair pair(door, PzDbObjectId(), false);
  ASSERT_TRUE(mapping.compute(pair));
  // Door was passed to the call itself, and its pair is marked primary. Translation was not
  // deferred, so the owner is already set as well.
  EXPECT_TRUE(pair.isCloned());
  EXPECT_TRUE(pair.isPrimary());
  EXPECT_TRUE(pair.isOwnerXlated());
  EXPECT_EQ(nameOf(pair.value()).str(), L"*U1");
  EXPECT_EQ(pzdbOpen<PzDbBlockTableRecord>(pair.value(), PzDb::kForRead)->ownerId(),
            db.blockTableId());
  PzDbObjectId id;
  // For a while source and copy both went by "Door". Renaming the copy must not take the name's
  // entry away from the source.
  ASSERT_EQ(openBlockTable(db, PzDb::kForRead)->getIdAt(L"Door", id), Pzen::eOk);
  EXPECT_EQ(id, door);
}

TEST_F(DeepCloneOfBlock, CopiesHoldTranslatedIdsAndVerbatimXData) {
  PzStaticRxObject<RenamingReactor> reactor(door);
  PzDbIdMapping mapping;
  {
    ReactorScope scope(&reactor);
    ASSERT_EQ(cloneDoor(mapping), Pzen::eOk);
  }
  PzDbObjectId copy = copyIn(mapping, door);
  PzDbObjectId firstCopy = copyIn(mapping, first);
  PzDbObjectId secondCopy = copyIn(mapping, second);
  PzDbObjectId referenceCopy = copyIn(mapping, reference);
  PzDbObjectId attributeCopy = copyIn(mapping, attribute);
  // The copy lists the copied entities in the order of the source, and the source's own list must
  // not have gained or lost any.
  EXPECT_EQ(entityIdsOf(copy), (std::vector<PzDbObjectId>{firstCopy, secondCopy, referenceCopy}));
  EXPECT_EQ(entityIdsOf(door), (std::vector<PzDbObjectId>{first, second, reference}));
  for (const PzDbObjectId& id : {firstCopy, secondCopy, referenceCopy})
    EXPECT_EQ(pzdbOpen<PzDbEntity>(id, PzDb::kForRead)->ownerId(), copy);

  // A reactor id of a copied entity names the copy.
  EXPECT_EQ(pzdbOpen<PzDbLine>(secondCopy, PzDb::kForRead)->getPersistentReactors(),
            (PzArray<PzDbObjectId>{firstCopy}));
  // The reference's copy owns the attribute's copy; both show "Inner".
  auto referenceRead = pzdbOpen<PzDbBlockReference>(referenceCopy, PzDb::kForRead);
  // "Inner" was not among the copied objects, so the copied reference goes on showing the same
  // block as its source.
  EXPECT_EQ(referenceRead->blockTableRecord(), inner);
  auto it = referenceRead->attributeIterator();
  EXPECT_EQ(it->objectId(), attributeCopy);
  EXPECT_EQ(pzdbOpen<PzDbAttribute>(attributeCopy, PzDb::kForRead)->ownerId(), referenceCopy);
  EXPECT_EQ(pzdbOpen<PzDbAttribute>(attribute, PzDb::kForRead)->ownerId(), reference);
  // The block also knows who refers to it: the new reference has to be entered there, behind the
  // one that existed before.
  EXPECT_EQ(referencesOf(inner), (std::vector<PzDbObjectId>{reference, referenceCopy}));
  // Xdata handles stay as they were.
  EXPECT_EQ(rbItems(pzdbOpen<PzDbLine>(firstCopy, PzDb::kForRead)->xData(L"PZTEST").get()),
            rbItems(ownHandleXData(first).get()));
  EXPECT_EQ(rbItems(pzdbOpen<PzDbBlockTableRecord>(copy, PzDb::kForRead)->xData(L"PZTEST").get()),
            rbItems(ownHandleXData(door).get()));
  // The extension dictionary was copied; its xrecord names the copied line
  // and, as it was, the block that was not copied.
  auto copyRecord = pzdbOpen<PzDbBlockTableRecord>(copy, PzDb::kForRead);
  PzDbObjectId sourceDictionary =
      pzdbOpen<PzDbBlockTableRecord>(door, PzDb::kForRead)->extensionDictionary();
  // Checked with an assertion because the dictionary is opened and used below.
  ASSERT_FALSE(copyRecord->extensionDictionary().isNull());
  EXPECT_NE(copyRecord->extensionDictionary(), sourceDictionary);
  auto dictionary = pzdbOpen<PzDbDictionary>(copyRecord->extensionDictionary(), PzDb::kForRead);
  EXPECT_EQ(dictionary->ownerId(), copy);
  auto xrecord = pzdbOpen<PzDbXrecord>(dictionary->getAt(L"DATA"), PzDb::kForRead);
  // Ownership is rebuilt step by step: the copied record owns the copied dictionary, which in turn
  // owns the copied xrecord.
  EXPECT_EQ(xrecord->ownerId(), dictionary->objectId());
  EXPECT_EQ(rbItems(xrecord->rbChain().get()), (RbItems{{340, secondCopy}, {340, inner}}));
}

// An entity of the record that is not copied leaves the copy's entity list;
// the source keeps its own.
TEST_F(DeepCloneOfBlock, AnEntityLeftOutIsNotListedByTheCopy) {
  PzDbIdMapping mapping;
  mapping.leaveOut(second);
  ASSERT_EQ(cloneDoor(mapping), Pzen::eOk);
  const PzDbObjectId copy = copyIn(mapping, door);
  EXPECT_EQ(entityIdsOf(copy),
            (std::vector<PzDbObjectId>{copyIn(mapping, first), copyIn(mapping, reference)}));
  EXPECT_EQ(entityIdsOf(door), (std::vector<PzDbObjectId>{first, second, reference}));
  // An object left out still has a pair in the mapping, marked as not cloned. compute() therefore
  // answers true, and only isCloned() tells that there is no copy.
  PzDbIdPair pair(second, PzDbObjectId(), false);
  ASSERT_TRUE(mapping.compute(pair));
  EXPECT_FALSE(pair.isCloned());
}

// A pair the caller assigned for a listed entity joins the copy's list only
// when it names an entity the copy may own, as reading the list back does.
TEST_F(DeepCloneOfBlock, AnAssignedPairJoinsTheCopysListOnlyWithAnEntityItMayOwn) {
  struct Case {
    const char* name;
    // A function and not an id, so that a case's line enters the drawing only when that case runs.
    std::function<PzDbObjectId()> assigned;
    bool listed;
  };
  // The first two are refused because "Inner" is not an entity and because a line inside "Inner"
  // already has an owner. The ownerless line is free to be taken in.
  const Case cases[] = {
      {"a block record", [this] { return inner; }, false},
      {"a line another record owns",
       [this] { return addLine(inner, PzGePoint3d(0, 0, 0), PzGePoint3d(2, 0, 0)); }, false},
      {"a line no record owns",
       [this] {
         PzSmartPtr<PzDbLine> line(new PzDbLine(PzGePoint3d(0, 0, 0), PzGePoint3d(3, 0, 0)),
                                   kPzAttach);
         PzDbObjectId id;
         EXPECT_EQ(db.addPzDbObject(id, line.get()), Pzen::eOk);
         return id;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PzDbObjectId assigned = c.assigned();
    PzDbIdMapping mapping;
    // Assigned before the call, so the cloner finds an answer for `second` already in place and
    // works with that id instead of a new copy.
    mapping.assign(PzDbIdPair(second, assigned, true, false, true));
    ASSERT_EQ(cloneDoor(mapping), Pzen::eOk);
    // An accepted entity takes the place `second` has in the source, between the other two copies.
    // A refused one leaves a list of two, and the clone still succeeds.
    std::vector<PzDbObjectId> expected{copyIn(mapping, first)};
    if (c.listed)
      expected.push_back(assigned);
    expected.push_back(copyIn(mapping, reference));
    EXPECT_EQ(entityIdsOf(copyIn(mapping, door)), expected);
  }
}

// The copy starts from its source's extended data; a change of either
// afterwards is its own.
TEST_F(DeepCloneOfBlock, ExtendedDataOfCopyAndSourceChangeApart) {
  PzDbIdMapping mapping;
  ASSERT_EQ(cloneDoor(mapping), Pzen::eOk);
  const PzDbObjectId firstCopy = copyIn(mapping, first);
  const PzSmartPtr<PzResBuf> changed =
      pzdbBuildChain({PzResBuf::newRb(1001, L"PZTEST"), PzResBuf::newRb(1000, L"changed")});
  // Only the copy is changed, and the source must not notice; that would fail if both worked on
  // one shared chain.
  ASSERT_EQ(pzdbOpen<PzDbLine>(firstCopy, PzDb::kForWrite)->setXData(changed.get()), Pzen::eOk);
  EXPECT_EQ(rbItems(pzdbOpen<PzDbLine>(first, PzDb::kForRead)->xData(L"PZTEST").get()),
            rbItems(ownHandleXData(first).get()));
  // A chain with nothing but the application's name removes that application's data. The line
  // carried no other, so xData() then answers null, while the copy keeps its changed chain.
  ASSERT_EQ(pzdbOpen<PzDbLine>(first, PzDb::kForWrite)
                ->setXData(pzdbBuildChain({PzResBuf::newRb(1001, L"PZTEST")}).get()),
            Pzen::eOk);
  EXPECT_EQ(pzdbOpen<PzDbLine>(first, PzDb::kForRead)->xData(), nullptr);
  EXPECT_EQ(rbItems(pzdbOpen<PzDbLine>(firstCopy, PzDb::kForRead)->xData().get()),
            rbItems(changed.get()));
}

TEST_F(DeepCloneOfBlock, CopyStillHoldingATakenNameGetsANumberedOne) {
  PzDbIdMapping mapping;
  ASSERT_EQ(cloneDoor(mapping), Pzen::eOk);
  // No reactor renames the copy here, so at the end it would still clash with its source. It gets
  // the source's name with "$" and a number, and the second copy finds number 1 used and gets 2.
  EXPECT_EQ(nameOf(copyIn(mapping, door)).str(), L"Door$1");
  PzDbIdMapping again;
  ASSERT_EQ(cloneDoor(again), Pzen::eOk);
  EXPECT_EQ(nameOf(copyIn(again, door)).str(), L"Door$2");
}

TEST_F(DeepCloneOfBlock, NumberedNamesCountUpPerBaseNameSkippingTakenOnes) {
  (void)addBlock(db, L"Door$2");
  const PzDbObjectId window = addBlock(db, L"Window");
  // Copies one record with a mapping of its own, so the results can depend only on what the
  // drawing remembers from earlier calls.
  const auto copyName = [&](const PzDbObjectId& source) {
    PzDbIdMapping mapping;
    EXPECT_EQ(db.deepCloneObjects({source}, db.blockTableId(), mapping), Pzen::eOk);
    return copyIn(mapping, source);
  };
  const PzDbObjectId firstCopy = copyName(door);
  EXPECT_EQ(nameOf(firstCopy).str(), L"Door$1");
  EXPECT_EQ(nameOf(copyName(door)).str(), L"Door$3"); // Door$2 is taken
  EXPECT_EQ(nameOf(copyName(window)).str(), L"Window$1");
  // A number once given is not given again, even when its record was renamed.
  ASSERT_EQ(pzdbOpen<PzDbBlockTableRecord>(firstCopy, PzDb::kForWrite)->setName(L"Other"),
            Pzen::eOk);
  // For "Door" the numbers went 1, then 3 past the existing Door$2. Door$1 is free again after the
  // rename, yet counting goes on to 4. "Window" has its own count and is only at 2.
  EXPECT_EQ(nameOf(copyName(door)).str(), L"Door$4");
  EXPECT_EQ(nameOf(copyName(window)).str(), L"Window$2");
}

TEST_F(DeepCloneOfBlock, ReactorStatusBecomesTheAnswer) {
  PzStaticRxObject<RenamingReactor> reactor(door, Pzen::eFailed);
  PzDbIdMapping mapping;
  // Declared after the reactor and so destroyed before it: the reactor is taken off the event
  // source while it still exists.
  ReactorScope scope(&reactor);
  // The status a reactor sets is handed back by the clone call, but nothing is undone: the copy
  // stays in the mapping and in the drawing. A caller that gets an error may therefore still have
  // copies to deal with.
  EXPECT_EQ(cloneDoor(mapping), Pzen::eFailed);
  EXPECT_EQ(nameOf(copyIn(mapping, door)).str(), L"*U1"); // the copy stays
}

TEST_F(DeepCloneOfBlock, RemovedReactorIsNotCalled) {
  PzStaticRxObject<RenamingReactor> reactor(door);
  { ReactorScope scope(&reactor); }
  // By now the scope above has added the reactor and removed it again, so the translation step
  // finds nobody to call.
  PzDbIdMapping mapping;
  ASSERT_EQ(cloneDoor(mapping), Pzen::eOk);
  EXPECT_EQ(reactor.calls, 0);
}

TEST_F(DeepCloneOfBlock, LeftOutObjectIsNotCopiedNorNamedByTheCopiedDictionary) {
  // An entry "GRAPH" of the extension dictionary holding a dictionary that
  // owns an xrecord: neither is copied, and the copy has no such entry.
  PzDbObjectId held, owned;
  {
    auto record = pzdbOpen<PzDbBlockTableRecord>(door, PzDb::kForRead);
    auto extension = pzdbOpen<PzDbDictionary>(record->extensionDictionary(), PzDb::kForWrite);
    PzSmartPtr<PzDbDictionary> graph = pzMakeCounted<PzDbDictionary>();
    ASSERT_EQ(extension->setAt(L"GRAPH", graph.get(), held), Pzen::eOk);
    PzSmartPtr<PzDbXrecord> node = pzMakeCounted<PzDbXrecord>();
    ASSERT_EQ(graph->setAt(L"NODE", node.get(), owned), Pzen::eOk);
  }
  // Counted once "GRAPH" and its xrecord exist, so that the difference later comes from the
  // copying alone.
  const std::size_t objectsBefore = db.allObjectIds().size();
  PzDbIdMapping mapping;
  mapping.leaveOut(held);
  ASSERT_EQ(cloneDoor(mapping), Pzen::eOk);

  PzDbIdPair pair(held, PzDbObjectId(), false);
  ASSERT_TRUE(mapping.compute(pair));
  EXPECT_FALSE(pair.isCloned());
  EXPECT_TRUE(pair.value().isNull());
  // The two cases differ: `held` was named to the mapping and has a pair with a null value, while
  // `owned` has no pair at all, because the copying did not go into the dictionary that was left
  // out.
  PzDbIdPair ownedPair(owned, PzDbObjectId(), false);
  EXPECT_FALSE(mapping.compute(ownedPair));
  // The record with its begin and end, its three entities, the attribute,
  // the extension dictionary and its xrecord: nothing of "GRAPH".
  EXPECT_EQ(db.allObjectIds().size(), objectsBefore + 9);
  auto copy = pzdbOpen<PzDbBlockTableRecord>(copyIn(mapping, door), PzDb::kForRead);
  auto dictionary = pzdbOpen<PzDbDictionary>(copy->extensionDictionary(), PzDb::kForRead);
  EXPECT_EQ(dictionary->numEntries(), 1);
  EXPECT_TRUE(dictionary->has(L"DATA"));
  PzDbObjectId missing;
  EXPECT_EQ(dictionary->getAt(L"GRAPH", missing), Pzen::eKeyNotFound);
  // The source keeps what was left out.
  auto source = pzdbOpen<PzDbBlockTableRecord>(door, PzDb::kForRead);
  EXPECT_EQ(
      pzdbOpen<PzDbDictionary>(source->extensionDictionary(), PzDb::kForRead)->getAt(L"GRAPH"),
      held);
}

TEST_F(DeepCloneOfBlock, DeferredTranslationWaitsForTheNextCall) {
  PzDbIdMapping mapping;
  // After this call the copies exist and are in the mapping but are not yet tied together: the
  // copied line has no owner, and its pair says so.
  ASSERT_EQ(cloneDoor(mapping, true), Pzen::eOk);
  PzDbObjectId copy = copyIn(mapping, door);
  PzDbObjectId secondCopy = copyIn(mapping, second);
  PzDbIdPair pair(second, PzDbObjectId(), false);
  ASSERT_TRUE(mapping.compute(pair));
  EXPECT_FALSE(pair.isOwnerXlated());
  EXPECT_TRUE(pzdbOpen<PzDbLine>(secondCopy, PzDb::kForRead)->ownerId().isNull());

  // No objects and a null owner: with a mapping that still has deferred work, the call only
  // completes the translation.
  ASSERT_EQ(db.deepCloneObjects({}, PzDbObjectId(), mapping), Pzen::eOk);
  // The same pair is asked again, since its flags are a snapshot from the earlier compute() and do
  // not follow the mapping.
  ASSERT_TRUE(mapping.compute(pair));
  EXPECT_TRUE(pair.isOwnerXlated());
  auto line = pzdbOpen<PzDbLine>(secondCopy, PzDb::kForRead);
  EXPECT_EQ(line->ownerId(), copy);
  EXPECT_EQ(line->getPersistentReactors(), (PzArray<PzDbObjectId>{copyIn(mapping, first)}));
  EXPECT_EQ(entityIdsOf(copy).size(), 3u);
}

TEST_F(DeepCloneOfBlock, EntitiesCloneIntoAnotherRecord) {
  PzDbObjectId model = modelSpaceId(db);
  PzDbIdMapping mapping;
  // Entities need a block record as owner, here the model space, where a block record needs the
  // block table.
  ASSERT_EQ(db.deepCloneObjects({second, reference}, model, mapping), Pzen::eOk);
  PzDbObjectId secondCopy = copyIn(mapping, second);
  PzDbObjectId referenceCopy = copyIn(mapping, reference);
  // The whole list is compared, so the model space must have been empty before and must hold the
  // copies in the order given.
  EXPECT_EQ(entityIdsOf(model), (std::vector<PzDbObjectId>{secondCopy, referenceCopy}));
  EXPECT_EQ(pzdbOpen<PzDbLine>(secondCopy, PzDb::kForRead)->ownerId(), model);
  // The reactor was not copied: its id stays as it was.
  EXPECT_EQ(pzdbOpen<PzDbLine>(secondCopy, PzDb::kForRead)->getPersistentReactors(),
            (PzArray<PzDbObjectId>{first}));
  EXPECT_EQ(referencesOf(inner), (std::vector<PzDbObjectId>{reference, referenceCopy}));
  // The attribute was not in the list passed in. It comes along because the reference owns it, and
  // its pair can be looked up like the others.
  EXPECT_FALSE(copyIn(mapping, attribute).isNull());
}

TEST_F(DeepCloneOfBlock, RefusedInputCopiesNothing) {
  PzDbDatabase other;
  PzDbObjectId erased = addBlock(db, L"Erased");
  ASSERT_EQ(pzdbOpen<PzDbBlockTableRecord>(erased, PzDb::kForWrite)->erase(), Pzen::eOk);
  struct Case {
    const char* name;
    PzArray<PzDbObjectId> ids;
    PzDbObjectId owner;
    Pzen::ErrorStatus status;
  } cases[] = {
      {"erased source", {door, erased}, db.blockTableId(), Pzen::eWasErased},
      {"entity into the block table", {first}, db.blockTableId(), Pzen::eInvalidInput},
      {"record into a record", {door}, inner, Pzen::eInvalidInput},
      {"null source", {PzDbObjectId()}, db.blockTableId(), Pzen::eInvalidObjectId},
      {"owner of another drawing", {door}, other.blockTableId(), Pzen::eInvalidObjectId},
      {"null owner", {door}, PzDbObjectId(), Pzen::eInvalidObjectId},
  };
  // Counted after the erased block was made, so each case can be held against the same number.
  std::size_t objects = db.allObjectIds().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbIdMapping mapping;
    EXPECT_EQ(db.deepCloneObjects(c.ids, c.owner, mapping), c.status);
    // In the first case the usable Door stands before the erased block, yet it leaves neither a
    // pair nor an object. The whole list thus has to be checked before the first copy is made.
    EXPECT_EQ(mapping.numPairs(), 0);
    EXPECT_EQ(db.allObjectIds().size(), objects);
  }
  // A call without objects already ties the mapping to the drawing that was asked, so another
  // drawing refuses it afterwards.
  PzDbIdMapping used;
  ASSERT_EQ(other.deepCloneObjects({}, PzDbObjectId(), used), Pzen::eOk);
  EXPECT_EQ(db.deepCloneObjects({door}, db.blockTableId(), used), Pzen::eInvalidInput);
}

// ---------------------------------------------------------------------------
// Draw order

TEST_F(DeepCloneOfBlock, DrawOrderIsCarriedOverToTheCopy) {
  {
    auto record = pzdbOpen<PzDbBlockTableRecord>(door, PzDb::kForWrite);
    PzSmartPtr<PzDbSortentsTable> table;
    ASSERT_EQ(record->getSortentsTable(table, PzDb::kForWrite, true), Pzen::eOk);
    // The record's order is first, second, reference. The two ids given share out the places they
    // already hold, first and last, in the order given, while `second` keeps the middle:
    // reference, second, first.
    ASSERT_EQ(table->setRelativeDrawOrder({reference, first}), Pzen::eOk);
    EXPECT_EQ(table->listedIds(), (PzArray<PzDbObjectId>{reference, second, first}));
  }
  PzDbIdMapping mapping;
  ASSERT_EQ(cloneDoor(mapping), Pzen::eOk);
  PzDbObjectId copy = copyIn(mapping, door);
  // Needs the filled mapping, to turn each id of the source's order into the id of its copy.
  ASSERT_EQ(PzDbClone::updateSortentsTable(mapping, door, copy), Pzen::eOk);
  auto record = pzdbOpen<PzDbBlockTableRecord>(copy, PzDb::kForWrite);
  PzSmartPtr<PzDbSortentsTable> table;
  ASSERT_EQ(record->getSortentsTable(table, PzDb::kForRead), Pzen::eOk);
  EXPECT_EQ(table->blockId(), copy);
  // Given in the record's own order, so the changed order below can only come from the copied
  // table.
  PzArray<PzDbObjectId> ids{copyIn(mapping, first), copyIn(mapping, second),
                            copyIn(mapping, reference)};
  ASSERT_EQ(table->getRelativeDrawOrder(ids), Pzen::eOk);
  EXPECT_EQ(ids, (PzArray<PzDbObjectId>{copyIn(mapping, reference), copyIn(mapping, second),
                                        copyIn(mapping, first)}));
}

TEST_F(DeepCloneOfBlock, RelativeDrawOrderPutsListedEntitiesFirst) {
  auto record = pzdbOpen<PzDbBlockTableRecord>(door, PzDb::kForWrite);
  PzSmartPtr<PzDbSortentsTable> table;
  ASSERT_EQ(record->getSortentsTable(table, PzDb::kForWrite, true), Pzen::eOk);
  // "Inner" is not an entity of this record. It is not refused when asking for the order but put
  // behind the entities that are.
  PzArray<PzDbObjectId> ids{reference, second, inner, first};
  ASSERT_EQ(table->getRelativeDrawOrder(ids), Pzen::eOk); // nothing listed: record order
  EXPECT_EQ(ids, (PzArray<PzDbObjectId>{first, second, reference, inner}));
  // The two ids hold the first two places and swap them; `reference` is not named and stays third.
  // Asking with {reference, first, second} must then give second, first, reference.
  ASSERT_EQ(table->setRelativeDrawOrder({second, first}), Pzen::eOk);
  ids = {reference, first, second};
  ASSERT_EQ(table->getRelativeDrawOrder(ids), Pzen::eOk);
  EXPECT_EQ(ids, (PzArray<PzDbObjectId>{second, first, reference}));
  // A repeated id and an id that is not an entity of the record are refused when setting an order,
  // and the order set before stays in force.
  EXPECT_EQ(table->setRelativeDrawOrder({first, first}), Pzen::eInvalidInput);
  EXPECT_EQ(table->setRelativeDrawOrder({inner}), Pzen::eInvalidInput);
  EXPECT_EQ(table->listedIds(), (PzArray<PzDbObjectId>{second, first, reference}));
}

// ---------------------------------------------------------------------------
// What a copy carries

// What `object` files through a copy filer: everything a copy must carry.
std::vector<std::uint8_t> copyFiled(const PzDbObject& object) {
  // Comparing the filed bytes covers all that a class files for a copy, so the test need not ask
  // for each property by name.
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, object.database());
  EXPECT_EQ(object.dwgOutFields(&filer), Pzen::eOk);
  return filer.bytes();
}

TEST(CopiesOfCurves, CarryEverythingTheirSourceFiles) {
  struct Case {
    const char* name;
    // Makes an object on the heap; the loop attaches it to a smart pointer, which takes over its
    // ownership.
    std::function<PzDbEntity*()> make;
  } cases[] = {
      {"line",
       [] {
         return new PzDbLine({1.0, 2.0, 3.0}, {4.0, -5.0, 6.5});
       }},
      {"circle",
       [] {
         return new PzDbCircle({1.0, 2.0, 3.0}, PzGeVector3d(0.0, 1.0, 1.0), 2.5);
       }},
      {"arc",
       [] {
         return new PzDbArc({1.0, 2.0, 3.0}, PzGeVector3d(1.0, 0.0, 1.0), 2.5, 0.5, 2.0);
       }},
      {"polyline",
       [] {
         // The vertices differ in their values, and closing and elevation are set too, so a value
         // lost or mixed up between vertices would change the bytes.
         auto* polyline = new PzDbPolyline;
         EXPECT_EQ(polyline->addVertexAt(0, {0.0, 0.0}, 0.5, 0.1, 0.2), Pzen::eOk);
         EXPECT_EQ(polyline->addVertexAt(1, {3.0, 1.0}, -1.0), Pzen::eOk);
         EXPECT_EQ(polyline->addVertexAt(2, {4.0, 5.0}, 0.0, 0.3, 0.0), Pzen::eOk);
         polyline->setClosed(true);
         polyline->setElevation(7.0);
         return polyline;
       }},
  };
  PzDbDatabase db;
  ASSERT_TRUE(pzdbRegisterApp(&db, L"PZTEST"));
  const PzDbObjectId source = addBlock(db, L"SOURCE");
  const PzDbObjectId target = addBlock(db, L"TARGET");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> entity(c.make(), kPzAttach);
    ASSERT_EQ(entity->setLayer(L"Walls"), Pzen::eOk);
    ASSERT_EQ(entity->setVisibility(PzDb::kInvisible), Pzen::eOk);
    ASSERT_EQ(entity->setXData(
                  pzdbBuildChain({PzResBuf::newRb(1001, L"PZTEST"), PzResBuf::newRb(1000, L"tag")})
                      .get()),
              Pzen::eOk);
    const PzDbObjectId id = appendEntity(source, entity.get());
    // Filed before anything is copied, so these bytes show the source as it was, with layer,
    // visibility and xdata included.
    const std::vector<std::uint8_t> filed = copyFiled(*pzdbOpen<PzDbEntity>(id, PzDb::kForRead));

    PzDbIdMapping mapping;
    ASSERT_EQ(db.deepCloneObjects({id}, target, mapping), Pzen::eOk);
    PzDbIdPair pair(id, PzDbObjectId(), false);
    ASSERT_TRUE(mapping.compute(pair));
    auto copy = pzdbOpen<PzDbEntity>(pair.value(), PzDb::kForRead);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->isA(), entity->isA());
    // The bytes agree although the copy has another owner, so the owner is not part of what is
    // filed here and is checked on its own below.
    EXPECT_EQ(copyFiled(*copy), filed);
    EXPECT_EQ(copy->ownerId(), target);

    // A second way to copy, which takes neither a mapping nor an owner. It answers the general
    // base type, so the result is cast back before filing, and it has to carry the same bytes as
    // the deep clone.
    PzSmartPtr<PzRxObject> cloned = pzdbOpen<PzDbEntity>(id, PzDb::kForRead)->clone();
    ASSERT_TRUE(PzDbEntity::cast(cloned.get()));
    EXPECT_EQ(copyFiled(*PzDbEntity::cast(cloned.get())), filed);
  }
}

// ---------------------------------------------------------------------------
// Id mapping

TEST(IdMapping, AssignComputeDeleteAndWalkInOrder) {
  PzDbDatabase db;
  PzDbObjectId a = addBlock(db, L"A"), b = addBlock(db, L"B"), c = addBlock(db, L"C");
  PzDbIdMapping mapping;
  mapping.assign(PzDbIdPair(a, b, true, true, false));
  mapping.assign(PzDbIdPair(b, c, false));
  mapping.assign(PzDbIdPair(a, c, true)); // replaces the pair of a
  EXPECT_EQ(mapping.numPairs(), 2);
  PzDbIdPair pair(a, PzDbObjectId(), false);
  ASSERT_TRUE(mapping.compute(pair));
  EXPECT_EQ(pair.value(), c);
  // The new pair replaces the old one whole: the primary flag set in the first assignment is not
  // kept.
  EXPECT_FALSE(pair.isPrimary());
  // `c` occurs in the mapping as a value but not as a key, and lookups go by key alone. A failed
  // compute() leaves the pair as it came in, here with `a` as its value.
  PzDbIdPair missing(c, a, true);
  EXPECT_FALSE(mapping.compute(missing));
  EXPECT_EQ(missing.value(), a);
  std::vector<PzDbObjectId> keys;
  PzDbIdMappingIter it(mapping);
  for (it.start(); !it.done(); it.next()) {
    PzDbIdPair entry;
    ASSERT_TRUE(it.getMap(entry));
    keys.push_back(entry.key());
  }
  // `a` was assigned again after `b` but keeps its first place, since replacing a pair does not
  // move it.
  EXPECT_EQ(keys, (std::vector<PzDbObjectId>{a, b}));
  EXPECT_TRUE(mapping.del(a));
  EXPECT_FALSE(mapping.del(a));
  // `b` stood behind the removed pair, so this checks that a removal does not upset the lookup of
  // later entries.
  PzDbIdPair remaining(b, PzDbObjectId(), false);
  ASSERT_TRUE(mapping.compute(remaining));
  EXPECT_EQ(remaining.value(), c);
}

TEST(IdMapping, ManyRemovalsKeepTheOrderOfTheRest) {
  PzDbDatabase db;
  std::vector<PzDbObjectId> ids;
  for (int i = 0; i < 60; ++i)
    ids.push_back(addTestObject(db));
  PzDbIdMapping mapping;
  // Each id maps to the one after it, and the last wraps round to ids[0]. The values all differ,
  // so a lookup that hit the wrong entry would show.
  for (std::size_t i = 0; i < ids.size(); ++i)
    mapping.assign(PzDbIdPair(ids[i], ids[(i + 1) % ids.size()], i % 2 == 0));
  mapping.assign(PzDbIdPair(PzDbObjectId(), ids[0], true)); // names no source: not kept
  // Remove all but every fifth, then put one back (it goes last) and
  // replace another in place.
  std::vector<PzDbObjectId> kept;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i % 5 == 0)
      kept.push_back(ids[i]);
    else
      EXPECT_TRUE(mapping.del(ids[i]));
  }
  mapping.assign(PzDbIdPair(ids[7], ids[3], true));
  kept.push_back(ids[7]);
  // ids[10] was not removed, as 10 is a multiple of 5. It gets a new value but no new place, so
  // `kept` does not change.
  mapping.assign(PzDbIdPair(ids[10], ids[2], false));
  // Twelve of the sixty stay (0, 5, up to 55), and ids[7] was put back, which makes 13. The pair
  // without a source does not count.
  EXPECT_EQ(mapping.numPairs(), static_cast<int>(kept.size()));

  // The mapping can be walked with a range-based loop or with its iterator class; both must give
  // the same order.
  std::vector<PzDbObjectId> walked, iterated;
  for (const PzDbIdPair& pair : mapping)
    walked.push_back(pair.key());
  PzDbIdMappingIter it(mapping);
  for (it.start(); !it.done(); it.next()) {
    PzDbIdPair pair;
    ASSERT_TRUE(it.getMap(pair));
    iterated.push_back(pair.key());
  }
  EXPECT_EQ(walked, kept);
  EXPECT_EQ(iterated, kept);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    PzDbIdPair pair(ids[i], PzDbObjectId(), false);
    const bool listed = std::find(kept.begin(), kept.end(), ids[i]) != kept.end();
    ASSERT_EQ(mapping.compute(pair), listed);
    // For i = 5 the value is ids[6], although ids[6] itself was removed as a key: removing a pair
    // leaves other pairs that name the same object alone. For i = 6 nothing is found and the value
    // stays null.
    const PzDbObjectId expected = i == 7    ? ids[3]
                                  : i == 10 ? ids[2]
                                  : listed  ? ids[(i + 1) % ids.size()]
                                            : PzDbObjectId();
    EXPECT_EQ(pair.value(), expected);
  }
  // The null id was not stored above, so it can be neither found nor removed.
  PzDbIdPair none(PzDbObjectId(), PzDbObjectId(), false);
  EXPECT_FALSE(mapping.compute(none));
  EXPECT_FALSE(mapping.del(PzDbObjectId()));
}

} // namespace
