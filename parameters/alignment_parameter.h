// The alignment parameter: a two-point parameter that carries an alignment
// line and whether alignment is perpendicular to it. Nothing in the module
// acts on it beyond storage: it files its points and the flag and keeps the
// points per reference as instance data. This unit holds its public class
// and its implementation, which adds that flag.
#pragma once

#include "parameters/two_point_parameter.h"

class PZDYN_API PzDbBlockAlignmentParameter : public PzDbBlock2PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockAlignmentParameter)
public:
  /// A new parameter on its own implementation: two-point defaults,
  /// alignment along the line.
  PzDbBlockAlignmentParameter();
  ~PzDbBlockAlignmentParameter() override;

  // Filing: the two-point part, then (bool alignPerpendicular) for every
  // filer; DXF section "AcDbBlockAlignmentParameter" with 280 (0 or 1),
  // read wherever it stands in the section (any non-zero value is true).
  // Readers answer the filer's status (eBadDxfData without the subclass
  // marker) and change nothing unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Read access; false when the object cannot be read.
  bool alignPerpendicular() const;
  /// Write access; nothing changes when the object cannot be written.
  void setAlignPerpendicular(bool perpendicular);

protected:
  explicit PzDbBlockAlignmentParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockAlignmentParameterImpl : public PzDbBlock2PtParameterImpl {
public:
  PzDbBlockAlignmentParameterImpl();
  ~PzDbBlockAlignmentParameterImpl() override;

  /// Every reference keeps its own points (the two-point instance data).
  bool hasInstanceData() const override;

  bool alignPerpendicular = false;
};
