// The family step's blocks, each one row of a table: its lines, the nodes
// of its graph (each made by its registered class and set up through its
// DXF data), the edges between them, the property the reference's edit sets
// and where the reference stands. The host reaches the module's classes
// only through their registered classes, their virtual operations and their
// data, as for DOOR.
#include "host/pzhost/family_steps.h"

#include "framework/block_action.h"
#include "framework/eval_graph.h"
#include "host/pzhost/drawing_steps.h"
#include "pzbase/registry.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "pzdb/dictionary.h"
#include "pzdb/drawing_variable.h"
#include "pzdb/dyn_blocks_tools.h"

#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Line {
  PzGePoint3d start;
  PzGePoint3d end;
};

/// Values of the first items of `code` after the marker `subclass`. A value
/// "@n" stands for the node id of the block's node n, "&n" for the handle of
/// its line n and "$" for the handle of its drawing variable.
struct FieldEdit {
  const char* subclass;
  int code;
  std::vector<std::string> values;
};

struct NodeDescription {
  const wchar_t* typeName;
  std::vector<FieldEdit> edits;
  /// When not empty, the items after the node's own subclass marker
  /// (placeholders as in FieldEdit).
  std::vector<DxfItem> ownSection;
  /// The lines an action selects.
  std::vector<int> selection;
};

struct Edge {
  int from;
  int to;
  bool bidirectional;
};

/// A drawing variable the block's user parameter mirrors.
struct Variable {
  const wchar_t* name;
  double value;
};

struct FamilyBlock {
  const wchar_t* name;
  std::vector<Line> lines;
  std::vector<NodeDescription> nodes;
  std::vector<Edge> edges;
  /// The property the edit sets; null for a parameter that offers none.
  const wchar_t* property;
  PzDbEvalVariant value;
  /// Where the reference stands, and where the check finds it.
  PzGePoint3d at;
  const Variable* variable = nullptr;
};

constexpr const char* kTwoPoint = "AcDbBlock2PtParameter";
constexpr const char* kOnePoint = "AcDbBlock1PtParameter";

/// The points of a two-point parameter from (x0, y0) to (x1, y1), then
/// `more`.
std::vector<FieldEdit> placedFrom(double x0, double y0, double x1, double y1,
                                  const std::vector<FieldEdit>& more = {}) {
  std::vector<FieldEdit> edits{{kTwoPoint, 1010, {number(x0)}},
                               {kTwoPoint, 1020, {number(y0)}},
                               {kTwoPoint, 1011, {number(x1)}},
                               {kTwoPoint, 1021, {number(y1)}}};
  edits.insert(edits.end(), more.begin(), more.end());
  return edits;
}

/// The move action's two records reading the outputs `x` and `y` of the
/// node `node` (a placeholder "@n").
std::vector<FieldEdit> moveReading(const char* node, const char* x, const char* y) {
  constexpr const char* kMove = "AcDbBlockMoveAction";
  return {{kMove, 92, {node}}, {kMove, 301, {x}}, {kMove, 93, {node}}, {kMove, 302, {y}}};
}

/// A column of a lookup action's table: the node (a placeholder "@n"), the
/// type code of its values, whether the lookup writes it and the property
/// it reads or writes.
struct LookupColumn {
  const char* node;
  int valueType;
  bool isOutput;
  const char* property;
};

/// The lookup action's section: `cells` row by row over `columns`, every
/// column open to reverse lookups.
std::vector<DxfItem> lookupTable(const std::vector<std::string>& cells,
                                 const std::vector<LookupColumn>& columns) {
  std::vector<DxfItem> items{{92, std::to_string(cells.size() / columns.size())},
                             {93, std::to_string(columns.size())},
                             {301, ""}};
  for (const std::string& cell : cells)
    items.push_back({302, cell});
  for (const LookupColumn& column : columns)
    items.insert(items.end(), {{303, ""},
                               {94, column.node},
                               {95, std::to_string(column.valueType)},
                               {96, "0"},
                               {282, column.isOutput ? "1" : "0"},
                               {305, ""},
                               {281, "1"},
                               {304, column.property}});
  items.push_back({280, "0"});
  return items;
}

const Variable kGap{L"Gap", 10.0};

std::vector<FamilyBlock> familyBlocks() {
  const double quarter = std::numbers::pi / 2;
  return {
      // The point parameter "Position" at (10, 0) and a move action on the
      // post standing there: "Position X" 25 moves the post to x = 25.
      {L"MARKER",
       {{{10, 0, 0}, {10, 5, 0}}, {{0, 0, 0}, {0, 5, 0}}},
       {{L"PzDbBlockPointParameter",
         {{kOnePoint, 1010, {"10"}}, {"AcDbBlockPointParameter", 303, {"Position"}}},
         {},
         {}},
        {L"PzDbBlockMoveAction", moveReading("@0", "XDelta", "YDelta"), {}, {0}}},
       {{0, 1, false}},
       L"Position X",
       PzDbEvalVariant(25.0),
       {1000, 1600, 0}},
      // The polar parameter "Length" from the origin to (10, 0) and a polar
      // stretch action stretching the arm at its end: "Length" 20 draws the
      // arm to x = 20.
      {L"ARM",
       {{{0, 0, 0}, {10, 0, 0}}, {{0, 0, 0}, {0, 5, 0}}},
       {{L"PzDbBlockPolarParameter",
         placedFrom(0, 0, 10, 0,
                    {{"AcDbBlockPolarParameter", 305, {"Length"}},
                     {"AcDbBlockPolarParameter", 307, {"Angle"}}}),
         {},
         {}},
        // The records reading the end's deltas, no frame, no rotate
        // selection, the arm stretched at its end (stretch point 1), the
        // distance taken once.
        {L"PzDbBlockPolarStretchAction",
         {},
         {{92, "@0"}, {301, "EndXDelta"}, {93, "@0"}, {302, "EndYDelta"}, {94, "0"}, {303, ""},
          {95, "0"},  {304, ""},          {96, "0"},  {305, ""},          {97, "0"}, {306, ""},
          {73, "0"},  {72, "0"},          {74, "1"},  {332, "&0"},        {75, "1"}, {76, "1"},
          {78, "0"},  {141, "1"},         {140, "0"}, {77, "0"}},
         {0}}},
       {{0, 1, false}},
       L"Length",
       PzDbEvalVariant(20.0),
       {1200, 1600, 0}},
      // The XY parameter "Span" x "Rise" from the origin to (10, 5) and
      // an array action on the post at the origin, columns 10 apart and
      // rows 5: "Span" 30 stands three posts at x = 0, 10 and 20.
      {L"FENCE",
       {{{0, 0, 0}, {0, 5, 0}}},
       {{L"PzDbBlockXYParameter",
         placedFrom(
             0, 0, 10, 5,
             {{"AcDbBlockXYParameter", 306, {"Span"}}, {"AcDbBlockXYParameter", 305, {"Rise"}}}),
         {},
         {}},
        {L"PzDbBlockArrayAction",
         {{"AcDbBlockArrayAction", 95, {"@0"}},
          {"AcDbBlockArrayAction", 304, {"UpdatedEnd"}},
          {"AcDbBlockArrayAction", 140, {"5"}},
          {"AcDbBlockArrayAction", 141, {"10"}}},
         {},
         {0}}},
       {{0, 1, false}},
       L"Span",
       PzDbEvalVariant(30.0),
       {1400, 1600, 0}},
      // The rotation parameter "Angle" about the origin with its grip at
      // (10, 0) and a rotate action about the origin on the needle: "Angle"
      // a quarter turn stands the needle up along the Y axis.
      {L"DIAL",
       {{{0, 0, 0}, {10, 0, 0}}, {{-2, 0, 0}, {-1, 0, 0}}},
       {{L"PzDbBlockRotationParameter",
         placedFrom(0, 0, 10, 0,
                    {{kTwoPoint, 91, {"0", "@1"}},
                     {"AcDbBlockRotationParameter", 305, {"Angle"}},
                     {"AcDbBlockRotationParameter", 1011, {"10"}}}),
         {},
         {}},
        {L"PzDbBlockRotationGrip", {{"AcDbBlockGrip", 1010, {"10"}}}, {}, {}},
        {L"PzDbBlockRotateAction",
         {{"AcDbBlockRotationAction", 94, {"@0"}},
          {"AcDbBlockRotationAction", 303, {"AngleDelta"}}},
         {},
         {0}}},
       {{1, 0, true}, {0, 2, false}},
       L"Angle",
       PzDbEvalVariant(quarter),
       {1600, 1600, 0}},
      // The alignment parameter along the X axis: it offers no property, so
      // its reference stays on the block.
      {L"GUIDE",
       {{{0, 0, 0}, {10, 0, 0}}},
       {{L"PzDbBlockAlignmentParameter", placedFrom(0, 0, 10, 0), {}, {}}},
       {},
       nullptr,
       PzDbEvalVariant(),
       {1800, 1600, 0}},
      // The flip parameter "Flipped" on the X axis with its flip grip and a
      // flip action on the latch above the axis: "Flipped" 1 mirrors the
      // latch below it.
      {L"LATCH",
       {{{2, 3, 0}, {8, 3, 0}}, {{0, 0, 0}, {10, 0, 0}}},
       {{L"PzDbBlockFlipParameter",
         placedFrom(0, 0, 10, 0,
                    {{kTwoPoint, 91, {"@1"}}, {"AcDbBlockFlipParameter", 305, {"Flipped"}}}),
         {},
         {}},
        {L"PzDbBlockFlipGrip", {}, {}, {}},
        {L"PzDbBlockFlipAction",
         {{"AcDbBlockFlipAction", 92, {"@0"}}, {"AcDbBlockFlipAction", 301, {"UpdatedFlip"}}},
         {},
         {0}}},
       {{1, 0, true}, {0, 2, false}},
       L"Flipped",
       PzDbEvalVariant(short{1}),
       {2000, 1600, 0}},
      // The lookup parameter "Size" and a lookup action whose table links it
      // to the linear parameter "Depth", which moves the side at x = 10:
      // "Size" "Long" looks up the width 30 and moves the side there.
      {L"SHELF",
       {{{10, 0, 0}, {10, 5, 0}}, {{0, 0, 0}, {0, 5, 0}}},
       {{L"PzDbBlockLinearParameter",
         placedFrom(0, 0, 10, 0, {{"AcDbBlockLinearParameter", 305, {"Depth"}}}),
         {},
         {}},
        {L"PzDbBlockMoveAction", moveReading("@0", "EndXDelta", "EndYDelta"), {}, {0}},
        {L"PzDbBlockLookUpParameter",
         {{"AcDbBlockLookUpParameter", 303, {"Size"}}, {"AcDbBlockLookUpParameter", 94, {"@3"}}},
         {},
         {}},
        {L"PzDbBlockLookupAction",
         {},
         lookupTable({"10", "Short", "30", "Long"},
                     {{"@0", 40, false, "UpdatedDistance"}, {"@2", 1, true, "lookupString"}}),
         {}}},
       {{0, 1, false}, {0, 3, false}, {2, 3, false}, {3, 0, false}, {3, 2, false}},
       L"Size",
       PzDbEvalVariant(L"Long"),
       {2200, 1600, 0}},
      // The user parameter mirroring the drawing variable "Gap": its value
      // is its own (the expression it carries is kept, not evaluated).
      {L"SPACER",
       {{{0, 0, 0}, {10, 0, 0}}},
       {{L"PzDbBlockUserParameter", {{"AcDbBlockUserParameter", 330, {"$"}}}, {}, {}}},
       {},
       L"Gap",
       PzDbEvalVariant(25.0),
       {2400, 1600, 0},
       &kGap},
  };
}

// ---------------------------------------------------------------------------
// Building one block

struct BuiltBlock {
  PzDbObjectId definitionId;
  std::vector<PzDbObjectId> lines;
  PzDbObjectId variableId;
  std::vector<unsigned> nodeIds;
  std::vector<PzSmartPtr<PzRxObject>> holders;
};

std::string resolved(const std::string& value, const BuiltBlock& built, PzDbDatabase& db) {
  if (value == "$")
    return handleText(built.variableId, &db);
  if (value.size() < 2 || (value[0] != '@' && value[0] != '&'))
    return value;
  const std::size_t index = std::stoul(value.substr(1));
  if (value[0] == '@')
    return index < built.nodeIds.size() ? std::to_string(built.nodeIds[index]) : "0";
  return index < built.lines.size() ? handleText(built.lines[index], &db) : "0";
}

Pzen::ErrorStatus addLines(PzDbDatabase& db, const FamilyBlock& row, BuiltBlock& built) {
  Pzen::ErrorStatus status = addDynamicBlock(db, row.name, built.definitionId);
  PzSmartPtr<PzDbBlockTableRecord> record =
      status == Pzen::eOk ? pzdbOpen<PzDbBlockTableRecord>(built.definitionId, PzDb::kForWrite)
                          : nullptr;
  if (!record)
    return status != Pzen::eOk ? status : Pzen::eNoDatabase;
  for (const Line& line : row.lines) {
    PzDbObjectId id;
    auto entity = pzMakeCounted<PzDbLine>(line.start, line.end);
    if ((status = record->appendPzDbEntity(id, entity.get())) != Pzen::eOk)
      return status;
    built.lines.push_back(id);
  }
  return Pzen::eOk;
}

/// The drawing variable `variable`, kept in the drawing's named objects
/// dictionary under its name.
Pzen::ErrorStatus addVariable(PzDbDatabase& db, const Variable& variable, PzDbObjectId& id) {
  PzSmartPtr<PzDbDictionary> dictionary =
      pzdbOpen<PzDbDictionary>(db.namedObjectsDictionaryId(), PzDb::kForWrite);
  auto made = pzMakeCounted<PzDbDrawingVariable>();
  Pzen::ErrorStatus status = dictionary ? made->setName(variable.name) : Pzen::eNoDatabase;
  if (status == Pzen::eOk)
    status = made->setValue(PzResBuf::newRb(40, variable.value).get());
  if (status == Pzen::eOk)
    status = dictionary->setAt(variable.name, made.get(), id);
  return status;
}

/// The node's DXF data with the row's edits, placeholders resolved.
Pzen::ErrorStatus describe(PzDbObject* node, const NodeDescription& description,
                           const BuiltBlock& built, PzDbDatabase& db) {
  std::vector<DxfItem> items = fieldsOf(node, &db);
  for (const FieldEdit& edit : description.edits) {
    std::vector<std::string> values;
    for (const std::string& value : edit.values)
      values.push_back(resolved(value, built, db));
    setItems(items, edit.subclass, edit.code, values);
  }
  if (!description.ownSection.empty()) {
    std::string marker;
    for (const DxfItem& item : items)
      if (item.code == 100)
        marker = item.value;
    std::vector<DxfItem> section;
    for (const DxfItem& item : description.ownSection)
      section.push_back({item.code, resolved(item.value, built, db)});
    replaceSection(items, marker.c_str(), section);
  }
  return readFields(node, items, &db);
}

Pzen::ErrorStatus buildGraph(PzDbDatabase& db, const FamilyBlock& row, BuiltBlock& built) {
  PzSmartPtr<PzDbBlockTableRecord> record =
      pzdbOpen<PzDbBlockTableRecord>(built.definitionId, PzDb::kForWrite);
  if (!record)
    return Pzen::eNoDatabase;
  (void)record->createExtensionDictionary();
  PzSmartPtr<PzDbDictionary> dictionary =
      pzdbOpen<PzDbDictionary>(record->extensionDictionary(), PzDb::kForWrite);
  built.holders.resize(row.nodes.size() + 1);
  auto* graph = createModuleObject<PzDbEvalGraph>(L"PzDbEvalGraph", built.holders.back());
  if (!dictionary || !graph)
    return Pzen::eNotRegistered;
  Pzen::ErrorStatus status = dictionary->setAt(pzdyn::kEnhancedBlockKey, graph);
  if (status == Pzen::eOk && row.variable)
    status = addVariable(db, *row.variable, built.variableId);
  std::vector<PzDbEvalExpr*> nodes;
  for (std::size_t i = 0; status == Pzen::eOk && i < row.nodes.size(); ++i) {
    auto* node = createModuleObject<PzDbEvalExpr>(row.nodes[i].typeName, built.holders[i]);
    unsigned id = 0;
    if (!node)
      return Pzen::eNotRegistered;
    status = addNode(db, graph, node, id);
    nodes.push_back(node);
    built.nodeIds.push_back(id);
  }
  PzRxClass* actionClass = pzrxFindPzRxClass(PzDbBlockAction::className());
  for (std::size_t i = 0; status == Pzen::eOk && i < row.nodes.size(); ++i) {
    const NodeDescription& description = row.nodes[i];
    status = describe(nodes[i], description, built, db);
    if (status != Pzen::eOk || description.selection.empty())
      continue;
    if (!actionClass || !nodes[i]->isKindOf(actionClass))
      return Pzen::eWrongObjectType;
    PzArray<PzDbObjectId> selection;
    for (int line : description.selection)
      selection.append(built.lines.at(static_cast<std::size_t>(line)));
    static_cast<PzDbBlockAction*>(nodes[i])->setSelectionSet(selection);
  }
  for (const Edge& edge : row.edges)
    if (status == Pzen::eOk) {
      const unsigned from = built.nodeIds.at(static_cast<std::size_t>(edge.from));
      const unsigned to = built.nodeIds.at(static_cast<std::size_t>(edge.to));
      status = edge.bidirectional ? graph->addEdge(from, to, true) : graph->addEdge(from, to);
    }
  return status;
}

/// Sets the row's property of the reference through the tools extension.
Pzen::ErrorStatus edit(DynBlocksTools* tools, const FamilyBlock& row,
                       const PzDbObjectId& referenceId) {
  PzArray<PzDbDynBlockPropertyData> records;
  (void)tools->getBlockProperties(referenceId, records, false);
  for (const PzDbDynBlockPropertyData& record : records)
    if (record.propertyName == row.property)
      return tools->setPropertyValue(record, row.value);
  return Pzen::eKeyNotFound;
}

} // namespace

Pzen::ErrorStatus runFamilySteps(PzDbDatabase& db, DynBlocksTools* tools) {
  for (const FamilyBlock& row : familyBlocks()) {
    BuiltBlock built;
    PzDbObjectId referenceId;
    Pzen::ErrorStatus status = addLines(db, row, built);
    if (status == Pzen::eOk)
      status = buildGraph(db, row, built);
    built.holders.clear();
    if (status == Pzen::eOk)
      status = addReference(db, built.definitionId, row.at, referenceId);
    const std::string name = PzString(row.name).toUtf8();
    if (status != Pzen::eOk) {
      std::printf("build %s: %s\n", name.c_str(), Pzen::statusName(status));
      return status;
    }
    if (!row.property) {
      std::printf("%s offers no property; its reference stays on the block\n", name.c_str());
      continue;
    }
    status = edit(tools, row, referenceId);
    std::printf("set %s's %s: %s\n", name.c_str(), PzString(row.property).toUtf8().c_str(),
                Pzen::statusName(status));
    if (PzSmartPtr<PzDbBlockReference> reference =
            pzdbOpen<PzDbBlockReference>(referenceId, PzDb::kForWrite))
      reference->clearCachedRepresentationContext();
    if (status != Pzen::eOk)
      return status;
  }
  return Pzen::eOk;
}
