// The harness of the module's readers: a drawing holding a default object
// of every database class the module registers (taken from its
// registration table, so a class added there joins by itself) and a
// dynamic block definition whose graph holds configured elements joined by
// edges of every kind, with its purge preventer, and representation data
// naming it; its table holds one entry per class, then the graph, the
// configured elements, the purge preventer and the representation data.
//
// An input is [entry point][entry][residency][reader][stream]: the entry
// point (modulo 3) is the DWG reader, the DXF reader or the element's
// instance-data loader; the rest is laid out as reader_harness.h says, the
// reader byte picking, for instance data, whether the element keeps its
// definition values (odd). An instance-data stream is a result-buffer
// chain as pzdbDwgOutChain files it through a copy filer; an object that
// is no element takes none.
//
// Beyond the checks of every run, an element that takes instance data
// saves it in a form a fresh element of its class takes and saves alike,
// and every graph a run read (taken or refused) keeps the invariants of
// its edge table and is then queried, activated, copied into a working
// copy and edited, the copy keeping them after every step.
#pragma once

#include "fuzz/reader_harness.h"

namespace pzfuzz {

enum class EntryPoint : std::uint8_t { kDwg = 0, kDxf = 1, kInstanceData = 2 };

/// An input of the module target: the entry point, then `input` laid out
/// as reader_harness.h says.
std::vector<std::uint8_t> moduleInput(EntryPoint entryPoint, std::span<const std::uint8_t> input);
/// The stream of the instance-data entry point for `chain`: the chain
/// filed through a copy filer of the harness's drawing.
std::vector<std::uint8_t> instanceDataStream(const PzResBuf* chain);

class ModuleReaderHarness final : public ReaderHarness {
public:
  /// The one harness of the process, its classes registered and its
  /// drawing made on first use; the classes stay registered.
  static ModuleReaderHarness& instance();

  /// One input of the module target; nullopt when it is too short.
  std::optional<Outcome> run(std::span<const std::uint8_t> input);
  /// One input of the instance-data entry point, without the entry point
  /// byte; nullopt when it is shorter than the header.
  std::optional<Outcome> runInstanceData(std::span<const std::uint8_t> input);
  /// The instance data the drawing's object of `entryIndex` saves; null
  /// when it is no element.
  PzSmartPtr<PzResBuf> instanceDataOf(std::size_t entryIndex);

private:
  ModuleReaderHarness();
  void build();
  void inspect(PzDbObject* object, Outcome& outcome) override;
};

} // namespace pzfuzz
