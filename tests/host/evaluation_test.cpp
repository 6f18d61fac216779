// The host's evaluation loop: the order of its steps, when it asks a generator for output, and what it keeps.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "c4d.h"
#include "c4d_basedraw.h"
#include "c4d_primitives.h"
#include "c4d_smoothingtag.h"
#include "run_output.h"
#include "run_picture.h"
#include "scene_build.h"
#include "scene_eval.h"

namespace {

// The plugin id registered for the probe in SetUp.
constexpr Int32 kProbeId = 1999001;

// What the probe generator saw, in order.
std::vector<std::string> g_log;
// What the probe answers; tests set them.
std::function<void(BaseObject*, BaseDocument*)> g_onCheckDirty;
// Hooks that the probe's methods call. When a hook is empty, the method returns nullptr.
std::function<BaseObject*(BaseObject*)> g_virtualObjects;
std::function<SplineObject*(BaseObject*)> g_contour;

// Gives the name with "+" if the object is found and holds a cache, and "-" otherwise, also when
// it is not found. For example: "Cube+".
std::string CacheState(BaseDocument* doc, const char* name) {
  BaseObject* op = doc->SearchObject(name);
  return std::string(name) + (op && op->GetCache() ? "+" : "-");
}

// A generator that records each call in g_log and hands its answers over to the hooks.
class ProbeGenerator : public ObjectData {
 public:
  // Placement new on memory from NewMemClear. If that allocation fails, the function returns
  // nullptr and constructs nothing.
  static NodeData* Alloc() {
    void* mem = NewMemClear(sizeof(ProbeGenerator));
    return mem ? new (mem) ProbeGenerator() : nullptr;
  }
  // Records the time and whether Cube and Ball hold caches at the moment of the dirty check, then
  // runs the hook.
  void CheckDirty(BaseObject* op, BaseDocument* doc) override {
    // std::to_string prints six decimals. At 10 fps, frame 5 prints as "0.500000".
    const BaseTime t = doc->GetTime();
    g_log.push_back("CheckDirty t=" + std::to_string(t.Get()) + " " + CacheState(doc, "Cube") + " " +
                    CacheState(doc, "Ball"));
    if (g_onCheckDirty) g_onCheckDirty(op, doc);
  }
  // Adds "without document" to the log when hh is null or names a document other than the object's
  // own.
  BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override {
    g_log.push_back(std::string("GetVirtualObjects") + (hh && hh->GetDocument() == op->GetDocument() ? "" : " without document"));
    return g_virtualObjects ? g_virtualObjects(op) : nullptr;
  }
  SplineObject* GetContour(BaseObject* op, BaseDocument* doc, Float, BaseThread*) override {
    g_log.push_back(std::string("GetContour") + (doc == op->GetDocument() ? "" : " without document"));
    return g_contour ? g_contour(op) : nullptr;
  }
  // Every pass is logged by number, but only the handle pass draws; the other passes return SKIP.
  DRAWRESULT Draw(BaseObject* op, DRAWPASS pass, BaseDraw* bd, BaseDrawHelp* bh) override {
    g_log.push_back("Draw " + std::to_string(static_cast<int>(pass)));
    if (pass != DRAWPASS::HANDLES) return DRAWRESULT::SKIP;
    // With the object's global matrix set, the handle at (1,2,3) lands at world (101,2,3) when the
    // probe is moved 100 along x.
    bd->SetMatrix_Matrix(op, bh->GetMg());
    bd->SetPen(Vector(1, 0, 0));
    bd->DrawHandle(Vector(1, 2, 3), DRAWHANDLE::SMALL, 0);
    bd->SetPen(Vector(0, 0, 1));
    bd->DrawLine(Vector(0, 0, 0), Vector(0, 0, 10), 0);
    return DRAWRESULT::OK;
  }
};

// A linear spline with one segment of two points, from (x,0,0) to (x,10,0).
SplineObject* TwoPointSpline(Float x) {
  SplineObject* sp = SplineObject::Alloc(2, SPLINETYPE_LINEAR);
  // Sizes the spline to two points and one segment, so that Segments()[0] exists.
  sp->ResizeObject(2, 1);
  sp->Points()[0] = Vector(x, 0, 0);
  sp->Points()[1] = Vector(x, 10, 0);
  sp->Segments()[0].cnt = 2;
  return sp;
}

class EvaluationTest : public ::testing::Test {
 protected:
  // Registers the probe as a generator that is also a spline. The document runs at 10 fps, so
  // frame n is time n/10.
  void SetUp() override {
    ClearObjectPlugins();
    ASSERT_TRUE(RegisterObjectPlugin(kProbeId, "Probe", OBJECT_GENERATOR | OBJECT_ISSPLINE, &ProbeGenerator::Alloc,
                                     "", nullptr, 0));
    g_log.clear();
    g_onCheckDirty = nullptr;
    g_virtualObjects = nullptr;
    // The default contour is the spline at x = 1, so every test gets output unless it sets a hook.
    g_contour = [](BaseObject*) { return TwoPointSpline(1.0); };
    doc_.reset(BaseDocument::Alloc());
    doc_->SetFps(10);
    probe_ = BaseObject::Alloc(kProbeId);
    probe_->SetName("Probe");
    doc_->InsertObject(probe_, nullptr);
    cube_ = BaseObject::Alloc(Ocube);
    cube_->SetName("Cube");
    // The cube is placed after the probe at the top level, while the ball below becomes the
    // probe's child.
    doc_->InsertObject(cube_, nullptr, probe_);
    ball_ = BaseObject::Alloc(Osphere);
    ball_->SetName("Ball");
    doc_->InsertObject(ball_, probe_);
  }
  // The document, with the probe in it, is freed while the probe's plugin is still registered.
  void TearDown() override {
    doc_.reset();
    ClearObjectPlugins();
    g_onCheckDirty = nullptr;
    g_virtualObjects = nullptr;
    g_contour = nullptr;
  }
  // Owns the document. The three object pointers belong to it once they are inserted.
  DocumentPtr doc_;
  BaseObject* cube_ = nullptr;
  BaseObject* probe_ = nullptr;
  BaseObject* ball_ = nullptr;
};

TEST_F(EvaluationTest, TimeAndCachesComeBeforeTheGeneratorWhichIsAskedOnlyWhenDirty) {
  SceneEvaluator eval(doc_.get());
  // The probe's global matrix moves by 100 along x; the guides below are checked in world space.
  probe_->SetMl(MatrixMove(Vector(100, 0, 0)));
  FrameResult f0 = eval.Evaluate(0);
  // The cube after the generator in the tree and the sphere under it both have their caches by then; the
  // drawing of every pass comes last.
  EXPECT_EQ(g_log, (std::vector<std::string>{"CheckDirty t=0.000000 Cube+ Ball+", "GetVirtualObjects", "GetContour",
                                             "Draw 0", "Draw 1", "Draw 2", "Draw 3", "Draw 4"}));
  // What the generator drew, placed in the world with its matrix.
  ASSERT_EQ(f0.generators[0].guides.size(), 2u);
  // The handle comes first among the guides because it was drawn first. Its point (1,2,3) is moved
  // by the probe's offset.
  const GuideMark& handle = f0.generators[0].guides[0];
  EXPECT_EQ(handle.kind, GuideMark::Kind::Handle);
  EXPECT_EQ(handle.a, Vector(101, 2, 3));
  EXPECT_EQ(handle.color, Vector(1, 0, 0));
  // The line's ends (0,0,0) and (0,0,10) are moved by the same 100 along x.
  const GuideMark& line = f0.generators[0].guides[1];
  EXPECT_EQ(line.kind, GuideMark::Kind::Line);
  EXPECT_EQ(line.a, Vector(100, 0, 0));
  EXPECT_EQ(line.b, Vector(100, 0, 10));
  EXPECT_EQ(line.color, Vector(0, 0, 1));
  EXPECT_EQ(f0.generators[0].mg.off, Vector(100, 0, 0));
  ASSERT_EQ(f0.generators.size(), 1u);
  EXPECT_EQ(f0.generators[0].name, "Probe");
  EXPECT_TRUE(f0.generators[0].rebuilt);
  EXPECT_EQ(f0.generators[0].output.kind, OutputShape::Kind::Spline);
  // The first cache pointer is kept to show that a clean frame reuses it.
  BaseObject* firstOutput = probe_->GetCache();
  ASSERT_NE(firstOutput, nullptr);

  // Nothing changed: only the dirty check runs, and the output that the host keeps is reported again.
  g_log.clear();
  // Frame 5 at 10 fps is time 0.5.
  FrameResult f1 = eval.Evaluate(5);
  EXPECT_EQ(g_log, (std::vector<std::string>{"CheckDirty t=0.500000 Cube+ Ball+", "Draw 0", "Draw 1", "Draw 2",
                                             "Draw 3", "Draw 4"}));
  EXPECT_FALSE(f1.generators[0].rebuilt);
  // The very same cache object is still in place.
  EXPECT_EQ(probe_->GetCache(), firstOutput);
  // The points are the local ones from TwoPointSpline(1.0), not moved by the probe's matrix.
  EXPECT_EQ(f1.generators[0].output.points, (std::vector<Vector>{Vector(1, 0, 0), Vector(1, 10, 0)}));

  // A dirty check that marks the object's data dirty gets both requests.
  g_log.clear();
  // From here on, the dirty check marks the data dirty, so the generator is asked again.
  g_onCheckDirty = [](BaseObject* op, BaseDocument*) { op->SetDirty(DIRTYFLAGS_DATA); };
  g_contour = [](BaseObject*) { return TwoPointSpline(2.0); };
  FrameResult f2 = eval.Evaluate(6);
  // Only the first three entries are compared, because the drawing passes follow them.
  EXPECT_EQ(std::vector<std::string>(g_log.begin(), g_log.begin() + 3),
            (std::vector<std::string>{"CheckDirty t=0.600000 Cube+ Ball+", "GetVirtualObjects", "GetContour"}));
  EXPECT_TRUE(f2.generators[0].rebuilt);
  EXPECT_EQ(f2.generators[0].output.points[0], Vector(2, 0, 0));
}

TEST_F(EvaluationTest, VirtualObjectsWinOverTheContourAndAHandedBackCacheIsKept) {
  BaseObject* null = nullptr;
  // Once a cache exists, it is handed back unchanged. The host must keep it, not free it and then
  // use it.
  g_virtualObjects = [&null](BaseObject* op) -> BaseObject* {
    if (op->GetCache()) return op->GetCache();  // nothing new: the existing cache
    null = BaseObject::Alloc(Onull);
    TwoPointSpline(3.0)->InsertUnder(null);
    return null;
  };
  g_contour = [](BaseObject*) { return nullptr; };
  // Marking the data dirty every frame makes GetVirtualObjects run on each Evaluate.
  g_onCheckDirty = [](BaseObject* op, BaseDocument*) { op->SetDirty(DIRTYFLAGS_DATA); };
  SceneEvaluator eval(doc_.get());
  FrameResult f0 = eval.Evaluate(0);
  EXPECT_EQ(probe_->GetCache(), null);
  EXPECT_EQ(f0.generators[0].output.kind, OutputShape::Kind::Null);
  ASSERT_EQ(f0.generators[0].output.children.size(), 1u);
  EXPECT_EQ(f0.generators[0].output.children[0].points[0], Vector(3, 0, 0));

  // Asked again, the hook returns the same null, which stays as the cache.
  FrameResult f1 = eval.Evaluate(1);
  EXPECT_TRUE(f1.generators[0].rebuilt);
  EXPECT_EQ(probe_->GetCache(), null);  // still alive, still the cache
  EXPECT_EQ(f1.generators[0].output.children.size(), 1u);

  // Both answers: the virtual objects are kept, the contour is let go.
  g_virtualObjects = [](BaseObject*) { return BaseObject::Alloc(Onull); };
  g_contour = [](BaseObject*) { return TwoPointSpline(4.0); };
  FrameResult f2 = eval.Evaluate(2);
  EXPECT_EQ(f2.generators[0].output.kind, OutputShape::Kind::Null);
  EXPECT_TRUE(f2.generators[0].output.children.empty());

  // No answer at all: the generator holds no output.
  g_virtualObjects = nullptr;
  g_contour = nullptr;
  FrameResult f3 = eval.Evaluate(3);
  EXPECT_EQ(probe_->GetCache(), nullptr);
  EXPECT_EQ(f3.generators[0].output.kind, OutputShape::Kind::None);
}

TEST_F(EvaluationTest, AChangedDependencyAsksForNewOutput) {
  // The generator depends on its child; its own dirty check reports nothing.
  g_virtualObjects = [](BaseObject* op) -> BaseObject* {
    HierarchyHelp hh;
    // The dependence list is rebuilt on each request. It watches the child, the ball, for matrix
    // and data changes.
    op->NewDependenceList();
    op->AddDependence(&hh, op->GetDown(), DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA);
    op->TouchDependenceList();
    return nullptr;
  };
  SceneEvaluator eval(doc_.get());
  // The first frame always builds.
  EXPECT_TRUE(eval.Evaluate(0).generators[0].rebuilt);
  // Nothing has changed, and the dirty check marks nothing, so the generator is not asked.
  EXPECT_FALSE(eval.Evaluate(1).generators[0].rebuilt);
  ball_->SetMl(MatrixMove(Vector(0, 5, 0)));
  // Moving the ball changes a dependency, which is enough to build again.
  EXPECT_TRUE(eval.Evaluate(2).generators[0].rebuilt);
  // Once rebuilt, the next frame is clean again.
  EXPECT_FALSE(eval.Evaluate(3).generators[0].rebuilt);
}

TEST_F(EvaluationTest, OutputCarriesItsColourRecord) {
  g_contour = [](BaseObject*) {
    SplineObject* sp = TwoPointSpline(0.0);
    ObjectColorProperties colour;
    // The colour mode and colour are carried into OutputShape as they were set.
    colour.usecolor = 2;
    colour.color = Vector(0.25, 0.5, 1.0);
    sp->SetColorProperties(&colour);
    return sp;
  };
  SceneEvaluator eval(doc_.get());
  const OutputShape out = eval.Evaluate(0).generators[0].output;
  EXPECT_EQ(out.color, Vector(0.25, 0.5, 1.0));
  EXPECT_EQ(out.useColor, 2);
}

TEST_F(EvaluationTest, PrimitiveCachesFollowTheirSettings) {
  SceneEvaluator eval(doc_.get());
  eval.Evaluate(0);
  BaseObject* cache = cube_->GetCache();
  ASSERT_NE(cache, nullptr);
  // The cache's dirty count, recorded to show that an unchanged frame does not rebuild.
  const UInt32 cacheDirty = cube_->GetDirty(DIRTYFLAGS_CACHE);
  eval.Evaluate(1);
  EXPECT_EQ(cube_->GetCache(), cache);
  EXPECT_EQ(cube_->GetDirty(DIRTYFLAGS_CACHE), cacheDirty);
  // The cache stands where the primitive stands.
  cube_->SetMl(MatrixMove(Vector(0, 50, 0)));
  // No Evaluate call comes between moving the cube and reading the cache, so the cache's global
  // matrix follows the primitive at once.
  EXPECT_EQ(cube_->GetCache()->GetMg().off, Vector(0, 50, 0));

  // Changing a segment setting must rebuild the mesh. The polygon count shows that the new setting
  // reached it.
  cube_->SetParameter(DescID(PRIM_CUBE_SUBX), GeData(Int32(2)));
  eval.Evaluate(2);
  ASSERT_NE(cube_->GetCache(), nullptr);
  EXPECT_EQ(static_cast<PolygonObject*>(cube_->GetCache())->GetPolygonCount(), 10);
  EXPECT_NE(cube_->GetDirty(DIRTYFLAGS_CACHE), cacheDirty);

  // The primitive's smoothing tag comes with its surface, so that the ray collider smooths it.
  EXPECT_EQ(cube_->GetCache()->GetTag(Tsmoothing), nullptr);
  BaseTag* smoothing = cube_->MakeTag(Tsmoothing);
  smoothing->GetDataInstance()->SetFloat(SMOOTHINGTAG_ANGLE_LIMIT, 0.5);
  // The cube's data is marked dirty and frame 2 is evaluated again, so that the rebuilt cache
  // carries the new tag.
  cube_->SetDirty(DIRTYFLAGS_DATA);
  eval.Evaluate(2);
  ASSERT_NE(cube_->GetCache()->GetTag(Tsmoothing), nullptr);
  EXPECT_EQ(cube_->GetCache()->GetTag(Tsmoothing)->GetDataInstance()->GetFloat(SMOOTHINGTAG_ANGLE_LIMIT), 0.5);

  // A disabled primitive holds no cache and draws nothing.
  cube_->SetDeformMode(false);
  FrameResult f3 = eval.Evaluate(3);
  EXPECT_EQ(cube_->GetCache(), nullptr);
  Int32 ballPolygons = 0, points = 0;
  PrimitiveMeshSize(ball_, points, ballPolygons);
  // The scene's polygons then come from the ball alone, because the probe's output is a spline.
  EXPECT_EQ(static_cast<Int32>(f3.scene.polygons.size()), ballPolygons);
}

TEST(OutputJsonTest, ShapeAndFullPrecision) {
  FrameResult f;
  f.frame = 7;
  GeneratorFrame g;
  g.name = "Gen \"1\"";
  // 0.1 + 0.2 is not exactly 0.3 in double arithmetic, so the value shows whether full precision
  // survives in the JSON.
  g.mg = Matrix(Vector(0.1 + 0.2, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
  g.output.kind = OutputShape::Kind::Null;
  OutputShape spline;
  spline.kind = OutputShape::Kind::Spline;
  // The points hold a repeating fraction, a negative zero and a tiny value near the bottom of the
  // double range.
  spline.points = {Vector(1.0 / 3.0, -0.0, 1e-300), Vector(2, 3, 4)};
  spline.segments = {2};
  spline.closed = true;
  spline.color = Vector(0.5, 0.25, 1);
  // The second child is a default OutputShape; it must come out as JSON null.
  g.output.children = {spline, OutputShape()};
  f.generators.push_back(g);
  GeneratorFrame empty;
  empty.name = "Empty";
  // A generator with no output gets a null "output".
  f.generators.push_back(empty);

  // The first argument to FramesToJson gives the "console" array, and the second gives the frames.
  const auto j = nlohmann::json::parse(FramesToJson({"line one"}, {f}));
  EXPECT_EQ(j["console"], nlohmann::json::array({"line one"}));
  ASSERT_EQ(j["frames"].size(), 1u);
  const auto& gen = j["frames"][0]["generators"][0];
  EXPECT_EQ(j["frames"][0]["frame"], 7);
  EXPECT_EQ(gen["name"], "Gen \"1\"");
  EXPECT_EQ(gen["matrix"]["offset"][0].get<double>(), 0.1 + 0.2);  // not rounded to 0.3
  // "z" is the matrix's third axis, which was set to (0,0,1).
  EXPECT_EQ(gen["matrix"]["z"], nlohmann::json::array({0.0, 0.0, 1.0}));
  EXPECT_EQ(gen["output"]["type"], "null");
  const auto& s = gen["output"]["children"][0];
  EXPECT_EQ(s["type"], "spline");
  EXPECT_EQ(s["points"][0][0].get<double>(), 1.0 / 3.0);
  EXPECT_EQ(s["points"][0][2].get<double>(), 1e-300);
  EXPECT_EQ(s["segments"], nlohmann::json::array({2}));
  EXPECT_EQ(s["closed"], true);
  EXPECT_EQ(s["color"], nlohmann::json::array({0.5, 0.25, 1.0}));
  EXPECT_TRUE(gen["output"]["children"][1].is_null());
  EXPECT_TRUE(j["frames"][0]["generators"][1]["output"].is_null());
}

TEST(OutputObjTest, OneWorldSpacePolylinePerSegment) {
  GeneratorFrame g;
  g.name = "G";
  g.output.kind = OutputShape::Kind::Spline;
  // The output's matrix moves every point by 10 along x.
  g.output.mg = MatrixMove(Vector(10, 0, 0));
  g.output.points = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 2, 0), Vector(0, 3, 0)};
  g.output.segments = {2, 3};
  const std::string obj = GeneratorToObj(g, 3);
  // OBJ vertex indices start at 1 and keep counting across segments. The two-point segment uses 1
  // and 2, and the three-point segment uses 3 to 5.
  EXPECT_NE(obj.find("v 10 0 0\nv 11 0 0\nl 1 2\n"), std::string::npos) << obj;
  EXPECT_NE(obj.find("v 10 1 0\nv 10 2 0\nv 10 3 0\nl 3 4 5\n"), std::string::npos) << obj;
}

}  // namespace
