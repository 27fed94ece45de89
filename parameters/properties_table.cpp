// The properties table and its grip: columns built from their elements,
// column, row and cell editing, and the DWG and DXF data.
#include "parameters/properties_table.h"

#include "framework/section_reader.h"
#include "parameters/typed_value.h"
#include "parameters/user_parameter.h"
#include "pzdb/attribute.h"
#include "pzdb/value_ex.h"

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

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockPropertiesTable";
constexpr int kColumnItem = 340;
constexpr int kRowsItem = 92;
constexpr int kCellItem = 170;
constexpr int kCustomPropertiesItem = 360;

PzSmartPtr<PzResBuf> copyOf(const PzResBuf* value) {
  return value ? value->copyItem() : nullptr;
}

/// A column for `connection` of the element `id`, its node id, angular
/// property and attribute flags taken from the element when it opens.
Column columnFor(const PzDbObjectId& id, const PzString& connection) {
  Column column;
  column.paramId = id;
  column.connection = connection;
  PzSmartPtr<PzDbObject> element = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
  if (const PzDbBlockParameter* parameter = PzDbBlockParameter::cast(element.get())) {
    column.nodeId = parameter->nodeId();
    PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
    parameter->getPropertyDescription(descriptors);
    for (const PzDbBlkParamPropertyDescriptor& descriptor : std::as_const(descriptors))
      if (descriptor.connectionName == connection) {
        column.isAngular = descriptor.unitsType == PzDbBlkParamPropertyDescriptor::kAngular;
        break;
      }
  } else if (const PzDbAttributeDefinition* definition =
                 PzDbAttributeDefinition::cast(element.get())) {
    column.isAttribute = true;
    column.constant = definition->isConstant();
  }
  return column;
}

/// Moves the item at `from` of `items` to index `to`.
template <class T> void moveItem(PzArray<T>& items, int from, int to) {
  T item = items[from];
  items.removeAt(from);
  items.insertAt(to, item);
}

void writeDwgColumn(PzDbDwgFiler* filer, const Column& column) {
  filer->wrHardPointerId(column.paramId);
  filer->wrInt16(column.unk1);
  filer->wrInt16(column.unk2);
  filer->wrString(column.unknw);
  filer->wrString(column.connection);
  filer->wrInt32(static_cast<std::int32_t>(column.nodeId));
  pzdyn::dwgOutTypedValue(filer, column.unmatchedValue.get());
  pzdyn::dwgOutTypedValue(filer, column.defaultValue.get());
  for (bool flag :
       {column.constant, column.editable, column.removable, column.isAngular, column.isAttribute})
    filer->wrBool(flag);
  filer->wrString(column.format);
  filer->wrHardOwnershipId(column.customProperties);
}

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

void writeDxfColumn(PzDbDxfFilerWrap& wrap, const Column& column) {
  wrap.wrObjectId(kColumnItem, column.paramId);
  wrap.wrInt16(170, column.unk1);
  wrap.wrInt16(171, column.unk2);
  wrap.wrString(300, column.unknw);
  wrap.wrString(301, column.connection);
  wrap.wrInt32(90, static_cast<std::int32_t>(column.nodeId));
  pzdyn::dxfOutTypedValue(&wrap, column.unmatchedValue.get());
  pzdyn::dxfOutTypedValue(&wrap, column.defaultValue.get());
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
  for (PzSmartPtr<PzResBuf>* value : {&column.unmatchedValue, &column.defaultValue}) {
    if (!nextRunItem(wrap, kCellItem))
      return false;
    *value = pzdyn::dxfInTypedValue(&wrap);
  }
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
  if (wrap.atSubclassEnd())
    return false;
  const int owner = wrap.nextItem();
  if (owner != kCustomPropertiesItem && owner != kColumnItem)
    return false;
  column.customProperties = wrap.rdObjectId();
  return true;
}

// The section as filed. It starts without columns and rows: the readers
// build both whole, so that every row holds one cell per column.
struct PropertiesTableData {
  explicit PropertiesTableData(const PzDbBlockPropertiesTableImpl& impl)
      : tableName(impl.tableName), tableDescription(impl.tableDescription), unk1(impl.unk1),
        nextRowId(impl.nextRowId), mustMatch(impl.mustMatch),
        runtimeParametersOnly(impl.runtimeParametersOnly), reservedFlag(impl.reservedFlag) {}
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
  bool isValid() const {
    if (declaredColumns >= 0 && declaredColumns != columns.length())
      return false;
    for (const Row& row : rows)
      if (row.cells.length() != columns.length())
        return false;
    return true;
  }

  void readDwg(PzDbDwgFiler* filer) {
    unk1 = filer->rdInt32();
    tableName = filer->rdString();
    tableDescription = filer->rdString();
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

  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 90:
      unk1 = wrap.rdInt32();
      break;
    case 91:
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
    const std::int32_t count = wrap.rdInt32();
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
PzDbBlockPropertiesTable::PzDbBlockPropertiesTable(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockPropertiesTable::~PzDbBlockPropertiesTable() = default;

namespace {

/// The column `col` of `table` for reading (read access), or null.
const Column* readColumn(const PzDbBlockPropertiesTable* table, int col) {
  table->assertReadEnabled();
  const PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(table);
  return impl->hasColumn(col) ? &impl->columns[col] : nullptr;
}

/// The column `col` of `table` for writing (write access), or null.
Column* writeColumn(PzDbBlockPropertiesTable* table, int col) {
  table->assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(table);
  return impl->hasColumn(col) ? &impl->columns[col] : nullptr;
}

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

Pzen::ErrorStatus setFlag(PzDbBlockPropertiesTable* table, int col, bool Column::*flag,
                          bool value) {
  Column* column = writeColumn(table, col);
  if (!column)
    return Pzen::eIndexOutOfRange;
  column->*flag = value;
  return Pzen::eOk;
}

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
void PzDbBlockPropertiesTable::setConnection(int col, const PzString& connection) {
  setField(this, col, &Column::connection, connection);
}
PzString PzDbBlockPropertiesTable::format(int col) const {
  return fieldOf(readColumn(this, col), &Column::format);
}
void PzDbBlockPropertiesTable::setFormat(int col, const PzString& format) {
  setField(this, col, &Column::format, format);
}
PzSmartPtr<PzResBuf> PzDbBlockPropertiesTable::unmatchedValue(int col) const {
  return fieldOf(readColumn(this, col), &Column::unmatchedValue);
}
PzSmartPtr<PzResBuf> PzDbBlockPropertiesTable::defaultValue(int col) const {
  return fieldOf(readColumn(this, col), &Column::defaultValue);
}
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

void PzDbBlockPropertiesTable::getColumnParam(int col, PzDbObjectId& id, unsigned& nodeId) const {
  if (const Column* column = readColumn(this, col)) {
    id = column->paramId;
    nodeId = column->nodeId;
  }
}

void PzDbBlockPropertiesTable::setColumnParam(int col, const PzDbObjectId& id,
                                              const unsigned& nodeId) {
  if (Column* column = writeColumn(this, col)) {
    column->paramId = id;
    column->nodeId = nodeId;
  }
}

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
  if (!impl->hasColumn(col) || !impl->hasRow(row))
    return static_cast<Cell*>(nullptr);
  return &impl->rows[row].cells[col];
}

} // namespace

Pzen::ErrorStatus PzDbBlockPropertiesTable::getCellValue(int col, int row,
                                                         PzSmartPtr<PzResBuf>& value) const {
  assertReadEnabled();
  const auto* cell = cellOf(implOf<PzDbBlockPropertiesTableImpl>(this), col, row);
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
  if (!cell)
    return Pzen::eIndexOutOfRange;
  PzValueEx value;
  value.setEx(cell->get());
  const PzString& format = impl->columns[col].format;
  if (!format.isEmpty())
    value.setFormat(format);
  text = value.formatEx(database());
  return Pzen::eOk;
}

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

int PzDbBlockPropertiesTable::idOfRow(int index) const {
  assertReadEnabled();
  const PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  return impl->hasRow(index) ? impl->rows[index].rowId : -1;
}

int PzDbBlockPropertiesTable::indexOfRow(int rowId) const {
  assertReadEnabled();
  const PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  for (int i = 0; i < impl->rows.length(); ++i)
    if (impl->rows[i].rowId == rowId)
      return i;
  return -1;
}

void PzDbBlockPropertiesTable::appendColumn(const PzDbObjectId& id, const PzString& connection) {
  assertWriteEnabled();
  insertColumn(id, connection, implOf<PzDbBlockPropertiesTableImpl>(this)->columns.length() - 1);
}

void PzDbBlockPropertiesTable::insertColumn(const PzDbObjectId& id, const PzString& connection,
                                            int after) {
  assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  if (after < -1 || after >= impl->columns.length())
    return;
  const Column column = columnFor(id, connection);
  impl->columns.insertAt(after + 1, column);
  for (Row& row : impl->rows)
    row.cells.insertAt(after + 1, nullptr);
}

void PzDbBlockPropertiesTable::removeColumn(int col) {
  assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  if (!impl->hasColumn(col))
    return;
  impl->columns.removeAt(col);
  for (Row& row : impl->rows)
    row.cells.removeAt(col);
}

void PzDbBlockPropertiesTable::moveColumn(int from, int to) {
  assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  if (!impl->hasColumn(from) || !impl->hasColumn(to) || from == to)
    return;
  moveItem(impl->columns, from, to);
  for (Row& row : impl->rows)
    moveItem(row.cells, from, to);
}

void PzDbBlockPropertiesTable::appendRow() {
  assertWriteEnabled();
  insertRow(implOf<PzDbBlockPropertiesTableImpl>(this)->rows.length() - 1);
}

void PzDbBlockPropertiesTable::insertRow(int after) {
  assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
  if (after < -1 || after >= impl->rows.length())
    return;
  Row row;
  row.rowId = impl->nextRowId++;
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
  impl->nextRowId = 0;
}

void PzDbBlockPropertiesTable::moveRow(int from, int to) {
  assertWriteEnabled();
  PzDbBlockPropertiesTableImpl* impl = implOf<PzDbBlockPropertiesTableImpl>(this);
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
  wrap.wrInt32(91, impl->columns.length());
  for (const Column& column : impl->columns)
    writeDxfColumn(wrap, column);
  wrap.wrInt32(kRowsItem, impl->rows.length());
  for (const Row& row : impl->rows) {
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

int PzDbBlockPropertiesTableImpl::columnOfNode(unsigned node) const {
  for (int i = 0; i < columns.length(); ++i)
    if (columns[i].nodeId == node)
      return i;
  return -1;
}

// ---------------------------------------------------------------------------
// PzDbBlockPropertiesTableGrip

PzDbBlockPropertiesTableGrip::PzDbBlockPropertiesTableGrip()
    : PzDbBlockGrip(new PzDbBlockGripImpl) {}
PzDbBlockPropertiesTableGrip::PzDbBlockPropertiesTableGrip(PzDbSystemInternals* impl)
    : PzDbBlockGrip(impl) {}
PzDbBlockPropertiesTableGrip::~PzDbBlockPropertiesTableGrip() = default;
