// Intersections of 2D segments, 3D lines, segments and rays, and of lines, segments and rays with planes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom_test_support.h"
#include "lib_geom_intersect.h"

namespace {

TEST(SegmentsIntersect2D, Table) {
  struct Case {
    const char* what;
    Vector2d P1, P2, Q1, Q2;
    Bool expected;
  } cases[] = {
      {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
      {"touching end to end", {0, 0}, {1, 0}, {1, 0}, {1, 1}, true},
      {"P1 on Q's inside", {1, 0}, {1, 1}, {0, 0}, {2, 0}, true},
      {"P1 on Q's inside, other orientation", {1, 0}, {1, 1}, {2, 0}, {0, 0}, true},
      {"end on the other's inside", {0, 0}, {2, 0}, {1, 0}, {1, 1}, true},
      {"end on the other's inside, reversed", {1, 1}, {1, 0}, {2, 0}, {0, 0}, true},
      {"collinear and overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false},
      {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false},
      {"lines meet beyond an end", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false},
      {"lines meet beyond P2 and before Q1", {0, 0}, {1, 1}, {3, 0}, {2, -2}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(SegmentsIntersect2D(c.P1, c.P2, c.Q1, c.Q2), c.expected) << c.what;
}

TEST(SegmentIntersection2D, ToleranceBeyondTheEndsAndParallels) {
  Vector2d X(9, 9);
  // The lines meet at x = 1.005, 0.005 of P1-P2's length beyond P2.
  EXPECT_TRUE(SegmentIntersection2D({0, 0}, {1, 0}, {1.005, -1}, {1.005, 1}, X, 0.01));
  EXPECT_TRUE(Vector2dNear(X, Vector2d(1.005, 0), 1e-15));
  X = Vector2d(9, 9);
  EXPECT_FALSE(SegmentIntersection2D({0, 0}, {1, 0}, {1.005, -1}, {1.005, 1}, X, 0.001));
  EXPECT_EQ(X, Vector2d(0, 0));
  X = Vector2d(9, 9);
  EXPECT_FALSE(SegmentIntersection2D({0, 0}, {1, 0}, {0, 1}, {1, 1}, X, 0.5));
  EXPECT_EQ(X, Vector2d(0, 0));
  // Q's parameter is bounded the same way: here the meeting point lies 0.25 before Q1 on a Q of length 2.
  EXPECT_FALSE(SegmentIntersection2D({0, 0}, {2, 0}, {1, 0.5}, {1, 2.5}, X, 0.2));
  EXPECT_TRUE(SegmentIntersection2D({0, 0}, {2, 0}, {1, 0.5}, {1, 2.5}, X, 0.25));
  EXPECT_TRUE(Vector2dNear(X, Vector2d(1, 0), 1e-15));
}

// Against the orientation test: proper crossings are found by both routines, at a point on both segments.
TEST(SegmentIntersection2D, PropertyAgainstOrientations) {
  TestRandom rnd(51);
  int crossings = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const Vector2d P1 = rnd.InSquare(5), P2 = rnd.InSquare(5), Q1 = rnd.InSquare(5), Q2 = rnd.InSquare(5);
    const Float o1 = Cross(P2 - P1, Q1 - P1), o2 = Cross(P2 - P1, Q2 - P1);
    const Float o3 = Cross(Q2 - Q1, P1 - Q1), o4 = Cross(Q2 - Q1, P2 - Q1);
    if (std::fabs(o1) < 1e-6 || std::fabs(o2) < 1e-6 || std::fabs(o3) < 1e-6 || std::fabs(o4) < 1e-6) continue;
    const bool expected = (o1 > 0) != (o2 > 0) && (o3 > 0) != (o4 > 0);
    crossings += expected;
    EXPECT_EQ(SegmentsIntersect2D(P1, P2, Q1, Q2), expected) << trial;
    Vector2d X;
    EXPECT_EQ(SegmentIntersection2D(P1, P2, Q1, Q2, X, 0.0), expected) << trial;
    if (expected) {
      EXPECT_NEAR(Cross(P2 - P1, X - P1) / (P2 - P1).GetLength(), 0.0, 1e-9);
      EXPECT_NEAR(Cross(Q2 - Q1, X - Q1) / (Q2 - Q1).GetLength(), 0.0, 1e-9);
    }
  }
  EXPECT_GT(crossings, 300);
}

TEST(ClosestPointsOfLines, SkewAndParallelLines) {
  Bool parallel = true;
  Float s = 9, t = 9;
  EXPECT_TRUE(VectorNear(ClosestPointsOfLines({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, parallel, s, t, 1e-9),
                         Vector(0, 0, -1), 0.0));
  EXPECT_FALSE(parallel);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(t, 0.0);
  // Skew lines away from their base points: the closest points are (3, 0, 0) on the first line (s = 1) and
  // (3, 0, 5) on the second (t = -4/3).
  const Vector r = ClosestPointsOfLines({1, 0, 0}, {2, 0, 0}, {3, 4, 5}, {0, 3, 0}, parallel, s, t, 1e-9);
  EXPECT_TRUE(VectorNear(r, Vector(0, 0, -5), 1e-15));
  EXPECT_DOUBLE_EQ(s, 1.0);
  EXPECT_DOUBLE_EQ(t, -4.0 / 3.0);
  EXPECT_TRUE(VectorNear(ClosestPointsOfLines({1, 2, 3}, {1, 0, 0}, {0, 5, 3}, {-2, 0, 0}, parallel, s, t, 1e-9),
                         Vector(1, -3, 0), 0.0));
  EXPECT_TRUE(parallel);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(t, 0.0);
  // The parallel bound compares det = |d1|^2 |d2|^2 - (d1.d2)^2 with eps: here det = 1.
  ClosestPointsOfLines({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, parallel, s, t, 1.0);
  EXPECT_FALSE(parallel);
  ClosestPointsOfLines({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, parallel, s, t, 1.0000001);
  EXPECT_TRUE(parallel);
}

// The answer joins the two closest points: it is the difference of the points at s and t, and it is
// perpendicular to both directions.
TEST(ClosestPointsOfLines, PropertyPerpendicularJoin) {
  TestRandom rnd(53);
  int checked = 0;
  for (int trial = 0; trial < 500; ++trial) {
    const Vector P = rnd.InBox(10), Q = rnd.InBox(10), d1 = rnd.InBox(3), d2 = rnd.InBox(3);
    if (Cross(d1, d2).GetLength() < 0.1) continue;
    ++checked;
    Bool parallel = true;
    Float s = 0, t = 0;
    const Vector r = ClosestPointsOfLines(P, d1, Q, d2, parallel, s, t, 1e-12);
    ASSERT_FALSE(parallel);
    EXPECT_TRUE(VectorNear(r, (P + d1 * s) - (Q + d2 * t), 1e-9)) << trial;
    EXPECT_NEAR(Dot(r, d1), 0.0, 1e-9) << trial;
    EXPECT_NEAR(Dot(r, d2), 0.0, 1e-9) << trial;
  }
  EXPECT_GT(checked, 400);
}

TEST(LineLineIntersection3D, Table) {
  Vector X(9, 9, 9);
  EXPECT_TRUE(LineLineIntersection3D({-2, 1, 0}, {1, 0, 0}, {3, -5, 0}, {0, 2, 0}, X, 1e-9));
  EXPECT_TRUE(VectorNear(X, Vector(3, 1, 0), 1e-15));
  X = Vector(9, 9, 9);
  EXPECT_FALSE(LineLineIntersection3D({0, 0, 0}, {1, 0, 0}, {0, 0, 0.5}, {0, 1, 0}, X, 0.1));  // 0.5 apart
  // The gap is compared strictly: 0.5 apart fails at eps 0.5 and passes just above, with X on the first line.
  EXPECT_FALSE(LineLineIntersection3D({0, 0, 0}, {1, 0, 0}, {0, 0, 0.5}, {0, 1, 0}, X, 0.5));
  EXPECT_EQ(X, Vector(9, 9, 9));
  EXPECT_TRUE(LineLineIntersection3D({0, 0, 0}, {1, 0, 0}, {0, 0, 0.5}, {0, 1, 0}, X, 0.5000001));
  EXPECT_EQ(X, Vector(0, 0, 0));
  X = Vector(9, 9, 9);
  EXPECT_FALSE(LineLineIntersection3D({0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {-3, 0, 0}, X, 1e-9));  // coinciding
  EXPECT_FALSE(LineLineIntersection3D({0, 0, 0}, {1, 0, 0}, {5, 1, 0}, {3, 0, 0}, X, 1e-9));   // parallel
  EXPECT_EQ(X, Vector(9, 9, 9));
}

TEST(LineSegmentRayCombinations, Table) {
  const Float eps = 1e-6;
  Vector X(9, 9, 9);
  // Segment A-B along x from 0 to 2, crossed at x = 1 by lines and rays along y.
  const Vector A(0, 0, 0), B(2, 0, 0);
  EXPECT_TRUE(LineSegmentIntersection3D({1, 5, 0}, {0, 1, 0}, A, B, X, eps));
  EXPECT_TRUE(VectorNear(X, Vector(1, 0, 0), 1e-12));
  X = Vector(9, 9, 9);
  EXPECT_FALSE(LineSegmentIntersection3D({3, 5, 0}, {0, 1, 0}, A, B, X, eps));
  EXPECT_EQ(X, Vector(9, 9, 9));
  // The 10 eps of the segment tests lie across the segment only: a hair beyond B fails whatever eps is.
  EXPECT_FALSE(LineSegmentIntersection3D({2 + 1e-9, 5, 0}, {0, 1, 0}, A, B, X, 0.01));
  EXPECT_FALSE(SegmentSegmentIntersect(A, B, {2 + 1e-9, -1, 0}, {2 + 1e-9, 1, 0}, X, 0.01));
  EXPECT_TRUE(SegmentSegmentIntersect(A, B, {2, -1, 0}, {2, 1, 0}, X, 0.01));
  EXPECT_TRUE(VectorNear(X, Vector(2, 0, 0), 1e-12));
  EXPECT_TRUE(SegmentSegmentIntersect(A, B, {1, -1, 0}, {1, 3, 0}, X, eps));
  EXPECT_TRUE(VectorNear(X, Vector(1, 0, 0), 1e-12));
  EXPECT_FALSE(SegmentSegmentIntersect(A, B, {1, 0.5, 0}, {1, 3, 0}, X, eps));
  // Across a segment the cross product, not the distance, is held against 10 eps: a line passing 0.5 eps from
  // a segment of length 1000 meets its carrying line (gap below eps) but misses it (cross product 5e-4).
  EXPECT_FALSE(LineSegmentIntersection3D({500, 5e-7, 5}, {0, 0, 1}, {0, 0, 0}, {1000, 0, 0}, X, eps));
  EXPECT_TRUE(LineSegmentIntersection3D({0.5, 5e-7, 5}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, X, eps));

  // Rays: a ray along y from (1, -1) meets the segment, one from (1, 1) does not.
  EXPECT_TRUE(RaySegmentIntersect({1, -1, 0}, {0, 1, 0}, A, B, X, eps));
  EXPECT_TRUE(VectorNear(X, Vector(1, 0, 0), 1e-12));
  EXPECT_FALSE(RaySegmentIntersect({1, 1, 0}, {0, 1, 0}, A, B, X, eps));
  EXPECT_TRUE(LineRayIntersect({-4, 0, 0}, {1, 0, 0}, {1, -1, 0}, {0, 1, 0}, X, eps));
  EXPECT_FALSE(LineRayIntersect({-4, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, X, eps));

  // Two rays meeting at (0, 0, 0); not when the meeting point is either ray's origin.
  EXPECT_TRUE(RayRayIntersect({-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, X, eps));
  EXPECT_TRUE(VectorNear(X, Vector(0, 0, 0), 1e-12));
  EXPECT_FALSE(RayRayIntersect({-1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, X, eps));
  EXPECT_FALSE(RayRayIntersect({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, X, eps));
  // A direction of length 2 differs from the unit direction by 1 in x: only an eps of 1 lets it pass.
  EXPECT_FALSE(RayRayIntersect({-1, 0, 0}, {2, 0, 0}, {0, -1, 0}, {0, 1, 0}, X, 0.5));
  EXPECT_TRUE(RayRayIntersect({-1, 0, 0}, {2, 0, 0}, {0, -1, 0}, {0, 1, 0}, X, 1.0));
}

// Lines through a known meeting point, with the segment and ray around it placed so that the point lies
// inside or outside them by construction.
TEST(LineSegmentRayCombinations, PropertyAgainstConstruction) {
  TestRandom rnd(57);
  const Float eps = 1e-6;
  int checked = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    const Vector X0 = rnd.InBox(10);
    const Vector d1 = rnd.UnitVector(), d2 = rnd.UnitVector();
    if (Cross(d1, d2).GetLength() < 0.2) continue;
    // Segment 1 around X0 at the fraction la of its length, segment 2 at lb.
    const Float la = rnd.Uniform(-0.5, 1.5), lb = rnd.Uniform(-0.5, 1.5);
    const Float ma = rnd.Uniform(-2, 2), mb = rnd.Uniform(-2, 2);
    if (std::fabs(la) < 0.01 || std::fabs(la - 1) < 0.01 || std::fabs(lb) < 0.01 || std::fabs(lb - 1) < 0.01 ||
        std::fabs(ma) < 0.05 || std::fabs(mb) < 0.05)
      continue;
    ++checked;
    const Float lenA = rnd.Uniform(1, 5), lenB = rnd.Uniform(1, 5);
    const Vector A1 = X0 - d1 * (la * lenA), B1 = A1 + d1 * lenA;
    const Vector A2 = X0 - d2 * (lb * lenB), B2 = A2 + d2 * lenB;
    const bool onA = la >= 0 && la <= 1, onB = lb >= 0 && lb <= 1;
    // Rays whose origins lie ma and mb behind X0 (negative: X0 lies behind the ray).
    const Vector O1 = X0 - d1 * ma, O2 = X0 - d2 * mb;
    const bool aheadA = ma > 0, aheadB = mb > 0;
    const Vector P = X0 + d1 * rnd.Uniform(-5, 5);  // another point of line 1

    Vector X;
    EXPECT_TRUE(LineLineIntersection3D(P, d1 * 2.0, A2, d2, X, eps)) << trial;
    EXPECT_TRUE(VectorNear(X, X0, 1e-9)) << trial;
    X = Vector(1e9, 0, 0);
    const bool ls = LineSegmentIntersection3D(P, d1, A2, B2, X, eps);
    EXPECT_EQ(ls, onB) << trial;
    if (ls) {
      EXPECT_TRUE(VectorNear(X, X0, 1e-9)) << trial;
    }
    X = Vector(1e9, 0, 0);
    const bool ss = SegmentSegmentIntersect(A1, B1, A2, B2, X, eps);
    EXPECT_EQ(ss, onA && onB) << trial;
    if (ss) {
      EXPECT_TRUE(VectorNear(X, X0, 1e-9)) << trial;
    }
    X = Vector(1e9, 0, 0);
    const bool rr = RayRayIntersect(O1, d1, O2, d2, X, eps);
    EXPECT_EQ(rr, aheadA && aheadB) << trial;
    if (rr) {
      EXPECT_TRUE(VectorNear(X, X0, 1e-9)) << trial;
    }
    const bool lr = LineRayIntersect(P, d1, O2, d2, X, eps);
    EXPECT_EQ(lr, aheadB) << trial;
    const bool rs = RaySegmentIntersect(O1, d1, A2, B2, X, eps);
    EXPECT_EQ(rs, aheadA && onB) << trial;
    // Moved apart along the common perpendicular by 10 eps, the lines no longer meet.
    const Vector apart = Cross(d1, d2).GetNormalized() * (10 * eps);
    EXPECT_FALSE(LineLineIntersection3D(P, d1, A2 + apart, d2, X, eps)) << trial;
  }
  EXPECT_GT(checked, 500);
}

TEST(LinePlane, Table) {
  const Vector Q(0, 0, 2), n(0, 0, 1);
  Vector X(9, 9, 9);
  Float t = 9;
  Bool inPlane = true;
  EXPECT_TRUE(LinePlaneIntersection({1, 1, 0}, {0, 0, 4}, Q, n, X, 1e-9));
  EXPECT_EQ(X, Vector(1, 1, 2));
  // |d.n| is compared with eps: equal fails.
  X = Vector(9, 9, 9);
  EXPECT_FALSE(LinePlaneIntersection({1, 1, 0}, {0, 0, 0.5}, Q, n, X, 0.5));
  EXPECT_EQ(X, Vector(9, 9, 9));
  EXPECT_TRUE(LinePlaneIntersection({1, 1, 0}, {0, 0, 0.5}, Q, n, X, 0.4999));
  // The direction is the difference of the points P + d and P: far from the origin a small step is lost.
  EXPECT_FALSE(LinePlaneIntersection({1e16, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, X, 1e-9));

  EXPECT_TRUE(LinePlaneIntersectParam({0, 0, 5}, {0, 0, 1}, Q, n, X, t, inPlane, 1e-9));  // behind P
  EXPECT_EQ(X, Vector(0, 0, 2));
  EXPECT_EQ(t, -3.0);
  EXPECT_FALSE(inPlane);
  t = 9;
  X = Vector(9, 9, 9);
  EXPECT_FALSE(LinePlaneIntersectParam({3, 0, 2}, {1, 1, 0}, Q, n, X, t, inPlane, 1e-9));  // in the plane
  EXPECT_TRUE(inPlane);
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(X, Vector(9, 9, 9));
  inPlane = true;
  t = 9;
  EXPECT_FALSE(LinePlaneIntersectParam({3, 0, 2.5}, {1, 1, 0}, Q, n, X, t, inPlane, 1e-9));  // beside it
  EXPECT_FALSE(inPlane);
  inPlane = true;
  EXPECT_FALSE(LinePlaneIntersectParam({3, 0, 2 + 1e-12}, {1, 1, 0}, Q, n, X, t, inPlane, 1e-9));  // in it: exactly
  EXPECT_FALSE(inPlane);
  EXPECT_EQ(t, 0.0);

  // A segment that ends before the plane and a ray that points away still write the plane point.
  X = Vector(9, 9, 9);
  EXPECT_FALSE(SegmentPlaneIntersect({0, 0, 0}, {0, 0, 1}, Q, n, X, 1e-9));
  EXPECT_EQ(X, Vector(0, 0, 2));
  EXPECT_TRUE(SegmentPlaneIntersect({0, 0, 0}, {0, 0, 2}, Q, n, X, 1e-9));  // the end on the plane counts
  EXPECT_TRUE(SegmentPlaneIntersect({0, 0, 2}, {0, 0, 7}, Q, n, X, 1e-9));  // so does the start
  X = Vector(9, 9, 9);
  EXPECT_FALSE(RayPlaneIntersectForward({0, 0, 3}, {0, 0, 1}, Q, n, X, 1e-9));
  EXPECT_EQ(X, Vector(0, 0, 2));
  EXPECT_TRUE(RayPlaneIntersectForward({0, 0, 3}, {0, 0, -1}, Q, n, X, 1e-9));
  EXPECT_TRUE(RayPlaneIntersectForward({0, 0, 2}, {0, 1, 1}, Q, n, X, 1e-9));  // t = 0
}

// A line through a known point of a random plane: the plane routines find that point and its parameter.
TEST(LinePlane, PropertyAgainstConstruction) {
  TestRandom rnd(59);
  int checked = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    const Vector P = rnd.InBox(10), d = rnd.InBox(3);
    const Vector n = rnd.UnitVector() * rnd.Uniform(0.5, 3);
    if (std::fabs(Dot(d, n)) < 0.1) continue;
    const Float t0 = rnd.Uniform(-3, 3);
    if (std::fabs(t0) < 1e-3 || std::fabs(t0 - 1) < 1e-3) continue;
    ++checked;
    const Vector X0 = P + d * t0;
    Vector u, v;
    rnd.Basis(n.GetNormalized(), u, v);
    const Vector Q = X0 + u * rnd.Uniform(-5, 5) + v * rnd.Uniform(-5, 5);
    Vector X;
    Float t = 0;
    Bool inPlane = true;
    ASSERT_TRUE(LinePlaneIntersection(P, d, Q, n, X, 1e-9));
    EXPECT_TRUE(VectorNear(X, X0, 1e-9)) << trial;
    ASSERT_TRUE(LinePlaneIntersectParam(P, d, Q, n, X, t, inPlane, 1e-9));
    EXPECT_NEAR(t, t0, 1e-9) << trial;
    EXPECT_FALSE(inPlane);
    EXPECT_EQ(SegmentPlaneIntersect(P, P + d, Q, n, X, 1e-9), t0 >= 0 && t0 <= 1) << trial;
    EXPECT_TRUE(VectorNear(X, X0, 1e-9)) << trial;
    EXPECT_EQ(RayPlaneIntersectForward(P, d, Q, n, X, 1e-9), t0 >= 0) << trial;
  }
  EXPECT_GT(checked, 600);
}

}  // namespace
