// The XY parameter: a two-point parameter whose value is the pair of
// distances along the block's X and Y axes between its updated base and end
// points, each snapped through its own value set. It offers the two
// distances as properties (signed along the direction each axis has in the
// definition, in the reference's units), takes grip drags on the four
// corners of the rectangle its points span, and answers the scale base of
// the alternate evaluation from the corner opposite the grip last moved.
// This unit holds its public class and its implementation, which adds the
// names, descriptions and label offsets of both distances, the grip
// component of the last point update and the two value sets.
#pragma once

#include "framework/value_set.h"
#include "parameters/two_point_parameter.h"

#include <cstdint>

class PZDYN_API PzDbBlockXYParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockXYParameter)
public:
  /// A new parameter on its own implementation: two-point defaults, empty
  /// labels, offsets 0, no last grip component, value sets without rules.
  PzDbBlockXYParameter();
  ~PzDbBlockXYParameter() override;

  // Filing: the two-point part, then (yLabel)(xLabel)(yLabelDesc)
  // (xLabelDesc)(double xLabelOffset)(double yLabelOffset) and the Y and X
  // value sets, for every filer. DXF section "AcDbBlockXYParameter" with
  // 305 to 308, 141, 140, the Y value set with the codes (97, 146, 176, 309)
  // and the X value set with (96, 142, 175, 410). Readers answer the
  // filer's status (eBadDxfData without the subclass marker) and change
  // nothing unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// An edit that does not complete forgets the grip component it recorded,
  /// so that the next edit takes its scale base from its own change.
  void graphEvalAbort(bool activatedFrom) override;

  // Getters check read access, setters write access.
  virtual PzString getYLabel() const;
  virtual void setYLabel(const PzString& label);
  virtual PzString getXLabel() const;
  virtual void setXLabel(const PzString& label);
  virtual PzString getXLabelDesc() const;
  virtual void setXLabelDesc(const PzString& description);
  virtual PzString getYLabelDesc() const;
  virtual void setYLabelDesc(const PzString& description);
  virtual double getYLabelOffset() const;
  virtual void setYLabelOffset(const double& offset);
  virtual double getXLabelOffset() const;
  virtual void setXLabelOffset(const double& offset);
  /// A copy of the X value set.
  virtual PzStaticRxObject<PzDbBlockParamValueSet> getX() const;
  /// Copies every rule of `valueSet` into the X value set.
  virtual void setX(const PzDbBlockParamValueSet& valueSet);
  /// A copy of the Y value set.
  virtual PzStaticRxObject<PzDbBlockParamValueSet> getY() const;
  /// Copies every rule of `valueSet` into the Y value set.
  virtual void setY(const PzDbBlockParamValueSet& valueSet);

protected:
  explicit PzDbBlockXYParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockXYParameterImpl : public PzDbBlock2PtParameterImpl {
public:
  PzDbBlockXYParameterImpl();
  ~PzDbBlockXYParameterImpl() override;

  /// With the alternate evaluation on, "SCALEBASEX" and "SCALEBASEY" give
  /// the corner opposite the grip named by lastGripComponent (the updated
  /// base point when there is none); every other answer is the two-point
  /// base's.
  PzSmartPtr<PzResBuf> getConnectionValue(const PzString& connection) const override;
  bool hasInstanceData() const override;
  /// Takes the drag of each corner grip in component order, each snapped
  /// per axis through its value set and working on the points the previous
  /// one left, then puts the grips on their corners. Grips are opened for
  /// write, as taking a drag consumes it; a missing grip is skipped, a node
  /// of another class raises PzError_NotThatKindOfClass.
  bool evaluate(const PzDbEvalContext* context) override;
  /// The X and Y distances (labels as names), "UpdatePoint" and "Origin".
  void getPropertyDescription(const PzDbBlockParameter* parameter,
                              PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const override;
  /// "UpdatedDistanceX"/"UpdatedDistanceY": the signed distance times the
  /// transform's scale (40); "UpdatePoint": the updated base point (5009);
  /// "Origin": the definition base point (11); null for other names.
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override;
  /// A distance (a finite number, refused below -1e-10) is divided by the
  /// transform's scale and snapped; "UpdatePoint" (a point, then optionally
  /// the grip component 0 to 3 as a number) moves the corner of that
  /// component; "Origin" (an 11 point) sets the definition base point.
  /// False, nothing changed, for a value of another kind, a component
  /// outside 0 to 3 and any other name.
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override;
  /// Commits the updated points and forgets the last grip component.
  void graphEvalEnd(bool activatedFrom) override;

  /// +1 when the definition end lies at or right of (above) the definition
  /// base on that axis, else -1.
  double signX() const;
  double signY() const;
  /// The distances of the definition, unsigned.
  double definitionDistanceX() const;
  double definitionDistanceY() const;

  PzString xLabel;
  PzString xLabelDesc;
  double xLabelOffset = 0.0;
  PzString yLabel;
  PzString yLabelDesc;
  double yLabelOffset = 0.0;
  std::int32_t lastGripComponent = -1; // a grip component 0 to 3; -1: none
  PzStaticRxObject<PzDbBlockParamValueSet> xValueSet;
  PzStaticRxObject<PzDbBlockParamValueSet> yValueSet;
};
