// The entity-data reader: entity names, a DXF filer that writes its items
// into a plain result-buffer chain, and the reader function stored in the
// system registry when the library loads.
#include "pzdb/entity_data.h"

#include "pzdb/database.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/stub_pool.h"

#include "pzbase/registry.h"

// Turns entity names into ids and back, and reads an object into a plain result-buffer chain.
// pzdbEntGetX resolves the name, opens the object for read and lets its dxfOutFields write into a
// filer that appends one buffer per item, then adds the xdata of the requested applications. The
// filer owns the chain until release() hands it to the caller, so a failure on the way frees it. A
// static object registers pzdbEntGetX as the reader during loading.
PZRX_DEFINE_MEMBERS(PzDbEntityDataReader)

PzDbEntityDataReader::~PzDbEntityDataReader() = default;

// ---------------------------------------------------------------------------
// Entity names

// An entity name is the address of an id's record and the id's key. The
// records belong to the process's pool, which never frees them, so a name
// whose address is a record turns back safely: into its id, current or of a
// drawing since gone.

Pzen::ErrorStatus pzdbGetVknName(pzds_name name, const PzDbObjectId& id) {
  // Zeroed before the null check, so a failed call leaves the pair 0, 0, which pzdbGetObjectId
  // reports as eNullObjectId.
  name[0] = 0;
  name[1] = 0;
  if (id.isNull())
    return Pzen::eNullObjectId;
  name[0] = static_cast<std::intptr_t>(PzDbStubPool::addressOf(id));
  name[1] = static_cast<std::intptr_t>(PzDbStubPool::keyOf(id));
  return Pzen::eOk;
}

Pzen::ErrorStatus pzdbGetObjectId(PzDbObjectId& id, const pzds_name name) {
  id = PzDbObjectId();
  if (!name)
    return Pzen::eInvalidInput;
  // Only when both halves are 0 is the name a null one; any other pair goes to the pool, and one
  // the pool doesn't know is eInvalidInput.
  if (name[0] == 0 && name[1] == 0)
    return Pzen::eNullObjectId;
  id = PzDbStubPool::instance().idAt(static_cast<std::uintptr_t>(name[0]),
                                     static_cast<std::uint64_t>(name[1]));
  return id.isNull() ? Pzen::eInvalidInput : Pzen::eOk;
}

// ---------------------------------------------------------------------------
// The plain-chain filer

namespace {

// A writing DXF filer whose items become plain buffers (see entity_data.h
// for the value of each kind). Reading is not offered: every read answers
// the end of the items.
class PlainChainDxfFiler : public PzDbDxfFiler {
public:
  explicit PlainChainDxfFiler(PzDbDatabase* database) : m_database(database) {}
  // Frees a chain that was not released. After release() m_head is null, so the caller's buffers
  // are left alone.
  ~PlainChainDxfFiler() override { pzutRelRb(m_head); }
  // A copy would hold the same m_head, and both destructors would free it.
  PlainChainDxfFiler(const PlainChainDxfFiler&) = delete;
  PlainChainDxfFiler& operator=(const PlainChainDxfFiler&) = delete;

  /// The chain written; the caller owns it.
  resbuf* release() {
    // The tail is cleared along with the head; otherwise a later append would link onto a buffer
    // the caller now owns.
    m_tail = nullptr;
    return std::exchange(m_head, nullptr);
  }

  PzDbDatabase* database() const override { return m_database; }
  // The write methods don't change the status; it moves from eOk only through setFilerStatus.
  Pzen::ErrorStatus filerStatus() const override { return m_status; }
  void setFilerStatus(Pzen::ErrorStatus status) override { m_status = status; }

  int nextItem() override { return -1; }
  void pushBackItem() override {}
  bool atEOF() override { return true; }
  bool atEndOfObject() override { return true; }
  bool atSubclassEnd() override { return true; }
  bool atSubclassData(const wchar_t*) override { return false; }
  int currentCode() const override { return -1; }
  bool rdBool() override { return false; }
  std::int8_t rdInt8() override { return 0; }
  std::int16_t rdInt16() override { return 0; }
  std::int32_t rdInt32() override { return 0; }
  std::uint32_t rdUInt32() override { return 0; }
  std::int64_t rdInt64() override { return 0; }
  double rdDouble() override { return 0.0; }
  double rdAngle() override { return 0.0; }
  PzGePoint2d rdPoint2d() override { return {}; }
  PzGePoint3d rdPoint3d() override { return {}; }
  PzGeVector3d rdVector3d() override { return {}; }
  PzString rdString() override { return {}; }
  PzDbHandle rdHandle() override { return {}; }
  PzDbObjectId rdObjectId() override { return {}; }
  PzSmartPtr<PzResBuf> rdResBuf() override { return nullptr; }

  void wrSubclassMarker(const wchar_t* name) override { wrString(100, name); }
  void wrName(int code, const wchar_t* value) override { wrString(code, value); }
  void wrString(int code, const PzString& value) override {
    resbuf* rb = append(code);
    // A code whose type isn't text still gets its buffer, but no string is stored in it. Subclass
    // markers pass through here too, with code 100.
    if (PzDxfCode::isText(PzDxfCode::_getType(rb->restype)))
      rb->resval.rstring = pzutNewString(value.c_str());
  }
  void wrBool(int code, bool value) override { append(code)->resval.rint = value ? 1 : 0; }
  void wrInt8(int code, std::int8_t value) override { append(code)->resval.rint = value; }
  void wrInt16(int code, std::int16_t value) override { append(code)->resval.rint = value; }
  void wrInt32(int code, std::int32_t value) override { append(code)->resval.rlong = value; }
  void wrUInt32(int code, std::uint32_t value) override {
    // Keeps the 32 bits in a signed field, so 4294967295 is stored as -1 and a reader must cast
    // back to get the number.
    append(code)->resval.rlong = static_cast<std::int32_t>(value);
  }
  void wrInt64(int code, std::int64_t value) override { append(code)->resval.rint64 = value; }
  void wrDouble(int code, double value) override { append(code)->resval.rreal = value; }
  void wrAngle(int code, double value) override { wrDouble(code, value); }
  void wrPoint2d(int code, const PzGePoint2d& value) override {
    // Plain buffers hold three coordinates, so a 2D point is given z = 0.
    wrPoint3d(code, PzGePoint3d(value.x, value.y, 0.0));
  }
  void wrPoint3d(int code, const PzGePoint3d& value) override {
    resbuf* rb = append(code);
    rb->resval.rpoint[0] = value.x;
    rb->resval.rpoint[1] = value.y;
    rb->resval.rpoint[2] = value.z;
  }
  void wrVector3d(int code, const PzGeVector3d& value) override {
    wrPoint3d(code, PzGePoint3d(value.x, value.y, value.z));
  }
  void wrHandle(int code, PzDbHandle value) override {
    append(code)->resval.rhandle = value.value();
  }
  void wrObjectId(int code, const PzDbObjectId& id) override {
    (void)pzdbGetVknName(append(code)->resval.rlname, id);
  }
  void wrBinaryChunk(int code, const std::vector<std::uint8_t>&) override { (void)append(code); }
  void wrResBuf(const PzResBuf* value) override {
    if (!value)
      return;
    // Ids are written as entity names, the same form wrObjectId gives to ids filed directly; other
    // kinds are copied as they are.
    if (PzDxfCode::isId(PzDxfCode::_getType(value->restype()))) {
      wrObjectId(value->restype(), value->getObjectId(m_database));
      return;
    }
    resbuf* rb = append(value->restype());
    (void)pzdbCopyPzRb(value, rb, m_database);
  }

private:
  resbuf* append(int code) {
    resbuf* rb = pzutNewRb(code);
    // Only the first buffer finds m_tail null and becomes the head; the rest are linked behind the
    // last, which keeps the order of writing.
    if (m_tail)
      m_tail->rbnext = rb;
    else
      m_head = rb;
    m_tail = rb;
    return rb;
  }

  PzDbDatabase* m_database;
  Pzen::ErrorStatus m_status = Pzen::eOk;
  resbuf* m_head = nullptr;
  resbuf* m_tail = nullptr;
};

// The application names a list asks for; `all` for "*".
struct AppList {
  bool all = false;
  std::vector<PzString> names;

  // Takes names from 5005 or 1001 buffers and skips others, including those with a null string. A
  // null list gives no names, so lists() is then false for every application.
  explicit AppList(const resbuf* apps) {
    for (const resbuf* rb = apps; rb; rb = rb->rbnext) {
      if ((rb->restype != 5005 && rb->restype != 1001) || !rb->resval.rstring)
        continue;
      PzString name(rb->resval.rstring);
      all = all || name == L"*";
      names.push_back(name);
    }
  }
  bool lists(const PzString& app) const {
    return all || std::any_of(names.begin(), names.end(),
                              [&](const PzString& name) { return name.equalsNoCase(app); });
  }
};

// Appends (-3) and the xdata of the listed applications.
void writeXData(PlainChainDxfFiler& filer, const PzDbObject* object, const AppList& apps) {
  PzSmartPtr<PzResBuf> xdata = object->xData(nullptr);
  bool marked = false;
  bool listed = false;
  for (const PzResBuf* rb = xdata.get(); rb; rb = rb->nextRb()) {
    // A 1001 item opens an application's section, and its answer holds for all items up to the
    // next 1001. With "B" requested, 1001 A, 1070, 1001 B, 1000 yields -3, 1001 B, 1000.
    if (rb->restype() == 1001)
      listed = apps.lists(rb->getString());
    if (!listed)
      continue;
    // The -3 header waits for the first listed item, so an object with no requested xdata gets no
    // empty section.
    if (!marked) {
      filer.wrInt16(-3, 0);
      marked = true;
    }
    filer.wrResBuf(rb);
  }
}

// Falls back in steps: the DXF name, the class name if that is null or empty, and "OBJECT" when
// there is no class.
const wchar_t* recordName(const PzDbObject* object) {
  PzRxClass* cls = object->isA();
  const wchar_t* name = cls ? cls->dxfName() : nullptr;
  if (!name || !*name)
    name = cls ? cls->name().c_str() : L"OBJECT";
  return name;
}

} // namespace

int pzdbEntGetX(const pzds_name name, const resbuf* apps, resbuf** result) {
  if (!result)
    return Pzen::eInvalidInput;
  *result = nullptr;
  PzDbObjectId id;
  // Every failure to resolve the name, a null one included, reaches the caller as eInvalidInput.
  if (pzdbGetObjectId(id, name) != Pzen::eOk)
    return Pzen::eInvalidInput;
  PzDbObject* opened = nullptr;
  Pzen::ErrorStatus status = pzdbOpenObject(opened, id, PzDb::kForRead);
  if (status != Pzen::eOk)
    return status;
  // Takes over the pointer from the open, so each return below lets go of the object without
  // further code.
  PzSmartPtr<PzDbObject> object(opened, kPzAttach);
  return pzStatusOf([&] {
    // Lives inside the lambda, so the early return on a bad status destroys it together with the
    // part of the chain already written, while *result stays null.
    PlainChainDxfFiler filer(id.database());
    // The chain starts with the entity's own name under -1 and its type under 0; the object's
    // fields come after these.
    filer.wrObjectId(-1, id);
    filer.wrString(0, recordName(object.get()));
    status = object->dxfOutFields(&filer);
    if (status == Pzen::eOk)
      status = filer.filerStatus();
    if (status != Pzen::eOk)
      return status;
    writeXData(filer, object.get(), AppList(apps));
    *result = filer.release();
    return Pzen::eOk;
  });
}

// ---------------------------------------------------------------------------
// Registration

namespace {

struct InstallReader {
  InstallReader() {
    PzSmartPtr<PzRxDictionary> dictionary = pzMakeCounted<PzRxDictionary>();
    PzSmartPtr<PzDbEntityDataReader> reader = pzMakeCounted<PzDbEntityDataReader>(&pzdbEntGetX);
    // The reader goes in before the dictionary is published, so whoever finds the dictionary in
    // the registry also finds the reader. pzrxRelease lets go of whatever putAt returns.
    pzrxRelease(dictionary->putAt(kPzDbEntityDataReaderKey, reader.get()));
    pzrxRelease(pzrxSysRegistry()->putAt(kPzDbEntityDataDictionaryKey, dictionary.get()));
  }
};

// Nothing reads this object; constructing it during static initialisation is what does the
// registration.
const InstallReader kReader;

} // namespace
