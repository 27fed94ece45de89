// Runtime objects: the counted root class PzRxObject, the wrappers that make
// a class counted on the heap (PzRxObjectImpl) or never counted
// (PzStaticRxObject), and PzSmartPtr, the counted pointer that holds every
// reference code keeps. A new object's count starts at 1; a release that
// brings it to 0 deletes the object. Copies never copy a count.
#pragma once

#include "pzbase/status.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

class PzRxClass;
template <class T> class PzSmartPtr;

/// Plain heap operators; classes allocated on the host heap derive from it.
class PZBASE_API PzHeapOperators {
public:
  static void* operator new(std::size_t size);
  static void operator delete(void* p);
  static void* operator new[](std::size_t size);
  static void operator delete[](void* p);
  static void* operator new(std::size_t, void* where) { return where; }
  static void operator delete(void*, void*) {}
};

class PZBASE_API PzRxObject : public PzHeapOperators {
public:
  PzRxObject() = default;
  PzRxObject(const PzRxObject&) : PzHeapOperators() {}
  PzRxObject& operator=(const PzRxObject&) { return *this; }
  virtual ~PzRxObject();

  static PzRxClass* desc();
  static const wchar_t* className() { return L"PzRxObject"; }
  static PzRxObject* cast(const PzRxObject* object) { return const_cast<PzRxObject*>(object); }

  virtual PzRxClass* isA() const;
  /// A new object of the same class holding a copy of this one's data, or
  /// null when the class has no factory.
  virtual PzSmartPtr<PzRxObject> clone() const;
  virtual void copyFrom(const PzRxObject* other);
  virtual bool isEqualTo(const PzRxObject* other) const;
  /// -1, 0 or 1; the base orders by address.
  virtual int comparedTo(const PzRxObject* other) const;
  /// Answers this object when it is of `protocol`, else null.
  virtual PzRxObject* subQueryX(const PzRxClass* protocol) const;

  // Counting. The base counts atomically; PzStaticRxObject never counts and
  // database objects turn the count into open and close.
  virtual void addRef();
  virtual void release();
  virtual long numRefs() const;

  bool isKindOf(const PzRxClass* cls) const;
  /// This object when it is of `protocol`, else the protocol extension
  /// attached to its class (or a parent class) for `protocol`, else null.
  PzRxObject* queryX(const PzRxClass* protocol) const;
  /// queryX that throws PzError_NotThatKindOfClass when nothing answers.
  PzRxObject* x(const PzRxClass* protocol) const;

private:
  std::atomic<long> m_refCount{1};
};

/// Heap form of a concrete runtime class: counted, deleted at count 0.
template <class T> class PzRxObjectImpl final : public T {
public:
  template <class... Args>
  explicit PzRxObjectImpl(Args&&... args) : T(std::forward<Args>(args)...) {}
  /// A new object, answered as a counted pointer that owns its one count.
  template <class... Args> static PzSmartPtr<T> createObject(Args&&... args);
};

/// A runtime object that lives by value (a static or a member): it is never
/// counted and never deleted by a release.
template <class T> class PzStaticRxObject : public T {
public:
  template <class... Args>
  explicit PzStaticRxObject(Args&&... args) : T(std::forward<Args>(args)...) {}
  void addRef() override {}
  void release() override {}
  long numRefs() const override { return 1; }
};

inline void pzrxAddRef(PzRxObject* object) {
  if (object)
    object->addRef();
}
inline void pzrxRelease(PzRxObject* object) {
  if (object)
    object->release();
}

/// Tag for adopting a count the caller already owns.
enum PzSmartPtrAttach { kPzAttach };

/// Counted pointer. Taking a plain pointer adds a reference; kPzAttach takes
/// over one the caller owns. Converting from a pointer of another class
/// checks the object's class and throws PzError_NotThatKindOfClass when the
/// object is not of T (an attached count is then released); a null pointer
/// converts to null.
template <class T> class PzSmartPtr {
public:
  PzSmartPtr() = default;
  PzSmartPtr(std::nullptr_t) {}
  PzSmartPtr(T* object) : m_object(object) { pzrxAddRef(asRx(m_object)); }
  PzSmartPtr(T* object, PzSmartPtrAttach) : m_object(object) {}
  PzSmartPtr(const PzSmartPtr& other) : m_object(other.m_object) { pzrxAddRef(asRx(m_object)); }
  PzSmartPtr(PzSmartPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

  template <class U>
  requires(!std::is_same_v<U, T>) PzSmartPtr(const PzSmartPtr<U>& other)
      : m_object(convert(other.get())) {
    pzrxAddRef(asRx(m_object));
  }
  template <class U>
  requires(!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>) PzSmartPtr(PzSmartPtr<U>&& other)
  noexcept : m_object(other.detach()) {}
  template <class U>
  requires(!std::is_same_v<U, T> && !std::is_convertible_v<U*, T*>)
      PzSmartPtr(PzSmartPtr<U>&& other)
      : m_object(convert(other.get())) {
    other.detach();
  }
  template <class U>
  requires(!std::is_same_v<U, T>) PzSmartPtr(U* object) : m_object(convert(object)) {
    pzrxAddRef(asRx(m_object));
  }
  template <class U>
  requires(!std::is_same_v<U, T>) PzSmartPtr(U* object, PzSmartPtrAttach)
      : m_object(adopt(object)) {}

  ~PzSmartPtr() { pzrxRelease(asRx(m_object)); }

  PzSmartPtr& operator=(const PzSmartPtr& other) {
    PzSmartPtr(other).swap(*this);
    return *this;
  }
  PzSmartPtr& operator=(PzSmartPtr&& other) noexcept {
    PzSmartPtr(std::move(other)).swap(*this);
    return *this;
  }
  PzSmartPtr& operator=(std::nullptr_t) {
    release();
    return *this;
  }

  /// Drops the reference held, leaving the pointer null.
  void release() {
    T* old = std::exchange(m_object, nullptr);
    pzrxRelease(asRx(old));
  }
  /// Gives up the reference without releasing it; the caller owns it.
  T* detach() { return std::exchange(m_object, nullptr); }
  void attach(T* object) {
    release();
    m_object = object;
  }
  void swap(PzSmartPtr& other) noexcept { std::swap(m_object, other.m_object); }

  T* get() const { return m_object; }
  T* operator->() const {
    if (!m_object)
      throw PzError(Pzen::eNullObjectId, L"null counted pointer");
    return m_object;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return m_object != nullptr; }
  bool isNull() const { return m_object == nullptr; }
  friend bool operator==(const PzSmartPtr& a, const PzSmartPtr& b) {
    return a.m_object == b.m_object;
  }
  friend bool operator==(const PzSmartPtr& a, std::nullptr_t) { return a.m_object == nullptr; }

private:
  static PzRxObject* asRx(T* object) {
    if constexpr (std::is_base_of_v<PzRxObject, T>)
      return object;
    else
      return dynamic_cast<PzRxObject*>(object);
  }
  template <class U> static T* convert(U* object) {
    if (!object)
      return nullptr;
    if constexpr (std::is_convertible_v<U*, T*>) {
      return object;
    } else {
      T* converted = dynamic_cast<T*>(object);
      if (!converted)
        throw PzError_NotThatKindOfClass(classOf(object), wantedClass());
      return converted;
    }
  }
  // convert() for a count the caller hands over: when the conversion fails
  // the count is released, as no one else will release it.
  template <class U> static T* adopt(U* object) {
    try {
      return convert(object);
    } catch (...) {
      if constexpr (std::is_base_of_v<PzRxObject, U>)
        pzrxRelease(object);
      else
        pzrxRelease(dynamic_cast<PzRxObject*>(object));
      throw;
    }
  }
  template <class U> static const PzRxClass* classOf(U* object) {
    if constexpr (std::is_base_of_v<PzRxObject, U>)
      return object->isA();
    else
      return nullptr;
  }
  static const PzRxClass* wantedClass() {
    if constexpr (requires { T::desc(); })
      return T::desc();
    else
      return nullptr;
  }

  T* m_object = nullptr;
};

/// A new object of class T made from `args`, answered as a counted pointer
/// that owns its one count: the one way code makes a counted object of a
/// class it names (`pzMakeCounted<PzDbLine>(start, end)`). kPzAttach stays
/// for counts handed over by factories and opens.
template <class T, class... Args> PzSmartPtr<T> pzMakeCounted(Args&&... args) {
  return PzSmartPtr<T>(new T(std::forward<Args>(args)...), kPzAttach);
}

template <class T>
template <class... Args>
PzSmartPtr<T> PzRxObjectImpl<T>::createObject(Args&&... args) {
  return pzMakeCounted<PzRxObjectImpl<T>>(std::forward<Args>(args)...);
}
