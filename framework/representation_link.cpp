// Finding the representation link cached on a block reference, with the
// staleness check a playback of the graph's undo record makes: a context
// cached on a drawing's reference that no longer has its
// "AcDbBlockRepresentation" entry is released and the slot cleared; and
// the entity tag an element pairs a definition entity with its copies by.
#include "framework/representation_link.h"

#include "framework/eval_graph.h"
#include "pzdb/attribute.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/dictionary.h"
#include "pzdb/entity.h"
#include "pzdb/services.h"

namespace {

// Whether the reference still carries the representation entry its cached
// context stands for. A reference outside any drawing always does.
bool hasRepresentationEntry(const PzDbBlockReference* reference) {
  if (!reference->isDatabaseResident())
    return true;
  if (reference->extensionDictionary().isNull())
    return false;
  try {
    PzSmartPtr<PzDbDictionary> dictionary =
        pzdbSafeOpen<PzDbDictionary>(reference->extensionDictionary(), PzDb::kForRead);
    return dictionary->has(kBlockRepresentationKey);
  } catch (const PzError&) {
    return false;
  }
}

} // namespace

PzDbRepresentationLink::~PzDbRepresentationLink() = default;

PzSmartPtr<PzDbEvalExpr> PzDbRepresentationLink::getGraphNode(unsigned) {
  return nullptr;
}
PzDbEvalGraph* PzDbRepresentationLink::workingGraph() const {
  return nullptr;
}
PzSmartPtr<PzDbBlockTableRecord> PzDbRepresentationLink::getAnonymousBlock() {
  return nullptr;
}
PzSmartPtr<PzDbBlockReference> PzDbRepresentationLink::getBlockReference() {
  return nullptr;
}
bool PzDbRepresentationLink::getRepresentationEntities(const PzArray<PzDbObjectId>&,
                                                       PzArray<PzSmartPtr<PzDbEntity>>&, bool) {
  return true;
}
PzSmartPtr<PzDbAttribute> PzDbRepresentationLink::getAttribute(PzDbAttributeDefinition*) {
  return nullptr;
}
PzGeMatrix3d PzDbRepresentationLink::toWorldTransform(const PzGeMatrix3d& m) {
  return m;
}
void PzDbRepresentationLink::loadInstanceData(bool, bool) {}
bool PzDbRepresentationLink::hasArrayAction() const {
  return false;
}
void PzDbRepresentationLink::setHasArrayAction(bool) {}
bool PzDbRepresentationLink::isReevaluating() const {
  return false;
}
bool PzDbRepresentationLink::isUpdatingFromDefinition() const {
  return false;
}

namespace pzdyn {

std::int32_t getRepETagIndex(const PzDbObject* object) {
  const PzResBuf* version = object ? object->xDataItems(kRepETagApp) : nullptr;
  const PzResBuf* index = version ? version->nextRb() : nullptr;
  if (version && index && version->restype() == 1070 && index->restype() == 1071)
    return index->getInt32();
  return -1;
}

PzDbRepresentationLink* cachedRepresentationLink(const PzDbObject* object) {
  PzDbBlockReference* reference = PzDbBlockReference::cast(object);
  if (!reference || !reference->cachedRepresentationContext())
    return nullptr;
  if (!hasRepresentationEntry(reference)) {
    reference->clearCachedRepresentationContext();
    return nullptr;
  }
  return dynamic_cast<PzDbRepresentationLink*>(reference->cachedRepresentationContext());
}

} // namespace pzdyn
