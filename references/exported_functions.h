// Plain functions the module exports for the host's own handling of dynamic
// block references, found by their names in the loaded module:
// qmdbGetDynEval opens the evaluation graph behind a reference,
// qmdbCopyFromBlkRefRec copies one reference's instance data onto another
// reference of the same block, qmdbCopyFromBlkTabRec copies the entities of
// one block record onto another's position by position, and
// qmdbGetDynParameterData reads a visibility parameter's point and state
// name, or a flag, out of an element's instance-data chain into maps the
// host owns. None of them catches: a wrong class raises
// PzError_NotThatKindOfClass to the caller.
#pragma once

#include "framework/export.h"
#include "pzdb/block_reference.h"

#include <cstdint>
#include <map>

class PzDbBlockElement;
class PzDbEvalGraph;

/// A point with a direction as the host keeps it for a visibility
/// parameter; the module writes only x and y.
struct _stDnyBlockPntAndDir {
  double unused0 = 0.0;
  double x = 0.0;
  double y = 0.0;
  double unused3 = 0.0;
  double unused4 = 0.0;
  double unused5 = 0.0;
  double unused6 = 0.0;
};

using PzDbDynPointMap = std::map<std::uint32_t, _stDnyBlockPntAndDir>;
using PzDbDynNameMap = std::map<std::uint32_t, PzString>;
using PzDbDynFlagMap = std::map<std::uint32_t, std::int32_t>;

extern "C" {

/// The evaluation graph of the dynamic block behind `reference`, opened in
/// `mode`; the caller closes it. The block the reference shows, or the
/// record its "AcDbBlockRepBTag" tag names in the reference's drawing, or
/// for an untagged anonymous block the definition the reference resolves
/// to. Null at the first open that fails, for a null reference, and for a
/// block without "ACAD_ENHANCEDBLOCK"; nothing else stays open.
PZDYN_API PzDbEvalGraph* qmdbGetDynEval(PzDbBlockReference* reference, PzDb::OpenMode mode);

/// Copies the instance data of the reference `source` onto the reference
/// `destination` of the same dynamic block, entry by entry under the same
/// node-id key, each destination entry taking the source chain whole. True
/// and nothing copied when both show the same block. A source without an
/// extension dictionary takes the destination's representation storage
/// away (its other entries stay). False when a reference does not open,
/// the source has no graph, the two resolve to different definitions, or
/// a storage level is missing; what changed before stays. The
/// destination's cached context is dropped when its data changed.
PZDYN_API bool qmdbCopyFromBlkRefRec(const PzDbObjectId& source, const PzDbObjectId& destination);

/// Copies the entities of the block record `source` onto those of
/// `destination`, position by position (erased entities skipped). False
/// when a record does not open or when the destination has fewer entities
/// (the entities copied before stay copied).
PZDYN_API bool qmdbCopyFromBlkTabRec(const PzDbObjectId& source, const PzDbObjectId& destination);

/// Reads `element`'s instance-data chain: for a visibility parameter, the
/// first point (its x and y) under key 0 of `pointMap`, the state name of a
/// chain ending in a group-1 item under key 0 of `nameMap` (both only when
/// key 0 is free), isVisibility := true and (node id -> 1) in
/// `visibilityMap`. For a chain without points, the node's entry of
/// `flagMap` gets the bit 0x100 when the chain's last 70 value (plus the
/// one before, when the entry has a bit of 0xF0 set) is odd. Nothing for a
/// null element or chain; null maps are left out. The chain is unchanged.
PZDYN_API void qmdbGetDynParameterData(PzDbBlockElement* element, PzDbDynPointMap* pointMap,
                                       PzDbDynNameMap* nameMap, PzDbDynFlagMap* flagMap,
                                       PzDbDynFlagMap* visibilityMap, bool& isVisibility,
                                       PzResBuf* chain);
}
