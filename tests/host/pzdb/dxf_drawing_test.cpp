// Whole drawings as DXF: what the writer puts out, the round trip through
// the reader, the objects and entities of kinds the host does not know, and
// the broken texts the reader refuses without keeping anything of them.
#include "pzdb/dxf_drawing.h"

#include "block_test_support.h"
#include "pzdb/attribute.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/deep_clone.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/proxy.h"
#include "pzdb/text.h"
#include "support/dxf_text.h"
#include "support/sample_drawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A failed write is reported but doesn't stop the caller, which then goes on with whatever text
// was filled in.
std::string textOf(PzDbDatabase& db) {
  std::string text;
  EXPECT_EQ(pzdbDxfDrawingText(&db, text), Pzen::eOk);
  return text;
}

// The database ends with the call, so callers get plain text with no open drawing behind it.
std::string sampleText() {
  PzDbDatabase db;
  (void)fillSampleDrawing(db);
  return textOf(db);
}

// The line (from 1) where `needle` first starts in `text`.
int lineOf(const std::string& text, const std::string& needle) {
  // The answer is one more than the number of line ends before the match. A needle that starts
  // with a group code, such as "0\nLINE\n", therefore gives the line of the code "0", and the
  // value LINE is one line further down.
  const std::size_t at = text.find(needle);
  EXPECT_NE(at, std::string::npos) << needle;
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

// `text` with the value of the first (`code`) item after `anchor` set to
// `value`.
std::string withValueAfter(std::string text, const std::string& anchor, const std::string& code,
                           const std::string& value) {
  // The code is searched for with a line end on both sides, so "5" does not match inside "75" or
  // "50". The match starts at the line end before the code, so the value begins code.size() + 2
  // characters later: for "330" that is 5 characters on. Only the value up to its own line end is
  // replaced, which keeps the count of lines and so every line number computed from the unedited
  // text.
  const std::size_t at = text.find("\n" + code + "\n", text.find(anchor));
  EXPECT_NE(at, std::string::npos) << anchor;
  const std::size_t begin = at + code.size() + 2;
  text.replace(begin, text.find('\n', begin) - begin, value);
  return text;
}

// The value of the first (`code`) item after the `occurrence`-th `anchor`.
std::string valueAfter(const std::string& text, const std::string& anchor, const std::string& code,
                       int occurrence) {
  // Occurrences count from 1, so 1 leaves the first match alone and 2 moves on once. Each further
  // search starts one character past the last match, or it would find the same one again.
  std::size_t at = text.find(anchor);
  for (int i = 1; i < occurrence; ++i)
    at = text.find(anchor, at + 1);
  const std::size_t begin = text.find("\n" + code + "\n", at) + code.size() + 2;
  return text.substr(begin, text.find('\n', begin) - begin);
}

// `text` with the first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // An anchor that is not there fails the test but returns the text unchanged. Without that report
  // a case could run on an unbroken text and seem to prove something.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// A missing name fails the test and gives back the id as getIdAt left it, so callers can still
// compare it.
PzDbObjectId recordNamed(PzDbDatabase& db, const wchar_t* name) {
  PzSmartPtr<PzDbBlockTable> table = pzdbOpen<PzDbBlockTable>(db.blockTableId(), PzDb::kForRead);
  PzDbObjectId id;
  EXPECT_EQ(table->getIdAt(name, id), Pzen::eOk) << PzString(name).toUtf8();
  return id;
}

// Upper case with no leading zeros, the form the drawing text uses for handles: 42 gives "2A".
// Searches and replacements in the text depend on this exact spelling.
std::string hex(std::uint64_t value) {
  return PzString::format(L"%llX", static_cast<unsigned long long>(value)).toUtf8();
}

// The sample drawing's text with two entities of kinds the host does not
// know, under handles the text's handle seed then moves past: an ellipse,
// the first entity of model space, and a point, the last entity of the
// block PANEL.
struct ForeignDrawing {
  std::string text;
  // Each runs from its "0" line to the line end of its last value, so it can be found, replaced or
  // compared as one whole piece of the drawing's text.
  std::string ellipse, point; // their texts
  PzDbHandle ellipseHandle, pointHandle;
  PzDbHandle panel; // the record PANEL
};

// Builds the text by editing a written sample, since the host has no class of its own for these
// two kinds. Each entity has to be entered in two places, among the entities of its section or
// block and in the list of its block record, and the two must agree for the text to survive a
// round trip unchanged.
ForeignDrawing foreignDrawing() {
  PzDbDatabase db;
  const SampleDrawing sample = fillSampleDrawing(db);
  ForeignDrawing foreign;
  foreign.text = textOf(db);
  // The header holds the seed in hexadecimal. The seed is the first handle not yet taken, so with
  // a seed of 2F the ellipse gets 2F, the point gets 30, and the header is later set to 31.
  const std::uint64_t seed =
      std::stoull(valueAfter(foreign.text, "$HANDSEED", "5", 1), nullptr, 16);
  foreign.ellipseHandle = PzDbHandle(seed);
  foreign.pointHandle = PzDbHandle(seed + 1);
  foreign.panel = sample.panel.handle();
  foreign.ellipse = "0\nELLIPSE\n5\n" + hex(seed) + "\n330\n" +
                    hex(blocktest::modelSpaceId(db).handle().value()) +
                    "\n100\nAcDbEntity\n8\n0\n100\nAcDbEllipse\n10\n1.0\n20\n2.0\n30\n0.0\n"
                    "11\n3.0\n21\n0.0\n31\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n40\n0.5\n41\n0.0\n"
                    "42\n6.283185307179586\n";
  foreign.point = "0\nPOINT\n5\n" + hex(seed + 1) + "\n330\n" + hex(sample.panel.handle().value()) +
                  "\n100\nAcDbEntity\n8\nPANELS\n100\nAcDbPoint\n10\n1.5\n20\n2.5\n30\n0.0\n";
  // A reference, so the edits below change foreign.text in place.
  std::string& text = foreign.text;
  // Without moving the seed past both entities, the next object added to the opened drawing would
  // be given the ellipse's handle.
  text = withValueAfter(text, "$HANDSEED", "5", hex(seed + 2));
  text = replaced(text, "0\nSECTION\n2\nENTITIES\n", "0\nSECTION\n2\nENTITIES\n" + foreign.ellipse);
  // The name PANEL also stands in the block record table, which comes before the blocks, so the
  // search starts at the BLOCKS section to land on the block itself.
  const std::size_t panelBlock = text.find("\n2\nPANEL\n", text.find("2\nBLOCKS\n"));
  // The search includes the line end that closes the previous value; adding 1 steps over it, so
  // the point starts on a line of its own right before ENDBLK.
  text.insert(text.find("\n0\nENDBLK\n", panelBlock) + 1, foreign.point);
  // The records list them among their entities.
  text = replaced(text, "2\n*Model_Space\n70\n0\n10\n0\n20\n0\n30\n0\n",
                  "2\n*Model_Space\n70\n0\n10\n0\n20\n0\n30\n0\n360\n" + hex(seed) + "\n");
  // Here the search starts at the top of the text and so finds PANEL's table record first. The
  // handle goes right before the ENDTAB that follows, at the end of the table's last record. This
  // lists the point under PANEL only while PANEL is that last record; a sample block sorted after
  // it would receive the point instead.
  text.insert(text.find("\n0\nENDTAB\n", text.find("\n2\nPANEL\n")) + 1,
              "360\n" + hex(seed + 1) + "\n");
  return foreign;
}

// The drawing `text` reads into, which must read.
std::unique_ptr<PzDbDatabase> opened(const std::string& text) {
  // Failure is reported with the line and message but does not stop the test, and the result may
  // then be null. Callers check it before they use it.
  std::unique_ptr<PzDbDatabase> db;
  PzDbDxfProblem problem;
  EXPECT_EQ(pzdbReadDxfDrawingText(text, db, &problem), Pzen::eOk)
      << problem.line << ": " << problem.message.toUtf8();
  return db;
}

PzSmartPtr<PzDbProxyEntity> proxyEntity(PzDbDatabase& db, PzDbHandle handle,
                                        PzDb::OpenMode mode = PzDb::kForRead) {
  return pzdbOpen<PzDbProxyEntity>(db.getPzDbObjectId(handle), mode);
}

TEST(DxfDrawing, SectionsComeInTheOrderReadersExpect) {
  const std::string text = sampleText();
  const char* const sections[] = {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};
  // Each search starts where the previous section was found, so a section that stands too early in
  // the text is not found at all and the order is proved along with the presence.
  std::size_t at = 0;
  for (const char* section : sections) {
    SCOPED_TRACE(section);
    const std::size_t found = text.find(std::string("0\nSECTION\n2\n") + section + "\n", at);
    ASSERT_NE(found, std::string::npos);
    at = found;
  }
  // The last section must be closed and EOF must be the very last item, with nothing after it.
  EXPECT_TRUE(text.ends_with("0\nENDSEC\n0\nEOF\n"));
  EXPECT_TRUE(text.starts_with("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n"));
  // The fixed tables name the layers the entities use.
  EXPECT_NE(text.find("0\nLAYER\n"), std::string::npos);
  EXPECT_NE(text.find("2\nPANELS\n70\n0\n62\n7\n"), std::string::npos);
  // A reference's attributes follow it and a sequence end closes them.
  const std::size_t attribute = text.find("0\nATTRIB\n");
  ASSERT_NE(attribute, std::string::npos);
  // Searched from the attribute on, so a sequence end that stands earlier in the text does not
  // count.
  EXPECT_NE(text.find("0\nSEQEND\n", attribute), std::string::npos);
}

TEST(DxfDrawing, SaveOpenSaveGivesTheSameText) {
  const std::string first = sampleText();
  // This local name hides the helper function opened for the rest of the test, here and in the
  // other tests that declare it. The reader is called directly so that its status can be asserted.
  std::unique_ptr<PzDbDatabase> opened;
  PzDbDxfProblem problem;
  ASSERT_EQ(pzdbReadDxfDrawingText(first, opened, &problem), Pzen::eOk)
      << problem.line << ": " << problem.message.toUtf8();
  ASSERT_TRUE(opened);
  const std::string second = textOf(*opened);
  EXPECT_EQ(second, first);
  // The second pass starts from the text of a drawing that was itself read, so it shows that
  // writing has settled and does not drift from one save to the next.
  std::unique_ptr<PzDbDatabase> again;
  ASSERT_EQ(pzdbReadDxfDrawingText(second, again), Pzen::eOk);
  EXPECT_EQ(textOf(*again), first);
}

TEST(DxfDrawing, OpenedDrawingHoldsTheSavedObjectsUnderTheirHandles) {
  PzDbDatabase db;
  const SampleDrawing sample = fillSampleDrawing(db);
  const std::string text = textOf(db);
  std::unique_ptr<PzDbDatabase> opened;
  ASSERT_EQ(pzdbReadDxfDrawingText(text, opened), Pzen::eOk);
  PzDbDatabase& read = *opened;
  // New objects take handles from the file's handle seed on.
  const std::size_t seed = text.find("$HANDSEED\n5\n") + 12;
  EXPECT_EQ(PzString::format(L"%llX", read.nextHandle().value()).toUtf8(),
            text.substr(seed, text.find('\n', seed) - seed));

  // The roots must keep their handles as well, because other objects in the text name them as
  // owners by handle.
  EXPECT_EQ(read.namedObjectsDictionaryId().handle(), db.namedObjectsDictionaryId().handle());
  EXPECT_EQ(read.blockTableId().handle(), db.blockTableId().handle());
  EXPECT_EQ(read.regAppTableId().handle(), db.regAppTableId().handle());

  // The block and its entities, in record order, owned by the record.
  const PzDbObjectId panel = recordNamed(read, L"PANEL");
  EXPECT_EQ(panel.handle(), sample.panel.handle());
  PzSmartPtr<PzDbBlockTableRecord> record = pzdbOpen<PzDbBlockTableRecord>(panel, PzDb::kForRead);
  PzSmartPtr<PzDbBlockTableRecord> original =
      pzdbOpen<PzDbBlockTableRecord>(sample.panel, PzDb::kForRead);
  EXPECT_EQ(record->origin(), PzGePoint3d(0.5, 0.25, 0));
  // One string per entity, made of class name and layer. Comparing the two lists checks the
  // number, the order, the classes and the layers in a single step, and a failure prints both
  // lists.
  std::vector<std::string> readKinds, originalKinds;
  for (auto it = record->newIterator(); !it->done(); it->step()) {
    PzSmartPtr<PzDbEntity> entity = it->entity();
    readKinds.push_back(entity->isA()->name().toUtf8() + " " + entity->layer().toUtf8());
    EXPECT_EQ(entity->ownerId(), panel);
  }
  for (auto it = original->newIterator(); !it->done(); it->step())
    originalKinds.push_back(it->entity()->isA()->name().toUtf8() + " " +
                            it->entity()->layer().toUtf8());
  EXPECT_EQ(readKinds, originalKinds);
  // BLOCK and ENDBLK are objects too; the record must be tied to both after reading.
  EXPECT_FALSE(record->blockBeginId().isNull());
  EXPECT_FALSE(record->blockEndId().isNull());

  // The reference: its record, attribute, xdata and extension dictionary;
  // the record lists it.
  PzSmartPtr<PzDbBlockReference> reference = pzdbOpen<PzDbBlockReference>(
      read.getPzDbObjectId(sample.panelReference.handle()), PzDb::kForRead);
  ASSERT_TRUE(reference);
  EXPECT_EQ(reference->blockTableRecord(), panel);
  EXPECT_DOUBLE_EQ(reference->rotation(), 0.5);
  EXPECT_EQ(reference->scaleFactors().sx, 2.0);
  auto attributes = reference->attributeIterator();
  ASSERT_FALSE(attributes->done());
  PzSmartPtr<PzDbAttribute> attribute =
      pzdbOpen<PzDbAttribute>(attributes->objectId(), PzDb::kForRead);
  EXPECT_EQ(attribute->tag().str(), L"NUMBER");
  EXPECT_EQ(attribute->textString().str(), L"P7");
  EXPECT_EQ(attribute->ownerId(), reference->objectId());
  PzSmartPtr<PzResBuf> xdata = reference->xData(L"PZ_SAMPLE");
  ASSERT_TRUE(xdata);
  // The expected string is the second item of the chain, so the chain must have a next item before
  // it is compared.
  ASSERT_TRUE(xdata->nextRb());
  EXPECT_EQ(xdata->nextRb()->getString().str(), L"tagged");
  PzArray<PzDbObjectId> shown;
  // The text states the link from the reference to its record; this checks the way back, that the
  // record knows it is shown exactly once.
  ASSERT_EQ(record->getBlockReferenceIds(shown), Pzen::eOk);
  EXPECT_EQ(shown.length(), 1);

  // The dictionary tree and its xrecords, owners resolved.
  PzSmartPtr<PzDbDictionary> named =
      pzdbOpen<PzDbDictionary>(read.namedObjectsDictionaryId(), PzDb::kForRead);
  PzDbObjectId settingsId;
  ASSERT_EQ(named->getAt(L"SETTINGS", settingsId), Pzen::eOk);
  PzSmartPtr<PzDbDictionary> settings = pzdbOpen<PzDbDictionary>(settingsId, PzDb::kForRead);
  EXPECT_EQ(settings->ownerId(), read.namedObjectsDictionaryId());
  PzDbObjectId ownerId;
  ASSERT_EQ(settings->getAt(L"OWNER", ownerId), Pzen::eOk);
  PzSmartPtr<PzDbXrecord> owner = pzdbOpen<PzDbXrecord>(ownerId, PzDb::kForRead);
  PzSmartPtr<PzResBuf> chain = owner->rbChain();
  // The chain must have at least three items before the first and third are read. The checks run
  // left to right and stop at the first missing link.
  ASSERT_TRUE(chain && chain->nextRb() && chain->nextRb()->nextRb());
  EXPECT_EQ(chain->getString().str(), L"sample");
  // The third item was written as a handle. It has to come back as the id of the reference in the
  // opened drawing, so it is compared with that object and not with the sample's.
  EXPECT_EQ(chain->nextRb()->nextRb()->getObjectId(), reference->objectId());
  PzSmartPtr<PzDbDictionary> extension =
      pzdbOpen<PzDbDictionary>(reference->extensionDictionary(), PzDb::kForRead);
  ASSERT_TRUE(extension);
  EXPECT_EQ(extension->ownerId(), reference->objectId());
  EXPECT_TRUE(extension->has(L"NOTE"));
}

// Each broken text answers its status and the line that shows the fault,
// and no drawing is kept.
TEST(DxfDrawing, BrokenTextsAnswerTheirStatusAndKeepNothing) {
  const std::string good = sampleText();
  const std::size_t firstLine = good.find("0\nLINE\n5\n");
  ASSERT_NE(firstLine, std::string::npos);
  // "0\nLINE\n5\n" is 9 characters, so this is where the handle's first digit stands.
  const std::size_t handleAt = firstLine + 9;
  const std::string lineHandle = good.substr(handleAt, good.find('\n', handleAt) - handleAt);
  struct Case {
    const char* name;
    std::string text;
    Pzen::ErrorStatus status;
    // The line of the group code, not of the value below it: a bad handle of the first LINE is
    // expected at lineLine + 2, since the lines run "0", "LINE", "5". It is 0 where there is no
    // line to point at, and it is not checked for a row that expects eOk.
    int line;
  };
  const int entitiesLine = lineOf(good, "2\nENTITIES\n");
  const int lineLine = lineOf(good, "0\nLINE\n");
  // The circle takes the line's handle, and its own handle becomes the value of a second 5 item,
  // so the text still consists of whole pairs. This adds two lines, which is why the expected line
  // is looked up in this text and not in the good one.
  const std::string twice =
      replaced(good, "0\nCIRCLE\n5\n", "0\nCIRCLE\n5\n" + lineHandle + "\n5\n");
  // The first block's BLOCK and ENDBLK claim the second block's record.
  const std::string second = valueAfter(good, "0\nBLOCK\n", "330", 2);
  const std::string twoBlocks = withValueAfter(withValueAfter(good, "0\nBLOCK\n", "330", second),
                                               "0\nENDBLK\n", "330", second);
  // The first match is skipped by starting one character after it, which leaves the second BLOCK,
  // where the claim on the same record is expected to show.
  const std::size_t secondBlock = twoBlocks.find("0\nBLOCK\n", twoBlocks.find("0\nBLOCK\n") + 1);
  // Cut after the code of the ellipse's centre.
  const ForeignDrawing foreign = foreignDrawing();
  // Adding 1 passes the line end in front of the code, so this is the position of "10" itself
  // within the ellipse's text.
  const std::size_t centre = foreign.ellipse.find("\n10\n") + 1;
  // The 3 characters "10\n" are kept and everything after them is dropped, so the text ends with a
  // code that has no value.
  const std::size_t cutAt = foreign.text.find(foreign.ellipse) + centre + 3;
  // Twelve lines stand before the "10" in the ellipse's text, from its "0" to AcDbEllipse, so the
  // cut is expected 12 lines below the line where the ellipse starts.
  const int cutLine =
      lineOf(foreign.text, foreign.ellipse) +
      static_cast<int>(std::count(foreign.ellipse.begin(), foreign.ellipse.begin() + centre, '\n'));
  // Counted by position, because lineOf would stop at the first BLOCK.
  const int secondBlockLine =
      1 + static_cast<int>(std::count(twoBlocks.begin(), twoBlocks.begin() + secondBlock, '\n'));
  // A cut that leaves whole pairs is expected at the last pair, two lines above where the next
  // item stood; a cut after a code is expected at that code. The handle 1000000000000 has 13
  // digits and is 2 to the power 48. A wrong name or code in one place is expected there, but a
  // missing model space can be known only once everything is read, so its line is that of EOF.
  const Case cases[] = {
      {"empty", "", Pzen::eBadDxfData, 0},
      {"two blocks of one record", twoBlocks, Pzen::eBadDxfData, secondBlockLine},
      {"cut after a group code", good.substr(0, firstLine + 2), Pzen::eBadDxfData, lineLine},
      {"cut after a value", good.substr(0, firstLine), Pzen::eBadDxfData, lineLine - 2},
      {"no EOF", good.substr(0, good.find("0\nEOF\n")), Pzen::eBadDxfData,
       lineOf(good, "0\nEOF\n") - 2},
      {"garbled group code",
       replaced(good, "0\nSECTION\n2\nENTITIES\n", "0\nSECTION\nx2\nENTITIES\n"), Pzen::eBadDxfData,
       entitiesLine},
      {"group code out of range",
       replaced(good, "0\nSECTION\n2\nENTITIES\n", "0\nSECTION\n2000\nENTITIES\n"),
       Pzen::eBadDxfData, entitiesLine},
      {"a handle named twice", twice, Pzen::eDuplicateKey, lineOf(twice, "0\nLINE\n")},
      {"a handle out of range", withValueAfter(good, "0\nLINE\n", "5", "1000000000000"),
       Pzen::eBadDxfData, lineLine + 2},
      {"an owner that is missing", withValueAfter(good, "0\nXRECORD\n", "330", "FFFFF"),
       Pzen::eInvalidObjectId, lineOf(good, "0\nXRECORD\n")},
      // Kept as a proxy entity.
      {"an entity of an unknown kind", replaced(good, "0\nLINE\n", "0\nSPLINE\n"), Pzen::eOk, 0},
      {"an unknown entity whose text is cut", foreign.text.substr(0, cutAt), Pzen::eBadDxfData,
       cutLine},
      {"an unknown entity without an owner",
       replaced(foreign.text, foreign.point,
                replaced(foreign.point, "330\n" + hex(foreign.panel.value()) + "\n", "")),
       Pzen::eBadDxfData, lineOf(foreign.text, foreign.point)},
      {"an object among the entities", replaced(good, "0\nLINE\n", "0\nDICTIONARY\n"),
       Pzen::eBadDxfData, lineLine},
      {"a bad value", replaced(good, "100\nAcDbCircle\n10\n", "100\nAcDbCircle\n10\nx"),
       Pzen::eBadDxfData, lineOf(good, "100\nAcDbCircle\n10\n") + 2},
      {"a section without its name",
       replaced(good, "0\nSECTION\n2\nENTITIES\n", "0\nSECTION\n1\nENTITIES\n"), Pzen::eBadDxfData,
       entitiesLine},
      // The second record of the name is refused, from its first line.
      {"a record name taken twice", replaced(good, "2\nBOLT\n", "2\nPANEL\n"), Pzen::eDuplicateKey,
       lineOf(good, "2\nPANEL\n") - 10},
      {"no model space", replaced(good, "2\n*Model_Space\n", "2\n*Other\n"), Pzen::eBadDxfData,
       lineOf(good, "0\nEOF\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with a drawing in it, so finding it empty afterwards shows that the reader clears the
    // result on failure and does not merely leave it alone.
    std::unique_ptr<PzDbDatabase> opened(new PzDbDatabase);
    PzDbDxfProblem problem;
    EXPECT_EQ(pzdbReadDxfDrawingText(c.text, opened, &problem), c.status)
        << problem.message.toUtf8();
    // A text that reads has no problem to report, so the checks below do not apply to it.
    if (c.status == Pzen::eOk)
      continue;
    EXPECT_FALSE(opened);
    EXPECT_EQ(problem.line, c.line) << problem.message.toUtf8();
    EXPECT_FALSE(problem.message.isEmpty());
  }
}

// Erased objects are not written, nor named by the objects that list them.
TEST(DxfDrawing, ErasedObjectsAreLeftOut) {
  PzDbDatabase db;
  const SampleDrawing sample = fillSampleDrawing(db);
  // Holds the id of the xrecord stored under OWNER in the settings. It is kept outside the block
  // because the handle is searched for after the erase.
  PzDbObjectId rangeId;
  {
    PzSmartPtr<PzDbDictionary> settings =
        pzdbOpen<PzDbDictionary>(sample.settings, PzDb::kForWrite);
    ASSERT_EQ(settings->getAt(L"OWNER", rangeId), Pzen::eOk);
    PzSmartPtr<PzDbObject> xrecord = PzDbObjectIdImpl::openObject(rangeId, PzDb::kForWrite);
    ASSERT_EQ(xrecord->erase(), Pzen::eOk);
    PzSmartPtr<PzDbBlockReference> reference =
        pzdbOpen<PzDbBlockReference>(sample.boltReference, PzDb::kForWrite);
    ASSERT_EQ(reference->erase(), Pzen::eOk);
  }
  const std::string text = textOf(db);
  // The codes are the object's own handle (5) and the two under which other objects list it (350
  // and 360). The line ends around the handle make it match as a whole, so 2A is not found within
  // 2AF.
  for (const PzDbObjectId& id : {rangeId, sample.boltReference}) {
    const std::string handle = PzString::format(L"%llX", id.handle().value()).toUtf8();
    EXPECT_EQ(text.find("\n5\n" + handle + "\n"), std::string::npos) << handle;
    EXPECT_EQ(text.find("\n350\n" + handle + "\n"), std::string::npos) << handle;
    EXPECT_EQ(text.find("\n360\n" + handle + "\n"), std::string::npos) << handle;
  }
  // The dictionary must drop the key along with the handle, or the key would stand in the text
  // with no object behind it.
  EXPECT_EQ(text.find("2\nOWNER\n"), std::string::npos);
  std::unique_ptr<PzDbDatabase> opened;
  ASSERT_EQ(pzdbReadDxfDrawingText(text, opened), Pzen::eOk);
  EXPECT_TRUE(opened->getPzDbObjectId(rangeId.handle()).isNull());
  // Leaving objects out must also give a text that is complete in itself and survives a round
  // trip.
  EXPECT_EQ(textOf(*opened), text);
}

// An object of a class the host does not know, and the class the file
// names for it, come back unchanged.
TEST(DxfDrawing, ObjectsOfUnknownClassesAreKeptAsTheyWereWritten) {
  PzDbDatabase db;
  (void)fillSampleDrawing(db);
  const std::string text = textOf(db);
  const std::string named =
      PzString::format(L"%llX", db.namedObjectsDictionaryId().handle().value()).toUtf8();
  // 500 past the next free handle, so no object of the sample can hold it. The header's seed is
  // left as it was, which means the reader also has to cope with a handle above the seed.
  const std::string handle = PzString::format(L"%llX", db.nextHandle().value() + 500).toUtf8();
  const std::string cls = "0\nCLASS\n1\nPZ_UNKNOWN\n2\nPzUnknownThing\n3\nSomeone Else\n90\n"
                          "1153\n91\n1\n280\n0\n281\n0\n";
  // The values are chosen so that reading and formatting them again would show: ^J is how DXF
  // spells a line end inside a string, and 1.50 has a zero that a number would lose. They survive
  // only if the text is kept as it stands.
  const std::string object = "0\nPZ_UNKNOWN\n5\n" + handle + "\n330\n" + named +
                             "\n100\nPzUnknownThing\n1\nkept ^J as it is\n40\n1.50\n";
  // The class goes to the front of its section. Its first value, PZ_UNKNOWN, is the name that the
  // object below carries after its "0".
  std::string foreign =
      replaced(text, "0\nSECTION\n2\nCLASSES\n", "0\nSECTION\n2\nCLASSES\n" + cls);
  // The section that closes right before EOF is OBJECTS, so the new object becomes its last one.
  foreign = replaced(foreign, "0\nENDSEC\n0\nEOF\n", object + "0\nENDSEC\n0\nEOF\n");
  std::unique_ptr<PzDbDatabase> opened;
  PzDbDxfProblem problem;
  ASSERT_EQ(pzdbReadDxfDrawingText(foreign, opened, &problem), Pzen::eOk)
      << problem.line << ": " << problem.message.toUtf8();
  // The handle is worked out a second time from the same database. Both results agree because
  // nothing is added to db in between and asking for the next handle does not use it up.
  PzSmartPtr<PzDbProxyObject> proxy = pzdbOpen<PzDbProxyObject>(
      opened->getPzDbObjectId(PzDbHandle(db.nextHandle().value() + 500)), PzDb::kForRead);
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->ownerId(), opened->namedObjectsDictionaryId());
  EXPECT_EQ(proxy->originalDxfText(), object);
  const std::string again = textOf(*opened);
  EXPECT_NE(again.find(object), std::string::npos);
  EXPECT_NE(again.find(cls), std::string::npos);
  std::unique_ptr<PzDbDatabase> reopened;
  // The first writing is compared with the second, so the kept class and object must not change or
  // be doubled by another round.
  ASSERT_EQ(pzdbReadDxfDrawingText(again, reopened), Pzen::eOk);
  EXPECT_EQ(textOf(*reopened), again);
}

// An entity of a kind the host does not know stands in its record, in its
// place, as a proxy entity that keeps its text; the drawing writes the very
// same text back.
TEST(DxfDrawing, EntitiesOfUnknownKindsAreKeptInTheirPlaceAsTheyWereWritten) {
  const ForeignDrawing foreign = foreignDrawing();
  std::unique_ptr<PzDbDatabase> db = opened(foreign.text);
  ASSERT_TRUE(db);
  struct Case {
    const char* name;
    PzDbHandle handle;
    // Refers to the strings in foreign, which must outlive the cases.
    const std::string& text;
    const wchar_t* record;
    const wchar_t* layer;
    PzDbObjectId owner;
    bool first; // the record's first entity, else its last
  };
  const Case cases[] = {
      {"ellipse in model space", foreign.ellipseHandle, foreign.ellipse, L"ELLIPSE", L"0",
       recordNamed(*db, kPzDbModelSpace), true},
      {"point in a block", foreign.pointHandle, foreign.point, L"POINT", L"PANELS",
       recordNamed(*db, L"PANEL"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbProxyEntity> proxy = proxyEntity(*db, c.handle);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->originalDxfText(), c.text);
    EXPECT_EQ(proxy->originalDxfName(), PzString(c.record));
    EXPECT_EQ(proxy->layer(), PzString(c.layer));
    EXPECT_EQ(proxy->ownerId(), c.owner);
    // The record's list is read on its own, since an entity can name the right owner and still be
    // missing from the list or stand in the wrong place.
    const std::vector<PzDbObjectId> listed = blocktest::entityIdsOf(c.owner);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(c.first ? listed.front() : listed.back(), proxy->objectId());
  }
  const std::string written = textOf(*db);
  // Comparing the whole drawing also covers the header's seed, the records' lists and all the
  // entities around the two foreign ones.
  EXPECT_EQ(written, foreign.text);
  std::unique_ptr<PzDbDatabase> again = opened(written);
  ASSERT_TRUE(again);
  EXPECT_EQ(textOf(*again), foreign.text);
}

// A proxy entity claims no geometry: it does not transform, has no stretch
// points, and moving them leaves it as it was.
TEST(ProxyEntity, KnowsNoGeometry) {
  const ForeignDrawing foreign = foreignDrawing();
  std::unique_ptr<PzDbDatabase> db = opened(foreign.text);
  ASSERT_TRUE(db);
  {
    PzSmartPtr<PzDbProxyEntity> proxy = proxyEntity(*db, foreign.ellipseHandle, PzDb::kForWrite);
    ASSERT_TRUE(proxy);
    const PzGeMatrix3d move = PzGeMatrix3d::translation(PzGeVector3d(1, 2, 0));
    // The refusal has its own status, so a caller can tell that the entity stayed where it was.
    // Answering eOk would let a move seem to have worked while the kept text still held the old
    // coordinates.
    EXPECT_EQ(proxy->transformBy(move), Pzen::eNotHandled);
    PzSmartPtr<PzDbEntity> copy;
    EXPECT_EQ(proxy->getTransformedCopy(move, copy), Pzen::eNotHandled);
    EXPECT_FALSE(copy);
    PzArray<PzGePoint3d> points;
    // Having no points is a valid answer and no error, unlike the transform above.
    EXPECT_EQ(proxy->getStretchPoints(points), Pzen::eOk);
    EXPECT_EQ(points.length(), 0);
    // The indices 0 and 1 point at nothing, as the list above is empty, yet the call succeeds and
    // has no effect.
    EXPECT_EQ(proxy->moveStretchPointsAt({0, 1}, PzGeVector3d(1, 0, 0)), Pzen::eOk);
    EXPECT_EQ(proxy->originalDxfText(), foreign.ellipse);
  }
  EXPECT_EQ(textOf(*db), foreign.text);
}

// The text a proxy entity keeps must be one entity's text of its name, as a
// drawing reader takes it; made, or read from either filer, a text that is
// not is refused and the proxy keeps what it held.
TEST(ProxyEntity, RefusesATextThatIsNotOneEntitysText) {
  // A small text made by hand with its own handle and owner. It needs no drawing, since these
  // checks concern the form of the text and not whether the handles exist.
  const std::string good = "0\nPOINT\n5\n2A\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbPoint\n"
                           "10\n1\n20\n2\n30\n0\n";
  struct Case {
    const char* name;
    const wchar_t* record;
    std::string text;
    bool sound;
  };
  // The blanks case is accepted because the name is compared without them, though the text is kept
  // with them. The cut case loses just the final line end, which is enough to leave the last value
  // open. In the reactor case 330 does occur, but inside a 102 group, where it names a reactor and
  // not the owner.
  const Case cases[] = {
      {"one entity's text", L"POINT", good, true},
      {"blanks around the name", L"POINT", replaced(good, "0\nPOINT\n", "0\n  POINT \n"), true},
      {"another name", L"LINE", good, false},
      {"a second object", L"POINT", good + "0\nLINE\n5\n2B\n", false},
      {"cut in its last value", L"POINT", good.substr(0, good.size() - 1), false},
      {"cut after a group code", L"POINT", good + "40\n", false},
      {"no handle", L"POINT", replaced(good, "5\n2A\n", ""), false},
      {"an owner only in a group", L"POINT",
       replaced(good, "330\n1F\n", "102\n{ACAD_REACTORS\n330\n1F\n102\n}\n"), false},
      {"a group code out of range", L"POINT", good + "2000\nx\n", false},
      {"a group code that is no number", L"POINT", good + "x\n1\n", false},
      {"nothing", L"POINT", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The function that makes a proxy answers null for a text it refuses.
    EXPECT_EQ(static_cast<bool>(pzdbDxfTextProxyEntity(c.record, c.text)), c.sound);

    // The fields are written by hand, because no proxy could be made that holds an unsound text
    // and writes it out.
    PzDbAsciiDxfFiler dxf;
    dxf.wrSubclassMarker(L"AcDbEntity");
    dxf.wrString(8, L"0");
    dxf.wrSubclassMarker(L"AcDbProxyEntity");
    dxf.wrString(3, c.record);
    dxf.wrBinaryChunk(310, std::vector<std::uint8_t>(c.text.begin(), c.text.end()));
    // Starts out holding the good text, so a refusal that had already overwritten part of it would
    // show below.
    PzSmartPtr<PzDbProxyEntity> read = pzdbDxfTextProxyEntity(L"POINT", good);
    PzDbAsciiDxfFiler dxfIn(dxf.text(), nullptr);
    EXPECT_EQ(read->dxfInFields(&dxfIn), c.sound ? Pzen::eOk : Pzen::eBadDxfData);
    // For the first case both texts are the same; the one with blanks is the case that shows an
    // accepted text really replacing the old one, character for character.
    EXPECT_EQ(read->originalDxfText(), c.sound ? c.text : good);

    // The copy filer's stream: the object part (no extended data), the
    // entity part, then the name and the text.
    PzDbMemoryDwgFiler dwg(PzDb::kCopyFiler);
    // These values carry no group codes, so their order and types alone tell the reader what they
    // are. The sequence must follow what dwgInFields reads.
    dwg.wrInt32(0);
    dwg.wrString(L"0");
    dwg.wrInt16(0);
    dwg.wrString(c.record);
    dwg.wrBytes(std::vector<std::uint8_t>(c.text.begin(), c.text.end()));
    // A fresh proxy, so that the result of the DXF half cannot pass for a result of this one.
    read = pzdbDxfTextProxyEntity(L"POINT", good);
    PzDbMemoryDwgFiler dwgIn = PzDbMemoryDwgFiler::fromBytes(dwg.bytes(), PzDb::kCopyFiler);
    // The same unsound text is refused with a different status here: eFilerError from this filer,
    // eBadDxfData from the DXF one.
    EXPECT_EQ(read->dwgInFields(&dwgIn), c.sound ? Pzen::eOk : Pzen::eFilerError);
    EXPECT_EQ(read->originalDxfText(), c.sound ? c.text : good);
  }
}

// An object that names a proxy entity names it again once the drawing is
// saved and opened.
TEST(DxfDrawing, ObjectsNamingAProxyEntityKeepNamingIt) {
  const ForeignDrawing foreign = foreignDrawing();
  std::unique_ptr<PzDbDatabase> db = opened(foreign.text);
  ASSERT_TRUE(db);
  const PzDbObjectId ellipse = db->getPzDbObjectId(foreign.ellipseHandle);
  {
    PzSmartPtr<PzDbDictionary> named =
        pzdbOpen<PzDbDictionary>(db->namedObjectsDictionaryId(), PzDb::kForWrite);
    // The xrecord names the ellipse by id under code 340. In the text this turns into a handle,
    // which the reader must resolve to the proxy again.
    auto xrecord = pzMakeCounted<PzDbXrecord>();
    ASSERT_EQ(xrecord->setFromRbChain(PzResBuf::newRb(340, ellipse).get()), Pzen::eOk);
    ASSERT_EQ(named->setAt(L"NAMES_ELLIPSE", xrecord.get()), Pzen::eOk);
  }
  const std::string written = textOf(*db);
  std::unique_ptr<PzDbDatabase> again = opened(written);
  ASSERT_TRUE(again);
  PzSmartPtr<PzDbDictionary> named =
      pzdbOpen<PzDbDictionary>(again->namedObjectsDictionaryId(), PzDb::kForRead);
  PzDbObjectId xrecordId;
  ASSERT_EQ(named->getAt(L"NAMES_ELLIPSE", xrecordId), Pzen::eOk);
  PzSmartPtr<PzResBuf> chain = pzdbOpen<PzDbXrecord>(xrecordId, PzDb::kForRead)->rbChain();
  ASSERT_TRUE(chain);
  PzSmartPtr<PzDbProxyEntity> proxy =
      pzdbOpen<PzDbProxyEntity>(chain->getObjectId(), PzDb::kForRead);
  ASSERT_TRUE(proxy);
  // Compared by handle, because the two ids belong to different databases while the handle is what
  // the saved text carries over.
  EXPECT_EQ(proxy->objectId().handle(), foreign.ellipseHandle);
  EXPECT_EQ(proxy->originalDxfText(), foreign.ellipse);
  EXPECT_EQ(textOf(*again), written);
}

// Erased, the proxy entity is not written; undone, the drawing writes the
// text it read.
TEST(DxfDrawing, UndoOfErasingAProxyEntityGivesItBackWhole) {
  const ForeignDrawing foreign = foreignDrawing();
  std::unique_ptr<PzDbDatabase> db = opened(foreign.text);
  ASSERT_TRUE(db);
  // Recording has to be on, and the mark set, before the erase; the undo below goes back to that
  // mark.
  db->setUndoRecording(true);
  db->undoMark();
  // The opened entity is held by nothing beyond this statement, so it is released before the
  // drawing is written.
  ASSERT_EQ(proxyEntity(*db, foreign.pointHandle, PzDb::kForWrite)->erase(), Pzen::eOk);
  const std::string erased = textOf(*db);
  EXPECT_EQ(erased.find(foreign.point), std::string::npos);
  // Beyond the exact text, no POINT in any form may be left. This works because the sample has no
  // points of its own.
  EXPECT_EQ(erased.find("0\nPOINT\n"), std::string::npos);
  ASSERT_EQ(db->undo(), Pzen::eOk);
  PzSmartPtr<PzDbProxyEntity> proxy = proxyEntity(*db, foreign.pointHandle);
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->originalDxfText(), foreign.point);
  // Equality of the whole text shows that the record's list and the entity's place came back too,
  // not just the entity.
  EXPECT_EQ(textOf(*db), foreign.text);
}

// A deep clone of the block copies the proxy entity with its text; the
// drawing writes the copy under its own handle and owner, and reads back.
TEST(DxfDrawing, DeepCloneOfABlockCopiesItsProxyEntity) {
  const ForeignDrawing foreign = foreignDrawing();
  std::unique_ptr<PzDbDatabase> db = opened(foreign.text);
  ASSERT_TRUE(db);
  const PzDbObjectId panel = db->getPzDbObjectId(foreign.panel);
  PzDbIdMapping mapping;
  ASSERT_EQ(db->deepCloneObjects({panel}, db->blockTableId(), mapping), Pzen::eOk);
  // The pair goes in with the original as its key and no value; compute looks the key up and fills
  // in the copy's id.
  PzDbIdPair recordPair(panel, PzDbObjectId(), false);
  ASSERT_TRUE(mapping.compute(recordPair));
  PzDbIdPair pointPair(db->getPzDbObjectId(foreign.pointHandle), PzDbObjectId(), false);
  ASSERT_TRUE(mapping.compute(pointPair));
  const PzDbObjectId copyRecord = recordPair.value();
  const PzDbObjectId copy = pointPair.value();
  // The original is the last entity of its block, and its copy must be last in the copied block.
  EXPECT_EQ(blocktest::entityIdsOf(copyRecord).back(), copy);
  PzSmartPtr<PzDbProxyEntity> proxy = pzdbOpen<PzDbProxyEntity>(copy, PzDb::kForRead);
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->ownerId(), copyRecord);
  // In memory the copy still keeps the original's text, with the old handle and owner in it. They
  // are replaced only when the copy is written.
  EXPECT_EQ(proxy->originalDxfText(), foreign.point);
  EXPECT_EQ(proxy->layer(), L"PANELS");
  // Lets go of the copy before the drawing is written.
  proxy = nullptr;

  const std::string written = textOf(*db);
  // The handle and the owner are replaced as one joined piece, so the expected text differs from
  // the original in these two values and nowhere else.
  const std::string copyText = replaced(
      foreign.point,
      "5\n" + hex(foreign.pointHandle.value()) + "\n330\n" + hex(foreign.panel.value()) + "\n",
      "5\n" + hex(copy.handle().value()) + "\n330\n" + hex(copyRecord.handle().value()) + "\n");
  EXPECT_NE(written.find(foreign.point), std::string::npos);
  EXPECT_NE(written.find(copyText), std::string::npos);
  std::unique_ptr<PzDbDatabase> again = opened(written);
  ASSERT_TRUE(again);
  PzSmartPtr<PzDbProxyEntity> read = proxyEntity(*again, copy.handle());
  ASSERT_TRUE(read);
  // After reading, the kept text is the one that was written, so it now names the copy's own
  // handle and owner.
  EXPECT_EQ(read->originalDxfText(), copyText);
  EXPECT_EQ(textOf(*again), written);
}

// The read starts with a drawing in place to show that a failed read clears it. For writing, the
// path is a folder, which cannot be opened as a file. The last call has a usable path, so its
// status can come only from the null database.
TEST(DxfDrawing, FilesThatCannotBeReadOrWrittenAnswerFileAccess) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  std::unique_ptr<PzDbDatabase> opened(new PzDbDatabase);
  PzDbDxfProblem problem;
  EXPECT_EQ(pzdbReadDxfDrawing((folder / "pzdb_no_such_drawing.dxf").string(), opened, &problem),
            Pzen::eFileAccessErr);
  EXPECT_FALSE(opened);
  EXPECT_FALSE(problem.message.isEmpty());
  PzDbDatabase db;
  EXPECT_EQ(pzdbWriteDxfDrawing(&db, folder.string()), Pzen::eFileAccessErr);
  EXPECT_EQ(pzdbWriteDxfDrawing(nullptr, (folder / "pzdb_null.dxf").string()), Pzen::eInvalidInput);
}

// PZ_DXF_PEER_CHECK is the script's path, set by the build. The result is a command line for the
// shell, so the arguments must already be in the form the shell expects.
std::string peerCheck(const std::string& arguments) {
  return std::string("/usr/bin/python3 ") + PZ_DXF_PEER_CHECK + " " + arguments;
}

// A DXF reader of its own (ezdxf, run by Debian's python3) opens the saved
// drawing and its auditor finds nothing to report or fix; the drawing it
// saves again opens here with the blocks, references and attributes.
TEST(DxfDrawing, PeerReaderAuditsTheSavedDrawingCleanAndItsCopyOpens) {
  PzDbDatabase db;
  const SampleDrawing sample = fillSampleDrawing(db);
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string path = (folder / "pzdb_sample_drawing.dxf").string();
  const std::string copy = (folder / "pzdb_sample_drawing_peer.dxf").string();
  ASSERT_EQ(pzdbWriteDxfDrawing(&db, path), Pzen::eOk);
  const std::string command =
      peerCheck(path +
                " --expect-blocks PANEL,BOLT,DIMPICTURE"
                " --expect-entities LINE,CIRCLE,ARC,LWPOLYLINE,TEXT,MTEXT,HATCH,DIMENSION,"
                "LEADER,MULTILEADER,INSERT,ATTDEF"
                " --expect-objects DICTIONARY,XRECORD --save-as " +
                copy);
  // Stops the test on failure, because the steps below read the copy that this command saves.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::unique_ptr<PzDbDatabase> opened;
  PzDbDxfProblem problem;
  ASSERT_EQ(pzdbReadDxfDrawing(copy, opened, &problem), Pzen::eOk)
      << problem.line << ": " << problem.message.toUtf8();
  // Looked up by the sample's handle, so the peer must have kept the handles when it saved the
  // drawing.
  PzSmartPtr<PzDbBlockReference> reference = pzdbOpen<PzDbBlockReference>(
      opened->getPzDbObjectId(sample.panelReference.handle()), PzDb::kForRead);
  ASSERT_TRUE(reference);
  EXPECT_EQ(reference->blockTableRecord(), recordNamed(*opened, L"PANEL"));
  auto attributes = reference->attributeIterator();
  ASSERT_FALSE(attributes->done());
  EXPECT_EQ(pzdbOpen<PzDbAttribute>(attributes->objectId(), PzDb::kForRead)->textString().str(),
            L"P7");
  PzSmartPtr<PzDbBlockTableRecord> panel =
      pzdbOpen<PzDbBlockTableRecord>(recordNamed(*opened, L"PANEL"), PzDb::kForRead);
  // Walking the record counts what was really linked into the block, and 13 is what the sample
  // puts into PANEL. Fewer would mean that an entity was lost on the way through the peer.
  int entities = 0;
  for (auto it = panel->newIterator(); !it->done(); it->step())
    ++entities;
  EXPECT_EQ(entities, 13);
  // What the host writes of the copy the peer reader audits clean too.
  const std::string rewritten = (folder / "pzdb_sample_drawing_again.dxf").string();
  // This closes the circle: the drawing was written by the host, saved by the peer, read by the
  // host and written once more.
  ASSERT_EQ(pzdbWriteDxfDrawing(opened.get(), rewritten), Pzen::eOk);
  const std::string again = peerCheck(rewritten);
  EXPECT_EQ(std::system(again.c_str()), 0) << again;
}

// The peer reader audits a drawing with proxy entities, as the host writes
// it, clean and finds the entities of the kinds the host did not know.
TEST(DxfDrawing, PeerReaderAuditsADrawingWithProxyEntitiesClean) {
  const ForeignDrawing foreign = foreignDrawing();
  std::unique_ptr<PzDbDatabase> db = opened(foreign.text);
  ASSERT_TRUE(db);
  const std::string path =
      (std::filesystem::temp_directory_path() / "pzdb_proxy_entities.dxf").string();
  ASSERT_EQ(pzdbWriteDxfDrawing(db.get(), path), Pzen::eOk);
  // ELLIPSE and POINT are the two kept as proxies. LINE is expected along with them to show that
  // the known entities are still there beside them.
  const std::string command = peerCheck(path + " --expect-entities ELLIPSE,POINT,LINE");
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace
