// The redefinition of a dynamic block against the number of references it
// rebuilds.
//
//  - redefinition/m: the "DOOR" block of the tests with m references, each
//    edited once to its own width (so each shows an anonymous copy of its
//    own), redefined through the host with a wider frame while the module's
//    redefinition callback is installed: every reference is rebuilt onto a
//    fresh copy of the new block and the m old copies are erased.
//
// It reports its complexity, which must be linear in m.
#include "references/class_registration.h"
#include "references/dyn_block_reference.h"
#include "references/module.h"
#include "references/reference_property.h"
#include "references/representation_context.h"
#include "support/module/door_block.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Registers the module's classes for the process, once, as the module's
// start-up does.
struct RegisteredClasses {
  RegisteredClasses() {
    static const bool registered = (pzdyn::registerModuleClasses(), true);
    (void)registered;
  }
};

// A drawing with the DOOR block and `count` references, each edited once.
struct EditedDoors {
  explicit EditedDoors(int count) : door(drawing, 1) {
    const double widths[] = {60.0, 120.0};
    for (int i = 0; i < count; ++i) {
      referenceIds.push_back(drawing.addReference(door.definitionId, PzGePoint3d(200.0 * i, 0, 0)));
      PzArray<PzDbDynBlockReferenceProperty> properties;
      PzDbDynBlockReference(referenceIds.back()).getBlockProperties(properties);
      if (properties.isEmpty() ||
          properties[0].setValue(PzDbEvalVariant(widths[i % 2])) != Pzen::eOk)
        edited = false;
    }
  }
  ~EditedDoors() {
    for (const PzDbObjectId& id : referenceIds)
      if (auto reference = pzdbOpen<PzDbBlockReference>(id, PzDb::kForWrite))
        clearBlockRepresentationContext(reference.get());
  }
  RegisteredClasses registered;
  DynamicBlockDrawing drawing;
  DoorBlock door;
  std::vector<PzDbObjectId> referenceIds;
  bool edited = true;
};

// How many redefinitions one drawing takes before a fresh one replaces it,
// so that erased copies do not pile up without bound.
constexpr int kRedefinitionsPerDrawing = 8;

void redefinition(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto doors = std::make_unique<EditedDoors>(count);
  int done = 0;
  setBlockRedefinitionCallback(&QV_DynBlocksModule::blockRedefinitionCallback);
  for (auto _ : state) {
    if (done == kRedefinitionsPerDrawing) {
      state.PauseTiming();
      doors.reset();
      doors = std::make_unique<EditedDoors>(count);
      done = 0;
      state.ResumeTiming();
    }
    if (!doors->edited || doors->door.redefineWider(doors->drawing) != Pzen::eOk)
      state.SkipWithError("the block was not redefined");
    ++done;
  }
  setBlockRedefinitionCallback(nullptr);
  state.SetComplexityN(state.range(0));
}

BENCHMARK(redefinition)->RangeMultiplier(10)->Range(1, 1000)->Complexity(benchmark::oN);

} // namespace
