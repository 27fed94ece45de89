// The registration procedure of the module's runtime classes.
#include "framework/rx_members.h"

namespace pzdyn {

// Registers, finds and deletes runtime class records through a cache slot that each class passes
// in by reference. Registration fills the slot, lookup fills it on demand, and deletion empties it
// so that a later lookup starts afresh.
PzRxClass* classDesc(const wchar_t* typeName, PzRxClass*& cache) {
  if (!cache)
    cache = pzrxFindPzRxClass(typeName);
  return cache;
}

void registerClass(const wchar_t* typeName, PzRxClass*& cache, const ClassRow& row,
                   AppNameChangeFuncPtr appNameChange) {
  if (cache) {
    // A filled cache whose name is no longer found falls through and registers again, replacing
    // the cached pointer.
    PzRxClass* found = pzrxFindPzRxClass(typeName);
    if (found == cache)
      return;
    if (found)
      pzrx_abort(L"Class mismatch");
  }
  // The parent's own record, when there is one, overrides the row's text; a `parentDesc` that
  // answers null leaves `parentName` in use.
  const wchar_t* parent = row.parentName;
  PzRxClass* parentRecord = row.parentDesc ? row.parentDesc() : nullptr;
  if (parentRecord)
    parent = parentRecord->name().c_str();
  switch (row.kind) {
  case ClassKind::kConcrete:
    cache = newPzRxClass(row.registeredName, parent, row.dwgVersion, row.maintenanceVersion,
                         kConcreteProxyFlags, row.factory, row.dxfName, kAppName, appNameChange,
                         nullptr, nullptr);
    break;
  case ClassKind::kAbstract:
    cache = newPzRxClass(row.registeredName, parent, row.dwgVersion, row.maintenanceVersion, 0,
                         nullptr, L"", L"", appNameChange, nullptr, nullptr);
    break;
  case ClassKind::kShort:
    cache = newPzRxClass(row.registeredName, parent, 0, row.factory, nullptr, nullptr);
    // Returns early because the short form skips the custom flags set below.
    return;
  }
  if (PzRxImpClass* impl = implOf<PzRxImpClass>(cache))
    impl->setCustomFlags(kImpClassFlags);
}

void deleteClass(const wchar_t* typeName, PzRxClass*& cache) {
  PzRxClass* record = cache ? cache : pzrxFindPzRxClass(typeName);
  deletePzRxClass(record);
  cache = nullptr;
}

} // namespace pzdyn
