// The tools extension. Every operation builds the module's API objects for
// the one call and forwards to them. Null arguments answer a status (or
// false) instead of being used; only copyRepresentationData,
// getDisplayProperties and getRepresentationEntities catch a PzError, every
// other operation lets it reach the host.
#include "references/dyn_blocks_tools.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "parameters/flip_parameter.h"
#include "parameters/properties_table.h"
#include "parameters/rotation_parameter.h"
#include "parameters/visibility_parameter.h"
#include "pzbase/impl_of.h"
#include "pzdb/database.h"
#include "pzdb/services.h"
#include "references/dyn_block_reference.h"
#include "references/dyn_block_table_record.h"
#include "references/reference_property.h"
#include "references/representation_context.h"
#include "references/representation_data.h"

// Lets the host query, copy, rebuild and convert dynamic block references. Properties cross the
// boundary as flat records: fillRecord flattens one, and propertyOf builds it again when its value
// is read or set, so no property object has to live between calls. Stored data lie in nested
// dictionaries, representation, then cache, then instance data, and both the validity check and
// the copy walk them in that order. The updateBlockReference overloads find the definition where
// it is not given and meet in the one that takes two ids.
PZDYN_DEFINE_MEMBERS(DynBlocksToolsImpl, L"DynBlocksToolsImpl", &DynBlocksTools::desc, nullptr, 0,
                     0, pzdyn::ClassKind::kShort, nullptr,
                     &pzdyn::pseudoConstructor<PzRxObjectImpl<DynBlocksToolsImpl>>)

DynBlocksToolsImpl::DynBlocksToolsImpl() = default;
DynBlocksToolsImpl::~DynBlocksToolsImpl() = default;

bool DynBlocksToolsImpl::isDynamicBlock(PzDbObjectId referenceId) {
  return PzDbDynBlockReference(referenceId).isDynamicBlock();
}

bool DynBlocksToolsImpl::isDynamicBlock(PzDbBlockReference* reference) {
  return reference && PzDbDynBlockReference(reference).isDynamicBlock();
}

bool DynBlocksToolsImpl::isDynamicBlockDefinition(PzDbObjectId blockTableRecordId) {
  const PzDbDatabase* working = pzdbHostApplicationServices()->workingDatabase();
  // Only the host block of the working drawing takes the longer path below; any other id, or any
  // id at all without a working drawing, gets the ordinary test.
  if (!working || blockTableRecordId != PzDbDatabaseUtilities::hostBlockRecordId(working))
    return PzDbDynBlockReference::isDynamicBlock(blockTableRecordId);
  // The drawing's own host block counts once it holds a graph.
  PzSmartPtr<PzDbObject> record =
      PzDbObjectIdImpl::openObject(blockTableRecordId, PzDb::kForRead, true);
  PzSmartPtr<PzDbDictionary> extension =
      record
          ? PzDbDictionary::cast(
                PzDbObjectIdImpl::openObject(record->extensionDictionary(), PzDb::kForRead).get())
          : nullptr;
  // The presence of the key decides; the graph itself is not opened. A record that does not open,
  // or has no extension dictionary, answers false.
  return extension && extension->has(pzdyn::kEnhancedBlockKey);
}

bool DynBlocksToolsImpl::getDynamicBlockTableRecord(PzDbObjectId referenceId,
                                                    PzDbObjectId& dynamicBlockId,
                                                    PzDbObjectId& anonymousBlockId) {
  PzDbDynBlockReference dynamicReference(referenceId);
  // Both output ids keep their old values when the answer is false.
  if (!dynamicReference.isDynamicBlock())
    return false;
  dynamicBlockId = dynamicReference.dynamicBlockTableRecord();
  anonymousBlockId = dynamicReference.anonymousBlockTableRecord();
  return true;
}

bool DynBlocksToolsImpl::getDynamicBlockTableRecord(PzDbBlockReference* reference,
                                                    PzDbObjectId& dynamicBlockId) {
  if (!reference)
    return false;
  PzDbDynBlockReference dynamicReference(reference);
  if (!dynamicReference.isDynamicBlock())
    return false;
  dynamicBlockId = dynamicReference.dynamicBlockTableRecord();
  return true;
}

Pzen::ErrorStatus DynBlocksToolsImpl::convertToStaticBlock(PzDbBlockReference* reference,
                                                           const PzString& name,
                                                           PzDbObjectId& referenceId) {
  if (!reference)
    return Pzen::eInvalidInput;
  // Set before the conversion, so the caller has the id even when the conversion fails.
  referenceId = reference->objectId();
  return PzDbDynBlockReference(reference).convertToStaticBlock(name);
}

Pzen::ErrorStatus DynBlocksToolsImpl::convertToStaticBlock(PzDbObjectId referenceId,
                                                           const PzString& name) {
  return PzDbDynBlockReference(referenceId).convertToStaticBlock(name);
}

Pzen::ErrorStatus DynBlocksToolsImpl::convertToStaticBlock(PzDbBlockReference* reference) {
  if (!reference)
    return Pzen::eInvalidInput;
  return PzDbDynBlockReference(reference).convertToStaticBlock();
}

Pzen::ErrorStatus DynBlocksToolsImpl::convertToStaticBlock(PzDbObjectId referenceId) {
  return PzDbDynBlockReference(referenceId).convertToStaticBlock();
}

Pzen::ErrorStatus DynBlocksToolsImpl::resetBlock(PzDbObjectId referenceId) {
  return PzDbDynBlockReference(referenceId).resetBlock();
}

namespace {

// The storage dictionary under `key`, opened for read; null when it is
// missing or of another class.
PzSmartPtr<PzDbDictionary> storageLevel(const PzDbDictionary* dictionary, const wchar_t* key) {
  // The cast turns an entry of another class into null, so callers have a single case to test.
  return PzDbDictionary::cast(
      PzDbObjectUtilities::openDictionaryEntry(dictionary, key, PzDb::kForRead).get());
}

// The representation data under `representation` (open for write), made
// through the class registered for it when missing.
PzSmartPtr<PzDbBlockRepresentationData> representationDataOf(PzDbDictionary* representation) {
  PzSmartPtr<PzDbBlockRepresentationData> data =
      PzDbObjectUtilities::openDictionaryEntry<PzDbBlockRepresentationData>(
          representation, kRepresentationDataKey, PzDb::kForWrite);
  if (data)
    return data;
  // Looked up by name at run time, so that the object comes from whatever class is registered
  // under it.
  PzRxClass* cls = pzrxFindPzRxClass(L"PzDbBlockRepresentationData");
  if (!cls)
    throw PzError(Pzen::eNotRegistered);
  data = PzSmartPtr<PzDbBlockRepresentationData>(cls->create());
  // Needs the dictionary open for write, which the caller sees to. A failure throws, so data that
  // were not stored are never returned.
  pzdyn::throwIfFailed(representation->setAt(kRepresentationDataKey, data.get()));
  return data;
}

// Copies every xrecord of `from` into `to` under its key, each chain read
// in the destination's drawing. An entry whose chain does not read or does
// not take is left out, and the destination keeps what it had under that
// key; the status of the first such entry is answered.
Pzen::ErrorStatus copyDataEntries(const PzDbDictionary* from, PzDbDictionary* to) {
  // Holds the first failure while the loop goes on. If the second of three entries fails, the
  // first and third are still copied and the second's status is returned.
  Pzen::ErrorStatus answer = Pzen::eOk;
  for (auto it = from->newIterator(); !it->done(); it->next()) {
    PzSmartPtr<PzDbXrecord> source(
        PzDbObjectUtilities::openIteratorObject(it.get(), PzDb::kForRead));
    // An entry that does not open is passed over and does not affect the answer.
    if (!source)
      continue;
    PzSmartPtr<PzResBuf> chain;
    // A new record for each entry, outside the dictionary until setAt succeeds, so a chain that
    // fails halfway never replaces what the destination holds.
    PzSmartPtr<PzDbXrecord> copy = pzMakeCounted<PzDbXrecord>();
    Pzen::ErrorStatus status = source->rbChain(chain, to->database());
    if (status == Pzen::eOk)
      status = copy->setFromRbChain(chain.get(), to->database());
    if (status == Pzen::eOk)
      status = to->setAt(it->name(), copy.get());
    if (status != Pzen::eOk && answer == Pzen::eOk)
      answer = status;
  }
  return answer;
}

} // namespace

bool DynBlocksToolsImpl::isRepresentationDataValid(PzDbBlockReference* reference,
                                                   PzSmartPtr<PzDbDictionary> dictionary) {
  if (!reference || !dictionary)
    return false;
  PzDbDynBlockReference dynamicReference(reference);
  if (!dynamicReference.isDynamicBlock())
    return false;
  // May be null; the loop below tests it before it asks the shadow for a node.
  PzSmartPtr<PzDbEvalGraph> graph = pzdyn::definitionGraphOf(dynamicReference);
  PzSmartPtr<PzDbDictionary> representation =
      storageLevel(dictionary.get(), kBlockRepresentationKey);
  // Each level is looked up in the one before it, and a missing level passes null on, so the one
  // test on data covers all three.
  PzSmartPtr<PzDbDictionary> cache = storageLevel(representation.get(), kAppDataCacheKey);
  PzSmartPtr<PzDbDictionary> data = storageLevel(cache.get(), kEnhancedBlockDataKey);
  if (!data)
    return false;
  PzDbEvalGraphShadow shadow(graph.get());
  for (auto it = data->newIterator(); !it->done(); it->next()) {
    // Stricter than pzdyn::reevaluate, which skips keys that name no node: here one such key makes
    // the data invalid. With keys for nodes 4 and 9 and a graph that has only 4, the answer is
    // false. An empty dictionary is valid, even without a graph.
    const unsigned nodeId = pzdyn::nodeIdOfKey(it->name());
    if (!graph || nodeId == 0 || !shadow.getNode(nodeId, PzDb::kForRead))
      return false;
  }
  return true;
}

Pzen::ErrorStatus DynBlocksToolsImpl::copyRepresentationData(PzSmartPtr<PzDbDictionary> source,
                                                             PzSmartPtr<PzDbDictionary> destination,
                                                             PzDbObjectId dynamicBlockId) {
  // Tested before the destination, so two null arguments give eNotHandled, the status used
  // throughout for a source with nothing to copy.
  if (!source)
    return Pzen::eNotHandled;
  if (!destination)
    return Pzen::eInvalidInput;
  return pzStatusOf([&] {
    PzSmartPtr<PzDbDictionary> fromRepresentation =
        PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(
            source.get(), kBlockRepresentationKey, PzDb::kForRead);
    // Checked before the destination is opened, so a source without a representation leaves it
    // untouched.
    if (!fromRepresentation)
      return Pzen::eNotHandled;
    // Opened again by id for write, however the caller holds it; the destination must therefore
    // already be in a drawing.
    PzSmartPtr<PzDbDictionary> to =
        pzdbSafeOpen<PzDbDictionary>(destination->objectId(), PzDb::kForWrite);
    PzSmartPtr<PzDbDictionary> toRepresentation =
        pzdyn::storageDictionaryEntry(to.get(), kBlockRepresentationKey, true);
    // Only the presence of this entry matters. Its content is not copied: the destination gets a
    // data object of its own, and the block id comes from the argument.
    if (!fromRepresentation->has(kRepresentationDataKey))
      return Pzen::eNotHandled;
    // representationDataOf may add an entry to this dictionary, which needs it open for write.
    pzdyn::throwIfFailed(toRepresentation->upgradeOpen());
    PzSmartPtr<PzDbBlockRepresentationData> repData = representationDataOf(toRepresentation.get());
    // A null id leaves whatever definition the destination's data already name.
    if (!dynamicBlockId.isNull())
      repData->setDynamicBlockId(dynamicBlockId);
    PzSmartPtr<PzDbDictionary> fromCache = PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(
        fromRepresentation.get(), kAppDataCacheKey, PzDb::kForRead);
    // From here on eNotHandled does not mean an unchanged destination: the representation data and
    // block id written above stay. The same holds for the check on fromData.
    if (!fromCache)
      return Pzen::eNotHandled;
    PzSmartPtr<PzDbDictionary> toCache =
        pzdyn::storageDictionaryEntry(toRepresentation.get(), kAppDataCacheKey, true);
    PzSmartPtr<PzDbDictionary> fromData = PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(
        fromCache.get(), kEnhancedBlockDataKey, PzDb::kForRead);
    if (!fromData)
      return Pzen::eNotHandled;
    PzSmartPtr<PzDbDictionary> toData =
        pzdyn::storageDictionaryEntry(toCache.get(), kEnhancedBlockDataKey, true);
    // The entries are written with setAt, so the dictionary has to be open for write before the
    // copy starts.
    pzdyn::throwIfFailed(toData->upgradeOpen());
    return copyDataEntries(fromData.get(), toData.get());
  });
}

namespace {

// The descriptor fields, which the flat record and the descriptor name
// alike, copied from one to the other.
template <class From, class To> void copyDescriptorFields(const From& from, To& to) {
  // Used in both directions, by propertyOf and fillRecord. A field added to the descriptor and the
  // flat record must be added here too, or it is lost on the way out and back.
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
  // Reverses the cast in fillRecord, so the node id comes back unchanged: 7 stays 7, and
  // 4294967295, which the record holds as -1, becomes 4294967295 again.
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
  // A property whose parameter is not found is kept as well; the filter drops only those known to
  // lie outside the current state.
  return !parameter || PzDbBlockVisibilityParameter::cast(parameter.get()) ||
         parameter->isMemberOfCurrentVisibilitySet();
}

// The display line of one property; false when it is not displayed.
bool displayLine(const PzDbDynBlockReferenceProperty& property, PzDbDynBlockPropertyDisplay& line) {
  // Compared without regard to case, so "ORIGIN" is left out too, and before the value is read.
  if (property.propertyName().equalsNoCase(L"Origin"))
    return false;
  PzDbEvalVariant value = property.value();
  PzSmartPtr<PzDbBlockParameter> parameter = property.impl().propertyParameter();
  // The opposite of isShownInCurrentState: without a parameter the kind of line cannot be
  // determined, so the property is not displayed.
  if (!parameter)
    return false;
  // Starts as a plain line with both flags off and an empty label; the branches below change just
  // what differs for their kind. A later false can leave the line filled, so callers must go by
  // the result.
  line = PzDbDynBlockPropertyDisplay{property.propertyName(), value, false, false, PzString()};
  if (auto* flip = PzDbBlockFlipParameter::cast(parameter.get())) {
    const auto* impl = implOf<PzDbBlockFlipParameterImpl>(flip);
    short state = 0;
    line.isFlip = true;
    // State 1, like any other nonzero value, takes the flipped label; 0, or a value that does not
    // read as a short, takes the base label.
    line.flipStateLabel = value.getValue(state) == Pzen::eOk && state != 0 ? impl->flippedStateLabel
                                                                           : impl->baseStateLabel;
  } else if (PzDbBlockPropertiesTable::cast(parameter.get())) {
    // A table with no allowed values offers nothing to choose from and gets no line.
    if (property.impl().descriptor.allowedValues.isEmpty())
      return false;
    short state = 0;
    // Whatever the table's value is, the line shows -1: a short -1 is kept as it is, while 2, or a
    // value that does not read as a short, is replaced by a 32-bit -1.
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
  if (!reference)
    return false;
  // Lines go straight into the caller's array, which is neither cleared first nor rolled back on a
  // PzError.
  try {
    PzArray<PzDbDynBlockReferenceProperty> list;
    PzDbDynBlockReference(reference).getBlockProperties(list);
    for (const PzDbDynBlockReferenceProperty& property : list) {
      PzDbDynBlockPropertyDisplay line;
      if (displayLine(property, line))
        properties.append(line);
    }
    // True also when no property gave a line, unlike getBlockProperties, which answers false for
    // an empty result.
    return true;
  } catch (const PzError&) {
    return false; // the lines appended so far stay
  }
}

bool DynBlocksToolsImpl::getBlockProperties(PzDbObjectId referenceId,
                                            PzArray<PzDbDynBlockPropertyData>& properties,
                                            bool visibleOnly) {
  PzArray<PzDbDynBlockReferenceProperty> list;
  PzDbDynBlockReference(referenceId).getBlockProperties(list);
  // Collected apart from the caller's array, so a PzError halfway through leaves that array as it
  // was.
  PzArray<PzDbDynBlockPropertyData> records;
  for (const PzDbDynBlockReferenceProperty& property : list) {
    // The filter needs each property's parameter, so that lookup is made only when the caller asks
    // for visible properties.
    if (visibleOnly && !isShownInCurrentState(property))
      continue;
    PzDbDynBlockPropertyData data;
    fillRecord(property, data);
    records.append(data);
  }
  // With visibleOnly this also covers a block whose properties are all hidden in the current
  // state; the caller's array is not cleared.
  if (records.isEmpty())
    return false;
  // Replaces the old content, where getDisplayProperties appends.
  properties = records;
  return true;
}

bool DynBlocksToolsImpl::getPropertyNodeId(const PzDbDynBlockPropertyData& data, unsigned& nodeId) {
  // Read from the record alone; nothing is opened, and whether the node still exists is not
  // checked.
  nodeId = static_cast<unsigned>(data.nodeId);
  return true;
}

PzDbEvalVariant DynBlocksToolsImpl::getPropertyValue(const PzDbDynBlockPropertyData& data) {
  // The rebuilt property holds no open reference, just its id and node id, so the value is found
  // through these at the time of the call.
  return propertyOf(data).value();
}

Pzen::ErrorStatus DynBlocksToolsImpl::setPropertyValue(const PzDbDynBlockPropertyData& data,
                                                       const PzDbEvalVariant& value) {
  // The record is not updated: allowed values and other descriptor fields in it remain those of
  // the time it was filled.
  return propertyOf(data).setValue(value);
}
Pzen::ErrorStatus DynBlocksToolsImpl::updateBlockReference(PzDbObjectId referenceId,
                                                           PzDbObjectId dynamicBlockId) {
  // Turns a PzError of the rebuild into its status; a null dynamicBlockId, for example, comes back
  // as eNullObjectId.
  return pzStatusOf([&] { return pzdyn::updateBlockReference(referenceId, dynamicBlockId); });
}

Pzen::ErrorStatus DynBlocksToolsImpl::updateBlockReference(PzDbBlockReference* reference) {
  // The rebuild opens the reference by id, so one that is not yet in a drawing is refused here.
  if (!reference || reference->objectId().isNull())
    return Pzen::eInvalidInput;
  PzDbDynBlockReference dynamicReference(reference);
  if (!dynamicReference.isDynamicBlock())
    return Pzen::eInvalidInput;
  // Rebuilds from the definition the reference already has, which picks up changes made to it
  // since.
  return updateBlockReference(reference->objectId(), dynamicReference.dynamicBlockTableRecord());
}

Pzen::ErrorStatus DynBlocksToolsImpl::updateBlockReference(PzDbObjectId referenceId) {
  // Refused before a PzDbDynBlockReference is built on the null id.
  if (referenceId.isNull())
    return Pzen::eInvalidInput;
  PzDbDynBlockReference dynamicReference(referenceId);
  if (!dynamicReference.isDynamicBlock())
    return Pzen::eInvalidInput;
  return updateBlockReference(referenceId, dynamicReference.dynamicBlockTableRecord());
}

Pzen::ErrorStatus DynBlocksToolsImpl::updateAnonymousBlocks(PzDbObjectId blockTableRecordId) {
  return PzDbDynBlockTableRecord(blockTableRecordId).updateAnonymousBlocks();
}

void DynBlocksToolsImpl::setPurgePreventerBlockId(PzDbObjectId dynamicBlockId,
                                                  PzSmartPtr<PzDbDictionary> dictionary) {
  if (!dictionary)
    return;
  // Updates an existing entry only. When it is missing or of another class nothing is created, and
  // the caller is not told.
  PzSmartPtr<PzDbObject> entry = PzDbObjectUtilities::openDictionaryEntry(
      dictionary.get(), kPurgePreventerKey, PzDb::kForWrite);
  if (auto* preventer = PzDbDynamicBlockPurgePreventer::cast(entry.get()))
    preventer->setDynamicBlockId(dynamicBlockId);
}

Pzen::ErrorStatus
DynBlocksToolsImpl::getRepresentationEntities(PzDbBlockReference* reference,
                                              const PzArray<PzDbObjectId>& definitionEntityIds,
                                              PzArray<PzDbObjectId>& entityIds) {
  if (!reference)
    return Pzen::eInvalidObjectId;
  try {
    PzDbBlockRepresentationContext* context = getRepresentationContext(reference, false, true);
    // Answers the same status as a null reference, so the caller cannot tell the two apart.
    if (!context)
      return Pzen::eInvalidObjectId;
    PzArray<PzSmartPtr<PzDbEntity>> entities;
    // An unsuccessful lookup ends here, before entityIds is touched.
    if (!context->getRepresentationEntities(definitionEntityIds, entities, true))
      return Pzen::eInvalidInput;
    // Filled first and assigned at the end, so a PzError on the way leaves the caller's array as
    // it was; on success the old content is replaced.
    PzArray<PzDbObjectId> ids;
    for (const PzSmartPtr<PzDbEntity>& entity : entities)
      ids.append(entity->objectId());
    entityIds = ids;
    return Pzen::eOk;
  } catch (const PzError&) {
    return Pzen::eInvalidInput;
  }
}
