// Dimensions: the shared dimension part (text position, picture block,
// normal), the aligned part both linear kinds hold, the rotated kind's
// rotation, their transforms, stretch points, the measured points that
// follow other entities, and filing. Readers read into locals and change
// the dimension only when their section was read and is valid.
#include "pzdb/dimension.h"

#include "pzdb/block_table.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/entity_support.h"
#include "pzdb/internal/field_list.h"
#include "pzdb/internal/point_association.h"

#include <cmath>

// Keeps a dimension's geometry in step with the entities it measures and carries it to and from
// drawing files. When a followed entity changes, modified turns the new places of the measured
// points into stretch moves, which each linear kind applies to its own points. For filing, a plain
// value part is gathered from the implementation or filled by a filer, and one field list per kind
// drives writer and reader alike, so the two agree on order. The linear kinds share the aligned
// point data and its helpers; they differ in rotation, measurement and filed type.
PZRX_DEFINE_MEMBERS(PzDbDimension)
PZRX_DEFINE_MEMBERS(PzDbAlignedDimension)
PZRX_DEFINE_MEMBERS(PzDbRotatedDimension)

using namespace pzdb_entity;
using pzdb_fields::Field;
using pzdb_fields::Fields;

namespace {

// Section names as they stand in the field lists below; writer and reader take them from the same
// list.
constexpr const wchar_t* kDimensionMarker = L"AcDbDimension";
constexpr const wchar_t* kAlignedMarker = L"AcDbAlignedDimension";
constexpr const wchar_t* kRotatedMarker = L"AcDbRotatedDimension";

// Leaves out the text position, which PzDbDimension::transformBy has already mapped by the time
// this is called; mapping it here would move it twice.
void mapAlignedPart(const PzGeMatrix3d& matrix, PzDbAlignedDimensionImpl* impl) {
  impl->xLine1Point = matrix * impl->xLine1Point;
  impl->xLine2Point = matrix * impl->xLine2Point;
  impl->dimLinePoint = matrix * impl->dimLinePoint;
}

// The order sets the stretch point numbers: 0 and 1 the extension line points, 2 the dimension
// line point, 3 the text. Points are appended, so a caller that indexes the result must pass an
// empty array.
void appendAlignedStretchPoints(const PzDbAlignedDimensionImpl* impl,
                                PzArray<PzGePoint3d>& points) {
  points.append(impl->xLine1Point);
  points.append(impl->xLine2Point);
  points.append(impl->dimLinePoint);
  points.append(impl->textPosition);
}

// `listed` has one flag per stretch point, so a point moves by `offset` at most once per call. It
// must not hold more than kStretchPointCount flags, because they index the array below.
void moveAlignedStretchPoints(PzDbAlignedDimensionImpl* impl, const std::vector<bool>& listed,
                              const PzGeVector3d& offset) {
  // Same order as appendAlignedStretchPoints; changing one without the other would move a
  // different point than the one shown under that number.
  PzGePoint3d* points[] = {&impl->xLine1Point, &impl->xLine2Point, &impl->dimLinePoint,
                           &impl->textPosition};
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (listed[i])
      *points[i] += offset;
}

// Must match the number of points the two helpers above handle, since it sizes the mask passed to
// moveAlignedStretchPoints.
constexpr int kStretchPointCount = 4;
// The measured points are stretch points 0 and 1 of every kind; the
// dimension line point and the text position, 2 and 3, keep their place
// relative to the middle of the two.
constexpr int kMeasuredPointCount = 2;
const PzArray<int> kPlacedPoints{2, 3};

// The definition points' accessors, shared by both linear kinds: each checks
// that `entity` is open for reading or writing, then reads or changes the
// point `field` of its implementation.
using AlignedPoint = PzGePoint3d PzDbAlignedDimensionImpl::*;

// The two linear classes are siblings, but the rotated implementation converts to the aligned one,
// so one helper with a member pointer serves them both.
PzGePoint3d alignedPointOf(const PzDbEntity& entity, const PzDbAlignedDimensionImpl* impl,
                           AlignedPoint field) {
  entity.assertReadEnabled();
  return impl->*field;
}

void setAlignedPointOf(PzDbEntity& entity, PzDbAlignedDimensionImpl* impl, AlignedPoint field,
                       const PzGePoint3d& point) {
  entity.assertWriteEnabled();
  impl->*field = point;
}

// The name of the block record `id` names; empty for another object.
PzString blockNameOf(const PzDbObjectId& id) {
  // Erased records are asked for too, so a dimension that still refers to one can file its name.
  PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead, true);
  auto* record = dynamic_cast<PzDbBlockTableRecord*>(object.get());
  // The cast also gives null when nothing was opened, so both cases end in an empty name.
  return record ? record->getName() : PzString();
}

// The record of `name` in the block table of `database`; null when none.
PzDbObjectId blockNamed(PzDbDatabase* database, const PzString& name) {
  // Without a database the id to open is null, and the result is a null id as for an unknown name.
  PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(
      database ? database->blockTableId() : PzDbObjectId(), PzDb::kForRead);
  auto* table = dynamic_cast<PzDbSymbolTable*>(object.get());
  PzDbObjectId id;
  if (!table || table->getIdAt(name, id) != Pzen::eOk)
    return PzDbObjectId();
  return id;
}

// The dimension part as filed. The picture block is filed by id (340) and,
// for other readers, by name (2); a text without the id names it by name.
// Type, measurement and style are written for other readers only.
struct DimensionPart {
  // The members up to `associations` are set by position in of(), so their order here and there
  // must stay the same.
  PzGePoint3d textPosition;
  PzDbObjectId dimBlockId;
  // Starts as a usable direction, so a part whose normal is not set by a reader still passes
  // isValid.
  PzGeVector3d normal = PzGeVector3d::kZAxis;
  PzString blockName;
  int dimensionType = 0;
  double measurement = 0.0;
  PzString styleName = L"Standard";
  PzDbPointAssociations associations; // filed after the fields

  // The measurement is asked of the dimension and not of `impl`, since each kind computes its own.
  // The block name is looked up at this moment and is not stored in the implementation.
  static DimensionPart of(const PzDbDimension& dimension, const PzDbDimensionImpl& impl, int type) {
    return {impl.textPosition,
            impl.dimBlockId,
            impl.normal,
            blockNameOf(impl.dimBlockId),
            type,
            dimension.measurement(),
            L"Standard",
            impl.associations};
  }
  bool isValid() const {
    // A zero normal has no direction for copyInto to bring to unit length, so it is refused before
    // anything is stored.
    return !normal.isZeroLength() && pzdb_assoc::isValid(associations, kMeasuredPointCount);
  }
  // Type, measurement and style are dropped here: the measurement follows from the points, and the
  // implementation is not given the others.
  void copyInto(PzDbDimensionImpl* impl, PzDbDatabase* database) const {
    impl->textPosition = textPosition;
    // A filed id wins over the name. With a null id and the name "Picture", the record called
    // "Picture" in `database` is used; if there is none, the picture block becomes null.
    impl->dimBlockId =
        dimBlockId.isNull() && !blockName.isEmpty() ? blockNamed(database, blockName) : dimBlockId;
    impl->normal = unitVector(normal);
    impl->associations = associations;
  }
};

// A linear dimension of either kind as filed.
struct LinearPart : DimensionPart {
  PzGePoint3d xLine1Point;
  PzGePoint3d xLine2Point;
  PzGePoint3d dimLinePoint;
  // Stays 0.0 for the aligned kind, whose field list has no rotation.
  double rotation = 0.0;

  // The nested braces fill the base part first, then the points in the order they are declared.
  static LinearPart of(const PzDbDimension& dimension, const PzDbAlignedDimensionImpl& impl,
                       int type, double rotation) {
    return {DimensionPart::of(dimension, impl, type), impl.xLine1Point, impl.xLine2Point,
            impl.dimLinePoint, rotation};
  }
  // Rotation is not copied, since the target is the aligned implementation; the rotated readers
  // store it themselves. The base copy is called by name because this one hides it.
  void copyInto(PzDbAlignedDimensionImpl* impl, PzDbDatabase* database) const {
    DimensionPart::copyInto(impl, database);
    impl->xLine1Point = xLine1Point;
    impl->xLine2Point = xLine2Point;
    impl->dimLinePoint = dimLinePoint;
  }
};

// The "AcDbDimension" section of a value derived from DimensionPart: 2
// block name, 11 text position, 340 picture block, 70 type, 42
// measurement, 3 style, 210 normal.
template <class Data> constexpr std::array<Field<Data>, 8> dimensionSection() {
  using F = Fields<Data>;
  // The order of the entries is the order of filing, with the marker in front. A template is
  // needed because join combines fields of one data type, so the linear kinds build this section
  // anew for LinearPart. The array size in the return type must follow the number of entries.
  return {F::marker(kDimensionMarker),
          dxfOnly(F::text(2, &Data::blockName)),
          F::point(11, &Data::textPosition),
          F::hardPointer(340, &Data::dimBlockId),
          dxfOnly(F::int16(70, &Data::dimensionType)),
          dxfOnly(F::real(42, &Data::measurement)),
          dxfOnly(F::text(3, &Data::styleName)),
          F::vector(210, &Data::normal)};
}

// The list of the plain dimension ends with the normal; the definition point is added only by the
// linear kinds.
constexpr auto kDimensionFields = dimensionSection<DimensionPart>();

using LF = Fields<LinearPart>;
// The definition point (10) ends the dimension section; then
// "AcDbAlignedDimension": 13 and 14 the extension line points.
constexpr auto kAlignedFields = pzdb_fields::join(
    dimensionSection<LinearPart>(),
    std::array{LF::point(10, &LinearPart::dimLinePoint), LF::marker(kAlignedMarker),
               LF::point(13, &LinearPart::xLine1Point), LF::point(14, &LinearPart::xLine2Point)});
// The rotated kind adds 50 rotation to the aligned section, then its own
// (empty) "AcDbRotatedDimension" section.
constexpr auto kRotatedFields = pzdb_fields::join(
    kAlignedFields, std::array{LF::angle(50, &LinearPart::rotation), LF::marker(kRotatedMarker)});

// Filed as group 70. The reading code does not choose a class by it or keep it.
constexpr int kRotatedType = 0;
constexpr int kAlignedType = 1;

// The four filing operations of a dimension part `Part`: its fields, then
// its associations. The readers hand the value to `commit` only when it
// read whole and is valid.
template <class Part>
Pzen::ErrorStatus writeDimensionDwg(PzDbDwgFiler* filer, const Part& part,
                                    std::span<const Field<Part>> fields) {
  // Associations come after the fields, and readDimensionDwg must take them in the same order.
  pzdb_fields::dwgOut(filer, part, fields);
  pzdb_assoc::dwgOut(filer, part.associations);
  return filer->filerStatus();
}

template <class Part, class Commit>
Pzen::ErrorStatus readDimensionDwg(PzDbDwgFiler* filer, std::span<const Field<Part>> fields,
                                   Commit&& commit) {
  // Everything is read into this local part, so each early return below leaves the dimension as it
  // was.
  Part part;
  pzdb_fields::dwgIn(filer, part, fields);
  // After a failed field read the stream position means nothing, so associations are not
  // attempted. Their own result can be ignored because the filer status is tested next.
  if (filer->filerStatus() == Pzen::eOk)
    (void)pzdb_assoc::dwgIn(filer, part.associations);
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  // Data can read without a filer error and still be unusable, such as a zero normal; badDwgData
  // reports that through the filer.
  if (!part.isValid())
    return badDwgData(filer);
  // Runs at most once, after the checks, and is the only place where the dimension is changed.
  commit(part);
  return Pzen::eOk;
}

template <class Part>
Pzen::ErrorStatus writeDimensionDxf(PzDbDxfFiler* filer, const Part& part,
                                    std::span<const Field<Part>> fields) {
  // Same sequence as the DWG form: fields, then associations.
  pzdb_fields::dxfOut(filer, part, fields);
  pzdb_assoc::dxfOut(filer, part.associations);
  return filer->filerStatus();
}

template <class Part, class Commit>
Pzen::ErrorStatus readDimensionDxf(PzDbDxfFiler* filer, std::span<const Field<Part>> fields,
                                   Commit&& commit) {
  Part part;
  Pzen::ErrorStatus status = pzdb_fields::dxfIn(filer, part, fields);
  if (status != Pzen::eOk)
    return status;
  // The associations report failure by their return value here, unlike the DWG reader, which goes
  // by the filer status.
  if (!pzdb_assoc::dxfIn(filer, part.associations))
    return badDxfData(filer);
  // The text may be well formed while the values are not, so this check is separate from the two
  // reads.
  if (!part.isValid())
    return Pzen::eBadDxfData;
  commit(part);
  return Pzen::eOk;
}

} // namespace

// ---------------------------------------------------------------------------
// The dimension part

PzDbDimension::PzDbDimension(PzDbSystemInternals* impl)
    : PzDbEntity(impl ? impl : new PzDbDimensionImpl) {}
PzDbDimension::~PzDbDimension() = default;

PzGePoint3d PzDbDimension::textPosition() const {
  assertReadEnabled();
  return implOf<PzDbDimensionImpl>(this)->textPosition;
}

void PzDbDimension::setTextPosition(const PzGePoint3d& position) {
  assertWriteEnabled();
  implOf<PzDbDimensionImpl>(this)->textPosition = position;
}

PzDbObjectId PzDbDimension::dimBlockId() const {
  assertReadEnabled();
  return implOf<PzDbDimensionImpl>(this)->dimBlockId;
}

void PzDbDimension::setDimBlockId(const PzDbObjectId& id) {
  assertWriteEnabled();
  implOf<PzDbDimensionImpl>(this)->dimBlockId = id;
}

PzGeVector3d PzDbDimension::normal() const {
  assertReadEnabled();
  return implOf<PzDbDimensionImpl>(this)->normal;
}

// Stores unit length, so (0, 0, 5) becomes (0, 0, 1). The zero vector is refused before the write
// check, with nothing changed.
Pzen::ErrorStatus PzDbDimension::setNormal(const PzGeVector3d& normal) {
  if (normal.isZeroLength())
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  implOf<PzDbDimensionImpl>(this)->normal = normal.normal();
  return Pzen::eOk;
}

// A matrix that is not conformal is refused before any change. The linear kinds rely on this: they
// call it first and map their own points only on eOk, so a refusal leaves the whole dimension
// unmoved.
Pzen::ErrorStatus PzDbDimension::transformBy(const PzGeMatrix3d& matrix) {
  if (!isConformal(matrix))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  PzDbDimensionImpl* impl = implOf<PzDbDimensionImpl>(this);
  impl->textPosition = matrix * impl->textPosition;
  impl->normal = transformedNormal(matrix, impl->normal);
  return Pzen::eOk;
}

bool PzDbDimension::isAssociative() const {
  assertReadEnabled();
  // True as soon as one measured point follows another entity.
  return !implOf<PzDbDimensionImpl>(this)->associations.empty();
}

Pzen::ErrorStatus PzDbDimension::setPointAssociation(int point, const PzDbObjectId& target,
                                                     int stretchPointIndex) {
  // The range of `point` is not tested here, unlike in the two methods below; the number of
  // measured points is handed on instead.
  return pzdb_assoc::associate(*this, implOf<PzDbDimensionImpl>(this)->associations,
                               kMeasuredPointCount, point, target, stretchPointIndex);
}

Pzen::ErrorStatus PzDbDimension::getPointAssociation(int point, PzDbObjectId& target,
                                                     int& stretchPointIndex) const {
  assertReadEnabled();
  // Only 0 and 1 pass. The dimension line point and the text position are stretch points too, but
  // they cannot follow an entity.
  if (point < 0 || point >= kMeasuredPointCount)
    return Pzen::eIndexOutOfRange;
  return pzdb_assoc::get(implOf<PzDbDimensionImpl>(this)->associations, point, target,
                         stretchPointIndex);
}

Pzen::ErrorStatus PzDbDimension::removePointAssociation(int point) {
  if (point < 0 || point >= kMeasuredPointCount)
    return Pzen::eIndexOutOfRange;
  // The result is eOk whether or not the point had an association, so callers can remove without
  // asking first.
  pzdb_assoc::drop(*this, implOf<PzDbDimensionImpl>(this)->associations, point);
  return Pzen::eOk;
}

// Reacts to a change of another entity: finds which measured points follow `changed`, moves those
// to their new places, then shifts the dimension line and text to suit. An unrelated change ends
// at once without opening anything for writing.
void PzDbDimension::modified(const PzDbObject* changed) {
  const auto moves =
      pzdb_assoc::followedPoints(implOf<PzDbDimensionImpl>(this)->associations, changed);
  if (moves.empty())
    return;
  PzArray<PzGePoint3d> points;
  // The indexing below needs all four points, so a kind that does not supply them is left alone.
  if (getStretchPoints(points) != Pzen::eOk || points.length() < kStretchPointCount)
    return;
  // Sum of half of each measured point's move, which is the move of the middle between them. If
  // point 0 moves by (4, 0, 0) and point 1 stays, it is (2, 0, 0); if both move by (4, 0, 0), it
  // is (4, 0, 0).
  PzGeVector3d placement(0.0, 0.0, 0.0);
  for (const auto& [point, at] : moves) {
    // A point already in place needs no move, so a change that leaves both where they are writes
    // nothing.
    if (at == points[point])
      continue;
    // Measured from the places read before the loop, so moving one point does not affect the
    // offset of the other.
    const PzGeVector3d offset = at - points[point];
    (void)moveStretchPointsAt({point}, offset);
    placement += offset * 0.5;
  }
  // Done once after the loop, with both shares added up. Points that move by opposite amounts
  // leave the middle, and so the line and text, where they were.
  if (placement != PzGeVector3d(0.0, 0.0, 0.0))
    (void)moveStretchPointsAt(kPlacedPoints, placement);
}

Pzen::ErrorStatus PzDbDimension::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  // A plain dimension is filed with the rotated kind's type number but with the dimension section
  // alone.
  return writeDimensionDwg<DimensionPart>(
      filer, DimensionPart::of(*this, *implOf<PzDbDimensionImpl>(this), kRotatedType),
      kDimensionFields);
}

Pzen::ErrorStatus PzDbDimension::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // The filer's database is passed along so that a picture block given only by name can be looked
  // up in it.
  return readDimensionDwg<DimensionPart>(filer, kDimensionFields, [&](const DimensionPart& part) {
    part.copyInto(implOf<PzDbDimensionImpl>(this), filer->database());
  });
}

Pzen::ErrorStatus PzDbDimension::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  return writeDimensionDxf<DimensionPart>(
      filer, DimensionPart::of(*this, *implOf<PzDbDimensionImpl>(this), kRotatedType),
      kDimensionFields);
}

Pzen::ErrorStatus PzDbDimension::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  return readDimensionDxf<DimensionPart>(filer, kDimensionFields, [&](const DimensionPart& part) {
    part.copyInto(implOf<PzDbDimensionImpl>(this), filer->database());
  });
}

// ---------------------------------------------------------------------------
// Aligned dimension

PzDbAlignedDimension::PzDbAlignedDimension() : PzDbDimension(new PzDbAlignedDimensionImpl) {}
PzDbAlignedDimension::PzDbAlignedDimension(PzDbSystemInternals* impl) : PzDbDimension(impl) {}
PzDbAlignedDimension::~PzDbAlignedDimension() = default;

PzGePoint3d PzDbAlignedDimension::xLine1Point() const {
  return alignedPointOf(*this, implOf<PzDbAlignedDimensionImpl>(this),
                        &PzDbAlignedDimensionImpl::xLine1Point);
}

void PzDbAlignedDimension::setXLine1Point(const PzGePoint3d& point) {
  setAlignedPointOf(*this, implOf<PzDbAlignedDimensionImpl>(this),
                    &PzDbAlignedDimensionImpl::xLine1Point, point);
}

PzGePoint3d PzDbAlignedDimension::xLine2Point() const {
  return alignedPointOf(*this, implOf<PzDbAlignedDimensionImpl>(this),
                        &PzDbAlignedDimensionImpl::xLine2Point);
}

void PzDbAlignedDimension::setXLine2Point(const PzGePoint3d& point) {
  setAlignedPointOf(*this, implOf<PzDbAlignedDimensionImpl>(this),
                    &PzDbAlignedDimensionImpl::xLine2Point, point);
}

PzGePoint3d PzDbAlignedDimension::dimLinePoint() const {
  return alignedPointOf(*this, implOf<PzDbAlignedDimensionImpl>(this),
                        &PzDbAlignedDimensionImpl::dimLinePoint);
}

void PzDbAlignedDimension::setDimLinePoint(const PzGePoint3d& point) {
  setAlignedPointOf(*this, implOf<PzDbAlignedDimensionImpl>(this),
                    &PzDbAlignedDimensionImpl::dimLinePoint, point);
}

// Straight distance in space between the extension line points; the dimension line point and the
// normal play no part.
double PzDbAlignedDimension::measurement() const {
  const PzDbAlignedDimensionImpl* impl = implOf<PzDbAlignedDimensionImpl>(this);
  assertReadEnabled();
  return impl->xLine1Point.distanceTo(impl->xLine2Point);
}

Pzen::ErrorStatus PzDbAlignedDimension::transformBy(const PzGeMatrix3d& matrix) {
  Pzen::ErrorStatus status = PzDbDimension::transformBy(matrix);
  // Stops before the points are mapped, so they stay consistent with the text and normal the base
  // left unchanged.
  if (status != Pzen::eOk)
    return status;
  mapAlignedPart(matrix, implOf<PzDbAlignedDimensionImpl>(this));
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbAlignedDimension::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  assertReadEnabled();
  // Covers the base class text position as well, because the helper reads it from the same
  // implementation.
  appendAlignedStretchPoints(implOf<PzDbAlignedDimensionImpl>(this), points);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbAlignedDimension::moveStretchPointsAt(const PzArray<int>& indices,
                                                            const PzGeVector3d& offset) {
  // Turns the index list into one flag per stretch point, sized to match the helper that uses it.
  const std::vector<bool> listed = listedMask(indices, kStretchPointCount);
  // With nothing to move, the call succeeds even on a dimension that is not open for writing.
  if (!anyListed(listed))
    return Pzen::eOk;
  assertWriteEnabled();
  moveAlignedStretchPoints(implOf<PzDbAlignedDimensionImpl>(this), listed, offset);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbAlignedDimension::dwgOutFields(PzDbDwgFiler* filer) const {
  // Goes to PzDbEntity and skips PzDbDimension, since kAlignedFields already starts with the
  // dimension section; calling the direct base would file that section and the associations twice.
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  return writeDimensionDwg<LinearPart>(
      filer, LinearPart::of(*this, *implOf<PzDbAlignedDimensionImpl>(this), kAlignedType, 0.0),
      kAlignedFields);
}

Pzen::ErrorStatus PzDbAlignedDimension::dwgInFields(PzDbDwgFiler* filer) {
  // Skips PzDbDimension as the writer does, so the stream is taken apart in the order it was put
  // together.
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  auto* impl = implOf<PzDbAlignedDimensionImpl>(this);
  return readDimensionDwg<LinearPart>(filer, kAlignedFields, [&](const LinearPart& part) {
    part.copyInto(impl, filer->database());
  });
}

Pzen::ErrorStatus PzDbAlignedDimension::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  return writeDimensionDxf<LinearPart>(
      filer, LinearPart::of(*this, *implOf<PzDbAlignedDimensionImpl>(this), kAlignedType, 0.0),
      kAlignedFields);
}

Pzen::ErrorStatus PzDbAlignedDimension::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  auto* impl = implOf<PzDbAlignedDimensionImpl>(this);
  // Stores the dimension part and the three points together, so a bad section cannot leave new
  // points beside an old text position.
  return readDimensionDxf<LinearPart>(filer, kAlignedFields, [&](const LinearPart& part) {
    part.copyInto(impl, filer->database());
  });
}

// ---------------------------------------------------------------------------
// Rotated dimension

PzDbRotatedDimension::PzDbRotatedDimension() : PzDbDimension(new PzDbRotatedDimensionImpl) {}
PzDbRotatedDimension::PzDbRotatedDimension(PzDbSystemInternals* impl) : PzDbDimension(impl) {}
PzDbRotatedDimension::~PzDbRotatedDimension() = default;

PzGePoint3d PzDbRotatedDimension::xLine1Point() const {
  // The member pointer names the aligned implementation, where the field is declared; the rotated
  // one is converted to it on the way in.
  return alignedPointOf(*this, implOf<PzDbRotatedDimensionImpl>(this),
                        &PzDbAlignedDimensionImpl::xLine1Point);
}

void PzDbRotatedDimension::setXLine1Point(const PzGePoint3d& point) {
  setAlignedPointOf(*this, implOf<PzDbRotatedDimensionImpl>(this),
                    &PzDbAlignedDimensionImpl::xLine1Point, point);
}

PzGePoint3d PzDbRotatedDimension::xLine2Point() const {
  return alignedPointOf(*this, implOf<PzDbRotatedDimensionImpl>(this),
                        &PzDbAlignedDimensionImpl::xLine2Point);
}

void PzDbRotatedDimension::setXLine2Point(const PzGePoint3d& point) {
  setAlignedPointOf(*this, implOf<PzDbRotatedDimensionImpl>(this),
                    &PzDbAlignedDimensionImpl::xLine2Point, point);
}

PzGePoint3d PzDbRotatedDimension::dimLinePoint() const {
  return alignedPointOf(*this, implOf<PzDbRotatedDimensionImpl>(this),
                        &PzDbAlignedDimensionImpl::dimLinePoint);
}

void PzDbRotatedDimension::setDimLinePoint(const PzGePoint3d& point) {
  setAlignedPointOf(*this, implOf<PzDbRotatedDimensionImpl>(this),
                    &PzDbAlignedDimensionImpl::dimLinePoint, point);
}

double PzDbRotatedDimension::rotation() const {
  assertReadEnabled();
  return implOf<PzDbRotatedDimensionImpl>(this)->rotation;
}

// The angle is stored as given, without bringing it into a fixed range.
void PzDbRotatedDimension::setRotation(double rotation) {
  assertWriteEnabled();
  implOf<PzDbRotatedDimensionImpl>(this)->rotation = rotation;
}

double PzDbRotatedDimension::measurement() const {
  assertReadEnabled();
  const PzDbRotatedDimensionImpl* impl = implOf<PzDbRotatedDimensionImpl>(this);
  // The direction depends on the normal too, so changing the normal can change the measurement
  // while the points and rotation stay the same.
  const PzGeVector3d direction = directionInPlane(impl->rotation, impl->normal);
  // Length of the span along the dimension direction. For points (0, 0, 0) and (3, 4, 0) and a
  // direction along X it is 3, where the aligned kind gives 5. The absolute value makes the result
  // independent of which point comes first.
  return std::fabs((impl->xLine2Point - impl->xLine1Point).dotProduct(direction));
}

Pzen::ErrorStatus PzDbRotatedDimension::transformBy(const PzGeMatrix3d& matrix) {
  PzDbRotatedDimensionImpl* impl = implOf<PzDbRotatedDimensionImpl>(this);
  // Must be worked out before the base call below, which overwrites the normal this direction is
  // built from. The rotation is an angle, so it is carried over by mapping its direction and
  // measuring the angle again.
  const PzGeVector3d direction = matrix * directionInPlane(impl->rotation, impl->normal);
  // The plane after the transform, computed the same way as in the base, so the new angle is
  // measured against the normal that will be stored.
  const PzGeVector3d normal = transformedNormal(matrix, impl->normal);
  // A matrix that shrinks everything to a point leaves no direction to measure, so the old angle
  // is kept.
  const double rotation =
      collapsesToPoint(matrix) ? impl->rotation : angleInPlane(direction, normal, impl->rotation);
  Pzen::ErrorStatus status = PzDbDimension::transformBy(matrix);
  if (status != Pzen::eOk)
    return status;
  mapAlignedPart(matrix, impl);
  // Stored only after the base accepted the matrix, so a refused transform does not turn the
  // dimension.
  impl->rotation = rotation;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbRotatedDimension::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  assertReadEnabled();
  // The rotation has no stretch point of its own, so the numbering is the same as for the aligned
  // kind and modified can treat both alike.
  appendAlignedStretchPoints(implOf<PzDbRotatedDimensionImpl>(this), points);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbRotatedDimension::moveStretchPointsAt(const PzArray<int>& indices,
                                                            const PzGeVector3d& offset) {
  const std::vector<bool> listed = listedMask(indices, kStretchPointCount);
  if (!anyListed(listed))
    return Pzen::eOk;
  assertWriteEnabled();
  // Points move but the rotation stays, so moving one extension line point can change the
  // measurement without turning the dimension line.
  moveAlignedStretchPoints(implOf<PzDbRotatedDimensionImpl>(this), listed, offset);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbRotatedDimension::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbRotatedDimensionImpl* impl = implOf<PzDbRotatedDimensionImpl>(this);
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  // The implementation is passed as the aligned one, which does not carry the angle, so the
  // rotation goes along as a separate argument.
  return writeDimensionDwg<LinearPart>(
      filer, LinearPart::of(*this, *impl, kRotatedType, impl->rotation), kRotatedFields);
}

Pzen::ErrorStatus PzDbRotatedDimension::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  auto* impl = implOf<PzDbRotatedDimensionImpl>(this);
  return readDimensionDwg<LinearPart>(filer, kRotatedFields, [&](const LinearPart& part) {
    part.copyInto(impl, filer->database());
    // Set inside the commit, so the angle changes together with the points and only for valid
    // data; copyInto leaves it out.
    impl->rotation = part.rotation;
  });
}

Pzen::ErrorStatus PzDbRotatedDimension::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbRotatedDimensionImpl* impl = implOf<PzDbRotatedDimensionImpl>(this);
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  // Uses the same part and field list as the DWG form, so a field added to kRotatedFields reaches
  // both writers and both readers.
  return writeDimensionDxf<LinearPart>(
      filer, LinearPart::of(*this, *impl, kRotatedType, impl->rotation), kRotatedFields);
}

Pzen::ErrorStatus PzDbRotatedDimension::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  auto* impl = implOf<PzDbRotatedDimensionImpl>(this);
  // On a failed or invalid read this function is not called, and the old points and rotation stay
  // paired.
  return readDimensionDxf<LinearPart>(filer, kRotatedFields, [&](const LinearPart& part) {
    part.copyInto(impl, filer->database());
    impl->rotation = part.rotation;
  });
}
