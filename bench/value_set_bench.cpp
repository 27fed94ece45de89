// Value sets: the cost of snapping a value or an angle to a value list of
// 10 to 10,000 entries. The list is built and sorted once per run; each
// lookup scans it and must stay linear in its length.
#include "framework/value_set.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numbers>
#include <random>
#include <vector>

namespace {

/// A value set whose list holds `count` distinct values in [0, range), sorted.
PzDbBlockParamValueSet listSet(int count, double range) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> values(0.0, range);
  std::vector<double> items(static_cast<std::size_t>(count));
  for (double& item : items)
    item = values(random);
  std::sort(items.begin(), items.end());
  PzArray<double> list;
  for (double item : items)
    list.append(item);
  PzDbBlockParamValueSet set;
  set.setValueList(list, true);
  return set;
}

/// Queries spread over the list's range, so lookups land everywhere in it.
std::vector<double> queries(double range) {
  std::mt19937 random(678);
  std::uniform_real_distribution<double> values(0.0, range);
  std::vector<double> out(256);
  for (double& value : out)
    value = values(random);
  return out;
}

void closestLegalValue(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const PzDbBlockParamValueSet set = listSet(count, 1000.0);
  const std::vector<double> values = queries(1000.0);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(set.closestLegalValue(values[next], -1.0));
    next = (next + 1) % values.size();
  }
  state.SetComplexityN(count);
}

void closestLegalAngle(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const double turn = 2.0 * std::numbers::pi;
  const PzDbBlockParamValueSet set = listSet(count, turn);
  const std::vector<double> angles = queries(turn);
  const double base = -1.0;
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(set.closestLegalAngle(angles[next], base));
    next = (next + 1) % angles.size();
  }
  state.SetComplexityN(count);
}

BENCHMARK(closestLegalValue)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);
BENCHMARK(closestLegalAngle)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);

} // namespace
