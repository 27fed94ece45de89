// The base point parameter: a one-point parameter that marks where a
// dynamic block's insertion base point lies after actions have moved it.
// This unit holds its public class and its implementation, which adds a
// base point (filed only) and the base point as moved by the actions of the
// current representation.
#pragma once

#include "parameters/one_point_parameter.h"

class PZDYN_API PzDbBlockBasepointParameter : public PzDbBlock1PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockBasepointParameter)
public:
  /// A new parameter on its own implementation: one-point defaults, both
  /// points at the origin.
  PzDbBlockBasepointParameter();
  ~PzDbBlockBasepointParameter() override;

protected:
  explicit PzDbBlockBasepointParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockBasepointParameterImpl : public PzDbBlock1PtParameterImpl {
public:
  PzDbBlockBasepointParameterImpl();
  ~PzDbBlockBasepointParameterImpl() override;

  PzGePoint3d basePoint;
  PzGePoint3d updatedBasePoint;
};
