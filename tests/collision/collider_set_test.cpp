// The collision set of a build: which copies become colliders in which order, unit axes, surface offset and shell,
// the polygon selection, the surface points for the viewport, and the release of everything it made.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "VantorelProbe.h"
#include "c4d_selectiontag.h"
#include "collision_fixtures.h"

namespace {

using namespace vantorel;

const Float kInvSqrt3 = 1.0 / std::sqrt(3.0);

// The sign pattern of box point i (see MakeBox).
Vector Signs(int i) { return Vector(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1); }

// The unit box's points pushed d along their outward corner normals (the box diagonals), in its own space.
std::vector<Vector> PushedBox(Float d) {
  std::vector<Vector> out;
  for (int i = 0; i < 8; ++i) out.push_back(Signs(i) * (1.0 + d * kInvSqrt3));
  return out;
}

void ExpectNear(const Vector& a, const Vector& b, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, 1e-12) << what;
  EXPECT_NEAR(a.y, b.y, 1e-12) << what;
  EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

void ExpectPoints(const std::vector<Vector>& actual, const std::vector<Vector>& expected, const char* what = "") {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i) ExpectNear(actual[i], expected[i], what);
}

const std::vector<Vector>& PointsOf(BaseObject* op) { return static_cast<PolygonObject*>(op)->Points(); }

class ColliderSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestKinds();
    doc = BaseDocument::Alloc();
    gen = MakeObject(ID_QPXVANTOREL, "generator");
    doc->InsertObject(gen, nullptr);
  }
  void TearDown() override {
    vantorel.ReleaseColliderSet(set);
    BaseDocument::Free(doc);
    EXPECT_EQ(CountedPolygon::live, 0);
  }
  BaseObject* Source(const char* name, const Matrix& ml = Matrix()) {
    CountedPolygon* p = MakeBox();
    p->SetName(String(name));
    p->SetMl(ml);
    p->InsertUnderLast(gen);
    return p;
  }
  void Build() {
    vantorel.ReleaseColliderSet(set);
    EXPECT_TRUE(vantorel.BuildColliderSet(gen, doc, bc, set));
  }
  std::vector<BaseObject*> Colliders() const { return set.colliderObjects.Std(); }

  BaseDocument* doc = nullptr;
  BaseObject* gen = nullptr;
  QPXVantorel vantorel;
  BaseContainer bc;
  ColliderSet set;
};

TEST_F(ColliderSetTest, CollidersGetUnitAxesAndKeepTheirShapeInWorldSpace) {
  Source("stretched", MatrixScale(Vector(2, 1, 1)));
  Build();
  ASSERT_EQ(set.colliderObjects.GetCount(), 1);
  BaseObject* c = set.colliderObjects[0];
  EXPECT_EQ(c->GetMg(), Matrix());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PointsOf(c)[static_cast<size_t>(i)], Vector(2 * Signs(i).x, Signs(i).y, Signs(i).z));
  // A ray meets the copy where it would meet the stretched box: at x = 2, at the world distance.
  Vector hit(-99, -99, -99);
  ASSERT_TRUE(NearestColliderHit(Vector(10, 0.25, 0.5), Vector(-1, 0, 0), set.colliderObjects, set.rayColliders,
                                 set.selectionColliders, set.selectedPolygons, hit));
  ExpectNear(hit, Vector(2, 0.25, 0.5));
  GeRayColResult r;
  ASSERT_TRUE(set.rayColliders[0]->GetNearestIntersection(&r));
  EXPECT_NEAR(r.distance, 8.0, 1e-12);
}

TEST_F(ColliderSetTest, UnitAxesKeepWorldPointsUnderRotationScaleAndShear) {
  const Matrix sheared(Vector(1, 2, 3), Vector(3, 0, 0), Vector(1, 0.5, 0), Vector(0, 0, 0.25));
  const Matrix rotatedScaled = Translation(-4, 0, 1) * MatrixRotZ(0.3) * MatrixScale(Vector(3, 1, 0.5));
  const Matrix exactTurn(Vector(1, 1, 1), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1));
  for (const Matrix& ml : {sheared, rotatedScaled, exactTurn}) {
    BaseObject* src = Source("box", ml);
    const std::vector<Vector> before = PointsOf(src);
    Build();
    BaseObject* c = set.colliderObjects[0];
    const Matrix m = c->GetMg();
    EXPECT_NEAR(m.v1.GetLength(), 1.0, 1e-15);
    EXPECT_NEAR(m.v2.GetLength(), 1.0, 1e-15);
    EXPECT_NEAR(m.v3.GetLength(), 1.0, 1e-15);
    for (size_t i = 0; i < before.size(); ++i) ExpectNear(m * PointsOf(c)[i], ml * before[i]);
    if (ml == exactTurn) {
      // Axes of length exactly 1: matrix and points stay untouched.
      EXPECT_EQ(m, exactTurn);
      EXPECT_EQ(PointsOf(c), before);
    }
    // The scene's own object is only read.
    EXPECT_EQ(src->GetMl(), ml);
    EXPECT_EQ(PointsOf(src), before);
    vantorel.ReleaseColliderSet(set);
    BaseObject::Free(src);
  }
}

TEST_F(ColliderSetTest, SurfaceOffsetMovesEveryPointAlongItsVertexNormal) {
  Source("box", Translation(5, 0, 0));
  bc.SetFloat(SurfaceOffset, 1.0);
  Build();
  ASSERT_EQ(set.colliderObjects.GetCount(), 1);
  EXPECT_TRUE(set.shellClones.IsEmpty());
  ExpectPoints(PointsOf(set.colliderObjects[0]), PushedBox(1.0));
  EXPECT_TRUE(vantorel.innerSurfacePoints.IsEmpty());
  EXPECT_TRUE(vantorel.outerSurfacePoints.IsEmpty());
}

TEST_F(ColliderSetTest, AShellMakesASecondColliderOnTheOtherSideOfTheOffsetSurface) {
  Source("a");
  Source("b", Translation(10, 0, 0));
  bc.SetFloat(Shell, 0.5);
  Build();
  ASSERT_EQ(set.colliderObjects.GetCount(), 4);
  ASSERT_EQ(set.shellClones.GetCount(), 2);
  EXPECT_EQ(Colliders(), (std::vector<BaseObject*>{set.sourceClones[0], set.sourceClones[1], set.shellClones[0],
                                                   set.shellClones[1]}));
  ExpectPoints(PointsOf(set.sourceClones[0]), PushedBox(0.5));
  ExpectPoints(PointsOf(set.shellClones[0]), PushedBox(-0.5));
  EXPECT_EQ(set.shellClones[1]->GetMg(), Translation(10, 0, 0));
  // With an offset the two surfaces lie 2w apart around the offset surface.
  bc.SetFloat(SurfaceOffset, 1.0);
  Build();
  ExpectPoints(PointsOf(set.sourceClones[0]), PushedBox(1.5));
  ExpectPoints(PointsOf(set.shellClones[0]), PushedBox(0.5));
}

TEST_F(ColliderSetTest, TerminatorCopiesAndTheirShellsAreTerminatorCollidersAfterTheSources) {
  Source("source");
  BaseObject* terminator = MakeBox();
  terminator->SetName(String("terminator"));
  terminator->SetMl(Translation(0, 0, 20));
  doc->InsertObject(terminator, nullptr);
  bc.SetLink(TerminatorObject, terminator);
  Build();
  ASSERT_EQ(set.terminatorClones.GetCount(), 1);
  EXPECT_EQ(Colliders(), (std::vector<BaseObject*>{set.sourceClones[0], set.terminatorClones[0]}));
  EXPECT_EQ(set.terminatorClones[0]->GetMg(), Translation(0, 0, 20));

  bc.SetFloat(Shell, 0.5);
  Build();
  ASSERT_EQ(set.terminatorClones.GetCount(), 2);
  ASSERT_EQ(set.shellClones.GetCount(), 1);
  EXPECT_EQ(Colliders(), (std::vector<BaseObject*>{set.sourceClones[0], set.terminatorClones[0], set.shellClones[0],
                                                   set.terminatorClones[1]}));
  ExpectPoints(PointsOf(set.terminatorClones[1]), PushedBox(-0.5));

  // A terminator under the generator is no source; a disabled one, or another generator of this kind, is none.
  terminator->InsertUnderLast(gen);
  Build();
  EXPECT_EQ(set.sourceClones.GetCount(), 1);
  EXPECT_EQ(set.terminatorClones.GetCount(), 2);
  terminator->SetDeformMode(false);
  Build();
  EXPECT_EQ(set.sourceClones.GetCount(), 1);
  EXPECT_TRUE(set.terminatorClones.IsEmpty());
  BaseObject* other = MakeObject(ID_QPXVANTOREL, "other generator");
  other->SetCache(MakeBox());
  doc->InsertObject(other, nullptr);
  bc.SetLink(TerminatorObject, other);
  Build();
  EXPECT_TRUE(set.terminatorClones.IsEmpty());
  EXPECT_EQ(set.colliderObjects.GetCount(), 2);
}

TEST_F(ColliderSetTest, APolygonSelectionRestrictsItsObjectsColliderAndItsShell) {
  Source("first");
  BaseObject* second = Source("second");
  auto* tag = static_cast<SelectionTag*>(second->MakeTag(Tpolygonselection));
  tag->GetBaseSelect()->Select(1);
  tag->GetBaseSelect()->Select(4);
  bc.SetLink(PolygonSelection, tag);
  Build();
  EXPECT_EQ(set.selectionColliders.Std(), (std::vector<Int32>{1}));
  EXPECT_EQ(set.selectedPolygons.Std(), (std::vector<UChar>{0, 1, 0, 0, 1, 0}));

  bc.SetFloat(Shell, 0.5);
  Build();
  // Colliders: first, second, shell of first, shell of second.
  EXPECT_EQ(set.selectionColliders.Std(), (std::vector<Int32>{1, 3}));

  // The tag's object is no source: nothing is restricted, the selection is read all the same.
  BaseObject* outsider = MakeBox();
  doc->InsertObject(outsider, nullptr);
  tag->Remove();
  outsider->InsertTag(tag);
  Build();
  EXPECT_EQ(set.selectionColliders.Std(), (std::vector<Int32>{-1}));
  EXPECT_EQ(set.selectedPolygons.GetCount(), 6);

  // No tag, or a link to a tag of another kind.
  bc.SetLink(PolygonSelection, outsider->MakeTag(Tpointselection));
  Build();
  EXPECT_EQ(set.selectionColliders.Std(), (std::vector<Int32>{-1}));
  EXPECT_TRUE(set.selectedPolygons.IsEmpty());
  bc.RemoveData(PolygonSelection);
  Build();
  EXPECT_EQ(set.selectionColliders.Std(), (std::vector<Int32>{-1}));
  EXPECT_TRUE(set.selectedPolygons.IsEmpty());
}

TEST_F(ColliderSetTest, SurfacePointsShowTheMovedSurfacesInGeneratorSpace) {
  gen->SetMl(Translation(0, 0, 10));
  Source("box", Translation(3, 0, -10));  // at (3, 0, 0) in the world
  bc.SetBool(VisualizeSurface, true);
  auto shown = [](Float d) {
    std::vector<Vector> pts = PushedBox(d);
    for (Vector& p : pts) p += Vector(3, 0, -10);
    return pts;
  };
  struct Case {
    Float offset, shell;
    std::vector<Vector> inner, outer;
  };
  const Case cases[] = {
      {-1.0, 0.0, shown(-1.0), {}},
      {-1.0, 0.2, shown(-1.2), {}},
      {0.5, 0.2, shown(0.3), shown(0.7)},
      {0.0, 0.3, shown(-0.3), shown(0.3)},
      {0.0, 0.0, {}, {}},
  };
  for (const Case& c : cases) {
    bc.SetFloat(SurfaceOffset, c.offset);
    bc.SetFloat(Shell, c.shell);
    Build();
    ExpectPoints(vantorel.innerSurfacePoints.Std(), c.inner, "inner");
    ExpectPoints(vantorel.outerSurfacePoints.Std(), c.outer, "outer");
  }
  bc.SetFloat(SurfaceOffset, 0.5);
  bc.SetBool(VisualizeSurface, false);
  Build();
  EXPECT_TRUE(vantorel.innerSurfacePoints.IsEmpty());
  EXPECT_TRUE(vantorel.outerSurfacePoints.IsEmpty());
}

TEST_F(ColliderSetTest, OnlyTheFirstThreeCornersOfAQuadShapeTheNormalsAndUnusedPointsStay) {
  // A bent quad: its fourth corner is lifted far out of the plane of the first three.
  CountedPolygon* quad = MakePolygon({Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 5), Vector(7, 7, 7)},
                                     {CPolygon(0, 1, 2, 3)});
  quad->InsertUnderLast(gen);
  bc.SetFloat(SurfaceOffset, 1.0);
  bc.SetFloat(Shell, 0.5);
  Build();
  ExpectPoints(PointsOf(set.sourceClones[0]),
               {Vector(0, 0, 1.5), Vector(1, 0, 1.5), Vector(1, 1, 1.5), Vector(0, 1, 6.5), Vector(7, 7, 7)});
  ExpectPoints(PointsOf(set.shellClones[0]),
               {Vector(0, 0, 0.5), Vector(1, 0, 0.5), Vector(1, 1, 0.5), Vector(0, 1, 5.5), Vector(7, 7, 7)});
}

TEST_F(ColliderSetTest, EveryCopyIsFreedOnceAndEachColliderHasItsRayCollider) {
  Source("a", MatrixScale(Vector(2, 2, 2)));
  BaseObject* cloner = MakeObject(kTestInputGenerator, "cloner");
  BaseObject* root = MakeObject(Onull);
  Adopt(root, {MakeBox(), MakeBox()});
  cloner->SetCache(root);
  cloner->InsertUnderLast(gen);
  BaseObject* terminator = MakeBox();
  doc->InsertObject(terminator, nullptr);
  bc.SetLink(TerminatorObject, terminator);
  bc.SetFloat(Shell, 0.25);
  const int sceneObjects = CountedPolygon::live;
  Build();
  // 3 source copies, 1 terminator copy, and a shell of each.
  EXPECT_EQ(set.colliderObjects.GetCount(), 8);
  EXPECT_EQ(CountedPolygon::live, sceneObjects + 8);
  ASSERT_EQ(set.rayColliders.GetCount(), 8);
  for (Int k = 0; k < 8; ++k) {
    ASSERT_NE(set.rayColliders[k], nullptr);
    // Each ray collider is ready: a ray through the middle of its box (in the box's own space) meets it.
    EXPECT_TRUE(set.rayColliders[k]->Intersect(Vector(0, 0, -50), Vector(0, 0, 1), 100.0)) << k;
  }
  // Building into a set that still holds a build frees the old contents first.
  EXPECT_TRUE(vantorel.BuildColliderSet(gen, doc, bc, set));
  EXPECT_EQ(CountedPolygon::live, sceneObjects + 8);
  EXPECT_EQ(set.rayColliders.GetCount(), 8);
  vantorel.ReleaseColliderSet(set);
  EXPECT_EQ(CountedPolygon::live, sceneObjects);
  EXPECT_TRUE(set.colliderObjects.IsEmpty());
  EXPECT_TRUE(set.rayColliders.IsEmpty());
  // Releasing an empty set does nothing.
  vantorel.ReleaseColliderSet(set);
  EXPECT_EQ(CountedPolygon::live, sceneObjects);
}

TEST_F(ColliderSetTest, ASetThatGoesWithoutARelease) {
  // A build that stops before its release (memory ran out in the trace) loses nothing: the set frees its source,
  // terminator and shell copies and its ray colliders when it goes.
  Source("a");
  BaseObject* terminator = MakeBox();
  doc->InsertObject(terminator, nullptr);
  bc.SetLink(TerminatorObject, terminator);
  bc.SetFloat(Shell, 0.25);
  const int sceneObjects = CountedPolygon::live;
  {
    ColliderSet left;
    EXPECT_TRUE(vantorel.BuildColliderSet(gen, doc, bc, left));
    ASSERT_EQ(left.rayColliders.GetCount(), 4);
    EXPECT_EQ(CountedPolygon::live, sceneObjects + 4);
  }
  EXPECT_EQ(CountedPolygon::live, sceneObjects);
}

TEST_F(ColliderSetTest, NoSourcesGiveAnEmptySet) {
  bc.SetFloat(SurfaceOffset, 1.0);
  bc.SetBool(VisualizeSurface, true);
  Build();
  EXPECT_TRUE(set.colliderObjects.IsEmpty());
  EXPECT_TRUE(set.rayColliders.IsEmpty());
  EXPECT_EQ(set.selectionColliders.Std(), (std::vector<Int32>{-1}));
  EXPECT_TRUE(vantorel.outerSurfacePoints.IsEmpty());
}

}  // namespace
