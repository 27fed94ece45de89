// The grip base: locations and the drag gripOffset consumes, the outputs and
// their independence of the consumption order during an evaluation, the
// associated parameter and the point a grip stands for, and the DWG and DXF
// data.
#include "framework/block_grip.h"

#include "framework/eval_context.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/module/dwg_filing.h"
#include "support/module/dxf_section_reads.h"
#include "support/module/element_filing.h"
#include "support/module/graph_fixture.h"
#include "support/module/module_classes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A parameter that gives each grip the component the test assigns and each
// component a point of its own.
class GripParamImpl : public PzDbBlockParameterImpl {
public:
  // Looked up by the grip's node id, so a test can only assign a component after addNode has
  // handed out that id. A grip with no entry counts as having no component.
  PzDbBlockParameter::ParameterComponent getComponentForGrip(unsigned gripNodeId) const override {
    auto found = components.find(gripNodeId);
    return found == components.end() ? PzDbBlockParameter::kNoComponent : found->second;
  }
  PzGePoint3d
  definitionPointForGrip(PzDbBlockParameter::ParameterComponent component) const override {
    // kNoComponent has no entry in the table, so it falls back to the origin; the "no component"
    // row of ParamBasePointPerComponent relies on that.
    auto found = points.find(component);
    return found == points.end() ? PzGePoint3d::kOrigin : found->second;
  }

  std::map<unsigned, PzDbBlockParameter::ParameterComponent> components;
  // The mixed points take x from one corner and y from the other, with the base's z of 3, so an
  // answer for the wrong component shows up as a wrong coordinate.
  const std::map<PzDbBlockParameter::ParameterComponent, PzGePoint3d> points = {
      {PzDbBlockParameter::kBaseComponent, {1.0, 2.0, 3.0}},
      {PzDbBlockParameter::kEndComponent, {4.0, 5.0, 6.0}},
      {PzDbBlockParameter::kBaseXEndYComponent, {1.0, 5.0, 3.0}},
      {PzDbBlockParameter::kEndXBaseYComponent, {4.0, 2.0, 3.0}},
  };
};

class PzDbGripTestParameter : public PzDbBlockParameter {
  PZDYN_DECLARE_MEMBERS(PzDbGripTestParameter)
public:
  // The implementation object goes straight to the base constructor; tests reach it again through
  // implOf to assign components.
  PzDbGripTestParameter() : PzDbBlockParameter(new GripParamImpl) {}
};

PZDYN_DEFINE_MEMBERS(PzDbGripTestParameter, L"AcDbGripTestParameter", &PzDbBlockParameter::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kConcrete, L"GRIPTESTPARAMETER",
                     &pzdyn::pseudoConstructor<PzDbGripTestParameter>)

// An element that is no parameter.
class PzDbGripTestElement : public PzDbBlockElement {
  PZDYN_DECLARE_MEMBERS(PzDbGripTestElement)
public:
  PzDbGripTestElement() : PzDbBlockElement(new PzDbBlockElementImpl) {}
};

PZDYN_DEFINE_MEMBERS(PzDbGripTestElement, L"AcDbGripTestElement", &PzDbBlockElement::desc, nullptr,
                     25, 55, pzdyn::ClassKind::kConcrete, L"GRIPTESTELEMENT",
                     &pzdyn::pseudoConstructor<PzDbGripTestElement>)

class BlockGripTest : public ::testing::Test {
protected:
  using Classes = ClassRegistrations<PzDbEvalGraph, PzDbEvalExpr, PzDbEvalConnectable,
                                     PzDbBlockElement, PzDbBlockParameter, PzDbBlockGrip,
                                     PzDbGripTestParameter, PzDbGripTestElement>;
  // GripGraphTest inherits this pair, and googletest runs it once for each suite, so both suites
  // register and delete the same classes. The list names PzDbBlockParameter and PzDbBlockElement
  // ahead of the test classes derived from them.
  static void SetUpTestSuite() { Classes::registerAll(); }
  static void TearDownTestSuite() { Classes::deleteAll(); }

  static PzSmartPtr<PzDbBlockGrip> makeGrip() { return pzMakeCounted<PzDbBlockGrip>(); }
};

double outputOf(const PzDbBlockGrip* grip, const wchar_t* name) {
  PzSmartPtr<PzResBuf> value = grip->getConnectionValue(PzString(name));
  EXPECT_TRUE(value);
  // EXPECT_TRUE does not end the function, so a null value has to be caught before it is
  // dereferenced. No test expects -1.0, so the caller's comparison fails as well.
  if (!value)
    return -1.0;
  EXPECT_EQ(value->restype(), 40);
  return value->getDouble();
}

// The step from here to kDragged is (3.0, 4.0, 0.5), different on each axis. These values are
// exact in binary floating point, so the tests can compare with EXPECT_EQ and no tolerance.
const PzGePoint3d kShown(1.0, 2.0, 0.0);
const PzGePoint3d kDragged(4.0, 6.0, 0.5);

// ---------------------------------------------------------------------------
// Locations and the drag

TEST_F(BlockGripTest, ConstructedDefaults) {
  PzSmartPtr<PzDbBlockGrip> grip = makeGrip();
  EXPECT_EQ(grip->location(), PzGePoint3d::kOrigin);
  EXPECT_EQ(grip->displayLocation(), PzGePoint3d::kOrigin);
  EXPECT_EQ(grip->updatedLocation(), PzGePoint3d::kOrigin);
  EXPECT_EQ(grip->getNodeId1(), 0u);
  EXPECT_EQ(grip->getNodeId2(), 0u);
  EXPECT_FALSE(grip->insertionCycling());
  EXPECT_EQ(grip->insertionCyclingWeight(), -1);
  EXPECT_TRUE(grip->historyRequired());
}

// The locations form a chain: definition, display, updated. A setter writes its own location and
// those after it, and leaves the earlier ones alone.
TEST_F(BlockGripTest, LocationSettersBringTheLaterLocationsAlong) {
  PzSmartPtr<PzDbBlockGrip> grip = makeGrip();
  grip->setDefinitionPoint(kShown);
  EXPECT_EQ(grip->location(), kShown);
  EXPECT_EQ(grip->displayLocation(), kShown);
  EXPECT_EQ(grip->updatedLocation(), kShown);

  grip->setDisplayLocation(kDragged);
  EXPECT_EQ(grip->location(), kShown);
  EXPECT_EQ(grip->displayLocation(), kDragged);
  EXPECT_EQ(grip->updatedLocation(), kDragged);
  // The drag is the updated location minus the display location. The display setter moved both to
  // kDragged, so the difference is zero although the definition point still stands at kShown.
  EXPECT_EQ(grip->gripOffset(), PzGeVector3d());

  grip->setUpdatedLocation(kShown);
  EXPECT_EQ(grip->displayLocation(), kDragged);
  EXPECT_EQ(grip->updatedLocation(), kShown);
}

TEST_F(BlockGripTest, GripOffsetConsumesTheDrag) {
  PzSmartPtr<PzDbBlockGrip> grip = makeGrip();
  // The display location has to be set before the updated one. In the other order the display
  // setter would overwrite the updated location and no drag would be left.
  grip->setDisplayLocation(kShown);
  grip->setUpdatedLocation(kDragged);
  EXPECT_EQ(outputOf(grip.get(), L"DisplacementX"), 3.0);
  EXPECT_EQ(outputOf(grip.get(), L"DisplacementY"), 4.0);
  // The answer is (4-1, 6-2, 0.5-0). The call also moves the display location to the updated one,
  // so the second call returns zero and, with no evaluation running, DisplacementX drops to 0.
  EXPECT_EQ(grip->gripOffset(), PzGeVector3d(3.0, 4.0, 0.5));
  EXPECT_EQ(grip->displayLocation(), kDragged);
  EXPECT_EQ(grip->gripOffset(), PzGeVector3d());
  EXPECT_EQ(outputOf(grip.get(), L"DisplacementX"), 0.0);
}

TEST_F(BlockGripTest, Outputs) {
  PzSmartPtr<PzDbBlockGrip> grip = makeGrip();
  grip->setDisplayLocation(kShown);
  grip->setUpdatedLocation(kDragged);
  PzArray<PzString> names;
  ASSERT_EQ(grip->getConnectionNames(names), Pzen::eOk);
  std::vector<std::wstring> listed;
  for (const PzString& name : names)
    listed.push_back(name.str());
  // UpdatedX and UpdatedY are missing from the list although getConnectionValue answers them
  // below. The comparison fixes the order of the names as well as the set.
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"X", L"Y", L"DisplacementX", L"DisplacementY"}));

  struct Case {
    const wchar_t* name;
    double value;
  };
  // X and Y read the display location, the Updated pair the updated location, and the Displacement
  // pair their difference: 4-1=3 and 6-2=4. The definition point is still the origin here, so it
  // cannot be the source of 1 and 2. The mixed spellings show that case does not matter.
  const Case cases[] = {
      {L"X", 1.0},
      {L"y", 2.0},
      {L"UpdatedX", 4.0},
      {L"updatedy", 6.0},
      {L"DISPLACEMENTX", 3.0},
      {L"DisplacementY", 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PzString(c.name).toUtf8());
    EXPECT_EQ(outputOf(grip.get(), c.name), c.value);
  }
  // A name the grip does not know gives a null result, not a zero value.
  EXPECT_FALSE(grip->getConnectionValue(PzString(L"Z")));
  // Listed or not, the grip reports no connection types.
  EXPECT_FALSE(grip->hasConnectionNamed(L"X"));
  PzDb::DwgDataType type = PzDb::kDwgNull;
  EXPECT_EQ(grip->getConnectionType(L"X", type), Pzen::eNotHandled);
}

// A parameter reading the drag and moving the grip on, and a reader of the
// displacement before or after it, see the same drag.
TEST_F(BlockGripTest, DisplacementDuringAnEvaluationDoesNotDependOnConsumption) {
  PzSmartPtr<PzDbBlockGrip> grip = makeGrip();
  grip->setDisplayLocation(kShown);
  grip->setUpdatedLocation(kDragged);
  // From here until graphEvalEnd the displacement outputs keep the drag found at the start, (3,
  // 4), even after gripOffset has consumed it.
  grip->graphEvalStart(false);
  EXPECT_EQ(outputOf(grip.get(), L"DisplacementX"), 3.0);
  EXPECT_EQ(grip->gripOffset(), PzGeVector3d(3.0, 4.0, 0.5));
  EXPECT_EQ(outputOf(grip.get(), L"DisplacementX"), 3.0);
  EXPECT_EQ(outputOf(grip.get(), L"DisplacementY"), 4.0);
  // The parameter snaps and places the grip.
  grip->setDisplayLocation(PzGePoint3d(5.0, 5.0, 0.0));
  // The live difference is zero by now, since the display setter brought the updated location
  // along. DisplacementX still answers from the start of the evaluation, while X follows the move
  // to 5.
  EXPECT_EQ(outputOf(grip.get(), L"DisplacementX"), 3.0);
  EXPECT_EQ(outputOf(grip.get(), L"X"), 5.0);
  EXPECT_EQ(grip->gripOffset(), PzGeVector3d());
  grip->graphEvalEnd(false);
  // Once the evaluation is over the output is the live difference again, and the drag has been
  // consumed.
  EXPECT_EQ(outputOf(grip.get(), L"DisplacementX"), 0.0);

  // A new evaluation starts from the pending drag alone.
  grip->setUpdatedLocation(PzGePoint3d(6.0, 5.0, 0.0));
  grip->graphEvalStart(true);
  // The display location is (5, 5, 0) and the updated one (6, 5, 0), so the drag is 1. The earlier
  // 3 is not added to it.
  EXPECT_EQ(outputOf(grip.get(), L"DisplacementX"), 1.0);
  grip->graphEvalAbort(true);
  // Nothing called gripOffset in this evaluation, so the drag is still pending after the abort and
  // the live difference is 1 as well.
  EXPECT_EQ(outputOf(grip.get(), L"DisplacementX"), 1.0);
}

TEST_F(BlockGripTest, GripOffsetNeedsWriteAccess) {
  PzSmartPtr<PzDbDatabase> database = pzMakeCounted<PzDbDatabase>();
  PzSmartPtr<PzDbBlockGrip> grip = makeGrip();
  grip->setUpdatedLocation(kDragged);
  PzDbObjectId id;
  ASSERT_EQ(database->addPzDbObject(id, grip.get()), Pzen::eOk);
  // The first pointer is let go before the grip is opened again through its id, so the test holds
  // it for read only.
  grip = nullptr;
  PzSmartPtr<PzDbBlockGrip> reading = pzdbSafeOpen<PzDbBlockGrip>(id, PzDb::kForRead);
  // gripOffset moves the display location, so it is a write even though it looks like a getter.
  // Returning normally is reported as a failure, and the error has to be eNotOpenForWrite.
  try {
    (void)reading->gripOffset();
    ADD_FAILURE() << "gripOffset answered on a grip open for read";
  } catch (const PzError& error) {
    EXPECT_EQ(error.code(), Pzen::eNotOpenForWrite);
  }
  // The refusal comes before any change: the pending drag to kDragged has not moved the display
  // location.
  EXPECT_EQ(reading->displayLocation(), PzGePoint3d::kOrigin);
}

// ---------------------------------------------------------------------------
// The associated parameter

// A definition graph with a grip whose first outgoing edge is set per test.
class GripGraphTest : public BlockGripTest {
protected:
  void SetUp() override {
    grip = makeGrip();
    // Each definitionGripOffset expectation is measured from this point. Its coordinates differ
    // from the parameter's points in x and y, so those offsets are not zero by accident.
    grip->setDefinitionPoint(PzGePoint3d(2.0, 7.0, 3.0));
    parameter = pzMakeCounted<PzDbGripTestParameter>();
    element = pzMakeCounted<PzDbGripTestElement>();
    PzDbEvalGraphShadow shadow(graph);
    gripId = shadow.addNode(grip.get());
    parameterId = shadow.addNode(parameter.get());
    elementId = shadow.addNode(element.get());
    // addNode answers 0xFFFFFFFF when it adds no node. A fatal failure in SetUp keeps the test
    // body from running without its nodes.
    ASSERT_NE(elementId, 0xFFFFFFFFu);
  }

  // Must stay declared before graph, whose initializer calls into it. Members are destroyed in
  // reverse order, so the node pointers below are released before the drawing.
  TestDefinitionGraph drawing;
  PzDbEvalGraph* const graph = drawing.graph();
  PzSmartPtr<PzDbBlockGrip> grip;
  PzSmartPtr<PzDbGripTestParameter> parameter;
  PzSmartPtr<PzDbGripTestElement> element;
  unsigned gripId = 0;
  unsigned parameterId = 0;
  unsigned elementId = 0;
};

TEST_F(GripGraphTest, ParamBasePointPerComponent) {
  // The direction matters: the edge runs from the grip to the parameter.
  // NoOutgoingEdgeMeansNoParameter adds it the other way round and finds nothing.
  ASSERT_EQ(graph->addEdge(gripId, parameterId), Pzen::eOk);
  PzSmartPtr<PzDbBlockParameter> found = grip->getAssociatedParameter(PzDb::kForRead);
  EXPECT_EQ(found.get(), parameter.get());

  struct Case {
    const char* name;
    PzDbBlockParameter::ParameterComponent component;
    PzGePoint3d basePoint;
  };
  const Case cases[] = {
      {"base", PzDbBlockParameter::kBaseComponent, {1.0, 2.0, 3.0}},
      {"end", PzDbBlockParameter::kEndComponent, {4.0, 5.0, 6.0}},
      {"base x, end y", PzDbBlockParameter::kBaseXEndYComponent, {1.0, 5.0, 3.0}},
      {"end x, base y", PzDbBlockParameter::kEndXBaseYComponent, {4.0, 2.0, 3.0}},
      {"no component", PzDbBlockParameter::kNoComponent, {0.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row overwrites the same entry, so one graph serves the whole table.
    implOf<GripParamImpl>(parameter.get())->components[gripId] = c.component;
    EXPECT_EQ(grip->getAssociatedParameterComponent(), c.component);
    EXPECT_EQ(grip->paramBasePoint(), c.basePoint);
    // The offset is the grip's definition point minus the parameter's point. For the "end" row it
    // is (2-4, 7-5, 3-6) = (-2, 2, -3).
    EXPECT_EQ(grip->definitionGripOffset(), PzGePoint3d(2.0, 7.0, 3.0) - c.basePoint);
  }
}

// The edge to the plain element is added first, so it is the one looked at. The later edge to the
// parameter is not searched for, and the grip counts as having no parameter.
TEST_F(GripGraphTest, FirstOutgoingEdgeDecides) {
  ASSERT_EQ(graph->addEdge(gripId, elementId), Pzen::eOk);
  ASSERT_EQ(graph->addEdge(gripId, parameterId), Pzen::eOk);
  // With a component assigned, the kNoComponent answer below can only come from the order of the
  // edges, not from a missing entry.
  implOf<GripParamImpl>(parameter.get())->components[gripId] = PzDbBlockParameter::kEndComponent;
  EXPECT_FALSE(grip->getAssociatedParameter(PzDb::kForRead));
  EXPECT_EQ(grip->getAssociatedParameterComponent(), PzDbBlockParameter::kNoComponent);
  EXPECT_EQ(grip->paramBasePoint(), PzGePoint3d::kOrigin);
  // With the origin as base point the offset is the whole definition point.
  EXPECT_EQ(grip->definitionGripOffset(), PzGeVector3d(2.0, 7.0, 3.0));
}

TEST_F(GripGraphTest, NoOutgoingEdgeMeansNoParameter) {
  ASSERT_EQ(graph->addEdge(parameterId, gripId), Pzen::eOk);
  EXPECT_FALSE(grip->getAssociatedParameter(PzDb::kForRead));
  EXPECT_EQ(grip->paramBasePoint(), PzGePoint3d::kOrigin);
}

// A grip that was never added to a graph gives the same empty answers as one without an outgoing
// edge; none of the calls fails.
TEST_F(BlockGripTest, GripOutsideAnyGraphHasNoParameter) {
  PzSmartPtr<PzDbBlockGrip> grip = makeGrip();
  EXPECT_FALSE(grip->getAssociatedParameter(PzDb::kForRead));
  EXPECT_EQ(grip->getAssociatedParameterComponent(), PzDbBlockParameter::kNoComponent);
  EXPECT_EQ(grip->paramBasePoint(), PzGePoint3d::kOrigin);
}

// ---------------------------------------------------------------------------
// DWG and DXF data

PzSmartPtr<PzDbBlockGrip> draggedGrip() {
  PzSmartPtr<PzDbBlockGrip> grip = pzMakeCounted<PzDbBlockGrip>();
  // The three setters must run in this order, since each overwrites the locations after its own.
  // The result is three different points and no field at its default, so a dropped or swapped item
  // is noticed.
  grip->setDefinitionPoint(PzGePoint3d(1.0, 2.0, 3.0));
  grip->setDisplayLocation(kShown);
  grip->setUpdatedLocation(kDragged);
  grip->setNodeId1(3);
  grip->setNodeId2(4);
  grip->setInsertionCycling(true);
  grip->setInsertionCyclingWeight(7);
  return grip;
}

TEST_F(BlockGripTest, DwgItems) {
  PzSmartPtr<PzDbBlockGrip> grip = draggedGrip();
  // The copy filer is chosen because it carries the drag; a drawing file filer would leave out the
  // last two points.
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  ASSERT_EQ(grip->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  // Moves past the data of the base classes, so the reads below start at the grip's own first
  // item.
  skipElementPart(filer);
  EXPECT_EQ(filer.rdInt32(), 3);
  EXPECT_EQ(filer.rdInt32(), 4);
  EXPECT_EQ(filer.rdPoint3d(), PzGePoint3d(1.0, 2.0, 3.0));
  EXPECT_TRUE(filer.rdBool());
  EXPECT_EQ(filer.rdInt32(), 7);
  // The updated location is filed before the display location, the reverse of the order in which
  // draggedGrip sets them.
  EXPECT_EQ(filer.rdPoint3d(), kDragged);
  EXPECT_EQ(filer.rdPoint3d(), kShown);
  EXPECT_TRUE(filer.atEnd());
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
}

TEST_F(BlockGripTest, DwgRoundTripCarriesTheDragExceptThroughTheDrawingFile) {
  for (PzDb::FilerType type : kDwgFilerKinds) {
    SCOPED_TRACE(type);
    // Only the drawing file leaves the drag out. Reading it back puts the display and updated
    // locations on the definition point (1, 2, 3), which differs from kShown (1, 2, 0) in z, so
    // the two outcomes cannot be confused.
    const bool withDrag = type != PzDb::kFileFiler;
    PzSmartPtr<PzDbBlockGrip> read = makeGrip();
    expectDwgRoundTrip(draggedGrip().get(), read.get(), type);
    EXPECT_EQ(read->location(), PzGePoint3d(1.0, 2.0, 3.0));
    EXPECT_EQ(read->displayLocation(), withDrag ? kShown : read->location());
    EXPECT_EQ(read->updatedLocation(), withDrag ? kDragged : read->location());
    EXPECT_EQ(read->getNodeId1(), 3u);
    EXPECT_EQ(read->getNodeId2(), 4u);
    EXPECT_TRUE(read->insertionCycling());
    EXPECT_EQ(read->insertionCyclingWeight(), 7);
  }
}

TEST_F(BlockGripTest, DwgReadOfTruncatedDataKeepsTheLocations) {
  const PzGePoint3d held(9.0, 9.0, 9.0);
  // Every cut inside the section, whichever item it splits.
  expectCutSectionsRefused<PzDbBlockElement>(
      draggedGrip().get(),
      [&] {
        PzSmartPtr<PzDbBlockGrip> read = makeGrip();
        // One call puts all three locations at (9, 9, 9), a point that draggedGrip does not use,
        // so a coordinate taken over from the cut data would show.
        read->setDefinitionPoint(held);
        return read;
      },
      [&](const PzDbBlockGrip* read) {
        EXPECT_EQ(read->location(), held);
        EXPECT_EQ(read->displayLocation(), held);
        EXPECT_EQ(read->updatedLocation(), held);
        // The node id is the first item of the section, so it is intact in cuts made further on.
        // Finding 0 even then means that a failed read keeps nothing, not even its complete items.
        EXPECT_EQ(read->getNodeId1(), 0u);
      });
}

// What a grip writes before its own section.
std::string elementSections() {
  return sectionsBefore<PzDbBlockElement, PzDbBlockGrip>();
}

TEST_F(BlockGripTest, DxfSection) {
  PzSmartPtr<PzDbBlockGrip> grip = draggedGrip();
  // Only the definition point is written, under 1010, 1020 and 1030. The display and updated
  // locations have no items, so a pending drag does not survive DXF.
  EXPECT_EQ(dxfTextOf(grip.get()),
            elementSections() + "100\nAcDbBlockGrip\n91\n3\n92\n4\n1010\n1\n1020\n2\n1030\n3\n"
                                "280\n1\n93\n7\n");

  PzDbAsciiDxfFiler reader(dxfTextOf(grip.get()), nullptr);
  PzSmartPtr<PzDbBlockGrip> read = makeGrip();
  ASSERT_EQ(read->dxfInFields(&reader), Pzen::eOk);
  EXPECT_EQ(read->getNodeId1(), 3u);
  EXPECT_EQ(read->getNodeId2(), 4u);
  EXPECT_TRUE(read->insertionCycling());
  EXPECT_EQ(read->insertionCyclingWeight(), 7);
  // The location brings the display and updated locations along.
  EXPECT_EQ(read->location(), PzGePoint3d(1.0, 2.0, 3.0));
  EXPECT_EQ(read->displayLocation(), PzGePoint3d(1.0, 2.0, 3.0));
  EXPECT_EQ(read->updatedLocation(), PzGePoint3d(1.0, 2.0, 3.0));
}

TEST_F(BlockGripTest, DxfReaderNeedsItsMarker) {
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    unsigned nodeId1;
  };
  // The marker is required, but the items after it are optional: what is missing keeps its old
  // value, and code 40 is passed over. Without the marker the read fails and the 8 under code 91
  // is not taken.
  const Case cases[] = {
      {"marker only", "100\nAcDbBlockGrip\n", Pzen::eOk, 0},
      {"other codes skipped", "100\nAcDbBlockGrip\n40\n1.5\n91\n8\n", Pzen::eOk, 8},
      {"no marker", "91\n8\n", Pzen::eBadDxfData, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbBlockGrip> read = makeGrip();
    read->setDisplayLocation(kShown);
    PzDbAsciiDxfFiler reader(elementSections() + c.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    EXPECT_EQ(read->getNodeId1(), c.nodeId1);
    // No row holds a location item, so the display location must stay where it was. Setting the
    // definition point without having read one would drag it back to the origin.
    EXPECT_EQ(read->displayLocation(), kShown);
  }
}

} // namespace
