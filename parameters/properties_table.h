// The properties table: a one-point parameter that holds a table whose
// columns each stand for one property of another element of the block and
// whose rows are combinations of values for those columns, and its grip.
// This unit holds the table's public class with its column and row records,
// its implementation (name, description, columns, rows, the next row id and
// the flags) and the grip's public class, which uses the grip base's
// implementation.
#pragma once

#include "framework/block_grip.h"
#include "parameters/one_point_parameter.h"
#include "pzdb/resbuf.h"

#include <cstdint>

class PZDYN_API PzDbBlockPropertiesTable : public PzDbBlock1PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockPropertiesTable)
public:
  /// One column: the element whose property it stands for and how its
  /// values are offered. Typed values are shared, not copied.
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

protected:
  explicit PzDbBlockPropertiesTable(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockPropertiesTableImpl : public PzDbBlock1PtParameterImpl {
public:
  PzDbBlockPropertiesTableImpl();
  ~PzDbBlockPropertiesTableImpl() override;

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

class PZDYN_API PzDbBlockPropertiesTableGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockPropertiesTableGrip)
public:
  /// A new grip on a grip base implementation with its defaults.
  PzDbBlockPropertiesTableGrip();
  ~PzDbBlockPropertiesTableGrip() override;

protected:
  explicit PzDbBlockPropertiesTableGrip(PzDbSystemInternals* impl);
};
