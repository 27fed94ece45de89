// The two-point parameter base: PzDbBlock2PtParameter is the abstract base
// of every parameter defined by a base point and an end point (linear,
// polar, XY, rotation, alignment, flip and the constraint parameters). Its
// implementation keeps three versions of both points (as drawn, committed,
// being computed), the plane normal, where the fixed point lies, one grip
// node id per grip component and four property connection records. The
// base publishes the outputs actions read (points, coordinates, distances,
// angles about the normal, deltas, scales), keeps each grip on the point of
// its component, files its data and commits the updated points when an
// evaluation ends; properties, value sets and evaluation belong to the
// subclasses.
#pragma once

#include "framework/block_action.h"
#include "framework/block_grip.h"
#include "framework/block_parameter.h"
#include "pzbase/geometry.h"

#include <array>
#include <cstdint>

class PzDbBlock2PtParameterImpl;

class PZDYN_API PzDbBlock2PtParameter : public PzDbBlockParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlock2PtParameter)
public:
  /// Which point stays when the parameter changes: the base point, or the
  /// midpoint with both points moving symmetrically.
  enum ParameterBaseLocation : std::int16_t { kStartPoint = 0, kMidPoint = 1 };

  ~PzDbBlock2PtParameter() override;

  // Filing: the parameter part, then (point definition base)(point
  // definition end)(four property infos)(four int32 grip ids)(int16 base
  // location) and, for every filer but the drawing-file filer, (updated
  // base)(base)(updated end)(end)(vector normal). A drawing-file read puts
  // the current and updated points at the definition points and keeps the
  // normal. DXF section "AcDbBlock2PtParameter" with 1010, 1011, (170 4)
  // and four 91, the property infos as (171 + i, 92 + i, 301 + i) and 177;
  // a DXF read puts the points at the definition points. Readers answer the
  // filer's status (eBadDxfData without the subclass marker and for a grip
  // count of 0) and change nothing unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Commits the evaluation through the implementation's graphEvalEnd; a
  /// PzError it raises is swallowed.
  void graphEvalEnd(bool activatedFrom) override;

  /// Read access; appends the four grip ids in component order (0 for an
  /// empty slot). A host error while appending ends the list there.
  void getGripNodes(PzArray<unsigned>& nodeIds) const override;
  /// Write access; id i becomes the grip of component i for the first four
  /// ids of the list. Slots past a shorter list keep their ids; ids past
  /// the fourth are ignored.
  virtual void setGripNodes(const PzArray<unsigned>& nodeIds);
  /// Write access. Index 0 to 3 replaces that property info (node ids and
  /// source names, PropertyInfo::copyFrom); other indexes do nothing.
  virtual void setPropertyInfo(const PropertyInfo& info, const int& index);

  // The points and the base location. Getters make no access check;
  // setters check write access, except setBaseLocation.
  PzGePoint3d definitionBasePoint() const;
  void setDefinitionBasePoint(const PzGePoint3d& point);
  PzGePoint3d definitionEndPoint() const;
  void setDefinitionEndPoint(const PzGePoint3d& point);
  PzGePoint3d basePoint() const;
  void setBasePoint(const PzGePoint3d& point);
  PzGePoint3d endPoint() const;
  void setEndPoint(const PzGePoint3d& point);
  PzGePoint3d updatedBasePoint() const;
  void setUpdatedBasePoint(const PzGePoint3d& point);
  PzGePoint3d updatedEndPoint() const;
  void setUpdatedEndPoint(const PzGePoint3d& point);
  ParameterBaseLocation baseLocation() const;
  void setBaseLocation(ParameterBaseLocation location);
  /// The plane normal angles are measured about.
  PzGeVector3d normal() const;

  // Distance between the two points of each version, and the angle from the
  // X axis to (end - base) about the normal, in [0, 2π).
  double definitionDistance() const;
  double distance() const;
  double updatedDistance() const;
  double definitionAngle() const;
  double angle() const;
  double updatedAngle() const;

  /// The grip of `component` (kBaseComponent to kEndXBaseYComponent) in the
  /// graph that holds the parameter, opened in `mode`; null for another
  /// component, an empty slot, a node the graph does not hold, a node that
  /// is not a grip and on a host error. Never throws.
  PzSmartPtr<PzDbBlockGrip> getAssociatedGrip(ParameterComponent component,
                                              PzDb::OpenMode mode) const;
  /// Whether `action` reads, from this parameter's node, one of the outputs
  /// that belong to `component` (names compared with exact case). False for
  /// a null action, for kNoComponent and on a host error.
  bool parameterComponentHasAction(ParameterComponent component,
                                   const PzDbBlockAction* action) const;

protected:
  /// Wraps the implementation the concrete parameter created; this object owns it.
  explicit PzDbBlock2PtParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlock2PtParameterImpl : public PzDbBlockParameterImpl {
public:
  /// Grip slots, indexed by the components kBaseComponent to
  /// kEndXBaseYComponent; kNoComponent never has one.
  static constexpr int kGripSlots = 4;
  static constexpr int kPropertyInfos = 4;

  PzDbBlock2PtParameterImpl();
  ~PzDbBlock2PtParameterImpl() override;

  /// The 29 outputs, from "Base" to "Origin".
  void getConnectionNames(PzArray<PzString>& names) const override;
  /// Points as group 10, numbers as group 40, names matched case-blind; the
  /// unlisted "SCALEBASEX" and "SCALEBASEY" give the scale base (see
  /// scaleBase). Null for other names.
  PzSmartPtr<PzResBuf> getConnectionValue(const PzString& connection) const override;
  /// The updated base point (stretch point 0), then the updated end point (1).
  void getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  /// No indexes: nothing. Two: both updated points move, and the current
  /// ones too unless actions are chained. Any other count: the first index
  /// picks the updated end point (non-zero) or the updated base point (0).
  /// The grips follow.
  void moveStretchPointsAt(const PzArray<int>& indices, const PzGeVector3d& offset) override;
  /// After the header: (10 base)(10 end)(10 origin - normal). The points
  /// become the updated points and, unless `keepDefinitionValues`, the
  /// current ones; the normal is the origin less the third point. False,
  /// nothing changed, without the header or any of the three point items.
  bool loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                        bool keepDefinitionValues) override;
  /// The header, then (10 updated base)(10 updated end)(10 origin - normal).
  PzSmartPtr<PzResBuf> saveInstanceData(const PzDbBlockElement* element) const override;
  /// Moves the grip of each filled slot onto its component's anchor (see
  /// anchorOf and moveGripToAnchor); a grip that cannot be reached stays
  /// where it was and the others still move.
  void updateConnections() override;
  /// Transforms the updated points, and the current ones too unless actions
  /// are chained; a mirroring matrix (negative determinant) negates the
  /// normal. The grips follow. eOk.
  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  /// Whether an updated point differs from its current point (PzGeContext::gTol).
  bool hasPendingChange() const override;
  /// The four points, the normal and the current and updated angles.
  std::optional<pzdyn::TwoPointGeometry> twoPointGeometry() const override;
  /// The first component whose grip slot holds `gripNodeId` (an empty slot
  /// holds 0), else kNoComponent.
  PzDbBlockParameter::ParameterComponent getComponentForGrip(unsigned gripNodeId) const override;
  /// The definition base point b or end point e, or a mix of them:
  /// kBaseComponent b, kEndComponent e, kBaseXEndYComponent (b.x, e.y, b.z),
  /// kEndXBaseYComponent (e.x, b.y, b.z); the origin for any other component.
  PzGePoint3d
  definitionPointForGrip(PzDbBlockParameter::ParameterComponent component) const override;

  /// The plane normal.
  std::optional<PzGeVector3d> planeNormal() const override;

  /// Commits the evaluation: base and end take the updated points.
  virtual void graphEvalEnd(bool activatedFrom);

  /// Where the grip of `component` stands: the mix of definitionPointForGrip
  /// taken from the updated points.
  PzGePoint3d anchorOf(PzDbBlockParameter::ParameterComponent component) const;
  /// The point a scale about the parameter keeps in place: the updated
  /// midpoint with kMidPoint; otherwise the updated base point while it
  /// stands where the base point stands, else the updated end point.
  PzGePoint3d scaleBase() const;

  PzGePoint3d definitionBasePoint;
  PzGePoint3d definitionEndPoint;
  std::array<unsigned, kGripSlots> gripIds{}; // 0: no grip in that slot
  std::array<PzDbBlockParameter::PropertyInfo, kPropertyInfos> propertyInfos;
  PzDbBlock2PtParameter::ParameterBaseLocation baseLocation = PzDbBlock2PtParameter::kStartPoint;
  PzGePoint3d basePoint;
  PzGePoint3d endPoint;
  PzGePoint3d updatedBasePoint;
  PzGePoint3d updatedEndPoint;
  PzGeVector3d normal = PzGeVector3d::kZAxis;
};
