// The module object and the library's entry points. The host loads the
// library, asks pzrxGetApiVersion, gets the one module object from
// pzrxCreateModuleObject, starts it, and at the end stops and destroys it.
// Start-up installs the block-redefinition callback, registers every runtime
// class, attaches the tools extension to block references and publishes the
// service; shut-down undoes each of these.
#pragma once

#include "framework/export.h"
#include "pzbase/module.h"
#include "references/dyn_blocks_tools.h"

#include <atomic>

class PzDbBlockTableRecord;

/// The name the host's dynamic linker knows the module's application by.
inline constexpr const wchar_t* kDynBlocksApplicationName = L"QV_DynBlock";

class PZDYN_API QV_DynBlocksModule : public PzRxModule {
public:
  QV_DynBlocksModule();
  /// Detaches the tools object from block references when it is still
  /// attached (the module was not stopped).
  ~QV_DynBlocksModule() override;

  PzRxObject* startModule() override;
  void stopModule() override;

  /// The tools extension object attached to block references.
  DynBlocksToolsImpl* tools() { return &staticTools; }

  /// Run by the host each time it redefines a block: rebuilds every
  /// reference of the block's anonymous copies (updateAnonymousBlocks); the
  /// status is dropped. Null does nothing.
  static void blockRedefinitionCallback(PzDbBlockTableRecord* record);

protected:
  PzStaticRxObject<DynBlocksToolsImpl> staticTools;
};

template <class Module, class Base> class KuRxWin32Module : public Base {
public:
  explicit KuRxWin32Module(PzModuleHandle handle) : m_moduleHandle(handle) {}

  PzModuleHandle moduleHandle() const override { return m_moduleHandle; }
  void destroyModule() override;
  /// The path of the library file the module's code was loaded from,
  /// whatever the handle taken over was.
  PzString moduleFileName() override;
  void addLoadReference() override { m_loadReferenceCount.fetch_add(1); }
  void releaseLoadReference() override { m_loadReferenceCount.fetch_sub(1); }
  long loadReference() override { return m_loadReferenceCount.load(); }

private:
  std::atomic<std::int32_t> m_loadReferenceCount{0};
  PzModuleHandle m_moduleHandle;
};

using PzDynBlocksModuleObject = KuRxWin32Module<QV_DynBlocksModule, QV_DynBlocksModule>;

namespace pzdyn {

/// The one module object, or null before pzrxCreateModuleObject and after
/// destroyModule.
PZDYN_API PzDynBlocksModuleObject* moduleObject();

} // namespace pzdyn

extern "C" {
/// Writes 26, 0, 0, 0 and answers 0.
PZDYN_API int pzrxGetApiVersion(int* major, int* minor, int* build, int* revision);
/// The module object; the first call creates it, taking over the handle in
/// `moduleHandleSlot` and clearing the slot. Later calls leave the slot alone.
PZDYN_API PzRxModule* pzrxCreateModuleObject(void** moduleHandleSlot);
}
