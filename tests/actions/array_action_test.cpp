// The array action on a real drawing: a reference of a block whose XY or
// linear parameter drives an array action selecting a circle, edited
// through its representation context. The copies fill the parameter's
// extent in the reference's anonymous block, carry the array tag after
// their own xdata, and are replaced, not added to, by the next edit.
#include "actions/array_action.h"

#include "parameters/linear_parameter.h"
#include "parameters/xy_parameter.h"
#include "pzdb/services.h"
#include "support/geometry_expect.h"
#include "support/module/block_nodes.h"
#include "support/module/edited_reference.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

const PzGePoint3d kCircle(1, 1, 0);

/// A parameter of class P from the origin to `end`.
template <class P> PzSmartPtr<P> fromOrigin(const PzGePoint3d& end) {
  return twoPointParameter<P>(PzGePoint3d::kOrigin, end);
}

class ArrayAction : public RegisteredModuleClasses {
protected:
  /// A block whose `parameter` (from the origin) drives an array action of
  /// the given spacings selecting one circle.
  void build(PzDbBlock2PtParameter* parameter, double columnOffset, double rowOffset) {
    block = std::make_unique<EditedReference>(L"Fence");
    circleId = block->addCircle(kCircle);
    parameterId = block->addNode(parameter);
    auto action = pzMakeCounted<PzDbBlockArrayAction>();
    action->setColumnOffset(columnOffset);
    action->setRowOffset(rowOffset);
    action->setSelectionSet(PzArray<PzDbObjectId>{circleId});
    actionId = block->addNode(action.get());
    // A record that reads the parameter makes its properties writable.
    connectRecord(*action, 3, parameterId, L"UpdatedEnd");
    block->addEdge(parameterId, actionId);
  }

  /// An edit that puts the parameter's updated end point at `end`.
  bool stretchTo(const PzGePoint3d& end) {
    return block->edit(actionId, [&] {
      block->node<PzDbBlock2PtParameter>(parameterId)->setUpdatedEndPoint(end);
      return true;
    });
  }

  /// The circles of the shown block less the original, relative to it.
  std::vector<PzGeVector3d> copyOffsets() const {
    std::vector<PzGeVector3d> offsets;
    for (const PzGePoint3d& center : block->shownCircleCenters())
      offsets.push_back(center - kCircle);
    if (!offsets.empty())
      offsets.erase(offsets.begin());
    return offsets;
  }

  std::unique_ptr<EditedReference> block;
  PzDbObjectId circleId;
  unsigned parameterId = 0;
  unsigned actionId = 0;
};

void expectOffsets(const std::vector<PzGeVector3d>& actual,
                   const std::vector<PzGeVector3d>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i)
    expectNear(actual[i], expected[i]);
}

TEST_F(ArrayAction, CopiesFillTheExtentInOrder) {
  struct Case {
    const char* name;
    bool xy;
    PzGePoint3d end;
    double columnOffset;
    double rowOffset;
    std::vector<PzGeVector3d> offsets;
  };
  const Case cases[] = {
      {"3 x 2 cells",
       true,
       {30, 20, 0},
       10,
       10,
       {{0, 10, 0}, {10, 0, 0}, {10, 10, 0}, {20, 0, 0}, {20, 10, 0}}},
      {"zero rows", true, {30, 0, 0}, 10, 10, {}},
      {"rows short of one", true, {30, 9.9, 0}, 10, 10, {}},
      {"negative X", true, {-20, 10, 0}, 10, 10, {{-10, 0, 0}}},
      {"spacing 0 fills one cell", true, {30, 20, 0}, 0, 10, {{0, 10, 0}}},
      {"along a line of 25", false, {25, 0, 0}, 10, 0, {{10, 0, 0}}},
      {"along a line just short of 30",
       false,
       {29.99999999999, 0, 0},
       10,
       0,
       {{10, 0, 0}, {20, 0, 0}}},
      {"along a diagonal", false, {0, 20, 0}, 10, 0, {{0, 10, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbBlock2PtParameter> parameter;
    if (c.xy)
      parameter = fromOrigin<PzDbBlockXYParameter>({10, 10, 0});
    else
      parameter = fromOrigin<PzDbBlockLinearParameter>({10, 0, 0});
    build(parameter.get(), c.columnOffset, c.rowOffset);
    ASSERT_TRUE(stretchTo(c.end));
    expectOffsets(copyOffsets(), c.offsets);
    // The definition's own circle stays where it is.
    PzSmartPtr<PzDbCircle> original = pzdbSafeOpen<PzDbCircle>(circleId, PzDb::kForRead);
    expectNear(original->center(), kCircle);
  }
}

TEST_F(ArrayAction, CopiesAreReplacedByTheNextEdit) {
  build(fromOrigin<PzDbBlockXYParameter>({10, 10, 0}).get(), 10, 10);
  // The line and the circle of the block, then the copies.
  const struct {
    PzGePoint3d end;
    std::size_t entities;
  } edits[] = {{{30, 20, 0}, 7}, {{20, 10, 0}, 3}, {{30, 20, 0}, 7}, {{10, 10, 0}, 2}};
  for (const auto& step : edits) {
    ASSERT_TRUE(stretchTo(step.end));
    EXPECT_EQ(block->shownEntities().size(), step.entities);
  }
}

TEST_F(ArrayAction, ThroughTheReferencesPropertyCopiesAreReplaced) {
  auto line = fromOrigin<PzDbBlockLinearParameter>({10, 0, 0});
  line->setDistanceName(L"Length");
  build(line.get(), 10, 0);
  auto length = [&] { return block->property(L"Length"); };
  ASSERT_EQ(length().setValue(PzDbEvalVariant(30.0)), Pzen::eOk);
  expectOffsets(copyOffsets(), {{10, 0, 0}, {20, 0, 0}});
  ASSERT_EQ(length().setValue(PzDbEvalVariant(20.0)), Pzen::eOk);
  expectOffsets(copyOffsets(), {{10, 0, 0}});
  EXPECT_EQ(block->shownEntities().size(), 3u);
}

TEST_F(ArrayAction, CopiesCarryTheTagAfterTheirOwnXDataAndTheOriginalNone) {
  build(fromOrigin<PzDbBlockXYParameter>({10, 10, 0}).get(), 10, 10);
  ASSERT_TRUE(stretchTo({20, 10, 0}));
  std::vector<PzSmartPtr<PzDbEntity>> shown = block->shownEntities();
  ASSERT_EQ(shown.size(), 3u);
  auto applications = [](const PzDbEntity* entity) {
    std::vector<PzString> names;
    for (PzSmartPtr<PzResBuf> item = PzDbObjectUtilities::readXData(entity, PzString()); item;
         item = item->next())
      if (item->restype() == 1001)
        names.push_back(item->getString());
    return names;
  };
  EXPECT_EQ(applications(shown[1].get()), std::vector<PzString>{L"AcDbBlockRepETag"});
  EXPECT_EQ(applications(shown[2].get()),
            (std::vector<PzString>{L"AcDbBlockRepETag", L"AcDbBlockArrayActionTag"}));
  PzSmartPtr<PzResBuf> tag = shown[2]->xData(L"AcDbBlockArrayActionTag");
  ASSERT_TRUE(tag && tag->nextRb());
  EXPECT_EQ(tag->nextRb()->restype(), 1070);
  EXPECT_EQ(tag->nextRb()->getInt16(), 1);
}

TEST_F(ArrayAction, TheSelectionFollowsTheBasePoint) {
  build(fromOrigin<PzDbBlockXYParameter>({10, 10, 0}).get(), 10, 10);
  ASSERT_TRUE(block->edit(actionId, [&] {
    auto* parameter = block->node<PzDbBlock2PtParameter>(parameterId);
    parameter->setUpdatedBasePoint({5, 0, 0});
    parameter->setUpdatedEndPoint({25, 10, 0});
    return true;
  }));
  expectNear(block->shownCircleCenters(), {{6, 1, 0}, {16, 1, 0}});
}

TEST_F(ArrayAction, WithoutADrivingParameterNothingIsCopied) {
  build(fromOrigin<PzDbBlockXYParameter>({10, 10, 0}).get(), 10, 10);
  auto other = pzMakeCounted<PzDbBlockArrayAction>();
  const unsigned otherId = block->addNode(other.get());
  block->addEdge(actionId, otherId);
  // An action leads to it, no parameter: nothing is copied.
  ASSERT_TRUE(block->edit(otherId, [] { return true; }));
  EXPECT_EQ(block->shownEntities().size(), 2u);
}

TEST_F(ArrayAction, OffsetsAreStoredAsAbsoluteValuesAndFiledAsRead) {
  auto action = pzMakeCounted<PzDbBlockArrayAction>();
  action->setRowOffset(-5);
  action->setColumnOffset(-2.5);
  EXPECT_EQ(action->rowOffset(), 5.0);
  EXPECT_EQ(action->columnOffset(), 2.5);
  EXPECT_FALSE(implOf<PzDbBlockArrayActionImpl>(action.get())->historyRequired());
}

TEST(ArrayCopyCount, RoundsWithinTheToleranceAndTruncatesOtherwise) {
  struct Case {
    const char* name;
    double length;
    double spacing;
    std::optional<int> count;
  };
  const Case cases[] = {
      {"whole", 30, 10, 3},
      {"just short", 29.9999999999999, 10, 3},
      {"short", 29, 10, 2},
      {"nothing", 0, 10, 0},
      {"negative spacing", 30, -10, 3},
      {"spacing 0", 30, 0, 1},
      {"spacing not a number", 30, std::numeric_limits<double>::quiet_NaN(), 1},
      {"beyond an int", 1e12, 1e-3, std::nullopt},
      {"infinite", std::numeric_limits<double>::infinity(), 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pzdyn::arrayCopyCount(c.length, c.spacing), c.count);
  }
}

} // namespace
