// Attribute definitions and attributes: the attribute part beside the text,
// the field slot, building an attribute from its definition, and filing.
// Readers read into locals and change the object only when their whole
// section was read and is valid.
#include "pzdb/attribute.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/entity_support.h"

PZRX_DEFINE_MEMBERS(PzDbAttributeDefinition)
PZRX_DEFINE_MEMBERS(PzDbAttribute)

namespace {

constexpr std::int16_t kConstantFlag = 2;

// What an attribute or definition adds to its text.
struct AttributeData {
  PzString tag = L"TAG";
  bool constant = false;
  bool locked = false;
  bool multiline = false;
  PzString contents;
  PzDbObjectId field;
};

class PzDbAttributeImpl : public PzDbTextImpl {
public:
  AttributeData attribute;
};

PzDbAttributeImpl* impOf(const PzDbAttributeBase* object) {
  return static_cast<PzDbAttributeImpl*>(PzDbSystemInternals::getImpObject(object));
}

bool isTextKey(const PzString& key) {
  return key.equalsNoCase(L"TEXT");
}

// The text part of `impl` (the entity part is not copied).
struct TextPart {
  PzGePoint3d position;
  PzGePoint3d alignmentPoint;
  double height;
  double rotation;
  PzString textString;
  PzGeVector3d normal;
  PzDb::TextHorzMode horizontalMode;
  PzDb::TextVertMode verticalMode;

  static TextPart of(const PzDbTextImpl& impl) {
    return {impl.position,   impl.alignmentPoint, impl.height,         impl.rotation,
            impl.textString, impl.normal,         impl.horizontalMode, impl.verticalMode};
  }
  void storeIn(PzDbTextImpl& impl) const {
    impl.position = position;
    impl.alignmentPoint = alignmentPoint;
    impl.height = height;
    impl.rotation = rotation;
    impl.textString = textString;
    impl.normal = normal;
    impl.horizontalMode = horizontalMode;
    impl.verticalMode = verticalMode;
  }
};

} // namespace

PzDbAttributeBase::PzDbAttributeBase(PzDbSystemInternals* impl) : PzDbText(impl) {}
PzDbAttributeBase::~PzDbAttributeBase() = default;

PzString PzDbAttributeBase::tag() const {
  assertReadEnabled();
  return impOf(this)->attribute.tag;
}

Pzen::ErrorStatus PzDbAttributeBase::setTag(const PzString& tag) {
  if (tag.isEmpty())
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  impOf(this)->attribute.tag = tag;
  return Pzen::eOk;
}

bool PzDbAttributeBase::isConstant() const {
  assertReadEnabled();
  return impOf(this)->attribute.constant;
}

Pzen::ErrorStatus PzDbAttributeBase::setConstant(bool constant) {
  assertWriteEnabled();
  impOf(this)->attribute.constant = constant;
  return Pzen::eOk;
}

bool PzDbAttributeBase::lockPositionInBlock() const {
  assertReadEnabled();
  return impOf(this)->attribute.locked;
}

Pzen::ErrorStatus PzDbAttributeBase::setLockPositionInBlock(bool locked) {
  assertWriteEnabled();
  impOf(this)->attribute.locked = locked;
  return Pzen::eOk;
}

bool PzDbAttributeBase::isMTextAttribute() const {
  assertReadEnabled();
  return impOf(this)->attribute.multiline;
}

Pzen::ErrorStatus PzDbAttributeBase::setMTextAttribute(bool multiline) {
  assertWriteEnabled();
  impOf(this)->attribute.multiline = multiline;
  return Pzen::eOk;
}

PzString PzDbAttributeBase::mtextContents() const {
  assertReadEnabled();
  return impOf(this)->attribute.contents;
}

Pzen::ErrorStatus PzDbAttributeBase::setMTextContents(const PzString& contents) {
  assertWriteEnabled();
  impOf(this)->attribute.contents = contents;
  return Pzen::eOk;
}

bool PzDbAttributeBase::hasFields() const {
  assertReadEnabled();
  return !impOf(this)->attribute.field.isNull();
}

Pzen::ErrorStatus PzDbAttributeBase::getField(const PzString& key, PzDbObjectId& fieldId) const {
  assertReadEnabled();
  fieldId = isTextKey(key) ? impOf(this)->attribute.field : PzDbObjectId();
  return fieldId.isNull() ? Pzen::eKeyNotFound : Pzen::eOk;
}

Pzen::ErrorStatus PzDbAttributeBase::setField(const PzString& key, const PzDbObjectId& fieldId) {
  if (!isTextKey(key))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  impOf(this)->attribute.field = fieldId;
  return Pzen::eOk;
}

void PzDbAttributeBase::copyAttributeFrom(const PzDbAttributeBase* other) {
  const PzDbAttributeImpl* from = impOf(other);
  PzDbAttributeImpl* to = impOf(this);
  TextPart::of(*from).storeIn(*to);
  PzDbObjectId field = to->attribute.field;
  to->attribute = from->attribute;
  to->attribute.field = field;
}

// ---------------------------------------------------------------------------
// Attribute part of the filing

Pzen::ErrorStatus PzDbAttributeBase::dwgOutAttribute(PzDbDwgFiler* filer) const {
  const AttributeData& data = impOf(this)->attribute;
  filer->wrString(data.tag);
  filer->wrInt16(data.constant ? kConstantFlag : 0);
  filer->wrBool(data.locked);
  filer->wrBool(data.multiline);
  filer->wrString(data.contents);
  filer->wrHardPointerId(data.field);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbAttributeBase::dwgInAttribute(PzDbDwgFiler* filer) {
  AttributeData data;
  data.tag = filer->rdString();
  data.constant = (filer->rdInt16() & kConstantFlag) != 0;
  data.locked = filer->rdBool();
  data.multiline = filer->rdBool();
  data.contents = filer->rdString();
  data.field = filer->rdHardPointerId();
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (data.tag.isEmpty())
    return Pzen::eFilerError;
  impOf(this)->attribute = data;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbAttributeBase::dxfOutAttribute(PzDbDxfFiler* filer,
                                                     const wchar_t* subclass) const {
  const AttributeData& data = impOf(this)->attribute;
  filer->wrSubclassMarker(subclass);
  filer->wrString(2, data.tag);
  filer->wrInt16(70, data.constant ? kConstantFlag : 0);
  filer->wrInt8(280, data.locked ? 1 : 0);
  filer->wrBool(290, data.multiline);
  filer->wrString(301, data.contents);
  if (!data.field.isNull())
    filer->wrObjectId(340, data.field);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbAttributeBase::dxfInAttribute(PzDbDxfFiler* filer, const wchar_t* subclass) {
  if (!filer->atSubclassData(subclass))
    return pzdb_entity::badDxfData(filer);
  AttributeData data;
  data.tag = PzString();
  while (!filer->atSubclassEnd()) {
    switch (filer->nextItem()) {
    case 2:
      data.tag = filer->rdString();
      break;
    case 70:
      data.constant = (filer->rdInt16() & kConstantFlag) != 0;
      break;
    case 280:
      data.locked = filer->rdInt8() != 0;
      break;
    case 290:
      data.multiline = filer->rdBool();
      break;
    case 301:
      data.contents = filer->rdString();
      break;
    case 340:
      data.field = filer->rdObjectId();
      break;
    default:
      break;
    }
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (data.tag.isEmpty())
    return Pzen::eBadDxfData;
  impOf(this)->attribute = data;
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Definitions

PzDbAttributeDefinition::PzDbAttributeDefinition() : PzDbAttributeBase(new PzDbAttributeImpl) {}
PzDbAttributeDefinition::~PzDbAttributeDefinition() = default;

Pzen::ErrorStatus PzDbAttributeDefinition::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbText::dwgOutFields(filer);
  return status == Pzen::eOk ? dwgOutAttribute(filer) : status;
}

Pzen::ErrorStatus PzDbAttributeDefinition::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbText::dwgInFields(filer);
  return status == Pzen::eOk ? dwgInAttribute(filer) : status;
}

Pzen::ErrorStatus PzDbAttributeDefinition::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbText::dxfOutFields(filer);
  return status == Pzen::eOk ? dxfOutAttribute(filer, L"AcDbAttributeDefinition") : status;
}

Pzen::ErrorStatus PzDbAttributeDefinition::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbText::dxfInFields(filer);
  return status == Pzen::eOk ? dxfInAttribute(filer, L"AcDbAttributeDefinition") : status;
}

// ---------------------------------------------------------------------------
// Attributes

PzDbAttribute::PzDbAttribute() : PzDbAttributeBase(new PzDbAttributeImpl) {}
PzDbAttribute::~PzDbAttribute() = default;

Pzen::ErrorStatus PzDbAttribute::setAttributeFromBlock(const PzDbAttributeDefinition* definition,
                                                       const PzGeMatrix3d& transform) {
  if (!definition || !pzdb_entity::isConformal(transform))
    return Pzen::eInvalidInput;
  definition->assertReadEnabled();
  assertWriteEnabled();
  copyAttributeFrom(definition);
  return transformBy(transform);
}

Pzen::ErrorStatus PzDbAttribute::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbText::dwgOutFields(filer);
  return status == Pzen::eOk ? dwgOutAttribute(filer) : status;
}

Pzen::ErrorStatus PzDbAttribute::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbText::dwgInFields(filer);
  return status == Pzen::eOk ? dwgInAttribute(filer) : status;
}

Pzen::ErrorStatus PzDbAttribute::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbText::dxfOutFields(filer);
  return status == Pzen::eOk ? dxfOutAttribute(filer, L"AcDbAttribute") : status;
}

Pzen::ErrorStatus PzDbAttribute::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbText::dxfInFields(filer);
  return status == Pzen::eOk ? dxfInAttribute(filer, L"AcDbAttribute") : status;
}
