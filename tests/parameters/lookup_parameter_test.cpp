// The lookup parameter and its grip: the property read through the lookup
// table of the action its node id names (a stand-in action offering the
// lookup table interface), the action's name, the grip, instance data and
// the DWG and DXF data with every reader status.
#include "parameters/lookup_parameter.h"

#include "framework/block_action.h"
#include "framework/eval_graph.h"
#include "framework/lookup_table_source.h"
#include "parameters/grips.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "references/class_registration.h"
#include "support/dxf_text.h"
#include "support/module/dwg_filing.h"
#include "support/module/element_filing.h"
#include "support/module/graph_fixture.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An action with a lookup table: the column of node `columnNodeId`, and
// the value it shows.
class PzDbTestLookupAction : public PzDbBlockAction, public pzdyn::LookupTableSource {
  PZDYN_DECLARE_MEMBERS(PzDbTestLookupAction)
public:
  PzDbTestLookupAction() : PzDbBlockAction(new PzDbBlockActionImpl) {}

  // Leaves out alone and answers false for another node id, which is how the parameter learns that
  // the table has no column for it.
  bool lookupColumnOf(unsigned parameterNodeId, pzdyn::LookupColumn& out) const override {
    if (parameterNodeId != columnNodeId)
      return false;
    out = column;
    return true;
  }
  // Answers a distinct text for another node id, so a parameter that asks with the wrong id shows
  // up in the compared string.
  PzString lookupColumnValue(unsigned parameterNodeId) const override {
    return parameterNodeId == columnNodeId ? shown : PzString(L"not this column");
  }

  unsigned columnNodeId = 0;
  pzdyn::LookupColumn column;
  PzString shown;
};

PZDYN_DEFINE_MEMBERS(PzDbTestLookupAction, L"AcDbTestLookupAction", &PzDbBlockAction::desc, nullptr,
                     25, 55, pzdyn::ClassKind::kConcrete, L"TESTLOOKUPACTION",
                     &pzdyn::pseudoConstructor<PzDbTestLookupAction>)

using Parameter = PzSmartPtr<PzDbBlockLookUpParameter>;

// Checks that a value is there and has type code 1 before giving its text. A missing value is a
// test failure but no crash: the early return avoids the null access, and the caller's comparison
// then sees (none).
PzString stringOf(const PzSmartPtr<PzResBuf>& value) {
  EXPECT_TRUE(value);
  if (!value)
    return L"(none)";
  EXPECT_EQ(value->restype(), 1);
  return value->getString();
}

class LookupParameter : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The module's classes come first because the test action's description refers to that of
    // PzDbBlockAction; the teardown goes the other way round.
    pzdyn::registerModuleClasses();
    PzDbTestLookupAction::rxInit();
  }
  static void TearDownTestSuite() {
    PzDbTestLookupAction::rxUninit();
    pzdyn::deleteModuleClasses();
  }

  static Parameter makeParameter() {
    Parameter parameter = pzMakeCounted<PzDbBlockLookUpParameter>();
    parameter->setDefinitionPoint(PzGePoint3d(1.0, 2.0, 0.0));
    parameter->setLookupName(L"Lookup1");
    parameter->setLookupDescription(L"Door sizes");
    return parameter;
  }
};

// A definition graph with the parameter, a lookup action whose table has
// a column for it, an XY grip and a lookup grip.
class LookupParameterInGraph : public LookupParameter {
protected:
  void SetUp() override {
    parameter = makeParameter();
    action = pzMakeCounted<PzDbTestLookupAction>();
    action->setName(L"Lookup action");
    xyGrip = pzMakeCounted<PzDbBlockXYGrip>();
    lookupGrip = pzMakeCounted<PzDbBlockLookupGrip>();
    PzDbEvalGraphShadow shadow(drawing.graph());
    // addNode gives out the node ids, so the links between the nodes can be set only afterwards:
    // the action's column needs the parameter's id, and the parameter needs the action's.
    parameterId = shadow.addNode(parameter.get());
    actionId = shadow.addNode(action.get());
    xyGripId = shadow.addNode(xyGrip.get());
    lookupGripId = shadow.addNode(lookupGrip.get());
    action->columnNodeId = parameterId;
    action->column.propertyName = L"Width";
    action->column.cells = PzArray<PzString>{L"30", L"40", L"30"};
    action->shown = L"40";
    // The label position field holds the node id of the lookup action; the tests point it at other
    // nodes to cut the parameter off from its table.
    parameter->setLabelPosition(static_cast<int>(actionId));
  }

  PzArray<PzDbBlkParamPropertyDescriptor> descriptors() const {
    PzArray<PzDbBlkParamPropertyDescriptor> out;
    parameter->getPropertyDescription(out);
    return out;
  }

  TestDefinitionGraph drawing;
  Parameter parameter;
  PzSmartPtr<PzDbTestLookupAction> action;
  PzSmartPtr<PzDbBlockXYGrip> xyGrip;
  PzSmartPtr<PzDbBlockLookupGrip> lookupGrip;
  unsigned parameterId = 0;
  unsigned actionId = 0;
  unsigned xyGripId = 0;
  unsigned lookupGripId = 0;
};

TEST_F(LookupParameterInGraph, PropertyComesFromTheActionsColumn) {
  for (bool reverse : {true, false}) {
    SCOPED_TRACE(reverse);
    // Without reverse lookup the property is read-only: the expected readOnly below is the inverse
    // of this flag.
    action->column.allowReverseLookup = reverse;
    PzArray<PzDbBlkParamPropertyDescriptor> listed = descriptors();
    ASSERT_EQ(listed.length(), 1);
    PzDbBlkParamPropertyDescriptor expected;
    // The two names have different sources: the property name is the parameter's own Lookup1,
    // while the connection name comes from the property name of the action's column, Width.
    expected.propertyName = L"Lookup1";
    expected.connectionName = L"Width";
    expected.propertyType = 1;
    expected.readOnly = !reverse;
    expected.show = true;
    expected.description = L"Door sizes";
    expected.hasValueList = true;
    expected.unitsType = 0;
    // Every row's cell, duplicates kept.
    for (const wchar_t* cell : {L"30", L"40", L"30"})
      expected.allowedValues.append(PzDbEvalVariant(cell));
    EXPECT_TRUE(listed[0] == expected);
  }
}

TEST_F(LookupParameterInGraph, NoPropertyWithoutAColumnForIt) {
  struct Case {
    const char* name;
    int labelPosition; // the lookup action's node id
    unsigned columnNodeId;
  };
  const Case cases[] = {
      {"the action has no column for it", 0, 99},
      {"no action", -1, 0},
      {"a node that is no lookup table", -2, 0},
      {"a node the graph does not hold", -3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ids exist only after SetUp, so the table uses codes: 0 stands for the action, -1 for
    // node id 0, -2 for the XY grip and anything else for 77, an id no node here has.
    const int id = c.labelPosition == 0    ? static_cast<int>(actionId)
                   : c.labelPosition == -1 ? 0
                   : c.labelPosition == -2 ? static_cast<int>(xyGripId)
                                           : 77;
    parameter->setLabelPosition(id);
    // A 0 in the table means the parameter's own id. The last three rows thus have a matching
    // column, and what leaves the list empty is the node id alone.
    action->columnNodeId = c.columnNodeId == 0 ? parameterId : c.columnNodeId;
    EXPECT_EQ(thrownStatus([&] { EXPECT_EQ(descriptors().length(), 0); }), Pzen::eOk);
  }
}

TEST_F(LookupParameterInGraph, ValueIsTheStringOrWhatTheColumnShows) {
  // An empty string reads through the action; the output does not.
  EXPECT_EQ(stringOf(parameter->getPropertyValue(L"LOOKUPSTRING")).str(), L"40");
  EXPECT_EQ(stringOf(parameter->getConnectionValue(L"lookupString")).str(), L"");
  EXPECT_FALSE(parameter->getPropertyValue(L"UpdatedX"));

  // Any text is taken, in a row or not.
  struct Case {
    const char* name;
    const wchar_t* connection;
    PzSmartPtr<PzResBuf> value;
    bool taken;
    const wchar_t* readBack;
  };
  // A refused value leaves the string empty, which is why those rows read back 40, the text the
  // action shows, and not the value offered.
  const Case cases[] = {
      {"in no row", L"lookupString", PzResBuf::newRb(1, L"55"), true, L"55"},
      {"another name", L"UpdatedX", PzResBuf::newRb(1, L"30"), false, L"40"},
      {"no value", L"lookupString", nullptr, false, L"40"},
      {"a number", L"lookupString", PzResBuf::newRb(40, 30.0), false, L"40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the string directly, so that the 55 taken in the first case doesn't hide the fallback
    // in the later ones.
    implOf<PzDbBlockLookUpParameterImpl>(parameter.get())->lookupString = PzString();
    EXPECT_EQ(parameter->setPropertyValue(c.connection, c.value.get()), c.taken);
    EXPECT_EQ(stringOf(parameter->getPropertyValue(L"lookupString")).str(), c.readBack);
    EXPECT_EQ(stringOf(parameter->getConnectionValue(L"LookupString")).str(),
              c.taken ? c.readBack : L"");
  }
  EXPECT_EQ(action->shown.str(), L"40");

  // Without an action an empty string reads as empty.
  implOf<PzDbBlockLookUpParameterImpl>(parameter.get())->lookupString = PzString();
  parameter->setLabelPosition(static_cast<int>(xyGripId));
  EXPECT_EQ(stringOf(parameter->getPropertyValue(L"lookupString")).str(), L"");
}

TEST_F(LookupParameterInGraph, ActionNameIsTheNamedElements) {
  EXPECT_EQ(parameter->lookupActionName().str(), L"Lookup action");
  // The new name goes to the action node itself. The parameter keeps no copy, as the loop below
  // shows: the name reads empty once the id leads elsewhere.
  parameter->setLookupActionName(L"Sizes");
  EXPECT_EQ(action->name().str(), L"Sizes");
  // Id 0 and id 77 lead to no action. The getter then gives an empty name and the setter does
  // nothing, without an exception.
  for (int id : {0, 77}) {
    SCOPED_TRACE(id);
    parameter->setLabelPosition(id);
    EXPECT_EQ(parameter->lookupActionName().str(), L"");
    EXPECT_EQ(thrownStatus([&] { parameter->setLookupActionName(L"Other"); }), Pzen::eOk);
    EXPECT_EQ(action->name().str(), L"Sizes");
  }
  Parameter outside = makeParameter();
  outside->setLabelPosition(static_cast<int>(actionId));
  EXPECT_EQ(outside->lookupActionName().str(), L"");
}

TEST_F(LookupParameterInGraph, AssociatedLookupGripIsALookupGripOnly) {
  parameter->setGripId(lookupGripId);
  EXPECT_EQ(parameter->getAssociatedLookupGrip(PzDb::kForRead).get(), lookupGrip.get());
  // The XY grip is a node of the graph, but of the wrong class, so the answer is null, as for id
  // 0.
  parameter->setGripId(xyGripId);
  EXPECT_FALSE(parameter->getAssociatedLookupGrip(PzDb::kForRead));
  parameter->setGripId(0);
  EXPECT_FALSE(parameter->getAssociatedLookupGrip(PzDb::kForRead));
  // addGrip gives no usable node id here but the largest 32-bit unsigned value, which a caller has
  // to test for.
  EXPECT_EQ(
      implOf<PzDbBlockParameterImpl>(parameter.get())->addGrip(PzDbBlockParameter::kBaseComponent),
      0xFFFFFFFFu);
}

TEST_F(LookupParameter, ListsItsOutputsAndKeepsHistory) {
  Parameter parameter = makeParameter();
  PzArray<PzString> names;
  ASSERT_EQ(parameter->getConnectionNames(names), Pzen::eOk);
  ASSERT_EQ(names.length(), 7);
  EXPECT_EQ(names[6].str(), L"lookupString");
  EXPECT_TRUE(parameter->historyRequired());
  EXPECT_TRUE(implOf<PzDbBlockLookUpParameterImpl>(parameter.get())->hasInstanceData());
}

TEST_F(LookupParameter, InstanceData) {
  Parameter parameter = makeParameter();
  parameter->setUpdatedPoint(PzGePoint3d(3.0, 4.0, 0.0));
  ASSERT_TRUE(parameter->setPropertyValue(L"lookupString", PzResBuf::newRb(1, L"40").get()));
  PzSmartPtr<PzResBuf> saved = parameter->saveInstanceData();
  // The order is fixed: the header with the class name, the updated point under code 10, then the
  // string under code 1.
  RbItems expected = rbItems(instanceDataHeader(L"AcDbBlockLookupParameter").get());
  expected.emplace_back(10, PzGePoint3d(3.0, 4.0, 0.0));
  expected.emplace_back(1, PzString(L"40"));
  EXPECT_EQ(rbItems(saved.get()), expected);

  Parameter loaded = makeParameter();
  EXPECT_TRUE(loaded->loadInstanceData(throughCopyFiler(saved.get()).get(), false));
  EXPECT_EQ(stringOf(loaded->getConnectionValue(L"lookupString")).str(), L"40");
  EXPECT_EQ(loaded->updatedPoint(), PzGePoint3d(3.0, 4.0, 0.0));

  // Without the text item nothing is taken.
  PzSmartPtr<PzResBuf> pointOnly =
      pzdbBuildChain({instanceDataHeader(L"AcDbBlockLookupParameter"),
                      PzResBuf::newRb(10, PzGePoint3d(3.0, 4.0, 0.0))});
  Parameter refused = makeParameter();
  // The point item is present, but the load is refused as a whole. makeParameter sets just the
  // definition point, so point and updatedPoint are still at the origin, and a point taken before
  // the missing text was noticed would read (3, 4, 0).
  EXPECT_FALSE(refused->loadInstanceData(pointOnly.get(), false));
  EXPECT_EQ(refused->updatedPoint(), PzGePoint3d::kOrigin);
  EXPECT_EQ(refused->point(), PzGePoint3d::kOrigin);
}

// ---------------------------------------------------------------------------
// Filing

Parameter filledParameter() {
  Parameter parameter = pzMakeCounted<PzDbBlockLookUpParameter>();
  parameter->setLookupName(L"Lookup1");
  parameter->setLookupDescription(L"Door sizes");
  // No graph is involved, so 12 is just a number to be filed and needs no node behind it.
  parameter->setLabelPosition(12);
  (void)parameter->setPropertyValue(L"lookupString", PzResBuf::newRb(1, L"40").get());
  return parameter;
}

TEST_F(LookupParameter, DwgRoundTripCarriesTheStringExceptThroughTheDrawingFile) {
  struct Case {
    const char* name;
    PzDb::FilerType type;
    const wchar_t* string; // what the read parameter holds
  };
  // The reading parameter starts with the string "held". The drawing file filer carries no string,
  // so "held" survives the read; the copy and undo filers replace it with 40.
  const Case cases[] = {
      {"drawing file", PzDb::kFileFiler, L"held"},
      {"copy", PzDb::kCopyFiler, L"40"},
      {"undo", PzDb::kUndoFiler, L"40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbMemoryDwgFiler filer(c.type);
    ASSERT_EQ(filledParameter()->dwgOutFields(&filer), Pzen::eOk);
    filer.rewind();
    Parameter read = pzMakeCounted<PzDbBlockLookUpParameter>();
    (void)read->setPropertyValue(L"lookupString", PzResBuf::newRb(1, L"held").get());
    ASSERT_EQ(read->dwgInFields(&filer), Pzen::eOk);
    // Holds for the shorter drawing file form as well, so reader and writer agree on when the
    // string is left out.
    EXPECT_TRUE(filer.atEnd());
    EXPECT_EQ(read->lookupName().str(), L"Lookup1");
    EXPECT_EQ(read->lookupDescription().str(), L"Door sizes");
    EXPECT_EQ(read->getLabelPosition(), 12);
    EXPECT_EQ(stringOf(read->getConnectionValue(L"lookupString")).str(), c.string);
  }
}

TEST_F(LookupParameter, DwgReadOfTruncatedDataChangesNothing) {
  expectCutSectionsRefused<PzDbBlock1PtParameter>(
      filledParameter().get(), [&] { return makeParameter(); },
      [](const PzDbBlockLookUpParameter* read) {
        EXPECT_EQ(read->getLabelPosition(), 0);
        EXPECT_EQ(read->lookupName().str(), L"Lookup1");
      });
}

TEST_F(LookupParameter, DxfSectionAndReaderStatuses) {
  Parameter written = filledParameter();
  // The marker is spelled LookUp, while the class name in the instance data header is spelled
  // Lookup. The reader compares letter case, so the row below with the other spelling is refused.
  const std::string section =
      "100\nAcDbBlockLookUpParameter\n303\nLookup1\n304\nDoor sizes\n94\n12\n";
  EXPECT_EQ(dxfTextOf(written.get()), dxfTextAs<PzDbBlock1PtParameter>(written.get()) + section);

  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    int labelPosition;
    const wchar_t* lookupName;
  };
  // The refused rows end with label position 0 and an empty name, although their text holds 94
  // with 5: nothing behind a wrong or missing marker is taken.
  const Case cases[] = {
      {"as written", section, Pzen::eOk, 12, L"Lookup1"},
      {"reordered, other codes skipped",
       "100\nAcDbBlockLookUpParameter\n94\n5\n40\n1.0\n304\nd\n303\nn\n", Pzen::eOk, 5, L"n"},
      {"the registered name as marker", "100\nAcDbBlockLookupParameter\n94\n5\n", Pzen::eBadDxfData,
       0, L""},
      {"no marker", "94\n5\n", Pzen::eBadDxfData, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter read = pzMakeCounted<PzDbBlockLookUpParameter>();
    (void)read->setPropertyValue(L"lookupString", PzResBuf::newRb(1, L"held").get());
    PzDbAsciiDxfFiler reader(dxfTextAs<PzDbBlock1PtParameter>(read.get()) + c.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    EXPECT_EQ(read->getLabelPosition(), c.labelPosition);
    EXPECT_EQ(read->lookupName().str(), c.lookupName);
    // The string is no DXF data.
    EXPECT_EQ(stringOf(read->getConnectionValue(L"lookupString")).str(), L"held");
  }
}

TEST_F(LookupParameter, GripWritesItsOwnMarker) {
  auto grip = pzMakeCounted<PzDbBlockLookupGrip>();
  const std::string gripSection = dxfTextAs<PzDbBlockGrip>(grip.get());
  EXPECT_EQ(dxfTextOf(grip.get()), gripSection + "100\nAcDbBlockLookUpGrip\n");
  struct Case {
    const char* name;
    std::string marker;
    Pzen::ErrorStatus status;
  };
  // As with the parameter, the marker differs from the registered name in one letter's case, and
  // the reader accepts the marker's spelling alone.
  const Case cases[] = {
      {"its marker", "100\nAcDbBlockLookUpGrip\n", Pzen::eOk},
      {"the registered name", "100\nAcDbBlockLookupGrip\n", Pzen::eBadDxfData},
      {"none", "", Pzen::eBadDxfData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = pzMakeCounted<PzDbBlockLookupGrip>();
    PzDbAsciiDxfFiler reader(gripSection + c.marker, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
  }
}

} // namespace
