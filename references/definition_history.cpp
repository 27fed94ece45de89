// The history decision of a dynamic block definition: the gathering of its
// references (direct ones and those of its anonymous copies), the
// classification of its graph's actions and grips, the two rules, the
// cache in the definition's block record and the policy applied to the
// references' history storage.
#include "references/definition_history.h"

#include "actions/array_action.h"
#include "actions/flip_action.h"
#include "actions/lookup_action.h"
#include "actions/rotate_action.h"
#include "framework/block_action.h"
#include "framework/block_grip.h"
#include "framework/eval_context.h"
#include "parameters/lookup_parameter.h"
#include "parameters/polar_parameter.h"
#include "parameters/properties_table.h"
#include "pzdb/database.h"
#include "pzdb/services.h"
#include "references/dyn_block_reference.h"
#include "references/representation_context.h"

#include <unordered_set>

namespace {

// Decides whether the references of a dynamic block definition keep their history storage, and
// strips that storage where they need not. definitionKeepsHistory leads: it goes from a reference
// through the tag of the block it shows to the definition, and returns the cached answer if one is
// marked as computed. Otherwise it collects the references, sorts the graph's nodes into maps
// keyed by parameter, and lets the number of driven parameters choose the rule. The policy is
// applied to the references before the answer is stored, and forgetHistoryDecision makes the next
// call decide again.
constexpr int kTrueNameCode = 1000;

using IdSet = std::unordered_set<PzDbObjectId>;

// A null handle means that no source was tagged; the null id returned for it stops
// definitionKeepsHistory.
PzDbObjectId idOfHandle(const PzDbDatabase* database, PzDbHandle handle) {
  if (!database || handle.isNull())
    return PzDbObjectId();
  return database->getPzDbObjectId(handle);
}

// Appends the record's direct references that `seen` does not hold.
void appendUnseen(const PzDbBlockTableRecord* record, PzArray<PzDbObjectId>& ids, IdSet& seen) {
  PzArray<PzDbObjectId> references;
  (void)record->getBlockReferenceIds(references, true);
  // The insertion succeeds only for an id not met before, which drops repeats within this list as
  // well as earlier ones: with A seen, the references A, B, B append B once.
  for (const PzDbObjectId& id : references)
    if (seen.insert(id).second)
      ids.append(id);
}

// The 1000 text after the 1001 item of the record's xdata of `app`.
PzString trueNameUnder(const PzDbObject* record, const wchar_t* app) {
  PzSmartPtr<PzResBuf> chain = PzDbObjectUtilities::readXData(record, app);
  const PzResBuf* name = chain ? chain->nextRb() : nullptr;
  // An item of another type counts as no name, so callers need to test only for an empty string.
  return name && name->restype() == kTrueNameCode ? name->getString() : PzString();
}

// Whether the action's selection holds a live parameter.
bool selectsParameter(const PzDbBlockAction* action) {
  for (const PzDbObjectId& id : action->getSelectionSet()) {
    // Selected parameters erased since do not count, so a selection left with only such entries
    // gives false.
    if (id.isNull() || id.isErased())
      continue;
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::safeOpenObject(id, PzDb::kForRead);
    if (PzDbBlockParameter::cast(object.get()))
      return true;
  }
  return false;
}

// The opposite case, an array on a polar parameter, is what classifyHistoryNodes counts in
// polarArrayCount.
bool isArrayNotOnPolar(const pzdyn::HistoryAction& entry) {
  return PzDbBlockArrayAction::cast(entry.action.get()) &&
         !PzDbBlockPolarParameter::cast(entry.parameter.get());
}

// Removes and erases the entry `key` of the open dictionary when it is there.
void removeEntry(PzDbDictionary* dictionary, const wchar_t* key) {
  PzDbObjectId id;
  // Removal comes first because it supplies the id. Leaving the dictionary does not erase the
  // object, hence the separate erase below.
  if (dictionary->remove(key, id) != Pzen::eOk)
    return;
  if (PzSmartPtr<PzDbObject> entry = PzDbObjectIdImpl::openObject(id, PzDb::kForWrite))
    (void)entry->erase(true);
}

// The reference's history storage brought in line with `keep`.
void applyHistoryPolicyTo(PzDbBlockReference* reference, bool keep) {
  PzSmartPtr<PzDbDictionary> extension =
      pzdbOpen<PzDbDictionary>(reference->extensionDictionary(), PzDb::kForWrite);
  if (!extension)
    return;
  PzSmartPtr<PzDbDictionary> representation =
      PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(
          extension.get(), kBlockRepresentationKey, PzDb::kForRead);
  PzSmartPtr<PzDbDictionary> cache =
      representation ? PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(
                           representation.get(), kAppDataCacheKey, PzDb::kForWrite)
                     : nullptr;
  // A reference missing any level of the chain, from extension dictionary through representation
  // to cache, has no history storage and is left unchanged.
  if (!cache)
    return;
  // The storage entries must be of their classes whatever is decided.
  (void)PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(cache.get(), kEnhancedBlockDataKey,
                                                                 PzDb::kForRead);
  (void)PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(
      cache.get(), kEnhancedBlockHDataKey, PzDb::kForRead);
  (void)PzDbObjectUtilities::openDictionaryEntry<PzDbXrecord>(cache.get(), kEnhancedBlockHistoryKey,
                                                              PzDb::kForRead);
  if (keep)
    return;
  // Only these two entries go; the one under kEnhancedBlockDataKey stays whatever the decision.
  removeEntry(cache.get(), kEnhancedBlockHDataKey);
  removeEntry(cache.get(), kEnhancedBlockHistoryKey);
}

} // namespace

namespace pzdyn {

// Seeding the set from `ids` lets callers accumulate over several calls without duplicates. True
// means that there was a record, not that anything was appended.
bool appendDirectReferences(const PzDbBlockTableRecord* record, PzArray<PzDbObjectId>& ids) {
  if (!record)
    return false;
  IdSet seen(ids.begin(), ids.end());
  appendUnseen(record, ids, seen);
  return true;
}

bool appendTrueNameReferences(const PzDbObjectId& recordId, PzArray<PzDbObjectId>& ids) {
  PzSmartPtr<PzDbBlockTableRecord> record =
      pzdbOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead);
  // Only the first true-name application counts here, while isCopyOfDefinition also accepts the
  // second.
  if (!record || !PzDbObjectUtilities::readXData(record.get(), kPzDbDynamicBlockTrueNameApp))
    return false;
  return appendDirectReferences(record.get(), ids);
}

bool isCopyOfDefinition(const PzDbObjectId& definitionId, const PzDbObjectId& candidateId,
                        const PzDbBlockTable* blockTable) {
  PzSmartPtr<PzDbObject> candidate = PzDbObjectIdImpl::openObject(candidateId, PzDb::kForRead);
  if (!candidate || !blockTable)
    return false;
  PzString name = trueNameUnder(candidate.get(), kPzDbDynamicBlockTrueNameApp);
  // The second application is a fallback for a missing name only. If the first names some other
  // block, the answer is false even when the second names the definition.
  if (name.isEmpty())
    name = trueNameUnder(candidate.get(), kPzDbDynamicBlockTrueName2App);
  PzDbObjectId named;
  return !name.isEmpty() && blockTable->getIdAt(name, named) == Pzen::eOk && named == definitionId;
}

bool forEachCopyOfDefinition(PzDbDatabase* database, const PzDbObjectId& definitionId,
                             const std::function<void(const PzDbBlockTableRecord& record)>& visit) {
  if (!database)
    return false;
  PzSmartPtr<PzDbBlockTable> table =
      pzdbOpen<PzDbBlockTable>(database->blockTableId(), PzDb::kForRead);
  std::unique_ptr<PzDbSymbolTableIterator> it = table ? table->newIterator(true, true) : nullptr;
  // False means that the table could not be walked; a walk that finds no copy still returns true.
  if (!it)
    return false;
  for (; !it->done(); it->step(true, true)) {
    PzDbObjectId recordId;
    if (it->getRecordId(recordId) != Pzen::eOk)
      continue;
    PzSmartPtr<PzDbBlockTableRecord> record =
        pzdbOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead);
    if (!record)
      continue;
    // Untagged records, such as ordinary blocks, drop out here before any lookup by name.
    const PzDbHandle source = pzdyn::taggedSourceHandle(record.get());
    if (source.isNull())
      continue;
    const PzDbObjectId sourceId = idOfHandle(database, source);
    // The tag may point at the definition itself or at a block whose true name leads to it. A copy
    // tagged with D is visited for D, and so is one tagged with E when E's true name resolves to
    // D.
    if (sourceId == definitionId || isCopyOfDefinition(definitionId, sourceId, table.get()))
      visit(*record);
  }
  return true;
}

bool collectCopyReferences(PzDbDatabase* database, const PzDbObjectId& definitionId,
                           PzArray<PzDbObjectId>& ids) {
  // One set serves all copies, so a reference is appended once however many records report it.
  IdSet seen(ids.begin(), ids.end());
  return forEachCopyOfDefinition(database, definitionId, [&](const PzDbBlockTableRecord& record) {
    appendUnseen(&record, ids, seen);
  });
}

void forgetHistoryDecision(PzDbBlockTableRecord* definition) {
  // Only the mark is cleared. The old value stays and is still what definitionKeepsHistory returns
  // for a graph without nodes.
  if (definition)
    definition->setKeepsHistoryComputed(false);
}

// Nodes that are neither actions nor grips are ignored, as are those without an associated
// parameter. The results are added to what the maps and the counter already hold, so callers start
// with empty maps and zero.
void classifyHistoryNodes(const PzDbEvalGraphShadow& graph, const PzArray<unsigned>& nodeIds,
                          HistoryActionMap& historyActionMap, GripCountMap& gripCountMap,
                          int& polarArrayCount) {
  for (unsigned nodeId : nodeIds) {
    PzSmartPtr<PzDbEvalExpr> node = graph.getNode(nodeId, PzDb::kForRead);
    if (auto* action = PzDbBlockAction::cast(node.get())) {
      PzSmartPtr<PzDbBlockParameter> parameter = action->getAssociatedParameter(PzDb::kForRead);
      if (!parameter)
        continue;
      // A later action on the same parameter replaces the earlier one, so the map's size counts
      // driven parameters, not actions: a move and then a stretch on one parameter leave one
      // entry, the stretch. Lookup actions never enter.
      if (!PzDbBlockLookupAction::cast(action))
        historyActionMap[parameter.get()] = HistoryAction{parameter, action};
      // Counted per action, not per parameter, so two arrays on one polar parameter give 2 beside
      // a single map entry.
      if (PzDbBlockPolarParameter::cast(parameter.get()) && PzDbBlockArrayAction::cast(action))
        ++polarArrayCount;
    } else if (auto* grip = PzDbBlockGrip::cast(node.get())) {
      // Grips of lookup and properties tables do not count towards the two grips that
      // singleActionKeepsHistory asks for.
      if (PzDbBlockPropertiesTableGrip::cast(grip) || PzDbBlockLookupGrip::cast(grip))
        continue;
      if (PzSmartPtr<PzDbBlockParameter> parameter = grip->getAssociatedParameter(PzDb::kForRead))
        ++gripCountMap[parameter.get()];
    }
  }
}

// Rule for exactly one driven parameter. A selected live parameter is enough by itself; otherwise
// the parameter needs at least two counted grips and an action that requires history or is an
// array not on a polar parameter. An array on a linear parameter thus keeps history with two grips
// but not with one.
bool singleActionKeepsHistory(HistoryActionMap historyActionMap, GripCountMap gripCountMap) {
  if (historyActionMap.size() != 1)
    return false;
  const auto& [parameter, entry] = *historyActionMap.begin();
  if (selectsParameter(entry.action.get()))
    return true;
  // The map is this function's own copy, so looking up a parameter without grips may insert a 0
  // without touching the caller's counts.
  if (gripCountMap[parameter] <= 1)
    return false;
  return entry.action->historyRequired() || isArrayNotOnPolar(entry);
}

// Rule for several driven parameters: one qualifying entry decides for all, and grips play no
// part. A rotate or flip action qualifies here by its type alone, which it does not under the
// single-parameter rule.
bool actionsKeepHistory(HistoryActionMap historyActionMap, GripCountMap, int polarArrayCount) {
  const int entries = static_cast<int>(historyActionMap.size());
  for (const auto& [parameter, entry] : historyActionMap) {
    const PzDbBlockAction* action = entry.action.get();
    if (action->historyRequired() || selectsParameter(action) ||
        PzDbBlockRotateAction::cast(action) || PzDbBlockFlipAction::cast(action) ||
        isArrayNotOnPolar(entry))
      return true;
    // With three driven parameters and one polar array, 1 < 3 keeps history. With two polar
    // parameters that each have one array, 2 < 2 fails and this test adds nothing.
    if (PzDbBlockArrayAction::cast(action) && polarArrayCount < entries)
      return true; // an array on a polar parameter beside other driven parameters
  }
  return false;
}

bool decideHistoryRule(HistoryActionMap historyActionMap, GripCountMap gripCountMap,
                       int polarArrayCount) {
  // Also the result for a graph whose only actions are lookups, since those are not in the map.
  if (historyActionMap.empty())
    return false;
  if (historyActionMap.size() == 1)
    return singleActionKeepsHistory(std::move(historyActionMap), std::move(gripCountMap));
  return actionsKeepHistory(std::move(historyActionMap), std::move(gripCountMap), polarArrayCount);
}

void applyHistoryPolicy(PzArray<PzDbObjectId> references, bool keep) {
  for (const PzDbObjectId& id : references) {
    // Ids may have been erased since they were collected, so they are tested before opening.
    if (id.isNull() || id.isErased())
      continue;
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForWrite);
    if (auto* reference = PzDbBlockReference::cast(object.get()))
      applyHistoryPolicyTo(reference, keep);
  }
}

// False when no live dynamic definition can be reached from the reference. A computed answer
// returns at once, without collecting references or applying the policy again.
bool definitionKeepsHistory(PzSmartPtr<PzDbBlockReference> reference) {
  try {
    if (!reference)
      return false;
    PzDbDatabase* database = reference->database();
    PzDbObjectId definitionId;
    {
      PzSmartPtr<PzDbObject> shown =
          PzDbObjectIdImpl::openObject(reference->blockTableRecord(), PzDb::kForRead);
      if (!shown)
        return false;
      // A shown block without a source tag yields a null id and so ends in false below. The inner
      // scope releases the shown block before the definition is opened.
      definitionId = idOfHandle(database, pzdyn::taggedSourceHandle(shown.get()));
    }
    if (definitionId.isNull() || definitionId.isErased() ||
        !PzDbDynBlockReference::isDynamicBlock(definitionId))
      return false;
    PzSmartPtr<PzDbBlockTableRecord> definition =
        pzdbOpen<PzDbBlockTableRecord>(definitionId, PzDb::kForRead);
    if (!definition)
      return false;
    if (definition->keepsHistoryComputed())
      return definition->keepsHistoryValue();

    PzArray<PzDbObjectId> direct;
    PzArray<PzDbObjectId> copies;
    (void)appendTrueNameReferences(definitionId, direct);
    (void)collectCopyReferences(definition->database(), definitionId, copies);

    // Stands when the definition has no graph: the policy then removes the history entries, and
    // false is cached.
    bool decision = false;
    if (PzSmartPtr<PzDbEvalGraph> graph = PzDbEvalGraphShadow::getGraph(
            definition.get(), pzdyn::kEnhancedBlockKey, PzDb::kForRead)) {
      PzArray<unsigned> nodeIds;
      (void)graph->getAllNodes(nodeIds);
      // A graph without nodes returns the stored value as it is, applies no policy and sets no
      // mark, so a later call looks again.
      if (nodeIds.isEmpty())
        return definition->keepsHistoryValue();
      HistoryActionMap historyActionMap;
      GripCountMap gripCountMap;
      int polarArrayCount = 0;
      classifyHistoryNodes(PzDbEvalGraphShadow(graph.get()), nodeIds, historyActionMap,
                           gripCountMap, polarArrayCount);
      decision =
          decideHistoryRule(std::move(historyActionMap), std::move(gripCountMap), polarArrayCount);
    }
    // The references first: the cache then never holds a decision whose
    // policy was not applied.
    applyHistoryPolicy(direct, decision);
    applyHistoryPolicy(copies, decision);
    definition->setKeepsHistoryValue(decision);
    // Set after the value, so that the mark never vouches for an older one.
    definition->setKeepsHistoryComputed(true);
    return decision;
  } catch (const PzError&) {
    // An error answers with keeping, the choice that calls for no removal. Thrown before the mark
    // is set, it leaves no cached answer and the next call decides anew.
    return true;
  }
}

} // namespace pzdyn
