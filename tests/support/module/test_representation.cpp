// The test representation context.
#include "support/module/test_representation.h"

#include "framework/eval_graph.h"

#include <gtest/gtest.h>

// Stands in for a block reference's representation context, using a cloned graph and two maps.
// Tests first pair definition entities with clones through pairWithCopy, then attribute
// definitions through pairAttribute; elements under evaluation later find those through
// getRepresentationEntities and getAttribute. The public flags steer the answers, and the undo and
// id-restoring calls do nothing. TestEvaluationContext makes a link reachable to elements by
// storing it under the evaluation key.
TestRepresentationLink::TestRepresentationLink(const PzDbEvalGraph* definitionGraph)
    : m_workingGraph(PzSmartPtr<PzDbEvalGraph>(definitionGraph->clone())) {
  EXPECT_TRUE(m_workingGraph);
}

TestRepresentationLink::~TestRepresentationLink() = default;

// The map keeps the clone alive, so the returned pointer needs no release. Pairing the same id
// again replaces the earlier clone.
PzDbEntity* TestRepresentationLink::pairWithCopy(const PzDbObjectId& definitionId) {
  PzSmartPtr<PzDbEntity> definition = pzdbSafeOpen<PzDbEntity>(definitionId, PzDb::kForRead);
  PzSmartPtr<PzDbEntity> copy(PzDbEntity::cast(definition->clone().get()));
  EXPECT_TRUE(copy);
  m_copies[definitionId] = copy;
  return copy.get();
}

PzDbEntity* TestRepresentationLink::copyOf(const PzDbObjectId& definitionId) const {
  auto found = m_copies.find(definitionId);
  return found == m_copies.end() ? nullptr : found->second.get();
}

PzDbAttribute* TestRepresentationLink::pairAttribute(const PzDbObjectId& definitionId) {
  PzDbEntity* copy = copyOf(definitionId);
  const PzDbAttributeDefinition* definition = PzDbAttributeDefinition::cast(copy);
  EXPECT_TRUE(definition);
  if (!definition)
    return nullptr;
  PzSmartPtr<PzDbAttribute> attribute = pzMakeCounted<PzDbAttribute>();
  attribute->setPosition(definition->position());
  // Keyed by the copy, not by the definition, because getAttribute looks up the pointer it is
  // given. Pairing the entity again therefore calls for pairing its attribute again too.
  m_attributes[copy] = attribute;
  return attribute.get();
}

void TestRepresentationLink::addUndoRecord(PzDbObject*) {}
void TestRepresentationLink::releaseWorkingGraph() {
  m_workingGraph = nullptr;
}
void TestRepresentationLink::restoreIds(const PzDbObjectId&, const PzDbObjectId&,
                                        const PzDbObjectId&, const PzDbObjectId&) {}

// Opens the node for write, so a test can change it in place; after releaseWorkingGraph the answer
// is null.
PzSmartPtr<PzDbEvalExpr> TestRepresentationLink::getGraphNode(unsigned nodeId) {
  if (!m_workingGraph)
    return nullptr;
  return PzDbEvalGraphShadow(m_workingGraph.get()).getNode(nodeId, PzDb::kForWrite);
}

PzDbEvalGraph* TestRepresentationLink::workingGraph() const {
  return m_workingGraph.get();
}

bool TestRepresentationLink::getRepresentationEntities(
    const PzArray<PzDbObjectId>& definitionEntityIds, PzArray<PzSmartPtr<PzDbEntity>>& out,
    bool skipArrayCopies) {
  // Recorded before the refusal check, so refused calls are counted as well.
  skipArrayCopiesAsked.push_back(skipArrayCopies);
  if (refusePairing)
    return false;
  for (const PzDbObjectId& id : definitionEntityIds)
    if (PzDbEntity* copy = copyOf(id))
      out.append(PzSmartPtr<PzDbEntity>(copy));
  return true;
}

PzSmartPtr<PzDbAttribute>
TestRepresentationLink::getAttribute(PzDbAttributeDefinition* definition) {
  auto found = m_attributes.find(definition);
  return found == m_attributes.end() ? nullptr : found->second;
}

PzGeMatrix3d TestRepresentationLink::toWorldTransform(const PzGeMatrix3d& m) {
  // Carries a block-space transform into world space. If blockTransform scales by 2 and m moves by
  // (3, 0, 0), the result moves by (6, 0, 0).
  return blockTransform * m * blockTransform.inverse();
}

bool TestRepresentationLink::hasArrayAction() const {
  return arrayAction;
}
void TestRepresentationLink::setHasArrayAction(bool value) {
  arrayAction = value;
}
bool TestRepresentationLink::isReevaluating() const {
  return reevaluating;
}

TestEvaluationContext::TestEvaluationContext(PzDbRepresentationLink* link) {
  m_context.insertAt(PzDbEvalContextPair(pzdyn::kEvaluateContextKey, link));
}
