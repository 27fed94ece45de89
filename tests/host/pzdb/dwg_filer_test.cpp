// The memory DWG filer: every item kind through every filer type, the
// drawing-file filer's id stream, reads of the wrong kind or past the end,
// malformed bytes, ids resolved in the filer's drawing, the filer attributes,
// and whole streams of every kind read back from their bytes.
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// For rules that hold whatever the filer type. Where kFileFiler differs, in its id stream and its
// persistent mode, the tests name it.
const PzDb::FilerType kEveryFilerType[] = {
    PzDb::kFileFiler,    PzDb::kCopyFiler,        PzDb::kUndoFiler,      PzDb::kBagFiler,
    PzDb::kIdXlateFiler, PzDb::kPageFiler,        PzDb::kDeepCloneFiler, PzDb::kIdFiler,
    PzDb::kPurgeFiler,   PzDb::kWblockCloneFiler,
};

// Labels a failure with the number of the enumerator, since no text for it is at hand.
std::string typeName(PzDb::FilerType type) {
  return "filer type " + std::to_string(type);
}

// One value of every item kind. write() files them in the order of the
// filer's interface, the order the dwg_stream_fuzz target reads them in.
struct EveryKind {
  // The defaults below are a test set of their own: a filed zero, empty text or null id must read
  // back with status eOk, although a failed read returns the same values.
  std::int8_t int8 = 0;
  std::int16_t int16 = 0;
  std::int32_t int32 = 0;
  std::int64_t int64 = 0;
  std::uint8_t uint8 = 0;
  std::uint32_t uint32 = 0;
  bool boolean = false;
  double real = 0.0;
  PzGePoint2d point2d;
  PzGePoint3d point3d;
  PzGeVector3d vector3d;
  PzString text;
  PzDbHandle handle;
  // Kept as an integer because rdAddress returns one. It is compared and never followed, so it
  // need not point at anything.
  std::uintptr_t address = 0;
  std::vector<std::uint8_t> bytes;
  // One id for each kind of reference. The kinds are filed as different items, so an id has to be
  // read with the call that matches its write.
  PzDbObjectId hardOwner, hardPointer, softOwner, softPointer;

  void write(PzDbDwgFiler& filer) const {
    filer.wrInt8(int8);
    filer.wrInt16(int16);
    filer.wrInt32(int32);
    filer.wrInt64(int64);
    filer.wrUInt8(uint8);
    filer.wrUInt32(uint32);
    filer.wrBool(boolean);
    filer.wrDouble(real);
    filer.wrPoint2d(point2d);
    filer.wrPoint3d(point3d);
    filer.wrVector3d(vector3d);
    filer.wrString(text);
    filer.wrHandle(handle);
    filer.wrAddress(reinterpret_cast<const void*>(address));
    filer.wrBytes(bytes);
    filer.wrHardOwnershipId(hardOwner);
    filer.wrHardPointerId(hardPointer);
    filer.wrSoftOwnershipId(softOwner);
    filer.wrSoftPointerId(softPointer);
  }

  // Reads must come in the order of write(), since an item read as another kind is an error that
  // spoils all the reads after it.
  void expectRead(PzDbDwgFiler& filer) const {
    EXPECT_EQ(filer.rdInt8(), int8);
    EXPECT_EQ(filer.rdInt16(), int16);
    EXPECT_EQ(filer.rdInt32(), int32);
    EXPECT_EQ(filer.rdInt64(), int64);
    EXPECT_EQ(filer.rdUInt8(), uint8);
    EXPECT_EQ(filer.rdUInt32(), uint32);
    EXPECT_EQ(filer.rdBool(), boolean);
    // Exact comparison, because the filer has to keep each bit of a double.
    EXPECT_EQ(filer.rdDouble(), real);
    EXPECT_EQ(filer.rdPoint2d(), point2d);
    EXPECT_EQ(filer.rdPoint3d(), point3d);
    EXPECT_EQ(filer.rdVector3d(), vector3d);
    EXPECT_EQ(filer.rdString(), text);
    EXPECT_EQ(filer.rdHandle(), handle);
    EXPECT_EQ(filer.rdAddress(), address);
    EXPECT_EQ(filer.rdBytes(), bytes);
    EXPECT_EQ(filer.rdHardOwnershipId(), hardOwner);
    EXPECT_EQ(filer.rdHardPointerId(), hardPointer);
    EXPECT_EQ(filer.rdSoftOwnershipId(), softOwner);
    EXPECT_EQ(filer.rdSoftPointerId(), softPointer);
    // One check at the end covers all the reads, as an error stays until a rewind. It also tells a
    // filed default from the default of a failed read.
    EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  }
};

// One kind of item: a write of a value other than the default, and a read
// that answers whether it got the default.
struct ItemKind {
  const char* name;
  // A std::function instead of a plain function pointer, because some of the entries capture an id
  // or the fixture.
  std::function<void(PzDbDwgFiler&)> write;
  // What write() files is never the default, so an answer of true means that the read got nothing.
  std::function<bool(PzDbDwgFiler&)> readsDefault;
};

// A drawing holding a plain object besides its own.
class MemoryDwgFiler : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so the tests can take a valid
  // m_objectId for granted.
  void SetUp() override {
    PzSmartPtr<PzDbObject> object = pzMakeCounted<PzDbObject>();
    ASSERT_EQ(m_db.addPzDbObject(m_objectId, object.get()), Pzen::eOk);
    // Ids are filed by handle. With a null handle this id would read back as a null id, and the
    // tests could not tell success from failure.
    ASSERT_FALSE(m_objectId.handle().isNull());
  }

  // Extremes and texts beyond ASCII.
  EveryKind extremes() const {
    EveryKind items;
    items.int8 = std::numeric_limits<std::int8_t>::min();
    items.int16 = std::numeric_limits<std::int16_t>::min();
    items.int32 = std::numeric_limits<std::int32_t>::min();
    items.int64 = std::numeric_limits<std::int64_t>::min();
    items.uint8 = 255;
    items.uint32 = std::numeric_limits<std::uint32_t>::max();
    items.boolean = true;
    // 0.1 has no exact binary form, so a detour through a shorter type would change it. The point
    // below adds 1e300, which is beyond the range of a float.
    items.real = 0.1;
    items.point2d = PzGePoint2d(1.5, -2.25);
    items.point3d = PzGePoint3d(1e300, -1e-300, 1.0 / 3.0);
    items.vector3d = PzGeVector3d(0.0, -1.0, 0.5);
    // The characters take two, three and four bytes in UTF-8, and the last one needs two units
    // where wchar_t has 16 bits.
    items.text = L"Bl\u00f6ck \u6570 \U0001F600";
    // The highest bit is set, so a handle cut to 32 bits or read as a signed number would differ.
    items.handle = PzDbHandle(0xFEDCBA9876543210ULL);
    items.address = 0x7FFF12345678u;
    // Holds a zero byte and the values on both sides of the sign bit, which would show if the
    // bytes were treated as text or as signed.
    items.bytes = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    items.hardOwner = m_objectId;
    items.hardPointer = m_db.namedObjectsDictionaryId();
    // A null id between real ones, to show that it takes up its place in the stream like the
    // others.
    items.softOwner = PzDbObjectId();
    items.softPointer = m_db.regAppTableId();
    return items;
  }

  // Builds the table anew on each call. The address entry captures the fixture, so the table must
  // not outlive it.
  std::vector<ItemKind> itemKinds() const {
    // A copy for the lambdas to capture by value, which spares them the fixture pointer.
    PzDbObjectId id = m_objectId;
    return {
        {"int8", [](PzDbDwgFiler& f) { f.wrInt8(-7); },
         [](PzDbDwgFiler& f) { return f.rdInt8() == 0; }},
        {"int16", [](PzDbDwgFiler& f) { f.wrInt16(-7); },
         [](PzDbDwgFiler& f) { return f.rdInt16() == 0; }},
        {"int32", [](PzDbDwgFiler& f) { f.wrInt32(-7); },
         [](PzDbDwgFiler& f) { return f.rdInt32() == 0; }},
        {"int64", [](PzDbDwgFiler& f) { f.wrInt64(-7); },
         [](PzDbDwgFiler& f) { return f.rdInt64() == 0; }},
        {"uint8", [](PzDbDwgFiler& f) { f.wrUInt8(7); },
         [](PzDbDwgFiler& f) { return f.rdUInt8() == 0; }},
        {"uint32", [](PzDbDwgFiler& f) { f.wrUInt32(7); },
         [](PzDbDwgFiler& f) { return f.rdUInt32() == 0; }},
        {"bool", [](PzDbDwgFiler& f) { f.wrBool(true); },
         [](PzDbDwgFiler& f) { return !f.rdBool(); }},
        {"double", [](PzDbDwgFiler& f) { f.wrDouble(2.5); },
         [](PzDbDwgFiler& f) { return f.rdDouble() == 0.0; }},
        {"point2d", [](PzDbDwgFiler& f) { f.wrPoint2d(PzGePoint2d(1, 2)); },
         [](PzDbDwgFiler& f) { return f.rdPoint2d() == PzGePoint2d(); }},
        {"point3d", [](PzDbDwgFiler& f) { f.wrPoint3d(PzGePoint3d(1, 2, 3)); },
         [](PzDbDwgFiler& f) { return f.rdPoint3d() == PzGePoint3d::kOrigin; }},
        {"vector3d", [](PzDbDwgFiler& f) { f.wrVector3d(PzGeVector3d(1, 2, 3)); },
         [](PzDbDwgFiler& f) { return f.rdVector3d() == PzGeVector3d(); }},
        {"string", [](PzDbDwgFiler& f) { f.wrString(L"abc"); },
         [](PzDbDwgFiler& f) { return f.rdString().isEmpty(); }},
        {"handle", [](PzDbDwgFiler& f) { f.wrHandle(PzDbHandle(0x2A)); },
         [](PzDbDwgFiler& f) { return f.rdHandle().isNull(); }},
        {"address", [this](PzDbDwgFiler& f) { f.wrAddress(&m_db); },
         [](PzDbDwgFiler& f) { return f.rdAddress() == 0; }},
        {"bytes",
         [](PzDbDwgFiler& f) {
           f.wrBytes({1, 2, 3});
         },
         [](PzDbDwgFiler& f) { return f.rdBytes().empty(); }},
        {"hard owner id", [id](PzDbDwgFiler& f) { f.wrHardOwnershipId(id); },
         [](PzDbDwgFiler& f) { return f.rdHardOwnershipId().isNull(); }},
        {"hard pointer id", [id](PzDbDwgFiler& f) { f.wrHardPointerId(id); },
         [](PzDbDwgFiler& f) { return f.rdHardPointerId().isNull(); }},
        {"soft owner id", [id](PzDbDwgFiler& f) { f.wrSoftOwnershipId(id); },
         [](PzDbDwgFiler& f) { return f.rdSoftOwnershipId().isNull(); }},
        {"soft pointer id", [id](PzDbDwgFiler& f) { f.wrSoftPointerId(id); },
         [](PzDbDwgFiler& f) { return f.rdSoftPointerId().isNull(); }},
    };
  }

  // The framework makes a new fixture for each test, so no test sees objects that another one
  // added to this drawing.
  PzDbDatabase m_db;
  PzDbObjectId m_objectId;
};

// ---------------------------------------------------------------------------
// Round trips

TEST_F(MemoryDwgFiler, EveryItemKindRoundTripsThroughEveryFilerType) {
  // Both sets go through one stream. The defaults follow the extremes, so an item that reads too
  // many or too few bytes upsets the items behind it.
  const EveryKind sets[] = {extremes(), EveryKind()};
  for (PzDb::FilerType type : kEveryFilerType) {
    SCOPED_TRACE(typeName(type));
    PzDbMemoryDwgFiler writer(type, &m_db);
    for (const EveryKind& items : sets)
      items.write(writer);
    EXPECT_EQ(writer.filerStatus(), Pzen::eOk);

    // The filer that wrote the items also reads them. The rewind is needed to go back from the end
    // of the stream to its start.
    writer.rewind();
    for (const EveryKind& items : sets)
      items.expectRead(writer);
    // All reads can succeed and still leave bytes behind; this makes sure that nothing was filed
    // beyond the items.
    EXPECT_TRUE(writer.atEnd());

    // The second round trip has only the bytes to go on. Type and drawing are passed in again and
    // must come back from the reader's accessors.
    PzDbMemoryDwgFiler reader = PzDbMemoryDwgFiler::fromBytes(writer.bytes(), type, &m_db);
    EXPECT_EQ(reader.filerType(), type);
    EXPECT_EQ(reader.database(), &m_db);
    for (const EveryKind& items : sets)
      items.expectRead(reader);
    EXPECT_TRUE(reader.atEnd());
  }
}

TEST_F(MemoryDwgFiler, FileFilerKeepsIdsInAStreamOfTheirOwn) {
  PzDbObjectId second = m_db.namedObjectsDictionaryId();
  PzDbMemoryDwgFiler writer(PzDb::kFileFiler, &m_db);
  EXPECT_TRUE(writer.hasSeparateIdStream());
  // Both ids are written before the integer on purpose: in a single stream they would stand in
  // front of it.
  writer.wrSoftPointerId(m_objectId);
  writer.wrHardOwnershipId(second);
  writer.wrInt32(2);

  // The value stream (one int32: tag and 4 bytes) behind its length, then
  // the two ids (tag, 8 bytes of handle and 8 of position each).
  std::vector<std::uint8_t> bytes = writer.bytes();
  // 4 bytes of length, 5 for the int32 and 2 * 17 for the ids make 43. Asserted first because the
  // line below reads the first four bytes.
  ASSERT_EQ(bytes.size(), 4u + 5u + 34u);
  // The length counts the value stream alone, without its own four bytes or the ids, and has its
  // lowest byte first.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4),
            (std::vector<std::uint8_t>{5, 0, 0, 0}));

  PzDbMemoryDwgFiler reader = PzDbMemoryDwgFiler::fromBytes(bytes, PzDb::kFileFiler, &m_db);
  // The integer can be read first although it was written last. Between themselves the ids keep
  // the order in which they were written.
  EXPECT_EQ(reader.rdInt32(), 2);
  EXPECT_EQ(reader.rdSoftPointerId(), m_objectId);
  EXPECT_EQ(reader.rdHardOwnershipId(), second);
  EXPECT_EQ(reader.filerStatus(), Pzen::eOk);
  EXPECT_TRUE(reader.atEnd());
}

TEST_F(MemoryDwgFiler, OtherFilersKeepOneSequentialStream) {
  for (PzDb::FilerType type : kEveryFilerType) {
    // The filer with the separate id stream has its own test above.
    if (type == PzDb::kFileFiler)
      continue;
    SCOPED_TRACE(typeName(type));
    PzDbMemoryDwgFiler filer(type, &m_db);
    EXPECT_FALSE(filer.hasSeparateIdStream());
    filer.wrSoftPointerId(m_objectId);
    filer.wrInt32(1);
    filer.rewind();
    // The id is next in the single stream, so asking for the integer meets the wrong tag, gives 0
    // and sets the error. With the drawing-file filer the same calls would succeed.
    EXPECT_EQ(filer.rdInt32(), 0);
    EXPECT_EQ(filer.filerStatus(), Pzen::eFilerError);
  }
}

// ---------------------------------------------------------------------------
// Reads that fail

TEST_F(MemoryDwgFiler, ReadOfAnotherKindFailsWithTheDefault) {
  // Kept in one vector for both loops, because the test recognises a kind by the address of its
  // entry.
  const std::vector<ItemKind> kinds = itemKinds();
  // All 19 * 19 = 361 pairs. Only the 19 of a kind with itself may succeed, so even kinds of the
  // same size, such as point3d and vector3d or the four sorts of id, need tags of their own.
  for (const ItemKind& written : kinds) {
    for (const ItemKind& read : kinds) {
      SCOPED_TRACE(std::string(written.name) + " read as " + read.name);
      // A filer with one stream, so that an id and a value can meet at the same position.
      PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &m_db);
      written.write(filer);
      filer.rewind();
      bool same = &written == &read;
      EXPECT_EQ(read.readsDefault(filer), !same);
      EXPECT_EQ(filer.filerStatus(), same ? Pzen::eOk : Pzen::eFilerError);
    }
  }
}

TEST_F(MemoryDwgFiler, ReadPastTheEndFailsWithTheDefault) {
  // One type with a single stream and the one with two, because the end of the data lies in a
  // different place for each.
  for (PzDb::FilerType type : {PzDb::kCopyFiler, PzDb::kFileFiler}) {
    for (const ItemKind& kind : itemKinds()) {
      SCOPED_TRACE(typeName(type) + ", " + kind.name);
      // Nothing was written, so the first read is already past the end.
      PzDbMemoryDwgFiler empty(type, &m_db);
      EXPECT_TRUE(empty.atEnd());
      EXPECT_TRUE(kind.readsDefault(empty));
      EXPECT_EQ(empty.filerStatus(), Pzen::eFilerError);

      // The item whole, then without its last byte.
      PzDbMemoryDwgFiler writer(type, &m_db);
      kind.write(writer);
      std::vector<std::uint8_t> bytes = writer.bytes();
      PzDbMemoryDwgFiler whole = PzDbMemoryDwgFiler::fromBytes(bytes, type, &m_db);
      EXPECT_FALSE(kind.readsDefault(whole));
      EXPECT_EQ(whole.filerStatus(), Pzen::eOk);
      // The same read again: the single item is used up, and the filer must say so instead of
      // repeating it.
      EXPECT_TRUE(kind.readsDefault(whole));
      EXPECT_EQ(whole.filerStatus(), Pzen::eFilerError);

      // For a value in the drawing-file layout the cut leaves the length in front larger than the
      // bytes behind it. For an id it shortens the id stream to 16 of its 17 bytes. Both must
      // fail.
      bytes.pop_back();
      PzDbMemoryDwgFiler cut = PzDbMemoryDwgFiler::fromBytes(bytes, type, &m_db);
      EXPECT_TRUE(kind.readsDefault(cut));
      EXPECT_EQ(cut.filerStatus(), Pzen::eFilerError);
    }
  }
}

TEST_F(MemoryDwgFiler, ErrorHoldsUntilRewind) {
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &m_db);
  filer.wrInt32(7);
  filer.wrDouble(2.5);
  filer.rewind();
  // An int32 comes first, so this read meets the wrong tag and puts the filer into its error
  // state.
  EXPECT_EQ(filer.rdDouble(), 0.0);
  EXPECT_EQ(filer.filerStatus(), Pzen::eFilerError);
  // The int32 is next in the stream, but reads after the error look at nothing.
  EXPECT_EQ(filer.rdInt32(), 0);
  EXPECT_EQ(filer.rdDouble(), 0.0);
  EXPECT_EQ(filer.filerStatus(), Pzen::eFilerError);

  // Clears the error and goes back to the start. The items are still there, so a failed read has
  // not damaged the stream.
  filer.rewind();
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  EXPECT_EQ(filer.rdInt32(), 7);
  EXPECT_EQ(filer.rdDouble(), 2.5);
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
}

TEST_F(MemoryDwgFiler, CountedItemsRefuseLengthsBeyondTheStream) {
  PzDbMemoryDwgFiler textWriter;
  textWriter.wrString(L"abc");
  PzDbMemoryDwgFiler bytesWriter;
  bytesWriter.wrBytes({1, 2, 3});
  const std::vector<std::uint8_t> text = textWriter.bytes();
  const std::vector<std::uint8_t> chunk = bytesWriter.bytes();
  // One byte of tag, four of length and three of content. withLength() overwrites bytes 1 to 4, so
  // these layouts have to hold before it is used.
  ASSERT_EQ(text.size(), 1u + 4u + 3u);
  ASSERT_EQ(chunk.size(), 1u + 4u + 3u);

  // Takes the bytes by value, so the original stays whole for the other cases. The lowest byte
  // goes first: a length of 4 becomes 4, 0, 0, 0. With 0xFFFFFFFF a sum of position and length in
  // 32 bits would wrap to a small number and seem to fit.
  auto withLength = [](std::vector<std::uint8_t> bytes, std::uint32_t length) {
    for (int i = 0; i < 4; ++i)
      bytes[1 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    return bytes;
  };
  struct Case {
    const char* name;
    // The row that cuts the text to three bytes keeps the tag and two bytes of the length, so the
    // length itself cannot be read.
    std::vector<std::uint8_t> bytes;
    bool isText;
    Pzen::ErrorStatus status;
    // Only the expected content that goes with isText is looked at; the other member stays empty.
    PzString text;
    std::vector<std::uint8_t> chunk;
  };
  const Case cases[] = {
      {"text of its length", text, true, Pzen::eOk, L"abc", {}},
      {"text one byte longer than the stream",
       withLength(text, 4),
       true,
       Pzen::eFilerError,
       L"",
       {}},
      {"text of the largest length",
       withLength(text, 0xFFFFFFFFu),
       true,
       Pzen::eFilerError,
       L"",
       {}},
      {"text without all of its length",
       std::vector<std::uint8_t>(text.begin(), text.begin() + 3),
       true,
       Pzen::eFilerError,
       L"",
       {}},
      {"bytes of their length", chunk, false, Pzen::eOk, L"", {1, 2, 3}},
      {"bytes one longer than the stream", withLength(chunk, 4), false, Pzen::eFilerError, L"", {}},
      {"bytes of the largest length",
       withLength(chunk, 0xFFFFFFFFu),
       false,
       Pzen::eFilerError,
       L"",
       {}},
      {"shorter length leaves the rest", withLength(chunk, 2), false, Pzen::eOk, L"", {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No drawing is passed, as neither text nor bytes need one.
    PzDbMemoryDwgFiler filer = PzDbMemoryDwgFiler::fromBytes(c.bytes, PzDb::kCopyFiler);
    if (c.isText)
      EXPECT_EQ(filer.rdString(), c.text);
    else
      EXPECT_EQ(filer.rdBytes(), c.chunk);
    // A length that is too short is no error. With 2 in place of 3 the read gives {1, 2} and eOk,
    // and the third byte is left for the next read.
    EXPECT_EQ(filer.filerStatus(), c.status);
  }
}

TEST_F(MemoryDwgFiler, GarbageBytesFailOnTheFirstRead) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // The longer rows have ten bytes, enough for a tag and an 8-byte number. For the number kinds it
  // is therefore the first byte that fails the read, not a lack of data.
  const Case cases[] = {
      {"zero tag", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"unknown tag", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"text", {'A', 'C', '1', '0', '3', '2'}},
  };
  for (const Case& c : cases) {
    for (const ItemKind& kind : itemKinds()) {
      SCOPED_TRACE(std::string(c.name) + " read as " + kind.name);
      PzDbMemoryDwgFiler filer = PzDbMemoryDwgFiler::fromBytes(c.bytes, PzDb::kCopyFiler, &m_db);
      // Each kind gets a new filer, so every failure is that of a first read and not the leftover
      // of an earlier one.
      EXPECT_TRUE(kind.readsDefault(filer));
      EXPECT_EQ(filer.filerStatus(), Pzen::eFilerError);
    }
  }
}

TEST_F(MemoryDwgFiler, FileFilerBytesNeedAValueLengthWithinThem) {
  PzDbMemoryDwgFiler writer(PzDb::kFileFiler, &m_db);
  writer.wrInt32(7);
  writer.wrHardPointerId(m_objectId);
  const std::vector<std::uint8_t> whole = writer.bytes();
  // 4 bytes of length, 5 for the int32 and 17 for the id, 26 in all. Behind the length there are
  // 22, which is why the cases below try 22 and 23.
  ASSERT_EQ(whole.size(), 4u + 5u + 17u);
  // Changes only the lowest byte of the length. The other three are already 0, which is enough for
  // the lengths below 256 used here.
  auto withLength = [&](std::uint8_t length) {
    std::vector<std::uint8_t> bytes = whole;
    bytes[0] = length;
    return bytes;
  };

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // Value and id are expected separately, since a wrong length can spoil one and leave the
    // other. With 22 the value stream takes in the id's bytes: the integer still reads as 7, but
    // the id stream is empty. With 0 the integer's bytes are taken for ids, and both reads fail.
    bool readsValue;
    bool readsId;
  };
  const Case cases[] = {
      {"whole", whole, true, true},
      {"empty", {}, false, false},
      {"shorter than the length", {5, 0, 0}, false, false},
      {"length past the end", withLength(100), false, false},
      {"length one past the end", withLength(23), false, false},
      {"length taking in the ids", withLength(22), true, false},
      {"length of nothing", withLength(0), false, false},
      {"id cut short", std::vector<std::uint8_t>(whole.begin(), whole.end() - 1), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbMemoryDwgFiler filer = PzDbMemoryDwgFiler::fromBytes(c.bytes, PzDb::kFileFiler, &m_db);
    EXPECT_EQ(filer.rdInt32(), c.readsValue ? 7 : 0);
    EXPECT_EQ(filer.filerStatus(), c.readsValue ? Pzen::eOk : Pzen::eFilerError);
    // Needed to judge the id by itself: after a failed integer read the filer would refuse the id
    // whatever its bytes are.
    filer.rewind();
    EXPECT_EQ(filer.rdHardPointerId(), c.readsId ? m_objectId : PzDbObjectId());
    EXPECT_EQ(filer.filerStatus(), c.readsId ? Pzen::eOk : Pzen::eFilerError);
  }
}

// ---------------------------------------------------------------------------
// Ids

TEST_F(MemoryDwgFiler, IdsResolveInTheReadersDrawing) {
  // A drawing whose newest object has a handle the fixture's drawing lacks.
  PzDbDatabase other;
  PzDbObjectId foreign;
  // Adds objects until one has a handle that the fixture's drawing has not given out yet. A lower
  // handle could belong to an object there and would then resolve to it.
  while (foreign.isNull() || foreign.handle() < m_db.nextHandle()) {
    PzSmartPtr<PzDbObject> object = pzMakeCounted<PzDbObject>();
    ASSERT_EQ(other.addPzDbObject(foreign, object.get()), Pzen::eOk);
  }

  struct Case {
    const char* name;
    // The id given to the writer, the drawing given to the reader and the id expected back. They
    // differ because the stream holds a handle and not a reference to the object.
    PzDbObjectId written;
    PzDbDatabase* readerDb;
    PzDbObjectId read;
  };
  const Case cases[] = {
      {"object of the drawing", m_objectId, &m_db, m_objectId},
      {"the drawing's own dictionary", m_db.namedObjectsDictionaryId(), &m_db,
       m_db.namedObjectsDictionaryId()},
      {"null id", PzDbObjectId(), &m_db, PzDbObjectId()},
      {"handle the drawing lacks", foreign, &m_db, PzDbObjectId()},
      {"reader without a drawing", m_objectId, nullptr, PzDbObjectId()},
  };
  for (PzDb::FilerType type : {PzDb::kCopyFiler, PzDb::kFileFiler}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(typeName(type) + ", " + c.name);
      PzDbMemoryDwgFiler writer(type, &m_db);
      // All four kinds of id are filed, as each has its own read call and all must resolve in the
      // same way.
      writer.wrHardOwnershipId(c.written);
      writer.wrHardPointerId(c.written);
      writer.wrSoftOwnershipId(c.written);
      writer.wrSoftPointerId(c.written);
      PzDbMemoryDwgFiler reader = PzDbMemoryDwgFiler::fromBytes(writer.bytes(), type, c.readerDb);
      EXPECT_EQ(reader.rdHardOwnershipId(), c.read);
      EXPECT_EQ(reader.rdHardPointerId(), c.read);
      EXPECT_EQ(reader.rdSoftOwnershipId(), c.read);
      EXPECT_EQ(reader.rdSoftPointerId(), c.read);
      // An id that cannot be resolved reads as null and is not an error, unlike a wrong tag or
      // missing bytes. A caller cannot tell from the status whether a null id was filed or the
      // object was not found.
      EXPECT_EQ(reader.filerStatus(), Pzen::eOk);
    }
  }
}

TEST_F(MemoryDwgFiler, IdsWrittenCollectsEveryIdInOrder) {
  PzDbObjectId dictionary = m_db.namedObjectsDictionaryId();
  // One type with a single stream and one with an id stream of its own: the list must be the same
  // for both.
  for (PzDb::FilerType type : {PzDb::kIdFiler, PzDb::kFileFiler}) {
    SCOPED_TRACE(typeName(type));
    PzDbMemoryDwgFiler filer(type, &m_db);
    filer.wrHardOwnershipId(m_objectId);
    // A value between the ids, which must not show up in the list.
    filer.wrInt32(1);
    filer.wrSoftPointerId(dictionary);
    filer.wrHardPointerId(PzDbObjectId());
    filer.wrSoftOwnershipId(m_objectId);
    // The list follows the order of the writes across all kinds of id. It keeps the null id and
    // both entries of m_objectId, so its length is the number of ids written.
    EXPECT_EQ(filer.idsWritten(),
              (std::vector<PzDbObjectId>{m_objectId, dictionary, PzDbObjectId(), m_objectId}));
  }
}

TEST_F(MemoryDwgFiler, ResetDropsEverything) {
  for (PzDb::FilerType type : {PzDb::kCopyFiler, PzDb::kFileFiler}) {
    SCOPED_TRACE(typeName(type));
    PzDbMemoryDwgFiler filer(type, &m_db);
    filer.wrInt32(1);
    filer.wrHardOwnershipId(m_objectId);
    filer.rewind();
    // Puts the filer into its error state first, so the eOk after the reset shows that the status
    // is cleared along with the data.
    EXPECT_EQ(filer.rdDouble(), 0.0);
    ASSERT_EQ(filer.filerStatus(), Pzen::eFilerError);

    filer.reset();
    EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
    EXPECT_TRUE(filer.atEnd());
    EXPECT_TRUE(filer.idsWritten().empty());
    // An empty drawing-file stream still starts with the length of its values, here four zero
    // bytes. The other type has no such head and gives no bytes at all.
    const std::vector<std::uint8_t> nothing = type == PzDb::kFileFiler
                                                  ? std::vector<std::uint8_t>{0, 0, 0, 0}
                                                  : std::vector<std::uint8_t>();
    EXPECT_EQ(filer.bytes(), nothing);
    // After a reset the filer is like a new one, so a read is again past the end and sets the
    // error.
    EXPECT_EQ(filer.rdInt32(), 0);
    EXPECT_EQ(filer.filerStatus(), Pzen::eFilerError);
  }
}

// ---------------------------------------------------------------------------
// Filer attributes

TEST(DwgFilerUtil, PersistentModeAndVersionDefaultsAndSetters) {
  for (PzDb::FilerType type : kEveryFilerType) {
    SCOPED_TRACE(typeName(type));
    PzDbMemoryDwgFiler filer(type);
    EXPECT_EQ(PzDbDwgFilerUtil::dwgVersion(&filer), PzDb::kDHL_CURRENT);
    // The mode starts out from the filer type: persistent for the drawing-file filer and not for
    // the other nine.
    EXPECT_EQ(PzDbDwgFilerUtil::isPersistentMode(&filer), type == PzDb::kFileFiler);
    // A filer made from bytes has to start with the same mode, even though no bytes are given.
    PzDbMemoryDwgFiler read = PzDbMemoryDwgFiler::fromBytes({}, type);
    EXPECT_EQ(PzDbDwgFilerUtil::isPersistentMode(&read), type == PzDb::kFileFiler);

    PzDbDwgFilerUtil::setDwgVersion(&filer, PzDb::kDHL_1015);
    // Sets the opposite of each default, so the setter is seen switching the mode on as well as
    // off.
    PzDbDwgFilerUtil::setPersistentMode(&filer, type != PzDb::kFileFiler);
    EXPECT_EQ(PzDbDwgFilerUtil::dwgVersion(&filer), PzDb::kDHL_1015);
    EXPECT_EQ(PzDbDwgFilerUtil::isPersistentMode(&filer), type != PzDb::kFileFiler);
    // Attributes belong to the filer, not to its stream.
    filer.reset();
    EXPECT_EQ(PzDbDwgFilerUtil::dwgVersion(&filer), PzDb::kDHL_1015);
  }
}

// ---------------------------------------------------------------------------
// Whole streams

// Rounds of EveryKind written by one filer read back from its bytes alone.
TEST_F(MemoryDwgFiler, StreamsOfEveryKindReadBackFromTheirBytes) {
  // The type decides the layout of the bytes, and the rounds are written one behind the other into
  // a single stream.
  struct Seed {
    const char* name;
    PzDb::FilerType type;
    std::vector<EveryKind> rounds;
  };
  const Seed seeds[] = {
      {"every_kind_copy", PzDb::kCopyFiler, {extremes()}},
      {"every_kind_file", PzDb::kFileFiler, {extremes()}},
      {"defaults_undo", PzDb::kUndoFiler, {EveryKind()}},
      {"two_rounds_file", PzDb::kFileFiler, {extremes(), EveryKind()}},
  };
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    PzDbMemoryDwgFiler writer(seed.type, &m_db);
    for (const EveryKind& round : seed.rounds)
      round.write(writer);
    // From here on the writer plays no part; the reader gets a copy of the bytes only.
    std::vector<std::uint8_t> body = writer.bytes();

    // The type has to be the writer's, because only the drawing-file layout begins with a length
    // and keeps its ids at the end.
    PzDbMemoryDwgFiler reader = PzDbMemoryDwgFiler::fromBytes(body, seed.type, &m_db);
    // With two rounds in the drawing-file layout the ids of both stand behind the values of both,
    // so each stream must keep its own place from one round to the next.
    for (const EveryKind& round : seed.rounds)
      round.expectRead(reader);
    EXPECT_TRUE(reader.atEnd());
  }
}

} // namespace
