// The probe ray over all colliders: nearest hit, ties, misses, the far limit and colliders restricted to a
// polygon selection.
#include <gtest/gtest.h>

#include <vector>

#include "VantorelProbe.h"
#include "c4d.h"

namespace {

// Unit squares facing +Z at the given heights (one polygon each), in one polygon object.
PolygonObject* Squares(std::initializer_list<Float> heights, const Matrix& mg = Matrix()) {
  PolygonObject* op = PolygonObject::Alloc(0, 0);
  for (Float z : heights) {
    const Int32 base = op->GetPointCount();
    for (const Vector& p : {Vector(-1, -1, z), Vector(1, -1, z), Vector(1, 1, z), Vector(-1, 1, z)})
      op->Points().push_back(p);
    op->Polygons().push_back(CPolygon(base, base + 1, base + 2, base + 3));
  }
  op->SetMg(mg);
  return op;
}

class ProbeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (GeRayCollider*& rc : rayColliders) GeRayCollider::Free(rc);
    for (BaseObject*& op : colliders) BaseObject::Free(op);
  }
  Bool Probe(const Vector& origin, const Vector& direction) {
    return NearestColliderHit(origin, direction, colliders, rayColliders, selection, selected, hit);
  }
  BaseArray<BaseObject*> colliders;
  BaseArray<GeRayCollider*> rayColliders;
  BaseArray<Int32> selection;
  BaseArray<UChar> selected;
  const Vector preset{-7, -7, -7};
  Vector hit = preset;
};

TEST_F(ProbeTest, NoCollidersAndMissesLeaveTheHitAlone) {
  EXPECT_FALSE(Probe(Vector(), Vector(0, 0, 1)));
  EXPECT_EQ(hit, preset);
  colliders.Append(Squares({5.0}));
  EXPECT_FALSE(Probe(Vector(), Vector(0, 0, -1)));  // pointing away
  EXPECT_FALSE(Probe(Vector(3, 0, 0), Vector(0, 0, 1)));  // beside the square
  EXPECT_EQ(hit, preset);
}

TEST_F(ProbeTest, TheNearestHitOverAllCollidersWinsWhateverSideIsHit) {
  colliders.Append(Squares({8.0}));
  colliders.Append(Squares({3.0}, MatrixMove(Vector(0.5, 0, 0))));
  colliders.Append(Squares({6.0}));
  ASSERT_TRUE(Probe(Vector(0, 0.25, 0), Vector(0, 0, 2)));
  EXPECT_EQ(hit, Vector(0, 0.25, 3));
  // Missing ray colliders were made on the way and stay with the caller.
  ASSERT_EQ(rayColliders.GetCount(), 3);
  for (GeRayCollider* rc : rayColliders) EXPECT_NE(rc, nullptr);
  // From above, every square is met from behind; the nearest still wins.
  ASSERT_TRUE(Probe(Vector(0, 0.25, 20), Vector(0, 0, -1)));
  EXPECT_EQ(hit, Vector(0, 0.25, 8));
}

TEST_F(ProbeTest, OfEqualDistancesTheLaterColliderWins) {
  // Distances are measured in each collider's own space: the square scaled by 2 at world height 4 reports the same
  // distance 2 as the plain square at world height 2.
  const Matrix scaled = MatrixScale(Vector(2, 2, 2));
  struct Case {
    bool scaledFirst;
    Vector expected;
  };
  for (const Case& c : {Case{true, Vector(0, 0, 2)}, Case{false, Vector(0, 0, 4)}}) {
    PolygonObject* big = Squares({2.0}, scaled);
    PolygonObject* plain = Squares({2.0});
    colliders.Append(c.scaledFirst ? big : plain);
    colliders.Append(c.scaledFirst ? plain : big);
    hit = preset;
    ASSERT_TRUE(Probe(Vector(), Vector(0, 0, 1)));
    EXPECT_EQ(hit, c.expected);
    TearDown();
    colliders.Reset();
    rayColliders.Reset();
  }
}

TEST_F(ProbeTest, AHitAtTheFullProbeLengthIsStillTaken) {
  colliders.Append(Squares({1000000.0}));
  ASSERT_TRUE(Probe(Vector(), Vector(0, 0, 1)));
  EXPECT_EQ(hit, Vector(0, 0, 1000000.0));
  hit = preset;
  EXPECT_FALSE(Probe(Vector(0, 0, -1), Vector(0, 0, 1)));
  EXPECT_EQ(hit, preset);
}

TEST_F(ProbeTest, ARestrictedColliderCountsOnlySelectedPolygons) {
  colliders.Append(Squares({10.0}));
  colliders.Append(Squares({2.0, 5.0, 7.0}));  // polygons 0, 1, 2 along the ray
  selection.Append(-1);
  selection.Append(1);
  struct Case {
    const char* what;
    std::vector<UChar> selected;
    Vector expected;
  };
  const Case cases[] = {
      {"nearest selected polygon", {0, 1, 1}, Vector(0, 0, 5)},
      {"selection beyond the unrestricted collider", {0, 0, 0}, Vector(0, 0, 10)},
      {"selection list shorter than the polygons", {0}, Vector(0, 0, 10)},
      {"everything selected", {1, 1, 1}, Vector(0, 0, 2)},
  };
  for (const Case& c : cases) {
    selected.Std() = c.selected;
    hit = preset;
    ASSERT_TRUE(Probe(Vector(), Vector(0, 0, 1))) << c.what;
    EXPECT_EQ(hit, c.expected) << c.what;
  }
  // Only the restricted collider: meeting only unselected polygons is a miss.
  BaseObject* first = colliders[0];
  BaseObject::Free(first);
  colliders.Erase(0);
  GeRayCollider::Free(rayColliders[0]);
  rayColliders.Erase(0);
  selection.Std() = {0};
  selected.Std() = {0, 0, 0};
  hit = preset;
  EXPECT_FALSE(Probe(Vector(), Vector(0, 0, 1)));
  EXPECT_EQ(hit, preset);
}

}  // namespace
