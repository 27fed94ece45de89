// The reader harness: the input layout, the run of one input with the
// checks of reader_harness.h, and the host's drawing with its class table.
#include "fuzz/reader_harness.h"

#include "pzdb/attribute.h"
#include "pzdb/block_reference.h"
#include "pzdb/curves.h"
#include "pzdb/deep_clone.h"
#include "pzdb/dictionary.h"
#include "pzdb/dimension.h"
#include "pzdb/drawing_variable.h"
#include "pzdb/dxf_drawing.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/hatch.h"
#include "pzdb/leader.h"
#include "pzdb/proxy.h"
#include "pzdb/sortents_table.h"
#include "pzdb/symbol_table.h"
#include "pzdb/text.h"
#include "support/test_object.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace pzfuzz {

namespace {

// Group 1001 of the sample xdata below names this application, so registerXDataApp has to run
// before giveEntriesXData writes that xdata.
constexpr const wchar_t* kApp = L"FUZZ";

// The class must have a factory that makes an object: the round trips below dereference the result
// without testing it.
PzSmartPtr<PzDbObject> freshObject(const PzRxClass* cls) {
  return PzSmartPtr<PzDbObject>(cls->create());
}

// The xdata every object of a table carries.
PzSmartPtr<PzResBuf> sampleXData(const std::string& entryName, const PzDbObjectId& pointsAt) {
  // The application name has to open the chain, since xdata values belong to the 1001 item ahead
  // of them. The entry name makes one object's xdata differ from another's, so a mix-up between
  // two objects shows in the streams.
  return pzdbBuildChain({PzResBuf::newRb(1001, kApp),
                         PzResBuf::newRb(1000, PzString::fromUtf8(entryName)),
                         PzResBuf::newRb(1070, std::int16_t{7}), PzResBuf::newRb(1040, 0.25),
                         PzResBuf::newRb(1010, PzGePoint3d(1.0, 2.0, 3.0)), newHandleRb(pointsAt)});
}

} // namespace

// A broken check does not end the run: the caller goes on, so one outcome can list several
// breakages. Where later steps depend on the check, the caller has to return by itself.
void expect(bool holds, const std::string& what, std::vector<std::string>& broken) {
  if (!holds)
    broken.push_back(what);
}

void abortWhenBroken(const std::vector<std::string>& broken) {
  if (broken.empty())
    return;
  // The whole list is printed before the abort, which ends the process at once and would lose the
  // rest.
  for (const std::string& what : broken)
    std::fprintf(stderr, "broken: %s\n", what.c_str());
  std::abort();
}

// An input too short to run has no outcome and passes quietly, so the fuzzer goes on to the next
// one.
void abortWhenBroken(const std::optional<Outcome>& outcome) {
  if (outcome)
    abortWhenBroken(outcome->broken);
}

// ---------------------------------------------------------------------------
// Inputs

std::vector<std::uint8_t> readerInput(std::size_t entryIndex, Residency residency,
                                      std::uint8_t reader, std::span<const std::uint8_t> body) {
  // A body of 5 bytes gives 8: the header in bytes 0 to 2, the body from byte 3. An empty body
  // leaves the bare header, which parseHeader still accepts.
  std::vector<std::uint8_t> input(kHeaderSize + body.size());
  // Only the low byte is kept, so index 256 would come back as 0. parseHeader returns the index
  // given here only when it is below both 256 and the size of the table.
  input[0] = static_cast<std::uint8_t>(entryIndex);
  input[1] = static_cast<std::uint8_t>(residency);
  input[2] = reader;
  std::copy(body.begin(), body.end(), input.begin() + kHeaderSize);
  return input;
}

// A filer type below 10 leaves reader / 10 at 0, so the filer does not keep extended data by
// reference. To ask for that, call readerInput with the type plus 10.
std::vector<std::uint8_t> dwgInput(std::size_t entryIndex, Residency residency,
                                   PzDb::FilerType type, std::span<const std::uint8_t> stream) {
  return readerInput(entryIndex, residency, static_cast<std::uint8_t>(type), stream);
}

// The text is viewed as bytes and copied by readerInput, so it needs to live only through the
// call. Its length comes from size(): no terminator is added, and zero bytes inside it go along.
std::vector<std::uint8_t> dxfInput(std::size_t entryIndex, Residency residency, DxfReader reader,
                                   const std::string& text) {
  return readerInput(entryIndex, residency, static_cast<std::uint8_t>(reader),
                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// ---------------------------------------------------------------------------
// The object a run reads: a fresh one, or the drawing's own open for write.

class ReaderHarness::Subject {
public:
  // The drawing's object is opened for write because the reader fills it and finish erases and
  // restores it. For a fresh subject the entry lends only its class, and its object in the drawing
  // stays closed.
  Subject(const ReaderHarness& harness, const InputHeader& header)
      : m_entryIndex(header.entryIndex), m_inDrawing(header.residency == Residency::kInDrawing) {
    const ReaderEntry& entry = harness.m_entries.at(m_entryIndex);
    if (m_inDrawing)
      m_object = PzDbObjectIdImpl::openObject(entry.id, PzDb::kForWrite, true);
    else
      m_object = freshObject(entry.cls);
  }
  PzDbObject* get() const { return m_object.get(); }
  std::size_t entryIndex() const { return m_entryIndex; }
  bool isInDrawing() const { return m_inDrawing; }

private:
  std::size_t m_entryIndex;
  bool m_inDrawing;
  PzSmartPtr<PzDbObject> m_object; // a count, or an open of the drawing's object
};

// ---------------------------------------------------------------------------
// The table and the drawing

ReaderHarness::ReaderHarness() = default;
ReaderHarness::~ReaderHarness() = default;

// Descriptors are compared by address, so an object of a derived class does not find the entry of
// its base class.
std::optional<std::size_t> ReaderHarness::entryIndexOf(const PzRxClass* cls) const {
  for (std::size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].cls == cls)
      return i;
  return std::nullopt;
}

std::optional<std::size_t> ReaderHarness::entryIndexOf(const std::string& name) const {
  for (std::size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].name == name)
      return i;
  return std::nullopt;
}

// An index past the end of the table throws std::out_of_range here, as it does in Subject;
// parseHeader yields only indices within the table.
PzDbObjectId ReaderHarness::objectIdOf(std::size_t entryIndex) const {
  return m_entries.at(entryIndex).id;
}

std::optional<InputHeader> ReaderHarness::parseHeader(std::span<const std::uint8_t> input) const {
  // The table is tested too, because the modulo below would divide by zero on an empty one.
  if (input.size() < kHeaderSize || m_entries.empty())
    return std::nullopt;
  InputHeader header;
  // Each byte value picks some entry, so the fuzzer wastes no input on a bad index. With the
  // host's 21 entries, byte 47 gives 47 % 21 = 5, the attribute.
  header.entryIndex = input[0] % m_entries.size();
  header.residency = static_cast<Residency>(input[1] % 2);
  // The byte stays whole because the two targets split it differently: 13 is filer type 3 with
  // extended data kept for runDwg, but 13 % 3 = 1, the whole-object reader, for runDxf.
  header.reader = input[2];
  return header;
}

void ReaderHarness::addEntry(std::string name, const PzDbObjectId& id) {
  // The class comes from the live object, so the id must already resolve to an object in the
  // drawing; a null id would be dereferenced here.
  PzRxClass* cls = id.stub()->object->isA();
  m_entries.push_back({std::move(name), id, cls});
}

void ReaderHarness::registerXDataApp() {
  (void)pzdbRegisterApp(&m_db, kApp);
}

// This must come after the entries are added and before recordBaselines. Xdata written later would
// make the objects file other data than their baselines, and the next drawing check would report
// them.
void ReaderHarness::giveEntriesXData(const PzDbObjectId& pointsAt) {
  for (const ReaderEntry& entry : m_entries) {
    // The pointer holds the object open for one pass of the loop and closes it at the end of that
    // pass.
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(entry.id, PzDb::kForWrite);
    (void)object->setXData(sampleXData(entry.name, pointsAt).get());
  }
}

// The three baselines belong to one moment: checkDrawing compares the drawing with all of them, so
// a harness that changes its drawing on purpose has to call this again.
void ReaderHarness::recordBaselines() {
  m_streams.clear();
  // Streams are stored in entry order, so m_streams[i] belongs to m_entries[i]; finish and
  // checkDrawing rely on the shared index.
  for (std::size_t i = 0; i < m_entries.size(); ++i)
    m_streams.push_back(dwgStreamOf(i, PzDb::kFileFiler));
  m_kept.clear();
  for (const PzDbObjectId& id : m_db.allObjectIds())
    m_kept.push_back({id, id.stub()->object->ownerId()});
  // A new object takes a new handle, so a run that adds one moves this value even if the object is
  // gone again by the time of the check.
  m_nextHandle = m_db.nextHandle();
}

// An object that cannot be opened or written answers with an empty stream, which the caller cannot
// tell from one that files nothing.
std::vector<std::uint8_t> ReaderHarness::dwgStreamOf(std::size_t entryIndex, PzDb::FilerType type) {
  PzSmartPtr<PzDbObject> object =
      PzDbObjectIdImpl::openObject(objectIdOf(entryIndex), PzDb::kForRead);
  PzDbMemoryDwgFiler filer(type, &m_db);
  if (!object || object->dwgOutFields(&filer) != Pzen::eOk)
    return {};
  return filer.bytes();
}

std::string ReaderHarness::dxfTextOf(std::size_t entryIndex, DxfReader reader) {
  PzSmartPtr<PzDbObject> object =
      PzDbObjectIdImpl::openObject(objectIdOf(entryIndex), PzDb::kForRead);
  PzDbAsciiDxfFiler filer(&m_db);
  if (!object)
    return {};
  // Only kFields writes the bare fields; kDrawing, like kWholeObject, gives the whole object here.
  Pzen::ErrorStatus status =
      reader == DxfReader::kFields ? object->dxfOutFields(&filer) : object->dxfOut(&filer);
  return status == Pzen::eOk ? filer.text() : std::string();
}

// ---------------------------------------------------------------------------
// Runs

std::optional<Outcome> ReaderHarness::runDwg(std::span<const std::uint8_t> input) {
  std::optional<InputHeader> header = parseHeader(input);
  if (!header)
    return std::nullopt;
  std::vector<std::uint8_t> stream(input.begin() + kHeaderSize, input.end());
  auto type = static_cast<PzDb::FilerType>(header->reader % kFilerTypeCount);
  // The lambda captures locals by reference, which holds because runWith calls it before
  // returning. The type is passed on so that the object also makes a round trip through the kind
  // of filer it was read from.
  return runWith(
      *header,
      [&](PzDbObject* object, Outcome& outcome) {
        PzDbMemoryDwgFiler filer = PzDbMemoryDwgFiler::fromBytes(stream, type, &m_db);
        // An odd tenth turns the keeping on: reader 13 is type 3 with 13 / 10 = 1, kept, while 23
        // is type 3 again with 23 / 10 = 2, not kept.
        filer.setKeepsXData((header->reader / kFilerTypeCount) % 2 == 1);
        outcome.read = object->dwgInFields(&filer);
      },
      type);
}

std::optional<Outcome> ReaderHarness::runDxf(std::span<const std::uint8_t> input) {
  std::optional<InputHeader> header = parseHeader(input);
  if (!header)
    return std::nullopt;
  std::string text(input.begin() + kHeaderSize, input.end());
  auto reader = static_cast<DxfReader>(header->reader % 3);
  // This leaves before runWith because a drawing run has no subject: it neither opens nor erases
  // an object of the table.
  if (reader == DxfReader::kDrawing)
    return runDrawing(text);
  return runWith(*header, [&](PzDbObject* object, Outcome& outcome) {
    PzDbAsciiDxfFiler filer(text, &m_db);
    // A text that opens with group 0 has that item consumed, so dxfIn starts at the next one. Any
    // other first item is pushed back, so a text without the record name still reaches the reader
    // from its beginning.
    if (reader == DxfReader::kWholeObject) {
      // The caller of dxfIn has read the (0 record name) item.
      if (filer.nextItem() != 0)
        filer.pushBackItem();
      outcome.read = object->dxfIn(&filer);
    } else {
      outcome.read = object->dxfInFields(&filer);
    }
  });
}

// Only read and dxfAgain are set here; the copy, erase and restore statuses keep their eOk because
// those steps do not take place.
Outcome ReaderHarness::runDrawing(const std::string& text) {
  Outcome outcome;
  std::unique_ptr<PzDbDatabase> drawing;
  PzDbDxfProblem problem;
  outcome.read = pzdbReadDxfDrawingText(text, drawing, &problem);
  if (outcome.read != Pzen::eOk) {
    expect(!drawing, "a refused drawing was kept", outcome.broken);
    expect(!problem.message.isEmpty(), "a refused drawing names no problem", outcome.broken);
  } else {
    // The written text is the reference from here on, not the input: the reader may accept a form
    // that the writer does not produce, but what the writer produces must come back unchanged.
    std::string written;
    expect(drawing && pzdbDxfDrawingText(drawing.get(), written) == Pzen::eOk,
           "the drawing does not write DXF", outcome.broken);
    std::unique_ptr<PzDbDatabase> again;
    outcome.dxfAgain = pzdbReadDxfDrawingText(written, again, &problem);
    expect(outcome.dxfAgain == Pzen::eOk, "what the drawing writes does not read back",
           outcome.broken);
    std::string rewritten;
    // When nothing was read back, the failed status above is already recorded, and there is no
    // drawing to write.
    if (again)
      expect(pzdbDxfDrawingText(again.get(), rewritten) == Pzen::eOk && rewritten == written,
             "the drawing read back writes another text", outcome.broken);
  }
  // The text was read into a drawing of its own, so the harness's drawing must not have changed at
  // all.
  std::vector<std::string> kept = checkDrawing();
  outcome.broken.insert(outcome.broken.end(), kept.begin(), kept.end());
  return outcome;
}

Outcome ReaderHarness::runWith(const InputHeader& header, const Read& read,
                               PzDb::FilerType filedAs) {
  Outcome outcome;
  {
    // The subject lives in its own block so that its open of the drawing's object ends before
    // checkDrawing, which would otherwise report the object as left open.
    Subject subject(*this, header);
    read(subject.get(), outcome);
    // A refused object may be half filled and is not asked to write DXF, but the filer round trips
    // below run whatever the reader answered.
    if (outcome.read == Pzen::eOk)
      dxfRoundTrip(subject.get(), outcome);
    roundTrip(subject.get(), PzDb::kCopyFiler, outcome.copyOut, outcome.copyIn, outcome.broken);
    // The copy filer has just been through its round trip. The statuses of this second one stay
    // local, because copyOut and copyIn of the outcome speak of the copy filer; a failure still
    // lands in broken.
    if (filedAs != PzDb::kCopyFiler) {
      Pzen::ErrorStatus written = Pzen::eOk;
      Pzen::ErrorStatus readBack = Pzen::eOk;
      roundTrip(subject.get(), filedAs, written, readBack, outcome.broken);
    }
    keptRoundTrip(subject.get(), outcome.broken);
    inspect(subject.get(), outcome);
    // This comes last because it erases the object and, for one of the drawing's own, replaces
    // what the input left in it with the baseline.
    finish(subject, outcome);
  }
  std::vector<std::string> drawing = checkDrawing();
  outcome.broken.insert(outcome.broken.end(), drawing.begin(), drawing.end());
  return outcome;
}

void ReaderHarness::inspect(PzDbObject*, Outcome&) {}

// What a reader took, the object writes as DXF in a form a fresh object of
// its class reads.
void ReaderHarness::dxfRoundTrip(PzDbObject* object, Outcome& outcome) {
  PzDbAsciiDxfFiler writer(&m_db);
  expect(object->dxfOut(&writer) == Pzen::eOk, "the object does not write DXF", outcome.broken);
  // The text of dxfOut begins with the record name item, which is stepped over below because dxfIn
  // expects its caller to have read it.
  PzDbAsciiDxfFiler again(writer.text(), &m_db);
  (void)again.nextItem();
  // The fresh object is of the class the object reports, not of the entry's. Only the status of
  // the read counts; the two objects are not compared.
  outcome.dxfAgain = freshObject(object->isA())->dxfIn(&again);
  expect(outcome.dxfAgain == Pzen::eOk, "what the object writes as DXF does not read back",
         outcome.broken);
}

// Whatever a reader answered, the object files data through a filer of
// `type` that a fresh object of its class reads back whole and files again
// alike.
void ReaderHarness::roundTrip(PzDbObject* object, PzDb::FilerType type, Pzen::ErrorStatus& written,
                              Pzen::ErrorStatus& readBack, std::vector<std::string>& broken) {
  const std::string filed = "filed through a filer of type " + std::to_string(type);
  PzDbMemoryDwgFiler copy(type, &m_db);
  written = object->dwgOutFields(&copy);
  // The same filer is written and then read, so it has to go back to its start first.
  copy.rewind();
  PzSmartPtr<PzDbObject> twin = freshObject(object->isA());
  readBack = twin->dwgInFields(&copy);
  // With either half failed, the comparisons below would only repeat the breakage, so one message
  // is enough.
  if (written != Pzen::eOk || readBack != Pzen::eOk) {
    broken.push_back("the object " + filed + " does not read back");
    return;
  }
  // Bytes left over mean that the reader takes fewer items than the writer files, even though both
  // answered eOk.
  expect(copy.atEnd(), "the object " + filed + " leaves items unread", broken);
  // The second filer has the same type as the first, because what an object files may depend on
  // the type; only then are the bytes comparable.
  PzDbMemoryDwgFiler again(type, &m_db);
  expect(twin->dwgOutFields(&again) == Pzen::eOk && again.bytes() == copy.bytes(),
         "the object " + filed + " files other data once read back", broken);
}

// Filed through a filer that keeps extended data by reference, the object
// reads back into a fresh one that files what it files.
void ReaderHarness::keptRoundTrip(PzDbObject* object, std::vector<std::string>& broken) {
  PzDbMemoryDwgFiler kept(PzDb::kDeepCloneFiler, &m_db);
  kept.setKeepsXData(true);
  if (object->dwgOutFields(&kept) != Pzen::eOk)
    return; // the copy-filer round trip judges what does not file
  kept.rewind();
  PzSmartPtr<PzDbObject> twin = freshObject(object->isA());
  // A short read is judged together with a failed one, since a twin that left items unread cannot
  // be expected to match.
  if (twin->dwgInFields(&kept) != Pzen::eOk || !kept.atEnd()) {
    broken.push_back("the object filed with its extended data kept does not read back whole");
    return;
  }
  // Object and twin are both filed anew through filers that were not told to keep extended data,
  // so the comparison does not rest on the references held in the first filer.
  PzDbMemoryDwgFiler mine(PzDb::kDeepCloneFiler, &m_db);
  PzDbMemoryDwgFiler twins(PzDb::kDeepCloneFiler, &m_db);
  expect(object->dwgOutFields(&mine) == Pzen::eOk && twin->dwgOutFields(&twins) == Pzen::eOk &&
             mine.bytes() == twins.bytes(),
         "the object filed with its extended data kept files other data once read back", broken);
}

// Erases the object; the drawing's own object is un-erased and reads back
// the stream it wrote when the drawing was made.
void ReaderHarness::finish(Subject& subject, Outcome& outcome) {
  PzDbObject* object = subject.get();
  outcome.erase = object->erase(true);
  expect(outcome.erase == Pzen::eOk, "the object does not erase", outcome.broken);
  // A fresh object belongs to no drawing and is released with the subject, so it has nothing to
  // restore.
  if (!subject.isInDrawing())
    return;
  // The erase mark is taken back first, then the content is read from the baseline, so the next
  // run finds the object as this one did. The filer type below must be the one recordBaselines
  // wrote the stream with.
  Pzen::ErrorStatus unerased = object->erase(false);
  PzDbMemoryDwgFiler own =
      PzDbMemoryDwgFiler::fromBytes(m_streams[subject.entryIndex()], PzDb::kFileFiler, &m_db);
  outcome.restore = object->dwgInFields(&own);
  expect(unerased == Pzen::eOk && outcome.restore == Pzen::eOk,
         "the drawing's object does not come back", outcome.broken);
}

std::vector<std::string> ReaderHarness::checkDrawing() {
  std::vector<std::string> broken;
  expect(m_db.nextHandle() == m_nextHandle, "a run added objects to the drawing", broken);
  bool closed = true;
  for (const Kept& kept : m_kept) {
    // The object is looked at through its stub without opening it, since an open would raise the
    // very count being tested.
    const PzDbObject* object = kept.id.stub()->object;
    // The first reason that applies is the one reported, and the null test has to lead because the
    // others read the object.
    const char* what = !object                           ? "is gone"
                       : object->isErased()              ? "is erased"
                       : object->ownerId() != kept.owner ? "changed owner"
                       : object->openCount() != 0        ? "is left open"
                                                         : nullptr;
    if (!what)
      continue;
    // The open count is tested again because the message names one reason only: an object both
    // erased and left open is reported as erased, yet must still stop the stream check. A missing
    // object stops it as well.
    closed = closed && object && object->openCount() == 0;
    broken.push_back("the object of handle " + std::to_string(kept.id.handle().value()) + " (" +
                     (object ? object->isA()->name().toUtf8() : std::string("?")) + ") " + what);
  }
  if (!closed)
    return broken; // the streams below would be written by an open object
  for (std::size_t i = 0; i < m_entries.size(); ++i)
    if (dwgStreamOf(i, PzDb::kFileFiler) != m_streams[i])
      broken.push_back("the drawing's " + m_entries[i].name + " files other data");
  return broken;
}

// ---------------------------------------------------------------------------
// The host's drawing

namespace {

// The host harness's table: one entry per class, in the order of the entry
// byte.
struct HostClass {
  const char* name;
  // A function is stored instead of the descriptor, so the class is asked for when a slot is
  // looked up, after build has registered the test object's class.
  PzRxClass* (*desc)();
};
// The position of a row is its entry index, so a row put in the middle changes what existing
// inputs select: one added ahead of the line, now 8, would make byte 8 pick the new class. An
// entry past 255 could not be picked by a single byte.
const HostClass kHostClasses[] = {
    {"test_object", &PzDbTestObject::desc},
    {"dictionary", &PzDbDictionary::desc},
    {"xrecord", &PzDbXrecord::desc},
    {"block_record", &PzDbBlockTableRecord::desc},
    {"block_reference", &PzDbBlockReference::desc},
    {"attribute", &PzDbAttribute::desc},
    {"attribute_definition", &PzDbAttributeDefinition::desc},
    {"sortents_table", &PzDbSortentsTable::desc},
    {"line", &PzDbLine::desc},
    {"arc", &PzDbArc::desc},
    {"circle", &PzDbCircle::desc},
    {"polyline", &PzDbPolyline::desc},
    {"text", &PzDbText::desc},
    {"mtext", &PzDbMText::desc},
    {"hatch", &PzDbHatch::desc},
    {"aligned_dimension", &PzDbAlignedDimension::desc},
    {"rotated_dimension", &PzDbRotatedDimension::desc},
    {"leader", &PzDbLeader::desc},
    {"mleader", &PzDbMLeader::desc},
    {"proxy_entity", &PzDbProxyEntity::desc},
    {"drawing_variable", &PzDbDrawingVariable::desc},
};

} // namespace

HostReaderHarness& HostReaderHarness::instance() {
  // A static local is made on the first call and kept until the process ends, so the drawing is
  // built once however many inputs run.
  static HostReaderHarness harness;
  return harness;
}

// The baselines must follow the build: taken from the unbuilt drawing, they would make
// checkDrawing report added objects after each run.
HostReaderHarness::HostReaderHarness() {
  build();
  recordBaselines();
}

void HostReaderHarness::build() {
  registerTestObjectClass();
  registerXDataApp();
  PzDbDatabase& db = database();
  // One id per row of kHostClasses, filled in whatever order the objects are made and turned into
  // entries at the end.
  std::vector<PzDbObjectId> objects(std::size(kHostClasses));
  // The row is found by exact class and its id returned by reference, so calls that hand out an id
  // can write it straight into place. A class without a row gives the index past the end, and at()
  // throws.
  auto slot = [&objects](const PzRxClass* cls) -> PzDbObjectId& {
    auto row = std::find_if(std::begin(kHostClasses), std::end(kHostClasses),
                            [cls](const HostClass& c) { return c.desc() == cls; });
    return objects.at(static_cast<std::size_t>(row - std::begin(kHostClasses)));
  };
  // Objects opened in this method close when their pointers go out of scope at its end, before
  // recordBaselines opens the entries to take their streams.
  auto table = pzdbOpen<PzDbBlockTable>(db.blockTableId(), PzDb::kForWrite);

  // The record a reference shows: a line and the attribute definition.
  auto shown = pzMakeCounted<PzDbBlockTableRecord>();
  (void)shown->setName(L"FUZZ_SHOWN");
  (void)shown->setOrigin(PzGePoint3d(1.0, 0.5, 0.0));
  auto definition = pzMakeCounted<PzDbAttributeDefinition>();
  (void)definition->setTag(L"NAME");
  definition->setTextString(L"value");
  definition->setPosition(PzGePoint3d(0.5, 0.5, 0.0));
  (void)definition->setHeight(0.25);
  (void)shown->appendPzDbEntity(
      pzMakeCounted<PzDbLine>(PzGePoint3d(), PzGePoint3d(2.0, 1.0, 0.0)).get());
  (void)shown->appendPzDbEntity(definition.get());
  (void)table->add(slot(PzDbBlockTableRecord::desc()), shown.get());
  // The id is read only now that the definition is in the record and the record is in the table.
  slot(PzDbAttributeDefinition::desc()) = definition->objectId();

  // The block holding one entity of every other kind.
  auto block = pzMakeCounted<PzDbBlockTableRecord>();
  (void)block->setName(L"FUZZ_BLOCK");
  // This id goes to no slot: the block_record entry is the shown record, while this block serves
  // as the owner of the other entities.
  PzDbObjectId blockId;
  (void)table->add(blockId, block.get());
  // The slot follows from the entity's own class, so a second entity of a class would take over
  // the entry of the first. The line inside the shown record bypasses this, which leaves the line
  // entry to the one in this block.
  auto append = [&](const PzSmartPtr<PzDbEntity>& entity) {
    PzDbObjectId id;
    (void)block->appendPzDbEntity(id, entity.get());
    slot(entity->isA()) = id;
  };
  append(pzMakeCounted<PzDbLine>(PzGePoint3d(-1.0, 0.0, 0.0), PzGePoint3d(3.0, 4.0, 0.5)));
  append(pzMakeCounted<PzDbArc>(PzGePoint3d(1.0, 1.0, 0.0), PzGeVector3d::kZAxis, 2.0, 0.5, 2.5));
  // The normal is tilted but of unit length (0.36 + 0.64 = 1), so the circle does not lie in the
  // plane of the other entities. The pointer is kept because later objects refer to the circle by
  // id.
  auto circle =
      pzMakeCounted<PzDbCircle>(PzGePoint3d(5.0, 5.0, 0.0), PzGeVector3d(0.0, 0.6, 0.8), 1.5);
  append(circle);

  auto polyline = pzMakeCounted<PzDbPolyline>();
  (void)polyline->addVertexAt(0, PzGePoint2d(0.0, 0.0), 0.5, 0.1, 0.2);
  (void)polyline->addVertexAt(1, PzGePoint2d(4.0, 0.0));
  (void)polyline->addVertexAt(2, PzGePoint2d(4.0, 3.0), -0.25);
  polyline->setClosed(true);
  polyline->setElevation(1.5);
  append(polyline);

  auto text = pzMakeCounted<PzDbText>();
  text->setPosition(PzGePoint3d(2.0, 2.0, 0.0));
  text->setAlignmentPoint(PzGePoint3d(3.0, 2.0, 0.0));
  (void)text->setHorizontalMode(PzDb::kTextCenter);
  (void)text->setHeight(0.5);
  text->setRotation(0.3);
  // The caret is an escape sign in DXF strings, so this text comes back unchanged only if writer
  // and reader agree on how to file it.
  text->setTextString(L"Text ^ line");
  append(text);

  auto mtext = pzMakeCounted<PzDbMText>();
  mtext->setLocation(PzGePoint3d(0.0, 6.0, 0.0));
  (void)mtext->setWidth(10.0);
  (void)mtext->setTextHeight(0.35);
  // A DXF value takes one line of the file, so the line break inside the contents has to be
  // written in another form and restored.
  mtext->setContents(L"Paragraph\nsecond line");
  mtext->setRotation(0.1);
  append(mtext);

  auto hatch = pzMakeCounted<PzDbHatch>();
  (void)hatch->setPatternName(L"ANSI31");
  // The hatch joins the block before its loop is added, so the link to the circle is made between
  // two objects of the drawing.
  append(hatch);
  (void)hatch->setAssociative(true);
  (void)hatch->appendLoop({PzGePoint2d(0.0, 0.0), PzGePoint2d(1.0, 0.0), PzGePoint2d(1.0, 1.0)},
                          {circle->objectId()});

  auto aligned = pzMakeCounted<PzDbAlignedDimension>();
  aligned->setXLine1Point(PzGePoint3d(0.0, 0.0, 0.0));
  aligned->setXLine2Point(PzGePoint3d(4.0, 0.0, 0.0));
  aligned->setDimLinePoint(PzGePoint3d(2.0, 1.0, 0.0));
  aligned->setTextPosition(PzGePoint3d(2.0, 1.2, 0.0));
  // The association made next reads the line's slot, so the line has to be appended before this
  // dimension.
  append(aligned);
  (void)aligned->setPointAssociation(1, slot(PzDbLine::desc()), 1);

  auto rotated = pzMakeCounted<PzDbRotatedDimension>();
  rotated->setXLine1Point(PzGePoint3d(0.0, 0.0, 0.0));
  rotated->setXLine2Point(PzGePoint3d(3.0, 3.0, 0.0));
  rotated->setDimLinePoint(PzGePoint3d(1.0, 4.0, 0.0));
  rotated->setRotation(0.7);
  rotated->setDimBlockId(shown->objectId());
  append(rotated);

  auto leader = pzMakeCounted<PzDbLeader>();
  leader->appendVertex(PzGePoint3d(0.0, 0.0, 0.0));
  leader->appendVertex(PzGePoint3d(1.0, 1.0, 0.0));
  leader->appendVertex(PzGePoint3d(2.0, 1.0, 0.0));
  // Vertices 0 and 2 get an association and vertex 1 gets none, so the leader files both cases;
  // the three vertices must exist first.
  append(leader);
  (void)leader->setPointAssociation(0, slot(PzDbLine::desc()), 0);
  (void)leader->setPointAssociation(2, circle->objectId(), 0);

  auto mleader = pzMakeCounted<PzDbMLeader>();
  // The calls need somewhere to put the index of the new line; nothing here reads it.
  int lineIndex = 0;
  mleader->addLeaderLine({PzGePoint3d(0.0, 0.0, 0.0), PzGePoint3d(1.0, 2.0, 0.0)}, lineIndex);
  mleader->addLeaderLine({PzGePoint3d(5.0, 0.0, 0.0)}, lineIndex);
  mleader->setContentLocation(PzGePoint3d(1.0, 2.5, 0.0));
  mleader->setContents(L"Note");
  append(mleader);

  // An entity of a kind the host does not know, kept as its text.
  append(pzdbDxfTextProxyEntity(L"POINT", "0\nPOINT\n5\n0\n330\n0\n100\nAcDbEntity\n8\n0\n"
                                          "100\nAcDbPoint\n10\n1.5\n20\n2.5\n30\n0.0\n"));

  auto reference = pzMakeCounted<PzDbBlockReference>();
  (void)reference->setBlockTableRecord(shown->objectId());
  (void)reference->setPosition(PzGePoint3d(10.0, 0.0, 0.0));
  (void)reference->setScaleFactors(PzGeScale3d(2.0, 2.0, 1.0));
  (void)reference->setRotation(0.25);
  append(reference);
  // The attribute is placed with the reference's transform, so record, position, scale and
  // rotation have to be set before this point.
  auto attribute = pzMakeCounted<PzDbAttribute>();
  (void)attribute->setAttributeFromBlock(definition.get(), reference->blockTransform());
  (void)reference->appendAttribute(slot(PzDbAttribute::desc()), attribute.get());

  // Draw-order tables in the extension dictionaries of both records, and
  // an xrecord in the line's.
  PzSmartPtr<PzDbSortentsTable> sortents;
  (void)block->getSortentsTable(sortents, PzDb::kForWrite, true);
  (void)sortents->setRelativeDrawOrder({circle->objectId(), slot(PzDbLine::desc())});
  // The slot is filled before the pointer is used for the shown record's table, so the entry
  // stands for the draw order of the block.
  slot(PzDbSortentsTable::desc()) = sortents->objectId();
  (void)shown->getSortentsTable(sortents, PzDb::kForWrite, true);
  (void)sortents->setRelativeDrawOrder({definition->objectId()});
  auto line = pzdbOpen<PzDbLine>(slot(PzDbLine::desc()), PzDb::kForWrite);
  (void)line->createExtensionDictionary();
  // The line has no such dictionary until the call above creates it, so the two steps cannot
  // change places.
  auto extension = pzdbOpen<PzDbDictionary>(line->extensionDictionary(), PzDb::kForWrite);
  auto note = pzMakeCounted<PzDbXrecord>();
  (void)note->setFromRbChain(PzResBuf::newRb(1, L"note").get());
  (void)extension->setAt(L"FUZZ_NOTE", note.get());

  // A dictionary in the named-objects dictionary with an xrecord and a
  // test object.
  auto named = pzdbOpen<PzDbDictionary>(db.namedObjectsDictionaryId(), PzDb::kForWrite);
  auto dictionary = pzMakeCounted<PzDbDictionary>();
  (void)named->setAt(L"FUZZ_DICT", dictionary.get(), slot(PzDbDictionary::desc()));
  // The values include 1/3, which has no exact decimal form and so tests the digits the text
  // writer keeps, an id that points at the circle, and a null id.
  auto xrecord = pzMakeCounted<PzDbXrecord>();
  (void)xrecord->setFromRbChain(
      pzdbBuildChain({PzResBuf::newRb(1, L"xrecord text"), PzResBuf::newRb(70, std::int16_t{3}),
                      PzResBuf::newRb(10, PzGePoint3d(1.0, 2.0, 3.0)),
                      PzResBuf::newRb(40, 1.0 / 3.0), PzResBuf::newRb(330, circle->objectId()),
                      PzResBuf::newRb(360, PzDbObjectId())})
          .get());
  (void)dictionary->setAt(L"FUZZ_XRECORD", xrecord.get(), slot(PzDbXrecord::desc()));
  PzSmartPtr<PzDbTestObject> testObject = PzDbTestObject::create();
  testObject->setFields(sampleTestFields(circle->objectId()));
  (void)dictionary->setAt(L"FUZZ_TEST", testObject.get(), slot(PzDbTestObject::desc()));
  auto variable = pzMakeCounted<PzDbDrawingVariable>();
  (void)variable->setName(L"Width");
  (void)variable->setValue(PzResBuf::newRb(40, 12.5).get());
  (void)dictionary->setAt(L"FUZZ_VARIABLE", variable.get(), slot(PzDbDrawingVariable::desc()));

  // A line and an attribute in the drawing that no object owns.
  (void)db.addPzDbObject(pzMakeCounted<PzDbLine>().get());
  (void)db.addPzDbObject(pzMakeCounted<PzDbAttribute>().get());

  // Entries are added in row order whatever order the objects were made in, which keeps the entry
  // byte in step with kHostClasses. A slot left unfilled would fail here, since addEntry reads the
  // object behind the id.
  for (std::size_t i = 0; i < objects.size(); ++i)
    addEntry(kHostClasses[i].name, objects[i]);
  giveEntriesXData(circle->objectId());
}

// This also runs on objects whose reader refused the input, so the walks below have to end on
// half-filled containers too.
void HostReaderHarness::inspect(PzDbObject* object, Outcome& outcome) {
  std::vector<std::string>& broken = outcome.broken;
  if (const auto* record = dynamic_cast<const PzDbBlockTableRecord*>(object)) {
    // The entities are opened and dropped at once: the ids may come from the input and need not
    // lead anywhere, so the result is not judged. The walk is there to show that the iteration
    // ends without a crash.
    for (auto it = record->newIterator(); !it->done(); it->step())
      (void)it->entity(PzDb::kForRead);
    PzArray<PzDbObjectId> ids;
    // The record may be a fresh one outside the drawing or one the input has just rewritten; in
    // either case both queries must answer eOk, whatever ids they find.
    expect(record->getBlockReferenceIds(ids, true) == Pzen::eOk, "direct references", broken);
    expect(record->getBlockReferenceIds(ids, false) == Pzen::eOk, "nested references", broken);
  }
  if (const auto* reference = dynamic_cast<const PzDbBlockReference*>(object))
    for (auto it = reference->attributeIterator(); !it->done(); it->step())
      (void)it->entity(PzDb::kForRead);
}

} // namespace pzfuzz
