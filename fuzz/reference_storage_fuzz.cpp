// Fuzz target: the readers of a dynamic block reference's storage. An
// input is [reader][flags][key length][key][stream] (see
// reference_storage_harness.h): in a world of its own, the stream is stored
// as the reference's instance data or history and loaded, merged into or
// replayed, or read as an undo record by the definition graph's partial
// undo; any broken check aborts the run.
#include "fuzz/reference_storage_harness.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<pzfuzz::StorageOutcome> outcome =
      pzfuzz::runStorageInput(std::span<const std::uint8_t>(data, size));
  if (outcome)
    pzfuzz::abortWhenBroken(outcome->broken);
  return 0;
}
