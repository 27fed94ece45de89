// Curve entities: lines, circles, arcs and lightweight polylines, their
// transforms, stretch points and filing, and the copy that gives what
// filing gives without the stream. Readers read into locals and change the
// entity only when the whole section was read and is valid.
#include "pzdb/curves.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/entity_support.h"
#include "pzdb/internal/field_list.h"

#include <utility>

// Implements four drawing entities whose data sits in impl objects reached through implOf, behind
// checks for read or write access. Lines, circles and arcs are filed through small value structs
// and constant field tables: a writer takes a snapshot of the impl, and a reader fills a fresh
// struct that is copied back into the impl. The polyline has a vertex list, so it streams its
// items by hand into a struct of its own. In each filing method the base entity's part comes first
// and its error ends the call. Copying between entities uses the same structs, so it carries
// exactly the filed values.
PZRX_DEFINE_MEMBERS(PzDbLine)
PZRX_DEFINE_MEMBERS(PzDbCircle)
PZRX_DEFINE_MEMBERS(PzDbArc)
PZRX_DEFINE_MEMBERS(PzDbPolyline)

using namespace pzdb_entity;
using pzdb_fields::Field;
using pzdb_fields::Fields;

namespace {

// These strings mark the subclass sections in the files, so changing one makes existing data
// unreadable to the section readers here.
constexpr const wchar_t* kLineMarker = L"AcDbLine";
constexpr const wchar_t* kCircleMarker = L"AcDbCircle";
constexpr const wchar_t* kArcMarker = L"AcDbArc";
constexpr const wchar_t* kPolylineMarker = L"AcDbPolyline";

// A line as filed.
struct LineData {
  PzGePoint3d start;
  PzGePoint3d end;

  // Takes a snapshot, so filing and copying work on the same set of values.
  static LineData of(const PzDbLineImpl& impl) { return {impl.start, impl.end}; }
  // Two points in whatever position make a line, even when they coincide, so there is nothing to
  // reject.
  bool isValid() const { return true; }
  void copyInto(PzDbLineImpl* impl) const {
    impl->start = start;
    impl->end = end;
  }
};

using L = Fields<LineData>;
// One table serves DWG and DXF, reading and writing, so a field added here enters all four paths
// at once. It must then also be handled in of() and copyInto().
constexpr Field<LineData> kLineFields[] = {L::marker(kLineMarker), L::point(10, &LineData::start),
                                           L::point(11, &LineData::end)};

// The circle part of circles and arcs, as filed.
struct CirclePart {
  PzGePoint3d center;
  double radius = 0.0;
  // The default normal is what a reader starts from, since the read calls below pass an empty
  // struct as the initial value.
  PzGeVector3d normal = PzGeVector3d::kZAxis;

  static CirclePart of(const PzDbCircleImpl& impl) {
    return {impl.center, impl.radius, impl.normal};
  }
  // A radius of 0 is accepted, while a negative one or NaN fails the comparison. A zero-length
  // normal is rejected because it gives no plane to measure in.
  bool isValid() const { return radius >= 0.0 && !normal.isZeroLength(); }
  void copyInto(PzDbCircleImpl* impl) const {
    impl->center = center;
    impl->radius = radius;
    // The normal may have been filed or passed in with another length, so it is brought to unit
    // length here. The caller has to rule out a zero-length normal first, which isValid does.
    impl->normal = unitVector(normal);
  }
};

// The "AcDbCircle" section of a value derived from CirclePart: 10 center,
// 40 radius, 210 normal.
template <class Data> constexpr std::array<Field<Data>, 4> circleSection() {
  using F = Fields<Data>;
  // The member pointers are taken through Data so that the same three fields can be listed for a
  // circle and for the arc struct derived from CirclePart.
  return {F::marker(kCircleMarker), F::point(10, &Data::center), F::real(40, &Data::radius),
          F::vector(210, &Data::normal)};
}

constexpr auto kCircleFields = circleSection<CirclePart>();

// An arc as filed: the circle part, then "AcDbArc": 50 start and 51 end
// angle.
struct ArcData : CirclePart {
  double startAngle = 0.0;
  double endAngle = 0.0;

  // The base part is the first element of the aggregate, so the braces take the circle part and
  // then the two angles.
  static ArcData of(const PzDbArcImpl& impl) {
    return {CirclePart::of(impl), impl.startAngle, impl.endAngle};
  }
  // Hides the base version and calls it first, so the normal is made unit length for arcs too.
  // Validity is inherited from CirclePart, which means the angles are accepted as they are.
  void copyInto(PzDbArcImpl* impl) const {
    CirclePart::copyInto(impl);
    impl->startAngle = startAngle;
    impl->endAngle = endAngle;
  }
};

// An arc is filed as two sections, the circle's and then its own, each opened by its marker. The
// circle section is built by the same template that circles use, so a change there alters the
// format of both entities.
constexpr auto kArcFields = pzdb_fields::join(
    circleSection<ArcData>(), std::array{Fields<ArcData>::marker(kArcMarker),
                                         Fields<ArcData>::angle(50, &ArcData::startAngle),
                                         Fields<ArcData>::angle(51, &ArcData::endAngle)});

// The center, radius and normal of a circle or arc under a conformal matrix
// (the radius scaled, the normal kept by a collapsing matrix).
void transformCircle(const PzGeMatrix3d& matrix, PzDbCircleImpl* impl) {
  impl->center = matrix * impl->center;
  // A conformal matrix scales all lengths alike, so one factor is enough: a radius of 3 under a
  // scale of 2 becomes 6. Callers test isConformal before they come here.
  impl->radius *= matrix.scale();
  impl->normal = transformedNormal(matrix, impl->normal);
}

// Goes from the center along the unit direction for the angle, by the length of the radius. With a
// radius of 0 every angle gives the center itself.
PzGePoint3d pointAtAngle(const PzDbCircleImpl* impl, double angle) {
  return impl->center + directionInPlane(angle, impl->normal) * impl->radius;
}

// The circle part's accessors, shared by circles and arcs: each checks that
// `entity` is open for reading or writing, then reads or changes `impl`.
PzGePoint3d centerOf(const PzDbEntity& entity, const PzDbCircleImpl* impl) {
  entity.assertReadEnabled();
  return impl->center;
}

void setCenterOf(PzDbEntity& entity, PzDbCircleImpl* impl, const PzGePoint3d& center) {
  entity.assertWriteEnabled();
  impl->center = center;
}

double radiusOf(const PzDbEntity& entity, const PzDbCircleImpl* impl) {
  entity.assertReadEnabled();
  return impl->radius;
}

Pzen::ErrorStatus setRadiusOf(PzDbEntity& entity, PzDbCircleImpl* impl, double radius) {
  // Written as a negated comparison so that NaN is refused along with negative values; radius <
  // 0.0 would let NaN through.
  if (!(radius >= 0.0))
    return Pzen::eInvalidInput;
  // Write access is asked for only after the value was accepted, so a refused call returns its
  // status without touching the entity.
  entity.assertWriteEnabled();
  impl->radius = radius;
  return Pzen::eOk;
}

PzGeVector3d normalOf(const PzDbEntity& entity, const PzDbCircleImpl* impl) {
  entity.assertReadEnabled();
  return impl->normal;
}

Pzen::ErrorStatus setNormalOf(PzDbEntity& entity, PzDbCircleImpl* impl,
                              const PzGeVector3d& normal) {
  if (normal.isZeroLength())
    return Pzen::eInvalidInput;
  entity.assertWriteEnabled();
  // Stored at unit length, as copyInto does, since pointAtAngle and the transforms take the stored
  // normal as it is.
  impl->normal = normal.normal();
  return Pzen::eOk;
}

} // namespace

// ---------------------------------------------------------------------------
// Line

bool PzDbLineImpl::copyFiledData(const PzDbImpObject& source) {
  // The values pass through LineData, so a member added to the impl but not to LineData is not
  // copied here, just as it is not filed.
  return copyFiledEntity<PzDbLine, PzDbLineImpl>(
      source, [this](const PzDbLineImpl& from) { LineData::of(from).copyInto(this); });
}

PzDbLine::PzDbLine() : PzDbEntity(new PzDbLineImpl) {}

// Delegates to the default constructor so that the impl exists before its points are set.
PzDbLine::PzDbLine(const PzGePoint3d& start, const PzGePoint3d& end) : PzDbLine() {
  PzDbLineImpl* impl = implOf<PzDbLineImpl>(this);
  impl->start = start;
  impl->end = end;
}

PzDbLine::PzDbLine(PzDbSystemInternals* impl) : PzDbEntity(impl) {}
PzDbLine::~PzDbLine() = default;

PzGePoint3d PzDbLine::startPoint() const {
  assertReadEnabled();
  return implOf<PzDbLineImpl>(this)->start;
}

void PzDbLine::setStartPoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbLineImpl>(this)->start = point;
}

PzGePoint3d PzDbLine::endPoint() const {
  assertReadEnabled();
  return implOf<PzDbLineImpl>(this)->end;
}

void PzDbLine::setEndPoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbLineImpl>(this)->end = point;
}

// Mapping the two ends is enough, because an affine map keeps lines straight. So no matrix is
// refused here, unlike for circles and arcs.
Pzen::ErrorStatus PzDbLine::transformBy(const PzGeMatrix3d& matrix) {
  assertWriteEnabled();
  PzDbLineImpl* impl = implOf<PzDbLineImpl>(this);
  impl->start = matrix * impl->start;
  impl->end = matrix * impl->end;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbLine::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  const PzDbLineImpl* impl = implOf<PzDbLineImpl>(this);
  assertReadEnabled();
  // The order fixes the indices that moveStretchPointsAt understands: 0 is the start and 1 is the
  // end.
  points.append(impl->start);
  points.append(impl->end);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbLine::moveStretchPointsAt(const PzArray<int>& indices,
                                                const PzGeVector3d& offset) {
  // The indices become one flag per point, so an index given twice still moves its point once.
  const std::vector<bool> listed = listedMask(indices, 2);
  // With nothing to move the call succeeds without asking for write access.
  if (!anyListed(listed))
    return Pzen::eOk;
  assertWriteEnabled();
  PzDbLineImpl* impl = implOf<PzDbLineImpl>(this);
  if (listed[0])
    impl->start += offset;
  if (listed[1])
    impl->end += offset;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbLine::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  // The snapshot is written only when the base part went out without error; otherwise the base
  // status is passed on and the section is left out.
  return status == Pzen::eOk ? pzdb_fields::writeDwg<LineData>(
                                   filer, LineData::of(*implOf<PzDbLineImpl>(this)), kLineFields)
                             : status;
}

Pzen::ErrorStatus PzDbLine::dwgInFields(PzDbDwgFiler* filer) {
  // The base entity's data precedes the line's section in the stream and has to be consumed first.
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // Reading starts from an empty LineData, and the callback puts the finished values into the
  // impl.
  return pzdb_fields::readDwg<LineData>(filer, {}, kLineFields, [&](const LineData& data) {
    data.copyInto(implOf<PzDbLineImpl>(this));
  });
}

Pzen::ErrorStatus PzDbLine::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  return status == Pzen::eOk ? pzdb_fields::writeDxf<LineData>(
                                   filer, LineData::of(*implOf<PzDbLineImpl>(this)), kLineFields)
                             : status;
}

Pzen::ErrorStatus PzDbLine::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  return pzdb_fields::readDxf<LineData>(filer, {}, kLineFields, [&](const LineData& data) {
    data.copyInto(implOf<PzDbLineImpl>(this));
  });
}

// ---------------------------------------------------------------------------
// Circle

bool PzDbCircleImpl::copyFiledData(const PzDbImpObject& source) {
  // Copies through CirclePart, which makes the normal unit length again on the way in.
  return copyFiledEntity<PzDbCircle, PzDbCircleImpl>(
      source, [this](const PzDbCircleImpl& from) { CirclePart::of(from).copyInto(this); });
}

PzDbCircle::PzDbCircle() : PzDbEntity(new PzDbCircleImpl) {}

PzDbCircle::PzDbCircle(const PzGePoint3d& center, const PzGeVector3d& normal, double radius)
    : PzDbCircle() {
  // The delegated constructor has finished by now, so the object counts as constructed and its
  // destructor runs when this throws.
  if (!CirclePart{center, radius, normal}.isValid())
    throw PzError(Pzen::eInvalidInput, L"a circle needs a radius >= 0 and a normal");
  CirclePart{center, radius, normal}.copyInto(implOf<PzDbCircleImpl>(this));
}

PzDbCircle::PzDbCircle(PzDbSystemInternals* impl) : PzDbEntity(impl) {}
PzDbCircle::~PzDbCircle() = default;

PzGePoint3d PzDbCircle::center() const {
  return centerOf(*this, implOf<PzDbCircleImpl>(this));
}

void PzDbCircle::setCenter(const PzGePoint3d& center) {
  setCenterOf(*this, implOf<PzDbCircleImpl>(this), center);
}

double PzDbCircle::radius() const {
  return radiusOf(*this, implOf<PzDbCircleImpl>(this));
}

Pzen::ErrorStatus PzDbCircle::setRadius(double radius) {
  return setRadiusOf(*this, implOf<PzDbCircleImpl>(this), radius);
}

PzGeVector3d PzDbCircle::normal() const {
  return normalOf(*this, implOf<PzDbCircleImpl>(this));
}

Pzen::ErrorStatus PzDbCircle::setNormal(const PzGeVector3d& normal) {
  return setNormalOf(*this, implOf<PzDbCircleImpl>(this), normal);
}

Pzen::ErrorStatus PzDbCircle::transformBy(const PzGeMatrix3d& matrix) {
  // Under an uneven scale, say 2 in x and 1 in y, a circle turns into an ellipse, which a center
  // and one radius cannot describe. The test comes before the write check, so the refused circle
  // stays as it was.
  if (!isConformal(matrix))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  transformCircle(matrix, implOf<PzDbCircleImpl>(this));
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbCircle::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  assertReadEnabled();
  // The center is the only stretch point, so stretching a circle can move it but never changes its
  // radius.
  points.append(implOf<PzDbCircleImpl>(this)->center);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbCircle::moveStretchPointsAt(const PzArray<int>& indices,
                                                  const PzGeVector3d& offset) {
  if (!anyListed(listedMask(indices, 1)))
    return Pzen::eOk;
  assertWriteEnabled();
  implOf<PzDbCircleImpl>(this)->center += offset;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbCircle::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  return status == Pzen::eOk
             ? pzdb_fields::writeDwg<CirclePart>(
                   filer, CirclePart::of(*implOf<PzDbCircleImpl>(this)), kCircleFields)
             : status;
}

Pzen::ErrorStatus PzDbCircle::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // The same table that wrote the section drives the reading, so both sides agree on the fields
  // and their codes.
  return pzdb_fields::readDwg<CirclePart>(filer, {}, kCircleFields, [&](const CirclePart& data) {
    data.copyInto(implOf<PzDbCircleImpl>(this));
  });
}

Pzen::ErrorStatus PzDbCircle::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  return status == Pzen::eOk
             ? pzdb_fields::writeDxf<CirclePart>(
                   filer, CirclePart::of(*implOf<PzDbCircleImpl>(this)), kCircleFields)
             : status;
}

Pzen::ErrorStatus PzDbCircle::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  return pzdb_fields::readDxf<CirclePart>(filer, {}, kCircleFields, [&](const CirclePart& data) {
    data.copyInto(implOf<PzDbCircleImpl>(this));
  });
}

// ---------------------------------------------------------------------------
// Arc

bool PzDbArcImpl::copyFiledData(const PzDbImpObject& source) {
  // ArcData carries the circle part along with the angles, so one copy covers the whole arc.
  return copyFiledEntity<PzDbArc, PzDbArcImpl>(
      source, [this](const PzDbArcImpl& from) { ArcData::of(from).copyInto(this); });
}

PzDbArc::PzDbArc() : PzDbEntity(new PzDbArcImpl) {}

PzDbArc::PzDbArc(const PzGePoint3d& center, const PzGeVector3d& normal, double radius,
                 double startAngle, double endAngle)
    : PzDbArc() {
  // Only the circle part is checked. The angles are stored unchanged, with no range or order
  // imposed on them.
  if (!CirclePart{center, radius, normal}.isValid())
    throw PzError(Pzen::eInvalidInput, L"an arc needs a radius >= 0 and a normal");
  CirclePart{center, radius, normal}.copyInto(implOf<PzDbArcImpl>(this));
  implOf<PzDbArcImpl>(this)->startAngle = startAngle;
  implOf<PzDbArcImpl>(this)->endAngle = endAngle;
}

PzDbArc::PzDbArc(PzDbSystemInternals* impl) : PzDbEntity(impl) {}
PzDbArc::~PzDbArc() = default;

PzGePoint3d PzDbArc::center() const {
  return centerOf(*this, implOf<PzDbArcImpl>(this));
}

void PzDbArc::setCenter(const PzGePoint3d& center) {
  setCenterOf(*this, implOf<PzDbArcImpl>(this), center);
}

double PzDbArc::radius() const {
  return radiusOf(*this, implOf<PzDbArcImpl>(this));
}

Pzen::ErrorStatus PzDbArc::setRadius(double radius) {
  return setRadiusOf(*this, implOf<PzDbArcImpl>(this), radius);
}

PzGeVector3d PzDbArc::normal() const {
  return normalOf(*this, implOf<PzDbArcImpl>(this));
}

Pzen::ErrorStatus PzDbArc::setNormal(const PzGeVector3d& normal) {
  return setNormalOf(*this, implOf<PzDbArcImpl>(this), normal);
}

double PzDbArc::startAngle() const {
  assertReadEnabled();
  return implOf<PzDbArcImpl>(this)->startAngle;
}

void PzDbArc::setStartAngle(double angle) {
  assertWriteEnabled();
  implOf<PzDbArcImpl>(this)->startAngle = angle;
}

double PzDbArc::endAngle() const {
  assertReadEnabled();
  return implOf<PzDbArcImpl>(this)->endAngle;
}

void PzDbArc::setEndAngle(double angle) {
  assertWriteEnabled();
  implOf<PzDbArcImpl>(this)->endAngle = angle;
}

// The point is computed on each call from center, radius, normal and angle, so it follows every
// change to any of them.
PzGePoint3d PzDbArc::startPoint() const {
  const PzDbArcImpl* impl = implOf<PzDbArcImpl>(this);
  assertReadEnabled();
  return pointAtAngle(impl, impl->startAngle);
}

PzGePoint3d PzDbArc::endPoint() const {
  const PzDbArcImpl* impl = implOf<PzDbArcImpl>(this);
  assertReadEnabled();
  return pointAtAngle(impl, impl->endAngle);
}

Pzen::ErrorStatus PzDbArc::transformBy(const PzGeMatrix3d& matrix) {
  if (!isConformal(matrix))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  PzDbArcImpl* impl = implOf<PzDbArcImpl>(this);
  // A matrix that collapses everything to a point leaves no directions to measure, so the angles
  // are kept and only the circle part is mapped.
  if (collapsesToPoint(matrix)) {
    transformCircle(matrix, impl);
    return Pzen::eOk;
  }
  // The directions from the center to the ends, mapped, measured in the
  // mapped plane.
  const PzGeVector3d normal = transformedNormal(matrix, impl->normal);
  // Directions are mapped instead of end points, so the center's position and the radius play no
  // part in the new angles. The old normal is needed here, which is why transformCircle must not
  // run before this.
  const PzGeVector3d toStart = matrix * directionInPlane(impl->startAngle, impl->normal);
  const PzGeVector3d toEnd = matrix * directionInPlane(impl->endAngle, impl->normal);
  double startAngle = angleInPlane(toStart, normal, impl->startAngle);
  double endAngle = angleInPlane(toEnd, normal, impl->endAngle);
  // A reversing matrix turns the sweep around, so the ends trade places to keep the same piece of
  // the circle. For example, negating x maps an arc from 0 to 90 degrees, with its normal staying
  // +Z and angles counted from +X, to 180 and 90; after the swap it runs from 90 to 180.
  if (reversesOrientation(matrix))
    std::swap(startAngle, endAngle);
  // Overwrites the center, radius and normal, so it has to wait until both angles were derived
  // from the old values.
  transformCircle(matrix, impl);
  impl->startAngle = startAngle;
  impl->endAngle = endAngle;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbArc::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  const PzDbArcImpl* impl = implOf<PzDbArcImpl>(this);
  assertReadEnabled();
  // Indices 0, 1 and 2 stand for start, end and center, and moveStretchPointsAt relies on this
  // order.
  points.append(pointAtAngle(impl, impl->startAngle));
  points.append(pointAtAngle(impl, impl->endAngle));
  points.append(impl->center);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbArc::moveStretchPointsAt(const PzArray<int>& indices,
                                               const PzGeVector3d& offset) {
  const std::vector<bool> listed = listedMask(indices, 3);
  if (!anyListed(listed))
    return Pzen::eOk;
  assertWriteEnabled();
  PzDbArcImpl* impl = implOf<PzDbArcImpl>(this);
  // Both ends are taken before anything moves, because pointAtAngle depends on the center and
  // would otherwise include the center's shift.
  const PzGePoint3d start = pointAtAngle(impl, impl->startAngle);
  const PzGePoint3d end = pointAtAngle(impl, impl->endAngle);
  // The center moves first, since the new angles are measured from where it ends up. When all
  // three points are listed the offset cancels out, and the arc moves as a whole with its angles
  // unchanged.
  if (listed[2])
    impl->center += offset;
  // Only the angle follows a moved end; the radius stays. With center (0,0), radius 5 and the
  // start at (5,0), an offset of (0,5) aims at (5,5), so the start angle becomes 45 degrees and
  // the start lands near (3.54,3.54).
  if (listed[0])
    impl->startAngle = angleInPlane(start + offset - impl->center, impl->normal, impl->startAngle);
  if (listed[1])
    impl->endAngle = angleInPlane(end + offset - impl->center, impl->normal, impl->endAngle);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbArc::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  return status == Pzen::eOk ? pzdb_fields::writeDwg<ArcData>(
                                   filer, ArcData::of(*implOf<PzDbArcImpl>(this)), kArcFields)
                             : status;
}

Pzen::ErrorStatus PzDbArc::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // The angles and the circle part are collected in one ArcData and copied together, so the impl
  // does not get a new circle with old angles.
  return pzdb_fields::readDwg<ArcData>(filer, {}, kArcFields, [&](const ArcData& data) {
    data.copyInto(implOf<PzDbArcImpl>(this));
  });
}

Pzen::ErrorStatus PzDbArc::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  return status == Pzen::eOk ? pzdb_fields::writeDxf<ArcData>(
                                   filer, ArcData::of(*implOf<PzDbArcImpl>(this)), kArcFields)
                             : status;
}

Pzen::ErrorStatus PzDbArc::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  return pzdb_fields::readDxf<ArcData>(filer, {}, kArcFields, [&](const ArcData& data) {
    data.copyInto(implOf<PzDbArcImpl>(this));
  });
}

// ---------------------------------------------------------------------------
// Lightweight polyline

namespace {

using Vertex = PzDbPolylineImpl::Vertex;

// Zero is a valid width; negative values and NaN fail the comparison.
bool hasValidWidths(const Vertex& vertex) {
  return vertex.startWidth >= 0.0 && vertex.endWidth >= 0.0;
}

// Tells whether the polyline consists of plain segments without width, the one form that
// transformBy accepts under a non-conformal matrix. An empty polyline counts as such.
bool isStraightAndThin(const std::vector<Vertex>& vertices) {
  for (const Vertex& vertex : vertices)
    if (vertex.bulge != 0.0 || vertex.startWidth != 0.0 || vertex.endWidth != 0.0)
      return false;
  return true;
}

// The vertices are 2D, so the normal and elevation are needed to place them in the world.
PlaneFrame frameOf(const PzDbPolylineImpl* impl) {
  return {impl->normal, impl->elevation};
}

// The polyline as filed, checked before it replaces the entity's data.
struct PolylineData {
  std::vector<Vertex> vertices;
  bool closed = false;
  double elevation = 0.0;
  PzGeVector3d normal = PzGeVector3d::kZAxis;

  // Checks the normal and every vertex's widths. Bulges and the elevation have no restrictions,
  // and a polyline without vertices is valid.
  bool isValid() const {
    if (normal.isZeroLength())
      return false;
    for (const Vertex& vertex : vertices)
      if (!hasValidWidths(vertex))
        return false;
    return true;
  }
  // Gives away the vertex vector, so the struct should not be used again afterwards. The normal
  // must be known to have length, as in CirclePart.
  void moveInto(PzDbPolylineImpl* impl) {
    impl->vertices = std::move(vertices);
    impl->closed = closed;
    impl->elevation = elevation;
    impl->normal = unitVector(normal);
  }
};

} // namespace

bool PzDbPolylineImpl::copyFiledData(const PzDbImpObject& source) {
  return copyFiledEntity<PzDbPolyline, PzDbPolylineImpl>(
      source, [this](const PzDbPolylineImpl& from) {
        // The temporary holds its own copy of the vertices, so moving from it leaves the source
        // entity intact.
        PolylineData{from.vertices, from.closed, from.elevation, from.normal}.moveInto(this);
      });
}

PzDbPolyline::PzDbPolyline() : PzDbEntity(new PzDbPolylineImpl) {}
PzDbPolyline::PzDbPolyline(PzDbSystemInternals* impl) : PzDbEntity(impl) {}
PzDbPolyline::~PzDbPolyline() = default;

// Common range check of the per-vertex accessors. The pointer refers into the vertex vector, so it
// holds only until vertices are added, removed or replaced; on a bad index it is left unset.
Pzen::ErrorStatus PzDbPolyline::vertexAt(int index, const Vertex*& vertex) const {
  assertReadEnabled();
  const std::vector<Vertex>& vertices = implOf<PzDbPolylineImpl>(this)->vertices;
  if (index < 0 || index >= static_cast<int>(vertices.size()))
    return Pzen::eIndexOutOfRange;
  vertex = &vertices[static_cast<std::size_t>(index)];
  return Pzen::eOk;
}

int PzDbPolyline::numVerts() const {
  assertReadEnabled();
  return static_cast<int>(implOf<PzDbPolylineImpl>(this)->vertices.size());
}

Pzen::ErrorStatus PzDbPolyline::addVertexAt(int index, const PzGePoint2d& point, double bulge,
                                            double startWidth, double endWidth) {
  std::vector<Vertex>& vertices = implOf<PzDbPolylineImpl>(this)->vertices;
  // The index may equal the vertex count, which appends: with 3 vertices, 3 is accepted and 4 is
  // not.
  if (index < 0 || index > static_cast<int>(vertices.size()))
    return Pzen::eIndexOutOfRange;
  const Vertex vertex{point, bulge, startWidth, endWidth};
  if (!hasValidWidths(vertex))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  vertices.insert(vertices.begin() + index, vertex);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbPolyline::removeVertexAt(int index) {
  std::vector<Vertex>& vertices = implOf<PzDbPolylineImpl>(this)->vertices;
  // Unlike in addVertexAt, the count itself is out of range here, because there is no vertex at
  // that position to erase.
  if (index < 0 || index >= static_cast<int>(vertices.size()))
    return Pzen::eIndexOutOfRange;
  assertWriteEnabled();
  vertices.erase(vertices.begin() + index);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbPolyline::getPointAt(int index, PzGePoint2d& point) const {
  const Vertex* vertex = nullptr;
  Pzen::ErrorStatus status = vertexAt(index, vertex);
  // The output is written only on success, so the caller's point keeps its value after a bad
  // index.
  if (status == Pzen::eOk)
    point = vertex->point;
  return status;
}

Pzen::ErrorStatus PzDbPolyline::getPointAt(int index, PzGePoint3d& point) const {
  const Vertex* vertex = nullptr;
  Pzen::ErrorStatus status = vertexAt(index, vertex);
  // Same lookup as the 2D overload, but the result is lifted into world space through the normal
  // and elevation.
  if (status == Pzen::eOk)
    point = frameOf(implOf<PzDbPolylineImpl>(this)).toWorld(vertex->point);
  return status;
}

Pzen::ErrorStatus PzDbPolyline::setPointAt(int index, const PzGePoint2d& point) {
  const Vertex* vertex = nullptr;
  Pzen::ErrorStatus status = vertexAt(index, vertex);
  if (status != Pzen::eOk)
    return status;
  assertWriteEnabled();
  // Looked up again because vertexAt hands out a pointer to const. The new point is in plane
  // coordinates, so the elevation is not affected.
  implOf<PzDbPolylineImpl>(this)->vertices[static_cast<std::size_t>(index)].point = point;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbPolyline::getBulgeAt(int index, double& bulge) const {
  const Vertex* vertex = nullptr;
  Pzen::ErrorStatus status = vertexAt(index, vertex);
  if (status == Pzen::eOk)
    bulge = vertex->bulge;
  return status;
}

Pzen::ErrorStatus PzDbPolyline::setBulgeAt(int index, double bulge) {
  const Vertex* vertex = nullptr;
  Pzen::ErrorStatus status = vertexAt(index, vertex);
  if (status != Pzen::eOk)
    return status;
  assertWriteEnabled();
  implOf<PzDbPolylineImpl>(this)->vertices[static_cast<std::size_t>(index)].bulge = bulge;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbPolyline::getWidthsAt(int index, double& startWidth, double& endWidth) const {
  const Vertex* vertex = nullptr;
  Pzen::ErrorStatus status = vertexAt(index, vertex);
  if (status == Pzen::eOk) {
    startWidth = vertex->startWidth;
    endWidth = vertex->endWidth;
  }
  return status;
}

Pzen::ErrorStatus PzDbPolyline::setWidthsAt(int index, double startWidth, double endWidth) {
  const Vertex* vertex = nullptr;
  Pzen::ErrorStatus status = vertexAt(index, vertex);
  if (status != Pzen::eOk)
    return status;
  // The widths are put into a throwaway vertex to reuse the common check, and both must pass
  // before either is stored.
  if (!hasValidWidths(Vertex{{}, 0.0, startWidth, endWidth}))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  Vertex& changed = implOf<PzDbPolylineImpl>(this)->vertices[static_cast<std::size_t>(index)];
  changed.startWidth = startWidth;
  changed.endWidth = endWidth;
  return Pzen::eOk;
}

bool PzDbPolyline::isClosed() const {
  assertReadEnabled();
  return implOf<PzDbPolylineImpl>(this)->closed;
}

void PzDbPolyline::setClosed(bool closed) {
  assertWriteEnabled();
  implOf<PzDbPolylineImpl>(this)->closed = closed;
}

double PzDbPolyline::elevation() const {
  assertReadEnabled();
  return implOf<PzDbPolylineImpl>(this)->elevation;
}

void PzDbPolyline::setElevation(double elevation) {
  assertWriteEnabled();
  implOf<PzDbPolylineImpl>(this)->elevation = elevation;
}

PzGeVector3d PzDbPolyline::normal() const {
  assertReadEnabled();
  return implOf<PzDbPolylineImpl>(this)->normal;
}

Pzen::ErrorStatus PzDbPolyline::setNormal(const PzGeVector3d& normal) {
  if (normal.isZeroLength())
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  // Only the normal changes. The vertices keep their plane coordinates, so their world positions
  // shift with the new plane.
  implOf<PzDbPolylineImpl>(this)->normal = normal.normal();
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbPolyline::transformBy(const PzGeMatrix3d& matrix) {
  PzDbPolylineImpl* impl = implOf<PzDbPolylineImpl>(this);
  const bool conformal = isConformal(matrix);
  // Uneven scaling would bend bulge arcs into ellipses and make widths depend on direction, and
  // neither fits the per-vertex values. Without bulges and widths only points have to be mapped.
  if (!conformal && !isStraightAndThin(impl->vertices))
    return Pzen::eInvalidInput;
  PlaneFrame frame = frameOf(impl);
  std::vector<PzGePoint2d> points;
  for (const Vertex& vertex : impl->vertices)
    points.push_back(vertex.point);
  // Works on copies of the frame and points and updates both in place, so an error leaves the
  // polyline unchanged.
  Pzen::ErrorStatus status = transformPlanar(matrix, frame, points);
  if (status != Pzen::eOk)
    return status;
  assertWriteEnabled();
  const bool reversed = reversesOrientation(matrix);
  // The widths are all 0 in the non-conformal case, so the factor of 1 there has no effect.
  const double widthScale = conformal ? matrix.scale() : 1.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    Vertex& vertex = impl->vertices[i];
    vertex.point = points[i];
    // A bulge's sign tells to which side the segment curves, and a reversing matrix swaps the
    // sides: a bulge of 0.5 becomes -0.5.
    if (reversed)
      vertex.bulge = -vertex.bulge;
    vertex.startWidth *= widthScale;
    vertex.endWidth *= widthScale;
  }
  // The new points are coordinates in the mapped plane, so they are meaningful only together with
  // this normal and elevation.
  impl->normal = frame.normal;
  impl->elevation = frame.elevation;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbPolyline::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  const PzDbPolylineImpl* impl = implOf<PzDbPolylineImpl>(this);
  assertReadEnabled();
  const PlaneFrame frame = frameOf(impl);
  // One point per vertex in vertex order, so a stretch index is also a vertex index.
  for (const Vertex& vertex : impl->vertices)
    points.append(frame.toWorld(vertex.point));
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbPolyline::moveStretchPointsAt(const PzArray<int>& indices,
                                                    const PzGeVector3d& offset) {
  PzDbPolylineImpl* impl = implOf<PzDbPolylineImpl>(this);
  const std::vector<bool> listed = listedMask(indices, static_cast<int>(impl->vertices.size()));
  if (!anyListed(listed))
    return Pzen::eOk;
  assertWriteEnabled();
  const PlaneFrame frame = frameOf(impl);
  // The offset is in world space, so each listed vertex goes to the world and back. The elevation
  // is not changed, so movement along the normal is lost: in a plane with X and Y axes at
  // elevation 3, vertex (4,5) moved by (1,0,2) becomes (5,5).
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (listed[i])
      impl->vertices[i].point = frame.toPlane(frame.toWorld(impl->vertices[i].point) + offset);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbPolyline::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbPolylineImpl* impl = implOf<PzDbPolylineImpl>(this);
  // The order of these calls is the format, and dwgInFields must read in the same order. The
  // vertex count has to precede the vertices because nothing marks their end.
  filer->wrBool(impl->closed);
  filer->wrDouble(impl->elevation);
  filer->wrVector3d(impl->normal);
  filer->wrInt32(static_cast<std::int32_t>(impl->vertices.size()));
  for (const Vertex& vertex : impl->vertices) {
    filer->wrPoint2d(vertex.point);
    filer->wrDouble(vertex.bulge);
    filer->wrDouble(vertex.startWidth);
    filer->wrDouble(vertex.endWidth);
  }
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbPolyline::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PolylineData data;
  data.closed = filer->rdBool();
  data.elevation = filer->rdDouble();
  data.normal = filer->rdVector3d();
  const std::int32_t count = filer->rdInt32();
  // The count is judged only when the read succeeded; otherwise the filer's own error is reported
  // further down.
  if (filer->filerStatus() == Pzen::eOk && count < 0)
    return badDwgData(filer);
  // The count only bounds the loop: a vertex joins once it was read whole.
  for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i) {
    Vertex vertex;
    vertex.point = filer->rdPoint2d();
    vertex.bulge = filer->rdDouble();
    vertex.startWidth = filer->rdDouble();
    vertex.endWidth = filer->rdDouble();
    if (filer->filerStatus() == Pzen::eOk)
      data.vertices.push_back(vertex);
  }
  // A stream that ends early, say after 3 of 1000 vertices, returns here with the filer's status,
  // and the entity keeps its old data.
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (!data.isValid())
    return badDwgData(filer);
  data.moveInto(implOf<PzDbPolylineImpl>(this));
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbPolyline::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbPolylineImpl* impl = implOf<PzDbPolylineImpl>(this);
  filer->wrSubclassMarker(kPolylineMarker);
  // The count must be written before the first vertex, since readPolylineItem refuses a vertex
  // until it knows the count.
  filer->wrInt32(90, static_cast<std::int32_t>(impl->vertices.size()));
  filer->wrInt16(70, impl->closed ? 1 : 0);
  filer->wrDouble(38, impl->elevation);
  filer->wrVector3d(210, impl->normal);
  for (const Vertex& vertex : impl->vertices) {
    // The point opens a new vertex for the reader, so the widths and bulge of this vertex have to
    // follow it. Zero values are left out.
    filer->wrPoint2d(10, vertex.point);
    if (vertex.startWidth != 0.0)
      filer->wrDouble(40, vertex.startWidth);
    if (vertex.endWidth != 0.0)
      filer->wrDouble(41, vertex.endWidth);
    if (vertex.bulge != 0.0)
      filer->wrDouble(42, vertex.bulge);
  }
  return filer->filerStatus();
}

namespace {

// Reads one item of the "AcDbPolyline" section into `data`; false for an
// item out of place (a vertex beyond the count, a width or bulge before any
// vertex, a negative count).
bool readPolylineItem(PzDbDxfFiler* filer, int code, std::int64_t& count, PolylineData& data) {
  switch (code) {
  case 90:
    count = filer->rdInt32();
    return count >= 0;
  case 70:
    // Only the lowest bit means closed, so other flags are ignored: 129 reads as closed and 128 as
    // open.
    data.closed = (filer->rdInt16() & 1) != 0;
    return true;
  case 38:
    data.elevation = filer->rdDouble();
    return true;
  case 210:
    data.normal = filer->rdVector3d();
    return true;
  case 10:
    // The count is still -1 when no code 90 came before, so such a vertex is refused. With a count
    // of 2, the third vertex is refused as well.
    if (count < 0 || static_cast<std::int64_t>(data.vertices.size()) >= count)
      return false;
    data.vertices.push_back(Vertex{filer->rdPoint2d()});
    return true;
  case 40:
    if (data.vertices.empty())
      return false;
    // Widths and bulges belong to the vertex read last, which is why their place among the items
    // matters.
    data.vertices.back().startWidth = filer->rdDouble();
    return true;
  case 41:
    if (data.vertices.empty())
      return false;
    data.vertices.back().endWidth = filer->rdDouble();
    return true;
  case 42:
    if (data.vertices.empty())
      return false;
    data.vertices.back().bulge = filer->rdDouble();
    return true;
  default:
    // Codes not handled here are passed over and do not make the section invalid.
    return true;
  }
}

} // namespace

Pzen::ErrorStatus PzDbPolyline::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(kPolylineMarker))
    return badDxfData(filer);
  PolylineData data;
  // The value -1 means that no count was read yet, which differs from a filed count of 0. The
  // wider type is matched by the size comparisons.
  std::int64_t count = -1;
  while (!filer->atSubclassEnd())
    if (!readPolylineItem(filer, filer->nextItem(), count, data))
      return badDxfData(filer);
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  const std::int64_t found = static_cast<std::int64_t>(data.vertices.size());
  // A section without a count is accepted as an empty polyline, because -1 is raised to 0. A count
  // of 4 with only 3 vertices fails, so a shortened list is not taken for a complete one.
  if (found != std::max<std::int64_t>(count, 0) || !data.isValid())
    return Pzen::eBadDxfData;
  data.moveInto(implOf<PzDbPolylineImpl>(this));
  return Pzen::eOk;
}
