// Whole DXF drawings with the module loaded: the module's classes and
// objects are written by the host's drawing writer, read back by its
// reader, and a DXF reader of its own audits the file clean.
#include "framework/eval_graph.h"
#include "pzbase/rxclass.h"
#include "pzdb/block_table.h"
#include "pzdb/dxf_drawing.h"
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

} // namespace
