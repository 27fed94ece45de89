// The host program end to end: pzhost loads the module, builds a dynamic
// block definition and prints the module's objects as DXF, which reads back
// as a graph of four nodes joined by five edges.
#include "pzdb/dxf_filer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

// The record names of the objects in the text, and the items of the graph.
struct Objects {
  std::vector<std::wstring> records;
  std::multimap<int, std::wstring> graphItems;
};

Objects parse(const std::string& text) {
  Objects objects;
  PzDbAsciiDxfFiler filer(text, nullptr);
  bool inGraph = false;
  for (int code = filer.nextItem(); code >= 0; code = filer.nextItem()) {
    PzString value = filer.rdString();
    if (code == 0) {
      objects.records.push_back(value.str());
      inGraph = value == L"ACAD_EVALUATION_GRAPH";
    } else if (inGraph) {
      objects.graphItems.emplace(code, value.str());
    }
  }
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  return objects;
}

TEST(PzHost, PrintsTheModuleObjectsOfADynamicBlock) {
  HostRun run = runHost("--module " PZ_MODULE_PATH);
  ASSERT_EQ(run.exitCode, 0);
  Objects objects = parse(run.output);
  const std::vector<std::wstring> expected = {L"SECTION",
                                              L"ACAD_EVALUATION_GRAPH",
                                              L"BLOCKPOINTPARAMETER",
                                              L"BLOCKXYGRIP",
                                              L"BLOCKMOVEACTION",
                                              L"BLOCKGRIPLOCATIONCOMPONENT",
                                              L"ENDSEC",
                                              L"EOF"};
  EXPECT_EQ(objects.records, expected);
  auto items = [&](int code) {
    std::vector<std::wstring> values;
    auto [first, last] = objects.graphItems.equal_range(code);
    for (auto it = first; it != last; ++it)
      values.push_back(it->second);
    return values;
  };
  EXPECT_EQ(items(96), std::vector<std::wstring>{L"4"}) << "last node id";
  EXPECT_EQ(items(95), (std::vector<std::wstring>{L"1", L"2", L"3", L"4"})) << "node ids";
  EXPECT_EQ(items(360).size(), 4u) << "one owned node per record";
  EXPECT_EQ(items(94).size(), 5u) << "one reference count per edge";
  EXPECT_EQ(items(93).size(), 4u + 5u) << "node markers and edge flags";
}

TEST(PzHost, HelpNeedsNoModule) {
  HostRun run = runHost("--help");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("usage: pzhost"), std::string::npos);
}

TEST(PzHost, LoadsTheModuleFromTheLibraryFolderByDefault) {
  HostRun byDefault = runHost("");
  ASSERT_EQ(byDefault.exitCode, 0);
  HostRun named = runHost("--module " PZ_MODULE_PATH);
  EXPECT_EQ(byDefault.output, named.output);
  EXPECT_EQ(parse(byDefault.output).records.size(), 8u);
}

TEST(PzHost, AModuleThatDoesNotLoadIsAnError) {
  HostRun run = runHost("--module /nonexistent/pzdyn.pzm");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(run.output.empty());
}

} // namespace
