// The host program end to end: pzhost loads the module, builds the DOOR
// block and two references, sets the first one's width through the tools
// extension and writes the drawing as DXF, which Debian's python3-ezdxf
// opens and audits, and which shows, from the file alone, the edited
// reference on a "*U" block drawn at the new width and the other one still
// on DOOR.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct HostRun {
  std::string output;
  int exitCode = -1;
};

HostRun runHost(const std::string& arguments) {
  HostRun run;
  std::string command = std::string(PZHOST_PATH) + " " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return run;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.output.append(buffer, read);
  run.exitCode = pclose(pipe);
  return run;
}

// A folder of its own for one run, removed afterwards.
class RunFolder {
public:
  RunFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pzhost-XXXXXX").string();
    if (mkdtemp(pattern.data()))
      m_path = pattern;
  }
  ~RunFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::filesystem::path& path() const { return m_path; }

private:
  std::filesystem::path m_path;
};

TEST(PzHost, DoorJobSetsTheWidthAndWritesADrawingAnotherReaderChecks) {
  RunFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path file = folder.path() / "door.dxf";
  HostRun run = runHost("--module " PZ_MODULE_PATH " " + file.string());
  ASSERT_EQ(run.exitCode, 0);
  const std::string before = "reference shows block DOOR\n"
                             "  Width = 90  allowed: 60, 90, 120\n"
                             "  Origin = (0, 0, 0)  allowed: any\n"
                             "set Width to 120: eOk\n"
                             "reference shows block *U";
  EXPECT_EQ(run.output.substr(0, before.size()), before);
  EXPECT_NE(run.output.find("  Width = 120  allowed: 60, 90, 120\n"), std::string::npos);
  EXPECT_NE(run.output.find("wrote " + file.string()), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists(file));
  // ezdxf installs for Debian's own interpreter, not for others on the PATH.
  const std::string check =
      std::string("/usr/bin/python3 ") + PZ_DOOR_DXF_CHECK + " " + file.string() + " 120 90 2>&1";
  HostRun checked;
  if (FILE* pipe = popen(check.c_str(), "r")) {
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      checked.output.append(buffer, read);
    checked.exitCode = pclose(pipe);
  }
  EXPECT_EQ(checked.exitCode, 0) << checked.output;
}

TEST(PzHost, WritesDoorDxfInTheCurrentFolderByDefault) {
  RunFolder folder;
  ASSERT_FALSE(folder.path().empty());
  HostRun run = runHost("--module " PZ_MODULE_PATH " --bad-flag");
  EXPECT_EQ(run.exitCode >> 8, 2);
  const std::string command = "cd " + folder.path().string() + " && " + PZHOST_PATH;
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "door.dxf"));
}

TEST(PzHost, HelpNeedsNoModule) {
  HostRun run = runHost("--help");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("usage: pzhost"), std::string::npos);
}

TEST(PzHost, LoadsTheModuleFromTheLibraryFolderByDefault) {
  RunFolder folder;
  const std::string file = (folder.path() / "door.dxf").string();
  HostRun byDefault = runHost(file);
  ASSERT_EQ(byDefault.exitCode, 0);
  HostRun named = runHost("--module " PZ_MODULE_PATH " " + file);
  EXPECT_EQ(byDefault.output, named.output);
}

TEST(PzHost, AModuleThatDoesNotLoadIsAnError) {
  HostRun run = runHost("--module /nonexistent/pzdyn.pzm");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(run.output.empty());
}

} // namespace
