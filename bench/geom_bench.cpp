// Hot routines of the geometry library: ray and segment against triangles, winding numbers, polygon areas and
// the inverse bilinear solvers, each over a fixed batch of seeded random inputs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "lib_geom_bilinear.h"
#include "lib_geom_containment.h"
#include "lib_geom_measures.h"
#include "lib_geom_triquad.h"

namespace {

// Each benchmark below runs over a batch of this many inputs per iteration, so items processed are
// iterations times kBatch.
constexpr int kBatch = 1024;

struct RayCase {
  Vector P, d, T0, T1, T2;
};

// The fixed seed makes every call return the same cases, so the two triangle benchmarks time
// identical inputs.
std::vector<RayCase> RayCases() {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<Float> u(-5, 5);
  auto point = [&] { return Vector(u(gen), u(gen), u(gen)); };
  std::vector<RayCase> cases;
  for (int i = 0; i < kBatch; ++i) {
    // d stays zero here because its aim depends on the triangle corners. Braced initialisation
    // evaluates left to right, so P is drawn first, then T0, T1 and T2.
    RayCase c{point(), Vector(), point(), point(), point()};
    // d points from P to the triangle's centroid, moved by up to 1 unit per axis (0.2 × 5), so
    // many rays hit and the rest pass close by. d is not normalised: its length is the distance to
    // that aim point.
    c.d = (c.T0 + c.T1 + c.T2) / 3.0 + point() * 0.2 - c.P;
    cases.push_back(c);
  }
  return cases;
}

void BM_RayTriangleIntersect(benchmark::State& state) {
  const std::vector<RayCase> cases = RayCases();
  for (auto _ : state) {
    int hits = 0;
    for (const RayCase& c : cases) {
      Vector X;
      // The results are summed only so that DoNotOptimize has something to keep, which stops the
      // calls from being dropped.
      hits += RayTriangleIntersect(c.P, c.d, c.T0, c.T1, c.T2, X, nullptr, 1e-9);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RayTriangleIntersect);

void BM_SegmentTriangleIntersectProjected(benchmark::State& state) {
  const std::vector<RayCase> cases = RayCases();
  for (auto _ : state) {
    int hits = 0;
    for (const RayCase& c : cases) {
      Vector X;
      // The segment ends at P + 2d, twice as far as the aim point, so it runs through the aim
      // point instead of stopping at it.
      hits += SegmentTriangleIntersectProjected(c.P, c.P + c.d * 2.0, c.T0, c.T1, c.T2, X, nullptr, 1e-9);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SegmentTriangleIntersectProjected);

// A star-shaped polygon of n corners and points spread over its box.
void PolygonAndPoints(int n, std::vector<Vector2d>& polygon, std::vector<Vector2d>& points) {
  // Corner radii of 2 to 5 keep the polygon inside the [-5, 5] box that the points fill, so some
  // points fall inside and some outside. Corners go round at rising angles: with n = 8 the step is
  // π/4.
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<Float> r(2, 5), u(-5, 5);
  for (int i = 0; i < n; ++i) {
    const Float a = 2 * PI * i / n, radius = r(gen);
    polygon.emplace_back(radius * std::cos(a), radius * std::sin(a));
  }
  for (int i = 0; i < kBatch; ++i) points.emplace_back(u(gen), u(gen));
}

void BM_WindingNumber2D(benchmark::State& state) {
  std::vector<Vector2d> polygon, points;
  // range(0) is the corner count, 8 or 64, which sets the cost of each query.
  PolygonAndPoints(static_cast<int>(state.range(0)), polygon, points);
  for (auto _ : state) {
    Int64 sum = 0;
    for (const Vector2d& p : points) sum += WindingNumber2D(p, polygon);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_WindingNumber2D)->Arg(8)->Arg(64);

void BM_PointInPolygonRay2D(benchmark::State& state) {
  std::vector<Vector2d> polygon, points;
  PolygonAndPoints(static_cast<int>(state.range(0)), polygon, points);
  for (auto _ : state) {
    int inside = 0;
    for (const Vector2d& p : points) inside += PointInPolygonRay2D(p, polygon);
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PointInPolygonRay2D)->Arg(8)->Arg(64);

void BM_PolygonArea3D(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Vector> polygon;
  // V = z × U is perpendicular to U, and both are normalised, so the polygon is a regular n-gon of
  // radius 4 about (3, -1, 2) in a tilted plane. Its area is ½·n·16·sin(2π/n): 32 for n = 4, about
  // 49.9 for n = 32.
  const Vector U = Vector(1, 2, 0.5).GetNormalized(), V = Cross(Vector(0, 0, 1), U).GetNormalized();
  for (int i = 0; i < n; ++i) {
    const Float a = 2 * PI * i / n;
    polygon.push_back(Vector(3, -1, 2) + U * (4 * std::cos(a)) + V * (4 * std::sin(a)));
  }
  for (auto _ : state) benchmark::DoNotOptimize(PolygonArea3D(polygon));
}
BENCHMARK(BM_PolygonArea3D)->Arg(4)->Arg(32);

void BM_QuadInverseBilinear(benchmark::State& state) {
  const bool newton = state.range(0) != 0;
  // The corners have different z values, so the quad is not planar.
  const Vector Q0(0, 0, 0), Q1(2, 0, 0.3), Q2(3, 2, 0.1), Q3(0, 1, -0.2);
  std::mt19937_64 gen(13);
  std::uniform_real_distribution<Float> u(0, 1);
  std::vector<Vector> points;
  // Each point is made by interpolating at known parameters in [0, 1]², so the solvers always get
  // a point that lies on the quad.
  for (int i = 0; i < kBatch; ++i) points.push_back(BilinearInterpolate(Q0, Q1, Q2, Q3, u(gen), u(gen)));
  for (auto _ : state) {
    Float sum = 0;
    for (const Vector& P : points) {
      Vector2d uv;
      if (newton)
        QuadInverseBilinearNewton(Q0, Q1, Q2, Q3, P, 8, uv);
      else
        QuadInverseBilinearAnalytic(Q0, Q1, Q2, Q3, P, uv);
      sum += uv.x + uv.y;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetLabel(newton ? "Newton, 8 steps" : "analytic");
}
BENCHMARK(BM_QuadInverseBilinear)->Arg(0)->Arg(1);

}  // namespace
