// The flip parameter: a two-point parameter whose points define a
// reflection line and whose value is a two-state flip, and its flip grip.
// This unit holds the parameter's public class with the flip states, its
// implementation (the two-point part, one connection record "Flip" for the
// node that feeds it, the labels, the label point and the committed and
// updated states) and the grip's public class and implementation (the
// arrow's direction and the states it shows).
#pragma once

#include "framework/block_grip.h"
#include "framework/connection_points.h"
#include "parameters/two_point_parameter.h"

#include <cstdint>

class PZDYN_API PzDbBlockFlipParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockFlipParameter)
public:
  enum FlipState { kNotFlipped = 0, kFlipped = 1 };

  /// A new parameter on its own implementation: two-point defaults, the
  /// "Flip" record unconnected, empty labels, label point at the origin,
  /// both states not flipped.
  PzDbBlockFlipParameter();
  ~PzDbBlockFlipParameter() override;

protected:
  explicit PzDbBlockFlipParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockFlipParameterImpl
    : public KuDbConnectionPointsImpl<1, PzDbBlock2PtParameterImpl> {
public:
  /// The one input: "Flip", a 16-bit integer.
  static const pzdyn::ConnectionPointInfo kConnections[1];

  PzDbBlockFlipParameterImpl();
  ~PzDbBlockFlipParameterImpl() override;

  PzString flipLabel;
  PzString flipLabelDescription;
  PzString baseStateLabel;
  PzString flippedStateLabel;
  PzGePoint3d definitionLabelPoint;
  bool flipState = false;        // committed: flipped or not
  bool updatedFlipState = false; // being evaluated
};

class PZDYN_API PzDbBlockFlipGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockFlipGrip)
public:
  /// A new grip on its own implementation: grip base defaults, every field
  /// of its own zero.
  PzDbBlockFlipGrip();
  ~PzDbBlockFlipGrip() override;

protected:
  explicit PzDbBlockFlipGrip(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockFlipGripImpl : public PzDbBlockGripImpl {
public:
  PzDbBlockFlipGripImpl();
  ~PzDbBlockFlipGripImpl() override;

  PzGeVector3d orientation;          // direction of the grip's arrow
  std::int32_t unk = 0;              // carried and filed only
  std::int32_t flipped = 0;          // set by a flip action: 0 or 1
  std::int32_t flipState = 0;        // a FlipState: committed
  std::int32_t updatedFlipState = 0; // a FlipState: being evaluated
};
