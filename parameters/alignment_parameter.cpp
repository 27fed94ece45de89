// The alignment parameter: the flag's accessors and its DWG and DXF data.
#include "parameters/alignment_parameter.h"

#include "framework/section_reader.h"

// Registers a concrete parameter class and files one flag after everything its two-point base
// files. Writers take the flag straight from the implementation object, while both readers fill a
// temporary struct that the section helpers copy back into it. The public accessors check access
// first and turn a thrown PzError into false or into no change.
PZDYN_DEFINE_MEMBERS(PzDbBlockAlignmentParameter, L"AcDbBlockAlignmentParameter",
                     &PzDbBlock2PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKALIGNMENTPARAMETER",
                     &pzdyn::pseudoConstructor<PzDbBlockAlignmentParameter>)

namespace {

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockAlignmentParameter";
constexpr int kPerpendicularItem = 280;

// The section as filed: the flag.
struct AlignmentData {
  // Starts from the object's present flag, so a DXF section without a 280 item leaves the value as
  // it was.
  explicit AlignmentData(const PzDbBlockAlignmentParameterImpl& impl)
      : alignPerpendicular(impl.alignPerpendicular) {}
  void copyInto(PzDbBlockAlignmentParameterImpl& impl) const {
    impl.alignPerpendicular = alignPerpendicular;
  }
  void readDwg(PzDbDwgFiler* filer) { alignPerpendicular = filer->rdBool(); }
  // Other codes are passed over with eOk instead of being refused. If 280 comes twice, the later
  // one counts.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    if (code == kPerpendicularItem)
      alignPerpendicular = wrap.rdInt8() != 0;
    return Pzen::eOk;
  }
  bool alignPerpendicular;
};

} // namespace

// Hands its own implementation class up to the base, because implOf in the accessors and filing
// methods expects that type behind the object.
PzDbBlockAlignmentParameter::PzDbBlockAlignmentParameter()
    : PzDbBlock2PtParameter(new PzDbBlockAlignmentParameterImpl) {}
PzDbBlockAlignmentParameter::PzDbBlockAlignmentParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockAlignmentParameter::~PzDbBlockAlignmentParameter() = default;

bool PzDbBlockAlignmentParameter::alignPerpendicular() const {
  try {
    assertReadEnabled();
    return implOf<PzDbBlockAlignmentParameterImpl>(this)->alignPerpendicular;
  } catch (const PzError&) {
    return false;
  }
}

void PzDbBlockAlignmentParameter::setAlignPerpendicular(bool perpendicular) {
  try {
    assertWriteEnabled();
    implOf<PzDbBlockAlignmentParameterImpl>(this)->alignPerpendicular = perpendicular;
  } catch (const PzError&) {
    // An object that cannot be written keeps its flag.
  }
}

// The base call is an argument of the helper, so the two-point part is written before the flag.
// dwgInFields must keep this order, since the DWG calls carry no item codes to tell values apart.
Pzen::ErrorStatus PzDbBlockAlignmentParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  return pzdyn::writeDwgSection(PzDbBlock2PtParameter::dwgOutFields(filer), filer, [&] {
    filer->wrBool(implOf<PzDbBlockAlignmentParameterImpl>(this)->alignPerpendicular);
  });
}

Pzen::ErrorStatus PzDbBlockAlignmentParameter::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<AlignmentData>(PzDbBlock2PtParameter::dwgInFields(filer), filer,
                                              *implOf<PzDbBlockAlignmentParameterImpl>(this));
}

Pzen::ErrorStatus PzDbBlockAlignmentParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  return pzdyn::writeDxfSection(
      PzDbBlock2PtParameter::dxfOutFields(filer), filer, kSubclassMarker,
      [&](PzDbDxfFilerWrap& wrap) {
        wrap.wrInt8(kPerpendicularItem,
                    implOf<PzDbBlockAlignmentParameterImpl>(this)->alignPerpendicular ? 1 : 0);
      });
}

Pzen::ErrorStatus PzDbBlockAlignmentParameter::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<AlignmentData>(PzDbBlock2PtParameter::dxfInFields(filer), filer,
                                              kSubclassMarker,
                                              *implOf<PzDbBlockAlignmentParameterImpl>(this));
}

PzDbBlockAlignmentParameterImpl::PzDbBlockAlignmentParameterImpl() = default;
PzDbBlockAlignmentParameterImpl::~PzDbBlockAlignmentParameterImpl() = default;

bool PzDbBlockAlignmentParameterImpl::hasInstanceData() const {
  return true;
}
