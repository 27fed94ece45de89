// The lookup parameter: a one-point parameter whose value is a text, the
// value one column of a lookup action's table shows or one the user picks
// from that column, and its lookup grip. This unit holds the parameter's
// public class, its implementation (property name and description, the
// text set through the property and the node id of the lookup action that
// drives it) and the grip's public class, which uses the grip base's
// implementation.
#pragma once

#include "framework/block_grip.h"
#include "parameters/one_point_parameter.h"

#include <cstdint>

class PZDYN_API PzDbBlockLookUpParameter : public PzDbBlock1PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockLookUpParameter)
public:
  /// A new parameter on its own implementation: one-point defaults, empty
  /// texts, no lookup action.
  PzDbBlockLookUpParameter();
  ~PzDbBlockLookUpParameter() override;

protected:
  explicit PzDbBlockLookUpParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockLookUpParameterImpl : public PzDbBlock1PtParameterImpl {
public:
  PzDbBlockLookUpParameterImpl();
  ~PzDbBlockLookUpParameterImpl() override;

  PzString lookupName;
  PzString lookupDescription;
  PzString lookupString;               // empty: the value comes from the lookup action
  std::int32_t lookupActionNodeId = 0; // 0: no lookup action
};

class PZDYN_API PzDbBlockLookupGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockLookupGrip)
public:
  /// A new grip on a grip base implementation with its defaults.
  PzDbBlockLookupGrip();
  ~PzDbBlockLookupGrip() override;

protected:
  explicit PzDbBlockLookupGrip(PzDbSystemInternals* impl);
};
