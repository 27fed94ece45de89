// The constraint parameters: two-point parameters that stand for a
// dimensional constraint of the block, a distance (linear, horizontal,
// vertical, aligned, diametric, radial) or an angle (angular) between the
// parameter's two points. This unit holds the abstract base, which keeps
// the id of the constraint object, the seven concrete classes and their
// implementations: the distance constraints add a value set, a description
// and a label offset, the angular one those and two auxiliary points and a
// flag. Each concrete class is made by its createInstance, which builds the
// public object on a new implementation.
#pragma once

#include "framework/value_set.h"
#include "parameters/two_point_parameter.h"

class PZDYN_API PzDbBlockConstraintParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockConstraintParameter)
public:
  ~PzDbBlockConstraintParameter() override;

protected:
  /// Wraps the implementation the concrete parameter created; this object owns it.
  explicit PzDbBlockConstraintParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockConstraintParameterImpl : public PzDbBlock2PtParameterImpl {
public:
  PzDbBlockConstraintParameterImpl();
  ~PzDbBlockConstraintParameterImpl() override;

  PzDbObjectId constraintId; // soft pointer; stored and filed, never opened
};

/// The implementation of the linear, aligned, diametric and radial
/// constraint parameters, and the base of the horizontal and vertical ones.
class PZDYN_API KuDbBlockLinearConstraintParameterImpl : public PzDbBlockConstraintParameterImpl {
public:
  KuDbBlockLinearConstraintParameterImpl();
  ~KuDbBlockLinearConstraintParameterImpl() override;

  PzStaticRxObject<PzDbBlockParamValueSet> valueSet;
  PzString description;
  double offset = 0.0;
};

class PZDYN_API KuDbBlockHorizontalConstraintParameterImpl
    : public KuDbBlockLinearConstraintParameterImpl {
public:
  KuDbBlockHorizontalConstraintParameterImpl();
  ~KuDbBlockHorizontalConstraintParameterImpl() override;
};

class PZDYN_API KuDbBlockVerticalConstraintParameterImpl
    : public KuDbBlockLinearConstraintParameterImpl {
public:
  KuDbBlockVerticalConstraintParameterImpl();
  ~KuDbBlockVerticalConstraintParameterImpl() override;
};

class PZDYN_API PzDbBlockAngularConstraintParameterImpl : public PzDbBlockConstraintParameterImpl {
public:
  PzDbBlockAngularConstraintParameterImpl();
  ~PzDbBlockAngularConstraintParameterImpl() override;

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

protected:
  explicit PzDbBlockRadialConstraintParameter(PzDbSystemInternals* impl);
};
