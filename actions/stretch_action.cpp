// The stretch action: registration, the connection records by index, its
// selections and settings, the helpers it shares with the polar stretch
// action, the evaluation, and the DWG and DXF data.
#include "actions/stretch_action.h"

#include "framework/block_parameter.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/representation_link.h"
#include "framework/section_reader.h"
#include "pzdb/attribute.h"
#include "pzdb/block_reference.h"
#include "pzdb/dimension.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/hatch.h"
#include "pzdb/leader.h"

#include <algorithm>
#include <map>

// Moves a selection by an offset computed from two connected deltas, and moves just chosen stretch
// points of some of its members. evaluate reads the deltas, sorts the selection into entities and
// parameters to move whole, and then stretches the listed entities and graph nodes. It works on
// the representation's copies, matched to the block's entities by tag, and leaves associative
// entities to follow the stretched ones they react to. Reading collects a StretchData before
// anything reaches the action. The frame, item and entity helpers in pzdyn are shared with the
// polar stretch action.
PZDYN_DEFINE_MEMBERS(PzDbBlockStretchAction, L"AcDbBlockStretchAction", &PzDbBlockAction::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKSTRETCHACTION",
                     &pzdyn::pseudoConstructor<PzDbBlockStretchAction>)

namespace {

using Impl = PzDbBlockStretchActionImpl;

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockStretchAction";
constexpr int kFrameCount = 72;
// Entity and node items share code 94 for their indices, so an index has meaning only inside the
// run its item count opened. The count codes 73 and 75 tell the two lists apart.
constexpr pzdyn::StretchItemCodes kEntityCodes{73, 331, 74, 94, false};
constexpr pzdyn::StretchItemCodes kNodeCodes{75, 95, 76, 94, false};

// The stretch section as filed: the two records, the frame, the entity and
// node items, the angle-offset doubles and (int8 distance type). The three
// lists start empty: a read replaces them.
struct StretchData : pzdyn::DeltaSectionData {
  explicit StretchData(const Impl& impl) : DeltaSectionData(impl, impl.distanceType) {}
  // The lists are replaced, not merged. A DXF section without one of the count codes therefore
  // leaves that list empty in the action.
  void copyInto(Impl& impl) const {
    DeltaSectionData::copyInto(impl, impl.distanceType);
    impl.stretchFrame = frame;
    impl.entitySelection = entityItems;
    impl.nodeSelection = nodeItems;
  }
  // The order must match dwgOutFields step by step, as DWG data has no codes to find a field by.
  void readDwg(PzDbDwgFiler* filer) {
    readDwgRecords(filer);
    pzdyn::dwgInStretchFrame(filer, frame);
    pzdyn::dwgInStretchItems(filer, entityItems);
    pzdyn::dwgInStretchItems(filer, nodeItems);
    readDwgSettings(filer);
  }
  // Just the three count codes are dispatched here; the points, ids and indices after a count are
  // consumed by the list reader it starts. Without that, a bare 94 could not be assigned to either
  // list.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case kFrameCount:
      pzdyn::dxfInStretchFrame(wrap, frame);
      break;
    case kEntityCodes.itemCount:
      pzdyn::dxfInStretchItems(wrap, kEntityCodes, entityItems);
      break;
    case kNodeCodes.itemCount:
      pzdyn::dxfInStretchItems(wrap, kNodeCodes, nodeItems);
      break;
    // The codes of the connection records and the settings belong to the shared base.
    default:
      (void)DeltaSectionData::readDxfItem(wrap, code);
      break;
    }
    return Pzen::eOk;
  }

  PzArray<PzGePoint2d> frame;
  PzArray<PzDbBlockStretchEntityItem> entityItems;
  PzArray<PzDbBlockStretchNodeItem> nodeItems;
};

// The id of an item as the two kinds file it.
void dwgOutItemId(PzDbDwgFiler* filer, const PzDbBlockStretchEntityItem& item) {
  // A soft pointer names the entity without owning it, so the action does not keep the entity in
  // the drawing.
  filer->wrSoftPointerId(item.entityId);
}
void dwgOutItemId(PzDbDwgFiler* filer, const PzDbBlockStretchNodeItem& item) {
  // The cast keeps the bits, and dwgInItemId casts back: a node id of 4294967295 is filed as -1
  // and read as 4294967295 again.
  filer->wrInt32(static_cast<std::int32_t>(item.nodeId));
}
void dwgInItemId(PzDbDwgFiler* filer, PzDbBlockStretchEntityItem& item) {
  item.entityId = filer->rdSoftPointerId();
}
void dwgInItemId(PzDbDwgFiler* filer, PzDbBlockStretchNodeItem& item) {
  item.nodeId = static_cast<unsigned>(filer->rdInt32());
}
// The id overloads are where the two item kinds differ in the data, which lets one template write
// or read both.
void dxfOutItemId(PzDbDxfFilerWrap& wrap, int code, const PzDbBlockStretchEntityItem& item) {
  wrap.wrObjectId(code, item.entityId);
}
void dxfOutItemId(PzDbDxfFilerWrap& wrap, int code, const PzDbBlockStretchNodeItem& item) {
  wrap.wrInt32(code, static_cast<std::int32_t>(item.nodeId));
}
void dxfInItemId(PzDbDxfFilerWrap& wrap, PzDbBlockStretchEntityItem& item) {
  item.entityId = wrap.rdObjectId();
}
void dxfInItemId(PzDbDxfFilerWrap& wrap, PzDbBlockStretchNodeItem& item) {
  item.nodeId = static_cast<unsigned>(wrap.rdInt32());
}

// Files the item count, then for each item its id, its index count and its indices. One node item
// with id 7 and indices 0 and 2 becomes 1, 7, 2, 0, 2.
template <class Item> void dwgOutItems(PzDbDwgFiler* filer, const PzArray<Item>& items) {
  filer->wrInt32(items.length());
  for (const Item& item : items) {
    dwgOutItemId(filer, item);
    filer->wrInt32(item.stretchPointIndices.length());
    for (int index : item.stretchPointIndices)
      filer->wrInt32(index);
  }
}

template <class Item> void dwgInItems(PzDbDwgFiler* filer, PzArray<Item>& items) {
  const std::int32_t count = filer->rdInt32();
  // The status is tested before each item, so a damaged, huge count stops at the first failed read
  // instead of filling memory. A negative count reads nothing.
  for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i) {
    Item item;
    dwgInItemId(filer, item);
    const std::int32_t indices = filer->rdInt32();
    // The inner count comes from the same data and needs the same guard.
    for (std::int32_t k = 0; k < indices && filer->filerStatus() == Pzen::eOk; ++k)
      item.stretchPointIndices.append(filer->rdInt32());
    items.append(item);
  }
}

// Writes the layout of dwgOutItems with a code on each value and 16-bit counts. With the node
// codes, id 7 and indices 0 and 2 give 75/1, 95/7, 76/2, 94/0, 94/2.
template <class Item>
void dxfOutItems(PzDbDxfFilerWrap& wrap, const pzdyn::StretchItemCodes& codes,
                 const PzArray<Item>& items) {
  wrap.wrInt16(codes.itemCount, static_cast<std::int16_t>(items.length()));
  for (const Item& item : items) {
    dxfOutItemId(wrap, codes.id, item);
    wrap.wrInt16(codes.indexCount, static_cast<std::int16_t>(item.stretchPointIndices.length()));
    for (int index : item.stretchPointIndices) {
      // The index width depends on the caller's code set. The reader must use the same set, since
      // it picks its read call by this flag too.
      if (codes.shortIndices)
        wrap.wrInt16(codes.index, static_cast<std::int16_t>(index));
      else
        wrap.wrInt32(codes.index, index);
    }
  }
}

// Reads what dxfOutItems writes by nesting three runs: items, the index count of an item, and the
// indices. On entry the wrap stands on the item count, whose value is the length of the outer run.
template <class Item>
void dxfInItems(PzDbDxfFilerWrap& wrap, const pzdyn::StretchItemCodes& codes,
                PzArray<Item>& items) {
  pzdyn::readDxfRunKeepingTheEnd(wrap, wrap.rdInt16(), codes.id, [&](PzDbDxfFilerWrap& at) {
    Item item;
    dxfInItemId(at, item);
    // A run of length one: the index count is looked for once after the id. An item without it is
    // kept with an empty index list.
    pzdyn::readDxfRunKeepingTheEnd(at, 1, codes.indexCount, [&](PzDbDxfFilerWrap& count) {
      pzdyn::readDxfRunKeepingTheEnd(
          count, count.rdInt16(), codes.index, [&](PzDbDxfFilerWrap& index) {
            item.stretchPointIndices.append(codes.shortIndices ? index.rdInt16() : index.rdInt32());
          });
    });
    // Appended after the inner runs, when the indices have been collected.
    items.append(item);
  });
}

/// The stretch point count of `entity`.
int stretchPointCount(const PzDbEntity& entity) {
  // The status is ignored. An entity that gives no points counts as 0, and trimStretchIndices then
  // drops every index for it.
  PzArray<PzGePoint3d> points;
  (void)entity.getStretchPoints(points);
  return points.length();
}

} // namespace

// ---------------------------------------------------------------------------
// Helpers shared with the polar stretch action

namespace pzdyn {

namespace {
constexpr int kFramePoint = 1011;
} // namespace

// Keeps the indices from 0 to count - 1, in their order and with duplicates. For a count of 4,
// {-1, 0, 3, 4} becomes {0, 3}; a count of 0 empties the list.
void trimStretchIndices(PzArray<int>& indices, int count) {
  PzArray<int> kept;
  for (int index : std::as_const(indices))
    if (index >= 0 && index < count)
      kept.append(index);
  indices = kept;
}

void dwgOutStretchFrame(PzDbDwgFiler* filer, const PzArray<PzGePoint2d>& points) {
  filer->wrInt32(points.length());
  for (const PzGePoint2d& point : points)
    filer->wrPoint2d(point);
}

void dwgInStretchFrame(PzDbDwgFiler* filer, PzArray<PzGePoint2d>& points) {
  const std::int32_t count = filer->rdInt32();
  // Points are appended to what the array holds, so the caller passes an empty one, as StretchData
  // does. The status test ends the loop at the first failed read.
  for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i)
    points.append(filer->rdPoint2d());
}

// The count code is the caller's, while the code of the points is fixed; the reader relies on the
// same fixed code.
void dxfOutStretchFrame(PzDbDxfFilerWrap& wrap, int countCode, const PzArray<PzGePoint2d>& points) {
  wrap.wrInt16(countCode, static_cast<std::int16_t>(points.length()));
  for (const PzGePoint2d& point : points)
    wrap.wrPoint2d(kFramePoint, point);
}

// Expects the wrap to stand on the count item, as its value is read first to give the length of
// the run.
void dxfInStretchFrame(PzDbDxfFilerWrap& wrap, PzArray<PzGePoint2d>& points) {
  readDxfRunKeepingTheEnd(wrap, wrap.rdInt16(), kFramePoint, [&points](PzDbDxfFilerWrap& item) {
    points.append(item.filer()->rdPoint2d());
  });
}

// These overloads expose the file's templates to the polar stretch action for the two item kinds,
// so the templates themselves can stay private here.
void dwgOutStretchItems(PzDbDwgFiler* filer, const PzArray<PzDbBlockStretchEntityItem>& items) {
  dwgOutItems(filer, items);
}
void dwgOutStretchItems(PzDbDwgFiler* filer, const PzArray<PzDbBlockStretchNodeItem>& items) {
  dwgOutItems(filer, items);
}
void dwgInStretchItems(PzDbDwgFiler* filer, PzArray<PzDbBlockStretchEntityItem>& items) {
  dwgInItems(filer, items);
}
void dwgInStretchItems(PzDbDwgFiler* filer, PzArray<PzDbBlockStretchNodeItem>& items) {
  dwgInItems(filer, items);
}
void dxfOutStretchItems(PzDbDxfFilerWrap& wrap, const StretchItemCodes& codes,
                        const PzArray<PzDbBlockStretchEntityItem>& items) {
  dxfOutItems(wrap, codes, items);
}
void dxfOutStretchItems(PzDbDxfFilerWrap& wrap, const StretchItemCodes& codes,
                        const PzArray<PzDbBlockStretchNodeItem>& items) {
  dxfOutItems(wrap, codes, items);
}
void dxfInStretchItems(PzDbDxfFilerWrap& wrap, const StretchItemCodes& codes,
                       PzArray<PzDbBlockStretchEntityItem>& items) {
  dxfInItems(wrap, codes, items);
}
void dxfInStretchItems(PzDbDxfFilerWrap& wrap, const StretchItemCodes& codes,
                       PzArray<PzDbBlockStretchNodeItem>& items) {
  dxfInItems(wrap, codes, items);
}

// A hatch counts only while it is associative; leaders, multileaders and dimensions count by their
// class alone. Whether such an entity really reacts to a stretched one is for the caller to test.
bool followsAssociatively(const PzDbEntity* entity) {
  if (const PzDbHatch* hatch = PzDbHatch::cast(entity))
    return hatch->isAssociative();
  return PzDbLeader::cast(entity) || PzDbMLeader::cast(entity) || PzDbDimension::cast(entity);
}

// Moves the listed stretch points of the representation's copies by the offset. Copies come back
// without their item, so the tag of the block's entity links each copy to the indices to move.
// False means that the copies could not be had, or that one refused to move and the caller asked
// for that to fail.
bool stretchRepresentationEntities(PzDbRepresentationLink& context,
                                   const PzArray<PzDbBlockStretchEntityItem>& items,
                                   const EntityStretch& stretch) {
  PzArray<PzDbObjectId> ids;
  for (const PzDbBlockStretchEntityItem& item : items)
    ids.append(item.entityId);
  PzArray<PzSmartPtr<PzDbEntity>> copies;
  if (!context.getRepresentationEntities(ids, copies, stretch.skipArrayCopies))
    return false;
  // Maps the tag of each listed entity to its item. It holds pointers into `items`, which must not
  // change while the map is in use.
  std::map<std::int32_t, const PzDbBlockStretchEntityItem*> itemOfTag;
  for (const PzDbBlockStretchEntityItem& item : items) {
    PzSmartPtr<PzDbObject> entity = PzDbObjectIdImpl::openObject(item.entityId, PzDb::kForRead);
    // An entity that cannot be opened or has no tag gives -1 and is left out, so an untagged copy
    // finds no item below. emplace keeps the first entry, so for an entity listed twice the
    // indices of its first item apply.
    if (const std::int32_t tag = entity ? getRepETagIndex(entity.get()) : -1; tag != -1)
      itemOfTag.emplace(tag, &item);
  }
  // An entity listed twice has its copies given twice: each moves once.
  std::set<const PzDbEntity*> moved;
  for (const PzSmartPtr<PzDbEntity>& copy : std::as_const(copies)) {
    auto found = itemOfTag.find(getRepETagIndex(copy.get()));
    // The lookup comes first, so a copy is marked as moved only if it has an item. A copy seen
    // again is passed over, or it would shift by twice the offset.
    if (found == itemOfTag.end() || !moved.insert(copy.get()).second)
      continue;
    const PzDbBlockStretchEntityItem& item = *found->second;
    if (stretch.skip && stretch.skip(*copy, item))
      continue;
    // Trimming works on a copy of the list, because the item belongs to the action and must keep
    // its stored indices.
    PzArray<int> indices = item.stretchPointIndices;
    // The limit is the copy's own stretch point count, which may differ from that of the block's
    // entity when the indices were stored.
    trimStretchIndices(indices, stretchPointCount(*copy));
    if (auto* definition = PzDbAttributeDefinition::cast(copy.get())) {
      PzSmartPtr<PzDbAttribute> attribute = context.getAttribute(definition);
      // The attribute lies in the space of the block reference, so the offset is turned and scaled
      // by the block transform. In a reference rotated by 90 degrees, (1, 0) becomes (0, 1); the
      // insertion point has no effect on a vector.
      PzSmartPtr<PzDbBlockReference> reference = attribute ? context.getBlockReference() : nullptr;
      if (attribute && reference)
        (void)attribute->moveStretchPointsAt(indices, reference->blockTransform() * stretch.offset);
    }
    // The move runs whatever the flag says; the flag only decides whether a refusal ends the loop.
    // Copies handled before a refusal stay moved. An attribute definition moves here in addition
    // to its attribute.
    if (copy->moveStretchPointsAt(indices, stretch.offset) != Pzen::eOk && stretch.failOnRefusal)
      return false;
  }
  return true;
}

} // namespace pzdyn

// ---------------------------------------------------------------------------
// PzDbBlockStretchAction

const pzdyn::ConnectionPointInfo PzDbBlockStretchActionImpl::kConnections[2] = {
    {L"DeltaX", PzDb::kDwgReal}, {L"DeltaY", PzDb::kDwgReal}};

PzDbBlockStretchAction::PzDbBlockStretchAction()
    : PzDbBlockAction(new PzDbBlockStretchActionImpl) {}
PzDbBlockStretchAction::PzDbBlockStretchAction(PzDbSystemInternals* impl) : PzDbBlockAction(impl) {}
PzDbBlockStretchAction::~PzDbBlockStretchAction() = default;

void PzDbBlockStretchAction::getConnections(PzDbConnectionPoint& record, const int& index) const {
  assertReadEnabled();
  pzdyn::getConnectionRecord(implOf<Impl>(this)->connectionPoints(), index, record);
}

void PzDbBlockStretchAction::setConnections(const PzDbConnectionPoint& record, const int& index) {
  assertWriteEnabled();
  pzdyn::setConnectionRecord(implOf<Impl>(this)->connectionPoints(), index, record);
}

PzArray<int> PzDbBlockStretchAction::drivingConnectionIndexes() const {
  return {0, 1};
}

void PzDbBlockStretchAction::getEntitySelection(PzArray<PzDbBlockStretchEntityItem>& items) const {
  assertReadEnabled();
  items = implOf<Impl>(this)->entitySelection;
}

// Stored as given: indices out of range are trimmed at evaluation. An item has an effect only
// while the action's general selection is not empty, because evaluate returns early otherwise.
void PzDbBlockStretchAction::setEntitySelection(const PzArray<PzDbBlockStretchEntityItem>& items) {
  assertWriteEnabled();
  implOf<Impl>(this)->entitySelection = items;
}

void PzDbBlockStretchAction::getNodeSelection(PzArray<PzDbBlockStretchNodeItem>& items) const {
  assertReadEnabled();
  items = implOf<Impl>(this)->nodeSelection;
}

// A parameter listed here by its node is left out of the whole moves, even when the general
// selection holds it too.
void PzDbBlockStretchAction::setNodeSelection(const PzArray<PzDbBlockStretchNodeItem>& items) {
  assertWriteEnabled();
  implOf<Impl>(this)->nodeSelection = items;
}

PzArray<PzGePoint2d> PzDbBlockStretchAction::stretchFrame() const {
  assertReadEnabled();
  return implOf<Impl>(this)->stretchFrame;
}

// Kept and filed with the action; evaluate picks what to stretch by the two item lists, not by
// testing points against this frame.
void PzDbBlockStretchAction::setStretchFrame(const PzArray<PzGePoint2d>& points) {
  assertWriteEnabled();
  implOf<Impl>(this)->stretchFrame = points;
}

double PzDbBlockStretchAction::distanceMultiplier() const {
  assertReadEnabled();
  return implOf<Impl>(this)->distanceMultiplier;
}

void PzDbBlockStretchAction::setDistanceMultiplier(double multiplier) {
  assertWriteEnabled();
  implOf<Impl>(this)->distanceMultiplier = multiplier;
}

double PzDbBlockStretchAction::angleOffset() const {
  assertReadEnabled();
  return implOf<Impl>(this)->angleOffset;
}

void PzDbBlockStretchAction::setAngleOffset(double angle) {
  assertWriteEnabled();
  implOf<Impl>(this)->setAngleOffsets(angle);
}

PzDbBlockAction::PzDbBlockActionXYType PzDbBlockStretchAction::distanceType() const {
  assertReadEnabled();
  return static_cast<PzDbBlockActionXYType>(implOf<Impl>(this)->distanceType);
}

void PzDbBlockStretchAction::setDistanceType(PzDbBlockActionXYType type) {
  assertWriteEnabled();
  // Other values are ignored, so that the type written as one byte by dwgOutFields is a valid one.
  if (pzdyn::isActionXYType(type))
    implOf<Impl>(this)->distanceType = type;
}

Pzen::ErrorStatus PzDbBlockStretchAction::dwgOutFields(PzDbDwgFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDwgSection(PzDbBlockAction::dwgOutFields(filer), filer, [&] {
    // This sequence is the one StretchData::readDwg follows. A field added to one side must be
    // added at the same place on the other.
    impl->dwgOutConnectionPoints(filer);
    pzdyn::dwgOutStretchFrame(filer, impl->stretchFrame);
    pzdyn::dwgOutStretchItems(filer, impl->entitySelection);
    pzdyn::dwgOutStretchItems(filer, impl->nodeSelection);
    impl->dwgOutAngleOffsetFields(filer);
    filer->wrInt8(static_cast<std::int8_t>(impl->distanceType));
  });
}

Pzen::ErrorStatus PzDbBlockStretchAction::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<StretchData>(PzDbBlockAction::dwgInFields(filer), filer,
                                            *implOf<Impl>(this));
}

Pzen::ErrorStatus PzDbBlockStretchAction::dxfOutFields(PzDbDxfFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDxfSection(
      PzDbBlockAction::dxfOutFields(filer), filer, kSubclassMarker, [&](PzDbDxfFilerWrap& wrap) {
        impl->dxfOutConnectionPoints(filer);
        // Each list is written as one unbroken block behind its count, which the run readers
        // depend on.
        pzdyn::dxfOutStretchFrame(wrap, kFrameCount, impl->stretchFrame);
        pzdyn::dxfOutStretchItems(wrap, kEntityCodes, impl->entitySelection);
        pzdyn::dxfOutStretchItems(wrap, kNodeCodes, impl->nodeSelection);
        impl->dxfOutAngleOffsetFields(filer, static_cast<std::int8_t>(impl->distanceType));
      });
}

Pzen::ErrorStatus PzDbBlockStretchAction::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<StretchData>(PzDbBlockAction::dxfInFields(filer), filer,
                                            kSubclassMarker, *implOf<Impl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockStretchActionImpl

PzDbBlockStretchActionImpl::PzDbBlockStretchActionImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockStretchActionImpl::~PzDbBlockStretchActionImpl() = default;

bool PzDbBlockStretchActionImpl::historyRequired() const {
  return false;
}

// Tells whether this action must leave a node alone. The start node is held back in every
// evaluation, other nodes just during a reevaluation and while the graph marks them active. If
// there is no graph or it cannot answer for the id, the node is not held back.
bool PzDbBlockStretchActionImpl::isHeldBack(PzDbRepresentationLink& context, unsigned id,
                                            unsigned startNode) {
  if (id == startNode)
    return true;
  if (!context.isReevaluating())
    return false;
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  bool active = false;
  return graph && graph->getIsActive(id, active) == Pzen::eOk && active;
}

// Moves the copies of the entities in `ids` as a whole, except associative ones that react to a
// stretched entity. False if the copies cannot be had, in which case nothing has moved.
bool PzDbBlockStretchActionImpl::moveWholeEntities(PzDbRepresentationLink& context,
                                                   const PzArray<PzDbObjectId>& ids,
                                                   const PzGeMatrix3d& move,
                                                   const std::set<PzDbObjectId>& reactors) {
  // Tags of the listed entities that react to a stretched entity: their
  // copies follow it.
  std::set<std::int32_t> followerTags;
  // The reactor set holds ids of the block's entities, while the loop below sees copies, so the
  // ids are turned into tags here. Entities outside the set are not opened.
  for (const PzDbObjectId& id : ids)
    if (reactors.count(id))
      if (PzSmartPtr<PzDbObject> entity = PzDbObjectIdImpl::openObject(id, PzDb::kForRead))
        followerTags.insert(pzdyn::getRepETagIndex(entity.get()));
  PzArray<PzSmartPtr<PzDbEntity>> copies;
  if (!context.getRepresentationEntities(ids, copies, false))
    return false;
  for (const PzSmartPtr<PzDbEntity>& copy : std::as_const(copies)) {
    // For a definition the attribute of the reference is moved, with the move taken to world
    // coordinates, and the definition's copy stays where it is. Without an attribute nothing
    // happens.
    if (auto* definition = PzDbAttributeDefinition::cast(copy.get())) {
      if (PzSmartPtr<PzDbAttribute> attribute = context.getAttribute(definition))
        (void)attribute->transformBy(context.toWorldTransform(move));
      continue;
    }
    // Both tests are needed. A dimension that reacts to no stretched entity moves whole like any
    // other entity, and so does a line that happens to be a reactor.
    if (pzdyn::followsAssociatively(copy.get()) &&
        followerTags.count(pzdyn::getRepETagIndex(copy.get())))
      continue;
    (void)copy->transformBy(move);
  }
  return true;
}

// Moves the selected parameters that no node item stretches. Each id leads to the block's
// parameter, whose node id then finds the working counterpart in the representation's graph; the
// block's own object is just read.
void PzDbBlockStretchActionImpl::moveWholeParameters(PzDbRepresentationLink& context,
                                                     const PzArray<PzDbObjectId>& ids,
                                                     const PzGeMatrix3d& move, unsigned startNode) {
  for (const PzDbObjectId& id : ids) {
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
    const PzDbBlockParameter* parameter = PzDbBlockParameter::cast(object.get());
    if (!parameter)
      continue;
    const unsigned node = parameter->nodeId();
    // Parameters with a node item are left to stretchNodes; moving them here as well would shift
    // their listed points twice.
    const bool stretched = std::any_of(nodeSelection.begin(), nodeSelection.end(),
                                       [node](const auto& item) { return item.nodeId == node; });
    if (stretched || isHeldBack(context, node, startNode))
      continue;
    PzSmartPtr<PzDbEvalExpr> counterpart = context.getGraphNode(node);
    PzDbBlockParameter* working = PzDbBlockParameter::cast(counterpart.get());
    if (!working)
      continue;
    // Has to be read before the transform, which may itself leave a pending change; afterwards the
    // two could not be told apart.
    const bool pending = implOf<PzDbBlockElementImpl>(working)->hasPendingChange();
    (void)working->transformBy(move);
    // The evaluation is ended here only if this move began the change and the parameter does not
    // chain actions. A change that was already pending, or one that chained actions should still
    // see, stays open.
    if (!pending && !working->chainActions())
      working->graphEvalEnd(true);
  }
}

// Moves the listed stretch points of the graph nodes by the offset. A node missing from the
// representation's graph is passed over, but one that is not a block element raises an error,
// after earlier items may have moved.
void PzDbBlockStretchActionImpl::stretchNodes(PzDbRepresentationLink& context,
                                              const PzGeVector3d& offset, unsigned startNode) {
  for (const PzDbBlockStretchNodeItem& item : std::as_const(nodeSelection)) {
    PzSmartPtr<PzDbEvalExpr> node = context.getGraphNode(item.nodeId);
    if (!node)
      continue;
    PzDbBlockElement* element = PzDbBlockElement::cast(node.get());
    if (!element)
      throw PzError_NotThatKindOfClass(node->isA(), PzDbBlockElement::desc());
    PzDbBlockParameter* parameter = PzDbBlockParameter::cast(element);
    // Some parameters ask to be stretched even when the edit began at them. For these the whole
    // held-back test is skipped, the one for active nodes included.
    const bool startsToo =
        parameter && implOf<PzDbBlockParameterImpl>(parameter)->stretchedWhenStartingTheEdit();
    if (!startsToo && isHeldBack(context, item.nodeId, startNode))
      continue;
    const bool pending = implOf<PzDbBlockElementImpl>(element)->hasPendingChange();
    // Unlike the entity indices, these are passed on untrimmed, so the element receives them as
    // stored.
    element->moveStretchPointsAt(item.stretchPointIndices, offset);
    if (parameter && !pending && !parameter->chainActions())
      parameter->graphEvalEnd(true);
  }
}

// Works in a fixed order: read the deltas, move whole entities, move whole parameters, stretch
// entities, stretch nodes. True with nothing moved for an empty selection or two zero deltas;
// false without a representation, a connected first record or readable deltas. A failure in a
// later step does not undo the earlier ones.
bool PzDbBlockStretchActionImpl::evaluate(const PzDbEvalContext* context) {
  if (selection.isEmpty())
    return true;
  PzDbRepresentationLink* representation = pzdyn::representationContextOf(context);
  if (!representation || connectionPoint(0).nodeId == 0)
    return false;
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  const std::optional<std::array<double, 2>> deltas =
      pzdyn::connectedDeltas(graph.get(), connectionPoints());
  if (!deltas)
    return false;
  const auto [deltaX, deltaY] = *deltas;
  // An exact comparison without a tolerance: a delta of 1e-12 still goes through the whole
  // evaluation.
  if (deltaX == 0.0 && deltaY == 0.0)
    return true;
  const PzGeVector3d offset = pzdyn::angleOffsetDisplacement(*this, deltaX, deltaY, distanceType);
  const PzGeMatrix3d move = PzGeMatrix3d::translation(offset);
  const unsigned startNode = pzdyn::startNodeOf(context);

  // The entities the entity selection stretches are not moved whole; the
  // entities that react to them follow them.
  PzArray<PzDbObjectId> plain = selection;
  // Collects the persistent reactors of the stretched entities. It must be complete before the
  // first move, because the whole move and the stretch both use it to decide which entities follow
  // by themselves.
  std::set<PzDbObjectId> reactors;
  for (const PzDbBlockStretchEntityItem& item : std::as_const(entitySelection)) {
    // Takes the entity out of the local list, not out of the stored selection. An entity listed
    // just in the entity selection is not found, and is still stretched.
    if (const int at = plain.indexOf(item.entityId); at >= 0)
      plain.removeAt(at);
    if (PzSmartPtr<PzDbObject> entity = PzDbObjectIdImpl::openObject(item.entityId, PzDb::kForRead))
      for (const PzDbObjectId& reactor : entity->getPersistentReactors())
        reactors.insert(reactor);
  }

  PzArray<PzDbObjectId> entityIds;
  PzArray<PzDbObjectId> parameterIds;
  for (const PzDbObjectId& id : std::as_const(plain)) {
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
    // Entities and parameters need different moves, so they are separated by class. Ids that no
    // longer open and objects of other classes fall out here.
    if (PzDbEntity::cast(object.get()))
      entityIds.append(id);
    else if (PzDbBlockParameter::cast(object.get()))
      parameterIds.append(id);
  }
  // An empty list is not an error and skips the call. If the copies cannot be had, the evaluation
  // stops before parameters or stretch points are touched.
  if (!entityIds.isEmpty() && !moveWholeEntities(*representation, entityIds, move, reactors))
    return false;
  moveWholeParameters(*representation, parameterIds, move, startNode);

  if (!entitySelection.isEmpty()) {
    pzdyn::EntityStretch stretch;
    stretch.offset = offset;
    // Covers an entity that is stretched itself and also reacts to another stretched one, such as
    // a dimension listed beside the line it measures. It follows that line, so moving its points
    // too would apply the offset twice.
    stretch.skip = [&reactors](const PzDbEntity& copy, const PzDbBlockStretchEntityItem& item) {
      return reactors.count(item.entityId) && pzdyn::followsAssociatively(&copy);
    };
    if (!pzdyn::stretchRepresentationEntities(*representation, entitySelection, stretch))
      return false;
  }
  stretchNodes(*representation, offset, startNode);
  return true;
}
