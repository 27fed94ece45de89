// Objects made the way a drawing reader makes them: by the factory of the
// class record, so that a test goes through the class's registration as
// well as its construction. Objects a test builds by name it makes with
// pzMakeCounted<T>(...).
#pragma once

#include "pzbase/rxclass.h"

/// A new object of T from T's class factory, counted by the pointer; null
/// when T has no factory.
template <class T> PzSmartPtr<T> madeByFactory() {
  return PzSmartPtr<T>(T::desc()->create());
}
