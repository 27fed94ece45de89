// The dynamic block reference: the handle through which the host and other
// modules treat one inserted block reference as a dynamic block reference.
// Built on a reference (by id or by object), it resolves once, at
// construction, the dynamic block definition the reference belongs to and
// the anonymous "*U" block that shows it now, and answers those two record
// ids; nothing refreshes them later. isDynamicBlock(recordId) and
// resolveBlockTableRecords are the one test and the one resolution every
// reference operation of the module uses.
#pragma once

#include "framework/export.h"
#include "pzdb/block_reference.h"
#include "pzdb/entity_data.h"

#include <memory>

class PzDbDynBlockReferenceProperty;

/// What a dynamic block reference resolved: the reference, the reference
/// object itself while it is outside any drawing, the definition and the
/// anonymous block. The anonymous block is set only together with the
/// definition.
struct PZDYN_API PzDbDynBlockReferenceImpl : public PzHeapOperators {
  PzDbObjectId blockReferenceId;                 // null outside any drawing
  PzSmartPtr<PzDbBlockReference> blockReference; // held only without an id
  PzDbObjectId dynamicBlockId;                   // null when not dynamic
  PzDbObjectId anonymousBlockId;                 // null when it shows the definition

  /// Walks from dynamicBlockId through anonymous copies, by their true
  /// names or their "AcDbBlockRepBTag" tags, to the first named record,
  /// which becomes dynamicBlockId; names and handles are looked up in the
  /// drawing of anonymousBlockId. A record that does not open (erased ones
  /// included) or that leads nowhere, or one seen before, ends the walk with
  /// dynamicBlockId unchanged. Never throws for a missing record.
  void followAnonymousChain();
};

class PZDYN_API PzDbDynBlockReference : public PzHeapOperators {
public:
  /// Resolves the reference `referenceId`; a null id resolves nothing.
  /// Throws PzError when the id does not open and
  /// PzError_NotThatKindOfClass when it is no block reference.
  explicit PzDbDynBlockReference(const PzDbObjectId& referenceId);
  /// Resolves `reference`. A reference outside any drawing is held (one
  /// count) for the life of this object. Null resolves nothing.
  explicit PzDbDynBlockReference(PzDbBlockReference* reference);
  /// A copy owns its own record and its own count on a held reference.
  PzDbDynBlockReference(const PzDbDynBlockReference& other);
  PzDbDynBlockReference& operator=(const PzDbDynBlockReference& other);
  virtual ~PzDbDynBlockReference();

  /// Whether the block record is a dynamic block definition: it opens
  /// (erased records included), its extension dictionary holds
  /// "ACAD_ENHANCEDBLOCK", and it carries true-name xdata
  /// ("AcDbDynamicBlockTrueName" or "AcDbDynamicBlockTrueName2").
  static bool isDynamicBlock(const PzDbObjectId& blockTableRecordId);
  /// Whether the reference resolved to a definition.
  bool isDynamicBlock() const;
  /// The reference; null outside any drawing.
  PzDbObjectId blockId() const;
  /// The definition's block record; null when the reference is not dynamic.
  PzDbObjectId dynamicBlockTableRecord() const;
  /// The anonymous block that shows the reference; null when it shows the
  /// definition itself or is not dynamic.
  PzDbObjectId anonymousBlockTableRecord() const;

  /// Appends one property per descriptor of each parameter of the
  /// reference's working graph, in node order (the context is made when
  /// missing, without storage). Visibility parameters bring their state
  /// lists up to date first; allowed distances are scaled by the block
  /// scale; a properties table without rows gives none. A PzError ends the
  /// list silently with what was appended.
  void getBlockProperties(PzArray<PzDbDynBlockReferenceProperty>& properties) const;

  // Reset and conversion (static_conversion.cpp). Both work on the ids
  // resolved at construction and update them; both drop the reference's
  // cached context. A PzError is answered with its status; what changed
  // before it stays.
  /// Puts a reference that shows an anonymous copy back on its definition:
  /// its representation storage goes, its attributes follow the
  /// definition's; the copy stays. eOk and nothing changed when there is
  /// nothing to reset.
  Pzen::ErrorStatus resetBlock();
  /// The named form with the name "*U".
  Pzen::ErrorStatus convertToStaticBlock();
  /// Makes the reference an ordinary reference of a block record `name`
  /// ("*U": a fresh anonymous name) without dynamic identity: the copy it
  /// shows (made first when it shows the definition; cloned when other
  /// references share it). Afterwards both resolved ids are null. A
  /// reference that is not dynamic gets a new block `name` holding copies
  /// of its block's entities. eFailed (nothing changed) without a
  /// reference, for a reference outside any drawing, or when another block
  /// holds `name`.
  Pzen::ErrorStatus convertToStaticBlock(const PzString& name);

private:
  std::unique_ptr<PzDbDynBlockReferenceImpl> m_impl;
};

namespace pzdyn {

/// Fills impl.dynamicBlockId and impl.anonymousBlockId for `reference`:
/// its own record when that is a dynamic definition; else, for a record
/// tagged as an anonymous copy, the definition the tag leads to (through
/// older copies) with the record as the anonymous block; else the
/// definition the reference's representation data names. Both ids are null
/// whenever the result is not a live dynamic block definition, and for a
/// null reference. Never throws.
PZDYN_API void resolveBlockTableRecords(PzDbDynBlockReferenceImpl& impl,
                                        PzDbBlockReference* reference);

/// The handle the record's "AcDbBlockRepBTag" tag names: its last item when
/// that is a 1005 item with a handle; null otherwise.
PZDYN_API PzDbHandle taggedSourceHandle(const PzDbObject* record);

/// The host's entity-data reader ("PZDB_EntGetX" in the registry's
/// "PZDB_ENTX_DICT"); null when the dictionary or the entry is missing.
/// Throws PzError_NotThatKindOfClass for a dictionary or an entry of
/// another class.
PZDYN_API PzDbEntGetXFunction findEntityDataReader();

} // namespace pzdyn
