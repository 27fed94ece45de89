// The reader fuzz targets' seeds and finds. Every seed is what a real
// object of the harness's drawing writes, read back as the targets read
// it. Every find of the targets is replayed here from its minimized input
// (built from the items it held) with the statuses its reader must answer.
// Seeds and finds are written to $PZ_WRITE_CORPUS/<target>/ when that
// variable names a folder.
#include "block_test_support.h"
#include "fuzz/reader_harness.h"
#include "support/fuzz_fixtures.h"

#include "pzdb/attribute.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "pzdb/dictionary.h"
#include "pzdb/dimension.h"
#include "pzdb/dxf_drawing.h"
#include "pzdb/entity_data.h"
#include "pzdb/proxy.h"
#include "pzdb/text.h"
#include "support/sample_drawing.h"
#include "support/test_object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using pzfuzz::CorpusFolder;
using pzfuzz::DxfReader;
using pzfuzz::HostReaderHarness;
using pzfuzz::Outcome;
using pzfuzz::Residency;
using pzfuzz::Statuses;
using pzfuzz::statusesOf;
using ::testing::IsEmpty;

// ---------------------------------------------------------------------------
// Seeds

struct DwgSeedForm {
  const char* suffix;
  Residency residency;
  PzDb::FilerType type;
};
const DwgSeedForm kDwgSeedForms[] = {
    {"file_in_drawing", Residency::kInDrawing, PzDb::kFileFiler},
    {"file_fresh", Residency::kFresh, PzDb::kFileFiler},
    {"copy_fresh", Residency::kFresh, PzDb::kCopyFiler},
};

struct DxfSeedForm {
  const char* suffix;
  Residency residency;
  DxfReader reader;
};
const DxfSeedForm kDxfSeedForms[] = {
    {"fields_in_drawing", Residency::kInDrawing, DxfReader::kFields},
    {"object_fresh", Residency::kFresh, DxfReader::kWholeObject},
};

TEST(ReaderFuzzSeeds, EveryClassReadsTheStreamsItsDrawingObjectWrites) {
  HostReaderHarness& harness = HostReaderHarness::instance();
  CorpusFolder corpus("dwg_stream_fuzz");
  for (std::size_t i = 0; i < harness.entries().size(); ++i) {
    for (const DwgSeedForm& form : kDwgSeedForms) {
      std::string name = std::string(harness.entries()[i].name) + "_" + form.suffix;
      SCOPED_TRACE(name);
      std::vector<std::uint8_t> input =
          pzfuzz::dwgInput(i, form.residency, form.type, harness.dwgStreamOf(i, form.type));
      std::optional<Outcome> outcome = harness.runDwg(input);
      ASSERT_TRUE(outcome);
      EXPECT_EQ(statusesOf(*outcome), Statuses{});
      EXPECT_THAT(outcome->broken, IsEmpty());
      corpus.write(name, input);
    }
  }
}

TEST(ReaderFuzzSeeds, EveryClassReadsTheTextsItsDrawingObjectWrites) {
  HostReaderHarness& harness = HostReaderHarness::instance();
  CorpusFolder corpus("dxf_text_fuzz");
  for (std::size_t i = 0; i < harness.entries().size(); ++i) {
    for (const DxfSeedForm& form : kDxfSeedForms) {
      std::string name = std::string(harness.entries()[i].name) + "_" + form.suffix;
      SCOPED_TRACE(name);
      std::vector<std::uint8_t> input =
          pzfuzz::dxfInput(i, form.residency, form.reader, harness.dxfTextOf(i, form.reader));
      std::optional<Outcome> outcome = harness.runDxf(input);
      ASSERT_TRUE(outcome);
      EXPECT_EQ(statusesOf(*outcome), Statuses{});
      EXPECT_THAT(outcome->broken, IsEmpty());
      corpus.write(name, input);
    }
  }
}

// Seeds of the drawing reader in dxf_text_fuzz: the sample drawing, the
// sample with entities of kinds the host does not know in model space and
// in a block, and a new drawing, as the drawing writer writes them.
TEST(ReaderFuzzSeeds, DrawingsReadTheTextsTheirWriterWrites) {
  HostReaderHarness& harness = HostReaderHarness::instance();
  CorpusFolder corpus("dxf_text_fuzz");
  PzDbDatabase sample;
  (void)fillSampleDrawing(sample);
  PzDbDatabase withProxies;
  const SampleDrawing proxied = fillSampleDrawing(withProxies);
  const std::pair<PzDbObjectId, const char*> unknown[] = {
      {blocktest::modelSpaceId(withProxies),
       "0\nELLIPSE\n5\n0\n330\n0\n100\nAcDbEntity\n8\n0\n100\nAcDbEllipse\n10\n1.0\n20\n2.0\n"
       "30\n0.0\n11\n3.0\n21\n0.0\n31\n0.0\n40\n0.5\n41\n0.0\n42\n6.283185307179586\n"},
      {proxied.panel, "0\nPOINT\n5\n0\n102\n{ACAD_REACTORS\n330\n0\n102\n}\n330\n0\n"
                      "100\nAcDbEntity\n8\nPANELS\n100\nAcDbPoint\n10\n1.5\n20\n2.5\n30\n0.0\n"}};
  for (const auto& [record, text] : unknown) {
    const std::string entity = text;
    const PzString name = PzString::fromUtf8(entity.substr(2, entity.find('\n', 2) - 2));
    PzSmartPtr<PzDbProxyEntity> proxy = pzdbDxfTextProxyEntity(name, entity);
    ASSERT_TRUE(proxy);
    (void)blocktest::appendEntity(record, proxy.get());
  }
  PzDbDatabase fresh;
  const std::pair<const char*, PzDbDatabase*> drawings[] = {
      {"drawing_sample", &sample},
      {"drawing_proxy_entities", &withProxies},
      {"drawing_new", &fresh}};
  for (const auto& [name, db] : drawings) {
    SCOPED_TRACE(name);
    std::string text;
    ASSERT_EQ(pzdbDxfDrawingText(db, text), Pzen::eOk);
    std::vector<std::uint8_t> input =
        pzfuzz::dxfInput(0, Residency::kFresh, DxfReader::kDrawing, text);
    std::optional<Outcome> outcome = harness.runDxf(input);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(statusesOf(*outcome), Statuses{});
    EXPECT_THAT(outcome->broken, IsEmpty());
    corpus.write(name, input);
  }
}

// Seeds of entity_data_fuzz (layout in entity_data_fuzz.cpp): the name of
// each object of the table with every application listed, and one input
// for each other kind of name.
TEST(ReaderFuzzSeeds, EveryObjectOfTheTableReadsAsEntityData) {
  HostReaderHarness& harness = HostReaderHarness::instance();
  CorpusFolder corpus("entity_data_fuzz");
  std::vector<PzDbObjectId> ids = harness.database().allObjectIds();
  const std::vector<std::uint8_t> everyApp = {0, 1, '*'};
  for (std::size_t i = 0; i < harness.entries().size(); ++i) {
    SCOPED_TRACE(harness.entries()[i].name);
    auto at = std::find(ids.begin(), ids.end(), harness.objectIdOf(i));
    ASSERT_NE(at, ids.end());
    pzds_name name;
    ASSERT_EQ(pzdbGetVknName(name, *at), Pzen::eOk);
    resbuf* apps = pzutNewRb(5005);
    apps->resval.rstring = pzutNewString(L"*");
    resbuf* chain = nullptr;
    EXPECT_EQ(pzdbEntGetX(name, apps, &chain), Pzen::eOk);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->restype, -1);
    EXPECT_EQ(chain->resval.rlname[0], name[0]);
    pzutRelRb(chain);
    pzutRelRb(apps);

    std::vector<std::uint8_t> input = {0, 0, static_cast<std::uint8_t>(at - ids.begin())};
    input.insert(input.end(), everyApp.begin(), everyApp.end());
    corpus.write(harness.entries()[i].name, input);
  }
  corpus.write("erased_object", {0, 1, 1, 1, 4, 'F', 'U', 'Z', 'Z'});
  corpus.write("raw_name", {1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  corpus.write("destroyed_drawing", {2, 0});
  corpus.write("no_name", {3, 0});
  corpus.write("no_result", {0, 2, 1});
  corpus.write("mixed_applications",
               {0, 0, 3, 1, 4, 'F', 'U', 'Z', 'Z', 2, 0, 3, 9, 0, 4, 'A', 'C', 'A', 'D'});
}

// ---------------------------------------------------------------------------
// Finds

std::size_t classIndexOf(PzRxClass* cls) {
  return HostReaderHarness::instance().entryIndexOf(cls).value();
}

// The stream of a fresh mtext through a copy filer: no xdata, layer "0",
// visible, then the mtext's own items.
std::vector<std::uint8_t> mtextCopyStream(const PzGeVector3d& normal,
                                          const PzGeVector3d& direction) {
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  filer.wrInt32(0);
  filer.wrString(L"0");
  filer.wrInt16(0);
  filer.wrPoint3d(PzGePoint3d(1.0, 2.0, 3.0));
  filer.wrVector3d(normal);
  filer.wrVector3d(direction);
  filer.wrDouble(4.0);
  filer.wrDouble(0.5);
  filer.wrString(L"m");
  return filer.bytes();
}

// A stream through a copy filer with no xdata, then `write`'s items; ids
// are filed as handles of the harness's drawing.
template <class Write> std::vector<std::uint8_t> copyStream(Write write) {
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &HostReaderHarness::instance().database());
  filer.wrInt32(0);
  write(filer);
  return filer.bytes();
}

// The harness drawing's object of class `cls` that no object owns.
PzDbObjectId unownedObjectOf(PzRxClass* cls) {
  for (const PzDbObjectId& id : HostReaderHarness::instance().database().allObjectIds())
    if (id.stub()->object->isA() == cls && id.stub()->object->ownerId().isNull())
      return id;
  return PzDbObjectId();
}

// A stream through an id filer (which files a container's ids) with no
// xdata, then `write`'s items.
template <class Write> std::vector<std::uint8_t> idStream(Write write) {
  PzDbMemoryDwgFiler filer(PzDb::kIdFiler, &HostReaderHarness::instance().database());
  filer.wrInt32(0);
  write(filer);
  return filer.bytes();
}

// The host part of a drawing-file stream: no xdata, no owner, no
// reactors, and `extensionDictionary`.
std::vector<std::uint8_t> fileStreamNaming(const PzDbObjectId& extensionDictionary) {
  PzDbMemoryDwgFiler filer(PzDb::kFileFiler, &HostReaderHarness::instance().database());
  filer.wrInt32(0);
  filer.wrSoftPointerId(PzDbObjectId());
  filer.wrInt32(0);
  filer.wrHardOwnershipId(extensionDictionary);
  return filer.bytes();
}

PzDbObjectId lineExtensionDictionary() {
  PzDbObjectId line = HostReaderHarness::instance().objectIdOf(classIndexOf(PzDbLine::desc()));
  return line.stub()->object->extensionDictionary();
}

// A find of dwg_stream_fuzz: its input, as the items the minimized input
// held, and the statuses the run must answer.
struct DwgFind {
  const char* name;
  std::vector<std::uint8_t> input;
  Statuses statuses;
};

TEST(DwgStreamFuzzFinds, ReadersAnswerTheirStatusAndLeaveTheDrawingAsItWas) {
  const DwgFind finds[] = {
      // An object outside any drawing read the extension dictionary of the
      // drawing's line; erasing it erased that dictionary and what it held.
      {"FreshObjectKeepsAnotherObjectsExtensionDictionaryWhenErased",
       pzfuzz::dwgInput(classIndexOf(PzDbTestObject::desc()), Residency::kFresh, PzDb::kFileFiler,
                        fileStreamNaming(lineExtensionDictionary())),
       {.read = Pzen::eFilerError}},
      // The direction was projected into the plane on every read, and the
      // projection of a projected direction moved its last bits: each copy
      // differed from its source.
      {"MTextDirectionOffItsPlaneCopiesUnchanged",
       pzfuzz::dwgInput(
           classIndexOf(PzDbMText::desc()), Residency::kFresh, PzDb::kCopyFiler,
           mtextCopyStream(PzGeVector3d(0.0, 0.6, 0.8), PzGeVector3d(0.995, 0.0979, 0.01))),
       {}},
      // The projection used the normal as filed, a unit vector only within
      // 1e-12, and left the direction out of the plane by as much; a
      // direction close to the normal kept the rounding of one projection.
      // Each copy projected again and differed from its source.
      {"MTextDirectionOnANearlyUnitNormalCopiesUnchanged",
       pzfuzz::dwgInput(classIndexOf(PzDbMText::desc()), Residency::kFresh, PzDb::kCopyFiler,
                        mtextCopyStream(PzGeVector3d(0.0, 0.6, 0.8) * (1.0 + 8e-13),
                                        PzGeVector3d(1.0, 0.6, 0.8))),
       {}},
      {"MTextDirectionCloseToItsNormalCopiesUnchanged",
       pzfuzz::dwgInput(classIndexOf(PzDbMText::desc()), Residency::kFresh, PzDb::kCopyFiler,
                        mtextCopyStream(PzGeVector3d(2.0, 3.0, 6.0) * (1.0 / 7.0),
                                        PzGeVector3d(4.0 + 7e-6, 6.0, 12.0) * (1.0 / 7.0))),
       {}},
      // A dictionary outside any drawing took an entry naming the
      // registered-application table before the stream broke; erasing the
      // dictionary erased the table, whose owner (none) matched the
      // dictionary's id (none).
      {"FreshDictionaryKeepsTheObjectsItNamesWhenErased",
       pzfuzz::dwgInput(classIndexOf(PzDbDictionary::desc()), Residency::kFresh, PzDb::kCopyFiler,
                        copyStream([](PzDbMemoryDwgFiler& filer) {
                          filer.wrBool(false);
                          filer.wrInt32(2);
                          filer.wrString(L"FUZZ_TEST");
                          filer.wrHardOwnershipId(
                              HostReaderHarness::instance().database().regAppTableId());
                          filer.wrString(L"FUZZ");
                        })),
       {.read = Pzen::eFilerError}},
      // The normal was made a unit vector again on every read, and for
      // some unit vectors that moves the last bit: each copy differed from
      // its source.
      {"FreshBlockReferenceNormalCopiesUnchanged",
       pzfuzz::dwgInput(classIndexOf(PzDbBlockReference::desc()), Residency::kFresh,
                        PzDb::kCopyFiler, copyStream([](PzDbMemoryDwgFiler& filer) {
                          filer.wrString(L"0");
                          filer.wrInt16(0);
                          filer.wrHardPointerId(PzDbObjectId());
                          filer.wrPoint3d(PzGePoint3d(10.0, 0.0, 0.0));
                          filer.wrDouble(1.0);
                          filer.wrDouble(2.0);
                          filer.wrDouble(1.0);
                          filer.wrDouble(0.25);
                          filer.wrVector3d(PzGeVector3d(2.0, 3.0, 5.0));
                        })),
       {}},
      // A block record outside any drawing took a line that no record
      // owns; erasing the record erased the line, whose owner (none)
      // matched the record's id (none).
      {"FreshBlockRecordKeepsTheEntitiesItNamesWhenErased",
       pzfuzz::dwgInput(classIndexOf(PzDbBlockTableRecord::desc()), Residency::kFresh,
                        PzDb::kIdFiler, idStream([](PzDbMemoryDwgFiler& filer) {
                          filer.wrString(L"NAMED");
                          filer.wrPoint3d(PzGePoint3d());
                          filer.wrInt32(1);
                          filer.wrHardOwnershipId(unownedObjectOf(PzDbLine::desc()));
                        })),
       {}},
      // The same for a block reference and an attribute no object owns.
      {"FreshBlockReferenceKeepsTheAttributesItNamesWhenErased",
       pzfuzz::dwgInput(classIndexOf(PzDbBlockReference::desc()), Residency::kFresh, PzDb::kIdFiler,
                        idStream([](PzDbMemoryDwgFiler& filer) {
                          filer.wrString(L"0");
                          filer.wrInt16(0);
                          filer.wrHardPointerId(PzDbObjectId());
                          filer.wrPoint3d(PzGePoint3d());
                          filer.wrDouble(1.0);
                          filer.wrDouble(1.0);
                          filer.wrDouble(1.0);
                          filer.wrDouble(0.0);
                          filer.wrVector3d(PzGeVector3d::kZAxis);
                          filer.wrInt32(1);
                          filer.wrHardOwnershipId(unownedObjectOf(PzDbAttribute::desc()));
                        })),
       {}},
      // An xrecord took an item of code -6296, which has no value kind, and
      // then wrote it as DXF that no reader takes.
      {"XrecordItemOfACodeWithoutAKindIsBrokenData",
       pzfuzz::dwgInput(classIndexOf(PzDbXrecord::desc()), Residency::kFresh, PzDb::kCopyFiler,
                        copyStream([](PzDbMemoryDwgFiler& filer) {
                          filer.wrInt32(1);
                          filer.wrInt16(-6296);
                        })),
       {.read = Pzen::eFilerError}},
  };
  HostReaderHarness& harness = HostReaderHarness::instance();
  CorpusFolder corpus("dwg_stream_fuzz");
  for (const DwgFind& find : finds) {
    SCOPED_TRACE(find.name);
    std::optional<Outcome> outcome = harness.runDwg(find.input);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(statusesOf(*outcome), find.statuses);
    EXPECT_THAT(outcome->broken, IsEmpty());
    corpus.write(std::string("find_") + find.name, find.input);
  }
}

// A find of dxf_text_fuzz: its minimized input and the statuses the run
// must answer.
struct DxfFind {
  const char* name;
  std::vector<std::uint8_t> input;
  Statuses statuses;
};

// The text a new drawing writes, with `extra` before the end of its
// entities.
std::string newDrawingTextWith(const std::string& extra) {
  PzDbDatabase db;
  std::string text;
  EXPECT_EQ(pzdbDxfDrawingText(&db, text), Pzen::eOk);
  const std::size_t entities = text.find("2\nENTITIES\n") + 11;
  text.insert(entities, extra);
  return text;
}

// A line of a new drawing's model space on `layer` (as its value line).
std::string modelSpaceLineOn(const std::string& layer) {
  PzDbDatabase db;
  PzSmartPtr<PzDbBlockTable> table = pzdbOpen<PzDbBlockTable>(db.blockTableId(), PzDb::kForRead);
  PzDbObjectId modelSpace;
  EXPECT_EQ(table->getIdAt(kPzDbModelSpace, modelSpace), Pzen::eOk);
  return "0\nLINE\n5\nF0\n330\n" + PzString::format(L"%llX", modelSpace.handle().value()).toUtf8() +
         "\n100\nAcDbEntity\n8\n" + layer + "\n100\nAcDbLine\n";
}

TEST(DxfTextFuzzFinds, ReadersAnswerTheirStatusAndLeaveTheDrawingAsItWas) {
  const DxfFind finds[] = {
      // The largest handle of a drawing was a sequence end after no
      // reference, which the writer does not write again: the text written
      // took its handle seed from it, the text read back from its own
      // largest handle, and the two texts differed. Handles now go on from
      // the text's seed.
      {"DrawingKeepsItsHandleSeed",
       pzfuzz::dxfInput(0, Residency::kFresh, DxfReader::kDrawing,
                        newDrawingTextWith("0\nSEQEND\n5\nFF\n330\n1\n100\nAcDbEntity\n")),
       {}},
      // A layer whose name the text filer writes with a caret escape: the
      // reader took the handle of its record under the escaped name, the
      // writer looked it up under the name itself and gave it a fresh
      // handle, so the text read back differed.
      {"DrawingKeepsTheHandleOfALayerWithAnEscapedName",
       pzfuzz::dxfInput(0, Residency::kFresh, DxfReader::kDrawing,
                        newDrawingTextWith(modelSpaceLineOn("A^ B^@"))),
       {}},
      // Xdata under an application without a name was taken by an object
      // outside any drawing, and dropped by the DWG reader: the copy lost it.
      {"XDataOfAnApplicationWithoutANameIsRefused",
       pzfuzz::dxfInput(classIndexOf(PzDbAttribute::desc()), Residency::kFresh,
                        DxfReader::kWholeObject,
                        "100\nAcDbEntity\n100\nAcDbText\n100\nAcDbAttribute\n2\nT\n"
                        "1001\n\n1070\n0\n"),
       {.read = Pzen::eInvalidInput}},
      // Group codes beyond 16 bits were taken, in xdata and in an xrecord,
      // and cut to 16 bits by the DWG filing of chains: the copy read items
      // of another kind.
      {"XDataGroupCodeBeyondSixteenBitsIsBadData",
       pzfuzz::dxfInput(classIndexOf(PzDbAlignedDimension::desc()), Residency::kFresh,
                        DxfReader::kWholeObject,
                        "100\nAcDbEntity\n100\nAcDbDimension\n100\nAcDbAlignedDimension\n"
                        "1001\nZ\n10027179\n\n"),
       {.read = Pzen::eBadDxfData}},
      {"XrecordGroupCodeBeyondSixteenBitsIsBadData",
       pzfuzz::dxfInput(classIndexOf(PzDbXrecord::desc()), Residency::kFresh, DxfReader::kFields,
                        "100\nAcDbXrecord\n65670\n\x01"),
       {.read = Pzen::eBadDxfData}},
      // An xrecord took an item of code 1400, which has no value kind, as
      // text that its DWG data does not file: the copy did not read back.
      {"XrecordItemOfACodeWithoutAKindIsBadData",
       pzfuzz::dxfInput(classIndexOf(PzDbXrecord::desc()), Residency::kFresh, DxfReader::kFields,
                        "100\nAcDbXrecord\n280\n1\n1400\ntext\n"),
       {.read = Pzen::eBadDxfData}},
  };
  HostReaderHarness& harness = HostReaderHarness::instance();
  CorpusFolder corpus("dxf_text_fuzz");
  for (const DxfFind& find : finds) {
    SCOPED_TRACE(find.name);
    std::optional<Outcome> outcome = harness.runDxf(find.input);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(statusesOf(*outcome), find.statuses);
    EXPECT_THAT(outcome->broken, IsEmpty());
    corpus.write(std::string("find_") + find.name, find.input);
  }
}

} // namespace
