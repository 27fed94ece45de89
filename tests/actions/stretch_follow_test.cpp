// Dimensions and leaders that follow a stretched entity, on a real drawing:
// the stretch block with an associative linear dimension between the
// rectangle's lower corners and a leader pointing at the right side's top,
// stretched through the reference's property. The anonymous copy's
// dimension measures the stretched bottom and the leader points at the
// moved corner, while the block's plain dimension, which follows nothing,
// is moved whole.
#include "actions/stretch_action.h"

#include "pzdb/block_table.h"
#include "pzdb/leader.h"
#include "references/dyn_block_reference.h"
#include "references/reference_property.h"
#include "support/geometry_expect.h"
#include "support/module/registered_classes.h"
#include "support/module/stretch_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Points = std::vector<PzGePoint3d>;

// The stretch block with two followers added to the definition: `measured`
// from (0,0) (the bottom's start) to (10,0) (the right side's start), its
// dimension line through (5,-3) and its text at (5,-2.5); `pointer` from
// (10,5) (the right side's end) to (12,7) and (14,7).
class StretchFollow : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    block = std::make_unique<StretchBlock>();
    auto dimension = pzMakeCounted<PzDbAlignedDimension>();
    dimension->setXLine1Point({0, 0, 0});
    dimension->setXLine2Point({10, 0, 0});
    dimension->setDimLinePoint({5, -3, 0});
    dimension->setTextPosition({5, -2.5, 0});
    measured = add(dimension.get());
    ASSERT_EQ(dimension->setPointAssociation(0, block->bottom, 0), Pzen::eOk);
    ASSERT_EQ(dimension->setPointAssociation(1, block->right, 0), Pzen::eOk);
    dimension = nullptr;
    auto leader = pzMakeCounted<PzDbLeader>();
    for (const PzGePoint3d& vertex : Points{{10, 5, 0}, {12, 7, 0}, {14, 7, 0}})
      leader->appendVertex(vertex);
    pointer = add(leader.get());
    ASSERT_EQ(leader->setPointAssociation(0, block->right, 1), Pzen::eOk);
    leader = nullptr;

    PzSmartPtr<PzDbBlockStretchAction> action = block->openAction();
    action->setSelectionSet({block->bottom, block->right, block->top, block->strip, block->hatch,
                             block->circle, block->dimension, measured, pointer});
    action->setEntitySelection({{block->bottom, {1}},
                                {block->right, {0, 1}},
                                {block->top, {0}},
                                {block->strip, {1, 2}},
                                {measured, {1, 2, 3}}});
    action->setStretchFrame({{8, -4}, {12, -4}, {12, 9}, {8, 9}});
  }

  PzDbObjectId add(PzDbEntity* entity) {
    PzDbObjectId id;
    EXPECT_EQ(pzdbSafeOpen<PzDbBlockTableRecord>(block->definitionId(), PzDb::kForWrite)
                  ->appendPzDbEntity(id, entity),
              Pzen::eOk);
    return id;
  }

  std::unique_ptr<StretchBlock> block;
  PzDbObjectId measured, pointer;
};

TEST_F(StretchFollow, ThroughTheReferencesPropertyTheFollowersTakeTheStretchedCorners) {
  PzArray<PzDbDynBlockReferenceProperty> properties;
  PzDbDynBlockReference(block->referenceId()).getBlockProperties(properties);
  ASSERT_FALSE(properties.isEmpty());
  ASSERT_EQ(properties[0].setValue(PzDbEvalVariant(15.0)), Pzen::eOk);
  auto reference = pzdbSafeOpen<PzDbBlockReference>(block->referenceId(), PzDb::kForRead);
  PzDbBlockRepresentationContext* context = pzdyn::representationContextFor(reference.get());
  ASSERT_TRUE(context);

  struct Case {
    const char* name;
    PzDbObjectId id;
    Points points; // the copy's stretch points
    double measurement;
  };
  const Case cases[] = {
      // xLine1Point, xLine2Point, dimension line point, text: the second
      // corner taken, the line and the text half as far. Listed in the
      // entity selection too, it is not stretched there.
      {"the associative dimension follows the corners",
       measured,
       {{0, 0, 0}, {15, 0, 0}, {7.5, -3, 0}, {7.5, -2.5, 0}},
       15.0},
      {"the plain dimension is moved whole",
       block->dimension,
       {{5, -1, 0}, {15, -1, 0}, {10, -2, 0}, {5, 0, 0}},
       10.0},
      {"the leader's head follows the right side's end",
       pointer,
       {{15, 5, 0}, {12, 7, 0}, {14, 7, 0}},
       0.0},
      {"the right side", block->right, {{15, 0, 0}, {15, 5, 0}}, 0.0},
      {"the bottom", block->bottom, {{0, 0, 0}, {15, 0, 0}}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> copy = StretchBlock::copyOf(context, c.id);
    ASSERT_TRUE(copy);
    EXPECT_EQ(stretchPointsOf(*copy), c.points);
    if (const PzDbDimension* dimension = PzDbDimension::cast(copy.get())) {
      EXPECT_DOUBLE_EQ(dimension->measurement(), c.measurement);
    }
  }
  // The copies follow copies; the definition stays as it was.
  PzSmartPtr<PzDbEntity> copy = StretchBlock::copyOf(context, measured);
  const PzDbDimension* copied = PzDbDimension::cast(copy.get());
  ASSERT_TRUE(copied);
  PzDbObjectId target;
  int index = -1;
  ASSERT_EQ(copied->getPointAssociation(1, target, index), Pzen::eOk);
  EXPECT_EQ(target, StretchBlock::copyOf(context, block->right)->objectId());
  EXPECT_EQ(stretchPointsOf(*pzdbSafeOpen<PzDbEntity>(measured, PzDb::kForRead)),
            (Points{{0, 0, 0}, {10, 0, 0}, {5, -3, 0}, {5, -2.5, 0}}));
}

// Without its associations the dimension is no reactor of a stretched
// entity: listed in the entity selection it is stretched there, and the
// leader in the plain selection is moved whole.
TEST_F(StretchFollow, FollowersThatFollowNothingAreStretchedOrMoved) {
  {
    auto dimension = pzdbSafeOpen<PzDbAlignedDimension>(measured, PzDb::kForWrite);
    ASSERT_EQ(dimension->removePointAssociation(0), Pzen::eOk);
    ASSERT_EQ(dimension->removePointAssociation(1), Pzen::eOk);
    ASSERT_EQ(pzdbSafeOpen<PzDbLeader>(pointer, PzDb::kForWrite)->removePointAssociation(0),
              Pzen::eOk);
  }
  PzDbBlockRepresentationContext* context = block->freshContext();
  ASSERT_TRUE(block->setDistance(context, 15.0));
  EXPECT_EQ(stretchPointsOf(*StretchBlock::copyOf(context, measured)),
            (Points{{0, 0, 0}, {15, 0, 0}, {10, -3, 0}, {10, -2.5, 0}}));
  EXPECT_EQ(stretchPointsOf(*StretchBlock::copyOf(context, pointer)),
            (Points{{15, 5, 0}, {17, 7, 0}, {19, 7, 0}}));
}

} // namespace
