// The linear parameter: a two-point parameter whose value is the distance
// between its base point and its end point, snapped to the legal distances
// of its value set. This unit holds its public class and its
// implementation, which adds the property name and description, the value
// set and the label offset.
#pragma once

#include "framework/value_set.h"
#include "parameters/two_point_parameter.h"

class PZDYN_API PzDbBlockLinearParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockLinearParameter)
public:
  /// A new parameter on its own implementation: two-point defaults, empty
  /// name and description, a value set without rules, offset 0.
  PzDbBlockLinearParameter();
  ~PzDbBlockLinearParameter() override;

protected:
  explicit PzDbBlockLinearParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockLinearParameterImpl : public PzDbBlock2PtParameterImpl {
public:
  PzDbBlockLinearParameterImpl();
  ~PzDbBlockLinearParameterImpl() override;

  PzString distanceName;
  PzString distanceDescription;
  PzStaticRxObject<PzDbBlockParamValueSet> valueSet;
  double offset = 0.0;
};
