// The definition-graph fixture, the edge-table checker and the edge summary.
#include "support/module/graph_fixture.h"

#include "support/made_by_factory.h"

#include <set>
#include <utility>

// Builds a drawing around one evaluation graph of logging nodes, and checks or prints that graph's
// tables by reading the raw node and edge records. The constructor registers the classes before it
// makes the graph; addNode then keeps each node under the id the graph gave it, which is how node
// finds it again. edgeTableFault goes through node ids, edges and per-node lists and stops at the
// first fault, while edgeSummary turns the same edge records into text to compare.
TestDefinitionGraph::TestDefinitionGraph() {
  registerModuleTestClasses();
  m_graph = newEvalGraph();
  (void)m_database.addPzDbObject(m_graph.get());
}

// Members are destroyed only after this body, so the nodes and then the graph are released while
// m_database still exists.
TestDefinitionGraph::~TestDefinitionGraph() {
  m_nodes.clear();
  m_graph = nullptr;
}

// Returns 0 when the graph refuses the node, which no valid node can have as its id since ids
// start at 1. A refused node has by then been handed to the drawing but is not kept in m_nodes.
unsigned TestDefinitionGraph::addNode(Pzen::ErrorStatus evaluateStatus) {
  PzSmartPtr<PzDbTestEvalExpr> node = PzDbTestEvalExpr::create(evaluateStatus);
  (void)m_database.addPzDbObject(node.get());
  unsigned nodeId = 0;
  if (m_graph->addNode(node.get(), nodeId) != Pzen::eOk)
    return 0;
  m_nodes[nodeId] = node;
  return nodeId;
}

void TestDefinitionGraph::addNodes(int count) {
  for (int i = 0; i < count; ++i)
    (void)addNode();
}

// An unknown id gives null. The pointer is borrowed: the count stays with m_nodes.
PzDbTestEvalExpr* TestDefinitionGraph::node(unsigned nodeId) const {
  auto it = m_nodes.find(nodeId);
  return it == m_nodes.end() ? nullptr : it->second.get();
}

// Registers the classes itself so that it also works without the fixture. The fixture's
// constructor therefore registers twice, and registration has to bear being repeated.
PzSmartPtr<PzDbEvalGraph> newEvalGraph() {
  registerModuleTestClasses();
  return madeByFactory<PzDbEvalGraph>();
}

namespace {

using Edge = PzDbEvalGraphEdge;

// Gaps between ids are allowed: with lastNodeId 5, the ids 1, 3 and 5 pass, while 0, 6 or a second
// 3 is a fault.
std::string nodeFault(const PzDbEvalGraphImpl& impl) {
  std::set<unsigned> seen;
  for (int i = 0; i < impl.table.nodes().length(); ++i) {
    unsigned id = impl.table.nodes()[i].nodeId;
    if (id == 0 || id > impl.lastNodeId)
      return "node " + std::to_string(i) + " has id " + std::to_string(id) + " outside 1.." +
             std::to_string(impl.lastNodeId);
    if (!seen.insert(id).second)
      return "node id " + std::to_string(id) + " twice";
  }
  return {};
}

std::string edgeFault(const PzDbEvalGraphImpl& impl, int i) {
  const int nodeCount = impl.table.nodes().length();
  const int edgeCount = impl.table.edges().length();
  const Edge& e = impl.table.edges()[i];
  std::string name = "edge " + std::to_string(i);
  if (e.fromIndex < 0 || e.fromIndex >= nodeCount || e.toIndex < 0 || e.toIndex >= nodeCount)
    return name + " has an end out of range";
  if (e.refCount < 1)
    return name + " has count " + std::to_string(e.refCount);
  // Looking only at earlier edges reports a repeat once, at the later edge. Direction counts, so
  // 1>2 and 2>1 may stand side by side, as the halves of a bidirectional pair do.
  for (int j = 0; j < i; ++j)
    if (impl.table.edges()[j].fromIndex == e.fromIndex &&
        impl.table.edges()[j].toIndex == e.toIndex)
      return name + " repeats edge " + std::to_string(j);
  bool bidirectional = (e.flags & Edge::kEdgeBidirectional) != 0;
  if (!bidirectional)
    return e.reverseEdge == -1 ? std::string() : name + " names a partner but is not bidirectional";
  // This range check has to come before the partner is read from the table by that index.
  if (e.reverseEdge < 0 || e.reverseEdge >= edgeCount)
    return name + " is bidirectional without a partner";
  const Edge& partner = impl.table.edges()[e.reverseEdge];
  // The link must hold from both sides: if edge 0 runs from node 1 to node 2 and names edge 3,
  // then edge 3 must run from 2 to 1, name edge 0 and carry the flag too.
  if (partner.reverseEdge != i || partner.fromIndex != e.toIndex ||
      partner.toIndex != e.fromIndex || !(partner.flags & Edge::kEdgeBidirectional))
    return name + " and its partner do not match";
  return {};
}

// Empty when the node's incoming (or outgoing) list links exactly its edges
// in table order, with matching back links and last edge.
std::string listFault(const PzDbEvalGraphImpl& impl, int node, bool incoming) {
  const PzDbEvalGraphNode& record = impl.table.nodes()[node];
  std::vector<int> expected;
  // The expected list comes from the edge ends alone, in ascending index order, so it does not
  // depend on the links under test.
  for (int i = 0; i < impl.table.edges().length(); ++i)
    if ((incoming ? impl.table.edges()[i].toIndex : impl.table.edges()[i].fromIndex) == node)
      expected.push_back(i);
  std::vector<int> linked;
  int previous = -1;
  int at = incoming ? record.firstIncoming : record.firstOutgoing;
  std::string name =
      std::string(incoming ? "incoming" : "outgoing") + " list of node " + std::to_string(node);
  while (at != -1) {
    // The size test ends the walk when links form a cycle: with two expected edges, at most three
    // are collected before the next step is a fault.
    if (at < 0 || at >= impl.table.edges().length() || linked.size() > expected.size())
      return name + " runs out of the table";
    const Edge& e = impl.table.edges()[at];
    if ((incoming ? e.prevIncoming : e.prevOutgoing) != previous)
      return name + " has a wrong back link at edge " + std::to_string(at);
    linked.push_back(at);
    previous = at;
    at = incoming ? e.nextIncoming : e.nextOutgoing;
  }
  // Comparing the whole vectors catches a missing edge, a foreign edge and a wrong order at once.
  if (linked != expected)
    return name + " does not link exactly its edges in table order";
  // After the walk, previous is the last edge visited, or still -1 for an empty list, so a node
  // without edges must hold -1 as its last edge too.
  if ((incoming ? record.lastIncoming : record.lastOutgoing) != previous)
    return name + " has a wrong last edge";
  return {};
}

} // namespace

std::string edgeTableFault(const PzDbEvalGraphImpl& impl) {
  if (std::string fault = nodeFault(impl); !fault.empty())
    return fault;
  for (int i = 0; i < impl.table.edges().length(); ++i)
    if (std::string fault = edgeFault(impl, i); !fault.empty())
      return fault;
  for (int n = 0; n < impl.table.nodes().length(); ++n)
    for (bool incoming : {true, false})
      if (std::string fault = listFault(impl, n, incoming); !fault.empty())
        return fault;
  return {};
}

std::vector<std::string> edgeSummary(const PzDbEvalGraphImpl& impl) {
  std::vector<std::string> summary;
  for (const Edge& e : impl.table.edges()) {
    // Edges store table indexes, which are not node ids. An index outside the table prints as "?",
    // so even a damaged table can be summarised.
    auto idAt = [&](int index) {
      return index >= 0 && index < impl.table.nodes().length()
                 ? std::to_string(impl.table.nodes()[index].nodeId)
                 : "?";
    };
    // An edge from id 1 to id 2 with count 2 and the bidirectional flag reads "1>2 x2 bi".
    std::string text =
        idAt(e.fromIndex) + ">" + idAt(e.toIndex) + " x" + std::to_string(e.refCount);
    if (e.flags & Edge::kEdgeBidirectional)
      text += " bi";
    if (e.flags & Edge::kEdgeBlocked)
      text += " blocked";
    summary.push_back(text);
  }
  return summary;
}
