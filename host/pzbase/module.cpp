// The module base class and the host's module loader (dlopen on Linux).
#include "pzbase/module.h"

#include "pzbase/string.h"

#include <dlfcn.h>
#include <map>

// Opens module libraries, checks and starts them, and tears them down again, with a by-name layer
// on top. The linker looks up a file path by application name, hands it to pzrxLoadModule and
// keeps the resulting record until unloadApplication passes it to pzrxUnloadModule. A load that
// fails part-way goes through one helper that closes the library and resets the record.
PZRX_DEFINE_MEMBERS(PzRxModule)

PzRxModule::~PzRxModule() = default;
void PzRxModule::addRxClass(PzRxClass*) {}
void PzRxModule::delRxClass(PzRxClass*) {}
bool PzRxModule::isTuvExtend() const {
  return false;
}
bool PzRxModule::isApplicationLocked() const {
  return m_locked;
}
void PzRxModule::setApplicationLock(bool locked) {
  m_locked = locked;
}
Pzen::ErrorStatus PzRxModule::status() const {
  return Pzen::eOk;
}

namespace {
// The reason arrives by value, so its text is already copied when dlclose runs and the record is
// cleared.
Pzen::ErrorStatus fail(PzLoadedModule& loaded, std::string* error, std::string why) {
  if (loaded.library)
    dlclose(loaded.library);
  loaded = PzLoadedModule();
  if (error)
    *error = std::move(why);
  return Pzen::eLoadFailed;
}
} // namespace

Pzen::ErrorStatus pzrxLoadModule(const std::string& path, PzLoadedModule& loaded,
                                 std::string* error) {
  loaded = PzLoadedModule();
  loaded.path = path;
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps one
  // module's exports from resolving symbols in libraries loaded afterwards.
  loaded.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!loaded.library) {
    const char* why = dlerror();
    return fail(loaded, error, why ? why : "dlopen failed");
  }
  auto getApiVersion =
      reinterpret_cast<PzrxGetApiVersionFunc>(dlsym(loaded.library, "pzrxGetApiVersion"));
  auto createModuleObject =
      reinterpret_cast<PzrxCreateModuleObjectFunc>(dlsym(loaded.library, "pzrxCreateModuleObject"));
  if (!getApiVersion || !createModuleObject)
    return fail(loaded, error, path + ": not a module (entry points missing)");
  int* v = loaded.apiVersion;
  // Only the major number is compared: 26.1 passes, 25.9 is refused. A nonzero return is refused
  // too.
  if (getApiVersion(&v[0], &v[1], &v[2], &v[3]) != 0 || v[0] != kPzApiVersionMajor)
    return fail(loaded, error, path + ": wrong API version");
  // The module gets the address of a local copy, so writing to the slot does not alter
  // loaded.library.
  void* slot = loaded.library;
  loaded.module = createModuleObject(&slot);
  if (!loaded.module)
    return fail(loaded, error, path + ": no module object");
  pzrxRelease(loaded.module->startModule());
  return Pzen::eOk;
}

// The object must go before dlclose, since its code lives in the library. The final reset makes a
// second call on the same record do nothing.
void pzrxUnloadModule(PzLoadedModule& loaded) {
  if (loaded.module) {
    loaded.module->stopModule();
    loaded.module->destroyModule();
  }
  if (loaded.library)
    dlclose(loaded.library);
  loaded = PzLoadedModule();
}

// ---------------------------------------------------------------------------
// Dynamic linker

struct PzRxDynamicLinker::State {
  std::map<PzString, std::string, PzStringLessNoCase> paths;
  std::map<PzString, PzLoadedModule, PzStringLessNoCase> loaded;
};

PzRxDynamicLinker::PzRxDynamicLinker() : m_state(std::make_unique<State>()) {}
PzRxDynamicLinker::~PzRxDynamicLinker() = default;

void PzRxDynamicLinker::setApplicationPath(const PzString& appName, const std::string& path) {
  if (path.empty())
    m_state->paths.erase(appName);
  else
    m_state->paths[appName] = path;
}

Pzen::ErrorStatus PzRxDynamicLinker::loadApplication(const PzString& appName, std::string* error) {
  // Loads are not counted: after two loads, one unload removes the application.
  if (isApplicationLoaded(appName))
    return Pzen::eOk;
  auto path = m_state->paths.find(appName);
  if (path == m_state->paths.end()) {
    if (error)
      *error = appName.toUtf8() + ": no module file for this application";
    return Pzen::eKeyNotFound;
  }
  PzLoadedModule loaded;
  Pzen::ErrorStatus status = pzrxLoadModule(path->second, loaded, error);
  if (status == Pzen::eOk)
    m_state->loaded.emplace(appName, loaded);
  return status;
}

Pzen::ErrorStatus PzRxDynamicLinker::unloadApplication(const PzString& appName) {
  auto found = m_state->loaded.find(appName);
  if (found == m_state->loaded.end())
    return Pzen::eKeyNotFound;
  // Copied first because erase invalidates the iterator; the name already counts as not loaded
  // while the module stops.
  PzLoadedModule loaded = found->second;
  m_state->loaded.erase(found);
  pzrxUnloadModule(loaded);
  return Pzen::eOk;
}

bool PzRxDynamicLinker::isApplicationLoaded(const PzString& appName) const {
  return m_state->loaded.count(appName) != 0;
}

PzRxDynamicLinker* pzrxDynamicLinker() {
  static PzRxDynamicLinker linker;
  return &linker;
}
