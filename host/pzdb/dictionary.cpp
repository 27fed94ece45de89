// Dictionaries and xrecords.
#include "pzdb/dictionary.h"

#include "pzdb/chain_filing.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <map>

// Keeps named objects and free-form data for a drawing: a dictionary maps keys to object ids, and
// an xrecord stores a chain of typed items. The state of each sits in its implementation object,
// reached through implOf. Storing an object makes the dictionary its owner, and replacing,
// removing or erasing touches the named object only while that ownership holds. An erased object
// keeps its key in the map; getAt, numEntries and the iterator filter it out. Filing runs the base
// class part first and stops when that fails.
PZRX_DEFINE_MEMBERS(PzDbDictionary)
PZRX_DEFINE_MEMBERS(PzDbXrecord)

namespace {

using EntryMap = std::map<PzString, PzDbObjectId, PzStringLessNoCase>;

class PzDbDictionaryImpl : public PzDbImpObject {
public:
  EntryMap entries;
  // Chooses the DXF group code of the entries (360 when set, 350 when not); the DWG form files
  // hard ownership ids either way.
  bool treatAsHard = false;

  // Carries an erase, or an un-erase when `erasing` is false, from the dictionary to the objects
  // it owns.
  Pzen::ErrorStatus onErase(PzDbObject* object, bool erasing) override {
    Pzen::ErrorStatus status = PzDbImpObject::onErase(object, erasing);
    // Outside a drawing a dictionary owns none of the objects it names (a
    // clone's entries, or ids read from a filer, belong to their owners).
    if (!object->isDatabaseResident())
      return status;
    for (auto& [key, id] : entries) {
      PzDbObject* entry = nullptr;
      // The entries may already be erased when an un-erase arrives, so the open asks for erased
      // objects too. One that does not open is passed over and the rest still follow.
      if (pzdbOpenObject(entry, id, PzDb::kForWrite, true) != Pzen::eOk)
        continue;
      // An object that has since been given another owner keeps its own state.
      if (entry->ownerId() == object->objectId())
        (void)entry->erase(erasing);
      (void)entry->close();
    }
    // The base class result is returned; failures on single entries do not change it.
    return status;
  }
};

class DictionaryIterator : public PzDbDictionaryIterator {
public:
  explicit DictionaryIterator(EntryMap entries) : m_entries(std::move(entries)) {
    m_at = m_entries.begin();
    // The first entry may be erased, so the walk settles on a live one before the caller looks at
    // it.
    skipErased();
  }
  bool done() const override { return m_at == m_entries.end(); }
  // Returns whether there is a current entry after the step, so the last live entry is followed by
  // false and done() turns true.
  bool next() override {
    if (done())
      return false;
    ++m_at;
    skipErased();
    return !done();
  }
  PzString name() const override { return done() ? PzString() : m_at->first; }
  PzDbObjectId objectId() const override { return done() ? PzDbObjectId() : m_at->second; }
  PzSmartPtr<PzDbObject> getObject(PzDb::OpenMode mode) override {
    return done() ? nullptr : PzDbObjectIdImpl::openObject(m_at->second, mode);
  }

private:
  // Erasure is tested when the walk arrives at an entry, not when the snapshot was taken, so
  // objects erased during the walk are skipped if still ahead.
  void skipErased() {
    while (m_at != m_entries.end() && m_at->second.isErased())
      ++m_at;
  }
  EntryMap m_entries; // a snapshot: the walk survives changes of the dictionary
  EntryMap::const_iterator m_at;
};

} // namespace

PzDbDictionaryIterator::~PzDbDictionaryIterator() = default;

PzDbDictionary::PzDbDictionary() : PzDbObject(new PzDbDictionaryImpl) {}
PzDbDictionary::PzDbDictionary(PzDbSystemInternals* impl) : PzDbObject(impl) {}
PzDbDictionary::~PzDbDictionary() = default;

Pzen::ErrorStatus PzDbDictionary::getAt(const PzString& key, PzDbObjectId& id) const {
  assertReadEnabled();
  const EntryMap& entries = implOf<PzDbDictionaryImpl>(this)->entries;
  auto it = entries.find(key);
  // The key of an erased object is still in the map, so un-erasing the object makes the key
  // resolve again without another setAt.
  if (it == entries.end() || it->second.isErased()) {
    id = PzDbObjectId();
    return Pzen::eKeyNotFound;
  }
  id = it->second;
  return Pzen::eOk;
}

// The status is dropped: a null id stands for an absent key.
PzDbObjectId PzDbDictionary::getAt(const PzString& key) const {
  PzDbObjectId id;
  (void)getAt(key, id);
  return id;
}

Pzen::ErrorStatus PzDbDictionary::getAt(const PzString& key, PzDbObject*& object,
                                        PzDb::OpenMode mode) const {
  // Cleared first, so the caller holds null when the key is not found.
  object = nullptr;
  PzDbObjectId id;
  Pzen::ErrorStatus status = getAt(key, id);
  return status == Pzen::eOk ? pzdbOpenObject(object, id, mode) : status;
}

bool PzDbDictionary::has(const PzString& key) const {
  // A key stored with a null id counts as absent here.
  return !getAt(key).isNull();
}

// Searches by value, so the cost grows with the number of entries, unlike the lookup by key.
bool PzDbDictionary::has(const PzDbObjectId& id) const {
  PzString key;
  return nameAt(id, key);
}

Pzen::ErrorStatus PzDbDictionary::setAt(const PzString& key, PzDbObject* object, PzDbObjectId& id) {
  if (!object || key.isEmpty())
    return Pzen::eInvalidInput;
  PzDbDatabase* db = database();
  if (!db)
    return Pzen::eNoDatabase;
  // An object of another drawing is refused; one without a drawing is let through and added below.
  if (object->database() && object->database() != db)
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  // The object needs an id before it can be entered. This comes before any change to the map, so a
  // failed add leaves the entries as they were.
  if (!object->isDatabaseResident()) {
    Pzen::ErrorStatus status = db->addPzDbObject(id, object);
    if (status != Pzen::eOk)
      return status;
  }
  id = object->objectId();
  EntryMap& entries = implOf<PzDbDictionaryImpl>(this)->entries;
  auto it = entries.find(key);
  // Storing an object again under its own key finds the same id and must not erase it.
  if (it != entries.end() && it->second != id) {
    PzDbObject* replaced = nullptr;
    if (pzdbOpenObject(replaced, it->second, PzDb::kForWrite, true) == Pzen::eOk) {
      // A displaced object that belongs to another owner loses only its key here.
      if (replaced->ownerId() == objectId())
        (void)replaced->erase(true);
      (void)replaced->close();
    }
  }
  // An existing key keeps its spelling, since only the id is assigned: storing under "ABC" where
  // "abc" is present leaves "abc" with the new id.
  entries.insert_or_assign(key, id);
  (void)object->setOwnerId(objectId());
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbDictionary::setAt(const PzString& key, PzDbObject* object) {
  PzDbObjectId id;
  return setAt(key, object, id);
}

Pzen::ErrorStatus PzDbDictionary::remove(const PzString& key, PzDbObjectId& id) {
  assertWriteEnabled();
  EntryMap& entries = implOf<PzDbDictionaryImpl>(this)->entries;
  auto it = entries.find(key);
  // Erasure is not tested, so an erased object's key can be taken out although getAt reports it as
  // absent.
  if (it == entries.end())
    return Pzen::eKeyNotFound;
  // Copied before the map erase, which invalidates the iterator.
  id = it->second;
  entries.erase(it);
  PzDbObject* object = nullptr;
  if (pzdbOpenObject(object, id, PzDb::kForWrite, true) == Pzen::eOk) {
    // Ownership ends with the entry, but an owner set elsewhere since then is left in place.
    if (object->ownerId() == objectId())
      (void)object->setOwnerId(PzDbObjectId());
    (void)object->close();
  }
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbDictionary::remove(const PzString& key) {
  PzDbObjectId id;
  return remove(key, id);
}

// When one id is stored under several keys, the first in key order is returned. `key` is unchanged
// when nothing matches.
bool PzDbDictionary::nameAt(const PzDbObjectId& id, PzString& key) const {
  assertReadEnabled();
  for (const auto& [name, entry] : implOf<PzDbDictionaryImpl>(this)->entries)
    if (entry == id) {
      key = name;
      return true;
    }
  return false;
}

int PzDbDictionary::numEntries() const {
  assertReadEnabled();
  int count = 0;
  for (const auto& entry : implOf<PzDbDictionaryImpl>(this)->entries)
    if (!entry.second.isErased())
      ++count;
  return count;
}

std::unique_ptr<PzDbDictionaryIterator> PzDbDictionary::newIterator() const {
  assertReadEnabled();
  // The map is copied into the iterator, so a walk costs a full copy even if it stops early.
  return std::make_unique<DictionaryIterator>(implOf<PzDbDictionaryImpl>(this)->entries);
}

bool PzDbDictionary::isTreatElementsAsHard() const {
  return implOf<PzDbDictionaryImpl>(this)->treatAsHard;
}

void PzDbDictionary::setTreatElementsAsHard(bool hard) {
  assertWriteEnabled();
  implOf<PzDbDictionaryImpl>(this)->treatAsHard = hard;
}

Pzen::ErrorStatus PzDbDictionary::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbDictionaryImpl* impl = implOf<PzDbDictionaryImpl>(this);
  filer->wrBool(impl->treatAsHard);
  // The count covers erased entries because the loop files them too: with three entries, one of
  // them erased, 3 is written while numEntries gives 2.
  filer->wrInt32(static_cast<std::int32_t>(impl->entries.size()));
  for (const auto& [key, id] : impl->entries) {
    filer->wrString(key);
    filer->wrHardOwnershipId(id);
  }
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbDictionary::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzDbDictionaryImpl* impl = implOf<PzDbDictionaryImpl>(this);
  impl->treatAsHard = filer->rdBool();
  impl->entries.clear();
  std::int32_t count = filer->rdInt32();
  // A negative count reads nothing, and a failed filer ends the loop whatever count was read.
  for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i) {
    PzString key = filer->rdString();
    PzDbObjectId id = filer->rdHardOwnershipId();
    // The test comes after both reads, so an entry with an empty key is dropped without shifting
    // the ones that follow.
    if (filer->filerStatus() == Pzen::eOk && !key.isEmpty())
      impl->entries.insert_or_assign(key, id);
  }
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbDictionary::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbDictionaryImpl* impl = implOf<PzDbDictionaryImpl>(this);
  // The reader looks for this same class name before it accepts the data.
  filer->wrSubclassMarker(desc()->name());
  filer->wrInt8(280, impl->treatAsHard ? 1 : 0);
  for (const auto& [key, id] : impl->entries) {
    if (id.isErased())
      continue; // an erased entry is not written out
    filer->wrString(3, key);
    filer->wrObjectId(impl->treatAsHard ? 360 : 350, id);
  }
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbDictionary::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(desc()->name()))
    return Pzen::eBadDxfData;
  PzDbDictionaryImpl* impl = implOf<PzDbDictionaryImpl>(this);
  impl->entries.clear();
  // Holds the latest group 3 until an id arrives; an id before the first key is ignored.
  PzString key;
  while (!filer->atSubclassEnd()) {
    // Codes not handled below are passed over. Ids are accepted under 350 and 360 alike, whatever
    // the 280 flag says.
    int code = filer->nextItem();
    if (code == 280)
      impl->treatAsHard = filer->rdInt8() != 0;
    else if (code == 3)
      key = filer->rdString();
    else if ((code == 350 || code == 360) && !key.isEmpty())
      impl->entries.insert_or_assign(key, filer->rdObjectId());
  }
  return filer->filerStatus();
}

// ---------------------------------------------------------------------------
// Xrecords

namespace {

class PzDbXrecordImpl : public PzDbImpObject {
public:
  // Null for an empty record.
  PzSmartPtr<PzResBuf> chain;
};

// Whether an xrecord's DXF data carries an item of `code`: one with a
// value kind that does not end the data, as another object (0), another
// subclass (100) or the extended data (1001) does.
bool isXrecordItemCode(int code) {
  return code != 0 && code != 100 && code != 1001 &&
         PzDxfCode::_getType(code) != PzDxfCode::kUnknown;
}

// A null chain passes, which lets setFromRbChain empty a record.
bool holdsOnlyXrecordItems(const PzResBuf* chain) {
  for (const PzResBuf* rb = chain; rb; rb = rb->nextRb())
    if (!isXrecordItemCode(rb->restype()))
      return false;
  return true;
}

// Ids held as handles are resolved in `database`.
PzSmartPtr<PzResBuf> resolvedCopy(const PzResBuf* chain, PzDbDatabase* database) {
  // Ids are resolved in the copy, so the source chain stays untouched. Without a database, handles
  // remain handles.
  PzSmartPtr<PzResBuf> copy = PzResBuf::copyChain(chain);
  if (!database)
    return copy;
  for (PzResBuf* rb = copy.get(); rb; rb = rb->nextRb())
    if (PzDxfCode::isId(PzDxfCode::_getType(rb->restype())) &&
        std::holds_alternative<PzDbHandle>(rb->value()))
      rb->setObjectId(database->getPzDbObjectId(std::get<PzDbHandle>(rb->value())));
  return copy;
}

} // namespace

PzDbXrecord::PzDbXrecord() : PzDbObject(new PzDbXrecordImpl) {}
PzDbXrecord::~PzDbXrecord() = default;

Pzen::ErrorStatus PzDbXrecord::rbChain(PzSmartPtr<PzResBuf>& chain, PzDbDatabase* database) const {
  assertReadEnabled();
  // Resolved on the way out as well, because the readers below store their chain without passing
  // it through resolvedCopy.
  chain = resolvedCopy(implOf<PzDbXrecordImpl>(this)->chain.get(),
                       database ? database : this->database());
  return Pzen::eOk;
}

PzSmartPtr<PzResBuf> PzDbXrecord::rbChain() const {
  PzSmartPtr<PzResBuf> chain;
  (void)rbChain(chain);
  return chain;
}

Pzen::ErrorStatus PzDbXrecord::setFromRbChain(const PzResBuf* chain, PzDbDatabase* database) {
  assertWriteEnabled();
  if (!holdsOnlyXrecordItems(chain))
    return Pzen::eInvalidInput;
  implOf<PzDbXrecordImpl>(this)->chain =
      resolvedCopy(chain, database ? database : this->database());
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbXrecord::appendRbChain(const PzResBuf* chain) {
  assertWriteEnabled();
  // The whole chain is checked before anything is appended, so a refused one adds no items.
  if (!holdsOnlyXrecordItems(chain))
    return Pzen::eInvalidInput;
  PzSmartPtr<PzResBuf> copy = resolvedCopy(chain, database());
  PzDbXrecordImpl* impl = implOf<PzDbXrecordImpl>(this);
  // An empty record has no head to append to and takes the copy as its chain.
  if (!impl->chain)
    impl->chain = copy;
  else if (copy)
    impl->chain->append(copy);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbXrecord::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  pzdbDwgOutChain(filer, implOf<PzDbXrecordImpl>(this)->chain.get());
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbXrecord::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzSmartPtr<PzResBuf> chain = pzdbDwgInChain(filer);
  // An earlier filer error is kept; the filer is marked as failed only when the chain read well
  // but holds an item that is not allowed.
  if (filer->filerStatus() == Pzen::eOk && !holdsOnlyXrecordItems(chain.get()))
    filer->setFilerStatus(Pzen::eFilerError);
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  implOf<PzDbXrecordImpl>(this)->chain = chain;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbXrecord::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  filer->wrSubclassMarker(desc()->name());
  // Written even for an empty chain. The reader drops one leading 280, so a chain that itself
  // starts with 280 survives: 280 1, 280 7 reads back as 280 7.
  filer->wrInt16(280, 1);
  for (const PzResBuf* rb = implOf<PzDbXrecordImpl>(this)->chain.get(); rb; rb = rb->nextRb())
    filer->wrResBuf(rb);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbXrecord::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(desc()->name()))
    return Pzen::eBadDxfData;
  // The items up to the end of the object, taken once they all read.
  PzSmartPtr<PzResBuf> chain;
  // Last item linked so far, so each one is attached without walking the chain. The chain owns the
  // items; this is a plain pointer.
  PzResBuf* tail = nullptr;
  bool first = true;
  while (!filer->atEndOfObject()) {
    PzSmartPtr<PzResBuf> item = filer->rdResBuf();
    if (!item)
      break;
    // Only the very first item can be the flag; a later 280 is data.
    if (first && item->restype() == 280) {
      first = false;
      continue; // the cloning flag
    }
    first = false;
    if (!isXrecordItemCode(item->restype()))
      return Pzen::eBadDxfData;
    if (!chain)
      chain = item;
    else
      tail->setNext(item);
    tail = item.get();
  }
  // A null item also ends the loop, so the filer status decides whether the chain is complete
  // enough to store.
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  implOf<PzDbXrecordImpl>(this)->chain = chain;
  return Pzen::eOk;
}
