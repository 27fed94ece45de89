// Representation data, purge preventer and proxy node: each is registered
// under its row, and objects made by the class factory (the combined object
// for the first two) or by the public constructor stand on their own
// implementation and file exactly their defaults.
#include "support/module/element_filing.h"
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

PzSmartPtr<PzDbObject> representationDataFromFactory() {
  return PzSmartPtr<PzDbObject>(PzDbBlockRepresentationData::desc()->create());
}

PzSmartPtr<PzDbObject> purgePreventerFromFactory() {
  return PzSmartPtr<PzDbObject>(PzDbDynamicBlockPurgePreventer::desc()->create());
}

// A default object's exact DXF data, made by the class factory (public
// object and implementation in one allocation) or by the public
// constructor: version 1 and, for the representation data, no definition;
// the proxy node files its expression part.
TEST_F(ReferenceClasses, DefaultObjectsFileTheirDefaults) {
  const DxfItems data = joined(
      {defaultHostDxfItems(), {{100, "AcDbBlockRepresentationData"}, {70, "1"}, {340, "0"}}});
  const DxfItems preventer =
      joined({defaultHostDxfItems(), {{100, "AcDbDynamicBlockPurgePreventer"}, {70, "1"}}});
  const DefaultFilingCase cases[] = {
      {"representation data factory", &representationDataFromFactory, data},
      {"representation data constructor", &makeDbObject<PzDbBlockRepresentationData>, data},
      {"purge preventer factory", &purgePreventerFromFactory, preventer},
      {"purge preventer constructor", &makeDbObject<PzDbDynamicBlockPurgePreventer>, preventer},
      {"proxy node", &makeDbObject<PzDbDynamicBlockProxyNode>,
       joined({defaultHostDxfItems(), defaultExpressionDxfItems()})},
  };
  for (const DefaultFilingCase& c : cases)
    expectDefaultFiling(c);
}

// Whether the class factory made the object or the public constructor did,
// the implementation's public object is the object.
TEST_F(ReferenceClasses, RepresentationDataImplementationKnowsItsPublicObject) {
  const MadeObject cases[] = {
      {"representation data factory", &representationDataFromFactory},
      {"representation data constructor", &makeDbObject<PzDbBlockRepresentationData>},
      {"purge preventer factory", &purgePreventerFromFactory},
      {"purge preventer constructor", &makeDbObject<PzDbDynamicBlockPurgePreventer>},
  };
  for (const MadeObject& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbObject> object = c.make();
    const auto* impl = implOf<PzDbBlockRepresentationDataImpl>(object.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->publicObject(), object.get());
  }
}

TEST_F(ReferenceClasses, ProxyNodeIsAPlainExpressionNode) {
  PzDbImpEvalExpr* impl = nullptr;
  PzSmartPtr<PzDbDynamicBlockProxyNode> node = madeWithImpl<PzDbDynamicBlockProxyNode>(impl);
  ASSERT_NE(impl, nullptr);
  EXPECT_FALSE(node->isKindOf(PzDbEvalConnectable::desc()));
}

} // namespace
