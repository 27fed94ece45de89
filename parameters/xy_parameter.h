// The XY parameter: a two-point parameter whose value is the pair of
// distances along the block's X and Y axes between its updated base and end
// points, each snapped through its own value set. This unit holds its
// public class and its implementation, which adds the names, descriptions
// and label offsets of both distances, the grip component of the last
// point update and the two value sets.
#pragma once

#include "framework/value_set.h"
#include "parameters/two_point_parameter.h"

#include <cstdint>

class PZDYN_API PzDbBlockXYParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockXYParameter)
public:
  /// A new parameter on its own implementation: two-point defaults, empty
  /// labels, offsets 0, no last grip component, value sets without rules.
  PzDbBlockXYParameter();
  ~PzDbBlockXYParameter() override;

protected:
  explicit PzDbBlockXYParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockXYParameterImpl : public PzDbBlock2PtParameterImpl {
public:
  PzDbBlockXYParameterImpl();
  ~PzDbBlockXYParameterImpl() override;

  PzString xLabel;
  PzString xLabelDesc;
  double xLabelOffset = 0.0;
  PzString yLabel;
  PzString yLabelDesc;
  double yLabelOffset = 0.0;
  std::int32_t lastGripComponent = -1; // a grip component 0 to 3; -1: none
  PzStaticRxObject<PzDbBlockParamValueSet> xValueSet;
  PzStaticRxObject<PzDbBlockParamValueSet> yValueSet;
};
