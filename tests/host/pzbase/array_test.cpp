// PzArray: copy-on-write sharing, editing, index checks, growth and failed
// growth.
#include "pzbase/array.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Copies through the begin and end of a const array. The mutable iterator counts as a write in the
// sharing test below, so reading through the const one lets a test look at a shared array without
// splitting it.
template <class T> std::vector<T> items(const PzArray<T>& array) {
  return std::vector<T>(array.begin(), array.end());
}

// The status of the PzError that `f` throws; eOk when it throws none.
template <class F> Pzen::ErrorStatus thrownStatus(F&& f) {
  // Catches PzError alone. Another exception, say a std::bad_alloc that the array did not turn
  // into a PzError, leaves this helper and fails the calling test instead of being taken for a
  // status.
  try {
    f();
  } catch (const PzError& e) {
    return e.code();
  }
  return Pzen::eOk;
}

// So large that a vector of it cannot hold INT_MAX items: growth to that
// size fails on the size check before anything is allocated.
struct Huge {
  // One item takes 2^33 bytes, so INT_MAX of them would need nearly 2^64 bytes, more than an
  // allocation can have. Use the type as an item type only; a single object would already take 8
  // GiB.
  unsigned char bytes[std::size_t{1} << 33];
};

// Counts copies; moves are free.
struct CopyCounted {
  // Shared by all objects of the type and never reset by itself. A test sets it to zero after
  // building its arrays, because filling them from initializer lists copies too.
  static inline int copies = 0;
  int value = 0;
  // Left implicit so that lists of plain ints, such as {1, 2}, build arrays and vectors of this
  // type.
  CopyCounted(int v = 0) : value(v) {}
  CopyCounted(const CopyCounted& other) : value(other.value) { ++copies; }
  CopyCounted(CopyCounted&& other) noexcept : value(other.value) {}
  // Assignment counts like construction, so code that copies an item into a temporary and then
  // copy-assigns it into place shows up as two copies.
  CopyCounted& operator=(const CopyCounted& other) {
    value = other.value;
    ++copies;
    return *this;
  }
  CopyCounted& operator=(CopyCounted&&) noexcept = default;
  bool operator==(const CopyCounted& other) const { return value == other.value; }
};

TEST(PzArray, CopySharesUntilEitherSideWrites) {
  struct Write {
    const char* name;
    std::function<void(PzArray<int>&)> apply;
    std::vector<int> expected;
  };
  // Each row starts from {1, 2, 3} and names the items the written array must end with. The bounds
  // of removeSubArray are both inclusive: (0, 1) drops two items and leaves {3}.
  const Write writes[] = {
      {"operator[]", [](PzArray<int>& a) { a[1] = 20; }, {1, 20, 3}},
      {"at", [](PzArray<int>& a) { a.at(0) = 10; }, {10, 2, 3}},
      {"setAt", [](PzArray<int>& a) { a.setAt(2, 30); }, {1, 2, 30}},
      {"append", [](PzArray<int>& a) { a.append(4); }, {1, 2, 3, 4}},
      {"append array",
       [](PzArray<int>& a) {
         a.append(PzArray<int>{7, 8});
       },
       {1, 2, 3, 7, 8}},
      {"removeAt", [](PzArray<int>& a) { a.removeAt(0); }, {2, 3}},
      {"insertAt", [](PzArray<int>& a) { a.insertAt(1, 9); }, {1, 9, 2, 3}},
      {"remove", [](PzArray<int>& a) { a.remove(2); }, {1, 3}},
      {"removeSubArray", [](PzArray<int>& a) { a.removeSubArray(0, 1); }, {3}},
      {"setLogicalLength", [](PzArray<int>& a) { a.setLogicalLength(1); }, {1}},
      {"reverse", [](PzArray<int>& a) { a.reverse(); }, {3, 2, 1}},
      {"removeAll", [](PzArray<int>& a) { a.removeAll(); }, {}},
      {"mutable iterator", [](PzArray<int>& a) { *a.begin() = 5; }, {5, 2, 3}},
  };
  for (const Write& w : writes) {
    // The write is made once through the copy and once through the array that held the buffer
    // first, since neither of them may change what the other sees.
    for (bool writeCopy : {true, false}) {
      SCOPED_TRACE(std::string(w.name) + (writeCopy ? " on the copy" : " on the original"));
      PzArray<int> original{1, 2, 3};
      PzArray<int> copy = original;
      EXPECT_TRUE(original.isShared());
      EXPECT_TRUE(copy.isShared());
      // Equal addresses show that copying the array copied no items. This also needs data() on a
      // non-const array to leave the sharing alone.
      EXPECT_EQ(copy.data(), original.data());

      PzArray<int>& written = writeCopy ? copy : original;
      const PzArray<int>& other = writeCopy ? original : copy;
      w.apply(written);
      // The write leaves one owner on each buffer, so neither array reports sharing any more.
      EXPECT_FALSE(written.isShared());
      EXPECT_FALSE(other.isShared());
      EXPECT_EQ(items(written), w.expected);
      EXPECT_EQ(items(other), (std::vector<int>{1, 2, 3}));
    }
  }
}

TEST(PzArray, ReadsKeepSharing) {
  PzArray<int> original{1, 2, 3};
  PzArray<int> copy = original;
  // The const reference selects the reading overloads. On a non-const array operator[] and at hand
  // out writable references, which the test above treats as writes.
  const PzArray<int>& view = copy;
  EXPECT_EQ(view[1], 2);
  EXPECT_EQ(view.at(2), 3);
  EXPECT_EQ(view.first(), 1);
  EXPECT_EQ(view.last(), 3);
  EXPECT_EQ(view.indexOf(3), 2);
  EXPECT_EQ(items(view), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(original == copy);
  EXPECT_TRUE(copy.isShared());
  EXPECT_EQ(copy.data(), original.data());
}

TEST(PzArray, AssignmentSharesAndMoveTakesTheBuffer) {
  PzArray<int> a{1, 2};
  PzArray<int> b{9};
  b = a;
  EXPECT_EQ(b.data(), a.data());
  // At this point a and b share the buffer, so the move has to hand over a shared buffer as it is.
  // Afterwards b still reads {1, 2} from it, and a must be empty, not merely unspecified.
  const int* buffer = a.data();
  PzArray<int> moved = std::move(a);
  EXPECT_EQ(moved.data(), buffer);
  EXPECT_TRUE(a.isEmpty());
  EXPECT_EQ(items(b), (std::vector<int>{1, 2}));
}

TEST(PzArray, RemoveAtShiftsLaterItemsDown) {
  PzArray<int> a{0, 1, 2, 3, 4};
  // The indexes refer to the array as it stands: 1 drops the item 1, then 3 drops the last item 4,
  // then 0 drops the item 0, and removeLast takes 3, which leaves {2}.
  a.removeAt(1);
  EXPECT_EQ(items(a), (std::vector<int>{0, 2, 3, 4}));
  a.removeAt(3);
  EXPECT_EQ(items(a), (std::vector<int>{0, 2, 3}));
  a.removeAt(0);
  EXPECT_EQ(items(a), (std::vector<int>{2, 3}));
  a.removeLast();
  EXPECT_EQ(items(a), (std::vector<int>{2}));

  PzArray<int> b{0, 1, 2, 3, 4};
  // Both bounds are included, so (1, 3) drops three items and keeps the outer two.
  b.removeSubArray(1, 3);
  EXPECT_EQ(items(b), (std::vector<int>{0, 4}));
}

TEST(PzArray, InsertAtPlacesBeforeTheIndex) {
  struct Case {
    const char* name;
    int index;
    std::vector<int> expected;
  };
  // An index equal to the length is valid for an insert and appends; one further, 4 here, throws,
  // as the index test below checks.
  const Case cases[] = {
      {"front", 0, {9, 1, 2, 3}},
      {"middle", 2, {1, 2, 9, 3}},
      {"end appends", 3, {1, 2, 3, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzArray<int> a{1, 2, 3};
    a.insertAt(c.index, 9);
    EXPECT_EQ(items(a), c.expected);
  }
}

TEST(PzArray, AppendAnswersTheNewIndex) {
  PzArray<int> a;
  EXPECT_EQ(a.append(5), 0);
  EXPECT_EQ(a.append(6), 1);
  EXPECT_EQ(items(a), (std::vector<int>{5, 6}));
}

TEST(PzArray, FindAndRemoveTheFirstOccurrence) {
  PzArray<int> a{5, 7, 5, 9};
  int index = -1;
  EXPECT_TRUE(a.find(5, index));
  EXPECT_EQ(index, 0);
  // The third argument is the index to start from: starting at 1 passes over the 5 at index 0 and
  // finds the one at index 2.
  EXPECT_TRUE(a.find(5, index, 1));
  EXPECT_EQ(index, 2);
  // The 42 is a marker: a search that finds nothing must leave the caller's index as it was.
  index = 42;
  EXPECT_FALSE(a.find(8, index));
  EXPECT_EQ(index, 42);
  EXPECT_FALSE(a.find(7, index, 2));
  EXPECT_EQ(a.indexOf(9), 3);
  EXPECT_EQ(a.indexOf(1), -1);
  EXPECT_TRUE(a.contains(7));

  EXPECT_TRUE(a.remove(5));
  EXPECT_EQ(items(a), (std::vector<int>{7, 5, 9}));
  EXPECT_FALSE(a.remove(8));
  EXPECT_EQ(items(a), (std::vector<int>{7, 5, 9}));
}

TEST(PzArray, SetLogicalLengthAddsValueInitialisedItemsOrDrops) {
  PzArray<int> a{1, 2};
  a.setLogicalLength(5);
  EXPECT_EQ(items(a), (std::vector<int>{1, 2, 0, 0, 0}));
  a.setLogicalLength(1);
  EXPECT_EQ(items(a), (std::vector<int>{1}));
  a.setLogicalLength(0);
  EXPECT_TRUE(a.isEmpty());

  PzArray<std::string> names;
  names.setLogicalLength(2);
  EXPECT_EQ(items(names), (std::vector<std::string>{"", ""}));
}

TEST(PzArray, GrowthStepIsTheLeastGrowthThenHalfTheLength) {
  PzArray<int> a;
  // With a least step of 10 the capacity goes 10, 20, 30. From there half the length is larger: 30
  // + 15 = 45, 45 + 22 = 67 with the half rounded down, 67 + 33 = 100. The hundredth append just
  // fills that.
  a.setGrowLength(10);
  std::vector<int> physicalLengths;
  for (int i = 0; i < 100; ++i) {
    a.append(i);
    if (physicalLengths.empty() || physicalLengths.back() != a.physicalLength())
      physicalLengths.push_back(a.physicalLength());
  }
  EXPECT_EQ(physicalLengths, (std::vector<int>{10, 20, 30, 45, 67, 100}));
  EXPECT_EQ(a.length(), 100);
}

TEST(PzArray, GrowLengthIsAtLeastOne) {
  struct Case {
    const char* name;
    int requested;
    int kept;
  };
  const Case cases[] = {{"positive", 4, 4}, {"zero", 0, 1}, {"negative", -5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzArray<int> set;
    set.setGrowLength(c.requested);
    EXPECT_EQ(set.growLength(), c.kept);

    // No capacity is reserved here, so the first append has to grow. Half of length zero adds
    // nothing, which leaves the kept grow length as the whole capacity: 4, 1 and 1.
    PzArray<int> constructed(0, c.requested);
    EXPECT_EQ(constructed.growLength(), c.kept);
    constructed.append(1);
    EXPECT_EQ(constructed.physicalLength(), c.kept);
  }
  EXPECT_EQ(PzArray<int>().growLength(), 8);
}

TEST(PzArray, ConstructorReservesThePhysicalLength) {
  PzArray<int> a(5);
  EXPECT_EQ(a.length(), 0);
  EXPECT_EQ(a.physicalLength(), 5);
  a.setPhysicalLength(20);
  EXPECT_EQ(a.physicalLength(), 20);
  EXPECT_EQ(a.length(), 0);
}

TEST(PzArray, IndexOutsideThrowsIndexOutOfRange) {
  struct Case {
    const char* name;
    std::function<void(PzArray<int>&)> op;
  };
  // The arrays hold three items, so 3 is the first bad index for access and removal, and 4 for an
  // insert. Negative lengths answer with the same status. The reads go through std::as_const to
  // reach the const overloads.
  const Case cases[] = {
      {"read at past end", [](PzArray<int>& a) { (void)std::as_const(a).at(3); }},
      {"read at negative", [](PzArray<int>& a) { (void)std::as_const(a).at(-1); }},
      {"read operator[] past end", [](PzArray<int>& a) { (void)std::as_const(a)[3]; }},
      {"getAt past end", [](PzArray<int>& a) { (void)a.getAt(3); }},
      {"getAt negative", [](PzArray<int>& a) { (void)a.getAt(-1); }},
      {"write operator[] past end", [](PzArray<int>& a) { a[3] = 1; }},
      {"write operator[] negative", [](PzArray<int>& a) { a[-1] = 1; }},
      {"write at past end", [](PzArray<int>& a) { a.at(3) = 1; }},
      {"setAt past end", [](PzArray<int>& a) { a.setAt(3, 1); }},
      {"setAt negative", [](PzArray<int>& a) { a.setAt(-2, 1); }},
      {"removeAt past end", [](PzArray<int>& a) { a.removeAt(3); }},
      {"removeAt negative", [](PzArray<int>& a) { a.removeAt(-1); }},
      {"insertAt beyond end", [](PzArray<int>& a) { a.insertAt(4, 1); }},
      {"insertAt negative", [](PzArray<int>& a) { a.insertAt(-1, 1); }},
      {"removeSubArray reversed", [](PzArray<int>& a) { a.removeSubArray(2, 1); }},
      {"removeSubArray past end", [](PzArray<int>& a) { a.removeSubArray(1, 3); }},
      {"setLogicalLength negative", [](PzArray<int>& a) { a.setLogicalLength(-1); }},
      {"setPhysicalLength negative", [](PzArray<int>& a) { a.setPhysicalLength(-1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzArray<int> a{1, 2, 3};
    // The second owner shows that a refused operation changes neither the array it was called on
    // nor the one sharing its buffer.
    PzArray<int> copy = a;
    EXPECT_EQ(thrownStatus([&] { c.op(a); }), Pzen::eIndexOutOfRange);
    EXPECT_EQ(items(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(items(copy), (std::vector<int>{1, 2, 3}));
  }
}

TEST(PzArray, EmptyArrayHasNoFirstLastOrLastToRemove) {
  PzArray<int> empty;
  EXPECT_EQ(thrownStatus([&] { (void)empty.first(); }), Pzen::eIndexOutOfRange);
  EXPECT_EQ(thrownStatus([&] { (void)empty.last(); }), Pzen::eIndexOutOfRange);
  EXPECT_EQ(thrownStatus([&] { empty.removeLast(); }), Pzen::eIndexOutOfRange);
  EXPECT_EQ(thrownStatus([&] { (void)empty[0]; }), Pzen::eIndexOutOfRange);
  EXPECT_TRUE(empty.isEmpty());
}

TEST(PzArray, GrowthThatCannotBeAllocatedThrowsOutOfMemory) {
  struct Case {
    const char* name;
    std::function<void()> op;
  };
  const Case cases[] = {
      {"setLogicalLength", [] { PzArray<Huge>().setLogicalLength(INT_MAX); }},
      {"setPhysicalLength", [] { PzArray<Huge>().setPhysicalLength(INT_MAX); }},
      {"constructor", [] { PzArray<Huge> reserved(INT_MAX); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(thrownStatus(c.op), Pzen::eOutOfMemory);
  }

  // A failed growth must leave the array usable with its old length, so the array is kept here to
  // be looked at after the throw.
  PzArray<Huge> kept;
  EXPECT_EQ(thrownStatus([&] { kept.setLogicalLength(INT_MAX); }), Pzen::eOutOfMemory);
  EXPECT_EQ(kept.length(), 0);
}

TEST(PzArray, AppendsAndInsertsItsOwnItems) {
  // Each array starts full, so the growth moves the item the argument names.
  const std::string first = "a first item too long for any short-string buffer";
  // Strings this long keep their text on the heap, so reading an item after growth has freed or
  // moved it is likely to give a wrong result rather than pass by luck.
  const std::string second = "a second item too long for any short-string buffer";

  PzArray<std::string> appended{first, second};
  // With room to spare the append would not reallocate, and the case would prove nothing.
  ASSERT_EQ(appended.physicalLength(), appended.length());
  appended.append(appended[0]);
  EXPECT_EQ(items(appended), (std::vector<std::string>{first, second, first}));

  PzArray<std::string> viaConst{first, second};
  ASSERT_EQ(viaConst.physicalLength(), viaConst.length());
  viaConst.append(std::as_const(viaConst)[1]);
  EXPECT_EQ(items(viaConst), (std::vector<std::string>{first, second, second}));

  PzArray<std::string> moved{first, second};
  ASSERT_EQ(moved.physicalLength(), moved.length());
  // The old place of the moved item is left unchecked, since its content after the move is not
  // specified; the new last item must have the text.
  moved.append(std::move(moved[1]));
  EXPECT_EQ(moved.length(), 3);
  EXPECT_EQ(moved[2], second);

  PzArray<std::string> inserted{first, second};
  ASSERT_EQ(inserted.physicalLength(), inserted.length());
  // The insert shifts the item the argument refers to from index 1 to 2, so its value has to be
  // secured before the shift.
  inserted.insertAt(0, inserted[1]);
  EXPECT_EQ(items(inserted), (std::vector<std::string>{second, first, second}));

  PzArray<std::string> doubled{first, second};
  // The source grows along with the target, so the count to copy has to be the length before the
  // append: two items, giving four.
  doubled.append(doubled);
  EXPECT_EQ(items(doubled), (std::vector<std::string>{first, second, first, second}));
}

TEST(PzArray, AppendArrayCopiesEachItemOnce) {
  PzArray<CopyCounted> a{1, 2};
  PzArray<CopyCounted> b{3, 4, 5};
  CopyCounted::copies = 0;
  a.append(b);
  // Three copies are those of b's items. The two items already in a must be moved if the buffer
  // grows; copying them as well would give five.
  EXPECT_EQ(CopyCounted::copies, 3);
  EXPECT_EQ(items(a), (std::vector<CopyCounted>{1, 2, 3, 4, 5}));
  EXPECT_EQ(items(b), (std::vector<CopyCounted>{3, 4, 5}));
}

TEST(PzArray, EqualityComparesItems) {
  EXPECT_TRUE((PzArray<int>{1, 2}) == (PzArray<int>{1, 2}));
  EXPECT_FALSE((PzArray<int>{1, 2}) == (PzArray<int>{1, 3}));
  EXPECT_FALSE((PzArray<int>{1, 2}) == (PzArray<int>{1}));
  // The reserved capacity of 4 plays no part: two arrays without items are equal.
  EXPECT_TRUE(PzArray<int>() == PzArray<int>(4));
}

} // namespace
