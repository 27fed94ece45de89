// The alignment parameter: a two-point parameter that carries an alignment
// line and whether alignment is perpendicular to it. This unit holds its
// public class and its implementation, which adds that flag.
#pragma once

#include "parameters/two_point_parameter.h"

class PZDYN_API PzDbBlockAlignmentParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockAlignmentParameter)
public:
  /// A new parameter on its own implementation: two-point defaults,
  /// alignment along the line.
  PzDbBlockAlignmentParameter();
  ~PzDbBlockAlignmentParameter() override;

protected:
  explicit PzDbBlockAlignmentParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockAlignmentParameterImpl : public PzDbBlock2PtParameterImpl {
public:
  PzDbBlockAlignmentParameterImpl();
  ~PzDbBlockAlignmentParameterImpl() override;

  bool alignPerpendicular = false;
};
