// Fuzz target: DXF texts read by the readers of the drawing's classes. An
// input is [class][residency][reader][text] (see reader_harness.h): the
// object of the class, fresh or the drawing's own, reads the text with
// dxfInFields or, as a whole object, dxfIn; what it took it must write
// back readably; it is copied, walked and erased; any broken check aborts
// the run.
#include "fuzz/reader_harness.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<pzfuzz::Outcome> outcome =
      pzfuzz::ReaderHarness::instance().runDxf(std::span<const std::uint8_t>(data, size));
  if (!outcome || outcome->broken.empty())
    return 0;
  for (const std::string& what : outcome->broken)
    std::fprintf(stderr, "broken: %s\n", what.c_str());
  std::abort();
}
