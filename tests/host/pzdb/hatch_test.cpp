// Hatches: the link of an associative hatch to its boundary entities (the
// hatch among each boundary's persistent reactors, the ids per loop),
// boundaries refused, the ids through the drawing-file filer and DXF, loops
// on worked coordinates under transforms, stretch points and moves, and the
// loop structure the DXF reader insists on.
#include "pzdb/curves.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/hatch.h"
#include "support/geometry_expect.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

// Exercises hatches from two sides. The fixture's tests tie a hatch to entities of one drawing and
// read the tie back both from the entity's reactor list and from the hatch's own id lists; the
// later tests take hatches that belong to no drawing through geometry and DXF text. A link needs
// an order of calls: the hatch goes into the drawing, association is turned on, and then a loop is
// appended with its boundary ids. Two shared outlines, a rectangle of four vertices and a triangle
// of three, serve as loop 0 and loop 1 in the tests with two loops.
constexpr double kPi = std::numbers::pi;
// Absolute tolerance for coordinates that have been computed, such as those of a rotation by kPi /
// 2, whose cosine is not exactly zero in floating point. Tests that only add binary fractions
// compare exactly instead.
constexpr double kTol = 1e-12;

using Ids = std::vector<PzDbObjectId>;

Ids idsOf(const PzArray<PzDbObjectId>& ids) {
  return {ids.begin(), ids.end()};
}

// The first vertex is not repeated at the end. Vertices 1 and 2 are the right-hand side, the one
// the stretching cases below move from x = 2 to x = 3.
const PzArray<PzGePoint2d> kSquare{{0.0, 0.0}, {2.0, 0.0}, {2.0, 1.0}, {0.0, 1.0}};
// Lies inside the rectangle. Its coordinates are exact binary fractions, so moved vertices can be
// compared without a tolerance.
const PzArray<PzGePoint2d> kTriangle{{0.5, 0.25}, {1.0, 0.25}, {0.75, 0.75}};

// A drawing with a circle and a line to bound hatches with, and a hatch in
// it, open for write for the test.
class HatchAssociativity : public ::testing::Test {
protected:
  // The circle and the line are held only by the temporaries handed to add, so they are closed
  // again by the time a test starts and can be opened by id. The hatch stays open because m_hatch
  // keeps its pointer.
  void SetUp() override {
    m_circleId = add(pzMakeCounted<PzDbCircle>());
    m_lineId = add(pzMakeCounted<PzDbLine>());
    m_hatch = pzMakeCounted<PzDbHatch>();
    ASSERT_EQ(m_db.addPzDbObject(m_hatchId, m_hatch.get()), Pzen::eOk);
  }
  PzDbObjectId add(PzSmartPtr<PzDbObject> object) {
    PzDbObjectId id;
    // A fatal ASSERT needs a function returning void, so helpers that return a value record
    // failures with EXPECT and carry on.
    EXPECT_EQ(m_db.addPzDbObject(id, object.get()), Pzen::eOk);
    return id;
  }

  Ids reactorsOf(const PzDbObjectId& id) {
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead, true);
    EXPECT_TRUE(object);
    // A failed open has already failed the test on the line above; the empty list only avoids
    // dereferencing a null pointer.
    return object ? idsOf(object->getPersistentReactors()) : Ids();
  }

  Ids assocIds(const PzDbHatch& hatch) {
    PzArray<PzDbObjectId> ids;
    EXPECT_EQ(hatch.getAssocObjIds(ids), Pzen::eOk);
    return idsOf(ids);
  }

  PzDbDatabase m_db;
  PzDbObjectId m_circleId, m_lineId, m_hatchId;
  // Declared after m_db, so it is destroyed first: the hatch is let go before the drawing it
  // belongs to goes away.
  PzSmartPtr<PzDbHatch> m_hatch;
};

TEST_F(HatchAssociativity, AssociativeHatchIsAReactorOfEachBoundary) {
  ASSERT_EQ(m_hatch->setAssociative(true), Pzen::eOk);
  ASSERT_EQ(m_hatch->appendLoop(kSquare, {m_circleId, m_lineId}), Pzen::eOk);
  EXPECT_EQ(reactorsOf(m_circleId), Ids{m_hatchId});
  EXPECT_EQ(reactorsOf(m_lineId), Ids{m_hatchId});

  PzArray<PzDbObjectId> loopIds;
  ASSERT_EQ(m_hatch->getAssocObjIdsAt(0, loopIds), Pzen::eOk);
  EXPECT_EQ(idsOf(loopIds), (Ids{m_circleId, m_lineId}));
  // The hatch has one loop, so index 1 is the first one out of range.
  EXPECT_EQ(m_hatch->getAssocObjIdsAt(1, loopIds), Pzen::eIndexOutOfRange);

  // A second loop naming the line again links nothing twice.
  ASSERT_EQ(m_hatch->appendLoop(kTriangle, {m_lineId}), Pzen::eOk);
  EXPECT_EQ(reactorsOf(m_lineId), Ids{m_hatchId});
  // The ids of all loops are joined in loop order and a repeated id is kept once: {circle, line}
  // followed by {line} gives {circle, line}.
  EXPECT_EQ(assocIds(*m_hatch), (Ids{m_circleId, m_lineId}));
}

// The line is named by both loops and the circle by loop 0 alone, so removing loop 0 must take the
// hatch off the circle and leave it on the line. The triangle then moves down to index 0, which is
// why index 1 is out of range at the end.
TEST_F(HatchAssociativity, RemovingALoopUnlinksOnlyBoundariesNoOtherLoopNames) {
  ASSERT_EQ(m_hatch->setAssociative(true), Pzen::eOk);
  ASSERT_EQ(m_hatch->appendLoop(kSquare, {m_circleId, m_lineId}), Pzen::eOk);
  ASSERT_EQ(m_hatch->appendLoop(kTriangle, {m_lineId}), Pzen::eOk);
  ASSERT_EQ(m_hatch->removeLoopAt(0), Pzen::eOk);
  EXPECT_EQ(reactorsOf(m_circleId), Ids{});
  EXPECT_EQ(reactorsOf(m_lineId), Ids{m_hatchId});
  EXPECT_EQ(assocIds(*m_hatch), Ids{m_lineId});
  EXPECT_EQ(m_hatch->removeLoopAt(1), Pzen::eIndexOutOfRange);
}

TEST_F(HatchAssociativity, TurningAssociationOffUnlinksAndDropsTheIds) {
  ASSERT_EQ(m_hatch->setAssociative(true), Pzen::eOk);
  ASSERT_EQ(m_hatch->appendLoop(kSquare, {m_circleId, m_lineId}), Pzen::eOk);
  ASSERT_EQ(m_hatch->setAssociative(false), Pzen::eOk);
  EXPECT_FALSE(m_hatch->isAssociative());
  EXPECT_EQ(reactorsOf(m_circleId), Ids{});
  EXPECT_EQ(reactorsOf(m_lineId), Ids{});
  EXPECT_EQ(assocIds(*m_hatch), Ids{});
  // Only the ids go; the loop's outline stays in the hatch.
  EXPECT_EQ(m_hatch->numLoops(), 1);
}

TEST_F(HatchAssociativity, HatchBuiltOutsideLinksOnceAssociationIsSetInTheDrawing) {
  auto hatch = pzMakeCounted<PzDbHatch>();
  ASSERT_EQ(hatch->setAssociative(true), Pzen::eOk);
  ASSERT_EQ(hatch->appendLoop(kSquare, {m_circleId}), Pzen::eOk);
  // The ids are accepted here, but a hatch outside a drawing has no object id that could be put
  // among the circle's reactors.
  EXPECT_EQ(reactorsOf(m_circleId), Ids{});
  PzDbObjectId hatchId;
  ASSERT_EQ(m_db.addPzDbObject(hatchId, hatch.get()), Pzen::eOk);
  // The flag is already true, yet the call is still needed in this sequence: setting it again
  // inside the drawing is the step after which the link is expected. The test does not check the
  // reactors between adding the hatch and this call.
  ASSERT_EQ(hatch->setAssociative(true), Pzen::eOk);
  EXPECT_EQ(reactorsOf(m_circleId), Ids{hatchId});
}

// A boundary entity that is written and closed tells the hatch, whose loop
// then takes the outline its boundaries trace when they chain into one.
TEST_F(HatchAssociativity, LoopsFollowTheirBoundariesWhenTheyTraceAClosedOutline) {
  auto line = [](PzGePoint3d from, PzGePoint3d to) { return pzMakeCounted<PzDbLine>(from, to); };
  auto rectangle = [] {
    auto polyline = pzMakeCounted<PzDbPolyline>();
    for (const PzGePoint2d& corner : kSquare)
      EXPECT_EQ(polyline->addVertexAt(polyline->numVerts(), corner), Pzen::eOk);
    polyline->setClosed(true);
    return polyline;
  };
  const PzArray<PzGePoint2d> stretched{{0.0, 0.0}, {3.0, 0.0}, {3.0, 1.0}, {0.0, 1.0}};
  struct Case {
    const char* name;
    std::vector<PzSmartPtr<PzDbEntity>> boundaries;
    // The boundaries written, one after the other, each with its stretch
    // points moved by (1, 0).
    std::vector<std::pair<int, PzArray<int>>> moves;
    // The loop expected after every move has been made, not after each one.
    PzArray<PzGePoint2d> loop;
  };
  Case cases[] = {
      {"a closed polyline", {rectangle()}, {{0, {1, 2}}}, stretched},
      {"four lines, one reversed",
       {line({0, 0, 0}, {2, 0, 0}), line({2, 1, 0}, {2, 0, 0}), line({2, 1, 0}, {0, 1, 0}),
        line({0, 1, 0}, {0, 0, 0})},
       {{0, {1}}, {1, {0, 1}}, {2, {0}}},
       stretched},
      {"lines that break apart",
       {line({0, 0, 0}, {2, 0, 0}), line({2, 0, 0}, {2, 1, 0}), line({2, 1, 0}, {0, 1, 0})},
       {{1, {1}}},
       kSquare},
      {"a circle among the boundaries",
       {line({0, 0, 0}, {2, 0, 0}),
        pzMakeCounted<PzDbCircle>(PzGePoint3d(1, 1, 0), PzGeVector3d::kZAxis, 1.0)},
       {{0, {1}}},
       kSquare},
  };
  // Not const, because the pointers held by the case are dropped once the boundaries are in the
  // drawing.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzArray<PzDbObjectId> ids;
    for (const PzSmartPtr<PzDbEntity>& boundary : c.boundaries)
      ids.append(add(boundary));
    c.boundaries.clear(); // closed: a write then tells the reactors
    auto hatch = pzMakeCounted<PzDbHatch>();
    PzDbObjectId hatchId;
    ASSERT_EQ(m_db.addPzDbObject(hatchId, hatch.get()), Pzen::eOk);
    ASSERT_EQ(hatch->setAssociative(true), Pzen::eOk);
    ASSERT_EQ(hatch->appendLoop(kSquare, ids), Pzen::eOk);
    // Lets go of the hatch as well, so that it is not still held from here when it is opened for
    // read by id below.
    hatch = nullptr;
    for (const auto& [moved, points] : c.moves) {
      // The pointer lives for one pass of the loop, so each boundary is closed, and its write
      // reported, before the next one is opened.
      auto boundary = pzdbSafeOpen<PzDbEntity>(ids[moved], PzDb::kForWrite);
      ASSERT_EQ(boundary->moveStretchPointsAt(points, PzGeVector3d(1, 0, 0)), Pzen::eOk);
    }
    PzArray<PzGePoint2d> loop;
    ASSERT_EQ(pzdbSafeOpen<PzDbHatch>(hatchId, PzDb::kForRead)->getLoopAt(0, loop), Pzen::eOk);
    ASSERT_EQ(loop.length(), c.loop.length());
    for (int i = 0; i < loop.length(); ++i)
      expectNear(loop[i], c.loop[i], kTol);
  }
}

// Only a write tells the reactors: opening a boundary for write and
// reading it leaves a loop that does not match its boundary as it is.
TEST_F(HatchAssociativity, ABoundaryClosedUnwrittenTellsNoReactor) {
  auto polyline = pzMakeCounted<PzDbPolyline>();
  for (const PzGePoint2d& corner : kSquare)
    ASSERT_EQ(polyline->addVertexAt(polyline->numVerts(), corner), Pzen::eOk);
  polyline->setClosed(true);
  const PzDbObjectId polylineId = add(polyline);
  polyline = nullptr;
  ASSERT_EQ(m_hatch->setAssociative(true), Pzen::eOk);
  ASSERT_EQ(m_hatch->appendLoop(kSquare, {polylineId}), Pzen::eOk);
  {
    // This first open and close happens while the loop and the polyline still agree; the one that
    // counts comes after the loop has been altered.
    auto opened = pzdbSafeOpen<PzDbPolyline>(polylineId, PzDb::kForWrite);
    EXPECT_EQ(opened->numVerts(), 4);
  }
  // Written straight into the implementation object, so the loop differs from its boundary without
  // the boundary being touched. Three vertices against the polyline's four make a retraced loop
  // show up in the length alone.
  implOf<PzDbHatchImpl>(m_hatch.get())->loops[0].vertices = {{5, 5}, {6, 5}, {6, 6}};
  {
    auto opened = pzdbSafeOpen<PzDbPolyline>(polylineId, PzDb::kForWrite);
    EXPECT_EQ(opened->numVerts(), 4);
  }
  PzArray<PzGePoint2d> loop;
  ASSERT_EQ(m_hatch->getLoopAt(0, loop), Pzen::eOk);
  EXPECT_EQ(loop.length(), 3);
}

// Each case names the good circle first and the bad id second. A refusal must therefore be
// complete: no loop is added, and the circle, which could have been linked by itself, gains no
// reactor.
TEST_F(HatchAssociativity, BoundariesThatDoNotLinkAreRefused) {
  PzDbObjectId erasedId = add(pzMakeCounted<PzDbLine>());
  {
    PzSmartPtr<PzDbObject> erased = PzDbObjectIdImpl::openObject(erasedId, PzDb::kForWrite);
    ASSERT_EQ(erased->erase(), Pzen::eOk);
  }
  // Gives an id that is not null and names a live line, so that belonging to another drawing is
  // the sole reason for refusal.
  PzDbDatabase other;
  PzDbObjectId otherId;
  {
    auto line = pzMakeCounted<PzDbLine>();
    ASSERT_EQ(other.addPzDbObject(otherId, line.get()), Pzen::eOk);
  }
  struct Case {
    const char* name;
    bool associative;
    PzDbObjectId id;
    Pzen::ErrorStatus status;
  };
  const Case cases[] = {
      {"ids on a hatch that is not associative", false, m_lineId, Pzen::eInvalidInput},
      {"null id", true, PzDbObjectId(), Pzen::eNullObjectId},
      {"not an entity", true, m_db.namedObjectsDictionaryId(), Pzen::eWrongObjectType},
      {"erased entity", true, erasedId, Pzen::eWasErased},
      {"the hatch itself", true, m_hatchId, Pzen::eInvalidInput},
      {"an entity of another drawing", true, otherId, Pzen::eInvalidInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each case, since the first one needs association off and the others need it on.
    ASSERT_EQ(m_hatch->setAssociative(c.associative), Pzen::eOk);
    EXPECT_EQ(m_hatch->appendLoop(kSquare, {m_circleId, c.id}), c.status);
    EXPECT_EQ(m_hatch->numLoops(), 0);
    EXPECT_EQ(reactorsOf(m_circleId), Ids{});
  }
}

TEST_F(HatchAssociativity, BoundaryIdsSurviveTheDrawingFileFilerAndDxf) {
  ASSERT_EQ(m_hatch->setAssociative(true), Pzen::eOk);
  ASSERT_EQ(m_hatch->appendLoop(kSquare, {m_circleId}), Pzen::eOk);
  ASSERT_EQ(m_hatch->appendLoop(kTriangle, {m_lineId}), Pzen::eOk);

  PzDbMemoryDwgFiler filer(PzDb::kFileFiler, &m_db);
  ASSERT_EQ(m_hatch->dwgOutFields(&filer), Pzen::eOk);
  // The same filer is read back, so it has to return to the start of what was just written.
  filer.rewind();
  auto fromDwg = pzMakeCounted<PzDbHatch>();
  ASSERT_EQ(fromDwg->dwgInFields(&filer), Pzen::eOk);
  EXPECT_TRUE(fromDwg->isAssociative());
  EXPECT_EQ(assocIds(*fromDwg), (Ids{m_circleId, m_lineId}));

  PzDbAsciiDxfFiler writer(&m_db);
  ASSERT_EQ(m_hatch->dxfOutFields(&writer), Pzen::eOk);
  PzDbAsciiDxfFiler reader(writer.text(), &m_db);
  auto fromDxf = pzMakeCounted<PzDbHatch>();
  ASSERT_EQ(fromDxf->dxfInFields(&reader), Pzen::eOk);
  EXPECT_EQ(assocIds(*fromDxf), (Ids{m_circleId, m_lineId}));

  // Ids on a hatch that says it is not associative are bad data.
  std::string text = writer.text();
  // Swaps the five characters of the first such item for five others. The boundary ids stay in the
  // text, and the associative flag alone now contradicts them.
  text.replace(text.find("71\n1\n"), 5, "71\n0\n");
  PzDbAsciiDxfFiler badReader(text, &m_db);
  auto refused = pzMakeCounted<PzDbHatch>();
  EXPECT_EQ(refused->dxfInFields(&badReader), Pzen::eBadDxfData);
  EXPECT_EQ(refused->numLoops(), 0);
}

// ---------------------------------------------------------------------------
// Geometry

PzSmartPtr<PzDbHatch> twoLoopHatch() {
  auto hatch = pzMakeCounted<PzDbHatch>();
  EXPECT_EQ(hatch->appendLoop(kSquare), Pzen::eOk);
  EXPECT_EQ(hatch->appendLoop(kTriangle), Pzen::eOk);
  return hatch;
}

TEST(Hatch, StretchPointsAreTheLoopVerticesLoopAfterLoop) {
  auto hatch = twoLoopHatch();
  hatch->setElevation(2.0);
  EXPECT_EQ(stretchPointsOf(*hatch), (std::vector<PzGePoint3d>{{0.0, 0.0, 2.0},
                                                               {2.0, 0.0, 2.0},
                                                               {2.0, 1.0, 2.0},
                                                               {0.0, 1.0, 2.0},
                                                               {0.5, 0.25, 2.0},
                                                               {1.0, 0.25, 2.0},
                                                               {0.75, 0.75, 2.0}}));
}

// Index 1 is the rectangle's (2, 0), which becomes (3, 0.5); index 4 is the triangle's first
// vertex (0.5, 0.25), which becomes (1.5, 0.75). Index 7 is one past the last of the seven points
// and is ignored without an error. The offset's z of 3 is dropped, so the elevation stays 0.
TEST(Hatch, MovingVerticesMovesExactlyTheListedOnesInThePlane) {
  auto hatch = twoLoopHatch();
  ASSERT_EQ(hatch->moveStretchPointsAt({1, 4, 7}, {1.0, 0.5, 3.0}), Pzen::eOk);
  PzArray<PzGePoint2d> square, triangle;
  ASSERT_EQ(hatch->getLoopAt(0, square), Pzen::eOk);
  ASSERT_EQ(hatch->getLoopAt(1, triangle), Pzen::eOk);
  EXPECT_EQ(square, (PzArray<PzGePoint2d>{{0.0, 0.0}, {3.0, 0.5}, {2.0, 1.0}, {0.0, 1.0}}));
  EXPECT_EQ(triangle, (PzArray<PzGePoint2d>{{1.5, 0.75}, {1.0, 0.25}, {0.75, 0.75}}));
  EXPECT_EQ(hatch->elevation(), 0.0);
  EXPECT_EQ(hatch->getLoopAt(2, square), Pzen::eIndexOutOfRange);
}

TEST(Hatch, TransformMapsTheLoopsIntoTheImagePlane) {
  struct Case {
    const char* name;
    PzGeMatrix3d matrix;
    PzGeVector3d normal;
    std::vector<PzGePoint3d> square; // the first loop's vertices as world points
  };
  // Expected points are world coordinates, so no case depends on the axes chosen within the
  // hatch's plane. In the quarter turn, (2, 0) lies (1, 0) from the centre, which turns to (0, 1)
  // and gives (1, 1). Scale -1 reverses the normal, while the mirror in x = 0 leaves it alone;
  // scale 0 collapses the loop to one point but keeps the normal.
  const Case cases[] = {
      {"translation",
       PzGeMatrix3d::translation({1.0, 1.0, 1.0}),
       PzGeVector3d::kZAxis,
       {{1.0, 1.0, 1.0}, {3.0, 1.0, 1.0}, {3.0, 2.0, 1.0}, {1.0, 2.0, 1.0}}},
      {"quarter turn about (1,0,0)",
       PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kZAxis, PzGePoint3d(1.0, 0.0, 0.0)),
       PzGeVector3d::kZAxis,
       {{1.0, -1.0, 0.0}, {1.0, 1.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, -1.0, 0.0}}},
      {"scale 3",
       PzGeMatrix3d::scaling(3.0),
       PzGeVector3d::kZAxis,
       {{0.0, 0.0, 0.0}, {6.0, 0.0, 0.0}, {6.0, 3.0, 0.0}, {0.0, 3.0, 0.0}}},
      {"scale 0 about (1,1,1)",
       PzGeMatrix3d::scaling(0.0, PzGePoint3d(1.0, 1.0, 1.0)),
       PzGeVector3d::kZAxis,
       {{1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}}},
      {"scale -1",
       PzGeMatrix3d::scaling(-1.0),
       {0.0, 0.0, -1.0},
       {{0.0, 0.0, 0.0}, {-2.0, 0.0, 0.0}, {-2.0, -1.0, 0.0}, {0.0, -1.0, 0.0}}},
      {"mirror in x = 0",
       PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kXAxis)),
       PzGeVector3d::kZAxis,
       {{0.0, 0.0, 0.0}, {-2.0, 0.0, 0.0}, {-2.0, 1.0, 0.0}, {0.0, 1.0, 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hatch = twoLoopHatch();
    ASSERT_EQ(hatch->transformBy(c.matrix), Pzen::eOk);
    EXPECT_NEAR(hatch->normal().x, c.normal.x, kTol);
    EXPECT_NEAR(hatch->normal().y, c.normal.y, kTol);
    EXPECT_NEAR(hatch->normal().z, c.normal.z, kTol);
    std::vector<PzGePoint3d> points = stretchPointsOf(*hatch);
    // Keeps the rectangle's four points and drops the triangle's three.
    points.resize(4);
    expectNear(points, c.square);
  }
  // A scale that differs between axes is refused, and the comparison with a newly built hatch
  // shows that the refused call changed nothing.
  auto hatch = twoLoopHatch();
  EXPECT_EQ(hatch->transformBy(PzGeMatrix3d::scaling(PzGeScale3d(1.0, 2.0, 1.0))),
            Pzen::eInvalidInput);
  EXPECT_EQ(stretchPointsOf(*hatch), stretchPointsOf(*twoLoopHatch()));
}

// A new hatch already carries the name SOLID, so it has a valid name before any is set.
TEST(Hatch, PatternNameMustNotBeEmpty) {
  auto hatch = pzMakeCounted<PzDbHatch>();
  EXPECT_EQ(hatch->patternName(), L"SOLID");
  EXPECT_EQ(hatch->setPatternName(L""), Pzen::eInvalidInput);
  EXPECT_EQ(hatch->setPatternName(L"ANSI31"), Pzen::eOk);
  EXPECT_EQ(hatch->patternName(), L"ANSI31");
}

// ---------------------------------------------------------------------------
// DXF

TEST(HatchDxf, SectionListsEachLoopAfterItsCounts) {
  auto hatch = pzMakeCounted<PzDbHatch>();
  ASSERT_EQ(hatch->appendLoop({{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}}), Pzen::eOk);
  PzDbAsciiDxfFiler writer;
  ASSERT_EQ(hatch->dxfOutFields(&writer), Pzen::eOk);
  const std::string& text = writer.text();
  // Compares from the subclass marker to the end of the text, so an extra, missing or reordered
  // item fails. Code 91 gives the loop count, 93 the three vertices that follow as 10/20 pairs,
  // and 97 the number of boundary ids, here zero.
  EXPECT_EQ(text.substr(text.find("100\nAcDbHatch")),
            "100\nAcDbHatch\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n2\nSOLID\n70\n1\n"
            "71\n0\n91\n1\n92\n2\n72\n0\n73\n1\n93\n3\n10\n0\n20\n0\n10\n1\n20\n0\n10\n0\n"
            "20\n1\n97\n0\n75\n0\n76\n1\n98\n0\n");
}

// Codes 93 and 97 are required in each loop, while 92, 72 and 73 may be left out. Code 75 is
// skipped after the last loop but refused between a vertex count and its vertices. A count of zero
// vertices is accepted and still makes a loop.
TEST(HatchDxf, ReaderInsistsOnTheLoopStructure) {
  const std::string head = "100\nAcDbEntity\n8\n0\n100\nAcDbHatch\n2\nSOLID\n";
  struct Case {
    const char* name;
    std::string loops;
    Pzen::ErrorStatus status;
    // Zero for every refused text, even when a complete loop came before the error: with a count
    // of 2 and one whole loop present, that loop is not kept.
    int numLoops;
  };
  const Case cases[] = {
      {"no loops", "", Pzen::eOk, 0},
      {"one loop", "91\n1\n93\n1\n10\n1\n20\n2\n97\n0\n", Pzen::eOk, 1},
      {"one loop with its kind and flags",
       "91\n1\n92\n2\n72\n0\n73\n1\n93\n1\n10\n1\n20\n2\n97\n0\n", Pzen::eOk, 1},
      {"items after the loops are skipped", "91\n1\n93\n0\n97\n0\n75\n1\n", Pzen::eOk, 1},
      {"vertex count missing", "91\n1\n10\n1\n20\n2\n97\n0\n", Pzen::eBadDxfData, 0},
      {"a vertex missing", "91\n1\n93\n2\n10\n1\n20\n2\n97\n0\n", Pzen::eBadDxfData, 0},
      {"boundary count missing", "91\n1\n93\n0\n", Pzen::eBadDxfData, 0},
      {"another item inside a loop", "91\n1\n93\n1\n75\n0\n10\n1\n20\n2\n97\n0\n",
       Pzen::eBadDxfData, 0},
      {"a loop missing", "91\n2\n93\n0\n97\n0\n", Pzen::eBadDxfData, 0},
      {"negative loop count", "91\n-1\n", Pzen::eBadDxfData, 0},
      {"negative vertex count", "91\n1\n93\n-3\n", Pzen::eBadDxfData, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hatch = pzMakeCounted<PzDbHatch>();
    // No drawing is needed, because none of these texts names a boundary id.
    PzDbAsciiDxfFiler reader(head + c.loops, nullptr);
    EXPECT_EQ(hatch->dxfInFields(&reader), c.status);
    EXPECT_EQ(hatch->numLoops(), c.numLoops);
  }
}

} // namespace
