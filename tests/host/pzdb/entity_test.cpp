// The entity base and what every entity class shares: layer and visibility
// and their filing, the registration of each class, DWG round trips through
// the copy and drawing-file filers and DXF round trips through the text
// filer, readers refusing a missing subclass marker and counts beyond the
// data, transformed copies, translations moving every stretch point and the
// matrices each class refuses.
#include "pzdb/curves.h"
#include "pzdb/database.h"
#include "pzdb/dimension.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/hatch.h"
#include "pzdb/leader.h"
#include "pzdb/text.h"
#include "support/geometry_expect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// ---------------------------------------------------------------------------
// One sample of every entity class, every field set away from its default.

void setEntityPart(PzDbEntity& entity) {
  // ASSERT_EQ in this helper returns only from the helper: a failed setter is reported, but the
  // sample builder that called it goes on with a half-set entity.
  ASSERT_EQ(entity.setLayer(L"Walls"), Pzen::eOk);
  ASSERT_EQ(entity.setVisibility(PzDb::kInvisible), Pzen::eOk);
}

// GetStretchPointsAppends spells out these two points as literals, so the coordinates here and the
// expectations there have to change together.
PzSmartPtr<PzDbEntity> sampleLine() {
  auto line = pzMakeCounted<PzDbLine>();
  setEntityPart(*line);
  line->setStartPoint({1.0, 2.0, 3.0});
  line->setEndPoint({4.0, 6.0, 3.0});
  return line;
}

PzSmartPtr<PzDbEntity> sampleCircle() {
  auto circle = pzMakeCounted<PzDbCircle>();
  setEntityPart(*circle);
  circle->setCenter({1.0, 2.0, 0.5});
  // Builders return a value, and gtest's ASSERT macros can only be used in functions returning
  // void, hence EXPECT for every checked setter in them.
  EXPECT_EQ(circle->setRadius(2.5), Pzen::eOk);
  // The normal points along Y, so the circle lies in the XZ plane. A reader that dropped the
  // normal would leave another one in the copy and fail the byte comparison.
  EXPECT_EQ(circle->setNormal({0.0, 1.0, 0.0}), Pzen::eOk);
  return circle;
}

PzSmartPtr<PzDbEntity> sampleArc() {
  auto arc = pzMakeCounted<PzDbArc>();
  setEntityPart(*arc);
  arc->setCenter({-1.0, 2.0, 0.0});
  EXPECT_EQ(arc->setRadius(3.0), Pzen::eOk);
  arc->setStartAngle(0.25);
  arc->setEndAngle(2.5);
  return arc;
}

PzSmartPtr<PzDbEntity> samplePolyline() {
  auto polyline = pzMakeCounted<PzDbPolyline>();
  setEntityPart(*polyline);
  EXPECT_EQ(polyline->addVertexAt(0, {0.0, 0.0}, 0.0, 0.5, 0.25), Pzen::eOk);
  // The third argument, 1.0, makes the segment from this vertex an arc. The non-uniform scaling
  // table relies on it: its polyline case is expected to be refused because of that segment.
  EXPECT_EQ(polyline->addVertexAt(1, {2.0, 0.0}, 1.0), Pzen::eOk);
  EXPECT_EQ(polyline->addVertexAt(2, {2.0, 2.0}), Pzen::eOk);
  polyline->setClosed(true);
  polyline->setElevation(1.5);
  return polyline;
}

PzSmartPtr<PzDbEntity> sampleText() {
  auto text = pzMakeCounted<PzDbText>();
  setEntityPart(*text);
  text->setPosition({1.0, 2.0, 0.0});
  text->setAlignmentPoint({3.0, 2.0, 0.0});
  EXPECT_EQ(text->setHeight(2.0), Pzen::eOk);
  text->setRotation(kPi / 6.0);
  // A line break cannot stand as it is inside a value of a line-based DXF text, and DXF uses the
  // caret to introduce its control character escapes. The string holds both, so the DXF round trip
  // has to encode and decode them.
  text->setTextString(L"Door ^ 1\nsecond");
  EXPECT_EQ(text->setHorizontalMode(PzDb::kTextCenter), Pzen::eOk);
  EXPECT_EQ(text->setVerticalMode(PzDb::kTextTop), Pzen::eOk);
  return text;
}

PzSmartPtr<PzDbEntity> sampleMText() {
  auto mtext = pzMakeCounted<PzDbMText>();
  setEntityPart(*mtext);
  mtext->setLocation({5.0, 6.0, 0.0});
  EXPECT_EQ(mtext->setWidth(10.0), Pzen::eOk);
  EXPECT_EQ(mtext->setTextHeight(2.5), Pzen::eOk);
  EXPECT_EQ(mtext->setDirection({0.0, 1.0, 0.0}), Pzen::eOk);
  // The escaped backslash puts the inline format code \L inside braces into the contents. The
  // round trips compare the raw contents, so the code must pass through filing unchanged.
  mtext->setContents(L"{\\Lnotes}");
  return mtext;
}

PzSmartPtr<PzDbEntity> sampleHatch() {
  auto hatch = pzMakeCounted<PzDbHatch>();
  setEntityPart(*hatch);
  EXPECT_EQ(hatch->setPatternName(L"ANSI31"), Pzen::eOk);
  hatch->setElevation(-2.0);
  // The loops differ in vertex count, four and then three, so a reader that mixes up the loop
  // count with a loop's vertex count cannot rebuild both.
  EXPECT_EQ(hatch->appendLoop({{0.0, 0.0}, {4.0, 0.0}, {4.0, 3.0}, {0.0, 3.0}}), Pzen::eOk);
  EXPECT_EQ(hatch->appendLoop({{1.0, 1.0}, {2.0, 1.0}, {1.5, 2.0}}), Pzen::eOk);
  return hatch;
}

// Sets what both dimension classes take from their common base. The DXF form files it in a section
// of its own, AcDbDimension, ahead of the aligned section.
void setDimensionPart(PzDbDimension& dimension) {
  setEntityPart(dimension);
  dimension.setTextPosition({1.5, 6.0, 0.0});
}

PzSmartPtr<PzDbEntity> sampleAlignedDimension() {
  auto dimension = pzMakeCounted<PzDbAlignedDimension>();
  setDimensionPart(*dimension);
  dimension->setXLine1Point({0.0, 0.0, 0.0});
  dimension->setXLine2Point({3.0, 4.0, 0.0});
  dimension->setDimLinePoint({-1.0, 5.0, 0.0});
  return dimension;
}

PzSmartPtr<PzDbEntity> sampleRotatedDimension() {
  auto dimension = pzMakeCounted<PzDbRotatedDimension>();
  setDimensionPart(*dimension);
  dimension->setXLine1Point({0.0, 0.0, 0.0});
  dimension->setXLine2Point({3.0, 4.0, 0.0});
  dimension->setDimLinePoint({0.0, 5.0, 0.0});
  // A quarter turn, so the rotated sample carries one field more than the aligned one; in DXF that
  // class adds its own section after the aligned one.
  dimension->setRotation(kPi / 2.0);
  return dimension;
}

PzSmartPtr<PzDbEntity> sampleLeader() {
  auto leader = pzMakeCounted<PzDbLeader>();
  setEntityPart(*leader);
  leader->appendVertex({0.0, 0.0, 0.0});
  leader->appendVertex({1.0, 1.0, 0.0});
  leader->appendVertex({3.0, 1.0, 0.0});
  return leader;
}

PzSmartPtr<PzDbEntity> sampleMLeader() {
  auto mleader = pzMakeCounted<PzDbMLeader>();
  setEntityPart(*mleader);
  // Both addLeaderLine calls are handed this one variable, and nothing reads it afterwards.
  int index = -1;
  mleader->addLeaderLine({{0.0, 0.0, 0.0}, {1.0, 1.0, 0.0}}, index);
  mleader->addLeaderLine({{5.0, 0.0, 0.0}, {4.0, 1.0, 0.0}}, index);
  mleader->setContentLocation({2.0, 2.0, 0.0});
  mleader->setContents(L"see detail");
  return mleader;
}

struct EntityCase {
  const char* name;
  // Must build an equal but separate entity on each call: TransformedCopyLeavesTheSourceUnchanged
  // calls it twice and expects the same bytes from both after the same rotation. A counter or
  // random value in a builder would break that.
  std::function<PzSmartPtr<PzDbEntity>()> make;
  const wchar_t* className;
  // The record name does not identify the class by itself, since both dimension classes file as
  // DIMENSION. className tells them apart.
  const wchar_t* dxfName;
};

// The tests that loop over this table cover a new entity class as soon as its row is added. The
// row's sample must differ from a default-built entity in its filed fields, which the clone test
// checks.
const EntityCase kEveryEntity[] = {
    {"line", sampleLine, L"AcDbLine", L"LINE"},
    {"circle", sampleCircle, L"AcDbCircle", L"CIRCLE"},
    {"arc", sampleArc, L"AcDbArc", L"ARC"},
    {"polyline", samplePolyline, L"AcDbPolyline", L"LWPOLYLINE"},
    {"text", sampleText, L"AcDbText", L"TEXT"},
    {"mtext", sampleMText, L"AcDbMText", L"MTEXT"},
    {"hatch", sampleHatch, L"AcDbHatch", L"HATCH"},
    {"aligned dimension", sampleAlignedDimension, L"AcDbAlignedDimension", L"DIMENSION"},
    {"rotated dimension", sampleRotatedDimension, L"AcDbRotatedDimension", L"DIMENSION"},
    {"leader", sampleLeader, L"AcDbLeader", L"LEADER"},
    {"mleader", sampleMLeader, L"AcDbMLeader", L"MULTILEADER"},
};

// ---------------------------------------------------------------------------
// Filing helpers

std::vector<std::uint8_t> copyFilerBytes(const PzDbObject& object) {
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  EXPECT_EQ(object.dwgOutFields(&filer), Pzen::eOk);
  return filer.bytes();
}

std::string dxfText(const PzDbObject& object) {
  // dxfOutFields writes no leading record name, so the text starts at the object part (group 330).
  // Use dxfOut, as WholeObjectDxfStartsWithTheRecordName does, to get the 0 group as well.
  PzDbAsciiDxfFiler filer;
  EXPECT_EQ(object.dxfOutFields(&filer), Pzen::eOk);
  return filer.text();
}

PzSmartPtr<PzDbEntity> freshOf(const PzDbEntity& entity) {
  // Goes through the runtime class, so the result has the entity's actual class even though the
  // argument is a base reference. The class needs a factory, which the abstract bases PzDbEntity
  // and PzDbDimension do not have.
  return PzSmartPtr<PzDbEntity>(entity.isA()->create());
}

Pzen::ErrorStatus readDxf(PzDbEntity& entity, const std::string& text) {
  // The second argument is the drawing that handles are resolved against. With null the entity is
  // read on its own, outside a drawing.
  PzDbAsciiDxfFiler reader(text, nullptr);
  return entity.dxfInFields(&reader);
}

// The text with the item (100 marker) taken out.
std::string withoutMarker(std::string text, const std::string& marker) {
  // The closing line break is part of the item, so a marker does not match a longer name that
  // starts with it. Only the first match is removed, and the groups of that section stay in the
  // text without their heading.
  const std::string item = "100\n" + marker + "\n";
  const std::size_t at = text.find(item);
  EXPECT_NE(at, std::string::npos) << marker;
  if (at != std::string::npos)
    text.erase(at, item.size());
  return text;
}

// ---------------------------------------------------------------------------
// The entity part

TEST(Entity, LayerAndVisibilityDefaultsAndSetters) {
  auto line = pzMakeCounted<PzDbLine>();
  EXPECT_EQ(line->layer(), L"0");
  EXPECT_EQ(line->visibility(), PzDb::kVisible);
  EXPECT_EQ(line->setLayer(L"Doors"), Pzen::eOk);
  EXPECT_EQ(line->setVisibility(PzDb::kInvisible), Pzen::eOk);
  EXPECT_EQ(line->layer(), L"Doors");
  EXPECT_EQ(line->visibility(), PzDb::kInvisible);

  // Refused values must not disturb the accepted ones: after the empty layer name and the
  // out-of-range visibility 7, the line is still on Doors and still invisible.
  EXPECT_EQ(line->setLayer(L""), Pzen::eInvalidInput);
  EXPECT_EQ(line->setVisibility(static_cast<PzDb::Visibility>(7)), Pzen::eInvalidInput);
  EXPECT_EQ(line->layer(), L"Doors");
  EXPECT_EQ(line->visibility(), PzDb::kInvisible);
}

TEST(Entity, DxfWritesTheLayerAndVisibilityOnlyWhenInvisible) {
  auto line = pzMakeCounted<PzDbLine>();
  ASSERT_EQ(line->setLayer(L"Doors"), Pzen::eOk);
  const std::string visible = dxfText(*line);
  // Cuts the text off where the line's own section starts, leaving the object part and the entity
  // part. The 330 group holds 0 because the line belongs to no drawing and has no owner. Group 60
  // is absent while the line is visible.
  EXPECT_EQ(visible.substr(0, visible.find("100\nAcDbLine")),
            "330\n0\n100\nAcDbEntity\n8\nDoors\n");

  ASSERT_EQ(line->setVisibility(PzDb::kInvisible), Pzen::eOk);
  const std::string invisible = dxfText(*line);
  EXPECT_EQ(invisible.substr(0, invisible.find("100\nAcDbLine")),
            "330\n0\n100\nAcDbEntity\n8\nDoors\n60\n1\n");
}

TEST(Entity, DxfReaderTakesDefaultsForMissingGroupsAndRefusesBadValues) {
  struct Case {
    const char* name;
    // Holds the text up to the class section. The loop appends a bare AcDbLine marker, so the
    // line's own section is present but has no points, and the accepted cases show that this is no
    // error.
    std::string entityPart;
    Pzen::ErrorStatus status;
    const wchar_t* layer;
    PzDb::Visibility visibility;
  };
  const Case cases[] = {
      {"no groups", "100\nAcDbEntity\n", Pzen::eOk, L"0", PzDb::kVisible},
      {"visible", "100\nAcDbEntity\n8\nA\n60\n0\n", Pzen::eOk, L"A", PzDb::kVisible},
      {"invisible", "100\nAcDbEntity\n8\nA\n60\n1\n", Pzen::eOk, L"A", PzDb::kInvisible},
      {"unknown groups skipped", "100\nAcDbEntity\n62\n5\n8\nA\n", Pzen::eOk, L"A", PzDb::kVisible},
      {"no marker", "8\nA\n", Pzen::eBadDxfData, L"Keep", PzDb::kInvisible},
      {"empty layer", "100\nAcDbEntity\n8\n\n", Pzen::eBadDxfData, L"Keep", PzDb::kInvisible},
      {"visibility 2", "100\nAcDbEntity\n60\n2\n", Pzen::eBadDxfData, L"Keep", PzDb::kInvisible},
      {"visibility not a number", "100\nAcDbEntity\n60\nyes\n", Pzen::eBadDxfData, L"Keep",
       PzDb::kInvisible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto line = pzMakeCounted<PzDbLine>();
    // Starting away from the defaults separates the two outcomes. A successful read without groups
    // resets the line to layer 0 and visible, whereas a refused read leaves Keep and invisible as
    // they were.
    ASSERT_EQ(line->setLayer(L"Keep"), Pzen::eOk);
    ASSERT_EQ(line->setVisibility(PzDb::kInvisible), Pzen::eOk);
    EXPECT_EQ(readDxf(*line, c.entityPart + "100\nAcDbLine\n"), c.status);
    EXPECT_EQ(line->layer(), c.layer);
    EXPECT_EQ(line->visibility(), c.visibility);
  }
}

TEST(Entity, DwgReaderRefusesABadVisibility) {
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  filer.wrInt32(0); // the object part of a copy filer: no extended data
  filer.wrString(L"A");
  // The visibility is stored as a 16-bit integer, where 0 stands for visible. 3 is no visibility,
  // so the reader has to stop here.
  filer.wrInt16(3);
  // Writing leaves the filer's position behind the last item. Without the rewind the reader would
  // start at the end and fail for the wrong reason.
  filer.rewind();
  auto line = pzMakeCounted<PzDbLine>();
  EXPECT_EQ(line->dwgInFields(&filer), Pzen::eFilerError);
  // Layer A was read without trouble before the bad visibility, yet it must not show up: the
  // entity part is taken over as a whole or not at all.
  EXPECT_EQ(line->layer(), L"0");
  EXPECT_EQ(line->visibility(), PzDb::kVisible);
}

TEST(Entity, ClassesAreRegisteredWithTheirParentsAndRecordNames) {
  for (const EntityCase& c : kEveryEntity) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> entity = c.make();
    PzRxClass* cls = entity->isA();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->name(), c.className);
    EXPECT_EQ(PzString(cls->dxfName()), c.dxfName);
    EXPECT_TRUE(entity->isKindOf(PzDbEntity::desc()));
    EXPECT_TRUE(cls->hasFactory());
  }
  ASSERT_NE(PzDbEntity::desc(), nullptr);
  EXPECT_EQ(PzDbEntity::desc()->myParent(), PzDbObject::desc());
  // Entity and dimension are abstract bases. They are registered so that isKindOf and desc work,
  // but an object of them cannot be created by class.
  EXPECT_FALSE(PzDbEntity::desc()->hasFactory());
  ASSERT_NE(PzDbDimension::desc(), nullptr);
  EXPECT_FALSE(PzDbDimension::desc()->hasFactory());
  EXPECT_EQ(PzDbAlignedDimension::desc()->myParent(), PzDbDimension::desc());
  EXPECT_EQ(PzDbRotatedDimension::desc()->myParent(), PzDbDimension::desc());
  // An arc files an AcDbCircle section in DXF, which suggests a derived class, but in the class
  // tree it is no circle. Code that looks for circles with isKindOf therefore does not find arcs.
  EXPECT_FALSE(PzDbArc::desc()->isDerivedFrom(PzDbCircle::desc()));
}

TEST(Entity, WholeObjectDxfStartsWithTheRecordName) {
  auto circle = pzMakeCounted<PzDbCircle>();
  PzDbAsciiDxfFiler filer;
  ASSERT_EQ(circle->dxfOut(&filer), Pzen::eOk);
  // The ten characters are "0", a break, "CIRCLE", a break and the 3 that begins the next group
  // code, 330. So the record name comes first and the fields follow it directly.
  EXPECT_EQ(filer.text().substr(0, 10), "0\nCIRCLE\n3");
}

// ---------------------------------------------------------------------------
// Round trips of every class

TEST(EntityFiling, CloneCopiesEveryFieldThroughTheCopyFiler) {
  for (const EntityCase& c : kEveryEntity) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> original = c.make();
    PzSmartPtr<PzDbEntity> copy(original->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->isA(), original->isA());
    EXPECT_EQ(copyFilerBytes(*copy), copyFilerBytes(*original));
    // Guards the comparison above. If a sample equalled a default-built entity, a clone that
    // copied nothing would pass too.
    EXPECT_NE(copyFilerBytes(*freshOf(*original)), copyFilerBytes(*original));
    EXPECT_EQ(copy->layer(), L"Walls");
    EXPECT_EQ(copy->visibility(), PzDb::kInvisible);
  }
}

TEST(EntityFiling, CopyFromTakesTheOtherEntitysData) {
  for (const EntityCase& c : kEveryEntity) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> original = c.make();
    PzSmartPtr<PzDbEntity> target = freshOf(*original);
    // The target starts with default fields, so equal bytes afterwards can only come from
    // copyFrom.
    target->copyFrom(original.get());
    EXPECT_EQ(copyFilerBytes(*target), copyFilerBytes(*original));
  }
}

TEST(EntityFiling, DwgRoundTripThroughTheDrawingFileFiler) {
  for (const EntityCase& c : kEveryEntity) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> original = c.make();
    PzDbMemoryDwgFiler filer(PzDb::kFileFiler);
    ASSERT_EQ(original->dwgOutFields(&filer), Pzen::eOk);
    // A second filer is built from the written bytes alone, as when a file is loaded, so no state
    // of the writing filer can help the reader.
    PzDbMemoryDwgFiler reader =
        PzDbMemoryDwgFiler::fromBytes(filer.bytes(), PzDb::kFileFiler, nullptr);
    PzSmartPtr<PzDbEntity> copy = freshOf(*original);
    ASSERT_EQ(copy->dwgInFields(&reader), Pzen::eOk);
    // Reading must use up exactly what was written. Bytes left over mean that the field lists of
    // dwgOutFields and dwgInFields have drifted apart, which in a longer stream would shift
    // whatever follows.
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(copyFilerBytes(*copy), copyFilerBytes(*original));
  }
}

TEST(EntityFiling, DxfRoundTripThroughTheTextFiler) {
  for (const EntityCase& c : kEveryEntity) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> original = c.make();
    const std::string text = dxfText(*original);
    PzSmartPtr<PzDbEntity> copy = freshOf(*original);
    ASSERT_EQ(readDxf(*copy, text), Pzen::eOk);
    // Two checks with different reach: equal text shows that writing is repeatable, and equal
    // bytes show that the values survived. An angle such as kPi / 6.0 has no short decimal form,
    // so the text must carry enough digits to restore it.
    EXPECT_EQ(dxfText(*copy), text);
    EXPECT_EQ(copyFilerBytes(*copy), copyFilerBytes(*original));
  }
}

TEST(EntityFiling, DxfReaderStopsAtTheNextObject) {
  PzSmartPtr<PzDbEntity> original = sampleLine();
  PzSmartPtr<PzDbEntity> copy = freshOf(*original);
  PzDbAsciiDxfFiler reader(dxfText(*original) + "0\nCIRCLE\n", nullptr);
  ASSERT_EQ(copy->dxfInFields(&reader), Pzen::eOk);
  // The 0 group opens the next record. The reader has to look at it to know that its own data has
  // ended, and must leave it unread so the caller can pick up the next object from here.
  EXPECT_EQ(reader.nextItem(), 0);
  EXPECT_EQ(reader.rdString(), L"CIRCLE");
}

TEST(EntityFiling, DxfReadersRefuseAMissingSubclassMarker) {
  // Each class commits its own section once it was read whole, after its
  // base's: when a later section is refused, the sections before it stay
  // read (`pointsKept` says whether the stretch points are still those of
  // a fresh entity).
  struct Case {
    const char* name;
    std::function<PzSmartPtr<PzDbEntity>()> make;
    const char* marker;
    // False for the cases where the dimension base section is accepted before the removed marker
    // is missed. The sample's text position has then already been taken over, so the stretch
    // points may have changed.
    bool pointsKept;
  };
  const Case cases[] = {
      {"entity part", sampleLine, "AcDbEntity", true},
      {"line", sampleLine, "AcDbLine", true},
      {"circle", sampleCircle, "AcDbCircle", true},
      {"circle part of the arc", sampleArc, "AcDbCircle", true},
      {"arc", sampleArc, "AcDbArc", true},
      {"polyline", samplePolyline, "AcDbPolyline", true},
      {"text", sampleText, "AcDbText", true},
      {"mtext", sampleMText, "AcDbMText", true},
      {"hatch", sampleHatch, "AcDbHatch", true},
      {"dimension part", sampleAlignedDimension, "AcDbDimension", true},
      {"aligned dimension", sampleAlignedDimension, "AcDbAlignedDimension", false},
      {"aligned part of the rotated dimension", sampleRotatedDimension, "AcDbAlignedDimension",
       false},
      {"rotated dimension", sampleRotatedDimension, "AcDbRotatedDimension", false},
      {"leader", sampleLeader, "AcDbLeader", true},
      {"mleader", sampleMLeader, "AcDbMLeader", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> original = c.make();
    PzSmartPtr<PzDbEntity> copy = freshOf(*original);
    // Taken from the fresh entity, not from the sample: a refused read should leave these default
    // points in place.
    const std::vector<PzGePoint3d> before = stretchPointsOf(*copy);
    EXPECT_EQ(readDxf(*copy, withoutMarker(dxfText(*original), c.marker)), Pzen::eBadDxfData);
    // A false flag only skips the check; the test does not demand that the points have changed.
    if (c.pointsKept) {
      EXPECT_EQ(stretchPointsOf(*copy), before);
    }
  }
}

// The DXF object part and entity part before a class's section.
std::string entityDxf(const std::string& section) {
  // Layer 0 is the default, so an entity that accepted this part and then refused its own section
  // still files the same bytes as a fresh one. The byte comparison in the next test depends on
  // that.
  return "100\nAcDbEntity\n8\n0\n" + section;
}

TEST(EntityFiling, DxfCountsBeyondTheDataAreRefusedWithoutAllocating) {
  struct Case {
    const char* name;
    std::function<PzSmartPtr<PzDbEntity>()> make;
    std::string text;
  };
  // Each text promises more than it holds or gives a negative count. In the first, group 90
  // announces 1000000000 vertices and one 10/20 pair follows; in the boundary id case, group 97
  // announces as many ids and a single 330 follows.
  const Case cases[] = {
      {"polyline vertices", [] { return PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbPolyline>()); },
       entityDxf("100\nAcDbPolyline\n90\n1000000000\n10\n1\n20\n2\n")},
      {"polyline vertices, negative",
       [] { return PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbPolyline>()); },
       entityDxf("100\nAcDbPolyline\n90\n-1\n")},
      {"hatch loops", [] { return PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbHatch>()); },
       entityDxf("100\nAcDbHatch\n2\nSOLID\n91\n1000000000\n93\n0\n97\n0\n")},
      {"hatch loop vertices", [] { return PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbHatch>()); },
       entityDxf("100\nAcDbHatch\n91\n1\n93\n1000000000\n10\n0\n20\n0\n")},
      {"hatch boundary ids", [] { return PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbHatch>()); },
       entityDxf("100\nAcDbHatch\n71\n1\n91\n1\n93\n0\n97\n1000000000\n330\n1F\n")},
      {"leader vertices", [] { return PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbLeader>()); },
       entityDxf("100\nAcDbLeader\n76\n1000000000\n10\n0\n20\n0\n30\n0\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> entity = c.make();
    EXPECT_EQ(readDxf(*entity, c.text), Pzen::eBadDxfData);
    // A refused count must leave nothing behind, not even the items that were present, so the
    // entity has to match a newly made one.
    EXPECT_EQ(copyFilerBytes(*entity), copyFilerBytes(*c.make()));
  }
}

// Writes what a copy filer holds before a class's fields: the object part
// (no extended data) and the entity part.
void writeEntityPart(PzDbDwgFiler& filer) {
  // The order and widths, 32-bit integer, string, 16-bit integer, must match what dwgInFields
  // reads. Any other layout would make the read fail before it reaches the class's count. Layer 0
  // and visibility 0 are the defaults, so this part adds no difference of its own.
  filer.wrInt32(0);
  filer.wrString(L"0");
  filer.wrInt16(0);
}

TEST(EntityFiling, DwgCountsBeyondTheDataEndAtTheFilersEnd) {
  struct Case {
    const char* name;
    std::function<PzSmartPtr<PzDbEntity>()> make;
    // Writes the class's own fields up to and including the bad count, in the order its
    // dwgInFields reads them. If a class changes its DWG layout, its lambda here has to follow.
    std::function<void(PzDbDwgFiler&)> write;
  };
  const Case cases[] = {
      {"polyline vertices", [] { return PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbPolyline>()); },
       [](PzDbDwgFiler& filer) {
         filer.wrBool(false);
         filer.wrDouble(0.0);
         filer.wrVector3d(PzGeVector3d::kZAxis);
         filer.wrInt32(1000000000);
         // One point where the count promises 1000000000, so the reader gets a first vertex and
         // then runs out of data.
         filer.wrPoint2d({1.0, 2.0});
       }},
      {"polyline vertices, negative",
       [] { return PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbPolyline>()); },
       [](PzDbDwgFiler& filer) {
         filer.wrBool(false);
         filer.wrDouble(0.0);
         filer.wrVector3d(PzGeVector3d::kZAxis);
         // A negative count has to be refused outright. Taken as a loop bound it would mean zero
         // rounds, and the read would wrongly succeed.
         filer.wrInt32(-5);
       }},
      {"hatch loops", [] { return PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbHatch>()); },
       [](PzDbDwgFiler& filer) {
         filer.wrVector3d(PzGeVector3d::kZAxis);
         filer.wrDouble(0.0);
         filer.wrString(L"SOLID");
         filer.wrBool(false);
         filer.wrInt32(1000000000);
         filer.wrInt32(0);
         filer.wrInt32(0);
       }},
      {"leader vertices", [] { return PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbLeader>()); },
       [](PzDbDwgFiler& filer) {
         filer.wrInt32(1000000000);
         filer.wrPoint3d({1.0, 2.0, 3.0});
       }},
      {"mleader lines", [] { return PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbMLeader>()); },
       [](PzDbDwgFiler& filer) {
         filer.wrString(L"");
         filer.wrPoint3d({});
         filer.wrInt32(1000000000);
         filer.wrInt32(0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
    writeEntityPart(filer);
    c.write(filer);
    // The parts are written one after the other into the same filer that is read next, so the
    // position has to return to the start.
    filer.rewind();
    PzSmartPtr<PzDbEntity> entity = c.make();
    // The DWG side reports eFilerError where the DXF readers answer eBadDxfData for the same kind
    // of broken count.
    EXPECT_EQ(entity->dwgInFields(&filer), Pzen::eFilerError);
    EXPECT_EQ(copyFilerBytes(*entity), copyFilerBytes(*c.make()));
  }
}

// ---------------------------------------------------------------------------
// Transforms every class shares

TEST(EntityTransform, TranslationMovesEveryStretchPoint) {
  // Three different components, one of them negative, so a swapped axis or a lost sign shows up.
  // The Z part matters for the flat classes too, which have to take it into their elevation or
  // points.
  const PzGeVector3d offset(1.0, -2.0, 3.0);
  for (const EntityCase& c : kEveryEntity) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> entity = c.make();
    // The points are taken before the transform and shifted here by hand, so the expectation does
    // not depend on transformBy.
    std::vector<PzGePoint3d> expected = stretchPointsOf(*entity);
    for (PzGePoint3d& point : expected)
      point += offset;
    ASSERT_EQ(entity->transformBy(PzGeMatrix3d::translation(offset)), Pzen::eOk);
    expectNear(stretchPointsOf(*entity), expected);
  }
}

TEST(EntityTransform, TransformedCopyLeavesTheSourceUnchanged) {
  // A quarter turn about the vertical axis through (1, 1, 0). The sample line's start (1, 2, 3),
  // for example, lies one unit above the centre in Y and goes to (0, 1, 3).
  const PzGeMatrix3d rotation =
      PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kZAxis, PzGePoint3d(1.0, 1.0, 0.0));
  for (const EntityCase& c : kEveryEntity) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> source = c.make();
    const std::vector<std::uint8_t> before = copyFilerBytes(*source);
    PzSmartPtr<PzDbEntity> copy;
    ASSERT_EQ(source->getTransformedCopy(rotation, copy), Pzen::eOk);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->isA(), source->isA());
    EXPECT_FALSE(copy->isDatabaseResident());
    EXPECT_EQ(copyFilerBytes(*source), before);

    // A second sample is turned in place. The copy must equal it byte for byte, so
    // getTransformedCopy has to give the same result as transformBy on the entity itself.
    PzSmartPtr<PzDbEntity> expected = c.make();
    ASSERT_EQ(expected->transformBy(rotation), Pzen::eOk);
    EXPECT_EQ(copyFilerBytes(*copy), copyFilerBytes(*expected));
  }
}

TEST(EntityTransform, NonUniformScalingIsRefusedWhereTheGeometryCannotTakeIt) {
  // Doubles X and leaves Y and Z. Classes that are plain lists of points can follow this; those
  // that keep a radius, an arc, a height, a direction or a measured distance are expected to
  // refuse.
  const PzGeMatrix3d stretch = PzGeMatrix3d::scaling(PzGeScale3d(2.0, 1.0, 1.0));
  struct Case {
    const char* name;
    std::function<PzSmartPtr<PzDbEntity>()> make;
    Pzen::ErrorStatus status;
  };
  const Case cases[] = {
      {"line", sampleLine, Pzen::eOk},
      {"circle", sampleCircle, Pzen::eInvalidInput},
      {"arc", sampleArc, Pzen::eInvalidInput},
      {"polyline with an arc segment", samplePolyline, Pzen::eInvalidInput},
      {"text", sampleText, Pzen::eInvalidInput},
      {"mtext", sampleMText, Pzen::eInvalidInput},
      {"hatch", sampleHatch, Pzen::eInvalidInput},
      {"aligned dimension", sampleAlignedDimension, Pzen::eInvalidInput},
      {"rotated dimension", sampleRotatedDimension, Pzen::eInvalidInput},
      {"leader", sampleLeader, Pzen::eOk},
      {"mleader", sampleMLeader, Pzen::eOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> entity = c.make();
    const std::vector<std::uint8_t> before = copyFilerBytes(*entity);
    EXPECT_EQ(entity->transformBy(stretch), c.status);
    // A refused transform must be refused before anything is changed. For the accepted classes
    // only the status is checked here.
    if (c.status != Pzen::eOk) {
      EXPECT_EQ(copyFilerBytes(*entity), before);
    }
  }
}

TEST(EntityTransform, TransformedCopyAnswersTheRefusalWithoutACopy) {
  PzSmartPtr<PzDbEntity> circle = sampleCircle();
  // Starts out holding a line, so the check at the end shows that a refusal empties the output
  // pointer instead of leaving the old entity in it.
  PzSmartPtr<PzDbEntity> copy = sampleLine();
  // The sample circle's normal is Y, and this matrix stretches along Y only, so the circle would
  // keep its round shape. It is refused all the same: the matrix decides, not the resulting curve.
  EXPECT_EQ(circle->getTransformedCopy(PzGeMatrix3d::scaling(PzGeScale3d(1.0, 2.0, 1.0)), copy),
            Pzen::eInvalidInput);
  EXPECT_FALSE(copy);
}

TEST(EntityTransform, DrawingObjectsNeedAWriteOpen) {
  PzDbDatabase db;
  PzDbObjectId id;
  {
    // The block ends the life of the adding pointer, so the line is no longer held open when it is
    // opened again through its id.
    PzSmartPtr<PzDbEntity> line = sampleLine();
    ASSERT_EQ(db.addPzDbObject(id, line.get()), Pzen::eOk);
  }
  PzSmartPtr<PzDbEntity> line = pzdbOpen<PzDbEntity>(id, PzDb::kForRead);
  ASSERT_TRUE(line);
  const PzGeMatrix3d move = PzGeMatrix3d::translation({1.0, 0.0, 0.0});
  // Changing a drawing object that is open for read is answered with an exception, not with an
  // error status, so callers cannot rely on the return value for this mistake.
  EXPECT_THROW((void)line->transformBy(move), PzError);
  PzSmartPtr<PzDbEntity> copy;
  // The transform is applied to a copy outside the drawing and the source is only read, so a read
  // open is enough.
  EXPECT_EQ(line->getTransformedCopy(move, copy), Pzen::eOk);
  EXPECT_FALSE(copy->isDatabaseResident());
}

TEST(EntityStretch, IndexesOutsideTheListMoveNothing) {
  for (const EntityCase& c : kEveryEntity) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbEntity> entity = c.make();
    const std::vector<std::uint8_t> before = copyFilerBytes(*entity);
    const int count = static_cast<int>(stretchPointsOf(*entity).size());
    // Just below the range, just past its end and well past it. For the line with its two points
    // these are -1, 2 and 7. Such indexes are skipped and the call still succeeds.
    EXPECT_EQ(entity->moveStretchPointsAt({-1, count, count + 5}, {1.0, 1.0, 1.0}), Pzen::eOk);
    EXPECT_EQ(entity->moveStretchPointsAt({}, {1.0, 1.0, 1.0}), Pzen::eOk);
    EXPECT_EQ(copyFilerBytes(*entity), before);
  }
}

TEST(EntityStretch, GetStretchPointsAppends) {
  PzSmartPtr<PzDbEntity> line = sampleLine();
  PzArray<PzGePoint3d> points;
  // A point already in the array must stay in front: callers can gather the points of several
  // entities in one array, but have to clear it themselves when they want one entity's points
  // alone.
  points.append({9.0, 9.0, 9.0});
  ASSERT_EQ(line->getStretchPoints(points), Pzen::eOk);
  ASSERT_EQ(points.length(), 3);
  EXPECT_EQ(points[0], PzGePoint3d(9.0, 9.0, 9.0));
  EXPECT_EQ(points[1], PzGePoint3d(1.0, 2.0, 3.0));
  EXPECT_EQ(points[2], PzGePoint3d(4.0, 6.0, 3.0));
}

TEST(EntityReactors, PersistentReactorsSurviveTheDrawingFileFiler) {
  PzDbDatabase db;
  PzDbObjectId reactorId;
  {
    PzSmartPtr<PzDbEntity> reactor = sampleLine();
    ASSERT_EQ(db.addPzDbObject(reactorId, reactor.get()), Pzen::eOk);
  }
  PzSmartPtr<PzDbEntity> circle = sampleCircle();
  ASSERT_EQ(db.addPzDbObject(circle.get()), Pzen::eOk);
  circle->addPersistentReactor(reactorId);

  // Unlike the other round trips this filer is given the drawing. The reactor is a reference to
  // another object, and the reader needs the drawing to turn it back into the same id.
  PzDbMemoryDwgFiler filer(PzDb::kFileFiler, &db);
  ASSERT_EQ(circle->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  PzSmartPtr<PzDbEntity> copy = freshOf(*circle);
  ASSERT_EQ(copy->dwgInFields(&filer), Pzen::eOk);
  // The fresh copy had no reactors and was never added to the drawing, so the one id found here
  // came through the filer.
  PzArray<PzDbObjectId> reactors = copy->getPersistentReactors();
  ASSERT_EQ(reactors.length(), 1);
  EXPECT_EQ(reactors[0], reactorId);
}

} // namespace
