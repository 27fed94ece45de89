// The host program end to end: pzhost loads the module, builds the DOOR
// block and two references, sets the first one's width through the tools
// extension and writes the drawing as DXF, which Debian's python3-ezdxf
// opens and audits, and which shows, from the file alone, the edited
// reference on a "*U" block drawn at the new width and the other one still
// on DOOR; then the tools step's two references, one converted to the
// static block "DOOR-STATIC" and one reset onto DOOR. Before writing, the
// job redefines DOOR with wider jambs: the edited reference keeps its width
// on the new frame and its old copy is gone. Then one block per further
// family of parameters, each reference edited once through the tools
// extension; the peer check finds each edit's geometry in the file.

#include "support/program_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

ProgramRun runHost(const std::string& arguments) {
  return runProgram(std::string(PZHOST_PATH) + " " + arguments);
}

TEST(PzHost, DoorJobSetsTheWidthAndWritesADrawingAnotherReaderChecks) {
  RunFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path file = folder.path() / "door.dxf";
  ProgramRun run = runHost("--module " PZ_MODULE_PATH " " + file.string());
  ASSERT_EQ(run.exitCode, 0);
  const std::string before = "reference shows block DOOR\n"
                             "  Width = 90  allowed: 60, 90, 120\n"
                             "  Origin = (0, 0, 0)  allowed: any\n"
                             "set Width to 120: eOk\n"
                             "reference shows block *U";
  EXPECT_EQ(run.output.substr(0, before.size()), before);
  EXPECT_NE(run.output.find("  Width = 120  allowed: 60, 90, 120\n"), std::string::npos);
  const std::string toolsStep = "third reference shows block *U2, dynamic, Width 60\n"
                                "fourth reference shows block *U3, dynamic, Width 120\n"
                                "convert the third to a static block: eOk\n"
                                "reset the fourth: eOk\n"
                                "third reference shows block DOOR-STATIC, static, Width none\n"
                                "fourth reference shows block DOOR, dynamic, Width 90\n";
  EXPECT_NE(run.output.find(toolsStep), std::string::npos) << run.output;
  const std::string redefined = "redefine DOOR with a wider frame: eOk\n"
                                "reference shows block *U";
  const std::size_t at = run.output.find(redefined);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(run.output.find("\n  Width = 120\n", at), std::string::npos);
  const std::string families = "set MARKER's Position X: eOk\n"
                               "set ARM's Length: eOk\n"
                               "set FENCE's Span: eOk\n"
                               "set DIAL's Angle: eOk\n"
                               "GUIDE offers no property; its reference stays on the block\n"
                               "set LATCH's Flipped: eOk\n"
                               "set SHELF's Size: eOk\n"
                               "set SPACER's Gap: eOk\n";
  EXPECT_NE(run.output.find(families), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("wrote " + file.string()), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists(file));
  // ezdxf installs for Debian's own interpreter, not for others on the PATH.
  const ProgramRun checked = runProgram(std::string("/usr/bin/python3 ") + PZ_DOOR_DXF_CHECK + " " +
                                        file.string() + " 120 90 60 10");
  EXPECT_EQ(checked.exitCode, 0) << checked.output << checked.errors;
}

TEST(PzHost, WritesDoorDxfInTheCurrentFolderByDefault) {
  RunFolder folder;
  ASSERT_FALSE(folder.path().empty());
  ProgramRun run = runHost("--module " PZ_MODULE_PATH " --bad-flag");
  EXPECT_EQ(run.exitCode, 2);
  const std::string command = "cd " + folder.path().string() + " && " + PZHOST_PATH;
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "door.dxf"));
}

TEST(PzHost, HelpNeedsNoModule) {
  ProgramRun run = runHost("--help");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("usage: pzhost"), std::string::npos);
}

TEST(PzHost, LoadsTheModuleFromTheLibraryFolderByDefault) {
  RunFolder folder;
  const std::string file = (folder.path() / "door.dxf").string();
  ProgramRun byDefault = runHost(file);
  ASSERT_EQ(byDefault.exitCode, 0);
  ProgramRun named = runHost("--module " PZ_MODULE_PATH " " + file);
  EXPECT_EQ(byDefault.output, named.output);
}

TEST(PzHost, AModuleThatDoesNotLoadIsAnError) {
  ProgramRun run = runHost("--module /nonexistent/pzdyn.pzm");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(run.output.empty());
}

} // namespace
