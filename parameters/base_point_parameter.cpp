// The base point parameter: its transform and its DWG and DXF data.
#include "parameters/base_point_parameter.h"

#include "framework/section_reader.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

// Registers a concrete one-point parameter that carries two further points and files them after
// the one-point part. Transforming the parameter moves the updated base point together with the
// one-point data and leaves the plain base point alone, so the two drift apart as transforms add
// up. Readers gather both points in a temporary struct that the section helpers copy into the
// implementation; writers read the implementation directly.
PZDYN_DEFINE_MEMBERS(PzDbBlockBasepointParameter, L"AcDbBlockBasepointParameter",
                     &PzDbBlock1PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKBASEPOINTPARAMETER",
                     &pzdyn::pseudoConstructor<PzDbBlockBasepointParameter>)

namespace {

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockBasepointParameter";

// The section as filed: (point base)(point updated base); DXF 1011 and 1012.
struct BasepointData {
  // Both points start from the object's present values, so a DXF section that holds just 1012
  // keeps the base point the object had.
  explicit BasepointData(const PzDbBlockBasepointParameterImpl& impl)
      : basePoint(impl.basePoint), updatedBasePoint(impl.updatedBasePoint) {}
  void copyInto(PzDbBlockBasepointParameterImpl& impl) const {
    impl.basePoint = basePoint;
    impl.updatedBasePoint = updatedBasePoint;
  }
  // The two points have the same type and no codes in DWG data, so swapping these reads would
  // exchange them without any error. The order must match dwgOutFields.
  void readDwg(PzDbDwgFiler* filer) {
    basePoint = filer->rdPoint3d();
    updatedBasePoint = filer->rdPoint3d();
  }
  // The code decides which point is filled, so 1011 and 1012 may come in either order. Other codes
  // are passed over.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    if (code == 1011)
      basePoint = wrap.rdPoint3d();
    else if (code == 1012)
      updatedBasePoint = wrap.rdPoint3d();
    return Pzen::eOk;
  }
  PzGePoint3d basePoint;
  PzGePoint3d updatedBasePoint;
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockBasepointParameter

PzDbBlockBasepointParameter::PzDbBlockBasepointParameter()
    : PzDbBlock1PtParameter(new PzDbBlockBasepointParameterImpl) {}
PzDbBlockBasepointParameter::PzDbBlockBasepointParameter(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockBasepointParameter::~PzDbBlockBasepointParameter() = default;

PzGePoint3d PzDbBlockBasepointParameter::updatedBasePoint() const {
  return implOf<PzDbBlockBasepointParameterImpl>(this)->updatedBasePoint;
}

// The one-point part is written first, as the helper's argument, and the two points follow it.
Pzen::ErrorStatus PzDbBlockBasepointParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlockBasepointParameterImpl* impl = implOf<PzDbBlockBasepointParameterImpl>(this);
  return pzdyn::writeDwgSection(PzDbBlock1PtParameter::dwgOutFields(filer), filer, [&] {
    filer->wrPoint3d(impl->basePoint);
    filer->wrPoint3d(impl->updatedBasePoint);
  });
}

Pzen::ErrorStatus PzDbBlockBasepointParameter::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<BasepointData>(PzDbBlock1PtParameter::dwgInFields(filer), filer,
                                              *implOf<PzDbBlockBasepointParameterImpl>(this));
}

Pzen::ErrorStatus PzDbBlockBasepointParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlockBasepointParameterImpl* impl = implOf<PzDbBlockBasepointParameterImpl>(this);
  return pzdyn::writeDxfSection(PzDbBlock1PtParameter::dxfOutFields(filer), filer, kSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  wrap.wrPoint3d(1011, impl->basePoint);
                                  wrap.wrPoint3d(1012, impl->updatedBasePoint);
                                });
}

Pzen::ErrorStatus PzDbBlockBasepointParameter::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<BasepointData>(PzDbBlock1PtParameter::dxfInFields(filer), filer,
                                              kSubclassMarker,
                                              *implOf<PzDbBlockBasepointParameterImpl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockBasepointParameterImpl

PzDbBlockBasepointParameterImpl::PzDbBlockBasepointParameterImpl() = default;
PzDbBlockBasepointParameterImpl::~PzDbBlockBasepointParameterImpl() = default;

// Applies the matrix to the added point first and answers with the base's status. From the origin,
// a move by (5, 0, 0) followed by one of (0, 2, 0) leaves updatedBasePoint at (5, 2, 0) and
// basePoint at (0, 0, 0).
Pzen::ErrorStatus PzDbBlockBasepointParameterImpl::transformBy(const PzGeMatrix3d& matrix) {
  updatedBasePoint.transformBy(matrix);
  return PzDbBlock1PtParameterImpl::transformBy(matrix);
}
