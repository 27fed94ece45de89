// Block elements: the class-name hash against a plain double reference, the
// instance-data header written and refused, the version pair and fields in
// DWG and DXF data, the variant form of connection values, the base answers
// and the access checks.
#include "framework/block_element.h"

#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/module/expected_classes.h"
#include "support/module/module_classes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// An element with the base implementation; its registered name feeds the
// instance-data header.
class PzDbElemTestElement : public PzDbBlockElement {
  PZDYN_DECLARE_MEMBERS(PzDbElemTestElement)
public:
  PzDbElemTestElement() : PzDbBlockElement(new PzDbBlockElementImpl) {}
};

// The registered name starts with AcDb and differs from the C++ class name; the header hashes are
// computed from the registered one, as the literals in the tests below spell it.
PZDYN_DEFINE_MEMBERS(PzDbElemTestElement, L"AcDbElemTestElement", &PzDbBlockElement::desc, nullptr,
                     25, 55, pzdyn::ClassKind::kConcrete, L"ELEMTESTELEMENT",
                     &pzdyn::pseudoConstructor<PzDbElemTestElement>)

// An element whose implementation gives one output, "Known".
class ElemValueImpl : public PzDbBlockElementImpl {
public:
  // The name is compared without regard to case, which is why a request for "known" finds this
  // output.
  PzSmartPtr<PzResBuf> getConnectionValue(const PzString& connection) const override {
    if (connection.equalsNoCase(L"Known"))
      return PzResBuf::newRb(40, 2.5);
    // Null means no such output, and the variant form of the call turns it into
    // eUnknownConnection.
    return nullptr;
  }
};

class PzDbElemValueElement : public PzDbBlockElement {
  PZDYN_DECLARE_MEMBERS(PzDbElemValueElement)
public:
  PzDbElemValueElement() : PzDbBlockElement(new ElemValueImpl) {}
};

PZDYN_DEFINE_MEMBERS(PzDbElemValueElement, L"AcDbElemValueElement", &PzDbBlockElement::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kConcrete, L"ELEMVALUEELEMENT",
                     &pzdyn::pseudoConstructor<PzDbElemValueElement>)

class BlockElementTest : public ::testing::Test {
protected:
  using Classes = ClassRegistrations<PzDbEvalExpr, PzDbEvalConnectable, PzDbBlockElement,
                                     PzDbElemTestElement, PzDbElemValueElement>;
  static void SetUpTestSuite() { Classes::registerAll(); }
  static void TearDownTestSuite() { Classes::deleteAll(); }

  static PzSmartPtr<PzDbElemTestElement> makeElement() {
    return pzMakeCounted<PzDbElemTestElement>();
  }
};

// ---------------------------------------------------------------------------
// The class-name hash

constexpr double kFactor = std::bit_cast<double>(std::uint64_t{0x3FFA49BA5FFFFFFF});

// The module is held to plain double arithmetic; the other two exist to show that the chosen names
// would expose a hash computed in another way.
enum class Arithmetic { kPlainDouble, kFusedMultiplyAdd, kSingle };

// The reference: the same algorithm written plainly. The volatile product
// is rounded to double before the add whatever the compiler flags, so the
// reference never fuses.
double referenceSum(const std::u16string& units, Arithmetic arithmetic) {
  // The sum runs h = h * factor + unit with a factor of about 1.643. For "abc" that is 97, then 97
  // * 1.643 + 98 = 257.4, then 257.4 * 1.643 + 99 = 521.9. Earlier characters are multiplied more
  // often, so their order matters.
  double h = 0.0;
  float hf = 0.0f;
  for (char16_t unit : units) {
    switch (arithmetic) {
    case Arithmetic::kPlainDouble: {
      volatile double product = h * kFactor;
      h = product + static_cast<double>(unit);
      break;
    }
    case Arithmetic::kFusedMultiplyAdd:
      // std::fma rounds once, after the add, where the plain case rounds the product and then the
      // sum; over a long name the small differences can grow into a different whole number.
      h = std::fma(h, kFactor, static_cast<double>(unit));
      break;
    case Arithmetic::kSingle: {
      volatile float product = hf * static_cast<float>(kFactor);
      hf = product + static_cast<float>(unit);
      h = hf;
      break;
    }
    }
  }
  return h;
}

struct HashPair {
  std::int32_t forward;
  std::int32_t backward;
};

HashPair referenceHash(const std::u16string& name, Arithmetic arithmetic) {
  std::u16string reversed(name.rbegin(), name.rend());
  // fmod keeps the remainder below 2147483647, which fits an int32, and the cast then drops the
  // fraction: 521.9 becomes 521. The backward hash is the same sum over the reversed units.
  return {static_cast<std::int32_t>(std::fmod(referenceSum(name, arithmetic), 2147483647.0)),
          static_cast<std::int32_t>(std::fmod(referenceSum(reversed, arithmetic), 2147483647.0))};
}

HashPair moduleHash(const wchar_t* name) {
  // The algorithm gives no negative results, so a -1 left in either field shows that classNameHash
  // did not write it; starting from zeros, the empty name would pass unnoticed.
  HashPair hash{-1, -1};
  pzdyn::classNameHash(name, hash.forward, hash.backward);
  return hash;
}

std::u16string utf16(const wchar_t* name) {
  return PzString(name).toUtf16();
}

// Long enough that a fused multiply-add changes the forward hash.
constexpr const wchar_t* kFusionSensitiveName =
    L"AcDbBlockLinearConstraintParameterAcDbBlockLinearConstraintParameter";

TEST(ClassNameHash, WorkedExamples) {
  struct Case {
    const wchar_t* name;
    std::int32_t forward;
    std::int32_t backward;
  };
  // These numbers are written out and do not come from referenceHash, so an error shared by both
  // implementations would still show. For "abc" backwards: 99, then 99 * 1.643 + 98 = 260.7, then
  // 260.7 * 1.643 + 97 = 525.3, cut to 525. The empty name never enters the loop and gives 0.
  const Case cases[] = {
      {L"AcDbBlockElement", 349976, 479337},
      {L"AcDbBlockPointParameter", 11324608, 15407465},
      {L"abc", 521, 525},
      {L"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PzString(c.name).toUtf8());
    HashPair hash = moduleHash(c.name);
    EXPECT_EQ(hash.forward, c.forward);
    EXPECT_EQ(hash.backward, c.backward);
  }
}

TEST(ClassNameHash, MatchesPlainDoubleArithmeticForEveryRegisteredName) {
  std::vector<const wchar_t*> names;
  for (const ExpectedClass& row : kExpectedModuleClasses)
    names.push_back(row.registeredName);
  names.push_back(kFusionSensitiveName);
  for (const wchar_t* name : names) {
    SCOPED_TRACE(PzString(name).toUtf8());
    HashPair expected = referenceHash(utf16(name), Arithmetic::kPlainDouble);
    HashPair hash = moduleHash(name);
    EXPECT_EQ(hash.forward, expected.forward);
    EXPECT_EQ(hash.backward, expected.backward);
  }
}

// The table above tells the three arithmetics apart, so a hash computed
// with a fused multiply-add or in single precision fails it.
TEST(ClassNameHash, ReferenceTellsOtherArithmeticsApart) {
  const std::u16string fused = utf16(kFusionSensitiveName);
  EXPECT_NE(referenceHash(fused, Arithmetic::kFusedMultiplyAdd).forward,
            referenceHash(fused, Arithmetic::kPlainDouble).forward);
  const std::u16string point = utf16(L"AcDbBlockPointParameter");
  // 11324608 is the double-precision value from the worked examples. A float carries 24 bits of
  // mantissa, so rounding at every step can move a result of this size by whole units.
  EXPECT_NE(referenceHash(point, Arithmetic::kSingle).forward, 11324608);
}

TEST(ClassNameHash, CountsUtf16CodeUnits) {
  // U+1F600 is two code units: the hash runs over the surrogate pair.
  const wchar_t name[] = {L'a', static_cast<wchar_t>(0x1F600), 0};
  // 0x1F600 - 0x10000 = 0xF600; its upper bits 0x3D added to 0xD800 give 0xD83D, and its lower ten
  // bits 0x200 added to 0xDC00 give 0xDE00. With the letter in front the loop therefore runs three
  // times, not twice.
  std::u16string units = {u'a', static_cast<char16_t>(0xD83D), static_cast<char16_t>(0xDE00)};
  HashPair expected = referenceHash(units, Arithmetic::kPlainDouble);
  HashPair hash = moduleHash(name);
  EXPECT_EQ(hash.forward, expected.forward);
  EXPECT_EQ(hash.backward, expected.backward);
}

TEST(ClassNameHash, OverflowingSumHashesToZero) {
  // The sum grows like 1.643 to the power 2000, about 10 to the 431, far beyond the largest double
  // of about 10 to the 308, so it becomes infinite. fmod of infinity is not a number, and
  // converting that to an integer is undefined in C++; the zeros are therefore written out instead
  // of asking referenceHash.
  std::wstring huge(2000, L'z');
  HashPair hash = moduleHash(huge.c_str());
  EXPECT_EQ(hash.forward, 0);
  EXPECT_EQ(hash.backward, 0);
}

// ---------------------------------------------------------------------------
// Instance data

std::vector<int> typesOf(const PzResBuf* chain) {
  std::vector<int> types;
  for (const PzResBuf* item = chain; item; item = item->nextRb())
    types.push_back(item->restype());
  return types;
}

PzSmartPtr<PzResBuf> headerFor(std::int32_t forward, std::int32_t backward) {
  return pzdbBuildChain({PzResBuf::newRb(1071, forward), PzResBuf::newRb(1071, backward),
                         PzResBuf::newRb(70, std::int16_t{33}),
                         PzResBuf::newRb(70, std::int16_t{1})});
}

TEST_F(BlockElementTest, SaveInstanceDataWritesTheHeaderOfTheRegisteredClass) {
  PzSmartPtr<PzDbElemTestElement> element = makeElement();
  PzSmartPtr<PzResBuf> chain = element->saveInstanceData();
  ASSERT_TRUE(chain);
  EXPECT_EQ(typesOf(chain.get()), (std::vector<int>{1071, 1071, 70, 70}));
  HashPair expected = referenceHash(u"AcDbElemTestElement", Arithmetic::kPlainDouble);
  const PzResBuf* item = chain.get();
  EXPECT_EQ(item->getInt32(), expected.forward);
  item = item->nextRb();
  EXPECT_EQ(item->getInt32(), expected.backward);
  item = item->nextRb();
  EXPECT_EQ(item->getInt16(), 33);
  EXPECT_EQ(item->nextRb()->getInt16(), 1);
}

TEST_F(BlockElementTest, LoadInstanceDataChecksTheHeader) {
  HashPair own = referenceHash(u"AcDbElemTestElement", Arithmetic::kPlainDouble);
  HashPair other = referenceHash(u"AcDbElemValueElement", Arithmetic::kPlainDouble);
  auto withTail = [](PzSmartPtr<PzResBuf> chain) {
    // The item is added to the chain that was passed in, and the same chain is returned, so
    // wrongType itself has five items once the table is built.
    chain->append(PzResBuf::newRb(40, 1.5));
    return chain;
  };
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> chain;
    bool loads;
  };
  PzSmartPtr<PzResBuf> wrongType = headerFor(own.forward, own.backward);
  // Changes the type and leaves the correct hash value in place, so a refusal can come from the
  // type check alone.
  wrongType->nextRb()->setRestype(1070);
  PzSmartPtr<PzResBuf> threeItems =
      pzdbBuildChain({PzResBuf::newRb(1071, own.forward), PzResBuf::newRb(1071, own.backward),
                      PzResBuf::newRb(70, std::int16_t{33})});
  // A header alone is refused although it matches: loading needs at least one item after it. The
  // swapped case shows that each hash is compared in its own place and not as a pair in either
  // order.
  const Case cases[] = {
      {"own header with an item after it", withTail(headerFor(own.forward, own.backward)), true},
      {"own header alone", headerFor(own.forward, own.backward), false},
      {"another class's header", withTail(headerFor(other.forward, other.backward)), false},
      {"hashes swapped", withTail(headerFor(own.backward, own.forward)), false},
      {"second item of type 1070", withTail(wrongType), false},
      {"three items", threeItems, false},
      {"no chain", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbElemTestElement> element = makeElement();
    EXPECT_EQ(element->loadInstanceData(c.chain.get(), false), c.loads);
  }
}

TEST_F(BlockElementTest, LoadInstanceDataLeavesTheCursorOnTheFirstItemAfterTheHeader) {
  PzSmartPtr<PzDbElemTestElement> element = makeElement();
  PzSmartPtr<PzResBuf> chain = element->saveInstanceData();
  chain->append(PzResBuf::newRb(40, 1.5));
  const PzResBuf* cursor = chain.get();
  // The implementation's form takes the cursor by reference and moves it past the four header
  // items, so the caller can go on reading from there. The cursor is a bare pointer into the
  // chain, which must stay alive as long as it is used.
  EXPECT_TRUE(
      implOf<PzDbBlockElementImpl>(element.get())->loadInstanceData(element.get(), cursor, true));
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->restype(), 40);
  EXPECT_EQ(cursor->getDouble(), 1.5);
}

// ---------------------------------------------------------------------------
// DWG and DXF data

// Skips what the host object and the expression write for a detached
// expression without a value to a copy filer.
void skipExpressionPart(PzDbMemoryDwgFiler& filer) {
  // The reads repeat the order and widths of writeExpressionPart; a change to one needs the same
  // change to the other, or the element's own fields are read from the wrong place.
  EXPECT_EQ(filer.rdInt32(), 0); // no extended data
  EXPECT_EQ(filer.rdInt32(), -1);
  EXPECT_EQ(filer.rdInt32(), 33);
  EXPECT_EQ(filer.rdInt32(), 1);
  EXPECT_EQ(filer.rdInt16(), -9999);
  EXPECT_EQ(filer.rdInt32(), 0); // node id
}

TEST_F(BlockElementTest, DwgDataCarriesTheVersionPairOfTheTargetVersion) {
  struct Case {
    const char* name;
    int dwgVersion;
    std::int32_t version;
    std::int32_t maintenance;
  };
  // The split lies between 25 and 26: the filers up to 25 get 25 and 104, those from 26 on get 27
  // and 1. Both sides of the boundary are in the table along with the named versions.
  const Case cases[] = {
      {"older version", PzDb::kDHL_1015, 25, 104},
      {"version 25", 25, 25, 104},
      {"version 26", 26, 27, 1},
      {"version 27", PzDb::kDHL_1021, 27, 1},
      {"current version", PzDb::kDHL_CURRENT, 27, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbElemTestElement> element = makeElement();
    element->setName(L"Distance1");
    element->setUnk5(9);
    // A saved version of 40 matches no row, so if it turned up in the data the writer would have
    // used the stored pair instead of the filer's version.
    implOf<PzDbBlockElementImpl>(element.get())->savedVersion = 40;
    PzDbMemoryDwgFiler filer;
    PzDbDwgFilerUtil::setDwgVersion(&filer, c.dwgVersion);
    ASSERT_EQ(element->dwgOutFields(&filer), Pzen::eOk);
    filer.rewind();
    skipExpressionPart(filer);
    EXPECT_EQ(filer.rdString(), PzString(L"Distance1"));
    EXPECT_EQ(filer.rdInt32(), c.version);
    EXPECT_EQ(filer.rdInt32(), c.maintenance);
    EXPECT_EQ(filer.rdInt32(), 9);
    EXPECT_TRUE(filer.atEnd());
    EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  }
}

// What the host object and the expression write for a detached expression
// without a value to a copy filer.
void writeExpressionPart(PzDbMemoryDwgFiler& filer) {
  filer.wrInt32(0);
  filer.wrInt32(-1);
  filer.wrInt32(33);
  filer.wrInt32(1);
  filer.wrInt16(-9999);
  filer.wrInt32(0);
}

// The host and expression parts of a detached element, then the element's
// four fields.
PzDbMemoryDwgFiler elementData(const PzString& name, std::int32_t version, std::int32_t maintenance,
                               std::int32_t unk5) {
  PzDbMemoryDwgFiler filer;
  writeExpressionPart(filer);
  filer.wrString(name);
  filer.wrInt32(version);
  filer.wrInt32(maintenance);
  filer.wrInt32(unk5);
  filer.rewind();
  return filer;
}

TEST_F(BlockElementTest, DwgReadKeepsThePairAsFiled) {
  PzSmartPtr<PzDbElemTestElement> element = makeElement();
  // 30 and 7 match neither pair the writer produces, so finding them afterwards shows that the
  // reader does not normalise what it finds.
  PzDbMemoryDwgFiler filer = elementData(L"Flip1", 30, 7, 12);
  ASSERT_EQ(element->dwgInFields(&filer), Pzen::eOk);
  const PzDbBlockElementImpl* impl = implOf<PzDbBlockElementImpl>(element.get());
  EXPECT_EQ(element->name(), PzString(L"Flip1"));
  EXPECT_EQ(impl->savedVersion, 30);
  EXPECT_EQ(impl->savedMaintenanceVersion, 7);
  EXPECT_EQ(element->getUnk5(), 12);
  // Whatever pair was filed, the instance version answers stay fixed.
  EXPECT_EQ(element->getInstanceVersion(), 254);
  EXPECT_EQ(element->getInstanceMaintenanceVersion(), 2147483646);
}

TEST_F(BlockElementTest, DwgReadOfTruncatedDataAnswersTheFilerErrorAndKeepsTheFields) {
  PzSmartPtr<PzDbElemTestElement> element = makeElement();
  element->setName(L"Kept");
  PzDbMemoryDwgFiler filer;
  writeExpressionPart(filer);
  // The data end after the name. The reader could have a complete string by then, yet the name
  // must stay as it was: a read that fails partway may not leave some fields new and others old.
  filer.wrString(L"Lost");
  filer.rewind();
  EXPECT_EQ(element->dwgInFields(&filer), Pzen::eFilerError);
  EXPECT_EQ(element->name(), PzString(L"Kept"));
  EXPECT_EQ(implOf<PzDbBlockElementImpl>(element.get())->savedVersion, 33);
}

// What the host object and the expression write for a detached expression.
std::string expressionSection() {
  PzSmartPtr<PzDbElemTestElement> element = pzMakeCounted<PzDbElemTestElement>();
  return dxfTextAs<PzDbEvalConnectable>(element.get());
}

TEST_F(BlockElementTest, DxfSectionFollowsTheExpressionSection) {
  PzSmartPtr<PzDbElemTestElement> element = makeElement();
  element->setName(L"Move1");
  element->setUnk5(5);
  // Code 98 carries 27 although a new element holds 33 as its saved version: as in DWG data, the
  // pair comes from the writer and not from the field.
  EXPECT_EQ(dxfTextOf(element.get()),
            expressionSection() + "100\nAcDbBlockElement\n300\nMove1\n98\n27\n99\n1\n1071\n5\n");
}

TEST_F(BlockElementTest, DxfRoundTripReadsEveryField) {
  PzSmartPtr<PzDbElemTestElement> written = makeElement();
  written->setName(L"Move1");
  written->setUnk5(5);
  PzDbAsciiDxfFiler reader(dxfTextOf(written.get()), nullptr);
  PzSmartPtr<PzDbElemTestElement> element = makeElement();
  ASSERT_EQ(element->dxfInFields(&reader), Pzen::eOk);
  const PzDbBlockElementImpl* impl = implOf<PzDbBlockElementImpl>(element.get());
  EXPECT_EQ(element->name(), PzString(L"Move1"));
  EXPECT_EQ(element->getUnk5(), 5);
  EXPECT_EQ(impl->savedVersion, 27);
  EXPECT_EQ(impl->savedMaintenanceVersion, 1);
}

TEST_F(BlockElementTest, DxfSectionReadsItsMarker) {
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    const wchar_t* elementName;
  };
  // Codes are optional once the marker is found: a missing 300 leaves the name, and an unknown 40
  // is passed over without ending the section. Without the right marker the 300 that follows is
  // not taken, even though it is well formed.
  const Case cases[] = {
      {"marker only", "100\nAcDbBlockElement\n", Pzen::eOk, L"Kept"},
      {"unknown codes skipped", "100\nAcDbBlockElement\n40\n1.5\n300\nRead\n", Pzen::eOk, L"Read"},
      {"no marker", "300\nRead\n", Pzen::eBadDxfData, L"Kept"},
      {"another marker", "100\nAcDbBlockParameter\n300\nRead\n", Pzen::eBadDxfData, L"Kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbElemTestElement> element = makeElement();
    element->setName(L"Kept");
    element->setUnk5(3);
    PzDbAsciiDxfFiler reader(expressionSection() + c.section, nullptr);
    EXPECT_EQ(element->dxfInFields(&reader), c.status);
    EXPECT_EQ(element->name(), PzString(c.elementName));
    // No case files codes 1071 or 98, so the preset 3 and the initial 33 must survive in every one
    // of them.
    EXPECT_EQ(element->getUnk5(), 3);
    EXPECT_EQ(implOf<PzDbBlockElementImpl>(element.get())->savedVersion, 33);
  }
}

// ---------------------------------------------------------------------------
// Connections and base answers

TEST_F(BlockElementTest, ConnectionValueAsVariant) {
  PzSmartPtr<PzDbElemValueElement> element = pzMakeCounted<PzDbElemValueElement>();
  PzDbEvalVariant value(7.0);
  ASSERT_EQ(element->getConnectionValue(L"known", value), Pzen::eOk);
  EXPECT_EQ(value.getType(), 40);
  double real = 0.0;
  ASSERT_EQ(value.getValue(real), Pzen::eOk);
  EXPECT_EQ(real, 2.5);

  // A name the element gives no value for is not reported as a value.
  EXPECT_EQ(element->getConnectionValue(L"Missing", value), Pzen::eUnknownConnection);
  // Failure also clears the variant, so a caller who ignores the status does not go on with the
  // 2.5 of the call before.
  EXPECT_TRUE(value.isEmpty());
  EXPECT_FALSE(element->getConnectionValue(PzString(L"Missing")));
}

TEST_F(BlockElementTest, BaseAnswers) {
  PzSmartPtr<PzDbElemTestElement> element = makeElement();
  PzArray<PzString> names;
  EXPECT_EQ(element->getConnectionNames(names), Pzen::eOk);
  EXPECT_TRUE(names.isEmpty());
  EXPECT_FALSE(element->hasConnectionNamed(L"X"));
  PzDb::DwgDataType type = PzDb::kDwgText;
  EXPECT_EQ(element->getConnectionType(L"X", type), Pzen::eNotHandled);
  EXPECT_EQ(type, PzDb::kDwgText);
  EXPECT_EQ(element->connectTo(L"X", 1, L"Y"), Pzen::eFailed);
  EXPECT_EQ(element->disconnectFrom(L"X", 1, L"Y"), Pzen::eFailed);
  EXPECT_FALSE(element->connectionAllowed(L"X", 1, L"Y"));
  PzArray<unsigned> ids;
  EXPECT_EQ(element->getConnectedObjects(L"X", ids), Pzen::eFailed);
  PzArray<PzString> connected;
  EXPECT_EQ(element->getConnectedNames(L"X", 1, connected), Pzen::eFailed);
  EXPECT_EQ(element->evaluate(nullptr), Pzen::eOk);
  EXPECT_EQ(element->transformBy(PzGeMatrix3d::scaling(2.0)), Pzen::eOk);
  EXPECT_FALSE(element->hasInstanceData());
  EXPECT_FALSE(element->historyRequired());
  EXPECT_EQ(element->historyCompression(), PzDbBlockElement::kNoCompression);
  PzArray<PzGePoint3d> points;
  element->getStretchPoints(points);
  EXPECT_TRUE(points.isEmpty());
  EXPECT_FALSE(implOf<PzDbBlockElementImpl>(element.get())->hasPendingChange());
  EXPECT_TRUE(element->isMemberOfCurrentVisibilitySet());
  element->setMemberOfCurrentVisibilitySet(false);
  EXPECT_FALSE(element->isMemberOfCurrentVisibilitySet());
}

TEST_F(BlockElementTest, OperationsCheckTheirAccess) {
  PzSmartPtr<PzDbDatabase> database = pzMakeCounted<PzDbDatabase>();
  PzSmartPtr<PzDbElemTestElement> element = makeElement();
  PzDbObjectId id;
  ASSERT_EQ(database->addPzDbObject(id, element.get()), Pzen::eOk);
  // Releasing the pointer closes the new object, which is still open from its creation; the open
  // for read below is meant to give an object without write access.
  element = nullptr;

  PzSmartPtr<PzDbElemTestElement> reading = pzdbSafeOpen<PzDbElemTestElement>(id, PzDb::kForRead);
  EXPECT_EQ(reading->name(), PzString());
  EXPECT_TRUE(reading->saveInstanceData());
  // Access errors arrive as exceptions of type PzError; the lambda turns one into its code, and a
  // call that throws nothing gives eOk.
  auto status = [](auto&& call) {
    try {
      call();
    } catch (const PzError& error) {
      return error.code();
    }
    return Pzen::eOk;
  };
  EXPECT_EQ(status([&] { reading->setName(L"N"); }), Pzen::eNotOpenForWrite);
  EXPECT_EQ(status([&] { (void)reading->evaluate(nullptr); }), Pzen::eNotOpenForWrite);
  // A null chain would be refused with false in any case, so the exception shows that access is
  // checked before the argument.
  EXPECT_EQ(status([&] { (void)reading->loadInstanceData(nullptr, false); }),
            Pzen::eNotOpenForWrite);
  EXPECT_EQ(status([&] { (void)reading->transformBy(PzGeMatrix3d()); }), Pzen::eNotOpenForWrite);
  // The visibility flag and the instance versions need no open.
  reading->setMemberOfCurrentVisibilitySet(false);
  EXPECT_FALSE(reading->isMemberOfCurrentVisibilitySet());
}

} // namespace
