// Parameter and grip classes: each is registered under its row, objects of
// the concrete classes are of their class and stand on their own
// implementation with the defaults of their data, and the connection
// records of the template instances carry their tables' names and types.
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

void expectNoPropertyRecords(const PzDbBlockParameter::PropertyInfo& info) {
  EXPECT_EQ(info.count, 0);
  EXPECT_TRUE(info.connections.isEmpty());
}

TEST_F(ParameterClasses, OnePointParametersStartAtTheOriginWithoutGrip) {
  const MadeObject cases[] = {
      {"point", &makeDbObject<PzDbBlockPointParameter>},
      {"lookup", &makeDbObject<PzDbBlockLookUpParameter>},
      {"base point", &makeDbObject<PzDbBlockBasepointParameter>},
      {"visibility", &makeDbObject<PzDbBlockVisibilityParameter>},
      {"user", &makeDbObject<PzDbBlockUserParameter>},
      {"properties table", &makeDbObject<PzDbBlockPropertiesTable>},
  };
  for (const MadeObject& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbObject> object = c.make();
    const auto* impl = implOf<PzDbBlock1PtParameterImpl>(object.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->definitionPoint, PzGePoint3d::kOrigin);
    EXPECT_EQ(impl->point, PzGePoint3d::kOrigin);
    EXPECT_EQ(impl->updatedPoint, PzGePoint3d::kOrigin);
    EXPECT_EQ(impl->gripId, 0u);
    expectNoPropertyRecords(impl->xPropertyInfo);
    expectNoPropertyRecords(impl->yPropertyInfo);
    EXPECT_TRUE(impl->showProperties);
    EXPECT_FALSE(impl->chainActions);
  }
}

TEST_F(ParameterClasses, TwoPointParametersStartAtTheOriginInTheXYPlane) {
  const MadeObject cases[] = {
      {"linear", &makeDbObject<PzDbBlockLinearParameter>},
      {"polar", &makeDbObject<PzDbBlockPolarParameter>},
      {"rotation", &makeDbObject<PzDbBlockRotationParameter>},
      {"flip", &makeDbObject<PzDbBlockFlipParameter>},
      {"XY", &makeDbObject<PzDbBlockXYParameter>},
      {"alignment", &makeDbObject<PzDbBlockAlignmentParameter>},
      {"linear constraint", &makeDbObject<PzDbBlockLinearConstraintParameter>},
      {"horizontal constraint", &makeDbObject<PzDbBlockHorizontalConstraintParameter>},
      {"vertical constraint", &makeDbObject<PzDbBlockVerticalConstraintParameter>},
      {"aligned constraint", &makeDbObject<PzDbBlockAlignedConstraintParameter>},
      {"angular constraint", &makeDbObject<PzDbBlockAngularConstraintParameter>},
      {"diametric constraint", &makeDbObject<PzDbBlockDiametricConstraintParameter>},
      {"radial constraint", &makeDbObject<PzDbBlockRadialConstraintParameter>},
  };
  for (const MadeObject& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbObject> object = c.make();
    const auto* impl = implOf<PzDbBlock2PtParameterImpl>(object.get());
    ASSERT_NE(impl, nullptr);
    for (const PzGePoint3d& point :
         {impl->definitionBasePoint, impl->definitionEndPoint, impl->basePoint, impl->endPoint,
          impl->updatedBasePoint, impl->updatedEndPoint})
      EXPECT_EQ(point, PzGePoint3d::kOrigin);
    for (unsigned gripId : impl->gripIds)
      EXPECT_EQ(gripId, 0u);
    for (const PzDbBlockParameter::PropertyInfo& info : impl->propertyInfos)
      expectNoPropertyRecords(info);
    EXPECT_EQ(impl->baseLocation, PzDbBlock2PtParameter::kStartPoint);
    EXPECT_EQ(impl->normal, PzGeVector3d::kZAxis);
    EXPECT_TRUE(impl->showProperties);
    EXPECT_FALSE(impl->chainActions);
  }
}

void expectValueSetWithoutRules(const PzDbBlockParamValueSet& valueSet) {
  EXPECT_EQ(valueSet.flags(), 0);
  EXPECT_TRUE(valueSet.valueList().isEmpty());
}

TEST_F(ParameterClasses, ConcreteClassesStartWithTheDefaultsOfTheirOwnData) {
  const OwnDefaultsCase cases[] = {
      {"point parameter",
       [] {
         PzDbBlockPointParameterImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockPointParameter>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_TRUE(impl->positionName.isEmpty());
         EXPECT_TRUE(impl->positionDescription.isEmpty());
         EXPECT_EQ(impl->definitionLabelPoint, PzGePoint3d::kOrigin);
       }},
      {"base point parameter",
       [] {
         PzDbBlockBasepointParameterImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockBasepointParameter>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_EQ(impl->basePoint, PzGePoint3d::kOrigin);
         EXPECT_EQ(impl->updatedBasePoint, PzGePoint3d::kOrigin);
       }},
      {"linear parameter",
       [] {
         PzDbBlockLinearParameterImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockLinearParameter>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_TRUE(impl->distanceName.isEmpty());
         EXPECT_EQ(impl->offset, 0.0);
         expectValueSetWithoutRules(impl->valueSet);
       }},
      {"polar parameter",
       [] {
         PzDbBlockPolarParameterImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockPolarParameter>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_TRUE(impl->angleLabel.isEmpty());
         EXPECT_EQ(impl->labelOffset, 0.0);
         expectValueSetWithoutRules(impl->distanceValueSet);
         expectValueSetWithoutRules(impl->angleValueSet);
         EXPECT_EQ(impl->baseAnglePoint, PzGePoint3d::kOrigin);
       }},
      {"XY parameter",
       [] {
         PzDbBlockXYParameterImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockXYParameter>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_TRUE(impl->xLabel.isEmpty());
         EXPECT_TRUE(impl->yLabel.isEmpty());
         EXPECT_EQ(impl->xLabelOffset, 0.0);
         EXPECT_EQ(impl->yLabelOffset, 0.0);
         EXPECT_EQ(impl->lastGripComponent, -1);
         expectValueSetWithoutRules(impl->xValueSet);
         expectValueSetWithoutRules(impl->yValueSet);
       }},
      {"rotation parameter",
       [] {
         PzDbBlockRotationParameterImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockRotationParameter>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_TRUE(impl->angleName.isEmpty());
         expectValueSetWithoutRules(impl->angleValueSet);
         EXPECT_EQ(impl->definitionBaseAnglePoint, PzGePoint3d::kOrigin);
         EXPECT_EQ(impl->baseAnglePoint, PzGePoint3d::kOrigin);
         EXPECT_EQ(impl->offset, 0.0);
       }},
      {"alignment parameter",
       [] {
         PzDbBlockAlignmentParameterImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockAlignmentParameter>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_FALSE(impl->alignPerpendicular);
       }},
      {"flip parameter",
       [] {
         PzDbBlockFlipParameterImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockFlipParameter>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_TRUE(impl->flipLabel.isEmpty());
         EXPECT_TRUE(impl->flippedStateLabel.isEmpty());
         EXPECT_EQ(impl->definitionLabelPoint, PzGePoint3d::kOrigin);
         EXPECT_FALSE(impl->flipState);
         EXPECT_FALSE(impl->updatedFlipState);
       }},
      {"flip grip",
       [] {
         PzDbBlockFlipGripImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockFlipGrip>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_EQ(impl->orientation, PzGeVector3d::kIdentity);
         EXPECT_EQ(impl->unk, 0);
         EXPECT_EQ(impl->flipped, 0);
         EXPECT_EQ(impl->flipState, PzDbBlockFlipParameter::kNotFlipped);
         EXPECT_EQ(impl->updatedFlipState, PzDbBlockFlipParameter::kNotFlipped);
       }},
      {"linear grip",
       [] {
         PzDbBlockLinearGripImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockLinearGrip>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_EQ(impl->orientation, PzGeVector3d::kIdentity);
       }},
      {"alignment grip",
       [] {
         PzDbBlockAlignmentGripImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockAlignmentGrip>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_EQ(impl->orientation, PzGeVector3d::kIdentity);
       }},
      {"visibility parameter",
       [] {
         PzDbBlockVisibilityParameterImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockVisibilityParameter>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_FALSE(impl->isInitialized);
         EXPECT_FALSE(impl->unk1);
         EXPECT_TRUE(impl->blockEntityList.isEmpty());
         EXPECT_TRUE(impl->visibilityStates.isEmpty());
         EXPECT_TRUE(impl->currentVisibilityStateName.isEmpty());
         EXPECT_EQ(impl->currentVisibilityState, 0);
       }},
      {"lookup parameter",
       [] {
         PzDbBlockLookUpParameterImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockLookUpParameter>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_TRUE(impl->lookupName.isEmpty());
         EXPECT_TRUE(impl->lookupString.isEmpty());
         EXPECT_EQ(impl->lookupActionNodeId, 0);
       }},
      {"user parameter",
       [] {
         PzDbBlockUserParameterImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockUserParameter>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_EQ(impl->unk1, 0);
         EXPECT_TRUE(impl->assocVarId.isNull());
         EXPECT_TRUE(impl->expression.isEmpty());
         EXPECT_EQ(impl->value, nullptr);
         EXPECT_EQ(impl->userParameterType, 0);
       }},
      {"properties table",
       [] {
         PzDbBlockPropertiesTableImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockPropertiesTable>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_TRUE(impl->tableName.isEmpty());
         EXPECT_EQ(impl->unk1, 2);
         EXPECT_TRUE(impl->columns.isEmpty());
         EXPECT_TRUE(impl->rows.isEmpty());
         EXPECT_EQ(impl->nextRowId, 0);
         EXPECT_FALSE(impl->mustMatch);
         EXPECT_TRUE(impl->runtimeParametersOnly);
         EXPECT_FALSE(impl->reservedFlag);
         EXPECT_EQ(impl->currentRow, -1);
       }},
      {"linear constraint",
       [] {
         KuDbBlockLinearConstraintParameterImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockLinearConstraintParameter>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_TRUE(impl->constraintId.isNull());
         EXPECT_TRUE(impl->description.isEmpty());
         EXPECT_EQ(impl->offset, 0.0);
         expectValueSetWithoutRules(impl->valueSet);
       }},
      {"angular constraint",
       [] {
         PzDbBlockAngularConstraintParameterImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockAngularConstraintParameter>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_TRUE(impl->constraintId.isNull());
         EXPECT_EQ(impl->offset, 0.0);
         EXPECT_EQ(impl->auxiliaryPoint1, PzGePoint3d::kOrigin);
         EXPECT_EQ(impl->auxiliaryPoint2, PzGePoint3d::kOrigin);
         EXPECT_FALSE(impl->auxiliaryFlag);
         expectValueSetWithoutRules(impl->valueSet);
       }},
  };
  for (const OwnDefaultsCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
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
