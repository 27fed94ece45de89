// The point parameter: construction and registration.
#include "parameters/point_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockPointParameter, L"AcDbBlockPointParameter",
                     &PzDbBlock1PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKPOINTPARAMETER", &pzdyn::pseudoConstructor<PzDbBlockPointParameter>)

PzDbBlockPointParameter::PzDbBlockPointParameter()
    : PzDbBlock1PtParameter(new PzDbBlockPointParameterImpl) {}
PzDbBlockPointParameter::PzDbBlockPointParameter(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockPointParameter::~PzDbBlockPointParameter() = default;

PzDbBlockPointParameterImpl::PzDbBlockPointParameterImpl() = default;
PzDbBlockPointParameterImpl::~PzDbBlockPointParameterImpl() = default;
