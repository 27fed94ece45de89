// PzString conversions, formatting and case-blind comparison.
#include "pzbase/string.h"

#include <algorithm>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// Converts wide text to and from UTF-8 and UTF-16, formats it, and orders, matches and hashes it
// without regard to case. Ordering, equality, hashing and makeLower all go through foldCase, so
// texts that compare equal also hash alike. Beyond ASCII the folding follows the C locale in force
// at the call, so keys hashed under one locale may not match under another.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Example: U+20AC gives 0xE0 | 0x2, 0x80 | 0x02 and 0x80 | 0x2C, the bytes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// ASCII folds by itself so that names compare alike in every locale.
wchar_t foldCase(wchar_t c) {
  if (c < 0x80)
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
  // One unit in, one unit out: a folding that would lengthen the text is not made, and
  // equalsNoCase relies on that when it compares lengths first.
  return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

} // namespace

PzString PzString::fromUtf8(std::string_view utf8) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; }))
    return std::wstring(utf8.begin(), utf8.end()); // ASCII: one unit per byte
  std::wstring out;
  // An upper bound: each pass below consumes at least one byte and appends one unit.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0xFFFD;
    std::size_t extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      ++i;
      out += static_cast<wchar_t>(0xFFFD);
      continue;
    }
    // The last continuation byte must lie inside the input, so a sequence cut off at the end is
    // refused before its missing bytes are read.
    bool valid = i + extra < utf8.size();
    for (std::size_t k = 1; valid && k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80)
        valid = false;
      else
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The shortest form only: an overlong sequence is as invalid as a broken one.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // Example: C0 80 decodes to 0, below the 0x80 that two bytes must reach, and becomes U+FFFD.
    if (!valid || cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += static_cast<wchar_t>(0xFFFD);
      // Only the lead byte is skipped, so a good character after a broken lead survives: E2 41
      // yields U+FFFD and then 'A'.
      ++i;
      continue;
    }
    out += static_cast<wchar_t>(cp);
    i += extra + 1;
  }
  return PzString(std::move(out));
}

std::string PzString::toUtf8() const {
  // The test for c >= 0 matters where wchar_t is signed; a negative unit must go to appendUtf8,
  // which replaces it.
  if (std::all_of(m_text.begin(), m_text.end(), [](wchar_t c) { return c >= 0 && c < 0x80; }))
    return std::string(m_text.begin(), m_text.end()); // ASCII: one byte per unit
  std::string out;
  out.reserve(m_text.size());
  for (wchar_t c : m_text)
    appendUtf8(out, static_cast<char32_t>(c));
  return out;
}

std::u16string PzString::toUtf16() const {
  std::u16string out;
  out.reserve(m_text.size());
  for (wchar_t wc : m_text) {
    char32_t c = static_cast<char32_t>(wc);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // Example: U+1F600 leaves 0xF600; its upper ten bits give D83D, its lower ten DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
    }
  }
  return out;
}

PzString PzString::format(const wchar_t* pattern, ...) {
  if (!pattern)
    return PzString();
  std::vector<wchar_t> buffer(128);
  for (;;) {
    // Each attempt restarts the argument list, because vswprintf uses it up.
    va_list args;
    va_start(args, pattern);
    // Cleared first, so that the value tested below comes from this call and not from an earlier
    // failure.
    errno = 0;
    int written = std::vswprintf(buffer.data(), buffer.size(), pattern, args);
    int error = errno;
    va_end(args);
    if (written >= 0 && static_cast<std::size_t>(written) < buffer.size())
      return PzString(buffer.data(), static_cast<std::size_t>(written));
    // A bad pattern (EINVAL) or an argument that does not convert (EILSEQ)
    // fails at any size; only a full buffer is worth growing.
    if (error == EINVAL || error == EILSEQ || buffer.size() > (1u << 24))
      return PzString();
    // vswprintf does not tell the size it needs, so the buffer grows blindly: 128, 512, 2048 and
    // so on up to 2^25 units, after which the result is empty.
    buffer.resize(buffer.size() * 4);
  }
}

wchar_t PzString::getAt(std::size_t index) const {
  return index < m_text.size() ? m_text[index] : L'\0';
}

int PzString::compare(const PzString& other) const {
  int r = m_text.compare(other.m_text);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

namespace {

int compareFolded(std::wstring_view a, std::wstring_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Units that match exactly need no folding.
    while (i < n && a[i] == b[i])
      ++i;
    if (i == n)
      break;
    // Folded values decide the order, so '_' (0x5F) sorts before 'Z' (folded to 0x7A), although
    // the exact comparison puts 'Z' first.
    wchar_t x = foldCase(a[i]);
    wchar_t y = foldCase(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  // With no difference in the common part, the shorter text comes first.
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

} // namespace

int PzString::compareNoCase(const PzString& other) const {
  return compareFolded(m_text, other.m_text);
}

bool PzString::equalsNoCase(const PzString& other) const {
  // Folding keeps the number of units.
  return m_text.size() == other.m_text.size() && compareFolded(m_text, other.m_text) == 0;
}

bool PzString::equalsNoCase(const wchar_t* other) const {
  // A string view must not be built from a null pointer, hence the empty view.
  const std::wstring_view text = other ? std::wstring_view(other) : std::wstring_view();
  return m_text.size() == text.size() && compareFolded(m_text, text) == 0;
}

std::size_t PzString::hashNoCase() const {
  std::uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a over the folded units
  for (wchar_t c : m_text) {
    hash ^= static_cast<std::uint64_t>(foldCase(c));
    hash *= 0x100000001b3ull;
  }
  return static_cast<std::size_t>(hash);
}

int PzString::compareNoCase(const wchar_t* other) const {
  return compareFolded(m_text, other ? std::wstring_view(other) : std::wstring_view());
}

PzString PzString::makeUpper() const {
  std::wstring out = m_text;
  // ASCII goes through the locale here too, unlike in makeLower.
  for (wchar_t& c : out)
    c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return PzString(std::move(out));
}

PzString PzString::makeLower() const {
  std::wstring out = m_text;
  for (wchar_t& c : out)
    c = foldCase(c);
  return PzString(std::move(out));
}

int PzString::find(wchar_t ch) const {
  std::size_t at = m_text.find(ch);
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

double pzStrToD(const wchar_t* text) {
  if (!text)
    return 0.0;
  wchar_t* end = nullptr;
  double value = std::wcstod(text, &end);
  // An unmoved end pointer means that no number was read; trailing text is ignored, so "12abc"
  // gives 12.
  return end == text ? 0.0 : value;
}
