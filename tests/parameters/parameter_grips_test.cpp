// Grips on the parameter families: the point of its parameter's definition
// that a grip stands for, by the grip's component, found through the grip's
// edge in a definition graph; and the visibility grip, which stays a member
// of the current visibility state.
#include "support/module/graph_fixture.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

namespace {

const PzGePoint3d kGripLocation(2.0, 7.0, 3.0);

// A definition graph holding one XY grip whose edge leads to a parameter.
class ParameterGrips : public RegisteredModuleClasses {
protected:
  /// Adds the grip and `parameter` to the graph, joined by the grip's edge;
  /// the grip's node id.
  unsigned addGripOf(PzDbBlockParameter* parameter) {
    grip = makeObject<PzDbBlockXYGrip>();
    grip->setDefinitionPoint(kGripLocation);
    PzDbEvalGraphShadow shadow(drawing.graph());
    const unsigned gripId = shadow.addNode(grip.get());
    const unsigned parameterId = shadow.addNode(parameter);
    EXPECT_EQ(drawing.graph()->addEdge(gripId, parameterId), Pzen::eOk);
    return gripId;
  }

  TestDefinitionGraph drawing;
  PzSmartPtr<PzDbBlockXYGrip> grip;
};

TEST_F(ParameterGrips, TwoPointGripStandsForThePointOfItsComponent) {
  struct Case {
    const char* name;
    int slot; // the grip slot that holds the grip, -1 for none
    PzDbBlockParameter::ParameterComponent component;
    PzGePoint3d basePoint;
  };
  const Case cases[] = {
      {"base", 0, PzDbBlockParameter::kBaseComponent, {1.0, 2.0, 3.0}},
      {"end", 1, PzDbBlockParameter::kEndComponent, {4.0, 5.0, 6.0}},
      {"base x, end y", 2, PzDbBlockParameter::kBaseXEndYComponent, {1.0, 5.0, 3.0}},
      {"end x, base y", 3, PzDbBlockParameter::kEndXBaseYComponent, {4.0, 2.0, 3.0}},
      {"in no slot", -1, PzDbBlockParameter::kNoComponent, {0.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbBlockLinearParameter> parameter = makeObject<PzDbBlockLinearParameter>();
    auto* impl = implOf<PzDbBlock2PtParameterImpl>(parameter.get());
    ASSERT_NE(impl, nullptr);
    impl->definitionBasePoint = PzGePoint3d(1.0, 2.0, 3.0);
    impl->definitionEndPoint = PzGePoint3d(4.0, 5.0, 6.0);
    const unsigned gripId = addGripOf(parameter.get());
    if (c.slot >= 0)
      impl->gripIds[static_cast<std::size_t>(c.slot)] = gripId;
    EXPECT_EQ(grip->getAssociatedParameterComponent(), c.component);
    EXPECT_EQ(grip->paramBasePoint(), c.basePoint);
    EXPECT_EQ(grip->definitionGripOffset(), kGripLocation - c.basePoint);
  }
}

TEST_F(ParameterGrips, OnePointGripStandsForTheDefinitionPointWhateverItsComponent) {
  struct Case {
    const char* name;
    bool ownGrip;
    PzDbBlockParameter::ParameterComponent component;
  };
  const Case cases[] = {
      {"the parameter's grip", true, PzDbBlockParameter::kBaseComponent},
      {"another grip", false, PzDbBlockParameter::kNoComponent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbBlockPointParameter> parameter = makeObject<PzDbBlockPointParameter>();
    auto* impl = implOf<PzDbBlock1PtParameterImpl>(parameter.get());
    ASSERT_NE(impl, nullptr);
    impl->definitionPoint = PzGePoint3d(5.0, 6.0, 7.0);
    const unsigned gripId = addGripOf(parameter.get());
    impl->gripId = c.ownGrip ? gripId : gripId + 100;
    EXPECT_EQ(grip->getAssociatedParameterComponent(), c.component);
    EXPECT_EQ(grip->paramBasePoint(), PzGePoint3d(5.0, 6.0, 7.0));
    EXPECT_EQ(grip->definitionGripOffset(), PzGeVector3d(-3.0, 1.0, -4.0));
  }
}

TEST_F(ParameterGrips, VisibilityGripStaysAMemberOfTheCurrentVisibilitySet) {
  struct Case {
    const char* name;
    PzSmartPtr<PzDbBlockGrip> grip;
    bool memberAfterLeaving;
  };
  const Case cases[] = {
      {"visibility grip", makeObject<PzDbBlockVisibilityGrip>(), true},
      {"XY grip", makeObject<PzDbBlockXYGrip>(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.grip->isMemberOfCurrentVisibilitySet());
    c.grip->setMemberOfCurrentVisibilitySet(false);
    EXPECT_EQ(c.grip->isMemberOfCurrentVisibilitySet(), c.memberAfterLeaving);
    c.grip->setMemberOfCurrentVisibilitySet(true);
    EXPECT_TRUE(c.grip->isMemberOfCurrentVisibilitySet());
  }
}

} // namespace
