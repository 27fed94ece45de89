// The properties table's property "currentRow" and its selection list, the
// description withheld for rows with empty cells, row sorting, the
// uniqueness test of a column, and the graph's xdata that names the table
// through adding, removing, erasing and un-erasing it.
#include "parameters/properties_table.h"

#include "framework/eval_graph.h"
#include "parameters/linear_parameter.h"
#include "parameters/rotation_parameter.h"
#include "parameters/user_parameter.h"
#include "pzdb/drawing_variable.h"
#include "pzdb/services.h"
#include "support/module/dynamic_block_drawing.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <numbers>
#include <vector>

namespace {

using Value = PzSmartPtr<PzResBuf>;

// Code 40 makes the item a real, the kind the width, depth and angle cells hold.
Value real(double x) {
  return PzResBuf::newRb(40, x);
}
// The cast picks the 16-bit form that goes with code 70. A real of the same number is refused as a
// row index, so tests that select a row go through this helper.
Value row(int index) {
  return PzResBuf::newRb(70, static_cast<std::int16_t>(index));
}

// A table in a definition graph over a linear parameter "Width", a linear
// parameter "Depth" and a rotation parameter "Angle" (its UpdatedAngle):
//   row 0: 10  5  0
//   row 1: 20  7  pi/2
//   row 2: 20  9  pi
class PropertiesTableRows : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    m_definition = m_drawing.addDefinition(L"Shelf");
    m_graph = m_drawing.graphOf(m_definition, PzDb::kForWrite);
    auto width = pzMakeCounted<PzDbBlockLinearParameter>();
    width->setDistanceName(L"Width");
    auto depth = pzMakeCounted<PzDbBlockLinearParameter>();
    depth->setDistanceName(L"Depth");
    auto angle = pzMakeCounted<PzDbBlockRotationParameter>();
    angle->setAngleName(L"Angle");
    m_table = pzMakeCounted<PzDbBlockPropertiesTable>();
    m_table->setTableName(L"Shelves");
    m_table->setTableDescription(L"Sizes of the shelf");
    // The element is added before its column is made, because a column refers to its element by
    // object id and the element has none until it is in the database.
    m_table->appendColumn(add(width.get()), L"UpdatedDistance");
    m_table->appendColumn(add(depth.get()), L"UpdatedDistance");
    m_table->appendColumn(add(angle.get()), L"UpdatedAngle");
    const double cells[3][3] = {
        {10, 5, 0}, {20, 7, std::numbers::pi / 2}, {20, 9, std::numbers::pi}};
    // A row has to exist before its cells can be set. The array is indexed row first, while
    // setCellValue takes the column first.
    for (int r = 0; r < 3; ++r) {
      m_table->appendRow();
      for (int col = 0; col < 3; ++col)
        EXPECT_EQ(m_table->setCellValue(col, r, real(cells[r][col]).get()), Pzen::eOk);
    }
    // The table joins the graph last. From here on it has a node id of its own, which the tests of
    // the graph's xdata depend on.
    add(m_table.get());
  }

  // Gives the node an object id first and a node id in m_graph second. The node id is dropped
  // here; a test that needs it asks the node.
  PzDbObjectId add(PzDbEvalExpr* node) {
    PzDbObjectId id;
    EXPECT_EQ(m_drawing.database().addPzDbObject(id, node), Pzen::eOk);
    unsigned nodeId = 0;
    EXPECT_EQ(m_graph->addNode(node, nodeId), Pzen::eOk);
    return id;
  }

  PzDbBlockPropertiesTableImpl* impl() {
    return implOf<PzDbBlockPropertiesTableImpl>(m_table.get());
  }
  // Reads the field itself, so that a check on a selection does not pass through getPropertyValue.
  int currentRow() { return impl()->currentRow; }
  bool set(const PzResBuf* chain) { return m_table->setPropertyValue(L"currentRow", chain); }

  DynamicBlockDrawing m_drawing;
  PzDbObjectId m_definition;
  PzSmartPtr<PzDbEvalGraph> m_graph;
  PzSmartPtr<PzDbBlockPropertiesTable> m_table;
};

TEST_F(PropertiesTableRows, CurrentRowIsDescribedWithOneAllowedIndexPerRow) {
  PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
  m_table->getPropertyDescription(descriptors);
  // Stops the test when the array is empty, before descriptors[0] is read.
  ASSERT_EQ(descriptors.length(), 1);
  const PzDbBlkParamPropertyDescriptor& d = descriptors[0];
  EXPECT_EQ(d.propertyName, PzString(L"Shelves"));
  EXPECT_EQ(d.connectionName, PzString(L"currentRow"));
  EXPECT_EQ(d.description, PzString(L"Sizes of the shelf"));
  EXPECT_EQ(d.propertyType, 70);
  EXPECT_FALSE(d.readOnly);
  // The row indices stand in allowedValues although hasValueList is false, so the flag does not
  // tell whether there are values to choose from.
  EXPECT_FALSE(d.hasValueList);
  EXPECT_EQ(d.unitsType, PzDbBlkParamPropertyDescriptor::kNoUnits);
  ASSERT_EQ(d.allowedValues.length(), 3);
  for (short r = 0; r < 3; ++r) {
    // Starts at -1, which is no expected index, so a getValue that writes nothing cannot pass for
    // row 0.
    short value = -1;
    EXPECT_EQ(d.allowedValues[r].getValue(value), Pzen::eOk);
    EXPECT_EQ(value, r);
  }
  // The connection name is matched without regard to letter case. Its value here is -1, the answer
  // for a table on which no row has been selected yet.
  Value value = m_table->getPropertyValue(L"CURRENTROW");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->restype(), 70);
  EXPECT_EQ(value->getInt16(), -1);
  // One letter too many is another name: the whole name has to match, not just its beginning.
  EXPECT_FALSE(m_table->getPropertyValue(L"currentRows"));
}

TEST_F(PropertiesTableRows, AnEmptyCellWithdrawsTheDescriptionUnlessItsColumnIsATextVariable) {
  // Changes column 1 of row 2. One such cell is enough to withhold the description of the whole
  // table.
  ASSERT_EQ(m_table->setCellValue(1, 2, PzResBuf::newRb(1, L"").get()), Pzen::eOk);
  PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
  // A descriptor put in beforehand tells "nothing was added" (length 1) from "the array was
  // cleared" (length 0).
  descriptors.append(PzDbBlkParamPropertyDescriptor());
  m_table->getPropertyDescription(descriptors);
  // Nothing is added, and what the caller gathered stays.
  EXPECT_EQ(descriptors.length(), 1);

  auto variable = pzMakeCounted<PzDbDrawingVariable>();
  (void)variable->setName(L"Finish");
  PzDbObjectId variableId;
  ASSERT_EQ(m_drawing.database().addPzDbObject(variableId, variable.get()), Pzen::eOk);
  auto finish = pzMakeCounted<PzDbBlockUserParameter>();
  finish->setAssocVarId(variableId);
  finish->setUserParameterType(static_cast<PzDbBlockUserParameter::UserParameterType>(5));
  // Puts the real 9 back, so that the column appended next is the one column with cells that lack
  // a value.
  ASSERT_EQ(m_table->setCellValue(1, 2, real(9).get()), Pzen::eOk);
  // The column comes after the rows, and its three cells are never set. The description is given
  // all the same.
  m_table->appendColumn(add(finish.get()), L"UserVariable");
  // Emptied first, so that a length of 1 can come only from the new description.
  descriptors.removeAll();
  m_table->getPropertyDescription(descriptors);
  EXPECT_EQ(descriptors.length(), 1);
}

TEST_F(PropertiesTableRows, SetPropertyValueSelectsARowOrRefuses) {
  struct Case {
    const char* name;
    const wchar_t* connection;
    Value value;
    bool accepted;
    int row; // after the call, starting from row 1
  };
  // Rows 0 to 2 exist, so 2 and -1 are the outermost accepted values, and 3 and -3 fall outside.
  // The real 2.0 is refused although it equals a valid index, because the type of the item counts
  // too.
  const Case cases[] = {
      {"a row", L"currentRow", row(2), true, 2},
      {"no row", L"currentRow", row(-1), true, -1},
      {"name in other letter case", L"CurrentRow", row(0), true, 0},
      {"past the last row", L"currentRow", row(3), false, 1},
      {"below -1", L"currentRow", row(-3), false, 1},
      {"a real", L"currentRow", real(2), false, 1},
      {"no value", L"currentRow", nullptr, false, 1},
      {"another name", L"Width", row(2), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from row 1. No accepted case ends on row 1, so finding it afterwards
    // shows that the refusal left the selection alone.
    ASSERT_TRUE(set(row(1).get()));
    EXPECT_EQ(m_table->setPropertyValue(c.connection, c.value.get()), c.accepted);
    EXPECT_EQ(currentRow(), c.row);
  }
}

// (70 2)(1070 -1) then the groups (1071 0)(300 name)(value) and (1070 -2).
Value selection(std::initializer_list<std::pair<const wchar_t*, Value>> groups,
                bool closed = true) {
  // The chain opens with row 2, so a result of 2 means that the list did not move the selection
  // away from the row given.
  Value chain = row(2);
  chain->append(PzResBuf::newRb(1070, std::int16_t{-1}));
  // copyItem gives the chain an item of its own, so the value handed in by the caller is not tied
  // into it.
  for (const auto& [name, value] : groups)
    chain->append(pzdbBuildChain(
        {PzResBuf::newRb(1071, std::int32_t{0}), PzResBuf::newRb(300, name), value->copyItem()}));
  if (closed)
    chain->append(PzResBuf::newRb(1070, std::int16_t{-2}));
  return chain;
}

TEST_F(PropertiesTableRows, ASelectionListPicksTheOneRowItsValuesLeave) {
  struct Case {
    const char* name;
    Value chain;
    int row;
  };
  // List values for an angle column are in degrees while the cells hold radians: 90 matches the
  // pi/2 of row 1.
  const double degrees90 = 90.0;
  // Each group narrows the rows left by the one before. Width 20 leaves rows 1 and 2, and row 2,
  // being among them, stays; Depth 7 then leaves row 1 alone. An unknown name ends the search when
  // it comes first, so Depth 7 after Height no longer finds row 1, but it is skipped when it comes
  // later.
  const Case cases[] = {
      {"two rows of width 20: the row given stays", selection({{L"Width", real(20)}}), 2},
      {"width and depth leave row 1", selection({{L"Width", real(20)}, {L"Depth", real(7)}}), 1},
      {"an open list reads to the end of the chain",
       selection({{L"Width", real(20)}, {L"Depth", real(7)}}, false), 1},
      {"an integer matches a real cell", selection({{L"Width", PzResBuf::newRb(70, 10)}}), 0},
      {"a first name no column shows leaves no candidates",
       selection({{L"Height", real(1)}, {L"Depth", real(7)}}), 2},
      {"a later name no column shows is passed over",
       selection({{L"Width", real(20)}, {L"Height", real(1)}, {L"Depth", real(7)}}), 1},
      {"an angle in degrees, as the first group", selection({{L"Angle", real(degrees90)}}), 1},
      {"an angle in degrees, as a later group",
       selection({{L"Width", real(20)}, {L"Angle", real(degrees90)}}), 1},
      {"no row holds the values", selection({{L"Depth", real(8)}}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The call succeeds even when no row fits, as with Depth 8; the row at the head of the chain
    // is then selected. It also replaces what the previous case left, so no reset is needed.
    EXPECT_TRUE(set(c.chain.get()));
    EXPECT_EQ(currentRow(), c.row);
  }
}

TEST_F(PropertiesTableRows, AMalformedSelectionListSelectsNoRow) {
  struct Case {
    const char* name;
    std::vector<Value> tail; // after (70 2)(1070 -1)
  };
  // The first tail lacks the 300 item, the second ends where the value should come, and the third
  // has a real in place of the 1071 item.
  const Case cases[] = {
      {"a group without its name", {PzResBuf::newRb(1071, 0), real(20)}},
      {"a name without its value", {PzResBuf::newRb(1071, 0), PzResBuf::newRb(300, L"Width")}},
      {"another item where a group starts", {real(20)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value chain = row(2);
    chain->append(PzResBuf::newRb(1070, std::int16_t{-1}));
    for (const Value& item : c.tail)
      chain->append(item);
    EXPECT_TRUE(set(chain.get()));
    // A malformed list differs from one that matches nothing: it gives up the row at the head of
    // the chain and selects none, yet the call still returns true.
    EXPECT_EQ(currentRow(), -1);
  }
  // A 1070 item of another value starts no list.
  Value chain = pzdbBuildChain({row(2), PzResBuf::newRb(1070, std::int16_t{3}), real(20)});
  // The real behind the 1070 item is not taken for a broken group, so the row given stands instead
  // of turning into -1.
  EXPECT_TRUE(set(chain.get()));
  EXPECT_EQ(currentRow(), 2);
}

// The first column's cells, in row order; 0 for none.
std::vector<double> firstColumn(const PzDbBlockPropertiesTable* table) {
  std::vector<double> cells;
  for (int r = 0; r < table->numberOfRows(); ++r) {
    Value cell;
    // getCellValue answers an error for a cell without a value, which is how such a cell becomes
    // 0. The sorting cases hold no real 0, so the two cannot be confused.
    cells.push_back(table->getCellValue(0, r, cell) == Pzen::eOk ? cell->getDouble() : 0.0);
  }
  return cells;
}

TEST_F(PropertiesTableRows, SortRowsOrdersByOneColumnWithEmptyCellsFirstAscending) {
  struct Case {
    const char* name;
    int column;
    bool ascending;
    std::vector<double> cells;
    std::vector<int> ids;
  };
  // Cells 3, (none), 1 in rows of ids 0, 1, 2.
  const Case cases[] = {
      {"ascending", 0, true, {0, 1, 3}, {1, 2, 0}},
      {"descending", 0, false, {3, 1, 0}, {0, 2, 1}},
      {"a column out of range", 3, true, {3, 0, 1}, {0, 1, 2}},
  };
  // Ascending turns 3, none, 1 into none, 1, 3, so the ids read 1, 2, 0; descending gives the
  // exact reverse. Column 3 is one past the last and leaves the order as it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing all rows also starts the row ids again at 0, which is why each case can expect the
    // ids 0, 1 and 2.
    m_table->removeAllRow();
    // Value() passes a null pointer to setCellValue, which accepts it with eOk and leaves the cell
    // without a value.
    for (Value cell : {real(3), Value(), real(1)}) {
      m_table->appendRow();
      ASSERT_EQ(m_table->setCellValue(0, m_table->numberOfRows() - 1, cell.get()), Pzen::eOk);
    }
    m_table->sortRows(c.column, c.ascending);
    EXPECT_EQ(firstColumn(m_table.get()), c.cells);
    // The ids show that whole rows changed places, and not merely the cells of the sorted column.
    std::vector<int> ids;
    for (int r = 0; r < m_table->numberOfRows(); ++r)
      ids.push_back(m_table->idOfRow(r));
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(PropertiesTableRows, ColumnValuesAreUniqueComparesAcrossNumberKinds) {
  struct Case {
    const char* name;
    std::vector<Value> cells;
    bool unique;
  };
  // Numbers are compared by value, so the integer 1 and the real 1.0 clash. The text "1" does not
  // clash with the number 1, and two cells without a value count as equal. With fewer than two
  // rows there is nothing to clash.
  const Case cases[] = {
      {"distinct reals", {real(1), real(2)}, true},
      {"1 and 1.0", {PzResBuf::newRb(70, 1), real(1)}, false},
      {"two empty cells", {Value(), Value()}, false},
      {"a text and a number", {PzResBuf::newRb(1, L"1"), real(1)}, true},
      {"one row", {real(1)}, true},
      {"no rows", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_table->removeAllRow();
    for (const Value& cell : c.cells) {
      m_table->appendRow();
      ASSERT_EQ(m_table->setCellValue(0, m_table->numberOfRows() - 1, cell.get()), Pzen::eOk);
    }
    EXPECT_EQ(m_table->columnValuesAreUnique(0), c.unique);
  }
  // The last case left the table without rows, where column 0 counted as unique. The false here
  // therefore comes from the column index being out of range.
  EXPECT_FALSE(m_table->columnValuesAreUnique(3));
  EXPECT_FALSE(m_table->columnValuesAreUnique(-1));
}

TEST_F(PropertiesTableRows, TheGraphNamesTheTableWhileItIsInTheGraphAndNotErased) {
  const unsigned node = m_table->nodeId();
  // 0 is the answer for "no table", so the comparisons with 0 further down mean something only if
  // the real node id is not 0.
  ASSERT_NE(node, 0u);
  EXPECT_EQ(PzDbBlockPropertiesTable::bptNodeId(m_graph.get()), node);
  EXPECT_EQ(PzDbBlockPropertiesTable::bptNodeId(nullptr), 0u);

  ASSERT_EQ(m_table->erase(true), Pzen::eOk);
  EXPECT_EQ(PzDbBlockPropertiesTable::bptNodeId(m_graph.get()), 0u);
  // Erasing takes the whole xdata entry off the graph; it does not merely set the id in it to 0.
  EXPECT_FALSE(m_graph->xData(L"AcadBPTGraphNodeId"));
  // An argument of false brings the table back. It kept its place in the graph meanwhile, so the
  // same node id is filed again.
  ASSERT_EQ(m_table->erase(false), Pzen::eOk);
  EXPECT_EQ(PzDbBlockPropertiesTable::bptNodeId(m_graph.get()), node);

  // Leaving the graph withdraws the entry as well, although the table is not erased this time.
  ASSERT_EQ(m_graph->removeNode(node), Pzen::eOk);
  EXPECT_EQ(PzDbBlockPropertiesTable::bptNodeId(m_graph.get()), 0u);
  unsigned nodeId = 0;
  ASSERT_EQ(m_graph->addNode(m_table.get(), nodeId), Pzen::eOk);
  // Compared with the id this addNode call gave, because a node that is added again need not get
  // its former number.
  EXPECT_EQ(PzDbBlockPropertiesTable::bptNodeId(m_graph.get()), nodeId);
}

TEST_F(PropertiesTableRows, BptNodeIdReadsTheXDataAsFiled) {
  struct Case {
    const char* name;
    Value items; // after the 1001 item
    unsigned node;
  };
  // 70000 is beyond the 16-bit maximum of 32767, so the id has to be read as the 32-bit number of
  // a 1071 item. A 1070 item in that place yields 0 even though it holds 7.
  const Case cases[] = {
      {"a large node id", PzResBuf::newRb(1071, std::int32_t{70000}), 70000},
      {"another type code", PzResBuf::newRb(1070, std::int16_t{7}), 0},
      {"no item", Value(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value chain = PzResBuf::newRb(1001, L"AcadBPTGraphNodeId");
    if (c.items)
      chain->setNext(c.items);
    // Writing replaces the entry the fixture's table filed under the same application name;
    // otherwise the last two cases would find that table's id instead of 0.
    ASSERT_EQ(PzDbObjectUtilities::writeXData(m_graph.get(), chain.get()), Pzen::eOk);
    EXPECT_EQ(PzDbBlockPropertiesTable::bptNodeId(m_graph.get()), c.node);
  }
}

// A table outside any drawing whose owner id names a graph it is no node
// of leaves that graph's xdata alone when erased.
TEST_F(PropertiesTableRows, AnErasedTableTouchesNoGraphThatDoesNotHoldIt) {
  const unsigned node = m_table->nodeId();
  auto stray = pzMakeCounted<PzDbBlockPropertiesTable>();
  // The owner id is the stray table's one tie to the graph. Erasing has to make sure that the
  // graph holds the table as a node before it touches the entry, which here names the fixture's
  // table.
  ASSERT_EQ(stray->setOwnerId(m_graph->objectId()), Pzen::eOk);
  ASSERT_EQ(stray->erase(true), Pzen::eOk);
  EXPECT_EQ(PzDbBlockPropertiesTable::bptNodeId(m_graph.get()), node);
}

} // namespace
