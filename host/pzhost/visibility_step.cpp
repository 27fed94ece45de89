// The visibility step of the main job. As for DOOR, the host reaches the
// module's classes only through their registered classes, their virtual
// operations and their DXF data: the states are given to the parameter as
// its DXF section.
#include "host/pzhost/visibility_step.h"

#include "framework/block_parameter.h"
#include "framework/eval_graph.h"
#include "host/pzhost/drawing_steps.h"
#include "pzbase/registry.h"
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

namespace {

constexpr const wchar_t* kVisibilityMarker = L"AcDbBlockVisibilityParameter";

/// The parameter's DXF data with its own section replaced by the states
/// "Open" (showing `pane`) and "Closed" (showing `shutter`).
Pzen::ErrorStatus giveStates(PzDbBlockParameter* parameter, const PzDbObjectId& pane,
                             const PzDbObjectId& shutter, PzDbDatabase& db) {
  PzDbAsciiDxfFiler section(&db);
  section.wrInt8(281, 1);
  section.wrString(301, L"Visibility");
  section.wrString(302, L"Window states");
  section.wrInt32(91, 0);
  section.wrInt32(93, 2);
  section.wrObjectId(331, pane);
  section.wrObjectId(331, shutter);
  section.wrInt32(92, 2);
  for (const auto& [name, shown] : {std::pair{L"Open", pane}, std::pair{L"Closed", shutter}}) {
    section.wrString(303, name);
    section.wrInt32(94, 1);
    section.wrObjectId(332, shown);
    section.wrInt32(95, 0);
  }
  return readSection(parameter, kVisibilityMarker, section, db);
}

/// The block "WINDOW": a pane and a shutter line, the true name, and a
/// graph holding the visibility parameter.
Pzen::ErrorStatus buildWindow(PzDbDatabase& db, PzDbObjectId& windowId) {
  PzSmartPtr<PzDbBlockTable> table = pzdbOpen<PzDbBlockTable>(db.blockTableId(), PzDb::kForWrite);
  PzSmartPtr<PzDbBlockTableRecord> record = pzMakeCounted<PzDbBlockTableRecord>();
  Pzen::ErrorStatus status = record->setName(L"WINDOW");
  if (status != Pzen::eOk || !table || (status = table->add(windowId, record.get())) != Pzen::eOk)
    return status != Pzen::eOk ? status : Pzen::eNoDatabase;
  PzDbObjectId pane;
  PzDbObjectId shutter;
  auto paneLine = pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(100, 0, 0));
  auto shutterLine = pzMakeCounted<PzDbLine>(PzGePoint3d(0, 10, 0), PzGePoint3d(100, 10, 0));
  if ((status = record->appendPzDbEntity(pane, paneLine.get())) != Pzen::eOk ||
      (status = record->appendPzDbEntity(shutter, shutterLine.get())) != Pzen::eOk)
    return status;
  PzSmartPtr<PzResBuf> trueName = pzdbBuildChain(
      {PzResBuf::newRb(1001, kPzDbDynamicBlockTrueNameApp), PzResBuf::newRb(1000, L"WINDOW")});
  if ((status = PzDbObjectUtilities::writeXData(record.get(), trueName.get())) != Pzen::eOk)
    return status;

  (void)record->createExtensionDictionary();
  PzSmartPtr<PzDbDictionary> dictionary =
      pzdbOpen<PzDbDictionary>(record->extensionDictionary(), PzDb::kForWrite);
  PzSmartPtr<PzRxObject> graphHolder;
  PzSmartPtr<PzRxObject> visibilityHolder;
  auto* graph = createModuleObject<PzDbEvalGraph>(L"PzDbEvalGraph", graphHolder);
  auto* visibility =
      createModuleObject<PzDbBlockParameter>(L"PzDbBlockVisibilityParameter", visibilityHolder);
  if (!dictionary || !graph || !visibility)
    return Pzen::eNotRegistered;
  unsigned nodeId = 0;
  if ((status = dictionary->setAt(pzdyn::kEnhancedBlockKey, graph)) != Pzen::eOk ||
      (status = giveStates(visibility, pane, shutter, db)) != Pzen::eOk ||
      (status = db.addPzDbObject(visibility)) != Pzen::eOk)
    return status;
  return graph->addNode(visibility, nodeId);
}

} // namespace

Pzen::ErrorStatus runVisibilityStep(PzDbDatabase& db, DynBlocksTools* tools) {
  PzDbObjectId windowId;
  PzDbObjectId referenceId;
  Pzen::ErrorStatus status = buildWindow(db, windowId);
  if (status == Pzen::eOk)
    status = addReference(db, windowId, PzGePoint3d(1000, 800, 0), referenceId);
  if (status != Pzen::eOk)
    return status;
  status = setReferenceProperty(tools, referenceId, L"Visibility", PzDbEvalVariant(L"Closed"));
  std::printf("set WINDOW's Visibility to Closed: %s\n", Pzen::statusName(status));
  return status;
}
