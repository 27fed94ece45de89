// The scale action: scales its selection uniformly about its base point by
// a factor read from one of three connections, chosen by its scale type.
// Its implementation adds the records "Scale", "XScale" and "YScale" and
// the scale type to the base-point base.
#pragma once

#include "actions/action_bases.h"

#include <array>
#include <cstdint>

class PZDYN_API PzDbBlockScaleAction : public PzDbBlockActionWithBasePt {
  PZDYN_DECLARE_MEMBERS(PzDbBlockScaleAction)
public:
  /// A new action on its own implementation: base-point defaults, the three
  /// factor records unconnected, scale type kXY.
  PzDbBlockScaleAction();
  ~PzDbBlockScaleAction() override;

  /// Read access. Copies all four fields of record `index` (0 "BaseX", 1
  /// "BaseY", 2 "Scale", 3 "XScale", 4 "YScale") into `record`; any other
  /// index, negative ones included, leaves it unchanged.
  void getConnections(PzDbConnectionPoint& record, const int& index) const override;
  /// Write access (PzError(eNotOpenForWrite) otherwise). Stores all four
  /// fields of `record`, its own name and data type included, into record
  /// `index` (numbered as for getConnections); any other index is ignored.
  void setConnections(const PzDbConnectionPoint& record, const int& index) override;
  /// {0, ..., 4}: a parameter read through any record, the base point's
  /// included, drives the action.
  PzArray<int> drivingConnectionIndexes() const override;

protected:
  explicit PzDbBlockScaleAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockScaleActionImpl : public PzDbBlockActionWithBasePtImpl {
public:
  /// The factor inputs, all reals: "Scale", "XScale", "YScale".
  static const pzdyn::ConnectionPointInfo kScaleConnections[3];

  PzDbBlockScaleActionImpl();
  ~PzDbBlockScaleActionImpl() override;

  /// True: a block whose graph holds this action keeps the history of its
  /// references' changes.
  bool historyRequired() const override;

  std::array<PzDbConnectionPoint, 3> scaleConnections;
  std::int32_t scaleType = PzDbBlockAction::kXY; // a PzDbBlockActionXYType
};
