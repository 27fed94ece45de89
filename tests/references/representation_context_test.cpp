// The representation context on real drawings: its cache on the
// reference, the storage tree, the anonymous copies and their entity tags,
// the history merge, the undo record, the commit's base-point shift, the
// attribute sync and the history replay.
#include "references/representation_context.h"

#include "framework/block_element.h"
#include "framework/rx_members.h"
#include "parameters/base_point_parameter.h"
#include "parameters/grips.h"
#include "pzdb/attribute.h"
#include "pzdb/curves.h"
#include "pzdb/database.h"
#include "pzdb/services.h"
#include "references/anonymous_block.h"
#include "references/dyn_block_reference.h"
#include "references/instance_storage.h"
#include "references/representation_commit.h"
#include "support/made_by_factory.h"
#include "support/module/dynamic_block_drawing.h"
#include "support/module/loaded_module.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using pzdyn::getRepETagIndex;

// An element that keeps instance data: the base part's header.
class KeptDataImpl : public PzDbBlockElementImpl {
public:
  // Answering true makes the commit write an entry for this element under its node id, which is
  // what the commit test further down looks for.
  bool hasInstanceData() const override { return true; }
};

// A concrete element with no behaviour of its own, so that a node with instance data can be put
// into a graph without the properties or geometry of a real parameter getting in the way.
class PzDbKeptDataElement : public PzDbBlockElement {
  PZDYN_DECLARE_MEMBERS(PzDbKeptDataElement)
public:
  PzDbKeptDataElement() : PzDbBlockElement(new KeptDataImpl) {}
};

// The class names PzDbBlockElement as its parent, so the parent must be registered first. That
// fixes the order in the suite's set-up and tear-down.
PZDYN_DEFINE_MEMBERS(PzDbKeptDataElement, L"AcDbKeptDataElement", &PzDbBlockElement::desc, nullptr,
                     25, 55, pzdyn::ClassKind::kConcrete, L"KEPTDATAELEMENT",
                     &pzdyn::pseudoConstructor<PzDbKeptDataElement>)

// A dynamic block "DOOR" of two lines and one attribute definition "W",
// referenced once in model space with its attribute.
class RepresentationContext : public RegisteredModuleClasses {
protected:
  // The module's classes come first, since the test element derives from one of them; the
  // tear-down takes them away in the reverse order.
  static void SetUpTestSuite() {
    RegisteredModuleClasses::SetUpTestSuite();
    PzDbKeptDataElement::rxInit();
  }
  static void TearDownTestSuite() {
    PzDbKeptDataElement::rxUninit();
    RegisteredModuleClasses::TearDownTestSuite();
  }
  void SetUp() override {
    definition = addDoorDefinition(L"DOOR");
    reference = addReferenceWithAttribute(definition);
  }

  // A definition `name` of a line and the attribute definition "W".
  PzDbObjectId addDoorDefinition(const PzString& name) {
    // The record addDefinition returns already holds one entity. The line and the attribute
    // definition appended here bring it to three, the number that the tag lists {1, 2, 3} in the
    // tests rest on, with the attribute definition as the last in record order.
    PzDbObjectId id = drawing.addDefinition(name);
    PzSmartPtr<PzDbBlockTableRecord> record =
        pzdbSafeOpen<PzDbBlockTableRecord>(id, PzDb::kForWrite);
    PzSmartPtr<PzDbLine> line = pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(0, 5, 0));
    EXPECT_EQ(record->appendPzDbEntity(line.get()), Pzen::eOk);
    PzSmartPtr<PzDbAttributeDefinition> width = pzMakeCounted<PzDbAttributeDefinition>();
    EXPECT_EQ(width->setTag(L"W"), Pzen::eOk);
    EXPECT_EQ(record->appendPzDbEntity(width.get()), Pzen::eOk);
    return id;
  }

  // The ids of the entities `made` pairs with the definition's `ids`.
  static std::vector<PzDbObjectId> pairedIdsOf(PzDbBlockRepresentationContext* made,
                                               const PzArray<PzDbObjectId>& ids) {
    // The paired entities are open only while this array lives. Returning their ids lets the tests
    // change or erase those entities afterwards.
    PzArray<PzSmartPtr<PzDbEntity>> paired;
    EXPECT_TRUE(made->getRepresentationEntities(ids, paired, false));
    std::vector<PzDbObjectId> pairedIds;
    for (const PzSmartPtr<PzDbEntity>& entity : paired)
      pairedIds.push_back(entity->objectId());
    return pairedIds;
  }

  // The reference is put into the drawing before the attribute is appended, and the attribute gets
  // the same tag "W" as the definition's, which is what pairs the two.
  PzDbObjectId addReferenceWithAttribute(const PzDbObjectId& recordId) {
    PzDbObjectId id = drawing.addReference(recordId);
    PzSmartPtr<PzDbBlockReference> opened = pzdbSafeOpen<PzDbBlockReference>(id, PzDb::kForWrite);
    PzSmartPtr<PzDbAttribute> attribute = pzMakeCounted<PzDbAttribute>();
    EXPECT_EQ(attribute->setTag(L"W"), Pzen::eOk);
    EXPECT_EQ(opened->appendAttribute(attribute.get()), Pzen::eOk);
    return id;
  }

  PzSmartPtr<PzDbBlockReference> openReference(PzDb::OpenMode mode = PzDb::kForRead) const {
    return pzdbSafeOpen<PzDbBlockReference>(reference, mode);
  }

  // The pointer is borrowed: the count is held by the reference's slot, so clearing the slot ends
  // the context and a pointer kept from before must not be used again. Calls in between answer the
  // same context.
  PzDbBlockRepresentationContext* context() {
    return pzdyn::representationContextFor(openReference().get());
  }

  // The context with its storage tree made.
  PzDbBlockRepresentationContext* contextWithStorage() {
    PzDbBlockRepresentationContext* made = context();
    // Making a context does not write to the drawing; this step does, and it fills
    // blockDataDictionaryId. Tests that edit, commit or store history need it first.
    made->ensureRepresentationDictionaries(openReference().get(), true);
    return made;
  }

  // The node has to be an object of the database before the graph takes it in. The graph is closed
  // again on return, and the id it assigned is the caller's only handle on the node.
  unsigned addNode(const PzSmartPtr<PzDbEvalExpr>& node) {
    PzSmartPtr<PzDbEvalGraph> graph = drawing.graphOf(definition, PzDb::kForWrite);
    EXPECT_EQ(drawing.database().addPzDbObject(node.get()), Pzen::eOk);
    unsigned nodeId = 0;
    EXPECT_EQ(graph->addNode(node.get(), nodeId), Pzen::eOk);
    return nodeId;
  }

  // Gives the ids in record order and passes over erased entities, so the positions in the list
  // correspond between a definition and its fresh copy.
  static std::vector<PzDbObjectId> entityIdsOf(const PzDbObjectId& recordId) {
    std::vector<PzDbObjectId> ids;
    PzSmartPtr<PzDbBlockTableRecord> record =
        pzdbSafeOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead);
    for (auto it = record->newIterator(); !it->done(); it->step())
      ids.push_back(it->objectId());
    return ids;
  }

  // One index for each entity in record order; an entity without a readable tag appears as -1 and
  // does not shorten the list.
  static std::vector<std::int32_t> tagsOf(const PzDbObjectId& recordId) {
    std::vector<std::int32_t> tags;
    for (const PzDbObjectId& id : entityIdsOf(recordId))
      tags.push_back(getRepETagIndex(pzdbSafeOpen<PzDbObject>(id, PzDb::kForRead).get()));
    return tags;
  }

  // An erased object does not open here and comes back as null, so only live objects are counted.
  int liveObjectsOf(const PzRxClass* cls) {
    int count = 0;
    for (const PzDbObjectId& id : drawing.database().allObjectIds())
      if (PzSmartPtr<PzDbObject> object = pzdbOpen<PzDbObject>(id, PzDb::kForRead))
        count += object->isKindOf(cls) ? 1 : 0;
    return count;
  }

  DynamicBlockDrawing drawing;
  // The table tests point definition and reference at a new block for each row. The helpers above
  // read these two members on every call, so they follow without further changes.
  PzDbObjectId definition;
  PzDbObjectId reference;
};

TEST_F(RepresentationContext, IsCachedInTheSlotReusedAndReleasedWithItsLastCount) {
  PzDbBlockRepresentationContext* made = contextWithStorage();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(openReference()->cachedRepresentationContext(), made);
  // The single count belongs to the slot. The second lookup below must find the cached object and
  // leave the count at 1, since an extra count would keep the context alive after the slot is
  // cleared.
  EXPECT_EQ(made->numRefs(), 1);
  EXPECT_NE(made->workingGraph(), nullptr);
  EXPECT_EQ(made->dynamicBlockId, definition);
  EXPECT_EQ(made->blockReferenceId, reference);
  // The shown block is still the definition itself; an id appears here only with the first
  // anonymous copy.
  EXPECT_TRUE(made->anonymousBlockId.isNull());
  EXPECT_EQ(context(), made);
  EXPECT_EQ(made->numRefs(), 1);
  clearBlockRepresentationContext(openReference().get());
  EXPECT_EQ(openReference()->cachedRepresentationContext(), nullptr);
}

TEST_F(RepresentationContext, IsStaleOnceTheReferenceLosesItsRepresentationEntry) {
  PzDbBlockRepresentationContext* made = contextWithStorage();
  {
    PzSmartPtr<PzDbDictionary> extension =
        pzdbSafeOpen<PzDbDictionary>(openReference()->extensionDictionary(), PzDb::kForWrite);
    PzDbObjectId removed;
    ASSERT_EQ(extension->remove(kBlockRepresentationKey, removed), Pzen::eOk);
    // Removing the entry only detaches the dictionary from its owner, so the dictionary is erased
    // as well and the reference has lost its representation completely.
    ASSERT_EQ(pzdbSafeOpen<PzDbObject>(removed, PzDb::kForWrite)->erase(), Pzen::eOk);
  }
  // The order of these checks matters. The first lookup does not verify the entry and still finds
  // the context; the second verifies it, answers null and empties the slot, so the first could not
  // succeed after it.
  EXPECT_EQ(pzdyn::getCachedRepresentationContext(openReference().get(), false), made);
  EXPECT_EQ(pzdyn::getCachedRepresentationContext(openReference().get(), true), nullptr);
  EXPECT_EQ(openReference()->cachedRepresentationContext(), nullptr);
}

TEST_F(RepresentationContext, StorageTreeIsMadeOnDemandWithHardOwners) {
  PzDbBlockRepresentationContext* made = context();
  // Having a context must not change the drawing: no extension dictionary exists and no data
  // dictionary is known until the storage is asked for explicitly.
  EXPECT_TRUE(openReference()->extensionDictionary().isNull());
  EXPECT_TRUE(made->blockDataDictionaryId.isNull());
  made->ensureRepresentationDictionaries(openReference().get(), true);

  PzSmartPtr<PzDbDictionary> extension =
      pzdbSafeOpen<PzDbDictionary>(openReference()->extensionDictionary(), PzDb::kForRead);
  PzSmartPtr<PzDbDictionary> representation =
      pzdbSafeOpen<PzDbDictionary>(extension->getAt(kBlockRepresentationKey), PzDb::kForRead);
  PzSmartPtr<PzDbDictionary> cache =
      pzdbSafeOpen<PzDbDictionary>(representation->getAt(kAppDataCacheKey), PzDb::kForRead);
  PzSmartPtr<PzDbDictionary> data =
      pzdbSafeOpen<PzDbDictionary>(cache->getAt(kEnhancedBlockDataKey), PzDb::kForRead);
  // Each dictionary owns its elements hard, from the representation through the cache to the data,
  // and the owner ids checked below form the same unbroken chain up to the extension dictionary.
  for (const PzDbDictionary* dictionary : {representation.get(), cache.get(), data.get()})
    EXPECT_TRUE(dictionary->isTreatElementsAsHard());
  EXPECT_EQ(representation->ownerId(), extension->objectId());
  EXPECT_EQ(cache->ownerId(), representation->objectId());
  EXPECT_EQ(data->ownerId(), cache->objectId());
  EXPECT_EQ(made->blockDataDictionaryId, data->objectId());
  // The representation data records which definition the reference came from. This link is needed
  // later, when the reference shows an anonymous copy and no longer names the definition itself.
  PzSmartPtr<PzDbBlockRepresentationData> repData = pzdbSafeOpen<PzDbBlockRepresentationData>(
      representation->getAt(kRepresentationDataKey), PzDb::kForRead);
  EXPECT_EQ(implOf<PzDbBlockRepresentationDataImpl>(repData.get())->dynamicBlockId, definition);
  // The tree is made without the snapshot dictionary, which comes only with the first call of
  // addHDataRecord.
  EXPECT_TRUE(made->getHDataDictionaryId().isNull());
}

// No edit has been made, so the shown block is the definition and its own attribute definition
// must lead to the attribute of the reference.
TEST_F(RepresentationContext, PairsTheAttributeDefinitionOfTheShownBlock) {
  PzDbBlockRepresentationContext* made = context();
  PzSmartPtr<PzDbBlockTableRecord> record =
      pzdbSafeOpen<PzDbBlockTableRecord>(definition, PzDb::kForRead);
  for (auto it = record->newIterator(); !it->done(); it->step())
    if (PzSmartPtr<PzDbAttributeDefinition> width =
            PzDbAttributeDefinition::cast(it->entity(PzDb::kForRead).get())) {
      // Lookups use the object the map was built from, which stays open
      // while the record is.
      made->buildAttributeMap();
      PzSmartPtr<PzDbAttribute> paired = made->getAttribute(width.get());
      ASSERT_TRUE(paired);
      EXPECT_EQ(paired->tag(), L"W");
      EXPECT_EQ(paired->ownerId(), reference);
    }
}

TEST_F(RepresentationContext, FirstEditOfAnUntaggedDefinitionPairsTheCopyByTag) {
  PzDbBlockRepresentationContext* made = contextWithStorage();
  ASSERT_EQ(made->makeAnonymousBlock(true), Pzen::eOk);
  ASSERT_FALSE(made->anonymousBlockId.isNull());
  EXPECT_EQ(openReference()->blockTableRecord(), made->anonymousBlockId);
  // The edit also tags the definition, which had no tags before. Source and copy must carry equal
  // indexes, because these are the only link between an entity and its copy.
  EXPECT_EQ(tagsOf(definition), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(tagsOf(made->anonymousBlockId), (std::vector<std::int32_t>{1, 2, 3}));

  PzSmartPtr<PzDbBlockTableRecord> copy =
      pzdbSafeOpen<PzDbBlockTableRecord>(made->anonymousBlockId, PzDb::kForRead);
  EXPECT_TRUE(pzdbIsAnonymousBlockName(copy->getName()));
  PzSmartPtr<PzResBuf> backTag = copy->xData(ACDBBLOCKREPBTAG);
  // The back tag is a chain of at least three items: the application name, one further item and
  // then the handle of the definition. The checks go item by item so that a short chain fails here
  // and is not read past its end.
  ASSERT_TRUE(backTag && backTag->nextRb() && backTag->nextRb()->nextRb());
  EXPECT_EQ(backTag->nextRb()->nextRb()->getHandle(), definition.handle());

  PzArray<PzDbObjectId> definitionIds;
  for (const PzDbObjectId& id : entityIdsOf(definition))
    definitionIds.append(id);
  EXPECT_EQ(pairedIdsOf(made, definitionIds), entityIdsOf(made->anonymousBlockId));
}

// The tag indexes a context keeps between edits: each change to the
// definition or to the shown copy after a first edit and pairing shows in
// the next pairing and in the next edit's tags, and after that edit the
// context pairs as a fresh one does.
TEST_F(RepresentationContext, TagIndexesFollowChangesOfTheDefinitionAndOfTheCopy) {
  // A chain that holds nothing but the application name removes that application's data when it is
  // written, so this is how a tag is taken away.
  const PzSmartPtr<PzResBuf> noTag = pzdbBuildChain({PzResBuf::newRb(1001, pzdyn::kRepETagApp)});
  const auto tagOf = [](std::int32_t index) {
    return pzdbBuildChain({PzResBuf::newRb(1001, pzdyn::kRepETagApp),
                           PzResBuf::newRb(1070, std::int16_t{1}), PzResBuf::newRb(1071, index)});
  };
  const PzSmartPtr<PzResBuf> tagOne = tagOf(1);
  // Appends a line and tags it on request. The inner block closes record and line before
  // writeXData opens the line by its id.
  const auto appendLine = [&](const PzDbObjectId& recordId, const PzResBuf* xdata) {
    PzDbObjectId id;
    {
      PzSmartPtr<PzDbBlockTableRecord> record =
          pzdbSafeOpen<PzDbBlockTableRecord>(recordId, PzDb::kForWrite);
      PzSmartPtr<PzDbLine> line =
          pzMakeCounted<PzDbLine>(PzGePoint3d(7, 0, 0), PzGePoint3d(7, 1, 0));
      EXPECT_EQ(record->appendPzDbEntity(id, line.get()), Pzen::eOk);
    }
    if (xdata)
      drawing.writeXData(id, xdata);
    return id;
  };
  using Ids = std::vector<PzDbObjectId>;
  struct Case {
    const char* name;
    // Changes the drawing after the first edit (the copy `copyId` of the
    // entities `copyIds`); answers the copies the pairing then gives.
    std::function<Ids(const PzDbObjectId& copyId, const Ids& copyIds)> change;
    // The tags of the definition and of the first copy after the second
    // edit, which tags what each lacked.
    std::vector<std::int32_t> definitionTags;
    std::vector<std::int32_t> firstCopyTags;
  };
  // Pairing goes by tag alone, and the next edit numbers untagged entities from one above the
  // highest tag in the record. Each row breaks one side of this link and states the pairs before
  // that edit and the tags after it.
  const std::vector<Case> cases = {
      {"nothing changed",
       [](const PzDbObjectId&, const Ids& copyIds) { return copyIds; },
       {1, 2, 3},
       {1, 2, 3}},
      {"the definition gains an entity",
       [&](const PzDbObjectId&, const Ids& copyIds) {
         (void)appendLine(definition, nullptr);
         // The added line is not among the ids asked for, since these were collected before the
         // change, so the pairs stay the same. The second edit then gives it 4, following the
         // highest tag 3.
         return copyIds;
       },
       {1, 2, 3, 4},
       {1, 2, 3}},
      {"a definition entity loses its tag",
       [&](const PzDbObjectId&, const Ids& copyIds) {
         // Without a tag the first entity has no partner and drops out of the pairs. The second
         // edit gives it 4 and does not hand out the free 1 again, which the old copy's entity
         // still carries.
         drawing.writeXData(entityIdsOf(definition)[0], noTag.get());
         return Ids{copyIds[1], copyIds[2]};
       },
       {4, 2, 3},
       {1, 2, 3}},
      {"a copy entity loses its tag",
       [&](const PzDbObjectId&, const Ids& copyIds) {
         // The same break on the copy's side: tag 1 of the definition finds nobody. As the source
         // of the second copy, the first copy then has its untagged entity numbered 4.
         drawing.writeXData(copyIds[0], noTag.get());
         return Ids{copyIds[1], copyIds[2]};
       },
       {1, 2, 3},
       {4, 2, 3}},
      {"the copy gains an entity of the first tag",
       [&](const PzDbObjectId& copyId, const Ids& copyIds) {
         const PzDbObjectId added = appendLine(copyId, tagOne.get());
         // Two entities of the copy now carry tag 1, and both answer for the first definition
         // entity, one after the other, before the partners of the second and third.
         return Ids{copyIds[0], added, copyIds[1], copyIds[2]};
       },
       {1, 2, 3},
       {1, 2, 3, 1}},
      {"a copy entity is erased",
       [&](const PzDbObjectId&, const Ids& copyIds) {
         // The definition's second entity loses its partner, while the tags 1 and 3 of the
         // remaining copies stay as they are, so erasing does not renumber.
         EXPECT_EQ(pzdbSafeOpen<PzDbEntity>(copyIds[1], PzDb::kForWrite)->erase(true), Pzen::eOk);
         return Ids{copyIds[0], copyIds[2]};
       },
       {1, 2, 3},
       {1, 3}},
      {"a definition entity takes a tag far above the others",
       [&](const PzDbObjectId&, const Ids& copyIds) {
         // Tags need not be close together. No copy carries 1000000, so the first entity is
         // unpaired, while 2 and 3 are found as before.
         drawing.writeXData(entityIdsOf(definition)[0], tagOf(1000000).get());
         return Ids{copyIds[1], copyIds[2]};
       },
       {1000000, 2, 3},
       {1, 2, 3}},
      {"a copy entity takes the tag of another",
       [&](const PzDbObjectId&, const Ids& copyIds) {
         // Tag 2 now leads to the second and the third copy, and tag 3 to none. All three copies
         // are still listed, but the last two as partners of the second definition entity.
         drawing.writeXData(copyIds[2], tagOf(2).get());
         return Ids{copyIds[0], copyIds[1], copyIds[2]};
       },
       {1, 2, 3},
       {1, 2, 2}},
      {"the copy gains an untagged entity",
       [&](const PzDbObjectId& copyId, const Ids& copyIds) {
         (void)appendLine(copyId, nullptr);
         // An untagged entity of the copy is nobody's partner and does not disturb the pairs; it
         // gets 4 at the second edit.
         return copyIds;
       },
       {1, 2, 3},
       {1, 2, 3, 4}},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    definition = addDoorDefinition(L"DOOR" + std::to_wstring(++made));
    reference = addReferenceWithAttribute(definition);
    PzDbBlockRepresentationContext* kept = contextWithStorage();
    ASSERT_EQ(kept->makeAnonymousBlock(true), Pzen::eOk);
    PzArray<PzDbObjectId> definitionIds;
    for (const PzDbObjectId& id : entityIdsOf(definition))
      definitionIds.append(id);
    const Ids copyIds = entityIdsOf(kept->anonymousBlockId);
    // This first pairing is needed to make the context build its indexes. Without it the change
    // below would come before any index existed and nothing could be out of date.
    EXPECT_EQ(pairedIdsOf(kept, definitionIds), copyIds);
    const PzDbObjectId firstCopy = kept->anonymousBlockId;
    const Ids expected = c.change(firstCopy, copyIds);
    EXPECT_EQ(pairedIdsOf(kept, definitionIds), expected);
    // The second edit copies the block now shown, so the first copy takes the part of the source
    // and gets its missing tags filled in, just as the definition does.
    ASSERT_EQ(kept->makeAnonymousBlock(true), Pzen::eOk);
    EXPECT_EQ(tagsOf(definition), c.definitionTags);
    EXPECT_EQ(tagsOf(firstCopy), c.firstCopyTags);
    // As the source of the second copy the first carries the record's own
    // tag again, which the second lacks.
    const PzSmartPtr<PzResBuf> own =
        pzdbSafeOpen<PzDbObject>(firstCopy, PzDb::kForRead)->xData(pzdyn::kRepETagApp);
    ASSERT_TRUE(own);
    // Application name, the 1070 item and the 1071 index: the record's own tag has exactly these
    // three items, with the index 1.
    EXPECT_EQ(own->chainLength(), 3);
    EXPECT_EQ(getRepETagIndex(pzdbSafeOpen<PzDbObject>(firstCopy, PzDb::kForRead).get()), 1);
    EXPECT_FALSE(pzdbSafeOpen<PzDbObject>(kept->anonymousBlockId, PzDb::kForRead)
                     ->xData(pzdyn::kRepETagApp));
    const Ids keptPairs = pairedIdsOf(kept, definitionIds);
    EXPECT_EQ(keptPairs.size(), expected.size());
    // Dropping the context forces the next one to read the tags from the drawing. Equal pairs show
    // that the indexes carried along through both edits hold nothing the drawing does not say.
    clearBlockRepresentationContext(openReference(PzDb::kForWrite).get());
    EXPECT_EQ(pairedIdsOf(context(), definitionIds), keptPairs);
  }
}

// A context made to write indexes the definition its reference shows; a
// change of the definition before the first edit shows in that edit.
TEST_F(RepresentationContext, AWritersIndexOfTheDefinitionFollowsItUntilTheFirstEdit) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<std::int32_t> tags; // of the definition and of the copy
  };
  // The line is added untagged, so the number 4 it ends with can only come from the edit itself
  // and not from the time the context was made.
  const auto addLine = [&] {
    PzSmartPtr<PzDbBlockTableRecord> record =
        pzdbSafeOpen<PzDbBlockTableRecord>(definition, PzDb::kForWrite);
    PzSmartPtr<PzDbLine> line = pzMakeCounted<PzDbLine>(PzGePoint3d(7, 0, 0), PzGePoint3d(7, 1, 0));
    EXPECT_EQ(record->appendPzDbEntity(line.get()), Pzen::eOk);
  };
  const std::vector<Case> cases = {
      {"nothing changed", [] {}, {1, 2, 3}},
      {"the definition gains an entity", addLine, {1, 2, 3, 4}},
      {"a definition entity is erased",
       [&] {
         // Nothing has been tagged when the first entity goes, so the two that remain are numbered
         // 1 and 2. Were the numbers fixed when the writer's context was made, they would be 2 and
         // 3.
         EXPECT_EQ(pzdbSafeOpen<PzDbEntity>(entityIdsOf(definition)[0], PzDb::kForWrite)->erase(),
                   Pzen::eOk);
       },
       {1, 2}},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    definition = addDoorDefinition(L"DOOR" + std::to_wstring(++made));
    reference = addReferenceWithAttribute(definition);
    // The second argument asks for a context meant for writing. The change follows at once, before
    // the first edit, so whatever the context noted about the definition is already out of date by
    // then.
    PzDbBlockRepresentationContext* writer =
        pzdyn::representationContextFor(openReference().get(), true);
    ASSERT_NE(writer, nullptr);
    c.change();
    ASSERT_EQ(writer->makeAnonymousBlock(true), Pzen::eOk);
    EXPECT_EQ(tagsOf(definition), c.tags);
    EXPECT_EQ(tagsOf(writer->anonymousBlockId), c.tags);
    PzArray<PzDbObjectId> definitionIds;
    for (const PzDbObjectId& id : entityIdsOf(definition))
      definitionIds.append(id);
    EXPECT_EQ(pairedIdsOf(writer, definitionIds), entityIdsOf(writer->anonymousBlockId));
    clearBlockRepresentationContext(openReference(PzDb::kForWrite).get());
  }
}

TEST_F(RepresentationContext, PairsDefinitionIdsInTheOrderAsked) {
  PzDbBlockRepresentationContext* made = contextWithStorage();
  ASSERT_EQ(made->makeAnonymousBlock(true), Pzen::eOk);
  const std::vector<PzDbObjectId> own = entityIdsOf(definition);
  const std::vector<PzDbObjectId> copies = entityIdsOf(made->anonymousBlockId);
  // The id of a block record, which is a valid object but not an entity. Together with the null id
  // it shows that such ids are skipped and do not cut the list short.
  const PzDbObjectId other = drawing.addDefinition(L"OTHER");
  struct Case {
    const char* name;
    std::vector<PzDbObjectId> asked;
    std::vector<PzDbObjectId> paired;
  };
  // The answer follows the ids asked for, not the record order, and an id asked twice is answered
  // twice. Entity i of the definition corresponds to entity i of the copy, so the expected lists
  // can be read off by position.
  const Case cases[] = {
      {"in record order", own, copies},
      {"in reverse", {own[2], own[1], own[0]}, {copies[2], copies[1], copies[0]}},
      {"one twice, another left out", {own[1], own[0], own[1]}, {copies[1], copies[0], copies[1]}},
      // An id outside the definition pairs by the tag it carries itself.
      {"a copy's own entity", {copies[1], own[2]}, {copies[1], copies[2]}},
      {"an id of no entity", {PzDbObjectId(), other, own[0]}, {copies[0]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzArray<PzDbObjectId> asked;
    for (const PzDbObjectId& id : c.asked)
      asked.append(id);
    EXPECT_EQ(pairedIdsOf(made, asked), c.paired);
  }
}

// The attribute map of the shown block, the definition before a first edit
// or the copy after it, follows every change of its attribute definitions.
TEST_F(RepresentationContext, AttributeMapFollowsTheAttributeDefinitionsOfTheShownBlock) {
  struct Case {
    const char* name;
    // Changes the shown block `shownId`, whose attribute definition is
    // `width`.
    std::function<void(const PzDbObjectId& shownId, const PzDbObjectId& width)> change;
    // Whether each attribute definition of the shown block, in record
    // order, is then paired with the reference's attribute.
    std::vector<bool> paired;
  };
  // Adds a second attribute definition that always has the tag "W", so the constant flag alone
  // decides whether it is paired with the reference's attribute.
  const auto addWidth = [](const PzDbObjectId& shownId, bool constant) {
    PzSmartPtr<PzDbBlockTableRecord> record =
        pzdbSafeOpen<PzDbBlockTableRecord>(shownId, PzDb::kForWrite);
    PzSmartPtr<PzDbAttributeDefinition> added = pzMakeCounted<PzDbAttributeDefinition>();
    EXPECT_EQ(added->setTag(L"W"), Pzen::eOk);
    EXPECT_EQ(added->setConstant(constant), Pzen::eOk);
    EXPECT_EQ(record->appendPzDbEntity(added.get()), Pzen::eOk);
  };
  // A definition is paired when it is not constant and the reference has an attribute of its tag.
  // Two definitions of the same tag may share the one attribute, and an erased definition does not
  // appear in the list at all.
  const std::vector<Case> cases = {
      {"nothing changed", [](const PzDbObjectId&, const PzDbObjectId&) {}, {true}},
      {"another of the same tag added",
       [&](const PzDbObjectId& shownId, const PzDbObjectId&) { addWidth(shownId, false); },
       {true, true}},
      {"a constant one added",
       [&](const PzDbObjectId& shownId, const PzDbObjectId&) { addWidth(shownId, true); },
       {true, false}},
      {"it is erased",
       [](const PzDbObjectId&, const PzDbObjectId& width) {
         EXPECT_EQ(pzdbSafeOpen<PzDbEntity>(width, PzDb::kForWrite)->erase(true), Pzen::eOk);
       },
       {}},
      {"it is made constant",
       [](const PzDbObjectId&, const PzDbObjectId& width) {
         EXPECT_EQ(pzdbSafeOpen<PzDbAttributeDefinition>(width, PzDb::kForWrite)->setConstant(true),
                   Pzen::eOk);
       },
       {false}},
      {"its tag changes",
       [](const PzDbObjectId&, const PzDbObjectId& width) {
         // The reference has only an attribute "W", so after the change to "H" the definition is
         // still visited but finds nothing, unlike an erased one, which gives an empty list.
         EXPECT_EQ(pzdbSafeOpen<PzDbAttributeDefinition>(width, PzDb::kForWrite)->setTag(L"H"),
                   Pzen::eOk);
       },
       {false}},
  };
  int made = 0;
  // Runs the whole table twice, first on the definition before an edit and then on the anonymous
  // copy, since the map must follow whichever block is shown.
  for (bool edited : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (edited ? " in the copy" : " in the definition"));
      definition = addDoorDefinition(L"DOOR" + std::to_wstring(++made));
      reference = addReferenceWithAttribute(definition);
      PzDbBlockRepresentationContext* kept = contextWithStorage();
      if (edited) {
        ASSERT_EQ(kept->makeAnonymousBlock(true), Pzen::eOk);
      }
      const PzDbObjectId shownId = edited ? kept->anonymousBlockId : definition;
      PzDbObjectId width;
      // The shown block has exactly one attribute definition at this point, so the loop ends with
      // its id, both for the definition and for the copy.
      for (const PzDbObjectId& id : entityIdsOf(shownId))
        if (PzDbAttributeDefinition::cast(pzdbSafeOpen<PzDbObject>(id, PzDb::kForRead).get()))
          width = id;
      c.change(shownId, width);
      // The map is rebuilt after the change, and the lookups below go through entities opened from
      // the record, which stays open for the whole loop.
      kept->buildAttributeMap();
      std::vector<bool> paired;
      PzSmartPtr<PzDbBlockTableRecord> shown =
          pzdbSafeOpen<PzDbBlockTableRecord>(shownId, PzDb::kForRead);
      for (auto it = shown->newIterator(); !it->done(); it->step())
        if (PzSmartPtr<PzDbAttributeDefinition> each =
                PzDbAttributeDefinition::cast(it->entity(PzDb::kForRead).get()))
          paired.push_back(kept->getAttribute(each.get()) != nullptr);
      EXPECT_EQ(paired, c.paired);
      clearBlockRepresentationContext(openReference(PzDb::kForWrite).get());
    }
}

TEST_F(RepresentationContext, StripLeavesNoGraphPreventerOrDynamicDataOnTheCopy) {
  // Counted before the edit, so that the check at the end compares live graphs before and after,
  // including one that was copied but detached from the new block.
  int graphsBefore = liveObjectsOf(PzDbEvalGraph::desc());
  PzDbBlockRepresentationContext* made = contextWithStorage();
  ASSERT_EQ(made->makeAnonymousBlock(true), Pzen::eOk);
  PzSmartPtr<PzDbBlockTableRecord> copy =
      pzdbSafeOpen<PzDbBlockTableRecord>(made->anonymousBlockId, PzDb::kForRead);
  EXPECT_TRUE(copy->extensionDictionary().isNull());
  // The copy must carry none of these applications' data. Left on it, the tags and names that
  // identify a definition would make the anonymous block look like one.
  for (const wchar_t* application :
       {pzdyn::kRepETagApp, regAppAcadName, pzdyn::kDynamicBlockGuidApp,
        kPzDbDynamicBlockTrueNameApp, kPzDbDynamicBlockTrueName2App})
    EXPECT_FALSE(copy->xData(application)) << PzString(application).toUtf8();
  PzArray<PzDbObjectId> references;
  ASSERT_EQ(copy->getBlockReferenceIds(references), Pzen::eOk);
  // Only the edited reference shows the copy, which is also the condition under which a later edit
  // may reuse it.
  EXPECT_EQ(references.length(), 1);
  // The copied graph and preventer are erased, not left behind.
  EXPECT_EQ(liveObjectsOf(PzDbEvalGraph::desc()), graphsBefore);
  // The one purge preventer left is the definition's own; a second would belong to the copy.
  EXPECT_EQ(liveObjectsOf(PzDbDynamicBlockPurgePreventer::desc()), 1);
  EXPECT_FALSE(PzDbDynBlockReference::isDynamicBlock(made->anonymousBlockId));
}

TEST_F(RepresentationContext, CopyIsMadeWithoutTheGraphItsNodesOrThePurgePreventer) {
  (void)addNode(pzMakeCounted<PzDbKeptDataElement>());
  // Objects made, erased ones included: the clone does not copy what the
  // strip would erase.
  auto madeOf = [&](const PzRxClass* cls) {
    int count = 0;
    // The last argument also opens erased objects, unlike in liveObjectsOf. An object that was
    // cloned and then erased would therefore raise the count, which a check of live objects cannot
    // see.
    for (const PzDbObjectId& id : drawing.database().allObjectIds())
      if (PzSmartPtr<PzDbObject> object = pzdbOpen<PzDbObject>(id, PzDb::kForRead, true))
        count += object->isKindOf(cls) ? 1 : 0;
    return count;
  };
  const PzRxClass* kinds[] = {PzDbEvalGraph::desc(), PzDbEvalExpr::desc(),
                              PzDbDynamicBlockPurgePreventer::desc()};
  std::vector<int> before;
  for (const PzRxClass* cls : kinds)
    before.push_back(madeOf(cls));
  PzDbBlockRepresentationContext* made = contextWithStorage();
  ASSERT_EQ(made->makeAnonymousBlock(true), Pzen::eOk);
  std::vector<int> after;
  for (const PzRxClass* cls : kinds)
    after.push_back(madeOf(cls));
  EXPECT_EQ(after, before);
  // One graph, one node and one purge preventer, all of the definition. This guards the comparison
  // above, which would also hold if nothing of these kinds existed in the drawing.
  EXPECT_EQ(before, (std::vector<int>{1, 1, 1}));
  EXPECT_TRUE(pzdbSafeOpen<PzDbBlockTableRecord>(made->anonymousBlockId, PzDb::kForRead)
                  ->extensionDictionary()
                  .isNull());
}

TEST_F(RepresentationContext, RecoverNumbersAddedEntitiesAfterTheHighestIndex) {
  // The first pass tags the three entities 1 to 3. The second pass must leave these alone and
  // number only the two lines added in between, 4 and 5.
  blockRecordSubEntityXdataRecover(pzdbSafeOpen<PzDbBlockTableRecord>(definition, PzDb::kForRead));
  EXPECT_EQ(tagsOf(definition), (std::vector<std::int32_t>{1, 2, 3}));
  {
    PzSmartPtr<PzDbBlockTableRecord> record =
        pzdbSafeOpen<PzDbBlockTableRecord>(definition, PzDb::kForWrite);
    for (int i = 0; i < 2; ++i) {
      PzSmartPtr<PzDbLine> line =
          pzMakeCounted<PzDbLine>(PzGePoint3d(i, 0, 0), PzGePoint3d(i, 1, 0));
      ASSERT_EQ(record->appendPzDbEntity(line.get()), Pzen::eOk);
    }
  }
  blockRecordSubEntityXdataRecover(pzdbSafeOpen<PzDbBlockTableRecord>(definition, PzDb::kForRead));
  EXPECT_EQ(tagsOf(definition), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  PzSmartPtr<PzResBuf> own =
      pzdbSafeOpen<PzDbObject>(definition, PzDb::kForRead)->xData(pzdyn::kRepETagApp);
  ASSERT_TRUE(own);
  // Running the recovery twice must not lengthen the record's own tag: it stays at application
  // name, 1070 item and index.
  EXPECT_EQ(own->chainLength(), 3);
}

TEST_F(RepresentationContext, RecoverTagsTheEntitiesOfARecordOutsideAnyDrawing) {
  // The record belongs to no database, so the tags are read further down from the entities the
  // iterator hands out and not by opening ids.
  PzSmartPtr<PzDbBlockTableRecord> record = pzMakeCounted<PzDbBlockTableRecord>();
  std::vector<PzSmartPtr<PzDbLine>> lines;
  for (int i = 0; i < 3; ++i) {
    lines.push_back(pzMakeCounted<PzDbLine>(PzGePoint3d(i, 0, 0), PzGePoint3d(i, 1, 0)));
    ASSERT_EQ(record->appendPzDbEntity(lines.back().get()), Pzen::eOk);
  }
  // The middle line gets tag 2 before the recovery. Numbering starts above the highest tag found
  // anywhere in the record, so the first line becomes 3 and the last 4; the unused 1 is not given
  // out.
  const PzSmartPtr<PzResBuf> tagTwo =
      pzdbBuildChain({PzResBuf::newRb(1001, pzdyn::kRepETagApp),
                      PzResBuf::newRb(1070, std::int16_t{1}), PzResBuf::newRb(1071, 2)});
  ASSERT_EQ(lines[1]->setXData(tagTwo.get()), Pzen::eOk);
  blockRecordSubEntityXdataRecover(record);
  std::vector<std::int32_t> tags;
  for (auto it = record->newIterator(); !it->done(); it->step())
    tags.push_back(getRepETagIndex(it->entity(PzDb::kForRead).get()));
  EXPECT_EQ(tags, (std::vector<std::int32_t>{3, 2, 4}));
}

TEST_F(RepresentationContext, ATagWithoutAnIndexReadsAsMinusOne) {
  // The chain has the application name and the 1070 item but lacks the 1071 item that would hold
  // the index. Reading it gives -1, the same answer as for no usable tag, and does not take the
  // 1070 value for an index.
  PzSmartPtr<PzResBuf> chain = pzdbBuildChain(
      {PzResBuf::newRb(1001, pzdyn::kRepETagApp), PzResBuf::newRb(1070, std::int16_t{1})});
  PzDbObjectId line = entityIdsOf(definition)[0];
  drawing.writeXData(line, chain.get());
  EXPECT_EQ(getRepETagIndex(pzdbSafeOpen<PzDbObject>(line, PzDb::kForRead).get()), -1);
}

TEST_F(RepresentationContext, ReusesTheCopyOnlyForThisReferenceAlongWithAnArrayAction) {
  struct Case {
    const char* name;
    bool hasArrayAction;
    bool secondReferenceShowsCopy;
    bool reused;
  };
  // A copy may be changed in place only when the context has an array action and no other
  // reference shows the copy. Otherwise a new one is made, since work on a shared copy would alter
  // the other reference too.
  const Case cases[] = {
      {"without an array action", false, false, false},
      {"with an array action and this reference alone", true, false, true},
      {"with an array action and a shared copy", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbBlockRepresentationContext* made = contextWithStorage();
    // All rows use the same context, so the flag is cleared first. That forces a new copy and
    // gives each row one that only this reference shows, whatever the row before left behind.
    made->setHasArrayAction(false);
    ASSERT_EQ(made->makeAnonymousBlock(true), Pzen::eOk);
    PzDbObjectId first = made->anonymousBlockId;
    if (c.secondReferenceShowsCopy)
      (void)drawing.addReference(first);
    made->setHasArrayAction(c.hasArrayAction);
    ASSERT_EQ(made->makeAnonymousBlock(true), Pzen::eOk);
    EXPECT_EQ(made->anonymousBlockId == first, c.reused);
    EXPECT_EQ(openReference()->blockTableRecord(), made->anonymousBlockId);
  }
}

TEST_F(RepresentationContext, ReusedCopyLosesItsArrayCopies) {
  PzDbBlockRepresentationContext* made = contextWithStorage();
  ASSERT_EQ(made->makeAnonymousBlock(true), Pzen::eOk);
  PzDbObjectId arrayCopy = entityIdsOf(made->anonymousBlockId)[0];
  // The application must be registered in the drawing before extended data can be written under
  // its name.
  ASSERT_TRUE(pzdbRegisterApp(&drawing.database(), pzdyn::kArrayActionTagApp));
  PzSmartPtr<PzResBuf> tag = pzdbBuildChain(
      {PzResBuf::newRb(1001, pzdyn::kArrayActionTagApp), PzResBuf::newRb(1070, std::int16_t{1})});
  drawing.writeXData(arrayCopy, tag.get());
  // With the flag set and a single reference, the second edit reuses the copy. The entity marked
  // as an array copy must go then, or each further edit would add to the ones from before; of the
  // three entities two remain.
  made->setHasArrayAction(true);
  ASSERT_EQ(made->makeAnonymousBlock(true), Pzen::eOk);
  EXPECT_TRUE(arrayCopy.isErased());
  EXPECT_EQ(entityIdsOf(made->anonymousBlockId).size(), 2u);
}

// ---------------------------------------------------------------------------
// History

PzSmartPtr<PzResBuf> vectorRb(double x, double y, double z) {
  return PzResBuf::newRb(10, PzGePoint3d(x, y, z));
}

// Turns a chain into one text for each item, the group code followed by the value, so that chains
// can be compared and a mismatch can be read. The value's form depends on the type of its group
// code.
std::vector<std::wstring> describe(const PzResBuf* chain) {
  std::vector<std::wstring> out;
  for (const PzResBuf* item = chain; item; item = item->nextRb()) {
    std::wstring text = std::to_wstring(item->restype()) + L" ";
    switch (PzDxfCode::_getType(item->restype())) {
    case PzDxfCode::kPoint: {
      PzGePoint3d p = item->getPoint3d();
      // Coordinates are cut to whole numbers, so expected chains should use integral points; 1.2
      // and 1.9 would look the same here.
      text += std::to_wstring(int(p.x)) + L"," + std::to_wstring(int(p.y)) + L"," +
              std::to_wstring(int(p.z));
      break;
    }
    case PzDxfCode::kInteger16:
      text += std::to_wstring(item->getInt16());
      break;
    case PzDxfCode::kInteger32:
      text += std::to_wstring(item->getInt32());
      break;
    case PzDxfCode::kDouble:
      text += std::to_wstring(item->getDouble());
      break;
    default:
      // Whatever is not a point, an integer or a real is read as a string, so only text codes may
      // fall through to this branch.
      text += item->getString().c_str();
    }
    out.push_back(text);
  }
  return out;
}

// One call of historyWithEntry. The value may be a single item or a whole chain, as the "Size"
// entries below have it.
struct HistoryStep {
  unsigned nodeId;
  const wchar_t* name;
  PzSmartPtr<PzResBuf> value;
};

TEST(HistoryMerge, ChainsInAndChainsOut) {
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> before; // null: no history yet
    std::vector<HistoryStep> steps;
    std::vector<std::wstring> after;
  };
  // The item that opens a history, 1070 with the value 3. The replay tests rely on it too: a chain
  // without it is not replayed.
  auto header = [] { return PzResBuf::newRb(1070, std::int16_t{3}); };
  // Group marks use the same code as the header: -1 opens a group and -2 closes it.
  auto marker = [](std::int16_t value) { return PzResBuf::newRb(1070, value); };
  // An entry merges only into the last one, with the same node and name and outside a closed
  // group. Grip drags then add up, (1, 0, 0) and (0, 2, 0) to (1, 2, 0), while another property's
  // value is replaced as a whole, so 2 becomes 5 and "b", "c" give way to "d". In the remaining
  // cases the entry is appended.
  const Case cases[] = {
      {"first entry",
       nullptr,
       {{7, L"GRIPLOC", vectorRb(1, 0, 0)}},
       {L"1070 3", L"1071 7", L"300 GRIPLOC", L"10 1,0,0"}},
      {"grip drags of one grip add up",
       nullptr,
       {{7, L"GRIPLOC", vectorRb(1, 0, 0)}, {7, L"GRIPLOC", vectorRb(0, 2, 0)}},
       {L"1070 3", L"1071 7", L"300 GRIPLOC", L"10 1,2,0"}},
      {"only the last entry is merged into",
       nullptr,
       {{7, L"GRIPLOC", vectorRb(1, 0, 0)},
        {4, L"Distance", PzResBuf::newRb(40, 2.0)},
        {7, L"GRIPLOC", vectorRb(0, 2, 0)}},
       {L"1070 3", L"1071 7", L"300 GRIPLOC", L"10 1,0,0", L"1071 4", L"300 Distance",
        L"40 2.000000", L"1071 7", L"300 GRIPLOC", L"10 0,2,0"}},
      {"a property of the last entry is replaced",
       nullptr,
       {{4, L"Distance", PzResBuf::newRb(40, 2.0)}, {4, L"Distance", PzResBuf::newRb(40, 5.0)}},
       {L"1070 3", L"1071 4", L"300 Distance", L"40 5.000000"}},
      {"an entry in a closed group is not merged into",
       pzdbBuildChain({header(), PzResBuf::newRb(1071, std::int32_t{4}),
                       PzResBuf::newRb(300, L"Distance"), PzResBuf::newRb(40, 1.0), marker(-1),
                       PzResBuf::newRb(1071, std::int32_t{5}), PzResBuf::newRb(300, L"Angle"),
                       PzResBuf::newRb(40, 1.0), marker(-2)}),
       {{5, L"Angle", PzResBuf::newRb(40, 3.0)}},
       {L"1070 3", L"1071 4", L"300 Distance", L"40 1.000000", L"1070 -1", L"1071 5", L"300 Angle",
        L"40 1.000000", L"1070 -2", L"1071 5", L"300 Angle", L"40 3.000000"}},
      {"further value items are kept and later entries still merge",
       nullptr,
       {{4, L"Size",
         pzdbBuildChain(
             {PzResBuf::newRb(40, 1.0), PzResBuf::newRb(1000, L"b"), PzResBuf::newRb(1000, L"c")})},
        {4, L"Size", pzdbBuildChain({PzResBuf::newRb(40, 2.0), PzResBuf::newRb(1000, L"d")})},
        {9, L"Size", PzResBuf::newRb(40, 8.0)}},
       {L"1070 3", L"1071 4", L"300 Size", L"40 2.000000", L"1000 d", L"1071 9", L"300 Size",
        L"40 8.000000"}},
      {"a chain out of form gets the entry appended",
       pzdbBuildChain({header(), PzResBuf::newRb(1000, L"junk")}),
       {{4, L"Distance", PzResBuf::newRb(40, 2.0)}},
       {L"1070 3", L"1000 junk", L"1071 4", L"300 Distance", L"40 2.000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each result is fed in as the next step's chain. Starting from null makes the first step
    // supply the header.
    PzSmartPtr<PzResBuf> chain = c.before;
    for (const HistoryStep& step : c.steps)
      chain = pzdyn::historyWithEntry(chain.get(), step.name, step.value.get(), step.nodeId);
    EXPECT_EQ(describe(chain.get()), c.after);
  }
}

TEST_F(RepresentationContext, HistoryIsStoredAndTheSnapshotTakenOnlyBeforeIt) {
  PzDbBlockRepresentationContext* made = contextWithStorage();
  // With the storage made but nothing recorded there is no history, which is the state in which
  // the snapshot may be taken.
  EXPECT_FALSE(made->getHistoryRecord());
  {
    PzSmartPtr<PzDbDictionary> data =
        pzdbSafeOpen<PzDbDictionary>(made->blockDataDictionaryId, PzDb::kForWrite);
    PzSmartPtr<PzDbXrecord> entry = pzMakeCounted<PzDbXrecord>();
    PzSmartPtr<PzResBuf> chain = PzResBuf::newRb(1000, L"data");
    ASSERT_EQ(entry->setFromRbChain(chain.get()), Pzen::eOk);
    // Gives the data dictionary an entry for the snapshot to take along; finding "3" in the
    // snapshot shows that the contents were copied, not just an empty dictionary made.
    ASSERT_EQ(data->setAt(L"3", entry.get()), Pzen::eOk);
  }
  // The snapshot keeps the instance data the history starts from, so it has to be taken before the
  // first entry is recorded.
  made->addHDataRecord();
  PzDbObjectId snapshot = made->getHDataDictionaryId();
  ASSERT_FALSE(snapshot.isNull());
  EXPECT_TRUE(pzdbSafeOpen<PzDbDictionary>(snapshot, PzDb::kForRead)->has(L"3"));
  PzSmartPtr<PzResBuf> value = vectorRb(1, 2, 0);
  made->addHistoryRecord(L"GRIPLOC", value.get(), 7);
  // The same drag recorded twice must end as one stored entry with the sum, (1, 2, 0) + (1, 2, 0)
  // = (2, 4, 0).
  made->addHistoryRecord(L"GRIPLOC", value.get(), 7);
  PzSmartPtr<PzDbXrecord> history = made->getHistoryRecord();
  ASSERT_TRUE(history);
  EXPECT_EQ(describe(history->rbChain().get()),
            (std::vector<std::wstring>{L"1070 3", L"1071 7", L"300 GRIPLOC", L"10 2,4,0"}));
}

// ---------------------------------------------------------------------------
// Undo record

TEST_F(RepresentationContext, UndoRecordIsReadBackIntoTheContext) {
  PzDbBlockRepresentationContext* made = contextWithStorage();
  drawing.database().setUndoRecording(true);
  drawing.database().undoMark();
  // No edit has been made, so this id is null, and the undo has to bring back a null id just as it
  // does a real one.
  PzDbObjectId before = made->anonymousBlockId;
  PzDbObjectId dataBefore = made->blockDataDictionaryId;
  // Files the context's current ids for undo. It must run before the two members are changed,
  // because what it files is what the undo gives back.
  made->addUndoRecord(drawing.graphOf(definition, PzDb::kForWrite).get());
  made->anonymousBlockId = drawing.addBlock(L"OTHER");
  made->blockDataDictionaryId = PzDbObjectId();
  ASSERT_EQ(drawing.database().undo(), Pzen::eOk);
  EXPECT_EQ(made->anonymousBlockId, before);
  EXPECT_EQ(made->blockDataDictionaryId, dataBefore);
  EXPECT_EQ(made->dynamicBlockId, definition);
  // The working graph is not restored but dropped, so the next use has to build one that fits the
  // restored state.
  EXPECT_EQ(made->workingGraph(), nullptr);
}

// ---------------------------------------------------------------------------
// Commit

TEST_F(RepresentationContext, CommitShiftsTheBasePointAsATable) {
  struct Case {
    const char* name;
    PzGePoint3d basePoint;
    bool rebuilding;
    PzGePoint3d lineStart;
    PzGePoint3d position;
    PzGePoint3d attribute;
  };
  // The line always moves by minus the base point, to (-10, -5). In an edit the position makes up
  // for that: (10, 5) scaled by 2 is (20, 10), turned by 90 degrees (-10, 20). In a rebuild the
  // position stays and the attribute moves by the opposite, (10, -20).
  const Case cases[] = {
      {"edit", {10, 5, 0}, false, {-10, -5, 0}, {-10, 20, 0}, {0, 0, 0}},
      {"rebuild from the definition", {10, 5, 0}, true, {-10, -5, 0}, {0, 0, 0}, {10, -20, 0}},
      {"base point at the origin", {0, 0, 0}, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynamicBlockDrawing local;
    PzDbObjectId shown = local.addBlock(L"SHOWN");
    PzDbObjectId id = local.addReference(shown);
    PzSmartPtr<PzDbBlockReference> opened = pzdbSafeOpen<PzDbBlockReference>(id, PzDb::kForWrite);
    ASSERT_EQ(opened->setRotation(std::numbers::pi / 2), Pzen::eOk);
    ASSERT_EQ(opened->setScaleFactors(PzGeScale3d(2, 2, 2)), Pzen::eOk);
    PzSmartPtr<PzDbAttribute> attribute = pzMakeCounted<PzDbAttribute>();
    ASSERT_EQ(opened->appendAttribute(attribute.get()), Pzen::eOk);
    PzSmartPtr<PzDbBlockRepresentationContext> made =
        PzRxObjectImpl<PzDbBlockRepresentationContext>::createObject();
    made->blockReferenceId = id;
    // This flag decides which row of the table applies. The context is put into the reference's
    // slot below, since the shift is handed only the reference, the record and the graph and finds
    // the flag there.
    made->setUpdatingFromDefinition(c.rebuilding);
    opened->setCachedRepresentationContext(made.get());

    PzSmartPtr<PzDbEvalGraph> graph = madeByFactory<PzDbEvalGraph>();
    ASSERT_EQ(local.database().addPzDbObject(graph.get()), Pzen::eOk);
    PzSmartPtr<PzDbBlockBasepointParameter> first = pzMakeCounted<PzDbBlockBasepointParameter>();
    implOf<PzDbBlockBasepointParameterImpl>(first.get())->updatedBasePoint = c.basePoint;
    PzSmartPtr<PzDbBlockBasepointParameter> second = pzMakeCounted<PzDbBlockBasepointParameter>();
    // A second base point parameter with another value shows that only the first in the graph
    // counts. In the row with the base point at the origin it also shows that a zero shift does
    // not make the search go on to (3, 3, 3).
    implOf<PzDbBlockBasepointParameterImpl>(second.get())->updatedBasePoint = {3, 3, 3};
    for (PzDbObject* node :
         {static_cast<PzDbObject*>(first.get()), static_cast<PzDbObject*>(second.get())})
      ASSERT_EQ(local.database().addPzDbObject(node), Pzen::eOk);
    unsigned nodeId = 0;
    ASSERT_EQ(graph->addNode(first.get(), nodeId), Pzen::eOk);
    ASSERT_EQ(graph->addNode(second.get(), nodeId), Pzen::eOk);

    PzSmartPtr<PzDbBlockTableRecord> record =
        pzdbSafeOpen<PzDbBlockTableRecord>(shown, PzDb::kForWrite);
    pzdyn::shiftBasePoint(opened.get(), record.get(), graph.get());
    // The record's first entity is a line that starts at the origin, so its start after the shift
    // is the shift itself.
    PzSmartPtr<PzDbLine> line = PzDbLine::cast(record->newIterator()->entity().get());
    EXPECT_TRUE(line->startPoint().isEqualTo(c.lineStart));
    EXPECT_TRUE(opened->position().isEqualTo(c.position));
    EXPECT_TRUE(attribute->position().isEqualTo(c.attribute));
    // Releases the slot's hold on the context while the reference is still open and its drawing
    // still exists.
    opened->clearCachedRepresentationContext();
  }
}

TEST_F(RepresentationContext, CommitWritesInstanceDataUnderNodeIdsAndDropsStaleEntries) {
  unsigned nodeId = addNode(pzMakeCounted<PzDbKeptDataElement>());
  PzDbBlockRepresentationContext* made = contextWithStorage();
  // The node was added to the definition's graph just before, so the context is told which graph
  // to build its working graph from.
  made->definitionGraphId = drawing.graphOf(definition)->objectId();
  {
    PzSmartPtr<PzDbDictionary> data =
        pzdbSafeOpen<PzDbDictionary>(made->blockDataDictionaryId, PzDb::kForWrite);
    PzSmartPtr<PzDbXrecord> stale = pzMakeCounted<PzDbXrecord>();
    // No node has the id 99, so this entry stands for one left by a node that has since gone. The
    // commit must remove it.
    ASSERT_EQ(data->setAt(L"99", stale.get()), Pzen::eOk);
  }
  // The copy is made before the commit, so that the reference no longer shows the definition when
  // the commit runs.
  ASSERT_EQ(made->makeAnonymousBlock(true), Pzen::eOk);
  made->commitRepresentation();
  PzSmartPtr<PzDbDictionary> data =
      pzdbSafeOpen<PzDbDictionary>(made->blockDataDictionaryId, PzDb::kForRead);
  EXPECT_FALSE(data->has(L"99"));
  PzSmartPtr<PzDbXrecord> entry = pzdbSafeOpen<PzDbXrecord>(
      data->getAt(PzString::fromUtf8(std::to_string(nodeId))), PzDb::kForRead);
  PzSmartPtr<PzDbBlockElement> element(made->getGraphNode(nodeId));
  PzSmartPtr<PzResBuf> saved = element->saveInstanceData();
  // The stored chain is compared with what the node of the working graph saves by itself, so the
  // test does not depend on the layout of the instance data.
  EXPECT_EQ(describe(entry->rbChain().get()), describe(saved.get()));
}

TEST_F(RepresentationContext, CommitLeavesTheDefinitionAloneWhileTheReferenceShowsIt) {
  PzSmartPtr<PzDbBlockBasepointParameter> base = pzMakeCounted<PzDbBlockBasepointParameter>();
  // A base point away from the origin would move the line and the reference if the commit applied
  // it. No anonymous copy is made here, so a shift would hit the shared definition and through it
  // any other reference to it.
  implOf<PzDbBlockBasepointParameterImpl>(base.get())->updatedBasePoint = {10, 5, 0};
  (void)addNode(base);
  PzDbBlockRepresentationContext* made = contextWithStorage();
  made->commitRepresentation();
  PzSmartPtr<PzDbLine> line = pzdbSafeOpen<PzDbLine>(entityIdsOf(definition)[0], PzDb::kForRead);
  EXPECT_TRUE(line->startPoint().isEqualTo(PzGePoint3d(0, 0, 0)));
  EXPECT_TRUE(openReference()->position().isEqualTo(PzGePoint3d(0, 0, 0)));
}

TEST_F(RepresentationContext, SyncAttributesAppliesTheFirstDefinitionOfATagToLockedAttributes) {
  struct Case {
    const char* name;
    bool locked;
    PzGePoint3d expected;
  };
  const Case cases[] = {{"locked", true, {4, 0, 0}}, {"not locked", false, {9, 9, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynamicBlockDrawing local;
    PzDbObjectId shown = local.addBlock(L"SHOWN");
    {
      PzSmartPtr<PzDbBlockTableRecord> record =
          pzdbSafeOpen<PzDbBlockTableRecord>(shown, PzDb::kForWrite);
      // Two definitions share the tag "T", at x = 4 and x = 6. The locked attribute must end at
      // (4, 0, 0), so the first in record order wins and the later one does not overwrite it.
      for (double x : {4.0, 6.0}) {
        PzSmartPtr<PzDbAttributeDefinition> definitionOfTag =
            pzMakeCounted<PzDbAttributeDefinition>();
        ASSERT_EQ(definitionOfTag->setTag(L"T"), Pzen::eOk);
        definitionOfTag->setPosition(PzGePoint3d(x, 0, 0));
        ASSERT_EQ(record->appendPzDbEntity(definitionOfTag.get()), Pzen::eOk);
      }
    }
    PzDbObjectId id = local.addReference(shown);
    PzSmartPtr<PzDbBlockReference> opened = pzdbSafeOpen<PzDbBlockReference>(id, PzDb::kForWrite);
    PzSmartPtr<PzDbAttribute> attribute = pzMakeCounted<PzDbAttribute>();
    ASSERT_EQ(attribute->setTag(L"T"), Pzen::eOk);
    attribute->setPosition(PzGePoint3d(9, 9, 0));
    // The text belongs to the reference, not to the definition. It has to survive the sync even
    // where the position is taken over.
    attribute->setTextString(L"kept");
    ASSERT_EQ(attribute->setLockPositionInBlock(c.locked), Pzen::eOk);
    PzDbObjectId attributeId;
    ASSERT_EQ(opened->appendAttribute(attributeId, attribute.get()), Pzen::eOk);
    // Closes the attribute so that the sync can open it by itself; the result is read back through
    // its id.
    attribute = nullptr;
    pzdyn::syncAttributes(opened.get(),
                          pzdbSafeOpen<PzDbBlockTableRecord>(shown, PzDb::kForRead).get());
    PzSmartPtr<PzDbAttribute> after = pzdbSafeOpen<PzDbAttribute>(attributeId, PzDb::kForRead);
    EXPECT_TRUE(after->position().isEqualTo(c.expected));
    EXPECT_EQ(after->textString(), L"kept");
  }
}

// ---------------------------------------------------------------------------
// Replay

TEST_F(RepresentationContext, ReplayGivesAFreshWorkingGraphTheSameGripState) {
  unsigned grip = addNode(pzMakeCounted<PzDbBlockXYGrip>());
  PzDbBlockRepresentationContext* made = context();
  made->definitionGraphId = drawing.graphOf(definition)->objectId();
  // Drops any working graph built before definitionGraphId was set, so the next one comes from the
  // graph that holds the new grip.
  made->releaseWorkingGraph();
  // Builds one history entry: the node id under 1071, the name under 300 and then the value, which
  // follows directly and has no length or end mark.
  auto entry = [&](unsigned nodeId, const wchar_t* name, PzSmartPtr<PzResBuf> value) {
    return pzdbBuildChain(
        {PzResBuf::newRb(1071, std::int32_t(nodeId)), PzResBuf::newRb(300, name), value});
  };
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> chain;
    bool replayed;
    PzGePoint3d location;
  };
  // Without the header nothing is replayed. Drags of the grip add up, (1, 0, 0) + (0, 2, 0) = (1,
  // 2, 0), an entry for node 99 is skipped, and extra items after a value do not hide the next
  // entry. A text where a vector is due makes the replay answer false, and entries between -1 and
  // -2 are passed over, leaving (1, 0, 0).
  const Case cases[] = {
      {"not a history", entry(grip, L"GRIPLOC", vectorRb(1, 0, 0)), false, {0, 0, 0}},
      {"two drags and a node that is gone",
       pzdbBuildChain(
           {PzResBuf::newRb(1070, std::int16_t{3}), entry(grip, L"GRIPLOC", vectorRb(1, 0, 0)),
            entry(99, L"GRIPLOC", vectorRb(5, 5, 5)), entry(grip, L"GRIPLOC", vectorRb(0, 2, 0))}),
       true,
       {1, 2, 0}},
      {"a drag after an entry with further items",
       pzdbBuildChain({PzResBuf::newRb(1070, std::int16_t{3}),
                       entry(99, L"Size", PzResBuf::newRb(40, 1.0)), PzResBuf::newRb(1000, L"x"),
                       entry(grip, L"GRIPLOC", vectorRb(0, 2, 0))}),
       true,
       {0, 2, 0}},
      {"a grip entry whose value is a text",
       pzdbBuildChain({PzResBuf::newRb(1070, std::int16_t{3}),
                       entry(grip, L"GRIPLOC", PzResBuf::newRb(1000, L"x"))}),
       false,
       {0, 0, 0}},
      {"a group is passed over",
       pzdbBuildChain(
           {PzResBuf::newRb(1070, std::int16_t{3}), PzResBuf::newRb(1070, std::int16_t{-1}),
            entry(grip, L"GRIPLOC", vectorRb(7, 0, 0)), PzResBuf::newRb(1070, std::int16_t{-2}),
            entry(grip, L"GRIPLOC", vectorRb(1, 0, 0))}),
       true,
       {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row starts from a fresh working graph, in which the grip stands at the origin;
    // otherwise the drags of the row before would be added in.
    made->releaseWorkingGraph();
    EXPECT_EQ(made->replayHistory(c.chain.get()), c.replayed);
    // The location is checked after refused replays too: the grip must then still stand at the
    // origin.
    PzSmartPtr<PzDbBlockGrip> replayed(made->getGraphNode(grip));
    EXPECT_TRUE(replayed->updatedLocation().isEqualTo(c.location));
  }
}

TEST(RepresentationContextKeys, OnlyWholeDecimalNumbersNameANode) {
  struct Case {
    const wchar_t* key;
    unsigned nodeId;
  };
  // 0 is the answer for a key that names no node, so the whole text must be digits: a sign, a
  // leading blank or trailing letters rule it out. 4294967295 is the largest 32-bit number and
  // still counts, while one more gives 0 and does not wrap around.
  const Case cases[] = {{L"12", 12},       {L"12abc", 0}, {L"", 0},
                        {L"-3", 0},        {L" 4", 0},    {L"4294967295", 4294967295u},
                        {L"4294967296", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(PzString(c.key).toUtf8());
    EXPECT_EQ(pzdyn::nodeIdOfKey(c.key), c.nodeId);
  }
}

class RepresentationContextExports : public LoadedModule {};

TEST_F(RepresentationContextExports, PlainFunctionsAreFoundByTheirNames) {
  // RTLD_NOLOAD gives a handle only if the library is already loaded, so the test looks at the
  // very module the fixture loaded and never brings in a second one. The handle still adds a
  // count, which dlclose takes back.
  void* library = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  // dlsym looks for the exact symbol name. A C++ function is exported under a mangled name, so
  // finding these plain names shows that the two functions have C linkage.
  EXPECT_NE(dlsym(library, "clearBlockRepresentationContext"), nullptr);
  EXPECT_NE(dlsym(library, "blockRecordSubEntityXdataRecover"), nullptr);
  dlclose(library);
}

} // namespace
