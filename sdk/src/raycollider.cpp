#include "c4d_raycollider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "c4d_neighbor.h"
#include "c4d_smoothingtag.h"

GeRayCollider* GeRayCollider::Alloc() { return new GeRayCollider(); }

void GeRayCollider::Free(GeRayCollider*& rc) {
  delete rc;
  rc = nullptr;
}

Bool GeRayCollider::Init(BaseObject* goal, Bool) {
  auto* poly = dynamic_cast<PolygonObject*>(goal);
  results_.clear();
  if (!poly) {
    points_.clear();
    polys_.clear();
    return false;
  }
  points_ = poly->Points();
  polys_ = poly->Polygons();
  cornerNormals_.clear();
  faceNormals_.resize(polys_.size());
  const Int32 n = static_cast<Int32>(points_.size());
  for (size_t i = 0; i < polys_.size(); ++i) {
    const CPolygon& p = polys_[i];
    if (p.a < 0 || p.b < 0 || p.c < 0 || p.d < 0 || p.a >= n || p.b >= n || p.c >= n || p.d >= n) {
      faceNormals_[i] = Vector();
      continue;
    }
    faceNormals_[i] = Cross(points_[p.c] - points_[p.a], points_[p.d] - points_[p.b]).GetNormalized();
  }
  if (auto* smoothing = dynamic_cast<const SmoothingTag*>(poly->GetTag(Tsmoothing)))
    SmoothCornerNormals(smoothing->GetEffectiveAngleLimit());
  const Float inf = std::numeric_limits<Float>::infinity();
  boxMin_ = Vector(inf);
  boxMax_ = Vector(-inf);
  for (const Vector& v : points_) {
    boxMin_ = Vector(std::min(boxMin_.x, v.x), std::min(boxMin_.y, v.y), std::min(boxMin_.z, v.z));
    boxMax_ = Vector(std::max(boxMax_.x, v.x), std::max(boxMax_.y, v.y), std::max(boxMax_.z, v.z));
  }
  return true;
}

void GeRayCollider::SmoothCornerNormals(Float angleLimit) {
  Neighbor nb;
  if (!nb.Init(static_cast<Int32>(points_.size()), polys_.data(), static_cast<Int32>(polys_.size()))) return;
  // A neighbouring face is smoothed in when the angle between the two face normals is within the limit.
  const Float minCos = std::cos(std::clamp(angleLimit, 0.0, PI)) - 1e-12;
  cornerNormals_.assign(4 * polys_.size(), Vector());
  for (size_t i = 0; i < polys_.size(); ++i) {
    const Vector& own = faceNormals_[i];
    for (Int32 k = 0; k < 4; ++k) {
      Int32* around = nullptr;
      Int32 count = 0;
      nb.GetPointPolys(polys_[i][k], &around, &count);
      Vector sum;
      for (Int32 j = 0; j < count; ++j) {
        const Vector& other = faceNormals_[static_cast<size_t>(around[j])];
        if (!other.IsZero() && Dot(own, other) >= minCos) sum += other;
      }
      cornerNormals_[4 * i + static_cast<size_t>(k)] = sum.IsZero() ? own : sum.GetNormalized();
    }
  }
}

namespace {
// Watertight ray-triangle test: the corners are moved into a frame in which the ray runs along an axis, and the
// hit is decided by the signs of the three edge functions there. Both triangles that share an edge evaluate it from
// the same transformed corners, so their values are exact negatives of each other and a ray through the edge (or
// a corner) cannot slip between them. t is along the unit direction, u and v the weights of the second and third
// corner.
bool HitTriangle(const Vector& o, const Vector& d, const Vector& p0, const Vector& p1, const Vector& p2, Float& t,
                 Float& u, Float& v) {
  const Float dir[3] = {d.x, d.y, d.z};
  int kz = 0;
  if (std::abs(dir[1]) > std::abs(dir[kz])) kz = 1;
  if (std::abs(dir[2]) > std::abs(dir[kz])) kz = 2;
  int kx = (kz + 1) % 3, ky = (kx + 1) % 3;
  if (dir[kz] < 0.0) std::swap(kx, ky);
  const Float sx = dir[kx] / dir[kz], sy = dir[ky] / dir[kz], sz = 1.0 / dir[kz];
  auto frame = [&](const Vector& p, Float& x, Float& y, Float& z) {
    const Vector q = p - o;
    const Float c[3] = {q.x, q.y, q.z};
    x = c[kx] - sx * c[kz];
    y = c[ky] - sy * c[kz];
    z = sz * c[kz];
  };
  Float ax, ay, az, bx, by, bz, cx, cy, cz;
  frame(p0, ax, ay, az);
  frame(p1, bx, by, bz);
  frame(p2, cx, cy, cz);
  const Float e0 = cx * by - cy * bx;  // weight of p0
  const Float e1 = ax * cy - ay * cx;  // weight of p1
  const Float e2 = bx * ay - by * ax;  // weight of p2
  if ((e0 < 0.0 || e1 < 0.0 || e2 < 0.0) && (e0 > 0.0 || e1 > 0.0 || e2 > 0.0)) return false;
  const Float det = e0 + e1 + e2;
  if (det == 0.0) return false;
  t = (e0 * az + e1 * bz + e2 * cz) / det;
  u = e1 / det;
  v = e2 / det;
  return true;
}

// Does the segment from o along d of the given length touch the box?
bool SegmentTouchesBox(const Vector& o, const Vector& d, Float length, const Vector& lo, const Vector& hi) {
  Float t0 = 0.0, t1 = length;
  const Float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
  for (int k = 0; k < 3; ++k) {
    if (ds[k] == 0.0) {
      if (os[k] < los[k] || os[k] > his[k]) return false;
      continue;
    }
    Float a = (los[k] - os[k]) / ds[k], b = (his[k] - os[k]) / ds[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}
}  // namespace

Bool GeRayCollider::Intersect(const Vector& origin, const Vector& direction, Float length, Bool onlyTest) {
  results_.clear();
  const Vector d = direction.GetNormalized();
  if (d.IsZero() || points_.empty()) return false;
  // A small margin keeps hits exactly on the box surface.
  const Float margin = 1e-9 * (1.0 + (boxMax_ - boxMin_).GetLength());
  if (!SegmentTouchesBox(origin, d, length, boxMin_ - Vector(margin), boxMax_ + Vector(margin))) return false;
  const Int32 n = static_cast<Int32>(points_.size());
  for (size_t i = 0; i < polys_.size(); ++i) {
    const CPolygon& p = polys_[i];
    if (p.a < 0 || p.b < 0 || p.c < 0 || p.d < 0 || p.a >= n || p.b >= n || p.c >= n || p.d >= n) continue;
    const Int32 corners[2][3] = {{p.a, p.b, p.c}, {p.a, p.c, p.d}};
    const Int32 cornerSlots[2][3] = {{0, 1, 2}, {0, 2, 3}};
    const int triangles = p.c == p.d ? 1 : 2;
    for (int k = 0; k < triangles; ++k) {
      Float t, u, v;
      if (!HitTriangle(origin, d, points_[corners[k][0]], points_[corners[k][1]], points_[corners[k][2]], t, u, v))
        continue;
      if (t < 0.0 || t > length) continue;
      GeRayColResult r;
      r.face_id = static_cast<Int32>(i);
      r.tri_face_id = k;
      r.distance = t;
      r.hitpos = origin + d * t;
      r.f_normal = faceNormals_[i];
      r.barrycoords = Vector(1.0 - u - v, u, v);
      if (cornerNormals_.size() >= 4 * polys_.size()) {
        const Vector* cn = &cornerNormals_[4 * i];
        r.s_normal = (cn[cornerSlots[k][0]] * r.barrycoords.x + cn[cornerSlots[k][1]] * r.barrycoords.y +
                      cn[cornerSlots[k][2]] * r.barrycoords.z)
                         .GetNormalized();
        if (r.s_normal.IsZero()) r.s_normal = r.f_normal;
      } else {
        r.s_normal = r.f_normal;
      }
      r.backface = Dot(d, r.f_normal) > 0.0;
      results_.push_back(r);
      break;  // one hit per polygon: its two triangles share an edge
    }
    if (onlyTest && !results_.empty()) return true;
  }
  std::stable_sort(results_.begin(), results_.end(), [](const GeRayColResult& a, const GeRayColResult& b) {
    return a.distance < b.distance;
  });
  return !results_.empty();
}

Bool GeRayCollider::GetIntersection(Int32 index, GeRayColResult* res) const {
  if (index < 0 || index >= GetIntersectionCount() || !res) return false;
  *res = results_[static_cast<size_t>(index)];
  return true;
}
