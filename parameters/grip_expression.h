// The grip location expression: a small graph node that records which
// parameter output gives one coordinate of a grip's location. A parameter
// that builds an XY grip makes two, one reading its "UpdatedX" and one its
// "UpdatedY". It is an expression, not a block element; its implementation
// adds one connection record, the input "DeltaX", to the expression
// implementation.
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

protected:
  explicit PzDbBlockGripExpr(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockGripExprImpl : public KuDbConnectionPointsImpl<1, PzDbImpEvalExpr> {
public:
  /// The one input: "DeltaX", a real.
  static const pzdyn::ConnectionPointInfo kConnections[1];

  PzDbBlockGripExprImpl();
  ~PzDbBlockGripExprImpl() override;
};
