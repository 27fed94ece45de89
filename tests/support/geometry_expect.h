// Geometry matchers shared by the tests: points, vectors, matrices and point
// lists compared coordinate by coordinate within a tolerance (1e-12 unless
// a test names another), angles compared modulo 2π, and an entity's stretch
// points as a list to compare.
#pragma once

#include "pzbase/geometry.h"

#include <vector>

class PzDbEntity;

inline constexpr double kGeometryTolerance = 1e-12;

void expectNear(const PzGePoint3d& actual, const PzGePoint3d& expected,
                double tolerance = kGeometryTolerance);
void expectNear(const PzGePoint2d& actual, const PzGePoint2d& expected,
                double tolerance = kGeometryTolerance);
void expectNear(const PzGeVector3d& actual, const PzGeVector3d& expected,
                double tolerance = kGeometryTolerance);
/// Entry by entry.
void expectNear(const PzGeMatrix3d& actual, const PzGeMatrix3d& expected,
                double tolerance = kGeometryTolerance);
/// The same number of points, each near its counterpart.
void expectNear(const std::vector<PzGePoint3d>& actual, const std::vector<PzGePoint3d>& expected,
                double tolerance = kGeometryTolerance);
/// Angles in radians, equal modulo 2π.
void expectAngleNear(double actual, double expected, double tolerance = kGeometryTolerance);

/// The entity's stretch points; getStretchPoints must answer eOk.
std::vector<PzGePoint3d> stretchPointsOf(const PzDbEntity& entity);
