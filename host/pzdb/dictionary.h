// Dictionaries and xrecords. A PzDbDictionary maps case-blind keys to the
// objects it owns; iteration runs in key order (case-blind), so two
// dictionaries with the same keys walk alike. A PzDbXrecord holds one
// result-buffer chain.
#pragma once

#include "pzdb/object.h"

#include <map>

class PZDB_API PzDbDictionaryIterator {
public:
  virtual ~PzDbDictionaryIterator();
  virtual bool done() const = 0;
  virtual bool next() = 0;
  virtual PzString name() const = 0;
  virtual PzDbObjectId objectId() const = 0;
  /// The current entry opened in `mode` (null when it does not open).
  virtual PzSmartPtr<PzDbObject> getObject(PzDb::OpenMode mode) = 0;
};

class PZDB_API PzDbDictionary : public PzDbObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbDictionary)
  PzDbDictionary();
  ~PzDbDictionary() override;

  /// The id under `key` (case-blind); eKeyNotFound when absent (erased
  /// entries count as absent).
  Pzen::ErrorStatus getAt(const PzString& key, PzDbObjectId& id) const;
  PzDbObjectId getAt(const PzString& key) const;
  /// Opens the entry under `key`; eKeyNotFound, or the open's status.
  Pzen::ErrorStatus getAt(const PzString& key, PzDbObject*& object, PzDb::OpenMode mode) const;
  bool has(const PzString& key) const;
  bool has(const PzDbObjectId& id) const;
  /// Stores `object` under `key`, replacing (and erasing) an entry already
  /// there. The dictionary becomes the object's owner; an object outside any
  /// drawing joins the dictionary's drawing. eNoDatabase when the
  /// dictionary is outside a drawing.
  Pzen::ErrorStatus setAt(const PzString& key, PzDbObject* object, PzDbObjectId& id);
  Pzen::ErrorStatus setAt(const PzString& key, PzDbObject* object);
  /// Takes the entry out (the object is not erased); eKeyNotFound when absent.
  Pzen::ErrorStatus remove(const PzString& key);
  Pzen::ErrorStatus remove(const PzString& key, PzDbObjectId& id);
  /// The key of the entry with `id`.
  bool nameAt(const PzDbObjectId& id, PzString& key) const;
  int numEntries() const;
  /// Entries in key order (case-blind); erased entries are skipped.
  std::unique_ptr<PzDbDictionaryIterator> newIterator() const;
  bool isTreatElementsAsHard() const;
  void setTreatElementsAsHard(bool hard);

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbDictionary(PzDbSystemInternals* impl);
};

class PZDB_API PzDbXrecord : public PzDbObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbXrecord)
  PzDbXrecord();
  ~PzDbXrecord() override;

  /// A copy of the chain; ids held as handles resolve in `database` (the
  /// xrecord's own drawing when null). eOk, with null for an empty record.
  Pzen::ErrorStatus rbChain(PzSmartPtr<PzResBuf>& chain, PzDbDatabase* database = nullptr) const;
  PzSmartPtr<PzResBuf> rbChain() const;
  /// Replaces the chain with a copy of `chain`. eInvalidInput (nothing
  /// changed) for a chain with an item its DXF data cannot carry: one of a
  /// code without a value kind, or of a code that ends the data (0, 100,
  /// 1001).
  Pzen::ErrorStatus setFromRbChain(const PzResBuf* chain, PzDbDatabase* database = nullptr);
  /// Appends a copy of `chain` after the items held; eInvalidInput as
  /// setFromRbChain.
  Pzen::ErrorStatus appendRbChain(const PzResBuf* chain);

  // Filing: the chain (DWG as pzdbDwgOutChain files it; DXF as its items
  // after (100 AcDbXrecord)(280 1)). An item the DXF data cannot carry
  // breaks a DWG stream (eFilerError) and is bad DXF data (eBadDxfData); a
  // refused read keeps the chain.

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;
};
