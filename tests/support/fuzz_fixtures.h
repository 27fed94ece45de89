// Fixtures of the reader fuzz targets' tests: the folder a target's seeds
// and finds are written to, and the statuses a run answers, compared whole.
// Only tests that link a fuzz harness include it.
#pragma once

#include "fuzz/reader_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace pzfuzz {

/// The folder a target's inputs go to, when PZ_WRITE_CORPUS names a root
/// (the inputs are then written as <root>/<target>/<name>).
class CorpusFolder {
public:
  explicit CorpusFolder(const char* target) {
    if (const char* root = std::getenv("PZ_WRITE_CORPUS")) {
      m_folder = std::filesystem::path(root) / target;
      std::filesystem::create_directories(m_folder);
    }
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    if (m_folder.empty())
      return;
    std::ofstream out(m_folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << name;
  }

private:
  std::filesystem::path m_folder;
};

/// The statuses of an Outcome, compared whole.
struct Statuses {
  Pzen::ErrorStatus read = Pzen::eOk;
  Pzen::ErrorStatus copyOut = Pzen::eOk;
  Pzen::ErrorStatus copyIn = Pzen::eOk;
  Pzen::ErrorStatus dxfAgain = Pzen::eOk;
  Pzen::ErrorStatus erase = Pzen::eOk;
  Pzen::ErrorStatus restore = Pzen::eOk;
  bool taken = false;
  friend bool operator==(const Statuses&, const Statuses&) = default;
  friend void PrintTo(const Statuses& s, std::ostream* os) {
    *os << "{read " << s.read << ", copy out " << s.copyOut << ", copy in " << s.copyIn
        << ", dxf again " << s.dxfAgain << ", erase " << s.erase << ", restore " << s.restore
        << ", taken " << s.taken << "}";
  }
};

inline Statuses statusesOf(const Outcome& outcome) {
  return {outcome.read,  outcome.copyOut, outcome.copyIn, outcome.dxfAgain,
          outcome.erase, outcome.restore, outcome.taken};
}

} // namespace pzfuzz
