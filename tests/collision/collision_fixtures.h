// Small scenes for the collector and collision-set tests: polygon objects that count how many of them are alive,
// boxes with outward-facing polygons, and object kinds with the info flags of deformers and generators.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "c4d.h"

// A polygon object that counts live instances; its copies are of the same kind, so every clone is counted too.
class CountedPolygon : public PolygonObject {
 public:
  static inline int live = 0;
  CountedPolygon() { ++live; }
  ~CountedPolygon() override { --live; }

 protected:
  BaseObject* NewSameKind() const override { return new CountedPolygon(); }
};

inline CountedPolygon* MakePolygon(std::vector<Vector> points, std::vector<CPolygon> polys) {
  auto* op = new CountedPolygon();
  op->Points() = std::move(points);
  op->Polygons() = std::move(polys);
  return op;
}

// An axis-aligned box of half sizes h around the origin, six quads whose normals cross(b - a, c - a) point outward.
// Point i has the sign pattern (bit 0: +x, bit 1: +y, bit 2: +z).
inline CountedPolygon* MakeBox(const Vector& h = Vector(1, 1, 1)) {
  std::vector<Vector> pts;
  for (int i = 0; i < 8; ++i) pts.push_back(Vector(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
  return MakePolygon(pts, {CPolygon(0, 2, 3, 1), CPolygon(4, 5, 7, 6), CPolygon(0, 1, 5, 4), CPolygon(2, 6, 7, 3),
                           CPolygon(0, 4, 6, 2), CPolygon(1, 3, 7, 5)});
}

// A unit square in the XY plane at height z, facing +Z.
inline CountedPolygon* MakeSquare(Float z = 0.0) {
  return MakePolygon({Vector(-1, -1, z), Vector(1, -1, z), Vector(1, 1, z), Vector(-1, 1, z)}, {CPolygon(0, 1, 2, 3)});
}

// Object kinds of the tests, by their info flags.
enum : Int32 {
  kTestDeformer = 990001,        // modifier
  kTestGenerator = 990002,       // generator that leaves its children alone
  kTestInputGenerator = 990003,  // generator that consumes its children (a cloner)
  kTestSplineGenerator = 990004, // generator of a spline
};

inline void RegisterTestKinds() {
  static const bool done = [] {
    ObjectTypes::Add(kTestDeformer, OBJECT_MODIFIER, [] { return ObjectTypes::Plain(kTestDeformer); });
    ObjectTypes::Add(kTestGenerator, OBJECT_GENERATOR, [] { return ObjectTypes::Plain(kTestGenerator); });
    ObjectTypes::Add(kTestInputGenerator, OBJECT_GENERATOR | OBJECT_INPUT,
                     [] { return ObjectTypes::Plain(kTestInputGenerator); });
    ObjectTypes::Add(kTestSplineGenerator, OBJECT_GENERATOR | OBJECT_ISSPLINE,
                     [] { return ObjectTypes::Plain(kTestSplineGenerator); });
    return true;
  }();
  (void)done;
}

inline BaseObject* MakeObject(Int32 type, const char* name = "") {
  RegisterTestKinds();
  BaseObject* op = BaseObject::Alloc(type);
  op->SetName(String(name));
  return op;
}

// Hangs the children under parent, in order.
inline void Adopt(BaseObject* parent, std::initializer_list<BaseObject*> children) {
  for (BaseObject* c : children) c->InsertUnderLast(parent);
}

// Frees every object in the list.
inline void FreeAll(BaseArray<BaseObject*>& objects) {
  for (BaseObject*& op : objects) BaseObject::Free(op);
  objects.Reset();
}

inline SplineObject* MakeSpline(std::vector<Vector> points, Bool closed) {
  SplineObject* sp = SplineObject::Alloc(static_cast<Int32>(points.size()), SPLINETYPE_LINEAR);
  sp->Points() = std::move(points);
  sp->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, closed);
  return sp;
}

inline Matrix Translation(Float x, Float y, Float z) { return MatrixMove(Vector(x, y, z)); }
