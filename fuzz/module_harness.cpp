// The module reader harness: its drawing and table, the instance-data
// entry point, and the checks of the graphs a run read.
#include "fuzz/module_harness.h"

#include "actions/array_action.h"
#include "actions/flip_action.h"
#include "actions/lookup_action.h"
#include "actions/move_action.h"
#include "actions/polar_stretch_action.h"
#include "actions/rotate_action.h"
#include "actions/scale_action.h"
#include "actions/stretch_action.h"
#include "framework/eval_graph.h"
#include "framework/representation_link.h"
#include "parameters/alignment_parameter.h"
#include "parameters/base_point_parameter.h"
#include "parameters/constraint_parameters.h"
#include "parameters/flip_parameter.h"
#include "parameters/grip_expression.h"
#include "parameters/grips.h"
#include "parameters/linear_parameter.h"
#include "parameters/lookup_parameter.h"
#include "parameters/point_parameter.h"
#include "parameters/polar_parameter.h"
#include "parameters/properties_table.h"
#include "parameters/rotation_parameter.h"
#include "parameters/user_parameter.h"
#include "parameters/visibility_parameter.h"
#include "parameters/xy_parameter.h"
#include "pzdb/block_table.h"
#include "pzdb/chain_filing.h"
#include "pzdb/curves.h"
#include "pzdb/dictionary.h"
#include "pzdb/drawing_variable.h"
#include "references/class_registration.h"
#include "references/representation_data.h"
#include "support/module/graph_fixture.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace pzfuzz {

namespace {

// Divisor that run applies to the first input byte, so it must equal the number of cases in that
// switch. With 3, the bytes 1, 4 and 7 all select the enumerator of value 1.
constexpr int kEntryPointCount = 3;

// "AcDbBlockXYGrip" as "block_xy_grip": the registered name without its
// first four letters, each word in lower case after an underscore.
std::string entryNameOf(const PzRxClass* cls) {
  // The name must have at least four characters, since substr throws std::out_of_range when it
  // starts past the end. A name of exactly four gives an empty entry name.
  const std::string name = cls->name().toUtf8().substr(4);
  std::string snake;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // The cast keeps the character functions defined: std::isupper, std::islower and std::tolower
    // take an unsigned char value, and a plain char of a non-ASCII UTF-8 byte may be negative.
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(name[k]); };
    const bool upper = std::isupper(at(i)) != 0;
    // An upper-case letter starts a word when the letter before it is not upper case, or when it
    // ends a run of capitals and a lower-case letter follows. In "BlockXYGrip" the X follows k and
    // starts a word, the Y follows X and precedes G and does not, and the G precedes r and does,
    // which gives block_xy_grip. The test i > 0 keeps a leading underscore out and guards the look
    // back.
    const bool startsWord =
        i > 0 && upper &&
        (!std::isupper(at(i - 1)) || (i + 1 < name.size() && std::islower(at(i + 1))));
    if (startsWord)
      snake += '_';
    snake += static_cast<char>(std::tolower(at(i)));
  }
  return snake;
}

// A chain as an instance-data stream files it.
std::vector<std::uint8_t> chainStream(const PzResBuf* chain, PzDbDatabase* database) {
  // The filer is of the same kind as the one runInstanceData reads with, so what is written here
  // can be read back there. The byte form also lets two chains be compared with ==.
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, database);
  pzdbDwgOutChain(&filer, chain);
  return filer.bytes();
}

} // namespace

// Builds an input that run takes apart again: the entry point in front, the payload unchanged
// behind it. An empty payload gives a single byte, which run still dispatches with an empty rest.
std::vector<std::uint8_t> moduleInput(EntryPoint entryPoint, std::span<const std::uint8_t> input) {
  std::vector<std::uint8_t> bytes(1 + input.size());
  bytes[0] = static_cast<std::uint8_t>(entryPoint);
  std::copy(input.begin(), input.end(), bytes.begin() + 1);
  return bytes;
}

// Gives the bytes of the chain alone. An input for the instance-data entry point needs the header
// of kHeaderSize bytes before them, and the entry point byte before that. The first call builds
// the whole drawing, because the filer needs the harness's database.
std::vector<std::uint8_t> instanceDataStream(const PzResBuf* chain) {
  return chainStream(chain, &ModuleReaderHarness::instance().database());
}

// ---------------------------------------------------------------------------
// The drawing

ModuleReaderHarness& ModuleReaderHarness::instance() {
  // Built on the first call and kept for the life of the process, so all runs share one drawing.
  // The language guarantees a single initialization even when several threads call at once.
  static ModuleReaderHarness harness;
  return harness;
}

// The order matters: build walks the class registration table and creates objects from it, so the
// classes are registered first, and the baselines are taken last so that they describe the
// finished drawing.
ModuleReaderHarness::ModuleReaderHarness() {
  pzdyn::registerModuleClasses();
  build();
  recordBaselines();
}

// Elements are first created and added to the graph, and many get their data only much later.
// Connections, grip slots and selections name other elements by node id or object id, and those
// ids exist only once the other element has been added. An element moved up or down here must stay
// below the ones whose ids it uses.
void ModuleReaderHarness::build() {
  registerXDataApp();
  PzDbDatabase& db = database();

  // A default object of every database class of the registration table, in
  // a dictionary of the named-objects dictionary.
  auto named = pzdbOpen<PzDbDictionary>(db.namedObjectsDictionaryId(), PzDb::kForWrite);
  // The dictionary joins the named-objects dictionary before it is filled, so that the objects set
  // in it become part of the database and get the ids that addEntry records.
  auto defaults = pzMakeCounted<PzDbDictionary>();
  (void)named->setAt(L"FUZZ_MODULE", defaults.get());
  for (int i = 0; i < pzdyn::moduleClassCount(); ++i) {
    PzRxClass* cls = pzdyn::moduleClassAt(i);
    // A class without a factory cannot be created, and one that does not derive from PzDbObject
    // cannot be filed in a dictionary. Both are left out, so the number of entries can be lower
    // than moduleClassCount().
    if (!cls->hasFactory() || !cls->isDerivedFrom(PzDbObject::desc()))
      continue;
    PzSmartPtr<PzDbObject> object(cls->create());
    PzDbObjectId id;
    (void)defaults->setAt(cls->name(), object.get(), id);
    addEntry(entryNameOf(cls), id);
  }

  // A dynamic block definition: a line, and the graph of its extension
  // dictionary with configured elements.
  auto table = pzdbOpen<PzDbBlockTable>(db.blockTableId(), PzDb::kForWrite);
  // The block is in the table before the line is appended and the graph is created, so both get
  // their object ids at once. The selection sets further down name the line by that id.
  auto block = pzMakeCounted<PzDbBlockTableRecord>();
  (void)block->setName(L"FUZZ_DYNAMIC");
  (void)table->add(block.get());
  auto line = pzMakeCounted<PzDbLine>(PzGePoint3d(0.0, 0.0, 0.0), PzGePoint3d(4.0, 0.0, 0.0));
  (void)block->appendPzDbEntity(line.get());
  (void)PzDbEvalGraph::createGraph(block.get(), pzdyn::kEnhancedBlockKey);
  PzDbEvalGraph* opened = nullptr;
  (void)PzDbEvalGraph::getGraph(block.get(), pzdyn::kEnhancedBlockKey, &opened, PzDb::kForWrite);
  // Attaching takes over the reference getGraph handed out. The graph stays open for write until
  // build returns, because nodes and edges are added to it almost to the end.
  PzSmartPtr<PzDbEvalGraph> graph(opened, kPzAttach);
  addEntry("dynamic_graph", graph->objectId());

  // Makes an element a database object, then a node of the graph, then a harness entry. The
  // database comes first because the entry is recorded by object id. The result is the node id the
  // graph assigned, which edges, connections and grip slots use; it is a different number from the
  // object id.
  auto add = [&](const char* name, PzDbEvalExpr* node) {
    (void)db.addPzDbObject(node);
    unsigned nodeId = 0;
    (void)graph->addNode(node, nodeId);
    addEntry(name, node->objectId());
    return nodeId;
  };
  auto distance = pzMakeCounted<PzDbBlockLinearParameter>();
  distance->setName(L"Distance1");
  distance->setChainActions(true);
  distance->setShowProperties(false);
  const unsigned distanceId = add("dynamic_linear_parameter", distance.get());

  // The expression is added before the end grip because the grip stores its node id. What the
  // expression connects to is set later, once the point parameter has an id.
  auto expression = pzMakeCounted<PzDbBlockGripExpr>();
  const unsigned expressionId = add("dynamic_grip_expression", expression.get());
  auto endGrip = pzMakeCounted<PzDbBlockLinearGrip>();
  endGrip->setName(L"End");
  endGrip->setDefinitionPoint(PzGePoint3d(4.0, 0.0, 0.0));
  // Lies 0.5 to the right of and 0.25 above the definition point, the same place as the updated
  // end point the linear parameter is given below.
  endGrip->setUpdatedLocation(PzGePoint3d(4.5, 0.25, 0.0));
  endGrip->setNodeId1(expressionId);
  endGrip->setInsertionCycling(true);
  endGrip->setInsertionCyclingWeight(2);
  const unsigned endGripId = add("dynamic_linear_grip", endGrip.get());
  auto baseGrip = pzMakeCounted<PzDbBlockLinearGrip>();
  const unsigned baseGripId = add("dynamic_base_grip", baseGrip.get());

  auto move = pzMakeCounted<PzDbBlockMoveAction>();
  move->setName(L"Move1");
  // One record serves several connections in turn. It is filled from the action with
  // getConnections before the node id and source name are replaced, so the other fields keep what
  // the action had in that slot instead of what the previous use left behind.
  PzDbConnectionPoint record;
  move->getConnections(record, 0);
  record.nodeId = distanceId;
  record.sourceName = L"UpdatedDistance";
  move->setConnections(record, 0);
  const unsigned moveId = add("dynamic_move_action", move.get());

  auto position = pzMakeCounted<PzDbBlockPointParameter>();
  position->setName(L"Position1");
  const unsigned positionId = add("dynamic_point_parameter", position.get());
  auto xyGrip = pzMakeCounted<PzDbBlockXYGrip>();
  xyGrip->setDefinitionPoint(PzGePoint3d(1.0, 2.0, 0.0));
  const unsigned xyGripId = add("dynamic_xy_grip", xyGrip.get());
  auto proxy = pzMakeCounted<PzDbDynamicBlockProxyNode>();
  const unsigned proxyId = add("dynamic_proxy_node", proxy.get());
  auto polar = pzMakeCounted<PzDbBlockPolarParameter>();
  polar->setLabel(L"Reach");
  polar->setAngleLabel(L"Turn");
  polar->setLabelOffset(0.5);
  const unsigned polarId = add("dynamic_polar_parameter", polar.get());
  auto polarGrip = pzMakeCounted<PzDbBlockPolarGrip>();
  polarGrip->setDefinitionPoint(PzGePoint3d(0.0, 3.0, 0.0));
  const unsigned polarGripId = add("dynamic_polar_grip", polarGrip.get());
  auto basepoint = pzMakeCounted<PzDbBlockBasepointParameter>();
  (void)add("dynamic_basepoint_parameter", basepoint.get());
  auto visibility = pzMakeCounted<PzDbBlockVisibilityParameter>();
  (void)add("dynamic_visibility_parameter", visibility.get());
  auto lookup = pzMakeCounted<PzDbBlockLookUpParameter>();
  const unsigned lookupId = add("dynamic_lookup_parameter", lookup.get());
  // A lookup action: the distance, matched by intervals, looks up the
  // lookup parameter's text; a spare value and a column without reverse
  // lookups. (The lookup parameter is pointed at another action below.)
  auto lookupAction = pzMakeCounted<PzDbBlockLookupAction>();
  lookupAction->setName(L"Lookup1");
  const unsigned lookupActionId = add("dynamic_lookup_action", lookupAction.get());
  // The table is 3 rows by 2 columns, and its six texts are listed row by row: the first row pairs
  // "[0,3)" with "Small", the second "[3,6]" with "Medium". The brackets settle the borders, so a
  // distance of exactly 3 or 6 belongs to "Medium" and 6.5 to "Large". The number of texts must
  // stay rows times columns, and the column infos stand in column order.
  PzDbBlockLookupAction::ColumnInfo sizeColumn;
  sizeColumn.nodeId = distanceId;
  sizeColumn.valueType = 40;
  sizeColumn.unkValue = 2;
  sizeColumn.isOutput = false;
  sizeColumn.propertyName = L"UpdatedDistance";
  PzDbBlockLookupAction::ColumnInfo nameColumn;
  nameColumn.nodeId = lookupId;
  nameColumn.valueType = 1;
  nameColumn.unmatchedValue = L"Custom";
  nameColumn.allowReverseLookup = false;
  nameColumn.propertyName = L"lookupString";
  (void)lookupAction->setTableValueAndColumnsInfo(
      3, 2, PzArray<PzString>{L"[0,3)", L"Small", L"[3,6]", L"Medium", L"(6,)", L"Large"},
      PzArray<PzDbBlockLookupAction::ColumnInfo>{sizeColumn, nameColumn});
  lookupAction->setUnk1(true);
  (void)graph->addEdge(distanceId, lookupActionId);
  (void)graph->addEdge(lookupActionId, lookupId);
  auto alignment = pzMakeCounted<PzDbBlockAlignmentParameter>();
  (void)add("dynamic_alignment_parameter", alignment.get());

  // A flipped flip parameter with its grip, a flip action and an array
  // action it drives, both selecting the line.
  auto flip = pzMakeCounted<PzDbBlockFlipParameter>();
  flip->setDefinitionEndPoint(PzGePoint3d(0.0, 4.0, 0.0));
  flip->setEndPoint(PzGePoint3d(0.0, 4.0, 0.0));
  flip->setUpdatedEndPoint(PzGePoint3d(0.0, 4.0, 0.0));
  flip->setFlipLabel(L"Flip");
  flip->setFlipLabelDescription(L"Side");
  flip->setBaseStateLabel(L"Left");
  flip->setFlippedStateLabel(L"Right");
  flip->setDefinitionLabelPoint(PzGePoint3d(1.0, 2.0, 0.0));
  flip->setUpdatedFlipState(PzDbBlockFlipParameter::kFlipped);
  const unsigned flipId = add("dynamic_flip_parameter", flip.get());
  auto flipGrip = pzMakeCounted<PzDbBlockFlipGrip>();
  flipGrip->setUnk(3);
  flipGrip->setFlipped(1);
  flipGrip->setUpdatedFlipState(PzDbBlockFlipParameter::kFlipped);
  const unsigned flipGripId = add("dynamic_flip_grip", flipGrip.get());
  // The grip can be named only now that it has a node id. The data id of the parameter is its own
  // node id, known only after it was added, so the connections are updated after both are set.
  flip->setGripNodes(PzArray<unsigned>{flipGripId});
  flip->setDataId(flipId);
  flip->setDataConnection(L"Flip");
  flip->updateConnections();
  auto flipAction = pzMakeCounted<PzDbBlockFlipAction>();
  flipAction->setSelectionSet(PzArray<PzDbObjectId>{line->objectId()});
  // All four records of the flip action read from the flip parameter: record 0 takes "Flip",
  // records 1 to 3 take "UpdatedFlip".
  for (int i = 0; i < 4; ++i) {
    flipAction->getConnections(record, i);
    record.nodeId = flipId;
    record.sourceName = i == 0 ? L"Flip" : L"UpdatedFlip";
    flipAction->setConnections(record, i);
  }
  const unsigned flipActionId = add("dynamic_flip_action", flipAction.get());
  auto array = pzMakeCounted<PzDbBlockArrayAction>();
  array->setSelectionSet(PzArray<PzDbObjectId>{line->objectId()});
  array->setColumnOffset(2.0);
  array->setRowOffset(1.5);
  // Only record 3 of the array action is linked to the flip parameter. The other records stay as
  // the new action has them.
  array->getConnections(record, 3);
  record.nodeId = flipId;
  record.sourceName = L"UpdatedEnd";
  array->setConnections(record, 3);
  const unsigned arrayId = add("dynamic_array_action", array.get());
  (void)graph->addEdge(flipGripId, flipId, true);
  (void)graph->addEdge(flipId, flipActionId);
  (void)graph->addEdge(flipId, arrayId);

  // A pair, a plain edge, an edge of count 2, a self-loop and a pair
  // whose halves lie apart in the table.
  (void)graph->addEdge(endGripId, distanceId, true);
  (void)graph->addEdge(baseGripId, distanceId);
  (void)graph->addEdge(distanceId, moveId);
  (void)graph->addEdge(distanceId, moveId);
  (void)graph->addEdge(expressionId, endGripId);
  (void)graph->addEdge(proxyId, proxyId);
  (void)graph->addEdge(xyGripId, positionId);
  (void)graph->addEdge(positionId, moveId);
  (void)graph->addEdge(positionId, xyGripId, true);
  (void)graph->addEdge(polarGripId, polarId);

  // The definition's purge preventer in its extension dictionary, and
  // representation data naming the definition, as a reference keeps it.
  auto preventer = pzMakeCounted<PzDbDynamicBlockPurgePreventer>();
  preventer->setDynamicBlockId(block->objectId());
  // The extension dictionary already exists here, because creating the graph above put the graph
  // into it.
  auto extension = pzdbOpen<PzDbDictionary>(block->extensionDictionary(), PzDb::kForWrite);
  PzDbObjectId preventerId;
  (void)extension->setAt(kPurgePreventerKey, preventer.get(), preventerId);
  addEntry("definition_purge_preventer", preventerId);
  // The dictionary is filed under the defaults rather than under a block reference. It is set in
  // its owner before the data is set in it, so the data gets an object id.
  auto representation = pzMakeCounted<PzDbDictionary>();
  (void)defaults->setAt(kBlockRepresentationKey, representation.get());
  auto data = pzMakeCounted<PzDbBlockRepresentationData>();
  data->setDynamicBlockId(block->objectId());
  PzDbObjectId dataId;
  (void)representation->setAt(kRepresentationDataKey, data.get(), dataId);
  addEntry("reference_representation_data", dataId);

  // Data of the point parameter bases and the orientation grips: current
  // points apart from the updated ones, grips in their slots, property
  // infos, a mirrored normal, the midpoint as the fixed point.
  PzDbBlockParameter::PropertyInfo deltaX;
  deltaX.connections.append(PzDbConnectionPoint(moveId, L"DeltaX", PzString(), PzDb::kDwgNull));
  deltaX.count = 1;
  (void)distance->transformBy(
      PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kZAxis)));
  // The points are set after the mirroring, so they stand exactly as written. The mirror plane is
  // the XY plane, which maps (x, y, z) to (x, y, -z) and so turns a normal along Z around while
  // points with z = 0 stay put.
  distance->setDefinitionEndPoint(PzGePoint3d(4.0, 0.0, 0.0));
  distance->setEndPoint(PzGePoint3d(4.0, 0.0, 0.0));
  distance->setUpdatedEndPoint(PzGePoint3d(4.5, 0.25, 0.0));
  // The slot decides the role: the base grip comes first and the end grip second. The polar
  // parameter below has 0 in the first slot, which stands for no grip there.
  distance->setGripNodes(PzArray<unsigned>{baseGripId, endGripId});
  distance->setPropertyInfo(deltaX, 1);
  distance->setBaseLocation(PzDbBlock2PtParameter::kMidPoint);
  distance->setDistanceName(L"Width");
  distance->setDistanceDescription(L"Door width");
  distance->setOffset(0.75);
  // This set fills every part at once: limits 1 and 9, a step of 0.5 and a list whose values 2, 4
  // and 8 lie inside the limits. The sets for the polar parameter fill only some parts: a list
  // alone for its distances, a minimum and a step without a maximum for its angles.
  PzDbBlockParamValueSet widths;
  widths.setMinimum(1.0, true);
  widths.setMaximum(9.0, true);
  widths.setIncrement(0.5, true);
  widths.setValueList(PzArray<double>{2.0, 4.0, 8.0}, true);
  distance->setValueSet(widths);
  move->getConnections(record, 1);
  record.nodeId = distanceId;
  record.sourceName = L"EndYDelta";
  move->setConnections(record, 1);
  // The selection set names elements by object id and the elements selection names the same point
  // parameter by node id. Both could be filled only here, since the point parameter was added
  // after the move action.
  move->setSelectionSet(PzArray<PzDbObjectId>{line->objectId(), position->objectId()});
  move->setElementsSelectionSet(PzArray<unsigned>{positionId});
  // These settings come before the mirroring in the YZ plane that follows, so transformBy meets an
  // action that already has its location, multiplier and angle offset.
  move->setDisplayLocation(PzGePoint3d(2.0, -1.0, 0.0));
  move->setDistanceMultiplier(-1.5);
  move->setAngleOffset(0.25);
  move->setDistanceType(PzDbBlockAction::kX);
  (void)move->transformBy(
      PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kXAxis)));
  endGrip->setOrientation(PzGeVector3d::kXAxis);
  baseGrip->setOrientation(PzGeVector3d(-1.0, 0.0, 0.0));
  position->setDefinitionPoint(PzGePoint3d(1.0, 2.0, 0.0));
  position->setPoint(PzGePoint3d(1.0, 2.0, 0.0));
  // Each coordinate differs by 0.5 from the current point, so a reader or writer that took one for
  // the other would show a different value.
  position->setUpdatedPoint(PzGePoint3d(1.5, 2.5, 0.0));
  position->setGripId(xyGripId);
  position->setPropertyInfo(deltaX, 0);
  position->setPositionName(L"Position");
  position->setDefinitionLabelPoint(PzGePoint3d(1.0, 3.0, 0.0));
  (void)implOf<PzDbBlockGripExprImpl>(expression.get())
      ->connectTo(PzString(L"DeltaX"), positionId, PzString(L"UpdatedX"));

  // The polar parameter: its end grip, value sets of both kinds, a base
  // angle point moved with it; the base point parameter moved off its
  // base point.
  polar->setDefinitionEndPoint(PzGePoint3d(0.0, 3.0, 0.0));
  polar->setEndPoint(PzGePoint3d(0.0, 3.0, 0.0));
  polar->setUpdatedEndPoint(PzGePoint3d(0.0, 3.0, 0.0));
  polar->setGripNodes(PzArray<unsigned>{0, polarGripId});
  PzDbBlockParamValueSet distances;
  distances.setValueList(PzArray<double>{1.0, 3.0}, true);
  polar->setDistValueSet(distances);
  PzDbBlockParamValueSet angles;
  angles.setMinimum(0.25, true);
  angles.setIncrement(0.5, true);
  polar->setAngleValueSet(angles);
  (void)polar->transformBy(PzGeMatrix3d::translation({1.0, 0.0, 0.0}));
  basepoint->setDefinitionPoint(PzGePoint3d(2.0, 0.0, 0.0));
  (void)basepoint->transformBy(PzGeMatrix3d::translation({0.5, 0.5, 0.0}));

  // A scale action with a computed base point, its three factor records
  // and a scale type, and a rotate action about a base point moved off its
  // filed one.
  auto scale = pzMakeCounted<PzDbBlockScaleAction>();
  scale->setName(L"Scale1");
  scale->setDependent(false);
  scale->setBasePoint(PzGePoint3d(1.0, 1.0, 0.0));
  scale->setOffset(PzGePoint3d(0.5, -0.5, 0.0));
  // The position in this list is the index of the record it feeds: 0 and 1 are the two coordinates
  // of the base point, 2 to 4 the factors. The loop bound of 5 must follow the length of the list.
  const wchar_t* const scaleOutputs[] = {L"UpdatedBaseX", L"UpdatedBaseY", L"Scale", L"XScale",
                                         L"YScale"};
  for (int index = 0; index < 5; ++index) {
    scale->getConnections(record, index);
    record.nodeId = distanceId;
    record.sourceName = scaleOutputs[index];
    scale->setConnections(record, index);
  }
  scale->setScaleType(PzDbBlockAction::kY);
  scale->setSelectionSet(PzArray<PzDbObjectId>{line->objectId()});
  (void)graph->addEdge(distanceId, add("dynamic_scale_action", scale.get()));
  auto rotate = pzMakeCounted<PzDbBlockRotateAction>();
  rotate->setName(L"Rotate1");
  rotate->setBasePoint(PzGePoint3d(2.0, 0.0, 0.0));
  // Record 2 carries the angle. The rotation is driven by the polar parameter, so the edge added
  // below runs from that parameter to this action.
  rotate->getConnections(record, 2);
  record.nodeId = polarId;
  record.sourceName = L"AngleDelta";
  rotate->setConnections(record, 2);
  rotate->setSelectionSet(PzArray<PzDbObjectId>{line->objectId()});
  (void)rotate->transformBy(PzGeMatrix3d::translation({0.0, 1.0, 0.0}));
  (void)graph->addEdge(polarId, add("dynamic_rotate_action", rotate.get()));

  // A user parameter linked to a drawing variable and holding a value, and
  // a properties table with a column of it and of the distance, two rows
  // and values of several kinds.
  auto variable = pzMakeCounted<PzDbDrawingVariable>();
  (void)variable->setName(L"Material");
  (void)variable->setValue(PzResBuf::newRb(1, L"Oak").get());
  // The variable is filed in the dictionary first to get its id, which the user parameter links to
  // and which the constraint parameters further down use as their constraint.
  PzDbObjectId variableId;
  (void)defaults->setAt(L"FUZZ_VARIABLE", variable.get(), variableId);
  auto user = pzMakeCounted<PzDbBlockUserParameter>();
  user->setName(L"User1");
  user->setAssocVarId(variableId);
  user->setExpression(L"Material");
  // The parameter's own value is "Pine" while the linked variable holds "Oak", so the two can be
  // told apart in whatever is read or saved.
  user->setUnkValue(PzResBuf::newRb(1, L"Pine"));
  user->setUserParameterType(static_cast<PzDbBlockUserParameter::UserParameterType>(5));
  add("dynamic_user_parameter", user.get());
  auto sizes = pzMakeCounted<PzDbBlockPropertiesTable>();
  sizes->setTableName(L"Sizes");
  sizes->setMustMatch(true);
  // Columns name their parameters by object id, so both parameters must be in the database before
  // this. The values below address columns by this order: 0 is the distance, 1 the user parameter.
  sizes->appendColumn(distance->objectId(), L"UpdatedDistance");
  sizes->appendColumn(user->objectId(), L"UserVariable");
  sizes->setUnmatchedValue(0, PzResBuf::newRb(40, 1.5).get());
  sizes->setDefaultValue(1, PzResBuf::newRb(290, true).get());
  sizes->setFormat(0, L"2");
  // Column 0 gets 10 in row 0 and 20 in row 1, and column 1 gets a point in row 1 only.
  for (int row = 0; row < 2; ++row) {
    sizes->appendRow();
    (void)sizes->setCellValue(0, row, PzResBuf::newRb(90, std::int32_t{10 * (row + 1)}).get());
  }
  (void)sizes->setCellValue(1, 1, PzResBuf::newRb(10, PzGePoint3d(1.0, 2.0, 3.0)).get());
  // Removing row 0 moves the row with 20 and the point up to index 0, and the row appended next
  // stays without values. The table ends with two rows again, one filled and one not.
  sizes->removeRow(0);
  sizes->appendRow();
  add("dynamic_properties_table", sizes.get());

  // The stretch actions: their selections of the line and the linear
  // parameter, frames, settings and records.
  auto stretch = pzMakeCounted<PzDbBlockStretchAction>();
  // This record is built whole instead of being read from the action first, so its own name and
  // its value type are given here as well.
  stretch->setConnections(PzDbConnectionPoint(distanceId, L"EndXDelta", L"DeltaX", PzDb::kDwgReal),
                          0);
  stretch->setSelectionSet(PzArray<PzDbObjectId>{line->objectId()});
  // Each pair is an object and the list of its indexes that the stretch takes. The node selection
  // does the same with node ids, and its second pair keeps an empty list, so an element selected
  // without any index occurs too.
  stretch->setEntitySelection({{line->objectId(), {1, 5}}});
  stretch->setNodeSelection({{distanceId, {1}}, {positionId, {}}});
  stretch->setStretchFrame({{3.0, -1.0}, {5.0, -1.0}, {5.0, 1.0}});
  stretch->setDistanceType(PzDbBlockAction::kY);
  stretch->setAngleOffset(0.5);
  const unsigned stretchId = add("dynamic_stretch_action", stretch.get());
  (void)graph->addEdge(distanceId, stretchId);
  auto polarStretch = pzMakeCounted<PzDbBlockPolarStretchAction>();
  polarStretch->setConnections(
      PzDbConnectionPoint(polarId, L"BaseXDelta", L"DeltaX", PzDb::kDwgReal), 0);
  polarStretch->setRotateSelection({line->objectId()});
  polarStretch->setEntitySelection({{line->objectId(), {0}}});
  polarStretch->setNodeSelection({{polarId, {0, 1}}});
  // Two points here against three in the stretch action above, so frames of different lengths are
  // filed.
  polarStretch->setStretchFrame({{-1.0, -1.0}, {1.0, 1.0}});
  polarStretch->setSelectionNodeIds({polarId});
  polarStretch->setDistanceMultiplier(2.0);
  const unsigned polarStretchId = add("dynamic_polar_stretch_action", polarStretch.get());
  (void)graph->addEdge(polarId, polarStretchId);

  // Visibility states over the line and the elements, with the grip the
  // parameter builds; a lookup parameter whose node id names an action
  // without a lookup table; an alignment perpendicular to its line.
  visibility->setDefinitionPoint(PzGePoint3d(2.0, 1.0, 0.0));
  visibility->setVisibilityName(L"Visibility1");
  visibility->setVisibilityDescription(L"States");
  visibility->setInitiaized(true);
  visibility->setUnk1(true);
  visibility->setBlockEntityList(PzArray<PzDbObjectId>{line->objectId()});
  // State 0 lists the line, the linear parameter and the move action. State 1 lists no entity and
  // only the point parameter. State 1 is made current only after it exists, which leaves the line
  // out of the current state.
  visibility->setVisibilityState(0, L"Shown", PzArray<PzDbObjectId>{line->objectId()},
                                 PzArray<PzDbObjectId>{distance->objectId(), move->objectId()});
  visibility->setVisibilityState(1, L"Hidden", {}, PzArray<PzDbObjectId>{position->objectId()});
  visibility->setCurrentVisibilityState(1);
  (void)visibility->addGrip(PzDbBlockParameter::kBaseComponent);
  lookup->setDefinitionPoint(PzGePoint3d(3.0, 0.0, 0.0));
  lookup->setLookupName(L"Lookup1");
  lookup->setLookupDescription(L"Sizes");
  // The node id of the move action goes in through the label position, which is an int, hence the
  // cast. The lookup action that has an edge to this parameter is a different node.
  lookup->setLabelPosition(static_cast<int>(moveId));
  (void)lookup->setPropertyValue(L"lookupString", PzResBuf::newRb(1, L"40").get());
  alignment->setDefinitionEndPoint(PzGePoint3d(0.0, 3.0, 0.0));
  alignment->setUpdatedEndPoint(PzGePoint3d(0.0, 3.5, 0.0));
  alignment->setAlignPerpendicular(true);

  // An XY parameter with grips on two corners, labels and value sets, and
  // a rotation parameter with its end grip, a base-angle point apart from
  // the definition's and a value list of angles.
  auto xy = pzMakeCounted<PzDbBlockXYParameter>();
  xy->setName(L"XY1");
  const unsigned xyId = add("dynamic_xy_parameter", xy.get());
  auto rotationGrip = pzMakeCounted<PzDbBlockRotationGrip>();
  rotationGrip->setDefinitionPoint(PzGePoint3d(0.0, 3.0, 0.0));
  const unsigned rotationGripId = add("dynamic_rotation_grip", rotationGrip.get());
  auto rotation = pzMakeCounted<PzDbBlockRotationParameter>();
  rotation->setName(L"Rotation1");
  const unsigned rotationId = add("dynamic_rotation_parameter", rotation.get());
  (void)graph->addEdge(xyGripId, xyId);
  (void)graph->addEdge(rotationGripId, rotationId, true);
  // Two value sets shared by the elements that follow. This one runs from 0.5 to 8 in steps of
  // 0.5, which makes 16 values, and serves the X distance and the constraint parameters. The
  // listed one serves the Y distance and the rotation parameter.
  PzStaticRxObject<PzDbBlockParamValueSet> steps;
  steps.setMinimum(0.5, true);
  steps.setMaximum(8.0, true);
  steps.setIncrement(0.5, true);
  PzStaticRxObject<PzDbBlockParamValueSet> listed;
  listed.setValueList(PzArray<double>{0.5, 1.5, 3.0}, true);
  xy->setDefinitionEndPoint(PzGePoint3d(4.0, -2.0, 0.0));
  xy->setUpdatedEndPoint(PzGePoint3d(5.0, -2.5, 0.0));
  // Four slots, one for each corner, with 0 where a corner has no grip. Only the first and the
  // last corner have one.
  xy->setGripNodes(PzArray<unsigned>{xyGripId, 0, 0, endGripId});
  xy->setXLabel(L"Width");
  xy->setYLabel(L"Height");
  xy->setXLabelDesc(L"Across");
  xy->setYLabelDesc(L"Down");
  xy->setXLabelOffset(0.5);
  xy->setYLabelOffset(-0.5);
  xy->setX(steps);
  xy->setY(listed);
  rotation->setDefinitionBasePoint(PzGePoint3d(0.0, 1.0, 0.0));
  rotation->setDefinitionEndPoint(PzGePoint3d(0.0, 3.0, 0.0));
  // Seen from the definition base point (0, 1), the end moves from straight up to straight left at
  // the same radius of 2. Measured from the definition's base-angle point (4, 1), that is a turn
  // from 90 to 180 degrees.
  rotation->setUpdatedEndPoint(PzGePoint3d(-2.0, 1.0, 0.0));
  rotation->setGripNodes(PzArray<unsigned>{0, rotationGripId});
  rotation->setDefinitionBaseAnglePoint(PzGePoint3d(4.0, 1.0, 0.0));
  // Written directly to the implementation, after the definition's point was set, so the current
  // base-angle point (5, 2) ends up different from the definition's (4, 1).
  implOf<PzDbBlockRotationParameterImpl>(rotation.get())->baseAnglePoint =
      PzGePoint3d(5.0, 2.0, 0.0);
  rotation->setAngleName(L"Angle");
  rotation->setAngleDescription(L"Turn");
  rotation->setOffset(0.25);
  rotation->setValueSet(listed);

  // The constraint parameters, standing for the drawing variable as their
  // constraint: a name, description, offset and value set, the updated end
  // apart from the current one; the angular one with its auxiliary points
  // and flag.
  const std::pair<const char*, PzRxClass*> constraints[] = {
      {"dynamic_linear_constraint_parameter", PzDbBlockLinearConstraintParameter::desc()},
      {"dynamic_horizontal_constraint_parameter", PzDbBlockHorizontalConstraintParameter::desc()},
      {"dynamic_vertical_constraint_parameter", PzDbBlockVerticalConstraintParameter::desc()},
      {"dynamic_aligned_constraint_parameter", PzDbBlockAlignedConstraintParameter::desc()},
      {"dynamic_angular_constraint_parameter", PzDbBlockAngularConstraintParameter::desc()},
      {"dynamic_diametric_constraint_parameter", PzDbBlockDiametricConstraintParameter::desc()},
      {"dynamic_radial_constraint_parameter", PzDbBlockRadialConstraintParameter::desc()},
  };
  for (const auto& [name, cls] : constraints) {
    // The concrete type varies from entry to entry, so the object comes from the class descriptor
    // and is handled through the common base class. Fields without a setter in use here are
    // written through the implementation object.
    PzSmartPtr<PzDbBlockConstraintParameter> constraint(cls->create());
    (void)add(name, constraint.get());
    constraint->setDefinitionBasePoint(PzGePoint3d(0.0, 1.0, 0.0));
    constraint->setDefinitionEndPoint(PzGePoint3d(3.0, 1.0, 0.0));
    constraint->setUpdatedEndPoint(PzGePoint3d(3.5, 1.5, 0.0));
    auto* impl = implOf<PzDbBlockConstraintParameterImpl>(constraint.get());
    impl->name = L"Gap";
    impl->constraintId = variableId;
    // Generic because the description, offset and value set are members of two separate
    // implementation types, reached by the two casts below. A cast that does not fit gives null,
    // and that part is skipped.
    const auto label = [&](auto& labelled) {
      labelled.description = L"Between the jambs";
      labelled.offset = 0.25;
      labelled.valueSet.assign(steps);
    };
    if (auto* linear = dynamic_cast<KuDbBlockLinearConstraintParameterImpl*>(impl))
      label(*linear);
    if (auto* angular = dynamic_cast<PzDbBlockAngularConstraintParameterImpl*>(impl)) {
      label(*angular);
      angular->auxiliaryPoint1 = PzGePoint3d(1.0, 2.0, 0.0);
      // The z of 0.5 lifts this point out of the plane the other points lie in, so a lost third
      // coordinate would show.
      angular->auxiliaryPoint2 = PzGePoint3d(2.0, -1.0, 0.5);
      angular->auxiliaryFlag = true;
    }
  }

  // Must stay after the last addEntry, or entries added later would go without xdata.
  giveEntriesXData(line->objectId());
  // The graph names its properties table after the xdata every entry got,
  // where the table's erase and un-erase at the end of each run put it.
  sizes->erased(sizes.get(), true);
  sizes->erased(sizes.get(), false);
}

PzSmartPtr<PzResBuf> ModuleReaderHarness::instanceDataOf(std::size_t entryIndex) {
  // The object stays open for read while the chain is made. An entry that is not a block element
  // gives null, so callers have to test the result before using the chain.
  PzSmartPtr<PzDbObject> object =
      PzDbObjectIdImpl::openObject(objectIdOf(entryIndex), PzDb::kForRead);
  const PzDbBlockElement* element = PzDbBlockElement::cast(object.get());
  return element ? element->saveInstanceData() : nullptr;
}

// ---------------------------------------------------------------------------
// Runs

std::optional<Outcome> ModuleReaderHarness::run(std::span<const std::uint8_t> input) {
  // Without a first byte there is no entry point to choose, and nothing is run. An input of one
  // byte goes on with an empty rest, and the chosen entry point decides what to do with that.
  if (input.empty())
    return std::nullopt;
  const std::span<const std::uint8_t> rest = input.subspan(1);
  // The remainder maps every byte value to an entry point, so no input is lost for having a large
  // first byte.
  switch (static_cast<EntryPoint>(input[0] % kEntryPointCount)) {
  case EntryPoint::kDwg:
    return runDwg(rest);
  case EntryPoint::kDxf:
    return runDxf(rest);
  case EntryPoint::kInstanceData:
    return runInstanceData(rest);
  }
  return std::nullopt;
}

namespace {

/// Whether `chain` holds the four items of the instance data header and
/// nothing after them.
bool isBareHeader(const PzResBuf* chain) {
  // Only the number of items is compared, not their kinds. A null chain counts 0 and is therefore
  // not a bare header.
  int items = 0;
  for (const PzResBuf* item = chain; item; item = item->nextRb())
    ++items;
  return items == 4;
}

} // namespace

// The input is a header followed by a filed chain. The header goes to runWith, which calls the
// function below with an object and the outcome to fill in. An input whose header does not parse
// gives no outcome at all.
std::optional<Outcome> ModuleReaderHarness::runInstanceData(std::span<const std::uint8_t> input) {
  std::optional<InputHeader> header = parseHeader(input);
  if (!header)
    return std::nullopt;
  // Relies on the header having parsed: on a shorter input, begin() + kHeaderSize would lie past
  // the end.
  std::vector<std::uint8_t> stream(input.begin() + kHeaderSize, input.end());
  // The lowest bit of the reader number is used as a switch: reader 5 keeps the definition values,
  // reader 4 does not.
  const bool keepDefinitionValues = header->reader % 2 == 1;
  return runWith(*header, [&](PzDbObject* object, Outcome& outcome) {
    PzDbMemoryDwgFiler filer = PzDbMemoryDwgFiler::fromBytes(stream, PzDb::kCopyFiler, &database());
    PzSmartPtr<PzResBuf> chain = pzdbDwgInChain(&filer);
    // The status is recorded but does not end the run. What could be read of a damaged stream is
    // still offered to the element, which decides by itself whether to take it.
    outcome.read = filer.filerStatus();
    PzDbBlockElement* element = PzDbBlockElement::cast(object);
    if (!element)
      return;
    outcome.taken = element->loadInstanceData(chain.get(), keepDefinitionValues);
    if (!outcome.taken)
      return;
    // What an element took, it saves in a form a fresh element takes and
    // saves alike. An element with no data of its own saves the bare
    // header, which no element takes.
    PzSmartPtr<PzResBuf> saved = element->saveInstanceData();
    if (isBareHeader(saved.get()))
      return;
    // The twin has the same class as the object, so the cast to an element succeeds here as it did
    // above. It starts without any data, so what it saves can come only from the chain it was
    // given.
    PzSmartPtr<PzDbObject> fresh(object->isA()->create());
    PzDbBlockElement* twin = PzDbBlockElement::cast(fresh.get());
    expect(twin->loadInstanceData(saved.get(), false),
           "a fresh element does not take the instance data saved", outcome.broken);
    // Chains are compared by the bytes they file, which covers the order, the kinds and the values
    // of all items.
    expect(chainStream(twin->saveInstanceData().get(), &database()) ==
               chainStream(saved.get(), &database()),
           "a fresh element saves other instance data", outcome.broken);
  });
}

// ---------------------------------------------------------------------------
// Graph checks

namespace {

using Broken = std::vector<std::string>;

PzArray<unsigned> arrayOf(const std::vector<unsigned>& ids) {
  PzArray<unsigned> array;
  for (unsigned id : ids)
    array.append(id);
  return array;
}

// A copy of the ids in table order. The callers loop over it while the graph changes, which would
// not be possible over the table itself.
std::vector<unsigned> tableNodeIds(const PzDbEvalGraphImpl& impl) {
  std::vector<unsigned> ids;
  for (const PzDbEvalGraphNode& record : impl.table.nodes())
    ids.push_back(record.nodeId);
  return ids;
}

// The tables keep their invariants; `after` names the step.
bool expectConsistent(const PzDbEvalGraph& graph, const std::string& after, Broken& broken) {
  const PzDbEvalGraphImpl& impl = *implOf<PzDbEvalGraphImpl>(&graph);
  // An empty text means that the independent check found nothing wrong. Otherwise the text
  // describes the first thing to report.
  const std::string fault = edgeTableFault(impl);
  expect(fault.empty(), "after " + after + " the edge table breaks: " + fault, broken);
  // The graph's own check has to agree in both directions: it is reported for accepting a broken
  // table as well as for rejecting a sound one. A disagreement is recorded without changing the
  // result, which depends on the independent check alone.
  expect(tablesVerify(impl) == fault.empty(),
         "after " + after + " the edge table's own check disagrees with the independent one",
         broken);
  return fault.empty();
}

// Every node and edge the tables hold answers its queries.
void queryGraph(const PzDbEvalGraph& graph, Broken& broken) {
  const PzDbEvalGraphImpl& impl = *implOf<PzDbEvalGraphImpl>(&graph);
  PzArray<unsigned> all;
  // The order counts too: the vectors are equal only if getAllNodes lists the ids as they stand in
  // the table.
  expect(graph.getAllNodes(all) == Pzen::eOk &&
             std::vector<unsigned>(all.begin(), all.end()) == tableNodeIds(impl),
         "getAllNodes does not list the table's nodes", broken);
  for (unsigned id : tableNodeIds(impl)) {
    PzDbObject* node = nullptr;
    const Pzen::ErrorStatus opened = graph.getNode(id, PzDb::kForRead, node);
    // A node of the table may have an object that does not open, which has to be answered with
    // eFailed. Success with a null pointer and any other error are both reported.
    expect(opened == Pzen::eOk ? node != nullptr : opened == Pzen::eFailed,
           "getNode answers neither a node nor eFailed", broken);
    // Only nodes of a graph in a database were opened by getNode and have to be closed again, or
    // they would stay open for the checks that follow.
    if (node && impl.databaseResident)
      (void)node->close();
    bool active = false;
    expect(graph.getIsActive(id, active) == Pzen::eOk, "getIsActive refuses a node", broken);
    for (bool incoming : {true, false}) {
      PzArray<PzDbEvalEdgeInfo*> edges;
      const Pzen::ErrorStatus listed =
          incoming ? graph.getIncomingEdges(id, edges) : graph.getOutgoingEdges(id, edges);
      expect(listed == Pzen::eOk, "an edge list of a node is refused", broken);
      for (PzDbEvalEdgeInfo* edge : std::as_const(edges)) {
        // The node asked for must be the end of its incoming edges and the start of its outgoing
        // ones.
        expect((incoming ? edge->to() : edge->from()) == id, "an edge list names another node",
               broken);
        // The infos in the list belong to the caller and would leak on each query without this.
        delete edge;
      }
    }
  }
  // A table edge holds positions in the node table, not node ids, so both ends are translated
  // before the query. The count must match as well: the edge from the linear parameter to the move
  // action was added twice in build and is one edge with count 2.
  for (const PzDbEvalGraphEdge& edge : impl.table.edges()) {
    PzDbEvalEdgeInfo info;
    expect(graph.getEdgeInfo(impl.table.nodes()[edge.fromIndex].nodeId,
                             impl.table.nodes()[edge.toIndex].nodeId, info) == Pzen::eOk &&
               info.refCount() == edge.refCount,
           "getEdgeInfo does not answer an edge of the table", broken);
  }
}

// Activating each node lists it first and only nodes of the graph, each
// once; an id the graph does not hold is refused. The activation is reset
// afterwards.
void activateGraph(PzDbEvalGraph& graph, Broken& broken) {
  const PzDbEvalGraphImpl& impl = *implOf<PzDbEvalGraphImpl>(&graph);
  const std::vector<unsigned> ids = tableNodeIds(impl);
  const std::set<unsigned> held(ids.begin(), ids.end());
  for (unsigned id : ids) {
    PzArray<unsigned> activated;
    const bool ok = graph.activate(PzArray<unsigned>{id}, &activated) == Pzen::eOk;
    const std::vector<unsigned> listed(activated.begin(), activated.end());
    const std::set<unsigned> distinct(listed.begin(), listed.end());
    // The set drops repeated ids, so a list such as 4, 7, 4 shrinks from three to two and fails.
    // std::includes needs both ranges sorted, which the sets provide. The test for an empty list
    // must come before front().
    expect(ok && !listed.empty() && listed.front() == id && distinct.size() == listed.size() &&
               std::includes(held.begin(), held.end(), distinct.begin(), distinct.end()),
           "activating a node lists other nodes than it reaches", broken);
  }
  expect(graph.activate(arrayOf(ids)) == Pzen::eOk, "activating every node is refused", broken);
  // One above the last id the graph gave out, so no node can have it.
  expect(graph.activate(PzArray<unsigned>{impl.lastNodeId + 1}) == Pzen::eFailed,
         "activating an id the graph does not hold is taken", broken);
  // Evaluating with two null arguments clears what the activations above left, and the working
  // copy made next starts from a graph without active nodes.
  expect(graph.evaluate(nullptr, nullptr) == Pzen::eOk, "resetting the activation is refused",
         broken);
}

// A working copy of the graph: the same edges, evaluated, then edited
// step by step.
void editWorkingCopy(const PzDbEvalGraph& graph, Broken& broken) {
  // The edits below go to a clone, so the object that was read stays as it was. A graph that
  // cannot be cloned is reported, and the rest is skipped.
  PzSmartPtr<PzDbEvalGraph> copy(graph.clone());
  if (!copy) {
    broken.emplace_back("the graph does not copy");
    return;
  }
  const PzDbEvalGraphImpl& impl = *implOf<PzDbEvalGraphImpl>(copy.get());
  expect(edgeSummary(impl) == edgeSummary(*implOf<PzDbEvalGraphImpl>(&graph)),
         "the working copy has other edges", broken);
  // Each step is followed by a check of the tables, and the first broken one ends the function.
  // Later edits work on the same tables and would only report consequences, and the message names
  // the step that caused the damage.
  if (!expectConsistent(*copy, "the copy", broken))
    return;
  const std::vector<unsigned> ids = tableNodeIds(impl);
  // Evaluation is asked for all nodes, and its result is ignored, since nodes from arbitrary input
  // may well fail to evaluate. What counts is that the tables survive it.
  const PzArray<unsigned> all = arrayOf(ids);
  (void)copy->evaluate(nullptr, &all);
  if (!expectConsistent(*copy, "evaluating the copy", broken))
    return;

  auto node = pzMakeCounted<PzDbDynamicBlockProxyNode>();
  unsigned added = 0;
  // The right side of && is evaluated after addNode has returned, and impl refers to the copy
  // itself, so lastNodeId is already the new one here.
  expect(copy->addNode(node.get(), added) == Pzen::eOk && added == impl.lastNodeId,
         "the copy does not take a new node", broken);
  // The ids were taken before the new node was added, so it gets no edge to itself. Each older
  // node gets a plain edge to it and then a pair starting from it, which links the same two nodes
  // in both directions.
  for (unsigned id : ids) {
    expect(copy->addEdge(id, added) == Pzen::eOk, "an edge to the new node is refused", broken);
    expect(copy->addEdge(added, id, true) == Pzen::eOk, "a pair with the new node is refused",
           broken);
  }
  if (!expectConsistent(*copy, "adding edges to a new node", broken))
    return;
  // One removal for each older node, by the same ends as the plain edges. Whatever still joins the
  // new node afterwards has to go along with the node when it is removed.
  for (unsigned id : ids)
    expect(copy->removeEdge(id, added) == Pzen::eOk, "an edge to the new node does not go", broken);
  if (!expectConsistent(*copy, "removing edges", broken))
    return;
  // An empty graph has no node to take away and goes straight on to removing the new one. This
  // removal is by id and the last one by object, so both forms of removeNode are used.
  if (!ids.empty()) {
    expect(copy->removeNode(ids.front()) == Pzen::eOk, "a node of the copy does not go", broken);
    if (!expectConsistent(*copy, "removing a node", broken))
      return;
  }
  expect(copy->removeNode(node.get()) == Pzen::eOk, "the new node does not go", broken);
  expectConsistent(*copy, "removing the new node", broken);
}

} // namespace

// An object that is not a graph passes without checks. The edge tables are tested first and a
// broken one stops everything, because the queries use the positions stored in the edges to index
// the node table. Activation comes before the working copy, since it resets the graph when it is
// done.
void ModuleReaderHarness::inspect(PzDbObject* object, Outcome& outcome) {
  PzDbEvalGraph* graph = PzDbEvalGraph::cast(object);
  if (!graph || !expectConsistent(*graph, "reading", outcome.broken))
    return;
  queryGraph(*graph, outcome.broken);
  activateGraph(*graph, outcome.broken);
  editWorkingCopy(*graph, outcome.broken);
}

} // namespace pzfuzz
