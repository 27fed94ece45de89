// Drawing variables: the values they hold, their DWG and DXF data with the
// readers' refusals, and the constraint protocol extension on them,
// including a value set through a read open.
#include "pzdb/drawing_variable.h"

#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Variable = PzSmartPtr<PzDbDrawingVariable>;

// The value may be null, which setValue must accept and which makes a variable without a value.
// The checks are EXPECTs because an ASSERT cannot be used in a function that returns a value.
Variable variableOf(const PzString& name, const PzSmartPtr<PzResBuf>& value) {
  auto variable = pzMakeCounted<PzDbDrawingVariable>();
  EXPECT_EQ(variable->setName(name), Pzen::eOk);
  EXPECT_EQ(variable->setValue(value.get()), Pzen::eOk);
  return variable;
}

void expectSame(const PzDbDrawingVariable* read, const PzDbDrawingVariable* filed) {
  EXPECT_EQ(read->name(), filed->name());
  const PzSmartPtr<PzResBuf> a = read->value(), b = filed->value();
  // Either both values are missing or neither is. The assertion must come first: it leaves the
  // function on a mismatch, so the comparison below never follows a null pointer.
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (b) {
    EXPECT_TRUE(a->isEqualTo(b.get()));
  }
}

// No value at all, then one value for each kind of data: text, real, 16-bit and 32-bit integer,
// boolean and point. 70000 does not fit in 16 bits, and -4 would show a lost sign.
std::vector<PzSmartPtr<PzResBuf>> heldValues() {
  return {nullptr,
          PzResBuf::newRb(1, L"Oak"),
          PzResBuf::newRb(40, 2.5),
          PzResBuf::newRb(70, std::int16_t{-4}),
          PzResBuf::newRb(90, std::int32_t{70000}),
          PzResBuf::newRb(290, true),
          PzResBuf::newRb(10, PzGePoint3d(1.0, 2.0, 3.0))};
}

TEST(DrawingVariable, EveryFilerKeepsNameAndValue) {
  for (const PzSmartPtr<PzResBuf>& value : heldValues()) {
    // A missing value is traced as -9999, the number that also marks it in group 70 of the DXF
    // data.
    SCOPED_TRACE(value ? value->restype() : -9999);
    const Variable filed = variableOf(L"Width", value);
    // The two filers lay out their bytes differently, so each gets its own round trip. No drawing
    // is needed, as the values hold no ids.
    for (PzDb::FilerType type : {PzDb::kFileFiler, PzDb::kCopyFiler}) {
      PzDbMemoryDwgFiler filer(type);
      ASSERT_EQ(filed->dwgOutFields(&filer), Pzen::eOk);
      filer.rewind();
      auto read = pzMakeCounted<PzDbDrawingVariable>();
      ASSERT_EQ(read->dwgInFields(&filer), Pzen::eOk);
      expectSame(read.get(), filed.get());
    }
    // The same variable once more, this time through DXF text and a new object.
    PzDbAsciiDxfFiler reader(dxfTextOf(filed.get()), nullptr);
    auto read = pzMakeCounted<PzDbDrawingVariable>();
    ASSERT_EQ(read->dxfInFields(&reader), Pzen::eOk);
    expectSame(read.get(), filed.get());
  }
}

TEST(DrawingVariable, RefusesValuesItCannotFile) {
  const Variable variable = variableOf(L"Width", PzResBuf::newRb(40, 1.0));
  // Types that setValue must turn down. The buffers carry only a type, so the refusal rests on the
  // type alone.
  for (int type : {0, 100, 102, 1001, 330, 5000, kRbNone}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(variable->setValue(PzResBuf::newRb(type).get()), Pzen::eInvalidInput);
    // Read after each refusal, because a failed setValue must leave the earlier value in place.
    EXPECT_DOUBLE_EQ(variable->value()->getDouble(), 1.0);
  }
}

TEST(DrawingVariable, DxfReaderRefusesDataOutOfOrder) {
  // The host part of an object outside any drawing: its null owner.
  const std::string head = dxfTextOfItems({{330, "0"}});
  const struct {
    const char* name;
    // Appended to the host part, so the reader gets as far as the variable's own data. Group 70
    // announces the code of the value that follows: after 70 / 40 a group 41 is refused, and so is
    // the end of the data.
    std::string section;
    Pzen::ErrorStatus status;
  } cases[] = {
      {"no marker", "1\nDepth\n70\n-9999\n", Pzen::eBadDxfData},
      {"the type first", "100\nAcDbDrawingVariable\n70\n40\n1\nDepth\n", Pzen::eBadDxfData},
      {"a value of another code", "100\nAcDbDrawingVariable\n1\nDepth\n70\n40\n41\n2\n",
       Pzen::eBadDxfData},
      {"a value missing", "100\nAcDbDrawingVariable\n1\nDepth\n70\n40\n", Pzen::eBadDxfData},
      {"a value of a structuring code", "100\nAcDbDrawingVariable\n1\nDepth\n70\n102\n102\n{X\n",
       Pzen::eBadDxfData},
      {"no value", "100\nAcDbDrawingVariable\n1\nDepth\n70\n-9999\n", Pzen::eOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with a name and a value that none of the sections contain, so a read that fails
    // halfway would show. Several of them fail only after the name Depth has been read, and the
    // variable must still be called Width.
    const Variable read = variableOf(L"Width", PzResBuf::newRb(40, 1.0));
    PzDbAsciiDxfFiler reader(head + c.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    EXPECT_EQ(read->name(), PzString(c.status == Pzen::eOk ? L"Depth" : L"Width"));
    // The one section that is accepted carries no value, so the value is null exactly when the
    // read succeeds.
    EXPECT_EQ(read->value() == nullptr, c.status == Pzen::eOk);
  }
}

TEST(DrawingVariable, DwgReaderRefusesAChainOfMoreThanOneValue) {
  PzDbMemoryDwgFiler filer;
  // The qualified call files only the base class part. The rest is written by hand in the order
  // the reader expects: name, number of values, then a type and a value for each.
  ASSERT_EQ(pzMakeCounted<PzDbDrawingVariable>()->PzDbObject::dwgOutFields(&filer), Pzen::eOk);
  filer.wrString(L"Depth");
  // Both values that follow are well formed, so the count of 2 is the only ground for the refusal.
  filer.wrInt32(2);
  for (int i = 0; i < 2; ++i) {
    filer.wrInt16(40);
    filer.wrDouble(1.0);
  }
  filer.rewind();
  const Variable read = variableOf(L"Width", nullptr);
  EXPECT_EQ(read->dwgInFields(&filer), Pzen::eFilerError);
  // The name Depth was readable in the stream, but a refused read must not store it.
  EXPECT_EQ(read->name(), PzString(L"Width"));
}

TEST(ConstraintsInterfacePE, NamesAndValuesOfAVariableInADrawing) {
  PzDbDatabase db;
  PzDbObjectId id;
  (void)db.addPzDbObject(id, variableOf(L"Width", PzResBuf::newRb(40, 1.0)).get());
  auto variable = pzdbOpen<PzDbDrawingVariable>(id, PzDb::kForRead);
  // The extension is reached through the object's class, not through the drawing. The calls below
  // therefore pass the variable they are to work on.
  auto* extension =
      PzDbConstraintsInterfacePE::cast(variable->queryX(PzDbConstraintsInterfacePE::desc()));
  ASSERT_NE(extension, nullptr);
  PzString name;
  EXPECT_EQ(extension->getVariableName(variable.get(), name), Pzen::eOk);
  EXPECT_EQ(name, PzString(L"Width"));
  // Starts with a type no variable can hold, so the 40 read below must come from the call. Both
  // type and value of the caller's buffer are replaced.
  auto asked = PzResBuf::newRb(5000);
  EXPECT_EQ(extension->getVariableValue(variable.get(), PzDbObjectId(), asked.get()), Pzen::eOk);
  EXPECT_EQ(asked->restype(), 40);
  EXPECT_DOUBLE_EQ(asked->getDouble(), 1.0);
  // A value set through a read open.
  EXPECT_EQ(
      extension->setVariableValue(variable.get(), PzDbObjectId(), PzResBuf::newRb(1, L"Oak").get()),
      Pzen::eOk);
  EXPECT_EQ(variable->value()->getString(), PzString(L"Oak"));
  // A null buffer takes the value away. Asking for it afterwards gives eKeyNotFound, not an empty
  // buffer.
  EXPECT_EQ(extension->setVariableValue(variable.get(), PzDbObjectId(), nullptr), Pzen::eOk);
  EXPECT_EQ(extension->getVariableValue(variable.get(), PzDbObjectId(), asked.get()),
            Pzen::eKeyNotFound);
  // Objects of other classes are refused.
  auto xrecord = pzMakeCounted<PzDbXrecord>();
  // This class has no such extension, as the last line shows, so the one found on the variable is
  // called with the wrong object. Each of its four methods must check the class before using it.
  EXPECT_EQ(extension->getVariableName(xrecord.get(), name), Pzen::eWrongObjectType);
  EXPECT_EQ(extension->setVariableName(xrecord.get(), name), Pzen::eWrongObjectType);
  EXPECT_EQ(extension->getVariableValue(xrecord.get(), PzDbObjectId(), asked.get()),
            Pzen::eWrongObjectType);
  EXPECT_EQ(extension->setVariableValue(xrecord.get(), PzDbObjectId(), asked.get()),
            Pzen::eWrongObjectType);
  EXPECT_EQ(xrecord->queryX(PzDbConstraintsInterfacePE::desc()), nullptr);
}

} // namespace
