/*
 * Builds the adjacency of a polygon mesh: for each point, the ascending list of polygons that use
 * it; for each polygon, the index of each edge, the polygon across it, and a mark on edges it does
 * not own. Init first checks every corner. It then fills the point lists in two counting passes
 * and finds the edges through a hash map keyed by the unordered point pair. An optional selection
 * limits which polygons take part. The getters answer from Init's arrays, which stay valid until
 * the next Init.
 */
#include "c4d_neighbor.h"

#include <new>
#include <unordered_map>

#include "c4d_baseselect.h"

namespace {
// The corners of edge i of a polygon, or false for a triangle's empty edge.
bool EdgeCorners(const CPolygon& p, Int32 i, Int32& u, Int32& v) {
  // Edge i runs from corner i to corner (i + 1) & 3, so edge 3 closes back to corner 0; a triangle
  // whose last two corners are equal has an edge 2 with equal ends.
  u = p[i];
  v = p[(i + 1) & 3];
  return u != v;
}
UInt64 EdgeKey(Int32 u, Int32 v) {
  // Orders the ends so both directions of an edge share one key; e.g. (7, 3) and (3, 7) both put 3
  // in the high half and 7 in the low half.
  if (u > v) std::swap(u, v);
  return (static_cast<UInt64>(static_cast<UInt32>(u)) << 32) | static_cast<UInt32>(v);
}
}  // namespace

Bool Neighbor::Init(Int32 pcnt, const CPolygon* polys, Int32 vcnt, const BaseSelect* bs) try {
  pointStart_.clear();
  pointPolys_.clear();
  info_.clear();
  edgeCount_ = 0;
  // All arrays are cleared first, so a refused input leaves an empty neighbourhood.
  if (pcnt < 0 || vcnt < 0 || (vcnt > 0 && !polys)) return false;
  for (Int32 i = 0; i < vcnt; ++i) {
    for (Int32 k = 0; k < 4; ++k) {
      // A corner outside 0..pcnt-1 refuses the whole mesh before anything is built.
      if (polys[i][k] < 0 || polys[i][k] >= pcnt) return false;
    }
  }
  auto used = [&](Int32 i) { return !bs || bs->IsSelected(i); };

  // Polygons per point, counted first and then filled, so that every list is in ascending polygon order.
  pointStart_.assign(static_cast<size_t>(pcnt) + 1, 0);
  // Writes the distinct corners of polygon i, so a triangle counts its repeated corner once; e.g.
  // corners 4, 5, 6, 6 give n = 3.
  auto corners = [&](Int32 i, Int32* out) {
    const CPolygon& p = polys[i];
    Int32 n = 0;
    for (Int32 k = 0; k < 4; ++k) {
      bool seen = false;
      for (Int32 j = 0; j < n; ++j) seen = seen || out[j] == p[k];
      if (!seen) out[n++] = p[k];
    }
    return n;
  };
  for (Int32 i = 0; i < vcnt; ++i) {
    if (!used(i)) continue;
    Int32 c[4];
    const Int32 n = corners(i, c);
    // Counts go one slot ahead, so that the prefix sum below turns pointStart_[p] into the start
    // of point p's list.
    for (Int32 j = 0; j < n; ++j) ++pointStart_[static_cast<size_t>(c[j]) + 1];
  }
  // e.g. counts 0, 2, 1, 1 for three points become 0, 2, 3, 4, so point 1's single polygon sits at
  // index 2.
  for (Int32 p = 0; p < pcnt; ++p) pointStart_[static_cast<size_t>(p) + 1] += pointStart_[static_cast<size_t>(p)];
  pointPolys_.assign(static_cast<size_t>(pointStart_.back()), 0);
  // fill holds each point's next free slot; visiting polygons in index order keeps every list
  // ascending.
  std::vector<Int32> fill(pointStart_.begin(), pointStart_.end() - 1);
  for (Int32 i = 0; i < vcnt; ++i) {
    if (!used(i)) continue;
    Int32 c[4];
    const Int32 n = corners(i, c);
    for (Int32 j = 0; j < n; ++j) pointPolys_[static_cast<size_t>(fill[static_cast<size_t>(c[j])]++)] = i;
  }

  // Edges: the first polygon to use an edge owns it; the next one is its neighbour across it.
  info_.assign(static_cast<size_t>(vcnt), PolyInfo());
  struct EdgeUse {
    Int32 index;
    Int32 firstPoly;
    Int32 firstSide;
  };
  std::unordered_map<UInt64, EdgeUse> edges;
  for (Int32 i = 0; i < vcnt; ++i) {
    if (!used(i)) continue;
    for (Int32 k = 0; k < 4; ++k) {
      Int32 u, v;
      if (!EdgeCorners(polys[i], k, u, v)) continue;
      PolyInfo& me = info_[static_cast<size_t>(i)];
      // The first polygon to reach an edge gives it the next edge index; later polygons find the
      // entry and share that index.
      auto [it, fresh] = edges.try_emplace(EdgeKey(u, v), EdgeUse{edgeCount_, i, k});
      if (fresh) {
        ++edgeCount_;
      } else {
        // The mark means this polygon is not the edge's owner.
        me.mark[k] = true;
        PolyInfo& first = info_[static_cast<size_t>(it->second.firstPoly)];
        // Only the first later polygon becomes the owner's neighbour; a third polygon on the same
        // edge leaves that unchanged but still records the owner as its own neighbour.
        if (first.face[it->second.firstSide] < 0) first.face[it->second.firstSide] = i;
        me.face[k] = it->second.firstPoly;
      }
      me.edge[k] = it->second.index;
    }
  }
  return true;
} catch (const std::bad_alloc&) {
  // Out of memory: no neighbourhood, as the host answers.
  pointStart_.clear();
  pointPolys_.clear();
  info_.clear();
  edgeCount_ = 0;
  return false;
}

void Neighbor::GetPointPolys(Int32 pnt, Int32** dadr, Int32* dcnt) {
  Int32* addr = nullptr;
  Int32 count = 0;
  // A point outside the built range answers a null address and a count of 0.
  if (pnt >= 0 && static_cast<size_t>(pnt) + 1 < pointStart_.size()) {
    count = pointStart_[static_cast<size_t>(pnt) + 1] - pointStart_[static_cast<size_t>(pnt)];
    // addr points into pointPolys_ and stays valid until the next Init.
    if (count > 0) addr = &pointPolys_[static_cast<size_t>(pointStart_[static_cast<size_t>(pnt)])];
  }
  if (dadr) *dadr = addr;
  if (dcnt) *dcnt = count;
}

const PolyInfo* Neighbor::GetPolyInfo(Int32 poly) const {
  if (poly < 0 || static_cast<size_t>(poly) >= info_.size()) return nullptr;
  return &info_[static_cast<size_t>(poly)];
}
