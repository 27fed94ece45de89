// The evaluation graph: editing its edge table with the notifications each
// node receives, activation and evaluation,
// moving one graph's nodes into another, the static functions that keep a
// graph under a dictionary key, DWG and DXF data with the checks a reader
// makes before it accepts a table, working copies, the move of an in-memory
// graph into a drawing, the save and load conversions and the graph's own
// partial undo.
#include "framework/eval_graph.h"

#include "framework/eval_context.h"
#include "framework/representation_link.h"
#include "framework/section_reader.h"
#include "pzdb/block_table.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/services.h"

#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

// Nodes and edges live in index-linked tables, and one flag, databaseResident, decides whether a
// node is reached by object id or by the pointer in its record; openNode and recordIndexOf make
// that choice for much of the other code. Activation walks outgoing edges from the given ids and
// fills a shared list of node indexes, which evaluation then runs in order, so it has to come
// first. Removing a node shifts indexes and therefore empties that list. The readers fill the same
// tables directly and keep the result when verify accepts the links, since later walks follow them
// unchecked.
PZDYN_DEFINE_MEMBERS(PzDbEvalGraph, L"AcDbEvalGraph", &PzDbObject::desc, nullptr, 25, 55,
                     pzdyn::ClassKind::kConcrete, L"ACAD_EVALUATION_GRAPH",
                     &KuObjectWithImpl<PzDbEvalGraph, PzDbEvalGraphImpl>::pseudoConstructor)

using Edge = PzDbEvalGraphEdge;

// ---------------------------------------------------------------------------
// Edge records and the id map

bool PzDbEvalEdgeInfo::isBidirectional() const {
  return (m_flags & Edge::kEdgeBidirectional) != 0;
}
bool PzDbEvalEdgeInfo::isBlocked() const {
  return (m_flags & Edge::kEdgeBlocked) != 0;
}

PzDbEvalIdMap::~PzDbEvalIdMap() = default;

// Answers 0 for an id the map lacks. The value is free for that use because 0 is the node id of an
// expression that has not been added to a graph.
unsigned KuDbEvalIdMapImpl::find(const unsigned& oldId) const {
  auto it = m_map.find(oldId);
  return it == m_map.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------
// Tables

PzDbEvalGraphImpl::PzDbEvalGraphImpl() {
  activeList.setGrowLength(8);
}

PzDbEvalGraphImpl::~PzDbEvalGraphImpl() = default;

// ---------------------------------------------------------------------------
// The tables as the graph uses them

int PzDbEvalGraphImpl::recordIndexOf(const PzDbEvalExpr* node) const {
  if (!node)
    return -1;
  // The two modes need different keys: a definition graph's records carry object ids, while those
  // of a working copy hold the node itself and a null id, so looking up by id there would match
  // the wrong record.
  return databaseResident ? table.indexOfObjectId(node->objectId()) : table.indexOfPointer(node);
}

// The list and the marks describe the same activation and are cleared together. Emptying just the
// list would leave getIsActive reporting nodes of an earlier activation.
void PzDbEvalGraphImpl::resetActivation() {
  activeList.removeAll();
  table.clearActivationMarks();
}

// Builds the active list breadth first: the given ids come first, then the nodes one edge away,
// then those two edges away. It adds to whatever the list holds, so the caller resets activation
// beforehand. With nodes 1 to 4 at indexes 0 to 3, edges 1→2, 1→3 and 2→4 and the single id 1, the
// list grows from 0 to 0, 1, 2 and then to 0, 1, 2, 3.
bool PzDbEvalGraphImpl::propagateActivation(const PzArray<unsigned>& nodeIds) {
  const PzArray<PzDbEvalGraphNode>& nodes = table.nodes();
  const PzArray<Edge>& edges = table.edges();
  // One flag per node index, set once the node is in the list. It keeps the walk finite on a
  // cycle, because a node reached a second time through an edge is not appended again.
  std::vector<char> listed(static_cast<std::size_t>(nodes.length()), 0);
  for (unsigned id : nodeIds) {
    int index = table.nodeIndexOf(id);
    if (index < 0) {
      // One unknown id cancels the whole activation. The ids before it are already listed and
      // marked, and the reset takes them back so that no half-built list reaches evaluate.
      resetActivation();
      return false;
    }
    activeList.append(index);
    // The mark is given to the requested ids alone. Nodes reached through edges further down join
    // the list without it, which is how graphEvalStart and its companions can tell the two apart.
    table.markActivating(index);
    listed[static_cast<std::size_t>(index)] = 1;
  }
  int passStart = 0;
  while (passStart < activeList.length()) {
    // The end of the pass is fixed before the loop appends to the same list. What this pass adds
    // lies at passEnd or later and is expanded by the next pass, and a pass that adds nothing ends
    // the walk.
    int passEnd = activeList.length();
    for (int entry = passStart; entry < passEnd; ++entry) {
      for (int e = nodes[activeList[entry]].firstOutgoing; e >= 0; e = edges[e].nextOutgoing) {
        const std::int32_t to = edges[e].toIndex;
        // A blocked edge carries no activation, and a target already listed is passed over before
        // the reverse half is looked at. Two requested nodes joined by a bidirectional edge
        // therefore leave both halves as they were.
        if (listed[static_cast<std::size_t>(to)] || (edges[e].flags & Edge::kEdgeBlocked))
          continue;
        // Activation has just crossed this half, so its partner, which leads back to where it came
        // from, is blocked. The reverseEdge test covers a flagged edge that has no partner index.
        if ((edges[e].flags & Edge::kEdgeBidirectional) && edges[e].reverseEdge >= 0)
          table.blockEdge(edges[e].reverseEdge);
        activeList.append(to);
        listed[static_cast<std::size_t>(to)] = 1;
      }
    }
    passStart = passEnd;
  }
  return true;
}

// The single way from a table index to a node. It answers null for an index outside the table, for
// an object that does not open and for one that is not an expression, so callers test the result
// and usually skip the node. For a working copy `mode` has no effect, because the node is held in
// memory and not opened.
PzSmartPtr<PzDbEvalExpr> PzDbEvalGraphImpl::openNode(int index, PzDb::OpenMode mode) const {
  if (index < 0 || index >= table.nodes().length())
    return nullptr;
  const PzDbEvalGraphNode& record = table.nodes()[index];
  if (!databaseResident)
    return record.object;
  PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(record.id, mode);
  return PzSmartPtr<PzDbEvalExpr>(dynamic_cast<PzDbEvalExpr*>(object.get()));
}

// Empties the nodes, the edges and the active list, whose indexes would otherwise point into a
// table that is gone. lastNodeId is left alone: addGraph relies on that, and the readers set or
// restore it themselves.
void PzDbEvalGraphImpl::clearTables() {
  table.clear();
  activeList.removeAll();
}

// ---------------------------------------------------------------------------
// Notifications

namespace {

// Opens the node with `nodeId` for read; null when it is not in the graph
// or does not open.
PzSmartPtr<PzDbEvalExpr> nodeById(const PzDbEvalGraphImpl& impl, unsigned nodeId,
                                  PzDb::OpenMode mode = PzDb::kForRead) {
  return impl.openNode(impl.table.nodeIndexOf(nodeId), mode);
}

// The source, then the target of the edge added (from, to) receive
// adjacentEdgeAdded(edgeFrom, edgeTo, bidirectional).
void notifyEdgeAdded(const PzDbEvalGraphImpl& impl, unsigned from, unsigned to, unsigned edgeFrom,
                     unsigned edgeTo, bool bidirectional) {
  // Node ids are looked up again for each of the two nodes, so an edit made by the first node's
  // handler does not leave a stale index for the second. A node that is missing or does not open
  // is passed over.
  for (unsigned id : {from, to})
    if (PzSmartPtr<PzDbEvalExpr> node = nodeById(impl, id))
      node->adjacentEdgeAdded(edgeFrom, edgeTo, bidirectional);
}

enum class EvalPhase { kStart, kEnd, kAbort };

// Reaches the whole table and not just the active list, so nodes that will not be evaluated also
// hear about the start and the end. The flag passed along says whether the node was one of the ids
// activation was asked for.
void notifyEveryNode(const PzDbEvalGraphImpl& impl, EvalPhase phase) {
  // The length is read on each step because a handler may edit the graph while the loop runs.
  for (int i = 0; i < impl.table.nodes().length(); ++i) {
    PzSmartPtr<PzDbEvalExpr> node = impl.openNode(i, PzDb::kForRead);
    if (!node)
      continue;
    bool activating = impl.table.nodes()[i].activating;
    switch (phase) {
    case EvalPhase::kStart:
      node->graphEvalStart(activating);
      break;
    case EvalPhase::kEnd:
      node->graphEvalEnd(activating);
      break;
    case EvalPhase::kAbort:
      node->graphEvalAbort(activating);
      break;
    }
  }
}

} // namespace

// ---------------------------------------------------------------------------
// PzDbEvalGraph: construction

PzDbEvalGraph::PzDbEvalGraph() : PzDbObject(new PzDbEvalGraphImpl) {}
PzDbEvalGraph::PzDbEvalGraph(PzDbSystemInternals* impl) : PzDbObject(impl) {}
PzDbEvalGraph::~PzDbEvalGraph() = default;

// ---------------------------------------------------------------------------
// Editing

Pzen::ErrorStatus PzDbEvalGraph::addNode(PzDbEvalExpr* node, unsigned& nodeId) {
  return pzStatusOf([&] {
    assertWriteEnabled();
    if (!node)
      return Pzen::eInvalidInput;
    PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(this);
    // A definition graph finds its nodes by object id, a working copy by
    // pointer; a node without an id could never be found again in the
    // first, and would match every other node without one.
    if (impl->databaseResident && node->objectId().isNull())
      return Pzen::eInvalidInput;
    int held = impl->recordIndexOf(node);
    if (held >= 0) {
      nodeId = impl->table.nodes()[held].nodeId;
      return Pzen::eOk;
    }
    (void)node->setOwnerId(objectId());
    PzDbEvalGraphNode record;
    // Ids come from a counter that is raised and not from the table's length, so removing a node
    // does not make its id available again. With lastNodeId at 7 and three nodes left, the next
    // node gets 8.
    record.nodeId = ++impl->lastNodeId;
    if (impl->databaseResident)
      record.id = node->objectId();
    else
      record.object = node;
    (void)impl->table.appendNode(record);
    PzDbImpEvalExpr* nodeImpl = implOf<PzDbImpEvalExpr>(node);
    // The node learns its id before addedToGraph is called, so a handler that reads nodeId() or
    // asks the graph about itself finds the finished record.
    nodeImpl->nodeId = record.nodeId;
    // A node in a drawing finds its graph through its owner id. A node in memory has no such id to
    // follow, so it keeps this uncounted back pointer.
    if (!impl->databaseResident)
      nodeImpl->ownerGraph = this;
    node->addedToGraph(this);
    nodeId = record.nodeId;
    return Pzen::eOk;
  });
}

Pzen::ErrorStatus PzDbEvalGraph::removeNode(PzDbEvalExpr* node) {
  return pzStatusOf([&] {
    assertWriteEnabled();
    if (!node)
      return Pzen::eInvalidInput;
    PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(this);
    // For a definition graph the owner id alone decides membership. For a working copy it is a
    // null id compared with another null id, which tells nothing, and the check on the record
    // further down does the work.
    if (node->ownerId() != objectId())
      return Pzen::eNotInThisGraph;
    node->assertReadEnabled();
    unsigned id = implOf<PzDbImpEvalExpr>(node)->nodeId;
    if (!impl->databaseResident) {
      // Every node of a working copy has a null owner: the record itself
      // must hold this node.
      int index = impl->table.nodeIndexOf(id);
      if (index < 0 || impl->table.nodes()[index].object.get() != node)
        return Pzen::eNotInThisGraph;
    }
    return removeNode(id);
  });
}

// Tells the neighbours, drops the node's edges, tells the node and then drops its record. Each
// notification goes out while the record it concerns is still in the table, so the graph can still
// be asked about it. A node with no edges goes straight to the last two steps.
Pzen::ErrorStatus PzDbEvalGraph::removeNode(const unsigned& nodeId) {
  return pzStatusOf([&] {
    assertWriteEnabled();
    PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(this);
    int index = impl->table.nodeIndexOf(nodeId);
    if (index < 0)
      return Pzen::eKeyNotFound;
    // A copy of the id, because the parameter is a reference and the caller's variable could
    // change while the handlers below run.
    const unsigned removedId = nodeId;
    // Runs from the last edge down because removal closes the gap: edges after the removed one
    // move, while those still to be visited keep their places.
    for (int e = impl->table.edges().length() - 1; e >= 0; --e) {
      const Edge& edge = impl->table.edges()[e];
      int neighbour = -1;
      if (edge.fromIndex == index)
        neighbour = edge.toIndex;
      else if (edge.toIndex == index)
        neighbour = edge.fromIndex;
      else
        continue;
      // Sent once per edge and not once per neighbour, so a node joined by both halves of a
      // bidirectional edge hears of the removal for each half it still shares. An edge from the
      // node to itself notifies the node.
      if (PzSmartPtr<PzDbEvalExpr> other = impl->openNode(neighbour, PzDb::kForRead))
        other->adjacentNodeRemoved(removedId);
      impl->table.removeEdgeAt(e);
    }
    if (PzSmartPtr<PzDbEvalExpr> node = impl->openNode(index, PzDb::kForRead))
      node->removedFromGraph(this);
    impl->table.removeNodeAt(index);
    // The active list holds node indexes, which have just moved.
    impl->activeList.removeAll();
    return Pzen::eOk;
  });
}

// Adds one edge record, or two that point at each other when the edge is bidirectional. addEdge(1,
// 2, true) sends nodes 1 and 2 first the pair (1, 2) and then the pair (2, 1), in both cases with
// the bidirectional flag set.
Pzen::ErrorStatus PzDbEvalGraph::addEdge(const unsigned& from, const unsigned& to,
                                         bool bidirectional) {
  return pzStatusOf([&] {
    assertWriteEnabled();
    PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(this);
    int forward = impl->table.appendEdge(from, to);
    // A negative index means the table took no edge, and the method leaves before any node is told
    // of one.
    if (forward < 0)
      return Pzen::eFailed;
    notifyEdgeAdded(*impl, from, to, from, to, bidirectional);
    if (bidirectional) {
      int backward = impl->table.appendEdge(to, from);
      notifyEdgeAdded(*impl, from, to, to, from, true);
      // Pairing needs the indexes of both halves, so it comes after the second append. Activation
      // later uses the link to find the half it must block.
      impl->table.pairEdges(forward, backward);
    }
    return Pzen::eOk;
  });
}

Pzen::ErrorStatus PzDbEvalGraph::addEdge(const unsigned& from, const unsigned& to) {
  return addEdge(from, to, false);
}

// Looks for the edge in the given direction only: an edge 1→2 is not found by asking for 2→1. In
// contrast to removeNode, the table is changed first and the two end nodes are told afterwards.
Pzen::ErrorStatus PzDbEvalGraph::removeEdge(const unsigned& from, const unsigned& to) {
  return pzStatusOf([&] {
    assertWriteEnabled();
    PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(this);
    int index = impl->table.findEdge(from, to);
    if (index < 0)
      return Pzen::eFailed;
    impl->table.releaseEdge(index);
    if (PzSmartPtr<PzDbEvalExpr> source = nodeById(*impl, from))
      source->adjacentEdgeRemoved(to);
    if (PzSmartPtr<PzDbEvalExpr> target = nodeById(*impl, to))
      target->adjacentEdgeRemoved(from);
    return Pzen::eOk;
  });
}

// ---------------------------------------------------------------------------
// Queries

Pzen::ErrorStatus PzDbEvalGraph::getAllNodes(PzArray<unsigned>& nodeIds) const {
  return pzStatusOf([&] {
    assertReadEnabled();
    for (const PzDbEvalGraphNode& record : implOf<PzDbEvalGraphImpl>(this)->table.nodes())
      nodeIds.append(record.nodeId);
    return Pzen::eOk;
  });
}

// A node of a drawing is returned open in `mode`, and the caller has to close it. A node of a
// working copy is returned as a plain pointer that stays the graph's; `mode` plays no part there.
Pzen::ErrorStatus PzDbEvalGraph::getNode(const unsigned& nodeId, PzDb::OpenMode mode,
                                         PzDbObject*& node) const {
  node = nullptr;
  return pzStatusOf([&] {
    assertReadEnabled();
    const PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(this);
    int index = impl->table.nodeIndexOf(nodeId);
    if (index < 0)
      return Pzen::eFailed;
    const PzDbEvalGraphNode& record = impl->table.nodes()[index];
    if (impl->databaseResident)
      (void)pzdbOpenObject(node, record.id, mode);
    else
      node = record.object.get();
    return node ? Pzen::eOk : Pzen::eFailed;
  });
}

namespace {

enum class ListKind { kIncoming, kOutgoing };

// Follows one chain of the edge table: firstIncoming and nextIncoming, or firstOutgoing and
// nextOutgoing, until an index is negative. The records are allocated for the caller, who has to
// delete them. A node without edges gives eOk and adds nothing.
Pzen::ErrorStatus listEdges(const PzDbEvalGraph* graph, unsigned nodeId, ListKind kind,
                            PzArray<PzDbEvalEdgeInfo*>& out) {
  graph->assertReadEnabled();
  const PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(graph);
  int index = impl->table.nodeIndexOf(nodeId);
  if (index < 0)
    return Pzen::eNodeNotInGraph;
  const PzDbEvalGraphNode& record = impl->table.nodes()[index];
  int e = kind == ListKind::kIncoming ? record.firstIncoming : record.firstOutgoing;
  while (e >= 0) {
    const Edge& edge = impl->table.edges()[e];
    // The unique_ptr owns the record until the array has taken its pointer; were append to throw,
    // the record would still be freed. The edge's table indexes are translated to node ids here,
    // since callers do not know the indexes.
    auto info = std::make_unique<PzDbEvalEdgeInfo>(impl->table.nodes()[edge.fromIndex].nodeId,
                                                   impl->table.nodes()[edge.toIndex].nodeId,
                                                   edge.flags, edge.refCount);
    out.append(info.get());
    (void)info.release();
    e = kind == ListKind::kIncoming ? edge.nextIncoming : edge.nextOutgoing;
  }
  return Pzen::eOk;
}

} // namespace

Pzen::ErrorStatus PzDbEvalGraph::getIncomingEdges(const unsigned& nodeId,
                                                  PzArray<PzDbEvalEdgeInfo*>& edges) const {
  return pzStatusOf([&] { return listEdges(this, nodeId, ListKind::kIncoming, edges); });
}

Pzen::ErrorStatus PzDbEvalGraph::getOutgoingEdges(const unsigned& nodeId,
                                                  PzArray<PzDbEvalEdgeInfo*>& edges) const {
  return pzStatusOf([&] { return listEdges(this, nodeId, ListKind::kOutgoing, edges); });
}

Pzen::ErrorStatus PzDbEvalGraph::getEdgeInfo(const unsigned& from, const unsigned& to,
                                             PzDbEvalEdgeInfo& info) const {
  return pzStatusOf([&] {
    assertReadEnabled();
    const PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(this);
    int index = impl->table.findEdge(from, to);
    if (index < 0)
      return Pzen::eFailed;
    const Edge& edge = impl->table.edges()[index];
    info = PzDbEvalEdgeInfo(from, to, edge.flags, edge.refCount);
    return Pzen::eOk;
  });
}

Pzen::ErrorStatus PzDbEvalGraph::getIsActive(const unsigned& nodeId, bool& active) const {
  return pzStatusOf([&] {
    assertReadEnabled();
    const PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(this);
    int index = impl->table.nodeIndexOf(nodeId);
    if (index < 0)
      return Pzen::eFailed;
    // True for ids handed to the last activation, not for nodes it merely reached through edges.
    // Those are reported through the `activated` array of activate.
    active = impl->table.nodes()[index].activating;
    return Pzen::eOk;
  });
}

bool PzDbEvalGraph::equals(const PzDbEvalGraph*) const {
  return false;
}
bool PzDbEvalGraph::isSubgraphOf(const PzDbEvalGraph*) const {
  return false;
}

// ---------------------------------------------------------------------------
// Activation and evaluation

Pzen::ErrorStatus PzDbEvalGraph::activate(const PzArray<unsigned>& nodeIds,
                                          PzArray<unsigned>* activated,
                                          PzArray<unsigned>* /*further*/) {
  return pzStatusOf([&] {
    assertReadEnabled();
    PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(this);
    impl->resetActivation();
    if (nodeIds.isEmpty())
      return Pzen::eOk;
    if (!impl->propagateActivation(nodeIds))
      return Pzen::eFailed;
    if (activated)
      for (int index : std::as_const(impl->activeList))
        activated->append(impl->table.nodes()[index].nodeId);
    return Pzen::eOk;
  });
}

Pzen::ErrorStatus PzDbEvalGraph::activate(const PzArray<unsigned>& nodeIds,
                                          PzArray<unsigned>* activated) {
  return activate(nodeIds, activated, nullptr);
}

Pzen::ErrorStatus PzDbEvalGraph::activate(const PzArray<unsigned>& nodeIds) {
  return activate(nodeIds, nullptr, nullptr);
}

// Runs the nodes on the active list in order, between a start and an end or abort notification to
// the graph's nodes. The first node that answers anything but eOk stops the run, and the caller
// gets eFailed, not the node's own code. The list is left as it was, so a second call evaluates
// the same nodes.
Pzen::ErrorStatus PzDbEvalGraph::evaluate(const PzDbEvalContext* context) {
  return pzStatusOf([&] {
    assertReadEnabled();
    const PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(this);
    notifyEveryNode(*impl, EvalPhase::kStart);
    bool failed = false;
    // Lengths are read again on every step: a node may edit the graph.
    for (int i = 0; i < impl->activeList.length() && !failed; ++i) {
      int index = impl->activeList[i];
      // Guards against an edit that shortened the table while its indexes were still listed.
      // removeNode empties the list itself, so after it the loop simply ends and the run counts as
      // completed.
      if (index < 0 || index >= impl->table.nodes().length())
        continue;
      // Evaluation stores results in the node, hence write access. A node that does not open is
      // skipped and does not count as a failure.
      if (PzSmartPtr<PzDbEvalExpr> node = impl->openNode(index, PzDb::kForWrite))
        failed = node->evaluate(context) != Pzen::eOk;
    }
    notifyEveryNode(*impl, failed ? EvalPhase::kAbort : EvalPhase::kEnd);
    return failed ? Pzen::eFailed : Pzen::eOk;
  });
}

Pzen::ErrorStatus PzDbEvalGraph::evaluate() {
  return evaluate(nullptr);
}

// Activation and evaluation in one call. A null `nodeIds` just clears the activation, with no
// notification sent, while an empty array goes on to evaluate and sends the start and end
// notifications without running a node. An unknown id gives eFailed before any node is told.
Pzen::ErrorStatus PzDbEvalGraph::evaluate(const PzDbEvalContext* context,
                                          const PzArray<unsigned>* nodeIds) {
  return pzStatusOf([&] {
    assertReadEnabled();
    implOf<PzDbEvalGraphImpl>(this)->resetActivation();
    if (!nodeIds)
      return Pzen::eOk;
    if (activate(*nodeIds, nullptr, nullptr) != Pzen::eOk)
      return Pzen::eFailed;
    return evaluate(context);
  });
}

// ---------------------------------------------------------------------------
// Moving every node of one graph into another

namespace {

// The source's nodes, each open for write (definition graph) or held
// (working copy); empty with false when one is missing.
bool collectNodes(const PzDbEvalGraphImpl& source, std::vector<PzSmartPtr<PzDbEvalExpr>>& nodes) {
  nodes.reserve(static_cast<std::size_t>(source.table.nodes().length()));
  for (int i = 0; i < source.table.nodes().length(); ++i) {
    PzSmartPtr<PzDbEvalExpr> node = source.openNode(i, PzDb::kForWrite);
    if (!node) {
      nodes.clear();
      return false;
    }
    nodes.push_back(node);
  }
  return true;
}

// Leaves a negative index alone, because it means there is no link. With a shift of 5, index 2
// becomes 7 and -1 stays -1.
std::int32_t shifted(std::int32_t index, int by) {
  return index < 0 ? index : index + by;
}

} // namespace

// Appends the source's tables behind this graph's own and moves every index by the old lengths. If
// this graph has 3 nodes and 4 edges, the source's edge 0 from node index 1 to 0 becomes edge 4
// from 4 to 3. Node ids are newly issued, and the map from old to new goes to the caller, who has
// to delete it. On a refusal `idMap` is not touched and both graphs stay as they were.
Pzen::ErrorStatus PzDbEvalGraph::addGraph(PzDbEvalGraph* source, PzDbEvalIdMap*& idMap) {
  return pzStatusOf([&] {
    assertWriteEnabled();
    if (!source || source == this)
      return Pzen::eInvalidInput;
    source->assertWriteEnabled();
    PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(this);
    PzDbEvalGraphImpl* from = implOf<PzDbEvalGraphImpl>(source);
    // Records are copied as they are: both graphs must keep nodes alike.
    if (impl->databaseResident != from->databaseResident)
      return Pzen::eInvalidInput;
    std::vector<PzSmartPtr<PzDbEvalExpr>> moved;
    if (!collectNodes(*from, moved))
      return Pzen::eInvalidInput;

    // Both lengths are taken before the first append; read later, they would already include moved
    // records and shift the links too far.
    const int nodeShift = impl->table.nodes().length();
    const int edgeShift = impl->table.edges().length();
    auto map = std::make_unique<KuDbEvalIdMapImpl>();
    for (int i = 0; i < from->table.nodes().length(); ++i) {
      PzDbEvalExpr* node = moved[static_cast<std::size_t>(i)].get();
      // Sent while the node still has its old id and before the new record exists. movedIntoGraph
      // follows once id and owner are the new ones, so a node can compare its state at both ends.
      node->movedFromGraph(source);
      PzDbEvalGraphNode record = from->table.nodes()[i];
      unsigned oldId = record.nodeId;
      record.nodeId = ++impl->lastNodeId;
      record.firstIncoming = shifted(record.firstIncoming, edgeShift);
      record.lastIncoming = shifted(record.lastIncoming, edgeShift);
      record.firstOutgoing = shifted(record.firstOutgoing, edgeShift);
      record.lastOutgoing = shifted(record.lastOutgoing, edgeShift);
      (void)impl->table.appendNode(record);
      implOf<PzDbImpEvalExpr>(node)->nodeId = record.nodeId;
      (void)node->setOwnerId(objectId());
      map->insert(oldId, record.nodeId);
      (void)node->downgradeOpen();
      node->movedIntoGraph(this);
    }
    // A second loop, because a node may refer to any other node of the source and the map is
    // complete only when all of them have their new ids.
    for (const PzSmartPtr<PzDbEvalExpr>& node : moved)
      node->remappedNodeIds(*map);
    // Each edge is copied by value, so the source's table stays intact until it is cleared as a
    // whole. The links between edges move by the edge shift and the two end nodes by the node
    // shift.
    for (Edge edge : from->table.edges()) {
      edge.fromIndex += nodeShift;
      edge.toIndex += nodeShift;
      edge.prevIncoming = shifted(edge.prevIncoming, edgeShift);
      edge.nextIncoming = shifted(edge.nextIncoming, edgeShift);
      edge.prevOutgoing = shifted(edge.prevOutgoing, edgeShift);
      edge.nextOutgoing = shifted(edge.nextOutgoing, edgeShift);
      edge.reverseEdge = shifted(edge.reverseEdge, edgeShift);
      (void)impl->table.appendEdgeRecord(edge);
    }
    // The source keeps its lastNodeId so that its ids are never handed out
    // again.
    from->clearTables();
    idMap = map.release();
    return Pzen::eOk;
  });
}

// ---------------------------------------------------------------------------
// Moving an in-memory graph into a drawing

namespace {

/// The first refusal among the nodes a working copy holds (see
/// postRefusalOf); eOk when every node would be posted.
Pzen::ErrorStatus nodePostRefusal(const PzDbEvalGraphImpl& impl, const PzDbDatabase* database) {
  for (const PzDbEvalGraphNode& record : impl.table.nodes())
    if (record.object)
      if (Pzen::ErrorStatus refusal = pzdyn::postRefusalOf(record.object.get(), database);
          refusal != Pzen::eOk)
        return refusal;
  return Pzen::eOk;
}

} // namespace

// Posts the graph first and its nodes second, because the nodes need the graph's new object id as
// their owner. A graph whose records already carry ids needs no more than the first step.
Pzen::ErrorStatus PzDbEvalGraph::postInDatabase(PzDbObjectId& /*id*/, PzDbDatabase* database) {
  return pzStatusOf([&] {
    if (!objectId().isNull())
      return Pzen::eAlreadyPresent;
    if (!database)
      return Pzen::eNoDatabase;
    PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(this);
    // All or nothing: a drawing takes back no object, so every node is
    // checked before the graph or any node enters the drawing.
    if (!impl->databaseResident)
      if (Pzen::ErrorStatus refusal = nodePostRefusal(*impl, database); refusal != Pzen::eOk)
        return refusal;
    Pzen::ErrorStatus status = database->addPzDbObject(this);
    if (status != Pzen::eOk)
      return status;
    if (impl->databaseResident)
      return Pzen::eOk;
    // The records keep their pointers until every node is posted.
    for (const PzDbEvalGraphNode& record : impl->table.nodes()) {
      if (!record.object)
        continue;
      PzDbObjectId unused;
      status = record.object->postInDatabase(unused, database);
      if (status != Pzen::eOk)
        return status;
    }
    for (int i = 0; i < impl->table.nodes().length(); ++i) {
      // A counted copy, since setRecordNode clears the record's own pointer and the node is still
      // needed for the owner id on the next step. A record without a node gets a null id and keeps
      // its place, so the indexes in the edges stay right.
      const PzSmartPtr<PzDbEvalExpr> node = impl->table.nodes()[i].object;
      impl->table.setRecordNode(i, node ? node->objectId() : PzDbObjectId(), nullptr);
      if (node)
        (void)node->setOwnerId(objectId());
    }
    // Switched last: until then openNode and recordIndexOf have to go by the pointers, and from
    // here on they go by the ids just stored.
    impl->databaseResident = true;
    return Pzen::eOk;
  });
}

// ---------------------------------------------------------------------------
// Finding, creating and removing a graph under a dictionary key

namespace {

// The object's extension dictionary opened for read; null when it has none.
PzSmartPtr<PzDbDictionary> extensionDictionaryOf(const PzDbObject* object) {
  if (!object || object->extensionDictionary().isNull())
    return nullptr;
  return pzdbSafeOpen<PzDbDictionary>(object->extensionDictionary(), PzDb::kForRead);
}

} // namespace

// The answer is yes only when the entry under the key is a graph; an entry of another class counts
// as none. A PzError on the way becomes false, because a bool has no room for an error code.
bool PzDbEvalGraph::hasGraph(const PzDbObject* object, const wchar_t* key) {
  try {
    PzSmartPtr<PzDbDictionary> dictionary = extensionDictionaryOf(object);
    if (!dictionary || !key)
      return false;
    PzSmartPtr<PzDbObject> entry =
        PzDbObjectUtilities::openDictionaryEntry(dictionary.get(), key, PzDb::kForRead);
    return PzDbEvalGraph::cast(entry.get()) != nullptr;
  } catch (const PzError&) {
    return false;
  }
}

Pzen::ErrorStatus PzDbEvalGraph::getGraph(const PzDbObject* object, const wchar_t* key,
                                          PzDbEvalGraph** graph, PzDb::OpenMode mode) {
  *graph = nullptr;
  return pzStatusOf([&] {
    PzSmartPtr<PzDbDictionary> dictionary = extensionDictionaryOf(object);
    if (!dictionary || !key)
      return Pzen::eKeyNotFound;
    PzDbObjectId id;
    Pzen::ErrorStatus status = dictionary->getAt(key, id);
    if (status != Pzen::eOk)
      return status;
    PzDbObject* entry = nullptr;
    // The entry is opened by hand and not through a smart pointer because it is handed to the
    // caller still open in `mode`. The caller has to close it; on a wrong class it is closed here.
    status = pzdbOpenObject(entry, id, mode);
    if (status != Pzen::eOk)
      return status;
    PzDbEvalGraph* found = PzDbEvalGraph::cast(entry);
    if (!found) {
      (void)entry->close();
      return Pzen::eWrongObjectType;
    }
    *graph = found;
    return Pzen::eOk;
  });
}

// Makes the extension dictionary if need be and stores an empty graph under `key`. An existing
// entry of whatever class is left alone and answered with eAlreadyPresent.
Pzen::ErrorStatus PzDbEvalGraph::createGraph(PzDbObject* object, const wchar_t* key) {
  return pzStatusOf([&] {
    if (!object || !key)
      return Pzen::eInvalidInput;
    (void)object->createExtensionDictionary();
    PzSmartPtr<PzDbDictionary> dictionary =
        pzdbSafeOpen<PzDbDictionary>(object->extensionDictionary(), PzDb::kForWrite);
    if (dictionary->has(key))
      return Pzen::eAlreadyPresent;
    PzRxClass* cls = desc();
    // The object comes from the runtime class and not from `new`, so a class that is not
    // registered or creates nothing ends in eNotRegistered and the dictionary is not changed.
    PzSmartPtr<PzRxObject> created = cls ? cls->create() : nullptr;
    PzSmartPtr<PzDbEvalGraph> graph(created);
    if (!graph)
      return Pzen::eNotRegistered;
    return dictionary->setAt(key, graph.get());
  });
}

Pzen::ErrorStatus PzDbEvalGraph::removeGraph(PzDbObject* object, const wchar_t* key) {
  return pzStatusOf([&] {
    // This check also makes the next step possible: it succeeds only for a non-null object with an
    // extension dictionary, so `object` can be dereferenced below. An entry that is not a graph is
    // not removed.
    if (!hasGraph(object, key))
      return Pzen::eKeyNotFound;
    PzSmartPtr<PzDbDictionary> dictionary =
        pzdbSafeOpen<PzDbDictionary>(object->extensionDictionary(), PzDb::kForWrite);
    return dictionary->remove(key);
  });
}

bool PzDbEvalGraph::hasGraph(const PzDbDatabase*, const wchar_t*) {
  return false;
}

Pzen::ErrorStatus PzDbEvalGraph::getGraph(const PzDbDatabase*, const wchar_t*,
                                          PzDbEvalGraph** graph, PzDb::OpenMode) {
  if (graph)
    *graph = nullptr;
  return Pzen::eNotHandled;
}

Pzen::ErrorStatus PzDbEvalGraph::createGraph(PzDbDatabase*, const wchar_t*) {
  return Pzen::eNotHandled;
}

Pzen::ErrorStatus PzDbEvalGraph::removeGraph(PzDbDatabase*, const wchar_t*) {
  return Pzen::eNotHandled;
}

Pzen::ErrorStatus PzDbEvalGraph::replaceGraph(PzDbObject*, const wchar_t*, PzDbObjectId) {
  return Pzen::eNotHandled;
}

// ---------------------------------------------------------------------------
// DWG data

Pzen::ErrorStatus PzDbEvalGraphImpl::dwgOutFields(PzDbDwgFiler* filer) const {
  return pzdyn::writeDwgSection(PzDbImpObject::dwgOutFields(filer), filer, [&] {
    // Activation marks are transient. They travel through filers that are not persistent, such as
    // those for copies in memory, and stay out of a saved drawing.
    const bool persistent = PzDbDwgFilerUtil::isPersistentMode(filer);
    filer->wrInt32(static_cast<std::int32_t>(lastNodeId));
    filer->wrInt32(static_cast<std::int32_t>(lastNodeId));
    filer->wrInt32(table.nodes().length());
    for (int i = 0; i < table.nodes().length(); ++i) {
      const PzDbEvalGraphNode& node = table.nodes()[i];
      filer->wrInt32(i);
      filer->wrInt32(32);
      filer->wrInt32(static_cast<std::int32_t>(node.nodeId));
      filer->wrHardOwnershipId(node.id);
      filer->wrInt32(node.firstIncoming);
      filer->wrInt32(node.lastIncoming);
      filer->wrInt32(node.firstOutgoing);
      filer->wrInt32(node.lastOutgoing);
      if (!persistent)
        filer->wrBool(node.activating);
    }
    filer->wrInt32(table.edges().length());
    for (int i = 0; i < table.edges().length(); ++i) {
      const Edge& edge = table.edges()[i];
      filer->wrInt32(i);
      for (std::int32_t value :
           {edge.flags, edge.refCount, edge.fromIndex, edge.toIndex, edge.prevIncoming,
            edge.nextIncoming, edge.prevOutgoing, edge.nextOutgoing, edge.reverseEdge})
        filer->wrInt32(value);
    }
  });
}

namespace {

bool readOk(const PzDbDwgFiler* filer) {
  return filer->filerStatus() == Pzen::eOk;
}

// False for a negative count.
bool readDwgNodes(PzDbDwgFiler* filer, PzArray<PzDbEvalGraphNode>& nodes) {
  const bool persistent = PzDbDwgFilerUtil::isPersistentMode(filer);
  std::int32_t count = filer->rdInt32();
  if (count < 0)
    return false;
  // The count comes from the data and no space is reserved for it. If it claims a million nodes
  // and the data ends after ten, the loop stops at the first failed read.
  for (std::int32_t i = 0; i < count && readOk(filer); ++i) {
    PzDbEvalGraphNode node;
    (void)filer->rdInt32(); // index
    (void)filer->rdInt32(); // 32
    node.nodeId = static_cast<unsigned>(filer->rdInt32());
    node.id = filer->rdHardOwnershipId();
    node.firstIncoming = filer->rdInt32();
    node.lastIncoming = filer->rdInt32();
    node.firstOutgoing = filer->rdInt32();
    node.lastOutgoing = filer->rdInt32();
    if (!persistent)
      node.activating = filer->rdBool();
    // A record cut short by a failed read is not kept, so the table does not get a node with
    // default links.
    if (readOk(filer))
      nodes.append(node);
  }
  return true;
}

// False for a negative count.
bool readDwgEdges(PzDbDwgFiler* filer, PzArray<Edge>& edges) {
  std::int32_t count = filer->rdInt32();
  if (count < 0)
    return false;
  for (std::int32_t i = 0; i < count && readOk(filer); ++i) {
    Edge edge;
    (void)filer->rdInt32(); // index
    // The order of the fields is the file format: it has to match the list in dwgOutFields, or
    // links and flags trade places without any read failing.
    for (std::int32_t* field :
         {&edge.flags, &edge.refCount, &edge.fromIndex, &edge.toIndex, &edge.prevIncoming,
          &edge.nextIncoming, &edge.prevOutgoing, &edge.nextOutgoing, &edge.reverseEdge})
      *field = filer->rdInt32();
    if (readOk(filer))
      edges.append(edge);
  }
  return true;
}

} // namespace

// Reads straight into the graph's own tables, so the old contents are gone once the base class
// part has succeeded. On a later failure the graph is left empty, but with the lastNodeId it had
// before.
Pzen::ErrorStatus PzDbEvalGraphImpl::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbImpObject::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  clearTables();
  // The same number is filed twice. The first copy is kept in a local until the tables have been
  // read, and the second is read just to move past it.
  unsigned readLastNodeId = static_cast<unsigned>(filer->rdInt32());
  (void)filer->rdInt32();
  bool counted = readDwgNodes(filer, table.editNodes()) && readDwgEdges(filer, table.editEdges());
  // Checked before the counts, so that a read failure is reported with the filer's own code and
  // not as eFilerError.
  if (!readOk(filer)) {
    clearTables();
    return filer->filerStatus();
  }
  unsigned previousLastNodeId = lastNodeId;
  lastNodeId = readLastNodeId;
  // The links are used later as plain indexes, without a range check in the walks. This is where a
  // table with links that do not fit is turned away.
  if (!counted || !table.verify(lastNodeId)) {
    clearTables();
    lastNodeId = previousLastNodeId;
    return Pzen::eFilerError;
  }
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// DXF data

Pzen::ErrorStatus PzDbEvalGraphImpl::dxfOutFields(PzDbDxfFiler* filer) const {
  auto writeTables = [&](PzDbDxfFilerWrap& wrap) {
    wrap.wrUInt32(96, lastNodeId);
    wrap.wrUInt32(97, lastNodeId);
    for (int i = 0; i < table.nodes().length(); ++i) {
      const PzDbEvalGraphNode& node = table.nodes()[i];
      wrap.wrInt32(91, i);
      wrap.wrInt32(93, 32);
      wrap.wrUInt32(95, node.nodeId);
      wrap.wrObjectId(360, node.id);
      wrap.wrInt32(92, node.firstIncoming);
      wrap.wrInt32(92, node.lastIncoming);
      wrap.wrInt32(92, node.firstOutgoing);
      wrap.wrInt32(92, node.lastOutgoing);
    }
    for (int i = 0; i < table.edges().length(); ++i) {
      const Edge& edge = table.edges()[i];
      wrap.wrInt32(92, i);
      wrap.wrInt32(93, edge.flags);
      wrap.wrInt32(94, edge.refCount);
      wrap.wrInt32(91, edge.fromIndex);
      wrap.wrInt32(91, edge.toIndex);
      wrap.wrInt32(92, edge.prevIncoming);
      wrap.wrInt32(92, edge.nextIncoming);
      wrap.wrInt32(92, edge.prevOutgoing);
      wrap.wrInt32(92, edge.nextOutgoing);
      wrap.wrInt32(92, edge.reverseEdge);
    }
  };
  return pzdyn::writeDxfSection(PzDbImpObject::dxfOutFields(filer), filer,
                                PzDbEvalGraph::desc()->name(), writeTables);
}

namespace {

// Reads the next item as a 32-bit value of group `code`; false when the
// next item has another group code.
bool readGroup(PzDbDxfFilerWrap& wrap, int code, std::int32_t& value) {
  if (wrap.nextItem() != code)
    return false;
  value = wrap.rdInt32();
  return true;
}

// Nodes: (91 index)(93 32)(95 id)(360 node)(92 ×4) each; an item other
// than 91 ends them and is given back.
bool readDxfNodes(PzDbDxfFilerWrap& wrap, PzArray<PzDbEvalGraphNode>& nodes) {
  while (!wrap.atSubclassEnd()) {
    if (wrap.nextItem() != 91) {
      wrap.pushBackItem();
      return true;
    }
    PzDbEvalGraphNode node;
    std::int32_t dropped = 0;
    std::int32_t nodeId = 0;
    if (!readGroup(wrap, 93, dropped) || !readGroup(wrap, 95, nodeId))
      return false;
    node.nodeId = static_cast<unsigned>(nodeId);
    if (wrap.nextItem() != 360)
      return false;
    node.id = wrap.rdObjectId();
    for (std::int32_t* field :
         {&node.firstIncoming, &node.lastIncoming, &node.firstOutgoing, &node.lastOutgoing})
      if (!readGroup(wrap, 92, *field))
        return false;
    nodes.append(node);
  }
  return true;
}

// Edges: (92 index) then nine groups each; the first item out of that order
// ends the edges and is given back. True when it interrupted an edge, which
// is dropped.
bool readDxfEdges(PzDbDxfFilerWrap& wrap, PzArray<Edge>& edges) {
  // One code per entry of `fields`, in the same order. Several codes repeat, so their position
  // alone says which link a value is, and the two lists have to be changed together.
  static constexpr int kCodes[] = {93, 94, 91, 91, 92, 92, 92, 92, 92};
  while (!wrap.atSubclassEnd()) {
    if (wrap.nextItem() != 92) {
      wrap.pushBackItem();
      return false;
    }
    Edge edge;
    std::int32_t* fields[] = {&edge.flags,        &edge.refCount,     &edge.fromIndex,
                              &edge.toIndex,      &edge.prevIncoming, &edge.nextIncoming,
                              &edge.prevOutgoing, &edge.nextOutgoing, &edge.reverseEdge};
    for (std::size_t k = 0; k < std::size(kCodes); ++k) {
      if (wrap.nextItem() != kCodes[k]) {
        wrap.pushBackItem();
        return true;
      }
      *fields[k] = wrap.rdInt32();
    }
    edges.append(edge);
  }
  return false;
}

// dropUnreadEdges runs before the table check, so the node indexes in the edges may still be out
// of range and are tested before use.
bool isNodeIndex(const PzArray<PzDbEvalGraphNode>& nodes, std::int32_t index) {
  return index >= 0 && index < nodes.length();
}

// After an interrupted edge list: the links that name an edge past those
// read are dropped, as removing those edges would drop them. Lists hold
// their edges in table order, so such an edge ends every list it is in:
// the edge before it becomes the list's last. A half whose partner was not
// read becomes an ordinary edge. Links of any other kind are left for the
// table check.
void dropUnreadEdges(PzArray<PzDbEvalGraphNode>& nodes, PzArray<Edge>& edges) {
  const int read = edges.length();
  // A negative index is not unread: it means there is no link and passes through unchanged.
  auto unread = [read](std::int32_t index) { return index >= read; };
  for (PzDbEvalGraphNode& node : nodes) {
    if (unread(node.firstIncoming))
      node.firstIncoming = node.lastIncoming = -1;
    if (unread(node.firstOutgoing))
      node.firstOutgoing = node.lastOutgoing = -1;
  }
  for (int i = 0; i < read; ++i) {
    Edge& edge = edges[i];
    if (unread(edge.nextIncoming)) {
      edge.nextIncoming = -1;
      // The end of the node's list is corrected only if it also names an unread edge. If it names
      // one that was read, the data contradicts itself, and the value is kept for verify to judge.
      if (isNodeIndex(nodes, edge.toIndex) && unread(nodes[edge.toIndex].lastIncoming))
        nodes[edge.toIndex].lastIncoming = i;
    }
    if (unread(edge.nextOutgoing)) {
      edge.nextOutgoing = -1;
      if (isNodeIndex(nodes, edge.fromIndex) && unread(nodes[edge.fromIndex].lastOutgoing))
        nodes[edge.fromIndex].lastOutgoing = i;
    }
    if (unread(edge.reverseEdge)) {
      edge.reverseEdge = -1;
      edge.flags &= ~Edge::kEdgeBidirectional;
    }
  }
}

} // namespace

// Follows the same rules as the DWG reader: the old tables go first, and a failure leaves the
// graph empty with its former lastNodeId. It differs in one point, as an edge list broken off in
// the middle is repaired and then checked, not refused outright.
Pzen::ErrorStatus PzDbEvalGraphImpl::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbImpObject::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzDbDxfFilerWrap wrap(filer);
  clearTables();
  std::int32_t readLastNodeId = 0;
  std::int32_t dropped = 0;
  // The tests run left to right and stop at the first one that fails, so nodes are not looked for
  // unless the subclass marker and both id groups were found.
  bool ok = wrap.atSubclassData(PzDbEvalGraph::desc()->name()) &&
            readGroup(wrap, 96, readLastNodeId) && readGroup(wrap, 97, dropped) &&
            readDxfNodes(wrap, table.editNodes());
  if (ok && readDxfEdges(wrap, table.editEdges()))
    dropUnreadEdges(table.editNodes(), table.editEdges());
  if (filer->filerStatus() != Pzen::eOk) {
    clearTables();
    return filer->filerStatus();
  }
  unsigned previousLastNodeId = lastNodeId;
  lastNodeId = static_cast<unsigned>(readLastNodeId);
  if (!ok || !table.verify(lastNodeId)) {
    clearTables();
    lastNodeId = previousLastNodeId;
    return Pzen::eBadDxfData;
  }
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Working copies

Pzen::ErrorStatus PzDbEvalGraphImpl::copyFrom(const PzDbObject* source) {
  return pzStatusOf([&] {
    const PzDbEvalGraph* from = PzDbEvalGraph::cast(source);
    if (!from)
      throw PzError_NotThatKindOfClass(source ? source->isA() : nullptr, PzDbEvalGraph::desc());
    Pzen::ErrorStatus status = PzDbImpObject::copyFrom(source);
    if (status != Pzen::eOk)
      return status;
    const PzDbEvalGraphImpl* fromImpl = implOf<PzDbEvalGraphImpl>(from);
    // A graph in a drawing is followed up its owner chain to the block record. A copy has no owner
    // chain to follow, so the block it noted when it was made is passed on.
    if (fromImpl->databaseResident && !from->objectId().isNull())
      ownerBlock = pzdyn::owningBlockRecordOf(from->ownerId());
    else
      ownerBlock = fromImpl->ownerBlock;
    databaseResident = false;
    PzDbEvalGraph* self = graph();
    // The copy's records mirror the source's, index for index.
    for (int i = 0; i < table.nodes().length(); ++i) {
      // Cleared first so that a node that does not open or clone leaves an empty record and not a
      // reference to the original. The record itself stays, because the edges count on its index.
      table.setRecordNode(i, PzDbObjectId(), nullptr);
      // Goes through the source's implementation, which still has its own databaseResident value;
      // this copy's flag is already false. The same line therefore serves a graph in a drawing and
      // a copy of a copy.
      PzSmartPtr<PzDbEvalExpr> original = fromImpl->openNode(i, PzDb::kForRead);
      if (!original)
        continue;
      PzSmartPtr<PzDbEvalExpr> clone(original->clone());
      if (!clone)
        continue;
      // Makes the clone take this graph as its holder before it is stored, so it does not go on
      // pointing at the graph of the original.
      clone->copiedIntoGraph(self);
      table.setRecordNode(i, PzDbObjectId(), clone);
    }
    return Pzen::eOk;
  });
}

// ---------------------------------------------------------------------------
// Save and load conversions

Pzen::ErrorStatus PzDbEvalGraphImpl::decomposeForSave(PzDbObject* object, PzDb::SaveType saveType,
                                                      int dwgVersion) {
  Pzen::ErrorStatus status = PzDbImpObject::decomposeForSave(object, saveType, dwgVersion);
  if (status != Pzen::eOk)
    return status;
  for (int i = 0; i < table.nodes().length(); ++i) {
    PzSmartPtr<PzDbObject> node =
        PzDbObjectIdImpl::openObject(table.nodes()[i].id, PzDb::kForWrite);
    if (!node)
      continue;
    (void)implOf<PzDbImpObject>(node.get())->decomposeForSave(node.get(), saveType, dwgVersion);
    (void)node->downgradeOpen();
  }
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbEvalGraphImpl::composeForLoad(PzDb::SaveType saveType, int dwgVersion,
                                                    PzDbAuditInfo* auditInfo, PzDbObject* object) {
  Pzen::ErrorStatus status = PzDbImpObject::composeForLoad(saveType, dwgVersion, auditInfo, object);
  if (status != Pzen::eOk)
    return status;
  PzDbDatabaseImpl* db = implOf<PzDbDatabaseImpl>(object->database());
  // Without a database, or when it has composing suppressed, the nodes are left alone and the
  // graph still reports success.
  if (!db || db->composeSuppressed())
    return Pzen::eOk;
  for (int i = 0; i < table.nodes().length(); ++i) {
    PzSmartPtr<PzDbObject> node =
        PzDbObjectIdImpl::openObject(table.nodes()[i].id, PzDb::kForWrite);
    if (!node)
      continue;
    (void)implOf<PzDbImpObject>(node.get())
        ->composeForLoad(saveType, dwgVersion, db->auditInfo(), node.get());
  }
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Partial undo and hand-over

Pzen::ErrorStatus PzDbEvalGraphImpl::applyPartialUndo(PzDbObject* object, PzDbDwgFiler* filer,
                                                      PzRxClass* cls) {
  if (cls != PzDbEvalGraph::desc())
    return PzDbImpObject::applyPartialUndo(object, filer, cls);
  return pzStatusOf([&] {
    if (filer->rdInt16() != 1)
      return Pzen::eOk;
    if (PzDbDatabaseImpl* db = implOf<PzDbDatabaseImpl>(object->database()))
      db->setFlagWord(db->flagWord() | 4);
    PzDbObjectId referenceId = filer->rdSoftPointerId();
    PzSmartPtr<PzDbObject> reference =
        PzDbObjectIdImpl::safeOpenObject(referenceId, PzDb::kForRead);
    PzDbRepresentationLink* link = pzdyn::cachedRepresentationLink(reference.get());
    // Without a link there is nothing to restore, and the remaining ids are not read. This counts
    // as success.
    if (!link)
      return Pzen::eOk;
    PzDbObjectId dynamicBlockId = filer->rdSoftPointerId();
    PzDbObjectId anonymousBlockId = filer->rdSoftPointerId();
    PzDbObjectId dataDictionaryId = filer->rdSoftPointerId();
    if (filer->filerStatus() != Pzen::eOk)
      return filer->filerStatus();
    // Comes before the ids are restored, so the link adds its undo record while it still has its
    // present ids. The working graph is let go before they change as well.
    link->addUndoRecord(object);
    link->releaseWorkingGraph();
    link->restoreIds(referenceId, dynamicBlockId, anonymousBlockId, dataDictionaryId);
    return Pzen::eOk;
  });
}

Pzen::ErrorStatus PzDbEvalGraphImpl::subHandOverTo(PzDbObject* object, PzDbObject* newObject) {
  return pzStatusOf([&] { return PzDbImpObject::subHandOverTo(object, newObject); });
}

// ---------------------------------------------------------------------------
// The block record up an owner chain

namespace pzdyn {

// Climbs from `objectId` through the owners and returns the first id that is a block record, the
// starting id included. If 30 is owned by 20 and 20 by block record 10, the answer for 30 is 10. A
// null id, an owner that does not open and a chain without a block record give a null id.
PzDbObjectId owningBlockRecordOf(const PzDbObjectId& objectId) {
  std::unordered_set<PzDbObjectId> visited;
  PzDbObjectId id = objectId;
  // The insert fails for an id seen before, which ends the walk when damaged data makes an owner
  // chain run in a circle.
  while (!id.isNull() && visited.insert(id).second) {
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
    if (!object)
      return PzDbObjectId();
    if (PzDbBlockTableRecord::cast(object.get()))
      return id;
    id = object->ownerId();
  }
  return PzDbObjectId();
}

} // namespace pzdyn
