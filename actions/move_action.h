// The move action: translates its selection by a displacement read from
// two connected values, scaled by a distance multiplier, optionally limited
// to one axis and turned by the current angle offset. Its implementation
// adds the records "DeltaX" and "DeltaY" and the axis choice to the
// angle-offset base.
#pragma once

#include "actions/action_bases.h"

#include <cstdint>

class PZDYN_API PzDbBlockMoveAction : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbBlockMoveAction)
public:
  /// A new action on its own implementation: both records unconnected,
  /// multiplier 1, angle offsets 0, both axes.
  PzDbBlockMoveAction();
  ~PzDbBlockMoveAction() override;

  // Filing: the action part, then (int32 node id)(string source name) of
  // each record, the angle-offset doubles (pzdyn::AngleOffsetData) and
  // (int8 distance type). DXF section "AcDbBlockMoveAction" with 92/301 and
  // 93/302, 140, 141 and 280, read in any order. Readers answer the
  // filer's status (eBadDxfData without the subclass marker and for a
  // distance type other than kXY, kX and kY) and change nothing unless the
  // whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Read access; the factor applied to the displacement.
  double distanceMultiplier() const;
  /// Write access; stored as given.
  void setDistanceMultiplier(double multiplier);
  /// Read access; the filed angle offset (radians).
  double angleOffset() const;
  /// Write access; both the filed angle offset and the one in force.
  void setAngleOffset(double angle);
  /// Read access.
  PzDbBlockActionXYType distanceType() const;
  /// Write access; a value other than kXY, kX and kY is ignored, as the
  /// data file it in one byte.
  void setDistanceType(PzDbBlockActionXYType type);

  /// Read access. Copies all four fields of record `index` (0 "DeltaX", 1 "DeltaY") into
  /// `record`; any other index, negative ones included, leaves it unchanged.
  void getConnections(PzDbConnectionPoint& record, const int& index) const override;
  /// Write access (PzError(eNotOpenForWrite) otherwise). Stores all four
  /// fields of `record`, its own name and data type included, into record
  /// `index`; any other index is ignored.
  virtual void setConnections(const PzDbConnectionPoint& record, const int& index);
  /// {0, 1}: a parameter read through either record drives the action.
  PzArray<int> drivingConnectionIndexes() const override;

protected:
  explicit PzDbBlockMoveAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockMoveActionImpl
    : public KuDbConnectionPointsImpl<2, KuDbBlockAngleOffsetActionImpl> {
public:
  /// The inputs: "DeltaX" and "DeltaY", reals.
  static const pzdyn::ConnectionPointInfo kConnections[2];

  PzDbBlockMoveActionImpl();
  ~PzDbBlockMoveActionImpl() override;

  /// False.
  bool historyRequired() const override;
  /// Translates the selection by the displacement the two records read,
  /// kept to one axis by the distance type, times the multiplier, turned
  /// by the updated angle offset. True at once for an empty selection and
  /// for a zero displacement; false, nothing moved, for an unconnected
  /// "DeltaX", a connected node the graph does not hold or a value that is
  /// no number; else what the selection transform answers.
  bool evaluate(const PzDbEvalContext* context) override;

  std::int32_t distanceType = PzDbBlockAction::kXY; // a PzDbBlockActionXYType
};
