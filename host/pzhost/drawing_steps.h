// What the main job's steps share: module objects made by class name, and
// references added to a drawing's model space.
#pragma once

#include "pzbase/geometry.h"
#include "pzbase/rxobject.h"
#include "pzdb/database.h"

/// A new object of the module class registered for `typeName`, checked to be
/// of the module class `T` (whose declaration the host knows); null
/// otherwise. `holder` keeps it.
template <class T> T* createModuleObject(const wchar_t* typeName, PzSmartPtr<PzRxObject>& holder) {
  PzRxClass* cls = pzrxFindPzRxClass(typeName);
  holder = cls ? cls->create() : nullptr;
  PzRxClass* base = pzrxFindPzRxClass(T::className());
  if (!holder || !base || !holder->isKindOf(base))
    return nullptr;
  return static_cast<T*>(holder.get());
}

/// A reference of `recordId` at `position` appended to the drawing's model
/// space; its id in `id`. The first status that is not eOk, or eOk.
Pzen::ErrorStatus addReference(PzDbDatabase& db, const PzDbObjectId& recordId,
                               const PzGePoint3d& position, PzDbObjectId& id);
