// The change scan runs at every evaluation of the scene, the spline output after every build.
#include <benchmark/benchmark.h>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "c4d.h"

namespace {
using namespace vantorel;

// The destructor frees the document before clearing plugin registrations, so the generator object
// is released while its plugin is still registered.
struct Scene {
  explicit Scene(Int32 sources) {
    RegisterObjectPlugin(ID_QPXVANTOREL, "QPX Vantorel", 1164, &QPXVantorel::Alloc, "OQPXVantorel", nullptr, 1);
    doc = BaseDocument::Alloc();
    op = BaseObject::Alloc(ID_QPXVANTOREL);
    doc->InsertObject(op, nullptr);
    gen = op->GetNodeData<QPXVantorel>();
    BaseObject* parent = op;
    for (Int32 i = 0; i < sources; ++i) {
      BaseObject* o = BaseObject::Alloc(Opolygon);
      // Every fourth object goes straight under the generator and the others under the one before.
      // For example, objects 0 to 3 form a chain four deep, and object 4 starts a new one.
      o->InsertUnderLast(i % 4 == 0 ? op : parent);  // a bushy tree, some of it nested
      parent = o;
    }
  }
  ~Scene() {
    BaseDocument::Free(doc);
    ClearObjectPlugins();
  }
  BaseDocument* doc;
  BaseObject* op;
  QPXVantorel* gen;
};

void BM_QuietScan(benchmark::State& state) {
  Scene scene(static_cast<Int32>(state.range(0)));
  // The first scan records the scene. Setting lastOpDirty to the current dirty count and scanning
  // again leaves a state with nothing changed, so the loop times only a quiet scan.
  scene.gen->ScanForChanges(scene.op, scene.doc);
  scene.gen->lastOpDirty = static_cast<Int32>(scene.op->GetDirty(6));
  scene.gen->ScanForChanges(scene.op, scene.doc);
  for (auto _ : state) benchmark::DoNotOptimize(scene.gen->ScanForChanges(scene.op, scene.doc));
}
BENCHMARK(BM_QuietScan)->Arg(10)->Arg(1000)->Arg(10000);

void BM_SplineFromPaths(benchmark::State& state) {
  Scene scene(0);
  BaseContainer* bc = scene.op->GetDataInstance();
  bc->SetBool(ExplodeSegments, state.range(0) != 0);
  bc->SetInt32(Colorize, 1);
  PathList paths;
  // 1,000 paths of 100 points each, which is 100,000 points per build.
  for (Int32 p = 0; p < 1000; ++p) {
    Path path;
    for (Int32 i = 0; i < 100; ++i) path.Append(Vector(i, p, 0));
    paths.Append(path);
  }
  for (auto _ : state) {
    BaseObject* out = scene.gen->BuildSplineFromPaths(scene.op, paths, bc, scene.doc);
    benchmark::DoNotOptimize(out);
    // Each output is freed within its iteration, so memory does not grow with the iteration count.
    BaseObject::Free(out);
  }
}
BENCHMARK(BM_SplineFromPaths)->Arg(0)->Arg(1);
}  // namespace
