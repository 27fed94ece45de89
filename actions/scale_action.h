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

protected:
  explicit PzDbBlockScaleAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockScaleActionImpl : public PzDbBlockActionWithBasePtImpl {
public:
  /// The factor inputs, all reals: "Scale", "XScale", "YScale".
  static const ConnectionPointInfo kScaleConnections[3];

  PzDbBlockScaleActionImpl();
  ~PzDbBlockScaleActionImpl() override;

  std::array<PzDbConnectionPoint, 3> scaleConnections;
  std::int32_t scaleType = PzDbBlockAction::kXY; // a PzDbBlockActionXYType
};
