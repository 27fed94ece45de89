// The action base: PzDbBlockAction is the abstract base of every action of
// a dynamic block, a block element whose connections read the outputs of
// the parameters that drive it and that owns a selection (entities of the
// block definition and elements of the graph, by object id), the node ids
// of selected elements and a display location, all held by its
// implementation PzDbBlockActionImpl. The parameters' read-only rule reads
// an action's connection records through the two operations below, which
// the concrete actions override.
#pragma once

#include "framework/block_element.h"
#include "framework/connection_points.h"
#include "pzbase/geometry.h"

class PZDYN_API PzDbBlockAction : public PzDbBlockElement {
  PZDYN_DECLARE_MEMBERS(PzDbBlockAction)
public:
  /// Which components of a displacement or of a scale an action uses.
  enum PzDbBlockActionXYType { kXY = 0, kX = 1, kY = 2 };

  ~PzDbBlockAction() override;

  /// Copies all four fields of connection record `index` into `record`; an
  /// index the action does not have leaves `record` unchanged. The base has
  /// no records.
  virtual void getConnections(PzDbConnectionPoint& /*record*/, const int& /*index*/) const {}
  /// The indexes of the connection records (as getConnections numbers them)
  /// that make a parameter they read from count as driving this action in
  /// the parameters' read-only rule: 0 and 1 for the stretch action, 0 to 5
  /// for the polar stretch action, 0 for the scale, move, rotate, flip and
  /// array actions (for scale and rotate the base point's "BaseX" record).
  /// None here, and for the lookup action.
  virtual PzArray<int> drivingConnectionIndexes() const { return {}; }

protected:
  /// Wraps the implementation the concrete action created; this object owns it.
  explicit PzDbBlockAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockActionImpl : public PzDbBlockElementImpl {
public:
  PzDbBlockActionImpl();
  ~PzDbBlockActionImpl() override;

  PzArray<unsigned> elementNodeIds;
  PzArray<PzDbObjectId> selection; // block entities and graph elements
  PzGePoint3d displayLocation;
};
