// Test fixture: a representation context for evaluating elements without a
// block reference. TestRepresentationLink answers the lookups elements make
// while they evaluate from a working graph it holds (a copy of a
// definition graph) and from pairs of definition entities and their
// copies, which stand for the anonymous block's entities; attribute
// definitions pair with attributes the same way. It records what the
// selection transform asked of it, and can be told to refuse pairing.
// evaluationContextFor puts a link in an evaluation context as the
// representation context.
#pragma once

#include "framework/eval_context.h"
#include "framework/representation_link.h"
#include "pzdb/attribute.h"
#include "pzdb/entity.h"

#include <map>
#include <vector>

class TestRepresentationLink : public PzDbRepresentationLink {
public:
  /// Over a working copy of `definitionGraph` (which must be readable).
  explicit TestRepresentationLink(const PzDbEvalGraph* definitionGraph);
  ~TestRepresentationLink() override;

  /// Pairs the definition entity `definitionId` with a new copy of it
  /// outside any drawing, and answers the copy.
  PzDbEntity* pairWithCopy(const PzDbObjectId& definitionId);
  /// The copy paired with `definitionId`; null when unpaired.
  PzDbEntity* copyOf(const PzDbObjectId& definitionId) const;
  /// Pairs the attribute definition `definitionId` (already paired with its
  /// copy) with a new attribute at the definition's position; answers it.
  PzDbAttribute* pairAttribute(const PzDbObjectId& definitionId);
  /// The node of the working graph, cast to T; null when absent or of another class.
  template <class T> T* node(unsigned nodeId) { return T::cast(getGraphNode(nodeId).get()); }

  /// What toWorldTransform multiplies by: the reference's block transform.
  PzGeMatrix3d blockTransform;
  /// getRepresentationEntities answers false (and pairs nothing).
  bool refusePairing = false;
  bool reevaluating = false;
  bool arrayAction = false;
  /// The skipArrayCopies argument of each getRepresentationEntities call.
  std::vector<bool> skipArrayCopiesAsked;

  void addUndoRecord(PzDbObject* graph) override;
  void releaseWorkingGraph() override;
  void restoreIds(const PzDbObjectId& blockReferenceId, const PzDbObjectId& dynamicBlockId,
                  const PzDbObjectId& anonymousBlockId,
                  const PzDbObjectId& blockDataDictionaryId) override;
  PzSmartPtr<PzDbEvalExpr> getGraphNode(unsigned nodeId) override;
  PzDbEvalGraph* workingGraph() const override;
  /// The copies paired with the ids, in order; an unpaired id is left out.
  bool getRepresentationEntities(const PzArray<PzDbObjectId>& definitionEntityIds,
                                 PzArray<PzSmartPtr<PzDbEntity>>& out,
                                 bool skipArrayCopies) override;
  PzSmartPtr<PzDbAttribute> getAttribute(PzDbAttributeDefinition* definition) override;
  /// blockTransform · m · blockTransform⁻¹.
  PzGeMatrix3d toWorldTransform(const PzGeMatrix3d& m) override;
  bool hasArrayAction() const override;
  void setHasArrayAction(bool value) override;
  bool isReevaluating() const override;

private:
  PzSmartPtr<PzDbEvalGraph> m_workingGraph;
  std::map<PzDbObjectId, PzSmartPtr<PzDbEntity>> m_copies;
  std::map<const PzDbEntity*, PzSmartPtr<PzDbAttribute>> m_attributes;
};

/// An evaluation context holding `link` as the representation context.
class TestEvaluationContext {
public:
  explicit TestEvaluationContext(PzDbRepresentationLink* link);
  const PzDbEvalContext* get() const { return &m_context; }

private:
  PzStaticRxObject<PzDbEvalContext> m_context;
};
