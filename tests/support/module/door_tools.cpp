// The door-and-tools fixture.
#include "support/module/door_tools.h"

#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "pzdb/dictionary.h"
#include "references/representation_context.h"

void DoorTools::SetUp() {
  // The base fixture goes first, so that the module is loaded before the drawing and its door are
  // made.
  LoadedModule::SetUp();
  drawing.emplace();
  // The host services get a pointer into the optional `drawing`, which TearDown has to take back
  // before it resets that optional.
  pzdbHostApplicationServices()->setWorkingDatabase(&drawing->database());
  door.emplace(*drawing, 3);
  first = drawing->addReference(door->definitionId, PzGePoint3d(100, 0, 0));
  second = drawing->addReference(door->definitionId, PzGePoint3d(300, 0, 0));
}

void DoorTools::TearDown() {
  // Every reference's cached context goes before the drawing, and the
  // drawing before the module's classes.
  for (const PzDbObjectId& id : drawing->database().allObjectIds())
    if (auto reference =
            PzDbBlockReference::cast(PzDbObjectIdImpl::openObject(id, PzDb::kForWrite, true).get()))
      reference->clearCachedRepresentationContext();
  // Cleared while the database still exists, so the host services are not left pointing at a
  // destroyed one.
  pzdbHostApplicationServices()->setWorkingDatabase(nullptr);
  door.reset();
  drawing.reset();
  LoadedModule::TearDown();
}

DynBlocksTools* DoorTools::tools() {
  // The tools are found as an extension on the class record of block references, so the module
  // must be loaded. They are looked up on each call and no pointer is kept past unloading.
  return static_cast<DynBlocksTools*>(PzDbBlockReference::desc()->getX(DynBlocksTools::desc()));
}

Pzen::ErrorStatus DoorTools::setWidth(const PzDbObjectId& referenceId, double width) {
  PzArray<PzDbDynBlockPropertyData> records;
  // A reference whose properties cannot be listed answers the same status as one without a "Width"
  // property.
  if (!tools()->getBlockProperties(referenceId, records, false))
    return Pzen::eKeyNotFound;
  // The listed record is handed back whole, since it alone tells the tools which reference and
  // property to set. The first match ends the search.
  for (const PzDbDynBlockPropertyData& record : records)
    if (record.propertyName == L"Width")
      return tools()->setPropertyValue(record, PzDbEvalVariant(width));
  return Pzen::eKeyNotFound;
}

double DoorTools::widthOf(const PzDbObjectId& referenceId) {
  PzArray<PzDbDynBlockPropertyData> records;
  if (!tools()->getBlockProperties(referenceId, records, false))
    return -1.0;
  // -1.0 means that no width was found; it cannot be mistaken for a door width, as those are
  // positive.
  double width = -1.0;
  for (const PzDbDynBlockPropertyData& record : records)
    if (record.propertyName == L"Width")
      (void)tools()->getPropertyValue(record).getValue(width);
  return width;
}

PzDbObjectId DoorTools::shownBlock(const PzDbObjectId& referenceId) {
  return open(referenceId)->blockTableRecord();
}

std::vector<double> DoorTools::lineStartsX(const PzDbObjectId& recordId) {
  std::vector<double> xs;
  auto record = pzdbSafeOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead);
  for (auto it = record->newIterator(); !it->done(); it->step()) {
    PzSmartPtr<PzDbEntity> entity = it->entity();
    if (auto* line = PzDbLine::cast(entity.get()))
      xs.push_back(line->startPoint().x);
  }
  return xs;
}

PzString DoorTools::nameOf(const PzDbObjectId& recordId) {
  return pzdbSafeOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead)->getName();
}

PzSmartPtr<PzDbBlockReference> DoorTools::open(const PzDbObjectId& referenceId,
                                               PzDb::OpenMode mode) {
  return pzdbSafeOpen<PzDbBlockReference>(referenceId, mode);
}

bool DoorTools::hasRepresentationStorage(const PzDbObjectId& referenceId) {
  PzDbObjectId extensionId = open(referenceId)->extensionDictionary();
  // The reference may have no extension dictionary; the null pointer then gives false instead of
  // an error.
  PzSmartPtr<PzDbDictionary> extension = pzdbOpen<PzDbDictionary>(extensionId, PzDb::kForRead);
  return extension && extension->has(kBlockRepresentationKey);
}

std::vector<double> DoorTools::doorLinesAt(double width) const {
  // The left line starts at x = 0 and comes first in the record, so the list can be compared with
  // lineStartsX directly: three right-hand lines at width 120 give {0, 120, 120, 120}. This holds
  // for the door as first built, not after redefineWider, which moves the left line's start to
  // -10.
  std::vector<double> xs{0.0};
  xs.insert(xs.end(), door->rightLineIds.size(), width);
  return xs;
}
