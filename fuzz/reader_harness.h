// The harness the reader fuzz targets share: the table of classes whose
// readers they feed, the layout of an input, one drawing per process that
// holds an object of every class, and the run of one input with the checks
// that must hold whatever its bytes were. The targets abort when a check
// breaks; the fixture tests assert the statuses a run answers.
//
// Inputs are [class][residency][reader][stream]: the class byte picks from
// readerClasses() (modulo their count), the residency byte whether the
// object read is fresh (outside any drawing, made by the class's factory)
// or the drawing's own object of that class (modulo 2), the reader byte the
// DWG filer type (modulo 10) or the DXF reader (modulo 2: fields or whole
// object). The rest is the filer's bytes (PzDbMemoryDwgFiler::fromBytes) or
// the text DXF (PzDbAsciiDxfFiler). Ids resolve in the harness's drawing.
//
// A run reads the object, copies it through a copy filer into a fresh
// object of its class, walks it (a block record's entities and references,
// a reference's attributes), erases it; the drawing's object is then
// un-erased and read back from the stream it wrote when the drawing was
// made. Afterwards the drawing must be as it was: no object added, every
// object live, owned as before and closed, every object of the table filing
// what it filed when the drawing was made. So a run leaves nothing behind
// (fresh objects are released) and runs do not depend on one another.
#pragma once

#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pzfuzz {

/// One class of the table: a name for seed files and its class record.
struct ReaderClass {
  const char* name;
  PzRxClass* (*desc)();
};

/// The classes the targets read, in the order of the class byte.
std::span<const ReaderClass> readerClasses();
/// The index of `cls` in readerClasses(), or nullopt.
std::optional<std::size_t> readerClassIndex(const PzRxClass* cls);

enum class Residency : std::uint8_t { kFresh = 0, kInDrawing = 1 };
enum class DxfReader : std::uint8_t { kFields = 0, kWholeObject = 1 };

/// The bytes ahead of the stream, decoded.
struct InputHeader {
  std::size_t classIndex = 0;
  Residency residency = Residency::kFresh;
  std::uint8_t reader = 0; // the filer type or the DXF reader, reduced
};
inline constexpr std::size_t kHeaderSize = 3;

/// The header of `input`; nullopt when it is shorter than the header.
std::optional<InputHeader> parseHeader(std::span<const std::uint8_t> input);
/// An input for the DWG target: the header, then `stream`.
std::vector<std::uint8_t> dwgInput(std::size_t classIndex, Residency residency,
                                   PzDb::FilerType type, std::span<const std::uint8_t> stream);
/// An input for the DXF target: the header, then `text`.
std::vector<std::uint8_t> dxfInput(std::size_t classIndex, Residency residency, DxfReader reader,
                                   const std::string& text);

/// What one run answered. A status that was not reached stays eOk.
struct Outcome {
  Pzen::ErrorStatus read = Pzen::eOk;     // the reader on the input
  Pzen::ErrorStatus copyOut = Pzen::eOk;  // writing the object to a copy filer
  Pzen::ErrorStatus copyIn = Pzen::eOk;   // a fresh object reading that copy
  Pzen::ErrorStatus dxfAgain = Pzen::eOk; // DXF only: what the object writes, read back
  Pzen::ErrorStatus erase = Pzen::eOk;
  Pzen::ErrorStatus restore = Pzen::eOk; // the drawing's object reading its own stream
  /// The checks that broke, in words; empty when every one held.
  std::vector<std::string> broken;
};

/// The drawing of the process and the runs over it.
class ReaderHarness {
public:
  /// The one harness of the process, its drawing made on first use.
  static ReaderHarness& instance();
  ReaderHarness(const ReaderHarness&) = delete;
  ReaderHarness& operator=(const ReaderHarness&) = delete;

  PzDbDatabase& database() { return m_db; }
  /// The drawing's object of the table's class `classIndex`.
  PzDbObjectId objectIdOf(std::size_t classIndex) const;
  /// The stream the drawing's object of `classIndex` writes through a filer
  /// of `type` (closed afterwards).
  std::vector<std::uint8_t> dwgStreamOf(std::size_t classIndex, PzDb::FilerType type);
  /// The text the drawing's object writes: its fields, or the whole object.
  std::string dxfTextOf(std::size_t classIndex, DxfReader reader);

  /// One input of the DWG target; nullopt when it is shorter than the header.
  std::optional<Outcome> runDwg(std::span<const std::uint8_t> input);
  /// One input of the DXF target; nullopt when it is shorter than the header.
  std::optional<Outcome> runDxf(std::span<const std::uint8_t> input);
  /// The drawing checks alone (see the unit's opening).
  std::vector<std::string> checkDrawing();

private:
  ReaderHarness();
  struct Kept {
    PzDbObjectId id;
    PzDbObjectId owner;
  };
  class Subject;
  void build();
  void recordBaselines();
  void exercise(PzDbObject* object, Outcome& outcome);
  void finish(Subject& subject, Outcome& outcome);

  PzDbDatabase m_db;
  std::vector<PzDbObjectId> m_objects;              // per class of the table
  std::vector<std::vector<std::uint8_t>> m_streams; // per class: the file-filer stream
  std::vector<Kept> m_kept;                         // every object of the drawing
  PzDbHandle m_nextHandle;
};

} // namespace pzfuzz
