// Geometry value types of the base library: tolerances, 2D and 3D points and
// vectors, the 4x4 affine matrix acting on column vectors (p' = M p, so a
// product A * B applies B first), planes and 3D scale factors. All are plain
// values of doubles; nothing here allocates or throws.
#pragma once

#include "pzbase/export.h"

class PzGeMatrix3d;
class PzGePlane;

/// Tolerances for geometric comparisons: two points are equal when their
/// distance is within equalPoint(); two vectors are equal when the length of
/// their difference is within equalVector().
class PZBASE_API PzGeTol {
public:
  constexpr PzGeTol() = default;
  constexpr PzGeTol(double equalPoint, double equalVector)
      : m_equalPoint(equalPoint), m_equalVector(equalVector) {}

  double equalPoint() const { return m_equalPoint; }
  double equalVector() const { return m_equalVector; }
  void setEqualPoint(double value) { m_equalPoint = value; }
  void setEqualVector(double value) { m_equalVector = value; }

private:
  double m_equalPoint = 1e-10;
  double m_equalVector = 1e-10;
};

/// Process-wide geometry settings.
class PZBASE_API PzGeContext {
public:
  /// The default tolerance of every comparison that takes one.
  static PzGeTol gTol;
};

class PZBASE_API PzGeVector2d {
public:
  constexpr PzGeVector2d() = default;
  constexpr PzGeVector2d(double xValue, double yValue) : x(xValue), y(yValue) {}

  PzGeVector2d operator+(const PzGeVector2d& v) const { return {x + v.x, y + v.y}; }
  PzGeVector2d operator-(const PzGeVector2d& v) const { return {x - v.x, y - v.y}; }
  PzGeVector2d operator-() const { return {-x, -y}; }
  PzGeVector2d operator*(double s) const { return {x * s, y * s}; }
  bool operator==(const PzGeVector2d& v) const { return x == v.x && y == v.y; }

  double length() const;
  double lengthSqrd() const { return x * x + y * y; }
  double dotProduct(const PzGeVector2d& v) const { return x * v.x + y * v.y; }
  /// The unit vector in this direction; a vector whose length is within
  /// tol.equalVector() answers the zero vector.
  PzGeVector2d normal(const PzGeTol& tol = PzGeContext::gTol) const;
  /// Counter-clockwise angle from the +X axis, in [0, 2π); 0 for the zero vector.
  double angle() const;
  /// True when the difference has a length within tol.equalVector().
  bool isEqualTo(const PzGeVector2d& v, const PzGeTol& tol = PzGeContext::gTol) const;

  double x = 0.0;
  double y = 0.0;
};

inline PzGeVector2d operator*(double s, const PzGeVector2d& v) {
  return v * s;
}

class PZBASE_API PzGePoint2d {
public:
  constexpr PzGePoint2d() = default;
  constexpr PzGePoint2d(double xValue, double yValue) : x(xValue), y(yValue) {}

  PzGePoint2d operator+(const PzGeVector2d& v) const { return {x + v.x, y + v.y}; }
  PzGePoint2d operator-(const PzGeVector2d& v) const { return {x - v.x, y - v.y}; }
  PzGeVector2d operator-(const PzGePoint2d& p) const { return {x - p.x, y - p.y}; }
  bool operator==(const PzGePoint2d& p) const { return x == p.x && y == p.y; }

  double distanceTo(const PzGePoint2d& p) const;
  PzGeVector2d asVector() const { return {x, y}; }
  /// True when the distance is within tol.equalPoint().
  bool isEqualTo(const PzGePoint2d& p, const PzGeTol& tol = PzGeContext::gTol) const;

  double x = 0.0;
  double y = 0.0;
};

class PZBASE_API PzGeVector3d {
public:
  static const PzGeVector3d kIdentity; // the zero vector
  static const PzGeVector3d kXAxis;
  static const PzGeVector3d kYAxis;
  static const PzGeVector3d kZAxis;

  constexpr PzGeVector3d() = default;
  constexpr PzGeVector3d(double xValue, double yValue, double zValue)
      : x(xValue), y(yValue), z(zValue) {}

  PzGeVector3d operator+(const PzGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  PzGeVector3d operator-(const PzGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  PzGeVector3d operator-() const { return {-x, -y, -z}; }
  PzGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  PzGeVector3d& operator+=(const PzGeVector3d& v);
  PzGeVector3d& operator-=(const PzGeVector3d& v);
  PzGeVector3d& operator*=(double s);
  bool operator==(const PzGeVector3d& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const PzGeVector3d& v) const { return !(*this == v); }

  double length() const;
  double lengthSqrd() const { return x * x + y * y + z * z; }
  double dotProduct(const PzGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  PzGeVector3d crossProduct(const PzGeVector3d& v) const;

  /// The unit vector in this direction. A zero-length vector (isZeroLength)
  /// answers the zero vector.
  PzGeVector3d normal(const PzGeTol& tol = PzGeContext::gTol) const;
  /// Makes this a unit vector as normal() does; a zero-length vector becomes zero.
  PzGeVector3d& normalize(const PzGeTol& tol = PzGeContext::gTol);
  /// True when the length is within tol.equalVector().
  bool isZeroLength(const PzGeTol& tol = PzGeContext::gTol) const;
  /// True when the difference has a length within tol.equalVector().
  bool isEqualTo(const PzGeVector3d& v, const PzGeTol& tol = PzGeContext::gTol) const;
  /// True when the unit vectors' cross product has a length within
  /// tol.equalVector() (same or opposite direction). False if either is zero-length.
  bool isParallelTo(const PzGeVector3d& v, const PzGeTol& tol = PzGeContext::gTol) const;
  /// True when the unit vectors' dot product is within tol.equalVector() of 0.
  /// False if either is zero-length.
  bool isPerpendicularTo(const PzGeVector3d& v, const PzGeTol& tol = PzGeContext::gTol) const;

  /// The unsigned angle between the two vectors, in [0, π]; 0 when either is zero.
  double angleTo(const PzGeVector3d& v) const;
  /// The angle turning this onto v right-handedly about reference, in [0, 2π):
  /// the unsigned angle when crossProduct(v) points along reference (or is
  /// perpendicular to it), else 2π minus it. The vectors are not projected.
  double angleTo(const PzGeVector3d& v, const PzGeVector3d& reference) const;
  /// Rotates right-handedly by angle about axis; a zero-length axis leaves this unchanged.
  PzGeVector3d& rotateBy(double angle, const PzGeVector3d& axis);
  /// A unit vector perpendicular to this: the X axis that
  /// PzGeMatrix3d::planeToWorld(*this) picks. The zero vector answers zero.
  PzGeVector3d perpVector() const;

  /// Applies the linear part of matrix; the translation does not act on vectors.
  PzGeVector3d& transformBy(const PzGeMatrix3d& matrix);

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline PzGeVector3d operator*(double s, const PzGeVector3d& v) {
  return v * s;
}

class PZBASE_API PzGePoint3d {
public:
  static const PzGePoint3d kOrigin;

  constexpr PzGePoint3d() = default;
  constexpr PzGePoint3d(double xValue, double yValue, double zValue)
      : x(xValue), y(yValue), z(zValue) {}

  PzGePoint3d operator+(const PzGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  PzGePoint3d operator-(const PzGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  PzGeVector3d operator-(const PzGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
  PzGePoint3d& operator+=(const PzGeVector3d& v);
  PzGePoint3d& operator-=(const PzGeVector3d& v);
  bool operator==(const PzGePoint3d& p) const { return x == p.x && y == p.y && z == p.z; }
  bool operator!=(const PzGePoint3d& p) const { return !(*this == p); }

  double distanceTo(const PzGePoint3d& p) const;
  PzGeVector3d asVector() const { return {x, y, z}; }
  /// True when the distance is within tol.equalPoint().
  bool isEqualTo(const PzGePoint3d& p, const PzGeTol& tol = PzGeContext::gTol) const;
  /// Applies matrix as an affine map (its bottom row is not used).
  PzGePoint3d& transformBy(const PzGeMatrix3d& matrix);

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

/// Scale factors along X, Y and Z.
class PZBASE_API PzGeScale3d {
public:
  constexpr PzGeScale3d() = default;
  constexpr explicit PzGeScale3d(double factor) : sx(factor), sy(factor), sz(factor) {}
  constexpr PzGeScale3d(double xFactor, double yFactor, double zFactor)
      : sx(xFactor), sy(yFactor), sz(zFactor) {}

  PzGeScale3d operator*(double s) const { return {sx * s, sy * s, sz * s}; }
  bool operator==(const PzGeScale3d& s) const { return sx == s.sx && sy == s.sy && sz == s.sz; }
  bool operator!=(const PzGeScale3d& s) const { return !(*this == s); }
  /// True when every factor differs by at most tol.equalVector().
  bool isEqualTo(const PzGeScale3d& s, const PzGeTol& tol = PzGeContext::gTol) const;

  double sx = 1.0;
  double sy = 1.0;
  double sz = 1.0;
};

inline PzGeScale3d operator*(double s, const PzGeScale3d& scale) {
  return scale * s;
}

/// A plane through a point with a unit normal.
class PZBASE_API PzGePlane {
public:
  /// The XY plane through the origin.
  PzGePlane();
  /// The normal is stored normalized; a zero-length normal leaves the plane
  /// degenerate (isDegenerate), with a zero normal.
  PzGePlane(const PzGePoint3d& point, const PzGeVector3d& normal);
  /// The plane through three points, origin p1, normal (p2 - p1) x (p3 - p1)
  /// normalized. Collinear points give a degenerate plane.
  PzGePlane(const PzGePoint3d& p1, const PzGePoint3d& p2, const PzGePoint3d& p3);

  PzGePlane& set(const PzGePoint3d& point, const PzGeVector3d& normal);
  const PzGePoint3d& pointOnPlane() const { return m_point; }
  const PzGeVector3d& normal() const { return m_normal; }
  /// True when the normal is zero (built from a zero normal or collinear points).
  bool isDegenerate() const;

  /// Signed distance, positive on the side the normal points to.
  double distanceTo(const PzGePoint3d& point) const;
  PzGePoint3d closestPointTo(const PzGePoint3d& point) const;
  /// True when the distance is within tol.equalPoint().
  bool isOn(const PzGePoint3d& point, const PzGeTol& tol = PzGeContext::gTol) const;
  /// The reflection of point in this plane.
  PzGePoint3d mirrorPoint(const PzGePoint3d& point) const;

private:
  PzGePoint3d m_point;
  PzGeVector3d m_normal{0.0, 0.0, 1.0};
};

/// A 4x4 affine matrix, row-major, acting on column vectors: p' = M p. The
/// product A * B applies B first. entry[r][3] for r < 3 is the translation.
class PZBASE_API PzGeMatrix3d {
public:
  static const PzGeMatrix3d kIdentity;

  /// The identity.
  constexpr PzGeMatrix3d()
      : entry{{1.0, 0.0, 0.0, 0.0},
              {0.0, 1.0, 0.0, 0.0},
              {0.0, 0.0, 1.0, 0.0},
              {0.0, 0.0, 0.0, 1.0}} {}

  PzGeMatrix3d& setToIdentity();
  /// isEqualTo(kIdentity, tol).
  bool isIdentity(const PzGeTol& tol = PzGeContext::gTol) const;

  /// The entry at row, col (both 0..3; not checked).
  double operator()(unsigned row, unsigned col) const { return entry[row][col]; }
  double& operator()(unsigned row, unsigned col) { return entry[row][col]; }

  /// This * m: applies m first, then this.
  PzGeMatrix3d operator*(const PzGeMatrix3d& m) const;
  /// this = this * m.
  PzGeMatrix3d& operator*=(const PzGeMatrix3d& m);
  /// this = left * this (left acts after this).
  PzGeMatrix3d& preMultBy(const PzGeMatrix3d& left);
  /// this = this * right (right acts before this).
  PzGeMatrix3d& postMultBy(const PzGeMatrix3d& right);

  /// Exact comparison of all entries.
  bool operator==(const PzGeMatrix3d& m) const;
  bool operator!=(const PzGeMatrix3d& m) const { return !(*this == m); }
  /// Translation entries (entry[0..2][3]) compare within tol.equalPoint(), all
  /// other entries within tol.equalVector().
  bool isEqualTo(const PzGeMatrix3d& m, const PzGeTol& tol = PzGeContext::gTol) const;

  /// Determinant of the whole 4x4 (for an affine matrix, that of the linear part).
  double det() const;
  /// True when |det()| <= tol.
  bool isSingular(double tol = PzGeContext::gTol.equalVector()) const;
  /// Writes the inverse into out and answers true; a singular matrix
  /// (isSingular(tol)) answers false and leaves out unchanged.
  bool inverse(PzGeMatrix3d& out, double tol = PzGeContext::gTol.equalVector()) const;
  /// The inverse; a singular matrix (isSingular(tol)) answers the identity.
  PzGeMatrix3d inverse(double tol = PzGeContext::gTol.equalVector()) const;
  /// Replaces this with its inverse and answers true; a singular matrix
  /// answers false and stays unchanged.
  bool invert(double tol = PzGeContext::gTol.equalVector());
  PzGeMatrix3d transpose() const;

  static PzGeMatrix3d translation(const PzGeVector3d& offset);
  PzGeMatrix3d& setToTranslation(const PzGeVector3d& offset);
  /// The translation column entry[0..2][3].
  PzGeVector3d translation() const;

  /// Right-handed rotation by angle (radians) about the axis through center.
  /// A zero-length axis answers the identity.
  static PzGeMatrix3d rotation(double angle, const PzGeVector3d& axis,
                               const PzGePoint3d& center = PzGePoint3d::kOrigin);
  PzGeMatrix3d& setToRotation(double angle, const PzGeVector3d& axis,
                              const PzGePoint3d& center = PzGePoint3d::kOrigin);

  /// Uniform scaling about center: p' = center + factor (p - center). Any
  /// factor is accepted, 0 (singular) and negative included.
  static PzGeMatrix3d scaling(double factor, const PzGePoint3d& center = PzGePoint3d::kOrigin);
  PzGeMatrix3d& setToScaling(double factor, const PzGePoint3d& center = PzGePoint3d::kOrigin);
  /// Scaling by separate factors along the world axes about center.
  static PzGeMatrix3d scaling(const PzGeScale3d& factors,
                              const PzGePoint3d& center = PzGePoint3d::kOrigin);
  PzGeMatrix3d& setToScaling(const PzGeScale3d& factors,
                             const PzGePoint3d& center = PzGePoint3d::kOrigin);

  /// Reflection in plane. A degenerate plane answers the identity.
  static PzGeMatrix3d mirroring(const PzGePlane& plane);
  PzGeMatrix3d& setToMirroring(const PzGePlane& plane);
  /// Point reflection through center: p' = 2 center - p.
  static PzGeMatrix3d mirroring(const PzGePoint3d& center);
  PzGeMatrix3d& setToMirroring(const PzGePoint3d& center);

  /// The affine map taking the "from" coordinate system onto the "to" one:
  /// fromOrigin + a fromX + b fromY + c fromZ goes to toOrigin + a toX + b toY
  /// + c toZ. The axes need not be unit or orthogonal. Linearly dependent
  /// "from" axes answer the identity.
  static PzGeMatrix3d alignCoordSys(const PzGePoint3d& fromOrigin, const PzGeVector3d& fromXAxis,
                                    const PzGeVector3d& fromYAxis, const PzGeVector3d& fromZAxis,
                                    const PzGePoint3d& toOrigin, const PzGeVector3d& toXAxis,
                                    const PzGeVector3d& toYAxis, const PzGeVector3d& toZAxis);
  PzGeMatrix3d& setToAlignCoordSys(const PzGePoint3d& fromOrigin, const PzGeVector3d& fromXAxis,
                                   const PzGeVector3d& fromYAxis, const PzGeVector3d& fromZAxis,
                                   const PzGePoint3d& toOrigin, const PzGeVector3d& toXAxis,
                                   const PzGeVector3d& toYAxis, const PzGeVector3d& toZAxis);

  /// The rotation whose columns are the plane's axes X, Y and the unit normal N
  /// (no translation), so it takes plane coordinates to world coordinates.
  /// With N the unit normal: X = (|N.x| < 1/64 and |N.y| < 1/64 ? kYAxis :
  /// kZAxis) x N, normalized, and Y = N x X. Orthonormal and right-handed;
  /// +Z gives the identity. A zero-length normal answers the identity.
  static PzGeMatrix3d planeToWorld(const PzGeVector3d& normal);
  PzGeMatrix3d& setToPlaneToWorld(const PzGeVector3d& normal);
  /// As planeToWorld(plane.normal()), followed by a move to plane.pointOnPlane().
  static PzGeMatrix3d planeToWorld(const PzGePlane& plane);
  /// The inverse (transpose) of planeToWorld(normal).
  static PzGeMatrix3d worldToPlane(const PzGeVector3d& normal);
  PzGeMatrix3d& setToWorldToPlane(const PzGeVector3d& normal);
  /// The inverse of planeToWorld(plane).
  static PzGeMatrix3d worldToPlane(const PzGePlane& plane);

  /// Reads the columns: x, y, z the first three, origin the fourth.
  void getCoordSystem(PzGePoint3d& origin, PzGeVector3d& xAxis, PzGeVector3d& yAxis,
                      PzGeVector3d& zAxis) const;
  /// Sets the columns as getCoordSystem reads them and the bottom row to 0 0 0 1.
  PzGeMatrix3d& setCoordSystem(const PzGePoint3d& origin, const PzGeVector3d& xAxis,
                               const PzGeVector3d& yAxis, const PzGeVector3d& zAxis);

  /// The largest length of the images of the three unit axes under the linear
  /// part; never negative.
  double scale() const;
  /// True when the images of the unit axes are nonzero, mutually perpendicular
  /// and of equal length (reflections included). Dot products are compared
  /// relative to the squared largest length, lengths relative to the largest,
  /// both within tol.equalVector().
  bool isUniScaledOrtho(const PzGeTol& tol = PzGeContext::gTol) const;

  double entry[4][4];
};

// Point and vector transforms, inline: they run once per point of every
// entity a matrix moves.
inline PzGeVector3d& PzGeVector3d::transformBy(const PzGeMatrix3d& m) {
  const auto& e = m.entry;
  const double nx = e[0][0] * x + e[0][1] * y + e[0][2] * z;
  const double ny = e[1][0] * x + e[1][1] * y + e[1][2] * z;
  const double nz = e[2][0] * x + e[2][1] * y + e[2][2] * z;
  x = nx;
  y = ny;
  z = nz;
  return *this;
}

inline PzGePoint3d& PzGePoint3d::transformBy(const PzGeMatrix3d& m) {
  const auto& e = m.entry;
  const double nx = e[0][0] * x + e[0][1] * y + e[0][2] * z + e[0][3];
  const double ny = e[1][0] * x + e[1][1] * y + e[1][2] * z + e[1][3];
  const double nz = e[2][0] * x + e[2][1] * y + e[2][2] * z + e[2][3];
  x = nx;
  y = ny;
  z = nz;
  return *this;
}

inline PzGePoint3d& PzGePoint3d::operator+=(const PzGeVector3d& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}

inline PzGePoint3d& PzGePoint3d::operator-=(const PzGeVector3d& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
  return *this;
}

inline PzGePoint3d operator*(const PzGeMatrix3d& m, const PzGePoint3d& p) {
  PzGePoint3d result(p);
  return result.transformBy(m);
}

inline PzGeVector3d operator*(const PzGeMatrix3d& m, const PzGeVector3d& v) {
  PzGeVector3d result(v);
  return result.transformBy(m);
}
