// The one-point parameter base: construction, registration, the grip
// component and the point a grip stands for.
#include "parameters/one_point_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlock1PtParameter, L"AcDbBlock1PtParameter", &PzDbBlockParameter::desc,
                     nullptr, 25, 55, PzDynClassKind::kAbstract, nullptr, nullptr)

PzDbBlock1PtParameter::PzDbBlock1PtParameter(PzDbSystemInternals* impl)
    : PzDbBlockParameter(impl) {}
PzDbBlock1PtParameter::~PzDbBlock1PtParameter() = default;

PzDbBlock1PtParameterImpl::PzDbBlock1PtParameterImpl() = default;
PzDbBlock1PtParameterImpl::~PzDbBlock1PtParameterImpl() = default;

PzDbBlockParameter::ParameterComponent
PzDbBlock1PtParameterImpl::getComponentForGrip(unsigned gripNodeId) const {
  return gripNodeId == gripId ? PzDbBlockParameter::kBaseComponent
                              : PzDbBlockParameter::kNoComponent;
}

PzGePoint3d
PzDbBlock1PtParameterImpl::definitionPointForGrip(PzDbBlockParameter::ParameterComponent) const {
  return definitionPoint;
}
