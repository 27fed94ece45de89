// The constraint step of the main job. As for DOOR, the host reaches the
// module's classes only through their registered classes, their virtual
// operations and their DXF data: the parameter's end point and name are
// given to it through its DXF data. A constraint parameter offers no property, so
// the reference lists none for it; the host names the parameter's node and
// its "UpdatedDistance" connection in a flat property record, and the tools
// extension sets the value through the property-change road.
#include "host/pzhost/constraint_step.h"

#include "actions/move_action.h"
#include "framework/block_parameter.h"
#include "framework/eval_graph.h"
#include "host/pzhost/drawing_steps.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/dyn_blocks_tools.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kGap = 40.0;
constexpr double kNewGap = 60.0;
constexpr double kHeight = 50.0;
constexpr const wchar_t* kDistanceConnection = L"UpdatedDistance";

/// The parameter drawn from the origin to (kGap, 0) and named "Gap",
/// through its DXF data.
Pzen::ErrorStatus drawGap(PzDbBlockParameter* parameter, PzDbDatabase& db) {
  std::vector<DxfItem> items = fieldsOf(parameter, &db);
  setItems(items, "AcDbBlock2PtParameter", 1011, {number(kGap)});
  setItems(items, "AcDbBlockLinearConstraintParameter", 305, {"Gap"});
  setItems(items, "AcDbBlockLinearConstraintParameter", 306, {"Gap between the posts"});
  return readFields(parameter, items, &db);
}

/// The block "GAP": the two posts, the true name, and a graph holding the
/// parameter and the move action of the right-hand post. The parameter's
/// node id in `parameterId`.
Pzen::ErrorStatus buildGap(PzDbDatabase& db, PzDbObjectId& gapId, unsigned& parameterId) {
  Pzen::ErrorStatus status = addDynamicBlock(db, L"GAP", gapId);
  PzSmartPtr<PzDbBlockTableRecord> record =
      status == Pzen::eOk ? pzdbOpen<PzDbBlockTableRecord>(gapId, PzDb::kForWrite) : nullptr;
  if (!record)
    return status != Pzen::eOk ? status : Pzen::eNoDatabase;
  PzDbObjectId rightPost;
  auto left = pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(0, kHeight, 0));
  auto right = pzMakeCounted<PzDbLine>(PzGePoint3d(kGap, 0, 0), PzGePoint3d(kGap, kHeight, 0));
  if ((status = record->appendPzDbEntity(left.get())) != Pzen::eOk ||
      (status = record->appendPzDbEntity(rightPost, right.get())) != Pzen::eOk)
    return status;
  (void)record->createExtensionDictionary();
  PzSmartPtr<PzDbDictionary> dictionary =
      pzdbOpen<PzDbDictionary>(record->extensionDictionary(), PzDb::kForWrite);
  PzSmartPtr<PzRxObject> graphHolder;
  PzSmartPtr<PzRxObject> parameterHolder;
  PzSmartPtr<PzRxObject> moveHolder;
  auto* graph = createModuleObject<PzDbEvalGraph>(L"PzDbEvalGraph", graphHolder);
  auto* parameter = createModuleObject<PzDbBlockParameter>(L"PzDbBlockLinearConstraintParameter",
                                                           parameterHolder);
  auto* move = createModuleObject<PzDbBlockMoveAction>(L"PzDbBlockMoveAction", moveHolder);
  if (!dictionary || !graph || !parameter || !move)
    return Pzen::eNotRegistered;
  unsigned moveId = 0;
  if ((status = dictionary->setAt(pzdyn::kEnhancedBlockKey, graph)) != Pzen::eOk ||
      (status = drawGap(parameter, db)) != Pzen::eOk ||
      (status = addNode(db, graph, parameter, parameterId)) != Pzen::eOk)
    return status;
  connectMoveToEnd(move, parameterId);
  move->setSelectionSet(PzArray<PzDbObjectId>{rightPost});
  if ((status = addNode(db, graph, move, moveId)) != Pzen::eOk)
    return status;
  return graph->addEdge(parameterId, moveId);
}

} // namespace

Pzen::ErrorStatus runConstraintStep(PzDbDatabase& db, DynBlocksTools* tools) {
  PzDbObjectId gapId;
  PzDbObjectId referenceId;
  unsigned parameterId = 0;
  Pzen::ErrorStatus status = buildGap(db, gapId, parameterId);
  if (status == Pzen::eOk)
    status = addReference(db, gapId, PzGePoint3d(1000, 1300, 0), referenceId);
  if (status != Pzen::eOk)
    return status;
  PzArray<PzDbDynBlockPropertyData> listed;
  (void)tools->getBlockProperties(referenceId, listed, false);
  std::printf("GAP's reference lists %d properties\n", listed.length());
  PzDbDynBlockPropertyData gap;
  gap.blockReferenceId = referenceId;
  gap.nodeId = static_cast<std::int32_t>(parameterId);
  gap.propertyName = L"Gap";
  gap.connectionName = kDistanceConnection;
  gap.propertyType = 40;
  status = tools->setPropertyValue(gap, PzDbEvalVariant(kNewGap));
  std::printf("set GAP's distance to %g: %s\n", kNewGap, Pzen::statusName(status));
  double value = 0.0;
  if (status == Pzen::eOk && tools->getPropertyValue(gap).getValue(value) == Pzen::eOk)
    std::printf("  Gap = %g\n", value);
  if (PzSmartPtr<PzDbBlockReference> reference =
          pzdbOpen<PzDbBlockReference>(referenceId, PzDb::kForWrite))
    reference->clearCachedRepresentationContext();
  return status;
}
