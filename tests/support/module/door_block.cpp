// The "DOOR" block of the fixture, built through the module's API as a host
// that links it would build one.
#include "support/module/door_block.h"

#include "framework/eval_context.h"
#include "parameters/grips.h"
#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "support/module/block_nodes.h"

#include <gtest/gtest.h>

namespace {

unsigned addGrip(PzDbEvalGraph* graph, unsigned parameterId, const PzGePoint3d& at) {
  auto grip = pzMakeCounted<PzDbBlockLinearGrip>();
  grip->setDefinitionPoint(at);
  // The node is added first because the edge names both of its ends by node id; the parameter must
  // be in the graph already.
  const unsigned id = PzDbEvalGraphShadow(graph).addNode(grip.get());
  EXPECT_EQ(graph->addEdge(id, parameterId, true), Pzen::eOk);
  return id;
}

} // namespace

DoorBlock::DoorBlock(DynamicBlockDrawing& drawing, int rightLines, bool selectParameter) {
  definitionId = drawing.addDefinition(L"DOOR");
  // Collected over several steps and handed to the move action only near the end, once the
  // optional second parameter has joined it.
  PzArray<PzDbObjectId> selection;
  {
    // The inner scope lets go of the record before the graph of the same definition is opened for
    // writing.
    auto record = pzdbSafeOpen<PzDbBlockTableRecord>(definitionId, PzDb::kForWrite);
    auto it = record->newIterator();
    // Read before anything is appended, while the drawing's own line is the first entity; the
    // definition must not be empty here.
    leftLineId = it->objectId();
    // The lines stack upwards: with three they run from (90,0) to (90,1), (90,1) to (90,2) and
    // (90,2) to (90,3). With none the selection starts empty.
    for (int i = 0; i < rightLines; ++i) {
      PzDbObjectId id;
      auto line = pzMakeCounted<PzDbLine>(PzGePoint3d(kWidth, i, 0), PzGePoint3d(kWidth, i + 1, 0));
      EXPECT_EQ(record->appendPzDbEntity(id, line.get()), Pzen::eOk);
      rightLineIds.push_back(id);
      selection.append(id);
    }
  }
  PzSmartPtr<PzDbEvalGraph> graph = drawing.graphOf(definitionId, PzDb::kForWrite);
  PzDbEvalGraphShadow shadow(graph.get());
  auto parameter =
      twoPointParameter<PzDbBlockLinearParameter>(PzGePoint3d(0, 0, 0), PzGePoint3d(kWidth, 0, 0));
  parameter->setName(L"Width");
  parameter->setDistanceName(L"Width");
  PzStaticRxObject<PzDbBlockParamValueSet> values;
  values.setMinimum(30.0, true);
  values.setMaximum(150.0, true);
  values.setValueList(PzArray<double>{60.0, 90.0, 120.0}, true);
  parameter->setValueSet(values);
  // The parameter goes in before its grips, because addGrip needs its node id for the edge.
  parameterId = shadow.addNode(parameter.get());
  baseGripId = addGrip(graph.get(), parameterId, PzGePoint3d(0, 0, 0));
  endGripId = addGrip(graph.get(), parameterId, PzGePoint3d(kWidth, 0, 0));
  // Grips and parameter refer to each other, so this side waits until both grip ids exist. The two
  // slots left over hold 0.
  parameter->setGripNodes(PzArray<unsigned>{baseGripId, endGripId, 0, 0});

  auto move = endPointMove(parameterId);
  moveId = shadow.addNode(move.get());
  // This label parameter stands apart from the door at y = 5. It is added to the graph before its
  // object id is taken for the selection.
  if (selectParameter) {
    auto label = twoPointParameter<PzDbBlockLinearParameter>(PzGePoint3d(kWidth, 5, 0),
                                                             PzGePoint3d(kWidth + 5, 5, 0));
    (void)shadow.addNode(label.get());
    selection.append(label->objectId());
  }
  move->setSelectionSet(selection);
  // The edge runs from the parameter to the action it drives, whereas the grips' edges run from
  // grip to parameter.
  EXPECT_EQ(graph->addEdge(parameterId, moveId), Pzen::eOk);
}

Pzen::ErrorStatus DoorBlock::redefineWider(DynamicBlockDrawing& drawing,
                                           const PzDbBlockRedefinitionEdit& extra) {
  // Counted before the callback below replaces rightLineIds. As the extra line joins that list,
  // three lines become four, and a second call would start from four.
  const int rightLines = static_cast<int>(rightLineIds.size());
  // The order matters: the left line first, then the right-hand lines, then the extra one. The
  // callback tells the new ids apart by position alone.
  PzArray<PzSmartPtr<PzDbEntity>> entities;
  entities.append(pzMakeCounted<PzDbLine>(PzGePoint3d(kWiderLeftX, 0, 0), PzGePoint3d(10, 0, 0)));
  for (int i = 0; i < rightLines; ++i)
    entities.append(
        pzMakeCounted<PzDbLine>(PzGePoint3d(kWidth, i, 0), PzGePoint3d(kWidth, i + 1, 0)));
  entities.append(
      pzMakeCounted<PzDbLine>(PzGePoint3d(kWiderJambX, 0, 0), PzGePoint3d(kWiderJambX, 1, 0)));
  auto select = [&](PzDbBlockTableRecord* record, const PzArray<PzDbObjectId>& ids) {
    leftLineId = ids[0];
    rightLineIds.assign(ids.begin() + 1, ids.end());
    PzSmartPtr<PzDbEvalGraph> graph = drawing.graphOf(definitionId, PzDb::kForWrite);
    PzSmartPtr<PzDbBlockAction> move(
        PzDbEvalGraphShadow(graph.get()).getNode(moveId, PzDb::kForWrite));
    PzArray<PzDbObjectId> selection;
    // Erased ids, those of the replaced lines, drop out. With the second parameter selected and
    // three lines at first, one id stays and four new ones follow, making five.
    for (const PzDbObjectId& id : move->getSelectionSet())
      if (!id.isErased())
        selection.append(id); // the parameter a block that keeps history moves
    for (const PzDbObjectId& id : rightLineIds)
      selection.append(id);
    move->setSelectionSet(selection);
    // `extra` may be empty, and calling an empty function would throw. Its status becomes the
    // callback's answer.
    return extra ? extra(record, ids) : Pzen::eOk;
  };
  auto record = pzdbSafeOpen<PzDbBlockTableRecord>(definitionId, PzDb::kForWrite);
  return pzdbRedefineBlock(record.get(), entities, select);
}

std::vector<PzGePoint3d> lineStarts(const PzDbObjectId& recordId) {
  std::vector<PzGePoint3d> starts;
  auto record = pzdbSafeOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead);
  for (auto it = record->newIterator(); !it->done(); it->step()) {
    PzSmartPtr<PzDbEntity> entity = it->entity();
    // cast gives null for an entity that is not a line, which is skipped; `entity` keeps the
    // object held while `line` is used.
    if (auto* line = PzDbLine::cast(entity.get()))
      starts.push_back(line->startPoint());
  }
  return starts;
}

void expectStarts(const std::vector<PzGePoint3d>& actual,
                  const std::vector<PzGePoint3d>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9);
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9);
  }
}
