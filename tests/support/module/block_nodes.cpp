// The placed parameters of block_nodes.h.
#include "support/module/block_nodes.h"

void placeTwoPoints(PzDbBlock2PtParameter& parameter, const PzGePoint3d& base,
                    const PzGePoint3d& end) {
  // The three base points coincide, so the parameter starts with no change between its states. The
  // setters in the list must share one type, since `auto` deduces a single member pointer type.
  for (auto set :
       {&PzDbBlock2PtParameter::setDefinitionBasePoint, &PzDbBlock2PtParameter::setBasePoint,
        &PzDbBlock2PtParameter::setUpdatedBasePoint})
    (parameter.*set)(base);
  for (auto set : {&PzDbBlock2PtParameter::setDefinitionEndPoint,
                   &PzDbBlock2PtParameter::setEndPoint, &PzDbBlock2PtParameter::setUpdatedEndPoint})
    (parameter.*set)(end);
}

void placeOnePoint(PzDbBlock1PtParameter& parameter, const PzGePoint3d& at) {
  parameter.setDefinitionPoint(at);
  parameter.setPoint(at);
  parameter.setUpdatedPoint(at);
}

PzSmartPtr<PzDbBlockMoveAction> endPointMove(unsigned parameterId,
                                             const PzArray<PzDbObjectId>& selection) {
  auto move = pzMakeCounted<PzDbBlockMoveAction>();
  // connectRecord replaces only the node id and the source name; whatever else the record holds
  // stays as the action made it. Record 0 follows x and record 1 follows y.
  connectRecord(*move, 0, parameterId, L"EndXDelta");
  connectRecord(*move, 1, parameterId, L"EndYDelta");
  move->setSelectionSet(selection);
  return move;
}
