// The one-point parameter base, through a parameter class that adds
// nothing to it: the outputs after moves, mirrors and chained moves, the
// grip that follows the updated point in a definition graph and in a
// working copy, instance data, and the DWG and DXF data with every reader
// status.
#include "parameters/one_point_parameter.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "parameters/grips.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "references/class_registration.h"
#include "support/dxf_text.h"
#include "support/module/dwg_filing.h"
#include "support/module/dxf_section_reads.h"
#include "support/module/element_filing.h"
#include "support/module/graph_fixture.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Minimal concrete class over the base under test. It brings no fields, outputs or filing of its
// own, so what the tests below observe comes from PzDbBlock1PtParameter and its implementation
// object.
class PzDbTestOnePointParameter : public PzDbBlock1PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbTestOnePointParameter)
public:
  // The implementation object is the base's own type, which is why the tests can reach its fields
  // with implOf<PzDbBlock1PtParameterImpl>.
  PzDbTestOnePointParameter() : PzDbBlock1PtParameter(new PzDbBlock1PtParameterImpl) {}
};

// The class name given here is also the one that the instance data header must carry. A chain
// headed by another class name is refused, as InstanceDataWithoutItsPointIsRefused shows.
PZDYN_DEFINE_MEMBERS(PzDbTestOnePointParameter, L"AcDbTestOnePointParameter",
                     &PzDbBlock1PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"TESTONEPOINTPARAMETER", &pzdyn::pseudoConstructor<PzDbTestOnePointParameter>)

using Parameter = PzSmartPtr<PzDbTestOnePointParameter>;

// Three different nonzero coordinates, so that a swapped or dropped coordinate shows up in a
// comparison.
const PzGePoint3d kDefinition(1.0, 2.0, 3.0);
// The plane through the origin with its normal along X. Mirroring at it negates x and keeps the
// rest: (1, 2, 3) becomes (-1, 2, 3).
const PzGePlane kYZPlane(PzGePoint3d::kOrigin, PzGeVector3d::kXAxis);

class OnePointParameter : public ::testing::Test {
protected:
  // The module's classes come first because the test class names PzDbBlock1PtParameter::desc as
  // its parent. TearDownTestSuite undoes the two steps in the opposite order, so the child class
  // goes before its parent.
  static void SetUpTestSuite() {
    pzdyn::registerModuleClasses();
    PzDbTestOnePointParameter::rxInit();
  }
  static void TearDownTestSuite() {
    PzDbTestOnePointParameter::rxUninit();
    pzdyn::deleteModuleClasses();
  }

  /// A parameter drawn at kDefinition, evaluated there.
  static Parameter makeParameter() {
    // With the definition, current and updated points equal, nothing is pending and both deltas
    // are 0. Tests that need a pending move set one of the points afterwards.
    Parameter parameter = pzMakeCounted<PzDbTestOnePointParameter>();
    parameter->setDefinitionPoint(kDefinition);
    parameter->setPoint(kDefinition);
    parameter->setUpdatedPoint(kDefinition);
    return parameter;
  }

  /// A parameter with every field set: a move pending, a grip, both
  /// property infos, chained actions and hidden properties.
  static Parameter filledParameter() {
    // The three points are kept different, (1, 2, 3), (4, 5, 6) and (7, 8, 9), so that a filer
    // that exchanges two of them fails the comparison. The updated point differs from the current
    // one, which is what makes the move pending.
    Parameter parameter = makeParameter();
    parameter->setPoint(PzGePoint3d(4.0, 5.0, 6.0));
    parameter->setUpdatedPoint(PzGePoint3d(7.0, 8.0, 9.0));
    parameter->setGripId(7);
    parameter->setChainActions(true);
    parameter->setShowProperties(false);
    // Index 0 addresses the X property and index 1 the Y property. One gets a single record and
    // the other two, so a reader that mixes up the two counts is noticed.
    parameter->setPropertyInfo(propertyInfoOf({{5, L"UpdatedX"}}), 0);
    parameter->setPropertyInfo(propertyInfoOf({{6, L"UpdatedY"}, {8, L"X"}}), 1);
    return parameter;
  }

  /// Every field of the one-point section equals those of `expected`.
  static void expectSameFields(const PzDbTestOnePointParameter* read,
                               const PzDbTestOnePointParameter* expected) {
    // Covers the one-point section alone. The flags for chained actions and shown properties are
    // filed with the parameter part ahead of it, so the DWG round trip checks those two
    // separately.
    EXPECT_EQ(read->definitionPoint(), expected->definitionPoint());
    EXPECT_EQ(read->point(), expected->point());
    EXPECT_EQ(read->updatedPoint(), expected->updatedPoint());
    EXPECT_EQ(read->getGripId(), expected->getGripId());
    EXPECT_EQ(propertyRecordsOf(implOf<PzDbBlock1PtParameterImpl>(read)->xPropertyInfo),
              propertyRecordsOf(implOf<PzDbBlock1PtParameterImpl>(expected)->xPropertyInfo));
    EXPECT_EQ(propertyRecordsOf(implOf<PzDbBlock1PtParameterImpl>(read)->yPropertyInfo),
              propertyRecordsOf(implOf<PzDbBlock1PtParameterImpl>(expected)->yPropertyInfo));
  }

  // Reads one output as a number. If the output is missing, the failure is recorded and -1.0 is
  // returned so that the caller's loop goes on without touching a null pointer. The value -1 can
  // also be a genuine result, as for the mirrored X, so the recorded failure is what counts.
  static double output(const PzDbBlock1PtParameter* parameter, const wchar_t* name) {
    PzSmartPtr<PzResBuf> value = parameter->getConnectionValue(PzString(name));
    EXPECT_TRUE(value) << PzString(name).toUtf8();
    if (!value)
      return -1.0;
    // Group code 40 marks a real number, which has to hold before getDouble() is meaningful.
    EXPECT_EQ(value->restype(), 40);
    return value->getDouble();
  }
};

// ---------------------------------------------------------------------------
// Outputs, transforms and the evaluation's end

TEST_F(OnePointParameter, ListsItsOutputsInOrder) {
  Parameter parameter = makeParameter();
  PzArray<PzString> names;
  ASSERT_EQ(parameter->getConnectionNames(names), Pzen::eOk);
  // The names are copied into standard strings so that one comparison checks content, count and
  // order together, and prints the whole list when it fails.
  std::vector<std::wstring> listed;
  for (const PzString& name : names)
    listed.push_back(name.str());
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"X", L"Y", L"UpdatedX", L"UpdatedY", L"XDelta",
                                               L"YDelta"}));
  EXPECT_FALSE(parameter->getConnectionValue(PzString(L"Z")));
  EXPECT_FALSE(parameter->getConnectionValue(PzString(L"Distance")));
}

// Chaining decides what a transform does to the current point. Without it both points move, so X
// equals UpdatedX and the deltas are 0. With it the current point stays until the evaluation ends:
// after a move by (3, 4, 5), X is 1, UpdatedX is 4 and XDelta is 4 - 1 = 3. The chained mirror
// gives -1 - 1 = -2.
TEST_F(OnePointParameter, OutputsAfterMovesMirrorsAndChainedMoves) {
  struct Case {
    const char* name;
    PzGeMatrix3d matrix;
    bool chainActions;
    // X, Y, UpdatedX, UpdatedY, XDelta, YDelta
    double values[6];
  };
  const Case cases[] = {
      {"moved", PzGeMatrix3d::translation({3.0, 4.0, 5.0}), false, {4, 6, 4, 6, 0, 0}},
      {"moved, chained", PzGeMatrix3d::translation({3.0, 4.0, 5.0}), true, {1, 2, 4, 6, 3, 4}},
      {"mirrored", PzGeMatrix3d::mirroring(kYZPlane), false, {-1, 2, -1, 2, 0, 0}},
      {"mirrored, chained", PzGeMatrix3d::mirroring(kYZPlane), true, {1, 2, -1, 2, -2, 0}},
  };
  // The spelling varies on purpose: outputs are found without regard to case. The order has to
  // match the order of the numbers in Case::values, because both are read with the same index.
  const wchar_t* const names[] = {L"x", L"Y", L"UPDATEDX", L"updatedY", L"XDelta", L"ydelta"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    parameter->setChainActions(c.chainActions);
    ASSERT_EQ(parameter->transformBy(c.matrix), Pzen::eOk);
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(PzString(names[i]).toUtf8());
      EXPECT_EQ(output(parameter.get(), names[i]), c.values[i]);
    }
    // A change is pending exactly when the current point stayed behind, which in these cases
    // happens only with chained actions.
    EXPECT_EQ(implOf<PzDbBlock1PtParameterImpl>(parameter.get())->hasPendingChange(),
              c.chainActions);
    // The definition point never moves with the parameter.
    EXPECT_EQ(parameter->definitionPoint(), kDefinition);
  }
}

// The updated point is a proposal until graphEvalEnd copies it into the current point. The abort
// comes first to show that it neither commits the proposal nor discards it: the following end
// still finds (5, 6, 7) and commits it.
TEST_F(OnePointParameter, EvaluationEndCommitsTheUpdatedPoint) {
  Parameter parameter = makeParameter();
  parameter->setUpdatedPoint(PzGePoint3d(5.0, 6.0, 7.0));
  EXPECT_TRUE(implOf<PzDbBlock1PtParameterImpl>(parameter.get())->hasPendingChange());
  parameter->graphEvalAbort(false);
  EXPECT_EQ(parameter->point(), kDefinition);
  parameter->graphEvalEnd(true);
  EXPECT_EQ(parameter->point(), PzGePoint3d(5.0, 6.0, 7.0));
  // Both points are equal again after the commit, so there is nothing left to apply.
  EXPECT_FALSE(implOf<PzDbBlock1PtParameterImpl>(parameter.get())->hasPendingChange());
  // A difference within the geometric tolerance is no pending change.
  parameter->setUpdatedPoint(PzGePoint3d(5.0, 6.0, 7.0 + 1e-12));
  EXPECT_FALSE(implOf<PzDbBlock1PtParameterImpl>(parameter.get())->hasPendingChange());
}

TEST_F(OnePointParameter, StretchPointIsTheUpdatedPointAndAnyIndexesTranslate) {
  // No index, the one valid index, and two indexes of which neither is 0. The offset is applied
  // once whatever the list holds: two indexes do not move the point twice. From (1, 2, 3) the
  // result is (2, 1, 3.5) in each case.
  const PzArray<int> indexLists[] = {PzArray<int>(), PzArray<int>{0}, PzArray<int>{3, 1}};
  for (const PzArray<int>& indices : indexLists) {
    SCOPED_TRACE(indices.length());
    // A new parameter for each list, since the moves would otherwise add up.
    Parameter parameter = makeParameter();
    parameter->moveStretchPointsAt(indices, PzGeVector3d(1.0, -1.0, 0.5));
    EXPECT_EQ(parameter->updatedPoint(), PzGePoint3d(2.0, 1.0, 3.5));
    // Actions are not chained here, so the current point follows the updated one at once.
    EXPECT_EQ(parameter->point(), PzGePoint3d(2.0, 1.0, 3.5));
    PzArray<PzGePoint3d> points;
    parameter->getStretchPoints(points);
    ASSERT_EQ(points.length(), 1);
    EXPECT_EQ(points[0], PzGePoint3d(2.0, 1.0, 3.5));
  }
}

TEST_F(OnePointParameter, SetPropertyInfoReplacesTheRecordOfItsIndexOnly) {
  struct Case {
    const char* name;
    int index;
    bool x;
    bool y;
  };
  // Indexes 0 and 1 are the two properties. The values just outside that range, 2 and -1, must be
  // ignored without writing to either record list.
  const Case cases[] = {{"X", 0, true, false},
                        {"Y", 1, false, true},
                        {"2", 2, false, false},
                        {"-1", -1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    PzDbBlockParameter::PropertyInfo info = propertyInfoOf({{4, L"UpdatedX"}});
    // Gives the source record a name of its own to show that it is dropped in the copy. The loop
    // at the end of the test looks at the X records, so it has a record to check for index 0 and
    // none for the other indexes.
    info.connections[0].name = L"named";
    parameter->setPropertyInfo(info, c.index);
    const PropertyRecords copied{{4, L"UpdatedX"}};
    EXPECT_EQ(propertyRecordsOf(implOf<PzDbBlock1PtParameterImpl>(parameter.get())->xPropertyInfo),
              c.x ? copied : PropertyRecords{});
    EXPECT_EQ(propertyRecordsOf(implOf<PzDbBlock1PtParameterImpl>(parameter.get())->yPropertyInfo),
              c.y ? copied : PropertyRecords{});
    // Only node ids and source names are copied.
    for (const PzDbConnectionPoint& record :
         implOf<PzDbBlock1PtParameterImpl>(parameter.get())->xPropertyInfo.connections)
      EXPECT_TRUE(record.name.isEmpty());
  }
}

TEST_F(OnePointParameter, AccessorsCheckAccess) {
  PzDbDatabase database;
  PzDbObjectId id;
  {
    // The inner block ends this pointer's hold on the object before it is opened again for
    // reading. Only the id is carried out of it.
    Parameter parameter = makeParameter();
    ASSERT_EQ(database.addPzDbObject(id, parameter.get()), Pzen::eOk);
  }
  PzSmartPtr<PzDbTestOnePointParameter> reading =
      pzdbSafeOpen<PzDbTestOnePointParameter>(id, PzDb::kForRead);
  EXPECT_EQ(reading->definitionPoint(), kDefinition);
  EXPECT_EQ(reading->getGripId(), 0u);
  // Each setter has to check for write access before it stores anything. The object is open for
  // reading, so every call must throw, and the current point read afterwards must still be the one
  // it was drawn with.
  const std::function<void()> setters[] = {
      [&] { reading->setDefinitionPoint(PzGePoint3d::kOrigin); },
      [&] { reading->setPoint(PzGePoint3d::kOrigin); },
      [&] { reading->setUpdatedPoint(PzGePoint3d::kOrigin); },
      [&] { reading->setGripId(3); },
      [&] { reading->setPropertyInfo(PzDbBlockParameter::PropertyInfo(), 0); },
  };
  for (const auto& setter : setters)
    EXPECT_EQ(thrownStatus(setter), Pzen::eNotOpenForWrite);
  EXPECT_EQ(reading->point(), kDefinition);
  // Releases the read opening so that the object can be opened and closed by hand below.
  reading = nullptr;
  // Closed: the getters refuse too.
  PzDbObject* closed = nullptr;
  // Opened through a plain pointer because close() then leaves the pointer in hand while the
  // database keeps the object. That is the state in which the getters have to refuse.
  ASSERT_EQ(pzdbOpenObject(closed, id, PzDb::kForRead), Pzen::eOk);
  ASSERT_EQ(closed->close(), Pzen::eOk);
  auto* parameter = static_cast<PzDbTestOnePointParameter*>(closed);
  EXPECT_EQ(thrownStatus([&] { (void)parameter->point(); }), Pzen::eNotOpenForRead);
  EXPECT_EQ(thrownStatus([&] { (void)parameter->getGripId(); }), Pzen::eNotOpenForRead);
}

// ---------------------------------------------------------------------------
// The grip follows the updated point

// A definition graph holding the parameter and an XY grip drawn at an
// offset from the definition point, the grip's edge leading to the
// parameter.
class OnePointParameterGrip : public OnePointParameter {
protected:
  // Node ids exist only after addNode, so the nodes are added before the edges that join them and
  // before the parameter is told its grip. Both grips have an edge to the parameter, so the edge
  // alone cannot tell which one belongs to it: the grip id set last decides.
  void SetUp() override {
    parameter = makeParameter();
    grip = pzMakeCounted<PzDbBlockXYGrip>();
    grip->setDefinitionPoint(kDefinition + kGripOffset);
    other = pzMakeCounted<PzDbBlockXYGrip>();
    other->setDefinitionPoint(kOtherGrip);
    PzDbEvalGraphShadow shadow(drawing.graph());
    gripId = shadow.addNode(grip.get());
    parameterId = shadow.addNode(parameter.get());
    otherId = shadow.addNode(other.get());
    ASSERT_EQ(drawing.graph()->addEdge(gripId, parameterId), Pzen::eOk);
    ASSERT_EQ(drawing.graph()->addEdge(otherId, parameterId), Pzen::eOk);
    parameter->setGripId(gripId);
  }

  // Puts the grip at (1.5, 1, 3), off the definition point. A grip that was simply placed on the
  // updated point would lose this offset and fail the tests.
  const PzGeVector3d kGripOffset{0.5, -1.0, 0.0};
  const PzGePoint3d kOtherGrip{9.0, 9.0, 9.0};
  TestDefinitionGraph drawing;
  Parameter parameter;
  PzSmartPtr<PzDbBlockXYGrip> grip;
  PzSmartPtr<PzDbBlockXYGrip> other;
  unsigned gripId = 0;
  unsigned parameterId = 0;
  unsigned otherId = 0;
};

// The actions are chained so that the current point stays at (1, 2, 3) while the updated point
// goes to (3, 5, 3). The grip must then stand at (3.5, 4, 3), which shows that it follows the
// updated point and not the current one.
TEST_F(OnePointParameterGrip, GripKeepsItsDrawnOffsetFromTheUpdatedPoint) {
  parameter->setChainActions(true);
  ASSERT_EQ(parameter->transformBy(PzGeMatrix3d::translation({2.0, 3.0, 0.0})), Pzen::eOk);
  const PzGePoint3d expected = PzGePoint3d(3.0, 5.0, 3.0) + kGripOffset;
  EXPECT_EQ(grip->displayLocation(), expected);
  EXPECT_EQ(grip->updatedLocation(), expected);
  // The drawn location is the reference for the offset and does not move with the display. If it
  // did, the next move would measure the offset from a shifted place.
  EXPECT_EQ(grip->location(), kDefinition + kGripOffset);
  // The other grip of the graph is not the parameter's.
  EXPECT_EQ(other->displayLocation(), kOtherGrip);
  EXPECT_EQ(parameter->getAssociatedGrip(PzDb::kForRead).get(), grip.get());
}

TEST_F(OnePointParameterGrip, GripFollowsInAWorkingCopy) {
  // The copy keeps the node ids of the definition graph, so the ids recorded in SetUp find the
  // copied parameter and the copied grip.
  PzSmartPtr<PzDbEvalGraph> copy(drawing.graph()->clone());
  ASSERT_TRUE(copy);
  PzDbEvalGraphShadow shadow(copy.get());
  auto copied = PzSmartPtr<PzDbTestOnePointParameter>(shadow.getNode(parameterId, PzDb::kForWrite));
  auto copiedGrip = PzSmartPtr<PzDbBlockXYGrip>(shadow.getNode(gripId, PzDb::kForWrite));
  ASSERT_TRUE(copied);
  ASSERT_TRUE(copiedGrip);
  // Moves along Z alone: the updated point becomes (1, 2, 0) and the grip (1.5, 1, 0).
  copied->moveStretchPointsAt(PzArray<int>(), PzGeVector3d(0.0, 0.0, -3.0));
  EXPECT_EQ(copiedGrip->displayLocation(), PzGePoint3d(1.0, 2.0, 0.0) + kGripOffset);
  // The grip id is looked up in the graph that holds the parameter, so the copied parameter finds
  // the copied grip and not the definition's.
  EXPECT_EQ(copied->getAssociatedGrip(PzDb::kForRead).get(), copiedGrip.get());
  // The definition's grip stays.
  EXPECT_EQ(grip->displayLocation(), kDefinition + kGripOffset);
}

TEST_F(OnePointParameterGrip, GripIdThatNamesNoGripMovesNothing) {
  struct Case {
    const char* name;
    unsigned gripId;
    bool ownNode; // the grip id names the parameter's own node
  };
  // A grip id of 0 stands for no grip. In the second case the id field is not used, because
  // ownNode selects the parameter's own node id instead.
  const Case cases[] = {
      {"a node the graph does not hold", 99, false},
      {"a node that is no grip", 0, true},
      {"no grip", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parameter->setGripId(c.ownNode ? parameterId : c.gripId);
    // The same parameter is used throughout, so its moves add up over the cases. That does no
    // harm, as only the grips are compared. The transform itself must still succeed: a grip that
    // cannot be found is no error here.
    ASSERT_EQ(parameter->transformBy(PzGeMatrix3d::translation({1.0, 0.0, 0.0})), Pzen::eOk);
    EXPECT_EQ(grip->displayLocation(), kDefinition + kGripOffset);
    EXPECT_EQ(other->displayLocation(), kOtherGrip);
    EXPECT_FALSE(parameter->getAssociatedGrip(PzDb::kForRead));
  }
}

// Without a graph a grip id cannot be resolved, so updating the connections has to do nothing and
// the lookup gives null. The component is still found, because it needs only a match between the
// asked id and the stored one.
TEST_F(OnePointParameter, ParameterOutsideAGraphHasNoGrip) {
  Parameter parameter = makeParameter();
  parameter->setGripId(3);
  parameter->updateConnections();
  EXPECT_FALSE(parameter->getAssociatedGrip(PzDb::kForWrite));
  EXPECT_EQ(implOf<PzDbBlock1PtParameterImpl>(parameter.get())->getComponentForGrip(3),
            PzDbBlockParameter::kBaseComponent);
}

// ---------------------------------------------------------------------------
// Instance data

TEST_F(OnePointParameter, InstanceDataIsTheHeaderAndTheUpdatedPoint) {
  // The filled parameter has different current and updated points, which shows which of them is
  // saved: (7, 8, 9), the updated one, under group code 10 after the header.
  Parameter parameter = filledParameter();
  PzSmartPtr<PzResBuf> chain = parameter->saveInstanceData();
  RbItems expected = rbItems(instanceDataHeader(L"AcDbTestOnePointParameter").get());
  expected.emplace_back(10, PzGePoint3d(7.0, 8.0, 9.0));
  EXPECT_EQ(rbItems(chain.get()), expected);

  struct Case {
    const char* name;
    bool keepDefinitionValues;
    PzGePoint3d point;
  };
  // The updated point is restored in both cases. The flag decides about the current point: it
  // either takes the loaded value too or stays where the definition left it.
  const Case cases[] = {
      {"both points", false, {7.0, 8.0, 9.0}},
      {"current values kept", true, kDefinition},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter loaded = makeParameter();
    // As the drawing keeps it: through a copy filer.
    EXPECT_TRUE(
        loaded->loadInstanceData(throughCopyFiler(chain.get()).get(), c.keepDefinitionValues));
    EXPECT_EQ(loaded->updatedPoint(), PzGePoint3d(7.0, 8.0, 9.0));
    EXPECT_EQ(loaded->point(), c.point);
  }
}

TEST_F(OnePointParameter, InstanceDataWithoutItsPointIsRefused) {
  const PzGePoint3d moved(7.0, 8.0, 9.0);
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> chain;
  };
  // Each chain misses one requirement: the point is absent, has group code 11 in place of 10,
  // follows the header of another class, or there is no chain at all. The refusal must come before
  // any point is stored, so both stay at kDefinition.
  const Case cases[] = {
      {"header only", instanceDataHeader(L"AcDbTestOnePointParameter")},
      {"point of another group", pzdbBuildChain({instanceDataHeader(L"AcDbTestOnePointParameter"),
                                                 PzResBuf::newRb(11, moved)})},
      {"another class's header", pzdbBuildChain({instanceDataHeader(L"AcDbBlockPointParameter"),
                                                 PzResBuf::newRb(10, moved)})},
      {"no chain", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    EXPECT_FALSE(parameter->loadInstanceData(c.chain.get(), false));
    EXPECT_EQ(parameter->point(), kDefinition);
    EXPECT_EQ(parameter->updatedPoint(), kDefinition);
  }
}

// ---------------------------------------------------------------------------
// DWG data

TEST_F(OnePointParameter, DwgItemsAfterTheParameterPart) {
  Parameter parameter = filledParameter();
  // A copy filer, because the updated and current points at the end of the data are not written to
  // a drawing file.
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  ASSERT_EQ(parameter->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  skipElementPart(filer);
  EXPECT_FALSE(filer.rdBool()); // showProperties
  EXPECT_TRUE(filer.rdBool());  // chainActions
  EXPECT_EQ(filer.rdPoint3d(), kDefinition);
  // Each property info is a record count followed by that many pairs of node id and source name,
  // first X and then Y. Here that is one pair, then two.
  EXPECT_EQ(filer.rdInt32(), 1);
  EXPECT_EQ(filer.rdInt32(), 5);
  EXPECT_EQ(filer.rdString().str(), L"UpdatedX");
  EXPECT_EQ(filer.rdInt32(), 2);
  EXPECT_EQ(filer.rdInt32(), 6);
  EXPECT_EQ(filer.rdString().str(), L"UpdatedY");
  EXPECT_EQ(filer.rdInt32(), 8);
  EXPECT_EQ(filer.rdString().str(), L"X");
  EXPECT_EQ(filer.rdInt32(), 7);
  // The updated point comes before the current point. The two have the same type, so a reader that
  // exchanged them would fail on nothing but the values.
  EXPECT_EQ(filer.rdPoint3d(), PzGePoint3d(7.0, 8.0, 9.0));
  EXPECT_EQ(filer.rdPoint3d(), PzGePoint3d(4.0, 5.0, 6.0));
  EXPECT_TRUE(filer.atEnd());
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
}

TEST_F(OnePointParameter, DwgRoundTripCarriesThePointsExceptThroughTheDrawingFile) {
  struct Case {
    const char* name;
    PzDb::FilerType type;
    bool evaluatedState;
  };
  const Case cases[] = {
      {"drawing file", PzDb::kFileFiler, false},
      {"copy", PzDb::kCopyFiler, true},
      {"undo", PzDb::kUndoFiler, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter written = filledParameter();
    Parameter read = makeParameter();
    // Starts the target away from the written definition point, so that equality afterwards can
    // only come from the data read.
    read->setDefinitionPoint(PzGePoint3d(-1.0, -1.0, -1.0));
    expectDwgRoundTrip(written.get(), read.get(), c.type);
    // A drawing file carries neither the current nor the updated point, and the reader sets both
    // to the definition point. The expectation is adjusted to that after the round trip, since
    // doing it earlier would change what is written.
    if (!c.evaluatedState) {
      written->setPoint(kDefinition);
      written->setUpdatedPoint(kDefinition);
    }
    expectSameFields(read.get(), written.get());
    EXPECT_TRUE(read->chainActions());
    EXPECT_FALSE(read->showProperties());
  }
}

// A read that ends early must not leave a mixture of old and new values. The target is therefore
// compared with another new parameter, not with the filled one that was written.
TEST_F(OnePointParameter, DwgReadOfTruncatedDataChangesNothing) {
  // Every cut inside the section, whichever item it splits.
  expectCutSectionsRefused<PzDbBlockParameter>(
      filledParameter().get(), [&] { return makeParameter(); },
      [&](auto* read) { expectSameFields(read, makeParameter().get()); });
}

// ---------------------------------------------------------------------------
// DXF data

const char* const kFilledSection = "100\nAcDbBlock1PtParameter\n"
                                   "1010\n1\n1020\n2\n1030\n3\n"
                                   "93\n7\n"
                                   "170\n1\n91\n5\n301\nUpdatedX\n"
                                   "171\n2\n92\n6\n302\nUpdatedY\n92\n8\n302\nX\n";

// The text ends with the definition point, the grip id and the two property infos, each led by its
// count (170 and 171). The current and updated points do not appear in it, although the filled
// parameter has different values for them.
TEST_F(OnePointParameter, DxfSection) {
  Parameter parameter = filledParameter();
  EXPECT_EQ(dxfTextOf(parameter.get()),
            dxfTextAs<PzDbBlockParameter>(parameter.get()) + kFilledSection);
}

TEST_F(OnePointParameter, DxfReaderTakesItsItemsInAnyOrderAndCollapsesThePoints) {
  // The fields of filledParameter() that the section carries.
  auto filled = [](PzDbTestOnePointParameter* p) {
    p->setGripId(7);
    p->setPropertyInfo(propertyInfoOf({{5, L"UpdatedX"}}), 0);
    p->setPropertyInfo(propertyInfoOf({{6, L"UpdatedY"}, {8, L"X"}}), 1);
  };
  // For the readings that carry no field or are refused: the expectation starts from the same
  // parameter as the target and gets no field changes.
  auto unchanged = [](PzDbTestOnePointParameter*) {};
  // Groups may come in a different order as long as each count leads its own records, and codes
  // the section does not use, such as 40 and 300, are passed over. The class marker is required:
  // without it, or with another class's marker, the read ends with eBadDxfData. A marker alone is
  // a valid section and leaves the stored fields as they are.
  const DxfSectionRead<PzDbTestOnePointParameter> readings[] = {
      {"as written", kFilledSection, Pzen::eOk, filled},
      {"reordered, other codes skipped",
       "100\nAcDbBlock1PtParameter\n"
       "171\n2\n92\n6\n302\nUpdatedY\n92\n8\n302\nX\n"
       "40\n2.5\n93\n7\n"
       "170\n1\n91\n5\n301\nUpdatedX\n"
       "300\nnote\n1010\n1\n1020\n2\n1030\n3\n",
       Pzen::eOk, filled},
      {"marker only", "100\nAcDbBlock1PtParameter\n", Pzen::eOk, unchanged},
      {"no marker", "1010\n9\n1020\n9\n1030\n9\n93\n9\n", Pzen::eBadDxfData, unchanged},
      {"another marker", "100\nAcDbBlock2PtParameter\n93\n9\n", Pzen::eBadDxfData, unchanged},
  };
  expectDxfSectionReads<PzDbBlockParameter>(
      readings,
      [] {
        Parameter start = makeParameter();
        // A pending updated point tells the two outcomes apart: an accepted section brings it back
        // to the definition point (1, 2, 3), while a refused one leaves it at (5, 5, 5).
        start->setUpdatedPoint(PzGePoint3d(5.0, 5.0, 5.0));
        return start;
      },
      // A read that takes the section collapses the points onto the definition.
      [](PzDbTestOnePointParameter* p) {
        p->setPoint(p->definitionPoint());
        p->setUpdatedPoint(p->definitionPoint());
      },
      expectSameFields);
}

// The section under test is well formed here and the fault lies in the part ahead of it. The
// reader must return that part's status and leave its own fields alone.
TEST_F(OnePointParameter, DxfReaderPassesTheParameterSectionStatusOn) {
  expectBrokenBasePartRefused(kFilledSection, makeParameter, expectSameFields);
}

} // namespace
