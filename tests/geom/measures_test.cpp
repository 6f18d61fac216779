// Measures, normals, plane fitting, polygon projection and circumcentres.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <vector>

#include "geom_test_support.h"
#include "lib_geom_measures.h"

namespace {

const Float kNaN = std::numeric_limits<Float>::quiet_NaN();

TEST(SignedAngle2D, Table) {
  struct Case {
    Vector2d a, b;
    Float expected;
  } cases[] = {
      {{0, 1}, {1, 0}, PI / 2},
      {{1, 0}, {0, 1}, -PI / 2},
      {{0.3, -2}, {0.3, -2}, 0.0},
      {{0, 0}, {0, 1}, 0.0},                     // a zero vector counts as angle 0
      {{0, 1}, {0, -1}, PI},                      // half a turn stays at +pi
      {{0.1, -1}, {-0.1, -1}, 2 * std::atan(0.1)},  // raw difference near -2 pi, brought back by a turn
      {{-0.1, -1}, {0.1, -1}, -2 * std::atan(0.1)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(SignedAngle2D(c.a, c.b), c.expected, 1e-12) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
  }
}

TEST(DistanceRatio, TableWithSafeReciprocalAndClamp) {
  struct Case {
    Vector a, p1, p2;
    Bool clamp;
    Float expected;
  } cases[] = {
      {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, false, 0.5},
      {{1, 1, 1}, {1, 1, 1}, {5, 1, 1}, false, 0.0},  // p1 = a: 0, not infinity
      {{0, 0, 0}, {0, 0, 2}, {5, 0, 0}, false, 2.5},
      {{0, 0, 0}, {0, 0, 2}, {5, 0, 0}, true, 1.0},
      {{0, 0, 0}, {0, 0, 2}, {1, 0, 0}, true, 0.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(DistanceRatio(c.a, c.p1, c.p2, c.clamp), c.expected);
  EXPECT_DOUBLE_EQ(DistanceRatio2D({1, 1}, {1, 3}, {4, 5}, false), 2.5);
  EXPECT_DOUBLE_EQ(DistanceRatio2D({1, 1}, {1, 3}, {4, 5}, true), 1.0);
  EXPECT_DOUBLE_EQ(PointDistance({1, 2, 3}, {4, 6, 3}), 5.0);
}

TEST(PointOnSegment, Table2D) {
  const Vector2d A(0, 0), B(1, 0);
  struct Case {
    Vector2d P, A, B;
    Float eps;
    Bool expected;
  } cases[] = {
      {{0.5, 0}, A, B, 1e-6, true},
      {{0, 0}, A, B, 1e-6, true},          // both ends belong to the segment
      {{1, 0}, A, B, 1e-6, true},
      {{1.0 + 1e-9, 0}, A, B, 1e-6, false},  // no tolerance along the segment
      {{-1e-9, 0}, A, B, 1e-6, false},
      {{0.5, 0.25}, A, B, 0.25, true},     // |cross| equal to eps still passes
      {{0.5, 0.25}, A, B, 0.2499, false},
      {{0.5, 0}, {2, 2}, {2, 2}, 1e-6, false},            // degenerate segment: never
      {{2, 2}, {2, 2}, {2.00001, 2}, 1e-4, false},       // ends equal within eps per component
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointOnSegment2D(c.P, c.A, c.B, c.eps), c.expected) << c.P.x << "," << c.P.y << " eps " << c.eps;
}

TEST(PointOnSegment, Table3D) {
  const Vector A(0, 0, 0), B(1, 0, 0);
  struct Case {
    Vector P, A, B;
    Float eps;
    Bool expected;
  } cases[] = {
      {{0.5, 0, 0}, A, B, 1e-6, true},
      {{1, 0, 0}, A, B, 1e-6, true},
      {{1.0 + 1e-9, 0, 0}, A, B, 1e-3, false},
      {{0.5, 0.25, 0}, A, B, 0.25, false},  // strict: |cross| equal to eps fails
      {{0.5, 0.25, 0}, A, B, 0.2501, true},
      {{7, -3, 2}, {1, 1, 1}, {1, 1, 1}, 1e-9, true},  // A = B: every P when eps > 0
      {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 0.0, false},   // ... and none when eps = 0
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointOnSegment3D(c.P, c.A, c.B, c.eps), c.expected) << c.P.x << "," << c.P.y << " eps " << c.eps;
}

TEST(SameDirection, Table) {
  const Vector O(1, 1, 1);
  EXPECT_TRUE(SameDirection({1, 1, 9}, O, {0, 0, 1}, 1e-9));
  EXPECT_FALSE(SameDirection({1, 1, -9}, O, {0, 0, 1}, 1e-9));
  EXPECT_FALSE(SameDirection(O, O, {0, 0, 1}, 0.5));  // P = O normalises to zero, 1 away from D's z
  EXPECT_TRUE(SameDirection(O, O, {0, 0, 1}, 1.0));
  // 1 unit sideways over 100 ahead: normalised x is 1/sqrt(10001) = 0.0099995.
  EXPECT_TRUE(SameDirection({2, 1, 101}, O, {0, 0, 1}, 0.01));
  EXPECT_FALSE(SameDirection({2, 1, 101}, O, {0, 0, 1}, 0.0099));
}

TEST(PointNearLine, ComparesTheSquaredDistance) {
  const Vector A(0, 0, 0), B(10, 0, 0);
  EXPECT_TRUE(PointNearLine(A, B, {3, 0.009, 0}, 1e-4));    // 8.1e-5 <= 1e-4
  EXPECT_FALSE(PointNearLine(A, B, {3, 0.011, 0}, 1e-4));   // 1.21e-4 > 1e-4
  EXPECT_TRUE(PointNearLine(A, B, {-50, 0, 0.009}, 1e-4));  // the line runs on beyond both points
  EXPECT_TRUE(PointNearLine(A, B, {5, 0.5, 0}, 0.25));      // equal counts as near
  // A = B: the distance from A.
  EXPECT_TRUE(PointNearLine(A, A, {0, 0.009, 0}, 1e-4));
  EXPECT_FALSE(PointNearLine(A, A, {0.011, 0, 0}, 1e-4));
}

TEST(Areas, TriangleAndQuad) {
  EXPECT_DOUBLE_EQ(TriangleArea({0, 0, 0}, {4, 0, 0}, {0, 3, 0}), 6.0);
  EXPECT_DOUBLE_EQ(TriangleArea({0, 0, 0}, {1, 1, 1}, {2, 2, 2}), 0.0);
  // Split along b-c: triangles (a, b, c) of area 3 and (b, c, d) of area 2.5, while the polygon has area 4.
  const Vector a(0, 0, 0), b(3, 0, 0), c(2, 2, 0), d(0, 1, 0);
  EXPECT_DOUBLE_EQ(QuadArea(a, b, c, d), 5.5);
  const std::vector<Vector> ring{a, b, c, d};
  EXPECT_NEAR(PolygonArea3D(ring), 4.0, 4e-6);  // the plane fit stops at a 1e-4 step
  // A parallelogram a-b-c-d with c = b + d - a: both agree on base 3 times height 2.
  const Vector pa(0, 0, 0), pb(3, 0, 0), pd(1, 2, 0), pc = pb + pd - pa;
  EXPECT_DOUBLE_EQ(QuadArea(pa, pb, pc, pd), 6.0);
  EXPECT_NEAR(PolygonArea3D(std::vector<Vector>{pa, pb, pc, pd}), 6.0, 6e-6);
}

TEST(NewellNormal, SquareBothWaysAndEmpty) {
  const std::vector<Vector> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::vector<Vector> reversed{square.rbegin(), square.rend()};
  EXPECT_EQ(NewellNormal(square, false), Vector(0, 0, 2));
  EXPECT_EQ(NewellNormal(square, true), Vector(0, 0, 1));
  EXPECT_EQ(NewellNormal(reversed, false), Vector(0, 0, -2));
  EXPECT_EQ(NewellNormal(std::vector<Vector>{}, true), Vector());
  // Collinear points: zero sum stays zero when normalised.
  EXPECT_EQ(NewellNormal(std::vector<Vector>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true), Vector());
  // A triangle in the plane x = 3, counter-clockwise seen from +x: twice its area (0.5) along +x.
  const std::vector<Vector> tri{{3, 0, 0}, {3, 1, 0}, {3, 0, 1}};
  EXPECT_TRUE(VectorNear(NewellNormal(tri, false), Vector(1, 0, 0), 1e-15));
}

TEST(NewellNormal, IndexedRingAndBadIndices) {
  const std::vector<Vector> pts{{9, 9, 9}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<Int32> ring{1, 3, 2, 4};
  EXPECT_EQ(NewellNormalIndexed(pts, ring, false), Vector(0, 0, 2));
  EXPECT_EQ(NewellNormalIndexed(pts, std::vector<Int32>{4, 2, 3, 1}, true), Vector(0, 0, -1));
  EXPECT_EQ(NewellNormalIndexed(pts, std::vector<Int32>{}, false), Vector());
  // An index outside the point list gives no normal instead of reading beyond the list.
  EXPECT_EQ(NewellNormalIndexed(pts, std::vector<Int32>{1, 3, 5}, false), Vector());
  EXPECT_EQ(NewellNormalIndexed(pts, std::vector<Int32>{1, -1, 2}, false), Vector());
}

TEST(FitPlaneNormal, TooFewPointsAndNoIterations) {
  Vector c(5, 5, 5), n(5, 5, 5);
  EXPECT_FALSE(FitPlaneNormal(std::vector<Vector>{{1, 2, 3}, {4, 5, 6}}, c, n, 100));
  EXPECT_EQ(c, Vector());
  EXPECT_EQ(n, Vector());
  const std::vector<Vector> tri{{0, 0, 1}, {3, 0, 1}, {0, 3, 1}};
  EXPECT_TRUE(FitPlaneNormal(tri, c, n, 0));
  EXPECT_TRUE(VectorNear(c, Vector(1, 1, 1), 1e-15));
  EXPECT_EQ(n, Vector());
}

TEST(FitPlaneNormal, PlaneZ5AndCollinearPoints) {
  const std::vector<Vector> plane{{0, 0, 5}, {4, 0, 5}, {4, 3, 5}, {-1, 2, 5}, {2, -6, 5}};
  Vector c, n;
  ASSERT_TRUE(FitPlaneNormal(plane, c, n, 500));
  EXPECT_DOUBLE_EQ(c.z, 5.0);
  EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-4);
  EXPECT_NEAR(n.GetLength(), 1.0, 1e-12);
  // Along the x axis the y and z parts stay equal: the iteration lands halfway between them.
  ASSERT_TRUE(FitPlaneNormal(std::vector<Vector>{{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, c, n, 500));
  EXPECT_NEAR(n.x, 0.0, 1e-4);
  EXPECT_NEAR(n.y, std::sqrt(0.5), 1e-4);
  EXPECT_NEAR(n.z, std::sqrt(0.5), 1e-4);
}

// Points drawn on known planes give back the plane; noisy points give the least-squares normal, checked
// against the smallest eigenvector of the scatter matrix from a general eigen solver.
TEST(FitPlaneNormal, PropertyAgainstKnownPlanesAndEigenSolver) {
  TestRandom rnd(11);
  int checked = 0;
  for (int trial = 0; trial < 200; ++trial) {
    const Vector normal = rnd.UnitVector();
    Vector u, v;
    rnd.Basis(normal, u, v);
    const Vector origin = rnd.InBox(50);
    const Float noise = trial % 2 ? 0.05 : 0.0;
    std::vector<Vector> pts;
    const int count = 3 + trial % 20;
    for (int i = 0; i < count; ++i)
      pts.push_back(origin + u * rnd.Uniform(-10, 10) + v * rnd.Uniform(-10, 10) + normal * rnd.Uniform(-noise, noise));
    Vector c, n;
    ASSERT_TRUE(FitPlaneNormal(pts, c, n, 500));

    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (const Vector& p : pts) mean += Eigen::Vector3d(p.x, p.y, p.z);
    mean /= static_cast<double>(pts.size());
    Eigen::Matrix3d scatter = Eigen::Matrix3d::Zero();
    for (const Vector& p : pts) {
      const Eigen::Vector3d d = Eigen::Vector3d(p.x, p.y, p.z) - mean;
      scatter += d * d.transpose();
    }
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(scatter);
    const Eigen::Vector3d least = solver.eigenvectors().col(0);
    // Skip the rare draws whose two smallest spreads are too close to tell apart.
    if (solver.eigenvalues()(1) < 4.0 * (solver.eigenvalues()(0) + 1.0)) continue;
    ++checked;

    EXPECT_TRUE(VectorNear(c, Vector(mean.x(), mean.y(), mean.z()), 1e-9));
    EXPECT_NEAR(n.GetLength(), 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(Dot(n, Vector(least.x(), least.y(), least.z()))), 1.0, 1e-6) << "trial " << trial;
    if (noise == 0.0) {
      EXPECT_NEAR(std::fabs(Dot(n, normal)), 1.0, 1e-6) << "trial " << trial;
    }
  }
  EXPECT_GT(checked, 150);
}

TEST(ProjectPolygonTo2D, MeasuresFromTheWorldOrigin) {
  // U = normalize(p0 - p1) = (-1, 0, 0), V = normalize(n x (p0 - p1)) = (0, -1, 0).
  const std::vector<Vector> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const BaseArray<Vector2d> q = ProjectPolygonTo2D(square, Vector(0, 0, 1), false);
  ASSERT_EQ(q.GetCount(), 4);
  const Vector2d expected[] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Vector2dNear(q[i], expected[i], 0.0)) << i;
  // The same square moved by (10, 20, 30): its coordinates shift, the normal's part is ignored.
  std::vector<Vector> moved;
  for (const Vector& p : square) moved.push_back(p + Vector(10, 20, 30));
  const BaseArray<Vector2d> m = ProjectPolygonTo2D(moved, Vector(0, 0, 1), false);
  ASSERT_EQ(m.GetCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Vector2dNear(m[i], expected[i] + Vector2d(-10, -20), 0.0)) << i;
  // n is used as given: a longer normal keeps V a unit vector.
  const BaseArray<Vector2d> longer = ProjectPolygonTo2D(square, Vector(0, 0, 7), false);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Vector2dNear(longer[i], expected[i], 0.0)) << i;
}

TEST(ProjectPolygonTo2D, CoincidentFirstPointsAndRepair) {
  const std::vector<Vector> pts{{1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
  const Vector n(0, 0, 1);
  const BaseArray<Vector2d> plain = ProjectPolygonTo2D(pts, n, false);
  ASSERT_EQ(plain.GetCount(), 4);
  for (const Vector2d& q : plain) EXPECT_EQ(q, Vector2d(0, 0));

  // Repair: centroid (0.25, 0.25, 0); the first point differs from it, d = (0.75, -0.25, 0), so
  // U = d / |d| and V = n x d / |d| = (0.25, 0.75, 0) / |d|, |d| = sqrt(0.625).
  const BaseArray<Vector2d> repaired = ProjectPolygonTo2D(pts, n, true);
  ASSERT_EQ(repaired.GetCount(), 4);
  const Float l = std::sqrt(0.625);
  const Vector2d expected[] = {{0.75 / l, 0.25 / l}, {0.75 / l, 0.25 / l}, {-0.25 / l, 0.75 / l}, {-0.75 / l, -0.25 / l}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Vector2dNear(repaired[i], expected[i], 1e-14)) << i;

  // The repair compares all three components: here the projections differ from the centroid (0, 0, 0) in z
  // only. U = (0, 0, 1), V = normalize(n x U) = (0, -1, 0).
  const std::vector<Vector> upright{{0, 0, 1}, {0, 0, 1}, {0, 0, -2}};
  const BaseArray<Vector2d> z = ProjectPolygonTo2D(upright, Vector(1, 0, 0), true);
  ASSERT_EQ(z.GetCount(), 3);
  EXPECT_EQ(z[0], Vector2d(1, 0));
  EXPECT_EQ(z[1], Vector2d(1, 0));
  EXPECT_EQ(z[2], Vector2d(-2, 0));

  // Every point projects onto the centroid: the basis stays as it was.
  const std::vector<Vector> stacked{{2, 3, 0}, {2, 3, 0}, {2, 3, 4}, {2, 3, 4}};
  const BaseArray<Vector2d> still = ProjectPolygonTo2D(stacked, n, true);
  ASSERT_EQ(still.GetCount(), 4);
  for (const Vector2d& q : still) EXPECT_EQ(q, Vector2d(0, 0));
}

TEST(ProjectPolygonTo2D, ShortLists) {
  EXPECT_EQ(ProjectPolygonTo2D(std::vector<Vector>{}, Vector(0, 0, 1), true).GetCount(), 0);
  // One point has no neighbour for the basis: one result at the origin, with or without repair.
  for (const Bool repair : {false, true}) {
    const BaseArray<Vector2d> one = ProjectPolygonTo2D(std::vector<Vector>{{4, 5, 6}}, Vector(0, 0, 1), repair);
    ASSERT_EQ(one.GetCount(), 1);
    EXPECT_EQ(one[0], Vector2d(0, 0));
  }
}

TEST(PolygonArea3D, UnitSquareAnywhereAndShortLists) {
  TestRandom rnd(3);
  for (int trial = 0; trial < 50; ++trial) {
    const Vector n = rnd.UnitVector();
    Vector u, v;
    rnd.Basis(n, u, v);
    const Vector o = rnd.InBox(100);
    const std::vector<Vector> sq{o, o + u, o + u + v, o + v};
    EXPECT_NEAR(PolygonArea3D(sq), 1.0, 1e-6) << "trial " << trial;
  }
  EXPECT_EQ(PolygonArea3D(std::vector<Vector>{{0, 0, 0}, {1, 0, 0}}), 0.0);
  EXPECT_EQ(PolygonArea3D(std::vector<Vector>{}), 0.0);
}

// A repeated first point gives no direction for the measuring frame; the next edge gives it instead. The
// squares stand upright (in the planes y = 0 and x = 2), whose shadow on the XY plane has no area.
TEST(PolygonArea3D, RepeatedFirstPoint) {
  const std::vector<Vector> upright{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  EXPECT_NEAR(PolygonArea3D(upright), 1.0, 1e-6);
  const std::vector<Vector> side{{2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 3, 0}, {2, 3, 2}, {2, 0, 2}};
  EXPECT_NEAR(PolygonArea3D(side), 6.0, 6e-6);
  // All points on one spot: no area.
  EXPECT_EQ(PolygonArea3D(std::vector<Vector>{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}), 0.0);
}

// Random convex polygons laid into random planes: the area of the 2D outline by the shoelace formula. The
// plane fit stops at an absolute step of 1e-4, so only outlines whose second-smallest spread is well above the
// identity that regularises the fit are measured to within 1e-6.
TEST(PolygonArea3D, PropertyAgainstPlanarShoelace) {
  TestRandom rnd(5);
  int checked = 0;
  for (int trial = 0; trial < 100; ++trial) {
    const int count = 3 + trial % 9;
    std::vector<Vector2d> outline;
    Float angle = 0.0;
    for (int i = 0; i < count; ++i) {
      angle += rnd.Uniform(0.2, 2 * PI / count);
      if (angle >= 2 * PI) break;
      const Float r = rnd.Uniform(1, 5);
      outline.emplace_back(r * std::cos(angle), r * std::sin(angle));
    }
    if (outline.size() < 3) continue;
    Eigen::Matrix2d scatter = Eigen::Matrix2d::Zero();
    Eigen::Vector2d mean = Eigen::Vector2d::Zero();
    for (const Vector2d& p : outline) mean += Eigen::Vector2d(p.x, p.y);
    mean /= static_cast<double>(outline.size());
    for (const Vector2d& p : outline) {
      const Eigen::Vector2d d = Eigen::Vector2d(p.x, p.y) - mean;
      scatter += d * d.transpose();
    }
    if (Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d>(scatter).eigenvalues()(0) < 5.0) continue;
    ++checked;
    Float twice = 0.0;
    for (size_t i = 0; i < outline.size(); ++i) {
      const Vector2d& a = outline[i];
      const Vector2d& b = outline[(i + 1) % outline.size()];
      twice += a.x * b.y - b.x * a.y;
    }
    const Vector n = rnd.UnitVector();
    Vector u, v;
    rnd.Basis(n, u, v);
    const Vector o = rnd.InBox(20);
    std::vector<Vector> pts;
    for (const Vector2d& p : outline) pts.push_back(o + u * p.x + v * p.y);
    EXPECT_NEAR(PolygonArea3D(pts), std::fabs(twice) / 2, 1e-6 * std::fabs(twice)) << "trial " << trial;
  }
  EXPECT_GT(checked, 40);
}

TEST(PolygonArea3D, OutOfMemoryWritesOneDiagnosticAndAnswersZero) {
  ClearConsole();
  const std::vector<Vector> sq{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  SetAllocationFailure(0);
  const Float area = PolygonArea3D(sq);
  SetAllocationFailure(-1);
  EXPECT_EQ(area, 0.0);
  const auto& lines = GetDiagnosticLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, OutOfMemoryError().GetText());
  EXPECT_FALSE(lines[0].text.IsEmpty());
  EXPECT_EQ(lines[0].file.GetStd(), "..\\source\\gui\\lib_geom");
  EXPECT_EQ(lines[0].line, 159);
  EXPECT_TRUE(GetConsoleLines().empty());
  // With memory back, the same call measures and reports nothing.
  ClearConsole();
  EXPECT_NEAR(PolygonArea3D(sq), 1.0, 1e-6);
  EXPECT_TRUE(GetDiagnosticLines().empty());
}

TEST(Circumcenter3D, RightTriangleAndRejections) {
  Vector centre(7, 7, 7);
  Float radius = 7;
  ASSERT_TRUE(Circumcenter3D({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, centre, radius, 1e-9));
  EXPECT_TRUE(VectorNear(centre, Vector(1, 1, 0), 1e-15));
  EXPECT_NEAR(radius, std::sqrt(2.0), 1e-15);

  struct Case {
    Vector a, b, c;
    Float eps;
  } rejected[] = {
      {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, 1e-12},   // collinear
      {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, 1e-300},
      {{0, 0, 0}, {0.001, 0, 0}, {0, 1, 0}, 0.01},  // a side shorter than eps
      {{0, 0, 0}, {1, 0, 0}, {0, 0.01, 0}, 0.001},  // 2 |k|^2 = 2e-4 below eps
  };
  for (const Case& c : rejected) {
    Vector cc(7, 7, 7);
    Float r = 7;
    EXPECT_FALSE(Circumcenter3D(c.a, c.b, c.c, cc, r, c.eps));
    EXPECT_EQ(cc, Vector(7, 7, 7));
    EXPECT_EQ(r, 7.0);
  }
  // 2 |k|^2 exactly equal to eps still passes: k = (0, 0, 0.5) gives 0.5.
  EXPECT_TRUE(Circumcenter3D({0, 0, 0}, {1, 0, 0}, {0, 0.5, 0}, centre, radius, 0.5));
}

// The centre is equally far from all three corners, lies in their plane, and that distance is the radius.
TEST(Circumcenter3D, PropertyEqualDistances) {
  TestRandom rnd(17);
  int checked = 0;
  for (int trial = 0; trial < 500; ++trial) {
    const Vector a = rnd.InBox(10), b = rnd.InBox(10), c = rnd.InBox(10);
    if (Cross(b - a, c - a).GetLength() < 1.0) continue;
    Vector centre;
    Float radius = 0;
    ASSERT_TRUE(Circumcenter3D(a, b, c, centre, radius, 1e-9));
    const Float scale = 1e-9 * (1.0 + radius);
    EXPECT_NEAR((centre - a).GetLength(), radius, scale);
    EXPECT_NEAR((centre - b).GetLength(), radius, scale);
    EXPECT_NEAR((centre - c).GetLength(), radius, scale);
    EXPECT_NEAR(Dot(centre - a, Cross(b - a, c - a).GetNormalized()), 0.0, scale);
    ++checked;
  }
  EXPECT_GT(checked, 300);
}

TEST(Conventions, NaNCountsAsNonZeroLengthAndFailsComparisons) {
  // A NaN length normalises to NaN instead of the zero vector.
  const Vector v = GeomNormalize(Vector(kNaN, 0, 0));
  EXPECT_TRUE(std::isnan(v.x));
  EXPECT_EQ(GeomNormalize(Vector()), Vector());
  EXPECT_FALSE(PointOnSegment3D({kNaN, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1.0));
  EXPECT_EQ(GeomSafeInverse(0.0), 0.0);
  EXPECT_EQ(GeomSafeInverse(4.0), 0.25);
}

}  // namespace
