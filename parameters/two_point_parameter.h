// The two-point parameter base: PzDbBlock2PtParameter is the abstract base
// of every parameter defined by a base point and an end point (linear,
// polar, XY, rotation, alignment, flip and the constraint parameters). Its
// implementation keeps three versions of both points (as drawn, committed,
// being computed), the plane normal, where the fixed point lies, one grip
// node id per grip component and four property connection records.
#pragma once

#include "framework/block_parameter.h"
#include "pzbase/geometry.h"

#include <array>
#include <cstdint>

class PZDYN_API PzDbBlock2PtParameter : public PzDbBlockParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlock2PtParameter)
public:
  /// Which point stays when the parameter changes: the base point, or the
  /// midpoint with both points moving symmetrically.
  enum ParameterBaseLocation : std::int16_t { kStartPoint = 0, kMidPoint = 1 };

  ~PzDbBlock2PtParameter() override;

protected:
  /// Wraps the implementation the concrete parameter created; this object owns it.
  explicit PzDbBlock2PtParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlock2PtParameterImpl : public PzDbBlockParameterImpl {
public:
  /// Grip slots, indexed by the components kBaseComponent to
  /// kEndXBaseYComponent; kNoComponent never has one.
  static constexpr int kGripSlots = 4;

  PzDbBlock2PtParameterImpl();
  ~PzDbBlock2PtParameterImpl() override;

  /// The first component whose grip slot holds `gripNodeId` (an empty slot
  /// holds 0), else kNoComponent.
  PzDbBlockParameter::ParameterComponent getComponentForGrip(unsigned gripNodeId) const override;
  /// The definition base point b or end point e, or a mix of them:
  /// kBaseComponent b, kEndComponent e, kBaseXEndYComponent (b.x, e.y, b.z),
  /// kEndXBaseYComponent (e.x, b.y, b.z); the origin for any other component.
  PzGePoint3d
  definitionPointForGrip(PzDbBlockParameter::ParameterComponent component) const override;

  PzGePoint3d definitionBasePoint;
  PzGePoint3d definitionEndPoint;
  std::array<unsigned, kGripSlots> gripIds{}; // 0: no grip in that slot
  std::array<PzDbBlockParameter::PropertyInfo, 4> propertyInfos;
  PzDbBlock2PtParameter::ParameterBaseLocation baseLocation = PzDbBlock2PtParameter::kStartPoint;
  PzGePoint3d basePoint;
  PzGePoint3d endPoint;
  PzGePoint3d updatedBasePoint;
  PzGePoint3d updatedEndPoint;
  PzGeVector3d normal = PzGeVector3d::kZAxis;
};
