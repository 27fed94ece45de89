// Action classes: each is registered under its row, objects of the
// concrete classes are of their class and stand on their own
// implementation with the defaults of their data, and their connection
// records carry the names and types of their tables.
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ActionClasses : public RegisteredModuleClasses {};

const ModuleClassCase kActionRows[] = {
    abstractClassCase<PzDbBlockAction, PzDbBlockElement>(),
    concreteClassCase<PzDbBlockMoveAction, PzDbBlockAction, PzDbBlockMoveActionImpl>(),
    concreteClassCase<PzDbBlockStretchAction, PzDbBlockAction, PzDbBlockStretchActionImpl>(),
    abstractClassCase<PzDbBlockActionWithBasePt, PzDbBlockAction>(),
    concreteClassCase<PzDbBlockScaleAction, PzDbBlockActionWithBasePt, PzDbBlockScaleActionImpl>(),
    concreteClassCase<PzDbBlockRotateAction, PzDbBlockActionWithBasePt,
                      PzDbBlockRotateActionImpl>(),
    concreteClassCase<PzDbBlockFlipAction, PzDbBlockAction, PzDbBlockFlipActionImpl>(),
    concreteClassCase<PzDbBlockArrayAction, PzDbBlockAction, PzDbBlockArrayActionImpl>(),
    concreteClassCase<PzDbBlockLookupAction, PzDbBlockAction, PzDbBlockLookupActionImpl>(),
    concreteClassCase<PzDbBlockPolarStretchAction, PzDbBlockAction,
                      PzDbBlockPolarStretchActionImpl>(),
};

TEST_F(ActionClasses, RegisteredUnderTheirRows) {
  for (const ModuleClassCase& row : kActionRows)
    expectRegisteredAsRow(row);
}

TEST_F(ActionClasses, ObjectsStandOnTheirOwnImplementation) {
  for (const ModuleClassCase& row : kActionRows)
    if (row.make)
      expectObjectsOfRow(row);
}

TEST_F(ActionClasses, ActionsStartWithAnEmptySelectionAtTheOrigin) {
  const MadeObject cases[] = {
      {"move", &makeDbObject<PzDbBlockMoveAction>},
      {"stretch", &makeDbObject<PzDbBlockStretchAction>},
      {"scale", &makeDbObject<PzDbBlockScaleAction>},
      {"rotate", &makeDbObject<PzDbBlockRotateAction>},
      {"flip", &makeDbObject<PzDbBlockFlipAction>},
      {"array", &makeDbObject<PzDbBlockArrayAction>},
      {"lookup", &makeDbObject<PzDbBlockLookupAction>},
      {"polar stretch", &makeDbObject<PzDbBlockPolarStretchAction>},
  };
  for (const MadeObject& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbObject> object = c.make();
    const auto* impl = implOf<PzDbBlockActionImpl>(object.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_TRUE(impl->elementNodeIds.isEmpty());
    EXPECT_TRUE(impl->selection.isEmpty());
    EXPECT_EQ(impl->displayLocation, PzGePoint3d::kOrigin);
  }
}

TEST_F(ActionClasses, AngleOffsetActionsStartWithMultiplierOneAndNoOffset) {
  const MadeObject cases[] = {
      {"move", &makeDbObject<PzDbBlockMoveAction>},
      {"stretch", &makeDbObject<PzDbBlockStretchAction>},
      {"polar stretch", &makeDbObject<PzDbBlockPolarStretchAction>},
  };
  for (const MadeObject& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbObject> object = c.make();
    const auto* impl = implOf<KuDbBlockAngleOffsetActionImpl>(object.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->distanceMultiplier, 1.0);
    EXPECT_EQ(impl->angleOffset, 0.0);
    EXPECT_EQ(impl->updatedAngleOffset, 0.0);
    EXPECT_TRUE(impl->selectionNodeIds.isEmpty());
  }
}

TEST_F(ActionClasses, BasePointActionsStartDependentAtTheOrigin) {
  const MadeObject cases[] = {
      {"scale", &makeDbObject<PzDbBlockScaleAction>},
      {"rotate", &makeDbObject<PzDbBlockRotateAction>},
  };
  for (const MadeObject& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbObject> object = c.make();
    const auto* impl = implOf<PzDbBlockActionWithBasePtImpl>(object.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_TRUE(impl->dependent);
    EXPECT_EQ(impl->basePoint, PzGePoint3d::kOrigin);
    EXPECT_EQ(impl->offset, PzGePoint3d::kOrigin);
    EXPECT_EQ(impl->updatedBasePoint, PzGePoint3d::kOrigin);
  }
}

TEST_F(ActionClasses, ConcreteActionsStartWithTheDefaultsOfTheirOwnData) {
  const OwnDefaultsCase cases[] = {
      {"move",
       [] {
         PzDbBlockMoveActionImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockMoveAction>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_EQ(impl->distanceType, PzDbBlockAction::kXY);
       }},
      {"stretch",
       [] {
         PzDbBlockStretchActionImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockStretchAction>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_TRUE(impl->entitySelection.isEmpty());
         EXPECT_TRUE(impl->nodeSelection.isEmpty());
         EXPECT_TRUE(impl->stretchFrame.isEmpty());
         EXPECT_EQ(impl->distanceType, PzDbBlockAction::kXY);
       }},
      {"polar stretch",
       [] {
         PzDbBlockPolarStretchActionImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockPolarStretchAction>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_TRUE(impl->stretchFrame.isEmpty());
         EXPECT_TRUE(impl->rotateSelection.isEmpty());
         EXPECT_TRUE(impl->entitySelection.isEmpty());
         EXPECT_TRUE(impl->nodeSelection.isEmpty());
       }},
      {"scale",
       [] {
         PzDbBlockScaleActionImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockScaleAction>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_EQ(impl->scaleType, PzDbBlockAction::kXY);
       }},
      {"array",
       [] {
         PzDbBlockArrayActionImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockArrayAction>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_EQ(impl->rowOffset, 0.0);
         EXPECT_EQ(impl->columnOffset, 0.0);
       }},
      {"lookup",
       [] {
         PzDbBlockLookupActionImpl* impl = nullptr;
         auto object = madeWithImpl<PzDbBlockLookupAction>(impl);
         ASSERT_NE(impl, nullptr);
         EXPECT_EQ(impl->numberOfRows, 0u);
         EXPECT_EQ(impl->numberOfColumns, 0u);
         EXPECT_TRUE(impl->tableValue.isEmpty());
         EXPECT_TRUE(impl->columnsInfo.isEmpty());
         EXPECT_FALSE(impl->unk1);
       }},
  };
  for (const OwnDefaultsCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

TEST_F(ActionClasses, LookupColumnStartsAsAnOutputThatAllowsReverseLookup) {
  const PzDbBlockLookupAction::ColumnInfo column;
  EXPECT_EQ(column.nodeId, 0u);
  EXPECT_EQ(column.valueType, 0);
  EXPECT_EQ(column.unkValue, 0);
  EXPECT_TRUE(column.isOutput);
  EXPECT_TRUE(column.unmatchedValue.isEmpty());
  EXPECT_TRUE(column.allowReverseLookup);
  EXPECT_TRUE(column.propertyName.isEmpty());
  EXPECT_TRUE(column.objectId.isNull());
}

TEST_F(ActionClasses, StretchItemsStartWithoutStretchPoints) {
  const PzDbBlockStretchEntityItem entity;
  EXPECT_TRUE(entity.entityId.isNull());
  EXPECT_TRUE(entity.stretchPointIndices.isEmpty());
  const PzDbBlockStretchNodeItem node;
  EXPECT_EQ(node.nodeId, 0u);
  EXPECT_TRUE(node.stretchPointIndices.isEmpty());
}

// The base-point records, then the class's own, in the order the base-point
// actions number them.
std::vector<PzDbConnectionPoint> scaleRecords(const PzDbObject* object) {
  const auto* impl = implOf<PzDbBlockScaleActionImpl>(object);
  if (!impl)
    return {};
  std::vector<PzDbConnectionPoint> records(impl->basePointConnections.begin(),
                                           impl->basePointConnections.end());
  records.insert(records.end(), impl->scaleConnections.begin(), impl->scaleConnections.end());
  return records;
}

std::vector<PzDbConnectionPoint> rotateRecords(const PzDbObject* object) {
  const auto* impl = implOf<PzDbBlockRotateActionImpl>(object);
  if (!impl)
    return {};
  std::vector<PzDbConnectionPoint> records(impl->basePointConnections.begin(),
                                           impl->basePointConnections.end());
  records.push_back(impl->rotationConnection);
  return records;
}

TEST_F(ActionClasses, ConnectionRecordsCarryTheirTablesUnconnected) {
  const ConnectionCase cases[] = {
      {"move",
       &makeDbObject<PzDbBlockMoveAction>,
       &connectionRecordsOf<PzDbBlockMoveActionImpl>,
       {{L"DeltaX", PzDb::kDwgReal}, {L"DeltaY", PzDb::kDwgReal}}},
      {"stretch",
       &makeDbObject<PzDbBlockStretchAction>,
       &connectionRecordsOf<PzDbBlockStretchActionImpl>,
       {{L"DeltaX", PzDb::kDwgReal}, {L"DeltaY", PzDb::kDwgReal}}},
      {"polar stretch",
       &makeDbObject<PzDbBlockPolarStretchAction>,
       &connectionRecordsOf<PzDbBlockPolarStretchActionImpl>,
       {{L"DeltaX", PzDb::kDwgReal},
        {L"DeltaY", PzDb::kDwgReal},
        {L"Base", PzDb::kDwgReal},
        {L"End", PzDb::kDwgReal},
        {L"UpdatedBase", PzDb::kDwgReal},
        {L"UpdatedEnd", PzDb::kDwgReal}}},
      {"flip",
       &makeDbObject<PzDbBlockFlipAction>,
       &connectionRecordsOf<PzDbBlockFlipActionImpl>,
       {{L"Flip", PzDb::kDwgInt16},
        {L"UpdatedFlip", PzDb::kDwgInt16},
        {L"Base", PzDb::kDwgInt16},
        {L"End", PzDb::kDwgInt16}}},
      {"array",
       &makeDbObject<PzDbBlockArrayAction>,
       &connectionRecordsOf<PzDbBlockArrayActionImpl>,
       {{L"Base", PzDb::kDwgReal},
        {L"End", PzDb::kDwgReal},
        {L"UpdatedBase", PzDb::kDwgReal},
        {L"UpdatedEnd", PzDb::kDwgReal}}},
      {"scale",
       &makeDbObject<PzDbBlockScaleAction>,
       &scaleRecords,
       {{L"BaseX", PzDb::kDwgReal},
        {L"BaseY", PzDb::kDwgReal},
        {L"Scale", PzDb::kDwgReal},
        {L"XScale", PzDb::kDwgReal},
        {L"YScale", PzDb::kDwgReal}}},
      {"rotate",
       &makeDbObject<PzDbBlockRotateAction>,
       &rotateRecords,
       {{L"BaseX", PzDb::kDwgReal},
        {L"BaseY", PzDb::kDwgReal},
        {L"DeltaRotation", PzDb::kDwgReal}}},
  };
  for (const ConnectionCase& c : cases)
    expectUnconnectedRecords(c);
}

} // namespace
