// The reference's history, snapshot and representation undo record.
#include "references/instance_storage.h"

#include "framework/eval_graph.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/services.h"
#include "references/representation_context.h"

#include <optional>
#include <vector>

namespace {

using Items = std::vector<PzSmartPtr<PzResBuf>>;

// Every item is copied, so edits made while merging do not reach the chain the caller passed in.
Items itemsOf(const PzResBuf* chain) {
  Items items;
  for (const PzResBuf* item = chain; item; item = item->nextRb())
    items.push_back(item->copyItem());
  return items;
}

// The first item becomes the head and each later one is linked behind the tail. An empty list
// gives null.
PzSmartPtr<PzResBuf> chainOf(const Items& items) {
  PzSmartPtr<PzResBuf> head;
  PzResBuf* tail = nullptr;
  for (const PzSmartPtr<PzResBuf>& item : items)
    tail = tail ? tail->setNext(item) : (head = item).get();
  return head;
}

// The last entry outside a closed group, as the index of its 1071 item;
// none when the chain breaks the format where an entry must start.
std::optional<std::size_t> mergeCandidate(const Items& items) {
  std::size_t at = !items.empty() && items[0]->restype() == 1070 ? 1 : 0;
  std::optional<std::size_t> candidate, remembered;
  bool inGroup = false;
  while (at < items.size()) {
    const PzResBuf& item = *items[at];
    if (item.restype() == 1070) {
      std::int16_t marker = item.getInt16();
      // The candidate from before the group is set aside, because entries inside it overwrite the
      // candidate. With the header at 0, an entry at 1, the marker -1 at 4, an entry at 5 and -2
      // at 8, the result goes back to 1. If the -2 is absent, it stays 5. There is one slot only,
      // so groups are not tracked as nested.
      if (marker == -1) {
        remembered = candidate;
        inGroup = true;
      } else if (inGroup) {
        inGroup = false;
        if (marker == -2)
          candidate = remembered;
      }
      ++at;
      continue;
    }
    // An entry needs three items, and the size test keeps the reads at the next two indexes inside
    // the list. Giving up on the whole chain makes the caller append instead of merging into a
    // doubtful place.
    if (item.restype() != 1071 || at + 2 >= items.size() || items[at + 1]->restype() != 300)
      return std::nullopt;
    candidate = at;
    at += 3;
    while (at < items.size() && pzdyn::isFurtherValueGroup(items[at]->restype()))
      ++at;
  }
  return candidate;
}

// Copies of the value's items after the first that can stand as further
// value items.
Items furtherValueItems(const PzResBuf* value) {
  Items items;
  for (const PzResBuf* item = value->nextRb(); item; item = item->nextRb())
    if (pzdyn::isFurtherValueGroup(item->restype()))
      items.push_back(item->copyItem());
  return items;
}

PzSmartPtr<PzDbDictionary> openDictionaryAt(PzDbDictionary* parent, const wchar_t* key,
                                            PzDb::OpenMode mode) {
  return PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(parent, key, mode);
}

// The reference's "AppDataCache" through throwing opens of the reference
// and its extension dictionary; null when a dictionary level is missing.
PzSmartPtr<PzDbDictionary> openCacheOrThrow(const PzDbObjectId& referenceId, PzDb::OpenMode mode) {
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbSafeOpen<PzDbBlockReference>(referenceId, PzDb::kForRead);
  PzSmartPtr<PzDbDictionary> extension =
      pzdbSafeOpen<PzDbDictionary>(reference->extensionDictionary(), PzDb::kForRead);
  PzSmartPtr<PzDbDictionary> representation =
      openDictionaryAt(extension.get(), kBlockRepresentationKey, PzDb::kForRead);
  // Only this last level is opened in the caller's mode; the reference and the dictionaries above
  // it are opened for read.
  return openDictionaryAt(representation.get(), kAppDataCacheKey, mode);
}

} // namespace

namespace pzdyn {

PzSmartPtr<PzResBuf> historyWithEntry(const PzResBuf* history, const PzString& name,
                                      const PzResBuf* value, unsigned nodeId) {
  Items items =
      history ? itemsOf(history) : Items{PzResBuf::newRb(1070, std::int16_t{kHistoryVersion})};
  std::optional<std::size_t> at = mergeCandidate(items);
  // A 1071 item holds a signed 32-bit number, so the stored id is cast back before the comparison:
  // node id 4294967295 is stored as -1 and still matches.
  if (at && static_cast<unsigned>(items[*at]->getInt32()) == nodeId &&
      items[*at + 1]->getString() == name) {
    PzSmartPtr<PzResBuf>& stored = items[*at + 2];
    // Displacements add up in place: a stored (1,2,0) and a new (3,0,0) leave one entry with
    // (4,2,0). Further items of the entry are not touched in this case.
    if (name == kGripLocationEntry) {
      PzGePoint3d sum = stored->getPoint3d() + value->getPoint3d().asVector();
      stored->setPoint3d(sum);
    } else {
      stored = value->copyItem();
      // The old further items have to go before the new ones come in at the same place, or both
      // sets would follow the new value. With the entry at 1 and further items at 4 and 5, end
      // becomes 6 and the range from 4 up to 6 is erased. The reference named stored must not be
      // used after the insertion, which may move the list's storage.
      std::size_t end = *at + 3;
      while (end < items.size() && isFurtherValueGroup(items[end]->restype()))
        ++end;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(*at + 3),
                  items.begin() + static_cast<std::ptrdiff_t>(end));
      Items further = furtherValueItems(value);
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(*at + 3), further.begin(),
                   further.end());
    }
    return chainOf(items);
  }
  items.push_back(PzResBuf::newRb(1071, static_cast<std::int32_t>(nodeId)));
  items.push_back(PzResBuf::newRb(300, name));
  items.push_back(value->copyItem());
  for (PzSmartPtr<PzResBuf>& item : furtherValueItems(value))
    items.push_back(item);
  return chainOf(items);
}

} // namespace pzdyn

PzSmartPtr<PzDbXrecord> PzDbBlockRepresentationContext::getHistoryRecord() const {
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbOpen<PzDbBlockReference>(blockReferenceId, PzDb::kForRead);
  PzSmartPtr<PzDbDictionary> cache = pzdyn::openAppDataCache(reference.get(), PzDb::kForRead);
  if (!cache)
    return nullptr;
  // An entry of another class reads as null here, whereas addHistoryRecord raises for it.
  return PzDbXrecord::cast(PzDbObjectUtilities::openDictionaryEntry(
                               cache.get(), kEnhancedBlockHistoryKey, PzDb::kForRead)
                               .get());
}

void PzDbBlockRepresentationContext::addHDataRecord() {
  if (blockReferenceId.isNull())
    return;
  PzSmartPtr<PzDbDictionary> cache = openCacheOrThrow(blockReferenceId, PzDb::kForWrite);
  if (!cache)
    return;
  PzSmartPtr<PzDbDictionary> data =
      openDictionaryAt(cache.get(), kEnhancedBlockDataKey, PzDb::kForRead);
  // The snapshot is taken once, and not after a history exists, since the data may by then contain
  // recorded changes. It therefore has to be called before the first addHistoryRecord for the
  // reference.
  if (!data || cache->has(kEnhancedBlockHDataKey) || cache->has(kEnhancedBlockHistoryKey))
    return;
  PzSmartPtr<PzDbDictionary> snapshot = pzMakeCounted<PzDbDictionary>();
  pzdyn::throwIfFailed(cache->setAt(kEnhancedBlockHDataKey, snapshot.get()));
  for (auto it = data->newIterator(); !it->done(); it->next()) {
    PzSmartPtr<PzDbXrecord> entry =
        PzDbXrecord::cast(PzDbObjectUtilities::openIteratorObject(it.get(), PzDb::kForRead).get());
    // An entry that does not open as an xrecord still gets an empty one, so the snapshot has the
    // same keys as the data.
    PzSmartPtr<PzDbXrecord> copy = pzMakeCounted<PzDbXrecord>();
    if (entry)
      (void)copy->setFromRbChain(entry->rbChain().get(), entry->database());
    pzdyn::throwIfFailed(snapshot->setAt(it->name(), copy.get()));
  }
}

void PzDbBlockRepresentationContext::addHistoryRecord(const PzString& name, const PzResBuf* value,
                                                      unsigned nodeId) {
  if (blockReferenceId.isNull() || !value)
    return;
  PzSmartPtr<PzDbDictionary> cache = openCacheOrThrow(blockReferenceId, PzDb::kForWrite);
  if (!cache)
    return;
  PzSmartPtr<PzDbObject> stored = PzDbObjectUtilities::openDictionaryEntry(
      cache.get(), kEnhancedBlockHistoryKey, PzDb::kForWrite);
  PzSmartPtr<PzDbXrecord> history(stored);
  PzSmartPtr<PzResBuf> chain;
  if (history) {
    pzdyn::throwIfFailed(history->rbChain(chain, cache->database()));
  } else {
    history = pzMakeCounted<PzDbXrecord>();
    // A new record joins the cache before it has content. Its chain is still null, which makes
    // historyWithEntry start with the header.
    pzdyn::throwIfFailed(cache->setAt(kEnhancedBlockHistoryKey, history.get()));
  }
  // The chain is rebuilt as a whole and written back in one step, so the stored record keeps its
  // old content if building the new chain raises.
  PzSmartPtr<PzResBuf> updated = pzdyn::historyWithEntry(chain.get(), name, value, nodeId);
  pzdyn::throwIfFailed(history->setFromRbChain(updated.get(), cache->database()));
}

void PzDbBlockRepresentationContext::addUndoRecord(PzDbObject* graph) {
  graph->assertWriteEnabled(false, true);
  PzDbDwgFiler* filer = graph->undoFiler();
  // Without an undo filer there is nothing to write to, and the call ends quietly.
  if (!filer)
    return;
  filer->wrClass(PzDbEvalGraph::desc());
  filer->wrInt16(1);
  // The ids go out unlabelled, in the order in which restoreIds takes them: reference, dynamic
  // block, anonymous block, data dictionary. Code that reads the record back depends on this
  // order.
  for (const PzDbObjectId& id :
       {blockReferenceId, dynamicBlockId, anonymousBlockId, blockDataDictionaryId})
    filer->wrSoftPointerId(id);
}

void PzDbBlockRepresentationContext::releaseWorkingGraph() {
  m_workingGraph = nullptr;
}

// Only the four ids are assigned. Nothing is opened or checked, and a working graph the context
// still holds is left in place.
void PzDbBlockRepresentationContext::restoreIds(const PzDbObjectId& referenceId,
                                                const PzDbObjectId& dynamicId,
                                                const PzDbObjectId& anonymousId,
                                                const PzDbObjectId& dataDictionaryId) {
  blockReferenceId = referenceId;
  dynamicBlockId = dynamicId;
  anonymousBlockId = anonymousId;
  blockDataDictionaryId = dataDictionaryId;
}
