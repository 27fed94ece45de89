// The visibility parameter: a one-point parameter that gives a dynamic
// block named visibility states, each listing the definition entities shown
// in it and the graph elements that belong to it, and its visibility grip.
// The parameter controls a list of definition entities: evaluating it
// hides all of them in the reference's anonymous block, shows those of the
// current state, and marks which elements of the graph belong to the
// current state. Its one property, "VisibilityState", takes a state name.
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

  // Filing: the one-point part, then (bool isInitialized)(name)
  // (description)(bool unk1)(id list of the controlled entities)(int32
  // number of states) and per state (name)(id list of its entities)(id list
  // of its elements); then, for every filer but the drawing-file filer, the
  // current state's name and (int32) index. An id list is an int32 count
  // and that many soft pointers; the drawing-file filer writes the ids that
  // are not erased first (they go to its id stream) and their count after
  // them, and its reader drops null ids. A drawing file always holds a
  // state: a parameter without states files one "Visibility State", and a
  // file read of none makes that state. A drawing-file read makes state 1
  // current when unk1 is set and there are more than one, else state 0;
  // other filers carry the states and the current state as they are. DXF
  // section "AcDbBlockVisibilityParameter": 281, 301, 302, 91, (93 count)
  // (331 id)..., (92 number of states) and per state (303 name)(94 count)
  // (332 id)...(95 count)(333 id)...; a DXF read makes state 0 current, or
  // none when it read no states. Readers answer the filer's status
  // (eBadDxfData without the subclass marker or for a state whose items are
  // out of order) and change nothing unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Does nothing: the visibility parameter belongs to every state.
  void setMemberOfCurrentVisibilitySet(bool member) override;

  // The states. Getters check read access, setters write access.
  int numberOfVisibilityStates() const;
  /// The current state's index; -1 when there is none.
  int currentVisibilityState() const;
  /// Makes state `index` current (index and name); an index outside the
  /// states, or an object that cannot be written, changes nothing.
  void setCurrentVisibilityState(int index);
  /// Gives state `row`'s name and appends its entity and element ids; a row
  /// outside the states gives nothing.
  void visibilityState(int row, PzString& name, PzArray<PzDbObjectId>& entities,
                       PzArray<PzDbObjectId>& elements) const;
  /// Replaces state `row` by copies of the arguments, first growing the
  /// list with empty states up to it; a negative row changes nothing.
  void setVisibilityState(int row, const PzString& name, const PzArray<PzDbObjectId>& entities,
                          const PzArray<PzDbObjectId>& elements);
  /// No states and no current state (index -1, empty name).
  void clearListOfVisibilityStates();
  /// Appends the current state's entity ids; nothing without a current state.
  void listVisibleEntities(PzArray<PzDbObjectId>& entities) const;

  /// Appends the controlled entities.
  void blockEntityList(PzArray<PzDbObjectId>& entities) const;
  void setBlockEntityList(const PzArray<PzDbObjectId>& entities);
  /// The property's name and description.
  PzString visibilityName() const;
  void setVisibilityName(const PzString& name);
  PzString visibilityDescription() const;
  void setVisibilityDescription(const PzString& description);
  /// A flag of the authoring host, filed only.
  bool isInitialized() const;
  void setInitiaized(bool initialized);
  /// When set (and there are two states or more) a drawing-file read makes
  /// state 1 current.
  bool getUnk1() const;
  void setUnk1(const bool& value);

protected:
  explicit PzDbBlockVisibilityParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockVisibilityParameterImpl : public PzDbBlock1PtParameterImpl {
public:
  PzDbBlockVisibilityParameterImpl();
  ~PzDbBlockVisibilityParameterImpl() override;

  /// The one-point names, then "VisibilityState".
  void getConnectionNames(PzArray<PzString>& names) const override;
  /// "VisibilityState" (case-blind): the current state's name as a text
  /// (1); the one-point outputs otherwise.
  PzSmartPtr<PzResBuf> getConnectionValue(const PzString& connection) const override;
  bool hasInstanceData() const override;
  /// After the one-point items: (1 current state's name). The state whose
  /// name equals it case-blind becomes current, state 0 when none does;
  /// the grip is put on the updated point. False, nothing changed, without
  /// the one-point items or the text item.
  bool loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                        bool keepDefinitionValues) override;
  /// The one-point chain, then (1 current state's name).
  PzSmartPtr<PzResBuf> saveInstanceData(const PzDbBlockElement* element) const override;
  /// The grip onto the updated point; then every element of the graph but
  /// the visibility parameters leaves the current visibility set, and the
  /// graph's copies of the current state's elements join it. Elements that
  /// no longer open are skipped; a node of the state's element id that is
  /// no element raises PzError_NotThatKindOfClass.
  void updateConnections() override;
  /// Hides the controlled entities in the reference's anonymous block,
  /// shows the current state's, each with its attribute when it is an
  /// attribute definition, and then updateConnections. Entities marked as
  /// construction geometry ("ACAD_BCONSTRUCTION" xdata) are left alone.
  /// Without a representation context in `context` only updateConnections
  /// runs. False when the context cannot pair the entities.
  bool evaluate(const PzDbEvalContext* context) override;
  /// One text property "VisibilityState" named visibilityName whose allowed
  /// values are the state names, in order.
  void getPropertyDescription(const PzDbBlockParameter* parameter,
                              PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const override;
  /// "VisibilityState" (case-blind): the current state's name; null otherwise.
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override;
  /// "VisibilityState" (case-blind) with a text naming a state case-blind:
  /// that state becomes current, its name the text as given. False (nothing
  /// changed) for another name, a missing or non-text value, or no match.
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override;
  /// kBaseComponent only: a visibility grip at the definition point, two
  /// grip expressions reading "UpdatedX" and "UpdatedY" and the edges grip
  /// -> parameter -> expressions, in the parameter's graph; the grip becomes
  /// the parameter's grip. Its node id; 0xFFFFFFFF for another component or
  /// when the graph takes no grip.
  unsigned addGrip(PzDbBlockParameter::ParameterComponent component) override;

  /// The current state, null when there is none.
  const PzDbBlockVisibilityParameter::VisibilityStateInfo* currentState() const;

  bool isInitialized = false;
  PzString visibilityName;
  PzString visibilityDescription;
  bool unk1 = false;
  PzArray<PzDbObjectId> blockEntityList;
  PzArray<PzDbBlockVisibilityParameter::VisibilityStateInfo> visibilityStates;
  PzString currentVisibilityStateName;
  std::int32_t currentVisibilityState = 0; // -1: no current state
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
