// References added to a drawing's model space for the main job's steps.
#include "host/pzhost/drawing_steps.h"

#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"

Pzen::ErrorStatus addReference(PzDbDatabase& db, const PzDbObjectId& recordId,
                               const PzGePoint3d& position, PzDbObjectId& id) {
  PzSmartPtr<PzDbBlockTable> table = pzdbOpen<PzDbBlockTable>(db.blockTableId(), PzDb::kForRead);
  PzDbObjectId modelSpaceId;
  Pzen::ErrorStatus status = table->getIdAt(L"*Model_Space", modelSpaceId);
  if (status != Pzen::eOk)
    return status;
  PzSmartPtr<PzDbBlockTableRecord> modelSpace =
      pzdbOpen<PzDbBlockTableRecord>(modelSpaceId, PzDb::kForWrite);
  PzSmartPtr<PzDbBlockReference> reference = pzMakeCounted<PzDbBlockReference>();
  if ((status = reference->setBlockTableRecord(recordId)) != Pzen::eOk ||
      (status = reference->setPosition(position)) != Pzen::eOk)
    return status;
  return modelSpace->appendPzDbEntity(id, reference.get());
}
