// The flip parameter and its grip in a definition graph: the flip property
// with its refusals, the grip's arrow, the evaluation and its commit, the
// outputs and the descriptor, instance data of both, and their DWG and DXF
// data.
#include "parameters/flip_parameter.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "parameters/grips.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/geometry_expect.h"
#include "support/module/block_nodes.h"
#include "support/module/dwg_filing.h"
#include "support/module/dynamic_block_drawing.h"
#include "support/module/element_filing.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

namespace {

using Parameter = PzSmartPtr<PzDbBlockFlipParameter>;
using Grip = PzSmartPtr<PzDbBlockFlipGrip>;

// The default line runs along X with length 10, which is where the 10 in the arrow and distance
// expectations comes from. The result belongs to no graph and has no grip until a test adds both.
Parameter makeParameter(const PzGePoint3d& base = {0, 0, 0}, const PzGePoint3d& end = {10, 0, 0}) {
  return twoPointParameter<PzDbBlockFlipParameter>(base, end);
}

// Code 70 carries a 16-bit integer, the kind of value the flip property accepts. The refusal test
// passes codes 40 and 1 instead.
PzSmartPtr<PzResBuf> flipValue(std::int16_t state) {
  return PzResBuf::newRb(70, state);
}

// A flip parameter from (0,0,0) to (10,0,0) with its flip grip on the base
// point, in a definition graph.
class FlipParameter : public RegisteredModuleClasses {
protected:
  // The two nodes are tied together in both directions. The edge leads from the grip to the
  // parameter it drives, and setGripNodes gives the parameter the node id of its grip. Both ids
  // come from addNode, so the nodes must be in the graph before either link can be made.
  void SetUp() override {
    definitionId = drawing.addDefinition(L"Gate");
    graph = drawing.graphOf(definitionId, PzDb::kForWrite);
    ASSERT_TRUE(graph);
    PzDbEvalGraphShadow shadow(graph.get());
    parameter = makeParameter();
    parameter->setFlipLabel(L"Flip state");
    parameterId = shadow.addNode(parameter.get());
    grip = pzMakeCounted<PzDbBlockFlipGrip>();
    gripId = shadow.addNode(grip.get());
    ASSERT_EQ(graph->addEdge(gripId, parameterId, true), Pzen::eOk);
    parameter->setGripNodes(PzArray<unsigned>{gripId});
  }

  // Returns false when the parameter refuses the value or the connection name, so tests can assert
  // on either outcome.
  bool setFlip(const PzResBuf* value, const wchar_t* connection = L"UpdatedFlip") {
    return parameter->setPropertyValue(connection, value);
  }

  /// Evaluates the parameter as the graph does: evaluation, then the commit
  /// of every node.
  void evaluate() {
    // A failed ASSERT leaves this helper but not the calling test, so the caller then goes on with
    // uncommitted states.
    ASSERT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
    parameter->graphEvalEnd(true);
    // The parameter ends its evaluation with true and the grip with false. The grip's committed
    // state is still expected to follow its updated one, so its commit must not depend on having
    // been evaluated itself.
    grip->graphEvalEnd(false);
  }

  // Members are destroyed in reverse order, so the smart pointers to the graph and its nodes are
  // released before the drawing that holds the definition.
  DynamicBlockDrawing drawing;
  PzDbObjectId definitionId;
  PzSmartPtr<PzDbEvalGraph> graph;
  Parameter parameter;
  Grip grip;
  unsigned parameterId = 0;
  unsigned gripId = 0;
};

// The property sets a state and does not toggle it: 1 followed by 1 stays flipped, and 1 followed
// by 0 ends unflipped. The new state shows at once in the updated values of parameter and grip,
// while the committed values wait for the evaluation.
TEST_F(FlipParameter, FlipSetsBothStatesAndTheArrowFollowsTheUpdatedState) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> values; // set one after the other before the evaluation
    PzDbBlockFlipParameter::FlipState state;
    // The line (10,0,0) turned a quarter counterclockwise about Z gives (0,10,0), the unflipped
    // arrow. The flipped arrow is its opposite, (0,-10,0).
    PzGeVector3d arrow;
  };
  const Case cases[] = {
      {"flipped", {1}, PzDbBlockFlipParameter::kFlipped, {0, -10, 0}},
      {"not flipped", {0}, PzDbBlockFlipParameter::kNotFlipped, {0, 10, 0}},
      {"flipped and back", {1, 0}, PzDbBlockFlipParameter::kNotFlipped, {0, 10, 0}},
      {"twice flipped", {1, 1}, PzDbBlockFlipParameter::kFlipped, {0, -10, 0}},
      {"2 counts as flipped", {2}, PzDbBlockFlipParameter::kFlipped, {0, -10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one parameter, so each starts from a committed unflipped state. Without this
    // evaluation the flip committed by the case before would still stand and break the pending
    // change check.
    ASSERT_TRUE(setFlip(flipValue(0).get()));
    evaluate();
    for (std::int16_t value : c.values)
      ASSERT_TRUE(setFlip(flipValue(value).get()));
    EXPECT_EQ(parameter->updatedFlipState(), c.state);
    EXPECT_EQ(grip->updatedFlipState(), c.state);
    // Reading the property gives the stored state and not the number that was set: after setting 2
    // it reads 1.
    EXPECT_EQ(parameter->getPropertyValue(L"UpdatedFlip")->getInt16(), c.state);
    // Nothing is committed before the evaluation ends.
    EXPECT_EQ(parameter->flipState(), PzDbBlockFlipParameter::kNotFlipped);
    // A change is pending when the updated state differs from the committed one. The committed
    // state is unflipped here, so setting 1 and then 0 leaves nothing pending.
    EXPECT_EQ(implOf<PzDbBlockFlipParameterImpl>(parameter.get())->hasPendingChange(),
              c.state == PzDbBlockFlipParameter::kFlipped);
    expectNear(grip->orientation(), c.arrow);
    evaluate();
    // The commit must not turn the arrow a second time, although the committed state has now
    // changed.
    expectNear(grip->orientation(), c.arrow);
    EXPECT_EQ(parameter->flipState(), c.state);
    EXPECT_EQ(grip->flipState(), c.state);
    EXPECT_FALSE(implOf<PzDbBlockFlipParameterImpl>(parameter.get())->hasPendingChange());
  }
}

// The line from (1,1,0) to (1,4,0) is (0,3,0), and a quarter turn about +Z makes it (-3,0,0). The
// mirror leaves x and y alone but reverses the normal. An arrow turned about that normal would
// come out as (3,0,0), so the expected sign shows that the world Z axis is used.
TEST_F(FlipParameter, ArrowIsTheLineTurnedAQuarterAboutZWhateverTheNormal) {
  parameter->setUpdatedBasePoint({1, 1, 0});
  parameter->setUpdatedEndPoint({1, 4, 0});
  ASSERT_EQ(parameter->transformBy(
                PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d(0, 0, 5), PzGeVector3d::kZAxis))),
            Pzen::eOk);
  // The mirror about z = 5 negated the normal and moved the points up.
  expectNear(parameter->normal(), -PzGeVector3d::kZAxis);
  expectNear(grip->orientation(), PzGeVector3d(-3, 0, 0));
  // The grip is displayed at the updated base point of its parameter. Its z of 0 lies 5 below the
  // mirror plane and so moves to 10.
  expectNear(grip->displayLocation(), PzGePoint3d(1, 1, 10));
}

TEST_F(FlipParameter, RefusalsChangeNothing) {
  // This parameter is in no graph and has no grip node, so even a valid value finds no grip to
  // pass the flip to.
  Parameter withoutGrip = makeParameter();
  struct Case {
    const char* name;
    PzDbBlockFlipParameter* target;
    const wchar_t* connection;
    PzSmartPtr<PzResBuf> value;
  };
  // Each row has one thing wrong and is otherwise a valid flip. The first four share the fixture's
  // parameter without a reset, which works because a refusal must leave it unflipped.
  const Case cases[] = {
      {"another connection", parameter.get(), L"Flip", flipValue(1)},
      {"no value", parameter.get(), L"UpdatedFlip", nullptr},
      {"a real", parameter.get(), L"UpdatedFlip", PzResBuf::newRb(40, 1.0)},
      {"a text", parameter.get(), L"UpdatedFlip", PzResBuf::newRb(1, L"1")},
      {"no flip grip", withoutGrip.get(), L"UpdatedFlip", flipValue(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.target->setPropertyValue(c.connection, c.value.get()));
    EXPECT_EQ(c.target->updatedFlipState(), PzDbBlockFlipParameter::kNotFlipped);
    EXPECT_FALSE(implOf<PzDbBlockFlipParameterImpl>(c.target)->hasPendingChange());
  }
  // The grip keeps an updated state of its own, so it is checked apart from the parameter.
  EXPECT_EQ(grip->updatedFlipState(), PzDbBlockFlipParameter::kNotFlipped);
  // A refused flip leaves nothing for the next evaluation to commit.
  withoutGrip->graphEvalEnd(true);
  EXPECT_EQ(withoutGrip->flipState(), PzDbBlockFlipParameter::kNotFlipped);
}

// The parameter finds its grip by node id alone, so the id can name a grip of an unsuitable class.
// The setter answers with false, the getter with an empty pointer, and the implementation's
// evaluate raises the error.
TEST_F(FlipParameter, AGripOfAnotherClassIsRefusedAndRaisedFromTheEvaluation) {
  auto linear = pzMakeCounted<PzDbBlockLinearGrip>();
  const unsigned linearId = PzDbEvalGraphShadow(graph.get()).addNode(linear.get());
  parameter->setGripNodes(PzArray<unsigned>{linearId});
  EXPECT_FALSE(setFlip(flipValue(1).get()));
  EXPECT_EQ(parameter->updatedFlipState(), PzDbBlockFlipParameter::kNotFlipped);
  EXPECT_THROW((void)implOf<PzDbBlockFlipParameterImpl>(parameter.get())->evaluate(nullptr),
               PzError_NotThatKindOfClass);
  EXPECT_FALSE(parameter->getAssociatedFlipGrip(PzDb::kForRead));
}

TEST_F(FlipParameter, OutputsAndTheDescriptor) {
  ASSERT_TRUE(setFlip(flipValue(1).get()));
  // Nothing has been evaluated since the flip, so "Flip" still gives the committed 0 while
  // "UpdatedFlip" already gives 1.
  EXPECT_EQ(parameter->getConnectionValue(L"Flip")->getInt16(), 0);
  EXPECT_EQ(parameter->getConnectionValue(L"UpdatedFlip")->getInt16(), 1);
  EXPECT_EQ(parameter->getConnectionValue(L"UpdatedFlip")->restype(), 70);
  EXPECT_DOUBLE_EQ(parameter->getConnectionValue(L"UpdatedDistance")->getDouble(), 10.0);
  PzArray<PzString> names;
  ASSERT_EQ(parameter->getConnectionNames(names), Pzen::eOk);
  // The parameter's own two names come last, after the inherited ones. Checking from the end keeps
  // the test independent of how many names the base classes report.
  ASSERT_GE(names.length(), 2);
  EXPECT_EQ(names[names.length() - 2], PzString(L"Flip"));
  EXPECT_EQ(names[names.length() - 1], PzString(L"UpdatedFlip"));
  // The start value differs from the expected type, so a call that returned eOk without filling in
  // the type would be noticed.
  PzDb::DwgDataType type = PzDb::kDwgNull;
  EXPECT_EQ(parameter->getConnectionType(L"Flip", type), Pzen::eOk);
  EXPECT_EQ(type, PzDb::kDwgInt16);

  parameter->setFlipLabelDescription(L"Which way the gate opens");
  PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
  // The descriptor takes its property name from the flip label, whereas its connection name is the
  // fixed "UpdatedFlip". Renaming the label therefore does not change the name by which the value
  // is set.
  parameter->getPropertyDescription(descriptors);
  ASSERT_EQ(descriptors.length(), 1);
  const PzDbBlkParamPropertyDescriptor& flip = descriptors[0];
  EXPECT_EQ(flip.propertyName, PzString(L"Flip state"));
  EXPECT_EQ(flip.connectionName, PzString(L"UpdatedFlip"));
  EXPECT_EQ(flip.propertyType, 70);
  EXPECT_EQ(flip.unitsType, PzDbBlkParamPropertyDescriptor::kNoUnits);
  EXPECT_TRUE(flip.hasValueList);
  EXPECT_TRUE(flip.readOnly); // no action reads the parameter
  EXPECT_EQ(flip.description, PzString(L"Which way the gate opens"));
  ASSERT_EQ(flip.allowedValues.length(), 2);
  EXPECT_EQ(flip.allowedValues[0].restype, 70);
  EXPECT_EQ(flip.allowedValues[0].resval.rint, 0);
  EXPECT_EQ(flip.allowedValues[1].resval.rint, 1);
  EXPECT_EQ(parameter->addGrip(PzDbBlockParameter::kBaseComponent), 0xFFFFFFFFu);
}

TEST_F(FlipParameter, InstanceDataOfBothRoundTripsAndKeepDefinitionValuesTakesOnlyUpdatedStates) {
  // The flip is left uncommitted, so the saved data hold an updated state that differs from the
  // parameter's committed one.
  ASSERT_TRUE(setFlip(flipValue(1).get()));
  grip->setFlipped(1);
  PzSmartPtr<PzResBuf> parameterData = throughCopyFiler(parameter->saveInstanceData().get());
  PzSmartPtr<PzResBuf> gripData = throughCopyFiler(grip->saveInstanceData().get());
  // The grip stores flipped, then its parameter's updated state.
  const PzResBuf* last = gripData->last();
  EXPECT_EQ(last->restype(), 70);
  EXPECT_EQ(last->getInt16(), 1);
  EXPECT_EQ(parameterData->last()->getInt16(), 1);

  // The same chains are loaded twice. With keep false the saved state becomes both the updated and
  // the committed state. With keep true it becomes the updated state, and the committed one stays
  // as the new object had it.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keeping definition values" : "taking every value");
    Parameter loaded = makeParameter();
    Grip loadedGrip = pzMakeCounted<PzDbBlockFlipGrip>();
    ASSERT_TRUE(loaded->loadInstanceData(parameterData.get(), keep));
    ASSERT_TRUE(loadedGrip->loadInstanceData(gripData.get(), keep));
    EXPECT_EQ(loaded->updatedFlipState(), PzDbBlockFlipParameter::kFlipped);
    EXPECT_EQ(loadedGrip->updatedFlipState(), PzDbBlockFlipParameter::kFlipped);
    EXPECT_EQ(loadedGrip->getFlipped(), 1);
    const auto committed =
        keep ? PzDbBlockFlipParameter::kNotFlipped : PzDbBlockFlipParameter::kFlipped;
    EXPECT_EQ(loaded->flipState(), committed);
    EXPECT_EQ(loadedGrip->flipState(), committed);
  }
}

// The state is the last item of the chain, after the two-point data. A loader that stored the
// points before checking that item would leave a half-loaded parameter behind a false result.
TEST_F(FlipParameter, InstanceDataWithoutItsStateIsRefusedWithNothingChanged) {
  PzSmartPtr<PzResBuf> full = parameter->saveInstanceData();
  // The chain without its last item: the two-point part alone.
  PzSmartPtr<PzResBuf> cut = full->copyItem();
  // The loop stops at the item that has no successor, so the last one is not copied. The test for
  // null comes first because a chain of one item has no next item to ask.
  for (const PzResBuf* item = full->nextRb(); item && item->nextRb(); item = item->nextRb())
    cut->append(item->copyItem());
  PzSmartPtr<PzResBuf> wrongType = full->copyItem();
  // Same length as the full chain, but the last item is a real with code 40 in place of the
  // integer state.
  for (const PzResBuf* item = full->nextRb(); item; item = item->nextRb())
    wrongType->append(item->nextRb() ? item->copyItem() : PzResBuf::newRb(40, 1.0));
  for (const PzResBuf* chain : {cut.get(), wrongType.get()}) {
    // These points differ from the saved (0,0,0) and (10,0,0), so points taken over from a refused
    // chain would show.
    Parameter loaded = makeParameter({5, 5, 0}, {6, 5, 0});
    EXPECT_FALSE(loaded->loadInstanceData(chain, false));
    expectNear(loaded->updatedBasePoint(), PzGePoint3d(5, 5, 0));
    expectNear(loaded->basePoint(), PzGePoint3d(5, 5, 0));
    expectNear(loaded->updatedEndPoint(), PzGePoint3d(6, 5, 0));
  }
  PzSmartPtr<PzResBuf> gripCut = grip->saveInstanceData();
  // Four steps from the head reach the fifth item, and clearing its link drops everything behind
  // it. The chain must have at least five items for this to work.
  gripCut->nextRb()->nextRb()->nextRb()->nextRb()->setNext(nullptr);
  Grip loadedGrip = pzMakeCounted<PzDbBlockFlipGrip>();
  // The saved grip was never set to flipped, so a 1 that survives the load shows that the refused
  // data did not overwrite it.
  loadedGrip->setFlipped(1);
  EXPECT_FALSE(loadedGrip->loadInstanceData(gripCut.get(), false));
  EXPECT_EQ(loadedGrip->getFlipped(), 1);
}

// The last item of the grip's data normally holds the updated state of its parameter. With no
// parameter to ask, the grip's own flipped value fills that place too, here 1.
TEST_F(FlipParameter, GripWithoutAParameterStoresFlippedTwiceAndRaisesForAnotherParameter) {
  Grip alone = pzMakeCounted<PzDbBlockFlipGrip>();
  alone->setFlipped(1);
  PzSmartPtr<PzResBuf> data = alone->saveInstanceData();
  EXPECT_EQ(data->last()->getInt16(), 1);
  // A flip grip that drives a linear parameter.
  auto linear = pzMakeCounted<PzDbBlockLinearParameter>();
  PzDbEvalGraphShadow shadow(graph.get());
  const unsigned linearId = shadow.addNode(linear.get());
  auto stray = pzMakeCounted<PzDbBlockFlipGrip>();
  const unsigned strayId = shadow.addNode(stray.get());
  // The edge alone makes the linear parameter the one this grip drives. Saving has to read a flip
  // state from it, and the class mismatch is raised, not treated like a missing parameter.
  ASSERT_EQ(graph->addEdge(strayId, linearId), Pzen::eOk);
  EXPECT_THROW((void)stray->saveInstanceData(), PzError_NotThatKindOfClass);
}

// ---------------------------------------------------------------------------
// Filing

Parameter filledParameter() {
  // The values differ from those of a new parameter, so a field lost in filing shows up when the
  // two are compared.
  Parameter parameter = makeParameter({1, 2, 0}, {7, 2, 0});
  parameter->setFlipLabel(L"Flip state");
  parameter->setFlipLabelDescription(L"Flips the door");
  parameter->setBaseStateLabel(L"Left");
  parameter->setFlippedStateLabel(L"Right");
  parameter->setDefinitionLabelPoint({4, 3, 0});
  parameter->setDataId(7);
  parameter->setDataConnection(L"Value");
  // Sets the state directly. Unlike setPropertyValue, this needs no grip and no graph.
  parameter->setUpdatedFlipState(PzDbBlockFlipParameter::kFlipped);
  return parameter;
}

Grip filledGrip() {
  Grip grip = pzMakeCounted<PzDbBlockFlipGrip>();
  grip->setDefinitionPoint({1, 2, 0});
  grip->setUnk(5);
  // This is the flipped arrow of the line in filledParameter: (6,0,0) turned to (0,-6,0).
  grip->setOrientation({0, -6, 0});
  grip->setUpdatedFlipState(PzDbBlockFlipParameter::kFlipped);
  grip->setFlipState(PzDbBlockFlipParameter::kFlipped);
  return grip;
}

// The filer type decides whether the flip states travel with the object: a copy filer carries them
// and a file filer does not. EXPECT is used because ASSERT cannot be used in a function that
// returns a value.
template <class T> PzSmartPtr<T> throughDwg(const T* object, PzDb::FilerType type) {
  PzDbMemoryDwgFiler filer(type, nullptr);
  EXPECT_EQ(object->dwgOutFields(&filer), Pzen::eOk);
  // Writing leaves the filer at the end of its data, so it must go back to the start before
  // reading.
  filer.rewind();
  PzSmartPtr<T> read = pzMakeCounted<T>();
  EXPECT_EQ(read->dwgInFields(&filer), Pzen::eOk);
  return read;
}

template <class T> PzSmartPtr<T> throughDxf(const T* object) {
  PzDbAsciiDxfFiler reader(dxfTextOf(object), nullptr);
  PzSmartPtr<T> read = pzMakeCounted<T>();
  EXPECT_EQ(read->dxfInFields(&reader), Pzen::eOk);
  return read;
}

TEST_F(FlipParameter, RoundTripsThroughDwgAndDxfWithStatesOnlyInCopies) {
  Parameter filled = filledParameter();
  const std::string written = dxfTextOf(filled.get());
  // Comparing the DXF text of the result with the original covers the fields that DXF writes. The
  // flip states are checked by their getters below.
  for (Parameter read : {throughDwg(filled.get(), PzDb::kCopyFiler), throughDxf(filled.get())})
    EXPECT_EQ(dxfTextOf(read.get()), written);
  Parameter copy = throughDwg(filled.get(), PzDb::kCopyFiler);
  EXPECT_EQ(copy->updatedFlipState(), PzDbBlockFlipParameter::kFlipped);
  // The data id and data connection set in filledParameter are stored as the node id and source
  // name of connection point 0.
  EXPECT_EQ(implOf<PzDbBlockFlipParameterImpl>(copy.get())->connectionPoint(0).nodeId, 7u);
  EXPECT_EQ(implOf<PzDbBlockFlipParameterImpl>(copy.get())->connectionPoint(0).sourceName,
            PzString(L"Value"));
  Parameter file = throughDwg(filled.get(), PzDb::kFileFiler);
  // The label arrives but the state does not, so the parameter read from file data starts
  // unflipped.
  EXPECT_EQ(file->updatedFlipState(), PzDbBlockFlipParameter::kNotFlipped);
  EXPECT_EQ(file->flippedStateLabel(), PzString(L"Right"));

  Grip filledFlipGrip = filledGrip();
  const std::string gripWritten = dxfTextOf(filledFlipGrip.get());
  for (Grip read :
       {throughDwg(filledFlipGrip.get(), PzDb::kCopyFiler), throughDxf(filledFlipGrip.get())})
    EXPECT_EQ(dxfTextOf(read.get()), gripWritten);
  Grip gripCopy = throughDwg(filledFlipGrip.get(), PzDb::kCopyFiler);
  EXPECT_EQ(gripCopy->getUnk(), 5);
  EXPECT_EQ(gripCopy->flipState(), PzDbBlockFlipParameter::kFlipped);
  Grip gripFile = throughDwg(filledFlipGrip.get(), PzDb::kFileFiler);
  EXPECT_EQ(gripFile->flipState(), PzDbBlockFlipParameter::kNotFlipped);
  expectNear(gripFile->orientation(), PzGeVector3d(0, -6, 0));
}

TEST_F(FlipParameter, DxfReaderStatusesAndWhatTheyLeave) {
  // The text of the base classes comes first and reads without error, so the status of each case
  // depends on the section appended to it.
  const std::string before = dxfTextAs<PzDbBlock2PtParameter>(makeParameter().get());
  const std::string marker = "100\nAcDbBlockFlipParameter\n";
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    const wchar_t* label;
    unsigned nodeId;
  };
  // In the first row code 96 gives the node id 4 and code 305 the label, in either order, while
  // the text with code 1 is passed over. A marker with nothing after it is valid and leaves the
  // defaults. Without the marker the label is not read, although its item is there.
  const Case cases[] = {
      {"items in another order, others skipped", marker + "96\n4\n1\nnote\n305\nSide\n", Pzen::eOk,
       L"Side", 4},
      {"marker only", marker, Pzen::eOk, L"", 0},
      {"no marker", "305\nSide\n", Pzen::eBadDxfData, L"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter read = makeParameter();
    PzDbAsciiDxfFiler reader(before + c.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    EXPECT_EQ(read->flipLabel(), PzString(c.label));
    EXPECT_EQ(implOf<PzDbBlockFlipParameterImpl>(read.get())->connectionPoint(0).nodeId, c.nodeId);
  }
  const std::string gripBefore = dxfTextAs<PzDbBlockGrip>(pzMakeCounted<PzDbBlockFlipGrip>().get());
  Grip read = pzMakeCounted<PzDbBlockFlipGrip>();
  // The vector item follows the base data directly. Without the marker before it, it is refused
  // and the orientation of the new grip stays zero.
  PzDbAsciiDxfFiler noMarker(gripBefore + "140\n1.0\n", nullptr);
  EXPECT_EQ(read->dxfInFields(&noMarker), Pzen::eBadDxfData);
  expectNear(read->orientation(), PzGeVector3d(0, 0, 0));
}

TEST_F(FlipParameter, DwgReadOfTruncatedOrBrokenDataChangesNothing) {
  expectCutSectionsRefused<PzDbBlock2PtParameter>(
      filledParameter().get(), [&] { return makeParameter(); },
      [](const PzDbBlockFlipParameter* read) {
        // The label belongs to the saved data and the state to the copy data, so checking both
        // shows that neither is stored from an incomplete section.
        EXPECT_TRUE(read->flipLabel().isEmpty());
        EXPECT_EQ(read->updatedFlipState(), PzDbBlockFlipParameter::kNotFlipped);
      });

  Grip filledFlipGrip = filledGrip();
  expectCutSectionsRefused<PzDbBlockGrip>(
      filledFlipGrip.get(), [] { return pzMakeCounted<PzDbBlockFlipGrip>(); },
      [](const PzDbBlockFlipGrip* read) { EXPECT_EQ(read->getUnk(), 0); });
  // A state that is neither 0 nor 1 is refused.
  PzDbMemoryDwgFiler broken(PzDb::kCopyFiler, nullptr);
  // The qualified call writes the base class part alone, so the grip's own section can be put
  // together by hand after it.
  ASSERT_EQ(filledFlipGrip->PzDbBlockGrip::dwgOutFields(&broken), Pzen::eOk);
  broken.wrInt32(5);
  for (int i = 0; i < 3; ++i)
    broken.wrDouble(1.0);
  // The property setter counts 2 as flipped, but the reader is stricter and rejects it. The 5
  // written before it was read successfully, yet getUnk stays 0, so values must not be stored
  // until the whole section has been accepted.
  broken.wrInt16(2);
  broken.wrInt16(0);
  broken.rewind();
  Grip read = pzMakeCounted<PzDbBlockFlipGrip>();
  EXPECT_EQ(read->dwgInFields(&broken), Pzen::eFilerError);
  EXPECT_EQ(read->getUnk(), 0);
}

} // namespace
