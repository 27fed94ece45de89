// The DWG filer interface's out-of-line parts, the filer attributes and the
// host's memory filer. Each item of a PzDbMemoryDwgFiler stream is a one-byte
// kind tag followed by a little-endian payload of fixed size, or, for texts
// and byte chunks, by a 32-bit length and that many bytes. Ids are filed as
// their 64-bit handles under a tag per reference kind; the drawing-file filer
// puts them in a stream of their own.
#include "pzdb/dwg_filer.h"

#include "pzdb/database.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

namespace {

// Item kind tags. 0 is no kind, so a run of zero bytes never reads as items.
enum Kind : std::uint8_t {
  // The numbers are part of the byte format: each kind takes the next one from kInt8 = 1 on, so
  // kString is 12 and kKeptXData 20. A kind inserted in the middle would shift every tag after it,
  // and bytes made earlier would then fail or read as another kind.
  kInt8 = 1,
  kInt16,
  kInt32,
  kInt64,
  kUInt8,
  kUInt32,
  kBool,
  kDouble,
  kPoint2d,
  kPoint3d,
  kVector3d,
  kString,
  kHandle,
  kAddress,
  kBytes,
  kHardOwnershipId,
  kHardPointerId,
  kSoftOwnershipId,
  kSoftPointerId,
  kKeptXData,
};

template <std::size_t N> using Bytes = std::array<std::uint8_t, N>;

// Little-endian bytes of the low N bytes of `value` (a plain copy on a
// little-endian machine).
template <std::size_t N> void encodeAt(std::uint8_t* out, std::uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    // On a little-endian machine the low N bytes of the value come first in memory, so one copy
    // files them. N may not exceed 8, the size of the value.
    std::memcpy(out, &value, N);
  } else {
    // With N = 2 the value 0x1234 is filed as 0x34, then 0x12.
    for (std::size_t i = 0; i < N; ++i)
      out[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

template <std::size_t N> std::uint64_t decodeAt(const std::uint8_t* in) {
  // Starts at zero so that the bytes above N are zero after a short copy. Signed readers get the
  // sign back by casting to the width they read: FE FF decodes to 0xFFFE, which as a 16-bit
  // integer is -2.
  std::uint64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, in, N);
  } else {
    for (std::size_t i = 0; i < N; ++i)
      value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  }
  return value;
}

template <std::size_t N> Bytes<N> encode(std::uint64_t value) {
  Bytes<N> out;
  encodeAt<N>(out.data(), value);
  return out;
}

template <std::size_t N> std::uint64_t decode(const Bytes<N>& in) {
  return decodeAt<N>(in.data());
}

// N doubles, each as the little-endian bits of its IEEE form.
template <std::size_t N> Bytes<8 * N> encodeDoubles(const std::array<double, N>& values) {
  // Double i lands at byte 8 * i, so a 3d point's coordinates fill bytes 0-7, 8-15 and 16-23. The
  // bits are copied, not converted, so negative zero keeps its sign.
  Bytes<8 * N> out;
  for (std::size_t i = 0; i < N; ++i)
    encodeAt<8>(out.data() + 8 * i, std::bit_cast<std::uint64_t>(values[i]));
  return out;
}

template <std::size_t N> std::array<double, N> decodeDoubles(const Bytes<8 * N>& in) {
  std::array<double, N> values;
  for (std::size_t i = 0; i < N; ++i)
    values[i] = std::bit_cast<double>(decodeAt<8>(in.data() + 8 * i));
  return values;
}

} // namespace

PzDbDwgFiler::~PzDbDwgFiler() = default;

// ---------------------------------------------------------------------------
// Filer attributes

int PzDbDwgFilerUtil::dwgVersion(const PzDbDwgFiler* filer) {
  return filer->m_dwgVersion;
}

void PzDbDwgFilerUtil::setDwgVersion(PzDbDwgFiler* filer, int version) {
  filer->m_dwgVersion = version;
}

bool PzDbDwgFilerUtil::isPersistentMode(const PzDbDwgFiler* filer) {
  return filer->m_persistentMode;
}

void PzDbDwgFilerUtil::setPersistentMode(PzDbDwgFiler* filer, bool persistent) {
  filer->m_persistentMode = persistent;
}

PzDbMemoryDwgFiler* PzDbDwgFilerUtil::xdataKeeper(PzDbDwgFiler* filer) {
  // Only PzDbMemoryDwgFiler sets the flag.
  return filer && filer->m_keepsXData ? static_cast<PzDbMemoryDwgFiler*>(filer) : nullptr;
}

// ---------------------------------------------------------------------------
// Construction and the whole stream

PzDbMemoryDwgFiler::PzDbMemoryDwgFiler(PzDb::FilerType type, PzDbDatabase* database)
    : m_type(type), m_database(database) {
  // The type only sets the starting mode. Changing the mode later does not move the ids, because
  // hasSeparateIdStream goes by m_type.
  PzDbDwgFilerUtil::setPersistentMode(this, type == PzDb::kFileFiler);
}

PzDbMemoryDwgFiler::~PzDbMemoryDwgFiler() = default;
PzDbMemoryDwgFiler::PzDbMemoryDwgFiler(PzDbMemoryDwgFiler&&) noexcept = default;
PzDbMemoryDwgFiler& PzDbMemoryDwgFiler::operator=(PzDbMemoryDwgFiler&&) noexcept = default;

PzDbMemoryDwgFiler PzDbMemoryDwgFiler::fromBytes(const std::vector<std::uint8_t>& bytes,
                                                 PzDb::FilerType type, PzDbDatabase* database) {
  PzDbMemoryDwgFiler filer(type, database);
  if (!filer.hasSeparateIdStream()) {
    // With one stream the bytes are taken as they are; a malformed item shows only when take() or
    // takeCounted() meets it.
    filer.m_values.assign(bytes.data(), bytes.data() + bytes.size());
    return filer;
  }
  // A missing or overlong length leaves both streams empty: every read fails.
  if (bytes.size() < 4)
    return filer;
  Bytes<4> header;
  std::memcpy(header.data(), bytes.data(), header.size());
  std::uint64_t valueSize = decode<4>(header);
  // The subtraction is unsigned and would wrap round for fewer than four bytes, so the size test
  // above has to come first. A length equal to the rest is accepted and leaves the id stream
  // empty.
  if (valueSize > bytes.size() - 4)
    return filer;
  const std::uint8_t* valuesEnd = bytes.data() + 4 + valueSize;
  filer.m_values.assign(bytes.data() + 4, valuesEnd);
  filer.m_ids.assign(valuesEnd, bytes.data() + bytes.size());
  return filer;
}

std::vector<std::uint8_t> PzDbMemoryDwgFiler::bytes() const {
  if (!hasSeparateIdStream())
    return std::vector<std::uint8_t>(m_values.data(), m_values.data() + m_values.size);
  std::vector<std::uint8_t> out;
  out.reserve(4 + m_values.size + m_ids.size);
  // Only the value stream needs a length, since the ids take whatever follows it. One 32-bit
  // integer (1 + 4 bytes) and one id (1 + 16) give the header 05 00 00 00, five value bytes and
  // seventeen id bytes, 26 in all.
  Bytes<4> header = encode<4>(m_values.size);
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), m_values.data(), m_values.data() + m_values.size);
  out.insert(out.end(), m_ids.data(), m_ids.data() + m_ids.size);
  return out;
}

// m_idsWritten and m_keptXData stay as they are: takeId and rdXData look up in them what the items
// being read again refer to.
void PzDbMemoryDwgFiler::rewind() {
  m_values.position = 0;
  m_ids.position = 0;
  m_status = Pzen::eOk;
}

void PzDbMemoryDwgFiler::reset() {
  // The buffers keep their room, so that a filer used for object after
  // object allocates only while its largest object grows.
  for (Stream* stream : {&m_values, &m_ids}) {
    stream->size = 0;
    stream->position = 0;
  }
  // Ids and extended data are named in the stream by their place in these lists, so the lists must
  // go together with the bytes.
  m_idsWritten.clear();
  m_keptXData.clear();
  m_status = Pzen::eOk;
}

bool PzDbMemoryDwgFiler::atEnd() const {
  // A read that take() refuses does not move past its item, so a loop that runs until this is true
  // must also watch filerStatus().
  return m_values.remaining() == 0 && (!hasSeparateIdStream() || m_ids.remaining() == 0);
}

// ---------------------------------------------------------------------------
// Items

void PzDbMemoryDwgFiler::put(Stream& stream, std::uint8_t kind, const void* data,
                             std::size_t size) {
  // extend may move the buffer, so this pointer holds only until the next extend on the same
  // stream.
  std::uint8_t* at = stream.extend(1 + size);
  at[0] = kind;
  std::memcpy(at + 1, data, size);
}

void PzDbMemoryDwgFiler::putCounted(Stream& stream, std::uint8_t kind, const void* data,
                                    std::size_t size) {
  Bytes<4> length = encode<4>(size);
  put(stream, kind, length.data(), length.size());
  // An empty vector may answer a null data(), which memcpy must not be given even for zero bytes.
  if (size > 0)
    std::memcpy(stream.extend(size), data, size);
}

bool PzDbMemoryDwgFiler::take(Stream& stream, std::uint8_t kind, void* data, std::size_t size) {
  // The first error sticks: later reads fail too until rewind(), reset() or setFilerStatus()
  // clears it. A caller can therefore read a whole object and check the status once at the end.
  if (m_status != Pzen::eOk)
    return false;
  // The length is tested before the tag, so the tag byte is not read past the end. On failure the
  // position stays at the item.
  if (stream.remaining() < 1 + size || stream.data()[stream.position] != kind) {
    m_status = Pzen::eFilerError;
    return false;
  }
  std::memcpy(data, stream.data() + stream.position + 1, size);
  stream.position += 1 + size;
  return true;
}

bool PzDbMemoryDwgFiler::takeCounted(Stream& stream, std::uint8_t kind,
                                     std::span<const std::uint8_t>& data) {
  Bytes<4> length;
  if (!take(stream, kind, length.data(), length.size()))
    return false;
  std::uint64_t size = decode<4>(length);
  // The length comes from the stream itself and is checked against what is left before a view of
  // that many bytes is made.
  if (size > stream.remaining()) {
    m_status = Pzen::eFilerError;
    return false;
  }
  // The view points into the stream's storage, which a later write to the same stream may
  // reallocate, so it must be used up before then.
  data = std::span<const std::uint8_t>(stream.data() + stream.position, size);
  stream.position += size;
  return true;
}

// An id is filed as its handle and, for reading back through the same
// filer, its position among the ids written (1-based; 0 for none). A filer
// that reads what it wrote answers the very ids, also those of objects
// outside any drawing; a filer over bytes resolves the handle in its drawing.
void PzDbMemoryDwgFiler::putId(std::uint8_t kind, const PzDbObjectId& id) {
  // The id is pushed before its position is taken, so the list's size is the 1-based position: the
  // third id gets 3. Null ids are pushed as well and use up a position.
  m_idsWritten.push_back(id);
  Bytes<8> handle = encode<8>(id.isNull() ? 0 : id.handle().value());
  Bytes<8> position = encode<8>(static_cast<std::uint64_t>(m_idsWritten.size()));
  Bytes<16> payload;
  std::copy(handle.begin(), handle.end(), payload.begin());
  std::copy(position.begin(), position.end(), payload.begin() + 8);
  put(idStream(), kind, payload.data(), payload.size());
}

PzDbObjectId PzDbMemoryDwgFiler::takeId(std::uint8_t kind) {
  Bytes<16> payload;
  if (!take(idStream(), kind, payload.data(), payload.size()))
    return PzDbObjectId();
  Bytes<8> handleBytes, positionBytes;
  std::copy(payload.begin(), payload.begin() + 8, handleBytes.begin());
  std::copy(payload.begin() + 8, payload.end(), positionBytes.begin());
  PzDbHandle handle(decode<8>(handleBytes));
  std::uint64_t position = decode<8>(positionBytes);
  // Position 3 answers m_idsWritten[2]. A filer just made by fromBytes has an empty list, so there
  // each id falls through to the drawing.
  if (position >= 1 && position <= m_idsWritten.size()) {
    const PzDbObjectId& written = m_idsWritten[position - 1];
    // The handle must agree too, since a position written by another filer means nothing in this
    // list.
    if (written.handle() == handle)
      return written;
  }
  // This null answer sets no error, so a null id alone does not mean that the read failed.
  if (!m_database || handle.isNull())
    return PzDbObjectId();
  return m_database->getPzDbObjectId(handle);
}

// ---------------------------------------------------------------------------
// Reading

std::int8_t PzDbMemoryDwgFiler::rdInt8() {
  Bytes<1> in;
  return take(m_values, kInt8, in.data(), in.size()) ? static_cast<std::int8_t>(decode<1>(in)) : 0;
}

std::int16_t PzDbMemoryDwgFiler::rdInt16() {
  Bytes<2> in;
  return take(m_values, kInt16, in.data(), in.size()) ? static_cast<std::int16_t>(decode<2>(in))
                                                      : 0;
}

std::int32_t PzDbMemoryDwgFiler::rdInt32() {
  Bytes<4> in;
  return take(m_values, kInt32, in.data(), in.size()) ? static_cast<std::int32_t>(decode<4>(in))
                                                      : 0;
}

std::int64_t PzDbMemoryDwgFiler::rdInt64() {
  Bytes<8> in;
  return take(m_values, kInt64, in.data(), in.size()) ? static_cast<std::int64_t>(decode<8>(in))
                                                      : 0;
}

std::uint8_t PzDbMemoryDwgFiler::rdUInt8() {
  Bytes<1> in;
  return take(m_values, kUInt8, in.data(), in.size()) ? static_cast<std::uint8_t>(decode<1>(in))
                                                      : 0;
}

std::uint32_t PzDbMemoryDwgFiler::rdUInt32() {
  Bytes<4> in;
  return take(m_values, kUInt32, in.data(), in.size()) ? static_cast<std::uint32_t>(decode<4>(in))
                                                       : 0;
}

bool PzDbMemoryDwgFiler::rdBool() {
  Bytes<1> in;
  // Any byte other than 0 reads as true, though wrBool files only 0 and 1.
  return take(m_values, kBool, in.data(), in.size()) && in[0] != 0;
}

double PzDbMemoryDwgFiler::rdDouble() {
  Bytes<8> in;
  return take(m_values, kDouble, in.data(), in.size()) ? decodeDoubles<1>(in)[0] : 0.0;
}

PzGePoint2d PzDbMemoryDwgFiler::rdPoint2d() {
  Bytes<16> in;
  if (!take(m_values, kPoint2d, in.data(), in.size()))
    return PzGePoint2d();
  auto [x, y] = decodeDoubles<2>(in);
  return PzGePoint2d(x, y);
}

PzGePoint3d PzDbMemoryDwgFiler::rdPoint3d() {
  Bytes<24> in;
  if (!take(m_values, kPoint3d, in.data(), in.size()))
    return PzGePoint3d();
  auto [x, y, z] = decodeDoubles<3>(in);
  return PzGePoint3d(x, y, z);
}

PzGeVector3d PzDbMemoryDwgFiler::rdVector3d() {
  Bytes<24> in;
  if (!take(m_values, kVector3d, in.data(), in.size()))
    return PzGeVector3d();
  auto [x, y, z] = decodeDoubles<3>(in);
  return PzGeVector3d(x, y, z);
}

PzString PzDbMemoryDwgFiler::rdString() {
  std::span<const std::uint8_t> utf8;
  if (!takeCounted(m_values, kString, utf8))
    return PzString();
  return PzString::fromUtf8(
      std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

PzDbHandle PzDbMemoryDwgFiler::rdHandle() {
  Bytes<8> in;
  return take(m_values, kHandle, in.data(), in.size()) ? PzDbHandle(decode<8>(in)) : PzDbHandle();
}

std::uintptr_t PzDbMemoryDwgFiler::rdAddress() {
  Bytes<8> in;
  return take(m_values, kAddress, in.data(), in.size()) ? static_cast<std::uintptr_t>(decode<8>(in))
                                                        : 0;
}

std::vector<std::uint8_t> PzDbMemoryDwgFiler::rdBytes() {
  std::span<const std::uint8_t> data;
  if (!takeCounted(m_values, kBytes, data))
    return {};
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

PzDbObjectId PzDbMemoryDwgFiler::rdHardOwnershipId() {
  return takeId(kHardOwnershipId);
}
PzDbObjectId PzDbMemoryDwgFiler::rdHardPointerId() {
  return takeId(kHardPointerId);
}
PzDbObjectId PzDbMemoryDwgFiler::rdSoftOwnershipId() {
  return takeId(kSoftOwnershipId);
}
PzDbObjectId PzDbMemoryDwgFiler::rdSoftPointerId() {
  return takeId(kSoftPointerId);
}

PzDbSharedXData PzDbMemoryDwgFiler::rdXData() {
  Bytes<4> in;
  if (!take(m_values, kKeptXData, in.data(), in.size()))
    return nullptr;
  const std::uint64_t at = decode<4>(in);
  // Places count from 0, so one equal to the size already names nothing. That also happens to
  // items left in the stream once setKeepsXData has emptied the list.
  if (at >= m_keptXData.size()) {
    m_status = Pzen::eFilerError;
    return nullptr;
  }
  // A null pointer given to wrXData comes back here as null with the status unchanged; the status
  // tells the two cases apart, not the pointer.
  return m_keptXData[at];
}

// ---------------------------------------------------------------------------
// Writing

void PzDbMemoryDwgFiler::wrInt8(std::int8_t value) {
  // The array that encode returns lives until the end of the full expression, and put has copied
  // it by then. The value -2 is filed as FE.
  put(m_values, kInt8, encode<1>(static_cast<std::uint8_t>(value)).data(), 1);
}

void PzDbMemoryDwgFiler::wrInt16(std::int16_t value) {
  put(m_values, kInt16, encode<2>(static_cast<std::uint16_t>(value)).data(), 2);
}

void PzDbMemoryDwgFiler::wrInt32(std::int32_t value) {
  put(m_values, kInt32, encode<4>(static_cast<std::uint32_t>(value)).data(), 4);
}

void PzDbMemoryDwgFiler::wrInt64(std::int64_t value) {
  put(m_values, kInt64, encode<8>(static_cast<std::uint64_t>(value)).data(), 8);
}

void PzDbMemoryDwgFiler::wrUInt8(std::uint8_t value) {
  put(m_values, kUInt8, encode<1>(value).data(), 1);
}

void PzDbMemoryDwgFiler::wrUInt32(std::uint32_t value) {
  put(m_values, kUInt32, encode<4>(value).data(), 4);
}

void PzDbMemoryDwgFiler::wrBool(bool value) {
  put(m_values, kBool, encode<1>(value ? 1 : 0).data(), 1);
}

void PzDbMemoryDwgFiler::wrDouble(double value) {
  put(m_values, kDouble, encodeDoubles<1>({value}).data(), 8);
}

void PzDbMemoryDwgFiler::wrPoint2d(const PzGePoint2d& value) {
  put(m_values, kPoint2d, encodeDoubles<2>({value.x, value.y}).data(), 16);
}

void PzDbMemoryDwgFiler::wrPoint3d(const PzGePoint3d& value) {
  put(m_values, kPoint3d, encodeDoubles<3>({value.x, value.y, value.z}).data(), 24);
}

void PzDbMemoryDwgFiler::wrVector3d(const PzGeVector3d& value) {
  put(m_values, kVector3d, encodeDoubles<3>({value.x, value.y, value.z}).data(), 24);
}

void PzDbMemoryDwgFiler::wrString(const PzString& value) {
  const std::wstring& text = value.str();
  // Where wchar_t is signed, a negative unit would pass the upper test alone, hence the lower one.
  if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0 && c < 0x80; })) {
    // ASCII is its own UTF-8: the units go into the stream as they are.
    std::uint8_t* at = m_values.extend(1 + 4 + text.size());
    // The layout is that of putCounted, made in one extend: "AB" becomes 0C 02 00 00 00 41 42.
    // rdString reads both forms alike.
    at[0] = kString;
    encodeAt<4>(at + 1, text.size());
    std::transform(text.begin(), text.end(), at + 5,
                   [](wchar_t c) { return static_cast<std::uint8_t>(c); });
    return;
  }
  std::string utf8 = value.toUtf8();
  putCounted(m_values, kString, utf8.data(), utf8.size());
}

void PzDbMemoryDwgFiler::wrHandle(PzDbHandle value) {
  put(m_values, kHandle, encode<8>(value.value()).data(), 8);
}

void PzDbMemoryDwgFiler::wrAddress(const void* value) {
  // Filed as 64 bits whatever the pointer width. The number has a meaning only in the process that
  // wrote it.
  put(m_values, kAddress, encode<8>(reinterpret_cast<std::uintptr_t>(value)).data(), 8);
}

void PzDbMemoryDwgFiler::wrBytes(const std::vector<std::uint8_t>& value) {
  putCounted(m_values, kBytes, value.data(), value.size());
}

void PzDbMemoryDwgFiler::setKeepsXData(bool keeps) {
  m_keepsXData = keeps;
  m_keptXData.clear();
}

void PzDbMemoryDwgFiler::wrXData(PzDbSharedXData xdata) {
  // The size before the push is the place the data is about to take, so the first kept is 0.
  put(m_values, kKeptXData, encode<4>(m_keptXData.size()).data(), 4);
  m_keptXData.push_back(std::move(xdata));
}

void PzDbMemoryDwgFiler::wrHardOwnershipId(const PzDbObjectId& id) {
  putId(kHardOwnershipId, id);
}
void PzDbMemoryDwgFiler::wrHardPointerId(const PzDbObjectId& id) {
  putId(kHardPointerId, id);
}
void PzDbMemoryDwgFiler::wrSoftOwnershipId(const PzDbObjectId& id) {
  putId(kSoftOwnershipId, id);
}
void PzDbMemoryDwgFiler::wrSoftPointerId(const PzDbObjectId& id) {
  putId(kSoftPointerId, id);
}
