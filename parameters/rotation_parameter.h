// The rotation parameter: a two-point parameter whose value is an angle
// about its updated base point, measured from the direction of a base-angle
// point and snapped through a value set of angles. This unit holds its
// public class and its implementation, which adds the property name and
// description, the value set, the base-angle point of the definition and
// of the current representation, and the label offset.
#pragma once

#include "framework/value_set.h"
#include "parameters/two_point_parameter.h"

class PZDYN_API PzDbBlockRotationParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockRotationParameter)
public:
  /// A new parameter on its own implementation: two-point defaults, empty
  /// name and description, a value set without rules, both base-angle
  /// points at the origin, offset 0.
  PzDbBlockRotationParameter();
  ~PzDbBlockRotationParameter() override;

protected:
  explicit PzDbBlockRotationParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockRotationParameterImpl : public PzDbBlock2PtParameterImpl {
public:
  PzDbBlockRotationParameterImpl();
  ~PzDbBlockRotationParameterImpl() override;

  PzString angleName;
  PzString angleDescription;
  PzStaticRxObject<PzDbBlockParamValueSet> angleValueSet; // radians
  PzGePoint3d definitionBaseAnglePoint;
  double offset = 0.0;
  PzGePoint3d baseAnglePoint;
};
