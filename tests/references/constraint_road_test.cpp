// Constraint parameters through the property-change road on real drawings:
// a block "GAP" holding the drawing fixture's line, a circle at the end of a
// constraint parameter drawn from the origin, and a move action that moves
// the circle by the parameter's end deltas; one reference of it, plain or
// at block scale 2. The reference lists no property of the parameter; the
// constrained distance or angle is read on the parameter's node in the
// reference's working graph and set through the road from that node, which
// moves the circle of a fresh anonymous copy. A redefinition of the block
// rebuilds the reference with the value it was given.
#include "actions/move_action.h"
#include "parameters/constraint_parameters.h"
#include "references/dyn_block_table_record.h"
#include "support/geometry_expect.h"
#include "support/made_by_factory.h"
#include "support/module/block_nodes.h"
#include "support/module/edited_reference.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

namespace {

using Parameter = PzSmartPtr<PzDbBlockConstraintParameter>;

template <class T> Parameter make() {
  return madeByFactory<T>();
}

struct RoadCase {
  const char* name;
  Parameter (*make)();
  PzGePoint3d end; // of the parameter from the origin, and the circle's center
  const wchar_t* connection;
  double before; // the value read before the edit, block units
  double value;  // the value set, block units
  PzGePoint3d moved;
  bool angular = false;
};

const RoadCase kCases[] = {
    {"linear",
     &make<PzDbBlockLinearConstraintParameter>,
     {10, 0, 0},
     L"UpdatedDistance",
     10,
     15,
     {15, 0, 0}},
    {"horizontal",
     &make<PzDbBlockHorizontalConstraintParameter>,
     {6, 8, 0},
     L"UpdatedDistance",
     6,
     9,
     {9, 8, 0}},
    {"vertical",
     &make<PzDbBlockVerticalConstraintParameter>,
     {6, 8, 0},
     L"UpdatedDistance",
     8,
     4,
     {6, 4, 0}},
    {"aligned",
     &make<PzDbBlockAlignedConstraintParameter>,
     {6, 8, 0},
     L"UpdatedDistance",
     10,
     15,
     {9, 12, 0}},
    {"diametric",
     &make<PzDbBlockDiametricConstraintParameter>,
     {10, 0, 0},
     L"UpdatedDistance",
     10,
     4,
     {4, 0, 0}},
    {"radial",
     &make<PzDbBlockRadialConstraintParameter>,
     {0, 10, 0},
     L"UpdatedDistance",
     10,
     2.5,
     {0, 2.5, 0}},
    {"angular",
     &make<PzDbBlockAngularConstraintParameter>,
     {10, 0, 0},
     L"UpdatedAngle",
     0,
     std::numbers::pi / 2,
     {0, 10, 0},
     true},
};

/// The reference's property carried by the connection `connection` of the
/// node `nodeId`: the road a host takes to a node that offers no property.
PzDbDynBlockReferenceProperty nodeProperty(const PzDbObjectId& referenceId, unsigned nodeId,
                                           const wchar_t* connection) {
  PzDbDynBlockReferencePropertyImpl impl;
  impl.blockReferenceId = referenceId;
  impl.nodeId = nodeId;
  impl.descriptor.connectionName = connection;
  impl.descriptor.propertyType = 40;
  return PzDbDynBlockReferenceProperty(impl);
}

class ConstraintRoad : public RegisteredModuleClasses {
protected:
  void build(const RoadCase& c, double blockScale) {
    block = std::make_unique<EditedReference>(L"GAP");
    circleId = block->addCircle(c.end);
    Parameter parameter = c.make();
    placeTwoPoints(*parameter, PzGePoint3d::kOrigin, c.end);
    parameter->setName(L"Gap");
    parameterId = block->addNode(parameter.get());
    auto move = endPointMove(parameterId, PzArray<PzDbObjectId>{circleId});
    moveId = block->addNode(move.get());
    block->addEdge(parameterId, moveId);
    block->placeReference(PzGePoint3d(50, 20, 0), PzGeScale3d(blockScale), 0.0);
  }

  /// The parameter's node in the reference's working graph.
  PzDbBlockConstraintParameter* node() {
    return block->node<PzDbBlockConstraintParameter>(parameterId);
  }

  /// The value the node answers for `connection` with the reference's
  /// block transform.
  double valueOf(const wchar_t* connection) {
    PzSmartPtr<PzResBuf> value = node()->getPropertyValue(connection, block->blockTransform());
    EXPECT_TRUE(value);
    return value ? value->getDouble() : -1.0;
  }

  /// Redefines the block with a new line and a new circle at `center`, the
  /// move action selecting the new circle, and updates its references.
  void redefine(const PzGePoint3d& center) {
    PzArray<PzSmartPtr<PzDbEntity>> entities;
    entities.append(pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(10, 0, 0)));
    entities.append(pzMakeCounted<PzDbCircle>(center, PzGeVector3d::kZAxis, 1.0));
    auto select = [&](PzDbBlockTableRecord*, const PzArray<PzDbObjectId>& ids) {
      circleId = ids[1];
      PzSmartPtr<PzDbEvalGraph> graph =
          block->drawing().graphOf(block->definitionId(), PzDb::kForWrite);
      PzSmartPtr<PzDbBlockAction> move(
          PzDbEvalGraphShadow(graph.get()).getNode(moveId, PzDb::kForWrite));
      move->setSelectionSet(PzArray<PzDbObjectId>{circleId});
      return Pzen::eOk;
    };
    auto record = pzdbSafeOpen<PzDbBlockTableRecord>(block->definitionId(), PzDb::kForWrite);
    ASSERT_EQ(pzdbRedefineBlock(record.get(), entities, select), Pzen::eOk);
    record = nullptr;
    ASSERT_EQ(PzDbDynBlockTableRecord(block->definitionId()).updateAnonymousBlocks(), Pzen::eOk);
  }

  std::unique_ptr<EditedReference> block;
  PzDbObjectId circleId;
  unsigned parameterId = 0;
  unsigned moveId = 0;
};

TEST_F(ConstraintRoad, ValueSetOnTheNodeMovesTheBlockAndSurvivesARedefinition) {
  for (const RoadCase& c : kCases) {
    for (double blockScale : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(c.name) + " at block scale " + std::to_string(blockScale));
      build(c, blockScale);
      // The angle is not scaled; distances cross in world units.
      const double world = c.angular ? 1.0 : blockScale;
      EXPECT_TRUE(referenceProperties(block->referenceId()).isEmpty());
      EXPECT_NEAR(valueOf(c.connection), c.before * world, 1e-12);

      ASSERT_EQ(nodeProperty(block->referenceId(), parameterId, c.connection)
                    .setValue(PzDbEvalVariant(c.value * world)),
                Pzen::eOk);
      EXPECT_NE(block->shownBlockId(), block->definitionId());
      expectNear(block->shownCircleCenters(), {c.moved});
      expectNear(node()->updatedEndPoint(), c.moved);
      expectNear(node()->endPoint(), c.moved); // committed
      // The angle is measured from the committed end point, so it reads 0
      // once the edit is committed.
      EXPECT_NEAR(valueOf(c.connection), c.angular ? 0.0 : c.value * world, 1e-12);
      expectNear(pzdbSafeOpen<PzDbCircle>(circleId, PzDb::kForRead)->center(), c.end);

      const PzDbObjectId shownBefore = block->shownBlockId();
      redefine(c.end);
      EXPECT_TRUE(shownBefore.isErased());
      EXPECT_NE(block->shownBlockId(), block->definitionId());
      expectNear(block->shownCircleCenters(), {c.moved});
      expectNear(node()->updatedEndPoint(), c.moved);
      if (!c.angular) {
        EXPECT_NEAR(valueOf(c.connection), c.value * world, 1e-12);
      }
      EXPECT_TRUE(referenceProperties(block->referenceId()).isEmpty());
    }
  }
}

TEST_F(ConstraintRoad, RefusedValuesLeaveTheReferenceOnItsBlock) {
  struct Case {
    const char* name;
    const RoadCase& block;
    PzDbEvalVariant value;
  };
  const Case cases[] = {
      {"a text distance", kCases[0], PzDbEvalVariant(L"far")},
      {"no distance", kCases[1], PzDbEvalVariant()},
      {"a negative distance", kCases[3], PzDbEvalVariant(-2.0)},
      {"a text angle", kCases[6], PzDbEvalVariant(L"square")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.block, 1.0);
    EXPECT_EQ(nodeProperty(block->referenceId(), parameterId, c.block.connection).setValue(c.value),
              Pzen::ePropertyNotApplied);
    EXPECT_EQ(block->shownBlockId(), block->definitionId());
    expectNear(node()->updatedEndPoint(), c.block.end);
  }
}

} // namespace
