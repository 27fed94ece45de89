// Fuzz target: the entity-data reader (pzdbEntGetX) and pzdbGetObjectId
// with arbitrary entity names and application lists. An input is
// [name kind][flags][name][applications]:
//   name kind (modulo 4): 0 the name of an object of the reader harness's
//     drawing, chosen by the next byte (modulo their count); 1 sixteen raw
//     bytes; 2 the name of an object of a drawing since destroyed; 3 no
//     name at all (a null pointer);
//   flags: 1 the object is erased while it is read (kind 0), 2 no result
//     pointer;
//   applications: items of [kind][length][UTF-8 bytes]; kind (modulo 4):
//     0 (5005 . text), 1 (1001 . text), 2 (5005) without a text, 3 (70 . length).
// The reader must answer the status its names call for, a chain exactly
// when it answers eOk, starting with (-1 . the name) and (0 . a record
// name); the drawing must be left as it was.
#include "fuzz/reader_harness.h"

#include "pzdb/entity_data.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum NameKind { kDrawingObject = 0, kRaw = 1, kDestroyedDrawing = 2, kNoName = 3 };
constexpr std::uint8_t kErased = 1;
constexpr std::uint8_t kNoResult = 2;

// The name of an object whose drawing is gone.
const std::intptr_t* destroyedName() {
  static pzds_name name = {0, 0};
  static const bool made = [] {
    PzDbDatabase db;
    return pzdbGetVknName(name, db.namedObjectsDictionaryId()) == Pzen::eOk;
  }();
  (void)made;
  return name;
}

// Reads input bytes front to back; past the end every read answers 0.
class Bytes {
public:
  Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool atEnd() const { return m_at >= m_size; }
  std::uint8_t byte() { return atEnd() ? 0 : m_data[m_at++]; }
  std::string_view take(std::size_t count) {
    count = std::min(count, m_size - std::min(m_at, m_size));
    std::string_view bytes(reinterpret_cast<const char*>(m_data + m_at), count);
    m_at += count;
    return bytes;
  }

private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// The application list of the rest of the input.
resbuf* applicationList(Bytes& bytes) {
  resbuf* head = nullptr;
  resbuf** tail = &head;
  while (!bytes.atEnd()) {
    std::uint8_t kind = bytes.byte() % 4;
    std::uint8_t length = bytes.byte();
    std::string_view text = bytes.take(length);
    resbuf* rb = pzutNewRb(kind == 1 ? 1001 : kind == 3 ? 70 : 5005);
    if (kind == 3)
      rb->resval.rint = length;
    else if (kind != 2)
      rb->resval.rstring = pzutNewString(PzString::fromUtf8(text).c_str());
    *tail = rb;
    tail = &rb->rbnext;
  }
  return head;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pzfuzz::HostReaderHarness& harness = pzfuzz::HostReaderHarness::instance();
  Bytes bytes(data, size);
  auto kind = static_cast<NameKind>(bytes.byte() % 4);
  std::uint8_t flags = bytes.byte();

  pzds_name name = {0, 0};
  PzDbObjectId id;
  PzSmartPtr<PzDbObject> erased;
  switch (kind) {
  case kDrawingObject: {
    std::vector<PzDbObjectId> ids = harness.database().allObjectIds();
    id = ids[bytes.byte() % ids.size()];
    if (pzdbGetVknName(name, id) != Pzen::eOk)
      fail("an object of the drawing has no name");
    if ((flags & kErased) != 0) {
      erased = PzDbObjectIdImpl::openObject(id, PzDb::kForWrite);
      if (!erased || erased->erase(true) != Pzen::eOk)
        fail("an object of the drawing does not erase");
    }
    break;
  }
  case kRaw: {
    std::string_view raw = bytes.take(sizeof name);
    std::memcpy(name, raw.data(), raw.size());
    break;
  }
  case kDestroyedDrawing:
    std::memcpy(name, destroyedName(), sizeof name);
    break;
  case kNoName:
    break;
  }
  const std::intptr_t* given = kind == kNoName ? nullptr : name;
  resbuf* apps = applicationList(bytes);

  PzDbObjectId named;
  Pzen::ErrorStatus lookup = pzdbGetObjectId(named, given);
  resbuf* chain = nullptr;
  int status = pzdbEntGetX(given, apps, (flags & kNoResult) != 0 ? nullptr : &chain);
  pzutRelRb(apps);

  if ((chain != nullptr) != (status == Pzen::eOk))
    fail("a chain came without eOk, or eOk without a chain");
  if (lookup != Pzen::eOk && status != Pzen::eInvalidInput)
    fail("a name that does not look up read");
  int expected = status;
  if ((flags & kNoResult) != 0)
    expected = Pzen::eInvalidInput;
  else if (kind == kDrawingObject)
    expected = erased ? Pzen::eWasErased : Pzen::eOk;
  else if (kind == kDestroyedDrawing)
    expected = Pzen::eInvalidObjectId;
  else if (kind == kNoName)
    expected = Pzen::eInvalidInput;
  if (status != expected)
    fail("the reader answered another status than the name calls for");
  if (kind == kDrawingObject && (lookup != Pzen::eOk || named != id))
    fail("a name does not look up its object");
  if (chain) {
    const resbuf* second = chain->rbnext;
    if (chain->restype != -1 || std::memcmp(chain->resval.rlname, given, sizeof name) != 0 ||
        !second || second->restype != 0 || !second->resval.rstring)
      fail("the chain does not start with the name and the record name");
  }
  pzutRelRb(chain);

  if (erased) {
    if (erased->erase(false) != Pzen::eOk)
      fail("an object of the drawing does not un-erase");
    erased = nullptr;
  }
  pzfuzz::abortWhenBroken(harness.checkDrawing());
  return 0;
}
