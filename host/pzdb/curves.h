// Curve entities: lines, circles, arcs and lightweight polylines. All points
// are world coordinates; angles are radians, measured counter-clockwise
// about the entity's normal from the X axis PzGeMatrix3d::planeToWorld picks
// for that normal. Arcs and circles are sibling entities; the arc's
// implementation extends the circle's, and both file the circle part
// (center, radius, normal) under the "AcDbCircle" marker, the arc then its
// angles under "AcDbArc".
//
// Matrices each class takes (others answer eInvalidInput and change
// nothing):
// - line: any affine map, singular ones included;
// - circle, arc: rotations, reflections, translations and uniform scaling
//   by any factor (0 collapses the curve to its center with radius 0);
// - polyline: the same, and any other non-singular affine map when every
//   segment is straight and every width 0 (an arc segment would not stay
//   circular).
#pragma once

#include "pzdb/entity.h"

#include <vector>

// ---------------------------------------------------------------------------
// Implementation objects

class PZDB_API PzDbLineImpl : public PzDbEntityImpl {
public:
  PzGePoint3d start;
  PzGePoint3d end;

  bool copyFiledData(const PzDbImpObject& source) override;
};

class PZDB_API PzDbCircleImpl : public PzDbEntityImpl {
public:
  PzGePoint3d center;
  double radius = 0.0;
  PzGeVector3d normal = PzGeVector3d::kZAxis;

  bool copyFiledData(const PzDbImpObject& source) override;
};

class PZDB_API PzDbArcImpl : public PzDbCircleImpl {
public:
  double startAngle = 0.0;
  double endAngle = 0.0;

  bool copyFiledData(const PzDbImpObject& source) override;
};

class PZDB_API PzDbPolylineImpl : public PzDbEntityImpl {
public:
  struct Vertex {
    PzGePoint2d point;
    double bulge = 0.0;
    double startWidth = 0.0;
    double endWidth = 0.0;
  };
  std::vector<Vertex> vertices;
  bool closed = false;
  double elevation = 0.0;
  PzGeVector3d normal = PzGeVector3d::kZAxis;

  bool copyFiledData(const PzDbImpObject& source) override;
};

// ---------------------------------------------------------------------------
// Line

/// A straight segment. Stretch points: 0 start, 1 end.
class PZDB_API PzDbLine : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbLine)
  PzDbLine();
  PzDbLine(const PzGePoint3d& start, const PzGePoint3d& end);
  ~PzDbLine() override;

  PzGePoint3d startPoint() const;
  void setStartPoint(const PzGePoint3d& point);
  PzGePoint3d endPoint() const;
  void setEndPoint(const PzGePoint3d& point);

  /// Any affine map: both points are mapped.
  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  Pzen::ErrorStatus getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  Pzen::ErrorStatus moveStretchPointsAt(const PzArray<int>& indices,
                                        const PzGeVector3d& offset) override;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// Section "AcDbLine": 10 start, 11 end.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbLine(PzDbSystemInternals* impl);
};

// ---------------------------------------------------------------------------
// Circle

/// A full circle in the plane of its normal. Stretch points: 0 center.
class PZDB_API PzDbCircle : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbCircle)
  PzDbCircle();
  /// Throws PzError(eInvalidInput) for a negative radius or a zero normal.
  PzDbCircle(const PzGePoint3d& center, const PzGeVector3d& normal, double radius);
  ~PzDbCircle() override;

  PzGePoint3d center() const;
  void setCenter(const PzGePoint3d& center);
  double radius() const;
  /// eInvalidInput for a negative radius.
  Pzen::ErrorStatus setRadius(double radius);
  PzGeVector3d normal() const;
  /// Stored as a unit vector; eInvalidInput for a zero-length normal.
  Pzen::ErrorStatus setNormal(const PzGeVector3d& normal);

  /// The center is mapped, the radius scaled by |scale()|, the normal
  /// mapped (kept when the matrix collapses the circle).
  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  Pzen::ErrorStatus getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  /// Moving the center moves the circle.
  Pzen::ErrorStatus moveStretchPointsAt(const PzArray<int>& indices,
                                        const PzGeVector3d& offset) override;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// Section "AcDbCircle": 10 center, 40 radius, 210 normal.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbCircle(PzDbSystemInternals* impl);
};

// ---------------------------------------------------------------------------
// Arc

/// A circular arc running counter-clockwise about its normal from the start
/// angle to the end angle. Stretch points: 0 start point, 1 end point,
/// 2 center.
class PZDB_API PzDbArc : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbArc)
  PzDbArc();
  /// Throws PzError(eInvalidInput) for a negative radius or a zero normal.
  PzDbArc(const PzGePoint3d& center, const PzGeVector3d& normal, double radius, double startAngle,
          double endAngle);
  ~PzDbArc() override;

  PzGePoint3d center() const;
  void setCenter(const PzGePoint3d& center);
  double radius() const;
  /// eInvalidInput for a negative radius.
  Pzen::ErrorStatus setRadius(double radius);
  PzGeVector3d normal() const;
  /// Stored as a unit vector; eInvalidInput for a zero-length normal.
  Pzen::ErrorStatus setNormal(const PzGeVector3d& normal);
  double startAngle() const;
  void setStartAngle(double angle);
  double endAngle() const;
  void setEndAngle(double angle);
  /// center + radius (cos a X + sin a Y) for the start and end angle a.
  PzGePoint3d startPoint() const;
  PzGePoint3d endPoint() const;

  /// The center and the start and end points are mapped, the radius scaled
  /// by |scale()| and the normal mapped; the angles are taken from the
  /// mapped points. A matrix that reverses orientation (a mirroring, a
  /// negative factor) swaps the ends, so the arc still runs
  /// counter-clockwise about its mapped normal over the mapped points. A
  /// collapsing matrix keeps the normal and the angles (radius 0).
  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  Pzen::ErrorStatus getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  /// Moving the center moves the whole arc. A moved start or end point
  /// turns that end's angle toward the point (projected into the arc's
  /// plane) about the center, which, like the radius, stays; an end whose
  /// point lands on the center keeps its angle. Listing every point moves
  /// the arc.
  Pzen::ErrorStatus moveStretchPointsAt(const PzArray<int>& indices,
                                        const PzGeVector3d& offset) override;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// Section "AcDbCircle" (10 center, 40 radius, 210 normal), then section
  /// "AcDbArc": 50 start angle, 51 end angle.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbArc(PzDbSystemInternals* impl);
};

// ---------------------------------------------------------------------------
// Lightweight polyline

/// A planar polyline: 2D vertices in the plane of its normal at its
/// elevation, each with the bulge (tan of a quarter of the included angle,
/// positive counter-clockwise about the normal) and the widths of the
/// segment that starts there. Stretch points: the vertices in order, as
/// world points.
class PZDB_API PzDbPolyline : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbPolyline)
  PzDbPolyline();
  ~PzDbPolyline() override;

  int numVerts() const;
  /// Inserts a vertex before `index` (numVerts() appends). eIndexOutOfRange
  /// for an index outside 0..numVerts(); eInvalidInput for a negative width.
  Pzen::ErrorStatus addVertexAt(int index, const PzGePoint2d& point, double bulge = 0.0,
                                double startWidth = 0.0, double endWidth = 0.0);
  Pzen::ErrorStatus removeVertexAt(int index);
  /// The vertex in plane coordinates; eIndexOutOfRange for a bad index.
  Pzen::ErrorStatus getPointAt(int index, PzGePoint2d& point) const;
  /// The vertex as a world point.
  Pzen::ErrorStatus getPointAt(int index, PzGePoint3d& point) const;
  Pzen::ErrorStatus setPointAt(int index, const PzGePoint2d& point);
  Pzen::ErrorStatus getBulgeAt(int index, double& bulge) const;
  Pzen::ErrorStatus setBulgeAt(int index, double bulge);
  Pzen::ErrorStatus getWidthsAt(int index, double& startWidth, double& endWidth) const;
  /// eInvalidInput for a negative width.
  Pzen::ErrorStatus setWidthsAt(int index, double startWidth, double endWidth);
  bool isClosed() const;
  void setClosed(bool closed);
  double elevation() const;
  void setElevation(double elevation);
  PzGeVector3d normal() const;
  /// Stored as a unit vector; eInvalidInput for a zero-length normal. The
  /// plane coordinates of the vertices are kept.
  Pzen::ErrorStatus setNormal(const PzGeVector3d& normal);

  /// The vertices are mapped as world points into the image plane (normal
  /// oriented like the mapped normal). Under a matrix that reverses
  /// orientation the bulges change sign; conformal matrices scale the
  /// widths by |scale()|. eInvalidInput for a non-conformal matrix when a
  /// bulge or a width is not 0, and for a singular matrix that does not
  /// collapse the polyline to a point.
  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  Pzen::ErrorStatus getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  /// Moves the listed vertices by the offset projected into the plane (the
  /// part along the normal is dropped; the elevation stays).
  Pzen::ErrorStatus moveStretchPointsAt(const PzArray<int>& indices,
                                        const PzGeVector3d& offset) override;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// Section "AcDbPolyline": 90 vertex count, 70 flags (1 closed), 38
  /// elevation, 210 normal, then per vertex 10 point, 40 start width and
  /// 41 end width (when not 0), 42 bulge (when not 0). The reader answers
  /// eBadDxfData when the vertices found differ from the count.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbPolyline(PzDbSystemInternals* impl);

private:
  Pzen::ErrorStatus vertexAt(int index, const PzDbPolylineImpl::Vertex*& vertex) const;
};
