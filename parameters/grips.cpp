// The simple grips: construction and registration.
#include "parameters/grips.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockXYGrip, L"AcDbBlockXYGrip", &PzDbBlockGrip::desc, nullptr, 25, 55,
                     PzDynClassKind::kConcrete, L"BLOCKXYGRIP",
                     &pzdynPseudoConstructor<PzDbBlockXYGrip>)
PZDYN_DEFINE_MEMBERS(PzDbBlockLinearGrip, L"AcDbBlockLinearGrip", &PzDbBlockGrip::desc, nullptr, 25,
                     55, PzDynClassKind::kConcrete, L"BLOCKLINEARGRIP",
                     &pzdynPseudoConstructor<PzDbBlockLinearGrip>)
PZDYN_DEFINE_MEMBERS(PzDbBlockPolarGrip, L"AcDbBlockPolarGrip", &PzDbBlockGrip::desc, nullptr, 25,
                     55, PzDynClassKind::kConcrete, L"BLOCKPOLARGRIP",
                     &pzdynPseudoConstructor<PzDbBlockPolarGrip>)
PZDYN_DEFINE_MEMBERS(PzDbBlockRotationGrip, L"AcDbBlockRotationGrip", &PzDbBlockGrip::desc, nullptr,
                     25, 55, PzDynClassKind::kConcrete, L"BLOCKROTATIONGRIP",
                     &pzdynPseudoConstructor<PzDbBlockRotationGrip>)
PZDYN_DEFINE_MEMBERS(PzDbBlockAlignmentGrip, L"AcDbBlockAlignmentGrip", &PzDbBlockGrip::desc,
                     nullptr, 25, 55, PzDynClassKind::kConcrete, L"BLOCKALIGNMENTGRIP",
                     &pzdynPseudoConstructor<PzDbBlockAlignmentGrip>)

PzDbBlockXYGrip::PzDbBlockXYGrip() : PzDbBlockGrip(new PzDbBlockGripImpl) {}
PzDbBlockXYGrip::PzDbBlockXYGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockXYGrip::~PzDbBlockXYGrip() = default;

PzDbBlockPolarGrip::PzDbBlockPolarGrip() : PzDbBlockGrip(new PzDbBlockGripImpl) {}
PzDbBlockPolarGrip::PzDbBlockPolarGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockPolarGrip::~PzDbBlockPolarGrip() = default;

PzDbBlockRotationGrip::PzDbBlockRotationGrip() : PzDbBlockGrip(new PzDbBlockGripImpl) {}
PzDbBlockRotationGrip::PzDbBlockRotationGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockRotationGrip::~PzDbBlockRotationGrip() = default;

PzDbBlockLinearGrip::PzDbBlockLinearGrip() : PzDbBlockGrip(new PzDbBlockLinearGripImpl) {}
PzDbBlockLinearGrip::PzDbBlockLinearGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockLinearGrip::~PzDbBlockLinearGrip() = default;

PzDbBlockLinearGripImpl::PzDbBlockLinearGripImpl() = default;
PzDbBlockLinearGripImpl::~PzDbBlockLinearGripImpl() = default;

PzDbBlockAlignmentGrip::PzDbBlockAlignmentGrip() : PzDbBlockGrip(new PzDbBlockAlignmentGripImpl) {}
PzDbBlockAlignmentGrip::PzDbBlockAlignmentGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockAlignmentGrip::~PzDbBlockAlignmentGrip() = default;

PzDbBlockAlignmentGripImpl::PzDbBlockAlignmentGripImpl() = default;
PzDbBlockAlignmentGripImpl::~PzDbBlockAlignmentGripImpl() = default;
