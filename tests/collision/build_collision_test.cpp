// The collision set inside a whole build: built after the budgets, shown through the surface points, and freed
// before the build returns.
#include <gtest/gtest.h>

#include <cmath>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "collision_fixtures.h"

namespace {

TEST(BuildCollision, ABuildMakesItsCollisionSetAndFreesEveryCopyBeforeItReturns) {
  if (!FindObjectPlugin(ID_QPXVANTOREL))
    RegisterObjectPlugin(ID_QPXVANTOREL, "QPX Vantorel", 1164, &QPXVantorel::Alloc, "OQPXVantorel", nullptr, 1);
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(ID_QPXVANTOREL);
  ASSERT_NE(op, nullptr);
  doc->InsertObject(op, nullptr);
  op->SetMl(Translation(0, 0, 10));
  auto* gen = op->GetNodeData<QPXVantorel>();
  BaseContainer* bc = op->GetDataInstance();
  CountedPolygon* source = MakeBox();
  source->InsertUnder(op);
  CountedPolygon* terminator = MakeBox();
  terminator->SetMl(Translation(0, 0, 50));
  doc->InsertObject(terminator, nullptr);
  bc->SetLink(vantorel::TerminatorObject, terminator);
  bc->SetFloat(vantorel::SurfaceOffset, 0.5);
  bc->SetFloat(vantorel::Shell, 0.2);
  bc->SetBool(vantorel::VisualizeSurface, true);

  const int sceneObjects = CountedPolygon::live;
  const PathList paths = gen->BuildPaths(op, doc);
  EXPECT_EQ(paths.GetCount(), 1);
  EXPECT_EQ(CountedPolygon::live, sceneObjects);
  // Source (under the generator) and terminator, each moved out to 0.7 and shelled at 0.3, in the generator's
  // space.
  ASSERT_EQ(gen->outerSurfacePoints.GetCount(), 16);
  ASSERT_EQ(gen->innerSurfacePoints.GetCount(), 16);
  const Float out = 1.0 + 0.7 / std::sqrt(3.0), in = 1.0 + 0.3 / std::sqrt(3.0);
  EXPECT_NEAR((gen->outerSurfacePoints[7] - Vector(out, out, out)).GetLength(), 0.0, 1e-12);
  EXPECT_NEAR((gen->innerSurfacePoints[7] - Vector(in, in, in)).GetLength(), 0.0, 1e-12);
  EXPECT_NEAR((gen->outerSurfacePoints[15] - Vector(out, out, out + 40)).GetLength(), 0.0, 1e-12);
  // The scene's objects are untouched.
  EXPECT_EQ(source->Points()[7], Vector(1, 1, 1));
  BaseDocument::Free(doc);
  EXPECT_EQ(CountedPolygon::live, 0);
}

}  // namespace
