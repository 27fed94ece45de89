// The simple grips: construction and registration, the plain grips' DXF
// data and the orientation grips' orientation with its DWG and DXF data.
#include "parameters/grips.h"

#include "framework/section_reader.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

// Registers five grip classes and files them in two ways. The XY, polar and rotation grips run on
// the base implementation and pass their DXF calls to dxfOutPlainGrip and dxfInPlainGrip, which
// add an empty section under the class's marker. The linear and alignment grips keep an
// orientation in implementations of their own and go through the four orientation helpers, with
// FiledOrientation alone knowing the order and the codes. Each path first runs PzDbBlockGrip's own
// reader or writer and hands its status on, so the grip part comes first in the stream.
PZDYN_DEFINE_MEMBERS(PzDbBlockXYGrip, L"AcDbBlockXYGrip", &PzDbBlockGrip::desc, nullptr, 25, 55,
                     pzdyn::ClassKind::kConcrete, L"BLOCKXYGRIP",
                     &pzdyn::pseudoConstructor<PzDbBlockXYGrip>)
PZDYN_DEFINE_MEMBERS(PzDbBlockLinearGrip, L"AcDbBlockLinearGrip", &PzDbBlockGrip::desc, nullptr, 25,
                     55, pzdyn::ClassKind::kConcrete, L"BLOCKLINEARGRIP",
                     &pzdyn::pseudoConstructor<PzDbBlockLinearGrip>)
PZDYN_DEFINE_MEMBERS(PzDbBlockPolarGrip, L"AcDbBlockPolarGrip", &PzDbBlockGrip::desc, nullptr, 25,
                     55, pzdyn::ClassKind::kConcrete, L"BLOCKPOLARGRIP",
                     &pzdyn::pseudoConstructor<PzDbBlockPolarGrip>)
PZDYN_DEFINE_MEMBERS(PzDbBlockRotationGrip, L"AcDbBlockRotationGrip", &PzDbBlockGrip::desc, nullptr,
                     25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKROTATIONGRIP",
                     &pzdyn::pseudoConstructor<PzDbBlockRotationGrip>)
PZDYN_DEFINE_MEMBERS(PzDbBlockAlignmentGrip, L"AcDbBlockAlignmentGrip", &PzDbBlockGrip::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKALIGNMENTGRIP",
                     &pzdyn::pseudoConstructor<PzDbBlockAlignmentGrip>)

PzDbBlockXYGrip::PzDbBlockXYGrip() : PzDbBlockGrip(new PzDbBlockGripImpl) {}
// Takes an implementation made by the caller, so that a derived class can bring one of its own.
PzDbBlockXYGrip::PzDbBlockXYGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockXYGrip::~PzDbBlockXYGrip() = default;

PzDbBlockPolarGrip::PzDbBlockPolarGrip() : PzDbBlockGrip(new PzDbBlockGripImpl) {}
PzDbBlockPolarGrip::PzDbBlockPolarGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockPolarGrip::~PzDbBlockPolarGrip() = default;

PzDbBlockRotationGrip::PzDbBlockRotationGrip() : PzDbBlockGrip(new PzDbBlockGripImpl) {}
PzDbBlockRotationGrip::PzDbBlockRotationGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockRotationGrip::~PzDbBlockRotationGrip() = default;

// The implementation made here must be the type the methods below ask implOf for; a plain
// PzDbBlockGripImpl has no orientation to give them.
PzDbBlockLinearGrip::PzDbBlockLinearGrip() : PzDbBlockGrip(new PzDbBlockLinearGripImpl) {}
// An implementation passed in must be a PzDbBlockLinearGripImpl or derived from it, since the
// accessors and filing methods treat it as one.
PzDbBlockLinearGrip::PzDbBlockLinearGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockLinearGrip::~PzDbBlockLinearGrip() = default;

PzDbBlockLinearGripImpl::PzDbBlockLinearGripImpl() = default;
PzDbBlockLinearGripImpl::~PzDbBlockLinearGripImpl() = default;

PzDbBlockAlignmentGrip::PzDbBlockAlignmentGrip() : PzDbBlockGrip(new PzDbBlockAlignmentGripImpl) {}
// As for the linear grip, the implementation passed in must be a PzDbBlockAlignmentGripImpl or
// derived from it.
PzDbBlockAlignmentGrip::PzDbBlockAlignmentGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockAlignmentGrip::~PzDbBlockAlignmentGrip() = default;

PzDbBlockAlignmentGripImpl::PzDbBlockAlignmentGripImpl() = default;
PzDbBlockAlignmentGripImpl::~PzDbBlockAlignmentGripImpl() = default;

// ---------------------------------------------------------------------------
// Plain grips: the grip section and the subclass marker

namespace pzdyn {

Pzen::ErrorStatus dxfOutPlainGrip(const PzDbBlockGrip* grip, PzDbDxfFiler* filer,
                                  const wchar_t* marker) {
  // The qualified call matters: a virtual one would land in the derived class's dxfOutFields,
  // which calls this function again, without end. The empty lambda leaves the marker with no items
  // after it.
  return pzdyn::writeDxfSection(grip->PzDbBlockGrip::dxfOutFields(filer), filer, marker,
                                [](PzDbDxfFilerWrap&) {});
}

Pzen::ErrorStatus dxfInPlainGrip(PzDbBlockGrip* grip, PzDbDxfFiler* filer, const wchar_t* marker) {
  // Qualified for the same reason as in dxfOutPlainGrip. The marker is looked for only once the
  // grip section has read well, so an earlier error is reported as itself and not as eBadDxfData.
  Pzen::ErrorStatus status = grip->PzDbBlockGrip::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!PzDbDxfFilerWrap(filer).atSubclassData(marker))
    return Pzen::eBadDxfData;
  // Looking for the marker may itself have met a filer error, so the status is asked for again
  // here.
  return filer->filerStatus();
}

} // namespace pzdyn

Pzen::ErrorStatus PzDbBlockXYGrip::dxfInFields(PzDbDxfFiler* filer) {
  // Reader and writer both take the marker from the class's registration, so the two cannot drift
  // apart.
  return pzdyn::dxfInPlainGrip(this, filer, classRow().registeredName);
}
Pzen::ErrorStatus PzDbBlockXYGrip::dxfOutFields(PzDbDxfFiler* filer) const {
  return pzdyn::dxfOutPlainGrip(this, filer, classRow().registeredName);
}
Pzen::ErrorStatus PzDbBlockPolarGrip::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::dxfInPlainGrip(this, filer, classRow().registeredName);
}
Pzen::ErrorStatus PzDbBlockPolarGrip::dxfOutFields(PzDbDxfFiler* filer) const {
  return pzdyn::dxfOutPlainGrip(this, filer, classRow().registeredName);
}
Pzen::ErrorStatus PzDbBlockRotationGrip::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::dxfInPlainGrip(this, filer, classRow().registeredName);
}
Pzen::ErrorStatus PzDbBlockRotationGrip::dxfOutFields(PzDbDxfFiler* filer) const {
  return pzdyn::dxfOutPlainGrip(this, filer, classRow().registeredName);
}

// ---------------------------------------------------------------------------
// Orientation grips: (double x)(double y)(double z) after the grip part;
// DXF (140 x)(141 y)(142 z) after the grip section.

void pzdyn::FiledOrientation::readDwg(PzDbDwgFiler* filer) {
  // DWG data carry no codes, so only the order tells the components apart; it must stay that of
  // writeDwg.
  value.x = filer->rdDouble();
  value.y = filer->rdDouble();
  value.z = filer->rdDouble();
}

void pzdyn::FiledOrientation::writeDwg(PzDbDwgFiler* filer) const {
  filer->wrDouble(value.x);
  filer->wrDouble(value.y);
  filer->wrDouble(value.z);
}

// The code picks the component, so order does not matter, and a component without an item keeps
// its value: a lone 141 of 5 read over (1, 0, 0) gives (1, 5, 0).
bool pzdyn::FiledOrientation::readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
  switch (code) {
  case 140:
    value.x = wrap.rdDouble();
    return true;
  case 141:
    value.y = wrap.rdDouble();
    return true;
  case 142:
    value.z = wrap.rdDouble();
    return true;
  default:
    return false;
  }
}

void pzdyn::FiledOrientation::writeDxf(PzDbDxfFilerWrap& wrap) const {
  wrap.wrDouble(140, value.x);
  wrap.wrDouble(141, value.y);
  wrap.wrDouble(142, value.z);
}

namespace {

// The section as filed: the orientation, for either orientation grip.
template <class Impl> struct OrientationData {
  // Begins with the present orientation, which is what a component absent from a DXF section falls
  // back to.
  explicit OrientationData(const Impl& impl) : orientation{impl.orientation} {}
  void copyInto(Impl& impl) const { impl.orientation = orientation.value; }
  void readDwg(PzDbDwgFiler* filer) { orientation.readDwg(filer); }
  // Whether the code was one of the three is dropped on purpose: a foreign code is left unread and
  // still answers eOk, unlike in the grip expression, where it ends the section.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    (void)orientation.readDxfItem(wrap, code);
    return Pzen::eOk;
  }

  pzdyn::FiledOrientation orientation;
};

// Takes the vector and not the implementation, so one plain function serves both orientation
// grips.
Pzen::ErrorStatus dwgOutOrientationGrip(const PzDbBlockGrip* grip, PzDbDwgFiler* filer,
                                        const PzGeVector3d& orientation) {
  return pzdyn::writeDwgSection(grip->PzDbBlockGrip::dwgOutFields(filer), filer,
                                [&] { pzdyn::FiledOrientation{orientation}.writeDwg(filer); });
}

// A template because the two implementations each declare their own orientation and share no base
// class that has it. Impl follows from the argument.
template <class Impl>
Pzen::ErrorStatus dwgInOrientationGrip(PzDbBlockGrip* grip, PzDbDwgFiler* filer, Impl& impl) {
  // The grip part is read while the arguments are evaluated, before the section reader starts on
  // the three doubles, and its status goes in as the first argument.
  return pzdyn::readDwgSection<OrientationData<Impl>>(grip->PzDbBlockGrip::dwgInFields(filer),
                                                      filer, impl);
}

Pzen::ErrorStatus dxfOutOrientationGrip(const PzDbBlockGrip* grip, PzDbDxfFiler* filer,
                                        const wchar_t* marker, const PzGeVector3d& orientation) {
  // The qualified base call keeps this from coming back through the derived override, as in
  // dxfOutPlainGrip.
  return pzdyn::writeDxfSection(
      grip->PzDbBlockGrip::dxfOutFields(filer), filer, marker,
      [&](PzDbDxfFilerWrap& wrap) { pzdyn::FiledOrientation{orientation}.writeDxf(wrap); });
}

template <class Impl>
Pzen::ErrorStatus dxfInOrientationGrip(PzDbBlockGrip* grip, PzDbDxfFiler* filer,
                                       const wchar_t* marker, Impl& impl) {
  // The same OrientationData serves DWG and DXF, so both leave through its copyInto.
  return pzdyn::readDxfSection<OrientationData<Impl>>(grip->PzDbBlockGrip::dxfInFields(filer),
                                                      filer, marker, impl);
}

} // namespace

PzGeVector3d PzDbBlockLinearGrip::orientation() const {
  return implOf<PzDbBlockLinearGripImpl>(this)->orientation;
}
// Stores the vector as given, length included: the linear parameter's updateConnections passes the
// whole way between its points, such as (10, 0, 0), and not a unit vector.
void PzDbBlockLinearGrip::setOrientation(const PzGeVector3d& orientation) {
  assertWriteEnabled();
  implOf<PzDbBlockLinearGripImpl>(this)->orientation = orientation;
}
Pzen::ErrorStatus PzDbBlockLinearGrip::dwgOutFields(PzDbDwgFiler* filer) const {
  return dwgOutOrientationGrip(this, filer, implOf<PzDbBlockLinearGripImpl>(this)->orientation);
}
Pzen::ErrorStatus PzDbBlockLinearGrip::dwgInFields(PzDbDwgFiler* filer) {
  return dwgInOrientationGrip(this, filer, *implOf<PzDbBlockLinearGripImpl>(this));
}
Pzen::ErrorStatus PzDbBlockLinearGrip::dxfOutFields(PzDbDxfFiler* filer) const {
  // The orientation items are the same for both grips; the marker from the registration is what
  // tells a linear section from an alignment one.
  return dxfOutOrientationGrip(this, filer, classRow().registeredName,
                               implOf<PzDbBlockLinearGripImpl>(this)->orientation);
}
Pzen::ErrorStatus PzDbBlockLinearGrip::dxfInFields(PzDbDxfFiler* filer) {
  return dxfInOrientationGrip(this, filer, classRow().registeredName,
                              *implOf<PzDbBlockLinearGripImpl>(this));
}

PzGeVector3d PzDbBlockAlignmentGrip::orientation() const {
  assertReadEnabled();
  return implOf<PzDbBlockAlignmentGripImpl>(this)->orientation;
}
void PzDbBlockAlignmentGrip::setOrientation(const PzGeVector3d& orientation) {
  assertWriteEnabled();
  implOf<PzDbBlockAlignmentGripImpl>(this)->orientation = orientation;
}
Pzen::ErrorStatus PzDbBlockAlignmentGrip::dwgOutFields(PzDbDwgFiler* filer) const {
  return dwgOutOrientationGrip(this, filer, implOf<PzDbBlockAlignmentGripImpl>(this)->orientation);
}
Pzen::ErrorStatus PzDbBlockAlignmentGrip::dwgInFields(PzDbDwgFiler* filer) {
  // Passing the implementation by its own type is what selects the alignment version of the helper
  // template.
  return dwgInOrientationGrip(this, filer, *implOf<PzDbBlockAlignmentGripImpl>(this));
}
Pzen::ErrorStatus PzDbBlockAlignmentGrip::dxfOutFields(PzDbDxfFiler* filer) const {
  return dxfOutOrientationGrip(this, filer, classRow().registeredName,
                               implOf<PzDbBlockAlignmentGripImpl>(this)->orientation);
}
Pzen::ErrorStatus PzDbBlockAlignmentGrip::dxfInFields(PzDbDxfFiler* filer) {
  return dxfInOrientationGrip(this, filer, classRow().registeredName,
                              *implOf<PzDbBlockAlignmentGripImpl>(this));
}
