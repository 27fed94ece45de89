// Fuzz target: DWG streams read by the readers of the drawing's classes.
// An input is [class][residency][filer type][stream] (see
// reader_harness.h): the object of the class, fresh or the drawing's own,
// reads the stream through a memory filer of that type with dwgInFields,
// is copied, walked and erased; any broken check aborts the run.
#include "fuzz/reader_harness.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<pzfuzz::Outcome> outcome =
      pzfuzz::ReaderHarness::instance().runDwg(std::span<const std::uint8_t>(data, size));
  if (!outcome || outcome->broken.empty())
    return 0;
  for (const std::string& what : outcome->broken)
    std::fprintf(stderr, "broken: %s\n", what.c_str());
  std::abort();
}
