// The array action: registration, the connection records by index, the
// spacings, the copy count, the evaluation that fills the driving
// parameter's extent with tagged copies, and the DWG and DXF data.
#include "actions/array_action.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/representation_link.h"
#include "framework/section_reader.h"
#include "parameters/two_point_parameter.h"
#include "parameters/xy_parameter.h"
#include "pzdb/block_table.h"
#include "pzdb/database.h"
#include "pzdb/deep_clone.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/services.h"
#include "pzdb/sortents_table.h"
#include "pzdb/symbol_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

PZDYN_DEFINE_MEMBERS(PzDbBlockArrayAction, L"AcDbBlockArrayAction", &PzDbBlockAction::desc, nullptr,
                     25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKARRAYACTION",
                     &pzdyn::pseudoConstructor<PzDbBlockArrayAction>)

namespace {

using Impl = PzDbBlockArrayActionImpl;

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockArrayAction";
constexpr const wchar_t* kArrayTagApp = L"AcDbBlockArrayActionTag";
constexpr double kCountTolerance = 1e-10;

// The array section as filed: the four records, (double row offset)(double
// column offset); DXF 92+i/301+i, 140 and 141.
struct ArrayData {
  explicit ArrayData(const Impl& impl)
      : rowOffset(impl.rowOffset), columnOffset(impl.columnOffset) {
    std::copy(impl.connectionPoints().begin(), impl.connectionPoints().end(), records.begin());
  }
  void copyInto(Impl& impl) const {
    std::copy(records.begin(), records.end(), impl.connectionPoints().begin());
    impl.rowOffset = rowOffset;
    impl.columnOffset = columnOffset;
  }
  void readDwg(PzDbDwgFiler* filer) {
    pzdyn::dwgInConnectionPoints(filer, records);
    rowOffset = filer->rdDouble();
    columnOffset = filer->rdDouble();
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    if ((code >= 92 && code <= 95) || (code >= 301 && code <= 304)) {
      wrap.pushBackItem();
      pzdyn::dxfInConnectionPoints(wrap.filer(), records);
    } else if (code == 140) {
      rowOffset = wrap.rdDouble();
    } else if (code == 141) {
      columnOffset = wrap.rdDouble();
    }
    return Pzen::eOk;
  }

  std::array<PzDbConnectionPoint, 4> records;
  double rowOffset;
  double columnOffset;
};

/// Puts `ids`, entities of one block, into that block's draw order.
void sortByDrawOrder(PzArray<PzDbObjectId>& ids) {
  if (ids.isEmpty())
    return;
  PzSmartPtr<PzDbObject> first = pzdbOpen<PzDbObject>(ids[0], PzDb::kForRead);
  if (!first)
    return;
  PzSmartPtr<PzDbBlockTableRecord> block =
      PzDbBlockTableRecord::cast(pzdbOpen<PzDbObject>(first->ownerId(), PzDb::kForRead).get());
  first = nullptr;
  PzSmartPtr<PzDbSortentsTable> table;
  if (block && block->getSortentsTable(table, PzDb::kForRead) == Pzen::eOk && table)
    (void)table->getRelativeDrawOrder(ids);
}

/// Appends (1001 "AcDbBlockArrayActionTag")(1070 1) after the entity's
/// xdata, so that the copy is known as one; an entity without xdata gets
/// the tag alone.
void tagArrayCopy(PzDbEntity* entity) {
  PzSmartPtr<PzResBuf> tag =
      pzdbBuildChain({PzResBuf::newRb(1001, kArrayTagApp), PzResBuf::newRb(1070, std::int16_t{1})});
  PzSmartPtr<PzResBuf> chain = PzDbObjectUtilities::readXData(entity, PzString());
  if (chain)
    chain->append(tag);
  else
    chain = tag;
  (void)PzDbObjectUtilities::writeXData(entity, chain.get());
}

/// One set of copies of `entities` at `offset` in `block`: deep clones in
/// its drawing, or plain clones appended to a block outside any drawing.
/// PzError_NotThatKindOfClass for a copy that is no entity.
void makeArrayCopies(PzDbBlockTableRecord* block, const PzArray<PzSmartPtr<PzDbEntity>>& entities,
                     const PzGeVector3d& offset) {
  const PzGeMatrix3d move = PzGeMatrix3d::translation(offset);
  if (block->objectId().isNull()) {
    PzDbContainerService* service = PzDbContainerService::get();
    for (const PzSmartPtr<PzDbEntity>& entity : entities) {
      if (!entity)
        continue;
      PzSmartPtr<PzDbEntity> copy(entity->clone());
      (void)copy->transformBy(move);
      tagArrayCopy(copy.get());
      if (service)
        (void)service->appendEntity(block, copy.get());
    }
    return;
  }
  PzArray<PzDbObjectId> ids;
  for (const PzSmartPtr<PzDbEntity>& entity : entities)
    if (entity)
      ids.append(entity->objectId());
  PzDbIdMapping mapping;
  if (block->database()->deepCloneObjects(ids, block->objectId(), mapping, false) != Pzen::eOk)
    return;
  for (const PzDbObjectId& id : ids) {
    PzDbIdPair pair(id, PzDbObjectId(), false);
    if (!mapping.compute(pair) || pair.value().isNull())
      continue;
    PzSmartPtr<PzDbEntity> copy = pzdbOpen<PzDbEntity>(pair.value(), PzDb::kForWrite);
    if (!copy)
      continue;
    (void)copy->transformBy(move);
    tagArrayCopy(copy.get());
  }
}

/// The cells of the driving parameter's extent other than the original's,
/// as offsets from it, in the order their copies are made; none when a
/// count is beyond what an int holds.
std::optional<std::vector<PzGeVector3d>> arrayCells(const PzDbBlock2PtParameter* parameter,
                                                    const Impl& action) {
  const auto* points = implOf<PzDbBlock2PtParameterImpl>(parameter);
  const PzGeVector3d v = points->updatedEndPoint - points->updatedBasePoint;
  const double columnSpacing = std::fabs(action.columnOffset);
  std::vector<PzGeVector3d> cells;
  if (PzDbBlockXYParameter::cast(parameter)) {
    const std::optional<int> columns = pzdyn::arrayCopyCount(std::fabs(v.x), columnSpacing);
    const std::optional<int> rows = pzdyn::arrayCopyCount(std::fabs(v.y), action.rowOffset);
    if (!columns || !rows)
      return std::nullopt;
    const double cx = v.x > 0.0 ? columnSpacing : -columnSpacing;
    const double ry = v.y > 0.0 ? std::fabs(action.rowOffset) : -std::fabs(action.rowOffset);
    for (int j = 0; j < *columns; ++j)
      for (int k = 0; k < *rows; ++k)
        if (j != 0 || k != 0)
          cells.emplace_back(j * cx, k * ry, 0.0);
    return cells;
  }
  const std::optional<int> count = pzdyn::arrayCopyCount(v.length(), columnSpacing);
  if (!count)
    return std::nullopt;
  const PzGeVector3d u = v.normal();
  for (int j = 1; j < *count; ++j)
    cells.push_back(u * (j * columnSpacing));
  return cells;
}

} // namespace

namespace pzdyn {

std::optional<int> arrayCopyCount(double length, double spacing) {
  const double step = std::fabs(spacing);
  if (!(step > 0.0))
    return 1;
  const double q = length / step;
  if (!(q < static_cast<double>(std::numeric_limits<int>::max())))
    return std::isnan(q) ? std::optional<int>(1) : std::nullopt;
  const double r = std::floor(q + 0.5);
  const double apart = std::fabs(q - r);
  const double scale = std::max(std::fabs(q), std::fabs(r));
  if (apart <= kCountTolerance || (scale > 0.0 && apart / scale <= kCountTolerance))
    return static_cast<int>(r);
  return static_cast<int>(std::trunc(q));
}

} // namespace pzdyn

// ---------------------------------------------------------------------------
// PzDbBlockArrayAction

const pzdyn::ConnectionPointInfo PzDbBlockArrayActionImpl::kConnections[4] = {
    {L"Base", PzDb::kDwgReal},
    {L"End", PzDb::kDwgReal},
    {L"UpdatedBase", PzDb::kDwgReal},
    {L"UpdatedEnd", PzDb::kDwgReal}};

PzDbBlockArrayAction::PzDbBlockArrayAction() : PzDbBlockAction(new PzDbBlockArrayActionImpl) {}
PzDbBlockArrayAction::PzDbBlockArrayAction(PzDbSystemInternals* impl) : PzDbBlockAction(impl) {}
PzDbBlockArrayAction::~PzDbBlockArrayAction() = default;

void PzDbBlockArrayAction::getConnections(PzDbConnectionPoint& record, const int& index) const {
  assertReadEnabled();
  pzdyn::getConnectionRecord(implOf<Impl>(this)->connectionPoints(), index, record);
}

void PzDbBlockArrayAction::setConnections(const PzDbConnectionPoint& record, const int& index) {
  assertWriteEnabled();
  pzdyn::setConnectionRecord(implOf<Impl>(this)->connectionPoints(), index, record);
}

PzArray<int> PzDbBlockArrayAction::drivingConnectionIndexes() const {
  return {0, 1, 2, 3};
}

double PzDbBlockArrayAction::rowOffset() const {
  assertReadEnabled();
  return implOf<Impl>(this)->rowOffset;
}

void PzDbBlockArrayAction::setRowOffset(double offset) {
  assertWriteEnabled();
  implOf<Impl>(this)->rowOffset = std::fabs(offset);
}

double PzDbBlockArrayAction::columnOffset() const {
  assertReadEnabled();
  return implOf<Impl>(this)->columnOffset;
}

void PzDbBlockArrayAction::setColumnOffset(double offset) {
  assertWriteEnabled();
  implOf<Impl>(this)->columnOffset = std::fabs(offset);
}

Pzen::ErrorStatus PzDbBlockArrayAction::dwgOutFields(PzDbDwgFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDwgSection(PzDbBlockAction::dwgOutFields(filer), filer, [&] {
    impl->dwgOutConnectionPoints(filer);
    filer->wrDouble(impl->rowOffset);
    filer->wrDouble(impl->columnOffset);
  });
}

Pzen::ErrorStatus PzDbBlockArrayAction::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<ArrayData>(PzDbBlockAction::dwgInFields(filer), filer,
                                          *implOf<Impl>(this));
}

Pzen::ErrorStatus PzDbBlockArrayAction::dxfOutFields(PzDbDxfFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDxfSection(PzDbBlockAction::dxfOutFields(filer), filer, kSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  impl->dxfOutConnectionPoints(filer);
                                  wrap.wrDouble(140, impl->rowOffset);
                                  wrap.wrDouble(141, impl->columnOffset);
                                });
}

Pzen::ErrorStatus PzDbBlockArrayAction::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<ArrayData>(PzDbBlockAction::dxfInFields(filer), filer,
                                          kSubclassMarker, *implOf<Impl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockArrayActionImpl

PzDbBlockArrayActionImpl::PzDbBlockArrayActionImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockArrayActionImpl::~PzDbBlockArrayActionImpl() = default;

bool PzDbBlockArrayActionImpl::historyRequired() const {
  return false;
}

bool PzDbBlockArrayActionImpl::evaluate(const PzDbEvalContext* context) {
  PzDbRepresentationLink* representation = pzdyn::representationContextOf(context);
  if (!representation)
    return false;
  const auto* self = static_cast<const PzDbBlockAction*>(expression());
  PzSmartPtr<PzDbEvalExpr> node = representation->getGraphNode(self->drivingParameterNodeId());
  if (!node)
    return true;
  const PzDbBlock2PtParameter* parameter = PzDbBlock2PtParameter::cast(node.get());
  if (!parameter)
    throw PzError_NotThatKindOfClass(node->isA(), PzDbBlock2PtParameter::desc());

  PzArray<PzDbObjectId> ids = self->selectionSet();
  sortByDrawOrder(ids);
  PzArray<PzSmartPtr<PzDbEntity>> entities;
  if (!representation->getRepresentationEntities(ids, entities, true))
    return false;
  const auto* points = implOf<PzDbBlock2PtParameterImpl>(parameter);
  const PzGeVector3d moved = points->updatedBasePoint - points->basePoint;
  if (!moved.isZeroLength())
    for (const PzSmartPtr<PzDbEntity>& entity : entities)
      if (entity)
        (void)entity->transformBy(PzGeMatrix3d::translation(moved));

  const std::optional<std::vector<PzGeVector3d>> cells = arrayCells(parameter, *this);
  if (!cells)
    return false;
  if (cells->empty() || entities.isEmpty())
    return true;
  // The copies go into the block that shows the reference, in its own
  // drawing, whose application table must know the tag: a copy that is
  // not tagged would never be erased again.
  PzSmartPtr<PzDbBlockTableRecord> block = representation->getAnonymousBlock();
  if (!block)
    return false;
  if (PzDbDatabase* database = block->database();
      database && !pzdbRegisterApp(database, kArrayTagApp))
    return false;
  for (const PzGeVector3d& offset : *cells)
    makeArrayCopies(block.get(), entities, offset);
  return true;
}
