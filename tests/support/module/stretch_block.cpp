// The stretched block of stretch_block.h, built through pzdb and the
// module's classes.
#include "support/module/stretch_block.h"

#include "framework/eval_graph.h"
#include "parameters/grips.h"
#include "pzdb/block_table.h"
#include "references/representation_commit.h"
#include "support/module/block_nodes.h"

#include <gtest/gtest.h>

// Builds a complete drawing in its constructor, then lets tests push a new parameter value through
// it. The definition's entities come first, because the hatch and the tests name them by id; the
// evaluation graph follows, and the reference comes last, once the block is finished. A test
// usually sets the action's selections through openAction, takes a fresh context, calls
// setDistance on it and looks at the resulting entities through representationCopyOf. parameterId
// and actionId link the steps, since they find the same nodes in the definition's graph and in a
// context's working graph.
StretchBlock::StretchBlock() {
  m_definition = m_drawing.addDefinition(L"FRAME");
  {
    // The bottom line is whatever entity the iterator meets first, so it is read before others are
    // added. The scope lets go of the record before add opens it again for write.
    auto record = pzdbSafeOpen<PzDbBlockTableRecord>(m_definition, PzDb::kForWrite);
    bottom = record->newIterator()->objectId();
  }
  right = add(pzMakeCounted<PzDbLine>(PzGePoint3d(10, 0, 0), PzGePoint3d(10, 5, 0)).get());
  top = add(pzMakeCounted<PzDbLine>(PzGePoint3d(10, 5, 0), PzGePoint3d(0, 5, 0)).get());
  left = add(pzMakeCounted<PzDbLine>(PzGePoint3d(0, 5, 0), PzGePoint3d(0, 0, 0)).get());
  auto polyline = pzMakeCounted<PzDbPolyline>();
  for (const PzGePoint2d& corner :
       {PzGePoint2d(0, 6), PzGePoint2d(10, 6), PzGePoint2d(10, 8), PzGePoint2d(0, 8)})
    EXPECT_EQ(polyline->addVertexAt(polyline->numVerts(), corner), Pzen::eOk);
  polyline->setClosed(true);
  strip = add(polyline.get());
  polyline = nullptr;
  auto filled = pzMakeCounted<PzDbHatch>();
  // The hatch joins the definition before its loop is set, and the loop names the strip by id, so
  // the strip must have been added earlier. The loop's points repeat the strip's corners.
  hatch = add(filled.get());
  EXPECT_EQ(filled->setAssociative(true), Pzen::eOk);
  EXPECT_EQ(filled->appendLoop({{0, 6}, {10, 6}, {10, 8}, {0, 8}}, {strip}), Pzen::eOk);
  filled = nullptr;
  // With radius 0.5 the circle reaches from x = 9.5 to x = 10.5, so it straddles the right line at
  // x = 10.
  circle = add(pzMakeCounted<PzDbCircle>(PzGePoint3d(10, 2.5, 0), PzGeVector3d::kZAxis, 0.5).get());
  auto measured = pzMakeCounted<PzDbAlignedDimension>();
  measured->setXLine1Point(PzGePoint3d(0, -1, 0));
  measured->setXLine2Point(PzGePoint3d(10, -1, 0));
  measured->setDimLinePoint(PzGePoint3d(5, -2, 0));
  dimension = add(measured.get());

  PzSmartPtr<PzDbEvalGraph> graph = m_drawing.graphOf(m_definition, PzDb::kForWrite);
  PzDbEvalGraphShadow shadow(graph.get());
  auto parameter =
      twoPointParameter<PzDbBlockLinearParameter>(PzGePoint3d(0, 0, 0), PzGePoint3d(10, 0, 0));
  parameter->setName(L"Width");
  parameterId = shadow.addNode(parameter.get());
  PzArray<unsigned> grips;
  // Node ids exist only once addNode has answered them, so the grips are collected here and handed
  // to the parameter after the loop, start grip first.
  for (const PzGePoint3d& at : {PzGePoint3d(0, 0, 0), PzGePoint3d(10, 0, 0)}) {
    auto grip = pzMakeCounted<PzDbBlockLinearGrip>();
    grip->setDefinitionPoint(at);
    grips.append(shadow.addNode(grip.get()));
    EXPECT_EQ(graph->addEdge(grips[grips.length() - 1], parameterId, true), Pzen::eOk);
  }
  parameter->setGripNodes(grips);

  auto action = pzMakeCounted<PzDbBlockStretchAction>();
  const wchar_t* outputs[] = {L"EndXDelta", L"EndYDelta"};
  // Input 0 of the action reads the parameter's EndXDelta and input 1 its EndYDelta.
  for (int index = 0; index < 2; ++index)
    connectRecord(*action, index, parameterId, outputs[index]);
  actionId = shadow.addNode(action.get());
  EXPECT_EQ(graph->addEdge(parameterId, actionId), Pzen::eOk);

  // Placed 100 units along x, so block coordinates and world coordinates differ.
  m_reference = m_drawing.addReference(m_definition, PzGePoint3d(100, 0, 0));
}

// Opens the record afresh for each entity and lets it go when the statement ends, so calls can
// follow one another. The id is filled in by the append.
PzDbObjectId StretchBlock::add(PzDbEntity* entity) {
  PzDbObjectId id;
  EXPECT_EQ(pzdbSafeOpen<PzDbBlockTableRecord>(m_definition, PzDb::kForWrite)
                ->appendPzDbEntity(id, entity),
            Pzen::eOk);
  return id;
}

PzSmartPtr<PzDbBlockStretchAction> StretchBlock::openAction() {
  PzSmartPtr<PzDbEvalGraph> graph = m_drawing.graphOf(m_definition, PzDb::kForRead);
  return PzSmartPtr<PzDbBlockStretchAction>(PzDbBlockStretchAction::cast(
      PzDbEvalGraphShadow(graph.get()).getNode(actionId, PzDb::kForWrite).get()));
}

std::vector<PzDbObjectId> StretchBlock::addStretchedLines(int count) {
  std::vector<PzDbObjectId> ids;
  PzSmartPtr<PzDbBlockStretchAction> action = openAction();
  // Starts from the selections already on the action, so lines are added to them and nothing set
  // earlier is lost.
  PzArray<PzDbObjectId> selection = action->getSelectionSet();
  PzArray<PzDbBlockStretchEntityItem> items;
  action->getEntitySelection(items);
  for (int i = 0; i < count; ++i) {
    ids.push_back(add(pzMakeCounted<PzDbLine>(PzGePoint3d(i, 20, 0), PzGePoint3d(i, 21, 0)).get()));
    selection.append(ids.back());
    // The index list {0} names the line's first point only: for i = 2, (2, 20) is listed and (2,
    // 21) is not.
    items.append({ids.back(), {0}});
  }
  action->setSelectionSet(selection);
  action->setEntitySelection(items);
  return ids;
}

PzDbBlockRepresentationContext* freshRepresentationContext(const PzDbObjectId& referenceId) {
  auto reference = pzdbSafeOpen<PzDbBlockReference>(referenceId, PzDb::kForRead);
  PzDbBlockRepresentationContext* context = pzdyn::representationContextFor(reference.get());
  EXPECT_TRUE(context);
  // A failed EXPECT does not stop the function, so null has to leave here before the context is
  // used.
  if (!context)
    return nullptr;
  context->ensureRepresentationDictionaries(reference.get(), true);
  // Cleared before the anonymous block is made, so a graph left by an earlier call is not reused.
  context->setWorkingGraph(nullptr);
  EXPECT_EQ(context->makeAnonymousBlock(false), Pzen::eOk);
  return context;
}

bool StretchBlock::setDistance(PzDbBlockRepresentationContext* context, double distance) {
  auto* working = PzDbBlockLinearParameter::cast(context->getGraphNode(parameterId).get());
  if (!working ||
      !working->setPropertyValue(L"UpdatedDistance", PzResBuf::newRb(40, distance).get()))
    return false;
  if (!pzdyn::evaluateFromNode(context->workingGraph(), context, parameterId))
    return false;
  // Reached only when the value was accepted and evaluation succeeded; on either failure nothing
  // is committed.
  context->commitRepresentation();
  return true;
}

PzSmartPtr<PzDbEntity> representationCopyOf(PzDbBlockRepresentationContext* context,
                                            const PzDbObjectId& id) {
  PzArray<PzSmartPtr<PzDbEntity>> copies;
  EXPECT_TRUE(context->getRepresentationEntities(PzArray<PzDbObjectId>{id}, copies, false));
  EXPECT_EQ(copies.length(), 1);
  return copies.isEmpty() ? nullptr : copies[0];
}
