// Fuzz target: the module's readers. An input is [entry point][entry]
// [residency][reader][stream] (see module_harness.h): the object of the
// entry, fresh or the drawing's own, reads the stream through the DWG
// reader with a filer of any type, the DXF reader or, for an element, the
// instance-data loader; it is copied and, for a graph, queried, activated,
// copied into a working copy and edited; any broken check aborts the run.
#include "fuzz/module_harness.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pzfuzz::abortWhenBroken(
      pzfuzz::ModuleReaderHarness::instance().run(std::span<const std::uint8_t>(data, size)));
  return 0;
}
