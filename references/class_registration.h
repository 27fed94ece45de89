// The module's runtime classes in registration order, and their deletion.
#pragma once

#include "framework/export.h"

class PzRxClass;

namespace pzdyn {

/// Registers every database and evaluation class, parents before children.
PZDYN_API void registerModuleClasses();
/// Deletes them: the evaluation graph, the expression, the context and its
/// iterator, the connectable node, then every other class in registration
/// order.
PZDYN_API void deleteModuleClasses();
/// How many classes registerModuleClasses registers.
PZDYN_API int moduleClassCount();
/// The record of the class registerModuleClasses registers at `index`
/// (from 0); null outside 0..moduleClassCount()-1 and while the class is
/// not registered.
PZDYN_API PzRxClass* moduleClassAt(int index);

} // namespace pzdyn
