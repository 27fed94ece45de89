// Dimensions: the shared dimension part (text position, picture block,
// normal), the aligned part both linear kinds hold, the rotated kind's
// rotation, their transforms, stretch points and filing. Readers read into
// locals and change the dimension only when their section was read and is
// valid.
#include "pzdb/dimension.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/entity_support.h"

#include <cmath>

PZRX_DEFINE_MEMBERS(PzDbDimension)
PZRX_DEFINE_MEMBERS(PzDbAlignedDimension)
PZRX_DEFINE_MEMBERS(PzDbRotatedDimension)

using namespace pzdb_entity;

namespace {

constexpr const wchar_t* kDimensionMarker = L"AcDbDimension";
constexpr const wchar_t* kAlignedMarker = L"AcDbAlignedDimension";
constexpr const wchar_t* kRotatedMarker = L"AcDbRotatedDimension";

// The definition points both linear kinds hold, as filed.
struct AlignedPart {
  PzGePoint3d xLine1Point;
  PzGePoint3d xLine2Point;
  PzGePoint3d dimLinePoint;
};

AlignedPart alignedPartOf(const PzDbAlignedDimensionImpl* impl) {
  return {impl->xLine1Point, impl->xLine2Point, impl->dimLinePoint};
}

void setAlignedPart(PzDbAlignedDimensionImpl* impl, const AlignedPart& part) {
  impl->xLine1Point = part.xLine1Point;
  impl->xLine2Point = part.xLine2Point;
  impl->dimLinePoint = part.dimLinePoint;
}

void mapAlignedPart(const PzGeMatrix3d& matrix, PzDbAlignedDimensionImpl* impl) {
  impl->xLine1Point = matrix * impl->xLine1Point;
  impl->xLine2Point = matrix * impl->xLine2Point;
  impl->dimLinePoint = matrix * impl->dimLinePoint;
}

void appendAlignedStretchPoints(const PzDbAlignedDimensionImpl* impl,
                                PzArray<PzGePoint3d>& points) {
  points.append(impl->xLine1Point);
  points.append(impl->xLine2Point);
  points.append(impl->dimLinePoint);
  points.append(impl->textPosition);
}

void moveAlignedStretchPoints(PzDbAlignedDimensionImpl* impl, const std::vector<bool>& listed,
                              const PzGeVector3d& offset) {
  PzGePoint3d* points[] = {&impl->xLine1Point, &impl->xLine2Point, &impl->dimLinePoint,
                           &impl->textPosition};
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (listed[i])
      *points[i] += offset;
}

constexpr int kStretchPointCount = 4;

// The definition points' accessors, shared by both linear kinds: each checks
// that `entity` is open for reading or writing, then reads or changes the
// point `field` of its implementation.
using AlignedPoint = PzGePoint3d PzDbAlignedDimensionImpl::*;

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

void dwgOutAlignedPart(PzDbDwgFiler* filer, const AlignedPart& part) {
  filer->wrPoint3d(part.xLine1Point);
  filer->wrPoint3d(part.xLine2Point);
  filer->wrPoint3d(part.dimLinePoint);
}

AlignedPart dwgInAlignedPart(PzDbDwgFiler* filer) {
  AlignedPart part;
  part.xLine1Point = filer->rdPoint3d();
  part.xLine2Point = filer->rdPoint3d();
  part.dimLinePoint = filer->rdPoint3d();
  return part;
}

void dxfOutAlignedPart(PzDbDxfFiler* filer, const AlignedPart& part) {
  filer->wrSubclassMarker(kAlignedMarker);
  filer->wrPoint3d(13, part.xLine1Point);
  filer->wrPoint3d(14, part.xLine2Point);
  filer->wrPoint3d(10, part.dimLinePoint);
}

Pzen::ErrorStatus dxfInAlignedPart(PzDbDxfFiler* filer, AlignedPart& part) {
  if (!filer->atSubclassData(kAlignedMarker))
    return badDxfData(filer);
  while (!filer->atSubclassEnd()) {
    switch (filer->nextItem()) {
    case 13:
      part.xLine1Point = filer->rdPoint3d();
      break;
    case 14:
      part.xLine2Point = filer->rdPoint3d();
      break;
    case 10:
      part.dimLinePoint = filer->rdPoint3d();
      break;
    default:
      break;
    }
  }
  return filer->filerStatus();
}

} // namespace

// ---------------------------------------------------------------------------
// The dimension part

PzDbDimension::PzDbDimension(PzDbSystemInternals* impl)
    : PzDbEntity(impl ? impl : new PzDbDimensionImpl) {}
PzDbDimension::~PzDbDimension() = default;

PzDbDimensionImpl* PzDbDimension::dimensionImpl() const {
  return static_cast<PzDbDimensionImpl*>(impObject());
}

PzGePoint3d PzDbDimension::textPosition() const {
  assertReadEnabled();
  return dimensionImpl()->textPosition;
}

void PzDbDimension::setTextPosition(const PzGePoint3d& position) {
  assertWriteEnabled();
  dimensionImpl()->textPosition = position;
}

PzDbObjectId PzDbDimension::dimBlockId() const {
  assertReadEnabled();
  return dimensionImpl()->dimBlockId;
}

void PzDbDimension::setDimBlockId(const PzDbObjectId& id) {
  assertWriteEnabled();
  dimensionImpl()->dimBlockId = id;
}

PzGeVector3d PzDbDimension::normal() const {
  assertReadEnabled();
  return dimensionImpl()->normal;
}

Pzen::ErrorStatus PzDbDimension::setNormal(const PzGeVector3d& normal) {
  if (normal.isZeroLength())
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  dimensionImpl()->normal = normal.normal();
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbDimension::transformBy(const PzGeMatrix3d& matrix) {
  if (!isConformal(matrix))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  PzDbDimensionImpl* impl = dimensionImpl();
  impl->textPosition = matrix * impl->textPosition;
  impl->normal = transformedNormal(matrix, impl->normal);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbDimension::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbDimensionImpl* impl = dimensionImpl();
  filer->wrPoint3d(impl->textPosition);
  filer->wrHardPointerId(impl->dimBlockId);
  filer->wrVector3d(impl->normal);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbDimension::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzGePoint3d textPosition = filer->rdPoint3d();
  PzDbObjectId dimBlockId = filer->rdHardPointerId();
  PzGeVector3d normal = filer->rdVector3d();
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (normal.isZeroLength())
    return badDwgData(filer);
  PzDbDimensionImpl* impl = dimensionImpl();
  impl->textPosition = textPosition;
  impl->dimBlockId = dimBlockId;
  impl->normal = unitVector(normal);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbDimension::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbDimensionImpl* impl = dimensionImpl();
  filer->wrSubclassMarker(kDimensionMarker);
  filer->wrObjectId(340, impl->dimBlockId);
  filer->wrPoint3d(11, impl->textPosition);
  filer->wrDouble(42, measurement());
  filer->wrVector3d(210, impl->normal);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbDimension::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(kDimensionMarker))
    return badDxfData(filer);
  PzGePoint3d textPosition;
  PzDbObjectId dimBlockId;
  PzGeVector3d normal = PzGeVector3d::kZAxis;
  while (!filer->atSubclassEnd()) {
    switch (filer->nextItem()) {
    case 340:
      dimBlockId = filer->rdObjectId();
      break;
    case 11:
      textPosition = filer->rdPoint3d();
      break;
    case 210:
      normal = filer->rdVector3d();
      break;
    default:
      break;
    }
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (normal.isZeroLength())
    return Pzen::eBadDxfData;
  PzDbDimensionImpl* impl = dimensionImpl();
  impl->textPosition = textPosition;
  impl->dimBlockId = dimBlockId;
  impl->normal = unitVector(normal);
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Aligned dimension

PzDbAlignedDimension::PzDbAlignedDimension() : PzDbDimension(new PzDbAlignedDimensionImpl) {}
PzDbAlignedDimension::PzDbAlignedDimension(PzDbSystemInternals* impl) : PzDbDimension(impl) {}
PzDbAlignedDimension::~PzDbAlignedDimension() = default;

PzDbAlignedDimensionImpl* PzDbAlignedDimension::alignedImpl() const {
  return static_cast<PzDbAlignedDimensionImpl*>(impObject());
}

PzGePoint3d PzDbAlignedDimension::xLine1Point() const {
  return alignedPointOf(*this, alignedImpl(), &PzDbAlignedDimensionImpl::xLine1Point);
}

void PzDbAlignedDimension::setXLine1Point(const PzGePoint3d& point) {
  setAlignedPointOf(*this, alignedImpl(), &PzDbAlignedDimensionImpl::xLine1Point, point);
}

PzGePoint3d PzDbAlignedDimension::xLine2Point() const {
  return alignedPointOf(*this, alignedImpl(), &PzDbAlignedDimensionImpl::xLine2Point);
}

void PzDbAlignedDimension::setXLine2Point(const PzGePoint3d& point) {
  setAlignedPointOf(*this, alignedImpl(), &PzDbAlignedDimensionImpl::xLine2Point, point);
}

PzGePoint3d PzDbAlignedDimension::dimLinePoint() const {
  return alignedPointOf(*this, alignedImpl(), &PzDbAlignedDimensionImpl::dimLinePoint);
}

void PzDbAlignedDimension::setDimLinePoint(const PzGePoint3d& point) {
  setAlignedPointOf(*this, alignedImpl(), &PzDbAlignedDimensionImpl::dimLinePoint, point);
}

double PzDbAlignedDimension::measurement() const {
  assertReadEnabled();
  return alignedImpl()->xLine1Point.distanceTo(alignedImpl()->xLine2Point);
}

Pzen::ErrorStatus PzDbAlignedDimension::transformBy(const PzGeMatrix3d& matrix) {
  Pzen::ErrorStatus status = PzDbDimension::transformBy(matrix);
  if (status != Pzen::eOk)
    return status;
  mapAlignedPart(matrix, alignedImpl());
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbAlignedDimension::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  assertReadEnabled();
  appendAlignedStretchPoints(alignedImpl(), points);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbAlignedDimension::moveStretchPointsAt(const PzArray<int>& indices,
                                                            const PzGeVector3d& offset) {
  const std::vector<bool> listed = listedMask(indices, kStretchPointCount);
  if (!anyListed(listed))
    return Pzen::eOk;
  assertWriteEnabled();
  moveAlignedStretchPoints(alignedImpl(), listed, offset);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbAlignedDimension::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbDimension::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  dwgOutAlignedPart(filer, alignedPartOf(alignedImpl()));
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbAlignedDimension::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbDimension::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  AlignedPart part = dwgInAlignedPart(filer);
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  setAlignedPart(alignedImpl(), part);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbAlignedDimension::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbDimension::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  dxfOutAlignedPart(filer, alignedPartOf(alignedImpl()));
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbAlignedDimension::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbDimension::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  AlignedPart part;
  status = dxfInAlignedPart(filer, part);
  if (status != Pzen::eOk)
    return status;
  setAlignedPart(alignedImpl(), part);
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Rotated dimension

PzDbRotatedDimension::PzDbRotatedDimension() : PzDbDimension(new PzDbRotatedDimensionImpl) {}
PzDbRotatedDimension::PzDbRotatedDimension(PzDbSystemInternals* impl) : PzDbDimension(impl) {}
PzDbRotatedDimension::~PzDbRotatedDimension() = default;

PzDbRotatedDimensionImpl* PzDbRotatedDimension::rotatedImpl() const {
  return static_cast<PzDbRotatedDimensionImpl*>(impObject());
}

PzGePoint3d PzDbRotatedDimension::xLine1Point() const {
  return alignedPointOf(*this, rotatedImpl(), &PzDbAlignedDimensionImpl::xLine1Point);
}

void PzDbRotatedDimension::setXLine1Point(const PzGePoint3d& point) {
  setAlignedPointOf(*this, rotatedImpl(), &PzDbAlignedDimensionImpl::xLine1Point, point);
}

PzGePoint3d PzDbRotatedDimension::xLine2Point() const {
  return alignedPointOf(*this, rotatedImpl(), &PzDbAlignedDimensionImpl::xLine2Point);
}

void PzDbRotatedDimension::setXLine2Point(const PzGePoint3d& point) {
  setAlignedPointOf(*this, rotatedImpl(), &PzDbAlignedDimensionImpl::xLine2Point, point);
}

PzGePoint3d PzDbRotatedDimension::dimLinePoint() const {
  return alignedPointOf(*this, rotatedImpl(), &PzDbAlignedDimensionImpl::dimLinePoint);
}

void PzDbRotatedDimension::setDimLinePoint(const PzGePoint3d& point) {
  setAlignedPointOf(*this, rotatedImpl(), &PzDbAlignedDimensionImpl::dimLinePoint, point);
}

double PzDbRotatedDimension::rotation() const {
  assertReadEnabled();
  return rotatedImpl()->rotation;
}

void PzDbRotatedDimension::setRotation(double rotation) {
  assertWriteEnabled();
  rotatedImpl()->rotation = rotation;
}

double PzDbRotatedDimension::measurement() const {
  assertReadEnabled();
  const PzDbRotatedDimensionImpl* impl = rotatedImpl();
  const PzGeVector3d direction = directionInPlane(impl->rotation, impl->normal);
  return std::fabs((impl->xLine2Point - impl->xLine1Point).dotProduct(direction));
}

Pzen::ErrorStatus PzDbRotatedDimension::transformBy(const PzGeMatrix3d& matrix) {
  PzDbRotatedDimensionImpl* impl = rotatedImpl();
  const PzGeVector3d direction = matrix * directionInPlane(impl->rotation, impl->normal);
  const PzGeVector3d normal = transformedNormal(matrix, impl->normal);
  const double rotation =
      collapsesToPoint(matrix) ? impl->rotation : angleInPlane(direction, normal, impl->rotation);
  Pzen::ErrorStatus status = PzDbDimension::transformBy(matrix);
  if (status != Pzen::eOk)
    return status;
  mapAlignedPart(matrix, impl);
  impl->rotation = rotation;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbRotatedDimension::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  assertReadEnabled();
  appendAlignedStretchPoints(rotatedImpl(), points);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbRotatedDimension::moveStretchPointsAt(const PzArray<int>& indices,
                                                            const PzGeVector3d& offset) {
  const std::vector<bool> listed = listedMask(indices, kStretchPointCount);
  if (!anyListed(listed))
    return Pzen::eOk;
  assertWriteEnabled();
  moveAlignedStretchPoints(rotatedImpl(), listed, offset);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbRotatedDimension::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbDimension::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  dwgOutAlignedPart(filer, alignedPartOf(rotatedImpl()));
  filer->wrDouble(rotatedImpl()->rotation);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbRotatedDimension::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbDimension::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  AlignedPart part = dwgInAlignedPart(filer);
  double rotation = filer->rdDouble();
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  setAlignedPart(rotatedImpl(), part);
  rotatedImpl()->rotation = rotation;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbRotatedDimension::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbDimension::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  dxfOutAlignedPart(filer, alignedPartOf(rotatedImpl()));
  filer->wrSubclassMarker(kRotatedMarker);
  filer->wrAngle(50, rotatedImpl()->rotation);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbRotatedDimension::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbDimension::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  AlignedPart part;
  status = dxfInAlignedPart(filer, part);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(kRotatedMarker))
    return badDxfData(filer);
  double rotation = 0.0;
  while (!filer->atSubclassEnd())
    if (filer->nextItem() == 50)
      rotation = filer->rdDouble();
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  setAlignedPart(rotatedImpl(), part);
  rotatedImpl()->rotation = rotation;
  return Pzen::eOk;
}
