// The flip parameter and its grip: construction and registration.
#include "parameters/flip_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockFlipParameter, L"AcDbBlockFlipParameter",
                     &PzDbBlock2PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKFLIPPARAMETER", &pzdyn::pseudoConstructor<PzDbBlockFlipParameter>)
PZDYN_DEFINE_MEMBERS(PzDbBlockFlipGrip, L"AcDbBlockFlipGrip", &PzDbBlockGrip::desc, nullptr, 25, 55,
                     pzdyn::ClassKind::kConcrete, L"BLOCKFLIPGRIP",
                     &pzdyn::pseudoConstructor<PzDbBlockFlipGrip>)

const pzdyn::ConnectionPointInfo PzDbBlockFlipParameterImpl::kConnections[1] = {
    {L"Flip", PzDb::kDwgInt16}};

PzDbBlockFlipParameter::PzDbBlockFlipParameter()
    : PzDbBlock2PtParameter(new PzDbBlockFlipParameterImpl) {}
PzDbBlockFlipParameter::PzDbBlockFlipParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockFlipParameter::~PzDbBlockFlipParameter() = default;

PzDbBlockFlipParameterImpl::PzDbBlockFlipParameterImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockFlipParameterImpl::~PzDbBlockFlipParameterImpl() = default;

PzDbBlockFlipGrip::PzDbBlockFlipGrip() : PzDbBlockGrip(new PzDbBlockFlipGripImpl) {}
PzDbBlockFlipGrip::PzDbBlockFlipGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockFlipGrip::~PzDbBlockFlipGrip() = default;

PzDbBlockFlipGripImpl::PzDbBlockFlipGripImpl() = default;
PzDbBlockFlipGripImpl::~PzDbBlockFlipGripImpl() = default;
