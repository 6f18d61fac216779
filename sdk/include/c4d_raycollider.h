// The host's ray collider: casts rays against one polygon object in the object's local space.
#pragma once

#include <cstdint>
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

struct RTCSceneTy;

class SDK_EXPORT GeRayCollider {
 public:
  static GeRayCollider* Alloc();
  static void Free(GeRayCollider*& rc);
  ~GeRayCollider();
  GeRayCollider(const GeRayCollider&) = delete;
  GeRayCollider& operator=(const GeRayCollider&) = delete;

  // Takes a copy of the polygon object's points and polygons. False when goal is no polygon object. When the
  // object carries a smoothing tag, the smoothed normals come from the faces around each corner that lie within
  // the tag's angle limit of the corner's own face; otherwise the face normal is the smoothed normal.
  // A polygon with a corner index outside the points or a corner that is not finite is never hit.
  Bool Init(BaseObject* goal, Bool force = false);
  // Casts a ray from origin along direction (normalised here) up to length; records every polygon it meets, once
  // each, nearest first (equal distances by polygon index). Answers whether anything was met. With onlyTest only
  // the answer counts: at most one hit is recorded, that of the lowest polygon index met.
  Bool Intersect(const Vector& origin, const Vector& direction, Float length, Bool onlyTest = false);
  Int32 GetIntersectionCount() const { return static_cast<Int32>(results_.size()); }
  Bool GetIntersection(Int32 index, GeRayColResult* res) const;
  Bool GetNearestIntersection(GeRayColResult* res) const {
    return GetIntersection(farthestFirst_ ? GetIntersectionCount() - 1 : 0, res);
  }
  // The host promises no order of the intersections. The stand-in records them nearest first unless asked for
  // the reverse (farthest first, equal distances by falling polygon index), so that a test can show that a
  // caller's choice among the hits does not lean on the order. Applies from the next Intersect on.
  void SetFarthestFirst(Bool farthestFirst) { farthestFirst_ = farthestFirst; }

  // Vertex normals used for the smoothed normal; by default the face normal is used everywhere. The caller may
  // give one normal per polygon corner (4 per polygon, in a, b, c, d order).
  void SetCornerNormals(std::vector<Vector> normals) { cornerNormals_ = std::move(normals); }

  // How Intersect finds the polygons that a ray may meet; the hits are the same either way. Automatic builds a
  // bounding volume hierarchy for all but small objects, Hierarchy always builds one, Scan tests every polygon.
  // A hierarchy is Embree's; when Embree cannot have the memory for it, the collider builds its own compact one,
  // which needs about a tenth of that (CompactHierarchy asks for that one directly). When even that memory cannot
  // be had, Init fails as when the copy of the polygons cannot be made: it answers false and nothing is hit.
  // So a query never falls back to a scan of a large object, which would cost milliseconds a ray.
  // Applies from the next Init on.
  enum class Search { Automatic, Hierarchy, Scan, CompactHierarchy };
  void SetSearch(Search search) { search_ = search; }
  // Whether the last Init built a hierarchy (either kind) that Intersect uses, and whether it is the compact one.
  Bool UsesHierarchy() const { return scene_ != nullptr || !nodes_.empty(); }
  Bool UsesCompactHierarchy() const { return !nodes_.empty(); }
  // Polygon count from which Automatic builds a hierarchy. Below it a scan costs well under a microsecond a ray,
  // while a build costs about ten microseconds and more (bench/raycollider_bench.cpp).
  static constexpr Int32 kHierarchyMinPolygons = 32;

 private:
  GeRayCollider() = default;
  struct Query;
  // Init's work on a polygon object; throws std::bad_alloc, which Init turns into its answer.
  void Load(PolygonObject* poly);
  void SmoothCornerNormals(Float angleLimit);
  // Lists the polygons a hierarchy holds and the frame it is built in; false when there is nothing to hold.
  Bool PrepareFrame();
  // Builds Embree's hierarchy; false when Embree cannot (no device, no memory).
  Bool BuildHierarchy();
  // Builds the compact hierarchy; throws std::bad_alloc.
  void BuildCompactHierarchy();
  Int32 BuildCompactNode(size_t begin, size_t end);
  struct CompactNode;
  void SetLeafBox(CompactNode& leaf) const;
  void ReleaseHierarchy();
  void ScanPolygons(Query& q) const;
  void SearchHierarchy(Query& q) const;
  void SearchCompactHierarchy(Query& q) const;
  // Double-precision test of one polygon; records the hit in q.
  void TestPolygon(size_t index, Query& q) const;

  std::vector<Vector> points_;
  std::vector<CPolygon> polys_;
  std::vector<uint8_t> hittable_;  // 1 when the polygon's corners are valid and finite
  std::vector<Vector> faceNormals_;
  std::vector<Vector> cornerNormals_;
  Vector boxMin_ = Vector(1.0), boxMax_ = Vector(-1.0);  // box of the polygons that can be hit; empty here
  std::vector<GeRayColResult> results_;
  Bool farthestFirst_ = false;

  // The hierarchy holds the hittable polygons (by polygon index in hierarchyPolys_) in a frame centred on their
  // box and scaled to its diagonal, so that its single-precision boxes are equally fine at every scale.
  Search search_ = Search::Automatic;
  RTCSceneTy* scene_ = nullptr;
  std::vector<Int32> hierarchyPolys_;
  Vector frameCentre_;
  Float frameScale_ = 1.0;

  // The compact hierarchy: a binary tree of boxes in the same frame, stored depth first, over runs of
  // hierarchyPolys_ of at most kCompactLeafPolygons polygons. An inner node's first child follows it.
  struct CompactNode {
    float lo[3], hi[3];  // rounded outwards from the double-precision box, enlarged by the frame margin
    Int32 first;         // a leaf's first entry in hierarchyPolys_; an inner node's second child
    Int32 count;         // a leaf's polygon count; 0 for an inner node
  };
  static constexpr size_t kCompactLeafPolygons = 8;
  // Halving from 2^31 polygons down to leaves takes fewer levels than this; a traversal keeps one pending node a
  // level.
  static constexpr int kCompactStackDepth = 64;
  std::vector<CompactNode> nodes_;
};

// The stand-in's own, not the host's: makes the process's Embree device now, which Init otherwise makes with its
// first hierarchy, with every worker thread that it gets already running, and answers how many workers that is (0:
// it builds on the calling thread alone, or Embree cannot run here), so that they can be seen before any build.
// Later calls make nothing and answer the same.
SDK_EXPORT Int32 MakeRayColliderDevice();
