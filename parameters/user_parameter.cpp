// The user parameter: the linked variable reached through the constraint
// protocol extension, the "UserVariable" property, instance data and the
// DWG and DXF data.
#include "parameters/user_parameter.h"

#include "framework/eval_graph.h"
#include "framework/section_reader.h"
#include "parameters/typed_value.h"
#include "pzdb/drawing_variable.h"

#include <numbers>

PZDYN_DEFINE_MEMBERS(PzDbBlockUserParameter, L"AcDbBlockUserParameter",
                     &PzDbBlock1PtParameter::desc, nullptr, 28, 1, pzdyn::ClassKind::kConcrete,
                     L"BLOCKUSERPARAMETER", &pzdyn::pseudoConstructor<PzDbBlockUserParameter>)

namespace {

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockUserParameter";
constexpr const wchar_t* kConnection = L"UserVariable";
// Written and compared as a whole by this unit. A changed text would make readNullValue refuse
// data filed with the present one.
constexpr const wchar_t* kNullValueText = L"AcDbEvalVariant NULL = -9999";
constexpr int kNullValueItem = 309;
constexpr int kTypeItem = 170;
constexpr int kExpressionItem = 301;
constexpr std::int16_t kAngleType = 4;
/// The type code a value asked of the variable starts with; the variable
/// gives it its own.
constexpr int kVariableValueType = 5000;

/// The variable `id` opened for read, and its constraint protocol extension
/// (null when it answers none). Both null when the id does not open.
struct LinkedVariable {
  // The object is held for as long as the struct lives, because calls on the extension take it as
  // an argument. Callers keep the struct in a local variable until their last such call.
  explicit LinkedVariable(const PzDbObjectId& id)
      : object(PzDbObjectIdImpl::openObject(id, PzDb::kForRead)) {
    // An id that does not open leaves `extension` null as well, so a caller that needs the
    // protocol has to test only that pointer.
    if (object)
      extension =
          PzDbConstraintsInterfacePE::cast(object->queryX(PzDbConstraintsInterfacePE::desc()));
  }
  PzSmartPtr<PzDbObject> object;
  PzDbConstraintsInterfacePE* extension = nullptr;
};

struct Presentation {
  std::int32_t propertyType;
  std::int32_t unitsType;
};

Presentation presentationOf(std::int16_t type) {
  // The cases cover 0 to 4; every other number, negative ones included, falls to the text
  // presentation.
  switch (type) {
  case 0:
  case 2:
  case 3:
    return {40, PzDbBlkParamPropertyDescriptor::kDistance};
  case 1:
    return {40, PzDbBlkParamPropertyDescriptor::kUserUnits};
  case kAngleType:
    return {70, PzDbBlkParamPropertyDescriptor::kAngular};
  default:
    return {1, PzDbBlkParamPropertyDescriptor::kNoUnits};
  }
}

/// Whether the value item can stand in DXF data under its own type code.
bool filesAsItem(const PzResBuf* value) {
  if (!value)
    return false;
  // Judged by the code alone, so an empty type-1 text is not singled out here, whereas DWG filing
  // turns it into an absent value. A value of type 102 is refused and goes out as the 309 item.
  const int type = value->restype();
  const PzDxfCode::Type kind = PzDxfCode::_getType(type);
  // Codes that structure DXF data (a record, subclass, group or comment,
  // extended data) carry no value.
  return kind != PzDxfCode::kUnknown && type != 0 && (type < 100 || type > 102) && type != 999 &&
         type != 1001 && type != 1002;
}

// The section as filed: (int16 unk1)(soft pointer variable)(string
// expression)(typed value)(int16 type); DXF 90, 330, 301, the value item
// or 309, 170.
struct UserParameterData {
  // Starts from the present fields, so a DXF item that does not occur leaves its field with the
  // old value when everything is copied back.
  explicit UserParameterData(const PzDbBlockUserParameterImpl& impl)
      : unk1(impl.unk1), assocVarId(impl.assocVarId), expression(impl.expression),
        value(impl.value), userParameterType(impl.userParameterType) {}
  // Writes all five fields together. Reading works on this separate copy, so a section that fails
  // halfway need not touch the parameter.
  void copyInto(PzDbBlockUserParameterImpl& impl) const {
    impl.unk1 = unk1;
    impl.assocVarId = assocVarId;
    impl.expression = expression;
    impl.value = value;
    impl.userParameterType = userParameterType;
  }
  void readDwg(PzDbDwgFiler* filer) {
    // DWG holds the 16 bits as a signed number: 65535 is filed as -1, and this cast turns it back
    // into 65535.
    unk1 = static_cast<std::uint16_t>(filer->rdInt16());
    assocVarId = filer->rdSoftPointerId();
    expression = filer->rdString();
    // Null when the value was filed as absent, which replaces an older value. A failed read also
    // gives null, so the filer's status has to decide whether this copy is used.
    value = pzdyn::dwgInTypedValue(filer);
    userParameterType = static_cast<PzDbBlockUserParameter::UserParameterType>(filer->rdInt16());
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 90:
      // Filed as a 32-bit item, of which only the low 16 bits are kept.
      unk1 = static_cast<std::uint16_t>(wrap.rdInt32());
      break;
    case 330:
      assocVarId = wrap.rdObjectId();
      break;
    case kExpressionItem:
      expression = wrap.rdString();
      // The value has no fixed group code and is known only by its place after the expression, so
      // it is read at once. Left to the switch, a value of type 90 would be taken for unk1.
      return readValueItem(wrap);
    case kNullValueItem:
      // Reached when a 309 item does not directly follow the expression, as readValueItem takes
      // the one that does.
      return readNullValue(wrap);
    case kTypeItem:
      userParameterType = static_cast<PzDbBlockUserParameter::UserParameterType>(wrap.rdInt16());
      break;
    default:
      break;
    }
    return Pzen::eOk;
  }
  /// The item after the expression is the value, unless it ends the
  /// section or is the type item.
  Pzen::ErrorStatus readValueItem(PzDbDxfFilerWrap& wrap) {
    // Asked before nextItem, so that the start of the next section is not consumed. The value
    // stays as it was.
    if (wrap.atSubclassEnd())
      return Pzen::eOk;
    const int code = wrap.nextItem();
    if (code == kNullValueItem)
      return readNullValue(wrap);
    // Put back for two reasons: rdResBuf reads the item together with its code, and a type item
    // must return to the reading loop to reach its own case.
    wrap.pushBackItem();
    if (code == kTypeItem)
      return Pzen::eOk;
    value = wrap.rdResBuf();
    // An item that yields no value fails the section; it is not taken for an absent value.
    return value ? Pzen::eOk : Pzen::eBadDxfData;
  }
  Pzen::ErrorStatus readNullValue(PzDbDxfFilerWrap& wrap) {
    // The text is checked before `value` is cleared, so another text under 309 is an error and
    // does not erase anything.
    if (wrap.rdString() != PzString(kNullValueText))
      return Pzen::eBadNullValueText;
    value = nullptr;
    return Pzen::eOk;
  }
  std::uint16_t unk1;
  PzDbObjectId assocVarId;
  PzString expression;
  PzSmartPtr<PzResBuf> value;
  PzDbBlockUserParameter::UserParameterType userParameterType;
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockUserParameter

PzDbBlockUserParameter::PzDbBlockUserParameter()
    : PzDbBlock1PtParameter(new PzDbBlockUserParameterImpl) {}
PzDbBlockUserParameter::PzDbBlockUserParameter(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockUserParameter::~PzDbBlockUserParameter() = default;

PzString PzDbBlockUserParameter::expression() const {
  assertReadEnabled();
  return implOf<PzDbBlockUserParameterImpl>(this)->expression;
}

void PzDbBlockUserParameter::setExpression(const PzString& expression) {
  assertWriteEnabled();
  // Stored as plain text: nothing is evaluated and the linked variable is not told.
  implOf<PzDbBlockUserParameterImpl>(this)->expression = expression;
}

PzDbBlockUserParameter::UserParameterType PzDbBlockUserParameter::userParameterType() const {
  assertReadEnabled();
  return implOf<PzDbBlockUserParameterImpl>(this)->userParameterType;
}

void PzDbBlockUserParameter::setUserParameterType(UserParameterType type) {
  assertWriteEnabled();
  implOf<PzDbBlockUserParameterImpl>(this)->userParameterType = type;
}

PzDbObjectId PzDbBlockUserParameter::assocVarId() const {
  assertReadEnabled();
  return implOf<PzDbBlockUserParameterImpl>(this)->assocVarId;
}

void PzDbBlockUserParameter::setAssocVarId(const PzDbObjectId& id) {
  assertWriteEnabled();
  // Only the link changes. A value already stored stays and still answers "UserVariable" in place
  // of the new variable's.
  implOf<PzDbBlockUserParameterImpl>(this)->assocVarId = id;
}

PzString PzDbBlockUserParameter::userVarName() const {
  assertReadEnabled();
  LinkedVariable variable(implOf<PzDbBlockUserParameterImpl>(this)->assocVarId);
  PzString name;
  // The name is asked of the variable on each call and not cached, so a rename shows at once.
  // After a refusal a fresh empty text is returned, whatever the call left in `name`.
  if (!variable.extension ||
      variable.extension->getVariableName(variable.object.get(), name) != Pzen::eOk)
    return PzString();
  return name;
}

Pzen::ErrorStatus PzDbBlockUserParameter::setUserVarName(const PzString& name) {
  const PzDbObjectId id = implOf<PzDbBlockUserParameterImpl>(this)->assocVarId;
  // Tested before the open, which raises an error on failure; a parameter without a link gets a
  // status instead.
  if (id.isNull())
    return Pzen::eKeyNotFound;
  PzSmartPtr<PzDbObject> variable = PzDbObjectIdImpl::safeOpenObject(id, PzDb::kForWrite);
  // No null test on `variable` is needed, since safeOpenObject raises when the open fails.
  auto* extension =
      PzDbConstraintsInterfacePE::cast(variable->queryX(PzDbConstraintsInterfacePE::desc()));
  if (!extension)
    return Pzen::eKeyNotFound;
  return extension->setVariableName(variable.get(), name);
}

PzDbEvalVariant PzDbBlockUserParameter::userVarValue() const {
  // Goes through the property, so a parameter without a stored value can still answer with the
  // variable's own.
  PzSmartPtr<PzResBuf> value = getPropertyValue(PzString(kConnection));
  return PzDbEvalVariant(value.get());
}

Pzen::ErrorStatus PzDbBlockUserParameter::setUserVarValue(const PzDbEvalVariant& value) {
  assertWriteEnabled();
  // An empty variant is refused by the property's null test, which the status below reports.
  PzSmartPtr<PzResBuf> typed = value.toResBuf();
  return setPropertyValue(PzString(kConnection), typed.get()) ? Pzen::eOk : Pzen::eValueRefused;
}

std::uint16_t PzDbBlockUserParameter::unk1() const {
  assertReadEnabled();
  return implOf<PzDbBlockUserParameterImpl>(this)->unk1;
}

void PzDbBlockUserParameter::setUnk1(std::uint16_t unk1) {
  assertWriteEnabled();
  implOf<PzDbBlockUserParameterImpl>(this)->unk1 = unk1;
}

PzSmartPtr<PzResBuf> PzDbBlockUserParameter::unkValue() const {
  assertReadEnabled();
  return implOf<PzDbBlockUserParameterImpl>(this)->value;
}

void PzDbBlockUserParameter::setUnkValue(const PzSmartPtr<PzResBuf>& value) {
  // Null cannot be used to clear the value; the call returns before it asks for write access.
  if (!value)
    return;
  assertWriteEnabled();
  PzDbBlockUserParameterImpl* impl = implOf<PzDbBlockUserParameterImpl>(this);
  // The starting type is only a placeholder, as copyFrom brings the type along with the contents.
  if (!impl->value)
    impl->value = PzResBuf::newRb(kVariableValueType);
  // Changes the stored item in place, so a pointer obtained earlier from unkValue sees the new
  // contents. setPropertyValue and loadInstanceData put a new item in its place instead.
  impl->value->copyFrom(value.get());
}

Pzen::ErrorStatus PzDbBlockUserParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlockUserParameterImpl* impl = implOf<PzDbBlockUserParameterImpl>(this);
  // The base class writes first and its status is handed to the helper. The order inside the
  // lambda must match UserParameterData::readDwg, because DWG data carries no codes to tell the
  // fields apart.
  return pzdyn::writeDwgSection(PzDbBlock1PtParameter::dwgOutFields(filer), filer, [&] {
    filer->wrInt16(static_cast<std::int16_t>(impl->unk1));
    filer->wrSoftPointerId(impl->assocVarId);
    filer->wrString(impl->expression);
    pzdyn::dwgOutTypedValue(filer, impl->value.get());
    filer->wrInt16(impl->userParameterType);
  });
}

Pzen::ErrorStatus PzDbBlockUserParameter::dwgInFields(PzDbDwgFiler* filer) {
  // The base part must be read first, since it precedes this section in the data.
  return pzdyn::readDwgSection<UserParameterData>(PzDbBlock1PtParameter::dwgInFields(filer), filer,
                                                  *implOf<PzDbBlockUserParameterImpl>(this));
}

Pzen::ErrorStatus PzDbBlockUserParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlockUserParameterImpl* impl = implOf<PzDbBlockUserParameterImpl>(this);
  return pzdyn::writeDxfSection(PzDbBlock1PtParameter::dxfOutFields(filer), filer, kSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  // Widened without a sign, so 65535 stands as 65535 here and not
                                  // as -1 as in DWG.
                                  wrap.wrUInt32(90, impl->unk1);
                                  wrap.wrObjectId(330, impl->assocVarId);
                                  wrap.wrString(kExpressionItem, impl->expression);
                                  // Must directly follow the 301 item, because the reader finds
                                  // the value by that position. One of the two forms is always
                                  // written.
                                  if (filesAsItem(impl->value.get()))
                                    wrap.wrResBuf(impl->value.get());
                                  else
                                    wrap.wrString(kNullValueItem, PzString(kNullValueText));
                                  // Comes after the value, so a reader that meets 170 right behind
                                  // the expression knows that no value was filed.
                                  wrap.wrInt16(kTypeItem, impl->userParameterType);
                                });
}

Pzen::ErrorStatus PzDbBlockUserParameter::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<UserParameterData>(PzDbBlock1PtParameter::dxfInFields(filer), filer,
                                                  kSubclassMarker,
                                                  *implOf<PzDbBlockUserParameterImpl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockUserParameterImpl

PzDbBlockUserParameterImpl::PzDbBlockUserParameterImpl() = default;
PzDbBlockUserParameterImpl::~PzDbBlockUserParameterImpl() = default;

bool PzDbBlockUserParameterImpl::hasInstanceData() const {
  // Answers true even while `value` is null; saveInstanceData then simply adds no item.
  return true;
}

bool PzDbBlockUserParameterImpl::loadInstanceData(PzDbBlockElement* element,
                                                  const PzResBuf*& cursor,
                                                  bool keepDefinitionValues) {
  // The base takes its items first and moves `cursor`, which is passed by reference, on to the
  // value. Reading the value earlier would pick up the base's data.
  if (!PzDbBlock1PtParameterImpl::loadInstanceData(element, cursor, keepDefinitionValues))
    return false;
  // Without a further item the present value stays. The copy keeps the parameter independent of
  // the chain, which belongs to the caller.
  if (cursor)
    value = cursor->copyItem();
  return true;
}

PzSmartPtr<PzResBuf>
PzDbBlockUserParameterImpl::saveInstanceData(const PzDbBlockElement* element) const {
  PzSmartPtr<PzResBuf> chain = PzDbBlock1PtParameterImpl::saveInstanceData(element);
  // Appended last, where loadInstanceData looks for it. A copy goes in, because the stored item
  // itself would become part of the chain.
  if (value)
    chain->append(value->copyItem());
  return chain;
}

void PzDbBlockUserParameterImpl::getPropertyDescription(
    const PzDbBlockParameter* parameter,
    PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const {
  // The variable is opened even though the parameter may hold a value, since the property takes
  // its name from it.
  LinkedVariable variable(assocVarId);
  if (!variable.extension)
    return;
  PzDbBlkParamPropertyDescriptor descriptor;
  (void)variable.extension->getVariableName(variable.object.get(), descriptor.propertyName);
  // The connection name is the fixed key that the get and set calls below compare with; the
  // property name is only the variable's own label.
  descriptor.connectionName = kConnection;
  const Presentation presentation = presentationOf(userParameterType);
  descriptor.propertyType = presentation.propertyType;
  descriptor.unitsType = presentation.unitsType;
  descriptor.readOnly = false;
  descriptor.show = parameter->showProperties();
  descriptors.append(descriptor);
}

PzSmartPtr<PzResBuf> PzDbBlockUserParameterImpl::getPropertyValue(const PzString& connection,
                                                                  const PzGeMatrix3d&) const {
  if (!connection.equalsNoCase(kConnection))
    return nullptr;
  // A value absent or an empty text, as a parameter holds it before a
  // value was set, is asked of the variable.
  const bool asksVariable = !value || (value->restype() == 1 && value->getString().isEmpty());
  // A stored value wins without opening the variable, so a later change made in the variable alone
  // does not show here.
  if (!asksVariable)
    return value;
  // From here each failure returns `value` as it stands, either null or an empty text.
  LinkedVariable variable(assocVarId);
  if (!variable.extension)
    return value;
  PzSmartPtr<PzResBuf> asked = PzResBuf::newRb(kVariableValueType);
  if (variable.extension->getVariableValue(variable.object.get(), ownerBlock(), asked.get()) !=
      Pzen::eOk)
    return value;
  // Not stored, so the next call asks the variable again and the parameter still counts as having
  // no value.
  return asked;
}

bool PzDbBlockUserParameterImpl::setPropertyValue(const PzString& connection,
                                                  const PzResBuf* newValue, const PzGeMatrix3d&) {
  // These refusals come before any change, as do the two below, so false always means that the
  // parameter is as it was.
  if (assocVarId.isNull() || !connection.equalsNoCase(kConnection) || !newValue)
    return false;
  // A copy, so that later changes to the caller's item do not reach the stored value.
  PzSmartPtr<PzResBuf> taken = newValue->copyItem();
  if (userParameterType == kAngleType) {
    double radians = 0.0;
    // The kind is taken from the incoming value, not from the presentation type. Texts, points and
    // values of an angle kind cannot be converted and are refused.
    if (!pzdyn::typedValueAsDouble(newValue, PzDxfCode::_getType(newValue->restype()), radians))
      return false;
    // Radians come in and degrees are stored: pi / 2 becomes 90.0. The result is a real of type 40
    // even when an integer was given.
    taken = PzResBuf::newRb(40, radians / std::numbers::pi * 180.0);
  }
  LinkedVariable variable(assocVarId);
  // Only a failed open refuses the value. A variable that opens without the extension still lets
  // the parameter store it.
  if (!variable.object)
    return false;
  // Replaces the pointer, so an item handed out earlier by getPropertyValue keeps its old
  // contents.
  value = taken;
  // The variable receives the converted value, in degrees for the angle type. Its answer is
  // ignored: the parameter keeps the new value and reports success even if the variable refuses
  // it.
  if (variable.extension)
    (void)variable.extension->setVariableValue(variable.object.get(), ownerBlock(), value.get());
  return true;
}

PzDbObjectId PzDbBlockUserParameterImpl::ownerBlock() const {
  PzSmartPtr<PzDbEvalGraph> graph =
      pzdyn::owningGraphOf(static_cast<const PzDbEvalExpr*>(publicObject()));
  // A parameter outside a graph gives a null id, which is passed on to the variable as the owner
  // block.
  if (!graph)
    return PzDbObjectId();
  const PzDbEvalGraphImpl* impl = implOf<PzDbEvalGraphImpl>(graph.get());
  // A graph in a database finds its block record through its owner; one that is not resident uses
  // the id kept in its implementation.
  return impl->databaseResident ? pzdyn::owningBlockRecordOf(graph->ownerId()) : impl->ownerBlock;
}
