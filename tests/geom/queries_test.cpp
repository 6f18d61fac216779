// The collider query, the look-at matrix, value remapping (with the host's spline curve) and the sum of
// differences.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "VantorelQueries.h"
#include "geom_test_support.h"

namespace {

// A square of side 20 at height z (local), as polygon object with the given global matrix.
PolygonObject* Plate(Float z, const Matrix& mg = Matrix()) {
  PolygonObject* op = MakePolygonObject({{-10, -10, z}, {10, -10, z}, {10, 10, z}, {-10, 10, z}}, {CPolygon(0, 1, 2, 3)});
  op->SetMg(mg);
  return op;
}

// Owns the objects and the ray colliders that the query creates.
struct Scene {
  BaseArray<BaseObject*> objects;
  BaseArray<GeRayCollider*> colliders;
  ~Scene() {
    for (GeRayCollider*& rc : colliders) GeRayCollider::Free(rc);
    for (BaseObject*& op : objects) BaseObject::Free(op);
  }
  void Add(BaseObject* op) { objects.Append(op); }
};

const Vector kUnset(-7, -7, -7);

TEST(NearestColliderHitPoint, LocalDistancesAndTies) {
  // A at world z = 2.5 (local 2.5); B at local z = 2.5 but scaled by 2 along z, so at world z = 5. Both are
  // met at the local distance 2.5: the later collider wins the tie.
  const Matrix stretch(Vector(), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 2));
  for (const bool aFirst : {true, false}) {
    Scene s;
    if (aFirst) {
      s.Add(Plate(2.5));
      s.Add(Plate(2.5, stretch));
    } else {
      s.Add(Plate(2.5, stretch));
      s.Add(Plate(2.5));
    }
    Vector hit = kUnset;
    ASSERT_TRUE(NearestColliderHitPoint({0, 0, 0}, {0, 0, 1}, s.objects, s.colliders, -1, {}, hit));
    EXPECT_TRUE(VectorNear(hit, aFirst ? Vector(0, 0, 5) : Vector(0, 0, 2.5), 1e-12));
    // The query created one ray collider per object and left them to the caller.
    ASSERT_EQ(s.colliders.GetCount(), 2);
    EXPECT_NE(s.colliders[0], nullptr);
    EXPECT_NE(s.colliders[1], nullptr);
  }
}

TEST(NearestColliderHitPoint, MissesAndTheQueryLength) {
  Scene s;
  s.Add(Plate(2e6));  // beyond the 1000000 units of the query
  s.Add(Plate(-5));   // behind the ray
  Vector hit = kUnset;
  EXPECT_FALSE(NearestColliderHitPoint({0, 0, 0}, {0, 0, 1}, s.objects, s.colliders, -1, {}, hit));
  EXPECT_EQ(hit, kUnset);
  EXPECT_FALSE(NearestColliderHitPoint({50, 0, 0}, {0, 0, -1}, s.objects, s.colliders, -1, {}, hit));
  EXPECT_EQ(hit, kUnset);
  // Nothing to hit at all.
  Scene empty;
  EXPECT_FALSE(NearestColliderHitPoint({0, 0, 0}, {0, 0, 1}, empty.objects, empty.colliders, 0, {}, hit));
  EXPECT_EQ(hit, kUnset);
}

TEST(NearestColliderHitPoint, RestrictedColliderCountsSelectedPolygonsOnly) {
  // Two plates in one object: polygon 0 at z = 3 (not selected), polygon 1 at z = 6 (selected).
  auto twoPlates = [] {
    return MakePolygonObject({{-1, -1, 3}, {1, -1, 3}, {1, 1, 3}, {-1, 1, 3}, {-1, -1, 6}, {1, -1, 6}, {1, 1, 6}, {-1, 1, 6}},
                             {CPolygon(0, 1, 2, 3), CPolygon(4, 5, 6, 7)});
  };
  BaseArray<UChar> selection;
  selection.Append(0);
  selection.Append(1);
  {
    Scene s;
    s.Add(twoPlates());
    Vector hit = kUnset;
    ASSERT_TRUE(NearestColliderHitPoint({0, 0, 0}, {0, 0, 1}, s.objects, s.colliders, 0, selection, hit));
    EXPECT_TRUE(VectorNear(hit, Vector(0, 0, 6), 1e-12));
    // Not restricted (no valid index): the nearer polygon.
    for (const Int32 index : {-1, 1, 99}) {
      ASSERT_TRUE(NearestColliderHitPoint({0, 0, 0}, {0, 0, 1}, s.objects, s.colliders, index, selection, hit));
      EXPECT_TRUE(VectorNear(hit, Vector(0, 0, 3), 1e-12)) << index;
    }
  }
  {
    // The restricted collider's only hit lies on an unselected polygon: it contributes nothing, the earlier
    // collider's farther hit stands.
    Scene s;
    s.Add(Plate(8));
    s.Add(MakePolygonObject({{-1, -1, 3}, {1, -1, 3}, {1, 1, 3}, {-1, 1, 3}}, {CPolygon(0, 1, 2, 3)}));
    Vector hit = kUnset;
    ASSERT_TRUE(NearestColliderHitPoint({0, 0, 0}, {0, 0, 1}, s.objects, s.colliders, 1, selection, hit));
    EXPECT_TRUE(VectorNear(hit, Vector(0, 0, 8), 1e-12));
    // A selection list that ends before the polygon's index counts it as unselected.
    ASSERT_TRUE(NearestColliderHitPoint({0, 0, 0}, {0, 0, 1}, s.objects, s.colliders, 1, {}, hit));
    EXPECT_TRUE(VectorNear(hit, Vector(0, 0, 8), 1e-12));
  }
}

TEST(NearestColliderHitPoint, KeepsGivenCollidersAndLengthensAShortList) {
  Scene s;
  s.Add(Plate(4));
  s.Add(Plate(9));
  // A prepared collider for the first object is used as given (here one prepared on a plate at z = 1).
  PolygonObject* other = Plate(1);
  GeRayCollider* given = GeRayCollider::Alloc();
  given->Init(other, false);
  s.colliders.Append(given);
  Vector hit = kUnset;
  ASSERT_TRUE(NearestColliderHitPoint({0, 0, 0}, {0, 0, 1}, s.objects, s.colliders, -1, {}, hit));
  EXPECT_TRUE(VectorNear(hit, Vector(0, 0, 1), 1e-12));
  ASSERT_EQ(s.colliders.GetCount(), 2);
  EXPECT_EQ(s.colliders[0], given);
  EXPECT_NE(s.colliders[1], nullptr);
  BaseObject* op = other;
  BaseObject::Free(op);
}

// Rigid placements keep local and world distances equal: the query must then answer the nearest of the
// world-space hits, found here by casting the world ray at world-space copies of the objects.
TEST(NearestColliderHitPoint, PropertyAgainstWorldSpaceCopies) {
  TestRandom rnd(89);
  for (int trial = 0; trial < 200; ++trial) {
    Scene s;
    std::vector<std::unique_ptr<ColliderFixture>> world;
    const int count = 1 + trial % 4;
    for (int i = 0; i < count; ++i) {
      std::vector<Vector> pts;
      for (int k = 0; k < 3; ++k) pts.push_back(rnd.InBox(4));
      const Matrix rotation = RotAxisToMatrix(rnd.UnitVector(), rnd.Uniform(0, 2 * PI));
      Matrix mg = rotation;
      mg.off = rnd.InBox(3);
      PolygonObject* op = MakePolygonObject(pts, {CPolygon(0, 1, 2)});
      op->SetMg(mg);
      s.Add(op);
      std::vector<Vector> worldPts;
      for (const Vector& p : pts) worldPts.push_back(mg * p);
      world.push_back(std::make_unique<ColliderFixture>(worldPts, std::vector<CPolygon>{CPolygon(0, 1, 2)}));
    }
    const Vector origin = rnd.InBox(10);
    const Vector direction = (rnd.InBox(2) - origin) * rnd.Uniform(0.5, 2);
    Float best = 1e6;
    bool expected = false;
    Vector expectedHit;
    for (auto& w : world) {
      GeRayColResult r;
      if (w->collider->Intersect(origin, direction, 1e6) && w->collider->GetNearestIntersection(&r) &&
          r.distance <= best) {
        best = r.distance;
        expectedHit = r.hitpos;
        expected = true;
      }
    }
    Vector hit = kUnset;
    EXPECT_EQ(NearestColliderHitPoint(origin, direction, s.objects, s.colliders, -1, {}, hit), expected) << trial;
    if (expected) {
      EXPECT_TRUE(VectorNear(hit, expectedHit, 1e-9)) << trial;
    }
    if (!expected) {
      EXPECT_EQ(hit, kUnset);
    }
  }
}

TEST(MatrixFromPointsHPB, HeadingAndPitchTable) {
  const Vector from(1, 2, 3);
  struct Case {
    Vector towards;
    Float H, P;
  } cases[] = {
      {{0, 0, 1}, 0, 0},
      {{0, 0, -1}, PI, 0},
      {{1, 0, 0}, 3 * PI / 2, 0},
      {{-1, 0, 0}, PI / 2, 0},
      {{1, 0, 1}, 7 * PI / 4, 0},
      {{-1, 0, -1}, 3 * PI / 4, 0},
      {{0, 1, 1}, 0, PI / 4},
      {{0, -1, 1}, 0, 7 * PI / 4},
      {{0, 1, 0}, PI / 2, -PI / 2},  // straight above
      {{0, -1, 0}, PI / 2, -PI / 2},  // straight below
      {{0, 0, 0}, PI / 2, -PI / 2},   // the same point
  };
  for (const Case& c : cases) {
    for (const Float bank : {0.0, 0.3}) {
      Matrix expected = HPBToMatrix(Vector(c.H, c.P, bank), 6);
      expected.off = from;
      const Matrix m = MatrixFromPointsHPB(from, from + c.towards, bank);
      EXPECT_TRUE(VectorNear(m.off, expected.off, 0.0));
      EXPECT_TRUE(VectorNear(m.v1, expected.v1, 1e-12)) << c.towards.x << "," << c.towards.y << "," << c.towards.z;
      EXPECT_TRUE(VectorNear(m.v2, expected.v2, 1e-12)) << c.towards.x << "," << c.towards.y << "," << c.towards.z;
      EXPECT_TRUE(VectorNear(m.v3, expected.v3, 1e-12)) << c.towards.x << "," << c.towards.y << "," << c.towards.z;
    }
    // Away from the straight-up and straight-down cases, the Z axis looks at the target.
    if (c.towards.x != 0 || c.towards.z != 0) {
      const Matrix m = MatrixFromPointsHPB(from, from + c.towards, 0.0);
      EXPECT_TRUE(VectorNear(m.v3, c.towards.GetNormalized(), 1e-12)) << c.towards.x << "," << c.towards.z;
    }
  }
}

SplineData Curve(std::initializer_list<std::pair<Float, Float>> knots) {
  SplineData c;
  for (const auto& k : knots) c.InsertKnot(k.first, k.second);
  return c;
}

TEST(RemapValue, WithoutCurve) {
  struct Case {
    Float value, inMin, inMax, outMin, outMax;
    Bool wrap, clampLow, clampHigh;
    Float expected;
  } cases[] = {
      {5, 0, 10, 0, 100, false, false, false, 50},
      {15, 0, 10, 0, 100, false, false, false, 150},  // continues in a straight line
      {15, 0, 10, 0, 100, false, false, true, 100},
      {15, 0, 10, 0, 100, true, false, false, 50},    // repeats
      {25, 0, 10, 0, 100, false, false, false, 250},
      {25, 0, 10, 0, 100, true, false, false, 50},
      {-5, 0, 10, 0, 100, false, false, false, -50},
      {-5, 0, 10, 0, 100, false, true, false, 0},
      {-5, 0, 10, 0, 100, true, false, false, -50},   // wrapping only repeats past the end
      {3, 4, 4, 7, 100, false, false, false, 7},      // empty input range: outMin
      {3, 0, 10, 7, 7, false, false, false, 7},       // empty output range: outMax
      {3, 2, 2, 7, 7, false, false, false, 7},
      {2.5, 0, 10, 100, 0, false, false, false, 75},  // a falling output range
      // The clamps hold a falling range at its own ends: a value inside the range keeps its place.
      {2.5, 0, 10, 100, 0, false, true, true, 75},
      {-5, 0, 10, 100, 0, false, true, false, 100},
      {15, 0, 10, 100, 0, false, false, true, 0},
      {15, 0, 10, 100, 0, false, true, false, -50},
      {12, 2, 12, 10, 20, false, false, false, 20},   // t = 1 exactly is not past the end
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(RemapValue(c.value, c.inMin, c.inMax, c.outMin, c.outMax, nullptr, c.wrap, c.clampLow, c.clampHigh),
                     c.expected)
        << c.value << " in [" << c.inMin << ", " << c.inMax << "] -> [" << c.outMin << ", " << c.outMax << "] wrap "
        << c.wrap << " low " << c.clampLow << " high " << c.clampHigh;
}

TEST(RemapValue, WithCurve) {
  const SplineData bump = Curve({{0, 0}, {0.5, 1}, {1, 0.5}});
  // Inside the range the curve's value replaces t, and its results are not limited.
  EXPECT_DOUBLE_EQ(RemapValue(2.5, 0, 10, 0, 100, &bump, false, false, false), 50);   // curve(0.25) = 0.5
  EXPECT_DOUBLE_EQ(RemapValue(5, 0, 10, 0, 100, &bump, false, true, true), 100);      // curve(0.5) = 1
  const SplineData high = Curve({{0, 0}, {1, 1.2}});
  EXPECT_DOUBLE_EQ(RemapValue(10, 0, 10, 0, 100, &high, false, true, true), 120);
  // Before the range: clampLow holds t at 0; without it the curve answers its start value.
  EXPECT_DOUBLE_EQ(RemapValue(-5, 0, 10, 10, 110, &bump, false, true, false), 10);
  EXPECT_DOUBLE_EQ(RemapValue(-5, 0, 10, 10, 110, &bump, false, false, false), 10);
  // Past the end: clampHigh takes curve(1); otherwise the curve again over the fraction, on top of the curve's
  // rise over one range (curve(1) - curve(0) = 0.5) per whole range passed, or alone with wrap.
  EXPECT_DOUBLE_EQ(RemapValue(15, 0, 10, 0, 100, &bump, false, false, true), 50);
  EXPECT_DOUBLE_EQ(RemapValue(15, 0, 10, 0, 100, &bump, false, false, false), 150);  // (curve(0.5) + 0.5) * 100
  EXPECT_DOUBLE_EQ(RemapValue(15, 0, 10, 0, 100, &bump, true, false, false), 100);
  EXPECT_DOUBLE_EQ(RemapValue(22.5, 0, 10, 0, 100, &bump, false, false, false), 150);  // curve(0.25) + 2 * 0.5
  // The mapping goes on from the curve's end without a jump.
  EXPECT_NEAR(RemapValue(10.0001, 0, 10, 0, 100, &bump, false, false, false),
              RemapValue(10, 0, 10, 0, 100, &bump, false, false, false), 0.01);
  // An identity curve maps as no curve does, also past the end (before the start the curve holds its first
  // value).
  const SplineData identity = Curve({{0, 0}, {1, 1}});
  for (const Float value : {0.0, 4.0, 10.0, 15.0, 27.5}) {
    for (const Bool wrap : {false, true}) {
      EXPECT_NEAR(RemapValue(value, 0, 10, 0, 100, &identity, wrap, false, false),
                  RemapValue(value, 0, 10, 0, 100, nullptr, wrap, false, false), 1e-12)
          << value << " wrap " << wrap;
    }
  }
}

TEST(RemapValue, CurveWithoutTheHostSplineLibraryGivesOutMinForEveryValueAndFlags) {
  const SplineData bump = Curve({{0, 0}, {0.5, 1}, {1, 0.5}});
  SplineData::SetLibraryAvailable(false);
  for (const Float value : {-5.0, 0.0, 2.5, 10.0, 15.0, 22.5}) {
    for (int flags = 0; flags < 8; ++flags) {
      const Bool wrap = (flags & 1) != 0, clampLow = (flags & 2) != 0, clampHigh = (flags & 4) != 0;
      EXPECT_EQ(RemapValue(value, 0, 10, 7, 100, &bump, wrap, clampLow, clampHigh), 7.0)
          << value << " wrap " << wrap << " low " << clampLow << " high " << clampHigh;
    }
  }
  SplineData::SetLibraryAvailable(true);
}

TEST(SplineData, KnotsInterpolationAndContainers) {
  SplineData c = Curve({{1, 10}, {0, 0}, {2, 0}});
  ASSERT_EQ(c.GetKnotCount(), 3);
  EXPECT_EQ(c.GetKnot(0), Vector(0, 0, 0));  // kept sorted by position
  EXPECT_EQ(c.GetKnot(1), Vector(1, 10, 0));
  EXPECT_EQ(c.GetKnot(5), Vector());
  EXPECT_EQ(c.GetPoint(0.25), Vector(0.25, 2.5, 0));
  EXPECT_EQ(c.GetPoint(1.5), Vector(1.5, 5, 0));
  EXPECT_EQ(c.GetPoint(-1).y, 0.0);
  EXPECT_EQ(c.GetPoint(3).y, 0.0);
  EXPECT_EQ(SplineData().GetPoint(0.5), Vector(0.5, 0, 0));
  // As a parameter value: a copy that keeps its knots.
  BaseContainer bc;
  bc.SetData(5, GeData(c));
  c.DeleteAllPoints();
  const auto* stored = static_cast<SplineData*>(bc.GetCustomDataType(5, CUSTOMDATATYPE_SPLINE));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetKnotCount(), 3);
  EXPECT_EQ(stored->GetPoint(0.5).y, 5.0);
}

TEST(AbsSumDifference2, Table) {
  EXPECT_EQ(AbsSumDifference2({3, 1}, {1, 5}), 2.0);
  EXPECT_EQ(AbsSumDifference2({1, 5}, {3, 1}), 2.0);
  EXPECT_EQ(AbsSumDifference2({0, 0}, {0, 0}), 0.0);
  // Evaluated left to right: ((1e16 - 1e16) + 1) - 0 keeps the 1 that (1e16 + 1) - (1e16 + 0) would lose.
  EXPECT_EQ(AbsSumDifference2({1e16, 1}, {1e16, 0}), 1.0);
}

}  // namespace
