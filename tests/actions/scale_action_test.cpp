// The scale action on a real drawing: a definition "PLATE" holding a
// circle, whose graph has a linear parameter from the origin to (10, 0)
// and a scale action driven by its scale that selects the circle and a
// second, chained linear parameter. A new distance evaluated from the
// parameter scales the circle of the reference's anonymous copy uniformly
// about the base point; the scale type picks the record the factor comes
// from; a zero factor is refused. Then the base point under the alternate
// evaluation, the scale type, and the DWG and DXF data; what the action
// shares with the rotate action is in action_bases_test.cpp.
#include "actions/scale_action.h"

#include "parameters/grip_expression.h"
#include "parameters/linear_parameter.h"
#include "pzbase/registry.h"
#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "references/dyn_block_reference.h"
#include "references/dyn_blocks_service.h"
#include "references/reference_property.h"
#include "support/dxf_text.h"
#include "support/geometry_expect.h"
#include "support/module/base_point_actions.h"
#include "support/module/block_nodes.h"
#include "support/module/dwg_filing.h"
#include "support/module/dynamic_block_drawing.h"
#include "support/module/element_filing.h"
#include "support/module/reference_edit.h"
#include "support/module/registered_classes.h"
#include "support/module/test_representation.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

namespace {

// Ten units from the origin, the same as the linear parameter's length, so a scale about the
// origin puts the centre at the new distance: 15 gives (15, 0, 0).
const PzGePoint3d kCircleCenter(10, 0, 0);

// Kept at file level because the service takes a plain function pointer, which can carry no state.
// It is read at each call, so a test may set it after the switch is built.
bool g_alternate = false;
bool alternateAnswer(PzDynBlocksSvr*) {
  return g_alternate;
}

// The module's service under its key for the test's lifetime, answering
// g_alternate; what was there before comes back.
class AlternateEvaluationSwitch {
public:
  AlternateEvaluationSwitch() {
    // kPzAttach takes over the reference that remove hands back, so the earlier service stays
    // alive in m_previous while the test's own sits under the key.
    m_previous = PzSmartPtr<PzRxObject>(pzrxSysRegistry()->remove(kDynBlocksServiceKey), kPzAttach);
    PzSmartPtr<PzDynBlocksSvrImpl> service = PzRxObjectImpl<PzDynBlocksSvrImpl>::createObject();
    service->setAlternateEvaluationCallback(&alternateAnswer);
    pzrxRelease(pzrxSysRegistry()->putAt(kDynBlocksServiceKey, service.get()));
  }
  ~AlternateEvaluationSwitch() {
    // The order matters: the test's service has to leave the key before the earlier one is put
    // back.
    g_alternate = false;
    pzrxRelease(pzrxSysRegistry()->remove(kDynBlocksServiceKey));
    if (m_previous)
      pzrxRelease(pzrxSysRegistry()->putAt(kDynBlocksServiceKey, m_previous.get()));
  }

private:
  // Null when nothing was registered under the key; the destructor then leaves the key empty.
  PzSmartPtr<PzRxObject> m_previous;
};

PzSmartPtr<PzDbBlockLinearParameter> linearParameter(const PzGePoint3d& base,
                                                     const PzGePoint3d& end) {
  return twoPointParameter<PzDbBlockLinearParameter>(base, end);
}

PzSmartPtr<PzResBuf> distanceValue(double distance) {
  return PzResBuf::newRb(40, distance);
}

// Tests change `parameter`, `chained` and `scale`, the nodes of the definition's graph, before
// they start an edit. Results are then read from the edit's working nodes and from the copies in
// the anonymous block.
class ScaledPlate : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    definitionId = drawing.addDefinition(L"PLATE");
    {
      // The inner scope ends the write access to the block record before the graph of the same
      // definition is opened for writing below.
      auto record = pzdbSafeOpen<PzDbBlockTableRecord>(definitionId, PzDb::kForWrite);
      ASSERT_EQ(
          record->appendPzDbEntity(
              circleId, pzMakeCounted<PzDbCircle>(kCircleCenter, PzGeVector3d::kZAxis, 1.0).get()),
          Pzen::eOk);
    }
    PzSmartPtr<PzDbEvalGraph> graph = drawing.graphOf(definitionId, PzDb::kForWrite);
    ASSERT_TRUE(graph);
    PzDbEvalGraphShadow shadow(graph.get());
    parameter = linearParameter(PzGePoint3d(0, 0, 0), PzGePoint3d(10, 0, 0));
    parameter->setName(L"Size");
    parameter->setDistanceName(L"Size");
    // The id exists only once the node is in the graph, so the parameter has to be added before
    // the action can be connected to it.
    parameterId = shadow.addNode(parameter.get());
    // Has no edge and is not selected here, so it plays no part until
    // AChainedParameterIsStretchedOrScaledAboutItsOwnBase adds it to the selection.
    chained = linearParameter(PzGePoint3d(10, 2, 0), PzGePoint3d(12, 2, 0));
    chainedId = shadow.addNode(chained.get());

    scale = pzMakeCounted<PzDbBlockScaleAction>();
    // Record 2 is the one read under kXY, the type a new action starts with, so tests that set no
    // type take their factor from here.
    connect(2, parameterId, L"Scale");
    scale->setSelectionSet(PzArray<PzDbObjectId>{circleId});
    scaleId = shadow.addNode(scale.get());
    // The connection only names where the factor is read; the edge is what lets an evaluation
    // started at the parameter go on to the action.
    ASSERT_EQ(graph->addEdge(parameterId, scaleId), Pzen::eOk);
  }

  // Records 0 and 1 give the base point's X and Y; 2, 3 and 4 give the factor for kXY, kX and kY.
  // A `nodeId` of 0 leaves the record unconnected.
  void connect(int index, unsigned nodeId, const wchar_t* output) {
    connectRecord(*scale, index, nodeId, output);
  }

  /// One edit of a new reference: the parameter's distance set to
  /// `distance`, evaluated from it.
  std::unique_ptr<ReferenceEdit> editTo(double distance, bool expectTaken = true) {
    // Every call adds a reference of its own, so cases in a loop do not build on each other's
    // result. The caller must keep the returned edit for as long as it uses nodes taken from it.
    auto edit = std::make_unique<ReferenceEdit>(drawing.addReference(definitionId));
    auto* working = edit->node<PzDbBlockLinearParameter>(parameterId);
    // The factor is the new distance over the definition's 10: 15 gives 1.5 and 5 gives 0.5.
    EXPECT_TRUE(working->setPropertyValue(L"UpdatedDistance", distanceValue(distance).get()));
    // `expectTaken` is false where the action is meant to refuse, since its failure makes the
    // whole evaluation report false.
    EXPECT_EQ(edit->evaluateFrom(parameterId), expectTaken);
    return edit;
  }

  // Null when the copy is not a circle. The result holds its own reference, because the pointer
  // from copyOf lasts only to the end of the statement.
  static PzSmartPtr<PzDbCircle> circleOf(const ReferenceEdit& edit, const PzDbObjectId& id) {
    return PzSmartPtr<PzDbCircle>(PzDbCircle::cast(edit.copyOf(id).get()));
  }

  DynamicBlockDrawing drawing;
  PzDbObjectId definitionId;
  PzDbObjectId circleId;
  PzSmartPtr<PzDbBlockLinearParameter> parameter;
  PzSmartPtr<PzDbBlockLinearParameter> chained;
  PzSmartPtr<PzDbBlockScaleAction> scale;
  unsigned parameterId = 0;
  unsigned chainedId = 0;
  unsigned scaleId = 0;
};

TEST_F(ScaledPlate, NewDistanceScalesTheSelectionUniformlyAboutTheBasePoint) {
  struct Case {
    const char* name;
    double distance;
    PzGePoint3d basePoint;
    PzGePoint3d center;
    double radius;
  };
  // In the last case the centre lies (6, -2) from the base point (4, 2); times 1.5 that is (9,
  // -3), which lands on (13, -1). The radius grows by the factor alone, wherever the base point
  // is.
  const Case cases[] = {
      {"half again", 15, {0, 0, 0}, {15, 0, 0}, 1.5},
      {"halved", 5, {0, 0, 0}, {5, 0, 0}, 0.5},
      {"about a base point of its own", 15, {4, 2, 0}, {13, -1, 0}, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before editTo, which evaluates the new reference from what the definition's
    // action holds at that moment.
    scale->setBasePoint(c.basePoint);
    std::unique_ptr<ReferenceEdit> edit = editTo(c.distance);
    PzSmartPtr<PzDbCircle> circle = circleOf(*edit, circleId);
    ASSERT_TRUE(circle);
    expectNear(circle->center(), c.center);
    EXPECT_NEAR(circle->radius(), c.radius, 1e-12);
    // The definition is untouched.
    EXPECT_EQ(pzdbSafeOpen<PzDbCircle>(circleId, PzDb::kForRead)->radius(), 1.0);
  }
}

TEST_F(ScaledPlate, ANewSizeThroughTheReferencesPropertyScalesItsCopy) {
  // This goes through the public property interface instead of a ReferenceEdit, so it covers the
  // whole way from setValue to the block the reference shows.
  const PzDbObjectId reference = drawing.addReference(definitionId);
  PzArray<PzDbDynBlockReferenceProperty> properties;
  PzDbDynBlockReference(reference).getBlockProperties(properties);
  // Guards the access to properties[0] below.
  ASSERT_FALSE(properties.isEmpty());
  ASSERT_EQ(properties[0].propertyName(), PzString(L"Size"));
  EXPECT_FALSE(properties[0].readOnly());
  ASSERT_EQ(properties[0].setValue(PzDbEvalVariant(15.0)), Pzen::eOk);
  // The reference shows an anonymous copy whose circle is scaled.
  auto shown = pzdbSafeOpen<PzDbBlockTableRecord>(
      pzdbSafeOpen<PzDbBlockReference>(reference, PzDb::kForRead)->blockTableRecord(),
      PzDb::kForRead);
  EXPECT_TRUE(shown->isAnonymous());
  // All circles of the shown block are gathered, so that a second one, such as an unscaled
  // original left beside the scaled copy, fails the size check.
  std::vector<std::pair<PzGePoint3d, double>> circles;
  for (auto it = shown->newIterator(); !it->done(); it->step())
    if (auto circle = PzSmartPtr<PzDbCircle>(PzDbCircle::cast(it->entity().get())))
      circles.emplace_back(circle->center(), circle->radius());
  ASSERT_EQ(circles.size(), 1u);
  expectNear(circles[0].first, PzGePoint3d(15, 0, 0));
  EXPECT_NEAR(circles[0].second, 1.5, 1e-12);
  clearBlockRepresentationContext(
      pzdbSafeOpen<PzDbBlockReference>(reference, PzDb::kForWrite).get());
}

TEST_F(ScaledPlate, TheScaleTypePicksTheRecordTheFactorComesFrom) {
  struct Case {
    const char* name;
    PzDbBlockAction::PzDbBlockActionXYType type;
    int connected; // the one record connected to the parameter's scale
    bool scaled;
  };
  // The first three cases connect the record their type reads. The last three connect one it does
  // not read, so the record it does read is unconnected and the action refuses.
  const Case cases[] = {
      {"Scale read for kXY", PzDbBlockAction::kXY, 2, true},
      {"XScale read for kX", PzDbBlockAction::kX, 3, true},
      {"YScale read for kY", PzDbBlockAction::kY, 4, true},
      {"kX leaves Scale alone", PzDbBlockAction::kX, 2, false},
      {"kY leaves XScale alone", PzDbBlockAction::kY, 3, false},
      {"kXY leaves YScale alone", PzDbBlockAction::kXY, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three records are set each time, because a connection left over from the previous case
    // could supply the factor.
    for (int index : {2, 3, 4})
      connect(index, index == c.connected ? parameterId : 0, L"Scale");
    scale->setScaleType(c.type);
    // 20 over 10 is a factor of 2, so the centre goes from 10 to 20 and the radius from 1 to 2.
    // For kX and kY too the circle is scaled as a whole, not along one axis.
    std::unique_ptr<ReferenceEdit> edit = editTo(20, c.scaled);
    if (!c.scaled)
      continue;
    PzSmartPtr<PzDbCircle> circle = circleOf(*edit, circleId);
    expectNear(circle->center(), PzGePoint3d(20, 0, 0));
    EXPECT_NEAR(circle->radius(), 2.0, 1e-12);
  }
}

TEST_F(ScaledPlate, RefusalsScaleNothing) {
  struct Case {
    const char* name;
    unsigned node; // 1 the parameter
    const wchar_t* output;
    PzGePoint3d updatedEnd;
  };
  // The first three ends would give 1.5 if the factor were read, so an unmoved circle proves the
  // refusal. The end (0, 5, 0) is still 5 long, but its X extent is 0 over 10, so XScale is zero
  // while the distance is not.
  const Case cases[] = {
      {"unconnected", 0, L"Scale", {15, 0, 0}},
      {"a node the graph does not hold", 99, L"Scale", {15, 0, 0}},
      {"an output that is no number", 1, L"UpdatedBase", {15, 0, 0}},
      {"a zero extent", 1, L"Scale", {0, 0, 0}},
      {"a zero X extent", 1, L"XScale", {0, 5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case table cannot hold the parameter's real id, so 1 stands for it; 0 and 99 are passed
    // on as they are. Record 2 is used even for XScale, since the output name decides what is
    // read.
    connect(2, c.node == 1 ? parameterId : c.node, c.output);
    ReferenceEdit edit(drawing.addReference(definitionId));
    // The end is set directly, not through the distance, because a distance alone could not give
    // the zero X extent.
    edit.node<PzDbBlockLinearParameter>(parameterId)->setUpdatedEndPoint(c.updatedEnd);
    // The action is evaluated by itself here, without evaluateFrom, so the anonymous copy is made
    // first; its circle is what the checks below look at.
    ASSERT_EQ(edit.context()->makeAnonymousBlock(true), Pzen::eOk);
    TestEvaluationContext context(edit.context());
    EXPECT_EQ(edit.node<PzDbBlockScaleAction>(scaleId)->evaluate(context.get()), Pzen::eFailed);
    PzSmartPtr<PzDbCircle> circle = circleOf(edit, circleId);
    expectNear(circle->center(), kCircleCenter);
    EXPECT_EQ(circle->radius(), 1.0);
  }
}

TEST_F(ScaledPlate, AFactorOfOneStillTransformsAndNoSelectionSucceeds) {
  // The parameter is not moved, so the factor is 10 over 10. The link notes each transform asked
  // of it, which shows the call even though the geometry would look the same.
  auto link = std::make_unique<TestRepresentationLink>(drawing.graphOf(definitionId).get());
  link->pairWithCopy(circleId);
  TestEvaluationContext context(link.get());
  EXPECT_EQ(link->node<PzDbBlockScaleAction>(scaleId)->evaluate(context.get()), Pzen::eOk);
  // Exactly one entry: the selection was transformed once, and array copies were not to be
  // skipped.
  EXPECT_EQ(link->skipArrayCopiesAsked, std::vector<bool>{false});
  scale->setSelectionSet({});
  // An unconnected record is refused when something is selected, as RefusalsScaleNothing shows.
  // Success here means that an empty selection is settled before the factor is looked for.
  connect(2, 0, L"");
  auto empty = std::make_unique<TestRepresentationLink>(drawing.graphOf(definitionId).get());
  TestEvaluationContext emptyContext(empty.get());
  EXPECT_EQ(empty->node<PzDbBlockScaleAction>(scaleId)->evaluate(emptyContext.get()), Pzen::eOk);
  EXPECT_TRUE(empty->skipArrayCopiesAsked.empty());
}

TEST_F(ScaledPlate, EveryFactorRecordKeepsTheParameterWritable) {
  // Asks the definition's parameter directly; no reference or evaluation is needed for the answer.
  const auto* impl = implOf<PzDbBlockParameterImpl>(parameter.get());
  for (int index : {2, 3, 4}) {
    SCOPED_TRACE(index);
    // The scale type stays kXY throughout, so a record connected to the parameter counts even when
    // the type does not read it.
    for (int other : {2, 3, 4})
      connect(other, other == index ? parameterId : 0, L"Scale");
    EXPECT_FALSE(impl->propertiesReadOnly(parameter.get()));
  }
  // The graph's edge from the parameter to the action is still there, so it is the connections,
  // not the edge, that keep the properties writable.
  for (int other : {2, 3, 4})
    connect(other, 0, L"Scale");
  EXPECT_TRUE(impl->propertiesReadOnly(parameter.get()));
}

TEST_F(ScaledPlate, AChainedParameterIsStretchedOrScaledAboutItsOwnBase) {
  chained->setChainActions(true);
  // The chained parameter is selected as an object like the circle, so the action reaches it
  // through the selection and needs no edge to it.
  scale->setSelectionSet(PzArray<PzDbObjectId>{circleId, chained->objectId()});
  struct Case {
    const char* name;
    bool alternate;
    PzGePoint3d updatedBase;
    PzGePoint3d updatedEnd;
  };
  // The scale by 1.5 about the origin moves the chained parameter's points
  // to (15, 3) and (18, 3) when it stretches; scaled about its own updated
  // base it keeps (10, 2) and grows to (13, 2).
  const Case cases[] = {
      {"stretched", false, {15, 3, 0}, {18, 3, 0}},
      {"scaled about its own base", true, {10, 2, 0}, {13, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlternateEvaluationSwitch service;
    // Must be set before editTo, because the callback is asked during the evaluation. The switch
    // is built anew for each case and resets the flag when the case ends.
    g_alternate = c.alternate;
    std::unique_ptr<ReferenceEdit> edit = editTo(15);
    auto* working = edit->node<PzDbBlockLinearParameter>(chainedId);
    // Stretching multiplies both points by 1.5: (10, 2) to (15, 3) and (12, 2) to (18, 3). Scaling
    // about the own base multiplies only the length, 2 to 3, so the end is 10 + 3. The length is 3
    // either way; the position tells the two apart.
    expectNear(working->updatedBasePoint(), c.updatedBase);
    expectNear(working->updatedEndPoint(), c.updatedEnd);
  }
}

TEST_F(ScaledPlate, UnderTheAlternateEvaluationTheBaseComesFromTheScaleBase) {
  // The base point reads the parameter's end, or its scale base.
  scale->setDependent(false);
  // Both records name the moving end, so only the alternate evaluation can bring the base point
  // back to the origin.
  connect(0, parameterId, L"UpdatedEndX");
  connect(1, parameterId, L"UpdatedEndY");
  struct Case {
    const char* name;
    bool alternate;
    PzGePoint3d center;
  };
  // The end moves to (15, 0): about it the circle's centre goes to
  // 15 + 1.5 (10 - 15); about the scale base, the fixed base (0, 0), to 15.
  const Case cases[] = {
      {"plain", false, {7.5, 0, 0}},
      {"alternate", true, {15, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlternateEvaluationSwitch service;
    g_alternate = c.alternate;
    std::unique_ptr<ReferenceEdit> edit = editTo(15);
    expectNear(circleOf(*edit, circleId)->center(), c.center);
    // The records keep their own source names.
    auto* working = edit->node<PzDbBlockScaleAction>(scaleId);
    PzDbConnectionPoint record;
    // The alternate evaluation reads the base point under other names than those stored here. A
    // name left exchanged would be filed with the action and would change later plain evaluations.
    working->getConnections(record, 0);
    EXPECT_EQ(record.sourceName, PzString(L"UpdatedEndX"));
    working->getConnections(record, 1);
    EXPECT_EQ(record.sourceName, PzString(L"UpdatedEndY"));
  }
}

TEST_F(ScaledPlate, TheSourceNamesComeBackWhenTheBasePointRaises) {
  // A grip expression is a graph node but not a parameter, so reading a base point coordinate from
  // it raises.
  auto expression = pzMakeCounted<PzDbBlockGripExpr>();
  const unsigned expressionId =
      PzDbEvalGraphShadow(drawing.graphOf(definitionId, PzDb::kForWrite).get())
          .addNode(expression.get());
  scale->setDependent(false);
  connect(0, expressionId, L"X");
  connect(1, parameterId, L"UpdatedEndY");
  AlternateEvaluationSwitch service;
  // Without the alternate evaluation no names would be exchanged, and the checks below would pass
  // without proving anything.
  g_alternate = true;
  // updateBasePoint is called on the definition's own action, so the records checked after the
  // throw are those of the very object that raised.
  auto* impl = implOf<PzDbBlockScaleActionImpl>(scale.get());
  EXPECT_THROW(impl->updateBasePoint(), PzError_NotThatKindOfClass);
  // The names must be put back on the way out of an exception too, not just after a normal return.
  EXPECT_EQ(impl->basePointConnections[0].sourceName, PzString(L"X"));
  EXPECT_EQ(impl->basePointConnections[1].sourceName, PzString(L"UpdatedEndY"));
}

// ---------------------------------------------------------------------------
// Records and filing

class ScaleActionFiling : public RegisteredModuleClasses {
protected:
  static PzSmartPtr<PzDbBlockScaleAction> filled() { return filledScaleAction(); }
  PzDbDatabase database;
};

// The records by index and the round trips are checked in the table the
// base-point actions share (action_bases_test.cpp).
TEST_F(ScaleActionFiling, TheScaleTypeTakesOnlyItsValues) {
  // The filled action has kY, not the kXY of a new one, so a refused value that reset the type
  // would be noticed.
  PzSmartPtr<PzDbBlockScaleAction> scale = filled();
  EXPECT_EQ(scale->scaleType(), PzDbBlockAction::kY);
  // 3 is none of the type's values; the setter drops it without a report, so the old value is the
  // only sign.
  scale->setScaleType(static_cast<PzDbBlockAction::PzDbBlockActionXYType>(3));
  EXPECT_EQ(scale->scaleType(), PzDbBlockAction::kY);
}

TEST_F(ScaleActionFiling, DwgKeepsTheScaleTypeAndDxfLeavesItOut) {
  PzSmartPtr<PzDbBlockScaleAction> scale = filled();
  const std::string written = dxfTextOf(scale.get());
  // Takes everything from the class marker to the end of the text, so the comparison also fails if
  // anything is written after the last record. The section is three pairs of node id and source
  // name, with no item for the scale type.
  const std::string section = written.substr(written.find("100\nAcDbBlockScaleAction"));
  EXPECT_EQ(section, "100\nAcDbBlockScaleAction\n94\n4\n303\nScale\n95\n5\n304\nXScale\n96\n6\n"
                     "305\nYScale\n");
  for (PzDb::FilerType type : {PzDb::kCopyFiler, PzDb::kFileFiler}) {
    auto read = pzMakeCounted<PzDbBlockScaleAction>();
    expectDwgRoundTrip(scale.get(), read.get(), type, &database);
    EXPECT_EQ(dxfTextOf(read.get()), written);
    // Checked on its own, because the DXF text compared above does not show the type and would
    // match even if it were lost.
    EXPECT_EQ(read->scaleType(), PzDbBlockAction::kY);
  }
  auto read = pzMakeCounted<PzDbBlockScaleAction>();
  PzDbAsciiDxfFiler reader(written, &database);
  EXPECT_EQ(read->dxfInFields(&reader), Pzen::eOk);
  EXPECT_EQ(dxfTextOf(read.get()), written);
  // The text came from an action with kY, but does not say so; the new action therefore keeps its
  // initial kXY.
  EXPECT_EQ(read->scaleType(), PzDbBlockAction::kXY);
}

TEST_F(ScaleActionFiling, DwgItemsAndWhatABrokenStreamLeaves) {
  PzSmartPtr<PzDbBlockScaleAction> scale = filled();
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &database);
  ASSERT_EQ(scale->dwgOutFields(&filer), Pzen::eOk);
  PzDbMemoryDwgFiler before(PzDb::kCopyFiler, &database);
  ASSERT_EQ(scale->PzDbBlockActionWithBasePt::dwgOutFields(&before), Pzen::eOk);
  // Reading restarts at the first item; a throwaway action then takes in the base-point part,
  // which leaves the filer at the scale action's own items.
  filer.rewind();
  (void)pzMakeCounted<PzDbBlockScaleAction>()->PzDbBlockActionWithBasePt::dwgInFields(&filer);
  for (const auto& [nodeId, name] :
       {std::pair{4, L"Scale"}, std::pair{5, L"XScale"}, std::pair{6, L"YScale"}}) {
    EXPECT_EQ(filer.rdInt32(), nodeId);
    EXPECT_EQ(filer.rdString(), PzString(name));
  }
  // The type comes last, after the three records, as a single 8-bit integer.
  EXPECT_EQ(filer.rdInt8(), PzDbBlockAction::kY);
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  const std::string fresh = dxfTextOf(pzMakeCounted<PzDbBlockScaleAction>().get());
  // Only the action's own section is compared, since the base-point part before it may already
  // have been read from a cut stream.
  auto ownSection = [](const std::string& text) {
    return text.substr(text.find("100\nAcDbBlockScaleAction"));
  };
  expectCutSectionsRefused<PzDbBlockActionWithBasePt>(
      scale.get(), [] { return pzMakeCounted<PzDbBlockScaleAction>(); },
      [&](const PzDbBlockScaleAction* read) {
        // A reader that stored each record as it arrived would differ from a new action here;
        // nothing may be taken over until the whole section has been read.
        EXPECT_EQ(ownSection(dxfTextOf(read)), ownSection(fresh));
        EXPECT_EQ(read->scaleType(), PzDbBlockAction::kXY);
      },
      PzDb::kCopyFiler, &database);
}

TEST_F(ScaleActionFiling, DwgReaderRefusesAScaleTypeOutOfRange) {
  PzSmartPtr<PzDbBlockScaleAction> scale = filled();
  // Written straight into the implementation, because setScaleType would ignore the value. The
  // writer files it as it is; the range is checked on reading.
  implOf<PzDbBlockScaleActionImpl>(scale.get())->scaleType = 3;
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &database);
  ASSERT_EQ(scale->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  auto read = pzMakeCounted<PzDbBlockScaleAction>();
  EXPECT_EQ(read->dwgInFields(&filer), Pzen::eFilerError);
  EXPECT_EQ(read->scaleType(), PzDbBlockAction::kXY);
  PzDbConnectionPoint record;
  // The records come before the type in the stream and were readable, yet node 4 is not kept: a
  // bad type rejects the whole section.
  read->getConnections(record, 2);
  EXPECT_EQ(record.nodeId, 0u);
}

} // namespace
