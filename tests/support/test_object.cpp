// The test database class: its registration, its filing and its partial
// undo log.
#include "support/test_object.h"

#include "pzdb/database.h"

#include <gtest/gtest.h>

namespace {

// Used both as the registered class name and as the DXF subclass marker, so a change here alters
// the lookup in registerClassRecord as well as what dxfOutFields writes and dxfInFields accepts.
constexpr const wchar_t* kClassName = L"PzDbTestObject";

} // namespace

// Holds the filed values and the undo log, which the methods below reach through implOf; the
// PzDbTestObject itself adds only the deletion counter pointer.
class PzDbTestObjectImpl : public PzDbImpObject {
public:
  PzDbTestObject::Fields fields;
  std::vector<PzDbTestObject::PartialUndoCall> partialUndoCalls;
};

namespace {

using Combined = KuObjectWithImpl<PzDbTestObject, PzDbTestObjectImpl>;

PzRxClass* registerClassRecord() {
  // A record already registered under this name is reused, so a second one is never created for
  // it.
  if (PzRxClass* existing = pzrxClassByRegisteredName(kClassName))
    return existing;
  return newPzRxClass(kClassName, L"AcDbObject", 0, 0, 0, &Combined::pseudoConstructor,
                      L"PZTESTOBJECT", L"PzTest", nullptr, nullptr, nullptr);
}

} // namespace

PzRxClass* PzDbTestObject::desc() {
  // The static's initializer runs once, even with concurrent first calls; later calls return the
  // stored pointer without another lookup.
  static PzRxClass* const cls = registerClassRecord();
  return cls;
}

PzRxClass* PzDbTestObject::isA() const {
  return desc();
}

void registerTestObjectClass() {
  (void)PzDbTestObject::desc();
}

PzDbTestObject::PzDbTestObject(PzDbSystemInternals* impl) : PzDbObject(impl) {}

PzDbTestObject::~PzDbTestObject() {
  // The counter belongs to the caller and must outlive the object, because it is written here, at
  // the very end of the object's life.
  if (m_deletions)
    ++*m_deletions;
}

PzSmartPtr<PzDbTestObject> PzDbTestObject::create() {
  registerTestObjectClass();
  // The factory returns an object that already carries one count. kPzAttach takes that count over;
  // adding another would keep the object from ever being deleted.
  return PzSmartPtr<PzDbTestObject>(static_cast<PzDbTestObject*>(Combined::pseudoConstructor()),
                                    kPzAttach);
}

PzDbTestObject::Fields PzDbTestObject::fields() const {
  assertReadEnabled();
  return implOf<PzDbTestObjectImpl>(this)->fields;
}

void PzDbTestObject::setFields(const Fields& fields) {
  assertWriteEnabled();
  implOf<PzDbTestObjectImpl>(this)->fields = fields;
}

void PzDbTestObject::setInt32WithPartialUndo(std::int32_t value) {
  // Passing false keeps the full-state record out, so the short record written below is the one
  // that describes this change. setFields uses the default argument instead.
  assertWriteEnabled(false);
  PzDbTestObjectImpl* impl = implOf<PzDbTestObjectImpl>(this);
  // Without an undo filer the value still changes, just unrecorded. The old value must be written
  // before the assignment: going from 5 to 9 records 5, and when applyPartialUndo hands that 5
  // back to this method, it records 9 as the reverse step.
  if (PzDbDwgFiler* filer = undoFiler()) {
    filer->wrClass(desc());
    filer->wrInt32(impl->fields.int32Value);
  }
  impl->fields.int32Value = value;
}

const std::vector<PzDbTestObject::PartialUndoCall>& PzDbTestObject::partialUndoCalls() const {
  return implOf<PzDbTestObjectImpl>(this)->partialUndoCalls;
}

// ---------------------------------------------------------------------------
// Filing

Pzen::ErrorStatus PzDbTestObject::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const Fields& f = implOf<PzDbTestObjectImpl>(this)->fields;
  // DWG data carries no field tags, so position alone identifies a value. This sequence and its
  // types must match dwgInFields exactly; a new field has to be added at the same place in both.
  filer->wrInt8(f.int8Value);
  filer->wrInt16(f.int16Value);
  filer->wrInt32(f.int32Value);
  filer->wrInt64(f.int64Value);
  filer->wrBool(f.boolValue);
  filer->wrDouble(f.doubleValue);
  filer->wrString(f.stringValue);
  filer->wrPoint2d(f.point2d);
  filer->wrPoint3d(f.point3d);
  filer->wrVector3d(f.vector);
  filer->wrHandle(f.handleValue);
  filer->wrSoftPointerId(f.softPointerId);
  filer->wrHardOwnershipId(f.hardOwnerId);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbTestObject::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // Values are collected in a local copy and stored only if the filer is still eOk at the end, so
  // a failed read leaves the object's own fields as they were.
  Fields f;
  f.int8Value = filer->rdInt8();
  f.int16Value = filer->rdInt16();
  f.int32Value = filer->rdInt32();
  f.int64Value = filer->rdInt64();
  f.boolValue = filer->rdBool();
  f.doubleValue = filer->rdDouble();
  f.stringValue = filer->rdString();
  f.point2d = filer->rdPoint2d();
  f.point3d = filer->rdPoint3d();
  f.vector = filer->rdVector3d();
  f.handleValue = filer->rdHandle();
  f.softPointerId = filer->rdSoftPointerId();
  f.hardOwnerId = filer->rdHardOwnershipId();
  if (filer->filerStatus() == Pzen::eOk)
    implOf<PzDbTestObjectImpl>(this)->fields = f;
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbTestObject::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const Fields& f = implOf<PzDbTestObjectImpl>(this)->fields;
  filer->wrSubclassMarker(kClassName);
  filer->wrInt8(280, f.int8Value);
  filer->wrInt16(70, f.int16Value);
  filer->wrInt32(90, f.int32Value);
  filer->wrInt64(160, f.int64Value);
  filer->wrBool(290, f.boolValue);
  filer->wrDouble(40, f.doubleValue);
  filer->wrString(1, f.stringValue);
  filer->wrPoint2d(10, f.point2d);
  filer->wrPoint3d(11, f.point3d);
  filer->wrVector3d(210, f.vector);
  filer->wrHandle(320, f.handleValue);
  // Both ids go through the same call; the group code alone tells the soft pointer (331) from the
  // hard owner (360), whereas DWG filing has a separate method for each.
  filer->wrObjectId(331, f.softPointerId);
  filer->wrObjectId(360, f.hardOwnerId);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbTestObject::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(kClassName))
    return Pzen::eBadDxfData;
  // Starting from defaults means a group absent from the data yields zero or empty, not the
  // object's earlier value. Groups may come in any order, and a repeated one overwrites the
  // earlier value.
  Fields f;
  while (!filer->atSubclassEnd()) {
    switch (filer->nextItem()) {
    // No further item before the subclass ended. The filer's own error takes precedence, with
    // eBadDxfData as the fallback, so this path never reports success and drops what was read.
    case -1:
      return filer->filerStatus() != Pzen::eOk ? filer->filerStatus() : Pzen::eBadDxfData;
    case 280:
      f.int8Value = filer->rdInt8();
      break;
    case 70:
      f.int16Value = filer->rdInt16();
      break;
    case 90:
      f.int32Value = filer->rdInt32();
      break;
    case 160:
      f.int64Value = filer->rdInt64();
      break;
    case 290:
      f.boolValue = filer->rdBool();
      break;
    case 40:
      f.doubleValue = filer->rdDouble();
      break;
    case 1:
      f.stringValue = filer->rdString();
      break;
    case 10:
      f.point2d = filer->rdPoint2d();
      break;
    case 11:
      f.point3d = filer->rdPoint3d();
      break;
    case 210:
      f.vector = filer->rdVector3d();
      break;
    case 320:
      f.handleValue = filer->rdHandle();
      break;
    case 331:
      f.softPointerId = filer->rdObjectId();
      break;
    case 360:
      f.hardOwnerId = filer->rdObjectId();
      break;
    default:
      break; // groups of later versions
    }
  }
  if (filer->filerStatus() == Pzen::eOk)
    implOf<PzDbTestObjectImpl>(this)->fields = f;
  return filer->filerStatus();
}

// ---------------------------------------------------------------------------
// Partial undo

Pzen::ErrorStatus PzDbTestObject::applyPartialUndo(PzDbDwgFiler* undoFiler, PzRxClass* cls) {
  PzDbTestObjectImpl* impl = implOf<PzDbTestObjectImpl>(this);
  PartialUndoCall call;
  call.cls = cls;
  // Host records are read by the base class, so the log entry keeps its class and status but no
  // items.
  if (cls == PzDbObject::desc()) {
    call.status = PzDbObject::applyPartialUndo(undoFiler, cls);
    impl->partialUndoCalls.push_back(call);
    return call.status;
  }
  // atEnd comes from the memory filer, hence the cast. With another kind of filer the loop is
  // skipped and the call is logged without items.
  auto* memory = dynamic_cast<PzDbMemoryDwgFiler*>(undoFiler);
  while (memory && !memory->atEnd()) {
    std::int32_t item = undoFiler->rdInt32();
    // The status is checked before storing, so a failed read adds no bogus item: an int32 7
    // followed by a string logs just {7} with the error status.
    if (undoFiler->filerStatus() != Pzen::eOk)
      break;
    call.items.push_back(item);
  }
  call.status = undoFiler->filerStatus();
  // Logged before the value is applied, so the entry exists even if setInt32WithPartialUndo throws
  // on its write check.
  impl->partialUndoCalls.push_back(call);
  if (cls == desc() && !call.items.empty())
    setInt32WithPartialUndo(call.items.front());
  return call.status;
}

// ---------------------------------------------------------------------------
// Test helpers

void PrintTo(const PzDbTestObject::Fields& f, std::ostream* os) {
  *os << "{int8 " << int{f.int8Value} << ", int16 " << f.int16Value << ", int32 " << f.int32Value
      << ", int64 " << f.int64Value << ", bool " << f.boolValue << ", double " << f.doubleValue
      << ", string \"" << f.stringValue.toUtf8() << "\", 2d (" << f.point2d.x << ", " << f.point2d.y
      << "), 3d (" << f.point3d.x << ", " << f.point3d.y << ", " << f.point3d.z << "), vector ("
      << f.vector.x << ", " << f.vector.y << ", " << f.vector.z << "), handle "
      << f.handleValue.value() << ", soft #" << f.softPointerId.handle().value() << ", hard #"
      << f.hardOwnerId.handle().value() << "}";
}

PzDbTestObject::Fields sampleTestFields(const PzDbObjectId& softPointer,
                                        const PzDbObjectId& hardOwner) {
  PzDbTestObject::Fields f;
  // The integers sit at the edges of their types. The int64 is -(2^53 + 1), which a double cannot
  // hold, so a detour through double would change it to -9007199254740992.
  f.int8Value = -128;
  f.int16Value = -32768;
  f.int32Value = 2147483647;
  f.int64Value = -9007199254740993LL;
  f.boolValue = true;
  // Gives 0.30000000000000004 rather than 0.3, so text output with fewer than 17 significant
  // digits fails an exact comparison.
  f.doubleValue = 0.1 + 0.2;
  f.stringValue = L"Gr\u00fc\u00dfe ^ 1";
  f.point2d = PzGePoint2d(-1.5, 1e-300);
  f.point3d = PzGePoint3d(1.0 / 3.0, -2.25, 1e15);
  f.vector = PzGeVector3d(0.0, -1.0, 0.5);
  // Needs 40 bits, so cutting the handle to 32 bits would show.
  f.handleValue = PzDbHandle(0xABCDEF0123ULL);
  f.softPointerId = softPointer;
  f.hardOwnerId = hardOwner;
  return f;
}

PzDbObjectId addTestObject(PzDbDatabase& database, const PzDbTestObject::Fields& fields,
                           int* deletions) {
  PzSmartPtr<PzDbTestObject> object = PzDbTestObject::create();
  object->setFields(fields);
  object->setDeletionCounter(deletions);
  PzDbObjectId id;
  // ADD_FAILURE marks the test as failed but does not stop it, so the caller still receives an id
  // and carries on.
  if (database.addPzDbObject(id, object.get()) != Pzen::eOk)
    ADD_FAILURE() << "addPzDbObject failed";
  return id;
}

Pzen::ErrorStatus thrownStatus(const std::function<void()>& action) {
  try {
    action();
  } catch (const PzError& error) {
    return error.code();
  }
  return Pzen::eOk;
}

RbItems rbItems(const PzResBuf* chain) {
  RbItems items;
  // A null chain gives an empty list. The chain is only read, so releasing it stays with the
  // caller.
  for (const PzResBuf* rb = chain; rb; rb = rb->nextRb())
    items.emplace_back(rb->restype(), rb->value());
  return items;
}
