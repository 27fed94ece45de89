// Fuzz target: DXF texts read by the readers of the drawing's classes and
// by the whole-drawing reader. An input is [class][residency][reader][text]
// (see reader_harness.h): the object of the class, fresh or the drawing's
// own, reads the text with dxfInFields or, as a whole object, dxfIn; what
// it took it must write back readably; it is copied, walked and erased. Or
// the text is read as a whole drawing, which must write a text that reads
// back to the same text. Any broken check aborts the run.
#include "fuzz/reader_harness.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pzfuzz::abortWhenBroken(
      pzfuzz::HostReaderHarness::instance().runDxf(std::span<const std::uint8_t>(data, size)));
  return 0;
}
