// Small scenes for the scene point gathering tests: point, polygon, spline and line objects built from literal
// points, comparisons of point arrays with a tolerance, and a document that frees itself.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "GetPointFuctions_Points.h"
#include "c4d.h"

inline Matrix Move(Float x, Float y, Float z) { return MatrixMove(Vector(x, y, z)); }

// A quarter turn about Z: the X axis becomes +Y, the Y axis -X.
inline Matrix QuarterTurnZ(const Vector& off = Vector()) {
  return Matrix(off, Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1));
}

inline PolygonObject* MakePolygonObject(std::vector<Vector> points, std::vector<CPolygon> polys) {
  PolygonObject* op = PolygonObject::Alloc(0, 0);
  op->Points() = std::move(points);
  op->Polygons() = std::move(polys);
  return op;
}

// A spline of the given points and segment counts (none: no segment data).
inline SplineObject* MakeSpline(std::vector<Vector> points, std::vector<Int32> segments = {}) {
  SplineObject* sp = SplineObject::Alloc(0, SPLINETYPE_LINEAR);
  sp->Points() = std::move(points);
  for (Int32 cnt : segments) sp->Segments().push_back(Segment{cnt, false});
  return sp;
}

inline LineObject* MakeLine(std::vector<Vector> points, std::vector<Int32> segments = {}) {
  LineObject* lo = LineObject::Alloc(0, 0);
  lo->Points() = std::move(points);
  for (Int32 cnt : segments) lo->Segments().push_back(Segment{cnt, false});
  return lo;
}

inline std::vector<Vector> Points(const PointArray& array) { return array.Std(); }

inline std::vector<Int> Sizes(const PointArrayList& list) {
  std::vector<Int> sizes;
  for (const PointArray& a : list) sizes.push_back(a.GetCount());
  return sizes;
}

inline std::string Show(const std::vector<Vector>& pts) {
  std::string s;
  for (const Vector& p : pts)
    s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ") ";
  return s;
}

inline ::testing::AssertionResult SamePoints(const std::vector<Vector>& got, const std::vector<Vector>& want,
                                             Float tolerance = 1e-9) {
  bool same = got.size() == want.size();
  for (size_t i = 0; same && i < got.size(); ++i)
    same = std::abs(got[i].x - want[i].x) <= tolerance && std::abs(got[i].y - want[i].y) <= tolerance &&
           std::abs(got[i].z - want[i].z) <= tolerance;
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << Show(got) << "\n want " << Show(want);
}

inline ::testing::AssertionResult SamePoints(const PointArray& got, const std::vector<Vector>& want,
                                             Float tolerance = 1e-9) {
  return SamePoints(got.Std(), want, tolerance);
}

// A document that frees itself (and every object in it) at the end of a test.
struct Doc {
  BaseDocument* doc = BaseDocument::Alloc();
  ~Doc() { BaseDocument::Free(doc); }
  operator BaseDocument*() const { return doc; }
  BaseDocument* operator->() const { return doc; }
  // Inserts op at the end of the top level, or last under parent.
  template <typename T>
  T* Add(T* op, BaseObject* parent = nullptr, const char* name = nullptr) {
    if (name) op->SetName(String(name));
    if (parent) op->InsertUnderLast(parent);
    else doc->InsertObject(op, nullptr, LastTop());
    return op;
  }
  BaseObject* LastTop() const {
    BaseObject* last = doc->GetFirstObject();
    while (last && last->GetNext()) last = last->GetNext();
    return last;
  }
};

// Frees an object that is not part of a document.
template <typename T>
void FreeObject(T*& op) {
  BaseObject* o = op;
  BaseObject::Free(o);
  op = nullptr;
}
