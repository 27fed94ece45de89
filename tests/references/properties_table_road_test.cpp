// A properties table through the property-change road on real drawings: a
// picked row sets a linear and a visibility parameter and an attribute
// (the geometry moves, the state switches, the text changes, undo brings
// them back), a changed distance selects its row with and without
// mustMatch, the selected row is worked out again when the reference's
// context is rebuilt, and the table keeps working across a redefinition
// of its definition.
#include "actions/move_action.h"
#include "parameters/linear_parameter.h"
#include "parameters/properties_table.h"
#include "parameters/visibility_parameter.h"
#include "pzdb/attribute.h"
#include "pzdb/curves.h"
#include "references/dyn_block_table_record.h"
#include "support/geometry_expect.h"
#include "support/module/block_nodes.h"
#include "support/module/edited_reference.h"
#include "support/module/reference_edit.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

PzString textOf(const PzDbEvalVariant& value) {
  PzString text;
  EXPECT_EQ(value.getValue(text), Pzen::eOk);
  return text;
}

short rowOf(const PzDbEvalVariant& value) {
  short row = -2;
  EXPECT_EQ(value.getValue(row), Pzen::eOk);
  return row;
}

// A door whose right edge (10,0)-(10,5) a move action follows the width
// "Width" with, whose visibility "Style" shows a plain or a glazed panel
// circle, and whose attribute "FINISH" the reference carries; the table
// "Sizes" drives all three:
//   0: 10 Plain Oak   1: 20 Glazed Ash   2: 30 Plain Oak   3: 20 Plain Oak
// Unmatched, the width is 15, the style Plain and the finish empty. Each
// column's parameter and the table are joined both ways, as a block editor
// joins them.
class PropertiesTableRoad : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    block = std::make_unique<EditedReference>(L"TableDoor");
    edge = block->addEntity(
        pzMakeCounted<PzDbLine>(PzGePoint3d(10, 0, 0), PzGePoint3d(10, 5, 0)).get());
    plain = block->addCircle({3, 2, 0});
    glazed = block->addCircle({6, 2, 0});
    auto finish = pzMakeCounted<PzDbAttributeDefinition>();
    EXPECT_EQ(finish->setTag(L"FINISH"), Pzen::eOk);
    const PzDbObjectId finishId = block->addEntity(finish.get());
    {
      auto reference = pzdbSafeOpen<PzDbBlockReference>(block->referenceId(), PzDb::kForWrite);
      auto attribute = pzMakeCounted<PzDbAttribute>();
      EXPECT_EQ(attribute->setTag(L"FINISH"), Pzen::eOk);
      attribute->setTextString(L"Oak");
      EXPECT_EQ(reference->appendAttribute(attribute.get()), Pzen::eOk);
    }

    auto width = twoPointParameter<PzDbBlockLinearParameter>(PzGePoint3d::kOrigin, {10, 0, 0});
    width->setDistanceName(L"Width");
    widthId = block->addNode(width.get());
    auto move = endPointMove(widthId, PzArray<PzDbObjectId>{edge});
    block->addEdge(widthId, block->addNode(move.get()));

    auto style = pzMakeCounted<PzDbBlockVisibilityParameter>();
    style->setVisibilityName(L"Style");
    style->setBlockEntityList(PzArray<PzDbObjectId>{plain, glazed});
    style->setVisibilityState(0, L"Plain", PzArray<PzDbObjectId>{plain}, {});
    style->setVisibilityState(1, L"Glazed", PzArray<PzDbObjectId>{glazed}, {});
    style->setCurrentVisibilityState(0);
    styleId = block->addNode(style.get());

    auto table = pzMakeCounted<PzDbBlockPropertiesTable>();
    table->setTableName(L"Sizes");
    table->appendColumn(width->objectId(), L"UpdatedDistance");
    table->appendColumn(style->objectId(), L"VisibilityState");
    table->setUnmatchedValue(0, PzResBuf::newRb(40, 15.0).get());
    table->appendColumn(finishId, L"");
    table->setUnmatchedValue(1, PzResBuf::newRb(1, L"Plain").get());
    struct Row {
      double distance;
      const wchar_t* state;
      const wchar_t* code;
    };
    const Row rows[] = {{10.0, L"Plain", L"Oak"},
                        {20.0, L"Glazed", L"Ash"},
                        {30.0, L"Plain", L"Oak"},
                        {20.0, L"Plain", L"Oak"}};
    for (const Row& r : rows) {
      table->appendRow();
      const int row = table->numberOfRows() - 1;
      EXPECT_EQ(table->setCellValue(0, row, PzResBuf::newRb(40, r.distance).get()), Pzen::eOk);
      EXPECT_EQ(table->setCellValue(1, row, PzResBuf::newRb(1, r.state).get()), Pzen::eOk);
      EXPECT_EQ(table->setCellValue(2, row, PzResBuf::newRb(1, r.code).get()), Pzen::eOk);
    }
    tableId = block->addNode(table.get());
    tableObjectId = table->objectId();
    block->addEdge(tableId, widthId, true);
    block->addEdge(tableId, styleId, true);
  }

  void setMustMatch(bool mustMatch) {
    pzdbSafeOpen<PzDbBlockPropertiesTable>(tableObjectId, PzDb::kForWrite)->setMustMatch(mustMatch);
  }

  // What the reference shows: its properties and its shown block.
  struct Shown {
    short row;
    double width;
    PzString style;
    PzGePoint3d edgeStart;
    bool plainVisible;
    bool glazedVisible;
    PzString finish;
  };
  Shown shown() const {
    ReferenceEdit edit(block->referenceId());
    PzSmartPtr<PzDbEntity> edgeCopy = edit.copyOf(edge);
    const PzDbLine* line = PzDbLine::cast(edgeCopy.get());
    PzSmartPtr<PzDbEntity> plainCopy = edit.copyOf(plain);
    PzSmartPtr<PzDbEntity> glazedCopy = edit.copyOf(glazed);
    EXPECT_TRUE(line && plainCopy && glazedCopy);
    return {rowOf(block->property(L"Sizes").value()),
            doubleOf(block->property(L"Width").value()),
            textOf(block->property(L"Style").value()),
            line ? line->startPoint() : PzGePoint3d(),
            plainCopy && plainCopy->visibility() == PzDb::kVisible,
            glazedCopy && glazedCopy->visibility() == PzDb::kVisible,
            finishText()};
  }
  PzString finishText() const {
    auto reference = pzdbSafeOpen<PzDbBlockReference>(block->referenceId(), PzDb::kForRead);
    for (auto it = reference->attributeIterator(); !it->done(); it->step())
      if (PzSmartPtr<PzDbAttribute> attribute =
              PzDbAttribute::cast(it->entity(PzDb::kForRead).get()))
        return attribute->textString();
    return L"(none)";
  }
  static void expectShown(const Shown& actual, const Shown& expected) {
    EXPECT_EQ(actual.row, expected.row);
    EXPECT_DOUBLE_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.style, expected.style);
    expectNear(actual.edgeStart, expected.edgeStart);
    EXPECT_EQ(actual.plainVisible, expected.plainVisible);
    EXPECT_EQ(actual.glazedVisible, expected.glazedVisible);
    EXPECT_EQ(actual.finish, expected.finish);
  }

  std::unique_ptr<EditedReference> block;
  PzDbObjectId edge;
  PzDbObjectId plain;
  PzDbObjectId glazed;
  PzDbObjectId tableObjectId;
  unsigned widthId = 0;
  unsigned styleId = 0;
  unsigned tableId = 0;
};

TEST_F(PropertiesTableRoad, TheTableIsAPropertyOfferingItsRowIndexes) {
  PzDbDynBlockReferenceProperty property = block->property(L"Sizes");
  EXPECT_FALSE(property.readOnly());
  EXPECT_EQ(property.propertyType(), PzDb::kDwgInt16);
  PzArray<PzDbEvalVariant> allowed;
  ASSERT_EQ(property.getAllowedValues(allowed), Pzen::eOk);
  ASSERT_EQ(allowed.length(), 4);
  for (short row = 0; row < 4; ++row)
    EXPECT_EQ(rowOf(allowed[row]), row);
  // Width 10 and Plain as drawn: the first row holds both.
  EXPECT_EQ(rowOf(property.value()), 0);
}

TEST_F(PropertiesTableRoad, APickedRowSetsTheWidthAndTheStyleAndUndoBringsThemBack) {
  PzDbDatabase& db = block->drawing().database();
  db.setUndoRecording(true);
  db.undoMark();
  ASSERT_EQ(block->setProperty(L"Sizes", PzDbEvalVariant(short{1})), Pzen::eOk);
  expectShown(shown(), {1, 20.0, L"Glazed", {20, 0, 0}, false, true, L"Ash"});
  db.undoMark();
  ASSERT_EQ(block->setProperty(L"Sizes", PzDbEvalVariant(short{2})), Pzen::eOk);
  expectShown(shown(), {2, 30.0, L"Plain", {30, 0, 0}, true, false, L"Oak"});
  db.undoMark();
  // No row: the unmatched values.
  ASSERT_EQ(block->setProperty(L"Sizes", PzDbEvalVariant(short{-1})), Pzen::eOk);
  expectShown(shown(), {-1, 15.0, L"Plain", {15, 0, 0}, true, false, L""});
  db.undoMark();

  ASSERT_EQ(db.undo(), Pzen::eOk);
  expectShown(shown(), {2, 30.0, L"Plain", {30, 0, 0}, true, false, L"Oak"});
  ASSERT_EQ(db.undo(), Pzen::eOk);
  expectShown(shown(), {1, 20.0, L"Glazed", {20, 0, 0}, false, true, L"Ash"});
}

TEST_F(PropertiesTableRoad, ARowOutsideTheTableIsRefusedAndChangesNothing) {
  ASSERT_EQ(block->setProperty(L"Sizes", PzDbEvalVariant(short{1})), Pzen::eOk);
  for (short row : {short{4}, short{-3}}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(block->setProperty(L"Sizes", PzDbEvalVariant(row)), Pzen::ePropertyNotApplied);
    expectShown(shown(), {1, 20.0, L"Glazed", {20, 0, 0}, false, true, L"Ash"});
  }
}

TEST_F(PropertiesTableRoad, AChangedWidthSelectsItsRow) {
  struct Case {
    const char* name;
    bool mustMatch;
    Shown expected;
  };
  const Case cases[] = {
      // The first row of width 20 is chosen and pushes its style.
      {"must match", true, {1, 20.0, L"Glazed", {20, 0, 0}, false, true, L"Ash"}},
      // The row the present values match; no column is written.
      {"may differ", false, {3, 20.0, L"Plain", {20, 0, 0}, true, false, L"Oak"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    setMustMatch(c.mustMatch);
    ASSERT_EQ(block->setProperty(L"Width", PzDbEvalVariant(20.0)), Pzen::eOk);
    expectShown(shown(), c.expected);
    // A width no row holds selects none; the width stays as set.
    ASSERT_EQ(block->setProperty(L"Width", PzDbEvalVariant(25.0)), Pzen::eOk);
    EXPECT_EQ(rowOf(block->property(L"Sizes").value()), -1);
    EXPECT_DOUBLE_EQ(doubleOf(block->property(L"Width").value()), 25.0);
  }
}

TEST_F(PropertiesTableRoad, TheSelectedRowIsWorkedOutAgainForARebuiltContext) {
  ASSERT_EQ(block->setProperty(L"Sizes", PzDbEvalVariant(short{2})), Pzen::eOk);
  clearBlockRepresentationContext(
      pzdbSafeOpen<PzDbBlockReference>(block->referenceId(), PzDb::kForRead).get());
  expectShown(shown(), {2, 30.0, L"Plain", {30, 0, 0}, true, false, L"Oak"});
}

TEST_F(PropertiesTableRoad, TheTableKeepsItsRowAcrossARedefinition) {
  ASSERT_EQ(block->setProperty(L"Sizes", PzDbEvalVariant(short{1})), Pzen::eOk);
  const PzDbObjectId before = block->shownBlockId();
  ASSERT_EQ(PzDbDynBlockTableRecord(block->definitionId()).updateAnonymousBlocks(), Pzen::eOk);
  EXPECT_TRUE(before.isErased());
  expectShown(shown(), {1, 20.0, L"Glazed", {20, 0, 0}, false, true, L"Ash"});
  // The rebuilt reference still picks rows.
  ASSERT_EQ(block->setProperty(L"Sizes", PzDbEvalVariant(short{0})), Pzen::eOk);
  expectShown(shown(), {0, 10.0, L"Plain", {10, 0, 0}, true, false, L"Oak"});
}

} // namespace
