// One stretch edit of a block of n stretched lines, against the host's
// share of the same edit.
//
//  - stretchFloor/n: the reference's fresh anonymous copy of the block of
//    the stretch tests with n more lines, then the first stretch point of
//    every copy of those lines moved by the host: the floor of the edit.
//  - stretchEdit/n: one setValue of the distance on a reference of that block,
//    whose stretch action lists the n lines with their first stretch point:
//    the whole road, the action's pairing of copies by entity tag included.
//
// Both report their complexity, which must be linear in n.
#include "references/class_registration.h"
#include "references/dyn_block_reference.h"
#include "references/reference_property.h"
#include "support/module/stretch_block.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Registers the module's classes for the process, once, as the module's
// start-up does.
struct RegisteredClasses {
  RegisteredClasses() {
    static const bool registered = (pzdyn::registerModuleClasses(), true);
    (void)registered;
  }
};

struct StretchReference {
  explicit StretchReference(int lines) {
    lineIds = block.addStretchedLines(lines);
    PzArray<PzDbDynBlockReferenceProperty> properties;
    PzDbDynBlockReference(block.referenceId()).getBlockProperties(properties);
    if (!properties.isEmpty())
      width = properties[0]; // the linear parameter's distance
  }
  ~StretchReference() {
    if (auto reference = pzdbOpen<PzDbBlockReference>(block.referenceId(), PzDb::kForWrite))
      clearBlockRepresentationContext(reference.get());
  }
  RegisteredClasses registered; // before the block is built
  StretchBlock block;
  std::vector<PzDbObjectId> lineIds;
  PzDbDynBlockReferenceProperty width;
};

void stretchFloor(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  StretchReference reference(count);
  PzArray<PzDbObjectId> ids;
  for (const PzDbObjectId& id : reference.lineIds)
    ids.append(id);
  const PzArray<int> first{0};
  for (auto _ : state) {
    PzDbBlockRepresentationContext* context =
        freshRepresentationContext(reference.block.referenceId());
    PzArray<PzSmartPtr<PzDbEntity>> copies;
    (void)context->getRepresentationEntities(ids, copies, false);
    for (const PzSmartPtr<PzDbEntity>& copy : std::as_const(copies))
      (void)copy->moveStretchPointsAt(first, PzGeVector3d(1, 0, 0));
  }
  state.SetComplexityN(state.range(0));
}

void stretchEdit(benchmark::State& state) {
  auto reference = std::make_unique<StretchReference>(static_cast<int>(state.range(0)));
  double next = 15.0;
  for (auto _ : state) {
    if (reference->width.setValue(PzDbEvalVariant(next)) != Pzen::eOk)
      state.SkipWithError("the reference refused the width");
    next = next == 15.0 ? 12.0 : 15.0;
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(stretchFloor)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);
BENCHMARK(stretchEdit)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);

} // namespace
