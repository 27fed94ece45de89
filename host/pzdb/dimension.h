// Dimensions: the abstract PzDbDimension (text position, the block holding
// the dimension's picture, a normal) and its linear kinds. An aligned
// dimension measures the distance between its two extension-line points; a
// rotated one measures that distance along its rotation (radians,
// counter-clockwise about the normal from the X axis
// PzGeMatrix3d::planeToWorld picks). The two are sibling entities; the
// rotated dimension's implementation extends the aligned one's and files
// the same "AcDbAlignedDimension" section before its own.
//
// Transforms: rotations, reflections, translations and uniform scaling by
// any factor (others answer eInvalidInput and change nothing); every
// definition point and the text position are mapped, the normal and the
// rotation's direction mapped (both kept by a matrix that collapses the
// dimension to a point). The measurement follows from the mapped points;
// the picture block is not rebuilt. Stretch points of both kinds: 0
// xLine1Point, 1 xLine2Point, 2 dimLinePoint, 3 text position; each moves
// alone.
//
// Association: each measured point (0 xLine1Point, 1 xLine2Point) can
// follow one stretch point of another entity of the drawing, its target
// (pzdb/point_association.h); the dimension is then a persistent reactor
// of the target. When a target was written and closes, each measured point
// it holds goes to where the target's stretch point now lies, and the
// dimension line point and the text position move by half the sum of the
// measured points' moves, so both keep their place relative to the middle
// of the measured points; the measurement follows from the points. Moving
// or transforming the dimension leaves its associations as they are.
#pragma once

#include "pzdb/entity.h"
#include "pzdb/point_association.h"

class PZDB_API PzDbDimensionImpl : public PzDbEntityImpl {
public:
  PzGePoint3d textPosition;
  PzDbObjectId dimBlockId;
  PzGeVector3d normal = PzGeVector3d::kZAxis;
  PzDbPointAssociations associations;
};

class PZDB_API PzDbAlignedDimensionImpl : public PzDbDimensionImpl {
public:
  PzGePoint3d xLine1Point;
  PzGePoint3d xLine2Point;
  PzGePoint3d dimLinePoint;
};

class PZDB_API PzDbRotatedDimensionImpl : public PzDbAlignedDimensionImpl {
public:
  double rotation = 0.0;
};

class PZDB_API PzDbDimension : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbDimension)
  ~PzDbDimension() override;

  PzGePoint3d textPosition() const;
  void setTextPosition(const PzGePoint3d& position);
  /// The block record holding the dimension's picture (null when none).
  PzDbObjectId dimBlockId() const;
  void setDimBlockId(const PzDbObjectId& id);
  PzGeVector3d normal() const;
  /// Stored as a unit vector; eInvalidInput for a zero-length normal.
  Pzen::ErrorStatus setNormal(const PzGeVector3d& normal);
  /// The measured value, computed from the definition points.
  virtual double measurement() const = 0;

  /// True when a measured point follows another entity.
  bool isAssociative() const;
  /// Makes the measured point `point` (0 or 1, else eIndexOutOfRange)
  /// follow the stretch point `stretchPointIndex` of the entity `target`,
  /// in place of what it followed. A dimension in a drawing links itself to
  /// the target at once; one built outside links when this is called again
  /// once it was added. The point itself moves at the target's next write.
  /// eNullObjectId for a null target; for a dimension in a drawing
  /// eInvalidInput for itself or an entity of another drawing, the open
  /// status of a target that does not open (eWasErased, ...),
  /// eWrongObjectType for an object that is not an entity, and
  /// eIndexOutOfRange for a stretch point the target does not have. Nothing
  /// changes on failure.
  Pzen::ErrorStatus setPointAssociation(int point, const PzDbObjectId& target,
                                        int stretchPointIndex);
  /// What the measured point follows: eIndexOutOfRange for a bad point,
  /// eKeyNotFound (nothing changed) when it follows nothing.
  Pzen::ErrorStatus getPointAssociation(int point, PzDbObjectId& target,
                                        int& stretchPointIndex) const;
  /// The point no longer follows; its target, when no other point follows
  /// it, loses the dimension from its reactors. eIndexOutOfRange for a bad
  /// point; eOk when it followed nothing.
  Pzen::ErrorStatus removePointAssociation(int point);
  /// The target `changed` was written: the measured points it holds follow
  /// it (see the unit's opening).
  void modified(const PzDbObject* changed) override;

  /// Maps the text position and the normal; the kinds map their points too.
  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// Section "AcDbDimension": 340 picture block, 11 text position, 42
  /// measurement (written for readers; recomputed, not read), 210 normal;
  /// the associations after every section of the kind (DWG: after the
  /// fields; DXF: their own section when there are any, see
  /// internal/point_association.h). Associations of other points than 0
  /// and 1, or of one point twice, are bad data.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbDimension(PzDbSystemInternals* impl);
};

/// A linear dimension parallel to the line between its extension-line
/// points.
class PZDB_API PzDbAlignedDimension : public PzDbDimension {
public:
  PZRX_DECLARE_MEMBERS(PzDbAlignedDimension)
  PzDbAlignedDimension();
  ~PzDbAlignedDimension() override;

  PzGePoint3d xLine1Point() const;
  void setXLine1Point(const PzGePoint3d& point);
  PzGePoint3d xLine2Point() const;
  void setXLine2Point(const PzGePoint3d& point);
  PzGePoint3d dimLinePoint() const;
  void setDimLinePoint(const PzGePoint3d& point);
  /// The distance between the extension-line points.
  double measurement() const override;

  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  Pzen::ErrorStatus getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  Pzen::ErrorStatus moveStretchPointsAt(const PzArray<int>& indices,
                                        const PzGeVector3d& offset) override;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// After the "AcDbDimension" section, section "AcDbAlignedDimension": 13
  /// xLine1Point, 14 xLine2Point, 10 dimLinePoint.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbAlignedDimension(PzDbSystemInternals* impl);
};

/// A linear dimension along a fixed direction, its rotation.
class PZDB_API PzDbRotatedDimension : public PzDbDimension {
public:
  PZRX_DECLARE_MEMBERS(PzDbRotatedDimension)
  PzDbRotatedDimension();
  ~PzDbRotatedDimension() override;

  PzGePoint3d xLine1Point() const;
  void setXLine1Point(const PzGePoint3d& point);
  PzGePoint3d xLine2Point() const;
  void setXLine2Point(const PzGePoint3d& point);
  PzGePoint3d dimLinePoint() const;
  void setDimLinePoint(const PzGePoint3d& point);
  double rotation() const;
  void setRotation(double rotation);
  /// The length of the projection of xLine2Point - xLine1Point onto the
  /// rotation's direction.
  double measurement() const override;

  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  Pzen::ErrorStatus getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  Pzen::ErrorStatus moveStretchPointsAt(const PzArray<int>& indices,
                                        const PzGeVector3d& offset) override;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// The "AcDbDimension" and "AcDbAlignedDimension" sections, then section
  /// "AcDbRotatedDimension": 50 rotation.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbRotatedDimension(PzDbSystemInternals* impl);
};
