// Text entities: single-line text (PzDbText) and paragraph text
// (PzDbMText). Points are world coordinates; a rotation is the angle in
// radians of the text's baseline direction, counter-clockwise about the
// normal from the X axis PzGeMatrix3d::planeToWorld picks for that normal.
//
// Both take rotations, reflections, translations and uniform scaling by any
// factor (others answer eInvalidInput and change nothing): points are
// mapped, the height (and the mtext width) scaled by |scale()|, the normal
// and the baseline direction mapped. A matrix that reverses orientation (a
// mirroring, a negative factor) would draw the text mirrored; instead the
// text stays readable: its points are mapped, its normal is the mapped
// normal and its baseline runs along the mapped baseline in the sense whose
// rotation lies in (-π/2, π/2]. A matrix that collapses everything to a
// point keeps the normal and the rotation (height 0).
#pragma once

#include "pzdb/entity.h"

namespace PzDb {
enum TextHorzMode : int {
  kTextLeft = 0,
  kTextCenter = 1,
  kTextRight = 2,
  kTextAlign = 3,
  kTextMid = 4,
  kTextFit = 5,
};
enum TextVertMode : int { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };
} // namespace PzDb

class PZDB_API PzDbTextImpl : public PzDbEntityImpl {
public:
  PzGePoint3d position;
  PzGePoint3d alignmentPoint;
  double height = 0.0;
  double rotation = 0.0;
  PzString textString;
  PzGeVector3d normal = PzGeVector3d::kZAxis;
  PzDb::TextHorzMode horizontalMode = PzDb::kTextLeft;
  PzDb::TextVertMode verticalMode = PzDb::kTextBase;
};

class PZDB_API PzDbMTextImpl : public PzDbEntityImpl {
public:
  PzGePoint3d location;
  PzGeVector3d normal = PzGeVector3d::kZAxis;
  PzGeVector3d direction = PzGeVector3d::kXAxis; // unit, in the plane of the normal
  double width = 0.0;
  double textHeight = 0.0;
  PzString contents;
};

/// A single line of text. Its position is where a left-baseline text
/// starts; with any other alignment (isDefaultAlignment() false) the
/// alignment point places it. Stretch points: 0 position, then 1 alignment
/// point when the alignment is not the default.
class PZDB_API PzDbText : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbText)
  PzDbText();
  ~PzDbText() override;

  PzGePoint3d position() const;
  void setPosition(const PzGePoint3d& position);
  PzGePoint3d alignmentPoint() const;
  void setAlignmentPoint(const PzGePoint3d& point);
  double height() const;
  /// eInvalidInput for a negative height.
  Pzen::ErrorStatus setHeight(double height);
  double rotation() const;
  void setRotation(double rotation);
  PzString textString() const;
  void setTextString(const PzString& text);
  PzGeVector3d normal() const;
  /// Stored as a unit vector; eInvalidInput for a zero-length normal.
  Pzen::ErrorStatus setNormal(const PzGeVector3d& normal);
  PzDb::TextHorzMode horizontalMode() const;
  /// eInvalidInput for a value outside the enumeration.
  Pzen::ErrorStatus setHorizontalMode(PzDb::TextHorzMode mode);
  PzDb::TextVertMode verticalMode() const;
  /// eInvalidInput for a value outside the enumeration.
  Pzen::ErrorStatus setVerticalMode(PzDb::TextVertMode mode);
  /// True for left-baseline alignment, where the alignment point is unused.
  bool isDefaultAlignment() const;

  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  Pzen::ErrorStatus getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  Pzen::ErrorStatus moveStretchPointsAt(const PzArray<int>& indices,
                                        const PzGeVector3d& offset) override;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// Section "AcDbText": 10 position, 40 height, 1 text, 50 rotation,
  /// 72 horizontal mode, 11 alignment point, 210 normal, 73 vertical mode.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbText(PzDbSystemInternals* impl);
};

/// Paragraph text in a reference rectangle of a given width, placed at its
/// location, its baseline along its direction. Stretch points: 0 location.
class PZDB_API PzDbMText : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbMText)
  PzDbMText();
  ~PzDbMText() override;

  PzGePoint3d location() const;
  void setLocation(const PzGePoint3d& location);
  PzGeVector3d normal() const;
  /// Stored as a unit vector; the rotation is kept. eInvalidInput for a
  /// zero-length normal.
  Pzen::ErrorStatus setNormal(const PzGeVector3d& normal);
  /// The unit baseline direction, in the plane of the normal.
  PzGeVector3d direction() const;
  /// Stored projected into the plane and made a unit vector; eInvalidInput
  /// when the projection has no length.
  Pzen::ErrorStatus setDirection(const PzGeVector3d& direction);
  /// The direction's angle in the plane.
  double rotation() const;
  void setRotation(double rotation);
  double width() const;
  /// eInvalidInput for a negative width.
  Pzen::ErrorStatus setWidth(double width);
  /// The height of the characters.
  double textHeight() const;
  /// eInvalidInput for a negative height.
  Pzen::ErrorStatus setTextHeight(double height);
  PzString contents() const;
  void setContents(const PzString& contents);

  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  Pzen::ErrorStatus getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  Pzen::ErrorStatus moveStretchPointsAt(const PzArray<int>& indices,
                                        const PzGeVector3d& offset) override;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// Section "AcDbMText": 10 location, 40 text height, 41 width, 1
  /// contents, 210 normal, 11 direction.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbMText(PzDbSystemInternals* impl);
};
