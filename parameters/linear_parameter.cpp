// The linear parameter: construction and registration.
#include "parameters/linear_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockLinearParameter, L"AcDbBlockLinearParameter",
                     &PzDbBlock2PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKLINEARPARAMETER", &pzdyn::pseudoConstructor<PzDbBlockLinearParameter>)

PzDbBlockLinearParameter::PzDbBlockLinearParameter()
    : PzDbBlock2PtParameter(new PzDbBlockLinearParameterImpl) {}
PzDbBlockLinearParameter::PzDbBlockLinearParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockLinearParameter::~PzDbBlockLinearParameter() = default;

PzDbBlockLinearParameterImpl::PzDbBlockLinearParameterImpl() = default;
PzDbBlockLinearParameterImpl::~PzDbBlockLinearParameterImpl() = default;
