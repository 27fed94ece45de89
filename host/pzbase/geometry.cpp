// Geometry value types: the non-trivial operations of the points, vectors,
// planes and the affine matrix declared in geometry.h.
#include "pzbase/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

// Carries out the arithmetic behind the points, vectors, planes and 4x4 matrix. Matrices act on
// column vectors: the first three columns hold the images of the axes and the last one the
// translation, so in a * b the right factor b is applied first. Degenerate input is reported by
// value, not by exception: normal() gives the zero vector, and the matrix setters that need a
// direction test for it and fall back to identity. The static matrix factories mostly fill a local
// matrix through the matching setTo method, so the setters hold the real rules. Approximate
// comparisons take a PzGeTol, with one limit for points and another for vectors.
PzGeTol PzGeContext::gTol;

const PzGeVector3d PzGeVector3d::kIdentity{0.0, 0.0, 0.0};
const PzGeVector3d PzGeVector3d::kXAxis{1.0, 0.0, 0.0};
const PzGeVector3d PzGeVector3d::kYAxis{0.0, 1.0, 0.0};
const PzGeVector3d PzGeVector3d::kZAxis{0.0, 0.0, 1.0};
const PzGePoint3d PzGePoint3d::kOrigin{0.0, 0.0, 0.0};
const PzGeMatrix3d PzGeMatrix3d::kIdentity{};

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The X axis of the plane with unit normal n: the world axis the rule picks,
// crossed with n and normalized.
PzGeVector3d arbitraryXAxis(const PzGeVector3d& n) {
  // The world Y axis takes over only when both |n.x| and |n.y| are below 0.015625, where Z x n
  // would be too short to normalize well. For n = (0, 0, 1), Y x n gives (1, 0, 0); for n = (1, 0,
  // 0), Z x n gives (0, 1, 0).
  constexpr double kNearPole = 1.0 / 64.0;
  const PzGeVector3d& world = (std::fabs(n.x) < kNearPole && std::fabs(n.y) < kNearPole)
                                  ? PzGeVector3d::kYAxis
                                  : PzGeVector3d::kZAxis;
  PzGeVector3d axis = world.crossProduct(n);
  // For a unit n the length is at least about 1/64 in either case, so the division holds. A zero n
  // would divide 0 by 0, which is why both callers test for a zero normal first.
  const double len = axis.length();
  return {axis.x / len, axis.y / len, axis.z / len};
}

} // namespace

// ---------------------------------------------------------------- 2D

double PzGeVector2d::length() const {
  return std::hypot(x, y);
}

// A vector no longer than the tolerance has no usable direction and gives the zero vector. Callers
// can therefore test the result for exactly zero length.
PzGeVector2d PzGeVector2d::normal(const PzGeTol& tol) const {
  const double len = length();
  if (len <= tol.equalVector()) {
    return {};
  }
  return {x / len, y / len};
}

// Maps atan2's range of -π to π onto 0 up to, but not including, 2π: (0, -1) gives -π/2 and so
// 3π/2.
double PzGeVector2d::angle() const {
  const double a = std::atan2(y, x);
  if (a < 0.0) {
    const double wrapped = a + kTwoPi;
    // A tiny negative angle such as -1e-20 is lost when added to 2π and rounds to 2π itself;
    // returning 0 keeps the upper end excluded.
    return wrapped >= kTwoPi ? 0.0 : wrapped;
  }
  return a;
}

// Measures the length of the difference, so the tolerance is a radius around v and not a limit for
// x and y separately.
bool PzGeVector2d::isEqualTo(const PzGeVector2d& v, const PzGeTol& tol) const {
  return (*this - v).length() <= tol.equalVector();
}

double PzGePoint2d::distanceTo(const PzGePoint2d& p) const {
  return (*this - p).length();
}

bool PzGePoint2d::isEqualTo(const PzGePoint2d& p, const PzGeTol& tol) const {
  return distanceTo(p) <= tol.equalPoint();
}

// ---------------------------------------------------------------- 3D vector

PzGeVector3d& PzGeVector3d::operator+=(const PzGeVector3d& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}

PzGeVector3d& PzGeVector3d::operator-=(const PzGeVector3d& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
  return *this;
}

PzGeVector3d& PzGeVector3d::operator*=(double s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

double PzGeVector3d::length() const {
  return std::hypot(x, y, z);
}

PzGeVector3d PzGeVector3d::crossProduct(const PzGeVector3d& v) const {
  return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
}

PzGeVector3d PzGeVector3d::normal(const PzGeTol& tol) const {
  const double len = length();
  if (len <= tol.equalVector()) {
    return {};
  }
  return {x / len, y / len, z / len};
}

PzGeVector3d& PzGeVector3d::normalize(const PzGeTol& tol) {
  *this = normal(tol);
  return *this;
}

bool PzGeVector3d::isZeroLength(const PzGeTol& tol) const {
  return length() <= tol.equalVector();
}

bool PzGeVector3d::isEqualTo(const PzGeVector3d& v, const PzGeTol& tol) const {
  return (*this - v).length() <= tol.equalVector();
}

bool PzGeVector3d::isParallelTo(const PzGeVector3d& v, const PzGeTol& tol) const {
  // A zero-length vector has no direction, so it is neither parallel nor perpendicular to
  // anything.
  if (isZeroLength(tol) || v.isZeroLength(tol)) {
    return false;
  }
  // With both sides at unit length this is the sine of the angle between them, so opposite vectors
  // count as parallel too.
  return normal(tol).crossProduct(v.normal(tol)).length() <= tol.equalVector();
}

bool PzGeVector3d::isPerpendicularTo(const PzGeVector3d& v, const PzGeTol& tol) const {
  if (isZeroLength(tol) || v.isZeroLength(tol)) {
    return false;
  }
  // The cosine of the angle, compared without its sign; normalizing first keeps the result
  // independent of the vectors' lengths.
  return std::fabs(normal(tol).dotProduct(v.normal(tol))) <= tol.equalVector();
}

// Gives the unsigned angle, 0 to π. Both atan2 arguments carry the same factor |a||b|, so neither
// vector has to be normalized.
double PzGeVector3d::angleTo(const PzGeVector3d& v) const {
  // atan2 of |a x b| and a . b stays accurate near 0 and π, unlike acos.
  return std::atan2(crossProduct(v).length(), dotProduct(v));
}

// Measures counterclockwise as seen from the tip of reference, from 0 up to but not including 2π.
// From X to Y the angle is π/2 with reference Z, but 3π/2 with reference -Z. When the cross
// product is zero or at right angles to reference, the unsigned angle is returned.
double PzGeVector3d::angleTo(const PzGeVector3d& v, const PzGeVector3d& reference) const {
  const double unsignedAngle = angleTo(v);
  if (crossProduct(v).dotProduct(reference) >= 0.0) {
    return unsignedAngle;
  }
  const double result = kTwoPi - unsignedAngle;
  return result >= kTwoPi ? 0.0 : result;
}

PzGeVector3d& PzGeVector3d::rotateBy(double angle, const PzGeVector3d& axis) {
  if (axis.isZeroLength()) {
    return *this;
  }
  return transformBy(PzGeMatrix3d::rotation(angle, axis));
}

// Gives a unit vector at right angles to this one, chosen by the same rule as the X axis in
// setToPlaneToWorld, or the zero vector when this one has no direction.
PzGeVector3d PzGeVector3d::perpVector() const {
  const PzGeVector3d n = normal();
  if (n.lengthSqrd() == 0.0) {
    return {};
  }
  return arbitraryXAxis(n);
}

// ---------------------------------------------------------------- 3D point

double PzGePoint3d::distanceTo(const PzGePoint3d& p) const {
  return (*this - p).length();
}

bool PzGePoint3d::isEqualTo(const PzGePoint3d& p, const PzGeTol& tol) const {
  return distanceTo(p) <= tol.equalPoint();
}

// ---------------------------------------------------------------- scale

bool PzGeScale3d::isEqualTo(const PzGeScale3d& s, const PzGeTol& tol) const {
  const double t = tol.equalVector();
  return std::fabs(sx - s.sx) <= t && std::fabs(sy - s.sy) <= t && std::fabs(sz - s.sz) <= t;
}

// ---------------------------------------------------------------- plane

PzGePlane::PzGePlane() = default;

PzGePlane::PzGePlane(const PzGePoint3d& point, const PzGeVector3d& normal) {
  set(point, normal);
}

// The normal follows the right-hand rule over p1, p2, p3: (0,0,0), (1,0,0), (0,1,0) give +Z, and
// swapping the last two gives -Z. Points on one line give a zero cross product and so a degenerate
// plane.
PzGePlane::PzGePlane(const PzGePoint3d& p1, const PzGePoint3d& p2, const PzGePoint3d& p3) {
  set(p1, (p2 - p1).crossProduct(p3 - p1));
}

PzGePlane& PzGePlane::set(const PzGePoint3d& point, const PzGeVector3d& normal) {
  m_point = point;
  // The distance and mirror formulas below rely on a stored normal that is either unit length or
  // exactly zero. That is also why isDegenerate can compare with 0.0 without a tolerance.
  m_normal = normal.normal();
  return *this;
}

bool PzGePlane::isDegenerate() const {
  return m_normal.lengthSqrd() == 0.0;
}

// The distance is signed: positive on the side the normal points to. closestPointTo and
// mirrorPoint need that sign to move the point the right way.
double PzGePlane::distanceTo(const PzGePoint3d& point) const {
  return m_normal.dotProduct(point - m_point);
}

PzGePoint3d PzGePlane::closestPointTo(const PzGePoint3d& point) const {
  return point - m_normal * distanceTo(point);
}

bool PzGePlane::isOn(const PzGePoint3d& point, const PzGeTol& tol) const {
  return std::fabs(distanceTo(point)) <= tol.equalPoint();
}

// Goes twice the signed distance against the normal. For the plane z = 0 with normal +Z, a point
// at z = 5 lands at 5 - 10 = -5.
PzGePoint3d PzGePlane::mirrorPoint(const PzGePoint3d& point) const {
  return point - m_normal * (2.0 * distanceTo(point));
}

// ---------------------------------------------------------------- matrix

PzGeMatrix3d& PzGeMatrix3d::setToIdentity() {
  *this = PzGeMatrix3d();
  return *this;
}

bool PzGeMatrix3d::isIdentity(const PzGeTol& tol) const {
  return isEqualTo(kIdentity, tol);
}

PzGeMatrix3d PzGeMatrix3d::operator*(const PzGeMatrix3d& m) const {
  // The product is gathered in a separate matrix, so either operand may be the matrix that is
  // later assigned to, as in preMultBy and postMultBy.
  PzGeMatrix3d r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) {
        sum += entry[i][k] * m.entry[k][j];
      }
      r.entry[i][j] = sum;
    }
  }
  return r;
}

PzGeMatrix3d& PzGeMatrix3d::operator*=(const PzGeMatrix3d& m) {
  return postMultBy(m);
}

// The new factor goes on the left and so takes effect after the present transform; with postMultBy
// it takes effect before it.
PzGeMatrix3d& PzGeMatrix3d::preMultBy(const PzGeMatrix3d& left) {
  *this = left * *this;
  return *this;
}

PzGeMatrix3d& PzGeMatrix3d::postMultBy(const PzGeMatrix3d& right) {
  *this = *this * right;
  return *this;
}

// Compares exactly, with no tolerance; a matrix holding a NaN is not even equal to itself.
bool PzGeMatrix3d::operator==(const PzGeMatrix3d& m) const {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (entry[i][j] != m.entry[i][j]) {
        return false;
      }
    }
  }
  return true;
}

bool PzGeMatrix3d::isEqualTo(const PzGeMatrix3d& m, const PzGeTol& tol) const {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // The first three entries of the last column are a position and use the point tolerance; the
      // rest are directions or the bottom row and use the vector tolerance.
      const double t = (j == 3 && i < 3) ? tol.equalPoint() : tol.equalVector();
      // Written as a negated <= so that a NaN entry counts as different.
      if (!(std::fabs(entry[i][j] - m.entry[i][j]) <= t)) {
        return false;
      }
    }
  }
  return true;
}

double PzGeMatrix3d::det() const {
  const auto& e = entry;
  // Laplace expansion over the 2x2 minors of the top two and bottom two rows.
  const double s0 = e[0][0] * e[1][1] - e[1][0] * e[0][1];
  const double s1 = e[0][0] * e[1][2] - e[1][0] * e[0][2];
  const double s2 = e[0][0] * e[1][3] - e[1][0] * e[0][3];
  const double s3 = e[0][1] * e[1][2] - e[1][1] * e[0][2];
  const double s4 = e[0][1] * e[1][3] - e[1][1] * e[0][3];
  const double s5 = e[0][2] * e[1][3] - e[1][2] * e[0][3];
  const double c5 = e[2][2] * e[3][3] - e[3][2] * e[2][3];
  const double c4 = e[2][1] * e[3][3] - e[3][1] * e[2][3];
  const double c3 = e[2][1] * e[3][2] - e[3][1] * e[2][2];
  const double c2 = e[2][0] * e[3][3] - e[3][0] * e[2][3];
  const double c1 = e[2][0] * e[3][2] - e[3][0] * e[2][2];
  const double c0 = e[2][0] * e[3][1] - e[3][0] * e[2][1];
  // Each s minor is paired with the c minor of the two remaining columns, s0 (columns 0, 1) with
  // c5 (columns 2, 3). With a bottom row of 0 0 0 1, c0, c1 and c3 vanish and the sum is the 3x3
  // determinant, such as 8 for a uniform scale of 2.
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

// The limit is absolute, not relative to the entries: a uniform scale of 0.001 has determinant
// 1e-9 and needs a smaller tol to count as invertible. The negated test makes a NaN determinant
// singular.
bool PzGeMatrix3d::isSingular(double tol) const {
  return !(std::fabs(det()) > tol);
}

bool PzGeMatrix3d::inverse(PzGeMatrix3d& out, double tol) const {
  if (isSingular(tol)) {
    return false;
  }
  // Gauss-Jordan elimination with partial pivoting on [a | inv].
  double a[4][4];
  std::copy(&entry[0][0], &entry[0][0] + 16, &a[0][0]);
  PzGeMatrix3d inv;
  for (int col = 0; col < 4; ++col) {
    // Taking the largest entry left in the column as pivot limits the rounding error and avoids a
    // zero pivot while another row still has a usable value.
    int pivot = col;
    for (int row = col + 1; row < 4; ++row) {
      if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) {
        pivot = row;
      }
    }
    if (a[pivot][col] == 0.0) {
      return false;
    }
    if (pivot != col) {
      // Both halves must undergo the same row operations, or inv would no longer match the reduced
      // a.
      std::swap(a[pivot], a[col]);
      std::swap(inv.entry[pivot], inv.entry[col]);
    }
    // The pivot is copied because the loop overwrites a[col][col] with 1 on its way; f below is
    // kept for the same reason.
    const double p = a[col][col];
    for (int j = 0; j < 4; ++j) {
      a[col][j] /= p;
      inv.entry[col][j] /= p;
    }
    for (int row = 0; row < 4; ++row) {
      const double f = a[row][col];
      if (row == col || f == 0.0) {
        continue;
      }
      for (int j = 0; j < 4; ++j) {
        a[row][j] -= f * a[col][j];
        inv.entry[row][j] -= f * inv.entry[col][j];
      }
    }
  }
  // Written only after success and after the last read of entry, so out may be this very matrix,
  // as in invert(), and stays unchanged on failure.
  out = inv;
  return true;
}

// A singular matrix gives identity here. Callers that must tell the two apart need the overload
// that returns a bool.
PzGeMatrix3d PzGeMatrix3d::inverse(double tol) const {
  PzGeMatrix3d result;
  inverse(result, tol);
  return result;
}

bool PzGeMatrix3d::invert(double tol) {
  return inverse(*this, tol);
}

PzGeMatrix3d PzGeMatrix3d::transpose() const {
  PzGeMatrix3d r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.entry[i][j] = entry[j][i];
    }
  }
  return r;
}

PzGeMatrix3d PzGeMatrix3d::translation(const PzGeVector3d& offset) {
  PzGeMatrix3d m;
  return m.setToTranslation(offset);
}

PzGeMatrix3d& PzGeMatrix3d::setToTranslation(const PzGeVector3d& offset) {
  setToIdentity();
  entry[0][3] = offset.x;
  entry[1][3] = offset.y;
  entry[2][3] = offset.z;
  return *this;
}

PzGeVector3d PzGeMatrix3d::translation() const {
  return {entry[0][3], entry[1][3], entry[2][3]};
}

PzGeMatrix3d PzGeMatrix3d::rotation(double angle, const PzGeVector3d& axis,
                                    const PzGePoint3d& center) {
  PzGeMatrix3d m;
  return m.setToRotation(angle, axis, center);
}

// A positive angle turns counterclockwise as seen from the tip of the axis, X towards Y about +Z.
// The axis may have any length above the tolerance; below it the result is identity.
PzGeMatrix3d& PzGeMatrix3d::setToRotation(double angle, const PzGeVector3d& axis,
                                          const PzGePoint3d& center) {
  setToIdentity();
  const PzGeVector3d k = axis.normal();
  if (k.lengthSqrd() == 0.0) {
    return *this;
  }
  // Rodrigues: R = c I + s [k]x + (1 - c) k k^T.
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double t = 1.0 - c;
  entry[0][0] = c + t * k.x * k.x;
  entry[0][1] = t * k.x * k.y - s * k.z;
  entry[0][2] = t * k.x * k.z + s * k.y;
  entry[1][0] = t * k.y * k.x + s * k.z;
  entry[1][1] = c + t * k.y * k.y;
  entry[1][2] = t * k.y * k.z - s * k.x;
  entry[2][0] = t * k.z * k.x - s * k.y;
  entry[2][1] = t * k.z * k.y + s * k.x;
  entry[2][2] = c + t * k.z * k.z;
  // The center stays fixed: translation = center - R center.
  const PzGeVector3d rc = *this * center.asVector();
  // For a quarter turn about Z with center (1, 0, 0), R center is (0, 1, 0), so the translation is
  // (1, -1, 0) and the center maps back to itself.
  entry[0][3] = center.x - rc.x;
  entry[1][3] = center.y - rc.y;
  entry[2][3] = center.z - rc.z;
  return *this;
}

PzGeMatrix3d PzGeMatrix3d::scaling(double factor, const PzGePoint3d& center) {
  PzGeMatrix3d m;
  return m.setToScaling(factor, center);
}

PzGeMatrix3d& PzGeMatrix3d::setToScaling(double factor, const PzGePoint3d& center) {
  return setToScaling(PzGeScale3d(factor), center);
}

PzGeMatrix3d PzGeMatrix3d::scaling(const PzGeScale3d& factors, const PzGePoint3d& center) {
  PzGeMatrix3d m;
  return m.setToScaling(factors, center);
}

PzGeMatrix3d& PzGeMatrix3d::setToScaling(const PzGeScale3d& factors, const PzGePoint3d& center) {
  setToIdentity();
  entry[0][0] = factors.sx;
  entry[1][1] = factors.sy;
  entry[2][2] = factors.sz;
  // Keeps the center fixed: a factor of 2 about x = 3 gives a translation of -3, so 3 stays at 3
  // and 4 goes to 5.
  entry[0][3] = center.x - factors.sx * center.x;
  entry[1][3] = center.y - factors.sy * center.y;
  entry[2][3] = center.z - factors.sz * center.z;
  return *this;
}

PzGeMatrix3d PzGeMatrix3d::mirroring(const PzGePlane& plane) {
  PzGeMatrix3d m;
  return m.setToMirroring(plane);
}

PzGeMatrix3d& PzGeMatrix3d::setToMirroring(const PzGePlane& plane) {
  setToIdentity();
  if (plane.isDegenerate()) {
    return *this;
  }
  // p' = p - 2 n (n . (p - o)): linear part I - 2 n n^T, translation 2 (n . o) n.
  const PzGeVector3d& n = plane.normal();
  const double nv[3] = {n.x, n.y, n.z};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      entry[i][j] = (i == j ? 1.0 : 0.0) - 2.0 * nv[i] * nv[j];
    }
  }
  // For the plane z = 5 with normal +Z, d is 10 and the linear part negates z, so z = 1 goes to -1
  // + 10 = 9.
  const double d = 2.0 * n.dotProduct(plane.pointOnPlane().asVector());
  entry[0][3] = d * n.x;
  entry[1][3] = d * n.y;
  entry[2][3] = d * n.z;
  return *this;
}

PzGeMatrix3d PzGeMatrix3d::mirroring(const PzGePoint3d& center) {
  PzGeMatrix3d m;
  return m.setToMirroring(center);
}

PzGeMatrix3d& PzGeMatrix3d::setToMirroring(const PzGePoint3d& center) {
  // Scaling by -1 sends p to 2 center - p, and the determinant of -1 reverses handedness.
  return setToScaling(-1.0, center);
}

PzGeMatrix3d PzGeMatrix3d::alignCoordSys(const PzGePoint3d& fromOrigin,
                                         const PzGeVector3d& fromXAxis,
                                         const PzGeVector3d& fromYAxis,
                                         const PzGeVector3d& fromZAxis, const PzGePoint3d& toOrigin,
                                         const PzGeVector3d& toXAxis, const PzGeVector3d& toYAxis,
                                         const PzGeVector3d& toZAxis) {
  PzGeMatrix3d m;
  return m.setToAlignCoordSys(fromOrigin, fromXAxis, fromYAxis, fromZAxis, toOrigin, toXAxis,
                              toYAxis, toZAxis);
}

// Builds to * inverse(from): coordinates are first read off in the source system, then laid out
// along the target axes. The axes need not be unit length or perpendicular, and differing lengths
// bring in scaling. A source system that cannot be inverted gives identity.
PzGeMatrix3d&
PzGeMatrix3d::setToAlignCoordSys(const PzGePoint3d& fromOrigin, const PzGeVector3d& fromXAxis,
                                 const PzGeVector3d& fromYAxis, const PzGeVector3d& fromZAxis,
                                 const PzGePoint3d& toOrigin, const PzGeVector3d& toXAxis,
                                 const PzGeVector3d& toYAxis, const PzGeVector3d& toZAxis) {
  PzGeMatrix3d from;
  from.setCoordSystem(fromOrigin, fromXAxis, fromYAxis, fromZAxis);
  PzGeMatrix3d fromInverse;
  if (!from.inverse(fromInverse)) {
    return setToIdentity();
  }
  setCoordSystem(toOrigin, toXAxis, toYAxis, toZAxis);
  return postMultBy(fromInverse);
}

PzGeMatrix3d PzGeMatrix3d::planeToWorld(const PzGeVector3d& normal) {
  PzGeMatrix3d m;
  return m.setToPlaneToWorld(normal);
}

PzGeMatrix3d& PzGeMatrix3d::setToPlaneToWorld(const PzGeVector3d& normal) {
  const PzGeVector3d n = normal.normal();
  if (n.lengthSqrd() == 0.0) {
    return setToIdentity();
  }
  const PzGeVector3d xAxis = arbitraryXAxis(n);
  // Both factors are unit length and perpendicular, so the Y axis needs no normalizing, and the
  // order n x X makes the system right-handed. For n = +Z the result is identity.
  const PzGeVector3d yAxis = n.crossProduct(xAxis);
  return setCoordSystem(PzGePoint3d::kOrigin, xAxis, yAxis, n);
}

PzGeMatrix3d PzGeMatrix3d::planeToWorld(const PzGePlane& plane) {
  PzGeMatrix3d m = planeToWorld(plane.normal());
  const PzGePoint3d& o = plane.pointOnPlane();
  // The rotation part has no translation yet, so the plane's point can be written straight in as
  // the image of the origin.
  m.entry[0][3] = o.x;
  m.entry[1][3] = o.y;
  m.entry[2][3] = o.z;
  return m;
}

PzGeMatrix3d PzGeMatrix3d::worldToPlane(const PzGeVector3d& normal) {
  PzGeMatrix3d m;
  return m.setToWorldToPlane(normal);
}

PzGeMatrix3d& PzGeMatrix3d::setToWorldToPlane(const PzGeVector3d& normal) {
  // The transpose equals the inverse only because this matrix is a pure rotation without
  // translation; the overload for a plane therefore adds its offset as a separate factor.
  setToPlaneToWorld(normal);
  *this = transpose();
  return *this;
}

PzGeMatrix3d PzGeMatrix3d::worldToPlane(const PzGePlane& plane) {
  // Move the plane's point to the origin, then rotate.
  return worldToPlane(plane.normal()) * translation(PzGePoint3d::kOrigin - plane.pointOnPlane());
}

void PzGeMatrix3d::getCoordSystem(PzGePoint3d& origin, PzGeVector3d& xAxis, PzGeVector3d& yAxis,
                                  PzGeVector3d& zAxis) const {
  origin = {entry[0][3], entry[1][3], entry[2][3]};
  xAxis = {entry[0][0], entry[1][0], entry[2][0]};
  yAxis = {entry[0][1], entry[1][1], entry[2][1]};
  zAxis = {entry[0][2], entry[1][2], entry[2][2]};
}

// Writes all sixteen entries, so the matrix needs no reset beforehand. The axes are stored as
// given, neither normalized nor checked.
PzGeMatrix3d& PzGeMatrix3d::setCoordSystem(const PzGePoint3d& origin, const PzGeVector3d& xAxis,
                                           const PzGeVector3d& yAxis, const PzGeVector3d& zAxis) {
  const PzGeVector3d* axes[3] = {&xAxis, &yAxis, &zAxis};
  for (int j = 0; j < 3; ++j) {
    entry[0][j] = axes[j]->x;
    entry[1][j] = axes[j]->y;
    entry[2][j] = axes[j]->z;
    entry[3][j] = 0.0;
  }
  entry[0][3] = origin.x;
  entry[1][3] = origin.y;
  entry[2][3] = origin.z;
  entry[3][3] = 1.0;
  return *this;
}

// Gives the longest axis image, 3 for factors 1, 2 and 3. Lengths carry no sign, so a mirroring
// gives 1. With skewed axes, other directions may stretch further.
double PzGeMatrix3d::scale() const {
  PzGePoint3d origin;
  PzGeVector3d axes[3];
  getCoordSystem(origin, axes[0], axes[1], axes[2]);
  return std::max({axes[0].length(), axes[1].length(), axes[2].length()});
}

// Accepts axes of equal length at right angles to each other. Handedness is not tested, so
// mirrorings pass, and neither the translation nor the bottom row is looked at.
bool PzGeMatrix3d::isUniScaledOrtho(const PzGeTol& tol) const {
  PzGePoint3d origin;
  PzGeVector3d axes[3];
  getCoordSystem(origin, axes[0], axes[1], axes[2]);
  const double largest = scale();
  const double t = tol.equalVector();
  if (!(largest > t)) {
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    // The limits grow with the matrix: lengths scale with largest and dot products with its
    // square, so at scale 100 they are 100 t and 10000 t.
    if (!(std::fabs(axes[i].length() - largest) <= t * largest)) {
      return false;
    }
    // The index wraps round, so the three passes cover the pairs 0-1, 1-2 and 2-0.
    const PzGeVector3d& other = axes[(i + 1) % 3];
    if (!(std::fabs(axes[i].dotProduct(other)) <= t * largest * largest)) {
      return false;
    }
  }
  return true;
}
