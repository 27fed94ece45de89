// DWG filing of result-buffer chains (extended data and xrecord data):
// int32 count, then per item its int16 type code and its value by the kind
// the code carries. Id kinds are filed as ids of their kind, handles as
// handles.
#pragma once

#include "pzdb/dwg_filer.h"
#include "pzdb/resbuf.h"

PZDB_API void pzdbDwgOutChain(PzDbDwgFiler* filer, const PzResBuf* chain);
/// Reads a chain written by pzdbDwgOutChain; stops at the first filer error
/// (the filer's status tells) and answers what was read before it.
PZDB_API PzSmartPtr<PzResBuf> pzdbDwgInChain(PzDbDwgFiler* filer);
