// pzhost, the stand-in host program. It loads the dynamic-block module
// through the host's module loader and runs its main job: a drawing with a
// dynamic block definition "DOOR" (a frame of lines, the swing as an arc and
// an attribute definition; an evaluation graph with the linear parameter
// "Width", its two grips and a move action on the right-hand side) and two
// references of it. Going through the tools extension as a host does, it
// lists the first reference's properties, sets "Width" to 120, lists them
// again with the anonymous block the reference now shows; its further steps
// (tools_step, redefine_step, visibility_step, family_steps, table_step,
// constraint_step) add and edit more references and blocks, one per family
// of parameters, and it writes
// the drawing as a DXF file. Then it destroys the drawing, stops and
// unloads the module.
//
// The host reaches the module's classes only through the runtime-class
// system (objects made by their registered classes), their virtual
// operations and their DXF data; it does not link the module.
#include "open_drawing.h"

#include "actions/move_action.h"
#include "framework/block_grip.h"
#include "framework/eval_graph.h"
#include "host/pzhost/constraint_step.h"
#include "host/pzhost/drawing_steps.h"
#include "host/pzhost/family_steps.h"
#include "host/pzhost/redefine_step.h"
#include "host/pzhost/table_step.h"
#include "host/pzhost/tools_step.h"
#include "host/pzhost/visibility_step.h"
#include "parameters/two_point_parameter.h"
#include "pzbase/module.h"
#include "pzbase/registry.h"
#include "pzdb/attribute.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dxf_drawing.h"
#include "pzdb/dyn_blocks_tools.h"
#include "pzdb/services.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

void printUsage() {
  std::puts("usage: pzhost [--help] [--module PATH] [FILE]\n"
            "       pzhost [--module PATH] --open FILE [--set NAME=VALUE] [--save OUT]\n"
            "  --module PATH  the module to load (default: pzdyn.pzm in the library folder)\n"
            "  --help         this text\n"
            "  FILE           the DXF file to write (default: door.dxf in the current folder)\n"
            "Loads the module, builds a drawing with the dynamic block DOOR and two\n"
            "references, sets the first one's Width through the tools extension and\n"
            "writes the drawing as a DXF file.\n"
            "With --open: opens the DXF drawing FILE and lists its block references\n"
            "with their properties; --set sets the property NAME of every dynamic\n"
            "reference that has it and saves the drawing to OUT (to FILE without\n"
            "--save); --save alone saves the drawing as it was opened.");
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

// ---------------------------------------------------------------------------
// The DOOR block

constexpr double kWidth = 90.0;
constexpr double kHeight = 210.0;

struct Door {
  PzDbObjectId definitionId;
  PzDbObjectId firstId;
  PzDbObjectId secondId;
  std::vector<PzSmartPtr<PzRxObject>> holders;
};

Pzen::ErrorStatus appendEntity(PzDbBlockTableRecord* record, PzDbEntity* entity,
                               PzDbObjectId* id = nullptr) {
  PzDbObjectId made;
  Pzen::ErrorStatus status = record->appendPzDbEntity(made, entity);
  if (id)
    *id = made;
  return status;
}

// The linear parameter "Width" from the origin to (width, 0): its
// definition points, name and value set through its data, its current and
// updated points through its instance data.
Pzen::ErrorStatus makeWidthParameter(PzDbBlockParameter* parameter, PzDbDatabase& db) {
  parameter->setName(L"Width");
  std::vector<DxfItem> items = fieldsOf(parameter, &db);
  setItems(items, "AcDbBlock2PtParameter", 1011, {number(kWidth)});
  replaceSection(items, "AcDbBlockLinearParameter",
                 {{305, "Width"},
                  {306, "Door width"},
                  {140, "0"},
                  {307, ""},
                  {96, "11"},
                  {141, "60"},
                  {142, "120"},
                  {143, "0"},
                  {175, "3"},
                  {144, "60"},
                  {144, "90"},
                  {144, "120"}});
  Pzen::ErrorStatus status = readFields(parameter, items, &db);
  if (status != Pzen::eOk)
    return status;
  PzSmartPtr<PzResBuf> data = parameter->saveInstanceData();
  // The header, then the updated base and end points and the negated normal.
  PzResBuf* end = data ? data->last() : nullptr;
  int points = 0;
  for (PzResBuf* item = data.get(); item; item = item->nextRb())
    if (item->restype() == 10 && ++points == 2)
      end = item;
  if (points != 3 || !end)
    return Pzen::eInvalidInput;
  end->setPoint3d(PzGePoint3d(kWidth, 0, 0));
  return parameter->loadInstanceData(data.get(), false) ? Pzen::eOk : Pzen::eInvalidInput;
}

// The definition: a frame of lines, the swing as an arc and an attribute
// definition; the right-hand jamb and the swing move with the width.
Pzen::ErrorStatus buildDefinition(PzDbDatabase& db, Door& door, PzArray<PzDbObjectId>& rightSide) {
  Pzen::ErrorStatus status = addDynamicBlock(db, L"DOOR", door.definitionId);
  PzSmartPtr<PzDbBlockTableRecord> record =
      status == Pzen::eOk ? pzdbOpen<PzDbBlockTableRecord>(door.definitionId, PzDb::kForWrite)
                          : nullptr;
  if (!record)
    return status != Pzen::eOk ? status : Pzen::eNoDatabase;
  PzDbObjectId id;
  PzSmartPtr<PzDbLine> left =
      pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(0, kHeight, 0));
  PzSmartPtr<PzDbLine> right =
      pzMakeCounted<PzDbLine>(PzGePoint3d(kWidth, 0, 0), PzGePoint3d(kWidth, kHeight, 0));
  PzSmartPtr<PzDbArc> swing =
      pzMakeCounted<PzDbArc>(PzGePoint3d(kWidth, 0, 0), PzGeVector3d::kZAxis, kWidth,
                             std::numbers::pi / 2, std::numbers::pi);
  PzSmartPtr<PzDbAttributeDefinition> tag = pzMakeCounted<PzDbAttributeDefinition>();
  tag->setPosition(PzGePoint3d(10, kHeight + 10, 0));
  (void)tag->setTag(L"NUMBER");
  (void)tag->setTextString(L"D1");
  if ((status = appendEntity(record.get(), left.get())) != Pzen::eOk ||
      (status = appendEntity(record.get(), right.get(), &id)) != Pzen::eOk)
    return status;
  rightSide.append(id);
  if ((status = appendEntity(record.get(), swing.get(), &id)) != Pzen::eOk)
    return status;
  rightSide.append(id);
  return appendEntity(record.get(), tag.get());
}

// The graph under "ACAD_ENHANCEDBLOCK": the parameter, its two grips and
// the move action on the right-hand side, driven by the parameter's end.
Pzen::ErrorStatus buildGraph(PzDbDatabase& db, Door& door, const PzArray<PzDbObjectId>& rightSide) {
  PzSmartPtr<PzDbBlockTableRecord> record =
      pzdbOpen<PzDbBlockTableRecord>(door.definitionId, PzDb::kForWrite);
  (void)record->createExtensionDictionary();
  PzSmartPtr<PzDbDictionary> dictionary =
      pzdbOpen<PzDbDictionary>(record->extensionDictionary(), PzDb::kForWrite);
  door.holders.resize(5);
  auto* graph = createModuleObject<PzDbEvalGraph>(L"PzDbEvalGraph", door.holders[0]);
  auto* parameter =
      createModuleObject<PzDbBlock2PtParameter>(L"PzDbBlockLinearParameter", door.holders[1]);
  auto* baseGrip = createModuleObject<PzDbBlockGrip>(L"PzDbBlockLinearGrip", door.holders[2]);
  auto* endGrip = createModuleObject<PzDbBlockGrip>(L"PzDbBlockLinearGrip", door.holders[3]);
  auto* move = createModuleObject<PzDbBlockAction>(L"PzDbBlockMoveAction", door.holders[4]);
  if (!dictionary || !graph || !parameter || !baseGrip || !endGrip || !move)
    return Pzen::eNotRegistered;
  Pzen::ErrorStatus status = dictionary->setAt(pzdyn::kEnhancedBlockKey, graph);
  if (status != Pzen::eOk || (status = makeWidthParameter(parameter, db)) != Pzen::eOk)
    return status;
  unsigned parameterId = 0;
  unsigned baseId = 0;
  unsigned endId = 0;
  unsigned moveId = 0;
  baseGrip->setDefinitionPoint(PzGePoint3d(0, 0, 0));
  endGrip->setDefinitionPoint(PzGePoint3d(kWidth, 0, 0));
  if ((status = addNode(db, graph, parameter, parameterId)) != Pzen::eOk ||
      (status = addNode(db, graph, baseGrip, baseId)) != Pzen::eOk ||
      (status = addNode(db, graph, endGrip, endId)) != Pzen::eOk ||
      (status = graph->addEdge(baseId, parameterId, true)) != Pzen::eOk ||
      (status = graph->addEdge(endId, parameterId, true)) != Pzen::eOk)
    return status;
  parameter->setGripNodes(PzArray<unsigned>{baseId, endId, 0, 0});
  connectMoveToEnd(static_cast<PzDbBlockMoveAction*>(move), parameterId);
  if ((status = addNode(db, graph, move, moveId)) != Pzen::eOk)
    return status;
  move->setSelectionSet(rightSide);
  return graph->addEdge(parameterId, moveId);
}

std::string text(const PzDbEvalVariant& value) {
  double real = 0.0;
  PzGePoint3d point;
  if (value.getValue(real) == Pzen::eOk)
    return number(real);
  if (value.getValue(point) == Pzen::eOk)
    return "(" + number(point.x) + ", " + number(point.y) + ", " + number(point.z) + ")";
  return value.isEmpty() ? "(none)" : "(type " + std::to_string(value.getType()) + ")";
}

std::string recordName(const PzDbObjectId& id) {
  PzSmartPtr<PzDbBlockTableRecord> record = pzdbOpen<PzDbBlockTableRecord>(id, PzDb::kForRead);
  return record ? record->getName().toUtf8() : "?";
}

// Lists the reference's properties through the tools extension.
void listProperties(DynBlocksTools* tools, const PzDbObjectId& referenceId,
                    PzArray<PzDbDynBlockPropertyData>& records) {
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbOpen<PzDbBlockReference>(referenceId, PzDb::kForRead);
  std::printf("reference shows block %s\n",
              recordName(reference ? reference->blockTableRecord() : PzDbObjectId()).c_str());
  reference = nullptr;
  records = PzArray<PzDbDynBlockPropertyData>();
  (void)tools->getBlockProperties(referenceId, records, false);
  for (const PzDbDynBlockPropertyData& record : records) {
    std::string allowed;
    for (const PzDbEvalVariant& value : record.allowedValues)
      allowed += (allowed.empty() ? "" : ", ") + text(value);
    std::printf("  %s = %s  allowed: %s\n", record.propertyName.toUtf8().c_str(),
                text(tools->getPropertyValue(record)).c_str(),
                allowed.empty() ? "any" : allowed.c_str());
  }
}

// Builds the drawing, sets the width of the first reference through the
// tools extension and writes the drawing to `path`.
Pzen::ErrorStatus runDoor(const std::string& path) {
  PzDbDatabase db;
  pzdbHostApplicationServices()->setWorkingDatabase(&db);
  Door door;
  PzArray<PzDbObjectId> rightSide;
  Pzen::ErrorStatus status = buildDefinition(db, door, rightSide);
  if (status == Pzen::eOk)
    status = buildGraph(db, door, rightSide);
  door.holders.clear();
  if (status == Pzen::eOk)
    status = addReference(db, door.definitionId, PzGePoint3d(1000, 500, 0), door.firstId);
  if (status == Pzen::eOk)
    status = addReference(db, door.definitionId, PzGePoint3d(1300, 500, 0), door.secondId);
  auto* tools =
      status == Pzen::eOk
          ? static_cast<DynBlocksTools*>(PzDbBlockReference::desc()->getX(DynBlocksTools::desc()))
          : nullptr;
  if (status == Pzen::eOk && !tools)
    status = Pzen::eNotRegistered;
  if (status == Pzen::eOk) {
    PzArray<PzDbDynBlockPropertyData> records;
    listProperties(tools, door.firstId, records);
    status = Pzen::eKeyNotFound;
    for (const PzDbDynBlockPropertyData& record : records)
      if (record.propertyName == L"Width")
        status = tools->setPropertyValue(record, PzDbEvalVariant(120.0));
    std::printf("set Width to 120: %s\n", Pzen::statusName(status));
    if (status == Pzen::eOk)
      listProperties(tools, door.firstId, records);
    if (status == Pzen::eOk)
      status = runToolsStep(db, tools, door.definitionId);
  }
  if (status == Pzen::eOk)
    status = redefineDoorWider(door.definitionId, door.firstId, tools);
  if (status == Pzen::eOk)
    status = runVisibilityStep(db, tools);
  if (status == Pzen::eOk)
    status = runFamilySteps(db, tools);
  if (status == Pzen::eOk)
    status = runTableStep(db, tools);
  if (status == Pzen::eOk)
    status = runConstraintStep(db, tools);
  if (status == Pzen::eOk)
    status = pzdbWriteDxfDrawing(&db, path);
  for (const PzDbObjectId& id : {door.firstId, door.secondId})
    if (PzSmartPtr<PzDbBlockReference> reference =
            pzdbOpen<PzDbBlockReference>(id, PzDb::kForWrite))
      reference->clearCachedRepresentationContext();
  pzdbHostApplicationServices()->setWorkingDatabase(nullptr);
  return status;
}

} // namespace

int main(int argc, char** argv) {
  std::string modulePath = defaultModulePath();
  std::string outputPath = "door.dxf";
  bool named = false;
  OpenJob openJob;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      printUsage();
      return 0;
    }
    if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc) {
      modulePath = argv[++i];
      continue;
    }
    if (takeOpenArgument(argc, argv, i, openJob))
      continue;
    if (argv[i][0] != '-' && !named) {
      outputPath = argv[i];
      named = true;
      continue;
    }
    std::fprintf(stderr, "pzhost: unknown argument %s\n", argv[i]);
    printUsage();
    return 2;
  }
  if (const std::string problem = openJobProblem(openJob, named); !problem.empty()) {
    std::fprintf(stderr, "pzhost: %s\n", problem.c_str());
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
  if (openJob.input) {
    const int code = runOpenJob(openJob);
    pzrxUnloadModule(loaded);
    return code;
  }
  Pzen::ErrorStatus status = runDoor(outputPath);
  pzrxUnloadModule(loaded);
  if (status != Pzen::eOk)
    return fail("the DOOR job", status);
  std::error_code error;
  const std::filesystem::path written = std::filesystem::absolute(outputPath, error);
  std::printf("wrote %s\n", (error ? outputPath : written.string()).c_str());
  return 0;
}
