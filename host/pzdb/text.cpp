// Text entities: single-line and paragraph text, their transforms (the
// readable-text rule under mirroring), stretch points and filing. Readers
// read into locals and change the entity only when the whole section was
// read and is valid.
#include "pzdb/text.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/entity_support.h"

#include <cmath>

PZRX_DEFINE_MEMBERS(PzDbText)
PZRX_DEFINE_MEMBERS(PzDbMText)

using namespace pzdb_entity;

namespace {

constexpr const wchar_t* kTextMarker = L"AcDbText";
constexpr const wchar_t* kMTextMarker = L"AcDbMText";

bool isHorizontalMode(int mode) {
  return mode >= PzDb::kTextLeft && mode <= PzDb::kTextFit;
}
bool isVerticalMode(int mode) {
  return mode >= PzDb::kTextBase && mode <= PzDb::kTextTop;
}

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
  if (!(value >= 0.0))
    return Pzen::eInvalidInput;
  entity.assertWriteEnabled();
  field = value;
  return Pzen::eOk;
}

// A single-line text as filed.
struct TextData {
  PzGePoint3d position;
  PzGePoint3d alignmentPoint;
  double height = 0.0;
  double rotation = 0.0;
  PzString textString;
  PzGeVector3d normal = PzGeVector3d::kZAxis;
  int horizontalMode = PzDb::kTextLeft;
  int verticalMode = PzDb::kTextBase;

  bool isValid() const {
    return height >= 0.0 && !normal.isZeroLength() && isHorizontalMode(horizontalMode) &&
           isVerticalMode(verticalMode);
  }
  void copyInto(PzDbTextImpl* impl) const {
    impl->position = position;
    impl->alignmentPoint = alignmentPoint;
    impl->height = height;
    impl->rotation = rotation;
    impl->textString = textString;
    impl->normal = unitVector(normal);
    impl->horizontalMode = static_cast<PzDb::TextHorzMode>(horizontalMode);
    impl->verticalMode = static_cast<PzDb::TextVertMode>(verticalMode);
  }
};

// A paragraph text as filed.
struct MTextData {
  PzGePoint3d location;
  PzGeVector3d normal = PzGeVector3d::kZAxis;
  PzGeVector3d direction = PzGeVector3d::kXAxis;
  double width = 0.0;
  double textHeight = 0.0;
  PzString contents;

  bool isValid() const {
    return width >= 0.0 && textHeight >= 0.0 && !normal.isZeroLength() &&
           projectedDirection(direction, unitVector(normal)).lengthSqrd() != 0.0;
  }
  void copyInto(PzDbMTextImpl* impl) const {
    impl->location = location;
    impl->normal = unitVector(normal);
    impl->direction = projectedDirection(direction, impl->normal);
    impl->width = width;
    impl->textHeight = textHeight;
    impl->contents = contents;
  }
};

} // namespace

// ---------------------------------------------------------------------------
// Text

PzDbText::PzDbText() : PzDbEntity(new PzDbTextImpl) {}
PzDbText::PzDbText(PzDbSystemInternals* impl) : PzDbEntity(impl) {}
PzDbText::~PzDbText() = default;

PzDbTextImpl* PzDbText::textImpl() const {
  return static_cast<PzDbTextImpl*>(impObject());
}

PzGePoint3d PzDbText::position() const {
  assertReadEnabled();
  return textImpl()->position;
}

void PzDbText::setPosition(const PzGePoint3d& position) {
  assertWriteEnabled();
  textImpl()->position = position;
}

PzGePoint3d PzDbText::alignmentPoint() const {
  assertReadEnabled();
  return textImpl()->alignmentPoint;
}

void PzDbText::setAlignmentPoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  textImpl()->alignmentPoint = point;
}

double PzDbText::height() const {
  assertReadEnabled();
  return textImpl()->height;
}

Pzen::ErrorStatus PzDbText::setHeight(double height) {
  return setNonNegative(*this, textImpl()->height, height);
}

double PzDbText::rotation() const {
  assertReadEnabled();
  return textImpl()->rotation;
}

void PzDbText::setRotation(double rotation) {
  assertWriteEnabled();
  textImpl()->rotation = rotation;
}

PzString PzDbText::textString() const {
  assertReadEnabled();
  return textImpl()->textString;
}

void PzDbText::setTextString(const PzString& text) {
  assertWriteEnabled();
  textImpl()->textString = text;
}

PzGeVector3d PzDbText::normal() const {
  assertReadEnabled();
  return textImpl()->normal;
}

Pzen::ErrorStatus PzDbText::setNormal(const PzGeVector3d& normal) {
  if (normal.isZeroLength())
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  textImpl()->normal = normal.normal();
  return Pzen::eOk;
}

PzDb::TextHorzMode PzDbText::horizontalMode() const {
  assertReadEnabled();
  return textImpl()->horizontalMode;
}

Pzen::ErrorStatus PzDbText::setHorizontalMode(PzDb::TextHorzMode mode) {
  if (!isHorizontalMode(mode))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  textImpl()->horizontalMode = mode;
  return Pzen::eOk;
}

PzDb::TextVertMode PzDbText::verticalMode() const {
  assertReadEnabled();
  return textImpl()->verticalMode;
}

Pzen::ErrorStatus PzDbText::setVerticalMode(PzDb::TextVertMode mode) {
  if (!isVerticalMode(mode))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  textImpl()->verticalMode = mode;
  return Pzen::eOk;
}

bool PzDbText::isDefaultAlignment() const {
  assertReadEnabled();
  return textImpl()->horizontalMode == PzDb::kTextLeft &&
         textImpl()->verticalMode == PzDb::kTextBase;
}

Pzen::ErrorStatus PzDbText::transformBy(const PzGeMatrix3d& matrix) {
  if (!isConformal(matrix))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  PzDbTextImpl* impl = textImpl();
  if (!collapsesToPoint(matrix)) {
    const PzGeVector3d normal = transformedNormal(matrix, impl->normal);
    const PzGeVector3d baseline =
        mappedBaseline(matrix, directionInPlane(impl->rotation, impl->normal), normal);
    impl->rotation = angleInPlane(baseline, normal, impl->rotation);
    impl->normal = normal;
  }
  impl->position = matrix * impl->position;
  impl->alignmentPoint = matrix * impl->alignmentPoint;
  impl->height *= matrix.scale();
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbText::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  points.append(position());
  if (!isDefaultAlignment())
    points.append(textImpl()->alignmentPoint);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbText::moveStretchPointsAt(const PzArray<int>& indices,
                                                const PzGeVector3d& offset) {
  const std::vector<bool> listed = listedMask(indices, isDefaultAlignment() ? 1 : 2);
  if (!anyListed(listed))
    return Pzen::eOk;
  assertWriteEnabled();
  if (listed[0])
    textImpl()->position += offset;
  if (listed.size() > 1 && listed[1])
    textImpl()->alignmentPoint += offset;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbText::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbTextImpl* impl = textImpl();
  filer->wrPoint3d(impl->position);
  filer->wrPoint3d(impl->alignmentPoint);
  filer->wrDouble(impl->height);
  filer->wrDouble(impl->rotation);
  filer->wrString(impl->textString);
  filer->wrVector3d(impl->normal);
  filer->wrInt16(static_cast<std::int16_t>(impl->horizontalMode));
  filer->wrInt16(static_cast<std::int16_t>(impl->verticalMode));
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbText::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  TextData data;
  data.position = filer->rdPoint3d();
  data.alignmentPoint = filer->rdPoint3d();
  data.height = filer->rdDouble();
  data.rotation = filer->rdDouble();
  data.textString = filer->rdString();
  data.normal = filer->rdVector3d();
  data.horizontalMode = filer->rdInt16();
  data.verticalMode = filer->rdInt16();
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (!data.isValid())
    return badDwgData(filer);
  data.copyInto(textImpl());
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbText::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbTextImpl* impl = textImpl();
  filer->wrSubclassMarker(kTextMarker);
  filer->wrPoint3d(10, impl->position);
  filer->wrDouble(40, impl->height);
  filer->wrString(1, impl->textString);
  filer->wrAngle(50, impl->rotation);
  filer->wrInt16(72, static_cast<std::int16_t>(impl->horizontalMode));
  filer->wrPoint3d(11, impl->alignmentPoint);
  filer->wrVector3d(210, impl->normal);
  filer->wrInt16(73, static_cast<std::int16_t>(impl->verticalMode));
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbText::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(kTextMarker))
    return badDxfData(filer);
  TextData data;
  while (!filer->atSubclassEnd()) {
    switch (filer->nextItem()) {
    case 10:
      data.position = filer->rdPoint3d();
      break;
    case 40:
      data.height = filer->rdDouble();
      break;
    case 1:
      data.textString = filer->rdString();
      break;
    case 50:
      data.rotation = filer->rdDouble();
      break;
    case 72:
      data.horizontalMode = filer->rdInt16();
      break;
    case 11:
      data.alignmentPoint = filer->rdPoint3d();
      break;
    case 210:
      data.normal = filer->rdVector3d();
      break;
    case 73:
      data.verticalMode = filer->rdInt16();
      break;
    default:
      break;
    }
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (!data.isValid())
    return Pzen::eBadDxfData;
  data.copyInto(textImpl());
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Paragraph text

PzDbMText::PzDbMText() : PzDbEntity(new PzDbMTextImpl) {}
PzDbMText::PzDbMText(PzDbSystemInternals* impl) : PzDbEntity(impl) {}
PzDbMText::~PzDbMText() = default;

PzDbMTextImpl* PzDbMText::mtextImpl() const {
  return static_cast<PzDbMTextImpl*>(impObject());
}

PzGePoint3d PzDbMText::location() const {
  assertReadEnabled();
  return mtextImpl()->location;
}

void PzDbMText::setLocation(const PzGePoint3d& location) {
  assertWriteEnabled();
  mtextImpl()->location = location;
}

PzGeVector3d PzDbMText::normal() const {
  assertReadEnabled();
  return mtextImpl()->normal;
}

Pzen::ErrorStatus PzDbMText::setNormal(const PzGeVector3d& normal) {
  if (normal.isZeroLength())
    return Pzen::eInvalidInput;
  const double kept = rotation();
  assertWriteEnabled();
  mtextImpl()->normal = normal.normal();
  mtextImpl()->direction = directionInPlane(kept, mtextImpl()->normal);
  return Pzen::eOk;
}

PzGeVector3d PzDbMText::direction() const {
  assertReadEnabled();
  return mtextImpl()->direction;
}

Pzen::ErrorStatus PzDbMText::setDirection(const PzGeVector3d& direction) {
  const PzGeVector3d projected = projectedDirection(direction, normal());
  if (projected.lengthSqrd() == 0.0)
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  mtextImpl()->direction = projected;
  return Pzen::eOk;
}

double PzDbMText::rotation() const {
  assertReadEnabled();
  return angleInPlane(mtextImpl()->direction, mtextImpl()->normal, 0.0);
}

void PzDbMText::setRotation(double rotation) {
  assertWriteEnabled();
  mtextImpl()->direction = directionInPlane(rotation, mtextImpl()->normal);
}

double PzDbMText::width() const {
  assertReadEnabled();
  return mtextImpl()->width;
}

Pzen::ErrorStatus PzDbMText::setWidth(double width) {
  return setNonNegative(*this, mtextImpl()->width, width);
}

double PzDbMText::textHeight() const {
  assertReadEnabled();
  return mtextImpl()->textHeight;
}

Pzen::ErrorStatus PzDbMText::setTextHeight(double height) {
  return setNonNegative(*this, mtextImpl()->textHeight, height);
}

PzString PzDbMText::contents() const {
  assertReadEnabled();
  return mtextImpl()->contents;
}

void PzDbMText::setContents(const PzString& contents) {
  assertWriteEnabled();
  mtextImpl()->contents = contents;
}

Pzen::ErrorStatus PzDbMText::transformBy(const PzGeMatrix3d& matrix) {
  if (!isConformal(matrix))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  PzDbMTextImpl* impl = mtextImpl();
  if (!collapsesToPoint(matrix)) {
    const PzGeVector3d normal = transformedNormal(matrix, impl->normal);
    const PzGeVector3d baseline = mappedBaseline(matrix, impl->direction, normal);
    impl->direction = projectedDirection(baseline, normal);
    impl->normal = normal;
  }
  const double scale = matrix.scale();
  impl->location = matrix * impl->location;
  impl->width *= scale;
  impl->textHeight *= scale;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbMText::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  points.append(location());
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbMText::moveStretchPointsAt(const PzArray<int>& indices,
                                                 const PzGeVector3d& offset) {
  if (!anyListed(listedMask(indices, 1)))
    return Pzen::eOk;
  assertWriteEnabled();
  mtextImpl()->location += offset;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbMText::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbMTextImpl* impl = mtextImpl();
  filer->wrPoint3d(impl->location);
  filer->wrVector3d(impl->normal);
  filer->wrVector3d(impl->direction);
  filer->wrDouble(impl->width);
  filer->wrDouble(impl->textHeight);
  filer->wrString(impl->contents);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbMText::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  MTextData data;
  data.location = filer->rdPoint3d();
  data.normal = filer->rdVector3d();
  data.direction = filer->rdVector3d();
  data.width = filer->rdDouble();
  data.textHeight = filer->rdDouble();
  data.contents = filer->rdString();
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (!data.isValid())
    return badDwgData(filer);
  data.copyInto(mtextImpl());
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbMText::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbMTextImpl* impl = mtextImpl();
  filer->wrSubclassMarker(kMTextMarker);
  filer->wrPoint3d(10, impl->location);
  filer->wrDouble(40, impl->textHeight);
  filer->wrDouble(41, impl->width);
  filer->wrString(1, impl->contents);
  filer->wrVector3d(210, impl->normal);
  filer->wrVector3d(11, impl->direction);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbMText::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(kMTextMarker))
    return badDxfData(filer);
  MTextData data;
  while (!filer->atSubclassEnd()) {
    switch (filer->nextItem()) {
    case 10:
      data.location = filer->rdPoint3d();
      break;
    case 40:
      data.textHeight = filer->rdDouble();
      break;
    case 41:
      data.width = filer->rdDouble();
      break;
    case 1:
      data.contents = filer->rdString();
      break;
    case 210:
      data.normal = filer->rdVector3d();
      break;
    case 11:
      data.direction = filer->rdVector3d();
      break;
    default:
      break;
    }
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (!data.isValid())
    return Pzen::eBadDxfData;
  data.copyInto(mtextImpl());
  return Pzen::eOk;
}
