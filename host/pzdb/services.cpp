// Host services 3 and 4: the object, entity and database utilities, and the
// container service for block records outside any drawing. Both service
// objects are installed when the library loads.
#include "pzdb/services.h"

#include "pzdb/attribute.h"
#include "pzdb/block_table.h"
#include "pzdb/database.h"

#include "pzbase/registry.h"

// Implements the utilities as thin, null-tolerant wrappers over the object, dictionary, iterator
// and block-table calls, and guards entity changes on block records that are not database
// resident. The static helpers keep no state of their own, so they work with or without a service
// object. The two service objects are registered under their numbers during static initialization,
// and each get() looks its number up again and checks the class. Bad arguments give a null result
// or eInvalidInput before anything is dereferenced.
PZRX_DEFINE_MEMBERS(PzDbUtilityService)
PZRX_DEFINE_MEMBERS(PzDbContainerService)

// ---------------------------------------------------------------------------
// Object utilities

PzSmartPtr<PzResBuf> PzDbObjectUtilities::readXData(const PzDbObject* object,
                                                    const PzString& appName) {
  if (!object)
    return nullptr;
  // An empty name is passed on as a null pointer, not as an empty string, which is how xData is
  // asked for every application.
  return object->xData(appName.isEmpty() ? nullptr : appName.c_str());
}

Pzen::ErrorStatus PzDbObjectUtilities::writeXData(PzDbObject* object, const PzResBuf* chain) {
  if (!object)
    return Pzen::eInvalidInput;
  return object->setXData(chain);
}

PzSmartPtr<PzDbObject> PzDbObjectUtilities::openDictionaryEntry(const PzDbObjectId& dictionaryId,
                                                                const PzString& key,
                                                                PzDb::OpenMode mode) {
  // The dictionary is held open for read until the entry has been opened. If it did not open, the
  // null pointer goes to the overload below, which answers null.
  PzSmartPtr<PzDbDictionary> dictionary =
      pzdbOpen<PzDbDictionary>(dictionaryId, PzDb::kForRead); // throws for another class
  return openDictionaryEntry(dictionary.get(), key, mode);
}

PzSmartPtr<PzDbObject> PzDbObjectUtilities::openDictionaryEntry(const PzDbDictionary* dictionary,
                                                                const PzString& key,
                                                                PzDb::OpenMode mode) {
  PzDbObjectId id;
  if (!dictionary || dictionary->getAt(key, id) != Pzen::eOk)
    return nullptr;
  return PzDbObjectIdImpl::openObject(id, mode);
}

PzSmartPtr<PzDbObject> PzDbObjectUtilities::openIteratorObject(PzDbDictionaryIterator* iterator,
                                                               PzDb::OpenMode mode) {
  if (!iterator || iterator->done())
    return nullptr;
  return iterator->getObject(mode);
}

PzSmartPtr<PzDbObject>
PzDbObjectUtilities::openIteratorObject(const PzDbBlockTableRecordIterator* iterator,
                                        PzDb::OpenMode mode) {
  if (!iterator)
    return nullptr;
  return PzSmartPtr<PzDbObject>(iterator->entity(mode));
}

// ---------------------------------------------------------------------------
// Entity and database utilities

PzString PzDbEntityUtilities::textString(const PzDbEntity* entity) {
  // The cast yields null both for a null entity and for one of another class, so one test covers
  // both.
  auto* text = dynamic_cast<const PzDbAttributeBase*>(entity);
  if (!text)
    return PzString();
  return text->isMTextAttribute() ? text->mtextContents() : text->textString();
}

PzDbObjectId PzDbDatabaseUtilities::hostBlockRecordId(const PzDbDatabase* database) {
  if (!database)
    return PzDbObjectId();
  // The smart pointer holds the table while the raw pointer from the cast is in use. A failed open
  // or another class both leave `table` null.
  PzSmartPtr<PzDbObject> object =
      PzDbObjectIdImpl::openObject(database->blockTableId(), PzDb::kForRead);
  auto* table = dynamic_cast<PzDbBlockTable*>(object.get());
  PzDbObjectId id;
  if (!table || table->getIdAt(kPzDbModelSpace, id) != Pzen::eOk)
    return PzDbObjectId();
  return id;
}

// ---------------------------------------------------------------------------
// Service objects

PzDbUtilityService::~PzDbUtilityService() = default;

PzDbUtilityService* PzDbUtilityService::get() {
  // The lookup goes by number alone, so the cast also turns an object of another class under that
  // number into null.
  return dynamic_cast<PzDbUtilityService*>(pzrxGetService(kPzDbUtilityService));
}

PzDbContainerService::~PzDbContainerService() = default;

PzDbContainerService* PzDbContainerService::get() {
  return dynamic_cast<PzDbContainerService*>(pzrxGetService(kPzDbContainerService));
}

Pzen::ErrorStatus PzDbContainerService::appendEntity(PzDbBlockTableRecord* record,
                                                     PzDbEntity* entity) {
  // Residency is tested last because it dereferences the record. Records that live in a drawing
  // are refused here.
  if (!record || !entity || record->isDatabaseResident())
    return Pzen::eInvalidInput;
  return record->appendPzDbEntity(entity);
}

Pzen::ErrorStatus PzDbContainerService::removeEntity(PzDbBlockTableRecord* record,
                                                     PzDbEntity* entity) {
  if (!record || !entity || record->isDatabaseResident())
    return Pzen::eInvalidInput;
  // The release goes through the record's implementation object, whose yes-or-no answer becomes
  // the status.
  return implOf<PzDbImpBlockTableRecord>(record)->releaseEntity(entity) ? Pzen::eOk
                                                                        : Pzen::eKeyNotFound;
}

namespace {

struct InstallServices {
  InstallServices() {
    PzSmartPtr<PzDbUtilityService> utilities = pzMakeCounted<PzDbUtilityService>();
    PzSmartPtr<PzDbContainerService> containers = pzMakeCounted<PzDbContainerService>();
    pzrxSetService(kPzDbUtilityService, utilities.get());
    pzrxSetService(kPzDbContainerService, containers.get());
  }
};

// This constant exists for its constructor's side effect, which registers both services when the
// library's statics are initialized.
const InstallServices kServices;

} // namespace
