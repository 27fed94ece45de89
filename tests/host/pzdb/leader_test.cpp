// Leaders and multileaders on worked coordinates: any affine map (mirroring,
// non-uniform and singular scaling included), stretch points and moves,
// vertex and leader-line access, and their DXF sections.
#include "pzdb/dxf_filer.h"
#include "pzdb/leader.h"
#include "support/geometry_expect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Points = std::vector<PzGePoint3d>;

// Writes the entity's fields and returns the text from the group 100 line of the given marker to
// the end, which cuts off what the base classes wrote before it. If the marker was not written,
// find gives npos and substr throws std::out_of_range, so the test fails.
std::string sectionOf(const PzDbEntity& entity, const char* marker) {
  PzDbAsciiDxfFiler writer;
  EXPECT_EQ(entity.dxfOutFields(&writer), Pzen::eOk);
  const std::string& text = writer.text();
  return text.substr(text.find(std::string("100\n") + marker));
}

// Puts a minimal AcDbEntity part with layer 0 before the section, so the cases below need to spell
// out just the part of the class under test.
Pzen::ErrorStatus readDxf(PzDbEntity& entity, const std::string& section) {
  PzDbAsciiDxfFiler reader("100\nAcDbEntity\n8\n0\n" + section, nullptr);
  return entity.dxfInFields(&reader);
}

// Vertices (0,0,0), (1,1,0), (3,1,0).
PzSmartPtr<PzDbLeader> sampleLeader() {
  auto leader = pzMakeCounted<PzDbLeader>();
  leader->appendVertex({0.0, 0.0, 0.0});
  leader->appendVertex({1.0, 1.0, 0.0});
  leader->appendVertex({3.0, 1.0, 0.0});
  return leader;
}

// Lines (0,0,0)-(1,1,0) and (5,0,0)-(4,1,0), content at (2,2,0).
PzSmartPtr<PzDbMLeader> sampleMLeader() {
  auto mleader = pzMakeCounted<PzDbMLeader>();
  // Starts at -1 so that an index left unset by addLeaderLine cannot pass for the first line's 0.
  int index = -1;
  mleader->addLeaderLine({{0.0, 0.0, 0.0}, {1.0, 1.0, 0.0}}, index);
  EXPECT_EQ(index, 0);
  mleader->addLeaderLine({{5.0, 0.0, 0.0}, {4.0, 1.0, 0.0}}, index);
  EXPECT_EQ(index, 1);
  mleader->setContentLocation({2.0, 2.0, 0.0});
  mleader->setContents(L"see detail");
  return mleader;
}

// Each case maps the same three vertices and lists where they must land; with scale (2,3,1) the
// vertex (3,1,0) goes to (6,3,0). The singular maps must succeed as well: flattening drops y, and
// scale 0 about (1,1,1) puts all three vertices on that centre.
TEST(Leader, TakesAnyAffineMap) {
  struct Case {
    const char* name;
    PzGeMatrix3d matrix;
    Points vertices;
  };
  const Case cases[] = {
      {"non-uniform scale",
       PzGeMatrix3d::scaling(PzGeScale3d(2.0, 3.0, 1.0)),
       {{0.0, 0.0, 0.0}, {2.0, 3.0, 0.0}, {6.0, 3.0, 0.0}}},
      {"flattening onto y = 0",
       PzGeMatrix3d::scaling(PzGeScale3d(1.0, 0.0, 1.0)),
       {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {3.0, 0.0, 0.0}}},
      {"mirror in x = 0",
       PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kXAxis)),
       {{0.0, 0.0, 0.0}, {-1.0, 1.0, 0.0}, {-3.0, 1.0, 0.0}}},
      {"scale 0 about (1,1,1)",
       PzGeMatrix3d::scaling(0.0, PzGePoint3d(1.0, 1.0, 1.0)),
       {{1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}}},
      {"scale -1",
       PzGeMatrix3d::scaling(-1.0),
       {{0.0, 0.0, 0.0}, {-1.0, -1.0, 0.0}, {-3.0, -1.0, 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // transformBy changes the leader in place, so every case starts from a new one.
    auto leader = sampleLeader();
    ASSERT_EQ(leader->transformBy(c.matrix), Pzen::eOk);
    expectNear(stretchPointsOf(*leader), c.vertices);
  }
}

TEST(Leader, StretchPointsAreTheVerticesAndMoveAlone) {
  auto leader = sampleLeader();
  EXPECT_EQ(stretchPointsOf(*leader), (Points{{0.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {3.0, 1.0, 0.0}}));
  // Index 3 is one past the last vertex; it is passed over and the call still answers eOk.
  // Vertices 0 and 2 move by 2 in z, and vertex 1, which is not listed, stays.
  ASSERT_EQ(leader->moveStretchPointsAt({0, 2, 3}, {0.0, 0.0, 2.0}), Pzen::eOk);
  EXPECT_EQ(stretchPointsOf(*leader), (Points{{0.0, 0.0, 2.0}, {1.0, 1.0, 0.0}, {3.0, 1.0, 2.0}}));
}

TEST(Leader, VertexAccessChecksIndexes) {
  auto leader = sampleLeader();
  PzGePoint3d point;
  // With three vertices the valid indexes are 0 to 2, so 3 and -1 are the nearest ones outside on
  // either side.
  EXPECT_EQ(leader->vertexAt(3, point), Pzen::eIndexOutOfRange);
  EXPECT_EQ(leader->setVertexAt(-1, point), Pzen::eIndexOutOfRange);
  ASSERT_EQ(leader->setVertexAt(1, {7.0, 7.0, 7.0}), Pzen::eOk);
  ASSERT_EQ(leader->vertexAt(1, point), Pzen::eOk);
  EXPECT_EQ(point, PzGePoint3d(7.0, 7.0, 7.0));
  // Empties the leader, so that the next removal meets a leader without vertices and must answer a
  // status.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(leader->removeLastVertex(), Pzen::eOk);
  EXPECT_EQ(leader->removeLastVertex(), Pzen::eIndexOutOfRange);
  EXPECT_EQ(leader->numVertices(), 0);
}

TEST(Leader, DxfSectionAndVerticesThatDoNotMatchTheCount) {
  auto leader = sampleLeader();
  // The vertex count (group 76) comes before the vertices, each written as groups 10, 20 and 30.
  // The reader depends on this order: a vertex ahead of the count is an error in the cases below.
  EXPECT_EQ(sectionOf(*leader, "AcDbLeader"),
            "100\nAcDbLeader\n76\n3\n10\n0\n20\n0\n30\n0\n10\n1\n20\n1\n30\n0\n"
            "10\n3\n20\n1\n30\n0\n");
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    int vertices;
  };
  // The leader read into already has 3 vertices. An expected 3 therefore means that a failed read
  // kept the old ones, while 0 or 1 means that a good read replaced them. A section without a
  // count is good and leaves no vertices. The 71 in the second case is not a count and does not
  // disturb the reading.
  const Case cases[] = {
      {"no count", "100\nAcDbLeader\n", Pzen::eOk, 0},
      {"one of one", "100\nAcDbLeader\n71\n1\n76\n1\n10\n1\n20\n2\n30\n3\n", Pzen::eOk, 1},
      {"fewer than the count", "100\nAcDbLeader\n76\n2\n10\n1\n20\n2\n30\n3\n", Pzen::eBadDxfData,
       3},
      {"vertex before the count", "100\nAcDbLeader\n10\n1\n20\n2\n30\n3\n76\n1\n",
       Pzen::eBadDxfData, 3},
      {"negative count", "100\nAcDbLeader\n76\n-1\n", Pzen::eBadDxfData, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = sampleLeader();
    EXPECT_EQ(readDxf(*read, c.section), c.status);
    EXPECT_EQ(read->numVertices(), c.vertices);
  }
}

TEST(MLeader, StretchPointsAreTheLeaderVerticesThenTheContent) {
  auto mleader = sampleMLeader();
  EXPECT_EQ(
      stretchPointsOf(*mleader),
      (Points{
          {0.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {5.0, 0.0, 0.0}, {4.0, 1.0, 0.0}, {2.0, 2.0, 0.0}}));
  // The indexes run through the lines in order and end with the content: 0 and 1 are the first
  // line, 2 and 3 the second, 4 the content. Index 5 lies past the end and is ignored.
  ASSERT_EQ(mleader->moveStretchPointsAt({1, 3, 4, 5}, {0.0, 1.0, 0.0}), Pzen::eOk);
  EXPECT_EQ(
      stretchPointsOf(*mleader),
      (Points{
          {0.0, 0.0, 0.0}, {1.0, 2.0, 0.0}, {5.0, 0.0, 0.0}, {4.0, 2.0, 0.0}, {2.0, 3.0, 0.0}}));
  // Index 2 is the first vertex of the second line, so (5,0,0) becomes (6,0,0) while the content
  // and the other vertices stay.
  ASSERT_EQ(mleader->moveStretchPointsAt({2}, {1.0, 0.0, 0.0}), Pzen::eOk);
  EXPECT_EQ(mleader->contentLocation(), PzGePoint3d(2.0, 3.0, 0.0));
  PzArray<PzGePoint3d> second;
  ASSERT_EQ(mleader->getLeaderLineVertices(1, second), Pzen::eOk);
  EXPECT_EQ(second, (PzArray<PzGePoint3d>{{6.0, 0.0, 0.0}, {4.0, 2.0, 0.0}}));
}

TEST(MLeader, TakesAnyAffineMap) {
  auto mleader = sampleMLeader();
  ASSERT_EQ(mleader->transformBy(PzGeMatrix3d::scaling(PzGeScale3d(2.0, 1.0, 1.0))), Pzen::eOk);
  expectNear(
      stretchPointsOf(*mleader),
      {{0.0, 0.0, 0.0}, {2.0, 1.0, 0.0}, {10.0, 0.0, 0.0}, {8.0, 1.0, 0.0}, {4.0, 2.0, 0.0}});
  // This map acts on the result of the first. The plane through the origin with the y axis as
  // normal turns y around, so (8,1,0) becomes (8,-1,0). The text must come through the mirroring
  // unchanged.
  ASSERT_EQ(mleader->transformBy(
                PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kYAxis))),
            Pzen::eOk);
  expectNear(
      stretchPointsOf(*mleader),
      {{0.0, 0.0, 0.0}, {2.0, -1.0, 0.0}, {10.0, 0.0, 0.0}, {8.0, -1.0, 0.0}, {4.0, -2.0, 0.0}});
  EXPECT_EQ(mleader->contents(), L"see detail");
}

TEST(MLeader, LeaderLineAccessChecksIndexes) {
  auto mleader = sampleMLeader();
  PzArray<PzGePoint3d> vertices;
  EXPECT_EQ(mleader->getLeaderLineVertices(2, vertices), Pzen::eIndexOutOfRange);
  EXPECT_EQ(mleader->setLeaderLineVertices(-1, vertices), Pzen::eIndexOutOfRange);
  EXPECT_EQ(mleader->removeLeaderLine(2), Pzen::eIndexOutOfRange);
  ASSERT_EQ(mleader->setLeaderLineVertices(1, {{9.0, 9.0, 0.0}}), Pzen::eOk);
  ASSERT_EQ(mleader->removeLeaderLine(0), Pzen::eOk);
  EXPECT_EQ(mleader->numLeaderLines(), 1);
  EXPECT_EQ(stretchPointsOf(*mleader), (Points{{9.0, 9.0, 0.0}, {2.0, 2.0, 0.0}}));
}

TEST(MLeader, DxfSectionHoldsTheContextItsLeadersAndTheirLines) {
  auto mleader = sampleMLeader();
  // Group 304 has two uses that depend on the nesting: directly in the context it carries the
  // text, inside a leader it opens a line. Each leader line is written in a LEADER group of its
  // own.
  EXPECT_EQ(
      sectionOf(*mleader, "AcDbMLeader"),
      "100\nAcDbMLeader\n270\n2\n300\nCONTEXT_DATA{\n40\n1\n10\n2\n20\n2\n30\n0\n290\n1\n"
      "304\nsee detail\n12\n2\n22\n2\n32\n0\n"
      "302\nLEADER{\n304\nLEADER_LINE{\n10\n0\n20\n0\n30\n0\n10\n1\n20\n1\n30\n0\n305\n}\n303\n}\n"
      "302\nLEADER{\n304\nLEADER_LINE{\n10\n5\n20\n0\n30\n0\n10\n4\n20\n1\n30\n0\n305\n}\n303\n}\n"
      "301\n}\n");
  // One complete leader with one line, opened and closed properly, so that a failing case fails
  // because of where it stands or what follows it.
  const std::string line = "302\nLEADER{\n304\nLEADER_LINE{\n10\n1\n20\n2\n30\n3\n305\n}\n303\n}\n";
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    int lines;
  };
  // The multileader read into has two lines, so an expected 2 means that a failed read left them
  // alone. A section without a context is valid and ends with no lines, whereas a group opened at
  // the wrong level, left open or closed once too often is refused as a whole.
  const Case cases[] = {
      {"no lines", "100\nAcDbMLeader\n300\nCONTEXT_DATA{\n304\nx\n301\n}\n", Pzen::eOk, 0},
      {"one line", "100\nAcDbMLeader\n300\nCONTEXT_DATA{\n" + line + "301\n}\n", Pzen::eOk, 1},
      {"no context", "100\nAcDbMLeader\n", Pzen::eOk, 0},
      {"a line outside a leader",
       "100\nAcDbMLeader\n300\nCONTEXT_DATA{\n304\nLEADER_LINE{\n305\n}\n301\n}\n",
       Pzen::eBadDxfData, 2},
      {"a leader outside the context", "100\nAcDbMLeader\n" + line, Pzen::eBadDxfData, 2},
      {"the context left open", "100\nAcDbMLeader\n300\nCONTEXT_DATA{\n" + line, Pzen::eBadDxfData,
       2},
      {"a group closed twice", "100\nAcDbMLeader\n300\nCONTEXT_DATA{\n301\n}\n301\n}\n",
       Pzen::eBadDxfData, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = sampleMLeader();
    EXPECT_EQ(readDxf(*read, c.section), c.status);
    EXPECT_EQ(read->numLeaderLines(), c.lines);
  }
}

} // namespace
