// Registers the drawing-database classes and services when the library loads.
#include "pzdb/export.h"
