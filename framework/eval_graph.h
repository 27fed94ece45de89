// The evaluation graph: a database object holding expression nodes joined
// by directed edges, kept in an edge table (framework/eval_edge_table.h). A
// definition graph lives in a block definition's extension dictionary and
// owns its nodes by id; a working copy made by copyFrom lives in memory only
// and holds counted pointers to its own cloned nodes. Node ids are handed
// out from 1 upward and never reused.
#pragma once

#include "framework/eval_edge_table.h"
#include "framework/eval_expr.h"

#include <cstdint>
#include <map>

class PzDbEvalContext;

/// One edge as callers see it.
class PZDYN_API PzDbEvalEdgeInfo {
public:
  PzDbEvalEdgeInfo() = default;
  PzDbEvalEdgeInfo(unsigned fromId, unsigned toId, std::int32_t flags, std::int32_t refCount)
      : m_fromId(fromId), m_toId(toId), m_flags(flags), m_refCount(refCount) {}

  unsigned from() const { return m_fromId; }
  unsigned to() const { return m_toId; }
  std::int32_t flags() const { return m_flags; }
  std::int32_t refCount() const { return m_refCount; }
  bool isBidirectional() const;
  bool isBlocked() const;
  /// Equal when both ends agree.
  bool operator==(const PzDbEvalEdgeInfo& other) const {
    return m_fromId == other.m_fromId && m_toId == other.m_toId;
  }

private:
  unsigned m_fromId = 0;
  unsigned m_toId = 0;
  std::int32_t m_flags = 0;
  std::int32_t m_refCount = 0;
};

/// The old-to-new node-id translation of PzDbEvalGraph::addGraph.
class PZDYN_API PzDbEvalIdMap {
public:
  /// The new id of `oldId`, 0 when the map does not hold it.
  virtual unsigned find(const unsigned& oldId) const = 0;
  virtual ~PzDbEvalIdMap();
};

class PZDYN_API KuDbEvalIdMapImpl : public PzDbEvalIdMap {
public:
  unsigned find(const unsigned& oldId) const override;
  /// Inserting a key that is present keeps the first value.
  void insert(unsigned oldId, unsigned newId) { m_map.emplace(oldId, newId); }
  std::size_t size() const { return m_map.size(); }

private:
  std::map<unsigned, unsigned> m_map;
};

class PZDYN_API PzDbEvalGraph : public PzDbObject {
  PZDYN_DECLARE_MEMBERS(PzDbEvalGraph)
public:
  PzDbEvalGraph();
  ~PzDbEvalGraph() override;

  // Editing: write access; a caught PzError gives its code.
  /// Hands out the next node id (or answers the id of a node already
  /// held), owns the node and tells it addedToGraph. A definition graph
  /// holds the node's object id and answers eInvalidInput for a node
  /// without one; a working copy holds a counted pointer and becomes the
  /// node's in-memory graph.
  virtual Pzen::ErrorStatus addNode(PzDbEvalExpr* node, unsigned& nodeId);
  /// eNotInThisGraph for a node the graph does not hold; else as below.
  virtual Pzen::ErrorStatus removeNode(PzDbEvalExpr* node);
  /// Drops the node's edges (each neighbour told adjacentNodeRemoved), tells
  /// the node removedFromGraph and drops its record; the node object is
  /// neither erased nor changed otherwise. Ends the current activation.
  /// eKeyNotFound for an id not in the graph.
  virtual Pzen::ErrorStatus removeNode(const unsigned& nodeId);
  // Queries: read access.
  virtual Pzen::ErrorStatus getAllNodes(PzArray<unsigned>& nodeIds) const;
  /// The node opened in `mode` (definition graph; the caller closes it) or
  /// the stored pointer (working copy; no reference added). eFailed when
  /// the id is not in the graph or the node does not open.
  virtual Pzen::ErrorStatus getNode(const unsigned& nodeId, PzDb::OpenMode mode,
                                    PzDbObject*& node) const;
  /// Adds the edge or raises its count; a bidirectional add does the same
  /// for the reverse edge and pairs the two. eFailed when an id is not in
  /// the graph.
  virtual Pzen::ErrorStatus addEdge(const unsigned& from, const unsigned& to, bool bidirectional);
  virtual Pzen::ErrorStatus addEdge(const unsigned& from, const unsigned& to);
  /// Lowers the edge's count, and its partner's when it is half of a pair;
  /// each edge whose count is used up goes, and a half left alone becomes
  /// an ordinary edge. eFailed when there is no such edge.
  virtual Pzen::ErrorStatus removeEdge(const unsigned& from, const unsigned& to);
  /// New records the caller owns and deletes. eNodeNotInGraph for an id not
  /// in the graph.
  virtual Pzen::ErrorStatus getIncomingEdges(const unsigned& nodeId,
                                             PzArray<PzDbEvalEdgeInfo*>& edges) const;
  virtual Pzen::ErrorStatus getOutgoingEdges(const unsigned& nodeId,
                                             PzArray<PzDbEvalEdgeInfo*>& edges) const;
  virtual Pzen::ErrorStatus getEdgeInfo(const unsigned& from, const unsigned& to,
                                        PzDbEvalEdgeInfo& info) const;
  /// Moves every node of `source` into this graph under fresh ids; `idMap`
  /// receives the id translation, which the caller deletes. The source is
  /// left empty and keeps its lastNodeId. eInvalidInput (nothing changed)
  /// for a null source, this graph itself, a source of the other kind
  /// (definition graph or working copy), or a source node that does not
  /// open.
  virtual Pzen::ErrorStatus addGraph(PzDbEvalGraph* source, PzDbEvalIdMap*& idMap);
  /// Activates `nodeIds`, then evaluates; a null list only resets the
  /// activation and answers eOk. eFailed when the activation fails.
  virtual Pzen::ErrorStatus evaluate(const PzDbEvalContext* context,
                                     const PzArray<unsigned>* nodeIds);
  /// Every node gets graphEvalStart, the active nodes evaluate in
  /// activation order, then every node gets graphEvalEnd; the first active
  /// node answering non-zero stops the walk, every node then gets
  /// graphEvalAbort and the answer is eFailed.
  virtual Pzen::ErrorStatus evaluate(const PzDbEvalContext* context);
  virtual Pzen::ErrorStatus evaluate();
  /// Resets the activation, then lists the requested nodes and every node
  /// they reach along unblocked edges, breadth first; `activated` receives
  /// their ids in that order, `further` is not used. eFailed (everything
  /// reset) when an id is not in the graph.
  virtual Pzen::ErrorStatus activate(const PzArray<unsigned>& nodeIds, PzArray<unsigned>* activated,
                                     PzArray<unsigned>* further);
  virtual Pzen::ErrorStatus activate(const PzArray<unsigned>& nodeIds,
                                     PzArray<unsigned>* activated);
  virtual Pzen::ErrorStatus activate(const PzArray<unsigned>& nodeIds);
  virtual Pzen::ErrorStatus getIsActive(const unsigned& nodeId, bool& active) const;
  /// Always false.
  virtual bool equals(const PzDbEvalGraph* other) const;
  /// Always false.
  virtual bool isSubgraphOf(const PzDbEvalGraph* other) const;
  /// Moves an in-memory graph and its nodes into `database` once; a working
  /// copy becomes a definition graph holding its nodes' ids. `id` is not
  /// written. eAlreadyPresent when the graph has an object id, eNoDatabase
  /// for a null database; a node that would refuse (postRefusalOf) answers
  /// its refusal before anything changes, so the copy stays as it was.
  virtual Pzen::ErrorStatus postInDatabase(PzDbObjectId& id, PzDbDatabase* database);

  // Finding, creating and removing a graph under a dictionary key of an
  // object's extension dictionary ("ACAD_ENHANCEDBLOCK" for dynamic blocks).
  static bool hasGraph(const PzDbObject* object, const wchar_t* key);
  /// eKeyNotFound without a dictionary, the dictionary's or open's status,
  /// eWrongObjectType for an entry that is not a graph; the caller closes
  /// the graph handed out.
  static Pzen::ErrorStatus getGraph(const PzDbObject* object, const wchar_t* key,
                                    PzDbEvalGraph** graph, PzDb::OpenMode mode = PzDb::kForRead);
  /// Creates the extension dictionary when needed and stores a new graph
  /// under `key`. eAlreadyPresent when the key is taken; the dictionary's
  /// status when storing fails; the code of a caught PzError (an object
  /// outside any drawing has no dictionary to open).
  static Pzen::ErrorStatus createGraph(PzDbObject* object, const wchar_t* key);
  /// eKeyNotFound when there is no graph; the graph is not erased.
  static Pzen::ErrorStatus removeGraph(PzDbObject* object, const wchar_t* key);
  // The drawing forms: false, or eNotHandled without doing anything.
  static bool hasGraph(const PzDbDatabase* database, const wchar_t* key);
  static Pzen::ErrorStatus getGraph(const PzDbDatabase* database, const wchar_t* key,
                                    PzDbEvalGraph** graph, PzDb::OpenMode mode = PzDb::kForRead);
  static Pzen::ErrorStatus createGraph(PzDbDatabase* database, const wchar_t* key);
  static Pzen::ErrorStatus removeGraph(PzDbDatabase* database, const wchar_t* key);
  static Pzen::ErrorStatus replaceGraph(PzDbObject* object, const wchar_t* key,
                                        PzDbObjectId graphId);

protected:
  explicit PzDbEvalGraph(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbEvalGraphImpl : public PzDbImpObject {
public:
  PzDbEvalGraphImpl();
  ~PzDbEvalGraphImpl() override;

  /// The node and edge tables; node ids in them run from 1 to lastNodeId.
  pzdyn::EvalEdgeTable table;
  unsigned lastNodeId = 0;
  /// Indexes of the active nodes in activation order.
  PzArray<int> activeList;
  bool databaseResident = true;
  PzDbObjectId ownerBlock;

  PzDbEvalGraph* graph() const { return static_cast<PzDbEvalGraph*>(publicObject()); }

  /// First table index whose record holds `node`: by object id in a
  /// definition graph, by pointer in a working copy; -1 when none, and for
  /// a null node or a null object id.
  int recordIndexOf(const PzDbEvalExpr* node) const;
  /// Empties the active list, clears every activating flag and every
  /// kEdgeBlocked bit.
  void resetActivation();
  /// Appends the requested nodes, then every node they reach along
  /// unblocked edges, breadth first. False (everything reset) when an id is
  /// not in the graph.
  bool propagateActivation(const PzArray<unsigned>& nodeIds);
  /// The node at `index`: opened in `mode` by its id (definition graph),
  /// or the stored pointer (working copy); null when it does not open or is
  /// not an expression.
  PzSmartPtr<PzDbEvalExpr> openNode(int index, PzDb::OpenMode mode) const;
  /// Empties both tables and the active list.
  void clearTables();

  /// Readers replace both tables and end the activation. Tables that break
  /// an invariant (see EvalEdgeTable::verify) leave both tables empty and lastNodeId as it
  /// was, and answer eFilerError (DWG) or eBadDxfData (DXF). DXF edges end
  /// at the first item out of order, which is given back; an edge it
  /// interrupts is dropped with every edge after it, and the lists and
  /// partners that named them are cut as removing them would cut them.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;
  /// Makes this graph a working copy of `source` (a definition graph or
  /// another working copy): the same tables, and a clone of each source
  /// node; a record whose node does not open or clone holds neither id nor
  /// pointer.
  Pzen::ErrorStatus copyFrom(const PzDbObject* source) override;
  Pzen::ErrorStatus decomposeForSave(PzDbObject* object, PzDb::SaveType saveType,
                                     int dwgVersion) override;
  Pzen::ErrorStatus composeForLoad(PzDb::SaveType saveType, int dwgVersion,
                                   PzDbAuditInfo* auditInfo, PzDbObject* object) override;
  Pzen::ErrorStatus applyPartialUndo(PzDbObject* object, PzDbDwgFiler* filer,
                                     PzRxClass* cls) override;
  Pzen::ErrorStatus subHandOverTo(PzDbObject* object, PzDbObject* newObject) override;
};

namespace pzdyn {

/// The first block table record up `objectId`'s owner chain, or null.
PZDYN_API PzDbObjectId owningBlockRecordOf(const PzDbObjectId& objectId);

/// The dictionary key under which a dynamic block keeps its graph.
inline constexpr const wchar_t* kEnhancedBlockKey = L"ACAD_ENHANCEDBLOCK";

} // namespace pzdyn
