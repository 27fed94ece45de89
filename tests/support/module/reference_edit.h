// Test fixture: one edit of a dynamic block reference as the property-change
// road makes it, on a real drawing. The suite changes an element of the
// reference's working graph (a parameter's value, a grip's location); then
// evaluateFrom moves the reference onto a fresh anonymous copy, evaluates
// the working graph from that element onto the copy and commits the
// result. copyOf finds the copy's entity that stands for an entity of the
// definition.
#pragma once

#include "pzdb/entity.h"
#include "references/representation_context.h"

class ReferenceEdit {
public:
  /// The context of `referenceId` (a reference of a dynamic block), with
  /// its storage made.
  explicit ReferenceEdit(const PzDbObjectId& referenceId);

  PzDbBlockRepresentationContext* context() const { return m_context; }
  /// The node of the working graph, cast to T; null when absent or of
  /// another class.
  template <class T> T* node(unsigned nodeId) const {
    return T::cast(m_context->getGraphNode(nodeId).get());
  }
  /// Makes the anonymous copy, evaluates from `nodeId` and, when the
  /// evaluation succeeded, commits it; the evaluation's answer.
  bool evaluateFrom(unsigned nodeId);
  /// The anonymous copy's entity for the definition's `definitionEntityId`,
  /// opened for read; null when there is none.
  PzSmartPtr<PzDbEntity> copyOf(const PzDbObjectId& definitionEntityId) const;

private:
  PzDbObjectId m_referenceId;
  PzDbBlockRepresentationContext* m_context = nullptr; // cached on the reference
};
