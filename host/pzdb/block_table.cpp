// Block records, their entity walk and the block table: entity containers
// in and outside a drawing, the reference list, anonymous names, draw-order
// tables reached from a record, clones, filing and block redefinition.
#include "pzdb/block_table.h"

#include "pzdb/block_reference.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/block_internals.h"
#include "pzdb/internal/entity_support.h"
#include "pzdb/internal/id_table.h"
#include "pzdb/internal/symbol_table_impl.h"
#include "pzdb/sortents_table.h"

#include "pzbase/downcast.h"

#include <deque>
#include <map>

// Keeps a block's entities in one of two forms: outside any drawing a record holds them by counted
// pointer, while in a drawing it lists their ids. Adding a record to the table ends in
// makeRecordResident, which moves held entities into the id list and creates the block begin and
// end. Iterators, clones and erasing cover both forms. Each record also lists the references
// showing it, and getBlockReferenceIds follows these upward through the owning records. Filing
// reads a record's own fields into locals and stores them only once the filer reports success.
// Redefinition erases the old entities, appends new ones, then calls the registered callback.
PZRX_DEFINE_MEMBERS(PzDbBlockBegin)
PZRX_DEFINE_MEMBERS(PzDbBlockEnd)
PZRX_DEFINE_MEMBERS(PzDbBlockTableRecord)
PZRX_DEFINE_MEMBERS(PzDbBlockTable)

namespace {

class PzDbBlockTableImpl : public PzDbSymbolTableImpl {
public:
  // The number the next anonymous name tries. It only grows, so a search does not start over at 1
  // and this table object does not hand out the same number twice.
  int nextAnonymous = 1;
  /// Per base name (case-blind), the number its next numbered copy tries.
  std::map<PzString, int, PzStringLessNoCase> nextNumber;
};

// Gives the first "*U<n>" from the counter on that has no entry in byName. With the counter at 1
// and *U1 and *U2 held, the result is *U3 and the counter ends at 4. The name is not entered in
// the index here; that is left to the caller.
PzString freshAnonymousName(PzDbBlockTableImpl* table) {
  for (;; ++table->nextAnonymous) {
    PzString name = PzString::format(L"*U%d", table->nextAnonymous);
    if (table->byName.find(name) == table->byName.end()) {
      ++table->nextAnonymous;
      return name;
    }
  }
}

// "<name>$<n>" with n counting up per base name from 1, skipping the names
// the table holds.
PzString freshNumberedName(PzDbBlockTableImpl* table, const PzString& name) {
  // Inserts 1 only when the base name has no counter yet. `next` refers into the map, so counting
  // it up also updates the stored number. With "Door$1" already held, a first call for "Door"
  // returns "Door$2" and leaves 3 for the next one.
  int& next = table->nextNumber.try_emplace(name, 1).first->second;
  for (;; ++next) {
    PzString candidate = name + PzString::format(L"$%d", next);
    if (table->byName.find(candidate) == table->byName.end()) {
      ++next;
      return candidate;
    }
  }
}

// The block table that holds `record` (open for read), or null.
PzSmartPtr<PzDbBlockTable> owningTable(const PzDbBlockTableRecord* record,
                                       PzDb::OpenMode mode = PzDb::kForRead) {
  if (record->ownerId().isNull())
    return nullptr;
  PzSmartPtr<PzDbObject> owner = PzDbObjectIdImpl::openObject(record->ownerId(), mode, true);
  auto* table = dynamic_cast<PzDbBlockTable*>(owner.get());
  // Owning the record is not enough: the table must also list it, because callers go on to take
  // names from this table or change its name index.
  if (!table || !implOf<PzDbBlockTableImpl>(table)->holdsRecord(record->objectId()))
    return nullptr;
  // Built without kPzAttach, so the result takes a count of its own before `owner` gives up its
  // one.
  return PzSmartPtr<PzDbBlockTable>(table);
}

// Puts a new block begin or end into the drawing with the record as its owner. A failed add gives
// a null id, which the caller stores as "no marker".
template <class Marker> PzDbObjectId addMarker(PzDbDatabase* database, const PzDbObjectId& owner) {
  PzSmartPtr<Marker> marker = pzMakeCounted<Marker>();
  PzDbObjectId id;
  if (database->addPzDbObject(id, marker.get()) != Pzen::eOk)
    return PzDbObjectId();
  (void)marker->setOwnerId(owner);
  return id;
}

// `entity` joins the record's drawing, owned by the record.
Pzen::ErrorStatus joinEntity(PzDbBlockTableRecord* record, PzDbEntity* entity, PzDbObjectId& id) {
  // The id is listed only after the drawing has taken the entity, so a refused entity leaves the
  // record's list unchanged. pzdbEntityJoinedDrawing comes last, when the entity already has its
  // id, its owner and its place in the list.
  Pzen::ErrorStatus status = record->database()->addPzDbObject(id, entity);
  if (status != Pzen::eOk)
    return status;
  (void)entity->setOwnerId(record->objectId());
  implOf<PzDbImpBlockTableRecord>(record)->entityIds.append(id);
  pzdbEntityJoinedDrawing(entity);
  return Pzen::eOk;
}

// A record that just joined a drawing: the entities it held join it, and it
// gets its block begin and block end.
Pzen::ErrorStatus makeRecordResident(PzDbBlockTableRecord* record) {
  PzDbImpBlockTableRecord* impl = implOf<PzDbImpBlockTableRecord>(record);
  // The held list is emptied before the first entity joins, so no entity stands in both lists at
  // once; an iterator made then would show it twice. The local vector keeps the entities counted
  // until the move is over.
  const std::vector<PzSmartPtr<PzDbEntity>> held = impl->takeHeldEntities();
  impl->entityIds.setPhysicalLength(impl->entityIds.length() + static_cast<int>(held.size()));
  Pzen::ErrorStatus result = Pzen::eOk;
  for (const PzSmartPtr<PzDbEntity>& entity : held) {
    PzDbObjectId id;
    // One refused entity does not stop the others. The first error is what the caller gets, and a
    // refused entity ends up in neither list.
    Pzen::ErrorStatus status = joinEntity(record, entity.get(), id);
    if (status != Pzen::eOk && result == Pzen::eOk)
      result = status;
  }
  // Markers are made only for null ids, so a record that already names its block begin or end, for
  // instance from a filer, does not get a second one.
  if (impl->blockBeginId.isNull())
    impl->blockBeginId = addMarker<PzDbBlockBegin>(record->database(), record->objectId());
  if (impl->blockEndId.isNull())
    impl->blockEndId = addMarker<PzDbBlockEnd>(record->database(), record->objectId());
  return result;
}

// Looks at the class through the id's stub without opening the object, so the test does not depend
// on how the object is open at the moment.
bool isEntityObject(const PzDbObjectId& id) {
  return id.isValid() && pzrxDowncast<const PzDbEntity>(id.stub()->object) != nullptr;
}

// Whether a filed entity id may join the entities of `record`: an entity,
// which in a drawing no other object owns.
bool acceptsEntityId(const PzDbBlockTableRecord* record, const PzDbObjectId& id) {
  if (!isEntityObject(id))
    return false;
  // Outside a drawing the record only names the ids and does not own what they stand for, so the
  // owner is not looked at.
  if (!record->isDatabaseResident())
    return true;
  PzDbObjectId owner = id.stub()->object->ownerId();
  // An entity nobody owns yet passes too. Refusing one with another owner keeps the same entity
  // from being listed, and later erased, by two records.
  return owner.isNull() || owner == record->objectId();
}

// Reads the entity ids a DWG filer holds for `record` into `ids`, keeping
// each accepted id once (the set is sized by what was read: the filed
// count may be anything).
void readEntityIds(const PzDbBlockTableRecord* record, PzDbDwgFiler* filer,
                   PzArray<PzDbObjectId>& ids) {
  // A negative count reads nothing, and the status test ends the loop at the first failed read.
  // The caller has to check the filer's status before it uses `ids`.
  std::int32_t count = filer->rdInt32();
  for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i)
    ids.append(filer->rdHardOwnershipId());
  pzdbKeepAcceptedEntityIds(record, ids);
}

// An id that is not valid fails the test before its stub is touched, so null ids from a filer can
// be passed in directly.
bool isOfClass(const PzDbObjectId& id, bool (*test)(const PzDbObject*)) {
  return id.isValid() && test(id.stub()->object);
}

bool isBlockBegin(const PzDbObject* object) {
  return pzrxDowncast<const PzDbBlockBegin>(object) != nullptr;
}
bool isBlockEnd(const PzDbObject* object) {
  return pzrxDowncast<const PzDbBlockEnd>(object) != nullptr;
}
bool isReference(const PzDbObject* object) {
  return pzrxDowncast<const PzDbBlockReference>(object) != nullptr;
}

// Tells whether the filer carries the block begin, the block end and the reference list. Writing
// and reading both ask this function and filesEntityList, which keeps the two sequences alike; a
// filer type added here changes both directions at once.
bool filesOwnership(const PzDbDwgFiler* filer) {
  return filer->filerType() == PzDb::kFileFiler || filer->filerType() == PzDb::kUndoFiler;
}

// A copy owns no entities; a deep clone gives a record's copy its source's
// entity list itself. Every other filer files the list.
bool filesEntityList(const PzDbDwgFiler* filer) {
  return filer->filerType() != PzDb::kCopyFiler && filer->filerType() != PzDb::kDeepCloneFiler;
}

// What a record files beside its name, read whole before any of it is kept.
struct FiledRecord {
  PzGePoint3d origin;
  PzArray<PzDbObjectId> entityIds;
  PzDbObjectId blockBeginId;
  PzDbObjectId blockEndId;
  PzDbIdList referenceIds;
};

} // namespace

// The prefix alone decides, in either case: "*U" and "*u12" are anonymous, "U1" and "*Model_Space"
// are not. No digits need to follow.
bool pzdbIsAnonymousBlockName(const PzString& name) {
  return name.length() >= 2 && name.left(2).equalsNoCase(L"*U");
}

// ---------------------------------------------------------------------------
// Block begin and end

PzDbBlockBegin::PzDbBlockBegin() : PzDbEntity(new PzDbEntityImpl) {}
PzDbBlockBegin::~PzDbBlockBegin() = default;
PzDbBlockEnd::PzDbBlockEnd() : PzDbEntity(new PzDbEntityImpl) {}
PzDbBlockEnd::~PzDbBlockEnd() = default;

namespace {

constexpr const wchar_t* kBlockBeginMarker = L"AcDbBlockBegin";
constexpr const wchar_t* kBlockEndMarker = L"AcDbBlockEnd";

// The items of a section other readers expect, which the record holds: read
// over up to the section's end.
Pzen::ErrorStatus passOverSection(PzDbDxfFiler* filer, const wchar_t* marker) {
  if (!filer->atSubclassData(marker))
    return pzdb_entity::badDxfData(filer);
  // The values are dropped because the block begin stores none of them: it wrote them from its
  // owning record, which files its name and origin itself.
  while (!filer->atSubclassEnd())
    (void)filer->nextItem();
  return filer->filerStatus();
}

} // namespace

Pzen::ErrorStatus PzDbBlockBegin::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  // Name, flag and origin are fetched from the owning record at the moment of writing, so they
  // follow a rename or a moved origin. When the owner is not a block record, an empty name, flag 0
  // and the zero origin are written.
  PzSmartPtr<PzDbObject> owner = PzDbObjectIdImpl::openObject(ownerId(), PzDb::kForRead, true);
  auto* record = dynamic_cast<PzDbBlockTableRecord*>(owner.get());
  const PzString name = record ? record->getName() : PzString();
  filer->wrSubclassMarker(kBlockBeginMarker);
  filer->wrString(2, name);
  filer->wrInt16(70, record && record->isAnonymous() ? 1 : 0);
  filer->wrPoint3d(10, record ? record->origin() : PzGePoint3d::kOrigin);
  filer->wrString(3, name);
  filer->wrString(1, PzString());
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbBlockBegin::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  return status == Pzen::eOk ? passOverSection(filer, kBlockBeginMarker) : status;
}

Pzen::ErrorStatus PzDbBlockEnd::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  filer->wrSubclassMarker(kBlockEndMarker);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbBlockEnd::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  return status == Pzen::eOk ? passOverSection(filer, kBlockEndMarker) : status;
}

// ---------------------------------------------------------------------------
// Iterator

PzDbBlockTableRecordIterator::PzDbBlockTableRecordIterator(std::vector<Item> items,
                                                           bool atBeginning, bool skipErased)
    : m_items(std::move(items)) {
  start(atBeginning, skipErased);
}

void PzDbBlockTableRecordIterator::start(bool atBeginning, bool skipErased) {
  // A backward walk begins at the last item. For an empty list that is -1 and for a forward walk
  // it is 0, which equals the size; done() takes both as finished.
  m_at = atBeginning ? 0 : static_cast<int>(m_items.size()) - 1;
  skip(atBeginning, skipErased);
}

bool PzDbBlockTableRecordIterator::done() const {
  return m_at < 0 || m_at >= static_cast<int>(m_items.size());
}

void PzDbBlockTableRecordIterator::step(bool forward, bool skipErased) {
  // A finished walk stays finished: stepping the other way does not bring it back, only start
  // does.
  if (done())
    return;
  m_at += forward ? 1 : -1;
  skip(forward, skipErased);
}

bool PzDbBlockTableRecordIterator::isErasedAt(int index) const {
  const Item& item = m_items[static_cast<std::size_t>(index)];
  // An item carries either a counted entity or an id, and the erased state is asked of whichever
  // one it has.
  return item.entity ? item.entity->isErased() : item.id.isErased();
}

// Moves on until it meets an item that is not erased or leaves the list. `forward` must match the
// step just taken, or the walk would turn back onto items it has passed.
void PzDbBlockTableRecordIterator::skip(bool forward, bool skipErased) {
  while (skipErased && !done() && isErasedAt(m_at))
    m_at += forward ? 1 : -1;
}

PzDbObjectId PzDbBlockTableRecordIterator::objectId() const {
  return done() ? PzDbObjectId() : m_items[static_cast<std::size_t>(m_at)].id;
}

Pzen::ErrorStatus PzDbBlockTableRecordIterator::getEntityId(PzDbObjectId& id) const {
  if (done())
    return Pzen::eIndexOutOfRange;
  // For an entity held outside a drawing the id is null although the answer is eOk; such an entity
  // is reached through getEntity.
  id = m_items[static_cast<std::size_t>(m_at)].id;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbBlockTableRecordIterator::getEntity(PzDbEntity*& entity, PzDb::OpenMode mode,
                                                          bool openErased) const {
  entity = nullptr;
  if (done())
    return Pzen::eIndexOutOfRange;
  const Item& item = m_items[static_cast<std::size_t>(m_at)];
  // A held entity is handed out as it is: `mode` plays no part, no count is added and the caller
  // has nothing to close. An entity found by id is opened in `mode`, and that open passes to the
  // caller.
  if (item.entity) {
    if (item.entity->isErased() && !openErased)
      return Pzen::eWasErased;
    entity = item.entity.get();
    return Pzen::eOk;
  }
  PzDbObject* object = nullptr;
  Pzen::ErrorStatus status = pzdbOpenObject(object, item.id, mode, openErased);
  if (status != Pzen::eOk)
    return status;
  entity = pzrxDowncast<PzDbEntity>(object);
  // The caller receives no pointer in this case and could not close the object, so it is closed
  // here before the error is returned.
  if (!entity) {
    (void)object->close();
    return Pzen::eWrongObjectType;
  }
  return Pzen::eOk;
}

PzSmartPtr<PzDbEntity> PzDbBlockTableRecordIterator::entity(PzDb::OpenMode mode,
                                                            bool openErased) const {
  PzDbEntity* entity = nullptr;
  if (getEntity(entity, mode, openErased) != Pzen::eOk)
    return nullptr;
  // The two kinds need different pointers. getEntity has already opened a resident entity for the
  // caller, so that open is taken over. A held entity came without a count, so the pointer adds
  // one; attaching it instead would later release the record's own count.
  if (entity->isDatabaseResident())
    return PzSmartPtr<PzDbEntity>(entity, kPzAttach); // takes over the open
  return PzSmartPtr<PzDbEntity>(entity);
}

// ---------------------------------------------------------------------------
// Record implementation

struct PzDbImpBlockTableRecord::Lists {
  PzDbIdList references;
  std::vector<PzSmartPtr<PzDbEntity>> held;
  // The same entities as `held`, as bare pointers, for finding duplicates without a scan. `held`
  // keeps the order and the counts. Both must change together: a pointer left behind here would
  // make holdEntity refuse an entity the record no longer holds.
  PzDbFlatSet<const PzDbEntity*> heldIndex;
};

PzDbImpBlockTableRecord::PzDbImpBlockTableRecord() : m_lists(std::make_unique<Lists>()) {}
PzDbImpBlockTableRecord::~PzDbImpBlockTableRecord() = default;

void PzDbImpBlockTableRecord::addReferenceId(const PzDbObjectId& referenceId) {
  // A null or already listed id returns before write access is asserted, so listing a reference
  // again does not require the record to be open for write.
  if (referenceId.isNull() || m_lists->references.contains(referenceId))
    return;
  if (PzDbObject* record = publicObject())
    record->assertWriteEnabled();
  (void)m_lists->references.add(referenceId);
}

void PzDbImpBlockTableRecord::removeReferenceId(const PzDbObjectId& referenceId) {
  // As with adding, an id that is not listed returns before any write access is needed.
  if (!m_lists->references.contains(referenceId))
    return;
  if (PzDbObject* record = publicObject())
    record->assertWriteEnabled();
  (void)m_lists->references.remove(referenceId);
}

PzArray<PzDbObjectId> PzDbImpBlockTableRecord::referenceIds() const {
  return m_lists->references.ids();
}

const std::vector<PzSmartPtr<PzDbEntity>>& PzDbImpBlockTableRecord::heldEntities() const {
  return m_lists->held;
}

bool PzDbImpBlockTableRecord::holdEntity(PzDbEntity* entity) {
  if (!m_lists->heldIndex.insert(entity))
    return false;
  m_lists->held.emplace_back(entity);
  return true;
}

bool PzDbImpBlockTableRecord::releaseEntity(const PzDbEntity* entity) {
  // The index answers first, so the list is scanned only when the entity is really held. The order
  // of the remaining entities is kept.
  if (!m_lists->heldIndex.erase(entity))
    return false;
  // This gives up the record's count. Unless the caller has one of its own, `entity` may be gone
  // afterwards and must not be used.
  std::erase_if(m_lists->held,
                [&](const PzSmartPtr<PzDbEntity>& held) { return held.get() == entity; });
  return true;
}

std::vector<PzSmartPtr<PzDbEntity>> PzDbImpBlockTableRecord::takeHeldEntities() {
  m_lists->heldIndex.clear();
  // The counts move to the caller and the record is left with an empty list, in step with the
  // index cleared just before.
  return std::exchange(m_lists->held, {});
}

Pzen::ErrorStatus PzDbImpBlockTableRecord::onErase(PzDbObject* object, bool erasing) {
  // Erasing and bringing back take the same path: `erasing` is passed on to the contents, so they
  // follow the record both ways.
  Pzen::ErrorStatus status = PzDbSymbolTableRecordImpl::onErase(object, erasing);
  // Outside a drawing the record owns only the entities it holds; the ids
  // it names (a clone's, or read from a filer) belong to their owners.
  PzArray<PzDbObjectId> owned;
  if (object->isDatabaseResident()) {
    owned = entityIds;
    owned.append(blockBeginId);
    owned.append(blockEndId);
  }
  for (const PzDbObjectId& id : owned) {
    PzDbObject* entity = nullptr;
    // Erased objects are opened as well; otherwise bringing a record back could not reach the
    // entities that were erased with it.
    if (id.isNull() || pzdbOpenObject(entity, id, PzDb::kForWrite, true) != Pzen::eOk)
      continue;
    // A listed entity that has meanwhile passed to another owner is left alone.
    if (entity->ownerId() == object->objectId())
      (void)entity->erase(erasing);
    (void)entity->close();
  }
  for (const PzSmartPtr<PzDbEntity>& entity : heldEntities())
    (void)entity->erase(erasing);
  return status;
}

// ---------------------------------------------------------------------------
// Records

PzDbBlockTableRecord::PzDbBlockTableRecord() : PzDbSymbolTableRecord(new PzDbImpBlockTableRecord) {}
PzDbBlockTableRecord::~PzDbBlockTableRecord() = default;

bool PzDbBlockTableRecord::isAnonymous() const {
  return pzdbIsAnonymousBlockName(getName());
}

// A name starting with *U is only a request for an anonymous name. In a table the record gets the
// next free number whatever digits were passed: with the counter at 9, asking for "*U5" gives
// "*U9" if that is free. Asking for exactly the name the record has changes nothing and uses up no
// number.
Pzen::ErrorStatus PzDbBlockTableRecord::setName(const PzString& name) {
  if (!pzdbIsAnonymousBlockName(name))
    return PzDbSymbolTableRecord::setName(name);
  assertWriteEnabled();
  if (implOf<PzDbSymbolTableRecordImpl>(this)->name == name)
    return Pzen::eOk;
  PzSmartPtr<PzDbBlockTable> table = owningTable(this);
  if (!table)
    return PzDbSymbolTableRecord::setName(name); // made unique when added
  return PzDbSymbolTableRecord::setName(
      freshAnonymousName(implOf<PzDbBlockTableImpl>(table.get())));
}

PzGePoint3d PzDbBlockTableRecord::origin() const {
  assertReadEnabled();
  return implOf<PzDbImpBlockTableRecord>(this)->origin;
}

Pzen::ErrorStatus PzDbBlockTableRecord::setOrigin(const PzGePoint3d& origin) {
  assertWriteEnabled();
  implOf<PzDbImpBlockTableRecord>(this)->origin = origin;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbBlockTableRecord::appendPzDbEntity(PzDbObjectId& id, PzDbEntity* entity) {
  // Cleared first, so `id` is null after every failure and also after an append outside any
  // drawing, where entities have no id.
  id = PzDbObjectId();
  if (!entity)
    return Pzen::eInvalidInput;
  // Asked as a question so the caller gets a status. assertWriteEnabled comes only after the
  // checks, right before the change, so a refused entity does not count as a change to the record.
  if (!isWriteEnabled())
    return Pzen::eNotOpenForWrite;
  if (entity->isDatabaseResident())
    return Pzen::eAlreadyPresent;
  PzDbImpBlockTableRecord* impl = implOf<PzDbImpBlockTableRecord>(this);
  PzDbDatabase* db = database();
  // Without a drawing the record just takes a count of the entity. It joins a drawing later, when
  // the record itself does.
  if (!db) {
    assertWriteEnabled();
    return impl->holdEntity(entity) ? Pzen::eOk : Pzen::eAlreadyPresent;
  }
  Pzen::ErrorStatus status = pzdbCheckEntityMayJoin(entity, db);
  if (status != Pzen::eOk)
    return status;
  assertWriteEnabled();
  return joinEntity(this, entity, id);
}

Pzen::ErrorStatus PzDbBlockTableRecord::appendPzDbEntity(PzDbEntity* entity) {
  PzDbObjectId id;
  return appendPzDbEntity(id, entity);
}

Pzen::ErrorStatus
PzDbBlockTableRecord::newIterator(std::unique_ptr<PzDbBlockTableRecordIterator>& iterator,
                                  bool atBeginning, bool skipErased) const {
  iterator = newIterator(atBeginning, skipErased);
  return Pzen::eOk;
}

std::unique_ptr<PzDbBlockTableRecordIterator>
PzDbBlockTableRecord::newIterator(bool atBeginning, bool skipErased) const {
  assertReadEnabled();
  const PzDbImpBlockTableRecord* impl = implOf<PzDbImpBlockTableRecord>(this);
  // The iterator works on this copy: entities appended later are not seen, and held ones stay
  // alive as long as the iterator does. Ids come first, then held entities, each in the order they
  // were appended.
  std::vector<PzDbBlockTableRecordIterator::Item> items;
  items.reserve(static_cast<std::size_t>(impl->entityIds.length()) + impl->heldEntities().size());
  for (const PzDbObjectId& id : impl->entityIds)
    items.push_back({id, nullptr});
  for (const PzSmartPtr<PzDbEntity>& entity : impl->heldEntities())
    items.push_back({PzDbObjectId(), entity});
  return std::make_unique<PzDbBlockTableRecordIterator>(std::move(items), atBeginning, skipErased);
}

PzDbObjectId PzDbBlockTableRecord::blockBeginId() const {
  assertReadEnabled();
  return implOf<PzDbImpBlockTableRecord>(this)->blockBeginId;
}

PzDbObjectId PzDbBlockTableRecord::blockEndId() const {
  assertReadEnabled();
  return implOf<PzDbImpBlockTableRecord>(this)->blockEndId;
}

namespace {

// Appends to `ids` the live references listed by the record `recordId` that
// still show it and are not in `found` yet; with `owners`, the records
// holding them are queued.
void collectReferences(const PzDbObjectId& recordId, const PzDbImpBlockTableRecord* record,
                       PzArray<PzDbObjectId>& ids, PzDbIdSet& found,
                       std::deque<PzDbObjectId>* owners, PzDbIdSet& visited) {
  for (const PzDbObjectId& referenceId : record->referenceIds()) {
    if (referenceId.isErased() || found.contains(referenceId))
      continue;
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(referenceId, PzDb::kForRead);
    auto* reference = pzrxDowncast<PzDbBlockReference>(object.get());
    // Being listed is not proof: the list may come from a filer, so a reference counts only if it
    // still shows this record.
    if (!reference || reference->blockTableRecord() != recordId)
      continue;
    ids.append(referenceId);
    (void)found.insert(referenceId);
    // An owner is queued only the first time it is met. This ends the search even when blocks
    // contain each other in a circle.
    if (owners && visited.insert(reference->ownerId()))
      owners->push_back(reference->ownerId());
  }
}

} // namespace

Pzen::ErrorStatus PzDbBlockTableRecord::getBlockReferenceIds(PzArray<PzDbObjectId>& ids,
                                                             bool directOnly) const {
  assertReadEnabled();
  // Earlier contents of `ids` are dropped. A record outside any drawing answers eOk with no ids.
  ids.removeAll();
  if (!database())
    return Pzen::eOk;
  PzDbIdSet found;
  PzDbIdSet visited;
  (void)visited.insert(objectId());
  // The search goes upward, level by level. If A is inserted in B and B in C, a direct search for
  // A gives only the references in B; the full one goes on to B's references in C and then to C's
  // own. The starting record counts as visited from the outset.
  std::deque<PzDbObjectId> pending;
  collectReferences(objectId(), implOf<PzDbImpBlockTableRecord>(this), ids, found,
                    directOnly ? nullptr : &pending, visited);
  while (!pending.empty()) {
    PzDbObjectId recordId = pending.front();
    pending.pop_front();
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(recordId, PzDb::kForRead, true);
    // An owner that is not a block record, or cannot be opened, adds nothing and ends that branch.
    if (auto* record = dynamic_cast<PzDbBlockTableRecord*>(object.get()))
      collectReferences(recordId, implOf<PzDbImpBlockTableRecord>(record), ids, found, &pending,
                        visited);
  }
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbBlockTableRecord::getSortentsTable(PzSmartPtr<PzDbSortentsTable>& table,
                                                         PzDb::OpenMode mode,
                                                         bool createIfMissing) {
  table = nullptr;
  if (!database())
    return Pzen::eNoDatabase;
  PzSmartPtr<PzDbObject> object;
  // An erased extension dictionary is treated like a missing one, so a table is then reported as
  // not found or a new dictionary is requested.
  if (!extensionDictionary().isErased())
    object = PzDbObjectIdImpl::openObject(extensionDictionary(), PzDb::kForRead);
  PzSmartPtr<PzDbDictionary> dictionary(dynamic_cast<PzDbDictionary*>(object.get()));
  PzDbObjectId tableId;
  if (dictionary && dictionary->getAt(L"ACAD_SORTENTS", tableId) == Pzen::eOk) {
    PzSmartPtr<PzDbObject> entry = PzDbObjectIdImpl::openObject(tableId, mode);
    auto* found = dynamic_cast<PzDbSortentsTable*>(entry.get());
    // The key exists, but no draw-order table could be opened under it. The entry is reported and
    // left in place, even when createIfMissing is set.
    if (!found)
      return Pzen::eWrongObjectType;
    table = found;
    return Pzen::eOk;
  }
  if (!createIfMissing)
    return Pzen::eKeyNotFound;
  // Write access is needed only from here on; finding an existing table works on a record open for
  // read.
  if (!isWriteEnabled())
    return Pzen::eNotOpenForWrite;
  assertWriteEnabled();
  if (!dictionary) {
    Pzen::ErrorStatus status = createExtensionDictionary();
    if (status != Pzen::eOk)
      return status;
    dictionary = pzdbOpen<PzDbDictionary>(extensionDictionary(), PzDb::kForWrite);
  } else {
    (void)dictionary->upgradeOpen();
  }
  PzSmartPtr<PzDbSortentsTable> fresh = pzMakeCounted<PzDbSortentsTable>();
  // The table goes into the dictionary before it is told its block. It stays open for write until
  // the block id is set, and only then is it lowered to the mode the caller asked for.
  Pzen::ErrorStatus status = dictionary->setAt(L"ACAD_SORTENTS", fresh.get());
  if (status != Pzen::eOk)
    return status;
  (void)fresh->setBlockId(objectId());
  if (mode != PzDb::kForWrite)
    (void)fresh->downgradeOpen();
  table = fresh;
  return Pzen::eOk;
}

PzSmartPtr<PzRxObject> PzDbBlockTableRecord::clone() const {
  PzSmartPtr<PzRxObject> copy = PzDbSymbolTableRecord::clone();
  auto* record = dynamic_cast<PzDbBlockTableRecord*>(copy.get());
  if (!record)
    return copy;
  // A filed copy carries no entities, so each one is cloned and appended in order. The copy is
  // outside any drawing, so it keeps them by counted pointer. An entity that cannot be opened or
  // cloned is left out without an error.
  for (auto it = newIterator(); !it->done(); it->step()) {
    PzSmartPtr<PzDbEntity> entity = it->entity(PzDb::kForRead);
    if (!entity)
      continue;
    PzSmartPtr<PzDbEntity> entityCopy(entity->clone());
    if (entityCopy)
      (void)record->appendPzDbEntity(entityCopy.get());
  }
  return copy;
}

// This flag and the next are read and set without an access check, and the record's DWG and DXF
// methods do not carry them.
bool PzDbBlockTableRecord::keepsHistoryValue() const {
  return implOf<PzDbImpBlockTableRecord>(this)->keepsHistoryValue;
}
void PzDbBlockTableRecord::setKeepsHistoryValue(bool value) {
  implOf<PzDbImpBlockTableRecord>(this)->keepsHistoryValue = value;
}
bool PzDbBlockTableRecord::keepsHistoryComputed() const {
  return implOf<PzDbImpBlockTableRecord>(this)->keepsHistoryComputed;
}
void PzDbBlockTableRecord::setKeepsHistoryComputed(bool computed) {
  implOf<PzDbImpBlockTableRecord>(this)->keepsHistoryComputed = computed;
}

// A name read from a filer bypasses the table's name index; the index is
// brought in line here. A name another live record of the table holds is
// refused: the previous name is put back and the answer is eDuplicateKey.
// ---------------------------------------------------------------------------
// Record filing

Pzen::ErrorStatus PzDbBlockTableRecord::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbSymbolTableRecord::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbImpBlockTableRecord* impl = implOf<PzDbImpBlockTableRecord>(this);
  // dwgInFields reads exactly this sequence: origin, entity count and ids, block begin, block end,
  // reference count and ids. A change here needs the same change there. A copy filer gets only the
  // origin after the base data.
  filer->wrPoint3d(impl->origin);
  if (filesEntityList(filer)) {
    // Erased entities are counted and written too, so the count matches the ids that follow; DXF
    // output leaves them out.
    filer->wrInt32(impl->entityIds.length());
    for (const PzDbObjectId& id : impl->entityIds)
      filer->wrHardOwnershipId(id);
  }
  if (filesOwnership(filer)) {
    filer->wrHardOwnershipId(impl->blockBeginId);
    filer->wrHardOwnershipId(impl->blockEndId);
    filer->wrInt32(static_cast<std::int32_t>(impl->m_lists->references.size()));
    impl->m_lists->references.forEach([&](const PzDbObjectId& id) { filer->wrSoftPointerId(id); });
  }
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbBlockTableRecord::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbSymbolTableRecord::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzDbImpBlockTableRecord* impl = implOf<PzDbImpBlockTableRecord>(this);
  const bool filesEntities = filesEntityList(filer);
  const bool ownership = filesOwnership(filer);
  // The braces are evaluated left to right, so the origin is read first. Whatever this filer does
  // not carry starts from the record's present value, which lets the assignments at the end run
  // for every filer without losing anything.
  FiledRecord filed{filer->rdPoint3d(), filesEntities ? PzArray<PzDbObjectId>() : impl->entityIds,
                    impl->blockBeginId, impl->blockEndId, PzDbIdList()};
  if (filesEntities)
    readEntityIds(this, filer, filed.entityIds);
  if (ownership) {
    PzDbObjectId begin = filer->rdHardOwnershipId();
    PzDbObjectId end = filer->rdHardOwnershipId();
    // An id of another class becomes null instead of failing the whole read. Ids in the reference
    // list that do not name references are dropped in the same way.
    filed.blockBeginId = isOfClass(begin, &isBlockBegin) ? begin : PzDbObjectId();
    filed.blockEndId = isOfClass(end, &isBlockEnd) ? end : PzDbObjectId();
    std::int32_t count = filer->rdInt32();
    for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i) {
      PzDbObjectId id = filer->rdSoftPointerId();
      if (isOfClass(id, &isReference))
        (void)filed.referenceIds.add(id);
    }
  }
  // Up to here the record's own fields are untouched, so a read that breaks off leaves them as
  // they were.
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  impl->origin = filed.origin;
  impl->entityIds = std::move(filed.entityIds);
  impl->blockBeginId = filed.blockBeginId;
  impl->blockEndId = filed.blockEndId;
  // Without this test, a filer that carries no reference list would replace the present one with
  // an empty one.
  if (ownership)
    impl->m_lists->references = std::move(filed.referenceIds);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbBlockTableRecord::dxfOutFields(PzDbDxfFiler* filer) const {
  // Goes straight to PzDbObject and not through the symbol table record, since both section
  // markers and the name are written below.
  Pzen::ErrorStatus status = PzDbObject::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbImpBlockTableRecord* impl = implOf<PzDbImpBlockTableRecord>(this);
  filer->wrSubclassMarker(L"AcDbSymbolTableRecord");
  filer->wrSubclassMarker(L"AcDbBlockTableRecord");
  filer->wrString(2, implOf<PzDbSymbolTableRecordImpl>(this)->name);
  filer->wrInt16(70, 0);
  filer->wrPoint3d(10, impl->origin);
  for (const PzDbObjectId& id : impl->entityIds)
    if (!id.isErased())
      filer->wrObjectId(360, id);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbBlockTableRecord::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(L"AcDbSymbolTableRecord") ||
      !filer->atSubclassData(L"AcDbBlockTableRecord"))
    return Pzen::eBadDxfData;
  PzDbImpBlockTableRecord* impl = implOf<PzDbImpBlockTableRecord>(this);
  PzString name = implOf<PzDbSymbolTableRecordImpl>(this)->name;
  PzGePoint3d origin = impl->origin;
  // Starts empty, so the entities read replace the old list; a section without any code 360 leaves
  // the record with none. Name and origin, by contrast, keep their present values when their codes
  // are missing.
  PzArray<PzDbObjectId> entityIds;
  PzDbIdSet seen;
  while (!filer->atSubclassEnd()) {
    int code = filer->nextItem();
    if (code == 2) {
      name = filer->rdString();
    } else if (code == 10) {
      origin = filer->rdPoint3d();
    } else if (code == 360) {
      PzDbObjectId id = filer->rdObjectId();
      if (acceptsEntityId(this, id) && seen.insert(id))
        entityIds.append(id);
    }
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (name.isEmpty())
    return Pzen::eBadDxfData;
  PzString previousName = implOf<PzDbSymbolTableRecordImpl>(this)->name;
  // The new name is put in place first and the old one handed over, so the table can move its
  // index entry. If the table refuses the name, origin and entity list have not been changed yet.
  implOf<PzDbSymbolTableRecordImpl>(this)->name = name;
  status = keepTableNameCurrent(previousName);
  if (status != Pzen::eOk)
    return status;
  impl->origin = origin;
  impl->entityIds = entityIds;
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Table

PzDbBlockTable::PzDbBlockTable() : PzDbSymbolTable(new PzDbBlockTableImpl) {}
PzDbBlockTable::~PzDbBlockTable() = default;

// Lets only block records in; recordAdded relies on this when it casts without a check.
bool PzDbBlockTable::acceptsRecord(const PzDbSymbolTableRecord* record) const {
  return dynamic_cast<const PzDbBlockTableRecord*>(record) != nullptr;
}

// The number in an anonymous name is replaced on adding, so several records prepared as "*U"
// outside a drawing get different names.
PzString PzDbBlockTable::nameOnAdd(const PzDbSymbolTableRecord* record) {
  PzString name = PzDbSymbolTable::nameOnAdd(record);
  return pzdbIsAnonymousBlockName(name) ? freshAnonymousName(implOf<PzDbBlockTableImpl>(this))
                                        : name;
}

Pzen::ErrorStatus PzDbBlockTable::recordAdded(PzDbSymbolTableRecord* record) {
  return makeRecordResident(static_cast<PzDbBlockTableRecord*>(record));
}

Pzen::ErrorStatus pzdbAddBlockRecordCopy(PzDbBlockTable* table, PzDbBlockTableRecord* record,
                                         PzDbObjectId& id) {
  PzDbDatabase* db = table->database();
  if (!db || record->isDatabaseResident())
    return Pzen::eInvalidInput;
  PzDbBlockTableImpl* impl = implOf<PzDbBlockTableImpl>(table);
  PzString name = implOf<PzDbSymbolTableRecordImpl>(record)->name;
  // Empty and anonymous names are replaced by a fresh one. An ordinary name is kept even if the
  // table already holds it, so one name can have several ids in byName until
  // pzdbResolveDuplicateBlockName is called.
  if (name.isEmpty() || pzdbIsAnonymousBlockName(name))
    name = freshAnonymousName(impl);
  table->assertWriteEnabled();
  // The drawing has to take the record first: a refusal leaves the record's name and the table's
  // lists as they were. Owner, list and index then use the new id, and the entities follow last
  // because they need the record's drawing and id.
  Pzen::ErrorStatus status = db->addPzDbObject(id, record);
  if (status != Pzen::eOk)
    return status;
  implOf<PzDbSymbolTableRecordImpl>(record)->name = name;
  (void)record->setOwnerId(table->objectId());
  (void)impl->appendRecord(id);
  impl->byName[name].push_back(id);
  return makeRecordResident(record);
}

Pzen::ErrorStatus pzdbResolveDuplicateBlockName(PzDbBlockTableRecord* record) {
  PzSmartPtr<PzDbBlockTable> table = owningTable(record, PzDb::kForWrite);
  if (!table)
    return Pzen::eOk;
  PzDbBlockTableImpl* impl = implOf<PzDbBlockTableImpl>(table.get());
  const PzString name = implOf<PzDbSymbolTableRecordImpl>(record)->name;
  auto it = impl->byName.find(name);
  bool taken = false;
  if (it != impl->byName.end())
    for (const PzDbObjectId& id : it->second)
      taken = taken || (id != record->objectId() && !id.isErased());
  if (!taken)
    return Pzen::eOk;
  record->assertWriteEnabled();
  PzString unique =
      pzdbIsAnonymousBlockName(name) ? freshAnonymousName(impl) : freshNumberedName(impl, name);
  // The index entry is moved by hand and the name written directly, so the two must stay together.
  // A second "Door" becomes "Door$1" if that is free, while an anonymous name gets a new number.
  impl->rename(record->objectId(), name, unique);
  implOf<PzDbSymbolTableRecordImpl>(record)->name = unique;
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Redefinition

namespace {

// One slot, null until a callback is set. Setting another replaces the first, and null switches
// the call off.
PzDbBlockRedefinitionCallback& redefinitionCallback() {
  static PzDbBlockRedefinitionCallback callback = nullptr;
  return callback;
}

} // namespace

void setBlockRedefinitionCallback(PzDbBlockRedefinitionCallback callback) {
  redefinitionCallback() = callback;
}

PzDbBlockRedefinitionCallback blockRedefinitionCallback() {
  return redefinitionCallback();
}

Pzen::ErrorStatus pzdbRedefineBlock(PzDbBlockTableRecord* record,
                                    const PzArray<PzSmartPtr<PzDbEntity>>& newEntities,
                                    const PzDbBlockRedefinitionEdit& edit) {
  if (!record)
    return Pzen::eInvalidInput;
  // All new entities are checked before anything is erased, so a null or resident one leaves the
  // block as it was.
  for (const PzSmartPtr<PzDbEntity>& entity : newEntities)
    if (!entity || entity->isDatabaseResident())
      return Pzen::eInvalidInput;
  if (!record->isWriteEnabled())
    return Pzen::eNotOpenForWrite;
  record->assertWriteEnabled();
  PzDbImpBlockTableRecord* impl = implOf<PzDbImpBlockTableRecord>(record);
  for (const PzDbObjectId& id : impl->entityIds) {
    PzDbObject* entity = nullptr;
    // Entities already erased are not opened and so are passed over. The old ids stay in the list,
    // marked erased, with the new ones after them.
    if (pzdbOpenObject(entity, id, PzDb::kForWrite) != Pzen::eOk)
      continue;
    (void)entity->erase(true);
    (void)entity->close();
  }
  (void)impl->takeHeldEntities();
  Pzen::ErrorStatus result = Pzen::eOk;
  PzArray<PzDbObjectId> newIds;
  for (const PzSmartPtr<PzDbEntity>& entity : newEntities) {
    PzDbObjectId id;
    Pzen::ErrorStatus status = record->appendPzDbEntity(id, entity.get());
    if (status != Pzen::eOk && result == Pzen::eOk)
      result = status;
    // Added even when the append failed or the record is outside any drawing; the id is then null.
    // This keeps newIds[i] paired with newEntities[i] for `edit`.
    newIds.append(id);
  }
  if (edit) {
    Pzen::ErrorStatus status = edit(record, newIds);
    if (status != Pzen::eOk && result == Pzen::eOk)
      result = status;
  }
  // Called after `edit`, so it sees the finished block, and also when an earlier step has reported
  // an error.
  if (PzDbBlockRedefinitionCallback callback = redefinitionCallback())
    callback(record);
  return result;
}

void pzdbKeepAcceptedEntityIds(const PzDbBlockTableRecord* record, PzArray<PzDbObjectId>& ids) {
  // Accepted ids are live, so each has a record of its own: the records'
  // addresses make a set a third the size of one of ids.
  PzDbFlatSet<const PzDbStub*> seen;
  seen.reserve(static_cast<std::size_t>(ids.length()));
  // Compacts the array in place: `kept` never passes `i`, so no unread id is overwritten. From a,
  // b, a, x with x refused, a, b remain, in the order they first appeared.
  int kept = 0;
  for (int i = 0; i < ids.length(); ++i)
    if (acceptsEntityId(record, ids[i]) && seen.insert(ids[i].stub()))
      ids[kept++] = ids[i];
  ids.setLogicalLength(kept);
}
