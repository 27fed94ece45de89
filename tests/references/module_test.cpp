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
#include "support/module/loaded_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

enum class Kind { kConcrete, kAbstract, kShort };

struct ClassFacts {
  const wchar_t* registeredName;
  const wchar_t* typeName;
  const wchar_t* parentName;
  int dwgVersion;
  int maintenanceVersion;
  Kind kind;
  const wchar_t* dxfName;
};

// Every runtime class the module registers, in registration order.
const ClassFacts kModuleClasses[] = {
    {L"AcDbEvalGraph", L"PzDbEvalGraph", L"AcDbObject", 25, 55, Kind::kConcrete,
     L"ACAD_EVALUATION_GRAPH"},
    {L"AcDbEvalExpr", L"PzDbEvalExpr", L"AcDbObject", 25, 55, Kind::kAbstract, L""},
    {L"AcDbEvalConnectable", L"PzDbEvalConnectable", L"AcDbEvalExpr", 0, 0, Kind::kShort, nullptr},
    {L"PzDbEvalContext", L"PzDbEvalContext", L"PzRxObject", 0, 0, Kind::kShort, nullptr},
    {L"PzDbEvalContextIterator", L"PzDbEvalContextIterator", L"PzRxObject", 0, 0, Kind::kShort,
     nullptr},
    {L"AcDbBlockElement", L"PzDbBlockElement", L"AcDbEvalConnectable", 25, 55, Kind::kAbstract,
     L""},
    {L"AcDbBlockParameter", L"PzDbBlockParameter", L"AcDbBlockElement", 25, 55, Kind::kAbstract,
     L""},
    {L"AcDbBlock1PtParameter", L"PzDbBlock1PtParameter", L"AcDbBlockParameter", 25, 55,
     Kind::kAbstract, L""},
    {L"AcDbBlockPointParameter", L"PzDbBlockPointParameter", L"AcDbBlock1PtParameter", 25, 55,
     Kind::kConcrete, L"BLOCKPOINTPARAMETER"},
    {L"AcDbBlockGrip", L"PzDbBlockGrip", L"AcDbBlockElement", 25, 55, Kind::kAbstract, L""},
    {L"AcDbBlockXYGrip", L"PzDbBlockXYGrip", L"AcDbBlockGrip", 25, 55, Kind::kConcrete,
     L"BLOCKXYGRIP"},
    {L"AcDbBlockGripExpr", L"PzDbBlockGripExpr", L"AcDbEvalExpr", 25, 20, Kind::kConcrete,
     L"BLOCKGRIPLOCATIONCOMPONENT"},
    {L"AcDbBlockAction", L"PzDbBlockAction", L"AcDbBlockElement", 25, 55, Kind::kAbstract, L""},
    {L"AcDbBlockMoveAction", L"PzDbBlockMoveAction", L"AcDbBlockAction", 25, 55, Kind::kConcrete,
     L"BLOCKMOVEACTION"},
    {L"AcDbBlockLinearGrip", L"PzDbBlockLinearGrip", L"AcDbBlockGrip", 25, 55, Kind::kConcrete,
     L"BLOCKLINEARGRIP"},
    {L"AcDbBlockStretchAction", L"PzDbBlockStretchAction", L"AcDbBlockAction", 25, 55,
     Kind::kConcrete, L"BLOCKSTRETCHACTION"},
    {L"AcDbBlock2PtParameter", L"PzDbBlock2PtParameter", L"AcDbBlockParameter", 25, 55,
     Kind::kAbstract, L""},
    {L"AcDbBlockLinearParameter", L"PzDbBlockLinearParameter", L"AcDbBlock2PtParameter", 25, 55,
     Kind::kConcrete, L"BLOCKLINEARPARAMETER"},
    {L"AcDbBlockPolarParameter", L"PzDbBlockPolarParameter", L"AcDbBlock2PtParameter", 25, 55,
     Kind::kConcrete, L"BLOCKPOLARPARAMETER"},
    {L"AcDbBlockPolarGrip", L"PzDbBlockPolarGrip", L"AcDbBlockGrip", 25, 55, Kind::kConcrete,
     L"BLOCKPOLARGRIP"},
    {L"AcDbBlockActionWithBasePt", L"PzDbBlockActionWithBasePt", L"AcDbBlockAction", 25, 55,
     Kind::kAbstract, L""},
    {L"AcDbBlockScaleAction", L"PzDbBlockScaleAction", L"AcDbBlockActionWithBasePt", 25, 55,
     Kind::kConcrete, L"BLOCKSCALEACTION"},
    {L"AcDbBlockRotationParameter", L"PzDbBlockRotationParameter", L"AcDbBlock2PtParameter", 25, 55,
     Kind::kConcrete, L"BLOCKROTATIONPARAMETER"},
    {L"AcDbBlockRotationGrip", L"PzDbBlockRotationGrip", L"AcDbBlockGrip", 25, 55, Kind::kConcrete,
     L"BLOCKROTATIONGRIP"},
    {L"AcDbBlockRotateAction", L"PzDbBlockRotateAction", L"AcDbBlockActionWithBasePt", 25, 55,
     Kind::kConcrete, L"BLOCKROTATEACTION"},
    {L"AcDbBlockFlipParameter", L"PzDbBlockFlipParameter", L"AcDbBlock2PtParameter", 25, 55,
     Kind::kConcrete, L"BLOCKFLIPPARAMETER"},
    {L"AcDbBlockFlipGrip", L"PzDbBlockFlipGrip", L"AcDbBlockGrip", 25, 55, Kind::kConcrete,
     L"BLOCKFLIPGRIP"},
    {L"AcDbBlockFlipAction", L"PzDbBlockFlipAction", L"AcDbBlockAction", 25, 55, Kind::kConcrete,
     L"BLOCKFLIPACTION"},
    {L"AcDbBlockXYParameter", L"PzDbBlockXYParameter", L"AcDbBlock2PtParameter", 25, 55,
     Kind::kConcrete, L"BLOCKXYPARAMETER"},
    {L"AcDbBlockArrayAction", L"PzDbBlockArrayAction", L"AcDbBlockAction", 25, 55, Kind::kConcrete,
     L"BLOCKARRAYACTION"},
    {L"AcDbBlockLookupParameter", L"PzDbBlockLookUpParameter", L"AcDbBlock1PtParameter", 25, 55,
     Kind::kConcrete, L"BLOCKLOOKUPPARAMETER"},
    {L"AcDbBlockLookupGrip", L"PzDbBlockLookupGrip", L"AcDbBlockGrip", 25, 55, Kind::kConcrete,
     L"BLOCKLOOKUPGRIP"},
    {L"AcDbBlockLookupAction", L"PzDbBlockLookupAction", L"AcDbBlockAction", 25, 55,
     Kind::kConcrete, L"BLOCKLOOKUPACTION"},
    {L"AcDbBlockAlignmentParameter", L"PzDbBlockAlignmentParameter", L"AcDbBlock2PtParameter", 25,
     55, Kind::kConcrete, L"BLOCKALIGNMENTPARAMETER"},
    {L"AcDbBlockAlignmentGrip", L"PzDbBlockAlignmentGrip", L"AcDbBlockGrip", 25, 55,
     Kind::kConcrete, L"BLOCKALIGNMENTGRIP"},
    {L"AcDbBlockBasepointParameter", L"PzDbBlockBasepointParameter", L"AcDbBlock1PtParameter", 25,
     55, Kind::kConcrete, L"BLOCKBASEPOINTPARAMETER"},
    {L"AcDbBlockVisibilityParameter", L"PzDbBlockVisibilityParameter", L"AcDbBlock1PtParameter", 25,
     55, Kind::kConcrete, L"BLOCKVISIBILITYPARAMETER"},
    {L"AcDbBlockVisibilityGrip", L"PzDbBlockVisibilityGrip", L"AcDbBlockGrip", 25, 55,
     Kind::kConcrete, L"BLOCKVISIBILITYGRIP"},
    {L"AcDbBlockPolarStretchAction", L"PzDbBlockPolarStretchAction", L"AcDbBlockAction", 25, 55,
     Kind::kConcrete, L"BLOCKPOLARSTRETCHACTION"},
    {L"AcDbBlockRepresentationData", L"PzDbBlockRepresentationData", L"AcDbObject", 25, 58,
     Kind::kConcrete, L"ACDB_BLOCKREPRESENTATION_DATA"},
    {L"AcDbDynamicBlockPurgePreventer", L"PzDbDynamicBlockPurgePreventer",
     L"AcDbBlockRepresentationData", 25, 61, Kind::kConcrete,
     L"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION"},
    {L"AcDbBlockConstraintParameter", L"PzDbBlockConstraintParameter", L"AcDbBlock2PtParameter", 28,
     1, Kind::kAbstract, L""},
    {L"AcDbBlockLinearConstraintParameter", L"PzDbBlockLinearConstraintParameter",
     L"AcDbBlockConstraintParameter", 28, 1, Kind::kConcrete, L"BLOCKLINEARCONSTRAINTPARAMETER"},
    {L"AcDbBlockHorizontalConstraintParameter", L"PzDbBlockHorizontalConstraintParameter",
     L"AcDbBlockLinearConstraintParameter", 28, 1, Kind::kConcrete,
     L"BLOCKHORIZONTALCONSTRAINTPARAMETER"},
    {L"AcDbBlockVerticalConstraintParameter", L"PzDbBlockVerticalConstraintParameter",
     L"AcDbBlockLinearConstraintParameter", 28, 1, Kind::kConcrete,
     L"BLOCKVERTICALCONSTRAINTPARAMETER"},
    {L"AcDbBlockAlignedConstraintParameter", L"PzDbBlockAlignedConstraintParameter",
     L"AcDbBlockLinearConstraintParameter", 28, 1, Kind::kConcrete,
     L"BLOCKALIGNEDCONSTRAINTPARAMETER"},
    {L"AcDbBlockAngularConstraintParameter", L"PzDbBlockAngularConstraintParameter",
     L"AcDbBlockConstraintParameter", 28, 1, Kind::kConcrete, L"BLOCKANGULARCONSTRAINTPARAMETER"},
    {L"AcDbBlockDiametricConstraintParameter", L"PzDbBlockDiametricConstraintParameter",
     L"AcDbBlockConstraintParameter", 28, 1, Kind::kConcrete, L"BLOCKDIAMETRICCONSTRAINTPARAMETER"},
    {L"AcDbBlockRadialConstraintParameter", L"PzDbBlockRadialConstraintParameter",
     L"AcDbBlockConstraintParameter", 28, 1, Kind::kConcrete, L"BLOCKRADIALCONSTRAINTPARAMETER"},
    {L"AcDbDynamicBlockProxyNode", L"PzDbDynamicBlockProxyNode", L"AcDbEvalExpr", 28, 2,
     Kind::kConcrete, L"ACDB_DYNAMICBLOCKPROXYNODE"},
    {L"AcDbBlockUserParameter", L"PzDbBlockUserParameter", L"AcDbBlock1PtParameter", 28, 1,
     Kind::kConcrete, L"BLOCKUSERPARAMETER"},
    {L"AcDbBlockPropertiesTable", L"PzDbBlockPropertiesTable", L"AcDbBlock1PtParameter", 28, 55,
     Kind::kConcrete, L"BLOCKPROPERTIESTABLE"},
    {L"AcDbBlockPropertiesTableGrip", L"PzDbBlockPropertiesTableGrip", L"AcDbBlockGrip", 28, 55,
     Kind::kConcrete, L"BLOCKPROPERTIESTABLEGRIP"},
    {L"DynBlocksToolsImpl", L"DynBlocksToolsImpl", L"DynBlocksTools", 0, 0, Kind::kShort, nullptr},
    {L"PzDynBlocksSvrImpl", L"PzDynBlocksSvrImpl", L"PzDynBlocksSvr", 0, 0, Kind::kShort, nullptr},
};

TEST(ModuleEntry, ApiVersionIs26000) {
  void* library = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  auto getApiVersion = reinterpret_cast<PzrxGetApiVersionFunc>(dlsym(library, "pzrxGetApiVersion"));
  ASSERT_NE(getApiVersion, nullptr);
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
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(module->moduleHandle(), &first);

  void* laterSlot = &second;
  EXPECT_EQ(pzrxCreateModuleObject(&laterSlot), module);
  EXPECT_EQ(laterSlot, &second) << "a later call leaves its slot alone";
  EXPECT_EQ(module->moduleHandle(), &first);

  module->destroyModule();
  EXPECT_EQ(pzdyn::moduleObject(), nullptr);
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
    const std::string name = module->moduleFileName().toUtf8();
    module->destroyModule();
    ASSERT_FALSE(name.empty());
    std::error_code error;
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
  ASSERT_EQ(references->getX(DynBlocksTools::desc()), pzdyn::moduleObject()->tools());
  module->destroyModule();

  EXPECT_EQ(references->getX(DynBlocksTools::desc()), nullptr);
  EXPECT_EQ(implOf<PzRxImpClass>(references)->extensionHookDepth(), 0);
  PzSmartPtr<PzDbBlockReference> reference = pzMakeCounted<PzDbBlockReference>();
  EXPECT_EQ(reference->queryX(DynBlocksTools::desc()), nullptr);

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
  for (const ClassFacts& facts : kModuleClasses) {
    SCOPED_TRACE(PzString(facts.typeName).toUtf8());
    PzRxClass* cls = pzrxFindPzRxClass(facts.typeName);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->name(), PzString(facts.registeredName));
    // A parent is looked up when its child registers: a child registered
    // before its parent would have none.
    ASSERT_NE(cls->myParent(), nullptr);
    EXPECT_EQ(cls->myParent()->name(), PzString(facts.parentName));
    EXPECT_EQ(cls->dwgVersion(), facts.dwgVersion);
    EXPECT_EQ(cls->maintenanceVersion(), facts.maintenanceVersion);
    EXPECT_EQ(cls->proxyFlags(), facts.kind == Kind::kConcrete ? 0x481 : 0);
    if (facts.kind == Kind::kShort) {
      EXPECT_EQ(cls->dxfName(), nullptr);
      EXPECT_EQ(cls->appName(), nullptr);
      EXPECT_EQ(implOf<PzRxImpClass>(cls)->customFlags(), 0);
    } else {
      ASSERT_NE(cls->dxfName(), nullptr);
      EXPECT_EQ(PzString(cls->dxfName()), PzString(facts.dxfName));
      ASSERT_NE(cls->appName(), nullptr);
      EXPECT_EQ(PzString(cls->appName()),
                PzString(facts.kind == Kind::kConcrete ? L"ObjectDBX Classes" : L""));
      EXPECT_EQ(implOf<PzRxImpClass>(cls)->customFlags(), 0x180);
    }
    EXPECT_EQ(cls->hasFactory(),
              facts.kind == Kind::kConcrete || PzString(facts.typeName) == L"DynBlocksToolsImpl");
    // Each type name finds a record of its own.
    EXPECT_NE(cls, previous);
    previous = cls;
  }
}

TEST_F(LoadedModule, ClassTableAnswersTheRecordsInRegistrationOrder) {
  // The table holds the 53 database and evaluation classes, not the tools
  // and service classes registered after them.
  const int count = static_cast<int>(std::size(kModuleClasses)) - 2;
  ASSERT_EQ(pzdyn::moduleClassCount(), count);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(PzString(kModuleClasses[i].typeName).toUtf8());
    EXPECT_EQ(pzdyn::moduleClassAt(i), pzrxFindPzRxClass(kModuleClasses[i].typeName));
  }
  EXPECT_EQ(pzdyn::moduleClassAt(-1), nullptr);
  EXPECT_EQ(pzdyn::moduleClassAt(count), nullptr);
}

TEST_F(LoadedModule, ConcreteFactoriesMakeObjectsOfTheirClass) {
  for (const ClassFacts& facts : kModuleClasses) {
    if (facts.kind != Kind::kConcrete)
      continue;
    SCOPED_TRACE(PzString(facts.typeName).toUtf8());
    PzRxClass* cls = pzrxFindPzRxClass(facts.typeName);
    ASSERT_NE(cls, nullptr);
    PzSmartPtr<PzRxObject> object = cls->create();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->isA(), cls);
  }
}

TEST_F(LoadedModule, ToolsAttachToBlockReferencesAndServiceIsPublished) {
  PzRxClass* references = PzDbBlockReference::desc();
  PzRxObject* tools = references->getX(DynBlocksTools::desc());
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(tools, pzdyn::moduleObject()->tools());
  EXPECT_TRUE(tools->isKindOf(DynBlocksTools::desc()));
  EXPECT_EQ(implOf<PzRxImpClass>(references)->extensionHookDepth(), 1);

  PzRxObject* service = pzrxSysRegistry()->getAt(L"PzDynBlocksSvr");
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->isKindOf(pzrxFindPzRxClass(L"PzDynBlocksSvrImpl")));
}

TEST_F(LoadedModule, StopRemovesEverythingAndAStartRegistersAfresh) {
  m_loaded.module->stopModule();
  for (const ClassFacts& facts : kModuleClasses) {
    SCOPED_TRACE(PzString(facts.typeName).toUtf8());
    EXPECT_EQ(pzrxFindPzRxClass(facts.typeName), nullptr);
  }
  EXPECT_EQ(PzDbBlockReference::desc()->getX(DynBlocksTools::desc()), nullptr);
  EXPECT_EQ(implOf<PzRxImpClass>(PzDbBlockReference::desc())->extensionHookDepth(), 0);
  EXPECT_EQ(pzrxSysRegistry()->getAt(L"PzDynBlocksSvr"), nullptr);
  EXPECT_EQ(blockRedefinitionCallback(), nullptr);
  EXPECT_EQ(PzDbEvalGraph::desc(), nullptr) << "class caches are cleared";

  pzrxRelease(m_loaded.module->startModule());
  for (const ClassFacts& facts : kModuleClasses) {
    SCOPED_TRACE(PzString(facts.typeName).toUtf8());
    EXPECT_NE(pzrxFindPzRxClass(facts.typeName), nullptr);
  }
  EXPECT_NE(pzrxSysRegistry()->getAt(L"PzDynBlocksSvr"), nullptr);
  EXPECT_NE(blockRedefinitionCallback(), nullptr);
}

TEST_F(LoadedModule, RegisteringTwiceIsHarmless) {
  PzRxClass* before = PzDbEvalGraph::desc();
  AbortCapture capture;
  PzDbEvalGraph::rxInit();
  EXPECT_EQ(PzDbEvalGraph::desc(), before);
  EXPECT_TRUE(capture.texts().empty());
}

TEST_F(LoadedModule, ADifferentRecordUnderTheTypeNameStopsWithClassMismatch) {
  // Another record takes the registered name while the cache holds the old one.
  PzRxClass* original = PzDbEvalGraph::desc();
  ASSERT_NE(original, nullptr);
  PzRxClass*& cache = PzDbEvalGraph::descCache();
  deletePzRxClass(original);
  PzRxClass* other = newPzRxClass(L"AcDbEvalGraph", L"AcDbObject", 0, nullptr, nullptr, nullptr);
  cache = reinterpret_cast<PzRxClass*>(&cache); // a stale record that is not the one registered
  AbortCapture capture;
  PzDbEvalGraph::rxInit();
  ASSERT_FALSE(capture.texts().empty());
  EXPECT_EQ(capture.texts().front(), L"Class mismatch");
  cache = pzrxFindPzRxClass(L"PzDbEvalGraph");
  EXPECT_EQ(cache, other);
}

} // namespace
