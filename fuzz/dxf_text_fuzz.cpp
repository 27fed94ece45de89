// Fuzz target: text read through the text DXF filer. Every item is peeked
// at, read with each typed read, pushed back, offered to atSubclassData and
// then taken whole by rdResBuf; the buffers are written to a second filer.
// That text must read back without an error into buffers that write the
// same text again (writing never puts out what reading refuses or changes).
// Ids resolve in a drawing holding a plain object.
#include "pzdb/database.h"
#include "pzdb/dxf_filer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Each typed read of the current item. Reads do not move through the text,
// so an error a value sets is cleared for the next read to run.
void readEveryKind(PzDbAsciiDxfFiler& filer) {
  auto clear = [&] {
    if (filer.filerStatus() != Pzen::eOk)
      filer.setFilerStatus(Pzen::eOk);
  };
  (void)filer.rdBool();
  clear();
  (void)filer.rdInt8();
  clear();
  (void)filer.rdInt16();
  clear();
  (void)filer.rdInt32();
  clear();
  (void)filer.rdUInt32();
  clear();
  (void)filer.rdInt64();
  clear();
  (void)filer.rdDouble();
  clear();
  (void)filer.rdPoint2d();
  clear();
  (void)filer.rdPoint3d();
  clear();
  (void)filer.rdVector3d();
  clear();
  (void)filer.rdString();
  clear();
  (void)filer.rdHandle();
  clear();
  (void)filer.rdObjectId();
  clear();
}

// Walks every item of `reader`, writing the buffers it reads to `writer`;
// false when a buffer did not read (its value was bad).
bool walk(PzDbAsciiDxfFiler& reader, PzDbAsciiDxfFiler& writer) {
  bool everyBuffer = true;
  for (;;) {
    (void)reader.atEndOfObject();
    (void)reader.atSubclassEnd();
    if (reader.atEOF())
      return everyBuffer;
    if (reader.atSubclassData(L"AcDbEntity")) {
      writer.wrSubclassMarker(L"AcDbEntity");
      continue;
    }
    if (reader.nextItem() < 0)
      return everyBuffer;
    (void)reader.currentCode();
    readEveryKind(reader);
    reader.pushBackItem();
    // The item is read already: rdResBuf takes it again without scanning,
    // so its error is the value's alone.
    PzSmartPtr<PzResBuf> rb = reader.rdResBuf();
    if (rb) {
      writer.wrResBuf(rb.get());
    } else {
      everyBuffer = false;
      reader.setFilerStatus(Pzen::eOk);
    }
  }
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
  PzDbDatabase& db = drawing();

  PzDbAsciiDxfFiler reader(std::string(reinterpret_cast<const char*>(data), size), &db);
  PzDbAsciiDxfFiler writer(&db);
  (void)walk(reader, writer);

  PzDbAsciiDxfFiler again(writer.text(), &db);
  PzDbAsciiDxfFiler rewritten(&db);
  bool everyBuffer = walk(again, rewritten);
  if (!everyBuffer || again.filerStatus() != Pzen::eOk || rewritten.text() != writer.text())
    std::abort();
  return 0;
}
