// The loaded-module fixture.
#include "support/module/loaded_module.h"

#include <cstdlib>

// Picks the module file, the environment variable winning over the build's path, and loads it
// around each test.
std::string modulePath() {
  const char* path = std::getenv("PZ_MODULE_PATH");
  return path ? path : PZ_MODULE_PATH;
}

void LoadedModule::SetUp() {
  ASSERT_FALSE(modulePath().empty()) << "PZ_MODULE_PATH is not set";
  std::string why;
  ASSERT_EQ(pzrxLoadModule(modulePath(), m_loaded, &why), Pzen::eOk) << why;
}

void LoadedModule::TearDown() {
  // GoogleTest calls TearDown even after SetUp failed, when no module may be loaded.
  if (m_loaded.module)
    pzrxUnloadModule(m_loaded);
}
