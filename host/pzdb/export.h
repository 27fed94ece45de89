// Symbol visibility for the stand-in drawing-database library.
#pragma once

#include "pzbase/export.h"

#define PZDB_API PZ_EXPORT
