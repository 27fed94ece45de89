// The dynamic block definition, the list of its anonymous copies and the
// rebuild of their references after a redefinition.
#include "references/dyn_block_table_record.h"

#include "framework/block_parameter.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "references/definition_history.h"
#include "references/dyn_block_reference.h"
#include "references/reference_property.h"
#include "references/representation_commit.h"
#include "references/representation_context.h"

#include <unordered_set>

namespace {

// Sets the context's isReevaluating for its own life, also when it ends by
// an exception: left set, later edits would skip the lookup and
// properties-table work that the flag holds back.
class ReevaluatingScope {
public:
  explicit ReevaluatingScope(PzDbBlockRepresentationContext* context) : m_context(context) {
    m_context->setReevaluating(true);
  }
  // Writes false, not the value found on entry, so two of these scopes on one context must not
  // nest: the inner one would end the flag for the outer.
  ~ReevaluatingScope() { m_context->setReevaluating(false); }
  // A copy would clear the flag when it died, while the first scope still ran.
  ReevaluatingScope(const ReevaluatingScope&) = delete;
  ReevaluatingScope& operator=(const ReevaluatingScope&) = delete;

private:
  // Borrowed; the context must outlive the scope.
  PzDbBlockRepresentationContext* m_context;
};

void pointAtDefinition(const PzDbObjectId& referenceId, const PzDbObjectId& definitionId) {
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbSafeOpen<PzDbBlockReference>(referenceId, PzDb::kForWrite);
  // A refused move becomes a PzError, so no later rebuild step runs on a reference that still
  // shows its old block.
  pzdyn::throwIfFailed(reference->setBlockTableRecord(definitionId));
}

// The rebuild of a reference that has a context and whose definition has a
// graph (open for write): onto a fresh copy of the definition, from its
// data or snapshot, re-evaluated, its history replayed and committed.
void rebuildOntoDefinition(PzDbBlockRepresentationContext* context,
                           const PzDbDynBlockReference& dynamicReference,
                           PzSmartPtr<PzDbBlockReference> reference,
                           const PzDbObjectId& definitionId, PzDbEvalGraph* graph) {
  const PzDbObjectId referenceId = dynamicReference.blockId();
  // Comes first, while the context still has its old working graph and the reference its old
  // block.
  context->addUndoRecord(graph);
  context->setWorkingGraph(nullptr);
  // Lives to the end of the function, so loading, evaluation, replay and commit all run with the
  // flag set.
  pzdyn::UpdatingFromDefinitionScope updating(context);
  // Fetched before the context is initialized: its absence is an input to initializeContext, and
  // the same record is replayed further down.
  PzSmartPtr<PzDbXrecord> history = context->getHistoryRecord();
  const bool noHistory = !history;
  pointAtDefinition(referenceId, definitionId);
  context->anonymousBlockId = PzDbObjectId();
  // The ids as the reference stood before: the copy it showed stays named
  // until the fresh copy replaces it.
  context->initializeContext(dynamicReference, reference.get(), graph, true, true, noHistory);
  // The flag may still describe the graph of the old definition.
  context->setHasArrayAction(pzdyn::graphHasArrayAction(context->workingGraph()));
  pzdyn::throwIfFailed(context->makeAnonymousBlock(false));
  {
    // Open just for the attribute sync; the braces close the definition before evaluation starts.
    PzSmartPtr<PzDbBlockTableRecord> definition =
        pzdbSafeOpen<PzDbBlockTableRecord>(definitionId, PzDb::kForRead);
    pzdyn::syncAttributes(reference.get(), definition.get());
  }
  // The caller moved its handle in, so this drops the last one held here before evaluation and
  // commit work on the reference.
  reference = nullptr;
  // Evaluation is skipped in one case: there is a history but the HData dictionary id is null. The
  // replay below then works on the graph as it was loaded.
  if (noHistory || !context->getHDataDictionaryId().isNull()) {
    // Ends with this block, so the history replay runs with isReevaluating off again.
    ReevaluatingScope reevaluating(context);
    pzdyn::reevaluate(context);
  }
  // Without a database there is nothing to read the chain against, and the replay is left out
  // while the commit still follows.
  if (PzDbDatabase* database = referenceId.database(); history && database) {
    PzSmartPtr<PzResBuf> chain;
    pzdyn::throwIfFailed(history->rbChain(chain, database));
    (void)context->replayHistory(chain.get());
  }
  // Last, so that it takes in both the evaluation and the replay; a PzError from any earlier step
  // skips it.
  context->commitRepresentation();
}

// Rebuilds one reference from the definition and its graph (open for
// write; null when the definition has none).
void rebuildReference(const PzDbObjectId& referenceId, const PzDbObjectId& definitionId,
                      PzDbEvalGraph* graph) {
  // Built before the reference moves, because initializeContext later needs it to describe the old
  // state.
  const PzDbDynBlockReference dynamicReference(referenceId);
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbSafeOpen<PzDbBlockReference>(referenceId, PzDb::kForRead);
  PzDbBlockRepresentationContext* context = getRepresentationContext(reference.get(), true, true);
  // Either one missing means there is nothing to evaluate. The reference then shows the definition
  // itself instead of a copy, and a cached context must not keep a graph of the old definition.
  if (!context || !graph) {
    if (PzDbBlockRepresentationContext* cached =
            pzdyn::getCachedRepresentationContext(reference.get(), false))
      cached->setWorkingGraph(nullptr);
    pointAtDefinition(referenceId, definitionId);
    return;
  }
  try {
    rebuildOntoDefinition(context, dynamicReference, std::move(reference), definitionId, graph);
  } catch (const PzError&) {
    // The stored data are as they were; the next use loads them afresh.
    context->setWorkingGraph(nullptr);
    // Passed on so that updateAnonymousBlocks stops at this reference and leaves the ones after it
    // untouched.
    throw;
  }
}

// The definition is open for read only during the lookup and closes on return, while the graph
// stays open for write as long as the caller keeps the pointer. A definition that does not open
// throws; one without a graph gives null.
PzSmartPtr<PzDbEvalGraph> definitionGraph(const PzDbObjectId& definitionId) {
  PzSmartPtr<PzDbBlockTableRecord> definition =
      pzdbSafeOpen<PzDbBlockTableRecord>(definitionId, PzDb::kForRead);
  return PzDbEvalGraphShadow::getGraph(definition.get(), pzdyn::kEnhancedBlockKey, PzDb::kForWrite);
}

} // namespace

PzDbDynBlockTableRecord::PzDbDynBlockTableRecord(const PzDbObjectId& blockTableRecordId)
    : m_blockTableRecordId(std::make_unique<PzDbObjectId>(blockTableRecordId)) {}

// Goes through blockTableRecordId() so that a source holding no id yields a null id instead of a
// dereferenced empty pointer.
PzDbDynBlockTableRecord::PzDbDynBlockTableRecord(const PzDbDynBlockTableRecord& other)
    : m_blockTableRecordId(std::make_unique<PzDbObjectId>(other.blockTableRecordId())) {}

PzDbDynBlockTableRecord& PzDbDynBlockTableRecord::operator=(const PzDbDynBlockTableRecord& other) {
  if (this != &other)
    m_blockTableRecordId = std::make_unique<PzDbObjectId>(other.blockTableRecordId());
  return *this;
}

PzDbDynBlockTableRecord::~PzDbDynBlockTableRecord() = default;

bool PzDbDynBlockTableRecord::isDynamicBlock() const {
  return PzDbDynBlockReference::isDynamicBlock(blockTableRecordId());
}

bool PzDbDynBlockTableRecord::isDynamicBlock(const PzDbBlockTableRecord* record) {
  return record && PzDbDynBlockReference::isDynamicBlock(record->objectId());
}

PzDbObjectId PzDbDynBlockTableRecord::blockTableRecordId() const {
  // The private default constructor leaves the pointer empty; that state reads as a null id.
  return m_blockTableRecordId ? *m_blockTableRecordId : PzDbObjectId();
}

Pzen::ErrorStatus PzDbDynBlockTableRecord::getAnonymousBlockIds(PzArray<PzDbObjectId>& ids) const {
  const PzDbObjectId definitionId = blockTableRecordId();
  if (!definitionId.isValid())
    return Pzen::eInvalidObjectId;
  PzDbDatabase* database = definitionId.database();
  if (!database)
    return Pzen::eInvalidInput;
  return pzStatusOf([&] {
    // Seeded with what the caller already holds. If ids starts as A and the walk meets A, B and B,
    // just B is appended, once, because insert reports true for a first insertion alone.
    std::unordered_set<PzDbObjectId> listed(ids.begin(), ids.end());
    (void)pzdyn::forEachCopyOfDefinition(
        database, definitionId, [&](const PzDbBlockTableRecord& record) {
          if (record.isAnonymous() && listed.insert(record.objectId()).second)
            ids.append(record.objectId());
        });
    return Pzen::eOk;
  });
}

Pzen::ErrorStatus PzDbDynBlockTableRecord::updateAnonymousBlocks() const {
  return pzStatusOf([&] {
    const PzDbObjectId definitionId = blockTableRecordId();
    // Opened once and shared by all the rebuilds below. If the definition does not open, this
    // throws before any reference has changed.
    PzSmartPtr<PzDbEvalGraph> graph = definitionGraph(definitionId);
    // The decision was made from the graph before the redefinition.
    pzdyn::forgetHistoryDecision(
        pzdbSafeOpen<PzDbBlockTableRecord>(definitionId, PzDb::kForRead).get());
    // Listed before the loop, since each rebuild makes a fresh anonymous copy; the loop must visit
    // the old copies and not the ones it creates.
    PzArray<PzDbObjectId> anonymousIds;
    (void)getAnonymousBlockIds(anonymousIds);
    for (const PzDbObjectId& anonymousId : anonymousIds) {
      // Also gathered up front, because rebuilding takes the references off this copy. The record
      // opened for the query closes at the end of that statement, ahead of the erase.
      PzArray<PzDbObjectId> referenceIds;
      (void)pzdbSafeOpen<PzDbBlockTableRecord>(anonymousId, PzDb::kForRead)
          ->getBlockReferenceIds(referenceIds, true);
      for (const PzDbObjectId& referenceId : referenceIds)
        rebuildReference(referenceId, definitionId, graph.get());
      // The references now sit on the definition, and the old copies are kept.
      if (!graph)
        continue;
      // Runs after the last reference of this copy has moved away. A copy that no longer opens is
      // passed over.
      if (PzSmartPtr<PzDbObject> record =
              PzDbObjectIdImpl::openObject(anonymousId, PzDb::kForWrite))
        (void)record->erase(true);
    }
    return Pzen::eOk;
  });
}

namespace pzdyn {

// Throws for a null definition before anything is opened, so the reference stays as it was.
Pzen::ErrorStatus updateBlockReference(const PzDbObjectId& referenceId,
                                       const PzDbObjectId& definitionId) {
  if (definitionId.isNull())
    throw PzError(Pzen::eNullObjectId);
  PzSmartPtr<PzDbEvalGraph> graph = definitionGraph(definitionId);
  rebuildReference(referenceId, definitionId, graph.get());
  return Pzen::eOk;
}

void reevaluate(PzDbBlockRepresentationContext* context) {
  PzDbEvalGraph* graph = context->workingGraph();
  if (!graph)
    return;
  PzSmartPtr<PzDbDictionary> data =
      pzdbSafeOpen<PzDbDictionary>(context->blockDataDictionaryId, PzDb::kForRead);
  PzDbEvalGraphShadow shadow(graph);
  PzArray<unsigned> start;
  for (auto it = data->newIterator(); !it->done(); it->next()) {
    // Zero means that the key names no node; such keys, and ids the graph does not have, are
    // skipped.
    const unsigned nodeId = nodeIdOfKey(it->name());
    PzSmartPtr<PzDbEvalExpr> node = nodeId ? shadow.getNode(nodeId, PzDb::kForWrite) : nullptr;
    if (!node)
      continue;
    PzSmartPtr<PzDbBlockElement> element(node);
    // Parameters alone are starting points. If the data name parameter 3 and action 5, start holds
    // just 3, and the action takes part only if activation reaches it.
    if (PzDbBlockParameter::cast(element.get()))
      start.append(nodeId);
  }
  PzArray<unsigned> activated;
  (void)graph->activate(start, &activated);
  PzStaticRxObject<PzDbEvalContext> evaluation;
  // Puts the context, as its PzDbRepresentationLink base, where code run by the evaluation can
  // look it up by key.
  evaluation.insertAt(
      PzDbEvalContextPair(kEvaluateContextKey, static_cast<PzDbRepresentationLink*>(context)));
  if (graph->evaluate(&evaluation) == Pzen::eOk)
    (void)reevaluateAllArrayActions(graph, activated, &evaluation);
}

UpdatingFromDefinitionScope::UpdatingFromDefinitionScope(PzDbBlockRepresentationContext* context)
    : m_context(context) {
  m_context->setUpdatingFromDefinition(true);
}

// Resets to false whatever the flag was before, so scopes on the same context must not overlap.
UpdatingFromDefinitionScope::~UpdatingFromDefinitionScope() {
  m_context->setUpdatingFromDefinition(false);
}

} // namespace pzdyn
