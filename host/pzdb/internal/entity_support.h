// Helpers shared by the entity classes of this library: which matrices an
// entity of curves or text takes, normals and in-plane angles under a
// matrix, the plane frame of planar vertex lists (lightweight polylines and
// hatch loops), the index mask of moveStretchPointsAt and the statuses of
// bad filed data. Internal to libpzdb; implemented in entity.cpp.
#pragma once

#include "pzbase/array.h"
#include "pzbase/geometry.h"
#include "pzbase/status.h"

class PzDbDwgFiler;
class PzDbDxfFiler;

#include <cstdint>
#include <vector>

namespace pzdb_entity {

/// True when the linear part maps every vector to (nearly) zero: the whole
/// entity collapses to one point (uniform scaling by 0).
bool collapsesToPoint(const PzGeMatrix3d& matrix);
/// True for the matrices that keep circles circular and angles equal:
/// rotations, reflections, translations and uniform scaling by any factor,
/// 0 included (collapsesToPoint).
bool isConformal(const PzGeMatrix3d& matrix);
/// True when the matrix reverses orientation (det < 0): a mirroring or a
/// negative uniform factor.
bool reversesOrientation(const PzGeMatrix3d& matrix);

/// `vector` itself when it is a unit vector (within 1e-12), else the unit
/// vector in its direction (zero for a zero-length vector); so unit vectors
/// read back from a filer stay bit for bit what was written.
PzGeVector3d unitVector(const PzGeVector3d& vector);
/// The unit image of `normal` under the linear part, or `normal` itself when
/// the image has no length (a collapsing matrix).
PzGeVector3d transformedNormal(const PzGeMatrix3d& matrix, const PzGeVector3d& normal);
/// The unit direction at `angle` (radians, counter-clockwise about `normal`)
/// from the X axis of the plane, as PzGeMatrix3d::planeToWorld picks it.
PzGeVector3d directionInPlane(double angle, const PzGeVector3d& normal);
/// The angle of `direction` projected into the plane of `normal`, in
/// [0, 2π); `fallback` when the projection has no length.
double angleInPlane(const PzGeVector3d& direction, const PzGeVector3d& normal, double fallback);
/// The direction a text keeps under an orientation-reversing matrix so that
/// it is not drawn mirrored: of `direction` and its opposite, the one whose
/// angle in the plane of `normal` lies in (-π/2, π/2].
PzGeVector3d readableDirection(const PzGeVector3d& direction, const PzGeVector3d& normal);

/// The plane of a planar vertex list: vertices are 2D points of the plane
/// whose axes planeToWorld(normal) gives, at `elevation` along the normal.
struct PlaneFrame {
  PzGeVector3d normal = PzGeVector3d::kZAxis;
  double elevation = 0.0;

  PzGePoint3d toWorld(const PzGePoint2d& point) const;
  /// The point projected into the plane, as plane coordinates.
  PzGePoint2d toPlane(const PzGePoint3d& point) const;
};

/// Maps the vertices of a plane frame by `matrix`: `frame` becomes the
/// image plane (normal oriented like the image of the old one, or kept when
/// the matrix collapses everything to a point) and `vertices` its plane
/// coordinates. eInvalidInput (nothing changed) for a singular matrix that
/// does not collapse to a point, since the image is then no plane.
Pzen::ErrorStatus transformPlanar(const PzGeMatrix3d& matrix, PlaneFrame& frame,
                                  std::vector<PzGePoint2d>& vertices);

/// One flag per stretch point (`count` of them): whether `indices` lists it.
/// Indexes outside 0..count-1 are ignored; a point listed twice moves once.
std::vector<bool> listedMask(const PzArray<int>& indices, int count);
/// True when `mask` has a set flag.
bool anyListed(const std::vector<bool>& mask);

/// The status of a DXF reader that met bad data (a missing subclass
/// marker, an item out of place, a value out of range): the filer's error
/// when it has one, else eBadDxfData.
Pzen::ErrorStatus badDxfData(PzDbDxfFiler* filer);
/// True when the next item of the current section has group code `code`;
/// it is then the current item.
bool nextItemIs(PzDbDxfFiler* filer, int code);
/// The status of a DWG reader whose values are out of range: sets the
/// filer's status to eFilerError (unless it holds an error already) and
/// answers the filer's status.
Pzen::ErrorStatus badDwgData(PzDbDwgFiler* filer);
/// Reads an int32 count; false after a filer error or for a negative count
/// (which sets eFilerError). A count only bounds the reads that follow, so a
/// huge one ends at the filer's end instead of allocating.
bool readDwgCount(PzDbDwgFiler* filer, std::int32_t& count);

} // namespace pzdb_entity
