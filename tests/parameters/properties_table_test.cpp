// The properties table built through its API in a definition graph: columns
// taken from their elements, row ids, column and row moves with their
// cells, out-of-range answers, formatted cells, and the DWG and DXF data
// read back whole or refused with its status.
#include "parameters/properties_table.h"

#include "parameters/linear_parameter.h"
#include "parameters/typed_value.h"
#include "parameters/user_parameter.h"
#include "pzdb/attribute.h"
#include "pzdb/block_table.h"
#include "pzdb/dictionary.h"
#include "pzdb/drawing_variable.h"
#include "support/dxf_text.h"
#include "support/module/dynamic_block_drawing.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Table = PzSmartPtr<PzDbBlockPropertiesTable>;
using Value = PzSmartPtr<PzResBuf>;

Value real(double x) {
  return PzResBuf::newRb(40, x);
}

// Offers three kinds of element for columns: a linear parameter, a user parameter that stands for
// a drawing variable, and an attribute definition. The table begins as a graph node without
// columns or rows; fill adds them where a test wants them.
class PropertiesTable : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    m_definition = m_drawing.addDefinition(L"Door");
    auto graph = m_drawing.graphOf(m_definition, PzDb::kForWrite);
    // The statuses are dropped, so an element that could not be added shows up only in the checks
    // of the tests.
    auto add = [&](PzDbEvalExpr* node) {
      PzDbObjectId id;
      (void)m_drawing.database().addPzDbObject(id, node);
      unsigned nodeId = 0;
      (void)graph->addNode(node, nodeId);
      return id;
    };
    auto linear = pzMakeCounted<PzDbBlockLinearParameter>();
    linear->setName(L"Distance1");
    m_linear = add(linear.get());
    // Read after add, because the parameter gets its node id when it joins the graph.
    m_linearNode = linear->nodeId();
    auto variable = pzMakeCounted<PzDbDrawingVariable>();
    (void)variable->setName(L"Material");
    PzDbObjectId variableId;
    (void)m_drawing.database().addPzDbObject(variableId, variable.get());
    auto user = pzMakeCounted<PzDbBlockUserParameter>();
    // The column made from this parameter is named Material after the variable, which therefore
    // needs its object id before the parameter can point to it.
    user->setAssocVarId(variableId);
    m_user = add(user.get());
    auto block = pzdbOpen<PzDbBlockTableRecord>(m_definition, PzDb::kForWrite);
    // The definition goes into the block itself and not into the graph, so it has an object id but
    // no node id.
    auto definition = pzMakeCounted<PzDbAttributeDefinition>();
    (void)definition->setTag(L"LABEL");
    (void)definition->setConstant(true);
    (void)block->appendPzDbEntity(m_attribute, definition.get());
    m_table = pzMakeCounted<PzDbBlockPropertiesTable>();
    m_tableId = add(m_table.get());
  }

  /// A table with the columns Distance1, Material and LABEL and three rows.
  void fill() {
    // The order of these calls fixes the indices that the tests use: 0 for the distance, 1 for the
    // user parameter and 2 for the attribute.
    m_table->appendColumn(m_linear, L"UpdatedDistance");
    m_table->appendColumn(m_user, L"UserVariable");
    m_table->appendColumn(m_attribute, L"");
    // Column 0 gets 10, 20 and 30, and column 1 gets Oak. Column 2 is left without values, which
    // is the "-" at the end of the expected rows.
    for (int row = 0; row < 3; ++row) {
      m_table->appendRow();
      ASSERT_EQ(m_table->setCellValue(0, row, real(10.0 * (row + 1)).get()), Pzen::eOk);
      ASSERT_EQ(m_table->setCellValue(1, row, PzResBuf::newRb(1, L"Oak").get()), Pzen::eOk);
    }
  }

  /// The names of the columns in order.
  std::vector<std::string> columnNames(const PzDbBlockPropertiesTable* table) const {
    std::vector<std::string> names;
    for (int col = 0; col < table->numberOfColumns(); ++col)
      names.push_back(table->getColumnName(col).toUtf8());
    return names;
  }

  DynamicBlockDrawing m_drawing;
  PzDbObjectId m_definition, m_linear, m_user, m_attribute, m_tableId;
  unsigned m_linearNode = 0;
  Table m_table;
};

/// Each row's cells as text ("-" for a cell without value), rows in order.
std::vector<std::string> cellTexts(const PzDbBlockPropertiesTable* table) {
  // Each row becomes its id, a colon and its cells, as in "0: 10 Oak -", so one comparison covers
  // the ids, the order of rows and the order of columns.
  std::vector<std::string> rows;
  for (int row = 0; row < table->numberOfRows(); ++row) {
    std::string text = std::to_string(table->idOfRow(row)) + ":";
    for (int col = 0; col < table->numberOfColumns(); ++col) {
      PzString cell;
      // A cell without a value still answers eOk here and gives an empty text, whereas
      // getCellValue answers eIndexOutOfRange for the same cell.
      EXPECT_EQ(table->getCellValueString(col, row, cell), Pzen::eOk);
      text += " " + (cell.isEmpty() ? std::string("-") : cell.toUtf8());
    }
    rows.push_back(text);
  }
  return rows;
}

TEST_F(PropertiesTable, ColumnsTakeWhatTheirElementsAre) {
  fill();
  ASSERT_EQ(m_table->numberOfColumns(), 3);
  EXPECT_EQ(columnNames(m_table.get()),
            (std::vector<std::string>{"Distance1", "Material", "LABEL"}));
  PzDbObjectId id;
  // Set to a number that the first call has to overwrite, so that an untouched output would be
  // noticed.
  unsigned nodeId = 99;
  m_table->getColumnParam(0, id, nodeId);
  EXPECT_EQ(id, m_linear);
  EXPECT_EQ(nodeId, m_linearNode);
  m_table->getColumnParam(2, id, nodeId);
  EXPECT_EQ(id, m_attribute);
  // The attribute is no node of the graph, and its column reports node id 0.
  EXPECT_EQ(nodeId, 0u);
  EXPECT_FALSE(m_table->isAttribute(0));
  EXPECT_FALSE(m_table->constant(0));
  EXPECT_TRUE(m_table->isAttribute(2));
  // The flag was not set on the table; it follows the attribute definition, which the fixture made
  // constant.
  EXPECT_TRUE(m_table->constant(2));
  // A column starts out editable and removable until it is told otherwise.
  EXPECT_TRUE(m_table->editable(1));
  EXPECT_TRUE(m_table->removable(1));
  EXPECT_EQ(m_table->connection(1), PzString(L"UserVariable"));
  // The reverse lookup, from a node id back to the index of the column that uses it.
  EXPECT_EQ(implOf<PzDbBlockPropertiesTableImpl>(m_table.get())->columnOfNode(m_linearNode), 0);
}

TEST_F(PropertiesTable, RowIdsAreNotHandedOutTwice) {
  fill();
  // An index of -1 puts the new row in front of the first. It gets id 3, because 0 to 2 went to
  // the rows of fill.
  m_table->insertRow(-1);
  EXPECT_EQ(m_table->idOfRow(0), 3);
  m_table->insertRow(m_table->numberOfRows()); // past the end: nothing, no id
  // This removes the row with id 2. The row appended next gets 4 and not the freed 2, so an id
  // kept elsewhere can never come to mean another row.
  m_table->removeRow(m_table->numberOfRows() - 1);
  m_table->appendRow();
  EXPECT_EQ(cellTexts(m_table.get()),
            (std::vector<std::string>{"3: - - -", "0: 10 Oak -", "1: 20 Oak -", "4: - - -"}));
  // indexOfRow takes an id and idOfRow takes an index. Id 4 sits at index 3, the removed id 2 is
  // not found, and index 4 lies past the four rows.
  EXPECT_EQ(m_table->indexOfRow(4), 3);
  EXPECT_EQ(m_table->indexOfRow(2), -1);
  EXPECT_EQ(m_table->idOfRow(4), -1);
  // The row moves from the first place to the last and takes its id 3 along.
  m_table->moveRow(0, 3);
  EXPECT_EQ(m_table->idOfRow(3), 3);
  // Emptying the table starts the count afresh, so ids are unique only between two calls of
  // removeAllRow.
  m_table->removeAllRow();
  m_table->appendRow();
  EXPECT_EQ(m_table->idOfRow(0), 0);
}

TEST_F(PropertiesTable, ColumnEditsMoveEveryRowsCells) {
  fill();
  // The second index is the column's place after the move: Distance1 goes from 0 to 2, and the
  // other two shift down by one.
  m_table->moveColumn(0, 2);
  EXPECT_EQ(columnNames(m_table.get()),
            (std::vector<std::string>{"Material", "LABEL", "Distance1"}));
  EXPECT_EQ(cellTexts(m_table.get()),
            (std::vector<std::string>{"0: Oak - 10", "1: Oak - 20", "2: Oak - 30"}));
  // An index of -1 puts the column in front, and its cells are without values. The table then has
  // four columns, so index 4 in the next call is past the end.
  m_table->insertColumn(m_linear, L"UpdatedDistance", -1);
  m_table->insertColumn(m_linear, L"UpdatedDistance", 4); // past the end: nothing
  // Column 1 is Material by now, since the column inserted in front shifted it up from 0. Its Oak
  // cells go with it.
  m_table->removeColumn(1);
  // Neither a move onto the same place nor one to a target that does not exist changes the table.
  m_table->moveColumn(0, 0);
  m_table->moveColumn(0, 7);
  EXPECT_EQ(columnNames(m_table.get()),
            (std::vector<std::string>{"Distance1", "LABEL", "Distance1"}));
  EXPECT_EQ(cellTexts(m_table.get()),
            (std::vector<std::string>{"0: - - 10", "1: - - 20", "2: - - 30"}));
}

TEST_F(PropertiesTable, OutOfRangeAnswers) {
  fill();
  Value cell = real(1.0);
  PzString text(L"kept");
  EXPECT_EQ(m_table->setConstant(5, true), Pzen::eIndexOutOfRange);
  EXPECT_EQ(m_table->setEditable(-1, true), Pzen::eIndexOutOfRange);
  EXPECT_EQ(m_table->setRemovable(3, true), Pzen::eIndexOutOfRange);
  // setUnk1 and setCellValue answer eInvalidInput where the three flag setters above answer
  // eIndexOutOfRange, so no single status covers all the setters.
  EXPECT_EQ(m_table->setUnk1(3, 1), Pzen::eInvalidInput);
  EXPECT_EQ(m_table->setCellValue(0, 3, cell.get()), Pzen::eInvalidInput);
  EXPECT_EQ(m_table->setCellValue(3, 0, cell.get()), Pzen::eInvalidInput);
  EXPECT_EQ(m_table->getCellValue(0, -1, cell), Pzen::eIndexOutOfRange);
  EXPECT_EQ(m_table->getCellValue(2, 0, cell), Pzen::eIndexOutOfRange); // no value
  // Neither of the failed reads touched the caller's value; it still holds the 1.0 it was made
  // with.
  EXPECT_DOUBLE_EQ(cell->getDouble(), 1.0);
  EXPECT_EQ(m_table->getCellValueString(3, 0, text), Pzen::eIndexOutOfRange);
  EXPECT_EQ(text, PzString(L"kept"));
  // Getters without a status answer a neutral value for an index out of range: false, 0, an empty
  // text or null.
  EXPECT_FALSE(m_table->constant(3));
  EXPECT_EQ(m_table->getUnk1(3), 0);
  EXPECT_TRUE(m_table->format(-2).isEmpty());
  EXPECT_EQ(m_table->unmatchedValue(3), nullptr);
  EXPECT_TRUE(m_table->getColumnName(3).isEmpty());
  // These setters have no status to return. The unchanged column count shows that they neither
  // failed loudly nor made a new column.
  m_table->setFormat(3, L"2");
  m_table->setColumnParam(3, m_linear, 1);
  EXPECT_EQ(m_table->numberOfColumns(), 3);
}

TEST_F(PropertiesTable, CellsAreTheTablesOwnCopies) {
  fill();
  Value given = real(2.0);
  ASSERT_EQ(m_table->setCellValue(0, 0, given.get()), Pzen::eOk);
  m_table->setUnmatchedValue(0, given.get());
  // The caller's item changes after it was handed over. The cell and the unmatched value both have
  // to stay at 2.0, since neither may share the item.
  given->setDouble(3.0);
  Value read;
  ASSERT_EQ(m_table->getCellValue(0, 0, read), Pzen::eOk);
  EXPECT_DOUBLE_EQ(read->getDouble(), 2.0);
  EXPECT_DOUBLE_EQ(m_table->unmatchedValue(0)->getDouble(), 2.0);
  // For a real the format text gives the number of decimals, so "3" shows 2.0 as 2.000.
  m_table->setFormat(0, L"3");
  PzString text;
  ASSERT_EQ(m_table->getCellValueString(0, 0, text), Pzen::eOk);
  EXPECT_EQ(text, PzString(L"2.000"));
}

// ---------------------------------------------------------------------------
// Filing

/// Every field of the table and its columns set away from its default.
void fillEveryField(PzDbBlockPropertiesTable* table, const PzDbObjectId& customProperties) {
  // The column fields are spread over columns 0, 1 and 2. A reader that gives a field to the
  // neighbouring column then fails the comparison.
  table->setTableName(L"Sizes");
  table->setTableDescription(L"Door sizes");
  // With one argument this sets the table's own value; the call with two arguments further down
  // sets that of a column.
  table->setUnk1(7);
  table->setMustMatch(true);
  table->setRuntimeParametersOnly(false);
  // Set on the implementation object directly, so that this flag too differs from its default when
  // it is filed.
  implOf<PzDbBlockPropertiesTableImpl>(table)->reservedFlag = true;
  (void)table->setUnk1(0, 4);
  table->setUnknw(0, L"spare");
  table->setFormat(0, L"2");
  table->setUnmatchedValue(0, real(5.0).get());
  table->setDefaultValue(1, PzResBuf::newRb(1, L"Pine").get());
  (void)table->setEditable(1, false);
  (void)table->setRemovable(2, false);
  table->setCustomProperties(2, customProperties);
  table->removeRow(1); // next row id 3 with ids 0 and 2 left
}

void expectSameTable(const PzDbBlockPropertiesTable* read, const PzDbBlockPropertiesTable* filed) {
  EXPECT_EQ(read->tableName(), filed->tableName());
  EXPECT_EQ(read->tableDescription(), filed->tableDescription());
  EXPECT_EQ(read->getUnk1(), filed->getUnk1());
  EXPECT_EQ(read->mustMatch(), filed->mustMatch());
  EXPECT_EQ(read->runtimeParametersOnly(), filed->runtimeParametersOnly());
  // Compares the implementation objects, because the next row id and several column fields are
  // read here without a public getter.
  const auto* a = implOf<PzDbBlockPropertiesTableImpl>(read);
  const auto* b = implOf<PzDbBlockPropertiesTableImpl>(filed);
  EXPECT_EQ(a->reservedFlag, b->reservedFlag);
  EXPECT_EQ(a->nextRowId, b->nextRowId);
  // Ends the comparison when the counts differ, since the loop below indexes both arrays by the
  // same number.
  ASSERT_EQ(a->columns.length(), b->columns.length());
  for (int col = 0; col < b->columns.length(); ++col) {
    SCOPED_TRACE(col);
    const auto &x = a->columns[col], &y = b->columns[col];
    EXPECT_EQ(x.paramId, y.paramId);
    EXPECT_EQ(x.unk1, y.unk1);
    EXPECT_EQ(x.unk2, y.unk2);
    EXPECT_EQ(x.unknw, y.unknw);
    EXPECT_EQ(x.connection, y.connection);
    EXPECT_EQ(x.nodeId, y.nodeId);
    EXPECT_TRUE(pzdyn::typedValuesEqual(x.unmatchedValue.get(), y.unmatchedValue.get()));
    EXPECT_TRUE(pzdyn::typedValuesEqual(x.defaultValue.get(), y.defaultValue.get()));
    // The five flags are compared as one list; their positions are the order constant, editable,
    // removable, angular, attribute.
    EXPECT_EQ(std::vector<bool>({x.constant, x.editable, x.removable, x.isAngular, x.isAttribute}),
              std::vector<bool>({y.constant, y.editable, y.removable, y.isAngular, y.isAttribute}));
    EXPECT_EQ(x.format, y.format);
    EXPECT_EQ(x.customProperties, y.customProperties);
  }
  EXPECT_EQ(cellTexts(read), cellTexts(filed));
  // The texts compared above are rounded by the column's format, so with two decimals 5.001 and
  // 5.002 would look alike. Comparing the typed values catches such a difference and a change of
  // type as well.
  ASSERT_EQ(a->rows.length(), b->rows.length());
  for (int row = 0; row < b->rows.length(); ++row)
    for (int col = 0; col < b->columns.length(); ++col)
      EXPECT_TRUE(
          pzdyn::typedValuesEqual(a->rows[row].cells[col].get(), b->rows[row].cells[col].get()));
}

TEST_F(PropertiesTable, EveryFilerReadsTheTableBackWhole) {
  fill();
  // A real object of the drawing, so that the column's custom properties have an id that can be
  // filed and found again.
  auto owned = pzMakeCounted<PzDbXrecord>();
  PzDbObjectId ownedId;
  (void)m_drawing.database().addPzDbObject(ownedId, owned.get());
  fillEveryField(m_table.get(), ownedId);
  for (PzDb::FilerType type : {PzDb::kFileFiler, PzDb::kCopyFiler, PzDb::kUndoFiler}) {
    SCOPED_TRACE(type);
    PzDbMemoryDwgFiler filer(type, &m_drawing.database());
    ASSERT_EQ(m_table->dwgOutFields(&filer), Pzen::eOk);
    // Takes the filer back to the start, so that the new table reads exactly what was just
    // written.
    filer.rewind();
    auto read = pzMakeCounted<PzDbBlockPropertiesTable>();
    ASSERT_EQ(read->dwgInFields(&filer), Pzen::eOk);
    expectSameTable(read.get(), m_table.get());
  }
  const std::string text = dxfTextOf(m_table.get());
  PzDbAsciiDxfFiler reader(text, &m_drawing.database());
  auto read = pzMakeCounted<PzDbBlockPropertiesTable>();
  ASSERT_EQ(read->dxfInFields(&reader), Pzen::eOk);
  expectSameTable(read.get(), m_table.get());
  // The column owns its custom properties in DXF data too.
  const DxfItems items = dxfItemsOf(text);
  // Comparing the tables cannot show which code was written, because the reader also takes the
  // custom properties under 340. The text itself is searched for the 360 item.
  EXPECT_NE(std::find(items.begin(), items.end(), std::make_pair(360, dxfHandleText(ownedId))),
            items.end());
}

// The table section of a one-column, one-row table: items with the column
// section from its 340 item, the rows from the 92 item.
const char* const kHead = "100\nAcDbBlockPropertiesTable\n90\n2\n300\nT\n301\nD\n91\n1\n";
// A value is filed as its type code under 170 and then the value item. "170 -9999" stands for no
// value and has no item after it; "170 40" announces the real 2.5 that follows under 140. Here the
// unmatched value is missing and the default value is 2.5.
const char* const kColumn = "340\n0\n170\n0\n171\n-1\n300\n\n301\nUpdatedX\n90\n0\n"
                            "170\n-9999\n170\n40\n140\n2.5\n290\n0\n291\n1\n292\n1\n293\n0\n"
                            "294\n0\n302\n\n360\n0\n";
// 92 gives the number of rows. Each row then has its id under 90 and one value per column, here
// 1.5.
const char* const kRows = "92\n1\n90\n0\n170\n40\n140\n1.5\n";
// Closes the broken sections too, so a refusal comes from the damaged place and not from a missing
// end.
const char* const kTail = "93\n1\n290\n0\n291\n1\n292\n0\n";

TEST_F(PropertiesTable, DxfReaderRefusesBrokenData) {
  // The data of the base class, which has to stand before the table's own section; each case adds
  // its section behind it.
  const std::string parts = dxfTextAs<PzDbBlock1PtParameter>(m_table.get());
  // Replaces the first occurrence only. The text searched for has to be there: otherwise find
  // returns npos and std::string::replace throws.
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string column = kColumn;
  // The head announces one column, so a second column section is one too many, and rows that come
  // before it have no column to fill. "92 2" announces two rows where one follows. With the 140
  // item taken out, the type code 40 is followed straight by a flag.
  const struct {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
  } cases[] = {
      {"the whole table", std::string(kHead) + column + kRows + kTail, Pzen::eOk},
      {"custom properties under 340",
       std::string(kHead) + replace(column, "360\n", "340\n") + kRows + kTail, Pzen::eOk},
      {"no marker", std::string("90\n2\n") + kTail, Pzen::eBadDxfData},
      {"171 where 170 must come",
       std::string(kHead) + replace(column, "170\n0\n171", "171\n0\n171") + kRows + kTail,
       Pzen::eBadDxfData},
      {"a column cut short", std::string(kHead) + "340\n0\n170\n0\n" + kTail, Pzen::eBadDxfData},
      {"a value item missing",
       std::string(kHead) + replace(column, "140\n2.5\n", "") + kRows + kTail, Pzen::eBadDxfData},
      {"more column sections than counted", std::string(kHead) + column + column + kTail,
       Pzen::eBadDxfData},
      {"rows before their columns", std::string(kHead) + kRows + column + kTail, Pzen::eBadDxfData},
      {"a row without its id", std::string(kHead) + column + "92\n1\n170\n-9999\n" + kTail,
       Pzen::eBadDxfData},
      {"fewer rows than counted",
       std::string(kHead) + column + "92\n2\n90\n0\n170\n-9999\n" + kTail, Pzen::eBadDxfData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Table read = pzMakeCounted<PzDbBlockPropertiesTable>();
    // The table already has a column and a row before it reads, which shows whether a read
    // replaces them or leaves them alone.
    read->appendColumn(m_linear, L"UpdatedDistance");
    read->appendRow();
    PzDbAsciiDxfFiler reader(parts + c.section, &m_drawing.database());
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    if (c.status != Pzen::eOk) {
      // The head with the name T had been read before most of these failures. The name is still
      // unset and the old column is still there, so nothing is taken over until the whole section
      // has proved good.
      EXPECT_EQ(read->connection(0), PzString(L"UpdatedDistance"));
      EXPECT_EQ(read->tableName(), PzString());
      continue;
    }
    // A successful read replaces the old contents instead of adding to them: column 0 is now the
    // one from the data, and there is one row.
    EXPECT_EQ(read->tableName(), PzString(L"T"));
    EXPECT_EQ(read->connection(0), PzString(L"UpdatedX"));
    EXPECT_EQ(read->unmatchedValue(0), nullptr);
    EXPECT_DOUBLE_EQ(read->defaultValue(0)->getDouble(), 2.5);
    EXPECT_EQ(cellTexts(read.get()), (std::vector<std::string>{"0: 1.5"}));
  }
}

TEST_F(PropertiesTable, DwgReaderIsBoundedByTheData) {
  // Writes the items by hand with the given counts and no column or row data behind them, so any
  // count above 0 promises more than the stream holds.
  auto streamWithCounts = [&](std::int32_t columns, std::int32_t rows) {
    PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &m_drawing.database());
    // The qualified call writes just the base class part, after which the table's own items are
    // expected.
    EXPECT_EQ(m_table->PzDbBlock1PtParameter::dwgOutFields(&filer), Pzen::eOk);
    filer.wrInt32(2);
    filer.wrString(L"T");
    filer.wrString(L"D");
    filer.wrInt32(columns);
    filer.wrInt32(rows);
    // When both counts are 0 these items follow at once: an integer and three flags, the kinds the
    // DXF tail holds under 93, 290, 291 and 292.
    filer.wrInt32(0);
    for (int i = 0; i < 3; ++i)
      filer.wrBool(false);
    return filer.bytes();
  };
  // A negative row count reads as no rows, but a negative column count is an error. 0x7fffffff is
  // the largest 32-bit count; the reader has to stop with eFilerError when the data run out and
  // must not rely on the number.
  const struct {
    const char* name;
    std::int32_t columns, rows;
    Pzen::ErrorStatus status;
    int rowsRead;
  } cases[] = {
      {"no columns and no rows", 0, 0, Pzen::eOk, 0},
      {"a negative row count reads no rows", 0, -5, Pzen::eOk, 0},
      {"a negative column count", -1, 0, Pzen::eFilerError, 0},
      {"a huge column count", 0x7fffffff, 0, Pzen::eFilerError, 0},
      {"a huge row count", 0, 0x7fffffff, Pzen::eFilerError, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbMemoryDwgFiler filer = PzDbMemoryDwgFiler::fromBytes(
        streamWithCounts(c.columns, c.rows), PzDb::kCopyFiler, &m_drawing.database());
    Table read = pzMakeCounted<PzDbBlockPropertiesTable>();
    read->appendColumn(m_linear, L"UpdatedDistance");
    EXPECT_EQ(read->dwgInFields(&filer), c.status);
    // The column put in beforehand is gone after a successful read of no columns, and is still
    // there after a refused one.
    EXPECT_EQ(read->numberOfColumns(), c.status == Pzen::eOk ? 0 : 1);
    EXPECT_EQ(read->numberOfRows(), c.rowsRead);
  }
}

using PropertiesTableGrip = RegisteredModuleClasses;

// The grip's text has to equal that of its base class part, so it adds neither a field nor a
// subclass marker of its own.
TEST_F(PropertiesTableGrip, FilesOnlyTheGripBase) {
  auto grip = pzMakeCounted<PzDbBlockPropertiesTableGrip>();
  EXPECT_EQ(dxfTextOf(grip.get()), dxfTextAs<PzDbBlockGrip>(grip.get()));
}

} // namespace
