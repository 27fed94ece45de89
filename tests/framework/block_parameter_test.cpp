// The parameter base: property reads and sets through a block transform,
// refusals and host errors, the base answers, the parameter's DWG and DXF
// data, the property-info records and their filing, and the read-only rule
// over the actions of a graph, test actions and real ones.
#include "framework/block_parameter.h"

#include "actions/array_action.h"
#include "actions/flip_action.h"
#include "actions/move_action.h"
#include "actions/rotate_action.h"
#include "actions/scale_action.h"
#include "actions/stretch_action.h"
#include "framework/block_action.h"
#include "framework/eval_context.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/module/dxf_section_reads.h"
#include "support/module/element_filing.h"
#include "support/module/graph_fixture.h"
#include "support/module/module_classes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A parameter with one distance property, "Distance", carried by its
// output "UpdatedDistance": distances cross times the block transform's
// scale. It counts how often its grips were told to follow.
class ParamDistanceImpl : public PzDbBlockParameterImpl {
public:
  PzDbBlockParameter::ParameterComponent getComponentForGrip(unsigned gripNodeId) const override {
    return gripNodeId == gripId ? PzDbBlockParameter::kBaseComponent
                                : PzDbBlockParameter::kNoComponent;
  }
  // The property name is matched without regard to case. An empty string means that no connection
  // carries the property.
  PzString getPropertyConnectionName(const PzString& property) const override {
    return property.equalsNoCase(L"Distance") ? PzString(L"UpdatedDistance") : PzString();
  }
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override {
    if (!connection.equalsNoCase(L"UpdatedDistance"))
      return nullptr;
    // Values leave in the units outside the block: the stored 3.0 under a scale of 2 is answered
    // as 6.0.
    return PzResBuf::newRb(40, distance * blockTransform.scale());
  }
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override {
    // This name exists to raise a host error inside the implementation, so a test can see what the
    // public setPropertyValue makes of it.
    if (connection.equalsNoCase(L"Throws"))
      throw PzError(Pzen::eInvalidInput);
    // All checks come before the assignment, so a refused set leaves the distance as it was. The
    // null test has to stand before the call to restype.
    if (!connection.equalsNoCase(L"UpdatedDistance") || !value || value->restype() != 40)
      return false;
    // The inverse of getPropertyValue: 10.0 set under a scale of 2 is stored as 5.0 and reads back
    // as 10.0 through the same transform.
    distance = value->getDouble() / blockTransform.scale();
    return true;
  }
  // Only counts. The tests use the number to see that the grips are updated once after a
  // successful set and not at all after a refused one.
  void updateConnections() override { ++gripUpdates; }

  double distance = 3.0;
  unsigned gripId = 0;
  int gripUpdates = 0;
};

class PzDbParamDistance : public PzDbBlockParameter {
  PZDYN_DECLARE_MEMBERS(PzDbParamDistance)
public:
  PzDbParamDistance() : PzDbBlockParameter(new ParamDistanceImpl) {}
};

PZDYN_DEFINE_MEMBERS(PzDbParamDistance, L"AcDbParamDistance", &PzDbBlockParameter::desc, nullptr,
                     25, 55, pzdyn::ClassKind::kConcrete, L"PARAMDISTANCE",
                     &pzdyn::pseudoConstructor<PzDbParamDistance>)

// A parameter with only what every concrete parameter must supply.
class ParamBareImpl : public PzDbBlockParameterImpl {
public:
  PzDbBlockParameter::ParameterComponent getComponentForGrip(unsigned) const override {
    return PzDbBlockParameter::kNoComponent;
  }
};

class PzDbParamBare : public PzDbBlockParameter {
  PZDYN_DECLARE_MEMBERS(PzDbParamBare)
public:
  PzDbParamBare() : PzDbBlockParameter(new ParamBareImpl) {}
};

PZDYN_DEFINE_MEMBERS(PzDbParamBare, L"AcDbParamBare", &PzDbBlockParameter::desc, nullptr, 25, 55,
                     pzdyn::ClassKind::kConcrete, L"PARAMBARE",
                     &pzdyn::pseudoConstructor<PzDbParamBare>)

// An action with two connection records, "DeltaX" and "DeltaY"; which of
// them count for the read-only rule is set per test, as each action class
// fixes its own.
const pzdyn::ConnectionPointInfo kActionTable[2] = {{L"DeltaX", PzDb::kDwgReal},
                                                    {L"DeltaY", PzDb::kDwgReal}};

// The base is sized for two records to match kActionTable. Another record needs a change here, in
// the table and in the bound of getConnections.
class ParamActionImpl : public KuDbConnectionPointsImpl<2, PzDbBlockActionImpl> {
public:
  ParamActionImpl() : KuDbConnectionPointsImpl(kActionTable) {}
};

class PzDbParamAction : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbParamAction)
public:
  PzDbParamAction() : PzDbBlockAction(new ParamActionImpl) {}

  void getConnections(PzDbConnectionPoint& record, const int& index) const override {
    assertReadEnabled();
    // An index outside 0 and 1 leaves the caller's record untouched; no error is raised.
    if (index >= 0 && index < 2)
      record = implOf<ParamActionImpl>(this)->connectionPoint(index);
  }
  // The read-only rule learns from these indexes which records count. Here the answer is whatever
  // list the test has stored.
  PzArray<int> drivingConnectionIndexes() const override { return driving; }

  // Holds indexes into kActionTable. An empty list means that no connection of this action makes a
  // property writable.
  PzArray<int> driving;
};

PZDYN_DEFINE_MEMBERS(PzDbParamAction, L"AcDbParamAction", &PzDbBlockAction::desc, nullptr, 25, 55,
                     pzdyn::ClassKind::kConcrete, L"PARAMACTION",
                     &pzdyn::pseudoConstructor<PzDbParamAction>)

class BlockParameterTest : public ::testing::Test {
protected:
  using Classes = ClassRegistrations<PzDbEvalGraph, PzDbEvalExpr, PzDbEvalConnectable,
                                     PzDbBlockElement, PzDbBlockParameter, PzDbBlockAction,
                                     PzDbParamDistance, PzDbParamBare, PzDbParamAction>;
  static void SetUpTestSuite() { Classes::registerAll(); }
  static void TearDownTestSuite() { Classes::deleteAll(); }

  static PzSmartPtr<PzDbParamDistance> makeDistance() { return pzMakeCounted<PzDbParamDistance>(); }
};

// ---------------------------------------------------------------------------
// Property values

TEST_F(BlockParameterTest, PropertyValuesCrossTheBlockTransform) {
  PzSmartPtr<PzDbParamDistance> parameter = makeDistance();
  // Scaling about (5, 1, 0) also gives the matrix a translation. A distance must ignore that part
  // and cross by the factor 2 alone.
  const PzGeMatrix3d scaleTwo = PzGeMatrix3d::scaling(2.0, PzGePoint3d(5.0, 1.0, 0.0));
  EXPECT_EQ(parameter->getPropertyConnectionName(L"distance"), PzString(L"UpdatedDistance"));

  PzSmartPtr<PzResBuf> value = parameter->getPropertyValue(L"UpdatedDistance", scaleTwo);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->restype(), 40);
  EXPECT_EQ(value->getDouble(), 6.0);

  PzSmartPtr<PzResBuf> ten = PzResBuf::newRb(40, 10.0);
  EXPECT_TRUE(parameter->setPropertyValue(L"UpdatedDistance", scaleTwo, ten.get()));
  // The stored value is 10 / 2 = 5, and the successful set has told the grips to follow once.
  EXPECT_EQ(implOf<ParamDistanceImpl>(parameter.get())->distance, 5.0);
  EXPECT_EQ(implOf<ParamDistanceImpl>(parameter.get())->gripUpdates, 1);
  EXPECT_EQ(parameter->getPropertyValue(L"UpdatedDistance", scaleTwo)->getDouble(), 10.0);

  // Without a transform values cross unscaled.
  EXPECT_EQ(parameter->getPropertyValue(L"UpdatedDistance")->getDouble(), 5.0);
  PzSmartPtr<PzResBuf> four = PzResBuf::newRb(40, 4.0);
  EXPECT_TRUE(parameter->setPropertyValue(L"UpdatedDistance", four.get()));
  EXPECT_EQ(implOf<ParamDistanceImpl>(parameter.get())->distance, 4.0);
  // The counter is not reset between the sets, so the second success brings it to 2. The overload
  // without a transform updates the grips too.
  EXPECT_EQ(implOf<ParamDistanceImpl>(parameter.get())->gripUpdates, 2);
}

TEST_F(BlockParameterTest, RefusedOrFailedSetsAnswerFalseAndMoveNoGrip) {
  const PzGeMatrix3d scaleTwo = PzGeMatrix3d::scaling(2.0);
  struct Case {
    const char* name;
    const wchar_t* connection;
    PzSmartPtr<PzResBuf> value;
  };
  // The rows fail in different places: a 16-bit integer at the type check, a null at the value
  // check, an unknown name at the connection check, and the last by an exception. The caller gets
  // the same false for all four.
  const Case cases[] = {
      {"another type", L"UpdatedDistance", PzResBuf::newRb(70, std::int16_t{4})},
      {"no value", L"UpdatedDistance", nullptr},
      {"unknown connection", L"UpdatedAngle", PzResBuf::newRb(40, 1.0)},
      {"host error", L"Throws", PzResBuf::newRb(40, 1.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new parameter for each row, so the starting values 3.0 and 0 hold whatever the row before
    // it did.
    PzSmartPtr<PzDbParamDistance> parameter = makeDistance();
    EXPECT_FALSE(parameter->setPropertyValue(c.connection, scaleTwo, c.value.get()));
    EXPECT_EQ(implOf<ParamDistanceImpl>(parameter.get())->distance, 3.0);
    EXPECT_EQ(implOf<ParamDistanceImpl>(parameter.get())->gripUpdates, 0);
  }
}

TEST_F(BlockParameterTest, SetOnAParameterOpenForReadAnswersFalse) {
  PzSmartPtr<PzDbDatabase> database = pzMakeCounted<PzDbDatabase>();
  PzSmartPtr<PzDbParamDistance> parameter = makeDistance();
  PzDbObjectId id;
  ASSERT_EQ(database->addPzDbObject(id, parameter.get()), Pzen::eOk);
  // The first pointer is released before the parameter is opened again through its id, so the set
  // below goes through a pointer opened for read.
  parameter = nullptr;
  PzSmartPtr<PzDbParamDistance> reading = pzdbSafeOpen<PzDbParamDistance>(id, PzDb::kForRead);
  PzSmartPtr<PzResBuf> ten = PzResBuf::newRb(40, 10.0);
  // Missing write access is reported like any other refusal: the set answers false, and no
  // exception reaches the caller.
  EXPECT_FALSE(reading->setPropertyValue(L"UpdatedDistance", ten.get()));
  EXPECT_EQ(implOf<ParamDistanceImpl>(reading.get())->distance, 3.0);
  EXPECT_EQ(implOf<ParamDistanceImpl>(reading.get())->gripUpdates, 0);
}

TEST_F(BlockParameterTest, BaseAnswers) {
  // ParamBareImpl overrides nothing but getComponentForGrip, so the answers below come from the
  // base classes.
  PzSmartPtr<PzDbParamBare> parameter = pzMakeCounted<PzDbParamBare>();
  PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
  parameter->getPropertyDescription(descriptors);
  EXPECT_TRUE(descriptors.isEmpty());
  EXPECT_FALSE(parameter->getPropertyValue(L"UpdatedX"));
  PzSmartPtr<PzResBuf> one = PzResBuf::newRb(40, 1.0);
  EXPECT_FALSE(parameter->setPropertyValue(L"UpdatedX", one.get()));
  EXPECT_TRUE(parameter->getPropertyConnectionName(L"Distance").isEmpty());
  // 0xFFFFFFFF stands for "no node", the same value the graph fixture below checks addNode
  // against.
  EXPECT_EQ(parameter->addGrip(PzDbBlockParameter::kBaseComponent), 0xFFFFFFFFu);
  EXPECT_EQ(parameter->definitionPointForGrip(PzDbBlockParameter::kEndComponent),
            PzGePoint3d::kOrigin);
  PzArray<unsigned> grips;
  parameter->getGripNodes(grips);
  EXPECT_TRUE(grips.isEmpty());
  EXPECT_TRUE(parameter->historyRequired());
  EXPECT_TRUE(parameter->showProperties());
  EXPECT_FALSE(parameter->chainActions());
}

// ---------------------------------------------------------------------------
// DWG and DXF data

TEST_F(BlockParameterTest, DwgDataEndsWithTheTwoFlags) {
  PzSmartPtr<PzDbParamDistance> parameter = makeDistance();
  PzDbMemoryDwgFiler filer;
  ASSERT_EQ(parameter->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  skipElementPart(filer);
  // The show-properties flag comes first, then chain-actions. Their defaults differ, true and
  // false, so a swapped order would be caught.
  EXPECT_TRUE(filer.rdBool());
  EXPECT_FALSE(filer.rdBool());
  EXPECT_TRUE(filer.atEnd());
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);

  // Both flags are turned away from their defaults, so the values read back can only come from the
  // data.
  parameter->setShowProperties(false);
  parameter->setChainActions(true);
  PzDbMemoryDwgFiler second;
  ASSERT_EQ(parameter->dwgOutFields(&second), Pzen::eOk);
  second.rewind();
  PzSmartPtr<PzDbParamDistance> read = makeDistance();
  ASSERT_EQ(read->dwgInFields(&second), Pzen::eOk);
  EXPECT_FALSE(read->showProperties());
  EXPECT_TRUE(read->chainActions());
}

// What a parameter writes before its own section.
std::string elementSections() {
  // Taken from what the classes write instead of being spelled out, so the DXF tests below only
  // state the parameter's own section.
  return sectionsBefore<PzDbBlockElement, PzDbParamDistance>();
}

TEST_F(BlockParameterTest, DxfSection) {
  PzSmartPtr<PzDbParamDistance> parameter = makeDistance();
  parameter->setChainActions(true);
  EXPECT_EQ(dxfTextOf(parameter.get()),
            elementSections() + "100\nAcDbBlockParameter\n280\n1\n281\n1\n");

  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    bool show;
    bool chain;
  };
  // A flag without an item keeps its default, show true and chain false. Any non-zero number
  // counts as true, as the 7 does, and the foreign code 40 is skipped. Without the marker the read
  // fails and the 281 item has no effect.
  const Case cases[] = {
      {"round trip", "100\nAcDbBlockParameter\n280\n0\n281\n1\n", Pzen::eOk, false, true},
      {"chain actions only", "100\nAcDbBlockParameter\n281\n1\n", Pzen::eOk, true, true},
      {"non-zero is true", "100\nAcDbBlockParameter\n281\n7\n40\n1.5\n", Pzen::eOk, true, true},
      {"marker only", "100\nAcDbBlockParameter\n", Pzen::eOk, true, false},
      {"no marker", "281\n1\n", Pzen::eBadDxfData, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbParamDistance> read = makeDistance();
    PzDbAsciiDxfFiler reader(elementSections() + c.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    EXPECT_EQ(read->showProperties(), c.show);
    EXPECT_EQ(read->chainActions(), c.chain);
  }
}

// ---------------------------------------------------------------------------
// Property info

using PropertyInfo = PzDbBlockParameter::PropertyInfo;

// Each record gets the name "Own" and a real data type on purpose. Neither is filed or copied, so
// finding them empty afterwards shows that only the node id and source name travel.
PropertyInfo infoOf(std::vector<std::pair<unsigned, const wchar_t*>> records) {
  PropertyInfo info;
  for (const auto& [nodeId, source] : records)
    info.connections.append(PzDbConnectionPoint(nodeId, source, L"Own", PzDb::kDwgReal));
  // The count is a field of its own beside the list and has to be kept in step with it by hand.
  info.count = static_cast<std::int16_t>(records.size());
  return info;
}

// Holds just the two parts of a connection point that are filed. The defaulted comparison lets
// whole lists be checked with EXPECT_EQ.
struct Record {
  unsigned nodeId;
  std::wstring source;
  bool operator==(const Record&) const = default;
};

// Walks the list itself and ignores the count, which is why the tests check the count separately.
std::vector<Record> recordsOf(const PropertyInfo& info) {
  std::vector<Record> out;
  for (const PzDbConnectionPoint& point : info.connections)
    out.push_back({point.nodeId, point.sourceName.str()});
  return out;
}

TEST(PropertyInfo, DwgItemsAndRoundTrip) {
  const PropertyInfo written = infoOf({{7, L"DisplacementX"}, {9, L"DisplacementY"}});
  PzDbMemoryDwgFiler filer;
  written.dwgOut(&filer);
  filer.rewind();
  // The count is filed as a 32-bit integer although the field has 16 bits. The records follow as
  // pairs of node id and source name.
  EXPECT_EQ(filer.rdInt32(), 2);
  EXPECT_EQ(filer.rdInt32(), 7);
  EXPECT_EQ(filer.rdString(), PzString(L"DisplacementX"));
  EXPECT_EQ(filer.rdInt32(), 9);
  EXPECT_EQ(filer.rdString(), PzString(L"DisplacementY"));
  EXPECT_TRUE(filer.atEnd());

  filer.rewind();
  // Starts with an old record so that the check below also shows that reading replaces the list
  // and does not append to it.
  PropertyInfo read = infoOf({{1, L"Old"}});
  read.dwgIn(&filer);
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  EXPECT_EQ(read.count, 2);
  EXPECT_EQ(recordsOf(read), (std::vector<Record>{{7, L"DisplacementX"}, {9, L"DisplacementY"}}));
  // The name and type are not in the data, so they come back empty and as kDwgNull, not as the
  // "Own" and kDwgReal that were written.
  EXPECT_TRUE(read.connections[1].name.isEmpty());
  EXPECT_EQ(read.connections[1].dataType, PzDb::kDwgNull);
}

TEST(PropertyInfo, DwgReadIsBoundedByTheData) {
  struct Case {
    const char* name;
    std::int32_t count;
    int recordsPresent;
    std::vector<Record> expected;
    Pzen::ErrorStatus status;
  };
  // A count of zero or less empties the list without an error. One up to 32767 is followed until
  // the data ends, and the complete records are kept: 5 announced with 2 present gives two. A
  // larger one is refused before any record is read; cut to 16 bits, 70000 would have passed as
  // 4464.
  const Case cases[] = {
      {"zero count", 0, 1, {}, Pzen::eOk},
      {"negative count", -3, 1, {}, Pzen::eOk},
      {"count beyond the data", 5, 2, {{10, L"S0"}, {11, L"S1"}}, Pzen::eFilerError},
      {"count wider than 16 bits", 70000, 2, {}, Pzen::eFilerError},
      {"largest 16-bit count, data cut short", 32767, 1, {{10, L"S0"}}, Pzen::eFilerError},
      {"largest count", 2147483647, 1, {}, Pzen::eFilerError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbMemoryDwgFiler filer;
    // The count is written by hand because PropertyInfo's own writer does not announce more
    // records than it holds.
    filer.wrInt32(c.count);
    for (int i = 0; i < c.recordsPresent; ++i) {
      filer.wrInt32(10 + i);
      filer.wrString(PzString::format(L"S%d", i));
    }
    filer.rewind();
    PropertyInfo read = infoOf({{1, L"Old"}});
    read.dwgIn(&filer);
    EXPECT_EQ(filer.filerStatus(), c.status);
    EXPECT_EQ(recordsOf(read), c.expected);
    // Whatever the outcome, the count matches the records actually kept, also after a failed read.
    EXPECT_EQ(read.count, static_cast<std::int16_t>(c.expected.size()));
  }
}

TEST(PropertyInfo, WritersNeverReachBeyondTheRecords) {
  PropertyInfo info = infoOf({{7, L"DisplacementX"}});
  // Sets the count out of step with the list: three announced, one held. Both writers must go by
  // the list, writing a count of 1 and one record.
  info.count = 3;
  PzDbMemoryDwgFiler filer;
  info.dwgOut(&filer);
  filer.rewind();
  EXPECT_EQ(filer.rdInt32(), 1);
  EXPECT_EQ(filer.rdInt32(), 7);
  EXPECT_EQ(filer.rdString(), PzString(L"DisplacementX"));
  EXPECT_TRUE(filer.atEnd());

  PzDbAsciiDxfFiler dxf;
  // The caller chooses the three codes, in the order count, node id, source name. The class itself
  // fixes none of them.
  info.dxfOut(&dxf, 170, 91, 301);
  EXPECT_EQ(dxf.text(), "170\n1\n91\n7\n301\nDisplacementX\n");
}

TEST(PropertyInfo, DxfItemsAndRoundTrip) {
  const PropertyInfo written = infoOf({{7, L"DisplacementX"}, {9, L"DisplacementY"}});
  PzDbAsciiDxfFiler writer;
  written.dxfOut(&writer, 171, 92, 302);
  EXPECT_EQ(writer.text(), "171\n2\n92\n7\n302\nDisplacementX\n92\n9\n302\nDisplacementY\n");
  PzDbAsciiDxfFiler reader(writer.text(), nullptr);
  PropertyInfo read;
  // The reader must be given the codes the writer used, as it recognises its items by them alone.
  read.dxfIn(&reader, 171, 92, 302);
  EXPECT_EQ(read.count, 2);
  EXPECT_EQ(recordsOf(read), recordsOf(written));
}

TEST(PropertyInfo, DxfReaderRuns) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Record> expected;
    int nextCode; // what the parameter's reader sees next
  };
  // If the first item is not the count, the old list stays and the item is left for the caller. A
  // zero count empties the list and reads no further. An item that breaks a run later on is used
  // up: after the point under 1010 the caller sees 93. A node id without its name is dropped, so
  // row three keeps only {7, A}.
  const Case cases[] = {
      {"no count item first", "92\n7\n171\n1\n", {{1, L"Old"}}, 92},
      {"zero count", "171\n0\n92\n7\n", {}, 92},
      {"run ends before a name", "171\n2\n92\n7\n302\nA\n92\n8\n40\n1.5\n", {{7, L"A"}}, -1},
      {"run ends before an id",
       "171\n3\n92\n7\n302\nA\n1010\n1\n1020\n2\n1030\n3\n93\n4\n",
       {{7, L"A"}},
       93},
      {"count larger than the data", "171\n32767\n92\n7\n302\nA\n", {{7, L"A"}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbAsciiDxfFiler reader(c.text, nullptr);
    PropertyInfo read = infoOf({{1, L"Old"}});
    read.dxfIn(&reader, 171, 92, 302);
    EXPECT_EQ(recordsOf(read), c.expected);
    EXPECT_EQ(read.count, static_cast<std::int16_t>(c.expected.size()));
    // What is left matters as much as what was read, since the parameter goes on reading from the
    // same filer. The value -1 marks the end of the data.
    EXPECT_EQ(reader.nextItem(), c.nextCode);
  }
}

TEST(PropertyInfo, CopyFromTakesConnectionsOnly) {
  PropertyInfo source = infoOf({{7, L"DisplacementX"}, {9, L"DisplacementY"}});
  PropertyInfo target = infoOf({{1, L"Old"}, {2, L"Old"}, {3, L"Old"}});
  // The target held three records and ends with the source's two, so the old list is replaced and
  // the count follows it.
  target.copyFrom(source);
  EXPECT_EQ(target.count, 2);
  EXPECT_EQ(recordsOf(target), recordsOf(source));
  // Copying clears the name and type just as reading from a file does.
  EXPECT_TRUE(target.connections[0].name.isEmpty());
  EXPECT_EQ(target.connections[0].dataType, PzDb::kDwgNull);

  // Copying onto itself must keep the records. Emptying the target before reading the source would
  // lose them here.
  target.copyFrom(target);
  EXPECT_EQ(recordsOf(target), recordsOf(source));

  // The move takes over both the records and the count, and leaves the source's list empty.
  PropertyInfo moved(std::move(source));
  EXPECT_EQ(moved.count, 2);
  EXPECT_EQ(moved.connections.length(), 2);
  EXPECT_TRUE(source.connections.isEmpty());
}

// ---------------------------------------------------------------------------
// The read-only rule

// A definition graph holding a parameter and the actions of one test.
class PropertiesReadOnlyTest : public BlockParameterTest {
protected:
  void SetUp() override { buildGraph(); }
  void TearDown() override { clearGraph(); }

  // Kept apart from SetUp so that the table tests can start each row on an empty graph.
  void buildGraph() {
    // Builds a new drawing in place. The optional is what allows it to be destroyed and made again
    // within one test.
    drawing.emplace();
    parameter = makeDistance();
    parameterId = PzDbEvalGraphShadow(drawing->graph()).addNode(parameter.get());
    ASSERT_NE(parameterId, 0xFFFFFFFFu);
  }
  void clearGraph() {
    // The pointers to the nodes are let go before the drawing that holds their graph is destroyed.
    actions.clear();
    parameter = nullptr;
    drawing.reset();
  }

  /// Adds an action whose records `driving` count for the rule and whose
  /// record `connected` reads from the parameter (-1 for none).
  void addAction(PzArray<int> driving, int connected) {
    PzSmartPtr<PzDbParamAction> action = pzMakeCounted<PzDbParamAction>();
    action->driving = driving;
    // With -1 neither record names the parameter's node, so the action is in the graph but does
    // not read from the parameter.
    if (connected >= 0)
      implOf<ParamActionImpl>(action.get())->connectionPoint(connected) =
          PzDbConnectionPoint(parameterId, L"UpdatedDistance", L"Delta", PzDb::kDwgReal);
    // A failed ASSERT leaves only this helper, not the test that called it, and it needs a
    // function returning void.
    ASSERT_NE(PzDbEvalGraphShadow(drawing->graph()).addNode(action.get()), 0xFFFFFFFFu);
    actions.push_back(action);
  }

  bool readOnly() const {
    // Calls the rule on the implementation directly. The parameter is also passed in as an
    // argument, and PropertiesReadOnlyOutsideAnyGraph passes null there.
    return implOf<PzDbBlockParameterImpl>(parameter.get())->propertiesReadOnly(parameter.get());
  }

  std::optional<TestDefinitionGraph> drawing;
  PzSmartPtr<PzDbParamDistance> parameter;
  unsigned parameterId = 0;
  std::vector<PzSmartPtr<PzDbParamAction>> actions;
};

TEST_F(PropertiesReadOnlyTest, UsualGraphs) {
  struct Case {
    const char* name;
    PzArray<int> driving;
    int connected;
    bool readOnly;
  };
  // The properties can be written as soon as one action reads the parameter through a record it
  // counts as driving. In the second row record 1 is connected but only 0 counts, so the answer is
  // read-only; in the third both count, so it is not.
  const Case cases[] = {
      {"move-like action reading through its first record", {0}, 0, false},
      {"move-like action reading only through its second record", {0}, 1, true},
      {"stretch-like action reading through its second record", {0, 1}, 1, false},
      {"lookup-like action counting no record", {}, 0, true},
      {"action reading from another node", {0, 1}, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Actions pile up in a graph, and one that drives is enough to lift the rule. Without a new
    // graph the first row's action would decide the rows after it.
    clearGraph();
    buildGraph();
    addAction(c.driving, c.connected);
    EXPECT_EQ(readOnly(), c.readOnly);
  }
}

TEST_F(PropertiesReadOnlyTest, OneDrivingActionAmongOthersIsEnough) {
  // Neither of the first two actions lifts the rule: record 1 is not in {0}, and the empty list
  // matches nothing. The third one does, and the second call shows that the answer is worked out
  // anew each time.
  addAction({0}, 1);
  addAction({}, 0);
  EXPECT_TRUE(readOnly());
  addAction({0, 1}, 1);
  EXPECT_FALSE(readOnly());
}

// The same graphs with the module's own actions, connected through their
// records as the editor connects them.
class PropertiesReadOnlyWithActionsTest : public PropertiesReadOnlyTest {
protected:
  using ActionClasses =
      ClassRegistrations<PzDbBlockMoveAction, PzDbBlockStretchAction, PzDbBlockActionWithBasePt,
                         PzDbBlockScaleAction, PzDbBlockRotateAction, PzDbBlockFlipAction,
                         PzDbBlockArrayAction>;
  // Hides the inherited function, so the base list has to be registered here as well. It goes
  // first, as it holds PzDbBlockAction, and the teardown deletes the two lists in reverse order.
  static void SetUpTestSuite() {
    Classes::registerAll();
    ActionClasses::registerAll();
  }
  static void TearDownTestSuite() {
    ActionClasses::deleteAll();
    Classes::deleteAll();
  }
  void TearDown() override {
    // The base class knows nothing of this list, so it is emptied here before the graph is
    // cleared.
    realActions.clear();
    PropertiesReadOnlyTest::TearDown();
  }

public:
  /// A new action of class T whose record `index` reads the parameter's
  /// "UpdatedDistance", added to the graph. Public, as the test's table
  /// holds pointers to it.
  template <class T> void addConnected(int index) {
    PzSmartPtr<T> action = pzMakeCounted<T>();
    PzDbConnectionPoint record;
    // The action's own record is fetched first and only its node id and source name are changed,
    // so the name and type set by the action class stay as they are.
    action->getConnections(record, index);
    record.nodeId = parameterId;
    record.sourceName = L"UpdatedDistance";
    action->setConnections(record, index);
    ASSERT_NE(PzDbEvalGraphShadow(drawing->graph()).addNode(action.get()), 0xFFFFFFFFu);
    realActions.push_back(action);
  }

protected:
  std::vector<PzSmartPtr<PzDbBlockAction>> realActions;
};

TEST_F(PropertiesReadOnlyWithActionsTest, RecordsThatDriveEachAction) {
  using Add = void (PropertiesReadOnlyWithActionsTest::*)(int);
  struct Case {
    const char* name;
    // A pointer to one instantiation of addConnected, so each row can pick its own action class.
    Add add;
    int index;
    bool readOnly;
  };
  // No row expects read-only, even where a single secondary record is connected. The move action
  // shows the difference from the test action above: connected through record 1 alone, it still
  // drives the parameter, so it must count both of its records.
  const Case cases[] = {
      {"move action through DeltaX",
       &PropertiesReadOnlyWithActionsTest::addConnected<PzDbBlockMoveAction>, 0, false},
      {"move action through DeltaY only",
       &PropertiesReadOnlyWithActionsTest::addConnected<PzDbBlockMoveAction>, 1, false},
      {"stretch action through DeltaY",
       &PropertiesReadOnlyWithActionsTest::addConnected<PzDbBlockStretchAction>, 1, false},
      {"scale action through its base point's BaseX",
       &PropertiesReadOnlyWithActionsTest::addConnected<PzDbBlockScaleAction>, 0, false},
      {"scale action through its base point's BaseY only",
       &PropertiesReadOnlyWithActionsTest::addConnected<PzDbBlockScaleAction>, 1, false},
      {"scale action through its Scale record only",
       &PropertiesReadOnlyWithActionsTest::addConnected<PzDbBlockScaleAction>, 2, false},
      {"rotate action through DeltaRotation only",
       &PropertiesReadOnlyWithActionsTest::addConnected<PzDbBlockRotateAction>, 2, false},
      {"flip action through UpdatedFlip only",
       &PropertiesReadOnlyWithActionsTest::addConnected<PzDbBlockFlipAction>, 1, false},
      {"array action through UpdatedEnd only",
       &PropertiesReadOnlyWithActionsTest::addConnected<PzDbBlockArrayAction>, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // clearGraph empties only the list of test actions, so the real ones have to be released here
    // before it runs.
    realActions.clear();
    clearGraph();
    buildGraph();
    (this->*c.add)(c.index);
    EXPECT_EQ(readOnly(), c.readOnly);
  }
}

TEST_F(BlockParameterTest, PropertiesReadOnlyOutsideAnyGraph) {
  PzSmartPtr<PzDbParamDistance> parameter = makeDistance();
  const PzDbBlockParameterImpl* impl = implOf<PzDbBlockParameterImpl>(parameter.get());
  // Without a graph there is no action that could drive the parameter, so its properties are
  // read-only. A null argument is a separate case and answers false.
  EXPECT_TRUE(impl->propertiesReadOnly(parameter.get()));
  EXPECT_FALSE(impl->propertiesReadOnly(nullptr));
}

} // namespace
