// Dimensions and leaders that follow other entities: the measured points
// of an aligned dimension and a leader's vertex associated with stretch
// points of the lines of a block, followed when a line is written; the
// reactor links, targets refused, an erased target, the associations
// through every DWG filer kind, DXF (with the reader's refusals and a
// whole drawing another DXF reader audits), a deep clone of the block
// whose copies follow copies, and undo.
#include "block_test_support.h"
#include "pzdb/database.h"
#include "pzdb/deep_clone.h"
#include "pzdb/dimension.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_drawing.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/leader.h"
#include "support/geometry_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace blocktest;

using Ids = std::vector<PzDbObjectId>;
using Associations = PzDbPointAssociations;
using Points = std::vector<PzGePoint3d>;

// The list keeps its stored order and any repeats, so comparing it with an Ids value checks the
// order of linking and that nobody is linked twice, not just who is linked.
Ids reactorsOf(const PzDbObjectId& id) {
  PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead, true);
  EXPECT_TRUE(object);
  if (!object)
    return {};
  PzArray<PzDbObjectId> reactors = object->getPersistentReactors();
  return {reactors.begin(), reactors.end()};
}

// Takes the record straight from the impl object instead of asking point by point, so an
// unexpected extra entry shows up in a comparison. An object of any other type fails the test and
// gives an empty record.
Associations associationsOf(const PzDbObjectId& id) {
  PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead, true);
  if (auto* dimension = PzDbDimension::cast(object.get()))
    return implOf<PzDbDimensionImpl>(dimension)->associations;
  if (auto* leader = PzDbLeader::cast(object.get()))
    return implOf<PzDbLeaderImpl>(leader)->associations;
  ADD_FAILURE() << "neither a dimension nor a leader";
  return {};
}

// A block "FRAME" with the bottom (0,0)-(10,0) and the right side
// (10,0)-(10,5) of a rectangle, an aligned dimension between the lower
// corners (xLine1Point on the bottom's start, xLine2Point on the right
// side's start) and a leader (10,5)-(12,7)-(14,7) whose first vertex
// follows the right side's end. The dimension's picture is the block
// "DIMPICTURE".
struct FrameDrawing {
  // Each follower is appended to the block before its associations are set, because a follower
  // outside the drawing gets no reactor link on its target. The dimension is associated before the
  // leader, and the tests rely on that order when they expect the right side's reactors as
  // dimension, leader.
  FrameDrawing() {
    block = addBlock(db, L"FRAME");
    bottom = addLine(block, {0, 0, 0}, {10, 0, 0});
    right = addLine(block, {10, 0, 0}, {10, 5, 0});
    auto measured = pzMakeCounted<PzDbAlignedDimension>();
    measured->setXLine1Point({0, 0, 0});
    measured->setXLine2Point({10, 0, 0});
    // The dimension line point and the text both sit at x = 5, halfway between the measured
    // points. The expected positions after a move build on this: they shift with the midpoint.
    measured->setDimLinePoint({5, -2, 0});
    measured->setTextPosition({5, -1.5, 0});
    const PzDbObjectId picture = addBlock(db, L"DIMPICTURE");
    (void)addLine(picture, {0, -2, 0}, {10, -2, 0});
    measured->setDimBlockId(picture);
    dimension = appendEntity(block, measured.get());
    EXPECT_EQ(measured->setPointAssociation(0, bottom, 0), Pzen::eOk);
    // Stretch point 0 of a line is its start and 1 its end, so measured point 1 at (10,0)
    // coincides with the right side's start.
    EXPECT_EQ(measured->setPointAssociation(1, right, 0), Pzen::eOk);
    auto pointer = pzMakeCounted<PzDbLeader>();
    for (const PzGePoint3d& vertex : Points{{10, 5, 0}, {12, 7, 0}, {14, 7, 0}})
      pointer->appendVertex(vertex);
    leader = appendEntity(block, pointer.get());
    // Leader vertex 0 at (10,5) lies on the right side's end, stretch point 1. The right side thus
    // has two followers, one on each end.
    EXPECT_EQ(pointer->setPointAssociation(0, right, 1), Pzen::eOk);
  }

  PzDbDatabase db;
  // Only ids are kept, so the entities can be opened afresh in whatever mode a test needs.
  PzDbObjectId block, bottom, right, dimension, leader;
};

// Deriving from FrameDrawing gives each test its own drawing and lets case tables name an entity
// by a pointer to member, applied to the fixture or to another FrameDrawing.
class PointAssociation : public ::testing::Test, public FrameDrawing {};

// The record as the constructor leaves it: each entry is the follower's point, the target and the
// target's stretch point. The ids are parameters so that the same shape can be checked for a
// copied or reread drawing.
Associations dimensionAssociations(const PzDbObjectId& bottom, const PzDbObjectId& right) {
  return {{0, bottom, 0}, {1, right, 0}};
}

TEST_F(PointAssociation, FollowersAreReactorsOfTheirTargets) {
  EXPECT_EQ(reactorsOf(bottom), Ids{dimension});
  EXPECT_EQ(reactorsOf(right), (Ids{dimension, leader}));
  EXPECT_EQ(associationsOf(dimension), dimensionAssociations(bottom, right));
  EXPECT_EQ(associationsOf(leader), (Associations{{0, right, 1}}));

  // The dimension stays open for write to the end of the test while the targets' reactors are
  // read, so the links have to change in the calls themselves and not when the dimension is
  // closed.
  auto measured = pzdbOpen<PzDbAlignedDimension>(dimension, PzDb::kForWrite);
  EXPECT_TRUE(measured->isAssociative());
  PzDbObjectId target;
  int index = -1;
  ASSERT_EQ(measured->getPointAssociation(1, target, index), Pzen::eOk);
  EXPECT_EQ(target, right);
  EXPECT_EQ(index, 0);
  // An aligned dimension has four stretch points, but only its two measured points, 0 and 1, can
  // follow something.
  EXPECT_EQ(measured->getPointAssociation(2, target, index), Pzen::eIndexOutOfRange);

  // Point 1 follows the bottom's end instead: the right side keeps only the
  // leader, and the bottom is linked once.
  ASSERT_EQ(measured->setPointAssociation(1, bottom, 1), Pzen::eOk);
  EXPECT_EQ(reactorsOf(right), Ids{leader});
  // Points 0 and 1 both follow the bottom now, yet the dimension appears once among its reactors:
  // a link stands for the follower, not for a single association.
  EXPECT_EQ(reactorsOf(bottom), Ids{dimension});
  // Dropping one of two points that follow the bottom keeps the link.
  ASSERT_EQ(measured->removePointAssociation(0), Pzen::eOk);
  // A valid point without an association gives eKeyNotFound, which sets it apart from a point that
  // does not exist.
  EXPECT_EQ(measured->getPointAssociation(0, target, index), Pzen::eKeyNotFound);
  EXPECT_EQ(reactorsOf(bottom), Ids{dimension});
  ASSERT_EQ(measured->removePointAssociation(1), Pzen::eOk);
  // The link goes only with the last association to that target.
  EXPECT_EQ(reactorsOf(bottom), Ids{});
  EXPECT_FALSE(measured->isAssociative());
  // Removing an association that is already gone succeeds; only a point outside the range is an
  // error.
  EXPECT_EQ(measured->removePointAssociation(1), Pzen::eOk);
  EXPECT_EQ(measured->removePointAssociation(-1), Pzen::eIndexOutOfRange);
}

TEST_F(PointAssociation, AWrittenTargetMovesThePointsThatFollowIt) {
  struct Case {
    const char* name;
    // A pointer to member rather than an id, because each case builds a new drawing whose ids are
    // not known when the table is set up.
    PzDbObjectId FrameDrawing::*target;
    PzArray<int> moved; // the target's stretch points moved by `offset`
    PzGeVector3d offset;
    Points dimensionPoints; // xLine1, xLine2, dimension line point, text
    double measurement;
    Points leaderVertices;
  };
  // The dimension line point and the text move by half of what one measured point moves. With the
  // right side out by 5, the midpoint goes from 5 to 7.5. With the bottom's start down by 2, the
  // midpoint drops by 1, so -2 becomes -3 and -1.5 becomes -2.5, and the length is the root of 10²
  // + 2² = 104. Moving only the right side's end leaves the dimension alone, since it follows the
  // start.
  const Case cases[] = {
      {"the right side moved out",
       &FrameDrawing::right,
       {0, 1},
       {5, 0, 0},
       {{0, 0, 0}, {15, 0, 0}, {7.5, -2, 0}, {7.5, -1.5, 0}},
       15.0,
       {{15, 5, 0}, {12, 7, 0}, {14, 7, 0}}},
      {"the right side's end moved up",
       &FrameDrawing::right,
       {1},
       {0, 2, 0},
       {{0, 0, 0}, {10, 0, 0}, {5, -2, 0}, {5, -1.5, 0}},
       10.0,
       {{10, 7, 0}, {12, 7, 0}, {14, 7, 0}}},
      {"the bottom's start moved down",
       &FrameDrawing::bottom,
       {0},
       {0, -2, 0},
       {{0, -2, 0}, {10, 0, 0}, {5, -3, 0}, {5, -2.5, 0}},
       std::sqrt(104.0),
       {{10, 5, 0}, {12, 7, 0}, {14, 7, 0}}},
      {"the bottom's end, which nothing follows",
       &FrameDrawing::bottom,
       {1},
       {3, 0, 0},
       {{0, 0, 0}, {10, 0, 0}, {5, -2, 0}, {5, -1.5, 0}},
       10.0,
       {{10, 5, 0}, {12, 7, 0}, {14, 7, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new drawing for each case keeps the moves from adding up.
    FrameDrawing frame;
    // The opened line is a temporary that is released at the end of this statement, so its
    // followers have been updated before the checks below.
    ASSERT_EQ(pzdbOpen<PzDbLine>(frame.*c.target, PzDb::kForWrite)
                  ->moveStretchPointsAt(c.moved, c.offset),
              Pzen::eOk);
    auto measured = pzdbOpen<PzDbAlignedDimension>(frame.dimension, PzDb::kForRead);
    EXPECT_EQ(stretchPointsOf(*measured), c.dimensionPoints);
    EXPECT_DOUBLE_EQ(measured->measurement(), c.measurement);
    // Only vertex 0 is associated, so the other two vertices must stay put even when the first one
    // moves.
    EXPECT_EQ(stretchPointsOf(*pzdbOpen<PzDbLeader>(frame.leader, PzDb::kForRead)),
              c.leaderVertices);
  }
}

TEST_F(PointAssociation, AnErasedTargetLeavesThePointsWhereTheyAre) {
  {
    // The move and the erasure happen within one opening of the line. Followers are brought up to
    // date after the line is closed, by which time it is erased, so the move by 5 must not reach
    // them.
    auto line = pzdbOpen<PzDbLine>(right, PzDb::kForWrite);
    ASSERT_EQ(line->moveStretchPointsAt({0, 1}, {5, 0, 0}), Pzen::eOk);
    ASSERT_EQ(line->erase(), Pzen::eOk);
  }
  EXPECT_EQ(stretchPointsOf(*pzdbOpen<PzDbAlignedDimension>(dimension, PzDb::kForRead)),
            (Points{{0, 0, 0}, {10, 0, 0}, {5, -2, 0}, {5, -1.5, 0}}));
  EXPECT_EQ(stretchPointsOf(*pzdbOpen<PzDbLeader>(leader, PzDb::kForRead)),
            (Points{{10, 5, 0}, {12, 7, 0}, {14, 7, 0}}));
  // Erasing the target does not dissolve the association; the record still names the erased line.
  EXPECT_EQ(associationsOf(dimension), dimensionAssociations(bottom, right));
}

TEST_F(PointAssociation, TargetsThatCannotBeFollowedAreRefused) {
  const PzDbObjectId erased = addLine(block, {0, 0, 0}, {1, 0, 0});
  ASSERT_EQ(pzdbOpen<PzDbLine>(erased, PzDb::kForWrite)->erase(), Pzen::eOk);
  // Must outlive the loop, because the foreign id refers to a line in this database.
  PzDbDatabase other;
  const PzDbObjectId foreign = addLine(addBlock(other, L"OTHER"), {0, 0, 0}, {1, 0, 0});
  struct Case {
    const char* name;
    int point;
    PzDbObjectId target;
    int stretchPointIndex;
    Pzen::ErrorStatus status;
  };
  // Except for the out-of-range points, the cases aim at point 0, which already follows something
  // in both followers. A refused call therefore also has to leave the existing association in
  // place.
  const Case cases[] = {
      {"a point the follower does not have", 2, right, 0, Pzen::eIndexOutOfRange},
      {"a negative point", -1, right, 0, Pzen::eIndexOutOfRange},
      {"a null target", 0, PzDbObjectId(), 0, Pzen::eNullObjectId},
      {"a target that is not an entity", 0, db.namedObjectsDictionaryId(), 0,
       Pzen::eWrongObjectType},
      {"an erased target", 0, erased, 0, Pzen::eWasErased},
      {"an entity of another drawing", 0, foreign, 0, Pzen::eInvalidInput},
      {"a stretch point the line does not have", 0, right, 2, Pzen::eIndexOutOfRange},
      {"a negative stretch point", 0, right, -1, Pzen::eIndexOutOfRange},
  };
  // Taken before any attempt, so a link added or lost by a refused call shows up as a difference.
  const Ids rightReactors = reactorsOf(right);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The braces close both followers before their records are read back below.
      auto measured = pzdbOpen<PzDbAlignedDimension>(dimension, PzDb::kForWrite);
      EXPECT_EQ(measured->setPointAssociation(c.point, c.target, c.stretchPointIndex), c.status);
      auto pointer = pzdbOpen<PzDbLeader>(leader, PzDb::kForWrite);
      // Point 2 is beyond the dimension's two followable points but is a real vertex of the
      // three-vertex leader. The leader gets 3 instead, its first index out of range.
      EXPECT_EQ(
          pointer->setPointAssociation(c.point == 2 ? 3 : c.point, c.target, c.stretchPointIndex),
          c.status);
    }
    EXPECT_EQ(associationsOf(dimension), dimensionAssociations(bottom, right));
    EXPECT_EQ(associationsOf(leader), (Associations{{0, right, 1}}));
    EXPECT_EQ(reactorsOf(right), rightReactors);
  }
  // A follower cannot follow itself.
  EXPECT_EQ(pzdbOpen<PzDbAlignedDimension>(dimension, PzDb::kForWrite)
                ->setPointAssociation(0, dimension, 0),
            Pzen::eInvalidInput);
}

TEST_F(PointAssociation, AFollowerBuiltOutsideLinksOnceAssociatedAgainInTheDrawing) {
  auto pointer = pzMakeCounted<PzDbLeader>();
  pointer->appendVertex({0, 0, 0});
  // The association is accepted while the leader is in no drawing, but the bottom gains no
  // reactor, as the next check shows.
  ASSERT_EQ(pointer->setPointAssociation(0, bottom, 0), Pzen::eOk);
  EXPECT_EQ(reactorsOf(bottom), Ids{dimension});
  const PzDbObjectId added = appendEntity(block, pointer.get());
  // Repeating the same association is not skipped as a no-op: now that the leader is in the block,
  // the call makes the link, and makes it once.
  ASSERT_EQ(pointer->setPointAssociation(0, bottom, 0), Pzen::eOk);
  EXPECT_EQ(reactorsOf(bottom), (Ids{dimension, added}));
}

TEST_F(PointAssociation, ARemovedLeaderVertexTakesItsAssociationAlong) {
  auto pointer = pzdbOpen<PzDbLeader>(leader, PzDb::kForWrite);
  // The leader now follows two different lines, so the removal below can be seen to drop one link
  // without touching the other.
  ASSERT_EQ(pointer->setPointAssociation(2, bottom, 1), Pzen::eOk);
  EXPECT_EQ(reactorsOf(bottom), (Ids{dimension, leader}));
  ASSERT_EQ(pointer->removeLastVertex(), Pzen::eOk);
  // Read through the pointer at hand, as the leader is still open for write.
  EXPECT_EQ(implOf<PzDbLeaderImpl>(pointer.get())->associations, (Associations{{0, right, 1}}));
  EXPECT_EQ(reactorsOf(bottom), Ids{dimension});
  PzDbObjectId target;
  int index = 0;
  // Vertex 2 no longer exists, so asking for it is a range error; vertex 1 exists but was never
  // associated, hence the different status below.
  EXPECT_EQ(pointer->getPointAssociation(2, target, index), Pzen::eIndexOutOfRange);
  EXPECT_EQ(pointer->getPointAssociation(1, target, index), Pzen::eKeyNotFound);
}

// ---------------------------------------------------------------------------
// Filing

TEST_F(PointAssociation, AssociationsSurviveEveryDwgFilerKind) {
  // Counts through the filer kinds as consecutive values from kFileFiler to kWblockCloneFiler; a
  // kind numbered outside that range would not be tested here.
  for (int kind = PzDb::kFileFiler; kind <= PzDb::kWblockCloneFiler; ++kind) {
    SCOPED_TRACE(kind);
    const auto type = static_cast<PzDb::FilerType>(kind);
    for (const PzDbObjectId& id : {dimension, leader}) {
      PzSmartPtr<PzDbEntity> source = pzdbOpen<PzDbEntity>(id, PzDb::kForRead);
      PzDbMemoryDwgFiler out(type, &db);
      ASSERT_EQ(source->dwgOutFields(&out), Pzen::eOk);
      PzDbMemoryDwgFiler in = PzDbMemoryDwgFiler::fromBytes(out.bytes(), type, &db);
      // Starts from an empty object of the same class, so whatever matches the source afterwards
      // must have come from the filed bytes.
      PzSmartPtr<PzDbEntity> copy = PzDbEntity::cast(source->isA()->create().get());
      ASSERT_TRUE(copy);
      ASSERT_EQ(copy->dwgInFields(&in), Pzen::eOk);
      // Reading must use up exactly what was written; leftover data would mean that the two
      // directions disagree on the layout.
      EXPECT_TRUE(in.atEnd());
      EXPECT_EQ(stretchPointsOf(*copy), stretchPointsOf(*source));
      const Associations expected = associationsOf(id);
      // The copy is in no drawing and cannot be opened by id, so its record is taken from the impl
      // object directly.
      const Associations read = PzDbDimension::cast(copy.get())
                                    ? implOf<PzDbDimensionImpl>(copy.get())->associations
                                    : implOf<PzDbLeaderImpl>(copy.get())->associations;
      EXPECT_EQ(read, expected);
    }
  }
}

TEST_F(PointAssociation, DwgReadersRefuseAssociationsOfPointsThatDoNotExist) {
  struct Case {
    const char* name;
    PzDbObjectId FrameDrawing::*follower;
    Associations filed;
    Pzen::ErrorStatus status;
  };
  // The bad indexes are the first ones beyond the limit: 2 for a dimension, which has measured
  // points 0 and 1, and 3 for the leader with its vertices 0 to 2. A null target is no error; that
  // association is left out and reading goes on.
  const Case cases[] = {
      {"a dimension's dimension line point",
       &FrameDrawing::dimension,
       {{2, right, 0}},
       Pzen::eFilerError},
      {"one point twice",
       &FrameDrawing::dimension,
       {{1, right, 0}, {1, bottom, 0}},
       Pzen::eFilerError},
      {"a negative stretch point", &FrameDrawing::dimension, {{0, right, -1}}, Pzen::eFilerError},
      {"a vertex beyond the leader's", &FrameDrawing::leader, {{3, right, 0}}, Pzen::eFilerError},
      {"a null target is dropped", &FrameDrawing::leader, {{1, PzDbObjectId(), 0}}, Pzen::eOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> source = pzdbOpen<PzDbEntity>(this->*c.follower, PzDb::kForRead);
    PzSmartPtr<PzDbEntity> filed = PzDbEntity::cast(source->clone().get());
    // A reference, so that the assignment below changes the clone itself. Writing the record
    // directly goes around setPointAssociation, which would refuse these values, and so gets them
    // into the filed bytes.
    Associations& held = PzDbDimension::cast(filed.get())
                             ? implOf<PzDbDimensionImpl>(filed.get())->associations
                             : implOf<PzDbLeaderImpl>(filed.get())->associations;
    held = c.filed;
    PzDbMemoryDwgFiler out(PzDb::kFileFiler, &db);
    ASSERT_EQ(filed->dwgOutFields(&out), Pzen::eOk);
    // The reading object is a clone that already holds the source's associations. This makes it
    // visible whether a refused read leaves them untouched or a successful one replaces them.
    PzSmartPtr<PzDbEntity> copy = PzDbEntity::cast(source->clone().get());
    PzDbMemoryDwgFiler in = PzDbMemoryDwgFiler::fromBytes(out.bytes(), PzDb::kFileFiler, &db);
    EXPECT_EQ(copy->dwgInFields(&in), c.status);
    const Associations& read = PzDbDimension::cast(copy.get())
                                   ? implOf<PzDbDimensionImpl>(copy.get())->associations
                                   : implOf<PzDbLeaderImpl>(copy.get())->associations;
    // After a refusal the old record must still be there complete. In the one accepted case it
    // becomes empty, because the only association filed had a null target.
    EXPECT_EQ(read, c.status == Pzen::eOk ? Associations{} : associationsOf(this->*c.follower));
    EXPECT_EQ(stretchPointsOf(*copy), stretchPointsOf(*source));
  }
}

std::string dxfOf(const PzDbEntity& entity, PzDbDatabase& db) {
  PzDbAsciiDxfFiler writer(&db);
  EXPECT_EQ(entity.dxfOutFields(&writer), Pzen::eOk);
  return writer.text();
}

// Upper-case hexadecimal without leading zeros, the form in which a target's handle stands after
// group code 331.
std::string hexHandle(const PzDbObjectId& id) {
  return PzString::format(L"%llX", id.handle().value()).toUtf8();
}

TEST_F(PointAssociation, DxfFilesTheAssociationsInASectionOfTheirOwn) {
  const std::string text = dxfOf(*pzdbOpen<PzDbLeader>(leader, PzDb::kForRead), db);
  // Compares everything from the leader's marker to the end of the text, so the association
  // section must come last. It holds the count under 90, then for each association the point under
  // 91, the target's handle under 331 and the stretch point under 92: here one entry, vertex 0 on
  // stretch point 1.
  EXPECT_EQ(text.substr(text.find("100\nAcDbLeader")),
            "100\nAcDbLeader\n76\n3\n10\n10\n20\n5\n30\n0\n10\n12\n20\n7\n30\n0\n10\n14\n20\n7\n"
            "30\n0\n100\nPzDbPointAssociation\n90\n1\n91\n0\n331\n" +
                hexHandle(right) + "\n92\n1\n");
  for (const PzDbObjectId& id : {dimension, leader}) {
    PzSmartPtr<PzDbEntity> source = pzdbOpen<PzDbEntity>(id, PzDb::kForRead);
    PzDbAsciiDxfFiler reader(dxfOf(*source, db), &db);
    PzSmartPtr<PzDbEntity> copy = PzDbEntity::cast(source->isA()->create().get());
    ASSERT_EQ(copy->dxfInFields(&reader), Pzen::eOk);
    EXPECT_EQ(stretchPointsOf(*copy), stretchPointsOf(*source));
    const Associations read = PzDbDimension::cast(copy.get())
                                  ? implOf<PzDbDimensionImpl>(copy.get())->associations
                                  : implOf<PzDbLeaderImpl>(copy.get())->associations;
    EXPECT_EQ(read, associationsOf(id));
  }
  // Without associations nothing more is written.
  auto plain = pzMakeCounted<PzDbLeader>();
  // A leader with a vertex but no association must not even write an empty section with a count of
  // zero.
  plain->appendVertex({1, 2, 3});
  EXPECT_EQ(dxfOf(*plain, db).find("PzDbPointAssociation"), std::string::npos);
}

TEST_F(PointAssociation, DxfReaderInsistsOnTheAssociationSection) {
  // A leader with two vertices, so that associations of points 0 and 1 are valid and point 2 is
  // the first one refused. Each case supplies what follows the section marker.
  const std::string head = "100\nAcDbEntity\n8\n0\n100\nAcDbLeader\n76\n2\n10\n0\n20\n0\n30\n0\n"
                           "10\n1\n20\n1\n30\n0\n100\nPzDbPointAssociation\n";
  const std::string target = "331\n" + hexHandle(right) + "\n";
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    Associations read;
  };
  // The count is binding: two announced and one present is an error, not a short list. The order
  // 91, 331, 92 is required too. An unknown handle only drops its own association, and a group
  // after the last announced one, such as 95, is passed over.
  const Case cases[] = {
      {"two vertices followed",
       "90\n2\n91\n0\n" + target + "92\n0\n91\n1\n" + target + "92\n1\n",
       Pzen::eOk,
       {{0, right, 0}, {1, right, 1}}},
      {"a target the drawing does not know is dropped",
       "90\n1\n91\n0\n331\nFFFFF\n92\n0\n",
       Pzen::eOk,
       {}},
      {"items after the associations are skipped",
       "90\n1\n91\n1\n" + target + "92\n0\n95\n7\n",
       Pzen::eOk,
       {{1, right, 0}}},
      {"no count", "91\n0\n" + target + "92\n0\n", Pzen::eBadDxfData, {}},
      {"a negative count", "90\n-1\n", Pzen::eBadDxfData, {}},
      {"an association missing", "90\n2\n91\n0\n" + target + "92\n0\n", Pzen::eBadDxfData, {}},
      {"items out of order", "90\n1\n91\n0\n92\n0\n" + target, Pzen::eBadDxfData, {}},
      {"a vertex the leader does not have",
       "90\n1\n91\n2\n" + target + "92\n0\n",
       Pzen::eBadDxfData,
       {}},
      {"one vertex twice",
       "90\n2\n91\n0\n" + target + "92\n0\n91\n0\n" + target + "92\n1\n",
       Pzen::eBadDxfData,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = pzMakeCounted<PzDbLeader>();
    // One vertex before reading against two in the text: the vertex count afterwards tells whether
    // the data was taken over (2) or the leader was left as it was (1).
    read->appendVertex({5, 5, 5});
    PzDbAsciiDxfFiler reader(head + c.section, &db);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    EXPECT_EQ(implOf<PzDbLeaderImpl>(read.get())->associations, c.read);
    EXPECT_EQ(read->numVertices(), c.status == Pzen::eOk ? 2 : 1);
  }
}

// The drawing written as DXF: a reader of its own audits it clean, and the
// drawing read back follows as the one written did.
TEST_F(PointAssociation, DxfDrawingKeepsTheFollowersAndAPeerReaderAuditsItClean) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "pzdb_point_association.dxf";
  ASSERT_EQ(pzdbWriteDxfDrawing(&db, path.string()), Pzen::eOk);
  // The check script's path is a macro that has to be defined for the build. The script reports
  // through its exit status, and zero means the drawing passed with the listed entity types.
  const std::string command = std::string("/usr/bin/python3 ") + PZ_DXF_PEER_CHECK + " " +
                              path.string() + " --expect-entities LINE,DIMENSION,LEADER";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;

  std::unique_ptr<PzDbDatabase> opened;
  PzDbDxfProblem problem;
  ASSERT_EQ(pzdbReadDxfDrawing(path.string(), opened, &problem), Pzen::eOk)
      << problem.line << ": " << problem.message.toUtf8();
  // Ids belong to one database, but handles are kept through the DXF file, so an entity is found
  // again in the reread drawing by its old handle.
  auto idOf = [&](const PzDbObjectId& id) { return opened->getPzDbObjectId(id.handle()); };
  EXPECT_EQ(associationsOf(idOf(dimension)), dimensionAssociations(idOf(bottom), idOf(right)));
  // The links are back as well as the records, in the same order; without them the move below
  // would not reach the followers.
  EXPECT_EQ(reactorsOf(idOf(right)), (Ids{idOf(dimension), idOf(leader)}));
  ASSERT_EQ(pzdbOpen<PzDbLine>(idOf(right), PzDb::kForWrite)
                ->moveStretchPointsAt({0, 1}, PzGeVector3d(5, 0, 0)),
            Pzen::eOk);
  EXPECT_EQ(pzdbOpen<PzDbLeader>(idOf(leader), PzDb::kForRead)->numVertices(), 3);
  // The right side's end goes from (10,5) to (15,5) and takes vertex 0 along, while its start at
  // (15,0) stretches the measured length from 10 to 15.
  EXPECT_EQ(stretchPointsOf(*pzdbOpen<PzDbLeader>(idOf(leader), PzDb::kForRead))[0],
            PzGePoint3d(15, 5, 0));
  EXPECT_DOUBLE_EQ(pzdbOpen<PzDbAlignedDimension>(idOf(dimension), PzDb::kForRead)->measurement(),
                   15.0);
}

// ---------------------------------------------------------------------------
// Copies and undo

PzDbObjectId copyIn(const PzDbIdMapping& mapping, const PzDbObjectId& source) {
  // The pair goes in with the source as its key and a null value; compute looks up the key and
  // fills in the copy's id.
  PzDbIdPair pair(source, PzDbObjectId(), false);
  EXPECT_TRUE(mapping.compute(pair));
  return pair.value();
}

TEST_F(PointAssociation, CopiesOfTheBlockFollowCopies) {
  PzDbIdMapping mapping;
  // Only the block is named for cloning; its entities are copied as its contents, which is why
  // their copies can be looked up in the mapping.
  ASSERT_EQ(db.deepCloneObjects({block}, db.blockTableId(), mapping), Pzen::eOk);
  const PzDbObjectId rightCopy = copyIn(mapping, right);
  const PzDbObjectId dimensionCopy = copyIn(mapping, dimension);
  const PzDbObjectId leaderCopy = copyIn(mapping, leader);
  EXPECT_EQ(associationsOf(dimensionCopy),
            dimensionAssociations(copyIn(mapping, bottom), rightCopy));
  EXPECT_EQ(associationsOf(leaderCopy), (Associations{{0, rightCopy, 1}}));
  // The reactors must be translated along with the associations: an original left in this list
  // would tie the copy to the first block.
  EXPECT_EQ(reactorsOf(rightCopy), (Ids{dimensionCopy, leaderCopy}));

  ASSERT_EQ(pzdbOpen<PzDbLine>(rightCopy, PzDb::kForWrite)
                ->moveStretchPointsAt({0, 1}, PzGeVector3d(5, 0, 0)),
            Pzen::eOk);
  EXPECT_EQ(pzdbOpen<PzDbAlignedDimension>(dimensionCopy, PzDb::kForRead)->xLine2Point(),
            PzGePoint3d(15, 0, 0));
  // The original dimension keeps its point at x = 10 although the copy's moved to 15, so the two
  // blocks do not influence each other.
  EXPECT_EQ(pzdbOpen<PzDbAlignedDimension>(dimension, PzDb::kForRead)->xLine2Point(),
            PzGePoint3d(10, 0, 0));
  EXPECT_EQ(stretchPointsOf(*pzdbOpen<PzDbLeader>(leaderCopy, PzDb::kForRead))[0],
            PzGePoint3d(15, 5, 0));
}

TEST_F(PointAssociation, UndoGivesTheAssociationAndTheLinkBack) {
  db.setUndoRecording(true);
  // The mark is set after the drawing is built, so the undo below takes back just the removal.
  db.undoMark();
  ASSERT_EQ(pzdbOpen<PzDbAlignedDimension>(dimension, PzDb::kForWrite)->removePointAssociation(1),
            Pzen::eOk);
  EXPECT_EQ(reactorsOf(right), Ids{leader});
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(associationsOf(dimension), dimensionAssociations(bottom, right));
  // The dimension stands before the leader again, so undo restores the former list rather than
  // adding the link at the end.
  EXPECT_EQ(reactorsOf(right), (Ids{dimension, leader}));
  // And the point follows again.
  ASSERT_EQ(
      pzdbOpen<PzDbLine>(right, PzDb::kForWrite)->moveStretchPointsAt({0}, PzGeVector3d(1, 0, 0)),
      Pzen::eOk);
  // Only the right side's start moved, by 1, so the second measured point goes from 10 to 11. This
  // shows that the restored link works and is not merely listed.
  EXPECT_EQ(pzdbOpen<PzDbAlignedDimension>(dimension, PzDb::kForRead)->xLine2Point(),
            PzGePoint3d(11, 0, 0));
}

} // namespace
