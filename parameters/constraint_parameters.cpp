// The constraint parameters: construction, factories and registration.
#include "parameters/constraint_parameters.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockConstraintParameter, L"AcDbBlockConstraintParameter",
                     &PzDbBlock2PtParameter::desc, nullptr, 28, 1, pzdyn::ClassKind::kAbstract,
                     nullptr, nullptr)
PZDYN_DEFINE_MEMBERS(PzDbBlockLinearConstraintParameter, L"AcDbBlockLinearConstraintParameter",
                     &PzDbBlockConstraintParameter::desc, nullptr, 28, 1,
                     pzdyn::ClassKind::kConcrete, L"BLOCKLINEARCONSTRAINTPARAMETER",
                     &PzDbBlockLinearConstraintParameter::createInstance)
PZDYN_DEFINE_MEMBERS(PzDbBlockHorizontalConstraintParameter,
                     L"AcDbBlockHorizontalConstraintParameter",
                     &PzDbBlockLinearConstraintParameter::desc, nullptr, 28, 1,
                     pzdyn::ClassKind::kConcrete, L"BLOCKHORIZONTALCONSTRAINTPARAMETER",
                     &PzDbBlockHorizontalConstraintParameter::createInstance)
PZDYN_DEFINE_MEMBERS(PzDbBlockVerticalConstraintParameter, L"AcDbBlockVerticalConstraintParameter",
                     &PzDbBlockLinearConstraintParameter::desc, nullptr, 28, 1,
                     pzdyn::ClassKind::kConcrete, L"BLOCKVERTICALCONSTRAINTPARAMETER",
                     &PzDbBlockVerticalConstraintParameter::createInstance)
PZDYN_DEFINE_MEMBERS(PzDbBlockAlignedConstraintParameter, L"AcDbBlockAlignedConstraintParameter",
                     &PzDbBlockLinearConstraintParameter::desc, nullptr, 28, 1,
                     pzdyn::ClassKind::kConcrete, L"BLOCKALIGNEDCONSTRAINTPARAMETER",
                     &PzDbBlockAlignedConstraintParameter::createInstance)
PZDYN_DEFINE_MEMBERS(PzDbBlockAngularConstraintParameter, L"AcDbBlockAngularConstraintParameter",
                     &PzDbBlockConstraintParameter::desc, nullptr, 28, 1,
                     pzdyn::ClassKind::kConcrete, L"BLOCKANGULARCONSTRAINTPARAMETER",
                     &PzDbBlockAngularConstraintParameter::createInstance)
PZDYN_DEFINE_MEMBERS(PzDbBlockDiametricConstraintParameter,
                     L"AcDbBlockDiametricConstraintParameter", &PzDbBlockConstraintParameter::desc,
                     nullptr, 28, 1, pzdyn::ClassKind::kConcrete,
                     L"BLOCKDIAMETRICCONSTRAINTPARAMETER",
                     &PzDbBlockDiametricConstraintParameter::createInstance)
PZDYN_DEFINE_MEMBERS(PzDbBlockRadialConstraintParameter, L"AcDbBlockRadialConstraintParameter",
                     &PzDbBlockConstraintParameter::desc, nullptr, 28, 1,
                     pzdyn::ClassKind::kConcrete, L"BLOCKRADIALCONSTRAINTPARAMETER",
                     &PzDbBlockRadialConstraintParameter::createInstance)

// ---------------------------------------------------------------------------
// Implementations

PzDbBlockConstraintParameterImpl::PzDbBlockConstraintParameterImpl() = default;
PzDbBlockConstraintParameterImpl::~PzDbBlockConstraintParameterImpl() = default;

KuDbBlockLinearConstraintParameterImpl::KuDbBlockLinearConstraintParameterImpl() = default;
KuDbBlockLinearConstraintParameterImpl::~KuDbBlockLinearConstraintParameterImpl() = default;

KuDbBlockHorizontalConstraintParameterImpl::KuDbBlockHorizontalConstraintParameterImpl() = default;
KuDbBlockHorizontalConstraintParameterImpl::~KuDbBlockHorizontalConstraintParameterImpl() = default;

KuDbBlockVerticalConstraintParameterImpl::KuDbBlockVerticalConstraintParameterImpl() = default;
KuDbBlockVerticalConstraintParameterImpl::~KuDbBlockVerticalConstraintParameterImpl() = default;

PzDbBlockAngularConstraintParameterImpl::PzDbBlockAngularConstraintParameterImpl() = default;
PzDbBlockAngularConstraintParameterImpl::~PzDbBlockAngularConstraintParameterImpl() = default;

// ---------------------------------------------------------------------------
// Public classes

PzDbBlockConstraintParameter::PzDbBlockConstraintParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockConstraintParameter::~PzDbBlockConstraintParameter() = default;

PzRxObject* PzDbBlockLinearConstraintParameter::createInstance() {
  return new PzDbBlockLinearConstraintParameter(new KuDbBlockLinearConstraintParameterImpl);
}
PzDbBlockLinearConstraintParameter::PzDbBlockLinearConstraintParameter(PzDbSystemInternals* impl)
    : PzDbBlockConstraintParameter(impl) {}
PzDbBlockLinearConstraintParameter::~PzDbBlockLinearConstraintParameter() = default;

PzRxObject* PzDbBlockHorizontalConstraintParameter::createInstance() {
  return new PzDbBlockHorizontalConstraintParameter(new KuDbBlockHorizontalConstraintParameterImpl);
}
PzDbBlockHorizontalConstraintParameter::PzDbBlockHorizontalConstraintParameter(
    PzDbSystemInternals* impl)
    : PzDbBlockLinearConstraintParameter(impl) {}
PzDbBlockHorizontalConstraintParameter::~PzDbBlockHorizontalConstraintParameter() = default;

PzRxObject* PzDbBlockVerticalConstraintParameter::createInstance() {
  return new PzDbBlockVerticalConstraintParameter(new KuDbBlockVerticalConstraintParameterImpl);
}
PzDbBlockVerticalConstraintParameter::PzDbBlockVerticalConstraintParameter(
    PzDbSystemInternals* impl)
    : PzDbBlockLinearConstraintParameter(impl) {}
PzDbBlockVerticalConstraintParameter::~PzDbBlockVerticalConstraintParameter() = default;

PzRxObject* PzDbBlockAlignedConstraintParameter::createInstance() {
  return new PzDbBlockAlignedConstraintParameter(new KuDbBlockLinearConstraintParameterImpl);
}
PzDbBlockAlignedConstraintParameter::PzDbBlockAlignedConstraintParameter(PzDbSystemInternals* impl)
    : PzDbBlockLinearConstraintParameter(impl) {}
PzDbBlockAlignedConstraintParameter::~PzDbBlockAlignedConstraintParameter() = default;

PzRxObject* PzDbBlockAngularConstraintParameter::createInstance() {
  return new PzDbBlockAngularConstraintParameter(new PzDbBlockAngularConstraintParameterImpl);
}
PzDbBlockAngularConstraintParameter::PzDbBlockAngularConstraintParameter(PzDbSystemInternals* impl)
    : PzDbBlockConstraintParameter(impl) {}
PzDbBlockAngularConstraintParameter::~PzDbBlockAngularConstraintParameter() = default;

PzRxObject* PzDbBlockDiametricConstraintParameter::createInstance() {
  return new PzDbBlockDiametricConstraintParameter(new KuDbBlockLinearConstraintParameterImpl);
}
PzDbBlockDiametricConstraintParameter::PzDbBlockDiametricConstraintParameter(
    PzDbSystemInternals* impl)
    : PzDbBlockConstraintParameter(impl) {}
PzDbBlockDiametricConstraintParameter::~PzDbBlockDiametricConstraintParameter() = default;

PzRxObject* PzDbBlockRadialConstraintParameter::createInstance() {
  return new PzDbBlockRadialConstraintParameter(new KuDbBlockLinearConstraintParameterImpl);
}
PzDbBlockRadialConstraintParameter::PzDbBlockRadialConstraintParameter(PzDbSystemInternals* impl)
    : PzDbBlockConstraintParameter(impl) {}
PzDbBlockRadialConstraintParameter::~PzDbBlockRadialConstraintParameter() = default;
