// The history decision of a dynamic block definition on real drawings: a
// table of graphs, each built in a definition of its own drawing and asked
// through a reference of an anonymous copy, covers the rules for one and
// for several driven parameters with every action class; the cache is set
// once and dropped when the block is redefined.
#include "references/definition_history.h"

#include "references/dyn_block_table_record.h"
#include "references/module.h"
#include "references/representation_context.h"
#include "support/module/door_block.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

namespace {

enum class Parameter { kLinear, kPolar };
enum class Action { kMove, kStretch, kPolarStretch, kScale, kRotate, kFlip, kArray, kLookup };

struct ParameterSpec {
  Parameter kind;
  int grips;
  int lookupGrips = 0;
};
struct ActionSpec {
  Action kind;
  int parameter;
  bool selectsParameter = false;
};

PzSmartPtr<PzDbBlockAction> makeAction(Action kind) {
  switch (kind) {
  case Action::kMove:
    return makeObject<PzDbBlockMoveAction>();
  case Action::kStretch:
    return makeObject<PzDbBlockStretchAction>();
  case Action::kPolarStretch:
    return makeObject<PzDbBlockPolarStretchAction>();
  case Action::kScale:
    return makeObject<PzDbBlockScaleAction>();
  case Action::kRotate:
    return makeObject<PzDbBlockRotateAction>();
  case Action::kFlip:
    return makeObject<PzDbBlockFlipAction>();
  case Action::kArray:
    return makeObject<PzDbBlockArrayAction>();
  case Action::kLookup:
    return makeObject<PzDbBlockLookupAction>();
  }
  return nullptr;
}

// Adds to the graph the parameters with their grips (each grip feeding its
// parameter) and the actions, each fed by its parameter, in that order; an
// action that selects a parameter selects a spare one that drives nothing.
void buildGraph(PzDbEvalGraph* graph, const std::vector<ParameterSpec>& parameters,
                const std::vector<ActionSpec>& actions) {
  PzDbEvalGraphShadow shadow(graph);
  std::vector<unsigned> parameterIds;
  for (const ParameterSpec& spec : parameters) {
    PzSmartPtr<PzDbBlockParameter> parameter;
    if (spec.kind == Parameter::kLinear)
      parameter = makeObject<PzDbBlockLinearParameter>();
    else
      parameter = makeObject<PzDbBlockPolarParameter>();
    parameterIds.push_back(shadow.addNode(parameter.get()));
    for (int i = 0; i < spec.grips + spec.lookupGrips; ++i) {
      PzSmartPtr<PzDbBlockGrip> grip;
      if (i >= spec.grips)
        grip = makeObject<PzDbBlockLookupGrip>();
      else if (spec.kind == Parameter::kLinear)
        grip = makeObject<PzDbBlockLinearGrip>();
      else
        grip = makeObject<PzDbBlockPolarGrip>();
      EXPECT_EQ(graph->addEdge(shadow.addNode(grip.get()), parameterIds.back(), true), Pzen::eOk);
    }
  }
  auto spare = makeObject<PzDbBlockLinearParameter>();
  (void)shadow.addNode(spare.get());
  for (const ActionSpec& spec : actions) {
    PzSmartPtr<PzDbBlockAction> action = makeAction(spec.kind);
    const unsigned id = shadow.addNode(action.get());
    EXPECT_EQ(graph->addEdge(parameterIds[spec.parameter], id), Pzen::eOk);
    if (spec.selectsParameter)
      action->setSelectionSet(PzArray<PzDbObjectId>{spare->objectId()});
  }
}

class HistoryDecision : public RegisteredModuleClasses {};

TEST_F(HistoryDecision, DecisionFollowsTheActionsAndGripsOfTheGraph) {
  const ParameterSpec linear2{Parameter::kLinear, 2};
  const ParameterSpec linear1{Parameter::kLinear, 1};
  const ParameterSpec polar2{Parameter::kPolar, 2};
  struct Case {
    const char* name;
    std::vector<ParameterSpec> parameters;
    std::vector<ActionSpec> actions;
    bool keeps;
  };
  const Case cases[] = {
      {"move only", {linear2}, {{Action::kMove, 0}}, false},
      {"move of a parameter", {linear2}, {{Action::kMove, 0, true}}, true},
      {"stretch only", {linear2}, {{Action::kStretch, 0}}, false},
      {"polar stretch, two grips", {polar2}, {{Action::kPolarStretch, 0}}, true},
      {"polar stretch, one grip", {{Parameter::kPolar, 1}}, {{Action::kPolarStretch, 0}}, false},
      {"polar stretch, one grip and a lookup grip",
       {{Parameter::kPolar, 1, 1}},
       {{Action::kPolarStretch, 0}},
       false},
      {"scale, two grips", {linear2}, {{Action::kScale, 0}}, true},
      {"scale, one grip", {linear1}, {{Action::kScale, 0}}, false},
      {"rotate alone", {linear2}, {{Action::kRotate, 0}}, false},
      {"flip alone", {linear2}, {{Action::kFlip, 0}}, false},
      {"array on a linear parameter", {linear2}, {{Action::kArray, 0}}, true},
      {"array on a linear parameter, one grip", {linear1}, {{Action::kArray, 0}}, false},
      {"array on a polar parameter", {polar2}, {{Action::kArray, 0}}, false},
      {"two actions on one parameter, the last requires history",
       {linear2},
       {{Action::kMove, 0}, {Action::kScale, 0}},
       true},
      {"two actions on one parameter, the last requires none",
       {linear2},
       {{Action::kScale, 0}, {Action::kMove, 0}},
       false},
      {"lookup action alone", {linear2}, {{Action::kLookup, 0}}, false},
      {"lookup action after a scale", {linear2}, {{Action::kScale, 0}, {Action::kLookup, 0}}, true},
      {"moves on two parameters",
       {linear2, linear2},
       {{Action::kMove, 0}, {Action::kMove, 1}},
       false},
      {"rotate beside a move",
       {linear1, linear1},
       {{Action::kRotate, 0}, {Action::kMove, 1}},
       true},
      {"flip beside a move", {linear1, linear1}, {{Action::kFlip, 0}, {Action::kMove, 1}}, true},
      {"polar array beside a move",
       {{Parameter::kPolar, 1}, linear1},
       {{Action::kArray, 0}, {Action::kMove, 1}},
       true},
      {"lookup beside a move",
       {linear1, linear1},
       {{Action::kLookup, 0}, {Action::kMove, 1}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynamicBlockDrawing drawing;
    const PzDbObjectId definitionId = drawing.addDefinition(L"BLOCK");
    buildGraph(drawing.graphOf(definitionId, PzDb::kForWrite).get(), c.parameters, c.actions);
    const PzDbObjectId id = drawing.addReference(drawing.addAnonymousCopy(definitionId));
    EXPECT_EQ(pzdyn::definitionKeepsHistory(pzdbSafeOpen<PzDbBlockReference>(id, PzDb::kForRead)),
              c.keeps);
    auto definition = pzdbSafeOpen<PzDbBlockTableRecord>(definitionId, PzDb::kForRead);
    EXPECT_TRUE(definition->keepsHistoryComputed());
    EXPECT_EQ(definition->keepsHistoryValue(), c.keeps);
  }
}

TEST_F(HistoryDecision, CacheHoldsUntilTheBlockIsRedefined) {
  DynamicBlockDrawing drawing;
  DoorBlock door(drawing, 1);
  const PzDbObjectId id = drawing.addReference(drawing.addAnonymousCopy(door.definitionId));
  auto keeps = [&] {
    return pzdyn::definitionKeepsHistory(pzdbSafeOpen<PzDbBlockReference>(id, PzDb::kForRead));
  };
  ASSERT_FALSE(keeps());
  // A rotate action on a second parameter: the cached answer holds.
  buildGraph(drawing.graphOf(door.definitionId, PzDb::kForWrite).get(), {{Parameter::kLinear, 1}},
             {{Action::kRotate, 0}});
  EXPECT_FALSE(keeps());
  // Redefined, the block is decided again from its graph as it is now.
  setBlockRedefinitionCallback(&QV_DynBlocksModule::blockRedefinitionCallback);
  ASSERT_EQ(door.redefineWider(drawing), Pzen::eOk);
  setBlockRedefinitionCallback(nullptr);
  EXPECT_FALSE(pzdbSafeOpen<PzDbBlockTableRecord>(door.definitionId, PzDb::kForRead)
                   ->keepsHistoryComputed());
  EXPECT_TRUE(keeps());
  EXPECT_TRUE(
      pzdbSafeOpen<PzDbBlockTableRecord>(door.definitionId, PzDb::kForRead)->keepsHistoryValue());
  if (auto reference = pzdbOpen<PzDbBlockReference>(id, PzDb::kForWrite))
    clearBlockRepresentationContext(reference.get());
}

} // namespace
