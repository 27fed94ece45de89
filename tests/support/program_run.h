// Test fixture for tests that run programs: a shell command's standard
// output, its standard error and exit code, and a folder of its own for
// one test's files, removed afterwards.
#pragma once

#include <filesystem>
#include <string>

struct ProgramRun {
  std::string output; // standard output
  std::string errors; // standard error
  int exitCode = -1;  // the program's exit code; -1 when it did not run or end normally
};

/// Runs `command` through the shell and collects what it writes.
ProgramRun runProgram(const std::string& command);

/// The text of the file at `path`; empty when it does not read.
std::string fileText(const std::filesystem::path& path);

class RunFolder {
public:
  RunFolder();
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  /// Empty when the folder could not be made.
  const std::filesystem::path& path() const { return m_path; }

private:
  std::filesystem::path m_path;
};
