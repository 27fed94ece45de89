// The reference storage harness: its world, the runs of its four readers
// and their checks.
#include "fuzz/reference_storage_harness.h"

#include "actions/move_action.h"
#include "framework/block_element.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "parameters/grips.h"
#include "parameters/linear_parameter.h"
#include "parameters/point_parameter.h"
#include "pzdb/attribute.h"
#include "pzdb/chain_filing.h"
#include "pzdb/curves.h"
#include "pzdb/services.h"
#include "references/class_registration.h"
#include "references/instance_storage.h"
#include "support/module/graph_fixture.h"

#include <algorithm>
#include <map>
#include <utility>

namespace pzfuzz {

namespace {

// The reader, flags and key length bytes, one each. The key starts at this offset, and
// runStorageInput refuses an input shorter than this.
constexpr std::size_t kStorageHeaderSize = 3;

using Broken = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

} // namespace

// Builds what runStorageInput takes apart, so the two must agree on the layout. A 5-byte key with
// a 10-byte stream gives 18 bytes: the key at offset 3 and the stream at offset 8.
std::vector<std::uint8_t> storageInput(StorageReader reader, std::uint8_t flags,
                                       const std::string& key,
                                       std::span<const std::uint8_t> stream) {
  // The length has to fit in one byte, so a longer key is cut to its first 255 bytes. The cut
  // counts bytes, not characters, and can fall inside a UTF-8 sequence.
  const std::size_t keyLength = std::min<std::size_t>(key.size(), 255);
  Bytes input(kStorageHeaderSize + keyLength + stream.size());
  input[0] = static_cast<std::uint8_t>(reader);
  input[1] = flags;
  input[2] = static_cast<std::uint8_t>(keyLength);
  std::copy_n(key.begin(), keyLength, input.begin() + kStorageHeaderSize);
  std::copy(stream.begin(), stream.end(),
            input.begin() + static_cast<std::ptrdiff_t>(kStorageHeaderSize + keyLength));
  return input;
}

void registerStorageClasses() {
  // The initializer of a function-local static runs once, on the first call, even with several
  // threads. Later calls therefore register nothing again.
  static const bool registered = [] {
    pzdyn::registerModuleClasses();
    return true;
  }();
  (void)registered;
}

// ---------------------------------------------------------------------------
// The world

StorageWorld::StorageWorld() {
  // Has to come before the first database object is made below. With it here, a world can be built
  // without the caller registering the classes.
  registerStorageClasses();
  m_definition = m_drawing.addDefinition(L"DOOR");
  {
    // The inner block releases the pointers to the record, the nodes and the graph before a
    // reference to the definition is added.
    PzSmartPtr<PzDbBlockTableRecord> record =
        pzdbSafeOpen<PzDbBlockTableRecord>(m_definition, PzDb::kForWrite);
    PzSmartPtr<PzDbLine> line =
        pzMakeCounted<PzDbLine>(PzGePoint3d(0.0, 0.0, 0.0), PzGePoint3d(4.0, 0.0, 0.0));
    (void)record->appendPzDbEntity(line.get());
    PzSmartPtr<PzDbAttributeDefinition> width = pzMakeCounted<PzDbAttributeDefinition>();
    (void)width->setTag(L"W");
    (void)record->appendPzDbEntity(width.get());

    // The definition, current and updated end points all sit at the line's end (4, 0, 0), so the
    // parameter starts out with nothing moved. The point parameter below is set up the same way at
    // (1, 2, 0).
    auto distance = pzMakeCounted<PzDbBlockLinearParameter>();
    distance->setName(L"Distance1");
    distance->setDistanceName(L"Width");
    distance->setDefinitionEndPoint(PzGePoint3d(4.0, 0.0, 0.0));
    distance->setEndPoint(PzGePoint3d(4.0, 0.0, 0.0));
    distance->setUpdatedEndPoint(PzGePoint3d(4.0, 0.0, 0.0));
    distanceId = addNode(distance.get());
    auto endGrip = pzMakeCounted<PzDbBlockLinearGrip>();
    endGrip->setDefinitionPoint(PzGePoint3d(4.0, 0.0, 0.0));
    endGripId = addNode(endGrip.get());
    auto baseGrip = pzMakeCounted<PzDbBlockLinearGrip>();
    baseGripId = addNode(baseGrip.get());
    // The grips can be named only after addNode has given them ids, which is why this follows both
    // calls. The base grip goes first, the end grip second.
    distance->setGripNodes(PzArray<unsigned>{baseGripId, endGripId});

    auto move = pzMakeCounted<PzDbBlockMoveAction>();
    move->setName(L"Move1");
    // Each connection is read, changed and written back, so the fields not set here keep the
    // action's own values. Index 0 follows the parameter's EndXDelta and index 1 its EndYDelta.
    for (int index : {0, 1}) {
      PzDbConnectionPoint connection;
      move->getConnections(connection, index);
      connection.nodeId = distanceId;
      connection.sourceName = index == 0 ? L"EndXDelta" : L"EndYDelta";
      move->setConnections(connection, index);
    }
    // The line was appended to the record earlier; the selection refers to it by the object id it
    // has from there.
    move->setSelectionSet(PzArray<PzDbObjectId>{line->objectId()});
    moveId = addNode(move.get());

    auto position = pzMakeCounted<PzDbBlockPointParameter>();
    position->setName(L"Position1");
    position->setPositionName(L"Position");
    position->setDefinitionPoint(PzGePoint3d(1.0, 2.0, 0.0));
    position->setPoint(PzGePoint3d(1.0, 2.0, 0.0));
    position->setUpdatedPoint(PzGePoint3d(1.0, 2.0, 0.0));
    positionId = addNode(position.get());
    auto xyGrip = pzMakeCounted<PzDbBlockXYGrip>();
    xyGrip->setDefinitionPoint(PzGePoint3d(1.0, 2.0, 0.0));
    xyGripId = addNode(xyGrip.get());
    position->setGripId(xyGripId);

    // Edges name nodes by id, so they come after all the addNode calls. They run from grip to
    // parameter and from the linear parameter on to the move action.
    PzSmartPtr<PzDbEvalGraph> graph = m_drawing.graphOf(m_definition, PzDb::kForWrite);
    (void)graph->addEdge(endGripId, distanceId, true);
    (void)graph->addEdge(baseGripId, distanceId);
    (void)graph->addEdge(distanceId, moveId);
    (void)graph->addEdge(xyGripId, positionId, true);
  }
  m_reference = m_drawing.addReference(m_definition);
  {
    PzSmartPtr<PzDbBlockReference> reference =
        pzdbSafeOpen<PzDbBlockReference>(m_reference, PzDb::kForWrite);
    PzSmartPtr<PzDbAttribute> attribute = pzMakeCounted<PzDbAttribute>();
    (void)attribute->setTag(L"W");
    (void)reference->appendAttribute(attribute.get());
  }
  // The readers count on this setup: runInstanceData stores into the context's data dictionary,
  // and cacheIdOf uses the cache dictionary without testing for null.
  PzDbBlockRepresentationContext* made = context();
  made->ensureRepresentationDictionaries(
      pzdbSafeOpen<PzDbBlockReference>(m_reference, PzDb::kForRead).get(), true);
  (void)made->makeAnonymousBlock(true);
}

// A destructor's body runs before the members are destroyed, so the context is dropped while the
// drawing and the reference it belongs to still exist.
StorageWorld::~StorageWorld() {
  clearBlockRepresentationContext(
      pzdbSafeOpen<PzDbBlockReference>(m_reference, PzDb::kForRead).get());
}

// The node enters the database first and the graph second; the graph then fills in the node id.
// Both statuses are ignored, so an id that was not filled in stays 0.
unsigned StorageWorld::addNode(PzDbEvalExpr* node) {
  (void)database().addPzDbObject(node);
  unsigned nodeId = 0;
  (void)m_drawing.graphOf(m_definition, PzDb::kForWrite)->addNode(node, nodeId);
  return nodeId;
}

// The context is looked up on every call instead of being kept in the world. After
// clearBlockRepresentationContext a caller has to call this again, since a pointer from before no
// longer names the cached context.
PzDbBlockRepresentationContext* StorageWorld::context() {
  return pzdyn::representationContextFor(
      pzdbSafeOpen<PzDbBlockReference>(m_reference, PzDb::kForRead).get());
}

// Gives chains a form that can be compared: the checks treat two chains as equal when these bytes
// are equal. The filer type is the one readChain uses, so the bytes can also serve as an input's
// stream.
std::vector<std::uint8_t> StorageWorld::chainStream(const PzResBuf* chain) {
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &database());
  pzdbDwgOutChain(&filer, chain);
  return filer.bytes();
}

// The ids are filed in parameter order after the version: reference, dynamic block, anonymous
// block, data dictionary. They are written as given, so a caller can also file ids that do not fit
// this world.
std::vector<std::uint8_t> StorageWorld::undoStream(std::int16_t version,
                                                   const PzDbObjectId& referenceId,
                                                   const PzDbObjectId& dynamicId,
                                                   const PzDbObjectId& anonymousId,
                                                   const PzDbObjectId& dataDictionaryId) {
  PzDbMemoryDwgFiler filer(PzDb::kUndoFiler, &database());
  filer.wrInt16(version);
  for (const PzDbObjectId& id : {referenceId, dynamicId, anonymousId, dataDictionaryId})
    filer.wrSoftPointerId(id);
  return filer.bytes();
}

const std::vector<MergeEntry>& mergeEntries() {
  // The list is built once and its value chains are shared by all runs in the process. Its order
  // belongs to the input format, because runHistoryMerge picks by index: moving an entry changes
  // what an existing input does. Nodes are held as member pointers, so one entry works for any
  // world.
  static const std::vector<MergeEntry> entries = [] {
    registerStorageClasses();
    return std::vector<MergeEntry>{
        {"drag_end_grip", pzdyn::kGripLocationEntry, &StorageWorld::endGripId,
         PzResBuf::newRb(10, PzGePoint3d(1.0, 0.5, 0.0))},
        {"drag_xy_grip", pzdyn::kGripLocationEntry, &StorageWorld::xyGripId,
         PzResBuf::newRb(10, PzGePoint3d(-0.5, 2.0, 0.0))},
        {"width", L"Width", &StorageWorld::distanceId, PzResBuf::newRb(40, 6.0)},
        {"position_with_further_items", L"Position", &StorageWorld::positionId,
         pzdbBuildChain({PzResBuf::newRb(10, PzGePoint3d(3.0, 3.0, 0.0)),
                         PzResBuf::newRb(1000, L"note"), PzResBuf::newRb(1070, std::int16_t{5}),
                         PzResBuf::newRb(40, 0.5)})},
        {"flip", pzdyn::kGripFlipEntry, &StorageWorld::xyGripId,
         PzResBuf::newRb(70, std::int16_t{1})},
    };
  }();
  return entries;
}

// ---------------------------------------------------------------------------
// What the checks compare

namespace {

using State = std::map<std::string, Bytes>;

// Every xrecord under the dictionary `id`, by path, as a chain stream.
void collectStorage(StorageWorld& world, const PzDbObjectId& id, const std::string& path,
                    State& state) {
  // An xrecord is a leaf and a dictionary is walked recursively, each name adding "/name" to the
  // path. An empty dictionary adds no entry of its own.
  PzSmartPtr<PzDbObject> object = pzdbOpen<PzDbObject>(id, PzDb::kForRead);
  if (PzDbXrecord* record = PzDbXrecord::cast(object.get())) {
    PzSmartPtr<PzResBuf> chain;
    (void)record->rbChain(chain, &world.database());
    state[path] = world.chainStream(chain.get());
    return;
  }
  PzDbDictionary* dictionary = PzDbDictionary::cast(object.get());
  if (!dictionary) {
    // An object that is neither an xrecord nor a dictionary is noted with empty bytes, so its
    // appearing or vanishing still shows in a comparison.
    state[path] = {};
    return;
  }
  for (auto it = dictionary->newIterator(); !it->done(); it->next())
    collectStorage(world, it->objectId(), path + "/" + it->name().toUtf8(), state);
}

// The reference's "AppDataCache", whole.
State storageOf(StorageWorld& world) {
  State state;
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbOpen<PzDbBlockReference>(world.referenceId(), PzDb::kForRead);
  // Without a cache dictionary the state stays empty, which compares equal only to another empty
  // state.
  PzSmartPtr<PzDbDictionary> cache = pzdyn::openAppDataCache(reference.get(), PzDb::kForRead);
  if (cache)
    collectStorage(world, cache->objectId(), "", state);
  return state;
}

// What every element of the graph saves, by node id.
std::map<unsigned, Bytes> elementsOf(StorageWorld& world, PzDbEvalGraph* graph) {
  // A null graph gives an empty map. Nodes that are not block elements are skipped, as they have
  // no instance data to save.
  std::map<unsigned, Bytes> saved;
  if (!graph)
    return saved;
  PzArray<unsigned> nodeIds;
  (void)graph->getAllNodes(nodeIds);
  PzDbEvalGraphShadow shadow(graph);
  for (unsigned nodeId : nodeIds)
    if (PzDbBlockElement* element =
            PzDbBlockElement::cast(shadow.getNode(nodeId, PzDb::kForRead).get()))
      saved[nodeId] = world.chainStream(element->saveInstanceData().get());
  return saved;
}

void expectConsistent(PzDbEvalGraph* graph, const std::string& after, Broken& broken) {
  if (!graph)
    return;
  // The fault is a text, empty when the table holds. A null graph has been passed over above, so a
  // run that ends without a working graph breaks nothing here.
  const std::string fault = edgeTableFault(*implOf<PzDbEvalGraphImpl>(graph));
  expect(fault.empty(), "after " + after + " the working graph's edge table breaks: " + fault,
         broken);
}

// Runs `body`, noting the status of a PzError it throws.
template <class Body> void guarded(StorageOutcome& outcome, Body&& body) {
  // A PzError ends the body at the point of the throw but not the run: the status is noted and the
  // caller goes on to its checks. A throw is not itself a broken check.
  const Pzen::ErrorStatus status = pzStatusOf([&] {
    body();
    return Pzen::eOk;
  });
  // The first error is kept, so a later guarded step cannot overwrite the status of the one that
  // failed first.
  if (outcome.thrown == Pzen::eOk)
    outcome.thrown = status;
}

// The working graph's state, committed and loaded by a fresh context, is
// the state a fresh context then holds.
void expectReloadsAlike(StorageWorld& world, const std::string& what, StorageOutcome& outcome) {
  guarded(outcome, [&] {
    PzDbBlockRepresentationContext* context = world.context();
    const std::map<unsigned, Bytes> state = elementsOf(world, context->workingGraph());
    context->commitRepresentation();
    // Drops the cached context, so that the next world.context() call builds one from what was
    // committed. The local pointer is not used after this.
    clearBlockRepresentationContext(
        pzdbSafeOpen<PzDbBlockReference>(world.referenceId(), PzDb::kForRead).get());
    expect(elementsOf(world, world.context()->workingGraph()) == state,
           what + ", committed, loads into a fresh context as other element state", outcome.broken);
  });
}

// The stream read as a chain; the filer's status in `outcome.read`.
PzSmartPtr<PzResBuf> readChain(StorageWorld& world, const Bytes& stream, StorageOutcome& outcome) {
  PzDbMemoryDwgFiler filer =
      PzDbMemoryDwgFiler::fromBytes(stream, PzDb::kCopyFiler, &world.database());
  PzSmartPtr<PzResBuf> chain = pzdbDwgInChain(&filer);
  // The status is taken after the read, since it tells how the whole read went. Callers drop the
  // chain unless it is eOk.
  outcome.read = filer.filerStatus();
  return chain;
}

// Stores `chain` as an xrecord under `key` of the dictionary `dictionaryId`;
// the status in `outcome.stored`.
bool store(StorageWorld& world, const PzDbObjectId& dictionaryId, const PzString& key,
           const PzResBuf* chain, StorageOutcome& outcome) {
  PzSmartPtr<PzDbDictionary> dictionary =
      pzdbSafeOpen<PzDbDictionary>(dictionaryId, PzDb::kForWrite);
  PzSmartPtr<PzDbXrecord> record = pzMakeCounted<PzDbXrecord>();
  // The record is filled before it is filed under the key, so a chain the xrecord refuses leaves
  // the dictionary untouched. The status kept is that of the step that failed.
  outcome.stored = record->setFromRbChain(chain, &world.database());
  if (outcome.stored == Pzen::eOk)
    outcome.stored = dictionary->setAt(key, record.get());
  return outcome.stored == Pzen::eOk;
}

PzDbObjectId cacheIdOf(StorageWorld& world) {
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbOpen<PzDbBlockReference>(world.referenceId(), PzDb::kForRead);
  return pzdyn::openAppDataCache(reference.get(), PzDb::kForRead)->objectId();
}

// The history as the context reads it back.
PzSmartPtr<PzResBuf> storedHistory(StorageWorld& world) {
  // Going through the context gives the checks the chain in its stored form, not the one read from
  // the input. The result is null when there is no history record.
  PzSmartPtr<PzDbXrecord> history = world.context()->getHistoryRecord();
  PzSmartPtr<PzResBuf> chain;
  if (history)
    (void)history->rbChain(chain, &world.database());
  return chain;
}

// Replays `chain` in a fresh working graph; whether it replayed through.
bool replaysThrough(StorageWorld& world, const PzResBuf* chain) {
  PzDbBlockRepresentationContext* context = world.context();
  // An earlier replay may have left its state in the working graph. Releasing it first makes the
  // answer depend on this chain alone.
  context->releaseWorkingGraph();
  return context->replayHistory(chain);
}

// ---------------------------------------------------------------------------
// The readers

void runInstanceData(StorageWorld& world, std::uint8_t flags, const PzString& key,
                     const Bytes& stream, StorageOutcome& outcome) {
  // The keyed element is judged by a twin: a clone loads the stored chain first, and whether it
  // accepts decides what the real load through the context has to show.
  PzSmartPtr<PzResBuf> chain = readChain(world, stream, outcome);
  if (outcome.read != Pzen::eOk)
    return;
  PzDbBlockRepresentationContext* context = world.context();
  if (!store(world, context->blockDataDictionaryId, key, chain.get(), outcome))
    return;
  const bool keep = (flags & kKeepDefinitionValues) != 0;
  const bool fromSnapshot = (flags & kFromSnapshot) != 0;
  // The snapshot is taken after the chain is stored, so it includes it, and before the storage is
  // recorded below, so the snapshot itself does not count as a change made by loading.
  if (fromSnapshot)
    context->addHDataRecord();
  const State storage = storageOf(world);
  PzDbEvalGraph* graph = context->workingGraph();
  const std::map<unsigned, Bytes> before = elementsOf(world, graph);

  // What the keyed element does with the chain as stored, on a twin.
  const unsigned nodeId = pzdyn::nodeIdOfKey(key);
  PzSmartPtr<PzDbEvalExpr> node =
      nodeId ? PzDbEvalGraphShadow(graph).getNode(nodeId, PzDb::kForRead) : nullptr;
  PzSmartPtr<PzDbBlockElement> twin;
  if (PzDbBlockElement* element = PzDbBlockElement::cast(node.get())) {
    // Loading into the element itself would alter the working graph before the load under test.
    // The clone takes the chain in its place.
    PzSmartPtr<PzRxObject> copy = element->clone();
    twin = PzSmartPtr<PzDbBlockElement>(PzDbBlockElement::cast(copy.get()));
  }
  // The twin gets the chain read back from the xrecord, the same form the context will meet, in
  // case storing changed it.
  PzSmartPtr<PzDbXrecord> entry = pzdbSafeOpen<PzDbXrecord>(
      pzdbSafeOpen<PzDbDictionary>(context->blockDataDictionaryId, PzDb::kForRead)->getAt(key),
      PzDb::kForRead);
  PzSmartPtr<PzResBuf> asStored = entry->rbChain();
  // Closes the xrecord before the context loads from the same dictionary.
  entry = nullptr;
  // False as well when the key names no node or the node is not a block element, since there is no
  // twin then. In those cases the load has to leave every element as it was.
  outcome.taken = twin && twin->loadInstanceData(asStored.get(), keep);

  guarded(outcome, [&] { context->loadInstanceData(keep, !fromSnapshot); });
  expect(storageOf(world) == storage, "loading instance data changed the storage", outcome.broken);
  expectConsistent(graph, "loading instance data", outcome.broken);
  if (!outcome.taken) {
    expect(elementsOf(world, graph) == before, "refused instance data changed the working graph",
           outcome.broken);
    return;
  }
  // The keyed element saves data a fresh element of its class takes and
  // saves alike.
  PzSmartPtr<PzDbObject> fresh(twin->isA()->create());
  // Taken from the graph's own element after the real load, not from the twin, so the check covers
  // what the context did.
  PzSmartPtr<PzResBuf> saved = PzDbBlockElement::cast(node.get())->saveInstanceData();
  PzDbBlockElement* freshElement = PzDbBlockElement::cast(fresh.get());
  // The comparison is made only if the fresh element accepts the data. It loads without keeping
  // definition values, whatever the run's flag says.
  expect(freshElement->loadInstanceData(saved.get(), false) &&
             world.chainStream(freshElement->saveInstanceData().get()) ==
                 world.chainStream(saved.get()),
         "a fresh element does not take and save alike the instance data loaded", outcome.broken);
  // Comes last because it commits and replaces the cached context, after which the graph and node
  // pointers held here are out of date.
  expectReloadsAlike(world, "loaded instance data", outcome);
}

void runHistoryMerge(StorageWorld& world, std::uint8_t flags, const Bytes& stream,
                     StorageOutcome& outcome) {
  PzSmartPtr<PzResBuf> chain = readChain(world, stream, outcome);
  if (outcome.read != Pzen::eOk ||
      !store(world, cacheIdOf(world), kEnhancedBlockHistoryKey, chain.get(), outcome))
    return;
  PzSmartPtr<PzResBuf> stored = storedHistory(world);
  // Learns whether the stored history replays through before anything is merged. Only then can a
  // failing replay afterwards be blamed on the merge.
  guarded(outcome, [&] { outcome.taken = replaysThrough(world, stored.get()); });
  // The low two flag bits play no part here. Flags 14 give 14 / 4 = 3, the fourth entry; flags 20
  // give 5, which wraps round to the first of the five.
  const MergeEntry& entry = mergeEntries()[(flags / kMergeEntryShift) % mergeEntries().size()];
  const unsigned nodeId = world.*entry.node;
  // The expected history is worked out from the stored chain before addHistoryRecord changes the
  // record. The entry point under test is then held against it.
  PzSmartPtr<PzResBuf> expected =
      pzdyn::historyWithEntry(stored.get(), entry.entryName, entry.value.get(), nodeId);
  guarded(outcome,
          [&] { world.context()->addHistoryRecord(entry.entryName, entry.value.get(), nodeId); });
  PzSmartPtr<PzResBuf> merged = storedHistory(world);
  expect(world.chainStream(merged.get()) == world.chainStream(expected.get()),
         "the history stored is not the merge of the stored chain and the entry", outcome.broken);
  // A history that already failed to replay promises nothing about the merged one, so the second
  // replay is left out.
  if (!outcome.taken)
    return;
  // Starts as false, so a replay that throws is reported just like one that returns false.
  bool again = false;
  guarded(outcome, [&] { again = replaysThrough(world, merged.get()); });
  expect(again, "a merge into a history that replays through wedges it", outcome.broken);
}

void runReplay(StorageWorld& world, const Bytes& stream, StorageOutcome& outcome) {
  PzSmartPtr<PzResBuf> chain = readChain(world, stream, outcome);
  if (outcome.read != Pzen::eOk ||
      !store(world, cacheIdOf(world), kEnhancedBlockHistoryKey, chain.get(), outcome))
    return;
  // Recorded after the chain is stored, so the history itself is part of the state the replay must
  // leave alone.
  const State storage = storageOf(world);
  PzSmartPtr<PzResBuf> stored = storedHistory(world);
  PzDbBlockRepresentationContext* context = world.context();
  guarded(outcome, [&] { outcome.taken = context->replayHistory(stored.get()); });
  expect(storageOf(world) == storage, "the replay changed the storage", outcome.broken);
  expectConsistent(context->workingGraph(), "the replay", outcome.broken);
  // A replay that stopped or threw part way leaves a state no promise is made about, so it is not
  // committed and compared.
  if (outcome.taken && outcome.thrown == Pzen::eOk)
    expectReloadsAlike(world, "the replayed state", outcome);
}

// What an undo record could alter in a context: the four ids and the working graph. The graph is
// compared by address, so a graph that was replaced counts as a change even if its content is
// equal.
struct ContextIds {
  PzDbObjectId reference, dynamic, anonymous, dataDictionary;
  PzDbEvalGraph* workingGraph;
  friend bool operator==(const ContextIds&, const ContextIds&) = default;
};

ContextIds idsOf(const PzDbBlockRepresentationContext* context) {
  return {context->blockReferenceId, context->dynamicBlockId, context->anonymousBlockId,
          context->blockDataDictionaryId, context->workingGraph()};
}

// Unlike the other readers, this one stores nothing first: the stream goes straight to the graph's
// partial undo, and outcome.stored keeps its eOk.
void runUndoRecord(StorageWorld& world, const Bytes& stream, StorageOutcome& outcome) {
  PzDbBlockRepresentationContext* context = world.context();
  const ContextIds before = idsOf(context);
  const State storage = storageOf(world);
  {
    // The inner block closes the definition graph, open for write, before the context is used
    // again.
    PzDbMemoryDwgFiler filer =
        PzDbMemoryDwgFiler::fromBytes(stream, PzDb::kUndoFiler, &world.database());
    PzSmartPtr<PzDbEvalGraph> graph =
        pzdbSafeOpen<PzDbEvalGraph>(context->definitionGraphId, PzDb::kForWrite);
    // The class is passed as an argument, so the stream begins with what follows it in a record:
    // the version, then the ids, as undoStream files them.
    outcome.read = graph->applyPartialUndo(&filer, PzDbEvalGraph::desc());
  }
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbSafeOpen<PzDbBlockReference>(world.referenceId(), PzDb::kForRead);
  expect(reference->cachedRepresentationContext() == context,
         "the undo record changed the context the reference caches", outcome.broken);
  expect(storageOf(world) == storage, "the undo record changed the storage", outcome.broken);
  // Judged by effect, so a record holding the very ids the context already has is read with eOk
  // and still counts as not taken.
  outcome.taken = idsOf(context) != before;
  if (outcome.read != Pzen::eOk) {
    expect(!outcome.taken, "a refused undo record changed the context", outcome.broken);
    return;
  }
  // The context serves with what it took, or answers a PzError.
  guarded(outcome, [&] {
    // The results are dropped: the ids taken may name anything, and these calls only have to
    // return or throw a PzError.
    context->buildAttributeMap();
    (void)context->getAnonymousBlock();
    (void)context->getHDataDictionaryId();
    expectConsistent(context->ensureWorkingGraph(), "the undo record", outcome.broken);
  });
}

} // namespace

std::optional<StorageOutcome> runStorageInput(std::span<const std::uint8_t> input) {
  if (input.size() < kStorageHeaderSize)
    return std::nullopt;
  // The modulo maps every byte to a reader, so the switch below needs no default. A reader byte of
  // 5 picks the history merge.
  const auto reader = static_cast<StorageReader>(input[0] % kStorageReaderCount);
  const std::uint8_t flags = input[1];
  // A length byte beyond the end of the input is cut to what is left. In a 10-byte input with
  // length byte 200, the key is the remaining 7 bytes and the stream is empty.
  const std::size_t keyLength = std::min<std::size_t>(input[2], input.size() - kStorageHeaderSize);
  const std::string key(input.begin() + kStorageHeaderSize,
                        input.begin() +
                            static_cast<std::ptrdiff_t>(kStorageHeaderSize + keyLength));
  const Bytes stream(input.begin() + static_cast<std::ptrdiff_t>(kStorageHeaderSize + keyLength),
                     input.end());
  StorageOutcome outcome;
  // Built only once the header is known to be there, and anew for each input, so nothing one run
  // stores can reach the next.
  StorageWorld world;
  switch (reader) {
  case StorageReader::kInstanceData:
    // The key matters only to this reader. The history merge uses the flags but not the key; the
    // replay and the undo record use neither.
    runInstanceData(world, flags, PzString::fromUtf8(key), stream, outcome);
    break;
  case StorageReader::kHistoryMerge:
    runHistoryMerge(world, flags, stream, outcome);
    break;
  case StorageReader::kReplay:
    runReplay(world, stream, outcome);
    break;
  case StorageReader::kUndoRecord:
    runUndoRecord(world, stream, outcome);
    break;
  }
  return outcome;
}

} // namespace pzfuzz
