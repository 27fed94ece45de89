// Text entities on worked coordinates: single-line and paragraph text under
// translation, rotation about a point, uniform scaling by 2, 0 and -1 and
// mirroring (the text staying readable), their stretch points and moves,
// their setters and the data their DXF readers refuse.
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/text.h"
#include "support/geometry_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTol = 1e-12;

// Supplies the common entity part on layer 0, so that a section needs only its own class's groups,
// as alternating lines of code and value starting with the subclass marker.
Pzen::ErrorStatus readDxf(PzDbEntity& entity, const std::string& section) {
  PzDbAsciiDxfFiler reader("100\nAcDbEntity\n8\n0\n" + section, nullptr);
  return entity.dxfInFields(&reader);
}

// The plane passes through the origin, so a normal along X maps x to -x. The normal need not have
// unit length: (1,-1,0) gives the mirror line y = x.
PzGeMatrix3d mirrorIn(const PzGeVector3d& normal) {
  return PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, normal));
}

const PzGeVector3d kMinusZ(0.0, 0.0, -1.0);

// ---------------------------------------------------------------------------
// Text

// Position (1,2,0), alignment point (3,2,0), height 2, rotation π/6,
// centered.
PzSmartPtr<PzDbText> sampleText() {
  auto text = pzMakeCounted<PzDbText>();
  text->setPosition({1.0, 2.0, 0.0});
  text->setAlignmentPoint({3.0, 2.0, 0.0});
  EXPECT_EQ(text->setHeight(2.0), Pzen::eOk);
  text->setRotation(kPi / 6.0);
  // Centered is not the default alignment, so the alignment point is in use and its mapping and
  // stretching can be tested. The vertical mode keeps its default.
  EXPECT_EQ(text->setHorizontalMode(PzDb::kTextCenter), Pzen::eOk);
  text->setTextString(L"Hi");
  return text;
}

TEST(Text, TransformMapsPointsScalesTheHeightAndTurnsTheBaseline) {
  struct Case {
    const char* name;
    PzGeMatrix3d matrix;
    PzGePoint3d position, alignmentPoint;
    double height, rotation;
    PzGeVector3d normal;
  };
  // The quarter turn about (1,1,0) maps (x,y) to (2-y, x), so (1,2) goes to (0,1) and (3,2) to
  // (0,3), and 30° + 90° gives 120°. The height follows the size of the scale and not its sign: it
  // stays 2 under -1. Scale 0 gathers both points at the center but keeps rotation and normal. The
  // mirror in y = 0 turns 30° into 330°, which already reads forward and is not turned again.
  const Case cases[] = {
      {"translation",
       PzGeMatrix3d::translation({10.0, -5.0, 1.0}),
       {11.0, -3.0, 1.0},
       {13.0, -3.0, 1.0},
       2.0,
       kPi / 6.0,
       PzGeVector3d::kZAxis},
      {"quarter turn about (1,1,0)",
       PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kZAxis, PzGePoint3d(1.0, 1.0, 0.0)),
       {0.0, 1.0, 0.0},
       {0.0, 3.0, 0.0},
       2.0,
       2.0 * kPi / 3.0,
       PzGeVector3d::kZAxis},
      {"scale 2 about (1,0,0)",
       PzGeMatrix3d::scaling(2.0, PzGePoint3d(1.0, 0.0, 0.0)),
       {1.0, 4.0, 0.0},
       {5.0, 4.0, 0.0},
       4.0,
       kPi / 6.0,
       PzGeVector3d::kZAxis},
      {"scale 0 about (5,5,5)",
       PzGeMatrix3d::scaling(0.0, PzGePoint3d(5.0, 5.0, 5.0)),
       {5.0, 5.0, 5.0},
       {5.0, 5.0, 5.0},
       0.0,
       kPi / 6.0,
       PzGeVector3d::kZAxis},
      // The normal turns to -Z (plane X axis world -X); the baseline, world
      // (-cos 30°, -sin 30°), reads forward there at 330°.
      {"scale -1",
       PzGeMatrix3d::scaling(-1.0),
       {-1.0, -2.0, 0.0},
       {-3.0, -2.0, 0.0},
       2.0,
       11.0 * kPi / 6.0,
       kMinusZ},
      // The mirrored baseline runs at 150°; turned end for end it reads at 330°.
      {"mirror in x = 0",
       mirrorIn(PzGeVector3d::kXAxis),
       {-1.0, 2.0, 0.0},
       {-3.0, 2.0, 0.0},
       2.0,
       11.0 * kPi / 6.0,
       PzGeVector3d::kZAxis},
      {"mirror in y = 0",
       mirrorIn(PzGeVector3d::kYAxis),
       {1.0, -2.0, 0.0},
       {3.0, -2.0, 0.0},
       2.0,
       11.0 * kPi / 6.0,
       PzGeVector3d::kZAxis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh text because the transform changes it in place.
    auto text = sampleText();
    ASSERT_EQ(text->transformBy(c.matrix), Pzen::eOk);
    expectNear(text->position(), c.position);
    expectNear(text->alignmentPoint(), c.alignmentPoint);
    EXPECT_NEAR(text->height(), c.height, kTol);
    expectAngleNear(text->rotation(), c.rotation);
    expectNear(text->normal(), c.normal);
    EXPECT_EQ(text->textString(), L"Hi");
  }
}

TEST(Text, MirroredTextStaysReadable) {
  struct Case {
    const char* name;
    double rotation;
    PzGeVector3d mirrorNormal;
    double expected;
  };
  // A baseline that would read upside down after mirroring is turned by 180°. Horizontal text
  // mirrored in x = 0 runs at 180° and comes back to 0°. Upward text mirrored in y = 0 runs at
  // 270° and comes back to 90°, so 90° itself counts as readable. In the line y = x, 30° becomes
  // 60° and needs no turn.
  const Case cases[] = {
      {"horizontal, vertical mirror line", 0.0, PzGeVector3d::kXAxis, 0.0},
      {"horizontal, horizontal mirror line", 0.0, PzGeVector3d::kYAxis, 0.0},
      {"reading upward, vertical mirror line", kPi / 2.0, PzGeVector3d::kXAxis, kPi / 2.0},
      {"reading upward, horizontal mirror line", kPi / 2.0, PzGeVector3d::kYAxis, kPi / 2.0},
      {"upside down becomes upright", kPi, PzGeVector3d::kXAxis, 0.0},
      {"30 degrees, mirror line y = x", kPi / 6.0, PzGeVector3d(1.0, -1.0, 0.0), kPi / 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = pzMakeCounted<PzDbText>();
    text->setRotation(c.rotation);
    ASSERT_EQ(text->transformBy(mirrorIn(c.mirrorNormal)), Pzen::eOk);
    expectAngleNear(text->rotation(), c.expected);
    // The normal stays +Z; a flipped normal would show the text from behind.
    expectNear(text->normal(), PzGeVector3d::kZAxis);
  }
}

TEST(Text, AlignmentPointIsAStretchPointOnlyWhenAligned) {
  auto text = sampleText();
  EXPECT_FALSE(text->isDefaultAlignment());
  EXPECT_EQ(stretchPointsOf(*text), (std::vector<PzGePoint3d>{{1.0, 2.0, 0.0}, {3.0, 2.0, 0.0}}));
  // Index 0 is the position and index 1 the alignment point. They move independently, so neither
  // drags the other along.
  ASSERT_EQ(text->moveStretchPointsAt({1}, {0.0, 1.0, 0.0}), Pzen::eOk);
  EXPECT_EQ(text->position(), PzGePoint3d(1.0, 2.0, 0.0));
  EXPECT_EQ(text->alignmentPoint(), PzGePoint3d(3.0, 3.0, 0.0));
  ASSERT_EQ(text->moveStretchPointsAt({0}, {1.0, 0.0, 0.0}), Pzen::eOk);
  EXPECT_EQ(text->position(), PzGePoint3d(2.0, 2.0, 0.0));
  EXPECT_EQ(text->alignmentPoint(), PzGePoint3d(3.0, 3.0, 0.0));

  ASSERT_EQ(text->setHorizontalMode(PzDb::kTextLeft), Pzen::eOk);
  EXPECT_TRUE(text->isDefaultAlignment());
  EXPECT_EQ(stretchPointsOf(*text), (std::vector<PzGePoint3d>{{2.0, 2.0, 0.0}}));
  // With left and baseline alignment there is no point 1. The index is ignored with eOk, and the
  // alignment point keeps the value (3,3,0) from the earlier move.
  ASSERT_EQ(text->moveStretchPointsAt({1}, {0.0, 1.0, 0.0}), Pzen::eOk);
  EXPECT_EQ(text->alignmentPoint(), PzGePoint3d(3.0, 3.0, 0.0));
  // One mode away from its default is enough: the horizontal mode is still left here.
  ASSERT_EQ(text->setVerticalMode(PzDb::kTextTop), Pzen::eOk);
  EXPECT_FALSE(text->isDefaultAlignment());
}

TEST(Text, SettersRefuseValuesOutOfRange) {
  auto text = sampleText();
  EXPECT_EQ(text->setHeight(-1.0), Pzen::eInvalidInput);
  EXPECT_EQ(text->setNormal({}), Pzen::eInvalidInput);
  // The values lie just outside the ranges: 6 is one past the last horizontal mode and -1 one
  // below the first vertical mode. A refused setter must leave the old value in place, which the
  // last three checks confirm.
  EXPECT_EQ(text->setHorizontalMode(static_cast<PzDb::TextHorzMode>(6)), Pzen::eInvalidInput);
  EXPECT_EQ(text->setVerticalMode(static_cast<PzDb::TextVertMode>(-1)), Pzen::eInvalidInput);
  EXPECT_EQ(text->height(), 2.0);
  EXPECT_EQ(text->horizontalMode(), PzDb::kTextCenter);
  EXPECT_EQ(text->verticalMode(), PzDb::kTextBase);
}

TEST(Text, DxfSectionAndRefusedValues) {
  auto text = sampleText();
  // The rotation is held in radians but filed in degrees: 0.5 × 180/π gives the 28.647889756541161
  // of group 50 below.
  text->setRotation(0.5);
  PzDbAsciiDxfFiler writer;
  ASSERT_EQ(text->dxfOutFields(&writer), Pzen::eOk);
  const std::string& written = writer.text();
  // The comparison runs from the first AcDbText marker to the end of the output, so a group added,
  // dropped or moved makes it fail. The vertical mode, 73, is filed under a second AcDbText
  // marker.
  EXPECT_EQ(written.substr(written.find("100\nAcDbText")),
            "100\nAcDbText\n10\n1\n20\n2\n30\n0\n11\n3\n21\n2\n31\n0\n40\n2\n"
            "50\n28.647889756541161\n1\nHi\n210\n0\n220\n0\n230\n1\n72\n1\n"
            "100\nAcDbText\n73\n0\n");

  struct Case {
    const char* name;
    std::string section;
  };
  // The vertical mode case repeats the marker because 73 belongs to the second section. The case
  // without that section is refused although its height of 2 is valid. One text serves all the
  // cases because a refused read must leave it as it was.
  const Case cases[] = {
      {"negative height", "100\nAcDbText\n40\n-2\n"},
      {"horizontal mode 6", "100\nAcDbText\n72\n6\n"},
      {"vertical mode 4", "100\nAcDbText\n100\nAcDbText\n73\n4\n"},
      {"no vertical section", "100\nAcDbText\n40\n2\n"},
      {"zero normal", "100\nAcDbText\n210\n0\n220\n0\n230\n0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readDxf(*text, c.section), Pzen::eBadDxfData);
    EXPECT_EQ(text->height(), 2.0);
    EXPECT_EQ(text->textString(), L"Hi");
  }
}

// ---------------------------------------------------------------------------
// Paragraph text

// Location (1,1,0), width 10, text height 2.5, along +X.
PzSmartPtr<PzDbMText> sampleMText() {
  // The direction and normal are left at their defaults, +X and +Z, which the expected values
  // below build on.
  auto mtext = pzMakeCounted<PzDbMText>();
  mtext->setLocation({1.0, 1.0, 0.0});
  EXPECT_EQ(mtext->setWidth(10.0), Pzen::eOk);
  EXPECT_EQ(mtext->setTextHeight(2.5), Pzen::eOk);
  mtext->setContents(L"notes");
  return mtext;
}

TEST(MText, TransformMapsTheLocationScalesTheSizesAndTurnsTheDirection) {
  struct Case {
    const char* name;
    PzGeMatrix3d matrix;
    PzGePoint3d location;
    double width, textHeight;
    PzGeVector3d direction, normal;
    double rotation;
  };
  // The rotation is measured from the X axis of the text's own plane. The turn about X tips the
  // normal to -Y but leaves the direction on that axis, so it stays 0. Under scale -1 the
  // direction becomes -X, which is also the plane's X axis for normal -Z, so it is 0 again. Scale
  // 0 reduces both sizes to 0 but keeps direction and normal as unit vectors. Mirroring in x = 0
  // would run the text toward -X, so it is turned back to +X.
  const Case cases[] = {
      {"translation",
       PzGeMatrix3d::translation({1.0, 2.0, 3.0}),
       {2.0, 3.0, 3.0},
       10.0,
       2.5,
       PzGeVector3d::kXAxis,
       PzGeVector3d::kZAxis,
       0.0},
      {"quarter turn about the origin",
       PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kZAxis),
       {-1.0, 1.0, 0.0},
       10.0,
       2.5,
       PzGeVector3d::kYAxis,
       PzGeVector3d::kZAxis,
       kPi / 2.0},
      {"quarter turn about the X axis",
       PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kXAxis),
       {1.0, 0.0, 1.0},
       10.0,
       2.5,
       PzGeVector3d::kXAxis,
       {0.0, -1.0, 0.0},
       0.0},
      {"scale 2",
       PzGeMatrix3d::scaling(2.0),
       {2.0, 2.0, 0.0},
       20.0,
       5.0,
       PzGeVector3d::kXAxis,
       PzGeVector3d::kZAxis,
       0.0},
      {"scale 0", PzGeMatrix3d::scaling(0.0), PzGePoint3d::kOrigin, 0.0, 0.0, PzGeVector3d::kXAxis,
       PzGeVector3d::kZAxis, 0.0},
      {"scale -1",
       PzGeMatrix3d::scaling(-1.0),
       {-1.0, -1.0, 0.0},
       10.0,
       2.5,
       {-1.0, 0.0, 0.0},
       kMinusZ,
       0.0},
      {"mirror in x = 0",
       mirrorIn(PzGeVector3d::kXAxis),
       {-1.0, 1.0, 0.0},
       10.0,
       2.5,
       PzGeVector3d::kXAxis,
       PzGeVector3d::kZAxis,
       0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mtext = sampleMText();
    ASSERT_EQ(mtext->transformBy(c.matrix), Pzen::eOk);
    expectNear(mtext->location(), c.location);
    EXPECT_NEAR(mtext->width(), c.width, kTol);
    EXPECT_NEAR(mtext->textHeight(), c.textHeight, kTol);
    expectNear(mtext->direction(), c.direction);
    expectNear(mtext->normal(), c.normal);
    expectAngleNear(mtext->rotation(), c.rotation);
  }
}

TEST(MText, LocationIsTheOnlyStretchPoint) {
  auto mtext = sampleMText();
  EXPECT_EQ(stretchPointsOf(*mtext), (std::vector<PzGePoint3d>{{1.0, 1.0, 0.0}}));
  // An index that names no stretch point is ignored with eOk. Index 0 moves freely in space, also
  // off the text's plane: (1,1,0) plus (3,0,1) is (4,1,1).
  ASSERT_EQ(mtext->moveStretchPointsAt({1}, {3.0, 0.0, 0.0}), Pzen::eOk);
  EXPECT_EQ(mtext->location(), PzGePoint3d(1.0, 1.0, 0.0));
  ASSERT_EQ(mtext->moveStretchPointsAt({0}, {3.0, 0.0, 1.0}), Pzen::eOk);
  EXPECT_EQ(mtext->location(), PzGePoint3d(4.0, 1.0, 1.0));
}

TEST(MText, DirectionStaysAUnitVectorInThePlane) {
  auto mtext = sampleMText();
  // The part along the normal is dropped and the rest brought to unit length: (2,2,5) becomes
  // (2,2,0) and then (√½, √½, 0), at 45°. A vector along the normal, such as (0,0,3), leaves
  // nothing to normalize and is refused.
  ASSERT_EQ(mtext->setDirection({2.0, 2.0, 5.0}), Pzen::eOk);
  expectNear(mtext->direction(), {std::sqrt(0.5), std::sqrt(0.5), 0.0});
  expectAngleNear(mtext->rotation(), kPi / 4.0);
  EXPECT_EQ(mtext->setDirection({0.0, 0.0, 3.0}), Pzen::eInvalidInput);
  EXPECT_EQ(mtext->setNormal({}), Pzen::eInvalidInput);
  EXPECT_EQ(mtext->setWidth(-1.0), Pzen::eInvalidInput);
  EXPECT_EQ(mtext->setTextHeight(-1.0), Pzen::eInvalidInput);

  // A new normal keeps the rotation: normal +X has the plane axes +Y, +Z.
  ASSERT_EQ(mtext->setNormal(PzGeVector3d::kXAxis), Pzen::eOk);
  expectAngleNear(mtext->rotation(), kPi / 4.0);
  // At 45° between the plane axes, the direction has equal parts of +Y and +Z.
  expectNear(mtext->direction(), {0.0, std::sqrt(0.5), std::sqrt(0.5)});
}

// The bytes an mtext writes through a copy filer.
std::vector<std::uint8_t> copyBytesOf(const PzDbMText& mtext) {
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  EXPECT_EQ(mtext.dwgOutFields(&filer), Pzen::eOk);
  return filer.bytes();
}

// A fresh mtext read from `bytes` through a copy filer.
PzSmartPtr<PzDbMText> mtextReadFrom(const std::vector<std::uint8_t>& bytes) {
  auto mtext = pzMakeCounted<PzDbMText>();
  PzDbMemoryDwgFiler filer = PzDbMemoryDwgFiler::fromBytes(bytes, PzDb::kCopyFiler);
  EXPECT_EQ(mtext->dwgInFields(&filer), Pzen::eOk);
  return mtext;
}

// A direction out of its plane is projected into it once: the text read
// back files a unit direction in the plane, and every copy of it (and every
// copy of a copy) files the same bytes again. A normal that is a unit vector
// only within 1e-12 is kept as filed.
TEST(MText, DirectionOutOfItsPlaneIsProjectedOnce) {
  struct Case {
    const char* name;
    PzGeVector3d normal;
    PzGeVector3d direction;
    PzGeVector3d projected;
  };
  // Both normals have exact lengths on paper: 0.36 + 0.64 = 1, and (2,3,6) has length 7.
  const PzGeVector3d tilted(0.0, 0.6, 0.8);
  const PzGeVector3d skew = PzGeVector3d(2.0, 3.0, 6.0) * (1.0 / 7.0);
  // In the first case the direction is +X plus (0,0.6,0.8), which lies along the normal, so only
  // +X remains. In the second just a millionth of X stands out from the normal, so rounding errors
  // weigh heavily once the tiny rest is brought to unit length. In the third the direction is
  // already in the plane, since 1.6 × 0.6 - 1.2 × 0.8 = 0, and only its length of 2 has to be
  // halved.
  const Case cases[] = {
      {"normal a unit vector within 1e-12",
       tilted * (1.0 + 8e-13),
       {1.0, 0.6, 0.8},
       PzGeVector3d::kXAxis},
      {"direction close to the normal", skew, skew * 2.0 + PzGeVector3d(1e-6, 0.0, 0.0),
       (PzGeVector3d::kXAxis - skew * skew.x).normal()},
      {"direction in the plane, not a unit vector", tilted, {0.0, 1.6, -1.2}, {0.0, 0.8, -0.6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbMemoryDwgFiler filed(PzDb::kCopyFiler);
    // The record is written by hand because setDirection would project the vector before it was
    // filed. The qualified call writes only the common entity part, and the fields after it must
    // follow the order in which dwgInFields reads them.
    ASSERT_EQ(sampleMText()->PzDbEntity::dwgOutFields(&filed), Pzen::eOk);
    filed.wrPoint3d(PzGePoint3d(1.0, 2.0, 3.0));
    filed.wrVector3d(c.normal);
    filed.wrVector3d(c.direction);
    filed.wrDouble(4.0);
    filed.wrDouble(0.5);
    filed.wrString(L"m");

    PzSmartPtr<PzDbMText> read = mtextReadFrom(filed.bytes());
    // Exact equality is intended: a normal this close to unit length must not be normalized again.
    EXPECT_EQ(read->normal(), c.normal);
    const PzGeVector3d direction = read->direction();
    EXPECT_NEAR(direction.length(), 1.0, 1e-15);
    // The filed normal is normalized for this check, so that its slightly wrong length does not
    // add to the error being measured.
    EXPECT_NEAR(direction.dotProduct(c.normal.normal()), 0.0, 1e-15);
    expectNear(direction, c.projected);

    // Three generations of copies are compared byte for byte without a tolerance. If reading
    // projected an already projected direction again, the last bits could drift from one copy to
    // the next.
    const std::vector<std::uint8_t> first = copyBytesOf(*read);
    PzSmartPtr<PzDbMText> copy = mtextReadFrom(first);
    EXPECT_EQ(copy->direction(), direction);
    const std::vector<std::uint8_t> second = copyBytesOf(*copy);
    EXPECT_EQ(second, first);
    EXPECT_EQ(copyBytesOf(*mtextReadFrom(second)), first);
  }
}

TEST(MText, DxfReaderRefusesBadValues) {
  struct Case {
    const char* name;
    std::string section;
  };
  // The direction (0,0,2) has nothing left once projected into the plane of the default +Z normal,
  // so the reader refuses it just as the setter does.
  const Case cases[] = {
      {"negative width", "100\nAcDbMText\n41\n-1\n"},
      {"negative height", "100\nAcDbMText\n40\n-1\n"},
      {"direction along the normal", "100\nAcDbMText\n11\n0\n21\n0\n31\n2\n"},
      {"zero normal", "100\nAcDbMText\n210\n0\n220\n0\n230\n0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mtext = sampleMText();
    EXPECT_EQ(readDxf(*mtext, c.section), Pzen::eBadDxfData);
    EXPECT_EQ(mtext->width(), 10.0);
    EXPECT_EQ(mtext->contents(), L"notes");
  }
  auto mtext = sampleMText();
  // A successful read does not merge into the old values: the section has no group 41, so the
  // width drops from 10 to 0. The direction (0,3,0) is brought to unit length, exactly +Y.
  ASSERT_EQ(readDxf(*mtext, "100\nAcDbMText\n1\nnew\n11\n0\n21\n3\n31\n0\n"), Pzen::eOk);
  EXPECT_EQ(mtext->contents(), L"new");
  EXPECT_EQ(mtext->direction(), PzGeVector3d::kYAxis);
  EXPECT_EQ(mtext->width(), 0.0);
}

} // namespace
