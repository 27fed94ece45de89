// The flip parameter: a two-point parameter whose points define a
// reflection line and whose value is a two-state flip, and its flip grip.
// This unit holds the parameter's public class with the flip states, its
// implementation (the two-point part, one connection record "Flip" for the
// node that feeds it, the labels, the label point and the committed and
// updated states) and the grip's public class and implementation (the
// arrow's direction and the states it shows). A flip is set through the
// property "UpdatedFlip" on the parameter and its grip together; the grip's
// arrow always points across the line, to the side of the updated state;
// the flip action mirrors while the parameter's two states differ, and the
// end of the evaluation commits them.
#pragma once

#include "framework/block_grip.h"
#include "framework/connection_points.h"
#include "parameters/two_point_parameter.h"

#include <cstdint>

class PzDbBlockFlipGrip;

class PZDYN_API PzDbBlockFlipParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockFlipParameter)
public:
  enum FlipState { kNotFlipped = 0, kFlipped = 1 };

  /// A new parameter on its own implementation: two-point defaults, the
  /// "Flip" record unconnected, empty labels, label point at the origin,
  /// both states not flipped.
  PzDbBlockFlipParameter();
  ~PzDbBlockFlipParameter() override;

  // Filing: the two-point part, then (string flip label)(string
  // description)(string base state label)(string flipped state label)(point
  // label point)(int32 node id, string output name of "Flip") and, for
  // every filer but the drawing-file filer, (bool updated state)(bool
  // state); a drawing-file read keeps both states. DXF section
  // "AcDbBlockFlipParameter" with 305 to 308, 1012, 309 and 96, in any
  // order. Readers answer the filer's status (eBadDxfData without the
  // subclass marker) and change nothing of the section unless it read whole.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Write access; the node id the "Flip" input reads.
  virtual void setDataId(const unsigned& nodeId);
  /// Write access; the output name the "Flip" input reads.
  virtual void setDataConnection(const PzString& connection);

  // Labels and the label point: no access check.
  PzString flipLabel() const;
  void setFlipLabel(const PzString& label);
  PzString flipLabelDescription() const;
  void setFlipLabelDescription(const PzString& description);
  PzString baseStateLabel() const;
  void setBaseStateLabel(const PzString& label);
  PzString flippedStateLabel() const;
  void setFlippedStateLabel(const PzString& label);
  PzGePoint3d definitionLabelPoint() const;
  void setDefinitionLabelPoint(const PzGePoint3d& point);

  // The committed and the updated state; setters store whether the state
  // given is kFlipped.
  FlipState flipState() const;
  void setFlipState(FlipState state);
  FlipState updatedFlipState() const;
  void setUpdatedFlipState(FlipState state);

  /// The grip of component 0 opened in `mode` when it is a flip grip; null
  /// otherwise and on a host error.
  PzSmartPtr<PzDbBlockFlipGrip> getAssociatedFlipGrip(PzDb::OpenMode mode) const;

protected:
  explicit PzDbBlockFlipParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockFlipParameterImpl
    : public KuDbConnectionPointsImpl<1, PzDbBlock2PtParameterImpl> {
public:
  /// The one input: "Flip", a 16-bit integer.
  static const pzdyn::ConnectionPointInfo kConnections[1];

  PzDbBlockFlipParameterImpl();
  ~PzDbBlockFlipParameterImpl() override;

  /// The two-point outputs, then "Flip" and "UpdatedFlip".
  void getConnectionNames(PzArray<PzString>& names) const override;
  /// "Flip" the committed state, "UpdatedFlip" the updated one, each as a
  /// 16-bit integer (group 70); the two-point outputs otherwise.
  PzSmartPtr<PzResBuf> getConnectionValue(const PzString& connection) const override;
  bool hasInstanceData() const override;
  /// The two-point load, then (70 updated state), which also becomes the
  /// committed state unless `keepDefinitionValues`. False, nothing changed,
  /// when any item is missing or of another type.
  bool loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                        bool keepDefinitionValues) override;
  /// The two-point chain, then (70 updated state).
  PzSmartPtr<PzResBuf> saveInstanceData(const PzDbBlockElement* element) const override;
  /// The two-point grips on their anchors, then the flip grip's arrow (see
  /// arrowFor). PzError_NotThatKindOfClass for a grip of another class.
  void updateConnections() override;
  /// The grip follows the updated state: its arrow is set again and its
  /// committed state takes its updated one. True.
  /// PzError_NotThatKindOfClass for a grip of another class.
  bool evaluate(const PzDbEvalContext* context) override;
  /// Whether the updated state differs from the committed one.
  bool hasPendingChange() const override;
  /// The two-point commit, then the committed state takes the updated one.
  void graphEvalEnd(bool activatedFrom) override;

  /// The flip property: carried by "UpdatedFlip", a 16-bit integer whose
  /// allowed values are exactly 0 and 1.
  void getPropertyDescription(const PzDbBlockParameter* parameter,
                              PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const override;
  /// "UpdatedFlip": the updated state (group 70); null for other names.
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override;
  /// "UpdatedFlip": an integer value, flipped when it is not 0, becomes the
  /// updated state of the parameter and of its flip grip. False, nothing
  /// changed, for another name, a value that is missing or no integer, and
  /// for a parameter without a flip grip. PzError_NotThatKindOfClass for a
  /// grip of another class.
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override;

  /// The direction of the grip's arrow: from the updated base to the
  /// updated end point turned a quarter about the Z axis, reversed when
  /// `flipped`.
  PzGeVector3d arrowFor(bool flipped) const;

  PzString flipLabel;
  PzString flipLabelDescription;
  PzString baseStateLabel;
  PzString flippedStateLabel;
  PzGePoint3d definitionLabelPoint;
  bool flipState = false;        // committed: flipped or not
  bool updatedFlipState = false; // being evaluated

private:
  /// The grip of component 0 of the parameter's graph opened for write;
  /// null without one. PzError_NotThatKindOfClass for a grip of another class.
  PzSmartPtr<PzDbBlockFlipGrip> flipGrip() const;
};

class PZDYN_API PzDbBlockFlipGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockFlipGrip)
public:
  /// A new grip on its own implementation: grip base defaults, every field
  /// of its own zero.
  PzDbBlockFlipGrip();
  ~PzDbBlockFlipGrip() override;

  // Filing: the grip part, then (int32 unk)(double x, y, z of the
  // orientation) and, for every filer but the drawing-file filer, (int16
  // updated state)(int16 state); a drawing-file read keeps both states.
  // `flipped` is not filed. DXF section "AcDbBlockFlipGrip" with 140 to
  // 142 and 93, in any order. Readers answer the filer's status
  // (eBadDxfData without the subclass marker) and change nothing of the
  // section unless it read whole.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// The grip base's commit, then the committed state takes the updated one.
  void graphEvalEnd(bool activatedFrom) override;

  /// Read access; an integer the grip carries and files.
  virtual int getUnk() const;
  /// Write access.
  virtual void setUnk(const int& value);
  /// Read access; the updated state of the flip parameter whose flip
  /// action moved this grip's parameter (0 or 1).
  virtual int getFlipped() const;
  /// Write access.
  virtual void setFlipped(const int& flipped);

  // The states and the arrow: no access check. The state setters store
  // whether the state given is kFlipped, so that a state is always 0 or 1.
  PzDbBlockFlipParameter::FlipState flipState() const;
  void setFlipState(PzDbBlockFlipParameter::FlipState state);
  PzDbBlockFlipParameter::FlipState updatedFlipState() const;
  void setUpdatedFlipState(PzDbBlockFlipParameter::FlipState state);
  PzGeVector3d orientation() const;
  void setOrientation(const PzGeVector3d& orientation);

protected:
  explicit PzDbBlockFlipGrip(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockFlipGripImpl : public PzDbBlockGripImpl {
public:
  PzDbBlockFlipGripImpl();
  ~PzDbBlockFlipGripImpl() override;

  bool hasInstanceData() const override;
  /// After the header: (70 flipped)(70 state); the state becomes the
  /// updated state and, unless `keepDefinitionValues`, the committed one.
  /// False, nothing changed, when an item is missing or of another type.
  bool loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                        bool keepDefinitionValues) override;
  /// The header, then (70 flipped)(70 the associated flip parameter's
  /// updated state, or flipped again without a parameter).
  /// PzError_NotThatKindOfClass for an associated parameter of another class.
  PzSmartPtr<PzResBuf> saveInstanceData(const PzDbBlockElement* element) const override;

  PzGeVector3d orientation;          // direction of the grip's arrow
  std::int32_t unk = 0;              // carried and filed only
  std::int32_t flipped = 0;          // set by a flip action: 0 or 1
  std::int32_t flipState = 0;        // a FlipState: committed
  std::int32_t updatedFlipState = 0; // a FlipState: being evaluated
};
