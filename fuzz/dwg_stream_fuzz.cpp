// Fuzz target: bytes read back through the memory DWG filer. The first byte
// chooses the filer type (modulo 10, so the drawing-file filer with its id
// stream is among them); the rest are the filer's bytes. The reader reads one
// item of every kind, in the order of the filer interface, round after
// round, until an error or the end of the stream. Ids resolve in a drawing
// holding a plain object.
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int kFilerTypeCount = 10;

void readEveryKind(PzDbDwgFiler& filer) {
  (void)filer.rdInt8();
  (void)filer.rdInt16();
  (void)filer.rdInt32();
  (void)filer.rdInt64();
  (void)filer.rdUInt8();
  (void)filer.rdUInt32();
  (void)filer.rdBool();
  (void)filer.rdDouble();
  (void)filer.rdPoint2d();
  (void)filer.rdPoint3d();
  (void)filer.rdVector3d();
  (void)filer.rdString();
  (void)filer.rdHandle();
  (void)filer.rdAddress();
  (void)filer.rdBytes();
  (void)filer.rdHardOwnershipId();
  (void)filer.rdHardPointerId();
  (void)filer.rdSoftOwnershipId();
  (void)filer.rdSoftPointerId();
}

// One drawing for the whole run, holding a plain object besides its own:
// reading only looks ids up in it. (A drawing per input would keep its stubs
// after it goes, and the run's memory would grow with every input.)
PzDbDatabase& drawing() {
  static PzDbDatabase db;
  static const bool filled = [] {
    PzSmartPtr<PzDbObject> object = PzRxObjectImpl<PzDbObject>::createObject();
    return db.addPzDbObject(object.get()) == Pzen::eOk;
  }();
  (void)filled;
  return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  PzDbDatabase& db = drawing();

  auto type = static_cast<PzDb::FilerType>(data[0] % kFilerTypeCount);
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  PzDbMemoryDwgFiler filer = PzDbMemoryDwgFiler::fromBytes(bytes, type, &db);
  while (!filer.atEnd() && filer.filerStatus() == Pzen::eOk)
    readEveryKind(filer);
  return 0;
}
