// The base point parameter: construction and registration.
#include "parameters/base_point_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockBasepointParameter, L"AcDbBlockBasepointParameter",
                     &PzDbBlock1PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKBASEPOINTPARAMETER",
                     &pzdyn::pseudoConstructor<PzDbBlockBasepointParameter>)

PzDbBlockBasepointParameter::PzDbBlockBasepointParameter()
    : PzDbBlock1PtParameter(new PzDbBlockBasepointParameterImpl) {}
PzDbBlockBasepointParameter::PzDbBlockBasepointParameter(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockBasepointParameter::~PzDbBlockBasepointParameter() = default;

PzDbBlockBasepointParameterImpl::PzDbBlockBasepointParameterImpl() = default;
PzDbBlockBasepointParameterImpl::~PzDbBlockBasepointParameterImpl() = default;
