// A whole scene as the host evaluates it: the release-23 module traces 1,000 emitters (the clones of a Matrix
// object) for 200 bounces each inside a closed, bumpy 1M-triangle mesh. Beside one frame's evaluation (time and
// peak memory) the same run measures what the ray collider costs on that mesh: its build, and one query along
// the rays the paths travel (from the surface, in bounce directions). A profile of the frame gives the shares of
// the collider's queries, its build and the module's own work (README).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "c4d.h"
#include "collider_queries.h"
#include "module_loader.h"
#include "run_command.h"
#include "scene_build.h"
#include "scene_eval.h"
#include "scene_format.h"

namespace {
constexpr Int32 kRings = 501, kSegments = 1000;  // 2 x 500 x 1000 = 1M triangles
constexpr Int32 kEmittersPerAxis = 10;           // 1,000 emitters
constexpr Int32 kBounces = 200;
constexpr Float kRadius = 1000.0;

// A closed sphere of triangles with bumps of a few polygon sizes, so that paths scatter.
void MakeMesh(std::vector<Vector>& points, std::vector<CPolygon>& polygons) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<Float> bump(-1.0, 1.0);
  points.clear();
  polygons.clear();
  points.push_back(Vector(0.0, kRadius, 0.0));
  for (Int32 r = 1; r < kRings; ++r) {
    const Float theta = PI * r / kRings;
    for (Int32 s = 0; s < kSegments; ++s) {
      const Float phi = 2.0 * PI * s / kSegments, radius = kRadius * (1.0 + 0.01 * bump(rng));
      points.push_back(Vector(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)) * radius);
    }
  }
  points.push_back(Vector(0.0, -kRadius, 0.0));
  const Int32 bottom = static_cast<Int32>(points.size()) - 1;
  auto at = [](Int32 ring, Int32 s) { return 1 + (ring - 1) * kSegments + s % kSegments; };
  for (Int32 s = 0; s < kSegments; ++s) {
    polygons.emplace_back(0, at(1, s + 1), at(1, s));
    for (Int32 r = 1; r + 1 < kRings; ++r) {
      polygons.emplace_back(at(r, s), at(r, s + 1), at(r + 1, s + 1));
      polygons.emplace_back(at(r, s), at(r + 1, s + 1), at(r + 1, s));
    }
    polygons.emplace_back(bottom, at(kRings - 1, s), at(kRings - 1, s + 1));
  }
}

const SceneDescription& Scene() {
  static const SceneDescription scene = [] {
    SceneDescription d;
    d.file = "scene_bench";
    SceneObject emitters;
    emitters.name = "Emitters";
    emitters.type = "matrix";
    std::mt19937 rng(7);
    std::uniform_real_distribution<Float> angle(-PI, PI);
    const Float spacing = 60.0, centre = (kEmittersPerAxis - 1) * 0.5;
    for (Int32 z = 0; z < kEmittersPerAxis; ++z)
      for (Int32 y = 0; y < kEmittersPerAxis; ++y)
        for (Int32 x = 0; x < kEmittersPerAxis; ++x) {
          SceneClone clone;
          clone.matrix = MatrixMove(Vector(x - centre, y - centre, z - centre) * spacing) *
                         HPBToMatrix(Vector(angle(rng), angle(rng) * 0.5, 0.0));
          emitters.clones.push_back(clone);
        }
    SceneObject mesh;
    mesh.name = "Mesh";
    mesh.type = "polygon";
    MakeMesh(mesh.points, mesh.polygons);
    SceneObject generator;
    generator.name = "Vantorel";
    generator.type = "vantorel";
    auto param = [&](const char* name, ParamKind kind, Int64 i, Float f, const char* link = nullptr) {
      SceneParam p;
      p.id = FindGeneratorParam(name)->id;
      p.kind = kind;
      p.key = name;
      p.i = i;
      p.f = f;
      if (link) p.names = {link};
      generator.params.push_back(p);
    };
    param("Orientation", ParamKind::Int32, 7, 0.0);
    param("EmitterMatrixLink", ParamKind::ObjectLink, 0, 0.0, "Emitters");
    param("LengthMode", ParamKind::Int32, 1, 0.0);
    param("Count", ParamKind::Int32, kBounces, 0.0);
    param("RandomAngle", ParamKind::Float, 0, 0.2);
    param("Seed", ParamKind::Int32, 42, 0.0);
    generator.children.push_back(std::move(mesh));
    d.objects.push_back(std::move(emitters));
    d.objects.push_back(std::move(generator));
    return d;
  }();
  return scene;
}

// Resident memory of the process in bytes: now, and the peak since the last ResetPeak.
Int64 StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(line.find(':') + 1)) * 1024;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One frame of the scene in a fresh document, as the host evaluates a scene's first frame: the generator's
// collider build, the tracing and its output, and the drawing. Building the document is not timed.
void BM_SceneFrame(benchmark::State& state) {
  Int64 peak = 0, points = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string error;
    DocumentPtr doc = BuildDocument(Scene(), error);
    if (!doc) {
      state.SkipWithError(error.c_str());
      return;
    }
    malloc_trim(0);
    const Int64 before = StatusBytes("VmRSS");
    ResetPeak();
    state.ResumeTiming();
    SceneEvaluator evaluator(doc.get());
    const FrameResult frame = evaluator.Evaluate(0);
    state.PauseTiming();
    peak = std::max(peak, StatusBytes("VmHWM") - before);
    points = 0;
    for (const GeneratorFrame& g : frame.generators) {
      points += static_cast<Int64>(g.output.points.size());
      for (const OutputShape& c : g.output.children) points += static_cast<Int64>(c.points.size());
    }
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["output_points"] = static_cast<double>(points);
  state.counters["triangles"] = 2.0 * kSegments * (kRings - 1);
}

PolygonObject* Mesh() {
  static PolygonObject* mesh = [] {
    PolygonObject* op = PolygonObject::Alloc(0, 0);
    MakeMesh(op->Points(), op->Polygons());
    return op;
  }();
  return mesh;
}

// The collider's build on the same mesh.
void BM_ColliderBuild(benchmark::State& state) {
  GeRayCollider* rc = GeRayCollider::Alloc();
  Int64 peak = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const Int64 before = StatusBytes("VmRSS");
    ResetPeak();
    benchmark::DoNotOptimize(rc->Init(Mesh(), true));
    peak = std::max(peak, StatusBytes("VmHWM") - before);
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
  GeRayCollider::Free(rc);
}

// The rays of a bounce chain as the tracer sends them: each from a point on the surface (the last hit pulled back
// by the generator's default backtrack of 0.1 units), in the mirrored direction turned by a small random angle,
// with the tracer's reach beyond the length left. Chains start at the emitters' positions and bounce 200 times.
constexpr Float kBacktrack = 0.1, kReach = 100000.0 + 2500.0;

std::vector<QueryRay> BounceRays(GeRayCollider* rc) {
  std::mt19937 rng(11);
  std::normal_distribution<Float> g(0.0, 1.0);
  std::vector<QueryRay> rays;
  for (int chain = 0; chain < 20; ++chain) {
    Vector origin = Vector(g(rng), g(rng), g(rng)) * 200.0, direction = Vector(g(rng), g(rng), g(rng)).GetNormalized();
    for (int bounce = 0; bounce < kBounces; ++bounce) {
      rays.push_back(QueryRay{origin, direction});
      GeRayColResult hit;
      if (!rc->Intersect(origin, direction, kReach, false) || !rc->GetNearestIntersection(&hit)) break;
      origin = hit.hitpos - direction * std::min(kBacktrack, hit.distance);
      const Vector mirrored = direction - hit.f_normal * (2.0 * Dot(direction, hit.f_normal));
      direction = (mirrored + Vector(g(rng), g(rng), g(rng)) * 0.1).GetNormalized();
    }
  }
  return rays;
}

// One query as a bounce makes it, on the rays above.
void BM_ColliderQuery(benchmark::State& state) {
  GeRayCollider* rc = GeRayCollider::Alloc();
  rc->Init(Mesh(), true);
  const std::vector<QueryRay> rays = BounceRays(rc);
  RunQueries(state, rc, rays, kReach);
  state.counters["rays"] = static_cast<double>(rays.size());
  GeRayCollider::Free(rc);
}

// The same queries on the collider's compact hierarchy, which it builds when Embree cannot have the memory.
void BM_ColliderQueryCompact(benchmark::State& state) {
  GeRayCollider* rc = GeRayCollider::Alloc();
  rc->Init(Mesh(), true);
  const std::vector<QueryRay> rays = BounceRays(rc);
  rc->SetSearch(GeRayCollider::Search::CompactHierarchy);
  rc->Init(Mesh(), true);
  RunQueries(state, rc, rays, kReach);
  GeRayCollider::Free(rc);
}

// The compact hierarchy's build on the same mesh.
void BM_ColliderBuildCompact(benchmark::State& state) {
  GeRayCollider* rc = GeRayCollider::Alloc();
  rc->SetSearch(GeRayCollider::Search::CompactHierarchy);
  for (auto _ : state) benchmark::DoNotOptimize(rc->Init(Mesh(), true));
  GeRayCollider::Free(rc);
}

// A scene whose generator holds a field list of the given number of layers.
std::string FieldLayersScene(Int64 count) {
  std::string layers = R"({"type": "constant", "value": 0.5})";
  for (Int64 i = 1; i < count; ++i) layers += R"(, {"type": "spherical", "radius": 50, "strength": 0.5})";
  return R"({"objects": [{"name": "Vantorel", "type": "vantorel",
      "params": {"FieldMultiply": 1, "MultiplierField": [)" + layers + "]}}]}";
}

// Reading that scene (JSON to the scene description), and building its document: each in time proportional to
// the layer count.
void BM_ReadFieldLayers(benchmark::State& state) {
  const std::string text = FieldLayersScene(state.range(0));
  for (auto _ : state) {
    SceneDescription scene;
    std::string error;
    if (!ParseSceneText(text, "layers.json", scene, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BuildFieldLayers(benchmark::State& state) {
  SceneDescription scene;
  std::string error;
  if (!ParseSceneText(FieldLayersScene(state.range(0)), "layers.json", scene, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    DocumentPtr doc = BuildDocument(scene, error);
    if (!doc) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Reading a scene whose polygon object is an OBJ file of the frame's 1M-triangle mesh (written once to the
// temporary directory): the OBJ parse and the conversion of its faces.
void BM_ReadObj(benchmark::State& state) {
  const std::string dir = std::filesystem::temp_directory_path() / ("scene_bench_obj_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream obj(dir + "/mesh.obj");
    for (const Vector& p : Mesh()->Points()) obj << "v " << p.x << ' ' << p.y << ' ' << p.z << '\n';
    for (const CPolygon& f : Mesh()->Polygons()) obj << "f " << f.a + 1 << ' ' << f.b + 1 << ' ' << f.c + 1 << '\n';
    std::ofstream(dir + "/scene.json") << R"({"objects": [{"name": "Mesh", "type": "polygon", "obj": "mesh.obj"}]})";
  }
  for (auto _ : state) {
    SceneDescription scene;
    std::string error;
    if (!ReadSceneFile(dir + "/scene.json", scene, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.counters["triangles"] = static_cast<double>(Mesh()->GetPolygonCount());
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_ReadObj)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadFieldLayers)->Arg(1000)->Arg(10000)->Arg(100000)->ArgName("layers")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFieldLayers)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(400000)->ArgName("layers")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ColliderBuild)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ColliderQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColliderBuildCompact)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ColliderQueryCompact)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The module starts as `vantorel-host run` starts it.
  const std::string path = DefaultModulePath();
  LoadedModule module;
  std::string error;
  if (!module.Open(path, error) || module.InitSys(DefaultHostVersion(path)) != 1 || module.Start() != 1 ||
      !FindObjectPlugin(kGeneratorPluginId)) {
    std::fprintf(stderr, "scene_bench: cannot start the module %s %s\n", path.c_str(), error.c_str());
    return 1;
  }
  module.Message(C4DPL_INIT_SYS_MESSAGE);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  module.End();
  ClearObjectPlugins();
  return 0;
}
