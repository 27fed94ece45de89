// Block references. A PzDbBlockReference shows a block record at a
// position, scaled, rotated about its normal; it owns its attributes (by id
// in a drawing, by counted pointer outside any). Pointing a reference at a
// record keeps both records' reference lists current. It also keeps two
// slots for the dynamic-block module: a cached representation context and
// the clone of its block record used while the reference is outside any
// drawing.
#pragma once

#include "pzdb/block_table.h"

class PzDbAttribute;

class PZDB_API PzDbBlockReference : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbBlockReference)
  PzDbBlockReference();
  ~PzDbBlockReference() override;

  PzDbObjectId blockTableRecord() const;
  /// Points the reference at a block record (null: at none). In a drawing
  /// the old record stops listing it and the new one lists it (an erased
  /// reference is listed by neither). eInvalidObjectId for an id that does
  /// not name a live object, eWrongObjectType for an object that is not a
  /// block record, eWasErased for an erased record, eInvalidInput for a
  /// record of another drawing than the reference's.
  Pzen::ErrorStatus setBlockTableRecord(const PzDbObjectId& recordId);

  PzGePoint3d position() const;
  Pzen::ErrorStatus setPosition(const PzGePoint3d& position);
  PzGeScale3d scaleFactors() const;
  /// Any factors, 0 and negative ones included.
  Pzen::ErrorStatus setScaleFactors(const PzGeScale3d& scale);
  /// Radians about the normal.
  double rotation() const;
  Pzen::ErrorStatus setRotation(double rotation);
  PzGeVector3d normal() const;
  /// Stored as a unit vector; eInvalidInput for a zero-length normal.
  Pzen::ErrorStatus setNormal(const PzGeVector3d& normal);
  /// translation(position) * planeToWorld(normal) * rotation(rotation about
  /// Z) * scaling(scale factors): block coordinates to world coordinates.
  PzGeMatrix3d blockTransform() const;

  /// Appends an attribute outside any drawing. In a drawing it joins the
  /// drawing owned by the reference (`id` its new id); outside any drawing
  /// the reference keeps a counted pointer to it (`id` null). eInvalidInput
  /// for null, eAlreadyPresent for an attribute already in a drawing or in
  /// this reference.
  Pzen::ErrorStatus appendAttribute(PzDbObjectId& id, PzDbAttribute* attribute);
  Pzen::ErrorStatus appendAttribute(PzDbAttribute* attribute);
  /// A walk over the attributes in order (a snapshot; erased ones skipped).
  std::unique_ptr<PzDbObjectIterator> attributeIterator() const;

  /// Takes matrices that scale uniformly (0 and negative factors
  /// included), rotate, move and mirror: the block transform becomes
  /// matrix * before. A mirror negates the X scale and turns the rotation
  /// to match; a matrix collapsing everything to a point keeps normal and
  /// rotation. The attributes are transformed too. eInvalidInput (nothing
  /// changed) for another matrix.
  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  /// The position.
  Pzen::ErrorStatus getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  /// Index 0 moves the position and the attributes with it.
  Pzen::ErrorStatus moveStretchPointsAt(const PzArray<int>& indices,
                                        const PzGeVector3d& offset) override;
  /// A reference outside any drawing showing the same record, holding a
  /// copy (each attribute's clone) of every attribute not erased.
  PzSmartPtr<PzRxObject> clone() const override;

  // The module's slots. Not filed, not access-checked.
  /// The cached representation context (no count added for the caller).
  PzRxObject* cachedRepresentationContext() const;
  /// Holds one count of `context` and releases the one held before; the
  /// same object again changes nothing. Null clears the slot.
  void setCachedRepresentationContext(PzRxObject* context);
  void clearCachedRepresentationContext();
  PzSmartPtr<PzDbBlockTableRecord> nonResidentBlockClone() const;
  void setNonResidentBlockClone(const PzSmartPtr<PzDbBlockTableRecord>& clone);
  void clearNonResidentBlockClone();

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;
};
