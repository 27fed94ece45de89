// The polar parameter: a two-point parameter whose end point is given by a
// distance and an angle about its base point, each snapped through its own
// value set. This unit holds its public class and its implementation, which
// adds the names and descriptions of both properties, the label offset, the
// two value sets and the point of the angle display, the distance, angle
// and origin properties, the drags of the base and end grips and the
// instance data. Angles of the properties and of the drags are measured
// counter-clockwise about +Z, whatever the parameter's normal.
#pragma once

#include "framework/value_set.h"
#include "parameters/two_point_parameter.h"

class PZDYN_API PzDbBlockPolarParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockPolarParameter)
public:
  /// A new parameter on its own implementation: two-point defaults, empty
  /// labels, offset 0, value sets without rules, base angle point at the
  /// origin.
  PzDbBlockPolarParameter();
  ~PzDbBlockPolarParameter() override;

  // Read access for the getters, write access for the setters. The value
  // set getters answer copies; the setters copy every rule of the set.
  virtual PzString getLabel() const;
  virtual void setLabel(const PzString& label);
  virtual PzString getLabelDesc() const;
  virtual void setLabelDesc(const PzString& description);
  virtual double getLabelOffset() const;
  virtual void setLabelOffset(double offset);
  virtual PzString getAngleLabel() const;
  virtual void setAngleLabel(const PzString& label);
  virtual PzString getAngleLabelDesc() const;
  virtual void setAngleLabelDesc(const PzString& description);
  virtual PzStaticRxObject<PzDbBlockParamValueSet> getDistValueSet() const;
  virtual void setDistValueSet(const PzDbBlockParamValueSet& valueSet);
  virtual PzStaticRxObject<PzDbBlockParamValueSet> getAngleValueSet() const;
  virtual void setAngleValueSet(const PzDbBlockParamValueSet& valueSet);

  /// The point of the angle display, 10 units along X from the base point
  /// it was last placed from (no access check).
  PzGePoint3d baseAnglePoint() const;

  // Filing: the two-point part, then (label)(label description)(angle
  // label)(angle label description)(double label offset)(distance value
  // set)(angle value set) and, for every filer but the drawing-file filer,
  // (point base angle). A drawing-file read, and every DXF read, place the
  // base angle point 10 units along X from the definition base point. DXF
  // section "AcDbBlockPolarParameter" with 305 to 308, 140 and the value
  // sets as (96, 141, 175, 309) and (97, 145, 176, 410). Readers answer the
  // filer's status (eBadDxfData without the subclass marker) and change
  // nothing of the section unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockPolarParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockPolarParameterImpl : public PzDbBlock2PtParameterImpl {
public:
  PzDbBlockPolarParameterImpl();
  ~PzDbBlockPolarParameterImpl() override;

  /// True: the points and the base angle point are kept per reference.
  bool hasInstanceData() const override;
  /// The two-point items, then (10 base angle point). False without the
  /// header, any of the three two-point points or the base angle point;
  /// the parameter then keeps every value.
  bool loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                        bool keepDefinitionValues) override;
  PzSmartPtr<PzResBuf> saveInstanceData(const PzDbBlockElement* element) const override;
  /// Takes the pending drag of the end grip, then of the base grip: the
  /// dragged point's distance and angle from the other point are snapped
  /// through the value sets, the point is placed there and its grip put on
  /// it; a base drag also moves the base angle point. True. A grip slot
  /// naming a node that is no grip raises PzError_NotThatKindOfClass.
  bool evaluate(const PzDbEvalContext* context) override;
  /// The base angle point moves unless actions are chained; then the
  /// two-point transform. eOk.
  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  /// The distance ("UpdatedDistance"), the angle ("UpdatedAngle") and the
  /// read-only "Origin" unless both the base and the end grip are set.
  void getPropertyDescription(const PzDbBlockParameter* parameter,
                              PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const override;
  /// "UpdatedDistance" times the transform's scale and "UpdatedAngle" (about
  /// +Z, in [0, 2π)) as reals (40), "Origin" the definition base point (11);
  /// null for other names.
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override;
  /// "UpdatedAngle" and "UpdatedDistance" take a real (40); the value
  /// chain's second item, when there is one, says which point moves (0 the
  /// base). A distance of 0 is refused, a negative one points the other
  /// way; a distance needs a direction, from the current or else the
  /// definition points. "Origin" takes a point (11) as the definition base
  /// point. False, nothing changed, for everything else.
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override;

  PzString label;
  PzString labelDesc;
  PzString angleLabel;
  PzString angleLabelDesc;
  double labelOffset = 0.0;
  PzStaticRxObject<PzDbBlockParamValueSet> distanceValueSet;
  PzStaticRxObject<PzDbBlockParamValueSet> angleValueSet; // radians
  PzGePoint3d baseAnglePoint;

private:
  /// The angle from the X axis to the definition direction, about the normal.
  double definitionAngle() const;
  /// The distance between the definition points.
  double definitionDistance() const;
  /// The point at `distance` and `angle` (about +Z) from `from`, `sign`
  /// 1 ahead along that direction, -1 behind.
  static PzGePoint3d polarPoint(const PzGePoint3d& from, double distance, double angle,
                                double sign);
};
