// Reference properties and the property-change road.
//
// setValue runs the road in steps: the context and the parameter in its
// working graph, the value set through the parameter, the activation from
// the parameter's node, a fresh anonymous copy for the reference, the
// evaluation with both context keys, the second pass over array actions,
// the commit and the history entry. An edit that does not go through (the
// copy cannot be made, the evaluation or the array pass fails) is taken
// back whole: the reference shows the block it showed before, the fresh
// copy is erased, and the working graph is dropped so that it is rebuilt
// from the stored data, exactly as it was committed last.
#include "references/reference_property.h"

#include "actions/array_action.h"
#include "framework/block_parameter.h"
#include "framework/eval_context.h"
#include "framework/value_set.h"
#include "parameters/point_parameter.h"
#include "parameters/two_point_parameter.h"
#include "references/definition_history.h"
#include "references/representation_commit.h"
#include "references/representation_context.h"

namespace {

constexpr int kPointCode = 11;
constexpr int kGripSlots = 4;

// The working graph's node `nodeId` as a parameter; null when the graph has
// no such node. PzError_NotThatKindOfClass for a node of another class.
PzSmartPtr<PzDbBlockParameter> parameterNode(PzDbBlockRepresentationContext* context,
                                             unsigned nodeId) {
  return PzSmartPtr<PzDbBlockParameter>(context->getGraphNode(nodeId));
}

// The item `index` (from 1) of `chain`; null past its end.
const PzResBuf* chainItem(const PzResBuf* chain, int index) {
  for (int i = 1; chain && i < index; ++i)
    chain = chain->nextRb();
  return chain;
}

bool isTextItem(const PzResBuf* item) {
  return item && PzDxfCode::isText(PzDxfCode::_getType(item->restype()));
}

// What the property's edit changed before it was taken back.
struct EditState {
  PzDbObjectId shownBlockId;     // the block the reference showed
  PzDbObjectId anonymousBlockId; // the context's anonymous block
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbDynBlockReferencePropertyImpl

bool PzDbDynBlockReferencePropertyImpl::getPropertyInfo(
    int& nodeIdOut, PzDbBlkParamPropertyDescriptor& descriptorOut) const {
  nodeIdOut = static_cast<int>(nodeId);
  descriptorOut = descriptor;
  return true;
}

PzSmartPtr<PzDbBlockReference> PzDbDynBlockReferencePropertyImpl::reference() const {
  if (blockReference)
    return blockReference;
  return pzdbSafeOpen<PzDbBlockReference>(blockReferenceId, PzDb::kForRead);
}

PzSmartPtr<PzDbBlockParameter> PzDbDynBlockReferencePropertyImpl::propertyParameter() const {
  try {
    PzSmartPtr<PzDbBlockReference> shown = reference();
    PzDbBlockRepresentationContext* context =
        pzdyn::getCachedRepresentationContext(shown.get(), false);
    return context ? parameterNode(context, nodeId) : nullptr;
  } catch (const PzError&) {
    return nullptr;
  }
}

// ---------------------------------------------------------------------------
// PzDbDynBlockReferenceProperty

PzDbDynBlockReferenceProperty::PzDbDynBlockReferenceProperty()
    : m_impl(std::make_unique<PzDbDynBlockReferencePropertyImpl>()) {}

PzDbDynBlockReferenceProperty::PzDbDynBlockReferenceProperty(
    const PzDbDynBlockReferencePropertyImpl& impl)
    : m_impl(std::make_unique<PzDbDynBlockReferencePropertyImpl>(impl)) {}

PzDbDynBlockReferenceProperty::PzDbDynBlockReferenceProperty(
    const PzDbDynBlockReferenceProperty& other)
    : m_impl(std::make_unique<PzDbDynBlockReferencePropertyImpl>(*other.m_impl)) {}

PzDbDynBlockReferenceProperty&
PzDbDynBlockReferenceProperty::operator=(const PzDbDynBlockReferenceProperty& other) {
  if (this != &other)
    *m_impl = *other.m_impl;
  return *this;
}

PzDbDynBlockReferenceProperty::~PzDbDynBlockReferenceProperty() = default;

bool PzDbDynBlockReferenceProperty::operator==(const PzDbDynBlockReferenceProperty& other) const {
  return m_impl->blockReferenceId == other.m_impl->blockReferenceId &&
         m_impl->nodeId == other.m_impl->nodeId && m_impl->descriptor == other.m_impl->descriptor &&
         m_impl->blockReference.get() == other.m_impl->blockReference.get();
}

PzDbObjectId PzDbDynBlockReferenceProperty::blockId() const {
  return m_impl->blockReferenceId;
}
PzString PzDbDynBlockReferenceProperty::propertyName() const {
  return m_impl->descriptor.propertyName;
}
PzString PzDbDynBlockReferenceProperty::description() const {
  return m_impl->descriptor.description;
}
bool PzDbDynBlockReferenceProperty::readOnly() const {
  return m_impl->descriptor.readOnly;
}
bool PzDbDynBlockReferenceProperty::show() const {
  return m_impl->descriptor.show;
}
PzDbDynBlockReferenceProperty::UnitsType PzDbDynBlockReferenceProperty::unitsType() const {
  return m_impl->descriptor.unitsType;
}

PzDb::DwgDataType PzDbDynBlockReferenceProperty::propertyType() const {
  if (m_impl->descriptor.unitsType == PzDbBlkParamPropertyDescriptor::kAngular)
    return PzDb::kDwgReal;
  int type = PzDb::kDwgNull;
  pzdyn::propertyTypeOfGroupCode(type, m_impl->descriptor.propertyType);
  return static_cast<PzDb::DwgDataType>(type);
}

Pzen::ErrorStatus
PzDbDynBlockReferenceProperty::getAllowedValues(PzArray<PzDbEvalVariant>& values) const {
  return pzStatusOf([&] {
    values = m_impl->descriptor.allowedValues;
    return Pzen::eOk;
  });
}

bool PzDbDynBlockReferenceProperty::visibleInCurrentVisibilityState() const {
  try {
    PzSmartPtr<PzDbBlockReference> reference = m_impl->reference();
    PzDbBlockRepresentationContext* context =
        pzdyn::getCachedRepresentationContext(reference.get(), false);
    if (!context)
      return true;
    PzSmartPtr<PzDbBlockParameter> parameter = parameterNode(context, m_impl->nodeId);
    return !parameter || parameter->isMemberOfCurrentVisibilitySet();
  } catch (const PzError&) {
    return false;
  }
}

PzDbEvalVariant PzDbDynBlockReferenceProperty::value() const {
  PzDbEvalVariant answer;
  try {
    PzSmartPtr<PzDbBlockReference> reference = m_impl->reference();
    PzDbBlockRepresentationContext* context =
        pzdyn::getCachedRepresentationContext(reference.get(), false);
    if (!context)
      return answer;
    PzSmartPtr<PzDbBlockParameter> parameter = parameterNode(context, m_impl->nodeId);
    if (!parameter)
      return answer;
    PzSmartPtr<PzResBuf> value =
        parameter->getPropertyValue(m_impl->descriptor.connectionName, reference->blockTransform());
    answer.setFromResBufChain(value.get());
  } catch (const PzError&) {
    answer.clear();
  }
  return answer;
}

namespace {

// Takes an edit back: the reference shows the block it showed before, a
// fresh copy made for the edit is erased, and the working graph is dropped
// (the next lookup rebuilds it from the stored data).
void takeEditBack(PzDbBlockRepresentationContext* context, PzDbBlockReference* reference,
                  const EditState& before) {
  context->setWorkingGraph(nullptr);
  const PzDbObjectId freshId = context->anonymousBlockId;
  if (context->blockReference || freshId == before.anonymousBlockId)
    return; // no fresh copy: a reused one (or a clone outside any drawing) keeps its changes
  bool upgraded = !reference->isWriteEnabled();
  if (upgraded)
    pzdyn::throwIfFailed(reference->upgradeOpen());
  pzdyn::throwIfFailed(reference->setBlockTableRecord(before.shownBlockId));
  if (upgraded)
    (void)reference->downgradeOpen();
  context->anonymousBlockId = before.anonymousBlockId;
  if (PzSmartPtr<PzDbBlockTableRecord> fresh =
          pzdbOpen<PzDbBlockTableRecord>(freshId, PzDb::kForWrite))
    (void)fresh->erase(true);
  context->buildAttributeMap();
}

// Records the write of `valueChain` as a history entry when the parameter
// and the definition keep history. A write that carries no grip data is
// recorded too once the reference has a history, as the property's new
// value in block units: a rebuild starts from the state before the history
// and replays it, and would otherwise lose the write.
void recordHistory(PzDbBlockRepresentationContext* context,
                   const PzSmartPtr<PzDbBlockReference>& reference,
                   const PzSmartPtr<PzDbBlockParameter>& parameter,
                   const PzDbBlkParamPropertyDescriptor& descriptor,
                   const PzSmartPtr<PzResBuf>& valueChain) {
  if (!parameter->historyRequired() || !pzdyn::definitionKeepsHistory(reference))
    return;
  PzString name;
  PzSmartPtr<PzResBuf> entryValue;
  std::int64_t entryNode =
      pzdyn::makeHistoryEntry(reference, parameter, valueChain, name, entryValue);
  if (entryNode != -1) {
    context->addHistoryRecord(name, entryValue.get(), static_cast<unsigned>(entryNode));
    return;
  }
  if (!context->getHistoryRecord())
    return;
  PzSmartPtr<PzResBuf> value = parameter->getPropertyValue(descriptor.connectionName);
  context->addHistoryRecord(descriptor.propertyName, value.get(), parameter->nodeId());
}

} // namespace

Pzen::ErrorStatus PzDbDynBlockReferenceProperty::setValue(const PzDbEvalVariant& newValue) {
  if (m_impl->descriptor.readOnly)
    return Pzen::ePropertyNotApplied;
  return pzStatusOf([&] {
    PzSmartPtr<PzDbBlockReference> reference = m_impl->reference();
    PzDbBlockRepresentationContext* context = getRepresentationContext(reference.get(), true, true);
    if (!context)
      return Pzen::ePropertyNotApplied;
    PzSmartPtr<PzResBuf> valueChain = newValue.toResBufChain();
    PzSmartPtr<PzDbBlockParameter> parameter = parameterNode(context, m_impl->nodeId);
    if (!parameter)
      return Pzen::ePropertyNotApplied;
    const PzString& connection = m_impl->descriptor.connectionName;
    if (!parameter->setPropertyValue(connection, reference->blockTransform(), valueChain.get()))
      return Pzen::ePropertyNotApplied;

    PzDbEvalGraph* graph = context->workingGraph();
    PzArray<unsigned> start;
    start.append(m_impl->nodeId);
    PzArray<unsigned> activated;
    (void)graph->activate(start, &activated);
    context->setHasArrayAction(pzdyn::graphHasArrayAction(graph));

    const EditState before{reference->blockTableRecord(), context->anonymousBlockId};
    if (context->makeAnonymousBlock(true) != Pzen::eOk) {
      takeEditBack(context, reference.get(), before);
      return Pzen::ePropertyNotApplied;
    }
    PzStaticRxObject<PzDbEvalContext> evaluation;
    evaluation.insertAt(PzDbEvalContextPair(pzdyn::kEvaluateContextKey,
                                            static_cast<PzDbRepresentationLink*>(context)));
    evaluation.insertAt(
        PzDbEvalContextPair(pzdyn::kEvaluateStartKey,
                            reinterpret_cast<void*>(static_cast<std::uintptr_t>(m_impl->nodeId))));
    if (graph->evaluate(&evaluation) != Pzen::eOk ||
        !pzdyn::reevaluateAllArrayActions(graph, activated, &evaluation)) {
      takeEditBack(context, reference.get(), before);
      return Pzen::ePropertyNotApplied;
    }
    context->commitRepresentation();
    recordHistory(context, reference, parameter, m_impl->descriptor, valueChain);
    return Pzen::eOk;
  });
}

// ---------------------------------------------------------------------------
// The road's helpers

namespace pzdyn {

void propertyTypeOfGroupCode(int& type, int groupCode) {
  struct Row {
    int code;
    PzDb::DwgDataType type;
  };
  static constexpr Row kRows[] = {
      {40, PzDb::kDwgReal},
      {90, PzDb::kDwgInt32},
      {70, PzDb::kDwgInt16},
      {280, PzDb::kDwgInt8},
      {1, PzDb::kDwgText},
      {310, PzDb::kDwgBChunk},
      {5, PzDb::kDwgHandle},
      {360, PzDb::kDwgHardOwnershipId},
      {350, PzDb::kDwgSoftOwnershipId},
      {340, PzDb::kDwgHardPointerId},
      {330, PzDb::kDwgSoftPointerId},
      {11, PzDb::kDwg3Real},
      {160, PzDb::kDwgInt64},
  };
  for (const Row& row : kRows)
    if (row.code == groupCode) {
      type = row.type;
      return;
    }
}

bool graphHasArrayAction(const PzDbEvalGraph* graph) {
  if (!graph)
    return false;
  PzArray<unsigned> nodeIds;
  (void)graph->getAllNodes(nodeIds);
  PzDbEvalGraphShadow shadow(const_cast<PzDbEvalGraph*>(graph));
  for (unsigned nodeId : nodeIds)
    if (PzDbBlockArrayAction::cast(shadow.getNode(nodeId, PzDb::kForRead).get()))
      return true;
  return false;
}

bool reevaluateAllArrayActions(PzDbEvalGraph* graph, const PzArray<unsigned>& activated,
                               const PzDbEvalContext* context) {
  // The actions the evaluation ran already built their copies; running
  // them again would only rebuild the same copies, so the pass is the one
  // the redefinition update makes.
  return evaluateArrayActions(graph, activated, *context);
}

namespace {

// A grip drag on a two-point parameter: [value, grip index, displacement,
// name]. The displacement is stored in block coordinates.
std::int64_t twoPointEntry(const PzDbBlockReference* reference,
                           const PzDbBlock2PtParameter* parameter, const PzResBuf* chain,
                           PzString& name, PzSmartPtr<PzResBuf>& entryValue) {
  const PzResBuf* gripIndex = chainItem(chain, 2);
  const PzResBuf* displacement = chainItem(chain, 3);
  const PzResBuf* entryName = chainItem(chain, 4);
  if (!displacement || !isTextItem(entryName))
    return -1;
  const std::int32_t slot = gripIndex->getInt32();
  PzArray<unsigned> gripIds;
  parameter->getGripNodes(gripIds);
  if (slot < 0 || slot >= kGripSlots || slot >= gripIds.length() || gripIds[slot] == 0)
    return -1;
  PzSmartPtr<PzResBuf> value = displacement->copyItem();
  if (value->restype() == kPointCode) {
    const PzGePoint3d drag = value->getPoint3d();
    PzGeVector3d vector(drag.x, drag.y, drag.z);
    if (reference)
      vector.transformBy(reference->blockTransform().inverse());
    value->setPoint3d(PzGePoint3d(vector.x, vector.y, vector.z));
  }
  name = entryName->getString();
  entryValue = value;
  return gripIds[slot];
}

// A point parameter's grip drag: [value, name, point].
std::int64_t pointEntry(const PzDbBlockPointParameter* parameter, const PzResBuf* chain,
                        PzString& name, PzSmartPtr<PzResBuf>& entryValue) {
  const PzResBuf* entryName = chainItem(chain, 2);
  const PzResBuf* point = chainItem(chain, 3);
  if (!isTextItem(entryName) || !point)
    return -1;
  PzSmartPtr<PzDbBlockGrip> grip = parameter->getAssociatedGrip(PzDb::kForRead);
  if (!grip || grip->nodeId() == 0)
    return -1;
  name = entryName->getString();
  entryValue = point->copyItem();
  return grip->nodeId();
}

// Any other one-point parameter: [value, name, further items...]; the
// entry holds the value and the further items.
std::int64_t onePointEntry(const PzDbBlock1PtParameter* parameter, const PzResBuf* chain,
                           PzString& name, PzSmartPtr<PzResBuf>& entryValue) {
  const PzResBuf* entryName = chainItem(chain, 2);
  if (!isTextItem(entryName) || parameter->nodeId() == 0)
    return -1;
  name = entryName->getString();
  entryValue = pzdbBuildChain({chain->copyItem(), PzResBuf::copyChain(entryName->nextRb())});
  return parameter->nodeId();
}

} // namespace

std::int64_t makeHistoryEntry(PzSmartPtr<PzDbBlockReference> reference,
                              PzSmartPtr<PzDbBlockParameter> parameter,
                              PzSmartPtr<PzResBuf> valueChain, PzString& name,
                              PzSmartPtr<PzResBuf>& entryValue) {
  try {
    const PzResBuf* chain = valueChain.get();
    if (!parameter || !chainItem(chain, 2))
      return -1;
    if (const auto* twoPoint = PzDbBlock2PtParameter::cast(parameter.get()))
      return twoPointEntry(reference.get(), twoPoint, chain, name, entryValue);
    if (const auto* point = PzDbBlockPointParameter::cast(parameter.get()))
      return pointEntry(point, chain, name, entryValue);
    if (const auto* onePoint = PzDbBlock1PtParameter::cast(parameter.get()))
      return onePointEntry(onePoint, chain, name, entryValue);
    return -1;
  } catch (const PzError&) {
    return -1;
  }
}

} // namespace pzdyn
