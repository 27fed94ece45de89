// Result buffers: the kinds of group codes, counted chains (building,
// appending, copying, destroying long ones), conversions between value
// kinds, ids and handles, and the bridge to plain C buffers with their owned
// texts.
#include "pzdb/database.h"
#include "pzdb/resbuf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The module reads these numbers.
static_assert(PzDxfCode::kName == 1 && PzDxfCode::kString == 2 && PzDxfCode::kLayerName == 11);
// kInteger64 is 18, far from the other integer kinds at 4 to 6, so the order of the numbers says
// nothing about width. Renumbering to close that gap stops the build here.
static_assert(PzDxfCode::kBool == 3 && PzDxfCode::kInteger8 == 4 && PzDxfCode::kInteger16 == 5 &&
              PzDxfCode::kInteger32 == 6 && PzDxfCode::kInteger64 == 18);
// Angles have a number of their own, although an angle is held as a double just like kDouble.
static_assert(PzDxfCode::kDouble == 7 && PzDxfCode::kAngle == 8 && PzDxfCode::kPoint == 9);
// The five id kinds run without a gap from 13 to 17, directly after kHandle at 12. A handle is not
// an id kind, so a range test for ids has to start at 13.
static_assert(PzDxfCode::kHandle == 12 && PzDxfCode::kObjectId == 13 &&
              PzDxfCode::kSoftPointerId == 14 && PzDxfCode::kHardPointerId == 15 &&
              PzDxfCode::kSoftOwnershipId == 16 && PzDxfCode::kHardOwnershipId == 17);

// Lists the type codes in chain order, so one comparison with a vector checks order, length and
// content together. A null chain gives an empty vector. The walk takes no references, so the
// caller must keep the head alive, and the chain must end in null.
std::vector<int> typesOf(const PzResBuf* chain) {
  std::vector<int> types;
  for (const PzResBuf* rb = chain; rb; rb = rb->nextRb())
    types.push_back(rb->restype());
  return types;
}

// ---------------------------------------------------------------------------
// Kinds of group codes

TEST(DxfCode, KindOfEachGroupCode) {
  struct Case {
    const char* name;
    int code;
    PzDxfCode::Type kind;
  };
  // Most rows sit on the edges of a range, where an off-by-one error would show: 58 is still an
  // angle but 59 is a real, and 79 is an int16 but 80 has no kind. Codes in gaps, negative codes
  // and both ends of int must answer kUnknown. When a range changes, move its edge rows as well.
  const Case cases[] = {
      {"entity type", 0, PzDxfCode::kString},
      {"primary text", 1, PzDxfCode::kString},
      {"name", 2, PzDxfCode::kName},
      {"other text 3", 3, PzDxfCode::kString},
      {"other text 4", 4, PzDxfCode::kString},
      {"entity handle", 5, PzDxfCode::kHandle},
      {"linetype name", 6, PzDxfCode::kName},
      {"text style name", 7, PzDxfCode::kName},
      {"layer name", 8, PzDxfCode::kLayerName},
      {"variable name", 9, PzDxfCode::kString},
      {"primary point", 10, PzDxfCode::kPoint},
      {"second point", 11, PzDxfCode::kPoint},
      {"last point code", 39, PzDxfCode::kPoint},
      {"first real", 40, PzDxfCode::kDouble},
      {"last real", 49, PzDxfCode::kDouble},
      {"first angle", 50, PzDxfCode::kAngle},
      {"last angle", 58, PzDxfCode::kAngle},
      {"real 59", 59, PzDxfCode::kDouble},
      {"first int16", 60, PzDxfCode::kInteger16},
      {"flags", 70, PzDxfCode::kInteger16},
      {"last int16 of the first range", 79, PzDxfCode::kInteger16},
      {"gap 80", 80, PzDxfCode::kUnknown},
      {"gap 89", 89, PzDxfCode::kUnknown},
      {"first int32", 90, PzDxfCode::kInteger32},
      {"last int32 of the first range", 99, PzDxfCode::kInteger32},
      {"subclass marker", 100, PzDxfCode::kString},
      {"control string", 102, PzDxfCode::kString},
      {"gap 103", 103, PzDxfCode::kUnknown},
      {"dimension-style handle", 105, PzDxfCode::kHandle},
      {"gap 106", 106, PzDxfCode::kUnknown},
      {"ucs point", 110, PzDxfCode::kPoint},
      {"last ucs point code", 139, PzDxfCode::kPoint},
      {"first real of 140s", 140, PzDxfCode::kDouble},
      {"last real of 140s", 149, PzDxfCode::kDouble},
      {"gap 150", 150, PzDxfCode::kUnknown},
      {"first int64", 160, PzDxfCode::kInteger64},
      {"last int64", 169, PzDxfCode::kInteger64},
      {"int16 170", 170, PzDxfCode::kInteger16},
      {"int16 179", 179, PzDxfCode::kInteger16},
      {"gap 180", 180, PzDxfCode::kUnknown},
      {"gap 209", 209, PzDxfCode::kUnknown},
      {"extrusion", 210, PzDxfCode::kPoint},
      {"point 239", 239, PzDxfCode::kPoint},
      {"gap 240", 240, PzDxfCode::kUnknown},
      {"int16 270", 270, PzDxfCode::kInteger16},
      {"int16 279", 279, PzDxfCode::kInteger16},
      {"first int8", 280, PzDxfCode::kInteger8},
      {"last int8", 289, PzDxfCode::kInteger8},
      {"first bool", 290, PzDxfCode::kBool},
      {"last bool", 299, PzDxfCode::kBool},
      {"arbitrary text", 300, PzDxfCode::kString},
      {"text 309", 309, PzDxfCode::kString},
      {"binary chunk", 310, PzDxfCode::kBinaryChunk},
      {"binary 319", 319, PzDxfCode::kBinaryChunk},
      {"arbitrary handle", 320, PzDxfCode::kHandle},
      {"handle 329", 329, PzDxfCode::kHandle},
      {"soft pointer", 330, PzDxfCode::kSoftPointerId},
      {"soft pointer 339", 339, PzDxfCode::kSoftPointerId},
      {"hard pointer", 340, PzDxfCode::kHardPointerId},
      {"hard pointer 349", 349, PzDxfCode::kHardPointerId},
      {"soft owner", 350, PzDxfCode::kSoftOwnershipId},
      {"soft owner 359", 359, PzDxfCode::kSoftOwnershipId},
      {"hard owner", 360, PzDxfCode::kHardOwnershipId},
      {"hard owner 369", 369, PzDxfCode::kHardOwnershipId},
      {"lineweight", 370, PzDxfCode::kInteger16},
      {"plot style type", 380, PzDxfCode::kInteger16},
      {"int16 389", 389, PzDxfCode::kInteger16},
      {"plot style handle", 390, PzDxfCode::kHandle},
      {"handle 399", 399, PzDxfCode::kHandle},
      {"int16 400", 400, PzDxfCode::kInteger16},
      {"int16 409", 409, PzDxfCode::kInteger16},
      {"text 410", 410, PzDxfCode::kString},
      {"text 419", 419, PzDxfCode::kString},
      {"colour", 420, PzDxfCode::kInteger32},
      {"int32 429", 429, PzDxfCode::kInteger32},
      {"colour name", 430, PzDxfCode::kString},
      {"text 439", 439, PzDxfCode::kString},
      {"transparency", 440, PzDxfCode::kInteger32},
      {"int32 450", 450, PzDxfCode::kInteger32},
      {"int32 459", 459, PzDxfCode::kInteger32},
      {"real 460", 460, PzDxfCode::kDouble},
      {"real 469", 469, PzDxfCode::kDouble},
      {"text 470", 470, PzDxfCode::kString},
      {"text 479", 479, PzDxfCode::kString},
      {"hard pointer 480", 480, PzDxfCode::kHardPointerId},
      {"hard pointer 481", 481, PzDxfCode::kHardPointerId},
      {"gap 482", 482, PzDxfCode::kUnknown},
      {"gap 998", 998, PzDxfCode::kUnknown},
      {"comment", 999, PzDxfCode::kString},
      {"xdata text", 1000, PzDxfCode::kString},
      {"xdata application name", 1001, PzDxfCode::kString},
      {"xdata control string", 1002, PzDxfCode::kString},
      {"xdata layer name", 1003, PzDxfCode::kLayerName},
      {"xdata binary chunk", 1004, PzDxfCode::kBinaryChunk},
      {"xdata handle", 1005, PzDxfCode::kHandle},
      {"gap 1006", 1006, PzDxfCode::kUnknown},
      {"gap 1009", 1009, PzDxfCode::kUnknown},
      {"xdata point", 1010, PzDxfCode::kPoint},
      {"xdata world position", 1011, PzDxfCode::kPoint},
      {"xdata displacement", 1012, PzDxfCode::kPoint},
      {"xdata direction", 1013, PzDxfCode::kPoint},
      {"xdata y code", 1020, PzDxfCode::kPoint},
      {"xdata z code", 1039, PzDxfCode::kPoint},
      {"xdata real", 1040, PzDxfCode::kDouble},
      {"xdata distance", 1041, PzDxfCode::kDouble},
      {"xdata scale", 1042, PzDxfCode::kDouble},
      {"gap 1043", 1043, PzDxfCode::kUnknown},
      {"gap 1069", 1069, PzDxfCode::kUnknown},
      {"xdata int16", 1070, PzDxfCode::kInteger16},
      {"xdata int32", 1071, PzDxfCode::kInteger32},
      {"past the xdata codes", 1072, PzDxfCode::kUnknown},
      {"negative", -1, PzDxfCode::kUnknown},
      {"empty buffer", kRbNone, PzDxfCode::kUnknown},
      {"lowest int", INT_MIN, PzDxfCode::kUnknown},
      {"highest int", INT_MAX, PzDxfCode::kUnknown},
  };
  for (const Case& c : cases) {
    // All rows share one expectation, so without the trace a failure would not say by name which
    // row it came from.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PzDxfCode::_getType(c.code), c.kind) << "code " << c.code;
  }
}

// kHandle and kInteger64 are the numbers on either side of the id kinds (12 and 18), so these two
// checks catch a range that is one too wide at either end.
TEST(DxfCode, IdAndTextKinds) {
  EXPECT_FALSE(PzDxfCode::isId(PzDxfCode::kHandle));
  EXPECT_FALSE(PzDxfCode::isId(PzDxfCode::kInteger64));
  for (PzDxfCode::Type t :
       {PzDxfCode::kObjectId, PzDxfCode::kSoftPointerId, PzDxfCode::kHardPointerId,
        PzDxfCode::kSoftOwnershipId, PzDxfCode::kHardOwnershipId})
    EXPECT_TRUE(PzDxfCode::isId(t)) << t;
  for (PzDxfCode::Type t : {PzDxfCode::kName, PzDxfCode::kString, PzDxfCode::kLayerName})
    EXPECT_TRUE(PzDxfCode::isText(t)) << t;
  // A binary chunk holds bytes, not characters, so code that treats text kinds alike must not
  // receive it.
  EXPECT_FALSE(PzDxfCode::isText(PzDxfCode::kBinaryChunk));
}

// ---------------------------------------------------------------------------
// Chains

TEST(ResBufChain, BuildKeepsOrderAndSkipsNulls) {
  // The null sits in the middle on purpose: the builder has to link 70 behind 1 across it, not
  // stop there or leave a hole.
  PzSmartPtr<PzResBuf> chain =
      pzdbBuildChain({PzResBuf::newRb(1, L"a"), nullptr, PzResBuf::newRb(70, std::int16_t{2}),
                      PzResBuf::newRb(40, 3.0)});
  // Fatal on purpose, because the lines below dereference the chain.
  ASSERT_TRUE(chain);
  EXPECT_EQ(typesOf(chain.get()), (std::vector<int>{1, 70, 40}));
  EXPECT_EQ(chain->chainLength(), 3);
  EXPECT_EQ(chain->last()->getDouble(), 3.0);
  // With no item left to be the head, the answer is a null pointer rather than an empty buffer, so
  // callers have to test the result before using it.
  EXPECT_FALSE(pzdbBuildChain({}));
  EXPECT_FALSE(pzdbBuildChain({nullptr, nullptr}));
}

// An item may already have followers. The next item must then go behind the end of that item's
// chain: linking 3 directly behind 1 would drop 2.
TEST(ResBufChain, BuildJoinsItemsThatAreChainsWhole) {
  PzSmartPtr<PzResBuf> pair = pzdbBuildChain({PzResBuf::newRb(1, L"a"), PzResBuf::newRb(2, L"b")});
  PzSmartPtr<PzResBuf> chain = pzdbBuildChain({pair, PzResBuf::newRb(3, L"c")});
  EXPECT_EQ(typesOf(chain.get()), (std::vector<int>{1, 2, 3}));
}

TEST(ResBufChain, AppendAddsWholeChainAndAnswersNewLast) {
  PzSmartPtr<PzResBuf> chain = pzdbBuildChain({PzResBuf::newRb(1, L"a")});
  PzSmartPtr<PzResBuf> tail = pzdbBuildChain({PzResBuf::newRb(2, L"b"), PzResBuf::newRb(3, L"c")});
  // The tail has two items, so the new last one is its second, not the pointer that was passed in.
  // Comparing addresses below also shows that the items themselves are linked and not copied, so
  // the chain and the local pointer share them.
  PzResBuf* last = chain->append(tail);
  EXPECT_EQ(typesOf(chain.get()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(last, tail->nextRb());
  EXPECT_EQ(chain->last(), last);

  // Appending null changes nothing and still answers the current last item, so the result can be
  // used without a special case.
  EXPECT_EQ(chain->append(nullptr), last);
  EXPECT_EQ(chain->chainLength(), 3);
}

TEST(ResBufChain, SetNextReplacesTailAndReleasesIt) {
  PzSmartPtr<PzResBuf> head = PzResBuf::newRb(1, L"a");
  PzSmartPtr<PzResBuf> oldTail = PzResBuf::newRb(2, L"b");
  head->setNext(oldTail);
  // One reference belongs to the local pointer and one to the link in the head.
  EXPECT_EQ(oldTail->numRefs(), 2);
  PzSmartPtr<PzResBuf> newTail = PzResBuf::newRb(3, L"c");
  // The answer is the new next item, not the head. The loop that builds the million-item chain
  // below advances by this result.
  EXPECT_EQ(head->setNext(newTail), newTail.get());
  // Only the local pointer is left, so the head gave up its reference to the replaced tail. A
  // count of 2 here would mean a leak.
  EXPECT_EQ(oldTail->numRefs(), 1);
  EXPECT_EQ(typesOf(head.get()), (std::vector<int>{1, 3}));
}

TEST(ResBufChain, CopyChainIsIndependentOfTheOriginal) {
  PzSmartPtr<PzResBuf> chain =
      pzdbBuildChain({PzResBuf::newRb(1, L"a"), PzResBuf::newRb(10, PzGePoint3d(1, 2, 3)),
                      PzResBuf::newRb(90, std::int32_t{7})});
  PzSmartPtr<PzResBuf> copy = PzResBuf::copyChain(chain.get());
  // The loop below ends on the original chain alone, so equal lengths must be certain first; with
  // a shorter copy, b would become null inside the loop.
  ASSERT_EQ(copy->chainLength(), 3);
  for (const PzResBuf *a = chain.get(), *b = copy.get(); a; a = a->nextRb(), b = b->nextRb()) {
    // Different addresses with equal contents: each item was duplicated, not just the head.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isEqualTo(b));
  }
  // Changes a value and cuts the copy after its second item. If the two chains shared a value or a
  // link, the original would lose its text "a" or its length of 3.
  copy->setString(L"changed");
  copy->nextRb()->setNext(nullptr);
  EXPECT_EQ(chain->getString(), L"a");
  EXPECT_EQ(chain->chainLength(), 3);
  EXPECT_FALSE(PzResBuf::copyChain(nullptr));
}

TEST(ResBufChain, DestroyingHeadKeepsSharedTail) {
  PzSmartPtr<PzResBuf> chain = pzdbBuildChain(
      {PzResBuf::newRb(1, L"a"), PzResBuf::newRb(2, L"b"), PzResBuf::newRb(3, L"c")});
  // Takes a counted reference to the second item, which is what keeps it and its follower alive
  // once the head is gone.
  PzSmartPtr<PzResBuf> middle = chain->next();
  chain = nullptr;
  // The destroyed head has released its link, so the count drops from 2 to 1. Destroying a chain
  // must stop at the first item that somebody else still holds.
  EXPECT_EQ(middle->numRefs(), 1);
  EXPECT_EQ(typesOf(middle.get()), (std::vector<int>{2, 3}));
}

TEST(ResBufChain, MillionItemChainIsDestroyedWithoutDeepRecursion) {
  // If destroying an item released its follower from inside its own destruction, the calls would
  // nest once per item, and a million levels can exhaust the stack. A short chain would not reveal
  // that.
  constexpr int kCount = 1000000;
  PzSmartPtr<PzResBuf> head = PzResBuf::newRb(90, std::int32_t{0});
  // A plain pointer is enough, since the head owns the whole chain. Linking at the known tail
  // avoids a walk from the head for each new item.
  PzResBuf* tail = head.get();
  for (int i = 1; i < kCount; ++i)
    tail = tail->setNext(PzResBuf::newRb(90, std::int32_t{i}));
  EXPECT_EQ(head->chainLength(), kCount);
  EXPECT_EQ(head->last()->getInt32(), kCount - 1);
  // The actual test: there is nothing to expect afterwards, reaching the end of the function is
  // the success.
  head = nullptr;
}

// ---------------------------------------------------------------------------
// Values

TEST(ResBuf, NewRbStoresIntegerAsKindOfType) {
  struct Case {
    const char* name;
    int type;
    std::int32_t value;
    // Holds both the expected number and the expected alternative of the variant, so
    // std::int16_t{5} and std::int32_t{5} are different expectations.
    PzResBuf::Value stored;
  };
  // The kind of the type code decides how the int32 is stored. Under code 70 the value 70000 is
  // clamped to 32767 and not wrapped to 4464; under 290 the value 2 becomes true; under 40 the
  // value 3 becomes 3.0. Text codes and codes without a kind keep the int32 as given.
  const Case cases[] = {
      {"flags", 70, -5, std::int16_t{-5}},
      {"int16 saturates high", 70, 70000, std::int16_t{32767}},
      {"int16 saturates low", 1070, -70000, std::int16_t{-32768}},
      {"int32", 90, 123456, std::int32_t{123456}},
      {"xdata int32", 1071, -2, std::int32_t{-2}},
      {"bool", 290, 2, true},
      {"bool false", 290, 0, false},
      {"int8", 280, -7, std::int8_t{-7}},
      {"int8 saturates", 280, 300, std::int8_t{127}},
      {"int64", 160, -9, std::int64_t{-9}},
      {"real", 40, 3, 3.0},
      {"angle", 50, -1, -1.0},
      {"text code", 1, 4, std::int32_t{4}},
      {"unknown code", 80, 4, std::int32_t{4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzResBuf> rb = PzResBuf::newRb(c.type, c.value);
    EXPECT_EQ(rb->restype(), c.type);
    // Equality of variants covers the alternative too, but checking the index separately tells a
    // wrong kind from a wrong number when a row fails.
    EXPECT_EQ(rb->value().index(), c.stored.index());
    EXPECT_TRUE(rb->value() == c.stored);
  }
}

TEST(ResBuf, NumericGettersConvertAndSaturate) {
  constexpr double kHuge = 1e300;
  struct Case {
    const char* name;
    PzResBuf::Value value;
    bool asBool;
    std::int8_t asInt8;
    std::int16_t asInt16;
    std::int32_t asInt32;
    std::int64_t asInt64;
    double asDouble;
  };
  // Getters convert what is stored: reals are cut towards zero, too large values are clamped to
  // the range of the target, and kinds that are no numbers give zero, so the text "12" is not
  // parsed. The boolean is taken from the stored value itself and not from its integer form, which
  // is why 0.25 reads as true although its integers are 0. Two to the 63 is one above the highest
  // int64, and casting it unclamped would be undefined.
  const Case cases[] = {
      {"int16", std::int16_t{-5}, true, -5, -5, -5, -5, -5.0},
      {"bool", true, true, 1, 1, 1, 1, 1.0},
      {"int8", std::int8_t{-128}, true, -128, -128, -128, -128, -128.0},
      {"int32 past int16", std::int32_t{70000}, true, 127, 32767, 70000, 70000, 70000.0},
      {"int64 extremes", std::numeric_limits<std::int64_t>::min(), true, -128, -32768, INT32_MIN,
       std::numeric_limits<std::int64_t>::min(), -9223372036854775808.0},
      {"positive real truncates", 2.9, true, 2, 2, 2, 2, 2.9},
      {"negative real truncates", -2.9, true, -2, -2, -2, -2, -2.9},
      {"small real", 0.25, true, 0, 0, 0, 0, 0.25},
      {"zero", 0.0, false, 0, 0, 0, 0, 0.0},
      {"huge real", kHuge, true, 127, 32767, INT32_MAX, std::numeric_limits<std::int64_t>::max(),
       kHuge},
      {"huge negative real", -kHuge, true, -128, -32768, INT32_MIN,
       std::numeric_limits<std::int64_t>::min(), -kHuge},
      {"two to the 63", 9223372036854775808.0, true, 127, 32767, INT32_MAX,
       std::numeric_limits<std::int64_t>::max(), 9223372036854775808.0},
      {"infinity", std::numeric_limits<double>::infinity(), true, 127, 32767, INT32_MAX,
       std::numeric_limits<std::int64_t>::max(), std::numeric_limits<double>::infinity()},
      {"text", PzString(L"12"), false, 0, 0, 0, 0, 0.0},
      {"point", PzGePoint3d(1, 2, 3), false, 0, 0, 0, 0, 0.0},
      {"handle reads as its number", PzDbHandle(9), true, 9, 9, 9, 9, 9.0},
      {"no value", std::monostate(), false, 0, 0, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The type stays 70 for every row. Unlike newRb with an int32, setValue does not fit the value
    // to the type: 70000 is still 70000 when read back as an int32.
    PzSmartPtr<PzResBuf> rb = PzResBuf::newRb(70);
    rb->setValue(c.value);
    EXPECT_EQ(rb->getBool(), c.asBool);
    EXPECT_EQ(rb->getInt8(), c.asInt8);
    EXPECT_EQ(rb->getInt16(), c.asInt16);
    EXPECT_EQ(rb->getInt32(), c.asInt32);
    EXPECT_EQ(rb->getInt64(), c.asInt64);
    EXPECT_EQ(rb->getDouble(), c.asDouble);
  }
}

TEST(ResBuf, NanReadsAsZeroIntegers) {
  // NaN fails every ordered comparison, so it slips past a clamp built from less-than and
  // greater-than, and casting it to an integer is undefined. It needs a case of its own.
  PzSmartPtr<PzResBuf> rb = PzResBuf::newRb(40, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(rb->getInt8(), 0);
  EXPECT_EQ(rb->getInt16(), 0);
  EXPECT_EQ(rb->getInt32(), 0);
  EXPECT_EQ(rb->getInt64(), 0);
  // NaN is unequal even to itself, so EXPECT_EQ cannot be used here.
  EXPECT_TRUE(std::isnan(rb->getDouble()));
}

// Asking for a kind that is not stored is no error: the getter answers an empty text, the origin,
// a null id or no bytes. Callers that must tell a default from a real value have to look at the
// type or the value.
TEST(ResBuf, OtherKindsAnswerDefaults) {
  PzSmartPtr<PzResBuf> number = PzResBuf::newRb(90, std::int32_t{5});
  EXPECT_EQ(number->getString(), L"");
  EXPECT_EQ(number->getPoint3d(), PzGePoint3d(0, 0, 0));
  EXPECT_EQ(number->getHandle(), PzDbHandle(5)) << "an integer reads as the handle of its number";
  EXPECT_TRUE(number->getObjectId().isNull());
  EXPECT_TRUE(number->getBinary().empty());

  PzSmartPtr<PzResBuf> text = PzResBuf::newRb(1, L"x");
  EXPECT_EQ(text->getString(), L"x");
  EXPECT_EQ(text->getPoint2d(), PzGePoint2d(0, 0));

  // A null text pointer is stored as an empty text. The cast gives the argument its text pointer
  // type.
  EXPECT_EQ(PzResBuf::newRb(1, static_cast<const wchar_t*>(nullptr))->getString(), L"");
}

TEST(ResBuf, PointsAndBinaries) {
  PzSmartPtr<PzResBuf> flat = PzResBuf::newRb(10, PzGePoint2d(1.5, -2));
  // A flat point gains z = 0 when read as a 3D point; in the other direction, below, the z of 6 is
  // simply dropped.
  EXPECT_EQ(flat->getPoint3d(), PzGePoint3d(1.5, -2, 0));
  flat->setPoint3d(PzGePoint3d(4, 5, 6));
  EXPECT_EQ(flat->getPoint2d(), PzGePoint2d(4, 5));

  PzSmartPtr<PzResBuf> bytes = PzResBuf::newRb(310);
  bytes->setBinary({1, 2, 255});
  EXPECT_EQ(bytes->getBinary(), (std::vector<std::uint8_t>{1, 2, 255}));
}

TEST(ResBuf, ClearMakesEmpty) {
  PzSmartPtr<PzResBuf> rb = PzResBuf::newRb(1, L"text");
  rb->setNext(PzResBuf::newRb(2, L"next"));
  // Clearing resets the type and the value but keeps the link, so the chain still counts two
  // items. Releasing the followers takes setNext(nullptr).
  rb->clear();
  EXPECT_EQ(rb->restype(), kRbNone);
  EXPECT_FALSE(rb->hasValue());
  EXPECT_EQ(rb->chainLength(), 2);
}

TEST(ResBuf, CopyFromTakesTypeAndValueNotChain) {
  PzSmartPtr<PzResBuf> source = PzResBuf::newRb(1, L"a");
  source->setNext(PzResBuf::newRb(2, L"b"));
  PzSmartPtr<PzResBuf> target = PzResBuf::newRb(40, 1.0);
  // The target starts with another type and another kind of value, so both must be replaced. The
  // link is left out; otherwise the target would share the source's tail.
  target->copyFrom(source.get());
  EXPECT_EQ(target->restype(), 1);
  EXPECT_EQ(target->getString(), L"a");
  EXPECT_FALSE(target->nextRb());

  // Gives the same result as copyFrom but in a new buffer, again without the follower.
  PzSmartPtr<PzResBuf> item = source->copyItem();
  EXPECT_TRUE(item->isEqualTo(source.get()));
  EXPECT_FALSE(item->nextRb());
}

TEST(ResBuf, IsEqualToComparesTypeAndExactValue) {
  PzDbDatabase db;
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> a;
    PzSmartPtr<PzResBuf> b;
    bool equal;
  };
  // Values are compared after newRb has stored them. An int32 5 under code 70 was narrowed to
  // int16 and equals the int16 5, while an int16 5 under code 90 stays an int16 and differs from
  // the int32 5. Reals have no tolerance: one step of nextafter is enough to differ. An id and its
  // own handle are different alternatives, so they differ too.
  const Case cases[] = {
      {"same text", PzResBuf::newRb(1, L"a"), PzResBuf::newRb(1, L"a"), true},
      {"text differs in case", PzResBuf::newRb(1, L"a"), PzResBuf::newRb(1, L"A"), false},
      {"same value other type", PzResBuf::newRb(1, L"a"), PzResBuf::newRb(300, L"a"), false},
      {"same real", PzResBuf::newRb(40, 0.1), PzResBuf::newRb(40, 0.1), true},
      {"reals one ulp apart", PzResBuf::newRb(40, 1.0),
       PzResBuf::newRb(40, std::nextafter(1.0, 2.0)), false},
      {"int32 given for an int16 code", PzResBuf::newRb(70, std::int16_t{5}),
       PzResBuf::newRb(70, std::int32_t{5}), true},
      {"int16 against int32 value", PzResBuf::newRb(90, std::int16_t{5}),
       PzResBuf::newRb(90, std::int32_t{5}), false},
      {"same point", PzResBuf::newRb(10, PzGePoint3d(1, 2, 3)),
       PzResBuf::newRb(10, PzGePoint3d(1, 2, 3)), true},
      {"points differ in z", PzResBuf::newRb(10, PzGePoint3d(1, 2, 3)),
       PzResBuf::newRb(10, PzGePoint3d(1, 2, 4)), false},
      {"same id", PzResBuf::newRb(330, db.namedObjectsDictionaryId()),
       PzResBuf::newRb(330, db.namedObjectsDictionaryId()), true},
      {"id against its handle", PzResBuf::newRb(330, db.namedObjectsDictionaryId()),
       PzResBuf::newRb(330, db.namedObjectsDictionaryId().handle()), false},
      {"both empty", PzResBuf::newRb(), PzResBuf::newRb(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a->isEqualTo(c.b.get()), c.equal);
    // Checked in both directions, since equality must not depend on which side is asked.
    EXPECT_EQ(c.b->isEqualTo(c.a.get()), c.equal);
  }
  EXPECT_FALSE(PzResBuf::newRb()->isEqualTo(nullptr));
  // The parameter also accepts objects of other classes, so the type has to be checked before the
  // argument is read as a buffer.
  EXPECT_FALSE(PzResBuf::newRb()->isEqualTo(&db));
}

TEST(ResBuf, IdsAndHandles) {
  PzDbDatabase db;
  PzDbObjectId id = db.regAppTableId();
  // With a null handle the comparisons below could pass without proving anything.
  ASSERT_FALSE(id.handle().isNull());

  PzSmartPtr<PzResBuf> byId = PzResBuf::newRb(340, id);
  EXPECT_EQ(byId->getObjectId(), id);
  // A stored id is answered as it is, with or without a database.
  EXPECT_EQ(byId->getObjectId(&db), id);
  EXPECT_EQ(byId->getHandle(), id.handle());

  PzSmartPtr<PzResBuf> byHandle = PzResBuf::newRb(340, id.handle());
  // A stored handle is only a number and needs a database to become an id. Without one, the next
  // line gets a null id, while the handle itself stays readable.
  EXPECT_EQ(byHandle->getObjectId(&db), id);
  EXPECT_TRUE(byHandle->getObjectId().isNull());
  EXPECT_EQ(byHandle->getHandle(), id.handle());

  // A handle that leads to no object of the database gives a null id.
  PzSmartPtr<PzResBuf> unknown = PzResBuf::newRb(340, db.nextHandle());
  EXPECT_TRUE(unknown->getObjectId(&db).isNull());

  PzSmartPtr<PzResBuf> handleRb = newHandleRb(id);
  EXPECT_EQ(handleRb->restype(), 1005);
  // The buffer keeps the handle and not the id, so reading an id from it needs a database.
  EXPECT_TRUE(std::holds_alternative<PzDbHandle>(handleRb->value()));
  EXPECT_EQ(handleRb->getHandle(), id.handle());
  EXPECT_EQ(newHandleRb(PzDbObjectId())->getHandle(), PzDbHandle());
}

// ---------------------------------------------------------------------------
// Plain buffers

// Plain buffers from pzutNewRb: each new one is put at the head of one
// chain, which the fixture frees when the test ends.
class PlainResBuf : public ::testing::Test {
protected:
  // Also runs when an ASSERT leaves a test early. Tests must not release a buffer from newPlain
  // themselves, or it would be freed twice.
  ~PlainResBuf() override { pzutRelRb(m_head); }
  // Each new buffer points to the one made before it, so a chain in reading order has to be
  // created from its last item to its first.
  resbuf* newPlain(int type = kRbNone) {
    resbuf* rb = pzutNewRb(type);
    rb->rbnext = m_head;
    m_head = rb;
    return rb;
  }

  PzDbDatabase m_db;

private:
  resbuf* m_head = nullptr;
};

TEST_F(PlainResBuf, EveryValueKindRoundTrips) {
  PzDbObjectId id = m_db.namedObjectsDictionaryId();
  std::uint64_t handle = id.handle().value();
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> source;
    std::function<void(const resbuf&)> checkPlain;
  };
  // Bool, int8 and int16 all travel in rint, and only the type code tells the way back which kind
  // to rebuild. Int32 uses rlong and int64 uses rint64. The four id kinds travel as handle numbers
  // in rhandle. The lambdas for ids capture local variables by reference, so they must not outlive
  // this function.
  const Case cases[] = {
      {"text", PzResBuf::newRb(1, L"Distance1"),
       [](const resbuf& rb) { EXPECT_STREQ(rb.resval.rstring, L"Distance1"); }},
      {"name", PzResBuf::newRb(2, L"BLOCK"),
       [](const resbuf& rb) { EXPECT_STREQ(rb.resval.rstring, L"BLOCK"); }},
      {"layer name", PzResBuf::newRb(8, L"0"),
       [](const resbuf& rb) { EXPECT_STREQ(rb.resval.rstring, L"0"); }},
      {"empty text", PzResBuf::newRb(300, L""),
       [](const resbuf& rb) { EXPECT_STREQ(rb.resval.rstring, L""); }},
      {"bool", PzResBuf::newRb(290, true), [](const resbuf& rb) { EXPECT_EQ(rb.resval.rint, 1); }},
      {"int8", PzResBuf::newRb(280, std::int8_t{-7}),
       [](const resbuf& rb) { EXPECT_EQ(rb.resval.rint, -7); }},
      {"int16", PzResBuf::newRb(70, std::int16_t{-300}),
       [](const resbuf& rb) { EXPECT_EQ(rb.resval.rint, -300); }},
      {"int32", PzResBuf::newRb(1071, std::int32_t{-123456}),
       [](const resbuf& rb) { EXPECT_EQ(rb.resval.rlong, -123456); }},
      {"int64", PzResBuf::newRb(160, std::int64_t{1} << 40),
       [](const resbuf& rb) { EXPECT_EQ(rb.resval.rint64, std::int64_t{1} << 40); }},
      {"real", PzResBuf::newRb(140, 2.5),
       [](const resbuf& rb) { EXPECT_EQ(rb.resval.rreal, 2.5); }},
      {"angle", PzResBuf::newRb(50, 1.25),
       [](const resbuf& rb) { EXPECT_EQ(rb.resval.rreal, 1.25); }},
      {"point", PzResBuf::newRb(10, PzGePoint3d(1, -2, 3.5)),
       [](const resbuf& rb) {
         EXPECT_EQ(rb.resval.rpoint[0], 1.0);
         EXPECT_EQ(rb.resval.rpoint[1], -2.0);
         EXPECT_EQ(rb.resval.rpoint[2], 3.5);
       }},
      {"handle", PzResBuf::newRb(1005, PzDbHandle(0x2A)),
       [](const resbuf& rb) { EXPECT_EQ(rb.resval.rhandle, 0x2Au); }},
      {"soft pointer", PzResBuf::newRb(330, id),
       [&](const resbuf& rb) { EXPECT_EQ(rb.resval.rhandle, handle); }},
      {"hard pointer", PzResBuf::newRb(340, id),
       [&](const resbuf& rb) { EXPECT_EQ(rb.resval.rhandle, handle); }},
      {"soft owner", PzResBuf::newRb(350, id),
       [&](const resbuf& rb) { EXPECT_EQ(rb.resval.rhandle, handle); }},
      {"hard owner", PzResBuf::newRb(360, id),
       [&](const resbuf& rb) { EXPECT_EQ(rb.resval.rhandle, handle); }},
      {"empty", PzResBuf::newRb(), [](const resbuf& rb) { EXPECT_EQ(rb.resval.rint64, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resbuf* plain = newPlain();
    // Fatal, because the check below may read through rstring, which points to a text only after a
    // successful copy.
    ASSERT_EQ(pzdbCopyPzRb(c.source.get(), plain, &m_db), Pzen::eOk);
    EXPECT_EQ(plain->restype, c.source->restype());
    c.checkPlain(*plain);
    // The database is needed to turn handle numbers back into ids; without it the id rows would
    // come back as handles and compare unequal.
    PzSmartPtr<PzResBuf> back = pzdbResBufFromRb(plain, false, &m_db);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqualTo(c.source.get()));
    EXPECT_FALSE(back->nextRb());
  }
}

TEST_F(PlainResBuf, TextIsDuplicatedAndOwnedByTheTarget) {
  resbuf* plain = newPlain();
  {
    // The source lives only in this block, so the text read after it must be the target's own.
    PzSmartPtr<PzResBuf> source = PzResBuf::newRb(1, L"owned");
    ASSERT_EQ(pzdbCopyPzRb(source.get(), plain), Pzen::eOk);
    EXPECT_NE(plain->resval.rstring, std::get<PzString>(source->value()).c_str());
  }
  EXPECT_STREQ(plain->resval.rstring, L"owned");
  PzSmartPtr<PzResBuf> back = pzdbResBufFromRb(plain);
  // Writes into the plain text after the conversion back. The new buffer still reads "owned", so
  // it took a copy and does not point into the plain one.
  plain->resval.rstring[0] = L'O';
  EXPECT_EQ(back->getString(), L"owned");
}

TEST_F(PlainResBuf, IdsWithoutDatabaseComeBackAsHandles) {
  PzDbObjectId id = m_db.regAppTableId();
  resbuf* plain = newPlain();
  // The temporary buffer lives until the end of the full expression, so its raw pointer is valid
  // during the call.
  ASSERT_EQ(pzdbCopyPzRb(PzResBuf::newRb(360, id).get(), plain), Pzen::eOk);
  PzSmartPtr<PzResBuf> back = pzdbResBufFromRb(plain);
  EXPECT_EQ(back->restype(), 360);
  // The type remains 360, an id kind, but the value is a handle: with no database to search, the
  // number is kept instead of being lost.
  EXPECT_TRUE(back->value() == PzResBuf::Value(id.handle()));

  plain->resval.rhandle = m_db.nextHandle().value();
  PzSmartPtr<PzResBuf> unknown = pzdbResBufFromRb(plain, false, &m_db);
  // With a database the search takes place and fails, and the result is a null id. The number is
  // not kept as a handle in this case.
  EXPECT_TRUE(unknown->value() == PzResBuf::Value(PzDbObjectId()));
}

TEST_F(PlainResBuf, RefusedAndValuelessSources) {
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> source;
    Pzen::ErrorStatus status;
    short restype;
  };
  PzSmartPtr<PzResBuf> binary = PzResBuf::newRb(310);
  binary->setBinary({1, 2, 3});
  // The plain type is a short, so 70000 and -40000 do not fit and are refused, leaving an empty
  // target. A binary chunk or a code without a kind is accepted, but only its type is carried over
  // and the value is dropped, so eOk does not mean that the value arrived.
  const Case cases[] = {
      {"null source", nullptr, Pzen::eInvalidInput, kRbNone},
      {"type above a short", PzResBuf::newRb(70000, L"x"), Pzen::eInvalidInput, kRbNone},
      {"type below a short", PzResBuf::newRb(-40000, 1.0), Pzen::eInvalidInput, kRbNone},
      {"binary chunk", binary, Pzen::eOk, 310},
      {"unknown kind", PzResBuf::newRb(80, std::int32_t{9}), Pzen::eOk, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resbuf* plain = newPlain(70);
    // Fills the target first, so that old contents left behind by a refused or valueless copy
    // would show up below.
    plain->resval.rint = 12;
    EXPECT_EQ(pzdbCopyPzRb(c.source.get(), plain), c.status);
    EXPECT_EQ(plain->restype, c.restype);
    EXPECT_EQ(plain->resval.rint64, 0);
    PzSmartPtr<PzResBuf> back = pzdbResBufFromRb(plain);
    // An empty plain buffer converts to an empty result buffer, not to a null pointer.
    EXPECT_EQ(back->restype(), c.restype);
    EXPECT_FALSE(back->hasValue());
  }
  EXPECT_EQ(pzdbCopyPzRb(binary.get(), nullptr), Pzen::eInvalidInput);
}

TEST_F(PlainResBuf, FromRbReadsFirstItemOrWholeChain) {
  // Made in reverse, since newPlain puts each buffer in front of the earlier ones.
  resbuf* third = newPlain(40);
  third->resval.rreal = 0.5;
  resbuf* second = newPlain(1);
  // The buffer owns its text and releases it, so the text has to come from pzutNewString; a
  // literal must not be stored here.
  second->resval.rstring = pzutNewString(L"two");
  resbuf* first = newPlain(70);
  first->resval.rint = 1;
  ASSERT_EQ(first->rbnext, second);
  ASSERT_EQ(second->rbnext, third);

  // Without the second argument only the given item is read, even though it has followers.
  PzSmartPtr<PzResBuf> one = pzdbResBufFromRb(first);
  EXPECT_EQ(one->chainLength(), 1);
  PzSmartPtr<PzResBuf> all = pzdbResBufFromRb(first, true);
  EXPECT_EQ(typesOf(all.get()), (std::vector<int>{70, 1, 40}));
  EXPECT_EQ(all->nextRb()->getString(), L"two");
  EXPECT_EQ(all->last()->getDouble(), 0.5);
  EXPECT_FALSE(pzdbResBufFromRb(nullptr, true));
}

// Works without the fixture, because the test releases its buffers itself.
TEST(PlainResBufAlloc, NewRbAndRelease) {
  resbuf* rb = pzutNewRb(1);
  EXPECT_EQ(rb->restype, 1);
  EXPECT_EQ(rb->resval.rstring, nullptr);
  EXPECT_EQ(rb->rbnext, nullptr);
  rb->resval.rstring = pzutNewString(L"freed with the buffer");
  pzutRelRb(rb);

  // A type that does not fit still yields a usable buffer, only with the empty type, and it must
  // be released like any other.
  resbuf* outOfRange = pzutNewRb(70000);
  EXPECT_EQ(outOfRange->restype, kRbNone);
  pzutRelRb(outOfRange);
  pzutRelRb(nullptr);

  // This buffer lives on the stack, so only its contents may be released. pzutRelRb would also try
  // to free the buffer itself.
  resbuf byValue;
  byValue.restype = 8;
  byValue.resval.rstring = pzutNewString(L"layer");
  pzutRelRbValue(&byValue);
  EXPECT_EQ(byValue.restype, kRbNone);
  // The pointer is reset along with the type, so no dangling text pointer is left behind.
  EXPECT_EQ(byValue.resval.rstring, nullptr);
  // Null stays null here, whereas newRb turns a null text into an empty one.
  EXPECT_EQ(pzutNewString(nullptr), nullptr);
}

} // namespace
