// The entity base: a drawable object that lives in a block record. Every
// entity class files its data after the entity part, transforms with a
// matrix (translation, rotation, uniform scaling including 0 and negative
// factors, mirroring), lists its stretch points and moves any of them.
#pragma once

#include "pzbase/geometry.h"
#include "pzdb/object.h"

namespace PzDb {
enum Visibility : int { kVisible = 0, kInvisible = 1 };
}

class PZDB_API PzDbEntityImpl : public PzDbImpObject {
public:
  PzString layer = L"0";
  PzDb::Visibility visibility = PzDb::kVisible;

protected:
  /// copyFiledData of an implementation of `Public`'s objects, `Impl`:
  /// false unless this object is exactly of class `Public`; otherwise the
  /// host and entity parts are copied and `copyData(source)` copies the rest.
  template <class Public, class Impl, class CopyData>
  bool copyFiledEntity(const PzDbImpObject& source, CopyData&& copyData) {
    if (publicObject()->isA() != Public::desc())
      return false;
    const auto& from = static_cast<const Impl&>(source);
    copyFiledEntityPart(from);
    copyData(from);
    return true;
  }

private:
  void copyFiledEntityPart(const PzDbEntityImpl& source);
};

class PZDB_API PzDbEntity : public PzDbObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbEntity)
  ~PzDbEntity() override;

  /// The block record that holds the entity (its owner).
  PzDbObjectId blockId() const { return ownerId(); }
  PzDb::Visibility visibility() const;
  Pzen::ErrorStatus setVisibility(PzDb::Visibility visibility);
  PzString layer() const;
  Pzen::ErrorStatus setLayer(const PzString& layer);

  /// Applies `matrix` to the entity's geometry. eInvalidInput for a matrix
  /// the entity cannot take (the geometry is then unchanged).
  virtual Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix);
  /// A transformed copy outside any drawing (clone, then transformBy).
  virtual Pzen::ErrorStatus getTransformedCopy(const PzGeMatrix3d& matrix,
                                               PzSmartPtr<PzDbEntity>& copy) const;
  /// Appends the entity's stretch points, in the order its class documents.
  virtual Pzen::ErrorStatus getStretchPoints(PzArray<PzGePoint3d>& points) const;
  /// Moves exactly the stretch points whose indexes are listed by `offset`;
  /// indexes outside the list are ignored.
  virtual Pzen::ErrorStatus moveStretchPointsAt(const PzArray<int>& indices,
                                                const PzGeVector3d& offset);

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbEntity(PzDbSystemInternals* impl);
};
