// Expression nodes: the DWG type-code table, DWG and DXF data, the older
// DWG layout, the move into a drawing and the conversion for older versions.
#include "framework/eval_expr.h"
#include "framework/eval_graph.h"

#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/proxy.h"
#include "support/dxf_text.h"
#include "support/module/module_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds expression nodes with a chosen value and node id, files them through in-memory DWG and
// DXF filers, and checks what comes back. ValuedExpr opens up the value and the node id, valued()
// fills both, and the two round-trip helpers write one expression and read the data into a fresh
// one. Hand-built streams cover layouts the writer does not produce, such as the older one, cut
// data and foreign type codes. The last tests post nodes into a drawing and convert them for older
// versions. The suite registers both classes once, before its first test.
class EvalExprTest : public ::testing::Test {
protected:
  using Classes = ClassRegistrations<PzDbEvalExpr, PzDbEvalConnectable>;
  static void SetUpTestSuite() { Classes::registerAll(); }
  static void TearDownTestSuite() { Classes::deleteAll(); }

  static PzSmartPtr<PzDbEvalExpr> makeExpr() { return pzMakeCounted<PzDbEvalExpr>(); }
};

// An expression whose value and node id a test can set.
class ValuedExpr : public PzDbEvalExpr {
public:
  // Takes null as well: the cases without a value pass a null buffer and expect the value to be
  // empty.
  void assign(const PzResBuf* value) { valueRef().setFromResBuf(value); }
  // Writes the id straight into the implementation object, so a test gets a numbered node without
  // building a graph that would hand out the number.
  void setNodeId(unsigned id) { implOf<PzDbImpEvalExpr>(this)->nodeId = id; }
};

// Reader tests often start from a node that already holds a value and an id, because only then
// does the result show whether a read replaced them, cleared them or left them alone.
PzSmartPtr<ValuedExpr> valued(const PzSmartPtr<PzResBuf>& value, unsigned nodeId) {
  PzSmartPtr<ValuedExpr> expr = pzMakeCounted<ValuedExpr>();
  expr->assign(value.get());
  expr->setNodeId(nodeId);
  return expr;
}

TEST_F(EvalExprTest, TypeCodeTableCoversEveryKind) {
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> value;
    int code;
  };
  // Many group codes fold into one filed code: 290, 280 and 70 all file as 70, the angle 50 files
  // as 40 like other reals, and handles and pointers share 91. The original group code is
  // therefore lost on a save. Binary chunks, 64-bit integers, empty buffers and null have no filed
  // code and answer -9999.
  const Case cases[] = {
      {"text 300", PzResBuf::newRb(300, L"a"), 1},
      {"text 1", PzResBuf::newRb(1, L"a"), 1},
      {"name 2", PzResBuf::newRb(2, L"a"), 1},
      {"layer 8", PzResBuf::newRb(8, L"a"), 1},
      {"bool 290", PzResBuf::newRb(290, true), 70},
      {"int8 280", PzResBuf::newRb(280, std::int8_t(3)), 70},
      {"int16 70", PzResBuf::newRb(70, std::int16_t(3)), 70},
      {"int32 90", PzResBuf::newRb(90, std::int32_t(3)), 90},
      {"real 40", PzResBuf::newRb(40, 2.5), 40},
      {"angle 50", PzResBuf::newRb(50, 2.5), 40},
      {"point 10", PzResBuf::newRb(10, PzGePoint3d(1, 2, 3)), 11},
      {"handle 5", PzResBuf::newRb(5, PzDbHandle(7)), 91},
      {"soft pointer 330", PzResBuf::newRb(330, PzDbHandle(7)), 91},
      {"hard owner 360", PzResBuf::newRb(360, PzDbHandle(7)), 91},
      {"binary 310", PzResBuf::newRb(310), -9999},
      {"int64 160", PzResBuf::newRb(160, std::int64_t(3)), -9999},
      {"empty", PzResBuf::newRb(kRbNone), -9999},
      {"null", nullptr, -9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pzdyn::evalExprTypeCode(c.value.get()), c.code);
  }
}

// Writes `expr` through a filer of `type` and reads it into a fresh expression.
PzSmartPtr<ValuedExpr> dwgRoundTrip(const PzDbEvalExpr* expr, PzDb::FilerType type) {
  // One filer object first collects the bytes and then hands them out again, so writing and
  // reading share the same filer type.
  PzDbMemoryDwgFiler filer(type);
  EXPECT_EQ(expr->dwgOutFields(&filer), Pzen::eOk);
  // The position stands behind the written data at this point. Without the rewind the read would
  // start at the end and fail.
  filer.rewind();
  // The target is a new object, so what the caller finds in it can only be a default or have come
  // from the stream.
  PzSmartPtr<ValuedExpr> read = pzMakeCounted<ValuedExpr>();
  EXPECT_EQ(read->dwgInFields(&filer), Pzen::eOk);
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  return read;
}

TEST_F(EvalExprTest, DwgRoundTripKeepsValueAndNodeIdThroughFileAndCopyFilers) {
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> value;
    int typeBack; // -9999: empty after reading
    std::wstring text;
    double real;
  };
  // The type read back is the reader's choice for the kind, not the code that was set: text set
  // under 1 returns as 300, and a real set under 40 returns as 140, while 70 and 90 stay. Reals of
  // extreme size, 1e100 and -3e120 here, come back as 0 with status eOk.
  const Case cases[] = {
      {"text", PzResBuf::newRb(1, L"width"), 300, L"width", 0},
      {"int16", PzResBuf::newRb(70, std::int16_t(-4)), 70, L"", -4},
      {"int32", PzResBuf::newRb(90, std::int32_t(70000)), 90, L"", 70000},
      {"real", PzResBuf::newRb(40, 2.25), 140, L"", 2.25},
      {"real too large reads back as 0", PzResBuf::newRb(40, 1e100), 140, L"", 0},
      {"negative too large", PzResBuf::newRb(40, -3e120), 140, L"", 0},
      {"binary is not filed", PzResBuf::newRb(310), -9999, L"", 0},
      {"no value", nullptr, -9999, L"", 0},
  };
  for (PzDb::FilerType type : {PzDb::kFileFiler, PzDb::kCopyFiler, PzDb::kUndoFiler}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " filer " + std::to_string(type));
      PzSmartPtr<ValuedExpr> source = valued(c.value, 17);
      PzSmartPtr<ValuedExpr> read = dwgRoundTrip(source.get(), type);
      // The node id follows the value in the stream, so it must arrive even when the value is
      // empty. A reader that stopped at the type code -9999 would lose it.
      EXPECT_EQ(read->nodeId(), 17u);
      PzDbEvalVariant value = read->value();
      EXPECT_EQ(value.getType(), c.typeBack);
      if (c.typeBack == 300) {
        PzString text;
        EXPECT_EQ(value.getValue(text), Pzen::eOk);
        EXPECT_EQ(text, PzString(c.text));
      } else if (c.typeBack == 140) {
        // Starts at -1 because some cases expect 0. A getValue that left its argument alone would
        // otherwise go unnoticed.
        double real = -1;
        EXPECT_EQ(value.getValue(real), Pzen::eOk);
        EXPECT_EQ(real, c.real);
      } else if (c.typeBack == 70 || c.typeBack == 90) {
        std::int32_t number = 0;
        EXPECT_EQ(value.getValue(number), Pzen::eOk);
        // The table keeps integer expectations in its real column, so 70000.0 is cast back to
        // 70000 before the comparison.
        EXPECT_EQ(number, static_cast<std::int32_t>(c.real));
      }
    }
  }
}

TEST_F(EvalExprTest, DwgPointAndHandleValuesComeBack) {
  PzSmartPtr<ValuedExpr> point = valued(PzResBuf::newRb(10, PzGePoint3d(1, 2, 3)), 3);
  PzSmartPtr<ValuedExpr> readPoint = dwgRoundTrip(point.get(), PzDb::kCopyFiler);
  // The point was set under 10 but is filed under 11, and that code is also the type after
  // reading.
  EXPECT_EQ(readPoint->value().getType(), 11);
  PzGePoint3d p;
  EXPECT_EQ(readPoint->value().getValue(p), Pzen::eOk);
  EXPECT_EQ(p, PzGePoint3d(1, 2, 3));

  PzSmartPtr<ValuedExpr> handle = valued(PzResBuf::newRb(5, PzDbHandle(0x2A)), 4);
  PzSmartPtr<ValuedExpr> readHandle = dwgRoundTrip(handle.get(), PzDb::kCopyFiler);
  // A handle comes back under a handle code: code 91 would carry an int32.
  EXPECT_EQ(readHandle->value().getType(), 320);
  // The handle is taken out through a result buffer, which shows that the number 0x2A survived as
  // a handle along with the handle code.
  EXPECT_EQ(readHandle->value().toResBuf()->getHandle(), PzDbHandle(0x2A));
}

TEST_F(EvalExprTest, DwgDataStartsWithMarkerAndVersionPair) {
  PzSmartPtr<ValuedExpr> expr = valued(PzResBuf::newRb(90, std::int32_t(5)), 9);
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  ASSERT_EQ(expr->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  // The host part: no extended data.
  EXPECT_EQ(filer.rdInt32(), 0);
  // From here the order is fixed: marker -1, version pair 33 and 1, 16-bit type code 90, the value
  // 5, and last the node id 9. Older files depend on this order and on the integer widths, so a
  // change to the writer should fail here first.
  EXPECT_EQ(filer.rdInt32(), -1);
  EXPECT_EQ(filer.rdInt32(), 33);
  EXPECT_EQ(filer.rdInt32(), 1);
  EXPECT_EQ(filer.rdInt16(), 90);
  EXPECT_EQ(filer.rdInt32(), 5);
  EXPECT_EQ(filer.rdInt32(), 9);
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  // Nothing may follow the node id, because a derived class would start reading its own data at
  // this position.
  EXPECT_TRUE(filer.atEnd());
}

TEST_F(EvalExprTest, OlderDwgLayoutLoadsWithoutValueAndNodeIdZero) {
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  // A plain object writes the host part, since the reader consumes the base class data before it
  // looks at its own first integer.
  PzSmartPtr<PzDbObject> hostPart = pzMakeCounted<PzDbObject>();
  ASSERT_EQ(hostPart->dwgOutFields(&filer), Pzen::eOk);
  // The first integer chooses the layout. With -1 the reader would take the current one, while 5
  // sends it down the older path of three integers, a type code and one more integer.
  filer.wrInt32(5);    // not the marker
  filer.wrInt32(40);   // dropped
  filer.wrInt32(7);    // dropped
  filer.wrInt16(70);   // a type code, but no value follows in this layout
  filer.wrInt32(1234); // read and dropped
  filer.rewind();
  // Begins with the value 1.0 and the id 55, so the empty value and the id 0 expected below prove
  // that loading the older layout resets both.
  PzSmartPtr<ValuedExpr> read = valued(PzResBuf::newRb(40, 1.0), 55);
  EXPECT_EQ(read->dwgInFields(&filer), Pzen::eOk);
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  EXPECT_TRUE(filer.atEnd());
  EXPECT_EQ(read->nodeId(), 0u);
  EXPECT_TRUE(read->value().isEmpty());
  // The 5, 40 and 7 of the stream must not reach these fields. They hold -1, 33 and 1, so the next
  // save writes the current layout.
  PzDbImpEvalExpr* impl = implOf<PzDbImpEvalExpr>(read.get());
  EXPECT_EQ(impl->formatMarker, -1);
  EXPECT_EQ(impl->savedVersion, 33);
  EXPECT_EQ(impl->savedMaintenanceVersion, 1);
}

TEST_F(EvalExprTest, TruncatedDwgDataAnswersTheFilerError) {
  PzSmartPtr<ValuedExpr> expr = valued(PzResBuf::newRb(1, L"text"), 2);
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  ASSERT_EQ(expr->dwgOutFields(&filer), Pzen::eOk);
  std::vector<std::uint8_t> bytes = filer.bytes();
  // The node id is the last item written, so taking three bytes off the end leaves that item
  // incomplete while the value before it is whole.
  bytes.resize(bytes.size() - 3);
  PzDbMemoryDwgFiler truncated = PzDbMemoryDwgFiler::fromBytes(bytes, PzDb::kCopyFiler, nullptr);
  PzSmartPtr<ValuedExpr> read = pzMakeCounted<ValuedExpr>();
  EXPECT_EQ(read->dwgInFields(&truncated), Pzen::eFilerError);
}

TEST_F(EvalExprTest, EveryTruncatedDwgStreamKeepsTheExpression) {
  PzSmartPtr<ValuedExpr> written = valued(PzResBuf::newRb(1, L"text"), 17);
  // Differs from the default 33, so a reader that stored the version before the whole stream had
  // arrived would be caught by the check on savedVersion below.
  implOf<PzDbImpEvalExpr>(written.get())->savedVersion = 40;
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  ASSERT_EQ(written->dwgOutFields(&filer), Pzen::eOk);
  const std::vector<std::uint8_t> bytes = filer.bytes();
  // Covers each proper prefix, from no bytes at all to one byte short of complete, so the cut
  // falls inside each item and on each boundary between items once.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    PzDbMemoryDwgFiler cut = PzDbMemoryDwgFiler::fromBytes(
        std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)),
        PzDb::kCopyFiler, nullptr);
    // The target's value and id both differ from the text and the 17 in the stream. A read has to
    // collect all items first and store them only after the last one succeeded. Storing as it goes
    // would leave a mixture of old and new fields.
    PzSmartPtr<ValuedExpr> read = valued(PzResBuf::newRb(70, std::int16_t(8)), 5);
    EXPECT_EQ(read->dwgInFields(&cut), Pzen::eFilerError);
    const PzDbImpEvalExpr* impl = implOf<PzDbImpEvalExpr>(read.get());
    EXPECT_EQ(impl->nodeId, 5u);
    EXPECT_EQ(impl->savedVersion, 33);
    EXPECT_EQ(impl->savedMaintenanceVersion, 1);
    EXPECT_EQ(read->value(), PzDbEvalVariant(PzResBuf::newRb(70, std::int16_t(8)).get()));
  }
}

// DWG data of an expression whose value has type code `code`, followed by
// `value` (which writes the value's bytes, if any) and the node id 6.
PzDbMemoryDwgFiler dwgDataWithCode(std::int16_t code,
                                   const std::function<void(PzDbDwgFiler&)>& value) {
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  PzSmartPtr<PzDbObject> hostPart = pzMakeCounted<PzDbObject>();
  EXPECT_EQ(hostPart->dwgOutFields(&filer), Pzen::eOk);
  // Marker -1 and the pair 33 and 1 select the current layout, which lets the tests pick type
  // codes that the writer itself would not produce.
  filer.wrInt32(-1);
  filer.wrInt32(33);
  filer.wrInt32(1);
  filer.wrInt16(code);
  // The callback has to write exactly what the reader expects for the code. Bytes too many or too
  // few would shift the node id 6 behind them.
  value(filer);
  filer.wrInt32(6);
  filer.rewind();
  return filer;
}

// Writes `expr` to DXF and reads the text into a fresh expression.
PzSmartPtr<ValuedExpr> dxfRoundTrip(const PzDbEvalExpr* expr) {
  PzDbAsciiDxfFiler out;
  EXPECT_EQ(expr->dxfOutFields(&out), Pzen::eOk);
  // The reader works on the text the writer produced, without a drawing, so handles in it are
  // carried as plain values.
  PzDbAsciiDxfFiler in(out.text(), nullptr);
  PzSmartPtr<ValuedExpr> read = pzMakeCounted<ValuedExpr>();
  EXPECT_EQ(read->dxfInFields(&in), Pzen::eOk);
  EXPECT_EQ(in.filerStatus(), Pzen::eOk);
  return read;
}

TEST_F(EvalExprTest, DwgCodesTheTableDoesNotFileReadAsEmptyValues) {
  // The list holds negative codes, codes outside the filed set and the 16-bit maximum. Group codes
  // such as 280 and 310 belong here too, because a value of kind 280 is filed under 70 and 310 is
  // not filed at all.
  const std::int16_t codes[] = {-5, -1, 0, 5, 100, 280, 310, 1001, 1071, 32767};
  for (std::int16_t code : codes) {
    SCOPED_TRACE(code);
    // No value bytes are written. The reader must take the next integer as the node id, which
    // gives 6 and leaves the stream at its end.
    PzDbMemoryDwgFiler filer = dwgDataWithCode(code, [](PzDbDwgFiler&) {});
    PzSmartPtr<ValuedExpr> read = valued(PzResBuf::newRb(70, std::int16_t(8)), 1);
    ASSERT_EQ(read->dwgInFields(&filer), Pzen::eOk);
    EXPECT_TRUE(filer.atEnd());
    EXPECT_EQ(read->nodeId(), 6u);
    EXPECT_TRUE(read->value().isEmpty());
    // What it holds, it writes in forms that read back to the same.
    EXPECT_TRUE(dxfRoundTrip(read.get())->value().isEmpty());
    EXPECT_TRUE(dwgRoundTrip(read.get(), PzDb::kCopyFiler)->value().isEmpty());
  }
}

TEST_F(EvalExprTest, DxfValuesOfKindsTheTableDoesNotFileReadAsEmpty) {
  struct Case {
    const char* name;
    std::string items; // after (1 "")(70 code)
    int nextCode;      // what the next reader sees
  };
  // What follows the announced code decides how much is consumed. A 310 or 160 item is taken and
  // dropped, so nothing remains, while 100 and 1001 belong to the next reader and have to be given
  // back.
  const Case cases[] = {
      {"binary chunk", "310\n0A0B\n", -1},
      {"64-bit integer", "160\n7\n", -1},
      {"the next subclass marker", "100\nAcDbNext\n", 100},
      {"the extended data", "1001\nAPP\n", 1001},
      {"the end of the items", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 90 item gives node id 4, the empty 1 announces a value, and 70 says it will be of code
    // 40. The appended items then break that promise.
    PzDbAsciiDxfFiler filer("100\nAcDbEvalExpr\n90\n4\n1\n\n70\n40\n" + c.items, nullptr);
    PzSmartPtr<ValuedExpr> read = valued(PzResBuf::newRb(70, std::int16_t(8)), 1);
    ASSERT_EQ(read->dxfInFields(&filer), Pzen::eOk);
    EXPECT_EQ(read->nodeId(), 4u);
    EXPECT_TRUE(read->value().isEmpty());
    EXPECT_EQ(filer.nextItem(), c.nextCode);
  }
}

TEST_F(EvalExprTest, ValuesOfEveryKindWriteFormsThatReadBack) {
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> value;
    int typeBack; // the type after a DWG save; -9999 for an empty value
  };
  // Text under 100, 0 or 1001 is the delicate part. Written to DXF under its own code it would be
  // taken for a subclass marker, the next object or extended data, and yet it has to read back as
  // a value.
  const Case cases[] = {
      {"text of code 1", PzResBuf::newRb(1, L"a"), 300},
      {"text of the subclass marker's code", PzResBuf::newRb(100, L"a"), 300},
      {"text of the next object's code", PzResBuf::newRb(0, L"a"), 300},
      {"text of the extended data's code", PzResBuf::newRb(1001, L"a"), 300},
      {"binary chunk", PzResBuf::newRb(310), -9999},
      {"64-bit integer", PzResBuf::newRb(160, std::int64_t(3)), -9999},
      {"a code of no kind", PzResBuf::newRb(-5), -9999},
      {"point", PzResBuf::newRb(10, PzGePoint3d(1, 2, 3)), 11},
      {"handle", PzResBuf::newRb(5, PzDbHandle(0x2A)), 320},
      {"soft pointer", PzResBuf::newRb(330, PzDbHandle(0x2A)), 320},
      {"null object id", PzResBuf::newRb(360, PzDbObjectId()), 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<ValuedExpr> expr = valued(c.value, 3);
    PzSmartPtr<ValuedExpr> fromDwg = dwgRoundTrip(expr.get(), PzDb::kCopyFiler);
    EXPECT_EQ(fromDwg->value().getType(), c.typeBack);
    PzSmartPtr<ValuedExpr> fromDxf = dxfRoundTrip(expr.get());
    // DWG and DXF must agree on which kinds are dropped: a value that is empty after one is empty
    // after the other.
    EXPECT_EQ(fromDxf->value().isEmpty(), c.typeBack == kRbNone);
    // Once read, a value files the same through both filers.
    EXPECT_EQ(dxfRoundTrip(fromDwg.get())->value(), fromDwg->value());
    EXPECT_EQ(dwgRoundTrip(fromDwg.get(), PzDb::kCopyFiler)->value(), fromDwg->value());
    EXPECT_EQ(dxfRoundTrip(fromDxf.get())->value(), fromDxf->value());
  }
}

// The type code the DWG data of `expr` files for its value.
std::int16_t filedTypeCode(const PzDbEvalExpr* expr) {
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  EXPECT_EQ(expr->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  // The three integers skipped after this one are the marker and the version pair. The type code
  // is the next 16-bit item.
  EXPECT_EQ(filer.rdInt32(), 0); // no extended data
  for (int i = 0; i < 3; ++i)
    (void)filer.rdInt32();
  return filer.rdInt16();
}

TEST_F(EvalExprTest, ValuesKeepTheirCodeAndKindAcrossSaves) {
  struct Case {
    const char* name;
    std::int16_t code;
    std::function<void(PzDbDwgFiler&)> value;
  };
  const Case cases[] = {
      {"handle", 91, [](PzDbDwgFiler& f) { f.wrHandle(PzDbHandle(0x2A)); }},
      {"null handle", 91, [](PzDbDwgFiler& f) { f.wrHandle(PzDbHandle()); }},
      {"text", 1, [](PzDbDwgFiler& f) { f.wrString(L"label"); }},
      {"16-bit integer", 70, [](PzDbDwgFiler& f) { f.wrInt16(-4); }},
      {"32-bit integer", 90, [](PzDbDwgFiler& f) { f.wrInt32(70000); }},
      {"real", 40, [](PzDbDwgFiler& f) { f.wrDouble(2.25); }},
      {"point", 11, [](PzDbDwgFiler& f) { f.wrPoint3d(PzGePoint3d(1, 2, 3)); }},
  };
  enum class Save { kDwg, kDxf };
  // The order covers all four successions: DWG after DWG, DXF after DWG, DWG after DXF and DXF
  // after DXF. An error that needs a change of format to show up is caught as well.
  const Save saves[] = {Save::kDwg, Save::kDwg, Save::kDxf, Save::kDwg,
                        Save::kDxf, Save::kDxf, Save::kDwg};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbMemoryDwgFiler filer = dwgDataWithCode(c.code, c.value);
    PzSmartPtr<ValuedExpr> expr = pzMakeCounted<ValuedExpr>();
    ASSERT_EQ(expr->dwgInFields(&filer), Pzen::eOk);
    // The reference is taken after the first read, because that read may change the code the value
    // is held under. From then on nothing may change.
    const PzDbEvalVariant first = expr->value();
    ASSERT_FALSE(first.isEmpty());
    for (std::size_t i = 0; i < std::size(saves); ++i) {
      SCOPED_TRACE(i);
      // Checked before each save: a handle filed as 91 is held as 320 and must be filed as 91
      // again. If 320 or an integer code leaked into the data, the next reader would take the
      // wrong kind.
      EXPECT_EQ(filedTypeCode(expr.get()), c.code);
      expr = saves[i] == Save::kDwg ? dwgRoundTrip(expr.get(), PzDb::kCopyFiler)
                                    : dxfRoundTrip(expr.get());
      EXPECT_EQ(expr->value(), first);
      EXPECT_EQ(expr->value().getKind(), first.getKind());
    }
  }
  // An empty handle-kind value files as a null handle, and stays one.
  PzSmartPtr<ValuedExpr> empty = valued(PzResBuf::newRb(5), 2);
  for (std::size_t i = 0; i < std::size(saves); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(filedTypeCode(empty.get()), 91);
    empty = saves[i] == Save::kDwg ? dwgRoundTrip(empty.get(), PzDb::kCopyFiler)
                                   : dxfRoundTrip(empty.get());
    // Compares the kind, since the code itself moves from 5 to 320 in the first save.
    EXPECT_TRUE(PzDxfCode::_getType(empty->value().getType()) == PzDxfCode::kHandle);
  }
}

// The items from the expression's subclass marker on.
DxfItems sectionItems(const PzDbEvalExpr* expr) {
  DxfItems items = dxfItemsOf(dxfTextOf(expr));
  auto marker =
      std::find(items.begin(), items.end(), std::make_pair(100, std::string("AcDbEvalExpr")));
  // Reports a missing marker but goes on, as a function that returns a value cannot use an ASSERT.
  // The result is then an empty list.
  EXPECT_NE(marker, items.end());
  return {marker, items.end()};
}

TEST_F(EvalExprTest, DxfWithoutValueHasNodeIdAndVersionPairOnly) {
  PzSmartPtr<ValuedExpr> expr = valued(nullptr, 12);
  // The 1 and 70 items are absent altogether when there is no value. The reader takes their
  // absence as no statement about the value.
  const DxfItems expected = {{100, "AcDbEvalExpr"}, {90, "12"}, {98, "33"}, {99, "1"}};
  EXPECT_EQ(sectionItems(expr.get()), expected);
}

TEST_F(EvalExprTest, DxfWithValueAddsMarkerCodeAndValueItem) {
  PzSmartPtr<ValuedExpr> expr = valued(PzResBuf::newRb(40, 2.5), 3);
  // The empty 1 item tells the reader that a code and a value follow: 70 carries the code 40, and
  // the last item holds 2.5 under that same code.
  const DxfItems expected = {
      {100, "AcDbEvalExpr"}, {90, "3"}, {98, "33"}, {99, "1"}, {1, ""}, {70, "40"}, {40, "2.5"}};
  EXPECT_EQ(sectionItems(expr.get()), expected);
}

PzSmartPtr<ValuedExpr> dxfRead(const std::string& text, Pzen::ErrorStatus expected) {
  PzDbAsciiDxfFiler filer(text, nullptr);
  // Starts with the integer 8, so callers can tell a value that was kept from one that was
  // cleared.
  PzSmartPtr<ValuedExpr> read = valued(PzResBuf::newRb(70, std::int16_t(8)), 1);
  EXPECT_EQ(read->dxfInFields(&filer), expected);
  return read;
}

TEST_F(EvalExprTest, DxfRoundTripKeepsValueAndVersions) {
  PzSmartPtr<ValuedExpr> expr = valued(PzResBuf::newRb(1, L"label"), 21);
  implOf<PzDbImpEvalExpr>(expr.get())->savedVersion = 40;
  PzDbAsciiDxfFiler out;
  ASSERT_EQ(expr->dxfOutFields(&out), Pzen::eOk);
  PzSmartPtr<ValuedExpr> read = dxfRead(out.text(), Pzen::eOk);
  EXPECT_EQ(read->nodeId(), 21u);
  EXPECT_EQ(implOf<PzDbImpEvalExpr>(read.get())->savedVersion, 40);
  PzString text;
  EXPECT_EQ(read->value().getValue(text), Pzen::eOk);
  EXPECT_EQ(text, PzString(L"label"));
}

TEST_F(EvalExprTest, DxfReaderStatuses) {
  struct Case {
    const char* name;
    std::string text;
    Pzen::ErrorStatus status;
    bool valueCleared;
  };
  // Only an explicit 70 with -9999 clears the value. A section that ends after its marker leaves
  // it alone, and so does a 1 without the 70 it requires, which is refused. Group 7 is unknown and
  // is passed over.
  const Case cases[] = {
      {"missing marker", "330\n0\n90\n4\n", Pzen::eBadDxfData, false},
      {"1 not followed by 70", "330\n0\n100\nAcDbEvalExpr\n1\n\n90\n4\n", Pzen::eBadDxfData, false},
      {"marker only", "330\n0\n100\nAcDbEvalExpr\n", Pzen::eOk, false},
      {"no value code clears the value", "330\n0\n100\nAcDbEvalExpr\n90\n4\n1\n\n70\n-9999\n",
       Pzen::eOk, true},
      {"unknown groups are skipped", "330\n0\n100\nAcDbEvalExpr\n7\nx\n90\n4\n", Pzen::eOk, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<ValuedExpr> read = dxfRead(c.text, c.status);
    EXPECT_EQ(read->value().isEmpty(), c.valueCleared);
  }
}

TEST_F(EvalExprTest, EqualsComparesClassesNotValues) {
  PzSmartPtr<ValuedExpr> a = valued(PzResBuf::newRb(40, 1.0), 1);
  PzSmartPtr<ValuedExpr> b = valued(PzResBuf::newRb(1, L"x"), 2);
  // A real with id 1 equals a text with id 2, because both are of the same class. Callers must not
  // use equals to detect a changed value.
  EXPECT_TRUE(a->equals(b.get()));
  EXPECT_FALSE(a->equals(nullptr));
}

TEST_F(EvalExprTest, PostInDatabaseAddsOnceAndForgetsTheGraph) {
  PzDbDatabase db;
  PzSmartPtr<PzDbEvalExpr> expr = makeExpr();
  // The address merely has to be non-null. It is no graph, so posting must reset the pointer
  // without following it.
  implOf<PzDbImpEvalExpr>(expr.get())->ownerGraph = reinterpret_cast<PzDbEvalGraph*>(&db);
  PzDbObjectId unused;
  EXPECT_EQ(expr->postInDatabase(unused, &db), Pzen::eOk);
  // The id argument stays null even on success. The new id has to be asked from the expression
  // itself.
  EXPECT_TRUE(unused.isNull());
  EXPECT_FALSE(expr->objectId().isNull());
  EXPECT_EQ(implOf<PzDbImpEvalExpr>(expr.get())->ownerGraph, nullptr);
  PzDbObjectId id = expr->objectId();
  EXPECT_EQ(expr->postInDatabase(unused, &db), Pzen::eAlreadyPresent);
  EXPECT_EQ(expr->objectId(), id);
}

TEST_F(EvalExprTest, PostInDatabaseWithoutDrawingFails) {
  PzSmartPtr<PzDbEvalExpr> expr = makeExpr();
  PzDbObjectId unused;
  EXPECT_EQ(expr->postInDatabase(unused, nullptr), Pzen::eNoDatabase);
  EXPECT_TRUE(expr->objectId().isNull());
}

TEST_F(EvalExprTest, DetachedExpressionHasNoGraph) {
  PzSmartPtr<PzDbEvalExpr> expr = makeExpr();
  EXPECT_EQ(pzdyn::owningGraphOf(expr.get()), nullptr);
  // A non-null start value shows that getGraph writes null for a detached expression and does not
  // just leave the argument as it was.
  PzDbEvalGraph* graph = reinterpret_cast<PzDbEvalGraph*>(1);
  EXPECT_EQ(expr->getGraph(graph), Pzen::eOk);
  EXPECT_EQ(graph, nullptr);
}

TEST_F(EvalExprTest, ConnectableDefaultsDoNothing) {
  PzSmartPtr<PzDbEvalConnectable> node = pzMakeCounted<PzDbEvalConnectable>(new PzDbImpEvalExpr);
  PzArray<PzString> names;
  EXPECT_EQ(node->getConnectionNames(names), Pzen::eOk);
  EXPECT_TRUE(names.isEmpty());
  EXPECT_FALSE(node->hasConnectionNamed(L"X"));
  // The call answers eNotHandled and must leave this value in place, so a caller's default
  // survives.
  PzDb::DwgDataType type = PzDb::kDwgInt16;
  EXPECT_EQ(node->getConnectionType(L"X", type), Pzen::eNotHandled);
  EXPECT_EQ(type, PzDb::kDwgInt16);
  PzDbEvalVariant value;
  EXPECT_EQ(node->getConnectionValue(L"X", value), Pzen::eFailed);
  EXPECT_EQ(node->setConnectionValue(L"X", value), Pzen::eFailed);
  EXPECT_EQ(node->connectTo(L"X", 1, L"Y"), Pzen::eFailed);
  EXPECT_EQ(node->disconnectFrom(L"X", 1, L"Y"), Pzen::eFailed);
  EXPECT_FALSE(node->connectionAllowed(L"X", 1, L"Y"));
  PzArray<unsigned> ids;
  EXPECT_EQ(node->getConnectedObjects(L"X", ids), Pzen::eFailed);
  EXPECT_EQ(node->getConnectedNames(L"X", 1, names), Pzen::eFailed);
}

TEST_F(EvalExprTest, SavingToOlderVersionsKeepsErasesOrProxies) {
  struct Case {
    const char* name;
    int version;
    bool proxyQuery;
    PzDb::SaveType saveType;
    bool erased;
    bool proxied;
  };
  // The version decides first: 22 and above keep the node, and 16 erases it even with proxies on.
  // Between 17 and 21 the proxy setting counts. Off means erase; on means keep for DWG and replace
  // by a proxy for DXF.
  const Case cases[] = {
      {"newer versions keep it", 27, false, PzDb::kDxf, false, false},
      {"22 keeps it", 22, false, PzDb::kDxf, false, false},
      {"16 erases it", 16, true, PzDb::kDwg, true, false},
      {"17-21 without proxies erases it", 21, false, PzDb::kDwg, true, false},
      {"17-21 with proxies keeps it for DWG", 17, true, PzDb::kDwg, false, false},
      {"17-21 with proxies proxies it otherwise", 21, true, PzDb::kDxf, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbDatabase db;
    PzSmartPtr<PzDbEvalExpr> expr = makeExpr();
    PzDbObjectId id;
    // The node has to live in the drawing, because the outcome is observed through its id: still
    // there, erased, or replaced.
    ASSERT_EQ(db.addPzDbObject(id, expr.get()), Pzen::eOk);
    implOf<PzDbDatabaseImpl>(&db)->setOlderVersionProxyQuery(c.proxyQuery);
    EXPECT_EQ(expr->decomposeForSave(c.saveType, c.version), Pzen::eOk);
    // The last argument admits erased objects. Without it the erasing cases could not open the id
    // to look at the result.
    PzSmartPtr<PzDbObject> inPlace = PzDbObjectIdImpl::openObject(id, PzDb::kForRead, true);
    ASSERT_TRUE(inPlace);
    EXPECT_EQ(inPlace->isErased(), c.erased);
    EXPECT_EQ(dynamic_cast<PzDbProxyObject*>(inPlace.get()) != nullptr, c.proxied);
    if (c.proxied) {
      // The proxy takes over the id, and the expression is left outside the drawing with its data
      // stored in the proxy.
      EXPECT_FALSE(expr->isDatabaseResident());
      auto* proxy = static_cast<PzDbProxyObject*>(inPlace.get());
      EXPECT_EQ(proxy->originalClassName(), PzString(L"AcDbEvalExpr"));
      EXPECT_FALSE(proxy->originalData().empty());
    } else {
      EXPECT_EQ(expr->objectId(), id);
    }
  }
}

} // namespace
