// The tracer's random source, corner angle and plane intersection.
#include <gtest/gtest.h>

#include <cmath>

#include "lib_geom.h"

namespace {

TEST(RandomNext01, FirstDrawFromZero) {
  Int64 state = 0;
  EXPECT_EQ(RandomNext01(state), 1013905223.0 / 4294967296.0);
  EXPECT_EQ(state, 1013905223);
  // 1013905223 * 1664525 + 1013905223 = 1687671605219298, which is 2860961762 modulo 2^32.
  EXPECT_EQ(RandomNext01(state), 2860961762.0 / 4294967296.0);
  EXPECT_EQ(state, 2860961762);
}

TEST(RandomNext01, ANegativeSeedOnlyMattersForTheFirstStep) {
  // -1000000 * 1664525 + 1013905223 = -1663511094777; taken non-negative modulo 2^32: 2936216071.
  Int64 state = -1000000;
  EXPECT_DOUBLE_EQ(RandomNext01(state), 2936216071.0 / 4294967296.0);
  EXPECT_EQ(state, 2936216071);
  RandomNext01(state);
  EXPECT_EQ(state, 3869578146);
}

TEST(RandomNext01, StaysBelowOneAndRepeatsForTheSameSeed) {
  Int64 a = 12345, b = 12345;
  for (int i = 0; i < 1000; ++i) {
    const double x = RandomNext01(a);
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1.0);
    EXPECT_EQ(x, RandomNext01(b));
  }
  // 2325411224 * 1664525 + 1013905223 is 2^32 - 1 modulo 2^32 (found with a modular inverse): the largest
  // draw there is, still below 1.
  Int64 top = 2325411224;
  EXPECT_EQ(RandomNext01(top), 4294967295.0 / 4294967296.0);
  EXPECT_LT(4294967295.0 / 4294967296.0, 1.0);
}

TEST(AngleAtVertexDeg, StraightRunReversalAndRightAngle) {
  EXPECT_EQ(AngleAtVertexDeg(Vector(0, 0, 0), Vector(-1, 0, 0), Vector(1, 0, 0)), 180.0);
  EXPECT_EQ(AngleAtVertexDeg(Vector(2, 0, 0), Vector(0, 0, 0), Vector(1, 0, 0)), 0.0);
  EXPECT_NEAR(AngleAtVertexDeg(Vector(0, 0, 0), Vector(3, 0, 0), Vector(0, 0, 5)), 90.0, 1e-12);
  EXPECT_NEAR(AngleAtVertexDeg(Vector(1, 1, 1), Vector(2, 1, 1), Vector(2, 2, 1)), 45.0, 1e-12);
}

TEST(AngleAtVertexDeg, ACornerOnItsNeighbourIsNotANumber) {
  EXPECT_TRUE(std::isnan(AngleAtVertexDeg(Vector(1, 2, 3), Vector(1, 2, 3), Vector(4, 5, 6))));
  EXPECT_TRUE(std::isnan(AngleAtVertexDeg(Vector(1, 2, 3), Vector(4, 5, 6), Vector(1, 2, 3))));
}

// Both planes hold the point, and the direction is their normals' cross product.
void ExpectOnBothPlanes(const Vector& pa, const Vector& na, const Vector& pb, const Vector& nb) {
  Vector point(99, 99, 99), direction(99, 99, 99);
  ASSERT_TRUE(PlanePlaneIntersection(pa, na, pb, nb, point, direction, 0.0001));
  EXPECT_NEAR(Dot(na, point - pa), 0.0, 1e-9);
  EXPECT_NEAR(Dot(nb, point - pb), 0.0, 1e-9);
  EXPECT_EQ(direction, Cross(na, nb));
}

TEST(PlanePlaneIntersection, TwoPlanesThroughTheOrigin) {
  Vector point(9, 9, 9), direction;
  ASSERT_TRUE(PlanePlaneIntersection(Vector(), Vector(0, 0, 1), Vector(), Vector(0, 1, 0), point, direction, 0.0001));
  EXPECT_EQ(direction, Vector(-1, 0, 0));
  EXPECT_EQ(point, Vector(0, 0, 0));
}

TEST(PlanePlaneIntersection, ThePointHasZeroInTheDominantAxis) {
  // z = 2 and y = 3 meet along the X axis at (0, 3, 2).
  Vector point, direction;
  ASSERT_TRUE(
      PlanePlaneIntersection(Vector(0, 0, 2), Vector(0, 0, 1), Vector(0, 3, 0), Vector(0, 1, 0), point, direction, 0.0001));
  EXPECT_EQ(point, Vector(0, 3, 2));
  // x = 1 and z = -4: direction (0, -1, 0) or its opposite, so y is dominant.
  ASSERT_TRUE(
      PlanePlaneIntersection(Vector(1, 0, 0), Vector(1, 0, 0), Vector(0, 0, -4), Vector(0, 0, 1), point, direction, 0.0001));
  EXPECT_EQ(point, Vector(1, 0, -4));
  // |Dx| = |Dy| > |Dz|: the tie goes to y.
  ASSERT_TRUE(
      PlanePlaneIntersection(Vector(0, 0, 5), Vector(0, 0, 1), Vector(2, 0, 0), Vector(-1, 1, 0), point, direction, 0.0001));
  EXPECT_EQ(point.y, 0.0);
  ExpectOnBothPlanes(Vector(1, 2, 3), Vector(0.3, -0.5, 0.8), Vector(-4, 0, 1), Vector(1, 1, 0.2));
  ExpectOnBothPlanes(Vector(0, 7, 0), Vector(0, 1, 0), Vector(3, 3, 3), Vector(0.6, 0, 0.8));
}

TEST(PlanePlaneIntersection, ParallelPlanesLeaveTheOutputsAlone) {
  Vector point(1, 2, 3), direction(4, 5, 6);
  EXPECT_FALSE(PlanePlaneIntersection(Vector(), Vector(0, 0, 1), Vector(0, 0, 5), Vector(0, 0, -2), point, direction,
                                      0.0001));
  // Nearly parallel: |D| sums to 0.00005, under the tolerance.
  EXPECT_FALSE(PlanePlaneIntersection(Vector(), Vector(0, 0, 1), Vector(), Vector(0, 0.00005, 1), point, direction,
                                      0.0001));
  EXPECT_EQ(point, Vector(1, 2, 3));
  EXPECT_EQ(direction, Vector(4, 5, 6));
}

}  // namespace
