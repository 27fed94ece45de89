// Curve entities on worked coordinates: lines, circles, arcs and
// lightweight polylines under translation, rotation about a point, uniform
// scaling by 2, 0 and -1 and mirroring; their stretch points and moves; the
// items their DXF writers put out and the data their readers refuse.
#include "pzdb/curves.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/geometry_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Angles in these tests are in radians; degrees appear only in the DXF text of an arc, where π/2
// is written as 90.
constexpr double kPi = std::numbers::pi;
// Bound for the scalar comparisons (radius, elevation, bulge, widths) after steps that can round.
// Where the arithmetic is exact, the tests compare with EXPECT_EQ instead.
constexpr double kTol = 1e-12;

// Writes the fields of `object` into an in-memory text filer and returns what it collected. A
// failed write is recorded with EXPECT, so the caller still gets the text and its own comparison
// shows how far the writer came.
std::string dxfText(const PzDbObject& object) {
  PzDbAsciiDxfFiler filer;
  EXPECT_EQ(object.dxfOutFields(&filer), Pzen::eOk);
  return filer.text();
}

// The text after the entity part (from the first class marker on).
std::string classSections(const PzDbObject& object) {
  const std::string text = dxfText(object);
  // The search starts one character past the start of the entity marker, so it skips that marker's
  // own "100" and stops at the next one. If there is no further marker, the position is npos and
  // substr throws std::out_of_range, which fails the test instead of returning an empty section.
  const std::size_t entityEnd = text.find("100\n", text.find("100\nAcDbEntity") + 1);
  return text.substr(entityEnd);
}

// Put in front of the text by readDxf, so a test spells out only the sections of the class it is
// about. It holds the entity marker and the layer name "0".
const std::string kEntityPart = "100\nAcDbEntity\n8\n0\n";

// Reads `sections` into an existing entity and returns the reader's status unchecked, since many
// callers expect a refusal. The entity keeps its earlier state going in, which lets a test see
// what a refused read leaves behind.
Pzen::ErrorStatus readDxf(PzDbEntity& entity, const std::string& sections) {
  PzDbAsciiDxfFiler reader(kEntityPart + sections, nullptr);
  return entity.dxfInFields(&reader);
}

const PzGeMatrix3d kTranslation = PzGeMatrix3d::translation({10.0, -5.0, 1.0});
// Takes (x, y) to (2 - y, x) and leaves z alone: (1,2) goes to (0,1) and (4,6) to (-4,4).
const PzGeMatrix3d kQuarterTurnAboutZ =
    PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kZAxis, PzGePoint3d(1.0, 1.0, 0.0));
// Takes (x, y, z) to (2x - 1, 2y, 2z), since the fixed point is (1,0,0): (4,6,3) goes to (7,12,6).
const PzGeMatrix3d kDouble = PzGeMatrix3d::scaling(2.0, PzGePoint3d(1.0, 0.0, 0.0));
// Singular: every point lands on (5,5,5). Circles and arcs must accept it and end with radius 0.
const PzGeMatrix3d kCollapse = PzGeMatrix3d::scaling(0.0, PzGePoint3d(5.0, 5.0, 5.0));
// Has a negative determinant, as the mirror does, but also turns the Z axis round. With kMirrorX
// it separates the two ways a planar curve can change its sense: kNegate gives a new normal,
// kMirrorX keeps the normal and reverses the run within the plane.
const PzGeMatrix3d kNegate = PzGeMatrix3d::scaling(-1.0);
const PzGeMatrix3d kMirrorX =
    PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kXAxis));

// ---------------------------------------------------------------------------
// Line

TEST(Line, TransformMapsBothPoints) {
  struct Case {
    const char* name;
    PzGeMatrix3d matrix;
    PzGePoint3d start, end;
  };
  // A line stays a line under an affine map, so unlike the circle and arc tables this one also has
  // a non-uniform scale: factors (2, 1, 0.5) take (4,6,3) to (8,6,1.5).
  const Case cases[] = {
      {"translation", kTranslation, {11.0, -3.0, 4.0}, {14.0, 1.0, 4.0}},
      {"quarter turn about (1,1,0)", kQuarterTurnAboutZ, {0.0, 1.0, 3.0}, {-4.0, 4.0, 3.0}},
      {"scale 2 about (1,0,0)", kDouble, {1.0, 4.0, 6.0}, {7.0, 12.0, 6.0}},
      {"scale 0 about (5,5,5)", kCollapse, {5.0, 5.0, 5.0}, {5.0, 5.0, 5.0}},
      {"scale -1", kNegate, {-1.0, -2.0, -3.0}, {-4.0, -6.0, -3.0}},
      {"mirror in x = 0", kMirrorX, {-1.0, 2.0, 3.0}, {-4.0, 6.0, 3.0}},
      {"non-uniform scale",
       PzGeMatrix3d::scaling(PzGeScale3d(2.0, 1.0, 0.5)),
       {2.0, 2.0, 1.5},
       {8.0, 6.0, 1.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto line = pzMakeCounted<PzDbLine>(PzGePoint3d(1.0, 2.0, 3.0), PzGePoint3d(4.0, 6.0, 3.0));
    ASSERT_EQ(line->transformBy(c.matrix), Pzen::eOk);
    expectNear(line->startPoint(), c.start);
    expectNear(line->endPoint(), c.end);
  }
}

TEST(Line, StretchPointsAreStartThenEndAndMoveAlone) {
  struct Case {
    const char* name;
    PzArray<int> indices;
    PzGePoint3d start, end;
  };
  // The offset is always (0,1,0). An index says whether a point moves, not how often, so {1, 1}
  // takes the end from y = 6 to 7 and not to 8. Indexes that name no point are skipped and the
  // call still returns eOk.
  const Case cases[] = {
      {"start", {0}, {1.0, 3.0, 3.0}, {4.0, 6.0, 3.0}},
      {"end", {1}, {1.0, 2.0, 3.0}, {4.0, 7.0, 3.0}},
      {"both", {1, 0}, {1.0, 3.0, 3.0}, {4.0, 7.0, 3.0}},
      {"end listed twice moves once", {1, 1}, {1.0, 2.0, 3.0}, {4.0, 7.0, 3.0}},
      {"outside the list", {2, -1}, {1.0, 2.0, 3.0}, {4.0, 6.0, 3.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto line = pzMakeCounted<PzDbLine>(PzGePoint3d(1.0, 2.0, 3.0), PzGePoint3d(4.0, 6.0, 3.0));
    EXPECT_EQ(stretchPointsOf(*line), (std::vector<PzGePoint3d>{{1.0, 2.0, 3.0}, {4.0, 6.0, 3.0}}));
    ASSERT_EQ(line->moveStretchPointsAt(c.indices, {0.0, 1.0, 0.0}), Pzen::eOk);
    EXPECT_EQ(line->startPoint(), c.start);
    EXPECT_EQ(line->endPoint(), c.end);
  }
}

TEST(Line, DxfSection) {
  auto line = pzMakeCounted<PzDbLine>(PzGePoint3d(1.0, 2.0, 3.0), PzGePoint3d(4.0, 6.5, 3.0));
  // The start goes out before the end, and numbers are written in their shortest form, 1 and 6.5
  // without trailing zeros. The comparison is of the whole text, so a change in number format or
  // order fails here.
  EXPECT_EQ(classSections(*line), "100\nAcDbLine\n10\n1\n20\n2\n30\n3\n11\n4\n21\n6.5\n31\n3\n");
}

// ---------------------------------------------------------------------------
// Circle

TEST(Circle, TransformMapsTheCenterAndScalesTheRadius) {
  struct Case {
    const char* name;
    PzGeMatrix3d matrix;
    PzGePoint3d center;
    double radius;
    PzGeVector3d normal;
  };
  // The radius scales by the size of the factor, so -1 leaves it at 2 and not -2. The normal
  // follows the image of the Z direction: it turns to -Z under the scale by -1 and stays under the
  // mirror in x = 0. Scale 0 gives that direction no image, and the old normal is kept.
  const Case cases[] = {
      {"translation", kTranslation, {11.0, -3.0, 1.0}, 2.0, PzGeVector3d::kZAxis},
      {"quarter turn about (1,1,0)",
       kQuarterTurnAboutZ,
       {0.0, 1.0, 0.0},
       2.0,
       PzGeVector3d::kZAxis},
      {"quarter turn about the X axis",
       PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kXAxis),
       {1.0, 0.0, 2.0},
       2.0,
       {0.0, -1.0, 0.0}},
      {"scale 2 about (1,0,0)", kDouble, {1.0, 4.0, 0.0}, 4.0, PzGeVector3d::kZAxis},
      {"scale 0 about (5,5,5)", kCollapse, {5.0, 5.0, 5.0}, 0.0, PzGeVector3d::kZAxis},
      {"scale -1", kNegate, {-1.0, -2.0, 0.0}, 2.0, {0.0, 0.0, -1.0}},
      {"mirror in x = 0", kMirrorX, {-1.0, 2.0, 0.0}, 2.0, PzGeVector3d::kZAxis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto circle = pzMakeCounted<PzDbCircle>(PzGePoint3d(1.0, 2.0, 0.0), PzGeVector3d::kZAxis, 2.0);
    ASSERT_EQ(circle->transformBy(c.matrix), Pzen::eOk);
    expectNear(circle->center(), c.center);
    EXPECT_NEAR(circle->radius(), c.radius, kTol);
    expectNear(circle->normal(), c.normal);
  }
}

TEST(Circle, MovingTheCenterMovesTheCircle) {
  auto circle = pzMakeCounted<PzDbCircle>(PzGePoint3d(1.0, 2.0, 0.0), PzGeVector3d::kZAxis, 2.0);
  EXPECT_EQ(stretchPointsOf(*circle), (std::vector<PzGePoint3d>{{1.0, 2.0, 0.0}}));
  // A circle has one stretch point, so index 1 names nothing and the center must stay. Index 0
  // then applies the whole offset, including its part along the normal; an arc's ends, in
  // contrast, drop that part.
  ASSERT_EQ(circle->moveStretchPointsAt({1}, {5.0, 0.0, 0.0}), Pzen::eOk);
  EXPECT_EQ(circle->center(), PzGePoint3d(1.0, 2.0, 0.0));
  ASSERT_EQ(circle->moveStretchPointsAt({0}, {5.0, 0.0, 1.0}), Pzen::eOk);
  EXPECT_EQ(circle->center(), PzGePoint3d(6.0, 2.0, 1.0));
  EXPECT_EQ(circle->radius(), 2.0);
}

TEST(Circle, RefusesANegativeRadiusAndAZeroNormal) {
  auto circle = pzMakeCounted<PzDbCircle>();
  EXPECT_EQ(circle->setRadius(-1.0), Pzen::eInvalidInput);
  // NaN compares false with everything, so a check written only as `radius < 0` would let it
  // through.
  EXPECT_EQ(circle->setRadius(std::nan("")), Pzen::eInvalidInput);
  EXPECT_EQ(circle->setNormal({}), Pzen::eInvalidInput);
  // The default radius is 0, and the two refused values must not have replaced it.
  EXPECT_EQ(circle->radius(), 0.0);
  // Normals are stored at unit length: (0,0,4) reads back as the Z axis. This is why a zero vector
  // has to be refused, as it has no direction to normalize.
  EXPECT_EQ(circle->setNormal({0.0, 0.0, 4.0}), Pzen::eOk);
  EXPECT_EQ(circle->normal(), PzGeVector3d::kZAxis);
  // The constructor has no status to return, so it reports the same bad radius by throwing.
  EXPECT_THROW(PzDbCircle(PzGePoint3d::kOrigin, PzGeVector3d::kZAxis, -2.0), PzError);

  EXPECT_EQ(readDxf(*circle, "100\nAcDbCircle\n40\n-1\n"), Pzen::eBadDxfData);
  EXPECT_EQ(readDxf(*circle, "100\nAcDbCircle\n210\n0\n220\n0\n230\n0\n"), Pzen::eBadDxfData);
  // The reader applies the same rules as the setters, with eBadDxfData as its status for bad
  // values, and it normalizes (0,0,2) too.
  EXPECT_EQ(readDxf(*circle, "100\nAcDbCircle\n40\n3\n210\n0\n220\n0\n230\n2\n"), Pzen::eOk);
  EXPECT_EQ(circle->radius(), 3.0);
  EXPECT_EQ(circle->normal(), PzGeVector3d::kZAxis);
}

// ---------------------------------------------------------------------------
// Arc

// The arc of the worked cases: center (0,0,0), radius 1, from 0 to π/2.
PzSmartPtr<PzDbArc> quarterArc() {
  return pzMakeCounted<PzDbArc>(PzGePoint3d::kOrigin, PzGeVector3d::kZAxis, 1.0, 0.0, kPi / 2.0);
}

TEST(Arc, TransformKeepsTheArcCounterClockwiseAboutItsNormal) {
  struct Case {
    const char* name;
    PzGeMatrix3d matrix;
    PzGePoint3d center;
    double radius;
    PzGeVector3d normal;
    double startAngle, endAngle;
    PzGePoint3d startPoint, endPoint;
  };
  // An arc is stored as running counter-clockwise about its normal. A map that reverses the run
  // within the image plane must therefore swap the ends, or the stored angles would describe the
  // remaining three quarters of the circle.
  const PzGeVector3d minusZ(0.0, 0.0, -1.0);
  // Angles count from the X axis of the arc's plane, which depends on the normal. For -Z that axis
  // is world -X, so under scale -1 the image (-1,0,0) of the old start sits at angle 0 and the
  // image (0,-1,0) of the old end at 3π/2. The arc then runs from 3π/2 to 0, still a sweep of π/2.
  const Case cases[] = {
      {"translation",
       kTranslation,
       {10.0, -5.0, 1.0},
       1.0,
       PzGeVector3d::kZAxis,
       0.0,
       kPi / 2.0,
       {11.0, -5.0, 1.0},
       {10.0, -4.0, 1.0}},
      {"quarter turn about (1,0,0)",
       PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kZAxis, PzGePoint3d(1.0, 0.0, 0.0)),
       {1.0, -1.0, 0.0},
       1.0,
       PzGeVector3d::kZAxis,
       kPi / 2.0,
       kPi,
       {1.0, 0.0, 0.0},
       {0.0, -1.0, 0.0}},
      {"quarter turn about the X axis",
       PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kXAxis),
       PzGePoint3d::kOrigin,
       1.0,
       {0.0, -1.0, 0.0},
       0.0,
       kPi / 2.0,
       {1.0, 0.0, 0.0},
       {0.0, 0.0, 1.0}},
      {"scale 2 about (1,0,0)",
       kDouble,
       {-1.0, 0.0, 0.0},
       2.0,
       PzGeVector3d::kZAxis,
       0.0,
       kPi / 2.0,
       {1.0, 0.0, 0.0},
       {-1.0, 2.0, 0.0}},
      {"scale 0 about (2,2,0)",
       PzGeMatrix3d::scaling(0.0, PzGePoint3d(2.0, 2.0, 0.0)),
       {2.0, 2.0, 0.0},
       0.0,
       PzGeVector3d::kZAxis,
       0.0,
       kPi / 2.0,
       {2.0, 2.0, 0.0},
       {2.0, 2.0, 0.0}},
      // The image runs from (-1,0,0) to (0,-1,0) clockwise about -Z; the ends swap.
      {"scale -1",
       kNegate,
       PzGePoint3d::kOrigin,
       1.0,
       minusZ,
       3.0 * kPi / 2.0,
       0.0,
       {0.0, -1.0, 0.0},
       {-1.0, 0.0, 0.0}},
      {"mirror in x = 0",
       kMirrorX,
       PzGePoint3d::kOrigin,
       1.0,
       PzGeVector3d::kZAxis,
       kPi / 2.0,
       kPi,
       {0.0, 1.0, 0.0},
       {-1.0, 0.0, 0.0}},
      {"mirror in the arc's own plane",
       PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kZAxis)),
       PzGePoint3d::kOrigin,
       1.0,
       minusZ,
       kPi / 2.0,
       kPi,
       {0.0, 1.0, 0.0},
       {1.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto arc = quarterArc();
    ASSERT_EQ(arc->transformBy(c.matrix), Pzen::eOk);
    expectNear(arc->center(), c.center);
    EXPECT_NEAR(arc->radius(), c.radius, kTol);
    expectNear(arc->normal(), c.normal);
    expectAngleNear(arc->startAngle(), c.startAngle);
    expectAngleNear(arc->endAngle(), c.endAngle);
    expectNear(arc->startPoint(), c.startPoint);
    expectNear(arc->endPoint(), c.endPoint);
  }
}

TEST(Arc, MirroredArcRunsOverTheMirroredPoints) {
  // Center (1,1,0), radius 2, from 0.5 to 2 rad, mirrored in the plane
  // through (0,3,0) with normal (1,1,0): the image keeps the sweep of 1.5
  // and runs from the image of the end, over the image of the middle, to
  // the image of the start.
  const PzGePoint3d center(1.0, 1.0, 0.0);
  auto arc = pzMakeCounted<PzDbArc>(center, PzGeVector3d::kZAxis, 2.0, 0.5, 2.0);
  // An arc without sweep at 1.25, halfway between 0.5 and 2, serves as a probe for the middle
  // point, as its start point lies there.
  auto middle = pzMakeCounted<PzDbArc>(center, PzGeVector3d::kZAxis, 2.0, 1.25, 1.25);
  const PzGeMatrix3d mirror =
      PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d(0.0, 3.0, 0.0), PzGeVector3d(1.0, 1.0, 0.0)));
  // The points are taken before the transforms, which change both arcs in place.
  const PzGePoint3d start = arc->startPoint();
  const PzGePoint3d end = arc->endPoint();
  const PzGePoint3d mid = middle->startPoint();
  ASSERT_EQ(arc->transformBy(mirror), Pzen::eOk);
  ASSERT_EQ(middle->transformBy(mirror), Pzen::eOk);

  expectNear(arc->startPoint(), mirror * end);
  expectNear(arc->endPoint(), mirror * start);
  // Angles t map to 3π/2 - t here. The old end 2 becomes the new start, about 2.712, and the old
  // start 0.5 the new end, about 4.212. The middle 1.25 goes to about 3.462, which is 0.75 past
  // the new start.
  expectAngleNear(arc->endAngle() - arc->startAngle(), 1.5);
  expectAngleNear(middle->startAngle(), arc->startAngle() + 0.75);
  expectNear(middle->startPoint(), mirror * mid);
}

TEST(Arc, StretchPointsAreStartEndAndCenter) {
  auto arc = quarterArc();
  // The order is part of the contract: moveStretchPointsAt addresses these points by their place
  // in this list, 0 for the start, 1 for the end and 2 for the center.
  const std::vector<PzGePoint3d> points = stretchPointsOf(*arc);
  ASSERT_EQ(points.size(), 3u);
  expectNear(points[0], {1.0, 0.0, 0.0});
  expectNear(points[1], {0.0, 1.0, 0.0});
  expectNear(points[2], {0.0, 0.0, 0.0});
}

TEST(Arc, MovingAnEndTurnsItsAngleAboutTheFixedCenter) {
  struct Case {
    const char* name;
    PzArray<int> indices;
    PzGeVector3d offset;
    PzGePoint3d center;
    double startAngle, endAngle;
  };
  // An end that moves sets only its angle; the radius stays 1. The start (1,0) moved by (0,1)
  // reaches (1,1), direction π/4, and the end (0,1) moved by (-1,-1) reaches (-1,0), direction π.
  // A point dropped on the center has no direction, so the old angle stands. Once the center is
  // listed, the whole arc shifts and a listed end is not turned as well.
  const Case cases[] = {
      {"start toward (1,1)", {0}, {0.0, 1.0, 0.0}, PzGePoint3d::kOrigin, kPi / 4.0, kPi / 2.0},
      {"end toward (-1,0)", {1}, {-1.0, -1.0, 0.0}, PzGePoint3d::kOrigin, 0.0, kPi},
      {"offset along the normal is dropped",
       {1},
       {-1.0, -1.0, 7.0},
       PzGePoint3d::kOrigin,
       0.0,
       kPi},
      {"start onto the center keeps its angle",
       {0},
       {-1.0, 0.0, 0.0},
       PzGePoint3d::kOrigin,
       0.0,
       kPi / 2.0},
      {"center moves the arc", {2}, {5.0, 0.0, 0.0}, {5.0, 0.0, 0.0}, 0.0, kPi / 2.0},
      {"every point moves the arc", {0, 1, 2}, {1.0, 1.0, 0.0}, {1.0, 1.0, 0.0}, 0.0, kPi / 2.0},
      {"center and start", {2, 0}, {0.0, -2.0, 0.0}, {0.0, -2.0, 0.0}, 0.0, kPi / 2.0},
      {"outside the list", {3, -1}, {5.0, 5.0, 0.0}, PzGePoint3d::kOrigin, 0.0, kPi / 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto arc = quarterArc();
    ASSERT_EQ(arc->moveStretchPointsAt(c.indices, c.offset), Pzen::eOk);
    expectNear(arc->center(), c.center);
    EXPECT_EQ(arc->radius(), 1.0);
    expectAngleNear(arc->startAngle(), c.startAngle);
    expectAngleNear(arc->endAngle(), c.endAngle);
  }
}

TEST(Arc, DxfFilesTheCirclePartBeforeTheAngles) {
  auto arc = quarterArc();
  // The circle's section comes first, and the arc adds only its two angles, in degrees, under its
  // own marker.
  EXPECT_EQ(classSections(*arc), "100\nAcDbCircle\n10\n0\n20\n0\n30\n0\n40\n1\n"
                                 "210\n0\n220\n0\n230\n1\n"
                                 "100\nAcDbArc\n50\n0\n51\n90\n");
}

// ---------------------------------------------------------------------------
// Lightweight polyline

// Vertices (0,0), (2,0) with bulge 1 (a half circle to (2,2)), (2,2); the
// first segment has widths 0.5 and 0.25; elevation 1.
PzSmartPtr<PzDbPolyline> samplePolyline() {
  // Each index equals the current vertex count, so each call appends. Arguments left out give a
  // bulge and widths of 0, which expectVertices checks later for the last two vertices.
  auto polyline = pzMakeCounted<PzDbPolyline>();
  EXPECT_EQ(polyline->addVertexAt(0, {0.0, 0.0}, 0.0, 0.5, 0.25), Pzen::eOk);
  EXPECT_EQ(polyline->addVertexAt(1, {2.0, 0.0}, 1.0), Pzen::eOk);
  EXPECT_EQ(polyline->addVertexAt(2, {2.0, 2.0}), Pzen::eOk);
  polyline->setElevation(1.0);
  return polyline;
}

// One expected vertex, in the coordinates of the polyline's plane and not in world ones. Bulge and
// widths belong to the segment that starts at the vertex.
struct VertexData {
  PzGePoint2d point;
  double bulge, startWidth, endWidth;
};

// Returns void because gtest's ASSERT macros need it. A failed ASSERT leaves only this helper, and
// the calling test goes on. The count is checked first so that the loop cannot index past
// `expected`.
void expectVertices(const PzDbPolyline& polyline, const std::vector<VertexData>& expected) {
  ASSERT_EQ(polyline.numVerts(), static_cast<int>(expected.size()));
  for (int i = 0; i < polyline.numVerts(); ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    PzGePoint2d point;
    double bulge = 0.0, startWidth = 0.0, endWidth = 0.0;
    ASSERT_EQ(polyline.getPointAt(i, point), Pzen::eOk);
    ASSERT_EQ(polyline.getBulgeAt(i, bulge), Pzen::eOk);
    ASSERT_EQ(polyline.getWidthsAt(i, startWidth, endWidth), Pzen::eOk);
    const VertexData& e = expected[static_cast<std::size_t>(i)];
    expectNear(point, e.point);
    EXPECT_NEAR(bulge, e.bulge, kTol);
    EXPECT_NEAR(startWidth, e.startWidth, kTol);
    EXPECT_NEAR(endWidth, e.endWidth, kTol);
  }
}

TEST(Polyline, TransformMapsTheVerticesIntoTheImagePlane) {
  struct Case {
    const char* name;
    PzGeMatrix3d matrix;
    PzGeVector3d normal;
    double elevation;
    std::vector<VertexData> vertices;
  };
  // Vertices keep their order under every map, unlike an arc's ends, so a reversed run shows as a
  // changed bulge sign. Widths scale with the map (0.5 becomes 1 under scale 2), while bulge is a
  // ratio and keeps its size, even under scale 0. Elevation is measured along the new normal:
  // under scale -1 the plane z = 1 goes to z = -1, which is +1 along -Z.
  const Case cases[] = {
      {"translation",
       PzGeMatrix3d::translation({1.0, 2.0, 3.0}),
       PzGeVector3d::kZAxis,
       4.0,
       {{{1.0, 2.0}, 0.0, 0.5, 0.25}, {{3.0, 2.0}, 1.0, 0.0, 0.0}, {{3.0, 4.0}, 0.0, 0.0, 0.0}}},
      {"quarter turn about (1,1,0)",
       kQuarterTurnAboutZ,
       PzGeVector3d::kZAxis,
       1.0,
       {{{2.0, 0.0}, 0.0, 0.5, 0.25}, {{2.0, 2.0}, 1.0, 0.0, 0.0}, {{0.0, 2.0}, 0.0, 0.0, 0.0}}},
      {"scale 2 about the origin",
       PzGeMatrix3d::scaling(2.0),
       PzGeVector3d::kZAxis,
       2.0,
       {{{0.0, 0.0}, 0.0, 1.0, 0.5}, {{4.0, 0.0}, 1.0, 0.0, 0.0}, {{4.0, 4.0}, 0.0, 0.0, 0.0}}},
      {"scale 0 about (1,1,1)",
       PzGeMatrix3d::scaling(0.0, PzGePoint3d(1.0, 1.0, 1.0)),
       PzGeVector3d::kZAxis,
       1.0,
       {{{1.0, 1.0}, 0.0, 0.0, 0.0}, {{1.0, 1.0}, 1.0, 0.0, 0.0}, {{1.0, 1.0}, 0.0, 0.0, 0.0}}},
      // The normal turns to -Z, whose plane X axis is world -X; the half
      // circle now runs clockwise there, so its bulge changes sign.
      {"scale -1",
       kNegate,
       {0.0, 0.0, -1.0},
       1.0,
       {{{0.0, 0.0}, 0.0, 0.5, 0.25}, {{2.0, 0.0}, -1.0, 0.0, 0.0}, {{2.0, -2.0}, 0.0, 0.0, 0.0}}},
      {"mirror in x = 0",
       kMirrorX,
       PzGeVector3d::kZAxis,
       1.0,
       {{{0.0, 0.0}, 0.0, 0.5, 0.25}, {{-2.0, 0.0}, -1.0, 0.0, 0.0}, {{-2.0, 2.0}, 0.0, 0.0, 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto polyline = samplePolyline();
    ASSERT_EQ(polyline->transformBy(c.matrix), Pzen::eOk);
    expectNear(polyline->normal(), c.normal);
    EXPECT_NEAR(polyline->elevation(), c.elevation, kTol);
    expectVertices(*polyline, c.vertices);
  }
}

TEST(Polyline, StraightThinPolylineTakesAnyNonSingularAffineMap) {
  auto polyline = pzMakeCounted<PzDbPolyline>();
  ASSERT_EQ(polyline->addVertexAt(0, {1.0, 1.0}), Pzen::eOk);
  ASSERT_EQ(polyline->addVertexAt(1, {3.0, 2.0}), Pzen::eOk);
  PzGeMatrix3d shear;
  shear(0, 1) = 1.0; // x' = x + y
  // The right-hand factor acts first: the shear takes (1,1) to (2,1), then the scale gives (4,3).
  // In the other order the result would be (5,3).
  const PzGeMatrix3d map = PzGeMatrix3d::scaling(PzGeScale3d(2.0, 3.0, 1.0)) * shear;
  ASSERT_EQ(polyline->transformBy(map), Pzen::eOk);
  expectVertices(*polyline, {{{4.0, 3.0}, 0.0, 0.0, 0.0}, {{10.0, 6.0}, 0.0, 0.0, 0.0}});

  // A bulge is a circular arc, which this map would turn into an elliptical one that a polyline
  // cannot hold. A width has no single scale factor here either.
  ASSERT_EQ(polyline->setBulgeAt(0, 0.5), Pzen::eOk);
  EXPECT_EQ(polyline->transformBy(map), Pzen::eInvalidInput);
  ASSERT_EQ(polyline->setBulgeAt(0, 0.0), Pzen::eOk);
  // The width sits on the last vertex of an open polyline, where no segment starts, and it still
  // counts for the refusal.
  ASSERT_EQ(polyline->setWidthsAt(1, 0.0, 1.0), Pzen::eOk);
  EXPECT_EQ(polyline->transformBy(map), Pzen::eInvalidInput);
  // The coordinates are those from the first, accepted transform, so neither refusal moved a
  // vertex.
  expectVertices(*polyline, {{{4.0, 3.0}, 0.0, 0.0, 0.0}, {{10.0, 6.0}, 0.0, 0.0, 1.0}});
}

TEST(Polyline, SingularMapThatLeavesNoPlaneIsRefused) {
  auto polyline = pzMakeCounted<PzDbPolyline>();
  // The polyline is straight and thin, so the refusal below comes from the lost plane and not from
  // a bulge or width. Uniform scale 0 is accepted in the transform table; this map differs in that
  // it keeps x and y while dropping z.
  ASSERT_EQ(polyline->setNormal({0.0, 1.0, 0.0}), Pzen::eOk);
  ASSERT_EQ(polyline->addVertexAt(0, {1.0, 1.0}), Pzen::eOk);
  ASSERT_EQ(polyline->addVertexAt(1, {3.0, 2.0}), Pzen::eOk);
  // Flattening onto z = 0 takes the polyline's plane (y = 0) onto a line.
  EXPECT_EQ(polyline->transformBy(PzGeMatrix3d::scaling(PzGeScale3d(1.0, 1.0, 0.0))),
            Pzen::eInvalidInput);
  expectVertices(*polyline, {{{1.0, 1.0}, 0.0, 0.0, 0.0}, {{3.0, 2.0}, 0.0, 0.0, 0.0}});
}

TEST(Polyline, StretchPointsAreTheVerticesAsWorldPoints) {
  auto polyline = samplePolyline();
  EXPECT_EQ(stretchPointsOf(*polyline),
            (std::vector<PzGePoint3d>{{0.0, 0.0, 1.0}, {2.0, 0.0, 1.0}, {2.0, 2.0, 1.0}}));

  auto tilted = pzMakeCounted<PzDbPolyline>();
  ASSERT_EQ(tilted->setNormal({1.0, 0.0, 0.0}), Pzen::eOk);
  tilted->setElevation(3.0);
  ASSERT_EQ(tilted->addVertexAt(0, {1.0, 2.0}), Pzen::eOk);
  // Normal +X: the plane's X axis is world +Y, its Y axis world +Z.
  const std::vector<PzGePoint3d> points = stretchPointsOf(*tilted);
  ASSERT_EQ(points.size(), 1u);
  // Elevation 3 runs along world X, and the plane's (1, 2) goes to Y and Z, hence (3,1,2). The
  // overload of getPointAt that takes a 3D point must agree with the stretch point.
  expectNear(points[0], {3.0, 1.0, 2.0});
  PzGePoint3d world;
  ASSERT_EQ(tilted->getPointAt(0, world), Pzen::eOk);
  expectNear(world, {3.0, 1.0, 2.0});
}

TEST(Polyline, MovingVerticesMovesExactlyTheListedOnesInThePlane) {
  auto polyline = samplePolyline();
  // Only index 1 names a vertex. The 7 along the normal is dropped, because one elevation serves
  // all vertices and a single one cannot leave the plane.
  ASSERT_EQ(polyline->moveStretchPointsAt({1, 3, -2}, {0.5, 0.5, 7.0}), Pzen::eOk);
  EXPECT_EQ(polyline->elevation(), 1.0);
  expectVertices(
      *polyline,
      {{{0.0, 0.0}, 0.0, 0.5, 0.25}, {{2.5, 0.5}, 1.0, 0.0, 0.0}, {{2.0, 2.0}, 0.0, 0.0, 0.0}});
  // Builds on the first move: vertex 1 must still be at (2.5, 0.5) while its neighbours shift.
  ASSERT_EQ(polyline->moveStretchPointsAt({0, 2}, {-1.0, 0.0, 0.0}), Pzen::eOk);
  expectVertices(
      *polyline,
      {{{-1.0, 0.0}, 0.0, 0.5, 0.25}, {{2.5, 0.5}, 1.0, 0.0, 0.0}, {{1.0, 2.0}, 0.0, 0.0, 0.0}});
}

TEST(Polyline, VertexAccessChecksIndexesAndWidths) {
  auto polyline = samplePolyline();
  PzGePoint2d point;
  double bulge = 0.0;
  EXPECT_EQ(polyline->getPointAt(3, point), Pzen::eIndexOutOfRange);
  EXPECT_EQ(polyline->getPointAt(-1, point), Pzen::eIndexOutOfRange);
  EXPECT_EQ(polyline->getBulgeAt(3, bulge), Pzen::eIndexOutOfRange);
  EXPECT_EQ(polyline->setPointAt(3, {}), Pzen::eIndexOutOfRange);
  // With three vertices, 5 would leave a gap. Index 3 is valid for inserting, where it appends
  // (see below), though it is out of range for reading, setting and removing.
  EXPECT_EQ(polyline->addVertexAt(5, {}), Pzen::eIndexOutOfRange);
  EXPECT_EQ(polyline->addVertexAt(0, {}, 0.0, -1.0, 0.0), Pzen::eInvalidInput);
  EXPECT_EQ(polyline->setWidthsAt(0, 0.0, -1.0), Pzen::eInvalidInput);
  EXPECT_EQ(polyline->removeVertexAt(3), Pzen::eIndexOutOfRange);
  // None of the refused inserts and removals may have changed the list.
  EXPECT_EQ(polyline->numVerts(), 3);

  ASSERT_EQ(polyline->addVertexAt(3, {5.0, 5.0}), Pzen::eOk);
  // Removing the first vertex shifts the rest down by one, so (2,0) is now at 0 and the appended
  // (5,5) at 2.
  ASSERT_EQ(polyline->removeVertexAt(0), Pzen::eOk);
  ASSERT_EQ(polyline->getPointAt(0, point), Pzen::eOk);
  EXPECT_EQ(point, PzGePoint2d(2.0, 0.0));
  ASSERT_EQ(polyline->getPointAt(2, point), Pzen::eOk);
  EXPECT_EQ(point, PzGePoint2d(5.0, 5.0));
}

TEST(Polyline, DxfSectionListsTheVerticesAfterTheirCount) {
  auto polyline = samplePolyline();
  polyline->setClosed(true);
  // Widths and bulge go out only where they are not zero: the first vertex has 40 and 41, the
  // second only 42, the third neither. They follow the point they belong to, so a reader can
  // attach them to the latest vertex.
  EXPECT_EQ(classSections(*polyline), "100\nAcDbPolyline\n90\n3\n70\n1\n38\n1\n"
                                      "210\n0\n220\n0\n230\n1\n"
                                      "10\n0\n20\n0\n40\n0.5\n41\n0.25\n"
                                      "10\n2\n20\n0\n42\n1\n"
                                      "10\n2\n20\n2\n");
}

TEST(Polyline, DxfReaderRefusesVerticesThatDoNotMatchTheCount) {
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    int vertices;
  };
  // The count has to come before the first vertex, and a bulge or width needs a vertex to attach
  // to. Too few vertices can only be noticed once the data ends. A missing count passes as long as
  // no vertex follows.
  const Case cases[] = {
      {"no vertices", "100\nAcDbPolyline\n90\n0\n", Pzen::eOk, 0},
      {"no count and no vertices", "100\nAcDbPolyline\n70\n1\n", Pzen::eOk, 0},
      {"two of two", "100\nAcDbPolyline\n90\n2\n10\n0\n20\n0\n10\n1\n20\n1\n", Pzen::eOk, 2},
      {"fewer than the count", "100\nAcDbPolyline\n90\n3\n10\n0\n20\n0\n", Pzen::eBadDxfData, -1},
      {"more than the count", "100\nAcDbPolyline\n90\n1\n10\n0\n20\n0\n10\n1\n20\n1\n",
       Pzen::eBadDxfData, -1},
      {"vertex before the count", "100\nAcDbPolyline\n10\n0\n20\n0\n90\n1\n", Pzen::eBadDxfData,
       -1},
      {"bulge before any vertex", "100\nAcDbPolyline\n90\n1\n42\n1\n10\n0\n20\n0\n",
       Pzen::eBadDxfData, -1},
      {"negative width", "100\nAcDbPolyline\n90\n1\n10\n0\n20\n0\n40\n-1\n", Pzen::eBadDxfData, -1},
      {"zero normal", "100\nAcDbPolyline\n90\n0\n210\n0\n220\n0\n230\n0\n", Pzen::eBadDxfData, -1},
      {"count not a number", "100\nAcDbPolyline\n90\nmany\n", Pzen::eBadDxfData, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto polyline = samplePolyline();
    EXPECT_EQ(readDxf(*polyline, c.section), c.status);
    // A count of -1 in the table stands for a refused read, after which the three vertices of the
    // sample must still be there. An accepted read replaces them: "two of two" leaves 2, not 5.
    EXPECT_EQ(polyline->numVerts(), c.vertices < 0 ? 3 : c.vertices);
  }
}

} // namespace
