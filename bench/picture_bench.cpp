// Pictures of a frame: drawing a long path, a frame crowded with everything a picture thins, and collecting and
// drawing a mesh with more polygons than a picture shows. The sizes of the PNG and SVG files are counters.
#include <benchmark/benchmark.h>

#include <random>

#include "c4d.h"
#include "c4d_primitives.h"
#include "run_picture.h"
#include "scene_build.h"
#include "scene_eval.h"

namespace {

std::mt19937 rng(7);
std::uniform_real_distribution<double> x(-300, 300), y(-200, 200), z(-400, 400);
Vector InBox() { return Vector(x(rng), y(rng), z(rng)); }

// One path of `points` points bouncing about a box, as a generator's output.
FrameResult LongPath(Int32 points) {
  FrameResult frame;
  GeneratorFrame g;
  g.name = "Path";
  g.output.kind = OutputShape::Kind::Spline;
  for (Int32 i = 0; i < points; ++i) g.output.points.push_back(InBox());
  g.output.segments = {points};
  frame.generators.push_back(g);
  return frame;
}

void Draw(benchmark::State& state, const FrameResult& frame) {
  Picture picture;
  std::string error;
  for (auto _ : state) benchmark::DoNotOptimize(DrawFrame(frame, ViewKind::Perspective, picture, error));
  state.counters["svg_MB"] = picture.svg.size() / 1e6;
  state.counters["png_MB"] = picture.png.size() / 1e6;
}

void BM_DrawLongPath(benchmark::State& state) {
  Draw(state, LongPath(static_cast<Int32>(state.range(0))));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawLongPath)->Arg(1000)->Arg(50000)->Arg(1500000)->Unit(benchmark::kMillisecond);

// A frame with the most scene polygons a picture draws, a path of a million points, and scene splines and white
// guide lines (cased) far beyond what a picture draws: the largest picture there is.
void BM_DrawCrowdedFrame(benchmark::State& state) {
  FrameResult frame = LongPath(1000000);
  for (Int32 i = 0; i < 200000; ++i) {
    GuideMark m;
    m.kind = GuideMark::Kind::Line;
    m.a = InBox(), m.b = InBox(), m.color = Vector(1, 1, 1);
    frame.generators[0].guides.push_back(m);
  }
  for (Int64 i = 0; i < kMaxScenePolygons; ++i) {
    const Vector quad[4] = {InBox(), InBox(), InBox(), InBox()};
    frame.scene.polygons.Add(quad);
  }
  frame.scene.scenePolygons = kMaxScenePolygons;
  std::vector<Vector> spline;
  for (Int32 i = 0; i < 200000; ++i) spline.push_back(InBox());
  frame.scene.splines.Add(spline);
  Draw(state, frame);
}
BENCHMARK(BM_DrawCrowdedFrame)->Unit(benchmark::kMillisecond);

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
