// The polar parameter: construction and registration.
#include "parameters/polar_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockPolarParameter, L"AcDbBlockPolarParameter",
                     &PzDbBlock2PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKPOLARPARAMETER", &pzdyn::pseudoConstructor<PzDbBlockPolarParameter>)

PzDbBlockPolarParameter::PzDbBlockPolarParameter()
    : PzDbBlock2PtParameter(new PzDbBlockPolarParameterImpl) {}
PzDbBlockPolarParameter::PzDbBlockPolarParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockPolarParameter::~PzDbBlockPolarParameter() = default;

PzDbBlockPolarParameterImpl::PzDbBlockPolarParameterImpl() = default;
PzDbBlockPolarParameterImpl::~PzDbBlockPolarParameterImpl() = default;
