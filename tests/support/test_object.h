// A registered database class for tests and fuzz targets. PzDbTestObject
// holds one field of every kind a filer carries and files them after the
// host part: DWG in a fixed order, DXF under the subclass marker
// "PzDbTestObject" with one group per field. It lives with its
// implementation in one allocation (KuObjectWithImpl), counts its
// deletions on request and logs every partial-undo record it is handed.
#pragma once

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/object.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

class PzDbDatabase;
class PzDbTestObjectImpl;

class PzDbTestObject : public PzDbObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbTestObject)

  /// The filed data. DXF groups: 280 int8, 70 int16, 90 int32, 160 int64,
  /// 290 bool, 40 double, 1 string, 10 2D point, 11 3D point, 210 vector,
  /// 320 handle, 331 soft-pointer id, 360 hard-owner id.
  struct Fields {
    std::int8_t int8Value = 0;
    std::int16_t int16Value = 0;
    std::int32_t int32Value = 0;
    std::int64_t int64Value = 0;
    bool boolValue = false;
    double doubleValue = 0.0;
    PzString stringValue;
    PzGePoint2d point2d;
    PzGePoint3d point3d;
    PzGeVector3d vector;
    PzDbHandle handleValue;
    PzDbObjectId softPointerId;
    PzDbObjectId hardOwnerId;

    friend bool operator==(const Fields&, const Fields&) = default;
    friend void PrintTo(const Fields& fields, std::ostream* os);
  };

  /// One record applyPartialUndo was handed (other than the host's own):
  /// its class, the int32 items it held, and the filer's status after
  /// reading them (eFilerError when an item was of another kind).
  struct PartialUndoCall {
    PzRxClass* cls = nullptr;
    std::vector<std::int32_t> items;
    Pzen::ErrorStatus status = Pzen::eOk;
  };

  /// A new object outside any drawing; the pointer owns its one count.
  static PzSmartPtr<PzDbTestObject> create();
  ~PzDbTestObject() override;

  Fields fields() const;
  void setFields(const Fields& fields);

  /// The destructor adds 1 to `*counter` (null stops counting).
  void setDeletionCounter(int* counter) { m_deletions = counter; }

  /// A module-style change: records (class PzDbTestObject, old int32) as a
  /// partial undo record, without the host's full-state record, then sets
  /// the int32 field.
  void setInt32WithPartialUndo(std::int32_t value);
  /// Every record applyPartialUndo was handed, host records included (with
  /// no items), in the order they arrived.
  const std::vector<PartialUndoCall>& partialUndoCalls() const;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// eBadDxfData without the subclass marker; the fields change only when
  /// every group read.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;
  /// Logs the record. Host records go on to the host; a record of class
  /// PzDbTestObject sets the int32 field to its first item (recording the
  /// reverse record while the drawing records undo); others are only logged.
  Pzen::ErrorStatus applyPartialUndo(PzDbDwgFiler* undoFiler, PzRxClass* cls) override;

protected:
  explicit PzDbTestObject(PzDbSystemInternals* impl);

private:
  int* m_deletions = nullptr;
};

/// Registers PzDbTestObject under "PzDbTestObject" (parent "AcDbObject", DXF
/// record name "PZTESTOBJECT", with a factory). Safe to call any number of
/// times; the class registers once.
void registerTestObjectClass();

/// Adds a new PzDbTestObject with `fields` to `database` and answers its id;
/// the object is closed afterwards. `deletions` as for setDeletionCounter.
PzDbObjectId addTestObject(PzDbDatabase& database, const PzDbTestObject::Fields& fields = {},
                           int* deletions = nullptr);

/// The status of the PzError `action` throws; eOk when it throws none.
Pzen::ErrorStatus thrownStatus(const std::function<void()>& action);

/// Field values that use every field, with the given ids.
PzDbTestObject::Fields sampleTestFields(const PzDbObjectId& softPointer = PzDbObjectId(),
                                        const PzDbObjectId& hardOwner = PzDbObjectId());

/// The (type, value) pairs of a chain, in order, for exact comparisons.
using RbItems = std::vector<std::pair<int, PzResBuf::Value>>;
RbItems rbItems(const PzResBuf* chain);
