// DWG data of block elements for tests: how far the parts below an
// element's subclass reach, so that a test can read the items of its own
// subclass exactly.
#pragma once

#include "pzdb/dwg_filer.h"

/// Skips what the host object, the expression and the element base write
/// for a detached element without a value to a copy filer: the reader then
/// stands on the first item that the element's subclass writes.
void skipElementPart(PzDbMemoryDwgFiler& filer);
