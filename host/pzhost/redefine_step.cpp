// The main job's redefinition step: the new entities of "DOOR", the block
// editor's change of the move action's selection, and the report of the
// edited reference.
#include "host/pzhost/redefine_step.h"

#include "actions/move_action.h"
#include "framework/eval_graph.h"
#include "pzbase/registry.h"
#include "pzdb/attribute.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "pzdb/dictionary.h"

#include <cstdio>
#include <numbers>

namespace {

// Swaps the geometry of a block record for a freshly built set of entities and prints what an
// existing reference shows afterwards. redefineDoorWider opens the record for write and hands
// pzdbRedefineBlock both the entities and selectMovingSide, which points the block's move action
// at the new ids. The two helpers share one unwritten rule, the order of the entities:
// selectMovingSide knows the moving ones only as the last three ids. The reference is read back
// only when the redefinition succeeded.
constexpr double kWidth = 90.0;
constexpr double kHeight = 210.0;
constexpr double kJamb = 10.0;

PzSmartPtr<PzDbEntity> jambLine(double x) {
  return pzMakeCounted<PzDbLine>(PzGePoint3d(x, 0, 0), PzGePoint3d(x, kHeight, 0));
}

// The entities of the wider DOOR; the last three (the right-hand pair and
// the swing) move with the width.
PzArray<PzSmartPtr<PzDbEntity>> widerDoor() {
  PzSmartPtr<PzDbAttributeDefinition> tag = pzMakeCounted<PzDbAttributeDefinition>();
  tag->setPosition(PzGePoint3d(10, kHeight + 10, 0));
  (void)tag->setTag(L"NUMBER");
  (void)tag->setTextString(L"D1");
  PzArray<PzSmartPtr<PzDbEntity>> entities;
  // The attribute definition goes in first so that it stays out of the last three places; an
  // entity added at the end would shift what the move action selects.
  entities.append(tag);
  entities.append(jambLine(-kJamb));
  entities.append(jambLine(0));
  entities.append(jambLine(kWidth));
  entities.append(jambLine(kWidth + kJamb));
  // The swing is centred on the inner right jamb at (90, 0) with radius 90, so it runs from (90,
  // 90) at pi/2 to (0, 0) at pi, the foot of the inner left jamb.
  entities.append(pzMakeCounted<PzDbArc>(PzGePoint3d(kWidth, 0, 0), PzGeVector3d::kZAxis, kWidth,
                                         std::numbers::pi / 2, std::numbers::pi));
  return entities;
}

// The block's move action selects the entities that move with the width.
Pzen::ErrorStatus selectMovingSide(PzDbBlockTableRecord* record,
                                   const PzArray<PzDbObjectId>& newIds) {
  // The module's classes are known by their registered names only.
  PzRxClass* graphClass = pzrxFindPzRxClass(PzDbEvalGraph::className());
  PzRxClass* moveClass = pzrxFindPzRxClass(PzDbBlockMoveAction::className());
  PzSmartPtr<PzDbDictionary> dictionary =
      pzdbOpen<PzDbDictionary>(record->extensionDictionary(), PzDb::kForRead);
  PzSmartPtr<PzDbObject> graphObject =
      dictionary ? pzdbOpen<PzDbObject>(dictionary->getAt(pzdyn::kEnhancedBlockKey), PzDb::kForRead)
                 : nullptr;
  // isKindOf has to pass before the static_cast below, since the object was opened only as a
  // PzDbObject.
  if (!graphObject || !graphClass || !moveClass || !graphObject->isKindOf(graphClass))
    return Pzen::eNotRegistered;
  const auto* graph = static_cast<const PzDbEvalGraph*>(graphObject.get());
  PzArray<unsigned> nodeIds;
  if (graph->getAllNodes(nodeIds) != Pzen::eOk)
    return Pzen::eNotRegistered;
  PzArray<PzDbObjectId> moving;
  // With the six entities of widerDoor this takes indexes 3, 4 and 5: the lines at x = 90 and x =
  // 100 and the arc. It needs at least three ids.
  for (int i = newIds.length() - 3; i < newIds.length(); ++i)
    moving.append(newIds[i]);
  for (unsigned nodeId : nodeIds) {
    PzDbObject* node = nullptr;
    if (graph->getNode(nodeId, PzDb::kForWrite, node) != Pzen::eOk || !node)
      continue;
    // The answer is kept because the node is closed before it is used. Nodes of other classes are
    // closed too, and the search ends at the first move action.
    const bool isMove = node->isKindOf(moveClass);
    if (isMove)
      static_cast<PzDbBlockAction*>(node)->setSelectionSet(moving);
    (void)node->close();
    if (isMove)
      return Pzen::eOk;
  }
  return Pzen::eNotRegistered;
}

void printEdited(const PzDbObjectId& editedId, DynBlocksTools* tools) {
  PzSmartPtr<PzDbBlockReference> reference = pzdbOpen<PzDbBlockReference>(editedId, PzDb::kForRead);
  PzSmartPtr<PzDbBlockTableRecord> shown =
      reference ? pzdbOpen<PzDbBlockTableRecord>(reference->blockTableRecord(), PzDb::kForRead)
                : nullptr;
  std::printf("reference shows block %s\n", shown ? shown->getName().toUtf8().c_str() : "?");
  PzArray<PzDbDynBlockPropertyData> records;
  (void)tools->getBlockProperties(editedId, records, false);
  for (const PzDbDynBlockPropertyData& record : records) {
    double value = 0.0;
    if (record.propertyName == L"Width" &&
        tools->getPropertyValue(record).getValue(value) == Pzen::eOk)
      std::printf("  Width = %g\n", value);
  }
}

} // namespace

Pzen::ErrorStatus redefineDoorWider(const PzDbObjectId& definitionId, const PzDbObjectId& editedId,
                                    DynBlocksTools* tools) {
  // This status stands when the record does not open. The record pointer lives only within the if,
  // so it is gone before printEdited opens the reference.
  Pzen::ErrorStatus status = Pzen::eNoDatabase;
  if (PzSmartPtr<PzDbBlockTableRecord> record =
          pzdbOpen<PzDbBlockTableRecord>(definitionId, PzDb::kForWrite))
    status = pzdbRedefineBlock(record.get(), widerDoor(), selectMovingSide);
  std::printf("redefine DOOR with a wider frame: %s\n", Pzen::statusName(status));
  if (status == Pzen::eOk)
    printEdited(editedId, tools);
  return status;
}
