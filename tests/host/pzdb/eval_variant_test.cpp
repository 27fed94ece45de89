// The evaluation variant: type codes of its constructors, typed reads and
// their refusals, equality, ownership of its text through copies and moves,
// and the way to and from counted result buffers.
#include "pzdb/eval_variant.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(EvalVariant, ConstructorsSetTypeCodes) {
  struct Case {
    const char* name;
    PzDbEvalVariant variant;
    int type;
  };
  // The casts on the two null rows choose the overload: a bare nullptr would fit the wide text
  // constructor as well. A null buffer gives an empty variant, whereas GetValueReadsTheValue shows
  // that a null text gives an empty string.
  const Case cases[] = {
      {"empty", PzDbEvalVariant(), kRbNone},
      {"real", PzDbEvalVariant(2.5), 40},
      {"short", PzDbEvalVariant(short{3}), 70},
      {"int32", PzDbEvalVariant(std::int32_t{3}), 90},
      {"text", PzDbEvalVariant(PzString(L"a")), 1},
      {"wide text", PzDbEvalVariant(L"a"), 1},
      {"point", PzDbEvalVariant(PzGePoint3d(1, 2, 3)), 11},
      {"null counted buffer", PzDbEvalVariant(static_cast<const PzResBuf*>(nullptr)), kRbNone},
      {"null plain buffer", PzDbEvalVariant(static_cast<const resbuf*>(nullptr)), kRbNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.variant.getType(), c.type);
    EXPECT_EQ(c.variant.isEmpty(), c.type == kRbNone);
  }
}

TEST(EvalVariant, GetValueAnswersOnlyForItsKinds) {
  struct Case {
    const char* name;
    PzDbEvalVariant variant;
    Pzen::ErrorStatus asDouble;
    Pzen::ErrorStatus asShort;
    Pzen::ErrorStatus asInt32;
    Pzen::ErrorStatus asString;
    Pzen::ErrorStatus asPoint;
  };
  constexpr Pzen::ErrorStatus ok = Pzen::eOk;
  constexpr Pzen::ErrorStatus no = Pzen::eInvalidInput;
  // The constructors taking a plain value produce codes such as 40, 70 and 90 only, so the other
  // kinds are brought in through result buffers with codes 50, 290, 280 and 160.
  PzSmartPtr<PzResBuf> angle = PzResBuf::newRb(50, 0.5);
  PzSmartPtr<PzResBuf> flag = PzResBuf::newRb(290, true);
  PzSmartPtr<PzResBuf> small = PzResBuf::newRb(280, std::int8_t{4});
  PzSmartPtr<PzResBuf> big = PzResBuf::newRb(160, std::int64_t{4});
  // Reads go by the stored kind, not by whether the value would fit. Bool, int8 and int16 also
  // read as int32, but an int32 of 3 is refused as a short, no integer reads as a real, and an
  // int64 of 4 is refused by all five reads.
  const Case cases[] = {
      {"real", PzDbEvalVariant(2.5), ok, no, no, no, no},
      {"angle", PzDbEvalVariant(angle.get()), ok, no, no, no, no},
      {"int16", PzDbEvalVariant(short{3}), no, ok, ok, no, no},
      {"bool", PzDbEvalVariant(flag.get()), no, ok, ok, no, no},
      {"int8", PzDbEvalVariant(small.get()), no, ok, ok, no, no},
      {"int32", PzDbEvalVariant(std::int32_t{3}), no, no, ok, no, no},
      {"int64", PzDbEvalVariant(big.get()), no, no, no, no, no},
      {"text", PzDbEvalVariant(L"a"), no, no, no, ok, no},
      {"point", PzDbEvalVariant(PzGePoint3d(1, 2, 3)), no, no, no, no, ok},
      {"empty", PzDbEvalVariant(), no, no, no, no, no},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double d = -1.0;
    short s = -1;
    std::int32_t i = -1;
    PzString text;
    PzGePoint3d point;
    EXPECT_EQ(c.variant.getValue(d), c.asDouble);
    EXPECT_EQ(c.variant.getValue(s), c.asShort);
    EXPECT_EQ(c.variant.getValue(i), c.asInt32);
    EXPECT_EQ(c.variant.getValue(text), c.asString);
    EXPECT_EQ(c.variant.getValue(point), c.asPoint);
  }
}

TEST(EvalVariant, GetValueReadsTheValue) {
  double d = 0.0;
  EXPECT_EQ(PzDbEvalVariant(2.5).getValue(d), Pzen::eOk);
  EXPECT_EQ(d, 2.5);
  short s = 0;
  EXPECT_EQ(PzDbEvalVariant(short{-3}).getValue(s), Pzen::eOk);
  EXPECT_EQ(s, -3);
  std::int32_t i = 0;
  // Widening has to keep the sign. Taking the 16 bits as unsigned would give 65533 instead of -3.
  EXPECT_EQ(PzDbEvalVariant(short{-3}).getValue(i), Pzen::eOk);
  EXPECT_EQ(i, -3);
  // 100000 lies beyond the 16-bit limit of 32767, so a read that passed through a short would lose
  // it.
  EXPECT_EQ(PzDbEvalVariant(std::int32_t{100000}).getValue(i), Pzen::eOk);
  EXPECT_EQ(i, 100000);
  PzString text;
  EXPECT_EQ(PzDbEvalVariant(L"Distance1").getValue(text), Pzen::eOk);
  EXPECT_EQ(text, L"Distance1");
  // The variable still holds Distance1 from the read before, so the empty result shows that a null
  // text is written out as an empty string and not skipped.
  EXPECT_EQ(PzDbEvalVariant(static_cast<const wchar_t*>(nullptr)).getValue(text), Pzen::eOk);
  EXPECT_EQ(text, L"");
  PzGePoint3d point;
  EXPECT_EQ(PzDbEvalVariant(PzGePoint3d(1, 2, 3)).getValue(point), Pzen::eOk);
  EXPECT_EQ(point, PzGePoint3d(1, 2, 3));
}

TEST(EvalVariant, GetDoubleRefusesInt16AndKeepsTheOutput) {
  PzDbEvalVariant flags(short{7});
  double value = 4.5;
  EXPECT_EQ(flags.getValue(value), Pzen::eInvalidInput);
  // A refused read leaves the caller's variable alone, so a default placed there beforehand
  // survives.
  EXPECT_EQ(value, 4.5);
}

TEST(EvalVariant, EqualityCases) {
  struct Case {
    const char* name;
    PzDbEvalVariant a;
    PzDbEvalVariant b;
    bool equal;
  };
  PzSmartPtr<PzResBuf> angle = PzResBuf::newRb(50, 1.0);
  PzSmartPtr<PzResBuf> otherText = PzResBuf::newRb(300, L"a");
  // Equality needs the same type code and the same value, without conversion or tolerance. Code 40
  // and code 50 differ even at 1.0, and 1.0 + 1e-15 differs from 1.0 because doubles just above 1
  // are about 2.2e-16 apart.
  const Case cases[] = {
      {"same real", PzDbEvalVariant(1.0), PzDbEvalVariant(1.0), true},
      {"reals differ", PzDbEvalVariant(1.0), PzDbEvalVariant(1.0 + 1e-15), false},
      {"real and angle of one value", PzDbEvalVariant(1.0), PzDbEvalVariant(angle.get()), false},
      {"short and int32 of one value", PzDbEvalVariant(short{5}), PzDbEvalVariant(std::int32_t{5}),
       false},
      {"same short", PzDbEvalVariant(short{5}), PzDbEvalVariant(short{5}), true},
      {"same int32", PzDbEvalVariant(std::int32_t{-9}), PzDbEvalVariant(std::int32_t{-9}), true},
      {"same text", PzDbEvalVariant(L"abc"), PzDbEvalVariant(PzString(L"abc")), true},
      {"texts differ in case", PzDbEvalVariant(L"abc"), PzDbEvalVariant(L"ABC"), false},
      {"text and its prefix", PzDbEvalVariant(L"abc"), PzDbEvalVariant(L"ab"), false},
      {"null text and empty text", PzDbEvalVariant(static_cast<const wchar_t*>(nullptr)),
       PzDbEvalVariant(L""), true},
      {"one text under two codes", PzDbEvalVariant(L"a"), PzDbEvalVariant(otherText.get()), false},
      {"same point", PzDbEvalVariant(PzGePoint3d(1, 2, 3)), PzDbEvalVariant(PzGePoint3d(1, 2, 3)),
       true},
      {"points differ in z", PzDbEvalVariant(PzGePoint3d(1, 2, 3)),
       PzDbEvalVariant(PzGePoint3d(1, 2, 3.5)), false},
      {"both empty", PzDbEvalVariant(), PzDbEvalVariant(), true},
      {"empty and zero", PzDbEvalVariant(), PzDbEvalVariant(0.0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    // Both orders are compared, so an operator that looks only at the left side's kind or text
    // length is caught, for instance with abc and its prefix ab.
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
    EXPECT_EQ(c.a.isEqualTo(&c.b), c.equal);
  }
}

TEST(EvalVariant, CopiesOwnTheirText) {
  PzDbEvalVariant original(L"first");
  PzDbEvalVariant copy(original);
  // Two variants must never hold the same text pointer: each releases its own text, and a shared
  // one would be released twice.
  EXPECT_NE(copy.resval.rstring, original.resval.rstring);
  // Replaces the text of the original. The copy has to go on reading "first", which it could not
  // do if it had borrowed the storage.
  original = PzString(L"second");
  PzString text;
  ASSERT_EQ(copy.getValue(text), Pzen::eOk);
  EXPECT_EQ(text, L"first");

  PzDbEvalVariant assigned(2.0);
  assigned = original;
  ASSERT_EQ(assigned.getValue(text), Pzen::eOk);
  EXPECT_EQ(text, L"second");
  EXPECT_NE(assigned.resval.rstring, original.resval.rstring);

  assigned = copy; // replaces a text with a text
  ASSERT_EQ(assigned.getValue(text), Pzen::eOk);
  EXPECT_EQ(text, L"first");
}

TEST(EvalVariant, SelfAssignmentKeepsText) {
  PzDbEvalVariant variant(L"kept");
  // A second name for the same object, so both assignments below have the same source and target.
  // Releasing the old text before taking the new one would destroy the very text to be kept.
  PzDbEvalVariant& same = variant;
  variant = same;
  variant = std::move(same);
  PzString text;
  ASSERT_EQ(variant.getValue(text), Pzen::eOk);
  EXPECT_EQ(text, L"kept");
}

TEST(EvalVariant, MovesTakeTheTextOver) {
  PzDbEvalVariant source(L"moved");
  // Remembers the address of the text. Finding the same address after each move shows that the
  // storage was handed over and not copied.
  const wchar_t* storage = source.resval.rstring;
  PzDbEvalVariant moved(std::move(source));
  EXPECT_EQ(moved.resval.rstring, storage);
  // The source has to give up its pointer, or its destructor would release text that now belongs
  // to the new variant.
  EXPECT_TRUE(source.isEmpty());

  PzDbEvalVariant target(L"replaced");
  // The target already owns a text, so move assignment has to drop "replaced" as well as take over
  // the other storage.
  target = std::move(moved);
  EXPECT_EQ(target.resval.rstring, storage);
  EXPECT_TRUE(moved.isEmpty());
}

TEST(EvalVariant, AssigningNumbersReplacesText) {
  PzDbEvalVariant variant(L"text");
  // The value shares its storage with the text pointer, so the text has to be released before a
  // number is written over it.
  variant = 1.5;
  EXPECT_EQ(variant.getType(), 40);
  variant = PzGePoint3d(1, 1, 1);
  EXPECT_EQ(variant.getType(), 11);
  variant = short{2};
  EXPECT_EQ(variant.getType(), 70);
  variant = std::int32_t{2};
  EXPECT_EQ(variant.getType(), 90);
  variant = PzString(L"again");
  variant.clear();
  EXPECT_TRUE(variant.isEmpty());
  // After clear the pointer is null too, so a later assignment or the destructor finds nothing to
  // release a second time.
  EXPECT_EQ(variant.resval.rstring, nullptr);
}

TEST(EvalVariant, ToResBufAndBack) {
  struct Case {
    const char* name;
    PzDbEvalVariant variant;
    PzSmartPtr<PzResBuf> expected;
  };
  const Case cases[] = {
      {"real", PzDbEvalVariant(2.5), PzResBuf::newRb(40, 2.5)},
      {"short", PzDbEvalVariant(short{-4}), PzResBuf::newRb(70, std::int16_t{-4})},
      {"int32", PzDbEvalVariant(std::int32_t{70000}), PzResBuf::newRb(90, std::int32_t{70000})},
      {"text", PzDbEvalVariant(L"Angle1"), PzResBuf::newRb(1, L"Angle1")},
      {"point", PzDbEvalVariant(PzGePoint3d(1, 2, 3)), PzResBuf::newRb(11, PzGePoint3d(1, 2, 3))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzResBuf> rb = c.variant.toResBuf();
    ASSERT_TRUE(rb);
    EXPECT_TRUE(rb->isEqualTo(c.expected.get()));
    EXPECT_FALSE(rb->nextRb());
    // Starts with a text so that setFromResBuf has an old value to replace, not just an empty
    // variant to fill.
    PzDbEvalVariant back(L"replaced");
    back.setFromResBuf(rb.get());
    EXPECT_TRUE(back == c.variant);
  }
  // An empty variant gives no buffer at all, not one with the code kRbNone, so callers have to
  // test the result before using it.
  EXPECT_FALSE(PzDbEvalVariant().toResBuf());
}

TEST(EvalVariant, SetFromResBufTakesFirstItemOnly) {
  PzSmartPtr<PzResBuf> chain =
      pzdbBuildChain({PzResBuf::newRb(1, L"first"), PzResBuf::newRb(40, 2.0)});
  // The constructor from a counted buffer behaves like setFromResBuf and takes only the head. A
  // whole chain needs setFromResBufChain.
  PzDbEvalVariant variant(chain.get());
  EXPECT_TRUE(variant == PzDbEvalVariant(L"first"));
  EXPECT_EQ(variant.rbnext, nullptr);

  variant.setFromResBuf(nullptr);
  EXPECT_TRUE(variant.isEmpty());

  // 70000 does not fit a 16-bit type code; cut to 16 bits it would turn into 4464. The variant
  // ends up empty instead, and its former text is gone as well.
  PzSmartPtr<PzResBuf> tooWide = PzResBuf::newRb(70000, L"x");
  variant = PzString(L"text");
  variant.setFromResBuf(tooWide.get());
  EXPECT_TRUE(variant.isEmpty());
}

// A grip drag's value: the value, the grip index, the displacement and the
// name.
PzSmartPtr<PzResBuf> gripDragChain() {
  return pzdbBuildChain({PzResBuf::newRb(40, 12.5), PzResBuf::newRb(90, std::int32_t{1}),
                         PzResBuf::newRb(11, PzGePoint3d(10, 0, 0)),
                         PzResBuf::newRb(1, L"GRIPLOC")});
}

TEST(EvalVariant, CarriesAWholeChain) {
  PzSmartPtr<PzResBuf> chain = gripDragChain();
  PzDbEvalVariant variant;
  variant.setFromResBufChain(chain.get());
  // The variant itself is the first item and the other three hang from rbnext, so the count covers
  // both.
  EXPECT_EQ(variant.itemCount(), 4);
  EXPECT_FALSE(variant == PzDbEvalVariant(12.5)); // the further items count
  PzSmartPtr<PzResBuf> back = variant.toResBufChain();
  ASSERT_TRUE(back);
  ASSERT_EQ(back->chainLength(), 4);
  // The loop ends with the shorter chain, so it is the length check above that makes sure all four
  // items are compared.
  for (const PzResBuf *a = back.get(), *b = chain.get(); a && b; a = a->nextRb(), b = b->nextRb())
    EXPECT_TRUE(a->isEqualTo(b));
  // toResBuf still hands out the head alone, even when the variant carries more items.
  EXPECT_EQ(variant.toResBuf()->chainLength(), 1);

  PzDbEvalVariant copy(variant);
  EXPECT_TRUE(copy == variant);
  ASSERT_NE(copy.rbnext, nullptr);
  // The copy needs buffers of its own all the way down, because each variant releases its whole
  // chain.
  EXPECT_NE(copy.rbnext, variant.rbnext);
  // Three steps from the head lead to the fourth item, the name GRIPLOC. Its text is compared by
  // address below to show that strings deep in the chain are copied too.
  const resbuf* name = copy.rbnext->rbnext->rbnext;
  ASSERT_NE(name, nullptr);
  EXPECT_NE(name->resval.rstring, variant.rbnext->rbnext->rbnext->resval.rstring);

  PzDbEvalVariant assigned(L"replaced");
  assigned = variant;
  EXPECT_TRUE(assigned == variant);
  PzDbEvalVariant moved(std::move(assigned));
  EXPECT_TRUE(moved == variant);
  // A moved-from variant gives up the whole chain and counts zero items, not just an emptied head.
  EXPECT_EQ(assigned.itemCount(), 0);

  moved = 2.0; // a value replaces the whole chain
  EXPECT_EQ(moved.itemCount(), 1);
  EXPECT_EQ(moved.rbnext, nullptr);
  copy.clear();
  EXPECT_EQ(copy.itemCount(), 0);
  EXPECT_EQ(copy.rbnext, nullptr);
}

TEST(EvalVariant, ChainEqualityComparesEveryItem) {
  PzSmartPtr<PzResBuf> chain = gripDragChain();
  PzDbEvalVariant full;
  full.setFromResBufChain(chain.get());
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> other;
    bool equal;
  };
  // The cases differ from the full chain in length or in the last item only, so a comparison that
  // stops at the head, or at the end of the shorter chain, fails here.
  const Case cases[] = {
      {"same items", gripDragChain(), true},
      {"first item alone", PzResBuf::newRb(40, 12.5), false},
      {"other name",
       pzdbBuildChain({PzResBuf::newRb(40, 12.5), PzResBuf::newRb(90, std::int32_t{1}),
                       PzResBuf::newRb(11, PzGePoint3d(10, 0, 0)), PzResBuf::newRb(1, L"X")}),
       false},
      {"one item more", pzdbBuildChain({gripDragChain(), PzResBuf::newRb(70, std::int16_t{0})}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbEvalVariant other;
    other.setFromResBufChain(c.other.get());
    EXPECT_EQ(full == other, c.equal);
    EXPECT_EQ(other == full, c.equal);
  }
  PzDbEvalVariant empty;
  // A null chain is a valid input and means empty; turning it back gives null again.
  empty.setFromResBufChain(nullptr);
  EXPECT_EQ(empty.itemCount(), 0);
  EXPECT_FALSE(empty.toResBufChain());
}

TEST(EvalVariant, FromPlainBufferCopiesText) {
  // A plain buffer is managed by hand: the text is allocated separately, and pzutRelRb releases it
  // along with the buffer.
  resbuf* plain = pzutNewRb(1);
  plain->resval.rstring = pzutNewString(L"plain");
  PzDbEvalVariant variant(plain);
  EXPECT_NE(variant.resval.rstring, plain->resval.rstring);
  // Released before the variant is read, so the text read below has to be the variant's own copy.
  pzutRelRb(plain);
  PzString text;
  ASSERT_EQ(variant.getValue(text), Pzen::eOk);
  EXPECT_EQ(text, L"plain");
}

TEST(EvalVariant, CloneThroughRuntimeClass) {
  ASSERT_TRUE(PzDbEvalVariant::desc());
  PzDbEvalVariant original(L"cloned");
  PzSmartPtr<PzRxObject> clone = original.clone();
  // clone returns the root object type. The equality checks go through the virtual isEqualTo in
  // both directions, and cast is needed to reach the variant's own members.
  ASSERT_TRUE(clone);
  EXPECT_TRUE(clone->isEqualTo(&original));
  EXPECT_TRUE(original.isEqualTo(clone.get()));
  PzDbEvalVariant* typed = PzDbEvalVariant::cast(clone.get());
  ASSERT_TRUE(typed);
  EXPECT_NE(typed->resval.rstring, original.resval.rstring);

  // Same code and same text as the variant, but another runtime class: isEqualTo compares variants
  // with variants only and answers false.
  PzSmartPtr<PzResBuf> notVariant = PzResBuf::newRb(1, L"cloned");
  EXPECT_FALSE(original.isEqualTo(notVariant.get()));
  typed->copyFrom(notVariant.get());
  EXPECT_TRUE(*typed == original);
}

} // namespace
