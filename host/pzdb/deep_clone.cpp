// Deep clone of drawing objects, the id mapping it fills and the event
// source its translation step notifies.
//
// PzDbDatabase::deepCloneObjects runs in three steps:
//  1. collect and copy: each source, then, depth first, what it owns (its
//     extension dictionary and every id it files as a hard or soft owner),
//     erased objects and objects already in the mapping left out. Each is
//     filed once through a deep-clone filer into a fresh object of its
//     class (isA()->create()), or given the same data without the stream
//     where its class can (copyFiledData); the owner ids that filing wrote
//     name what to collect next, and whether it wrote any id at all tells
//     whether the copy needs its ids translated (a block record's copy
//     takes its source's entity list as it is, and owns those entities).
//     Nothing is in the drawing yet, so a failing copy leaves the drawing
//     as it was;
//  2. add: the copies join the drawing and the mapping; a copied block
//     record joins the block table under its source's name (a duplicate
//     is tolerated until step 3), a copied entity the block record named
//     as owner;
//  3. translate (unless deferred): every copy whose filing held ids is
//     filed out and read back through a filer that maps ids to their
//     copies (a block record, whose only ids are its entities', has its
//     entity list mapped where it holds it, to the same result); every copy gets its owner,
//     extension dictionary and reactors from its source, translated; a dictionary's copy drops the
//     entries of objects left out (PzDbIdMapping::leaveOut); the reactors of "PzRxEvent" are
//     notified; a copied block record still holding a name another live record holds is given a
//     unique one.
#include "pzdb/deep_clone.h"

#include "pzdb/block_table.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/internal/block_internals.h"
#include "pzdb/internal/id_table.h"

#include "pzbase/downcast.h"
#include "pzbase/registry.h"

#include <algorithm>
#include <utility>

PZRX_DEFINE_MEMBERS(PzRxEventReactor)
PZRX_DEFINE_MEMBERS(PzRxEvent)

// ---------------------------------------------------------------------------
// Id mapping

namespace {

constexpr std::size_t kNoPending = ~std::size_t(0);

bool isPending(const PzDbIdPair& pair) {
  return pair.isCloned() && !pair.isOwnerXlated();
}

/// Room for `extra` more items, growing at least twofold so that many small
/// reservations stay linear.
template <class T> void reserveMore(std::vector<T>& items, std::size_t extra) {
  if (items.capacity() - items.size() < extra)
    items.reserve(std::max(items.size() + extra, 2 * items.capacity()));
}

} // namespace

struct PzDbIdMapping::Index {
  PzDbIdMap<std::size_t> slots;
};

PzDbIdMapping::PzDbIdMapping() : m_index(std::make_unique<Index>()), m_firstPending(kNoPending) {}
PzDbIdMapping::~PzDbIdMapping() = default;

PzDbIdMapping::Slot* PzDbIdMapping::slotOf(const PzDbObjectId& key) const {
  const std::size_t* at = m_index->slots.find(key);
  return at ? const_cast<Slot*>(&m_slots[*at]) : nullptr;
}

void PzDbIdMapping::put(const PzDbIdPair& pair, std::uint8_t notes) {
  auto [at, added] = m_index->slots.insert(pair.key(), m_slots.size());
  if (!at)
    return; // a null key names no source
  if (added) {
    m_slots.push_back(Slot{pair, true, notes});
    ++m_live;
  } else {
    m_slots[*at] = Slot{pair, true, notes};
  }
  if (isPending(pair))
    m_firstPending = std::min(m_firstPending, *at);
}

void PzDbIdMapping::assign(const PzDbIdPair& pair) {
  put(pair, 0);
}

bool PzDbIdMapping::compute(PzDbIdPair& pair) const {
  const Slot* slot = slotOf(pair.key());
  if (!slot)
    return false;
  pair = slot->pair;
  return true;
}

bool PzDbIdMapping::del(const PzDbObjectId& key) {
  Slot* slot = slotOf(key);
  if (!slot)
    return false;
  slot->live = false;
  (void)m_index->slots.erase(key);
  --m_live;
  if (2 * static_cast<std::size_t>(m_live) < m_slots.size())
    compact();
  return true;
}

void PzDbIdMapping::compact() {
  std::erase_if(m_slots, [](const Slot& slot) { return !slot.live; });
  m_firstPending = kNoPending;
  for (std::size_t at = 0; at < m_slots.size(); ++at) {
    *m_index->slots.find(m_slots[at].pair.key()) = at;
    if (isPending(m_slots[at].pair))
      m_firstPending = std::min(m_firstPending, at);
  }
}

PzDbIdMapping::const_iterator PzDbIdMapping::begin() const {
  return const_iterator(m_slots.data(), m_slots.data() + m_slots.size());
}

PzDbIdMapping::const_iterator PzDbIdMapping::end() const {
  return const_iterator(m_slots.data() + m_slots.size(), m_slots.data() + m_slots.size());
}

bool PzDbIdMappingIter::getMap(PzDbIdPair& pair) const {
  if (done())
    return false;
  pair = *m_at;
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

// The deep clone's own access to a mapping. While a clone collects, each
// object to copy is staged in the mapping as a pair without a copy (not
// cloned), appended after the pairs that were there: the mapping then also
// tells what this clone collected already. Once the copies joined the
// drawing the staged pairs get them; when the clone fails, they go again.
// The clone's notes on each pair say what the translation step must do.
struct PzDbDeepCloneNotes {
  enum : std::uint8_t {
    kKnown = 1,      // the pair was made by a deep clone: the notes below hold
    kFilesIds = 2,   // the copy's filing holds ids
    kRecordCopy = 4, // the copy is a block record that joined a block table
    kLeftOut = 8,    // a pair without a copy that leaveOut made
  };

  static void leaveOut(PzDbIdMapping& mapping, const PzDbObjectId& source) {
    mapping.put(PzDbIdPair(source, PzDbObjectId(), false), kLeftOut);
  }
  /// slotOf, looking at the slot `next` first and moving `next` past the
  /// slot found: keys asked for in the order their pairs were staged are
  /// found without a lookup.
  static const PzDbIdMapping::Slot* slotFrom(const PzDbIdMapping& mapping, const PzDbObjectId& key,
                                             std::size_t& next) {
    const std::vector<PzDbIdMapping::Slot>& slots = mapping.m_slots;
    const PzDbIdMapping::Slot* slot =
        next < slots.size() && slots[next].live && slots[next].pair.key() == key
            ? &slots[next]
            : mapping.slotOf(key);
    if (slot)
      next = static_cast<std::size_t>(slot - slots.data()) + 1;
    return slot;
  }
  static bool isLeftOut(const PzDbIdMapping& mapping, const PzDbObjectId& key) {
    const PzDbIdMapping::Slot* slot = mapping.slotOf(key);
    return slot && (slot->notes & kLeftOut) != 0;
  }

  static const PzDbIdPair* find(const PzDbIdMapping& mapping, const PzDbObjectId& key) {
    const PzDbIdMapping::Slot* slot = mapping.slotOf(key);
    return slot ? &slot->pair : nullptr;
  }
  static std::size_t size(const PzDbIdMapping& mapping) { return mapping.m_slots.size(); }
  static void reserve(PzDbIdMapping& mapping, std::size_t extra) {
    reserveMore(mapping.m_slots, extra);
    mapping.m_index->slots.reserve(mapping.m_index->slots.size() + extra);
  }
  /// Appends a pair of `key` (which has none) without a copy.
  static void stage(PzDbIdMapping& mapping, const PzDbObjectId& key, bool primary) {
    mapping.put(PzDbIdPair(key, PzDbObjectId(), false, primary, true), 0);
  }
  /// Gives the staged pair at `at` its copy: cloned, waiting for translation.
  static void commit(PzDbIdMapping& mapping, std::size_t at, const PzDbObjectId& copy,
                     std::uint8_t notes) {
    PzDbIdMapping::Slot& slot = mapping.m_slots[at];
    slot.pair.setValue(copy);
    slot.pair.setIsCloned(true);
    slot.pair.setIsOwnerXlated(false);
    slot.notes = static_cast<std::uint8_t>(notes | kKnown);
    mapping.m_firstPending = std::min(mapping.m_firstPending, at);
  }
  /// Removes the staged pairs from `first` on that got no copy.
  static void dropUncommitted(PzDbIdMapping& mapping, std::size_t first) {
    std::vector<PzDbObjectId> dropped;
    for (std::size_t at = first; at < mapping.m_slots.size(); ++at)
      if (!mapping.m_slots[at].pair.isCloned())
        dropped.push_back(mapping.m_slots[at].pair.key());
    for (const PzDbObjectId& key : dropped)
      (void)mapping.del(key);
  }
  /// Calls `translate(pair, notes)` for every pair waiting for translation,
  /// in mapping order, and marks it translated.
  template <class Translate> static void translatePending(PzDbIdMapping& mapping, Translate&& f) {
    for (std::size_t at = mapping.m_firstPending; at < mapping.m_slots.size(); ++at) {
      PzDbIdMapping::Slot& slot = mapping.m_slots[at];
      if (!slot.live || !isPending(slot.pair))
        continue;
      f(slot.pair, slot.notes);
      slot.pair.setIsOwnerXlated(true);
    }
    mapping.m_firstPending = kNoPending;
  }
};

void PzDbIdMapping::leaveOut(const PzDbObjectId& source) {
  PzDbDeepCloneNotes::leaveOut(*this, source);
}

PzDbObjectId pzdbCopyOf(const PzDbIdMapping& mapping, const PzDbObjectId& id) {
  const PzDbIdPair* pair = PzDbDeepCloneNotes::find(mapping, id);
  return pair && pair->isCloned() ? pair->value() : PzDbObjectId();
}

namespace {

// The filer of the copy step: a deep-clone filer that also notes the ids
// written as owners, which name what the object owns.
class CopyFiler : public PzDbMemoryDwgFiler {
public:
  explicit CopyFiler(PzDbDatabase* database) : PzDbMemoryDwgFiler(PzDb::kDeepCloneFiler, database) {
    setKeepsXData(true); // the copy shares its source's extended data
  }
  void wrHardOwnershipId(const PzDbObjectId& id) override {
    m_owned.push_back(id);
    PzDbMemoryDwgFiler::wrHardOwnershipId(id);
  }
  void wrSoftOwnershipId(const PzDbObjectId& id) override {
    m_owned.push_back(id);
    PzDbMemoryDwgFiler::wrSoftOwnershipId(id);
  }
  /// Empties the filer for the next object (its buffers keep their room).
  void restart() {
    reset();
    m_owned.clear();
  }
  /// Notes `ids` as owned, after what the filing noted.
  void addOwned(const PzArray<PzDbObjectId>& ids) {
    m_owned.insert(m_owned.end(), ids.begin(), ids.end());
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
      : PzDbMemoryDwgFiler(PzDb::kIdXlateFiler, database), m_mapping(mapping) {
    setKeepsXData(true); // extended data holds no ids to translate
  }
  PzDbObjectId rdHardOwnershipId() override {
    return pzdbCopyOf(m_mapping, PzDbMemoryDwgFiler::rdHardOwnershipId());
  }
  PzDbObjectId rdSoftOwnershipId() override {
    return pzdbCopyOf(m_mapping, PzDbMemoryDwgFiler::rdSoftOwnershipId());
  }
  PzDbObjectId rdHardPointerId() override { return pointer(PzDbMemoryDwgFiler::rdHardPointerId()); }
  PzDbObjectId rdSoftPointerId() override { return pointer(PzDbMemoryDwgFiler::rdSoftPointerId()); }

private:
  PzDbObjectId pointer(const PzDbObjectId& id) const {
    PzDbObjectId copy = pzdbCopyOf(m_mapping, id);
    return copy.isNull() ? id : copy;
  }
  const PzDbIdMapping& m_mapping;
};

bool hasFactory(const PzDbObject* object) {
  return object->isA() && object->isA()->hasFactory();
}

// A new object of the source's class; null when the class has no factory or
// its factory makes something that is no drawing object.
PzSmartPtr<PzDbObject> freshObjectLike(const PzDbObject* source) {
  if (!hasFactory(source))
    return nullptr;
  PzSmartPtr<PzRxObject> made = source->isA()->create();
  return PzSmartPtr<PzDbObject>(pzrxDowncast<PzDbObject>(made.get()));
}

// What a deep clone may copy into: a block table takes block records, a
// block record entities.
enum class OwnerKind { kBlockTable, kBlockRecord, kOther };

OwnerKind kindOf(const PzDbObject* owner) {
  if (dynamic_cast<const PzDbBlockTable*>(owner))
    return OwnerKind::kBlockTable;
  if (dynamic_cast<const PzDbBlockTableRecord*>(owner))
    return OwnerKind::kBlockRecord;
  return OwnerKind::kOther;
}

// A copy made, beside its staged pair.
struct CloneCopy {
  PzSmartPtr<PzDbObject> object;
  bool primary = false;
  bool filesIds = false;
};

class DeepClone {
public:
  DeepClone(PzDbDatabase* database, PzDbIdMapping& mapping)
      : m_database(database), m_mapping(mapping), m_first(PzDbDeepCloneNotes::size(mapping)),
        m_filer(database) {}
  /// A clone that did not add its copies takes its staged pairs back.
  ~DeepClone() { PzDbDeepCloneNotes::dropUncommitted(m_mapping, m_first); }
  DeepClone(const DeepClone&) = delete;
  DeepClone& operator=(const DeepClone&) = delete;

  /// Makes room for `count` more objects.
  void reserve(std::size_t count) {
    reserveMore(m_copies, count);
    PzDbDeepCloneNotes::reserve(m_mapping, count);
  }
  /// Copies `id` and, depth first, what it owns; the first failing copy's
  /// status ends the walk.
  Pzen::ErrorStatus collect(const PzDbObjectId& id, bool primary);
  /// The copies join the drawing, and their pairs get them.
  Pzen::ErrorStatus add(PzDbObject* owner, OwnerKind kind);

private:
  Pzen::ErrorStatus copy(const PzDbObject* source, CloneCopy& made);

  PzDbDatabase* m_database;
  PzDbIdMapping& m_mapping;
  std::size_t m_first;             // the first pair this clone staged
  std::vector<CloneCopy> m_copies; // the copy of each staged pair, in order
  int m_primaries = 0;
  CopyFiler m_filer;
};

Pzen::ErrorStatus DeepClone::copy(const PzDbObject* source, CloneCopy& made) {
  made.object = freshObjectLike(source);
  if (!made.object)
    return Pzen::eInvalidInput;
  m_filer.restart();
  if (made.object->isA() == source->isA() &&
      implOf<PzDbImpObject>(made.object.get())->copyFiledData(*implOf<PzDbImpObject>(source)))
    return Pzen::eOk; // no id filed, nothing owned
  Pzen::ErrorStatus status = source->dwgOutFields(&m_filer);
  if (status != Pzen::eOk)
    return status;
  m_filer.rewind();
  status = made.object->dwgInFields(&m_filer);
  if (status == Pzen::eOk)
    status = m_filer.filerStatus();
  made.filesIds = !m_filer.idsWritten().empty();
  // A record files no entity list for a deep clone: its copy takes the
  // source's as it is (a record's list holds entities, each once), owns
  // what it lists, and has the list translated with the rest.
  if (const auto* record = pzrxDowncast<const PzDbBlockTableRecord>(source);
      record && status == Pzen::eOk) {
    const PzArray<PzDbObjectId>& ids = implOf<PzDbImpBlockTableRecord>(record)->entityIds;
    implOf<PzDbImpBlockTableRecord>(made.object.get())->entityIds = ids;
    m_filer.addOwned(ids);
    made.filesIds = made.filesIds || !ids.isEmpty();
  }
  return status;
}

Pzen::ErrorStatus DeepClone::collect(const PzDbObjectId& id, bool primary) {
  if (id.isErased() || id.database() != m_database || PzDbDeepCloneNotes::find(m_mapping, id))
    return Pzen::eOk;
  PzSmartPtr<PzDbObject> source = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
  if (!source || !hasFactory(source.get()))
    return Pzen::eOk;
  PzDbDeepCloneNotes::stage(m_mapping, id, primary);
  CloneCopy& made = m_copies.emplace_back();
  made.primary = primary;
  m_primaries += primary ? 1 : 0;
  Pzen::ErrorStatus status = copy(source.get(), made);
  if (status != Pzen::eOk)
    return status;
  const PzDbObjectId dictionary = source->extensionDictionary();
  if (m_filer.owned().empty() && dictionary.isNull())
    return Pzen::eOk;
  // The filer serves the owned objects next: what this one owns is taken first.
  std::vector<PzDbObjectId> owned{dictionary};
  owned.insert(owned.end(), m_filer.owned().begin(), m_filer.owned().end());
  reserve(owned.size());
  for (const PzDbObjectId& child : owned) {
    status = collect(child, false);
    if (status != Pzen::eOk)
      return status;
  }
  return Pzen::eOk;
}

Pzen::ErrorStatus DeepClone::add(PzDbObject* owner, OwnerKind kind) {
  auto* table = kind == OwnerKind::kBlockTable ? static_cast<PzDbBlockTable*>(owner) : nullptr;
  auto* record =
      kind == OwnerKind::kBlockRecord ? static_cast<PzDbBlockTableRecord*>(owner) : nullptr;
  PzDbImpBlockTableRecord* recordImpl = record ? implOf<PzDbImpBlockTableRecord>(record) : nullptr;
  if (recordImpl && m_primaries > 0) {
    record->assertWriteEnabled();
    recordImpl->entityIds.setPhysicalLength(recordImpl->entityIds.length() + m_primaries);
  }
  Pzen::ErrorStatus result = Pzen::eOk;
  for (std::size_t at = 0; at < m_copies.size(); ++at) {
    const bool primary = m_copies[at].primary;
    PzDbObject* made = m_copies[at].object.get();
    PzDbObjectId id;
    Pzen::ErrorStatus status;
    const bool recordCopy = primary && table;
    if (recordCopy) {
      status = pzdbAddBlockRecordCopy(table, static_cast<PzDbBlockTableRecord*>(made), id);
    } else {
      status = m_database->addPzDbObject(id, made);
      if (status == Pzen::eOk && primary && recordImpl) {
        (void)made->setOwnerId(record->objectId());
        recordImpl->entityIds.append(id);
      }
    }
    if (status != Pzen::eOk) {
      if (result == Pzen::eOk)
        result = status;
      continue;
    }
    const std::uint8_t notes = (m_copies[at].filesIds ? PzDbDeepCloneNotes::kFilesIds : 0) |
                               (recordCopy ? PzDbDeepCloneNotes::kRecordCopy : 0);
    PzDbDeepCloneNotes::commit(m_mapping, m_first + at, id, notes);
  }
  m_copies.clear(); // closes the copies
  return result;
}

// The object of `id` in its drawing (erased or not), or null. The host part
// is reached without an open.
PzDbObject* objectOf(const PzDbObjectId& id) {
  const PzDbStub* stub = id.stub();
  return stub && stub->database ? stub->object : nullptr;
}

// Files `copy` out and back in through the translating filer.
Pzen::ErrorStatus refile(PzDbObject* copy, IdTranslatingFiler& filer) {
  filer.reset();
  Pzen::ErrorStatus status = copy->dwgOutFields(&filer);
  if (status != Pzen::eOk)
    return status;
  filer.rewind();
  status = copy->dwgInFields(&filer);
  return status == Pzen::eOk ? filer.filerStatus() : status;
}

// A block record copy's entity list brought to the copies, as reading it
// back through the translating filer does: an entity without a copy leaves
// the list. Copies this clone made of the listed entities are entities, one
// for each, so they join as they are; any other pair makes the whole list
// pass the reader's checks.
void translateEntityList(PzDbBlockTableRecord* record, const PzDbIdMapping& mapping) {
  record->assertWriteEnabled(false, true);
  PzArray<PzDbObjectId>& ids = implOf<PzDbImpBlockTableRecord>(record)->entityIds;
  PzArray<PzDbObjectId> translated;
  translated.setPhysicalLength(ids.length());
  bool allMadeByClone = true;
  std::size_t next = 0; // the clone staged the entities in list order
  for (const PzDbObjectId& id : std::as_const(ids)) {
    const auto* slot = PzDbDeepCloneNotes::slotFrom(mapping, id, next);
    if (!slot || !slot->pair.isCloned())
      continue;
    translated.append(slot->pair.value());
    allMadeByClone = allMadeByClone && (slot->notes & PzDbDeepCloneNotes::kKnown) != 0;
  }
  if (!allMadeByClone)
    pzdbKeepAcceptedEntityIds(record, translated);
  ids = std::move(translated);
}

// Brings the ids `copy` holds to their copies. A block record of the host's
// own class holds no ids there but its entities': its list is translated
// where it is. Any other copy is filed out and back in.
Pzen::ErrorStatus translateIds(PzDbObject* copy, IdTranslatingFiler& filer,
                               const PzDbIdMapping& mapping) {
  if (copy->isA() != PzDbBlockTableRecord::desc())
    return refile(copy, filer);
  translateEntityList(static_cast<PzDbBlockTableRecord*>(copy), mapping);
  return Pzen::eOk;
}

// Drops from a dictionary's copy the entries of the objects left out.
void dropLeftOutEntries(PzDbObject* copy, const PzDbObjectId& sourceId,
                        const PzDbIdMapping& mapping) {
  auto* dictionary = dynamic_cast<PzDbDictionary*>(copy);
  if (!dictionary)
    return;
  PzSmartPtr<PzDbObject> source = PzDbObjectIdImpl::openObject(sourceId, PzDb::kForRead, true);
  const auto* original = dynamic_cast<const PzDbDictionary*>(source.get());
  if (!original)
    return;
  std::vector<PzString> leftOut;
  for (auto it = original->newIterator(); !it->done(); it->next())
    if (PzDbDeepCloneNotes::isLeftOut(mapping, it->objectId()))
      leftOut.push_back(it->name());
  for (const PzString& key : leftOut)
    (void)dictionary->remove(key);
}

// The host part the deep-clone filer does not carry: owner (for copies of
// owned objects), extension dictionary and reactors, from the source.
void translateHostPart(PzDbObject* copy, const PzDbObject* source, const PzDbIdPair& pair,
                       const PzDbIdMapping& mapping) {
  PzDbImpObject* to = implOf<PzDbImpObject>(copy);
  const PzDbImpObject* from = implOf<PzDbImpObject>(source);
  if (!pair.isPrimary())
    to->setOwnerId(pzdbCopyOf(mapping, from->ownerId()));
  to->setExtensionDictionaryId(from->extensionDictionaryId().isNull()
                                   ? PzDbObjectId()
                                   : pzdbCopyOf(mapping, from->extensionDictionaryId()));
  PzArray<PzDbObjectId>& reactors = to->reactors();
  if (reactors.isEmpty() && from->reactors().isEmpty())
    return;
  reactors.removeAll();
  for (const PzDbObjectId& reactor : from->reactors()) {
    PzDbObjectId translated = pzdbCopyOf(mapping, reactor);
    reactors.append(translated.isNull() ? reactor : translated);
  }
}

Pzen::ErrorStatus translatePending(PzDbIdMapping& mapping) {
  Pzen::ErrorStatus result = Pzen::eOk;
  IdTranslatingFiler filer(mapping.destDb(), mapping);
  std::vector<PzDbObjectId> records; // primaries that may be block records in a table
  PzDbDeepCloneNotes::translatePending(mapping, [&](const PzDbIdPair& pair, std::uint8_t notes) {
    const bool known = (notes & PzDbDeepCloneNotes::kKnown) != 0;
    PzDbObject* copy = objectOf(pair.value());
    const PzDbObject* source = objectOf(pair.key());
    if (copy && source) {
      if (!known || (notes & PzDbDeepCloneNotes::kFilesIds) != 0) {
        PzSmartPtr<PzDbObject> open =
            PzDbObjectIdImpl::openObject(pair.value(), PzDb::kForWrite, true);
        Pzen::ErrorStatus status = translateIds(open.get(), filer, mapping);
        if (status != Pzen::eOk && result == Pzen::eOk)
          result = status;
        dropLeftOutEntries(open.get(), pair.key(), mapping);
      }
      translateHostPart(copy, source, pair, mapping);
    }
    if (pair.isPrimary() && (!known || (notes & PzDbDeepCloneNotes::kRecordCopy) != 0))
      records.push_back(pair.value());
  });
  Pzen::ErrorStatus reactorStatus = Pzen::eOk;
  if (PzRxEvent* events = pzrxEvent())
    events->fireCloneTranslation(mapping, &reactorStatus);
  if (reactorStatus != Pzen::eOk && result == Pzen::eOk)
    result = reactorStatus;
  for (const PzDbObjectId& id : records) {
    PzSmartPtr<PzDbObject> copy = PzDbObjectIdImpl::openObject(id, PzDb::kForWrite, true);
    if (auto* record = dynamic_cast<PzDbBlockTableRecord*>(copy.get()))
      (void)pzdbResolveDuplicateBlockName(record);
  }
  return result;
}

// Checks a source against the kind of owner it is cloned into.
Pzen::ErrorStatus checkSource(const PzDbObjectId& id, const PzDbDatabase* database,
                              OwnerKind owner) {
  if (!id.isValid() || id.database() != database)
    return Pzen::eInvalidObjectId;
  if (id.isErased())
    return Pzen::eWasErased;
  const PzDbObject* source = id.stub()->object;
  const bool fits =
      (owner == OwnerKind::kBlockTable && pzrxDowncast<const PzDbBlockTableRecord>(source)) ||
      (owner == OwnerKind::kBlockRecord && pzrxDowncast<const PzDbEntity>(source));
  return fits && hasFactory(source) ? Pzen::eOk : Pzen::eInvalidInput;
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
    const OwnerKind kind = kindOf(owner.get());
    for (const PzDbObjectId& id : ids) {
      Pzen::ErrorStatus status = checkSource(id, this, kind);
      if (status != Pzen::eOk)
        return status;
    }
    mapping.setDatabase(this);
    DeepClone clone(this, mapping);
    clone.reserve(static_cast<std::size_t>(ids.length()));
    for (const PzDbObjectId& id : ids) {
      Pzen::ErrorStatus status = clone.collect(id, true);
      if (status != Pzen::eOk)
        return status;
    }
    Pzen::ErrorStatus status = clone.add(owner.get(), kind);
    if (status != Pzen::eOk)
      return status;
  }
  mapping.setDatabase(this);
  return deferTranslation ? Pzen::eOk : translatePending(mapping);
}
