// The node and edge tables of an evaluation graph. Records stand in table
// order and refer to each other by index: an edge names its two end nodes,
// every node heads an incoming and an outgoing list of its edges (first and
// last on the node, previous and next on each edge) in table order, and the
// two halves of a bidirectional pair name each other. Lookups by node id,
// node object and edge ends answer in constant time. PzDbEvalGraphImpl owns
// one table and adds to it the nodes' notifications, activation, evaluation
// and filing; its readers accept a filed table only when verify() does.
#pragma once

#include "framework/eval_expr.h"

#include <cstdint>
#include <unordered_map>

/// One node record.
struct PZDYN_API PzDbEvalGraphNode {
  unsigned nodeId = 0;
  PzDbObjectId id;                 // a definition graph's node
  PzSmartPtr<PzDbEvalExpr> object; // a working copy's node
  bool activating = false;
  std::int32_t firstIncoming = -1;
  std::int32_t lastIncoming = -1;
  std::int32_t firstOutgoing = -1;
  std::int32_t lastOutgoing = -1;
};

/// One edge record.
struct PZDYN_API PzDbEvalGraphEdge {
  enum Flags : std::int32_t { kEdgeBlocked = 2, kEdgeBidirectional = 4 };
  std::int32_t fromIndex = -1;
  std::int32_t toIndex = -1;
  std::int32_t flags = 0;
  std::int32_t refCount = 1;
  std::int32_t prevIncoming = -1;
  std::int32_t nextIncoming = -1;
  std::int32_t prevOutgoing = -1;
  std::int32_t nextOutgoing = -1;
  std::int32_t reverseEdge = -1;
};

namespace pzdyn {

class PZDYN_API EvalEdgeTable {
public:
  EvalEdgeTable();

  /// The node and edge tables, in table order.
  const PzArray<PzDbEvalGraphNode>& nodes() const { return m_nodes; }
  const PzArray<PzDbEvalGraphEdge>& edges() const { return m_edges; }
  /// Write access to a table, for writes the operations below do not make.
  /// The lookups are dropped and rebuilt from the tables at the next
  /// lookup: write through the answer before then, and keep no reference.
  PzArray<PzDbEvalGraphNode>& editNodes();
  PzArray<PzDbEvalGraphEdge>& editEdges();

  /// First table index with that node id, -1 when none.
  int nodeIndexOf(unsigned nodeId) const;
  /// First edge (in table order) between those two node ids, -1 when none.
  int findEdge(unsigned fromId, unsigned toId) const;
  /// First table index whose record holds that object id, or that node
  /// pointer; -1 when none, and for a null id or pointer.
  int indexOfObjectId(const PzDbObjectId& id) const;
  int indexOfPointer(const PzDbEvalExpr* node) const;

  /// Appends a record as it is (lists included); its index.
  int appendNode(const PzDbEvalGraphNode& record);
  /// Appends an edge record as it is, linking nothing; its index.
  int appendEdgeRecord(const PzDbEvalGraphEdge& edge);
  /// Raises the count of the edge between the two ids, or appends a new
  /// edge at the end of both lists; the edge's index, -1 when either id is
  /// not in the table.
  int appendEdge(unsigned fromId, unsigned toId);
  /// Flags both edges bidirectional and makes each the other's reverseEdge.
  void pairEdges(int forward, int backward);
  /// Lowers the count of edge `index`, and its partner's when it is half of
  /// a pair; drops each edge whose count is used up (a half left alone
  /// becomes an ordinary edge) and relinks the lists.
  void releaseEdge(int index);
  /// Drops edge `index`; later edges move down. The lists are left for
  /// rebuildEdgeLists.
  void removeEdgeAt(int index);
  /// Drops record `index`, whose edges must be gone already; later records
  /// move down, edge ends follow and the lists are relinked.
  void removeNodeAt(int index);
  /// Makes record `index` hold that object id and pointer.
  void setRecordNode(int index, const PzDbObjectId& id, const PzSmartPtr<PzDbEvalExpr>& object);
  /// Relinks every node's incoming and outgoing lists in edge-table order
  /// and pairs the halves of bidirectional edges again.
  void rebuildEdgeLists();
  /// Empties both tables.
  void clear();

  // The marks activation leaves on the records; the lookups do not change.
  /// Clears every activating flag and every kEdgeBlocked bit.
  void clearActivationMarks();
  void markActivating(int nodeIndex);
  void blockEdge(int edgeIndex);

  /// Whether the tables keep every invariant the editing code relies on:
  /// node ids distinct and within 1..lastNodeId; edge ends in range; at
  /// most one edge per ordered pair, each with a count of at least 1; an
  /// edge flagged bidirectional exactly when it names a partner, the two
  /// halves naming each other; every list linking exactly its node's edges
  /// in table order.
  bool verify(unsigned lastNodeId) const;

private:
  // Node id, node object and edge ends (as node ids) to the first table
  // index holding them. Rebuilt from the tables at the first lookup after
  // anything moved or rewrote them; appends extend them in place. Neither
  // filed nor copied: a copy builds its own.
  class Lookups {
  public:
    Lookups() = default;
    Lookups(const Lookups&) {}
    Lookups& operator=(const Lookups&) {
      invalidate();
      return *this;
    }

    bool isValid() const { return m_valid; }
    void invalidate();
    void rebuild(const PzArray<PzDbEvalGraphNode>& nodes, const PzArray<PzDbEvalGraphEdge>& edges);
    /// Takes in record `index`, kept when an earlier record holds its keys.
    void addNode(const PzDbEvalGraphNode& record, int index);
    /// Takes in edge `index` between those node ids, kept likewise.
    void addEdge(unsigned fromId, unsigned toId, int index);

    int nodeIndexOf(unsigned nodeId) const;
    int edgeIndexOf(unsigned fromId, unsigned toId) const;
    int indexOfObjectId(const PzDbObjectId& id) const;
    int indexOfPointer(const PzDbEvalExpr* node) const;

  private:
    bool m_valid = false;
    std::unordered_map<unsigned, int> m_byNodeId;
    std::unordered_map<std::uint64_t, int> m_byEnds;
    std::unordered_map<PzDbObjectId, int> m_byObjectId;
    std::unordered_map<const PzDbEvalExpr*, int> m_byPointer;
  };

  // The lookups, rebuilt first when they were dropped.
  const Lookups& lookups() const;
  void invalidateLookups() { m_lookups.invalidate(); }

  PzArray<PzDbEvalGraphNode> m_nodes;
  PzArray<PzDbEvalGraphEdge> m_edges;
  mutable Lookups m_lookups;
};

} // namespace pzdyn
