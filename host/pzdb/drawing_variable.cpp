// Drawing variables: the variable's data and filing, and the host's
// constraint protocol extension on it.
#include "pzdb/drawing_variable.h"

#include "pzdb/chain_filing.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

// Keeps a drawing variable's name and single typed value, moves them through DWG and DXF, and
// exposes both through a protocol extension. The same type test guards every way a value gets in:
// setValue applies it directly, and both readers apply it to a local VariableData that is copied
// into the object only after the whole record has been read and accepted. A reader that fails
// therefore leaves the stored name and value as they were. The extension casts the object it is
// given and forwards to the variable's own accessors, so access checks and value rules stay in one
// place.
PZRX_DEFINE_MEMBERS(PzDbDrawingVariable)
PZRX_DEFINE_MEMBERS(PzDbConstraintsInterfacePE)

namespace {

constexpr const wchar_t* kSubclassMarker = L"AcDbDrawingVariable";
constexpr int kNameItem = 1;
constexpr int kTypeItem = 70;

class PzDbDrawingVariableImpl : public PzDbImpObject {
public:
  PzString name;
  PzSmartPtr<PzResBuf> value; // one item, owned alone; null: none
};

bool isVariableValueKind(int type) {
  // Two tests decide: the group code must map to a listed kind, and it must not be a structural
  // code. Code 101 is refused by the range check whatever its kind, while 103 passes that check
  // and depends on its kind alone. Kinds that are not listed end in the default and are refused.
  switch (PzDxfCode::_getType(type)) {
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
  case PzDxfCode::kBool:
  case PzDxfCode::kInteger8:
  case PzDxfCode::kInteger16:
  case PzDxfCode::kInteger32:
  case PzDxfCode::kInteger64:
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle:
  case PzDxfCode::kPoint:
    // Codes that structure DXF data carry no value of a variable.
    return type != 0 && (type < 100 || type > 102) && type != 999 && type != 1001 && type != 1002;
  default:
    return false;
  }
}

/// The variable's data as filed: taken only when the value, when there is
/// one, is of a kind the variable holds.
struct VariableData {
  PzString name;
  PzSmartPtr<PzResBuf> value;
  // A missing value is valid, since a variable may have none. Only the first item's type is looked
  // at here, so a reader that can receive a chain has to check its length itself.
  bool isValid() const { return !value || isVariableValueKind(value->restype()); }
  void copyInto(PzDbDrawingVariableImpl& impl) const {
    impl.name = name;
    // Hands over the pointer without copying the item. The variable still ends up as the only
    // owner because the VariableData is a local of the reader and goes away right after.
    impl.value = value;
  }
};

/// Reads (1 name)(70 type)[value item] in that order into `data`.
Pzen::ErrorStatus readDxfData(PzDbDxfFiler* filer, VariableData& data) {
  // Order is strict: a 70 ahead of the 1 fails here, before anything has been read into the data.
  if (filer->nextItem() != kNameItem)
    return Pzen::eBadDxfData;
  data.name = filer->rdString();
  if (filer->nextItem() != kTypeItem)
    return Pzen::eBadDxfData;
  const int type = filer->rdInt16();
  // kRbNone announces that no value item follows, so nothing more is read. Any other type requires
  // an item with exactly that code: a 70 holding 40 followed by an item of code 1 is bad data.
  if (type != kRbNone) {
    data.value = filer->rdResBuf();
    if (!data.value || data.value->restype() != type)
      return Pzen::eBadDxfData;
  }
  // The reads above are not checked one by one; an error the filer recorded during them surfaces
  // here.
  return filer->filerStatus();
}

class HostConstraintsPE final : public PzDbConstraintsInterfacePE {
public:
  Pzen::ErrorStatus getVariableName(const PzDbObject* variable, PzString& name) const override {
    const PzDbDrawingVariable* of = PzDbDrawingVariable::cast(variable);
    if (!of)
      return Pzen::eWrongObjectType;
    name = of->name();
    return Pzen::eOk;
  }
  Pzen::ErrorStatus setVariableName(PzDbObject* variable, const PzString& name) override {
    PzDbDrawingVariable* of = PzDbDrawingVariable::cast(variable);
    // Unlike setVariableValue, this opens nothing itself, and setName asserts write access, so the
    // caller must already hold the variable open for write.
    return of ? of->setName(name) : Pzen::eWrongObjectType;
  }
  Pzen::ErrorStatus getVariableValue(const PzDbObject* variable, const PzDbObjectId&,
                                     PzResBuf* value) const override {
    const PzDbDrawingVariable* of = PzDbDrawingVariable::cast(variable);
    if (!of)
      return Pzen::eWrongObjectType;
    PzSmartPtr<PzResBuf> held = of->value();
    // A null output buffer gets the same answer as a variable without a value.
    if (!held || !value)
      return Pzen::eKeyNotFound;
    // The accessor returned a private copy, so filling the caller's buffer from it cannot tie that
    // buffer to the stored item.
    value->copyFrom(held.get());
    return Pzen::eOk;
  }
  Pzen::ErrorStatus setVariableValue(PzDbObject* variable, const PzDbObjectId&,
                                     const PzResBuf* value) override {
    if (!PzDbDrawingVariable::cast(variable))
      return Pzen::eWrongObjectType;
    // A caller may hold the variable open for read; a nested write open
    // of the same object lets the value change.
    PzSmartPtr<PzDbDrawingVariable> writable(PzDbDrawingVariable::cast(variable));
    // Only a database-resident object can be reopened through its id. One that is not yet in a
    // drawing is changed through the pointer passed in.
    if (variable->isDatabaseResident()) {
      writable = pzdbOpen<PzDbDrawingVariable>(variable->objectId(), PzDb::kForWrite);
      if (!writable)
        return Pzen::eNotOpenForWrite;
    }
    // The type rule is left to setValue, so an unsuitable value comes back as eInvalidInput and
    // null drops the value.
    return writable->setValue(value);
  }
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbDrawingVariable

PzDbDrawingVariable::PzDbDrawingVariable() : PzDbObject(new PzDbDrawingVariableImpl) {}
PzDbDrawingVariable::~PzDbDrawingVariable() = default;

PzString PzDbDrawingVariable::name() const {
  assertReadEnabled();
  return implOf<PzDbDrawingVariableImpl>(this)->name;
}

Pzen::ErrorStatus PzDbDrawingVariable::setName(const PzString& name) {
  assertWriteEnabled();
  implOf<PzDbDrawingVariableImpl>(this)->name = name;
  return Pzen::eOk;
}

PzSmartPtr<PzResBuf> PzDbDrawingVariable::value() const {
  assertReadEnabled();
  const PzResBuf* value = implOf<PzDbDrawingVariableImpl>(this)->value.get();
  // Returning a copy keeps the stored item out of callers' hands; otherwise they could change its
  // type or content without write access or the type check.
  return value ? value->copyItem() : nullptr;
}

Pzen::ErrorStatus PzDbDrawingVariable::setValue(const PzResBuf* value) {
  // Tested before write access is asserted, so a refused value never reaches the object.
  if (value && !isVariableValueKind(value->restype()))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  // copyItem takes one item rather than the chain behind it, which keeps the one-item rule that
  // dwgInFields enforces on reading.
  implOf<PzDbDrawingVariableImpl>(this)->value = value ? value->copyItem() : nullptr;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbDrawingVariable::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbDrawingVariableImpl* impl = implOf<PzDbDrawingVariableImpl>(this);
  filer->wrString(impl->name);
  // Called even when there is no value: the null is filed as an empty chain, so the reader finds a
  // chain after the name in either case.
  pzdbDwgOutChain(filer, impl->value.get());
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbDrawingVariable::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  VariableData data;
  data.name = filer->rdString();
  data.value = pzdbDwgInChain(filer);
  // Checked before the data is judged, so a read failure is reported with the filer's own status
  // and not as an invalid value.
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  // The chain format could carry several items, but the variable holds one, so a second item makes
  // the record invalid. The error is also set on the filer, so code that looks only at the filer's
  // status sees the failure too.
  if (!data.isValid() || (data.value && data.value->nextRb())) {
    filer->setFilerStatus(Pzen::eFilerError);
    return Pzen::eFilerError;
  }
  data.copyInto(*implOf<PzDbDrawingVariableImpl>(this));
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbDrawingVariable::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbDrawingVariableImpl* impl = implOf<PzDbDrawingVariableImpl>(this);
  filer->wrSubclassMarker(kSubclassMarker);
  filer->wrString(kNameItem, impl->name);
  // The type goes out ahead of the value so that the reader knows whether an item follows and
  // under which code. A real of code 40 is filed as 70 with 40, then the item under 40; without a
  // value only the 70 with kRbNone is written.
  filer->wrInt16(kTypeItem,
                 static_cast<std::int16_t>(impl->value ? impl->value->restype() : kRbNone));
  if (impl->value)
    filer->wrResBuf(impl->value.get());
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbDrawingVariable::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // The base class has to consume its own data first; only then can the filer stand at this
  // class's subclass marker.
  if (!filer->atSubclassData(kSubclassMarker))
    return Pzen::eBadDxfData;
  VariableData data;
  status = readDxfData(filer, data);
  if (status != Pzen::eOk)
    return status;
  // readDxfData only proves that the item matches its announced type. Whether a variable may hold
  // that type is decided here, before anything is copied into the object.
  if (!data.isValid())
    return Pzen::eBadDxfData;
  data.copyInto(*implOf<PzDbDrawingVariableImpl>(this));
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// PzDbConstraintsInterfacePE

PzDbConstraintsInterfacePE::~PzDbConstraintsInterfacePE() = default;

// Registers one extension object on the class descriptor, so it serves all drawing variables and
// must keep no state of any single variable.
void pzdbAttachDrawingVariableExtension() {
  (void)PzDbDrawingVariable::desc()->addX(PzDbConstraintsInterfacePE::desc(),
                                          pzMakeCounted<HostConstraintsPE>().get());
}
