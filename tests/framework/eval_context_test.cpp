// The evaluation context, its iterator and the two key lookups, and the
// graph shadow that reaches nodes by id in definition graphs and working
// copies alike.
#include "framework/eval_context.h"
#include "pzdb/dictionary.h"
#include "support/module/graph_fixture.h"
#include "support/module/module_classes.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

class EvalContextTest : public ::testing::Test {
protected:
  void SetUp() override { registerModuleTestClasses(); }

  // The entries in iteration order, each as "key=value".
  static std::vector<std::wstring> entries(const PzDbEvalContext& context) {
    // The iterator comes with a count that belongs to the caller. kPzAttach takes that count over;
    // adding another would leave the iterator alive after this function.
    std::vector<std::wstring> found;
    PzSmartPtr<PzDbEvalContextIterator> it(context.newIterator(), kPzAttach);
    for (; !it->done(); it->next()) {
      PzDbEvalContextPair pair = it->contextPair();
      // Values are pointers made from small integers, so they are printed as numbers: key B with
      // value(2) gives "B=2".
      found.push_back(std::wstring(pair.key()) + L"=" +
                      std::to_wstring(reinterpret_cast<std::uintptr_t>(pair.value())));
    }
    return found;
  }
  // Makes a recognizable pointer that refers to no object. It may be compared or converted back,
  // but not dereferenced.
  static void* value(std::uintptr_t v) { return reinterpret_cast<void*>(v); }

  PzStaticRxObject<PzDbEvalContext> context;
};

TEST_F(EvalContextTest, TheFirstValueOfAKeyStays) {
  context.insertAt(PzDbEvalContextPair(L"B", value(2)));
  context.insertAt(PzDbEvalContextPair(L"A", value(1)));
  // B already holds 2, so this insert is ignored. Changing a value takes a removeAt first.
  context.insertAt(PzDbEvalContextPair(L"B", value(3)));
  EXPECT_EQ(entries(context), (std::vector<std::wstring>{L"A=1", L"B=2"}));
  // The pair carries the key in and the value out; getAt fills in the null.
  PzDbEvalContextPair pair(L"B", nullptr);
  ASSERT_EQ(context.getAt(pair), Pzen::eOk);
  EXPECT_EQ(pair.value(), value(2));
}

TEST_F(EvalContextTest, AbsentKeysAnswer22AndLeaveThePair) {
  context.insertAt(PzDbEvalContextPair(L"A", value(1)));
  PzDbEvalContextPair pair(L"a", value(9)); // keys match exactly
  EXPECT_EQ(context.getAt(pair), Pzen::eKeyNotFound);
  EXPECT_EQ(pair.value(), value(9));
  context.removeAt(L"A");
  // Removing a key that isn't there is accepted and has no effect.
  context.removeAt(L"missing");
  pair.setKey(L"A");
  EXPECT_EQ(context.getAt(pair), Pzen::eKeyNotFound);
  EXPECT_TRUE(entries(context).empty());
}

TEST_F(EvalContextTest, KeysAreCopied) {
  std::wstring key = L"KEY";
  context.insertAt(PzDbEvalContextPair(key.c_str(), value(5)));
  // Overwrites the caller's string after the insert. A context that had kept only the pointer
  // could not be relied on to show KEY still.
  key = L"XYZ";
  EXPECT_EQ(entries(context), (std::vector<std::wstring>{L"KEY=5"}));
}

TEST_F(EvalContextTest, IteratorWalksInKeyOrder) {
  // On an empty context the iterator is done from the start, cannot move, and gives a pair with a
  // null key.
  PzSmartPtr<PzDbEvalContextIterator> empty(context.newIterator(), kPzAttach);
  EXPECT_TRUE(empty->done());
  EXPECT_FALSE(empty->next());
  EXPECT_EQ(empty->contextPair().key(), nullptr);

  // Inserted in reverse, so that the order a, b seen below comes from the keys and not from the
  // inserts.
  context.insertAt(PzDbEvalContextPair(L"b", value(2)));
  context.insertAt(PzDbEvalContextPair(L"a", value(1)));
  PzSmartPtr<PzDbEvalContextIterator> it(context.newIterator(), kPzAttach);
  EXPECT_EQ(it->numRefs(), 1); // the caller's count
  ASSERT_FALSE(it->done());
  EXPECT_EQ(std::wstring(it->contextPair().key()), L"a");
  EXPECT_TRUE(it->next());
  EXPECT_EQ(std::wstring(it->contextPair().key()), L"b");
  EXPECT_TRUE(it->next()); // the move that reaches the end answers true
  EXPECT_TRUE(it->done());
  EXPECT_FALSE(it->next());
  // start() goes back to the first entry even after the walk has reached its end.
  it->start();
  EXPECT_EQ(std::wstring(it->contextPair().key()), L"a");

  // An iterator built without a context behaves like one over an empty context.
  PzStaticRxObject<PzDbEvalContextIterator> none;
  none.start();
  EXPECT_TRUE(none.done());
  EXPECT_FALSE(none.next());
}

TEST_F(EvalContextTest, CopiesHoldTheirOwnEntries) {
  context.insertAt(PzDbEvalContextPair(L"A", value(1)));
  // After the copy, each side is changed and the other checked: B goes into the copy only, and
  // removing A from the original leaves the copy's A.
  PzStaticRxObject<PzDbEvalContext> copy(context);
  copy.insertAt(PzDbEvalContextPair(L"B", value(2)));
  context.removeAt(L"A");
  EXPECT_EQ(entries(copy), (std::vector<std::wstring>{L"A=1", L"B=2"}));
  EXPECT_TRUE(entries(context).empty());
  // Assignment brings over both entries, and they stay when B is then removed from the source.
  context = copy;
  copy.removeAt(L"B");
  EXPECT_EQ(entries(context), (std::vector<std::wstring>{L"A=1", L"B=2"}));
}

TEST_F(EvalContextTest, AContextOnTheStackSurvivesARelease) {
  context.insertAt(PzDbEvalContextPair(L"A", value(1)));
  {
    // Attaching takes no count, yet the pointer releases one when it goes, and pzrxRelease below
    // releases another. An ordinary counted object would be deleted by this; one on the stack must
    // ignore it.
    PzSmartPtr<PzDbEvalContext> held(&context, kPzAttach);
    PzSmartPtr<PzDbEvalContext> more(&context);
  }
  pzrxRelease(&context);
  EXPECT_EQ(entries(context), (std::vector<std::wstring>{L"A=1"}));

  PzSmartPtr<PzDbEvalContext> heap = PzRxObjectImpl<PzDbEvalContext>::createObject();
  EXPECT_EQ(heap->numRefs(), 1);
}

TEST_F(EvalContextTest, TheTwoKeysInUse) {
  // Both lookups accept a null context and answer as they do for a context without the key.
  EXPECT_EQ(pzdyn::representationContextOf(nullptr), nullptr);
  EXPECT_EQ(pzdyn::startNodeOf(nullptr), 0u);
  EXPECT_EQ(pzdyn::representationContextOf(&context), nullptr);
  EXPECT_EQ(pzdyn::startNodeOf(&context), 0u);
  context.insertAt(PzDbEvalContextPair(pzdyn::kEvaluateStartKey, value(0)));
  EXPECT_EQ(pzdyn::startNodeOf(&context), 0u); // the same as no entry
  // The stored 0 has to go first, because an insert under a key already present keeps the old
  // value.
  context.removeAt(pzdyn::kEvaluateStartKey);
  // The start node's id is stored in the pointer value itself. A large id checks that all 32 bits
  // come back.
  context.insertAt(PzDbEvalContextPair(pzdyn::kEvaluateStartKey, value(0xFFFFFFFEu)));
  EXPECT_EQ(pzdyn::startNodeOf(&context), 0xFFFFFFFEu);
  int representation = 0;
  // Under this key the value is a real address, and the lookup returns it unchanged. The test
  // compares the address without using the object as a representation context.
  context.insertAt(PzDbEvalContextPair(pzdyn::kEvaluateContextKey, &representation));
  EXPECT_EQ(static_cast<void*>(pzdyn::representationContextOf(&context)), &representation);
}

// ---------------------------------------------------------------------------
// PzDbEvalGraphShadow

class EvalGraphShadowTest : public ::testing::Test {
protected:
  // Gives each test a graph with nodes 1 and 2 and an edge from 1 to 2.
  void SetUp() override {
    fixture.addNodes(2);
    ASSERT_EQ(fixture.graph()->addEdge(1u, 2u), Pzen::eOk);
  }
  TestDefinitionGraph fixture;
};

TEST_F(EvalGraphShadowTest, GetNodeInADefinitionGraphAndAWorkingCopy) {
  PzDbEvalGraphShadow shadow(fixture.graph());
  EXPECT_EQ(shadow.getNode(3u, PzDb::kForRead).get(), nullptr);
  PzSmartPtr<PzDbEvalExpr> node = shadow.getNode(2u, PzDb::kForRead);
  EXPECT_EQ(node.get(), fixture.node(2));

  PzSmartPtr<PzDbEvalGraph> copy(fixture.graph()->clone());
  PzDbEvalGraphShadow copyShadow(copy.get());
  // A working copy keeps the node ids but has nodes of its own, so id 2 leads to a different
  // object here than in the original graph.
  PzSmartPtr<PzDbEvalExpr> clone = copyShadow.getNode(2u, PzDb::kForRead);
  ASSERT_TRUE(clone);
  EXPECT_NE(clone.get(), fixture.node(2));
  EXPECT_EQ(clone->numRefs(), 2); // the copy's and ours
  EXPECT_EQ(pzdyn::owningGraphOf(clone.get()).get(), copy.get());

  // The shadow was made before this removal and still sees it, since it looks in the graph at each
  // call.
  ASSERT_EQ(fixture.graph()->removeNode(2u), Pzen::eOk);
  EXPECT_EQ(shadow.getNode(2u, PzDb::kForRead).get(), nullptr);
  EXPECT_EQ(PzDbEvalGraphShadow(nullptr).getNode(1u, PzDb::kForRead).get(), nullptr);
}

TEST_F(EvalGraphShadowTest, AddNode) {
  PzDbEvalGraphShadow shadow(fixture.graph());
  EXPECT_EQ(shadow.addNode(fixture.node(1)), 1u); // already there
  // A node outside the drawing joins the graph's drawing.
  PzSmartPtr<PzDbTestEvalExpr> fresh = PzDbTestEvalExpr::create();
  // Nodes 1 and 2 exist, so the next id is 3. Adding also sets the node's database and owner, as
  // the next checks show.
  EXPECT_EQ(shadow.addNode(fresh.get()), 3u);
  EXPECT_EQ(fresh->database(), &fixture.database());
  EXPECT_EQ(fresh->ownerId(), fixture.graph()->objectId());
  EXPECT_EQ(shadow.getNode(3u, PzDb::kForRead).get(), fresh.get());
  EXPECT_EQ(shadow.addNode(nullptr), 0xFFFFFFFFu);

  // A working copy keeps the node it is given.
  PzSmartPtr<PzDbEvalGraph> copy(fixture.graph()->clone());
  PzSmartPtr<PzDbTestEvalExpr> loose = PzDbTestEvalExpr::create();
  PzDbEvalGraphShadow copyShadow(copy.get());
  // The graph was cloned after node 3 had joined it, so numbering in the copy goes on with 4.
  EXPECT_EQ(copyShadow.addNode(loose.get()), 4u);
  // The node has no object id: joining a working copy does not put it into a drawing.
  EXPECT_TRUE(loose->objectId().isNull());
  EXPECT_EQ(copyShadow.getNode(4u, PzDb::kForRead).get(), loose.get());

  // A graph that is not open answers the failure id.
  (void)fixture.graph()->close();
  PzSmartPtr<PzDbTestEvalExpr> late = PzDbTestEvalExpr::create();
  EXPECT_EQ(shadow.addNode(late.get()), 0xFFFFFFFFu);
  EXPECT_EQ(shadow.getNode(1u, PzDb::kForRead).get(), nullptr);
}

TEST_F(EvalGraphShadowTest, GetGraphUnderAKey) {
  registerTestObjectClass();
  PzSmartPtr<PzDbObject> owner =
      pzdbOpen<PzDbObject>(addTestObject(fixture.database()), PzDb::kForWrite);
  // Before a graph is created under the key, the lookup answers a null pointer and creates
  // nothing.
  EXPECT_EQ(
      PzDbEvalGraphShadow::getGraph(owner.get(), pzdyn::kEnhancedBlockKey, PzDb::kForRead).get(),
      nullptr);
  ASSERT_EQ(PzDbEvalGraph::createGraph(owner.get(), pzdyn::kEnhancedBlockKey), Pzen::eOk);
  PzSmartPtr<PzDbEvalGraph> found =
      PzDbEvalGraphShadow::getGraph(owner.get(), pzdyn::kEnhancedBlockKey, PzDb::kForWrite);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->isWriteEnabled());
  EXPECT_EQ(found->openCount(), 1); // the pointer's open only
  EXPECT_EQ(PzDbEvalGraphShadow::getGraph(owner.get(), L"OTHER", PzDb::kForRead).get(), nullptr);

  PzSmartPtr<PzDbDictionary> dictionary =
      pzdbOpen<PzDbDictionary>(owner->extensionDictionary(), PzDb::kForWrite);
  PzSmartPtr<PzDbObject> entry =
      pzdbOpen<PzDbObject>(addTestObject(fixture.database()), PzDb::kForWrite);
  // Files an object of another class under a key, so that a key can be found whose entry is not a
  // graph.
  ASSERT_EQ(dictionary->setAt(L"NOTAGRAPH", entry.get()), Pzen::eOk);
  EXPECT_EQ(PzDbEvalGraphShadow::getGraph(owner.get(), L"NOTAGRAPH", PzDb::kForRead).get(),
            nullptr);
  // The one open counted is the test's own. The failed lookup must not leave the entry open behind
  // it.
  EXPECT_EQ(entry->openCount(), 1);
  // A database given as the owner answers null, even though a graph under this key exists on an
  // object inside it.
  EXPECT_EQ(
      PzDbEvalGraphShadow::getGraph(&fixture.database(), pzdyn::kEnhancedBlockKey, PzDb::kForRead)
          .get(),
      nullptr);
}

} // namespace
