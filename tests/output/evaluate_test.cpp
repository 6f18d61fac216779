// The generator in the host's evaluation loop: quiet while nothing that matters changes, rebuilt when it does.
#include <algorithm>
#include <optional>

#include "output_test_support.h"
#include "run_output.h"
#include "scene_eval.h"

namespace vtest {
namespace {

// One pass of the stand-in host over the generators of the document (dirty check, output requests, the cache
// it keeps): the number of generators that it asked for new output.
Int32 Evaluate(SceneEvaluator& host) {
  std::vector<GeneratorFrame> frames;
  host.EvaluateGenerators(&frames);
  // Only frames with rebuilt set are counted, so a pass over this single generator gives 1 when it
  // asked for output and 0 when it stayed quiet.
  return static_cast<Int32>(
      std::count_if(frames.begin(), frames.end(), [](const GeneratorFrame& f) { return f.rebuilt; }));
}

// One generator with one polygon child named "source" and two fixed paths of 3 and 2 points, so
// every build of the single spline has the segments {3, 2}.
class EvaluationTest : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    child = AddChild(op, "source");
    gen->paths.Append(LinePath(3, 0));
    gen->paths.Append(LinePath(2, 1));
    // The host is made last, once the child and the paths exist, so its first pass sees the
    // finished scene; the optional lets SetUp construct it only when the document is there.
    host.emplace(doc);
  }
  Int32 Evaluate() { return vtest::Evaluate(*host); }
  BaseObject* child = nullptr;
  std::optional<SceneEvaluator> host;
};

TEST_F(EvaluationTest, SplineIsRebuiltOnlyAfterARelevantChange) {
  // The very first pass always builds, since nothing has been seen yet.
  EXPECT_EQ(Evaluate(), 1);
  auto* spline = dynamic_cast<SplineObject*>(op->GetCache());
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(SegmentsOf(spline), (std::vector<Int32>{3, 2}));
  // The build marks the direct child as taken for input.
  EXPECT_TRUE(child->GetBit(BIT_INPUT_USED));
  EXPECT_EQ(gen->builds, 1);

  // Three passes with nothing changed: no output is requested and ProducePaths is not called
  // again.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Evaluate(), 0);
  EXPECT_EQ(gen->builds, 1);

  struct Change {
    const char* what;
    void (*apply)(BaseObject* op, BaseObject* child, BaseDocument* doc);
  };
  // The changes are applied one after another to the same objects, so each one must be detected on
  // top of the ones before it.
  const Change changes[] = {
      {"source moved", [](BaseObject*, BaseObject* c, BaseDocument*) { c->SetMl(MatrixMove(Vector(0, 1, 0))); }},
      {"parameter set",
       [](BaseObject* o, BaseObject*, BaseDocument*) { o->SetParameter(DescID(CloseSpline), GeData(true)); }},
      {"generator moved", [](BaseObject* o, BaseObject*, BaseDocument*) { o->SetMl(MatrixMove(Vector(4, 0, 0))); }},
      {"source added", [](BaseObject* o, BaseObject*, BaseDocument*) { BaseObject::Alloc(Opolygon)->InsertUnderLast(o); }},
  };
  // Starts at 1 for the build of the first pass; each change adds exactly one, giving 2, 3, 4 and
  // 5.
  Int32 builds = 1;
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply(op, child, doc);
    EXPECT_EQ(Evaluate(), 1);
    EXPECT_EQ(gen->builds, ++builds);
    // The second pass after a change must be quiet, which shows that the rebuild consumed the
    // change.
    EXPECT_EQ(Evaluate(), 0);
    EXPECT_EQ(gen->builds, builds);
  }
  // Playing the document changes nothing while no budget grows.
  doc->SetTime(BaseTime(2.0));
  // The time alone is no reason to rebuild here.
  EXPECT_EQ(Evaluate(), 0);
}

// In explode mode the cache is a Null holding the splines, and an unchanged pass must keep that
// very object.
TEST_F(EvaluationTest, ExplodeModeKeepsItsCacheUntilAChange) {
  bc->SetBool(ExplodeSegments, true);
  EXPECT_EQ(Evaluate(), 1);
  BaseObject* group = op->GetCache();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetType(), Onull);
  EXPECT_EQ(gen->builds, 1);

  EXPECT_EQ(Evaluate(), 0);
  // Pointer equality shows the cache object itself was kept, not replaced by an equal rebuild.
  EXPECT_EQ(op->GetCache(), group);
  EXPECT_EQ(gen->builds, 1);

  child->SetMl(MatrixMove(Vector(0, 0, 2)));
  EXPECT_EQ(Evaluate(), 1);
  EXPECT_EQ(gen->builds, 2);
  EXPECT_EQ(Evaluate(), 0);
}

// While the generator is disabled each pass reports new output with no points in it, yet
// ProducePaths is never called.
TEST_F(EvaluationTest, DisabledGeneratorKeepsReportingWithoutBuildingAndShowsNothing) {
  Int32 builds = 0;
  // builds runs on across both modes: 1 and 2 in the first iteration, 3 and 4 in the second.
  for (const bool explode : {false, true}) {
    SCOPED_TRACE(explode ? "explode mode" : "single spline");
    op->SetParameter(DescID(ExplodeSegments), GeData(explode));
    // In the first iteration this is the first pass of the host and in the second the mode switch
    // is a change, so each builds once; the result is only counted.
    Evaluate();
    ++builds;
    op->SetDeformMode(false);
    for (int i = 0; i < 3; ++i) {
      std::vector<GeneratorFrame> frames;
      host->EvaluateGenerators(&frames);
      ASSERT_EQ(frames.size(), 1u);
      EXPECT_TRUE(frames[0].rebuilt);
      EXPECT_EQ(CountOutputPoints(frames[0].output), 0);
    }
    // Unchanged count: three disabled passes made no build.
    EXPECT_EQ(gen->builds, builds);
    // Enabling again is a change: one build, then a quiet pass.
    op->SetDeformMode(true);
    EXPECT_EQ(Evaluate(), 1);
    EXPECT_EQ(gen->builds, ++builds);
    EXPECT_EQ(Evaluate(), 0);
  }
}

TEST(CacheTest, HandingBackTheSameCacheKeepsIt) {
  BaseObject* op = BaseObject::Alloc(Onull);
  BaseObject* cache = BaseObject::Alloc(Onull);
  cache->SetName("cache");
  op->SetCache(cache);
  // The cache dirty count after the first SetCache, to compare after handing the same object back.
  const UInt32 dirty = op->GetDirty(DIRTYFLAGS_CACHE);
  op->SetCache(op->GetCache());
  ASSERT_EQ(op->GetCache(), cache);
  EXPECT_EQ(op->GetCache()->GetName(), String("cache"));
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_CACHE), dirty);
  FreeNode(op);
}

}  // namespace
}  // namespace vtest

namespace vtest {
namespace {

// With its real build the generator goes quiet after one rebuild, in both output modes.
TEST(RealBuildEvaluationTest, SettlesAfterOneRebuild) {
  // Registers the generator class itself rather than the fixed-path subclass, so ProducePaths does
  // its real work.
  ClearObjectPlugins();
  ASSERT_TRUE(RegisterObjectPlugin(ID_QPXVANTOREL, "QPX Vantorel", 1164, &QPXVantorel::Alloc, "OQPXVantorel",
                                   nullptr, 1));
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(ID_QPXVANTOREL);
  doc->InsertObject(op, nullptr);
  SceneEvaluator host(doc);
  // A 200 by 200 quad at z = 50, the only input under the generator.
  PolygonObject* wall = PolygonObject::Alloc(4, 1);
  wall->Points() = {Vector(-100, -100, 50), Vector(100, -100, 50), Vector(100, 100, 50), Vector(-100, 100, 50)};
  wall->Polygons()[0] = CPolygon(0, 1, 2, 3);
  wall->InsertUnder(op);
  // Each mode switch rebuilds once with the cache type of that mode, then two passes stay quiet.
  for (bool explode : {false, true}) {
    SCOPED_TRACE(explode ? "explode mode" : "single spline");
    op->SetParameter(DescID(ExplodeSegments), GeData(explode));
    EXPECT_EQ(Evaluate(host), 1);
    ASSERT_NE(op->GetCache(), nullptr);
    EXPECT_EQ(op->GetCache()->GetType(), explode ? Onull : Ospline);
    EXPECT_EQ(Evaluate(host), 0);
    EXPECT_EQ(Evaluate(host), 0);
  }
  // Moving the input object rebuilds once more, then settles.
  wall->SetMl(MatrixMove(Vector(0, 0, 10)));
  EXPECT_EQ(Evaluate(host), 1);
  EXPECT_EQ(Evaluate(host), 0);
  BaseDocument::Free(doc);
  ClearObjectPlugins();
}

}  // namespace
}  // namespace vtest
