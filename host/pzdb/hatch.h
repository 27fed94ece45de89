// Hatches: an area filled with a pattern, bounded by loops of vertices in
// the plane of the hatch's normal at its elevation (2D plane coordinates,
// as for lightweight polylines; PzGeMatrix3d::planeToWorld gives the axes).
//
// An associative hatch keeps, per loop, the ids of the boundary entities the
// loop was made from, and is a persistent reactor of each of them. The link
// is made when the hatch has an id (is in a drawing): appendLoop on such a
// hatch links the loop's entities, and setAssociative(true) links the
// entities of every loop (again, harmlessly, when they are linked already),
// so a hatch built outside a drawing is linked by calling
// setAssociative(true) once it was added. setAssociative(false) and
// removeLoopAt unlink the entities no loop names any more; a hatch that is
// not associative keeps no boundary ids. Moving the hatch does not move its
// boundary entities; a boundary entity that was written follows through
// modified: each loop it bounds takes the outline its boundary entities
// trace when they are lines and polylines that chain into a closed outline,
// and stays as it is otherwise.
//
// Transforms: rotations, reflections, translations and uniform scaling by
// any factor (others answer eInvalidInput and change nothing); the loop
// vertices are mapped as world points into the image plane, whose normal is
// oriented like the mapped normal (kept when the matrix collapses the hatch
// to a point). Stretch points: the vertices of every loop, loop after loop,
// as world points; moving one moves it by the offset projected into the
// plane.
#pragma once

#include "pzdb/entity.h"

#include <vector>

class PZDB_API PzDbHatchImpl : public PzDbEntityImpl {
public:
  struct Loop {
    std::vector<PzGePoint2d> vertices;
    std::vector<PzDbObjectId> boundaryIds;
  };
  std::vector<Loop> loops;
  PzString patternName = L"SOLID";
  bool associative = false;
  double elevation = 0.0;
  PzGeVector3d normal = PzGeVector3d::kZAxis;
};

class PZDB_API PzDbHatch : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbHatch)
  PzDbHatch();
  ~PzDbHatch() override;

  PzString patternName() const;
  /// eInvalidInput for an empty name.
  Pzen::ErrorStatus setPatternName(const PzString& name);
  double elevation() const;
  void setElevation(double elevation);
  PzGeVector3d normal() const;
  /// Stored as a unit vector; the loops keep their plane coordinates.
  /// eInvalidInput for a zero-length normal.
  Pzen::ErrorStatus setNormal(const PzGeVector3d& normal);

  bool isAssociative() const;
  /// Turning association on links the boundary entities of every loop when
  /// the hatch has an id; turning it off unlinks them and drops the ids.
  /// Linking answers the status of a boundary that does not open for write
  /// (eNullObjectId, eWasErased, ...) or eWrongObjectType for one that is
  /// not an entity, and then changes nothing.
  Pzen::ErrorStatus setAssociative(bool associative);

  int numLoops() const;
  /// Appends a loop of plane-coordinate vertices, made from the entities
  /// `boundaryIds` (which the hatch links when it is associative and has an
  /// id). eInvalidInput for boundary ids on a hatch that is not
  /// associative; eNullObjectId for a null id; the statuses of
  /// setAssociative for a boundary that does not link. Nothing changes on
  /// failure.
  Pzen::ErrorStatus appendLoop(const PzArray<PzGePoint2d>& vertices,
                               const PzArray<PzDbObjectId>& boundaryIds = {});
  /// eIndexOutOfRange for a bad index.
  Pzen::ErrorStatus getLoopAt(int index, PzArray<PzGePoint2d>& vertices) const;
  /// Removes the loop and unlinks the boundary entities no other loop
  /// names. eIndexOutOfRange for a bad index.
  Pzen::ErrorStatus removeLoopAt(int index);
  /// The boundary ids of one loop. eIndexOutOfRange for a bad index.
  Pzen::ErrorStatus getAssocObjIdsAt(int index, PzArray<PzDbObjectId>& ids) const;
  /// The boundary ids of every loop, loop after loop, each id once.
  Pzen::ErrorStatus getAssocObjIds(PzArray<PzDbObjectId>& ids) const;

  /// The boundary entity `changed` was written: the loops it bounds follow
  /// it (see the unit's opening). Nothing for a hatch that is not associative.
  void modified(const PzDbObject* changed) override;

  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  Pzen::ErrorStatus getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  Pzen::ErrorStatus moveStretchPointsAt(const PzArray<int>& indices,
                                        const PzGeVector3d& offset) override;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// Section "AcDbHatch": 10 elevation point (0, 0, elevation), 210 normal,
  /// 2 pattern name, 70 solid fill (1 for "SOLID"), 71 associative, 91 loop
  /// count, then per loop 93 vertex count, 10 per vertex, 97 boundary count
  /// and 330 per boundary id. The loops must follow in that order with the
  /// counts given, else the reader answers eBadDxfData; boundary handles
  /// the drawing does not know are dropped.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbHatch(PzDbSystemInternals* impl);

private:
  Pzen::ErrorStatus checkBoundaries(const std::vector<PzDbObjectId>& ids) const;
  void linkBoundaries(const std::vector<PzDbObjectId>& ids) const;
  void unlinkBoundaries(const std::vector<PzDbObjectId>& ids) const;
};
