// Typed values: every kind through the DWG filers and DXF text, the
// absent forms, the DXF reader's refusal of a missing or foreign value
// item, and equality and ordering across kinds.
#include "parameters/typed_value.h"

#include "support/dxf_text.h"
#include "support/module/dwg_filing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Value = PzSmartPtr<PzResBuf>;

Value text(int type, const wchar_t* s) {
  return PzResBuf::newRb(type, s);
}
Value real(double x, int type = 40) {
  return PzResBuf::newRb(type, x);
}
Value int16(std::int16_t x) {
  return PzResBuf::newRb(70, x);
}
Value int32(std::int32_t x) {
  return PzResBuf::newRb(90, x);
}

struct KindCase {
  const char* name;
  Value value;
  DxfItems dxf; // what dxfOutTypedValue writes
};

std::vector<KindCase> everyKind() {
  return {
      {"name", text(2, L"Width"), {{170, "2"}, {300, "Width"}}},
      {"string", text(300, L"A b"), {{170, "300"}, {300, "A b"}}},
      {"empty string of 300", text(300, L""), {{170, "300"}, {300, ""}}},
      {"layer name", text(8, L"0"), {{170, "8"}, {300, "0"}}},
      {"bool", PzResBuf::newRb(290, true), {{170, "290"}, {290, "1"}}},
      {"8-bit", PzResBuf::newRb(280, std::int8_t{-7}), {{170, "280"}, {280, "-7"}}},
      {"16-bit", int16(-300), {{170, "70"}, {171, "-300"}}},
      {"32-bit", int32(70000), {{170, "90"}, {190, "70000"}}},
      {"real", real(2.5), {{170, "40"}, {140, "2.5"}}},
      {"angle", real(0.5, 50), {{170, "50"}, {140, "0.5"}}},
      {"point",
       PzResBuf::newRb(10, PzGePoint3d(1.0, -2.0, 3.5)),
       {{170, "10"}, {10, "1"}, {20, "-2"}, {30, "3.5"}}},
      {"64-bit",
       PzResBuf::newRb(160, std::int64_t{1} << 40),
       {{170, "160"}, {160, "1099511627776"}}},
      {"id kind without a value item", PzResBuf::newRb(330, PzDbObjectId()), {{170, "330"}}},
  };
}

void expectSameValue(const PzResBuf* read, const PzResBuf* written) {
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->restype(), written->restype());
  if (PzDxfCode::isId(PzDxfCode::_getType(written->restype())))
    EXPECT_FALSE(read->hasValue());
  else
    EXPECT_TRUE(read->isEqualTo(written));
}

Value dwgRoundTrip(const PzResBuf* value, PzDb::FilerType type) {
  PzDbMemoryDwgFiler filer(type);
  pzdyn::dwgOutTypedValue(&filer, value);
  filer.wrInt16(0x5a5a); // what follows stays in place
  filer.rewind();
  Value read = pzdyn::dwgInTypedValue(&filer);
  EXPECT_EQ(filer.rdInt16(), 0x5a5a);
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  return read;
}

std::string dxfOf(const PzResBuf* value) {
  PzDbAsciiDxfFiler filer;
  PzDbDxfFilerWrap wrap(&filer);
  pzdyn::dxfOutTypedValue(&wrap, value);
  return filer.text();
}

/// Reads a typed value from `text` (starting at its 170 item); the item
/// after it must be the one that follows in the text.
Value dxfRead(const std::string& text, Pzen::ErrorStatus& status) {
  PzDbAsciiDxfFiler filer(text, nullptr);
  PzDbDxfFilerWrap wrap(&filer);
  EXPECT_EQ(wrap.nextItem(), 170);
  Value read = pzdyn::dxfInTypedValue(&wrap);
  status = filer.filerStatus();
  return read;
}

TEST(TypedValue, EveryKindRoundTripsThroughTheDwgFilers) {
  for (const KindCase& c : everyKind())
    for (PzDb::FilerType type : kDwgFilerKinds) {
      SCOPED_TRACE(std::string(c.name) + " filer " + std::to_string(type));
      expectSameValue(dwgRoundTrip(c.value.get(), type).get(), c.value.get());
    }
}

TEST(TypedValue, EveryKindWritesOneValueItemThatReadsBack) {
  for (const KindCase& c : everyKind()) {
    SCOPED_TRACE(c.name);
    const std::string written = dxfOf(c.value.get());
    EXPECT_EQ(dxfItemsOf(written), c.dxf);
    Pzen::ErrorStatus status = Pzen::eOk;
    PzDbAsciiDxfFiler filer(written + "999\nnext\n", nullptr);
    PzDbDxfFilerWrap wrap(&filer);
    ASSERT_EQ(wrap.nextItem(), 170);
    Value read = pzdyn::dxfInTypedValue(&wrap);
    status = filer.filerStatus();
    EXPECT_EQ(status, Pzen::eOk);
    expectSameValue(read.get(), c.value.get());
    EXPECT_EQ(wrap.nextItem(), 999);
  }
}

TEST(TypedValue, AbsentFormsFileAsMinus9999AndReadBackAbsent) {
  const struct {
    const char* name;
    Value value;
  } cases[] = {
      {"null", nullptr},
      {"type -9999", PzResBuf::newRb(kRbNone)},
      {"type 1 with an empty text", text(1, L"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbMemoryDwgFiler filer;
    pzdyn::dwgOutTypedValue(&filer, c.value.get());
    filer.rewind();
    EXPECT_EQ(filer.rdInt16(), -9999);
    EXPECT_EQ(filer.rdInt16(), 0); // nothing more was written
    for (PzDb::FilerType type : {PzDb::kFileFiler, PzDb::kCopyFiler})
      EXPECT_EQ(dwgRoundTrip(c.value.get(), type), nullptr);
    EXPECT_EQ(dxfItemsOf(dxfOf(c.value.get())), (DxfItems{{170, "-9999"}}));
    Pzen::ErrorStatus status = Pzen::eOk;
    EXPECT_EQ(dxfRead(dxfOf(c.value.get()), status), nullptr);
    EXPECT_EQ(status, Pzen::eOk);
  }
  // A null filer writes nothing and does not fail.
  pzdyn::dwgOutTypedValue(nullptr, real(1.0).get());
}

TEST(TypedValue, DxfReaderRefusesAMissingOrForeignValueItem) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"nothing after the type", "170\n40\n"},
      {"the next subclass", "170\n40\n100\nAcDbNext\n"},
      {"a value item of another kind", "170\n40\n300\n2.5\n"},
      {"a 16-bit item for a 32-bit value", "170\n90\n171\n5\n"},
      {"a value that does not parse", "170\n70\n171\nwide\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pzen::ErrorStatus status = Pzen::eOk;
    EXPECT_EQ(dxfRead(c.text, status), nullptr);
    EXPECT_EQ(status, Pzen::eBadDxfData);
  }
}

TEST(TypedValue, NumbersReadAsDoublesByKind) {
  const struct {
    const char* name;
    Value value;
    bool numeric;
    double expected;
  } cases[] = {
      {"8-bit", PzResBuf::newRb(280, std::int8_t{-5}), true, -5.0},
      {"16-bit", int16(-2), true, -2.0},
      {"32-bit", int32(123456), true, 123456.0},
      {"real", real(0.25), true, 0.25},
      {"64-bit", PzResBuf::newRb(160, std::int64_t{1} << 33), true, 8589934592.0},
      {"angle", real(1.0, 50), false, 7.0},
      {"bool", PzResBuf::newRb(290, true), false, 7.0},
      {"text", text(1, L"3"), false, 7.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double out = 7.0;
    EXPECT_EQ(
        pzdyn::typedValueAsDouble(c.value.get(), PzDxfCode::_getType(c.value->restype()), out),
        c.numeric);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(TypedValue, EqualityAcrossKinds) {
  const Value point = PzResBuf::newRb(10, PzGePoint3d(1.0, 2.0, 3.0));
  const Value flag = PzResBuf::newRb(290, true);
  const struct {
    const char* name;
    Value a, b;
    bool equal;
  } cases[] = {
      {"two absent values", nullptr, nullptr, true},
      {"absent and an empty text", nullptr, text(1, L""), false},
      {"an empty text and absent", text(1, L""), nullptr, false},
      {"a 16-bit integer and a real", int16(1), real(1.0), true},
      {"reals 1e-11 apart", real(1.0), real(1.0 + 1e-11), true},
      {"reals 1e-9 apart", real(1.0), real(1.0 + 1e-9), false},
      {"large reals apart by less than their relative tolerance", real(1e12), real(1e12 + 1.0),
       true},
      {"texts of names and strings", text(2, L"Width"), text(300, L"Width"), true},
      {"texts in other letter case", text(1, L"Width"), text(1, L"width"), false},
      {"a text and the number it spells", text(1, L"1"), int16(1), false},
      {"a point and itself", point, point, true},
      {"a point and the same point", point, PzResBuf::newRb(10, PzGePoint3d(1.0, 2.0, 3.0)), true},
      {"points apart", point, PzResBuf::newRb(10, PzGePoint3d(1.0, 2.0, 3.1)), false},
      {"points of other codes", point, PzResBuf::newRb(11, PzGePoint3d(1.0, 2.0, 3.0)), false},
      {"a flag and itself", flag, flag, true},
      {"a flag and a 16-bit integer", flag, int16(1), false},
      {"type -9999 and itself", PzResBuf::newRb(kRbNone), PzResBuf::newRb(kRbNone), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pzdyn::typedValuesEqual(c.a.get(), c.b.get()), c.equal);
    EXPECT_EQ(pzdyn::typedValuesEqual(c.b.get(), c.a.get()), c.equal);
  }
}

TEST(TypedValue, OrderingIsStrictWeakAcrossKinds) {
  // In ascending order; values of one group are equivalent.
  const std::vector<std::vector<Value>> groups = {
      {nullptr, nullptr},
      {real(-std::numeric_limits<double>::infinity())},
      {int16(2), real(2.0)},
      {int32(10)},
      {real(std::numeric_limits<double>::quiet_NaN())},
      {text(1, L"")},
      {text(1, L"B")},
      {text(300, L"a")},
      {PzResBuf::newRb(10, PzGePoint3d(9.0, 9.0, 9.0)), PzResBuf::newRb(10, PzGePoint3d())},
      {real(1.0, 50)},
      {PzResBuf::newRb(290, false)},
  };
  for (std::size_t i = 0; i < groups.size(); ++i)
    for (std::size_t j = 0; j < groups.size(); ++j)
      for (const Value& a : groups[i])
        for (const Value& b : groups[j]) {
          SCOPED_TRACE("group " + std::to_string(i) + " against group " + std::to_string(j));
          EXPECT_EQ(pzdyn::typedValueLess(a.get(), b.get()), i < j);
        }
}

TEST(TypedValue, SortingMixedValuesPutsThemInKindThenValueOrder) {
  std::vector<Value> values = {text(1, L"b"), real(10.0), nullptr,       int16(2),
                               text(1, L"a"), int32(-4),  real(2.5, 50), nullptr};
  std::sort(values.begin(), values.end(),
            [](const Value& a, const Value& b) { return pzdyn::typedValueLess(a.get(), b.get()); });
  std::vector<std::string> order;
  for (const Value& v : values)
    order.push_back(!v ? "-"
                    : PzDxfCode::isText(PzDxfCode::_getType(v->restype())) && v->restype() != 50
                        ? v->getString().toUtf8()
                        : std::to_string(v->getDouble()));
  EXPECT_EQ(order, (std::vector<std::string>{"-", "-", "-4.000000", "2.000000", "10.000000", "a",
                                             "b", "2.500000"}));
}

} // namespace
