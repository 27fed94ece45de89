// The properties table: a one-point parameter that holds a table whose
// columns each stand for one property of another element of the block (a
// parameter's connection, a user parameter's variable or an attribute
// definition's text) and whose rows are combinations of values for those
// columns, and its grip. This unit holds the table's public class with its
// column and row records and the editing of both, its implementation (name,
// description, columns, rows, the next row id and the flags) with the DWG
// and DXF data, and the grip's public class, which uses the grip base's
// implementation.
#pragma once

#include "framework/block_grip.h"
#include "parameters/one_point_parameter.h"
#include "pzdb/resbuf.h"

#include <cstdint>

class PzDbEvalGraph;

/// One finding of a table audit.
struct PZDYN_API PzDbBPTAuditError {
  std::int32_t errorType = 0;
  std::int32_t row = -1;
  std::int32_t column = -1;
};

class PZDYN_API PzDbBlockPropertiesTable : public PzDbBlock1PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockPropertiesTable)
public:
  /// One column: the element whose property it stands for and how its
  /// values are offered. Its typed values are the table's own copies.
  struct PZDYN_API Column {
    PzDbObjectId paramId; // hard pointer: a block parameter or an attribute definition
    std::int16_t unk1 = 0;
    std::int16_t unk2 = -1;
    PzString unknw;
    PzString connection; // the property's connection name on its element
    unsigned nodeId = 0; // the element's node id when it is a parameter
    PzSmartPtr<PzResBuf> unmatchedValue;
    PzSmartPtr<PzResBuf> defaultValue;
    bool constant = false;
    bool editable = true;
    bool removable = true;
    bool isAngular = false;
    bool isAttribute = false;
    PzString format;
    PzDbObjectId customProperties; // hard owner
  };

  /// One row: its id and one typed value per column (null: no value).
  struct PZDYN_API Row {
    std::int32_t rowId = 0;
    PzArray<PzSmartPtr<PzResBuf>> cells;
  };

  /// A new table on its own implementation: one-point defaults, no columns,
  /// no rows, next row id 0, no row selected.
  PzDbBlockPropertiesTable();
  ~PzDbBlockPropertiesTable() override;

  // Filing: the one-point part, then (int32 unk1)(name)(description)(int32
  // column count) and per column (hard pointer element)(int16 unk1)(int16
  // unk2)(unknw)(connection)(int32 node id)(unmatched and default typed
  // values)(5 flags)(format)(hard owner custom properties), then (int32
  // row count) and per row (int32 id) and one typed value per column, then
  // (int32 next row id) and 3 flags; the same for every filer. A negative
  // column count is broken data (eFilerError); a negative row count reads
  // no rows. DXF section "AcDbBlockPropertiesTable": 90, 300, 301, 91 the
  // column count, each column from its 340 item in the written order (170,
  // 171, 300, 301, 90, 170 + value, 170 + value, 290 to 294, 302, 360), 92
  // the rows ((90 id) and (170 + value) per cell), 93, 290 to 292. A
  // column or row list out of that order, a column count other than the
  // column sections, or rows read before their columns answer eBadDxfData;
  // a missing marker too. Readers change nothing unless the whole section
  // read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  // Every getter checks read access, every setter and editing operation
  // write access. Indexes count from 0; an index out of range never raises.

  // Per column. Out of range: getters answer false, 0, empty or null;
  // setFlag setters eIndexOutOfRange, setUnk1 eInvalidInput; other setters
  // do nothing.
  bool constant(int col) const;
  bool editable(int col) const;
  bool removable(int col) const;
  bool isAngular(int col) const;
  bool isAttribute(int col) const;
  Pzen::ErrorStatus setConstant(int col, bool constant);
  Pzen::ErrorStatus setEditable(int col, bool editable);
  Pzen::ErrorStatus setRemovable(int col, bool removable);
  std::int16_t getUnk1(int col) const;
  Pzen::ErrorStatus setUnk1(int col, std::int16_t unk1);
  PzString unknw(int col) const;
  void setUnknw(int col, const PzString& text);
  PzString connection(int col) const;
  void setConnection(int col, const PzString& connection);
  PzString format(int col) const;
  void setFormat(int col, const PzString& format);
  /// The stored value itself (shared); null out of range or without one.
  PzSmartPtr<PzResBuf> unmatchedValue(int col) const;
  PzSmartPtr<PzResBuf> defaultValue(int col) const;
  /// Store a copy of `value` (null: no value).
  void setUnmatchedValue(int col, const PzResBuf* value);
  void setDefaultValue(int col, const PzResBuf* value);
  PzDbObjectId customProperties(int col) const;
  void setCustomProperties(int col, const PzDbObjectId& id);
  /// Both outputs, untouched out of range.
  void getColumnParam(int col, PzDbObjectId& id, unsigned& nodeId) const;
  void setColumnParam(int col, const PzDbObjectId& id, const unsigned& nodeId);
  /// The column element's name: a user parameter's variable name, another
  /// parameter's element name, an attribute definition's tag; empty for an
  /// element that does not open or is of another kind.
  PzString getColumnName(int col) const;

  // Cells.
  /// eIndexOutOfRange out of range or for a cell without value; else a copy
  /// of the cell and eOk.
  Pzen::ErrorStatus getCellValue(int col, int row, PzSmartPtr<PzResBuf>& value) const;
  /// eIndexOutOfRange out of range; else the cell formatted with the
  /// column's format (PzValueEx) for the table's drawing, the empty text for
  /// a cell without value, and eOk.
  Pzen::ErrorStatus getCellValueString(int col, int row, PzString& text) const;
  /// eInvalidInput out of range; else the cell stores a copy of `value`
  /// (null: no value) and eOk.
  Pzen::ErrorStatus setCellValue(int col, int row, const PzResBuf* value);

  // The table and its structure.
  int numberOfColumns() const;
  int numberOfRows() const;
  PzString tableName() const;
  void setTableName(const PzString& name);
  PzString tableDescription() const;
  void setTableDescription(const PzString& description);
  int getUnk1() const;
  void setUnk1(int unk1);
  bool mustMatch() const;
  void setMustMatch(bool mustMatch);
  bool runtimeParametersOnly() const;
  void setRuntimeParametersOnly(bool runtimeOnly);
  /// The row's id; -1 out of range.
  int idOfRow(int index) const;
  /// The index of the first row with `rowId`; -1 when none.
  int indexOfRow(int rowId) const;
  /// Appends a column for `connection` of the element `id` (its node id,
  /// whether its property is angular, whether it is an attribute
  /// definition and constant); each row gets a cell without value.
  void appendColumn(const PzDbObjectId& id, const PzString& connection);
  /// The same at index `after` + 1, for `after` from -1 to the last column;
  /// other values do nothing.
  void insertColumn(const PzDbObjectId& id, const PzString& connection, int after);
  void removeColumn(int col);
  /// The column and each row's cell at `from` move to `to`; nothing unless
  /// both are in range and differ.
  void moveColumn(int from, int to);
  /// A row with the next row id and one cell without value per column.
  void appendRow();
  /// The same at index `after` + 1, for `after` from -1 to the last row;
  /// other values do nothing and take no id.
  void insertRow(int after);
  /// Row ids are not handed out again.
  void removeRow(int index);
  /// Every row goes; ids start again at 0.
  void removeAllRow();
  void moveRow(int from, int to);
  /// -1: no row is active by default.
  int getDefaultActiveRow() const;
  /// Does nothing.
  void setDefaultActiveRow(int row);
  /// False.
  bool disabledInDrawingEditor() const;
  /// Reports nothing; `errors` is left as it is.
  void tableAudit(PzArray<PzDbBPTAuditError>& errors);

  // Rows, matching and the graph's record of the table.
  /// Write access; reorders the rows by their cell in column `col`
  /// (typedValueLess; cells without value first when ascending, last when
  /// descending). Row ids stay with their rows; the order of equivalent
  /// cells is not kept. Nothing when `col` is out of range.
  void sortRows(int col, bool ascending);
  /// Read access; whether no two rows hold equal cells in column `col`
  /// (typedValuesEqual: 1 and 1.0 are equal, so are two cells without
  /// value). False when `col` is out of range.
  bool columnValuesAreUnique(int col) const;
  /// The node id of the table `graph` names in its "AcadBPTGraphNodeId"
  /// xdata, (1071 node id) after the application's 1001 item; 0 when it
  /// names none or `graph` is null.
  static unsigned bptNodeId(const PzDbEvalGraph* graph);

  // Graph and erase notifications: each keeps the graph's
  // "AcadBPTGraphNodeId" xdata naming the table while it is in the graph
  // and not erased. The graph's answer to the write is not checked.
  /// Names the table in `graph`'s xdata (the application is registered in
  /// the graph's drawing first when it is missing).
  void addedToGraph(PzDbEvalGraph* graph) override;
  /// Drops the xdata, then forgets the graph as every node does.
  void removedFromGraph(PzDbEvalGraph* graph) override;
  /// Erasing drops the xdata of the table's graph, un-erasing writes it
  /// again; nothing when the graph does not open for write.
  void erased(const PzDbObject* object, bool erasing) override;

protected:
  explicit PzDbBlockPropertiesTable(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockPropertiesTableImpl : public PzDbBlock1PtParameterImpl {
public:
  PzDbBlockPropertiesTableImpl();
  ~PzDbBlockPropertiesTableImpl() override;

  /// Every table keeps a history of its changes.
  bool historyRequired() const override;

  /// The property "currentRow": the table's name and description, type 70,
  /// one allowed value per row index. None at all (the list is emptied)
  /// while a cell of a parameter column holds no value or an empty text,
  /// unless the column's element is a text user parameter (type 5).
  void getPropertyDescription(const PzDbBlockParameter* parameter,
                              PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const override;
  /// "currentRow" (case-blind): a new type-70 value of the selected row
  /// (-1: none); null for other names. The transform is not used.
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override;
  /// "currentRow" (case-blind) with a type-70 value: selects that row (-1:
  /// none) and answers true; a row index below -1 or past the last row is
  /// refused (false, nothing changed), and so are other names, null and
  /// other type codes. A selection list after the value, (1070 -1) then
  /// groups (1071 n)(300 display name)(value) up to (1070 -2), selects the
  /// one row those values leave instead; a malformed list selects none. The
  /// transform is not used.
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override;
  /// A pick of a row (the edit started at the table) pushes the row's
  /// values (the unmatched values without a row) into the columns'
  /// properties. Otherwise, with mustMatch and columns whose parameters
  /// the edit activated, the row their new values match is selected and
  /// pushed into the other columns; else the row the present values match
  /// is selected and nothing is written. Nothing while a rebuilt reference
  /// re-evaluates. Always true; a column node of another class than a
  /// parameter raises PzError_NotThatKindOfClass, an attribute column whose
  /// definition has no copy in the shown block PzError(eIndexOutOfRange).
  bool evaluate(const PzDbEvalContext* context) override;

  /// The index of the first column whose node id is `node`; -1 when none.
  int columnOfNode(unsigned node) const;
  bool hasColumn(int col) const { return col >= 0 && col < columns.length(); }
  bool hasRow(int row) const { return row >= 0 && row < rows.length(); }

  PzString tableName;
  PzString tableDescription;
  std::int32_t unk1 = 2;
  PzArray<PzDbBlockPropertiesTable::Column> columns;
  PzArray<PzDbBlockPropertiesTable::Row> rows;
  std::int32_t nextRowId = 0;
  bool mustMatch = false;
  bool runtimeParametersOnly = true;
  bool reservedFlag = false;
  std::int32_t currentRow = -1; // -1: no row selected; not filed
};

/// The grip of a properties table: a grip with no data of its own.
class PZDYN_API PzDbBlockPropertiesTableGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockPropertiesTableGrip)
public:
  /// A new grip on a grip base implementation with its defaults.
  PzDbBlockPropertiesTableGrip();
  ~PzDbBlockPropertiesTableGrip() override;

protected:
  explicit PzDbBlockPropertiesTableGrip(PzDbSystemInternals* impl);
};
