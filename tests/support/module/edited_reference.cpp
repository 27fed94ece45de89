// The edited-reference fixture.
#include "support/module/edited_reference.h"

#include "actions/array_action.h"
#include "references/dyn_block_reference.h"
#include "references/representation_commit.h"

#include <gtest/gtest.h>

// Reads a reference's dynamic properties and drives edits of it through its representation
// context. The constructor builds a definition, a reference and its representation data; tests
// then extend the definition's graph and entities before calling edit, which changes the working
// graph, makes the anonymous copy, evaluates and commits. The shown-block readers look up the
// reference's current block on each call, so they follow what an edit left.
PzArray<PzDbDynBlockReferenceProperty> referenceProperties(const PzDbObjectId& referenceId) {
  PzArray<PzDbDynBlockReferenceProperty> properties;
  PzDbDynBlockReference(referenceId).getBlockProperties(properties);
  return properties;
}

PzDbDynBlockReferenceProperty referenceProperty(const PzDbObjectId& referenceId,
                                                const PzString& name) {
  // The first exact name match wins and is returned by value, since the list is a temporary that
  // ends with the loop.
  for (const PzDbDynBlockReferenceProperty& property : referenceProperties(referenceId))
    if (property.propertyName() == name)
      return property;
  ADD_FAILURE() << "no property " << name.toUtf8();
  return PzDbDynBlockReferenceProperty();
}

double doubleOf(const PzDbEvalVariant& value) {
  // The starting value doubles as the failure answer; a stored -1 differs from it just by the
  // absence of a test failure.
  double answer = -1.0;
  EXPECT_EQ(value.getValue(answer), Pzen::eOk);
  return answer;
}

// The reference is inserted on the definition's own record, so until an edit makes a copy, the
// shown block and the definition are the same.
EditedReference::EditedReference(const PzString& name) {
  m_definitionId = m_drawing.addDefinition(name);
  m_referenceId = m_drawing.addReference(m_definitionId);
  (void)m_drawing.addRepresentationData(m_referenceId, m_definitionId);
}

PzDbObjectId EditedReference::addEntity(PzDbEntity* entity) {
  PzDbObjectId id;
  EXPECT_EQ(pzdbSafeOpen<PzDbBlockTableRecord>(m_definitionId, PzDb::kForWrite)
                ->appendPzDbEntity(id, entity),
            Pzen::eOk);
  return id;
}

PzDbObjectId EditedReference::addCircle(const PzGePoint3d& center) {
  // The temporary smart pointer keeps the circle alive until addEntity has appended it.
  return addEntity(pzMakeCounted<PzDbCircle>(center, PzGeVector3d::kZAxis, 1.0).get());
}

unsigned EditedReference::addNode(PzDbEvalExpr* node) {
  // The graph is held in a local so that it stays open while the shadow adds the node.
  PzSmartPtr<PzDbEvalGraph> graph = m_drawing.graphOf(m_definitionId, PzDb::kForWrite);
  return PzDbEvalGraphShadow(graph.get()).addNode(node);
}

void EditedReference::addEdge(unsigned from, unsigned to, bool bidirectional) {
  EXPECT_EQ(m_drawing.graphOf(m_definitionId, PzDb::kForWrite)->addEdge(from, to, bidirectional),
            Pzen::eOk);
}

PzDbBlockRepresentationContext* EditedReference::context() {
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbSafeOpen<PzDbBlockReference>(m_referenceId, PzDb::kForRead);
  PzDbBlockRepresentationContext* made = pzdyn::representationContextFor(reference.get());
  // Each missing piece is filled in separately, so calling this again leaves storage that already
  // exists untouched.
  if (made && made->blockDataDictionaryId.isNull())
    made->ensureRepresentationDictionaries(reference.get(), true);
  if (made && made->definitionGraphId.isNull())
    made->definitionGraphId = m_drawing.graphOf(m_definitionId)->objectId();
  return made;
}

bool EditedReference::edit(unsigned startId, const std::function<bool()>& change) {
  // The context is prepared before `change` runs, because `change` normally reaches its nodes
  // through node(), which uses the same context. A refusal returns before the copy, the evaluation
  // and the commit.
  PzDbBlockRepresentationContext* made = context();
  if (!change())
    return false;
  PzDbEvalGraph* graph = made->ensureWorkingGraph();
  // The flag is cleared and then worked out from the nodes present now; otherwise a true left by
  // an earlier edit would persist after the array action is gone.
  made->setHasArrayAction(false);
  PzArray<unsigned> nodeIds;
  (void)graph->getAllNodes(nodeIds);
  for (unsigned nodeId : nodeIds)
    if (PzDbBlockArrayAction::cast(made->getGraphNode(nodeId).get()))
      made->setHasArrayAction(true);
  EXPECT_EQ(made->makeAnonymousBlock(true), Pzen::eOk);
  // The result is saved because the commit follows whether or not evaluation succeeded.
  const bool evaluated = pzdyn::evaluateFromNode(graph, made, startId);
  made->commitRepresentation();
  return evaluated;
}

void EditedReference::placeReference(const PzGePoint3d& position, const PzGeScale3d& scale,
                                     double rotation) {
  auto reference = pzdbSafeOpen<PzDbBlockReference>(m_referenceId, PzDb::kForWrite);
  EXPECT_EQ(reference->setPosition(position), Pzen::eOk);
  EXPECT_EQ(reference->setScaleFactors(scale), Pzen::eOk);
  EXPECT_EQ(reference->setRotation(rotation), Pzen::eOk);
}

PzGeMatrix3d EditedReference::blockTransform() const {
  return pzdbSafeOpen<PzDbBlockReference>(m_referenceId, PzDb::kForRead)->blockTransform();
}

PzDbObjectId EditedReference::shownBlockId() const {
  return pzdbSafeOpen<PzDbBlockReference>(m_referenceId, PzDb::kForRead)->blockTableRecord();
}

// The returned pointers hold the entities open for read, so let the vector go before changing
// them.
std::vector<PzSmartPtr<PzDbEntity>> EditedReference::shownEntities() const {
  std::vector<PzSmartPtr<PzDbEntity>> entities;
  PzSmartPtr<PzDbBlockTableRecord> record =
      pzdbSafeOpen<PzDbBlockTableRecord>(shownBlockId(), PzDb::kForRead);
  for (auto it = record->newIterator(); !it->done(); it->step())
    entities.push_back(it->entity(PzDb::kForRead));
  return entities;
}

std::vector<PzGePoint3d> EditedReference::shownCircleCenters() const {
  std::vector<PzGePoint3d> centers;
  // Other classes, such as the fixture line, are passed over. With one circle added at (5,0,0) and
  // no edit yet, the block shows a line and a circle, and the answer is the single point (5,0,0).
  for (const PzSmartPtr<PzDbEntity>& entity : shownEntities())
    if (const PzDbCircle* circle = PzDbCircle::cast(entity.get()))
      centers.push_back(circle->center());
  return centers;
}
