// pzrxDowncast<T>(object): dynamic_cast<T*> that remembers, per target
// type and thread, the last dynamic type (and the place of `object` in it)
// it looked at, and what the cast gave. Walking the objects of one block,
// which are mostly of one class, then costs a comparison of type records
// instead of a search of the class tree. A type seen for the first time, or
// met through another base, takes the full cast.
#pragma once

#include <cstddef>
#include <type_traits>
#include <typeinfo>

template <class T, class From> T* pzrxDowncast(From* object) {
  static_assert(std::is_polymorphic_v<From>);
  if (!object)
    return nullptr;
  struct Known {
    const std::type_info* type = nullptr;
    std::ptrdiff_t fromTop = 0;  // where `object` sits in the whole object
    std::ptrdiff_t toTarget = 0; // from `object` to the T it is, when it is one
    bool isTarget = false;
  };
  thread_local Known known;
  const std::type_info* type = &typeid(*object);
  const auto* self = reinterpret_cast<const char*>(object);
  const std::ptrdiff_t fromTop = self - static_cast<const char*>(dynamic_cast<const void*>(object));
  if (type != known.type || fromTop != known.fromTop) {
    T* cast = dynamic_cast<T*>(object);
    known = {type, fromTop, cast ? reinterpret_cast<const char*>(cast) - self : 0, cast != nullptr};
    return cast;
  }
  if (!known.isTarget)
    return nullptr;
  using Byte = std::conditional_t<std::is_const_v<T>, const char, char>;
  return reinterpret_cast<T*>(const_cast<Byte*>(self) + known.toTarget);
}
