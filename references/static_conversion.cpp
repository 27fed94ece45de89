// Reset and conversion to a static block.
//
// A reference moves between three forms: showing its definition directly,
// showing an anonymous "*U" copy tagged "AcDbBlockRepBTag" back to the
// definition, and static (no "AcDbBlockRepresentation", no tag on its
// record). resetBlock goes from the second form to the first; the
// conversion goes from either to the third, first making the copy a
// reference that shows its definition needs. A copy other references
// share is cloned, so that they keep it. Both drop the reference's cached
// context, whose working graph and ids describe the form that is gone.
#include "references/static_conversion.h"

#include "framework/eval_graph.h"
#include "pzdb/database.h"
#include "pzdb/deep_clone.h"
#include "pzdb/dictionary.h"
#include "pzdb/services.h"
#include "references/anonymous_block.h"
#include "references/dyn_block_reference.h"
#include "references/representation_commit.h"
#include "references/representation_context.h"

namespace {

constexpr const wchar_t* kAnonymousName = L"*U";

// The reference this object resolved, open for write: the held one outside
// any drawing, else opened by id (throwing).
PzSmartPtr<PzDbBlockReference> referenceForWrite(const PzDbDynBlockReferenceImpl& impl) {
  if (impl.blockReference)
    return impl.blockReference;
  return pzdbSafeOpen<PzDbBlockReference>(impl.blockReferenceId, PzDb::kForWrite);
}

// Whether the drawing of `referenceId` holds a live block record `name`
// other than `own`. Anonymous names are never taken: the block table gives
// every anonymous record a fresh one.
bool isNameTaken(const PzDbObjectId& referenceId, const PzString& name, const PzDbObjectId& own) {
  const PzDbDatabase* database = referenceId.database();
  if (!database || pzdbIsAnonymousBlockName(name))
    return false;
  PzSmartPtr<PzDbSymbolTable> table =
      pzdbSafeOpen<PzDbSymbolTable>(database->blockTableId(), PzDb::kForRead);
  PzDbObjectId found;
  return table->getIdAt(name, found) == Pzen::eOk && found != own;
}

// The context the conversion works with: the cached one, or a new one
// cached on the reference with its storage made and its attributes paired
// (no working graph: the conversion only needs the anonymous copy).
PzSmartPtr<PzDbBlockRepresentationContext>
conversionContext(const PzDbDynBlockReference& dynamicReference, PzDbBlockReference* reference) {
  PzSmartPtr<PzDbBlockRepresentationContext> context(
      pzdyn::getCachedRepresentationContext(reference, true));
  if (context)
    return context;
  context = PzRxObjectImpl<PzDbBlockRepresentationContext>::createObject();
  context->initializeContext(dynamicReference, reference, nullptr, true, false, true);
  return context;
}

// Removes what makes `record` part of a dynamic block: its tag back to the
// definition, then the rest of its dynamic identity.
void makeStatic(PzDbBlockTableRecord* record, const PzString& name) {
  pzdyn::throwIfFailed(record->setName(name));
  PzSmartPtr<PzResBuf> untag = PzResBuf::newRb(1001, ACDBBLOCKREPBTAG);
  (void)PzDbObjectUtilities::writeXData(record, untag.get());
  pzdyn::stripDynamicBlockData(record);
}

} // namespace

namespace pzdyn {

bool cloneBlockUnderName(const PzDbObjectId& referenceId, const PzString& name) {
  PzDbDatabase* database = referenceId.database();
  if (!database)
    return false;
  PzSmartPtr<PzDbBlockTable> table =
      pzdbSafeOpen<PzDbBlockTable>(database->blockTableId(), PzDb::kForWrite);
  PzDbObjectId taken;
  if (table->getIdAt(name, taken) == Pzen::eOk)
    return false;
  // The reference and its block open before anything is made, so that a
  // reference that does not open leaves no empty record behind.
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbSafeOpen<PzDbBlockReference>(referenceId, PzDb::kForWrite);
  PzArray<PzDbObjectId> entityIds;
  {
    PzSmartPtr<PzDbBlockTableRecord> shown =
        pzdbSafeOpen<PzDbBlockTableRecord>(reference->blockTableRecord(), PzDb::kForRead);
    for (auto it = shown->newIterator(); !it->done(); it->step())
      entityIds.append(it->objectId());
  }
  PzSmartPtr<PzDbBlockTableRecord> record(PzDbBlockTableRecord::desc()->create());
  throwIfFailed(record->setName(name));
  PzDbObjectId recordId;
  throwIfFailed(table->add(recordId, record.get()));
  table = nullptr;
  record = nullptr;
  PzDbIdMapping mapping;
  if (!entityIds.isEmpty())
    throwIfFailed(database->deepCloneObjects(entityIds, recordId, mapping, false));
  throwIfFailed(reference->setBlockTableRecord(recordId));
  return true;
}

void removeRepresentationStorage(PzDbBlockReference* reference) {
  if (!reference->extensionDictionary().isNull()) {
    PzSmartPtr<PzDbDictionary> extension =
        pzdbSafeOpen<PzDbDictionary>(reference->extensionDictionary(), PzDb::kForWrite);
    PzDbObjectId removed;
    if (extension->remove(kBlockRepresentationKey, removed) == Pzen::eOk)
      if (PzSmartPtr<PzDbObject> storage = pzdbOpen<PzDbObject>(removed, PzDb::kForWrite))
        (void)storage->erase(true);
    extension = nullptr;
    (void)reference->releaseExtensionDictionary();
  }
  reference->clearCachedRepresentationContext();
}

} // namespace pzdyn

// ---------------------------------------------------------------------------
// PzDbDynBlockReference

Pzen::ErrorStatus PzDbDynBlockReference::resetBlock() {
  return pzStatusOf([&] {
    if (m_impl->dynamicBlockId.isNull() || m_impl->anonymousBlockId.isNull())
      return Pzen::eOk;
    PzSmartPtr<PzDbBlockReference> reference = referenceForWrite(*m_impl);
    pzdyn::throwIfFailed(reference->setBlockTableRecord(m_impl->dynamicBlockId));
    m_impl->anonymousBlockId.setNull();
    pzdyn::removeRepresentationStorage(reference.get());
    PzSmartPtr<PzDbBlockTableRecord> definition =
        pzdbSafeOpen<PzDbBlockTableRecord>(m_impl->dynamicBlockId, PzDb::kForRead);
    pzdyn::syncAttributes(reference.get(), definition.get());
    return Pzen::eOk;
  });
}

Pzen::ErrorStatus PzDbDynBlockReference::convertToStaticBlock() {
  return convertToStaticBlock(kAnonymousName);
}

Pzen::ErrorStatus PzDbDynBlockReference::convertToStaticBlock(const PzString& name) {
  return pzStatusOf([&] {
    if (m_impl->blockReferenceId.isNull())
      return Pzen::eFailed;
    if (m_impl->dynamicBlockId.isNull())
      return pzdyn::cloneBlockUnderName(m_impl->blockReferenceId, name) ? Pzen::eOk : Pzen::eFailed;
    PzSmartPtr<PzDbBlockReference> reference =
        pzdbSafeOpen<PzDbBlockReference>(m_impl->blockReferenceId, PzDb::kForWrite);
    // A name another block holds is refused before anything changes, so
    // that the reference never ends on a record outside the drawing.
    if (isNameTaken(m_impl->blockReferenceId, name, m_impl->anonymousBlockId))
      return Pzen::eFailed;
    PzSmartPtr<PzDbBlockRepresentationContext> context = conversionContext(*this, reference.get());
    if (m_impl->anonymousBlockId.isNull()) {
      pzdyn::throwIfFailed(context->makeAnonymousBlock(true));
      m_impl->anonymousBlockId = pzdyn::isLiveRecord(context->anonymousBlockId)
                                     ? context->anonymousBlockId
                                     : PzDbObjectId();
    }
    context->setWorkingGraph(nullptr);
    PzSmartPtr<PzDbBlockTableRecord> record =
        pzdbSafeOpen<PzDbBlockTableRecord>(m_impl->anonymousBlockId, PzDb::kForWrite);
    PzArray<PzDbObjectId> referenceIds;
    (void)record->getBlockReferenceIds(referenceIds, false);
    const bool shared = referenceIds.length() > 1;
    if (shared)
      record = PzSmartPtr<PzDbBlockTableRecord>(record->clone());
    makeStatic(record.get(), name);
    PzDbObjectId convertedId = record->objectId();
    if (shared) {
      PzSmartPtr<PzDbSymbolTable> table = pzdbSafeOpen<PzDbSymbolTable>(
          m_impl->blockReferenceId.database()->blockTableId(), PzDb::kForWrite);
      pzdyn::throwIfFailed(table->add(convertedId, record.get()));
    }
    record = nullptr;
    m_impl->dynamicBlockId.setNull();
    m_impl->anonymousBlockId.setNull();
    // Pointing the reference at the record lists it there again: the strip
    // took the record's reference list.
    pzdyn::throwIfFailed(reference->setBlockTableRecord(convertedId));
    context = nullptr;
    pzdyn::removeRepresentationStorage(reference.get());
    return Pzen::eOk;
  });
}
