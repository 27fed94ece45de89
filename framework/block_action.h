// The action base: PzDbBlockAction is the abstract base of every action of
// a dynamic block, a block element whose connections read the outputs of
// the parameters that drive it and that owns a selection (entities of the
// block definition and elements of the graph, by object id), the node ids
// of selected elements and a display location, all held by its
// implementation PzDbBlockActionImpl. The implementation holds the
// selection transform every action's evaluation ends with: the selected
// elements move in the reference's working graph, the reference's copies
// of the selected entities (and the attributes of selected attribute
// definitions) through its representation context, all with one matrix.
// The parameters' read-only rule reads an action's connection records
// through getConnections and drivingConnectionIndexes, which the concrete
// actions override.
#pragma once

#include "framework/block_element.h"
#include "framework/connection_points.h"
#include "pzbase/geometry.h"

#include <vector>

class PzDbBlockParameter;
class PzDbEvalGraph;
class PzDbRepresentationLink;

class PZDYN_API PzDbBlockAction : public PzDbBlockElement {
  PZDYN_DECLARE_MEMBERS(PzDbBlockAction)
public:
  /// Which components of a displacement or of a scale an action uses.
  enum PzDbBlockActionXYType { kXY = 0, kX = 1, kY = 2 };

  ~PzDbBlockAction() override;

  // Filing: the element part, then (point display location)(int32 n, n
  // soft pointers of the selection)(int32 m, m int32 element node ids); DXF
  // section "AcDbBlockAction" with (70 m) and m items 91, (71 n) and n
  // items 330, and 1010. Readers answer the filer's status (eBadDxfData
  // without the subclass marker) and change nothing unless the whole
  // section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Copies all four fields of connection record `index` into `record`; an
  /// index the action does not have leaves `record` unchanged. The base has
  /// no records.
  virtual void getConnections(PzDbConnectionPoint& /*record*/, const int& /*index*/) const {}
  /// The indexes of the connection records (as getConnections numbers them)
  /// through which a parameter can drive this action, which the parameters'
  /// read-only rule counts: every input record of the action that reads a
  /// parameter's value. None here, and for the lookup action.
  virtual PzArray<int> drivingConnectionIndexes() const { return {}; }

  PzGePoint3d displayLocation() const;
  void setDisplayLocation(const PzGePoint3d& point);
  /// The node id of the first parameter among the sources of the action's
  /// incoming edges, in edge order; 0 when there is none or the action is
  /// in no graph, 0xFFFFFFFF on a host error. Whether the last activation
  /// blocked an edge does not count: the answer is the graph's structure.
  virtual unsigned drivingParameterNodeId() const;
  /// The plain entities of the selection: the ids whose object opens and
  /// has another owner than the action. Empty on a host error.
  virtual PzArray<PzDbObjectId> selectionSet() const;
  /// The parameter drivingParameterNodeId names, opened in `mode` through
  /// the action's graph; null when there is none or on a host error.
  virtual PzSmartPtr<PzDbBlockParameter> getAssociatedParameter(PzDb::OpenMode mode) const;
  /// Write access; replaces the selection.
  virtual void setSelectionSet(const PzArray<PzDbObjectId>& ids);
  /// Write access; replaces the node ids of selected elements.
  virtual void setElementsSelectionSet(const PzArray<unsigned>& nodeIds);
  /// Every valid id of the selection, in order; empty on a host error.
  virtual PzArray<PzDbObjectId> getSelectionSet() const;
  /// The ids of the selection whose object's owner is the action's owner
  /// (the graph), in order; a host error ends the scan with what it found.
  PzArray<PzDbObjectId> elementSelectionSet() const;

protected:
  /// Wraps the implementation the concrete action created; this object owns it.
  explicit PzDbBlockAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockActionImpl : public PzDbBlockElementImpl {
public:
  PzDbBlockActionImpl();
  ~PzDbBlockActionImpl() override;

  /// Moves a linear parameter with chained actions that the selection
  /// holds, when the alternate evaluation is in use: its stretch here
  /// (PzDbBlockParameterImpl::stretchChained); nothing for null.
  virtual void transformChainedParameter(PzDbBlockParameter* parameter, const PzGeMatrix3d& matrix);

  /// Moves the selection `ids` with `matrix`: the elements in the working
  /// graph of `context` and the reference's copies of the plain entities
  /// through it (see sortSelection). The entities are looked up before
  /// anything moves: when `context` is null or cannot pair them, the answer
  /// is false and nothing has moved. An entity or attribute transform that
  /// fails ends the call with false. Host errors reach the caller.
  bool transformSelection(const PzArray<PzDbObjectId>& ids, PzDbRepresentationLink* context,
                          const PzGeMatrix3d& matrix, bool skipArrayCopies);
  /// transformSelection over the action's own selection.
  bool transformOwnSelection(PzDbRepresentationLink* context, const PzGeMatrix3d& matrix,
                             bool skipArrayCopies);
  /// Splits `ids` into graph elements and plain entities, the latter
  /// appended to `plainEntities`, and moves the elements reached from the
  /// action through no blocked edge: their counterparts in the working
  /// graph of `context` are transformed with `matrix` (a linear parameter
  /// with chained actions is stretched). While the context re-evaluates
  /// nothing moves; the entities of the actions that selected elements lead
  /// to are left out of `plainEntities` instead (removeActionSelections).
  /// Erased ids are skipped. PzError_NotThatKindOfClass for a counterpart
  /// that is no element; other host errors reach the caller.
  void sortSelection(const PzArray<PzDbObjectId>& ids, PzDbRepresentationLink* context,
                     const PzGeMatrix3d& matrix, PzArray<PzDbObjectId>& plainEntities);
  /// Removes from `plainEntities` the first occurrence of each id of the
  /// selectionSet of every action of `actions` whose implementation
  /// claimsSelection, so that entities another action moves are not moved
  /// twice.
  static void removeActionSelections(const std::vector<PzSmartPtr<PzDbBlockAction>>& actions,
                                     PzArray<PzDbObjectId>& plainEntities);
  /// Whether the entities this action selects are left to it when another
  /// action's selection holds them too (removeActionSelections): true here;
  /// the flip and lookup actions answer false.
  virtual bool claimsSelection() const;

  PzArray<unsigned> elementNodeIds;
  PzArray<PzDbObjectId> selection; // block entities and graph elements
  PzGePoint3d displayLocation;

private:
  struct SortedSelection;
  /// Step one of the transform: what sortSelection moves and collects,
  /// without moving it.
  SortedSelection sorted(const PzArray<PzDbObjectId>& ids, PzDbRepresentationLink* context);
  /// Moves the elements `sorted` holds with `matrix`.
  void moveElements(const SortedSelection& sorted, const PzGeMatrix3d& matrix);
};
