// Symbol visibility of the dynamic-block module: its whole class API is
// exported for hosts and other modules.
#pragma once

#include "pzbase/export.h"

#define PZDYN_API PZ_EXPORT
