// The edit of a reference through its representation context.
#include "support/module/reference_edit.h"

#include "pzdb/block_reference.h"
#include "references/representation_commit.h"

#include <gtest/gtest.h>

namespace {

// Carries out an edit of a block reference through its representation context. The reference is
// opened for read afresh for each use, so the fixture holds only its id and the context pointer.
PzSmartPtr<PzDbBlockReference> openReference(const PzDbObjectId& id) {
  return pzdbSafeOpen<PzDbBlockReference>(id, PzDb::kForRead);
}

} // namespace

ReferenceEdit::ReferenceEdit(const PzDbObjectId& referenceId) : m_referenceId(referenceId) {
  m_context = pzdyn::representationContextFor(openReference(referenceId).get());
  EXPECT_NE(m_context, nullptr);
  // A missing context is recorded as a test failure without stopping the constructor; the other
  // methods need it to be non-null.
  if (m_context)
    m_context->ensureRepresentationDictionaries(openReference(referenceId).get(), true);
}

bool ReferenceEdit::evaluateFrom(unsigned nodeId) {
  EXPECT_EQ(m_context->makeAnonymousBlock(true), Pzen::eOk);
  // A failed evaluation returns before the commit, so its result is not committed.
  if (!pzdyn::evaluateFromNode(m_context->workingGraph(), m_context, nodeId))
    return false;
  m_context->commitRepresentation();
  return true;
}

PzSmartPtr<PzDbEntity> ReferenceEdit::copyOf(const PzDbObjectId& definitionEntityId) const {
  PzArray<PzSmartPtr<PzDbEntity>> copies;
  // One id is asked for, so any number of copies other than one gives null.
  if (!m_context->getRepresentationEntities(PzArray<PzDbObjectId>{definitionEntityId}, copies,
                                            false) ||
      copies.length() != 1)
    return nullptr;
  return copies[0];
}
