// Fuzz target: DWG streams read by the readers of the drawing's classes.
// An input is [class][residency][filer type][stream] (see
// reader_harness.h): the object of the class, fresh or the drawing's own,
// reads the stream through a memory filer of that type with dwgInFields,
// is copied, walked and erased; any broken check aborts the run.
#include "fuzz/reader_harness.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pzfuzz::abortWhenBroken(
      pzfuzz::HostReaderHarness::instance().runDwg(std::span<const std::uint8_t>(data, size)));
  return 0;
}
