// Action classes: each is registered under its row, objects of the
// concrete classes are of their class, stand on their own implementation
// and file exactly their defaults, and their connection records carry the
// names and types of their tables.
#include "support/module/element_filing.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the action classes against tables of expected results. One table of rows drives the
// registration and implementation tests, while literal item lists and connection tables drive the
// filing and record tests. Each expected DXF list is put together in filing order: the items
// common to the actions, then the base-point items for scale and rotate, then the class's own
// section. The tests of connection records get an object from a maker function and read its
// records through a second function, which for scale and rotate puts two sources into one list.
// The fixture adds nothing to its base, and no test depends on another.
class ActionClasses : public RegisteredModuleClasses {};

// A row gives the class, the class it derives from and, for a concrete class, its implementation.
// Scale and rotate derive from the base-point class, the other concrete actions directly from
// PzDbBlockAction. The first two tests see only what is listed here, so a new action class needs a
// row.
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
  // An abstract class cannot be instantiated, so a row without a make function is passed over
  // here; the registration test still covers it.
  for (const ModuleClassCase& row : kActionRows)
    if (row.make)
      expectObjectsOfRow(row);
}

// A default action's exact DXF data: its element and action parts, the
// base-point part of the scale and rotate actions, and the sections of the
// actions built so far.
TEST_F(ActionClasses, ActionsFileTheirDefaults) {
  // The part that comes first in every expected list below. Order counts, because DXF data is a
  // sequence in which a code gets its meaning from the section it stands in.
  const DxfItems items = joined({defaultHostDxfItems(), defaultExpressionDxfItems(),
                                 defaultElementDxfItems(), defaultActionDxfItems()});
  // The base-point items stand between the common part and the class's own marker. The own items
  // of scale and rotate start at code 94, where those of move and stretch start at 92.
  const DxfItems withBasePoint = joined({items, defaultBasePointDxfItems()});
  // An integer and a text for each of the two connection records, interleaved: 92 with 301, then
  // 93 with 302. The remaining items follow the records.
  const DxfItems move = joined({items,
                                {{100, "AcDbBlockMoveAction"},
                                 {92, "0"},
                                 {301, ""},
                                 {93, "0"},
                                 {302, ""},
                                 {140, "1"},
                                 {141, "0"},
                                 {280, "0"}}});
  // Three pairs, 94 to 96 with 303 to 305, for the three records that scale has beyond the base
  // point's two.
  const DxfItems scale = joined({withBasePoint,
                                 {{100, "AcDbBlockScaleAction"},
                                  {94, "0"},
                                  {303, ""},
                                  {95, "0"},
                                  {304, ""},
                                  {96, "0"},
                                  {305, ""}}});
  // The marker says Rotation although the class is named Rotate; the filed text must keep this
  // spelling.
  const DxfItems rotate =
      joined({withBasePoint, {{100, "AcDbBlockRotationAction"}, {94, "0"}, {303, ""}}});
  // The same record pairs as move, but with 72, 73 and 75 between them and the 140 item.
  const DxfItems stretch = joined({items,
                                   {{100, "AcDbBlockStretchAction"},
                                    {92, "0"},
                                    {301, ""},
                                    {93, "0"},
                                    {302, ""},
                                    {72, "0"},
                                    {73, "0"},
                                    {75, "0"},
                                    {140, "1"},
                                    {141, "0"},
                                    {280, "0"}}});
  DxfItems polarStretch = joined({items, {{100, "AcDbBlockPolarStretchAction"}}});
  // Both codes advance with the record: record 0 files 92 and 301, record 5 files 97 and 306.
  for (int record = 0; record < 6; ++record) {
    polarStretch.push_back({92 + record, "0"});
    polarStretch.push_back({301 + record, ""});
  }
  // The closing items differ from those of move and stretch: 141 comes before 140, and here 141
  // holds 1 and 140 holds 0.
  polarStretch =
      joined({polarStretch,
              {{73, "0"}, {72, "0"}, {74, "0"}, {78, "0"}, {141, "1"}, {140, "0"}, {77, "0"}}});
  // Flip files the integers of its four records together and then their four texts, unlike array
  // below, which alternates them.
  const DxfItems flip = joined({items,
                                {{100, "AcDbBlockFlipAction"},
                                 {92, "0"},
                                 {93, "0"},
                                 {94, "0"},
                                 {95, "0"},
                                 {301, ""},
                                 {302, ""},
                                 {303, ""},
                                 {304, ""}}});
  const DxfItems array = joined({items,
                                 {{100, "AcDbBlockArrayAction"},
                                  {92, "0"},
                                  {301, ""},
                                  {93, "0"},
                                  {302, ""},
                                  {94, "0"},
                                  {303, ""},
                                  {95, "0"},
                                  {304, ""},
                                  {140, "0"},
                                  {141, "0"}}});
  // A lookup action has no connection records. Its row count 92 and column count 93 are zero, so
  // no cell or column items come between 301 and 280.
  const DxfItems lookup = joined(
      {items, {{100, "AcDbBlockLookupAction"}, {92, "0"}, {93, "0"}, {301, ""}, {280, "0"}}});
  const DefaultFilingCase cases[] = {
      {"move", &makeDbObject<PzDbBlockMoveAction>, move},
      {"stretch", &makeDbObject<PzDbBlockStretchAction>, stretch},
      {"scale", &makeDbObject<PzDbBlockScaleAction>, scale},
      {"rotate", &makeDbObject<PzDbBlockRotateAction>, rotate},
      {"flip", &makeDbObject<PzDbBlockFlipAction>, flip},
      {"array", &makeDbObject<PzDbBlockArrayAction>, array},
      {"lookup", &makeDbObject<PzDbBlockLookupAction>, lookup},
      {"polar stretch", &makeDbObject<PzDbBlockPolarStretchAction>, polarStretch},
  };
  for (const DefaultFilingCase& c : cases)
    expectDefaultFiling(c);
}

TEST_F(ActionClasses, LookupColumnStartsAsAnOutputThatAllowsReverseLookup) {
  // A const object without an initialiser compiles only while ColumnInfo supplies its own
  // constructor or member defaults.
  const PzDbBlockLookupAction::ColumnInfo column;
  EXPECT_EQ(column.nodeId, 0u);
  EXPECT_EQ(column.valueType, 0);
  EXPECT_EQ(column.unkValue, 0);
  // Code that builds an input column has to clear this flag itself.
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
  // An object with another implementation gives an empty list, which cannot match the five
  // expected records, so the mistake shows up as a failed comparison.
  const auto* impl = implOf<PzDbBlockScaleActionImpl>(object);
  if (!impl)
    return {};
  // Indexes 0 and 1 are BaseX and BaseY; the insert below puts Scale, XScale and YScale at 2 to 4.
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
  // Rotate has a single record of its own, which lands at index 2 after the two base-point
  // records.
  records.push_back(impl->rotationConnection);
  return records;
}

TEST_F(ActionClasses, ConnectionRecordsCarryTheirTablesUnconnected) {
  // The position in each list is the record's index, so reordering a list changes what is
  // expected. Flip is the one family here with 16-bit integer records; the others hold reals.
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
