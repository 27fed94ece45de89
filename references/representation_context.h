// The representation context: the transient evaluation state of one
// inserted dynamic block reference. It knows the definition the reference
// comes from, the anonymous "*U" block that shows it now and where the
// reference keeps its instance data, and it owns the working graph, the
// in-memory copy of the definition graph in which every evaluation for the
// reference runs. It pairs the shown block's attribute definitions with the
// reference's attributes and answers the lookups the elements make while
// they evaluate (through PzDbRepresentationLink, which it implements).
//
// One context is cached, counted, in the reference's slot; it is rebuilt
// from the drawing after it was dropped. Its members live in four units:
// this one (the context, the cache and the lookups), anonymous_block.cpp
// (the anonymous copy and the entity tags), instance_storage.cpp (history,
// snapshot and undo record) and representation_commit.cpp (commit, replay).
// None of the members catches: a PzError of a throwing open, and
// PzError_NotThatKindOfClass of a wrong class, reach the caller.
#pragma once

#include "framework/representation_link.h"
#include "pzdb/block_reference.h"
#include "pzdb/dictionary.h"
#include "references/anonymous_block.h"
#include "references/representation_data.h"

#include <map>

class PzDbDynBlockReference;
class PzDbEvalGraph;
class PzDbEvalContext;

/// Keys of a reference's representation storage.
inline constexpr const wchar_t* kAppDataCacheKey = L"AppDataCache";
inline constexpr const wchar_t* kEnhancedBlockDataKey = L"ACAD_ENHANCEDBLOCKDATA";
inline constexpr const wchar_t* kEnhancedBlockHDataKey = L"ACAD_ENHANCEDBLOCKHDATA";
inline constexpr const wchar_t* kEnhancedBlockHistoryKey = L"ACAD_ENHANCEDBLOCKHISTORY";

class PZDYN_API PzDbBlockRepresentationContext : public PzRxObject, public PzDbRepresentationLink {
public:
  /// A context of no reference: every id null, no working graph, the flags
  /// clear. Made counted with PzRxObjectImpl<...>::createObject().
  PzDbBlockRepresentationContext();
  ~PzDbBlockRepresentationContext() override;

  // Ids and the reference outside any drawing.
  PzDbObjectId dynamicBlockId;                  // the definition's block record
  PzDbObjectId anonymousBlockId;                // null while the reference shows the definition
  PzDbObjectId blockDataDictionaryId;           // "ACAD_ENHANCEDBLOCKDATA"
  PzDbObjectId blockReferenceId;                // null outside any drawing
  PzDbObjectId definitionGraphId;               // the definition's graph
  PzDbBlockReference* blockReference = nullptr; // set only outside any drawing; not counted
  bool isAnonymousBlockNotResident = false;     // the mapped record is outside any drawing

  // Set up, storage and loading.

  /// Takes the ids `dynamicReference` resolved, finds (with `createData`
  /// makes) the storage tree, caches the context in the reference's slot,
  /// pairs the attributes and, with a definition `graph`, makes the
  /// working graph when there is none and loads the stored instance data.
  void initializeContext(const PzDbDynBlockReference& dynamicReference,
                         PzDbBlockReference* reference, PzDbEvalGraph* graph, bool createData,
                         bool keepDefinitionValues, bool fromCurrentData);
  /// Finds, and with `create` makes, the reference's storage tree:
  /// "AcDbBlockRepresentation" (hard-owning) with "AcDbRepData" and
  /// "AppDataCache" (hard-owning) with "ACAD_ENHANCEDBLOCKDATA"
  /// (hard-owning). Without `create` it stops at the first level missing.
  /// A reference outside any drawing reads the tree of the first reference
  /// of its block, and never makes one.
  void ensureRepresentationDictionaries(PzDbBlockReference* reference, bool create);
  /// Pairs the shown block's non-constant attribute definitions with the
  /// reference's attributes of the same tag, in order; a definition left
  /// over takes the first attribute of its tag again.
  void buildAttributeMap();
  /// Loads the current data (or the snapshot) into the working graph's
  /// elements; from the current data every element then updates its
  /// connections. Keys that are not whole decimal node ids, or that name no
  /// node, are skipped.
  void loadInstanceData(bool keepDefinitionValues, bool fromCurrentData) override;
  /// Evaluates the working graph's properties table against this context;
  /// a graph without one is left alone.
  void refreshPropertiesTable();
  /// "ACAD_ENHANCEDBLOCKHDATA" of the reference; null when any level is missing.
  PzDbObjectId getHDataDictionaryId() const;

  // Lookups (PzDbRepresentationLink).
  PzSmartPtr<PzDbEvalExpr> getGraphNode(unsigned nodeId) override;
  PzDbEvalGraph* workingGraph() const override;
  PzSmartPtr<PzDbBlockTableRecord> getAnonymousBlock() override;
  PzSmartPtr<PzDbBlockReference> getBlockReference() override;
  bool getRepresentationEntities(const PzArray<PzDbObjectId>& definitionEntityIds,
                                 PzArray<PzSmartPtr<PzDbEntity>>& out,
                                 bool skipArrayCopies) override;
  PzSmartPtr<PzDbAttribute> getAttribute(PzDbAttributeDefinition* definition) override;
  PzGeMatrix3d toWorldTransform(const PzGeMatrix3d& m) override;
  /// Makes the working graph when there is none: the definition graph's
  /// clone, owned by the shown block, with the stored instance data loaded
  /// and the properties table refreshed. PzError when the definition graph
  /// does not open.
  PzDbEvalGraph* ensureWorkingGraph();
  /// Replaces the working graph (null drops it).
  void setWorkingGraph(const PzSmartPtr<PzDbEvalGraph>& graph);

  // Flags.
  bool hasArrayAction() const override { return m_hasArrayAction; }
  void setHasArrayAction(bool value) override { m_hasArrayAction = value; }
  bool isReevaluating() const override { return m_isReevaluating; }
  void setReevaluating(bool value) { m_isReevaluating = value; }
  bool isUpdatingFromDefinition() const override { return m_isUpdatingFromDefinition; }
  void setUpdatingFromDefinition(bool value) { m_isUpdatingFromDefinition = value; }

  // The anonymous block (anonymous_block.cpp).

  /// Points the reference at a fresh "*U" copy of the block it shows (with
  /// `fromReferenceBlock`) or of the definition, stripped of its dynamic
  /// data (the source's graph and purge preventer are not even copied) and
  /// tagged back to the definition; the definition's entities are
  /// tagged first. A copy this reference alone shows is reused when the
  /// graph holds an array action. Outside any drawing the reference's
  /// block is cloned once into its slot instead. eNoDatabase (nothing
  /// changed) without a drawing or an application table; the status of a
  /// failed clone (the context keeps the block it had).
  [[nodiscard]] Pzen::ErrorStatus makeAnonymousBlock(bool fromReferenceBlock);
  /// Erases the array copies of the shown block (removes them from a clone
  /// outside any drawing).
  void eraseArrayCopies();

  // Storage (instance_storage.cpp).

  /// The reference's "ACAD_ENHANCEDBLOCKHISTORY"; null when any level is
  /// missing.
  PzSmartPtr<PzDbXrecord> getHistoryRecord() const;
  /// Takes the snapshot "ACAD_ENHANCEDBLOCKHDATA" of the current data, once,
  /// before any history exists.
  void addHDataRecord();
  /// Adds an entry to the history, or merges it into the last entry when
  /// that is of the same node and name. Nothing for a null value.
  void addHistoryRecord(const PzString& name, const PzResBuf* value, unsigned nodeId);
  void addUndoRecord(PzDbObject* graph) override;
  void releaseWorkingGraph() override;
  void restoreIds(const PzDbObjectId& referenceId, const PzDbObjectId& dynamicId,
                  const PzDbObjectId& anonymousId, const PzDbObjectId& dataDictionaryId) override;

  // Commit and replay (representation_commit.cpp).

  /// Makes the evaluated state permanent: the base-point shift, the undo
  /// record on the definition graph, the representation data naming the
  /// definition, and every element's instance data under its node id.
  void commitRepresentation();
  /// Replays the history chain on the working graph, each entry followed by
  /// an evaluation from its node. True when the whole history was
  /// replayed; false at a malformed entry or a failed evaluation.
  bool replayHistory(const PzResBuf* chain);

private:
  // The value of one attribute-map entry: the attribute's id, or the
  // attribute itself for a block outside any drawing.
  struct PairedAttribute {
    PzDbObjectId id;
    PzDbAttribute* attribute = nullptr;
  };
  PzSmartPtr<PzDbBlockTableRecord> mappedBlock() const;
  // Clones `definition` into the working graph when there is none, owned by
  // the shown block, and loads the stored data into it.
  void loadIntoWorkingGraph(const PzDbEvalGraph* definition, bool keepDefinitionValues,
                            bool fromCurrentData);
  PzSmartPtr<PzDbBlockTableRecord> shownBlockForTags() const;
  // The index kept for `record` when it is the definition or the shown
  // block of a drawing (it may not hold for it); null for any other record.
  pzdyn::RepETagIndex* keptTags(const PzDbBlockTableRecord* record);

  // The entity tags of the definition and of the shown block, kept while
  // the records keep their revisions (anonymous_block.cpp).
  pzdyn::RepETagIndex m_definitionTags{pzdyn::RepETagIndex::IdLookup::kById};
  pzdyn::RepETagIndex m_shownTags;
  PzSmartPtr<PzDbEvalGraph> m_workingGraph;
  bool m_hasArrayAction = false;
  bool m_isReevaluating = false;
  bool m_isUpdatingFromDefinition = false;
  std::map<const PzDbAttributeDefinition*, PairedAttribute> m_attributeMap;
};

namespace pzdyn {

/// The context cached on `reference`, not counted for the caller; null
/// when there is none. A drawing's reference that lost its extension
/// dictionary or its "AcDbBlockRepresentation" entry holds a stale
/// context, which with `releaseIfStale` is released and the slot cleared.
PZDYN_API PzDbBlockRepresentationContext*
getCachedRepresentationContext(PzDbBlockReference* reference, bool releaseIfStale);

/// The graph of the definition `dynamicReference` resolved, open for read;
/// null when it is not dynamic or the definition has no graph. PzError
/// when the definition does not open.
PZDYN_API PzSmartPtr<PzDbEvalGraph>
definitionGraphOf(const PzDbDynBlockReference& dynamicReference);

/// The steps of the way to a reference's context: the cached one (given a
/// working graph when it has none; with `releaseIfStale` a stale one is
/// dropped first) or a new one, cached on the reference, its storage found
/// (with `createData` made), its data loaded from the current data. Null
/// when the reference is not dynamic or its definition has no graph.
/// PzError as the steps throw.
PZDYN_API PzDbBlockRepresentationContext* representationContextFor(PzDbBlockReference* reference,
                                                                   bool createData = false,
                                                                   bool releaseIfStale = true);

/// Throws PzError(status) for a status other than eOk.
inline void throwIfFailed(Pzen::ErrorStatus status) {
  if (status != Pzen::eOk)
    throw PzError(status);
}

/// The entry `key` of a storage dictionary as a dictionary (another class
/// throws PzError_NotThatKindOfClass); with `create` a missing one is made,
/// treating its elements as hard (the dictionary is upgraded to write for
/// it and downgraded again).
PZDYN_API PzSmartPtr<PzDbDictionary> storageDictionaryEntry(PzDbDictionary* dictionary,
                                                            const wchar_t* key, bool create);

/// Whether `id` names a record that is there and not erased (a null id
/// counts as erased).
PZDYN_API bool isLiveRecord(const PzDbObjectId& id);

/// The reference's "AcDbBlockRepresentation"/"AppDataCache" dictionary
/// opened in `mode`; null when the reference is null or any level is
/// missing. An extension dictionary of another class counts as missing;
/// entries of another class throw PzError_NotThatKindOfClass.
PZDYN_API PzSmartPtr<PzDbDictionary> openAppDataCache(const PzDbBlockReference* reference,
                                                      PzDb::OpenMode mode);

/// Parses an instance-data key: a whole decimal node id; 0 (no node) for
/// any other text.
PZDYN_API unsigned nodeIdOfKey(const PzString& key);

} // namespace pzdyn

extern "C" {
/// Releases and clears the context cached on `reference`; null does nothing.
PZDYN_API void clearBlockRepresentationContext(PzDbBlockReference* reference);
/// The one way to a reference's context: representationContextFor, with
/// every PzError answered by null. The reference's slot keeps the count;
/// none is added for the caller.
PZDYN_API PzDbBlockRepresentationContext*
getRepresentationContext(PzDbBlockReference* reference, bool createData, bool releaseIfStale);
}
