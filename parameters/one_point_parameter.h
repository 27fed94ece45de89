// The one-point parameter base: PzDbBlock1PtParameter is the abstract base
// of every parameter anchored at one point of the block (point, base point,
// lookup, visibility and user parameters, the properties table). Its
// implementation keeps three versions of the point (as drawn, as committed
// by the last evaluation, as being computed), the node id of the one grip
// and the connection records of the X and Y coordinate properties. The base
// publishes the point's outputs, keeps its grip on the updated point, files
// the point data and commits the updated point when an evaluation ends;
// properties and evaluation belong to the subclasses.
#pragma once

#include "framework/block_grip.h"
#include "framework/block_parameter.h"
#include "pzbase/geometry.h"

class PzDbBlock1PtParameterImpl;

class PZDYN_API PzDbBlock1PtParameter : public PzDbBlockParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlock1PtParameter)
public:
  ~PzDbBlock1PtParameter() override;

  // Filing: the parameter part, then (point definition)(X, Y property
  // infos)(int32 grip id) and, for every filer but the drawing-file filer,
  // (point updated)(point current). A drawing-file read puts both at the
  // definition point. DXF section "AcDbBlock1PtParameter" with 1010, 93 and
  // the property infos as (170, 91, 301) and (171, 92, 302); a DXF read puts
  // both points at the definition point. Readers answer the filer's status
  // (eBadDxfData without the subclass marker) and change nothing unless the
  // whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Commits the evaluation: the current point takes the updated point.
  void graphEvalEnd(bool activatedFrom) override;

  /// Read access; the grip's node id, 0 when the parameter has no grip.
  virtual unsigned getGripId() const;
  /// Write access.
  virtual void setGripId(unsigned gripId);
  /// Write access. Index 0 replaces the X record, 1 the Y record (node ids
  /// and source names, PropertyInfo::copyFrom); other indexes do nothing.
  virtual void setPropertyInfo(const PropertyInfo& info, const int& index);

  // The three points: read access for the getters, write access for the setters.
  PzGePoint3d definitionPoint() const;
  void setDefinitionPoint(const PzGePoint3d& point);
  PzGePoint3d point() const;
  void setPoint(const PzGePoint3d& point);
  PzGePoint3d updatedPoint() const;
  void setUpdatedPoint(const PzGePoint3d& point);

  /// The parameter's grip in the graph that holds the parameter, opened in
  /// `mode`; null without a grip id, outside a graph, for a node the graph
  /// does not hold and for a node that is not a grip. Never throws.
  PzSmartPtr<PzDbBlockGrip> getAssociatedGrip(PzDb::OpenMode mode) const;

protected:
  /// Wraps the implementation the concrete parameter created; this object owns it.
  explicit PzDbBlock1PtParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlock1PtParameterImpl : public PzDbBlockParameterImpl {
public:
  PzDbBlock1PtParameterImpl();
  ~PzDbBlock1PtParameterImpl() override;

  /// "X", "Y", "UpdatedX", "UpdatedY", "XDelta", "YDelta".
  void getConnectionNames(PzArray<PzString>& names) const override;
  /// A real (40) for each listed name, matched case-blind; null for others.
  PzSmartPtr<PzResBuf> getConnectionValue(const PzString& connection) const override;
  /// The updated point (stretch point 0).
  void getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  /// Translates the parameter by `offset` (transformBy), whatever the indexes.
  void moveStretchPointsAt(const PzArray<int>& indices, const PzGeVector3d& offset) override;
  /// After the header: (10 point). The point becomes the updated point and,
  /// unless `keepDefinitionValues`, the current point. False, nothing
  /// changed, without the header or the point item.
  bool loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                        bool keepDefinitionValues) override;
  /// The header, then (10 updated point).
  PzSmartPtr<PzResBuf> saveInstanceData(const PzDbBlockElement* element) const override;
  /// Moves the grip onto the updated point (see moveGripToAnchor); a grip
  /// that cannot be reached stays where it was.
  void updateConnections() override;
  /// Transforms the updated point, and the current point too unless actions
  /// are chained; the grip follows. eOk.
  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  /// Whether the updated point differs from the current point (PzGeContext::gTol).
  bool hasPendingChange() const override;
  /// kBaseComponent for the grip id (0 included), else kNoComponent.
  PzDbBlockParameter::ParameterComponent getComponentForGrip(unsigned gripNodeId) const override;
  /// The definition point, whatever the component: the one point every grip
  /// of the parameter stands for.
  PzGePoint3d
  definitionPointForGrip(PzDbBlockParameter::ParameterComponent component) const override;

  PzGePoint3d definitionPoint;
  unsigned gripId = 0; // 0: no grip
  PzDbBlockParameter::PropertyInfo xPropertyInfo;
  PzDbBlockParameter::PropertyInfo yPropertyInfo;
  PzGePoint3d point;
  PzGePoint3d updatedPoint;
};
