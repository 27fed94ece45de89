// Expression nodes: PzDbEvalExpr is the base of every node of an evaluation
// graph (a value, the node id its graph gave it, the graph notifications and
// evaluate); PzDbEvalConnectable adds named connections, whose defaults do
// nothing. PzDbImpEvalExpr is the implementation shared by every node: its
// node id, filed version pair and, for a node of an in-memory graph, the
// graph that holds it.
#pragma once

#include "framework/rx_members.h"
#include "pzdb/eval_variant.h"
#include "pzdb/object.h"

class PzDbEvalGraph;
class PzDbEvalContext;
class PzDbEvalIdMap;
class PzDbImpEvalExpr;

class PZDYN_API PzDbEvalExpr : public PzDbObject {
  PZDYN_DECLARE_MEMBERS(PzDbEvalExpr)
public:
  /// A detached expression: node id 0, no graph, no value.
  PzDbEvalExpr();
  ~PzDbEvalExpr() override;

  // Graph notifications, in the order the graph may send them.
  virtual void addedToGraph(PzDbEvalGraph* graph);
  /// Forgets the in-memory graph.
  virtual void removedFromGraph(PzDbEvalGraph* graph);
  virtual void adjacentNodeRemoved(const unsigned& nodeId);
  virtual void adjacentEdgeRemoved(const unsigned& otherNodeId);
  virtual void adjacentEdgeAdded(const unsigned& fromId, const unsigned& toId, bool bidirectional);
  virtual void movedFromGraph(PzDbEvalGraph* graph);
  /// Takes `graph` as the in-memory graph that holds the node.
  virtual void movedIntoGraph(PzDbEvalGraph* graph);
  virtual void remappedNodeIds(PzDbEvalIdMap& idMap);
  /// Takes `graph` (a working copy) as the graph that holds the node.
  virtual void copiedIntoGraph(PzDbEvalGraph* graph);
  virtual bool isActivatable();
  virtual void activated(PzArray<unsigned>& nodeIds);
  virtual void graphEvalStart(bool activatedFrom);
  virtual void graphEvalEnd(bool activatedFrom);
  virtual void graphEvalAbort(bool activatedFrom);
  /// eOk; subclasses answer non-zero to abort the graph's evaluation.
  virtual Pzen::ErrorStatus evaluate(const PzDbEvalContext* context);
  /// True when both expressions are of the same runtime class.
  virtual bool equals(const PzDbEvalExpr* other) const;
  /// Adds an in-memory expression to `database`; the refusals of
  /// postRefusalOf change nothing. `id` is not written: read objectId()
  /// afterwards. An override refuses what postRefusalOf refuses and nothing
  /// else, so that a graph posting its nodes can check them all first.
  virtual Pzen::ErrorStatus postInDatabase(PzDbObjectId& id, PzDbDatabase* database);

  /// The node id in the owning graph (0 until added). Read access.
  unsigned nodeId() const;
  /// A copy of the value.
  PzDbEvalVariant value() const;
  /// The graph that holds the node: its owner opened in `mode` for a drawing
  /// expression (the open is not kept for the caller), else the in-memory
  /// graph. eOk, or the code of a caught PzError (a wrong class included).
  Pzen::ErrorStatus getGraph(PzDbEvalGraph*& graph, PzDb::OpenMode mode = PzDb::kForRead) const;

protected:
  explicit PzDbEvalExpr(PzDbSystemInternals* impl);
  void setValue(const PzDbEvalVariant& value) { m_value = value; }
  PzDbEvalVariant& valueRef() { return m_value; }

private:
  friend class PzDbImpEvalExpr;
  PzDbEvalVariant m_value;
};

class PZDYN_API PzDbEvalConnectable : public PzDbEvalExpr {
  PZDYN_DECLARE_MEMBERS(PzDbEvalConnectable)
public:
  explicit PzDbEvalConnectable(PzDbSystemInternals* impl);
  ~PzDbEvalConnectable() override;

  /// Appends the connection names; eOk.
  virtual Pzen::ErrorStatus getConnectionNames(PzArray<PzString>& names) const;
  virtual bool hasConnectionNamed(const PzString& name) const;
  /// eNotHandled here, `type` unchanged.
  virtual Pzen::ErrorStatus getConnectionType(const PzString& name, PzDb::DwgDataType& type) const;
  /// eFailed here.
  virtual Pzen::ErrorStatus getConnectionValue(const PzString& name, PzDbEvalVariant& value) const;
  virtual Pzen::ErrorStatus setConnectionValue(const PzString& name, const PzDbEvalVariant& value);
  virtual Pzen::ErrorStatus connectTo(const PzString& name, unsigned nodeId,
                                      const PzString& sourceName);
  virtual Pzen::ErrorStatus disconnectFrom(const PzString& name, unsigned nodeId,
                                           const PzString& sourceName);
  virtual bool connectionAllowed(const PzString& name, unsigned nodeId,
                                 const PzString& otherName) const;
  virtual Pzen::ErrorStatus getConnectedObjects(const PzString& name,
                                                PzArray<unsigned>& nodeIds) const;
  virtual Pzen::ErrorStatus getConnectedNames(const PzString& name, unsigned nodeId,
                                              PzArray<PzString>& names) const;

protected:
  PzDbEvalConnectable();
};

class PZDYN_API PzDbImpEvalExpr : public PzDbImpObject {
public:
  PzDbImpEvalExpr();
  PzDbImpEvalExpr(const PzDbImpEvalExpr& other);
  PzDbImpEvalExpr(PzDbImpEvalExpr&& other) noexcept;
  ~PzDbImpEvalExpr() override;

  /// The graph that holds the expression, as a counted pointer: its owner
  /// opened in `mode` (PzError_NotThatKindOfClass when the owner is not a
  /// graph) or the in-memory graph. Errors reach the caller.
  PzSmartPtr<PzDbEvalGraph> getGraph(PzDb::OpenMode mode) const;
  void remappedNodeIds(PzDbEvalIdMap& idMap);

  // Filing: the value files under the type code evalExprTypeCode gives it.
  // The DWG reader gives what it reads the types every later save keeps (a
  // text 300, a real 140, a handle 320); a code that carries no value, and
  // in DXF data a value item of a kind the table does not file, read as no
  // value. A value the table does not file is written as none. Readers
  // change nothing unless their whole section reads.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;
  Pzen::ErrorStatus decomposeForSave(PzDbObject* object, PzDb::SaveType saveType,
                                     int dwgVersion) override;

  std::int32_t formatMarker = -1;
  unsigned nodeId = 0;
  std::int32_t savedVersion = 33;
  std::int32_t savedMaintenanceVersion = 1;
  PzDbEvalGraph* ownerGraph = nullptr; // not counted

protected:
  PzDbEvalExpr* expression() const { return static_cast<PzDbEvalExpr*>(publicObject()); }
};

namespace pzdyn {

/// The graph that holds `expression` (read access asserted), or null when
/// there is none or finding it raised a PzError.
PZDYN_API PzSmartPtr<PzDbEvalGraph> owningGraphOf(const PzDbEvalExpr* expression);

/// What `expression`'s postInDatabase into `database` refuses with before
/// it changes anything: eAlreadyPresent for an expression in a drawing,
/// eNoDatabase for a null database, eInvalidInput for one handed over to
/// another object; eOk when the expression would be posted.
PZDYN_API Pzen::ErrorStatus postRefusalOf(const PzDbEvalExpr* expression,
                                          const PzDbDatabase* database);

/// The DWG type code an expression files for a value (1, 70, 90, 40, 11, 91
/// or -9999 for none and for kinds it does not file).
PZDYN_API std::int16_t evalExprTypeCode(const PzResBuf* value);

} // namespace pzdyn
