// The representation data and the purge preventer as filed: their DWG data
// through every filer (the purge preventer's purge-filer form carrying
// nothing after the host part, either way), their DXF sections, readers that
// answer their status on broken input and change nothing then, the purge
// preventer's definition taken from where it lives, its creation by class
// name; and the proxy node as a plain node of a graph.
#include "references/representation_data.h"

#include "framework/eval_graph.h"
#include "pzbase/module.h"
#include "pzbase/registry.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "references/module.h"
#include "support/dxf_text.h"
#include "support/made_by_factory.h"
#include "support/module/dynamic_block_drawing.h"
#include "support/module/registered_classes.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// The two filed fields of a data object.
struct Fields {
  // The defaults are what PurgePreventerIsMadeByClassName compares a newly made preventer with, so
  // they must stay equal to the state a new data object starts in: version 1 and a null id.
  std::int16_t version = 1;
  PzDbObjectId dynamicBlockId;
  friend bool operator==(const Fields&, const Fields&) = default;
  // GoogleTest finds this function by argument-dependent lookup, so a failed comparison prints the
  // version and the handle value instead of the raw bytes of the struct.
  friend void PrintTo(const Fields& f, std::ostream* os) {
    *os << "{version " << f.version << ", handle " << f.dynamicBlockId.handle().value() << "}";
  }
};

// Reads the implementation object directly, so a check on what a reader stored does not depend on
// the accessors of the class.
Fields fieldsOf(const PzDbBlockRepresentationData* data) {
  const PzDbBlockRepresentationDataImpl* impl = implOf<PzDbBlockRepresentationDataImpl>(data);
  return {impl->version, impl->dynamicBlockId};
}

// Writes past the public setter, so a test can prepare an object in any state. setDynamicBlockId
// would also insist on write access, which SetDynamicBlockIdNeedsWriteAccess covers on its own.
void setFields(PzDbBlockRepresentationData* data, const Fields& fields) {
  PzDbBlockRepresentationDataImpl* impl = implOf<PzDbBlockRepresentationDataImpl>(data);
  impl->version = fields.version;
  impl->dynamicBlockId = fields.dynamicBlockId;
}

// Both data classes, for tables that run over them.
struct DataClass {
  const char* name;
  // Both entries hand back the base type, so the loops can treat them alike. It is a plain
  // function pointer, which is why the lambdas in the table capture nothing.
  PzSmartPtr<PzDbBlockRepresentationData> (*make)();
  // Picks the expectation for the purge filer; for the other filer types the two classes must
  // behave the same.
  bool purgePreventer;
};

const DataClass kDataClasses[] = {
    {"representation data", [] { return madeByFactory<PzDbBlockRepresentationData>(); }, false},
    {"purge preventer",
     [] {
       // The conversion to the base pointer is spelled out because the lambda must return exactly
       // the type in the signature of `make`; a lambda returning the derived smart pointer would
       // not convert to that function pointer.
       return PzSmartPtr<PzDbBlockRepresentationData>(
           madeByFactory<PzDbDynamicBlockPurgePreventer>());
     },
     true},
};

const PzDb::FilerType kFilerTypes[] = {
    PzDb::kFileFiler,    PzDb::kCopyFiler,       PzDb::kUndoFiler,      PzDb::kBagFiler,
    PzDb::kIdXlateFiler, PzDb::kPageFiler,       PzDb::kDeepCloneFiler, PzDb::kIdFiler,
    PzDb::kPurgeFiler,   PzDb::kWblockCloneFiler};

class RepresentationDataFiling : public RegisteredModuleClasses {
protected:
  // Two definitions give two different ids, so a test can preset an object with one and file the
  // other. A field that a reader skipped then shows the preset value instead of passing by chance.
  void SetUp() override {
    m_door = m_drawing.addDefinition(L"DOOR");
    m_window = m_drawing.addDefinition(L"WINDOW");
  }
  DynamicBlockDrawing m_drawing;
  PzDbObjectId m_door;
  PzDbObjectId m_window;
};

TEST_F(RepresentationDataFiling, DwgRoundTripThroughEveryFiler) {
  const Fields written{7, m_door};
  // Differs from `written` in both fields. The target object starts with these values, so the
  // final comparison tells a field that was read from one that was left alone.
  const Fields other{3, m_window};
  for (const DataClass& cls : kDataClasses) {
    for (PzDb::FilerType type : kFilerTypes) {
      SCOPED_TRACE(std::string(cls.name) + " through filer " + std::to_string(type));
      PzSmartPtr<PzDbBlockRepresentationData> source = cls.make();
      setFields(source.get(), written);
      PzDbMemoryDwgFiler out(type, &m_drawing.database());
      ASSERT_EQ(source->dwgOutFields(&out), Pzen::eOk);

      // One combination of the twenty is special: the purge preventer through kPurgeFiler. The
      // representation data through that same filer still writes its fields.
      const bool carriesNothing = cls.purgePreventer && type == PzDb::kPurgeFiler;
      // The qualified call below bypasses virtual dispatch and writes the base class part alone,
      // which gives a reference stream to compare with the full one.
      PzDbMemoryDwgFiler hostPart(type, &m_drawing.database());
      ASSERT_EQ(source->PzDbObject::dwgOutFields(&hostPart), Pzen::eOk);
      // Checked in both directions: the streams must be equal for the special combination and must
      // differ for the rest, so a class that stopped writing its fields through some filer would
      // fail here.
      EXPECT_EQ(out.bytes() == hostPart.bytes(), carriesNothing);

      // The reading filer gets the same type as the writing one, because the type decides which
      // fields are in the stream; a mismatch would make the reader look for data that was not
      // written.
      PzDbMemoryDwgFiler in =
          PzDbMemoryDwgFiler::fromBytes(out.bytes(), type, &m_drawing.database());
      PzSmartPtr<PzDbBlockRepresentationData> read = cls.make();
      setFields(read.get(), other);
      EXPECT_EQ(read->dwgInFields(&in), Pzen::eOk);
      // The reader has to consume exactly what the writer produced. Bytes left over would shift
      // whatever follows the object in a larger stream.
      EXPECT_TRUE(in.atEnd());
      // For the purge preventer through the purge filer the preset {3, WINDOW} must survive the
      // read; in the other cases both fields become {7, DOOR}.
      EXPECT_EQ(fieldsOf(read.get()), carriesNothing ? other : written);
    }
  }
}

TEST_F(RepresentationDataFiling, DwgReadersOfATruncatedStreamChangeNothing) {
  const Fields kept{3, m_window};
  for (const DataClass& cls : kDataClasses) {
    PzSmartPtr<PzDbBlockRepresentationData> source = cls.make();
    setFields(source.get(), {7, m_door});
    PzDbMemoryDwgFiler out(PzDb::kCopyFiler, &m_drawing.database());
    ASSERT_EQ(source->dwgOutFields(&out), Pzen::eOk);
    // A named vector, so that both iterators of the range constructed below belong to the same
    // container.
    const std::vector<std::uint8_t> bytes = out.bytes();
    // Tries each proper prefix, from the empty stream up to one byte short. The full length is
    // left out because that read would succeed.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      SCOPED_TRACE(std::string(cls.name) + " cut at " + std::to_string(length));
      PzDbMemoryDwgFiler in = PzDbMemoryDwgFiler::fromBytes(
          {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)}, PzDb::kCopyFiler,
          &m_drawing.database());
      PzSmartPtr<PzDbBlockRepresentationData> read = cls.make();
      setFields(read.get(), kept);
      // Some cuts fall after one field is already complete in the stream. The object must still
      // keep {3, WINDOW}, so a reader may store its values only once all of its reads have
      // succeeded.
      EXPECT_EQ(read->dwgInFields(&in), Pzen::eFilerError);
      EXPECT_EQ(fieldsOf(read.get()), kept);
    }
  }
}

TEST_F(RepresentationDataFiling, RepresentationDataDxfSection) {
  PzSmartPtr<PzDbBlockRepresentationData> data = madeByFactory<PzDbBlockRepresentationData>();
  setFields(data.get(), {7, m_door});
  const DxfItems items = dxfItemsOf(dxfTextOf(data.get()));
  // Looks at the tail alone, so the items of the host part in front of it need not be spelled out
  // here.
  const DxfItems section(items.end() - 3, items.end());
  EXPECT_EQ(
      section,
      (DxfItems{{100, "AcDbBlockRepresentationData"}, {70, "7"}, {340, dxfHandleText(m_door)}}));
}

TEST_F(RepresentationDataFiling, PurgePreventerDxfSectionCarriesNoId) {
  PzSmartPtr<PzDbDynamicBlockPurgePreventer> preventer =
      madeByFactory<PzDbDynamicBlockPurgePreventer>();
  setFields(preventer.get(), {7, m_door});
  const DxfItems items = dxfItemsOf(dxfTextOf(preventer.get()));
  // Taking exactly two items is what proves that no id is written: a trailing 340 item would push
  // the marker out of this window and the comparison would fail.
  const DxfItems section(items.end() - 2, items.end());
  EXPECT_EQ(section, (DxfItems{{100, "AcDbDynamicBlockPurgePreventer"}, {70, "7"}}));
}

// The host part of a fresh object (its owner), then a section.
DxfItems dataItems(const std::string& owner, DxfItems section) {
  // The owner goes first, as the reader of the host part has to get past it before the section
  // starts. The tests pass "0" for an object without an owner.
  DxfItems items{{330, owner}};
  items.insert(items.end(), section.begin(), section.end());
  return items;
}

struct DxfReadCase {
  const char* name;
  DxfItems section; // after the host part; "DOOR" in a 340 value stands for its handle
  Pzen::ErrorStatus status;
  // A function instead of a value, since the table is built before any fixture exists, while the
  // id of DOOR is known only after SetUp has run.
  Fields (*expected)(const Fields& before, const PzDbObjectId& door);
};

// The failing cases hand back `before` unchanged. In the last one the valid 340 item comes before
// the broken 70 item, so a reader that stored the id as soon as it met it would leave DOOR in the
// object instead of WINDOW.
const DxfReadCase kRepresentationDataCases[] = {
    {"version and id",
     {{100, "AcDbBlockRepresentationData"}, {70, "7"}, {340, "DOOR"}},
     Pzen::eOk,
     [](const Fields&, const PzDbObjectId& door) {
       return Fields{7, door};
     }},
    {"groups in another order, unknown groups skipped",
     {{100, "AcDbBlockRepresentationData"}, {340, "DOOR"}, {90, "12"}, {70, "7"}},
     Pzen::eOk,
     [](const Fields&, const PzDbObjectId& door) {
       return Fields{7, door};
     }},
    {"without 340 the id stays",
     {{100, "AcDbBlockRepresentationData"}, {70, "7"}},
     Pzen::eOk,
     [](const Fields& before, const PzDbObjectId&) {
       // Only the version moves, from 3 to 7; the id is still the preset WINDOW. A missing group
       // is no error and does not reset its field.
       return Fields{7, before.dynamicBlockId};
     }},
    {"an unknown handle reads as no definition",
     {{100, "AcDbBlockRepresentationData"}, {70, "7"}, {340, "FFFFF"}},
     Pzen::eOk,
     [](const Fields&, const PzDbObjectId&) {
       // The handle is well formed but belongs to no object of the drawing. The status stays eOk
       // and the preset id is replaced by a null one, unlike the case where the 340 item is
       // absent.
       return Fields{7, PzDbObjectId()};
     }},
    {"marker missing",
     {{70, "7"}, {340, "DOOR"}},
     Pzen::eBadDxfData,
     [](const Fields& before, const PzDbObjectId&) { return before; }},
    {"another marker",
     {{100, "AcDbDynamicBlockPurgePreventer"}, {70, "7"}},
     Pzen::eBadDxfData,
     [](const Fields& before, const PzDbObjectId&) { return before; }},
    {"a version that is no number",
     {{100, "AcDbBlockRepresentationData"}, {340, "DOOR"}, {70, "seven"}},
     Pzen::eBadDxfData,
     [](const Fields& before, const PzDbObjectId&) { return before; }},
};

// Takes the items by value, so replacing the placeholder leaves the shared case tables as they
// are. A value equal to "DOOR" is replaced whatever its group code.
std::string withHandles(DxfItems items, const PzDbObjectId& door) {
  for (auto& [code, value] : items)
    if (value == "DOOR")
      value = dxfHandleText(door);
  return dxfTextOfItems(items);
}

TEST_F(RepresentationDataFiling, RepresentationDataDxfReaderStatuses) {
  const Fields before{3, m_window};
  for (const DxfReadCase& c : kRepresentationDataCases) {
    SCOPED_TRACE(c.name);
    // Each case gets a valid host part with no owner, so a failing status can come only from the
    // section itself.
    PzDbAsciiDxfFiler filer(withHandles(dataItems("0", c.section), m_door), &m_drawing.database());
    PzSmartPtr<PzDbBlockRepresentationData> read = madeByFactory<PzDbBlockRepresentationData>();
    setFields(read.get(), before);
    EXPECT_EQ(read->dxfInFields(&filer), c.status);
    EXPECT_EQ(fieldsOf(read.get()), c.expected(before, m_door));
  }
}

TEST_F(RepresentationDataFiling, DxfRoundTripInTheDrawing) {
  PzSmartPtr<PzDbBlockRepresentationData> data = madeByFactory<PzDbBlockRepresentationData>();
  setFields(data.get(), {7, m_door});
  PzDbAsciiDxfFiler out(&m_drawing.database());
  ASSERT_EQ(data->dxfOutFields(&out), Pzen::eOk);
  // Reads with the same database that wrote the text, so the handle in the 340 item resolves to
  // the very id that was set. The fresh object starts at version 1 with a null id, so both
  // expected values must come from the text.
  PzDbAsciiDxfFiler in(out.text(), &m_drawing.database());
  PzSmartPtr<PzDbBlockRepresentationData> read = madeByFactory<PzDbBlockRepresentationData>();
  EXPECT_EQ(read->dxfInFields(&in), Pzen::eOk);
  EXPECT_EQ(fieldsOf(read.get()), (Fields{7, m_door}));
}

// Read inside the extension dictionary of WINDOW, the purge preventer names
// WINDOW whatever it named before; outside any dictionary that opens it
// names no definition.
TEST_F(RepresentationDataFiling, PurgePreventerTakesTheRecordThatHoldsIt) {
  const auto ownerOf = [](const PzDbObjectId& id) {
    return pzdbSafeOpen<PzDbObject>(id, PzDb::kForRead, true)->ownerId();
  };
  // The owner of the preventer already filed in WINDOW is the dictionary that holds it. Its handle
  // goes into the 330 item, which is the only link from the text to WINDOW.
  const std::string owner = dxfHandleText(ownerOf(m_drawing.purgePreventerOf(m_window)));
  const PzDbObjectId gone = m_drawing.addDefinition(L"GONE");
  // The handle has to be fetched before the erase below, while GONE and its preventer are still
  // intact. The handle text then stands for an owner that exists but is erased.
  const std::string erasedOwner = dxfHandleText(ownerOf(m_drawing.purgePreventerOf(gone)));
  m_drawing.erase(gone);

  struct Case {
    const char* name;
    DxfItems items;
    Pzen::ErrorStatus status;
    Fields expected;
  };
  // DOOR as the starting id differs from both results a successful read can give, WINDOW and null,
  // so the three outcomes cannot be confused.
  const Fields before{3, m_door};
  const Fields inWindow{7, m_window};
  const Fields nowhere{7, PzDbObjectId()};
  const DxfItems section = {{100, "AcDbDynamicBlockPurgePreventer"}, {70, "7"}};
  // Successful reads set the version to 7 and derive the id from the owner, even where a 340 item
  // names DOOR. An owner that leads to no definition gives a null id with eOk, not an error. The
  // failures, including a host part broken before the section begins, must leave {3, DOOR} in
  // place.
  const Case cases[] = {
      {"in the extension dictionary", dataItems(owner, section), Pzen::eOk, inWindow},
      {"a 340 item is not read",
       dataItems(owner, {{100, "AcDbDynamicBlockPurgePreventer"}, {70, "7"}, {340, "DOOR"}}),
       Pzen::eOk, inWindow},
      {"without an owner", dataItems("0", section), Pzen::eOk, nowhere},
      {"an owner the drawing does not hold", dataItems("FFFFF", section), Pzen::eOk, nowhere},
      {"an owner that is erased", dataItems(erasedOwner, section), Pzen::eOk, nowhere},
      {"marker missing", dataItems(owner, {{70, "7"}}), Pzen::eBadDxfData, before},
      {"the representation data's marker",
       dataItems(owner, {{100, "AcDbBlockRepresentationData"}, {70, "7"}}), Pzen::eBadDxfData,
       before},
      {"a version that is no number",
       dataItems(owner, {{100, "AcDbDynamicBlockPurgePreventer"}, {70, "x"}}), Pzen::eBadDxfData,
       before},
      {"a broken host part",
       {{330, "not a handle"}, {100, "AcDbDynamicBlockPurgePreventer"}},
       Pzen::eBadDxfData,
       before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbAsciiDxfFiler filer(withHandles(c.items, m_door), &m_drawing.database());
    PzSmartPtr<PzDbDynamicBlockPurgePreventer> read =
        madeByFactory<PzDbDynamicBlockPurgePreventer>();
    setFields(read.get(), before);
    EXPECT_EQ(read->dxfInFields(&filer), c.status);
    EXPECT_EQ(fieldsOf(read.get()), c.expected);
  }
}

// What a purge preventer outside any drawing writes as DXF, a fresh one
// reads: it names no definition then.
TEST_F(RepresentationDataFiling, PurgePreventerOutsideADrawingReadsItsOwnDxf) {
  PzSmartPtr<PzDbDynamicBlockPurgePreventer> source =
      madeByFactory<PzDbDynamicBlockPurgePreventer>();
  // The id is set to DOOR although the object sits in no dictionary, so the text can pass on the
  // version but not the id.
  setFields(source.get(), {7, m_door});
  PzDbAsciiDxfFiler in(dxfTextOf(source.get()), &m_drawing.database());
  PzSmartPtr<PzDbDynamicBlockPurgePreventer> read = madeByFactory<PzDbDynamicBlockPurgePreventer>();
  EXPECT_EQ(read->dxfInFields(&in), Pzen::eOk);
  EXPECT_EQ(fieldsOf(read.get()), (Fields{7, PzDbObjectId()}));
}

TEST_F(RepresentationDataFiling, SetDynamicBlockIdNeedsWriteAccess) {
  const PzDbObjectId preventerId = m_drawing.purgePreventerOf(m_door);
  // Opened for reading on purpose: the first call to the setter has to be refused, and the same
  // pointer is then upgraded so that only the open mode differs between the two calls.
  PzSmartPtr<PzDbDynamicBlockPurgePreventer> preventer =
      pzdbSafeOpen<PzDbDynamicBlockPurgePreventer>(preventerId, PzDb::kForRead);
  EXPECT_EQ(fieldsOf(preventer.get()).dynamicBlockId, m_door);
  EXPECT_EQ(thrownStatus([&] { preventer->setDynamicBlockId(m_window); }), Pzen::eNotOpenForWrite);
  ASSERT_EQ(preventer->upgradeOpen(), Pzen::eOk);
  preventer->setDynamicBlockId(m_window);
  EXPECT_EQ(fieldsOf(preventer.get()).dynamicBlockId, m_window);
}

TEST_F(RepresentationDataFiling, PurgePreventerIsMadeByClassName) {
  PzSmartPtr<PzDbDynamicBlockPurgePreventer> made =
      PzDbDynamicBlockPurgePreventer::safeCreateByClassName();
  ASSERT_TRUE(made);
  // Compares the exact class; isKindOf would also accept a derived one.
  EXPECT_EQ(made->isA(), PzDbDynamicBlockPurgePreventer::desc());
  EXPECT_EQ(fieldsOf(made.get()), Fields{});
}

std::string modulePath() {
  // The environment variable wins over the path compiled in through the macro of the same name.
  // Only an unset variable falls back; one set to an empty string is returned as it is.
  const char* path = std::getenv("PZ_MODULE_PATH");
  return path ? path : PZ_MODULE_PATH;
}

// Without the class registered, the module's application is loaded through
// the dynamic linker when the host knows its file, and the class is found
// then; otherwise the class is not found.
TEST(PurgePreventerByClassName, LoadsTheModuleWhenTheClassIsMissing) {
  // A plain TEST without the fixture, because the class must not be registered at the start;
  // otherwise creation would succeed at once and neither the failure nor the loading would be
  // exercised.
  ASSERT_EQ(pzrxFindPzRxClass(L"PzDbDynamicBlockPurgePreventer"), nullptr);
  // Starts as eOk, so if nothing is thrown the check of the code below fails instead of passing
  // unnoticed.
  PzError failure(Pzen::eOk);
  try {
    (void)PzDbDynamicBlockPurgePreventer::safeCreateByClassName();
  } catch (const PzError& error) {
    failure = error;
  }
  EXPECT_EQ(failure.code(), Pzen::eNotRegistered);
  // The message carries the name with the Ac prefix, while the registry is asked for the one with
  // the Pz prefix.
  EXPECT_EQ(failure.description(), L"AcDbDynamicBlockPurgePreventer class was not found");

  PzRxDynamicLinker* linker = pzrxDynamicLinker();
  linker->setApplicationPath(kDynBlocksApplicationName, modulePath());
  {
    // The enclosing block releases the object before the application is unloaded, since the code
    // that destroys it belongs to the module.
    PzSmartPtr<PzDbDynamicBlockPurgePreventer> made =
        PzDbDynamicBlockPurgePreventer::safeCreateByClassName();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isKindOf(pzrxFindPzRxClass(L"PzDbDynamicBlockPurgePreventer")));
    EXPECT_TRUE(linker->isApplicationLoaded(kDynBlocksApplicationName));
  }
  EXPECT_EQ(linker->unloadApplication(kDynBlocksApplicationName), Pzen::eOk);
  linker->setApplicationPath(kDynBlocksApplicationName, "");
  // Unloading must take the class out of the registry again, which also restores the state that
  // the first assertion of this test needs when it is repeated in one process.
  EXPECT_EQ(pzrxFindPzRxClass(L"PzDbDynamicBlockPurgePreventer"), nullptr);
}

// A graph holding a proxy node files, reads back and evaluates it like a
// plain expression.
TEST_F(RepresentationDataFiling, GraphWithAProxyNodeLoadsSavesAndEvaluates) {
  PzSmartPtr<PzDbEvalGraph> graph = m_drawing.graphOf(m_door, PzDb::kForWrite);
  ASSERT_TRUE(graph);
  PzSmartPtr<PzDbDynamicBlockProxyNode> node = madeByFactory<PzDbDynamicBlockProxyNode>();
  ASSERT_EQ(m_drawing.database().addPzDbObject(node.get()), Pzen::eOk);
  // Assigned by the graph in addNode. The checks below compare with this value, so they hold
  // whatever number the graph hands out.
  unsigned nodeId = 0;
  ASSERT_EQ(graph->addNode(node.get(), nodeId), Pzen::eOk);

  const DxfItems items = dxfItemsOf(dxfTextOf(node.get()));
  // The text must end with the AcDbEvalExpr section. A section of the proxy node's own after it
  // would shift this window of four items and fail the comparison.
  const DxfItems section(items.end() - 4, items.end());
  EXPECT_EQ(section,
            (DxfItems{{100, "AcDbEvalExpr"}, {90, std::to_string(nodeId)}, {98, "33"}, {99, "1"}}));

  PzDbAsciiDxfFiler nodeText(dxfTextOf(node.get()), &m_drawing.database());
  PzSmartPtr<PzDbDynamicBlockProxyNode> fromDxf = madeByFactory<PzDbDynamicBlockProxyNode>();
  ASSERT_EQ(fromDxf->dxfInFields(&nodeText), Pzen::eOk);
  EXPECT_EQ(fromDxf->nodeId(), nodeId);

  PzDbMemoryDwgFiler out(PzDb::kFileFiler, &m_drawing.database());
  ASSERT_EQ(node->dwgOutFields(&out), Pzen::eOk);
  PzDbMemoryDwgFiler in =
      PzDbMemoryDwgFiler::fromBytes(out.bytes(), PzDb::kFileFiler, &m_drawing.database());
  PzSmartPtr<PzDbDynamicBlockProxyNode> read = madeByFactory<PzDbDynamicBlockProxyNode>();
  ASSERT_EQ(read->dwgInFields(&in), Pzen::eOk);
  EXPECT_EQ(read->nodeId(), nodeId);

  PzDbAsciiDxfFiler dxfOut(&m_drawing.database());
  ASSERT_EQ(graph->dxfOut(&dxfOut), Pzen::eOk);
  // The whole object is filed here, through dxfOut and dxfIn instead of the Fields calls, so one
  // item is stepped over before dxfIn takes the rest.
  PzDbAsciiDxfFiler dxfIn(dxfOut.text(), &m_drawing.database());
  ASSERT_EQ(dxfIn.nextItem(), 0);
  PzSmartPtr<PzDbEvalGraph> readGraph(PzDbEvalGraph::desc()->create());
  ASSERT_EQ(readGraph->dxfIn(&dxfIn), Pzen::eOk);
  // getNode hands out a raw pointer to an opened object, so it has to be closed by hand; no smart
  // pointer does it here.
  PzDbObject* found = nullptr;
  ASSERT_EQ(readGraph->getNode(nodeId, PzDb::kForRead, found), Pzen::eOk);
  // The graph that was read leads to the same object in the database, not to a copy of the node.
  EXPECT_EQ(found, node.get());
  (void)found->close();

  // Activation comes before evaluation. Activating the proxy node must pull in no other node,
  // hence a length of 1.
  PzArray<unsigned> activated;
  ASSERT_EQ(graph->activate(PzArray<unsigned>{nodeId}, &activated), Pzen::eOk);
  EXPECT_EQ(activated.length(), 1);
  EXPECT_EQ(graph->evaluate(), Pzen::eOk);
}

} // namespace
