// The exported plain functions for the host's own handling of dynamic block
// references.
#include "references/exported_functions.h"

#include "framework/eval_graph.h"
#include "parameters/visibility_parameter.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/services.h"
#include "references/dyn_block_reference.h"
#include "references/representation_context.h"
#include "references/static_conversion.h"

namespace {

constexpr int kPointCode = 10;
constexpr int kStateNameCode = 1;
constexpr int kFlagCode = 70;
// Covers bits 4 to 7 of a flag map entry. The odd flag is bit 8, just outside the mask, so setting
// it does not change the outcome of a later test against these bits.
constexpr std::int32_t kStateBits = 0xF0;
constexpr std::int32_t kOddFlagBit = 0x100;

// The record of the block whose graph stands behind `reference`, open in
// `mode`; null when a record does not open.
PzSmartPtr<PzDbObject> graphOwnerRecord(PzDbBlockReference* reference, PzDb::OpenMode mode) {
  PzSmartPtr<PzDbObject> record = PzDbObjectIdImpl::openObject(reference->blockTableRecord(), mode);
  if (!record)
    return nullptr;
  const PzDbHandle tagged = pzdyn::taggedSourceHandle(record.get());
  const PzDbDatabase* database = reference->database();
  // A handle has meaning only within one drawing, so the tag is looked up in the reference's own
  // database. A reference without a database goes on to the anonymous-block test below.
  if (!tagged.isNull() && database) {
    const PzDbObjectId source = database->getPzDbObjectId(tagged);
    // A tag that finds no object in this drawing is no failure: the record the reference shows is
    // used instead.
    if (source.isNull())
      return record;
    // The first record is let go before the next open, so that no more than one is held at a time
    // and a tag naming this same record does not make the second open meet the first.
    record = nullptr;
    return PzDbObjectIdImpl::openObject(source, mode);
  }
  const PzDbBlockTableRecord* block = PzDbBlockTableRecord::cast(record.get());
  // A named block is its own definition. Only an anonymous one without a usable tag has to be
  // resolved through the reference.
  if (!block || !block->isAnonymous())
    return record;
  record = nullptr;
  const PzDbObjectId definition = PzDbDynBlockReference(reference).dynamicBlockTableRecord();
  return definition.isNull() ? nullptr : PzDbObjectIdImpl::openObject(definition, mode);
}

// The entries of `source` copied into `destination` under the same keys:
// each destination xrecord takes the source chain whole (made when
// missing). Chains are read in `database` (the xrecord's own drawing when
// null).
void copyEntriesByKey(const PzDbDictionary* source, PzDbDictionary* destination,
                      PzDbDatabase* database) {
  // The walk follows the source's keys, so destination entries under keys the source lacks stay as
  // they are.
  for (auto it = source->newIterator(); !it->done(); it->next()) {
    // A failed open gives null and the entry is skipped, but an object of another class raises
    // here, since the typed pointer is constructed from it and not cast.
    PzSmartPtr<PzDbXrecord> from(PzDbObjectUtilities::openIteratorObject(it.get(), PzDb::kForRead));
    if (!from)
      continue;
    PzSmartPtr<PzResBuf> chain;
    if (from->rbChain(chain, database) != Pzen::eOk)
      continue;
    PzSmartPtr<PzDbXrecord> to = PzDbObjectUtilities::openDictionaryEntry<PzDbXrecord>(
        destination, it->name(), PzDb::kForWrite);
    if (to) {
      (void)to->setFromRbChain(chain.get(), database);
      continue;
    }
    PzSmartPtr<PzDbXrecord> made = pzMakeCounted<PzDbXrecord>();
    // The new xrecord is filled before it is added, so a chain that cannot be set leaves no empty
    // entry under the key.
    if (made->setFromRbChain(chain.get(), database) == Pzen::eOk)
      (void)destination->setAt(it->name(), made.get());
  }
}

// The reference's "AcDbBlockRepresentation"/"AppDataCache"/
// "ACAD_ENHANCEDBLOCKDATA" dictionary opened in `mode`; null when a level
// is missing.
PzSmartPtr<PzDbDictionary> dataDictionaryOf(const PzDbBlockReference* reference,
                                            PzDb::OpenMode mode) {
  PzSmartPtr<PzDbDictionary> cache = pzdyn::openAppDataCache(reference, mode);
  return PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(cache.get(),
                                                                  kEnhancedBlockDataKey, mode);
}

} // namespace

extern "C" PzDbEvalGraph* qmdbGetDynEval(PzDbBlockReference* reference, PzDb::OpenMode mode) {
  if (!reference)
    return nullptr;
  PzSmartPtr<PzDbObject> record = graphOwnerRecord(reference, mode);
  if (!record)
    return nullptr;
  const PzDbObjectId extensionId = record->extensionDictionary();
  // The id is copied out first, then the record is released; the extension dictionary is treated
  // the same way below. That leaves the graph as the only object open on return.
  record = nullptr;
  PzSmartPtr<PzDbDictionary> extension =
      PzDbDictionary::cast(PzDbObjectIdImpl::openObject(extensionId, mode).get());
  if (!extension)
    return nullptr;
  const PzDbObjectId graphId = extension->getAt(pzdyn::kEnhancedBlockKey);
  extension = nullptr;
  PzSmartPtr<PzDbEvalGraph> graph =
      PzDbEvalGraph::cast(PzDbObjectIdImpl::openObject(graphId, mode).get());
  // Detaching gives up the smart pointer's hold without closing the graph, which is how it reaches
  // the caller still open. A graph that did not open or is of another class comes out as null.
  return graph.detach();
}

extern "C" bool qmdbCopyFromBlkRefRec(const PzDbObjectId& source, const PzDbObjectId& destination) {
  PzSmartPtr<PzDbObject> destinationObject =
      PzDbObjectIdImpl::openObject(destination, PzDb::kForWrite);
  PzSmartPtr<PzDbObject> sourceObject = PzDbObjectIdImpl::openObject(source, PzDb::kForRead);
  if (!destinationObject || !sourceObject)
    return false;
  PzSmartPtr<PzDbBlockReference> to(destinationObject);
  PzSmartPtr<PzDbBlockReference> from(sourceObject);
  // This test comes before the search for a graph, so true does not tell the caller that the block
  // is dynamic.
  if (to->blockTableRecord() == from->blockTableRecord())
    return true;
  // The graph is only looked for: opened for read, closed at once.
  PzDbEvalGraph* graph = qmdbGetDynEval(from.get(), PzDb::kForRead);
  if (!graph)
    return false;
  (void)graph->close();
  // Node-id keys mean the same only among references of one definition.
  if (PzDbDynBlockReference(from.get()).dynamicBlockTableRecord() !=
      PzDbDynBlockReference(to.get()).dynamicBlockTableRecord())
    return false;
  // This step must stay behind the definition check: otherwise a source without data could strip
  // the storage of a reference to an unrelated block.
  if (from->extensionDictionary().isNull()) {
    pzdyn::removeRepresentationStorage(to.get());
    return true;
  }
  // Only xrecords are created by the copy, not the dictionaries above them, so the destination
  // must already have its storage levels.
  if (to->extensionDictionary().isNull())
    return false;
  PzSmartPtr<PzDbDictionary> fromData = dataDictionaryOf(from.get(), PzDb::kForRead);
  PzSmartPtr<PzDbDictionary> toData = dataDictionaryOf(to.get(), PzDb::kForWrite);
  if (!fromData || !toData)
    return false;
  copyEntriesByKey(fromData.get(), toData.get(), pzdbHostApplicationServices()->workingDatabase());
  to->clearCachedRepresentationContext();
  return true;
}

extern "C" bool qmdbCopyFromBlkTabRec(const PzDbObjectId& source, const PzDbObjectId& destination) {
  PzSmartPtr<PzDbObject> sourceObject = PzDbObjectIdImpl::openObject(source, PzDb::kForWrite);
  if (!sourceObject)
    return false;
  PzSmartPtr<PzDbBlockTableRecord> from(sourceObject);
  PzSmartPtr<PzDbObject> destinationObject =
      PzDbObjectIdImpl::openObject(destination, PzDb::kForWrite);
  if (!destinationObject)
    return false;
  PzSmartPtr<PzDbBlockTableRecord> to(destinationObject);
  std::unique_ptr<PzDbBlockTableRecordIterator> fromWalk;
  std::unique_ptr<PzDbBlockTableRecordIterator> toWalk;
  if (from->newIterator(fromWalk) != Pzen::eOk || to->newIterator(toWalk) != Pzen::eOk)
    return false;
  // The source sets the length of the walk. With three source and five destination entities, the
  // first three are overwritten, the last two stay and the result is true; with three and two, two
  // are copied and the third round returns false.
  for (; !fromWalk->done(); fromWalk->step(), toWalk->step()) {
    PzSmartPtr<PzDbEntity> fromEntity = fromWalk->entity(PzDb::kForWrite);
    PzSmartPtr<PzDbEntity> toEntity = toWalk->entity(PzDb::kForWrite);
    if (!fromEntity || !toEntity)
      return false;
    (void)toEntity->copyFrom(fromEntity.get());
  }
  return true;
}

extern "C" void qmdbGetDynParameterData(PzDbBlockElement* element, PzDbDynPointMap* pointMap,
                                        PzDbDynNameMap* nameMap, PzDbDynFlagMap* flagMap,
                                        PzDbDynFlagMap* visibilityMap, bool& isVisibility,
                                        PzResBuf* chain) {
  if (!element || !chain)
    return;
  const PzResBuf* firstPoint = nullptr;
  const PzResBuf* last = nullptr;
  const PzResBuf* beforeLast = nullptr;
  // One pass finds the first point and the last two items. The chain is not null, so last is
  // always set afterwards, while beforeLast stays null for a chain of one item.
  for (const PzResBuf* item = chain; item; item = item->nextRb()) {
    if (item->restype() == kPointCode && !firstPoint)
      firstPoint = item;
    beforeLast = last;
    last = item;
  }
  const std::uint32_t nodeId = element->nodeId();
  if (firstPoint) {
    if (!PzDbBlockVisibilityParameter::cast(element))
      return;
    const PzGePoint3d point = firstPoint->getPoint3d();
    if (pointMap)
      pointMap->emplace(0, _stDnyBlockPntAndDir{0.0, point.x, point.y, 0.0, 0.0, 0.0, 0.0});
    // The point has already been stored by now, even when the chain does not end in a name.
    // isVisibility is written only past this test, so the caller has to initialise it.
    if (last->restype() != kStateNameCode)
      return;
    if (nameMap)
      nameMap->emplace(0, last->getString());
    isVisibility = true;
    if (visibilityMap)
      visibilityMap->emplace(nodeId, 1);
    return;
  }
  if (!flagMap)
    return;
  // Only nodes the host has already entered are updated; an unknown node id adds nothing to the
  // map.
  auto entry = flagMap->find(nodeId);
  if (entry == flagMap->end() || last->restype() != kFlagCode)
    return;
  std::int32_t flags = last->getInt16();
  // For an entry of 0x10 and a chain ending in the 70 values 1 and 2, the sum is 3, which is odd,
  // and the entry becomes 0x110. For an entry of 0x01 only the 2 counts and the entry stays.
  // Comparing the remainder with zero also catches odd negative sums, whose remainder is -1.
  if ((entry->second & kStateBits) && beforeLast && beforeLast->restype() == kFlagCode)
    flags += beforeLast->getInt16();
  // A bit of its own: adding would carry into the bits above it.
  if (flags % 2 != 0)
    entry->second |= kOddFlagBit;
}
