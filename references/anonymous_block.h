// Anonymous block instances and entity tags. An edited dynamic block
// reference shows an anonymous "*U" copy of the block it showed before; the
// copy loses everything that would make it a dynamic definition itself and
// carries "AcDbBlockRepBTag" back to the definition. The definition's
// entities carry "AcDbBlockRepETag" indexes that copying keeps, so that a
// definition entity can be paired with its copies in any anonymous block.
// The representation context's makeAnonymousBlock and eraseArrayCopies
// (anonymous_block.cpp) use the helpers declared here.
#pragma once

#include "framework/export.h"
#include "framework/representation_link.h"
#include "pzdb/block_table.h"
#include "pzdb/deep_clone.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

class PzDbDatabase;

namespace pzdyn {

/// Applications of the xdata this unit writes and reads.
inline constexpr const wchar_t* kArrayActionTagApp = L"AcDbBlockArrayActionTag";
inline constexpr const wchar_t* kArrayActionBeditTagApp = L"AcDbBlockArrayActionBEDITTag";
inline constexpr const wchar_t* kDynamicBlockGuidApp = L"AcDbDynamicBlockGUID";

/// One entity of a tag map: its id (null in a block outside any drawing),
/// its position in the record's walk, and which array tags it carries.
struct RepETagEntry {
  PzDbObjectId id;
  std::size_t position = 0;
  bool arrayTag = false;
  bool beditTag = false;
  bool tagged = false; // carries "AcDbBlockRepETag" xdata (well formed or not)
};
/// Entity-tag index (-1 for untagged entities) to the entities that carry
/// it, in record order.
using RepETagMap = std::map<std::int32_t, std::vector<RepETagEntry>>;

/// Appends the iterator's entities to `map`, from where it stands to its
/// end (the walk skips erased entities). Nothing for null.
PZDYN_API void collectRepETagEntities(PzDbBlockTableRecordIterator* iterator, RepETagMap& map);

/// The entity tags of one drawing's block record as they stood at one
/// content revision of it: what collectRepETagEntities finds, in one flat
/// list ordered by tag index, how many entities carry no tag at all, and
/// the record's attribute definitions. It holds for as long as the record
/// keeps that revision, which no change of an entity's geometry moves.
class PZDYN_API RepETagIndex {
public:
  /// One entity under its tag index.
  struct Tagged {
    std::int32_t index;
    RepETagEntry entry;
  };
  /// Whether the index also finds each walked entity's tag by its id.
  enum class IdLookup { kNone, kById };

  explicit RepETagIndex(IdLookup lookup = IdLookup::kNone) : m_lookup(lookup) {}

  /// Whether this is the index of `record` as it stands (never for a
  /// record outside any drawing).
  bool holdsFor(const PzDbBlockTableRecord* record) const;
  /// How many indexed entities carry no tag.
  std::size_t untagged() const { return m_untagged; }
  /// The entities of tag `index`, in record order.
  std::span<const Tagged> entitiesOf(std::int32_t index) const;
  /// The tag index of the entity `id`; null unless a walk of an index made
  /// with kById met it (a clone's index meets none). `hint` (0 at first)
  /// keeps the record position after the entity found last, so that ids
  /// asked in record order are found without a search.
  const std::int32_t* tagOf(const PzDbObjectId& id, std::size_t& hint) const;
  /// The record's attribute definitions, constant or not, in record order.
  const std::vector<PzDbObjectId>& attributeDefinitions() const { return m_attributeDefinitions; }

  /// Walks `record` afresh.
  void build(const PzDbBlockTableRecord* record);
  /// Walks `record` afresh unless this index holds for it.
  void refresh(const PzDbBlockTableRecord* record) {
    if (!holdsFor(record))
      build(record);
  }
  /// Takes the record's revision after changes known to leave every tag,
  /// entity and erased state as it was.
  void restamp(const PzDbBlockTableRecord* record) { m_revision = record->contentRevision(); }
  /// The index of `copy`, a deep clone of the record `source` indexes made
  /// through `idMap`: each entity of the source stands for its clone, which
  /// carries the same xdata; clones erased since are left out. Positions are
  /// the source's: a drawing's record pairs by id.
  void buildFromClone(const RepETagIndex& source, const PzDbIdMapping& idMap,
                      const PzDbBlockTableRecord* copy);
  /// Gives each untagged entity of `record`, which this index walked and
  /// which kept its revision since, the next tag index after the
  /// highest any of its entities carries, in record order, and takes the
  /// record's revision after. Entities that do not open for write are
  /// passed over and stay untagged.
  void tagUntagged(const PzDbBlockTableRecord* record);
  void clear() { *this = RepETagIndex(m_lookup); }

private:
  // An entity's tag by its id.
  struct IdTag {
    PzDbObjectId id;
    std::int32_t index;
  };
  // Orders the entries by tag, counts the untagged and fills the lookups.
  void link();
  void linkTags();
  void linkIds();

  IdLookup m_lookup;
  PzDbObjectId m_recordId;
  std::uint64_t m_revision = 0;
  // By tag index, each index's entities in record order.
  std::vector<Tagged> m_byTag;
  std::vector<PzDbObjectId> m_attributeDefinitions;
  std::size_t m_untagged = 0;
  // Where each tag's entities start in m_byTag, from m_lowestTag on, with
  // the end after the last: filled when the tags lie close together (as
  // tags given by this module do), else the lookups search m_byTag.
  std::vector<std::uint32_t> m_tagStarts;
  std::int32_t m_lowestTag = 0;
  // With kById: each entity's tag in record order, and an open-addressed
  // table of their positions by id (1 + the position; 0 for an empty slot),
  // empty or a power of two of slots at most half full.
  std::vector<IdTag> m_ids;
  std::vector<std::uint32_t> m_idSlots;
};

/// Gives `record` and its entities their tags as
/// blockRecordSubEntityXdataRecover does, through `index`: an index that
/// holds for the record spares the walk over its entities; one that does
/// not is built afresh. The index then holds for a record of a drawing.
PZDYN_API void recoverRepETags(const PzSmartPtr<PzDbBlockTableRecord>& record, RepETagIndex& index);
/// Removes from a fresh copy (open for write) its reference list, its graph
/// and purge preventer (both erased, with the graph's nodes, so nothing
/// stays behind in the drawing), its then empty extension dictionary, and
/// the xdata of the entity tags, the drawing's own application, the
/// definition's GUID and both true names.
PZDYN_API void stripDynamicBlockData(PzDbBlockTableRecord* copy);
/// Writes (1001 "AcDbBlockRepBTag")(1070 1)(1005 definitionHandle) on the
/// record (open for write); nothing when the application cannot be registered.
PZDYN_API void tagAnonymousBlock(PzDbBlockTableRecord* record, PzDbHandle definitionHandle);
/// Registers `name` in the drawing's application table when it is missing.
/// False without a drawing or when the table does not open; true otherwise,
/// also when adding failed.
PZDYN_API bool ensureRegApp(PzDbDatabase* database, const PzString& name);

/// The deep-clone reactor that names the copy of `sourceBlockId` "*U"
/// during the clone's id translation. It adds itself to the event source
/// for its lifetime.
class PZDYN_API BlockTableRecordCloner : public PzRxEventReactor {
public:
  explicit BlockTableRecordCloner(const PzDbObjectId& sourceBlockId);
  ~BlockTableRecordCloner() override;
  BlockTableRecordCloner(const BlockTableRecordCloner&) = delete;
  BlockTableRecordCloner& operator=(const BlockTableRecordCloner&) = delete;

  /// Found: the copy is renamed "*U" and the status set to eOk; not found:
  /// the status set to eFailed. A null status pointer is left alone.
  void onCloneTranslation(PzDbIdMapping& idMap, Pzen::ErrorStatus* status) override;

  void addRef() override {}
  void release() override {}
  long numRefs() const override { return 1; }

private:
  PzDbObjectId m_sourceBlockId;
};

} // namespace pzdyn

extern "C" {
/// Gives the record (1001 "AcDbBlockRepETag")(1070 1)(1071 1) and each of
/// its entities without a tag (1001 "AcDbBlockRepETag")(1070 1)
/// (1071 index)(1005 its own handle), numbering after the highest index the
/// record's entities already carry; tagged entities keep their index.
/// Entities that do not open for write are passed over. Null does nothing.
PZDYN_API void blockRecordSubEntityXdataRecover(PzSmartPtr<PzDbBlockTableRecord> record);
}
