// Corner tests, bisectors, barycentric coordinates, point-in-triangle and point-in-polygon tests, winding
// numbers and mean value weights.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom_test_support.h"
#include "lib_geom_containment.h"

namespace {

TEST(IsConvexCorner, Table) {
  const Vector up(0, 0, 1);
  struct Case {
    const char* what;
    Vector K, L, M, n;
    Bool expected;
  } cases[] = {
      {"counter-clockwise turn seen from +z", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, up, false},
      {"clockwise turn seen from +z", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, up, true},
      {"clockwise seen from -z", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, -up, true},
      {"edges along one direction", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, up, true},
      {"straight run", {0, 0, 0}, {1, 0, 0}, {-3, 0, 0}, up, true},
      {"same turns away from the origin", {5, 5, 2}, {6, 5, 2}, {5, 6, 2}, up, false},
      {"", {5, 5, 2}, {5, 6, 2}, {6, 5, 2}, up, true},
      // The parallel-edge screen looks at the edges from K, wherever the corner lies.
      {"straight run away from the origin", {5, 5, 0}, {6, 5, 0}, {4, 5, 0}, up, true},
      {"L and M on one line through the origin but a real turn", {2, 0, 0}, {1, 1, 0}, {2, 2, 0}, -up, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsConvexCorner(c.K, c.L, c.M, c.n), c.expected) << c.what;
}

TEST(IsConvexCorner2D, ClockwiseInTheXYPlaneIsConvex) {
  // M -> K -> L: down then right is a left (counter-clockwise) turn.
  EXPECT_FALSE(IsConvexCorner2D({0, 0}, {1, 0}, {0, 1}));
  EXPECT_TRUE(IsConvexCorner2D({0, 0}, {0, 1}, {1, 0}));
  EXPECT_TRUE(IsConvexCorner2D({3, 3}, {4, 3}, {2, 3}));  // straight run
  // Every corner of a clockwise square is convex, none of the counter-clockwise one.
  const Vector2d cw[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    const Vector2d& M = cw[(i + 3) % 4];
    const Vector2d& K = cw[i];
    const Vector2d& L = cw[(i + 1) % 4];
    EXPECT_TRUE(IsConvexCorner2D(K, L, M)) << i;
    EXPECT_FALSE(IsConvexCorner2D(K, M, L)) << i;
  }
}

TEST(CornerBisector, Table) {
  const Vector n(0, 0, 1);
  const Float h = std::sqrt(0.5);
  struct Case {
    const char* what;
    Vector u, v;
    Float lu, lv;
    Vector expected;
  } cases[] = {
      {"lengths not given", {1, 0, 0}, {0, 1, 0}, 0, 0, {h, h, 0}},
      {"lengths given", {2, 0, 0}, {0, 3, 0}, 2, 3, {h, h, 0}},
      {"unit lengths: edge normals averaged", {1, 0, 0}, {0, 1, 0}, 1, 1, {-h, -h, 0}},
      // Only both lengths 1 average the edge normals; one unit length beside another is an ordinary length.
      {"first length 1, second not given", {1, 0, 0}, {0, 1, 0}, 1, 0, {h, h, 0}},
      {"first not given, second length 1", {1, 0, 0}, {0, 1, 0}, 0, 1, {h, h, 0}},
      {"first length 1, second length 2", {1, 0, 0}, {0, 2, 0}, 1, 2, {h, h, 0}},
      {"parallel edges", {1, 0, 0}, {1, 0, 0}, 0, 0, {0, 1, 0}},
      {"opposite edges", {1, 0, 0}, {-1, 0, 0}, 0, 0, {0, -1, 0}},
      // Edge normals that cancel: the first one is answered as it is, not normalised.
      {"cancelling edge normals", {2, 0, 0}, {2, 0, 5}, 1, 1, {0, -2, 0}},
      // Bisector along n: nothing perpendicular to n is left, r is answered.
      {"bisector along the normal", {1, 0, 1}, {-1, 0, 1}, 0, 0, {0, 0, -1}},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(VectorNear(CornerBisector(c.u, c.v, n, c.lu, c.lv), c.expected, 1e-12)) << c.what;
}

// In-plane edges: the answer is the unit bisector of the two edge directions, pointing away from the corner's
// inside for a clockwise turn about n and into it otherwise.
TEST(CornerBisector, PropertyInPlaneEdges) {
  TestRandom rnd(23);
  int checked = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const Vector n = rnd.UnitVector();
    Vector a, b;
    rnd.Basis(n, a, b);
    const Float au = rnd.Uniform(0, 2 * PI), av = rnd.Uniform(0, 2 * PI);
    const Vector u = (a * std::cos(au) + b * std::sin(au)) * rnd.Uniform(0.5, 3);
    const Vector v = (a * std::cos(av) + b * std::sin(av)) * rnd.Uniform(0.5, 3);
    const Vector uh = u.GetNormalized(), vh = v.GetNormalized();
    if ((uh + vh).GetLength() < 0.01 || (uh - vh).GetLength() < 0.01) continue;
    ++checked;
    const Float sign = Dot(Cross(vh, uh), n) > 0 ? -1.0 : 1.0;
    // With the lengths given the unit edges are averaged, without them the edges as they are.
    EXPECT_TRUE(VectorNear(CornerBisector(u, v, n, u.GetLength(), v.GetLength()), (uh + vh).GetNormalized() * sign, 1e-9))
        << "trial " << trial;
    EXPECT_TRUE(VectorNear(CornerBisector(u, v, n, 0, 0), (u + v).GetNormalized() * sign, 1e-9)) << "trial " << trial;
  }
  EXPECT_GT(checked, 250);
}

TEST(Barycentric, CornersCentroidDegenerateAndOffPlane) {
  const Vector T0(1, 2, 3), T1(4, 2, 3), T2(1, 6, 3);
  EXPECT_TRUE(Vector2dNear(BarycentricUV(T1, T0, T1, T2), Vector2d(0, 1), 1e-15));
  EXPECT_TRUE(Vector2dNear(BarycentricUV(T2, T0, T1, T2), Vector2d(1, 0), 1e-15));
  EXPECT_TRUE(Vector2dNear(BarycentricUV(T0, T0, T1, T2), Vector2d(0, 0), 0.0));
  const Vector centroid = (T0 + T1 + T2) / 3.0;
  EXPECT_TRUE(VectorNear(BarycentricWeights(centroid, T0, T1, T2), Vector(1.0 / 3, 1.0 / 3, 1.0 / 3), 1e-14));
  // Above the plane: the projection is measured.
  EXPECT_TRUE(VectorNear(BarycentricWeights(centroid + Vector(0, 0, 9), T0, T1, T2), Vector(1.0 / 3, 1.0 / 3, 1.0 / 3),
                         1e-14));
  // Degenerate triangle: (0, 0), so all weight on T0.
  const Vector D0(0, 0, 0), D1(1, 1, 1), D2(3, 3, 3);
  EXPECT_EQ(BarycentricUV({5, -2, 7}, D0, D1, D2), Vector2d(0, 0));
  EXPECT_EQ(BarycentricWeights({5, -2, 7}, D0, D1, D2), Vector(1, 0, 0));
}

TEST(Barycentric, PropertyRebuildsTheWeights) {
  TestRandom rnd(29);
  int checked = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const Vector T0 = rnd.InBox(10), T1 = rnd.InBox(10), T2 = rnd.InBox(10);
    const Vector normal = Cross(T1 - T0, T2 - T0);
    if (normal.GetLength() < 1.0) continue;
    ++checked;
    const Float w1 = rnd.Uniform(-1, 2), w2 = rnd.Uniform(-1, 2);
    const Vector P = T0 * (1 - w1 - w2) + T1 * w1 + T2 * w2 + normal.GetNormalized() * rnd.Uniform(-5, 5);
    EXPECT_TRUE(VectorNear(BarycentricWeights(P, T0, T1, T2), Vector(1 - w1 - w2, w1, w2), 1e-9)) << trial;
    EXPECT_EQ(PointInTriangle3D(P, T0, T1, T2), w1 >= 0 && w2 >= 0 && w1 + w2 <= 1) << trial;
  }
  EXPECT_GT(checked, 200);
}

TEST(PointInTriangle3D, EdgesInsideAndDegenerate) {
  const Vector T0(0, 0, 0), T1(1, 0, 0), T2(0, 1, 0);
  EXPECT_TRUE(PointInTriangle3D({0.5, 0.5, 0}, T0, T1, T2));  // on T1-T2: x + y = 1 counts
  EXPECT_TRUE(PointInTriangle3D({0.25, 0.25, 4}, T0, T1, T2));
  EXPECT_FALSE(PointInTriangle3D({0.75, 0.5, 0}, T0, T1, T2));
  EXPECT_FALSE(PointInTriangle3D({-0.001, 0.5, 0}, T0, T1, T2));
  // A degenerate triangle accepts every point.
  EXPECT_TRUE(PointInTriangle3D({100, -3, 2}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}));
}

TEST(PointInTriangle2D, Table) {
  const Vector2d T0(0, 0), T1(4, 0), T2(0, 4);
  struct Case {
    Vector2d P;
    Bool expected;
  } cases[] = {
      {{0, 0}, true},    // T0
      {{4, 0}, false},   // T1 lies on T1-T2
      {{0, 4}, false},   // T2 as well
      {{2, 0}, true},    // on T0-T1
      {{0, 3}, true},    // on T0-T2
      {{2, 2}, false},   // on T1-T2
      {{1, 1}, true},
      {{3, 3}, false},
      {{-1, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PointInTriangle2D(c.P, T0, T1, T2), c.expected) << c.P.x << "," << c.P.y;
  // Clockwise corners answer the same.
  EXPECT_TRUE(PointInTriangle2D({1, 1}, T0, T2, T1));
  EXPECT_FALSE(PointInTriangle2D({0, 0}, {0, 0}, {1, 1}, {2, 2}));  // degenerate: never
}

// Against an orientation test of the three edges, away from the edges.
TEST(PointInTriangle2D, PropertyAgainstEdgeOrientation) {
  TestRandom rnd(31);
  int inside = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    const Vector2d T0 = rnd.InSquare(5), T1 = rnd.InSquare(5), T2 = rnd.InSquare(5), P = rnd.InSquare(5);
    const Float area = Cross(T1 - T0, T2 - T0);
    if (std::fabs(area) < 0.5) continue;
    const Float e0 = Cross(T1 - T0, P - T0), e1 = Cross(T2 - T1, P - T1), e2 = Cross(T0 - T2, P - T2);
    if (std::fabs(e0) < 1e-6 || std::fabs(e1) < 1e-6 || std::fabs(e2) < 1e-6) continue;
    const bool expected = (e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0);
    inside += expected;
    EXPECT_EQ(PointInTriangle2D(P, T0, T1, T2), expected) << trial;
  }
  EXPECT_GT(inside, 100);
}

TEST(WindingNumber2D, SquaresRingsAndEmpty) {
  const std::vector<Vector2d> ccw{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const std::vector<Vector2d> cw{ccw.rbegin(), ccw.rend()};
  const std::vector<Vector2d> twice{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
  EXPECT_EQ(WindingNumber2D({2, 2}, ccw), 1);
  EXPECT_EQ(WindingNumber2D({2, 2}, cw), -1);
  EXPECT_EQ(WindingNumber2D({5, 2}, ccw), 0);
  EXPECT_EQ(WindingNumber2D({2, 2}, twice), 2);
  EXPECT_EQ(WindingNumber2D({2, 2}, std::vector<Vector2d>{}), 0);
}

TEST(WindingNumberOnEdge2D, ReportsCrossingEdgesOnly) {
  const std::vector<Vector2d> ccw{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const std::vector<Vector2d> cw{ccw.rbegin(), ccw.rend()};
  Int64 edge = 77;
  EXPECT_EQ(WindingNumberOnEdge2D({4, 2}, ccw, edge), 1);
  EXPECT_EQ(edge, 1);
  EXPECT_EQ(WindingNumberOnEdge2D({0, 1}, ccw, edge), 1);
  EXPECT_EQ(edge, 3);
  EXPECT_EQ(WindingNumberOnEdge2D({0, 1}, cw, edge), 1);  // on an edge answers 1 whatever the orientation
  EXPECT_EQ(edge, 3);
  // A horizontal edge never spans P's height: the winding number, no edge.
  EXPECT_EQ(WindingNumberOnEdge2D({2, 0}, ccw, edge), 1);
  EXPECT_EQ(edge, -1);
  EXPECT_EQ(WindingNumberOnEdge2D({2, 2}, cw, edge), -1);
  EXPECT_EQ(edge, -1);
  EXPECT_EQ(WindingNumberOnEdge2D({9, 2}, ccw, edge), 0);
  EXPECT_EQ(edge, -1);
}

// Random (also self-crossing) polygons: the winding number equals the sum of the signed angles under which
// the edges are seen from P, in whole turns.
TEST(WindingNumber2D, PropertyAgainstAngleSum) {
  TestRandom rnd(37);
  int checked = 0;
  for (int trial = 0; trial < 500; ++trial) {
    std::vector<Vector2d> poly;
    const int count = 3 + trial % 10;
    for (int i = 0; i < count; ++i) poly.push_back(rnd.InSquare(5));
    const Vector2d P = rnd.InSquare(5);
    bool nearEdge = false;
    Float angle = 0;
    for (int i = 0; i < count; ++i) {
      const Vector2d a = poly[i] - P, b = poly[(i + 1) % count] - P;
      const Vector2d e = b - a;
      const Float len = e.GetLength();
      if (len > 0 && std::fabs(Cross(e, Vector2d() - a)) / len < 1e-6) nearEdge = true;
      if (a.GetLength() < 1e-6) nearEdge = true;
      angle += std::atan2(Cross(a, b), Dot(a, b));
    }
    if (nearEdge) continue;
    ++checked;
    const Int64 expected = std::llround(angle / (2 * PI));
    EXPECT_EQ(WindingNumber2D(P, poly), expected) << trial;
    Int64 edge = 0;
    EXPECT_EQ(WindingNumberOnEdge2D(P, poly, edge), expected) << trial;
    EXPECT_EQ(edge, -1);
  }
  EXPECT_GT(checked, 400);
}

TEST(PointInPolygonRay2D, VerticesAndTheRayWindow) {
  const std::vector<Vector2d> house{{0, 0}, {4, 0}, {6, 2}, {4, 4}, {0, 4}};
  EXPECT_TRUE(PointInPolygonRay2D({2, 2}, house));     // the ray passes through the vertex (6, 2): counted once
  EXPECT_FALSE(PointInPolygonRay2D({4, 0}, house));    // on a vertex: outside
  EXPECT_FALSE(PointInPolygonRay2D({4.00005, 0}, house));
  EXPECT_FALSE(PointInPolygonRay2D({8, 2}, house));
  const std::vector<Vector2d> square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  EXPECT_TRUE(PointInPolygonRay2D({2, 2}, square));
  // The ray's hit window reaches 1 unit behind P: an edge 0.5 to the left still counts, 1.5 to the left not.
  EXPECT_TRUE(PointInPolygonRay2D({4.5, 2}, square));
  EXPECT_FALSE(PointInPolygonRay2D({5.5, 2}, square));
  // ... and 10001 units ahead of it: of a box from x = 10000 to 10002 only the near wall counts.
  const std::vector<Vector2d> box{{10000, -10}, {10002, -10}, {10002, 10}, {10000, 10}};
  EXPECT_TRUE(PointInPolygonRay2D({0, 0}, box));
  const std::vector<Vector2d> far{{20000, -10}, {20001, -10}, {20001, 10}, {20000, 10}};
  EXPECT_FALSE(PointInPolygonRay2D({0, 0}, far));
  // A vertex exactly on P's line counts once at any distance (the triangle only touches the line there).
  const std::vector<Vector2d> touching{{30000, 2}, {30001, 12}, {29999, 12}};
  EXPECT_TRUE(PointInPolygonRay2D({0, 2}, touching));
  // A vertex where the polygon only touches the ray also counts once: a notch from above makes an inside
  // point even.
  const std::vector<Vector2d> notched{{0, 0}, {10, 0}, {10, 4}, {6, 4}, {5, 2}, {4, 4}, {0, 4}};
  EXPECT_FALSE(PointInPolygonRay2D({2, 2}, notched));
  EXPECT_TRUE(PointInPolygonRay2D({2, 1}, notched));
  EXPECT_FALSE(PointInPolygonRay2D({1, 1}, std::vector<Vector2d>{}));
}

TEST(PointInPolygonRay2D, FailedFlagAllocationAnswersFalse) {
  const std::vector<Vector2d> square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  SetAllocationFailure(0);
  const Bool inside = PointInPolygonRay2D({2, 2}, square);
  SetAllocationFailure(-1);
  EXPECT_FALSE(inside);
  EXPECT_TRUE(PointInPolygonRay2D({2, 2}, square));
}

// Away from vertices, edges and P's horizontal line through a vertex, the even-odd count agrees with the
// winding number's parity for a polygon well inside the ray's reach.
TEST(PointInPolygonRay2D, PropertyAgainstWindingParity) {
  TestRandom rnd(41);
  int checked = 0;
  for (int trial = 0; trial < 500; ++trial) {
    std::vector<Vector2d> poly;
    const int count = 3 + trial % 10;
    for (int i = 0; i < count; ++i) poly.push_back(rnd.InSquare(5));
    const Vector2d P = rnd.InSquare(5);
    bool ambiguous = false;
    for (int i = 0; i < count; ++i) {
      const Vector2d& a = poly[i];
      const Vector2d& b = poly[(i + 1) % count];
      if (std::fabs(a.y - P.y) < 2e-3) ambiguous = true;
      // Anything within reach of the window behind P, or near an edge.
      const Float len = (b - a).GetLength();
      if (len > 0 && std::fabs(Cross(b - a, P - a)) / len < 1e-3) ambiguous = true;
      const Float lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
      if (lo < P.y && P.y < hi) {
        const Float x = a.x + (P.y - a.y) / (b.y - a.y) * (b.x - a.x);
        if (x < P.x && x > P.x - 1.01) ambiguous = true;
      }
    }
    if (ambiguous) continue;
    ++checked;
    EXPECT_EQ(PointInPolygonRay2D(P, poly), (WindingNumber2D(P, poly) % 2) != 0) << trial;
  }
  EXPECT_GT(checked, 200);
}

TEST(MeanValueCoordinates, VerticesEdgesCentreAndShortLists) {
  const std::vector<Vector> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int k = 0; k < 4; ++k) {
    const auto r = MeanValueCoordinates(square[k], square);
    ASSERT_TRUE(r.IsOk());
    ASSERT_EQ(r.GetValue().GetCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.GetValue()[i], i == k ? 1.0 : 0.0) << k << " " << i;
  }
  const auto mid = MeanValueCoordinates({1, 0.5, 0}, square);
  ASSERT_TRUE(mid.IsOk());
  const Float midExpected[] = {0, 0.5, 0.5, 0};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(mid.GetValue()[i], midExpected[i]) << i;
  // On the closing edge (p3, p0), a quarter of the way from p3.
  const auto closing = MeanValueCoordinates({0, 0.75, 0}, square);
  const Float closingExpected[] = {0.25, 0, 0, 0.75};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(closing.GetValue()[i], closingExpected[i]) << i;
  // Centre: r = sqrt(1/2), every angle 90 degrees, t = tan(45) / 2; w = 2 t / r = sqrt(2).
  const auto centre = MeanValueCoordinates({0.5, 0.5, 0}, square);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(centre.GetValue()[i], std::sqrt(2.0), 1e-14) << i;

  // Just off the end of an edge (within the 1e-4 across it) the ratio exceeds 1 and is clamped: the other end
  // gets exactly 0.
  const auto offEnd = MeanValueCoordinates({1, 5e-5, 0}, square);
  ASSERT_TRUE(offEnd.IsOk());
  EXPECT_EQ(offEnd.GetValue()[1], 1.0);
  EXPECT_EQ(offEnd.GetValue()[0], 0.0);

  const auto single = MeanValueCoordinates({3, 3, 3}, std::vector<Vector>{{1, 2, 3}});
  ASSERT_TRUE(single.IsOk());
  ASSERT_EQ(single.GetValue().GetCount(), 1);
  EXPECT_EQ(single.GetValue()[0], 1.0);
  const auto empty = MeanValueCoordinates({3, 3, 3}, std::vector<Vector>{});
  EXPECT_TRUE(empty.IsOk());
  EXPECT_EQ(empty.GetValue().GetCount(), 0);
}

TEST(MeanValueCoordinates, FailedAllocationHoldsTheOutOfMemoryError) {
  const std::vector<Vector> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (const Int64 succeed : {0, 1, 2, 3}) {
    SetAllocationFailure(succeed);
    const auto r = MeanValueCoordinates({0.5, 0.5, 0}, square);
    SetAllocationFailure(-1);
    EXPECT_TRUE(r.IsError()) << succeed;
    EXPECT_EQ(r.GetError().GetCode(), HOSTERRORCODE::OUTOFMEMORY);
    EXPECT_EQ(r.GetValue().GetCount(), 0);
  }
}

// Convex polygons in random planes: the weights follow tan(alpha / 2) of the angles at P (from atan2), and
// divided by their sum they rebuild P.
TEST(MeanValueCoordinates, PropertyAgainstHalfAngleTangents) {
  TestRandom rnd(43);
  for (int trial = 0; trial < 200; ++trial) {
    const int count = 3 + trial % 8;
    const Vector n = rnd.UnitVector();
    Vector u, v;
    rnd.Basis(n, u, v);
    const Vector o = rnd.InBox(10);
    // Corners on a circle make a convex polygon; a convex combination of them lies inside.
    std::vector<Vector> poly;
    const Float r = rnd.Uniform(2, 4);
    for (int i = 0; i < count; ++i) {
      const Float a = 2 * PI * (i + rnd.Uniform(0.1, 0.9)) / count;
      poly.push_back(o + u * (r * std::cos(a)) + v * (r * std::sin(a)));
    }
    Vector P;
    Float total = 0;
    for (int i = 0; i < count; ++i) {
      const Float lambda = rnd.Uniform(0.1, 1);
      P += poly[i] * lambda;
      total += lambda;
    }
    P = P / total;
    const auto result = MeanValueCoordinates(P, poly);
    ASSERT_TRUE(result.IsOk());
    const BaseArray<Float>& w = result.GetValue();
    ASSERT_EQ(w.GetCount(), count);
    std::vector<Float> halfTan(count);
    for (int i = 0; i < count; ++i) {
      const Vector a = poly[i] - P, b = poly[(i + 1) % count] - P;
      halfTan[i] = std::tan(std::atan2(Cross(a, b).GetLength(), Dot(a, b)) / 2);
    }
    Float sum = 0;
    Vector weighted;
    for (int i = 0; i < count; ++i) {
      const Float expected = (halfTan[(i + count - 1) % count] + halfTan[i]) / (2 * (poly[i] - P).GetLength());
      EXPECT_NEAR(w[i], expected, 1e-12 * (1 + expected)) << trial << " " << i;
      sum += w[i];
      weighted += poly[i] * w[i];
    }
    EXPECT_TRUE(VectorNear(weighted / sum, P, 1e-9)) << trial;
  }
}

}  // namespace
