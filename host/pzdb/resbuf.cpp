// Result buffers: the table of value kinds by group code, the counted chain
// node PzResBuf with its conversions between numeric kinds, and the bridge
// to the plain C resbuf (whose texts are allocated with new[] here and freed
// by pzutRelRb and pzutRelRbValue).
#include "pzdb/resbuf.h"

#include "pzdb/database.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>

// Maps a group code to a value kind and uses that kind where a value must take a definite form:
// when an int32 is stored, when a plain buffer is written or read, and when a text is freed. The
// getters go by the stored value instead, so a mismatch answers zero, empty or a clamped number.
// In a counted chain each buffer holds a reference to the next, and chains may share a tail.
// pzdbCopyPzRb takes one item out to a plain buffer; pzdbResBufFromRb brings back one item or a
// whole chain.
PZRX_DEFINE_MEMBERS(PzResBuf)

// ---------------------------------------------------------------------------
// Kinds of group codes
//
//   code       kind               code       kind
//   0, 1       kString            300-309    kString
//   2          kName              310-319    kBinaryChunk
//   3-4        kString            320-329    kHandle
//   5          kHandle            330-339    kSoftPointerId
//   6-7        kName              340-349    kHardPointerId
//   8          kLayerName         350-359    kSoftOwnershipId
//   9          kString            360-369    kHardOwnershipId
//   10-39      kPoint             370-389    kInteger16
//   40-49      kDouble            390-399    kHandle
//   50-58      kAngle             400-409    kInteger16
//   59         kDouble            410-419    kString
//   60-79      kInteger16         420-429    kInteger32
//   90-99      kInteger32         430-439    kString
//   100-102    kString            440-459    kInteger32
//   105        kHandle            460-469    kDouble
//   110-139    kPoint             470-479    kString
//   140-149    kDouble            480-481    kHardPointerId
//   160-169    kInteger64         999        kString
//   170-179    kInteger16         1000-1002  kString
//   210-239    kPoint             1003       kLayerName
//   270-279    kInteger16         1004       kBinaryChunk
//   280-289    kInteger8          1005       kHandle
//   290-299    kBool              1010-1039  kPoint
//                                 1040-1042  kDouble
//                                 1070       kInteger16
//                                 1071       kInteger32
//                                 5005       kString (an application list)
//
// Every other code (negative codes, -9999 and the gaps between the ranges)
// is kUnknown.

namespace {

// Both ends are included, so a single code has first equal to last.
struct CodeRange {
  int first;
  int last;
  PzDxfCode::Type kind;
};

// If ranges overlapped, the earlier row would win, both in tableOfKinds and in the search in
// _getType. The comment table above lists the same ranges and has to change with this one.
constexpr CodeRange kCodeRanges[] = {
    {0, 1, PzDxfCode::kString},
    {2, 2, PzDxfCode::kName},
    {3, 4, PzDxfCode::kString},
    {5, 5, PzDxfCode::kHandle},
    {6, 7, PzDxfCode::kName},
    {8, 8, PzDxfCode::kLayerName},
    {9, 9, PzDxfCode::kString},
    {10, 39, PzDxfCode::kPoint},
    {40, 49, PzDxfCode::kDouble},
    {50, 58, PzDxfCode::kAngle},
    {59, 59, PzDxfCode::kDouble},
    {60, 79, PzDxfCode::kInteger16},
    {90, 99, PzDxfCode::kInteger32},
    {100, 102, PzDxfCode::kString},
    {105, 105, PzDxfCode::kHandle},
    {110, 139, PzDxfCode::kPoint},
    {140, 149, PzDxfCode::kDouble},
    {160, 169, PzDxfCode::kInteger64},
    {170, 179, PzDxfCode::kInteger16},
    {210, 239, PzDxfCode::kPoint},
    {270, 279, PzDxfCode::kInteger16},
    {280, 289, PzDxfCode::kInteger8},
    {290, 299, PzDxfCode::kBool},
    {300, 309, PzDxfCode::kString},
    {310, 319, PzDxfCode::kBinaryChunk},
    {320, 329, PzDxfCode::kHandle},
    {330, 339, PzDxfCode::kSoftPointerId},
    {340, 349, PzDxfCode::kHardPointerId},
    {350, 359, PzDxfCode::kSoftOwnershipId},
    {360, 369, PzDxfCode::kHardOwnershipId},
    {370, 389, PzDxfCode::kInteger16},
    {390, 399, PzDxfCode::kHandle},
    {400, 409, PzDxfCode::kInteger16},
    {410, 419, PzDxfCode::kString},
    {420, 429, PzDxfCode::kInteger32},
    {430, 439, PzDxfCode::kString},
    {440, 459, PzDxfCode::kInteger32},
    {460, 469, PzDxfCode::kDouble},
    {470, 479, PzDxfCode::kString},
    {480, 481, PzDxfCode::kHardPointerId},
    {999, 999, PzDxfCode::kString},
    {1000, 1002, PzDxfCode::kString},
    {1003, 1003, PzDxfCode::kLayerName},
    {1004, 1004, PzDxfCode::kBinaryChunk},
    {1005, 1005, PzDxfCode::kHandle},
    {1010, 1039, PzDxfCode::kPoint},
    {1040, 1042, PzDxfCode::kDouble},
    {1070, 1070, PzDxfCode::kInteger16},
    {1071, 1071, PzDxfCode::kInteger32},
    {5005, 5005, PzDxfCode::kString},
};

// The kinds of the codes 0 to 1071, looked up instead of searched: every
// item filed or read asks for its kind.
constexpr int kTabledCodes = 1072;

// Writes each range into the slots of its codes, so {40, 49} fills table[40] to table[49]. The
// range 5005 lies past the end and is left to the search in _getType.
constexpr std::array<PzDxfCode::Type, kTabledCodes> tableOfKinds() {
  std::array<PzDxfCode::Type, kTabledCodes> table{};
  // Needed because a value-initialized slot would hold the enumerator with value zero, which need
  // not be kUnknown; the test in the loop relies on it too.
  table.fill(PzDxfCode::kUnknown);
  for (const CodeRange& range : kCodeRanges)
    for (int code = std::max(range.first, 0); code <= range.last && code < kTabledCodes; ++code)
      if (table[code] == PzDxfCode::kUnknown)
        table[code] = range.kind;
  return table;
}

// Computed at compile time, so it is ready even for code that runs during static initialization,
// whatever the order of the source files.
constexpr std::array<PzDxfCode::Type, kTabledCodes> kKindOfCode = tableOfKinds();

PzDxfCode::Type kindOf(int code) {
  return PzDxfCode::_getType(code);
}

// A plain buffer keeps its type in a short; a code outside that range would turn into another code
// when cast.
bool fitsShort(int type) {
  return type >= SHRT_MIN && type <= SHRT_MAX;
}

// An integer clamped to the range of Int.
template <class Int> Int saturate(std::int64_t value) {
  // The comparisons are made in 64 bits, before the cast could wrap: 300 becomes 127 for an int8,
  // and -40000 becomes -32768 for an int16.
  if (value < std::numeric_limits<Int>::min())
    return std::numeric_limits<Int>::min();
  if (value > std::numeric_limits<Int>::max())
    return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

// A double truncated toward zero and clamped to the range of Int; NaN is 0.
template <class Int> Int truncate(double value) {
  // NaN compares false with both limits and would reach the cast, where converting it to an
  // integer is undefined.
  if (std::isnan(value))
    return 0;
  constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
  // For int64 the largest value is not a double and rounds up to 2^63. The test below therefore
  // uses >=, so that 2^63 itself is clamped and not cast out of range.
  constexpr double highest = static_cast<double>(std::numeric_limits<Int>::max());
  if (value <= lowest)
    return std::numeric_limits<Int>::min();
  if (value >= highest)
    return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

// The numeric reading of a value: an integer, a real, or nothing.
struct Numeric {
  enum Kind { kNone, kInteger, kReal } kind = kNone;
  std::int64_t integer = 0;
  double real = 0.0;
};

// Texts, points, object ids, binary data and an empty value match no branch and answer kNone.
Numeric numericOf(const PzResBuf::Value& value) {
  Numeric n;
  if (const bool* b = std::get_if<bool>(&value)) {
    n.kind = Numeric::kInteger;
    n.integer = *b ? 1 : 0;
  } else if (const auto* i8 = std::get_if<std::int8_t>(&value)) {
    n.kind = Numeric::kInteger;
    n.integer = *i8;
  } else if (const auto* i16 = std::get_if<std::int16_t>(&value)) {
    n.kind = Numeric::kInteger;
    n.integer = *i16;
  } else if (const auto* i32 = std::get_if<std::int32_t>(&value)) {
    n.kind = Numeric::kInteger;
    n.integer = *i32;
  } else if (const auto* i64 = std::get_if<std::int64_t>(&value)) {
    n.kind = Numeric::kInteger;
    n.integer = *i64;
  } else if (const double* d = std::get_if<double>(&value)) {
    n.kind = Numeric::kReal;
    n.real = *d;
  } else if (const auto* handle = std::get_if<PzDbHandle>(&value)) {
    // A handle reads as its number (saturated to what the kind holds).
    n.kind = Numeric::kInteger;
    // Compared as unsigned numbers, since a handle above INT64_MAX would turn negative if it were
    // cast first.
    n.integer = static_cast<std::int64_t>(
        std::min<std::uint64_t>(handle->value(), static_cast<std::uint64_t>(INT64_MAX)));
  }
  return n;
}

// Integers are clamped and reals truncated and clamped; any other value gives 0. Read as an int16,
// the real 40000.5 gives 32767 and -2.7 gives -2.
template <class Int> Int integerOf(const PzResBuf::Value& value) {
  Numeric n = numericOf(value);
  switch (n.kind) {
  case Numeric::kInteger:
    return saturate<Int>(n.integer);
  case Numeric::kReal:
    return truncate<Int>(n.real);
  case Numeric::kNone:
    break;
  }
  return 0;
}

// An int32 stored as the kind that `type` carries.
PzResBuf::Value integerValueFor(int type, std::int32_t value) {
  switch (kindOf(type)) {
  case PzDxfCode::kBool:
    return value != 0;
  case PzDxfCode::kInteger8:
    return saturate<std::int8_t>(value);
  case PzDxfCode::kInteger16:
    return saturate<std::int16_t>(value);
  case PzDxfCode::kInteger64:
    return std::int64_t{value};
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle:
    return static_cast<double>(value);
  default:
    return value;
  }
}

// Clears every byte of the value, so no old text pointer stays behind, whichever member was last
// in use.
void zeroValue(resbuf* buffer) {
  std::memset(&buffer->resval, 0, sizeof buffer->resval);
}

} // namespace

PzDxfCode::Type PzDxfCode::_getType(int code) {
  if (code >= 0 && code < kTabledCodes)
    return kKindOfCode[static_cast<std::size_t>(code)];
  // Reached by negative codes and those above 1071; of these, the ranges hold just 5005.
  for (const CodeRange& range : kCodeRanges)
    if (code >= range.first && code <= range.last)
      return range.kind;
  return kUnknown;
}

// ---------------------------------------------------------------------------
// PzResBuf

PzResBuf::PzResBuf() = default;

PzResBuf::PzResBuf(int type) : m_type(type) {}

// A chain held only by its head would be freed one destructor inside the
// next; the tail is unlinked here instead, buffer by buffer, for as long as
// this chain holds the last reference to it.
PzResBuf::~PzResBuf() {
  // With A, B and C in a row and C also held elsewhere, destroying A frees B, then finds two
  // references to C and stops, leaving C and what follows it to the other holder.
  PzSmartPtr<PzResBuf> next = std::move(m_next);
  while (next && next->numRefs() == 1) {
    // The link is taken out before `next` is overwritten, so the buffer freed by that assignment
    // has no tail left to destroy.
    PzSmartPtr<PzResBuf> after = std::move(next->m_next);
    next = std::move(after);
  }
}

PzSmartPtr<PzResBuf> PzResBuf::newRb(int type) {
  return PzRxObjectImpl<PzResBuf>::createObject(type);
}

namespace {

PzSmartPtr<PzResBuf> newRbWith(int type, PzResBuf::Value value) {
  PzSmartPtr<PzResBuf> rb = PzResBuf::newRb(type);
  rb->setValue(std::move(value));
  return rb;
}

} // namespace

PzSmartPtr<PzResBuf> PzResBuf::newRb(int type, const PzString& value) {
  return newRbWith(type, value);
}
PzSmartPtr<PzResBuf> PzResBuf::newRb(int type, const wchar_t* value) {
  return newRbWith(type, PzString(value));
}
PzSmartPtr<PzResBuf> PzResBuf::newRb(int type, double value) {
  return newRbWith(type, value);
}
PzSmartPtr<PzResBuf> PzResBuf::newRb(int type, bool value) {
  return newRbWith(type, value);
}
PzSmartPtr<PzResBuf> PzResBuf::newRb(int type, std::int8_t value) {
  return newRbWith(type, value);
}
PzSmartPtr<PzResBuf> PzResBuf::newRb(int type, std::int16_t value) {
  return newRbWith(type, value);
}
// The one overload that fits its value to the group code; the others pass on the type they were
// given.
PzSmartPtr<PzResBuf> PzResBuf::newRb(int type, std::int32_t value) {
  return newRbWith(type, integerValueFor(type, value));
}
PzSmartPtr<PzResBuf> PzResBuf::newRb(int type, std::int64_t value) {
  return newRbWith(type, value);
}
PzSmartPtr<PzResBuf> PzResBuf::newRb(int type, const PzGePoint3d& value) {
  return newRbWith(type, value);
}
// Stored with z = 0 because getPoint3d looks for a 3D point alone; getPoint2d drops the z again.
PzSmartPtr<PzResBuf> PzResBuf::newRb(int type, const PzGePoint2d& value) {
  return newRbWith(type, PzGePoint3d(value.x, value.y, 0.0));
}
PzSmartPtr<PzResBuf> PzResBuf::newRb(int type, PzDbHandle value) {
  return newRbWith(type, value);
}
PzSmartPtr<PzResBuf> PzResBuf::newRb(int type, const PzDbObjectId& value) {
  return newRbWith(type, value);
}

// The link to the next buffer is kept, so a cleared buffer stays in its chain.
void PzResBuf::clear() {
  m_type = kRbNone;
  m_value = std::monostate();
}

PzString PzResBuf::getString() const {
  const PzString* text = std::get_if<PzString>(&m_value);
  return text ? *text : PzString();
}

// A real is compared with zero and not truncated first: 0.5 is true here, though getInt32 reads it
// as 0.
bool PzResBuf::getBool() const {
  Numeric n = numericOf(m_value);
  return n.kind == Numeric::kReal ? n.real != 0.0 : n.integer != 0;
}

std::int8_t PzResBuf::getInt8() const {
  return integerOf<std::int8_t>(m_value);
}
std::int16_t PzResBuf::getInt16() const {
  return integerOf<std::int16_t>(m_value);
}
std::int32_t PzResBuf::getInt32() const {
  return integerOf<std::int32_t>(m_value);
}
std::int64_t PzResBuf::getInt64() const {
  return integerOf<std::int64_t>(m_value);
}

// An int64 beyond 2^53 may lose its lowest digits in a double.
double PzResBuf::getDouble() const {
  Numeric n = numericOf(m_value);
  return n.kind == Numeric::kReal ? n.real : static_cast<double>(n.integer);
}

PzGePoint3d PzResBuf::getPoint3d() const {
  const PzGePoint3d* point = std::get_if<PzGePoint3d>(&m_value);
  return point ? *point : PzGePoint3d();
}

PzGePoint2d PzResBuf::getPoint2d() const {
  PzGePoint3d point = getPoint3d();
  return PzGePoint2d(point.x, point.y);
}

PzDbHandle PzResBuf::getHandle() const {
  if (const PzDbHandle* handle = std::get_if<PzDbHandle>(&m_value))
    return *handle;
  if (const PzDbObjectId* id = std::get_if<PzDbObjectId>(&m_value))
    return id->handle();
  // An integer reads as the handle of that number (negative numbers as none).
  Numeric n = numericOf(m_value);
  if (n.kind == Numeric::kInteger && n.integer > 0)
    return PzDbHandle(static_cast<std::uint64_t>(n.integer));
  return PzDbHandle();
}

// A stored id is returned whatever database is passed. A handle needs a database to be looked up
// in, and integers are not looked up, though getHandle accepts them.
PzDbObjectId PzResBuf::getObjectId(PzDbDatabase* database) const {
  if (const PzDbObjectId* id = std::get_if<PzDbObjectId>(&m_value))
    return *id;
  if (const PzDbHandle* handle = std::get_if<PzDbHandle>(&m_value))
    return database ? database->getPzDbObjectId(*handle) : PzDbObjectId();
  return PzDbObjectId();
}

const std::vector<std::uint8_t>& PzResBuf::getBinary() const {
  // The shared empty vector lets the method return a reference even when no bytes are held. A
  // reference to real bytes lasts as long as this buffer keeps its value.
  static const std::vector<std::uint8_t> none;
  const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&m_value);
  return bytes ? *bytes : none;
}

// Replaces the link, so a former tail is released and freed if nothing else holds it. The pointer
// returned is not counted and is null for a null `next`.
PzResBuf* PzResBuf::setNext(const PzSmartPtr<PzResBuf>& next) {
  m_next = next;
  return m_next.get();
}

// Walks until a link is null, so a chain must not loop back on itself; chainLength and copyChain
// need the same.
PzResBuf* PzResBuf::last() {
  PzResBuf* rb = this;
  while (rb->m_next)
    rb = rb->m_next.get();
  return rb;
}

// Links the tail without copying it and returns the end of the joined chain. Calling append on
// that result adds the next piece without walking from the head again.
PzResBuf* PzResBuf::append(const PzSmartPtr<PzResBuf>& tail) {
  PzResBuf* end = last();
  if (!tail)
    return end;
  end->setNext(tail);
  return tail->last();
}

int PzResBuf::chainLength() const {
  int count = 0;
  for (const PzResBuf* rb = this; rb; rb = rb->nextRb())
    ++count;
  return count;
}

// Takes type and value but not the link. Null or an object of another class fails the cast and
// changes nothing.
void PzResBuf::copyFrom(const PzRxObject* other) {
  const auto* source = dynamic_cast<const PzResBuf*>(other);
  if (!source || source == this)
    return;
  m_type = source->m_type;
  m_value = source->m_value;
}

// Compares this one item; what follows either buffer plays no part.
bool PzResBuf::isEqualTo(const PzRxObject* other) const {
  const auto* source = dynamic_cast<const PzResBuf*>(other);
  return source && m_type == source->m_type && m_value == source->m_value;
}

// Goes through newRbWith and not the int32 overload of newRb, so the value is not converted by its
// code. The copy has no next buffer.
PzSmartPtr<PzResBuf> PzResBuf::copyItem() const {
  return newRbWith(m_type, m_value);
}

PzSmartPtr<PzResBuf> PzResBuf::copyChain(const PzResBuf* chain) {
  PzSmartPtr<PzResBuf> head;
  PzResBuf* tail = nullptr;
  for (const PzResBuf* rb = chain; rb; rb = rb->nextRb()) {
    PzSmartPtr<PzResBuf> item = rb->copyItem();
    // Taken before the move below empties `item`; the chain keeps the buffer alive, so the plain
    // pointer stays good as the tail.
    PzResBuf* added = item.get();
    if (tail)
      tail->m_next = std::move(item);
    else
      head = std::move(item);
    tail = added;
  }
  return head;
}

// Links the items themselves, not copies. Nulls are skipped, which lets a caller list optional
// items. No buffer may occur in two of the items, or the links would form a loop.
PzSmartPtr<PzResBuf> pzdbBuildChain(std::initializer_list<PzSmartPtr<PzResBuf>> items) {
  PzSmartPtr<PzResBuf> head;
  PzResBuf* tail = nullptr;
  for (const PzSmartPtr<PzResBuf>& item : items) {
    if (!item)
      continue;
    if (tail)
      tail->setNext(item);
    else
      head = item;
    // An item may itself be a chain, so the next one is joined after its last buffer; continuing
    // from the item itself would cut off the rest.
    tail = item->last();
  }
  return head;
}

// Stores the handle and not the id, so getObjectId on this buffer needs a database.
PzSmartPtr<PzResBuf> newHandleRb(const PzDbObjectId& id) {
  return PzResBuf::newRb(1005, id.handle());
}

// ---------------------------------------------------------------------------
// Plain buffers

resbuf* pzutNewRb(int type) {
  auto* buffer = new resbuf;
  // A code that does not fit a short, such as 40000, becomes kRbNone.
  buffer->restype = static_cast<short>(fitsShort(type) ? type : kRbNone);
  return buffer;
}

wchar_t* pzutNewString(const wchar_t* text) {
  if (!text)
    return nullptr;
  std::size_t length = std::wcslen(text);
  auto* copy = new wchar_t[length + 1];
  // The extra character is the terminating zero.
  std::wmemcpy(copy, text, length + 1);
  return copy;
}

// Frees the value but not the buffer, and leaves rbnext alone. The kind of restype decides whether
// there is a text to free, so a caller must not change the type of a buffer that holds one.
void pzutRelRbValue(resbuf* buffer) {
  if (!buffer)
    return;
  if (PzDxfCode::isText(kindOf(buffer->restype)))
    delete[] buffer->resval.rstring;
  // Type and value are both reset, so a second call finds no text left to free.
  buffer->restype = static_cast<short>(kRbNone);
  zeroValue(buffer);
}

void pzutRelRb(resbuf* chain) {
  while (chain) {
    // Read first, since the buffer is gone after the delete. Each buffer must have come from new,
    // as those of pzutNewRb do.
    resbuf* next = chain->rbnext;
    pzutRelRbValue(chain);
    delete chain;
    chain = next;
  }
}

namespace {

// Writes the value of `source` into `target` by the kind of `type`.
void writePlainValue(const PzResBuf& source, PzDxfCode::Type kind, resbuf* target) {
  switch (kind) {
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
    target->resval.rstring = pzutNewString(source.getString().c_str());
    break;
  case PzDxfCode::kBool:
  case PzDxfCode::kInteger8:
  case PzDxfCode::kInteger16:
    // The three small kinds share rint. getInt16 clamps, so a value of 100000 goes out as 32767.
    target->resval.rint = source.getInt16();
    break;
  case PzDxfCode::kInteger32:
    target->resval.rlong = source.getInt32();
    break;
  case PzDxfCode::kInteger64:
    target->resval.rint64 = source.getInt64();
    break;
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle:
    target->resval.rreal = source.getDouble();
    break;
  case PzDxfCode::kPoint: {
    PzGePoint3d point = source.getPoint3d();
    target->resval.rpoint[0] = point.x;
    target->resval.rpoint[1] = point.y;
    target->resval.rpoint[2] = point.z;
    break;
  }
  case PzDxfCode::kHandle:
  case PzDxfCode::kObjectId:
  case PzDxfCode::kSoftPointerId:
  case PzDxfCode::kHardPointerId:
  case PzDxfCode::kSoftOwnershipId:
  case PzDxfCode::kHardOwnershipId:
    // Ids leave as the number of their handle, which valueOfPlain can turn back into an id when it
    // is given a database.
    target->resval.rhandle = source.getHandle().value();
    break;
  // Nothing is written for these kinds, so the value keeps the zeros that pzdbCopyPzRb put there.
  case PzDxfCode::kBinaryChunk:
  case PzDxfCode::kUnknown:
    break;
  }
}

// The counted value of a plain buffer, read by the kind of its type.
PzResBuf::Value valueOfPlain(const resbuf& source, PzDbDatabase* database) {
  PzDxfCode::Type kind = kindOf(source.restype);
  switch (kind) {
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
    return PzString(source.resval.rstring);
  case PzDxfCode::kBool:
    return source.resval.rint != 0;
  case PzDxfCode::kInteger8:
    // rint is wider than an int8, so 200 is clamped to 127 and does not wrap to a negative number.
    return saturate<std::int8_t>(source.resval.rint);
  case PzDxfCode::kInteger16:
    // The braces make the compiler reject a narrowing conversion should the field's type ever
    // become wider.
    return std::int16_t{source.resval.rint};
  case PzDxfCode::kInteger32:
    return std::int32_t{source.resval.rlong};
  case PzDxfCode::kInteger64:
    return std::int64_t{source.resval.rint64};
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle:
    return source.resval.rreal;
  case PzDxfCode::kPoint:
    return PzGePoint3d(source.resval.rpoint[0], source.resval.rpoint[1], source.resval.rpoint[2]);
  case PzDxfCode::kHandle:
    return PzDbHandle(source.resval.rhandle);
  case PzDxfCode::kObjectId:
  case PzDxfCode::kSoftPointerId:
  case PzDxfCode::kHardPointerId:
  case PzDxfCode::kSoftOwnershipId:
  case PzDxfCode::kHardOwnershipId:
    // Without a database the handle itself is kept, so getObjectId can still look it up later.
    if (database)
      return database->getPzDbObjectId(PzDbHandle(source.resval.rhandle));
    return PzDbHandle(source.resval.rhandle);
  case PzDxfCode::kBinaryChunk:
  case PzDxfCode::kUnknown:
    break;
  }
  return std::monostate();
}

} // namespace

Pzen::ErrorStatus pzdbCopyPzRb(const PzResBuf* source, resbuf* target, PzDbDatabase* /*database*/) {
  if (!target)
    return Pzen::eInvalidInput;
  // The target is reset before the source is checked, so it is an empty buffer if the copy fails.
  // Its old value is overwritten, not freed: a target that holds a text must go through
  // pzutRelRbValue first. Its rbnext is not touched.
  target->restype = static_cast<short>(kRbNone);
  zeroValue(target);
  if (!source || !fitsShort(source->restype()))
    return Pzen::eInvalidInput;
  target->restype = static_cast<short>(source->restype());
  writePlainValue(*source, kindOf(source->restype()), target);
  return Pzen::eOk;
}

PzSmartPtr<PzResBuf> pzdbResBufFromRb(const resbuf* source, bool wholeChain,
                                      PzDbDatabase* database) {
  PzSmartPtr<PzResBuf> head;
  PzResBuf* tail = nullptr;
  // With wholeChain false the step yields null and the loop ends after one item. A null source
  // gives a null result. The plain buffers are read but not freed and stay the caller's.
  for (const resbuf* rb = source; rb; rb = wholeChain ? rb->rbnext : nullptr) {
    PzSmartPtr<PzResBuf> item = PzResBuf::newRb(rb->restype);
    item->setValue(valueOfPlain(*rb, database));
    PzResBuf* added = item.get();
    if (tail)
      tail->setNext(item);
    else
      head = std::move(item);
    tail = added;
  }
  return head;
}
