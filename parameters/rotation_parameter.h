// The rotation parameter: a two-point parameter whose value is an angle
// about its updated base point, measured counter-clockwise about its normal
// from the direction of a base-angle point and snapped through a value set
// of angles. Its end grip, a rotation grip, turns with the angle; the
// rotate action reads the angle's change through the two-point outputs.
// Where the base-angle point stands on the base point there is no
// direction to measure from, and the X axis stands in for it. Setting the
// angle, by property or by a drag, turns the end point about the base at
// its distance from the base. This unit holds its public class and its
// implementation, which adds the property name and description, the value
// set, the base-angle point of the definition and of the current
// representation, and the label offset.
#pragma once

#include "framework/value_set.h"
#include "parameters/grips.h"
#include "parameters/two_point_parameter.h"

class PZDYN_API PzDbBlockRotationParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockRotationParameter)
public:
  /// A new parameter on its own implementation: two-point defaults, empty
  /// name and description, a value set without rules, both base-angle
  /// points at the origin, offset 0.
  PzDbBlockRotationParameter();
  ~PzDbBlockRotationParameter() override;

  // Filing: the two-point part, then (point definition base-angle point)
  // (angle name)(description)(double offset)(value set) and, for every
  // filer but the drawing-file filer, the current base-angle point; a
  // drawing-file read puts it at the definition's. DXF section
  // "AcDbBlockRotationParameter" with 305, 306, 1011, 140 and the value set
  // with the codes (96, 141, 175, 307); a DXF read puts the current
  // base-angle point at the definition's. Readers answer the filer's status
  // (eBadDxfData without the subclass marker) and change nothing unless
  // the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  // Getters make no access check; setters check write access.
  PzString angleName() const;
  void setAngleName(const PzString& name);
  PzString angleDescription() const;
  void setAngleDescription(const PzString& description);
  double offset() const;
  void setOffset(double labelOffset);
  PzGePoint3d definitionBaseAnglePoint() const;
  /// Sets the base-angle point of the definition and the current one.
  void setDefinitionBaseAnglePoint(const PzGePoint3d& point);
  /// The base-angle point of the current representation.
  PzGePoint3d baseAnglePoint() const;
  /// The angle of the definition: from the definition base-angle direction
  /// to the definition end point, in [0, 2π).
  double definitionBaseAngle() const;
  /// The committed angle: from the base-angle direction to the end point.
  double baseAngle() const;
  /// Turns the updated end point to `angle` from the base-angle direction,
  /// at its distance from the updated base point; no snapping. A host
  /// error is swallowed.
  void setUpdatedAngle(double angle);
  /// The value set of the angle (radians).
  const PzDbBlockParamValueSet& valueSet() const;
  /// Copies every rule of `valueSet` into the angle's value set.
  void setValueSet(const PzDbBlockParamValueSet& valueSet);
  /// Read access; a copy of the angle's value set.
  PzStaticRxObject<PzDbBlockParamValueSet> getAngleValueSet() const;
  /// Copies every rule of `valueSet` into the angle's value set.
  void setAngleValueSet(const PzDbBlockParamValueSet& valueSet);
  /// The grip of the end component opened in `mode` when it is a rotation
  /// grip; null otherwise and on a host error.
  PzSmartPtr<PzDbBlockRotationGrip> getAssociatedRotationGrip(PzDb::OpenMode mode) const;

protected:
  explicit PzDbBlockRotationParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockRotationParameterImpl : public PzDbBlock2PtParameterImpl {
public:
  PzDbBlockRotationParameterImpl();
  ~PzDbBlockRotationParameterImpl() override;

  bool hasInstanceData() const override;
  /// The two-point data, then (10 base-angle point), which is taken
  /// whatever `keepDefinitionValues` says. False, nothing changed, when any
  /// part is missing.
  bool loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                        bool keepDefinitionValues) override;
  /// The two-point data, then (10 base-angle point).
  PzSmartPtr<PzResBuf> saveInstanceData(const PzDbBlockElement* element) const override;
  /// Puts the end grip on its drawn offset from the definition base point,
  /// turned by the change of angle from the definition, about the updated
  /// base point; the grips of other components stay. A node of another
  /// class raises PzError_NotThatKindOfClass.
  void updateConnections() override;
  /// Takes the end grip's drag as a turn about the updated base point,
  /// snapped through the value set, and turns the end point by it. With an
  /// anonymous block in the evaluation's representation context the grip
  /// turns by the snapped change too, at its own distance from the base;
  /// otherwise it stays where it was dragged. A node of another class
  /// raises PzError_NotThatKindOfClass.
  bool evaluate(const PzDbEvalContext* context) override;
  /// The base-angle point moves with the parameter, chained or not, so
  /// that the angle is the same before and after a move; then the
  /// two-point transform.
  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  /// The angle (name angleName, never read-only) and "Origin" (read-only).
  void getPropertyDescription(const PzDbBlockParameter* parameter,
                              PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const override;
  /// "UpdatedAngle": the updated angle from the base-angle direction (40);
  /// "Origin": the definition base point (11); null for other names.
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override;
  /// "UpdatedAngle" (a finite number) is snapped as an angle and turns the
  /// end point; "Origin" (an 11 point) sets the definition base point.
  /// False, nothing changed, for a value of another kind and any other name.
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override;

  /// The definition angle, the committed angle and the updated angle, each
  /// from its base-angle direction.
  double definitionBaseAngle() const;
  double baseAngle() const;
  double updatedBaseAngle() const;
  /// Puts the updated end point at `angle` from the base-angle direction,
  /// at its distance from the updated base point.
  void turnUpdatedEndTo(double angle);

  PzString angleName;
  PzString angleDescription;
  PzStaticRxObject<PzDbBlockParamValueSet> angleValueSet; // radians
  PzGePoint3d definitionBaseAnglePoint;
  double offset = 0.0;
  PzGePoint3d baseAnglePoint;
};
