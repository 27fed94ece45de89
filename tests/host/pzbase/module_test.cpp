// The module loader, with the test module (its path comes in
// PZ_TEST_MODULE_PATH), a path that does not exist and a library that is not
// a module.
#include "pzbase/module.h"
#include "pzbase/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

using ::testing::HasSubstr;

// Clears the test module's life record before and after each test.
class ModuleLoader : public ::testing::Test {
protected:
  // The environment variable wins over the macro of the same name. A variable set to an empty
  // string wins too, so the tests that need the module stop at their check for an empty path.
  // Clearing the log here keeps steps left by an earlier test out of the counts.
  void SetUp() override {
    const char* path = std::getenv("PZ_TEST_MODULE_PATH");
    modulePath = path ? path : PZ_TEST_MODULE_PATH;
    clearLog();
  }
  void TearDown() override { clearLog(); }

  // remove hands the registry's reference to the caller, so it has to be released or the log would
  // leak. With no entry remove answers null, which pzrxRelease accepts.
  static void clearLog() { pzrxRelease(pzrxSysRegistry()->remove(L"PzTestModule")); }
  // The steps the test module recorded, in order ("1 startModule", ...).
  static PzRxDictionary* lifeLog() {
    // The pointer is borrowed: getAt adds no count. It is null until the test module has recorded
    // a step.
    return PzRxDictionary::cast(pzrxSysRegistry()->getAt(L"PzTestModule"));
  }
  static bool isOpen(const std::string& path) {
    // RTLD_NOLOAD answers a handle only when the library is already loaded, but that handle still
    // counts as an open. Without the dlclose below, the probe itself would keep the library loaded
    // and the checks after unloading would fail.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
      dlclose(handle);
    return handle != nullptr;
  }
  static void expectEmpty(const PzLoadedModule& loaded) {
    EXPECT_EQ(loaded.library, nullptr);
    EXPECT_EQ(loaded.module, nullptr);
    EXPECT_EQ(loaded.path, "");
  }

  std::string modulePath;
};

TEST_F(ModuleLoader, LoadsStartsStopsDestroysAndCloses) {
  ASSERT_FALSE(modulePath.empty()) << "PZ_TEST_MODULE_PATH is not set";
  // If something else already held the library open, the check after unloading could not show that
  // the loader closed its handle.
  ASSERT_FALSE(isOpen(modulePath));
  PzLoadedModule loaded;
  // A successful load must leave the caller's text alone, so a marker is put there first.
  std::string error = "untouched";
  ASSERT_EQ(pzrxLoadModule(modulePath, loaded, &error), Pzen::eOk);
  EXPECT_EQ(error, "untouched");

  EXPECT_EQ(loaded.path, modulePath);
  ASSERT_NE(loaded.library, nullptr);
  ASSERT_NE(loaded.module, nullptr);
  EXPECT_EQ(loaded.apiVersion[0], 26);
  EXPECT_EQ(loaded.apiVersion[1], 0);
  EXPECT_EQ(loaded.apiVersion[2], 0);
  EXPECT_EQ(loaded.apiVersion[3], 0);
  EXPECT_TRUE(isOpen(modulePath));
  // The module took the library handle from the slot it was given.
  EXPECT_EQ(loaded.module->moduleHandle(), loaded.library);
  EXPECT_TRUE(loaded.module->isKindOf(PzRxModule::desc()));
  EXPECT_EQ(loaded.module->moduleFileName().str(), L"test_module");

  PzRxDictionary* log = lifeLog();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->has(L"1 startModule"));
  EXPECT_EQ(log->numEntries(), 1u);

  // The log stays in the system registry when the module goes, so the pointer fetched before
  // unloading is read again below.
  pzrxUnloadModule(loaded);
  expectEmpty(loaded);
  EXPECT_FALSE(isOpen(modulePath));
  EXPECT_TRUE(log->has(L"2 stopModule"));
  EXPECT_TRUE(log->has(L"3 destroyModule"));
  EXPECT_EQ(log->numEntries(), 3u);
}

TEST_F(ModuleLoader, LoadsAgainAfterUnloading) {
  ASSERT_FALSE(modulePath.empty()) << "PZ_TEST_MODULE_PATH is not set";
  // The log is not cleared between the two lives, so the numbering runs on: steps 1 to 3 belong to
  // the first life and 4 to 6 to the second.
  for (int life = 0; life < 2; ++life) {
    SCOPED_TRACE(life);
    PzLoadedModule loaded;
    ASSERT_EQ(pzrxLoadModule(modulePath, loaded), Pzen::eOk);
    ASSERT_NE(loaded.module, nullptr);
    EXPECT_EQ(loaded.module->moduleHandle(), loaded.library);
    pzrxUnloadModule(loaded);
    EXPECT_FALSE(isOpen(modulePath));
  }
  PzRxDictionary* log = lifeLog();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->has(L"4 startModule"));
  EXPECT_TRUE(log->has(L"6 destroyModule"));
  EXPECT_EQ(log->numEntries(), 6u);
}

TEST_F(ModuleLoader, MissingFileFails) {
  const std::string path = "/nonexistent/pz_no_such_module.pzm";
  PzLoadedModule loaded;
  std::string error;
  EXPECT_EQ(pzrxLoadModule(path, loaded, &error), Pzen::eLoadFailed);
  EXPECT_THAT(error, HasSubstr(path));
  expectEmpty(loaded);

  // The error text is optional; the status is the same without it.
  PzLoadedModule withoutText;
  EXPECT_EQ(pzrxLoadModule(path, withoutText), Pzen::eLoadFailed);
  expectEmpty(withoutText);
}

TEST_F(ModuleLoader, LibraryThatIsNotAModuleFails) {
  Dl_info info{};
  // dladdr names the file that holds pzrxSysRegistry. That gives a real library that loads but has
  // no module entry points, so the failure comes after the open and not from a missing file.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&pzrxSysRegistry), &info), 0);
  ASSERT_NE(info.dli_fname, nullptr);
  const std::string pzbasePath = info.dli_fname;

  PzLoadedModule loaded;
  std::string error;
  EXPECT_EQ(pzrxLoadModule(pzbasePath, loaded, &error), Pzen::eLoadFailed);
  EXPECT_EQ(error, pzbasePath + ": not a module (entry points missing)");
  expectEmpty(loaded);
  // The loader closed only its own handle: the library stays in use.
  EXPECT_TRUE(isOpen(pzbasePath));
  // A class lookup shows that the library's own state still answers after the failed load.
  EXPECT_NE(pzrxFindPzRxClass(L"PzRxModule"), nullptr);
}

TEST_F(ModuleLoader, UnloadingNothingDoesNothing) {
  PzLoadedModule loaded;
  pzrxUnloadModule(loaded);
  expectEmpty(loaded);
  EXPECT_EQ(lifeLog(), nullptr);
}

// The dynamic linker loads an application by name once, from the module
// file the host gave for the name, and unloads it by name.
TEST_F(ModuleLoader, DynamicLinkerLoadsAnApplicationByNameOnce) {
  ASSERT_FALSE(modulePath.empty()) << "PZ_TEST_MODULE_PATH is not set";
  PzRxDynamicLinker linker;
  std::string error;
  // With no path set for the name, the linker answers eKeyNotFound and does not reach the loader's
  // eLoadFailed.
  EXPECT_EQ(linker.loadApplication(L"TestApp", &error), Pzen::eKeyNotFound);
  EXPECT_EQ(error, "TestApp: no module file for this application");

  linker.setApplicationPath(L"TestApp", modulePath);
  // Application names match without regard to case. The later load under another spelling answers
  // eOk but does not start the module again, so the log keeps one entry.
  EXPECT_EQ(linker.loadApplication(L"testapp"), Pzen::eOk);
  EXPECT_TRUE(linker.isApplicationLoaded(L"TESTAPP"));
  EXPECT_EQ(linker.loadApplication(L"TestApp"), Pzen::eOk);
  EXPECT_TRUE(isOpen(modulePath));
  ASSERT_NE(lifeLog(), nullptr);
  EXPECT_EQ(lifeLog()->numEntries(), 1u) << "started once";

  // An empty path forgets the file for the name. The loaded application can still be unloaded by
  // name, but loading it afterwards answers eKeyNotFound again.
  linker.setApplicationPath(L"TestApp", "");
  EXPECT_TRUE(linker.isApplicationLoaded(L"TestApp")) << "forgetting the file keeps it loaded";
  EXPECT_EQ(linker.unloadApplication(L"TestApp"), Pzen::eOk);
  EXPECT_FALSE(linker.isApplicationLoaded(L"TestApp"));
  EXPECT_FALSE(isOpen(modulePath));
  EXPECT_EQ(lifeLog()->numEntries(), 3u);
  EXPECT_EQ(linker.unloadApplication(L"TestApp"), Pzen::eKeyNotFound);
  EXPECT_EQ(linker.loadApplication(L"TestApp"), Pzen::eKeyNotFound);
}

TEST_F(ModuleLoader, DynamicLinkerAnswersTheLoadersFailure) {
  PzRxDynamicLinker linker;
  // The name has a path here, so the failure is the loader's own, and the application must not
  // count as loaded afterwards.
  linker.setApplicationPath(L"Missing", "/nonexistent/missing.pzm");
  std::string error;
  EXPECT_EQ(linker.loadApplication(L"Missing", &error), Pzen::eLoadFailed);
  EXPECT_THAT(error, HasSubstr("missing.pzm"));
  EXPECT_FALSE(linker.isApplicationLoaded(L"Missing"));
}

} // namespace
