// Lines, rays and segments against triangles and quads; triangle edges against triangles. The property tests
// compare with the host ray collider, an independent ray-triangle intersection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geom_test_support.h"
#include "lib_geom_triquad.h"

namespace {

const Vector T0(0, 0, 0), T1(4, 0, 0), T2(0, 4, 0);

TEST(LineRayTriangle, InFrontBehindAndParallel) {
  Vector X(9, 9, 9);
  Vector2d uv(9, 9);
  // Down through (1, 2): the weight of T2 is 0.5, that of T1 0.25.
  EXPECT_TRUE(RayTriangleIntersect({1, 2, 5}, {0, 0, -2}, T0, T1, T2, X, &uv, 1e-9));
  EXPECT_EQ(X, Vector(1, 2, 0));
  EXPECT_TRUE(Vector2dNear(uv, Vector2d(0.5, 0.25), 1e-15));
  // The same line from below meets the triangle behind P: the line finds it, the ray does not.
  X = Vector(9, 9, 9);
  EXPECT_TRUE(LineTriangleIntersect({1, 2, -5}, {0, 0, -1}, T0, T1, T2, X, nullptr, 1e-9));
  EXPECT_EQ(X, Vector(1, 2, 0));
  X = Vector(9, 9, 9);
  EXPECT_FALSE(RayTriangleIntersect({1, 2, -5}, {0, 0, -1}, T0, T1, T2, X, nullptr, 1e-9));
  EXPECT_EQ(X, Vector(1, 2, 0));  // the plane point is written before the direction test
  // Parallel to the plane: no plane point, nothing written.
  X = Vector(9, 9, 9);
  EXPECT_FALSE(LineTriangleIntersect({1, 1, 1}, {1, 1, 0}, T0, T1, T2, X, nullptr, 1e-9));
  EXPECT_FALSE(RayTriangleIntersect({1, 1, 1}, {1, 1, 0}, T0, T1, T2, X, nullptr, 1e-9));
  EXPECT_EQ(X, Vector(9, 9, 9));
  // A miss writes the plane point and the weights.
  uv = Vector2d(9, 9);
  EXPECT_FALSE(LineTriangleIntersect({3, 3, 1}, {0, 0, 1}, T0, T1, T2, X, &uv, 1e-9));
  EXPECT_EQ(X, Vector(3, 3, 0));
  EXPECT_TRUE(Vector2dNear(uv, Vector2d(0.75, 0.75), 1e-15));
  // A ray that starts on the triangle meets it at t = 0.
  EXPECT_TRUE(RayTriangleIntersect({1, 1, 0}, {0, 0, 1}, T0, T1, T2, X, nullptr, 1e-9));
  EXPECT_EQ(X, Vector(1, 1, 0));
  EXPECT_TRUE(RayQuadIntersect({1, 1, 0}, {0, 0, 1}, T0, T1, T2, T2, X, 1e-9));
  // Edges and corners count.
  EXPECT_TRUE(LineTriangleIntersect({2, 2, 1}, {0, 0, 1}, T0, T1, T2, X, nullptr, 1e-9));
  EXPECT_TRUE(LineTriangleIntersect({0, 0, 1}, {0, 0, 1}, T0, T1, T2, X, nullptr, 1e-9));
}

TEST(LineRayTriangle, NearlyCollinearCornersAreRejectedBySquaredDistance) {
  // The third corner lies 0.009 from the line of the first two: 8.1e-5 <= 1e-4, so every routine rejects it,
  // although the ray plainly passes through the thin triangle.
  const Vector A(0, 0, 0), B(1, 0, 0), C(0.5, 0.009, 0);
  const Vector P(0.5, 0.003, 1), d(0, 0, -1);
  Vector X;
  EXPECT_FALSE(LineTriangleIntersect(P, d, A, B, C, X, nullptr, 1e-4));
  EXPECT_FALSE(RayTriangleIntersect(P, d, A, B, C, X, nullptr, 1e-4));
  EXPECT_FALSE(LineQuadIntersect(P, d, A, B, C, C, X, 1e-4));
  EXPECT_FALSE(SegmentTriangleIntersectProjected(P, P + d * 2, A, B, C, X, nullptr, 1e-4));
  // At 0.011 (1.21e-4 > 1e-4) the triangle counts.
  const Vector C2(0.5, 0.011, 0);
  EXPECT_TRUE(RayTriangleIntersect(P, d, A, B, C2, X, nullptr, 1e-4));
  EXPECT_TRUE(SegmentTriangleIntersectProjected(P, P + d * 2, A, B, C2, X, nullptr, 1e-4));
}

TEST(LineRayQuad, SecondTriangleAndItsPlanePoint) {
  // A bent quad: (Q0, Q1, Q2) lies in z = 0, (Q0, Q2, Q3) in the plane x - y + z = 0.
  const Vector Q0(0, 0, 0), Q1(1, 0, 0), Q2(1, 1, 0), Q3(0, 1, 1);
  Vector X;
  EXPECT_TRUE(LineQuadIntersect({0.8, 0.2, 5}, {0, 0, 1}, Q0, Q1, Q2, Q3, X, 1e-9));
  EXPECT_TRUE(VectorNear(X, Vector(0.8, 0.2, 0), 1e-15));
  EXPECT_TRUE(LineQuadIntersect({0.2, 0.8, 5}, {0, 0, 1}, Q0, Q1, Q2, Q3, X, 1e-9));
  EXPECT_TRUE(VectorNear(X, Vector(0.2, 0.8, 0.6), 1e-12));
  // A line through both triangles: the first one's point is answered.
  EXPECT_TRUE(LineQuadIntersect({0.8, 0.2, 0}, {-0.6, 0.6, 0.6}, Q0, Q1, Q2, Q3, X, 1e-9));
  EXPECT_TRUE(VectorNear(X, Vector(0.8, 0.2, 0), 1e-15));
  // After two misses X holds the second triangle's plane point.
  EXPECT_FALSE(LineQuadIntersect({5, 2, 5}, {0, 0, 1}, Q0, Q1, Q2, Q3, X, 1e-9));
  EXPECT_TRUE(VectorNear(X, Vector(5, 2, -3), 1e-12));
  EXPECT_TRUE(RayQuadIntersect({0.2, 0.8, 5}, {0, 0, -1}, Q0, Q1, Q2, Q3, X, 1e-9));
  EXPECT_FALSE(RayQuadIntersect({0.2, 0.8, 5}, {0, 0, 1}, Q0, Q1, Q2, Q3, X, 1e-9));
}

TEST(SegmentTriangleIntersectProjected, EndsWeightsAndZeroLength) {
  Vector X(9, 9, 9), bary(9, 9, 9);
  EXPECT_TRUE(SegmentTriangleIntersectProjected({1, 2, 3}, {1, 2, -1}, T0, T1, T2, X, &bary, 1e-9));
  EXPECT_TRUE(VectorNear(X, Vector(1, 2, 0), 1e-15));
  EXPECT_TRUE(VectorNear(bary, Vector(0.25, 0.25, 0.5), 1e-15));
  // Both faces count: the reversed segment finds the same point.
  EXPECT_TRUE(SegmentTriangleIntersectProjected({1, 2, -1}, {1, 2, 3}, T0, T1, T2, X, &bary, 1e-9));
  EXPECT_TRUE(VectorNear(bary, Vector(0.25, 0.25, 0.5), 1e-15));
  // Ending 0.001 before the triangle: false whatever eps is, and nothing is written.
  X = Vector(9, 9, 9);
  EXPECT_FALSE(SegmentTriangleIntersectProjected({1, 2, 1}, {1, 2, 0.001}, T0, T1, T2, X, nullptr, 0.5));
  EXPECT_EQ(X, Vector(9, 9, 9));
  // Ending on the triangle counts (t = 1).
  EXPECT_TRUE(SegmentTriangleIntersectProjected({1, 2, 1}, {1, 2, 0}, T0, T1, T2, X, nullptr, 1e-9));
  // Zero length: false, nothing written.
  X = Vector(9, 9, 9);
  bary = Vector(9, 9, 9);
  EXPECT_FALSE(SegmentTriangleIntersectProjected({1, 2, 0}, {1, 2, 0}, T0, T1, T2, X, &bary, 0.5));
  EXPECT_EQ(X, Vector(9, 9, 9));
  EXPECT_EQ(bary, Vector(9, 9, 9));
  // Just outside an edge the sign test rejects the point before the weights are held against eps.
  EXPECT_FALSE(SegmentTriangleIntersectProjected({-0.001, 2, 1}, {-0.001, 2, -1}, T0, T1, T2, X, nullptr, 0.01));
  // Exactly on an edge all three signs agree (one is 0).
  EXPECT_TRUE(SegmentTriangleIntersectProjected({0, 2, 1}, {0, 2, -1}, T0, T1, T2, X, &bary, 0.0));
  EXPECT_TRUE(VectorNear(bary, Vector(0.5, 0, 0.5), 1e-15));
}

TEST(ProjectedTriangleBarycentric, InPlaneDirectionAndBadAxes) {
  // O in the plane z = 0 with direction (1, 0.5, 0): the sheared triangle collapses, det is 0.
  const Vector O(0.2, 0.2, 0);
  Vector bary(9, 9, 9);
  Float t = 9;
  EXPECT_FALSE(ProjectedTriangleBarycentric(O, T0, T1, T2, Vector(0.5, 0, 1), {1, 2, 0}, bary, t));
  EXPECT_EQ(bary, Vector(9, 9, 9));
  EXPECT_FALSE(ProjectedTriangleBarycentric(O, T0, T1, T2, Vector(0, 0, 1), {0, 1, 3}, bary, t));
  EXPECT_FALSE(ProjectedTriangleBarycentric(O, T0, T1, T2, Vector(0, 0, 1), {-1, 1, 2}, bary, t));
  // Straight down from (1, 2, 3) with d = (0, 0, -1): kz = z, swapped x and y; S = (0, 0, -1).
  EXPECT_TRUE(ProjectedTriangleBarycentric({1, 2, 3}, T0, T1, T2, Vector(-0.0, -0.0, -1), {1, 0, 2}, bary, t));
  EXPECT_TRUE(VectorNear(bary, Vector(0.25, 0.25, 0.5), 1e-15));
  EXPECT_DOUBLE_EQ(t, 3.0);
}

TEST(TriangleEdgesCrossTriangle, PiercingAndTouching) {
  // A vertical triangle whose edge (P1, P2) runs through the inside of the flat one.
  EXPECT_TRUE(TriangleEdgesCrossTriangle({1, 1, 5}, {1, 1, -1}, {2, 1, -1}, T0, T1, T2, 1e-9));
  // A tilted triangle whose corner rests on the flat one at (1, 1, 0): its two edges that end there cross the
  // flat one, but no edge of the flat one passes through the tilted one.
  const Vector R0(1, 1, 0), R1(3, 1, 2), R2(1, 3, 2);
  EXPECT_TRUE(TriangleEdgesCrossTriangle(R0, R1, R2, T0, T1, T2, 1e-9));
  EXPECT_FALSE(TriangleEdgesCrossTriangle(T0, T1, T2, R0, R1, R2, 1e-9));
  EXPECT_FALSE(TriangleEdgesCrossTriangle({10, 10, 1}, {11, 10, -1}, {10, 11, 0}, T0, T1, T2, 1e-9));
}

// Signed volumes of the line P + s d against the triangle's edges: a hit's weights up to their sum. Used to
// leave out rays that pass too close to an edge for two methods to agree on the side.
Vector PluckerWeights(const Vector& P, const Vector& d, const Vector& A, const Vector& B, const Vector& C) {
  const Vector a = A - P, b = B - P, c = C - P;
  const Vector w(Dot(d, Cross(b, c)), Dot(d, Cross(c, a)), Dot(d, Cross(a, b)));
  const Float sum = w.x + w.y + w.z;
  return sum != 0.0 ? w / sum : Vector(-1, -1, -1);
}

bool NearAnEdge(const Vector& w) {
  return std::min({std::fabs(w.x), std::fabs(w.y), std::fabs(w.z)}) < 1e-6;
}

TEST(LineRayTriangle, PropertyAgainstTheRayCollider) {
  TestRandom rnd(61);
  int hits = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    const Vector A = rnd.InBox(5), B = rnd.InBox(5), C = rnd.InBox(5);
    const Vector n = Cross(B - A, C - A);
    if (n.GetLength() < 1.0) continue;
    const Vector P = rnd.InBox(8);
    const Vector aim = A * rnd.Uniform(-0.3, 1) + B * rnd.Uniform(-0.3, 1) + C * rnd.Uniform(-0.3, 1);
    const Vector d = (aim - P) * rnd.Uniform(0.2, 3);
    if (std::fabs(Dot(d.GetNormalized(), n.GetNormalized())) < 0.05) continue;
    if (NearAnEdge(PluckerWeights(P, d, A, B, C))) continue;

    ColliderFixture fx({A, B, C}, {CPolygon(0, 1, 2)});
    GeRayColResult forward, backward;
    const bool hitForward = fx.collider->Intersect(P, d, 1e6) && fx.collider->GetNearestIntersection(&forward);
    const bool hitBackward = fx.collider->Intersect(P, -d, 1e6) && fx.collider->GetNearestIntersection(&backward);
    hits += hitForward;

    Vector X;
    Vector2d uv;
    EXPECT_EQ(RayTriangleIntersect(P, d, A, B, C, X, &uv, 1e-9), hitForward) << trial;
    if (hitForward) {
      EXPECT_TRUE(VectorNear(X, forward.hitpos, 1e-9)) << trial;
      EXPECT_TRUE(Vector2dNear(uv, Vector2d(forward.barrycoords.z, forward.barrycoords.y), 1e-9)) << trial;
    }
    EXPECT_EQ(LineTriangleIntersect(P, d, A, B, C, X, nullptr, 1e-9), hitForward || hitBackward) << trial;
    if (hitBackward && !hitForward) {
      EXPECT_TRUE(VectorNear(X, backward.hitpos, 1e-9)) << trial;
    }
  }
  EXPECT_GT(hits, 200);
}

TEST(LineRayQuad, PropertyAgainstTheRayCollider) {
  TestRandom rnd(67);
  int hits = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    // A bent quad: a square with one corner lifted.
    const Vector n = rnd.UnitVector();
    Vector u, v;
    rnd.Basis(n, u, v);
    const Vector o = rnd.InBox(3);
    const Float s = rnd.Uniform(1, 4);
    const Vector Q0 = o, Q1 = o + u * s, Q2 = o + (u + v) * s + n * rnd.Uniform(-1, 1), Q3 = o + v * s;
    const Vector P = o + n * rnd.Uniform(-6, 6) + rnd.InBox(3);
    const Vector aim = o + u * rnd.Uniform(-0.3, 1.3) * s + v * rnd.Uniform(-0.3, 1.3) * s;
    const Vector d = aim - P;
    if (d.GetLength() < 0.5 || std::fabs(Dot(d.GetNormalized(), n)) < 0.3) continue;
    if (NearAnEdge(PluckerWeights(P, d, Q0, Q1, Q2)) || NearAnEdge(PluckerWeights(P, d, Q0, Q2, Q3))) continue;

    ColliderFixture fx({Q0, Q1, Q2, Q3}, {CPolygon(0, 1, 2, 3)});
    GeRayColResult forward, backward;
    const bool hitForward = fx.collider->Intersect(P, d, 1e6) && fx.collider->GetNearestIntersection(&forward);
    const bool hitBackward = fx.collider->Intersect(P, -d, 1e6) && fx.collider->GetNearestIntersection(&backward);
    hits += hitForward;
    Vector X;
    EXPECT_EQ(RayQuadIntersect(P, d, Q0, Q1, Q2, Q3, X, 1e-9), hitForward) << trial;
    if (hitForward) {
      EXPECT_TRUE(VectorNear(X, forward.hitpos, 1e-9)) << trial;
    }
    EXPECT_EQ(LineQuadIntersect(P, d, Q0, Q1, Q2, Q3, X, 1e-9), hitForward || hitBackward) << trial;
  }
  EXPECT_GT(hits, 200);
}

TEST(SegmentTriangleIntersectProjected, PropertyAgainstTheRayCollider) {
  TestRandom rnd(71);
  int hits = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    const Vector A = rnd.InBox(5), B = rnd.InBox(5), C = rnd.InBox(5);
    const Vector n = Cross(B - A, C - A);
    if (n.GetLength() < 1.0) continue;
    const Vector S0 = rnd.InBox(8);
    const Vector aim = A * rnd.Uniform(-0.3, 1) + B * rnd.Uniform(-0.3, 1) + C * rnd.Uniform(-0.3, 1);
    const Vector S1 = S0 + (aim - S0) * rnd.Uniform(0.5, 1.5);
    const Vector d = S1 - S0;
    if (d.GetLength() < 0.1 || std::fabs(Dot(d.GetNormalized(), n.GetNormalized())) < 0.05) continue;
    if (NearAnEdge(PluckerWeights(S0, d, A, B, C))) continue;
    // The segment should not end within rounding of the plane either.
    const Float tPlane = Dot(A - S0, n) / Dot(d, n);
    if (std::fabs(tPlane) < 1e-6 || std::fabs(tPlane - 1) < 1e-6) continue;

    ColliderFixture fx({A, B, C}, {CPolygon(0, 1, 2)});
    GeRayColResult r;
    const bool expected = fx.collider->Intersect(S0, d, d.GetLength()) && fx.collider->GetNearestIntersection(&r);
    hits += expected;
    Vector X, bary;
    EXPECT_EQ(SegmentTriangleIntersectProjected(S0, S1, A, B, C, X, &bary, 0.0), expected) << trial;
    if (expected) {
      EXPECT_TRUE(VectorNear(X, r.hitpos, 1e-9)) << trial;
      EXPECT_TRUE(VectorNear(bary, r.barrycoords, 1e-9)) << trial;
    }
  }
  EXPECT_GT(hits, 200);
}

// Two triangles sharing the diagonal of a (possibly bent) quad: a segment through the diagonal is reported
// by at least one of them, however close to the shared edge it passes.
TEST(SegmentTriangleIntersectProjected, PropertyWatertightAlongSharedEdges) {
  TestRandom rnd(73);
  int checked = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    const Vector Q0 = rnd.InBox(5), Q2 = rnd.InBox(5);
    const Vector Q1 = rnd.InBox(5), Q3 = rnd.InBox(5);
    const Vector n1 = Cross(Q1 - Q0, Q2 - Q0), n2 = Cross(Q2 - Q0, Q3 - Q0);
    if (n1.GetLength() < 1.0 || n2.GetLength() < 1.0 || Dot(n1, n2) <= 0) continue;
    ++checked;
    const Vector X0 = Q0 + (Q2 - Q0) * rnd.Uniform(0.05, 0.95);
    const Vector d = (n1.GetNormalized() + n2.GetNormalized()).GetNormalized() * rnd.Uniform(1, 3) + rnd.InBox(0.3);
    const Vector A = X0 - d * rnd.Uniform(0.2, 0.8), B = A + d;
    Vector X;
    EXPECT_TRUE(SegmentTriangleIntersectProjected(A, B, Q0, Q1, Q2, X, nullptr, 0.0) ||
                SegmentTriangleIntersectProjected(A, B, Q0, Q2, Q3, X, nullptr, 0.0))
        << trial;
  }
  EXPECT_GT(checked, 300);
}

TEST(TriangleEdgesCrossTriangle, PropertyAgainstTheRayCollider) {
  TestRandom rnd(79);
  int crossing = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    const Vector P[3] = {rnd.InBox(3), rnd.InBox(3), rnd.InBox(3)};
    const Vector Q[3] = {rnd.InBox(3), rnd.InBox(3), rnd.InBox(3)};
    const Vector nq = Cross(Q[1] - Q[0], Q[2] - Q[0]);
    if (nq.GetLength() < 0.5 || Cross(P[1] - P[0], P[2] - P[0]).GetLength() < 0.5) continue;
    ColliderFixture fx({Q[0], Q[1], Q[2]}, {CPolygon(0, 1, 2)});
    bool expected = false, ambiguous = false;
    for (int e = 0; e < 3; ++e) {
      const Vector a = P[e], d = P[(e + 1) % 3] - P[e];
      if (std::fabs(Dot(d.GetNormalized(), nq.GetNormalized())) < 0.05) {
        ambiguous = true;
        continue;
      }
      if (NearAnEdge(PluckerWeights(a, d, Q[0], Q[1], Q[2]))) ambiguous = true;
      const Float tPlane = Dot(Q[0] - a, nq) / Dot(d, nq);
      if (std::fabs(tPlane) < 1e-6 || std::fabs(tPlane - 1) < 1e-6) ambiguous = true;
      expected = expected || fx.collider->Intersect(a, d, d.GetLength());
    }
    if (ambiguous) continue;
    crossing += expected;
    EXPECT_EQ(TriangleEdgesCrossTriangle(P[0], P[1], P[2], Q[0], Q[1], Q[2], 0.0), expected) << trial;
  }
  EXPECT_GT(crossing, 50);
}

}  // namespace
