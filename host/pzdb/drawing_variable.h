// Drawing variables: a named value of the drawing that elements of a
// dynamic block's graph mirror (a user parameter links one by its object
// id). PzDbDrawingVariable holds the name and the value, one typed result
// buffer; PzDbConstraintsInterfacePE is the protocol extension through
// which callers read and change both without knowing the variable's class.
// The host attaches its implementation of it to PzDbDrawingVariable's class
// when the library loads.
#pragma once

#include "pzdb/object.h"
#include "pzdb/resbuf.h"

class PZDB_API PzDbDrawingVariable : public PzDbObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbDrawingVariable)
  /// A variable without a name and without a value.
  PzDbDrawingVariable();
  ~PzDbDrawingVariable() override;

  /// Read access.
  PzString name() const;
  /// Write access; eOk.
  Pzen::ErrorStatus setName(const PzString& name);
  /// Read access; a copy of the value, null when the variable has none.
  PzSmartPtr<PzResBuf> value() const;
  /// Write access; takes a copy of the first item of `value` (null drops
  /// the value). eInvalidInput (nothing changed) for a value whose type is
  /// no text, flag, integer, real, angle or point kind, or a code that
  /// structures DXF data (0, 100 to 102, 999, 1001, 1002).
  Pzen::ErrorStatus setValue(const PzResBuf* value);

  // Filing: DWG (string name)(the value as a chain of zero or one item,
  // pzdbDwgOutChain); DXF "AcDbDrawingVariable" with (1 name)(70 type code
  // of the value, -9999 for none) and the value as one item under its type
  // code, in that order. The readers answer eBadDxfData (DXF) or
  // eFilerError (DWG) and change nothing for data out of that order or a
  // value setValue refuses.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;
};

/// The constraint protocol extension: name and value of a drawing variable,
/// reached by queryX on the variable object. Each operation answers
/// eWrongObjectType for an object that is no variable of the extension's
/// kind.
class PZDB_API PzDbConstraintsInterfacePE : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbConstraintsInterfacePE)
  ~PzDbConstraintsInterfacePE() override;

  virtual Pzen::ErrorStatus getVariableName(const PzDbObject* variable, PzString& name) const = 0;
  /// `variable` open for write.
  virtual Pzen::ErrorStatus setVariableName(PzDbObject* variable, const PzString& name) = 0;
  /// Copies type and value of the variable's value into `value`;
  /// eKeyNotFound (value untouched) when the variable has none.
  /// `ownerBlock` names the block record asking.
  virtual Pzen::ErrorStatus getVariableValue(const PzDbObject* variable,
                                             const PzDbObjectId& ownerBlock,
                                             PzResBuf* value) const = 0;
  /// Sets the variable's value; `variable` may be open for read only.
  virtual Pzen::ErrorStatus setVariableValue(PzDbObject* variable, const PzDbObjectId& ownerBlock,
                                             const PzResBuf* value) = 0;
};

/// Attaches the host's constraint protocol extension to
/// PzDbDrawingVariable's class; run once when the library loads.
void pzdbAttachDrawingVariableExtension();
