// The point parameter: a one-point parameter that gives a block a movable
// position, offered as the X and Y coordinates of its updated point and
// dragged through one XY grip. This unit holds its public class and its
// implementation, which adds the property name and description and the
// label point of the definition.
#pragma once

#include "parameters/one_point_parameter.h"

class PZDYN_API PzDbBlockPointParameter : public PzDbBlock1PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockPointParameter)
public:
  /// A new parameter on its own implementation: one-point defaults, empty
  /// name and description, label point at the origin.
  PzDbBlockPointParameter();
  ~PzDbBlockPointParameter() override;

protected:
  explicit PzDbBlockPointParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockPointParameterImpl : public PzDbBlock1PtParameterImpl {
public:
  PzDbBlockPointParameterImpl();
  ~PzDbBlockPointParameterImpl() override;

  PzString positionName;
  PzString positionDescription;
  PzGePoint3d definitionLabelPoint;
};
