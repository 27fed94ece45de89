// Host services 3 and 4. Service 3 (PzDbUtilityService) gives the object,
// entity and database utilities the dynamic-block module calls; service 4
// (PzDbContainerService) appends entities to and removes them from block
// records outside any drawing. Both are installed with pzrxSetService when
// this library loads. The utilities are static, so they can also be called
// without going through the service object.
#pragma once

#include "pzdb/dictionary.h"
#include "pzdb/entity.h"

class PzDbBlockTableRecord;
class PzDbBlockTableRecordIterator;

inline constexpr int kPzDbUtilityService = 3;
inline constexpr int kPzDbContainerService = 4;

class PZDB_API PzDbObjectUtilities {
public:
  /// A copy of the object's xdata of `appName`, starting with its 1001
  /// item; every application's for an empty name or "*"; null when there is
  /// none or `object` is null.
  static PzSmartPtr<PzResBuf> readXData(const PzDbObject* object, const PzString& appName);
  /// Writes the xdata of each application the chain names (see
  /// PzDbObject::setXData). eInvalidInput for a null object.
  static Pzen::ErrorStatus writeXData(PzDbObject* object, const PzResBuf* chain);

  /// The entry under `key` opened in `mode`; null when the dictionary does
  /// not open or the entry is missing or erased. Throws
  /// PzError_NotThatKindOfClass when the object of `dictionaryId` is not a
  /// dictionary.
  static PzSmartPtr<PzDbObject> openDictionaryEntry(const PzDbObjectId& dictionaryId,
                                                    const PzString& key, PzDb::OpenMode mode);
  /// As above, on a dictionary already open; null for null.
  static PzSmartPtr<PzDbObject> openDictionaryEntry(const PzDbDictionary* dictionary,
                                                    const PzString& key, PzDb::OpenMode mode);
  /// Class-checked: null when missing, PzError_NotThatKindOfClass when the
  /// entry is of another class than T.
  template <class T>
  static PzSmartPtr<T> openDictionaryEntry(const PzDbObjectId& dictionaryId, const PzString& key,
                                           PzDb::OpenMode mode) {
    return PzSmartPtr<T>(openDictionaryEntry(dictionaryId, key, mode));
  }
  template <class T>
  static PzSmartPtr<T> openDictionaryEntry(const PzDbDictionary* dictionary, const PzString& key,
                                           PzDb::OpenMode mode) {
    return PzSmartPtr<T>(openDictionaryEntry(dictionary, key, mode));
  }

  /// The iterator's current object opened in `mode`; null when done, for
  /// null, or when it does not open.
  static PzSmartPtr<PzDbObject> openIteratorObject(PzDbDictionaryIterator* iterator,
                                                   PzDb::OpenMode mode);
  static PzSmartPtr<PzDbObject> openIteratorObject(const PzDbBlockTableRecordIterator* iterator,
                                                   PzDb::OpenMode mode);
};

class PZDB_API PzDbEntityUtilities {
public:
  /// The text of an attribute or attribute definition: the multiline
  /// contents for the multiline form, else the single-line text. Empty for
  /// null and for entities of other classes.
  static PzString textString(const PzDbEntity* entity);
};

class PZDB_API PzDbDatabaseUtilities {
public:
  /// The drawing's host block record: its model space record
  /// ("*Model_Space"); null for null or when it is missing.
  static PzDbObjectId hostBlockRecordId(const PzDbDatabase* database);
};

/// Host service 3.
class PZDB_API PzDbUtilityService : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbUtilityService)
  ~PzDbUtilityService() override;

  PzDbObjectUtilities& objectUtilities() { return m_objects; }
  PzDbEntityUtilities& entityUtilities() { return m_entities; }
  PzDbDatabaseUtilities& databaseUtilities() { return m_databases; }
  /// The service installed as number 3, or null.
  static PzDbUtilityService* get();

private:
  PzDbObjectUtilities m_objects;
  PzDbEntityUtilities m_entities;
  PzDbDatabaseUtilities m_databases;
};

/// Host service 4.
class PZDB_API PzDbContainerService : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbContainerService)
  ~PzDbContainerService() override;

  /// Appends `entity` to a block record outside any drawing (the record
  /// keeps a count). eInvalidInput for null arguments or a record in a
  /// drawing; otherwise as PzDbBlockTableRecord::appendPzDbEntity.
  virtual Pzen::ErrorStatus appendEntity(PzDbBlockTableRecord* record, PzDbEntity* entity);
  /// Takes `entity` out of a block record outside any drawing (the record
  /// releases its count). eInvalidInput for null arguments or a record in a
  /// drawing; eKeyNotFound when the record does not hold the entity.
  virtual Pzen::ErrorStatus removeEntity(PzDbBlockTableRecord* record, PzDbEntity* entity);
  /// The service installed as number 4, or null.
  static PzDbContainerService* get();
};
