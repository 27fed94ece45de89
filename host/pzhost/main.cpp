// pzhost, the stand-in host program. It loads the dynamic-block module
// through the host's module loader, builds a drawing with a dynamic block
// definition (a block record whose extension dictionary holds an evaluation
// graph of module nodes joined by edges) and a reference to it, writes the
// drawing's module objects as DXF text to standard output, then destroys
// the drawing, stops and unloads the module.
//
// The host reaches the module's classes only through the runtime-class
// system (objects made by their registered classes) and their virtual
// operations; it does not link the module.
#include "framework/eval_graph.h"
#include "pzbase/module.h"
#include "pzbase/registry.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dxf_filer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void printUsage() {
  std::puts("usage: pzhost [--help] [--module PATH]\n"
            "  --module PATH  the module to load (default: pzdyn.pzm in the library folder)\n"
            "  --help         this text\n"
            "Loads the module, builds a drawing with a dynamic block definition and its\n"
            "evaluation graph, and prints the module's objects as DXF text.");
}

// The module in the library folder, found from the program's own folder by
// the relative path the build gives (the same in the build tree and once
// installed).
std::string defaultModulePath() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    return "pzdyn.pzm";
  return (self.parent_path() / PZHOST_MODULE_DIR / "pzdyn.pzm").lexically_normal().string();
}

int fail(const char* what, Pzen::ErrorStatus status) {
  std::fprintf(stderr, "pzhost: %s: %s\n", what, Pzen::statusName(status));
  return 1;
}

/// A new object of the module class registered for `typeName`, checked to be
/// of the module class `T` (whose declaration the host knows).
template <class T> T* createModuleObject(const wchar_t* typeName, PzSmartPtr<PzRxObject>& holder) {
  PzRxClass* cls = pzrxFindPzRxClass(typeName);
  holder = cls ? cls->create() : nullptr;
  PzRxClass* base = pzrxFindPzRxClass(T::className());
  if (!holder || !base || !holder->isKindOf(base))
    return nullptr;
  return static_cast<T*>(holder.get());
}

struct DrawingResult {
  std::string dxf;
  int nodes = 0;
  int edges = 0;
};

// Builds the drawing and answers the DXF text of its module objects.
Pzen::ErrorStatus buildDrawing(DrawingResult& result) {
  PzDbDatabase db;
  pzdbHostApplicationServices()->setWorkingDatabase(&db);

  // The block definition: a door outline.
  PzSmartPtr<PzDbBlockTableRecord> record = pzMakeCounted<PzDbBlockTableRecord>();
  Pzen::ErrorStatus status = record->setName(L"DOOR");
  PzSmartPtr<PzDbBlockTable> table = pzdbOpen<PzDbBlockTable>(db.blockTableId(), PzDb::kForWrite);
  if (status != Pzen::eOk || !table)
    return status != Pzen::eOk ? status : Pzen::eNoDatabase;
  PzDbObjectId recordId;
  if ((status = table->add(recordId, record.get())) != Pzen::eOk)
    return status;
  const PzGePoint3d corners[] = {{0, 0, 0}, {90, 0, 0}, {90, 210, 0}, {0, 210, 0}};
  for (int i = 0; i < 4; ++i) {
    PzSmartPtr<PzDbLine> line = pzMakeCounted<PzDbLine>(corners[i], corners[(i + 1) % 4]);
    if ((status = record->appendPzDbEntity(line.get())) != Pzen::eOk)
      return status;
  }

  // Its evaluation graph under "ACAD_ENHANCEDBLOCK".
  (void)record->createExtensionDictionary();
  PzSmartPtr<PzDbDictionary> dictionary =
      pzdbOpen<PzDbDictionary>(record->extensionDictionary(), PzDb::kForWrite);
  PzSmartPtr<PzRxObject> graphHolder;
  auto* graph = createModuleObject<PzDbEvalGraph>(L"PzDbEvalGraph", graphHolder);
  if (!dictionary || !graph)
    return Pzen::eNotRegistered;
  if ((status = dictionary->setAt(pzdyn::kEnhancedBlockKey, graph)) != Pzen::eOk)
    return status;

  const wchar_t* nodeClasses[] = {L"PzDbBlockPointParameter", L"PzDbBlockXYGrip",
                                  L"PzDbBlockMoveAction", L"PzDbBlockGripExpr"};
  std::vector<PzSmartPtr<PzRxObject>> holders(std::size(nodeClasses));
  std::vector<unsigned> ids(std::size(nodeClasses), 0);
  for (std::size_t i = 0; i < std::size(nodeClasses); ++i) {
    auto* node = createModuleObject<PzDbEvalExpr>(nodeClasses[i], holders[i]);
    if (!node)
      return Pzen::eNotRegistered;
    if ((status = db.addPzDbObject(node)) != Pzen::eOk ||
        (status = graph->addNode(node, ids[i])) != Pzen::eOk)
      return status;
  }
  // grip -> parameter -> action; the grip expression drives the grip and
  // is joined with the parameter both ways.
  const std::pair<int, int> edges[] = {{1, 0}, {0, 2}, {3, 1}};
  for (auto [from, to] : edges)
    if ((status = graph->addEdge(ids[from], ids[to])) != Pzen::eOk)
      return status;
  if ((status = graph->addEdge(ids[0], ids[3], true)) != Pzen::eOk)
    return status;
  result.nodes = static_cast<int>(ids.size());
  result.edges = static_cast<int>(std::size(edges)) + 2;

  // A reference of the block in model space.
  PzSmartPtr<PzDbBlockReference> reference = pzMakeCounted<PzDbBlockReference>();
  PzDbObjectId modelSpaceId;
  if ((status = table->getIdAt(L"*Model_Space", modelSpaceId)) != Pzen::eOk)
    return status;
  PzSmartPtr<PzDbBlockTableRecord> modelSpace =
      pzdbOpen<PzDbBlockTableRecord>(modelSpaceId, PzDb::kForWrite);
  if ((status = modelSpace->appendPzDbEntity(reference.get())) != Pzen::eOk ||
      (status = reference->setBlockTableRecord(recordId)) != Pzen::eOk ||
      (status = reference->setPosition(PzGePoint3d(1000, 500, 0))) != Pzen::eOk)
    return status;

  // The module's objects as DXF: the graph, then its nodes in node order.
  PzDbAsciiDxfFiler filer(&db);
  filer.wrString(999, L"pzdyn module objects of block DOOR");
  filer.wrString(0, L"SECTION");
  filer.wrString(2, L"OBJECTS");
  if ((status = graph->dxfOut(&filer)) != Pzen::eOk)
    return status;
  for (const PzSmartPtr<PzRxObject>& holder : holders)
    if ((status = static_cast<PzDbObject*>(holder.get())->dxfOut(&filer)) != Pzen::eOk)
      return status;
  filer.wrString(0, L"ENDSEC");
  filer.wrString(0, L"EOF");
  result.dxf = filer.text();

  pzdbHostApplicationServices()->setWorkingDatabase(nullptr);
  // Everything the counted pointers hold is closed before the drawing goes.
  return Pzen::eOk;
}

} // namespace

int main(int argc, char** argv) {
  std::string modulePath = defaultModulePath();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      printUsage();
      return 0;
    }
    if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc) {
      modulePath = argv[++i];
      continue;
    }
    std::fprintf(stderr, "pzhost: unknown argument %s\n", argv[i]);
    printUsage();
    return 2;
  }

  PzLoadedModule loaded;
  std::string why;
  if (pzrxLoadModule(modulePath, loaded, &why) != Pzen::eOk) {
    std::fprintf(stderr, "pzhost: cannot load %s: %s\n", modulePath.c_str(), why.c_str());
    return 1;
  }
  std::fprintf(stderr, "pzhost: loaded %s (API %d.%d.%d.%d)\n", modulePath.c_str(),
               loaded.apiVersion[0], loaded.apiVersion[1], loaded.apiVersion[2],
               loaded.apiVersion[3]);

  DrawingResult result;
  Pzen::ErrorStatus status = buildDrawing(result);
  pzrxUnloadModule(loaded);
  if (status != Pzen::eOk)
    return fail("building the drawing", status);
  std::fputs(result.dxf.c_str(), stdout);
  std::fprintf(stderr, "pzhost: block DOOR has a graph of %d nodes and %d edges; module unloaded\n",
               result.nodes, result.edges);
  return 0;
}
