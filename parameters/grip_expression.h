// The grip location expression: a small graph node that records which
// parameter output gives one coordinate of a grip's location. A parameter
// that builds an XY grip makes two, one reading its "UpdatedX" and one its
// "UpdatedY". It is an expression, not a block element, and it files no
// expression part: its data are the host object's followed by its one
// connection. Its implementation adds that connection record, the input
// "DeltaX", to the expression implementation; the connection operations
// live on the implementation only.
#pragma once

#include "framework/connection_points.h"
#include "framework/eval_expr.h"

class PZDYN_API PzDbBlockGripExpr : public PzDbEvalExpr {
  PZDYN_DECLARE_MEMBERS(PzDbBlockGripExpr)
public:
  /// A new expression on its own implementation: expression defaults, the
  /// "DeltaX" record unconnected, an empty value.
  PzDbBlockGripExpr();
  ~PzDbBlockGripExpr() override;

  /// Read access. Index 0 copies the connection record (node id, source
  /// name, own name, data type) into `point`; any other index leaves it.
  virtual void getMessage(PzDbConnectionPoint& point, const int& index) const;
  /// Write access. Index 0 replaces the connection record with `point`, its
  /// own name and data type included; any other index does nothing.
  virtual void setMessage(const PzDbConnectionPoint& point, const int& index);

  // Filing: the host object's part, then (int32 node id)(source name) of
  // the connection; no expression part. DXF section "AcDbBlockGripExpr"
  // with 91 and 300 in any order; the first other item is left for the
  // caller. Readers answer the filer's status (eBadDxfData without the
  // subclass marker) and keep the record unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockGripExpr(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockGripExprImpl : public KuDbConnectionPointsImpl<1, PzDbImpEvalExpr> {
public:
  /// The one input: "DeltaX", a real.
  static const pzdyn::ConnectionPointInfo kConnections[1];

  PzDbBlockGripExprImpl();
  ~PzDbBlockGripExprImpl() override;

  /// The copy of `source` its filing makes, and the node id it holds in its
  /// graph: the data carry none, and a copy made for a working graph stands
  /// in the same record of the copied table.
  Pzen::ErrorStatus copyFrom(const PzDbObject* source) override;
};
