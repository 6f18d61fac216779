// Helpers for the geometry library tests: comparisons, seeded random values and small fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "c4d.h"

inline ::testing::AssertionResult VectorNear(const Vector& actual, const Vector& expected, Float tol) {
  if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
      std::fabs(actual.z - expected.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs expected ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ") within " << tol;
}

inline ::testing::AssertionResult Vector2dNear(const Vector2d& actual, const Vector2d& expected, Float tol) {
  if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") vs expected (" << expected.x << ", "
                                       << expected.y << ") within " << tol;
}

// Seeded random source, so that every run sees the same cases.
class TestRandom {
 public:
  explicit TestRandom(unsigned seed) : gen_(seed) {}
  Float Uniform(Float lo, Float hi) { return std::uniform_real_distribution<Float>(lo, hi)(gen_); }
  Vector InBox(Float half) { return Vector(Uniform(-half, half), Uniform(-half, half), Uniform(-half, half)); }
  Vector2d InSquare(Float half) { return Vector2d(Uniform(-half, half), Uniform(-half, half)); }
  // A unit vector, uniformly over the sphere.
  Vector UnitVector() {
    for (;;) {
      const Vector v = InBox(1.0);
      const Float l = v.GetLength();
      if (l > 0.1 && l <= 1.0) return v / l;
    }
  }
  // Two unit vectors perpendicular to n and to each other.
  void Basis(const Vector& n, Vector& u, Vector& v) {
    const Vector seed = std::fabs(n.x) < 0.9 ? Vector(1, 0, 0) : Vector(0, 1, 0);
    u = Cross(n, seed).GetNormalized();
    v = Cross(n, u).GetNormalized();
  }
  // A plane of random direction through a random point within half of the origin; lays 2D points into space.
  struct Plane {
    Vector o, e, f;
    Vector At(const Vector2d& p) const { return o + e * p.x + f * p.y; }
  };
  Plane RandomPlane(Float half) {
    Plane plane;
    Basis(UnitVector(), plane.e, plane.f);
    plane.o = InBox(half);
    return plane;
  }

 private:
  std::mt19937_64 gen_;
};

// A polygon object of triangles or quads (corner lists of 3 or 4 point indices) for the host ray collider.
inline PolygonObject* MakePolygonObject(const std::vector<Vector>& points, const std::vector<CPolygon>& polys) {
  PolygonObject* op = PolygonObject::Alloc(static_cast<Int32>(points.size()), static_cast<Int32>(polys.size()));
  op->Points() = points;
  op->Polygons() = polys;
  return op;
}

// Owns a polygon object and its prepared ray collider.
struct ColliderFixture {
  PolygonObject* object = nullptr;
  GeRayCollider* collider = nullptr;
  ColliderFixture(const std::vector<Vector>& points, const std::vector<CPolygon>& polys) {
    object = MakePolygonObject(points, polys);
    collider = GeRayCollider::Alloc();
    collider->Init(object, false);
  }
  ~ColliderFixture() {
    GeRayCollider::Free(collider);
    BaseObject* op = object;
    BaseObject::Free(op);
  }
  ColliderFixture(const ColliderFixture&) = delete;
  ColliderFixture& operator=(const ColliderFixture&) = delete;
};
