// The harness of the readers of a dynamic block reference's storage: the
// context loading the reference's instance data, the history chain read,
// merged and replayed, and the undo record the definition graph's partial
// undo reads back into the context.
//
// Every run builds a world of its own (StorageWorld): a dynamic block
// "DOOR" (a line, an attribute definition) whose graph holds a linear
// parameter with its two grips, a move action on the line, and a point
// parameter with its grip; a reference of it with an attribute, its context
// cached, its storage tree made and an anonymous copy shown. Worlds are
// built alike, so the same handles name the same objects in each.
//
// An input is [reader][flags][key length][key][stream]: the reader byte
// (modulo 4) picks what reads the stream; the key (UTF-8, as long as the
// length byte says, cut at the end of the input) names the instance data
// entry; the stream is a result-buffer chain as pzdbDwgOutChain files it
// through a copy filer of the world's drawing, or for the undo record what
// follows the class in the record, filed through an undo filer.
//  - instance data: the chain is stored under the key in the reference's
//    "ACAD_ENHANCEDBLOCKDATA" and loaded, keeping the definition values
//    with flag bit 0, from the snapshot taken of it with flag bit 1;
//  - history merge: the chain is stored as the reference's history, then
//    the entry of mergeEntries() that flags / 4 picks is added to it;
//  - replay: the chain is stored as the history and replayed;
//  - undo record: the stream is read by the definition graph's partial undo.
//
// The checks: no reader changes the storage but the history merge, which
// stores exactly what the merge of the stored chain and the entry gives;
// an element that refuses a chain is left as it was, one that takes it
// saves data a fresh element takes and saves alike; a merge into a
// history that replays through still replays through; storage that was
// loaded or replayed, once committed, loads into a fresh context as the
// same element state; a refused undo record leaves the context's ids and
// working graph as they were; the graph keeps its edge table's invariants.
#pragma once

#include "fuzz/reader_harness.h"
#include "references/representation_context.h"
#include "support/module/dynamic_block_drawing.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pzfuzz {

enum class StorageReader : std::uint8_t {
  kInstanceData = 0,
  kHistoryMerge = 1,
  kReplay = 2,
  kUndoRecord = 3
};
inline constexpr int kStorageReaderCount = 4;
/// Flag bits of the instance-data reader.
inline constexpr std::uint8_t kKeepDefinitionValues = 1;
inline constexpr std::uint8_t kFromSnapshot = 2;
/// The history merge picks its entry with flags / kMergeEntryShift.
inline constexpr std::uint8_t kMergeEntryShift = 4;

/// An input of the target.
std::vector<std::uint8_t> storageInput(StorageReader reader, std::uint8_t flags,
                                       const std::string& key,
                                       std::span<const std::uint8_t> stream);

/// One reference of a dynamic block with its storage (see the unit's
/// opening). The module's classes must be registered.
class StorageWorld {
public:
  StorageWorld();
  ~StorageWorld();
  StorageWorld(const StorageWorld&) = delete;
  StorageWorld& operator=(const StorageWorld&) = delete;

  PzDbDatabase& database() { return m_drawing.database(); }
  PzDbObjectId referenceId() const { return m_reference; }
  PzDbObjectId definitionId() const { return m_definition; }
  /// The reference's cached context.
  PzDbBlockRepresentationContext* context();

  /// The chain as a stream of the instance-data, merge and replay readers.
  std::vector<std::uint8_t> chainStream(const PzResBuf* chain);
  /// What the undo record holds after its class: `version` and the four ids.
  std::vector<std::uint8_t> undoStream(std::int16_t version, const PzDbObjectId& referenceId,
                                       const PzDbObjectId& dynamicId,
                                       const PzDbObjectId& anonymousId,
                                       const PzDbObjectId& dataDictionaryId);

  // The graph's node ids.
  unsigned distanceId = 0;
  unsigned endGripId = 0;
  unsigned baseGripId = 0;
  unsigned moveId = 0;
  unsigned positionId = 0;
  unsigned xyGripId = 0;

private:
  unsigned addNode(PzDbEvalExpr* node);

  DynamicBlockDrawing m_drawing;
  PzDbObjectId m_definition;
  PzDbObjectId m_reference;
};

/// An entry the history merge adds.
struct MergeEntry {
  const char* name;   // for seed names
  PzString entryName; // "GRIPLOC", "GRIPFLIP" or a property name
  unsigned StorageWorld::*node;
  PzSmartPtr<PzResBuf> value; // with its further items
};
/// The entries the history merge picks from.
const std::vector<MergeEntry>& mergeEntries();

/// What one run answered.
struct StorageOutcome {
  Pzen::ErrorStatus read = Pzen::eOk;   // the stream read as a chain, or the partial undo
  Pzen::ErrorStatus stored = Pzen::eOk; // the chain stored where its reader finds it
  Pzen::ErrorStatus thrown = Pzen::eOk; // a PzError a reader threw
  /// Instance data: the keyed element took the chain; merge: the history
  /// replayed through before the merge; replay: it replayed through; undo:
  /// the context took the record's ids.
  bool taken = false;
  std::vector<std::string> broken;
};

/// Registers the module's classes once per process.
void registerStorageClasses();
/// One input; nullopt when it is shorter than its header.
std::optional<StorageOutcome> runStorageInput(std::span<const std::uint8_t> input);

} // namespace pzfuzz
