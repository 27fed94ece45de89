// The properties table and its grip: columns built from their elements,
// column, row and cell editing, the DWG and DXF data, the property
// "currentRow" with its selection list, the table's evaluation (a picked
// row pushed into the columns, the row the columns' values match), row
// sorting and the graph's xdata that names the table.
#include "parameters/properties_table.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/representation_link.h"
#include "framework/section_reader.h"
#include "parameters/flip_parameter.h"
#include "parameters/linear_parameter.h"
#include "parameters/point_parameter.h"
#include "parameters/polar_parameter.h"
#include "parameters/rotation_parameter.h"
#include "parameters/typed_value.h"
#include "parameters/user_parameter.h"
#include "parameters/visibility_parameter.h"
#include "parameters/xy_parameter.h"
#include "pzdb/attribute.h"
#include "pzdb/drawing_variable.h"
#include "pzdb/services.h"
#include "pzdb/symbol_table.h"
#include "pzdb/value_ex.h"

#include <algorithm>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <vector>

// The table is registered on top of the one-point parameter and the grip on top of the general
// block grip. The registered class names are part of the filed format, so changing one cuts the
// class off from existing drawings.
PZDYN_DEFINE_MEMBERS(PzDbBlockPropertiesTable, L"AcDbBlockPropertiesTable",
                     &PzDbBlock1PtParameter::desc, nullptr, 28, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKPROPERTIESTABLE", &pzdyn::pseudoConstructor<PzDbBlockPropertiesTable>)
PZDYN_DEFINE_MEMBERS(PzDbBlockPropertiesTableGrip, L"AcDbBlockPropertiesTableGrip",
                     &PzDbBlockGrip::desc, nullptr, 28, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKPROPERTIESTABLEGRIP",
                     &pzdyn::pseudoConstructor<PzDbBlockPropertiesTableGrip>)

namespace {

using Column = PzDbBlockPropertiesTable::Column;
using Row = PzDbBlockPropertiesTable::Row;
using Cells = PzArray<PzSmartPtr<PzResBuf>>;

// dxfOutFields writes this marker ahead of the section and dxfInFields hands the same text to the
// section reader, so both sides depend on the one constant.
constexpr const wchar_t* kSubclassMarker = L"AcDbBlockPropertiesTable";
// A 340 opens the run of one column. The same code may also close the run as the owner item, which
// causes no confusion because readDxfColumn takes that item itself before the section's switch
// could see it.
constexpr int kColumnItem = 340;
// A row is read with as many cells as there are columns so far, so this item has to follow the
// last column in the file.
constexpr int kRowsItem = 92;
// Stands ahead of a typed value, both in the cells of a row and in the two stored values of a
// column. A column's first short has the code 170 too, and only its position tells them apart.
constexpr int kCellItem = 170;
constexpr int kCustomPropertiesItem = 360;

// Null in gives null out, which is how a caller clears a cell or a column value.
PzSmartPtr<PzResBuf> copyOf(const PzResBuf* value) {
  return value ? value->copyItem() : nullptr;
}

/// A column for `connection` of the element `id`, its node id, angular
/// property and attribute flags taken from the element when it opens.
Column columnFor(const PzDbObjectId& id, const PzString& connection) {
  // The id and the connection are set before anything is opened, so an element that does not open,
  // or is neither a parameter nor an attribute definition, still gives a column, with the other
  // fields at their defaults.
  Column column;
  column.paramId = id;
  column.connection = connection;
  PzSmartPtr<PzDbObject> element = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
  if (const PzDbBlockParameter* parameter = PzDbBlockParameter::cast(element.get())) {
    // Evaluation finds the parameter in its graph by this node id, while paramId opens the element
    // directly.
    column.nodeId = parameter->nodeId();
    PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
    parameter->getPropertyDescription(descriptors);
    // One parameter can offer properties of different units, as the polar parameter does with its
    // distance and its angle, so only the descriptor of this very connection decides whether the
    // column is angular.
    for (const PzDbBlkParamPropertyDescriptor& descriptor : std::as_const(descriptors))
      if (descriptor.connectionName == connection) {
        column.isAngular = descriptor.unitsType == PzDbBlkParamPropertyDescriptor::kAngular;
        break;
      }
  } else if (const PzDbAttributeDefinition* definition =
                 PzDbAttributeDefinition::cast(element.get())) {
    // An attribute definition gets no node id here. Later code branches on this flag and reaches
    // the attribute through the representation link instead of the graph.
    column.isAttribute = true;
    column.constant = definition->isConstant();
  }
  return column;
}

/// Moves the item at `from` of `items` to index `to`.
template <class T> void moveItem(PzArray<T>& items, int from, int to) {
  // The item is copied first because removing it shifts its successors. `to` is the index in the
  // finished array: moving 0 to 2 in A B C D leaves B C D, and the insertion at 2 gives B C A D.
  T item = items[from];
  items.removeAt(from);
  items.insertAt(to, item);
}

// No item codes go with these values, so the order and width of every write must agree with
// readDwgColumn. A change to one without the other shifts everything filed after it.
void writeDwgColumn(PzDbDwgFiler* filer, const Column& column) {
  // A hard pointer: the column refers to its element without owning it, whereas the custom
  // properties further down are filed as owned.
  filer->wrHardPointerId(column.paramId);
  filer->wrInt16(column.unk1);
  filer->wrInt16(column.unk2);
  filer->wrString(column.unknw);
  filer->wrString(column.connection);
  // The unsigned node id travels as a signed 32-bit integer and is cast back on reading, which
  // preserves every value, even those above 2147483647.
  filer->wrInt32(static_cast<std::int32_t>(column.nodeId));
  pzdyn::dwgOutTypedValue(filer, column.unmatchedValue.get());
  pzdyn::dwgOutTypedValue(filer, column.defaultValue.get());
  // The order of this list is part of the format, and the reader goes through the same five flags
  // in the same order.
  for (bool flag :
       {column.constant, column.editable, column.removable, column.isAngular, column.isAttribute})
    filer->wrBool(flag);
  filer->wrString(column.format);
  filer->wrHardOwnershipId(column.customProperties);
}

// There is no status check between the fields. readDwg looks at the filer's status before it asks
// for a further column.
Column readDwgColumn(PzDbDwgFiler* filer) {
  Column column;
  column.paramId = filer->rdHardPointerId();
  column.unk1 = filer->rdInt16();
  column.unk2 = filer->rdInt16();
  column.unknw = filer->rdString();
  column.connection = filer->rdString();
  column.nodeId = static_cast<unsigned>(filer->rdInt32());
  column.unmatchedValue = pzdyn::dwgInTypedValue(filer);
  column.defaultValue = pzdyn::dwgInTypedValue(filer);
  for (bool* flag : {&column.constant, &column.editable, &column.removable, &column.isAngular,
                     &column.isAttribute})
    *flag = filer->rdBool();
  column.format = filer->rdString();
  column.customProperties = filer->rdHardOwnershipId();
  return column;
}

// Codes repeat inside this run and are shared with the section around it, so the reader relies on
// the exact order written here.
void writeDxfColumn(PzDbDxfFilerWrap& wrap, const Column& column) {
  wrap.wrObjectId(kColumnItem, column.paramId);
  wrap.wrInt16(170, column.unk1);
  wrap.wrInt16(171, column.unk2);
  wrap.wrString(300, column.unknw);
  wrap.wrString(301, column.connection);
  wrap.wrInt32(90, static_cast<std::int32_t>(column.nodeId));
  pzdyn::dxfOutTypedValue(&wrap, column.unmatchedValue.get());
  pzdyn::dxfOutTypedValue(&wrap, column.defaultValue.get());
  // The flags take consecutive codes in list order: constant 290, editable 291, removable 292,
  // isAngular 293 and isAttribute 294. A flag inserted in the middle would renumber those after
  // it.
  int code = 290;
  for (bool flag :
       {column.constant, column.editable, column.removable, column.isAngular, column.isAttribute})
    wrap.wrBool(code++, flag);
  wrap.wrString(302, column.format);
  wrap.wrObjectId(kCustomPropertiesItem, column.customProperties);
}

/// The items of a column after its 340 item, each of which must come in
/// the written order; false (eBadDxfData for the reader) when one does not.
/// The custom properties are taken from a 360 item, or from a 340 item as
/// older data may file them.
bool readDxfColumn(PzDbDxfFilerWrap& wrap, Column& column) {
  using pzdyn::nextRunItem;
  // The 340 that opened the run is still the current item, so its value is taken before the first
  // advance.
  column.paramId = wrap.rdObjectId();
  if (!nextRunItem(wrap, 170))
    return false;
  column.unk1 = wrap.rdInt16();
  if (!nextRunItem(wrap, 171))
    return false;
  column.unk2 = wrap.rdInt16();
  if (!nextRunItem(wrap, 300))
    return false;
  column.unknw = wrap.rdString();
  if (!nextRunItem(wrap, 301))
    return false;
  column.connection = wrap.rdString();
  if (!nextRunItem(wrap, 90))
    return false;
  column.nodeId = static_cast<unsigned>(wrap.rdInt32());
  // Each value must be introduced by its own 170 item. Since unk1 has the same code, only the
  // fixed order keeps the three apart.
  for (PzSmartPtr<PzResBuf>* value : {&column.unmatchedValue, &column.defaultValue}) {
    if (!nextRunItem(wrap, kCellItem))
      return false;
    *value = pzdyn::dxfInTypedValue(&wrap);
  }
  // Counts through 290 to 294 in step with writeDxfColumn. The first three codes also occur as
  // flags of the whole table, so they must be consumed here.
  int code = 290;
  for (bool* flag : {&column.constant, &column.editable, &column.removable, &column.isAngular,
                     &column.isAttribute}) {
    if (!nextRunItem(wrap, code++))
      return false;
    *flag = wrap.rdBool();
  }
  if (!nextRunItem(wrap, 302))
    return false;
  column.format = wrap.rdString();
  // The closing item may have either of two codes, which nextRunItem with its single expected code
  // cannot express, so the end of the section is tested here before advancing.
  if (wrap.atSubclassEnd())
    return false;
  const int owner = wrap.nextItem();
  if (owner != kCustomPropertiesItem && owner != kColumnItem)
    return false;
  // A 340 in this position is taken as the owner even if another column follows. The next 340
  // after it is the one that opens a new column.
  column.customProperties = wrap.rdObjectId();
  return true;
}

// The section as filed. It starts without columns and rows: the readers
// build both whole, so that every row holds one cell per column.
struct PropertiesTableData {
  // The single values start from what the table holds now, so a DXF section that lacks an item,
  // say the 93, keeps the table's present value for it.
  explicit PropertiesTableData(const PzDbBlockPropertiesTableImpl& impl)
      : tableName(impl.tableName), tableDescription(impl.tableDescription), unk1(impl.unk1),
        nextRowId(impl.nextRowId), mustMatch(impl.mustMatch),
        runtimeParametersOnly(impl.runtimeParametersOnly), reservedFlag(impl.reservedFlag) {}
  // Replaces columns and rows together, so the table never holds new columns with old rows. The
  // current row is no part of the filed data and stays untouched.
  void copyInto(PzDbBlockPropertiesTableImpl& impl) const {
    impl.tableName = tableName;
    impl.tableDescription = tableDescription;
    impl.unk1 = unk1;
    impl.columns = columns;
    impl.rows = rows;
    impl.nextRowId = nextRowId;
    impl.mustMatch = mustMatch;
    impl.runtimeParametersOnly = runtimeParametersOnly;
    impl.reservedFlag = reservedFlag;
  }
  // Checks the shape of what was read: a 91 item of 3 followed by only two column runs fails, and
  // so does a row whose cell count differs from the number of columns. Without a 91 item, as after
  // a DWG read, declaredColumns is still -1 and only the rows are tested.
  bool isValid() const {
    if (declaredColumns >= 0 && declaredColumns != columns.length())
      return false;
    for (const Row& row : rows)
      if (row.cells.length() != columns.length())
        return false;
    return true;
  }

  // Follows the write order of dwgOutFields. The columns have to be complete before the first row,
  // because a row is filed without a cell count of its own.
  void readDwg(PzDbDwgFiler* filer) {
    unk1 = filer->rdInt32();
    tableName = filer->rdString();
    tableDescription = filer->rdString();
    // A negative count is turned into a filer error, which also keeps both loops below from
    // running and stays on the filer for the caller to see.
    const std::int32_t columnCount = filer->rdInt32();
    if (columnCount < 0)
      filer->setFilerStatus(Pzen::eFilerError);
    // Counts bound nothing but the loops, which end at the filer's first
    // error: a count beyond the data reads no more than the data holds.
    for (std::int32_t i = 0; i < columnCount && filer->filerStatus() == Pzen::eOk; ++i)
      columns.append(readDwgColumn(filer));
    const std::int32_t rowCount = filer->rdInt32();
    for (std::int32_t i = 0; i < rowCount && filer->filerStatus() == Pzen::eOk; ++i) {
      Row row;
      // The id is read back as filed, not renumbered, so it still names the same row after a round
      // trip.
      row.rowId = filer->rdInt32();
      for (int col = 0; col < columns.length(); ++col)
        row.cells.append(pzdyn::dwgInTypedValue(filer));
      rows.append(row);
    }
    nextRowId = filer->rdInt32();
    mustMatch = filer->rdBool();
    runtimeParametersOnly = filer->rdBool();
    reservedFlag = filer->rdBool();
  }

  // Takes one item of the section. Codes such as 90, 170, 290 to 292, 300 and 301 also occur
  // inside column and row runs, but those runs consume their own items, so the switch sees only
  // the table's own. Unknown codes are passed over without an error.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 90:
      unk1 = wrap.rdInt32();
      break;
    case 91:
      // The count drives no loop: columns come from their own 340 items, and isValid compares the
      // two afterwards.
      declaredColumns = wrap.rdInt32();
      break;
    case kRowsItem:
      return readDxfRows(wrap);
    case 93:
      nextRowId = wrap.rdInt32();
      break;
    case 290:
      mustMatch = wrap.rdBool();
      break;
    case 291:
      runtimeParametersOnly = wrap.rdBool();
      break;
    case 292:
      reservedFlag = wrap.rdBool();
      break;
    case 300:
      tableName = wrap.rdString();
      break;
    case 301:
      tableDescription = wrap.rdString();
      break;
    case kColumnItem: {
      // The column is appended only after its whole run was read, so a run that breaks off leaves
      // no half-filled column behind.
      Column column;
      if (!readDxfColumn(wrap, column))
        return Pzen::eBadDxfData;
      columns.append(column);
      break;
    }
    default:
      break;
    }
    return Pzen::eOk;
  }

  /// (92 count), then per row (90 id) and one (170 + value) per column.
  Pzen::ErrorStatus readDxfRows(PzDbDxfFilerWrap& wrap) {
    // The count does drive the loop here: with a count of 2 and data for one row, the search for
    // the second 90 item fails and the read ends in eBadDxfData. A count of 0 or less gives no
    // rows.
    const std::int32_t count = wrap.rdInt32();
    // A repeated 92 item therefore replaces the earlier rows instead of adding to them.
    rows.removeAll();
    for (std::int32_t i = 0; i < count; ++i) {
      Row row;
      if (!pzdyn::nextRunItem(wrap, 90))
        return Pzen::eBadDxfData;
      row.rowId = wrap.rdInt32();
      for (int col = 0; col < columns.length(); ++col) {
        if (!pzdyn::nextRunItem(wrap, kCellItem))
          return Pzen::eBadDxfData;
        row.cells.append(pzdyn::dxfInTypedValue(&wrap));
      }
      rows.append(row);
    }
    return Pzen::eOk;
  }

  PzString tableName;
  PzString tableDescription;
  std::int32_t unk1;
  PzArray<Column> columns;
  PzArray<Row> rows;
  std::int32_t nextRowId;
  bool mustMatch;
  bool runtimeParametersOnly;
  bool reservedFlag;
  std::int32_t declaredColumns = -1; // DXF: the 91 item's count; -1 before one
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockPropertiesTable

PzDbBlockPropertiesTable::PzDbBlockPropertiesTable()
    : PzDbBlock1PtParameter(new PzDbBlockPropertiesTableImpl) {}
// The methods of this class treat their implementation as a PzDbBlockPropertiesTableImpl, so
// `impl` has to be one or be derived from it.
PzDbBlockPropertiesTable::PzDbBlockPropertiesTable(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockPropertiesTable::~PzDbBlockPropertiesTable() = default;

namespace {

/// The column `col` of `table` for reading (read access), or null.
const Column* readColumn(const PzDbBlockPropertiesTable* table, int col) {
  // Access is checked before the range, so an object that is not open for reading is reported even
  // for a column that does not exist.
  table->assertReadEnabled();
  const PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(table);
  return impl->hasColumn(col) ? &impl->columns[col] : nullptr;
}

/// The column `col` of `table` for writing (write access), or null.
Column* writeColumn(PzDbBlockPropertiesTable* table, int col) {
  // The pointer handed back goes into the columns array. It is meant for immediate use, since
  // inserting, removing or moving a column leaves it stale.
  table->assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(table);
  return impl->hasColumn(col) ? &impl->columns[col] : nullptr;
}

// A missing column answers a value-initialised T: false, 0, an empty text, a null id or a null
// pointer. The getters built on this cannot tell such an answer from a stored one, so a caller
// that needs to know compares with numberOfColumns first.
template <class T> T fieldOf(const Column* column, T Column::*field) {
  return column ? column->*field : T();
}

} // namespace

bool PzDbBlockPropertiesTable::constant(int col) const {
  return fieldOf(readColumn(this, col), &Column::constant);
}
bool PzDbBlockPropertiesTable::editable(int col) const {
  return fieldOf(readColumn(this, col), &Column::editable);
}
bool PzDbBlockPropertiesTable::removable(int col) const {
  return fieldOf(readColumn(this, col), &Column::removable);
}
bool PzDbBlockPropertiesTable::isAngular(int col) const {
  return fieldOf(readColumn(this, col), &Column::isAngular);
}
bool PzDbBlockPropertiesTable::isAttribute(int col) const {
  return fieldOf(readColumn(this, col), &Column::isAttribute);
}

namespace {

// The flag setters report a missing column as eIndexOutOfRange, while setField below passes over
// it silently because its callers return nothing.
Pzen::ErrorStatus setFlag(PzDbBlockPropertiesTable* table, int col, bool Column::*flag,
                          bool value) {
  Column* column = writeColumn(table, col);
  if (!column)
    return Pzen::eIndexOutOfRange;
  column->*flag = value;
  return Pzen::eOk;
}

// T is deduced from both the member pointer and the value, so the two types must agree exactly; a
// value of a merely convertible type does not compile.
template <class T>
void setField(PzDbBlockPropertiesTable* table, int col, T Column::*field, const T& value) {
  if (Column* column = writeColumn(table, col))
    column->*field = value;
}

} // namespace

Pzen::ErrorStatus PzDbBlockPropertiesTable::setConstant(int col, bool constant) {
  return setFlag(this, col, &Column::constant, constant);
}
Pzen::ErrorStatus PzDbBlockPropertiesTable::setEditable(int col, bool editable) {
  return setFlag(this, col, &Column::editable, editable);
}
Pzen::ErrorStatus PzDbBlockPropertiesTable::setRemovable(int col, bool removable) {
  return setFlag(this, col, &Column::removable, removable);
}

std::int16_t PzDbBlockPropertiesTable::getUnk1(int col) const {
  return fieldOf(readColumn(this, col), &Column::unk1);
}

// Does not share setFlag, because a missing column is answered with eInvalidInput here.
Pzen::ErrorStatus PzDbBlockPropertiesTable::setUnk1(int col, std::int16_t unk1) {
  Column* column = writeColumn(this, col);
  if (!column)
    return Pzen::eInvalidInput;
  column->unk1 = unk1;
  return Pzen::eOk;
}

PzString PzDbBlockPropertiesTable::unknw(int col) const {
  return fieldOf(readColumn(this, col), &Column::unknw);
}
void PzDbBlockPropertiesTable::setUnknw(int col, const PzString& text) {
  setField(this, col, &Column::unknw, text);
}
PzString PzDbBlockPropertiesTable::connection(int col) const {
  return fieldOf(readColumn(this, col), &Column::connection);
}
// Replaces the text alone. The angular flag that columnFor derived from the earlier connection
// keeps its value.
void PzDbBlockPropertiesTable::setConnection(int col, const PzString& connection) {
  setField(this, col, &Column::connection, connection);
}
PzString PzDbBlockPropertiesTable::format(int col) const {
  return fieldOf(readColumn(this, col), &Column::format);
}
void PzDbBlockPropertiesTable::setFormat(int col, const PzString& format) {
  setField(this, col, &Column::format, format);
}
// Hands out the column's own smart pointer, whereas getCellValue copies the item. Null means
// either no value or no such column.
PzSmartPtr<PzResBuf> PzDbBlockPropertiesTable::unmatchedValue(int col) const {
  return fieldOf(readColumn(this, col), &Column::unmatchedValue);
}
PzSmartPtr<PzResBuf> PzDbBlockPropertiesTable::defaultValue(int col) const {
  return fieldOf(readColumn(this, col), &Column::defaultValue);
}
// The value is kept as a copy. applyRow gives it to the column whenever the row it is asked to
// apply does not exist, such as -1 after a failed match.
void PzDbBlockPropertiesTable::setUnmatchedValue(int col, const PzResBuf* value) {
  setField(this, col, &Column::unmatchedValue, copyOf(value));
}
void PzDbBlockPropertiesTable::setDefaultValue(int col, const PzResBuf* value) {
  setField(this, col, &Column::defaultValue, copyOf(value));
}
PzDbObjectId PzDbBlockPropertiesTable::customProperties(int col) const {
  return fieldOf(readColumn(this, col), &Column::customProperties);
}
void PzDbBlockPropertiesTable::setCustomProperties(int col, const PzDbObjectId& id) {
  setField(this, col, &Column::customProperties, id);
}

// For a column out of range both arguments keep what the caller put into them, so they should be
// initialised before the call.
void PzDbBlockPropertiesTable::getColumnParam(int col, PzDbObjectId& id, unsigned& nodeId) const {
  if (const Column* column = readColumn(this, col)) {
    id = column->paramId;
    nodeId = column->nodeId;
  }
}

// Redirects the column to another element without looking at that element. The connection and the
// flags remain those of the column as it was.
void PzDbBlockPropertiesTable::setColumnParam(int col, const PzDbObjectId& id,
                                              const unsigned& nodeId) {
  if (Column* column = writeColumn(this, col)) {
    column->paramId = id;
    column->nodeId = nodeId;
  }
}

// Opens the element on every call, so a renamed parameter shows at once. User parameters are asked
// first because they are block parameters as well and would otherwise answer name() instead of
// their variable's name. An element that does not open gives an empty text.
PzString PzDbBlockPropertiesTable::getColumnName(int col) const {
  const Column* column = readColumn(this, col);
  if (!column)
    return PzString();
  PzSmartPtr<PzDbObject> element = PzDbObjectIdImpl::openObject(column->paramId, PzDb::kForRead);
  if (const auto* user = PzDbBlockUserParameter::cast(element.get()))
    return user->userVarName();
  if (const auto* parameter = PzDbBlockParameter::cast(element.get()))
    return parameter->name();
  if (const auto* definition = PzDbAttributeDefinition::cast(element.get()))
    return definition->tag();
  return PzString();
}

namespace {

/// The cell at `col`, `row` of `impl`, or null out of range.
template <class Impl> auto* cellOf(Impl* impl, int col, int row) {
  using Cell =
      std::conditional_t<std::is_const_v<Impl>, const PzSmartPtr<PzResBuf>, PzSmartPtr<PzResBuf>>;
  // The row's own length is not checked, because every row is kept at one cell per column. A null
  // result means there is no such cell, while a pointer to a null smart pointer means a cell
  // without a value; callers have to keep the two apart.
  if (!impl->hasColumn(col) || !impl->hasRow(row))
    return static_cast<Cell*>(nullptr);
  return &impl->rows[row].cells[col];
}

} // namespace

Pzen::ErrorStatus PzDbBlockPropertiesTable::getCellValue(int col, int row,
                                                         PzSmartPtr<PzResBuf>& value) const {
  assertReadEnabled();
  const auto* cell = cellOf(implOf<PzDbBlockPropertiesTableImpl>(this), col, row);
  // A cell without a value is answered like one out of range, and `value` keeps what it held.
  if (!cell || !*cell)
    return Pzen::eIndexOutOfRange;
  value = (*cell)->copyItem();
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbBlockPropertiesTable::getCellValueString(int col, int row,
                                                               PzString& text) const {
  assertReadEnabled();
  const PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  const auto* cell = cellOf(impl, col, row);
  // Only a cell that does not exist is an error here. One without a value goes on to the formatter
  // as null, unlike in getCellValue.
  if (!cell)
    return Pzen::eIndexOutOfRange;
  PzValueEx value;
  value.setEx(cell->get());
  // The column's format overrides the value's own only when it is not empty.
  const PzString& format = impl->columns[col].format;
  if (!format.isEmpty())
    value.setFormat(format);
  text = value.formatEx(database());
  return Pzen::eOk;
}

// A null value empties the cell. In a parameter column other than a text user parameter's, one
// such cell makes rowsAreComplete fail, and the table then stops offering its current row
// property.
Pzen::ErrorStatus PzDbBlockPropertiesTable::setCellValue(int col, int row, const PzResBuf* value) {
  assertWriteEnabled();
  auto* cell = cellOf(implOf<PzDbBlockPropertiesTableImpl>(this), col, row);
  if (!cell)
    return Pzen::eInvalidInput;
  *cell = copyOf(value);
  return Pzen::eOk;
}

int PzDbBlockPropertiesTable::numberOfColumns() const {
  assertReadEnabled();
  return implOf<PzDbBlockPropertiesTableImpl>(this)->columns.length();
}
int PzDbBlockPropertiesTable::numberOfRows() const {
  assertReadEnabled();
  return implOf<PzDbBlockPropertiesTableImpl>(this)->rows.length();
}
PzString PzDbBlockPropertiesTable::tableName() const {
  assertReadEnabled();
  return implOf<PzDbBlockPropertiesTableImpl>(this)->tableName;
}
void PzDbBlockPropertiesTable::setTableName(const PzString& name) {
  assertWriteEnabled();
  implOf<PzDbBlockPropertiesTableImpl>(this)->tableName = name;
}
PzString PzDbBlockPropertiesTable::tableDescription() const {
  assertReadEnabled();
  return implOf<PzDbBlockPropertiesTableImpl>(this)->tableDescription;
}
void PzDbBlockPropertiesTable::setTableDescription(const PzString& description) {
  assertWriteEnabled();
  implOf<PzDbBlockPropertiesTableImpl>(this)->tableDescription = description;
}
int PzDbBlockPropertiesTable::getUnk1() const {
  assertReadEnabled();
  return implOf<PzDbBlockPropertiesTableImpl>(this)->unk1;
}
void PzDbBlockPropertiesTable::setUnk1(int unk1) {
  assertWriteEnabled();
  implOf<PzDbBlockPropertiesTableImpl>(this)->unk1 = unk1;
}
bool PzDbBlockPropertiesTable::mustMatch() const {
  assertReadEnabled();
  return implOf<PzDbBlockPropertiesTableImpl>(this)->mustMatch;
}
void PzDbBlockPropertiesTable::setMustMatch(bool mustMatch) {
  assertWriteEnabled();
  implOf<PzDbBlockPropertiesTableImpl>(this)->mustMatch = mustMatch;
}
bool PzDbBlockPropertiesTable::runtimeParametersOnly() const {
  assertReadEnabled();
  return implOf<PzDbBlockPropertiesTableImpl>(this)->runtimeParametersOnly;
}
void PzDbBlockPropertiesTable::setRuntimeParametersOnly(bool runtimeOnly) {
  assertWriteEnabled();
  implOf<PzDbBlockPropertiesTableImpl>(this)->runtimeParametersOnly = runtimeOnly;
}

// An id stays with its row when rows are moved or sorted, while the index changes, so a reference
// to a row that has to last should keep the id.
int PzDbBlockPropertiesTable::idOfRow(int index) const {
  assertReadEnabled();
  const PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  return impl->hasRow(index) ? impl->rows[index].rowId : -1;
}

// The reverse of idOfRow, by linear search; -1 when no row has the id.
int PzDbBlockPropertiesTable::indexOfRow(int rowId) const {
  assertReadEnabled();
  const PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  for (int i = 0; i < impl->rows.length(); ++i)
    if (impl->rows[i].rowId == rowId)
      return i;
  return -1;
}

// The new column goes after the last one. In a table without columns the argument becomes 0 - 1 =
// -1, which insertColumn takes as the front.
void PzDbBlockPropertiesTable::appendColumn(const PzDbObjectId& id, const PzString& connection) {
  assertWriteEnabled();
  insertColumn(id, connection, implOf<PzDbBlockPropertiesTableImpl>(this)->columns.length() - 1);
}

void PzDbBlockPropertiesTable::insertColumn(const PzDbObjectId& id, const PzString& connection,
                                            int after) {
  assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  // -1 puts the column first and length - 1 puts it last; anything else is ignored without a
  // report.
  if (after < -1 || after >= impl->columns.length())
    return;
  // Built before the table is touched, because it opens the element and asks it for its
  // properties.
  const Column column = columnFor(id, connection);
  impl->columns.insertAt(after + 1, column);
  // Each row gets an empty cell at the same index, which keeps one cell per column.
  for (Row& row : impl->rows)
    row.cells.insertAt(after + 1, nullptr);
}

void PzDbBlockPropertiesTable::removeColumn(int col) {
  assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  if (!impl->hasColumn(col))
    return;
  impl->columns.removeAt(col);
  // The cell has to go at the same index in every row, or the later cells would slide under the
  // wrong columns.
  for (Row& row : impl->rows)
    row.cells.removeAt(col);
}

void PzDbBlockPropertiesTable::moveColumn(int from, int to) {
  assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  if (!impl->hasColumn(from) || !impl->hasColumn(to) || from == to)
    return;
  // The columns and the cells of each row are moved with the same pair of indexes, so the cell at
  // an index still belongs to the column at that index.
  moveItem(impl->columns, from, to);
  for (Row& row : impl->rows)
    moveItem(row.cells, from, to);
}

void PzDbBlockPropertiesTable::appendRow() {
  assertWriteEnabled();
  // In a table without rows this passes -1, which insertRow takes as the front.
  insertRow(implOf<PzDbBlockPropertiesTableImpl>(this)->rows.length() - 1);
}

void PzDbBlockPropertiesTable::insertRow(int after) {
  assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  if (after < -1 || after >= impl->rows.length())
    return;
  Row row;
  // Ids come from a counter and not from the index, and removing a row does not give its id back.
  // With ids 0, 1 and 2, removing the middle row and adding another gives 0, 2 and 3.
  row.rowId = impl->nextRowId++;
  // The row is sized to the columns before it enters the table, since cellOf indexes the cells
  // without looking at the row's length.
  row.cells.setLogicalLength(impl->columns.length());
  impl->rows.insertAt(after + 1, row);
}

void PzDbBlockPropertiesTable::removeRow(int index) {
  assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  if (impl->hasRow(index))
    impl->rows.removeAt(index);
}

void PzDbBlockPropertiesTable::removeAllRow() {
  assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  impl->rows.removeAll();
  // With no rows left no id is in use, so numbering can start again at 0.
  impl->nextRowId = 0;
}

void PzDbBlockPropertiesTable::moveRow(int from, int to) {
  assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  // The whole row moves, its id together with its cells.
  if (impl->hasRow(from) && impl->hasRow(to) && from != to)
    moveItem(impl->rows, from, to);
}

int PzDbBlockPropertiesTable::getDefaultActiveRow() const {
  return -1;
}

void PzDbBlockPropertiesTable::setDefaultActiveRow(int) {}

bool PzDbBlockPropertiesTable::disabledInDrawingEditor() const {
  return false;
}

void PzDbBlockPropertiesTable::tableAudit(PzArray<PzDbBPTAuditError>&) {
  assertWriteEnabled();
}

// The base class writes first, and its failure ends the call before anything of this section is
// written. From there on the order is the format, and PropertiesTableData::readDwg must follow it
// item by item.
Pzen::ErrorStatus PzDbBlockPropertiesTable::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbBlock1PtParameter::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  filer->wrInt32(impl->unk1);
  filer->wrString(impl->tableName);
  filer->wrString(impl->tableDescription);
  filer->wrInt32(impl->columns.length());
  for (const Column& column : impl->columns)
    writeDwgColumn(filer, column);
  filer->wrInt32(impl->rows.length());
  for (const Row& row : impl->rows) {
    filer->wrInt32(row.rowId);
    // Runs over the columns, not over the row's cells, and writes an empty value where a cell is
    // lacking. The reader takes one value per column and would lose its place otherwise.
    for (int col = 0; col < impl->columns.length(); ++col)
      pzdyn::dwgOutTypedValue(filer, col < row.cells.length() ? row.cells[col].get() : nullptr);
  }
  filer->wrInt32(impl->nextRowId);
  filer->wrBool(impl->mustMatch);
  filer->wrBool(impl->runtimeParametersOnly);
  filer->wrBool(impl->reservedFlag);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbBlockPropertiesTable::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbBlock1PtParameter::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // PropertiesTableData supplies the reading, the shape check and the copy into the
  // implementation, so the table itself is not the target of the single reads.
  return pzdyn::readDwgSection<PropertiesTableData>(filer,
                                                    *implOf<PzDbBlockPropertiesTableImpl>(this));
}

Pzen::ErrorStatus PzDbBlockPropertiesTable::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbBlock1PtParameter::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  PzDbDxfFilerWrap wrap(filer);
  wrap.wrSubclassMarker(kSubclassMarker);
  wrap.wrInt32(90, impl->unk1);
  wrap.wrString(300, impl->tableName);
  wrap.wrString(301, impl->tableDescription);
  // Lets the reader's isValid compare the announced number with the column runs it found.
  wrap.wrInt32(91, impl->columns.length());
  for (const Column& column : impl->columns)
    writeDxfColumn(wrap, column);
  // Must stay behind the columns, because the reader takes the number of cells per row from the
  // columns it already has.
  wrap.wrInt32(kRowsItem, impl->rows.length());
  for (const Row& row : impl->rows) {
    // Shares the code 90 with unk1 and with a column's node id; inside the rows its position after
    // the 92 item, or after the previous row's last cell, identifies it.
    wrap.wrInt32(90, row.rowId);
    for (int col = 0; col < impl->columns.length(); ++col)
      pzdyn::dxfOutTypedValue(&wrap, col < row.cells.length() ? row.cells[col].get() : nullptr);
  }
  wrap.wrInt32(93, impl->nextRowId);
  wrap.wrBool(290, impl->mustMatch);
  wrap.wrBool(291, impl->runtimeParametersOnly);
  wrap.wrBool(292, impl->reservedFlag);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbBlockPropertiesTable::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbBlock1PtParameter::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // The column and row runs are taken by PropertiesTableData::readDxfItem, which gets the
  // section's items one at a time with their codes.
  return pzdyn::readDxfSection<PropertiesTableData>(filer, kSubclassMarker,
                                                    *implOf<PzDbBlockPropertiesTableImpl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockPropertiesTableImpl

PzDbBlockPropertiesTableImpl::PzDbBlockPropertiesTableImpl() = default;
PzDbBlockPropertiesTableImpl::~PzDbBlockPropertiesTableImpl() = default;

bool PzDbBlockPropertiesTableImpl::historyRequired() const {
  return true;
}

// Two columns can share a node, for instance the distance and the angle of one polar parameter;
// the first of them is answered.
int PzDbBlockPropertiesTableImpl::columnOfNode(unsigned node) const {
  for (int i = 0; i < columns.length(); ++i)
    if (columns[i].nodeId == node)
      return i;
  return -1;
}

// ---------------------------------------------------------------------------
// Rows, matching and evaluation

namespace {

// The one property the table offers. It is compared without regard to case, unlike the connections
// of the columns.
constexpr const wchar_t* kCurrentRowConnection = L"currentRow";
// The xdata is written and looked up under this name, so drawings that already have it depend on
// the text staying the same.
constexpr const wchar_t* kGraphNodeIdApp = L"AcadBPTGraphNodeId";
// Type of the row index in both directions: getPropertyValue answers it, and setPropertyValue
// refuses a value of any other type.
constexpr int kRowType = 70;
// Both ends of a selection list have this type, and the value -1 or -2 tells the start from the
// end.
constexpr int kListMarkerType = 1070;
constexpr std::int16_t kListStart = -1;
constexpr std::int16_t kListEnd = -2;
constexpr std::int16_t kTextUserParameter = 5;
constexpr std::int16_t kAngleUserParameter = 4;

// Column index -> the value a column has now (an absent entry: no value).
using ValueMap = std::map<int, PzSmartPtr<PzResBuf>>;
// Columns that take no part in matching.
using ExcludedSet = std::set<int>;

// Reads the type of the item directly, so callers must rule out null first.
bool isTextValue(const PzResBuf* value) {
  const PzDxfCode::Type kind = PzDxfCode::_getType(value->restype());
  return kind == PzDxfCode::kName || kind == PzDxfCode::kString;
}

/// The cell of `row` in column `col`; null outside the table or without value.
const PzResBuf* cellAt(const PzDbBlockPropertiesTableImpl& impl, int row, int col) {
  // Bounds the column by the row's own cells and folds "no such cell" and "no value" into null,
  // which suits comparison and application. Editing uses cellOf, which keeps them apart.
  if (!impl.hasRow(row) || col < 0 || col >= impl.rows[row].cells.length())
    return nullptr;
  return impl.rows[row].cells[col].get();
}

bool isTextUserParameter(const PzDbObjectId& id) {
  PzSmartPtr<PzDbObject> element = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
  const auto* user = PzDbBlockUserParameter::cast(element.get());
  return user && user->userParameterType() == kTextUserParameter;
}

/// Whether every cell of a parameter column holds a value: a cell without
/// one, or with an empty text, is allowed only in a text user parameter's
/// column.
bool rowsAreComplete(const PzDbBlockPropertiesTableImpl& impl) {
  // One empty cell anywhere decides the answer for the whole table, while a table without rows
  // counts as complete.
  for (int row = 0; row < impl.rows.length(); ++row)
    for (int col = 0; col < impl.columns.length(); ++col) {
      const PzResBuf* cell = cellAt(impl, row, col);
      const bool empty = !cell || (isTextValue(cell) && cell->getString().isEmpty());
      // The element is opened last, only for an empty cell of a column that is no attribute, since
      // opening is the costly part of the test.
      if (empty && !impl.columns[col].isAttribute &&
          !isTextUserParameter(impl.columns[col].paramId))
        return false;
    }
  return true;
}

// The display name a column's element gives its property, by which a
// selection list names the column.
std::optional<PzString> displayNameOf(const PzDbObject* element, const PzString& connection) {
  // The user parameter, the point and the other kinds each name their property differently, so
  // every kind has its own branch. No value means the element is of no known kind, whereas an
  // empty label is still a name and can be matched by an empty name in a list.
  if (const auto* user = PzDbBlockUserParameter::cast(element))
    return user->userVarName();
  if (const auto* point = PzDbBlockPointParameter::cast(element)) {
    // "Position1 X" for "UpdatedX": the name and the connection's axis.
    const PzString axis =
        connection.isEmpty() ? PzString() : PzString(connection.c_str() + connection.length() - 1);
    return point->positionName() + PzString(L" ") + axis;
  }
  if (const auto* linear = PzDbBlockLinearParameter::cast(element))
    return linear->distanceName();
  // Any connection other than "UpdatedDistance" is taken for the angle.
  if (const auto* polar = PzDbBlockPolarParameter::cast(element))
    return connection == PzString(L"UpdatedDistance") ? polar->getLabel() : polar->getAngleLabel();
  if (const auto* xy = PzDbBlockXYParameter::cast(element))
    return connection == PzString(L"UpdatedDistanceX") ? xy->getXLabel() : xy->getYLabel();
  if (const auto* rotation = PzDbBlockRotationParameter::cast(element))
    return rotation->angleName();
  if (const auto* flip = PzDbBlockFlipParameter::cast(element))
    return flip->flipLabel();
  if (const auto* visibility = PzDbBlockVisibilityParameter::cast(element))
    return visibility->visibilityName();
  if (const auto* definition = PzDbAttributeDefinition::cast(element))
    return definition->tag();
  return std::nullopt;
}

/// The index of the first column whose element displays `name`; -1 when
/// none does. Columns whose element does not open or names no property are
/// passed over, so every answer is a true column index.
int columnDisplaying(const PzDbBlockPropertiesTableImpl& impl, const PzString& name) {
  for (int col = 0; col < impl.columns.length(); ++col) {
    const Column& column = impl.columns[col];
    PzSmartPtr<PzDbObject> element = PzDbObjectIdImpl::openObject(column.paramId, PzDb::kForRead);
    if (!element)
      continue;
    std::optional<PzString> shown = displayNameOf(element.get(), column.connection);
    if (shown && *shown == name)
      return col;
  }
  return -1;
}

// One group of a selection list: the name a column displays and the value
// asked of it.
struct SelectionGroup {
  PzString name;
  // Not owned: it points into the chain given to setPropertyValue, so a group is usable only as
  // long as that chain lives.
  const PzResBuf* value;
};

/// The groups after a (1070 -1) item, up to a (1070 -2) item or the end of
/// the chain; none when the list is malformed.
std::optional<std::vector<SelectionGroup>> parseRowSelectionList(const PzResBuf* item) {
  // A group is three items: a 1071, a 300 with the name and the value itself. The chain (1071
  // 0)(300 "Width")(40 25.0)(1070 -2) gives one group, "Width" with 25.0; the number in the 1071
  // item is not looked at.
  std::vector<SelectionGroup> groups;
  for (; item; item = item->nextRb()) {
    if (item->restype() == kListMarkerType && item->getInt16() == kListEnd)
      break;
    const PzResBuf* name = item->nextRb();
    // All three items must be there, so a chain that stops after the name is malformed. An end
    // marker right at the start is different: it gives an empty list, not a missing one.
    if (item->restype() != 1071 || !name || name->restype() != 300 || !name->nextRb())
      return std::nullopt;
    // Steps onto the value, so the loop's own advance lands on the next group.
    item = name->nextRb();
    groups.push_back({name->getString(), item});
  }
  return groups;
}

/// Whether `cell` holds the value a selection list asks of a column: texts
/// exactly, numbers of any kind within 1e-10, an angle column's value given
/// in degrees.
bool cellHoldsSelection(const PzResBuf* cell, const PzResBuf* asked, const Column& column) {
  double degrees = 0.0;
  // The connection decides here, not the column's angular flag. An asked 90 becomes about 1.5708
  // before it meets the cell, and a value that cannot be read as a number falls through to the
  // plain comparison.
  if (column.connection == PzString(L"UpdatedAngle") &&
      pzdyn::typedValueAsDouble(asked, PzDxfCode::_getType(asked->restype()), degrees)) {
    PzSmartPtr<PzResBuf> radians = PzResBuf::newRb(40, degrees * std::numbers::pi / 180.0);
    return pzdyn::typedValuesEqual(cell, radians.get());
  }
  return pzdyn::typedValuesEqual(cell, asked);
}

/// The one row the selection groups leave, or -1: the first group picks
/// the candidates, every later one drops those whose cell differs. A group
/// whose name no column shows changes nothing, so a first group of that
/// kind leaves no candidates.
int rowOfSelection(const PzDbBlockPropertiesTableImpl& impl,
                   const std::vector<SelectionGroup>& groups) {
  // If rows 0 and 2 hold the first group's value and only row 2 the second's, the candidates go
  // from 0 and 2 to 2, and 2 is the answer. When none or several remain, the choice is not unique
  // and the answer is -1.
  std::vector<int> candidates;
  for (std::size_t position = 0; position < groups.size(); ++position) {
    const SelectionGroup& group = groups[position];
    const int col = columnDisplaying(impl, group.name);
    if (col < 0)
      continue;
    auto holds = [&](int row) {
      return cellHoldsSelection(cellAt(impl, row, col), group.value, impl.columns[col]);
    };
    // Tests the position in the list, not whether candidates exist, so a later group can only
    // narrow the choice and never refill it.
    if (position == 0) {
      for (int row = 0; row < impl.rows.length(); ++row)
        if (holds(row))
          candidates.push_back(row);
    } else {
      std::erase_if(candidates, [&](int row) { return !holds(row); });
    }
  }
  return candidates.size() == 1 ? candidates.front() : -1;
}

/// The first row whose cells equal the value map in every column not
/// excluded (a column without entry compares with no value); -1 when none
/// does or every column is excluded.
int matchRow(const PzDbBlockPropertiesTableImpl& impl, const ExcludedSet& excluded,
             const ValueMap& values) {
  // Without this test a table whose columns are all excluded, or one without columns, would match
  // its first row, because nothing would be compared.
  if (static_cast<int>(excluded.size()) >= impl.columns.length())
    return -1;
  for (int row = 0; row < impl.rows.length(); ++row) {
    bool matches = true;
    for (int col = 0; col < impl.columns.length() && matches; ++col) {
      // An excluded column is ignored, while a column that is merely absent from the map still has
      // to agree with "no value". Callers must choose between the two on purpose.
      if (excluded.count(col))
        continue;
      auto entry = values.find(col);
      matches = pzdyn::typedValuesEqual(cellAt(impl, row, col),
                                        entry == values.end() ? nullptr : entry->second.get());
    }
    if (matches)
      return row;
  }
  return -1;
}

/// The parameter of a column's node in `graph`: null when the graph has no
/// such node, PzError_NotThatKindOfClass when the node is no parameter.
PzSmartPtr<PzDbBlockParameter> columnParameter(PzDbEvalGraph* graph, const Column& column,
                                               PzDb::OpenMode mode) {
  if (!graph)
    return nullptr;
  // Looked up by node id instead of paramId, so the parameter comes from the graph being
  // evaluated.
  return PzSmartPtr<PzDbBlockParameter>(PzDbEvalGraphShadow(graph).getNode(column.nodeId, mode));
}

/// The reference's attribute that stands for an attribute column's
/// definition, through its copy in the shown block; null when the
/// definition has a copy but no attribute. With `required`, a definition
/// without a copy raises PzError(eIndexOutOfRange); else it answers null.
PzSmartPtr<PzDbAttribute> columnAttribute(PzDbRepresentationLink* link, const Column& column,
                                          bool required) {
  if (!link)
    return nullptr;
  PzArray<PzSmartPtr<PzDbEntity>> copies;
  if (!link->getRepresentationEntities(PzArray<PzDbObjectId>{column.paramId}, copies, true))
    return nullptr;
  // applyRow asks with `required` because it is about to write the attribute. matchCurrentValues
  // asks without it and leaves such a column out of the comparison.
  if (copies.isEmpty()) {
    if (required)
      throw PzError(Pzen::eIndexOutOfRange);
    return nullptr;
  }
  auto* definition = PzDbAttributeDefinition::cast(copies[0].get());
  return definition ? link->getAttribute(definition) : nullptr;
}

/// Writes the row `row` (the unmatched values when it names no row) into
/// every column but those of `skip`: parameters through their property,
/// attributes as their text.
void applyRow(const PzDbBlockPropertiesTableImpl& impl, int row, PzDbEvalGraph* graph,
              PzDbRepresentationLink* link, const ValueMap* skip) {
  for (int col = 0; col < impl.columns.length(); ++col) {
    const Column& column = impl.columns[col];
    // hasRow is false for -1, so a failed match sends the unmatched values to the columns.
    const PzResBuf* value = impl.hasRow(row) ? cellAt(impl, row, col) : column.unmatchedValue.get();
    if (column.isAttribute) {
      // Without a link there is no reference whose attribute could be written.
      if (!link)
        continue;
      // No value clears the attribute's text, and a text replaces it. A value of another type
      // leaves the attribute as it is.
      PzSmartPtr<PzDbAttribute> attribute = columnAttribute(link, column, true);
      if (attribute && !value)
        attribute->setTextString(PzString());
      else if (attribute && isTextValue(value))
        attribute->setTextString(value->getString());
      continue;
    }
    // Only the presence of the key counts, so a column entered with a null value is skipped as
    // well. Attribute columns never get here and are written regardless of `skip`.
    if (skip && skip->count(col))
      continue;
    // The result is dropped deliberately: a parameter that refuses its value does not keep the
    // remaining columns from getting theirs.
    if (PzSmartPtr<PzDbBlockParameter> parameter = columnParameter(graph, column, PzDb::kForWrite))
      (void)parameter->setPropertyValue(column.connection, value);
  }
}

/// Whether a user parameter column takes part in matching: it holds a value
/// that is not an empty text, and its variable, when it answers the
/// constraint protocol, gives a value.
bool userColumnIsComparable(const PzDbBlockUserParameter* user, const PzDbEvalGraph* graph) {
  PzSmartPtr<PzResBuf> stored = user->unkValue();
  // Having no stored value or an empty text settles the matter before the variable is opened.
  if (!stored || (stored->restype() == 1 && stored->getString().isEmpty()))
    return false;
  PzSmartPtr<PzDbObject> variable =
      PzDbObjectIdImpl::openObject(user->assocVarId(), PzDb::kForRead);
  auto* extension =
      variable
          ? PzDbConstraintsInterfacePE::cast(variable->queryX(PzDbConstraintsInterfacePE::desc()))
          : nullptr;
  // Without the protocol there is nothing more to ask, and the stored value alone makes the column
  // comparable.
  if (!extension)
    return true;
  const PzDbObjectId owner = graph ? implOf<PzDbEvalGraphImpl>(graph)->ownerBlock : PzDbObjectId();
  // The buffer only receives the answer. What counts is whether the variable can give a value at
  // all, so the content is not read.
  PzSmartPtr<PzResBuf> asked = PzResBuf::newRb(5000);
  return extension->getVariableValue(variable.get(), owner, asked.get()) == Pzen::eOk;
}

/// The present value of a parameter column; an angle user parameter's
/// degrees turned back into radians (a real). Null for no value.
PzSmartPtr<PzResBuf> presentValueOf(const PzDbBlockParameter* parameter, const Column& column) {
  PzSmartPtr<PzResBuf> value = parameter->getPropertyValue(column.connection);
  const auto* user = PzDbBlockUserParameter::cast(parameter);
  // Values of other parameters pass unchanged. Only an angle user parameter needs converting, so
  // that its 180 degrees compare as about 3.14159 with a cell in radians.
  if (!value || !user || user->userParameterType() != kAngleUserParameter)
    return value;
  double degrees = 0.0;
  // A value that is no number counts as no value; the caller then keeps the column in the
  // comparison instead of excluding it.
  if (!pzdyn::typedValueAsDouble(value.get(), PzDxfCode::_getType(value->restype()), degrees))
    return nullptr;
  return PzResBuf::newRb(40, degrees * std::numbers::pi / 180.0);
}

/// The row the present values of the columns match: attributes by their
/// text, parameters by their property value. Columns whose value cannot be
/// read take no part.
int matchCurrentValues(const PzDbBlockPropertiesTableImpl& impl, PzDbEvalGraph* graph,
                       PzDbRepresentationLink* link) {
  ValueMap values;
  ExcludedSet excluded;
  for (int col = 0; col < impl.columns.length(); ++col) {
    const Column& column = impl.columns[col];
    if (column.isAttribute) {
      // A reference without this attribute, or no reference at all, excludes the column, so the
      // row is found by the remaining ones.
      if (PzSmartPtr<PzDbAttribute> attribute = columnAttribute(link, column, false))
        values[col] = PzResBuf::newRb(1, PzDbEntityUtilities::textString(attribute.get()));
      else
        excluded.insert(col);
      continue;
    }
    PzSmartPtr<PzDbBlockParameter> parameter = columnParameter(graph, column, PzDb::kForRead);
    const auto* user = PzDbBlockUserParameter::cast(parameter.get());
    // A missing node and a user parameter that cannot be compared are treated alike: the column
    // has no say in the match.
    if (!parameter || (user && !userColumnIsComparable(user, graph))) {
      excluded.insert(col);
      continue;
    }
    // When the parameter gives no value, the column enters neither the map nor the excluded set,
    // so only a row whose cell compares equal to "no value" can match.
    if (PzSmartPtr<PzResBuf> value = presentValueOf(parameter.get(), column))
      values[col] = value;
  }
  return matchRow(impl, excluded, values);
}

/// The graph's xdata naming the table `nodeId`, or (with 0) naming none.
void writeGraphNodeId(PzDbEvalGraph* graph, unsigned nodeId) {
  if (!graph)
    return;
  // A chain that holds nothing but the application name removes that application's xdata, which is
  // how an id of 0 clears the entry.
  PzSmartPtr<PzResBuf> chain = PzResBuf::newRb(1001, kGraphNodeIdApp);
  if (nodeId != 0) {
    (void)pzdbRegisterApp(graph->database(), kGraphNodeIdApp);
    // The node id is stored as a signed 32-bit integer, and bptNodeId casts it back.
    chain->setNext(PzResBuf::newRb(1071, static_cast<std::int32_t>(nodeId)));
  }
  (void)PzDbObjectUtilities::writeXData(graph, chain.get());
}

} // namespace

void PzDbBlockPropertiesTable::sortRows(int col, bool ascending) {
  assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  if (!impl->hasColumn(col))
    return;
  // Whole rows are sorted, so ids and cells stay together. std::sort is not stable: rows with
  // equal cells may change their order among themselves.
  std::vector<Row> rows(impl->rows.begin(), impl->rows.end());
  std::sort(rows.begin(), rows.end(), [col, ascending](const Row& a, const Row& b) {
    const PzResBuf* x = col < a.cells.length() ? a.cells[col].get() : nullptr;
    const PzResBuf* y = col < b.cells.length() ? b.cells[col].get() : nullptr;
    // Descending order swaps the operands instead of negating the result. A negated "less" would
    // be true for equal cells in both directions, which std::sort does not allow.
    return ascending ? pzdyn::typedValueLess(x, y) : pzdyn::typedValueLess(y, x);
  });
  impl->rows.removeAll();
  for (Row& row : rows)
    impl->rows.append(std::move(row));
}

bool PzDbBlockPropertiesTable::columnValuesAreUnique(int col) const {
  assertReadEnabled();
  const PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  if (!impl->hasColumn(col))
    return false;
  // Compares every pair of rows once. With fewer than two rows there is no pair and the values
  // count as unique, while a column out of range answers false.
  for (int a = 0; a < impl->rows.length(); ++a)
    for (int b = a + 1; b < impl->rows.length(); ++b)
      if (pzdyn::typedValuesEqual(cellAt(*impl, a, col), cellAt(*impl, b, col)))
        return false;
  return true;
}

unsigned PzDbBlockPropertiesTable::bptNodeId(const PzDbEvalGraph* graph) {
  PzSmartPtr<PzResBuf> xdata = graph ? graph->xData(kGraphNodeIdApp) : nullptr;
  // The first item of the chain is the application name, so the id is the one after it. 0 stands
  // for no table, whether the graph, the xdata or a 1071 item is lacking.
  const PzResBuf* id = xdata ? xdata->nextRb() : nullptr;
  return id && id->restype() == 1071 ? static_cast<unsigned>(id->getInt32()) : 0;
}

// The graph has room for one id, so adding a second table overwrites the entry of the first.
void PzDbBlockPropertiesTable::addedToGraph(PzDbEvalGraph* graph) {
  PzDbBlock1PtParameter::addedToGraph(graph);
  writeGraphNodeId(graph, nodeId());
}

// Clears the entry before the base class handles the removal, the reverse of the order used when
// adding.
void PzDbBlockPropertiesTable::removedFromGraph(PzDbEvalGraph* graph) {
  writeGraphNodeId(graph, 0);
  PzDbBlock1PtParameter::removedFromGraph(graph);
}

void PzDbBlockPropertiesTable::erased(const PzDbObject* object, bool erasing) {
  PzDbBlock1PtParameter::erased(object, erasing);
  // A table outside a database has no owner that could be opened by id.
  if (!isDatabaseResident())
    return;
  PzSmartPtr<PzDbEvalGraph> graph =
      PzDbEvalGraph::cast(PzDbObjectIdImpl::openObject(ownerId(), PzDb::kForWrite).get());
  // Only the graph that holds the table under its node id is told: an owner
  // id read from other data names a graph the table is no node of.
  const unsigned node = nodeId();
  const PzDbEvalGraphImpl* impl = graph ? implOf<PzDbEvalGraphImpl>(graph.get()) : nullptr;
  const int index = impl ? impl->table.nodeIndexOf(node) : -1;
  // Both tests are needed: the graph must have a node under this id, and that node must be this
  // very table, since another element may have the same number in a foreign graph.
  if (index < 0 || impl->table.nodes()[index].id != objectId())
    return;
  // The same notification arrives when an erasure is undone, with `erasing` false, and the table's
  // id is then put back.
  writeGraphNodeId(graph.get(), erasing ? 0 : node);
}

void PzDbBlockPropertiesTableImpl::getPropertyDescription(
    const PzDbBlockParameter* parameter,
    PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const {
  // A table with a missing value in a parameter column offers no property at all, so it cannot be
  // switched until it is filled in.
  if (!rowsAreComplete(*this))
    return;
  PzDbBlkParamPropertyDescriptor descriptor;
  descriptor.propertyName = tableName;
  descriptor.connectionName = kCurrentRowConnection;
  descriptor.propertyType = kRowType;
  descriptor.readOnly = false;
  descriptor.show = parameter->showProperties();
  descriptor.description = tableDescription;
  descriptor.hasValueList = false;
  descriptor.unitsType = PzDbBlkParamPropertyDescriptor::kNoUnits;
  // The choices are row indexes, not row ids: three rows give 0, 1 and 2. The value -1 for "no
  // row" is accepted by setPropertyValue but not listed.
  for (int row = 0; row < rows.length(); ++row)
    descriptor.allowedValues.append(PzDbEvalVariant(static_cast<short>(row)));
  descriptors.append(std::move(descriptor));
}

PzSmartPtr<PzResBuf> PzDbBlockPropertiesTableImpl::getPropertyValue(const PzString& connection,
                                                                    const PzGeMatrix3d&) const {
  if (!connection.equalsNoCase(kCurrentRowConnection))
    return nullptr;
  // -1 means that no row is current. The block transform is ignored, as an index does not scale.
  return PzResBuf::newRb(kRowType, static_cast<std::int16_t>(currentRow));
}

bool PzDbBlockPropertiesTableImpl::setPropertyValue(const PzString& connection,
                                                    const PzResBuf* value, const PzGeMatrix3d&) {
  // The type has to be exactly the one getPropertyValue answers; another integer type is refused
  // and nothing changes.
  if (!connection.equalsNoCase(kCurrentRowConnection) || !value || value->restype() != kRowType)
    return false;
  const int row = value->getInt16();
  if (row != -1 && !hasRow(row))
    return false;
  // Setting the property only records the row. The columns get its values when evaluate runs with
  // this table as the start node.
  currentRow = row;
  // A selection list, when one follows, names the row by its values.
  const PzResBuf* marker = value->nextRb();
  // Items between the index and the list are passed over. Without a start marker the index alone
  // decides.
  while (marker && marker->restype() != kListMarkerType)
    marker = marker->nextRb();
  if (!marker || marker->getInt16() != kListStart)
    return true;
  std::optional<std::vector<SelectionGroup>> groups = parseRowSelectionList(marker->nextRb());
  if (!groups) {
    // A malformed list withdraws even the valid index that came with it, yet the property still
    // counts as set.
    currentRow = -1;
    return true;
  }
  // A list that leaves no row, or more than one, does not override the index taken above.
  if (const int selected = rowOfSelection(*this, *groups); selected >= 0)
    currentRow = selected;
  return true;
}

// Takes one of three ways: a picked row is written into the columns, a changed column under
// mustMatch picks a row that fills the others, and in the remaining cases only the row matching
// the present values is looked up.
bool PzDbBlockPropertiesTableImpl::evaluate(const PzDbEvalContext* context) {
  PzDbRepresentationLink* link = pzdyn::representationContextOf(context);
  if (link && link->isReevaluating())
    return true;
  const PzDbEvalExpr* self = static_cast<const PzDbEvalExpr*>(publicObject());
  // Without a reference the table works on the graph that holds it.
  PzSmartPtr<PzDbEvalGraph> graph = link && link->workingGraph()
                                        ? PzSmartPtr<PzDbEvalGraph>(link->workingGraph())
                                        : pzdyn::owningGraphOf(self);
  // The evaluation began at the table itself, so the row was picked and drives every column.
  // Matching here instead could replace the picked row with an earlier one holding the same
  // values.
  if (pzdyn::startNodeOf(context) == nodeId) {
    applyRow(*this, currentRow, graph.get(), link, nullptr);
    return true;
  }
  // Collects the parameter columns whose nodes are active in this evaluation, keyed by column
  // index. Attribute columns have no such node and never start this path.
  ValueMap changed;
  if (mustMatch && graph)
    for (int col = 0; col < columns.length(); ++col) {
      bool active = false;
      if (columns[col].isAttribute ||
          graph->getIsActive(columns[col].nodeId, active) != Pzen::eOk || !active)
        continue;
      PzSmartPtr<PzDbBlockParameter> parameter =
          columnParameter(graph.get(), columns[col], PzDb::kForRead);
      // A null value is entered too: the column then takes no part in the match below but is still
      // left alone by applyRow.
      changed[col] = parameter ? parameter->getPropertyValue(columns[col].connection) : nullptr;
    }
  // Reached when mustMatch is off, when there is no graph or when no parameter column is active.
  // Only the current row is updated and no column is written.
  if (changed.empty()) {
    currentRow = matchCurrentValues(*this, graph.get(), link);
    return true;
  }
  // If only column 1 of three is active with the value 25, columns 0 and 2 are excluded and the
  // first row with 25 in column 1 is found.
  ExcludedSet excluded;
  for (int col = 0; col < columns.length(); ++col)
    if (auto entry = changed.find(col); entry == changed.end() || !entry->second)
      excluded.insert(col);
  currentRow = matchRow(*this, excluded, changed);
  // In that example columns 0 and 2 get the cells of the row found, or their unmatched values when
  // there is none. Column 1 is skipped so the change that started the evaluation is not
  // overwritten.
  applyRow(*this, currentRow, graph.get(), link, &changed);
  return true;
}

// ---------------------------------------------------------------------------
// PzDbBlockPropertiesTableGrip

PzDbBlockPropertiesTableGrip::PzDbBlockPropertiesTableGrip()
    : PzDbBlockGrip(new PzDbBlockGripImpl) {}
// The grip has no implementation class of its own: a new one runs on PzDbBlockGripImpl, and this
// constructor accepts another object in its place.
PzDbBlockPropertiesTableGrip::PzDbBlockPropertiesTableGrip(PzDbSystemInternals* impl)
    : PzDbBlockGrip(impl) {}
PzDbBlockPropertiesTableGrip::~PzDbBlockPropertiesTableGrip() = default;
