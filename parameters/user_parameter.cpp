// The user parameter: construction and registration.
#include "parameters/user_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockUserParameter, L"AcDbBlockUserParameter",
                     &PzDbBlock1PtParameter::desc, nullptr, 28, 1, pzdyn::ClassKind::kConcrete,
                     L"BLOCKUSERPARAMETER", &pzdyn::pseudoConstructor<PzDbBlockUserParameter>)

PzDbBlockUserParameter::PzDbBlockUserParameter()
    : PzDbBlock1PtParameter(new PzDbBlockUserParameterImpl) {}
PzDbBlockUserParameter::PzDbBlockUserParameter(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockUserParameter::~PzDbBlockUserParameter() = default;

PzDbBlockUserParameterImpl::PzDbBlockUserParameterImpl() = default;
PzDbBlockUserParameterImpl::~PzDbBlockUserParameterImpl() = default;
