// The lookup parameter and its grip: construction and registration.
#include "parameters/lookup_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockLookUpParameter, L"AcDbBlockLookupParameter",
                     &PzDbBlock1PtParameter::desc, nullptr, 25, 55, PzDynClassKind::kConcrete,
                     L"BLOCKLOOKUPPARAMETER", &pzdynPseudoConstructor<PzDbBlockLookUpParameter>)
PZDYN_DEFINE_MEMBERS(PzDbBlockLookupGrip, L"AcDbBlockLookupGrip", &PzDbBlockGrip::desc, nullptr, 25,
                     55, PzDynClassKind::kConcrete, L"BLOCKLOOKUPGRIP",
                     &pzdynPseudoConstructor<PzDbBlockLookupGrip>)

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
