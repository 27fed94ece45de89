// The harness the reader fuzz targets share: a drawing built once per
// process, the table of its objects whose readers the targets feed, the
// layout of an input, and the run of one input with the checks that must
// hold whatever its bytes were. ReaderHarness is the common part;
// HostReaderHarness holds the host's drawing classes (module_harness.h the
// module's). The targets abort when a check breaks; the fixture tests
// assert the statuses a run answers.
//
// Inputs are [entry][residency][reader][stream]: the entry byte picks from
// the harness's table (modulo its size), the residency byte whether the
// object read is fresh (outside any drawing, made by the factory of the
// entry's class) or the entry's own object in the drawing (modulo 2), the
// reader byte the DWG filer type (modulo 10; with an odd tenth, reader /
// 10, a filer that keeps extended data by reference) or the DXF reader (modulo 3:
// fields, whole object, or a whole drawing, for which the entry and
// residency bytes do not count). The rest is the filer's bytes
// (PzDbMemoryDwgFiler::fromBytes) or the text DXF (PzDbAsciiDxfFiler). Ids
// resolve in the harness's drawing.
//
// A drawing run reads the text as a new drawing (pzdbReadDxfDrawingText):
// refused, nothing is kept and the problem names what is wrong; read, the
// drawing writes a text that reads again and writes the same text.
//
// A run reads the object; when the reader answered eOk, what the object
// then writes as DXF must read into a fresh object of its class. The run
// copies the object through a copy filer (and, for a DWG stream of another
// filer type, through a filer of that type) into a fresh object of its
// class, and through a deep-clone filer that keeps extended data by
// reference into one that must file as the object does, hands it to the harness's own checks
// (inspect), erases it; the drawing's object is then un-erased and read back from the stream it
// wrote when the drawing was made. Afterwards the drawing must be as it was: no object added, every
// object live, owned as before and closed, every object of the table filing what it filed when the
// drawing was made. So a run leaves nothing behind (fresh objects are released) and runs do not
// depend on one another.
#pragma once

#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pzfuzz {

/// One entry of a harness's table: a name for seed files, the drawing's
/// object it stands for and that object's class, whose factory makes the
/// fresh objects.
struct ReaderEntry {
  std::string name;
  PzDbObjectId id;
  PzRxClass* cls = nullptr;
};

enum class Residency : std::uint8_t { kFresh = 0, kInDrawing = 1 };
enum class DxfReader : std::uint8_t { kFields = 0, kWholeObject = 1, kDrawing = 2 };

/// The bytes ahead of the stream, decoded.
struct InputHeader {
  std::size_t entryIndex = 0;
  Residency residency = Residency::kFresh;
  std::uint8_t reader = 0; // the filer type or the DXF reader, not reduced
};
inline constexpr std::size_t kHeaderSize = 3;
inline constexpr int kFilerTypeCount = 10;

/// An input: the header, then `body`.
std::vector<std::uint8_t> readerInput(std::size_t entryIndex, Residency residency,
                                      std::uint8_t reader, std::span<const std::uint8_t> body);
/// An input for the DWG target: the header, then `stream`.
std::vector<std::uint8_t> dwgInput(std::size_t entryIndex, Residency residency,
                                   PzDb::FilerType type, std::span<const std::uint8_t> stream);
/// An input for the DXF target: the header, then `text`.
std::vector<std::uint8_t> dxfInput(std::size_t entryIndex, Residency residency, DxfReader reader,
                                   const std::string& text);

/// What one run answered. A status that was not reached stays eOk.
struct Outcome {
  Pzen::ErrorStatus read = Pzen::eOk;     // the reader on the input
  Pzen::ErrorStatus copyOut = Pzen::eOk;  // writing the object to a copy filer
  Pzen::ErrorStatus copyIn = Pzen::eOk;   // a fresh object reading that copy
  Pzen::ErrorStatus dxfAgain = Pzen::eOk; // after eOk: what the object writes as DXF, read back
  Pzen::ErrorStatus erase = Pzen::eOk;
  Pzen::ErrorStatus restore = Pzen::eOk; // the drawing's object reading its own stream
  /// Instance-data runs only: whether the element took the chain.
  bool taken = false;
  /// The checks that broke, in words; empty when every one held.
  std::vector<std::string> broken;
};

/// Stores `what` in `broken` when `holds` is false.
void expect(bool holds, const std::string& what, std::vector<std::string>& broken);
/// How a target ends a run: it prints every broken check and aborts when
/// there is one.
void abortWhenBroken(const std::vector<std::string>& broken);
void abortWhenBroken(const std::optional<Outcome>& outcome);

/// A drawing and the runs over the objects of its table.
class ReaderHarness {
public:
  ReaderHarness(const ReaderHarness&) = delete;
  ReaderHarness& operator=(const ReaderHarness&) = delete;

  PzDbDatabase& database() { return m_db; }
  std::span<const ReaderEntry> entries() const { return m_entries; }
  /// The index of the first entry of class `cls`, or nullopt.
  std::optional<std::size_t> entryIndexOf(const PzRxClass* cls) const;
  /// The index of the entry named `name`, or nullopt.
  std::optional<std::size_t> entryIndexOf(const std::string& name) const;
  /// The drawing's object of entry `entryIndex`.
  PzDbObjectId objectIdOf(std::size_t entryIndex) const;
  /// The header of `input`; nullopt when it is shorter than the header.
  std::optional<InputHeader> parseHeader(std::span<const std::uint8_t> input) const;

  /// The stream the drawing's object of `entryIndex` writes through a filer
  /// of `type` (closed afterwards).
  std::vector<std::uint8_t> dwgStreamOf(std::size_t entryIndex, PzDb::FilerType type);
  /// The text the drawing's object writes: its fields, or the whole object.
  std::string dxfTextOf(std::size_t entryIndex, DxfReader reader);

  /// One input of the DWG target; nullopt when it is shorter than the header.
  std::optional<Outcome> runDwg(std::span<const std::uint8_t> input);
  /// One input of the DXF target; nullopt when it is shorter than the header.
  std::optional<Outcome> runDxf(std::span<const std::uint8_t> input);
  /// A drawing run over `text` (see the unit's opening).
  Outcome runDrawing(const std::string& text);
  /// The drawing checks alone (see the unit's opening).
  std::vector<std::string> checkDrawing();

protected:
  ReaderHarness();
  virtual ~ReaderHarness();

  /// Adds the drawing's object `id` to the table under `name`.
  void addEntry(std::string name, const PzDbObjectId& id);
  /// Registers the application "FUZZ", whose xdata giveEntriesXData writes.
  void registerXDataApp();
  /// Gives every object of the table xdata of each kind, an id pointing at
  /// `pointsAt` among them.
  void giveEntriesXData(const PzDbObjectId& pointsAt);
  /// Takes what the drawing holds now as what every run must leave; the
  /// drawing must be complete.
  void recordBaselines();

  /// How a run reads its input into the object.
  using Read = std::function<void(PzDbObject* object, Outcome& outcome)>;
  /// One run: the object of `header` reads with `read`, is copied (through
  /// a copy filer, and through a filer of `filedAs` when that is another
  /// type), given to inspect and erased; then the drawing is checked.
  Outcome runWith(const InputHeader& header, const Read& read,
                  PzDb::FilerType filedAs = PzDb::kCopyFiler);
  /// The harness's own checks of an object a run read, whatever the reader
  /// answered; none here.
  virtual void inspect(PzDbObject* object, Outcome& outcome);

private:
  struct Kept {
    PzDbObjectId id;
    PzDbObjectId owner;
  };
  class Subject;
  void dxfRoundTrip(PzDbObject* object, Outcome& outcome);
  void roundTrip(PzDbObject* object, PzDb::FilerType type, Pzen::ErrorStatus& written,
                 Pzen::ErrorStatus& readBack, std::vector<std::string>& broken);
  void keptRoundTrip(PzDbObject* object, std::vector<std::string>& broken);
  void finish(Subject& subject, Outcome& outcome);

  PzDbDatabase m_db;
  std::vector<ReaderEntry> m_entries;
  std::vector<std::vector<std::uint8_t>> m_streams; // per entry: the file-filer stream
  std::vector<Kept> m_kept;                         // every object of the drawing
  PzDbHandle m_nextHandle;
};

/// The harness over the host's drawing classes: a block record shown by a
/// reference with an attribute, a block of one entity of every kind with a
/// draw-order table, a dictionary with an xrecord and a test object, a line
/// and an attribute no object owns. Its table holds one entry per class.
class HostReaderHarness final : public ReaderHarness {
public:
  /// The one harness of the process, its drawing made on first use.
  static HostReaderHarness& instance();

private:
  HostReaderHarness();
  void build();
  /// Walks the containers a reader fills: a record's entities and the
  /// references that show it, a reference's attributes.
  void inspect(PzDbObject* object, Outcome& outcome) override;
};

} // namespace pzfuzz
