// The implementation object of symbol tables, shared by the tables of this
// library (registered applications, blocks): the records in the order they
// were added and the case-blind name index.
#pragma once

#include "pzdb/internal/id_table.h"
#include "pzdb/symbol_table.h"

#include <unordered_map>
#include <vector>

class PzDbSymbolTableImpl : public PzDbImpObject {
public:
  /// Appends `id` to the records; false (nothing changed) when it is one.
  bool appendRecord(const PzDbObjectId& id);
  bool holdsRecord(const PzDbObjectId& id) const { return m_recordSet.contains(id); }
  const PzArray<PzDbObjectId>& records() const { return m_records; }
  void clearRecords();

  std::unordered_map<PzString, std::vector<PzDbObjectId>, PzStringHashNoCase, PzStringEqualNoCase>
      byName;

  /// The live (not erased) record named `name`, or null.
  PzDbObjectId liveRecordNamed(const PzString& name) const;
  /// The name `record` may take, or "" when another live record has it.
  PzString nameForRename(const PzDbSymbolTableRecord* record, const PzString& name) const;
  void rename(const PzDbObjectId& id, const PzString& from, const PzString& to);
  void rebuildNames();

private:
  PzArray<PzDbObjectId> m_records; // in the order they were added
  PzDbIdSet m_recordSet;
};
