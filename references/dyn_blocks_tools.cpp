// The tools extension. The property operations work through the reference
// and property API; operations whose reference or definition API the module
// does not hold yet answer "nothing done here" (eNotHandled, false).
#include "references/dyn_blocks_tools.h"

#include "parameters/flip_parameter.h"
#include "parameters/properties_table.h"
#include "parameters/rotation_parameter.h"
#include "parameters/visibility_parameter.h"
#include "pzbase/impl_of.h"
#include "references/dyn_block_reference.h"
#include "references/reference_property.h"

PZDYN_DEFINE_MEMBERS(DynBlocksToolsImpl, L"DynBlocksToolsImpl", &DynBlocksTools::desc, nullptr, 0,
                     0, pzdyn::ClassKind::kShort, nullptr,
                     &pzdyn::pseudoConstructor<PzRxObjectImpl<DynBlocksToolsImpl>>)

DynBlocksToolsImpl::DynBlocksToolsImpl() = default;
DynBlocksToolsImpl::~DynBlocksToolsImpl() = default;

bool DynBlocksToolsImpl::isDynamicBlock(PzDbObjectId) {
  return false;
}
bool DynBlocksToolsImpl::isDynamicBlock(PzDbBlockReference*) {
  return false;
}
bool DynBlocksToolsImpl::isDynamicBlockDefinition(PzDbObjectId) {
  return false;
}
bool DynBlocksToolsImpl::getDynamicBlockTableRecord(PzDbObjectId, PzDbObjectId&, PzDbObjectId&) {
  return false;
}
bool DynBlocksToolsImpl::getDynamicBlockTableRecord(PzDbBlockReference*, PzDbObjectId&) {
  return false;
}
Pzen::ErrorStatus DynBlocksToolsImpl::convertToStaticBlock(PzDbBlockReference*, const PzString&,
                                                           PzDbObjectId&) {
  return Pzen::eNotHandled;
}
Pzen::ErrorStatus DynBlocksToolsImpl::convertToStaticBlock(PzDbObjectId, const PzString&) {
  return Pzen::eNotHandled;
}
Pzen::ErrorStatus DynBlocksToolsImpl::convertToStaticBlock(PzDbBlockReference*) {
  return Pzen::eNotHandled;
}
Pzen::ErrorStatus DynBlocksToolsImpl::convertToStaticBlock(PzDbObjectId) {
  return Pzen::eNotHandled;
}
Pzen::ErrorStatus DynBlocksToolsImpl::resetBlock(PzDbObjectId) {
  return Pzen::eNotHandled;
}
bool DynBlocksToolsImpl::isRepresentationDataValid(PzDbBlockReference*,
                                                   PzSmartPtr<PzDbDictionary>) {
  return false;
}
Pzen::ErrorStatus DynBlocksToolsImpl::copyRepresentationData(PzSmartPtr<PzDbDictionary>,
                                                             PzSmartPtr<PzDbDictionary>,
                                                             PzDbObjectId) {
  return Pzen::eNotHandled;
}
namespace {

// The descriptor fields, which the flat record and the descriptor name
// alike, copied from one to the other.
template <class From, class To> void copyDescriptorFields(const From& from, To& to) {
  to.propertyName = from.propertyName;
  to.connectionName = from.connectionName;
  to.description = from.description;
  to.propertyType = from.propertyType;
  to.unitsType = from.unitsType;
  to.readOnly = from.readOnly;
  to.show = from.show;
  to.hasValueList = from.hasValueList;
  to.allowedValues = from.allowedValues;
}

// A property rebuilt from its flat record (without a held reference).
PzDbDynBlockReferenceProperty propertyOf(const PzDbDynBlockPropertyData& data) {
  PzDbDynBlockReferencePropertyImpl impl;
  impl.blockReferenceId = data.blockReferenceId;
  impl.nodeId = static_cast<unsigned>(data.nodeId);
  copyDescriptorFields(data, impl.descriptor);
  return PzDbDynBlockReferenceProperty(impl);
}

// The flat record of a property.
void fillRecord(const PzDbDynBlockReferenceProperty& property, PzDbDynBlockPropertyData& data) {
  const PzDbDynBlockReferencePropertyImpl& impl = property.impl();
  data.blockReferenceId = impl.blockReferenceId;
  data.nodeId = static_cast<std::int32_t>(impl.nodeId);
  copyDescriptorFields(impl.descriptor, data);
}

// Whether a property stays in a list of visible properties: its parameter
// is a visibility parameter or a member of the current visibility state.
bool isShownInCurrentState(const PzDbDynBlockReferenceProperty& property) {
  PzSmartPtr<PzDbBlockParameter> parameter = property.impl().propertyParameter();
  return !parameter || PzDbBlockVisibilityParameter::cast(parameter.get()) ||
         parameter->isMemberOfCurrentVisibilitySet();
}

// The display line of one property; false when it is not displayed.
bool displayLine(const PzDbDynBlockReferenceProperty& property, PzDbDynBlockPropertyDisplay& line) {
  if (property.propertyName().equalsNoCase(L"Origin"))
    return false;
  PzDbEvalVariant value = property.value();
  PzSmartPtr<PzDbBlockParameter> parameter = property.impl().propertyParameter();
  if (!parameter)
    return false;
  line = PzDbDynBlockPropertyDisplay{property.propertyName(), value, false, false, PzString()};
  if (auto* flip = PzDbBlockFlipParameter::cast(parameter.get())) {
    const auto* impl = implOf<PzDbBlockFlipParameterImpl>(flip);
    short state = 0;
    line.isFlip = true;
    line.flipStateLabel = value.getValue(state) == Pzen::eOk && state != 0 ? impl->flippedStateLabel
                                                                           : impl->baseStateLabel;
  } else if (PzDbBlockPropertiesTable::cast(parameter.get())) {
    if (property.impl().descriptor.allowedValues.isEmpty())
      return false;
    short state = 0;
    if (value.getValue(state) != Pzen::eOk || state != -1)
      line.value = PzDbEvalVariant(std::int32_t{-1});
  } else if (PzDbBlockRotationParameter::cast(parameter.get())) {
    line.isRotation = true;
  }
  return true;
}

} // namespace

bool DynBlocksToolsImpl::getDisplayProperties(PzDbBlockReference* reference,
                                              PzArray<PzDbDynBlockPropertyDisplay>& properties) {
  try {
    PzArray<PzDbDynBlockReferenceProperty> list;
    PzDbDynBlockReference(reference).getBlockProperties(list);
    for (const PzDbDynBlockReferenceProperty& property : list) {
      PzDbDynBlockPropertyDisplay line;
      if (displayLine(property, line))
        properties.append(line);
    }
    return false;
  } catch (const PzError&) {
    return true;
  }
}

bool DynBlocksToolsImpl::getBlockProperties(PzDbObjectId referenceId,
                                            PzArray<PzDbDynBlockPropertyData>& properties,
                                            bool visibleOnly) {
  PzArray<PzDbDynBlockReferenceProperty> list;
  PzDbDynBlockReference(referenceId).getBlockProperties(list);
  PzArray<PzDbDynBlockPropertyData> records;
  for (const PzDbDynBlockReferenceProperty& property : list) {
    if (visibleOnly && !isShownInCurrentState(property))
      continue;
    PzDbDynBlockPropertyData data;
    fillRecord(property, data);
    records.append(data);
  }
  if (records.isEmpty())
    return false;
  properties = records;
  return true;
}

bool DynBlocksToolsImpl::getPropertyNodeId(const PzDbDynBlockPropertyData& data, unsigned& nodeId) {
  nodeId = static_cast<unsigned>(data.nodeId);
  return true;
}

PzDbEvalVariant DynBlocksToolsImpl::getPropertyValue(const PzDbDynBlockPropertyData& data) {
  return propertyOf(data).value();
}

Pzen::ErrorStatus DynBlocksToolsImpl::setPropertyValue(const PzDbDynBlockPropertyData& data,
                                                       const PzDbEvalVariant& value) {
  return propertyOf(data).setValue(value);
}
Pzen::ErrorStatus DynBlocksToolsImpl::updateBlockReference(PzDbObjectId, PzDbObjectId) {
  return Pzen::eNotHandled;
}

Pzen::ErrorStatus DynBlocksToolsImpl::updateBlockReference(PzDbBlockReference* reference) {
  if (!reference)
    return Pzen::eInvalidInput;
  return Pzen::eNotHandled;
}

Pzen::ErrorStatus DynBlocksToolsImpl::updateBlockReference(PzDbObjectId referenceId) {
  if (referenceId.isNull())
    return Pzen::eInvalidInput;
  return Pzen::eNotHandled;
}

Pzen::ErrorStatus DynBlocksToolsImpl::updateAnonymousBlocks(PzDbObjectId) {
  return Pzen::eNotHandled;
}
void DynBlocksToolsImpl::setPurgePreventerBlockId(PzDbObjectId, PzSmartPtr<PzDbDictionary>) {}

Pzen::ErrorStatus DynBlocksToolsImpl::getRepresentationEntities(PzDbBlockReference* reference,
                                                                const PzArray<PzDbObjectId>&,
                                                                PzArray<PzDbObjectId>&) {
  if (!reference)
    return Pzen::eInvalidObjectId;
  return Pzen::eNotHandled;
}
