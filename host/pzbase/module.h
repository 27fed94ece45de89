// Loadable modules. A module is a shared library that exports
// pzrxGetApiVersion and pzrxCreateModuleObject; the loader opens it with
// dlopen, checks the API version, asks for the module object and starts it.
// Unloading stops the module, destroys its object and closes the library.
// The dynamic linker loads applications by name: the host tells it which
// module file stands for which application name.
#pragma once

#include "pzbase/rxclass.h"

#include <memory>
#include <string>

using PzModuleHandle = void*;

class PZBASE_API PzRxModule : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(PzRxModule)
  ~PzRxModule() override;

  virtual PzModuleHandle moduleHandle() const = 0;
  /// Deletes the module object; the pointer is dead afterwards.
  virtual void destroyModule() = 0;
  /// Starts the module. A module may hand back an object (the entry its
  /// start-up replaced in the system registry); the loader releases it.
  virtual PzRxObject* startModule() = 0;
  virtual void stopModule() = 0;
  virtual PzString moduleFileName() = 0;
  virtual void addRxClass(PzRxClass* cls);
  virtual void delRxClass(PzRxClass* cls);
  virtual bool isTuvExtend() const;
  virtual void addLoadReference() = 0;
  virtual void releaseLoadReference() = 0;
  virtual long loadReference() = 0;
  virtual bool isApplicationLocked() const;
  virtual void setApplicationLock(bool locked);
  virtual Pzen::ErrorStatus status() const;

private:
  bool m_locked = false;
};

/// The API version a module must answer to be loaded.
constexpr int kPzApiVersionMajor = 26;

extern "C" {
using PzrxGetApiVersionFunc = int (*)(int*, int*, int*, int*);
using PzrxCreateModuleObjectFunc = PzRxModule* (*)(void** moduleHandleSlot);
}

/// One loaded module: its library handle and its module object.
struct PZBASE_API PzLoadedModule {
  PzModuleHandle library = nullptr;
  PzRxModule* module = nullptr;
  std::string path;
  int apiVersion[4] = {0, 0, 0, 0};
};

/// Loads the module file at `path` and starts it. Answers eLoadFailed (with
/// `error` saying why) when the library does not open, lacks an entry point,
/// answers another API version or hands back no module object.
PZBASE_API Pzen::ErrorStatus pzrxLoadModule(const std::string& path, PzLoadedModule& loaded,
                                            std::string* error = nullptr);
/// Stops the module, destroys its object and closes the library.
PZBASE_API void pzrxUnloadModule(PzLoadedModule& loaded);

/// The host's dynamic linker: the applications it knows by name (each the
/// module file the host gave for it) and those of them it has loaded.
class PZBASE_API PzRxDynamicLinker {
public:
  PzRxDynamicLinker();
  ~PzRxDynamicLinker();
  PzRxDynamicLinker(const PzRxDynamicLinker&) = delete;
  PzRxDynamicLinker& operator=(const PzRxDynamicLinker&) = delete;

  /// Makes `appName` (case-blind) stand for the module file at `path`; an
  /// empty path forgets the name. A loaded application stays loaded.
  void setApplicationPath(const PzString& appName, const std::string& path);
  /// Loads and starts the application unless it is loaded already. eOk
  /// when it is loaded afterwards; eKeyNotFound for a name with no module
  /// file; eLoadFailed (with `error` saying why) as pzrxLoadModule.
  Pzen::ErrorStatus loadApplication(const PzString& appName, std::string* error = nullptr);
  /// Stops and unloads an application loadApplication loaded; eKeyNotFound
  /// when it is not loaded.
  Pzen::ErrorStatus unloadApplication(const PzString& appName);
  bool isApplicationLoaded(const PzString& appName) const;

private:
  struct State;
  std::unique_ptr<State> m_state;
};

/// The dynamic linker of the process.
PZBASE_API PzRxDynamicLinker* pzrxDynamicLinker();
