// The geometry matchers.
#include "support/geometry_expect.h"

#include "pzdb/entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

// The tolerance holds for each coordinate, not for the distance, and a failing x still lets y and
// z be reported.
void expectNear(const PzGePoint3d& actual, const PzGePoint3d& expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectNear(const PzGePoint2d& actual, const PzGePoint2d& expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

void expectNear(const PzGeVector3d& actual, const PzGeVector3d& expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectNear(const PzGeMatrix3d& actual, const PzGeMatrix3d& expected, double tolerance) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(actual.entry[i][j], expected.entry[i][j], tolerance) << "entry " << i << "," << j;
}

void expectNear(const std::vector<PzGePoint3d>& actual, const std::vector<PzGePoint3d>& expected,
                double tolerance) {
  // ASSERT leaves only this function, before the loop could index past the shorter list; the
  // calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The inner checks know only coordinates, so the trace adds which point failed.
    SCOPED_TRACE("point " + std::to_string(i));
    expectNear(actual[i], expected[i], tolerance);
  }
}

void expectAngleNear(double actual, double expected, double tolerance) {
  // remainder brings the difference into [-π, π], so angles just either side of a full turn
  // compare as close: 3π/2 against -π/2 differs by 2π and gives 0.
  EXPECT_NEAR(std::remainder(actual - expected, 2.0 * std::numbers::pi), 0.0, tolerance)
      << "actual " << actual << ", expected " << expected;
}

std::vector<PzGePoint3d> stretchPointsOf(const PzDbEntity& entity) {
  PzArray<PzGePoint3d> points;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; after a
  // failure the points collected so far are returned.
  EXPECT_EQ(entity.getStretchPoints(points), Pzen::eOk);
  return {points.begin(), points.end()};
}
