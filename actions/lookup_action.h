// The lookup action: holds a table of text cells whose columns each belong
// to one parameter of the graph and name one of its properties, an input
// or an output. This unit holds the public class with its column record
// and the implementation, which adds the table's size, its cells (row by
// row), one record per column and a spare flag to the action base.
#pragma once

#include "framework/block_action.h"

#include <cstdint>

class PZDYN_API PzDbBlockLookupAction : public PzDbBlockAction {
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
  };

  /// A new action on its own implementation: an empty table.
  PzDbBlockLookupAction();
  ~PzDbBlockLookupAction() override;

protected:
  explicit PzDbBlockLookupAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockLookupActionImpl : public PzDbBlockActionImpl {
public:
  PzDbBlockLookupActionImpl();
  ~PzDbBlockLookupActionImpl() override;

  /// False: another action's selection keeps the entities this one selects.
  bool claimsSelection() const override;

  unsigned numberOfRows = 0;
  unsigned numberOfColumns = 0;
  PzArray<PzString> tableValue; // cell (r, c) at r * numberOfColumns + c
  PzArray<PzDbBlockLookupAction::ColumnInfo> columnsInfo;
  bool unk1 = false;
};
