// The tools extension. Operations whose reference, property or definition
// API the module does not hold answer "nothing done here" (eNotHandled,
// false, an empty value).
#include "references/dyn_blocks_tools.h"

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
bool DynBlocksToolsImpl::getDisplayProperties(PzDbBlockReference*,
                                              PzArray<PzDbDynBlockPropertyDisplay>&) {
  return false;
}
bool DynBlocksToolsImpl::getBlockProperties(PzDbObjectId, PzArray<PzDbDynBlockPropertyData>&,
                                            bool) {
  return false;
}

bool DynBlocksToolsImpl::getPropertyNodeId(const PzDbDynBlockPropertyData& data, unsigned& nodeId) {
  nodeId = static_cast<unsigned>(data.nodeId);
  return true;
}

PzDbEvalVariant DynBlocksToolsImpl::getPropertyValue(const PzDbDynBlockPropertyData&) {
  return PzDbEvalVariant();
}
Pzen::ErrorStatus DynBlocksToolsImpl::setPropertyValue(const PzDbDynBlockPropertyData&,
                                                       const PzDbEvalVariant&) {
  return Pzen::eNotHandled;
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
