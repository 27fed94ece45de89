// Value set rules and a parameter with its grips in a definition graph.
#include "support/module/parameter_values.h"

#include "framework/block_grip.h"
#include "framework/eval_context.h"

#include <gtest/gtest.h>

// Turns a value set into a plain struct and back, and puts a parameter with its grips into a test
// graph. The struct owns a copy of the value list, so it stays valid after the value set is gone.
ValueSetRules rulesOf(const PzDbBlockParamValueSet& valueSet) {
  const PzArray<double> list = valueSet.valueList();
  return {valueSet.flags(), valueSet.minimum(), valueSet.maximum(), valueSet.increment(),
          std::vector<double>(list.begin(), list.end())};
}

PzStaticRxObject<PzDbBlockParamValueSet> valueSetOf(const ValueSetRules& rules) {
  PzStaticRxObject<PzDbBlockParamValueSet> valueSet;
  // Each setter gets its value even when its flag bit is clear, so an unused minimum is still
  // handed over. Only the four bits tested here are passed on from rules.flags.
  valueSet.setMinimum(rules.minimum, (rules.flags & PzDbBlockParamValueSet::kUseMinimum) != 0);
  valueSet.setMaximum(rules.maximum, (rules.flags & PzDbBlockParamValueSet::kUseMaximum) != 0);
  valueSet.setIncrement(rules.increment,
                        (rules.flags & PzDbBlockParamValueSet::kUseIncrement) != 0);
  PzArray<double> list;
  for (double value : rules.values)
    list.append(value);
  valueSet.setValueList(list, (rules.flags & PzDbBlockParamValueSet::kUseValueList) != 0);
  return valueSet;
}

std::vector<unsigned> addParameterWithGrips(TestDefinitionGraph& drawing,
                                            PzDbBlockParameter* parameter,
                                            std::initializer_list<PzDbBlockGrip*> grips) {
  PzDbEvalGraphShadow shadow(drawing.graph());
  // The parameter goes in first because each grip's edge needs its id as the end.
  const unsigned parameterId = shadow.addNode(parameter);
  std::vector<unsigned> ids;
  for (PzDbBlockGrip* grip : grips) {
    if (!grip) {
      // The 0 keeps results in step with the input: grips {a, null, b} given ids 2 and 3 return
      // {2, 0, 3}.
      ids.push_back(0);
      continue;
    }
    ids.push_back(shadow.addNode(grip));
    EXPECT_EQ(drawing.graph()->addEdge(ids.back(), parameterId), Pzen::eOk);
  }
  return ids;
}
