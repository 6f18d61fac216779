// The ray collider's queries with its bounding volume hierarchy beside a plain scan of every polygon, on the same
// meshes and rays, and the cost of preparing a collider (Init). Small meshes show where the hierarchy starts to
// pay for its build.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "c4d.h"
#include "collider_queries.h"

namespace {

// A bumpy torus of about the given number of triangles (rings x 2 rings quads, each split in two).
PolygonObject* MakeTorus(Int32 triangles) {
  const Int32 rings = std::max<Int32>(2, static_cast<Int32>(std::lround(std::sqrt(triangles / 4.0))));
  const Int32 segments = 2 * rings;
  PolygonObject* op = PolygonObject::Alloc(rings * segments, 2 * rings * segments);
  auto& pts = op->Points();
  auto& polys = op->Polygons();
  pts.clear();
  polys.clear();
  std::mt19937 rng(5);
  // Bumps of a third of a polygon's size keep the surface rough but not spiky at every size.
  std::uniform_real_distribution<Float> bump(-1.0, 1.0);
  const Float bumpSize = 0.3 * 2.0 * PI * 0.35 / rings;
  for (Int32 i = 0; i < segments; ++i) {
    const Float u = 2.0 * PI * i / segments;
    for (Int32 j = 0; j < rings; ++j) {
      const Float v = 2.0 * PI * j / rings, r = 0.35 + bumpSize * bump(rng);
      pts.push_back(Vector((1.0 + r * std::cos(v)) * std::cos(u), r * std::sin(v), (1.0 + r * std::cos(v)) * std::sin(u)) *
                    100.0);
    }
  }
  auto at = [&](Int32 i, Int32 j) { return (i % segments) * rings + j % rings; };
  for (Int32 i = 0; i < segments; ++i)
    for (Int32 j = 0; j < rings; ++j) {
      polys.push_back(CPolygon(at(i, j), at(i + 1, j), at(i + 1, j + 1)));
      polys.push_back(CPolygon(at(i, j), at(i + 1, j + 1), at(i, j + 1)));
    }
  return op;
}

// Meshes are made once per size and kept for the whole run.
PolygonObject* Torus(Int32 triangles) {
  static std::map<Int32, std::unique_ptr<PolygonObject, void (*)(PolygonObject*)>> meshes;
  auto it = meshes.find(triangles);
  if (it == meshes.end())
    it = meshes
             .emplace(triangles, std::unique_ptr<PolygonObject, void (*)(PolygonObject*)>(
                                     MakeTorus(triangles),
                                     [](PolygonObject* op) {
                                       BaseObject* base = op;
                                       BaseObject::Free(base);
                                     }))
             .first;
  return it->second.get();
}

// Rays from all around towards points near the torus, with the long reach of a bounce search.
const std::vector<QueryRay>& Rays() {
  static const std::vector<QueryRay> rays = [] {
    std::vector<QueryRay> out;
    std::mt19937 rng(11);
    std::normal_distribution<Float> g(0.0, 1.0);
    std::uniform_real_distribution<Float> u(-1.0, 1.0);
    for (int i = 0; i < 1024; ++i) {
      const Vector origin = Vector(g(rng), g(rng), g(rng)).GetNormalized() * 400.0;
      const Vector target(u(rng) * 135.0, u(rng) * 35.0, u(rng) * 135.0);
      out.push_back(QueryRay{origin, target - origin});
    }
    return out;
  }();
  return rays;
}

constexpr Float kReach = 100000.0;

void Query(benchmark::State& state, GeRayCollider::Search search) {
  PolygonObject* mesh = Torus(static_cast<Int32>(state.range(0)));
  GeRayCollider* rc = GeRayCollider::Alloc();
  rc->SetSearch(search);
  rc->Init(mesh, false);
  RunQueries(state, rc, Rays(), kReach);
  state.counters["polygons"] = static_cast<double>(mesh->GetPolygonCount());
  GeRayCollider::Free(rc);
}

void BM_IntersectHierarchy(benchmark::State& state) { Query(state, GeRayCollider::Search::Hierarchy); }
void BM_IntersectScan(benchmark::State& state) { Query(state, GeRayCollider::Search::Scan); }
void BM_IntersectAutomatic(benchmark::State& state) { Query(state, GeRayCollider::Search::Automatic); }
void BM_IntersectCompact(benchmark::State& state) { Query(state, GeRayCollider::Search::CompactHierarchy); }

void Build(benchmark::State& state, GeRayCollider::Search search) {
  PolygonObject* mesh = Torus(static_cast<Int32>(state.range(0)));
  GeRayCollider* rc = GeRayCollider::Alloc();
  rc->SetSearch(search);
  for (auto _ : state) benchmark::DoNotOptimize(rc->Init(mesh, false));
  state.counters["polygons"] = static_cast<double>(mesh->GetPolygonCount());
  GeRayCollider::Free(rc);
}

void BM_InitAutomatic(benchmark::State& state) { Build(state, GeRayCollider::Search::Automatic); }
void BM_InitHierarchy(benchmark::State& state) { Build(state, GeRayCollider::Search::Hierarchy); }
void BM_InitScan(benchmark::State& state) { Build(state, GeRayCollider::Search::Scan); }
void BM_InitCompact(benchmark::State& state) { Build(state, GeRayCollider::Search::CompactHierarchy); }

// The four sizes of the comparison.
void Large(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 10000, 100000, 1000000}) b->Arg(n);
  b->ArgName("triangles");
}
// Small meshes, as collision sets make many of them: where the automatic choice switches.
void Small(benchmark::internal::Benchmark* b) {
  for (int n : {16, 36, 64, 144, 256, 576}) b->Arg(n);
  b->ArgName("triangles");
}

BENCHMARK(BM_IntersectHierarchy)->Apply(Large);
BENCHMARK(BM_IntersectScan)->Apply(Large);
BENCHMARK(BM_IntersectCompact)->Apply(Large);
BENCHMARK(BM_InitAutomatic)->Apply(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitCompact)->Apply(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectHierarchy)->Apply(Small);
BENCHMARK(BM_IntersectScan)->Apply(Small);
BENCHMARK(BM_IntersectAutomatic)->Apply(Small);
BENCHMARK(BM_InitHierarchy)->Apply(Small)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InitScan)->Apply(Small)->Unit(benchmark::kMicrosecond);

}  // namespace
