// The text DXF filer: the lines each write puts out, round trips of every
// item kind, point folding, push back, subclass markers and the end-of-object
// peeks, result buffers in and out, CRLF text, malformed text and bad values,
// ids resolved in the filer's drawing, and whole texts of several objects
// read back item by item, in LF and CRLF form.
#include "pzdb/database.h"
#include "pzdb/dxf_filer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The codes nextItem answers until the end.
std::vector<int> codesOf(PzDbAsciiDxfFiler& filer) {
  // Starts after the filer's current item, so a caller that has already taken an item must push it
  // back to have it counted. The end of the text and a syntax error both answer -1, so the list
  // alone does not tell them apart and callers check filerStatus afterwards.
  std::vector<int> codes;
  for (int code = filer.nextItem(); code >= 0; code = filer.nextItem())
    codes.push_back(code);
  return codes;
}

// A drawing holding a plain object besides its own.
class AsciiDxfFiler : public ::testing::Test {
protected:
  // The googletest library builds a new fixture for each test, so no test sees another's objects.
  // A failed ASSERT here keeps the test body from running with an id that was never set.
  void SetUp() override {
    PzSmartPtr<PzDbObject> object = pzMakeCounted<PzDbObject>();
    ASSERT_EQ(m_db.addPzDbObject(m_objectId, object.get()), Pzen::eOk);
  }

  // The hex text of the object's handle.
  std::string objectHandleText() const {
    // Handles are given out by the drawing, so tests ask for the text instead of fixing it. The
    // writer puts out "330\n", the hex digits and a line break; cutting 4 characters in front and
    // 1 at the end leaves the digits. For a handle 2A the text has 7 characters and substr(4, 2)
    // gives "2A".
    PzDbAsciiDxfFiler writer;
    writer.wrObjectId(330, m_objectId);
    const std::string& text = writer.text();
    return text.substr(4, text.size() - 5);
  }

  PzDbDatabase m_db;
  PzDbObjectId m_objectId;
};

// ---------------------------------------------------------------------------
// Writing

TEST(AsciiDxfFilerWriting, EachWritePutsOutItsLines) {
  // Each row gets a filer of its own, so the expected text is the whole output of one write call
  // and a stray extra line fails the row.
  struct Case {
    const char* name;
    std::function<void(PzDbAsciiDxfFiler&)> write;
    const char* text;
  };
  // Control characters are written as a caret and the character 0x40 higher: a line break, 0x0A,
  // becomes ^J, and a tab, 0x09, becomes ^I. A caret of the text itself gets a space after it so
  // that it cannot be taken for such a pair. Without this a line break inside a value would split
  // it into two lines and shift every code after it. Point coordinates follow under the code plus
  // 10 and plus 20.
  const Case cases[] = {
      {"subclass marker", [](PzDbAsciiDxfFiler& f) { f.wrSubclassMarker(L"AcDbThing"); },
       "100\nAcDbThing\n"},
      {"name", [](PzDbAsciiDxfFiler& f) { f.wrName(2, L"*U12"); }, "2\n*U12\n"},
      {"text kept with its spaces", [](PzDbAsciiDxfFiler& f) { f.wrString(1, L"  a b  "); },
       "1\n  a b  \n"},
      {"text beyond ASCII as UTF-8", [](PzDbAsciiDxfFiler& f) { f.wrString(1, L"\u00f6\u6570"); },
       "1\n\xC3\xB6\xE6\x95\xB0\n"},
      {"line breaks and carets escaped", [](PzDbAsciiDxfFiler& f) { f.wrString(1, L"a\nb\r^c\t"); },
       "1\na^Jb^M^ c^I\n"},
      {"empty text", [](PzDbAsciiDxfFiler& f) { f.wrString(3, L""); }, "3\n\n"},
      {"true", [](PzDbAsciiDxfFiler& f) { f.wrBool(290, true); }, "290\n1\n"},
      {"false", [](PzDbAsciiDxfFiler& f) { f.wrBool(291, false); }, "291\n0\n"},
      {"int8", [](PzDbAsciiDxfFiler& f) { f.wrInt8(280, -128); }, "280\n-128\n"},
      {"int16", [](PzDbAsciiDxfFiler& f) { f.wrInt16(70, -32768); }, "70\n-32768\n"},
      {"int32", [](PzDbAsciiDxfFiler& f) { f.wrInt32(90, -2147483647 - 1); }, "90\n-2147483648\n"},
      {"uint32", [](PzDbAsciiDxfFiler& f) { f.wrUInt32(91, 4294967295u); }, "91\n4294967295\n"},
      {"int64",
       [](PzDbAsciiDxfFiler& f) { f.wrInt64(160, std::numeric_limits<std::int64_t>::min()); },
       "160\n-9223372036854775808\n"},
      {"double in full precision", [](PzDbAsciiDxfFiler& f) { f.wrDouble(40, 0.1); },
       "40\n0.10000000000000001\n"},
      {"third", [](PzDbAsciiDxfFiler& f) { f.wrDouble(40, 1.0 / 3.0); },
       "40\n0.33333333333333331\n"},
      {"whole double", [](PzDbAsciiDxfFiler& f) { f.wrDouble(40, 2.0); }, "40\n2\n"},
      {"tiny double", [](PzDbAsciiDxfFiler& f) { f.wrDouble(41, 1e-300); }, "41\n1e-300\n"},
      {"angle in degrees", [](PzDbAsciiDxfFiler& f) { f.wrAngle(50, 1.5); },
       "50\n85.943669269623484\n"},
      {"2D point", [](PzDbAsciiDxfFiler& f) { f.wrPoint2d(10, PzGePoint2d(1, -2.5)); },
       "10\n1\n20\n-2.5\n"},
      {"3D point", [](PzDbAsciiDxfFiler& f) { f.wrPoint3d(11, PzGePoint3d(1, 2.5, -3)); },
       "11\n1\n21\n2.5\n31\n-3\n"},
      {"vector", [](PzDbAsciiDxfFiler& f) { f.wrVector3d(210, PzGeVector3d(0, 0, 1)); },
       "210\n0\n220\n0\n230\n1\n"},
      {"handle in upper-case hex", [](PzDbAsciiDxfFiler& f) { f.wrHandle(5, PzDbHandle(0x1AF)); },
       "5\n1AF\n"},
      {"largest handle",
       [](PzDbAsciiDxfFiler& f) { f.wrHandle(5, PzDbHandle(0xFFFFFFFFFFFFFFFFULL)); },
       "5\nFFFFFFFFFFFFFFFF\n"},
      {"null id", [](PzDbAsciiDxfFiler& f) { f.wrObjectId(330, PzDbObjectId()); }, "330\n0\n"},
      {"binary chunk",
       [](PzDbAsciiDxfFiler& f) {
         // Each byte becomes two upper-case hex digits with the leading zero kept, so 0x0A is
         // written as the characters 0A and not as a line break.
         f.wrBinaryChunk(310, {0x0A, 0xFF, 0x00});
       },
       "310\n0AFF00\n"},
      {"empty binary chunk", [](PzDbAsciiDxfFiler& f) { f.wrBinaryChunk(310, {}); }, "310\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbAsciiDxfFiler filer;
    // The same filer is asked for its status after the write, so a write that puts out the right
    // text but sets an error fails too.
    c.write(filer);
    EXPECT_EQ(filer.text(), c.text);
    EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  }
}

TEST_F(AsciiDxfFiler, WrResBufWritesOneItemFromTheBuffer) {
  // The row that writes the object's id needs the handle this drawing gave it, which is known only
  // at run time.
  std::string handle = objectHandleText();
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> rb;
    std::string text;
  };
  // A buffer without a value still writes a complete item, with the default of its code's kind: 70
  // gives 0, 1000 an empty line, and 10 all three zero coordinates. Leaving the value line out
  // would make the next code line read as this item's value.
  const Case cases[] = {
      {"text", PzResBuf::newRb(1000, L"a^b"), "1000\na^ b\n"},
      {"bool", PzResBuf::newRb(290, true), "290\n1\n"},
      {"int16", PzResBuf::newRb(1070, std::int16_t{-5}), "1070\n-5\n"},
      {"int32", PzResBuf::newRb(1071, std::int32_t{100000}), "1071\n100000\n"},
      {"double", PzResBuf::newRb(1040, 0.5), "1040\n0.5\n"},
      {"point", PzResBuf::newRb(1010, PzGePoint3d(1, 2, 3)), "1010\n1\n1020\n2\n1030\n3\n"},
      {"handle", PzResBuf::newRb(1005, PzDbHandle(0xBEEF)), "1005\nBEEF\n"},
      {"id", PzResBuf::newRb(340, m_objectId), "340\n" + handle + "\n"},
      {"null id", PzResBuf::newRb(340, PzDbObjectId()), "340\n0\n"},
      {"int16 without a value", PzResBuf::newRb(70), "70\n0\n"},
      {"point without a value", PzResBuf::newRb(10), "10\n0\n20\n0\n30\n0\n"},
      {"text without a value", PzResBuf::newRb(1000), "1000\n\n"},
      {"id without a value", PzResBuf::newRb(330), "330\n0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbAsciiDxfFiler filer(&m_db);
    filer.wrResBuf(c.rb.get());
    EXPECT_EQ(filer.text(), c.text);
  }

  // These three kinds get their value through a setter after the buffer is created from its code
  // alone.
  PzSmartPtr<PzResBuf> binary = PzResBuf::newRb(1004);
  binary->setBinary({0xDE, 0xAD});
  PzSmartPtr<PzResBuf> int8 = PzResBuf::newRb(280);
  int8->setInt8(-1);
  PzSmartPtr<PzResBuf> int64 = PzResBuf::newRb(160);
  int64->setInt64(-1);
  // One filer takes all the buffers, so the expected text also shows that writes append in call
  // order.
  PzDbAsciiDxfFiler filer;
  filer.wrResBuf(binary.get());
  filer.wrResBuf(int8.get());
  filer.wrResBuf(int64.get());
  // A null buffer writes nothing and does not crash: the expected text ends with the int64 item.
  filer.wrResBuf(nullptr);
  EXPECT_EQ(filer.text(), "1004\nDEAD\n280\n-1\n160\n-1\n");
}

// ---------------------------------------------------------------------------
// Round trips

TEST_F(AsciiDxfFiler, EveryItemKindRoundTrips) {
  // The bytes include zero and values with the top bit set, which would be lost or change sign if
  // the chunk were handled as C text or signed characters.
  const std::vector<std::uint8_t> chunk = {0x00, 0x7F, 0x80, 0xFF};
  // The reads below follow these writes one for one. An item added here needs its read at the same
  // place there, or the later checks are out of step.
  PzDbAsciiDxfFiler writer(&m_db);
  writer.wrSubclassMarker(L"AcDbThing");
  writer.wrName(2, L"Bl\u00f6ck");
  // This text holds a real line break and also the two characters ^J. It is filed as " line^Jone ^
  // J^M ", and only the space after the literal caret keeps the second pair from reading back as a
  // line break.
  writer.wrString(1, L" line\none ^J\r ");
  writer.wrBool(290, true);
  writer.wrBool(291, false);
  writer.wrInt8(280, -128);
  writer.wrInt16(70, -32768);
  writer.wrInt32(90, std::numeric_limits<std::int32_t>::min());
  writer.wrUInt32(91, std::numeric_limits<std::uint32_t>::max());
  writer.wrInt64(160, std::numeric_limits<std::int64_t>::min());
  writer.wrDouble(40, 0.1);
  writer.wrDouble(41, -1e-300);
  writer.wrAngle(50, std::numbers::pi);
  writer.wrPoint2d(10, PzGePoint2d(1.0 / 3.0, -2.0));
  // Negative zero is filed with its sign. Point equality does not see that sign, so the reading
  // half looks at z separately.
  writer.wrPoint3d(11, PzGePoint3d(1e300, 0.1, -0.0));
  writer.wrVector3d(210, PzGeVector3d(0.6, 0.8, 0.0));
  writer.wrHandle(5, PzDbHandle(0xFEDCBA9876543210ULL));
  writer.wrObjectId(330, m_objectId);
  writer.wrObjectId(340, PzDbObjectId());
  writer.wrBinaryChunk(310, chunk);
  EXPECT_EQ(writer.filerStatus(), Pzen::eOk);

  // The reader works on the same drawing as the writer, as the object's id can be found again from
  // its handle only there.
  PzDbAsciiDxfFiler reader(writer.text(), &m_db);
  // A match takes the marker, so the next item is the name. This is an ASSERT because a marker
  // left in place would put the reads after it one item off.
  ASSERT_TRUE(reader.atSubclassData(L"AcDbThing"));
  EXPECT_EQ(reader.nextItem(), 2);
  EXPECT_EQ(reader.rdString(), L"Bl\u00f6ck");
  EXPECT_EQ(reader.nextItem(), 1);
  EXPECT_EQ(reader.rdString(), L" line\none ^J\r ");
  EXPECT_EQ(reader.nextItem(), 290);
  EXPECT_TRUE(reader.rdBool());
  EXPECT_EQ(reader.nextItem(), 291);
  EXPECT_FALSE(reader.rdBool());
  EXPECT_EQ(reader.nextItem(), 280);
  EXPECT_EQ(reader.rdInt8(), -128);
  EXPECT_EQ(reader.nextItem(), 70);
  EXPECT_EQ(reader.rdInt16(), -32768);
  EXPECT_EQ(reader.nextItem(), 90);
  EXPECT_EQ(reader.rdInt32(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(reader.nextItem(), 91);
  EXPECT_EQ(reader.rdUInt32(), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(reader.nextItem(), 160);
  EXPECT_EQ(reader.rdInt64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(reader.nextItem(), 40);
  EXPECT_EQ(reader.rdDouble(), 0.1);
  EXPECT_EQ(reader.nextItem(), 41);
  EXPECT_EQ(reader.rdDouble(), -1e-300);
  EXPECT_EQ(reader.nextItem(), 50);
  // Pi is filed as 180 degrees and comes back as exactly the same double. Other angles may differ
  // in their last digits, which the angle test at the end allows for.
  EXPECT_EQ(reader.rdAngle(), std::numbers::pi);
  EXPECT_EQ(reader.nextItem(), 10);
  EXPECT_EQ(reader.rdPoint2d(), PzGePoint2d(1.0 / 3.0, -2.0));
  EXPECT_EQ(reader.nextItem(), 11);
  PzGePoint3d point = reader.rdPoint3d();
  EXPECT_EQ(point, PzGePoint3d(1e300, 0.1, 0.0));
  // A plain comparison treats -0.0 and 0.0 as equal, so the line before would pass even if the
  // sign were lost.
  EXPECT_TRUE(std::signbit(point.z));
  EXPECT_EQ(reader.nextItem(), 210);
  EXPECT_EQ(reader.rdVector3d(), PzGeVector3d(0.6, 0.8, 0.0));
  EXPECT_EQ(reader.nextItem(), 5);
  EXPECT_EQ(reader.rdHandle(), PzDbHandle(0xFEDCBA9876543210ULL));
  EXPECT_EQ(reader.nextItem(), 330);
  EXPECT_EQ(reader.rdObjectId(), m_objectId);
  EXPECT_EQ(reader.nextItem(), 340);
  EXPECT_EQ(reader.rdObjectId(), PzDbObjectId());
  // There is no nextItem call before this one: rdResBuf moves to the next item by itself. Calling
  // both would skip the binary chunk.
  PzSmartPtr<PzResBuf> binary = reader.rdResBuf();
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->restype(), 310);
  EXPECT_EQ(binary->getBinary(), chunk);
  EXPECT_EQ(reader.nextItem(), -1);
  EXPECT_TRUE(reader.atEOF());
  EXPECT_EQ(reader.filerStatus(), Pzen::eOk);
}

TEST_F(AsciiDxfFiler, ResultBuffersRoundTrip) {
  PzSmartPtr<PzResBuf> binary = PzResBuf::newRb(1004);
  binary->setBinary({1, 2, 3});
  // The buffers are kept in an array because it is walked twice, first to write them and then to
  // compare each with what was read in the same order.
  const PzSmartPtr<PzResBuf> buffers[] = {
      PzResBuf::newRb(1000, L"text ^ with\ncontrol"),
      PzResBuf::newRb(1001, L"APP"),
      PzResBuf::newRb(1070, std::int16_t{-7}),
      PzResBuf::newRb(1071, std::int32_t{-70000}),
      PzResBuf::newRb(1040, 1.0 / 7.0),
      PzResBuf::newRb(1010, PzGePoint3d(1, 2, 3)),
      PzResBuf::newRb(1005, PzDbHandle(0x10)),
      PzResBuf::newRb(290, true),
      PzResBuf::newRb(160, std::int64_t{-5}),
      PzResBuf::newRb(340, m_objectId),
      binary,
  };
  PzDbAsciiDxfFiler writer(&m_db);
  for (const PzSmartPtr<PzResBuf>& rb : buffers)
    writer.wrResBuf(rb.get());
  PzDbAsciiDxfFiler reader(writer.text(), &m_db);
  // Nothing tells the reader what to expect; it chooses each buffer's kind from the code alone. A
  // buffer whose value did not suit its code could not come back equal.
  for (const PzSmartPtr<PzResBuf>& rb : buffers) {
    SCOPED_TRACE(rb->restype());
    PzSmartPtr<PzResBuf> read = reader.rdResBuf();
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEqualTo(rb.get()));
  }
  // Running out of items answers a null buffer and leaves the status at eOk, so a null answer by
  // itself is not an error.
  EXPECT_FALSE(reader.rdResBuf());
  EXPECT_EQ(reader.filerStatus(), Pzen::eOk);
}

// ---------------------------------------------------------------------------
// Reading items

TEST_F(AsciiDxfFiler, RdResBufTakesTheNextItemByItsCodesKind) {
  std::string handle = objectHandleText();
  // The expected value is typed, for example std::int16_t{12} for code 70, because the row checks
  // which kind the code selects as well as the number.
  struct Case {
    const char* name;
    std::string text;
    PzDbDatabase* db;
    int type;
    PzResBuf::Value value;
  };
  // A code that belongs to no kind, here 1090, is read as text. An id code gives an id when there
  // is a drawing, a null one if the handle is unknown, and gives the bare handle when there is
  // none. Code 50 keeps the filed number, -1000, while rdAngle would turn it into radians. A point
  // without z gets z 0.
  const Case cases[] = {
      {"text", "1\n  a b \n", &m_db, 1, PzString(L"  a b ")},
      {"layer name", "8\n0\n", &m_db, 8, PzString(L"0")},
      {"bool", "290\n1\n", &m_db, 290, true},
      {"int8", "280\n-3\n", &m_db, 280, std::int8_t{-3}},
      {"int16", "70\n12\n", &m_db, 70, std::int16_t{12}},
      {"int32", "90\n-100000\n", &m_db, 90, std::int32_t{-100000}},
      {"int64", "160\n9223372036854775807\n", &m_db, 160, std::numeric_limits<std::int64_t>::max()},
      {"double", "40\n2.5\n", &m_db, 40, 2.5},
      {"angle", "50\n-1e3\n", &m_db, 50, -1000.0},
      {"3D point", "10\n1\n20\n2\n30\n3\n", &m_db, 10, PzGePoint3d(1, 2, 3)},
      {"2D point", "10\n1\n20\n2\n", &m_db, 10, PzGePoint3d(1, 2, 0)},
      {"handle", "5\n1af\n", &m_db, 5, PzDbHandle(0x1AF)},
      {"binary", "310\n00ff\n", &m_db, 310, std::vector<std::uint8_t>{0x00, 0xFF}},
      {"id", "330\n" + handle + "\n", &m_db, 330, m_objectId},
      {"unknown handle as null id", "340\nFFFFFF\n", &m_db, 340, PzDbObjectId()},
      {"id without a drawing", "360\n" + handle + "\n", nullptr, 360,
       PzDbHandle(m_objectId.handle())},
      {"code of no kind as text", "1090\n12\n", &m_db, 1090, PzString(L"12")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The item added at the end shows that the buffer took only its own lines: the next code must
    // be 0. For the 2D point it also gives the filer something other than a z to stop at.
    PzDbAsciiDxfFiler filer(c.text + "0\nEOF\n", c.db);
    PzSmartPtr<PzResBuf> rb = filer.rdResBuf();
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->restype(), c.type);
    EXPECT_EQ(rb->value(), c.value);
    EXPECT_EQ(filer.currentCode(), c.type);
    EXPECT_EQ(filer.nextItem(), 0);
    // The EOF item was taken by the nextItem call above, so rdResBuf looks past it and finds no
    // more items.
    EXPECT_FALSE(filer.rdResBuf());
    EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  }
}

TEST_F(AsciiDxfFiler, PointItemsFoldTheirYAndZ) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> codes;
    PzGePoint3d first;
  };
  // A y belongs to the point if its code is the point's plus 10, a z if its code is plus 20 and a
  // y came before it. So 10, 20, 30 is one item, 10, 30 is two, and 10, 21 is two. The codes 40,
  // 50, 60 are spaced the same way but stay apart, because 40 is not a point code.
  const Case cases[] = {
      {"3D point", "10\n1\n20\n2\n30\n3\n", {10}, PzGePoint3d(1, 2, 3)},
      {"2D point then another item", "10\n1\n20\n2\n40\n5\n", {10, 40}, PzGePoint3d(1, 2, 0)},
      {"x alone", "10\n1\n40\n5\n", {10, 40}, PzGePoint3d(1, 0, 0)},
      {"z without y is an item of its own", "10\n1\n30\n3\n", {10, 30}, PzGePoint3d(1, 0, 0)},
      {"y of another point", "10\n1\n21\n2\n", {10, 21}, PzGePoint3d(1, 0, 0)},
      {"extended data point", "1011\n1\n1021\n2\n1031\n3\n", {1011}, PzGePoint3d(1, 2, 3)},
      {"normal", "210\n0\n220\n0\n230\n1\n", {210}, PzGePoint3d(0, 0, 1)},
      {"two points in a row",
       "10\n1\n20\n2\n30\n3\n11\n4\n21\n5\n31\n6\n",
       {10, 11},
       PzGePoint3d(1, 2, 3)},
      {"reals are not folded", "40\n1\n50\n2\n60\n3\n", {40, 50, 60}, PzGePoint3d(1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbAsciiDxfFiler filer(c.text, nullptr);
    ASSERT_EQ(filer.nextItem(), c.codes.front());
    EXPECT_EQ(filer.rdPoint3d(), c.first);
    // codesOf starts with the item after the current one, so the first item is given back to
    // appear in its list.
    filer.pushBackItem();
    EXPECT_EQ(codesOf(filer), c.codes);
    EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  }

  // The second nextItem has to pass the whole first point, y and z lines included. The read then
  // uses the item that is current, not the first point of the text.
  PzDbAsciiDxfFiler filer("10\n1\n20\n2\n30\n3\n11\n4\n21\n5\n31\n6\n", nullptr);
  filer.nextItem();
  filer.nextItem();
  EXPECT_EQ(filer.rdPoint3d(), PzGePoint3d(4, 5, 6));
}

TEST_F(AsciiDxfFiler, PushBackGivesTheItemAgain) {
  PzDbAsciiDxfFiler filer("0\nOBJECT\n5\nA\n8\nLayer\n", nullptr);
  EXPECT_EQ(filer.currentCode(), -1);
  filer.pushBackItem(); // nothing read yet: nothing to give back
  EXPECT_EQ(filer.nextItem(), 0);
  EXPECT_EQ(filer.nextItem(), 5);
  // Giving back the 5 makes the item before it current again, so its value can be read once more
  // without another nextItem.
  filer.pushBackItem();
  EXPECT_EQ(filer.currentCode(), 0);
  EXPECT_EQ(filer.rdString(), L"OBJECT");
  EXPECT_EQ(filer.nextItem(), 5);
  EXPECT_EQ(filer.rdHandle(), PzDbHandle(0xA));

  // More than one item back.
  EXPECT_EQ(filer.nextItem(), 8);
  // Two steps back from the third item leave the first one current, so the following nextItem
  // calls answer 5 and then 8 again.
  filer.pushBackItem();
  filer.pushBackItem();
  EXPECT_EQ(filer.nextItem(), 5);
  EXPECT_EQ(filer.nextItem(), 8);
  EXPECT_EQ(filer.rdString(), L"Layer");

  // The end is not an item.
  EXPECT_EQ(filer.nextItem(), -1);
  EXPECT_EQ(filer.currentCode(), -1);
  // With the end reached there is no current item to give back, so this does not make the 8 come
  // round again.
  filer.pushBackItem();
  EXPECT_EQ(filer.nextItem(), -1);
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
}

TEST_F(AsciiDxfFiler, AtSubclassDataTakesOnlyItsMarker) {
  PzDbAsciiDxfFiler filer("100\nAcDbEntity\n8\n0\n", nullptr);
  // The name has to match in full and in case. A failed match moves nothing, so a caller can try
  // several class names in turn against the same marker.
  EXPECT_FALSE(filer.atSubclassData(L"AcDbCircle"));
  EXPECT_FALSE(filer.atSubclassData(L"acdbentity"));
  EXPECT_FALSE(filer.atSubclassData(L"AcDbEntit"));
  EXPECT_EQ(filer.currentCode(), -1);
  EXPECT_TRUE(filer.atSubclassData(L"AcDbEntity"));
  EXPECT_EQ(filer.currentCode(), 100);
  // The first match used up the marker and the next item is the 8, so a second call fails and
  // leaves the marker as the current item.
  EXPECT_FALSE(filer.atSubclassData(L"AcDbEntity"));
  EXPECT_EQ(filer.currentCode(), 100);
  EXPECT_EQ(filer.nextItem(), 8);
  // Asking at the end of the text answers false and is no error, as the status below shows.
  EXPECT_FALSE(filer.atSubclassData(L"AcDbEntity"));
  EXPECT_EQ(filer.nextItem(), -1);
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);

  // The same words under code 1 are ordinary text: the code decides what a marker is. The item
  // stays available to nextItem.
  PzDbAsciiDxfFiler text("1\nAcDbEntity\n", nullptr);
  EXPECT_FALSE(text.atSubclassData(L"AcDbEntity"));
  EXPECT_EQ(text.nextItem(), 1);
}

TEST_F(AsciiDxfFiler, EndOfObjectPeeksAtTheNextItem) {
  struct Case {
    const char* name;
    std::string text;
    bool atEnd;
    bool atEOF;
  };
  // An object's data ends before code 0, 100 or 1001, and also where no item follows. Code 1000
  // does not end it, although it belongs to extended data. A syntax error counts as an end too, so
  // a loop that reads fields until atEndOfObject stops on broken text and has to look at the
  // status to know why.
  const Case cases[] = {
      {"subclass marker", "8\n0\n100\nAcDbX\n", true, false},
      {"next object", "8\n0\n0\nLINE\n", true, false},
      {"extended data", "8\n0\n1001\nAPP\n", true, false},
      {"no more items", "8\n0\n", true, true},
      {"a field", "8\n0\n62\n1\n", false, false},
      {"extended data item", "8\n0\n1000\nx\n", false, false},
      {"syntax error", "8\n0\nx\n", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbAsciiDxfFiler filer(c.text, nullptr);
    // The first item is taken so that the peeks have a current item they could disturb.
    EXPECT_EQ(filer.nextItem(), 8);
    EXPECT_EQ(filer.atEndOfObject(), c.atEnd);
    EXPECT_EQ(filer.atSubclassEnd(), c.atEnd);
    EXPECT_EQ(filer.atEOF(), c.atEOF);
    // Peeking leaves the current item as it was.
    EXPECT_EQ(filer.currentCode(), 8);
  }
}

TEST_F(AsciiDxfFiler, ReadsCrLfLinesAndLooseCodeLines) {
  // Spaces around a code are ignored and so are those around an integer value, but spaces in a
  // text value belong to it. The carriage return before each line break belongs to neither and
  // must not show up in "  spaced value  ".
  PzDbAsciiDxfFiler filer("  0\r\nSECTION\r\n2 \r\n  spaced value  \r\n 10\r\n1.5\r\n20\r\n-2\r\n"
                          "70\r\n     7\r\n",
                          nullptr);
  EXPECT_EQ(filer.nextItem(), 0);
  EXPECT_EQ(filer.rdString(), L"SECTION");
  EXPECT_EQ(filer.nextItem(), 2);
  EXPECT_EQ(filer.rdString(), L"  spaced value  ");
  EXPECT_EQ(filer.nextItem(), 10);
  EXPECT_EQ(filer.rdPoint2d(), PzGePoint2d(1.5, -2));
  EXPECT_EQ(filer.nextItem(), 70);
  EXPECT_EQ(filer.rdInt16(), 7);
  EXPECT_EQ(filer.nextItem(), -1);
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);

  // The last value line may end with the text itself. It counts as a line even without a break.
  PzDbAsciiDxfFiler noFinalBreak("0\nEOF", nullptr);
  EXPECT_EQ(noFinalBreak.nextItem(), 0);
  EXPECT_EQ(noFinalBreak.rdString(), L"EOF");
  EXPECT_EQ(noFinalBreak.nextItem(), -1);
  EXPECT_EQ(noFinalBreak.filerStatus(), Pzen::eOk);
}

// Every value here is filed under code 1, a text code, and still reads as a number or handle: the
// rd method called decides the conversion, and the code is not checked against it.
TEST_F(AsciiDxfFiler, ValuesOfEveryForm) {
  struct Case {
    const char* name;
    const char* value;
    std::function<bool(PzDbAsciiDxfFiler&)> readsExpected;
  };
  // Integers are accepted over the signed and the unsigned range of their size and keep their
  // bits: 65535 read as int16 is -1, and -1 read as uint32 is 4294967295. Any integer but 0 is
  // true. A caret before a lower-case letter or at the end of the line is not an escape and stays
  // in the text.
  const Case cases[] = {
      {"int16 of its unsigned range", "65535", [](auto& f) { return f.rdInt16() == -1; }},
      {"int8 of its unsigned range", "255", [](auto& f) { return f.rdInt8() == -1; }},
      {"uint32 of its signed range", "-1", [](auto& f) { return f.rdUInt32() == 4294967295u; }},
      {"int32 of its unsigned range", "4294967295", [](auto& f) { return f.rdInt32() == -1; }},
      {"bool of any integer", "2", [](auto& f) { return f.rdBool(); }},
      {"integer with spaces", "  -12  ", [](auto& f) { return f.rdInt32() == -12; }},
      {"double without leading digit", ".5", [](auto& f) { return f.rdDouble() == 0.5; }},
      {"double with exponent", "-2.5E-3", [](auto& f) { return f.rdDouble() == -2.5e-3; }},
      {"double of an integer", "7", [](auto& f) { return f.rdDouble() == 7.0; }},
      {"infinity", "inf", [](auto& f) { return std::isinf(f.rdDouble()); }},
      {"lower-case handle", "abc", [](auto& f) { return f.rdHandle() == PzDbHandle(0xABC); }},
      {"handle with leading zeros", "000000000000000A",
       [](auto& f) { return f.rdHandle() == PzDbHandle(0xA); }},
      {"caret not escaping", "^a^", [](auto& f) { return f.rdString() == L"^a^"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbAsciiDxfFiler filer(std::string("1\n") + c.value + "\n", nullptr);
    ASSERT_EQ(filer.nextItem(), 1);
    EXPECT_TRUE(c.readsExpected(filer));
    EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  }
}

TEST_F(AsciiDxfFiler, IdsResolveInTheFilersDrawing) {
  std::string handle = objectHandleText();
  struct Case {
    const char* name;
    std::string value;
    PzDbDatabase* db;
    PzDbObjectId id;
  };
  // A handle is looked up by its number, so leading zeros make no difference. An unknown handle, 0
  // and a filer without a drawing all give a null id with the status still eOk; a null id
  // therefore does not show that the text was bad.
  const Case cases[] = {
      {"object of the drawing", handle, &m_db, m_objectId},
      {"handle with a leading zero", "0" + handle, &m_db, m_objectId},
      {"unknown handle", "FFFFFFFF", &m_db, PzDbObjectId()},
      {"handle 0", "0", &m_db, PzDbObjectId()},
      {"no drawing", handle, nullptr, PzDbObjectId()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbAsciiDxfFiler filer("330\n" + c.value + "\n", c.db);
    ASSERT_EQ(filer.nextItem(), 330);
    EXPECT_EQ(filer.rdObjectId(), c.id);
    EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  }
}

// ---------------------------------------------------------------------------
// Malformed text and bad values

TEST(AsciiDxfFilerMalformed, SyntaxErrorsEndTheItems) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> codes; // the items before the error
    Pzen::ErrorStatus status;
  };
  // Lines come in pairs, and a code without a value line is an error even when a break follows it:
  // "2\n" at the end is a code with nothing after it. An empty line is a valid value but not a
  // valid code, which is why a blank line after EOF fails. In a point cut short the 10 is still
  // answered, and the error shows when the filer goes on. Lone carriage returns do not end lines,
  // so that text is one long code line.
  const Case cases[] = {
      {"empty text", "", {}, Pzen::eOk},
      {"well formed", "0\nSECTION\n0\nEOF\n", {0, 0}, Pzen::eOk},
      {"missing value line", "0\nSECTION\n2", {0}, Pzen::eBadDxfData},
      {"missing value after a break", "0\nSECTION\n2\n", {0}, Pzen::eBadDxfData},
      {"code line not an integer", "0\nSECTION\nabc\nx\n0\nEOF\n", {0}, Pzen::eBadDxfData},
      {"code with trailing garbage", "10x\n1\n", {}, Pzen::eBadDxfData},
      {"real code", "1.0\nx\n", {}, Pzen::eBadDxfData},
      {"empty code line", "\nx\n", {}, Pzen::eBadDxfData},
      {"blank line after the end", "0\nEOF\n\n", {0}, Pzen::eBadDxfData},
      {"negative code", "-1\nx\n", {}, Pzen::eBadDxfData},
      {"code beyond int", "99999999999\nx\n", {}, Pzen::eBadDxfData},
      {"truncated inside a point", "10\n1\n20\n", {10}, Pzen::eBadDxfData},
      {"truncated before a point's z", "10\n1\n20\n2\n30", {10}, Pzen::eBadDxfData},
      {"bad code after a point", "10\n1\n20\n2\nq\n3\n", {10}, Pzen::eBadDxfData},
      {"lone carriage returns", "0\rSECTION\r", {}, Pzen::eBadDxfData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbAsciiDxfFiler filer(c.text, nullptr);
    // The items are walked before the status is checked, since an error is met only when reading
    // reaches it.
    EXPECT_EQ(codesOf(filer), c.codes);
    EXPECT_EQ(filer.filerStatus(), c.status);
    EXPECT_TRUE(filer.atEOF());
    // Once ended, the filer stays ended: asking again does not skip the bad line and go on behind
    // it.
    EXPECT_EQ(filer.nextItem(), -1);
    EXPECT_FALSE(filer.rdResBuf());
  }
}

TEST(AsciiDxfFilerMalformed, BadValuesSetBadDxfDataAndAnswerDefaults) {
  struct Case {
    const char* name;
    std::string text;
    std::function<bool(PzDbAsciiDxfFiler&)> readsDefault;
  };
  // The numeric rows sit just outside what is accepted: int16 takes -32768 to 65535, so 65536
  // fails; int8 takes -128 to 255, so 256 and -129 fail. An int64 has no unsigned allowance and
  // 9223372036854775808 fails. One bad coordinate makes the whole point zero, so a caller never
  // gets a mix of read and default values. Handles are bare hex digits of at most 64 bits, without
  // sign or 0x.
  const Case cases[] = {
      {"int16 of text", "70\nabc\n", [](auto& f) { return f.rdInt16() == 0; }},
      {"int16 with trailing garbage", "70\n12abc\n", [](auto& f) { return f.rdInt16() == 0; }},
      {"int16 of a real", "70\n1.0\n", [](auto& f) { return f.rdInt16() == 0; }},
      {"int16 with a plus", "70\n+1\n", [](auto& f) { return f.rdInt16() == 0; }},
      {"int16 out of range", "70\n65536\n", [](auto& f) { return f.rdInt16() == 0; }},
      {"int8 out of range", "280\n256\n", [](auto& f) { return f.rdInt8() == 0; }},
      {"int8 below range", "280\n-129\n", [](auto& f) { return f.rdInt8() == 0; }},
      {"int32 out of range", "90\n4294967296\n", [](auto& f) { return f.rdInt32() == 0; }},
      {"uint32 below range", "90\n-2147483649\n", [](auto& f) { return f.rdUInt32() == 0; }},
      {"int64 out of range", "160\n9223372036854775808\n",
       [](auto& f) { return f.rdInt64() == 0; }},
      {"empty integer", "70\n\n", [](auto& f) { return f.rdInt32() == 0; }},
      {"bool of text", "290\nyes\n", [](auto& f) { return !f.rdBool(); }},
      {"double of text", "40\nabc\n", [](auto& f) { return f.rdDouble() == 0.0; }},
      {"double with two points", "40\n1.5.2\n", [](auto& f) { return f.rdDouble() == 0.0; }},
      {"double with a comma", "40\n1,5\n", [](auto& f) { return f.rdDouble() == 0.0; }},
      {"double out of range", "40\n1e400\n", [](auto& f) { return f.rdDouble() == 0.0; }},
      {"empty double", "40\n\n", [](auto& f) { return f.rdDouble() == 0.0; }},
      {"point with a bad x", "10\nx\n20\n2\n30\n3\n",
       [](auto& f) { return f.rdPoint3d() == PzGePoint3d::kOrigin; }},
      {"point with a bad y", "10\n1\n20\nq\n30\n3\n",
       [](auto& f) { return f.rdPoint3d() == PzGePoint3d::kOrigin; }},
      {"point with a bad z", "10\n1\n20\n2\n30\n\n",
       [](auto& f) { return f.rdVector3d() == PzGeVector3d(); }},
      {"2D point with a bad y", "10\n1\n20\n2x\n",
       [](auto& f) { return f.rdPoint2d() == PzGePoint2d(); }},
      {"handle not hex", "5\nXYZ\n", [](auto& f) { return f.rdHandle().isNull(); }},
      {"handle with 0x", "5\n0x1F\n", [](auto& f) { return f.rdHandle().isNull(); }},
      {"negative handle", "5\n-1\n", [](auto& f) { return f.rdHandle().isNull(); }},
      {"handle beyond 64 bits", "5\n1FFFFFFFFFFFFFFFF\n",
       [](auto& f) { return f.rdHandle().isNull(); }},
      {"empty handle", "5\n\n", [](auto& f) { return f.rdHandle().isNull(); }},
      {"id not hex", "330\nG\n", [](auto& f) { return f.rdObjectId().isNull(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A further item follows the bad value, so the -1 expected below comes from the error and not
    // from the text running out.
    PzDbAsciiDxfFiler filer(c.text + "0\nEOF\n", nullptr);
    // Moving to the item succeeds: the value is converted only when it is read, and only then is
    // the error set.
    ASSERT_GE(filer.nextItem(), 0);
    EXPECT_TRUE(c.readsDefault(filer));
    EXPECT_EQ(filer.filerStatus(), Pzen::eBadDxfData);
    // The error holds: reads answer defaults and the items end.
    EXPECT_EQ(filer.rdString(), PzString());
    EXPECT_TRUE(filer.atEOF());
    EXPECT_TRUE(filer.atEndOfObject());
    EXPECT_EQ(filer.nextItem(), -1);
  }
}

TEST(AsciiDxfFilerMalformed, RdResBufOfABadValueAnswersNull) {
  // The bytes of a chunk need two hex digits each, so the three digits ABC are as bad as ZZ. The
  // last but one is an id code, whose value must be hex even though this filer has no drawing to
  // look it up in.
  const char* texts[] = {
      "70\nx\n",   "40\n--1\n", "10\n1\n20\ny\n", "310\nABC\n",
      "310\nZZ\n", "5\nQ\n",    "340\n-\n",       "290\nno\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    PzDbAsciiDxfFiler filer(text, nullptr);
    // The answer is null and not a buffer with a default value, unlike the rd methods, which
    // answer 0 or an empty value. Loops over rdResBuf thus stop at the first bad value.
    EXPECT_FALSE(filer.rdResBuf());
    EXPECT_EQ(filer.filerStatus(), Pzen::eBadDxfData);
  }
}

TEST(AsciiDxfFilerMalformed, ReadWithoutACurrentItemIsAFilerError) {
  PzDbAsciiDxfFiler before("70\n1\n", nullptr);
  // Reading before the first nextItem is a mistake of the caller and not of the text, so it has
  // its own status. It holds like any other error: the good item 70 is no longer given out.
  EXPECT_EQ(before.rdInt16(), 0);
  EXPECT_EQ(before.filerStatus(), Pzen::eFilerError);
  EXPECT_EQ(before.nextItem(), -1);

  PzDbAsciiDxfFiler after("70\n1\n", nullptr);
  EXPECT_EQ(after.nextItem(), 70);
  // Reaching the end leaves no current item but is not yet an error. Only the read that follows
  // makes it one; it does not fall back on the last item's value.
  EXPECT_EQ(after.nextItem(), -1);
  EXPECT_EQ(after.filerStatus(), Pzen::eOk);
  EXPECT_EQ(after.rdString(), PzString());
  EXPECT_EQ(after.filerStatus(), Pzen::eFilerError);

  // A filer made for writing has no text to read and behaves like one at its end, without an
  // error.
  PzDbAsciiDxfFiler writer;
  EXPECT_EQ(writer.nextItem(), -1);
  EXPECT_TRUE(writer.atEOF());
  EXPECT_EQ(writer.filerStatus(), Pzen::eOk);
}

// ---------------------------------------------------------------------------
// Whole texts

// Texts of several objects read through to their end without an error.
TEST_F(AsciiDxfFiler, WholeTextsReadThrough) {
  struct Seed {
    const char* name;
    std::function<void(PzDbAsciiDxfFiler&)> write;
  };
  PzDbObjectId id = m_objectId;
  // The dictionary is a second object that is sure to exist in the drawing, so the references to
  // it resolve as well.
  PzDbObjectId dictionary = m_db.namedObjectsDictionaryId();
  auto object = [id, dictionary](PzDbAsciiDxfFiler& f) {
    // Code 0 opens the object and has to come first, so that putting two of these after each other
    // gives two separate objects.
    f.wrString(0, L"OBJECT");
    f.wrObjectId(5, id);
    f.wrString(102, L"{ACAD_REACTORS");
    f.wrObjectId(330, dictionary);
    f.wrString(102, L"}");
    f.wrObjectId(330, dictionary);
    f.wrSubclassMarker(L"AcDbEntity");
    f.wrString(8, L"Layer \u00f6");
    f.wrInt16(62, 256);
    f.wrSubclassMarker(L"AcDbThing");
    f.wrPoint3d(10, PzGePoint3d(1.5, -2, 3e10));
    f.wrPoint2d(11, PzGePoint2d(0.1, 0.2));
    f.wrVector3d(210, PzGeVector3d(0, 0, 1));
    f.wrDouble(40, 1.0 / 3.0);
    f.wrAngle(50, 1.5707963267948966);
    f.wrInt8(280, 1);
    f.wrBool(290, true);
    f.wrInt32(90, -5);
    f.wrUInt32(91, 4000000000u);
    f.wrInt64(160, 1LL << 40);
    f.wrHandle(320, PzDbHandle(0x2A));
    f.wrObjectId(340, id);
    f.wrObjectId(360, PzDbObjectId());
    f.wrBinaryChunk(310, {0xDE, 0xAD, 0xBE, 0xEF});
    f.wrString(1, L"line\nbreak ^ caret");
  };
  auto xdata = [](PzDbAsciiDxfFiler& f) {
    // The extended data starts with the 1001 item and follows the object's own fields. The 1002
    // items hold a pair of braces and are filed as plain text.
    f.wrString(1001, L"ACAD");
    f.wrString(1000, L"value");
    f.wrString(1002, L"{");
    f.wrInt16(1070, 3);
    f.wrInt32(1071, 70000);
    f.wrDouble(1040, 2.5);
    f.wrPoint3d(1010, PzGePoint3d(1, 2, 3));
    f.wrHandle(1005, PzDbHandle(1));
    f.wrBinaryChunk(1004, {1, 2});
    f.wrString(1002, L"}");
  };
  const Seed seeds[] = {
      {"object", object},
      {"object_with_xdata",
       [&](PzDbAsciiDxfFiler& f) {
         object(f);
         xdata(f);
       }},
      {"two_objects",
       [&](PzDbAsciiDxfFiler& f) {
         object(f);
         object(f);
         // The closing item is a code 0 like the start of an object, so the second object ends at
         // an item and not at the end of the text.
         f.wrString(0, L"EOF");
       }},
  };
  auto crlf = [](const std::string& text) {
    std::string out;
    // Changing every line break is right only because breaks inside values are already escaped as
    // ^J. The text "line\nbreak ^ caret" therefore stays on one line in both forms.
    for (char c : text)
      out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  for (const Seed& seed : seeds) {
    PzDbAsciiDxfFiler writer(&m_db);
    seed.write(writer);
    const std::pair<std::string, std::string> forms[] = {
        {seed.name, writer.text()},
        {std::string(seed.name) + "_crlf", crlf(writer.text())},
    };
    for (const auto& [name, text] : forms) {
      SCOPED_TRACE(name);
      PzDbAsciiDxfFiler reader(text, &m_db);
      // The loop stops at a null buffer, which both the end and an error give, so the status check
      // after it is what proves that the whole text was read. Null ids pass the check inside: they
      // are filed as 0 and come back as a buffer that has a value.
      while (PzSmartPtr<PzResBuf> rb = reader.rdResBuf())
        EXPECT_TRUE(rb->hasValue());
      EXPECT_EQ(reader.filerStatus(), Pzen::eOk);
    }
  }
}

} // namespace

// Angles are filed in degrees; reading gives radians that are written as
// the same degrees again, so a text read and written again is the same.
TEST_F(AsciiDxfFiler, AnglesReadBackTheRadiansTheyWereWrittenFrom) {
  // The list includes a negative angle and some larger than a full turn, which must come back as
  // they are and not be brought into the range of one turn.
  const double angles[] = {0.0,  0.1, 0.5,  1.0,    std::numbers::pi / 3.0, std::numbers::pi,
                           -2.5, 6.2, 1e-9, 123.456};
  for (double angle : angles) {
    SCOPED_TRACE(angle);
    PzDbAsciiDxfFiler writer;
    writer.wrAngle(50, angle);
    PzDbAsciiDxfFiler reader(writer.text(), nullptr);
    ASSERT_EQ(reader.nextItem(), 50);
    const double read = reader.rdAngle();
    // Going to degrees and back may round the last digits. The allowed difference is 1e-15 up to a
    // size of 1 and grows with the angle above it, to about 1.2e-13 for 123.456.
    EXPECT_NEAR(read, angle, 1e-15 * std::max(1.0, std::fabs(angle)));
    PzDbAsciiDxfFiler again;
    again.wrAngle(50, read);
    // The radians may have moved a little, but the text must not: otherwise a drawing read and
    // saved again and again would slowly change its angles.
    EXPECT_EQ(again.text(), writer.text());
  }
  // This value is given by hand, so that a writer and reader making the same mistake in their
  // conversions could not hide it from each other.
  PzDbAsciiDxfFiler degrees("50\n90\n", nullptr);
  ASSERT_EQ(degrees.nextItem(), 50);
  EXPECT_DOUBLE_EQ(degrees.rdAngle(), std::numbers::pi / 2.0);
}

TEST_F(AsciiDxfFiler, CurrentLineNamesTheGroupCodeLineOrWhereTextBroke) {
  PzDbAsciiDxfFiler reader("0\nLINE\n10\n1\n20\n2\n8\n0\nxx\n", nullptr);
  EXPECT_EQ(reader.currentLine(), 0);
  EXPECT_EQ(reader.nextItem(), 0);
  EXPECT_EQ(reader.currentLine(), 1);
  EXPECT_EQ(reader.nextItem(), 10);
  EXPECT_EQ(reader.currentLine(), 3);
  EXPECT_EQ(reader.nextItem(), 8);
  EXPECT_EQ(reader.currentLine(), 7);
  EXPECT_EQ(reader.nextItem(), -1);
  EXPECT_EQ(reader.filerStatus(), Pzen::eBadDxfData);
  // After an error the line is that of the broken code and not of the last good item, so a message
  // can point to the place in the text.
  EXPECT_EQ(reader.currentLine(), 9);
}
