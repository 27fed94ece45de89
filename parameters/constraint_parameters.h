// The constraint parameters: two-point parameters that stand for a
// dimensional constraint of the block, a distance (linear, horizontal,
// vertical, aligned, diametric, radial) or an angle (angular) between the
// parameter's two points. This unit holds the abstract base, which keeps
// the id of the constraint object, the seven concrete classes and their
// implementations: the distance constraints add a value set, a description
// and a label offset, the angular one those and two auxiliary points and a
// flag. Each concrete class is made by its createInstance, which builds the
// public object on a new implementation.
//
// They describe no property, so a reference does not list them; a host
// reads and sets the constrained dimension on the parameter's node in the
// reference's working graph: "UpdatedDistance" (the angular one
// "UpdatedAngle") and "Origin". Every reference keeps the two-point
// instance data, so the dimension a reference was given survives a rebuild
// of its working graph.
#pragma once

#include "framework/value_set.h"
#include "parameters/two_point_parameter.h"

class PZDYN_API PzDbBlockConstraintParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockConstraintParameter)
public:
  ~PzDbBlockConstraintParameter() override;

  // Filing: the two-point part, then (soft pointer constraint id); DXF
  // section "AcDbBlockConstraintParameter" with 330. Readers answer the
  // filer's status (eBadDxfData without the subclass marker) and change
  // nothing of the section unless it read whole.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  /// Wraps the implementation the concrete parameter created; this object owns it.
  explicit PzDbBlockConstraintParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockConstraintParameterImpl : public PzDbBlock2PtParameterImpl {
public:
  PzDbBlockConstraintParameterImpl();
  ~PzDbBlockConstraintParameterImpl() override;

  /// True: the two-point instance data (the updated points and the normal)
  /// holds the constrained dimension of each reference.
  bool hasInstanceData() const override;
  /// Appends nothing: a constraint parameter offers no property.
  void getPropertyDescription(const PzDbBlockParameter* parameter,
                              PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const override;
  /// "Origin" (case-blind): the definition base point (group 11); null for
  /// other names.
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override;
  /// "Origin" (case-blind) with a point of group 11 whose coordinates are
  /// finite numbers: it becomes the definition base point. False, nothing
  /// changed, for anything else.
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override;

  PzDbObjectId constraintId; // soft pointer; stored and filed, never opened
};

/// The implementation of the linear, aligned, diametric and radial
/// constraint parameters, and the base of the horizontal and vertical ones.
class PZDYN_API KuDbBlockLinearConstraintParameterImpl : public PzDbBlockConstraintParameterImpl {
public:
  KuDbBlockLinearConstraintParameterImpl();
  ~KuDbBlockLinearConstraintParameterImpl() override;

  /// The output "UpdatedDistance" (case-blind, group 40) is the measured
  /// distance, so that what actions read agrees with the property; the
  /// other outputs are the two-point base's.
  PzSmartPtr<PzResBuf> getConnectionValue(const PzString& connection) const override;
  /// "UpdatedDistance" (case-blind): the measured distance times the block
  /// transform's scale (group 40); otherwise as the constraint base.
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override;
  /// "UpdatedDistance" (case-blind) with a real (group 40) v: the updated
  /// end moves so that the measured distance becomes v divided by the block
  /// transform's scale (placeEndAt); the value set is not consulted. False,
  /// nothing changed, for a value that is no finite number, below -1e-10,
  /// a block transform of zero scale and a parameter without a direction.
  /// Otherwise as the constraint base.
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override;

  /// The distance the parameter constrains, in block units: between the
  /// updated points.
  virtual double measuredDistance() const;
  /// Moves the updated end along the line from the updated base (along the
  /// definition points while the updated ones coincide) to `distance` from
  /// the updated base. False, nothing changed, when both pairs coincide.
  virtual bool placeEndAt(double distance);

  PzStaticRxObject<PzDbBlockParamValueSet> valueSet;
  PzString description;
  double offset = 0.0;
};

class PZDYN_API KuDbBlockHorizontalConstraintParameterImpl
    : public KuDbBlockLinearConstraintParameterImpl {
public:
  KuDbBlockHorizontalConstraintParameterImpl();
  ~KuDbBlockHorizontalConstraintParameterImpl() override;

  /// |updated base.x - updated end.x|.
  double measuredDistance() const override;
  /// The updated end's x := updated base.x + `distance`, or minus it
  /// when the definition end's x lies below the definition base's; the
  /// other coordinates stay. True.
  bool placeEndAt(double distance) override;
};

class PZDYN_API KuDbBlockVerticalConstraintParameterImpl
    : public KuDbBlockLinearConstraintParameterImpl {
public:
  KuDbBlockVerticalConstraintParameterImpl();
  ~KuDbBlockVerticalConstraintParameterImpl() override;

  /// |updated base.y - updated end.y|.
  double measuredDistance() const override;
  /// The updated end's y := updated base.y + `distance`, or minus it
  /// when the definition end's y lies below the definition base's; the
  /// other coordinates stay. True.
  bool placeEndAt(double distance) override;
};

class PZDYN_API PzDbBlockAngularConstraintParameterImpl : public PzDbBlockConstraintParameterImpl {
public:
  PzDbBlockAngularConstraintParameterImpl();
  ~PzDbBlockAngularConstraintParameterImpl() override;

  /// "UpdatedAngle" (case-blind): the angle about the normal from (end -
  /// updated base) to (updated end - updated base), group 40; the block
  /// transform plays no part. Otherwise as the constraint base.
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override;
  /// "UpdatedAngle" (case-blind) with a finite number v of any numeric
  /// kind: the updated end turns about the updated base, at its distance
  /// from it, to the closest legal angle to v (base: the definition angle)
  /// from the direction of the end point. False, nothing changed, for
  /// another value, when the end point or the updated end stands on the
  /// updated base. Otherwise as the constraint base.
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override;

  PzStaticRxObject<PzDbBlockParamValueSet> valueSet;
  PzString description;
  double offset = 0.0;
  PzGePoint3d auxiliaryPoint1;
  PzGePoint3d auxiliaryPoint2;
  bool auxiliaryFlag = false;
};

class PZDYN_API PzDbBlockLinearConstraintParameter : public PzDbBlockConstraintParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockLinearConstraintParameter)
public:
  /// The class factory: a new parameter on a new
  /// KuDbBlockLinearConstraintParameterImpl; the caller owns its one count.
  static PzRxObject* createInstance();
  ~PzDbBlockLinearConstraintParameter() override;

  // Filing: the constraint part, then (string name)(string description)
  // (double offset)(value set). DXF section
  // "AcDbBlockLinearConstraintParameter" with 305, 306, 140 and the value
  // set under 307, 96, 141 to 144 and 175; 305 is the element's name.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockLinearConstraintParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockHorizontalConstraintParameter : public PzDbBlockLinearConstraintParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockHorizontalConstraintParameter)
public:
  /// The class factory: a new parameter on a new
  /// KuDbBlockHorizontalConstraintParameterImpl; the caller owns its one count.
  static PzRxObject* createInstance();
  ~PzDbBlockHorizontalConstraintParameter() override;

  // Filing: DWG data as the linear constraint's; DXF data after its
  // section the marker "AcDbBlockHorizontalConstraintParameter" alone.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockHorizontalConstraintParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockVerticalConstraintParameter : public PzDbBlockLinearConstraintParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockVerticalConstraintParameter)
public:
  /// The class factory: a new parameter on a new
  /// KuDbBlockVerticalConstraintParameterImpl; the caller owns its one count.
  static PzRxObject* createInstance();
  ~PzDbBlockVerticalConstraintParameter() override;

  // Filing: DWG data as the linear constraint's; DXF data after its
  // section the marker "AcDbBlockVerticalConstraintParameter" alone.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockVerticalConstraintParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockAlignedConstraintParameter : public PzDbBlockLinearConstraintParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockAlignedConstraintParameter)
public:
  /// The class factory: a new parameter on a new
  /// KuDbBlockLinearConstraintParameterImpl; the caller owns its one count.
  static PzRxObject* createInstance();
  ~PzDbBlockAlignedConstraintParameter() override;

  // Filing: DWG data as the linear constraint's; DXF data after its
  // section the marker "AcDbBlockAlignedConstraintParameter" alone.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockAlignedConstraintParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockAngularConstraintParameter : public PzDbBlockConstraintParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockAngularConstraintParameter)
public:
  /// The class factory: a new parameter on a new
  /// PzDbBlockAngularConstraintParameterImpl; the caller owns its one count.
  static PzRxObject* createInstance();
  ~PzDbBlockAngularConstraintParameter() override;

  // Filing: the constraint part, then (point auxiliary 1)(point auxiliary
  // 2)(string name)(string description)(double offset)(bool flag)(value
  // set). DXF section "AcDbBlockAngularConstraintParameter" with 305, 306,
  // 1011, 1012, 140, 280 (8-bit; non-zero reads as true) and the value set
  // under 307, 96, 141 to 144 and 175.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockAngularConstraintParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockDiametricConstraintParameter : public PzDbBlockConstraintParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockDiametricConstraintParameter)
public:
  /// The class factory: a new parameter on a new
  /// KuDbBlockLinearConstraintParameterImpl; the caller owns its one count.
  static PzRxObject* createInstance();
  ~PzDbBlockDiametricConstraintParameter() override;

  // Filing: the constraint part, then the linear constraint's fields; in
  // DXF under the marker "AcDbBlockDiametricConstraintParameter".
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockDiametricConstraintParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockRadialConstraintParameter : public PzDbBlockConstraintParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockRadialConstraintParameter)
public:
  /// The class factory: a new parameter on a new
  /// KuDbBlockLinearConstraintParameterImpl; the caller owns its one count.
  static PzRxObject* createInstance();
  ~PzDbBlockRadialConstraintParameter() override;

  // Filing: the constraint part, then the linear constraint's fields; in
  // DXF under the marker "AcDbBlockRadialConstraintParameter".
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockRadialConstraintParameter(PzDbSystemInternals* impl);
};
