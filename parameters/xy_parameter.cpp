// The XY parameter: construction and registration.
#include "parameters/xy_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockXYParameter, L"AcDbBlockXYParameter", &PzDbBlock2PtParameter::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKXYPARAMETER",
                     &pzdyn::pseudoConstructor<PzDbBlockXYParameter>)

PzDbBlockXYParameter::PzDbBlockXYParameter()
    : PzDbBlock2PtParameter(new PzDbBlockXYParameterImpl) {}
PzDbBlockXYParameter::PzDbBlockXYParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockXYParameter::~PzDbBlockXYParameter() = default;

PzDbBlockXYParameterImpl::PzDbBlockXYParameterImpl() = default;
PzDbBlockXYParameterImpl::~PzDbBlockXYParameterImpl() = default;
