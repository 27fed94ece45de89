// Symbol visibility for the stand-in base library. Everything a host or a
// module calls is marked PZBASE_API; the rest stays hidden.
#pragma once

#define PZ_EXPORT __attribute__((visibility("default")))

#if defined(PZBASE_BUILDING)
#define PZBASE_API PZ_EXPORT
#else
#define PZBASE_API PZ_EXPORT
#endif
