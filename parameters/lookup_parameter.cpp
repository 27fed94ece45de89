// The lookup parameter and its grip: construction and registration.
#include "parameters/lookup_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockLookUpParameter, L"AcDbBlockLookupParameter",
                     &PzDbBlock1PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKLOOKUPPARAMETER", &pzdyn::pseudoConstructor<PzDbBlockLookUpParameter>)
PZDYN_DEFINE_MEMBERS(PzDbBlockLookupGrip, L"AcDbBlockLookupGrip", &PzDbBlockGrip::desc, nullptr, 25,
                     55, pzdyn::ClassKind::kConcrete, L"BLOCKLOOKUPGRIP",
                     &pzdyn::pseudoConstructor<PzDbBlockLookupGrip>)

PzDbBlockLookUpParameter::PzDbBlockLookUpParameter()
    : PzDbBlock1PtParameter(new PzDbBlockLookUpParameterImpl) {}
PzDbBlockLookUpParameter::PzDbBlockLookUpParameter(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockLookUpParameter::~PzDbBlockLookUpParameter() = default;

PzDbBlockLookUpParameterImpl::PzDbBlockLookUpParameterImpl() = default;
PzDbBlockLookUpParameterImpl::~PzDbBlockLookUpParameterImpl() = default;

PzDbBlockLookupGrip::PzDbBlockLookupGrip() : PzDbBlockGrip(new PzDbBlockGripImpl) {}
PzDbBlockLookupGrip::PzDbBlockLookupGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockLookupGrip::~PzDbBlockLookupGrip() = default;
