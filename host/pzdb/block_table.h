// Blocks. PzDbBlockTable is a drawing's table of block records; it gives
// every record added under an anonymous name ("*U") a unique one ("*U1",
// "*U2", ...). A PzDbBlockTableRecord is a container of entities. In a
// drawing it owns its entities by id, with a block begin and a block end
// object of its own; outside any drawing it keeps counted pointers to its
// entities, which join the drawing (owned by the record) when the record is
// added to a block table. A record in a drawing lists the block references
// that show it; PzDbBlockReference keeps that list current.
#pragma once

#include "pzdb/entity.h"
#include "pzdb/symbol_table.h"

#include <functional>
#include <memory>
#include <vector>

class PzDbBlockTableRecord;
class PzDbSortentsTable;

/// The names of the two records every drawing starts with.
inline constexpr const wchar_t* kPzDbModelSpace = L"*Model_Space";
inline constexpr const wchar_t* kPzDbPaperSpace = L"*Paper_Space";

/// Registered applications of the xdata by which block records are known as
/// dynamic blocks. A dynamic block definition carries its true name,
/// (1001 application)(1000 name), under the first or the second true-name
/// application; an anonymous copy made of a definition carries
/// (1001 "AcDbBlockRepBTag")(1070 1)(1005 handle of the definition).
inline constexpr const wchar_t* kPzDbDynamicBlockTrueNameApp = L"AcDbDynamicBlockTrueName";
inline constexpr const wchar_t* kPzDbDynamicBlockTrueName2App = L"AcDbDynamicBlockTrueName2";
inline constexpr const wchar_t* ACDBBLOCKREPBTAG = L"AcDbBlockRepBTag";

/// Whether `name` is an anonymous block name: it starts with "*U" (case-blind).
PZDB_API bool pzdbIsAnonymousBlockName(const PzString& name);

/// The object that opens a block record's entities in a drawing. It files
/// nothing but the entity part; in DXF it adds, for other readers, the
/// section "AcDbBlockBegin" with its record's name (2 and 3), flags (70: 1
/// for an anonymous block) and origin (10), and an empty path (1), which
/// its reader passes over (the record holds them).
class PZDB_API PzDbBlockBegin : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbBlockBegin)
  PzDbBlockBegin();
  ~PzDbBlockBegin() override;

  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;
};

/// The object that closes a block record's entities in a drawing. In DXF
/// it adds the empty section "AcDbBlockEnd".
class PZDB_API PzDbBlockEnd : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbBlockEnd)
  PzDbBlockEnd();
  ~PzDbBlockEnd() override;

  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;
};

/// A walk over a snapshot of a container's entities (a block record's, or
/// a block reference's attributes), taken when the iterator was made: the
/// walk survives erasing, appending and removing entities while it runs.
/// Entities in a drawing are walked by id; entities of a container outside
/// any drawing by object (their id is null). Block begin and block end
/// objects are not walked.
class PZDB_API PzDbBlockTableRecordIterator {
public:
  struct Item {
    PzDbObjectId id;               // entities in a drawing
    PzSmartPtr<PzDbEntity> entity; // entities outside any drawing
  };
  explicit PzDbBlockTableRecordIterator(std::vector<Item> items, bool atBeginning = true,
                                        bool skipErased = true);

  /// Goes to the first (or last) entity, skipping erased ones on request.
  void start(bool atBeginning = true, bool skipErased = true);
  bool done() const;
  /// Moves one entity on (or back); does nothing when done.
  void step(bool forward = true, bool skipErased = true);
  /// The current entity's id: null when done or outside any drawing.
  PzDbObjectId objectId() const;
  /// eIndexOutOfRange when done; eOk with a null id for an entity outside any drawing.
  Pzen::ErrorStatus getEntityId(PzDbObjectId& id) const;
  /// Opens the current entity; the caller closes it. eIndexOutOfRange when
  /// done, the open's status otherwise (eWasErased unless `openErased`).
  /// An entity outside any drawing is answered as it is (closing it does nothing).
  Pzen::ErrorStatus getEntity(PzDbEntity*& entity, PzDb::OpenMode mode,
                              bool openErased = false) const;
  /// The current entity opened in `mode`, or null when it does not open.
  PzSmartPtr<PzDbEntity> entity(PzDb::OpenMode mode = PzDb::kForRead,
                                bool openErased = false) const;

private:
  bool isErasedAt(int index) const;
  void skip(bool forward, bool skipErased);
  std::vector<Item> m_items;
  int m_at = 0;
};

/// The iterator over a block reference's attributes.
using PzDbObjectIterator = PzDbBlockTableRecordIterator;

/// The implementation object of block records, which the module reaches for
/// the reference list and the two history bytes.
class PZDB_API PzDbImpBlockTableRecord : public PzDbSymbolTableRecordImpl {
public:
  PzDbImpBlockTableRecord();
  ~PzDbImpBlockTableRecord() override;

  /// Lists `referenceId` among the references that show the record; a
  /// reference already listed stays listed once. Asserts write access on
  /// the record (so undo records the list).
  void addReferenceId(const PzDbObjectId& referenceId);
  /// Takes `referenceId` off the list; an id not listed changes nothing.
  void removeReferenceId(const PzDbObjectId& referenceId);
  /// The references listed, in the order they were listed.
  PzArray<PzDbObjectId> referenceIds() const;

  /// The entities the record holds outside any drawing, in record order.
  const std::vector<PzSmartPtr<PzDbEntity>>& heldEntities() const;
  /// Holds `entity` after the others; false (nothing changed) when it is
  /// held already.
  bool holdEntity(PzDbEntity* entity);
  /// Lets go of `entity`; false when it is not held.
  bool releaseEntity(const PzDbEntity* entity);
  /// Every held entity, in record order; the record then holds none.
  std::vector<PzSmartPtr<PzDbEntity>> takeHeldEntities();

  Pzen::ErrorStatus onErase(PzDbObject* object, bool erasing) override;

  PzGePoint3d origin;
  PzArray<PzDbObjectId> entityIds; // in a drawing, in record order
  PzDbObjectId blockBeginId;
  PzDbObjectId blockEndId;
  bool keepsHistoryValue = false;
  bool keepsHistoryComputed = false;

private:
  friend class PzDbBlockTableRecord;
  struct Lists; // the reference list and the held entities, with their indexes
  std::unique_ptr<Lists> m_lists;
};

class PZDB_API PzDbBlockTableRecord : public PzDbSymbolTableRecord {
public:
  PZRX_DECLARE_MEMBERS(PzDbBlockTableRecord)
  PzDbBlockTableRecord();
  ~PzDbBlockTableRecord() override;

  /// True when the name starts with "*U" (case-blind).
  bool isAnonymous() const;
  /// Renames the record. An anonymous name ("*U...") asked for a record in a
  /// block table gives it a fresh unique one ("*U<n>"), unless it is the
  /// record's name already. eDuplicateKey when another live record has the name.
  Pzen::ErrorStatus setName(const PzString& name) override;

  PzGePoint3d origin() const;
  Pzen::ErrorStatus setOrigin(const PzGePoint3d& origin);

  /// Appends an entity outside any drawing. In a drawing the entity joins
  /// it (`id` its new id) owned by the record; outside any drawing the record
  /// keeps a counted pointer to it (`id` null). eAlreadyPresent for an
  /// entity already in a drawing or already in this record; eInvalidInput
  /// for null, or for a block reference whose record is of another drawing;
  /// eNotOpenForWrite when the record is open for read only.
  Pzen::ErrorStatus appendPzDbEntity(PzDbObjectId& id, PzDbEntity* entity);
  Pzen::ErrorStatus appendPzDbEntity(PzDbEntity* entity);

  /// A walk over the record's entities in record order (see the iterator).
  Pzen::ErrorStatus newIterator(std::unique_ptr<PzDbBlockTableRecordIterator>& iterator,
                                bool atBeginning = true, bool skipErased = true) const;
  std::unique_ptr<PzDbBlockTableRecordIterator> newIterator(bool atBeginning = true,
                                                            bool skipErased = true) const;
  /// Null outside any drawing.
  PzDbObjectId blockBeginId() const;
  PzDbObjectId blockEndId() const;

  /// Replaces `ids` with the references that show the record, erased ones
  /// skipped. With `directOnly` false, the references of every block that
  /// holds such a reference are added too, and so on outward (each block
  /// visited once, so cycles end). Empty outside any drawing.
  Pzen::ErrorStatus getBlockReferenceIds(PzArray<PzDbObjectId>& ids, bool directOnly = true) const;

  /// The record's draw-order table, held by its extension dictionary under
  /// "ACAD_SORTENTS", opened in `mode`. eKeyNotFound when there is none and
  /// `createIfMissing` is false; eNoDatabase outside any drawing;
  /// eNotOpenForWrite when a table must be made and the record is open for
  /// read only.
  Pzen::ErrorStatus getSortentsTable(PzSmartPtr<PzDbSortentsTable>& table, PzDb::OpenMode mode,
                                     bool createIfMissing = false);

  /// A record outside any drawing with this one's name, origin and xdata,
  /// holding a copy (each entity's clone) of every entity not erased.
  PzSmartPtr<PzRxObject> clone() const override;

  /// Two bytes the dynamic-block module caches its history decision in.
  /// Not filed, not access-checked.
  bool keepsHistoryValue() const;
  void setKeepsHistoryValue(bool value);
  bool keepsHistoryComputed() const;
  void setKeepsHistoryComputed(bool computed);

  /// DWG: the symbol-table part, origin, then (except for the copy filer)
  /// the entity ids as hard owners, then (drawing-file and undo filers
  /// only) block begin, block end and the reference ids. Readers take only
  /// entities no other object of the drawing owns; a name another live
  /// record of the table holds answers eDuplicateKey (the name is kept).
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// DXF: "AcDbSymbolTableRecord", "AcDbBlockTableRecord", 2 name, 70 0,
  /// 10 origin, one 360 per entity; eBadDxfData without the markers.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;
};

class PZDB_API PzDbBlockTable : public PzDbSymbolTable {
public:
  PZRX_DECLARE_MEMBERS(PzDbBlockTable)
  PzDbBlockTable();
  ~PzDbBlockTable() override;

protected:
  bool acceptsRecord(const PzDbSymbolTableRecord* record) const override;
  /// An anonymous name ("*U...") becomes a fresh unique "*U<n>".
  PzString nameOnAdd(const PzDbSymbolTableRecord* record) override;
  /// The record's entities join the drawing; it gets its block begin and end.
  Pzen::ErrorStatus recordAdded(PzDbSymbolTableRecord* record) override;
};

/// The host's block-redefinition callback: called with the record (open for
/// write) once after each redefinition.
using PzDbBlockRedefinitionCallback = void (*)(PzDbBlockTableRecord* record);
/// Installs the callback; null removes it.
PZDB_API void setBlockRedefinitionCallback(PzDbBlockRedefinitionCallback callback);
PZDB_API PzDbBlockRedefinitionCallback blockRedefinitionCallback();

/// The block editor's own changes to a block it redefines (its extension
/// data, which may name the new entities): run with the record open for
/// write and the ids of the new entities in order, after they joined the
/// record and before the callback.
using PzDbBlockRedefinitionEdit = std::function<Pzen::ErrorStatus(
    PzDbBlockTableRecord* record, const PzArray<PzDbObjectId>& newEntityIds)>;

/// Redefines a block: erases its entities (in a drawing) or drops them
/// (outside any drawing), appends `newEntities` in order, runs `edit` when
/// given, then calls the redefinition callback once with the record.
/// eInvalidInput (nothing changed, no callback) for a null record or
/// entity, or an entity already in a drawing; eNotOpenForWrite when the
/// record is open for read only. Otherwise the callback runs, and the
/// answer is the first failure of an append or of `edit`, else eOk.
PZDB_API Pzen::ErrorStatus pzdbRedefineBlock(PzDbBlockTableRecord* record,
                                             const PzArray<PzSmartPtr<PzDbEntity>>& newEntities,
                                             const PzDbBlockRedefinitionEdit& edit = nullptr);
