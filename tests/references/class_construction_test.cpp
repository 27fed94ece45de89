// Representation data, purge preventer and proxy node: each is registered
// under its row, and objects made by the class factory (the combined object
// for the first two) or by the public constructor stand on their own
// implementation with its defaults.
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

namespace {

class ReferenceClasses : public RegisteredModuleClasses {};

const ModuleClassCase kReferenceRows[] = {
    concreteClassCase<PzDbBlockRepresentationData, PzDbObject, PzDbBlockRepresentationDataImpl>(),
    concreteClassCase<PzDbDynamicBlockPurgePreventer, PzDbBlockRepresentationData,
                      PzDbDynamicBlockPurgePreventerImpl>(),
    concreteClassCase<PzDbDynamicBlockProxyNode, PzDbEvalExpr, PzDbImpEvalExpr>(),
};

TEST_F(ReferenceClasses, RegisteredUnderTheirRows) {
  for (const ModuleClassCase& row : kReferenceRows)
    expectRegisteredAsRow(row);
}

TEST_F(ReferenceClasses, ObjectsStandOnTheirOwnImplementation) {
  for (const ModuleClassCase& row : kReferenceRows)
    expectObjectsOfRow(row);
}

// Version 1 and no definition, whether the object was made by the class
// factory (public object and implementation in one allocation) or by the
// public constructor.
TEST_F(ReferenceClasses, RepresentationDataStartsAtVersionOneWithoutDefinition) {
  struct Case {
    const char* name;
    PzSmartPtr<PzRxObject> (*make)();
  };
  const Case cases[] = {
      {"representation data factory", [] { return PzDbBlockRepresentationData::desc()->create(); }},
      {"representation data constructor",
       [] { return PzSmartPtr<PzRxObject>(makeObject<PzDbBlockRepresentationData>()); }},
      {"purge preventer factory", [] { return PzDbDynamicBlockPurgePreventer::desc()->create(); }},
      {"purge preventer constructor",
       [] { return PzSmartPtr<PzRxObject>(makeObject<PzDbDynamicBlockPurgePreventer>()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbObject> object(c.make());
    const auto* impl = implOf<PzDbBlockRepresentationDataImpl>(object.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->version, 1);
    EXPECT_TRUE(impl->dynamicBlockId.isNull());
    EXPECT_EQ(impl->publicObject(), object.get());
  }
}

TEST_F(ReferenceClasses, ProxyNodeIsAPlainExpressionNode) {
  PzDbImpEvalExpr* impl = nullptr;
  PzSmartPtr<PzDbDynamicBlockProxyNode> node = madeWithImpl<PzDbDynamicBlockProxyNode>(impl);
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(impl->formatMarker, -1);
  EXPECT_EQ(impl->nodeId, 0u);
  EXPECT_EQ(impl->ownerGraph, nullptr);
  EXPECT_FALSE(node->isKindOf(PzDbEvalConnectable::desc()));
}

} // namespace
