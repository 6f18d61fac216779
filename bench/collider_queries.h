// The query loop of the ray collider benchmarks: one Intersect an iteration, along a set of rays in turn.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "c4d.h"

struct QueryRay {
  Vector origin, direction;
};

// Counts the queries as items, and reports the mean number of hits a query found.
inline void RunQueries(benchmark::State& state, GeRayCollider* rc, const std::vector<QueryRay>& rays, Float reach) {
  size_t i = 0;
  Int64 hits = 0;
  for (auto _ : state) {
    const QueryRay& r = rays[i++ % rays.size()];
    benchmark::DoNotOptimize(rc->Intersect(r.origin, r.direction, reach, false));
    hits += rc->GetIntersectionCount();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hits/ray"] = static_cast<double>(hits) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
