// Symbol tables: named records owned by a table, looked up case-blind and
// walked in the order they were added. The registered-application table
// names the applications that may carry extended data in a drawing.
#pragma once

#include "pzdb/object.h"

#include <memory>

/// The implementation base of symbol-table records: the name. Block
/// records' implementation (reached by the module) derives it.
class PZDB_API PzDbSymbolTableRecordImpl : public PzDbImpObject {
public:
  PzString name;
};

class PZDB_API PzDbSymbolTableRecord : public PzDbObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbSymbolTableRecord)
  ~PzDbSymbolTableRecord() override;

  PzString getName() const;
  Pzen::ErrorStatus getName(PzString& name) const;
  /// Renames the record; eDuplicateKey when its table holds another record
  /// of that name.
  virtual Pzen::ErrorStatus setName(const PzString& name);

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  PzDbSymbolTableRecord();
  explicit PzDbSymbolTableRecord(PzDbSystemInternals* impl);
  /// After a reader changed the name: the owning table's name index follows,
  /// or, when another live record of the table has the name, the previous
  /// name comes back and the answer is eDuplicateKey. With `restoring` (undo
  /// playback) the name is kept even then: it is a name the record had, and
  /// the rest of the group's playback brings the table back in line.
  Pzen::ErrorStatus keepTableNameCurrent(const PzString& previousName, bool restoring = false);
};

class PZDB_API PzDbSymbolTableIterator {
public:
  virtual ~PzDbSymbolTableIterator();
  virtual void start(bool atBeginning = true, bool skipErased = true) = 0;
  virtual bool done() const = 0;
  virtual void step(bool forward = true, bool skipErased = true) = 0;
  virtual Pzen::ErrorStatus getRecordId(PzDbObjectId& id) const = 0;
  virtual Pzen::ErrorStatus getRecord(PzDbSymbolTableRecord*& record, PzDb::OpenMode mode,
                                      bool openErased = false) const = 0;
};

class PZDB_API PzDbSymbolTable : public PzDbObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbSymbolTable)
  ~PzDbSymbolTable() override;

  /// The record of `name` (case-blind); erased records are not taken unless
  /// `getErased`. eKeyNotFound when none.
  Pzen::ErrorStatus getIdAt(const PzString& name, PzDbObjectId& id, bool getErased = false) const;
  Pzen::ErrorStatus getAt(const PzString& name, PzDbSymbolTableRecord*& record, PzDb::OpenMode mode,
                          bool openErased = false) const;
  bool has(const PzString& name) const;
  bool has(const PzDbObjectId& id) const;
  /// Adds a record (outside any drawing, or in this table's drawing and not
  /// yet in a table): it joins the drawing and the table owns it.
  /// eDuplicateKey when a live record has its name; eInvalidInput for a
  /// record of another table's kind or without a name.
  virtual Pzen::ErrorStatus add(PzDbObjectId& id, PzDbSymbolTableRecord* record);
  Pzen::ErrorStatus add(PzDbSymbolTableRecord* record);
  /// Walks the records in the order they were added.
  Pzen::ErrorStatus newIterator(std::unique_ptr<PzDbSymbolTableIterator>& iterator,
                                bool atBeginning = true, bool skipErased = true) const;
  std::unique_ptr<PzDbSymbolTableIterator> newIterator(bool atBeginning = true,
                                                       bool skipErased = true) const;
  /// Every record id in order (erased records included).
  PzArray<PzDbObjectId> recordIds() const;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbSymbolTable(PzDbSystemInternals* impl);
  /// Whether `record` may live in this table.
  virtual bool acceptsRecord(const PzDbSymbolTableRecord* record) const;
  /// The name a record gets when it is added (anonymous names are made unique here).
  virtual PzString nameOnAdd(const PzDbSymbolTableRecord* record);
  /// Runs after a record joined the table.
  virtual Pzen::ErrorStatus recordAdded(PzDbSymbolTableRecord* record);
};

/// The drawing's own registered application, which every new drawing's
/// application table holds.
inline constexpr const wchar_t* regAppAcadName = L"ACAD";

class PZDB_API PzDbRegAppTableRecord : public PzDbSymbolTableRecord {
public:
  PZRX_DECLARE_MEMBERS(PzDbRegAppTableRecord)
  PzDbRegAppTableRecord();
  ~PzDbRegAppTableRecord() override;
};

class PZDB_API PzDbRegAppTable : public PzDbSymbolTable {
public:
  PZRX_DECLARE_MEMBERS(PzDbRegAppTable)
  PzDbRegAppTable();
  ~PzDbRegAppTable() override;

protected:
  bool acceptsRecord(const PzDbSymbolTableRecord* record) const override;
};

/// Registers `appName` in `database` when it is missing; true when it is
/// registered afterwards.
PZDB_API bool pzdbRegisterApp(PzDbDatabase* database, const PzString& appName);
/// Whether `database` has registered `appName`.
PZDB_API bool pzdbIsAppRegistered(const PzDbDatabase* database, const PzString& appName);
