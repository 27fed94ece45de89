// Runtime-class members of the module's classes. Each class keeps one cached
// class record and its registration row (registered name, parent, versions,
// kind, DXF record name, factory). desc() looks the class up by its type
// name and caches the record; rxInit() runs the one registration procedure
// with the class's row. The module's start-up registers the classes in its
// fixed order and its shut-down deletes them, clearing each cache so that
// desc() never answers a record that is gone.
#pragma once

#include "framework/export.h"
#include "pzbase/rxclass.h"

namespace pzdyn {

/// How a class registers: concrete (long form, proxy flags 0x481, factory,
/// DXF record name, "ObjectDBX Classes"), abstract (long form, flags 0, no
/// factory, "" for both names) or short (six-argument form, flags 0, null
/// names).
enum class ClassKind { kConcrete, kAbstract, kShort };

struct ClassRow {
  const wchar_t* registeredName;
  PzRxClass* (*parentDesc)(); // null when the parent is given by name
  const wchar_t* parentName;  // used when parentDesc is null
  int dwgVersion;
  int maintenanceVersion;
  ClassKind kind;
  const wchar_t* dxfName;
  PzPseudoConstructor factory;
};

inline constexpr const wchar_t* kAppName = L"ObjectDBX Classes";
inline constexpr int kConcreteProxyFlags = 0x481;
inline constexpr int kImpClassFlags = 0x180;

/// The registration procedure: when the cache holds a record, look the type
/// name up; the same record means done, another one stops the host with
/// "Class mismatch". Then register with the row and, for the long form, set
/// the host's class integer to 0x180.
PZDYN_API void registerClass(const wchar_t* typeName, PzRxClass*& cache, const ClassRow& row,
                             AppNameChangeFuncPtr appNameChange);
/// deletePzRxClass on the class's record (the cache, or a lookup of the type
/// name while it is empty), then clears the cache.
PZDYN_API void deleteClass(const wchar_t* typeName, PzRxClass*& cache);
/// desc() of a module class: the cache, filled by a lookup of `typeName`
/// while it is empty (a null answer is looked up again next time).
PZDYN_API PzRxClass* classDesc(const wchar_t* typeName, PzRxClass*& cache);

/// A factory: a new default T, whose count of 1 the caller owns. For a
/// database class, T's default constructor creates its own implementation.
template <class T> PzRxObject* pseudoConstructor() {
  return new T;
}

} // namespace pzdyn

#define PZDYN_DECLARE_MEMBERS(ClassName)                                                           \
public:                                                                                            \
  static PzRxClass* desc();                                                                        \
  static const wchar_t* className() {                                                              \
    return L## #ClassName;                                                                         \
  }                                                                                                \
  [[maybe_unused]] static ClassName* cast(const PzRxObject* object);                               \
  [[maybe_unused]] static void rxInit();                                                           \
  [[maybe_unused]] static void rxInit(AppNameChangeFuncPtr appNameChange);                         \
  [[maybe_unused]] static void rxUninit();                                                         \
  [[maybe_unused]] static PzRxClass*& descCache();                                                 \
  [[maybe_unused]] static const pzdyn::ClassRow& classRow();                                       \
  PzRxClass* isA() const override;

/// Defines the members; the arguments after the class name are its row.
/// rxInit(appNameChange) hands the function to the long-form registration;
/// a short-form row has no place for it and registers without it.
#define PZDYN_DEFINE_MEMBERS(ClassName, ...)                                                       \
  PzRxClass*& ClassName::descCache() {                                                             \
    static PzRxClass* cache = nullptr;                                                             \
    return cache;                                                                                  \
  }                                                                                                \
  const pzdyn::ClassRow& ClassName::classRow() {                                                   \
    static const pzdyn::ClassRow row{__VA_ARGS__};                                                 \
    return row;                                                                                    \
  }                                                                                                \
  PzRxClass* ClassName::desc() {                                                                   \
    return pzdyn::classDesc(L## #ClassName, descCache());                                          \
  }                                                                                                \
  PzRxClass* ClassName::isA() const {                                                              \
    return desc();                                                                                 \
  }                                                                                                \
  ClassName* ClassName::cast(const PzRxObject* object) {                                           \
    if (!object || !object->isKindOf(desc()))                                                      \
      return nullptr;                                                                              \
    return dynamic_cast<ClassName*>(const_cast<PzRxObject*>(object));                              \
  }                                                                                                \
  void ClassName::rxInit() {                                                                       \
    pzdyn::registerClass(L## #ClassName, descCache(), classRow(), nullptr);                        \
  }                                                                                                \
  void ClassName::rxInit(AppNameChangeFuncPtr appNameChange) {                                     \
    pzdyn::registerClass(L## #ClassName, descCache(), classRow(), appNameChange);                  \
  }                                                                                                \
  void ClassName::rxUninit() {                                                                     \
    pzdyn::deleteClass(L## #ClassName, descCache());                                               \
  }
