// Drawings. A PzDbDatabase holds its objects by id and by 64-bit handle
// (handed out upward from 1, never reused), its named-objects dictionary and
// its symbol tables, and records undo while a host turns it on. The host
// application services name the working drawing.
#pragma once

#include "pzdb/object.h"

#include <map>
#include <memory>
#include <vector>

class PzDbDatabaseImpl;
class PzDbIdMapping;

/// What an audit collects; the stand-in keeps a count of fixes.
class PZDB_API PzDbAuditInfo {
public:
  int numFixes() const { return m_fixes; }
  void incrementFixes() { ++m_fixes; }

private:
  int m_fixes = 0;
};

class PZDB_API PzDbDatabase : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbDatabase)

  /// A drawing with its named-objects dictionary, its registered-application
  /// table (holding "ACAD") and its block table.
  PzDbDatabase();
  /// With false, a drawing without any object, for a reader that brings
  /// every object of a drawing (pzdbReadDxfDrawing).
  explicit PzDbDatabase(bool buildDefaultContents);
  ~PzDbDatabase() override;
  PzDbDatabase(const PzDbDatabase&) = delete;
  PzDbDatabase& operator=(const PzDbDatabase&) = delete;

  /// Makes `object` a drawing object: it gets an id and the next handle and
  /// stays open for write with the opens its holders own. eAlreadyPresent
  /// when it is in a drawing already; eInvalidInput for null.
  Pzen::ErrorStatus addPzDbObject(PzDbObjectId& id, PzDbObject* object);
  Pzen::ErrorStatus addPzDbObject(PzDbObject* object);
  /// The id of the object with `handle`; eKeyNotFound when there is none.
  /// Ids are never created for unknown handles.
  Pzen::ErrorStatus getPzDbObjectId(PzDbObjectId& id, bool createIfNotFound,
                                    const PzDbHandle& handle) const;
  PzDbObjectId getPzDbObjectId(const PzDbHandle& handle) const;
  /// The handle the next added object will get.
  PzDbHandle nextHandle() const;
  /// Every id of the drawing in the order the objects were added (erased
  /// objects included); handle order unless a reader gave handles of its own.
  std::vector<PzDbObjectId> allObjectIds() const;

  PzDbObjectId namedObjectsDictionaryId() const;
  PzDbObjectId regAppTableId() const;
  PzDbObjectId blockTableId() const;

  /// Copies `ids` (block records into the block table `ownerId`, or
  /// entities into the block record `ownerId`) with everything they own,
  /// recording source-to-copy pairs in `mapping`, then translates the ids
  /// the copies hold (unless `deferTranslation`: a later call with false
  /// translates every pending pair). Copies keep their xdata verbatim.
  /// eInvalidObjectId for an id that is not a live object of this drawing,
  /// eWasErased for an erased one, eInvalidInput for a source the owner
  /// cannot hold or whose class has no factory (nothing copied then), a
  /// copy's filing status, or the status a clone reactor set.
  Pzen::ErrorStatus deepCloneObjects(const PzArray<PzDbObjectId>& ids, const PzDbObjectId& ownerId,
                                     PzDbIdMapping& mapping, bool deferTranslation = false);

  /// Keeps in `ids` only what may be purged: block records of this drawing
  /// that no live reference shows, other than the two spaces. Every other
  /// id (another class, erased, of another drawing) is taken out; the
  /// stand-in purges block records only.
  Pzen::ErrorStatus purge(PzArray<PzDbObjectId>& ids) const;

  // Undo. While recording, write opens and undoFiler() records append to the
  // current undo group; undo() plays the last group back in reverse.
  void setUndoRecording(bool recording);
  bool isUndoRecording() const;
  /// Closes the current group; the next record starts a new one.
  void undoMark();
  /// Plays back the last group; answers eNotHandled when there is none.
  /// Records written while it plays form a redo group.
  Pzen::ErrorStatus undo();
  /// Plays back the last redo group.
  Pzen::ErrorStatus redo();
  int undoGroupCount() const;

private:
  friend PzDbDatabaseImpl* implBaseOf(const PzDbDatabase* database) {
    return database ? database->m_impl.get() : nullptr;
  }
  friend class PzDbDatabaseImpl;
  std::unique_ptr<PzDbDatabaseImpl> m_impl;
};

/// Host-internal state of a drawing that the module reaches.
class PZDB_API PzDbDatabaseImpl {
public:
  explicit PzDbDatabaseImpl(PzDbDatabase* database);
  ~PzDbDatabaseImpl();

  /// A word of flags; the graph's partial undo sets the bit of value 4.
  std::uint32_t flagWord() const { return m_flagWord; }
  void setFlagWord(std::uint32_t flags) { m_flagWord = flags; }
  /// While set, composeForLoad leaves the graph's nodes alone.
  bool composeSuppressed() const { return m_composeSuppressed; }
  void setComposeSuppressed(bool suppressed) { m_composeSuppressed = suppressed; }
  PzDbAuditInfo* auditInfo() { return &m_auditInfo; }
  /// Decides, for saves to DWG versions 17 to 21, whether an expression is
  /// kept as a proxy (true) or erased (false). False unless set.
  bool olderVersionProxyQuery() const { return m_olderVersionProxy; }
  void setOlderVersionProxyQuery(bool keep) { m_olderVersionProxy = keep; }

  /// A record for `object` under the next handle.
  PzDbStub* newStub(PzDbObject* object);
  /// The record of `handle`; null for a handle the drawing never gave.
  PzDbStub* stubOf(PzDbHandle handle) const;
  bool isUndoRecording() const { return m_recording; }

  // For readers of whole drawings.
  /// Adds `object` as addPzDbObject does, under `handle`. eInvalidInput for
  /// handle 0, a handle of more than 48 bits or an object in a drawing,
  /// eDuplicateKey when the handle is taken. Later handles are handed out
  /// above it.
  Pzen::ErrorStatus addObjectAt(PzDbObject* object, PzDbHandle handle, PzDbObjectId& id);
  /// Hands out handles from `next` on; false (nothing changed) when a
  /// handle at or above it is taken or `next` needs more than 48 bits.
  bool setNextHandle(std::uint64_t next);
  /// The drawing's named-objects dictionary and tables.
  void setRootIds(const PzDbObjectId& namedObjects, const PzDbObjectId& regAppTable,
                  const PzDbObjectId& blockTable);
  /// A class a drawing file named that no class of the running host has:
  /// kept to be named again when the drawing is saved.
  struct FiledClass {
    PzString dxfName;
    PzString className;
    PzString appName;
    std::int32_t proxyFlags = 0;
    bool wasProxy = false;
    bool isEntity = false;
  };
  std::vector<FiledClass>& filedClasses() { return m_filedClasses; }
  const std::vector<FiledClass>& filedClasses() const { return m_filedClasses; }
  /// The handles a read file gave to what the DXF writer makes anew (the
  /// fixed tables and their records, sequence ends), by what each is
  /// ("LAYER" and the name for a layer): the writer gives them the same
  /// handles again, so that objects kept as text still name them.
  using FixedHandles = std::map<PzString, std::uint64_t, PzStringLessNoCase>;
  FixedHandles& fixedHandles() { return m_fixedHandles; }
  const FixedHandles& fixedHandles() const { return m_fixedHandles; }

  // Undo records.
  struct UndoRecord {
    PzDbObjectId owner;
    std::unique_ptr<PzDbDwgFiler> filer;
  };
  /// A new record owned by `owner` in the group records join now (starting
  /// one when none is open); null when not recording or for a null owner.
  PzDbDwgFiler* startUndoRecord(const PzDbObjectId& owner);
  /// The serial of the group records join now (the redo group while undo
  /// plays back); 0 when none is open and the next record starts one.
  /// Serials are never reused.
  std::uint64_t openUndoGroup() const { return m_openGroup; }
  /// Puts `fresh` in `old`'s place (id, handle, owner, opens; xdata and
  /// extension dictionary on request). `old` leaves the drawing and is kept
  /// until the drawing goes.
  Pzen::ErrorStatus handOver(PzDbObject* old, PzDbObject* fresh, bool keepXData,
                             bool keepExtensionDictionary);
  bool isDying() const { return m_dying; }

private:
  friend class PzDbDatabase;
  PzDbDatabase* m_database;
  std::uint32_t m_flagWord = 0;
  bool m_composeSuppressed = false;
  bool m_olderVersionProxy = false;
  PzDbAuditInfo m_auditInfo;
  // The id records, in the order objects were added, and the record of
  // each handle.
  struct Records;
  std::unique_ptr<Records> m_records;
  std::uint64_t m_nextHandle = 1;
  PzDbObjectId m_namedObjects;
  PzDbObjectId m_regAppTable;
  PzDbObjectId m_blockTable;
  bool m_recording = false;
  bool m_playingBack = false;
  std::vector<std::vector<UndoRecord>> m_groups;
  std::vector<std::vector<UndoRecord>> m_redoGroups;
  std::uint64_t m_openGroup = 0; // 0: no group open
  std::uint64_t m_lastGroup = 0; // the last serial handed out
  bool m_dying = false;
  std::vector<PzDbObject*> m_retired;
  std::vector<FiledClass> m_filedClasses;
  FixedHandles m_fixedHandles;
};

/// The host application's services: the working drawing.
class PZDB_API PzDbHostApplicationServices {
public:
  PzDbDatabase* workingDatabase() const { return m_working; }
  void setWorkingDatabase(PzDbDatabase* database) { m_working = database; }

private:
  PzDbDatabase* m_working = nullptr;
};

PZDB_API PzDbHostApplicationServices* pzdbHostApplicationServices();
