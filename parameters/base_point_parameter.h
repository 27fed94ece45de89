// The base point parameter: a one-point parameter that marks where a
// dynamic block's insertion base point lies after actions have moved it.
// This unit holds its public class and its implementation, which adds a
// base point (filed only) and the base point as moved by the actions of the
// current representation; committing a representation shifts the block
// back by the latter.
#pragma once

#include "parameters/one_point_parameter.h"

class PZDYN_API PzDbBlockBasepointParameter : public PzDbBlock1PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockBasepointParameter)
public:
  /// A new parameter on its own implementation: one-point defaults, both
  /// points at the origin.
  PzDbBlockBasepointParameter();
  ~PzDbBlockBasepointParameter() override;

  /// The base point as the actions moved it (no access check). It changes
  /// only by transformBy and filing.
  PzGePoint3d updatedBasePoint() const;

  // Filing: the one-point part, then (point base)(point updated base) for
  // every filer, the drawing-file filer included. DXF section
  // "AcDbBlockBasepointParameter" with 1011 and 1012. Readers answer the
  // filer's status (eBadDxfData without the subclass marker) and change
  // nothing of the section unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockBasepointParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockBasepointParameterImpl : public PzDbBlock1PtParameterImpl {
public:
  PzDbBlockBasepointParameterImpl();
  ~PzDbBlockBasepointParameterImpl() override;

  /// Transforms the updated base point, then the one-point points as the
  /// one-point base does (the grip follows); the base point stays. eOk.
  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;

  PzGePoint3d basePoint;
  PzGePoint3d updatedBasePoint;
};
