// Attribute definitions and attributes: the attribute part beside the text,
// the field slot, building an attribute from its definition, and filing.
// Readers read into locals and change the object only when their whole
// section was read and is valid.
#include "pzdb/attribute.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/entity_support.h"
#include "pzdb/internal/field_list.h"
#include "pzdb/internal/text_data.h"

// Keeps the tag, flags, multiline contents and field id that attributes and their definitions add
// to a single-line text. Both classes create the same PzDbAttributeImpl, which the shared base
// reaches through implOf. For filing, that state is copied into an AttributeFiled, whose members
// the field tables map to group codes; reading goes the other way and ends in copyInto. Each
// filing override runs the entity part first, then the shared attribute part with a flag that
// picks the section marker.
PZRX_DEFINE_MEMBERS(PzDbAttributeDefinition)
PZRX_DEFINE_MEMBERS(PzDbAttribute)

namespace {

// The one bit of group 70 that is kept: flags of 6 read as constant and are written back as 2.
constexpr std::int16_t kConstantFlag = 2;

// What an attribute or definition adds to its text.
struct AttributeData {
  // Not empty, because AttributeFiled::isValid refuses an empty tag and a new object must pass it.
  PzString tag = L"TAG";
  bool constant = false;
  bool locked = false;
  bool multiline = false;
  PzString contents;
  PzDbObjectId field;
};

// Both constructors must create this type, since every implOf cast in the base class counts on it.
class PzDbAttributeImpl : public PzDbTextImpl {
public:
  AttributeData attribute;
};

bool isTextKey(const PzString& key) {
  return key.equalsNoCase(L"TEXT");
}

// An attribute or a definition as filed: its text and its attribute part.
struct AttributeFiled : pzdb_text::TextData {
  PzString tag = L"TAG";
  // Held as the filed bit set; it becomes the constant flag only in copyInto.
  int flags = 0;
  bool locked = false;
  bool multiline = false;
  PzString contents;
  PzDbObjectId field;

  static AttributeFiled of(const PzDbAttributeImpl& impl) {
    AttributeFiled filed;
    // Assigns the text base alone; the attribute members are filled one by one below.
    static_cast<TextData&>(filed) = TextData::of(impl);
    const AttributeData& data = impl.attribute;
    filed.tag = data.tag;
    filed.flags = data.constant ? kConstantFlag : 0;
    filed.locked = data.locked;
    filed.multiline = data.multiline;
    filed.contents = data.contents;
    filed.field = data.field;
    return filed;
  }
  // Holds filed data to the rule setTag keeps: no empty tag.
  bool isValid() const { return TextData::isValid() && !tag.isEmpty(); }
  void copyInto(PzDbAttributeImpl* impl) const {
    TextData::copyInto(impl);
    // Fills AttributeData by position, so this list must follow the order of its members. Swapping
    // locked and multiline in the struct would still compile and mix up the two. The field id is
    // replaced along with the rest.
    impl->attribute = {tag, (flags & kConstantFlag) != 0, locked, multiline, contents, field};
  }
};

// The text's first section, then the attribute section `marker`: 74
// vertical mode, 2 tag, 70 flags, 280 locked, 290 multiline, 301
// contents, 340 field.
constexpr std::array<pzdb_fields::Field<AttributeFiled>, 16>
attributeFields(const wchar_t* marker) {
  using A = pzdb_fields::Fields<AttributeFiled>;
  // The array order is also the order of the DWG data, so moving an entry changes that format. The
  // size of 16 in the return type covers the text section and the eight entries here, and has to
  // grow with any new field. Vertical mode is a member of the text data but is filed in this
  // section, after the marker.
  return pzdb_fields::join(
      pzdb_text::textSection<AttributeFiled>(),
      std::array{A::marker(marker), A::int16(74, &AttributeFiled::verticalMode),
                 A::text(2, &AttributeFiled::tag), A::int16(70, &AttributeFiled::flags),
                 A::flag(280, &AttributeFiled::locked), A::flag(290, &AttributeFiled::multiline),
                 A::text(301, &AttributeFiled::contents),
                 A::hardPointer(340, &AttributeFiled::field)});
}

constexpr auto kDefinitionFields = attributeFields(L"AcDbAttributeDefinition");
constexpr auto kAttributeFields = attributeFields(L"AcDbAttribute");

// The spans point into the two constant tables, which live as long as the program, so callers may
// keep them.
std::span<const pzdb_fields::Field<AttributeFiled>> fieldsOf(bool definition) {
  return definition ? std::span(kDefinitionFields) : std::span(kAttributeFields);
}

} // namespace

PzDbAttributeBase::PzDbAttributeBase(PzDbSystemInternals* impl) : PzDbText(impl) {}
PzDbAttributeBase::~PzDbAttributeBase() = default;

PzString PzDbAttributeBase::tag() const {
  assertReadEnabled();
  return implOf<PzDbAttributeImpl>(this)->attribute.tag;
}

// The tag is checked before the object is asserted writable, so a refused call touches nothing.
Pzen::ErrorStatus PzDbAttributeBase::setTag(const PzString& tag) {
  if (tag.isEmpty())
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  implOf<PzDbAttributeImpl>(this)->attribute.tag = tag;
  return Pzen::eOk;
}

bool PzDbAttributeBase::isConstant() const {
  assertReadEnabled();
  return implOf<PzDbAttributeImpl>(this)->attribute.constant;
}

Pzen::ErrorStatus PzDbAttributeBase::setConstant(bool constant) {
  assertWriteEnabled();
  implOf<PzDbAttributeImpl>(this)->attribute.constant = constant;
  return Pzen::eOk;
}

bool PzDbAttributeBase::lockPositionInBlock() const {
  assertReadEnabled();
  return implOf<PzDbAttributeImpl>(this)->attribute.locked;
}

Pzen::ErrorStatus PzDbAttributeBase::setLockPositionInBlock(bool locked) {
  assertWriteEnabled();
  implOf<PzDbAttributeImpl>(this)->attribute.locked = locked;
  return Pzen::eOk;
}

bool PzDbAttributeBase::isMTextAttribute() const {
  assertReadEnabled();
  return implOf<PzDbAttributeImpl>(this)->attribute.multiline;
}

// Switches the form only; contents set earlier stay and are still filed.
Pzen::ErrorStatus PzDbAttributeBase::setMTextAttribute(bool multiline) {
  assertWriteEnabled();
  implOf<PzDbAttributeImpl>(this)->attribute.multiline = multiline;
  return Pzen::eOk;
}

// Answers the stored contents even while the multiline form is off.
PzString PzDbAttributeBase::mtextContents() const {
  assertReadEnabled();
  return implOf<PzDbAttributeImpl>(this)->attribute.contents;
}

Pzen::ErrorStatus PzDbAttributeBase::setMTextContents(const PzString& contents) {
  assertWriteEnabled();
  implOf<PzDbAttributeImpl>(this)->attribute.contents = contents;
  return Pzen::eOk;
}

bool PzDbAttributeBase::hasFields() const {
  assertReadEnabled();
  // Looks at the id alone and does not open the object, so an id whose object has been erased
  // still counts.
  return !implOf<PzDbAttributeImpl>(this)->attribute.field.isNull();
}

Pzen::ErrorStatus PzDbAttributeBase::getField(const PzString& key, PzDbObjectId& fieldId) const {
  assertReadEnabled();
  // The output is overwritten in every case: another key than "TEXT" leaves it null, which the
  // next line turns into eKeyNotFound.
  fieldId = isTextKey(key) ? implOf<PzDbAttributeImpl>(this)->attribute.field : PzDbObjectId();
  return fieldId.isNull() ? Pzen::eKeyNotFound : Pzen::eOk;
}

Pzen::ErrorStatus PzDbAttributeBase::setField(const PzString& key, const PzDbObjectId& fieldId) {
  if (!isTextKey(key))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  // A null id is stored like any other, and that is how a field is removed.
  implOf<PzDbAttributeImpl>(this)->attribute.field = fieldId;
  return Pzen::eOk;
}

// Makes no open-state checks of its own; setAttributeFromBlock asserts both objects before calling
// it.
void PzDbAttributeBase::copyAttributeFrom(const PzDbAttributeBase* other) {
  const PzDbAttributeImpl* from = implOf<PzDbAttributeImpl>(other);
  PzDbAttributeImpl* to = implOf<PzDbAttributeImpl>(this);
  pzdb_text::TextData::of(*from).copyInto(to);
  // The assignment of the whole attribute part would also bring the definition's field, so this
  // object's own id is saved first and put back afterwards.
  PzDbObjectId field = to->attribute.field;
  to->attribute = from->attribute;
  to->attribute.field = field;
}

// ---------------------------------------------------------------------------
// Filing after the entity part

Pzen::ErrorStatus PzDbAttributeBase::dwgOutAttribute(PzDbDwgFiler* filer, bool definition) const {
  // Writes from a snapshot, so the field tables need to know only AttributeFiled and not the
  // implementation class.
  return pzdb_fields::writeDwg(filer, AttributeFiled::of(*implOf<PzDbAttributeImpl>(this)),
                               fieldsOf(definition));
}

Pzen::ErrorStatus PzDbAttributeBase::dwgInAttribute(PzDbDwgFiler* filer, bool definition) {
  return pzdb_fields::readDwg<AttributeFiled>(
      filer, {}, fieldsOf(definition),
      [&](const AttributeFiled& filed) { filed.copyInto(implOf<PzDbAttributeImpl>(this)); });
}

Pzen::ErrorStatus PzDbAttributeBase::dxfOutAttribute(PzDbDxfFiler* filer, bool definition) const {
  return pzdb_fields::writeDxf(filer, AttributeFiled::of(*implOf<PzDbAttributeImpl>(this)),
                               fieldsOf(definition));
}

Pzen::ErrorStatus PzDbAttributeBase::dxfInAttribute(PzDbDxfFiler* filer, bool definition) {
  return pzdb_fields::readDxf<AttributeFiled>(
      filer, {}, fieldsOf(definition),
      [&](const AttributeFiled& filed) { filed.copyInto(implOf<PzDbAttributeImpl>(this)); });
}

// ---------------------------------------------------------------------------
// Definitions

PzDbAttributeDefinition::PzDbAttributeDefinition() : PzDbAttributeBase(new PzDbAttributeImpl) {}
PzDbAttributeDefinition::~PzDbAttributeDefinition() = default;

Pzen::ErrorStatus PzDbAttributeDefinition::dwgOutFields(PzDbDwgFiler* filer) const {
  // Calls the entity's version directly, past PzDbText, because the field table already contains
  // the text section.
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  return status == Pzen::eOk ? dwgOutAttribute(filer, true) : status;
}

Pzen::ErrorStatus PzDbAttributeDefinition::dwgInFields(PzDbDwgFiler* filer) {
  // Must mirror dwgOutFields: entity part first, then text and attribute together. When the entity
  // part fails, the attribute part is neither read nor changed.
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  return status == Pzen::eOk ? dwgInAttribute(filer, true) : status;
}

Pzen::ErrorStatus PzDbAttributeDefinition::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  return status == Pzen::eOk ? dxfOutAttribute(filer, true) : status;
}

Pzen::ErrorStatus PzDbAttributeDefinition::dxfInFields(PzDbDxfFiler* filer) {
  // The text section is read by dxfInAttribute, so here too the call goes straight to the entity.
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  return status == Pzen::eOk ? dxfInAttribute(filer, true) : status;
}

// ---------------------------------------------------------------------------
// Attributes

PzDbAttribute::PzDbAttribute() : PzDbAttributeBase(new PzDbAttributeImpl) {}
PzDbAttribute::~PzDbAttribute() = default;

Pzen::ErrorStatus PzDbAttribute::setAttributeFromBlock(const PzDbAttributeDefinition* definition,
                                                       const PzGeMatrix3d& transform) {
  // Both conditions are tested before anything is copied. Testing the matrix only in transformBy
  // would leave an attribute that had already taken the definition's untransformed data.
  if (!definition || !pzdb_entity::isConformal(transform))
    return Pzen::eInvalidInput;
  definition->assertReadEnabled();
  assertWriteEnabled();
  copyAttributeFrom(definition);
  // Comes after the copy, as it works on the geometry just taken over: a definition at (1, 0, 0)
  // and a move by (10, 0, 0) put the attribute at (11, 0, 0). In the reverse order the copy would
  // overwrite the moved geometry.
  return transformBy(transform);
}

Pzen::ErrorStatus PzDbAttribute::dwgOutFields(PzDbDwgFiler* filer) const {
  // Differs from the definition's filing only in the false passed on, which selects the
  // "AcDbAttribute" marker.
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  return status == Pzen::eOk ? dwgOutAttribute(filer, false) : status;
}

Pzen::ErrorStatus PzDbAttribute::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  return status == Pzen::eOk ? dwgInAttribute(filer, false) : status;
}

Pzen::ErrorStatus PzDbAttribute::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  return status == Pzen::eOk ? dxfOutAttribute(filer, false) : status;
}

Pzen::ErrorStatus PzDbAttribute::dxfInFields(PzDbDxfFiler* filer) {
  // The marker expected here is "AcDbAttribute", so data filed for a definition belongs to the
  // other class's reader.
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  return status == Pzen::eOk ? dxfInAttribute(filer, false) : status;
}
