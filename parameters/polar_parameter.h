// The polar parameter: a two-point parameter whose end point is given by a
// distance and an angle about its base point, each snapped through its own
// value set. This unit holds its public class and its implementation, which
// adds the names and descriptions of both properties, the label offset, the
// two value sets and the point of the angle display.
#pragma once

#include "framework/value_set.h"
#include "parameters/two_point_parameter.h"

class PZDYN_API PzDbBlockPolarParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockPolarParameter)
public:
  /// A new parameter on its own implementation: two-point defaults, empty
  /// labels, offset 0, value sets without rules, base angle point at the
  /// origin.
  PzDbBlockPolarParameter();
  ~PzDbBlockPolarParameter() override;

protected:
  explicit PzDbBlockPolarParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockPolarParameterImpl : public PzDbBlock2PtParameterImpl {
public:
  PzDbBlockPolarParameterImpl();
  ~PzDbBlockPolarParameterImpl() override;

  PzString label;
  PzString labelDesc;
  PzString angleLabel;
  PzString angleLabelDesc;
  double labelOffset = 0.0;
  PzStaticRxObject<PzDbBlockParamValueSet> distanceValueSet;
  PzStaticRxObject<PzDbBlockParamValueSet> angleValueSet; // radians
  PzGePoint3d baseAnglePoint;
};
