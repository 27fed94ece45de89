// The implementation object of symbol tables, shared by the tables of this
// library (registered applications, blocks): the records in the order they
// were added and the case-blind name index.
#pragma once

#include "pzdb/symbol_table.h"

#include <map>
#include <vector>

class PzDbSymbolTableImpl : public PzDbImpObject {
public:
  PzArray<PzDbObjectId> records;
  std::map<PzString, std::vector<PzDbObjectId>, PzStringLessNoCase> byName;

  /// The live (not erased) record named `name`, or null.
  PzDbObjectId liveRecordNamed(const PzString& name) const;
  /// The name `record` may take, or "" when another live record has it.
  PzString nameForRename(const PzDbSymbolTableRecord* record, const PzString& name) const;
  void rename(const PzDbObjectId& id, const PzString& from, const PzString& to);
  void rebuildNames();
};
