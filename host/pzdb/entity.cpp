// The entity base: layer and visibility, their DWG and DXF filing after the
// object part, the transformed copy, and the geometry helpers the entity
// classes share (entity_support.h).
#include "pzdb/entity.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/entity_support.h"

#include <algorithm>
#include <cmath>

// Keeps an entity's layer and visibility, files them in DWG and DXF, and gives the entity classes
// their common plane geometry. Each filing method runs the PzDbObject part first and stops if it
// fails, so the entity data follows the object data in both directions. Readers collect values in
// locals and store them only once the filer status and the values pass. The geometry helpers work
// on a PlaneFrame, a normal with an elevation along it, and transformPlanar carries such a frame
// and its 2D vertices through a matrix.
PZRX_DEFINE_MEMBERS(PzDbEntity)

namespace {

constexpr const wchar_t* kEntityMarker = L"AcDbEntity";

// Takes an int so that a raw filed number can be tested before it is cast to the enum.
bool isVisibility(int value) {
  return value == PzDb::kVisible || value == PzDb::kInvisible;
}

} // namespace

// Copies the host part, then the two fields of this class. copyFiledEntity calls it after matching
// the exact class, and the derived class's own data follows.
void PzDbEntityImpl::copyFiledEntityPart(const PzDbEntityImpl& source) {
  copyFiledHostPart(source);
  layer = source.layer;
  visibility = source.visibility;
}

// A derived class passes its own implementation, which must itself be a PzDbEntityImpl, since the
// members below reach layer and visibility through implOf<PzDbEntityImpl>.
PzDbEntity::PzDbEntity(PzDbSystemInternals* impl) : PzDbObject(impl ? impl : new PzDbEntityImpl) {}

PzDbEntity::~PzDbEntity() = default;

PzDb::Visibility PzDbEntity::visibility() const {
  assertReadEnabled();
  return implOf<PzDbEntityImpl>(this)->visibility;
}

Pzen::ErrorStatus PzDbEntity::setVisibility(PzDb::Visibility visibility) {
  if (!isVisibility(visibility))
    return Pzen::eInvalidInput;
  // Comes after the argument check, so a refused value never gets as far as asking for write
  // access.
  assertWriteEnabled();
  implOf<PzDbEntityImpl>(this)->visibility = visibility;
  return Pzen::eOk;
}

PzString PzDbEntity::layer() const {
  assertReadEnabled();
  return implOf<PzDbEntityImpl>(this)->layer;
}

Pzen::ErrorStatus PzDbEntity::setLayer(const PzString& layer) {
  if (layer.isEmpty())
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  implOf<PzDbEntityImpl>(this)->layer = layer;
  return Pzen::eOk;
}

// The base has no geometry to move. getTransformedCopy passes this status on and leaves its copy
// null.
Pzen::ErrorStatus PzDbEntity::transformBy(const PzGeMatrix3d& /*matrix*/) {
  return Pzen::eNotHandled;
}

Pzen::ErrorStatus PzDbEntity::getTransformedCopy(const PzGeMatrix3d& matrix,
                                                 PzSmartPtr<PzDbEntity>& copy) const {
  // Cleared first, so every failing return below leaves the caller with null. The copy is handed
  // over only when transformBy succeeds.
  copy = nullptr;
  PzSmartPtr<PzRxObject> cloned;
  Pzen::ErrorStatus status = pzStatusOf([&] {
    cloned = clone();
    return Pzen::eOk;
  });
  if (status != Pzen::eOk)
    return status;
  PzSmartPtr<PzDbEntity> entity(PzDbEntity::cast(cloned.get()));
  if (!entity)
    return Pzen::eNotHandled;
  status = entity->transformBy(matrix);
  if (status == Pzen::eOk)
    copy = entity;
  return status;
}

Pzen::ErrorStatus PzDbEntity::getStretchPoints(PzArray<PzGePoint3d>& /*points*/) const {
  assertReadEnabled();
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbEntity::moveStretchPointsAt(const PzArray<int>& /*indices*/,
                                                  const PzGeVector3d& /*offset*/) {
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Filing

Pzen::ErrorStatus PzDbEntity::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbEntityImpl* impl = implOf<PzDbEntityImpl>(this);
  // Layer, then visibility as 16 bits: dwgInFields reads them in the same order and widths, so
  // change both together.
  filer->wrString(impl->layer);
  filer->wrInt16(static_cast<std::int16_t>(impl->visibility));
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbEntity::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzString layer = filer->rdString();
  std::int16_t visibility = filer->rdInt16();
  // The status is checked before the values are judged, so a read error is reported as itself and
  // not as bad data.
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (layer.isEmpty() || !isVisibility(visibility))
    return pzdb_entity::badDwgData(filer);
  PzDbEntityImpl* impl = implOf<PzDbEntityImpl>(this);
  impl->layer = layer;
  impl->visibility = static_cast<PzDb::Visibility>(visibility);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbEntity::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbEntityImpl* impl = implOf<PzDbEntityImpl>(this);
  filer->wrSubclassMarker(kEntityMarker);
  filer->wrString(8, impl->layer);
  // Group 60 is written only for invisible entities; dxfInFields takes its absence to mean
  // visible.
  if (impl->visibility == PzDb::kInvisible)
    filer->wrInt16(60, 1);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbEntity::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(kEntityMarker))
    return pzdb_entity::badDxfData(filer);
  // Defaults stand for groups that are missing, so reading into an existing object resets its
  // layer to "0" and makes it visible instead of keeping the old values.
  PzString layer = L"0";
  int visibility = PzDb::kVisible;
  // Other codes are skipped, and if a group is repeated the last one counts.
  while (!filer->atSubclassEnd()) {
    int code = filer->nextItem();
    if (code == 8)
      layer = filer->rdString();
    else if (code == 60)
      visibility = filer->rdInt16();
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  // A missing group 8 gives "0" and passes, but one present with an empty string is refused, as is
  // a group 60 of 2.
  if (layer.isEmpty() || !isVisibility(visibility))
    return Pzen::eBadDxfData;
  PzDbEntityImpl* impl = implOf<PzDbEntityImpl>(this);
  impl->layer = layer;
  impl->visibility = static_cast<PzDb::Visibility>(visibility);
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Geometry shared by the entity classes

namespace pzdb_entity {

namespace {

constexpr double kTolerance = 1e-10;

PzGeVector3d column(const PzGeMatrix3d& matrix, int index) {
  return {matrix(0, index), matrix(1, index), matrix(2, index)};
}

} // namespace

bool collapsesToPoint(const PzGeMatrix3d& matrix) {
  return matrix.scale() <= kTolerance;
}

// A matrix that scales to nothing is accepted without asking isUniScaledOrtho.
bool isConformal(const PzGeMatrix3d& matrix) {
  return collapsesToPoint(matrix) || matrix.isUniScaledOrtho();
}

bool reversesOrientation(const PzGeMatrix3d& matrix) {
  return matrix.det() < 0.0;
}

// A vector already within 1e-12 of unit length comes back unchanged, since dividing again could
// alter its last bits.
PzGeVector3d unitVector(const PzGeVector3d& vector) {
  return std::fabs(vector.length() - 1.0) <= 1e-12 ? vector : vector.normal();
}

// Keeps the old normal when its image is zero, so a collapsing matrix doesn't leave the entity
// without a plane.
PzGeVector3d transformedNormal(const PzGeMatrix3d& matrix, const PzGeVector3d& normal) {
  PzGeVector3d image = (matrix * normal).normal();
  return image.lengthSqrd() == 0.0 ? normal : image;
}

PzGeVector3d directionInPlane(double angle, const PzGeVector3d& normal) {
  const PzGeMatrix3d axes = PzGeMatrix3d::planeToWorld(normal);
  return column(axes, 0) * std::cos(angle) + column(axes, 1) * std::sin(angle);
}

// Undoes directionInPlane: projects the direction on the plane's axes and takes the angle there. A
// direction along the normal has no angle, so the fallback is returned.
double angleInPlane(const PzGeVector3d& direction, const PzGeVector3d& normal, double fallback) {
  const PzGeMatrix3d axes = PzGeMatrix3d::planeToWorld(normal);
  PzGeVector2d inPlane(direction.dotProduct(column(axes, 0)),
                       direction.dotProduct(column(axes, 1)));
  if (inPlane.length() <= kTolerance * direction.length() || inPlane.lengthSqrd() == 0.0)
    return fallback;
  return inPlane.angle();
}

// Turns a direction round if it points to the plane's negative x, or, when vertical, down. So (-1,
// 0) becomes (1, 0), and (0, -1) becomes (0, 1). The tolerance keeps (-1e-12, 1) as it is, where
// the sign of x is mere rounding.
PzGeVector3d readableDirection(const PzGeVector3d& direction, const PzGeVector3d& normal) {
  const PzGeMatrix3d axes = PzGeMatrix3d::planeToWorld(normal);
  const double x = direction.dotProduct(column(axes, 0));
  const double y = direction.dotProduct(column(axes, 1));
  const bool vertical = std::fabs(x) <= kTolerance * direction.length();
  const bool forward = vertical ? y > 0.0 : x > 0.0;
  return forward ? direction : -direction;
}

PzGePoint3d PlaneFrame::toWorld(const PzGePoint2d& point) const {
  return PzGeMatrix3d::planeToWorld(normal) * PzGePoint3d(point.x, point.y, elevation);
}

// Drops the local z, so toWorld brings back the same point only if it lay at this frame's
// elevation.
PzGePoint2d PlaneFrame::toPlane(const PzGePoint3d& point) const {
  const PzGePoint3d local = PzGeMatrix3d::worldToPlane(normal) * point;
  return {local.x, local.y};
}

namespace {

// The image frame of a matrix that keeps the plane a plane; false when the
// images of the plane's axes are parallel (or zero).
bool imageFrame(const PzGeMatrix3d& matrix, const PlaneFrame& frame, PlaneFrame& image) {
  const PzGeMatrix3d axes = PzGeMatrix3d::planeToWorld(frame.normal);
  const PzGeVector3d xImage = matrix * column(axes, 0);
  const PzGeVector3d yImage = matrix * column(axes, 1);
  PzGeVector3d cross = xImage.crossProduct(yImage);
  const double largest = std::max(xImage.length(), yImage.length());
  // The cross product grows with the square of the scale, so the limit does too: a scale of 1e-6
  // gives 1e-12 against a limit of 1e-22 and passes. Written as a negated test so that NaN is
  // refused as well.
  if (!(cross.length() > kTolerance * largest * largest))
    return false;
  // Oriented like the image of the old normal: flipped under a reflection.
  if (reversesOrientation(matrix))
    cross = -cross;
  // Mirroring x in the XY plane sends the axes to (-1, 0, 0) and (0, 1, 0), whose cross product is
  // -Z; the flip above restores +Z, which that mirror leaves alone.
  image.normal = cross.normal();
  const PzGePoint3d origin = matrix * frame.toWorld(PzGePoint2d(0.0, 0.0));
  image.elevation = origin.asVector().dotProduct(image.normal);
  return true;
}

} // namespace

Pzen::ErrorStatus transformPlanar(const PzGeMatrix3d& matrix, PlaneFrame& frame,
                                  std::vector<PzGePoint2d>& vertices) {
  PlaneFrame image = frame;
  // With scale 0 the axes have no images to build a frame from, so the normal stays, the elevation
  // moves to the common image point and every vertex lands there.
  if (collapsesToPoint(matrix)) {
    const PzGePoint3d point = matrix * frame.toWorld(PzGePoint2d(0.0, 0.0));
    image.elevation = point.asVector().dotProduct(frame.normal);
    std::fill(vertices.begin(), vertices.end(), image.toPlane(point));
    frame = image;
    return Pzen::eOk;
  }
  if (!imageFrame(matrix, frame, image))
    return Pzen::eInvalidInput;
  // Each vertex goes to world through the old frame and back through the new one, so frame may be
  // replaced only after the loop. On eInvalidInput neither frame nor vertices have changed.
  for (PzGePoint2d& vertex : vertices)
    vertex = image.toPlane(matrix * frame.toWorld(vertex));
  frame = image;
  return Pzen::eOk;
}

// Repeated indexes count once and those out of range are ignored: {2, 2, 7, -1} with count 3 marks
// only the last of three. A negative count gives an empty mask.
std::vector<bool> listedMask(const PzArray<int>& indices, int count) {
  std::vector<bool> mask(static_cast<std::size_t>(std::max(count, 0)), false);
  for (int index : indices)
    if (index >= 0 && index < count)
      mask[static_cast<std::size_t>(index)] = true;
  return mask;
}

bool anyListed(const std::vector<bool>& mask) {
  return std::find(mask.begin(), mask.end(), true) != mask.end();
}

Pzen::ErrorStatus badDxfData(PzDbDxfFiler* filer) {
  return filer->filerStatus() != Pzen::eOk ? filer->filerStatus() : Pzen::eBadDxfData;
}

// A mismatched item has been read and isn't pushed back, so a false result is not a peek.
bool nextItemIs(PzDbDxfFiler* filer, int code) {
  return !filer->atSubclassEnd() && filer->nextItem() == code;
}

// Sets an error on the filer only if it has none, so the first failure is the one reported.
// badDxfData returns its error without setting it.
Pzen::ErrorStatus badDwgData(PzDbDwgFiler* filer) {
  if (filer->filerStatus() == Pzen::eOk)
    filer->setFilerStatus(Pzen::eFilerError);
  return filer->filerStatus();
}

// On false the count must not be used; it may still hold the negative number read.
bool readDwgCount(PzDbDwgFiler* filer, std::int32_t& count) {
  count = filer->rdInt32();
  if (filer->filerStatus() == Pzen::eOk && count < 0)
    (void)badDwgData(filer);
  return filer->filerStatus() == Pzen::eOk;
}

} // namespace pzdb_entity
