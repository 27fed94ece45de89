// Drawings: object storage by handle, ids and their stubs, the default
// contents of a new drawing, hand-over, undo recording and playback, and the
// host application services.
#include "pzdb/database.h"

#include "pzdb/block_table.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/internal/id_table.h"
#include "pzdb/internal/stub_pool.h"
#include "pzdb/symbol_table.h"

#include <algorithm>

// Keeps a drawing's objects in slabs of stubs that ids point to, and finds them by handle. Adding
// an object goes through addPzDbObject, which takes a stub and the next handle from newStub and
// then records the creation for undo; addObjectAt takes the same path under a handle the caller
// picks. While recording is on, startUndoRecord collects changes in groups, and undo and redo take
// a group out and replay it with playBack, whose own writes form the opposite group. m_playingBack
// and m_openGroup decide where a record lands, so both are set before a replay and reset after it.
PZRX_DEFINE_MEMBERS(PzDbDatabase)

// ---------------------------------------------------------------------------
// Ids

const PzDbObjectId PzDbObjectId::kNull;

// Answers true as well when no stub, drawing or object stands behind the id, so false guarantees
// an object to work with.
bool PzDbObjectId::isErased() const {
  const PzDbStub* record = stub();
  return !record || !record->database || !record->object || record->object->isErased();
}

namespace {

template <class T> PzSmartPtr<T> make() {
  return pzMakeCounted<T>();
}

} // namespace

// ---------------------------------------------------------------------------
// PzDbDatabaseImpl

// The records of a drawing. The record of a handle is found in `dense`, by
// the handle itself, for the handles up to about twice the number of
// objects (the handles handed out upward, and those a reader gives that are
// not far above them); a larger handle goes to `sparse`, so that a file's
// stray large handle costs one entry, not a table up to it. `dense` may
// later grow over a handle in `sparse`, so a lookup missing in `dense`
// looks there too.
struct PzDbDatabaseImpl::Records {
  std::vector<PzDbStubPool::Slab> slabs;
  std::size_t used = 0;         // records in use, slab after slab
  std::vector<PzDbStub*> dense; // by handle; null where no object has it
  PzDbFlatMap<std::uint64_t, PzDbStub*> sparse;
  std::uint64_t largestHandle = 0;

  // Splits a running index into slab and position: index kSlabSize + 3 is record 3 of slab 1. The
  // stub's address is stored in ids, `dense` and `sparse`, so a record has to stay in place while
  // the drawing lives.
  PzDbStub& at(std::size_t index) const {
    return slabs[index / PzDbStubPool::kSlabSize].records[index % PzDbStubPool::kSlabSize];
  }
  PzDbStub* find(std::uint64_t handle) const {
    if (handle < dense.size() && dense[handle])
      return dense[handle];
    PzDbStub* const* stub = sparse.find(handle);
    return stub ? *stub : nullptr;
  }
  void index(std::uint64_t handle, PzDbStub* stub) {
    if (handle < dense.size()) {
      dense[handle] = stub;
    } else if (handle <= 2 * used + 1024) {
      dense.resize(handle + 1, nullptr);
      dense[handle] = stub;
    } else {
      (void)sparse.insert(handle, stub);
    }
    largestHandle = std::max(largestHandle, handle);
  }
};

PzDbDatabaseImpl::PzDbDatabaseImpl(PzDbDatabase* database)
    : m_database(database), m_records(std::make_unique<Records>()) {}
PzDbDatabaseImpl::~PzDbDatabaseImpl() = default;

PzDbStub* PzDbDatabaseImpl::newStub(PzDbObject* object) {
  Records& records = *m_records;
  const std::size_t index = records.used++;
  // Stubs fill the slabs without gaps, so the quotient equals the slab count just when the last
  // slab is full, or when there is none yet.
  if (index / PzDbStubPool::kSlabSize == records.slabs.size())
    records.slabs.push_back(PzDbStubPool::instance().takeSlab());
  PzDbStub& stub = records.at(index);
  const std::uint64_t handle = m_nextHandle++;
  stub.database = m_database;
  stub.object = object;
  // The key joins the slab's generation with the handle, which is why addObjectAt and
  // setNextHandle refuse values above kHandleMask: a larger handle would run into the generation
  // bits.
  stub.key = records.slabs[index / PzDbStubPool::kSlabSize].generation | handle;
  records.index(handle, &stub);
  return &stub;
}

Pzen::ErrorStatus PzDbDatabaseImpl::addObjectAt(PzDbObject* object, PzDbHandle handle,
                                                PzDbObjectId& id) {
  if (!object || handle.isNull() || handle.value() > PzDbStub::kHandleMask ||
      object->isDatabaseResident())
    return Pzen::eInvalidInput;
  if (stubOf(handle))
    return Pzen::eDuplicateKey;
  // Lends the wanted handle to m_nextHandle so that the normal add path hands it out, then moves
  // the counter on without letting it fall back. With 10 next, adding under handle 5 leaves 10
  // next; adding under 20 leaves 21.
  const std::uint64_t next = m_nextHandle;
  m_nextHandle = handle.value();
  Pzen::ErrorStatus status = m_database->addPzDbObject(id, object);
  m_nextHandle = std::max(next, handle.value() + 1);
  return status;
}

bool PzDbDatabaseImpl::setNextHandle(std::uint64_t next) {
  // Compares with the largest handle in use, not with the current counter, so the counter may also
  // go down over unused handles. With 40 the largest, 41 is accepted and 40 refused; 0 is refused
  // even in an empty drawing.
  if (next > PzDbStub::kHandleMask || m_records->largestHandle >= next)
    return false;
  m_nextHandle = next;
  return true;
}

// Fills the ids that a drawing built without default contents leaves null. They are stored as
// given, with no check that they belong to this drawing.
void PzDbDatabaseImpl::setRootIds(const PzDbObjectId& namedObjects, const PzDbObjectId& regAppTable,
                                  const PzDbObjectId& blockTable) {
  m_namedObjects = namedObjects;
  m_regAppTable = regAppTable;
  m_blockTable = blockTable;
}

PzDbStub* PzDbDatabaseImpl::stubOf(PzDbHandle handle) const {
  return m_records->find(handle.value());
}

PzDbDwgFiler* PzDbDatabaseImpl::startUndoRecord(const PzDbObjectId& owner) {
  if (!m_recording || owner.isNull())
    return nullptr;
  // Records written during undo() go to the redo group it has prepared. Otherwise they join the
  // open undo group, or start one after a mark.
  auto& groups = m_playingBack ? m_redoGroups : m_groups;
  if (m_playingBack) {
    if (groups.empty())
      groups.emplace_back();
  } else if (m_openGroup == 0 || groups.empty()) {
    groups.emplace_back();
    m_openGroup = ++m_lastGroup;
    // A new undo group makes the remaining redo groups obsolete, since they describe a state that
    // has now been left. redo() has to set them aside for this reason.
    m_redoGroups.clear();
  }
  UndoRecord& record = groups.back().emplace_back();
  record.owner = owner;
  auto filer = std::make_unique<PzDbMemoryDwgFiler>(PzDb::kUndoFiler, m_database);
  // The record never leaves the process: objects' extended data is kept by
  // reference, as it was when recorded.
  filer->setKeepsXData(true);
  record.filer = std::move(filer);
  // The group owns the filer, so the pointer is good until the group is played back or dropped.
  return record.filer.get();
}

Pzen::ErrorStatus PzDbDatabaseImpl::handOver(PzDbObject* old, PzDbObject* fresh, bool keepXData,
                                             bool keepExtensionDictionary) {
  PzDbImpObject* from = implOf<PzDbImpObject>(old);
  PzDbImpObject* to = implOf<PzDbImpObject>(fresh);
  PzDbStub* stub = from->m_stub;
  to->m_stub = stub;
  // Redirecting the existing stub, rather than making a new one, lets ids and handles already
  // given out lead to `fresh`.
  stub->object = fresh;
  to->m_ownerId = from->m_ownerId;
  to->m_reactors = from->m_reactors;
  // The holders of `fresh` now hold opens; the opens on `old` stay with it,
  // as its closes and releases no longer count.
  to->m_openCount = static_cast<int>(fresh->PzRxObject::numRefs());
  to->m_openMode = PzDb::kForWrite;
  to->m_erased = from->m_erased;
  if (keepXData)
    to->m_xdata = from->m_xdata;
  if (keepExtensionDictionary) {
    to->m_extensionDictionary = from->m_extensionDictionary;
    // Cleared on `old` so that the two objects do not both claim the dictionary.
    from->m_extensionDictionary = PzDbObjectId();
  }
  // The owner sees another object in its place.
  to->reviseContent(true);
  from->m_stub = nullptr;
  from->m_retired = true;
  from->m_openCount = 0;
  // Without a stub, `old` is no longer reached through the records, so this list is what the
  // destructor deletes it from. Deleting it here would break callers that still hold it open.
  m_retired.push_back(old);
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// PzDbDatabase

PzDbDatabase::PzDbDatabase() : PzDbDatabase(true) {}

PzDbDatabase::PzDbDatabase(bool buildDefaultContents)
    : m_impl(std::make_unique<PzDbDatabaseImpl>(this)) {
  if (!buildDefaultContents)
    return;
  // Added first, so it gets handle 1. Recording is still off at this point, so startUndoRecord
  // keeps nothing and the default contents cannot be undone.
  auto named = make<PzDbDictionary>();
  (void)addPzDbObject(m_impl->m_namedObjects, named.get());

  auto regApps = make<PzDbRegAppTable>();
  (void)addPzDbObject(m_impl->m_regAppTable, regApps.get());
  auto acad = make<PzDbRegAppTableRecord>();
  (void)acad->setName(L"ACAD");
  (void)regApps->add(acad.get());

  auto blocks = make<PzDbBlockTable>();
  (void)addPzDbObject(m_impl->m_blockTable, blocks.get());
  for (const wchar_t* name : {kPzDbModelSpace, kPzDbPaperSpace}) {
    auto record = make<PzDbBlockTableRecord>();
    (void)record->setName(name);
    (void)blocks->add(record.get());
  }
}

PzDbDatabase::~PzDbDatabase() {
  PzDbDatabaseImpl& impl = *m_impl;
  // Set before anything is deleted, so that code run by the objects' destructors can ask
  // isDying().
  impl.m_dying = true;
  impl.m_groups.clear();
  impl.m_redoGroups.clear();
  PzDbDatabaseImpl::Records& records = *impl.m_records;
  for (std::size_t index = 0; index < records.used; ++index) {
    PzDbStub& stub = records.at(index);
    delete stub.object; // its id stays current while it goes
    // An object deleted later in this loop that asks about this id then finds it erased instead of
    // reaching freed memory.
    stub.object = nullptr;
  }
  for (PzDbObject* object : impl.m_retired)
    delete object;
  impl.m_retired.clear();
  if (pzdbHostApplicationServices()->workingDatabase() == this)
    pzdbHostApplicationServices()->setWorkingDatabase(nullptr);
  // From here every id of the drawing is stale; its records serve later
  // drawings.
  PzDbStubPool::instance().giveBack(records.slabs);
  records.slabs.clear();
}

Pzen::ErrorStatus PzDbDatabase::addPzDbObject(PzDbObjectId& id, PzDbObject* object) {
  if (!object)
    return Pzen::eInvalidInput;
  PzDbImpObject* impl = implOf<PzDbImpObject>(object);
  if (impl->m_retired)
    return Pzen::eInvalidInput;
  // The caller still gets the existing id, even when the object belongs to another drawing.
  if (impl->m_stub) {
    id = impl->objectId();
    return Pzen::eAlreadyPresent;
  }
  long holders = object->PzRxObject::numRefs();
  impl->m_stub = m_impl->newStub(object);
  impl->m_openCount = static_cast<int>(holders);
  impl->m_openMode = PzDb::kForWrite;
  id = impl->objectId();
  // Has to follow the stub's assignment: startUndoRecord gives no record for a null owner id.
  impl->recordCreationForUndo();
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbDatabase::addPzDbObject(PzDbObject* object) {
  PzDbObjectId id;
  return addPzDbObject(id, object);
}

Pzen::ErrorStatus PzDbDatabase::getPzDbObjectId(PzDbObjectId& id, bool /*createIfNotFound*/,
                                                const PzDbHandle& handle) const {
  PzDbStub* stub = m_impl->stubOf(handle);
  // `id` is overwritten even when the lookup fails, so a previous value does not survive
  // eKeyNotFound.
  id = PzDbObjectId(stub);
  return stub ? Pzen::eOk : Pzen::eKeyNotFound;
}

PzDbObjectId PzDbDatabase::getPzDbObjectId(const PzDbHandle& handle) const {
  return PzDbObjectId(m_impl->stubOf(handle));
}

PzDbHandle PzDbDatabase::nextHandle() const {
  return PzDbHandle(m_impl->m_nextHandle);
}

std::vector<PzDbObjectId> PzDbDatabase::allObjectIds() const {
  std::vector<PzDbObjectId> ids;
  const PzDbDatabaseImpl::Records& records = *m_impl->m_records;
  ids.reserve(records.used);
  for (std::size_t index = 0; index < records.used; ++index)
    if (PzDbStub& stub = records.at(index); stub.object)
      ids.emplace_back(&stub);
  return ids;
}

PzDbObjectId PzDbDatabase::namedObjectsDictionaryId() const {
  return m_impl->m_namedObjects;
}
PzDbObjectId PzDbDatabase::regAppTableId() const {
  return m_impl->m_regAppTable;
}
PzDbObjectId PzDbDatabase::blockTableId() const {
  return m_impl->m_blockTable;
}

void PzDbDatabase::setUndoRecording(bool recording) {
  m_impl->m_recording = recording;
  // Existing groups are kept and can still be undone after recording stops; the next record starts
  // a fresh group.
  m_impl->m_openGroup = 0;
}

bool PzDbDatabase::isUndoRecording() const {
  return m_impl->m_recording;
}
void PzDbDatabase::undoMark() {
  // Adds no group by itself, so repeated marks leave no empty undo steps.
  m_impl->m_openGroup = 0;
}
int PzDbDatabase::undoGroupCount() const {
  return static_cast<int>(m_impl->m_groups.size());
}

namespace {

// Plays a group's records back in reverse, each through its object's
// applyPartialUndo with the class the record starts with.
Pzen::ErrorStatus playBack(std::vector<PzDbDatabaseImpl::UndoRecord>& group) {
  Pzen::ErrorStatus result = Pzen::eOk;
  // Newest first, because a record holds the state before its change. If a value went 1, 2, 3, the
  // records hold 1 and then 2; replaying 2 and then 1 ends at 1.
  for (auto it = group.rbegin(); it != group.rend(); ++it) {
    auto* filer = static_cast<PzDbMemoryDwgFiler*>(it->filer.get());
    filer->rewind();
    // Read before applyPartialUndo, which expects the filer to stand just past the class. The
    // class is stored as a raw address, so a record means something only within this process.
    auto* cls = reinterpret_cast<PzRxClass*>(filer->rdAddress());
    PzDbObject* object = nullptr;
    if (pzdbOpenObject(object, it->owner, PzDb::kForWrite, true) != Pzen::eOk)
      continue;
    Pzen::ErrorStatus status = object->applyPartialUndo(filer, cls);
    // Keeps the first real failure but goes on with the remaining records. eNotHandled does not
    // count as a failure, and an object that cannot be opened is skipped silently.
    if (status != Pzen::eOk && status != Pzen::eNotHandled && result == Pzen::eOk)
      result = status;
    (void)object->close();
  }
  return result;
}

} // namespace

Pzen::ErrorStatus PzDbDatabase::purge(PzArray<PzDbObjectId>& ids) const {
  PzArray<PzDbObjectId> purgeable;
  for (const PzDbObjectId& id : ids) {
    if (id.database() != this || id.isErased())
      continue;
    PzSmartPtr<PzDbBlockTableRecord> record =
        PzDbBlockTableRecord::cast(PzDbObjectIdImpl::openObject(id, PzDb::kForRead).get());
    if (!record || record->getName().equalsNoCase(kPzDbModelSpace) ||
        record->getName().equalsNoCase(kPzDbPaperSpace))
      continue;
    PzArray<PzDbObjectId> references;
    (void)record->getBlockReferenceIds(references);
    if (references.isEmpty())
      purgeable.append(id);
  }
  // Replaces the caller's list and erases nothing; the survivors keep their order, and an empty
  // list is a normal answer.
  ids = purgeable;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbDatabase::undo() {
  if (m_impl->m_groups.empty())
    return Pzen::eNotHandled;
  std::vector<PzDbDatabaseImpl::UndoRecord> group = std::move(m_impl->m_groups.back());
  m_impl->m_groups.pop_back();
  m_impl->m_playingBack = true;
  // Opened ahead of the replay, with a serial of its own, so that the records written meanwhile
  // gather in one redo step and openUndoGroup() names that group.
  m_impl->m_redoGroups.emplace_back();
  m_impl->m_openGroup = ++m_impl->m_lastGroup;
  Pzen::ErrorStatus status = playBack(group);
  m_impl->m_playingBack = false;
  m_impl->m_openGroup = 0;
  // A replay that recorded nothing, for example with recording off, must not leave an empty redo
  // step.
  if (m_impl->m_redoGroups.back().empty())
    m_impl->m_redoGroups.pop_back();
  return status;
}

Pzen::ErrorStatus PzDbDatabase::redo() {
  if (m_impl->m_redoGroups.empty())
    return Pzen::eNotHandled;
  std::vector<PzDbDatabaseImpl::UndoRecord> group = std::move(m_impl->m_redoGroups.back());
  m_impl->m_redoGroups.pop_back();
  // The replay runs with m_playingBack false, so its first record opens an ordinary undo group and
  // clears m_redoGroups. The other groups wait here and are put back afterwards: with three redo
  // groups, one redo leaves two.
  auto redoGroups = std::move(m_impl->m_redoGroups);
  m_impl->m_openGroup = 0;
  Pzen::ErrorStatus status = playBack(group);
  m_impl->m_openGroup = 0;
  m_impl->m_redoGroups = std::move(redoGroups);
  return status;
}

// ---------------------------------------------------------------------------
// Host application services

PzDbHostApplicationServices* pzdbHostApplicationServices() {
  static PzDbHostApplicationServices services;
  return &services;
}
