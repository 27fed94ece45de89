// Runtime-class members of the module interfaces the host declares.
#include "pzdb/dyn_blocks_tools.h"

PZRX_DEFINE_MEMBERS(DynBlocksTools)
PZRX_DEFINE_MEMBERS(PzDynBlocksSvr)

DynBlocksTools::~DynBlocksTools() = default;
PzDynBlocksSvr::~PzDynBlocksSvr() = default;
