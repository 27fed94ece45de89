// Connection points: the records' names and types from the class table, the
// connection protocol through the element's public operations, the filing
// of the records in DWG and DXF data, and connectionAllowed over a graph.
#include "framework/connection_points.h"

#include "framework/block_element.h"
#include "framework/eval_context.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/module/graph_fixture.h"
#include "support/module/module_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record's index is its row here, 0 for DeltaX and 1 for DeltaY. The two types differ so that a
// test can tell a right type from one taken from the other row.
const pzdyn::ConnectionPointInfo kPairTable[2] = {{L"DeltaX", PzDb::kDwgReal},
                                                  {L"DeltaY", PzDb::kDwgInt16}};

// The count given to the template must match the rows of kPairTable, since each record draws its
// name and type from the row with its index.
class CpPairImpl : public KuDbConnectionPointsImpl<2, PzDbBlockElementImpl> {
public:
  CpPairImpl() : KuDbConnectionPointsImpl(kPairTable) {}
};

// An element with two inputs that files them after the element part.
class PzDbCpPairElement : public PzDbBlockElement {
  PZDYN_DECLARE_MEMBERS(PzDbCpPairElement)
public:
  // The element is built around a CpPairImpl, which is what makes the implOf<CpPairImpl> calls in
  // this class and in the tests valid.
  PzDbCpPairElement() : PzDbBlockElement(new CpPairImpl) {}

  // Writes the element part first and the records last. dwgInFields must read in the same order,
  // because the items are read back by position.
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override {
    Pzen::ErrorStatus status = PzDbBlockElement::dwgOutFields(filer);
    // If the element part fails, its status goes back to the caller and no records are written
    // after it.
    if (status != Pzen::eOk)
      return status;
    implOf<CpPairImpl>(this)->dwgOutConnectionPoints(filer);
    return filer->filerStatus();
  }
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override {
    (void)PzDbBlockElement::dwgInFields(filer);
    // The records follow the element part directly, so this call has to come second or it would
    // take the element's items for node ids and names.
    implOf<CpPairImpl>(this)->dwgInConnectionPoints(filer);
    return filer->filerStatus();
  }
};

PZDYN_DEFINE_MEMBERS(PzDbCpPairElement, L"AcDbCpPairElement", &PzDbBlockElement::desc, nullptr, 25,
                     55, pzdyn::ClassKind::kConcrete, L"CPPAIRELEMENT",
                     &pzdyn::pseudoConstructor<PzDbCpPairElement>)

// A plain expression with one input, as the grip location expression has.
const pzdyn::ConnectionPointInfo kExprTable[1] = {{L"DeltaX", PzDb::kDwgReal}};

// Puts the records over PzDbImpEvalExpr instead of the element's implementation, to show that the
// template does not depend on the block element base.
class CpExprImpl : public KuDbConnectionPointsImpl<1, PzDbImpEvalExpr> {
public:
  CpExprImpl() : KuDbConnectionPointsImpl(kExprTable) {}
};

// Adds no connection operations of its own, so its test calls them on the implementation object.
class PzDbCpExpr : public PzDbEvalExpr {
  PZDYN_DECLARE_MEMBERS(PzDbCpExpr)
public:
  PzDbCpExpr() : PzDbEvalExpr(new CpExprImpl) {}
};

PZDYN_DEFINE_MEMBERS(PzDbCpExpr, L"AcDbCpExpr", &PzDbEvalExpr::desc, nullptr, 25, 55,
                     pzdyn::ClassKind::kConcrete, L"CPEXPR", &pzdyn::pseudoConstructor<PzDbCpExpr>)

class ConnectionPointsTest : public ::testing::Test {
protected:
  using Classes = ClassRegistrations<PzDbEvalGraph, PzDbEvalExpr, PzDbEvalConnectable,
                                     PzDbBlockElement, PzDbCpPairElement, PzDbCpExpr>;
  // Runs once per suite, and ConnectionAllowedTest inherits it. The classes are therefore
  // registered a second time for that suite, which relies on TearDownTestSuite having removed
  // them.
  static void SetUpTestSuite() { Classes::registerAll(); }
  static void TearDownTestSuite() { Classes::deleteAll(); }

  static PzSmartPtr<PzDbCpPairElement> makePair() { return pzMakeCounted<PzDbCpPairElement>(); }
};

// Turns the names into standard strings so that a whole list can be compared with one vector
// equality.
std::vector<std::wstring> texts(const PzArray<PzString>& names) {
  std::vector<std::wstring> out;
  for (const PzString& name : names)
    out.push_back(name.str());
  return out;
}

TEST_F(ConnectionPointsTest, RecordsTakeNamesAndTypesFromTheTable) {
  PzSmartPtr<PzDbCpPairElement> element = makePair();
  PzArray<PzString> names;
  ASSERT_EQ(element->getConnectionNames(names), Pzen::eOk);
  EXPECT_EQ(texts(names), (std::vector<std::wstring>{L"DeltaX", L"DeltaY"}));
  const CpPairImpl* impl = implOf<CpPairImpl>(element.get());
  EXPECT_EQ(impl->connectionPointCount(), 2);
  EXPECT_EQ(impl->connectionPoint(1).dataType, PzDb::kDwgInt16);
  EXPECT_EQ(impl->connectionPoint(1).nodeId, 0u);
  // Valid indexes run from 0 to connectionPointCount() - 1. With two records, index 2 is the first
  // one outside and throws.
  EXPECT_THROW((void)impl->connectionPoint(2), PzError);
  EXPECT_TRUE(element->hasConnectionNamed(L"deltay"));
  EXPECT_FALSE(element->hasConnectionNamed(L"DeltaZ"));
}

TEST_F(ConnectionPointsTest, ConnectionTypeComparesNamesCaseBlind) {
  PzSmartPtr<PzDbCpPairElement> element = makePair();
  // Starts as a type that neither table row has, so the values checked below can only come from
  // the calls.
  PzDb::DwgDataType type = PzDb::kDwgNull;
  EXPECT_EQ(element->getConnectionType(L"deltax", type), Pzen::eOk);
  EXPECT_EQ(type, PzDb::kDwgReal);
  EXPECT_EQ(element->getConnectionType(L"DELTAY", type), Pzen::eOk);
  EXPECT_EQ(type, PzDb::kDwgInt16);
  // Preset to a third type to show that a failed lookup leaves the caller's variable untouched.
  type = PzDb::kDwgText;
  EXPECT_EQ(element->getConnectionType(L"Angle", type), Pzen::eUnknownConnection);
  EXPECT_EQ(type, PzDb::kDwgText);
}

TEST_F(ConnectionPointsTest, ConnectAndDisconnect) {
  PzSmartPtr<PzDbCpPairElement> element = makePair();
  // A reference to the record inside the element, so each check below sees the state left by the
  // latest call.
  const PzDbConnectionPoint& deltaX = implOf<CpPairImpl>(element.get())->connectionPoint(0);
  EXPECT_EQ(element->connectTo(L"deltaX", 4, L"UpdatedX"), Pzen::eOk);
  // An input holds one connection. The second call succeeds and replaces node 4 and UpdatedX with
  // node 7 and UpdatedY.
  EXPECT_EQ(element->connectTo(L"DeltaX", 7, L"UpdatedY"), Pzen::eOk);
  EXPECT_EQ(deltaX.nodeId, 7u);
  EXPECT_EQ(deltaX.sourceName, PzString(L"UpdatedY"));
  // An unknown input answers eFailed here, while getConnectionType answers eUnknownConnection for
  // the same name.
  EXPECT_EQ(element->connectTo(L"Angle", 7, L"UpdatedY"), Pzen::eFailed);

  // The source name must match exactly.
  EXPECT_EQ(element->disconnectFrom(L"DeltaX", 7, L"updatedy"), Pzen::eFailed);
  // The node id must match as well. After either failed attempt the record still holds node 7.
  EXPECT_EQ(element->disconnectFrom(L"DeltaX", 8, L"UpdatedY"), Pzen::eFailed);
  EXPECT_EQ(deltaX.nodeId, 7u);
  // Only the source name is compared exactly; the input's own name is still found whatever its
  // case.
  EXPECT_EQ(element->disconnectFrom(L"DELTAX", 7, L"UpdatedY"), Pzen::eOk);
  // Disconnecting resets the node id to 0 and empties the source name. The input's name stays, so
  // it can be connected again.
  EXPECT_EQ(deltaX.nodeId, 0u);
  EXPECT_TRUE(deltaX.sourceName.isEmpty());
  EXPECT_EQ(deltaX.name, PzString(L"DeltaX"));
}

TEST_F(ConnectionPointsTest, ConnectedObjectsAndNames) {
  PzSmartPtr<PzDbCpPairElement> element = makePair();
  ASSERT_EQ(element->connectTo(L"DeltaY", 9, L"UpdatedY"), Pzen::eOk);

  PzArray<unsigned> ids;
  // An input without a connection still succeeds and contributes its node id, 0, so a caller can't
  // take the array's length as the number of connections.
  EXPECT_EQ(element->getConnectedObjects(L"DeltaX", ids), Pzen::eOk);
  EXPECT_EQ(ids, (PzArray<unsigned>{0u}));
  EXPECT_EQ(element->getConnectedObjects(L"deltay", ids), Pzen::eOk);
  // Results are appended to the array, not put in place of its contents: {0} from the first call
  // becomes {0, 9}.
  EXPECT_EQ(ids, (PzArray<unsigned>{0u, 9u}));
  // An unknown input is no error here either. It adds nothing, so the length stays 2.
  EXPECT_EQ(element->getConnectedObjects(L"Angle", ids), Pzen::eOk);
  EXPECT_EQ(ids.length(), 2);

  PzArray<PzString> names;
  EXPECT_EQ(element->getConnectedNames(L"DeltaY", 9, names), Pzen::eOk);
  EXPECT_EQ(texts(names), (std::vector<std::wstring>{L"UpdatedY"}));
  // DeltaY is connected to node 9, so asking about node 8 succeeds without adding a name, and the
  // one from the call before remains.
  EXPECT_EQ(element->getConnectedNames(L"DeltaY", 8, names), Pzen::eOk);
  EXPECT_EQ(names.length(), 1);
}

TEST_F(ConnectionPointsTest, ProtocolOnAPlainExpression) {
  PzSmartPtr<PzDbCpExpr> expr = pzMakeCounted<PzDbCpExpr>();
  CpExprImpl* impl = implOf<CpExprImpl>(expr.get());
  // On the implementation object connectTo answers true for success, where the element's public
  // operation answers an error status.
  EXPECT_TRUE(impl->connectTo(L"deltax", 3, L"UpdatedX"));
  EXPECT_TRUE(impl->hasConnectionNamed(L"DeltaX"));
  PzDb::DwgDataType type = PzDb::kDwgNull;
  EXPECT_EQ(impl->getConnectionType(L"DeltaX", type), Pzen::eOk);
  EXPECT_EQ(type, PzDb::kDwgReal);
  EXPECT_EQ(impl->connectionPoint(0).nodeId, 3u);
}

TEST_F(ConnectionPointsTest, DwgRoundTripKeepsNamesAndTypesFromTheTable) {
  PzSmartPtr<PzDbCpPairElement> written = makePair();
  ASSERT_EQ(written->connectTo(L"DeltaX", 7, L"UpdatedX"), Pzen::eOk);
  ASSERT_EQ(written->connectTo(L"DeltaY", 9, L"UpdatedY"), Pzen::eOk);
  PzDbMemoryDwgFiler filer;
  ASSERT_EQ(written->dwgOutFields(&filer), Pzen::eOk);
  // Writing leaves the filer at its end, so it has to go back to the start before the second
  // element reads.
  filer.rewind();

  // A new element has unconnected records, so the ids 7 and 9 found below must have come from the
  // filer.
  PzSmartPtr<PzDbCpPairElement> element = makePair();
  ASSERT_EQ(element->dwgInFields(&filer), Pzen::eOk);
  // Reading used up exactly what was written. A reader and writer that disagreed on the number of
  // items could leave some behind.
  EXPECT_TRUE(filer.atEnd());
  const CpPairImpl* impl = implOf<CpPairImpl>(element.get());
  EXPECT_EQ(impl->connectionPoint(0).nodeId, 7u);
  EXPECT_EQ(impl->connectionPoint(0).sourceName, PzString(L"UpdatedX"));
  EXPECT_EQ(impl->connectionPoint(1).nodeId, 9u);
  EXPECT_EQ(impl->connectionPoint(1).sourceName, PzString(L"UpdatedY"));
  // Name and type are not among the filed items, so these values are the ones the new element took
  // from its table.
  EXPECT_EQ(impl->connectionPoint(1).name, PzString(L"DeltaY"));
  EXPECT_EQ(impl->connectionPoint(1).dataType, PzDb::kDwgInt16);
}

TEST_F(ConnectionPointsTest, DwgItemsAreNodeIdThenSourceName) {
  PzDbConnectionPoint records[2] = {{7, L"UpdatedX", L"DeltaX", PzDb::kDwgReal},
                                    {0, L"", L"DeltaY", PzDb::kDwgReal}};
  PzDbMemoryDwgFiler filer;
  pzdyn::dwgOutConnectionPoints(&filer, records);
  filer.rewind();
  EXPECT_EQ(filer.rdInt32(), 7);
  EXPECT_EQ(filer.rdString(), PzString(L"UpdatedX"));
  // An unconnected record is written too, as 0 and an empty string. Each record thus takes two
  // items, and the reader needs no count.
  EXPECT_EQ(filer.rdInt32(), 0);
  EXPECT_EQ(filer.rdString(), PzString());
  EXPECT_TRUE(filer.atEnd());
}

TEST_F(ConnectionPointsTest, DwgReadOfTruncatedDataKeepsTheRecords) {
  PzDbConnectionPoint records[2] = {{1, L"A", L"DeltaX", PzDb::kDwgReal},
                                    {2, L"B", L"DeltaY", PzDb::kDwgReal}};
  PzDbMemoryDwgFiler filer;
  // Files only the first record's two items, so the data runs out when the second record is due.
  filer.wrInt32(7);
  filer.wrString(L"UpdatedX");
  filer.rewind();
  pzdyn::dwgInConnectionPoints(&filer, records);
  EXPECT_EQ(filer.filerStatus(), Pzen::eFilerError);
  // The first record keeps 1 although its new id, 7, could be read. The read changes the records
  // only when all of them have arrived.
  EXPECT_EQ(records[0].nodeId, 1u);
  EXPECT_EQ(records[1].sourceName, PzString(L"B"));
}

TEST_F(ConnectionPointsTest, DxfWriterForms) {
  PzDbConnectionPoint records[2] = {{7, L"UpdatedX", L"DeltaX", PzDb::kDwgReal},
                                    {9, L"UpdatedY", L"DeltaY", PzDb::kDwgReal}};
  PzDbAsciiDxfFiler paired;
  pzdyn::dxfOutConnectionPoints(&paired, records);
  // A record's codes are its index added to 92 for the node id and to 301 for the source name, so
  // the second record uses 93 and 302.
  EXPECT_EQ(paired.text(), "92\n7\n301\nUpdatedX\n93\n9\n302\nUpdatedY\n");
  PzDbAsciiDxfFiler idsFirst;
  // The third argument changes the order alone: all ids come first, then all names, under the same
  // codes as before.
  pzdyn::dxfOutConnectionPoints(&idsFirst, records, true);
  EXPECT_EQ(idsFirst.text(), "92\n7\n93\n9\n301\nUpdatedX\n302\nUpdatedY\n");
}

TEST_F(ConnectionPointsTest, DxfReaderTakesItsCodesInAnyOrder) {
  struct Case {
    const char* name;
    std::string text;
    unsigned nodeId0;
    const wchar_t* source0;
    unsigned nodeId1;
    const wchar_t* source1;
    int nextCode; // what the caller's reader sees next
  };
  // Two records accept codes 92 to 93 and 301 to 302. The first other code ends the run: in the
  // last three cases it comes first, so the 92 behind 303 or 100 is not read and the records keep
  // their old values. A record may also get just one of its items, as in the first case, where the
  // second record takes id 9 but keeps Old1.
  const Case cases[] = {
      {"partial run", "92\n7\n301\nUpdatedX\n93\n9\n140\n1.5\n", 7, L"UpdatedX", 9, L"Old1", 140},
      {"ids after names", "302\nUpdatedY\n93\n9\n92\n7\n", 7, L"Old0", 9, L"UpdatedY", -1},
      {"one past the last record", "303\nUpdatedZ\n92\n7\n", 1, L"Old0", 2, L"Old1", 303},
      {"node id code past the records", "94\n5\n", 1, L"Old0", 2, L"Old1", 94},
      {"subclass end", "100\nAcDbNext\n92\n7\n", 1, L"Old0", 2, L"Old1", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that a value kept from before can be told from one read by an
    // earlier case.
    PzDbConnectionPoint records[2] = {{1, L"Old0", L"DeltaX", PzDb::kDwgReal},
                                      {2, L"Old1", L"DeltaY", PzDb::kDwgReal}};
    PzDbAsciiDxfFiler reader(c.text, nullptr);
    pzdyn::dxfInConnectionPoints(&reader, records);
    EXPECT_EQ(records[0].nodeId, c.nodeId0);
    EXPECT_EQ(records[0].sourceName, PzString(c.source0));
    EXPECT_EQ(records[1].nodeId, c.nodeId1);
    EXPECT_EQ(records[1].sourceName, PzString(c.source1));
    // The item that ended the run must still be there for the caller's reader. At the end of the
    // text the answer is -1.
    EXPECT_EQ(reader.nextItem(), c.nextCode);
  }
}

// A graph in a drawing holding the element under test and the nodes it may
// connect to.
class ConnectionAllowedTest : public ConnectionPointsTest {
protected:
  void SetUp() override {
    element = makePair();
    other = makePair();
    plain = pzMakeCounted<PzDbEvalExpr>();
    // Adding the nodes through the shadow makes the graph their owner, which connectionAllowed
    // needs to find the other node by id.
    PzDbEvalGraphShadow shadow(drawing.graph());
    elementId = shadow.addNode(element.get());
    otherId = shadow.addNode(other.get());
    plainId = shadow.addNode(plain.get());
    // 0xFFFFFFFF is the id addNode gives on failure.
    ASSERT_NE(plainId, 0xFFFFFFFFu);
  }

  // Declared before the node pointers so that it is destroyed after them, and the nodes are let go
  // while their drawing still exists.
  TestDefinitionGraph drawing;
  PzSmartPtr<PzDbCpPairElement> element;
  PzSmartPtr<PzDbCpPairElement> other;
  PzSmartPtr<PzDbEvalExpr> plain;
  unsigned elementId = 0;
  unsigned otherId = 0;
  unsigned plainId = 0;
};

TEST_F(ConnectionAllowedTest, ComparesTheOtherNodesType) {
  struct Case {
    const char* name;
    const wchar_t* input;
    unsigned nodeId;
    const wchar_t* output;
    bool allowed;
  };
  // Both pair elements use the same table, so DeltaX to DeltaX compares real with real and is
  // allowed, while DeltaX to DeltaY compares real with a 16-bit integer and is not. Anything that
  // can't be found, on either side, answers false instead of raising an error.
  const Case cases[] = {
      {"same type", L"DeltaX", otherId, L"DeltaX", true},
      {"names case-blind", L"deltax", otherId, L"DELTAX", true},
      {"other type", L"DeltaX", otherId, L"DeltaY", false},
      {"output the other node lacks", L"DeltaX", otherId, L"Angle", false},
      {"input this node lacks", L"Angle", otherId, L"DeltaX", false},
      {"node not in the graph", L"DeltaX", 99, L"DeltaX", false},
      {"node that is not connectable", L"DeltaX", plainId, L"DeltaX", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(element->connectionAllowed(c.input, c.nodeId, c.output), c.allowed);
  }
}

TEST_F(ConnectionAllowedTest, AnOwnerThatIsNotAGraphAnswersFalse) {
  // Only the owner changes. The connection asked for below is the one allowed in the first case of
  // the test above.
  ASSERT_EQ(element->setOwnerId(drawing.database().namedObjectsDictionaryId()), Pzen::eOk);
  EXPECT_FALSE(element->connectionAllowed(L"DeltaX", otherId, L"DeltaX"));
}

TEST_F(ConnectionPointsTest, AnElementOutsideAnyGraphAllowsNothing) {
  // This element was never added to a graph, so there is nowhere to look up node 1.
  PzSmartPtr<PzDbCpPairElement> element = makePair();
  EXPECT_FALSE(element->connectionAllowed(L"DeltaX", 1, L"DeltaX"));
}

} // namespace
