// Bilinear interpolation of quads and the ways back from a point to (u, v).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geom_test_support.h"
#include "lib_geom_bilinear.h"

namespace {

// F(u, v) written out independently: Q0 + u e1 + v e2 + u v g.
Vector QuadPoint(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3, Float u, Float v) {
  return Q0 + (Q1 - Q0) * u + (Q3 - Q0) * v + (Q0 - Q1 + Q2 - Q3) * (u * v);
}

TEST(BilinearInterpolate, CornersAndCentre) {
  const Vector Q0(0, 0, 0), Q1(4, 0, 1), Q2(5, 3, 2), Q3(-1, 2, 7);
  EXPECT_EQ(BilinearInterpolate(Q0, Q1, Q2, Q3, 0, 0), Q0);
  EXPECT_EQ(BilinearInterpolate(Q0, Q1, Q2, Q3, 1, 0), Q1);
  EXPECT_EQ(BilinearInterpolate(Q0, Q1, Q2, Q3, 1, 1), Q2);
  EXPECT_EQ(BilinearInterpolate(Q0, Q1, Q2, Q3, 0, 1), Q3);
  EXPECT_EQ(BilinearInterpolate(Q0, Q1, Q2, Q3, 0.5, 0.5), (Q0 + Q1 + Q2 + Q3) / 4.0);
  EXPECT_TRUE(VectorNear(BilinearInterpolate(Q0, Q1, Q2, Q3, 0.3, 0.7), QuadPoint(Q0, Q1, Q2, Q3, 0.3, 0.7), 1e-14));
}

TEST(ProjectQuadTo2D, DominantAxisAndTies) {
  struct Case {
    const char* what;
    Vector Q0, Q1, Q2, Q3;
    int dropped;  // 0 x, 1 y, 2 z
  } cases[] = {
      {"plane x = 5", {5, 0, 0}, {5, 1, 0}, {5, 1, 1}, {5, 0, 1}, 0},
      {"plane y = -2", {0, -2, 0}, {1, -2, 0}, {1, -2, 1}, {0, -2, 1}, 1},
      {"plane z = 3", {0, 0, 3}, {1, 0, 3}, {1, 1, 3}, {0, 1, 3}, 2},
      {"area vector along (-1, -1, 0): x and y tie", {0, 0, 0}, {1, -1, 0}, {1, -1, 1}, {0, 0, 1}, 2},
      {"area vector along (0, 1, 1): y and z tie", {0, 0, 0}, {1, 0, 0}, {1, -1, 1}, {0, -1, 1}, 2},
      {"area vector along (1, 0, 1): x and z tie", {0, 0, 0}, {0, 1, 0}, {-1, 1, 1}, {-1, 0, 1}, 2},
  };
  const Vector P(7, 8, 9);
  for (const Case& c : cases) {
    Vector2d a, b, d, e, p;
    ProjectQuadTo2D(c.Q0, c.Q1, c.Q2, c.Q3, P, a, b, d, e, p);
    auto keep = [&](const Vector& v) {
      return c.dropped == 0 ? Vector2d(v.y, v.z) : c.dropped == 1 ? Vector2d(v.x, v.z) : Vector2d(v.x, v.y);
    };
    EXPECT_EQ(a, keep(c.Q0)) << c.what;
    EXPECT_EQ(b, keep(c.Q1)) << c.what;
    EXPECT_EQ(d, keep(c.Q2)) << c.what;
    EXPECT_EQ(e, keep(c.Q3)) << c.what;
    EXPECT_EQ(p, keep(P)) << c.what;
  }
}

TEST(SolveBilinearU2D, Table) {
  Float u1 = 9, u2 = 9;
  // Unit square: the quadratic term is 0, the nudged corners give the root.
  ASSERT_TRUE(SolveBilinearU2D({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.25, 0.5, 0}, u1, u2, true));
  EXPECT_NEAR(u1, 0.25, 1e-10);
  EXPECT_EQ(u2, 1.0);
  // Without the retry nothing is written.
  u1 = u2 = 9;
  EXPECT_FALSE(SolveBilinearU2D({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.25, 0.5, 0}, u1, u2, false));
  EXPECT_EQ(u1, 9.0);
  EXPECT_EQ(u2, 9.0);
  // (0,0), (2,0), (3,2), (0,1): -2 u^2 - 2.1 u + 0.81 = 0 for P = F(0.3, 0.7) = (0.81, 0.91); the roots 0.3
  // and -1.35, the second raised to 0. z plays no part.
  const Vector Q0(0, 0, 0), Q1(2, 0, 5), Q2(3, 2, -1), Q3(0, 1, 2);
  ASSERT_TRUE(SolveBilinearU2D(Q0, Q1, Q2, Q3, {0.81, 0.91, 100}, u1, u2, true));
  EXPECT_NEAR(u1, 0.3, 1e-14);
  EXPECT_EQ(u2, 0.0);
  // P = (-1, -1): the discriminant 4 - 8 = -4 is below -1e-4, both roots 0.
  u1 = u2 = 9;
  ASSERT_TRUE(SolveBilinearU2D(Q0, Q1, Q2, Q3, {-1, -1, 0}, u1, u2, true));
  EXPECT_EQ(u1, 0.0);
  EXPECT_EQ(u2, 0.0);
  // A discriminant of -5e-5 counts as 0: the double root -b / 2a = 0.5 (b = 2 from x - y = 4).
  ASSERT_TRUE(SolveBilinearU2D(Q0, Q1, Q2, Q3, {-0.50000625, -4.50000625, 0}, u1, u2, true));
  EXPECT_NEAR(u1, 0.5, 1e-9);
  EXPECT_NEAR(u2, 0.5, 1e-9);
  // Four equal corners stay degenerate after the nudge: no candidates.
  u1 = u2 = 9;
  EXPECT_FALSE(SolveBilinearU2D({1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {2, 2, 0}, u1, u2, true));
  EXPECT_EQ(u1, 9.0);
}

TEST(QuadInverseBilinearU, PlanarQuadsAndProjectionsWithoutCandidates) {
  EXPECT_NEAR(QuadInverseBilinearU({0, 0, 0}, {2, 0, 0}, {3, 2, 0}, {0, 1, 0}, {0.81, 0.91, 0}), 0.3, 1e-14);
  // An axis-aligned square: the (z, y) projection has no candidates at all, the (x, y) one needs the nudge.
  const Vector S0(0, 0, 0), S1(1, 0, 0), S2(1, 1, 0), S3(0, 1, 0);
  EXPECT_NEAR(QuadInverseBilinearU(S0, S1, S2, S3, {0.25, 0.5, 0}), 0.25, 1e-10);
  // Off the surface no candidate fits within 1e-5; the (x, y) projection's candidate is the strict best.
  EXPECT_NEAR(QuadInverseBilinearU(S0, S1, S2, S3, {0.5, 0.5, 3}), 0.5, 1e-9);
  // No projection has candidates: 0.
  const Vector C(1, 1, 1);
  EXPECT_EQ(QuadInverseBilinearU(C, C, C, C, {2, 2, 2}), 0.0);
  // A quad standing in the plane x = 2 is found through the (z, y) projection.
  EXPECT_NEAR(QuadInverseBilinearU({2, 0, 0}, {2, 0, 2}, {2, 2, 3}, {2, 1, 0}, {2, 0.91, 0.81}), 0.3, 1e-12);
}

// |p x e|^2 of P against the ruling at u, and the roots of cross(P - E0(u), E1(u) - E0(u)) = 0 in a projection
// that keeps the coordinates i and j: both written out from the quad's definition.
Float RulingResidual(const Vector* Q, const Vector& P, Float u) {
  const Vector e0 = Q[0] + (Q[1] - Q[0]) * u, e1 = Q[3] + (Q[2] - Q[3]) * u;
  return Cross(P - e0, e1 - e0).GetSquaredLength();
}
void ProjectedRoots(const Vector* Q, const Vector& P, int i, int j, Float& r1, Float& r2) {
  auto at = [&](const Vector& v) { return Vector2d(i == 0 ? v.x : i == 1 ? v.y : v.z, j == 0 ? v.x : j == 1 ? v.y : v.z); };
  const Vector2d q0 = at(Q[0]), q1 = at(Q[1]), q2 = at(Q[2]), q3 = at(Q[3]), p = at(P);
  // cross(p - q0 - u e1, (q3 - q0) + u g) with e1 = q1 - q0, g = q0 - q1 + q2 - q3, expanded in u.
  const Vector2d e1 = q1 - q0, e2 = q3 - q0, g = q0 - q1 + q2 - q3, w = p - q0;
  const Float a = -Cross(e1, g), b = Cross(w, g) - Cross(e1, e2), c = Cross(w, e2);
  const Float s = std::sqrt(b * b - 4 * a * c);
  r1 = (-b - s) / (2 * a);
  r2 = (-b + s) / (2 * a);
}

TEST(QuadInverseBilinearU, FirstCandidateBelowTheThresholdWins) {
  // P lies 0.003 off a bent quad. The (x, y) projection's first root fits to 5e-7, below the 1e-5 that ends
  // the search at once, although the (z, y) projection has a root that fits better.
  const Vector Q[4] = {{0.07, 0.2, 0.67}, {1.54, -0.27, -1.41}, {1.61, 2.33, -1.45}, {0.07, 2.46, 0.88}};
  const Vector P(0.3161, 2.1474, 0.4838);
  Float xy1, xy2, zy1, zy2;
  ProjectedRoots(Q, P, 0, 1, xy1, xy2);
  ProjectedRoots(Q, P, 2, 1, zy1, zy2);
  const Float firstFit = RulingResidual(Q, P, xy1);
  const Float betterFit = std::min(RulingResidual(Q, P, zy1), RulingResidual(Q, P, zy2));
  ASSERT_LT(firstFit, 1e-5);
  ASSERT_LT(betterFit, firstFit * 0.5);
  EXPECT_NEAR(QuadInverseBilinearU(Q[0], Q[1], Q[2], Q[3], P), xy1, 1e-12);
}

TEST(QuadInverseBilinearU, TiedFirstTwoProjectionsAnswerTheThird) {
  // In (x, y) the discriminant is 36 - 105 < 0 and in (z, y) both roots (-0.86, -1.80) lie below 0: both
  // projections offer u = 0 only, with the same residual |1.5^2 - 26 * 1.5| = 36.75. In (x, z) the quadratic
  // is 9 u^2 - 25 u + 14 = 0 with the roots 2 (lowered to 1) and 7/9. Neither of the first two is
  // strictly below the other, so the third projection's best, 7/9, is answered although it fits worse.
  const Vector Q[4] = {{0, -1, 0.5}, {2, 2, 2}, {-1, -0.5, 0}, {0.5, -2, 0}};
  const Vector P(4, -2, 3.5);
  const Float tied = RulingResidual(Q, P, 0.0);
  ASSERT_NEAR(tied, 36.75, 1e-12);
  ASSERT_GT(std::min(RulingResidual(Q, P, 7.0 / 9.0), RulingResidual(Q, P, 1.0)), tied);
  EXPECT_NEAR(QuadInverseBilinearU(Q[0], Q[1], Q[2], Q[3], P), 7.0 / 9.0, 1e-12);
}

TEST(QuadInverseBilinear, TriangleAndQuadWindows) {
  const Vector T0(0, 0, 0), T1(2, 0, 0), T2(0, 2, 0), unused(99, 99, 99);
  Float u = 9, v = 9;
  // Weights of Q1 and Q2 both 0.8: outside the triangle, inside its parallelogram, and accepted.
  EXPECT_TRUE(QuadInverseBilinear({1.6, 1.6, 0}, T0, T1, T2, unused, false, u, v, 0.0));
  EXPECT_NEAR(u, 0.8, 1e-15);
  EXPECT_NEAR(v, 0.8, 1e-15);
  // A weight of -0.001 fails whatever eps is; u and v are still written.
  EXPECT_FALSE(QuadInverseBilinear({-0.002, 1, 0}, T0, T1, T2, unused, false, u, v, 10.0));
  EXPECT_NEAR(u, 0.5, 1e-15);
  EXPECT_NEAR(v, -0.001, 1e-15);
  // Above 1 only eps helps.
  EXPECT_FALSE(QuadInverseBilinear({2.1, 0, 0}, T0, T1, T2, unused, false, u, v, 0.01));
  EXPECT_TRUE(QuadInverseBilinear({2.1, 0, 0}, T0, T1, T2, unused, false, u, v, 0.1));

  // Quad: only x and y count.
  const Vector Q0(0, 0, 0), Q1(2, 0, 4), Q2(3, 2, -4), Q3(0, 1, 1);
  EXPECT_TRUE(QuadInverseBilinear({0.81, 0.91, 50}, Q0, Q1, Q2, Q3, true, u, v, 0.0));
  EXPECT_NEAR(u, 0.3, 1e-12);
  EXPECT_NEAR(v, 0.7, 1e-12);
  const Vector S0(0, 0, 0), S1(1, 0, 0), S2(1, 1, 0), S3(0, 1, 0);
  EXPECT_TRUE(QuadInverseBilinear({0.5, 1.05, 0}, S0, S1, S2, S3, true, u, v, 0.1));
  EXPECT_NEAR(v, 1.05, 1e-9);
  EXPECT_FALSE(QuadInverseBilinear({0.5, 1.05, 0}, S0, S1, S2, S3, true, u, v, 0.01));
  EXPECT_FALSE(QuadInverseBilinear({0.5, -0.05, 0}, S0, S1, S2, S3, true, u, v, 1.0));
}

TEST(SolveInverseBilinear2D, CasesClampingAndDegenerateQuads) {
  const Vector2d S0(0, 0), S1(1, 0), S2(1, 1), S3(0, 1);
  Vector2d uv(9, 9);
  SolveInverseBilinear2D(S0, S1, S2, S3, {0.25, 0.75}, uv);  // a parallelogram: the linear case
  EXPECT_TRUE(Vector2dNear(uv, Vector2d(0.25, 0.75), 1e-15));
  SolveInverseBilinear2D(S0, S1, S2, S3, {2, 0.5}, uv);
  EXPECT_TRUE(Vector2dNear(uv, Vector2d(1, 0.5), 1e-15));
  const Vector2d C(3, 3);
  SolveInverseBilinear2D(C, C, C, C, {5, 1}, uv);
  EXPECT_EQ(uv, Vector2d(0, 0));
  // Collapsed e2 along e1: u = v = |q| / |e1|.
  SolveInverseBilinear2D({0, 0}, {2, 0}, {3, 0}, {1, 0}, {1, 0}, uv);
  EXPECT_TRUE(Vector2dNear(uv, Vector2d(0.5, 0.5), 1e-15));

  // u from the quadratic: (0,0), (2,0), (3,2), (0,1) at F(0.3, 0.7).
  const Vector2d Q0(0, 0), Q1(2, 0), Q2(3, 2), Q3(0, 1);
  SolveInverseBilinear2D(Q0, Q1, Q2, Q3, {0.81, 0.91}, uv);
  EXPECT_TRUE(Vector2dNear(uv, Vector2d(0.3, 0.7), 1e-12));
  // Outside: P = F(1.3, 0.5) = (3.25, 1.15). Neither root (-1.25 and 1.3) lies in the square; 1.3 is nearer.
  SolveInverseBilinear2D(Q0, Q1, Q2, Q3, {3.25, 1.15}, uv);
  EXPECT_TRUE(Vector2dNear(uv, Vector2d(1, 0.5), 1e-12));
  // On the edge Q0-Q3 the x relation for v divides 0 by 0; the y relation gives v.
  SolveInverseBilinear2D(Q0, Q1, Q2, Q3, {0, 0.5}, uv);
  EXPECT_TRUE(Vector2dNear(uv, Vector2d(0, 0.5), 1e-15));
  // A trapezoid whose parallel sides run along x: v from the quadratic, u from the x relation.
  // F(0.5, 0.5) = (0, 0) + (1, 0) + (0.25, 0.5) + 0.25 (-1, 0) = (1, 0.5).
  SolveInverseBilinear2D({0, 0}, {2, 0}, {1.5, 1}, {0.5, 1}, {1, 0.5}, uv);
  EXPECT_TRUE(Vector2dNear(uv, Vector2d(0.5, 0.5), 1e-12));
}

TEST(SolveInverseBilinear2D, TriangleStoredAsQuadTakesTheRootOffTheCollapsedEdge) {
  // Q2 = Q3: F(u, v) = (4v, 4u (1 - v)). The v quadratic has the roots 1/4 and 1; at v = 1 the edge is one
  // point, so u cannot come from the v relation there. P = (1, 1) is F(1/3, 1/4).
  Vector2d uv(9, 9);
  SolveInverseBilinear2D({0, 0}, {0, 4}, {4, 0}, {4, 0}, {1, 1}, uv);
  EXPECT_TRUE(Vector2dNear(uv, Vector2d(1.0 / 3.0, 0.25), 1e-12));
  // Q0 = Q1 with Q2 = (4, 4), Q3 = (0, 4): F(u, v) = (4uv, 4v), and the u quadratic has the root 0, where the
  // edge is one point. P = (1, 2) is F(1/2, 1/2).
  SolveInverseBilinear2D({0, 0}, {0, 0}, {4, 4}, {0, 4}, {1, 2}, uv);
  EXPECT_TRUE(Vector2dNear(uv, Vector2d(0.5, 0.5), 1e-12));
}

// Random convex quads, and random triangles stored as quads with each of the four edges collapsed in turn: the
// answer for a point inside maps back onto that point (on a collapsed edge many (u, v) do, so the point is what
// is compared), in the plane and laid into a random plane.
TEST(InverseBilinear, RoundTripOfConvexQuadsAndTrianglesStoredAsQuads) {
  TestRandom rnd(211);
  auto size = [](const Vector2d* c) {
    Float s = 0;
    for (int i = 0; i < 4; ++i) s = std::max(s, (c[(i + 1) % 4] - c[i]).GetLength());
    return s;
  };
  for (int shape = 0; shape < 5; ++shape) {  // 0: a convex quad; 1 to 4: a triangle with edge (k, k + 1) collapsed
    int misses2d = 0, misses3d = 0, checked = 0;
    for (int trial = 0; trial < 300; ++trial) {
      Vector2d c[4];
      Vector2d P2;
      if (shape == 0) {
        const Float r = rnd.Uniform(0.5, 20);
        for (int i = 0; i < 4; ++i) {
          const Float a = PI / 2 * (i + rnd.Uniform(0.15, 0.85));
          c[i] = Vector2d(r * std::cos(a), r * std::sin(a) * rnd.Uniform(0.5, 1.5));
        }
        bool convex = true;
        for (int i = 0; i < 4; ++i)
          if (Cross(c[(i + 1) % 4] - c[i], c[(i + 2) % 4] - c[(i + 1) % 4]) < 0.05 * r * r) convex = false;
        if (!convex) continue;
        const Float u = rnd.Uniform(0.01, 0.99), v = rnd.Uniform(0.01, 0.99);
        P2 = c[0] + (c[1] - c[0]) * u + (c[3] - c[0]) * v + (c[0] - c[1] + c[2] - c[3]) * (u * v);
      } else {
        Vector2d t[3];
        for (Vector2d& p : t) p = rnd.InSquare(rnd.Uniform(0.5, 20));
        const Float area = Cross(t[1] - t[0], t[2] - t[0]);
        const Float longest =
            std::max({(t[1] - t[0]).GetLength(), (t[2] - t[1]).GetLength(), (t[0] - t[2]).GetLength()});
        if (std::fabs(area) < 0.05 * longest * longest) continue;  // not a sliver
        // Corners k and k + 1 are the same point; the triangle runs round in the ring order (either sense).
        const int k = shape - 1;
        const int twin = (k + 1) % 4;
        int next = 0;
        for (int i = 0; i < 4; ++i)
          if (i != twin) c[i] = t[next++];
        c[twin] = c[k];
        // A point strictly inside.
        Float w1 = rnd.Uniform(0.02, 0.96), w2 = rnd.Uniform(0.02, 0.96);
        if (w1 + w2 > 0.98) w1 = 0.98 - w1, w2 = 0.98 - w2;
        w1 = std::max(w1, 0.01);
        w2 = std::max(w2, 0.01);
        P2 = t[0] + (t[1] - t[0]) * w1 + (t[2] - t[0]) * w2;
      }
      ++checked;
      const Float tol = 1e-6 * size(c);
      Vector2d uv;
      SolveInverseBilinear2D(c[0], c[1], c[2], c[3], P2, uv);
      const Vector back2 = BilinearInterpolate(Vector(c[0].x, c[0].y, 0), Vector(c[1].x, c[1].y, 0),
                                               Vector(c[2].x, c[2].y, 0), Vector(c[3].x, c[3].y, 0), uv.x, uv.y);
      if (!VectorNear(back2, Vector(P2.x, P2.y, 0), tol)) ++misses2d;

      const TestRandom::Plane plane = rnd.RandomPlane(10);
      Vector Q[4];
      for (int i = 0; i < 4; ++i) Q[i] = plane.At(c[i]);
      const Vector P = plane.At(P2);
      QuadInverseBilinearAnalytic(Q[0], Q[1], Q[2], Q[3], P, uv);
      if (!VectorNear(BilinearInterpolate(Q[0], Q[1], Q[2], Q[3], uv.x, uv.y), P, tol)) ++misses3d;
    }
    EXPECT_GT(checked, 150) << "shape " << shape;
    EXPECT_EQ(misses2d, 0) << "shape " << shape << " of " << checked;
    EXPECT_EQ(misses3d, 0) << "shape " << shape << " of " << checked;
  }
}

TEST(NewtonInverseBilinear2D, IterationsAndSingularJacobian) {
  const Vector2d Q0(0, 0), Q1(2, 0), Q2(3, 2), Q3(0, 1);
  Vector2d uv(9, 9);
  NewtonInverseBilinear2D(Q0, Q1, Q2, Q3, {0.81, 0.91}, 0, uv);
  EXPECT_EQ(uv, Vector2d(0.5, 0.5));
  NewtonInverseBilinear2D(Q0, Q1, Q2, Q3, {0.81, 0.91}, -3, uv);
  EXPECT_EQ(uv, Vector2d(0.5, 0.5));
  NewtonInverseBilinear2D(Q0, Q1, Q2, Q3, {0.81, 0.91}, 20, uv);
  EXPECT_TRUE(Vector2dNear(uv, Vector2d(0.3, 0.7), 1e-12));
  // Steps are limited to the square.
  NewtonInverseBilinear2D({0, 0}, {1, 0}, {1, 1}, {0, 1}, {3, -2}, 1, uv);
  EXPECT_EQ(uv, Vector2d(1, 0));
  uv = Vector2d(9, 9);
  const Vector2d C(3, 3);
  NewtonInverseBilinear2D(C, C, C, C, {5, 1}, 10, uv);
  EXPECT_EQ(uv, Vector2d(9, 9));
}

// Random convex quads (general ones, trapezoids and parallelograms) in random planes: every inverse gives back
// the (u, v) that made the point.
TEST(InverseBilinear, PropertyRoundTrip) {
  TestRandom rnd(83);
  int checked = 0;
  for (int trial = 0; trial < 600; ++trial) {
    // A convex quad in 2D: corners at increasing angles around a centre.
    Vector2d c2[4];
    const Float r = rnd.Uniform(1, 3);
    for (int i = 0; i < 4; ++i) {
      const Float a = PI / 2 * (i + rnd.Uniform(0.15, 0.85));
      c2[i] = Vector2d(r * std::cos(a), r * std::sin(a) * rnd.Uniform(0.5, 1.5));
    }
    if (trial % 3 == 1) c2[2] = c2[3] + (c2[1] - c2[0]) * rnd.Uniform(0.4, 0.9);  // trapezoid
    if (trial % 3 == 2) c2[2] = c2[1] + c2[3] - c2[0];                           // parallelogram
    bool convex = true;
    for (int i = 0; i < 4; ++i)
      if (Cross(c2[(i + 1) % 4] - c2[i], c2[(i + 2) % 4] - c2[(i + 1) % 4]) < 0.05) convex = false;
    if (!convex) continue;
    ++checked;
    const Float u = rnd.Uniform(0.02, 0.98), v = rnd.Uniform(0.02, 0.98);
    const Vector2d P2 = c2[0] + (c2[1] - c2[0]) * u + (c2[3] - c2[0]) * v + (c2[0] - c2[1] + c2[2] - c2[3]) * (u * v);

    Vector2d uv;
    SolveInverseBilinear2D(c2[0], c2[1], c2[2], c2[3], P2, uv);
    EXPECT_TRUE(Vector2dNear(uv, Vector2d(u, v), 1e-9)) << trial;
    NewtonInverseBilinear2D(c2[0], c2[1], c2[2], c2[3], P2, 30, uv);
    EXPECT_TRUE(Vector2dNear(uv, Vector2d(u, v), 1e-9)) << trial;

    // The same quad laid into a random plane.
    const TestRandom::Plane plane = rnd.RandomPlane(10);
    Vector Q[4];
    for (int i = 0; i < 4; ++i) Q[i] = plane.At(c2[i]);
    const Vector P = QuadPoint(Q[0], Q[1], Q[2], Q[3], u, v);
    QuadInverseBilinearAnalytic(Q[0], Q[1], Q[2], Q[3], P, uv);
    EXPECT_TRUE(Vector2dNear(uv, Vector2d(u, v), 1e-8)) << trial;
    QuadInverseBilinearNewton(Q[0], Q[1], Q[2], Q[3], P, 30, uv);
    EXPECT_TRUE(Vector2dNear(uv, Vector2d(u, v), 1e-8)) << trial;

    // Bent: the same outline in x and y with heights that make the quad non-planar. Where the (x, y) outline
    // has parallel opposite edges the quadratic term may vanish and the corners are nudged by 1e-6, which
    // moves the answer by about as much.
    Vector B[4];
    for (int i = 0; i < 4; ++i) B[i] = Vector(c2[i].x, c2[i].y, rnd.Uniform(-1, 1));
    const Vector PB = QuadPoint(B[0], B[1], B[2], B[3], u, v);
    const Float tol = trial % 3 == 0 ? 1e-9 : 1e-5;
    EXPECT_NEAR(QuadInverseBilinearU(B[0], B[1], B[2], B[3], PB), u, tol) << trial;
    Float qu = 0, qv = 0;
    EXPECT_TRUE(QuadInverseBilinear(PB, B[0], B[1], B[2], B[3], true, qu, qv, 0.0)) << trial;
    EXPECT_NEAR(qu, u, tol) << trial;
    EXPECT_NEAR(qv, v, tol) << trial;
  }
  EXPECT_GT(checked, 150);
}

}  // namespace
