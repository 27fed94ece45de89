// What a lookup parameter asks of the lookup action that drives it: the
// column of the action's table that belongs to the parameter, and the value
// that column shows for the block's current state. The lookup action
// implements LookupTableSource beside its action base; a lookup parameter
// reaches it through the node its lookup-action node id names, without
// knowing the action's class.
#pragma once

#include "framework/export.h"
#include "pzbase/array.h"
#include "pzbase/string.h"

namespace pzdyn {

/// One column of a lookup table as the lookup parameter offers it.
struct PZDYN_API LookupColumn {
  /// The property of the column's parameter that the column reads or writes.
  PzString propertyName;
  /// A change of the column's lookup parameter looks the table up backwards.
  bool allowReverseLookup = true;
  /// The column's cell in every row, in row order.
  PzArray<PzString> cells;
};

class PZDYN_API LookupTableSource {
public:
  virtual ~LookupTableSource();

  /// The first column whose parameter is the node `parameterNodeId`, as
  /// copies; false (and `column` unchanged) when no column belongs to it.
  virtual bool lookupColumnOf(unsigned parameterNodeId, LookupColumn& column) const = 0;
  /// The text that the first column of `parameterNodeId` shows for the
  /// current inputs: its cell in the first row whose input cells match
  /// them, else the column's unmatched value.
  virtual PzString lookupColumnValue(unsigned parameterNodeId) const = 0;
};

} // namespace pzdyn
