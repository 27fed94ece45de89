// pzhost's open job end to end: the main job writes its DOOR drawing;
// pzhost opens a drawing with the module loaded, lists its references with
// their properties, sets the width of every dynamic reference and saves.
// The drawing also passes through Debian's python3-ezdxf, which saves it as
// a file of its own; pzhost finds the edited reference still dynamic in
// that file, and ezdxf audits what pzhost saved from it clean.
#include "pzdb/dxf_drawing.h"
#include "support/program_run.h"
#include "support/sample_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

ProgramRun runHost(const std::string& arguments) {
  return runProgram(std::string(PZHOST_PATH) + " --module " PZ_MODULE_PATH " " + arguments);
}

ProgramRun runPeer(const std::string& arguments) {
  // ezdxf installs for Debian's own interpreter, not for others on the PATH.
  return runProgram(std::string("/usr/bin/python3 ") + PZ_DOOR_ROUND_TRIP_CHECK + " " + arguments);
}

// The lines pzhost lists for the reference at `position`, from its
// position up to the next reference or setting; empty when it lists none
// there.
std::string listingAt(const std::string& output, const std::string& position) {
  const std::size_t start = output.find("at " + position + " shows");
  if (start == std::string::npos)
    return "";
  const std::size_t end =
      std::min(output.find("\nreference ", start), output.find("\nset ", start));
  return output.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

// The handle pzhost lists for the reference at `position`.
std::string handleAt(const std::string& output, const std::string& position) {
  const std::size_t start = output.find("at " + position + " shows");
  const std::size_t line = output.rfind("reference ", start);
  if (start == std::string::npos || line == std::string::npos)
    return "?";
  return output.substr(line + 10, start - 1 - (line + 10));
}

// A folder holding the main job's drawing, door.dxf.
class PzHostOpen : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(folder.path().empty());
    const ProgramRun job = runHost(door.string());
    ASSERT_EQ(job.exitCode, 0) << job.errors;
    const ProgramRun listed = runHost("--open " + door.string());
    edited = handleAt(listed.output, "(1000, 500, 0)");
    kept = handleAt(listed.output, "(1300, 500, 0)");
  }
  std::filesystem::path file(const char* name) const { return folder.path() / name; }

  RunFolder folder;
  const std::filesystem::path door = folder.path() / "door.dxf";
  std::string edited; // the handle of the reference the main job edits
  std::string kept;   // the handle of the one it leaves on DOOR
};

TEST_F(PzHostOpen, ListsEachReferenceWithItsBlockAndProperties) {
  const ProgramRun run = runHost("--open " + door.string());
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(listingAt(run.output, "(1000, 500, 0)"), "at (1000, 500, 0) shows block *U4, dynamic\n"
                                                     "  Width = 120  allowed: 60, 90, 120\n"
                                                     "  Origin = (0, 0, 0)  allowed: any\n");
  EXPECT_EQ(listingAt(run.output, "(1300, 500, 0)"), "at (1300, 500, 0) shows block DOOR, dynamic\n"
                                                     "  Width = 90  allowed: 60, 90, 120\n"
                                                     "  Origin = (0, 0, 0)  allowed: any\n");
  EXPECT_EQ(run.output.find("saved"), std::string::npos);
}

// The sample drawing shows a plain block in model space, and another inside
// that block, which is no reference of a layout.
TEST_F(PzHostOpen, AReferenceOfAPlainBlockIsNotDynamicAndHasNoProperties) {
  const std::filesystem::path plain = file("plain.dxf");
  {
    PzDbDatabase db;
    (void)fillSampleDrawing(db);
    ASSERT_EQ(pzdbWriteDxfDrawing(&db, plain.string()), Pzen::eOk);
  }
  const ProgramRun run = runHost("--open " + plain.string());
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.output.find("reference "), run.output.rfind("reference ")) << run.output;
  EXPECT_NE(run.output.find("shows block PANEL, not dynamic\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("  "), std::string::npos) << run.output;
  const ProgramRun set = runHost("--open " + plain.string() + " --set Width=60");
  EXPECT_EQ(set.exitCode, 1);
  EXPECT_NE(set.errors.find("pzhost: no dynamic reference has the property Width\n"),
            std::string::npos);
}

// Opened and saved by the host alone, the drawing writes the very text it
// was read from, before and after a setting.
TEST_F(PzHostOpen, SaveOpenSaveGivesTheSameText) {
  ASSERT_EQ(runHost("--open " + door.string() + " --save " + file("saved.dxf").string()).exitCode,
            0);
  EXPECT_EQ(fileText(file("saved.dxf")), fileText(door));
  ASSERT_EQ(
      runHost("--open " + door.string() + " --set Width=60 --save " + file("set.dxf").string())
          .exitCode,
      0);
  ASSERT_EQ(runHost("--open " + file("set.dxf").string() + " --save " + file("again.dxf").string())
                .exitCode,
            0);
  EXPECT_EQ(fileText(file("again.dxf")), fileText(file("set.dxf")));
  EXPECT_NE(fileText(file("set.dxf")), fileText(door));
}

TEST_F(PzHostOpen, SetWithoutSaveRewritesTheOpenedFileAndSkipsReferencesThatHoldTheValue) {
  const ProgramRun run = runHost("--open " + door.string() + " --set width=120");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.output.find("Width of reference " + edited + " is 120 already\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("set Width of reference " + kept + " to 120: eOk\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("saved " + door.string() + "\n"), std::string::npos);
  const ProgramRun reopened = runHost("--open " + door.string());
  EXPECT_NE(listingAt(reopened.output, "(1300, 500, 0)").find("  Width = 120  "), std::string::npos)
      << reopened.output;
}

// The main job's drawing through ezdxf and back: pzhost opens the file
// ezdxf saved, finds the edited reference still dynamic with its width,
// sets the width of both references, and ezdxf audits the result clean
// with the moved jambs and swings at the new width.
TEST_F(PzHostOpen, DynamicBlocksLiveThroughAnotherProgramsRoundTrip) {
  const std::filesystem::path peer = file("peer.dxf");
  const ProgramRun resaved = runPeer("resave " + door.string() + " " + peer.string());
  ASSERT_EQ(resaved.exitCode, 0) << resaved.output << resaved.errors;
  ASSERT_NE(fileText(peer), fileText(door));

  const std::filesystem::path result = file("result.dxf");
  const ProgramRun run =
      runHost("--open " + peer.string() + " --set Width=60 --save " + result.string());
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string listed = run.output.substr(0, run.output.find("\nset "));
  EXPECT_NE(listingAt(listed, "(1000, 500, 0)")
                .find("shows block *U4, dynamic\n"
                      "  Width = 120  allowed: 60, 90, 120\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("set Width of reference " + edited + " to 60: eOk\n"),
            std::string::npos);
  EXPECT_NE(listingAt(run.output.substr(run.output.rfind("\nset ")), "(1000, 500, 0)")
                .find("  Width = 60  "),
            std::string::npos)
      << run.output;

  const ProgramRun checked = runPeer("check " + result.string() + " 60 1000,500 1300,500");
  EXPECT_EQ(checked.exitCode, 0) << checked.output << checked.errors;
}

TEST_F(PzHostOpen, BadInputIsReportedAndNothingIsSaved) {
  {
    std::FILE* garbled = std::fopen(file("garbled.dxf").c_str(), "w");
    ASSERT_NE(garbled, nullptr);
    std::fputs("0\nSECTION\n2\nENTITIES\nxyz\nLINE\n", garbled);
    std::fclose(garbled);
  }
  struct Case {
    const char* name;
    std::string arguments;
    int exitCode;
    std::string error; // the line pzhost writes to stderr last
  };
  const std::string out = file("out.dxf").string();
  const Case cases[] = {
      {"a file that is missing", "--open " + file("missing.dxf").string() + " --save " + out, 1,
       "pzhost: cannot open " + file("missing.dxf").string() +
           ": eFileAccessErr: the file cannot be read"},
      {"a garbled file", "--open " + file("garbled.dxf").string() + " --save " + out, 1,
       "pzhost: cannot open " + file("garbled.dxf").string() +
           ": eBadDxfData at line 5: the group code is not a number"},
      {"a name no reference has", "--open " + door.string() + " --set Height=3 --save " + out, 1,
       "pzhost: no dynamic reference has the property Height"},
      {"a value of another type", "--open " + door.string() + " --set Width=wide", 1,
       "pzhost: Width of reference " + edited + " takes a number, not \"wide\""},
      {"a number with a tail", "--open " + door.string() + " --set Width=60mm", 1,
       "pzhost: Width of reference " + edited + " takes a number, not \"60mm\""},
      {"a point of one coordinate", "--open " + door.string() + " --set Origin=1", 1,
       "pzhost: Origin of reference " + edited + " takes a point x,y[,z], not \"1\""},
      {"a value the module refuses", "--open " + door.string() + " --set Width=-5", 1,
       "pzhost: Width of reference " + edited +
           " refused -5 (ePropertyNotApplied); nothing is saved"},
      {"a setting without a value", "--open " + door.string() + " --set Width", 2,
       "pzhost: --set takes NAME=VALUE"},
      {"a setting without a name", "--open " + door.string() + " --set =60", 2,
       "pzhost: --set needs a property name before ="},
      {"a setting given twice", "--open " + door.string() + " --set Width=60 --set Width=90", 2,
       "pzhost: --open, --set and --save are given once each"},
      {"a setting without a drawing", "--set Width=60 --save " + out, 2,
       "pzhost: --set and --save need --open FILE"},
      {"a file to write beside --open", "--open " + door.string() + " " + out, 2,
       "pzhost: --open reads FILE; name the file to write with --save"},
  };
  const std::string before = fileText(door);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = runHost(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    const std::size_t last = run.errors.rfind('\n', run.errors.size() - 2);
    EXPECT_EQ(run.errors.substr(last == std::string::npos ? 0 : last + 1), c.error + "\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(fileText(door), before);
  }
}

TEST_F(PzHostOpen, ADrawingThatCannotBeSavedIsAnError) {
  const ProgramRun run =
      runHost("--open " + door.string() + " --save " + file("no/such/folder.dxf").string());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(
      run.errors.find("cannot save " + file("no/such/folder.dxf").string() + ": eFileAccessErr\n"),
      std::string::npos);
}

} // namespace
