// Text entities: single-line and paragraph text, their transforms (the
// readable-text rule under mirroring), stretch points and filing. Readers
// read into locals and change the entity only when the whole section was
// read and is valid.
#include "pzdb/text.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/entity_support.h"
#include "pzdb/internal/text_data.h"

#include <cmath>

// Stores, transforms and files two kinds of text that describe their direction differently:
// single-line text keeps an angle in the plane of its normal, paragraph text keeps a unit vector
// in that plane and derives the angle from it. A change of normal is therefore handled differently
// in each. For filing, values pass through a plain data struct and a field table shared by the DWG
// and DXF methods, and copyInto brings read values into the implementation. Stretching works by
// point index, so getStretchPoints and moveStretchPointsAt must agree on which points exist.
PZRX_DEFINE_MEMBERS(PzDbText)
PZRX_DEFINE_MEMBERS(PzDbMText)

using namespace pzdb_entity;
using namespace pzdb_text;
using pzdb_fields::Fields;

namespace {

constexpr const wchar_t* kTextMarker = L"AcDbText";
constexpr const wchar_t* kMTextMarker = L"AcDbMText";

// The baseline direction after `matrix`, kept readable when the matrix
// reverses orientation; `normal` is the mapped normal.
PzGeVector3d mappedBaseline(const PzGeMatrix3d& matrix, const PzGeVector3d& direction,
                            const PzGeVector3d& normal) {
  const PzGeVector3d image = matrix * direction;
  return reversesOrientation(matrix) ? readableDirection(image, normal) : image;
}

// `direction` projected into the plane of `normal`, as a unit vector; zero
// when the projection has no length. A direction in the plane already
// (within 1e-12 of its length) is only made a unit vector, so that a
// projected direction projects to itself and reads back from a filer bit
// for bit what was written. For that the projection must land in the plane
// by the same test: the normal is made a unit vector by division (one kept
// as filed, a unit vector within 1e-12, would leave the projection out of
// the plane by as much), and a second pass takes out what rounding left of
// a direction close to the normal.
PzGeVector3d projectedDirection(const PzGeVector3d& direction, const PzGeVector3d& normal) {
  const PzGeVector3d unitNormal = normal.normal();
  PzGeVector3d projected = direction;
  for (int pass = 0; pass < 2; ++pass) {
    const double along = projected.dotProduct(unitNormal);
    // A zero vector passes this test too, as 0 <= 0. For a direction along the normal, such as (0,
    // 0, 2) with normal (0, 0, 1), the first pass leaves nothing and the second ends with the zero
    // vector that callers test for.
    if (std::fabs(along) <= 1e-12 * projected.length())
      return unitVector(projected);
    projected = (projected - unitNormal * along).normal();
  }
  return projected;
}

// The setter of a length that may not be negative (a height, a width),
// shared by both kinds of text: eInvalidInput, nothing changed, for a
// negative value; else `entity` is opened for writing and `field` set.
Pzen::ErrorStatus setNonNegative(PzDbEntity& entity, double& field, double value) {
  // Written as a negated >= so that NaN, for which the comparison is false, is refused along with
  // negative values. Zero is allowed.
  if (!(value >= 0.0))
    return Pzen::eInvalidInput;
  // Callers take `field` from the implementation object before this call, so that object must stay
  // in place when the entity is opened for writing.
  entity.assertWriteEnabled();
  field = value;
  return Pzen::eOk;
}

// A text's fields: the first "AcDbText" section, then a second one with
// the vertical mode.
constexpr auto kTextFields = pzdb_fields::join(
    textSection<TextData>(), std::array{Fields<TextData>::marker(kTextMarker),
                                        Fields<TextData>::int16(73, &TextData::verticalMode)});

// A paragraph text as filed.
struct MTextData {
  PzGePoint3d location;
  // With these defaults a fresh struct passes isValid: the two vectors have unit length and stand
  // at right angles.
  PzGeVector3d normal = PzGeVector3d::kZAxis;
  PzGeVector3d direction = PzGeVector3d::kXAxis;
  double width = 0.0;
  double textHeight = 0.0;
  PzString contents;

  static MTextData of(const PzDbMTextImpl& impl) {
    // The braces fill the members in declaration order. Width and text height are both doubles, so
    // exchanging them here or in the struct would still compile and silently swap the values.
    return {impl.location, impl.normal, impl.direction, impl.width, impl.textHeight, impl.contents};
  }
  bool isValid() const {
    // The normal is tested for length before unitVector is applied to it. A direction parallel to
    // the normal fails because its projection is zero, and a NaN width or height fails the >=
    // tests.
    return width >= 0.0 && textHeight >= 0.0 && !normal.isZeroLength() &&
           projectedDirection(direction, unitVector(normal)).lengthSqrd() != 0.0;
  }
  void copyInto(PzDbMTextImpl* impl) const {
    impl->location = location;
    // The normal is stored first, because the direction is projected into the plane of the stored
    // unit normal. A filed normal of (0, 0, 2) becomes (0, 0, 1), and a direction of (1, 0, 1)
    // then becomes (1, 0, 0).
    impl->normal = unitVector(normal);
    impl->direction = projectedDirection(direction, impl->normal);
    impl->width = width;
    impl->textHeight = textHeight;
    impl->contents = contents;
  }
};

using M = Fields<MTextData>;
// Writers and readers of both formats go through this one table, so the two sides stay in step.
// The numbers are DXF group codes. Adding or moving an entry changes both what is written and what
// is expected on reading.
constexpr pzdb_fields::Field<MTextData> kMTextFields[] = {M::marker(kMTextMarker),
                                                          M::point(10, &MTextData::location),
                                                          M::vector(210, &MTextData::normal),
                                                          M::vector(11, &MTextData::direction),
                                                          M::real(41, &MTextData::width),
                                                          M::real(40, &MTextData::textHeight),
                                                          M::text(1, &MTextData::contents)};

} // namespace

// ---------------------------------------------------------------------------
// Text

PzDbText::PzDbText() : PzDbEntity(new PzDbTextImpl) {}
PzDbText::PzDbText(PzDbSystemInternals* impl) : PzDbEntity(impl) {}
PzDbText::~PzDbText() = default;

PzGePoint3d PzDbText::position() const {
  assertReadEnabled();
  return implOf<PzDbTextImpl>(this)->position;
}

// Moves the position only. The alignment point is kept separately, and neither setter shifts the
// other point.
void PzDbText::setPosition(const PzGePoint3d& position) {
  assertWriteEnabled();
  implOf<PzDbTextImpl>(this)->position = position;
}

PzGePoint3d PzDbText::alignmentPoint() const {
  assertReadEnabled();
  return implOf<PzDbTextImpl>(this)->alignmentPoint;
}

void PzDbText::setAlignmentPoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbTextImpl>(this)->alignmentPoint = point;
}

double PzDbText::height() const {
  assertReadEnabled();
  return implOf<PzDbTextImpl>(this)->height;
}

Pzen::ErrorStatus PzDbText::setHeight(double height) {
  return setNonNegative(*this, implOf<PzDbTextImpl>(this)->height, height);
}

double PzDbText::rotation() const {
  assertReadEnabled();
  return implOf<PzDbTextImpl>(this)->rotation;
}

// The angle is stored as given, without reducing it to one turn.
void PzDbText::setRotation(double rotation) {
  assertWriteEnabled();
  implOf<PzDbTextImpl>(this)->rotation = rotation;
}

PzString PzDbText::textString() const {
  assertReadEnabled();
  return implOf<PzDbTextImpl>(this)->textString;
}

void PzDbText::setTextString(const PzString& text) {
  assertWriteEnabled();
  implOf<PzDbTextImpl>(this)->textString = text;
}

PzGeVector3d PzDbText::normal() const {
  assertReadEnabled();
  return implOf<PzDbTextImpl>(this)->normal;
}

Pzen::ErrorStatus PzDbText::setNormal(const PzGeVector3d& normal) {
  if (normal.isZeroLength())
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  // Stored at unit length. The rotation keeps its number, which from now on is measured in the
  // plane of the new normal, so the text turns with the plane.
  implOf<PzDbTextImpl>(this)->normal = normal.normal();
  return Pzen::eOk;
}

PzDb::TextHorzMode PzDbText::horizontalMode() const {
  assertReadEnabled();
  return implOf<PzDbTextImpl>(this)->horizontalMode;
}

Pzen::ErrorStatus PzDbText::setHorizontalMode(PzDb::TextHorzMode mode) {
  // The enum type alone does not keep out values beyond its enumerators, so the mode is checked
  // before it is stored.
  if (!isHorizontalMode(mode))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  implOf<PzDbTextImpl>(this)->horizontalMode = mode;
  return Pzen::eOk;
}

PzDb::TextVertMode PzDbText::verticalMode() const {
  assertReadEnabled();
  return implOf<PzDbTextImpl>(this)->verticalMode;
}

Pzen::ErrorStatus PzDbText::setVerticalMode(PzDb::TextVertMode mode) {
  if (!isVerticalMode(mode))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  implOf<PzDbTextImpl>(this)->verticalMode = mode;
  return Pzen::eOk;
}

bool PzDbText::isDefaultAlignment() const {
  const PzDbTextImpl* impl = implOf<PzDbTextImpl>(this);
  assertReadEnabled();
  // Both modes must have their default. The stretch methods use this answer to choose between one
  // point and two: the alignment point takes part only when the alignment is not the default.
  return impl->horizontalMode == PzDb::kTextLeft && impl->verticalMode == PzDb::kTextBase;
}

Pzen::ErrorStatus PzDbText::transformBy(const PzGeMatrix3d& matrix) {
  // One height and one angle cannot describe text that is sheared or scaled unevenly, so such a
  // matrix is refused before anything changes.
  if (!isConformal(matrix))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  PzDbTextImpl* impl = implOf<PzDbTextImpl>(this);
  // A matrix that shrinks everything to a point leaves no direction to measure, so normal and
  // rotation stay as they are. The points and the height are still mapped.
  if (!collapsesToPoint(matrix)) {
    // Both results come from the old normal and the old rotation, so these are replaced only
    // afterwards. For a quarter turn about Z, text at rotation 0 has the baseline (1, 0, 0), which
    // maps to (0, 1, 0), and the angle becomes pi/2.
    const PzGeVector3d normal = transformedNormal(matrix, impl->normal);
    const PzGeVector3d baseline =
        mappedBaseline(matrix, directionInPlane(impl->rotation, impl->normal), normal);
    impl->rotation = angleInPlane(baseline, normal, impl->rotation);
    impl->normal = normal;
  }
  impl->position = matrix * impl->position;
  impl->alignmentPoint = matrix * impl->alignmentPoint;
  // Height has no direction, so only the scale factor applies: 2.5 under a scale of 2 becomes 5.
  impl->height *= matrix.scale();
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbText::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  // Points are appended, so what the array held before stays. The position comes first and the
  // alignment point second, the order moveStretchPointsAt counts in. position() also makes the
  // read check for the direct access below.
  points.append(position());
  if (!isDefaultAlignment())
    points.append(implOf<PzDbTextImpl>(this)->alignmentPoint);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbText::moveStretchPointsAt(const PzArray<int>& indices,
                                                const PzGeVector3d& offset) {
  // The mask holds one flag per stretch point, so an index given twice still moves its point once.
  // When nothing is listed, the entity is not opened for writing.
  const std::vector<bool> listed = listedMask(indices, isDefaultAlignment() ? 1 : 2);
  if (!anyListed(listed))
    return Pzen::eOk;
  assertWriteEnabled();
  if (listed[0])
    implOf<PzDbTextImpl>(this)->position += offset;
  // With default alignment there is one stretch point, and the size test keeps the second flag
  // from being read where the mask has none.
  if (listed.size() > 1 && listed[1])
    implOf<PzDbTextImpl>(this)->alignmentPoint += offset;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbText::dwgOutFields(PzDbDwgFiler* filer) const {
  // The entity's own data goes first, and dwgInFields reads in the same order. When it fails, no
  // text fields are written.
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  return pzdb_fields::writeDwg<TextData>(filer, TextData::of(*implOf<PzDbTextImpl>(this)),
                                         kTextFields);
}

Pzen::ErrorStatus PzDbText::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // Read values wait in the local struct until this step hands them to the entity.
  return pzdb_fields::readDwg<TextData>(filer, {}, kTextFields, [&](const TextData& data) {
    data.copyInto(implOf<PzDbTextImpl>(this));
  });
}

Pzen::ErrorStatus PzDbText::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  return pzdb_fields::writeDxf<TextData>(filer, TextData::of(*implOf<PzDbTextImpl>(this)),
                                         kTextFields);
}

Pzen::ErrorStatus PzDbText::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // The same struct, table and copy step serve the DWG reader, so a rule added to TextData holds
  // for both formats.
  return pzdb_fields::readDxf<TextData>(filer, {}, kTextFields, [&](const TextData& data) {
    data.copyInto(implOf<PzDbTextImpl>(this));
  });
}

// ---------------------------------------------------------------------------
// Paragraph text

PzDbMText::PzDbMText() : PzDbEntity(new PzDbMTextImpl) {}
PzDbMText::PzDbMText(PzDbSystemInternals* impl) : PzDbEntity(impl) {}
PzDbMText::~PzDbMText() = default;

PzGePoint3d PzDbMText::location() const {
  assertReadEnabled();
  return implOf<PzDbMTextImpl>(this)->location;
}

void PzDbMText::setLocation(const PzGePoint3d& location) {
  assertWriteEnabled();
  implOf<PzDbMTextImpl>(this)->location = location;
}

PzGeVector3d PzDbMText::normal() const {
  assertReadEnabled();
  return implOf<PzDbMTextImpl>(this)->normal;
}

Pzen::ErrorStatus PzDbMText::setNormal(const PzGeVector3d& normal) {
  PzDbMTextImpl* impl = implOf<PzDbMTextImpl>(this);
  if (normal.isZeroLength())
    return Pzen::eInvalidInput;
  // Taken before the normal changes, as the angle is measured in the old plane. The direction is
  // then rebuilt from it: an angle of pi/2 stays pi/2 while the vector moves into the new plane.
  // The old vector could point out of that plane.
  const double kept = rotation();
  assertWriteEnabled();
  impl->normal = normal.normal();
  impl->direction = directionInPlane(kept, impl->normal);
  return Pzen::eOk;
}

PzGeVector3d PzDbMText::direction() const {
  assertReadEnabled();
  return implOf<PzDbMTextImpl>(this)->direction;
}

Pzen::ErrorStatus PzDbMText::setDirection(const PzGeVector3d& direction) {
  // The argument needs neither unit length nor to lie in the plane: with normal (0, 0, 1), (3, 4,
  // 5) is stored as (0.6, 0.8, 0). A zero vector, or one along the normal, has no projection and
  // is refused.
  const PzGeVector3d projected = projectedDirection(direction, normal());
  if (projected.lengthSqrd() == 0.0)
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  implOf<PzDbMTextImpl>(this)->direction = projected;
  return Pzen::eOk;
}

double PzDbMText::rotation() const {
  const PzDbMTextImpl* impl = implOf<PzDbMTextImpl>(this);
  assertReadEnabled();
  // The angle is worked out from the stored direction and not kept beside it, so the two cannot
  // disagree.
  return angleInPlane(impl->direction, impl->normal, 0.0);
}

void PzDbMText::setRotation(double rotation) {
  PzDbMTextImpl* impl = implOf<PzDbMTextImpl>(this);
  assertWriteEnabled();
  // Only the resulting direction is stored. Whole turns in the angle are lost, so rotation() need
  // not return the number given here.
  impl->direction = directionInPlane(rotation, impl->normal);
}

double PzDbMText::width() const {
  assertReadEnabled();
  return implOf<PzDbMTextImpl>(this)->width;
}

Pzen::ErrorStatus PzDbMText::setWidth(double width) {
  return setNonNegative(*this, implOf<PzDbMTextImpl>(this)->width, width);
}

double PzDbMText::textHeight() const {
  assertReadEnabled();
  return implOf<PzDbMTextImpl>(this)->textHeight;
}

Pzen::ErrorStatus PzDbMText::setTextHeight(double height) {
  return setNonNegative(*this, implOf<PzDbMTextImpl>(this)->textHeight, height);
}

PzString PzDbMText::contents() const {
  assertReadEnabled();
  return implOf<PzDbMTextImpl>(this)->contents;
}

void PzDbMText::setContents(const PzString& contents) {
  assertWriteEnabled();
  implOf<PzDbMTextImpl>(this)->contents = contents;
}

Pzen::ErrorStatus PzDbMText::transformBy(const PzGeMatrix3d& matrix) {
  // Width and text height share one scale factor, which an uneven scaling could not supply.
  if (!isConformal(matrix))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  PzDbMTextImpl* impl = implOf<PzDbMTextImpl>(this);
  // Under a collapsing matrix the direction's image is zero, and storing it would break the rule
  // that the direction is a unit vector in the plane of the normal.
  if (!collapsesToPoint(matrix)) {
    const PzGeVector3d normal = transformedNormal(matrix, impl->normal);
    const PzGeVector3d baseline = mappedBaseline(matrix, impl->direction, normal);
    // The image of a unit vector takes on the matrix's scale and some rounding. Projecting it
    // restores unit length and puts it into the plane of the new normal.
    impl->direction = projectedDirection(baseline, normal);
    impl->normal = normal;
  }
  // Both lengths take the same factor, which keeps their proportion: under 0.5 a width of 10
  // becomes 5 and a text height of 2.5 becomes 1.25.
  const double scale = matrix.scale();
  impl->location = matrix * impl->location;
  impl->width *= scale;
  impl->textHeight *= scale;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbMText::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  // The location is the single stretch point, so stretching moves the paragraph as a whole and
  // leaves its width alone.
  points.append(location());
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbMText::moveStretchPointsAt(const PzArray<int>& indices,
                                                 const PzGeVector3d& offset) {
  // The mask covers just index 0, and without it the entity is not opened for writing.
  if (!anyListed(listedMask(indices, 1)))
    return Pzen::eOk;
  assertWriteEnabled();
  implOf<PzDbMTextImpl>(this)->location += offset;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbMText::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  return pzdb_fields::writeDwg<MTextData>(filer, MTextData::of(*implOf<PzDbMTextImpl>(this)),
                                          kMTextFields);
}

Pzen::ErrorStatus PzDbMText::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // copyInto normalises on the way in, so a paragraph that was read keeps the same unit-length
  // rules as one changed through the setters.
  return pzdb_fields::readDwg<MTextData>(filer, {}, kMTextFields, [&](const MTextData& data) {
    data.copyInto(implOf<PzDbMTextImpl>(this));
  });
}

Pzen::ErrorStatus PzDbMText::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  return pzdb_fields::writeDxf<MTextData>(filer, MTextData::of(*implOf<PzDbMTextImpl>(this)),
                                          kMTextFields);
}

Pzen::ErrorStatus PzDbMText::dxfInFields(PzDbDxfFiler* filer) {
  // The entity's data must be consumed first, because dxfOutFields writes the paragraph's section
  // after it.
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  return pzdb_fields::readDxf<MTextData>(filer, {}, kMTextFields, [&](const MTextData& data) {
    data.copyInto(implOf<PzDbMTextImpl>(this));
  });
}
