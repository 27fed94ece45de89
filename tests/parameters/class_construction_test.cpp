// Parameter and grip classes: each is registered under its row, objects of
// the concrete classes are of their class and stand on their own
// implementation, a default object of each family files exactly its
// defaults, and the connection records of the template instances carry
// their tables' names and types.
#include "support/module/element_filing.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

class ParameterClasses : public RegisteredModuleClasses {};

const ModuleClassCase kParameterRows[] = {
    abstractClassCase<PzDbBlock1PtParameter, PzDbBlockParameter>(),
    concreteClassCase<PzDbBlockPointParameter, PzDbBlock1PtParameter,
                      PzDbBlockPointParameterImpl>(),
    concreteClassCase<PzDbBlockXYGrip, PzDbBlockGrip, PzDbBlockGripImpl>(),
    concreteClassCase<PzDbBlockGripExpr, PzDbEvalExpr, PzDbBlockGripExprImpl>(),
    concreteClassCase<PzDbBlockLinearGrip, PzDbBlockGrip, PzDbBlockLinearGripImpl>(),
    abstractClassCase<PzDbBlock2PtParameter, PzDbBlockParameter>(),
    concreteClassCase<PzDbBlockLinearParameter, PzDbBlock2PtParameter,
                      PzDbBlockLinearParameterImpl>(),
    concreteClassCase<PzDbBlockPolarParameter, PzDbBlock2PtParameter,
                      PzDbBlockPolarParameterImpl>(),
    concreteClassCase<PzDbBlockPolarGrip, PzDbBlockGrip, PzDbBlockGripImpl>(),
    concreteClassCase<PzDbBlockRotationParameter, PzDbBlock2PtParameter,
                      PzDbBlockRotationParameterImpl>(),
    concreteClassCase<PzDbBlockRotationGrip, PzDbBlockGrip, PzDbBlockGripImpl>(),
    concreteClassCase<PzDbBlockFlipParameter, PzDbBlock2PtParameter, PzDbBlockFlipParameterImpl>(),
    concreteClassCase<PzDbBlockFlipGrip, PzDbBlockGrip, PzDbBlockFlipGripImpl>(),
    concreteClassCase<PzDbBlockXYParameter, PzDbBlock2PtParameter, PzDbBlockXYParameterImpl>(),
    concreteClassCase<PzDbBlockLookUpParameter, PzDbBlock1PtParameter,
                      PzDbBlockLookUpParameterImpl>(),
    concreteClassCase<PzDbBlockLookupGrip, PzDbBlockGrip, PzDbBlockGripImpl>(),
    concreteClassCase<PzDbBlockAlignmentParameter, PzDbBlock2PtParameter,
                      PzDbBlockAlignmentParameterImpl>(),
    concreteClassCase<PzDbBlockAlignmentGrip, PzDbBlockGrip, PzDbBlockAlignmentGripImpl>(),
    concreteClassCase<PzDbBlockBasepointParameter, PzDbBlock1PtParameter,
                      PzDbBlockBasepointParameterImpl>(),
    concreteClassCase<PzDbBlockVisibilityParameter, PzDbBlock1PtParameter,
                      PzDbBlockVisibilityParameterImpl>(),
    concreteClassCase<PzDbBlockVisibilityGrip, PzDbBlockGrip, PzDbBlockGripImpl>(),
    abstractClassCase<PzDbBlockConstraintParameter, PzDbBlock2PtParameter>(),
    concreteClassCase<PzDbBlockLinearConstraintParameter, PzDbBlockConstraintParameter,
                      KuDbBlockLinearConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockHorizontalConstraintParameter, PzDbBlockLinearConstraintParameter,
                      KuDbBlockHorizontalConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockVerticalConstraintParameter, PzDbBlockLinearConstraintParameter,
                      KuDbBlockVerticalConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockAlignedConstraintParameter, PzDbBlockLinearConstraintParameter,
                      KuDbBlockLinearConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockAngularConstraintParameter, PzDbBlockConstraintParameter,
                      PzDbBlockAngularConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockDiametricConstraintParameter, PzDbBlockConstraintParameter,
                      KuDbBlockLinearConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockRadialConstraintParameter, PzDbBlockConstraintParameter,
                      KuDbBlockLinearConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockUserParameter, PzDbBlock1PtParameter, PzDbBlockUserParameterImpl>(),
    concreteClassCase<PzDbBlockPropertiesTable, PzDbBlock1PtParameter,
                      PzDbBlockPropertiesTableImpl>(),
    concreteClassCase<PzDbBlockPropertiesTableGrip, PzDbBlockGrip, PzDbBlockGripImpl>(),
};

TEST_F(ParameterClasses, RegisteredUnderTheirRows) {
  for (const ModuleClassCase& row : kParameterRows)
    expectRegisteredAsRow(row);
}

TEST_F(ParameterClasses, ObjectsStandOnTheirOwnImplementation) {
  for (const ModuleClassCase& row : kParameterRows)
    if (row.make)
      expectObjectsOfRow(row);
}

TEST_F(ParameterClasses, LookUpParameterIsFoundUnderItsLowerCaseRegisteredName) {
  EXPECT_EQ(pzrxClassByRegisteredName(L"AcDbBlockLookupParameter"),
            PzDbBlockLookUpParameter::desc());
}

// A default object's exact DXF data, family by family: every parameter
// files its element and parameter parts and the part of its point base,
// every grip its element and grip parts, then its own marker (with the
// orientation for the orientation grips), the grip expression its
// expression part.
DxfItems defaultParameterItems(const DxfItems& pointBase) {
  return joined({defaultHostDxfItems(), defaultExpressionDxfItems(), defaultElementDxfItems(),
                 defaultParameterDxfItems(), pointBase});
}

DxfItems defaultGripItems(const DxfItems& own) {
  return joined({defaultHostDxfItems(), defaultExpressionDxfItems(), defaultElementDxfItems(),
                 defaultGripDxfItems(), own});
}

TEST_F(ParameterClasses, OnePointParametersFileTheirDefaults) {
  const DxfItems items = defaultParameterItems(defaultOnePointDxfItems());
  const DxfItems origin = {{1011, "0"}, {1021, "0"}, {1031, "0"}};
  const DefaultFilingCase cases[] = {
      {"point", &makeDbObject<PzDbBlockPointParameter>,
       joined({items, {{100, "AcDbBlockPointParameter"}, {303, ""}, {304, ""}}, origin})},
      {"lookup", &makeDbObject<PzDbBlockLookUpParameter>,
       joined({items, {{100, "AcDbBlockLookUpParameter"}, {303, ""}, {304, ""}, {94, "0"}}})},
      {"base point", &makeDbObject<PzDbBlockBasepointParameter>,
       joined({items,
               {{100, "AcDbBlockBasepointParameter"}},
               origin,
               {{1012, "0"}, {1022, "0"}, {1032, "0"}}})},
      {"visibility", &makeDbObject<PzDbBlockVisibilityParameter>,
       joined({items,
               {{100, "AcDbBlockVisibilityParameter"},
                {281, "0"},
                {301, ""},
                {302, ""},
                {91, "0"},
                {93, "0"},
                {92, "0"}}})},
      {"user", &makeDbObject<PzDbBlockUserParameter>,
       joined({items,
               {{100, "AcDbBlockUserParameter"},
                {90, "0"},
                {330, "0"},
                {301, ""},
                {309, "AcDbEvalVariant NULL = -9999"},
                {170, "0"}}})},
      {"properties table", &makeDbObject<PzDbBlockPropertiesTable>,
       joined({items,
               {{100, "AcDbBlockPropertiesTable"},
                {90, "2"},
                {300, ""},
                {301, ""},
                {91, "0"},
                {92, "0"},
                {93, "0"},
                {290, "0"},
                {291, "1"},
                {292, "0"}}})},
  };
  for (const DefaultFilingCase& c : cases)
    expectDefaultFiling(c);
}

TEST_F(ParameterClasses, TwoPointParametersFileTheirDefaults) {
  const DxfItems items = defaultParameterItems(defaultTwoPointDxfItems());
  const DefaultFilingCase cases[] = {
      {"linear", &makeDbObject<PzDbBlockLinearParameter>,
       joined({items,
               {{100, "AcDbBlockLinearParameter"},
                {305, ""},
                {306, ""},
                {140, "0"},
                {307, ""},
                {96, "0"},
                {141, "0"},
                {142, "0"},
                {143, "0"},
                {175, "0"}}})},
      {"polar", &makeDbObject<PzDbBlockPolarParameter>,
       joined({items,
               {{100, "AcDbBlockPolarParameter"},
                {305, ""},
                {306, ""},
                {307, ""},
                {308, ""},
                {140, "0"}},
               // The distance set, then the angle set, without rules.
               {{309, ""}, {96, "0"}, {141, "0"}, {142, "0"}, {143, "0"}, {175, "0"}},
               {{410, ""}, {97, "0"}, {145, "0"}, {146, "0"}, {147, "0"}, {176, "0"}}})},
      {"rotation", &makeDbObject<PzDbBlockRotationParameter>,
       joined({items,
               {{100, "AcDbBlockRotationParameter"},
                {305, ""},
                {306, ""},
                {1011, "0"},
                {1021, "0"},
                {1031, "0"},
                {140, "0"},
                {307, ""},
                {96, "0"},
                {141, "0"},
                {142, "0"},
                {143, "0"},
                {175, "0"}}})},
      {"flip", &makeDbObject<PzDbBlockFlipParameter>,
       joined({items,
               {{100, "AcDbBlockFlipParameter"},
                {305, ""},
                {306, ""},
                {307, ""},
                {308, ""},
                {1012, "0"},
                {1022, "0"},
                {1032, "0"},
                {309, ""},
                {96, "0"}}})},
      {"XY", &makeDbObject<PzDbBlockXYParameter>,
       joined({items,
               {{100, "AcDbBlockXYParameter"},
                {305, ""},
                {306, ""},
                {307, ""},
                {308, ""},
                {141, "0"},
                {140, "0"},
                {309, ""},
                {97, "0"},
                {146, "0"},
                {147, "0"},
                {148, "0"},
                {176, "0"},
                {410, ""},
                {96, "0"},
                {142, "0"},
                {143, "0"},
                {144, "0"},
                {175, "0"}}})},
      {"alignment", &makeDbObject<PzDbBlockAlignmentParameter>,
       joined({items, {{100, "AcDbBlockAlignmentParameter"}, {280, "0"}}})},
      {"linear constraint", &makeDbObject<PzDbBlockLinearConstraintParameter>, items},
      {"horizontal constraint", &makeDbObject<PzDbBlockHorizontalConstraintParameter>, items},
      {"vertical constraint", &makeDbObject<PzDbBlockVerticalConstraintParameter>, items},
      {"aligned constraint", &makeDbObject<PzDbBlockAlignedConstraintParameter>, items},
      {"angular constraint", &makeDbObject<PzDbBlockAngularConstraintParameter>, items},
      {"diametric constraint", &makeDbObject<PzDbBlockDiametricConstraintParameter>, items},
      {"radial constraint", &makeDbObject<PzDbBlockRadialConstraintParameter>, items},
  };
  for (const DefaultFilingCase& c : cases)
    expectDefaultFiling(c);
}

TEST_F(ParameterClasses, GripsFileTheirDefaults) {
  // The orientation grips' orientation starts as the zero vector.
  const DxfItems zeroOrientation = {{140, "0"}, {141, "0"}, {142, "0"}};
  const DefaultFilingCase cases[] = {
      {"XY grip", &makeDbObject<PzDbBlockXYGrip>, defaultGripItems({{100, "AcDbBlockXYGrip"}})},
      {"polar grip", &makeDbObject<PzDbBlockPolarGrip>,
       defaultGripItems({{100, "AcDbBlockPolarGrip"}})},
      {"rotation grip", &makeDbObject<PzDbBlockRotationGrip>,
       defaultGripItems({{100, "AcDbBlockRotationGrip"}})},
      {"linear grip", &makeDbObject<PzDbBlockLinearGrip>,
       defaultGripItems(joined({{{100, "AcDbBlockLinearGrip"}}, zeroOrientation}))},
      {"alignment grip", &makeDbObject<PzDbBlockAlignmentGrip>,
       defaultGripItems(joined({{{100, "AcDbBlockAlignmentGrip"}}, zeroOrientation}))},
      {"flip grip", &makeDbObject<PzDbBlockFlipGrip>,
       defaultGripItems(joined({{{100, "AcDbBlockFlipGrip"}}, zeroOrientation, {{93, "0"}}}))},
      {"lookup grip", &makeDbObject<PzDbBlockLookupGrip>,
       defaultGripItems({{100, "AcDbBlockLookUpGrip"}})},
      {"visibility grip", &makeDbObject<PzDbBlockVisibilityGrip>,
       defaultGripItems({{100, "AcDbBlockVisibilityGrip"}})},
      {"properties table grip", &makeDbObject<PzDbBlockPropertiesTableGrip>, defaultGripItems({})},
      {"grip expression", &makeDbObject<PzDbBlockGripExpr>,
       // No expression part: the host part, then its one connection.
       joined({defaultHostDxfItems(), {{100, "AcDbBlockGripExpr"}, {91, "0"}, {300, ""}}})},
  };
  for (const DefaultFilingCase& c : cases)
    expectDefaultFiling(c);
}

TEST_F(ParameterClasses, PropertiesTableColumnStartsEditableAndRemovable) {
  const PzDbBlockPropertiesTable::Column column;
  EXPECT_TRUE(column.paramId.isNull());
  EXPECT_EQ(column.unk1, 0);
  EXPECT_EQ(column.unk2, -1);
  EXPECT_EQ(column.nodeId, 0u);
  EXPECT_EQ(column.unmatchedValue, nullptr);
  EXPECT_EQ(column.defaultValue, nullptr);
  EXPECT_FALSE(column.constant);
  EXPECT_TRUE(column.editable);
  EXPECT_TRUE(column.removable);
  EXPECT_FALSE(column.isAngular);
  EXPECT_FALSE(column.isAttribute);
  EXPECT_TRUE(column.customProperties.isNull());
}

TEST_F(ParameterClasses, ConnectionRecordsCarryTheirTablesUnconnected) {
  const ConnectionCase cases[] = {
      {"flip parameter",
       &makeDbObject<PzDbBlockFlipParameter>,
       &connectionRecordsOf<PzDbBlockFlipParameterImpl>,
       {{L"Flip", PzDb::kDwgInt16}}},
      {"grip expression",
       &makeDbObject<PzDbBlockGripExpr>,
       &connectionRecordsOf<PzDbBlockGripExprImpl>,
       {{L"DeltaX", PzDb::kDwgReal}}},
  };
  for (const ConnectionCase& c : cases)
    expectUnconnectedRecords(c);
}

TEST_F(ParameterClasses, GripComponentIsTheSlotHoldingTheGripId) {
  struct Case {
    const char* name;
    std::array<unsigned, 4> slots;
    unsigned gripId;
    PzDbBlockParameter::ParameterComponent component;
  };
  const Case cases[] = {
      {"end slot", {0, 5, 0, 9}, 5, PzDbBlockParameter::kEndComponent},
      {"last slot", {0, 5, 0, 9}, 9, PzDbBlockParameter::kEndXBaseYComponent},
      {"id 0 names the first empty slot", {3, 5, 0, 0}, 0, PzDbBlockParameter::kBaseXEndYComponent},
      {"first of two equal slots", {4, 4, 0, 0}, 4, PzDbBlockParameter::kBaseComponent},
      {"id in no slot", {0, 5, 0, 9}, 7, PzDbBlockParameter::kNoComponent},
      {"id 0 with every slot taken", {1, 2, 3, 4}, 0, PzDbBlockParameter::kNoComponent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbBlockLinearParameter> parameter = makeObject<PzDbBlockLinearParameter>();
    implOf<PzDbBlock2PtParameterImpl>(parameter.get())->gripIds = c.slots;
    EXPECT_EQ(parameter->getComponentForGrip(c.gripId), c.component);
  }
}

TEST_F(ParameterClasses, OnePointGripComponentIsTheBaseForItsGripOnly) {
  struct Case {
    const char* name;
    unsigned storedGripId;
    unsigned gripId;
    PzDbBlockParameter::ParameterComponent component;
  };
  const Case cases[] = {
      {"its grip", 7, 7, PzDbBlockParameter::kBaseComponent},
      {"another grip", 7, 8, PzDbBlockParameter::kNoComponent},
      {"id 0 without grip", 0, 0, PzDbBlockParameter::kBaseComponent},
      {"id 0 with a grip", 7, 0, PzDbBlockParameter::kNoComponent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbBlockPointParameter> parameter = makeObject<PzDbBlockPointParameter>();
    implOf<PzDbBlock1PtParameterImpl>(parameter.get())->gripId = c.storedGripId;
    EXPECT_EQ(parameter->getComponentForGrip(c.gripId), c.component);
  }
}

} // namespace
