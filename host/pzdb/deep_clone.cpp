// Deep clone of drawing objects, the id mapping it fills, the event source
// its translation step notifies, and draw-order tables.
//
// PzDbDatabase::deepCloneObjects runs in four steps:
//  1. collect: each source and, depth first, what it owns (its extension
//     dictionary and every id it files as a hard or soft owner), erased
//     objects and objects already in the mapping left out;
//  2. copy: each object through a deep-clone filer into a fresh object of
//     its class (isA()->create()); nothing is in the drawing yet, so a
//     failing copy leaves the drawing as it was;
//  3. add: the copies join the drawing and the mapping; a copied block
//     record joins the block table under its source's name (a duplicate
//     is tolerated until step 4), a copied entity the block record named
//     as owner;
//  4. translate (unless deferred): every copy is filed out and read back
//     through a filer that maps ids to their copies, then gets its owner,
//     extension dictionary and reactors from its source, translated; the
//     reactors of "PzRxEvent" are notified; a copied block record still
//     holding a name another live record holds is given a unique one.
#include "pzdb/deep_clone.h"

#include "pzdb/block_internals.h"
#include "pzdb/block_table.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include "pzbase/registry.h"

#include <algorithm>
#include <unordered_set>

PZRX_DEFINE_MEMBERS(PzRxEventReactor)
PZRX_DEFINE_MEMBERS(PzRxEvent)
PZRX_DEFINE_MEMBERS(PzDbSortentsTable)

// ---------------------------------------------------------------------------
// Id mapping

PzDbIdMapping::PzDbIdMapping() = default;
PzDbIdMapping::~PzDbIdMapping() = default;

void PzDbIdMapping::assign(const PzDbIdPair& pair) {
  auto [it, added] = m_index.try_emplace(pair.key(), m_pairs.size());
  if (added)
    m_pairs.push_back(pair);
  else
    m_pairs[it->second] = pair;
}

bool PzDbIdMapping::compute(PzDbIdPair& pair) const {
  auto it = m_index.find(pair.key());
  if (it == m_index.end())
    return false;
  pair = m_pairs[it->second];
  return true;
}

bool PzDbIdMapping::del(const PzDbObjectId& key) {
  auto it = m_index.find(key);
  if (it == m_index.end())
    return false;
  std::size_t at = it->second;
  m_index.erase(it);
  m_pairs.erase(m_pairs.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& [id, index] : m_index)
    if (index > at)
      --index;
  return true;
}

bool PzDbIdMappingIter::getMap(PzDbIdPair& pair) const {
  if (done())
    return false;
  pair = *(m_mapping.begin() + m_at);
  return true;
}

// ---------------------------------------------------------------------------
// Event source

PzRxEventReactor::~PzRxEventReactor() = default;
void PzRxEventReactor::onCloneTranslation(PzDbIdMapping&, Pzen::ErrorStatus*) {}

PzRxEvent::PzRxEvent() = default;
PzRxEvent::~PzRxEvent() = default;

void PzRxEvent::addReactor(PzRxEventReactor* reactor) {
  if (reactor && std::find(m_reactors.begin(), m_reactors.end(), reactor) == m_reactors.end())
    m_reactors.push_back(reactor);
}

void PzRxEvent::removeReactor(PzRxEventReactor* reactor) {
  std::erase(m_reactors, reactor);
}

void PzRxEvent::fireCloneTranslation(PzDbIdMapping& idMap, Pzen::ErrorStatus* status) {
  const std::vector<PzRxEventReactor*> reactors = m_reactors;
  for (PzRxEventReactor* reactor : reactors)
    if (std::find(m_reactors.begin(), m_reactors.end(), reactor) != m_reactors.end())
      reactor->onCloneTranslation(idMap, status);
}

PzRxEvent* pzrxEvent() {
  return dynamic_cast<PzRxEvent*>(pzrxSysRegistry()->getAt(L"PzRxEvent"));
}

namespace {

struct InstallEventSource {
  InstallEventSource() {
    PzSmartPtr<PzRxEvent> source = pzMakeCounted<PzRxEvent>();
    pzrxRelease(pzrxSysRegistry()->putAt(L"PzRxEvent", source.get()));
  }
};

const InstallEventSource kEventSource;

} // namespace

// ---------------------------------------------------------------------------
// Deep clone

namespace {

// Collects the ids an object files as owner ids.
class OwnedIdCollector : public PzDbMemoryDwgFiler {
public:
  explicit OwnedIdCollector(PzDbDatabase* database)
      : PzDbMemoryDwgFiler(PzDb::kIdFiler, database) {}
  void wrHardOwnershipId(const PzDbObjectId& id) override {
    m_owned.push_back(id);
    PzDbMemoryDwgFiler::wrHardOwnershipId(id);
  }
  void wrSoftOwnershipId(const PzDbObjectId& id) override {
    m_owned.push_back(id);
    PzDbMemoryDwgFiler::wrSoftOwnershipId(id);
  }
  const std::vector<PzDbObjectId>& owned() const { return m_owned; }

private:
  std::vector<PzDbObjectId> m_owned;
};

// Reads ids back through the mapping: an id with a copy becomes the copy;
// an owner id without one becomes null (what was not copied is not shared
// with the copy); any other id stays as it was.
class IdTranslatingFiler : public PzDbMemoryDwgFiler {
public:
  IdTranslatingFiler(PzDbDatabase* database, const PzDbIdMapping& mapping)
      : PzDbMemoryDwgFiler(PzDb::kIdXlateFiler, database), m_mapping(mapping) {}
  PzDbObjectId rdHardOwnershipId() override {
    return owned(PzDbMemoryDwgFiler::rdHardOwnershipId());
  }
  PzDbObjectId rdSoftOwnershipId() override {
    return owned(PzDbMemoryDwgFiler::rdSoftOwnershipId());
  }
  PzDbObjectId rdHardPointerId() override { return pointer(PzDbMemoryDwgFiler::rdHardPointerId()); }
  PzDbObjectId rdSoftPointerId() override { return pointer(PzDbMemoryDwgFiler::rdSoftPointerId()); }

private:
  PzDbObjectId owned(const PzDbObjectId& id) const {
    PzDbIdPair pair(id, PzDbObjectId(), false);
    return m_mapping.compute(pair) && pair.isCloned() ? pair.value() : PzDbObjectId();
  }
  PzDbObjectId pointer(const PzDbObjectId& id) const {
    PzDbIdPair pair(id, PzDbObjectId(), false);
    return m_mapping.compute(pair) && pair.isCloned() ? pair.value() : id;
  }
  const PzDbIdMapping& m_mapping;
};

PzDbObjectId copyOf(const PzDbIdMapping& mapping, const PzDbObjectId& id) {
  PzDbIdPair pair(id, PzDbObjectId(), false);
  return mapping.compute(pair) && pair.isCloned() ? pair.value() : PzDbObjectId();
}

PzSmartPtr<PzDbObject> freshObjectLike(const PzDbObject* source) {
  PzRxClass* cls = source->isA();
  if (!cls || !cls->hasFactory())
    return nullptr;
  try {
    return PzSmartPtr<PzDbObject>(cls->create());
  } catch (const PzError&) {
    return nullptr; // the factory made something that is no drawing object
  }
}

// One object to copy.
struct CloneItem {
  PzDbObjectId source;
  bool primary = false;
  PzSmartPtr<PzDbObject> copy;
};

class DeepClone {
public:
  DeepClone(PzDbDatabase* database, PzDbIdMapping& mapping)
      : m_database(database), m_mapping(mapping) {}

  void collect(const PzDbObjectId& id, bool primary);
  Pzen::ErrorStatus copy();
  Pzen::ErrorStatus add(PzDbObject* owner);

private:
  std::vector<PzDbObjectId> ownedIds(const PzDbObject* object) const;

  PzDbDatabase* m_database;
  PzDbIdMapping& m_mapping;
  std::vector<CloneItem> m_items;
  std::unordered_set<PzDbObjectId> m_seen;
};

std::vector<PzDbObjectId> DeepClone::ownedIds(const PzDbObject* object) const {
  OwnedIdCollector collector(m_database);
  (void)object->dwgOutFields(&collector);
  std::vector<PzDbObjectId> ids{object->extensionDictionary()};
  ids.insert(ids.end(), collector.owned().begin(), collector.owned().end());
  return ids;
}

void DeepClone::collect(const PzDbObjectId& id, bool primary) {
  PzDbIdPair known(id, PzDbObjectId(), false);
  if (id.isNull() || id.isErased() || id.database() != m_database || m_mapping.compute(known) ||
      !m_seen.insert(id).second)
    return;
  PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
  if (!object || !object->isA() || !object->isA()->hasFactory())
    return;
  m_items.push_back({id, primary, nullptr});
  for (const PzDbObjectId& owned : ownedIds(object.get()))
    collect(owned, false);
}

Pzen::ErrorStatus DeepClone::copy() {
  for (CloneItem& item : m_items) {
    PzSmartPtr<PzDbObject> source = PzDbObjectIdImpl::openObject(item.source, PzDb::kForRead);
    PzSmartPtr<PzDbObject> copy = source ? freshObjectLike(source.get()) : nullptr;
    if (!copy)
      return Pzen::eInvalidInput;
    PzDbMemoryDwgFiler filer(PzDb::kDeepCloneFiler, m_database);
    Pzen::ErrorStatus status = source->dwgOutFields(&filer);
    if (status != Pzen::eOk)
      return status;
    filer.rewind();
    status = copy->dwgInFields(&filer);
    if (status == Pzen::eOk)
      status = filer.filerStatus();
    if (status != Pzen::eOk)
      return status;
    item.copy = copy;
  }
  return Pzen::eOk;
}

Pzen::ErrorStatus DeepClone::add(PzDbObject* owner) {
  Pzen::ErrorStatus result = Pzen::eOk;
  for (CloneItem& item : m_items) {
    PzDbObjectId id;
    Pzen::ErrorStatus status;
    auto* table = dynamic_cast<PzDbBlockTable*>(owner);
    auto* record = dynamic_cast<PzDbBlockTableRecord*>(owner);
    if (item.primary && table) {
      status =
          pzdbAddBlockRecordCopy(table, static_cast<PzDbBlockTableRecord*>(item.copy.get()), id);
    } else {
      status = m_database->addPzDbObject(id, item.copy.get());
      if (status == Pzen::eOk && item.primary && record) {
        (void)item.copy->setOwnerId(record->objectId());
        record->assertWriteEnabled();
        implOf<PzDbImpBlockTableRecord>(record)->entityIds.append(id);
      }
    }
    if (status != Pzen::eOk) {
      if (result == Pzen::eOk)
        result = status;
      continue;
    }
    m_mapping.assign(PzDbIdPair(item.source, id, true, item.primary, false));
  }
  m_items.clear(); // closes the copies
  return result;
}

// Files `copy` out and back in through the mapping.
Pzen::ErrorStatus refile(PzDbObject* copy, const PzDbIdMapping& mapping) {
  IdTranslatingFiler filer(copy->database(), mapping);
  Pzen::ErrorStatus status = copy->dwgOutFields(&filer);
  if (status != Pzen::eOk)
    return status;
  filer.rewind();
  status = copy->dwgInFields(&filer);
  return status == Pzen::eOk ? filer.filerStatus() : status;
}

// The host part the deep-clone filer does not carry: owner (for copies of
// owned objects), extension dictionary and reactors, from the source.
void translateHostPart(PzDbObject* copy, const PzDbObject* source, const PzDbIdPair& pair,
                       const PzDbIdMapping& mapping) {
  PzDbImpObject* impl = implOf<PzDbImpObject>(copy);
  if (!pair.isPrimary())
    impl->setOwnerId(copyOf(mapping, source->ownerId()));
  impl->setExtensionDictionaryId(copyOf(mapping, source->extensionDictionary()));
  PzArray<PzDbObjectId> reactors;
  for (const PzDbObjectId& reactor : source->getPersistentReactors()) {
    PzDbObjectId translated = copyOf(mapping, reactor);
    reactors.append(translated.isNull() ? reactor : translated);
  }
  impl->reactors() = reactors;
}

Pzen::ErrorStatus translatePending(PzDbIdMapping& mapping) {
  std::vector<PzDbIdPair> pending;
  for (const PzDbIdPair& pair : mapping)
    if (pair.isCloned() && !pair.isOwnerXlated())
      pending.push_back(pair);
  Pzen::ErrorStatus result = Pzen::eOk;
  for (PzDbIdPair& pair : pending) {
    PzSmartPtr<PzDbObject> copy = PzDbObjectIdImpl::openObject(pair.value(), PzDb::kForWrite, true);
    PzSmartPtr<PzDbObject> source = PzDbObjectIdImpl::openObject(pair.key(), PzDb::kForRead, true);
    if (copy && source) {
      Pzen::ErrorStatus status = refile(copy.get(), mapping);
      if (status != Pzen::eOk && result == Pzen::eOk)
        result = status;
      translateHostPart(copy.get(), source.get(), pair, mapping);
    }
    pair.setIsOwnerXlated(true);
    mapping.assign(pair);
  }
  Pzen::ErrorStatus reactorStatus = Pzen::eOk;
  if (PzRxEvent* events = pzrxEvent())
    events->fireCloneTranslation(mapping, &reactorStatus);
  if (reactorStatus != Pzen::eOk && result == Pzen::eOk)
    result = reactorStatus;
  for (const PzDbIdPair& pair : pending) {
    if (!pair.isPrimary())
      continue;
    PzSmartPtr<PzDbObject> copy = PzDbObjectIdImpl::openObject(pair.value(), PzDb::kForWrite, true);
    if (auto* record = dynamic_cast<PzDbBlockTableRecord*>(copy.get()))
      (void)pzdbResolveDuplicateBlockName(record);
  }
  return result;
}

// Checks a source against the owner it is cloned into.
Pzen::ErrorStatus checkSource(const PzDbObjectId& id, const PzDbDatabase* database,
                              const PzDbObject* owner) {
  if (!id.isValid() || id.database() != database)
    return Pzen::eInvalidObjectId;
  if (id.isErased())
    return Pzen::eWasErased;
  const PzDbObject* source = id.stub()->object;
  bool fits =
      (dynamic_cast<const PzDbBlockTable*>(owner) &&
       dynamic_cast<const PzDbBlockTableRecord*>(source)) ||
      (dynamic_cast<const PzDbBlockTableRecord*>(owner) && dynamic_cast<const PzDbEntity*>(source));
  if (!fits || !source->isA() || !source->isA()->hasFactory())
    return Pzen::eInvalidInput;
  return Pzen::eOk;
}

} // namespace

Pzen::ErrorStatus PzDbDatabase::deepCloneObjects(const PzArray<PzDbObjectId>& ids,
                                                 const PzDbObjectId& ownerId,
                                                 PzDbIdMapping& mapping, bool deferTranslation) {
  if (mapping.origDb() && mapping.origDb() != this)
    return Pzen::eInvalidInput;
  if (!ids.isEmpty()) {
    if (!ownerId.isValid() || ownerId.database() != this)
      return Pzen::eInvalidObjectId;
    if (ownerId.isErased())
      return Pzen::eWasErased;
    PzSmartPtr<PzDbObject> owner = PzDbObjectIdImpl::openObject(ownerId, PzDb::kForWrite);
    for (const PzDbObjectId& id : ids) {
      Pzen::ErrorStatus status = checkSource(id, this, owner.get());
      if (status != Pzen::eOk)
        return status;
    }
    mapping.setDatabase(this);
    DeepClone clone(this, mapping);
    for (const PzDbObjectId& id : ids)
      clone.collect(id, true);
    Pzen::ErrorStatus status = clone.copy();
    if (status != Pzen::eOk)
      return status;
    status = clone.add(owner.get());
    if (status != Pzen::eOk)
      return status;
  }
  mapping.setDatabase(this);
  return deferTranslation ? Pzen::eOk : translatePending(mapping);
}

// ---------------------------------------------------------------------------
// Draw order

namespace {

class PzDbSortentsTableImpl : public PzDbImpObject {
public:
  PzDbObjectId block;
  PzArray<PzDbObjectId> listed;
};

bool isEntityId(const PzDbObjectId& id) {
  return id.isValid() && dynamic_cast<const PzDbEntity*>(id.stub()->object) != nullptr;
}

bool isBlockRecordId(const PzDbObjectId& id) {
  return id.isValid() && dynamic_cast<const PzDbBlockTableRecord*>(id.stub()->object) != nullptr;
}

// The block's live entities in draw order: the listed ones in list order,
// then the others in record order.
std::vector<PzDbObjectId> fullDrawOrder(const PzDbSortentsTableImpl* table,
                                        const PzDbImpBlockTableRecord* record) {
  std::unordered_set<PzDbObjectId> live;
  for (const PzDbObjectId& id : record->entityIds)
    if (!id.isErased())
      live.insert(id);
  std::vector<PzDbObjectId> order;
  std::unordered_set<PzDbObjectId> placed;
  for (const PzDbObjectId& id : table->listed)
    if (live.contains(id) && placed.insert(id).second)
      order.push_back(id);
  for (const PzDbObjectId& id : record->entityIds)
    if (live.contains(id) && placed.insert(id).second)
      order.push_back(id);
  return order;
}

PzSmartPtr<PzDbBlockTableRecord> openBlock(const PzDbObjectId& id) {
  PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead, true);
  return PzSmartPtr<PzDbBlockTableRecord>(dynamic_cast<PzDbBlockTableRecord*>(object.get()));
}

} // namespace

PzDbSortentsTable::PzDbSortentsTable() : PzDbObject(new PzDbSortentsTableImpl) {}
PzDbSortentsTable::~PzDbSortentsTable() = default;

PzDbObjectId PzDbSortentsTable::blockId() const {
  assertReadEnabled();
  return implOf<PzDbSortentsTableImpl>(this)->block;
}

Pzen::ErrorStatus PzDbSortentsTable::setBlockId(const PzDbObjectId& blockId) {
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

Pzen::ErrorStatus PzDbSortentsTable::getRelativeDrawOrder(PzArray<PzDbObjectId>& ids) const {
  assertReadEnabled();
  const PzDbSortentsTableImpl* impl = implOf<PzDbSortentsTableImpl>(this);
  PzSmartPtr<PzDbBlockTableRecord> block = openBlock(impl->block);
  if (!block)
    return Pzen::eInvalidObjectId;
  std::vector<PzDbObjectId> order =
      fullDrawOrder(impl, implOf<PzDbImpBlockTableRecord>(block.get()));
  std::unordered_map<PzDbObjectId, std::size_t> rank;
  for (std::size_t i = 0; i < order.size(); ++i)
    rank.emplace(order[i], i);
  std::vector<PzDbObjectId> drawn;
  std::vector<PzDbObjectId> others;
  for (const PzDbObjectId& id : ids)
    (rank.contains(id) ? drawn : others).push_back(id);
  std::stable_sort(drawn.begin(), drawn.end(), [&](const PzDbObjectId& a, const PzDbObjectId& b) {
    return rank.at(a) < rank.at(b);
  });
  PzArray<PzDbObjectId> sorted;
  for (const PzDbObjectId& id : drawn)
    sorted.append(id);
  for (const PzDbObjectId& id : others)
    sorted.append(id);
  ids = sorted;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbSortentsTable::setRelativeDrawOrder(const PzArray<PzDbObjectId>& ids) {
  assertWriteEnabled();
  PzDbSortentsTableImpl* impl = implOf<PzDbSortentsTableImpl>(this);
  PzSmartPtr<PzDbBlockTableRecord> block = openBlock(impl->block);
  if (!block)
    return Pzen::eInvalidObjectId;
  std::vector<PzDbObjectId> order =
      fullDrawOrder(impl, implOf<PzDbImpBlockTableRecord>(block.get()));
  std::vector<std::size_t> slots;
  for (const PzDbObjectId& id : ids) {
    auto it = std::find(order.begin(), order.end(), id);
    std::size_t slot = static_cast<std::size_t>(it - order.begin());
    if (it == order.end() || std::find(slots.begin(), slots.end(), slot) != slots.end())
      return Pzen::eInvalidInput;
    slots.push_back(slot);
  }
  std::sort(slots.begin(), slots.end());
  for (std::size_t i = 0; i < slots.size(); ++i)
    order[slots[i]] = ids[static_cast<int>(i)];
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
  std::int32_t count = filer->rdInt32();
  for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i) {
    PzDbObjectId id = filer->rdSoftPointerId();
    if (isEntityId(id) && !listed.contains(id))
      listed.append(id);
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  PzDbSortentsTableImpl* impl = implOf<PzDbSortentsTableImpl>(this);
  impl->block = isBlockRecordId(block) ? block : PzDbObjectId();
  impl->listed = listed;
  return Pzen::eOk;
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
  while (!filer->atSubclassEnd()) {
    int code = filer->nextItem();
    if (code == 330) {
      block = filer->rdObjectId();
    } else if (code == 331) {
      PzDbObjectId id = filer->rdObjectId();
      if (isEntityId(id) && !listed.contains(id))
        listed.append(id);
    }
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  PzDbSortentsTableImpl* impl = implOf<PzDbSortentsTableImpl>(this);
  impl->block = isBlockRecordId(block) ? block : PzDbObjectId();
  impl->listed = listed;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbClone::updateSortentsTable(PzDbIdMapping& idMap, const PzDbObjectId& sourceId,
                                                 const PzDbObjectId& copyId) {
  PzSmartPtr<PzDbBlockTableRecord> source = openBlock(sourceId);
  if (!source)
    return Pzen::eInvalidObjectId;
  PzSmartPtr<PzDbSortentsTable> sourceTable;
  if (source->getSortentsTable(sourceTable, PzDb::kForRead) != Pzen::eOk)
    return Pzen::eOk;
  PzArray<PzDbObjectId> translated;
  for (const PzDbObjectId& id : sourceTable->listedIds()) {
    PzDbObjectId copy = copyOf(idMap, id);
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
