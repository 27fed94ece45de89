// The lookup action: holds a table of text cells whose columns each belong
// to one parameter of the graph and name one of its properties, an input
// or an output. When an input parameter changes, the first row whose input
// cells match the inputs' values gives the outputs their values (forward
// lookup); when the change comes from a lookup parameter whose column
// allows it, the rows that show its value give the other columns theirs
// (reverse lookup). Cells of real columns may hold open or closed
// intervals. The action is the lookup table the lookup parameters read
// (pzdyn::LookupTableSource). This unit holds the public class with its
// column record and the implementation, which adds the table's size, its
// cells (row by row), one record per column and a spare flag to the action
// base, and keeps them consistent: the cells are exactly rows x columns and
// there is one record per column.
#pragma once

#include "framework/block_action.h"
#include "framework/lookup_table_source.h"
#include "pzdb/eval_variant.h"

#include <cstdint>

class PZDYN_API PzDbBlockLookupAction : public PzDbBlockAction, public pzdyn::LookupTableSource {
  PZDYN_DECLARE_MEMBERS(PzDbBlockLookupAction)
public:
  /// One column of the table.
  struct PZDYN_API ColumnInfo {
    unsigned nodeId = 0;        // the column's parameter
    std::int32_t valueType = 0; // 1 text, 40 real, 70 16-bit, 90 32-bit integer
    std::int32_t unkValue = 0;  // filed and copied only
    bool isOutput = true;       // written by a forward lookup, else matched
    PzString unmatchedValue;    // an output's text when no row matches
    bool allowReverseLookup = true;
    PzString propertyName; // the parameter property the column reads or writes
    PzDbObjectId objectId; // not filed

    friend bool operator==(const ColumnInfo&, const ColumnInfo&) = default;
  };

  /// A new action on its own implementation: an empty table.
  PzDbBlockLookupAction();
  ~PzDbBlockLookupAction() override;

  // Filing: the action part, then (int32 rows)(int32 columns), every cell
  // row by row as a string, per column (int32 node id)(int32 value type)
  // (int32 spare value), then per column (bool output)(unmatched value)
  // (bool reverse lookups)(property name), and (bool unk1). DXF section
  // "AcDbBlockLookupAction": (92 rows)(93 columns)(301 ""), one 302 per
  // cell, per column (303 "")(94 node id)(95 value type)(96 spare value)
  // (282 output)(305 unmatched value)(281 reverse lookups)(304 property
  // name), and (280 unk1); the reader skips items it does not know outside
  // the run that 301 starts, which must hold exactly the cells and the
  // column items the counts before it give. Readers answer the filer's
  // status, eBadDxfData without the subclass marker or for a broken run,
  // eBadDxfData (DXF) or eFilerError (DWG) for counts that do not match the
  // cells and columns read, and change nothing unless the whole section
  // read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  // The table; getters check read access.
  unsigned numberOfRows() const;
  unsigned numberOfColumns() const;
  /// How many columns are inputs (matched) / outputs (written).
  unsigned numberOfInputColumns() const;
  unsigned numberOfOutputColumns() const;
  /// `cells` emptied, then a copy of every cell, row by row.
  void getTableValue(PzArray<PzString>& cells) const;
  /// `columns` emptied, then a copy of every column record.
  void getColumnsInfo(PzArray<ColumnInfo>& columns) const;
  /// Appends every cell, row by row, to `values` as a text variant, and
  /// replaces `columns` by copies of the column records. The caller owns
  /// both; nothing points into the action.
  void getLookupTable(PzArray<PzDbEvalVariant>& values, PzArray<ColumnInfo>& columns) const;
  /// Write access. Replaces the table by copies of `cells` (row by row) and
  /// `columnsInfo`, then links the lookup parameters of the columns to the
  /// action (linkLookupParameters). eInvalidInput, nothing changed, unless
  /// `cells` holds rows x columns cells and `columnsInfo` one record per
  /// column; a host error answers its status, the table stored before it
  /// staying.
  [[nodiscard]] Pzen::ErrorStatus
  setTableValueAndColumnsInfo(const unsigned& rows, const unsigned& columns,
                              const PzArray<PzString>& cells,
                              const PzArray<ColumnInfo>& columnsInfo);
  /// A spare flag, filed only.
  bool getUnk1() const;
  void setUnk1(const bool& value);
  /// Every lookup parameter that a column names, in the action's graph,
  /// takes the action's node id as its lookup action. Host errors reach the
  /// caller.
  void linkLookupParameters();

  /// The first column of the parameter `parameterNodeId`: its property
  /// name, whether it allows reverse lookups and its cells in row order.
  bool lookupColumnOf(unsigned parameterNodeId, pzdyn::LookupColumn& column) const override;
  /// The cell of the first column of `parameterNodeId` in the first row
  /// whose input cells match the input parameters' current values in the
  /// action's graph (row 0 without input columns); the column's unmatched
  /// value when no row matches, an input's parameter is missing or the
  /// table has no rows; empty when no column belongs to `parameterNodeId`.
  /// PzError_NotThatKindOfClass for an input column's node that is no
  /// parameter.
  PzString lookupColumnValue(unsigned parameterNodeId) const override;

protected:
  explicit PzDbBlockLookupAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockLookupActionImpl : public PzDbBlockActionImpl {
public:
  PzDbBlockLookupActionImpl();
  ~PzDbBlockLookupActionImpl() override;

  /// False: another action's selection keeps the entities this one selects.
  bool claimsSelection() const override;
  /// False.
  bool historyRequired() const override;
  /// A column's output is named by its property name, "_" and its node id
  /// ("UpdatedDistance_5"), case-blind: the first such column answers with
  /// its parameter's property value in the action's graph; a column whose
  /// node is missing is passed over. Null when no column answers.
  /// PzError_NotThatKindOfClass for a node that is no parameter.
  PzSmartPtr<PzResBuf> getConnectionValue(const PzString& connection) const override;
  /// Looks the table up from the driving parameter: the parameter the edit
  /// started at (the evaluation context's start node), else the first
  /// parameter with an edge into the action. From a lookup parameter whose
  /// column allows it the lookup runs backwards, from any other parameter
  /// forwards (see the unit's opening). Each column's parameter is the node
  /// of the working graph and takes its value in the column's value type;
  /// a cell that does not read as a value of that type (an interval, a
  /// text in a number column) is not written, and a parameter that refuses
  /// a value keeps its own. Without a reverse row, outputs take their
  /// unmatched values and inputs stay. True, nothing changed, while the
  /// reference is re-evaluated, without a representation context or a
  /// driving parameter, and from a lookup parameter whose column is missing
  /// or allows no reverse lookup. False, nothing changed, when a column's
  /// parameter is missing from the working graph.
  /// PzError_NotThatKindOfClass for a column's node that is no parameter.
  bool evaluate(const PzDbEvalContext* context) override;

  /// Cell (row, column); both must lie inside the table.
  const PzString& cell(unsigned row, unsigned column) const;

  unsigned numberOfRows = 0;
  unsigned numberOfColumns = 0;
  PzArray<PzString> tableValue; // cell (r, c) at r * numberOfColumns + c
  PzArray<PzDbBlockLookupAction::ColumnInfo> columnsInfo;
  bool unk1 = false;
};
