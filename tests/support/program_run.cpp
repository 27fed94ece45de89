// Programs run through popen, standard error captured in a file of its own.
#include "support/program_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Runs a shell command through popen, reading its output from the pipe while its errors go to a
// file in a temporary RunFolder. The pipe is drained before pclose waits for the command, and the
// error file is read before the folder's destructor removes it.
ProgramRun runProgram(const std::string& command) {
  ProgramRun run;
  RunFolder folder;
  if (folder.path().empty())
    return run;
  const std::filesystem::path errors = folder.path() / "stderr";
  FILE* pipe = popen(("(" + command + ") 2>" + errors.string()).c_str(), "r");
  if (!pipe)
    return run;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.output.append(buffer, read);
  const int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  run.errors = fileText(errors);
  return run;
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

RunFolder::RunFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pzrun-XXXXXX").string();
  if (mkdtemp(pattern.data()))
    m_path = pattern;
}

RunFolder::~RunFolder() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!m_path.empty())
    std::filesystem::remove_all(m_path, ignored);
}
