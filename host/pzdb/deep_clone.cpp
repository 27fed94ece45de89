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

#include "pzdb/block_table.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/block_internals.h"

#include "pzbase/registry.h"

#include <algorithm>
#include <unordered_set>

PZRX_DEFINE_MEMBERS(PzRxEventReactor)
PZRX_DEFINE_MEMBERS(PzRxEvent)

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

PzDbObjectId pzdbCopyOf(const PzDbIdMapping& mapping, const PzDbObjectId& id) {
  PzDbIdPair pair(id, PzDbObjectId(), false);
  return mapping.compute(pair) && pair.isCloned() ? pair.value() : PzDbObjectId();
}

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
    impl->setOwnerId(pzdbCopyOf(mapping, source->ownerId()));
  impl->setExtensionDictionaryId(pzdbCopyOf(mapping, source->extensionDictionary()));
  PzArray<PzDbObjectId> reactors;
  for (const PzDbObjectId& reactor : source->getPersistentReactors()) {
    PzDbObjectId translated = pzdbCopyOf(mapping, reactor);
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
