// The dynamic-block drawing fixture.
#include "support/module/dynamic_block_drawing.h"

#include "framework/representation_link.h"
#include "pzdb/curves.h"
#include "pzdb/dictionary.h"
#include "pzdb/symbol_table.h"
#include "references/representation_data.h"

#include <gtest/gtest.h>

namespace {

// Builds dynamic-block data piece by piece in a database the fixture owns; the builders hand back
// object ids, not open objects. Each record starts in addRecord; a definition then gains a graph,
// a purge preventer and a true name, while an anonymous copy gains a tag to its source. Dictionary
// data goes through openExtensionDictionary and xdata through writeXData. Apart from the null
// check in removeGraph, a failed step is reported as a non-fatal expectation and the steps after
// it still run.
constexpr int kTagVersion = 1;

// The object is opened for write because the dictionary may have to be created on it. Its pointer
// is released on return, so the caller holds just the dictionary.
PzSmartPtr<PzDbDictionary> openExtensionDictionary(const PzDbObjectId& objectId) {
  PzSmartPtr<PzDbObject> object = pzdbSafeOpen<PzDbObject>(objectId, PzDb::kForWrite);
  if (object->extensionDictionary().isNull()) {
    EXPECT_EQ(object->createExtensionDictionary(), Pzen::eOk);
  }
  return pzdbSafeOpen<PzDbDictionary>(object->extensionDictionary(), PzDb::kForWrite);
}

// The dictionary under `key` in `dictionary`, made when missing.
PzSmartPtr<PzDbDictionary> subDictionary(PzDbDictionary* dictionary, const wchar_t* key) {
  // Reusing an existing entry lets a second call for the same owner work in the dictionary the
  // first call made.
  if (PzDbObjectId id = dictionary->getAt(key); !id.isNull())
    return pzdbSafeOpen<PzDbDictionary>(id, PzDb::kForWrite);
  PzSmartPtr<PzDbDictionary> made = pzMakeCounted<PzDbDictionary>();
  // The new dictionary joins its parent before it is returned, still open, so the caller can fill
  // it at once.
  EXPECT_EQ(dictionary->setAt(key, made.get()), Pzen::eOk);
  return made;
}

} // namespace

DynamicBlockDrawing::DynamicBlockDrawing() {
  for (const wchar_t* app :
       {trueNameApp(TrueNameApp::kFirst), trueNameApp(TrueNameApp::kSecond), ACDBBLOCKREPBTAG})
    EXPECT_TRUE(pzdbRegisterApp(&m_database, app));
  PzSmartPtr<PzDbBlockTable> table =
      pzdbSafeOpen<PzDbBlockTable>(m_database.blockTableId(), PzDb::kForRead);
  // The id is kept for the fixture's life; addReference opens model space through it for each
  // append.
  EXPECT_EQ(table->getIdAt(kPzDbModelSpace, m_modelSpaceId), Pzen::eOk);
}

const wchar_t* DynamicBlockDrawing::trueNameApp(TrueNameApp app) {
  return app == TrueNameApp::kFirst ? kPzDbDynamicBlockTrueNameApp : kPzDbDynamicBlockTrueName2App;
}

// The line goes in while the record is still outside the database; adding the record to the table
// then yields the id that later steps open it by.
PzDbObjectId DynamicBlockDrawing::addRecord(const PzString& name) {
  PzSmartPtr<PzDbBlockTableRecord> record = pzMakeCounted<PzDbBlockTableRecord>();
  EXPECT_EQ(record->setName(name), Pzen::eOk);
  PzSmartPtr<PzDbLine> line = pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(10, 0, 0));
  EXPECT_EQ(record->appendPzDbEntity(line.get()), Pzen::eOk);
  PzDbObjectId id;
  EXPECT_EQ(pzdbSafeOpen<PzDbBlockTable>(m_database.blockTableId(), PzDb::kForWrite)
                ->add(id, record.get()),
            Pzen::eOk);
  return id;
}

PzDbObjectId DynamicBlockDrawing::addBlock(const PzString& name) {
  return addRecord(name);
}

PzDbObjectId DynamicBlockDrawing::addDefinition(const PzString& name, TrueNameApp app) {
  const PzDbObjectId id = addRecord(name);
  {
    // The inner block closes the record before openExtensionDictionary opens it for write again
    // below.
    PzSmartPtr<PzDbObject> record = pzdbSafeOpen<PzDbObject>(id, PzDb::kForWrite);
    EXPECT_EQ(PzDbEvalGraph::createGraph(record.get(), pzdyn::kEnhancedBlockKey), Pzen::eOk);
  }
  PzSmartPtr<PzDbDynamicBlockPurgePreventer> preventer(
      PzDbDynamicBlockPurgePreventer::desc()->create());
  preventer->setDynamicBlockId(id);
  EXPECT_EQ(openExtensionDictionary(id)->setAt(kPurgePreventerKey, preventer.get()), Pzen::eOk);
  setTrueName(id, name, app);
  return id;
}

PzDbObjectId DynamicBlockDrawing::addAnonymousCopy(const PzDbObjectId& sourceId,
                                                   const PzString& trueName) {
  // The name is just the prefix: the table completes it to a numbered "*U<n>", so repeated calls
  // do not clash.
  const PzDbObjectId id = addRecord(L"*U");
  tagRecord(id, sourceId.handle());
  // This is a second xdata write on the same record. Xdata is replaced per application, so the tag
  // written above stays.
  if (!trueName.isEmpty())
    setTrueName(id, trueName);
  return id;
}

PzDbObjectId DynamicBlockDrawing::addReference(const PzDbObjectId& recordId,
                                               const PzGePoint3d& position) {
  PzSmartPtr<PzDbBlockReference> reference = pzMakeCounted<PzDbBlockReference>();
  EXPECT_EQ(reference->setBlockTableRecord(recordId), Pzen::eOk);
  EXPECT_EQ(reference->setPosition(position), Pzen::eOk);
  PzDbObjectId id;
  EXPECT_EQ(pzdbSafeOpen<PzDbBlockTableRecord>(m_modelSpaceId, PzDb::kForWrite)
                ->appendPzDbEntity(id, reference.get()),
            Pzen::eOk);
  return id;
}

PzDbObjectId DynamicBlockDrawing::addRepresentationData(const PzDbObjectId& referenceId,
                                                        const PzDbObjectId& definitionId) {
  // The temporary extension dictionary lives to the end of this statement, which keeps the parent
  // open while subDictionary looks up or adds the entry.
  PzSmartPtr<PzDbDictionary> representation =
      subDictionary(openExtensionDictionary(referenceId).get(), kBlockRepresentationKey);
  PzSmartPtr<PzDbBlockRepresentationData> data(PzDbBlockRepresentationData::desc()->create());
  data->setDynamicBlockId(definitionId);
  PzDbObjectId id;
  EXPECT_EQ(representation->setAt(kRepresentationDataKey, data.get(), id), Pzen::eOk);
  return id;
}

void DynamicBlockDrawing::tagRecord(const PzDbObjectId& recordId, PzDbHandle sourceHandle) {
  // Group 1070 carries a 16-bit integer, hence the explicit std::int16_t; a plain int would pass a
  // value of another type.
  PzSmartPtr<PzResBuf> tag = pzdbBuildChain({PzResBuf::newRb(1001, ACDBBLOCKREPBTAG),
                                             PzResBuf::newRb(1070, std::int16_t{kTagVersion}),
                                             PzResBuf::newRb(1005, sourceHandle)});
  writeXData(recordId, tag.get());
}

void DynamicBlockDrawing::setTrueName(const PzDbObjectId& recordId, const PzString& name,
                                      TrueNameApp app) {
  PzSmartPtr<PzResBuf> chain =
      pzdbBuildChain({PzResBuf::newRb(1001, trueNameApp(app)), PzResBuf::newRb(1000, name)});
  writeXData(recordId, chain.get());
}

void DynamicBlockDrawing::writeXData(const PzDbObjectId& objectId, const PzResBuf* chain) {
  // A chain may hold runs for several applications, so each 1001 item is registered before the
  // whole chain is set at once.
  for (const PzResBuf* item = chain; item; item = item->nextRb()) {
    if (item->restype() == 1001) {
      EXPECT_TRUE(pzdbRegisterApp(&m_database, item->getString()));
    }
  }
  EXPECT_EQ(pzdbSafeOpen<PzDbObject>(objectId, PzDb::kForWrite)->setXData(chain), Pzen::eOk);
}

// A run of an application name with no items after it deletes that application's xdata and leaves
// other applications' data alone. Going through writeXData also registers the name if it was not
// registered yet.
void DynamicBlockDrawing::removeXData(const PzDbObjectId& objectId, const wchar_t* application) {
  PzSmartPtr<PzResBuf> only = PzResBuf::newRb(1001, application);
  writeXData(objectId, only.get());
}

void DynamicBlockDrawing::removeGraph(const PzDbObjectId& definitionId) {
  // The graph is opened first because it is found through the dictionary entry that removeGraph
  // takes away; afterwards there would be no path to it for the erase.
  PzSmartPtr<PzDbEvalGraph> graph = graphOf(definitionId, PzDb::kForWrite);
  ASSERT_TRUE(graph);
  PzSmartPtr<PzDbObject> record = pzdbSafeOpen<PzDbObject>(definitionId, PzDb::kForWrite);
  EXPECT_EQ(PzDbEvalGraph::removeGraph(record.get(), pzdyn::kEnhancedBlockKey), Pzen::eOk);
  EXPECT_EQ(graph->erase(), Pzen::eOk);
}

// The object is opened even when already erased, which un-erasing with `erasing` false depends on.
void DynamicBlockDrawing::erase(const PzDbObjectId& objectId, bool erasing) {
  EXPECT_EQ(pzdbSafeOpen<PzDbObject>(objectId, PzDb::kForWrite, true)->erase(erasing), Pzen::eOk);
}

PzSmartPtr<PzDbEvalGraph> DynamicBlockDrawing::graphOf(const PzDbObjectId& definitionId,
                                                       PzDb::OpenMode mode) const {
  PzSmartPtr<PzDbObject> record = pzdbSafeOpen<PzDbObject>(definitionId, PzDb::kForRead, true);
  PzDbEvalGraph* graph = nullptr;
  if (PzDbEvalGraph::getGraph(record.get(), pzdyn::kEnhancedBlockKey, &graph, mode) != Pzen::eOk)
    return nullptr;
  // getGraph hands over an already opened pointer; attaching takes that reference over without
  // adding another, so the graph closes when the caller's smart pointer goes.
  return PzSmartPtr<PzDbEvalGraph>(graph, kPzAttach);
}

PzDbObjectId DynamicBlockDrawing::purgePreventerOf(const PzDbObjectId& definitionId) const {
  PzSmartPtr<PzDbObject> record = pzdbSafeOpen<PzDbObject>(definitionId, PzDb::kForRead, true);
  // The extension dictionary may be absent, so the result is tested after the cast and a null id
  // is the answer, not a test failure.
  PzSmartPtr<PzDbObject> extension =
      PzDbObjectIdImpl::openObject(record->extensionDictionary(), PzDb::kForRead);
  const PzDbDictionary* dictionary = PzDbDictionary::cast(extension.get());
  return dictionary ? dictionary->getAt(kPurgePreventerKey) : PzDbObjectId();
}
