// The reference storage fuzz target's seeds and finds. Seeds are what the
// world's elements save and histories the context stores, read back as
// the target reads them; every find of the target is replayed here from
// its minimized input with the answers its run must give. Seeds and finds
// are written to $PZ_WRITE_CORPUS/reference_storage_fuzz/ when that
// variable names a folder.
#include "framework/block_element.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "fuzz/reference_storage_harness.h"
#include "references/instance_storage.h"
#include "support/fuzz_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using pzfuzz::CorpusFolder;
using pzfuzz::StorageOutcome;
using pzfuzz::StorageReader;
using pzfuzz::StorageWorld;
using ::testing::IsEmpty;

constexpr const char* kTarget = "reference_storage_fuzz";

// The answers of a run, compared whole.
struct Answers {
  Pzen::ErrorStatus read = Pzen::eOk;
  Pzen::ErrorStatus stored = Pzen::eOk;
  Pzen::ErrorStatus thrown = Pzen::eOk;
  bool taken = false;
  friend bool operator==(const Answers&, const Answers&) = default;
  friend void PrintTo(const Answers& a, std::ostream* os) {
    *os << "{read " << a.read << ", stored " << a.stored << ", thrown " << a.thrown << ", taken "
        << a.taken << "}";
  }
};

// A seed or find: its name, its input and the answers its run must give.
struct StorageRun {
  std::string name;
  std::vector<std::uint8_t> input;
  Answers answers;
};

// Runs every input, expects its answers and no broken check, and stores it.
void expectRuns(const std::vector<StorageRun>& runs) {
  CorpusFolder corpus(kTarget);
  for (const StorageRun& run : runs) {
    SCOPED_TRACE(run.name);
    std::optional<StorageOutcome> outcome = pzfuzz::runStorageInput(run.input);
    ASSERT_TRUE(outcome);
    EXPECT_EQ((Answers{outcome->read, outcome->stored, outcome->thrown, outcome->taken}),
              run.answers);
    EXPECT_THAT(outcome->broken, IsEmpty());
    corpus.write(run.name, run.input);
  }
}

std::string keyOf(unsigned nodeId) {
  return std::to_string(nodeId);
}

// The nodes of the world's graph, by name.
std::vector<std::pair<std::string, unsigned>> nodesOf(const StorageWorld& world) {
  return {{"distance", world.distanceId},  {"end_grip", world.endGripId},
          {"base_grip", world.baseGripId}, {"move", world.moveId},
          {"position", world.positionId},  {"xy_grip", world.xyGripId}};
}

PzSmartPtr<PzResBuf> savedBy(StorageWorld& world, unsigned nodeId) {
  PzSmartPtr<PzDbEvalExpr> node =
      PzDbEvalGraphShadow(world.context()->workingGraph()).getNode(nodeId, PzDb::kForRead);
  return PzDbBlockElement::cast(node.get())->saveInstanceData();
}

// The instance data header's item count: an element with no data of its
// own saves just it, which no element takes.
constexpr int kHeaderItems = 4;

TEST(ReferenceStorageFuzzSeeds, EveryElementTakesTheInstanceDataItSavesUnderItsKey) {
  pzfuzz::registerStorageClasses();
  StorageWorld world;
  std::vector<StorageRun> runs;
  const std::pair<const char*, std::uint8_t> forms[] = {
      {"current", 0},
      {"current_kept", pzfuzz::kKeepDefinitionValues},
      {"snapshot", pzfuzz::kFromSnapshot},
  };
  for (const auto& [name, nodeId] : nodesOf(world)) {
    PzSmartPtr<PzResBuf> saved = savedBy(world, nodeId);
    const bool taken = saved->chainLength() > kHeaderItems;
    for (const auto& [form, flags] : forms)
      runs.push_back({"instance_data_" + name + "_" + form,
                      pzfuzz::storageInput(StorageReader::kInstanceData, flags, keyOf(nodeId),
                                           world.chainStream(saved.get())),
                      {.taken = taken}});
  }
  // Keys that name no node, and data of another class under a node's key.
  PzSmartPtr<PzResBuf> distance = savedBy(world, world.distanceId);
  for (const char* key : {"12abc", "0", "-1", "99", " 1"})
    runs.push_back({std::string("instance_data_key_") + key,
                    pzfuzz::storageInput(StorageReader::kInstanceData, 0, key,
                                         world.chainStream(distance.get())),
                    {}});
  runs.push_back({"instance_data_of_another_class",
                  pzfuzz::storageInput(StorageReader::kInstanceData, 0, keyOf(world.xyGripId),
                                       world.chainStream(distance.get())),
                  {}});
  expectRuns(runs);
}

// Histories as the context stores them: drags merged, properties with
// further items, groups the replay passes over.
std::vector<std::pair<std::string, PzSmartPtr<PzResBuf>>> storedHistories(StorageWorld& world) {
  auto add = [&](PzSmartPtr<PzResBuf> chain, std::size_t entry) {
    const pzfuzz::MergeEntry& e = pzfuzz::mergeEntries()[entry];
    return pzdyn::historyWithEntry(chain.get(), e.entryName, e.value.get(), world.*e.node);
  };
  PzSmartPtr<PzResBuf> drags = add(add(add(nullptr, 0), 0), 1);
  PzSmartPtr<PzResBuf> properties = add(add(add(nullptr, 2), 3), 0);
  PzSmartPtr<PzResBuf> grouped =
      add(pzdbBuildChain({PzResBuf::newRb(1070, std::int16_t{pzdyn::kHistoryVersion}),
                          PzResBuf::newRb(1070, std::int16_t{-1}),
                          PzResBuf::newRb(1071, std::int32_t(world.endGripId)),
                          PzResBuf::newRb(300, pzdyn::kGripLocationEntry),
                          PzResBuf::newRb(10, PzGePoint3d(9.0, 9.0, 0.0)),
                          PzResBuf::newRb(1070, std::int16_t{-2})}),
          2);
  return {{"drags", drags}, {"properties", properties}, {"grouped", grouped}};
}

TEST(ReferenceStorageFuzzSeeds, StoredHistoriesReplayAndTakeEveryMergeEntry) {
  pzfuzz::registerStorageClasses();
  StorageWorld world;
  std::vector<StorageRun> runs;
  for (const auto& [name, chain] : storedHistories(world)) {
    const std::vector<std::uint8_t> stream = world.chainStream(chain.get());
    runs.push_back({"replay_" + name,
                    pzfuzz::storageInput(StorageReader::kReplay, 0, "", stream),
                    {.taken = true}});
    for (std::size_t i = 0; i < pzfuzz::mergeEntries().size(); ++i)
      runs.push_back({"merge_" + name + "_" + pzfuzz::mergeEntries()[i].name,
                      pzfuzz::storageInput(StorageReader::kHistoryMerge,
                                           static_cast<std::uint8_t>(i * pzfuzz::kMergeEntryShift),
                                           "", stream),
                      {.taken = true}});
  }
  expectRuns(runs);
}

TEST(ReferenceStorageFuzzSeeds, UndoRecordsOfTheContextAreReadBack) {
  pzfuzz::registerStorageClasses();
  StorageWorld world;
  PzDbBlockRepresentationContext* context = world.context();
  const PzDbObjectId reference = context->blockReferenceId;
  const PzDbObjectId definition = context->dynamicBlockId;
  const PzDbObjectId copy = context->anonymousBlockId;
  const PzDbObjectId data = context->blockDataDictionaryId;
  auto undo = [&](const char* name, std::int16_t version, const PzDbObjectId& dynamic,
                  const PzDbObjectId& anonymous, const Answers& answers) {
    return StorageRun{
        std::string("undo_") + name,
        pzfuzz::storageInput(StorageReader::kUndoRecord, 0, "",
                             world.undoStream(version, reference, dynamic, anonymous, data)),
        answers};
  };
  expectRuns({
      // The record the context writes: taken, the working graph released.
      undo("own_record", 1, definition, copy, {.taken = true}),
      // The reference showing its definition again.
      undo("definition_shown", 1, definition, PzDbObjectId(), {.taken = true}),
      // A record of another version is passed over.
      undo("other_version", 2, definition, copy, {}),
  });
}

} // namespace
