// Whether a dynamic block definition records the property changes of its
// references as history. The decision is made once per definition from the
// actions and grips of its evaluation graph and cached in the definition's
// block record; when it is false the history storage of every reference of
// the definition and of its anonymous copies is removed.
#pragma once

#include "framework/export.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"

#include <functional>
#include <map>

class PzDbBlockAction;
class PzDbBlockParameter;
class PzDbEvalGraphShadow;

namespace pzdyn {

/// The last action (lookup actions excepted), in node order, that names a
/// parameter as its associated parameter; keyed by the parameter object.
struct HistoryAction {
  PzSmartPtr<PzDbBlockParameter> parameter;
  PzSmartPtr<PzDbBlockAction> action;
};
using HistoryActionMap = std::map<const PzDbBlockParameter*, HistoryAction>;
/// How many grips (properties-table and lookup grips excepted) name each
/// parameter as their associated parameter.
using GripCountMap = std::map<const PzDbBlockParameter*, int>;

/// Whether property changes of the reference's definition are recorded as
/// history entries. False for a reference that shows no anonymous copy,
/// whose copy names no live dynamic definition of the reference's drawing,
/// or whose records do not open. The first full decision for a definition
/// is cached in its block record, after the history storage of its
/// references was brought in line with it; later calls answer the cache.
/// A PzError while deciding answers true and caches nothing.
PZDYN_API bool definitionKeepsHistory(PzSmartPtr<PzDbBlockReference> reference);

/// Walks `nodeIds` of the graph in order, filling both maps and counting
/// (polar parameter, array action) pairs into `polarArrayCount`.
PZDYN_API void classifyHistoryNodes(const PzDbEvalGraphShadow& graph,
                                    const PzArray<unsigned>& nodeIds,
                                    HistoryActionMap& historyActionMap, GripCountMap& gripCountMap,
                                    int& polarArrayCount);
/// The rule for a graph with one parameter driving actions.
PZDYN_API bool singleActionKeepsHistory(HistoryActionMap historyActionMap,
                                        GripCountMap gripCountMap);
/// The rule for a graph with two or more parameters driving actions.
PZDYN_API bool actionsKeepHistory(HistoryActionMap historyActionMap, GripCountMap gripCountMap,
                                  int polarArrayCount);
/// singleActionKeepsHistory for one entry, actionsKeepHistory for more,
/// false for none.
PZDYN_API bool decideHistoryRule(HistoryActionMap historyActionMap, GripCountMap gripCountMap,
                                 int polarArrayCount);
/// Without `keep`, removes and erases "ACAD_ENHANCEDBLOCKHDATA" and
/// "ACAD_ENHANCEDBLOCKHISTORY" from each reference's "AppDataCache".
/// References that are null, erased, not block references or that do not
/// open for write are passed over. PzError_NotThatKindOfClass for storage
/// entries of another class.
PZDYN_API void applyHistoryPolicy(PzArray<PzDbObjectId> references, bool keep);

/// Appends the record's direct references not in `ids` yet; false for null.
PZDYN_API bool appendDirectReferences(const PzDbBlockTableRecord* record,
                                      PzArray<PzDbObjectId>& ids);
/// appendDirectReferences of the record when it opens and carries
/// "AcDbDynamicBlockTrueName" xdata; false otherwise.
PZDYN_API bool appendTrueNameReferences(const PzDbObjectId& recordId, PzArray<PzDbObjectId>& ids);
/// Appends the references of every live record of the drawing's block
/// table whose "AcDbBlockRepBTag" names `definitionId` or a copy of it;
/// false without a drawing, a block table or a table walk.
PZDYN_API bool collectCopyReferences(PzDbDatabase* database, const PzDbObjectId& definitionId,
                                     PzArray<PzDbObjectId>& ids);
/// Visits, in block-table order, every live record of the drawing whose
/// "AcDbBlockRepBTag" names `definitionId` or a record whose true name
/// names `definitionId` (a copy of an earlier version of the block);
/// records that do not open are passed over. False without a drawing, a block table or
/// a table walk. PzError as `visit` throws.
PZDYN_API bool
forEachCopyOfDefinition(PzDbDatabase* database, const PzDbObjectId& definitionId,
                        const std::function<void(const PzDbBlockTableRecord& record)>& visit);
/// Drops the history decision cached on the definition, so that the next
/// question decides again from its graph as it is now.
PZDYN_API void forgetHistoryDecision(PzDbBlockTableRecord* definition);
/// Whether `candidateId`'s true name ("AcDbDynamicBlockTrueName", else
/// "AcDbDynamicBlockTrueName2") names `definitionId` in `blockTable`.
PZDYN_API bool isCopyOfDefinition(const PzDbObjectId& definitionId, const PzDbObjectId& candidateId,
                                  const PzDbBlockTable* blockTable);

} // namespace pzdyn
