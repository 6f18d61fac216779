// Viewport drawing: the guides of the last build, drawn only in the handles pass, with each build's flag.
#include <string>

#include "module/module_test_support.h"
#include "output_test_support.h"

namespace vtest {
namespace {

// The pen colours expected for outer and inner surface points; they are compared exactly with the
// recorded pen calls.
const Vector kOuter(0.96, 0.58, 0.09);
const Vector kInner(0.219, 0.45, 0.909);

// Seeds the results of a build directly, without running one. The generator sits at x = 10, with
// two outer points, one inner point, a line colour and five axis-line points.
class DrawTest : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    op->SetMl(MatrixMove(Vector(10, 0, 0)));
    gen->outerSurfacePoints.Append(Vector(1, 0, 0));
    gen->outerSurfacePoints.Append(Vector(2, 0, 0));
    gen->innerSurfacePoints.Append(Vector(0, 1, 0));
    gen->matrixLineColor = Vector(0.5, 0.5, 0);
    // Only two Line calls are expected from these five points, so the unpaired ninth point draws
    // nothing.
    for (const Vector& p : {Vector(0, 0, -1), Vector(0, 0, 1), Vector(5, 0, -1), Vector(5, 0, 1), Vector(9, 9, 9)})
      gen->matrixAxisLines.Append(p);  // two whole pairs and a stray point
  }

  // A fresh draw help is made for op on each call, but the recorded calls pile up in the shared bd
  // until ClearCalls.
  DRAWRESULT DrawPass(DRAWPASS pass) {
    BaseDrawHelp bh(&bd, op);
    return gen->Draw(op, pass, &bd, &bh);
  }

  BaseDraw bd;
};

// Every pass but HANDLES answers SKIP and records nothing, even with both switches on. HANDLES
// with both switches off still answers OK but draws nothing.
TEST_F(DrawTest, OnlyTheHandlesPassDraws) {
  bc->SetBool(VisualizeSurface, true);
  bc->SetBool(VisualizeMatrix, true);
  for (DRAWPASS pass : {DRAWPASS::OBJECT, DRAWPASS::BOX, DRAWPASS::HIGHLIGHTS, DRAWPASS::XRAY}) {
    EXPECT_EQ(DrawPass(pass), DRAWRESULT::SKIP) << static_cast<int>(pass);
    EXPECT_TRUE(bd.GetCalls().empty()) << static_cast<int>(pass);
  }
  bc->SetBool(VisualizeSurface, false);
  bc->SetBool(VisualizeMatrix, false);
  EXPECT_EQ(DrawPass(DRAWPASS::HANDLES), DRAWRESULT::OK);
  EXPECT_TRUE(bd.GetCalls().empty());
}

TEST_F(DrawTest, SurfacePointsThenAxisLinesInTheGeneratorsPlace) {
  bc->SetBool(VisualizeSurface, true);
  bc->SetBool(VisualizeMatrix, true);
  ASSERT_EQ(DrawPass(DRAWPASS::HANDLES), DRAWRESULT::OK);
  using K = DrawCall::Kind;
  const std::vector<DrawCall>& calls = bd.GetCalls();
  const K kinds[] = {K::Matrix, K::Pen, K::Handle, K::Handle, K::Pen, K::Handle, K::Matrix, K::Pen, K::Line, K::Line};
  ASSERT_EQ(calls.size(), std::size(kinds));
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].kind, kinds[i]) << i;

  EXPECT_EQ(calls[0].matrix, MatrixMove(Vector(10, 0, 0)));
  EXPECT_EQ(calls[0].object, op);
  EXPECT_EQ(calls[1].color, kOuter);
  EXPECT_EQ(calls[4].color, kInner);
  EXPECT_EQ(calls[7].color, Vector(0.5, 0.5, 0));
  for (size_t pen : {1, 4, 7}) EXPECT_EQ(calls[pen].flags, 0);

  // The points are local. Outer (1,0,0) lands at (11,0,0) through the x = 10 placement, and the
  // axis pair at x = 5 lands at x = 15.
  EXPECT_EQ(calls[2].worldA, Vector(11, 0, 0));
  EXPECT_EQ(calls[3].worldA, Vector(12, 0, 0));
  EXPECT_EQ(calls[5].worldA, Vector(10, 1, 0));
  EXPECT_EQ(calls[5].color, kInner);
  for (size_t h : {2, 3, 5}) {
    EXPECT_EQ(calls[h].handleType, static_cast<Int32>(DRAWHANDLE::SMALL));
    EXPECT_EQ(calls[h].flags, 2);  // the release-20 build
  }
  EXPECT_EQ(calls[8].worldA, Vector(10, 0, -1));
  EXPECT_EQ(calls[8].worldB, Vector(10, 0, 1));
  EXPECT_EQ(calls[9].worldA, Vector(15, 0, -1));
  EXPECT_EQ(calls[9].worldB, Vector(15, 0, 1));
  EXPECT_EQ(calls[9].flags, 2);
}

// The host runs every pass, but only HANDLES draws. The guides therefore appear once: two outer
// plus one inner handle, and two lines.
TEST_F(DrawTest, TheHostsDrawingOfAllPassesShowsTheGuidesOnce) {
  bc->SetBool(VisualizeSurface, true);
  bc->SetBool(VisualizeMatrix, true);
  DrawObjectPasses(op, &bd);
  EXPECT_EQ(bd.GetCalls(DrawCall::Kind::Handle).size(), 3u);
  EXPECT_EQ(bd.GetCalls(DrawCall::Kind::Line).size(), 2u);
}

TEST_F(DrawTest, EachSwitchDrawsItsOwnGuides) {
  struct Case {
    bool surface, matrix;
    size_t handles, lines;
  };
  // Surface alone gives the three handles; matrix alone gives the two lines.
  const Case cases[] = {{true, false, 3, 0}, {false, true, 0, 2}};
  for (const Case& c : cases) {
    bc->SetBool(VisualizeSurface, c.surface);
    bc->SetBool(VisualizeMatrix, c.matrix);
    bd.ClearCalls();
    EXPECT_EQ(DrawPass(DRAWPASS::HANDLES), DRAWRESULT::OK);
    EXPECT_EQ(bd.GetCalls(DrawCall::Kind::Handle).size(), c.handles);
    EXPECT_EQ(bd.GetCalls(DrawCall::Kind::Line).size(), c.lines);
  }
}

// The generator with its real build: a build that ends early leaves the surface points of the build before.
TEST(DrawAfterBuildTest, SurfacePointsOfAnEarlierBuildAreStillDrawn) {
  // Registering the real plugin makes BaseObject::Alloc create an actual generator, so GetContour
  // runs its real build.
  ClearObjectPlugins();
  ASSERT_TRUE(RegisterObjectPlugin(ID_QPXVANTOREL, "QPX Vantorel", 1164, &QPXVantorel::Alloc, "OQPXVantorel",
                                   nullptr, 1));
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(ID_QPXVANTOREL);
  doc->InsertObject(op, nullptr);
  auto* gen = op->GetNodeData<QPXVantorel>();
  gen->outerSurfacePoints.Append(Vector(1, 2, 3));
  gen->innerSurfacePoints.Append(Vector(4, 5, 6));
  op->GetDataInstance()->RemoveData(MultiplierField);  // the build ends before it traces
  op->GetDataInstance()->SetBool(ExplodeSegments, false);
  op->GetDataInstance()->SetBool(VisualizeSurface, true);
  op->GetDataInstance()->SetBool(VisualizeMatrix, false);
  // This build stops before tracing. The points appended above are neither cleared nor replaced,
  // so Draw still shows them.
  FreeNode(gen->GetContour(op, doc, 0.0, nullptr));

  BaseDraw bd;
  BaseDrawHelp bh(&bd, op);
  EXPECT_EQ(gen->Draw(op, DRAWPASS::HANDLES, &bd, &bh), DRAWRESULT::OK);
  const std::vector<DrawCall> handles = bd.GetCalls(DrawCall::Kind::Handle);
  ASSERT_EQ(handles.size(), 2u);
  EXPECT_EQ(handles[0].a, Vector(1, 2, 3));
  EXPECT_EQ(handles[1].a, Vector(4, 5, 6));
  BaseDocument::Free(doc);
  ClearObjectPlugins();
}

// Each module file passes the drawing flag of the host release it is built for.
TEST(DrawFlagTest, EachBuildPassesItsReleasesFlag) {
  struct Case {
    const char* file;
    Int32 hostVersion;
    Int32 flag;
  };
  // The release-20, release-21 and macOS builds expect flag 2, and the release-23 build expects
  // 4096. The host version is handed to InitSys.
  const Case cases[] = {{kModuleR20, 20026, 2}, {kModuleR21, 21000, 2}, {kModuleR23, 23001, 4096}, {kModuleMac, 20026, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The reset comes both before and after each module, so every module starts from an empty
    // registry and leaves nothing for the next.
    ResetHost();
    {
      LoadedModule module;
      std::string error;
      ASSERT_TRUE(module.Open(ModulePath(c.file), error)) << error;
      // The calls go Open, InitSys, Start, and each must succeed before an object of the module
      // can be allocated.
      ASSERT_EQ(module.InitSys(c.hostVersion), 1);
      ASSERT_EQ(module.Start(), 1);
      BaseObject* op = BaseObject::Alloc(ID_QPXVANTOREL);
      ASSERT_NE(op, nullptr);
      auto* gen = op->GetNodeData<QPXVantorel>();
      gen->outerSurfacePoints.Append(Vector(1, 0, 0));
      gen->matrixAxisLines.Append(Vector(0, 0, -1));
      gen->matrixAxisLines.Append(Vector(0, 0, 1));
      op->GetDataInstance()->SetBool(VisualizeSurface, true);
      op->GetDataInstance()->SetBool(VisualizeMatrix, true);
      BaseDraw bd;
      BaseDrawHelp bh(&bd, op);
      // Draw is reached through GetObjectData, as the host would call it, rather than through the
      // cast pointer gen.
      EXPECT_EQ(op->GetObjectData()->Draw(op, DRAWPASS::HANDLES, &bd, &bh), DRAWRESULT::OK);
      const std::vector<DrawCall> handles = bd.GetCalls(DrawCall::Kind::Handle);
      const std::vector<DrawCall> lines = bd.GetCalls(DrawCall::Kind::Line);
      ASSERT_EQ(handles.size(), 1u);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(handles[0].flags, c.flag);
      EXPECT_EQ(lines[0].flags, c.flag);
      // The object is freed before End, while its module is still started.
      FreeNode(op);
      module.End();
    }
    ResetHost();
  }
}

}  // namespace
}  // namespace vtest
