// The point parameter: its X and Y properties through the block scale, the
// drag of its grip, the building of its grip with the two location
// expressions in a definition graph and in a working copy, instance data,
// and the DWG and DXF data with the reader statuses.
#include "parameters/point_parameter.h"

#include "framework/eval_graph.h"
#include "parameters/grip_expression.h"
#include "parameters/grips.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/module/element_filing.h"
#include "support/module/graph_fixture.h"
#include "support/module/registered_classes.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Parameter = PzSmartPtr<PzDbBlockPointParameter>;

// What addGrip and addNode answer when they add nothing. It differs from the grip id of a
// parameter without a grip, which is 0.
constexpr unsigned kNoGrip = 0xFFFFFFFFu;
const PzGePoint3d kDefinition(1.0, 2.0, 0.0);

// Supplies parameters that stand outside any graph. PointParameterGrip below builds on it for the
// tests that need one.
class PointParameter : public RegisteredModuleClasses {
protected:
  /// A parameter named "Position" drawn at kDefinition, evaluated there.
  static Parameter makeParameter() {
    // The label point (1, 3, 0) differs from the definition point (1, 2, 0), so the filing tests
    // can tell them apart. The three position points are equal, which means no move is pending.
    Parameter parameter = pzMakeCounted<PzDbBlockPointParameter>();
    parameter->setPositionName(L"Position");
    parameter->setPositionDescription(L"Where it stands");
    parameter->setDefinitionLabelPoint(PzGePoint3d(1.0, 3.0, 0.0));
    parameter->setDefinitionPoint(kDefinition);
    parameter->setPoint(kDefinition);
    parameter->setUpdatedPoint(kDefinition);
    return parameter;
  }

  // Wraps a number as a group 40 value, the type in which the properties are set and reported.
  static PzSmartPtr<PzResBuf> real(double value) { return PzResBuf::newRb(40, value); }
};

// ---------------------------------------------------------------------------
// Properties

TEST_F(PointParameter, DescribesTheCoordinatesOfItsPosition) {
  struct Case {
    const char* name;
    const wchar_t* positionName;
    const wchar_t* x;
    const wchar_t* y;
  };
  // The property name is the position name followed by a blank and the axis letter. The blank is
  // not trimmed for an empty name, so the result is " X" and not "X".
  const Case cases[] = {
      {"named", L"Position", L"Position X", L"Position Y"},
      {"unnamed: the blank stays", L"", L" X", L" Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    parameter->setPositionName(c.positionName);
    // Turned off so that the show flag of both descriptors must come from the parameter.
    parameter->setShowProperties(false);
    PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
    parameter->getPropertyDescription(descriptors);
    ASSERT_EQ(descriptors.length(), 2);
    const wchar_t* const names[] = {c.x, c.y};
    // The properties are tied to the updated coordinates and not to the current ones, so a value
    // set by the user becomes a pending move.
    const wchar_t* const connections[] = {L"UpdatedX", L"UpdatedY"};
    for (int i = 0; i < 2; ++i) {
      const PzDbBlkParamPropertyDescriptor& d = descriptors[i];
      EXPECT_EQ(d.propertyName.str(), names[i]);
      EXPECT_EQ(d.connectionName.str(), connections[i]);
      EXPECT_EQ(d.propertyType, 40);
      EXPECT_TRUE(d.readOnly); // no action reads a parameter outside a graph
      EXPECT_FALSE(d.show);
      EXPECT_EQ(d.description.str(), L"Where it stands");
      EXPECT_FALSE(d.hasValueList);
      EXPECT_EQ(d.unitsType, PzDbBlkParamPropertyDescriptor::kDistance);
      EXPECT_EQ(d.allowedValues.length(), 0);
    }
  }
}

// Values outside the block are scaled, the stored point is not. Setting divides by the scale: 3 at
// scale 0.5 gives the coordinate 6. Reporting multiplies: the y of 2 is reported as 1. At scale 0
// the division is left out and 3 is stored as it is, while the report gives 2 * 0 = 0.
TEST_F(PointParameter, PropertiesCrossTheBlockScale) {
  struct Case {
    const char* name;
    double scale;
    double set;       // the value set on "UpdatedX"
    double updatedX;  // the block coordinate it gives
    double reportedY; // what "UpdatedY" reports of y = 2
  };
  const Case cases[] = {
      {"unscaled", 1.0, 3.0, 3.0, 2.0},
      {"half scale", 0.5, 3.0, 6.0, 1.0},
      {"double scale", 2.0, 3.0, 1.5, 4.0},
      // A scale of 0 would put an infinite coordinate into the point.
      {"zero scale", 0.0, 3.0, 3.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    const PzGeMatrix3d transform = PzGeMatrix3d::scaling(c.scale);
    // The connection name is matched without regard to case, here in lower case and below in upper
    // case.
    ASSERT_TRUE(parameter->setPropertyValue(L"updatedx", transform, real(c.set).get()));
    // Setting X must leave the other two coordinates alone.
    EXPECT_EQ(parameter->updatedPoint(), PzGePoint3d(c.updatedX, 2.0, 0.0));
    PzSmartPtr<PzResBuf> y = parameter->getPropertyValue(L"UPDATEDY", transform);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->restype(), 40);
    EXPECT_EQ(y->getDouble(), c.reportedY);
    // The current point waits for the evaluation's end.
    EXPECT_EQ(parameter->point(), kDefinition);
  }
}

TEST_F(PointParameter, RefusesValuesItDoesNotTake) {
  struct Case {
    const char* name;
    const wchar_t* connection;
    PzSmartPtr<PzResBuf> value;
  };
  // An integer is not converted to a real number, and a point is not taken apart for its
  // coordinate. "X" is an output of the one-point base but not a property of this parameter, so it
  // is refused although its value has the right type.
  const Case cases[] = {
      {"no value", L"UpdatedX", nullptr},
      {"an integer", L"UpdatedX", PzResBuf::newRb(90, std::int32_t(3))},
      {"a point", L"UpdatedY", PzResBuf::newRb(10, PzGePoint3d(3.0, 3.0, 0.0))},
      {"another connection", L"X", PzResBuf::newRb(40, 3.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    EXPECT_FALSE(parameter->setPropertyValue(c.connection, c.value.get()));
    EXPECT_EQ(parameter->updatedPoint(), kDefinition);
  }
  // Reading applies the same limit as setting: the current coordinate is not offered as a
  // property.
  EXPECT_FALSE(makeParameter()->getPropertyValue(L"X"));
}

// ---------------------------------------------------------------------------
// The grip and its expressions

// A definition graph holding the parameter.
class PointParameterGrip : public PointParameter {
protected:
  // The graph starts with the parameter as its one node. The tests count nodes and work out later
  // ids from this state.
  void SetUp() override {
    parameter = makeParameter();
    parameterId = PzDbEvalGraphShadow(drawing.graph()).addNode(parameter.get());
    ASSERT_NE(parameterId, kNoGrip);
  }

  // Fetches a node of the definition graph as the given type. It is opened for writing because the
  // drag test also moves the grip it gets.
  template <class T> PzSmartPtr<T> node(unsigned nodeId) const {
    return PzSmartPtr<T>(PzDbEvalGraphShadow(drawing.graph()).getNode(nodeId, PzDb::kForWrite));
  }

  TestDefinitionGraph drawing;
  Parameter parameter;
  unsigned parameterId = 0;
};

// One call adds three nodes with consecutive ids: the grip, the expression for X and the
// expression for Y. If the parameter is node 1, they are nodes 2, 3 and 4.
TEST_F(PointParameterGrip, AddGripBuildsTheGripItsExpressionsAndTheirEdges) {
  const unsigned gripId = parameter->addGrip(PzDbBlockParameter::kBaseComponent);
  ASSERT_EQ(gripId, parameterId + 1);
  EXPECT_EQ(parameter->getGripId(), gripId);

  PzSmartPtr<PzDbBlockXYGrip> grip = node<PzDbBlockXYGrip>(gripId);
  ASSERT_TRUE(grip);
  EXPECT_EQ(grip->location(), kDefinition);
  // Placed only when the parameter moves its grip.
  EXPECT_EQ(grip->displayLocation(), PzGePoint3d::kOrigin);
  // The grip records the ids of its two expressions, X first. Exchanging them would swap the axes.
  EXPECT_EQ(grip->getNodeId1(), gripId + 1);
  EXPECT_EQ(grip->getNodeId2(), gripId + 2);
  const wchar_t* const outputs[] = {L"UpdatedX", L"UpdatedY"};
  for (int i = 0; i < 2; ++i) {
    PzSmartPtr<PzDbBlockGripExpr> expression = node<PzDbBlockGripExpr>(gripId + 1 + i);
    ASSERT_TRUE(expression);
    PzDbConnectionPoint record;
    // Each expression reads one updated coordinate of the parameter. The record's own name is the
    // same for both, so the source name is what tells X from Y.
    expression->getMessage(record, 0);
    EXPECT_EQ(record.nodeId, parameterId);
    EXPECT_EQ(record.sourceName.str(), outputs[i]);
    EXPECT_EQ(record.name.str(), L"DeltaX");
  }
  const auto& impl = *implOf<PzDbBlockPointParameterImpl>(parameter.get());
  // The opposite direction: the parameter reads the displacement of its grip, one axis per
  // property info. A drag reaches the updated point through these records.
  EXPECT_EQ(propertyRecordsOf(impl.xPropertyInfo), (PropertyRecords{{gripId, L"DisplacementX"}}));
  EXPECT_EQ(propertyRecordsOf(impl.yPropertyInfo), (PropertyRecords{{gripId, L"DisplacementY"}}));

  // With parameter 1 and grip 2 the edges are 2>1, 1>3 and 1>4. The grip is evaluated before the
  // parameter and the expressions after it. No edge leads from the expressions back to the grip,
  // which knows them by node id, so the graph has no cycle.
  const std::string p = std::to_string(parameterId);
  const std::string g = std::to_string(gripId);
  EXPECT_EQ(
      edgeSummary(drawing.impl()),
      (std::vector<std::string>{g + ">" + p + " x1", p + ">" + std::to_string(gripId + 1) + " x1",
                                p + ">" + std::to_string(gripId + 2) + " x1"}));
  EXPECT_EQ(edgeTableFault(drawing.impl()), "");
  EXPECT_EQ(grip->getAssociatedParameter(PzDb::kForRead).get(), parameter.get());
}

TEST_F(PointParameterGrip, AddGripOfAnotherComponentOrASecondTimeBuildsNothing) {
  // A point parameter has a grip for its base component only. The request for another one must be
  // refused before any node is added, which the node count confirms.
  EXPECT_EQ(parameter->addGrip(PzDbBlockParameter::kEndComponent), kNoGrip);
  EXPECT_EQ(drawing.impl().table.nodes().length(), 1);
  const unsigned gripId = parameter->addGrip(PzDbBlockParameter::kBaseComponent);
  // A second call answers the grip the parameter has: no orphaned grip.
  EXPECT_EQ(parameter->addGrip(PzDbBlockParameter::kBaseComponent), gripId);
  // The parameter plus the three nodes of one grip. The repeated call must leave both counts
  // unchanged.
  EXPECT_EQ(drawing.impl().table.nodes().length(), 4);
  EXPECT_EQ(drawing.impl().table.edges().length(), 3);
  // A grip id naming no grip is replaced by a new grip.
  parameter->setGripId(parameterId);
  // The ids gripId to gripId + 2 are taken, so the new grip gets the next one. The earlier grip
  // and its expressions stay in the graph, which gives 4 + 3 = 7 nodes.
  EXPECT_EQ(parameter->addGrip(PzDbBlockParameter::kBaseComponent), gripId + 3);
  EXPECT_EQ(drawing.impl().table.nodes().length(), 7);
}

// The grip and its expressions need a graph to live in. Without one the call must also leave the
// grip id at 0, so that the parameter does not refer to a node that was never made.
TEST_F(PointParameter, AddGripOutsideAGraphBuildsNothing) {
  Parameter parameter = makeParameter();
  EXPECT_EQ(parameter->addGrip(PzDbBlockParameter::kBaseComponent), kNoGrip);
  EXPECT_EQ(parameter->getGripId(), 0u);
}

TEST_F(PointParameterGrip, DragOfTheGripMovesTheUpdatedPoint) {
  const unsigned gripId = parameter->addGrip(PzDbBlockParameter::kBaseComponent);
  // Places the new grip, whose display starts at the origin, on the parameter's point. The drag is
  // measured from the displayed location, so this has to happen before the grip is moved.
  parameter->updateConnections();
  PzSmartPtr<PzDbBlockXYGrip> grip = node<PzDbBlockXYGrip>(gripId);
  ASSERT_EQ(grip->displayLocation(), kDefinition);
  // The displacement is the updated location minus the displayed one: (3, 1) - (1, 2) = (2, -1).
  // Evaluation adds it to the updated point.
  grip->setUpdatedLocation(kDefinition + PzGeVector3d(2.0, -1.0, 0.0));
  ASSERT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
  EXPECT_EQ(parameter->updatedPoint(), PzGePoint3d(3.0, 1.0, 0.0));
  // The display catches up with the drag, which brings the displacement back to zero. That is why
  // the second evaluation below finds nothing to add.
  EXPECT_EQ(grip->displayLocation(), grip->updatedLocation());
  // The parameter was evaluated directly and no evaluation end followed, so the current x is still
  // 1 and the delta is 3 - 1 = 2.
  EXPECT_EQ(parameter->getConnectionValue(L"XDelta")->getDouble(), 2.0);
  // The drag is consumed: a second evaluation moves nothing.
  ASSERT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
  EXPECT_EQ(parameter->updatedPoint(), PzGePoint3d(3.0, 1.0, 0.0));
}

TEST_F(PointParameterGrip, DragInAWorkingCopyLeavesTheDefinition) {
  const unsigned gripId = parameter->addGrip(PzDbBlockParameter::kBaseComponent);
  PzSmartPtr<PzDbEvalGraph> copy(drawing.graph()->clone());
  ASSERT_TRUE(copy);
  PzDbEvalGraphShadow shadow(copy.get());
  auto copied = PzSmartPtr<PzDbBlockPointParameter>(shadow.getNode(parameterId, PzDb::kForWrite));
  auto copiedGrip = PzSmartPtr<PzDbBlockXYGrip>(shadow.getNode(gripId, PzDb::kForWrite));
  ASSERT_TRUE(copied && copiedGrip);
  // The drag is given relative to the displayed location, wherever that is. The grip was not
  // placed beforehand, and the displacement is still (0.5, 0.5).
  copiedGrip->setUpdatedLocation(copiedGrip->displayLocation() + PzGeVector3d(0.5, 0.5, 0.0));
  // Names the grip as the node the evaluation starts from. Its edge then brings in the parameter
  // and, after that, the expressions.
  const PzArray<unsigned> dragged{gripId};
  ASSERT_EQ(copy->evaluate(nullptr, &dragged), Pzen::eOk);
  // The current point has moved as well, unlike in the direct evaluation above, because a run of
  // the whole graph ends by committing the updated point.
  EXPECT_EQ(copied->point(), PzGePoint3d(1.5, 2.5, 0.0));
  EXPECT_EQ(parameter->updatedPoint(), kDefinition);
  // The copied expressions keep the node ids of the copied table.
  for (unsigned id : {gripId + 1, gripId + 2}) {
    PzSmartPtr<PzDbEvalExpr> expression = shadow.getNode(id, PzDb::kForRead);
    ASSERT_TRUE(expression);
    EXPECT_EQ(expression->nodeId(), id);
  }
}

TEST_F(PointParameterGrip, GripIdOfANodeThatIsNoGripFailsTheEvaluation) {
  // Points the parameter at itself, a node that exists but is of the wrong class. This is treated
  // as an error, while an id without a node is taken as having no grip.
  parameter->setGripId(parameterId);
  EXPECT_EQ(thrownStatus([&] { (void)parameter->evaluate(nullptr); }), Pzen::eNotThatKindOfClass);
  // Through the graph the evaluation fails and the point stays.
  const PzArray<unsigned> evaluated{parameterId};
  // The exception does not leave the graph's evaluation: the caller gets a failing status instead.
  // The exact status is left open here, and the updated point must be untouched.
  EXPECT_NE(drawing.graph()->evaluate(nullptr, &evaluated), Pzen::eOk);
  EXPECT_EQ(parameter->updatedPoint(), kDefinition);
  // A grip id the graph does not hold moves nothing.
  parameter->setGripId(99);
  EXPECT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
  EXPECT_EQ(parameter->updatedPoint(), kDefinition);
}

// ---------------------------------------------------------------------------
// Instance data and filing

TEST_F(PointParameter, KeepsItsUpdatedPointPerReference) {
  // Each block reference can hold its own position, so the parameter reports that it has instance
  // data. Only the updated point is moved before saving, which shows that it is the one saved.
  Parameter parameter = makeParameter();
  EXPECT_TRUE(parameter->hasInstanceData());
  parameter->setUpdatedPoint(PzGePoint3d(4.0, 5.0, 0.0));
  PzSmartPtr<PzResBuf> chain = parameter->saveInstanceData();
  RbItems expected = rbItems(instanceDataHeader(L"AcDbBlockPointParameter").get());
  expected.emplace_back(10, PzGePoint3d(4.0, 5.0, 0.0));
  EXPECT_EQ(rbItems(chain.get()), expected);
  Parameter loaded = makeParameter();
  // With false for keeping the definition's values, the loaded point becomes the current point
  // too.
  ASSERT_TRUE(loaded->loadInstanceData(throughCopyFiler(chain.get()).get(), false));
  EXPECT_EQ(loaded->updatedPoint(), PzGePoint3d(4.0, 5.0, 0.0));
  EXPECT_EQ(loaded->point(), PzGePoint3d(4.0, 5.0, 0.0));
}

// Compares the fields this class files itself, plus the definition point from the one-point part.
// The latter shows whether that earlier part was read, even when the last section was refused.
void expectSameSection(const PzDbBlockPointParameter* read,
                       const PzDbBlockPointParameter* expected) {
  EXPECT_EQ(read->positionName(), expected->positionName());
  EXPECT_EQ(read->positionDescription(), expected->positionDescription());
  EXPECT_EQ(read->definitionLabelPoint(), expected->definitionLabelPoint());
  EXPECT_EQ(read->definitionPoint(), expected->definitionPoint());
}

TEST_F(PointParameter, DwgDataFollowTheOnePointPart) {
  Parameter written = makeParameter();
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  ASSERT_EQ(written->dwgOutFields(&filer), Pzen::eOk);
  // Holds the data up to the end of the one-point part alone, written by naming the base's method
  // explicitly. Comparing it with the full data shows where the last section begins, which
  // cutsInsideLastSection needs to place its cuts.
  PzDbMemoryDwgFiler onePoint(PzDb::kCopyFiler);
  ASSERT_EQ(written->PzDbBlock1PtParameter::dwgOutFields(&onePoint), Pzen::eOk);
  // Writing leaves the filer at its end, so it has to go back to the start before the reads.
  filer.rewind();
  // A scratch parameter takes the parts before the section.
  ASSERT_EQ(makeParameter()->PzDbBlock1PtParameter::dwgInFields(&filer), Pzen::eOk);
  EXPECT_EQ(filer.rdString().str(), L"Position");
  EXPECT_EQ(filer.rdString().str(), L"Where it stands");
  EXPECT_EQ(filer.rdPoint3d(), PzGePoint3d(1.0, 3.0, 0.0));
  EXPECT_TRUE(filer.atEnd());

  filer.rewind();
  // A bare parameter without names or points, so that the values compared below have to come from
  // the data.
  Parameter read = pzMakeCounted<PzDbBlockPointParameter>();
  ASSERT_EQ(read->dwgInFields(&filer), Pzen::eOk);
  expectSameSection(read.get(), written.get());

  // Every cut inside the section leaves the parameter's section as it was.
  for (const std::vector<std::uint8_t>& shortened : cutsInsideLastSection(filer, onePoint)) {
    SCOPED_TRACE(shortened.size());
    PzDbMemoryDwgFiler cut = PzDbMemoryDwgFiler::fromBytes(shortened, PzDb::kCopyFiler);
    Parameter reading = pzMakeCounted<PzDbBlockPointParameter>();
    // A cut loses part of this section's data, and the reader must report it instead of keeping
    // the strings it had already read.
    EXPECT_EQ(reading->dwgInFields(&cut), Pzen::eFilerError);
    // The one-point part before it read whole.
    Parameter fresh = pzMakeCounted<PzDbBlockPointParameter>();
    fresh->setDefinitionPoint(kDefinition);
    expectSameSection(reading.get(), fresh.get());
  }
}

// The name, the description and the label point as the section writes them. The definition point
// is absent because the one-point section ahead of it carries it.
const char* const kSection = "100\nAcDbBlockPointParameter\n303\nPosition\n304\nWhere it stands\n"
                             "1011\n1\n1021\n3\n1031\n0\n";

TEST_F(PointParameter, DxfSectionAndItsReader) {
  Parameter written = makeParameter();
  // The text of the parts ahead of this section. It serves twice: as the expected start of the
  // written text and as a valid lead-in for each section given to the reader.
  const std::string before = dxfTextAs<PzDbBlock1PtParameter>(written.get());
  EXPECT_EQ(dxfTextOf(written.get()), before + kSection);
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    bool read;
  };
  // The last case holds a good name ahead of a coordinate that is no number. The name must not be
  // kept, since a section is taken as a whole or not at all.
  const Case cases[] = {
      {"as written", kSection, Pzen::eOk, true},
      {"reordered, other codes skipped",
       "100\nAcDbBlockPointParameter\n1011\n1\n1021\n3\n1031\n0\n40\n2\n304\nWhere it stands\n"
       "303\nPosition\n",
       Pzen::eOk, true},
      {"no marker", "303\nPosition\n", Pzen::eBadDxfData, false},
      {"a bad point", "100\nAcDbBlockPointParameter\n303\nPosition\n1011\nx\n", Pzen::eBadDxfData,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter read = pzMakeCounted<PzDbBlockPointParameter>();
    PzDbAsciiDxfFiler reader(before + c.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    Parameter fresh = pzMakeCounted<PzDbBlockPointParameter>();
    // Even after a refusal the definition point has been read, because the one-point section ahead
    // was complete. The expected parameter therefore has that point and is otherwise as newly
    // made.
    fresh->setDefinitionPoint(kDefinition);
    expectSameSection(read.get(), c.read ? written.get() : fresh.get());
  }
}

} // namespace
