// The properties-table step of the main job. As for DOOR, the host reaches
// the module's classes only through their registered classes, their
// virtual operations and their DXF data: the width's points and name, the
// states and the table's columns and rows are given to each as its DXF
// section.
#include "host/pzhost/table_step.h"

#include "actions/move_action.h"
#include "framework/block_parameter.h"
#include "framework/eval_graph.h"
#include "host/pzhost/drawing_steps.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/dyn_blocks_tools.h"
#include "pzdb/services.h"
#include "pzdb/symbol_table.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds the block "CABINET" with a width, a style and a table of sizes that drives both, inserts
// one reference and picks a row of the table on it. The geometry comes first because the graph's
// sections and the move's selection name its entity ids. The graph follows, each parameter being
// filled from a DXF section written in memory before it becomes a node. Cabinet carries the ids
// and the module objects from one stage to the next, and a failing stage ends the step with its
// status.
constexpr double kWidth = 50.0;
constexpr double kHeight = 40.0;

struct SizeRow {
  double width;
  const wchar_t* style;
};
// The first row repeats the drawn state, a width of 50 with the "Plain" panel, and also supplies
// the table's values for unmatched input. The style strings have to be the state names that
// writeStyleSection writes.
constexpr SizeRow kRows[] = {{50.0, L"Plain"}, {80.0, L"Glazed"}, {100.0, L"Plain"}};
// Counted from zero, as writeSizesSection numbers the rows, so 1 is the row of width 80 and style
// "Glazed".
constexpr short kPickedRow = 1;

// The entities of the definition, by role.
struct Cabinet {
  PzDbObjectId definitionId;
  PzDbObjectId side;
  PzDbObjectId plain;
  PzDbObjectId glazed;
  // Counted references to the graph and the four objects of its nodes, which buildGraph otherwise
  // handles through raw pointers.
  std::vector<PzSmartPtr<PzRxObject>> holders;
};

/// The linear parameter "Width" from the origin to (kWidth, 0).
void writeWidthSection(PzDbAsciiDxfFiler& section) {
  // Each point is spread over three codes ten apart: 1010, 1020, 1030 give (0, 0, 0) and 1011,
  // 1021, 1031 give (50, 0, 0).
  for (const auto& [code, x] :
       {std::pair{1010, 0.0}, {1020, 0.0}, {1030, 0.0}, {1011, kWidth}, {1021, 0.0}, {1031, 0.0}})
    section.wrDouble(code, x);
  section.wrInt16(170, 4);
  for (int slot = 0; slot < 4; ++slot)
    section.wrInt32(91, 0);
  for (int code : {171, 172, 173, 174})
    section.wrInt16(code, 0);
  section.wrInt16(177, 0);
  // One section serves two class levels: readSection is given the two-point parameter's marker for
  // the part above, and the linear parameter's own data starts here.
  section.wrSubclassMarker(L"AcDbBlockLinearParameter");
  section.wrString(305, L"Width");
  section.wrString(306, L"Cabinet width");
  section.wrDouble(140, 0.0);
  section.wrString(307, L"");
  section.wrInt32(96, 0);
  for (int code : {141, 142, 143})
    section.wrDouble(code, 0.0);
  section.wrInt16(175, 0);
}

/// The visibility parameter "Style": "Plain" shows `plain`, "Glazed"
/// shows `glazed`.
void writeStyleSection(PzDbAsciiDxfFiler& section, const Cabinet& cabinet) {
  section.wrInt8(281, 1);
  section.wrString(301, L"Style");
  section.wrString(302, L"Cabinet panel");
  section.wrInt32(91, 0);
  // Counts precede what they count, so they change together: 93 goes with the two 331 ids, 92 with
  // the two states, and 94 inside each state with its single 332 id.
  section.wrInt32(93, 2);
  section.wrObjectId(331, cabinet.plain);
  section.wrObjectId(331, cabinet.glazed);
  section.wrInt32(92, 2);
  for (const auto& [name, shown] :
       {std::pair{L"Plain", cabinet.plain}, std::pair{L"Glazed", cabinet.glazed}}) {
    section.wrString(303, name);
    section.wrInt32(94, 1);
    section.wrObjectId(332, shown);
    section.wrInt32(95, 0);
  }
}

// One column of the table: its parameter and the connection of its property.
struct SizeColumn {
  const PzDbObject* parameter;
  unsigned nodeId;
  const wchar_t* connection;
};

/// The table "Sizes": a column of the width and one of the style, the rows
/// of kRows, unmatched values of the first row.
void writeSizesSection(PzDbAsciiDxfFiler& section, const SizeColumn (&columns)[2]) {
  section.wrInt32(90, 2);
  // runTableStep finds the property on the reference by this name.
  section.wrString(300, L"Sizes");
  section.wrString(301, L"Cabinet sizes");
  section.wrInt32(91, 2);
  for (int col = 0; col < 2; ++col) {
    section.wrObjectId(340, columns[col].parameter->objectId());
    section.wrInt16(170, 0);
    section.wrInt16(171, -1);
    section.wrString(300, L"");
    section.wrString(301, columns[col].connection);
    section.wrInt32(90, static_cast<std::int32_t>(columns[col].nodeId));
    // The value under 170 goes with the kind of item after it: 40 before a double under 140, 1
    // before a string under 300. Code 170 occurs several times in a column, so only the order of
    // writing tells its uses apart.
    if (col == 0) {
      section.wrInt16(170, 40);
      section.wrDouble(140, kRows[0].width);
    } else {
      section.wrInt16(170, 1);
      section.wrString(300, kRows[0].style);
    }
    section.wrInt16(170, -9999);
    // Writes five flags, of which 291 and 292 are true and 290, 293 and 294 false.
    for (int code = 290; code <= 294; ++code)
      section.wrBool(code, code == 291 || code == 292);
    section.wrString(302, L"");
    section.wrObjectId(360, PzDbObjectId());
  }
  section.wrInt32(92, static_cast<std::int32_t>(std::size(kRows)));
  // A row is its index followed by one cell per column, in the order of the columns above. Row 1
  // comes out as 90 = 1, 140 = 80 and 300 = "Glazed".
  for (std::size_t row = 0; row < std::size(kRows); ++row) {
    section.wrInt32(90, static_cast<std::int32_t>(row));
    section.wrInt16(170, 40);
    section.wrDouble(140, kRows[row].width);
    section.wrInt16(170, 1);
    section.wrString(300, kRows[row].style);
  }
  section.wrInt32(93, static_cast<std::int32_t>(std::size(kRows)));
  section.wrBool(290, false);
  section.wrBool(291, true);
  section.wrBool(292, false);
}

/// The record "CABINET": the left and right sides and the two panels.
Pzen::ErrorStatus buildDefinition(PzDbDatabase& db, Cabinet& cabinet) {
  Pzen::ErrorStatus status = addDynamicBlock(db, L"CABINET", cabinet.definitionId);
  PzSmartPtr<PzDbBlockTableRecord> record =
      pzdbOpen<PzDbBlockTableRecord>(cabinet.definitionId, PzDb::kForWrite);
  // The open is tried before the status is looked at, so this one test covers both; a failure of
  // addDynamicBlock is reported ahead of a record that did not open.
  if (status != Pzen::eOk || !record)
    return status != Pzen::eOk ? status : Pzen::eNoDatabase;
  auto left = pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(0, kHeight, 0));
  auto side = pzMakeCounted<PzDbLine>(PzGePoint3d(kWidth, 0, 0), PzGePoint3d(kWidth, kHeight, 0));
  auto plain = pzMakeCounted<PzDbCircle>(PzGePoint3d(20, 20, 0), PzGeVector3d::kZAxis, 5.0);
  auto glazed = pzMakeCounted<PzDbCircle>(PzGePoint3d(30, 20, 0), PzGeVector3d::kZAxis, 8.0);
  PzDbObjectId leftId;
  // The chain stops at the first append that fails, with its status kept. The left side's id is
  // dropped because nothing in the graph refers to it, whereas the other three are selected by the
  // move or shown by a state.
  if ((status = record->appendPzDbEntity(leftId, left.get())) != Pzen::eOk ||
      (status = record->appendPzDbEntity(cabinet.side, side.get())) != Pzen::eOk ||
      (status = record->appendPzDbEntity(cabinet.plain, plain.get())) != Pzen::eOk)
    return status;
  return record->appendPzDbEntity(cabinet.glazed, glazed.get());
}

/// The graph: the width with the move of the right side, the style, and
/// the table joined both ways with each of them.
Pzen::ErrorStatus buildGraph(PzDbDatabase& db, Cabinet& cabinet) {
  PzSmartPtr<PzDbBlockTableRecord> record =
      pzdbOpen<PzDbBlockTableRecord>(cabinet.definitionId, PzDb::kForWrite);
  (void)record->createExtensionDictionary();
  PzSmartPtr<PzDbDictionary> dictionary =
      pzdbOpen<PzDbDictionary>(record->extensionDictionary(), PzDb::kForWrite);
  // Sized before any slot is handed out, so the slots stay where they are while the objects are
  // created.
  cabinet.holders.resize(5);
  auto* graph = createModuleObject<PzDbEvalGraph>(L"PzDbEvalGraph", cabinet.holders[0]);
  auto* width =
      createModuleObject<PzDbBlockParameter>(L"PzDbBlockLinearParameter", cabinet.holders[1]);
  auto* move = createModuleObject<PzDbBlockMoveAction>(L"PzDbBlockMoveAction", cabinet.holders[2]);
  auto* style =
      createModuleObject<PzDbBlockParameter>(L"PzDbBlockVisibilityParameter", cabinet.holders[3]);
  auto* sizes =
      createModuleObject<PzDbBlockParameter>(L"PzDbBlockPropertiesTable", cabinet.holders[4]);
  if (!dictionary || !graph || !width || !move || !style || !sizes)
    return Pzen::eNotRegistered;
  unsigned widthId = 0, moveId = 0, styleId = 0, sizesId = 0;
  PzDbAsciiDxfFiler widthSection(&db), styleSection(&db);
  writeWidthSection(widthSection);
  writeStyleSection(styleSection, cabinet);
  // The graph is stored under the key by which selectMovingSide looks one up in a block's
  // extension dictionary.
  Pzen::ErrorStatus status = dictionary->setAt(pzdyn::kEnhancedBlockKey, graph);
  // The order matters: each parameter reads its section before it joins the graph, and addNode
  // fills in the node id that the edges, the move and the table's columns need later.
  if (status != Pzen::eOk ||
      (status = readSection(width, L"AcDbBlock2PtParameter", widthSection, db)) != Pzen::eOk ||
      (status = readSection(style, L"AcDbBlockVisibilityParameter", styleSection, db)) !=
          Pzen::eOk ||
      (status = addNode(db, graph, width, widthId)) != Pzen::eOk ||
      (status = addNode(db, graph, style, styleId)) != Pzen::eOk)
    return status;
  connectMoveToEnd(move, widthId);
  move->setSelectionSet(PzArray<PzDbObjectId>{cabinet.side});
  // This section cannot be written earlier, because its columns carry the object and node ids of
  // the width and the style, which have just been added as nodes.
  PzDbAsciiDxfFiler sizesSection(&db);
  writeSizesSection(sizesSection,
                    {{width, widthId, L"UpdatedDistance"}, {style, styleId, L"VisibilityState"}});
  // An edge needs both its nodes in the graph, so each addEdge follows the addNode calls of its
  // ends. The width's edge to the move has one direction; the table's edges pass true to be joined
  // both ways.
  if ((status = addNode(db, graph, move, moveId)) != Pzen::eOk ||
      (status = graph->addEdge(widthId, moveId)) != Pzen::eOk ||
      (status = readSection(sizes, L"AcDbBlockPropertiesTable", sizesSection, db)) != Pzen::eOk ||
      (status = addNode(db, graph, sizes, sizesId)) != Pzen::eOk ||
      (status = graph->addEdge(sizesId, widthId, true)) != Pzen::eOk)
    return status;
  return graph->addEdge(sizesId, styleId, true);
}

} // namespace

Pzen::ErrorStatus runTableStep(PzDbDatabase& db, DynBlocksTools* tools) {
  Cabinet cabinet;
  PzDbObjectId referenceId;
  Pzen::ErrorStatus status = buildDefinition(db, cabinet);
  if (status == Pzen::eOk)
    status = buildGraph(db, cabinet);
  // The holders are released whether or not the graph was built, and before a reference to the
  // definition is added.
  cabinet.holders.clear();
  if (status == Pzen::eOk)
    status = addReference(db, cabinet.definitionId, PzGePoint3d(1000, 1100, 0), referenceId);
  if (status != Pzen::eOk)
    return status;
  // Picking the row is the only stage that prints a line, and its status becomes the answer of the
  // whole step.
  status = setReferenceProperty(tools, referenceId, L"Sizes", PzDbEvalVariant(kPickedRow));
  std::printf("picked CABINET's Sizes row %d: %s\n", kPickedRow, Pzen::statusName(status));
  return status;
}
