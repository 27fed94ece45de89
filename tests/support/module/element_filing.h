// DWG data and instance data of block elements for tests: how far the parts
// below an element's subclass reach, so that a test can read the items of
// its own subclass exactly; the instance-data header of a class; and a
// chain as the drawing keeps it, written and read back through a copy filer.
#pragma once

#include "pzdb/dwg_filer.h"
#include "pzdb/resbuf.h"

/// Skips what the host object, the expression and the element base write
/// for a detached element without a value to a copy filer: the reader then
/// stands on the first item that the element's subclass writes.
void skipElementPart(PzDbMemoryDwgFiler& filer);

/// The instance-data header of the class registered as `className`:
/// (1071 forward hash)(1071 backward hash)(70 33)(70 1).
PzSmartPtr<PzResBuf> instanceDataHeader(const wchar_t* className);

/// `chain` written to a copy filer and read back, as a stored xrecord's
/// data comes back.
PzSmartPtr<PzResBuf> throughCopyFiler(const PzResBuf* chain);
