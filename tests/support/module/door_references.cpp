// The two references of the DOOR block and the reads the property suites
// share.
#include "support/module/door_references.h"

#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "references/dyn_block_reference.h"
#include "references/representation_context.h"
#include "support/module/edited_reference.h"

void DoorReferences::SetUp() {
  // Built here rather than with the fixture's members, as it needs `drawing`; three right-hand
  // lines give the move action several entities to shift.
  door.emplace(drawing, 3);
  first = drawing.addReference(door->definitionId, PzGePoint3d(100, 0, 0));
  second = drawing.addReference(door->definitionId, PzGePoint3d(300, 0, 0));
}

void DoorReferences::TearDown() {
  // Runs while `drawing` still exists, since the fixture's members are destroyed only after
  // TearDown. A reference that does not open is passed over instead of failing the test.
  for (const PzDbObjectId& id : {first, second})
    if (auto reference = pzdbOpen<PzDbBlockReference>(id, PzDb::kForWrite))
      clearBlockRepresentationContext(reference.get());
}

PzArray<PzDbDynBlockReferenceProperty>
DoorReferences::propertiesOf(const PzDbObjectId& referenceId) {
  return referenceProperties(referenceId);
}

PzDbDynBlockReferenceProperty DoorReferences::property(const PzDbObjectId& referenceId,
                                                       const wchar_t* name) {
  return referenceProperty(referenceId, name);
}

PzDbObjectId DoorReferences::shownBlock(const PzDbObjectId& referenceId) {
  // Read afresh on each call, so a test can compare the record before and after a property change.
  return pzdbSafeOpen<PzDbBlockReference>(referenceId, PzDb::kForRead)->blockTableRecord();
}
