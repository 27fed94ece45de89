// The one-point parameter base: PzDbBlock1PtParameter is the abstract base
// of every parameter anchored at one point of the block (point, base point,
// lookup, visibility and user parameters, the properties table). Its
// implementation keeps three versions of the point (as drawn, as committed
// by the last evaluation, as being computed), the node id of the one grip
// and the connection records of the X and Y coordinate properties.
#pragma once

#include "framework/block_parameter.h"
#include "pzbase/geometry.h"

class PZDYN_API PzDbBlock1PtParameter : public PzDbBlockParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlock1PtParameter)
public:
  ~PzDbBlock1PtParameter() override;

protected:
  /// Wraps the implementation the concrete parameter created; this object owns it.
  explicit PzDbBlock1PtParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlock1PtParameterImpl : public PzDbBlockParameterImpl {
public:
  PzDbBlock1PtParameterImpl();
  ~PzDbBlock1PtParameterImpl() override;

  /// kBaseComponent for the grip id (0 included), else kNoComponent.
  PzDbBlockParameter::ParameterComponent getComponentForGrip(unsigned gripNodeId) const override;
  /// The definition point, whatever the component: the one point every grip
  /// of the parameter stands for.
  PzGePoint3d
  definitionPointForGrip(PzDbBlockParameter::ParameterComponent component) const override;

  PzGePoint3d definitionPoint;
  unsigned gripId = 0; // 0: no grip
  PzDbBlockParameter::PropertyInfo xPropertyInfo;
  PzDbBlockParameter::PropertyInfo yPropertyInfo;
  PzGePoint3d point;
  PzGePoint3d updatedPoint;
};
