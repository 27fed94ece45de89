// The module as a host loads it: entry points, the one module object, and
// what start-up registers and shut-down removes.
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "pzbase/module.h"
#include "pzbase/registry.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/dyn_blocks_tools.h"
#include "references/class_registration.h"
#include "references/module.h"
#include "support/abort_capture.h"
#include "support/module/expected_classes.h"
#include "support/module/loaded_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

// Takes the module through its life as a host sees it: version query, creation, start, stop and
// destruction. The ModuleEntry tests create the module object themselves and must destroy it,
// because only one exists at a time and the next creation would answer the old one. The
// LoadedModule tests begin with a module the fixture has loaded and started. Class records, the
// tools on block references and the published service live in process-wide tables, so whatever a
// test starts has to be stopped again or it shows up in later tests.
TEST(ModuleEntry, ApiVersionIs26000) {
  void* library = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  auto getApiVersion = reinterpret_cast<PzrxGetApiVersionFunc>(dlsym(library, "pzrxGetApiVersion"));
  ASSERT_NE(getApiVersion, nullptr);
  // Starting at -1 shows that each part is really written, the three zeros included.
  int v[4] = {-1, -1, -1, -1};
  EXPECT_EQ(getApiVersion(&v[0], &v[1], &v[2], &v[3]), 0);
  EXPECT_EQ(v[0], 26);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[3], 0);
  dlclose(library);
}

TEST(ModuleEntry, CreateAnswersOneObjectAndTakesTheHandleOnce) {
  int first = 0, second = 0;
  void* slot = &first;
  PzRxModule* module = pzrxCreateModuleObject(&slot);
  ASSERT_NE(module, nullptr);
  // The emptied slot is the sign that the module took the handle. The handles here are plain
  // addresses, used only for comparing.
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(module->moduleHandle(), &first);

  void* laterSlot = &second;
  EXPECT_EQ(pzrxCreateModuleObject(&laterSlot), module);
  EXPECT_EQ(laterSlot, &second) << "a later call leaves its slot alone";
  EXPECT_EQ(module->moduleHandle(), &first);

  module->destroyModule();
  EXPECT_EQ(pzdyn::moduleObject(), nullptr);
  // After destruction the next creation starts over: it takes a handle again, this time the second
  // one.
  void* freshSlot = &second;
  PzRxModule* fresh = pzrxCreateModuleObject(&freshSlot);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->moduleHandle(), &second);
  EXPECT_EQ(freshSlot, nullptr);
  fresh->destroyModule();
}

TEST(ModuleEntry, LoadReferenceCountsAddsMinusReleases) {
  void* slot = nullptr;
  PzRxModule* module = pzrxCreateModuleObject(&slot);
  module->addLoadReference();
  module->addLoadReference();
  module->releaseLoadReference();
  // Two added, one released: 1. The two further releases give -1, so the count is not held at
  // zero, and reaching zero does not destroy the module.
  EXPECT_EQ(module->loadReference(), 1);
  module->releaseLoadReference();
  module->releaseLoadReference();
  EXPECT_EQ(module->loadReference(), -1);
  module->destroyModule();
}

// Whatever handle the slot held, the module names the file its code came
// from.
TEST(ModuleEntry, FileNameIsTheModulesOwnLibraryWhateverTheHandle) {
  int notALibrary = 0;
  struct Case {
    const char* name;
    void* handle;
  };
  const Case cases[] = {{"no handle", nullptr}, {"an address that is no library", &notALibrary}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* slot = c.handle;
    PzRxModule* module = pzrxCreateModuleObject(&slot);
    ASSERT_NE(module, nullptr);
    // The name is copied out and the module destroyed before anything is asserted: a fatal failure
    // leaves the test at once and would otherwise leave the object for the next test.
    const std::string name = module->moduleFileName().toUtf8();
    module->destroyModule();
    ASSERT_FALSE(name.empty());
    std::error_code error;
    // Compares the files, not the spelling of their paths, so a relative path or a symbolic link
    // passes too. With the error code a missing file gives false instead of an exception.
    EXPECT_TRUE(std::filesystem::equivalent(name, modulePath(), error)) << name;
  }
}

// A module destroyed without being stopped leaves no tools object behind on
// block references. What else it registered stays until a module is
// stopped.
TEST(ModuleEntry, DestroyWithoutStopDetachesTheTools) {
  void* slot = nullptr;
  PzRxModule* module = pzrxCreateModuleObject(&slot);
  pzrxRelease(module->startModule());
  PzRxClass* references = PzDbBlockReference::desc();
  // Proves the tools were attached in the first place; without this the null checks after
  // destruction would hold trivially.
  ASSERT_EQ(references->getX(DynBlocksTools::desc()), pzdyn::moduleObject()->tools());
  module->destroyModule();

  EXPECT_EQ(references->getX(DynBlocksTools::desc()), nullptr);
  EXPECT_EQ(implOf<PzRxImpClass>(references)->extensionHookDepth(), 0);
  PzSmartPtr<PzDbBlockReference> reference = pzMakeCounted<PzDbBlockReference>();
  // Asks an object as well as the class, since an object made after the destruction must not reach
  // the tools either.
  EXPECT_EQ(reference->queryX(DynBlocksTools::desc()), nullptr);

  // This second module is never started. Stopping it removes the class records the first one left,
  // which would otherwise stay registered for the tests that follow.
  PzRxModule* cleanup = pzrxCreateModuleObject(&slot);
  cleanup->stopModule();
  cleanup->destroyModule();
  EXPECT_EQ(PzDbEvalGraph::desc(), nullptr);
}

TEST_F(LoadedModule, FileNameIsTheLoadedLibrary) {
  std::string name = m_loaded.module->moduleFileName().toUtf8();
  EXPECT_NE(name.find("pzdyn.pzm"), std::string::npos) << name;
}

TEST_F(LoadedModule, StartRegistersEveryClassInOrder) {
  const PzRxClass* previous = nullptr;
  for (const ExpectedClass& facts : kExpectedModuleClasses) {
    SCOPED_TRACE(PzString(facts.typeName).toUtf8());
    // Lookup goes by the type name, while the record's own name() may be a different one; the
    // table carries both.
    PzRxClass* cls = pzrxFindPzRxClass(facts.typeName);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->name(), PzString(facts.registeredName));
    // A parent is looked up when its child registers: a child registered
    // before its parent would have none.
    ASSERT_NE(cls->myParent(), nullptr);
    EXPECT_EQ(cls->myParent()->name(), PzString(facts.parentName));
    EXPECT_EQ(cls->dwgVersion(), facts.dwgVersion);
    EXPECT_EQ(cls->maintenanceVersion(), facts.maintenanceVersion);
    EXPECT_EQ(cls->proxyFlags(), facts.kind == ExpectedKind::kConcrete ? 0x481 : 0);
    // Short records have null names, the other kinds have names that are never null. An abstract
    // class thus answers an empty application name, not a null one.
    if (facts.kind == ExpectedKind::kShort) {
      EXPECT_EQ(cls->dxfName(), nullptr);
      EXPECT_EQ(cls->appName(), nullptr);
      EXPECT_EQ(implOf<PzRxImpClass>(cls)->customFlags(), 0);
    } else {
      ASSERT_NE(cls->dxfName(), nullptr);
      EXPECT_EQ(PzString(cls->dxfName()), PzString(facts.dxfName));
      ASSERT_NE(cls->appName(), nullptr);
      EXPECT_EQ(PzString(cls->appName()),
                PzString(facts.kind == ExpectedKind::kConcrete ? L"ObjectDBX Classes" : L""));
      EXPECT_EQ(implOf<PzRxImpClass>(cls)->customFlags(), 0x180);
    }
    // DynBlocksToolsImpl has a factory whatever kind the table gives it.
    EXPECT_EQ(cls->hasFactory(), facts.kind == ExpectedKind::kConcrete ||
                                     PzString(facts.typeName) == L"DynBlocksToolsImpl");
    // Each type name finds a record of its own.
    EXPECT_NE(cls, previous);
    previous = cls;
  }
}

TEST_F(LoadedModule, ClassTableAnswersTheRecordsInRegistrationOrder) {
  // The table holds the 53 database and evaluation classes, not the tools
  // and service classes registered after them.
  const int count = static_cast<int>(std::size(kExpectedModuleClasses)) - 2;
  // Fatal, because the loop and the bounds checks below rely on this count. It also needs the two
  // classes left out to be the last ones in the expected table.
  ASSERT_EQ(pzdyn::moduleClassCount(), count);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(PzString(kExpectedModuleClasses[i].typeName).toUtf8());
    EXPECT_EQ(pzdyn::moduleClassAt(i), pzrxFindPzRxClass(kExpectedModuleClasses[i].typeName));
  }
  // Valid indexes run from 0 to count - 1; the first index beyond either end answers null.
  EXPECT_EQ(pzdyn::moduleClassAt(-1), nullptr);
  EXPECT_EQ(pzdyn::moduleClassAt(count), nullptr);
}

TEST_F(LoadedModule, ConcreteFactoriesMakeObjectsOfTheirClass) {
  for (const ExpectedClass& facts : kExpectedModuleClasses) {
    if (facts.kind != ExpectedKind::kConcrete)
      continue;
    SCOPED_TRACE(PzString(facts.typeName).toUtf8());
    PzRxClass* cls = pzrxFindPzRxClass(facts.typeName);
    ASSERT_NE(cls, nullptr);
    PzSmartPtr<PzRxObject> object = cls->create();
    ASSERT_TRUE(object);
    // isA() must be the very class asked for; isKindOf() would also accept a factory that makes a
    // derived class.
    EXPECT_EQ(object->isA(), cls);
  }
}

TEST_F(LoadedModule, ToolsAttachToBlockReferencesAndServiceIsPublished) {
  PzRxClass* references = PzDbBlockReference::desc();
  PzRxObject* tools = references->getX(DynBlocksTools::desc());
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(tools, pzdyn::moduleObject()->tools());
  EXPECT_TRUE(tools->isKindOf(DynBlocksTools::desc()));
  // One start leaves exactly one hook on the class; a second attachment would show as 2.
  EXPECT_EQ(implOf<PzRxImpClass>(references)->extensionHookDepth(), 1);

  PzRxObject* service = pzrxSysRegistry()->getAt(L"PzDynBlocksSvr");
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->isKindOf(pzrxFindPzRxClass(L"PzDynBlocksSvrImpl")));
}

TEST_F(LoadedModule, StopRemovesEverythingAndAStartRegistersAfresh) {
  m_loaded.module->stopModule();
  for (const ExpectedClass& facts : kExpectedModuleClasses) {
    SCOPED_TRACE(PzString(facts.typeName).toUtf8());
    EXPECT_EQ(pzrxFindPzRxClass(facts.typeName), nullptr);
  }
  EXPECT_EQ(PzDbBlockReference::desc()->getX(DynBlocksTools::desc()), nullptr);
  EXPECT_EQ(implOf<PzRxImpClass>(PzDbBlockReference::desc())->extensionHookDepth(), 0);
  EXPECT_EQ(pzrxSysRegistry()->getAt(L"PzDynBlocksSvr"), nullptr);
  EXPECT_EQ(blockRedefinitionCallback(), nullptr);
  // The static descriptor has to be null too, or callers would go on using a record that no longer
  // exists.
  EXPECT_EQ(PzDbEvalGraph::desc(), nullptr) << "class caches are cleared";

  // The same module object starts again, which shows that stopping left nothing in the way and
  // returns the fixture to the started state it began with.
  pzrxRelease(m_loaded.module->startModule());
  for (const ExpectedClass& facts : kExpectedModuleClasses) {
    SCOPED_TRACE(PzString(facts.typeName).toUtf8());
    EXPECT_NE(pzrxFindPzRxClass(facts.typeName), nullptr);
  }
  EXPECT_NE(pzrxSysRegistry()->getAt(L"PzDynBlocksSvr"), nullptr);
  EXPECT_NE(blockRedefinitionCallback(), nullptr);
}

TEST_F(LoadedModule, RegisteringTwiceIsHarmless) {
  PzRxClass* before = PzDbEvalGraph::desc();
  AbortCapture capture;
  // The module's start has already registered this class. A repeated call must keep the same
  // record and raise no abort.
  PzDbEvalGraph::rxInit();
  EXPECT_EQ(PzDbEvalGraph::desc(), before);
  EXPECT_TRUE(capture.texts().empty());
}

TEST_F(LoadedModule, ADifferentRecordUnderTheTypeNameStopsWithClassMismatch) {
  // Another record takes the registered name while the cache holds the old one.
  PzRxClass* original = PzDbEvalGraph::desc();
  ASSERT_NE(original, nullptr);
  // A reference to the static itself, so the assignments below change what rxInit() and desc()
  // see.
  PzRxClass*& cache = PzDbEvalGraph::descCache();
  deletePzRxClass(original);
  // Registered under the record's own name; the lookup by type name at the end of the test still
  // finds it.
  PzRxClass* other = newPzRxClass(L"AcDbEvalGraph", L"AcDbObject", 0, nullptr, nullptr, nullptr);
  cache = reinterpret_cast<PzRxClass*>(&cache); // a stale record that is not the one registered
  AbortCapture capture;
  PzDbEvalGraph::rxInit();
  // The capture records the abort message and lets the test go on. Fatal, as front() on an empty
  // list is undefined.
  ASSERT_FALSE(capture.texts().empty());
  EXPECT_EQ(capture.texts().front(), L"Class mismatch");
  // Puts a real record back into the cache before the fixture tears down, so nothing later meets
  // the false pointer.
  cache = pzrxFindPzRxClass(L"PzDbEvalGraph");
  EXPECT_EQ(cache, other);
}

} // namespace
