// Point-based objects: polygon objects, splines and line objects.
#pragma once

#include <vector>

#include "c4d_baseobject.h"
#include "c4d_baseselect.h"

enum : Int32 {
  Tpoint = 5600,
  Tpolygon = 5604,
  Ttangent = 5617,
  Tsegment = 5672,
  Tline = 5680,
};

// The base type of every point object (polygon objects, splines, line objects): IsInstanceOf(Opoint) holds for them.
enum : Int32 { Opoint = 5156 };

// Sent to a point object after its points or segments were edited.
enum : Int32 { MSG_UPDATE = 5 };

// A polygon of four corners; a triangle repeats c as d.
struct CPolygon {
  Int32 a = 0, b = 0, c = 0, d = 0;
  CPolygon() = default;
  CPolygon(Int32 ia, Int32 ib, Int32 ic) : a(ia), b(ib), c(ic), d(ic) {}
  CPolygon(Int32 ia, Int32 ib, Int32 ic, Int32 id) : a(ia), b(ib), c(ic), d(id) {}
  bool IsTriangle() const { return c == d; }
  Int32 operator[](Int32 i) const { return i == 0 ? a : i == 1 ? b : i == 2 ? c : d; }
  bool operator==(const CPolygon& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
};

class SDK_EXPORT PointObject : public BaseObject {
 public:
  Int32 GetPointCount() const { return static_cast<Int32>(points_.size()); }
  const Vector* GetPointR() const { return points_.empty() ? nullptr : points_.data(); }
  Vector* GetPointW() { return points_.empty() ? nullptr : points_.data(); }
  std::vector<Vector>& Points() { return points_; }
  const std::vector<Vector>& Points() const { return points_; }
  bool IsInstanceOf(Int32 type) const override { return type == Opoint || BaseObject::IsInstanceOf(type); }
  // MSG_UPDATE tells the object that its points or segments were edited: it counts as a change of its data.
  bool Message(Int32 type, void* data = nullptr) override;

 protected:
  explicit PointObject(Int32 type) : BaseObject(type) {}
  void CopyTo(BaseObject* dest) const override;
  std::vector<Vector> points_;
};

class SDK_EXPORT PolygonObject : public PointObject {
 public:
  static PolygonObject* Alloc(Int32 pcnt, Int32 vcnt);
  // N-gons: groups of polygons that together form one face; a polygon outside every N-gon is a face of its own.
  // Joins the polygons into one N-gon; false when the list is empty, a polygon lies outside the object or already
  // belongs to an N-gon.
  Bool AddNgon(const std::vector<Int32>& polys);
  Int32 GetNgonCount() const { return static_cast<Int32>(ngons_.size()); }
  // The faces of the object: ngoncnt receives the number of faces and polymap a new table (host memory, the caller
  // frees it with DeleteMem) with the face index of every polygon. Faces are numbered in the order of their lowest
  // polygon. False, with nothing handed out, when the memory cannot be had.
  Bool GetPolygonTranslationMap(Int32& ngoncnt, Int32*& polymap) const;
  Int32 GetPolygonCount() const { return static_cast<Int32>(polys_.size()); }
  const CPolygon* GetPolygonR() const { return polys_.empty() ? nullptr : polys_.data(); }
  CPolygon* GetPolygonW() { return polys_.empty() ? nullptr : polys_.data(); }
  std::vector<CPolygon>& Polygons() { return polys_; }
  const std::vector<CPolygon>& Polygons() const { return polys_; }
  Bool ResizeObject(Int32 pcnt, Int32 vcnt);
  // The object's own polygon selection (what the user has selected).
  BaseSelect* GetPolygonS() { return &polygonSelection_; }
  const BaseSelect* GetPolygonS() const { return &polygonSelection_; }

 protected:
  PolygonObject() : PointObject(Opolygon) {}
  void CopyTo(BaseObject* dest) const override;
  BaseObject* NewSameKind() const override { return new PolygonObject(); }
  std::vector<std::vector<Int32>> ngons_;
  std::vector<CPolygon> polys_;
  BaseSelect polygonSelection_;
  friend void RegisterBuiltinObjectKinds();
};

class LineObject;

// The Bezier handles of a spline point: directions relative to the point.
struct Tangent {
  Vector vl, vr;
};

// A spline segment: its point count and whether it is closed.
struct Segment {
  Int32 cnt = 0;
  Bool closed = false;
};

enum : Int32 { SPLINETYPE_LINEAR = 0, SPLINETYPE_CUBIC = 1, SPLINETYPE_AKIMA = 2, SPLINETYPE_BSPLINE = 3, SPLINETYPE_BEZIER = 4 };
// Spline object parameters.
enum : Int32 {
  SPLINEOBJECT_TYPE = 1000,
  SPLINEOBJECT_CLOSED = 1002,
};

class SDK_EXPORT SplineObject : public PointObject {
 public:
  static SplineObject* Alloc(Int32 pcnt, Int32 type);
  // Resizes points and segments; segment counts are zeroed.
  Bool ResizeObject(Int32 pcnt, Int32 scnt);
  Int32 GetSegmentCount() const { return static_cast<Int32>(segments_.size()); }
  const Segment* GetSegmentR() const { return segments_.empty() ? nullptr : segments_.data(); }
  Segment* GetSegmentW() { return segments_.empty() ? nullptr : segments_.data(); }
  std::vector<Segment>& Segments() { return segments_; }
  // Handles, one per point from the first; a spline may have fewer (or none).
  Int32 GetTangentCount() const { return static_cast<Int32>(tangents_.size()); }
  const Tangent* GetTangentR() const { return tangents_.empty() ? nullptr : tangents_.data(); }
  std::vector<Tangent>& Tangents() { return tangents_; }
  Int32 GetInterpolationType() const { return GetDataInstance()->GetInt32(SPLINEOBJECT_TYPE); }
  Bool IsClosed() const { return GetDataInstance()->GetBool(SPLINEOBJECT_CLOSED); }
  SplineObject* GetRealSpline() override { return this; }
  // The line form of the spline: a new line object (the caller frees it) with the spline's container and local
  // matrix, one line segment per spline segment. A linear spline keeps its points; the other kinds are subdivided
  // into straight pieces, more of them for a higher level of detail lod. Null when memory runs out.
  LineObject* GetLineObject(BaseDocument* doc, Float lod, class BaseThread* thread = nullptr) const;

 protected:
  explicit SplineObject(Int32 type = Ospline) : PointObject(type) {}
  void CopyTo(BaseObject* dest) const override;
  BaseObject* NewSameKind() const override { return new SplineObject(type_); }
  std::vector<Segment> segments_;
  std::vector<Tangent> tangents_;
  friend void RegisterBuiltinObjectKinds();
};

// The line form of a spline: points and segments, no interpolation.
class SDK_EXPORT LineObject : public PointObject {
 public:
  static LineObject* Alloc(Int32 pcnt, Int32 scnt);
  Int32 GetSegmentCount() const { return static_cast<Int32>(segments_.size()); }
  std::vector<Segment>& Segments() { return segments_; }
  const std::vector<Segment>& Segments() const { return segments_; }

 protected:
  LineObject() : PointObject(Oline) {}
  void CopyTo(BaseObject* dest) const override;
  BaseObject* NewSameKind() const override { return new LineObject(); }
  std::vector<Segment> segments_;
  friend void RegisterBuiltinObjectKinds();
};

