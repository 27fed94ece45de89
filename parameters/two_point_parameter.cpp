// The two-point parameter base: construction, registration, the grip
// components and the points their grips stand for.
#include "parameters/two_point_parameter.h"

PZDYN_DEFINE_MEMBERS(PzDbBlock2PtParameter, L"AcDbBlock2PtParameter", &PzDbBlockParameter::desc,
                     nullptr, 25, 55, PzDynClassKind::kAbstract, nullptr, nullptr)

PzDbBlock2PtParameter::PzDbBlock2PtParameter(PzDbSystemInternals* impl)
    : PzDbBlockParameter(impl) {}
PzDbBlock2PtParameter::~PzDbBlock2PtParameter() = default;

PzDbBlock2PtParameterImpl::PzDbBlock2PtParameterImpl() = default;
PzDbBlock2PtParameterImpl::~PzDbBlock2PtParameterImpl() = default;

PzDbBlockParameter::ParameterComponent
PzDbBlock2PtParameterImpl::getComponentForGrip(unsigned gripNodeId) const {
  for (int slot = 0; slot < kGripSlots; ++slot)
    if (gripIds[static_cast<std::size_t>(slot)] == gripNodeId)
      return static_cast<PzDbBlockParameter::ParameterComponent>(slot);
  return PzDbBlockParameter::kNoComponent;
}

PzGePoint3d PzDbBlock2PtParameterImpl::definitionPointForGrip(
    PzDbBlockParameter::ParameterComponent component) const {
  const PzGePoint3d& b = definitionBasePoint;
  const PzGePoint3d& e = definitionEndPoint;
  switch (component) {
  case PzDbBlockParameter::kBaseComponent:
    return b;
  case PzDbBlockParameter::kEndComponent:
    return e;
  case PzDbBlockParameter::kBaseXEndYComponent:
    return PzGePoint3d(b.x, e.y, b.z);
  case PzDbBlockParameter::kEndXBaseYComponent:
    return PzGePoint3d(e.x, b.y, b.z);
  default:
    return PzGePoint3d::kOrigin;
  }
}
