// Filing of the evaluation graph: DWG round trips through filers with and
// without persistent mode, every truncation of a DWG stream, the exact DXF
// layout of an empty graph and of one with nodes and edges, the DXF
// reader's statuses for missing and out-of-order items, the checks both
// readers make before they accept a table, the drawing's own undo of an
// edit, and the save conversion of the nodes.
#include "framework/eval_graph.h"
#include "framework/representation_link.h"
#include "pzdb/block_reference.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/module/graph_fixture.h"
#include "support/module/module_classes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Edge = PzDbEvalGraphEdge;
using Items = DxfItems;

// Flattens an edge to nine integers, list links included, so a comparison also notices a changed
// list order. The first two are positions in the node table, not node ids: the edge 1>2 starts
// with 0 and 1.
std::array<std::int32_t, 9> fieldsOf(const Edge& e) {
  return {e.fromIndex,    e.toIndex,      e.flags,        e.refCount,   e.prevIncoming,
          e.nextIncoming, e.prevOutgoing, e.nextOutgoing, e.reverseEdge};
}

// Keeps the table order, since edges refer to one another by position. Equal edges in a different
// order would count as a difference.
std::vector<std::array<std::int32_t, 9>> edgesOf(const PzDbEvalGraphImpl& impl) {
  std::vector<std::array<std::int32_t, 9>> edges;
  for (const Edge& e : impl.table.edges())
    edges.push_back(fieldsOf(e));
  return edges;
}

// Holds what filing must carry for a node. The ends are the first and last incoming edge, then the
// first and last outgoing edge.
struct NodeFields {
  unsigned nodeId;
  PzDbObjectId id;
  bool activating;
  std::array<std::int32_t, 4> ends;
  friend bool operator==(const NodeFields&, const NodeFields&) = default;
};

std::vector<NodeFields> nodesOf(const PzDbEvalGraphImpl& impl) {
  std::vector<NodeFields> nodes;
  for (const PzDbEvalGraphNode& n : impl.table.nodes())
    nodes.push_back({n.nodeId,
                     n.id,
                     n.activating,
                     {n.firstIncoming, n.lastIncoming, n.firstOutgoing, n.lastOutgoing}});
  return nodes;
}

// A definition graph of three nodes, 1>2, 2<>3 and 3>3, activated from 1.
class EvalGraphFiling : public ::testing::Test {
protected:
  void SetUp() override {
    fixture.addNodes(3);
    ASSERT_EQ(graph()->addEdge(1u, 2u), Pzen::eOk);
    // The bidirectional call adds two edges, 2>3 at index 1 and its partner 3>2 at index 2. With
    // 1>2 at 0 and the self loop 3>3 at 3, the table has four edges. Later tests address edges and
    // nodes by these positions.
    ASSERT_EQ(graph()->addEdge(2u, 3u, true), Pzen::eOk);
    ASSERT_EQ(graph()->addEdge(3u, 3u), Pzen::eOk);
    // Makes all three nodes active, as each is reachable from 1. The tests rely on this to see
    // activation flags dropped and the active list emptied.
    ASSERT_EQ(graph()->activate(PzArray<unsigned>{1}), Pzen::eOk);
  }
  PzDbEvalGraph* graph() const { return fixture.graph(); }
  PzDbEvalGraphImpl& impl() const { return fixture.impl(); }

  TestDefinitionGraph fixture;
};

// ---------------------------------------------------------------------------
// DWG

struct DwgFilerCase {
  std::string name;
  PzDb::FilerType type;
  bool persistent;
};

// The copy filer appears with and without persistent mode, which separates the effect of the mode
// from that of the filer type.
const DwgFilerCase kDwgFilers[] = {
    {"drawing-file filer", PzDb::kFileFiler, true},
    {"copy filer", PzDb::kCopyFiler, false},
    {"copy filer in persistent mode", PzDb::kCopyFiler, true},
    {"undo filer", PzDb::kUndoFiler, false},
};

TEST_F(EvalGraphFiling, DwgRoundTripKeepsTablesAndActivatingOnlyOutsidePersistentMode) {
  for (const DwgFilerCase& c : kDwgFilers) {
    SCOPED_TRACE(c.name);
    PzDbMemoryDwgFiler filer(c.type, &fixture.database());
    // Set before writing, and still in force when the same filer is read, so writer and reader
    // agree on whether activation flags are part of the data.
    PzDbDwgFilerUtil::setPersistentMode(&filer, c.persistent);
    ASSERT_EQ(graph()->dwgOutFields(&filer), Pzen::eOk);
    filer.rewind();
    PzSmartPtr<PzDbEvalGraph> copy = newEvalGraph();
    ASSERT_EQ(copy->dwgInFields(&filer), Pzen::eOk);
    EXPECT_TRUE(filer.atEnd());
    const PzDbEvalGraphImpl& read = *implOf<PzDbEvalGraphImpl>(copy.get());
    EXPECT_EQ(read.lastNodeId, 3u);
    std::vector<NodeFields> expected = nodesOf(impl());
    // Persistent data carries no activation flags, so the copy starts with them off. The other
    // fields must match in both modes.
    if (c.persistent)
      for (NodeFields& node : expected)
        node.activating = false;
    EXPECT_EQ(nodesOf(read), expected);
    EXPECT_EQ(edgesOf(read), edgesOf(impl()));
    // Even where the flags of the nodes come through, the list of active nodes is not restored by
    // a read.
    EXPECT_TRUE(read.activeList.isEmpty());
  }
}

TEST_F(EvalGraphFiling, EveryTruncatedDwgStreamIsRefused) {
  PzDbMemoryDwgFiler writer(PzDb::kCopyFiler, &fixture.database());
  ASSERT_EQ(graph()->dwgOutFields(&writer), Pzen::eOk);
  const std::vector<std::uint8_t> bytes = writer.bytes();
  // Takes each proper prefix of the stream, so the cut also falls inside the counts, inside a node
  // and between edges.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    PzDbMemoryDwgFiler reader = PzDbMemoryDwgFiler::fromBytes(
        std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)),
        PzDb::kCopyFiler, &fixture.database());
    PzSmartPtr<PzDbEvalGraph> copy = newEvalGraph();
    EXPECT_EQ(copy->dwgInFields(&reader), Pzen::eFilerError);
    // The tables stay empty after a failure, even when the cut came after complete nodes. A
    // partial graph would hold list ends that name edges not yet read.
    EXPECT_EQ(implOf<PzDbEvalGraphImpl>(copy.get())->table.nodes().length(), 0);
    EXPECT_EQ(implOf<PzDbEvalGraphImpl>(copy.get())->table.edges().length(), 0);
  }
}

TEST_F(EvalGraphFiling, DwgNegativeCountsAreRefused) {
  for (bool edges : {false, true}) {
    SCOPED_TRACE(edges ? "edge count" : "node count");
    PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &fixture.database());
    filer.wrInt32(0); // no extended data
    filer.wrInt32(0);
    filer.wrInt32(0);
    // The node count comes before the edge count, and with no nodes nothing stands between them.
    // One of the two is -1 in each round, so each check is met on its own.
    filer.wrInt32(edges ? 0 : -1);
    filer.wrInt32(edges ? -1 : 0);
    filer.rewind();
    PzSmartPtr<PzDbEvalGraph> copy = newEvalGraph();
    EXPECT_EQ(copy->dwgInFields(&filer), Pzen::eFilerError);
  }
}

// ---------------------------------------------------------------------------
// Tables a reader must refuse, through both readers

struct TableFault {
  std::string name;
  // Changes one aspect of otherwise valid tables. The function gets a clone, so faults do not pile
  // up.
  std::function<void(PzDbEvalGraphImpl&)> damage;
};

// Positions refer to the setup: nodes 0 to 2 are ids 1 to 3, and edges 0 to 3 are 1>2, 2>3, 3>2
// and 3>3. Node position 3 and edge positions 7, 9 and 12 therefore lie outside the tables, and -1
// means no edge. Where one change would break several rules, the entry adjusts further fields so
// that mainly the named rule is broken.
const TableFault kTableFaults[] = {
    {"edge source out of range",
     [](PzDbEvalGraphImpl& g) { g.table.editEdges()[0].fromIndex = 3; }},
    {"edge target negative", [](PzDbEvalGraphImpl& g) { g.table.editEdges()[1].toIndex = -2; }},
    {"reverse edge out of range",
     [](PzDbEvalGraphImpl& g) { g.table.editEdges()[1].reverseEdge = 9; }},
    {"reverse edge not mutual",
     [](PzDbEvalGraphImpl& g) { g.table.editEdges()[2].reverseEdge = 0; }},
    {"reverse edge of a plain edge",
     [](PzDbEvalGraphImpl& g) {
       // Edges 1>2 and 3>3 now name each other, so a test for mutual links alone would pass. They
       // are refused because neither is the opposite of the other.
       g.table.editEdges()[0].reverseEdge = 3;
       g.table.editEdges()[3].reverseEdge = 0;
     }},
    {"list end out of range",
     [](PzDbEvalGraphImpl& g) { g.table.editNodes()[0].firstOutgoing = 7; }},
    {"list end names another node's edge",
     [](PzDbEvalGraphImpl& g) { g.table.editNodes()[0].lastOutgoing = 1; }},
    {"list that loops", [](PzDbEvalGraphImpl& g) { g.table.editEdges()[3].nextIncoming = 3; }},
    {"list link out of range",
     [](PzDbEvalGraphImpl& g) { g.table.editEdges()[1].nextOutgoing = 12; }},
    {"wrong back link", [](PzDbEvalGraphImpl& g) { g.table.editEdges()[3].prevIncoming = 0; }},
    {"edge left out of its lists",
     [](PzDbEvalGraphImpl& g) {
       // The outgoing list of node 3 was 2 then 3. It now starts at 3, whose back link is cleared
       // to match, so walking it finds nothing wrong. The fault shows only when edges are checked
       // for being listed at all: 3>2 is missing.
       g.table.editNodes()[2].firstOutgoing = 3;
       g.table.editEdges()[3].prevOutgoing = -1;
     }},
    {"edge count zero", [](PzDbEvalGraphImpl& g) { g.table.editEdges()[0].refCount = 0; }},
    {"edge count negative", [](PzDbEvalGraphImpl& g) { g.table.editEdges()[3].refCount = -1; }},
    {"same ordered pair twice",
     [](PzDbEvalGraphImpl& g) {
       // Turns 3>3 into a second 1>2. The lists are rebuilt afterwards so that the links are
       // correct and just the repeated pair is left to find.
       g.table.editEdges()[3].fromIndex = 0;
       g.table.editEdges()[3].toIndex = 1;
       g.table.rebuildEdgeLists();
     }},
    {"bidirectional flag without a partner",
     [](PzDbEvalGraphImpl& g) {
       // Both partners lose the link together, which keeps the links consistent with each other
       // while the flags still claim a pair.
       g.table.editEdges()[1].reverseEdge = -1;
       g.table.editEdges()[2].reverseEdge = -1;
     }},
    {"partner without the bidirectional flag",
     [](PzDbEvalGraphImpl& g) { g.table.editEdges()[1].flags = 0; }},
    {"node id above lastNodeId", [](PzDbEvalGraphImpl& g) { g.lastNodeId = 2; }},
    {"node id twice", [](PzDbEvalGraphImpl& g) { g.table.editNodes()[2].nodeId = 1; }},
    {"node id zero", [](PzDbEvalGraphImpl& g) { g.table.editNodes()[1].nodeId = 0; }},
};

TEST_F(EvalGraphFiling, ReadersRefuseTablesThatBreakTheInvariants) {
  // Pins down the edge order that the table of faults relies on. If the setup changed, the damage
  // would hit other edges.
  ASSERT_EQ(edgeSummary(impl()),
            (std::vector<std::string>{"1>2 x1", "2>3 x1 bi", "3>2 x1 bi blocked", "3>3 x1"}));
  for (const TableFault& fault : kTableFaults) {
    SCOPED_TRACE(fault.name);
    PzSmartPtr<PzDbEvalGraph> damaged = PzSmartPtr<PzDbEvalGraph>(graph()->clone());
    PzDbEvalGraphImpl& tables = *implOf<PzDbEvalGraphImpl>(damaged.get());
    fault.damage(tables);
    // Confirms that the change really broke the tables before the readers are blamed or credited
    // for anything.
    ASSERT_NE(edgeTableFault(tables), "");
    EXPECT_FALSE(tablesVerify(tables));

    PzDbMemoryDwgFiler dwg(PzDb::kCopyFiler, &fixture.database());
    // The writers do not validate: damaged tables go out with eOk. The check belongs to the
    // readers, which meet data from other sources.
    ASSERT_EQ(damaged->dwgOutFields(&dwg), Pzen::eOk);
    dwg.rewind();
    PzSmartPtr<PzDbEvalGraph> fromDwg = newEvalGraph();
    // A value that is neither 0 nor the 3 in the data, so the check below shows that a refused
    // read left it alone.
    implOf<PzDbEvalGraphImpl>(fromDwg.get())->lastNodeId = 40;
    EXPECT_EQ(fromDwg->dwgInFields(&dwg), Pzen::eFilerError);
    const PzDbEvalGraphImpl& dwgRead = *implOf<PzDbEvalGraphImpl>(fromDwg.get());
    EXPECT_EQ(dwgRead.table.nodes().length(), 0);
    EXPECT_EQ(dwgRead.table.edges().length(), 0);
    EXPECT_EQ(dwgRead.lastNodeId, 40u);

    PzDbAsciiDxfFiler dxfOut(&fixture.database());
    ASSERT_EQ(damaged->dxfOutFields(&dxfOut), Pzen::eOk);
    PzDbAsciiDxfFiler dxfIn(dxfOut.text(), &fixture.database());
    PzSmartPtr<PzDbEvalGraph> fromDxf = newEvalGraph();
    // The same damage is reported as a filer error from DWG and as bad data from DXF. Callers have
    // to expect a different status from each.
    EXPECT_EQ(fromDxf->dxfInFields(&dxfIn), Pzen::eBadDxfData);
    const PzDbEvalGraphImpl& dxfRead = *implOf<PzDbEvalGraphImpl>(fromDxf.get());
    EXPECT_EQ(dxfRead.table.nodes().length(), 0);
    EXPECT_EQ(dxfRead.table.edges().length(), 0);
  }
}

TEST_F(EvalGraphFiling, ReadingEndsTheActivation) {
  PzDbMemoryDwgFiler dwg(PzDb::kCopyFiler, &fixture.database());
  ASSERT_EQ(graph()->dwgOutFields(&dwg), Pzen::eOk);
  dwg.rewind();
  // The read goes into the active graph itself, not into a copy, so this makes sure there is an
  // activation to end.
  ASSERT_EQ(impl().activeList.length(), 3);
  ASSERT_EQ(graph()->dwgInFields(&dwg), Pzen::eOk);
  EXPECT_TRUE(impl().activeList.isEmpty());

  // Activates again, since the DWG read has just ended the activation and the DXF read needs one
  // of its own to end.
  ASSERT_EQ(graph()->activate(PzArray<unsigned>{1}), Pzen::eOk);
  PzDbAsciiDxfFiler out(&fixture.database());
  ASSERT_EQ(graph()->dxfOutFields(&out), Pzen::eOk);
  PzDbAsciiDxfFiler in(out.text(), &fixture.database());
  ASSERT_EQ(graph()->dxfInFields(&in), Pzen::eOk);
  EXPECT_TRUE(impl().activeList.isEmpty());
  // The log is shared between graphs and tests, so earlier entries have to go before the order of
  // calls is compared.
  evalLog().clear();
  EXPECT_EQ(graph()->evaluate(), Pzen::eOk);
  // A graph without an activation still evaluates its three nodes. All starts come before the
  // first end.
  EXPECT_EQ(evalLog(), (std::vector<std::string>{"1 start 0", "2 start 0", "3 start 0", "1 end 0",
                                                 "2 end 0", "3 end 0"}));
}

// ---------------------------------------------------------------------------
// DXF

TEST(EvalGraphDxf, EmptyGraphIsMarker96And97) {
  PzSmartPtr<PzDbEvalGraph> graph = newEvalGraph();
  PzDbAsciiDxfFiler filer;
  ASSERT_EQ(graph->dxfOutFields(&filer), Pzen::eOk);
  // There is no handle item and the owner is 0, because this graph was not added to a drawing.
  EXPECT_EQ(dxfItemsOf(filer.text()),
            (Items{{330, "0"}, {100, "AcDbEvalGraph"}, {96, "0"}, {97, "0"}}));
}

TEST_F(EvalGraphFiling, DxfLayoutOfNodesAndEdges) {
  PzDbAsciiDxfFiler filer(&fixture.database());
  ASSERT_EQ(graph()->dxfOutFields(&filer), Pzen::eOk);
  Items expected{{5, dxfHandleText(graph()->objectId())},
                 {330, "0"},
                 {100, "AcDbEvalGraph"},
                 {96, "3"},
                 {97, "3"}};
  // Each row gives first and last incoming, then first and last outgoing edge. Node 1 has no
  // incoming edges, hence -1 twice. Node 2 is entered by edges 0 and 2 and left by edge 1 alone,
  // hence 0, 2, 1, 1.
  const int ends[3][4] = {{-1, -1, 0, 0}, {0, 2, 1, 1}, {1, 3, 2, 3}};
  for (int i = 0; i < 3; ++i) {
    expected.insert(expected.end(),
                    {{91, std::to_string(i)},
                     {93, "32"},
                     {95, std::to_string(i + 1)},
                     {360, dxfHandleText(fixture.node(static_cast<unsigned>(i + 1))->objectId())}});
    // The four ends share code 92, so the position among them is all that tells them apart.
    for (int end : ends[i])
      expected.emplace_back(92, std::to_string(end));
  }
  // Each row holds flags, count, source, target, previous and next incoming, previous and next
  // outgoing, and partner. Take row 2, the edge 3>2: flags 6 mark it bidirectional and blocked, it
  // runs from position 2 to 1, follows edge 0 in the incoming list, precedes edge 3 in the
  // outgoing list and is paired with edge 1.
  const int edges[4][9] = {{0, 1, 0, 1, -1, 2, -1, -1, -1},
                           {4, 1, 1, 2, -1, 3, -1, -1, 2},
                           {6, 1, 2, 1, 0, -1, -1, 3, 1},
                           {0, 1, 2, 2, 1, -1, 2, -1, -1}};
  const int codes[9] = {93, 94, 91, 91, 92, 92, 92, 92, 92};
  for (int e = 0; e < 4; ++e) {
    // An edge opens with its index under 92, the code that node ends use too. The reader can tell
    // them apart because a node has exactly four of those.
    expected.emplace_back(92, std::to_string(e));
    for (int k = 0; k < 9; ++k)
      expected.emplace_back(codes[k], std::to_string(edges[e][k]));
  }
  EXPECT_EQ(dxfItemsOf(filer.text()), expected);
}

TEST_F(EvalGraphFiling, DxfRoundTrip) {
  PzDbAsciiDxfFiler out(&fixture.database());
  ASSERT_EQ(graph()->dxfOutFields(&out), Pzen::eOk);
  // The appended item gives the reader something to run into, so the last check can show that it
  // was not swallowed.
  PzDbAsciiDxfFiler in(out.text() + "0\nENDSEC\n", &fixture.database());
  PzSmartPtr<PzDbEvalGraph> copy = newEvalGraph();
  ASSERT_EQ(copy->dxfInFields(&in), Pzen::eOk);
  const PzDbEvalGraphImpl& read = *implOf<PzDbEvalGraphImpl>(copy.get());
  EXPECT_EQ(read.lastNodeId, 3u);
  std::vector<NodeFields> expected = nodesOf(impl());
  for (NodeFields& node : expected)
    node.activating = false; // DXF data carries no activating flags
  EXPECT_EQ(nodesOf(read), expected);
  EXPECT_EQ(edgesOf(read), edgesOf(impl()));
  EXPECT_EQ(in.nextItem(), 0); // the reader stops at the end of its section
}

TEST_F(EvalGraphFiling, DxfEdgesCutShortAreDroppedFromTheNodeLists) {
  PzDbAsciiDxfFiler out(&fixture.database());
  ASSERT_EQ(graph()->dxfOutFields(&out), Pzen::eOk);
  const Items items = dxfItemsOf(out.text());
  // The first item of edge `e`: its (92 index) item, ten items per edge.
  const std::size_t firstEdge = items.size() - 4 * 10;
  auto edgeStart = [&](int e) { return firstEdge + static_cast<std::size_t>(e) * 10; };
  // Guards the arithmetic above: if the layout gained an item, the cuts would fall in the wrong
  // places without notice.
  ASSERT_EQ(items[edgeStart(0)], std::make_pair(92, std::string("0")));
  struct Case {
    std::string name;
    std::size_t cut; // the items kept
    Items after;     // what follows the cut
    std::vector<std::string> edges;
    int nextCode;
  };
  // An incomplete edge is dropped along with what came after it, and the nodes' lists must then be
  // mended. Cutting in edge 2 loses 3>2 and 3>3, so 2>3 keeps a partner that is gone and becomes a
  // plain edge. Cutting in edge 1 leaves just 1>2.
  const Case cases[] = {
      {"last edge cut after its count",
       edgeStart(3) + 3,
       {{0, "ENDSEC"}},
       {"1>2 x1", "2>3 x1 bi", "3>2 x1 bi blocked"},
       0},
      {"last edge cut before its last item",
       edgeStart(3) + 9,
       {{1001, "APP"}},
       {"1>2 x1", "2>3 x1 bi", "3>2 x1 bi blocked"},
       1001},
      {"last edge cut after its index",
       edgeStart(3) + 1,
       {},
       {"1>2 x1", "2>3 x1 bi", "3>2 x1 bi blocked"},
       -1},
      {"second half of a pair cut: the first becomes a plain edge",
       edgeStart(2) + 5,
       {{40, "1.5"}},
       {"1>2 x1", "2>3 x1"},
       40},
      {"first half of a pair cut", edgeStart(1) + 2, {}, {"1>2 x1"}, -1},
      {"first edge cut", edgeStart(0) + 4, {}, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Items cut(items.begin(), items.begin() + static_cast<long>(c.cut));
    cut.insert(cut.end(), c.after.begin(), c.after.end());
    PzDbAsciiDxfFiler in(dxfTextOfItems(cut), &fixture.database());
    PzSmartPtr<PzDbEvalGraph> copy = newEvalGraph();
    ASSERT_EQ(copy->dxfInFields(&in), Pzen::eOk);
    const PzDbEvalGraphImpl& read = *implOf<PzDbEvalGraphImpl>(copy.get());
    // Nodes and the last id come before the edges, so they are complete whatever happens to the
    // edge items.
    EXPECT_EQ(read.lastNodeId, 3u);
    EXPECT_EQ(read.table.nodes().length(), 3);
    EXPECT_EQ(edgeSummary(read), c.edges);
    // Dropping edges must leave no link to a removed position, neither in a node's ends nor in a
    // remaining edge.
    EXPECT_EQ(edgeTableFault(read), "");
    EXPECT_TRUE(tablesVerify(read));
    EXPECT_EQ(in.nextItem(), c.nextCode);
  }
}

// The items of a two-node graph without edges after the host part.
Items twoNodeItems() {
  // The edits address these items by position: 0 to 2 are the marker and the head, 3 to 10 the
  // first node, 11 to 18 the second. Inserting or removing an item here shifts the targets of
  // those edits.
  return {{100, "AcDbEvalGraph"},
          {96, "2"},
          {97, "2"},
          {91, "0"},
          {93, "32"},
          {95, "1"},
          {360, "0"},
          {92, "-1"},
          {92, "-1"},
          {92, "-1"},
          {92, "-1"},
          {91, "1"},
          {93, "32"},
          {95, "2"},
          {360, "0"},
          {92, "-1"},
          {92, "-1"},
          {92, "-1"},
          {92, "-1"}};
}

// The edit changes valid items before they are turned into text. A refused read must leave no
// nodes, so the count is 0 in those cases, and nextCode is compared after a successful read alone.
struct DxfCase {
  std::string name;
  std::function<void(Items&)> edit;
  Pzen::ErrorStatus status;
  int nodes;
  int nextCode; // the item the caller reads next; -1 for the end
};

// Nodes and edges are treated differently: a node that lacks an item makes the data bad, while an
// edge cut short is dropped and the read succeeds. Removing item 10, for instance, puts the 91 of
// the second node where the last list end of the first is expected.
const DxfCase kDxfCases[] = {
    {"two nodes", [](Items&) {}, Pzen::eOk, 2, -1},
    {"marker missing", [](Items& items) { items.erase(items.begin()); }, Pzen::eBadDxfData, 0, 0},
    {"other marker", [](Items& items) { items[0].second = "AcDbEvalExpr"; }, Pzen::eBadDxfData, 0,
     0},
    {"96 missing", [](Items& items) { items.erase(items.begin() + 1); }, Pzen::eBadDxfData, 0, 0},
    {"97 missing", [](Items& items) { items.erase(items.begin() + 2); }, Pzen::eBadDxfData, 0, 0},
    {"97 before 96", [](Items& items) { std::swap(items[1], items[2]); }, Pzen::eBadDxfData, 0, 0},
    {"93 missing", [](Items& items) { items.erase(items.begin() + 4); }, Pzen::eBadDxfData, 0, 0},
    {"95 before 93", [](Items& items) { std::swap(items[4], items[5]); }, Pzen::eBadDxfData, 0, 0},
    {"360 missing", [](Items& items) { items.erase(items.begin() + 6); }, Pzen::eBadDxfData, 0, 0},
    {"a list end missing", [](Items& items) { items.erase(items.begin() + 10); }, Pzen::eBadDxfData,
     0, 0},
    {"node cut short by the end of the subclass",
     [](Items& items) { items.erase(items.begin() + 17, items.end()); }, Pzen::eBadDxfData, 0, 0},
    {"not a number", [](Items& items) { items[13].second = "two"; }, Pzen::eBadDxfData, 0, 0},
    {"nodes end at another group, which is given back",
     [](Items& items) {
       // Group 70 lands between the two nodes and ends the node items. One node is accepted
       // although the head says 2, so the head is not enforced as a node count.
       items.insert(items.begin() + 11, {70, "5"});
     },
     Pzen::eOk, 1, 70},
    {"an edge cut short is dropped and the item that ended it given back",
     [](Items& items) {
       // The edge has index, flags and count, but a 40 item stands where its source is expected.
       // The edge is dropped, and the 40 is left for the caller.
       items.insert(items.end(), {{92, "0"}, {93, "0"}, {94, "1"}, {40, "1.5"}});
     },
     Pzen::eOk, 2, 40},
    {"an edge cut short by the end of the subclass",
     [](Items& items) {
       items.insert(items.end(), {{92, "0"}, {93, "0"}, {94, "1"}, {91, "0"}});
     },
     Pzen::eOk, 2, -1},
    {"an edge its nodes do not list",
     [](Items& items) {
       // This edge is complete, so it is not dropped. It runs from 1 to 2, but both nodes have -1
       // for all their ends, so it belongs to no list and the whole table is refused.
       items.insert(items.end(), {{92, "0"},
                                  {93, "0"},
                                  {94, "1"},
                                  {91, "0"},
                                  {91, "1"},
                                  {92, "-1"},
                                  {92, "-1"},
                                  {92, "-1"},
                                  {92, "-1"},
                                  {92, "-1"}});
     },
     Pzen::eBadDxfData, 0, -1},
};

TEST(EvalGraphDxf, ReaderStatuses) {
  // This test runs without the fixture, so it has to see to the class registration itself.
  registerModuleTestClasses();
  for (const DxfCase& c : kDxfCases) {
    SCOPED_TRACE(c.name);
    Items items = twoNodeItems();
    c.edit(items);
    PzDbAsciiDxfFiler filer(dxfTextOfItems(items), nullptr);
    PzSmartPtr<PzDbEvalGraph> graph = newEvalGraph();
    EXPECT_EQ(graph->dxfInFields(&filer), c.status);
    const PzDbEvalGraphImpl& read = *implOf<PzDbEvalGraphImpl>(graph.get());
    EXPECT_EQ(read.table.nodes().length(), c.nodes);
    EXPECT_EQ(read.table.edges().length(), 0);
    // A refused read leaves the last id at 0, and a successful one takes 2 from the data even when
    // a single node was read.
    EXPECT_EQ(read.lastNodeId, c.status == Pzen::eOk ? 2u : 0u);
    if (c.status == Pzen::eOk) {
      EXPECT_EQ(filer.nextItem(), c.nextCode);
    }
  }
}

// ---------------------------------------------------------------------------
// The drawing's own undo, and saving to older versions

TEST_F(EvalGraphFiling, UndoOfAnEditRestoresTheTables) {
  const std::vector<std::string> before = edgeSummary(impl());
  // Turned on after the setup, so that undo takes back the edit below and not the creation of the
  // graph.
  fixture.database().setUndoRecording(true);
  PzDbObjectId id = graph()->objectId();
  // Close the fixture's open: the next write open records the graph's state.
  (void)graph()->close();
  {
    // The pointer goes out of scope after both edits, which releases the write open before undo
    // has to restore the graph.
    PzSmartPtr<PzDbEvalGraph> open = pzdbOpen<PzDbEvalGraph>(id, PzDb::kForWrite);
    ASSERT_EQ(open->removeNode(2u), Pzen::eOk);
    ASSERT_EQ(open->addEdge(1u, 3u), Pzen::eOk);
  }
  // Removing node 2 takes 1>2 and both halves of 2<>3 along. The self loop 3>3 moves to the front,
  // and the new edge follows it.
  ASSERT_EQ(edgeSummary(impl()), (std::vector<std::string>{"3>3 x1", "1>3 x1"}));
  ASSERT_EQ(fixture.database().undo(), Pzen::eOk);
  EXPECT_EQ(edgeSummary(impl()), before);
  EXPECT_EQ(edgeTableFault(impl()), "");
  EXPECT_TRUE(tablesVerify(impl()));
  EXPECT_EQ(impl().table.nodes().length(), 3);
}

// ---------------------------------------------------------------------------
// The graph's own undo record, played back into a reference's context

// A representation context as the graph's undo sees it: it writes the
// six-item record and takes the ids back.
class FakeRepresentationContext : public PzRxObject, public PzDbRepresentationLink {
public:
  // The members stand in the order in which the record files them and restoreIds receives them.
  struct Ids {
    PzDbObjectId reference, dynamicBlock, anonymousBlock, dataDictionary;
    friend bool operator==(const Ids&, const Ids&) = default;
  };
  Ids ids;
  PzSmartPtr<PzDbEvalGraph> workingGraph;
  int undoRecords = 0;

  void addUndoRecord(PzDbObject* graph) override {
    // Counts the request even if no filer is available, so a test sees that the call was made.
    ++undoRecords;
    // The graph has to be writable before its undo filer is asked for. A null filer means there is
    // nothing to record into, and the record is skipped.
    graph->assertWriteEnabled(false, true);
    PzDbDwgFiler* filer = graph->undoFiler();
    if (!filer)
      return;
    // The class comes first so that playback finds the code that understands the rest. The 1 names
    // the form of the record, and the four ids follow in a fixed order that the reader depends on.
    filer->wrClass(PzDbEvalGraph::desc());
    filer->wrInt16(1);
    for (const PzDbObjectId& id :
         {ids.reference, ids.dynamicBlock, ids.anonymousBlock, ids.dataDictionary})
      filer->wrSoftPointerId(id);
  }
  void releaseWorkingGraph() override { workingGraph = nullptr; }
  void restoreIds(const PzDbObjectId& reference, const PzDbObjectId& dynamicBlock,
                  const PzDbObjectId& anonymousBlock, const PzDbObjectId& dataDictionary) override {
    ids = {reference, dynamicBlock, anonymousBlock, dataDictionary};
  }
};

// A block reference in the drawing whose extension dictionary holds the
// representation entry, with a context cached on it.
class EvalGraphPartialUndo : public EvalGraphFiling {
protected:
  void SetUp() override {
    // The graph must exist first, as its drawing takes the reference and its undo filer later
    // takes the records.
    EvalGraphFiling::SetUp();
    PzDbDatabase& db = fixture.database();
    PzSmartPtr<PzDbBlockReference> reference = pzMakeCounted<PzDbBlockReference>();
    ASSERT_EQ(db.addPzDbObject(referenceId, reference.get()), Pzen::eOk);
    ASSERT_EQ(reference->createExtensionDictionary(), Pzen::eOk);
    PzSmartPtr<PzDbXrecord> entry = pzMakeCounted<PzDbXrecord>();
    // This entry is what makes the cached context count as current. One of the tests removes it to
    // make the context stale.
    ASSERT_EQ(pzdbOpen<PzDbDictionary>(reference->extensionDictionary(), PzDb::kForWrite)
                  ->setAt(L"AcDbBlockRepresentation", entry.get()),
              Pzen::eOk);
    // Gives each of the five ids an object of its own, so they are non-null and differ from one
    // another. The remaining ids are copied below.
    for (PzDbObjectId* id : {&first.dynamicBlock, &first.anonymousBlock, &first.dataDictionary,
                             &second.anonymousBlock, &second.dataDictionary}) {
      PzSmartPtr<PzDbXrecord> stand = pzMakeCounted<PzDbXrecord>();
      ASSERT_EQ(db.addPzDbObject(*id, stand.get()), Pzen::eOk);
    }
    first.reference = second.reference = referenceId;
    // Both sets share the reference and the dynamic block, so undo and redo show in the anonymous
    // block and the data dictionary.
    second.dynamicBlock = first.dynamicBlock;
    context = PzRxObjectImpl<FakeRepresentationContext>::createObject();
    context->ids = first;
    // A separate clone, so releasing it is visible in the context and does not touch the graph
    // that carries the undo record.
    context->workingGraph = PzSmartPtr<PzDbEvalGraph>(graph()->clone());
    reference->setCachedRepresentationContext(context.get());
    // Comes last, so the setup itself is not recorded and the first undo meets the record a test
    // has written.
    db.setUndoRecording(true);
  }
  // The record of the first ids, then the context moves on to the second.
  void recordAndMoveOn() {
    context->addUndoRecord(graph());
    context->ids = second;
    // Reset so that the tests count just the records requested during undo and redo, not the one
    // written here.
    context->undoRecords = 0;
  }
  PzDbBlockReference* reference() const {
    return PzDbBlockReference::cast(pzdbOpen<PzDbObject>(referenceId, PzDb::kForRead).get());
  }

  PzDbObjectId referenceId;
  FakeRepresentationContext::Ids first, second;
  PzSmartPtr<FakeRepresentationContext> context;
};

TEST_F(EvalGraphPartialUndo, UndoRestoresTheIdsAndRedoTakesThemBack) {
  recordAndMoveOn();
  // Playback finds the context through the reference in the record, has it file its present ids
  // for the redo, drops the working graph and puts the recorded ids back.
  ASSERT_EQ(fixture.database().undo(), Pzen::eOk);
  EXPECT_EQ(context->ids, first);
  EXPECT_FALSE(context->workingGraph);
  EXPECT_EQ(context->undoRecords, 1); // the redo record
  // Bit 4 of the flag word shows that a record was applied to a context. It stays clear when a
  // record is ignored.
  EXPECT_EQ(implOf<PzDbDatabaseImpl>(&fixture.database())->flagWord() & 4, 4u);
  ASSERT_EQ(fixture.database().redo(), Pzen::eOk);
  EXPECT_EQ(context->ids, second);
}

TEST_F(EvalGraphPartialUndo, AStaleContextIsDroppedAndLeftAlone) {
  recordAndMoveOn();
  {
    // Out of the undo record, so that the undo does not bring it back.
    fixture.database().setUndoRecording(false);
    PzSmartPtr<PzDbObject> open = pzdbOpen<PzDbObject>(referenceId, PzDb::kForRead);
    ASSERT_EQ(pzdbOpen<PzDbDictionary>(open->extensionDictionary(), PzDb::kForWrite)
                  ->remove(L"AcDbBlockRepresentation"),
              Pzen::eOk);
    fixture.database().setUndoRecording(true);
  }
  ASSERT_EQ(fixture.database().undo(), Pzen::eOk);
  // The undo succeeds but does not touch the context: its ids and working graph stay, and no redo
  // record is requested. It is merely taken off the reference.
  EXPECT_EQ(context->ids, second);
  EXPECT_TRUE(context->workingGraph);
  EXPECT_EQ(context->undoRecords, 0);
  EXPECT_EQ(reference()->cachedRepresentationContext(), nullptr);
  EXPECT_EQ(context->numRefs(), 1); // the slot's count was released
}

TEST_F(EvalGraphPartialUndo, RecordsOfAnotherFormAreIgnored) {
  PzDbDwgFiler* filer = graph()->undoFiler();
  ASSERT_NE(filer, nullptr);
  filer->wrClass(PzDbEvalGraph::desc());
  // Form 2 is unknown to the reader, so the record is passed over with eOk even though the id
  // after it names a valid reference.
  filer->wrInt16(2);
  filer->wrSoftPointerId(referenceId);
  ASSERT_EQ(fixture.database().undo(), Pzen::eOk);
  EXPECT_EQ(context->ids, first);
  EXPECT_EQ(context->undoRecords, 0);
  EXPECT_EQ(implOf<PzDbDatabaseImpl>(&fixture.database())->flagWord() & 4, 0u);
}

TEST_F(EvalGraphPartialUndo, ARecordNamingNoReference) {
  // The two marks put each record into an undo step of its own, so each undo call below plays back
  // one of them.
  fixture.database().undoMark();
  PzDbDwgFiler* filer = graph()->undoFiler();
  filer->wrClass(PzDbEvalGraph::desc());
  filer->wrInt16(1);
  filer->wrSoftPointerId(first.dynamicBlock); // an xrecord, no reference
  fixture.database().undoMark();
  filer = graph()->undoFiler();
  filer->wrClass(PzDbEvalGraph::desc());
  filer->wrInt16(1);
  filer->wrSoftPointerId(PzDbObjectId());
  // The newest step comes first: the null id is an error. The older one names an object that is no
  // block reference, which is ignored with eOk.
  EXPECT_EQ(fixture.database().undo(), Pzen::eNullObjectId);
  EXPECT_EQ(fixture.database().undo(), Pzen::eOk);
  EXPECT_EQ(context->ids, first);
  EXPECT_EQ(context->undoRecords, 0);
}

TEST_F(EvalGraphFiling, SavingToAnOlderVersionConvertsEveryNode) {
  // The current version leaves the nodes as they are. Version 16 erases all three, following the
  // rule for single expressions, while the graph object itself remains.
  ASSERT_EQ(graph()->decomposeForSave(PzDb::kDwg, PzDb::kDHL_CURRENT), Pzen::eOk);
  for (unsigned id : {1u, 2u, 3u})
    EXPECT_FALSE(fixture.node(id)->isErased());
  ASSERT_EQ(graph()->decomposeForSave(PzDb::kDwg, 16), Pzen::eOk);
  for (unsigned id : {1u, 2u, 3u})
    EXPECT_TRUE(fixture.node(id)->isErased());
  EXPECT_FALSE(graph()->isErased());
}

} // namespace
