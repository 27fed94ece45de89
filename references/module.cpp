// The module object, its start-up and shut-down, and the library's entry
// points.
#include "references/module.h"

#include "pzbase/registry.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "references/class_registration.h"
#include "references/dyn_block_table_record.h"
#include "references/dyn_blocks_service.h"

#include <dlfcn.h>

namespace {

PzDynBlocksModuleObject* g_module = nullptr;

// Removes the tools extension from block references and ends the hook
// start-up began.
void detachTools(PzRxClass* references) {
  (void)references->delX(DynBlocksTools::desc());
  implOf<PzRxImpClass>(references)->extensionHookEnd();
}

} // namespace

namespace pzdyn {

PzDynBlocksModuleObject* moduleObject() {
  return g_module;
}

} // namespace pzdyn

QV_DynBlocksModule::QV_DynBlocksModule() = default;

// A module destroyed without stopModule still has its tools object attached
// to block references; the class must not keep it once it is gone.
QV_DynBlocksModule::~QV_DynBlocksModule() {
  PzRxClass* references = PzDbBlockReference::desc();
  if (references->getX(DynBlocksTools::desc()) == &staticTools)
    detachTools(references);
}

void QV_DynBlocksModule::blockRedefinitionCallback(PzDbBlockTableRecord* record) {
  if (!record)
    return;
  // The host has nothing to do with a failure: what was rebuilt stays.
  (void)PzDbDynBlockTableRecord(record->objectId()).updateAnonymousBlocks();
}

PzRxObject* QV_DynBlocksModule::startModule() {
  setBlockRedefinitionCallback(&QV_DynBlocksModule::blockRedefinitionCallback);
  pzdyn::registerModuleClasses();
  DynBlocksToolsImpl::rxInit();
  PzRxClass* references = PzDbBlockReference::desc();
  implOf<PzRxImpClass>(references)->extensionHookBegin();
  (void)references->addX(DynBlocksTools::desc(), &staticTools);
  PzDynBlocksSvrImpl::rxInit();
  // Once `service` goes, the registry holds the service's only reference.
  PzSmartPtr<PzDynBlocksSvrImpl> service = PzRxObjectImpl<PzDynBlocksSvrImpl>::createObject();
  return pzrxSysRegistry()->putAt(kDynBlocksServiceKey, service.get());
}

void QV_DynBlocksModule::stopModule() {
  setBlockRedefinitionCallback(nullptr);
  // The registry hands over its reference; releasing it deletes the service.
  pzrxRelease(pzrxSysRegistry()->remove(kDynBlocksServiceKey));
  PzDynBlocksSvrImpl::rxUninit();
  detachTools(PzDbBlockReference::desc());
  DynBlocksToolsImpl::rxUninit();
  pzdyn::deleteModuleClasses();
}

template <class Module, class Base> void KuRxWin32Module<Module, Base>::destroyModule() {
  g_module = nullptr;
  delete this;
}

// The file of the library this code was loaded from, found from an address
// inside it: the handle the host handed over may be anything.
template <class Module, class Base> PzString KuRxWin32Module<Module, Base>::moduleFileName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&pzrxGetApiVersion), &info) == 0 || !info.dli_fname)
    return PzString();
  return PzString::fromUtf8(info.dli_fname);
}

template class KuRxWin32Module<QV_DynBlocksModule, QV_DynBlocksModule>;

extern "C" int pzrxGetApiVersion(int* major, int* minor, int* build, int* revision) {
  *major = 26;
  *minor = 0;
  *build = 0;
  *revision = 0;
  return 0;
}

extern "C" PzRxModule* pzrxCreateModuleObject(void** moduleHandleSlot) {
  if (!g_module) {
    g_module = new PzDynBlocksModuleObject(moduleHandleSlot ? *moduleHandleSlot : nullptr);
    if (moduleHandleSlot)
      *moduleHandleSlot = nullptr;
  }
  return g_module;
}
