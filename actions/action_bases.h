// Two intermediate bases between the action base and the concrete actions.
// KuDbBlockAngleOffsetActionImpl is the implementation base of the actions
// that move their selection along a direction (move, stretch, polar
// stretch): a distance multiplier and an angle offset, filed and as in
// force for the current representation. PzDbBlockActionWithBasePt and its
// implementation are the base of the actions that work about a base point
// (scale, rotate): two connection records for the base point's X and Y, the
// filed base point, whether it follows the parameter, an offset and the
// base point in force for the current representation. The two base-point
// records answer no connection operation: they are read and replaced by
// index, through getConnections and setConnections, as every action's
// records are; connectionRecordAt is the numbering the actions share.
#pragma once

#include "framework/block_action.h"
#include "framework/connection_points.h"

#include <array>
#include <cstddef>
#include <span>

namespace pzdyn {

/// The record at `index` of `records`; null for an index outside them,
/// negative ones included.
inline PzDbConnectionPoint* connectionRecordAt(std::span<PzDbConnectionPoint> records, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= records.size())
    return nullptr;
  return &records[static_cast<std::size_t>(index)];
}

} // namespace pzdyn

class PZDYN_API KuDbBlockAngleOffsetActionImpl : public PzDbBlockActionImpl {
public:
  KuDbBlockAngleOffsetActionImpl();
  ~KuDbBlockAngleOffsetActionImpl() override;

  double distanceMultiplier = 1.0;
  double angleOffset = 0.0;        // radians
  double updatedAngleOffset = 0.0; // radians
  PzArray<unsigned> selectionNodeIds;
};

class PZDYN_API PzDbBlockActionWithBasePt : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbBlockActionWithBasePt)
public:
  ~PzDbBlockActionWithBasePt() override;

  /// Read access. Copies all four fields of base-point record `index` (0
  /// "BaseX", 1 "BaseY") into `record`; any other index leaves it unchanged.
  void getConnections(PzDbConnectionPoint& record, const int& index) const override;
  /// Write access (PzError(eNotOpenForWrite) otherwise). Stores all four
  /// fields of `record`, its own name and data type included, into
  /// base-point record `index` (0 or 1); any other index is ignored.
  virtual void setConnections(const PzDbConnectionPoint& record, const int& index);

protected:
  /// Wraps the implementation the concrete action created; this object owns it.
  explicit PzDbBlockActionWithBasePt(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockActionWithBasePtImpl : public PzDbBlockActionImpl {
public:
  /// The names and data types of the two base-point records.
  static const pzdyn::ConnectionPointInfo kBasePointConnections[2];

  /// Records "BaseX" and "BaseY" (real), not connected; the base point
  /// dependent; every point at the origin.
  PzDbBlockActionWithBasePtImpl();
  ~PzDbBlockActionWithBasePtImpl() override;

  std::array<PzDbConnectionPoint, 2> basePointConnections;
  PzGePoint3d basePoint;
  bool dependent = true; // the base point follows the parameter
  PzGePoint3d offset;
  PzGePoint3d updatedBasePoint;

protected:
  /// Gives record i the name and data type of table[i]; the tables of the
  /// records this base and its subclasses hold without the template.
  static void nameConnections(std::span<PzDbConnectionPoint> records,
                              std::span<const pzdyn::ConnectionPointInfo> table);
};
