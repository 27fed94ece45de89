// Anonymous block instances and entity tags: the copy a reference shows,
// what a fresh copy loses, the tags that pair its entities with the
// definition's, and the array copies a reused copy drops.
#include "references/anonymous_block.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "pzbase/registry.h"
#include "pzdb/database.h"
#include "pzdb/services.h"
#include "pzdb/sortents_table.h"
#include "references/representation_context.h"
#include "references/representation_data.h"

#include <algorithm>

namespace {

bool hasXData(const PzDbObject* object, const wchar_t* application) {
  return object->xDataItems(application) != nullptr;
}

PzSmartPtr<PzResBuf> tagVersionRb() {
  return PzResBuf::newRb(1070, std::int16_t{1});
}

PzSmartPtr<PzResBuf> tagIndexRb(std::int32_t index) {
  return PzResBuf::newRb(1071, index);
}

// Erases a graph the strip removed, with the nodes it owns.
void eraseGraph(const PzDbObjectId& graphId) {
  PzSmartPtr<PzDbEvalGraph> graph =
      PzDbEvalGraph::cast(pzdbOpen<PzDbObject>(graphId, PzDb::kForWrite).get());
  if (!graph)
    return;
  PzArray<unsigned> nodeIds;
  (void)graph->getAllNodes(nodeIds);
  PzDbEvalGraphShadow shadow(graph.get());
  for (unsigned nodeId : nodeIds)
    if (PzSmartPtr<PzDbEvalExpr> node = shadow.getNode(nodeId, PzDb::kForWrite))
      (void)node->erase(true);
  (void)graph->erase(true);
}

// Leaves the source's graph and purge preventer out of its copy: the strip
// would only erase them again.
void leaveOutDynamicData(const PzDbBlockTableRecord* source, PzDbIdMapping& idMap) {
  if (source->extensionDictionary().isNull())
    return;
  PzSmartPtr<PzDbDictionary> extension = PzDbDictionary::cast(
      pzdbOpen<PzDbObject>(source->extensionDictionary(), PzDb::kForRead).get());
  if (!extension)
    return;
  for (const wchar_t* key : {pzdyn::kEnhancedBlockKey, kPurgePreventerKey})
    if (PzDbObjectId id = extension->getAt(key); !id.isNull())
      idMap.leaveOut(id);
}

// Takes the entry `key` out of `dictionary` and erases what it held.
void removeAndErase(PzDbDictionary* dictionary, const wchar_t* key, bool isGraph) {
  PzDbObjectId id;
  if (dictionary->remove(key, id) != Pzen::eOk)
    return;
  if (isGraph) {
    eraseGraph(id);
    return;
  }
  if (PzSmartPtr<PzDbObject> object = pzdbOpen<PzDbObject>(id, PzDb::kForWrite))
    (void)object->erase(true);
}

// Tags the definition as blockRecordSubEntityXdataRecover does, without the
// walk while its index holds, and leaves the index holding for it.
void recoverAndIndex(const PzSmartPtr<PzDbBlockTableRecord>& definition,
                     pzdyn::RepETagIndex& index) {
  const bool known = index.everyEntityTagged(definition.get());
  pzdyn::recoverRepETags(definition, &index);
  if (known)
    index.restamp(definition.get()); // at most the record's own tag was written
  else
    index.build(definition.get());
}

} // namespace

namespace pzdyn {

void collectRepETagEntities(PzDbBlockTableRecordIterator* iterator, RepETagMap& map) {
  if (!iterator)
    return;
  for (std::size_t position = 0; !iterator->done(); iterator->step(), ++position) {
    PzSmartPtr<PzDbEntity> entity = iterator->entity(PzDb::kForRead);
    if (!entity)
      continue;
    map[getRepETagIndex(entity.get())].push_back(
        {iterator->objectId(), position, hasXData(entity.get(), kArrayActionTagApp),
         hasXData(entity.get(), kArrayActionBeditTagApp), hasXData(entity.get(), kRepETagApp)});
  }
}

bool RepETagIndex::holdsFor(const PzDbBlockTableRecord* record) const {
  return record && !recordId.isNull() && record->objectId() == recordId &&
         record->contentRevision() == revision;
}

std::span<const RepETagIndex::Tagged> RepETagIndex::entitiesOf(std::int32_t index) const {
  auto [first, last] =
      std::equal_range(byTag.begin(), byTag.end(), Tagged{index, {}},
                       [](const Tagged& a, const Tagged& b) { return a.index < b.index; });
  return {first, last};
}

void RepETagIndex::build(const PzDbBlockTableRecord* record) {
  clear();
  RepETagMap map;
  collectRepETagEntities(record->newIterator().get(), map);
  recordId = record->objectId();
  revision = record->contentRevision();
  for (const auto& [index, entries] : map)
    for (const RepETagEntry& entry : entries) {
      byTag.push_back({index, entry});
      tagOf.emplace(entry.id, index);
      untagged += entry.tagged ? 0 : 1;
    }
}

void RepETagIndex::buildFromClone(const RepETagIndex& source, const PzDbIdMapping& idMap,
                                  const PzDbBlockTableRecord* copy) {
  RepETagIndex made;
  made.recordId = copy->objectId();
  made.revision = copy->contentRevision();
  made.byTag.reserve(source.byTag.size());
  for (const Tagged& tagged : source.byTag) {
    PzDbIdPair pair(tagged.entry.id, PzDbObjectId(), false);
    if (!idMap.compute(pair) || pair.value().isErased())
      continue;
    RepETagEntry entry = tagged.entry;
    entry.id = pair.value();
    made.byTag.push_back({tagged.index, entry});
    made.untagged += entry.tagged ? 0 : 1;
  }
  *this = std::move(made);
}

bool ensureRegApp(PzDbDatabase* database, const PzString& name) {
  if (!database)
    return false;
  PzSmartPtr<PzDbRegAppTable> table =
      PzDbRegAppTable::cast(pzdbOpen<PzDbObject>(database->regAppTableId(), PzDb::kForRead).get());
  if (!table)
    return false;
  if (!table->has(name) && table->upgradeOpen() == Pzen::eOk) {
    PzSmartPtr<PzDbRegAppTableRecord> record = pzMakeCounted<PzDbRegAppTableRecord>();
    if (record->setName(name) == Pzen::eOk)
      (void)table->add(record.get());
  }
  return true;
}

void stripDynamicBlockData(PzDbBlockTableRecord* copy) {
  PzArray<PzDbObjectId> referenceIds;
  (void)copy->getBlockReferenceIds(referenceIds, true);
  PzDbImpBlockTableRecord* impl = implOf<PzDbImpBlockTableRecord>(copy);
  for (const PzDbObjectId& id : referenceIds)
    impl->removeReferenceId(id);
  if (!copy->extensionDictionary().isNull()) {
    PzSmartPtr<PzDbDictionary> extension =
        pzdbSafeOpen<PzDbDictionary>(copy->extensionDictionary(), PzDb::kForWrite);
    removeAndErase(extension.get(), kEnhancedBlockKey, true);
    removeAndErase(extension.get(), kPurgePreventerKey, false);
    extension = nullptr;
    (void)copy->releaseExtensionDictionary();
  }
  for (const wchar_t* application : {kRepETagApp, regAppAcadName, kDynamicBlockGuidApp,
                                     kPzDbDynamicBlockTrueNameApp, kPzDbDynamicBlockTrueName2App}) {
    PzSmartPtr<PzResBuf> only = PzResBuf::newRb(1001, application);
    (void)PzDbObjectUtilities::writeXData(copy, only.get());
  }
}

void tagAnonymousBlock(PzDbBlockTableRecord* record, PzDbHandle definitionHandle) {
  if (!ensureRegApp(record->database(), ACDBBLOCKREPBTAG))
    return;
  PzSmartPtr<PzResBuf> chain =
      pzdbBuildChain({PzResBuf::newRb(1001, ACDBBLOCKREPBTAG), tagVersionRb(),
                      PzResBuf::newRb(1005, definitionHandle)});
  (void)PzDbObjectUtilities::writeXData(record, chain.get());
}

BlockTableRecordCloner::BlockTableRecordCloner(const PzDbObjectId& sourceBlockId)
    : m_sourceBlockId(sourceBlockId) {
  if (PzRxEvent* events = pzrxEvent())
    events->addReactor(this);
}

BlockTableRecordCloner::~BlockTableRecordCloner() {
  if (PzRxEvent* events = pzrxEvent())
    events->removeReactor(this);
}

void BlockTableRecordCloner::onCloneTranslation(PzDbIdMapping& idMap, Pzen::ErrorStatus* status) {
  PzDbIdPair pair(m_sourceBlockId, PzDbObjectId(), false);
  if (!idMap.compute(pair)) {
    if (status)
      *status = Pzen::eFailed;
    return;
  }
  PzSmartPtr<PzDbBlockTableRecord> copy =
      pzdbSafeOpen<PzDbBlockTableRecord>(pair.value(), PzDb::kForWrite);
  (void)copy->setName(L"*U");
  if (status)
    *status = Pzen::eOk;
}

} // namespace pzdyn

// ---------------------------------------------------------------------------
// The context's members

Pzen::ErrorStatus PzDbBlockRepresentationContext::makeAnonymousBlock(bool fromReferenceBlock) {
  PzSmartPtr<PzDbBlockTableRecord> definition =
      pzdbSafeOpen<PzDbBlockTableRecord>(dynamicBlockId, PzDb::kForRead);
  if (!pzdyn::ensureRegApp(definition->database(), pzdyn::kArrayActionTagApp))
    return Pzen::eNoDatabase;
  // A fresh copy's clone mapping, and the index of its source when that
  // held through the clone.
  PzDbIdMapping idMap;
  const pzdyn::RepETagIndex* clonedTags = nullptr;
  if (blockReference) {
    if (!blockReference->nonResidentBlockClone()) {
      PzSmartPtr<PzDbBlockTableRecord> shown =
          pzdbSafeOpen<PzDbBlockTableRecord>(blockReference->blockTableRecord(), PzDb::kForRead);
      blockReference->setNonResidentBlockClone(PzSmartPtr<PzDbBlockTableRecord>(shown->clone()));
    }
  } else {
    if (pzdyn::isLiveRecord(anonymousBlockId)) {
      // A copy this reference alone shows serves again when the array
      // action is to rebuild its copies.
      PzSmartPtr<PzDbBlockTableRecord> current =
          pzdbSafeOpen<PzDbBlockTableRecord>(anonymousBlockId, PzDb::kForRead);
      PzArray<PzDbObjectId> referenceIds;
      (void)current->getBlockReferenceIds(referenceIds, true);
      if (m_hasArrayAction && referenceIds.length() == 1 && referenceIds[0] == blockReferenceId) {
        current = nullptr;
        eraseArrayCopies();
        return Pzen::eOk;
      }
    }
    PzSmartPtr<PzDbBlockReference> reference =
        pzdbSafeOpen<PzDbBlockReference>(blockReferenceId, PzDb::kForRead);
    PzDbObjectId sourceId = dynamicBlockId;
    if (fromReferenceBlock && !reference->blockTableRecord().isNull())
      sourceId = reference->blockTableRecord();
    // The definition's entities are tagged before anything is copied, so
    // that the first copy already pairs with them.
    recoverAndIndex(definition, m_definitionTags);
    definition = nullptr;
    PzSmartPtr<PzDbBlockTableRecord> source =
        pzdbSafeOpen<PzDbBlockTableRecord>(sourceId, PzDb::kForRead);
    // The copy's tags are those of the source: an index of the source that
    // holds gives the copy's without a walk.
    const pzdyn::RepETagIndex& sourceTags =
        sourceId == dynamicBlockId ? m_definitionTags : m_shownTags;
    const bool sourceIndexed = sourceTags.holdsFor(source.get());
    leaveOutDynamicData(source.get(), idMap);
    PzArray<PzDbObjectId> ids;
    ids.append(sourceId);
    Pzen::ErrorStatus status = Pzen::eNoDatabase;
    if (PzDbDatabase* database = blockReferenceId.database()) {
      pzdyn::BlockTableRecordCloner cloner(sourceId);
      status = database->deepCloneObjects(ids, source->ownerId(), idMap, false);
    }
    PzDbIdPair pair(sourceId, PzDbObjectId(), false);
    if (status != Pzen::eOk || !idMap.compute(pair) || pair.value().isNull())
      return status != Pzen::eOk ? status : Pzen::eFailed;
    anonymousBlockId = pair.value();
    (void)PzDbClone::updateSortentsTable(idMap, sourceId, anonymousBlockId);
    {
      PzSmartPtr<PzDbBlockTableRecord> copy =
          pzdbSafeOpen<PzDbBlockTableRecord>(anonymousBlockId, PzDb::kForWrite);
      pzdyn::stripDynamicBlockData(copy.get());
      if (sourceId != dynamicBlockId)
        pzdyn::recoverRepETags(source, &sourceTags);
      pzdyn::tagAnonymousBlock(copy.get(), dynamicBlockId.handle());
    }
    bool upgraded = !reference->isWriteEnabled();
    if (upgraded)
      pzdyn::throwIfFailed(reference->upgradeOpen());
    pzdyn::throwIfFailed(reference->setBlockTableRecord(anonymousBlockId));
    if (upgraded)
      (void)reference->downgradeOpen();
    PzGiDrawableAccessory::setDrawableFlags(
        source.get(), PzGiDrawableAccessory::getDrawableFlags(source.get()) | 0x100);
    clonedTags = sourceIndexed ? &sourceTags : nullptr;
  }
  if (m_hasArrayAction)
    eraseArrayCopies();
  buildAttributeMap();
  if (!blockReference) {
    PzSmartPtr<PzDbBlockTableRecord> copy =
        pzdbSafeOpen<PzDbBlockTableRecord>(anonymousBlockId, PzDb::kForRead);
    if (clonedTags)
      m_shownTags.buildFromClone(*clonedTags, idMap, copy.get());
    else
      m_shownTags.clear();
  }
  return Pzen::eOk;
}

void PzDbBlockRepresentationContext::eraseArrayCopies() {
  PzSmartPtr<PzDbBlockTableRecord> record = getAnonymousBlock();
  if (!record)
    return;
  bool resident = record->isDatabaseResident();
  if (resident && !record->isWriteEnabled())
    pzdyn::throwIfFailed(record->upgradeOpen());
  for (auto it = record->newIterator(); !it->done();) {
    PzSmartPtr<PzDbEntity> entity = it->entity(PzDb::kForRead);
    it->step();
    if (!entity || (!hasXData(entity.get(), pzdyn::kArrayActionTagApp) &&
                    !hasXData(entity.get(), pzdyn::kArrayActionBeditTagApp)))
      continue;
    if (!resident) {
      if (PzDbContainerService* service = PzDbContainerService::get())
        (void)service->removeEntity(record.get(), entity.get());
    } else if (entity->upgradeOpen() == Pzen::eOk) {
      (void)entity->erase(true);
    }
  }
}

namespace {

// The record's own tag, when it has none and opens for write.
void tagRecord(PzDbBlockTableRecord* record) {
  if (hasXData(record, pzdyn::kRepETagApp))
    return;
  bool resident = record->isDatabaseResident();
  bool upgraded = resident && !record->isWriteEnabled();
  if (upgraded && record->upgradeOpen() != Pzen::eOk)
    return;
  (void)pzdyn::ensureRegApp(record->database(), pzdyn::kRepETagApp);
  PzSmartPtr<PzResBuf> chain =
      pzdbBuildChain({PzResBuf::newRb(1001, pzdyn::kRepETagApp), tagVersionRb(), tagIndexRb(1)});
  (void)PzDbObjectUtilities::writeXData(record, chain.get());
  if (upgraded)
    (void)record->downgradeOpen();
}

// Tags each entity without a tag, numbering after the highest index
// already given, so that no two entities of the record ever share one.
void tagEntities(const PzDbBlockTableRecord* record) {
  std::int32_t highest = 0;
  std::vector<std::size_t> untagged;
  std::size_t position = 0;
  for (auto it = record->newIterator(); !it->done(); it->step(), ++position)
    if (PzSmartPtr<PzDbEntity> entity = it->entity(PzDb::kForRead)) {
      highest = std::max(highest, pzdyn::getRepETagIndex(entity.get()));
      if (!hasXData(entity.get(), pzdyn::kRepETagApp))
        untagged.push_back(position);
    }
  auto next = untagged.begin();
  position = 0;
  for (auto it = record->newIterator();
       !it->done() && next != untagged.end() && highest != INT32_MAX; it->step(), ++position) {
    if (position != *next)
      continue;
    ++next;
    PzSmartPtr<PzDbEntity> entity = it->entity(PzDb::kForWrite);
    if (!entity)
      continue;
    PzSmartPtr<PzResBuf> chain =
        pzdbBuildChain({PzResBuf::newRb(1001, pzdyn::kRepETagApp), tagVersionRb(),
                        tagIndexRb(++highest), newHandleRb(entity->objectId())});
    (void)PzDbObjectUtilities::writeXData(entity.get(), chain.get());
  }
}

} // namespace

void pzdyn::recoverRepETags(const PzSmartPtr<PzDbBlockTableRecord>& record,
                            const RepETagIndex* known) {
  if (!record)
    return;
  // Judged before the record's own tag is written, which moves its revision.
  const bool entitiesTagged = known && known->everyEntityTagged(record.get());
  tagRecord(record.get());
  if (!entitiesTagged)
    tagEntities(record.get());
}

extern "C" void blockRecordSubEntityXdataRecover(PzSmartPtr<PzDbBlockTableRecord> record) {
  pzdyn::recoverRepETags(record, nullptr);
}
