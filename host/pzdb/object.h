// Database objects. Every class of a drawing is a thin public object
// (PzDbObject and its subclasses) that holds an implementation object
// (PzDbImpObject and its subclasses); PzDbSystemInternals joins the two, and
// code reaches an object's implementation with implOf<Impl>(object)
// (pzbase/impl_of.h).
// An object outside any drawing is counted like any runtime object and is
// always read- and write-enabled. Once added to a drawing it belongs to the
// drawing: its count becomes the number of opens outstanding, a close (or a
// release of a counted pointer) balances one open, and the drawing frees it.
#pragma once

#include "pzbase/array.h"
#include "pzbase/impl_of.h"
#include "pzbase/rxclass.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/object_id.h"
#include "pzdb/resbuf.h"

#include <atomic>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

class PzDbDatabase;
class PzDbDwgFiler;
class PzDbDxfFiler;
class PzDbImpObject;
class PzDbObject;
class PzDbAuditInfo;

/// The drawable base of database objects: a word of drawable flags.
class PZDB_API PzGiDrawable : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(PzGiDrawable)
  ~PzGiDrawable() override;

private:
  friend class PzGiDrawableAccessory;
  std::uint32_t m_drawableFlags = 0;
};

class PZDB_API PzGiDrawableAccessory {
public:
  static std::uint32_t getDrawableFlags(const PzGiDrawable* drawable);
  static void setDrawableFlags(PzGiDrawable* drawable, std::uint32_t flags);
};

/// The accessor that gives a public object's implementation object (the
/// base that implOf converts). Implementation objects derive it;
/// constructors of public classes take it.
class PZDB_API PzDbSystemInternals {
public:
  virtual ~PzDbSystemInternals();
  static PzDbImpObject* getImpObject(const PzDbObject* object);
};

class PZDB_API PzDbObject : public PzGiDrawable {
public:
  PZRX_DECLARE_MEMBERS(PzDbObject)

  /// A plain object with a PzDbImpObject of its own.
  PzDbObject();
  ~PzDbObject() override;
  PzDbObject(const PzDbObject&) = delete;
  PzDbObject& operator=(const PzDbObject&) = delete;

  // Identity and ownership.
  PzDbObjectId objectId() const;
  PzDbHandle handle() const;
  PzDbDatabase* database() const;
  PzDbObjectId ownerId() const;
  virtual Pzen::ErrorStatus setOwnerId(const PzDbObjectId& owner);
  bool isDatabaseResident() const { return !objectId().isNull(); }

  // Opening.
  bool isErased() const;
  /// Erases (or with false un-erases) the object and what it owns: its
  /// extension dictionary and, for containers, their entries.
  virtual Pzen::ErrorStatus erase(bool erasing = true);
  /// The erase notification: `object` (this object, for now) was erased or,
  /// with false, un-erased by erase(); the object is still open for write.
  /// Undo playback restores the erased flag without calling it. Nothing
  /// here.
  virtual void erased(const PzDbObject* object, bool erasing);
  /// Balances one open; does nothing for an object outside any drawing.
  Pzen::ErrorStatus close();
  Pzen::ErrorStatus upgradeOpen();
  Pzen::ErrorStatus downgradeOpen();
  bool isReadEnabled() const;
  bool isWriteEnabled() const;
  /// Opens outstanding on a drawing's object (0 when closed).
  int openCount() const;
  /// Whether the object was written (assertWriteEnabled recording the
  /// change) since it was made; an object outside a drawing records it too,
  /// and a clone starts unmodified.
  bool isModified() const;
  /// A number that changes whenever the object is written, and whenever an
  /// object it owns gets other extended data or is erased or un-erased
  /// (also through undo, redo and filing in). No two states of any objects
  /// share a number within the process. A block record's revision thus
  /// covers its entity list and its entities' extended data, but not their
  /// geometry.
  std::uint64_t contentRevision() const;
  /// Throws PzError(eNotOpenForRead) when the object is a closed drawing object.
  void assertReadEnabled() const;
  /// Throws PzError(eNotOpenForWrite) unless the object is open for write or
  /// outside any drawing. With `autoUndo` and the drawing recording undo,
  /// the object's state is recorded once per write open.
  void assertWriteEnabled(bool autoUndo = true, bool recordModified = true);

  // Extension dictionary.
  PzDbObjectId extensionDictionary() const;
  /// eAlreadyPresent when there is one, eNoDatabase outside a drawing.
  Pzen::ErrorStatus createExtensionDictionary();
  /// Erases and drops the extension dictionary when it is empty; eNotEmpty
  /// when it still holds entries; eOk when there is none.
  Pzen::ErrorStatus releaseExtensionDictionary();

  // Extended data, per registered application.
  /// One application's xdata, starting with its 1001 item, or every
  /// application's for null or "*"; null when there is none. A copy.
  PzSmartPtr<PzResBuf> xData(const wchar_t* appName = nullptr) const;
  /// The items of one application's xdata, after its 1001 item, as the
  /// object holds them: no copy is made. Null when the application has
  /// none (or for a null name). Valid until the object's xdata is next
  /// written, filed in or the object goes.
  const PzResBuf* xDataItems(const wchar_t* appName) const;
  /// Replaces the xdata of each application the chain names (each run starts
  /// with a 1001 item). A run of only the 1001 item removes that
  /// application's xdata. eNotRegistered (nothing changed) when the object
  /// is in a drawing that has not registered an application named;
  /// eInvalidInput when the chain does not start with 1001 or a 1001 item
  /// names no application (an empty name).
  Pzen::ErrorStatus setXData(const PzResBuf* chain);

  // Reactors. A drawing's object that was written while open tells each of
  // its persistent reactors, opened for write, through modified when its
  // last open ends (still open for read during the call).
  void addPersistentReactor(const PzDbObjectId& reactor);
  Pzen::ErrorStatus removePersistentReactor(const PzDbObjectId& reactor);
  PzArray<PzDbObjectId> getPersistentReactors() const;
  /// `changed`, which has this object among its persistent reactors, was
  /// written and is being closed; nothing here.
  virtual void modified(const PzDbObject* changed);

  // Copies.
  /// A new object of the same class outside any drawing with this object's
  /// filed data (through a copy filer); null when the class has no factory.
  PzSmartPtr<PzRxObject> clone() const override;
  /// Takes `other`'s filed data through a copy filer.
  void copyFrom(const PzRxObject* other) override;

  // Filing. The *Fields operations file this class's data after its base's;
  // the base reaches the implementation object's filing.
  virtual Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer);
  virtual Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const;
  virtual Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer);
  virtual Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const;
  /// Whole-object DXF: (0 record name), the fields, then the xdata.
  Pzen::ErrorStatus dxfOut(PzDbDxfFiler* filer) const;
  /// Reads the fields and the trailing xdata; the (0 record name) item has
  /// been read by the caller.
  Pzen::ErrorStatus dxfIn(PzDbDxfFiler* filer);

  // Save and load conversions, undo and hand-over.
  virtual Pzen::ErrorStatus decomposeForSave(PzDb::SaveType saveType, int dwgVersion);
  virtual Pzen::ErrorStatus composeForLoad(PzDb::SaveType saveType, int dwgVersion,
                                           PzDbAuditInfo* auditInfo);
  virtual Pzen::ErrorStatus applyPartialUndo(PzDbDwgFiler* undoFiler, PzRxClass* cls);
  /// Puts `newObject` in this object's place: it takes over the id, owner,
  /// and on request the xdata and extension dictionary; this object leaves
  /// the drawing. Both must be open for write (or new).
  Pzen::ErrorStatus handOverTo(PzDbObject* newObject, bool keepXData = true,
                               bool keepExtensionDictionary = true);
  virtual Pzen::ErrorStatus subHandOverTo(PzDbObject* newObject);
  /// The drawing's undo filer for a record of this object while the drawing
  /// records undo; null otherwise. Each call starts a new record owned by
  /// this object: write the class first, then the items.
  PzDbDwgFiler* undoFiler();

  // Counting: outside a drawing, reference counting; inside, opens.
  void addRef() override;
  void release() override;
  long numRefs() const override;

protected:
  /// Wraps an implementation object, which this object owns and deletes.
  explicit PzDbObject(PzDbSystemInternals* impl);

private:
  friend PzDbImpObject* implBaseOf(const PzDbObject* object) {
    return PzDbSystemInternals::getImpObject(object);
  }
  /// Balances one open of a drawing object; the last ends write mode, and
  /// after a write tells the persistent reactors first.
  void balanceOpen();
  void notifyPersistentReactors() const;

  friend class PzDbSystemInternals;
  friend class PzDbImpObject;
  friend class PzDbDatabase;
  template <class P, class I> friend class KuObjectWithImpl;
  PzDbImpObject* m_impl = nullptr;
  bool m_ownsImpl = true;
};

/// The implementation base of every database class.
/// One application's extended data on an object.
struct PzDbXDataEntry {
  PzString appName;
  PzSmartPtr<PzResBuf> items; // the items after the 1001 item
};

class PZDB_API PzDbImpObject : public PzDbSystemInternals {
public:
  PzDbImpObject();
  PzDbImpObject(const PzDbImpObject&) = delete;
  PzDbImpObject& operator=(const PzDbImpObject&) = delete;
  ~PzDbImpObject() override;

  PzDbObject* publicObject() const { return m_public; }

  PzDbObjectId objectId() const { return PzDbObjectId(m_stub); }
  PzDbDatabase* database() const { return m_stub ? m_stub->database : nullptr; }
  PzDbObjectId ownerId() const { return m_ownerId; }
  void setOwnerId(const PzDbObjectId& owner) { m_ownerId = owner; }

  // Filing of the host part: extended data always; owner, reactors and
  // extension dictionary for the drawing-file and undo filers (DWG) and as
  // the (5)(102)(330) items (DXF).
  virtual Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer);
  virtual Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const;
  virtual Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer);
  virtual Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const;

  /// Brings `source`'s filed data into this object: through copyFiledData
  /// where the class has it, else through a copy filer.
  virtual Pzen::ErrorStatus copyFrom(const PzDbObject* source);
  /// Gives this object, of `source`'s class, what filing `source`
  /// out through a copy or deep-clone filer and back in would give, without
  /// the stream; false, and nothing changed, where the class copies only by
  /// filing (this one). Only classes whose filing there holds no ids have it.
  virtual bool copyFiledData(const PzDbImpObject& source);
  virtual Pzen::ErrorStatus decomposeForSave(PzDbObject* object, PzDb::SaveType saveType,
                                             int dwgVersion);
  virtual Pzen::ErrorStatus composeForLoad(PzDb::SaveType saveType, int dwgVersion,
                                           PzDbAuditInfo* auditInfo, PzDbObject* object);
  /// Handles the host's own undo record (the object's state before a write
  /// open); answers eNotHandled for other classes.
  virtual Pzen::ErrorStatus applyPartialUndo(PzDbObject* object, PzDbDwgFiler* filer,
                                             PzRxClass* cls);
  virtual Pzen::ErrorStatus subHandOverTo(PzDbObject* object, PzDbObject* newObject);
  /// Called when the object is erased or un-erased; containers erase what
  /// they own.
  virtual Pzen::ErrorStatus onErase(PzDbObject* object, bool erasing);

  // Extended data, stored per application in the order first written; a
  // change makes a new set, so that filers and copies may share the old one.
  using XDataEntry = PzDbXDataEntry;
  const std::vector<XDataEntry>& xdata() const;

  PzDbObjectId extensionDictionaryId() const { return m_extensionDictionary; }
  void setExtensionDictionaryId(const PzDbObjectId& id) { m_extensionDictionary = id; }
  bool isRetired() const { return m_retired; }
  PzArray<PzDbObjectId>& reactors() { return m_reactors; }
  const PzArray<PzDbObjectId>& reactors() const { return m_reactors; }

protected:
  /// copyFiledData's host part: records the write and shares the extended data.
  void copyFiledHostPart(const PzDbImpObject& source);

private:
  friend class PzDbObject;
  friend class PzDbDatabase;
  friend class PzDbDatabaseImpl;
  friend PZDB_API Pzen::ErrorStatus pzdbOpenObject(PzDbObject*&, const PzDbObjectId&,
                                                   PzDb::OpenMode, bool);
  // The host's undo records of the object (see object.cpp): its state before
  // its first change in each write open and in each undo group, and, when it
  // joins a drawing, that undoing the group erases it.
  void recordStateForUndo();
  void recordCreationForUndo();
  /// recordStateForUndo for the changes made without an access check, while
  /// the object is open (a closed object files nothing).
  void recordUncheckedChangeForUndo();
  /// Gives the object a new content revision, and with `ownerToo` its
  /// owner (when that is there) the same one.
  void reviseContent(bool ownerToo);
  PzDbObject* m_public = nullptr;
  PzDbStub* m_stub = nullptr;
  PzDbObjectId m_ownerId;
  PzDbObjectId m_extensionDictionary;
  PzArray<PzDbObjectId> m_reactors;
  PzDbSharedXData m_xdata; // null for none
  int m_openCount = 0;
  PzDb::OpenMode m_openMode = PzDb::kForRead;
  bool m_erased = false;
  bool m_modified = false;
  bool m_writtenInOpen = false;  // written since the first of the opens outstanding
  bool m_undoRecorded = false;   // during this write open
  std::uint64_t m_undoGroup = 0; // the undo group of that record, 0 for none
  bool m_retired = false;        // handed over: kept by the drawing, never counted
  // See PzDbObject::contentRevision.
  std::uint64_t m_contentRevision;
};

inline PzDbImpObject* PzDbSystemInternals::getImpObject(const PzDbObject* object) {
  return object ? object->m_impl : nullptr;
}

inline bool PzDbObject::isErased() const {
  return m_impl->m_erased;
}

/// A public object and its implementation in one allocation. Destroying it
/// destroys the implementation first, then the public part.
template <class Public, class Impl> class KuObjectWithImpl;

namespace pzdb_detail {
template <class Impl> struct ImplStorage {
  alignas(Impl) unsigned char bytes[sizeof(Impl)];
  Impl* construct() { return ::new (static_cast<void*>(bytes)) Impl(); }
  Impl* get() { return std::launder(reinterpret_cast<Impl*>(bytes)); }
};
} // namespace pzdb_detail

template <class Public, class Impl>
class KuObjectWithImpl : private pzdb_detail::ImplStorage<Impl>, public Public {
public:
  KuObjectWithImpl() : pzdb_detail::ImplStorage<Impl>(), Public(this->construct()) {
    this->m_ownsImpl = false;
  }
  ~KuObjectWithImpl() override {
    Impl* impl = this->get();
    this->m_impl = nullptr;
    impl->~Impl();
  }
  /// The factory form: a new combined object, its one count owned by the caller.
  static PzRxObject* pseudoConstructor() { return new KuObjectWithImpl(); }
};

/// Opening by id into counted pointers, and the plain open.
class PZDB_API PzDbObjectIdImpl {
public:
  /// The object opened in `mode`, or null when it does not open.
  static PzSmartPtr<PzDbObject> openObject(const PzDbObjectId& id, PzDb::OpenMode mode,
                                           bool openErased = false);
  /// As openObject, but a failure throws PzError with its status.
  static PzSmartPtr<PzDbObject> safeOpenObject(const PzDbObjectId& id, PzDb::OpenMode mode,
                                               bool openErased = false);
};

/// Opens the object of `id` into `object` (null on failure); the caller
/// closes it. eNullObjectId, eWasErased (unless `openErased`), eInvalidObjectId.
PZDB_API Pzen::ErrorStatus pzdbOpenObject(PzDbObject*& object, const PzDbObjectId& id,
                                          PzDb::OpenMode mode, bool openErased = false);

/// Typed opens: the object converted to T (PzError_NotThatKindOfClass when
/// it is of another class).
template <class T>
PzSmartPtr<T> pzdbOpen(const PzDbObjectId& id, PzDb::OpenMode mode, bool openErased = false) {
  return PzSmartPtr<T>(PzDbObjectIdImpl::openObject(id, mode, openErased));
}
template <class T>
PzSmartPtr<T> pzdbSafeOpen(const PzDbObjectId& id, PzDb::OpenMode mode, bool openErased = false) {
  return PzSmartPtr<T>(PzDbObjectIdImpl::safeOpenObject(id, mode, openErased));
}
