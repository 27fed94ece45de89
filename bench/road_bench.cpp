// The host floor under a property change: what a change of a block of n
// lines costs at the least, against a plain copy of the same lines.
//
//  - plainFloor/n: a plain struct copy of n lines, each end point then
//    transformed by a translation matrix: the work without a drawing.
//  - roadFloor/n: the n lines of a block record deep-cloned into a new
//    anonymous record, then every entity of the copy opened for write and
//    transformed by the same matrix: the host's share of a property change.
//  - roadFloorAfterDrawings/n: roadFloor after fifty drawings of the same
//    block were made, edited once and destroyed in this process.
//  - deepClone/n: a block record of n lines deep-cloned into its block
//    table, a clone reactor naming the copy "*U" as the module's anonymous
//    copy does; up to 100,000 entities.
//  - propertyChange/n: one setValue of "Width" on a reference of the
//    "DOOR" block of the tests, whose move action selects its n lines: the
//    whole road, against roadFloor. The reference was edited before.
//  - propertyChangeFirstEdit/n: the first such setValue on a fresh
//    reference of a fresh drawing, which also tags the definition's
//    entities and makes the reference's context.
//  - contextBytes/n: the heap bytes an edited reference's context holds
//    (the context, its working graph and maps) against those of a copy of
//    the definition graph, as counters; the time is that of making both.
//
// Every family reports its complexity and the heap allocations it makes
// per entity; after the run a table gives, at each n, the ratios listed in
// kRatios (roadFloor against plainFloor, ...). A benchmark of a block of n
// lines builds it with LineBlock and runs with onLineBlock.
#include "framework/eval_graph.h"
#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "pzdb/database.h"
#include "pzdb/deep_clone.h"
#include "references/class_registration.h"
#include "references/dyn_block_reference.h"
#include "references/reference_property.h"
#include "references/representation_context.h"
#include "support/module/door_block.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

// ---------------------------------------------------------------------------
// Heap allocations, counted process-wide. The replacements pair malloc with
// free, which the compiler cannot see through once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long long> g_allocations{0};
} // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

long long allocationsSoFar() {
  return g_allocations.load(std::memory_order_relaxed);
}

// Reports the allocations made while it counts, per iteration and entity;
// pause() and resume() leave out set-up work between iterations.
class AllocationCounter {
public:
  explicit AllocationCounter(benchmark::State& state)
      : m_state(state), m_start(allocationsSoFar()) {}
  ~AllocationCounter() {
    const double made = static_cast<double>(allocationsSoFar() - m_start - m_paused);
    const double items = static_cast<double>(m_state.iterations()) *
                         static_cast<double>(std::max<std::int64_t>(m_state.range(0), 1));
    m_state.counters["allocs/entity"] = items > 0 ? made / items : 0.0;
  }
  void pause() { m_pausedAt = allocationsSoFar(); }
  void resume() { m_paused += allocationsSoFar() - m_pausedAt; }

private:
  benchmark::State& m_state;
  long long m_start;
  long long m_pausedAt = 0;
  long long m_paused = 0;
};

// ---------------------------------------------------------------------------
// The plain floor

const PzGeMatrix3d kMove = PzGeMatrix3d::translation(PzGeVector3d(2.0, 0.0, 0.0));

PzGePoint3d startOfLine(int i) {
  return PzGePoint3d(i, 0.0, 0.0);
}
PzGePoint3d endOfLine(int i) {
  return PzGePoint3d(i, 1.0, 0.0);
}

struct PlainLine {
  PzGePoint3d start;
  PzGePoint3d end;
};

void plainFloor(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<PlainLine> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back({startOfLine(i), endOfLine(i)});
  AllocationCounter allocations(state);
  for (auto _ : state) {
    std::vector<PlainLine> copy = lines;
    for (PlainLine& line : copy) {
      line.start.transformBy(kMove);
      line.end.transformBy(kMove);
    }
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(state.range(0));
}

// ---------------------------------------------------------------------------
// A drawing with a block of n lines

/// A drawing holding the block record "BLOCK" of `count` lines.
class LineBlock {
public:
  explicit LineBlock(int count) : m_database(std::make_unique<PzDbDatabase>()) {
    PzSmartPtr<PzDbBlockTableRecord> record(new PzDbBlockTableRecord, kPzAttach);
    (void)record->setName(L"BLOCK");
    for (int i = 0; i < count; ++i) {
      PzSmartPtr<PzDbLine> line(new PzDbLine(startOfLine(i), endOfLine(i)), kPzAttach);
      (void)record->appendPzDbEntity(line.get());
    }
    auto table = pzdbOpen<PzDbBlockTable>(m_database->blockTableId(), PzDb::kForWrite);
    (void)table->add(m_blockId, record.get());
    for (auto it = record->newIterator(); !it->done(); it->step())
      m_entityIds.append(it->objectId());
  }

  PzDbDatabase& database() { return *m_database; }
  const PzDbObjectId& blockId() const { return m_blockId; }
  /// The lines' ids, in record order.
  const PzArray<PzDbObjectId>& entityIds() const { return m_entityIds; }

private:
  std::unique_ptr<PzDbDatabase> m_database;
  PzDbObjectId m_blockId;
  PzArray<PzDbObjectId> m_entityIds;
};

// Names the copy of `source` "*U" during the clone's translation step, as
// the module's block cloner does.
class AnonymousNamer : public PzRxEventReactor {
public:
  explicit AnonymousNamer(const PzDbObjectId& source) : m_source(source) {
    pzrxEvent()->addReactor(this);
  }
  ~AnonymousNamer() override { pzrxEvent()->removeReactor(this); }
  void onCloneTranslation(PzDbIdMapping& idMap, Pzen::ErrorStatus* status) override {
    PzDbIdPair pair(m_source, PzDbObjectId(), false);
    if (!idMap.compute(pair)) {
      *status = Pzen::eKeyNotFound;
      return;
    }
    auto copy = pzdbOpen<PzDbBlockTableRecord>(pair.value(), PzDb::kForWrite);
    (void)copy->setName(L"*U");
  }

private:
  PzDbObjectId m_source;
};

/// A copy of the record `blockId` in its drawing's block table, named "*U<n>".
PzDbObjectId anonymousCopy(PzDbDatabase& database, const PzDbObjectId& blockId) {
  AnonymousNamer namer(blockId);
  PzDbIdMapping mapping;
  if (database.deepCloneObjects({blockId}, database.blockTableId(), mapping) != Pzen::eOk)
    return PzDbObjectId();
  PzDbIdPair pair(blockId, PzDbObjectId(), false);
  return mapping.compute(pair) ? pair.value() : PzDbObjectId();
}

/// A new anonymous record holding copies of the block's lines.
PzDbObjectId anonymousRecordOfLines(LineBlock& block) {
  PzSmartPtr<PzDbBlockTableRecord> fresh(new PzDbBlockTableRecord, kPzAttach);
  (void)fresh->setName(L"*U");
  PzDbObjectId freshId;
  auto table = pzdbOpen<PzDbBlockTable>(block.database().blockTableId(), PzDb::kForWrite);
  if (table->add(freshId, fresh.get()) != Pzen::eOk)
    return PzDbObjectId();
  fresh = nullptr;
  PzDbIdMapping mapping;
  if (block.database().deepCloneObjects(block.entityIds(), freshId, mapping) != Pzen::eOk)
    return PzDbObjectId();
  return freshId;
}

/// Every entity of `recordId` opened for write and transformed by kMove.
bool transformEntities(const PzDbObjectId& recordId) {
  auto record = pzdbOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead);
  if (!record)
    return false;
  for (auto it = record->newIterator(); !it->done(); it->step()) {
    PzDbEntity* entity = nullptr;
    if (it->getEntity(entity, PzDb::kForWrite) != Pzen::eOk)
      return false;
    const Pzen::ErrorStatus status = entity->transformBy(kMove);
    (void)entity->close();
    if (status != Pzen::eOk)
      return false;
  }
  return true;
}

/// The host's share of a property change on a block of n lines.
bool roadFloorOnce(LineBlock& block) {
  const PzDbObjectId copy = anonymousRecordOfLines(block);
  return !copy.isNull() && transformEntities(copy);
}

// Copies pile up in the drawing; past this many entities the drawing is
// made afresh (outside the timing), so that large blocks do not exhaust
// memory.
constexpr long long kEntitiesPerDrawing = 100000;

/// Runs `body` on a LineBlock of state.range(0) lines once per iteration.
template <class Body> void onLineBlock(benchmark::State& state, Body&& body) {
  const int count = static_cast<int>(state.range(0));
  auto block = std::make_unique<LineBlock>(count);
  long long held = count;
  AllocationCounter allocations(state);
  for (auto _ : state) {
    if (held + count > kEntitiesPerDrawing) {
      state.PauseTiming();
      allocations.pause();
      block.reset();
      block = std::make_unique<LineBlock>(count);
      held = count;
      allocations.resume();
      state.ResumeTiming();
    }
    if (!body(*block))
      state.SkipWithError("the host refused the change");
    held += count;
  }
  state.SetComplexityN(state.range(0));
}

void roadFloor(benchmark::State& state) {
  onLineBlock(state, roadFloorOnce);
}

// Fifty drawings made, edited once and destroyed before the measurement.
void roadFloorAfterDrawings(benchmark::State& state) {
  for (int i = 0; i < 50; ++i) {
    LineBlock earlier(static_cast<int>(state.range(0)));
    (void)roadFloorOnce(earlier);
  }
  onLineBlock(state, roadFloorOnce);
}

void deepClone(benchmark::State& state) {
  onLineBlock(state, [](LineBlock& block) {
    return !anonymousCopy(block.database(), block.blockId()).isNull();
  });
}

// A reference of a DOOR block of n right-hand lines and its "Width".
struct DoorReference {
  explicit DoorReference(int count) : door(drawing, count) {
    referenceId = drawing.addReference(door.definitionId);
    PzArray<PzDbDynBlockReferenceProperty> properties;
    PzDbDynBlockReference(referenceId).getBlockProperties(properties);
    if (!properties.isEmpty())
      width = properties[0];
  }
  ~DoorReference() {
    if (auto reference = pzdbOpen<PzDbBlockReference>(referenceId, PzDb::kForWrite))
      clearBlockRepresentationContext(reference.get());
  }
  DynamicBlockDrawing drawing;
  DoorBlock door;
  PzDbObjectId referenceId;
  PzDbDynBlockReferenceProperty width;
};

// A reference's first edit also tags the definition's entities and makes
// its context; the edits after it do neither. propertyChange times the
// later edits: each reference (made afresh, outside the timing, when the
// copies pile up) is edited once before its edits count.
void propertyChange(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::unique_ptr<DoorReference> door;
  long long held = 0;
  double next = 120.0;
  auto edit = [&] {
    if (door->width.setValue(PzDbEvalVariant(next)) != Pzen::eOk)
      state.SkipWithError("the reference refused the width");
    next = next == 120.0 ? 60.0 : 120.0;
    held += count;
  };
  auto fresh = [&] {
    door.reset();
    door = std::make_unique<DoorReference>(count);
    held = count;
    next = 120.0;
    edit();
  };
  fresh();
  AllocationCounter allocations(state);
  for (auto _ : state) {
    if (held + count > kEntitiesPerDrawing) {
      state.PauseTiming();
      allocations.pause();
      fresh();
      allocations.resume();
      state.ResumeTiming();
    }
    edit();
  }
  state.SetComplexityN(state.range(0));
}

// The first edit of a fresh reference of a fresh drawing.
void propertyChangeFirstEdit(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  AllocationCounter allocations(state);
  for (auto _ : state) {
    state.PauseTiming();
    allocations.pause();
    auto door = std::make_unique<DoorReference>(count);
    allocations.resume();
    state.ResumeTiming();
    if (door->width.setValue(PzDbEvalVariant(120.0)) != Pzen::eOk)
      state.SkipWithError("the reference refused the width");
    state.PauseTiming();
    allocations.pause();
    door.reset();
    allocations.resume();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

// Heap bytes in use, process-wide (main keeps every block on the heap).
long long heapBytesInUse() {
  return static_cast<long long>(mallinfo2().uordblks);
}

void contextBytes(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  long long contextTotal = 0;
  long long graphTotal = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto door = std::make_unique<DoorReference>(count);
    if (door->width.setValue(PzDbEvalVariant(120.0)) != Pzen::eOk)
      state.SkipWithError("the reference refused the width");
    auto reference = pzdbOpen<PzDbBlockReference>(door->referenceId, PzDb::kForWrite);
    clearBlockRepresentationContext(reference.get());
    PzSmartPtr<PzDbEvalGraph> definition =
        pzdyn::definitionGraphOf(PzDbDynBlockReference(reference.get()));
    state.ResumeTiming();
    // The context as the next edit finds it: made, its data loaded into a
    // working graph.
    const long long beforeContext = heapBytesInUse();
    PzDbBlockRepresentationContext* context = pzdyn::representationContextFor(reference.get());
    if (!context || !context->ensureWorkingGraph())
      state.SkipWithError("the reference has no context");
    contextTotal += heapBytesInUse() - beforeContext;
    const long long beforeGraph = heapBytesInUse();
    PzSmartPtr<PzRxObject> copy = definition->clone();
    graphTotal += heapBytesInUse() - beforeGraph;
    state.PauseTiming();
    copy = nullptr;
    definition = nullptr;
    clearBlockRepresentationContext(reference.get());
    reference = nullptr;
    door.reset();
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["contextBytes"] = static_cast<double>(contextTotal) / runs;
  state.counters["graphBytes"] = static_cast<double>(graphTotal) / runs;
  state.counters["contextPerGraph"] =
      graphTotal > 0 ? static_cast<double>(contextTotal) / static_cast<double>(graphTotal) : 0.0;
  state.SetComplexityN(state.range(0));
}

// With repetitions each family also reports its fastest repetition: on a
// shared machine the least time is the closest to the floor.
double fastest(const std::vector<double>& times) {
  return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

/// Registers the family `name` over n = from, 10 from, ... to, linear in n.
template <class Body> bool overSizes(const char* name, Body body, int from, int to) {
  benchmark::RegisterBenchmark(name, body)
      ->RangeMultiplier(10)
      ->Range(from, to)
      ->Complexity(benchmark::oN)
      ->ComputeStatistics("min", fastest);
  return true;
}

const bool kRegistered = overSizes("plainFloor", plainFloor, 10, 10000) &&
                         overSizes("roadFloor", roadFloor, 10, 10000) &&
                         overSizes("roadFloorAfterDrawings", roadFloorAfterDrawings, 10, 10000) &&
                         overSizes("deepClone", deepClone, 1000, 100000) &&
                         overSizes("propertyChange", propertyChange, 10, 10000) &&
                         overSizes("propertyChangeFirstEdit", propertyChangeFirstEdit, 10, 10000) &&
                         overSizes("contextBytes", contextBytes, 10, 10000);

// ---------------------------------------------------------------------------
// The ratio table

/// Each row: a family, the family it is measured against.
constexpr std::pair<const char*, const char*> kRatios[] = {
    {"roadFloor", "plainFloor"},
    {"roadFloorAfterDrawings", "roadFloor"},
    {"propertyChange", "roadFloor"},
    {"propertyChangeFirstEdit", "roadFloor"},
};

// The console reporter, which also keeps each run's CPU time per iteration
// by family and n (the fastest repetition when repeated), and prints the
// ratios of kRatios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions the fastest stands for the family; otherwise the run.
      const bool least = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (run.error_occurred || (run.run_type != Run::RT_Iteration && !least))
        continue;
      const std::string name = run.benchmark_name();
      const std::size_t slash = name.find('/');
      if (slash == std::string::npos)
        continue;
      const long n = std::atol(name.c_str() + slash + 1);
      auto [at, added] = m_times[name.substr(0, slash)].try_emplace(n, 0.0);
      if (added || least)
        at->second = run.GetAdjustedCPUTime();
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [family, base] : kRatios) {
      auto measured = m_times.find(family);
      auto against = m_times.find(base);
      if (measured == m_times.end() || against == m_times.end())
        continue;
      std::printf("\n%s / %s\n%10s %14s %14s %10s\n", family, base, "n", family, base, "ratio");
      for (const auto& [n, time] : measured->second) {
        auto other = against->second.find(n);
        if (other == against->second.end() || other->second <= 0.0)
          continue;
        std::printf("%10ld %14.0f %14.0f %10.1f\n", n, time, other->second, time / other->second);
      }
    }
    std::fflush(stdout);
  }

private:
  std::map<std::string, std::map<long, double>> m_times;
};

} // namespace

int main(int argc, char** argv) {
  // Freed memory stays with the process and large blocks come from the heap,
  // so that no family pays the kernel for pages it took back between runs:
  // what is measured is the work, not the paging.
  (void)mallopt(M_MMAP_THRESHOLD, 256 << 20);
  (void)mallopt(M_TRIM_THRESHOLD, 1 << 30);
  pzdyn::registerModuleClasses();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  pzdyn::deleteModuleClasses();
  return 0;
}
