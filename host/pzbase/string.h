// PzString, the host's wide string: every name, key and text the host and the
// module exchange. It wraps a std::wstring, compares exactly (==, <) or
// case-blind (compareNoCase), formats printf-style and converts to and from
// UTF-8 for input and output.
#pragma once

#include "pzbase/export.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class PZBASE_API PzString {
public:
  PzString() = default;
  PzString(const wchar_t* text) : m_text(text ? text : L"") {}
  PzString(std::wstring text) : m_text(std::move(text)) {}
  PzString(std::wstring_view text) : m_text(text) {}
  PzString(const wchar_t* text, std::size_t length) : m_text(text, length) {}

  /// Decodes UTF-8; invalid sequences become U+FFFD.
  static PzString fromUtf8(std::string_view utf8);
  /// printf-style formatting of wide arguments: "%d", "%g", "%ls_%d". A bad
  /// pattern or an argument that does not convert answers an empty string.
  static PzString format(const wchar_t* pattern, ...);

  std::string toUtf8() const;
  /// The text as UTF-16 code units (characters above U+FFFF as pairs).
  std::u16string toUtf16() const;

  const wchar_t* c_str() const { return m_text.c_str(); }
  operator const wchar_t*() const { return m_text.c_str(); }
  const std::wstring& str() const { return m_text; }

  std::size_t length() const { return m_text.size(); }
  bool isEmpty() const { return m_text.empty(); }
  wchar_t getAt(std::size_t index) const;
  PzString& empty() {
    m_text.clear();
    return *this;
  }

  /// Exact comparison: negative, 0 or positive.
  int compare(const PzString& other) const;
  /// Case-blind comparison (simple case folding): negative, 0 or positive.
  int compareNoCase(const PzString& other) const;
  /// compareNoCase against a null-terminated text, without making a string
  /// of it; null compares as the empty text.
  int compareNoCase(const wchar_t* other) const;
  bool equalsNoCase(const PzString& other) const;
  /// equalsNoCase against a null-terminated text; null equals the empty text.
  bool equalsNoCase(const wchar_t* other) const;
  /// A hash that texts equal case-blind share.
  std::size_t hashNoCase() const;

  PzString makeUpper() const;
  PzString makeLower() const;
  PzString left(std::size_t count) const { return PzString(m_text.substr(0, count)); }
  PzString mid(std::size_t start) const {
    return start >= m_text.size() ? PzString() : PzString(m_text.substr(start));
  }
  bool startsWith(const PzString& prefix) const { return m_text.starts_with(prefix.m_text); }
  int find(wchar_t ch) const;

  PzString& operator+=(const PzString& other) {
    m_text += other.m_text;
    return *this;
  }
  friend PzString operator+(PzString a, const PzString& b) { return a += b; }
  friend bool operator==(const PzString& a, const PzString& b) { return a.m_text == b.m_text; }
  friend bool operator==(const PzString& a, const wchar_t* b) { return a.m_text == (b ? b : L""); }
  friend bool operator<(const PzString& a, const PzString& b) { return a.m_text < b.m_text; }
  friend bool operator>(const PzString& a, const PzString& b) { return b < a; }

private:
  std::wstring m_text;
};

/// Case-blind ordering, for ordered containers keyed by names.
struct PZBASE_API PzStringLessNoCase {
  bool operator()(const PzString& a, const PzString& b) const { return a.compareNoCase(b) < 0; }
};

/// Case-blind hashing and equality, for hashed containers keyed by names.
struct PzStringHashNoCase {
  std::size_t operator()(const PzString& s) const { return s.hashNoCase(); }
};
struct PzStringEqualNoCase {
  bool operator()(const PzString& a, const PzString& b) const { return a.equalsNoCase(b); }
};

/// The leading number of a text, as wcstod reads it; 0 when there is none.
PZBASE_API double pzStrToD(const wchar_t* text);

template <> struct std::hash<PzString> {
  std::size_t operator()(const PzString& s) const noexcept {
    return std::hash<std::wstring>()(s.str());
  }
};
