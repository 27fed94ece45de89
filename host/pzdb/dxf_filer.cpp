// The DXF filer interface's out-of-line parts and the text DXF filer. Reading
// tokenises the text lazily into items (a group-code line and a value line;
// a point's y and z items folded into it) and keeps every item read, so that
// items can be pushed back. Values are parsed only when a typed read asks for
// them. Writing appends the items' lines to a text.
#include "pzdb/dxf_filer.h"

#include "pzdb/database.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <type_traits>

namespace {

// Only blanks and tabs count as spaces, and a text of nothing else gives an empty view. The result
// points into the caller's text, so it must not outlive it.
std::string_view trimSpaces(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The whole of `text` (spaces around it aside) as a number of type T in
// `base`; false when it is empty, out of range or has anything else.
template <class T> bool parseWhole(std::string_view text, T& value, int base = 10) {
  // from_chars does not skip leading blanks itself, and DXF texts often pad their group codes, so
  // "  0" has to be trimmed before it can parse.
  text = trimSpaces(text);
  if (text.empty())
    return false;
  const char* end = text.data() + text.size();
  std::from_chars_result result;
  // The floating-point overload of from_chars has no base parameter, so the two calls must be
  // chosen at compile time.
  if constexpr (std::is_floating_point_v<T>)
    result = std::from_chars(text.data(), end, value);
  else
    result = std::from_chars(text.data(), end, value, base);
  // Both tests are needed: "12x" parses as 12 without an error but stops before the end, while a
  // number too big for T consumes its digits and reports an error code. A leading "+" or a "0x"
  // prefix is refused too, since from_chars takes neither.
  return result.ec == std::errc() && result.ptr == end;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Turns pairs of hex digits, either case, into bytes. An empty text is a valid empty chunk; an odd
// number of digits or a foreign character gives false, in the latter case with the bytes before it
// already in `bytes`, so callers must not use them after false.
bool parseBinary(std::string_view text, std::vector<std::uint8_t>& bytes) {
  text = trimSpaces(text);
  if (text.size() % 2 != 0)
    return false;
  bytes.clear();
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = hexDigit(text[i]);
    int low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0)
      return false;
    // The first digit of a pair is the high half: "1F" gives 1 * 16 + 15 = 31.
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

// Sixteen characters hold any 64-bit value in hex. to_chars writes lower-case letters, which are
// raised afterwards, so 0x2af comes out as "2AF" and zero as "0", without prefix or padding.
std::string hexText(std::uint64_t value) {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  std::string text(buffer, result.ptr);
  for (char& c : text)
    if (c >= 'a' && c <= 'f')
      c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The inverse of parseBinary: two upper-case digits for each byte, high half first, so 31 gives
// "1F" and no bytes give an empty line.
std::string binaryText(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * bytes.size());
  for (std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

template <class T> std::string decimalText(T value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A text as a value line: UTF-8 with control characters as ^ and the
// character 64 above, and a caret as "^ ".
std::string encodeText(const PzString& text) {
  std::string utf8 = text.toUtf8();
  std::string line;
  line.reserve(utf8.size());
  // Working byte by byte is sound in UTF-8, because the bytes of a multi-byte character are all
  // 0x80 or above and match neither test. The unsigned cast matters: where char is signed those
  // bytes are negative and would pass for control characters.
  for (char c : utf8) {
    if (c == '^') {
      line += "^ ";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      line += '^';
      // Adding 64 moves a control character into the printable range 0x40 to 0x5F: a line feed,
      // 10, becomes 74, "J".
      line += static_cast<char>(c + 0x40);
    } else {
      line += c;
    }
  }
  return line;
}

// Undoes encodeText. A caret that starts no known escape, such as one at the end of the line or
// before a lower-case letter, is kept as it stands, so texts that never went through encodeText
// still read.
PzString decodeText(std::string_view line) {
  std::string utf8;
  utf8.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    char escaped = i + 1 < line.size() ? line[i + 1] : '\0';
    if (c == '^' && escaped == ' ') {
      utf8 += '^';
      // The second character of an escape is skipped so that it is not looked at again: the text
      // "^J" is written as "^ J" and must come back as a caret and a J, not as a line feed.
      ++i;
    } else if (c == '^' && escaped >= 0x40 && escaped <= 0x5F) {
      utf8 += static_cast<char>(escaped - 0x40);
      ++i;
    } else {
      utf8 += c;
    }
  }
  return PzString::fromUtf8(utf8);
}

} // namespace

PzDbDxfFiler::~PzDbDxfFiler() = default;

PzString PzDbAsciiDxfFiler::textOfValue(std::string_view line) {
  return decodeText(line);
}

PzDbAsciiDxfFiler::PzDbAsciiDxfFiler(PzDbDatabase* database) : m_database(database) {}

// m_in is a copy of the text, so the caller's string need not live as long as the filer. The
// database is only pointed to.
PzDbAsciiDxfFiler::PzDbAsciiDxfFiler(const std::string& text, PzDbDatabase* database)
    : m_database(database), m_in(text) {}

PzDbAsciiDxfFiler::~PzDbAsciiDxfFiler() = default;

// The first error wins, so the status names the original cause even when later reads fail as well.
// setFilerStatus bypasses this and overwrites.
void PzDbAsciiDxfFiler::fail(Pzen::ErrorStatus status) {
  if (m_status == Pzen::eOk)
    m_status = status;
}

// ---------------------------------------------------------------------------
// Tokenising

bool PzDbAsciiDxfFiler::readLine(std::string_view& line) {
  // A text that ends in a line feed has no further empty line after it: "0\nEOF\n" is two lines. A
  // last line without a line feed still counts.
  if (m_position >= m_in.size())
    return false;
  std::string_view rest = std::string_view(m_in).substr(m_position);
  std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) {
    line = rest;
    m_position = m_in.size();
  } else {
    line = rest.substr(0, end);
    m_position += end + 1;
  }
  // Drops the carriage return of a CRLF line end, which would otherwise become part of every
  // string value.
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  ++m_lineNumber;
  return true;
}

// Scans one code line and one value line. The text may end only before a code line, which gives
// kEnd; a blank line where a code belongs, or a code without its value line, is a syntax error.
PzDbAsciiDxfFiler::Scan PzDbAsciiDxfFiler::scanPair(Pair& pair) {
  std::string_view codeLine;
  if (!readLine(codeLine))
    return Scan::kEnd;
  pair.line = m_lineNumber;
  // Group codes are 16-bit. Negative ones belong to in-memory buffers
  // only, and -1 is the end.
  if (!parseWhole(codeLine, pair.code) || pair.code < 0 ||
      pair.code > std::numeric_limits<std::int16_t>::max())
    return Scan::kSyntaxError;
  std::string_view valueLine;
  if (!readLine(valueLine))
    return Scan::kSyntaxError;
  // The value is copied untrimmed, since leading and trailing blanks belong to a string; the
  // numeric reads trim for themselves.
  pair.value.assign(valueLine);
  return Scan::kPair;
}

// Hands out what parseItem scanned ahead before it touches the text again. The parked result may
// also be the end or a syntax error, which is thus reported only after the point item before it
// has been delivered.
PzDbAsciiDxfFiler::Scan PzDbAsciiDxfFiler::nextPair(Pair& pair) {
  if (!m_lookahead)
    return scanPair(pair);
  Scan scan = m_lookahead->scan;
  pair = std::move(m_lookahead->pair);
  m_lookahead.reset();
  return scan;
}

PzDbAsciiDxfFiler::Scan PzDbAsciiDxfFiler::parseItem(Item& item) {
  Pair pair;
  Scan scan = nextPair(pair);
  if (scan != Scan::kPair)
    return scan;
  item.code = pair.code;
  item.line = pair.line;
  item.value = std::move(pair.value);
  if (PzDxfCode::_getType(item.code) != PzDxfCode::kPoint)
    return Scan::kPair;
  // Fold the y (code+10) and z (code+20) items that follow; anything else
  // waits for the next item.
  Scanned ahead;
  // nextPair has just emptied m_lookahead, so reading straight from the text skips nothing.
  ahead.scan = scanPair(ahead.pair);
  // For x under 10, y must come next under 20 and z right after it under 30. With 10, 20, 40 only
  // y is folded and 40 is parked; with 10, 30 nothing is folded and 30 becomes an item of its own.
  // So an item with a z has a y as well.
  if (ahead.scan == Scan::kPair && ahead.pair.code - 10 == item.code) {
    item.y = std::move(ahead.pair.value);
    item.hasY = true;
    ahead.scan = scanPair(ahead.pair);
    if (ahead.scan == Scan::kPair && ahead.pair.code - 20 == item.code) {
      item.z = std::move(ahead.pair.value);
      item.hasZ = true;
      return Scan::kPair;
    }
  }
  m_lookahead = std::move(ahead);
  return Scan::kPair;
}

// Scans forward until the item exists, keeping each one so that the cursor can move back over it.
// With an error status set, even items already read are refused, which is what ends the stream for
// good.
bool PzDbAsciiDxfFiler::ensureItem(std::size_t index) {
  while (m_items.size() <= index) {
    if (m_status != Pzen::eOk)
      return false;
    Item item;
    Scan scan = parseItem(item);
    if (scan == Scan::kSyntaxError) {
      // Kept apart from the items' own lines because a pair that fails to scan never becomes an
      // item that currentLine could ask.
      m_errorLine = m_lineNumber;
      fail(Pzen::eBadDxfData);
    }
    if (scan != Scan::kPair)
      return false;
    m_items.push_back(std::move(item));
  }
  return m_status == Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Moving through the items

int PzDbAsciiDxfFiler::nextItem() {
  if (m_status != Pzen::eOk || !ensureItem(m_cursor)) {
    // Without a current item pushBackItem does nothing, so a loop that ran into the end cannot
    // step back onto the last real item by mistake. The cursor itself stays where it was.
    m_hasCurrent = false;
    return -1;
  }
  ++m_cursor;
  m_hasCurrent = true;
  return m_items[m_cursor - 1].code;
}

void PzDbAsciiDxfFiler::pushBackItem() {
  if (!m_hasCurrent)
    return;
  // A current item implies a cursor of at least 1, so this cannot wrap below zero. With two items
  // read the cursor is 2; one push back leaves 1 and the first item current, a second leaves 0 and
  // none current.
  --m_cursor;
  m_hasCurrent = m_cursor > 0;
}

// This looks ahead and may scan text, so it can itself set eBadDxfData when the next item is
// malformed; check filerStatus to tell that from a plain end.
bool PzDbAsciiDxfFiler::atEOF() {
  return m_status != Pzen::eOk || !ensureItem(m_cursor);
}

bool PzDbAsciiDxfFiler::atEndOfObject() {
  if (atEOF())
    return true;
  // atEOF has just made sure that the item at the cursor exists, so it can be looked at without
  // moving the cursor.
  int code = m_items[m_cursor].code;
  return code == 0 || code == 100 || code == 1001;
}

bool PzDbAsciiDxfFiler::atSubclassEnd() {
  return atEndOfObject();
}

bool PzDbAsciiDxfFiler::atSubclassData(const wchar_t* name) {
  int code = nextItem();
  if (code < 0)
    return false;
  if (code == 100 && decodeText(m_items[m_cursor - 1].value) == name)
    return true;
  // Restores the cursor and the earlier current item, so a caller may try one marker name after
  // another. On a match the marker stays current and nextItem gives the first data item.
  pushBackItem();
  return false;
}

int PzDbAsciiDxfFiler::currentLine() const {
  // Set only when the lines themselves could not be scanned. For a value that fails to parse it
  // stays 0, and the current item's line points at the bad value.
  if (m_errorLine != 0)
    return m_errorLine;
  return m_hasCurrent ? m_items[m_cursor - 1].line : 0;
}

int PzDbAsciiDxfFiler::currentCode() const {
  return m_hasCurrent ? m_items[m_cursor - 1].code : -1;
}

// ---------------------------------------------------------------------------
// Reading values

const PzDbAsciiDxfFiler::Item* PzDbAsciiDxfFiler::readableItem() {
  if (m_status != Pzen::eOk)
    return nullptr;
  if (!m_hasCurrent) {
    fail(Pzen::eFilerError);
    return nullptr;
  }
  // The pointer goes into m_items, so it holds only until another item is scanned and the vector
  // grows.
  return &m_items[m_cursor - 1];
}

// Integers of a width read in the range of its signed and its unsigned form
// together, so that a value written unsigned reads back signed and the
// other way round.
std::int64_t PzDbAsciiDxfFiler::readInteger(std::int64_t least, std::int64_t most) {
  const Item* item = readableItem();
  if (!item)
    return 0;
  std::int64_t value = 0;
  if (!parseWhole(item->value, value) || value < least || value > most) {
    fail(Pzen::eBadDxfData);
    return 0;
  }
  return value;
}

bool PzDbAsciiDxfFiler::readDouble(const std::string& text, double& value) {
  if (parseWhole(text, value))
    return true;
  fail(Pzen::eBadDxfData);
  value = 0.0;
  return false;
}

PzGePoint3d PzDbAsciiDxfFiler::readPoint() {
  const Item* item = readableItem();
  if (!item)
    return PzGePoint3d();
  PzGePoint3d point;
  // A coordinate whose item was not there keeps the default point's value, while one bad
  // coordinate discards the whole point rather than returning half of it.
  if (!readDouble(item->value, point.x) || (item->hasY && !readDouble(item->y, point.y)) ||
      (item->hasZ && !readDouble(item->z, point.z)))
    return PzGePoint3d();
  return point;
}

// wrObjectId files a null id as handle 0, so a null handle is ordinary data and is answered
// without a lookup.
PzDbObjectId PzDbAsciiDxfFiler::resolve(PzDbHandle handle) const {
  if (!m_database || handle.isNull())
    return PzDbObjectId();
  return m_database->getPzDbObjectId(handle);
}

// Any whole number other than 0 is true; a word such as "true" is bad data.
bool PzDbAsciiDxfFiler::rdBool() {
  return readInteger(std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::int64_t>::max()) != 0;
}

std::int8_t PzDbAsciiDxfFiler::rdInt8() {
  // The cast brings the unsigned half of the range round to negative: 200 reads as -56, and 300 is
  // refused before it gets here.
  return static_cast<std::int8_t>(readInteger(-128, 255));
}

std::int16_t PzDbAsciiDxfFiler::rdInt16() {
  return static_cast<std::int16_t>(readInteger(-32768, 65535));
}

std::int32_t PzDbAsciiDxfFiler::rdInt32() {
  return static_cast<std::int32_t>(readInteger(std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t PzDbAsciiDxfFiler::rdUInt32() {
  // The reverse case: a value filed as -1 reads as 4294967295.
  return static_cast<std::uint32_t>(readInteger(std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::uint32_t>::max()));
}

std::int64_t PzDbAsciiDxfFiler::rdInt64() {
  return readInteger(std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::int64_t>::max());
}

double PzDbAsciiDxfFiler::rdDouble() {
  const Item* item = readableItem();
  double value = 0.0;
  if (item)
    (void)readDouble(item->value, value);
  return value;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// toRadians tests its candidates with this very function, and wrAngle writes with it. Changing the
// arithmetic in one place only would break the match between degrees read and degrees written.
double toDegrees(double radians) {
  return radians * (180.0 / kPi);
}

// The radians whose degrees are `degrees` exactly, when a few steps from
// the nearest conversion find them; else the nearest conversion.
double toRadians(double degrees) {
  const double nearest = degrees * (kPi / 180.0);
  // from_chars accepts "inf" and "nan", for which a search among neighbouring doubles makes no
  // sense.
  if (!std::isfinite(nearest) || toDegrees(nearest) == degrees)
    return nearest;
  // Tries up to four adjacent doubles above the nearest conversion, then up to four below, and
  // takes the first that converts back to the same degrees.
  for (double direction : {1.0, -1.0}) {
    double candidate = nearest;
    for (int step = 0; step < 4; ++step) {
      candidate = std::nextafter(candidate, direction * std::numeric_limits<double>::infinity());
      if (toDegrees(candidate) == degrees)
        return candidate;
    }
  }
  return nearest;
}

} // namespace

double PzDbAsciiDxfFiler::rdAngle() {
  return toRadians(rdDouble());
}

// A folded z is dropped from the result but still parsed, so a malformed z fails this read too.
PzGePoint2d PzDbAsciiDxfFiler::rdPoint2d() {
  PzGePoint3d point = readPoint();
  return PzGePoint2d(point.x, point.y);
}

PzGePoint3d PzDbAsciiDxfFiler::rdPoint3d() {
  return readPoint();
}

PzGeVector3d PzDbAsciiDxfFiler::rdVector3d() {
  return readPoint().asVector();
}

PzString PzDbAsciiDxfFiler::rdString() {
  const Item* item = readableItem();
  return item ? decodeText(item->value) : PzString();
}

PzDbHandle PzDbAsciiDxfFiler::rdHandle() {
  const Item* item = readableItem();
  if (!item)
    return PzDbHandle();
  std::uint64_t value = 0;
  // Handles are unsigned 64-bit hex; an empty value, a sign or a "0x" prefix is bad data.
  if (!parseWhole(item->value, value, 16)) {
    fail(Pzen::eBadDxfData);
    return PzDbHandle();
  }
  return PzDbHandle(value);
}

PzDbObjectId PzDbAsciiDxfFiler::rdObjectId() {
  return resolve(rdHandle());
}

PzSmartPtr<PzResBuf> PzDbAsciiDxfFiler::rdResBuf() {
  // Unlike the other typed reads this one advances by itself, so callers must not call nextItem
  // first for the same item.
  int code = nextItem();
  if (code < 0)
    return nullptr;
  PzSmartPtr<PzResBuf> rb = PzResBuf::newRb(code);
  PzDxfCode::Type kind = PzDxfCode::_getType(code);
  switch (kind) {
  case PzDxfCode::kBool:
    rb->setBool(rdBool());
    break;
  case PzDxfCode::kInteger8:
    rb->setInt8(rdInt8());
    break;
  case PzDxfCode::kInteger16:
    rb->setInt16(rdInt16());
    break;
  case PzDxfCode::kInteger32:
    rb->setInt32(rdInt32());
    break;
  case PzDxfCode::kInteger64:
    rb->setInt64(rdInt64());
    break;
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle:
    // Angles go through rdDouble, not rdAngle, so a buffer holds the degrees as filed. wrResBuf
    // writes doubles unconverted too, and the value survives the round trip.
    rb->setDouble(rdDouble());
    break;
  case PzDxfCode::kPoint:
    rb->setPoint3d(readPoint());
    break;
  case PzDxfCode::kBinaryChunk: {
    std::vector<std::uint8_t> bytes;
    if (!parseBinary(m_items[m_cursor - 1].value, bytes))
      fail(Pzen::eBadDxfData);
    rb->setBinary(std::move(bytes));
    break;
  }
  case PzDxfCode::kHandle:
    rb->setHandle(rdHandle());
    break;
  case PzDxfCode::kObjectId:
  case PzDxfCode::kSoftPointerId:
  case PzDxfCode::kHardPointerId:
  case PzDxfCode::kSoftOwnershipId:
  case PzDxfCode::kHardOwnershipId: {
    PzDbHandle handle = rdHandle();
    // Without a database the handle itself is kept, so that wrResBuf can still write the reference
    // back.
    if (m_database)
      rb->setObjectId(resolve(handle));
    else
      rb->setHandle(handle);
    break;
  }
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
  case PzDxfCode::kUnknown:
    rb->setString(rdString());
    break;
  }
  // The typed reads answer defaults on failure, so the status is what tells a bad value from a
  // real 0. The item stays consumed.
  if (m_status != Pzen::eOk)
    return nullptr;
  return rb;
}

// ---------------------------------------------------------------------------
// Writing

void PzDbAsciiDxfFiler::writeItem(std::int64_t code, std::string_view value) {
  // The value goes out as it is, so it must hold no line break; text has to pass through
  // encodeText first. Codes are 64-bit here so that adding 10 or 20 for a point cannot overflow an
  // int.
  m_out += decimalText(code);
  m_out += '\n';
  m_out += value;
  m_out += '\n';
}

void PzDbAsciiDxfFiler::writeDouble(std::int64_t code, double value) {
  // The shortest text "%.17g" gives, without the locale's decimal point.
  char buffer[32];
  // Seventeen significant digits bring any double back exactly, at the price of longer texts: 0.1
  // is written as 0.10000000000000001. The longest result has 24 characters, so the buffer
  // suffices.
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  writeItem(code, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void PzDbAsciiDxfFiler::wrSubclassMarker(const wchar_t* name) {
  wrString(100, PzString(name));
}

void PzDbAsciiDxfFiler::wrName(int code, const wchar_t* value) {
  wrString(code, PzString(value));
}

void PzDbAsciiDxfFiler::wrString(int code, const PzString& value) {
  writeItem(code, encodeText(value));
}

void PzDbAsciiDxfFiler::wrBool(int code, bool value) {
  writeItem(code, value ? "1" : "0");
}

void PzDbAsciiDxfFiler::wrInt8(int code, std::int8_t value) {
  writeItem(code, decimalText(static_cast<int>(value)));
}

void PzDbAsciiDxfFiler::wrInt16(int code, std::int16_t value) {
  writeItem(code, decimalText(value));
}

void PzDbAsciiDxfFiler::wrInt32(int code, std::int32_t value) {
  writeItem(code, decimalText(value));
}

void PzDbAsciiDxfFiler::wrUInt32(int code, std::uint32_t value) {
  writeItem(code, decimalText(value));
}

void PzDbAsciiDxfFiler::wrInt64(int code, std::int64_t value) {
  writeItem(code, decimalText(value));
}

void PzDbAsciiDxfFiler::wrDouble(int code, double value) {
  writeDouble(code, value);
}

void PzDbAsciiDxfFiler::wrAngle(int code, double value) {
  writeDouble(code, toDegrees(value));
}

void PzDbAsciiDxfFiler::wrPoint2d(int code, const PzGePoint2d& value) {
  writeDouble(code, value.x);
  writeDouble(std::int64_t{code} + 10, value.y);
}

// The three items must stay adjacent and in this order, since parseItem folds y and z only when
// they directly follow x.
void PzDbAsciiDxfFiler::wrPoint3d(int code, const PzGePoint3d& value) {
  writeDouble(code, value.x);
  writeDouble(std::int64_t{code} + 10, value.y);
  writeDouble(std::int64_t{code} + 20, value.z);
}

void PzDbAsciiDxfFiler::wrVector3d(int code, const PzGeVector3d& value) {
  wrPoint3d(code, PzGePoint3d(value.x, value.y, value.z));
}

void PzDbAsciiDxfFiler::wrHandle(int code, PzDbHandle value) {
  writeItem(code, hexText(value.value()));
}

// A null id is written as handle 0, which resolve turns back into a null id.
void PzDbAsciiDxfFiler::wrObjectId(int code, const PzDbObjectId& id) {
  wrHandle(code, id.isNull() ? PzDbHandle() : id.handle());
}

void PzDbAsciiDxfFiler::wrBinaryChunk(int code, const std::vector<std::uint8_t>& value) {
  writeItem(code, binaryText(value));
}

// A buffer without a value reads as the default of its code's kind, and
// is written so.
void PzDbAsciiDxfFiler::writeDefault(int code) {
  // The default must be something the matching read accepts: an empty line is valid text and a
  // valid empty binary chunk, but parseWhole refuses it as a number or handle, so those kinds get
  // "0".
  switch (PzDxfCode::_getType(code)) {
  case PzDxfCode::kPoint:
    wrPoint3d(code, PzGePoint3d::kOrigin);
    break;
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
  case PzDxfCode::kBinaryChunk:
  case PzDxfCode::kUnknown:
    writeItem(code, "");
    break;
  default:
    writeItem(code, "0");
    break;
  }
}

void PzDbAsciiDxfFiler::wrResBuf(const PzResBuf* value) {
  if (!value)
    return;
  int code = value->restype();
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // The type stored in the buffer picks the writer, and the order of the tests matters: bool
        // is an integral type as well, so it must be caught before the general integer branch,
        // where to_chars has no usable overload for it. The last branch takes what remains, the
        // binary data.
        if constexpr (std::is_same_v<T, std::monostate>)
          writeDefault(code);
        else if constexpr (std::is_same_v<T, PzString>)
          wrString(code, v);
        else if constexpr (std::is_same_v<T, bool>)
          wrBool(code, v);
        else if constexpr (std::is_same_v<T, std::int8_t>)
          wrInt8(code, v);
        else if constexpr (std::is_integral_v<T>)
          writeItem(code, decimalText(v));
        else if constexpr (std::is_same_v<T, double>)
          writeDouble(code, v);
        else if constexpr (std::is_same_v<T, PzGePoint3d>)
          wrPoint3d(code, v);
        else if constexpr (std::is_same_v<T, PzDbHandle>)
          wrHandle(code, v);
        else if constexpr (std::is_same_v<T, PzDbObjectId>)
          wrObjectId(code, v);
        else
          wrBinaryChunk(code, v);
      },
      value->value());
}
