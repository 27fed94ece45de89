// Visibility states and lookup tables through the property-change road on
// real drawings: a reference's visibility state switched through its
// property hides and shows the entities (and attributes) of its anonymous
// block and marks which parameters belong to the state; a lookup table
// drives linear parameters from a width (interval cells included) and, in
// reverse, from a lookup parameter's choice; a table read from broken data
// answers its status and leaves the block working.
#include "actions/lookup_action.h"
#include "actions/move_action.h"
#include "parameters/flip_parameter.h"
#include "parameters/linear_parameter.h"
#include "parameters/lookup_parameter.h"
#include "parameters/visibility_parameter.h"
#include "pzdb/attribute.h"
#include "pzdb/curves.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "references/dyn_block_reference.h"
#include "references/reference_property.h"
#include "support/dxf_text.h"
#include "support/geometry_expect.h"
#include "support/module/block_nodes.h"
#include "support/module/edited_reference.h"
#include "support/module/element_filing.h"
#include "support/module/reference_edit.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

/// The reference's property `name`; a test failure when it has none.
PzDbDynBlockReferenceProperty propertyOf(const PzDbObjectId& referenceId, const wchar_t* name) {
  // The list is read anew on every call, so a value taken after an edit is the current one and no
  // property object is kept across edits.
  PzArray<PzDbDynBlockReferenceProperty> properties;
  PzDbDynBlockReference(referenceId).getBlockProperties(properties);
  for (const PzDbDynBlockReferenceProperty& property : properties)
    if (property.propertyName() == PzString(name))
      return property;
  ADD_FAILURE() << "no property " << PzString(name).toUtf8();
  return PzDbDynBlockReferenceProperty();
}

// A value that does not convert to text is recorded as a failure, and the text is returned as it
// stands so the test can go on.
PzString textOf(const PzDbEvalVariant& value) {
  PzString text;
  EXPECT_EQ(value.getValue(text), Pzen::eOk);
  return text;
}

// ---------------------------------------------------------------------------
// Visibility states

// A window whose states "Open" and "Closed" each show a circle and an
// attribute definition (one locked in position, one not), and a circle
// that no state controls. The flip parameter belongs to "Open" only.
class VisibilityRoad : public RegisteredModuleClasses {
protected:
  // Builds the definition in an order the later steps rely on: entities first, then the
  // reference's attributes, the flip parameter, and last the visibility parameter, which refers to
  // the others by object id.
  void SetUp() override {
    block = std::make_unique<EditedReference>(L"Window");
    openCircle = block->addCircle({1, 0, 0});
    closedCircle = block->addCircle({5, 0, 0});
    freeCircle = block->addCircle({9, 0, 0});
    pane = addAttributeDefinition(L"PANE", true);
    note = addAttributeDefinition(L"NOTE", false);
    {
      // The attributes carry the tags of the two definitions, which is how a definition's
      // visibility reaches its attribute. The scope closes the reference before more is added to
      // the block.
      auto reference = pzdbSafeOpen<PzDbBlockReference>(block->referenceId(), PzDb::kForWrite);
      for (const wchar_t* tag : {L"PANE", L"NOTE"}) {
        auto attribute = pzMakeCounted<PzDbAttribute>();
        ASSERT_EQ(attribute->setTag(tag), Pzen::eOk);
        ASSERT_EQ(reference->appendAttribute(attribute.get()), Pzen::eOk);
      }
    }
    auto flip = pzMakeCounted<PzDbBlockFlipParameter>();
    placeTwoPoints(*flip, PzGePoint3d::kOrigin, {10, 0, 0});
    flip->setFlipLabel(L"Flip state");
    // The flip parameter must be in the block before the states are set, because the first state
    // lists it by object id.
    flipId = block->addNode(flip.get());

    auto visibility = pzMakeCounted<PzDbBlockVisibilityParameter>();
    visibility->setVisibilityName(L"Visibility1");
    // The entities under the parameter's control. The free circle is left out, so it has to stay
    // visible in both states.
    visibility->setBlockEntityList(PzArray<PzDbObjectId>{openCircle, closedCircle, pane, note});
    // The first array holds the entities the state shows, the second the parameters that belong to
    // it.
    visibility->setVisibilityState(0, L"Open", PzArray<PzDbObjectId>{openCircle, pane},
                                   PzArray<PzDbObjectId>{flip->objectId()});
    visibility->setVisibilityState(1, L"Closed", PzArray<PzDbObjectId>{closedCircle, note}, {});
    // The window starts in "Open", so the first step of the test below, "Closed", is a real
    // change.
    visibility->setCurrentVisibilityState(0);
    visibilityId = block->addNode(visibility.get());
  }

  // Uses EXPECT because the fatal ASSERT macros work only in functions that return void.
  PzDbObjectId addAttributeDefinition(const wchar_t* tag, bool locked) {
    auto definition = pzMakeCounted<PzDbAttributeDefinition>();
    EXPECT_EQ(definition->setTag(tag), Pzen::eOk);
    EXPECT_EQ(definition->setLockPositionInBlock(locked), Pzen::eOk);
    return block->addEntity(definition.get());
  }

  /// Whether each controlled entity's copy in the shown block is visible,
  /// and each of the reference's attributes, by tag.
  std::map<std::string, bool> shownVisibility() {
    // Definitions and attributes get different keys, "PANE definition" and "PANE", so the map can
    // show that both follow the state.
    std::map<std::string, bool> shown;
    ReferenceEdit edit(block->referenceId());
    const std::pair<const char*, PzDbObjectId> entities[] = {{"open circle", openCircle},
                                                             {"closed circle", closedCircle},
                                                             {"free circle", freeCircle},
                                                             {"PANE definition", pane},
                                                             {"NOTE definition", note}};
    for (const auto& [name, id] : entities) {
      // Goes from the entity in the definition to its copy in the block the reference shows; the
      // ids kept in the fixture are those of the definition.
      PzSmartPtr<PzDbEntity> copy = edit.copyOf(id);
      EXPECT_TRUE(copy) << name;
      // A missing copy has just been reported as a failure; here it counts as hidden, so nothing
      // is read through a null pointer.
      shown[name] = copy && copy->visibility() == PzDb::kVisible;
    }
    auto reference = pzdbSafeOpen<PzDbBlockReference>(block->referenceId(), PzDb::kForRead);
    for (auto it = reference->attributeIterator(); !it->done(); it->step()) {
      PzSmartPtr<PzDbAttribute> attribute = PzDbAttribute::cast(it->entity(PzDb::kForRead).get());
      shown[attribute->tag().toUtf8()] = attribute->visibility() == PzDb::kVisible;
    }
    return shown;
  }

  std::unique_ptr<EditedReference> block;
  // These ids name entities in the definition, not the copies in an anonymous block.
  PzDbObjectId openCircle;
  PzDbObjectId closedCircle;
  PzDbObjectId freeCircle;
  PzDbObjectId pane;
  PzDbObjectId note;
  unsigned flipId = 0;
  unsigned visibilityId = 0;
};

TEST_F(VisibilityRoad, EachStateShowsItsEntitiesAndHidesTheRestInTheAnonymousBlockOnly) {
  // What one state must show, and whether the flip parameter's property belongs to it.
  struct Step {
    const wchar_t* state;
    std::map<std::string, bool> shown;
    bool flipVisible;
  };
  // The steps build on each other: the window goes from "Open" to "Closed" and back, so each
  // entity under control is both hidden and shown again.
  const Step steps[] = {
      {L"Closed",
       {{"open circle", false},
        {"closed circle", true},
        {"free circle", true},
        {"PANE definition", false},
        {"NOTE definition", true},
        {"PANE", false},
        {"NOTE", true}},
       false},
      // Names match case-blind and read back as given.
      {L"OPEN",
       {{"open circle", true},
        {"closed circle", false},
        {"free circle", true},
        {"PANE definition", true},
        {"NOTE definition", false},
        {"PANE", true},
        {"NOTE", false}},
       true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(PzString(step.state).toUtf8());
    ASSERT_EQ(
        propertyOf(block->referenceId(), L"Visibility1").setValue(PzDbEvalVariant(step.state)),
        Pzen::eOk);
    // The reference must have left the definition, since a change of visibility made there would
    // reach every other reference to it.
    EXPECT_NE(block->shownBlockId(), block->definitionId());
    EXPECT_EQ(shownVisibility(), step.shown);
    EXPECT_EQ(textOf(propertyOf(block->referenceId(), L"Visibility1").value()),
              PzString(step.state));
    // Membership of the current state: the flip parameter's property.
    EXPECT_EQ(propertyOf(block->referenceId(), L"Flip state").visibleInCurrentVisibilityState(),
              step.flipVisible);
    // No state lists the visibility parameter itself, yet it belongs to both; otherwise the state
    // could not be switched back.
    EXPECT_TRUE(propertyOf(block->referenceId(), L"Visibility1").visibleInCurrentVisibilityState());
  }
  // The definition keeps every entity visible.
  for (const PzDbObjectId& id : {openCircle, closedCircle, freeCircle, pane, note})
    EXPECT_EQ(pzdbSafeOpen<PzDbEntity>(id, PzDb::kForRead)->visibility(), PzDb::kVisible);
}

TEST_F(VisibilityRoad, AStateOfNoNameIsRefusedAndChangesNothing) {
  // Moves away from the starting state first, so a refusal that fell back to "Open" would be
  // noticed.
  ASSERT_EQ(propertyOf(block->referenceId(), L"Visibility1").setValue(PzDbEvalVariant(L"Closed")),
            Pzen::eOk);
  // The block and its visibility as they are before the refused edit.
  const PzDbObjectId shown = block->shownBlockId();
  const std::map<std::string, bool> before = shownVisibility();
  // "Ajar" is the name of neither state.
  EXPECT_EQ(propertyOf(block->referenceId(), L"Visibility1").setValue(PzDbEvalVariant(L"Ajar")),
            Pzen::ePropertyNotApplied);
  // The same id means the reference was not moved to another copy on the way to the refusal.
  EXPECT_EQ(block->shownBlockId(), shown);
  EXPECT_EQ(shownVisibility(), before);
  EXPECT_EQ(textOf(propertyOf(block->referenceId(), L"Visibility1").value()), PzString(L"Closed"));
}

// ---------------------------------------------------------------------------
// Lookup tables

PzDbBlockLookupAction::ColumnInfo columnOf(unsigned nodeId, std::int32_t valueType, bool isOutput,
                                           const wchar_t* property,
                                           const wchar_t* unmatched = L"") {
  PzDbBlockLookupAction::ColumnInfo column;
  column.nodeId = nodeId;
  column.valueType = valueType;
  // False marks a column the table is searched by, true one whose cell is written to its node.
  column.isOutput = isOutput;
  column.propertyName = property;
  // Empty unless given. In the table below the size column alone has a text for the case that no
  // row matches.
  column.unmatchedValue = unmatched;
  return column;
}

// A frame whose width and height two linear parameters drive, each moving
// one line, and a lookup parameter "Size"; a lookup table from the width
// (the first row an interval) to the height and the size:
//   [30,75)  150  Narrow
//   90       200  Standard
//   120      240  Wide
// Unmatched, the height is left alone and the size shows "Custom".
class LookupRoad : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    block = std::make_unique<EditedReference>(L"Frame");
    // The lines stand at 90 and 200, the values of the "Standard" row, so the frame starts out
    // matching the table.
    widthLine = block->addEntity(
        pzMakeCounted<PzDbLine>(PzGePoint3d(90, 0, 0), PzGePoint3d(90, 1, 0)).get());
    heightLine = block->addEntity(
        pzMakeCounted<PzDbLine>(PzGePoint3d(0, 200, 0), PzGePoint3d(1, 200, 0)).get());
    widthId = addLinearWithMove(L"Width", {90, 0, 0}, widthLine);
    heightId = addLinearWithMove(L"Height", {0, 200, 0}, heightLine);
    // Kept as a member because a test later asks the parameter itself which action it is tied to.
    size = pzMakeCounted<PzDbBlockLookUpParameter>();
    size->setLookupName(L"Size");
    sizeId = block->addNode(size.get());

    auto action = pzMakeCounted<PzDbBlockLookupAction>();
    actionId = block->addNode(action.get());
    // Width and size lead into the action, and the action leads out to height, width and size.
    // Edges in both directions let a width look up a size and a chosen size set the width.
    block->addEdge(widthId, actionId);
    block->addEdge(sizeId, actionId);
    block->addEdge(actionId, heightId);
    block->addEdge(actionId, widthId);
    block->addEdge(actionId, sizeId);
    // The action now belongs to the drawing, so it is opened again for write before its table is
    // set.
    PzSmartPtr<PzDbBlockLookupAction> opened =
        pzdbSafeOpen<PzDbBlockLookupAction>(action->objectId(), PzDb::kForWrite);
    // Three rows and three columns, with the cells given row by row: the cell at row r and column
    // c is item 3 * r + c, so "Standard" in row 1, column 2 is item 5. The columns follow the same
    // order: width, height, size.
    ASSERT_EQ(opened->setTableValueAndColumnsInfo(
                  3, 3,
                  PzArray<PzString>{L"[30,75)", L"150", L"Narrow", L"90", L"200", L"Standard",
                                    L"120", L"240", L"Wide"},
                  PzArray<PzDbBlockLookupAction::ColumnInfo>{
                      columnOf(widthId, 40, false, L"UpdatedDistance"),
                      columnOf(heightId, 40, true, L"UpdatedDistance"),
                      columnOf(sizeId, 1, true, L"lookupString", L"Custom")}),
              Pzen::eOk);
    // Lets the test with broken data open the same action again.
    actionObjectId = action->objectId();
  }

  // Adds a linear parameter from the origin to `end` and a move action tied to its end point that
  // carries `line`. A width going from 90 to 120 thus shifts its line by 30. The result is the
  // parameter's node id, which the table's columns and the edges need, not that of the move.
  unsigned addLinearWithMove(const wchar_t* name, const PzGePoint3d& end,
                             const PzDbObjectId& line) {
    auto parameter = twoPointParameter<PzDbBlockLinearParameter>(PzGePoint3d::kOrigin, end);
    parameter->setDistanceName(name);
    const unsigned id = block->addNode(parameter.get());
    auto move = endPointMove(id, PzArray<PzDbObjectId>{line});
    block->addEdge(id, block->addNode(move.get()));
    return id;
  }

  // Sets a value as a user would, through the reference's property, and hands the status back for
  // the test to judge.
  Pzen::ErrorStatus set(const wchar_t* property, const PzDbEvalVariant& value) {
    return propertyOf(block->referenceId(), property).setValue(value);
  }
  // A failed conversion is recorded, and 0 is returned, which none of the steps below expects.
  double distanceOf(const wchar_t* property) {
    double value = 0.0;
    EXPECT_EQ(propertyOf(block->referenceId(), property).value().getValue(value), Pzen::eOk);
    return value;
  }
  /// Where the width line and the height line of the shown block stand.
  PzGePoint3d shownStartOf(const PzDbObjectId& line) {
    PzSmartPtr<PzDbEntity> copy = ReferenceEdit(block->referenceId()).copyOf(line);
    const PzDbLine* shown = PzDbLine::cast(copy.get());
    EXPECT_TRUE(shown);
    // A missing line has already been reported; the origin is returned in its place so that the
    // null pointer is not read.
    return shown ? shown->startPoint() : PzGePoint3d();
  }

  std::unique_ptr<EditedReference> block;
  PzSmartPtr<PzDbBlockLookUpParameter> size;
  PzDbObjectId widthLine;
  PzDbObjectId heightLine;
  // The action's id in the drawing, used to open it; `actionId` below is its node number in the
  // block's graph.
  PzDbObjectId actionObjectId;
  unsigned widthId = 0;
  unsigned heightId = 0;
  unsigned sizeId = 0;
  unsigned actionId = 0;
};

TEST_F(LookupRoad, TheSizeIsAPropertyWhoseValuesAreItsColumn) {
  // The label position here holds the node id of the lookup action, not a place in the drawing.
  EXPECT_EQ(size->getLabelPosition(), static_cast<int>(actionId));
  PzDbDynBlockReferenceProperty property = propertyOf(block->referenceId(), L"Size");
  // The size must be open to edits, as choosing one is the way to run the table in reverse.
  EXPECT_FALSE(property.readOnly());
  PzArray<PzDbEvalVariant> allowed;
  ASSERT_EQ(property.getAllowedValues(allowed), Pzen::eOk);
  // One value for each row, in row order. "Custom" is not offered, because it stands for the
  // absence of a row.
  ASSERT_EQ(allowed.length(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(textOf(allowed[i]), (PzArray<PzString>{L"Narrow", L"Standard", L"Wide"}[i]));
  // Nothing chosen yet: the row the width matches.
  EXPECT_EQ(textOf(property.value()), PzString(L"Standard"));
}

TEST_F(LookupRoad, AWidthLooksUpTheHeightAndTheSize) {
  struct Step {
    double width;
    double height;
    const wchar_t* size;
  };
  // Each step starts from the result of the one before. At width 100 no row matches, so the height
  // keeps the 150 that the step with width 30 left, and does not return to its first value of 200.
  const Step steps[] = {
      {60.0, 150.0, L"Narrow"},                             // the interval row
      {120.0, 240.0, L"Wide"},    {30.0, 150.0, L"Narrow"}, // the interval's closed end
      {100.0, 150.0, L"Custom"},                            // no row: the height stays
      {90.0, 200.0, L"Standard"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.width);
    ASSERT_EQ(set(L"Width", PzDbEvalVariant(step.width)), Pzen::eOk);
    // The width is a node the action also leads to, so this makes sure the lookup does not change
    // the width just set.
    EXPECT_DOUBLE_EQ(distanceOf(L"Width"), step.width);
    EXPECT_DOUBLE_EQ(distanceOf(L"Height"), step.height);
    EXPECT_EQ(textOf(propertyOf(block->referenceId(), L"Size").value()), PzString(step.size));
    // The block's lines are checked as well as the property values, which shows that the moves ran
    // after the lookup.
    expectNear(shownStartOf(widthLine), PzGePoint3d(step.width, 0, 0));
    expectNear(shownStartOf(heightLine), PzGePoint3d(0, step.height, 0));
  }
}

TEST_F(LookupRoad, AChosenSizeSetsTheWidthAndTheHeight) {
  struct Step {
    const wchar_t* size;
    double width;
    double height;
  };
  // The steps follow one another. "Wide" sets the width to 120, "Narrow" leaves it there and takes
  // the height down to 150, "Standard" gives 90 and 200, and "Huge" keeps those.
  const Step steps[] = {
      {L"Wide", 120.0, 240.0},
      // The interval holds no one width: the width stays, the height follows.
      {L"Narrow", 120.0, 150.0},
      {L"Standard", 90.0, 200.0},
      // A size in no row: the edit goes through and changes no distance.
      {L"Huge", 90.0, 200.0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(PzString(step.size).toUtf8());
    ASSERT_EQ(set(L"Size", PzDbEvalVariant(step.size)), Pzen::eOk);
    // The chosen size reads back even where the width says otherwise: after "Narrow" the width is
    // still 120, which on its own would match "Wide".
    EXPECT_EQ(textOf(propertyOf(block->referenceId(), L"Size").value()), PzString(step.size));
    EXPECT_DOUBLE_EQ(distanceOf(L"Width"), step.width);
    EXPECT_DOUBLE_EQ(distanceOf(L"Height"), step.height);
    expectNear(shownStartOf(widthLine), PzGePoint3d(step.width, 0, 0));
    expectNear(shownStartOf(heightLine), PzGePoint3d(0, step.height, 0));
  }
}

TEST_F(LookupRoad, ATableReadFromBrokenDataAnswersItsStatusAndTheBlockStillWorks) {
  PzSmartPtr<PzDbBlockLookupAction> action =
      pzdbSafeOpen<PzDbBlockLookupAction>(actionObjectId, PzDb::kForWrite);
  // The action written out before any damage. It is both the source of the broken texts and the
  // measure of whether a failed read changed the action.
  const std::string text = dxfTextOf(action.get());
  struct Case {
    const char* name;
    std::string from;
    std::string to;
  };
  // The first case leaves eight cells for a table of nine. The second claims four rows of three,
  // so twelve cells where nine follow. The third keeps all the data but swaps two items of a
  // column.
  const Case cases[] = {
      {"a cell missing", "302\nStandard\n", ""},
      {"more rows than cells", "92\n3\n", "92\n4\n"},
      {"a column item out of place", "95\n40\n96\n0\n", "96\n0\n95\n40\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string broken = text;
    const std::size_t at = broken.find(c.from);
    // Stops the test if the text to replace is not there; without this the case would go on with
    // no position to replace at.
    ASSERT_NE(at, std::string::npos);
    broken.replace(at, c.from.size(), c.to);
    PzDbAsciiDxfFiler reader(broken, &block->drawing().database());
    // Reads into the same action that holds the good table. The failed read must leave it whole,
    // so the text compared next has to equal the one taken at the start.
    EXPECT_EQ(action->dxfInFields(&reader), Pzen::eBadDxfData);
    EXPECT_EQ(dxfTextOf(action.get()), text);
  }
  // A drawing file cut short inside the table.
  PzDbMemoryDwgFiler filer(PzDb::kFileFiler, &block->drawing().database());
  ASSERT_EQ(action->dwgOutFields(&filer), Pzen::eOk);
  std::vector<std::uint8_t> bytes = filer.bytes();
  // Holds just what the base action class writes. Against the full output it tells where the
  // lookup action's own section starts, so the cuts can be placed inside that section.
  PzDbMemoryDwgFiler before(PzDb::kFileFiler, &block->drawing().database());
  // The qualified name calls the base class's version directly and not the override.
  ASSERT_EQ(action->PzDbBlockAction::dwgOutFields(&before), Pzen::eOk);
  for (const std::vector<std::uint8_t>& cut : cutsInsideLastSection(filer, before)) {
    PzDbMemoryDwgFiler reader =
        PzDbMemoryDwgFiler::fromBytes(cut, PzDb::kFileFiler, &block->drawing().database());
    // Where the data ends differs from cut to cut, so any failure will do; what counts is that the
    // table is unchanged afterwards.
    EXPECT_NE(action->dwgInFields(&reader), Pzen::eOk);
    EXPECT_EQ(dxfTextOf(action.get()), text);
  }
  // Closes the action, which has been open for write since the start, before the edit below has to
  // run it.
  action = nullptr;
  // The width 120 still finds its row and gives the height 240, so the table also works after all
  // the failed reads and does not merely look the same in text.
  ASSERT_EQ(set(L"Width", PzDbEvalVariant(120.0)), Pzen::eOk);
  EXPECT_DOUBLE_EQ(distanceOf(L"Height"), 240.0);
}

} // namespace
