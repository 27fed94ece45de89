// The runtime root class, class records, protocol extensions, the class
// dictionary, the system registry and the host's abort.
#include "pzbase/registry.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

// ---------------------------------------------------------------------------
// Heap operators

void* PzHeapOperators::operator new(std::size_t size) {
  return ::operator new(size);
}
void PzHeapOperators::operator delete(void* p) {
  ::operator delete(p);
}
void* PzHeapOperators::operator new[](std::size_t size) {
  return ::operator new[](size);
}
void PzHeapOperators::operator delete[](void* p) {
  ::operator delete[](p);
}

// ---------------------------------------------------------------------------
// Class table

namespace {

struct ClassTable {
  std::map<PzString, PzRxClass*, PzStringLessNoCase> byName;
};

// Built on first use, so a class registered from another file's static initializer finds a live
// table whatever the initialization order.
ClassTable& classTable() {
  static ClassTable* table = new ClassTable; // lives as long as the process
  return *table;
}

// Null text prints as an empty string, because handing a null pointer to %ls is undefined.
void defaultAbort(const wchar_t* text) {
  std::fprintf(stderr, "pzrx_abort: %ls\n", text ? text : L"");
  std::abort();
}

PzAbortHandler& abortHandler() {
  static PzAbortHandler handler = &defaultAbort;
  return handler;
}

// Null answers null before a PzString is built from it. Names match without regard to case, as the
// map's comparator decides.
PzRxClass* lookup(const wchar_t* name) {
  if (!name)
    return nullptr;
  auto& byName = classTable().byName;
  auto it = byName.find(PzString(name));
  return it == byName.end() ? nullptr : it->second;
}

} // namespace

// Returns to the caller when an installed handler returns; only the default handler is sure to end
// the process. Code after a call must therefore still leave things consistent.
void pzrx_abort(const wchar_t* text) {
  abortHandler()(text);
}

// Null puts the default handler back, so the stored handler is never null and pzrx_abort can call
// it unchecked. The previous handler is answered so that a caller can restore it later.
PzAbortHandler pzrxSetAbortHandler(PzAbortHandler handler) {
  PzAbortHandler previous = abortHandler();
  abortHandler() = handler ? handler : &defaultAbort;
  return previous;
}

PzRxClass* pzrxClassByRegisteredName(const wchar_t* registeredName) {
  return lookup(registeredName);
}

// The answer is a snapshot in the table's order, by name ignoring case. Its pointers are borrowed
// and dangle once deletePzRxClass is called on them.
std::vector<PzRxClass*> pzrxRegisteredClasses() {
  std::vector<PzRxClass*> classes;
  classes.reserve(classTable().byName.size());
  for (const auto& [name, cls] : classTable().byName)
    classes.push_back(cls);
  return classes;
}

// The name as given wins; only when it is not registered is a leading PzDb swapped for AcDb. For
// PzDbLine, mid(4) leaves Line and the second lookup is for AcDbLine. The bare prefix, four
// characters long, is not translated, and null ends up as an empty name that fails the length
// test.
PzRxClass* pzrxFindPzRxClass(const wchar_t* typeName) {
  if (PzRxClass* cls = lookup(typeName))
    return cls;
  PzString name(typeName ? typeName : L"");
  if (name.length() > 4 && name.left(4).equalsNoCase(L"PzDb"))
    return lookup((PzString(L"AcDb") + name.mid(4)).c_str());
  return nullptr;
}

PzRxClass* newPzRxClass(const wchar_t* className, const wchar_t* parentName, int dwgVersion,
                        int maintenanceVersion, int proxyFlags, PzPseudoConstructor factory,
                        const wchar_t* dxfName, const wchar_t* appName,
                        AppNameChangeFuncPtr appNameChange,
                        PzRxMemberCollectionConstructorPtr /*memberConstructor*/,
                        void* /*userData*/) {
  if (!className)
    return nullptr;
  // A name already taken, in whatever case, goes to the abort handler. If that handler returns,
  // the caller gets the existing class unchanged and the new arguments are dropped.
  if (PzRxClass* existing = lookup(className)) {
    pzrx_abort(L"Class mismatch");
    return existing;
  }
  PzRxClass* cls = new PzRxClass;
  PzRxImpClass& impl = *implOf<PzRxImpClass>(cls);
  impl.m_name = className;
  // The parent is resolved now and not again later, so it has to be registered before its
  // children. An unknown parent name leaves the class without a parent, and class tests then stop
  // at it.
  impl.m_parent = lookup(parentName);
  impl.m_factory = factory;
  // The flag keeps a missing name apart from an empty one: dxfName() answers null for the first
  // and an empty string for the second. The application name works the same way.
  impl.m_hasDxfName = dxfName != nullptr;
  impl.m_dxfName = dxfName;
  impl.m_hasAppName = appName != nullptr;
  impl.m_appName = appName;
  impl.m_proxyFlags = proxyFlags;
  impl.m_dwgVersion = dwgVersion;
  impl.m_maintenanceVersion = maintenanceVersion;
  impl.m_appNameChange = appNameChange;
  classTable().byName.emplace(impl.m_name, cls);
  return cls;
}

// Short form for classes without version numbers or a name-change callback; both versions are
// recorded as 0.
PzRxClass* newPzRxClass(const wchar_t* className, const wchar_t* parentName, int proxyFlags,
                        PzPseudoConstructor factory, const wchar_t* dxfName,
                        const wchar_t* appName) {
  return newPzRxClass(className, parentName, 0, 0, proxyFlags, factory, dxfName, appName, nullptr,
                      nullptr, nullptr);
}

// Removes the class from the table and clears what other registered classes hold of it, the parent
// link and the extensions keyed by it, before the object is deleted. Child classes stay registered
// but become roots.
void deletePzRxClass(PzRxClass* cls) {
  if (!cls)
    return;
  // Extensions other classes hold for this protocol go too; they are
  // released after the walk, as releasing one may run any code.
  std::vector<PzSmartPtr<PzRxObject>> dropped;
  auto& byName = classTable().byName;
  for (auto it = byName.begin(); it != byName.end();) {
    if (it->second == cls) {
      // erase answers the following iterator, so the loop must skip its own increment here.
      it = byName.erase(it);
      continue;
    }
    PzRxImpClass& impl = *implOf<PzRxImpClass>(it->second);
    if (impl.m_parent == cls)
      impl.m_parent = nullptr;
    if (auto x = impl.m_extensions.find(cls); x != impl.m_extensions.end()) {
      // The reference is moved out before the entry is erased, so erasing releases nothing while
      // the table is being walked. The vector gives the references up when the function returns,
      // after the class itself is deleted.
      dropped.push_back(std::move(x->second));
      impl.m_extensions.erase(x);
    }
    ++it;
  }
  delete cls;
}

// ---------------------------------------------------------------------------
// PzRxClass

PzRxClass::PzRxClass() : m_impl(new PzRxImpClass) {}
PzRxClass::~PzRxClass() = default;

PzRxClass* PzRxClass::desc() {
  // Only a successful lookup is kept. A call made before the class is registered answers null and
  // the next call looks again.
  static PzRxClass* cached = nullptr;
  if (!cached)
    cached = pzrxFindPzRxClass(L"PzRxClass");
  return cached;
}
PzRxClass* PzRxClass::isA() const {
  return desc();
}

const PzString& PzRxClass::name() const {
  return m_impl->m_name;
}
PzRxClass* PzRxClass::myParent() const {
  return m_impl->m_parent;
}

// A class counts as derived from itself. The test compares class record addresses, not names, and
// null never matches.
bool PzRxClass::isDerivedFrom(const PzRxClass* other) const {
  if (!other)
    return false;
  // Reads the parents directly: every class test of every object walks here.
  for (const PzRxClass* cls = this; cls; cls = cls->m_impl->m_parent)
    if (cls == other)
      return true;
  return false;
}

// The factory hands over an object whose count is already 1, so it is attached. Taking it as a
// plain pointer would raise the count to 2, and the object would never be deleted. A class without
// a factory answers null.
PzSmartPtr<PzRxObject> PzRxClass::create() const {
  if (!m_impl->m_factory)
    return nullptr;
  return PzSmartPtr<PzRxObject>(m_impl->m_factory(), kPzAttach);
}

bool PzRxClass::hasFactory() const {
  return m_impl->m_factory != nullptr;
}
const wchar_t* PzRxClass::dxfName() const {
  return m_impl->m_hasDxfName ? m_impl->m_dxfName.c_str() : nullptr;
}
const wchar_t* PzRxClass::appName() const {
  return m_impl->m_hasAppName ? m_impl->m_appName.c_str() : nullptr;
}
int PzRxClass::proxyFlags() const {
  return m_impl->m_proxyFlags;
}
int PzRxClass::dwgVersion() const {
  return m_impl->m_dwgVersion;
}
int PzRxClass::maintenanceVersion() const {
  return m_impl->m_maintenanceVersion;
}
AppNameChangeFuncPtr PzRxClass::appNameCallbackPtr() const {
  return m_impl->m_appNameChange;
}

// Sets, replaces or, with a null extension, removes the entry for a protocol. The table takes its
// own reference to the extension, so the caller keeps the one it had. The former extension is
// answered still counted, so it is not released until the caller lets go of it.
PzSmartPtr<PzRxObject> PzRxClass::addX(const PzRxClass* protocol, PzRxObject* extension) {
  if (!protocol)
    return nullptr;
  PzSmartPtr<PzRxObject> previous;
  auto it = m_impl->m_extensions.find(protocol);
  if (it != m_impl->m_extensions.end()) {
    previous = std::move(it->second);
    // The old entry has to go first, since emplace leaves an existing key untouched.
    m_impl->m_extensions.erase(it);
  }
  if (extension)
    m_impl->m_extensions.emplace(protocol, PzSmartPtr<PzRxObject>(extension));
  return previous;
}

// Looks at this class alone, while queryX also tries the parents. The pointer is borrowed from the
// table and gains no reference.
PzRxObject* PzRxClass::getX(const PzRxClass* protocol) const {
  auto it = m_impl->m_extensions.find(protocol);
  return it == m_impl->m_extensions.end() ? nullptr : it->second.get();
}

PzSmartPtr<PzRxObject> PzRxClass::delX(const PzRxClass* protocol) {
  return addX(protocol, nullptr);
}

// The nearest class wins, so an extension on a derived class hides one its parent holds for the
// same protocol.
PzRxObject* PzRxClass::queryX(const PzRxClass* protocol) const {
  for (const PzRxClass* cls = this; cls; cls = cls->myParent())
    if (PzRxObject* extension = cls->getX(protocol))
      return extension;
  return nullptr;
}

void PzRxImpClass::extensionHookBegin() {
  ++m_hookDepth;
  ++m_hookCalls;
}

// An end without a matching begin leaves the depth at 0 instead of driving it negative. The call
// total is not lowered.
void PzRxImpClass::extensionHookEnd() {
  if (m_hookDepth > 0)
    --m_hookDepth;
}

// ---------------------------------------------------------------------------
// PzRxObject

PzRxObject::~PzRxObject() = default;

PzRxClass* PzRxObject::desc() {
  static PzRxClass* cached = nullptr;
  if (!cached)
    cached = pzrxFindPzRxClass(L"PzRxObject");
  return cached;
}

PzRxClass* PzRxObject::isA() const {
  return desc();
}

// The copy is made by the factory of the class isA() reports and then filled by the virtual
// copyFrom, so a derived class must override both for its data to be carried over. PzRxObject
// itself is registered without a factory, so cloning a plain one answers null.
PzSmartPtr<PzRxObject> PzRxObject::clone() const {
  PzRxClass* cls = isA();
  if (!cls)
    return nullptr;
  PzSmartPtr<PzRxObject> copy = cls->create();
  if (copy)
    copy->copyFrom(this);
  return copy;
}

void PzRxObject::copyFrom(const PzRxObject*) {}
bool PzRxObject::isEqualTo(const PzRxObject* other) const {
  return other == this;
}
int PzRxObject::comparedTo(const PzRxObject* other) const {
  if (other == this)
    return 0;
  return this < other ? -1 : 1;
}

PzRxObject* PzRxObject::subQueryX(const PzRxClass* protocol) const {
  return isKindOf(protocol) ? const_cast<PzRxObject*>(this) : nullptr;
}

void PzRxObject::addRef() {
  m_refCount.fetch_add(1, std::memory_order_relaxed);
}

void PzRxObject::release() {
  // fetch_sub answers the count before the subtraction: with two holders the first release sees 2
  // and does nothing, the second sees 1 and deletes. Acquire-release ordering makes writes other
  // threads did before their release visible to the destructor.
  if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    delete this;
}

long PzRxObject::numRefs() const {
  return m_refCount.load(std::memory_order_relaxed);
}

bool PzRxObject::isKindOf(const PzRxClass* cls) const {
  const PzRxClass* mine = isA();
  return mine && mine->isDerivedFrom(cls);
}

// The object's own answer comes before any extension, so an extension for a protocol the object
// already is of is not reached. The result carries no added reference.
PzRxObject* PzRxObject::queryX(const PzRxClass* protocol) const {
  if (!protocol)
    return nullptr;
  if (PzRxObject* self = subQueryX(protocol))
    return self;
  const PzRxClass* mine = isA();
  return mine ? mine->queryX(protocol) : nullptr;
}

PzRxObject* PzRxObject::x(const PzRxClass* protocol) const {
  PzRxObject* extension = queryX(protocol);
  if (!extension)
    throw PzError_NotThatKindOfClass(isA(), protocol);
  return extension;
}

// ---------------------------------------------------------------------------
// Registry

PZRX_DEFINE_MEMBERS(PzRxDictionary)
PZRX_DEFINE_MEMBERS(PzRxClassDictionary)

PzRxDictionary::PzRxDictionary() = default;
PzRxDictionary::~PzRxDictionary() = default;

// The dictionary adds its own reference to the new object. A replaced object is answered with the
// count the dictionary held, and the caller must release it; null means the key was new.
PzRxObject* PzRxDictionary::putAt(const PzString& key, PzRxObject* object, unsigned* index) {
  PzRxObject* previous = nullptr;
  auto it = m_entries.find(key);
  if (it != m_entries.end()) {
    previous = it->second.detach();
    it->second = PzSmartPtr<PzRxObject>(object);
  } else {
    it = m_entries.emplace(key, PzSmartPtr<PzRxObject>(object)).first;
  }
  // The index is the entry's place in iteration order at this moment, so later insertions or
  // removals can shift it.
  if (index)
    *index = static_cast<unsigned>(std::distance(m_entries.begin(), it));
  return previous;
}

PzRxObject* PzRxDictionary::getAt(const PzString& key) const {
  auto it = m_entries.find(key);
  return it == m_entries.end() ? nullptr : it->second.get();
}

// The dictionary's reference passes to the caller, unlike getAt, which only lends the pointer.
PzRxObject* PzRxDictionary::remove(const PzString& key) {
  auto it = m_entries.find(key);
  if (it == m_entries.end())
    return nullptr;
  PzRxObject* object = it->second.detach();
  m_entries.erase(it);
  return object;
}

bool PzRxDictionary::has(const PzString& key) const {
  return m_entries.count(key) != 0;
}
unsigned PzRxDictionary::numEntries() const {
  return static_cast<unsigned>(m_entries.size());
}

PzRxClass* PzRxClassDictionary::getAt(const PzString& registeredName) const {
  return lookup(registeredName.c_str());
}

// An unregistered name, a class without a factory and a factory that answers null all end in the
// same eNotRegistered exception, so the result is never null.
PzSmartPtr<PzRxObject> PzRxClassDictionary::createObject(const PzString& registeredName) const {
  PzRxClass* cls = getAt(registeredName);
  PzSmartPtr<PzRxObject> object = cls ? cls->create() : nullptr;
  if (!object)
    throw PzError(Pzen::eNotRegistered, (registeredName + L" class was not found").str());
  return object;
}

namespace {

// The host's own classes, registered once when the library loads.
struct BaseClasses {
  BaseClasses() {
    // The root comes first because the others look it up as their parent while registering.
    newPzRxClass(L"PzRxObject", nullptr, 0, nullptr, nullptr, nullptr);
    newPzRxClass(L"PzRxClass", L"PzRxObject", 0, nullptr, nullptr, nullptr);
    newPzRxClass(L"PzRxDictionary", L"PzRxObject", 0, nullptr, nullptr, nullptr);
    newPzRxClass(L"PzRxClassDictionary", L"PzRxObject", 0, nullptr, nullptr, nullptr);
    newPzRxClass(L"PzRxModule", L"PzRxObject", 0, nullptr, nullptr, nullptr);
  }
};

std::map<int, PzSmartPtr<PzRxObject>>& serviceTable() {
  static auto* table = new std::map<int, PzSmartPtr<PzRxObject>>;
  return *table;
}

} // namespace

// The static initializer runs once even when threads race for the first call, and it registers the
// base classes before it builds the dictionary.
PzRxDictionary* pzrxSysRegistry() {
  static PzRxDictionary* registry = [] {
    static BaseClasses classes;
    auto* dictionary = new PzRxDictionary;
    PzSmartPtr<PzRxObject> classDictionary = pzMakeCounted<PzRxClassDictionary>();
    // putAt raises the count from 1 to 2; the local pointer drops it back to 1 on leaving, and the
    // registry is then the sole holder.
    dictionary->putAt(L"ClassDictionary", classDictionary.get());
    return dictionary;
  }();
  return registry;
}

PzRxObject* pzrxGetService(int n) {
  auto& table = serviceTable();
  auto it = table.find(n);
  return it == table.end() ? nullptr : it->second.get();
}

// The table keeps its own reference and releases the service it replaces. Null removes the entry,
// so pzrxGetService answers null for that number again.
void pzrxSetService(int n, PzRxObject* service) {
  if (service)
    serviceTable()[n] = PzSmartPtr<PzRxObject>(service);
  else
    serviceTable().erase(n);
}

namespace {
// Registers the base classes and builds the registry when the library loads.
[[maybe_unused]] const PzRxDictionary* const kRegistry = pzrxSysRegistry();
} // namespace
