// The user parameter: a one-point parameter that mirrors one variable of
// the drawing inside a dynamic block's graph. This unit holds its public
// class with the presentation type of the value, and its implementation:
// the linked variable's id, the expression text, the last value seen and
// the presentation type.
#pragma once

#include "parameters/one_point_parameter.h"
#include "pzdb/resbuf.h"

#include <cstdint>

class PZDYN_API PzDbBlockUserParameter : public PzDbBlock1PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockUserParameter)
public:
  /// How the value is presented, stored as int16: 0, 2 and 3 a distance,
  /// 1 a real of units type 3, 4 an angle in degrees, 5 and any other value
  /// a text.
  enum UserParameterType : std::int16_t {};

  /// A new parameter on its own implementation: one-point defaults, no
  /// variable, no value, empty expression, type 0.
  PzDbBlockUserParameter();
  ~PzDbBlockUserParameter() override;

protected:
  explicit PzDbBlockUserParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockUserParameterImpl : public PzDbBlock1PtParameterImpl {
public:
  PzDbBlockUserParameterImpl();
  ~PzDbBlockUserParameterImpl() override;

  std::uint16_t unk1 = 0;
  PzDbObjectId assocVarId; // soft pointer
  PzString expression;
  PzSmartPtr<PzResBuf> value; // shared with whoever set it; null: none
  PzDbBlockUserParameter::UserParameterType userParameterType{};
};
