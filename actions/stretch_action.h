// The stretch action: moves part of the block's geometry by the move
// action's displacement, moving its plain selection whole and only the
// listed stretch points of the entities and elements of its entity and node
// selections. Associative entities (hatches, leaders, dimensions) that
// react to a stretched entity are left to follow it through the host. This
// unit holds the two selection records, the helpers the stretch and polar
// stretch actions share (filing of the selections, the stretch of the
// reference's copies of listed entities, paired by entity tag), the public
// class and its implementation, which adds the records "DeltaX" and
// "DeltaY", the two selections, the stretch frame and the axis choice to
// the angle-offset base.
#pragma once

#include "actions/action_bases.h"
#include "pzdb/dxf_filer.h"

#include <cstdint>
#include <functional>
#include <set>

class PzDbEntity;

/// One entity of the block definition and the indices of its stretch
/// points that move.
struct PZDYN_API PzDbBlockStretchEntityItem {
  PzDbObjectId entityId;
  PzArray<int> stretchPointIndices;
  bool operator==(const PzDbBlockStretchEntityItem&) const = default;
};

/// One block element of the graph and the indices of its stretch points
/// that move.
struct PZDYN_API PzDbBlockStretchNodeItem {
  unsigned nodeId = 0;
  PzArray<int> stretchPointIndices;
  bool operator==(const PzDbBlockStretchNodeItem&) const = default;
};

namespace pzdyn {

/// Removes from `indices` every index that is negative or not below `count`.
PZDYN_API void trimStretchIndices(PzArray<int>& indices, int count);

/// The DXF group codes of one filed selection: the item count, then per
/// item its id (an object id, or an int32 node id), its index count, and
/// one group per index (int32, or int16 with `shortIndices`).
struct StretchItemCodes {
  int itemCount;
  int id;
  int indexCount;
  int index;
  bool shortIndices;
};

/// The stretch frame: DWG (int32 n) and n 2D points, DXF (count code n)
/// and n 1011 points. The DWG reader appends and stops at the first point
/// the stream does not hold; the DXF reader reads the run after its count
/// item (the current item), which another code ends (pushed back).
PZDYN_API void dwgOutStretchFrame(PzDbDwgFiler* filer, const PzArray<PzGePoint2d>& points);
PZDYN_API void dwgInStretchFrame(PzDbDwgFiler* filer, PzArray<PzGePoint2d>& points);
PZDYN_API void dxfOutStretchFrame(PzDbDxfFilerWrap& wrap, int countCode,
                                  const PzArray<PzGePoint2d>& points);
PZDYN_API void dxfInStretchFrame(PzDbDxfFilerWrap& wrap, PzArray<PzGePoint2d>& points);

/// DWG: (int32 n) then per item the id (soft pointer, or int32 node id),
/// (int32 k) and k int32 indices. The readers append to `items` and stop
/// at the first item the stream does not hold whole.
PZDYN_API void dwgOutStretchItems(PzDbDwgFiler* filer,
                                  const PzArray<PzDbBlockStretchEntityItem>& items);
PZDYN_API void dwgOutStretchItems(PzDbDwgFiler* filer,
                                  const PzArray<PzDbBlockStretchNodeItem>& items);
PZDYN_API void dwgInStretchItems(PzDbDwgFiler* filer, PzArray<PzDbBlockStretchEntityItem>& items);
PZDYN_API void dwgInStretchItems(PzDbDwgFiler* filer, PzArray<PzDbBlockStretchNodeItem>& items);

/// DXF, with the codes of `codes`; counts as int16.
PZDYN_API void dxfOutStretchItems(PzDbDxfFilerWrap& wrap, const StretchItemCodes& codes,
                                  const PzArray<PzDbBlockStretchEntityItem>& items);
PZDYN_API void dxfOutStretchItems(PzDbDxfFilerWrap& wrap, const StretchItemCodes& codes,
                                  const PzArray<PzDbBlockStretchNodeItem>& items);
/// Reads the run after its count item (the current item): up to that many
/// items, each an id item, its index count item and up to that many index
/// items, appended to `items`. An item of another code ends the run, or
/// the item's index list, and is pushed back for the section's reader.
PZDYN_API void dxfInStretchItems(PzDbDxfFilerWrap& wrap, const StretchItemCodes& codes,
                                 PzArray<PzDbBlockStretchEntityItem>& items);
PZDYN_API void dxfInStretchItems(PzDbDxfFilerWrap& wrap, const StretchItemCodes& codes,
                                 PzArray<PzDbBlockStretchNodeItem>& items);

/// A counted run of up to `count` items of group code `code`, each handed
/// to `readValue(wrap)`; an item of another code ends it and is pushed back
/// for the section's reader, so that it starts what it starts.
template <class ReadValue>
void readDxfRunKeepingTheEnd(PzDbDxfFilerWrap& wrap, int count, int code, ReadValue&& readValue);

/// Whether `entity` follows the entities it is associated with instead of
/// being moved with them: an associative hatch, any leader, multileader
/// or dimension.
PZDYN_API bool followsAssociatively(const PzDbEntity* entity);

/// What stretchRepresentationEntities does with each copy.
struct EntityStretch {
  /// The displacement of the listed stretch points, in block space.
  PzGeVector3d offset;
  /// Leave the array copies out of the copies asked for.
  bool skipArrayCopies = false;
  /// A copy that refuses the move ends the stretch with false.
  bool failOnRefusal = false;
  /// Whether the copy of `item`'s entity is left alone; none: every copy moves.
  std::function<bool(const PzDbEntity& copy, const PzDbBlockStretchEntityItem& item)> skip;
};

/// Moves the listed stretch points of the reference's copies of `items`'
/// entities by `stretch.offset`: the copies (getRepresentationEntities)
/// are paired with the items by entity tag, the first item of a tag
/// winning; a copy whose tag names no item is left alone. Each item's
/// indices are trimmed to the copy's stretch points; the reference's
/// attribute paired with an attribute definition moves by the offset in
/// the reference's space. False when the context cannot give the copies
/// (nothing moved) or, with `failOnRefusal`, when a copy refuses the move
/// (what moved before stays).
PZDYN_API bool stretchRepresentationEntities(PzDbRepresentationLink& context,
                                             const PzArray<PzDbBlockStretchEntityItem>& items,
                                             const EntityStretch& stretch);

} // namespace pzdyn

class PZDYN_API PzDbBlockStretchAction : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbBlockStretchAction)
public:
  /// A new action on its own implementation: both records unconnected,
  /// empty selections and frame, multiplier 1, angle offsets 0, both axes.
  PzDbBlockStretchAction();
  ~PzDbBlockStretchAction() override;

  // Filing: the action part, then (int32 node id)(string source name) of
  // each record, (int32 n) and n 2D frame points, the entity items, the
  // node items (see dwgOutStretchItems), the angle-offset doubles
  // (pzdyn::AngleOffsetData) and (int8 distance type). DXF section
  // "AcDbBlockStretchAction" with 92/301 and 93/302, (72 n) and n 1011
  // frame points, (73 n) entity items 331/74/94, (75 n) node items
  // 95/76/94, 140, 141 and 280. Readers answer the filer's status
  // (eBadDxfData without the subclass marker and for a distance type other
  // than kXY, kX and kY) and change nothing unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Read access. Copies all four fields of record `index` (0 "DeltaX", 1 "DeltaY") into
  /// `record`; any other index, negative ones included, leaves it unchanged.
  void getConnections(PzDbConnectionPoint& record, const int& index) const override;
  /// Write access (PzError(eNotOpenForWrite) otherwise). Stores all four
  /// fields of `record`, its own name and data type included, into record
  /// `index`; any other index is ignored.
  virtual void setConnections(const PzDbConnectionPoint& record, const int& index);
  /// Read access; `items` is emptied and receives a copy of every item.
  virtual void getEntitySelection(PzArray<PzDbBlockStretchEntityItem>& items) const;
  /// Write access; replaces the entity selection.
  virtual void setEntitySelection(const PzArray<PzDbBlockStretchEntityItem>& items);
  /// Read access; `items` is emptied and receives a copy of every item.
  virtual void getNodeSelection(PzArray<PzDbBlockStretchNodeItem>& items) const;
  /// Write access; replaces the node selection.
  virtual void setNodeSelection(const PzArray<PzDbBlockStretchNodeItem>& items);
  /// {0, 1}: a parameter read through either record drives the action.
  PzArray<int> drivingConnectionIndexes() const override;

  /// Read access; the frame polygon, which the evaluation does not use.
  PzArray<PzGePoint2d> stretchFrame() const;
  /// Write access.
  void setStretchFrame(const PzArray<PzGePoint2d>& points);
  /// Read access; the factor applied to the displacement.
  double distanceMultiplier() const;
  /// Write access; stored as given.
  void setDistanceMultiplier(double multiplier);
  /// Read access; the filed angle offset (radians).
  double angleOffset() const;
  /// Write access; both the filed angle offset and the one in force.
  void setAngleOffset(double angle);
  /// Read access.
  PzDbBlockActionXYType distanceType() const;
  /// Write access; a value other than kXY, kX and kY is ignored, as the
  /// data file it in one byte.
  void setDistanceType(PzDbBlockActionXYType type);

protected:
  explicit PzDbBlockStretchAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockStretchActionImpl
    : public KuDbConnectionPointsImpl<2, KuDbBlockAngleOffsetActionImpl> {
public:
  /// The inputs: "DeltaX" and "DeltaY", reals.
  static const pzdyn::ConnectionPointInfo kConnections[2];

  PzDbBlockStretchActionImpl();
  ~PzDbBlockStretchActionImpl() override;

  /// False.
  bool historyRequired() const override;
  /// Moves the selection by the displacement the two records read (as the
  /// move action computes it): the plain selection whole, except the
  /// entities the entity selection lists, which only move their listed
  /// stretch points, as the elements of the node selection do; associative
  /// entities that react to a listed entity are left to follow it. The
  /// edit's start node is not moved again (a lookup parameter of the node
  /// selection is), nor, while re-evaluating, a node active in the
  /// action's graph. True at once for an empty selection and for a zero
  /// displacement; false, nothing moved, without a representation context,
  /// for an unconnected "DeltaX", a connected node the graph does not hold
  /// or a value that is no number; false when the context cannot give the
  /// copies of the entities (what moved before stays moved).
  /// PzError_NotThatKindOfClass for a node item whose node is no element.
  bool evaluate(const PzDbEvalContext* context) override;

  PzArray<PzDbBlockStretchEntityItem> entitySelection;
  PzArray<PzDbBlockStretchNodeItem> nodeSelection;
  PzArray<PzGePoint2d> stretchFrame;
  std::int32_t distanceType = PzDbBlockAction::kXY; // a PzDbBlockActionXYType

private:
  /// False when the context cannot give the copies (nothing moved).
  bool moveWholeEntities(PzDbRepresentationLink& context, const PzArray<PzDbObjectId>& ids,
                         const PzGeMatrix3d& move, const std::set<PzDbObjectId>& reactors);
  void moveWholeParameters(PzDbRepresentationLink& context, const PzArray<PzDbObjectId>& ids,
                           const PzGeMatrix3d& move, unsigned startNode);
  void stretchNodes(PzDbRepresentationLink& context, const PzGeVector3d& offset,
                    unsigned startNode);
  /// Whether the node `id` is skipped as the edit's start node or, while
  /// re-evaluating, as a node active in the action's graph.
  bool isHeldBack(PzDbRepresentationLink& context, unsigned id, unsigned startNode);
};

// ---------------------------------------------------------------------------

template <class ReadValue>
void pzdyn::readDxfRunKeepingTheEnd(PzDbDxfFilerWrap& wrap, int count, int code,
                                    ReadValue&& readValue) {
  for (int i = 0; i < count && !wrap.atSubclassEnd(); ++i) {
    const int next = wrap.nextItem();
    if (next != code) {
      if (next >= 0)
        wrap.pushBackItem();
      return;
    }
    readValue(wrap);
  }
}
