// Polygon neighbourhood: which polygons use each point, and which polygon lies across each polygon edge.
#pragma once

#include <vector>

#include "c4d_pointobject.h"

class BaseSelect;

// What lies around one polygon. Edge i runs from corner i to corner (i + 1) mod 4; a triangle's edge 2 (c to d) is
// empty and reports no neighbour, its edge 3 runs from c back to a.
struct PolyInfo {
  Int32 face[4] = {-1, -1, -1, -1};  // the polygon across each edge, -1 for none (or an empty edge)
  Int32 edge[4] = {-1, -1, -1, -1};  // the index of each edge among the object's distinct edges
  Bool mark[4] = {false, false, false, false};  // true where this polygon is the first to use the edge
};

class SDK_EXPORT Neighbor {
 public:
  // Builds the neighbourhood of vcnt polygons over pcnt points. With a selection only its polygons count.
  // False when a polygon refers to a point outside 0 .. pcnt - 1 or the counts are negative; the neighbourhood is
  // then empty.
  Bool Init(Int32 pcnt, const CPolygon* polys, Int32 vcnt, const BaseSelect* bs = nullptr);
  // The polygons that use the point, in ascending polygon order (each once); count 0 and null for a point outside
  // the object or used by no polygon.
  void GetPointPolys(Int32 pnt, Int32** dadr, Int32* dcnt);
  // Null for a polygon outside the object.
  const PolyInfo* GetPolyInfo(Int32 poly) const;
  // The number of distinct edges.
  Int32 GetEdgeCount() const { return edgeCount_; }

 private:
  std::vector<Int32> pointStart_;  // pcnt + 1 offsets into pointPolys_
  std::vector<Int32> pointPolys_;
  std::vector<PolyInfo> info_;
  Int32 edgeCount_ = 0;
};
