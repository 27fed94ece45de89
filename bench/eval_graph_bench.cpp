// Evaluation graph: cloning a definition graph into a working copy, and
// activating plus evaluating a working copy, for graphs of 10, 100 and 1000
// nodes. Each node i has edges to i+1 and i+2, so an activation from node 1
// reaches every node. Both must grow linearly with the node count.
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
  [[nodiscard]] Pzen::ErrorStatus evaluate(const PzDbEvalContext*) override {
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

// A drawing with a definition graph of `count` nodes.
class DefinitionGraph {
public:
  explicit DefinitionGraph(int count) {
    (void)BenchNode::desc();
    m_graph = PzSmartPtr<PzDbEvalGraph>(PzDbEvalGraph::desc()->create());
    (void)m_database.addPzDbObject(m_graph.get());
    for (int i = 0; i < count; ++i) {
      PzSmartPtr<BenchNode> node(new BenchNode, kPzAttach);
      (void)m_database.addPzDbObject(node.get());
      unsigned id = 0;
      (void)m_graph->addNode(node.get(), id);
      m_nodes.push_back(node);
    }
    for (unsigned id = 1; id <= static_cast<unsigned>(count); ++id)
      for (unsigned step : {1u, 2u})
        if (id + step <= static_cast<unsigned>(count))
          (void)m_graph->addEdge(id, id + step);
  }
  ~DefinitionGraph() {
    m_nodes.clear();
    m_graph = nullptr;
  }
  PzDbEvalGraph* graph() const { return m_graph.get(); }

private:
  PzDbDatabase m_database;
  PzSmartPtr<PzDbEvalGraph> m_graph;
  std::vector<PzSmartPtr<BenchNode>> m_nodes;
};

void cloneWorkingCopy(benchmark::State& state) {
  DefinitionGraph definition(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PzSmartPtr<PzRxObject> copy = definition.graph()->clone();
    benchmark::DoNotOptimize(copy.get());
  }
  state.SetComplexityN(state.range(0));
}

void activateAndEvaluate(benchmark::State& state) {
  DefinitionGraph definition(static_cast<int>(state.range(0)));
  PzSmartPtr<PzDbEvalGraph> copy(definition.graph()->clone());
  PzStaticRxObject<PzDbEvalContext> context;
  const PzArray<unsigned> start{1};
  for (auto _ : state) {
    Pzen::ErrorStatus status = copy->evaluate(&context, &start);
    benchmark::DoNotOptimize(status);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(cloneWorkingCopy)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN);
BENCHMARK(activateAndEvaluate)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN);

} // namespace
