// PzString: exact and case-blind comparison, formatting, UTF-8 and UTF-16
// conversion, and pzStrToD.
#include "pzbase/string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Comparisons promise only a sign, not a size, so results are reduced to -1, 0 or 1 before they
// meet the table. This also lets the swapped comparison be checked by negating the expected value.
int sign(int value) {
  return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

TEST(PzString, CompareExactAndNoCase) {
  struct Case {
    const char* name;
    const wchar_t* a;
    const wchar_t* b;
    int exact;
    int noCase;
  };
  // The exact and case-blind answers often differ. L"FLIPSTATE" against L"flip" is smaller
  // exactly, since 'F' (70) is below 'f' (102), yet larger without case because the first four
  // letters match and it is longer. L"Pt_1" against L"PT_2" is decided by 't' above 'T' exactly,
  // but by '1' below '2' without case.
  const Case cases[] = {
      {"equal", L"Parameter", L"Parameter", 0, 0},
      {"case only", L"PARAMETER", L"parameter", -1, 0},
      {"lower before upper exactly", L"a", L"B", 1, -1},
      {"prefix is smaller", L"Flip", L"flipState", -1, -1},
      {"longer is larger", L"FLIPSTATE", L"flip", -1, 1},
      {"empty against text", L"", L"x", -1, -1},
      {"both empty", L"", L"", 0, 0},
      {"digits and underscore", L"Pt_1", L"PT_2", 1, -1},
      {"case apart after an exact run", L"AcDbBlockRepETag", L"ACDBBLOCKREPETAG", 1, 0},
      {"a difference after an exact run", L"AcDbBlockRepETag", L"AcDbBlockRepBTag", 1, 1},
      {"a difference after a case pair", L"RepEtag2", L"REPETAG1", 1, 1},
      {"same length, last unit apart", L"Tag1", L"TAG0", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzString a(c.a);
    PzString b(c.b);
    EXPECT_EQ(sign(a.compare(b)), c.exact);
    EXPECT_EQ(sign(b.compare(a)), -c.exact);
    EXPECT_EQ(sign(a.compareNoCase(b)), c.noCase);
    EXPECT_EQ(sign(b.compareNoCase(a)), -c.noCase);
    // The overloads that take a plain wide pointer must agree with those that take a PzString.
    EXPECT_EQ(sign(a.compareNoCase(c.b)), c.noCase);
    EXPECT_EQ(sign(b.compareNoCase(c.a)), -c.noCase);
    EXPECT_EQ(a == b, c.exact == 0);
    EXPECT_EQ(a < b, c.exact < 0);
    EXPECT_EQ(a.equalsNoCase(b), c.noCase == 0);
    EXPECT_EQ(a.equalsNoCase(c.b), c.noCase == 0);
    EXPECT_EQ(b.equalsNoCase(c.a), c.noCase == 0);
    // Strings that are equal without case must share a hash, or a hashed container would miss
    // them. Nothing is asked of unequal strings, because hashes may collide.
    if (c.noCase == 0) {
      EXPECT_EQ(a.hashNoCase(), b.hashNoCase());
    }
  }
  // A null pointer counts as empty text: equal to L"" and smaller than L"x".
  EXPECT_TRUE(PzString(L"").equalsNoCase(static_cast<const wchar_t*>(nullptr)));
  EXPECT_FALSE(PzString(L"x").equalsNoCase(static_cast<const wchar_t*>(nullptr)));
  EXPECT_EQ(PzString(L"").compareNoCase(static_cast<const wchar_t*>(nullptr)), 0);
  EXPECT_EQ(PzString(L"x").compareNoCase(static_cast<const wchar_t*>(nullptr)), 1);
}

TEST(PzString, ContainersOrderExactOrCaseBlind) {
  const std::vector<PzString> names = {L"beta", L"Alpha", L"Gamma", L"alpha", L"delta"};

  // The exact order goes by character value, so the capitals come before the small letters and
  // both spellings of alpha stay as separate keys.
  std::set<PzString> exact(names.begin(), names.end());
  std::vector<std::wstring> exactOrder;
  for (const PzString& s : exact)
    exactOrder.push_back(s.str());
  EXPECT_EQ(exactOrder,
            (std::vector<std::wstring>{L"Alpha", L"Gamma", L"alpha", L"beta", L"delta"}));

  std::set<PzString, PzStringLessNoCase> blind(names.begin(), names.end());
  std::vector<std::wstring> blindOrder;
  for (const PzString& s : blind)
    blindOrder.push_back(s.str());
  // "alpha" is the same key as "Alpha", which came first.
  EXPECT_EQ(blindOrder, (std::vector<std::wstring>{L"Alpha", L"beta", L"delta", L"Gamma"}));

  std::map<PzString, int, PzStringLessNoCase> byName{{L"Distance1", 1}};
  EXPECT_EQ(byName.count(L"DISTANCE1"), 1u);
  EXPECT_EQ(byName.count(L"Distance2"), 0u);
}

TEST(PzString, FormatsPrintfStyle) {
  EXPECT_EQ(PzString::format(L"%d", 42).str(), L"42");
  EXPECT_EQ(PzString::format(L"%d", -7).str(), L"-7");
  EXPECT_EQ(PzString::format(L"%g", 0.5).str(), L"0.5");
  // %g turns to exponent form once the exponent reaches its default precision of 6, and it drops
  // trailing zeros, so 2.0 below prints as 2.
  EXPECT_EQ(PzString::format(L"%g", 1e20).str(), L"1e+20");
  EXPECT_EQ(PzString::format(L"%g", 2.0).str(), L"2");
  EXPECT_EQ(PzString::format(L"%ls_%d", L"Grip", 3).str(), L"Grip_3");
  EXPECT_EQ(PzString::format(L"no arguments").str(), L"no arguments");
  EXPECT_EQ(PzString::format(nullptr).str(), L"");
}

TEST(PzString, FormatGrowsPastItsFirstBuffer) {
  std::wstring longText(1000, L'x');
  // The result has 1002 characters, the 1000 of the argument and two brackets, and must come back
  // whole.
  PzString formatted = PzString::format(L"[%ls]", longText.c_str());
  EXPECT_EQ(formatted.str(), L"[" + longText + L"]");
}

TEST(PzString, FormatOfABadPatternIsEmpty) {
  // The lone percent sign begins a conversion that never ends. The whole result is then empty; the
  // readable "100" is not kept.
  EXPECT_EQ(PzString::format(L"100%").str(), L"");
  // A narrow argument that is not valid in the current locale.
  EXPECT_EQ(PzString::format(L"%s", "\xff").str(), L"");
}

TEST(PzString, Utf8RoundTrip) {
  struct Case {
    const char* name;
    std::wstring text;
    std::string utf8;
  };
  // Each row is used in both directions. U+20AC splits into the bit groups 0010, 000010 and
  // 101100, which gives E2 82 AC. The literal with the emoji is broken before "b" because a hex
  // escape takes in every hex digit that follows it.
  const Case cases[] = {
      {"ascii", L"Lookup1", "Lookup1"},
      {"empty", L"", ""},
      {"two bytes", L"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
      {"three bytes", L"\u20ac\u4e2d", "\xe2\x82\xac\xe4\xb8\xad"},
      {"above U+FFFF", L"a\U0001F600b",
       "a\xf0\x9f\x98\x80"
       "b"},
      {"highest code point", L"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PzString(c.text).toUtf8(), c.utf8);
    EXPECT_EQ(PzString::fromUtf8(c.utf8).str(), c.text);
  }
}

TEST(PzString, InvalidUtf8BecomesReplacementCharacter) {
  struct Case {
    const char* name;
    std::string utf8;
    std::wstring text;
  };
  // Each byte that can't be used gives one U+FFFD, and decoding resumes at the next byte, so the
  // "A" after C3 survives. Overlong forms are refused even though their bits yield a value: C0 AF
  // would give 2F, a slash.
  const Case cases[] = {
      {"lone continuation byte",
       "a\x80"
       "b",
       L"a\uFFFDb"},
      {"byte that never starts a sequence", "\xff", L"\uFFFD"},
      {"truncated at end", "x\xe2\x82", L"x\uFFFD\uFFFD"},
      {"lead byte followed by ascii",
       "\xc3"
       "A",
       L"\uFFFDA"},
      {"encoded surrogate", "\xed\xa0\x80", L"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"overlong slash", "\xc0\xaf", L"\uFFFD\uFFFD"},
      {"overlong nul", "\xc0\x80", L"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xe0\x80\xaf", L"\uFFFD\uFFFD\uFFFD"},
      {"overlong four bytes", "\xf0\x8f\xbf\xbf", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PzString::fromUtf8(c.utf8).str(), c.text);
  }
}

TEST(PzString, ToUtf8ReplacesValuesThatAreNotCharacters) {
  EXPECT_EQ(PzString(std::wstring(1, wchar_t(0xD800))).toUtf8(), "\xef\xbf\xbd");
  // This value lies one past the last code point, and the cast keeps it only where wchar_t is
  // wider than 16 bits.
  EXPECT_EQ(PzString(std::wstring(1, wchar_t(0x110000))).toUtf8(), "\xef\xbf\xbd");
}

TEST(PzString, ToUtf16UsesSurrogatePairs) {
  EXPECT_EQ(PzString(L"A\u00e9\u20ac").toUtf16(), u"A\u00e9\u20ac");
  // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to D800 and its lower ten,
  // 0x200, to DC00.
  EXPECT_EQ(PzString(L"\U0001F600").toUtf16(),
            (std::u16string{char16_t(0xD83D), char16_t(0xDE00)}));
  // These are the first and last code points that need a pair, so both halves reach the ends of
  // their ranges.
  EXPECT_EQ(
      PzString(L"\U00010000\U0010FFFF").toUtf16(),
      (std::u16string{char16_t(0xD800), char16_t(0xDC00), char16_t(0xDBFF), char16_t(0xDFFF)}));
}

TEST(PzString, StrToDReadsTheLeadingNumber) {
  struct Case {
    const char* name;
    const wchar_t* text;
    double value;
  };
  // Reading stops at the first character that can't continue the number: "  -3e2x" skips the
  // blanks, takes -3e2 and leaves the x. Text without digits, and null, give 0.
  const Case cases[] = {
      {"plain", L"12.5", 12.5},
      {"trailing text", L"12.5abc", 12.5},
      {"no number", L"abc", 0.0},
      {"empty", L"", 0.0},
      {"leading blanks and sign", L"  -3e2x", -300.0},
      {"sign only", L"-", 0.0},
      {"null", nullptr, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pzStrToD(c.text), c.value);
  }
}

} // namespace
