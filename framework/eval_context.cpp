// The evaluation context (an ordered map of copied keys to untyped values),
// its pair and iterator, the graph shadow through which nodes reach each
// other by node id, and the two lookups of the context keys in use.
#include "framework/eval_context.h"

#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/services.h"

#include <cstdint>
#include <utility>

// Holds the values passed along during a graph evaluation and gives access to graph nodes by id. A
// context owns its map and key strings, but its values are bare pointers that it does not free. An
// iterator borrows the map of its context, so it must not be used once that context is destroyed
// or assigned to. Lookups go through a pair that supplies the key and receives the value. The
// graph shadow likewise keeps a plain graph pointer, and its node operations turn a PzError into
// null or 0xFFFFFFFF.
PZDYN_DEFINE_MEMBERS(PzDbEvalContext, L"PzDbEvalContext", &PzRxObject::desc, nullptr, 0, 0,
                     pzdyn::ClassKind::kShort, nullptr, nullptr)
PZDYN_DEFINE_MEMBERS(PzDbEvalContextIterator, L"PzDbEvalContextIterator", &PzRxObject::desc,
                     nullptr, 0, 0, pzdyn::ClassKind::kShort, nullptr, nullptr)

using ContextMap = std::map<PzString, void*>;

// ---------------------------------------------------------------------------
// PzDbEvalContextPair

PzDbEvalContextPair::~PzDbEvalContextPair() = default;

// ---------------------------------------------------------------------------
// PzDbEvalContext

struct PzDbEvalContext::Data {
  // Inserting leaves existing map iterators valid; erasing invalidates just those standing on the
  // erased entry.
  ContextMap entries;
};

PzDbEvalContext::PzDbEvalContext() : m_data(std::make_unique<Data>()) {}

PzDbEvalContext::PzDbEvalContext(const PzDbEvalContext& other)
    : PzRxObject(other), m_data(std::make_unique<Data>(*other.m_data)) {}

PzDbEvalContext& PzDbEvalContext::operator=(const PzDbEvalContext& other) {
  // The test also keeps iterators usable on self-assignment, since the assignment below replaces
  // the map they point into. The new map is built before the old one is released, so a failed copy
  // leaves the entries as they were.
  if (this != &other)
    m_data = std::make_unique<Data>(*other.m_data);
  return *this;
}

PzDbEvalContext::~PzDbEvalContext() = default;

void PzDbEvalContext::insertAt(const PzDbEvalContextPair& pair) {
  try {
    // emplace does not overwrite: with p stored under a key, inserting q leaves p. Call removeAt
    // first to replace a value. A null key is ignored.
    if (pair.key())
      m_data->entries.emplace(PzString(pair.key()), pair.value());
  } catch (const PzError&) {
  }
}

void PzDbEvalContext::removeAt(const wchar_t* key) {
  try {
    if (key)
      m_data->entries.erase(PzString(key));
  } catch (const PzError&) {
  }
}

Pzen::ErrorStatus PzDbEvalContext::getAt(PzDbEvalContextPair& pair) const {
  return pzStatusOf([&] {
    if (!pair.key())
      return Pzen::eKeyNotFound;
    auto it = m_data->entries.find(PzString(pair.key()));
    if (it == m_data->entries.end())
      return Pzen::eKeyNotFound;
    // Reached on a hit alone, so after a miss the pair still holds the value the caller gave it.
    pair.setValue(it->second);
    return Pzen::eOk;
  });
}

PzDbEvalContextIterator* PzDbEvalContext::newIterator() const {
  // detach hands the reference to the caller; without it the smart pointer would release the
  // iterator on return.
  return PzRxObjectImpl<PzDbEvalContextIterator>::createObject(this).detach();
}

// ---------------------------------------------------------------------------
// PzDbEvalContextIterator

struct PzDbEvalContextIterator::Data {
  const ContextMap* entries = nullptr;
  ContextMap::const_iterator at;

  // The null test must come first: without a map, `at` has no position that could be compared.
  bool done() const { return !entries || at == entries->end(); }
};

PzDbEvalContextIterator::PzDbEvalContextIterator() : m_data(std::make_unique<Data>()) {}

PzDbEvalContextIterator::PzDbEvalContextIterator(const PzDbEvalContext* context)
    : m_data(std::make_unique<Data>()) {
  if (context)
    m_data->entries = &context->m_data->entries;
  start();
}

// The copy shares the map but has its own position, so the two then advance independently.
PzDbEvalContextIterator::PzDbEvalContextIterator(const PzDbEvalContextIterator& other)
    : PzRxObject(other), m_data(std::make_unique<Data>(*other.m_data)) {}

PzDbEvalContextIterator& PzDbEvalContextIterator::operator=(const PzDbEvalContextIterator& other) {
  if (this != &other)
    m_data = std::make_unique<Data>(*other.m_data);
  return *this;
}

PzDbEvalContextIterator::~PzDbEvalContextIterator() = default;

void PzDbEvalContextIterator::start() {
  if (m_data->entries)
    m_data->at = m_data->entries->begin();
}

bool PzDbEvalContextIterator::next() {
  if (m_data->done())
    return false;
  ++m_data->at;
  // True means a step was made, not that an entry is there. With two entries, the second call
  // answers true and lands past the end, so test done() before contextPair().
  return true;
}

bool PzDbEvalContextIterator::done() const {
  return m_data->done();
}

PzDbEvalContextPair PzDbEvalContextIterator::contextPair() const {
  if (m_data->done())
    return PzDbEvalContextPair();
  // The key points into the map's own string, so it lasts only as long as the entry does.
  return PzDbEvalContextPair(m_data->at->first.c_str(), m_data->at->second);
}

// ---------------------------------------------------------------------------
// PzDbEvalGraphShadow

PzDbEvalGraphShadow::~PzDbEvalGraphShadow() = default;

unsigned PzDbEvalGraphShadow::addNode(PzDbEvalExpr* node) {
  constexpr unsigned kFailed = 0xFFFFFFFF;
  try {
    if (!m_graph || !node)
      return kFailed;
    m_graph->assertWriteEnabled();
    PzDbDatabase* database = m_graph->database();
    // A node that already has an object id, or whose graph is in no database, just gets the graph
    // as its owner. A node without an id is otherwise added to the database before the graph takes
    // it.
    if (!node->objectId().isNull() || !database)
      (void)node->setOwnerId(m_graph->objectId());
    else if (database->addPzDbObject(node) != Pzen::eOk)
      return kFailed;
    unsigned nodeId = 0;
    if (m_graph->addNode(node, nodeId) != Pzen::eOk)
      return kFailed;
    return nodeId;
  } catch (const PzError&) {
    return kFailed;
  }
}

PzSmartPtr<PzDbEvalExpr> PzDbEvalGraphShadow::getNode(const unsigned& nodeId,
                                                      PzDb::OpenMode mode) const {
  try {
    if (!m_graph)
      return nullptr;
    m_graph->assertReadEnabled();
    const PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(m_graph);
    // Goes by way of the table because nodes are opened by index, not by node id.
    return impl->openNode(impl->table.nodeIndexOf(nodeId), mode);
  } catch (const PzError&) {
    return nullptr;
  }
}

PzSmartPtr<PzDbEvalGraph> PzDbEvalGraphShadow::getGraph(const PzDbObject* object,
                                                        const PzString& key, PzDb::OpenMode mode) {
  try {
    if (!object || object->extensionDictionary().isNull())
      return nullptr;
    PzSmartPtr<PzDbDictionary> dictionary =
        pzdbSafeOpen<PzDbDictionary>(object->extensionDictionary(), PzDb::kForRead);
    PzSmartPtr<PzDbObject> entry =
        PzDbObjectUtilities::openDictionaryEntry(dictionary.get(), key, mode);
    // An entry of another class gives null here.
    return PzSmartPtr<PzDbEvalGraph>(PzDbEvalGraph::cast(entry.get()));
  } catch (const PzError&) {
    return nullptr;
  }
}

PzSmartPtr<PzDbEvalGraph> PzDbEvalGraphShadow::getGraph(PzDbDatabase*, const PzString&,
                                                        PzDb::OpenMode) {
  return nullptr;
}

// ---------------------------------------------------------------------------
// The context keys in use

namespace {

/// The value stored under `key`, or null when the context holds none.
void* contextValueAt(const PzDbEvalContext* context, const wchar_t* key) {
  if (!context)
    return nullptr;
  PzDbEvalContextPair pair(key, nullptr);
  if (context->getAt(pair) != Pzen::eOk)
    return nullptr;
  // A stored null looks the same to callers as an absent key.
  return pair.value();
}

} // namespace

namespace pzdyn {

PzDbRepresentationLink* representationContextOf(const PzDbEvalContext* context) {
  // The cast from void* checks nothing, so whoever stores this key must store a pointer of exactly
  // this type.
  return static_cast<PzDbRepresentationLink*>(contextValueAt(context, kEvaluateContextKey));
}

unsigned startNodeOf(const PzDbEvalContext* context) {
  // The id is carried in the pointer's own bits and is never dereferenced: 7 stored as a pointer
  // value comes back as 7. An absent key gives null and so 0.
  return static_cast<unsigned>(
      reinterpret_cast<std::uintptr_t>(contextValueAt(context, kEvaluateStartKey)));
}

} // namespace pzdyn
