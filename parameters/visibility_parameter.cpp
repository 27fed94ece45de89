// The visibility parameter and its grip: construction, registration, the
// grip's membership of every visibility state and its DXF data.
#include "parameters/visibility_parameter.h"

#include "parameters/grips.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockVisibilityParameter, L"AcDbBlockVisibilityParameter",
                     &PzDbBlock1PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKVISIBILITYPARAMETER",
                     &pzdyn::pseudoConstructor<PzDbBlockVisibilityParameter>)
PZDYN_DEFINE_MEMBERS(PzDbBlockVisibilityGrip, L"AcDbBlockVisibilityGrip", &PzDbBlockGrip::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKVISIBILITYGRIP",
                     &pzdyn::pseudoConstructor<PzDbBlockVisibilityGrip>)

PzDbBlockVisibilityParameter::PzDbBlockVisibilityParameter()
    : PzDbBlock1PtParameter(new PzDbBlockVisibilityParameterImpl) {}
PzDbBlockVisibilityParameter::PzDbBlockVisibilityParameter(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockVisibilityParameter::~PzDbBlockVisibilityParameter() = default;

PzDbBlockVisibilityParameterImpl::PzDbBlockVisibilityParameterImpl() = default;
PzDbBlockVisibilityParameterImpl::~PzDbBlockVisibilityParameterImpl() = default;

PzDbBlockVisibilityGrip::PzDbBlockVisibilityGrip() : PzDbBlockGrip(new PzDbBlockGripImpl) {}
PzDbBlockVisibilityGrip::PzDbBlockVisibilityGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockVisibilityGrip::~PzDbBlockVisibilityGrip() = default;

void PzDbBlockVisibilityGrip::setMemberOfCurrentVisibilitySet(bool) {}

Pzen::ErrorStatus PzDbBlockVisibilityGrip::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::dxfInPlainGrip(this, filer, classRow().registeredName);
}

Pzen::ErrorStatus PzDbBlockVisibilityGrip::dxfOutFields(PzDbDxfFiler* filer) const {
  return pzdyn::dxfOutPlainGrip(this, filer, classRow().registeredName);
}
