// Attribute definitions and attributes. A block record holds attribute
// definitions among its entities; a block reference owns one attribute per
// definition it fills in, built from the definition with
// setAttributeFromBlock. Both are single-line texts (PzDbText: position,
// alignment point, height, rotation, normal, text, transforms) with a tag,
// two flags, an optional multiline form whose contents are kept beside the
// single-line text, and an optional field object named under "TEXT".
// PzDbAttributeBase holds what the two add to the text; it is not a class
// of its own in the drawing formats.
#pragma once

#include "pzdb/text.h"

class PZDB_API PzDbAttributeBase : public PzDbText {
public:
  ~PzDbAttributeBase() override;

  PzString tag() const;
  /// eInvalidInput for an empty tag.
  Pzen::ErrorStatus setTag(const PzString& tag);
  bool isConstant() const;
  Pzen::ErrorStatus setConstant(bool constant);
  bool lockPositionInBlock() const;
  Pzen::ErrorStatus setLockPositionInBlock(bool locked);

  /// The multiline form: its contents are a text of their own, kept beside
  /// the single-line text.
  bool isMTextAttribute() const;
  Pzen::ErrorStatus setMTextAttribute(bool multiline);
  PzString mtextContents() const;
  /// Sets the multiline contents (the form is not switched by this).
  Pzen::ErrorStatus setMTextContents(const PzString& contents);

  /// Whether a field object is named under "TEXT".
  bool hasFields() const;
  /// The field object named under `key`; only "TEXT" (case-blind) is
  /// kept. eKeyNotFound when none is named.
  Pzen::ErrorStatus getField(const PzString& key, PzDbObjectId& fieldId) const;
  /// Names `fieldId` under `key` (a null id removes it); the object is not
  /// owned. eInvalidInput for another key than "TEXT".
  Pzen::ErrorStatus setField(const PzString& key, const PzDbObjectId& fieldId);

protected:
  explicit PzDbAttributeBase(PzDbSystemInternals* impl);
  /// The filing after the entity part, of a definition or an attribute:
  /// the text's first "AcDbText" section (10 position, 11 alignment point,
  /// 40 height, 50 rotation, 1 text, 210 normal, 72 horizontal mode), then
  /// "AcDbAttributeDefinition" / "AcDbAttribute": 74 vertical mode, 2 tag,
  /// 70 flags (2 constant), 280 locked, 290 multiline, 301 contents, 340
  /// field. DWG: the same fields in that order. The readers take the text
  /// and the attribute part together, or nothing.
  Pzen::ErrorStatus dwgInAttribute(PzDbDwgFiler* filer, bool definition);
  Pzen::ErrorStatus dwgOutAttribute(PzDbDwgFiler* filer, bool definition) const;
  Pzen::ErrorStatus dxfInAttribute(PzDbDxfFiler* filer, bool definition);
  Pzen::ErrorStatus dxfOutAttribute(PzDbDxfFiler* filer, bool definition) const;
  /// Copies `other`'s text and attribute data (tag, text, flags, multiline
  /// form, geometry, alignment modes); the field stays.
  void copyAttributeFrom(const PzDbAttributeBase* other);
};

class PZDB_API PzDbAttributeDefinition : public PzDbAttributeBase {
public:
  PZRX_DECLARE_MEMBERS(PzDbAttributeDefinition)
  PzDbAttributeDefinition();
  ~PzDbAttributeDefinition() override;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// Section "AcDbText", then "AcDbAttributeDefinition".
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;
};

class PZDB_API PzDbAttribute : public PzDbAttributeBase {
public:
  PZRX_DECLARE_MEMBERS(PzDbAttribute)
  PzDbAttribute();
  ~PzDbAttribute() override;

  /// Rebuilds the attribute from `definition`: tag, text, flags, multiline
  /// form and contents, alignment modes, and the definition's geometry
  /// transformed by `transform` (a reference's block transform). The field
  /// is left as it is. eInvalidInput (nothing changed) for a null
  /// definition or a matrix a text does not take.
  Pzen::ErrorStatus setAttributeFromBlock(const PzDbAttributeDefinition* definition,
                                          const PzGeMatrix3d& transform);

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// Section "AcDbText", then "AcDbAttribute".
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;
};
