// The system registry: a runtime dictionary of named objects that the host
// and its modules share ("ClassDictionary", "PzRxEvent", services), and the
// table of numbered host services.
#pragma once

#include "pzbase/rxclass.h"

#include <map>

/// A runtime dictionary of counted objects under case-blind keys.
class PZBASE_API PzRxDictionary : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(PzRxDictionary)
  PzRxDictionary();
  ~PzRxDictionary() override;

  /// Stores `object` under `key` (adding a reference) and answers the entry
  /// it replaces, whose reference passes to the caller; null when new.
  /// `index`, when given, receives the entry's position in key order.
  virtual PzRxObject* putAt(const PzString& key, PzRxObject* object, unsigned* index = nullptr);
  /// The object under `key` (no reference added), or null.
  virtual PzRxObject* getAt(const PzString& key) const;
  /// Takes the entry out and answers it; its reference passes to the caller.
  virtual PzRxObject* remove(const PzString& key);
  virtual bool has(const PzString& key) const;
  virtual unsigned numEntries() const;

private:
  std::map<PzString, PzSmartPtr<PzRxObject>, PzStringLessNoCase> m_entries;
};

/// The registry entry "ClassDictionary": every registered class by its
/// registered name.
class PZBASE_API PzRxClassDictionary : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(PzRxClassDictionary)
  /// The class registered under `registeredName`, or null.
  PzRxClass* getAt(const PzString& registeredName) const;
  /// A new object of the class registered under `registeredName`. Throws
  /// PzError(eNotRegistered, "<name> class was not found") when there is
  /// no such class or it has no factory.
  PzSmartPtr<PzRxObject> createObject(const PzString& registeredName) const;
};

/// The process's system registry.
PZBASE_API PzRxDictionary* pzrxSysRegistry();
/// Host service number `n`, or null when none is installed.
PZBASE_API PzRxObject* pzrxGetService(int n);
/// Installs (or with null removes) host service `n`; the table keeps a
/// counted reference.
PZBASE_API void pzrxSetService(int n, PzRxObject* service);
