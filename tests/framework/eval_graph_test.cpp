// The evaluation graph: node ids, editing sequences checked against the
// edge table's invariants after every step, the notifications nodes
// receive, edge queries, activation order, evaluation with its start,
// evaluate, end and abort calls, moving one graph into another, working
// copies and the static functions that keep a graph under a key.
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "pzdb/block_table.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/module/graph_fixture.h"
#include "support/module/module_classes.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Base of the fixtures in the editing, activation and evaluation tests. Googletest builds a new
// object for each test, so each starts with an empty definition graph, but evalLog() returns a log
// shared by all nodes and outlives the fixture, which is why SetUp empties it.
class EvalGraphTest : public ::testing::Test {
protected:
  void SetUp() override { evalLog().clear(); }

  PzDbEvalGraph* graph() const { return fixture.graph(); }
  PzDbEvalGraphImpl& impl() const { return fixture.impl(); }
  // The log since the last call.
  Log takeLog() {
    // The log is copied before it is cleared. A reference would name the same vector and be empty
    // after the next line.
    Log log = evalLog();
    evalLog().clear();
    return log;
  }
  std::vector<unsigned> allNodes() const {
    PzArray<unsigned> ids;
    // EXPECT is used because an ASSERT contains a plain return and does not compile in a function
    // that returns a value.
    EXPECT_EQ(graph()->getAllNodes(ids), Pzen::eOk);
    return {ids.begin(), ids.end()};
  }

  TestDefinitionGraph fixture;
};

// ---------------------------------------------------------------------------
// Node ids

using EvalGraphNodes = EvalGraphTest;

// Node 3, the highest id, is the one removed. A scheme that took the largest id present plus one
// would hand out 3 again, while the stored counter lastNodeId goes on from 3 to 4.
TEST_F(EvalGraphNodes, IdsStartAtOneAndAreNeverReused) {
  fixture.addNodes(3);
  EXPECT_EQ(allNodes(), (std::vector<unsigned>{1, 2, 3}));
  EXPECT_EQ(graph()->removeNode(3u), Pzen::eOk);
  EXPECT_EQ(fixture.addNode(), 4u);
  EXPECT_EQ(impl().lastNodeId, 4u);
  EXPECT_EQ(allNodes(), (std::vector<unsigned>{1, 2, 4}));
}

TEST_F(EvalGraphNodes, AddNodeSetsOwnerAndIdAndNotifies) {
  unsigned id = fixture.addNode();
  PzDbTestEvalExpr* node = fixture.node(id);
  EXPECT_EQ(node->ownerId(), graph()->objectId());
  EXPECT_EQ(node->nodeId(), id);
  EXPECT_EQ(takeLog(), (Log{"1 added"}));
}

TEST_F(EvalGraphNodes, AddingANodeTwiceAnswersItsId) {
  fixture.addNodes(2);
  takeLog();
  // The zero shows that the second call really writes the id: a refusal or a forgotten assignment
  // would leave it, while the record already held answers 2 and neither the table nor the counter
  // grows.
  unsigned again = 0;
  EXPECT_EQ(graph()->addNode(fixture.node(2), again), Pzen::eOk);
  EXPECT_EQ(again, 2u);
  EXPECT_EQ(impl().table.nodes().length(), 2);
  EXPECT_EQ(impl().lastNodeId, 2u);
  EXPECT_TRUE(takeLog().empty());
}

TEST_F(EvalGraphNodes, NodesWithoutObjectIdAreRefused) {
  // Neither would ever be found again, and the second must not be taken
  // for the first.
  PzSmartPtr<PzDbTestEvalExpr> first = PzDbTestEvalExpr::create();
  PzSmartPtr<PzDbTestEvalExpr> second = PzDbTestEvalExpr::create();
  unsigned id = 77;
  EXPECT_EQ(graph()->addNode(first.get(), id), Pzen::eInvalidInput);
  EXPECT_EQ(graph()->addNode(second.get(), id), Pzen::eInvalidInput);
  // The 77 is a marker that no call here would produce, so finding it again proves that a refused
  // add leaves the caller's variable alone.
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(impl().table.nodes().length(), 0);
  EXPECT_EQ(first->nodeId(), 0u);
}

TEST_F(EvalGraphNodes, RemoveNodeStatuses) {
  fixture.addNodes(2);
  TestDefinitionGraph other;
  unsigned foreign = other.addNode();
  // The foreign node also has id 1, as the first node of its own graph. If the pointer form went
  // by node id alone it would take node 1 out of this graph, so the owner has to be compared
  // first.
  EXPECT_EQ(graph()->removeNode(other.node(foreign)), Pzen::eNotInThisGraph);
  EXPECT_EQ(graph()->removeNode(9u), Pzen::eKeyNotFound);
  EXPECT_EQ(graph()->removeNode(fixture.node(1)), Pzen::eOk);
  EXPECT_EQ(allNodes(), (std::vector<unsigned>{2}));
  // The node keeps its owner and id, which are no longer in the graph.
  EXPECT_EQ(fixture.node(1)->nodeId(), 1u);
  // The owner still matches, so this call gets past the check that refused the foreign node and
  // fails at the id lookup. That is why the status is eKeyNotFound and not eNotInThisGraph.
  EXPECT_EQ(graph()->removeNode(fixture.node(1)), Pzen::eKeyNotFound);
  EXPECT_FALSE(fixture.node(1)->isErased());
}

TEST_F(EvalGraphNodes, EditingNeedsWriteAccess) {
  fixture.addNodes(2);
  ASSERT_EQ(graph()->downgradeOpen(), Pzen::eOk);
  unsigned id = 0;
  // Node 1 is already in the graph, so with write access this call would only answer its id. It is
  // refused all the same, which shows that access is checked before the node is looked up.
  EXPECT_EQ(graph()->addNode(fixture.node(1), id), Pzen::eNotOpenForWrite);
  EXPECT_EQ(graph()->addEdge(1u, 2u), Pzen::eNotOpenForWrite);
  EXPECT_EQ(graph()->removeNode(1u), Pzen::eNotOpenForWrite);
  EXPECT_EQ(impl().table.edges().length(), 0);
  EXPECT_EQ(allNodes(), (std::vector<unsigned>{1, 2}));
}

// ---------------------------------------------------------------------------
// Editing sequences: the edge table keeps its invariants after every step.

struct EditStep {
  std::string what;
  std::function<Pzen::ErrorStatus(PzDbEvalGraph&)> edit;
  Pzen::ErrorStatus status;
  // For a step that is refused this is the same list as after the step before, so a partial change
  // made on the way to an error shows up as a difference. Each text gives the ends, the count
  // after x, and bi for half of a bidirectional pair.
  std::vector<std::string> edges; // edgeSummary afterwards
};

struct EditCase {
  std::string name;
  // The graph starts with this many nodes, so the ids usable in the steps are 1 up to this number.
  // An id above it stands for an unknown node.
  int nodes;
  std::vector<EditStep> steps;
};

EditStep add(unsigned from, unsigned to, std::vector<std::string> edges,
             Pzen::ErrorStatus status = Pzen::eOk) {
  // The lambda captures the two ids by value because it runs much later, from the static case
  // table, when the parameters of this function are gone.
  return {"add " + std::to_string(from) + ">" + std::to_string(to),
          [=](PzDbEvalGraph& g) { return g.addEdge(from, to); }, status, std::move(edges)};
}
// The list must show both halves, since one call makes or raises two edges. With equal ends both
// halves fall on one record, so a self-loop comes out with count 2.
EditStep addBoth(unsigned from, unsigned to, std::vector<std::string> edges,
                 Pzen::ErrorStatus status = Pzen::eOk) {
  return {"add " + std::to_string(from) + "<>" + std::to_string(to),
          [=](PzDbEvalGraph& g) { return g.addEdge(from, to, true); }, status, std::move(edges)};
}
EditStep remove(unsigned from, unsigned to, std::vector<std::string> edges,
                Pzen::ErrorStatus status = Pzen::eOk) {
  return {"remove " + std::to_string(from) + ">" + std::to_string(to),
          [=](PzDbEvalGraph& g) { return g.removeEdge(from, to); }, status, std::move(edges)};
}
EditStep removeNode(unsigned id, std::vector<std::string> edges,
                    Pzen::ErrorStatus status = Pzen::eOk) {
  return {"remove node " + std::to_string(id), [=](PzDbEvalGraph& g) { return g.removeNode(id); },
          status, std::move(edges)};
}

// Edges stay in the order they were made, and removal closes the gap. Removing half of a pair
// lowers both counts by one: with 3>1 x1 present, adding 1<>3 gives 3>1 x2 bi and 1>3 x1 bi.
// Removing 1>3 then deletes that half, and 3>1 stays with its own single count and without the bi
// mark. A pair added twice has count 2 on both halves and keeps the mark until the second removal.
// Removing a node drops whole edges whatever their counts.
const EditCase kEditCases[] = {
    {"repeated edge counts its adds",
     2,
     {add(1, 2, {"1>2 x1"}), add(1, 2, {"1>2 x2"}), remove(1, 2, {"1>2 x1"}), remove(1, 2, {}),
      remove(1, 2, {}, Pzen::eFailed)}},
    {"edges to unknown nodes are refused",
     2,
     {add(1, 9, {}, Pzen::eFailed), add(9, 1, {}, Pzen::eFailed), addBoth(1, 9, {}, Pzen::eFailed),
      remove(1, 2, {}, Pzen::eFailed)}},
    {"bidirectional pair goes from either half",
     3,
     {add(1, 3, {"1>3 x1"}), addBoth(1, 2, {"1>3 x1", "1>2 x1 bi", "2>1 x1 bi"}),
      remove(2, 1, {"1>3 x1"})}},
    {"bidirectional pair whose halves lie apart",
     4,
     {add(1, 2, {"1>2 x1"}), addBoth(2, 3, {"1>2 x1", "2>3 x1 bi", "3>2 x1 bi"}),
      add(3, 4, {"1>2 x1", "2>3 x1 bi", "3>2 x1 bi", "3>4 x1"}),
      add(4, 1, {"1>2 x1", "2>3 x1 bi", "3>2 x1 bi", "3>4 x1", "4>1 x1"}),
      remove(3, 2, {"1>2 x1", "3>4 x1", "4>1 x1"})}},
    {"removing one half keeps the partner's own count",
     3,
     {add(3, 1, {"3>1 x1"}), add(1, 2, {"3>1 x1", "1>2 x1"}),
      addBoth(1, 3, {"3>1 x2 bi", "1>2 x1", "1>3 x1 bi"}), remove(1, 3, {"3>1 x1", "1>2 x1"}),
      remove(3, 1, {"1>2 x1"})}},
    {"bidirectional add over an existing edge",
     2,
     {add(1, 2, {"1>2 x1"}), addBoth(1, 2, {"1>2 x2 bi", "2>1 x1 bi"}), remove(2, 1, {"1>2 x1"}),
      remove(1, 2, {})}},
    {"bidirectional pair added twice",
     2,
     {addBoth(1, 2, {"1>2 x1 bi", "2>1 x1 bi"}), addBoth(2, 1, {"1>2 x2 bi", "2>1 x2 bi"}),
      remove(1, 2, {"1>2 x1 bi", "2>1 x1 bi"}), remove(1, 2, {})}},
    {"bidirectional self-loop removes only itself",
     3,
     {add(1, 2, {"1>2 x1"}), addBoth(3, 3, {"1>2 x1", "3>3 x2 bi"}),
      add(2, 3, {"1>2 x1", "3>3 x2 bi", "2>3 x1"}), remove(3, 3, {"1>2 x1", "2>3 x1"})}},
    {"plain self-loop",
     2,
     {add(2, 2, {"2>2 x1"}), add(1, 2, {"2>2 x1", "1>2 x1"}), remove(2, 2, {"1>2 x1"})}},
    {"removing a node drops its edges both ways",
     4,
     {add(1, 2, {"1>2 x1"}), add(2, 3, {"1>2 x1", "2>3 x1"}),
      add(3, 1, {"1>2 x1", "2>3 x1", "3>1 x1"}),
      addBoth(2, 4, {"1>2 x1", "2>3 x1", "3>1 x1", "2>4 x1 bi", "4>2 x1 bi"}),
      add(4, 3, {"1>2 x1", "2>3 x1", "3>1 x1", "2>4 x1 bi", "4>2 x1 bi", "4>3 x1"}),
      removeNode(2, {"3>1 x1", "4>3 x1"}), removeNode(2, {"3>1 x1", "4>3 x1"}, Pzen::eKeyNotFound),
      add(4, 1, {"3>1 x1", "4>3 x1", "4>1 x1"})}},
    {"removing the first node shifts every index",
     3,
     {add(2, 3, {"2>3 x1"}), add(1, 2, {"2>3 x1", "1>2 x1"}),
      addBoth(3, 2, {"2>3 x2 bi", "1>2 x1", "3>2 x1 bi"}),
      removeNode(1, {"2>3 x2 bi", "3>2 x1 bi"}), remove(3, 2, {"2>3 x1"})}},
    {"removing a node with a self-loop",
     2,
     {addBoth(1, 1, {"1>1 x2 bi"}), add(2, 1, {"1>1 x2 bi", "2>1 x1"}), removeNode(1, {})}},
};

TEST_F(EvalGraphTest, EditSequencesKeepTheEdgeTableConsistent) {
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.name);
    // Each case gets a graph of its own, because ids and counts carry over from step to step and
    // would leak into the next case.
    TestDefinitionGraph g;
    g.addNodes(c.nodes);
    for (const EditStep& step : c.steps) {
      SCOPED_TRACE(step.what);
      // These checks are EXPECT, so after a mismatch the remaining steps still run and show
      // whether the table recovers. The two traces name the case and the step in the message.
      EXPECT_EQ(step.edit(*g.graph()), step.status);
      EXPECT_EQ(edgeTableFault(g.impl()), "");
      EXPECT_TRUE(tablesVerify(g.impl()));
      EXPECT_EQ(edgeSummary(g.impl()), step.edges);
    }
  }
}

// ---------------------------------------------------------------------------
// Lookups: after every step of an edit sequence, every query by node id,
// edge ends or node object answers what a scan of the tables in table
// order finds.

// The first record with `nodeId`, -1 when none.
int scanNode(const PzDbEvalGraphImpl& impl, unsigned nodeId) {
  // The scan stops at the first match on purpose. Some cases give two records the same id, and the
  // lookup is then required to answer the one with the lower index.
  for (int i = 0; i < impl.table.nodes().length(); ++i)
    if (impl.table.nodes()[i].nodeId == nodeId)
      return i;
  return -1;
}

// The first edge between those node ids, -1 when none.
int scanEdge(const PzDbEvalGraphImpl& impl, unsigned fromId, unsigned toId) {
  // Ends are compared by node id and not by index, which matters once ids repeat. With records 1,
  // 2, 3 and an edge 3>2, giving record 2 the id 1 makes that edge answer to 1>2, although the
  // first record with id 1 is record 0.
  for (int i = 0; i < impl.table.edges().length(); ++i) {
    const PzDbEvalGraphEdge& edge = impl.table.edges()[i];
    if (impl.table.nodes()[edge.fromIndex].nodeId == fromId &&
        impl.table.nodes()[edge.toIndex].nodeId == toId)
      return i;
  }
  return -1;
}

// The first record holding `node` as the graph keeps it, -1 when none.
int scanRecord(const PzDbEvalGraphImpl& impl, const PzDbEvalExpr* node) {
  for (int i = 0; i < impl.table.nodes().length(); ++i) {
    const PzDbEvalGraphNode& record = impl.table.nodes()[i];
    // A graph in the drawing knows its nodes by object id, a working copy by pointer. Null ids are
    // ruled out first, since two nodes outside a drawing both have one and would otherwise pass
    // for the same node.
    bool same = impl.databaseResident ? !record.id.isNull() && record.id == node->objectId()
                                      : record.object.get() == node;
    if (same)
      return i;
  }
  return -1;
}

// The edges of the record at `index` as the lists must give them: in table
// order, ends as node ids.
std::vector<std::string> scanEdgesOf(const PzDbEvalGraphImpl& impl, int index, bool incoming) {
  std::vector<std::string> texts;
  // Edges are chosen by record index, so when two records share a node id each one is credited
  // only with its own edges. A self-loop appears once in the incoming and once in the outgoing
  // list.
  for (const PzDbEvalGraphEdge& edge : impl.table.edges())
    if ((incoming ? edge.toIndex : edge.fromIndex) == index)
      texts.push_back(std::to_string(impl.table.nodes()[edge.fromIndex].nodeId) + ">" +
                      std::to_string(impl.table.nodes()[edge.toIndex].nodeId));
  return texts;
}

std::vector<std::string> listedEdges(const PzDbEvalGraph& graph, unsigned nodeId, bool incoming,
                                     Pzen::ErrorStatus& status) {
  PzArray<PzDbEvalEdgeInfo*> infos;
  // The status goes out through a parameter because the texts are the return value. The caller of
  // the list functions owns the edge infos, so each is deleted as soon as its ends are read.
  status = incoming ? graph.getIncomingEdges(nodeId, infos) : graph.getOutgoingEdges(nodeId, infos);
  std::vector<std::string> texts;
  for (PzDbEvalEdgeInfo* info : std::as_const(infos)) {
    texts.push_back(std::to_string(info->from()) + ">" + std::to_string(info->to()));
    delete info;
  }
  return texts;
}

void expectNodeQueriesFollowTables(PzDbEvalGraph& graph) {
  const PzDbEvalGraphImpl& impl = *implOf<PzDbEvalGraphImpl>(&graph);
  // The range runs from 0, below the first id handed out, to one past the last, so misses are
  // tested as well as hits. Ids of removed nodes lie in between and have to miss too.
  for (unsigned id = 0; id <= impl.lastNodeId + 1; ++id) {
    SCOPED_TRACE("node id " + std::to_string(id));
    const int index = scanNode(impl, id);
    EXPECT_EQ(impl.table.nodeIndexOf(id), index);
    bool active = false;
    // An unknown id gives eFailed here and from getNode, but eNodeNotInGraph from the two edge
    // lists further down. The difference is part of what is checked.
    EXPECT_EQ(graph.getIsActive(id, active), index >= 0 ? Pzen::eOk : Pzen::eFailed);
    if (index >= 0) {
      EXPECT_EQ(active, impl.table.nodes()[index].activating);
    }
    // A missed scan passes -1 to openNode, which must then give a null pointer. Null is also the
    // answer for a record whose node does not open, so the expected status of getNode depends on
    // this pointer and not on the index.
    const PzSmartPtr<PzDbEvalExpr> expected = impl.openNode(index, PzDb::kForRead);
    EXPECT_EQ(PzDbEvalGraphShadow(&graph).getNode(id, PzDb::kForRead).get(), expected.get());
    PzDbObject* node = nullptr;
    EXPECT_EQ(graph.getNode(id, PzDb::kForRead, node), expected ? Pzen::eOk : Pzen::eFailed);
    EXPECT_EQ(node, expected.get());
    // getNode leaves a node of the drawing open and returns a bare pointer, so it has to be closed
    // here or every pass would add one more open. Nodes of a working copy are not opened through a
    // database.
    if (node && impl.databaseResident)
      (void)node->close();
    for (bool incoming : {true, false}) {
      Pzen::ErrorStatus status = Pzen::eOk;
      std::vector<std::string> listed = listedEdges(graph, id, incoming, status);
      EXPECT_EQ(status, index >= 0 ? Pzen::eOk : Pzen::eNodeNotInGraph);
      EXPECT_EQ(listed,
                index >= 0 ? scanEdgesOf(impl, index, incoming) : std::vector<std::string>{});
    }
  }
}

void expectEdgeQueriesFollowTables(PzDbEvalGraph& graph) {
  const PzDbEvalGraphImpl& impl = *implOf<PzDbEvalGraphImpl>(&graph);
  // Every ordered pair of ids is tried, so the cost grows with the square of the last id. The
  // cases keep their graphs small for that reason.
  for (unsigned from = 0; from <= impl.lastNodeId + 1; ++from) {
    for (unsigned to = 0; to <= impl.lastNodeId + 1; ++to) {
      SCOPED_TRACE("edge " + std::to_string(from) + ">" + std::to_string(to));
      const int index = scanEdge(impl, from, to);
      EXPECT_EQ(impl.table.findEdge(from, to), index);
      PzDbEvalEdgeInfo info;
      // A failed ASSERT leaves only this helper, and the calling test goes on. It guards the reads
      // below, which mean something only when the edge was found.
      ASSERT_EQ(graph.getEdgeInfo(from, to, info), index >= 0 ? Pzen::eOk : Pzen::eFailed);
      if (index >= 0) {
        EXPECT_EQ(info.flags(), impl.table.edges()[index].flags);
        EXPECT_EQ(info.refCount(), impl.table.edges()[index].refCount);
      }
    }
  }
}

// A definition graph, a source graph of three nodes (1>2, 2<>3) to move
// into it, and every node either was given; steps edit graph(), which
// becomes a working copy once one is made.
class LookupScene {
public:
  LookupScene() {
    source.addNodes(3);
    (void)source.graph()->addEdge(1u, 2u);
    (void)source.graph()->addEdge(2u, 3u, true);
  }

  // Steps have to call this each time and not keep the result: once makeWorkingCopy has run, the
  // same call answers the copy, and the definition graph is no longer edited or checked.
  PzDbEvalGraph& graph() const { return copy ? *copy : *definition.graph(); }
  PzDbEvalGraphImpl& impl() const { return *implOf<PzDbEvalGraphImpl>(&graph()); }

  /// A new node: in the drawing for a definition graph, in memory for a
  /// working copy.
  Pzen::ErrorStatus addNode() {
    PzSmartPtr<PzDbTestEvalExpr> node = PzDbTestEvalExpr::create();
    // A graph in the drawing refuses a node without an object id, so the node enters the database
    // before it is offered. A copy that has been posted counts as resident again and takes this
    // path too.
    if (impl().databaseResident)
      (void)definition.database().addPzDbObject(node.get());
    // The extra reference keeps the node alive after it is removed from the graph, so
    // expectRecordLookupsFollowTables can still ask for it and expect no record.
    m_nodes.push_back(node);
    unsigned id = 0;
    return graph().addNode(node.get(), id);
  }
  /// Offers the node of the record at `index` again: its id comes back
  /// and no record is added.
  Pzen::ErrorStatus addRecordAgain(int index) {
    const int count = impl().table.nodes().length();
    // The id and the number of records are read before the node is offered, as the call under test
    // could change both. The index must be that of the first record holding the node, because
    // addNode answers that record's id and a later one would not match.
    const unsigned held = impl().table.nodes()[index].nodeId;
    PzSmartPtr<PzDbEvalExpr> node = impl().openNode(index, PzDb::kForRead);
    if (!node)
      return Pzen::eNullObjectId;
    unsigned id = 0;
    Pzen::ErrorStatus status = graph().addNode(node.get(), id);
    if (impl().databaseResident)
      (void)node->close();
    EXPECT_EQ(id, held);
    EXPECT_EQ(impl().table.nodes().length(), count);
    return status;
  }
  Pzen::ErrorStatus addSource() {
    PzDbEvalIdMap* map = nullptr;
    Pzen::ErrorStatus status = graph().addGraph(source.graph(), map);
    // addGraph hands the map to the caller. On a refusal the pointer is still null, which delete
    // accepts.
    delete map;
    return status;
  }
  Pzen::ErrorStatus makeWorkingCopy() {
    copy = PzSmartPtr<PzDbEvalGraph>(graph().clone());
    return copy ? Pzen::eOk : Pzen::eFailed;
  }
  Pzen::ErrorStatus postCopy() {
    // A copy must have been made by an earlier step, since the pointer is used without a test.
    // Afterwards graph() still answers the same object, which now lives in the drawing.
    PzDbObjectId unused;
    return copy->postInDatabase(unused, &definition.database());
  }
  /// Reads `from`'s DWG data into graph(), cut to `length` bytes (all of
  /// it for -1).
  Pzen::ErrorStatus readDwgOf(PzDbEvalGraph& from, int length = -1) {
    // All data is written to memory before any is read, so a graph can be given its own data
    // although reading replaces its tables.
    PzDbMemoryDwgFiler writer(PzDb::kCopyFiler, &definition.database());
    if (from.dwgOutFields(&writer) != Pzen::eOk)
      return Pzen::eFailed;
    std::vector<std::uint8_t> bytes = writer.bytes();
    // Cutting the bytes makes the reader run out in the middle of the graph. A length beyond the
    // data would pad it with zeros instead, so a case has to choose one that is shorter.
    if (length >= 0)
      bytes.resize(static_cast<std::size_t>(length));
    PzDbMemoryDwgFiler reader =
        PzDbMemoryDwgFiler::fromBytes(bytes, PzDb::kCopyFiler, &definition.database());
    return graph().dwgInFields(&reader);
  }
  Pzen::ErrorStatus readOwnDxf() {
    PzDbAsciiDxfFiler out(&definition.database());
    if (graph().dxfOutFields(&out) != Pzen::eOk)
      return Pzen::eFailed;
    // The text is complete before the second filer starts on it, as with the DWG data, so the
    // graph is not read while it is still being written.
    PzDbAsciiDxfFiler in(out.text(), &definition.database());
    return graph().dxfInFields(&in);
  }
  /// Every node ever given: each must be found at the first record
  /// holding it, or not at all.
  void expectRecordLookupsFollowTables(PzDbEvalGraph& graph) const {
    const PzDbEvalGraphImpl& impl = *implOf<PzDbEvalGraphImpl>(&graph);
    // The candidates come from three places: nodes given by steps, including those removed since,
    // the three nodes the source began with, and whatever the records point to now. The last group
    // brings in the clones of a working copy, which no step ever held. A node listed twice is just
    // checked twice.
    std::vector<PzDbEvalExpr*> known;
    for (const PzSmartPtr<PzDbTestEvalExpr>& node : m_nodes)
      known.push_back(node.get());
    for (unsigned id = 1; id <= 3; ++id)
      known.push_back(source.node(id));
    for (const PzDbEvalGraphNode& record : impl.table.nodes())
      if (record.object)
        known.push_back(record.object.get());
    for (std::size_t k = 0; k < known.size(); ++k) {
      SCOPED_TRACE("known node " + std::to_string(k));
      EXPECT_EQ(impl.recordIndexOf(known[k]), scanRecord(impl, known[k]));
    }
  }
  void expectLookupsFollowTables() const {
    // The source is checked after every step as well. Until it is moved in it must answer as
    // before, and afterwards it must have forgotten its old nodes.
    for (PzDbEvalGraph* checked : {&graph(), source.graph()}) {
      SCOPED_TRACE(checked == source.graph() ? "source graph" : "edited graph");
      expectNodeQueriesFollowTables(*checked);
      expectEdgeQueriesFollowTables(*checked);
      expectRecordLookupsFollowTables(*checked);
    }
  }

  TestDefinitionGraph definition;
  TestDefinitionGraph source;
  // Members are destroyed in reverse order, so the nodes and this copy are released before the two
  // fixtures with their databases.
  PzSmartPtr<PzDbEvalGraph> copy;

private:
  std::vector<PzSmartPtr<PzDbTestEvalExpr>> m_nodes;
};

struct LookupStep {
  std::string what;
  std::function<Pzen::ErrorStatus(LookupScene&)> edit;
  Pzen::ErrorStatus status = Pzen::eOk;
};

LookupStep nodes(int count) {
  return {"add " + std::to_string(count) + " nodes", [=](LookupScene& s) {
            Pzen::ErrorStatus status = Pzen::eOk;
            // The loop stops at the first failure, so the failing status is returned and not
            // covered by a later success.
            for (int i = 0; i < count && status == Pzen::eOk; ++i)
              status = s.addNode();
            return status;
          }};
}
LookupStep edge(unsigned from, unsigned to, Pzen::ErrorStatus status = Pzen::eOk) {
  return {"add " + std::to_string(from) + ">" + std::to_string(to),
          [=](LookupScene& s) { return s.graph().addEdge(from, to); }, status};
}
LookupStep pair(unsigned from, unsigned to) {
  return {"add " + std::to_string(from) + "<>" + std::to_string(to),
          [=](LookupScene& s) { return s.graph().addEdge(from, to, true); }};
}
LookupStep dropEdge(unsigned from, unsigned to, Pzen::ErrorStatus status = Pzen::eOk) {
  return {"remove " + std::to_string(from) + ">" + std::to_string(to),
          [=](LookupScene& s) { return s.graph().removeEdge(from, to); }, status};
}
LookupStep dropNode(unsigned id, Pzen::ErrorStatus status = Pzen::eOk) {
  return {"remove node " + std::to_string(id),
          [=](LookupScene& s) { return s.graph().removeNode(id); }, status};
}
// This takes a record index and not an id, and indexes move when a node is removed. After nodes 1
// to 4 lose node 1, index 1 holds node 3.
LookupStep again(int index) {
  return {"add the node of record " + std::to_string(index) + " again",
          [=](LookupScene& s) { return s.addRecordAgain(index); }};
}
LookupStep activate(std::vector<unsigned> ids) {
  return {"activate", [=](LookupScene& s) {
            PzArray<unsigned> start;
            for (unsigned id : ids)
              start.append(id);
            return s.graph().activate(start);
          }};
}
LookupStep renumber(int index, unsigned id) {
  return {"give record " + std::to_string(index) + " id " + std::to_string(id),
          [=](LookupScene& s) {
            // The id is written straight into the table to get a repeated id, which addNode does
            // not produce because its ids only rise. The queries that follow show whether the
            // lookups notice a change made through editNodes().
            s.impl().table.editNodes()[index].nodeId = id;
            return Pzen::eOk;
          }};
}
// Makes record `index` hold the node of record `like` as well.
LookupStep shareNode(int index, int like) {
  return {"make record " + std::to_string(index) + " hold the node of record " +
              std::to_string(like),
          [=](LookupScene& s) {
            // The model is copied before editNodes() is called, so it does not depend on a
            // reference into the array that is about to be opened for changes. Both the object id
            // and the pointer are carried over, which lets the same step serve a definition graph
            // and a working copy.
            PzDbEvalGraphNode model = s.impl().table.nodes()[like];
            PzDbEvalGraphNode& record = s.impl().table.editNodes()[index];
            record.id = model.id;
            record.object = model.object;
            return Pzen::eOk;
          }};
}
// Gives edge `index` the ends of edge `like`, so that one pair of node ids
// has two edges, and relinks the lists.
LookupStep repeatEdge(int index, int like) {
  return {"make edge " + std::to_string(index) + " repeat edge " + std::to_string(like),
          [=](LookupScene& s) {
            PzDbEvalGraphEdge model = s.impl().table.edges()[like];
            PzDbEvalGraphEdge& edge = s.impl().table.editEdges()[index];
            edge.fromIndex = model.fromIndex;
            edge.toIndex = model.toIndex;
            // A count that differs from the first edge's tells the two edges apart, so a query
            // answering the wrong one fails on refCount. In the case that uses it, the first
            // removal of 1>2 deletes the edge with count 1 and the second only lowers this 5 to 4.
            edge.refCount = 5;
            s.impl().table.rebuildEdgeLists();
            return Pzen::eOk;
          }};
}
LookupStep step(std::string what, std::function<Pzen::ErrorStatus(LookupScene&)> edit,
                Pzen::ErrorStatus status = Pzen::eOk) {
  return {std::move(what), std::move(edit), status};
}

struct LookupCase {
  // The steps run in order on one LookupScene, and each relies on the state the earlier ones left.
  // Ids and indexes in a step have to be worked out from the start of its case.
  std::string name;
  std::vector<LookupStep> steps;
};

// Every case changes the tables in one way that could leave a lookup stale. In the edge removal
// case, 1<>3 laid over 3>1 x1 gives 3>1 x2. Dropping 3>1 once leaves it at 1 and deletes 1>3, so
// dropping 1>3 then fails and 3>1 can be dropped once more. For nodes held twice, three records
// hold A, B, A and then B, B, A. Removing node id 2 leaves B, A, so B must be found at 0 and A at
// 1.
const LookupCase kLookupCases[] = {
    {"appends extend the lookups",
     {nodes(3), edge(1, 2), pair(2, 3), edge(1, 2), again(1), edge(3, 3), nodes(2), edge(5, 1),
      edge(6, 1, Pzen::eFailed), again(4), activate({1})}},
    {"removing a node moves every later record",
     {nodes(4), edge(1, 2), edge(3, 4), edge(4, 1), pair(2, 3), activate({4}), dropNode(1),
      edge(2, 4), again(1), nodes(1), dropNode(3), again(2), edge(5, 2),
      dropNode(1, Pzen::eKeyNotFound), activate({5})}},
    {"removing an edge moves every later edge",
     {nodes(3), edge(1, 2), edge(2, 3), edge(3, 1), pair(1, 3), dropEdge(1, 2), dropEdge(3, 1),
      dropEdge(1, 3, Pzen::eFailed), dropEdge(3, 1), edge(1, 2), dropEdge(2, 3)}},
    {"a repeated pair of ends answers its first edge",
     {nodes(3), edge(1, 2), edge(2, 3), edge(3, 1), repeatEdge(1, 0), dropEdge(1, 2),
      dropEdge(1, 2), edge(1, 2), edge(2, 3), dropEdge(2, 3), dropEdge(2, 3, Pzen::eFailed)}},
    {"a repeated node id answers its first record",
     {nodes(3), edge(1, 3), edge(3, 2), renumber(2, 1), edge(1, 2), renumber(0, 3), again(1),
      dropNode(3), dropNode(1), edge(1, 2, Pzen::eFailed)}},
    {"a node held twice is found at its first record",
     {nodes(3), shareNode(2, 0), again(0), shareNode(0, 1), again(0), dropNode(2), nodes(1),
      again(2)}},
    {"a node held twice in a working copy is found at its first record",
     {nodes(3), step("make a working copy", [](LookupScene& s) { return s.makeWorkingCopy(); }),
      shareNode(2, 0), again(0), shareNode(0, 1), again(0), dropNode(2), nodes(1), again(2)}},
    {"readers replace the tables",
     {nodes(3), edge(1, 2), pair(2, 3), activate({1}),
      step("read its own DWG data", [](LookupScene& s) { return s.readDwgOf(s.graph()); }),
      again(2), edge(3, 1), dropEdge(1, 2),
      step("read its own DXF data", [](LookupScene& s) { return s.readOwnDxf(); }), again(0),
      edge(1, 2), dropNode(2),
      step("read the source's DWG data",
           [](LookupScene& s) { return s.readDwgOf(*s.source.graph()); }),
      again(2), edge(3, 1),
      step(
          "refuse truncated DWG data", [](LookupScene& s) { return s.readDwgOf(s.graph(), 40); },
          Pzen::eFilerError),
      nodes(1), edge(4, 4)}},
    {"moving a graph in fills one graph and empties the other",
     {nodes(2), edge(1, 2),
      step("move the source in", [](LookupScene& s) { return s.addSource(); }), edge(2, 3),
      again(3), dropNode(1), again(2), edge(4, 5), dropEdge(3, 4),
      step("add a node to the source",
           [](LookupScene& s) {
             // The source had ids 1 to 3 and is empty after the move. Getting 4 shows that its
             // counter survived, since an empty table alone would suggest 1.
             unsigned id = s.source.addNode();
             return id == 4 ? Pzen::eOk : Pzen::eFailed;
           }),
      step("add an edge to the source",
           [](LookupScene& s) { return s.source.graph()->addEdge(4u, 4u); })}},
    {"emptied tables answer nothing",
     {nodes(2), edge(1, 2), activate({1}),
      step("clear the tables",
           [](LookupScene& s) {
             // Clearing drops nodes and edges but not the id counter: after two nodes the next one
             // gets id 3, which the edge 3>3 at the end of this case depends on.
             s.impl().clearTables();
             return Pzen::eOk;
           }),
      edge(1, 2, Pzen::eFailed), nodes(1), edge(3, 3)}},
    {"a working copy has lookups of its own",
     {nodes(3), edge(1, 2), pair(2, 3), activate({1}),
      step("make a working copy", [](LookupScene& s) { return s.makeWorkingCopy(); }), again(0),
      again(2), nodes(1), edge(4, 1), dropNode(1), again(0), dropEdge(3, 2), edge(2, 4),
      step("post the copy", [](LookupScene& s) { return s.postCopy(); }), again(1), nodes(1),
      edge(5, 2), dropNode(2), again(0)}},
};

TEST(EvalGraphLookups, EveryQueryFindsWhatAScanOfTheTablesFinds) {
  for (const LookupCase& c : kLookupCases) {
    SCOPED_TRACE(c.name);
    LookupScene scene;
    // The untouched scene is checked first, with an empty definition graph and a filled source, so
    // a fault that is there from the start is not blamed on the first step.
    scene.expectLookupsFollowTables();
    for (const LookupStep& s : c.steps) {
      SCOPED_TRACE(s.what);
      // A step with the wrong status ends the whole test, because the ids and indexes of all later
      // steps assume that it worked as written.
      ASSERT_EQ(s.edit(scene), s.status);
      scene.expectLookupsFollowTables();
    }
  }
}

// ---------------------------------------------------------------------------
// Notifications

using EvalGraphNotifications = EvalGraphTest;

TEST_F(EvalGraphNotifications, EdgesNotifySourceThenTarget) {
  fixture.addNodes(3);
  takeLog();
  ASSERT_EQ(graph()->addEdge(1u, 2u), Pzen::eOk);
  EXPECT_EQ(takeLog(), (Log{"1 edgeAdded 1>2", "2 edgeAdded 1>2"}));
  ASSERT_EQ(graph()->addEdge(1u, 2u), Pzen::eOk); // a raised count notifies too
  EXPECT_EQ(takeLog(), (Log{"1 edgeAdded 1>2", "2 edgeAdded 1>2"}));
  ASSERT_EQ(graph()->addEdge(2u, 3u, true), Pzen::eOk);
  // One call announces both halves. Node 2 is told first each time, even for 3<>2 where it is the
  // target, so the order of the calls follows the arguments of addEdge and not the direction of
  // the half.
  EXPECT_EQ(takeLog(),
            (Log{"2 edgeAdded 2<>3", "3 edgeAdded 2<>3", "2 edgeAdded 3<>2", "3 edgeAdded 3<>2"}));
  ASSERT_EQ(graph()->removeEdge(1u, 2u), Pzen::eOk); // the edge stays with a lower count
  // A removal tells each end only the id of the other end, so a node can't see from the call
  // whether the edge is gone or just has a lower count.
  EXPECT_EQ(takeLog(), (Log{"1 edgeRemoved 2", "2 edgeRemoved 1"}));
  ASSERT_EQ(graph()->removeEdge(3u, 2u), Pzen::eOk);
  // The second half is deleted along with the first but is not announced separately: there is one
  // call for each end, starting with the source of the half that was named.
  EXPECT_EQ(takeLog(), (Log{"3 edgeRemoved 2", "2 edgeRemoved 3"}));
  EXPECT_EQ(graph()->removeEdge(3u, 2u), Pzen::eFailed);
  EXPECT_TRUE(takeLog().empty());
}

TEST_F(EvalGraphNotifications, RemoveNodeTellsNeighboursFromTheLastEdgeBack) {
  fixture.addNodes(4);
  ASSERT_EQ(graph()->addEdge(1u, 2u), Pzen::eOk);
  ASSERT_EQ(graph()->addEdge(2u, 3u), Pzen::eOk);
  ASSERT_EQ(graph()->addEdge(4u, 2u), Pzen::eOk);
  ASSERT_EQ(graph()->addEdge(1u, 3u), Pzen::eOk);
  takeLog();
  ASSERT_EQ(graph()->removeNode(2u), Pzen::eOk);
  // The edges in table order are 1>2, 2>3, 4>2 and 1>3. Walking them backwards, 1>3 does not touch
  // node 2, and the others give the neighbours 4, 3 and 1. The removed node hears of it last,
  // after all its neighbours.
  EXPECT_EQ(takeLog(), (Log{"4 nodeRemoved 2", "3 nodeRemoved 2", "1 nodeRemoved 2", "2 removed"}));
}

// ---------------------------------------------------------------------------
// Edge queries

using EvalGraphEdges = EvalGraphTest;

std::vector<std::string> infoTexts(PzArray<PzDbEvalEdgeInfo*>& infos) {
  std::vector<std::string> texts;
  for (PzDbEvalEdgeInfo* info : std::as_const(infos)) {
    // The f is followed by the flags as a plain number and the x by the count, so one string
    // comparison covers the whole edge info.
    texts.push_back(std::to_string(info->from()) + ">" + std::to_string(info->to()) + " f" +
                    std::to_string(info->flags()) + " x" + std::to_string(info->refCount()));
    delete info;
  }
  // The pointers are dangling after the loop. Emptying the array lets the test pass it to the next
  // query without finding or deleting them again.
  infos.removeAll();
  return texts;
}

TEST_F(EvalGraphEdges, ListsFollowTheNodesLists) {
  PzArray<PzDbEvalEdgeInfo*> infos;
  EXPECT_EQ(graph()->getIncomingEdges(1u, infos), Pzen::eNodeNotInGraph); // no nodes
  fixture.addNodes(3);
  EXPECT_EQ(graph()->getOutgoingEdges(1u, infos), Pzen::eOk); // no edges
  EXPECT_EQ(infos.length(), 0);
  ASSERT_EQ(graph()->addEdge(2u, 1u), Pzen::eOk);
  ASSERT_EQ(graph()->addEdge(1u, 3u, true), Pzen::eOk);
  ASSERT_EQ(graph()->addEdge(1u, 2u), Pzen::eOk);
  ASSERT_EQ(graph()->addEdge(1u, 2u), Pzen::eOk);
  EXPECT_EQ(graph()->getOutgoingEdges(9u, infos), Pzen::eNodeNotInGraph);
  EXPECT_EQ(graph()->getOutgoingEdges(1u, infos), Pzen::eOk);
  // The list keeps the order in which the edges were made. The second add of 1>2 raised the count
  // of its one record, so there are two entries and not three.
  EXPECT_EQ(infoTexts(infos), (std::vector<std::string>{"1>3 f4 x1", "1>2 f0 x2"}));
  EXPECT_EQ(graph()->getIncomingEdges(1u, infos), Pzen::eOk);
  EXPECT_EQ(infoTexts(infos), (std::vector<std::string>{"2>1 f0 x1", "3>1 f4 x1"}));
}

TEST_F(EvalGraphEdges, EdgeInfoAnswersFlagsAndCount) {
  fixture.addNodes(3);
  ASSERT_EQ(graph()->addEdge(1u, 2u, true), Pzen::eOk);
  PzDbEvalEdgeInfo info;
  EXPECT_EQ(graph()->getEdgeInfo(1u, 3u, info), Pzen::eFailed);
  ASSERT_EQ(graph()->getEdgeInfo(2u, 1u, info), Pzen::eOk);
  EXPECT_EQ(info.from(), 2u);
  EXPECT_EQ(info.to(), 1u);
  EXPECT_TRUE(info.isBidirectional());
  EXPECT_FALSE(info.isBlocked());
  EXPECT_EQ(info.refCount(), 1);
  ASSERT_EQ(graph()->activate(PzArray<unsigned>{1}), Pzen::eOk);
  ASSERT_EQ(graph()->getEdgeInfo(2u, 1u, info), Pzen::eOk);
  // Activation from node 1 went over 1>2, which blocks the opposite half. The info filled in
  // before the activation would not show this, as it is a copy taken at the time of the call, so
  // it is fetched again.
  EXPECT_TRUE(info.isBlocked());
  // Records are equal when their ends agree.
  EXPECT_EQ(PzDbEvalEdgeInfo(2, 1, 0, 5), info);
  // The ids are the same two but the other way round, so direction counts in the comparison, while
  // flags and count do not.
  EXPECT_FALSE(PzDbEvalEdgeInfo(1, 2, 6, 1) == info);
}

TEST_F(EvalGraphEdges, GetNodeOpensTheDefinitionNode) {
  fixture.addNodes(2);
  PzDbObject* node = nullptr;
  EXPECT_EQ(graph()->getNode(5u, PzDb::kForRead, node), Pzen::eFailed);
  EXPECT_EQ(node, nullptr);
  // The count is read beforehand because the fixture may hold the node open already. Only the
  // increase by one belongs to getNode.
  int opens = fixture.node(2)->openCount();
  ASSERT_EQ(graph()->getNode(2u, PzDb::kForWrite, node), Pzen::eOk);
  EXPECT_EQ(node, fixture.node(2));
  EXPECT_EQ(node->openCount(), opens + 1);
  (void)node->close();
  ASSERT_EQ(fixture.node(1)->erase(), Pzen::eOk);
  EXPECT_EQ(graph()->getNode(1u, PzDb::kForRead, node), Pzen::eFailed);
  // The variable still held node 2 from the call before, so null here shows that a failing getNode
  // resets it. The erased node keeps its record; it just no longer opens.
  EXPECT_EQ(node, nullptr);
}

// ---------------------------------------------------------------------------
// Activation

struct ActivationCase {
  std::string name;
  int nodes;
  // These are added before the bidirectional ones, and the walk follows each node's edges in that
  // order, so the position in the lists decides the expected order.
  std::vector<std::pair<unsigned, unsigned>> edges;
  std::vector<std::pair<unsigned, unsigned>> bidirectional;
  std::vector<unsigned> start;
  Pzen::ErrorStatus status;
  // Nodes reached by the walk are in here along with the requested ones. It stays empty when the
  // call fails.
  std::vector<unsigned> order;
  std::vector<std::string> edgesAfter;
};

// The walk takes nodes from a queue that starts with the requested ids. In the first case node 1
// adds 2 and 4, then node 2 adds 3, which gives 1, 2, 4, 3. Going from 1 to 4 blocks 4>1, so the
// pair is used in one direction only. In the second case the start is 4, so 4>1 is used and 1>4 is
// the blocked half. A node reached again, such as 4 in the diamond, is not added twice, but a
// repeat in the request itself is kept.
const ActivationCase kActivationCases[] = {
    {"breadth first over a bidirectional pair",
     4,
     {{1, 2}, {2, 3}},
     {{1, 4}},
     {1},
     Pzen::eOk,
     {1, 2, 4, 3},
     {"1>2 x1", "2>3 x1", "1>4 x1 bi", "4>1 x1 bi blocked"}},
    {"a pair is followed the way it is first met",
     4,
     {{1, 2}},
     {{4, 1}},
     {4},
     Pzen::eOk,
     {4, 1, 2},
     {"1>2 x1", "4>1 x1 bi", "1>4 x1 bi blocked"}},
    {"each node once in a diamond and a cycle",
     4,
     {{1, 2}, {1, 3}, {2, 4}, {3, 4}, {4, 1}},
     {},
     {1},
     Pzen::eOk,
     {1, 2, 3, 4},
     {"1>2 x1", "1>3 x1", "2>4 x1", "3>4 x1", "4>1 x1"}},
    {"requested nodes come first",
     3,
     {{1, 2}, {2, 3}},
     {},
     {3, 1},
     Pzen::eOk,
     {3, 1, 2},
     {"1>2 x1", "2>3 x1"}},
    {"an id listed twice is listed twice",
     2,
     {{1, 2}},
     {},
     {1, 1},
     Pzen::eOk,
     {1, 1, 2},
     {"1>2 x1"}},
    {"an unknown id resets everything",
     2,
     {},
     {{1, 2}},
     {1, 9},
     Pzen::eFailed,
     {},
     {"1>2 x1 bi", "2>1 x1 bi"}},
    {"an empty list activates nothing", 2, {{1, 2}}, {}, {}, Pzen::eOk, {}, {"1>2 x1"}},
};

TEST_F(EvalGraphTest, ActivationOrder) {
  for (const ActivationCase& c : kActivationCases) {
    SCOPED_TRACE(c.name);
    TestDefinitionGraph g;
    g.addNodes(c.nodes);
    for (auto [from, to] : c.edges)
      ASSERT_EQ(g.graph()->addEdge(from, to), Pzen::eOk);
    for (auto [from, to] : c.bidirectional)
      ASSERT_EQ(g.graph()->addEdge(from, to, true), Pzen::eOk);
    // A first activation leaves state behind that the next one resets.
    ASSERT_EQ(g.graph()->activate(PzArray<unsigned>{2}), Pzen::eOk);
    PzArray<unsigned> start;
    for (unsigned id : c.start)
      start.append(id);
    PzArray<unsigned> activated;
    // For the unknown id, the activation of node 2 just before went over 2>1 and blocked 1>2. The
    // expected edges show no block, so even the failing call clears what the last one left.
    EXPECT_EQ(g.graph()->activate(start, &activated), c.status);
    EXPECT_EQ(std::vector<unsigned>(activated.begin(), activated.end()), c.order);
    EXPECT_EQ(edgeSummary(g.impl()), c.edgesAfter);
    for (unsigned id = 1; id <= static_cast<unsigned>(c.nodes); ++id) {
      // Starting from true means a call that did not write its answer would fail for every node
      // that was not requested.
      bool active = true;
      ASSERT_EQ(g.graph()->getIsActive(id, active), Pzen::eOk);
      // Active means requested, not reached. In the diamond all four nodes are in the order, but
      // only node 1 answers true.
      bool requested =
          c.status == Pzen::eOk && std::find(c.start.begin(), c.start.end(), id) != c.start.end();
      EXPECT_EQ(active, requested) << "node " << id;
    }
  }
}

TEST_F(EvalGraphTest, GetIsActiveOfUnknownNode) {
  bool active = true;
  EXPECT_EQ(graph()->getIsActive(1u, active), Pzen::eFailed);
  fixture.addNodes(1);
  EXPECT_EQ(graph()->getIsActive(2u, active), Pzen::eFailed);
  // The failed calls must leave the variable as it was.
  EXPECT_TRUE(active);
}

// ---------------------------------------------------------------------------
// Evaluation

using EvalGraphEvaluation = EvalGraphTest;

TEST_F(EvalGraphEvaluation, StartEvaluateInActivationOrderEnd) {
  fixture.addNodes(3);
  ASSERT_EQ(graph()->addEdge(3u, 1u), Pzen::eOk);
  ASSERT_EQ(graph()->activate(PzArray<unsigned>{3}), Pzen::eOk);
  takeLog();
  PzStaticRxObject<PzDbEvalContext> context;
  EXPECT_EQ(graph()->evaluate(&context), Pzen::eOk);
  // Start and end go to every node in table order, even to node 2, which the walk never reaches,
  // and only eval follows the activation order. The number after start and end is 1 for a
  // requested node and 0 for the others, so node 1 gets 0 although it is evaluated.
  EXPECT_EQ(takeLog(), (Log{"1 start 0", "2 start 0", "3 start 1", "3 eval", "1 eval", "1 end 0",
                            "2 end 0", "3 end 1"}));
  EXPECT_EQ(fixture.node(1)->lastContext(), &context);
  EXPECT_EQ(fixture.node(2)->evaluations(), 0);
}

TEST_F(EvalGraphEvaluation, AFailingNodeAbortsTheEvaluation) {
  fixture.addNode();
  // The argument is the status this node gives back from its evaluation, so the run breaks at the
  // second of three nodes.
  fixture.addNode(Pzen::eInvalidInput);
  fixture.addNode();
  ASSERT_EQ(graph()->addEdge(1u, 2u), Pzen::eOk);
  ASSERT_EQ(graph()->addEdge(2u, 3u), Pzen::eOk);
  takeLog();
  PzArray<unsigned> start{1};
  // The caller gets eFailed and not the node's own eInvalidInput.
  EXPECT_EQ(graph()->evaluate(nullptr, &start), Pzen::eFailed);
  // Abort takes the place of end and goes to every node, including 3, which was started but not
  // evaluated. A node that set something up in start can therefore count on one closing call
  // either way.
  EXPECT_EQ(takeLog(), (Log{"1 start 1", "2 start 0", "3 start 0", "1 eval", "2 eval", "1 abort 1",
                            "2 abort 0", "3 abort 0"}));
  EXPECT_EQ(fixture.node(3)->evaluations(), 0);
}

TEST_F(EvalGraphEvaluation, EvaluateWithIds) {
  fixture.addNodes(2);
  ASSERT_EQ(graph()->addEdge(1u, 2u), Pzen::eOk);
  ASSERT_EQ(graph()->activate(PzArray<unsigned>{1}), Pzen::eOk);
  takeLog();
  // No ids: the activation is reset and nothing is evaluated.
  EXPECT_EQ(graph()->evaluate(nullptr, nullptr), Pzen::eOk);
  EXPECT_TRUE(takeLog().empty());
  EXPECT_EQ(graph()->evaluate(), Pzen::eOk);
  // The stored activation is now empty, so each node gets start and end with 0 and there is no
  // eval. A surviving activation would have given 1 start 1 and two evals.
  EXPECT_EQ(takeLog(), (Log{"1 start 0", "2 start 0", "1 end 0", "2 end 0"}));
  // An unknown id evaluates nothing.
  PzArray<unsigned> unknown{1, 7};
  EXPECT_EQ(graph()->evaluate(nullptr, &unknown), Pzen::eFailed);
  EXPECT_TRUE(takeLog().empty());
  // An empty list still sends start and end to every node.
  PzArray<unsigned> none;
  EXPECT_EQ(graph()->evaluate(nullptr, &none), Pzen::eOk);
  EXPECT_EQ(takeLog(), (Log{"1 start 0", "2 start 0", "1 end 0", "2 end 0"}));
  // An id listed twice is evaluated twice.
  PzArray<unsigned> twice{2, 2};
  EXPECT_EQ(graph()->evaluate(nullptr, &twice), Pzen::eOk);
  // Only the evaluation is repeated. Start and end are sent once for each node in the graph,
  // however often it is listed.
  EXPECT_EQ(takeLog(), (Log{"1 start 0", "2 start 1", "2 eval", "2 eval", "1 end 0", "2 end 1"}));
}

TEST_F(EvalGraphEvaluation, RemovingANodeEndsTheActivation) {
  // The active list holds node indexes; after a removal they name other
  // nodes or none.
  fixture.addNodes(3);
  ASSERT_EQ(graph()->addEdge(1u, 2u), Pzen::eOk);
  ASSERT_EQ(graph()->addEdge(2u, 3u), Pzen::eOk);
  ASSERT_EQ(graph()->activate(PzArray<unsigned>{1}), Pzen::eOk);
  // The activation stored the indexes 0, 1 and 2. With node 1 gone, 0 and 1 would name nodes 2 and
  // 3, and 2 would lie past the end, so a list that was kept would evaluate nodes nobody asked
  // for.
  ASSERT_EQ(graph()->removeNode(1u), Pzen::eOk);
  takeLog();
  EXPECT_EQ(graph()->evaluate(), Pzen::eOk);
  EXPECT_EQ(takeLog(), (Log{"2 start 0", "3 start 0", "2 end 0", "3 end 0"}));
}

TEST_F(EvalGraphEvaluation, ActiveEntriesOutOfRangeAreSkipped) {
  fixture.addNodes(2);
  ASSERT_EQ(graph()->activate(PzArray<unsigned>{2}), Pzen::eOk);
  // The two nodes have indexes 0 and 1, so 5 lies past the end and -1 before the start. The valid
  // entry for node 2 in front of them must still be evaluated.
  impl().activeList.append(5);
  impl().activeList.append(-1);
  takeLog();
  EXPECT_EQ(graph()->evaluate(), Pzen::eOk);
  EXPECT_EQ(takeLog(), (Log{"1 start 0", "2 start 1", "2 eval", "1 end 0", "2 end 1"}));
}

TEST_F(EvalGraphEvaluation, NodesThatDoNotOpenAreSkipped) {
  fixture.addNodes(2);
  ASSERT_EQ(graph()->addEdge(1u, 2u), Pzen::eOk);
  ASSERT_EQ(fixture.node(2)->erase(), Pzen::eOk);
  takeLog();
  PzArray<unsigned> start{1};
  EXPECT_EQ(graph()->evaluate(nullptr, &start), Pzen::eOk);
  // The erased node gets no call of any kind, and its failure to open does not count as a failed
  // evaluation: node 1 runs to its end and the result is eOk.
  EXPECT_EQ(takeLog(), (Log{"1 start 1", "1 eval", "1 end 1"}));
}

// ---------------------------------------------------------------------------
// Moving one graph into another

using EvalGraphAddGraph = EvalGraphTest;

TEST_F(EvalGraphAddGraph, MovedNodesGetFreshIdsAndTheSourceKeepsItsLastId) {
  fixture.addNodes(3);
  ASSERT_EQ(graph()->addEdge(1u, 2u), Pzen::eOk);
  TestDefinitionGraph source;
  source.addNodes(9);
  // The removals leave ids 2, 5 and 9, with gaps, so new ids can't be old ones plus a fixed
  // amount. The target's counter is at 3, and the nodes become 4, 5 and 6 in table order, where 5
  // happens to keep its number.
  for (unsigned id : {1u, 3u, 4u, 6u, 7u, 8u})
    ASSERT_EQ(source.graph()->removeNode(id), Pzen::eOk);
  ASSERT_EQ(source.graph()->addEdge(2u, 5u), Pzen::eOk);
  ASSERT_EQ(source.graph()->addEdge(5u, 9u, true), Pzen::eOk);
  takeLog();

  PzDbEvalIdMap* map = nullptr;
  ASSERT_EQ(graph()->addGraph(source.graph(), map), Pzen::eOk);
  // The caller owns the map. It is wrapped before the next check, which may leave the test early.
  std::unique_ptr<PzDbEvalIdMap> owned(map);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->find(2), 4u);
  EXPECT_EQ(map->find(5), 5u);
  EXPECT_EQ(map->find(9), 6u);
  // Node 1 was removed from the source before the move, so it has no entry, and find answers 0,
  // which is no node's id in a graph.
  EXPECT_EQ(map->find(1), 0u);
  // Each node reports movedFrom with its old id and movedInto with its new one. The remapped calls
  // come only after the last node has moved, when every new id is known, so a node can translate
  // ids of nodes that were moved after it.
  EXPECT_EQ(takeLog(),
            (Log{"2 movedFrom", "4 movedInto", "5 movedFrom", "5 movedInto", "9 movedFrom",
                 "6 movedInto", "4 remapped 2>4", "5 remapped 5>5", "6 remapped 9>6"}));

  EXPECT_EQ(allNodes(), (std::vector<unsigned>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(edgeTableFault(impl()), "");
  EXPECT_TRUE(tablesVerify(impl()));
  // The moved edges follow the target's own edge, with counts and the bidirectional mark kept and
  // the ends changed to the new ids.
  EXPECT_EQ(edgeSummary(impl()),
            (std::vector<std::string>{"1>2 x1", "4>5 x1", "5>6 x1 bi", "6>5 x1 bi"}));
  // The source fixture still finds the node under its old number 9, while the node itself already
  // carries id 6 and the target as its owner.
  EXPECT_EQ(source.node(9)->nodeId(), 6u);
  EXPECT_EQ(source.node(9)->ownerId(), graph()->objectId());
  PzDbObject* moved = nullptr;
  ASSERT_EQ(graph()->getNode(6u, PzDb::kForRead, moved), Pzen::eOk);
  EXPECT_EQ(moved, source.node(9));
  (void)moved->close();

  // The source is empty but hands out no id it used before.
  EXPECT_EQ(source.impl().table.nodes().length(), 0);
  EXPECT_EQ(source.impl().table.edges().length(), 0);
  EXPECT_EQ(source.addNode(), 10u);
}

TEST_F(EvalGraphAddGraph, RefusedSourcesChangeNothing) {
  fixture.addNodes(2);
  TestDefinitionGraph source;
  source.addNodes(2);
  ASSERT_EQ(source.node(2)->erase(), Pzen::eOk);
  PzDbEvalIdMap* map = nullptr;
  // One node that does not open is enough to refuse the whole source. Node 1 could have been moved
  // but stays where it is, so there is no half-finished move to undo.
  EXPECT_EQ(graph()->addGraph(source.graph(), map), Pzen::eInvalidInput);
  EXPECT_EQ(graph()->addGraph(graph(), map), Pzen::eInvalidInput);
  EXPECT_EQ(graph()->addGraph(nullptr, map), Pzen::eInvalidInput);
  EXPECT_EQ(map, nullptr);
  EXPECT_EQ(allNodes(), (std::vector<unsigned>{1, 2}));
  EXPECT_EQ(source.impl().table.nodes().length(), 2);
  EXPECT_EQ(source.node(1)->nodeId(), 1u);
}

// ---------------------------------------------------------------------------
// Working copies

class EvalGraphWorkingCopy : public EvalGraphTest {
protected:
  void SetUp() override {
    EvalGraphTest::SetUp();
    fixture.addNodes(3);
    ASSERT_EQ(graph()->addEdge(1u, 2u), Pzen::eOk);
    ASSERT_EQ(graph()->addEdge(2u, 3u, true), Pzen::eOk);
    // Walking from node 1 goes over 2>3 and blocks 3>2. Comparing edge summaries with the copy
    // therefore covers the blocked mark as well as ends and counts.
    ASSERT_EQ(graph()->activate(PzArray<unsigned>{1}), Pzen::eOk);
  }
  static PzSmartPtr<PzDbEvalGraph> copyOf(const PzDbEvalGraph* source) {
    return PzSmartPtr<PzDbEvalGraph>(source->clone());
  }
  static PzDbTestEvalExpr* nodeOf(const PzDbEvalGraph* graph, unsigned id) {
    const PzDbEvalGraphImpl& impl = *implOf<PzDbEvalGraphImpl>(graph);
    // The record is read directly, without opening anything. This works only for a working copy,
    // where records hold pointers, and only for an id that exists, since a missed lookup would
    // give index -1.
    return dynamic_cast<PzDbTestEvalExpr*>(
        impl.table.nodes()[impl.table.nodeIndexOf(id)].object.get());
  }
};

TEST_F(EvalGraphWorkingCopy, NodesAreClonesThatLeadToTheCopy) {
  takeLog();
  PzSmartPtr<PzDbEvalGraph> copy = copyOf(graph());
  ASSERT_TRUE(copy);
  EXPECT_EQ(takeLog(), (Log{"1 copied", "2 copied", "3 copied"}));
  PzDbEvalGraphImpl& copied = *implOf<PzDbEvalGraphImpl>(copy.get());
  EXPECT_FALSE(copied.databaseResident);
  EXPECT_TRUE(copy->objectId().isNull());
  EXPECT_EQ(copied.lastNodeId, 3u);
  EXPECT_EQ(edgeSummary(copied), edgeSummary(impl()));
  EXPECT_EQ(edgeTableFault(copied), "");
  EXPECT_TRUE(tablesVerify(copied));
  for (unsigned id : {1u, 2u, 3u}) {
    SCOPED_TRACE(id);
    PzDbObject* node = nullptr;
    ASSERT_EQ(copy->getNode(id, PzDb::kForRead, node), Pzen::eOk);
    EXPECT_NE(node, fixture.node(id));
    EXPECT_TRUE(node->objectId().isNull());
    // A clone has no object id, so its record must not keep the id of the original. With it the
    // copy could lead back to the node in the drawing.
    EXPECT_EQ(copied.table.nodes()[copied.table.nodeIndexOf(id)].id, PzDbObjectId());
    PzDbEvalGraph* owner = nullptr;
    // The node has no owner id to follow, so getGraph has to reach the copy by another route than
    // it takes for a node in the drawing.
    ASSERT_EQ(static_cast<PzDbEvalExpr*>(node)->getGraph(owner), Pzen::eOk);
    EXPECT_EQ(owner, copy.get());
    EXPECT_EQ(static_cast<PzDbEvalExpr*>(node)->nodeId(), id);
  }
  bool active = false;
  // The activation is copied along with the tables, so the copy starts with node 1 active without
  // being activated itself.
  ASSERT_EQ(copy->getIsActive(1u, active), Pzen::eOk);
  EXPECT_TRUE(active);
}

TEST_F(EvalGraphWorkingCopy, EvaluationRunsOnTheClones) {
  PzSmartPtr<PzDbEvalGraph> copy = copyOf(graph());
  PzArray<unsigned> start{1};
  takeLog();
  ASSERT_EQ(copy->evaluate(nullptr, &start), Pzen::eOk);
  EXPECT_EQ(takeLog(), (Log{"1 start 1", "2 start 0", "3 start 0", "1 eval", "2 eval", "3 eval",
                            "1 end 1", "2 end 0", "3 end 0"}));
  for (unsigned id : {1u, 2u, 3u}) {
    // The log alone can't tell originals from clones, as both write the same ids. The counters on
    // the two sets of nodes show which ones ran.
    EXPECT_EQ(fixture.node(id)->evaluations(), 0);
    EXPECT_EQ(nodeOf(copy.get(), id)->evaluations(), 1);
  }
}

TEST_F(EvalGraphWorkingCopy, ACopyOfACopyClonesItsNodesAgain) {
  PzSmartPtr<PzDbEvalGraph> first = copyOf(graph());
  PzSmartPtr<PzDbEvalGraph> second = copyOf(first.get());
  ASSERT_TRUE(second);
  for (unsigned id : {1u, 2u, 3u}) {
    SCOPED_TRACE(id);
    PzDbTestEvalExpr* node = nodeOf(second.get(), id);
    ASSERT_NE(node, nullptr);
    // A node leads to one owning graph only. If both copies shared it, making the second would
    // take the node away from the first.
    EXPECT_NE(node, nodeOf(first.get(), id));
    EXPECT_EQ(pzdyn::owningGraphOf(node).get(), second.get());
  }
  EXPECT_EQ(edgeSummary(*implOf<PzDbEvalGraphImpl>(second.get())), edgeSummary(impl()));
}

TEST_F(EvalGraphWorkingCopy, ANodeThatDoesNotOpenLeavesAnEmptyRecord) {
  ASSERT_EQ(fixture.node(2)->erase(), Pzen::eOk);
  PzSmartPtr<PzDbEvalGraph> copy = copyOf(graph());
  ASSERT_TRUE(copy);
  // The record stays in place although it holds no node, because the edges 1>2 and 2<>3 refer to
  // records by index. Leaving it out would shift node 3 and turn the edges to the wrong ends.
  const PzDbEvalGraphNode& record = implOf<PzDbEvalGraphImpl>(copy.get())->table.nodes()[1];
  EXPECT_EQ(record.nodeId, 2u);
  EXPECT_TRUE(record.id.isNull());
  EXPECT_FALSE(record.object);
  PzDbObject* node = nullptr;
  EXPECT_EQ(copy->getNode(2u, PzDb::kForRead, node), Pzen::eFailed);
  PzArray<unsigned> start{1};
  takeLog();
  ASSERT_EQ(copy->evaluate(nullptr, &start), Pzen::eOk);
  // Node 3 is reached only through node 2, and it is still evaluated. The walk uses the table
  // alone, and the empty record is passed over only when calls are sent.
  EXPECT_EQ(takeLog(), (Log{"1 start 1", "3 start 0", "1 eval", "3 eval", "1 end 1", "3 end 0"}));
}

TEST_F(EvalGraphWorkingCopy, EditingACopyKeepsPointers) {
  PzSmartPtr<PzDbEvalGraph> copy = copyOf(graph());
  PzSmartPtr<PzDbTestEvalExpr> extra = PzDbTestEvalExpr::create();
  unsigned id = 0;
  ASSERT_EQ(copy->addNode(extra.get(), id), Pzen::eOk);
  EXPECT_EQ(id, 4u);
  unsigned again = 0;
  ASSERT_EQ(copy->addNode(extra.get(), again), Pzen::eOk);
  EXPECT_EQ(again, 4u);
  EXPECT_EQ(pzdyn::owningGraphOf(extra.get()).get(), copy.get());
  ASSERT_EQ(copy->addEdge(3u, 4u), Pzen::eOk);
  EXPECT_EQ(edgeTableFault(*implOf<PzDbEvalGraphImpl>(copy.get())), "");
  EXPECT_TRUE(tablesVerify(*implOf<PzDbEvalGraphImpl>(copy.get())));
  // A node the copy does not hold is not removed in its place.
  PzSmartPtr<PzDbTestEvalExpr> stranger = PzDbTestEvalExpr::create();
  // Neither the stranger nor the copy's own nodes have an object id, so a comparison by id would
  // take the first record for it. The definition node in the next check has the same node id 1 as
  // a clone and must not match either.
  EXPECT_EQ(copy->removeNode(stranger.get()), Pzen::eNotInThisGraph);
  EXPECT_EQ(copy->removeNode(fixture.node(1)), Pzen::eNotInThisGraph);
  EXPECT_EQ(copy->removeNode(extra.get()), Pzen::eOk);
  // Leaving a copy clears the link to the graph, whereas a node removed from a definition graph
  // keeps its owner. A kept pointer could outlive the copy.
  EXPECT_EQ(pzdyn::owningGraphOf(extra.get()).get(), nullptr);
  // The definition graph does not take the copy's kind of node.
  PzDbEvalIdMap* map = nullptr;
  EXPECT_EQ(graph()->addGraph(copy.get(), map), Pzen::eInvalidInput);
}

TEST_F(EvalGraphWorkingCopy, ReleasingTheCopyReleasesItsNodes) {
  PzSmartPtr<PzDbEvalGraph> copy = copyOf(graph());
  PzSmartPtr<PzDbTestEvalExpr> held(nodeOf(copy.get(), 2));
  // One reference belongs to the record in the copy and one to this variable. When the copy goes,
  // only the second is left, so the copy must have released its own.
  EXPECT_EQ(held->numRefs(), 2);
  copy = nullptr;
  EXPECT_EQ(held->numRefs(), 1);
}

TEST_F(EvalGraphWorkingCopy, PostInDatabaseMovesTheCopyAndItsNodes) {
  PzSmartPtr<PzDbEvalGraph> copy = copyOf(graph());
  // The bare pointer is kept to show later that posting moves this very object into the drawing
  // and does not make another clone.
  PzDbTestEvalExpr* node = nodeOf(copy.get(), 3);
  PzDbObjectId unused;
  EXPECT_EQ(copy->postInDatabase(unused, nullptr), Pzen::eNoDatabase);
  ASSERT_EQ(copy->postInDatabase(unused, &fixture.database()), Pzen::eOk);
  // The id parameter is not filled in, even on success. The new id has to be read from the copy.
  EXPECT_TRUE(unused.isNull());
  EXPECT_FALSE(copy->objectId().isNull());
  PzDbEvalGraphImpl& posted = *implOf<PzDbEvalGraphImpl>(copy.get());
  EXPECT_TRUE(posted.databaseResident);
  for (const PzDbEvalGraphNode& record : posted.table.nodes()) {
    // Posting swaps the two ways of holding a node: the pointer is dropped and an object id takes
    // its place. Owner and node id on the resident node have to agree with the graph and the
    // record.
    EXPECT_FALSE(record.object);
    ASSERT_FALSE(record.id.isNull());
    PzSmartPtr<PzDbEvalExpr> resident = pzdbOpen<PzDbEvalExpr>(record.id, PzDb::kForRead);
    EXPECT_EQ(resident->ownerId(), copy->objectId());
    EXPECT_EQ(resident->nodeId(), record.nodeId);
  }
  PzDbObject* opened = nullptr;
  ASSERT_EQ(copy->getNode(3u, PzDb::kForRead, opened), Pzen::eOk);
  EXPECT_EQ(opened, node);
  (void)opened->close();
  EXPECT_EQ(copy->postInDatabase(unused, &fixture.database()), Pzen::eAlreadyPresent);
}

TEST_F(EvalGraphWorkingCopy, PostInDatabaseThatANodeRefusesLeavesTheCopyAsItWas) {
  PzDbDatabase other;
  struct Case {
    const char* name;
    int record;
    // Builds the node that will be refused. The first argument is the drawing the copy is posted
    // to, the second an unrelated one.
    std::function<PzSmartPtr<PzDbTestEvalExpr>(PzDbDatabase&, PzDbDatabase&)> refusing;
    Pzen::ErrorStatus status;
  };
  auto residentIn = [](PzDbDatabase& database) {
    PzSmartPtr<PzDbTestEvalExpr> node = PzDbTestEvalExpr::create();
    EXPECT_EQ(database.addPzDbObject(node.get()), Pzen::eOk);
    return node;
  };
  // The refused node sits in the first, middle and last record in turn. If nodes are added in
  // table order, a refusal at the last one comes after two others were accepted, and those have to
  // be taken out again.
  const Case cases[] = {
      {"first node already in the drawing", 0,
       [&](PzDbDatabase& same, PzDbDatabase&) { return residentIn(same); }, Pzen::eAlreadyPresent},
      {"middle node in another drawing", 1,
       [&](PzDbDatabase&, PzDbDatabase& elsewhere) { return residentIn(elsewhere); },
       Pzen::eAlreadyPresent},
      {"last node handed over to another object", 2,
       [&](PzDbDatabase& same, PzDbDatabase&) {
         PzSmartPtr<PzDbTestEvalExpr> node = residentIn(same);
         PzSmartPtr<PzDbTestEvalExpr> successor = PzDbTestEvalExpr::create();
         EXPECT_EQ(node->handOverTo(successor.get()), Pzen::eOk);
         return node;
       },
       Pzen::eInvalidInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEvalGraph> copy = copyOf(graph());
    PzDbEvalGraphImpl& copied = *implOf<PzDbEvalGraphImpl>(copy.get());
    PzSmartPtr<PzDbTestEvalExpr> refusing = c.refusing(fixture.database(), other);
    // This puts the refusing node into the record by pointer, in place of the clone, as a working
    // copy would hold it.
    copied.table.setRecordNode(c.record, PzDbObjectId(), refusing);
    std::vector<PzDbEvalExpr*> held;
    for (const PzDbEvalGraphNode& record : copied.table.nodes())
      held.push_back(record.object.get());
    // The count is taken after the refusing node was made, since that may itself have added
    // objects to this drawing. Any later difference then comes from the failed call.
    const std::size_t objects = fixture.database().allObjectIds().size();

    PzDbObjectId unused;
    EXPECT_EQ(copy->postInDatabase(unused, &fixture.database()), c.status);
    EXPECT_TRUE(copy->objectId().isNull());
    EXPECT_FALSE(copied.databaseResident);
    EXPECT_EQ(fixture.database().allObjectIds().size(), objects);
    for (int i = 0; i < copied.table.nodes().length(); ++i) {
      SCOPED_TRACE(i);
      const PzDbEvalGraphNode& record = copied.table.nodes()[i];
      EXPECT_TRUE(record.id.isNull());
      EXPECT_EQ(record.object.get(), held[static_cast<std::size_t>(i)]);
      PzDbObject* node = nullptr;
      EXPECT_EQ(copy->getNode(record.nodeId, PzDb::kForRead, node), Pzen::eOk);
      EXPECT_EQ(node, held[static_cast<std::size_t>(i)]);
      // The refusing node is left out because it had an object id before the call and was never
      // linked to this copy. The others must be without an id and lead to the copy again.
      if (i != c.record) {
        EXPECT_TRUE(node->objectId().isNull());
        EXPECT_EQ(pzdyn::owningGraphOf(static_cast<PzDbEvalExpr*>(node)).get(), copy.get());
      }
    }
    EXPECT_EQ(edgeTableFault(copied), "");
    EXPECT_TRUE(tablesVerify(copied));
  }
}

// ---------------------------------------------------------------------------
// The block record a graph stands for

// A drawing with a block record "B" whose extension dictionary holds a
// definition graph under the dynamic-block key.
class EvalGraphOwnerBlock : public ::testing::Test {
protected:
  void SetUp() override {
    registerModuleTestClasses();
    registerTestObjectClass();
    PzSmartPtr<PzDbBlockTableRecord> record = pzMakeCounted<PzDbBlockTableRecord>();
    ASSERT_EQ(record->setName(L"B"), Pzen::eOk);
    // The block table is held open by a temporary that ends with this statement, so it is not
    // still open for write when the graph is created below.
    ASSERT_EQ(
        pzdbOpen<PzDbBlockTable>(db.blockTableId(), PzDb::kForWrite)->add(blockId, record.get()),
        Pzen::eOk);
    ASSERT_EQ(PzDbEvalGraph::createGraph(record.get(), pzdyn::kEnhancedBlockKey), Pzen::eOk);
    PzDbEvalGraph* found = nullptr;
    ASSERT_EQ(
        PzDbEvalGraph::getGraph(record.get(), pzdyn::kEnhancedBlockKey, &found, PzDb::kForWrite),
        Pzen::eOk);
    // getGraph returned a graph that is already open. Attaching takes over that open pointer, so
    // the fixture is what releases it.
    graph = PzSmartPtr<PzDbEvalGraph>(found, kPzAttach);
  }
  PzDbDatabase db;
  PzDbObjectId blockId;
  // Declared after the database, so the open graph is released before the drawing is destroyed.
  PzSmartPtr<PzDbEvalGraph> graph;
};

TEST_F(EvalGraphOwnerBlock, OwningBlockRecordOfWalksTheOwnerChain) {
  // The graph is owned by the extension dictionary, and the dictionary by the block record, so the
  // block is found two steps up. The next two checks start one step higher and at the block
  // itself.
  EXPECT_EQ(pzdyn::owningBlockRecordOf(graph->objectId()), blockId);
  EXPECT_EQ(pzdyn::owningBlockRecordOf(graph->ownerId()), blockId);
  EXPECT_EQ(pzdyn::owningBlockRecordOf(blockId), blockId);
  EXPECT_EQ(pzdyn::owningBlockRecordOf(PzDbObjectId()), PzDbObjectId());
  // A chain that ends without a block record, and one that loops.
  PzDbObjectId a = addTestObject(db);
  PzDbObjectId b = addTestObject(db);
  EXPECT_EQ(pzdyn::owningBlockRecordOf(a), PzDbObjectId());
  (void)pzdbOpen<PzDbObject>(a, PzDb::kForWrite)->setOwnerId(b);
  (void)pzdbOpen<PzDbObject>(b, PzDb::kForWrite)->setOwnerId(a);
  // The objects now own each other. A walk that only stopped at a null owner would go round for
  // ever, so it has to notice the loop and give the null id.
  EXPECT_EQ(pzdyn::owningBlockRecordOf(a), PzDbObjectId());
}

TEST_F(EvalGraphOwnerBlock, AWorkingCopyStandsForTheBlockOfItsSource) {
  PzSmartPtr<PzDbEvalGraph> copy(graph->clone());
  EXPECT_EQ(implOf<PzDbEvalGraphImpl>(copy.get())->ownerBlock, blockId);
  PzDbObjectId other = addTestObject(db);
  // The stored block is changed to an object the owner chain could not lead to. If the second copy
  // shows it, the value was taken from the copy and not worked out again from the definition
  // graph.
  implOf<PzDbEvalGraphImpl>(copy.get())->ownerBlock = other;
  PzSmartPtr<PzDbEvalGraph> copyOfCopy(copy->clone());
  EXPECT_EQ(implOf<PzDbEvalGraphImpl>(copyOfCopy.get())->ownerBlock, other);
}

// ---------------------------------------------------------------------------
// Graphs under a dictionary key

class EvalGraphStatics : public EvalGraphTest {
protected:
  void SetUp() override {
    EvalGraphTest::SetUp();
    registerTestObjectClass();
    ownerId = addTestObject(fixture.database());
    owner = pzdbOpen<PzDbObject>(ownerId, PzDb::kForWrite);
  }
  PzDbObjectId ownerId;
  // Held open for write through the whole test. As a member of the derived fixture it is released
  // before the base's database.
  PzSmartPtr<PzDbObject> owner;
};

TEST_F(EvalGraphStatics, CreateFindRemove) {
  EXPECT_FALSE(PzDbEvalGraph::hasGraph(owner.get(), pzdyn::kEnhancedBlockKey));
  // The pointer starts out as a real graph, so null afterwards proves that a failed search clears
  // it and the caller can't go on with an old value.
  PzDbEvalGraph* found = graph();
  EXPECT_EQ(PzDbEvalGraph::getGraph(owner.get(), pzdyn::kEnhancedBlockKey, &found),
            Pzen::eKeyNotFound);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(PzDbEvalGraph::removeGraph(owner.get(), pzdyn::kEnhancedBlockKey), Pzen::eKeyNotFound);

  ASSERT_EQ(PzDbEvalGraph::createGraph(owner.get(), pzdyn::kEnhancedBlockKey), Pzen::eOk);
  EXPECT_TRUE(PzDbEvalGraph::hasGraph(owner.get(), pzdyn::kEnhancedBlockKey));
  // The lower-case spelling finds the entry as well, so the case of a key does not matter.
  EXPECT_TRUE(PzDbEvalGraph::hasGraph(owner.get(), L"acad_enhancedblock"));
  ASSERT_EQ(PzDbEvalGraph::getGraph(owner.get(), pzdyn::kEnhancedBlockKey, &found, PzDb::kForWrite),
            Pzen::eOk);
  ASSERT_NE(found, nullptr);
  PzDbObjectId graphId = found->objectId();
  EXPECT_TRUE(found->isWriteEnabled());
  EXPECT_EQ(found->ownerId(), owner->extensionDictionary());
  (void)found->close();
  EXPECT_EQ(PzDbEvalGraph::getGraph(owner.get(), L"OTHER", &found), Pzen::eKeyNotFound);

  // A second graph under the same key is refused; the first stays.
  EXPECT_EQ(PzDbEvalGraph::createGraph(owner.get(), pzdyn::kEnhancedBlockKey),
            Pzen::eAlreadyPresent);
  ASSERT_EQ(PzDbEvalGraph::getGraph(owner.get(), pzdyn::kEnhancedBlockKey, &found), Pzen::eOk);
  // The same object id as before shows that the refused creation did not replace the entry.
  EXPECT_EQ(found->objectId(), graphId);
  (void)found->close();

  ASSERT_EQ(PzDbEvalGraph::removeGraph(owner.get(), pzdyn::kEnhancedBlockKey), Pzen::eOk);
  EXPECT_FALSE(PzDbEvalGraph::hasGraph(owner.get(), pzdyn::kEnhancedBlockKey));
  EXPECT_FALSE(graphId.isErased()); // taken out of the dictionary, not erased
}

TEST_F(EvalGraphStatics, AnEntryThatIsNoGraph) {
  ASSERT_EQ(owner->createExtensionDictionary(), Pzen::eOk);
  PzDbObjectId entryId = addTestObject(fixture.database());
  {
    // The inner block closes the dictionary and the entry before the static functions run, so
    // these meet neither of them open for write.
    PzSmartPtr<PzDbDictionary> dictionary =
        pzdbOpen<PzDbDictionary>(owner->extensionDictionary(), PzDb::kForWrite);
    PzSmartPtr<PzDbObject> entry = pzdbOpen<PzDbObject>(entryId, PzDb::kForWrite);
    ASSERT_EQ(dictionary->setAt(pzdyn::kEnhancedBlockKey, entry.get()), Pzen::eOk);
  }
  // A key held by some other object is treated in two ways. hasGraph and removeGraph act as if
  // there were nothing under it, but getGraph names the wrong type and createGraph finds the key
  // taken, so the foreign entry is never replaced or removed.
  EXPECT_FALSE(PzDbEvalGraph::hasGraph(owner.get(), pzdyn::kEnhancedBlockKey));
  PzDbEvalGraph* found = graph();
  EXPECT_EQ(PzDbEvalGraph::getGraph(owner.get(), pzdyn::kEnhancedBlockKey, &found),
            Pzen::eWrongObjectType);
  EXPECT_EQ(found, nullptr);
  // The one open counted is the one made by this line. Had getGraph left the entry open after
  // finding the wrong type, the count would be 2.
  EXPECT_EQ(pzdbOpen<PzDbObject>(entryId, PzDb::kForRead)->openCount(), 1); // closed again
  EXPECT_EQ(PzDbEvalGraph::createGraph(owner.get(), pzdyn::kEnhancedBlockKey),
            Pzen::eAlreadyPresent);
  EXPECT_EQ(PzDbEvalGraph::removeGraph(owner.get(), pzdyn::kEnhancedBlockKey), Pzen::eKeyNotFound);
}

TEST_F(EvalGraphStatics, ObjectsOutsideADrawingAndDatabaseForms) {
  PzSmartPtr<PzDbTestObject> loose = PzDbTestObject::create();
  EXPECT_FALSE(PzDbEvalGraph::hasGraph(loose.get(), pzdyn::kEnhancedBlockKey));
  // An object outside a drawing has no object id that a dictionary or a graph could be attached
  // to, so creation is refused.
  EXPECT_EQ(PzDbEvalGraph::createGraph(loose.get(), pzdyn::kEnhancedBlockKey), Pzen::eNullObjectId);
  PzDbEvalGraph* found = graph();
  PzDbDatabase& db = fixture.database();
  EXPECT_FALSE(PzDbEvalGraph::hasGraph(&db, pzdyn::kEnhancedBlockKey));
  // The forms that take a database answer eNotHandled without looking anything up, but getGraph
  // still clears the pointer first, as in the other failures.
  EXPECT_EQ(PzDbEvalGraph::getGraph(&db, pzdyn::kEnhancedBlockKey, &found), Pzen::eNotHandled);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(PzDbEvalGraph::createGraph(&db, pzdyn::kEnhancedBlockKey), Pzen::eNotHandled);
  EXPECT_EQ(PzDbEvalGraph::removeGraph(&db, pzdyn::kEnhancedBlockKey), Pzen::eNotHandled);
  EXPECT_EQ(PzDbEvalGraph::replaceGraph(owner.get(), pzdyn::kEnhancedBlockKey, graph()->objectId()),
            Pzen::eNotHandled);
  // Both comparisons answer false even for a graph and itself, so callers can't use them to test
  // for identity.
  EXPECT_FALSE(graph()->equals(graph()));
  EXPECT_FALSE(graph()->isSubgraphOf(graph()));
}

} // namespace
