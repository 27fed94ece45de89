// The grip base: PzDbBlockGrip is the handle a user drags to change a
// parameter, a graph node whose first outgoing edge leads to the parameter
// it drives. It keeps its definition location, where it is displayed and
// where it has been dragged to (the difference of the last two is the
// pending drag), the node ids of the two grip location expressions that can
// move it, and its insertion-cycling settings. Its outputs are the display
// coordinates and the displacement of the drag; the parameter consumes the
// drag through gripOffset.
#pragma once

#include "framework/block_parameter.h"

#include <cstdint>

class PzDbBlockGripImpl;

class PZDYN_API PzDbBlockGrip : public PzDbBlockElement {
  PZDYN_DECLARE_MEMBERS(PzDbBlockGrip)
public:
  /// A grip with its own implementation: every location at the origin, no
  /// expressions, insertion cycling off with weight -1.
  PzDbBlockGrip();
  ~PzDbBlockGrip() override;

  // Filing: the element part, then (int32 nodeId1)(int32 nodeId2)(point
  // location)(bool insertion cycling)(int32 weight), and for every filer
  // but the drawing-file filer the updated and the display location. A
  // drawing-file read puts both at the location. DXF section
  // "AcDbBlockGrip" with 91, 92, 1010, 280 and 93.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  void addedToGraph(PzDbEvalGraph* graph) override;
  void removedFromGraph(PzDbEvalGraph* graph) override;
  // While an evaluation runs, a drag consumed through gripOffset still
  // counts in the displacement outputs, so that what a reader of
  // "DisplacementX" or "DisplacementY" sees does not depend on whether the
  // parameter has taken the drag yet. Subclasses that override these call
  // the base.
  void graphEvalStart(bool activatedFrom) override;
  void graphEvalEnd(bool activatedFrom) override;
  void graphEvalAbort(bool activatedFrom) override;

  /// Write access; the location, display location and updated location all become `point`.
  virtual void setDefinitionPoint(const PzGePoint3d& point);
  virtual unsigned getNodeId1() const;
  virtual void setNodeId1(const unsigned& nodeId);
  virtual unsigned getNodeId2() const;
  virtual void setNodeId2(const unsigned& nodeId);

  PzGePoint3d location() const;
  PzGePoint3d displayLocation() const;
  /// Write access; the display and updated locations become `point` (no drag pending).
  void setDisplayLocation(const PzGePoint3d& point);
  PzGePoint3d updatedLocation() const;
  /// Write access; a drag to `point` is pending.
  void setUpdatedLocation(const PzGePoint3d& point);
  bool insertionCycling() const;
  void setInsertionCycling(bool insertionCycling);
  int insertionCyclingWeight() const;
  void setInsertionCyclingWeight(int weight);

  /// Read, then write access: the pending drag (updated minus display
  /// location), which the call consumes: the display location takes the
  /// updated location, so an immediate second call answers the zero vector.
  PzGeVector3d gripOffset();
  /// The location's offset from paramBasePoint().
  PzGeVector3d definitionGripOffset() const;
  /// The point of the associated parameter's definition that this grip
  /// stands for (PzDbBlockParameter::definitionPointForGrip of its
  /// component); the origin when there is no parameter or on a host error.
  PzGePoint3d paramBasePoint() const;
  /// The node the grip's first outgoing edge leads to, opened in `mode`,
  /// when it is a parameter; null otherwise or on a host error.
  PzSmartPtr<PzDbBlockParameter> getAssociatedParameter(PzDb::OpenMode mode) const;
  /// The associated parameter's component for this grip; kNoComponent when
  /// there is no parameter or on a host error.
  PzDbBlockParameter::ParameterComponent getAssociatedParameterComponent() const;

protected:
  explicit PzDbBlockGrip(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockGripImpl : public PzDbBlockElementImpl {
public:
  PzDbBlockGripImpl();
  ~PzDbBlockGripImpl() override;

  /// "X", "Y", "DisplacementX", "DisplacementY".
  void getConnectionNames(PzArray<PzString>& names) const override;
  /// A real: "X"/"Y" the display location, "UpdatedX"/"UpdatedY" the updated
  /// location, "DisplacementX"/"DisplacementY" the drag (see
  /// PzDbBlockGrip::graphEvalStart); null for other names.
  PzSmartPtr<PzResBuf> getConnectionValue(const PzString& connection) const override;
  bool historyRequired() const override;

  /// The drag the displacement outputs report: what is pending plus what
  /// gripOffset consumed during the current evaluation.
  PzGeVector3d displacement() const;

  unsigned nodeId1 = 0;
  unsigned nodeId2 = 0;
  PzGePoint3d location;
  PzGePoint3d displayLocation;
  PzGePoint3d updatedLocation;
  bool insertionCycling = false;
  std::int32_t insertionCyclingWeight = -1;
  // Transient: whether an evaluation runs, and the drag gripOffset consumed during it.
  bool evaluating = false;
  PzGeVector3d consumedOffset;
};
