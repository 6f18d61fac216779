// The host's ray collider: casts rays against one polygon object in the object's local space.
#pragma once

#include <vector>

#include "c4d_pointobject.h"

struct GeRayColResult {
  Int32 face_id = -1;   // polygon index
  Int32 tri_face_id = -1;  // 0 for the triangle a-b-c of a polygon, 1 for a-c-d
  Vector hitpos;        // local space
  Float distance = 0;   // along the normalised direction
  Vector s_normal;      // interpolated (smoothed) normal at the hit, unit length
  Vector f_normal;      // face normal, unit length
  Vector barrycoords;   // barycentric weights of the hit triangle's corners
  Bool backface = false;  // the ray met the polygon's back side
};

class SDK_EXPORT GeRayCollider {
 public:
  static GeRayCollider* Alloc();
  static void Free(GeRayCollider*& rc);

  // Takes a copy of the polygon object's points and polygons. False when goal is no polygon object. When the
  // object carries a smoothing tag, the smoothed normals come from the faces around each corner that lie within
  // the tag's angle limit of the corner's own face; otherwise the face normal is the smoothed normal.
  Bool Init(BaseObject* goal, Bool force = false);
  // Casts a ray from origin along direction (normalised here) up to length; records every polygon it meets,
  // nearest first. Answers whether anything was met.
  Bool Intersect(const Vector& origin, const Vector& direction, Float length, Bool onlyTest = false);
  Int32 GetIntersectionCount() const { return static_cast<Int32>(results_.size()); }
  Bool GetIntersection(Int32 index, GeRayColResult* res) const;
  Bool GetNearestIntersection(GeRayColResult* res) const { return GetIntersection(0, res); }

  // Vertex normals used for the smoothed normal; by default the face normal is used everywhere. The caller may
  // give one normal per polygon corner (4 per polygon, in a, b, c, d order).
  void SetCornerNormals(std::vector<Vector> normals) { cornerNormals_ = std::move(normals); }

 private:
  GeRayCollider() = default;
  void SmoothCornerNormals(Float angleLimit);
  std::vector<Vector> points_;
  std::vector<CPolygon> polys_;
  std::vector<Vector> faceNormals_;
  std::vector<Vector> cornerNormals_;
  Vector boxMin_, boxMax_;
  std::vector<GeRayColResult> results_;
};
