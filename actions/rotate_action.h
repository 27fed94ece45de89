// The rotate action: rotates its selection about its base point by the
// angle of a connected rotation parameter, around that parameter's plane
// normal. Its implementation adds the record "DeltaRotation" to the
// base-point base. The action knows the rotation parameter by its
// registered class: the parameters' family lies outside the actions' reach.
#pragma once

#include "actions/action_bases.h"

class PZDYN_API PzDbBlockRotateAction : public PzDbBlockActionWithBasePt {
  PZDYN_DECLARE_MEMBERS(PzDbBlockRotateAction)
public:
  /// A new action on its own implementation: base-point defaults, the
  /// "DeltaRotation" record unconnected.
  PzDbBlockRotateAction();
  ~PzDbBlockRotateAction() override;

  // Filing: the base-point part, then (int32 node id)(string source name)
  // of "DeltaRotation". DXF section "AcDbBlockRotationAction" with 94 and
  // 303, read in any order. Readers answer the filer's status (eBadDxfData
  // without that subclass marker) and change nothing unless the whole
  // section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Read access. Copies all four fields of record `index` (0 "BaseX", 1
  /// "BaseY", 2 "DeltaRotation") into `record`; any other index, negative
  /// ones included, leaves it unchanged.
  void getConnections(PzDbConnectionPoint& record, const int& index) const override;
  /// Write access (PzError(eNotOpenForWrite) otherwise). Stores all four
  /// fields of `record`, its own name and data type included, into record
  /// `index` (numbered as for getConnections); any other index is ignored.
  void setConnections(const PzDbConnectionPoint& record, const int& index) override;
  /// {0, ..., 2}: a parameter read through any record, the base point's
  /// included, drives the action.
  PzArray<int> drivingConnectionIndexes() const override;

protected:
  explicit PzDbBlockRotateAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockRotateActionImpl : public PzDbBlockActionWithBasePtImpl {
public:
  /// The rotation input: "DeltaRotation", a real.
  static const pzdyn::ConnectionPointInfo kRotationConnections[1];

  PzDbBlockRotateActionImpl();
  ~PzDbBlockRotateActionImpl() override;

  /// False.
  bool historyRequired() const override;
  /// True: the updated base point is kept per reference.
  bool hasInstanceData() const override;
  /// Updates the base point, then rotates the selection about it by the
  /// angle (radians) "DeltaRotation" reads, around the rotation parameter's
  /// plane normal. True at once for an empty selection; false, nothing
  /// moved, for an unconnected record, a node the graph does not hold, a
  /// value that is no finite number and a zero-length normal; else what the
  /// selection transform answers. PzError_NotThatKindOfClass for a
  /// connected node that is no rotation parameter.
  bool evaluate(const PzDbEvalContext* context) override;

  PzDbConnectionPoint rotationConnection;
};
