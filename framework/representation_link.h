// What the evaluation graph needs of a block reference's representation
// context when the drawing plays back the graph's own undo record: write the
// redo record, drop the working graph, take back the four ids the record
// held. The representation context implements this interface; the graph
// reaches the one cached on a block reference through
// cachedRepresentationLink, without knowing the context's class.
#pragma once

#include "framework/export.h"
#include "pzdb/object_id.h"

class PzDbObject;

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
};

/// The representation link cached on the block reference `object`, or null
/// when `object` is no block reference or holds no link. Not counted for
/// the caller.
PZDYN_API PzDbRepresentationLink* cachedRepresentationLink(const PzDbObject* object);
