// Test fixture for evaluation graphs: a drawing holding one definition graph
// of logging test nodes, a checker of the edge table's invariants that does
// not rely on the graph's own code, and a readable summary of the edges.
#pragma once

#include "framework/eval_graph.h"
#include "pzdb/database.h"
#include "support/module/module_classes.h"

#include <map>
#include <string>
#include <vector>

/// A drawing with a definition graph (not owned by any dictionary) that the
/// fixture keeps open, and the test nodes added to it, also kept open.
class TestDefinitionGraph {
public:
  TestDefinitionGraph();
  ~TestDefinitionGraph();
  TestDefinitionGraph(const TestDefinitionGraph&) = delete;
  TestDefinitionGraph& operator=(const TestDefinitionGraph&) = delete;

  PzDbDatabase& database() { return m_database; }
  PzDbEvalGraph* graph() const { return m_graph.get(); }
  PzDbEvalGraphImpl& impl() const { return *implOf<PzDbEvalGraphImpl>(m_graph.get()); }

  /// Adds a new test node to the drawing and to the graph; its node id.
  unsigned addNode(Pzen::ErrorStatus evaluateStatus = Pzen::eOk);
  /// Adds `count` nodes.
  void addNodes(int count);
  /// The node added with `nodeId`.
  PzDbTestEvalExpr* node(unsigned nodeId) const;

private:
  PzDbDatabase m_database;
  PzSmartPtr<PzDbEvalGraph> m_graph;
  std::map<unsigned, PzSmartPtr<PzDbTestEvalExpr>> m_nodes;
};

/// A new graph outside any drawing; the pointer owns its one count.
PzSmartPtr<PzDbEvalGraph> newEvalGraph();

/// Empty when the graph's tables keep every invariant: node ids distinct and
/// within 1..lastNodeId; edge ends in range; at most one edge per ordered
/// pair, each with a count of at least 1; halves of a bidirectional pair
/// flagged and naming each other, other edges naming none; every incoming
/// and outgoing list linking exactly its node's edges in table order, back
/// links included, ending in -1. Otherwise the first fault found.
std::string edgeTableFault(const PzDbEvalGraphImpl& impl);

/// What the graph's own check (EvalEdgeTable::verify) says of the tables;
/// the tests ask it beside edgeTableFault, and the two must agree.
inline bool tablesVerify(const PzDbEvalGraphImpl& impl) {
  return impl.table.verify(impl.lastNodeId);
}

/// The edges in table order as "from>to xCount", with " bi" for a
/// bidirectional half and " blocked" for a blocked edge; ends as node ids.
std::vector<std::string> edgeSummary(const PzDbEvalGraphImpl& impl);
