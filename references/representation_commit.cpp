// The commit of an evaluated working graph, the base-point shift, the
// attribute sync and the re-evaluation by history replay.
#include "references/representation_commit.h"

#include "actions/array_action.h"
#include "framework/block_grip.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "parameters/base_point_parameter.h"
#include "parameters/flip_parameter.h"
#include "pzdb/attribute.h"
#include "pzdb/services.h"
#include "references/instance_storage.h"
#include "references/representation_context.h"
#include "references/representation_data.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace {

// The graph's elements in node order, each opened in `mode`.
template <class Visit>
void forEachElement(PzDbEvalGraph* graph, PzDb::OpenMode mode, Visit&& visit) {
  PzArray<unsigned> nodeIds;
  (void)graph->getAllNodes(nodeIds);
  // Ids are gathered first and nodes opened one at a time. `node` holds the element through the
  // visit, and nodes that are not a PzDbBlockElement are skipped without a call.
  PzDbEvalGraphShadow shadow(graph);
  for (unsigned nodeId : nodeIds) {
    PzSmartPtr<PzDbEvalExpr> node = shadow.getNode(nodeId, mode);
    if (PzDbBlockElement* element = PzDbBlockElement::cast(node.get()))
      visit(nodeId, element);
  }
}

// The first base point parameter of the graph, in node order.
PzSmartPtr<PzDbBlockBasepointParameter> firstBasePointParameter(PzDbEvalGraph* graph) {
  PzArray<unsigned> nodeIds;
  (void)graph->getAllNodes(nodeIds);
  PzDbEvalGraphShadow shadow(graph);
  for (unsigned nodeId : nodeIds)
    if (PzDbBlockBasepointParameter* parameter =
            PzDbBlockBasepointParameter::cast(shadow.getNode(nodeId, PzDb::kForRead).get()))
      return parameter;
  return nullptr;
}

// The connection of the parameter's first property named `name`; empty
// when it has none.
PzString connectionOfProperty(const PzDbBlockParameter* parameter, const PzString& name) {
  // Property names need not be unique here: the first descriptor with a matching name wins. An
  // empty answer is the "no such property" signal that setNamedProperty tests for.
  PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
  parameter->getPropertyDescription(descriptors);
  for (const PzDbBlkParamPropertyDescriptor& descriptor : descriptors)
    if (descriptor.propertyName == name)
      return descriptor.connectionName;
  return PzString();
}

// Sets the parameter's property `name` to `value` when it has one.
void setNamedProperty(PzDbBlockParameter* parameter, const PzString& name, const PzResBuf* value) {
  // A history entry names a property by its display name, while setPropertyValue is addressed by
  // connection name, hence the lookup. A missing property or a refused value goes unreported, so
  // applyEntry still answers kApplied and the node is evaluated.
  PzString connection = connectionOfProperty(parameter, name);
  if (!connection.isEmpty())
    (void)parameter->setPropertyValue(connection, value);
}

// What replayHistory does next depends on this: kApplied evaluates the graph from the node,
// kPassedOver moves on to the next entry without evaluating, and kMalformed ends the replay with
// false.
enum class EntryOutcome { kApplied, kPassedOver, kMalformed };

// Applies one history entry to node `nodeId` of the context's working
// graph; kPassedOver when the node is not of the entry's kind.
EntryOutcome applyEntry(PzDbEvalGraph* graph, unsigned nodeId, const PzString& name,
                        const PzResBuf* value) {
  PzSmartPtr<PzDbEvalExpr> node = PzDbEvalGraphShadow(graph).getNode(nodeId, PzDb::kForWrite);
  if (name == pzdyn::kGripLocationEntry) {
    // The value's type is tested before the node's class, so a value of the wrong type fails the
    // replay even when the node is not a grip.
    if (PzDxfCode::_getType(value->restype()) != PzDxfCode::kPoint)
      return EntryOutcome::kMalformed;
    PzDbBlockGrip* grip = PzDbBlockGrip::cast(node.get());
    if (!grip)
      return EntryOutcome::kPassedOver;
    grip->assertWriteEnabled();
    // The entry holds a displacement, not a position: a grip at (2,3,0) with the value (1,0,0)
    // goes to (3,3,0). Entries on the same grip therefore add up, and applying one twice would
    // move the grip twice.
    grip->setUpdatedLocation(grip->updatedLocation() + value->getPoint3d().asVector());
    return EntryOutcome::kApplied;
  }
  if (name == pzdyn::kGripFlipEntry) {
    if (PzDxfCode::_getType(value->restype()) != PzDxfCode::kInteger16)
      return EntryOutcome::kMalformed;
    // A flip is recorded on the grip's node, but the state belongs to the parameter the grip is
    // associated with. The value goes to the parameter's property named by its flip label; the
    // replay still evaluates from the grip's node id.
    PzDbBlockFlipGrip* grip = PzDbBlockFlipGrip::cast(node.get());
    PzSmartPtr<PzDbBlockParameter> associated =
        grip ? grip->getAssociatedParameter(PzDb::kForWrite) : nullptr;
    if (!associated)
      return EntryOutcome::kPassedOver;
    PzSmartPtr<PzDbBlockFlipParameter> parameter(associated);
    setNamedProperty(parameter.get(),
                     implOf<PzDbBlockFlipParameterImpl>(parameter.get())->flipLabel, value);
    return EntryOutcome::kApplied;
  }
  // Any other name is taken as a property name of the node itself, which must then be a parameter.
  PzDbBlockParameter* parameter = PzDbBlockParameter::cast(node.get());
  if (!parameter)
    return EntryOutcome::kPassedOver;
  setNamedProperty(parameter, name, value);
  return EntryOutcome::kApplied;
}

// The ids of one tag's definitions and attributes, each in iteration order. Index i of one list is
// matched with index i of the other, so the order of insertion matters.
struct TagPairs {
  std::vector<PzDbObjectId> definitions;
  std::vector<PzDbObjectId> attributes;
};

// The attribute's text, multiline contents and "TEXT" field, put back after
// the attribute was rebuilt from its definition.
void rebuildKeepingText(PzDbAttribute* attribute, const PzDbAttributeDefinition* definition,
                        const PzGeMatrix3d& blockTransform) {
  // Field, text and contents are read out before setAttributeFromBlock, because that call takes
  // the definition's text over into the attribute and the values could not be recovered
  // afterwards.
  PzDbObjectId field;
  if (attribute->hasFields())
    (void)attribute->getField(L"TEXT", field);
  PzString text = attribute->textString();
  bool multiline = attribute->isMTextAttribute();
  PzString contents = multiline ? attribute->mtextContents() : PzString();
  pzdyn::throwIfFailed(attribute->setAttributeFromBlock(definition, blockTransform));
  attribute->setTextString(text);
  if (multiline)
    (void)attribute->setMTextContents(contents);
  if (!field.isNull())
    (void)attribute->setField(L"TEXT", field);
}

} // namespace

namespace pzdyn {

// Moves the block's content so that the base point parameter's updated point becomes the block's
// origin. In an ordinary edit the reference's position moves the opposite way, so the drawing
// looks unchanged; in a rebuild from the definition the position stays and the attributes move
// instead. A null argument, a graph without such a parameter or a base point already at the origin
// changes nothing.
void shiftBasePoint(PzDbBlockReference* reference, PzDbBlockTableRecord* record,
                    PzDbEvalGraph* graph) {
  if (!reference || !record || !graph)
    return;
  PzSmartPtr<PzDbBlockBasepointParameter> parameter = firstBasePointParameter(graph);
  if (!parameter)
    return;
  PzGePoint3d base = implOf<PzDbBlockBasepointParameterImpl>(parameter.get())->updatedBasePoint;
  // Let go of here because the element loop below opens this same node again, for write.
  parameter = nullptr;
  if (base.isEqualTo(PzGePoint3d::kOrigin, PzGeContext::gTol))
    return;
  // A base point of (5,0,0) gives a shift of (-5,0,0): an entity point at x = 5 lands on x = 0.
  PzGeMatrix3d shift = PzGeMatrix3d::translation(-base.asVector());
  for (auto it = record->newIterator(); !it->done(); it->step())
    if (PzSmartPtr<PzDbEntity> entity = it->entity(PzDb::kForWrite))
      (void)entity->transformBy(shift);
  PzDbBlockRepresentationContext* context = getCachedRepresentationContext(reference, false);
  bool rebuilding = context && context->isUpdatingFromDefinition();
  if (rebuilding) {
    // Attributes lie in the reference's space, not the block's, so the shift is carried over: into
    // block space, shifted, and back. At a block scale of 2 and no rotation, a shift of -5 becomes
    // -10. When the block transform has no inverse, the plain shift is used.
    PzGeMatrix3d block = context->getBlockReference()->blockTransform();
    PzGeMatrix3d inverse;
    PzGeMatrix3d inReferenceSpace =
        block.inverse(inverse, PzGeContext::gTol.equalVector()) ? block * shift * inverse : shift;
    for (auto it = reference->attributeIterator(); !it->done(); it->step())
      if (PzSmartPtr<PzDbEntity> attribute = it->entity(PzDb::kForWrite))
        (void)attribute->transformBy(inReferenceSpace);
  }
  // The graph's elements take the same shift as the entities; otherwise their points would no
  // longer match the geometry they act on.
  forEachElement(graph, PzDb::kForWrite, [&](unsigned, PzDbBlockElement* element) {
    (void)element->transformBy(shift);
    element->graphEvalEnd(false);
  });
  if (!rebuilding) {
    // Makes up for the shift. The offset is a vector, so only the scale and rotation of the block
    // transform act on it: base (5,0,0) at scale 2 moves the position by 10 in x, and a point once
    // drawn at position + 2*5 is still drawn there.
    PzGeVector3d offset = base.asVector();
    offset.transformBy(reference->blockTransform());
    throwIfFailed(reference->setPosition(reference->position() + offset));
  }
}

// Rebuilds the reference's position-locked attributes from the block's definitions and keeps their
// text. Attributes and definitions are matched by tag and then by order, so with two definitions
// and three attributes of one tag the third attribute is left alone.
void syncAttributes(PzDbBlockReference* reference, PzDbBlockTableRecord* record) {
  std::map<PzString, TagPairs> byTag;
  for (auto it = reference->attributeIterator(); !it->done(); it->step())
    if (PzSmartPtr<PzDbAttribute> attribute = PzDbAttribute::cast(it->entity(PzDb::kForRead).get()))
      byTag[attribute->tag()].attributes.push_back(attribute->objectId());
  // Constant definitions are left out because they have no attribute on the reference; counting
  // one would push the later pairs of its tag out of step.
  for (auto it = record->newIterator(); !it->done(); it->step())
    if (PzSmartPtr<PzDbAttributeDefinition> definition =
            PzDbAttributeDefinition::cast(it->entity(PzDb::kForRead).get()))
      if (!definition->isConstant())
        byTag[definition->tag()].definitions.push_back(definition->objectId());
  PzGeMatrix3d blockTransform = reference->blockTransform();
  for (const auto& [tag, pairs] : byTag) {
    std::size_t count = std::min(pairs.definitions.size(), pairs.attributes.size());
    for (std::size_t i = 0; i < count; ++i) {
      PzSmartPtr<PzDbAttribute> attribute =
          pzdbSafeOpen<PzDbAttribute>(pairs.attributes[i], PzDb::kForRead);
      // An attribute whose position is not locked keeps its own placement. It is opened for read
      // up to here, and for write only when it is to be rebuilt.
      if (!attribute->lockPositionInBlock())
        continue;
      pzdyn::throwIfFailed(attribute->upgradeOpen());
      PzSmartPtr<PzDbAttributeDefinition> definition =
          pzdbSafeOpen<PzDbAttributeDefinition>(pairs.definitions[i], PzDb::kForRead);
      rebuildKeepingText(attribute.get(), definition.get(), blockTransform);
    }
  }
}

// Activates the graph from one node, evaluates it with both context keys and then runs the array
// actions the activation missed. False as soon as one step fails; changes made by earlier steps
// are not taken back here.
bool evaluateFromNode(PzDbEvalGraph* graph, PzDbBlockRepresentationContext* context,
                      unsigned startNodeId) {
  PzArray<unsigned> start, activated;
  start.append(startNodeId);
  if (graph->activate(start, &activated) != Pzen::eOk)
    return false;
  PzStaticRxObject<PzDbEvalContext> evaluation;
  evaluation.insertAt(
      PzDbEvalContextPair(kEvaluateContextKey, static_cast<PzDbRepresentationLink*>(context)));
  // The start key's value is the node id itself carried in the pointer slot, not an address; it
  // must not be dereferenced.
  evaluation.insertAt(PzDbEvalContextPair(
      kEvaluateStartKey, reinterpret_cast<void*>(static_cast<std::uintptr_t>(startNodeId))));
  if (graph->evaluate(&evaluation) != Pzen::eOk)
    return false;
  return evaluateArrayActions(graph, activated, evaluation);
}

// Evaluates the array actions missing from `activated`. With array actions 4, 7 and 9 and only 7
// activated, the second evaluation is given 4 and 9. True without evaluating when none is missing.
bool evaluateArrayActions(PzDbEvalGraph* graph, const PzArray<unsigned>& activated,
                          const PzDbEvalContext& context) {
  PzArray<unsigned> leftOut;
  PzArray<unsigned> nodeIds;
  (void)graph->getAllNodes(nodeIds);
  PzDbEvalGraphShadow shadow(graph);
  for (unsigned nodeId : nodeIds)
    if (PzDbBlockArrayAction::cast(shadow.getNode(nodeId, PzDb::kForRead).get()) &&
        !activated.contains(nodeId))
      leftOut.append(nodeId);
  if (leftOut.isEmpty())
    return true;
  return graph->evaluate(&context, &leftOut) == Pzen::eOk;
}

} // namespace pzdyn

// Shifts the base point of the evaluated block and writes each element's instance data to the
// reference's dictionaries. A reference held outside any drawing gets the shift only, as it has no
// id to open and store under.
void PzDbBlockRepresentationContext::commitRepresentation() {
  PzDbEvalGraph* graph = ensureWorkingGraph();
  if (blockReferenceId.isNull()) {
    if (blockReference)
      pzdyn::shiftBasePoint(blockReference, getAnonymousBlock().get(), graph);
    return;
  }
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbSafeOpen<PzDbBlockReference>(blockReferenceId, PzDb::kForRead);
  // Remembered so that only an upgrade made here is undone below; a reference the caller already
  // had open for write stays that way. The shift needs write access because it may set the
  // position.
  bool upgraded = !reference->isWriteEnabled();
  if (upgraded)
    pzdyn::throwIfFailed(reference->upgradeOpen());
  reference->assertWriteEnabled(true, true);
  // A reference that still shows its definition has nothing of its own to
  // shift: the definition's entities stay where they are.
  if (reference->blockTableRecord() != dynamicBlockId) {
    PzSmartPtr<PzDbBlockTableRecord> shown =
        pzdbSafeOpen<PzDbBlockTableRecord>(reference->blockTableRecord(), PzDb::kForWrite);
    // The shift moves geometry only: an index of the block's tags holds on.
    const bool indexed = m_shownTags.holdsFor(shown.get());
    shown->assertWriteEnabled(true, true);
    pzdyn::shiftBasePoint(reference.get(), shown.get(), graph);
    if (indexed)
      m_shownTags.restamp(shown.get());
  }
  if (upgraded)
    (void)reference->downgradeOpen();
  {
    PzSmartPtr<PzDbEvalGraph> definition =
        pzdbSafeOpen<PzDbEvalGraph>(definitionGraphId, PzDb::kForWrite);
    addUndoRecord(definition.get());
  }
  PzSmartPtr<PzDbDictionary> extension =
      pzdbSafeOpen<PzDbDictionary>(reference->extensionDictionary(), PzDb::kForRead);
  PzSmartPtr<PzDbDictionary> representation =
      PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(
          extension.get(), kBlockRepresentationKey, PzDb::kForRead);
  PzSmartPtr<PzDbDictionary> cache = PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(
      representation.get(), kAppDataCacheKey, PzDb::kForRead);
  PzSmartPtr<PzDbBlockRepresentationData> repData = PzDbBlockRepresentationData::cast(
      PzDbObjectUtilities::openDictionaryEntry(representation.get(), kRepresentationDataKey,
                                               PzDb::kForRead)
          .get());
  if (repData &&
      implOf<PzDbBlockRepresentationDataImpl>(repData.get())->dynamicBlockId != dynamicBlockId) {
    pzdyn::throwIfFailed(repData->upgradeOpen());
    repData->setDynamicBlockId(dynamicBlockId);
  }
  PzSmartPtr<PzDbDictionary> data = PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(
      cache.get(), kEnhancedBlockDataKey, PzDb::kForWrite);
  if (!data)
    return;
  // Entries of elements that no longer keep data are dropped, so that a
  // later load does not bring back what they stored before.
  std::set<PzString> stale;
  // Starts as every stored name; the loop below strikes out each name it writes again. With "3"
  // and "7" stored and only node 3 still holding data, "7" remains and is removed.
  for (auto it = data->newIterator(); !it->done(); it->next())
    stale.insert(it->name());
  forEachElement(graph, PzDb::kForRead, [&](unsigned nodeId, PzDbBlockElement* element) {
    if (!element->hasInstanceData())
      return;
    PzSmartPtr<PzResBuf> chain = element->saveInstanceData();
    PzSmartPtr<PzDbXrecord> record = pzMakeCounted<PzDbXrecord>();
    pzdyn::throwIfFailed(record->setFromRbChain(chain.get(), data->database()));
    char key[16];
    // The entry's name is the node id in decimal, so a later commit of the same node writes to the
    // same name.
    std::snprintf(key, sizeof key, "%d", static_cast<int>(nodeId));
    PzString name = PzString::fromUtf8(key);
    stale.erase(name);
    pzdyn::throwIfFailed(data->setAt(name, record.get()));
  });
  for (const PzString& key : stale) {
    PzDbObjectId id;
    // The entry is erased only after it has left the dictionary. One that cannot be removed or
    // opened is skipped, and the commit goes on.
    if (data->remove(key, id) == Pzen::eOk)
      if (PzSmartPtr<PzDbObject> entry = pzdbOpen<PzDbObject>(id, PzDb::kForWrite))
        (void)entry->erase(true);
  }
}

// Replays a stored history onto the working graph. After a leading 1070 item, each entry is 1071
// (node id), 300 (name) and a value: 1071 = 5, 300 = "Width", 40 = 12.5 sets Width on node 5 and
// evaluates from it. False for a null chain, a wrong first item, a broken entry or a failed
// evaluation; entries applied before that stay in the graph. A chain of the leading item alone is
// true.
bool PzDbBlockRepresentationContext::replayHistory(const PzResBuf* chain) {
  if (!chain || chain->restype() != 1070)
    return false;
  PzDbEvalGraph* graph = ensureWorkingGraph();
  bool inGroup = false;
  bool afterEntry = false;
  for (const PzResBuf* item = chain->nextRb(); item;) {
    if (item->restype() == 1070) {
      // -1 opens a group and -2 closes it; other 1070 values leave the group state as it is.
      // Groups do not nest: a single -2 ends the group however many -1 came before.
      if (item->getInt16() == -1)
        inGroup = true;
      else if (item->getInt16() == -2)
        inGroup = false;
      afterEntry = false;
      item = item->nextRb();
      continue;
    }
    if (inGroup || (afterEntry && pzdyn::isFurtherValueGroup(item->restype()))) {
      // Items of a group, and the further value items of an entry, are
      // passed over.
      item = item->nextRb();
      continue;
    }
    // Outside a group, an item that is neither a marker, a further value nor an entry start ends
    // the history normally, so whatever follows it is not read.
    if (item->restype() != 1071)
      return true;
    const PzResBuf* name = item->nextRb();
    const PzResBuf* value = name ? name->nextRb() : nullptr;
    if (!name || name->restype() != 300 || !value)
      return false;
    unsigned nodeId = static_cast<unsigned>(item->getInt32());
    switch (applyEntry(graph, nodeId, name->getString(), value)) {
    case EntryOutcome::kMalformed:
      return false;
    case EntryOutcome::kApplied:
      // Evaluated after each entry, not once at the end, so that the next displacement is added to
      // the location this entry led to.
      if (!pzdyn::evaluateFromNode(graph, this, nodeId))
        return false;
      break;
    case EntryOutcome::kPassedOver:
      break;
    }
    // Set for passed-over entries as well, so that their further value items are skipped rather
    // than taken for the end of the history.
    afterEntry = true;
    item = value->nextRb();
  }
  return true;
}
