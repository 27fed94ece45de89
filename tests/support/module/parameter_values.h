// Fixtures for the tests of concrete parameters: a value set's rules as a
// value to compare whole, a value set made from its rules, a drawing's
// definition graph holding one parameter and the grips joined to it.
#pragma once

#include "framework/block_grip.h"
#include "framework/value_set.h"
#include "support/module/graph_fixture.h"

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

/// Every rule a value set holds.
struct ValueSetRules {
  std::int32_t flags = 0;
  double minimum = 0.0;
  double maximum = 0.0;
  double increment = 0.0;
  std::vector<double> values;
  friend bool operator==(const ValueSetRules&, const ValueSetRules&) = default;
  friend void PrintTo(const ValueSetRules& r, std::ostream* os) {
    *os << "{flags " << r.flags << ", " << r.minimum << " to " << r.maximum << " by " << r.increment
        << ", " << r.values.size() << " values}";
  }
};

ValueSetRules rulesOf(const PzDbBlockParamValueSet& valueSet);
/// A value set holding `rules`.
PzStaticRxObject<PzDbBlockParamValueSet> valueSetOf(const ValueSetRules& rules);

/// A definition graph (see TestDefinitionGraph) holding `parameter` and one
/// grip per entry of `grips` (null entries make no grip), each joined to
/// the parameter by an edge; the grips' node ids in order, 0 for none.
std::vector<unsigned> addParameterWithGrips(TestDefinitionGraph& drawing,
                                            PzDbBlockParameter* parameter,
                                            std::initializer_list<PzDbBlockGrip*> grips);
