// The array action's edit: a reference of a block of n lines, all selected
// by an array action along a linear parameter, edited so that the action
// makes k copies of the selection (k x n entities, up to 100,000). Each
// iteration is one whole edit through the reference's representation
// context: the copies of the edit before erased from the reused anonymous
// block, the graph evaluated, the copies made and tagged, the commit.
//
//  - arrayEdit/k/n: complexity in k x n, which must be linear.
#include "actions/array_action.h"
#include "parameters/linear_parameter.h"
#include "references/class_registration.h"
#include "support/module/edited_reference.h"

#include <benchmark/benchmark.h>

namespace {

void arrayEdit(benchmark::State& state) {
  pzdyn::registerModuleClasses();
  const int copies = static_cast<int>(state.range(0));
  const int lines = static_cast<int>(state.range(1));
  EditedReference block(L"Rack");
  PzArray<PzDbObjectId> selection;
  for (int i = 0; i < lines; ++i)
    selection.append(block.addEntity(
        pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0.01 * i, 0), PzGePoint3d(0.5, 0.01 * i, 0)).get()));
  auto parameter = pzMakeCounted<PzDbBlockLinearParameter>();
  parameter->setDefinitionEndPoint({1, 0, 0});
  parameter->setEndPoint({1, 0, 0});
  parameter->setUpdatedEndPoint({1, 0, 0});
  const unsigned parameterId = block.addNode(parameter.get());
  auto action = pzMakeCounted<PzDbBlockArrayAction>();
  action->setColumnOffset(1.0);
  action->setSelectionSet(selection);
  const unsigned actionId = block.addNode(action.get());
  block.addEdge(parameterId, actionId);

  // Lengths of k + 1 and k + 1.5 both fill k + 1 cells: k copies.
  double length = copies + 1.0;
  for (auto _ : state) {
    length = length == copies + 1.0 ? copies + 1.5 : copies + 1.0;
    const bool done = block.edit(actionId, [&] {
      block.node<PzDbBlock2PtParameter>(parameterId)->setUpdatedEndPoint({length, 0, 0});
      return true;
    });
    if (!done)
      state.SkipWithError("the edit failed");
  }
  state.SetComplexityN(static_cast<benchmark::IterationCount>(copies) * lines);
  state.counters["entities"] = static_cast<double>(block.shownEntities().size());
}

BENCHMARK(arrayEdit)
    ->ArgNames({"k", "n"})
    ->Args({10, 10})
    ->Args({100, 10})
    ->Args({10, 100})
    ->Args({100, 100})
    ->Args({1000, 10})
    ->Args({10, 1000})
    ->Args({1000, 100})
    ->Args({100, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
