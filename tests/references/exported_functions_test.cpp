// The exported plain functions, found by their names in the loaded module
// and called through those addresses as a host calls them, on the
// fixture's "DOOR" drawing.
#include "references/exported_functions.h"

#include "framework/block_element.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "parameters/visibility_parameter.h"
#include "pzdb/block_table.h"
#include "pzdb/dictionary.h"
#include "pzdb/services.h"
#include "references/representation_context.h"
#include "support/module/door_tools.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Resolves the library's plain functions by name at run time and drives them through those
// addresses, so the exported symbols themselves are under test. Set-up needs the base fixture to
// have loaded the library already; it then takes a second handle on it, looks up five addresses,
// and tear-down gives that handle back before the base tears down. The tests mostly edit a
// reference's width to give it stored data and a shown block of its own, call an exported
// function, and judge it by what the drawing then holds.
class ExportedFunctions : public DoorTools {
protected:
  void SetUp() override {
    DoorTools::SetUp();
    // RTLD_NOLOAD loads nothing: it answers a handle only when the library is already resident.
    // The addresses found through it therefore belong to the running copy and share its static
    // state. The handle still counts as a reference on the library and needs its own dlclose.
    library = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    // Taking the type from the header's declaration keeps the pointer in step with the signature,
    // which dlsym itself cannot check.
    getContext = found<decltype(&getRepresentationContext)>("getRepresentationContext");
    getDynEval = found<decltype(&qmdbGetDynEval)>("qmdbGetDynEval");
    copyReferenceData = found<decltype(&qmdbCopyFromBlkRefRec)>("qmdbCopyFromBlkRefRec");
    copyRecordEntities = found<decltype(&qmdbCopyFromBlkTabRec)>("qmdbCopyFromBlkTabRec");
    getParameterData = found<decltype(&qmdbGetDynParameterData)>("qmdbGetDynParameterData");
  }
  void TearDown() override {
    // Tear-down also runs after a fatal failure in set-up, when the handle may still be null.
    if (library)
      dlclose(library);
    DoorTools::TearDown();
  }
  // A missing symbol is a non-fatal failure, so set-up goes on and one run names every symbol that
  // is absent. F appears only in the return type, so callers have to spell it out.
  template <class F> F found(const char* name) {
    void* address = dlsym(library, name);
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<F>(address);
  }

  /// The id of the graph qmdbGetDynEval answers for the reference; null
  /// for none. The graph is closed again.
  PzDbObjectId dynEvalOf(const PzDbObjectId& referenceId) {
    // The temporary from open() lives to the end of this statement, so the reference stays held
    // for the whole call. The graph comes back as a raw, open pointer that this helper must close.
    PzDbEvalGraph* graph = getDynEval(open(referenceId).get(), PzDb::kForRead);
    if (!graph)
      return PzDbObjectId();
    // Read the id before close(); the pointer is not used after that.
    const PzDbObjectId id = graph->objectId();
    EXPECT_FALSE(graph->isWriteEnabled());
    (void)graph->close();
    return id;
  }
  /// The reference's instance-data dictionary.
  static PzSmartPtr<PzDbDictionary> dataOf(const PzDbObjectId& referenceId,
                                           PzDb::OpenMode mode = PzDb::kForRead) {
    PzSmartPtr<PzDbDictionary> cache = pzdyn::openAppDataCache(open(referenceId).get(), mode);
    return PzDbObjectUtilities::openDictionaryEntry<PzDbDictionary>(cache.get(),
                                                                    kEnhancedBlockDataKey, mode);
  }
  /// The reference's data entry of the door's parameter.
  PzSmartPtr<PzDbXrecord> parameterDataOf(const PzDbObjectId& referenceId,
                                          PzDb::OpenMode mode = PzDb::kForRead) {
    // Entries are keyed by the node id in decimal: a parameter with id 7 is stored under "7". Two
    // references of one definition thus share their keys.
    return PzDbObjectUtilities::openDictionaryEntry<PzDbXrecord>(
        dataOf(referenceId).get(), PzString::format(L"%u", door->parameterId), mode);
  }

  void* library = nullptr;
  decltype(&getRepresentationContext) getContext = nullptr;
  decltype(&qmdbGetDynEval) getDynEval = nullptr;
  decltype(&qmdbCopyFromBlkRefRec) copyReferenceData = nullptr;
  decltype(&qmdbCopyFromBlkTabRec) copyRecordEntities = nullptr;
  decltype(&qmdbGetDynParameterData) getParameterData = nullptr;
};

// Walks one reference through the states of its cache: a context without data, one with data, the
// cached one answered again, and a new one after clearing.
TEST_F(ExportedFunctions, RepresentationContextIsCachedUntilCleared) {
  PzSmartPtr<PzDbBlockReference> reference = open(first);
  // Without createData nothing is made for the reference.
  PzDbBlockRepresentationContext* bare = getContext(reference.get(), false, true);
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(bare->blockDataDictionaryId.isNull());
  EXPECT_TRUE(reference->extensionDictionary().isNull());
  // Whether this is `bare` filled in or another object is left open, so `bare` is not used from
  // here on.
  PzDbBlockRepresentationContext* context = getContext(reference.get(), true, true);
  ASSERT_NE(context, nullptr);
  EXPECT_FALSE(context->blockDataDictionaryId.isNull());
  // The flag is false again, yet the context holding data comes back: the flag asks for data to be
  // made, not for a context without it.
  EXPECT_EQ(getContext(reference.get(), false, true), context);
  EXPECT_EQ(reference->cachedRepresentationContext(), context);
  clearBlockRepresentationContext(reference.get());
  EXPECT_EQ(reference->cachedRepresentationContext(), nullptr);
  // The new pointer is compared with the cache only. Comparing it with the old one would prove
  // nothing, as a new object can land at the same address.
  context = getContext(reference.get(), false, true);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(reference->cachedRepresentationContext(), context);
  PzSmartPtr<PzDbBlockReference> plain = open(drawing->addReference(drawing->addBlock(L"PLAIN")));
  // The plain block has no dynamic definition, so even a request to create data answers null and,
  // as the next check shows, leaves no extension dictionary behind.
  EXPECT_EQ(getContext(plain.get(), true, true), nullptr);
  EXPECT_TRUE(plain->extensionDictionary().isNull());
  EXPECT_EQ(getContext(nullptr, true, true), nullptr);
}

TEST_F(ExportedFunctions, DynEvalAnswersTheGraphBehindTheShownBlock) {
  const PzDbObjectId graphId = drawing->graphOf(door->definitionId)->objectId();
  EXPECT_EQ(dynEvalOf(first), graphId);
  ASSERT_EQ(setWidth(first, 120.0), Pzen::eOk);
  // Guards the next check: the reference now shows a block other than the definition, so the graph
  // can only be found by going back from the shown block to its definition.
  ASSERT_NE(shownBlock(first), door->definitionId);
  EXPECT_EQ(dynEvalOf(first), graphId);
  PzDbEvalGraph* forWrite = getDynEval(open(first).get(), PzDb::kForWrite);
  ASSERT_NE(forWrite, nullptr);
  EXPECT_TRUE(forWrite->isWriteEnabled());
  (void)forWrite->close();
  EXPECT_TRUE(dynEvalOf(drawing->addReference(drawing->addBlock(L"PLAIN"))).isNull());
  EXPECT_EQ(getDynEval(nullptr, PzDb::kForRead), nullptr);
  // A tag naming an object without a graph answers none.
  drawing->tagRecord(shownBlock(first), open(second)->objectId().handle());
  EXPECT_TRUE(dynEvalOf(first).isNull());
}

TEST_F(ExportedFunctions, CopyFromReferenceTakesTheSourceDataWholeByKey) {
  ASSERT_EQ(setWidth(first, 120.0), Pzen::eOk);
  // Both references are edited so that each owns stored data and a shown block of its own;
  // otherwise the copy would have no entries to replace.
  ASSERT_EQ(setWidth(second, 60.0), Pzen::eOk);
  // A stale tail on the destination's entry goes with the copy.
  PzSmartPtr<PzResBuf> longer = parameterDataOf(second)->rbChain();
  // Makes the destination's chain one value longer than before. A copy that overwrote value by
  // value would leave this one at the end, and the length check below would catch it.
  longer->append(PzResBuf::newRb(1, L"stale"));
  ASSERT_EQ(parameterDataOf(second, PzDb::kForWrite)->setFromRbChain(longer.get()), Pzen::eOk);
  EXPECT_TRUE(copyReferenceData(first, second));
  PzSmartPtr<PzResBuf> source = parameterDataOf(first)->rbChain();
  PzSmartPtr<PzResBuf> copied = parameterDataOf(second)->rbChain();
  // Fatal on purpose: the loop below watches only the end of `a` and would run `b` past its end if
  // the lengths differed.
  ASSERT_EQ(copied->chainLength(), source->chainLength());
  for (const PzResBuf *a = source.get(), *b = copied.get(); a; a = a->nextRb(), b = b->nextRb())
    EXPECT_TRUE(a->isEqualTo(b));
  // The destination's properties read the copied data; its geometry follows
  // once the host copies the entities too.
  EXPECT_EQ(widthOf(second), 120.0);
  // The data already says 120 while the lines still stand where a width of 60 put them: the two
  // copies are separate steps, and the second one brings the geometry along.
  EXPECT_EQ(lineStartsX(shownBlock(second)), doorLinesAt(60.0));
  EXPECT_TRUE(copyRecordEntities(shownBlock(first), shownBlock(second)));
  EXPECT_EQ(lineStartsX(shownBlock(second)), doorLinesAt(120.0));
}

TEST_F(ExportedFunctions, CopyFromReferenceRefusesAndKeepsWhatItMayNotChange) {
  ASSERT_EQ(setWidth(first, 120.0), Pzen::eOk);
  // Both show the same block: nothing to copy.
  const PzDbObjectId twin = drawing->addReference(shownBlock(first));
  // Success here means there was nothing to do; the next check makes sure no storage was created
  // for the twin on the way.
  EXPECT_TRUE(copyReferenceData(first, twin));
  EXPECT_TRUE(open(twin)->extensionDictionary().isNull());
  // Another definition's node ids mean other nodes.
  const PzDbObjectId window = drawing->addReference(drawing->addDefinition(L"WINDOW"));
  EXPECT_FALSE(copyReferenceData(window, first));
  // The refused copy must leave the destination as it was, at the width of 120 set above.
  EXPECT_EQ(widthOf(first), 120.0);
  EXPECT_FALSE(copyReferenceData(PzDbObjectId(), first));
  EXPECT_FALSE(copyReferenceData(first, PzDbObjectId()));
  // A null id is answered with false, but an id of the wrong class, here a block record, throws.
  EXPECT_THROW((void)copyReferenceData(door->definitionId, first), PzError_NotThatKindOfClass);
  // A source without storage takes the destination's away, and only that.
  {
    // An entry of another application sits beside the module's storage in the extension
    // dictionary. The inner scope lets go of the dictionary, opened for write, before the copy
    // works on it.
    PzSmartPtr<PzDbDictionary> extension =
        pzdbSafeOpen<PzDbDictionary>(open(first)->extensionDictionary(), PzDb::kForWrite);
    ASSERT_EQ(extension->setAt(L"OTHER-APP", pzMakeCounted<PzDbXrecord>().get()), Pzen::eOk);
  }
  // `second` is never edited in this test, so it has no storage to give.
  EXPECT_TRUE(copyReferenceData(second, first));
  EXPECT_FALSE(hasRepresentationStorage(first));
  PzSmartPtr<PzDbDictionary> kept =
      pzdbOpen<PzDbDictionary>(open(first)->extensionDictionary(), PzDb::kForRead);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->has(L"OTHER-APP"));
}

TEST_F(ExportedFunctions, CopyFromRecordPairsEntitiesByPosition) {
  const PzDbObjectId plain = drawing->addBlock(L"PLAIN"); // one line
  // The door has more lines than the plain block: the copy runs out.
  EXPECT_FALSE(copyRecordEntities(door->definitionId, plain));
  // Still one line: entities of the source without a partner are not added to the destination.
  EXPECT_EQ(lineStartsX(plain), std::vector<double>{0.0});
  // The other way round the source runs out first, which counts as success. The answer tells
  // whether each source entity found a partner, not whether both blocks hold equally many.
  EXPECT_TRUE(copyRecordEntities(plain, door->definitionId));
  EXPECT_FALSE(copyRecordEntities(PzDbObjectId(), plain));
  EXPECT_FALSE(copyRecordEntities(plain, PzDbObjectId()));
  EXPECT_THROW((void)copyRecordEntities(first, plain), PzError_NotThatKindOfClass);
}

TEST_F(ExportedFunctions, ParameterDataFillsTheHostsMaps) {
  auto visibility = pzMakeCounted<PzDbBlockVisibilityParameter>();
  auto other = pzMakeCounted<PzDbBlockVisibilityParameter>();
  unsigned visibilityId = 0;
  unsigned otherId = 0;
  {
    // The scope ends the write access before the graph is opened for read to fetch the grip.
    PzSmartPtr<PzDbEvalGraph> graph = drawing->graphOf(door->definitionId, PzDb::kForWrite);
    visibilityId = PzDbEvalGraphShadow(graph.get()).addNode(visibility.get());
    otherId = PzDbEvalGraphShadow(graph.get()).addNode(other.get());
  }
  PzSmartPtr<PzDbBlockElement> grip(PzDbEvalGraphShadow(drawing->graphOf(door->definitionId).get())
                                        .getNode(door->endGripId, PzDb::kForRead));
  // The four values in front of the payload. A chain built on it has six values: these four and
  // the two the caller appends.
  auto header = [] {
    return pzdbBuildChain(
        {PzResBuf::newRb(1071, std::int32_t{1}), PzResBuf::newRb(1071, std::int32_t{2}),
         PzResBuf::newRb(70, std::int16_t{33}), PzResBuf::newRb(70, std::int16_t{1})});
  };
  auto stateChain = [&](double x, double y, const wchar_t* state) {
    PzSmartPtr<PzResBuf> chain = header();
    chain->append(PzResBuf::newRb(10, PzGePoint3d(x, y, 0)));
    chain->append(PzResBuf::newRb(1, state));
    return chain;
  };
  // Ends the chain with two 16-bit values; the cases below show when both count and when only the
  // last does.
  auto flagChain = [&](std::int16_t before, std::int16_t last) {
    PzSmartPtr<PzResBuf> chain = header();
    chain->append(PzResBuf::newRb(70, before));
    chain->append(PzResBuf::newRb(70, last));
    return chain;
  };

  PzDbDynPointMap points;
  PzDbDynNameMap names;
  PzDbDynFlagMap flags;
  PzDbDynFlagMap visibilities;
  bool isVisibility = false;
  // From here on this local hides the fixture's open() helper.
  PzSmartPtr<PzResBuf> open = stateChain(3, 4, L"Open");
  getParameterData(visibility.get(), &points, &names, &flags, &visibilities, isVisibility,
                   open.get());
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].x, 3.0);
  EXPECT_EQ(points[0].y, 4.0);
  EXPECT_EQ(points[0].unused0 + points[0].unused3 + points[0].unused6, 0.0);
  EXPECT_EQ(names[0], L"Open");
  EXPECT_TRUE(isVisibility);
  EXPECT_EQ(visibilities, (PzDbDynFlagMap{{visibilityId, 1}}));
  // Four header values plus point and name: the call read the chain without consuming it.
  EXPECT_EQ(open->chainLength(), 6);
  // A second visibility parameter leaves entries 0 and adds its node.
  PzSmartPtr<PzResBuf> closed = stateChain(7, 8, L"Closed");
  getParameterData(other.get(), &points, &names, &flags, &visibilities, isVisibility, closed.get());
  EXPECT_EQ(points[0].x, 3.0);
  EXPECT_EQ(names[0], L"Open");
  EXPECT_EQ(visibilities, (PzDbDynFlagMap{{visibilityId, 1}, {otherId, 1}}));
  // Another element's points fill nothing.
  PzDbDynPointMap untouched;
  bool unset = false;
  getParameterData(grip.get(), &untouched, &names, &flags, &visibilities, unset, open.get());
  EXPECT_TRUE(untouched.empty());
  EXPECT_FALSE(unset);

  struct Case {
    const char* name;
    std::int32_t entry;
    std::int16_t before;
    std::int16_t last;
    std::int32_t expected;
  };
  // An entry with 0x10 set adds both values, one without it takes the last alone; an odd result
  // sets 0x100. So 0x10 with 1 and 0 gives 1, odd, and becomes 0x110, while 1 and 1 give 2 and
  // change nothing. With 0x110 already there, setting the bit keeps 0x110, where adding would give
  // 0x210.
  const Case cases[] = {
      {"state bits: both values count, odd", 0x10, 1, 0, 0x110},
      {"no state bits: only the last counts, even", 0x01, 1, 0, 0x01},
      {"no state bits: the last is odd", 0x01, 0, 1, 0x101},
      {"the bit is set, never added twice", 0x110, 1, 0, 0x110},
      {"even sum", 0x10, 1, 1, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbDynFlagMap map{{door->endGripId, c.entry}};
    PzSmartPtr<PzResBuf> chain = flagChain(c.before, c.last);
    // Maps the host does not want may be null; only the flag map is filled here.
    getParameterData(grip.get(), nullptr, nullptr, &map, nullptr, unset, chain.get());
    EXPECT_EQ(map[door->endGripId], c.expected);
    // A node without an entry gets none.
    PzDbDynFlagMap empty;
    getParameterData(grip.get(), nullptr, nullptr, &empty, nullptr, unset, chain.get());
    EXPECT_TRUE(empty.empty());
  }
  // Without an element or without a chain the call does nothing, so the point map keeps its single
  // entry.
  getParameterData(nullptr, &points, &names, &flags, &visibilities, isVisibility, open.get());
  getParameterData(visibility.get(), &points, &names, &flags, &visibilities, isVisibility, nullptr);
  EXPECT_EQ(points.size(), 1u);
}

} // namespace
