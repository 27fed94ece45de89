// The action base: registration, the selection and its split by owner, the
// driving parameter, the selection transform, and the DWG and DXF data.
#include "framework/block_action.h"

#include "framework/alternate_evaluation.h"
#include "framework/block_parameter.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/representation_link.h"
#include "framework/section_reader.h"
#include "pzdb/attribute.h"
#include "pzdb/entity.h"

#include <memory>

// Keeps what a block action acts on and moves that selection by a matrix. The stored ids mix
// elements of the action's own graph with plain drawing entities, which the code tells apart by
// owner or by class. Queries on the public class go through the owning graph's edges and turn host
// exceptions into fallback results. A transform first sorts the ids against the working graph of
// the representation context, then moves the elements, and last the entity copies. Filing reads
// into a separate record whose layout must match the write side.
PZDYN_DEFINE_MEMBERS(PzDbBlockAction, L"AcDbBlockAction", &PzDbBlockElement::desc, nullptr, 25, 55,
                     pzdyn::ClassKind::kAbstract, nullptr, nullptr)

namespace {

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockAction";
// drivingParameterNodeId returns this when the host throws, while 0 means that no parameter was
// found, so a caller has to test for both before using the id.
constexpr unsigned kHostError = 0xFFFFFFFFu;

// The action's section as filed: (point display location)(int32 n, n soft
// pointers of the selection)(int32 m, m int32 node ids); DXF (70 m) with m
// items 91, (71 n) with n items 330, and 1010. Both lists start empty.
struct ActionData {
  // The location starts from the present one, so a DXF section without a 1010 item keeps it; a
  // list whose count is absent ends up empty instead.
  explicit ActionData(const PzDbBlockActionImpl& impl) : displayLocation(impl.displayLocation) {}
  void copyInto(PzDbBlockActionImpl& impl) const {
    impl.elementNodeIds = elementNodeIds;
    impl.selection = selection;
    impl.displayLocation = displayLocation;
  }
  void readDwg(PzDbDwgFiler* filer) {
    displayLocation = filer->rdPoint3d();
    // The order is fixed by dwgOutFields: the selection first, the node ids second, which is the
    // reverse of the DXF order.
    const std::int32_t ids = filer->rdInt32();
    // The status test ends the loop once the filer reports an error, so a damaged count does not
    // keep it running; a zero or negative count reads nothing.
    for (std::int32_t i = 0; i < ids && filer->filerStatus() == Pzen::eOk; ++i)
      selection.append(filer->rdSoftPointerId());
    const std::int32_t nodes = filer->rdInt32();
    for (std::int32_t i = 0; i < nodes && filer->filerStatus() == Pzen::eOk; ++i)
      elementNodeIds.append(static_cast<unsigned>(filer->rdInt32()));
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 70:
      pzdyn::readDxfRun(wrap, wrap.rdInt16(), 91, [this](PzDbDxfFilerWrap& item) {
        elementNodeIds.append(static_cast<unsigned>(item.rdInt32()));
      });
      break;
    case 71:
      pzdyn::readDxfRun(wrap, wrap.rdInt16(), 330,
                        [this](PzDbDxfFilerWrap& item) { selection.append(item.rdObjectId()); });
      break;
    case 1010:
      displayLocation = wrap.rdPoint3d();
      break;
    // Other group codes are ignored and still count as success.
    default:
      break;
    }
    return Pzen::eOk;
  }

  PzArray<unsigned> elementNodeIds;
  PzArray<PzDbObjectId> selection;
  PzGePoint3d displayLocation;
};

/// Whether the edge from `from` to `to` of `graph` is blocked for the
/// current activation; no graph or no such edge is no blocked edge.
bool isEdgeBlocked(const PzDbEvalGraph* graph, unsigned from, unsigned to) {
  if (!graph)
    return false;
  // The status is dropped: for a missing edge the answer comes from the default-built info, which
  // must therefore read as not blocked.
  PzDbEvalEdgeInfo info;
  (void)graph->getEdgeInfo(from, to, info);
  return info.isBlocked();
}

/// The edge records `getEdges` lists, freed when the list goes.
struct EdgeList {
  // The list owns the records it was given, so an EdgeList must not be copied: each copy would
  // delete the same pointers.
  ~EdgeList() {
    for (PzDbEvalEdgeInfo* edge : std::as_const(edges))
      delete edge;
  }
  PzArray<PzDbEvalEdgeInfo*> edges;
};

/// The owner of the object `id`, and whether the object opened.
bool ownerOf(const PzDbObjectId& id, PzDbObjectId& owner) {
  PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
  // On false the caller's owner variable is left untouched and must not be used.
  if (!object)
    return false;
  owner = object->ownerId();
  return true;
}

/// The counterpart of `element` in the working graph of `context`, which
/// must be an element (PzError_NotThatKindOfClass otherwise).
PzSmartPtr<PzDbBlockElement> counterpartOf(PzDbRepresentationLink& context,
                                           const PzDbBlockElement& element) {
  PzSmartPtr<PzDbEvalExpr> node = context.getGraphNode(element.nodeId());
  PzDbBlockElement* counterpart = PzDbBlockElement::cast(node.get());
  // A missing node and a node of another class both end here. The exception passes through sorted,
  // sortSelection and transformSelection, none of which catches it; as sorting comes before
  // moving, no element has been moved by then.
  if (!counterpart)
    throw PzError_NotThatKindOfClass(node ? node->isA() : nullptr, PzDbBlockElement::desc());
  return PzSmartPtr<PzDbBlockElement>(counterpart);
}

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockAction

PzDbBlockAction::PzDbBlockAction(PzDbSystemInternals* impl) : PzDbBlockElement(impl) {}
PzDbBlockAction::~PzDbBlockAction() = default;

PzGePoint3d PzDbBlockAction::displayLocation() const {
  return implOf<PzDbBlockActionImpl>(this)->displayLocation;
}

void PzDbBlockAction::setDisplayLocation(const PzGePoint3d& point) {
  implOf<PzDbBlockActionImpl>(this)->displayLocation = point;
}

// Walks the edges that lead into this action and returns the source of the first one that is a
// parameter. With edges from node 4, an action, and node 7, a parameter, the answer is 7. Without
// a graph or such an edge it is 0.
unsigned PzDbBlockAction::drivingParameterNodeId() const {
  try {
    PzSmartPtr<PzDbEvalGraph> graph = pzdyn::owningGraphOf(this);
    if (!graph)
      return 0;
    EdgeList incoming;
    (void)graph->getIncomingEdges(nodeId(), incoming.edges);
    PzDbEvalGraphShadow shadow(graph.get());
    for (const PzDbEvalEdgeInfo* edge : std::as_const(incoming.edges)) {
      PzSmartPtr<PzDbEvalExpr> source = shadow.getNode(edge->from(), PzDb::kForRead);
      if (PzDbBlockParameter::cast(source.get()))
        return edge->from();
    }
    return 0;
  } catch (const PzError&) {
    return kHostError;
  }
}

// Gives the selected ids whose object has another owner than this action, that is, the plain
// entities. Ids that do not open are left out here and in elementSelectionSet, so the two results
// together can be shorter than the stored selection. After an exception the result is empty, not
// partial.
PzArray<PzDbObjectId> PzDbBlockAction::selectionSet() const {
  try {
    const PzDbObjectId self = ownerId();
    PzArray<PzDbObjectId> entities;
    for (const PzDbObjectId& id : implOf<PzDbBlockActionImpl>(this)->selection) {
      PzDbObjectId owner;
      if (ownerOf(id, owner) && owner != self)
        entities.append(id);
    }
    return entities;
  } catch (const PzError&) {
    return {};
  }
}

// The other half of the split: objects with the same owner as this action. Unlike selectionSet, it
// keeps what it had found when an exception comes.
PzArray<PzDbObjectId> PzDbBlockAction::elementSelectionSet() const {
  PzArray<PzDbObjectId> elements;
  try {
    const PzDbObjectId self = ownerId();
    for (const PzDbObjectId& id : implOf<PzDbBlockActionImpl>(this)->selection) {
      PzDbObjectId owner;
      if (ownerOf(id, owner) && owner == self)
        elements.append(id);
    }
  } catch (const PzError&) {
    // The ids found so far.
  }
  return elements;
}

// Looks up the driving parameter's id first, then opens that node in the requested mode. Null
// stands for no parameter, no graph and a host exception alike.
PzSmartPtr<PzDbBlockParameter> PzDbBlockAction::getAssociatedParameter(PzDb::OpenMode mode) const {
  const unsigned parameterId = drivingParameterNodeId();
  if (parameterId == 0 || parameterId == kHostError)
    return nullptr;
  try {
    PzSmartPtr<PzDbEvalGraph> graph = pzdyn::owningGraphOf(this);
    if (!graph)
      return nullptr;
    PzSmartPtr<PzDbEvalExpr> node = PzDbEvalGraphShadow(graph.get()).getNode(parameterId, mode);
    return PzSmartPtr<PzDbBlockParameter>(PzDbBlockParameter::cast(node.get()));
  } catch (const PzError&) {
    return nullptr;
  }
}

void PzDbBlockAction::setSelectionSet(const PzArray<PzDbObjectId>& ids) {
  assertWriteEnabled();
  implOf<PzDbBlockActionImpl>(this)->selection = ids;
}

// Sets the node ids alone; the object ids that the transforms work from stay as they are.
void PzDbBlockAction::setElementsSelectionSet(const PzArray<unsigned>& nodeIds) {
  assertWriteEnabled();
  implOf<PzDbBlockActionImpl>(this)->elementNodeIds = nodeIds;
}

// Tests the ids without opening their objects, so entities and elements come back together, and an
// id that selectionSet would drop because its object does not open can still be listed.
PzArray<PzDbObjectId> PzDbBlockAction::getSelectionSet() const {
  try {
    PzArray<PzDbObjectId> valid;
    for (const PzDbObjectId& id : implOf<PzDbBlockActionImpl>(this)->selection)
      if (id.isValid())
        valid.append(id);
    return valid;
  } catch (const PzError&) {
    return {};
  }
}

// The order and widths must match ActionData::readDwg, since nothing in the data tells the fields
// apart.
Pzen::ErrorStatus PzDbBlockAction::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlockActionImpl* impl = implOf<PzDbBlockActionImpl>(this);
  return pzdyn::writeDwgSection(PzDbBlockElement::dwgOutFields(filer), filer, [&] {
    filer->wrPoint3d(impl->displayLocation);
    filer->wrInt32(impl->selection.length());
    for (const PzDbObjectId& id : impl->selection)
      filer->wrSoftPointerId(id);
    filer->wrInt32(impl->elementNodeIds.length());
    // A node id survives the trip through a signed integer: 4294967295 is filed as -1, and readDwg
    // casts it back to 4294967295.
    for (unsigned nodeId : impl->elementNodeIds)
      filer->wrInt32(static_cast<std::int32_t>(nodeId));
  });
}

Pzen::ErrorStatus PzDbBlockAction::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<ActionData>(PzDbBlockElement::dwgInFields(filer), filer,
                                           *implOf<PzDbBlockActionImpl>(this));
}

Pzen::ErrorStatus PzDbBlockAction::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlockActionImpl* impl = implOf<PzDbBlockActionImpl>(this);
  return pzdyn::writeDxfSection(
      PzDbBlockElement::dxfOutFields(filer), filer, kSubclassMarker, [&](PzDbDxfFilerWrap& wrap) {
        // Each count goes directly before its items, because readDxfItem takes the count and then
        // reads the run of 91 or 330 items that follows it.
        wrap.wrInt16(70, static_cast<std::int16_t>(impl->elementNodeIds.length()));
        for (unsigned nodeId : impl->elementNodeIds)
          wrap.wrInt32(91, static_cast<std::int32_t>(nodeId));
        wrap.wrInt16(71, static_cast<std::int16_t>(impl->selection.length()));
        for (const PzDbObjectId& id : impl->selection)
          wrap.wrObjectId(330, id);
        wrap.wrPoint3d(1010, impl->displayLocation);
      });
}

Pzen::ErrorStatus PzDbBlockAction::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<ActionData>(PzDbBlockElement::dxfInFields(filer), filer,
                                           kSubclassMarker, *implOf<PzDbBlockActionImpl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockActionImpl

/// What the selection transform moves: the working-graph counterparts of
/// the selected elements, each with whether it was modified before, and
/// the plain entities; while re-evaluating, the actions whose entities are
/// left out of them instead.
struct PzDbBlockActionImpl::SortedSelection {
  struct Element {
    PzSmartPtr<PzDbBlockElement> node;
    // Recorded while sorting, before anything moves, so that moveElements can tell earlier changes
    // from its own.
    bool wasModified;
  };
  std::vector<Element> elements;
  std::vector<PzSmartPtr<PzDbBlockAction>> collectedActions;
  PzArray<PzDbObjectId> plainEntities;
};

PzDbBlockActionImpl::PzDbBlockActionImpl() = default;
PzDbBlockActionImpl::~PzDbBlockActionImpl() = default;

// True lets removeActionSelections take this action's entities out of another action's list; with
// false they would stay in it.
bool PzDbBlockActionImpl::claimsSelection() const {
  return true;
}

// Called by moveElements in the alternate mode only. Here it does the same as the plain mode, so
// the two modes differ only for an action that replaces it.
void PzDbBlockActionImpl::transformChainedParameter(PzDbBlockParameter* parameter,
                                                    const PzGeMatrix3d& matrix) {
  pzdyn::stretchChainedParameter(parameter, matrix);
}

// Splits the ids without moving anything. Outside re-evaluation, elements are gathered for moving.
// During re-evaluation none are; instead the actions behind them are collected and their entities
// dropped from the plain list. For the ids of lines A and B and an action that itself selects B,
// the plain list is then just A.
PzDbBlockActionImpl::SortedSelection PzDbBlockActionImpl::sorted(const PzArray<PzDbObjectId>& ids,
                                                                 PzDbRepresentationLink* context) {
  SortedSelection sorted;
  sorted.plainEntities.setPhysicalLength(ids.length());
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  PzDbEvalGraphShadow shadow(graph.get());
  const bool reevaluating = context && context->isReevaluating();
  for (const PzDbObjectId& id : ids) {
    if (id.isErased())
      continue;
    PzSmartPtr<PzDbObject> object(PzDbObjectIdImpl::safeOpenObject(id, PzDb::kForRead));
    const PzDbBlockElement* element = PzDbBlockElement::cast(object.get());
    // An id whose object does not open also lands among the plain entities, unlike in
    // selectionSet.
    if (!element) {
      sorted.plainEntities.append(id);
      continue;
    }
    // Elements need a context to have a counterpart, and a blocked edge from this action to the
    // element takes it out of the current move.
    if (!context || isEdgeBlocked(graph.get(), nodeId, element->nodeId()))
      continue;
    PzSmartPtr<PzDbBlockElement> counterpart = counterpartOf(*context, *element);
    if (!reevaluating) {
      sorted.elements.push_back({counterpart, counterpart->isModified()});
      continue;
    }
    if (PzDbBlockAction* action = PzDbBlockAction::cast(counterpart.get())) {
      sorted.collectedActions.emplace_back(action);
    } else if (PzDbBlockParameter::cast(counterpart.get()) && graph) {
      // A parameter has no selection of its own, so the actions its outgoing edges lead to stand
      // in for it. The shadow is used only here, behind the test that the graph exists.
      EdgeList outgoing;
      (void)graph->getOutgoingEdges(counterpart->nodeId(), outgoing.edges);
      for (const PzDbEvalEdgeInfo* edge : std::as_const(outgoing.edges)) {
        PzSmartPtr<PzDbEvalExpr> target = shadow.getNode(edge->to(), PzDb::kForRead);
        if (PzDbBlockAction* driven = PzDbBlockAction::cast(target.get()))
          sorted.collectedActions.emplace_back(driven);
      }
    }
  }
  // Runs after the loop because an action may come before the entities it claims in the ids.
  // Outside re-evaluation no actions were collected and this changes nothing.
  removeActionSelections(sorted.collectedActions, sorted.plainEntities);
  return sorted;
}

void PzDbBlockActionImpl::moveElements(const SortedSelection& sorted, const PzGeMatrix3d& matrix) {
  for (const SortedSelection::Element& element : sorted.elements) {
    PzDbBlockParameter* parameter = PzDbBlockParameter::cast(element.node.get());
    if (parameter && implOf<PzDbBlockParameterImpl>(parameter)->stretchesWhenChained()) {
      // A parameter that stretches when chained is handled completely in this branch: it gets
      // neither transformBy nor graphEvalEnd.
      if (pzdyn::alternateEvaluationInUse())
        transformChainedParameter(parameter, matrix);
      else
        pzdyn::stretchChainedParameter(parameter, matrix);
      continue;
    }
    (void)element.node->transformBy(matrix);
    // The evaluation is ended here only for a parameter that does not chain its actions and was
    // unmodified at sorting time. Asking isModified now instead could see the change just made by
    // transformBy.
    if (parameter && !parameter->chainActions() && !element.wasModified)
      parameter->graphEvalEnd(true);
  }
}

// Moves the elements but not the entities: those are appended to plainEntities, after whatever it
// already holds, for the caller to treat.
void PzDbBlockActionImpl::sortSelection(const PzArray<PzDbObjectId>& ids,
                                        PzDbRepresentationLink* context, const PzGeMatrix3d& matrix,
                                        PzArray<PzDbObjectId>& plainEntities) {
  SortedSelection split = sorted(ids, context);
  moveElements(split, matrix);
  plainEntities.append(split.plainEntities);
}

void PzDbBlockActionImpl::removeActionSelections(
    const std::vector<PzSmartPtr<PzDbBlockAction>>& actions, PzArray<PzDbObjectId>& plainEntities) {
  for (const PzSmartPtr<PzDbBlockAction>& action : actions) {
    if (!implOf<PzDbBlockActionImpl>(action.get())->claimsSelection())
      continue;
    // Only the action's plain entities are looked up, and ids not in the list are passed over:
    // from A, B, C an action selecting B and D leaves A, C.
    for (const PzDbObjectId& id : action->selectionSet())
      if (const int at = plainEntities.indexOf(id); at >= 0)
        plainEntities.removeAt(at);
  }
}

// Moves elements and entity copies alike. It stops at the first entity or attribute that refuses
// the matrix and takes nothing back, so false can come after part of the selection has moved.
bool PzDbBlockActionImpl::transformSelection(const PzArray<PzDbObjectId>& ids,
                                             PzDbRepresentationLink* context,
                                             const PzGeMatrix3d& matrix, bool skipArrayCopies) {
  if (!context)
    return false;
  SortedSelection split = sorted(ids, context);
  PzArray<PzSmartPtr<PzDbEntity>> entities;
  // The copies are fetched before moveElements so that a failure here leaves the elements unmoved.
  // Array copies are skipped only if the caller asks for it and the context has an array action.
  if (!context->getRepresentationEntities(split.plainEntities, entities,
                                          skipArrayCopies && context->hasArrayAction()))
    return false;
  moveElements(split, matrix);
  for (const PzSmartPtr<PzDbEntity>& entity : std::as_const(entities)) {
    if (auto* definition = PzDbAttributeDefinition::cast(entity.get())) {
      // The reference's attribute moves along with its definition, but by the matrix converted
      // through toWorldTransform, while the definition takes the matrix as it is. A definition
      // without an attribute is moved alone.
      PzSmartPtr<PzDbAttribute> attribute = context->getAttribute(definition);
      if (attribute && attribute->transformBy(context->toWorldTransform(matrix)) != Pzen::eOk)
        return false;
    }
    if (entity->transformBy(matrix) != Pzen::eOk)
      return false;
  }
  return true;
}

// Passes on the whole stored selection, elements included, since transformSelection does the split
// itself.
bool PzDbBlockActionImpl::transformOwnSelection(PzDbRepresentationLink* context,
                                                const PzGeMatrix3d& matrix, bool skipArrayCopies) {
  return transformSelection(selection, context, matrix, skipArrayCopies);
}
