// Whole DXF drawings with the module loaded: the module's classes and
// objects are written by the host's drawing writer, read back by its
// reader, and a DXF reader of its own audits the file clean.
#include "framework/eval_graph.h"
#include "pzbase/rxclass.h"
#include "pzdb/block_table.h"
#include "pzdb/dxf_drawing.h"
#include "references/dyn_block_reference.h"
#include "references/representation_context.h"
#include "support/module/door_references.h"
#include "support/module/edited_reference.h"
#include "support/module/loaded_module.h"
#include "support/sample_drawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The sample drawing, whose block PANEL carries a graph under its key with
// a linear parameter, its grip and a move action, the action driven by the
// parameter; made through the registered classes, as a host makes objects
// of a module's classes.
class DxfDrawingWithModule : public LoadedModule {
protected:
  void SetUp() override {
    LoadedModule::SetUp();
    sample = fillSampleDrawing(*db);
    PzSmartPtr<PzDbBlockTableRecord> panel =
        pzdbOpen<PzDbBlockTableRecord>(sample.panel, PzDb::kForWrite);
    ASSERT_EQ(PzDbEvalGraph::createGraph(panel.get(), pzdyn::kEnhancedBlockKey), Pzen::eOk);
    PzDbEvalGraph* graph = nullptr;
    ASSERT_EQ(
        PzDbEvalGraph::getGraph(panel.get(), pzdyn::kEnhancedBlockKey, &graph, PzDb::kForWrite),
        Pzen::eOk);
    PzSmartPtr<PzDbEvalGraph> held(graph, kPzAttach);
    unsigned parameter = addNode(graph, L"AcDbBlockLinearParameter");
    (void)addNode(graph, L"AcDbBlockLinearGrip");
    unsigned action = addNode(graph, L"AcDbBlockMoveAction");
    ASSERT_EQ(graph->addEdge(parameter, action), Pzen::eOk);
  }
  void TearDown() override {
    db.reset();
    LoadedModule::TearDown();
  }

  unsigned addNode(PzDbEvalGraph* graph, const wchar_t* className) {
    PzRxClass* cls = pzrxClassByRegisteredName(className);
    EXPECT_NE(cls, nullptr) << PzString(className).toUtf8();
    PzSmartPtr<PzDbEvalExpr> node(cls ? cls->create() : nullptr);
    EXPECT_TRUE(node);
    if (!node)
      return 0;
    EXPECT_EQ(db->addPzDbObject(node.get()), Pzen::eOk);
    unsigned nodeId = 0;
    EXPECT_EQ(graph->addNode(node.get(), nodeId), Pzen::eOk);
    return nodeId;
  }

  std::string text() {
    std::string written;
    EXPECT_EQ(pzdbDxfDrawingText(db.get(), written), Pzen::eOk);
    return written;
  }

  std::unique_ptr<PzDbDatabase> db = std::make_unique<PzDbDatabase>();
  SampleDrawing sample;
};

TEST_F(DxfDrawingWithModule, ClassesSectionNamesTheModulesClasses) {
  const std::string written = text();
  const std::size_t classes = written.find("2\nCLASSES\n");
  const std::size_t end = written.find("0\nENDSEC\n", classes);
  const std::string section = written.substr(classes, end - classes);
  for (const char* name :
       {"ACAD_EVALUATION_GRAPH", "BLOCKLINEARPARAMETER", "BLOCKLINEARGRIP", "BLOCKMOVEACTION"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(section.find(std::string("0\nCLASS\n1\n") + name + "\n"), std::string::npos);
  }
  EXPECT_NE(section.find("1\nACAD_EVALUATION_GRAPH\n2\nAcDbEvalGraph\n3\nObjectDBX Classes\n"
                         "90\n1153\n91\n1\n"),
            std::string::npos);
  // Host classes are not listed: they are the format's own.
  EXPECT_EQ(section.find("1\nDICTIONARY\n"), std::string::npos);
}

TEST_F(DxfDrawingWithModule, SaveOpenSaveGivesTheSameText) {
  const std::string first = text();
  std::unique_ptr<PzDbDatabase> opened;
  PzDbDxfProblem problem;
  ASSERT_EQ(pzdbReadDxfDrawingText(first, opened, &problem), Pzen::eOk)
      << problem.line << ": " << problem.message.toUtf8();
  std::string second;
  ASSERT_EQ(pzdbDxfDrawingText(opened.get(), second), Pzen::eOk);
  EXPECT_EQ(second, first);
  // The graph is found again under its key, with its nodes.
  PzSmartPtr<PzDbBlockTableRecord> panel = pzdbOpen<PzDbBlockTableRecord>(
      opened->getPzDbObjectId(sample.panel.handle()), PzDb::kForRead);
  PzDbEvalGraph* graph = nullptr;
  ASSERT_EQ(PzDbEvalGraph::getGraph(panel.get(), pzdyn::kEnhancedBlockKey, &graph, PzDb::kForRead),
            Pzen::eOk);
  PzSmartPtr<PzDbEvalGraph> held(graph, kPzAttach);
  PzArray<unsigned> nodes;
  ASSERT_EQ(graph->getAllNodes(nodes), Pzen::eOk);
  EXPECT_EQ(nodes.length(), 3);
}

// ezdxf, run by Debian's python3, opens the drawing and audits it clean.
TEST_F(DxfDrawingWithModule, PeerReaderAuditsTheDrawingClean) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "pzdyn_drawing_with_graph.dxf").string();
  ASSERT_EQ(pzdbWriteDxfDrawing(db.get(), path), Pzen::eOk);
  const std::string command =
      std::string("/usr/bin/python3 ") + PZ_DXF_PEER_CHECK + " " + path +
      " --expect-blocks PANEL,BOLT"
      " --expect-entities LINE,CIRCLE,ARC,LWPOLYLINE,TEXT,MTEXT,HATCH,DIMENSION,LEADER,"
      "MULTILEADER,INSERT,ATTDEF"
      " --expect-classes ACAD_EVALUATION_GRAPH,BLOCKLINEARPARAMETER,BLOCKLINEARGRIP,"
      "BLOCKMOVEACTION"
      " --expect-objects DICTIONARY,XRECORD,ACAD_EVALUATION_GRAPH,BLOCKLINEARPARAMETER";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The DOOR block of the fixture with two references, the first set to a new
// width before the drawing is written: the opened drawing writes the same
// text, its references are still dynamic with their widths, and a width set
// in the opened drawing moves the right-hand lines of a fresh copy.
class DoorDrawingDxf : public DoorReferences {
protected:
  void TearDown() override {
    if (opened)
      for (const PzDbObjectId& id : {first, second})
        if (auto reference = pzdbOpen<PzDbBlockReference>(inOpened(id), PzDb::kForWrite))
          clearBlockRepresentationContext(reference.get());
    DoorReferences::TearDown();
  }

  PzDbObjectId inOpened(const PzDbObjectId& id) const {
    return opened->getPzDbObjectId(id.handle());
  }
  double widthOf(const PzDbObjectId& referenceId) const {
    return doubleOf(property(inOpened(referenceId), L"Width").value());
  }
  // The x of each line's start in the block the reference shows.
  std::vector<double> shownLines(const PzDbObjectId& referenceId) const {
    std::vector<double> xs;
    for (const PzGePoint3d& start : lineStarts(shownBlock(inOpened(referenceId))))
      xs.push_back(start.x);
    return xs;
  }

  std::unique_ptr<PzDbDatabase> opened;
};

TEST_F(DoorDrawingDxf, AnEditedReferenceStaysDynamicThroughSaveOpenSave) {
  ASSERT_EQ(property(first, L"Width").setValue(PzDbEvalVariant(120.0)), Pzen::eOk);
  std::string written;
  ASSERT_EQ(pzdbDxfDrawingText(&drawing.database(), written), Pzen::eOk);
  PzDbDxfProblem problem;
  ASSERT_EQ(pzdbReadDxfDrawingText(written, opened, &problem), Pzen::eOk)
      << problem.line << ": " << problem.message.toUtf8();
  std::string again;
  ASSERT_EQ(pzdbDxfDrawingText(opened.get(), again), Pzen::eOk);
  EXPECT_EQ(again, written);

  EXPECT_TRUE(PzDbDynBlockReference(inOpened(first)).isDynamicBlock());
  EXPECT_EQ(PzDbDynBlockReference(inOpened(first)).dynamicBlockTableRecord(),
            inOpened(door->definitionId));
  EXPECT_EQ(widthOf(first), 120.0);
  EXPECT_EQ(widthOf(second), DoorBlock::kWidth);
  EXPECT_EQ(shownLines(first), (std::vector<double>{0, 120, 120, 120}));

  ASSERT_EQ(property(inOpened(second), L"Width").setValue(PzDbEvalVariant(60.0)), Pzen::eOk);
  EXPECT_EQ(widthOf(second), 60.0);
  EXPECT_EQ(shownLines(second), (std::vector<double>{0, 60, 60, 60}));
  EXPECT_EQ(shownLines(first), (std::vector<double>{0, 120, 120, 120}));
  EXPECT_EQ(lineStarts(inOpened(door->definitionId)).size(), 4u);
  EXPECT_EQ(lineStarts(inOpened(door->definitionId))[1].x, DoorBlock::kWidth);
  std::string edited;
  ASSERT_EQ(pzdbDxfDrawingText(opened.get(), edited), Pzen::eOk);
  std::unique_ptr<PzDbDatabase> reopened;
  ASSERT_EQ(pzdbReadDxfDrawingText(edited, reopened), Pzen::eOk);
  std::string last;
  ASSERT_EQ(pzdbDxfDrawingText(reopened.get(), last), Pzen::eOk);
  EXPECT_EQ(last, edited);
}

} // namespace
