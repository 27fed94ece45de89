// The representation context: set up, the storage tree, loading the stored
// instance data, the attribute map, the cache on the reference and the
// lookups the elements make while they evaluate.
#include "references/representation_context.h"

#include "framework/block_element.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "parameters/properties_table.h"
#include "pzdb/attribute.h"
#include "pzdb/services.h"
#include "references/anonymous_block.h"
#include "references/dyn_block_reference.h"
#include "references/representation_data.h"

#include <cwchar>

namespace {

// Runs `body` with `object` open for write, downgrading it again when it
// was open for read.
template <class Body> void withWriteOpen(PzDbObject* object, Body&& body) {
  // An object outside any drawing has no open mode to change, so it goes straight to `body`. One
  // that is already open for write is left in that mode afterwards, because only an upgrade made
  // here is undone here.
  bool upgraded = object->isDatabaseResident() && !object->isWriteEnabled();
  if (upgraded)
    pzdyn::throwIfFailed(object->upgradeOpen());
  body();
  if (upgraded)
    (void)object->downgradeOpen();
}

} // namespace

PzDbBlockRepresentationContext::PzDbBlockRepresentationContext() = default;

PzDbBlockRepresentationContext::~PzDbBlockRepresentationContext() {
  m_workingGraph = nullptr;
  m_attributeMap.clear();
}

void PzDbBlockRepresentationContext::initializeContext(
    const PzDbDynBlockReference& dynamicReference, PzDbBlockReference* reference,
    PzDbEvalGraph* graph, bool createData, bool keepDefinitionValues, bool fromCurrentData) {
  // Only a reference without an id is kept by pointer. The pointer is not counted, since the
  // reference's slot counts this context and counting back would form a cycle that frees neither.
  if (reference->objectId().isNull())
    blockReference = reference;
  blockReferenceId = dynamicReference.blockId();
  dynamicBlockId = dynamicReference.dynamicBlockTableRecord();
  anonymousBlockId = dynamicReference.anonymousBlockTableRecord();
  if (graph)
    definitionGraphId = graph->objectId();
  // Must come before the loading below: it sets `blockDataDictionaryId`, from which
  // loadInstanceData reads the current data. If it throws, the context has not yet been put in the
  // reference's slot.
  ensureRepresentationDictionaries(reference, createData);
  // From here on the slot keeps the context alive, so representationContextFor may let its own
  // counted pointer go and return a plain one.
  reference->setCachedRepresentationContext(this);
  // A context made to write is about to edit: a reference of a drawing that
  // still shows its definition then needs the definition's tag index, whose
  // walk serves the attribute map too.
  if (createData && !blockReference && !pzdyn::isLiveRecord(anonymousBlockId))
    if (PzSmartPtr<PzDbBlockTableRecord> definition =
            PzDbBlockTableRecord::cast(pzdbOpen<PzDbObject>(dynamicBlockId, PzDb::kForRead).get()))
      m_definitionTags.refresh(definition.get());
  // Runs after the index refresh, so that the walk made there can be used again, and before the
  // graph is loaded, because loading ends by evaluating the properties table with this context as
  // its link.
  buildAttributeMap();
  if (!graph)
    return;
  loadIntoWorkingGraph(graph, keepDefinitionValues, fromCurrentData);
}

void PzDbBlockRepresentationContext::ensureRepresentationDictionaries(PzDbBlockReference* reference,
                                                                      bool create) {
  // `holder` is the reference whose dictionaries are read. It starts as the given one and is
  // replaced below when that one is outside any drawing.
  PzSmartPtr<PzDbBlockReference> holder(reference);
  if (!reference->isDatabaseResident()) {
    // A reference outside any drawing reads the tree of the first
    // reference of its block; it never makes one in another's dictionary.
    PzDbObjectId recordId =
        pzdyn::isLiveRecord(anonymousBlockId) ? anonymousBlockId : dynamicBlockId;
    PzSmartPtr<PzDbBlockTableRecord> record =
        pzdbSafeOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead);
    PzArray<PzDbObjectId> referenceIds;
    (void)record->getBlockReferenceIds(referenceIds, true);
    // With no reference to borrow from, `blockDataDictionaryId` keeps its value, which is null in
    // a new context; loading then leaves the definition's values in the graph.
    if (referenceIds.isEmpty())
      return;
    holder = pzdbSafeOpen<PzDbBlockReference>(referenceIds[0], PzDb::kForRead);
    create = false;
  }
  if (holder->extensionDictionary().isNull()) {
    if (!create)
      return;
    withWriteOpen(holder.get(), [&] { pzdyn::throwIfFailed(holder->createExtensionDictionary()); });
  }
  PzSmartPtr<PzDbDictionary> extension =
      pzdbSafeOpen<PzDbDictionary>(holder->extensionDictionary(), PzDb::kForRead);
  // The three levels are walked from the outside in, each from the one before. With `create` a
  // missing level is made on the way; without it the first null ends the walk and no data
  // dictionary id is set.
  PzSmartPtr<PzDbDictionary> representation =
      pzdyn::storageDictionaryEntry(extension.get(), kBlockRepresentationKey, create);
  if (!representation)
    return;
  PzSmartPtr<PzDbDictionary> cache =
      pzdyn::storageDictionaryEntry(representation.get(), kAppDataCacheKey, create);
  if (!cache)
    return;
  PzSmartPtr<PzDbDictionary> data =
      pzdyn::storageDictionaryEntry(cache.get(), kEnhancedBlockDataKey, create);
  if (!data)
    return;
  // Noted before the representation data is looked at, so a caller that only reads gets the id
  // even when that entry is missing.
  blockDataDictionaryId = data->objectId();
  PzSmartPtr<PzDbBlockRepresentationData> repData =
      PzDbObjectUtilities::openDictionaryEntry<PzDbBlockRepresentationData>(
          representation.get(), kRepresentationDataKey, PzDb::kForRead);
  // Representation data that is already there is left untouched, including the block id stored in
  // it.
  if (repData || !create)
    return;
  PzSmartPtr<PzDbBlockRepresentationData> made = pzMakeCounted<PzDbBlockRepresentationData>();
  made->setDynamicBlockId(dynamicBlockId);
  withWriteOpen(representation.get(), [&] {
    pzdyn::throwIfFailed(representation->setAt(kRepresentationDataKey, made.get()));
  });
}

// Tries the block shown now, then the definition. The second attempt opens a live anonymous block
// with the throwing open, so a record that exists but cannot be opened raises an error instead of
// silently giving the definition. The const_cast is needed only because getAnonymousBlock is not
// const; that method changes no member.
PzSmartPtr<PzDbBlockTableRecord> PzDbBlockRepresentationContext::mappedBlock() const {
  PzSmartPtr<PzDbBlockTableRecord> record =
      const_cast<PzDbBlockRepresentationContext*>(this)->getAnonymousBlock();
  if (!record && pzdyn::isLiveRecord(anonymousBlockId))
    record = pzdbSafeOpen<PzDbBlockTableRecord>(anonymousBlockId, PzDb::kForRead);
  if (!record)
    record = pzdbSafeOpen<PzDbBlockTableRecord>(dynamicBlockId, PzDb::kForRead);
  return record;
}

// Pairs by tag, using up attributes as it goes. With two attributes tagged X and three definitions
// tagged X, the first two definitions take one attribute each from `pending`; the third finds none
// left there and shares one from `used`. A definition whose tag no attribute carries gets no
// entry.
void PzDbBlockRepresentationContext::buildAttributeMap() {
  m_attributeMap.clear();
  std::multimap<PzString, PairedAttribute> pending, used;
  PzSmartPtr<PzDbBlockReference> reference = getBlockReference();
  for (auto it = reference->attributeIterator(); !it->done(); it->step()) {
    PzSmartPtr<PzDbAttribute> attribute = PzDbAttribute::cast(it->entity(PzDb::kForRead).get());
    if (!attribute)
      continue;
    // In a drawing's reference an attribute without an id is passed over, since it could not be
    // opened again later. Outside a drawing a null id is normal and the pointer serves instead.
    if (!attribute->objectId().isNull() || !reference->isDatabaseResident())
      pending.emplace(attribute->tag(), PairedAttribute{attribute->objectId(), attribute.get()});
  }
  PzSmartPtr<PzDbBlockTableRecord> record = mappedBlock();
  // Decides for the whole map how an entry is read: getAttribute returns the stored pointer when
  // this is set and opens the stored id when it is not.
  isAnonymousBlockNotResident = record->objectId().isNull();
  const auto pair = [&](const PzDbAttributeDefinition* definition) {
    // Constant definitions have no attribute on the reference, their text being drawn from the
    // block itself. The null test covers the entities of the walk below that are not attribute
    // definitions.
    if (!definition || definition->isConstant())
      return;
    PzString tag = definition->tag();
    PairedAttribute taken;
    if (auto found = pending.find(tag); found != pending.end()) {
      taken = found->second;
      used.emplace(found->first, found->second);
      pending.erase(found);
    } else if (auto again = used.find(tag); again != used.end()) {
      taken = again->second;
    } else {
      return;
    }
    // The attribute was open only during the loop above, so for a record in a drawing the pointer
    // must not be kept; the id is enough to open it again.
    if (!isAnonymousBlockNotResident)
      taken.attribute = nullptr;
    // The key is the address of the definition object, not its id or tag, so a lookup succeeds
    // only with the same object in memory.
    m_attributeMap[definition] = taken;
  };
  // An index that holds for the record names its attribute definitions.
  if (const pzdyn::RepETagIndex* tags = keptTags(record.get());
      tags && tags->holdsFor(record.get())) {
    // Opens just the attribute definitions instead of every entity of the record. The full walk
    // below gives the same pairs when no index holds.
    for (const PzDbObjectId& id : tags->attributeDefinitions())
      pair(PzDbAttributeDefinition::cast(pzdbOpen<PzDbObject>(id, PzDb::kForRead).get()));
    return;
  }
  for (auto it = record->newIterator(); !it->done(); it->step())
    pair(PzDbAttributeDefinition::cast(it->entity(PzDb::kForRead).get()));
}

void PzDbBlockRepresentationContext::loadInstanceData(bool keepDefinitionValues,
                                                      bool fromCurrentData) {
  if (!m_workingGraph)
    return;
  // The current data lies in the dictionary found during set up, while the snapshot's id is looked
  // up afresh on each call.
  PzDbObjectId sourceId = fromCurrentData ? blockDataDictionaryId : getHDataDictionaryId();
  PzSmartPtr<PzDbDictionary> source =
      PzDbDictionary::cast(pzdbOpen<PzDbObject>(sourceId, PzDb::kForRead).get());
  PzDbEvalGraphShadow shadow(m_workingGraph.get());
  // Without a stored dictionary nothing is overwritten, and the elements keep what the working
  // graph already holds.
  if (source) {
    for (auto it = source->newIterator(); !it->done(); it->next()) {
      unsigned nodeId = pzdyn::nodeIdOfKey(it->name());
      // Opened for write because loading changes the element. Key 0 stands for no node, so it is
      // never looked up.
      PzSmartPtr<PzDbEvalExpr> node = nodeId ? shadow.getNode(nodeId, PzDb::kForWrite) : nullptr;
      if (!node)
        continue;
      PzSmartPtr<PzDbBlockElement> element(node);
      PzSmartPtr<PzDbXrecord> entry(
          PzDbObjectUtilities::openIteratorObject(it.get(), PzDb::kForRead));
      if (!entry)
        continue;
      PzSmartPtr<PzResBuf> chain = entry->rbChain();
      (void)element->loadInstanceData(chain.get(), keepDefinitionValues);
    }
  }
  if (!fromCurrentData)
    return;
  // A second pass over all nodes, not only those with stored data. It starts once every stored
  // entry is loaded, so no element updates its connections while others still hold old values.
  PzArray<unsigned> nodeIds;
  (void)m_workingGraph->getAllNodes(nodeIds);
  for (unsigned nodeId : nodeIds)
    if (PzDbBlockElement* element =
            PzDbBlockElement::cast(shadow.getNode(nodeId, PzDb::kForRead).get()))
      element->updateConnections();
}

void PzDbBlockRepresentationContext::refreshPropertiesTable() {
  if (!m_workingGraph)
    return;
  // The definition graph supplies only the id of the table. The node evaluated is the one in the
  // working graph, which is a clone and so has the same node ids.
  PzSmartPtr<PzDbEvalGraph> definition = pzdbOpen<PzDbEvalGraph>(definitionGraphId, PzDb::kForRead);
  unsigned tableId = PzDbBlockPropertiesTable::bptNodeId(definition.get());
  if (tableId == 0)
    return;
  PzSmartPtr<PzDbEvalExpr> node =
      PzDbEvalGraphShadow(m_workingGraph.get()).getNode(tableId, PzDb::kForRead);
  if (PzDbBlockPropertiesTable* table = PzDbBlockPropertiesTable::cast(node.get())) {
    PzStaticRxObject<PzDbEvalContext> context;
    // The context has two base classes, and the cast selects its link part, whose address may
    // differ from that of the whole object. Passing `this` uncast could hand over the wrong
    // address.
    context.insertAt(PzDbEvalContextPair(pzdyn::kEvaluateContextKey,
                                         static_cast<PzDbRepresentationLink*>(this)));
    (void)table->evaluate(&context);
  }
}

PzDbObjectId PzDbBlockRepresentationContext::getHDataDictionaryId() const {
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbOpen<PzDbBlockReference>(blockReferenceId, PzDb::kForRead);
  PzSmartPtr<PzDbDictionary> cache = pzdyn::openAppDataCache(reference.get(), PzDb::kForRead);
  return cache ? cache->getAt(kEnhancedBlockHDataKey) : PzDbObjectId();
}

// Builds the graph on first need and again after setWorkingGraph was given null. The rebuilt graph
// starts from the definition and takes the stored current data, so evaluated values that were not
// stored are lost.
PzDbEvalGraph* PzDbBlockRepresentationContext::ensureWorkingGraph() {
  if (m_workingGraph)
    return m_workingGraph.get();
  PzSmartPtr<PzDbEvalGraph> definition =
      pzdbSafeOpen<PzDbEvalGraph>(definitionGraphId, PzDb::kForRead);
  loadIntoWorkingGraph(definition.get(), false, true);
  return m_workingGraph.get();
}

void PzDbBlockRepresentationContext::loadIntoWorkingGraph(const PzDbEvalGraph* definition,
                                                          bool keepDefinitionValues,
                                                          bool fromCurrentData) {
  // A graph that is already there is not cloned again; the stored data is loaded over its present
  // values.
  if (!m_workingGraph)
    m_workingGraph = PzSmartPtr<PzDbEvalGraph>(definition->clone());
  if (!m_workingGraph)
    throw PzError(Pzen::eInvalidInput);
  // Set before the loading and the table evaluation, so both run on a graph that already names its
  // block.
  implOf<PzDbEvalGraphImpl>(m_workingGraph.get())->ownerBlock =
      pzdyn::isLiveRecord(anonymousBlockId) ? anonymousBlockId : dynamicBlockId;
  loadInstanceData(keepDefinitionValues, fromCurrentData);
  // Comes last because the table is evaluated against the values just loaded.
  refreshPropertiesTable();
}

// Replaces the graph alone: the ids, the tag indexes and the attribute map stay as they were.
void PzDbBlockRepresentationContext::setWorkingGraph(const PzSmartPtr<PzDbEvalGraph>& graph) {
  m_workingGraph = graph;
}

// May build the working graph as a side effect and throw as ensureWorkingGraph does, unlike
// workingGraph, which just reports what is there.
PzSmartPtr<PzDbEvalExpr> PzDbBlockRepresentationContext::getGraphNode(unsigned nodeId) {
  return PzDbEvalGraphShadow(ensureWorkingGraph()).getNode(nodeId, PzDb::kForRead);
}

PzDbEvalGraph* PzDbBlockRepresentationContext::workingGraph() const {
  return m_workingGraph.get();
}

PzSmartPtr<PzDbBlockTableRecord> PzDbBlockRepresentationContext::getAnonymousBlock() {
  if (blockReference)
    return blockReference->nonResidentBlockClone();
  // An erased block counts as none, as after an undo, and the caller gets null instead of a failed
  // open.
  if (!pzdyn::isLiveRecord(anonymousBlockId))
    return nullptr;
  return PzDbBlockTableRecord::cast(pzdbOpen<PzDbObject>(anonymousBlockId, PzDb::kForRead).get());
}

PzSmartPtr<PzDbBlockReference> PzDbBlockRepresentationContext::getBlockReference() {
  if (blockReference)
    return blockReference;
  // Each call for a drawing's reference opens it for write and throws when that fails, even if the
  // caller only wants to read.
  return pzdbSafeOpen<PzDbBlockReference>(blockReferenceId, PzDb::kForWrite);
}

// Does not fall back to the definition, unlike mappedBlock: a reference that shows its definition
// has no copied entities to find.
PzSmartPtr<PzDbBlockTableRecord> PzDbBlockRepresentationContext::shownBlockForTags() const {
  if (blockReference)
    return blockReference->nonResidentBlockClone();
  if (anonymousBlockId.isNull())
    return nullptr;
  return PzDbBlockTableRecord::cast(pzdbOpen<PzDbObject>(anonymousBlockId, PzDb::kForRead).get());
}

pzdyn::RepETagIndex* PzDbBlockRepresentationContext::keptTags(const PzDbBlockTableRecord* record) {
  const PzDbObjectId id = record->objectId();
  // Tested before the comparisons because `anonymousBlockId` is itself null while the definition
  // is shown. A clone outside any drawing would otherwise match null against null and be given the
  // index kept for the shown block.
  if (id.isNull())
    return nullptr;
  return id == dynamicBlockId ? &m_definitionTags : id == anonymousBlockId ? &m_shownTags : nullptr;
}

// Goes from definition entity to tag index to the shown entities with that index. If an entity has
// index 5 and the shown block holds one plain copy and two array copies with index 5, all three
// are appended, or just the plain one with `skipArrayCopies`. Results are added to whatever `out`
// already holds.
bool PzDbBlockRepresentationContext::getRepresentationEntities(
    const PzArray<PzDbObjectId>& definitionEntityIds, PzArray<PzSmartPtr<PzDbEntity>>& out,
    bool skipArrayCopies) {
  PzSmartPtr<PzDbBlockTableRecord> definition =
      PzDbBlockTableRecord::cast(pzdbOpen<PzDbObject>(dynamicBlockId, PzDb::kForRead).get());
  PzSmartPtr<PzDbBlockTableRecord> shown = shownBlockForTags();
  // Having no shown block is not a failure: nothing is appended and the answer is still true.
  if (!definition || !shown)
    return true;
  // The indexes of both records serve again while the records keep their
  // revisions; a clone outside any drawing is walked each time.
  pzdyn::RepETagIndex outsideTags;
  // Cannot be null here, as the record was opened through `dynamicBlockId`, the first id keptTags
  // compares with.
  pzdyn::RepETagIndex* definitionTags = keptTags(definition.get());
  pzdyn::RepETagIndex* shownTags = keptTags(shown.get());
  if (!shownTags)
    shownTags = &outsideTags;
  definitionTags->refresh(definition.get());
  shownTags->refresh(shown.get());
  // Entities of a clone outside any drawing have no ids: pair them by
  // position in the walk instead.
  std::vector<PzSmartPtr<PzDbEntity>> shownEntities;
  // The list takes every entity of the walk, tagged or not, because an entry's position is used as
  // an index into it; leaving one out would shift all that follow.
  if (shown->objectId().isNull())
    for (auto it = shown->newIterator(); !it->done(); it->step())
      shownEntities.push_back(it->entity(PzDb::kForWrite));
  // Reserves room for one copy per definition entity. It is only an estimate, since an entity may
  // have several copies or none.
  out.setPhysicalLength(out.length() + definitionEntityIds.length());
  std::size_t hint = 0;
  for (const PzDbObjectId& id : definitionEntityIds) {
    std::int32_t index = -1;
    if (const std::int32_t* known = definitionTags->tagOf(id, hint)) {
      index = *known;
    } else {
      PzSmartPtr<PzDbObject> entity = pzdbOpen<PzDbObject>(id, PzDb::kForRead);
      if (!entity)
        continue;
      // An entity the definition's index does not know has its tag read from the object itself.
      index = pzdyn::getRepETagIndex(entity.get());
    }
    // Index -1 means untagged. An index that no entity of the definition carries is dropped too,
    // even if shown entities have it.
    if (index == -1 || definitionTags->entitiesOf(index).empty())
      continue;
    for (const pzdyn::RepETagIndex::Tagged& tagged : shownTags->entitiesOf(index)) {
      const pzdyn::RepETagEntry& entry = tagged.entry;
      if (skipArrayCopies && (entry.arrayTag || entry.beditTag))
        continue;
      // An entry with an id is opened from the drawing; one without is taken from the walked list,
      // where a position past the end gives null and is skipped.
      PzSmartPtr<PzDbEntity> copy =
          entry.id.isNull()
              ? (entry.position < shownEntities.size() ? shownEntities[entry.position] : nullptr)
              : PzSmartPtr<PzDbEntity>(
                    PzDbEntity::cast(pzdbOpen<PzDbObject>(entry.id, PzDb::kForWrite).get()));
      if (copy)
        out.append(std::move(copy));
    }
  }
  return true;
}

PzSmartPtr<PzDbAttribute>
PzDbBlockRepresentationContext::getAttribute(PzDbAttributeDefinition* definition) {
  auto found = m_attributeMap.find(definition);
  if (found == m_attributeMap.end())
    return nullptr;
  // The flag was set together with the map, so it tells which half of the entry is filled. The
  // open below throws, so null means only that the definition is not paired or, outside a drawing,
  // that the stored pointer is null.
  if (isAnonymousBlockNotResident)
    return found->second.attribute;
  return pzdbSafeOpen<PzDbAttribute>(found->second.id, PzDb::kForWrite);
}

// Turns a transform in block coordinates into the same one in world coordinates: into the block,
// apply `m`, and back out. With a block scaled by 2 and `m` moving x by 1, world x = 6 becomes 3,
// then 4, then 8, a world move of 2. A block transform without an inverse gives `m` back
// unchanged.
PzGeMatrix3d PzDbBlockRepresentationContext::toWorldTransform(const PzGeMatrix3d& m) {
  PzGeMatrix3d block = getBlockReference()->blockTransform();
  PzGeMatrix3d inverse;
  if (!block.inverse(inverse, PzGeContext::gTol.equalVector()))
    return m;
  return block * m * inverse;
}

namespace pzdyn {

PzSmartPtr<PzDbDictionary> storageDictionaryEntry(PzDbDictionary* dictionary, const wchar_t* key,
                                                  bool create) {
  PzSmartPtr<PzDbDictionary> entry =
      PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(dictionary, key, PzDb::kForRead);
  if (entry || !create)
    return entry;
  // Remembers whether the write mode was taken here, so that a dictionary the caller had open for
  // write stays so.
  bool upgraded = !dictionary->isWriteEnabled();
  if (upgraded)
    throwIfFailed(dictionary->upgradeOpen());
  PzSmartPtr<PzDbDictionary> made = pzMakeCounted<PzDbDictionary>();
  made->setTreatElementsAsHard(true);
  throwIfFailed(dictionary->setAt(key, made.get()));
  if (upgraded)
    (void)dictionary->downgradeOpen();
  return made;
}

bool isLiveRecord(const PzDbObjectId& id) {
  return !id.isNull() && !id.isErased();
}

PzSmartPtr<PzDbDictionary> openAppDataCache(const PzDbBlockReference* reference,
                                            PzDb::OpenMode mode) {
  if (!reference || reference->extensionDictionary().isNull())
    return nullptr;
  PzSmartPtr<PzDbDictionary> extension = PzDbDictionary::cast(
      pzdbOpen<PzDbObject>(reference->extensionDictionary(), PzDb::kForRead).get());
  PzSmartPtr<PzDbDictionary> representation =
      PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(
          extension.get(), kBlockRepresentationKey, PzDb::kForRead);
  // Only this last level is opened in `mode`; the dictionaries above it are opened for read, so
  // asking for write does not lock the whole tree.
  return PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(representation.get(),
                                                                  kAppDataCacheKey, mode);
}

unsigned nodeIdOfKey(const PzString& key) {
  const wchar_t* text = key.c_str();
  // wcstoul would accept leading blanks and signs, so the first character must be a digit: " 7",
  // "-3" and an empty key all give 0.
  if (*text < L'0' || *text > L'9')
    return 0;
  wchar_t* end = nullptr;
  unsigned long value = std::wcstoul(text, &end, 10);
  // The whole text must be used up: "12" gives 12 but "12a" gives 0. Where unsigned long has 64
  // bits, the range test keeps 4294967297 from being cut down to node 1.
  if (*end != L'\0' || value > 0xFFFFFFFFul)
    return 0;
  return static_cast<unsigned>(value);
}

PzDbBlockRepresentationContext* getCachedRepresentationContext(PzDbBlockReference* reference,
                                                               bool releaseIfStale) {
  if (!reference)
    return nullptr;
  // A slot that holds an object of another class counts as having no context.
  auto* context =
      dynamic_cast<PzDbBlockRepresentationContext*>(reference->cachedRepresentationContext());
  // Outside a drawing there is no storage to compare with, so the cached context is never stale.
  if (!context || !reference->isDatabaseResident())
    return context;
  // Stays true when there is no extension dictionary at all. A context that a read made for a
  // reference without storage is therefore stale at the next call with `releaseIfStale`, and its
  // working graph goes with it.
  bool stale = true;
  if (!reference->extensionDictionary().isNull()) {
    PzSmartPtr<PzDbDictionary> extension = PzDbDictionary::cast(
        pzdbOpen<PzDbObject>(reference->extensionDictionary(), PzDb::kForRead).get());
    stale = !extension || !extension->has(kBlockRepresentationKey);
  }
  if (stale && releaseIfStale) {
    // Gives up the slot's count, so a plain pointer kept from an earlier call may no longer be
    // used after this.
    reference->clearCachedRepresentationContext();
    return nullptr;
  }
  return context;
}

PzSmartPtr<PzDbEvalGraph> definitionGraphOf(const PzDbDynBlockReference& dynamicReference) {
  if (!dynamicReference.isDynamicBlock())
    return nullptr;
  PzSmartPtr<PzDbBlockTableRecord> definition = pzdbSafeOpen<PzDbBlockTableRecord>(
      dynamicReference.dynamicBlockTableRecord(), PzDb::kForRead);
  return PzDbEvalGraphShadow::getGraph(definition.get(), pzdyn::kEnhancedBlockKey, PzDb::kForRead);
}

PzDbBlockRepresentationContext* representationContextFor(PzDbBlockReference* reference,
                                                         bool createData, bool releaseIfStale) {
  PzDbDynBlockReference dynamicReference(reference);
  // Asked before the cache is touched: for a reference that is not dynamic the answer is null and
  // even a stale context stays in its slot.
  PzSmartPtr<PzDbEvalGraph> graph = definitionGraphOf(dynamicReference);
  if (!graph)
    return nullptr;
  PzDbBlockRepresentationContext* context =
      getCachedRepresentationContext(reference, releaseIfStale);
  // A cached context without a working graph is not returned as it is; it goes through
  // initializeContext again below and keeps its identity.
  if (context && context->workingGraph()) {
    // A context made by a read has no storage of its own yet; a caller that
    // writes gets it made, else its commit would store nothing.
    if (createData && !pzdyn::isLiveRecord(context->blockDataDictionaryId))
      context->ensureRepresentationDictionaries(reference, true);
    return context;
  }
  // Holds the count of a new context until initializeContext has cached it. If a step before that
  // throws, the new context is freed here.
  PzSmartPtr<PzDbBlockRepresentationContext> made;
  if (!context) {
    made = PzRxObjectImpl<PzDbBlockRepresentationContext>::createObject();
    context = made.get();
  }
  context->initializeContext(dynamicReference, reference, graph.get(), createData, false, true);
  return context;
}

} // namespace pzdyn

extern "C" PzDbBlockRepresentationContext*
getRepresentationContext(PzDbBlockReference* reference, bool createData, bool releaseIfStale) {
  // Only PzError is turned into null; any other exception passes through to the caller.
  try {
    return pzdyn::representationContextFor(reference, createData, releaseIfStale);
  } catch (const PzError&) {
    return nullptr;
  }
}

extern "C" void clearBlockRepresentationContext(PzDbBlockReference* reference) {
  // The lookup may already have released a stale context, in which case it returns null and there
  // is nothing left to clear. An object of another class in the slot is left alone.
  if (reference && pzdyn::getCachedRepresentationContext(reference, true))
    reference->clearCachedRepresentationContext();
}
