// Runtime classes. A PzRxClass record names a class as the drawing formats
// know it, links it to its parent, creates objects through its factory and
// holds the protocol extensions attached to it. Records are made with
// newPzRxClass and live in the class dictionary until deletePzRxClass.
// pzrxFindPzRxClass maps a type name ("PzDbBlockFlipParameter") to the record
// registered under the drawing-format name ("AcDbBlockFlipParameter").
#pragma once

#include "pzbase/downcast.h"
#include "pzbase/impl_of.h"
#include "pzbase/rxobject.h"
#include "pzbase/string.h"

#include <map>
#include <memory>
#include <vector>

class PzRxImpClass;
class PzRxMemberCollectionBuilder;

using PzPseudoConstructor = PzRxObject* (*)();
using AppNameChangeFuncPtr = void (*)(const PzRxClass* cls, wchar_t*& newAppName, int saveVersion);
using PzRxMemberCollectionConstructorPtr = void (*)(PzRxMemberCollectionBuilder&, void*);

class PZBASE_API PzRxClass : public PzRxObject {
public:
  ~PzRxClass() override;

  static PzRxClass* desc();
  PzRxClass* isA() const override;

  const PzString& name() const;
  PzRxClass* myParent() const;
  bool isDerivedFrom(const PzRxClass* other) const;
  /// A new object made by the factory (one count owned by the pointer), or
  /// null when the class has none.
  PzSmartPtr<PzRxObject> create() const;
  bool hasFactory() const;
  /// The DXF record name; null when the class was registered without one.
  const wchar_t* dxfName() const;
  const wchar_t* appName() const;
  int proxyFlags() const;
  int dwgVersion() const;
  int maintenanceVersion() const;
  AppNameChangeFuncPtr appNameCallbackPtr() const;

  /// Attaches `extension` as this class's protocol extension for
  /// `protocol` and answers the one it replaces (null when none). The class
  /// keeps a counted reference; null detaches.
  PzSmartPtr<PzRxObject> addX(const PzRxClass* protocol, PzRxObject* extension);
  /// The extension attached to this class itself for `protocol`, or null.
  PzRxObject* getX(const PzRxClass* protocol) const;
  /// Detaches and answers the extension for `protocol` (null when none).
  PzSmartPtr<PzRxObject> delX(const PzRxClass* protocol);
  /// The extension for `protocol` of this class or the nearest parent.
  PzRxObject* queryX(const PzRxClass* protocol) const;

private:
  friend PzRxImpClass* implBaseOf(const PzRxClass* cls) {
    return cls ? cls->m_impl.get() : nullptr;
  }
  friend class PzRxImpClass;
  friend PZBASE_API PzRxClass* newPzRxClass(const wchar_t*, const wchar_t*, int, int, int,
                                            PzPseudoConstructor, const wchar_t*, const wchar_t*,
                                            AppNameChangeFuncPtr,
                                            PzRxMemberCollectionConstructorPtr, void*);
  PzRxClass();
  std::unique_ptr<PzRxImpClass> m_impl;
};

/// The host's implementation record of a class.
class PZBASE_API PzRxImpClass {
public:
  /// The host's integer that modules set after a full registration.
  int customFlags() const { return m_customFlags; }
  void setCustomFlags(int flags) { m_customFlags = flags; }

  /// Brackets a change of the class's protocol extensions. The stand-in
  /// counts how deep it is (extensionHookDepth) and how often it ran.
  void extensionHookBegin();
  void extensionHookEnd();
  int extensionHookDepth() const { return m_hookDepth; }
  int extensionHookCalls() const { return m_hookCalls; }

private:
  friend class PzRxClass;
  friend PZBASE_API PzRxClass* newPzRxClass(const wchar_t*, const wchar_t*, int, int, int,
                                            PzPseudoConstructor, const wchar_t*, const wchar_t*,
                                            AppNameChangeFuncPtr,
                                            PzRxMemberCollectionConstructorPtr, void*);
  friend PZBASE_API void deletePzRxClass(PzRxClass*);
  PzString m_name;
  PzRxClass* m_parent = nullptr;
  PzPseudoConstructor m_factory = nullptr;
  PzString m_dxfName;
  bool m_hasDxfName = false;
  PzString m_appName;
  bool m_hasAppName = false;
  int m_proxyFlags = 0;
  int m_dwgVersion = 0;
  int m_maintenanceVersion = 0;
  AppNameChangeFuncPtr m_appNameChange = nullptr;
  int m_customFlags = 0;
  int m_hookDepth = 0;
  int m_hookCalls = 0;
  std::map<const PzRxClass*, PzSmartPtr<PzRxObject>> m_extensions;
};

/// Registers a class: long form. The parent is found by its registered name;
/// an unknown parent name leaves the class without a parent. A name that is
/// already registered stops through pzrx_abort("Class mismatch") and, when
/// the abort handler returns, answers the record already registered.
PZBASE_API PzRxClass* newPzRxClass(const wchar_t* className, const wchar_t* parentName,
                                   int dwgVersion, int maintenanceVersion, int proxyFlags,
                                   PzPseudoConstructor factory, const wchar_t* dxfName,
                                   const wchar_t* appName, AppNameChangeFuncPtr appNameChange,
                                   PzRxMemberCollectionConstructorPtr memberConstructor,
                                   void* userData);
/// Short form: no versions, no application-name change function.
PZBASE_API PzRxClass* newPzRxClass(const wchar_t* className, const wchar_t* parentName,
                                   int proxyFlags, PzPseudoConstructor factory,
                                   const wchar_t* dxfName, const wchar_t* appName);
/// Unregisters and frees a record. Classes whose parent it was lose their
/// parent (they stay valid), and extensions attached for it as a protocol
/// are released; null does nothing.
PZBASE_API void deletePzRxClass(PzRxClass* cls);
/// The record registered under `typeName`, or under the drawing-format form
/// of it ("AcDb" in place of a leading "PzDb"), compared case-blind.
PZBASE_API PzRxClass* pzrxFindPzRxClass(const wchar_t* typeName);
/// The record registered under exactly this registered name (case-blind).
PZBASE_API PzRxClass* pzrxClassByRegisteredName(const wchar_t* registeredName);
/// Every registered class, in case-blind order of the registered names.
PZBASE_API std::vector<PzRxClass*> pzrxRegisteredClasses();

/// The host's fatal stop. The stand-in calls the installed handler, which may
/// return; the default handler prints the text and aborts the process.
using PzAbortHandler = void (*)(const wchar_t* text);
PZBASE_API void pzrx_abort(const wchar_t* text);
/// Installs a handler and answers the previous one; null restores the default.
PZBASE_API PzAbortHandler pzrxSetAbortHandler(PzAbortHandler handler);

/// Runtime-class members for a class T whose registered name is `name`.
#define PZRX_DECLARE_MEMBERS(ClassName)                                                            \
public:                                                                                            \
  static PzRxClass* desc();                                                                        \
  static const wchar_t* className() {                                                              \
    return L## #ClassName;                                                                         \
  }                                                                                                \
  static ClassName* cast(const PzRxObject* object) {                                               \
    return object && object->isKindOf(desc())                                                      \
               ? pzrxDowncast<ClassName>(const_cast<PzRxObject*>(object))                          \
               : nullptr;                                                                          \
  }                                                                                                \
  PzRxClass* isA() const override;

/// Definition of desc() and isA() that looks the class up by its type name
/// once; for host classes, whose records live as long as the process.
#define PZRX_DEFINE_MEMBERS(ClassName)                                                             \
  PzRxClass* ClassName::desc() {                                                                   \
    static PzRxClass* cached = nullptr;                                                            \
    if (!cached)                                                                                   \
      cached = pzrxFindPzRxClass(L## #ClassName);                                                  \
    return cached;                                                                                 \
  }                                                                                                \
  PzRxClass* ClassName::isA() const {                                                              \
    return desc();                                                                                 \
  }
