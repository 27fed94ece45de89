// Joins inside this library between block records, block references, deep
// clone and draw order; nothing here is exported.
#pragma once

#include "pzdb/block_table.h"
#include "pzdb/deep_clone.h"

class PzDbBlockReference;

/// Whether `entity` may join `database` in a block record: eInvalidInput
/// for a block reference that shows a record of another drawing.
Pzen::ErrorStatus pzdbCheckEntityMayJoin(const PzDbEntity* entity, const PzDbDatabase* database);
/// Runs after `entity` joined a drawing owned by a block record: a block
/// reference's attributes join too (owned by it), a record of another
/// drawing is dropped, and the record it shows lists it.
void pzdbEntityJoinedDrawing(PzDbEntity* entity);
/// Adds a copy made by deep clone to `table` under its own name even when a
/// live record holds that name (anonymous names are made unique as usual).
Pzen::ErrorStatus pzdbAddBlockRecordCopy(PzDbBlockTable* table, PzDbBlockTableRecord* record,
                                         PzDbObjectId& id);
/// Gives `record` (open for write) a unique name when another live record
/// of its block table has its name: a fresh "*U<n>" for an anonymous name,
/// else "<name>$<n>" with n counting up per base name from 1, skipping the
/// names the table holds.
Pzen::ErrorStatus pzdbResolveDuplicateBlockName(PzDbBlockTableRecord* record);
/// The attributes a DXF drawing reader found after `reference` (owned by
/// it): they become its attribute list.
void pzdbSetFiledAttributes(PzDbBlockReference* reference, const PzArray<PzDbObjectId>& attributes);
/// The copy `mapping` gives for `id`: null when it has no pair or the pair
/// was not cloned.
PzDbObjectId pzdbCopyOf(const PzDbIdMapping& mapping, const PzDbObjectId& id);
/// Keeps of `ids` each id that may join `record` as an entity, once, as
/// reading a record's entity list does.
void pzdbKeepAcceptedEntityIds(const PzDbBlockTableRecord* record, PzArray<PzDbObjectId>& ids);
