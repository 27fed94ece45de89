// Evaluation graph: cloning a definition graph into a working copy, and
// activating plus evaluating a working copy, for graphs of 10, 100 and 1000
// nodes, where node i has edges to i+1 and i+2 so that an activation from
// node 1 reaches every node; building a graph of n nodes and n edges; and
// evaluating a working copy whose every node reads a neighbour through the
// graph shadow, for 10 up to 10000 nodes. Each must grow linearly with the
// node count.
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "pzdb/database.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A concrete node with a factory, so that working copies can clone it.
class BenchNode : public PzDbEvalExpr {
public:
  PZRX_DECLARE_MEMBERS(BenchNode)
  Pzen::ErrorStatus evaluate(const PzDbEvalContext*) override {
    ++m_evaluations;
    return Pzen::eOk;
  }

private:
  int m_evaluations = 0;
};

PzRxObject* createBenchNode() {
  return new BenchNode;
}

PzRxClass* BenchNode::desc() {
  static PzRxClass* const cls = [] {
    PzDbEvalExpr::rxInit();
    PzDbEvalGraph::rxInit();
    PzDbEvalContext::rxInit();
    return newPzRxClass(L"PzDbBenchEvalNode", L"AcDbEvalExpr", 0, 0, 0, &createBenchNode,
                        L"PZBENCHNODE", L"PzBench", nullptr, nullptr, nullptr);
  }();
  return cls;
}

PzRxClass* BenchNode::isA() const {
  return desc();
}

// A node that, when evaluated, finds a neighbour (the node with the next
// lower id, or node 2 for node 1) through the shadow of its graph, as
// parameters and actions reach the nodes they are connected to.
class NeighbourReadingNode : public PzDbEvalExpr {
public:
  PZRX_DECLARE_MEMBERS(NeighbourReadingNode)
  Pzen::ErrorStatus evaluate(const PzDbEvalContext*) override {
    PzDbEvalGraph* graph = nullptr;
    if (getGraph(graph) != Pzen::eOk || !graph)
      return Pzen::eFailed;
    const unsigned self = nodeId();
    const unsigned neighbour = self > 1 ? self - 1 : self + 1;
    PzSmartPtr<PzDbEvalExpr> found = PzDbEvalGraphShadow(graph).getNode(neighbour, PzDb::kForRead);
    return found ? Pzen::eOk : Pzen::eFailed;
  }
};

PzRxObject* createNeighbourReadingNode() {
  return new NeighbourReadingNode;
}

PzRxClass* NeighbourReadingNode::desc() {
  static PzRxClass* const cls = [] {
    PzDbEvalExpr::rxInit();
    PzDbEvalGraph::rxInit();
    PzDbEvalContext::rxInit();
    return newPzRxClass(L"PzDbBenchNeighbourNode", L"AcDbEvalExpr", 0, 0, 0,
                        &createNeighbourReadingNode, L"PZBENCHNEIGHBOURNODE", L"PzBench", nullptr,
                        nullptr, nullptr);
  }();
  return cls;
}

PzRxClass* NeighbourReadingNode::isA() const {
  return desc();
}

// A drawing holding `count` nodes of class `Node`, kept open.
template <class Node> class DrawingNodes {
public:
  explicit DrawingNodes(int count) {
    (void)Node::desc();
    m_nodes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      PzSmartPtr<Node> node = pzMakeCounted<Node>();
      (void)m_database.addPzDbObject(node.get());
      m_nodes.push_back(node);
    }
  }
  ~DrawingNodes() { m_nodes.clear(); }
  PzDbDatabase& database() { return m_database; }
  const std::vector<PzSmartPtr<Node>>& nodes() const { return m_nodes; }

private:
  PzDbDatabase m_database;
  std::vector<PzSmartPtr<Node>> m_nodes;
};

// A definition graph of `count` nodes; with `steps` {1, 2} node i has
// edges to i+1 and i+2, with {1} a single chain.
template <class Node> class DefinitionGraph {
public:
  DefinitionGraph(int count, std::initializer_list<unsigned> steps) : m_nodes(count) {
    m_graph = PzSmartPtr<PzDbEvalGraph>(PzDbEvalGraph::desc()->create());
    (void)m_nodes.database().addPzDbObject(m_graph.get());
    for (const PzSmartPtr<Node>& node : m_nodes.nodes()) {
      unsigned id = 0;
      (void)m_graph->addNode(node.get(), id);
    }
    for (unsigned id = 1; id <= static_cast<unsigned>(count); ++id)
      for (unsigned step : steps)
        if (id + step <= static_cast<unsigned>(count))
          (void)m_graph->addEdge(id, id + step);
  }
  ~DefinitionGraph() { m_graph = nullptr; }
  PzDbEvalGraph* graph() const { return m_graph.get(); }

private:
  DrawingNodes<Node> m_nodes;
  PzSmartPtr<PzDbEvalGraph> m_graph;
};

void cloneWorkingCopy(benchmark::State& state) {
  DefinitionGraph<BenchNode> definition(static_cast<int>(state.range(0)), {1, 2});
  for (auto _ : state) {
    PzSmartPtr<PzRxObject> copy = definition.graph()->clone();
    benchmark::DoNotOptimize(copy.get());
  }
  state.SetComplexityN(state.range(0));
}

void activateAndEvaluate(benchmark::State& state) {
  DefinitionGraph<BenchNode> definition(static_cast<int>(state.range(0)), {1, 2});
  PzSmartPtr<PzDbEvalGraph> copy(definition.graph()->clone());
  PzStaticRxObject<PzDbEvalContext> context;
  const PzArray<unsigned> start{1};
  for (auto _ : state) {
    Pzen::ErrorStatus status = copy->evaluate(&context, &start);
    benchmark::DoNotOptimize(status);
  }
  state.SetComplexityN(state.range(0));
}

// A new graph outside the drawing takes the drawing's n nodes (addNode)
// and n edges, node i to node i+1 and node n back to node 1 (addEdge).
void buildGraph(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  DrawingNodes<BenchNode> drawing(count);
  for (auto _ : state) {
    PzSmartPtr<PzDbEvalGraph> graph(PzDbEvalGraph::desc()->create());
    for (const PzSmartPtr<BenchNode>& node : drawing.nodes()) {
      unsigned id = 0;
      if (graph->addNode(node.get(), id) != Pzen::eOk)
        state.SkipWithError("addNode failed");
    }
    for (unsigned id = 1; id <= static_cast<unsigned>(count); ++id)
      if (graph->addEdge(id, id < static_cast<unsigned>(count) ? id + 1 : 1u) != Pzen::eOk)
        state.SkipWithError("addEdge failed");
    benchmark::DoNotOptimize(graph.get());
  }
  state.SetComplexityN(state.range(0));
}

// A working copy of a chain of n nodes, activated from node 1, where every
// node reads a neighbour through the shadow while it evaluates.
void evaluateReadingNeighbours(benchmark::State& state) {
  DefinitionGraph<NeighbourReadingNode> definition(static_cast<int>(state.range(0)), {1});
  PzSmartPtr<PzDbEvalGraph> copy(definition.graph()->clone());
  PzStaticRxObject<PzDbEvalContext> context;
  const PzArray<unsigned> start{1};
  for (auto _ : state) {
    if (copy->evaluate(&context, &start) != Pzen::eOk)
      state.SkipWithError("evaluate failed");
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(cloneWorkingCopy)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN);
BENCHMARK(activateAndEvaluate)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN);
BENCHMARK(buildGraph)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);
BENCHMARK(evaluateReadingNeighbours)
    ->RangeMultiplier(10)
    ->Range(10, 10000)
    ->Complexity(benchmark::oN);

} // namespace
