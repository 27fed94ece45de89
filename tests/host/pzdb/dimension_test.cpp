// Dimensions on worked coordinates: the measurement of aligned and rotated
// dimensions, their definition points, text position, normal and rotation
// under translation, rotation, uniform scaling by 2, 0 and -1 and
// mirroring, their stretch points and moves, and the picture block id
// through the filers.
#include "pzdb/curves.h"
#include "pzdb/database.h"
#include "pzdb/dimension.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/geometry_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTol = 1e-12;

// One template serves both classes because their setters have the same names. The extension points
// lie 3 apart in X and 4 in Y, so a 3-4-5 triangle gives three different lengths: 5 along the
// points, 3 along X and 4 along Y. A measurement taken along the wrong direction therefore shows
// at once.
template <class Dimension> void setSamplePoints(Dimension& dimension) {
  dimension.setXLine1Point({0.0, 0.0, 0.0});
  dimension.setXLine2Point({3.0, 4.0, 0.0});
  dimension.setDimLinePoint({0.0, 5.0, 0.0});
  dimension.setTextPosition({1.5, 6.0, 0.0});
}

PzSmartPtr<PzDbAlignedDimension> sampleAligned() {
  auto dimension = pzMakeCounted<PzDbAlignedDimension>();
  setSamplePoints(*dimension);
  return dimension;
}

// Leaves the rotation unset. The tests rely on a new rotated dimension starting at rotation 0,
// which means it measures along X.
PzSmartPtr<PzDbRotatedDimension> sampleRotated() {
  auto dimension = pzMakeCounted<PzDbRotatedDimension>();
  setSamplePoints(*dimension);
  return dimension;
}

// The aligned length is sqrt(3*3 + 4*4) = 5. The rotated one is the span between the extension
// points projected on the direction of the rotation, |3 cos r + 4 sin r|.
TEST(Dimension, MeasurementFollowsTheDefinitionPoints) {
  EXPECT_DOUBLE_EQ(sampleAligned()->measurement(), 5.0);
  auto rotated = sampleRotated();
  EXPECT_NEAR(rotated->measurement(), 3.0, kTol);
  rotated->setRotation(kPi / 2.0);
  // At a quarter turn only the Y span of 4 counts. The cosine of the rounded pi / 2 is not exactly
  // 0, hence the tolerance.
  EXPECT_NEAR(rotated->measurement(), 4.0, kTol);
  // At a half turn the projection is -3, and the expected 3 shows that the measurement has no
  // sign.
  rotated->setRotation(kPi);
  EXPECT_NEAR(rotated->measurement(), 3.0, kTol);
}

// One row gives a matrix and the state expected once it is applied to the sample points. Both
// transform tests use the same rows: the aligned one ignores the rotation, and each reads its own
// measurement column.
struct TransformCase {
  const char* name;
  PzGeMatrix3d matrix;
  PzGePoint3d xLine1, xLine2, dimLine, text;
  PzGeVector3d normal;
  double rotation;           // of the rotated dimension, from 0
  double rotatedMeasurement; // of the rotated dimension
  double alignedMeasurement;
};

// In the quarter turn (x, y) goes to (-y, x), so (3,4) becomes (-4,3). The rotation follows to pi
// / 2, and the measurement along Y is still 3. Scaling by 0 is accepted: all points fall on the
// centre, both lengths become 0, and normal and rotation stay as they were. The mirror turns the
// measured direction to -X but keeps the normal at +Z, so the rotation becomes pi.
const TransformCase kTransformCases[] = {
    {"translation",
     PzGeMatrix3d::translation({1.0, 2.0, 3.0}),
     {1.0, 2.0, 3.0},
     {4.0, 6.0, 3.0},
     {1.0, 7.0, 3.0},
     {2.5, 8.0, 3.0},
     PzGeVector3d::kZAxis,
     0.0,
     3.0,
     5.0},
    {"quarter turn about the origin",
     PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kZAxis),
     {0.0, 0.0, 0.0},
     {-4.0, 3.0, 0.0},
     {-5.0, 0.0, 0.0},
     {-6.0, 1.5, 0.0},
     PzGeVector3d::kZAxis,
     kPi / 2.0,
     3.0,
     5.0},
    {"scale 2",
     PzGeMatrix3d::scaling(2.0),
     {0.0, 0.0, 0.0},
     {6.0, 8.0, 0.0},
     {0.0, 10.0, 0.0},
     {3.0, 12.0, 0.0},
     PzGeVector3d::kZAxis,
     0.0,
     6.0,
     10.0},
    {"scale 0 about (1,1,0)",
     PzGeMatrix3d::scaling(0.0, PzGePoint3d(1.0, 1.0, 0.0)),
     {1.0, 1.0, 0.0},
     {1.0, 1.0, 0.0},
     {1.0, 1.0, 0.0},
     {1.0, 1.0, 0.0},
     PzGeVector3d::kZAxis,
     0.0,
     0.0,
     0.0},
    // The normal turns to -Z, whose plane X axis is world -X: the mapped
    // direction (world -X) is at rotation 0 there.
    {"scale -1",
     PzGeMatrix3d::scaling(-1.0),
     {0.0, 0.0, 0.0},
     {-3.0, -4.0, 0.0},
     {0.0, -5.0, 0.0},
     {-1.5, -6.0, 0.0},
     {0.0, 0.0, -1.0},
     0.0,
     3.0,
     5.0},
    {"mirror in x = 0",
     PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kXAxis)),
     {0.0, 0.0, 0.0},
     {-3.0, 4.0, 0.0},
     {0.0, 5.0, 0.0},
     {-1.5, 6.0, 0.0},
     PzGeVector3d::kZAxis,
     kPi,
     3.0,
     5.0},
};

// The checks that hold for both classes. Rotation and measurement are left to the callers because
// their expected values differ by class.
template <class Dimension>
void expectTransformed(const Dimension& dimension, const TransformCase& c) {
  expectNear(dimension.xLine1Point(), c.xLine1);
  expectNear(dimension.xLine2Point(), c.xLine2);
  expectNear(dimension.dimLinePoint(), c.dimLine);
  expectNear(dimension.textPosition(), c.text);
  // The normal is compared as the point it reaches from the origin, so the point comparison serves
  // for it too.
  expectNear(PzGePoint3d::kOrigin + dimension.normal(), PzGePoint3d::kOrigin + c.normal);
}

TEST(AlignedDimension, TransformMapsEveryDefinitionPoint) {
  for (const TransformCase& c : kTransformCases) {
    SCOPED_TRACE(c.name);
    // A new dimension for each row, because the expected values assume the sample points and not
    // the result of the row before.
    auto dimension = sampleAligned();
    ASSERT_EQ(dimension->transformBy(c.matrix), Pzen::eOk);
    expectTransformed(*dimension, c);
    EXPECT_NEAR(dimension->measurement(), c.alignedMeasurement, kTol);
  }
}

TEST(RotatedDimension, TransformMapsThePointsAndTheRotation) {
  for (const TransformCase& c : kTransformCases) {
    SCOPED_TRACE(c.name);
    auto dimension = sampleRotated();
    ASSERT_EQ(dimension->transformBy(c.matrix), Pzen::eOk);
    expectTransformed(*dimension, c);
    // The rotation is checked beside the measurement because the length alone cannot tell 0 from
    // pi: both give 3.
    expectAngleNear(dimension->rotation(), c.rotation);
    EXPECT_NEAR(dimension->measurement(), c.rotatedMeasurement, kTol);
  }
}

// A refused transform must leave the dimension whole. The comparisons are exact, since even a
// rounding change would mean that something was written.
TEST(RotatedDimension, NonUniformScalingChangesNothing) {
  auto dimension = sampleRotated();
  dimension->setRotation(0.3);
  EXPECT_EQ(dimension->transformBy(PzGeMatrix3d::scaling(PzGeScale3d(2.0, 1.0, 1.0))),
            Pzen::eInvalidInput);
  // Doubling X would have moved this point to (6,4,0) and the text to (3,6,0). The other two
  // points have x = 0 and would not show a change.
  EXPECT_EQ(dimension->xLine2Point(), PzGePoint3d(3.0, 4.0, 0.0));
  EXPECT_EQ(dimension->textPosition(), PzGePoint3d(1.5, 6.0, 0.0));
  EXPECT_EQ(dimension->rotation(), 0.3);
}

// This order gives the indices their meaning in moveStretchPointsAt: 0 and 1 are the extension
// points, 2 is the dimension line point and 3 is the text.
TEST(Dimension, StretchPointsAreTheDefinitionPointsThenTheText) {
  const std::vector<PzGePoint3d> expected{
      {0.0, 0.0, 0.0}, {3.0, 4.0, 0.0}, {0.0, 5.0, 0.0}, {1.5, 6.0, 0.0}};
  PzArray<PzGePoint3d> aligned, rotated;
  ASSERT_EQ(sampleAligned()->getStretchPoints(aligned), Pzen::eOk);
  ASSERT_EQ(sampleRotated()->getStretchPoints(rotated), Pzen::eOk);
  EXPECT_EQ(std::vector<PzGePoint3d>(aligned.begin(), aligned.end()), expected);
  EXPECT_EQ(std::vector<PzGePoint3d>(rotated.begin(), rotated.end()), expected);
}

TEST(Dimension, EachStretchPointMovesAlone) {
  struct Case {
    const char* name;
    // Indices into the list from getStretchPoints. They need not ascend, and one beyond the four
    // points, such as the 9 in the last row, is passed over without an error.
    PzArray<int> indices;
    PzGePoint3d xLine1, xLine2, dimLine, text;
  };
  const PzGeVector3d offset(1.0, 0.0, 0.0);
  const Case cases[] = {
      {"first extension point",
       {0},
       {1.0, 0.0, 0.0},
       {3.0, 4.0, 0.0},
       {0.0, 5.0, 0.0},
       {1.5, 6.0, 0.0}},
      {"second extension point",
       {1},
       {0.0, 0.0, 0.0},
       {4.0, 4.0, 0.0},
       {0.0, 5.0, 0.0},
       {1.5, 6.0, 0.0}},
      {"dimension line point",
       {2},
       {0.0, 0.0, 0.0},
       {3.0, 4.0, 0.0},
       {1.0, 5.0, 0.0},
       {1.5, 6.0, 0.0}},
      {"text", {3}, {0.0, 0.0, 0.0}, {3.0, 4.0, 0.0}, {0.0, 5.0, 0.0}, {2.5, 6.0, 0.0}},
      {"text and second point",
       {3, 1, 9},
       {0.0, 0.0, 0.0},
       {4.0, 4.0, 0.0},
       {0.0, 5.0, 0.0},
       {2.5, 6.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto aligned = sampleAligned();
    auto rotated = sampleRotated();
    ASSERT_EQ(aligned->moveStretchPointsAt(c.indices, offset), Pzen::eOk);
    ASSERT_EQ(rotated->moveStretchPointsAt(c.indices, offset), Pzen::eOk);
    // Both classes are read back through the base class, so one loop checks them against the same
    // row.
    for (const PzDbEntity* entity :
         {static_cast<PzDbEntity*>(aligned.get()), static_cast<PzDbEntity*>(rotated.get())}) {
      PzArray<PzGePoint3d> points;
      ASSERT_EQ(entity->getStretchPoints(points), Pzen::eOk);
      // Exact comparison works here because sums such as 1.5 + 1 = 2.5 have no rounding in binary.
      EXPECT_EQ(std::vector<PzGePoint3d>(points.begin(), points.end()),
                (std::vector<PzGePoint3d>{c.xLine1, c.xLine2, c.dimLine, c.text}));
    }
  }
  auto rotated = sampleRotated();
  // With the second point at x = 4 the span along X grows from 3 to 4, so the measurement follows
  // a stretch without any further call.
  ASSERT_EQ(rotated->moveStretchPointsAt({1}, offset), Pzen::eOk);
  EXPECT_NEAR(rotated->measurement(), 4.0, kTol);
}

TEST(Dimension, NormalMustNotBeZero) {
  auto dimension = sampleAligned();
  // The empty braces make a zero vector, which has no direction and is refused.
  EXPECT_EQ(dimension->setNormal({}), Pzen::eInvalidInput);
  // Any other length is accepted and brought to 1: (0,2,0) is held as (0,1,0).
  EXPECT_EQ(dimension->setNormal({0.0, 2.0, 0.0}), Pzen::eOk);
  EXPECT_EQ(dimension->normal(), PzGeVector3d::kYAxis);
}

TEST(Dimension, PictureBlockIdSurvivesTheFilersOfItsDrawing) {
  PzDbDatabase db;
  PzDbObjectId blockId;
  {
    auto standIn = pzMakeCounted<PzDbLine>(); // any object of the drawing stands in for the block
    ASSERT_EQ(db.addPzDbObject(blockId, standIn.get()), Pzen::eOk);
  }
  auto dimension = sampleRotated();
  // The id must be set before the clone and the filers below, each of which has to carry it.
  dimension->setDimBlockId(blockId);
  ASSERT_EQ(db.addPzDbObject(dimension.get()), Pzen::eOk);

  PzSmartPtr<PzDbRotatedDimension> copy(dimension->clone());
  EXPECT_EQ(copy->dimBlockId(), blockId);

  // The filer is given the drawing because ids are filed as handles, and reading one back needs a
  // drawing to look it up in.
  PzDbMemoryDwgFiler filer(PzDb::kFileFiler, &db);
  ASSERT_EQ(dimension->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  // A new object that was never given the block id, so a match can only come from the stream.
  auto fromDwg = pzMakeCounted<PzDbRotatedDimension>();
  ASSERT_EQ(fromDwg->dwgInFields(&filer), Pzen::eOk);
  EXPECT_EQ(fromDwg->dimBlockId(), blockId);

  PzDbAsciiDxfFiler writer(&db);
  ASSERT_EQ(dimension->dxfOutFields(&writer), Pzen::eOk);
  PzDbAsciiDxfFiler reader(writer.text(), &db);
  auto fromDxf = pzMakeCounted<PzDbRotatedDimension>();
  ASSERT_EQ(fromDxf->dxfInFields(&reader), Pzen::eOk);
  EXPECT_EQ(fromDxf->dimBlockId(), blockId);
}

TEST(Dimension, DxfSectionsOfTheRotatedDimension) {
  auto dimension = sampleRotated();
  // The DXF data holds the angle in degrees: 0.5 * 180 / pi = 28.6478..., the value behind group
  // 50 in the tail.
  dimension->setRotation(0.5);
  PzDbAsciiDxfFiler writer;
  ASSERT_EQ(dimension->dxfOutFields(&writer), Pzen::eOk);
  const std::string& text = writer.text();
  // The comparison starts at the first marker of the dimension's own data; whatever the object
  // files before it is left out.
  const std::size_t at = text.find("100\nAcDbDimension");
  ASSERT_NE(at, std::string::npos);
  const std::string sections = text.substr(at);
  // Stops right behind group code 42, so that the measurement, here 3 cos 0.5 + 4 sin 0.5 or about
  // 4.55, can be compared as a number instead of digit by digit.
  const std::string head = "100\nAcDbDimension\n11\n1.5\n21\n6\n31\n0\n70\n0\n42\n";
  ASSERT_EQ(sections.substr(0, head.size()), head);
  const std::string tail = "3\nStandard\n210\n0\n220\n0\n230\n1\n10\n0\n20\n5\n30\n0\n"
                           "100\nAcDbAlignedDimension\n13\n0\n23\n0\n33\n0\n"
                           "14\n3\n24\n4\n34\n0\n50\n28.647889756541161\n"
                           "100\nAcDbRotatedDimension\n";
  // Without this check the subtraction below would wrap round for a short text, and substr would
  // throw instead of the test failing.
  ASSERT_GE(sections.size(), tail.size());
  EXPECT_EQ(sections.substr(sections.size() - tail.size()), tail);
  // std::stod stops at the line end behind the number, so the groups that follow do no harm.
  const double written = std::stod(sections.substr(head.size()));
  EXPECT_NEAR(written, dimension->measurement(), kTol);
}

} // namespace
