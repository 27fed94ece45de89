// Symbol tables and their records; the registered-application table.
#include "pzdb/symbol_table.h"

#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/symbol_table_impl.h"

// Keeps named records in tables and names unique among live records. A table's implementation
// holds the record ids in adding order, a set of the same ids for membership, and an index from
// name to ids. The name itself lives in the record, so a change on the record's side, by setName
// or by a reader, must be passed on to the owning table's index. Erasing a record leaves it in
// list and index, and lookups test the erased state when asked. The binary form of a table holds
// ids but no names, so reading it ends with rebuilding the index.
PZRX_DEFINE_MEMBERS(PzDbSymbolTableRecord)
PZRX_DEFINE_MEMBERS(PzDbSymbolTable)
PZRX_DEFINE_MEMBERS(PzDbRegAppTableRecord)
PZRX_DEFINE_MEMBERS(PzDbRegAppTable)

// ---------------------------------------------------------------------------
// Records

PzDbSymbolTableRecord::PzDbSymbolTableRecord() : PzDbObject(new PzDbSymbolTableRecordImpl) {}
PzDbSymbolTableRecord::PzDbSymbolTableRecord(PzDbSystemInternals* impl) : PzDbObject(impl) {}
PzDbSymbolTableRecord::~PzDbSymbolTableRecord() = default;

PzString PzDbSymbolTableRecord::getName() const {
  assertReadEnabled();
  return implOf<PzDbSymbolTableRecordImpl>(this)->name;
}

Pzen::ErrorStatus PzDbSymbolTableRecord::getName(PzString& name) const {
  name = getName();
  return Pzen::eOk;
}

// A record without an owner, or whose owner does not open, just takes the name. Otherwise the
// table decides, and its index moves together with the record.
Pzen::ErrorStatus PzDbSymbolTableRecord::setName(const PzString& name) {
  if (name.isEmpty())
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  PzDbSymbolTableRecordImpl* impl = implOf<PzDbSymbolTableRecordImpl>(this);
  if (impl->name == name)
    return Pzen::eOk;
  PzSmartPtr<PzDbSymbolTable> table;
  if (!ownerId().isNull()) {
    try {
      // An erased table is opened too, so that its index follows the rename. Reading access is
      // used although the index changes: the index is derived from the record names and is not
      // filed with the table.
      table = pzdbOpen<PzDbSymbolTable>(ownerId(), PzDb::kForRead, true);
    } catch (const PzError&) {
      // A failed opening counts as having no table; the rename then goes on without an index.
      table = nullptr;
    }
  }
  if (table) {
    PzDbSymbolTableImpl* owner = implOf<PzDbSymbolTableImpl>(table.get());
    PzString stored = owner->nameForRename(this, name);
    // An empty answer can only mean a refusal, since an empty name was turned away at the top.
    if (stored.isEmpty())
      return Pzen::eDuplicateKey;
    // The index moves first, while impl->name still holds the key the id is filed under. Renaming
    // "A" to "B" takes the id out of the list for "A" and appends it to the one for "B". With the
    // name changed first, the id would stay behind under "A".
    owner->rename(objectId(), impl->name, stored);
    impl->name = stored;
    return Pzen::eOk;
  }
  impl->name = name;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbSymbolTableRecord::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  filer->wrString(implOf<PzDbSymbolTableRecordImpl>(this)->name);
  return filer->filerStatus();
}

// Called when the record already carries the new name, so previousName is the only trace of the
// key the index still uses. An unchanged name, or a record no table owns, needs no work.
Pzen::ErrorStatus PzDbSymbolTableRecord::keepTableNameCurrent(const PzString& previousName,
                                                              bool restoring) {
  PzString& name = implOf<PzDbSymbolTableRecordImpl>(this)->name;
  if (name == previousName || !isDatabaseResident() || ownerId().isNull())
    return Pzen::eOk;
  PzSmartPtr<PzDbObject> owner = PzDbObjectIdImpl::openObject(ownerId(), PzDb::kForRead, true);
  auto* table = dynamic_cast<PzDbSymbolTable*>(owner.get());
  if (!table)
    return Pzen::eOk;
  PzDbSymbolTableImpl* impl = implOf<PzDbSymbolTableImpl>(table);
  // The index is still untouched here, so putting the old name back is enough to take the change
  // back. In undo playback the test is skipped, and two live ids may stand under one name until
  // the rest is played back.
  if (!restoring && impl->nameForRename(this, name).isEmpty()) {
    name = previousName;
    return Pzen::eDuplicateKey;
  }
  impl->rename(objectId(), previousName, name);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbSymbolTableRecord::dwgInFields(PzDbDwgFiler* filer) {
  PzDbSymbolTableRecordImpl* impl = implOf<PzDbSymbolTableRecordImpl>(this);
  Pzen::ErrorStatus status = PzDbObject::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // Read into a local first: a filer failure then leaves the name, and with it the table's index,
  // as they were.
  PzString name = filer->rdString();
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  PzString previousName = impl->name;
  impl->name = name;
  return keepTableNameCurrent(previousName, filer->filerType() == PzDb::kUndoFiler);
}

Pzen::ErrorStatus PzDbSymbolTableRecord::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  filer->wrSubclassMarker(L"AcDbSymbolTableRecord");
  // The name goes into this second section, marked with the record's own class name. dxfInFields
  // expects the two markers in the same order.
  filer->wrSubclassMarker(isA()->name());
  filer->wrString(2, implOf<PzDbSymbolTableRecordImpl>(this)->name);
  filer->wrInt16(70, 0);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbSymbolTableRecord::dxfInFields(PzDbDxfFiler* filer) {
  PzDbSymbolTableRecordImpl* impl = implOf<PzDbSymbolTableRecordImpl>(this);
  Pzen::ErrorStatus status = PzDbObject::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(L"AcDbSymbolTableRecord") || !filer->atSubclassData(isA()->name()))
    return Pzen::eBadDxfData;
  // Saved before the loop, because group 2 overwrites the name in place. Other groups, such as the
  // 70 that dxfOutFields writes, are stepped over.
  PzString previousName = impl->name;
  while (!filer->atSubclassEnd()) {
    if (filer->nextItem() == 2)
      impl->name = filer->rdString();
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  return keepTableNameCurrent(previousName);
}

// ---------------------------------------------------------------------------
// Tables

PzString PzDbSymbolTableImpl::nameForRename(const PzDbSymbolTableRecord* record,
                                            const PzString& name) const {
  // The record's own id is no conflict. As the lookup is case-blind, changing "door" to "Door"
  // finds the record itself and is accepted.
  PzDbObjectId taken = liveRecordNamed(name);
  if (!taken.isNull() && taken != record->objectId())
    return PzString();
  return name;
}

PzDbObjectId PzDbSymbolTableImpl::liveRecordNamed(const PzString& name) const {
  auto it = byName.find(name);
  if (it == byName.end())
    return PzDbObjectId();
  // One name can lead to several ids, because erased records keep their entries. With an erased
  // "A" and a newer live "A" the list is {old, new}, and the loop passes over the first.
  for (const PzDbObjectId& id : it->second)
    if (!id.isErased())
      return id;
  return PzDbObjectId();
}

// Also serves to add an id: when nothing is filed under `from`, the id is just appended under
// `to`. When the index treats both names as equal, the id is taken out and put back, so it is not
// listed twice.
void PzDbSymbolTableImpl::rename(const PzDbObjectId& id, const PzString& from, const PzString& to) {
  auto it = byName.find(from);
  if (it != byName.end()) {
    std::erase(it->second, id);
    // An emptied list goes together with its key, so a change of letter case alone can file the id
    // under the new spelling.
    if (it->second.empty())
      byName.erase(it);
  }
  byName[to].push_back(id);
}

// The set answers membership without walking the list and keeps an id from being listed twice.
// False means that nothing changed.
bool PzDbSymbolTableImpl::appendRecord(const PzDbObjectId& id) {
  if (!m_recordSet.insert(id))
    return false;
  m_records.append(id);
  return true;
}

// List and set must be emptied together, or appendRecord would refuse ids the list no longer
// holds. The name index is left to rebuildNames.
void PzDbSymbolTableImpl::clearRecords() {
  m_records.removeAll();
  m_recordSet.clear();
}

void PzDbSymbolTableImpl::rebuildNames() {
  byName.clear();
  for (const PzDbObjectId& id : m_records) {
    // Erased records are opened too, so that getIdAt can still find them by name on request. An id
    // that does not open as a record stays in the list but gets no name entry.
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead, true);
    auto* record = dynamic_cast<PzDbSymbolTableRecord*>(object.get());
    if (record)
      byName[implOf<PzDbSymbolTableRecordImpl>(record)->name].push_back(id);
  }
}

PzDbSymbolTable::PzDbSymbolTable(PzDbSystemInternals* impl) : PzDbObject(impl) {}
PzDbSymbolTable::~PzDbSymbolTable() = default;

Pzen::ErrorStatus PzDbSymbolTable::getIdAt(const PzString& name, PzDbObjectId& id,
                                           bool getErased) const {
  assertReadEnabled();
  const PzDbSymbolTableImpl* impl = implOf<PzDbSymbolTableImpl>(this);
  id = impl->liveRecordNamed(name);
  // A live record wins even when erased ones are welcome. Among erased ones the last in the list
  // is taken, the one that got the name most recently.
  if (id.isNull() && getErased) {
    auto it = impl->byName.find(name);
    if (it != impl->byName.end() && !it->second.empty())
      id = it->second.back();
  }
  return id.isNull() ? Pzen::eKeyNotFound : Pzen::eOk;
}

Pzen::ErrorStatus PzDbSymbolTable::getAt(const PzString& name, PzDbSymbolTableRecord*& record,
                                         PzDb::OpenMode mode, bool openErased) const {
  // Cleared first, so that a failure leaves the caller with null. openErased governs both steps,
  // the search by name and the opening of the id found.
  record = nullptr;
  PzDbObjectId id;
  Pzen::ErrorStatus status = getIdAt(name, id, openErased);
  if (status != Pzen::eOk)
    return status;
  PzDbObject* object = nullptr;
  status = pzdbOpenObject(object, id, mode, openErased);
  if (status == Pzen::eOk)
    record = static_cast<PzDbSymbolTableRecord*>(object);
  return status;
}

bool PzDbSymbolTable::has(const PzString& name) const {
  PzDbObjectId id;
  return getIdAt(name, id) == Pzen::eOk;
}

bool PzDbSymbolTable::has(const PzDbObjectId& id) const {
  assertReadEnabled();
  // Membership alone would not do, as erased ids stay in the set.
  return implOf<PzDbSymbolTableImpl>(this)->holdsRecord(id) && !id.isErased();
}

// The base accepts any kind of record; a table for one kind narrows this, and add asks before
// anything changes.
bool PzDbSymbolTable::acceptsRecord(const PzDbSymbolTableRecord*) const {
  return true;
}

PzString PzDbSymbolTable::nameOnAdd(const PzDbSymbolTableRecord* record) {
  return implOf<PzDbSymbolTableRecordImpl>(record)->name;
}

Pzen::ErrorStatus PzDbSymbolTable::add(PzDbObjectId& id, PzDbSymbolTableRecord* record) {
  if (!record || !acceptsRecord(record))
    return Pzen::eInvalidInput;
  PzDbDatabase* db = database();
  if (!db)
    return Pzen::eNoDatabase;
  // Acceptable are a record in no drawing and one in this drawing without an owner. Having an
  // owner means that it already has its place.
  if (record->database() && (record->database() != db || !record->ownerId().isNull()))
    return Pzen::eInvalidInput;
  PzString name = nameOnAdd(record);
  if (name.isEmpty())
    return Pzen::eInvalidInput;
  PzDbSymbolTableImpl* impl = implOf<PzDbSymbolTableImpl>(this);
  // Only live records block a name, so a name freed by erasing can be used again.
  if (!impl->liveRecordNamed(name).isNull())
    return Pzen::eDuplicateKey;
  assertWriteEnabled();
  // Joining the drawing can fail, so it comes before the table's list and index are touched.
  if (!record->isDatabaseResident()) {
    Pzen::ErrorStatus status = db->addPzDbObject(id, record);
    if (status != Pzen::eOk)
      return status;
  }
  // Also covers a record that was resident already, for which addPzDbObject did not fill in the
  // id.
  id = record->objectId();
  // Set directly and not through setName, since the index has no entry to move yet; the push_back
  // below creates it. An overridden nameOnAdd may have chosen a name other than the record's own.
  implOf<PzDbSymbolTableRecordImpl>(record)->name = name;
  (void)record->setOwnerId(objectId());
  (void)impl->appendRecord(id);
  impl->byName[name].push_back(id);
  // The hook sees the finished state, with owner, list and index in place, and its status becomes
  // the answer of add.
  return recordAdded(record);
}

Pzen::ErrorStatus PzDbSymbolTable::recordAdded(PzDbSymbolTableRecord*) {
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbSymbolTable::add(PzDbSymbolTableRecord* record) {
  PzDbObjectId id;
  return add(id, record);
}

namespace {

// Walks its own list of ids, so records added later are not seen, while the erased state is asked
// at each move. m_at can run from -1 to the length, and both ends count as done.
class SymbolTableIterator : public PzDbSymbolTableIterator {
public:
  explicit SymbolTableIterator(PzArray<PzDbObjectId> records) : m_records(std::move(records)) {}
  void start(bool atBeginning, bool skipErased) override {
    // For an empty table the backward start gives -1, which is done at once.
    m_at = atBeginning ? 0 : m_records.length() - 1;
    skip(atBeginning, skipErased);
  }
  bool done() const override { return m_at < 0 || m_at >= m_records.length(); }
  void step(bool forward, bool skipErased) override {
    // Past either end a step changes nothing; only start brings the walk back.
    if (done())
      return;
    m_at += forward ? 1 : -1;
    skip(forward, skipErased);
  }
  Pzen::ErrorStatus getRecordId(PzDbObjectId& id) const override {
    if (done())
      return Pzen::eIndexOutOfRange;
    id = m_records[m_at];
    return Pzen::eOk;
  }
  Pzen::ErrorStatus getRecord(PzDbSymbolTableRecord*& record, PzDb::OpenMode mode,
                              bool openErased) const override {
    record = nullptr;
    if (done())
      return Pzen::eIndexOutOfRange;
    PzDbObject* object = nullptr;
    Pzen::ErrorStatus status = pzdbOpenObject(object, m_records[m_at], mode, openErased);
    if (status == Pzen::eOk)
      record = static_cast<PzDbSymbolTableRecord*>(object);
    return status;
  }

private:
  void skip(bool forward, bool skipErased) {
    // done() is tested before the index is used, which ends the scan at either end. With ids {a,
    // b, c} and b erased, a step forward from a lands on 1 and moves on to 2.
    while (skipErased && !done() && m_records[m_at].isErased())
      m_at += forward ? 1 : -1;
  }
  PzArray<PzDbObjectId> m_records; // shares the table's array until it changes
  int m_at = 0;
};

} // namespace

PzDbSymbolTableIterator::~PzDbSymbolTableIterator() = default;

Pzen::ErrorStatus PzDbSymbolTable::newIterator(std::unique_ptr<PzDbSymbolTableIterator>& iterator,
                                               bool atBeginning, bool skipErased) const {
  iterator = newIterator(atBeginning, skipErased);
  return Pzen::eOk;
}

std::unique_ptr<PzDbSymbolTableIterator> PzDbSymbolTable::newIterator(bool atBeginning,
                                                                      bool skipErased) const {
  assertReadEnabled();
  auto iterator =
      std::make_unique<SymbolTableIterator>(implOf<PzDbSymbolTableImpl>(this)->records());
  iterator->start(atBeginning, skipErased);
  return iterator;
}

PzArray<PzDbObjectId> PzDbSymbolTable::recordIds() const {
  assertReadEnabled();
  return implOf<PzDbSymbolTableImpl>(this)->records();
}

Pzen::ErrorStatus PzDbSymbolTable::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  // Erased ids are counted and written too, so the reader gets the same list in the same order.
  const PzArray<PzDbObjectId>& records = implOf<PzDbSymbolTableImpl>(this)->records();
  filer->wrInt32(records.length());
  for (const PzDbObjectId& id : records)
    filer->wrHardOwnershipId(id);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbSymbolTable::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzDbSymbolTableImpl* impl = implOf<PzDbSymbolTableImpl>(this);
  // The list is refilled from nothing, and appendRecord drops a repeated id. A negative count
  // reads no ids, and a filer error ends the loop whatever the count says.
  impl->clearRecords();
  std::int32_t count = filer->rdInt32();
  for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i)
    (void)impl->appendRecord(filer->rdHardOwnershipId());
  // Runs after a filer error as well, so that the index matches the ids now in the list.
  impl->rebuildNames();
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbSymbolTable::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  filer->wrSubclassMarker(L"AcDbSymbolTable");
  // The count of the records a drawing text holds: erased ones are left out.
  std::int16_t live = 0;
  for (const PzDbObjectId& id : implOf<PzDbSymbolTableImpl>(this)->records())
    if (!id.isErased())
      ++live;
  filer->wrInt16(70, live);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbSymbolTable::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(L"AcDbSymbolTable"))
    return Pzen::eBadDxfData;
  // The items, the count among them, are only stepped over; the record list does not come from
  // this section.
  while (!filer->atSubclassEnd())
    (void)filer->nextItem();
  return filer->filerStatus();
}

// ---------------------------------------------------------------------------
// Registered applications

PzDbRegAppTableRecord::PzDbRegAppTableRecord() = default;
PzDbRegAppTableRecord::~PzDbRegAppTableRecord() = default;

PzDbRegAppTable::PzDbRegAppTable() : PzDbSymbolTable(new PzDbSymbolTableImpl) {}
PzDbRegAppTable::~PzDbRegAppTable() = default;

bool PzDbRegAppTable::acceptsRecord(const PzDbSymbolTableRecord* record) const {
  return dynamic_cast<const PzDbRegAppTableRecord*>(record) != nullptr;
}

bool pzdbIsAppRegistered(const PzDbDatabase* database, const PzString& appName) {
  if (!database)
    return false;
  PzSmartPtr<PzDbObject> table =
      PzDbObjectIdImpl::openObject(database->regAppTableId(), PzDb::kForRead);
  // The cast gives null when the table did not open, which answers false. The smart pointer has to
  // outlive regApps, as it holds the table.
  auto* regApps = dynamic_cast<PzDbSymbolTable*>(table.get());
  return regApps && regApps->has(appName);
}

bool pzdbRegisterApp(PzDbDatabase* database, const PzString& appName) {
  if (!database || appName.isEmpty())
    return false;
  // Asked first, so that an application already present needs no opening for writing. The table
  // that call opened for reading is released before the one below is opened.
  if (pzdbIsAppRegistered(database, appName))
    return true;
  PzSmartPtr<PzDbObject> table =
      PzDbObjectIdImpl::openObject(database->regAppTableId(), PzDb::kForWrite);
  auto* regApps = dynamic_cast<PzDbSymbolTable*>(table.get());
  if (!regApps)
    return false;
  // The new record has no owner, so setName stores the name without looking for an index; add then
  // files it.
  PzSmartPtr<PzDbRegAppTableRecord> record = pzMakeCounted<PzDbRegAppTableRecord>();
  (void)record->setName(appName);
  return regApps->add(record.get()) == Pzen::eOk;
}
