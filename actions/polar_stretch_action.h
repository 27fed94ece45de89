// The polar stretch action: follows a two-point parameter whose angle and
// length both change, rotating things about one end by the change of angle
// and stretching them along the new direction by the change of length. Its
// rotate selection is only rotated; the entities and elements of its entity
// and node selections are rotated, then stretched at their listed stretch
// points; the rest of its plain selection is rotated, then moved by the
// stretch. The end that stays is the end when the action reads the
// parameter's base deltas, the base otherwise. Its implementation adds six
// connection records, the stretch frame, the rotate selection and the
// entity and node selections to the angle-offset base, and files the
// base's selection node ids.
#pragma once

#include "actions/action_bases.h"
#include "actions/stretch_action.h"

class PZDYN_API PzDbBlockPolarStretchAction : public PzDbBlockAction {
  PZDYN_DECLARE_MEMBERS(PzDbBlockPolarStretchAction)
public:
  /// A new action on its own implementation: every record unconnected,
  /// empty selections and frame, multiplier 1, angle offsets 0.
  PzDbBlockPolarStretchAction();
  ~PzDbBlockPolarStretchAction() override;

  // Filing: the action part, then (int32 node id)(string source name) of
  // the six records, (int32 n) and n 2D frame points, (int32 n) and n soft
  // pointers of the rotate selection, the entity items, the node items
  // (see pzdyn::dwgOutStretchItems), the angle-offset doubles
  // (pzdyn::AngleOffsetData) and (int32 n) and n int32 selection node ids.
  // DXF section "AcDbBlockPolarStretchAction" with 92+i/301+i per record,
  // (73 n) and n 1011 frame points, (72 n) and n 331 rotate ids, (74 n)
  // entity items 332/75/76, (78 n) node items 98/79/76, 141 the
  // multiplier, 140 the angle offset, (77 n) and n 91 selection node ids.
  // Readers answer the filer's status (eBadDxfData without the subclass
  // marker) and change nothing unless the whole section read; a read
  // replaces every list.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Read access; `items` is emptied and receives a copy of every item.
  virtual void getEntitySelection(PzArray<PzDbBlockStretchEntityItem>& items) const;
  /// Write access; replaces the entity selection.
  virtual void setEntitySelection(const PzArray<PzDbBlockStretchEntityItem>& items);
  /// Read access. Copies all four fields of record `index` (0 to 5, in the order of kConnections)
  /// into `record`; any other index, negative ones included, leaves it unchanged.
  void getConnections(PzDbConnectionPoint& record, const int& index) const override;
  /// Write access (PzError(eNotOpenForWrite) otherwise). Stores all four
  /// fields of `record`, its own name and data type included, into record
  /// `index`; any other index is ignored.
  virtual void setConnections(const PzDbConnectionPoint& record, const int& index);
  /// Read access; `items` is emptied and receives a copy of every item.
  virtual void getNodeSelection(PzArray<PzDbBlockStretchNodeItem>& items) const;
  /// Write access; replaces the node selection.
  virtual void setNodeSelection(const PzArray<PzDbBlockStretchNodeItem>& items);
  /// Read access; `ids` is emptied and receives the rotate selection.
  virtual void getRotateSelection(PzArray<PzDbObjectId>& ids) const;
  /// Write access; replaces the rotate selection.
  virtual void setRotateSelection(const PzArray<PzDbObjectId>& ids);
  /// {0, ..., 5}: a parameter read through any record drives the action.
  PzArray<int> drivingConnectionIndexes() const override;

  /// Read access; `points` is emptied and receives the frame polygon,
  /// which the evaluation does not use.
  void stretchFrame(PzArray<PzGePoint2d>& points) const;
  /// Write access.
  void setStretchFrame(const PzArray<PzGePoint2d>& points);
  /// Read access; `ids` is emptied and receives the selection node ids.
  void selectionNodeIds(PzArray<unsigned>& ids) const;
  /// Write access.
  void setSelectionNodeIds(const PzArray<unsigned>& ids);
  /// Read access; the filed angle offset (radians).
  double angleOffset() const;
  /// Write access; both the filed angle offset and the one in force.
  void setAngleOffset(const double& angle);
  /// Read access; the factor applied to the stretch.
  double distanceMultiplier() const;
  /// Write access; stored as given.
  void setDistanceMultiplier(double multiplier);

protected:
  explicit PzDbBlockPolarStretchAction(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockPolarStretchActionImpl
    : public KuDbConnectionPointsImpl<6, KuDbBlockAngleOffsetActionImpl> {
public:
  /// The inputs, all reals: "DeltaX", "DeltaY", "Base", "End",
  /// "UpdatedBase", "UpdatedEnd".
  static const pzdyn::ConnectionPointInfo kConnections[6];

  PzDbBlockPolarStretchActionImpl();
  ~PzDbBlockPolarStretchActionImpl() override;

  /// True: a block whose graph holds this action keeps the history of its
  /// references' changes.
  bool historyRequired() const override;
  /// Rotates by the driving parameter's change of angle about its fixed end
  /// (R), then stretches along its new direction by its change of length
  /// times the multiplier, turned by the updated angle offset (v): the
  /// rotate selection takes R; the entity and node selections R, then v at
  /// their listed stretch points; the rest of the plain selection R, then
  /// the translation by v (a two-point parameter of it turns about its own
  /// normal, and with the alternate evaluation about its own fixed end).
  /// True, nothing changed, when both values the records read are within
  /// 1e-10 of 0. False, nothing changed, without a driving parameter or a
  /// representation context and when the parameter gives no number; false
  /// when a transform of the rotate selection or of the stretched entities
  /// fails, or a stretched copy refuses its move (what moved before stays).
  /// PzError_NotThatKindOfClass for a driving parameter that is not a
  /// two-point parameter and for a node item whose node is no element.
  bool evaluate(const PzDbEvalContext* context) override;

  PzArray<PzGePoint2d> stretchFrame;
  PzArray<PzDbObjectId> rotateSelection; // soft pointers: rotated only
  PzArray<PzDbBlockStretchEntityItem> entitySelection;
  PzArray<PzDbBlockStretchNodeItem> nodeSelection;
};
