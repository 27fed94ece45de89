// The dynamic block reference and the resolution of a reference's
// definition and anonymous block.
//
// A reference shows either its definition directly, or an anonymous copy
// whose "AcDbBlockRepBTag" xdata names the definition it came from (or an
// older copy, which names its own source or carries the definition's true
// name). A reference whose copy lost its tag is traced through the group-340
// item of its representation data. Every route opens without throwing and
// keeps its answer only when it is a live dynamic block definition.
#include "references/dyn_block_reference.h"

#include "framework/block_parameter.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/representation_link.h"
#include "framework/value_set.h"
#include "parameters/properties_table.h"
#include "parameters/visibility_parameter.h"
#include "pzbase/impl_of.h"
#include "pzbase/registry.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/services.h"
#include "references/reference_property.h"
#include "references/representation_context.h"
#include "references/representation_data.h"

#include <unordered_set>

namespace {

constexpr int kTagHandleCode = 1005;
constexpr int kTrueNameCode = 1000;
constexpr int kRepresentationDataIdCode = 340;
constexpr int kApplicationListCode = 5005;

PzSmartPtr<PzDbObject> openForRead(const PzDbObjectId& id, bool openErased = false) {
  return PzDbObjectIdImpl::openObject(id, PzDb::kForRead, openErased);
}

bool hasXDataOf(const PzDbObject* object, const wchar_t* application) {
  return PzDbObjectUtilities::readXData(object, application) != nullptr;
}

// The 1000 text right after the 1001 item of the record's true-name xdata,
// the first application's or else the second's; empty when neither has one.
PzString trueNameOf(const PzDbObject* record) {
  for (const wchar_t* application : {kPzDbDynamicBlockTrueNameApp, kPzDbDynamicBlockTrueName2App}) {
    PzSmartPtr<PzResBuf> chain = PzDbObjectUtilities::readXData(record, application);
    const PzResBuf* name = chain ? chain->nextRb() : nullptr;
    if (name && name->restype() == kTrueNameCode)
      return name->getString();
  }
  return PzString();
}

// The object of `handle` in `database`, without making an id; null when
// there is none.
PzDbObjectId idOfHandle(const PzDbDatabase* database, PzDbHandle handle) {
  if (!database || handle.isNull())
    return PzDbObjectId();
  return database->getPzDbObjectId(handle);
}

// The live record named `name` in the block table of `database`; null when
// there is none or the table does not open.
PzDbObjectId namedRecordId(const PzDbDatabase* database, const PzString& name) {
  if (!database)
    return PzDbObjectId();
  PzSmartPtr<PzDbObject> table = openForRead(database->blockTableId());
  const PzDbSymbolTable* blocks = PzDbSymbolTable::cast(table.get());
  PzDbObjectId id;
  if (!blocks || blocks->getIdAt(name, id) != Pzen::eOk)
    return PzDbObjectId();
  return id;
}

bool isLiveDynamicDefinition(const PzDbObjectId& id) {
  return !id.isErased() && PzDbDynBlockReference::isDynamicBlock(id);
}

// An entry of an open dictionary, opened in the mode representation storage
// is resolved with; null when missing or of another class.
template <class T>
PzSmartPtr<T> openResolutionEntry(const PzDbDictionary* dictionary, const wchar_t* key) {
  PzSmartPtr<PzDbObject> entry =
      PzDbObjectUtilities::openDictionaryEntry(dictionary, key, PzDb::kForNotify);
  return PzSmartPtr<T>(T::cast(entry.get()));
}

// The id of the first group-340 item of the object's DXF items, as the
// host's entity-data reader answers them; null when there is no reader or
// no such item.
PzDbObjectId firstPointerOf(const PzDbObjectId& objectId) {
  PzDbEntGetXFunction reader = pzdyn::findEntityDataReader();
  pzds_name name = {0, 0};
  if (!reader || pzdbGetVknName(name, objectId) != Pzen::eOk)
    return PzDbObjectId();
  PzPlainChain applications(pzutNewRb(kApplicationListCode));
  applications->resval.rstring = pzutNewString(L"*");
  resbuf* answered = nullptr;
  (void)reader(name, applications.get(), &answered);
  PzPlainChain items(answered);
  for (const resbuf* item = items.get(); item; item = item->rbnext) {
    if (item->restype != kRepresentationDataIdCode)
      continue;
    PzDbObjectId id;
    (void)pzdbGetObjectId(id, item->resval.rlname);
    return id;
  }
  return PzDbObjectId();
}

// The definition the reference's representation data names: the data under
// "AcDbBlockRepresentation" / "AcDbRepData" of the reference's extension
// dictionary, each level opened for notify. Null when a level is missing;
// the caller checks what it names.
PzDbObjectId definitionOfRepresentationData(const PzDbBlockReference* reference) {
  PzSmartPtr<PzDbObject> extension =
      PzDbObjectIdImpl::openObject(reference->extensionDictionary(), PzDb::kForNotify);
  PzSmartPtr<PzDbDictionary> representation = openResolutionEntry<PzDbDictionary>(
      PzDbDictionary::cast(extension.get()), kBlockRepresentationKey);
  PzSmartPtr<PzDbBlockRepresentationData> data = openResolutionEntry<PzDbBlockRepresentationData>(
      representation.get(), kRepresentationDataKey);
  return data ? firstPointerOf(data->objectId()) : PzDbObjectId();
}

// The resolution's steps, into `impl`; both ids stay null unless a route
// ends at a live dynamic definition.
void resolveInto(PzDbDynBlockReferenceImpl& impl, const PzDbBlockReference* reference) {
  const PzDbObjectId recordId = reference->blockTableRecord();
  if (recordId.isNull())
    return;
  if (PzDbDynBlockReference::isDynamicBlock(recordId)) {
    impl.dynamicBlockId = recordId;
    return;
  }
  PzSmartPtr<PzDbObject> record = openForRead(recordId, true);
  if (!record)
    return;
  const PzDbHandle sourceHandle = pzdyn::taggedSourceHandle(record.get());
  if (!sourceHandle.isNull()) {
    impl.anonymousBlockId = recordId;
    impl.dynamicBlockId = idOfHandle(recordId.database(), sourceHandle);
    impl.followAnonymousChain();
  } else {
    impl.dynamicBlockId = definitionOfRepresentationData(reference);
  }
  if (!isLiveDynamicDefinition(impl.dynamicBlockId)) {
    impl.dynamicBlockId.setNull();
    impl.anonymousBlockId.setNull();
  }
}

} // namespace

// ---------------------------------------------------------------------------
// The walk through anonymous copies

void PzDbDynBlockReferenceImpl::followAnonymousChain() {
  const PzDbDatabase* database = anonymousBlockId.database();
  std::unordered_set<PzDbObjectId> seen;
  PzDbObjectId current = dynamicBlockId;
  while (seen.insert(current).second) {
    PzSmartPtr<PzDbObject> object = openForRead(current);
    const PzDbBlockTableRecord* record = PzDbBlockTableRecord::cast(object.get());
    if (!record)
      return;
    if (!record->isAnonymous()) {
      dynamicBlockId = current;
      return;
    }
    const PzString trueName = trueNameOf(record);
    const PzDbObjectId named =
        trueName.isEmpty() ? PzDbObjectId() : namedRecordId(database, trueName);
    if (!named.isNull() && named != current)
      current = named;
    else if (PzDbHandle source = pzdyn::taggedSourceHandle(record); !source.isNull())
      current = idOfHandle(database, source);
    else
      return;
  }
}

// ---------------------------------------------------------------------------
// Resolution

namespace pzdyn {

void resolveBlockTableRecords(PzDbDynBlockReferenceImpl& impl, PzDbBlockReference* reference) {
  impl.dynamicBlockId.setNull();
  impl.anonymousBlockId.setNull();
  if (!reference)
    return;
  try {
    resolveInto(impl, reference);
  } catch (const PzError&) {
    impl.dynamicBlockId.setNull();
    impl.anonymousBlockId.setNull();
  }
}

PzDbHandle taggedSourceHandle(const PzDbObject* record) {
  PzSmartPtr<PzResBuf> tag = PzDbObjectUtilities::readXData(record, ACDBBLOCKREPBTAG);
  const PzResBuf* last = tag ? tag->last() : nullptr;
  if (!last || last->restype() != kTagHandleCode)
    return PzDbHandle();
  return last->getHandle();
}

PzDbEntGetXFunction findEntityDataReader() {
  PzSmartPtr<PzRxDictionary> dictionary(
      pzrxSysRegistry()->getAt(kPzDbEntityDataDictionaryKey)); // throws for another class
  if (!dictionary)
    return nullptr;
  PzSmartPtr<PzDbEntityDataReader> reader(dictionary->getAt(kPzDbEntityDataReaderKey));
  return reader ? reader->function() : nullptr;
}

} // namespace pzdyn

// ---------------------------------------------------------------------------
// PzDbDynBlockReference

PzDbDynBlockReference::PzDbDynBlockReference(const PzDbObjectId& referenceId)
    : m_impl(std::make_unique<PzDbDynBlockReferenceImpl>()) {
  m_impl->blockReferenceId = referenceId;
  if (referenceId.isNull())
    return;
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbSafeOpen<PzDbBlockReference>(referenceId, PzDb::kForRead);
  pzdyn::resolveBlockTableRecords(*m_impl, reference.get());
}

PzDbDynBlockReference::PzDbDynBlockReference(PzDbBlockReference* reference)
    : m_impl(std::make_unique<PzDbDynBlockReferenceImpl>()) {
  if (!reference)
    return;
  m_impl->blockReferenceId = reference->objectId();
  if (m_impl->blockReferenceId.isNull())
    m_impl->blockReference = reference;
  pzdyn::resolveBlockTableRecords(*m_impl, reference);
}

PzDbDynBlockReference::PzDbDynBlockReference(const PzDbDynBlockReference& other)
    : m_impl(std::make_unique<PzDbDynBlockReferenceImpl>(*other.m_impl)) {}

PzDbDynBlockReference& PzDbDynBlockReference::operator=(const PzDbDynBlockReference& other) {
  if (this != &other)
    *m_impl = *other.m_impl;
  return *this;
}

PzDbDynBlockReference::~PzDbDynBlockReference() = default;

bool PzDbDynBlockReference::isDynamicBlock(const PzDbObjectId& blockTableRecordId) {
  PzSmartPtr<PzDbObject> record = openForRead(blockTableRecordId, true);
  if (!PzDbBlockTableRecord::cast(record.get()))
    return false;
  PzSmartPtr<PzDbObject> extension = openForRead(record->extensionDictionary());
  const PzDbDictionary* dictionary = PzDbDictionary::cast(extension.get());
  if (!dictionary || !dictionary->has(pzdyn::kEnhancedBlockKey))
    return false;
  return hasXDataOf(record.get(), kPzDbDynamicBlockTrueNameApp) ||
         hasXDataOf(record.get(), kPzDbDynamicBlockTrueName2App);
}

bool PzDbDynBlockReference::isDynamicBlock() const {
  return !m_impl->dynamicBlockId.isNull();
}

PzDbObjectId PzDbDynBlockReference::blockId() const {
  return m_impl->blockReferenceId;
}

PzDbObjectId PzDbDynBlockReference::dynamicBlockTableRecord() const {
  return m_impl->dynamicBlockId;
}

PzDbObjectId PzDbDynBlockReference::anonymousBlockTableRecord() const {
  return m_impl->anonymousBlockId;
}

namespace {

// Scales every allowed distance (a real) of the descriptors by `scale`.
void scaleAllowedDistances(PzArray<PzDbBlkParamPropertyDescriptor>& descriptors, double scale) {
  for (PzDbBlkParamPropertyDescriptor& descriptor : descriptors) {
    if (descriptor.unitsType != PzDbBlkParamPropertyDescriptor::kDistance)
      continue;
    for (PzDbEvalVariant& value : descriptor.allowedValues) {
      double distance = 0.0;
      if (value.getType() == 40 && value.getValue(distance) == Pzen::eOk)
        value = distance * scale;
    }
  }
}

} // namespace

void PzDbDynBlockReference::getBlockProperties(
    PzArray<PzDbDynBlockReferenceProperty>& properties) const {
  try {
    PzSmartPtr<PzDbBlockReference> reference =
        m_impl->blockReference
            ? m_impl->blockReference
            : pzdbSafeOpen<PzDbBlockReference>(m_impl->blockReferenceId, PzDb::kForRead);
    PzDbBlockRepresentationContext* context =
        getRepresentationContext(reference.get(), false, true);
    PzDbEvalGraph* graph = context ? context->workingGraph() : nullptr;
    if (!graph)
      return;
    const double scale = reference->blockTransform().scale();
    const bool scaled = !pzdyn::equalWithTolerance(scale, 1.0, 1e-10);
    PzArray<unsigned> nodeIds;
    (void)graph->getAllNodes(nodeIds);
    PzDbEvalGraphShadow shadow(graph);
    for (unsigned nodeId : nodeIds) {
      PzSmartPtr<PzDbEvalExpr> node = shadow.getNode(nodeId, PzDb::kForRead);
      auto* parameter = PzDbBlockParameter::cast(node.get());
      if (!parameter)
        continue;
      if (PzDbBlockVisibilityParameter::cast(parameter))
        parameter->updateConnections();
      PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
      parameter->getPropertyDescription(descriptors);
      if (scaled)
        scaleAllowedDistances(descriptors, scale);
      if (PzDbBlockPropertiesTable::cast(parameter) &&
          implOf<PzDbBlockPropertiesTableImpl>(parameter)->rows.isEmpty())
        continue;
      PzDbDynBlockReferencePropertyImpl property;
      property.blockReferenceId = m_impl->blockReferenceId;
      property.blockReference = m_impl->blockReference;
      property.nodeId = nodeId;
      for (const PzDbBlkParamPropertyDescriptor& descriptor : descriptors) {
        property.descriptor = descriptor;
        properties.append(PzDbDynBlockReferenceProperty(property));
      }
    }
  } catch (const PzError&) {
    // The properties appended so far stay.
  }
}
