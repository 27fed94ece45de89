// Tests of the geometry value types: tolerances, 2D/3D points and vectors,
// the affine matrix (factories, products, inverse, determinant, scale, plane
// frames), planes and scale factors. Results are checked to 1e-12.
#include "pzbase/geometry.h"
#include "support/geometry_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
// An absolute error, not a relative one. It is a few thousand times the rounding step of a double
// near 1, which suits the small numbers used here; tests with larger values pass their own
// tolerance.
constexpr double kEps = 1e-12;

// A matrix with every entry set, so a setter that forgets an entry shows.
PzGeMatrix3d filledMatrix() {
  // The entries run from 3 to 18, so none of them is 0 or 1 and a leftover entry cannot pass for
  // one that an identity or affine matrix should have.
  PzGeMatrix3d m;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      m.entry[i][j] = 3.0 + i * 4 + j;
    }
  }
  return m;
}

// A general affine map: translate, rotate about a slanted axis, scale
// non-uniformly.
PzGeMatrix3d composedMatrix() {
  // The right operand acts first, so a point is scaled about (0, 3, 0), then rotated, then
  // translated. The determinant is 2 * 0.5 * 3 = 3, which the determinant test relies on.
  return PzGeMatrix3d::translation({4.0, -2.0, 7.0}) *
         PzGeMatrix3d::rotation(0.7, {1.0, 2.0, -0.5}, {1.0, 1.0, 1.0}) *
         PzGeMatrix3d::scaling(PzGeScale3d(2.0, 0.5, 3.0), {0.0, 3.0, 0.0});
}

// Takes the array by reference to its full size, so a table with other dimensions does not
// compile. The first index is the row, as in the matrix's own entry array.
PzGeMatrix3d fromRows(const double (&rows)[4][4]) {
  PzGeMatrix3d m;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      m.entry[i][j] = rows[i][j];
    }
  }
  return m;
}

// Restores the global tolerance when a test has changed it.
class GlobalTolGuard {
public:
  // Construct the guard before changing the tolerance, because it saves the value it finds. The
  // destructor puts it back even when a failed ASSERT leaves the test early, so later tests in the
  // same process see the default.
  GlobalTolGuard() : m_saved(PzGeContext::gTol) {}
  ~GlobalTolGuard() { PzGeContext::gTol = m_saved; }

private:
  PzGeTol m_saved;
};

} // namespace

// ---------------------------------------------------------------- tolerance

TEST(GeTol, DefaultsAndSetters) {
  PzGeTol tol;
  // Exact comparison is right here, since the tolerances are stored and handed back, not computed.
  EXPECT_EQ(tol.equalPoint(), 1e-10);
  EXPECT_EQ(tol.equalVector(), 1e-10);
  tol.setEqualPoint(1e-3);
  tol.setEqualVector(1e-6);
  EXPECT_EQ(tol.equalPoint(), 1e-3);
  EXPECT_EQ(tol.equalVector(), 1e-6);
  const PzGeTol given(2e-4, 3e-5);
  EXPECT_EQ(given.equalPoint(), 2e-4);
  EXPECT_EQ(given.equalVector(), 3e-5);
}

TEST(GeTol, GlobalToleranceIsTheDefaultArgument) {
  // Has to come before the setters further down, which change a tolerance that the whole process
  // shares.
  GlobalTolGuard guard;
  EXPECT_EQ(PzGeContext::gTol.equalPoint(), 1e-10);
  EXPECT_EQ(PzGeContext::gTol.equalVector(), 1e-10);
  const PzGePoint3d p(1.0, 2.0, 3.0);
  // The offset of 1e-4 lies between the default of 1e-10 and the 1e-3 set below, so the same pair
  // changes from different to equal.
  const PzGePoint3d q(1.0 + 1e-4, 2.0, 3.0);
  const PzGeVector3d v(1.0, 0.0, 0.0);
  const PzGeVector3d w(1.0, 1e-4, 0.0);
  EXPECT_FALSE(p.isEqualTo(q));
  EXPECT_FALSE(v.isEqualTo(w));
  // A default argument is evaluated at each call, so the next comparison already uses the new
  // value. Just the point tolerance changes here, and the vectors must therefore still differ.
  PzGeContext::gTol.setEqualPoint(1e-3);
  EXPECT_TRUE(p.isEqualTo(q));
  EXPECT_FALSE(v.isEqualTo(w));
  PzGeContext::gTol.setEqualVector(1e-3);
  EXPECT_TRUE(v.isEqualTo(w));
  // The length 5e-4 is below the vector tolerance of 1e-3 set just above; under the default this
  // vector would not count as zero.
  EXPECT_TRUE(PzGeVector3d(0.0, 0.0, 5e-4).isZeroLength());
}

// ---------------------------------------------------------------- 2D

TEST(GePoint2d, ArithmeticAndDistance) {
  const PzGePoint2d p(1.0, 2.0);
  const PzGePoint2d q(4.0, 6.0);
  // The difference (3, 4) has the length 5, and all these numbers are exact in a double, so the
  // results can be compared without a tolerance.
  const PzGeVector2d d = q - p;
  EXPECT_EQ(d, PzGeVector2d(3.0, 4.0));
  EXPECT_EQ(p + d, q);
  EXPECT_EQ(q - d, p);
  EXPECT_EQ(p.distanceTo(q), 5.0);
  EXPECT_EQ(p.asVector(), PzGeVector2d(1.0, 2.0));
  // An offset of 5e-11 is inside the default tolerance of 1e-10 and 2e-10 is outside. The last
  // check allows 0.1 through the point tolerance alone, as the vector tolerance it passes is zero.
  EXPECT_TRUE(p.isEqualTo(PzGePoint2d(1.0 + 5e-11, 2.0)));
  EXPECT_FALSE(p.isEqualTo(PzGePoint2d(1.0 + 2e-10, 2.0)));
  EXPECT_TRUE(p.isEqualTo(PzGePoint2d(1.1, 2.0), PzGeTol(0.2, 0.0)));
}

TEST(GeVector2d, ArithmeticLengthAndNormal) {
  const PzGeVector2d v(3.0, -4.0);
  EXPECT_EQ(v + PzGeVector2d(1.0, 1.0), PzGeVector2d(4.0, -3.0));
  EXPECT_EQ(v - PzGeVector2d(1.0, 1.0), PzGeVector2d(2.0, -5.0));
  EXPECT_EQ(-v, PzGeVector2d(-3.0, 4.0));
  EXPECT_EQ(v * 2.0, PzGeVector2d(6.0, -8.0));
  EXPECT_EQ(2.0 * v, PzGeVector2d(6.0, -8.0));
  EXPECT_EQ(v.length(), 5.0);
  EXPECT_EQ(v.lengthSqrd(), 25.0);
  EXPECT_EQ(v.dotProduct(PzGeVector2d(2.0, 1.0)), 2.0);
  // 3/5 and -4/5 have no exact binary form, so this result is compared within a tolerance, unlike
  // the sums above.
  const PzGeVector2d n = v.normal();
  EXPECT_NEAR(n.x, 0.6, kEps);
  EXPECT_NEAR(n.y, -0.8, kEps);
  EXPECT_EQ(PzGeVector2d().normal(), PzGeVector2d());
  // A vector of length 1e-11 is shorter than the default vector tolerance and counts as zero. Its
  // normal is the zero vector, so callers must expect a result that is not of unit length.
  EXPECT_EQ(PzGeVector2d(1e-11, 0.0).normal(), PzGeVector2d());
  EXPECT_TRUE(v.isEqualTo(PzGeVector2d(3.0, -4.0 + 5e-11)));
  EXPECT_FALSE(v.isEqualTo(PzGeVector2d(3.0, -4.0 + 2e-10)));
}

TEST(GeVector2d, AngleCoversOneFullTurnFromXAxis) {
  struct Case {
    std::string name;
    PzGeVector2d v;
    double expected;
  };
  // Angles run from 0 up to but not including a full turn. A y of negative zero makes std::atan2
  // answer -pi for the minus x direction, which must come out as pi. For y = -1e-20, adding a full
  // turn to the tiny negative angle rounds to exactly 2 pi, so the answer has to be brought back
  // to 0.
  const std::vector<Case> cases = {
      {"x axis", {1.0, 0.0}, 0.0},
      {"y axis", {0.0, 2.0}, kPi / 2.0},
      {"minus x", {-1.0, 0.0}, kPi},
      {"minus x with negative zero y", {-1.0, -0.0}, kPi},
      {"minus y", {0.0, -3.0}, 3.0 * kPi / 2.0},
      {"fourth quadrant", {1.0, -1.0}, 7.0 * kPi / 4.0},
      {"below x by less than rounding", {1.0, -1e-20}, 0.0},
      {"zero vector", {0.0, 0.0}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double a = c.v.angle();
    EXPECT_NEAR(a, c.expected, kEps);
    // The nearness check alone would accept a value slightly below 0 or equal to 2 pi where it is
    // close enough, so the half-open range is checked on its own.
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 2.0 * kPi);
  }
}

// ---------------------------------------------------------------- 3D point

TEST(GePoint3d, ArithmeticWithVectors) {
  const PzGePoint3d p(1.0, 2.0, 3.0);
  const PzGePoint3d q(2.0, 4.0, 5.0);
  // The difference (1, 2, 2) has the length 3, again exact, so every check in this test can
  // compare for equality.
  const PzGeVector3d d = q - p;
  EXPECT_EQ(d, PzGeVector3d(1.0, 2.0, 2.0));
  EXPECT_EQ(p + d, q);
  EXPECT_EQ(q - d, p);
  EXPECT_EQ(p.distanceTo(q), 3.0);
  EXPECT_EQ(p.asVector(), PzGeVector3d(1.0, 2.0, 3.0));
  PzGePoint3d r = p;
  r += d;
  EXPECT_EQ(r, q);
  r -= d;
  EXPECT_EQ(r, p);
  EXPECT_TRUE(p != q);
  EXPECT_FALSE(p != PzGePoint3d(1.0, 2.0, 3.0));
  EXPECT_EQ(PzGePoint3d::kOrigin, PzGePoint3d(0.0, 0.0, 0.0));
}

TEST(GePoint3d, IsEqualToComparesDistanceWithEqualPoint) {
  struct Case {
    std::string name;
    PzGePoint3d other;
    PzGeTol tol;
    bool expected;
  };
  const PzGePoint3d p(10.0, -20.0, 30.0);
  // The distance is compared, not the coordinates one by one. An offset of 6e-4 on three axes
  // gives 6e-4 * sqrt(3), about 1.04e-3, which is over 1e-3 although each axis is under it. An
  // offset of 5e-4 on two axes gives about 7.1e-4 and passes.
  const std::vector<Case> cases = {
      {"same point", p, PzGeTol(), true},
      {"inside default tolerance", {10.0, -20.0, 30.0 + 5e-11}, PzGeTol(), true},
      {"outside default tolerance", {10.0, -20.0, 30.0 + 3e-10}, PzGeTol(), false},
      {"distance counts all axes",
       {10.0 + 6e-4, -20.0 + 6e-4, 30.0 + 6e-4},
       PzGeTol(1e-3, 0.0),
       false},
      {"wide point tolerance", {10.0 + 5e-4, -20.0 + 5e-4, 30.0}, PzGeTol(1e-3, 0.0), true},
      {"vector tolerance does not apply", {10.0 + 1e-6, -20.0, 30.0}, PzGeTol(1e-10, 1.0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(p.isEqualTo(c.other, c.tol), c.expected);
    // Equality within a tolerance must not depend on which point is asked.
    EXPECT_EQ(c.other.isEqualTo(p, c.tol), c.expected);
  }
}

TEST(GePoint3d, TransformByAppliesTranslationAndReturnsSelf) {
  // The rotation acts first and takes (1, 0, 0) to (0, 1, 0); the translation then gives (1, 3,
  // 3). In the other order the result would be (-2, 2, 3).
  const PzGeMatrix3d m = PzGeMatrix3d::translation({1.0, 2.0, 3.0}) *
                         PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kZAxis);
  PzGePoint3d p(1.0, 0.0, 0.0);
  PzGePoint3d& result = p.transformBy(m);
  // Comparing addresses shows that the call returns the point itself and not a copy, so that calls
  // can be chained.
  EXPECT_EQ(&result, &p);
  expectNear(p, {1.0, 3.0, 3.0});
  expectNear(m * PzGePoint3d(1.0, 0.0, 0.0), {1.0, 3.0, 3.0});
}

// ---------------------------------------------------------------- 3D vector

TEST(GeVector3d, ConstantsAndArithmetic) {
  // The constant is the identity of vector addition, hence the zero vector and not a unit one.
  EXPECT_EQ(PzGeVector3d::kIdentity, PzGeVector3d(0.0, 0.0, 0.0));
  EXPECT_EQ(PzGeVector3d::kXAxis, PzGeVector3d(1.0, 0.0, 0.0));
  EXPECT_EQ(PzGeVector3d::kYAxis, PzGeVector3d(0.0, 1.0, 0.0));
  EXPECT_EQ(PzGeVector3d::kZAxis, PzGeVector3d(0.0, 0.0, 1.0));
  // The parts are small integers and halves, which doubles hold exactly. Adding and then
  // subtracting w therefore gives back v itself, and the length of (1, -2, 2) is exactly 3.
  const PzGeVector3d v(1.0, -2.0, 2.0);
  const PzGeVector3d w(0.5, 1.0, -1.0);
  EXPECT_EQ(v + w, PzGeVector3d(1.5, -1.0, 1.0));
  EXPECT_EQ(v - w, PzGeVector3d(0.5, -3.0, 3.0));
  EXPECT_EQ(-v, PzGeVector3d(-1.0, 2.0, -2.0));
  EXPECT_EQ(v * 3.0, PzGeVector3d(3.0, -6.0, 6.0));
  EXPECT_EQ(3.0 * v, PzGeVector3d(3.0, -6.0, 6.0));
  PzGeVector3d u = v;
  u += w;
  EXPECT_EQ(u, v + w);
  u -= w;
  EXPECT_EQ(u, v);
  u *= -2.0;
  EXPECT_EQ(u, PzGeVector3d(-2.0, 4.0, -4.0));
  EXPECT_TRUE(u != v);
  EXPECT_EQ(v.length(), 3.0);
  EXPECT_EQ(v.lengthSqrd(), 9.0);
  EXPECT_TRUE(v.isEqualTo({1.0, -2.0, 2.0 + 5e-11}));
  EXPECT_FALSE(v.isEqualTo({1.0, -2.0, 2.0 + 2e-10}));
}

TEST(GeVector3d, CrossProductIsRightHanded) {
  struct Case {
    std::string name;
    PzGeVector3d a;
    PzGeVector3d b;
    PzGeVector3d cross;
    double dot;
  };
  // The general row by hand: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3, with the dot
  // product 4 + 10 + 18 = 32. Swapping the operands turns the sign, as the fourth row shows, and
  // parallel vectors give zero.
  const std::vector<Case> cases = {
      {"x cross y", PzGeVector3d::kXAxis, PzGeVector3d::kYAxis, PzGeVector3d::kZAxis, 0.0},
      {"y cross z", PzGeVector3d::kYAxis, PzGeVector3d::kZAxis, PzGeVector3d::kXAxis, 0.0},
      {"z cross x", PzGeVector3d::kZAxis, PzGeVector3d::kXAxis, PzGeVector3d::kYAxis, 0.0},
      {"y cross x", PzGeVector3d::kYAxis, PzGeVector3d::kXAxis, -PzGeVector3d::kZAxis, 0.0},
      {"general", {1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}, {-3.0, 6.0, -3.0}, 32.0},
      {"parallel", {1.0, 2.0, 3.0}, {-2.0, -4.0, -6.0}, {0.0, 0.0, 0.0}, -28.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.crossProduct(c.b), c.cross);
    EXPECT_EQ(c.a.dotProduct(c.b), c.dot);
  }
}

TEST(GeVector3d, NormalOfZeroLengthVectorIsZero) {
  struct Case {
    std::string name;
    PzGeVector3d v;
    PzGeTol tol;
    PzGeVector3d expected;
  };
  // What counts as zero depends on the tolerance passed: 1e-11 is zero under the default 1e-10 but
  // becomes a unit vector under 1e-12. In the huge row the square of 1e200 overflows a double, so
  // a length taken from the plain sum of squares would be infinite and spoil the result.
  const std::vector<Case> cases = {
      {"ordinary", {3.0, 0.0, -4.0}, PzGeTol(), {0.6, 0.0, -0.8}},
      {"already unit", PzGeVector3d::kYAxis, PzGeTol(), PzGeVector3d::kYAxis},
      {"zero", {0.0, 0.0, 0.0}, PzGeTol(), {0.0, 0.0, 0.0}},
      {"shorter than tolerance", {1e-11, 0.0, 0.0}, PzGeTol(), {0.0, 0.0, 0.0}},
      {"short but tolerance smaller", {1e-11, 0.0, 0.0}, PzGeTol(0.0, 1e-12), {1.0, 0.0, 0.0}},
      {"huge", {1e200, 1e200, 0.0}, PzGeTol(), {std::sqrt(0.5), std::sqrt(0.5), 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(c.v.normal(c.tol), c.expected);
    // normalize works in place where normal returns a new vector, so it gets a copy and must give
    // the same result.
    PzGeVector3d n = c.v;
    PzGeVector3d& result = n.normalize(c.tol);
    EXPECT_EQ(&result, &n);
    expectNear(n, c.expected);
    // Ties the two together: the normal is the zero vector exactly where isZeroLength says so
    // under the same tolerance.
    EXPECT_EQ(c.v.isZeroLength(c.tol), c.expected.lengthSqrd() == 0.0);
  }
}

TEST(GeVector3d, ParallelAndPerpendicularNeedNonzeroVectors) {
  struct Case {
    std::string name;
    PzGeVector3d a;
    PzGeVector3d b;
    bool parallel;
    bool perpendicular;
  };
  // The directions are compared, not the raw products. In the row with long vectors the dot
  // product is 10, but divided by both lengths it is about 1e-11 and within the tolerance, so they
  // are perpendicular. A zero vector has no direction and is neither parallel nor perpendicular to
  // anything here.
  const std::vector<Case> cases = {
      {"same direction, other length", {1.0, 2.0, 3.0}, {2.0, 4.0, 6.0}, true, false},
      {"opposite direction", {1.0, 2.0, 3.0}, {-0.5, -1.0, -1.5}, true, false},
      {"perpendicular", {1.0, 1.0, 0.0}, {-3.0, 3.0, 7.0}, false, true},
      {"oblique", {1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, false, false},
      {"nearly parallel within tolerance", {1.0, 0.0, 0.0}, {1.0, 5e-11, 0.0}, true, false},
      {"nearly parallel outside tolerance", {1.0, 0.0, 0.0}, {1.0, 1e-9, 0.0}, false, false},
      {"long vectors compared by direction", {1e6, 0.0, 0.0}, {1e-5, 1e6, 0.0}, false, true},
      {"zero first", {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, false, false},
      {"zero second", {1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.isParallelTo(c.b), c.parallel);
    // Both relations are symmetric, so the operands are swapped and the answer must stay.
    EXPECT_EQ(c.b.isParallelTo(c.a), c.parallel);
    EXPECT_EQ(c.a.isPerpendicularTo(c.b), c.perpendicular);
    EXPECT_EQ(c.b.isPerpendicularTo(c.a), c.perpendicular);
  }
}

TEST(GeVector3d, AngleToIsUnsignedWithoutReference) {
  struct Case {
    std::string name;
    PzGeVector3d a;
    PzGeVector3d b;
    double expected;
  };
  // The row with 1e-9 rules out taking the arc cosine of the dot product: the cosine of so small
  // an angle rounds to 1 and the angle would come out as 0. A zero vector has no angle and answers
  // 0.
  const std::vector<Case> cases = {
      {"same", {1.0, 2.0, 3.0}, {2.0, 4.0, 6.0}, 0.0},
      {"opposite", {1.0, 2.0, 3.0}, {-1.0, -2.0, -3.0}, kPi},
      {"right angle", PzGeVector3d::kXAxis, PzGeVector3d::kYAxis, kPi / 2.0},
      {"clockwise right angle is still positive", PzGeVector3d::kXAxis, -PzGeVector3d::kYAxis,
       kPi / 2.0},
      {"right angle, different lengths", {2.0, 0.0, 0.0}, {0.0, 3.0, 3.0}, kPi / 2.0},
      {"45 degrees", {1.0, 0.0, 0.0}, {5.0, 0.0, 5.0}, kPi / 4.0},
      {"tiny angle", {1.0, 0.0, 0.0}, {1.0, 1e-9, 0.0}, 1e-9},
      {"zero vector", {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.a.angleTo(c.b), c.expected, kEps);
    // Without a reference there is no turning sense, so swapping the operands must not change the
    // angle.
    EXPECT_NEAR(c.b.angleTo(c.a), c.expected, kEps);
  }
}

TEST(GeVector3d, AngleToTurnsRightHandedAboutReference) {
  struct Case {
    std::string name;
    PzGeVector3d a;
    PzGeVector3d b;
    PzGeVector3d reference;
    double expected;
  };
  const PzGeVector3d z = PzGeVector3d::kZAxis;
  // The reference decides the sense of the turn: where the cross product of the two vectors points
  // against it, the angle is a full turn minus the unsigned one. For x and (0, -1, 1) the cross
  // product is (0, -1, -1), against +z, so the right angle becomes 3 pi / 2. A reference in the
  // plane of the vectors is at right angles to the cross product and gives no sense; the unsigned
  // angle stays.
  const std::vector<Case> cases = {
      {"x to y about +z", PzGeVector3d::kXAxis, PzGeVector3d::kYAxis, z, kPi / 2.0},
      {"x to -y about +z", PzGeVector3d::kXAxis, -PzGeVector3d::kYAxis, z, 3.0 * kPi / 2.0},
      {"x to y about -z", PzGeVector3d::kXAxis, PzGeVector3d::kYAxis, -z, 3.0 * kPi / 2.0},
      {"x to -y about -z", PzGeVector3d::kXAxis, -PzGeVector3d::kYAxis, -z, kPi / 2.0},
      {"small clockwise step",
       PzGeVector3d::kXAxis,
       {std::cos(0.1), -std::sin(0.1), 0.0},
       z,
       2.0 * kPi - 0.1},
      {"same direction", {2.0, 1.0, 0.0}, {4.0, 2.0, 0.0}, z, 0.0},
      {"clockwise by less than rounding", PzGeVector3d::kXAxis, {1.0, -1e-20, 0.0}, z, 0.0},
      {"opposite direction", {2.0, 1.0, 0.0}, {-2.0, -1.0, 0.0}, -z, kPi},
      {"reference length does not matter",
       PzGeVector3d::kXAxis,
       -PzGeVector3d::kYAxis,
       {0.0, 0.0, 1e-3},
       3.0 * kPi / 2.0},
      {"y to z about +x", PzGeVector3d::kYAxis, z, PzGeVector3d::kXAxis, kPi / 2.0},
      {"not projected onto the reference plane",
       PzGeVector3d::kXAxis,
       {0.0, -1.0, 1.0},
       z,
       3.0 * kPi / 2.0},
      {"reference in the vectors' plane", PzGeVector3d::kXAxis, PzGeVector3d::kYAxis,
       PzGeVector3d::kXAxis, kPi / 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double a = c.a.angleTo(c.b, c.reference);
    EXPECT_NEAR(a, c.expected, kEps);
    EXPECT_GE(a, 0.0);
    // A full turn itself is outside the range. The row with -1e-20 would reach it by rounding,
    // since 2 pi minus so little is 2 pi in a double.
    EXPECT_LT(a, 2.0 * kPi);
  }
}

TEST(GeVector3d, RotateByIsRightHandedAboutAxis) {
  struct Case {
    std::string name;
    PzGeVector3d v;
    double angle;
    PzGeVector3d axis;
    PzGeVector3d expected;
  };
  // A third of a turn about (1, 1, 1) moves x to y, y to z and z to x, so (3, 0, 0) becomes (0, 3,
  // 0). A half turn about z negates x and keeps the part along the axis. A zero axis defines no
  // rotation and leaves the vector alone.
  const std::vector<Case> cases = {
      {"x about z", PzGeVector3d::kXAxis, kPi / 2.0, PzGeVector3d::kZAxis, PzGeVector3d::kYAxis},
      {"y about x", PzGeVector3d::kYAxis, kPi / 2.0, PzGeVector3d::kXAxis, PzGeVector3d::kZAxis},
      {"z about y", PzGeVector3d::kZAxis, kPi / 2.0, PzGeVector3d::kYAxis, PzGeVector3d::kXAxis},
      {"x about -z", PzGeVector3d::kXAxis, kPi / 2.0, -PzGeVector3d::kZAxis, -PzGeVector3d::kYAxis},
      {"negative angle", PzGeVector3d::kXAxis, -kPi / 2.0, PzGeVector3d::kZAxis,
       -PzGeVector3d::kYAxis},
      {"axis length does not matter", {2.0, 0.0, 1.0}, kPi, {0.0, 0.0, 5.0}, {-2.0, 0.0, 1.0}},
      {"third of a turn about the diagonal",
       {3.0, 0.0, 0.0},
       2.0 * kPi / 3.0,
       {1.0, 1.0, 1.0},
       {0.0, 3.0, 0.0}},
      {"along the axis", {0.0, 0.0, 4.0}, 1.234, PzGeVector3d::kZAxis, {0.0, 0.0, 4.0}},
      {"zero axis leaves it", {1.0, 2.0, 3.0}, 1.0, {0.0, 0.0, 0.0}, {1.0, 2.0, 3.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // rotateBy changes the vector in place, so it works on a copy and the table row stays as it
    // is.
    PzGeVector3d v = c.v;
    PzGeVector3d& result = v.rotateBy(c.angle, c.axis);
    EXPECT_EQ(&result, &v);
    expectNear(v, c.expected);
  }
}

TEST(GeVector3d, PerpVectorIsUnitAndPerpendicular) {
  struct Case {
    std::string name;
    PzGeVector3d v;
  };
  // The rows on and close to the z axis matter most: the cross product with z is zero or very
  // short there, so a method built on that alone would fail or lose precision.
  const std::vector<Case> cases = {
      {"z axis", {0.0, 0.0, 1.0}},    {"minus z", {0.0, 0.0, -3.0}},
      {"x axis", {2.0, 0.0, 0.0}},    {"y axis", {0.0, 1.0, 0.0}},
      {"diagonal", {1.0, 1.0, 1.0}},  {"near the z pole", {0.01, 0.01, 1.0}},
      {"general", {-3.0, 0.25, 7.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PzGeVector3d p = c.v.perpVector();
    // The result has unit length whatever the length of the input, which ranges from 1 to about 8
    // in these rows.
    EXPECT_NEAR(p.length(), 1.0, kEps);
    EXPECT_NEAR(p.dotProduct(c.v), 0.0, kEps);
  }
  // Many vectors are perpendicular to z, so the choice is pinned: it must be x. The plane frames
  // tested further down use the same choice for their x axis.
  expectNear(PzGeVector3d::kZAxis.perpVector(), PzGeVector3d::kXAxis);
  EXPECT_EQ(PzGeVector3d().perpVector(), PzGeVector3d());
}

TEST(GeVector3d, TransformByIgnoresTranslation) {
  const PzGeMatrix3d m = PzGeMatrix3d::translation({100.0, 200.0, 300.0});
  PzGeVector3d v(1.0, 2.0, 3.0);
  PzGeVector3d& result = v.transformBy(m);
  EXPECT_EQ(&result, &v);
  // Exact comparison holds because the linear part of a pure translation is the identity.
  EXPECT_EQ(v, PzGeVector3d(1.0, 2.0, 3.0));

  // A rotation about a point other than the origin stores a translation part as well. A direction
  // must ignore it, so the result is that of a turn about the origin; the same goes for the
  // scaling about (10, 0, 0) below.
  const PzGeMatrix3d moved =
      PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kZAxis, {5.0, 5.0, 0.0});
  expectNear(moved * PzGeVector3d(1.0, 0.0, 0.0), {0.0, 1.0, 0.0});
  expectNear(PzGeMatrix3d::scaling(2.0, {10.0, 0.0, 0.0}) * PzGeVector3d(1.0, 2.0, 3.0),
             {2.0, 4.0, 6.0});
}

// ---------------------------------------------------------------- scale

TEST(GeScale3d, DefaultsProductAndComparison) {
  const PzGeScale3d unit;
  EXPECT_EQ(unit, PzGeScale3d(1.0, 1.0, 1.0));
  // A single factor stands for all three axes.
  EXPECT_EQ(PzGeScale3d(2.0), PzGeScale3d(2.0, 2.0, 2.0));
  const PzGeScale3d s(1.0, -2.0, 0.5);
  EXPECT_EQ(s * 2.0, PzGeScale3d(2.0, -4.0, 1.0));
  EXPECT_EQ(2.0 * s, PzGeScale3d(2.0, -4.0, 1.0));
  EXPECT_TRUE(s != unit);
  EXPECT_TRUE(s.isEqualTo(PzGeScale3d(1.0, -2.0 + 5e-11, 0.5)));
  EXPECT_FALSE(s.isEqualTo(PzGeScale3d(1.0, -2.0, 0.5 + 2e-10)));
  // The factor is off by 0.01, the point tolerance is zero and the vector tolerance 0.02, so the
  // comparison must use the vector tolerance.
  EXPECT_TRUE(s.isEqualTo(PzGeScale3d(1.01, -2.0, 0.5), PzGeTol(0.0, 0.02)));
}

// ---------------------------------------------------------------- plane

TEST(GePlane, ConstructorsNormalizeTheNormal) {
  struct Case {
    std::string name;
    PzGePlane plane;
    PzGePoint3d point;
    PzGeVector3d normal;
    bool degenerate;
  };
  // For three points the normal follows the cross product of the steps from the first point to the
  // second and to the third. In the plane x=2 that is (0, 3, 0) x (0, 0, 4) = (12, 0, 0), made
  // unit as (1, 0, 0). Collinear points give a zero cross product, so the normal stays zero and
  // the plane is degenerate, as with a zero normal passed in.
  const std::vector<Case> cases = {
      {"default is xy", PzGePlane(), PzGePoint3d::kOrigin, PzGeVector3d::kZAxis, false},
      {"point and long normal",
       PzGePlane({1.0, 2.0, 3.0}, {0.0, 0.0, 5.0}),
       {1.0, 2.0, 3.0},
       PzGeVector3d::kZAxis,
       false},
      {"point and slanted normal",
       PzGePlane({0.0, 0.0, 0.0}, {3.0, 4.0, 0.0}),
       PzGePoint3d::kOrigin,
       {0.6, 0.8, 0.0},
       false},
      {"three points counter-clockwise",
       PzGePlane({1.0, 1.0, 1.0}, {2.0, 1.0, 1.0}, {1.0, 2.0, 1.0}),
       {1.0, 1.0, 1.0},
       PzGeVector3d::kZAxis,
       false},
      {"three points clockwise",
       PzGePlane({1.0, 1.0, 1.0}, {1.0, 2.0, 1.0}, {2.0, 1.0, 1.0}),
       {1.0, 1.0, 1.0},
       -PzGeVector3d::kZAxis,
       false},
      {"three points in x=2",
       PzGePlane({2.0, 0.0, 0.0}, {2.0, 3.0, 0.0}, {2.0, 0.0, 4.0}),
       {2.0, 0.0, 0.0},
       PzGeVector3d::kXAxis,
       false},
      {"collinear points",
       PzGePlane({0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, {2.0, 2.0, 2.0}),
       PzGePoint3d::kOrigin,
       {0.0, 0.0, 0.0},
       true},
      {"zero normal",
       PzGePlane({1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}),
       {1.0, 0.0, 0.0},
       {0.0, 0.0, 0.0},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The point is handed back as given, the first of the three in the three-point form, so it is
    // compared exactly, while the normal has been through a division.
    EXPECT_EQ(c.plane.pointOnPlane(), c.point);
    expectNear(c.plane.normal(), c.normal);
    EXPECT_EQ(c.plane.isDegenerate(), c.degenerate);
  }
}

TEST(GePlane, DistanceClosestPointAndMirror) {
  struct Case {
    std::string name;
    PzGePlane plane;
    PzGePoint3d point;
    double distance;
    PzGePoint3d closest;
    PzGePoint3d mirror;
  };
  // Distances are signed by the side the normal points to. In the slanted row the unit normal is
  // (1, 1, 0) / sqrt(2) and the step from the plane's point is (1, 1, 3), so the distance is 2 /
  // sqrt(2) = sqrt(2). Going back once by that along the normal gives (1, 0, 3), twice gives the
  // mirror image (0, -1, 3).
  const std::vector<Case> cases = {
      {"above a horizontal plane",
       PzGePlane({0.0, 0.0, 2.0}, {0.0, 0.0, 1.0}),
       {1.0, 1.0, 5.0},
       3.0,
       {1.0, 1.0, 2.0},
       {1.0, 1.0, -1.0}},
      {"below a horizontal plane",
       PzGePlane({7.0, 8.0, 2.0}, {0.0, 0.0, 4.0}),
       {0.0, 0.0, 0.0},
       -2.0,
       {0.0, 0.0, 2.0},
       {0.0, 0.0, 4.0}},
      {"normal flipped",
       PzGePlane({0.0, 0.0, 2.0}, {0.0, 0.0, -1.0}),
       {1.0, 1.0, 5.0},
       -3.0,
       {1.0, 1.0, 2.0},
       {1.0, 1.0, -1.0}},
      {"slanted plane",
       PzGePlane({1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}),
       {2.0, 1.0, 3.0},
       std::sqrt(2.0),
       {1.0, 0.0, 3.0},
       {0.0, -1.0, 3.0}},
      {"point on the plane",
       PzGePlane({1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}),
       {0.0, 1.0, -4.0},
       0.0,
       {0.0, 1.0, -4.0},
       {0.0, 1.0, -4.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.plane.distanceTo(c.point), c.distance, kEps);
    const PzGePoint3d closest = c.plane.closestPointTo(c.point);
    expectNear(closest, c.closest);
    EXPECT_TRUE(c.plane.isOn(closest));
    // The expected distance is a value from the table and not a computed one, so comparing it with
    // 0.0 exactly is sound.
    EXPECT_EQ(c.plane.isOn(c.point), c.distance == 0.0);
    expectNear(c.plane.mirrorPoint(c.point), c.mirror);
    // The mirror matrix and the plane's own mirrorPoint must agree, so both are held to the same
    // expected point.
    expectNear(PzGeMatrix3d::mirroring(c.plane) * c.point, c.mirror);
  }
}

TEST(GePlane, IsOnUsesEqualPointTolerance) {
  // The x and y of the tested points lie within the plane and do not matter; their height over z=1
  // decides.
  const PzGePlane plane({0.0, 0.0, 1.0}, PzGeVector3d::kZAxis);
  EXPECT_TRUE(plane.isOn({5.0, -5.0, 1.0 + 5e-11}));
  EXPECT_FALSE(plane.isOn({5.0, -5.0, 1.0 + 1e-9}));
  EXPECT_TRUE(plane.isOn({5.0, -5.0, 1.01}, PzGeTol(0.02, 0.0)));
  // The height of 0.01 is over the point tolerance, and a vector tolerance of 1.0 must not make up
  // for that.
  EXPECT_FALSE(plane.isOn({5.0, -5.0, 1.01}, PzGeTol(1e-10, 1.0)));
}

// ---------------------------------------------------------------- matrix

TEST(GeMatrix3d, IdentityAndEntryAccess) {
  const PzGeMatrix3d m;
  EXPECT_EQ(m, PzGeMatrix3d::kIdentity);
  EXPECT_TRUE(m.isIdentity());
  for (unsigned i = 0; i < 4; ++i) {
    for (unsigned j = 0; j < 4; ++j) {
      // The first index is the row, the second the column. A default-constructed matrix is the
      // identity and not uninitialised.
      EXPECT_EQ(m(i, j), i == j ? 1.0 : 0.0);
    }
  }
  PzGeMatrix3d t = PzGeMatrix3d::translation({1.0, 2.0, 3.0});
  // The translation is held in the last column, index 3, because matrices act on column vectors
  // from the left.
  EXPECT_EQ(t(0, 3), 1.0);
  EXPECT_EQ(t(1, 3), 2.0);
  EXPECT_EQ(t(2, 3), 3.0);
  EXPECT_EQ(t.translation(), PzGeVector3d(1.0, 2.0, 3.0));
  EXPECT_FALSE(t.isIdentity());
  // operator() on a non-const matrix gives access to the entry itself, so the write shows in the
  // entry array and in translation().
  t(1, 3) = 7.0;
  EXPECT_EQ(t.entry[1][3], 7.0);
  EXPECT_EQ(t.translation(), PzGeVector3d(1.0, 7.0, 3.0));
  PzGeMatrix3d& result = t.setToIdentity();
  EXPECT_EQ(&result, &t);
  EXPECT_EQ(t, PzGeMatrix3d::kIdentity);
  // The translation above differs from the identity in three entries only. Starting from a matrix
  // that is wrong in every entry shows that the reset reaches all sixteen.
  PzGeMatrix3d filled = filledMatrix();
  filled.setToIdentity();
  EXPECT_EQ(filled, PzGeMatrix3d::kIdentity);
}

TEST(GeMatrix3d, MapsWorkedCases) {
  struct Case {
    std::string name;
    PzGeMatrix3d m;
    PzGePoint3d in;
    PzGePoint3d expected;
  };
  // The centre is the origin, so r and t differ in what they do to it, and the two rows that
  // combine them show the order of application.
  const PzGeMatrix3d r = PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kZAxis, {0.0, 0.0, 0.0});
  const PzGeMatrix3d t = PzGeMatrix3d::translation({0.0, 5.0, 0.0});
  // The order rows by hand: r * t takes (11, 0, 0) to (11, 5, 0) and turns that to (-5, 11, 0),
  // while t * r turns first to (0, 11, 0) and then moves to (0, 16, 0). Scaling about a centre
  // works on the offset from it: 10 + 2 * (2 - 10) = -6. A zero rotation axis or a degenerate
  // mirror plane gives the identity.
  const std::vector<Case> cases = {
      {"rotation about origin", r, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
      {"rotation about a point",
       PzGeMatrix3d::rotation(kPi / 2.0, PzGeVector3d::kZAxis, {5.0, 0.0, 0.0}),
       {10.0, 0.0, 0.0},
       {5.0, 5.0, 0.0}},
      {"rotation keeps its center",
       PzGeMatrix3d::rotation(1.1, {1.0, -2.0, 0.5}, {3.0, 4.0, 5.0}),
       {3.0, 4.0, 5.0},
       {3.0, 4.0, 5.0}},
      {"half turn about x",
       PzGeMatrix3d::rotation(kPi, PzGeVector3d::kXAxis),
       {1.0, 1.0, 2.0},
       {1.0, -1.0, -2.0}},
      {"zero axis is identity",
       PzGeMatrix3d::rotation(1.0, {0.0, 0.0, 0.0}, {4.0, 4.0, 4.0}),
       {1.0, 2.0, 3.0},
       {1.0, 2.0, 3.0}},
      {"scaling about a point",
       PzGeMatrix3d::scaling(2.0, {10.0, 0.0, 0.0}),
       {2.0, 0.0, 0.0},
       {-6.0, 0.0, 0.0}},
      {"negative scaling",
       PzGeMatrix3d::scaling(-2.0, {1.0, 1.0, 1.0}),
       {2.0, 3.0, 1.0},
       {-1.0, -3.0, 1.0}},
      {"zero scaling collapses onto center",
       PzGeMatrix3d::scaling(0.0, {1.0, 2.0, 3.0}),
       {9.0, 9.0, 9.0},
       {1.0, 2.0, 3.0}},
      {"non-uniform scaling about a point",
       PzGeMatrix3d::scaling(PzGeScale3d(1.0, 2.0, 3.0), {1.0, 1.0, 1.0}),
       {2.0, 3.0, 4.0},
       {2.0, 5.0, 10.0}},
      {"rotation after translation", r * t, {11.0, 0.0, 0.0}, {-5.0, 11.0, 0.0}},
      {"translation after rotation", t * r, {11.0, 0.0, 0.0}, {0.0, 16.0, 0.0}},
      {"mirror in x=0",
       PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, {1.0, 0.0, 0.0})),
       {3.0, 4.0, 5.0},
       {-3.0, 4.0, 5.0}},
      {"mirror in z=1",
       PzGeMatrix3d::mirroring(PzGePlane({0.0, 0.0, 1.0}, {0.0, 0.0, -2.0})),
       {3.0, 4.0, 5.0},
       {3.0, 4.0, -3.0}},
      {"mirror in a degenerate plane is identity",
       PzGeMatrix3d::mirroring(PzGePlane({1.0, 0.0, 0.0}, {0.0, 0.0, 0.0})),
       {3.0, 4.0, 5.0},
       {3.0, 4.0, 5.0}},
      {"point reflection",
       PzGeMatrix3d::mirroring(PzGePoint3d(1.0, 2.0, 3.0)),
       {0.0, 0.0, 0.0},
       {2.0, 4.0, 6.0}},
      {"translation",
       PzGeMatrix3d::translation({1.0, -2.0, 3.0}),
       {1.0, 1.0, 1.0},
       {2.0, -1.0, 4.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(c.m * c.in, c.expected);
  }
}

TEST(GeMatrix3d, ProductAppliesRightOperandFirst) {
  // The two maps do not commute, so a product formed in the wrong order shows. b also has a
  // negative factor and centres away from the origin.
  const PzGeMatrix3d a = PzGeMatrix3d::rotation(0.3, {0.0, 1.0, 1.0}, {1.0, 0.0, 0.0});
  const PzGeMatrix3d b = PzGeMatrix3d::scaling(PzGeScale3d(2.0, 3.0, -1.0), {0.0, 1.0, 2.0}) *
                         PzGeMatrix3d::translation({1.0, 2.0, 3.0});
  const PzGePoint3d p(0.5, -1.5, 2.5);
  // Compared within a tolerance, because regrouping floating-point products changes the rounding
  // even when the maps are the same.
  expectNear((a * b) * p, a * (b * p));
  expectNear((b * a) * p, b * (a * p));

  PzGeMatrix3d post = a;
  // After post-multiplying, b is the right operand and acts before a; preMultBy below makes it the
  // left one, which acts after a.
  PzGeMatrix3d& postResult = post.postMultBy(b);
  EXPECT_EQ(&postResult, &post);
  EXPECT_EQ(post, a * b);

  PzGeMatrix3d pre = a;
  PzGeMatrix3d& preResult = pre.preMultBy(b);
  EXPECT_EQ(&preResult, &pre);
  EXPECT_EQ(pre, b * a);

  PzGeMatrix3d timesEq = a;
  timesEq *= b;
  EXPECT_EQ(timesEq, a * b);

  // Source and target are one matrix here. The product must be complete before an entry is
  // overwritten, or later entries would be computed from new values.
  PzGeMatrix3d self = a;
  self *= self;
  EXPECT_EQ(self, a * a);
}

TEST(GeMatrix3d, DeterminantOfWholeMatrix) {
  struct Case {
    std::string name;
    PzGeMatrix3d m;
    double expected;
  };
  // The bottom row is not 0, 0, 0, 1, so the determinant of the upper 3x3 part is not enough and
  // all sixteen entries count.
  const double general[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {2, 6, 4, 8}, {3, 1, 1, 2}};
  // The first entry is zero, so elimination cannot start without exchanging rows, and each
  // exchange turns the sign. By hand: the 1 in the second row contributes with a minus sign, times
  // the remaining 3x3 determinant 2 * (3*2 - 0) = 12, which gives -12.
  const double permuted[4][4] = {{0, 2, 0, 1}, {1, 0, 0, 0}, {0, 0, 3, 0}, {4, 0, 1, 2}};
  // A uniform factor enters with its third power, so 2 gives 8 and -2 gives -8. Rotations and
  // translations keep 1, and a mirror gives -1.
  const std::vector<Case> cases = {
      {"identity", PzGeMatrix3d::kIdentity, 1.0},
      {"translation", PzGeMatrix3d::translation({5.0, 6.0, 7.0}), 1.0},
      {"rotation", PzGeMatrix3d::rotation(0.9, {1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}), 1.0},
      {"uniform scaling", PzGeMatrix3d::scaling(2.0, {1.0, 1.0, 1.0}), 8.0},
      {"negative scaling", PzGeMatrix3d::scaling(-2.0), -8.0},
      {"zero scaling", PzGeMatrix3d::scaling(0.0), 0.0},
      {"non-uniform scaling", PzGeMatrix3d::scaling(PzGeScale3d(1.0, 2.0, 3.0)), 6.0},
      {"plane mirror", PzGeMatrix3d::mirroring(PzGePlane({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0})), -1.0},
      {"slanted plane mirror",
       PzGeMatrix3d::mirroring(PzGePlane({1.0, 2.0, 3.0}, {1.0, -1.0, 2.0})), -1.0},
      {"point mirror", PzGeMatrix3d::mirroring(PzGePoint3d(1.0, 2.0, 3.0)), -1.0},
      {"composed", composedMatrix(), 3.0},
      {"general 4x4", fromRows(general), 72.0},
      {"needs row exchange", fromRows(permuted), -12.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Looser than kEps, since determinants as large as 72 add up larger rounding errors.
    EXPECT_NEAR(c.m.det(), c.expected, 1e-11);
  }
}

TEST(GeMatrix3d, InverseUndoesTheMatrix) {
  struct Case {
    std::string name;
    PzGeMatrix3d m;
  };
  const double general[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {2, 6, 4, 8}, {3, 1, 1, 2}};
  const double permuted[4][4] = {{0, 2, 0, 1}, {1, 0, 0, 0}, {0, 0, 3, 0}, {4, 0, 1, 2}};
  // Every row has a determinant well above the tolerance of 1e-10; the smallest is that of the
  // scaling by 0.01, about 1e-6.
  const std::vector<Case> cases = {
      {"identity", PzGeMatrix3d::kIdentity},
      {"composed", composedMatrix()},
      {"mirror after rotation",
       PzGeMatrix3d::mirroring(PzGePlane({1.0, 2.0, 3.0}, {1.0, -1.0, 2.0})) *
           PzGeMatrix3d::rotation(2.0, {0.0, 1.0, 0.0}, {3.0, 0.0, 0.0})},
      {"small scale", PzGeMatrix3d::scaling(0.01, {5.0, 5.0, 5.0})},
      {"negative non-uniform scale", PzGeMatrix3d::scaling(PzGeScale3d(-1.0, 4.0, 0.25))},
      {"general 4x4", fromRows(general)},
      {"needs row exchange", fromRows(permuted)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzGeMatrix3d inv;
    // An ASSERT, because the checks after it would make no sense without a filled inverse.
    ASSERT_TRUE(c.m.inverse(inv, 1e-10));
    expectNear(c.m * inv, PzGeMatrix3d::kIdentity, 1e-12);
    expectNear(inv * c.m, PzGeMatrix3d::kIdentity, 1e-12);
    // A tolerance of zero: the form that returns the inverse, the form that fills a matrix and the
    // one that inverts in place must give the very same numbers, not just close ones.
    expectNear(c.m.inverse(), inv, 0.0);
    EXPECT_NEAR(inv.det() * c.m.det(), 1.0, 1e-12);
    PzGeMatrix3d inverted = c.m;
    EXPECT_TRUE(inverted.invert());
    expectNear(inverted, inv, 0.0);
  }
}

TEST(GeMatrix3d, InverseOfProductIsReversedProductOfInverses) {
  // Both factors move, turn and change size or orientation, so inverting them in the original
  // order would not undo the product. What was applied last has to be undone first.
  const PzGeMatrix3d a = composedMatrix();
  const PzGeMatrix3d b = PzGeMatrix3d::mirroring(PzGePoint3d(2.0, -1.0, 0.5)) *
                         PzGeMatrix3d::rotation(-0.4, {3.0, 0.0, 1.0}, {0.0, 2.0, 0.0});
  expectNear((a * b).inverse(), b.inverse() * a.inverse());
  const PzGePoint3d p(1.0, 2.0, 3.0);
  expectNear((a * b).inverse() * ((a * b) * p), p);
}

TEST(GeMatrix3d, InverseOfBasicMapsIsTheOppositeMap) {
  struct Case {
    std::string name;
    PzGeMatrix3d m;
    PzGeMatrix3d expected;
  };
  const PzGePoint3d c0(1.0, -2.0, 3.0);
  const PzGeVector3d axis(1.0, 1.0, -1.0);
  const PzGePlane plane({1.0, 2.0, 3.0}, {0.0, 1.0, 1.0});
  // A rotation is undone by the opposite angle and a scaling by 4 by one of 0.25, provided the
  // axis and centre are the same. The mirrors are their own inverses, since mirroring twice gives
  // back the point.
  const std::vector<Case> cases = {
      {"translation", PzGeMatrix3d::translation({1.0, 2.0, 3.0}),
       PzGeMatrix3d::translation({-1.0, -2.0, -3.0})},
      {"rotation", PzGeMatrix3d::rotation(0.8, axis, c0), PzGeMatrix3d::rotation(-0.8, axis, c0)},
      {"scaling", PzGeMatrix3d::scaling(4.0, c0), PzGeMatrix3d::scaling(0.25, c0)},
      {"plane mirror", PzGeMatrix3d::mirroring(plane), PzGeMatrix3d::mirroring(plane)},
      {"point mirror", PzGeMatrix3d::mirroring(c0), PzGeMatrix3d::mirroring(c0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(c.m.inverse(), c.expected);
  }
}

TEST(GeMatrix3d, SingularMatrixHasNoInverse) {
  struct Case {
    std::string name;
    PzGeMatrix3d m;
    double tol;
  };
  PzGeMatrix3d shearFlat = PzGeMatrix3d::kIdentity;
  shearFlat.entry[0][1] = 1.0;
  shearFlat.entry[1][0] = 1.0; // columns x and y coincide
  // The determinant is measured against the tolerance. Scaling by 0.1 gives about 1e-3, singular
  // for a tolerance of 0.01; scaling by 1e-4 gives about 1e-12, singular for 1e-10.
  const std::vector<Case> cases = {
      {"zero scaling", PzGeMatrix3d::scaling(0.0, {1.0, 2.0, 3.0}), 1e-10},
      {"flattened onto a plane", PzGeMatrix3d::scaling(PzGeScale3d(1.0, 1.0, 0.0)), 1e-10},
      {"two equal columns", shearFlat, 1e-10},
      {"determinant within a wide tolerance", PzGeMatrix3d::scaling(0.1), 0.01},
      {"tiny determinant within default tolerance", PzGeMatrix3d::scaling(1e-4), 1e-10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.m.isSingular(c.tol));
    // The output starts with known entries to show that a failed inverse leaves the caller's
    // matrix untouched.
    PzGeMatrix3d out = filledMatrix();
    EXPECT_FALSE(c.m.inverse(out, c.tol));
    EXPECT_EQ(out, filledMatrix());
    // This form has no way to report a failure and answers the identity. A caller that must tell
    // the two apart needs the form returning bool, or isSingular.
    EXPECT_EQ(c.m.inverse(c.tol), PzGeMatrix3d::kIdentity);
    PzGeMatrix3d kept = c.m;
    // In-place inversion reports the failure and keeps the matrix as it was.
    EXPECT_FALSE(kept.invert(c.tol));
    EXPECT_EQ(kept, c.m);
  }
  EXPECT_TRUE(PzGeMatrix3d::scaling(0.0).isSingular());
  // The matrix that was singular above has an inverse once the tolerance, 1e-13, is below its
  // determinant of about 1e-12.
  EXPECT_FALSE(PzGeMatrix3d::scaling(1e-4).isSingular(1e-13));
  PzGeMatrix3d out;
  EXPECT_TRUE(PzGeMatrix3d::scaling(1e-4).inverse(out, 1e-13));
  // The inverse has entries of 1e4, so an error of 1e-8 is as strict, relative to their size, as
  // 1e-12 is for entries near 1.
  expectNear(out, PzGeMatrix3d::scaling(1e4), 1e-8);
}

TEST(GeMatrix3d, ScaleIsLargestAxisImage) {
  struct Case {
    std::string name;
    PzGeMatrix3d m;
    double expected;
  };
  PzGeMatrix3d shear = PzGeMatrix3d::kIdentity;
  // The shear sends the y axis to (1, 1, 0), whose length is sqrt(2), while x and z keep the
  // length 1.
  shear.entry[0][1] = 1.0;
  // The scale is the length of the longest image of a coordinate axis, so it is not negative: -5
  // counts as 5. A translation does not enter, and a rotation applied after the scaling changes no
  // length.
  const std::vector<Case> cases = {
      {"identity", PzGeMatrix3d::kIdentity, 1.0},
      {"translation only", PzGeMatrix3d::translation({100.0, 0.0, 0.0}), 1.0},
      {"negative uniform", PzGeMatrix3d::scaling(-2.0), 2.0},
      {"zero", PzGeMatrix3d::scaling(0.0), 0.0},
      {"non-uniform, largest on y", PzGeMatrix3d::scaling(PzGeScale3d(1.0, 3.0, 2.0)), 3.0},
      {"non-uniform, largest negative", PzGeMatrix3d::scaling(PzGeScale3d(1.0, -5.0, 2.0)), 5.0},
      {"rotated scaling", PzGeMatrix3d::rotation(0.5, {1.0, 1.0, 0.0}) * PzGeMatrix3d::scaling(2.5),
       2.5},
      {"rotated non-uniform",
       PzGeMatrix3d::rotation(1.0, {0.0, 0.0, 1.0}) *
           PzGeMatrix3d::scaling(PzGeScale3d(0.5, 0.25, 4.0)),
       4.0},
      {"mirror", PzGeMatrix3d::mirroring(PzGePlane({0.0, 0.0, 0.0}, {1.0, 2.0, 3.0})), 1.0},
      {"shear", shear, std::sqrt(2.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.m.scale(), c.expected, kEps);
  }
}

TEST(GeMatrix3d, IsUniScaledOrthoNeedsEqualPerpendicularAxes) {
  struct Case {
    std::string name;
    PzGeMatrix3d m;
    bool expected;
  };
  PzGeMatrix3d shear = PzGeMatrix3d::kIdentity;
  // Adds 1e-6 of x to the image of the y axis. The lengths stay nearly the same, but the dot
  // product of the two axes is 1e-6, far over the default tolerance of 1e-10.
  shear.entry[0][1] = 1e-6;
  // The three axis images must be of equal length and at right angles; direction and handedness do
  // not matter, so mirrors and single flipped axes pass. The zero matrix has equal lengths too,
  // but it must be refused.
  const std::vector<Case> cases = {
      {"identity", PzGeMatrix3d::kIdentity, true},
      {"translation", PzGeMatrix3d::translation({1.0, 2.0, 3.0}), true},
      {"rotated uniform scaling",
       PzGeMatrix3d::rotation(0.7, {1.0, 2.0, 3.0}) * PzGeMatrix3d::scaling(3.0, {1.0, 0.0, 0.0}),
       true},
      {"large uniform scaling", PzGeMatrix3d::scaling(1e6), true},
      {"negative uniform scaling", PzGeMatrix3d::scaling(-2.0), true},
      {"mirror", PzGeMatrix3d::mirroring(PzGePlane({1.0, 0.0, 0.0}, {1.0, 1.0, 0.0})), true},
      {"non-uniform", PzGeMatrix3d::scaling(PzGeScale3d(1.0, 1.0, 1.001)), false},
      {"one axis flipped is still uniform", PzGeMatrix3d::scaling(PzGeScale3d(1.0, -1.0, 1.0)),
       true},
      {"slight shear", shear, false},
      {"zero", PzGeMatrix3d::scaling(0.0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.m.isUniScaledOrtho(), c.expected);
  }
}

TEST(GeMatrix3d, SettersMatchFactoriesAndResetAllEntries) {
  struct Case {
    std::string name;
    // The lambdas in the table spell out the reference as their return type. Without it they would
    // return a copy, and the reference that std::function passes on would refer to a temporary
    // that is gone.
    std::function<PzGeMatrix3d&(PzGeMatrix3d&)> set;
    PzGeMatrix3d expected;
  };
  // Serves in turn as translation, rotation axis and plane normal. It is neither a unit vector nor
  // along an axis.
  const PzGeVector3d v(1.0, -2.0, 3.0);
  const PzGePoint3d p(4.0, 5.0, -6.0);
  const PzGePlane plane(p, v);
  const std::vector<Case> cases = {
      {"translation", [&](PzGeMatrix3d& m) -> PzGeMatrix3d& { return m.setToTranslation(v); },
       PzGeMatrix3d::translation(v)},
      {"rotation", [&](PzGeMatrix3d& m) -> PzGeMatrix3d& { return m.setToRotation(0.6, v, p); },
       PzGeMatrix3d::rotation(0.6, v, p)},
      {"rotation with zero axis",
       [&](PzGeMatrix3d& m) -> PzGeMatrix3d& { return m.setToRotation(0.6, {}, p); },
       PzGeMatrix3d::kIdentity},
      {"scaling", [&](PzGeMatrix3d& m) -> PzGeMatrix3d& { return m.setToScaling(-3.0, p); },
       PzGeMatrix3d::scaling(-3.0, p)},
      {"non-uniform scaling",
       [&](PzGeMatrix3d& m) -> PzGeMatrix3d& {
         return m.setToScaling(PzGeScale3d(2.0, 3.0, 4.0), p);
       },
       PzGeMatrix3d::scaling(PzGeScale3d(2.0, 3.0, 4.0), p)},
      {"plane mirror", [&](PzGeMatrix3d& m) -> PzGeMatrix3d& { return m.setToMirroring(plane); },
       PzGeMatrix3d::mirroring(plane)},
      {"point mirror", [&](PzGeMatrix3d& m) -> PzGeMatrix3d& { return m.setToMirroring(p); },
       PzGeMatrix3d::mirroring(p)},
      {"plane to world", [&](PzGeMatrix3d& m) -> PzGeMatrix3d& { return m.setToPlaneToWorld(v); },
       PzGeMatrix3d::planeToWorld(v)},
      {"world to plane", [&](PzGeMatrix3d& m) -> PzGeMatrix3d& { return m.setToWorldToPlane(v); },
       PzGeMatrix3d::worldToPlane(v)},
      {"align coordinate systems",
       [&](PzGeMatrix3d& m) -> PzGeMatrix3d& {
         return m.setToAlignCoordSys(p, {1.0, 0.0, 0.0}, {0.0, 2.0, 0.0}, {0.0, 0.0, 1.0},
                                     PzGePoint3d::kOrigin, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0},
                                     {0.0, 0.0, 1.0});
       },
       PzGeMatrix3d::alignCoordSys(p, {1.0, 0.0, 0.0}, {0.0, 2.0, 0.0}, {0.0, 0.0, 1.0},
                                   PzGePoint3d::kOrigin, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0},
                                   {0.0, 0.0, 1.0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The setters get a matrix full of other numbers, so one that assumes it starts from the
    // identity leaves traces.
    PzGeMatrix3d m = filledMatrix();
    PzGeMatrix3d& result = c.set(m);
    EXPECT_EQ(&result, &m);
    // Exact equality, so a setter and the factory of the same name have to carry out the same
    // arithmetic.
    EXPECT_EQ(m, c.expected);
    // The bottom row of an affine map is 0, 0, 0, 1. It is checked separately so that a fault
    // shared by setter and factory still shows.
    EXPECT_EQ(m.entry[3][0], 0.0);
    EXPECT_EQ(m.entry[3][1], 0.0);
    EXPECT_EQ(m.entry[3][2], 0.0);
    EXPECT_EQ(m.entry[3][3], 1.0);
  }
}

TEST(GeMatrix3d, CoordSystemIsTheColumns) {
  PzGeMatrix3d m = filledMatrix();
  PzGeMatrix3d& result =
      m.setCoordSystem({1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}, {7.0, 8.0, 9.0}, {10.0, 11.0, 12.0});
  EXPECT_EQ(&result, &m);
  // The origin is the first argument but goes into the last column, after the x, y and z axes.
  // Each axis fills a column, not a row.
  const double expected[4][4] = {{4, 7, 10, 1}, {5, 8, 11, 2}, {6, 9, 12, 3}, {0, 0, 0, 1}};
  EXPECT_EQ(m, fromRows(expected));
  PzGePoint3d origin;
  PzGeVector3d x;
  PzGeVector3d y;
  PzGeVector3d z;
  // The parts come back in the order in which setCoordSystem takes them. The origin is the image
  // of the world origin, the vectors are the images of the world axes.
  composedMatrix().getCoordSystem(origin, x, y, z);
  const PzGeMatrix3d c = composedMatrix();
  expectNear(origin, c * PzGePoint3d::kOrigin);
  expectNear(x, c * PzGeVector3d::kXAxis);
  expectNear(y, c * PzGeVector3d::kYAxis);
  expectNear(z, c * PzGeVector3d::kZAxis);
  // Exact, because both read the same last column; building the composed matrix twice gives the
  // same numbers.
  EXPECT_EQ(c.translation(), origin.asVector());
}

TEST(GeMatrix3d, AlignCoordSysMapsOneFrameOntoAnother) {
  const PzGePoint3d fromOrigin(1.0, 2.0, 3.0);
  // The axes of this frame have the lengths 2, sqrt(2) and 0.5 and are not all at right angles.
  // Transposing the frame would not undo it; it has to be inverted.
  const PzGeVector3d fromX(2.0, 0.0, 0.0);
  const PzGeVector3d fromY(1.0, 1.0, 0.0); // not orthogonal to fromX
  const PzGeVector3d fromZ(0.0, 0.0, 0.5);
  const PzGePoint3d toOrigin(10.0, 0.0, 0.0);
  const PzGeVector3d toX(0.0, 1.0, 0.0);
  const PzGeVector3d toY(-1.0, 0.0, 0.0);
  const PzGeVector3d toZ(0.0, 0.0, 3.0);
  const PzGeMatrix3d m =
      PzGeMatrix3d::alignCoordSys(fromOrigin, fromX, fromY, fromZ, toOrigin, toX, toY, toZ);
  struct Case {
    std::string name;
    double a;
    double b;
    double c;
  };
  const std::vector<Case> cases = {
      {"origin", 0.0, 0.0, 0.0}, {"x axis", 1.0, 0.0, 0.0}, {"y axis", 0.0, 1.0, 0.0},
      {"z axis", 0.0, 0.0, 1.0}, {"mixed", 2.0, -3.0, 0.5}, {"negative", -1.5, -0.25, -4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A point with some coordinates in the first frame must land on the point with the same
    // coordinates in the second. For (2, -3, 0.5) that is from (2, -1, 3.25) to (13, 2, 1.5).
    const PzGePoint3d from = fromOrigin + fromX * c.a + fromY * c.b + fromZ * c.c;
    const PzGePoint3d to = toOrigin + toX * c.a + toY * c.b + toZ * c.c;
    expectNear(m * from, to);
  }
  // Axes map as directions, so the two origins must not enter.
  expectNear(m * fromX, toX);
  expectNear(m * fromZ, toZ);

  const PzGeMatrix3d same =
      PzGeMatrix3d::alignCoordSys(fromOrigin, fromX, fromY, fromZ, fromOrigin, fromX, fromY, fromZ);
  expectNear(same, PzGeMatrix3d::kIdentity);
  // The second axis is twice the first, so the source frame is flat and cannot be inverted. The
  // answer is the identity, with no sign of failure.
  const PzGeMatrix3d degenerate =
      PzGeMatrix3d::alignCoordSys(fromOrigin, fromX, fromX * 2.0, fromZ, toOrigin, toX, toY, toZ);
  EXPECT_EQ(degenerate, PzGeMatrix3d::kIdentity);
}

TEST(GeMatrix3d, PlaneToWorldIsOrthonormalAndRightHanded) {
  struct Case {
    std::string name;
    PzGeVector3d normal;
  };
  // The normals need not be unit vectors. The rows with x parts of 0.01 and 0.02 stand on either
  // side of the point where the choice of the x axis changes, and the frame must be sound on both.
  const std::vector<Case> cases = {
      {"plus z", {0.0, 0.0, 1.0}},
      {"minus z", {0.0, 0.0, -2.0}},
      {"x axis", {1.0, 0.0, 0.0}},
      {"y axis", {0.0, -1.0, 0.0}},
      {"diagonal", {1.0, 1.0, 1.0}},
      {"inside the pole region", {0.01, -0.01, 1.0}},
      {"just outside the pole region", {0.02, 0.0, 1.0}},
      {"general", {-3.0, 0.25, -7.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PzGeMatrix3d toWorld = PzGeMatrix3d::planeToWorld(c.normal);
    const PzGeMatrix3d toPlane = PzGeMatrix3d::worldToPlane(c.normal);
    PzGePoint3d origin;
    PzGeVector3d x;
    PzGeVector3d y;
    PzGeVector3d z;
    toWorld.getCoordSystem(origin, x, y, z);
    EXPECT_EQ(origin, PzGePoint3d::kOrigin);
    EXPECT_NEAR(x.length(), 1.0, kEps);
    EXPECT_NEAR(y.length(), 1.0, kEps);
    EXPECT_NEAR(x.dotProduct(y), 0.0, kEps);
    expectNear(z, c.normal.normal());
    // The cross product and the determinant of 1 together exclude a mirrored frame; unit axes at
    // right angles alone would allow one.
    expectNear(x.crossProduct(y), z);
    EXPECT_NEAR(toWorld.det(), 1.0, kEps);
    // The two frame matrices have to undo each other, and worldToPlane has to turn the normal onto
    // z.
    expectNear(toPlane * toWorld, PzGeMatrix3d::kIdentity);
    expectNear(toPlane * c.normal.normal(), PzGeVector3d::kZAxis);
    // Both functions must choose the same x axis, so a change to the choice in one needs the same
    // change in the other.
    expectNear(x, c.normal.perpVector());
  }
}

TEST(GeMatrix3d, PlaneToWorldPicksDocumentedAxes) {
  struct Case {
    std::string name;
    PzGeVector3d normal;
    PzGeVector3d x;
    PzGeVector3d y;
  };
  // One over the length of (0.01, 0, 1), the factor that makes the expected x axis of the pole row
  // a unit vector.
  const double r = 1.0 / std::sqrt(1.0001);
  // Away from the pole, x is the world Z axis crossed with the normal: for the normal (0, 1, 0)
  // that is (-1, 0, 0). At the pole the world Y axis takes its place: crossed with (0, 0, -1) it
  // gives (-1, 0, 0), the flipped x. The y axis is then the normal crossed with x.
  const std::vector<Case> cases = {
      {"plus z is the identity", {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
      {"minus z flips x", {0.0, 0.0, -1.0}, {-1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
      {"x axis", {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
      {"y axis", {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}},
      // Inside the pole region the world Y axis is crossed with the normal.
      {"near the pole", {0.01, 0.0, 1.0}, {r, 0.0, -0.01 * r}, {0.0, 1.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PzGeMatrix3d m = PzGeMatrix3d::planeToWorld(c.normal);
    expectNear(m * PzGeVector3d::kXAxis, c.x);
    expectNear(m * PzGeVector3d::kYAxis, c.y);
  }
  // A zero normal defines no plane, and both directions answer the identity.
  EXPECT_EQ(PzGeMatrix3d::planeToWorld(PzGeVector3d()), PzGeMatrix3d::kIdentity);
  EXPECT_EQ(PzGeMatrix3d::worldToPlane(PzGeVector3d()), PzGeMatrix3d::kIdentity);
}

TEST(GeMatrix3d, PlaneFramesWithPlanesIncludeTheOrigin) {
  const PzGePlane plane({1.0, 2.0, 3.0}, {0.0, 1.0, 1.0});
  const PzGeMatrix3d toWorld = PzGeMatrix3d::planeToWorld(plane);
  const PzGeMatrix3d toPlane = PzGeMatrix3d::worldToPlane(plane);
  // The form taking a plane adds the plane's point as origin, which the form taking only a normal
  // leaves at the world origin.
  expectNear(toWorld * PzGePoint3d::kOrigin, plane.pointOnPlane());
  expectNear(toPlane * plane.pointOnPlane(), PzGePoint3d::kOrigin);
  expectNear(toPlane * toWorld, PzGeMatrix3d::kIdentity);
  // Points with z = 0 in the plane's frame lie on the plane, whatever their x and y.
  const PzGePoint3d inPlane = toWorld * PzGePoint3d(3.0, -4.0, 0.0);
  EXPECT_TRUE(plane.isOn(inPlane));
  const PzGePoint3d off(5.0, 0.0, 1.0);
  // The z coordinate in the plane's frame is the signed distance. Here the step from the plane's
  // point is (4, -2, -2), so both are -4 / sqrt(2), about -2.83.
  EXPECT_NEAR((toPlane * off).z, plane.distanceTo(off), kEps);
}

TEST(GeMatrix3d, IsEqualToUsesPointToleranceForTranslation) {
  struct Case {
    std::string name;
    int row;
    int col;
    double delta;
    PzGeTol tol;
    bool expected;
  };
  // The point tolerance applies to the translation, that is to column 3 in rows 0 to 2; the vector
  // tolerance applies to the linear part and the bottom row. A change of 1e-6 passes under 1e-3 in
  // the translation but fails under 1e-12 in entry (2, 2) and in the corner (3, 3).
  const std::vector<Case> cases = {
      {"linear entry inside", 0, 1, 5e-11, PzGeTol(), true},
      {"linear entry outside", 0, 1, 2e-10, PzGeTol(), false},
      {"translation inside", 1, 3, 5e-11, PzGeTol(), true},
      {"translation outside", 1, 3, 2e-10, PzGeTol(), false},
      {"translation with wide point tolerance", 2, 3, 1e-6, PzGeTol(1e-3, 1e-12), true},
      {"linear entry ignores point tolerance", 2, 2, 1e-6, PzGeTol(1e-3, 1e-12), false},
      {"bottom row uses vector tolerance", 3, 3, 1e-6, PzGeTol(1e-3, 1e-12), false},
  };
  const PzGeMatrix3d base = composedMatrix();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzGeMatrix3d other = base;
    other.entry[c.row][c.col] += c.delta;
    EXPECT_EQ(base.isEqualTo(other, c.tol), c.expected);
    EXPECT_EQ(other.isEqualTo(base, c.tol), c.expected);
    // operator== compares exactly, so even a change that isEqualTo accepts makes the matrices
    // differ.
    EXPECT_FALSE(base == other);
    EXPECT_TRUE(base != other);
  }
  EXPECT_TRUE(base == composedMatrix());
}

TEST(GeMatrix3d, TransposeSwapsRowsAndColumns) {
  // Sixteen different entries, so an entry that is left in place or put in the wrong one shows.
  const double rows[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
  const double cols[4][4] = {{1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}, {4, 8, 12, 16}};
  EXPECT_EQ(fromRows(rows).transpose(), fromRows(cols));
  // Rotates about the origin on purpose. Its columns are unit vectors at right angles, which makes
  // the transpose the inverse. With another centre the translation part would move to the bottom
  // row and this would no longer hold.
  const PzGeMatrix3d r = PzGeMatrix3d::rotation(0.4, {1.0, 2.0, 2.0});
  expectNear(r.transpose(), r.inverse());
}
