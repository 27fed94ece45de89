// The visibility parameter: a one-point parameter that gives a dynamic
// block named visibility states, each listing the definition entities shown
// in it and the graph elements that belong to it, and its visibility grip.
// This unit holds the parameter's public class with its state record, its
// implementation (the controlled entities, the states and the current
// state) and the grip's public class, which uses the grip base's
// implementation and always stays a member of the current visibility state.
#pragma once

#include "framework/block_grip.h"
#include "parameters/one_point_parameter.h"

#include <cstdint>

class PZDYN_API PzDbBlockVisibilityParameter : public PzDbBlock1PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockVisibilityParameter)
public:
  /// One visibility state.
  struct PZDYN_API VisibilityStateInfo {
    PzString name;
    PzArray<PzDbObjectId> entityIds;  // definition entities shown in the state
    PzArray<PzDbObjectId> elementIds; // definition graph elements of the state
  };

  /// A new parameter on its own implementation: one-point defaults, not
  /// initialized, empty name and description, no entities, no states,
  /// current state 0 with an empty name.
  PzDbBlockVisibilityParameter();
  ~PzDbBlockVisibilityParameter() override;

protected:
  explicit PzDbBlockVisibilityParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockVisibilityParameterImpl : public PzDbBlock1PtParameterImpl {
public:
  PzDbBlockVisibilityParameterImpl();
  ~PzDbBlockVisibilityParameterImpl() override;

  bool isInitialized = false;
  PzString visibilityName;
  PzString visibilityDescription;
  bool unk1 = false;
  PzArray<PzDbObjectId> blockEntityList;
  PzArray<PzDbBlockVisibilityParameter::VisibilityStateInfo> visibilityStates;
  PzString currentVisibilityStateName;
  std::int32_t currentVisibilityState = 0; // -1 once the states are cleared
};

class PZDYN_API PzDbBlockVisibilityGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockVisibilityGrip)
public:
  /// A new grip on a grip base implementation with its defaults.
  PzDbBlockVisibilityGrip();
  ~PzDbBlockVisibilityGrip() override;

  /// Does nothing: the grip that switches the visibility states belongs to
  /// every state.
  void setMemberOfCurrentVisibilitySet(bool member) override;

  // DXF data: the grip section and the subclass marker (see dxfOutPlainGrip).
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockVisibilityGrip(PzDbSystemInternals* impl);
};
