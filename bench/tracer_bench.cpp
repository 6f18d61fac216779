// The path tracer in a closed box room: one path of many bounces, as plain mirror, with random deviation, and
// aligned along the surface (which probes for free space at every bounce).
#include <benchmark/benchmark.h>

#include "VantorelBuildStages.h"
#include "VantorelParams.h"

namespace {

// A cube room [-5, 5]^3 whose six walls face inwards.
PolygonObject* MakeRoom() {
  PolygonObject* room = PolygonObject::Alloc(0, 0);
  auto& pts = room->Points();
  auto& polys = room->Polygons();
  for (int axis = 0; axis < 3; ++axis) {
    for (const Float side : {-1.0, 1.0}) {
      Vector n, e1, e2;
      (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = -side;
      (axis == 0 ? e1.y : axis == 1 ? e1.z : e1.x) = 5.0;
      // e1 has length 5 and n is a unit vector, so e2 also has length 5 and each quad covers a
      // full 10 × 10 face.
      e2 = Cross(e1, n);  // e2 x e1 runs along n: the face looks inwards
      const Vector c = n * -5.0;
      const Int32 base = static_cast<Int32>(pts.size());
      // The four corners are listed in order around the face, which gives one quad per wall: six
      // polygons and 24 points.
      for (const Vector& p : {c - e1 - e2, c - e1 + e2, c + e1 + e2, c + e1 - e2}) pts.push_back(p);
      polys.push_back(CPolygon(base, base + 1, base + 2, base + 3));
    }
  }
  return room;
}

void TraceInRoom(benchmark::State& state, Float randomAngle, Float alignment) {
  QPXVantorel vantorel;
  BaseObject* op = BaseObject::Alloc(Onull);
  BaseContainer bc;
  bc.SetInt32(vantorel::LengthMode, 1);
  bc.SetFloat(vantorel::Backtrack, 0.1);
  // The point cap and the point at which randomness stops are both far above the largest end count
  // of 10,000.
  bc.SetInt32(vantorel::PointCap, 1000000);
  bc.SetInt32(vantorel::BounceThresholdCount, 10);
  bc.SetInt32(vantorel::StopRandomnessAtPoint, 1000000000);
  bc.SetInt32(vantorel::AngleMode, 1);
  bc.SetFloat(vantorel::RandomAngle, randomAngle);
  bc.SetFloat(vantorel::Alignment, alignment);
  bc.SetFloat(vantorel::PercentToAdd, 0.95);
  ColliderSet colliders;
  BaseObject* room = MakeRoom();
  colliders.colliderObjects.Append(room);
  GeRayCollider* rc = GeRayCollider::Alloc();
  // The collider is built once, outside the timed loop, so iterations time tracing only.
  rc->Init(room, false);
  colliders.rayColliders.Append(rc);
  // Parameters are read after bc is fully set, and every iteration reuses them.
  const TraceParameters parameters = ReadTraceParameters(bc);

  QPXVantorel::PathEmitter emitter;
  emitter.endCount = static_cast<Int32>(state.range(0));
  emitter.emitterPosition = Vector(0.3, -0.2, 0.1);
  emitter.emissionAxis = Vector(1, 0.6, 0.3);
  emitter.upVector = Vector(0, 1, 0);
  Int64 points = 0;
  for (auto _ : state) {
    // Seeds are remade with the same values each iteration, so every iteration traces the same
    // path.
    EmitterSeeds seeds = SeedEmitter(12345, 0);
    Path path;
    vantorel.TracePath(op, bc, emitter, colliders, Vector(), parameters, seeds, path);
    points += path.GetCount();
    benchmark::DoNotOptimize(path.GetFirst());
  }
  // Items are the total points traced, so the rate is points per second rather than paths per
  // second.
  state.SetItemsProcessed(points);
  for (GeRayCollider*& r : colliders.rayColliders) GeRayCollider::Free(r);
  BaseObject::Free(room);
  BaseObject::Free(op);
}

void BM_MirrorBounces(benchmark::State& state) { TraceInRoom(state, 0.0, 0.0); }
// Only RandomAngle differs from the mirror case, which isolates the cost of random deviation.
void BM_RandomBounces(benchmark::State& state) { TraceInRoom(state, 0.26, 0.0); }
// A nonzero Alignment turns on the surface-aligned mode, with RandomAngle back at zero.
void BM_SurfaceAlignedBounces(benchmark::State& state) { TraceInRoom(state, 0.0, 0.5); }

BENCHMARK(BM_MirrorBounces)->Arg(1000)->Arg(10000);
BENCHMARK(BM_RandomBounces)->Arg(1000)->Arg(10000);
BENCHMARK(BM_SurfaceAlignedBounces)->Arg(1000);

}  // namespace
