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
#include <cstdint>
#include <optional>
#include <span>

class KuDbBlockAngleOffsetActionImpl;
class PzDbDxfFilerWrap;

namespace pzdyn {

/// The record at `index` of `records`; null for an index outside them,
/// negative ones included.
inline PzDbConnectionPoint* connectionRecordAt(std::span<PzDbConnectionPoint> records, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= records.size())
    return nullptr;
  return &records[static_cast<std::size_t>(index)];
}

/// Copies the record at `index` of `records` into `record`; an index
/// outside them leaves it unchanged.
inline void getConnectionRecord(std::span<PzDbConnectionPoint> records, int index,
                                PzDbConnectionPoint& record) {
  if (const PzDbConnectionPoint* found = connectionRecordAt(records, index))
    record = *found;
}

/// Stores `record` into the record at `index` of `records`; an index
/// outside them is ignored.
inline void setConnectionRecord(std::span<PzDbConnectionPoint> records, int index,
                                const PzDbConnectionPoint& record) {
  if (PzDbConnectionPoint* found = connectionRecordAt(records, index))
    *found = record;
}

/// Whether `type` is one of kXY, kX and kY, the values the actions' one
/// byte of axis choice files.
inline bool isActionXYType(std::int32_t type) {
  return type == PzDbBlockAction::kXY || type == PzDbBlockAction::kX || type == PzDbBlockAction::kY;
}

/// The value `record` reads (output sourceName of node nodeId of `graph`)
/// as a number; none without a graph or such a node, or for a value that
/// is no number. PzError_NotThatKindOfClass for a node that is not
/// connectable.
PZDYN_API std::optional<double> connectedNumber(PzDbEvalGraph* graph,
                                                const PzDbConnectionPoint& record);
/// Output `output` of `node` as a number; none for a value that is no
/// number (a point, a text, an integer, no value).
PZDYN_API std::optional<double> outputNumber(const PzDbEvalConnectable& node,
                                             const PzString& output);

/// The two values `records` read (see connectedNumber), X first; none as
/// soon as one reads no number (the Y record then is not read).
PZDYN_API std::optional<std::array<double, 2>>
connectedDeltas(PzDbEvalGraph* graph, std::span<const PzDbConnectionPoint, 2> records);

/// The displacement of the move and stretch actions from the two values
/// their records read: kept to one axis by `distanceType` (kX drops dy, kY
/// drops dx), times the action's multiplier, turned about Z by its updated
/// angle offset.
PZDYN_API PzGeVector3d angleOffsetDisplacement(const KuDbBlockAngleOffsetActionImpl& action,
                                               double dx, double dy, std::int32_t distanceType);

} // namespace pzdyn

namespace pzdyn {

/// The three doubles of the angle-offset base as filed, for the sections of
/// the actions that file them: DWG (double multiplier)(double angle
/// offset) and, for every filer but the drawing-file filer, (double
/// updated angle offset), which a drawing-file read takes from the angle
/// offset; DXF 140 the multiplier, 141 both angle offsets.
struct AngleOffsetData {
  explicit AngleOffsetData(const KuDbBlockAngleOffsetActionImpl& impl);
  void copyInto(KuDbBlockAngleOffsetActionImpl& impl) const;
  void readDwg(PzDbDwgFiler* filer);
  /// Reads 140 and 141; false for any other code (left unread).
  bool readDxfItem(PzDbDxfFilerWrap& wrap, int code);

  double distanceMultiplier;
  double angleOffset;
  double updatedAngleOffset;
};

} // namespace pzdyn

class PZDYN_API KuDbBlockAngleOffsetActionImpl : public PzDbBlockActionImpl {
public:
  KuDbBlockAngleOffsetActionImpl();
  ~KuDbBlockAngleOffsetActionImpl() override;

  /// True: the updated angle offset is kept per reference.
  bool hasInstanceData() const override;
  /// After the header: (40 updated angle offset). False, nothing taken,
  /// when the item after the header is missing or of another type.
  bool loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                        bool keepDefinitionValues) override;
  /// The header, then (40 updated angle offset).
  PzSmartPtr<PzResBuf> saveInstanceData(const PzDbBlockElement* element) const override;
  /// A mirroring matrix (negative determinant) turns the updated angle
  /// offset into 2π less it; eOk.
  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;

  /// Sets the angle offset and the updated angle offset to `angle`.
  void setAngleOffsets(double angle) { angleOffset = updatedAngleOffset = angle; }
  /// The filing of the three doubles (see pzdyn::AngleOffsetData).
  void dwgOutAngleOffsetFields(PzDbDwgFiler* filer) const;
  /// 140 multiplier, 141 angle offset, 280 `distanceType`.
  void dxfOutAngleOffsetFields(PzDbDxfFiler* filer, std::int8_t distanceType) const;

  double distanceMultiplier = 1.0;
  double angleOffset = 0.0;        // radians
  double updatedAngleOffset = 0.0; // radians
  PzArray<unsigned> selectionNodeIds;
};

namespace pzdyn {

/// The implementation base of the move and stretch actions: the two
/// records "DeltaX" and "DeltaY" over the angle-offset base.
using DeltaActionImpl = KuDbConnectionPointsImpl<2, KuDbBlockAngleOffsetActionImpl>;

/// The part the move and stretch sections share as filed: the two delta
/// records, then (in DWG after the stretch's own lists) the angle-offset
/// doubles and (int8 distance type); DXF 92/301, 93/302, 140, 141 and 280.
struct DeltaSectionData {
  DeltaSectionData(const DeltaActionImpl& impl, std::int32_t type);
  void copyInto(DeltaActionImpl& impl, std::int32_t& type) const;
  void readDwgRecords(PzDbDwgFiler* filer);
  /// The angle-offset doubles and the distance type.
  void readDwgSettings(PzDbDwgFiler* filer);
  /// Reads the records, 140, 141 and 280; false for any other code (left
  /// unread).
  bool readDxfItem(PzDbDxfFilerWrap& wrap, int code);
  bool isValid() const { return isActionXYType(distanceType); }

  std::array<PzDbConnectionPoint, 2> records;
  AngleOffsetData angleOffsets;
  std::int32_t distanceType;
};

} // namespace pzdyn

class PZDYN_API PzDbBlockActionWithBasePt : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbBlockActionWithBasePt)
public:
  ~PzDbBlockActionWithBasePt() override;

  // Filing: the action part, then (point base point)(the two records)(bool
  // not dependent)(point offset) and, for every filer but the drawing-file
  // filer, (point updated base point); a drawing-file read of a dependent
  // base point takes the updated base point from the base point. DXF
  // section "AcDbBlockActionWithBasePt" with 92/301 and 93/302, 1011, 280
  // (not dependent) and 1012; a DXF read of a dependent base point takes
  // the updated base point from the base point. Readers answer the filer's
  // status (eBadDxfData without the subclass marker) and change nothing
  // unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Read access. Copies all four fields of base-point record `index` (0
  /// "BaseX", 1 "BaseY") into `record`; any other index leaves it unchanged.
  void getConnections(PzDbConnectionPoint& record, const int& index) const override;
  /// Write access (PzError(eNotOpenForWrite) otherwise). Stores all four
  /// fields of `record`, its own name and data type included, into
  /// base-point record `index` (0 or 1); any other index is ignored.
  virtual void setConnections(const PzDbConnectionPoint& record, const int& index);
  /// Read access.
  virtual PzGePoint3d getOffset() const;
  /// Write access.
  virtual void setOffset(const PzGePoint3d& offset);

  /// Read access.
  PzGePoint3d basePoint() const;
  /// Write access; a dependent base point also takes `point` as the updated
  /// base point.
  void setBasePoint(const PzGePoint3d& point);
  /// Read access.
  bool dependent() const;
  /// Write access.
  void setDependent(bool dependent);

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

  /// A dependent base point moves its updated base point by `offset`
  /// (whatever the indices); otherwise nothing.
  void moveStretchPointsAt(const PzArray<int>& indices, const PzGeVector3d& offset) override;
  /// After the header: (10 updated base point). False, nothing taken, when
  /// the item after the header is missing or of another type.
  bool loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                        bool keepDefinitionValues) override;
  /// The header, then (10 updated base point).
  PzSmartPtr<PzResBuf> saveInstanceData(const PzDbBlockElement* element) const override;
  /// A dependent base point transforms its updated base point; eOk.
  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;

  /// For a base point that is not dependent and whose two records are
  /// connected: the updated base point becomes (X + offset.x, Y + offset.y,
  /// basePoint.z + offset.z), X and Y read from the connected nodes of the
  /// action's graph. Without a graph, a node or a value that reads as a
  /// number, nothing changes. PzError_NotThatKindOfClass for a connected
  /// node that is not connectable.
  virtual void updateBasePoint();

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
