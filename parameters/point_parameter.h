// The point parameter: a one-point parameter that gives a block a movable
// position, offered as the X and Y coordinates of its updated point and
// dragged through one XY grip, whose two grip location expressions read
// those coordinates. This unit holds its public class and its
// implementation, which adds the property name and description and the
// label point of the definition, the two properties, the drag of the grip
// and the building of the grip.
#pragma once

#include "parameters/one_point_parameter.h"

class PZDYN_API PzDbBlockPointParameter : public PzDbBlock1PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockPointParameter)
public:
  /// A new parameter on its own implementation: one-point defaults, empty
  /// name and description, label point at the origin.
  PzDbBlockPointParameter();
  ~PzDbBlockPointParameter() override;

  // Read access for the getters, write access for the setters.
  PzString positionName() const;
  void setPositionName(const PzString& name);
  PzString positionDescription() const;
  void setPositionDescription(const PzString& description);
  PzGePoint3d definitionLabelPoint() const;
  void setDefinitionLabelPoint(const PzGePoint3d& point);

  // Filing: the one-point part, then (position name)(position
  // description)(point label). DXF section "AcDbBlockPointParameter" with
  // 303, 304 and 1011. Readers answer the filer's status (eBadDxfData
  // without the subclass marker) and change nothing of the section unless
  // the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockPointParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockPointParameterImpl : public PzDbBlock1PtParameterImpl {
public:
  PzDbBlockPointParameterImpl();
  ~PzDbBlockPointParameterImpl() override;

  /// True: the updated point is kept per reference.
  bool hasInstanceData() const override;
  /// Moves the updated point by the grip's pending drag (consumed through
  /// gripOffset), without snapping; true. Nothing without a grip id, a
  /// graph or a node of that id; a node that is no grip raises
  /// PzError_NotThatKindOfClass.
  bool evaluate(const PzDbEvalContext* context) override;
  /// "<name> X" on "UpdatedX" and "<name> Y" on "UpdatedY": reals in
  /// distance units, without a value list.
  void getPropertyDescription(const PzDbBlockParameter* parameter,
                              PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const override;
  /// "UpdatedX" and "UpdatedY" (case-blind): that coordinate of the updated
  /// point times the transform's scale, a real (40); null for other names.
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override;
  /// "UpdatedX" or "UpdatedY" with a real (40): that coordinate of the
  /// updated point becomes the value divided by the transform's scale (by 1
  /// for a scale within 1e-10 of 0); true. False, nothing changed, for
  /// other names, no value or a value of another type.
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override;
  /// kBaseComponent only: adds to the parameter's graph an XY grip at the
  /// definition point, two grip location expressions reading "UpdatedX"
  /// and "UpdatedY" of the parameter, the edges grip > parameter >
  /// expressions, and records the grip's displacements in the X and Y
  /// property infos; the grip's node id. A parameter whose grip the graph
  /// holds already answers that grip's id and builds nothing. 0xFFFFFFFF,
  /// nothing changed, for another component, outside a graph and when the
  /// graph refuses a node or an edge.
  unsigned addGrip(PzDbBlockParameter::ParameterComponent component) override;

  PzString positionName;
  PzString positionDescription;
  PzGePoint3d definitionLabelPoint;
};
