// The rotation parameter: construction and registration.
#include "parameters/rotation_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockRotationParameter, L"AcDbBlockRotationParameter",
                     &PzDbBlock2PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKROTATIONPARAMETER",
                     &pzdyn::pseudoConstructor<PzDbBlockRotationParameter>)

PzDbBlockRotationParameter::PzDbBlockRotationParameter()
    : PzDbBlock2PtParameter(new PzDbBlockRotationParameterImpl) {}
PzDbBlockRotationParameter::PzDbBlockRotationParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockRotationParameter::~PzDbBlockRotationParameter() = default;

PzDbBlockRotationParameterImpl::PzDbBlockRotationParameterImpl() = default;
PzDbBlockRotationParameterImpl::~PzDbBlockRotationParameterImpl() = default;
