// Reaching an implementation object. A public class that stands on an
// implementation object (a database object on its PzDbImpObject, a drawing
// on its PzDbDatabaseImpl, a runtime class on its PzRxImpClass) declares a
// hidden friend `implBaseOf(const Public*)` that answers the implementation
// base. implOf<Impl>(object) is the one way code reaches the implementation:
//
//   PzDbBlockGripImpl* impl = implOf<PzDbBlockGripImpl>(this);
//   const PzDbEvalGraphImpl* graphImpl = implOf<PzDbEvalGraphImpl>(graph);
#pragma once

#include <cassert>
#include <type_traits>

/// The implementation object of `object` as `Impl`, the class the caller
/// knows the object's implementation to be (or one of its bases); null for
/// a null object. Debug builds assert that the implementation is of `Impl`.
template <class Impl, class Public> Impl* implOf(const Public* object) {
  auto* base = implBaseOf(object);
  using Base = std::remove_pointer_t<decltype(base)>;
  if constexpr (std::is_base_of_v<Impl, Base>) {
    return base;
  } else {
    static_assert(std::is_base_of_v<Base, Impl>, "not an implementation class of this object");
    assert(!base || dynamic_cast<Impl*>(base));
    return static_cast<Impl*>(base);
  }
}
