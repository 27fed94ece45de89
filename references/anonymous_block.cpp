// Anonymous block instances and entity tags: the copy a reference shows,
// what a fresh copy loses, the tags that pair its entities with the
// definition's, and the array copies a reused copy drops.
#include "references/anonymous_block.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "pzbase/registry.h"
#include "pzdb/attribute.h"
#include "pzdb/database.h"
#include "pzdb/services.h"
#include "pzdb/sortents_table.h"
#include "references/representation_context.h"
#include "references/representation_data.h"

#include <algorithm>
#include <bit>
#include <limits>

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

// Where an id's probe starts in an open-addressed table of `size` slots, a
// power of two: the hash's high bits, which it spreads best.
std::size_t homeSlot(const PzDbObjectId& id, std::size_t size) {
  return id.hash() >> (std::numeric_limits<std::size_t>::digits - std::countr_zero(size));
}

// The entities of `entries` (in record order) opened for write, null where
// one does not open: by id in a drawing's record, by a walk to their
// positions in a record outside any drawing.
std::vector<PzSmartPtr<PzDbEntity>>
openForWrite(const PzDbBlockTableRecord* record,
             const std::vector<pzdyn::RepETagIndex::Tagged*>& entries) {
  std::vector<PzSmartPtr<PzDbEntity>> opened;
  opened.reserve(entries.size());
  if (!record->objectId().isNull()) {
    for (const pzdyn::RepETagIndex::Tagged* tagged : entries)
      opened.emplace_back(
          PzDbEntity::cast(pzdbOpen<PzDbObject>(tagged->entry.id, PzDb::kForWrite).get()));
    return opened;
  }
  std::size_t position = 0;
  auto it = record->newIterator();
  for (const pzdyn::RepETagIndex::Tagged* tagged : entries) {
    for (; !it->done() && position < tagged->entry.position; it->step())
      ++position;
    opened.emplace_back();
    if (!it->done())
      opened.back() = it->entity(PzDb::kForWrite);
  }
  return opened;
}

// The tag entry of an entity a walk met at `position`.
pzdyn::RepETagEntry entryOf(const PzDbObjectId& id, std::size_t position,
                            const PzDbEntity* entity) {
  return {id, position, hasXData(entity, pzdyn::kArrayActionTagApp),
          hasXData(entity, pzdyn::kArrayActionBeditTagApp), hasXData(entity, pzdyn::kRepETagApp)};
}

} // namespace

namespace pzdyn {

void collectRepETagEntities(PzDbBlockTableRecordIterator* iterator, RepETagMap& map) {
  if (!iterator)
    return;
  for (std::size_t position = 0; !iterator->done(); iterator->step(), ++position)
    if (PzSmartPtr<PzDbEntity> entity = iterator->entity(PzDb::kForRead))
      map[getRepETagIndex(entity.get())].push_back(
          entryOf(iterator->objectId(), position, entity.get()));
}

bool RepETagIndex::holdsFor(const PzDbBlockTableRecord* record) const {
  return record && !m_recordId.isNull() && record->objectId() == m_recordId &&
         record->contentRevision() == m_revision;
}

std::span<const RepETagIndex::Tagged> RepETagIndex::entitiesOf(std::int32_t index) const {
  if (!m_tagStarts.empty()) {
    const std::int64_t slot = std::int64_t{index} - m_lowestTag;
    if (slot < 0 || slot + 1 >= static_cast<std::int64_t>(m_tagStarts.size()))
      return {};
    return {m_byTag.data() + m_tagStarts[slot], m_byTag.data() + m_tagStarts[slot + 1]};
  }
  auto [first, last] =
      std::equal_range(m_byTag.begin(), m_byTag.end(), Tagged{index, {}},
                       [](const Tagged& a, const Tagged& b) { return a.index < b.index; });
  return {first, last};
}

const std::int32_t* RepETagIndex::tagOf(const PzDbObjectId& id, std::size_t& hint) const {
  if (hint < m_ids.size() && m_ids[hint].id == id)
    return &m_ids[hint++].index;
  if (m_idSlots.empty() || id.isNull())
    return nullptr;
  const std::size_t mask = m_idSlots.size() - 1;
  for (std::size_t at = homeSlot(id, m_idSlots.size()); m_idSlots[at] != 0; at = (at + 1) & mask)
    if (const std::size_t position = m_idSlots[at] - 1; m_ids[position].id == id) {
      hint = position + 1;
      return &m_ids[position].index;
    }
  return nullptr;
}

void RepETagIndex::build(const PzDbBlockTableRecord* record) {
  clear();
  m_recordId = record->objectId();
  auto it = record->newIterator();
  for (std::size_t position = 0; !it->done(); it->step(), ++position) {
    PzSmartPtr<PzDbEntity> entity = it->entity(PzDb::kForRead);
    if (!entity)
      continue;
    m_byTag.push_back(
        {getRepETagIndex(entity.get()), entryOf(it->objectId(), position, entity.get())});
    if (PzDbAttributeDefinition::cast(entity.get()))
      m_attributeDefinitions.push_back(it->objectId());
  }
  m_revision = record->contentRevision();
  link();
}

void RepETagIndex::buildFromClone(const RepETagIndex& source, const PzDbIdMapping& idMap,
                                  const PzDbBlockTableRecord* copy) {
  // The clone of `id`, null when it has none or it was erased.
  const auto cloneOf = [&](const PzDbObjectId& id) {
    PzDbIdPair pair(id, PzDbObjectId(), false);
    return idMap.compute(pair) && !pair.value().isErased() ? pair.value() : PzDbObjectId();
  };
  // The mapping holds its pairs in the order the clone met the entities,
  // which is the source's order when its tags follow the record: one pass
  // over both pairs the leading run of entries, the rest are looked up.
  const std::vector<Tagged>& entries = source.m_byTag;
  std::vector<PzDbObjectId> inOrder;
  inOrder.reserve(entries.size());
  for (const PzDbIdPair& pair : idMap)
    if (inOrder.size() < entries.size() && pair.key() == entries[inOrder.size()].entry.id)
      inOrder.push_back(pair.value());
  RepETagIndex made(m_lookup);
  made.m_recordId = copy->objectId();
  made.m_revision = copy->contentRevision();
  made.m_byTag.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PzDbObjectId clone = i < inOrder.size()
                                   ? (inOrder[i].isErased() ? PzDbObjectId() : inOrder[i])
                                   : cloneOf(entries[i].entry.id);
    if (clone.isNull())
      continue;
    made.m_byTag.push_back(entries[i]);
    made.m_byTag.back().entry.id = clone;
  }
  for (const PzDbObjectId& id : source.m_attributeDefinitions)
    if (PzDbObjectId clone = cloneOf(id); !clone.isNull())
      made.m_attributeDefinitions.push_back(clone);
  made.link();
  *this = std::move(made);
}

void RepETagIndex::tagUntagged(const PzDbBlockTableRecord* record) {
  if (m_untagged == 0) {
    restamp(record);
    return;
  }
  // The untagged entries lead m_byTag (under -1), in record order.
  std::vector<Tagged*> untagged;
  for (Tagged& tagged : m_byTag)
    if (!tagged.entry.tagged)
      untagged.push_back(&tagged);
  std::vector<PzSmartPtr<PzDbEntity>> opened = openForWrite(record, untagged);
  std::int32_t highest = std::max(0, m_byTag.back().index);
  // One chain serves every entity: the write copies it.
  PzSmartPtr<PzResBuf> indexItem = tagIndexRb(0);
  PzSmartPtr<PzResBuf> handleItem = newHandleRb(PzDbObjectId());
  PzSmartPtr<PzResBuf> chain =
      pzdbBuildChain({PzResBuf::newRb(1001, kRepETagApp), tagVersionRb(), indexItem, handleItem});
  for (std::size_t i = 0; i < untagged.size() && highest != INT32_MAX; ++i) {
    PzDbEntity* entity = opened[i].get();
    if (!entity)
      continue;
    indexItem->setInt32(++highest);
    handleItem->setHandle(entity->objectId().handle());
    (void)PzDbObjectUtilities::writeXData(entity, chain.get());
    untagged[i]->index = highest;
    untagged[i]->entry.tagged = true;
  }
  opened.clear();
  link();
  restamp(record);
}

void RepETagIndex::link() {
  const auto byIndex = [](const Tagged& a, const Tagged& b) { return a.index < b.index; };
  if (!std::is_sorted(m_byTag.begin(), m_byTag.end(), byIndex))
    std::stable_sort(m_byTag.begin(), m_byTag.end(), byIndex);
  m_untagged = static_cast<std::size_t>(std::count_if(
      m_byTag.begin(), m_byTag.end(), [](const Tagged& tagged) { return !tagged.entry.tagged; }));
  linkTags();
  linkIds();
}

void RepETagIndex::linkTags() {
  m_tagStarts.clear();
  if (m_byTag.empty())
    return;
  const std::int64_t lowest = m_byTag.front().index;
  const std::int64_t highest = m_byTag.back().index;
  if (highest - lowest > 2 * static_cast<std::int64_t>(m_byTag.size()) + 16)
    return;
  m_lowestTag = static_cast<std::int32_t>(lowest);
  m_tagStarts.resize(static_cast<std::size_t>(highest - lowest + 2));
  std::size_t at = 0;
  for (std::int64_t tag = lowest; tag <= highest + 1; ++tag) {
    while (at < m_byTag.size() && m_byTag[at].index < tag)
      ++at;
    m_tagStarts[static_cast<std::size_t>(tag - lowest)] = static_cast<std::uint32_t>(at);
  }
}

void RepETagIndex::linkIds() {
  m_ids.clear();
  m_idSlots.clear();
  if (m_lookup != IdLookup::kById)
    return;
  std::vector<const Tagged*> walked;
  walked.reserve(m_byTag.size());
  for (const Tagged& tagged : m_byTag)
    if (!tagged.entry.id.isNull())
      walked.push_back(&tagged);
  const auto inWalk = [](const Tagged* a, const Tagged* b) {
    return a->entry.position < b->entry.position;
  };
  if (!std::is_sorted(walked.begin(), walked.end(), inWalk))
    std::sort(walked.begin(), walked.end(), inWalk);
  m_ids.reserve(walked.size());
  m_idSlots.resize(std::bit_ceil(std::max<std::size_t>(2 * walked.size(), 8)));
  const std::size_t mask = m_idSlots.size() - 1;
  for (const Tagged* tagged : walked) {
    std::size_t at = homeSlot(tagged->entry.id, m_idSlots.size());
    while (m_idSlots[at] != 0)
      at = (at + 1) & mask;
    m_ids.push_back({tagged->entry.id, tagged->index});
    m_idSlots[at] = static_cast<std::uint32_t>(m_ids.size());
  }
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
    pzdyn::recoverRepETags(definition, m_definitionTags);
    definition = nullptr;
    PzSmartPtr<PzDbBlockTableRecord> source =
        pzdbSafeOpen<PzDbBlockTableRecord>(sourceId, PzDb::kForRead);
    // The copy's tags are those of the source: an index of the source that
    // holds gives the copy's without a walk.
    pzdyn::RepETagIndex& sourceTags = sourceId == dynamicBlockId ? m_definitionTags : m_shownTags;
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
      if (sourceId != dynamicBlockId) {
        // The copy's index is made from the source's as it was cloned:
        // entities of the source still to tag are tagged through an index
        // of their own.
        pzdyn::RepETagIndex walked;
        pzdyn::recoverRepETags(source,
                               sourceIndexed && sourceTags.untagged() == 0 ? sourceTags : walked);
      }
      pzdyn::tagAnonymousBlock(copy.get(), dynamicBlockId.handle());
    }
    // Pointing the reference at the copy changes only reference lists and
    // the source's drawable flags: an index of the source holds on.
    const bool sourceHeld = sourceTags.holdsFor(source.get());
    bool upgraded = !reference->isWriteEnabled();
    if (upgraded)
      pzdyn::throwIfFailed(reference->upgradeOpen());
    pzdyn::throwIfFailed(reference->setBlockTableRecord(anonymousBlockId));
    if (upgraded)
      (void)reference->downgradeOpen();
    PzGiDrawableAccessory::setDrawableFlags(
        source.get(), PzGiDrawableAccessory::getDrawableFlags(source.get()) | 0x100);
    if (sourceHeld)
      sourceTags.restamp(source.get());
    clonedTags = sourceIndexed ? &sourceTags : nullptr;
  }
  if (m_hasArrayAction)
    eraseArrayCopies();
  if (!blockReference) {
    PzSmartPtr<PzDbBlockTableRecord> copy =
        pzdbSafeOpen<PzDbBlockTableRecord>(anonymousBlockId, PzDb::kForRead);
    if (clonedTags)
      m_shownTags.buildFromClone(*clonedTags, idMap, copy.get());
    else
      m_shownTags.clear();
  }
  buildAttributeMap();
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

} // namespace

void pzdyn::recoverRepETags(const PzSmartPtr<PzDbBlockTableRecord>& record, RepETagIndex& index) {
  if (!record)
    return;
  // Judged before the record's own tag is written, which moves its revision
  // and leaves its entities as they were.
  const bool held = index.holdsFor(record.get());
  tagRecord(record.get());
  if (!held)
    index.build(record.get());
  index.tagUntagged(record.get());
}

extern "C" void blockRecordSubEntityXdataRecover(PzSmartPtr<PzDbBlockTableRecord> record) {
  pzdyn::RepETagIndex tags;
  pzdyn::recoverRepETags(record, tags);
}
