// Draw order: the sort table a block record keeps in its extension
// dictionary under "ACAD_SORTENTS", and the step that carries it over to a
// record's copy after a deep clone.
#pragma once

#include "pzdb/deep_clone.h"

/// A block record's draw order: an ordered list of some of its entities.
/// The block draws the listed entities first, in list order, then the
/// others in record order.
class PZDB_API PzDbSortentsTable : public PzDbObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbSortentsTable)
  PzDbSortentsTable();
  ~PzDbSortentsTable() override;

  PzDbObjectId blockId() const;
  Pzen::ErrorStatus setBlockId(const PzDbObjectId& blockId);
  /// Reorders `ids` by draw order: those the table lists first, in table
  /// order, then the others in record order (ids the record does not hold
  /// last, as given). eInvalidObjectId when the table names no block that opens.
  Pzen::ErrorStatus getRelativeDrawOrder(PzArray<PzDbObjectId>& ids) const;
  /// Puts `ids` in the given order among themselves: they take the draw
  /// positions they occupied together, every other entity keeps its place;
  /// the table then lists every entity of the block. eInvalidInput (nothing
  /// changed) for an id the block does not hold or an id given twice;
  /// eInvalidObjectId when the table names no block that opens.
  Pzen::ErrorStatus setRelativeDrawOrder(const PzArray<PzDbObjectId>& ids);
  /// The ids the table lists, in order (erased entities included).
  PzArray<PzDbObjectId> listedIds() const;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

private:
  friend struct PzDbClone;
  void setListedIds(const PzArray<PzDbObjectId>& ids);
};

struct PZDB_API PzDbClone {
  /// Gives the copy of a block record the source's draw order, translated
  /// through `idMap` (entities without a copy are left out). Nothing
  /// happens when the source has no sort table. eInvalidObjectId when a
  /// record does not open.
  static Pzen::ErrorStatus updateSortentsTable(PzDbIdMapping& idMap, const PzDbObjectId& sourceId,
                                               const PzDbObjectId& copyId);
};
