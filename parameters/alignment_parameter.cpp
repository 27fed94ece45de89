// The alignment parameter: construction and registration.
#include "parameters/alignment_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockAlignmentParameter, L"AcDbBlockAlignmentParameter",
                     &PzDbBlock2PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKALIGNMENTPARAMETER",
                     &pzdyn::pseudoConstructor<PzDbBlockAlignmentParameter>)

PzDbBlockAlignmentParameter::PzDbBlockAlignmentParameter()
    : PzDbBlock2PtParameter(new PzDbBlockAlignmentParameterImpl) {}
PzDbBlockAlignmentParameter::PzDbBlockAlignmentParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockAlignmentParameter::~PzDbBlockAlignmentParameter() = default;

PzDbBlockAlignmentParameterImpl::PzDbBlockAlignmentParameterImpl() = default;
PzDbBlockAlignmentParameterImpl::~PzDbBlockAlignmentParameterImpl() = default;
