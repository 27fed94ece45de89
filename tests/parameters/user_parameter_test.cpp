// The user parameter in a definition graph built through pzdb, linked to a
// drawing variable: the descriptor by presentation type, the value asked of
// the variable and handed to it (with the graph's block record), angles in
// degrees, refusals that change nothing, the variable's name, instance data
// and the DWG and DXF data with every reader status.
#include "parameters/user_parameter.h"

#include "pzdb/dictionary.h"
#include "pzdb/drawing_variable.h"
#include "support/dxf_text.h"
#include "support/module/dwg_filing.h"
#include "support/module/dynamic_block_drawing.h"
#include "support/module/element_filing.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

using Parameter = PzSmartPtr<PzDbBlockUserParameter>;
// Connection name the property answers to. Lookups ignore letter case, as the query for
// "uservariable" below shows, but need the whole name: "UserVar" finds nothing.
const PzString kConnection(L"UserVariable");

/// The host's extension on the drawing variable, recording the block record
/// each value operation names; the host's own one is put back afterwards.
class RecordingConstraintsPE final : public PzDbConstraintsInterfacePE {
public:
  // Wraps the extension that was registered before, so the fixture must fetch that one first. Name
  // calls pass straight through; the two value calls note their owner and then forward.
  explicit RecordingConstraintsPE(PzDbConstraintsInterfacePE* host) : m_host(host) {}
  Pzen::ErrorStatus getVariableName(const PzDbObject* v, PzString& name) const override {
    return m_host->getVariableName(v, name);
  }
  Pzen::ErrorStatus setVariableName(PzDbObject* v, const PzString& name) override {
    return m_host->setVariableName(v, name);
  }
  Pzen::ErrorStatus getVariableValue(const PzDbObject* v, const PzDbObjectId& owner,
                                     PzResBuf* value) const override {
    // The owner is noted before the call is forwarded, so an operation the host refuses is counted
    // as well.
    ownerBlocks.push_back(owner);
    return m_host->getVariableValue(v, owner, value);
  }
  Pzen::ErrorStatus setVariableValue(PzDbObject* v, const PzDbObjectId& owner,
                                     const PzResBuf* value) override {
    ownerBlocks.push_back(owner);
    return m_host->setVariableValue(v, owner, value);
  }
  // Mutable because getVariableValue is const and still has to record. Reads and writes share this
  // one list, in call order.
  mutable std::vector<PzDbObjectId> ownerBlocks;

private:
  PzSmartPtr<PzDbConstraintsInterfacePE> m_host;
};

class UserParameter : public RegisteredModuleClasses {
protected:
  // Builds the chain under test: a definition "Door", a variable "Width" holding the real 10.0,
  // and a parameter linked to that variable and entered as a node in the definition's graph. The
  // recorder goes in last, so nothing done during the setup is counted.
  void SetUp() override {
    m_definition = m_drawing.addDefinition(L"Door");
    auto variable = pzMakeCounted<PzDbDrawingVariable>();
    (void)variable->setName(L"Width");
    (void)variable->setValue(PzResBuf::newRb(40, 10.0).get());
    (void)m_drawing.database().addPzDbObject(m_variable, variable.get());
    m_parameter = pzMakeCounted<PzDbBlockUserParameter>();
    m_parameter->setAssocVarId(m_variable);
    // The graph is what ties the parameter to the definition. The owner block recorded for each
    // value operation is expected to be m_definition, found through this node.
    auto graph = m_drawing.graphOf(m_definition, PzDb::kForWrite);
    (void)m_drawing.database().addPzDbObject(m_parameter.get());
    (void)graph->addNode(m_parameter.get(), m_nodeId);
    // The host extension has to be fetched before the recorder takes its place. Fetched
    // afterwards, it would be the recorder itself, and each forwarded call would recurse.
    PzDbConstraintsInterfacePE* host = PzDbConstraintsInterfacePE::cast(
        PzDbDrawingVariable::desc()->getX(PzDbConstraintsInterfacePE::desc()));
    m_recorder = pzMakeCounted<RecordingConstraintsPE>(host);
    // addX hands back the object it displaced. It is kept here because TearDown needs it to
    // restore the registration.
    m_host =
        PzDbDrawingVariable::desc()->addX(PzDbConstraintsInterfacePE::desc(), m_recorder.get());
  }
  // The registration sits on the class descriptor, which outlives the fixture. Without this step
  // later tests would go on calling through this test's recorder.
  void TearDown() override {
    (void)PzDbDrawingVariable::desc()->addX(PzDbConstraintsInterfacePE::desc(), m_host.get());
  }

  // Opens the variable anew at each call and reads it directly, past the extension, so checking it
  // adds nothing to the recorder's list.
  PzSmartPtr<PzResBuf> variableValue() const {
    return pzdbOpen<PzDbDrawingVariable>(m_variable, PzDb::kForRead)->value();
  }
  // The parameter's own value, null until one is set. getPropertyValue differs: it falls back to
  // the variable when there is none.
  PzSmartPtr<PzResBuf> storedValue() const { return m_parameter->unkValue(); }

  DynamicBlockDrawing m_drawing;
  PzDbObjectId m_definition;
  PzDbObjectId m_variable;
  Parameter m_parameter;
  unsigned m_nodeId = 0;
  PzSmartPtr<RecordingConstraintsPE> m_recorder;
  PzSmartPtr<PzRxObject> m_host;
};

// A null value ends this helper before the dereference, but the ASSERT returns from the helper
// alone; the calling test runs on.
void expectReal(const PzResBuf* value, int type, double expected) {
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->restype(), type);
  EXPECT_DOUBLE_EQ(value->getDouble(), expected);
}

// Types 0 to 3 announce a real (40), type 4 a 16-bit integer (70), and 5 and 6 a text (1). The
// out-of-range -3 is treated like the text types, with units type 0.
TEST_F(UserParameter, DescribesItsVariableByPresentationType) {
  const struct {
    std::int16_t type;
    std::int32_t propertyType;
    std::int32_t unitsType;
  } cases[] = {{0, 40, 2}, {1, 40, 3}, {2, 40, 2}, {3, 40, 2},
               {4, 70, 1}, {5, 1, 0},  {6, 1, 0},  {-3, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    m_parameter->setUserParameterType(
        static_cast<PzDbBlockUserParameter::UserParameterType>(c.type));
    // Alternates the flag so both settings are seen: even types show the property, odd ones hide
    // it. For -3 the remainder is -1, not 0, so it counts as odd.
    m_parameter->setShowProperties(c.type % 2 == 0);
    PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
    m_parameter->getPropertyDescription(descriptors);
    ASSERT_EQ(descriptors.length(), 1);
    const PzDbBlkParamPropertyDescriptor& d = descriptors[0];
    EXPECT_EQ(d.propertyName, PzString(L"Width"));
    EXPECT_EQ(d.connectionName, kConnection);
    EXPECT_EQ(d.propertyType, c.propertyType);
    EXPECT_EQ(d.unitsType, c.unitsType);
    EXPECT_FALSE(d.readOnly);
    EXPECT_EQ(d.show, c.type % 2 == 0);
    EXPECT_TRUE(d.description.isEmpty());
    EXPECT_FALSE(d.hasValueList);
    EXPECT_EQ(d.allowedValues.length(), 0);
  }
}

TEST_F(UserParameter, DescribesNothingWithoutAVariableThatAnswersTheExtension) {
  auto xrecord = pzMakeCounted<PzDbXrecord>();
  PzDbObjectId xrecordId;
  (void)m_drawing.database().addPzDbObject(xrecordId, xrecord.get());
  // Two ways to have no usable variable: a null id, which opens nothing, and an xrecord, which is
  // a real object but does not answer the extension. Both must give no descriptor, an empty name
  // and eKeyNotFound on renaming.
  for (const PzDbObjectId& id : {PzDbObjectId(), xrecordId}) {
    m_parameter->setAssocVarId(id);
    PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
    m_parameter->getPropertyDescription(descriptors);
    EXPECT_EQ(descriptors.length(), 0);
    EXPECT_TRUE(m_parameter->userVarName().isEmpty());
    EXPECT_EQ(m_parameter->setUserVarName(L"Other"), Pzen::eKeyNotFound);
  }
}

TEST_F(UserParameter, MirrorsTheVariableAndHandsItNewValues) {
  // Without a value of its own the parameter answers the variable's.
  expectReal(m_parameter->getPropertyValue(L"uservariable").get(), 40, 10.0);
  // A name that does not match is turned away before the variable is asked, so this call adds no
  // entry to the recorder's list checked at the end.
  EXPECT_EQ(m_parameter->getPropertyValue(L"UserVar"), nullptr);
  EXPECT_EQ(m_parameter->userVarValue(), PzDbEvalVariant(10.0));

  // One call updates both sides: the parameter stores 20.0 as its own value and the variable
  // receives the same 20.0.
  ASSERT_TRUE(m_parameter->setPropertyValue(kConnection, PzResBuf::newRb(40, 20.0).get()));
  expectReal(storedValue().get(), 40, 20.0);
  expectReal(variableValue().get(), 40, 20.0);
  // Its own value answers from now on, whatever the variable holds.
  (void)pzdbOpen<PzDbDrawingVariable>(m_variable, PzDb::kForWrite)
      ->setValue(PzResBuf::newRb(40, 30.0).get());
  // The variable now holds 30.0 while the parameter still answers 20.0. The variable is not asked
  // here, which is why the final count stays at two reads.
  expectReal(m_parameter->getPropertyValue(kConnection).get(), 40, 20.0);

  // The variant's type picks the group code: a 32-bit 7 arrives in the variable under code 90,
  // replacing the real that was there before.
  EXPECT_EQ(m_parameter->setUserVarValue(PzDbEvalVariant(std::int32_t{7})), Pzen::eOk);
  ASSERT_NE(variableValue(), nullptr);
  EXPECT_EQ(variableValue()->restype(), 90);
  EXPECT_EQ(variableValue()->getInt32(), 7);
  EXPECT_EQ(m_parameter->userVarValue(), PzDbEvalVariant(std::int32_t{7}));

  // Every value operation (two reads, two writes) named the definition the
  // graph belongs to.
  EXPECT_EQ(m_recorder->ownerBlocks, std::vector<PzDbObjectId>(4, m_definition));
}

TEST_F(UserParameter, KeepsItsOwnCopyOfASetValue) {
  PzSmartPtr<PzResBuf> given = PzResBuf::newRb(40, 4.0);
  ASSERT_TRUE(m_parameter->setPropertyValue(kConnection, given.get()));
  // Changing the caller's buffer afterwards must not reach the parameter. If it kept the pointer
  // instead of a copy, the stored value would read 5.0.
  given->setDouble(5.0);
  expectReal(storedValue().get(), 40, 4.0);

  // setUnkValue makes a value when there is none and copies into it.
  auto fresh = pzMakeCounted<PzDbBlockUserParameter>();
  // Null on a parameter without a value leaves it without one; no empty value is created.
  fresh->setUnkValue(nullptr);
  EXPECT_EQ(fresh->unkValue(), nullptr);
  fresh->setUnkValue(PzResBuf::newRb(1, L"Oak"));
  ASSERT_NE(fresh->unkValue(), nullptr);
  EXPECT_EQ(fresh->unkValue()->restype(), 1);
  EXPECT_EQ(fresh->unkValue()->getString(), PzString(L"Oak"));
}

TEST_F(UserParameter, AngleTypeStoresDegreesOfAnyNumber) {
  // Type 4 treats incoming numbers as radians and keeps degrees. The result is a real under code
  // 40 even though the descriptor for this type announces 70.
  m_parameter->setUserParameterType(static_cast<PzDbBlockUserParameter::UserParameterType>(4));
  const struct {
    const char* name;
    PzSmartPtr<PzResBuf> radians;
    double degrees;
  } cases[] = {
      {"real", PzResBuf::newRb(40, std::numbers::pi / 2), 90.0},
      {"32-bit", PzResBuf::newRb(90, std::int32_t{2}), 2.0 * 180.0 / std::numbers::pi},
      {"16-bit, the announced type", PzResBuf::newRb(70, std::int16_t{-1}),
       -180.0 / std::numbers::pi},
  };
  // The three inputs arrive under codes 40, 90 and 70. pi/2 becomes 90, the integer 2 about 114.59
  // and the integer -1 about -57.30, and the parameter and the variable must hold the same
  // degrees.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(m_parameter->setPropertyValue(kConnection, c.radians.get()));
    expectReal(storedValue().get(), 40, c.degrees);
    expectReal(variableValue().get(), 40, c.degrees);
  }
  // A text carries no angle: refused, nothing changes.
  EXPECT_FALSE(m_parameter->setPropertyValue(kConnection, PzResBuf::newRb(1, L"wide").get()));
  // The value of the last accepted case, -1 radian, is still in place after the refused text.
  expectReal(storedValue().get(), 40, -180.0 / std::numbers::pi);
}

// Starts from an accepted 1.0 and then offers 2.0 in several ways that must fail, so a refusal
// that stored something anyway would show as a changed number.
TEST_F(UserParameter, RefusalsLeaveValueAndVariableAlone) {
  ASSERT_TRUE(m_parameter->setPropertyValue(kConnection, PzResBuf::newRb(40, 1.0).get()));
  const PzSmartPtr<PzResBuf> value = PzResBuf::newRb(40, 2.0);
  // "Width" is the name the property is displayed under, not its connection name, and setting goes
  // by the connection name.
  EXPECT_FALSE(m_parameter->setPropertyValue(L"Width", value.get()));
  EXPECT_FALSE(m_parameter->setPropertyValue(kConnection, nullptr));
  EXPECT_EQ(m_parameter->setUserVarValue(PzDbEvalVariant()), Pzen::eValueRefused);
  // A variable that no longer opens refuses before anything is stored.
  m_drawing.erase(m_variable);
  // The parameter must find out that the variable cannot be opened before it stores its own copy.
  // Otherwise the two would disagree, 2.0 against 1.0, once the variable is back.
  EXPECT_FALSE(m_parameter->setPropertyValue(kConnection, value.get()));
  EXPECT_EQ(m_parameter->setUserVarValue(PzDbEvalVariant(2.0)), Pzen::eValueRefused);
  expectReal(storedValue().get(), 40, 1.0);
  // Passing false brings the erased variable back, so its value can be read to confirm that it
  // still holds 1.0.
  m_drawing.erase(m_variable, false);
  expectReal(variableValue().get(), 40, 1.0);
  m_parameter->setAssocVarId(PzDbObjectId());
  EXPECT_FALSE(m_parameter->setPropertyValue(kConnection, value.get()));
  // With no variable linked, setting fails but reading still works, because the parameter's own
  // value answers first.
  expectReal(m_parameter->getPropertyValue(kConnection).get(), 40, 1.0);
}

TEST_F(UserParameter, RenamesItsVariable) {
  EXPECT_EQ(m_parameter->userVarName(), PzString(L"Width"));
  EXPECT_EQ(m_parameter->setUserVarName(L"Depth"), Pzen::eOk);
  EXPECT_EQ(m_parameter->userVarName(), PzString(L"Depth"));
  // The name belongs to the variable, so the new one must be found by opening the variable itself
  // and not just through the parameter.
  EXPECT_EQ(pzdbOpen<PzDbDrawingVariable>(m_variable, PzDb::kForRead)->name(), PzString(L"Depth"));
}

TEST_F(UserParameter, InstanceDataCarriesTheValue) {
  m_parameter->setUpdatedPoint(PzGePoint3d(1.0, 2.0, 0.0));
  ASSERT_TRUE(m_parameter->setPropertyValue(kConnection, PzResBuf::newRb(1, L"Oak").get()));
  PzSmartPtr<PzResBuf> saved = throughCopyFiler(m_parameter->saveInstanceData().get());
  // Five items run up to the point and the value is the sixth, appended under its own group code,
  // here 1 for a text.
  ASSERT_EQ(saved->chainLength(), 6);
  EXPECT_EQ(saved->last()->restype(), 1);
  EXPECT_EQ(saved->last()->getString(), PzString(L"Oak"));

  auto other = pzMakeCounted<PzDbBlockUserParameter>();
  EXPECT_TRUE(other->hasInstanceData());
  ASSERT_TRUE(other->loadInstanceData(saved.get(), false));
  EXPECT_EQ(other->updatedPoint(), PzGePoint3d(1.0, 2.0, 0.0));
  ASSERT_NE(other->unkValue(), nullptr);
  EXPECT_EQ(other->unkValue()->getString(), PzString(L"Oak"));
  // Without a value the chain ends at the point, and loading it keeps the
  // value held.
  auto bare = pzMakeCounted<PzDbBlockUserParameter>();
  PzSmartPtr<PzResBuf> pointOnly = bare->saveInstanceData();
  EXPECT_EQ(pointOnly->chainLength(), 5);
  // A chain that stops at the point is valid: the load succeeds and "Oak" stays, so a missing
  // value means no change and not an empty value.
  ASSERT_TRUE(other->loadInstanceData(pointOnly.get(), false));
  EXPECT_EQ(other->unkValue()->getString(), PzString(L"Oak"));
}

// ---------------------------------------------------------------------------
// Filing

/// A detached parameter with every field of its own section set.
Parameter filledParameter(const PzDbObjectId& variable, const PzSmartPtr<PzResBuf>& value) {
  auto parameter = pzMakeCounted<PzDbBlockUserParameter>();
  // The top bit of the 16-bit pattern is set on purpose. The number must be filed as 65244; a sign
  // extension on the way would turn it into -292.
  parameter->setUnk1(0xfedc);
  parameter->setAssocVarId(variable);
  parameter->setExpression(L"d1*2");
  if (value)
    parameter->setUnkValue(value);
  parameter->setUserParameterType(static_cast<PzDbBlockUserParameter::UserParameterType>(4));
  return parameter;
}

// Compares the fields of the user parameter's own section. Those of its base classes are not
// looked at here.
void expectSameFields(const PzDbBlockUserParameter* read, const PzDbBlockUserParameter* filed) {
  EXPECT_EQ(read->unk1(), filed->unk1());
  EXPECT_EQ(read->assocVarId(), filed->assocVarId());
  EXPECT_EQ(read->expression(), filed->expression());
  EXPECT_EQ(read->userParameterType(), filed->userParameterType());
  const PzSmartPtr<PzResBuf> a = read->unkValue(), b = filed->unkValue();
  // Either both have a value or neither does. Stopping on a mismatch keeps the comparison below
  // from going through a null pointer.
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (b) {
    EXPECT_TRUE(a->isEqualTo(b.get()));
  }
}

std::vector<PzSmartPtr<PzResBuf>> filedValues() {
  // Null stands for a parameter without a value, which has to survive filing too. 70000 does not
  // fit in 16 bits, so a reader that narrowed it would fail.
  return {nullptr, PzResBuf::newRb(40, 2.5), PzResBuf::newRb(70, std::int16_t{-3}),
          PzResBuf::newRb(90, std::int32_t{70000}), PzResBuf::newRb(1, L"Oak"),
          // A value whose code is that of the expression's item (the 90
          // above is that of unk1's).
          PzResBuf::newRb(301, L"not the expression")};
}

TEST_F(UserParameter, EveryFilerKeepsTheSection) {
  for (const PzSmartPtr<PzResBuf>& value : filedValues()) {
    // Null has no group code to print, so -9999 stands in for it; the same number appears in the
    // DXF text for a missing value.
    SCOPED_TRACE(value ? value->restype() : -9999);
    const Parameter filed = filledParameter(m_variable, value);
    for (PzDb::FilerType type : kDwgFilerKinds) {
      SCOPED_TRACE(type);
      PzDbMemoryDwgFiler filer(type, &m_drawing.database());
      ASSERT_EQ(filed->dwgOutFields(&filer), Pzen::eOk);
      filer.rewind();
      // Reading goes into a new object for each filer kind, so a field the reader leaves out shows
      // up as a default and is not hidden by an earlier read.
      auto read = pzMakeCounted<PzDbBlockUserParameter>();
      ASSERT_EQ(read->dwgInFields(&filer), Pzen::eOk);
      expectSameFields(read.get(), filed.get());
    }
    PzDbAsciiDxfFiler reader(dxfTextOf(filed.get()), &m_drawing.database());
    auto read = pzMakeCounted<PzDbBlockUserParameter>();
    ASSERT_EQ(read->dxfInFields(&reader), Pzen::eOk);
    expectSameFields(read.get(), filed.get());
  }
}

TEST_F(UserParameter, DxfSectionHoldsTheValueUnderItsOwnCode) {
  const Parameter filed = filledParameter(m_variable, PzResBuf::newRb(90, std::int32_t{12}));
  const DxfItems items = dxfItemsOf(dxfTextOf(filed.get()));
  // The section is the last six items of the text. Code 90 occurs twice: the first is unk1 and the
  // second, after the expression, is the value, so position and not code alone tells them apart.
  const DxfItems section(items.end() - 6, items.end());
  EXPECT_EQ(section, (DxfItems{{100, "AcDbBlockUserParameter"},
                               {90, "65244"},
                               {330, dxfHandleText(m_variable)},
                               {301, "d1*2"},
                               {90, "12"},
                               {170, "4"}}));
}

TEST_F(UserParameter, DxfReaderStatuses) {
  const Parameter filed = filledParameter(m_variable, PzResBuf::newRb(40, 2.5));
  // The text of the base classes up to the one-point parameter. It is valid in all cases, so the
  // outcome depends on the section appended to it.
  const std::string parts = dxfTextAs<PzDbBlock1PtParameter>(filed.get());
  const std::string handle = dxfHandleText(m_variable);
  const struct {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
  } cases[] = {
      {"no marker", "90\n1\n", Pzen::eBadDxfData},
      {"a wrong null text", "100\nAcDbBlockUserParameter\n301\nx\n309\nNULL\n170\n1\n",
       Pzen::eBadNullValueText},
      {"a wrong null text anywhere", "100\nAcDbBlockUserParameter\n309\nAcDbEvalVariant\n",
       Pzen::eBadNullValueText},
      {"the items in another order",
       "100\nAcDbBlockUserParameter\n170\n2\n330\n" + handle + "\n90\n9\n301\nd\n309\n" +
           "AcDbEvalVariant NULL = -9999\n",
       Pzen::eOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reader starts out filled, with the text "kept" as its value. A failed read must leave
    // all of that, and a successful one must replace it.
    const Parameter read = filledParameter(PzDbObjectId(), PzResBuf::newRb(1, L"kept"));
    PzDbAsciiDxfFiler reader(parts + c.section, &m_drawing.database());
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    if (c.status != Pzen::eOk) {
      // Compared with a second parameter built the same way, which proves that items read before
      // the error, such as the 301 in the first null-text case, were not stored.
      expectSameFields(read.get(),
                       filledParameter(PzDbObjectId(), PzResBuf::newRb(1, L"kept")).get());
      continue;
    }
    EXPECT_EQ(read->unk1(), 9);
    EXPECT_EQ(read->assocVarId(), m_variable);
    EXPECT_EQ(read->expression(), PzString(L"d"));
    // The proper null text under 309 removes the value held before, where "kept" was; it does not
    // merely skip it.
    EXPECT_EQ(read->unkValue(), nullptr);
    EXPECT_EQ(read->userParameterType(), 2);
  }
}

TEST_F(UserParameter, DwgDataCutShortChangesNothing) {
  const Parameter filed = filledParameter(m_variable, PzResBuf::newRb(1, L"Oak"));
  // Hands the helper a way to make a reader and a check to run on it. The check compares with a
  // parameter just constructed, so a read that stored some fields before running out of data is
  // caught.
  expectCutSectionsRefused<PzDbBlock1PtParameter>(
      filed.get(), [] { return pzMakeCounted<PzDbBlockUserParameter>(); },
      [](const PzDbBlockUserParameter* read) {
        expectSameFields(read, pzMakeCounted<PzDbBlockUserParameter>().get());
      },
      PzDb::kCopyFiler, &m_drawing.database());
}

} // namespace
