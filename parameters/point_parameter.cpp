// The point parameter: construction and registration.
#include "parameters/point_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockPointParameter, L"AcDbBlockPointParameter",
                     &PzDbBlock1PtParameter::desc, nullptr, 25, 55, PzDynClassKind::kConcrete,
                     L"BLOCKPOINTPARAMETER", &pzdynPseudoConstructor<PzDbBlockPointParameter>)

PzDbBlockPointParameter::PzDbBlockPointParameter()
    : PzDbBlock1PtParameter(new PzDbBlockPointParameterImpl) {}
PzDbBlockPointParameter::PzDbBlockPointParameter(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockPointParameter::~PzDbBlockPointParameter() = default;

PzDbBlockPointParameterImpl::PzDbBlockPointParameterImpl() = default;
PzDbBlockPointParameterImpl::~PzDbBlockPointParameterImpl() = default;
