// Representation commit and re-evaluation: the steps that make an
// evaluated working graph permanent on its reference, and those that
// rebuild a reference from its history. The context's commitRepresentation
// and replayHistory (representation_commit.cpp) run them.
#pragma once

#include "framework/export.h"
#include "pzbase/array.h"

class PzDbBlockReference;
class PzDbBlockRepresentationContext;
class PzDbBlockTableRecord;
class PzDbEvalContext;
class PzDbEvalGraph;

namespace pzdyn {

/// Moves the block's origin to the updated point of the graph's first base
/// point parameter without moving anything visibly: the record's entities
/// and the graph's elements move by -P; the reference's insertion point
/// moves by P in its block transform, or, while the reference's context
/// rebuilds it from its definition, its attributes move with the contents
/// instead. Nothing when an argument is null, without such a parameter, or
/// for P at the origin.
PZDYN_API void shiftBasePoint(PzDbBlockReference* reference, PzDbBlockTableRecord* record,
                              PzDbEvalGraph* graph);
/// Rebuilds each reference attribute locked in position from the record's
/// non-constant attribute definition of its tag and place among that tag's,
/// keeping the attribute's text, multiline contents and "TEXT" field.
PZDYN_API void syncAttributes(PzDbBlockReference* reference, PzDbBlockTableRecord* record);
/// Activates `startNodeId` and evaluates with both context keys, then the
/// array actions the activation left out. True when both passes succeed.
PZDYN_API bool evaluateFromNode(PzDbEvalGraph* graph, PzDbBlockRepresentationContext* context,
                                unsigned startNodeId);
/// Evaluates the graph's array actions that are not in `activated`, in node
/// order; true without evaluating when there are none.
PZDYN_API bool evaluateArrayActions(PzDbEvalGraph* graph, const PzArray<unsigned>& activated,
                                    const PzDbEvalContext& context);

} // namespace pzdyn
