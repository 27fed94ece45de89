// The simple grips: grip classes that add nothing to the grip base but
// their class and, for the linear and alignment grips, the direction in
// which the grip may be dragged. The XY, polar and rotation grips (and the
// visibility grip beside the visibility parameter) use the grip base's
// implementation unchanged and file only their subclass marker after the
// grip section; the linear and alignment grips have implementations of
// their own that add and file the orientation.
#pragma once

#include "framework/block_grip.h"
#include "pzbase/geometry.h"

class PzDbDxfFilerWrap;

class PzDbBlockLinearGripImpl;
class PzDbBlockAlignmentGripImpl;

namespace pzdyn {

/// DXF data of a grip that adds nothing to the grip base: the grip section,
/// then the subclass marker `marker` alone.
PZDYN_API Pzen::ErrorStatus dxfOutPlainGrip(const PzDbBlockGrip* grip, PzDbDxfFiler* filer,
                                            const wchar_t* marker);
/// The direction vector of a grip as the grips that keep one file it: DWG
/// (double x)(double y)(double z), DXF (140 x)(141 y)(142 z).
struct PZDYN_API FiledOrientation {
  void readDwg(PzDbDwgFiler* filer);
  void writeDwg(PzDbDwgFiler* filer) const;
  /// Reads 140, 141 and 142; false for any other code (left unread).
  bool readDxfItem(PzDbDxfFilerWrap& wrap, int code);
  void writeDxf(PzDbDxfFilerWrap& wrap) const;

  PzGeVector3d value;
};

/// Reads what dxfOutPlainGrip writes: the grip section's status when it is
/// not eOk, else eBadDxfData without `marker`, else eOk.
PZDYN_API Pzen::ErrorStatus dxfInPlainGrip(PzDbBlockGrip* grip, PzDbDxfFiler* filer,
                                           const wchar_t* marker);

} // namespace pzdyn

class PZDYN_API PzDbBlockXYGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockXYGrip)
public:
  /// A new grip on a grip base implementation with its defaults.
  PzDbBlockXYGrip();
  ~PzDbBlockXYGrip() override;

  // DXF data: the grip section and the subclass marker (see dxfOutPlainGrip).
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockXYGrip(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockPolarGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockPolarGrip)
public:
  /// A new grip on a grip base implementation with its defaults.
  PzDbBlockPolarGrip();
  ~PzDbBlockPolarGrip() override;

  // DXF data: the grip section and the subclass marker (see dxfOutPlainGrip).
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockPolarGrip(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockRotationGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockRotationGrip)
public:
  /// A new grip on a grip base implementation with its defaults.
  PzDbBlockRotationGrip();
  ~PzDbBlockRotationGrip() override;

  // DXF data: the grip section and the subclass marker (see dxfOutPlainGrip).
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockRotationGrip(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockLinearGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockLinearGrip)
public:
  /// A new grip on its own implementation: grip base defaults, zero orientation.
  PzDbBlockLinearGrip();
  ~PzDbBlockLinearGrip() override;

  // Filing: the grip part, then the orientation as three doubles (x, y, z)
  // for every filer; DXF section with 140, 141 and 142, read in any order.
  // Readers answer the filer's status (eBadDxfData without the subclass
  // marker) and keep the orientation unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// The direction the grip may be dragged in (no access check).
  PzGeVector3d orientation() const;
  /// Write access.
  void setOrientation(const PzGeVector3d& orientation);

protected:
  explicit PzDbBlockLinearGrip(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockLinearGripImpl : public PzDbBlockGripImpl {
public:
  PzDbBlockLinearGripImpl();
  ~PzDbBlockLinearGripImpl() override;

  PzGeVector3d orientation;
};

class PZDYN_API PzDbBlockAlignmentGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockAlignmentGrip)
public:
  /// A new grip on its own implementation: grip base defaults, zero orientation.
  PzDbBlockAlignmentGrip();
  ~PzDbBlockAlignmentGrip() override;

  // Filing: the grip part, then the orientation as three doubles (x, y, z)
  // for every filer; DXF section with 140, 141 and 142, read in any order.
  // Readers answer the filer's status (eBadDxfData without the subclass
  // marker) and keep the orientation unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// The direction the grip may be dragged in (read access).
  PzGeVector3d orientation() const;
  /// Write access.
  void setOrientation(const PzGeVector3d& orientation);

protected:
  explicit PzDbBlockAlignmentGrip(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockAlignmentGripImpl : public PzDbBlockGripImpl {
public:
  PzDbBlockAlignmentGripImpl();
  ~PzDbBlockAlignmentGripImpl() override;

  PzGeVector3d orientation;
};
