// Draw-order tables: the listed entities of a block record, their relative
// order, filing, and the copy of a record's table after a deep clone.
#include "pzdb/sortents_table.h"

#include "pzdb/block_table.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/block_internals.h"
#include "pzdb/internal/id_table.h"

#include "pzbase/downcast.h"

#include <algorithm>

// Keeps a list of entity ids for one block record and derives the draw order from it on demand.
// The list may be partial or stale: fullDrawOrder reconciles it with the record's live entities,
// and both the relative getter and setter work on that result. The filing methods store the block
// id and the list, and reading commits them only once the filer reports success. The clone step
// carries a source table's list over to the copied record through the id mapping.
PZRX_DEFINE_MEMBERS(PzDbSortentsTable)

// ---------------------------------------------------------------------------
// Draw order

namespace {

class PzDbSortentsTableImpl : public PzDbImpObject {
public:
  // The record whose entities are ordered; null when none is set or when a filed id was dropped.
  PzDbObjectId block;
  // Stored as given by setListedIds, so it can hold erased, foreign or repeated ids. Readers of
  // the draw order must go through fullDrawOrder, which filters them.
  PzArray<PzDbObjectId> listed;
};

// Looks at the object attached to the stub and opens nothing, so an id with no object attached
// does not count. Validity is tested first because the stub is dereferenced next.
bool isEntityId(const PzDbObjectId& id) {
  return id.isValid() && pzrxDowncast<const PzDbEntity>(id.stub()->object) != nullptr;
}

bool isBlockRecordId(const PzDbObjectId& id) {
  return id.isValid() && pzrxDowncast<const PzDbBlockTableRecord>(id.stub()->object) != nullptr;
}

// The block's live entities in draw order: the listed ones in list order,
// then the others in record order.
std::vector<PzDbObjectId> fullDrawOrder(const PzDbSortentsTableImpl* table,
                                        const PzDbImpBlockTableRecord* record) {
  // For example, with record entities A, B, C, D where B is erased, and a list of C, X, A, the
  // live set is A, C, D. The first pass places C and A and skips X, the second adds D, giving C,
  // A, D.
  PzDbIdSet live;
  for (const PzDbObjectId& id : record->entityIds)
    if (!id.isErased())
      (void)live.insert(id);
  std::vector<PzDbObjectId> order;
  order.reserve(live.size());
  // Shared by both passes, so a repeated id keeps its first place and a listed entity is not added
  // again from the record.
  PzDbIdSet placed;
  for (const PzDbObjectId& id : table->listed)
    if (live.contains(id) && placed.insert(id))
      order.push_back(id);
  for (const PzDbObjectId& id : record->entityIds)
    if (live.contains(id) && placed.insert(id))
      order.push_back(id);
  return order;
}

// The position of each id of `order`.
PzDbIdMap<std::size_t> positionsIn(const std::vector<PzDbObjectId>& order) {
  PzDbIdMap<std::size_t> positions;
  positions.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    (void)positions.insert(order[i], i);
  return positions;
}

// Null when the id does not open or names an object of another class, so callers need a single
// test.
PzSmartPtr<PzDbBlockTableRecord> openBlock(const PzDbObjectId& id) {
  PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead, true);
  return PzSmartPtr<PzDbBlockTableRecord>(dynamic_cast<PzDbBlockTableRecord*>(object.get()));
}

} // namespace

namespace {

// Lists `id` once, when it names an entity.
void listOnce(const PzDbObjectId& id, PzArray<PzDbObjectId>& listed, PzDbIdSet& seen) {
  // The class test comes first, so an id that is not an entity never enters `seen`. The first
  // occurrence decides an entity's place.
  if (isEntityId(id) && seen.insert(id))
    listed.append(id);
}

// What a reader read, taken when the filer read it whole; a block id that
// names no block record is dropped.
Pzen::ErrorStatus takeFiled(PzDbSortentsTableImpl* impl, Pzen::ErrorStatus filerStatus,
                            const PzDbObjectId& block, const PzArray<PzDbObjectId>& listed) {
  // On a filer error the block and list the table already had stay as they were, rather than being
  // replaced by a partial read.
  if (filerStatus != Pzen::eOk)
    return filerStatus;
  impl->block = isBlockRecordId(block) ? block : PzDbObjectId();
  impl->listed = listed;
  return Pzen::eOk;
}

} // namespace

PzDbSortentsTable::PzDbSortentsTable() : PzDbObject(new PzDbSortentsTableImpl) {}
PzDbSortentsTable::~PzDbSortentsTable() = default;

PzDbObjectId PzDbSortentsTable::blockId() const {
  assertReadEnabled();
  return implOf<PzDbSortentsTableImpl>(this)->block;
}

Pzen::ErrorStatus PzDbSortentsTable::setBlockId(const PzDbObjectId& blockId) {
  // A null id is accepted and detaches the table from its block. The check comes before write
  // access is asserted, so a refused id changes nothing.
  if (!blockId.isNull() && !isBlockRecordId(blockId))
    return Pzen::eWrongObjectType;
  assertWriteEnabled();
  implOf<PzDbSortentsTableImpl>(this)->block = blockId;
  return Pzen::eOk;
}

PzArray<PzDbObjectId> PzDbSortentsTable::listedIds() const {
  assertReadEnabled();
  return implOf<PzDbSortentsTableImpl>(this)->listed;
}

void PzDbSortentsTable::setListedIds(const PzArray<PzDbObjectId>& ids) {
  assertWriteEnabled();
  implOf<PzDbSortentsTableImpl>(this)->listed = ids;
}

// Sorts the caller's ids by draw order and moves ids that are not live entities of the block to
// the end, in the order given. With a full order of C, A, D, the input D, Z, C becomes C, D, Z.
Pzen::ErrorStatus PzDbSortentsTable::getRelativeDrawOrder(PzArray<PzDbObjectId>& ids) const {
  assertReadEnabled();
  const PzDbSortentsTableImpl* impl = implOf<PzDbSortentsTableImpl>(this);
  PzSmartPtr<PzDbBlockTableRecord> block = openBlock(impl->block);
  if (!block)
    return Pzen::eInvalidObjectId;
  std::vector<PzDbObjectId> order =
      fullDrawOrder(impl, implOf<PzDbImpBlockTableRecord>(block.get()));
  const PzDbIdMap<std::size_t> rank = positionsIn(order);
  std::vector<std::pair<std::size_t, PzDbObjectId>> drawn;
  std::vector<PzDbObjectId> others;
  for (const PzDbObjectId& id : ids) {
    if (const std::size_t* at = rank.find(id))
      drawn.emplace_back(*at, id);
    else
      others.push_back(id);
  }
  // Compares ranks only. Repeated ids share a rank, so they are kept and end up side by side.
  std::stable_sort(drawn.begin(), drawn.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  PzArray<PzDbObjectId> sorted;
  for (const auto& [at, id] : drawn)
    sorted.append(id);
  for (const PzDbObjectId& id : others)
    sorted.append(id);
  // The caller's array is replaced only here, so a block that does not open leaves it untouched.
  ids = sorted;
  return Pzen::eOk;
}

// Rearranges the given entities among the positions they already occupy; the others keep theirs.
// With a full order of C, A, D and the input D, C, the slots 2 and 0 sort to 0 and 2, which gives
// D, A, C.
Pzen::ErrorStatus PzDbSortentsTable::setRelativeDrawOrder(const PzArray<PzDbObjectId>& ids) {
  assertWriteEnabled();
  PzDbSortentsTableImpl* impl = implOf<PzDbSortentsTableImpl>(this);
  PzSmartPtr<PzDbBlockTableRecord> block = openBlock(impl->block);
  if (!block)
    return Pzen::eInvalidObjectId;
  std::vector<PzDbObjectId> order =
      fullDrawOrder(impl, implOf<PzDbImpBlockTableRecord>(block.get()));
  const PzDbIdMap<std::size_t> positions = positionsIn(order);
  std::vector<std::size_t> slots;
  PzDbIdSet given;
  for (const PzDbObjectId& id : ids) {
    const std::size_t* slot = positions.find(id);
    // An id that is not a live entity of the block, or is given twice, rejects the whole call. The
    // stored list is not yet changed at this point.
    if (!slot || !given.insert(id))
      return Pzen::eInvalidInput;
    slots.push_back(*slot);
  }
  std::sort(slots.begin(), slots.end());
  for (std::size_t i = 0; i < slots.size(); ++i)
    order[slots[i]] = ids[static_cast<int>(i)];
  // The full order is stored, not just the given ids, so every live entity is now listed. Entities
  // added to the record later follow them in record order.
  PzArray<PzDbObjectId> listed;
  for (const PzDbObjectId& id : order)
    listed.append(id);
  impl->listed = listed;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbSortentsTable::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbSortentsTableImpl* impl = implOf<PzDbSortentsTableImpl>(this);
  filer->wrSoftPointerId(impl->block);
  // The count precedes the ids because dwgInFields relies on it to know how many to read. The
  // sequence of block, count, ids must stay the same in both methods.
  filer->wrInt32(impl->listed.length());
  for (const PzDbObjectId& id : impl->listed)
    filer->wrSoftPointerId(id);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbSortentsTable::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzDbObjectId block = filer->rdSoftPointerId();
  PzArray<PzDbObjectId> listed;
  PzDbIdSet seen;
  std::int32_t count = filer->rdInt32();
  // The filer status is tested on each round, so a count larger than the data ends at the first
  // failed read. A zero or negative count reads nothing.
  for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i) {
    PzDbObjectId id = filer->rdSoftPointerId();
    listOnce(id, listed, seen);
  }
  return takeFiled(implOf<PzDbSortentsTableImpl>(this), filer->filerStatus(), block, listed);
}

Pzen::ErrorStatus PzDbSortentsTable::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbSortentsTableImpl* impl = implOf<PzDbSortentsTableImpl>(this);
  filer->wrSubclassMarker(L"AcDbSortentsTable");
  filer->wrObjectId(330, impl->block);
  for (const PzDbObjectId& id : impl->listed)
    filer->wrObjectId(331, id);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbSortentsTable::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(L"AcDbSortentsTable"))
    return Pzen::eBadDxfData;
  PzDbObjectId block;
  PzArray<PzDbObjectId> listed;
  PzDbIdSet seen;
  // There is no count in this form, so reading runs to the end of the subclass data. Other codes
  // are skipped, and the last 330 wins if there are several.
  while (!filer->atSubclassEnd()) {
    int code = filer->nextItem();
    if (code == 330) {
      block = filer->rdObjectId();
    } else if (code == 331) {
      PzDbObjectId id = filer->rdObjectId();
      listOnce(id, listed, seen);
    }
  }
  return takeFiled(implOf<PzDbSortentsTableImpl>(this), filer->filerStatus(), block, listed);
}

Pzen::ErrorStatus PzDbClone::updateSortentsTable(PzDbIdMapping& idMap, const PzDbObjectId& sourceId,
                                                 const PzDbObjectId& copyId) {
  PzSmartPtr<PzDbBlockTableRecord> source = openBlock(sourceId);
  if (!source)
    return Pzen::eInvalidObjectId;
  PzSmartPtr<PzDbSortentsTable> sourceTable;
  // A source without a table to open has no order to carry over, which counts as success.
  if (source->getSortentsTable(sourceTable, PzDb::kForRead) != Pzen::eOk)
    return Pzen::eOk;
  PzArray<PzDbObjectId> translated;
  for (const PzDbObjectId& id : sourceTable->listedIds()) {
    PzDbObjectId copy = pzdbCopyOf(idMap, id);
    // Entities without a copy in the mapping are left out and the rest keep their order: if the
    // list is C, A, D and A was not copied, the copies of C and D remain in that sequence.
    if (!copy.isNull())
      translated.append(copy);
  }
  PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(copyId, PzDb::kForWrite, true);
  auto* copyRecord = dynamic_cast<PzDbBlockTableRecord*>(object.get());
  if (!copyRecord)
    return Pzen::eInvalidObjectId;
  PzSmartPtr<PzDbSortentsTable> copyTable;
  Pzen::ErrorStatus status = copyRecord->getSortentsTable(copyTable, PzDb::kForWrite, true);
  if (status != Pzen::eOk)
    return status;
  copyTable->setListedIds(translated);
  return copyTable->setBlockId(copyId);
}
