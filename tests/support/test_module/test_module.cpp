// A tiny loadable module for the loader's tests. It records its life in the
// system registry so the test can watch it from the host side: the entry
// "PzTestModule" holds a counter object whose fields tell what ran.
#include "pzbase/module.h"
#include "pzbase/registry.h"

#include <atomic>

namespace {

class TestModuleLog : public PzRxObject {
public:
  int starts = 0;
  int stops = 0;
  void* handle = nullptr;
};

class TestModule : public PzRxModule {
public:
  explicit TestModule(void* handle) : m_handle(handle) {}
  PzModuleHandle moduleHandle() const override { return m_handle; }
  void destroyModule() override;
  void startModule() override {
    auto* log = static_cast<TestModuleLog*>(pzrxSysRegistry()->getAt(L"PzTestModule"));
    if (!log) {
      PzSmartPtr<PzRxObject> fresh(new TestModuleLog, kPzAttach);
      pzrxSysRegistry()->putAt(L"PzTestModule", fresh.get());
      log = static_cast<TestModuleLog*>(fresh.get());
    }
    ++log->starts;
    log->handle = m_handle;
  }
  void stopModule() override {
    if (auto* log = static_cast<TestModuleLog*>(pzrxSysRegistry()->getAt(L"PzTestModule")))
      ++log->stops;
  }
  PzString moduleFileName() override { return L"test_module"; }
  void addLoadReference() override { ++m_loads; }
  void releaseLoadReference() override { --m_loads; }
  long loadReference() override { return m_loads; }

private:
  void* m_handle;
  std::atomic<long> m_loads{0};
};

TestModule* g_module = nullptr;

void TestModule::destroyModule() {
  g_module = nullptr;
  delete this;
}

} // namespace

extern "C" PZ_EXPORT int pzrxGetApiVersion(int* a, int* b, int* c, int* d) {
  *a = 26;
  *b = 0;
  *c = 0;
  *d = 0;
  return 0;
}

extern "C" PZ_EXPORT PzRxModule* pzrxCreateModuleObject(void** slot) {
  if (!g_module) {
    g_module = new TestModule(*slot);
    *slot = nullptr;
  }
  return g_module;
}
