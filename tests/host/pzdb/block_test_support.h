// Helpers shared by the block tests: named blocks in a drawing, lines and
// references placed in them, and names of records.
#pragma once

#include "pzdb/attribute.h"
#include "pzdb/block_reference.h"
#include "pzdb/curves.h"
#include "pzdb/database.h"

#include <gtest/gtest.h>

#include <vector>

namespace blocktest {

inline PzSmartPtr<PzDbBlockTable> openBlockTable(PzDbDatabase& db,
                                                 PzDb::OpenMode mode = PzDb::kForWrite) {
  return pzdbOpen<PzDbBlockTable>(db.blockTableId(), mode);
}

/// A new block record named `name` in the block table (closed afterwards).
inline PzDbObjectId addBlock(PzDbDatabase& db, const PzString& name) {
  PzSmartPtr<PzDbBlockTableRecord> record = pzMakeCounted<PzDbBlockTableRecord>();
  EXPECT_EQ(record->setName(name), Pzen::eOk);
  PzDbObjectId id;
  EXPECT_EQ(openBlockTable(db)->add(id, record.get()), Pzen::eOk);
  return id;
}

inline PzDbObjectId modelSpaceId(PzDbDatabase& db) {
  PzDbObjectId id;
  EXPECT_EQ(openBlockTable(db, PzDb::kForRead)->getIdAt(kPzDbModelSpace, id), Pzen::eOk);
  return id;
}

inline PzDbObjectId appendEntity(const PzDbObjectId& recordId, PzDbEntity* entity) {
  PzDbObjectId id;
  EXPECT_EQ(pzdbOpen<PzDbBlockTableRecord>(recordId, PzDb::kForWrite)->appendPzDbEntity(id, entity),
            Pzen::eOk);
  return id;
}

/// A new line from `start` to `end` in the record `recordId`.
inline PzDbObjectId addLine(const PzDbObjectId& recordId, const PzGePoint3d& start,
                            const PzGePoint3d& end) {
  PzSmartPtr<PzDbLine> line = pzMakeCounted<PzDbLine>(start, end);
  return appendEntity(recordId, line.get());
}

/// A new reference of `shownId` at `position` in the record `ownerId`.
inline PzDbObjectId addReference(const PzDbObjectId& ownerId, const PzDbObjectId& shownId,
                                 const PzGePoint3d& position = PzGePoint3d::kOrigin) {
  PzSmartPtr<PzDbBlockReference> reference = pzMakeCounted<PzDbBlockReference>();
  EXPECT_EQ(reference->setBlockTableRecord(shownId), Pzen::eOk);
  EXPECT_EQ(reference->setPosition(position), Pzen::eOk);
  return appendEntity(ownerId, reference.get());
}

/// The live entities of a record, in the order its iterator walks them.
inline std::vector<PzDbObjectId> entityIdsOf(const PzDbObjectId& recordId) {
  std::vector<PzDbObjectId> ids;
  auto record = pzdbOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead);
  for (auto it = record->newIterator(); !it->done(); it->step())
    ids.push_back(it->objectId());
  return ids;
}

/// The direct (or all) references that show `recordId`.
inline std::vector<PzDbObjectId> referencesOf(const PzDbObjectId& recordId,
                                              bool directOnly = true) {
  PzArray<PzDbObjectId> ids;
  EXPECT_EQ(pzdbOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead)
                ->getBlockReferenceIds(ids, directOnly),
            Pzen::eOk);
  return std::vector<PzDbObjectId>(ids.begin(), ids.end());
}

inline PzString nameOf(const PzDbObjectId& recordId) {
  return pzdbOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead, true)->getName();
}

} // namespace blocktest
