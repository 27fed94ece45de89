// The linear parameter: a two-point parameter whose value is the distance
// between its base point and its end point, snapped to the legal distances
// of its value set. It offers the distance ("UpdatedDistance") and the
// definition base point ("Origin") as properties; a new distance, or a drag
// of one of its two linear grips, moves its updated points along its line,
// and its grips follow, oriented along it. Its delta outputs are projected
// onto the line. This unit holds its public class and its implementation,
// which adds the property name and description, the value set and the
// label offset.
#pragma once

#include "framework/value_set.h"
#include "parameters/two_point_parameter.h"

class PZDYN_API PzDbBlockLinearParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockLinearParameter)
public:
  /// A new parameter on its own implementation: two-point defaults, empty
  /// name and description, a value set without rules, offset 0.
  PzDbBlockLinearParameter();
  ~PzDbBlockLinearParameter() override;

  // Filing: the two-point part, then (string distance name)(string
  // description)(double offset)(value set). DXF section
  // "AcDbBlockLinearParameter" with 305, 306, 140 and the value set under
  // 307, 96, 141 to 144 and 175. Readers answer the filer's status
  // (eBadDxfData without the subclass marker) and change nothing of the
  // section unless it read whole.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  // The property's name and description and the label offset: no access check.
  PzString distanceName() const;
  void setDistanceName(const PzString& name);
  PzString distanceDescription() const;
  void setDistanceDescription(const PzString& description);
  double offset() const;
  void setOffset(double offset);
  /// The legal distances.
  const PzDbBlockParamValueSet& valueSet() const;
  /// Write access; copies every rule and flag of `valueSet`.
  void setValueSet(const PzDbBlockParamValueSet& valueSet);

  /// Write access. How an action with chained actions moves the parameter:
  /// based on its start point and with a matrix that does not mirror, only
  /// the updated points move (the grips follow); otherwise as transformBy.
  /// A PzError of the move is swallowed.
  void stretch(const PzGeMatrix3d& matrix);

protected:
  explicit PzDbBlockLinearParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockLinearParameterImpl : public PzDbBlock2PtParameterImpl {
public:
  PzDbBlockLinearParameterImpl();
  ~PzDbBlockLinearParameterImpl() override;

  /// The two-point outputs, with "BaseXDelta", "BaseYDelta", "EndXDelta"
  /// and "EndYDelta" (exact case) projected onto the line from the base
  /// point to the end point while those two points differ.
  PzSmartPtr<PzResBuf> getConnectionValue(const PzString& connection) const override;
  bool hasInstanceData() const override;
  /// The two-point load, then the updated distance snapped to a legal one
  /// by moving the updated end along the line (the end point too unless
  /// `keepDefinitionValues`).
  bool loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                        bool keepDefinitionValues) override;
  /// The two-point grips on their anchors, then each linear grip of
  /// components 0 and 1 oriented away from the other point.
  /// PzError_NotThatKindOfClass for a grip of another class.
  void updateConnections() override;
  /// Takes the drags of the two linear grips: each is projected onto the
  /// line and the distance it gives is snapped; then updateConnections.
  /// PzError_NotThatKindOfClass for a grip of another class.
  bool evaluate(const PzDbEvalContext* context) override;

  /// "UpdatedDistance" and "Origin".
  void getPropertyDescription(const PzDbBlockParameter* parameter,
                              PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const override;
  /// "UpdatedDistance": the updated distance times the block transform's
  /// scale (group 40); "Origin": the definition base point (group 11).
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override;
  /// "Origin": a point (group 11) becomes the definition base point.
  /// "UpdatedDistance": a distance (group 40, not below -1e-10, a block
  /// transform of non-zero scale) is snapped and becomes the updated
  /// distance; the second item of the chain, when there is one, names the
  /// end that moves in a parameter based on its start point (0 the base,
  /// else the end). False, nothing changed, for a refused value and for a
  /// distance the parameter already has.
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override;

  /// Whether actions are chained.
  bool stretchesWhenChained() const override;
  /// See PzDbBlockLinearParameter::stretch.
  void stretchChained(const PzGeMatrix3d& matrix) override;

  PzString distanceName;
  PzString distanceDescription;
  PzStaticRxObject<PzDbBlockParamValueSet> valueSet;
  double offset = 0.0;

private:
  /// The unit vector from `from` to `to`, or the unit vector of the
  /// definition direction `definitionFrom` to `definitionTo` when the two
  /// coincide; zero when both do.
  static PzGeVector3d lineDirection(const PzGePoint3d& from, const PzGePoint3d& to,
                                    const PzGePoint3d& definitionFrom,
                                    const PzGePoint3d& definitionTo);
  /// Takes the pending drag of the linear grip of `component` (0 or 1).
  void takeGripDrag(PzDbEvalGraph* graph, PzDbBlockParameter::ParameterComponent component);
  /// Places the updated points `length` apart along the unit vector `u`,
  /// which points from the base to the end: based on the start point, the
  /// end (`movesEnd`) or the base moves and `anchor` is the point that
  /// stays; based on the midpoint, both move about `anchor`.
  void placeAlong(const PzGeVector3d& u, double length, bool movesEnd, const PzGePoint3d& anchor);
};
