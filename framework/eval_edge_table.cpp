// The node and edge tables of an evaluation graph: the lookups, the edits
// that keep lists, partners and lookups in step, and the check a reader
// makes before it accepts a filed table.
#include "framework/eval_edge_table.h"

#include <unordered_set>
#include <utility>

namespace pzdyn {

using Edge = PzDbEvalGraphEdge;

EvalEdgeTable::EvalEdgeTable() {
  m_nodes.setGrowLength(8);
  m_edges.setGrowLength(8);
}

// ---------------------------------------------------------------------------
// Lookups

namespace {

std::uint64_t endsKey(unsigned fromId, unsigned toId) {
  return (static_cast<std::uint64_t>(fromId) << 32) | toId;
}

// The index `map` holds for `key`, -1 when none.
template <class Map, class Key> int indexIn(const Map& map, const Key& key) {
  auto it = map.find(key);
  return it == map.end() ? -1 : it->second;
}

bool inRange(std::int32_t index, int length) {
  return index >= 0 && index < length;
}

} // namespace

// Only flags the lookups: clearing maps on every edit would cost their
// bucket count each time.
void EvalEdgeTable::Lookups::invalidate() {
  m_valid = false;
}

void EvalEdgeTable::Lookups::rebuild(const PzArray<PzDbEvalGraphNode>& nodes,
                                     const PzArray<Edge>& edges) {
  m_byNodeId.clear();
  m_byEnds.clear();
  m_byObjectId.clear();
  m_byPointer.clear();
  const auto nodeCount = static_cast<std::size_t>(nodes.length());
  m_byNodeId.reserve(nodeCount);
  m_byObjectId.reserve(nodeCount);
  m_byPointer.reserve(nodeCount);
  m_byEnds.reserve(static_cast<std::size_t>(edges.length()));
  for (int i = 0; i < nodes.length(); ++i)
    addNode(nodes[i], i);
  // An edge whose ends lie outside the node table joins no node ids.
  for (int i = 0; i < edges.length(); ++i) {
    const Edge& edge = edges[i];
    if (inRange(edge.fromIndex, nodes.length()) && inRange(edge.toIndex, nodes.length()))
      addEdge(nodes[edge.fromIndex].nodeId, nodes[edge.toIndex].nodeId, i);
  }
  m_valid = true;
}

void EvalEdgeTable::Lookups::addNode(const PzDbEvalGraphNode& record, int index) {
  m_byNodeId.emplace(record.nodeId, index);
  if (!record.id.isNull())
    m_byObjectId.emplace(record.id, index);
  if (record.object)
    m_byPointer.emplace(record.object.get(), index);
}

void EvalEdgeTable::Lookups::addEdge(unsigned fromId, unsigned toId, int index) {
  m_byEnds.emplace(endsKey(fromId, toId), index);
}

int EvalEdgeTable::Lookups::nodeIndexOf(unsigned nodeId) const {
  return indexIn(m_byNodeId, nodeId);
}

int EvalEdgeTable::Lookups::edgeIndexOf(unsigned fromId, unsigned toId) const {
  return indexIn(m_byEnds, endsKey(fromId, toId));
}

int EvalEdgeTable::Lookups::indexOfObjectId(const PzDbObjectId& id) const {
  return id.isNull() ? -1 : indexIn(m_byObjectId, id);
}

int EvalEdgeTable::Lookups::indexOfPointer(const PzDbEvalExpr* node) const {
  return node ? indexIn(m_byPointer, node) : -1;
}

const EvalEdgeTable::Lookups& EvalEdgeTable::lookups() const {
  if (!m_lookups.isValid())
    m_lookups.rebuild(m_nodes, m_edges);
  return m_lookups;
}

PzArray<PzDbEvalGraphNode>& EvalEdgeTable::editNodes() {
  invalidateLookups();
  return m_nodes;
}

PzArray<Edge>& EvalEdgeTable::editEdges() {
  invalidateLookups();
  return m_edges;
}

int EvalEdgeTable::nodeIndexOf(unsigned nodeId) const {
  return lookups().nodeIndexOf(nodeId);
}

int EvalEdgeTable::findEdge(unsigned fromId, unsigned toId) const {
  return lookups().edgeIndexOf(fromId, toId);
}

int EvalEdgeTable::indexOfObjectId(const PzDbObjectId& id) const {
  return lookups().indexOfObjectId(id);
}

int EvalEdgeTable::indexOfPointer(const PzDbEvalExpr* node) const {
  return lookups().indexOfPointer(node);
}

// ---------------------------------------------------------------------------
// Table edits: each keeps the lookups in step

int EvalEdgeTable::appendNode(const PzDbEvalGraphNode& record) {
  int index = m_nodes.append(record);
  if (m_lookups.isValid())
    m_lookups.addNode(record, index);
  return index;
}

int EvalEdgeTable::appendEdgeRecord(const Edge& edge) {
  int index = m_edges.append(edge);
  const int nodeCount = m_nodes.length();
  if (m_lookups.isValid() && inRange(edge.fromIndex, nodeCount) && inRange(edge.toIndex, nodeCount))
    m_lookups.addEdge(nodes()[edge.fromIndex].nodeId, nodes()[edge.toIndex].nodeId, index);
  return index;
}

namespace {

// The members that make one kind of list: the node the edge hangs from,
// the node's first and last edge, the edge's previous and next edge.
struct ListMembers {
  std::int32_t Edge::*end;
  std::int32_t PzDbEvalGraphNode::*first;
  std::int32_t PzDbEvalGraphNode::*last;
  std::int32_t Edge::*prev;
  std::int32_t Edge::*next;
};
constexpr ListMembers kOutgoing{&Edge::fromIndex, &PzDbEvalGraphNode::firstOutgoing,
                                &PzDbEvalGraphNode::lastOutgoing, &Edge::prevOutgoing,
                                &Edge::nextOutgoing};
constexpr ListMembers kIncoming{&Edge::toIndex, &PzDbEvalGraphNode::firstIncoming,
                                &PzDbEvalGraphNode::lastIncoming, &Edge::prevIncoming,
                                &Edge::nextIncoming};

void linkAtEnd(PzArray<PzDbEvalGraphNode>& nodes, PzArray<Edge>& edges, int index,
               const ListMembers& list) {
  PzDbEvalGraphNode& node = nodes[edges[index].*list.end];
  edges[index].*list.prev = node.*list.last;
  edges[index].*list.next = -1;
  if (node.*list.last >= 0)
    edges[node.*list.last].*list.next = index;
  else
    node.*list.first = index;
  node.*list.last = index;
}

// Links edge `index` at the end of its source's outgoing list and of its
// target's incoming list.
void linkEdge(PzArray<PzDbEvalGraphNode>& nodes, PzArray<Edge>& edges, int index) {
  linkAtEnd(nodes, edges, index, kOutgoing);
  linkAtEnd(nodes, edges, index, kIncoming);
}

} // namespace

int EvalEdgeTable::appendEdge(unsigned fromId, unsigned toId) {
  int found = findEdge(fromId, toId);
  if (found >= 0) {
    ++m_edges[found].refCount;
    return found;
  }
  int from = nodeIndexOf(fromId);
  int to = nodeIndexOf(toId);
  if (from < 0 || to < 0)
    return -1;
  Edge edge;
  edge.fromIndex = from;
  edge.toIndex = to;
  int index = appendEdgeRecord(edge);
  linkEdge(m_nodes, m_edges, index);
  return index;
}

void EvalEdgeTable::pairEdges(int forward, int backward) {
  m_edges[forward].flags |= Edge::kEdgeBidirectional;
  m_edges[backward].flags |= Edge::kEdgeBidirectional;
  m_edges[forward].reverseEdge = backward;
  m_edges[backward].reverseEdge = forward;
}

void EvalEdgeTable::releaseEdge(int index) {
  int partner = -1;
  if ((m_edges[index].flags & Edge::kEdgeBidirectional) && m_edges[index].reverseEdge >= 0)
    partner = m_edges[index].reverseEdge;
  // Each half keeps its own count; a half whose count is used up goes,
  // and a half left alone is an ordinary edge from then on.
  if (partner >= 0)
    --m_edges[partner].refCount;
  --m_edges[index].refCount;
  bool dropEdge = m_edges[index].refCount <= 0;
  bool dropPartner = partner >= 0 && partner != index && m_edges[partner].refCount <= 0;
  if (!dropEdge && !dropPartner)
    return;
  if (partner >= 0 && partner != index && dropEdge != dropPartner) {
    Edge& kept = m_edges[dropEdge ? partner : index];
    kept.flags &= ~Edge::kEdgeBidirectional;
    kept.reverseEdge = -1;
  }
  int first = dropEdge ? index : partner;
  int second = dropEdge && dropPartner ? partner : -1;
  if (second > first)
    std::swap(first, second);
  removeEdgeAt(first);
  if (second >= 0)
    removeEdgeAt(second);
  rebuildEdgeLists();
}

void EvalEdgeTable::removeEdgeAt(int index) {
  m_edges.removeAt(index);
  invalidateLookups();
}

void EvalEdgeTable::removeNodeAt(int index) {
  m_nodes.removeAt(index);
  invalidateLookups();
  for (Edge& edge : m_edges) {
    if (edge.fromIndex > index)
      --edge.fromIndex;
    if (edge.toIndex > index)
      --edge.toIndex;
  }
  rebuildEdgeLists();
}

void EvalEdgeTable::setRecordNode(int index, const PzDbObjectId& id,
                                  const PzSmartPtr<PzDbEvalExpr>& object) {
  PzDbEvalGraphNode& record = m_nodes[index];
  record.id = id;
  record.object = object;
  invalidateLookups();
}

void EvalEdgeTable::rebuildEdgeLists() {
  for (PzDbEvalGraphNode& node : m_nodes)
    node.firstIncoming = node.lastIncoming = node.firstOutgoing = node.lastOutgoing = -1;
  for (int i = 0; i < m_edges.length(); ++i) {
    m_edges[i].reverseEdge = -1;
    linkEdge(m_nodes, m_edges, i);
  }
  for (int i = 0; i < m_edges.length(); ++i) {
    if (!(m_edges[i].flags & Edge::kEdgeBidirectional))
      continue;
    for (int j = m_nodes[m_edges[i].toIndex].firstOutgoing; j >= 0; j = m_edges[j].nextOutgoing) {
      if (m_edges[j].toIndex == m_edges[i].fromIndex) {
        m_edges[i].reverseEdge = j;
        m_edges[j].reverseEdge = i;
        break;
      }
    }
  }
}

void EvalEdgeTable::clear() {
  m_nodes.removeAll();
  m_edges.removeAll();
  invalidateLookups();
}

void EvalEdgeTable::clearActivationMarks() {
  for (PzDbEvalGraphNode& node : m_nodes)
    node.activating = false;
  for (Edge& edge : m_edges)
    edge.flags &= ~Edge::kEdgeBlocked;
}

void EvalEdgeTable::markActivating(int nodeIndex) {
  m_nodes[nodeIndex].activating = true;
}

void EvalEdgeTable::blockEdge(int edgeIndex) {
  m_edges[edgeIndex].flags |= Edge::kEdgeBlocked;
}

// ---------------------------------------------------------------------------
// Verification

namespace {

bool hasValidNodeIds(const PzArray<PzDbEvalGraphNode>& nodes, unsigned lastNodeId) {
  std::unordered_set<unsigned> seen;
  seen.reserve(static_cast<std::size_t>(nodes.length()));
  for (const PzDbEvalGraphNode& node : nodes)
    if (node.nodeId == 0 || node.nodeId > lastNodeId || !seen.insert(node.nodeId).second)
      return false;
  return true;
}

// Edge ends and partners in range; at most one edge per ordered pair, each
// with a count of at least 1; an edge flagged bidirectional exactly when it
// names a partner, the partner naming it back with the ends swapped.
bool hasValidEdges(const PzArray<Edge>& edges, int nodeCount) {
  std::unordered_set<std::uint64_t> pairs;
  pairs.reserve(static_cast<std::size_t>(edges.length()));
  for (int i = 0; i < edges.length(); ++i) {
    const Edge& edge = edges[i];
    if (!inRange(edge.fromIndex, nodeCount) || !inRange(edge.toIndex, nodeCount) ||
        edge.refCount < 1)
      return false;
    if (!pairs
             .insert(endsKey(static_cast<unsigned>(edge.fromIndex),
                             static_cast<unsigned>(edge.toIndex)))
             .second)
      return false;
    const bool bidirectional = (edge.flags & Edge::kEdgeBidirectional) != 0;
    if (bidirectional != (edge.reverseEdge != -1))
      return false;
    if (!bidirectional)
      continue;
    if (!inRange(edge.reverseEdge, edges.length()))
      return false;
    const Edge& partner = edges[edge.reverseEdge];
    if (partner.reverseEdge != i || partner.fromIndex != edge.toIndex ||
        partner.toIndex != edge.fromIndex)
      return false;
  }
  return true;
}

// Whether the lists of one kind in the tables link as they do in the
// expected tables.
bool sameLinks(const PzArray<PzDbEvalGraphNode>& nodes, const PzArray<Edge>& edges,
               const PzArray<PzDbEvalGraphNode>& expectedNodes, const PzArray<Edge>& expectedEdges,
               const ListMembers& list) {
  for (int i = 0; i < nodes.length(); ++i)
    if (nodes[i].*list.first != expectedNodes[i].*list.first ||
        nodes[i].*list.last != expectedNodes[i].*list.last)
      return false;
  for (int i = 0; i < edges.length(); ++i)
    if (edges[i].*list.prev != expectedEdges[i].*list.prev ||
        edges[i].*list.next != expectedEdges[i].*list.next)
      return false;
  return true;
}

// Every list links exactly its node's edges in table order: the lists are
// rebuilt from the edge ends alone and compared.
bool hasLinkedLists(const PzArray<PzDbEvalGraphNode>& nodes, const PzArray<Edge>& edges) {
  PzArray<PzDbEvalGraphNode> expectedNodes;
  expectedNodes.setLogicalLength(nodes.length());
  PzArray<Edge> expectedEdges = edges;
  for (int i = 0; i < expectedEdges.length(); ++i)
    linkEdge(expectedNodes, expectedEdges, i);
  return sameLinks(nodes, edges, expectedNodes, expectedEdges, kOutgoing) &&
         sameLinks(nodes, edges, expectedNodes, expectedEdges, kIncoming);
}

} // namespace

bool EvalEdgeTable::verify(unsigned lastNodeId) const {
  return hasValidNodeIds(m_nodes, lastNodeId) && hasValidEdges(m_edges, m_nodes.length()) &&
         hasLinkedLists(m_nodes, m_edges);
}

} // namespace pzdyn
