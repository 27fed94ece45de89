// What the evaluation graph and the block elements need of a block
// reference's representation context. The graph, when the drawing plays
// back its own undo record: write the redo record, drop the working graph,
// take back the four ids the record held. The elements, while they
// evaluate: the working-graph node of a node id, the anonymous block's
// entities that stand for definition entities, the reference's attribute
// that stands for an attribute definition, a block-space transform in the
// reference's space, and the context's flags. The representation context
// implements this interface; the elements find it in the evaluation context
// (representationContextOf) and the graph finds the one cached on a block
// reference through cachedRepresentationLink, without knowing the
// context's class.
#pragma once

#include "framework/export.h"
#include "pzbase/array.h"
#include "pzbase/geometry.h"
#include "pzbase/rxobject.h"
#include "pzdb/object_id.h"

#include <cstdint>

class PzDbAttribute;
class PzDbAttributeDefinition;
class PzDbBlockReference;
class PzDbBlockTableRecord;
class PzDbEntity;
class PzDbEvalExpr;
class PzDbEvalGraph;
class PzDbObject;

/// The key of a block reference's representation dictionary in its
/// extension dictionary.
inline constexpr const wchar_t* kBlockRepresentationKey = L"AcDbBlockRepresentation";

class PZDYN_API PzDbRepresentationLink {
public:
  virtual ~PzDbRepresentationLink();

  /// Writes the context's ids as a representation undo record into
  /// `graph`'s undo filer; nothing when the drawing records no undo.
  virtual void addUndoRecord(PzDbObject* graph) = 0;
  /// Releases and clears the working graph.
  virtual void releaseWorkingGraph() = 0;
  /// Takes the ids an undo record restores, in the record's order.
  virtual void restoreIds(const PzDbObjectId& blockReferenceId, const PzDbObjectId& dynamicBlockId,
                          const PzDbObjectId& anonymousBlockId,
                          const PzDbObjectId& blockDataDictionaryId) = 0;

  // Lookups made while the working graph evaluates; the base answers as a
  // context of no reference would (no node, no block, nothing paired, the
  // transform unchanged, every flag clear). None catches: a PzError of an
  // open that fails reaches the caller.

  /// The node of that id in the working graph, which is cloned from the
  /// definition graph (and given the stored instance data) first when the
  /// context has none; null when the graph has no such node.
  virtual PzSmartPtr<PzDbEvalExpr> getGraphNode(unsigned nodeId);
  /// The working graph, null until it is made.
  virtual PzDbEvalGraph* workingGraph() const;
  /// The block record that shows the reference instead of its definition;
  /// null while the reference still shows the definition.
  virtual PzSmartPtr<PzDbBlockTableRecord> getAnonymousBlock();
  /// The reference, open for write when it is in a drawing.
  virtual PzSmartPtr<PzDbBlockReference> getBlockReference();
  /// Appends to `out` the anonymous block's entities that stand for the
  /// definition entities `definitionEntityIds`, in their order, paired by
  /// entity tag; with `skipArrayCopies` the copies an array action made are
  /// left out. Always true.
  virtual bool getRepresentationEntities(const PzArray<PzDbObjectId>& definitionEntityIds,
                                         PzArray<PzSmartPtr<PzDbEntity>>& out,
                                         bool skipArrayCopies);
  /// The reference's attribute paired with `definition`, null when unpaired.
  virtual PzSmartPtr<PzDbAttribute> getAttribute(PzDbAttributeDefinition* definition);
  /// `m`, a transform of block space, as the same transform in the
  /// reference's space; `m` itself when the block transform is singular.
  virtual PzGeMatrix3d toWorldTransform(const PzGeMatrix3d& m);
  /// Loads the stored instance data into the working graph's elements.
  virtual void loadInstanceData(bool keepDefinitionValues, bool fromCurrentData);

  // The context's flags.

  /// The working graph holds an array action.
  virtual bool hasArrayAction() const;
  virtual void setHasArrayAction(bool value);
  /// A rebuilt reference is being re-evaluated from its stored data.
  virtual bool isReevaluating() const;
  /// A reference is being rebuilt after its definition changed.
  virtual bool isUpdatingFromDefinition() const;
};

namespace pzdyn {

/// The application of the entity tags that pair a definition's entities
/// with their copies in anonymous blocks.
inline constexpr const wchar_t* kRepETagApp = L"AcDbBlockRepETag";

/// The object's "AcDbBlockRepETag" index: the 1071 item after the 1070 tag
/// version; -1 when it carries no such tag.
PZDYN_API std::int32_t getRepETagIndex(const PzDbObject* object);

/// The representation link cached on the block reference `object`, or null
/// when `object` is no block reference or holds no link. Not counted for
/// the caller.
PZDYN_API PzDbRepresentationLink* cachedRepresentationLink(const PzDbObject* object);

} // namespace pzdyn
