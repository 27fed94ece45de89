// The dynamic block definition: the handle through which the host and other
// modules treat a block record as a dynamic block definition. It answers
// whether the record is one, lists the anonymous "*U" copies that show its
// references, and, after the block was redefined, rebuilds every such
// reference from the new definition: each reference moves onto a fresh copy
// of the new block, its stored instance data (or the snapshot taken before
// its history began) is loaded into a fresh working graph and evaluated,
// its history is replayed, and the old copies are erased. The module's
// block-redefinition callback and the tools extension run the rebuild.
#pragma once

#include "framework/export.h"
#include "pzdb/block_table.h"

#include <memory>

class PzDbBlockRepresentationContext;
class PzDbEvalGraph;

class PZDYN_API PzDbDynBlockTableRecord : public PzHeapOperators {
public:
  /// The definition `blockTableRecordId`; nothing is opened here.
  explicit PzDbDynBlockTableRecord(const PzDbObjectId& blockTableRecordId);
  /// A copy owns its own copy of the id.
  PzDbDynBlockTableRecord(const PzDbDynBlockTableRecord& other);
  PzDbDynBlockTableRecord& operator=(const PzDbDynBlockTableRecord& other);
  virtual ~PzDbDynBlockTableRecord();

  /// Whether the record is a dynamic block definition (the test of
  /// PzDbDynBlockReference::isDynamicBlock).
  bool isDynamicBlock() const;
  /// The same test on `record`'s id; false for null.
  static bool isDynamicBlock(const PzDbBlockTableRecord* record);
  PzDbObjectId blockTableRecordId() const;
  /// Appends, in block-table order, every live anonymous record whose
  /// "AcDbBlockRepBTag" names this definition or a copy of an earlier
  /// version of it (a record whose true name names this one); a record
  /// `ids` already holds is not appended again. eInvalidObjectId for an id
  /// that is not valid, eInvalidInput for a record without a drawing, the
  /// status of a PzError; eOk otherwise.
  [[nodiscard]] Pzen::ErrorStatus getAnonymousBlockIds(PzArray<PzDbObjectId>& ids) const;
  /// Rebuilds every reference of every anonymous copy from the definition
  /// as it is now, then erases the copies. The history decision cached on
  /// the definition is dropped first. Without a graph every reference is
  /// put on the definition (a context it has drops its working graph) and
  /// no copy is erased. eOk, or the status of the
  /// first PzError: what was rebuilt or erased before it stays; the
  /// reference it met keeps its stored data and loses its working graph.
  [[nodiscard]] Pzen::ErrorStatus updateAnonymousBlocks() const;

private:
  PzDbDynBlockTableRecord() = default;

  std::unique_ptr<PzDbObjectId> m_blockTableRecordId;
};

namespace pzdyn {

/// Rebuilds the reference from `definitionId` as updateAnonymousBlocks
/// does for each of its references, without erasing the copy it showed.
/// A definition without a graph puts the reference on the definition (its
/// context, when it has one, drops its working graph); a null definition
/// id leaves the reference alone. PzError passes to the caller; eOk when it
/// returns.
[[nodiscard]] PZDYN_API Pzen::ErrorStatus updateBlockReference(const PzDbObjectId& referenceId,
                                                               const PzDbObjectId& definitionId);

/// Evaluates the working graph of a rebuilt reference from every parameter
/// its data dictionary names, then, when that succeeded, the second pass
/// over its array actions. Reports nothing; PzError when the data
/// dictionary does not open, PzError_NotThatKindOfClass for a key naming a
/// node that is no block element.
PZDYN_API void reevaluate(PzDbBlockRepresentationContext* context);

/// Sets the context's isUpdatingFromDefinition for its own life, also when
/// it ends by an exception.
class PZDYN_API UpdatingFromDefinitionScope {
public:
  explicit UpdatingFromDefinitionScope(PzDbBlockRepresentationContext* context);
  ~UpdatingFromDefinitionScope();
  UpdatingFromDefinitionScope(const UpdatingFromDefinitionScope&) = delete;
  UpdatingFromDefinitionScope& operator=(const UpdatingFromDefinitionScope&) = delete;

private:
  PzDbBlockRepresentationContext* m_context;
};

} // namespace pzdyn
