// A short reference for pure mirror paths (no random deviation, no alignment, no force): a ray leaves the
// emitter, each hit is pulled back along the ray by the backtrack distance and becomes the next point, the ray
// mirrors at the surface, and a hit farther than the remaining length (or none) ends the path with a last
// straight run of the remaining length. A terminator hit ends the path at that point.
#pragma once

#include <limits>
#include <vector>

#include "c4d_types.h"

struct RefTriangle {
  Vector a, b, c;
  bool terminator = false;
};

// Adds the two triangles of a quad.
inline void AddQuad(std::vector<RefTriangle>& tris, const Vector& a, const Vector& b, const Vector& c, const Vector& d,
                    bool terminator = false) {
  tris.push_back({a, b, c, terminator});
  tris.push_back({a, c, d, terminator});
}

// The six faces of an axis-aligned box, in the order -X, +X, -Y, +Y, -Z, +Z, each face only when keep[face].
inline void AddBox(std::vector<RefTriangle>& tris, const Vector& centre, const Vector& size,
                   const std::vector<bool>& keep = std::vector<bool>(6, true)) {
  const Vector h = size * 0.5;
  auto p = [&](double sx, double sy, double sz) { return centre + Vector(sx * h.x, sy * h.y, sz * h.z); };
  if (keep[0]) AddQuad(tris, p(-1, -1, -1), p(-1, 1, -1), p(-1, 1, 1), p(-1, -1, 1));
  if (keep[1]) AddQuad(tris, p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1));
  if (keep[2]) AddQuad(tris, p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1));
  if (keep[3]) AddQuad(tris, p(-1, 1, -1), p(1, 1, -1), p(1, 1, 1), p(-1, 1, 1));
  if (keep[4]) AddQuad(tris, p(-1, -1, -1), p(1, -1, -1), p(1, 1, -1), p(-1, 1, -1));
  if (keep[5]) AddQuad(tris, p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1));
}

// Distance along the unit direction d from o to the triangle, or a negative number when the ray misses it.
inline double RefHit(const Vector& o, const Vector& d, const RefTriangle& t) {
  const Vector e1 = t.b - t.a, e2 = t.c - t.a, pv = Cross(d, e2);
  const double det = Dot(e1, pv);
  if (std::fabs(det) < 1e-15) return -1.0;
  const Vector tv = o - t.a;
  const double u = Dot(tv, pv) / det;
  if (u < 0.0 || u > 1.0) return -1.0;
  const Vector qv = Cross(tv, e1);
  const double v = Dot(d, qv) / det;
  if (v < 0.0 || u + v > 1.0) return -1.0;
  return Dot(e2, qv) / det;
}

// World points of the mirror path.
inline std::vector<Vector> MirrorPath(const std::vector<RefTriangle>& tris, Vector origin, Vector dir, double length,
                                      double backtrack = 0.1) {
  std::vector<Vector> points{origin};
  dir = dir.GetNormalized();
  double remaining = length;
  while (remaining > 0.001) {
    double best = std::numeric_limits<double>::infinity();
    const RefTriangle* hit = nullptr;
    for (const RefTriangle& t : tris) {
      const double d = RefHit(origin, dir, t);
      if (d > 1e-9 && d < best) best = d, hit = &t;
    }
    if (!hit || remaining < best - backtrack) {
      points.push_back(origin + dir * remaining);
      break;
    }
    const Vector p = origin + dir * (best - std::min(backtrack, best));
    remaining -= (p - origin).GetLength();
    points.push_back(p);
    if (hit->terminator) break;
    const Vector n = Cross(hit->b - hit->a, hit->c - hit->a).GetNormalized();
    dir = (dir - n * (2.0 * Dot(dir, n))).GetNormalized();
    origin = p;
  }
  return points;
}
