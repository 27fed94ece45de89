// The lookup action: the table and its accessors, cell matching (texts,
// numbers and intervals), the forward and reverse lookups of an edit, the
// lookup table the lookup parameters read, and the DWG and DXF data.
#include "actions/lookup_action.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/representation_link.h"
#include "framework/section_reader.h"
#include "framework/value_set.h"
#include "parameters/lookup_parameter.h"
#include "pzdb/resbuf.h"

#include <cerrno>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

PZDYN_DEFINE_MEMBERS(PzDbBlockLookupAction, L"AcDbBlockLookupAction", &PzDbBlockAction::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKLOOKUPACTION",
                     &pzdyn::pseudoConstructor<PzDbBlockLookupAction>)

namespace {

using Impl = PzDbBlockLookupActionImpl;
using ColumnInfo = PzDbBlockLookupAction::ColumnInfo;
using Parameter = PzSmartPtr<PzDbBlockParameter>;

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockLookupAction";
constexpr int kTextType = 1;
constexpr int kRealType = 40;
constexpr int kInt16Type = 70;
constexpr int kInt32Type = 90;
// Real cells match values this close (absolute, else relative).
constexpr double kCellTolerance = 1e-8;

/// Whether `cells` holds exactly `rows` x `columns` cells and `records` one
/// record per column.
bool tableIsConsistent(unsigned rows, unsigned columns, const PzArray<PzString>& cells,
                       const PzArray<ColumnInfo>& records) {
  return static_cast<std::uint64_t>(cells.length()) == std::uint64_t{rows} * columns &&
         static_cast<unsigned>(records.length()) == columns;
}

// ---------------------------------------------------------------------------
// Cells and values

/// Whether `text` holds nothing but white space from `end` on.
bool onlySpaceFrom(const wchar_t* end) {
  while (*end != L'\0' && std::iswspace(static_cast<wint_t>(*end)))
    ++end;
  return *end == L'\0';
}

/// The finite number `text` holds whole (white space around it allowed);
/// none for an empty text, trailing characters or an overflow.
std::optional<double> numberOf(const std::wstring& text) {
  const wchar_t* begin = text.c_str();
  wchar_t* end = nullptr;
  errno = 0;
  const double value = std::wcstod(begin, &end);
  if (end == begin || errno == ERANGE || !std::isfinite(value) || !onlySpaceFrom(end))
    return std::nullopt;
  return value;
}

/// The decimal integer `text` holds whole, when it lies in [low, high].
std::optional<long> integerOf(const std::wstring& text, long low, long high) {
  const wchar_t* begin = text.c_str();
  wchar_t* end = nullptr;
  errno = 0;
  const long value = std::wcstol(begin, &end, 10);
  if (end == begin || errno == ERANGE || !onlySpaceFrom(end) || value < low || value > high)
    return std::nullopt;
  return value;
}

/// A value as text for matching: a text as it is, a real with "%g", an
/// integer with "%d"; the empty text for any other kind.
PzString matchingText(const PzResBuf& value) {
  switch (PzDxfCode::_getType(value.restype())) {
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
    return value.getString();
  case PzDxfCode::kDouble:
    return PzString::format(L"%g", value.getDouble());
  case PzDxfCode::kInteger16:
    return PzString::format(L"%d", static_cast<int>(value.getInt16()));
  case PzDxfCode::kInteger32:
    return PzString::format(L"%d", static_cast<int>(value.getInt32()));
  default:
    return PzString();
  }
}

/// Whether the real `x` lies in the interval `cell`: "(" or "[", a lower
/// bound, a comma, an upper bound, ")" or "]"; either bound may be left
/// out (an open end), not both. A bracket includes a bound within the cell
/// tolerance.
bool intervalMatches(const std::wstring& cell, std::size_t comma, double x) {
  const wchar_t open = cell.front();
  const wchar_t close = cell.back();
  if ((open != L'(' && open != L'[') || (close != L')' && close != L']'))
    return false;
  const std::wstring lowText = cell.substr(1, comma - 1);
  const std::wstring highText = cell.substr(comma + 1, cell.size() - comma - 2);
  if (lowText.empty() && highText.empty())
    return false;
  std::optional<double> low;
  std::optional<double> high;
  if (!lowText.empty() && !(low = numberOf(lowText)))
    return false;
  if (!highText.empty() && !(high = numberOf(highText)))
    return false;
  const bool onLow = open == L'[' && low && pzdyn::equalWithTolerance(x, *low, kCellTolerance);
  const bool onHigh = close == L']' && high && pzdyn::equalWithTolerance(x, *high, kCellTolerance);
  return ((!low || *low < x) && (!high || x < *high)) || onLow || onHigh;
}

/// Whether `value` matches `cell` of a column of `valueType`: a real value
/// in a real column by number (within the cell tolerance) or by interval;
/// anything else by its text, exactly. No value matches nothing.
bool cellMatches(const PzResBuf* value, const PzString& cell, int valueType) {
  if (!value)
    return false;
  if (valueType == kRealType && PzDxfCode::_getType(value->restype()) == PzDxfCode::kDouble) {
    const double x = value->getDouble();
    const std::wstring& text = cell.str();
    const std::size_t comma = text.find(L',');
    if (comma == std::wstring::npos) {
      const std::optional<double> number = numberOf(text);
      return number && pzdyn::equalWithTolerance(*number, x, kCellTolerance);
    }
    return intervalMatches(text, comma, x);
  }
  return matchingText(*value) == cell;
}

/// `text` as a value of `valueType`: a real, a 16-bit or a 32-bit integer
/// read from it, a text for every other type; null when the text holds no
/// value of the type (an interval included).
PzSmartPtr<PzResBuf> cellValue(const PzString& text, int valueType) {
  switch (valueType) {
  case kRealType:
    if (const std::optional<double> number = numberOf(text.str()))
      return PzResBuf::newRb(kRealType, *number);
    return nullptr;
  case kInt16Type:
    if (const std::optional<long> integer = integerOf(text.str(), INT16_MIN, INT16_MAX))
      return PzResBuf::newRb(kInt16Type, static_cast<std::int16_t>(*integer));
    return nullptr;
  case kInt32Type:
    if (const std::optional<long> integer = integerOf(text.str(), INT32_MIN, INT32_MAX))
      return PzResBuf::newRb(kInt32Type, static_cast<std::int32_t>(*integer));
    return nullptr;
  default:
    return PzResBuf::newRb(kTextType, text);
  }
}

/// Gives `parameter`'s property `propertyName` the value `text` stands for
/// in a column of `valueType`; a text that holds no such value, or a
/// refusal, leaves the parameter as it was.
void writeColumnValue(PzDbBlockParameter* parameter, const ColumnInfo& column,
                      const PzString& text) {
  if (PzSmartPtr<PzResBuf> value = cellValue(text, column.valueType))
    (void)parameter->setPropertyValue(column.propertyName, value.get());
}

// ---------------------------------------------------------------------------
// The columns' parameters

/// The node of a node id in the graph a lookup runs on; null when missing.
using NodeLookup = std::function<PzSmartPtr<PzDbEvalExpr>(unsigned)>;

/// The nodes of the action's own graph, opened in `mode`; none without a graph.
NodeLookup ownGraphNodes(PzSmartPtr<PzDbEvalGraph> graph, PzDb::OpenMode mode) {
  return [graph, mode](unsigned nodeId) -> PzSmartPtr<PzDbEvalExpr> {
    if (!graph)
      return nullptr;
    return PzDbEvalGraphShadow(graph.get()).getNode(nodeId, mode);
  };
}

/// The parameter of node `nodeId`; null when the node is missing.
/// PzError_NotThatKindOfClass for a node that is no parameter.
Parameter parameterNode(const NodeLookup& nodes, unsigned nodeId) {
  PzSmartPtr<PzDbEvalExpr> node = nodes(nodeId);
  if (!node)
    return nullptr;
  PzDbBlockParameter* parameter = PzDbBlockParameter::cast(node.get());
  if (!parameter)
    throw PzError_NotThatKindOfClass(node->isA(), PzDbBlockParameter::desc());
  return Parameter(parameter);
}

/// The parameter of every column, in column order; none when a column's
/// node is missing.
std::optional<std::vector<Parameter>> columnParameters(const Impl& table, const NodeLookup& nodes) {
  std::vector<Parameter> parameters;
  for (const ColumnInfo& column : table.columnsInfo) {
    Parameter parameter = parameterNode(nodes, column.nodeId);
    if (!parameter)
      return std::nullopt;
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

/// The first row whose cell in every input column matches the current
/// value of that column's parameter; row 0 without input columns; none
/// without rows, when no row matches or when an input's parameter is
/// missing. PzError_NotThatKindOfClass for an input node that is no
/// parameter.
std::optional<unsigned> firstMatchingRow(const Impl& table, const NodeLookup& nodes) {
  std::vector<std::pair<unsigned, PzSmartPtr<PzResBuf>>> inputs;
  for (unsigned c = 0; c < table.numberOfColumns; ++c) {
    const ColumnInfo& column = table.columnsInfo[c];
    if (column.isOutput)
      continue;
    Parameter parameter = parameterNode(nodes, column.nodeId);
    if (!parameter)
      return std::nullopt;
    inputs.emplace_back(c, parameter->getPropertyValue(column.propertyName));
  }
  for (unsigned row = 0; row < table.numberOfRows; ++row) {
    bool matches = true;
    for (const auto& [c, value] : inputs)
      matches =
          matches && cellMatches(value.get(), table.cell(row, c), table.columnsInfo[c].valueType);
    if (matches)
      return row;
  }
  return std::nullopt;
}

/// The first column of node `nodeId`; none when no column belongs to it.
std::optional<unsigned> firstColumnOf(const Impl& table, unsigned nodeId) {
  for (unsigned c = 0; c < table.numberOfColumns; ++c)
    if (table.columnsInfo[c].nodeId == nodeId)
      return c;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The lookups of an edit

/// Every output column takes its cell in the first row the inputs match,
/// or its unmatched value.
void lookForward(const Impl& table, const std::vector<Parameter>& parameters,
                 const NodeLookup& nodes) {
  const std::optional<unsigned> row = firstMatchingRow(table, nodes);
  for (unsigned c = 0; c < table.numberOfColumns; ++c) {
    const ColumnInfo& column = table.columnsInfo[c];
    if (column.isOutput)
      writeColumnValue(parameters[c].get(), column,
                       row ? table.cell(*row, c) : column.unmatchedValue);
  }
}

/// From the lookup parameter of column `from`: the rows whose cell in that
/// column is its value decide every other column. A column whose parameter
/// already matches its cell in one of those rows stays; any other takes
/// its cell in the first of them. Without such a row the outputs take
/// their unmatched values and the inputs stay.
void lookBackward(const Impl& table, const std::vector<Parameter>& parameters, unsigned from) {
  PzSmartPtr<PzResBuf> chosen =
      parameters[from]->getPropertyValue(table.columnsInfo[from].propertyName);
  const PzString text = chosen ? chosen->getString() : PzString();
  std::vector<unsigned> rows;
  for (unsigned row = 0; row < table.numberOfRows; ++row)
    if (table.cell(row, from) == text)
      rows.push_back(row);
  for (unsigned c = 0; c < table.numberOfColumns; ++c) {
    const ColumnInfo& column = table.columnsInfo[c];
    if (c == from)
      continue;
    if (rows.empty()) {
      if (column.isOutput)
        writeColumnValue(parameters[c].get(), column, column.unmatchedValue);
      continue;
    }
    PzSmartPtr<PzResBuf> current = parameters[c]->getPropertyValue(column.propertyName);
    bool matches = false;
    for (unsigned row : rows)
      matches = matches || cellMatches(current.get(), table.cell(row, c), column.valueType);
    if (!matches)
      writeColumnValue(parameters[c].get(), column, table.cell(rows.front(), c));
  }
}

/// The parameter the edit started at, when it is a parameter of the
/// working graph; else the action's driving parameter; 0 for none.
unsigned drivingNodeOf(const PzDbEvalContext* context, PzDbRepresentationLink* representation,
                       const PzDbBlockAction* action) {
  const unsigned start = pzdyn::startNodeOf(context);
  if (start != 0 && PzDbBlockParameter::cast(representation->getGraphNode(start).get()))
    return start;
  return action->drivingParameterNodeId();
}

// ---------------------------------------------------------------------------
// Filing

// The section as filed: the counts, the cells, the column records and the
// spare flag. Readers start from an empty table; the counts and the flag
// keep what the object holds until an item gives them.
struct LookupActionData {
  explicit LookupActionData(const Impl& impl)
      : rows(impl.numberOfRows), columns(impl.numberOfColumns), unk1(impl.unk1) {}

  void copyInto(Impl& impl) const {
    impl.numberOfRows = rows;
    impl.numberOfColumns = columns;
    impl.tableValue = cells;
    impl.columnsInfo = records;
    impl.unk1 = unk1;
  }

  /// The counts give the table read.
  bool isValid() const { return tableIsConsistent(rows, columns, cells, records); }

  /// Every read stops at the filer's first error, so the counts never read
  /// beyond what the stream holds.
  void readDwg(PzDbDwgFiler* filer) {
    rows = static_cast<unsigned>(filer->rdInt32());
    columns = static_cast<unsigned>(filer->rdInt32());
    const std::uint64_t cellCount = std::uint64_t{rows} * columns;
    const auto reading = [filer] { return filer->filerStatus() == Pzen::eOk; };
    for (std::uint64_t i = 0; i < cellCount && reading(); ++i)
      cells.append(filer->rdString());
    for (unsigned c = 0; c < columns && reading(); ++c) {
      ColumnInfo column;
      column.nodeId = static_cast<unsigned>(filer->rdInt32());
      column.valueType = filer->rdInt32();
      column.unkValue = filer->rdInt32();
      records.append(column);
    }
    for (ColumnInfo& column : records) {
      if (!reading())
        break;
      column.isOutput = filer->rdBool();
      column.unmatchedValue = filer->rdString();
      column.allowReverseLookup = filer->rdBool();
      column.propertyName = filer->rdString();
    }
    unk1 = filer->rdBool();
  }

  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 92:
      rows = static_cast<unsigned>(wrap.rdInt32());
      break;
    case 93:
      columns = static_cast<unsigned>(wrap.rdInt32());
      break;
    case 280:
      unk1 = wrap.rdInt8() != 0;
      break;
    case 301:
      return readDxfTable(wrap);
    default:
      break;
    }
    return Pzen::eOk;
  }

  /// After the 301 item: rows x columns 302 cells, then per column strictly
  /// 303, 94, 95, 96, 282, 305, 281, 304; eBadDxfData where another item
  /// stands. The run ends with the section, so a count never reads past it.
  Pzen::ErrorStatus readDxfTable(PzDbDxfFilerWrap& wrap) {
    const std::uint64_t cellCount = std::uint64_t{rows} * columns;
    for (std::uint64_t i = 0; i < cellCount; ++i) {
      if (!pzdyn::nextRunItem(wrap, 302))
        return Pzen::eBadDxfData;
      cells.append(wrap.rdString());
    }
    for (unsigned c = 0; c < columns; ++c) {
      ColumnInfo column;
      const auto next = [&wrap](int code) { return pzdyn::nextRunItem(wrap, code); };
      if (!next(303) || !next(94))
        return Pzen::eBadDxfData;
      column.nodeId = static_cast<unsigned>(wrap.rdInt32());
      if (!next(95))
        return Pzen::eBadDxfData;
      column.valueType = wrap.rdInt32();
      if (!next(96))
        return Pzen::eBadDxfData;
      column.unkValue = wrap.rdInt32();
      if (!next(282))
        return Pzen::eBadDxfData;
      column.isOutput = wrap.rdInt8() != 0;
      if (!next(305))
        return Pzen::eBadDxfData;
      column.unmatchedValue = wrap.rdString();
      if (!next(281))
        return Pzen::eBadDxfData;
      column.allowReverseLookup = wrap.rdInt8() != 0;
      if (!next(304))
        return Pzen::eBadDxfData;
      column.propertyName = wrap.rdString();
      records.append(column);
    }
    return Pzen::eOk;
  }

  unsigned rows;
  unsigned columns;
  PzArray<PzString> cells;
  PzArray<ColumnInfo> records;
  bool unk1;
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockLookupAction

PzDbBlockLookupAction::PzDbBlockLookupAction() : PzDbBlockAction(new PzDbBlockLookupActionImpl) {}
PzDbBlockLookupAction::PzDbBlockLookupAction(PzDbSystemInternals* impl) : PzDbBlockAction(impl) {}
PzDbBlockLookupAction::~PzDbBlockLookupAction() = default;

unsigned PzDbBlockLookupAction::numberOfRows() const {
  assertReadEnabled();
  return implOf<Impl>(this)->numberOfRows;
}

unsigned PzDbBlockLookupAction::numberOfColumns() const {
  assertReadEnabled();
  return implOf<Impl>(this)->numberOfColumns;
}

unsigned PzDbBlockLookupAction::numberOfInputColumns() const {
  return numberOfColumns() - numberOfOutputColumns();
}

unsigned PzDbBlockLookupAction::numberOfOutputColumns() const {
  assertReadEnabled();
  unsigned outputs = 0;
  for (const ColumnInfo& column : implOf<Impl>(this)->columnsInfo)
    outputs += column.isOutput ? 1 : 0;
  return outputs;
}

void PzDbBlockLookupAction::getTableValue(PzArray<PzString>& cells) const {
  assertReadEnabled();
  cells = implOf<Impl>(this)->tableValue;
}

void PzDbBlockLookupAction::getColumnsInfo(PzArray<ColumnInfo>& columns) const {
  assertReadEnabled();
  columns = implOf<Impl>(this)->columnsInfo;
}

void PzDbBlockLookupAction::getLookupTable(PzArray<PzDbEvalVariant>& values,
                                           PzArray<ColumnInfo>& columns) const {
  assertReadEnabled();
  const Impl* impl = implOf<Impl>(this);
  for (const PzString& cell : impl->tableValue)
    values.append(PzDbEvalVariant(cell));
  columns = impl->columnsInfo;
}

Pzen::ErrorStatus
PzDbBlockLookupAction::setTableValueAndColumnsInfo(const unsigned& rows, const unsigned& columns,
                                                   const PzArray<PzString>& cells,
                                                   const PzArray<ColumnInfo>& columnsInfo) {
  return pzStatusOf([&] {
    assertWriteEnabled();
    if (!tableIsConsistent(rows, columns, cells, columnsInfo))
      return Pzen::eInvalidInput;
    Impl* impl = implOf<Impl>(this);
    impl->numberOfRows = rows;
    impl->numberOfColumns = columns;
    impl->tableValue = cells;
    impl->columnsInfo = columnsInfo;
    linkLookupParameters();
    return Pzen::eOk;
  });
}

bool PzDbBlockLookupAction::getUnk1() const {
  assertReadEnabled();
  return implOf<Impl>(this)->unk1;
}

void PzDbBlockLookupAction::setUnk1(const bool& value) {
  assertWriteEnabled();
  implOf<Impl>(this)->unk1 = value;
}

void PzDbBlockLookupAction::linkLookupParameters() {
  const NodeLookup nodes = ownGraphNodes(pzdyn::owningGraphOf(this), PzDb::kForWrite);
  for (const ColumnInfo& column : implOf<Impl>(this)->columnsInfo) {
    PzSmartPtr<PzDbEvalExpr> node = nodes(column.nodeId);
    if (PzDbBlockLookUpParameter* parameter = PzDbBlockLookUpParameter::cast(node.get()))
      parameter->setLabelPosition(static_cast<int>(nodeId()));
  }
}

bool PzDbBlockLookupAction::lookupColumnOf(unsigned parameterNodeId,
                                           pzdyn::LookupColumn& column) const {
  const Impl* impl = implOf<Impl>(this);
  const std::optional<unsigned> c = firstColumnOf(*impl, parameterNodeId);
  if (!c)
    return false;
  pzdyn::LookupColumn found;
  found.propertyName = impl->columnsInfo[*c].propertyName;
  found.allowReverseLookup = impl->columnsInfo[*c].allowReverseLookup;
  for (unsigned row = 0; row < impl->numberOfRows; ++row)
    found.cells.append(impl->cell(row, *c));
  column = std::move(found);
  return true;
}

PzString PzDbBlockLookupAction::lookupColumnValue(unsigned parameterNodeId) const {
  const Impl* impl = implOf<Impl>(this);
  const std::optional<unsigned> c = firstColumnOf(*impl, parameterNodeId);
  if (!c)
    return PzString();
  const std::optional<unsigned> row =
      firstMatchingRow(*impl, ownGraphNodes(pzdyn::owningGraphOf(this), PzDb::kForRead));
  return row ? impl->cell(*row, *c) : impl->columnsInfo[*c].unmatchedValue;
}

Pzen::ErrorStatus PzDbBlockLookupAction::dwgOutFields(PzDbDwgFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDwgSection(PzDbBlockAction::dwgOutFields(filer), filer, [&] {
    filer->wrInt32(static_cast<std::int32_t>(impl->numberOfRows));
    filer->wrInt32(static_cast<std::int32_t>(impl->numberOfColumns));
    for (const PzString& cell : impl->tableValue)
      filer->wrString(cell);
    for (const ColumnInfo& column : impl->columnsInfo) {
      filer->wrInt32(static_cast<std::int32_t>(column.nodeId));
      filer->wrInt32(column.valueType);
      filer->wrInt32(column.unkValue);
    }
    for (const ColumnInfo& column : impl->columnsInfo) {
      filer->wrBool(column.isOutput);
      filer->wrString(column.unmatchedValue);
      filer->wrBool(column.allowReverseLookup);
      filer->wrString(column.propertyName);
    }
    filer->wrBool(impl->unk1);
  });
}

Pzen::ErrorStatus PzDbBlockLookupAction::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<LookupActionData>(PzDbBlockAction::dwgInFields(filer), filer,
                                                 *implOf<Impl>(this));
}

Pzen::ErrorStatus PzDbBlockLookupAction::dxfOutFields(PzDbDxfFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDxfSection(
      PzDbBlockAction::dxfOutFields(filer), filer, kSubclassMarker, [&](PzDbDxfFilerWrap& wrap) {
        wrap.wrInt32(92, static_cast<std::int32_t>(impl->numberOfRows));
        wrap.wrInt32(93, static_cast<std::int32_t>(impl->numberOfColumns));
        wrap.wrString(301, PzString());
        for (const PzString& cell : impl->tableValue)
          wrap.wrString(302, cell);
        for (const ColumnInfo& column : impl->columnsInfo) {
          wrap.wrString(303, PzString());
          wrap.wrInt32(94, static_cast<std::int32_t>(column.nodeId));
          wrap.wrInt32(95, column.valueType);
          wrap.wrInt32(96, column.unkValue);
          wrap.wrInt8(282, column.isOutput ? 1 : 0);
          wrap.wrString(305, column.unmatchedValue);
          wrap.wrInt8(281, column.allowReverseLookup ? 1 : 0);
          wrap.wrString(304, column.propertyName);
        }
        wrap.wrInt8(280, impl->unk1 ? 1 : 0);
      });
}

Pzen::ErrorStatus PzDbBlockLookupAction::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<LookupActionData>(PzDbBlockAction::dxfInFields(filer), filer,
                                                 kSubclassMarker, *implOf<Impl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockLookupActionImpl

PzDbBlockLookupActionImpl::PzDbBlockLookupActionImpl() = default;
PzDbBlockLookupActionImpl::~PzDbBlockLookupActionImpl() = default;

bool PzDbBlockLookupActionImpl::claimsSelection() const {
  return false;
}

bool PzDbBlockLookupActionImpl::historyRequired() const {
  return false;
}

const PzString& PzDbBlockLookupActionImpl::cell(unsigned row, unsigned column) const {
  return tableValue[static_cast<int>(row * numberOfColumns + column)];
}

PzSmartPtr<PzResBuf>
PzDbBlockLookupActionImpl::getConnectionValue(const PzString& connection) const {
  const NodeLookup nodes = ownGraphNodes(getGraph(PzDb::kForRead), PzDb::kForRead);
  for (const ColumnInfo& column : columnsInfo) {
    const PzString output = column.propertyName + PzString(L"_" + std::to_wstring(column.nodeId));
    if (!output.equalsNoCase(connection))
      continue;
    if (Parameter parameter = parameterNode(nodes, column.nodeId))
      return parameter->getPropertyValue(column.propertyName);
  }
  return nullptr;
}

bool PzDbBlockLookupActionImpl::evaluate(const PzDbEvalContext* context) {
  PzDbRepresentationLink* representation = pzdyn::representationContextOf(context);
  if (!representation || representation->isReevaluating())
    return true;
  const auto* self = static_cast<const PzDbBlockAction*>(expression());
  const unsigned driving = drivingNodeOf(context, representation, self);
  const NodeLookup nodes = [representation](unsigned id) {
    return representation->getGraphNode(id);
  };
  const Parameter driver = driving == 0 ? nullptr : parameterNode(nodes, driving);
  if (!driver)
    return true;
  std::optional<unsigned> reverseColumn;
  if (PzDbBlockLookUpParameter::cast(driver.get())) {
    reverseColumn = firstColumnOf(*this, driving);
    if (!reverseColumn || !columnsInfo[*reverseColumn].allowReverseLookup)
      return true;
  }
  const std::optional<std::vector<Parameter>> parameters = columnParameters(*this, nodes);
  if (!parameters)
    return false;
  if (reverseColumn)
    lookBackward(*this, *parameters, *reverseColumn);
  else
    lookForward(*this, *parameters, nodes);
  return true;
}
