// A tiny loadable module for the loader's tests. It records its life in the
// system registry so the test can watch it from the host side: the entry
// "PzTestModule" is a dictionary with one entry per step that ran, keyed by
// its place and name ("1 startModule", "2 stopModule", "3 destroyModule").
// The record is made of host objects only, so it stays readable, and can be
// released, after the library is closed.
#include "pzbase/module.h"
#include "pzbase/registry.h"

#include <atomic>

namespace {

void record(const wchar_t* step) {
  PzRxDictionary* registry = pzrxSysRegistry();
  PzRxDictionary* log = PzRxDictionary::cast(registry->getAt(L"PzTestModule"));
  if (!log) {
    PzSmartPtr<PzRxDictionary> fresh = pzMakeCounted<PzRxDictionary>();
    pzrxRelease(registry->putAt(L"PzTestModule", fresh.get()));
    log = fresh.get();
  }
  PzSmartPtr<PzRxDictionary> mark = pzMakeCounted<PzRxDictionary>();
  pzrxRelease(log->putAt(PzString::format(L"%u %ls", log->numEntries() + 1, step), mark.get()));
}

class TestModule : public PzRxModule {
public:
  explicit TestModule(void* handle) : m_handle(handle) {}
  PzModuleHandle moduleHandle() const override { return m_handle; }
  void destroyModule() override;
  PzRxObject* startModule() override {
    record(L"startModule");
    return nullptr;
  }
  void stopModule() override { record(L"stopModule"); }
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
  record(L"destroyModule");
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
