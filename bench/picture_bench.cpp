// Pictures of a frame: drawing a long path, and collecting and drawing a mesh with more polygons than a picture
// shows.
#include <benchmark/benchmark.h>

#include <random>

#include "c4d.h"
#include "c4d_primitives.h"
#include "run_picture.h"
#include "scene_build.h"
#include "scene_eval.h"

namespace {

// One path of `points` points bouncing about a box, as a generator's output.
FrameResult LongPath(Int32 points) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> x(-300, 300), y(-200, 200), z(-400, 400);
  FrameResult frame;
  GeneratorFrame g;
  g.name = "Path";
  g.output.kind = OutputShape::Kind::Spline;
  for (Int32 i = 0; i < points; ++i) g.output.points.emplace_back(x(rng), y(rng), z(rng));
  g.output.segments = {points};
  frame.generators.push_back(g);
  return frame;
}

void BM_DrawLongPath(benchmark::State& state) {
  const FrameResult frame = LongPath(static_cast<Int32>(state.range(0)));
  Picture picture;
  std::string error;
  for (auto _ : state) benchmark::DoNotOptimize(DrawFrame(frame, ViewKind::Perspective, picture, error));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawLongPath)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A plane primitive of n x n segments, its cache built as the host does.
struct DenseMesh {
  explicit DenseMesh(Int32 n) : doc(BaseDocument::Alloc()), eval(doc.get()) {
    BaseObject* plane = BaseObject::Alloc(Oplane);
    plane->GetDataInstance()->SetInt32(PRIM_PLANE_SUBW, n);
    plane->GetDataInstance()->SetInt32(PRIM_PLANE_SUBH, n);
    doc->InsertObject(plane, nullptr);
    eval.BuildCaches();
  }
  DocumentPtr doc;
  SceneEvaluator eval;
};

void BM_CollectDenseMesh(benchmark::State& state) {
  DenseMesh mesh(static_cast<Int32>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CollectSceneLines(mesh.doc.get()));
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_CollectDenseMesh)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DrawDenseMeshWireframe(benchmark::State& state) {
  DenseMesh mesh(static_cast<Int32>(state.range(0)));
  FrameResult frame;
  frame.scene = CollectSceneLines(mesh.doc.get());
  Picture picture;
  std::string error;
  for (auto _ : state) benchmark::DoNotOptimize(DrawFrame(frame, ViewKind::Perspective, picture, error));
}
BENCHMARK(BM_DrawDenseMeshWireframe)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
