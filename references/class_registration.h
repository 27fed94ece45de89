// The module's runtime classes in registration order, and their deletion.
#pragma once

#include "framework/export.h"

/// Registers every database and evaluation class, parents before children.
PZDYN_API void registerModuleClasses();
/// Deletes them: the evaluation graph, the expression, the context and its
/// iterator, the connectable node, then every other class in registration
/// order.
PZDYN_API void deleteModuleClasses();
/// How many classes registerModuleClasses registers.
PZDYN_API int moduleClassCount();
