// Database objects: identity, opening and counting, access checks,
// extension dictionaries, extended data, reactors, copies through the copy
// filer, the host part of filing, hand-over and undo records.
#include "pzdb/object.h"

#include "pzdb/chain_filing.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/symbol_table.h"

#include <atomic>

// Runs a drawing object from construction to hand-over, with its state held in a PzDbImpObject
// behind the public object. Opening by id raises a count and sets one mode shared by all openers;
// the access checks test both, and the close that ends the last open first tells the persistent
// reactors if content was written. A checked change calls assertWriteEnabled before it touches a
// member, because the undo record is the object's filed state at that moment. Filing is thus the
// base of undo and of general copies as well as of files, and each reader must take values in its
// writer's order.
PZRX_DEFINE_MEMBERS(PzGiDrawable)
PZRX_DEFINE_MEMBERS(PzDbObject)

PzGiDrawable::~PzGiDrawable() = default;

std::uint32_t PzGiDrawableAccessory::getDrawableFlags(const PzGiDrawable* drawable) {
  return drawable ? drawable->m_drawableFlags : 0;
}

void PzGiDrawableAccessory::setDrawableFlags(PzGiDrawable* drawable, std::uint32_t flags) {
  if (drawable)
    drawable->m_drawableFlags = flags;
}

PzDbSystemInternals::~PzDbSystemInternals() = default;

// ---------------------------------------------------------------------------
// Construction

PzDbObject::PzDbObject() : PzDbObject(nullptr) {}

// The impl passed in must really be a PzDbImpObject, since the cast is not checked. Without one, a
// plain PzDbImpObject is made. The back pointer set here is what lets the impl run access checks
// and filing through the public object.
PzDbObject::PzDbObject(PzDbSystemInternals* impl)
    : m_impl(impl ? static_cast<PzDbImpObject*>(impl) : new PzDbImpObject) {
  m_impl->m_public = this;
}

PzDbObject::~PzDbObject() {
  if (!m_impl)
    return;
  // The stub is cleared only while it still names this object; if it already names another one,
  // that one must stay reachable by its id.
  if (m_impl->m_stub && m_impl->m_stub->object == this)
    m_impl->m_stub->object = nullptr;
  // An impl this object does not own outlives it, so its back pointer is cleared; the filing
  // methods test m_public for null before using it.
  m_impl->m_public = nullptr;
  if (m_ownsImpl)
    delete m_impl;
  m_impl = nullptr;
}

namespace {

// Content revisions come from one counter, so that no two states share one.
std::atomic<std::uint64_t> g_contentRevisions{0};

std::uint64_t nextContentRevision() {
  // fetch_add returns the value before the addition, so the first revision handed out is 1 and 0
  // never marks a state made here. Relaxed order is enough, because only the uniqueness of the
  // number matters.
  return g_contentRevisions.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

PzDbImpObject::PzDbImpObject() : m_contentRevision(nextContentRevision()) {}
PzDbImpObject::~PzDbImpObject() = default;

// Gives the content a new revision and, with ownerToo, stamps the same number on the owner. If the
// counter stands at 41, object and owner both get 42. The step goes one level up only: the owner's
// own owner keeps its number. An owner without a loaded object is passed over.
void PzDbImpObject::reviseContent(bool ownerToo) {
  m_contentRevision = nextContentRevision();
  if (!ownerToo)
    return;
  if (const PzDbStub* owner = m_ownerId.stub(); owner && owner->object)
    owner->object->m_impl->m_contentRevision = m_contentRevision;
}

// ---------------------------------------------------------------------------
// Identity

PzDbObjectId PzDbObject::objectId() const {
  return m_impl ? m_impl->objectId() : PzDbObjectId();
}
PzDbHandle PzDbObject::handle() const {
  return objectId().handle();
}
PzDbDatabase* PzDbObject::database() const {
  return m_impl ? m_impl->database() : nullptr;
}
PzDbObjectId PzDbObject::ownerId() const {
  return m_impl->m_ownerId;
}

// Makes no access check, so it works on an object that is not open. The same owner again is no
// change and leaves no undo record.
Pzen::ErrorStatus PzDbObject::setOwnerId(const PzDbObjectId& owner) {
  if (m_impl->m_ownerId == owner)
    return Pzen::eOk;
  m_impl->recordUncheckedChangeForUndo();
  m_impl->m_ownerId = owner;
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Opening and counting

namespace {

// The test behind the open rules: without a database there is nothing to open, so reads and writes
// are free and references are counted by the base class.
bool isResident(const PzDbImpObject* impl) {
  return impl && impl->database();
}

// The host's undo records start with the class mark PzDbObject::desc() and
// an int16 kind. A state record then holds whether the object is erased and
// its filed data; an erased record only whether the object is erased (what
// undoing the group that made the object sets).
enum HostUndoRecord : std::int16_t { kStateRecord = 0, kErasedRecord = 1 };

// applyPartialUndo reads the kind and the flag back in this order and hands the rest to
// dwgInFields, so a change here needs the same change there.
void writeStateRecord(const PzDbObject* object, PzDbDwgFiler* filer) {
  filer->wrClass(PzDbObject::desc());
  filer->wrInt16(kStateRecord);
  filer->wrBool(object->isErased());
  (void)object->dwgOutFields(filer);
}

void writeErasedRecord(bool erased, PzDbDwgFiler* filer) {
  filer->wrClass(PzDbObject::desc());
  filer->wrInt16(kErasedRecord);
  filer->wrBool(erased);
}

// Objects handed over, and every object of a drawing being destroyed, are
// no longer counted: their memory belongs to the drawing.
bool isUncounted(const PzDbImpObject* impl) {
  if (impl->isRetired())
    return true;
  PzDbDatabaseImpl* db = implOf<PzDbDatabaseImpl>(impl->database());
  return db && db->isDying();
}

} // namespace

int PzDbObject::openCount() const {
  return m_impl->m_openCount;
}
bool PzDbObject::isModified() const {
  return m_impl->m_modified;
}

// Ends one open, whoever made it. For an object outside a drawing it does nothing and still
// answers eOk.
Pzen::ErrorStatus PzDbObject::close() {
  if (isResident(m_impl))
    balanceOpen();
  return Pzen::eOk;
}

// Ends one open. Reactors are told while the count is still 1, so the object is open and they can
// read it; a reactor that opens and closes it takes the count from 1 to 2 and back, which starts
// no second round.
void PzDbObject::balanceOpen() {
  if (m_impl->m_openCount == 1 && m_impl->m_writtenInOpen) {
    m_impl->m_writtenInOpen = false;
    notifyPersistentReactors();
  }
  // A count already at 0 stays there. On reaching 0 the per-open flags are reset, so the next open
  // starts for read, and its first recorded write makes a new undo record even within the same
  // group.
  if (m_impl->m_openCount > 0 && --m_impl->m_openCount == 0) {
    m_impl->m_openMode = PzDb::kForRead;
    m_impl->m_undoRecorded = false;
    m_impl->m_writtenInOpen = false;
  }
}

void PzDbObject::notifyPersistentReactors() const {
  // The list is copied because a reactor's modified() may add or remove reactors of this object
  // while the loop runs.
  const PzArray<PzDbObjectId> reactors = m_impl->m_reactors;
  // An object that lists itself is skipped. A reactor that cannot be opened, for instance an
  // erased one, is passed over without an error. The smart pointer closes each reactor again
  // before the next is opened.
  for (const PzDbObjectId& id : reactors)
    if (id != objectId())
      if (PzSmartPtr<PzDbObject> reactor = PzDbObjectIdImpl::openObject(id, PzDb::kForWrite))
        reactor->modified(this);
}

void PzDbObject::modified(const PzDbObject*) {}

// Changes the mode for every holder of the object, as there is one mode and not one for each open.
// It adds no open, so it needs no close of its own.
Pzen::ErrorStatus PzDbObject::upgradeOpen() {
  if (!isResident(m_impl))
    return Pzen::eOk;
  if (m_impl->m_openCount == 0)
    return Pzen::eNotOpenForRead;
  m_impl->m_openMode = PzDb::kForWrite;
  return Pzen::eOk;
}

// Takes write access from every holder too. What was written before still counts: m_writtenInOpen
// stays set, and the reactors are told at the last close.
Pzen::ErrorStatus PzDbObject::downgradeOpen() {
  if (!isResident(m_impl))
    return Pzen::eOk;
  if (m_impl->m_openCount == 0)
    return Pzen::eNotOpenForRead;
  m_impl->m_openMode = PzDb::kForRead;
  return Pzen::eOk;
}

bool PzDbObject::isReadEnabled() const {
  return !isResident(m_impl) || m_impl->m_openCount > 0;
}

bool PzDbObject::isWriteEnabled() const {
  return !isResident(m_impl) || (m_impl->m_openCount > 0 && m_impl->m_openMode == PzDb::kForWrite);
}

void PzDbObject::assertReadEnabled() const {
  if (!isReadEnabled())
    throw PzError(Pzen::eNotOpenForRead);
}

// Must be called before the change it covers, as the undo record takes the state as it stands now.
// It throws eNotOpenForWrite when the object is open for read only, and eNotOpenForRead when it is
// not open. With recordModified false the reactors are not told on account of this call; with
// autoUndo false nothing is recorded for undo.
void PzDbObject::assertWriteEnabled(bool autoUndo, bool recordModified) {
  if (!isWriteEnabled())
    throw PzError(m_impl->m_openCount > 0 ? Pzen::eNotOpenForWrite : Pzen::eNotOpenForRead);
  if (recordModified) {
    m_impl->m_modified = true;
    m_impl->reviseContent(false);
  }
  if (!isResident(m_impl))
    return;
  m_impl->m_writtenInOpen = m_impl->m_writtenInOpen || recordModified;
  if (autoUndo)
    m_impl->recordStateForUndo();
}

void PzDbImpObject::recordStateForUndo() {
  PzDbDatabaseImpl* db = implOf<PzDbDatabaseImpl>(database());
  if (!db || !db->isUndoRecording())
    return;
  // Once per write open, and once per group whoever else keeps the object
  // open across the groups' mark.
  const std::uint64_t group = db->openUndoGroup();
  // Example: an object stays open across groups 7 and 8. The first write in 7 makes a record, the
  // second finds group 7 stored and returns, and the first write in 8 records again. Group 0 never
  // matches, so it never suppresses a record.
  if (m_undoRecorded && group != 0 && group == m_undoGroup)
    return;
  PzDbDwgFiler* filer = db->startUndoRecord(objectId());
  if (!filer)
    return;
  m_undoRecorded = true;
  // Read again after the record was started, so that the number kept is that of the group now
  // open, not the one seen before.
  m_undoGroup = db->openUndoGroup();
  writeStateRecord(m_public, filer);
}

void PzDbImpObject::recordCreationForUndo() {
  // A new object has no earlier state: within the group that made it,
  // its changes need no record.
  m_undoRecorded = true;
  // Stays 0 if no record can be started. The test in recordStateForUndo then does not skip, and a
  // later write is recorded once recording is on.
  m_undoGroup = 0;
  PzDbDatabaseImpl* db = implOf<PzDbDatabaseImpl>(database());
  PzDbDwgFiler* filer = db && db->isUndoRecording() ? db->startUndoRecord(objectId()) : nullptr;
  if (!filer)
    return;
  m_undoGroup = db->openUndoGroup();
  // The record holds true, since undoing the creation means marking the object erased.
  writeErasedRecord(true, filer);
}

// For changes allowed without write access, such as owner, reactors and extension dictionary. They
// get a new revision but set neither m_modified nor m_writtenInOpen, so by themselves they do not
// make the closing object notify its reactors. An undo record is made only if somebody has the
// object open. Call it before the change.
void PzDbImpObject::recordUncheckedChangeForUndo() {
  reviseContent(false);
  if (m_openCount > 0)
    recordStateForUndo();
}

// Outside a drawing the count is the runtime object's; in a drawing an
// open.
void PzDbObject::addRef() {
  if (isUncounted(m_impl))
    return;
  // In a drawing each further reference is one more open, so a copied smart pointer keeps the
  // object open until it too is released. The mode stays as it was.
  if (isResident(m_impl))
    ++m_impl->m_openCount;
  else
    PzRxObject::addRef();
}

void PzDbObject::release() {
  if (isUncounted(m_impl))
    return;
  if (isResident(m_impl))
    balanceOpen();
  else
    PzRxObject::release();
}

// A retired object is no longer counted and reports a fixed 1. For a resident object the answer is
// the number of opens, so it is 0 while the object is closed.
long PzDbObject::numRefs() const {
  if (m_impl->isRetired())
    return 1;
  return isResident(m_impl) ? m_impl->m_openCount : PzRxObject::numRefs();
}

// Erases or, with false, brings back. Missing write access is answered with a status rather than
// thrown, and a repeated call changes nothing. The object keeps its new flag even when onErase
// fails; the status returned is then that of the extension dictionary.
Pzen::ErrorStatus PzDbObject::erase(bool erasing) {
  if (!isWriteEnabled())
    return Pzen::eNotOpenForWrite;
  if (m_impl->m_erased == erasing)
    return Pzen::eOk;
  // Comes before the flag is set, so that a state record made here holds the old flag and undo can
  // restore it.
  assertWriteEnabled();
  m_impl->m_erased = erasing;
  // The owner gets the new revision too, as erasing one of its objects changes what it shows as
  // content.
  m_impl->reviseContent(true);
  Pzen::ErrorStatus status = m_impl->onErase(this, erasing);
  erased(this, erasing);
  return status;
}

void PzDbObject::erased(const PzDbObject*, bool) {}

Pzen::ErrorStatus PzDbImpObject::onErase(PzDbObject* object, bool erasing) {
  if (m_extensionDictionary.isNull())
    return Pzen::eOk;
  PzDbObject* dictionary = nullptr;
  // Opened even if erased, since bringing the object back must reach the dictionary that was
  // erased with it. A dictionary that cannot be opened does not stop the erase.
  if (pzdbOpenObject(dictionary, m_extensionDictionary, PzDb::kForWrite, true) != Pzen::eOk)
    return Pzen::eOk;
  // Only a dictionary the object owns goes with it: a filed id may name
  // another object's dictionary, and an object outside a drawing owns none.
  Pzen::ErrorStatus status = Pzen::eOk;
  if (object->isDatabaseResident() && dictionary->ownerId() == object->objectId())
    status = dictionary->erase(erasing);
  (void)dictionary->close();
  return status;
}

// ---------------------------------------------------------------------------
// Extension dictionary

PzDbObjectId PzDbObject::extensionDictionary() const {
  return m_impl->m_extensionDictionary;
}

Pzen::ErrorStatus PzDbObject::createExtensionDictionary() {
  PzDbDatabase* db = database();
  if (!db)
    return Pzen::eNoDatabase;
  // Only a dictionary that is still alive blocks a new one. The id of an erased one is replaced.
  if (!m_impl->m_extensionDictionary.isErased())
    return Pzen::eAlreadyPresent;
  m_impl->recordUncheckedChangeForUndo();
  PzSmartPtr<PzDbDictionary> dictionary = pzMakeCounted<PzDbDictionary>();
  PzDbObjectId id;
  Pzen::ErrorStatus status = db->addPzDbObject(id, dictionary.get());
  if (status != Pzen::eOk)
    return status;
  (void)dictionary->setOwnerId(objectId());
  m_impl->m_extensionDictionary = id;
  return Pzen::eOk;
}

// Drops the link and erases the dictionary if it is empty. One that still has entries is left
// alone with eNotEmpty, and one that is already erased is just unlinked. Having no dictionary
// counts as success.
Pzen::ErrorStatus PzDbObject::releaseExtensionDictionary() {
  if (m_impl->m_extensionDictionary.isNull())
    return Pzen::eOk;
  PzSmartPtr<PzDbDictionary> dictionary;
  try {
    // Opened even if erased, so that the test below can tell an erased dictionary from one in use.
    // A thrown error is turned into a status here.
    dictionary = pzdbOpen<PzDbDictionary>(m_impl->m_extensionDictionary, PzDb::kForWrite, true);
  } catch (const PzError&) {
    return Pzen::eWrongObjectType;
  }
  if (dictionary && !dictionary->isErased()) {
    if (dictionary->numEntries() > 0)
      return Pzen::eNotEmpty;
    (void)dictionary->erase(true);
  }
  m_impl->recordUncheckedChangeForUndo();
  m_impl->m_extensionDictionary = PzDbObjectId();
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Extended data

namespace {

// The codes of extended-data items: 1000 to 1071 where a value kind is
// defined, but 1001, which opens an application's run.
bool isXDataItemCode(int code) {
  // An undefined code inside the range is refused as well, because its value kind would be unknown
  // when it is filed.
  return code >= 1000 && code <= 1071 && code != 1001 &&
         PzDxfCode::_getType(code) != PzDxfCode::kUnknown;
}

bool holdsOnlyXDataItems(const PzResBuf* items) {
  for (const PzResBuf* rb = items; rb; rb = rb->nextRb())
    if (!isXDataItemCode(rb->restype()))
      return false;
  return true;
}

} // namespace

// Builds one chain of runs, each a 1001 item with the application name followed by a copy of its
// items. Null or "*" asks for every application; otherwise the search ignores case and stops at
// the first match. The result is null when nothing matches.
PzSmartPtr<PzResBuf> PzDbObject::xData(const wchar_t* appName) const {
  bool all = !appName || (appName[0] == L'*' && appName[1] == L'\0');
  PzSmartPtr<PzResBuf> head;
  PzResBuf* tail = nullptr;
  for (const PzDbImpObject::XDataEntry& entry : m_impl->xdata()) {
    if (!all && !entry.appName.equalsNoCase(appName))
      continue;
    PzSmartPtr<PzResBuf> run = PzResBuf::newRb(1001, entry.appName);
    run->setNext(PzResBuf::copyChain(entry.items.get()));
    if (!head)
      head = run;
    else
      tail->setNext(run);
    // The tail moves to the end of the whole run, not to its 1001 item; the next run would
    // otherwise replace this one's items.
    tail = run->last();
    if (!all)
      break;
  }
  return head;
}

// Returns the items as held, without a copy and without the 1001 item. The chain may be shared
// with other objects, and the pointer must not be kept across a change of this object's extended
// data.
const PzResBuf* PzDbObject::xDataItems(const wchar_t* appName) const {
  if (!appName)
    return nullptr;
  for (const PzDbImpObject::XDataEntry& entry : m_impl->xdata())
    if (entry.appName.equalsNoCase(appName))
      return entry.items.get();
  return nullptr;
}

// A null m_xdata stands for no extended data; callers get one shared empty list instead and need
// no null test.
const std::vector<PzDbXDataEntry>& PzDbImpObject::xdata() const {
  static const std::vector<PzDbXDataEntry> kNone;
  return m_xdata ? *m_xdata : kNone;
}

std::uint64_t PzDbObject::contentRevision() const {
  return m_impl->m_contentRevision;
}

namespace {

// The application an item of code 1001 names, read where the item holds it.
const PzString& appNameOf(const PzResBuf* rb) {
  // An item whose value is not a string yields the empty name, which setXData refuses. The
  // reference lives only as long as the item.
  static const PzString kNone;
  const PzString* name = std::get_if<PzString>(&rb->value());
  return name ? *name : kNone;
}

} // namespace

// Merges the chain by application: those it does not name keep their data, and a name without
// items removes that application. With data for A and B, the chain 1001 A, 1001 C, 1070 5 leaves B
// and C. A null chain changes nothing.
Pzen::ErrorStatus PzDbObject::setXData(const PzResBuf* chain) {
  if (!chain)
    return Pzen::eOk;
  if (chain->restype() != 1001)
    return Pzen::eInvalidInput;
  // Every run names an application (in a drawing, one it registered) and
  // holds only extended-data items.
  PzDbDatabase* db = database();
  // Both passes over the chain run before the write check and before any change, so a refused
  // chain leaves the object as it was.
  for (const PzResBuf* rb = chain; rb; rb = rb->nextRb())
    if (rb->restype() == 1001 ? appNameOf(rb).isEmpty() : !isXDataItemCode(rb->restype()))
      return Pzen::eInvalidInput;
  for (const PzResBuf* rb = chain; rb; rb = rb->nextRb())
    if (rb->restype() == 1001 && db && !pzdbIsAppRegistered(db, appNameOf(rb)))
      return Pzen::eNotRegistered;
  assertWriteEnabled();
  // This is a copy of the list. The held one can be shared with copies of the object, so it is
  // never edited in place but replaced as a whole below.
  auto entries = m_impl->xdata();
  for (const PzResBuf* rb = chain; rb;) {
    const PzString& app = appNameOf(rb);
    PzSmartPtr<PzResBuf> items;
    PzResBuf* tail = nullptr;
    // Takes items up to the next 1001 or the end, leaving rb there for the outer loop. Each item
    // is copied, so the caller's chain is neither kept nor relinked.
    for (rb = rb->nextRb(); rb && rb->restype() != 1001; rb = rb->nextRb()) {
      PzSmartPtr<PzResBuf> item = rb->copyItem();
      if (!items)
        items = item;
      else
        tail->setNext(item);
      tail = item.get();
    }
    // Case is ignored, so "abc" replaces the items of "ABC"; the entry keeps the spelling it had.
    // An application named twice in the chain ends with its last run.
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const auto& entry) { return entry.appName.equalsNoCase(app); });
    if (!items) {
      if (it != entries.end())
        entries.erase(it);
    } else if (it != entries.end()) {
      it->items = items;
    } else {
      entries.push_back({app, items});
    }
  }
  // An empty list is stored as null, the one form used for no extended data.
  m_impl->m_xdata = entries.empty()
                        ? nullptr
                        : std::make_shared<const std::vector<PzDbXDataEntry>>(std::move(entries));
  m_impl->reviseContent(true);
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Reactors

void PzDbObject::addPersistentReactor(const PzDbObjectId& reactor) {
  // A reactor is listed once, so it is told once for each closing write. A repeated call makes no
  // undo record.
  if (m_impl->m_reactors.contains(reactor))
    return;
  m_impl->recordUncheckedChangeForUndo();
  m_impl->m_reactors.append(reactor);
}

Pzen::ErrorStatus PzDbObject::removePersistentReactor(const PzDbObjectId& reactor) {
  if (!m_impl->m_reactors.contains(reactor))
    return Pzen::eKeyNotFound;
  m_impl->recordUncheckedChangeForUndo();
  (void)m_impl->m_reactors.remove(reactor);
  return Pzen::eOk;
}

PzArray<PzDbObjectId> PzDbObject::getPersistentReactors() const {
  return m_impl->m_reactors;
}

// ---------------------------------------------------------------------------
// Copies

PzSmartPtr<PzRxObject> PzDbObject::clone() const {
  assertReadEnabled();
  PzRxClass* cls = isA();
  PzSmartPtr<PzRxObject> copy = cls ? cls->create() : nullptr;
  if (!copy)
    return copy;
  copy->copyFrom(this);
  // A clone starts unmodified and names its source's owner, without the
  // owner listing it.
  if (PzDbObject* object = dynamic_cast<PzDbObject*>(copy.get())) {
    // Reading the data in has marked the copy modified. The owner has to be set by hand, because a
    // copy filer does not carry it.
    object->m_impl->m_modified = false;
    object->m_impl->setOwnerId(m_impl->ownerId());
  }
  return copy;
}

void PzDbObject::copyFrom(const PzRxObject* other) {
  const PzDbObject* source = dynamic_cast<const PzDbObject*>(other);
  if (!source)
    throw PzError_NotThatKindOfClass(other ? other->isA() : nullptr, PzDbObject::desc());
  Pzen::ErrorStatus status = m_impl->copyFrom(source);
  if (status != Pzen::eOk)
    throw PzError(status, L"copy failed");
}

Pzen::ErrorStatus PzDbImpObject::copyFrom(const PzDbObject* source) {
  if (!source)
    return Pzen::eInvalidInput;
  source->assertReadEnabled();
  // The direct copy is tried only between objects of exactly the same class. Otherwise, or when
  // copyFiledData declines, the source is written to memory and read back. The target can have
  // changed in part if its reader fails.
  if (source->isA() == m_public->isA() && copyFiledData(*source->m_impl))
    return Pzen::eOk;
  // The copy type makes filesOwnership false, so owner, reactors and extension dictionary do not
  // reach the target. Extended data does.
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, source->database());
  Pzen::ErrorStatus status = source->dwgOutFields(&filer);
  if (status != Pzen::eOk)
    return status;
  filer.rewind();
  status = m_public->dwgInFields(&filer);
  if (status == Pzen::eOk)
    status = filer.filerStatus();
  return status;
}

// Returning false sends copyFrom through the filer. An override that returns true must have copied
// all that filing would carry, as nothing is filed afterwards.
bool PzDbImpObject::copyFiledData(const PzDbImpObject& /*source*/) {
  return false;
}

// The host part of a direct copy: it does what dwgInFields does for a copy filer. The extended
// data is shared, not duplicated, which holds because setXData replaces the list and never edits
// it. Owner, reactors and dictionary stay the target's own.
void PzDbImpObject::copyFiledHostPart(const PzDbImpObject& source) {
  if (m_public)
    m_public->assertWriteEnabled(false, true);
  m_xdata = source.m_xdata;
  reviseContent(true); // as reading extended data in does
}

// ---------------------------------------------------------------------------
// Filing

Pzen::ErrorStatus PzDbObject::dwgInFields(PzDbDwgFiler* filer) {
  return m_impl->dwgInFields(filer);
}
Pzen::ErrorStatus PzDbObject::dwgOutFields(PzDbDwgFiler* filer) const {
  return m_impl->dwgOutFields(filer);
}
Pzen::ErrorStatus PzDbObject::dxfInFields(PzDbDxfFiler* filer) {
  return m_impl->dxfInFields(filer);
}
Pzen::ErrorStatus PzDbObject::dxfOutFields(PzDbDxfFiler* filer) const {
  return m_impl->dxfOutFields(filer);
}

namespace {

// These links belong to a place in a drawing. They are filed when that same place is to be
// restored, from a file or by undo, and left out when the data goes to another object.
bool filesOwnership(const PzDbDwgFiler* filer) {
  return filer->filerType() == PzDb::kFileFiler || filer->filerType() == PzDb::kUndoFiler;
}

} // namespace

Pzen::ErrorStatus PzDbImpObject::dwgOutFields(PzDbDwgFiler* filer) const {
  if (m_public)
    m_public->assertReadEnabled();
  // A memory filer that can keep extended data takes the shared list whole, which saves filing it
  // item by item. The reader makes the same test and must come to the same answer, or the stream
  // no longer fits.
  if (PzDbMemoryDwgFiler* keeper = PzDbDwgFilerUtil::xdataKeeper(filer)) {
    keeper->wrXData(m_xdata);
  } else {
    filer->wrInt32(static_cast<std::int32_t>(xdata().size()));
    for (const XDataEntry& entry : xdata()) {
      filer->wrString(entry.appName);
      pzdbDwgOutChain(filer, entry.items.get());
    }
  }
  if (filesOwnership(filer)) {
    filer->wrSoftPointerId(m_ownerId);
    filer->wrInt32(m_reactors.length());
    for (const PzDbObjectId& reactor : m_reactors)
      filer->wrSoftPointerId(reactor);
    filer->wrHardOwnershipId(m_extensionDictionary);
  }
  return filer->filerStatus();
}

namespace {

// Extended data filed item by item; null for none.
PzDbSharedXData readXData(PzDbDwgFiler* filer) {
  std::vector<PzDbXDataEntry> entries;
  std::int32_t apps = filer->rdInt32();
  for (std::int32_t i = 0; i < apps && filer->filerStatus() == Pzen::eOk; ++i) {
    PzString app = filer->rdString();
    PzSmartPtr<PzResBuf> items = pzdbDwgInChain(filer);
    if (filer->filerStatus() != Pzen::eOk)
      break;
    // Items that are no extended data break the stream.
    if (!holdsOnlyXDataItems(items.get()))
      filer->setFilerStatus(Pzen::eFilerError);
    else if (!app.isEmpty() && items)
      entries.push_back({app, items});
  }
  if (entries.empty())
    return nullptr;
  return std::make_shared<const std::vector<PzDbXDataEntry>>(std::move(entries));
}

// The host part as filed, taken only once the whole part read.
struct FiledHostPart {
  PzDbSharedXData xdata;
  PzDbObjectId ownerId;
  PzArray<PzDbObjectId> reactors;
  PzDbObjectId extensionDictionary;
};

} // namespace

Pzen::ErrorStatus PzDbImpObject::dwgInFields(PzDbDwgFiler* filer) {
  // No undo record is made here: undo itself restores through this method, and applyPartialUndo
  // has already recorded the state being replaced.
  if (m_public)
    m_public->assertWriteEnabled(false, true);
  FiledHostPart filed;
  if (PzDbMemoryDwgFiler* keeper = PzDbDwgFilerUtil::xdataKeeper(filer))
    filed.xdata = keeper->rdXData();
  else
    filed.xdata = readXData(filer);
  const bool ownership = filesOwnership(filer);
  if (ownership) {
    filed.ownerId = filer->rdSoftPointerId();
    std::int32_t reactors = filer->rdInt32();
    for (std::int32_t i = 0; i < reactors && filer->filerStatus() == Pzen::eOk; ++i)
      filed.reactors.append(filer->rdSoftPointerId());
    filed.extensionDictionary = filer->rdHardOwnershipId();
  }
  // Nothing has been assigned yet, so a stream that breaks off leaves the host part as it was.
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  m_xdata = std::move(filed.xdata);
  reviseContent(true);
  if (ownership) {
    // For other filer types these fields were not in the stream, and assigning the empty values
    // would wipe the object's links.
    m_ownerId = filed.ownerId;
    m_reactors = filed.reactors;
    m_extensionDictionary = filed.extensionDictionary;
  }
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbImpObject::dxfOutFields(PzDbDxfFiler* filer) const {
  if (m_public)
    m_public->assertReadEnabled();
  if (m_stub)
    filer->wrHandle(5, m_stub->handle());
  // Code 330 serves for reactors and for the owner. The 102 brackets tell them apart, so the owner
  // must be written after the closing one.
  if (!m_reactors.isEmpty()) {
    filer->wrString(102, L"{ACAD_REACTORS");
    for (const PzDbObjectId& reactor : m_reactors)
      filer->wrObjectId(330, reactor);
    filer->wrString(102, L"}");
  }
  if (!m_extensionDictionary.isNull()) {
    filer->wrString(102, L"{ACAD_XDICTIONARY");
    filer->wrObjectId(360, m_extensionDictionary);
    filer->wrString(102, L"}");
  }
  filer->wrObjectId(330, m_ownerId);
  return filer->filerStatus();
}

// Reads items until one does not belong to the host part and pushes that one back for the derived
// reader. Members are set only if the filer is still in order at the end.
Pzen::ErrorStatus PzDbImpObject::dxfInFields(PzDbDxfFiler* filer) {
  if (m_public)
    m_public->assertWriteEnabled(false, true);
  // Starts from the present values, so a group missing from the input leaves its field as it is.
  FiledHostPart filed{{}, m_ownerId, m_reactors, m_extensionDictionary};
  enum class Group { kNone, kReactors, kDictionary } group = Group::kNone;
  for (;;) {
    int code = filer->nextItem();
    if (code == 5) {
      continue; // the drawing gives its own handle
    } else if (code == 102) {
      PzString text = filer->rdString();
      if (text == L"{ACAD_REACTORS") {
        group = Group::kReactors;
        // A reactor group replaces the present list instead of adding to it.
        filed.reactors.removeAll();
      } else if (text == L"{ACAD_XDICTIONARY") {
        group = Group::kDictionary;
      } else {
        // The closing bracket ends up here. With 102 {ACAD_REACTORS, 330 X, 102 }, 330 Y, X
        // becomes a reactor and Y the owner.
        group = Group::kNone;
      }
    } else if (code == 330 && group == Group::kReactors) {
      PzDbObjectId reactor = filer->rdObjectId();
      if (!reactor.isNull())
        filed.reactors.append(reactor);
    } else if (code == 360 && group == Group::kDictionary) {
      filed.extensionDictionary = filer->rdObjectId();
    } else if (code == 330) {
      filed.ownerId = filer->rdObjectId();
    } else {
      // A negative code means there is no item to push back.
      if (code >= 0)
        filer->pushBackItem();
      break;
    }
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  m_ownerId = filed.ownerId;
  m_reactors = filed.reactors;
  m_extensionDictionary = filed.extensionDictionary;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbObject::dxfOut(PzDbDxfFiler* filer) const {
  PzRxClass* cls = isA();
  const wchar_t* record = cls ? cls->dxfName() : nullptr;
  // A class without a DXF name is written under its class name, and an object without a class as
  // OBJECT.
  if (!record || !*record)
    record = cls ? cls->name().c_str() : L"OBJECT";
  filer->wrString(0, record);
  Pzen::ErrorStatus status = dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  // Extended data closes the record, as dxfIn takes it only after all other fields.
  for (const PzDbImpObject::XDataEntry& entry : m_impl->xdata()) {
    filer->wrString(1001, entry.appName);
    for (const PzResBuf* rb = entry.items.get(); rb; rb = rb->nextRb())
      filer->wrResBuf(rb);
  }
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbObject::dxfIn(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // Skip what a reader left of its sections, up to the extended data.
  int code = filer->nextItem();
  // Stops at code 0, the start of the next record, or at 1001; a negative code ends the input.
  while (code >= 0 && code != 0 && code != 1001)
    code = filer->nextItem();
  if (code != 1001) {
    if (code == 0)
      filer->pushBackItem();
    return filer->filerStatus();
  }
  filer->pushBackItem();
  PzSmartPtr<PzResBuf> chain;
  PzResBuf* tail = nullptr;
  for (;;) {
    code = filer->nextItem();
    // Any code below 1000 ends the extended data. A real item is pushed back, so the next record
    // keeps its opening code.
    if (code < 1000) {
      if (code >= 0)
        filer->pushBackItem();
      break;
    }
    filer->pushBackItem();
    PzSmartPtr<PzResBuf> item = filer->rdResBuf();
    if (!item)
      break;
    if (!chain)
      chain = item;
    else
      tail->setNext(item);
    tail = item.get();
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  // Goes through setXData, so its checks hold for input too: in a drawing an unregistered
  // application gives eNotRegistered, although the fields read before stay in place.
  return chain ? setXData(chain.get()) : Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Save and load conversions, undo, hand-over

Pzen::ErrorStatus PzDbObject::decomposeForSave(PzDb::SaveType saveType, int dwgVersion) {
  return m_impl->decomposeForSave(this, saveType, dwgVersion);
}

Pzen::ErrorStatus PzDbObject::composeForLoad(PzDb::SaveType saveType, int dwgVersion,
                                             PzDbAuditInfo* auditInfo) {
  return m_impl->composeForLoad(saveType, dwgVersion, auditInfo, this);
}

Pzen::ErrorStatus PzDbObject::applyPartialUndo(PzDbDwgFiler* undoFiler, PzRxClass* cls) {
  return m_impl->applyPartialUndo(this, undoFiler, cls);
}

Pzen::ErrorStatus PzDbObject::subHandOverTo(PzDbObject* newObject) {
  return m_impl->subHandOverTo(this, newObject);
}

// The base conversions and hand-over step have nothing to do and answer eOk, so that the callers
// go on.
Pzen::ErrorStatus PzDbImpObject::decomposeForSave(PzDbObject*, PzDb::SaveType, int) {
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbImpObject::composeForLoad(PzDb::SaveType, int, PzDbAuditInfo*, PzDbObject*) {
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbImpObject::subHandOverTo(PzDbObject*, PzDbObject*) {
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbImpObject::applyPartialUndo(PzDbObject* object, PzDbDwgFiler* filer,
                                                  PzRxClass* cls) {
  // A record marked with another class has a different layout, so it is turned down before
  // anything is read from the filer.
  if (cls != PzDbObject::desc())
    return Pzen::eNotHandled;
  const std::int16_t kind = filer->rdInt16();
  const bool erased = filer->rdBool();
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (kind != kStateRecord && kind != kErasedRecord)
    return Pzen::eInvalidInput;
  // What is being replaced is recorded in turn, so that a redo (or the
  // undo of a redo) can bring it back. Erased flags are set as they stand:
  // each object the group erased or made has a record of its own.
  if (PzDbDwgFiler* reverse = object->undoFiler()) {
    if (kind == kStateRecord)
      writeStateRecord(object, reverse);
    else
      writeErasedRecord(m_erased, reverse);
  }
  Pzen::ErrorStatus status = kind == kStateRecord ? object->dwgInFields(filer) : Pzen::eOk;
  if (status == Pzen::eOk && m_erased != erased) {
    m_erased = erased;
    reviseContent(true);
  }
  return status;
}

// Null outside a drawing or when the drawing starts no record; callers must test for it.
PzDbDwgFiler* PzDbObject::undoFiler() {
  PzDbDatabaseImpl* db = implOf<PzDbDatabaseImpl>(database());
  return db ? db->startUndoRecord(objectId()) : nullptr;
}

Pzen::ErrorStatus PzDbObject::handOverTo(PzDbObject* newObject, bool keepXData,
                                         bool keepExtensionDictionary) {
  // An object that handed over before is kept by its drawing until the
  // drawing goes; it cannot take another place.
  if (!newObject || newObject == this || newObject->isDatabaseResident() ||
      newObject->m_impl->isRetired())
    return Pzen::eInvalidInput;
  PzDbDatabase* db = database();
  // Tested before write access, because an object outside a drawing always counts as write enabled
  // and would pass that test.
  if (!db)
    return Pzen::eNoDatabase;
  if (!isWriteEnabled())
    return Pzen::eNotOpenForWrite;
  // The object's own step comes first, so that its refusal stops the hand-over before the drawing
  // exchanges anything.
  Pzen::ErrorStatus status = subHandOverTo(newObject);
  if (status != Pzen::eOk)
    return status;
  return implOf<PzDbDatabaseImpl>(db)->handOver(this, newObject, keepXData,
                                                keepExtensionDictionary);
}

// ---------------------------------------------------------------------------
// Opening by id

Pzen::ErrorStatus pzdbOpenObject(PzDbObject*& object, const PzDbObjectId& id, PzDb::OpenMode mode,
                                 bool openErased) {
  object = nullptr;
  if (id.isNull())
    return Pzen::eNullObjectId;
  PzDbStub* stub = id.stub();
  if (!stub || !stub->database || !stub->object)
    return Pzen::eInvalidObjectId;
  PzDbObject* found = stub->object;
  PzDbImpObject* impl = implOf<PzDbImpObject>(found);
  // An erased object is refused unless asked for; the count and mode are then untouched.
  if (impl->m_erased && !openErased)
    return Pzen::eWasErased;
  // The first open sets the mode, and a later one can only raise it. Open for write and then for
  // read, and the mode stays write with a count of 2; in the other order the read holder gains
  // write access as well. Opens never conflict.
  if (impl->m_openCount == 0 || mode == PzDb::kForWrite)
    impl->m_openMode = mode == PzDb::kForWrite ? PzDb::kForWrite : PzDb::kForRead;
  // Each successful open must be matched by one close or release, or the count never returns to 0
  // and the reactors are never told.
  ++impl->m_openCount;
  object = found;
  return Pzen::eOk;
}

PzSmartPtr<PzDbObject> PzDbObjectIdImpl::openObject(const PzDbObjectId& id, PzDb::OpenMode mode,
                                                    bool openErased) {
  PzDbObject* object = nullptr;
  if (pzdbOpenObject(object, id, mode, openErased) != Pzen::eOk)
    return nullptr;
  // Attaching takes over the open just counted instead of adding another, so releasing the pointer
  // closes the object.
  return PzSmartPtr<PzDbObject>(object, kPzAttach);
}

// As openObject, but a failure is thrown with its status, so the result is never null.
PzSmartPtr<PzDbObject> PzDbObjectIdImpl::safeOpenObject(const PzDbObjectId& id, PzDb::OpenMode mode,
                                                        bool openErased) {
  PzDbObject* object = nullptr;
  Pzen::ErrorStatus status = pzdbOpenObject(object, id, mode, openErased);
  if (status != Pzen::eOk)
    throw PzError(status);
  return PzSmartPtr<PzDbObject>(object, kPzAttach);
}
