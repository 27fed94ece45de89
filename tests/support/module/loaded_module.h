// The module as a host loads it: a test fixture that loads the module file
// (PZ_MODULE_PATH, from the environment or the build) through the host's
// loader, which starts it, and unloads it after the test.
#pragma once

#include "pzbase/module.h"

#include <gtest/gtest.h>

#include <string>

/// The module file the tests load.
std::string modulePath();

class LoadedModule : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  PzLoadedModule m_loaded;
};
