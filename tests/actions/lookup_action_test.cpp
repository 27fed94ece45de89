// The lookup action: its table and accessors, cell matching (texts,
// numbers, intervals), the lookup table it offers the lookup parameters,
// the forward and reverse lookups of an edit through a representation
// context standing in for a reference's, and the DWG and DXF data with
// every reader status. The columns belong to stand-in parameters that
// answer a value of any type and record what they are given.
#include "actions/lookup_action.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "parameters/grips.h"
#include "parameters/lookup_parameter.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "references/class_registration.h"
#include "support/dxf_text.h"
#include "support/module/element_filing.h"
#include "support/module/graph_fixture.h"
#include "support/module/test_representation.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using ColumnInfo = PzDbBlockLookupAction::ColumnInfo;
using Action = PzSmartPtr<PzDbBlockLookupAction>;

// A parameter whose property "Value" holds a value of any type; it records
// every value it is given and takes it unless it refuses.
class PzDbTestValueParameterImpl : public PzDbBlockParameterImpl {
public:
  PzDbBlockParameter::ParameterComponent getComponentForGrip(unsigned) const override {
    return PzDbBlockParameter::kNoComponent;
  }
  // Hands out a copy, so a caller cannot change the stored value through the result. The answer is
  // null for another property name and also while no value has been set.
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d&) const override {
    return connection.equalsNoCase(L"Value") && value ? value->copyItem() : nullptr;
  }
  // The order of the steps matters to the tests. A null value or another property name is turned
  // away unrecorded; anything else is recorded first and only then refused or taken. A refused
  // value therefore appears in the record while the stored value stays as it was.
  bool setPropertyValue(const PzString& connection, const PzResBuf* given,
                        const PzGeMatrix3d&) override {
    if (!given || !connection.equalsNoCase(L"Value"))
      return false;
    // This copy is separate from the one stored below, so the record and the current value never
    // share an object.
    written.push_back(given->copyItem());
    if (refuses)
      return false;
    value = given->copyItem();
    return true;
  }

  // Null until a test sets it, which the lookup sees as a parameter without a value.
  PzSmartPtr<PzResBuf> value;
  bool refuses = false;
  // Holds the values in the order they were given, refused ones included.
  std::vector<PzSmartPtr<PzResBuf>> written;
};

class PzDbTestValueParameter : public PzDbBlockParameter {
  PZDYN_DECLARE_MEMBERS(PzDbTestValueParameter)
public:
  PzDbTestValueParameter() : PzDbBlockParameter(new PzDbTestValueParameterImpl) {}
  // Gives tests direct access to the value, the refusal switch and the record, without going
  // through the property interface.
  PzDbTestValueParameterImpl* impl() { return implOf<PzDbTestValueParameterImpl>(this); }
};

// The class descends from PzDbBlockParameter, so the action can treat its objects as parameters.
// It is concrete and has a pseudo constructor, so an object can be made from the class descriptor
// alone.
PZDYN_DEFINE_MEMBERS(PzDbTestValueParameter, L"AcDbTestValueParameter", &PzDbBlockParameter::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kConcrete, L"TESTVALUEPARAMETER",
                     &pzdyn::pseudoConstructor<PzDbTestValueParameter>)

ColumnInfo column(unsigned nodeId, std::int32_t valueType, bool isOutput,
                  const wchar_t* unmatched = L"", const wchar_t* property = L"Value") {
  // The unknown value, the reverse lookup flag and the object id keep their defaults, so a column
  // made here allows reverse lookup until a test changes it.
  ColumnInfo info;
  info.nodeId = nodeId;
  info.valueType = valueType;
  info.isOutput = isOutput;
  info.unmatchedValue = unmatched;
  info.propertyName = property;
  return info;
}

// Tables are written row by row: with two columns, cells 0 and 1 form row 0 and cells 2 and 3 form
// row 1.
PzArray<PzString> cellsOf(std::initializer_list<const wchar_t*> cells) {
  PzArray<PzString> out;
  for (const wchar_t* cell : cells)
    out.append(PzString(cell));
  return out;
}

// The (type code, value as text) of a value, for exact comparisons.
std::pair<int, std::wstring> typed(const PzResBuf* value) {
  // A missing value gets a pair of its own, so a comparison fails with readable text and no null
  // pointer is followed.
  if (!value)
    return {0, L"(none)"};
  // The type code stays in the result, so a 7 filed as 70 differs from a 7 filed as 90. Both
  // integer widths are read with getInt32, and ten digits keep rounding noise out of the
  // comparison of reals.
  switch (PzDxfCode::_getType(value->restype())) {
  case PzDxfCode::kDouble:
    return {value->restype(), PzString::format(L"%.10g", value->getDouble()).str()};
  case PzDxfCode::kInteger16:
  case PzDxfCode::kInteger32:
    return {value->restype(), std::to_wstring(value->getInt32())};
  default:
    return {value->restype(), value->getString().str()};
  }
}

// An empty result means that the parameter was given nothing, which is not the same as having
// refused a value.
std::vector<std::pair<int, std::wstring>> writtenTo(PzDbTestValueParameter* parameter) {
  std::vector<std::pair<int, std::wstring>> out;
  for (const PzSmartPtr<PzResBuf>& value : parameter->impl()->written)
    out.push_back(typed(value.get()));
  return out;
}

using Written = std::vector<std::pair<int, std::wstring>>;

class LookupAction : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    pzdyn::registerModuleClasses();
    PzDbTestValueParameter::rxInit();
  }
  static void TearDownTestSuite() {
    PzDbTestValueParameter::rxUninit();
    pzdyn::deleteModuleClasses();
  }

  /// A stand-in parameter in the definition graph; its node id.
  unsigned addValueParameter() {
    auto parameter = pzMakeCounted<PzDbTestValueParameter>();
    const unsigned id = PzDbEvalGraphShadow(drawing.graph()).addNode(parameter.get());
    // Keeps the object at hand under its node id, so a test can set its value without opening the
    // node.
    parameters[id] = parameter;
    return id;
  }
  /// The action in the definition graph with the table; its node id.
  unsigned addAction(unsigned rows, const PzArray<PzString>& cells,
                     const PzArray<ColumnInfo>& columns) {
    // Takes the place of the fixture's current action; an earlier action stays in the graph as a
    // node.
    action = pzMakeCounted<PzDbBlockLookupAction>();
    // The action joins the graph before it gets its table, because setting the table tells the
    // lookup parameters of its columns the action's node id.
    const unsigned id = PzDbEvalGraphShadow(drawing.graph()).addNode(action.get());
    EXPECT_EQ(action->setTableValueAndColumnsInfo(rows, static_cast<unsigned>(columns.length()),
                                                  cells, columns),
              Pzen::eOk);
    return id;
  }

  // Declared first and so destroyed last: the action and the parameters below let go of their
  // objects while the drawing still exists.
  TestDefinitionGraph drawing;
  std::map<unsigned, PzSmartPtr<PzDbTestValueParameter>> parameters;
  Action action;
};

// ---------------------------------------------------------------------------
// Cell matching, through the value a column shows for the inputs

TEST_F(LookupAction, CellsMatchByTextNumberAndInterval) {
  const unsigned input = addValueParameter();
  const unsigned output = addValueParameter();
  struct Case {
    const char* name;
    std::int32_t valueType;
    PzSmartPtr<PzResBuf> value;
    const wchar_t* cell;
    bool matches;
  };
  auto real = [](double x) { return PzResBuf::newRb(40, x); };
  // An open bound leaves out 2 itself but takes 2 + 1e-12, while a closed bound also takes 2 -
  // 1e-12. An interval needs at least one bound to match anything. An integer 7 is compared as the
  // text 7, so 7.0 fails in an integer column, and a real in a text column is compared in its
  // six-digit form. A missing value does not match even an empty cell.
  const Case cases[] = {
      {"closed low bound", 40, real(2.0), L"[2,5)", true},
      {"inside", 40, real(4.999), L"[2,5)", true},
      {"open high bound", 40, real(5.0), L"[2,5)", false},
      {"closed high bound", 40, real(5.0), L"(2,5]", true},
      {"open low bound", 40, real(2.0), L"(2,5]", false},
      {"open low bound within the tolerance", 40, real(2.0 + 1e-12), L"(2,5)", true},
      {"closed bound within the tolerance", 40, real(2.0 - 1e-12), L"[2,5]", true},
      {"no low bound, below", 40, real(-100.0), L"(,3]", true},
      {"no low bound, on the closed end", 40, real(3.0), L"(,3]", true},
      {"no low bound, above", 40, real(3.1), L"(,3]", false},
      {"no high bound, on the closed end", 40, real(1.0), L"[1,)", true},
      {"no high bound, far above", 40, real(1e9), L"[1,)", true},
      {"no high bound, below", 40, real(0.5), L"[1,)", false},
      {"no bounds", 40, real(0.0), L"(,)", false},
      {"no bounds, closed", 40, real(0.0), L"[,]", false},
      {"comma without brackets", 40, real(3.0), L"2,5", false},
      {"a bound that is no number", 40, real(3.0), L"[a,5)", false},
      {"a number within 1e-8", 40, real(2.5000000001), L"2.5", true},
      {"another number", 40, real(2.51), L"2.5", false},
      {"a cell that is no number", 40, real(0.0), L"abc", false},
      {"a number with spaces", 40, real(2.5), L" 2.5 ", true},
      {"an integer as %d", 90, PzResBuf::newRb(90, std::int32_t{7}), L"7", true},
      {"an integer is no real text", 90, PzResBuf::newRb(90, std::int32_t{7}), L"7.0", false},
      {"a 16-bit integer in a real column", 40, PzResBuf::newRb(70, std::int16_t{7}), L"7", true},
      {"a real in a text column as %g", 1, real(0.1), L"0.1", true},
      {"%g keeps six digits", 1, real(1.0 / 3.0), L"0.333333", true},
      {"a text exactly", 1, PzResBuf::newRb(1, L"Oak"), L"Oak", true},
      {"a text by letter case", 1, PzResBuf::newRb(1, L"Oak"), L"oak", false},
      {"no value", 1, nullptr, L"", false},
  };
  (void)addAction(0, {}, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table has one row, so the output shows hit exactly when the input cell matches and its
    // unmatched value otherwise. The one action is reused, each case replacing the whole table.
    ASSERT_EQ(action->setTableValueAndColumnsInfo(
                  1, 2, cellsOf({c.cell, L"hit"}),
                  {column(input, c.valueType, false), column(output, 1, true, L"miss")}),
              Pzen::eOk);
    // The value goes into the parameter of the definition graph, which is where lookupColumnValue
    // looks when the action is in that graph.
    parameters[input]->impl()->value = c.value;
    EXPECT_EQ(action->lookupColumnValue(output).str(), c.matches ? L"hit" : L"miss");
  }
}

TEST_F(LookupAction, ColumnValueIsTheFirstMatchingRowsCell) {
  const unsigned width = addValueParameter();
  const unsigned material = addValueParameter();
  const unsigned price = addValueParameter();
  // Two inputs and one output: a row counts only when both inputs match it.
  const PzArray<ColumnInfo> columns = {column(width, 40, false), column(material, 1, false),
                                       column(price, 1, true, L"ask")};
  (void)addAction(3,
                  cellsOf({L"[0,10)", L"Oak", L"first", L"[0,10)", L"Pine", L"second", L"[5,20]",
                           L"Pine", L"third"}),
                  columns);
  struct Case {
    const char* name;
    double width;
    const wchar_t* material;
    const wchar_t* shown;
  };
  // A width of 7 lies in [0,10) and in [5,20], so with Pine both row 1 and row 2 match and row 1
  // wins. For 15 and Oak, row 0 fails on the width and row 2 on the material, which leaves the
  // unmatched value.
  const Case cases[] = {
      {"every input of row 0", 3.0, L"Oak", L"first"},
      {"the first of two matching rows", 7.0, L"Pine", L"second"},
      {"one input of each row only", 15.0, L"Oak", L"ask"},
      {"the last row", 15.0, L"Pine", L"third"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parameters[width]->impl()->value = PzResBuf::newRb(40, c.width);
    parameters[material]->impl()->value = PzResBuf::newRb(1, c.material);
    EXPECT_EQ(action->lookupColumnValue(price).str(), c.shown);
  }
  // A key that names no column shows nothing; an input's parameter that is
  // missing matches no row.
  EXPECT_EQ(action->lookupColumnValue(99).str(), L"");
  PzArray<ColumnInfo> missing = columns;
  missing[0].nodeId = 99;
  ASSERT_EQ(
      action->setTableValueAndColumnsInfo(3, 3,
                                          cellsOf({L"[0,10)", L"Oak", L"first", L"[0,10)", L"Pine",
                                                   L"second", L"[5,20]", L"Pine", L"third"}),
                                          missing),
      Pzen::eOk);
  // The parameters still hold 15 and Pine from the last case. If the column of the missing node
  // were skipped instead of failing, the Pine rows would match and a price would show.
  EXPECT_EQ(action->lookupColumnValue(price).str(), L"ask");
}

TEST_F(LookupAction, WithoutInputsRowZeroAndWithoutRowsTheUnmatchedValue) {
  // With no input column there is nothing a row could fail on, so the first row is taken. Only a
  // table without rows falls back to the unmatched value.
  const unsigned output = addValueParameter();
  (void)addAction(2, cellsOf({L"first", L"second"}), {column(output, 1, true, L"none")});
  EXPECT_EQ(action->lookupColumnValue(output).str(), L"first");
  ASSERT_EQ(action->setTableValueAndColumnsInfo(0, 1, {}, {column(output, 1, true, L"none")}),
            Pzen::eOk);
  EXPECT_EQ(action->lookupColumnValue(output).str(), L"none");
}

// ---------------------------------------------------------------------------
// The table

TEST_F(LookupAction, TableIsCopiedInAndOut) {
  const unsigned input = addValueParameter();
  auto lookup = pzMakeCounted<PzDbBlockLookUpParameter>();
  const unsigned lookupId = PzDbEvalGraphShadow(drawing.graph()).addNode(lookup.get());
  const PzArray<ColumnInfo> columns = {column(input, 40, false), column(lookupId, 1, true)};
  const unsigned actionId = addAction(2, cellsOf({L"1", L"One", L"2", L"Two"}), columns);

  EXPECT_EQ(action->numberOfRows(), 2u);
  EXPECT_EQ(action->numberOfColumns(), 2u);
  EXPECT_EQ(action->numberOfInputColumns(), 1u);
  EXPECT_EQ(action->numberOfOutputColumns(), 1u);
  // The lookup parameter of a column learnt the action's node id.
  EXPECT_EQ(lookup->getLabelPosition(), static_cast<int>(actionId));

  // Starts with an old entry to show that the call replaces the array; getLookupTable below
  // appends to its first array instead.
  PzArray<PzString> cells = cellsOf({L"old"});
  action->getTableValue(cells);
  EXPECT_EQ(cells, cellsOf({L"1", L"One", L"2", L"Two"}));
  PzArray<ColumnInfo> records = {column(7, 1, true)};
  action->getColumnsInfo(records);
  EXPECT_EQ(records, columns);

  // The lookup table: texts appended, records replaced, all copies.
  PzArray<PzDbEvalVariant> values = {PzDbEvalVariant(L"kept")};
  PzArray<ColumnInfo> handedOut;
  action->getLookupTable(values, handedOut);
  // The one entry that was there before, followed by the four cells in table order.
  ASSERT_EQ(values.length(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    PzString text;
    EXPECT_EQ(values[i].getValue(text), Pzen::eOk);
    EXPECT_EQ(text, (cellsOf({L"kept", L"1", L"One", L"2", L"Two"})[i]));
  }
  // Changes the copies handed out and then reads the action again; its own table must not follow.
  handedOut[1].unmatchedValue = L"changed";
  cells[0] = L"changed";
  action->getColumnsInfo(records);
  EXPECT_EQ(records, columns);
  action->getTableValue(cells);
  EXPECT_EQ(cells[0], PzString(L"1"));

  // The lookup parameter's column through the table interface.
  pzdyn::LookupColumn found;
  // The result holds the cells of this one column from top to bottom, not the whole table.
  ASSERT_TRUE(action->lookupColumnOf(lookupId, found));
  EXPECT_EQ(found.propertyName, PzString(L"Value"));
  EXPECT_TRUE(found.allowReverseLookup);
  EXPECT_EQ(found.cells, cellsOf({L"One", L"Two"}));
  // Filled beforehand, so the check can tell a failed search that leaves the result alone from one
  // that clears it.
  pzdyn::LookupColumn untouched;
  untouched.propertyName = L"kept";
  EXPECT_FALSE(action->lookupColumnOf(99, untouched));
  EXPECT_EQ(untouched.propertyName, PzString(L"kept"));

  action->setUnk1(true);
  EXPECT_TRUE(action->getUnk1());
}

TEST_F(LookupAction, TablesWhoseCountsDoNotMatchAreRefusedWhole) {
  const unsigned input = addValueParameter();
  const PzArray<ColumnInfo> columns = {column(input, 40, false)};
  (void)addAction(2, cellsOf({L"1", L"2"}), columns);
  struct Case {
    const char* name;
    unsigned rows;
    unsigned columns;
    PzArray<PzString> cells;
    PzArray<ColumnInfo> records;
  };
  // There must be rows times columns cells and exactly one record per column. In the last case
  // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits and would agree with the empty cell
  // list.
  const Case cases[] = {
      {"a cell short", 2, 1, cellsOf({L"1"}), columns},
      {"a cell too many", 1, 1, cellsOf({L"1", L"2"}), columns},
      {"a record short", 1, 2, cellsOf({L"1", L"2"}), columns},
      {"a record too many", 2, 1, cellsOf({L"1", L"2"}), {columns[0], columns[0]}},
      {"counts whose product wraps", 0x10000, 0x10000, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(action->setTableValueAndColumnsInfo(c.rows, c.columns, c.cells, c.records),
              Pzen::eInvalidInput);
    // A refused table must not replace even a part of the old one, so both counts and the cells
    // are checked.
    EXPECT_EQ(action->numberOfRows(), 2u);
    EXPECT_EQ(action->numberOfColumns(), 1u);
    PzArray<PzString> cells;
    action->getTableValue(cells);
    EXPECT_EQ(cells, cellsOf({L"1", L"2"}));
  }
  // An action open for read takes nothing and answers the open's status.
  PzDbObjectId id = action->objectId();
  // The test's own pointer is dropped before the object is opened again for read.
  action = nullptr;
  PzSmartPtr<PzDbBlockLookupAction> read = pzdbOpen<PzDbBlockLookupAction>(id, PzDb::kForRead);
  ASSERT_TRUE(read);
  // Zero rows and columns with empty lists agree with each other, so the open mode is the only
  // ground for refusing them.
  EXPECT_EQ(read->setTableValueAndColumnsInfo(0, 0, {}, {}), Pzen::eNotOpenForWrite);
  EXPECT_EQ(read->numberOfRows(), 2u);
}

TEST_F(LookupAction, OutputsAreNamedByPropertyAndNodeId) {
  const unsigned first = addValueParameter();
  const unsigned second = addValueParameter();
  parameters[first]->impl()->value = PzResBuf::newRb(40, 2.5);
  parameters[second]->impl()->value = PzResBuf::newRb(1, L"Pine");
  (void)addAction(0, {}, {column(first, 40, false), column(second, 1, true)});
  const PzDbBlockLookupActionImpl* impl = implOf<PzDbBlockLookupActionImpl>(action.get());
  const std::wstring firstName = L"Value_" + std::to_wstring(first);
  // In capitals to show that letter case does not matter in the property part of the name.
  const std::wstring secondName = L"VALUE_" + std::to_wstring(second);
  EXPECT_EQ(typed(impl->getConnectionValue(firstName.c_str()).get()),
            (std::pair<int, std::wstring>{40, L"2.5"}));
  EXPECT_EQ(typed(impl->getConnectionValue(secondName.c_str()).get()),
            (std::pair<int, std::wstring>{1, L"Pine"}));
  // An id that belongs to no column and a name without an id both give no value rather than an
  // error.
  EXPECT_FALSE(impl->getConnectionValue(L"Value_99"));
  EXPECT_FALSE(impl->getConnectionValue(L"Value"));
  EXPECT_FALSE(impl->historyRequired());
  EXPECT_FALSE(impl->hasInstanceData());
  EXPECT_FALSE(impl->claimsSelection());
}

// ---------------------------------------------------------------------------
// Lookups of an edit, on a working copy of the graph

class LookupActionEdit : public LookupAction {
protected:
  /// Evaluates the working copy's action from `startId` (0: no start node).
  bool evaluate(unsigned startId) {
    // Made anew for each evaluation, so no start node is carried over from an earlier one.
    PzStaticRxObject<PzDbEvalContext> context;
    // The cast settles which base the address refers to before the pair stores it without its
    // type; a reader can only turn it back into that same type.
    context.insertAt(PzDbEvalContextPair(pzdyn::kEvaluateContextKey,
                                         static_cast<PzDbRepresentationLink*>(link.get())));
    // The node id itself is stored in the place of a pointer. Id 0 is expressed by leaving the key
    // out, and the action then has to find the driving parameter from its edges.
    if (startId != 0)
      context.insertAt(PzDbEvalContextPair(pzdyn::kEvaluateStartKey,
                                           reinterpret_cast<void*>(std::uintptr_t{startId})));
    // Runs the action of the working copy, not the fixture's action member, which belongs to the
    // definition.
    return implOf<PzDbBlockLookupActionImpl>(link->node<PzDbBlockLookupAction>(actionId))
        ->evaluate(&context);
  }
  // Copies the definition graph as it is at this moment. Nodes, edges or tables changed later are
  // not in the copy, so tests make a new link after such changes; that also clears the values and
  // records of the previous run.
  void makeLink() { link = std::make_unique<TestRepresentationLink>(drawing.graph()); }
  // This is the copy's node and a different object from the one kept in parameters under the same
  // id.
  PzDbTestValueParameter* working(unsigned nodeId) {
    return link->node<PzDbTestValueParameter>(nodeId);
  }
  // Sets the value directly and not through the property, so it does not turn up among the written
  // values. What is found there afterwards came from the lookup.
  void give(unsigned nodeId, PzSmartPtr<PzResBuf> value) {
    working(nodeId)->impl()->value = std::move(value);
  }

  unsigned actionId = 0;
  std::unique_ptr<TestRepresentationLink> link;
};

TEST_F(LookupActionEdit, ForwardLookupWritesEachOutputInItsColumnsType) {
  const unsigned size = addValueParameter();
  const unsigned real = addValueParameter();
  const unsigned small = addValueParameter();
  const unsigned large = addValueParameter();
  const unsigned text = addValueParameter();
  // Two rows of five cells: an interval for the size, then one cell for each output type. The real
  // and the 32-bit cell of row 1 hold texts that are not numbers.
  actionId = addAction(2,
                       cellsOf({L"[0,10)", L"1.5", L"7", L"70000", L"small", L"[10,)", L"abc", L"8",
                                L"x", L"large"}),
                       {column(size, 40, false), column(real, 40, true, L"0.25"),
                        column(small, 70, true, L""), column(large, 90, true, L"-3"),
                        column(text, 1, true, L"none")});
  struct Case {
    const char* name;
    double size;
    Written real;
    Written small;
    Written large;
    Written text;
  };
  // A size of 20 selects row 1, where abc and x are passed over and 8 and large are written. A
  // size of -1 lies in neither interval, so the unmatched values are used under the same rule:
  // 0.25 and -3 are written, but the empty text is no 16-bit number.
  const Case cases[] = {
      {"row 0", 5.0, {{40, L"1.5"}}, {{70, L"7"}}, {{90, L"70000"}}, {{1, L"small"}}},
      // Cells that hold no value of their column's type are not written.
      {"row 1", 20.0, {}, {{70, L"8"}}, {}, {{1, L"large"}}},
      {"no row", -1.0, {{40, L"0.25"}}, {}, {{90, L"-3"}}, {{1, L"none"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeLink();
    give(size, PzResBuf::newRb(40, c.size));
    working(small)->impl()->refuses = true; // a refusal is passed over
    EXPECT_TRUE(evaluate(size));
    EXPECT_EQ(writtenTo(working(real)), c.real);
    EXPECT_EQ(writtenTo(working(small)), c.small);
    EXPECT_EQ(writtenTo(working(large)), c.large);
    EXPECT_EQ(writtenTo(working(text)), c.text);
    // An input column is only read in a forward lookup.
    EXPECT_TRUE(writtenTo(working(size)).empty());
  }
}

TEST_F(LookupActionEdit, SixteenBitCellsOutsideTheirRangeAreNotWritten) {
  const unsigned output = addValueParameter();
  const unsigned start = addValueParameter();
  // The first two lie outside the range from -32768 to 32767; the other two are not plain integers
  // from end to end.
  for (const wchar_t* cell : {L"40000", L"-40000", L"1e3", L"7x"}) {
    SCOPED_TRACE(PzString(cell).toUtf8());
    // With no input column row 0 is always the one found, so an unwritten cell comes from the
    // conversion and not from a failed match. Each pass adds another action, and actionId moves on
    // to it.
    actionId = addAction(1, cellsOf({cell}), {column(output, 70, true)});
    makeLink();
    EXPECT_TRUE(evaluate(start));
    EXPECT_TRUE(writtenTo(working(output)).empty());
  }
}

// Adds a table in which one text stands for several rows, so that choosing it leaves more than one
// candidate. Column 0 belongs to the lookup parameter, column 1 to the width as the input and
// column 2 to the price as an output.
class LookupActionReverse : public LookupActionEdit {
protected:
  void SetUp() override {
    auto parameter = pzMakeCounted<PzDbBlockLookUpParameter>();
    lookupId = PzDbEvalGraphShadow(drawing.graph()).addNode(parameter.get());
    lookup = parameter;
    width = addValueParameter();
    price = addValueParameter();
    // The position in this array is the column number that the tests use when they change a
    // record.
    columns = {column(lookupId, 1, true, L"Custom", L"lookupString"), column(width, 40, false),
               column(price, 40, true, L"9")};
    actionId = addAction(3, cells, columns);
  }
  /// The table with `columns` as they are now.
  void resetColumns() {
    // Changes the definition only; a link made earlier keeps the old table.
    ASSERT_EQ(action->setTableValueAndColumnsInfo(3, 3, cells, columns), Pzen::eOk);
  }
  // Needs a link, because the text is chosen in the working copy, as an edit of the reference
  // would do it.
  void choose(const wchar_t* text) {
    PzSmartPtr<PzResBuf> value = PzResBuf::newRb(1, text);
    ASSERT_TRUE(link->node<PzDbBlockLookUpParameter>(lookupId)->setPropertyValue(L"lookupString",
                                                                                 value.get()));
  }

  PzSmartPtr<PzDbBlockLookUpParameter> lookup;
  unsigned lookupId = 0;
  unsigned width = 0;
  unsigned price = 0;
  PzArray<ColumnInfo> columns;
  // Medium stands in rows 1 and 2 with different widths and prices. Only row 0 has an interval,
  // which can be matched but cannot be written back.
  const PzArray<PzString> cells =
      cellsOf({L"Small", L"[0,10)", L"1", L"Medium", L"10", L"2", L"Medium", L"12", L"3"});
};

TEST_F(LookupActionReverse, TheChosenRowsDecideEveryOtherColumn) {
  struct Case {
    const char* name;
    const wchar_t* chosen;
    double width;
    double price;
    Written widthWritten;
    Written priceWritten;
  };
  // Medium selects rows 1 and 2. A width of 4 is neither 10 nor 12 and a price of 7 neither 2 nor
  // 3, so both take the cells of row 1. A width of 10 and a price of 3 come from different rows,
  // and yet both stay.
  const Case cases[] = {
      // Each column is judged by itself: the width keeps row 2's value, the
      // price takes row 1's, the first of the chosen rows.
      {"a column that matches a chosen row stays", L"Medium", 12.0, 1.0, {}, {{40, L"2"}}},
      {"both stay", L"Medium", 10.0, 3.0, {}, {}},
      {"the first chosen row", L"Medium", 4.0, 7.0, {{40, L"10"}}, {{40, L"2"}}},
      // An interval cell holds no one value to write.
      {"an interval is not written", L"Small", 20.0, 2.0, {}, {{40, L"1"}}},
      // No row: the outputs take their unmatched values, the inputs stay,
      // and the edit goes on.
      {"no row", L"Large", 4.0, 2.0, {}, {{40, L"9"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeLink();
    choose(c.chosen);
    give(width, PzResBuf::newRb(40, c.width));
    give(price, PzResBuf::newRb(40, c.price));
    EXPECT_TRUE(evaluate(lookupId));
    EXPECT_EQ(writtenTo(working(width)), c.widthWritten);
    EXPECT_EQ(writtenTo(working(price)), c.priceWritten);
    // The parameter the edit started from keeps the chosen text, even when no row has it: the
    // unmatched value Custom is not written over Large.
    EXPECT_EQ(link->node<PzDbBlockLookUpParameter>(lookupId)
                  ->getPropertyValue(L"lookupString")
                  ->getString(),
              PzString(c.chosen));
  }
}

TEST_F(LookupActionReverse, RefusalsDoNotFailTheEdit) {
  makeLink();
  choose(L"Medium");
  give(width, PzResBuf::newRb(40, 4.0));
  // The width is recorded as given and then refused; the price must still get its cell from row 1
  // and the evaluation must still succeed.
  working(width)->impl()->refuses = true;
  EXPECT_TRUE(evaluate(lookupId));
  EXPECT_EQ(writtenTo(working(width)), (Written{{40, L"10"}}));
  EXPECT_EQ(writtenTo(working(price)), (Written{{40, L"2"}}));
}

TEST_F(LookupActionReverse, AColumnThatAllowsNoReverseLookupChangesNothing) {
  columns[0].allowReverseLookup = false;
  // Plain numbers in every cell, so a reverse lookup, if one took place, would have something to
  // write to both the width and the price.
  ASSERT_EQ(action->setTableValueAndColumnsInfo(1, 3, cellsOf({L"Small", L"1", L"1"}), columns),
            Pzen::eOk);
  makeLink();
  choose(L"Small");
  EXPECT_TRUE(evaluate(lookupId));
  EXPECT_TRUE(writtenTo(working(width)).empty());
  EXPECT_TRUE(writtenTo(working(price)).empty());
}

TEST_F(LookupActionReverse, AnEditFromAnInputLooksForward) {
  makeLink();
  // Only the last row has the width 12, so the price becomes 3 and the lookup parameter, an output
  // here, receives the text Medium.
  give(width, PzResBuf::newRb(40, 12.0));
  EXPECT_TRUE(evaluate(width));
  EXPECT_EQ(writtenTo(working(price)), (Written{{40, L"3"}}));
  EXPECT_EQ(link->node<PzDbBlockLookUpParameter>(lookupId)
                ->getPropertyValue(L"lookupString")
                ->getString(),
            PzString(L"Medium"));
}

TEST_F(LookupActionReverse, WithoutAStartNodeTheDrivingParameterDecides) {
  // The width's edge into the action: a forward lookup.
  ASSERT_EQ(drawing.graph()->addEdge(width, actionId), Pzen::eOk);
  makeLink();
  give(width, PzResBuf::newRb(40, 12.0));
  // No start node is given, so the parameter at the other end of the edge is taken as the one that
  // drives the lookup.
  EXPECT_TRUE(evaluate(0));
  EXPECT_EQ(writtenTo(working(price)), (Written{{40, L"3"}}));
  // A start node that is no parameter counts as none.
  const unsigned grip =
      PzDbEvalGraphShadow(drawing.graph()).addNode(pzMakeCounted<PzDbBlockLookupGrip>().get());
  // The grip was added after the last copy was made, so the working graph has to be made again to
  // hold it.
  makeLink();
  give(width, PzResBuf::newRb(40, 12.0));
  EXPECT_TRUE(evaluate(grip));
  EXPECT_EQ(writtenTo(working(price)), (Written{{40, L"3"}}));
}

TEST_F(LookupActionReverse, WhatLooksNothingUp) {
  // A lookup parameter that is in the graph but has no column in the action's table.
  const unsigned lonely =
      PzDbEvalGraphShadow(drawing.graph()).addNode(pzMakeCounted<PzDbBlockLookUpParameter>().get());
  enum class Context { kRepresentation, kReevaluating, kNone };
  struct Case {
    const char* name;
    Context context;
    unsigned start;
  };
  // The third case relies on this test adding no edge into the action: with neither a start node
  // nor an edge, nothing drives the lookup.
  const Case cases[] = {
      {"while the reference is re-evaluated", Context::kReevaluating, width},
      {"without a representation context", Context::kNone, width},
      {"without a driving parameter", Context::kRepresentation, 0},
      {"a lookup parameter without a column", Context::kRepresentation, lonely},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeLink();
    link->reevaluating = c.context == Context::kReevaluating;
    // A width of 4 would find row 0 and write a price of 1, so a lookup that should not happen
    // would be seen.
    give(width, PzResBuf::newRb(40, 4.0));
    if (c.context == Context::kNone) {
      // Holds neither the representation nor a start node; the action must answer success and
      // leave the parameters alone.
      PzStaticRxObject<PzDbEvalContext> empty;
      EXPECT_TRUE(implOf<PzDbBlockLookupActionImpl>(link->node<PzDbBlockLookupAction>(actionId))
                      ->evaluate(&empty));
    } else {
      EXPECT_TRUE(evaluate(c.start));
    }
    EXPECT_TRUE(writtenTo(working(width)).empty());
    EXPECT_TRUE(writtenTo(working(price)).empty());
  }
}

TEST_F(LookupActionReverse, ColumnsOfMissingOrWrongNodes) {
  // A column of a node the graph does not hold fails the edit before
  // anything is written.
  columns[2].nodeId = 99;
  // The table is accepted although node 99 does not exist: setting it checks the counts and not
  // the nodes. The missing node is noticed only when the action is evaluated.
  resetColumns();
  makeLink();
  give(width, PzResBuf::newRb(40, 12.0));
  EXPECT_FALSE(evaluate(width));
  EXPECT_TRUE(writtenTo(working(width)).empty());
  // A column of a node that is no parameter.
  columns[2].nodeId =
      PzDbEvalGraphShadow(drawing.graph()).addNode(pzMakeCounted<PzDbBlockLookupGrip>().get());
  // The id now names a grip, a node that exists but is of the wrong class.
  resetColumns();
  makeLink();
  // A missing node makes the evaluation return false, while a node of the wrong class makes it
  // throw. Asking the definition's action for the width column's value does not throw, although
  // the table holds the same bad column.
  EXPECT_EQ(thrownStatus([&] { (void)evaluate(width); }), Pzen::eNotThatKindOfClass);
  EXPECT_EQ(thrownStatus([&] { (void)action->lookupColumnValue(width); }), Pzen::eOk);
}

// ---------------------------------------------------------------------------
// Filing

class LookupActionFiling : public LookupAction {
protected:
  // The two records differ in every field that is filed, flags included, so a field that is
  // swapped, dropped or taken from the other column changes the text. The action belongs to no
  // graph, and its node ids 5 and 8 are plain numbers here.
  Action filled() {
    auto made = pzMakeCounted<PzDbBlockLookupAction>();
    PzArray<ColumnInfo> records = {column(5, 40, false, L"", L"UpdatedDistance"),
                                   column(8, 1, true, L"Custom", L"lookupString")};
    records[0].unkValue = 3;
    records[1].allowReverseLookup = false;
    EXPECT_EQ(made->setTableValueAndColumnsInfo(
                  2, 2, cellsOf({L"[0,10)", L"Small", L"10", L"Large"}), records),
              Pzen::eOk);
    made->setUnk1(true);
    return made;
  }
  // Taken from a new action and used as the expected start of the filled one, whose own data must
  // therefore begin only after it.
  std::string actionPart() {
    return dxfTextAs<PzDbBlockAction>(pzMakeCounted<PzDbBlockLookupAction>().get());
  }
  // The row and column counts come first, then one 302 for each cell in row order. Each column
  // opens with 303 and goes on with node id 94, type 95, unknown value 96, output flag 282,
  // unmatched value 305, reverse lookup flag 281 and property name 304. The closing 280 is the
  // flag set by setUnk1.
  static std::string tableSection() {
    return "100\nAcDbBlockLookupAction\n92\n2\n93\n2\n301\n\n302\n[0,10)\n302\nSmall\n302\n10\n"
           "302\nLarge\n"
           "303\n\n94\n5\n95\n40\n96\n3\n282\n0\n305\n\n281\n1\n304\nUpdatedDistance\n"
           "303\n\n94\n8\n95\n1\n96\n0\n282\n1\n305\nCustom\n281\n0\n304\nlookupString\n"
           "280\n1\n";
  }
};

TEST_F(LookupActionFiling, RoundTripsThroughDwgAndDxf) {
  Action filed = filled();
  const std::string written = dxfTextOf(filed.get());
  EXPECT_EQ(written, actionPart() + tableSection());
  for (PzDb::FilerType type : {PzDb::kCopyFiler, PzDb::kFileFiler, PzDb::kUndoFiler}) {
    SCOPED_TRACE(type);
    PzDbMemoryDwgFiler filer(type, &drawing.database());
    ASSERT_EQ(filed->dwgOutFields(&filer), Pzen::eOk);
    // Writing leaves the filer at its end, so it has to go back to the start before the same
    // object can be read from.
    filer.rewind();
    auto read = pzMakeCounted<PzDbBlockLookupAction>();
    EXPECT_EQ(read->dwgInFields(&filer), Pzen::eOk);
    // Comparing the DXF text covers every filed field at once and needs no comparison operator for
    // actions.
    EXPECT_EQ(dxfTextOf(read.get()), written);
  }
  auto read = pzMakeCounted<PzDbBlockLookupAction>();
  PzDbAsciiDxfFiler reader(written, &drawing.database());
  EXPECT_EQ(read->dxfInFields(&reader), Pzen::eOk);
  EXPECT_EQ(dxfTextOf(read.get()), written);
  // An empty table still files both counts, the 301 item and the closing flag, but no cells or
  // columns.
  EXPECT_EQ(dxfTextOf(pzMakeCounted<PzDbBlockLookupAction>().get()),
            actionPart() + "100\nAcDbBlockLookupAction\n92\n0\n93\n0\n301\n\n280\n0\n");
}

TEST_F(LookupActionFiling, DwgItemsAfterTheActionPart) {
  Action filed = filled();
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &drawing.database());
  ASSERT_EQ(filed->dwgOutFields(&filer), Pzen::eOk);
  // Holds the base class's part alone, which tells the cuts made further down where the lookup
  // section begins.
  PzDbMemoryDwgFiler before(PzDb::kCopyFiler, &drawing.database());
  ASSERT_EQ(filed->PzDbBlockAction::dwgOutFields(&before), Pzen::eOk);
  filer.rewind();
  (void)pzMakeCounted<PzDbBlockLookupAction>()->PzDbBlockAction::dwgInFields(&filer);
  // The base class's reader has just consumed the action part, so the next item is the row count
  // and the one after it the column count.
  EXPECT_EQ(filer.rdInt32(), 2);
  EXPECT_EQ(filer.rdInt32(), 2);
  for (const wchar_t* cell : {L"[0,10)", L"Small", L"10", L"Large"})
    EXPECT_EQ(filer.rdString(), PzString(cell));
  // The integers of every column, then the rest of every column.
  for (std::int32_t value : {5, 40, 3, 8, 1, 0})
    EXPECT_EQ(filer.rdInt32(), value);
  // For each column the order is output flag, unmatched value, reverse lookup flag and property
  // name. The last flag read, after both columns, is the action's own.
  EXPECT_FALSE(filer.rdBool());
  EXPECT_EQ(filer.rdString(), PzString());
  EXPECT_TRUE(filer.rdBool());
  EXPECT_EQ(filer.rdString(), PzString(L"UpdatedDistance"));
  EXPECT_TRUE(filer.rdBool());
  EXPECT_EQ(filer.rdString(), PzString(L"Custom"));
  EXPECT_FALSE(filer.rdBool());
  EXPECT_EQ(filer.rdString(), PzString(L"lookupString"));
  EXPECT_TRUE(filer.rdBool());
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);

  // Cut short anywhere inside the section: the reader changes nothing.
  for (const std::vector<std::uint8_t>& bytes : cutsInsideLastSection(filer, before)) {
    PzDbMemoryDwgFiler reader =
        PzDbMemoryDwgFiler::fromBytes(bytes, PzDb::kCopyFiler, &drawing.database());
    // Starts from a filled action so that a partly applied read would show as a difference from
    // the text kept below.
    Action read = filled();
    const std::string kept = dxfTextOf(read.get());
    EXPECT_NE(read->dwgInFields(&reader), Pzen::eOk);
    EXPECT_EQ(dxfTextOf(read.get()), kept);
  }
}

TEST_F(LookupActionFiling, DwgCountsNeverReadBeyondTheData) {
  struct Case {
    const char* name;
    std::int32_t rows;
    std::int32_t columns;
    int cells;
    Pzen::ErrorStatus status;
  };
  // The counts are unsigned in the action, so -1 asks for 0xFFFFFFFF rows and columns, yet only
  // two cells follow. With zero columns even 0x7FFFFFFF rows need no cells, and the read succeeds.
  const Case cases[] = {
      // The counts ask for more cells than the stream holds.
      {"huge counts", -1, -1, 2, Pzen::eFilerError},
      {"rows without columns", 0x7FFFFFFF, 0, 0, Pzen::eOk},
      {"one column, its record missing", 1, 1, 1, Pzen::eFilerError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &drawing.database());
    // A valid base part is needed first, or the read would fail before it came to the counts under
    // test.
    ASSERT_EQ(pzMakeCounted<PzDbBlockLookupAction>()->PzDbBlockAction::dwgOutFields(&filer),
              Pzen::eOk);
    filer.wrInt32(c.rows);
    filer.wrInt32(c.columns);
    for (int i = 0; i < c.cells; ++i)
      filer.wrString(L"cell");
    // The closing flag of a table without columns. In the last case it stands where the column's
    // integers should be, and the data ends too early.
    filer.wrBool(false);
    filer.rewind();
    Action read = filled();
    const std::string kept = dxfTextOf(read.get());
    EXPECT_EQ(read->dwgInFields(&filer), c.status);
    if (c.status != Pzen::eOk)
      EXPECT_EQ(dxfTextOf(read.get()), kept);
    else
      EXPECT_EQ(read->numberOfRows(), 0x7FFFFFFFu);
  }
}

TEST_F(LookupActionFiling, DxfReaderStatuses) {
  // The shared beginning up to the class's marker; each case adds its table after it, except the
  // one that tests a missing marker.
  const std::string base = actionPart() + "100\nAcDbBlockLookupAction\n";
  const std::string column = "303\n\n94\n5\n95\n40\n96\n0\n282\n0\n305\n\n281\n1\n304\nValue\n";
  struct Case {
    const char* name;
    std::string text;
    Pzen::ErrorStatus status;
    unsigned rows;
    const wchar_t* firstCell;
  };
  // The table has to follow both counts, with the expected number of cells and each column's items
  // in their fixed order. The closing 280 can be absent, as in the second case. Every refused text
  // leaves the two rows and the first cell [0,10) of the filled action.
  const Case cases[] = {
      {"the whole table", base + "92\n1\n93\n1\n301\n\n302\n[1,2]\n" + column + "280\n0\n",
       Pzen::eOk, 1, L"[1,2]"},
      {"unknown items before the table are passed over",
       base + "92\n1\n999\nx\n93\n1\n301\n\n302\n[1,2]\n" + column, Pzen::eOk, 1, L"[1,2]"},
      {"the table before its counts", base + "301\n\n92\n1\n93\n1\n302\n[1,2]\n" + column,
       Pzen::eBadDxfData, 2, L"[0,10)"},
      {"a cell short", base + "92\n2\n93\n1\n301\n\n302\n[1,2]\n" + column, Pzen::eBadDxfData, 2,
       L"[0,10)"},
      {"a column item out of place",
       base + "92\n1\n93\n1\n301\n\n302\n[1,2]\n303\n\n95\n40\n94\n5\n96\n0\n282\n0\n305\n\n281\n1"
              "\n304\nValue\n",
       Pzen::eBadDxfData, 2, L"[0,10)"},
      {"a column short", base + "92\n1\n93\n2\n301\n\n302\n[1,2]\n302\nx\n" + column,
       Pzen::eBadDxfData, 2, L"[0,10)"},
      {"counts without the table", base + "92\n3\n93\n1\n", Pzen::eBadDxfData, 2, L"[0,10)"},
      {"huge counts", base + "92\n-1\n93\n-1\n301\n\n302\nx\n", Pzen::eBadDxfData, 2, L"[0,10)"},
      {"no marker", actionPart() + "92\n1\n", Pzen::eBadDxfData, 2, L"[0,10)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Action read = filled();
    PzDbAsciiDxfFiler reader(c.text, &drawing.database());
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    // A table that was read has one row and the kept one has two, so the row count alone tells
    // which of them the action holds.
    EXPECT_EQ(read->numberOfRows(), c.rows);
    PzArray<PzString> cells;
    read->getTableValue(cells);
    // Stops the test before the access below could reach into an empty array.
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_EQ(cells[0], PzString(c.firstCell));
  }
}

} // namespace
