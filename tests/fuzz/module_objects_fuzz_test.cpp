// The module reader fuzz target's seeds and finds. Every seed is what an
// object of the module harness's drawing writes or saves, read back as the
// target reads it; every find of the target is replayed here from its
// minimized input with the statuses its run must answer. Seeds and finds
// are written to $PZ_WRITE_CORPUS/module_objects_fuzz/ when that variable
// names a folder.
#include "framework/eval_graph.h"
#include "fuzz/module_harness.h"
#include "pzdb/dxf_drawing.h"
#include "references/class_registration.h"
#include "support/fuzz_fixtures.h"
#include "support/module/element_filing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using pzfuzz::CorpusFolder;
using pzfuzz::DxfReader;
using pzfuzz::EntryPoint;
using pzfuzz::ModuleReaderHarness;
using pzfuzz::Outcome;
using pzfuzz::Residency;
using pzfuzz::Statuses;
using pzfuzz::statusesOf;
using ::testing::IsEmpty;

constexpr const char* kTarget = "module_objects_fuzz";
// The items of the instance-data header every element's data starts with.
constexpr int kHeaderItems = 4;

// Runs a whole input of the target and expects `statuses` and no broken
// check.
void expectRun(const std::vector<std::uint8_t>& input, const Statuses& statuses) {
  std::optional<Outcome> outcome = ModuleReaderHarness::instance().run(input);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(statusesOf(*outcome), statuses);
  EXPECT_THAT(outcome->broken, IsEmpty());
}

// ---------------------------------------------------------------------------
// Seeds

TEST(ModuleReaderFuzzSeeds, TheTableHoldsEveryDatabaseClassOfTheRegistration) {
  ModuleReaderHarness& harness = ModuleReaderHarness::instance();
  int classes = 0;
  for (int i = 0; i < pzdyn::moduleClassCount(); ++i) {
    PzRxClass* cls = pzdyn::moduleClassAt(i);
    ASSERT_NE(cls, nullptr);
    SCOPED_TRACE(cls->name().toUtf8());
    const bool withData = cls->hasFactory() && cls->isDerivedFrom(PzDbObject::desc());
    EXPECT_EQ(harness.entryIndexOf(cls).has_value(), withData);
    classes += withData ? 1 : 0;
  }
  // The 51 database classes less the 10 abstract ones.
  EXPECT_EQ(classes, 41);
  for (const char* configured : {"dynamic_graph",
                                 "dynamic_linear_parameter",
                                 "dynamic_grip_expression",
                                 "dynamic_linear_grip",
                                 "dynamic_base_grip",
                                 "dynamic_move_action",
                                 "dynamic_point_parameter",
                                 "dynamic_xy_grip",
                                 "dynamic_proxy_node",
                                 "dynamic_polar_parameter",
                                 "dynamic_polar_grip",
                                 "dynamic_basepoint_parameter",
                                 "dynamic_user_parameter",
                                 "dynamic_properties_table",
                                 "dynamic_visibility_parameter",
                                 "dynamic_lookup_parameter",
                                 "dynamic_lookup_action",
                                 "dynamic_alignment_parameter",
                                 "dynamic_stretch_action",
                                 "dynamic_polar_stretch_action",
                                 "dynamic_scale_action",
                                 "dynamic_rotate_action",
                                 "dynamic_flip_parameter",
                                 "dynamic_flip_grip",
                                 "dynamic_flip_action",
                                 "dynamic_array_action",
                                 "dynamic_xy_parameter",
                                 "dynamic_rotation_grip",
                                 "dynamic_rotation_parameter",
                                 "dynamic_linear_constraint_parameter",
                                 "dynamic_horizontal_constraint_parameter",
                                 "dynamic_vertical_constraint_parameter",
                                 "dynamic_aligned_constraint_parameter",
                                 "dynamic_angular_constraint_parameter",
                                 "dynamic_diametric_constraint_parameter",
                                 "dynamic_radial_constraint_parameter"}) {
    SCOPED_TRACE(configured);
    EXPECT_TRUE(harness.entryIndexOf(std::string(configured)).has_value());
  }
}

// One way a seed is read: the end of its name, the residency and the
// reader byte.
struct SeedForm {
  std::string suffix;
  Residency residency;
  std::uint8_t reader;
};

// Runs and stores a seed of every entry in each form. `body(i, form)` gives
// the bytes after the header, nullopt when entry i has none; the run must
// answer `expected(i)` and break no check. Answers how many entries had
// seeds.
template <class Body, class Expected>
int seedEveryEntry(EntryPoint entryPoint, const std::vector<SeedForm>& forms, Body body,
                   Expected expected) {
  ModuleReaderHarness& harness = ModuleReaderHarness::instance();
  CorpusFolder corpus(kTarget);
  int seeded = 0;
  for (std::size_t i = 0; i < harness.entries().size(); ++i) {
    bool any = false;
    for (const SeedForm& form : forms) {
      std::optional<std::vector<std::uint8_t>> bytes = body(i, form);
      if (!bytes)
        continue;
      any = true;
      const std::string name = harness.entries()[i].name + form.suffix;
      SCOPED_TRACE(name);
      std::vector<std::uint8_t> input = pzfuzz::moduleInput(
          entryPoint, pzfuzz::readerInput(i, form.residency, form.reader, *bytes));
      expectRun(input, expected(i));
      corpus.write(name, input);
    }
    seeded += any ? 1 : 0;
  }
  return seeded;
}

Statuses allOk(std::size_t) {
  return {};
}

TEST(ModuleReaderFuzzSeeds, EveryEntryReadsTheStreamsItsDrawingObjectWrites) {
  // Fresh objects read what every kind of filer wrote; the drawing's own
  // object what the drawing-file and the undo filer wrote of it.
  const char* const filerNames[pzfuzz::kFilerTypeCount] = {
      "file", "copy",       "undo", "bag",   "id_xlate",
      "page", "deep_clone", "id",   "purge", "wblock_clone"};
  std::vector<SeedForm> forms;
  for (int type = 0; type < pzfuzz::kFilerTypeCount; ++type) {
    const auto reader = static_cast<std::uint8_t>(type);
    forms.push_back(
        {std::string("_dwg_") + filerNames[type] + "_fresh", Residency::kFresh, reader});
    if (type == PzDb::kFileFiler || type == PzDb::kUndoFiler)
      forms.push_back(
          {std::string("_dwg_") + filerNames[type] + "_in_drawing", Residency::kInDrawing, reader});
  }
  ModuleReaderHarness& harness = ModuleReaderHarness::instance();
  const int seeded = seedEveryEntry(
      EntryPoint::kDwg, forms,
      [&](std::size_t i, const SeedForm& form) -> std::optional<std::vector<std::uint8_t>> {
        return harness.dwgStreamOf(i, static_cast<PzDb::FilerType>(form.reader));
      },
      allOk);
  EXPECT_EQ(seeded, static_cast<int>(harness.entries().size()));
}

// The harness's drawing, with an object of every module class and a
// dynamic block definition, saved as a whole DXF drawing and read as the
// target reads a drawing.
TEST(ModuleReaderFuzzSeeds, TheHarnessDrawingReadsAsAWholeDrawing) {
  ModuleReaderHarness& harness = ModuleReaderHarness::instance();
  std::string text;
  ASSERT_EQ(pzdbDxfDrawingText(&harness.database(), text), Pzen::eOk);
  const std::vector<std::uint8_t> input = pzfuzz::moduleInput(
      EntryPoint::kDxf, pzfuzz::dxfInput(0, Residency::kFresh, DxfReader::kDrawing, text));
  expectRun(input, {});
  CorpusFolder(kTarget).write("drawing_dxf", input);
}

TEST(ModuleReaderFuzzSeeds, EveryEntryReadsTheTextsItsDrawingObjectWrites) {
  const std::vector<SeedForm> forms = {
      {"_dxf_fields_in_drawing", Residency::kInDrawing,
       static_cast<std::uint8_t>(DxfReader::kFields)},
      {"_dxf_object_fresh", Residency::kFresh, static_cast<std::uint8_t>(DxfReader::kWholeObject)},
  };
  ModuleReaderHarness& harness = ModuleReaderHarness::instance();
  const int seeded = seedEveryEntry(
      EntryPoint::kDxf, forms,
      [&](std::size_t i, const SeedForm& form) -> std::optional<std::vector<std::uint8_t>> {
        const std::string text = harness.dxfTextOf(i, static_cast<DxfReader>(form.reader));
        return std::vector<std::uint8_t>(text.begin(), text.end());
      },
      allOk);
  EXPECT_EQ(seeded, static_cast<int>(harness.entries().size()));
}

TEST(ModuleReaderFuzzSeeds, EveryElementTakesTheInstanceDataItsDrawingObjectSaves) {
  // The reader byte's lowest bit: keep the definition values.
  const std::vector<SeedForm> forms = {
      {"_instance_data_in_drawing", Residency::kInDrawing, 0},
      {"_instance_data_kept_fresh", Residency::kFresh, 1},
  };
  ModuleReaderHarness& harness = ModuleReaderHarness::instance();
  const int seeded = seedEveryEntry(
      EntryPoint::kInstanceData, forms,
      [&](std::size_t i, const SeedForm&) -> std::optional<std::vector<std::uint8_t>> {
        PzSmartPtr<PzResBuf> saved = harness.instanceDataOf(i);
        if (!saved)
          return std::nullopt;
        return pzfuzz::instanceDataStream(saved.get());
      },
      // An element takes what it saves, unless that is the bare header,
      // which the element base refuses.
      [&](std::size_t i) {
        return Statuses{.taken = harness.instanceDataOf(i)->chainLength() > kHeaderItems};
      });
  // The 36 element classes, and the 33 configured elements of the graph.
  EXPECT_EQ(seeded, 36 + 33);
}

// ---------------------------------------------------------------------------
// Finds

std::size_t entryNamed(const char* name) {
  return ModuleReaderHarness::instance().entryIndexOf(std::string(name)).value();
}

// An input of the DWG entry point: a fresh object of the entry `entry`
// reads `write`'s items through a filer of `type` of the harness's drawing.
template <class Write>
std::vector<std::uint8_t> freshDwgInput(const char* entry, PzDb::FilerType type, Write write) {
  PzDbMemoryDwgFiler filer(type, &ModuleReaderHarness::instance().database());
  write(filer);
  return pzfuzz::moduleInput(
      EntryPoint::kDwg,
      pzfuzz::dwgInput(entryNamed(entry), Residency::kFresh, type, filer.bytes()));
}

// A graph's copy data: no extended data, nodes 1 and 2 and one edge 1>2
// of `flags` and `count` whose partner is edge `partner`.
auto oneEdgeGraph(std::int32_t flags, std::int32_t count, std::int32_t partner) {
  return [=](PzDbMemoryDwgFiler& filer) {
    filer.wrInt32(0);
    filer.wrInt32(2);
    filer.wrInt32(2);
    filer.wrInt32(2);
    for (std::int32_t index : {0, 1}) {
      filer.wrInt32(index);
      filer.wrInt32(32);
      filer.wrInt32(index + 1);
      filer.wrHardOwnershipId(PzDbObjectId());
      const std::int32_t incoming = index == 1 ? 0 : -1;
      const std::int32_t outgoing = index == 0 ? 0 : -1;
      for (std::int32_t end : {incoming, incoming, outgoing, outgoing})
        filer.wrInt32(end);
      filer.wrBool(false);
    }
    filer.wrInt32(1);
    filer.wrInt32(0);
    for (std::int32_t field : {flags, count, 0, 1, -1, -1, -1, -1, partner})
      filer.wrInt32(field);
  };
}

// An expression's copy data: no extended data, the format marker, the
// version pair, a value type code `code` without a value, node id 0.
auto expressionOfCode(std::int16_t code) {
  return [=](PzDbMemoryDwgFiler& filer) {
    filer.wrInt32(0);
    filer.wrInt32(-1);
    filer.wrInt32(33);
    filer.wrInt32(1);
    filer.wrInt16(code);
    filer.wrInt32(0);
  };
}

// An input of the instance-data entry point: a fresh element of the entry
// `entry` takes the instance data `chain`.
std::vector<std::uint8_t> freshInstanceDataInput(const char* entry, const PzResBuf* chain) {
  return pzfuzz::moduleInput(EntryPoint::kInstanceData,
                             pzfuzz::readerInput(entryNamed(entry), Residency::kFresh, 0,
                                                 pzfuzz::instanceDataStream(chain)));
}

// A find of the target: its input, built from the items the minimized
// input held, and the statuses its run must answer.
struct Find {
  const char* name;
  std::vector<std::uint8_t> input;
  Statuses statuses;
};

TEST(ModuleObjectsFuzzFinds, RunsAnswerTheirStatusAndLeaveTheDrawingAsItWas) {
  const Find finds[] = {
      // The host part took an extended-data item of code -19, which the
      // object then wrote as DXF that no reader takes.
      {"XDataItemOfANonXDataCodeIsBrokenData",
       freshDwgInput("block_representation_data", PzDb::kIdXlateFiler,
                     [](PzDbMemoryDwgFiler& filer) {
                       filer.wrInt32(1);
                       filer.wrString(L"FUZZ");
                       filer.wrInt32(1);
                       filer.wrInt16(-19);
                     }),
       {.read = Pzen::eFilerError}},
      // Graphs took edges that break their own invariants: no count, a
      // negative count, a half of a pair without its partner.
      {"GraphEdgeOfCountZeroIsRefused",
       freshDwgInput("eval_graph", PzDb::kCopyFiler, oneEdgeGraph(0, 0, -1)),
       {.read = Pzen::eFilerError}},
      {"GraphEdgeOfANegativeCountIsRefused",
       freshDwgInput("eval_graph", PzDb::kCopyFiler, oneEdgeGraph(0, -520093695, -1)),
       {.read = Pzen::eFilerError}},
      {"GraphHalfOfAPairWithoutItsPartnerIsRefused",
       freshDwgInput("eval_graph", PzDb::kCopyFiler,
                     oneEdgeGraph(PzDbEvalGraphEdge::kEdgeBidirectional, 1, -1)),
       {.read = Pzen::eFilerError}},
      // Expression values of kinds the filed table does not map: an empty
      // handle kind filed the next time as another kind, an unknown code
      // written as DXF that no reader takes. Both read as empty values.
      {"ExpressionValueOfAnEmptyHandleKindReadsAsEmpty",
       freshDwgInput("dynamic_block_proxy_node", PzDb::kCopyFiler, expressionOfCode(5)),
       {}},
      {"ExpressionValueOfAnUnknownCodeReadsAsEmpty",
       freshDwgInput("dynamic_block_proxy_node", PzDb::kCopyFiler, expressionOfCode(-14095)),
       {}},
      // A purge preventer outside any extension dictionary wrote DXF that a
      // fresh one refused for want of an owner to take its definition from.
      {"PurgePreventerWithoutAnOwnerReadsItsOwnDxf",
       freshDwgInput("dynamic_block_purge_preventer", PzDb::kPurgeFiler,
                     [](PzDbMemoryDwgFiler& filer) { filer.wrInt32(0); }),
       {}},
      // A two-point parameter took a normal that is no number and saved it
      // with the other sign, so a fresh parameter saved other data.
      {"TwoPointNormalThatIsNoNumberSavesAsItWasStored",
       freshInstanceDataInput(
           "block_linear_parameter",
           pzdbBuildChain({instanceDataHeader(L"AcDbBlockLinearParameter"),
                           PzResBuf::newRb(10, PzGePoint3d(0.0, 0.0, 0.0)),
                           PzResBuf::newRb(10, PzGePoint3d(4.0, 0.0, 0.0)),
                           PzResBuf::newRb(10, PzGePoint3d(-std::nan(""), 0.0, -1.0))})
               .get()),
       {.taken = true}},
  };
  CorpusFolder corpus(kTarget);
  for (const Find& find : finds) {
    SCOPED_TRACE(find.name);
    expectRun(find.input, find.statuses);
    corpus.write(std::string("find_") + find.name, find.input);
  }
}

} // namespace
