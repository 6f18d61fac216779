/*
 * Geometry tests and weights for corners, triangles and polygons: corner convexity and bisectors,
 * barycentric coordinates, point-in-triangle tests, winding numbers, a ray-crossing parity test
 * and mean value coordinates. BarycentricUV drives BarycentricWeights and PointInTriangle3D.
 * Scratch supplies zero-filled host memory that is freed on scope exit. When that allocation
 * fails, the ray test answers false and MeanValueCoordinates answers an out-of-memory error.
 */
#include "lib_geom_containment.h"

#include <cmath>

#include "lib_geom_measures.h"

namespace {
// Scratch storage from the host's allocator, freed on every path out.
template <typename T>
class Scratch {
 public:
  explicit Scratch(size_t count) {
    // A count whose byte size would overflow Int64 is not allocated, so p_ stays null and the
    // object tests false.
    if (count <= static_cast<size_t>(INT64_MAX) / sizeof(T))
      p_ = static_cast<T*>(NewMemClear(static_cast<Int64>(count * sizeof(T))));
  }
  ~Scratch() { DeleteMem(p_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  explicit operator bool() const { return p_ != nullptr; }
  T& operator[](size_t i) { return p_[i]; }

 private:
  T* p_ = nullptr;
};

Vector To3D(const Vector2d& v) { return Vector(v.x, v.y, 0.0); }
}  // namespace

Bool IsConvexCorner(const Vector& K, const Vector& L, const Vector& M, const Vector& n) {
  // Parallel or opposite edges make no turn either way; they count as convex.
  const Vector toL = GeomNormalize(L - K);
  const Vector toM = GeomNormalize(M - K);
  if (GeomEqualWithin(toL, toM, 1e-4) || GeomEqualWithin(toL, -toM, 1e-4)) return true;
  const Vector u1 = GeomNormalize(K - M);
  const Vector u2 = GeomNormalize(L - K);
  // cross(L - K, K - M) points along n when the turn K -> L after arriving from M is
  // counter-clockwise about n.
  const Vector k = GeomNormalize(Cross(u2, u1));
  return Dot(k, n) > 0.0;
}

Bool IsConvexCorner2D(const Vector2d& K, const Vector2d& L, const Vector2d& M) {
  return IsConvexCorner(To3D(K), To3D(L), To3D(M), Vector(0.0, 0.0, 1.0));
}

Vector CornerBisector(const Vector& u, const Vector& v, const Vector& n, Float lu, Float lv) {
  const Vector us = lu != 0.0 ? u / lu : u;
  const Vector vs = lv != 0.0 ? v / lv : v;
  const Vector uh = GeomNormalize(us);
  const Vector vh = GeomNormalize(vs);
  Vector r;
  // Parallel or opposite edges have no angle to halve, so the answer lies across the edge within
  // the plane of n.
  if (GeomEqualWithin(uh, vh, 1e-4) || GeomEqualWithin(uh, -vh, 1e-4)) {
    r = GeomNormalize(Cross(vs, n));
  } else if (lu == 1.0 && lv == 1.0) {
    // Unit edges: average the two edge normals instead of the edges.
    const Vector w1 = Cross(u, n);
    const Vector w2 = Cross(n, v);
    r = GeomNormalize(w1 + w2);
    // Opposite edge normals cancel; the unnormalised first normal is answered instead.
    if (GeomZeroWithin(r, 1e-4)) return w1;
    const Vector w1h = GeomNormalize(w1);
    const Vector w2h = GeomNormalize(w2);
    const bool keep = GeomEqualWithin(w1h, w2h, 1e-4) || GeomEqualWithin(w1h, -w2h, 1e-4) ||
                      Dot(Cross(w2h, w1h), n) > 0.0;
    return keep ? r : -r;
  } else {
    r = GeomNormalize(us + vs);
    if (!(Dot(Cross(vh, uh), n) > 0.0)) r = -r;
  }
  // (r x n) x n = n (r.n) - r |n|^2, so this keeps only r's part across n, with its sign reversed.
  // When r is parallel to n there is no such part, and r is answered as it is.
  const Vector k = GeomNormalize(Cross(r, n));
  if (GeomZeroWithin(k, 1e-4)) return r;
  return GeomNormalize(Cross(k, n));
}

Vector2d BarycentricUV(const Vector& P, const Vector& T0, const Vector& T1, const Vector& T2) {
  const Vector e0 = T1 - T0, e1 = T2 - T0, w = P - T0;
  const Float d00 = Dot(e0, e0), d01 = Dot(e0, e1), d11 = Dot(e1, e1);
  const Float d20 = Dot(w, e0), d21 = Dot(w, e1);
  // Gram determinant of the two edges; it is 0 for a degenerate triangle.
  const Float r = GeomSafeInverse(d00 * d11 - d01 * d01);
  return Vector2d((d00 * d21 - d20 * d01) * r, (d20 * d11 - d21 * d01) * r);
}

Vector BarycentricWeights(const Vector& P, const Vector& T0, const Vector& T1, const Vector& T2) {
  const Vector2d uv = BarycentricUV(P, T0, T1, T2);
  // BarycentricUV gives x as T2's weight and y as T1's, so the result is the weights of T0, T1 and
  // T2 in that order.
  return Vector(1.0 - uv.y - uv.x, uv.y, uv.x);
}

Bool PointInTriangle3D(const Vector& P, const Vector& T0, const Vector& T1, const Vector& T2) {
  const Vector2d uv = BarycentricUV(P, T0, T1, T2);
  return uv.x >= 0.0 && uv.y >= 0.0 && uv.x + uv.y <= 1.0;
}

Bool PointInTriangle2D(const Vector2d& P, const Vector2d& T0, const Vector2d& T1, const Vector2d& T2) {
  const Float l = Cross(T1 - T0, T2 - T0);
  if (l == 0.0) return false;
  // With P = T0 + a(T1 - T0) + b(T2 - T0), s = a l^2 and t = b l^2. Multiplying by l makes the
  // signs independent of the winding.
  const Float s = Cross(P - T0, T2 - T0) * l;
  const Float t = Cross(T1 - T0, P - T0) * l;
  // Strict, so P on the edge T1-T2 is outside while P on the other two edges is inside. For
  // example, T0 (0,0), T1 (1,0), T2 (0,1) and P (0.5,0.5) give s + t = 1, which does not exceed
  // l^2 = 1.
  return s >= 0.0 && t >= 0.0 && l * l > s + t;
}

namespace {
// Signed area test: > 0 when P lies left of the directed edge a -> b.
Float IsLeft(const Vector2d& a, const Vector2d& b, const Vector2d& P) {
  return (b.x - a.x) * (P.y - a.y) - (P.x - a.x) * (b.y - a.y);
}
}  // namespace

Int64 WindingNumber2D(const Vector2d& P, std::span<const Vector2d> polygon) {
  const size_t n = polygon.size();
  Int64 winding = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vector2d& a = polygon[i];
    const Vector2d& b = polygon[(i + 1) % n];
    const Float left = IsLeft(a, b, P);
    // Half-open spans in y count a vertex shared by an upward and a downward edge only once.
    // Horizontal edges never count, and an empty polygon answers 0.
    if (a.y <= P.y && P.y < b.y) {
      if (left > 0.0) ++winding;
    } else if (b.y <= P.y && P.y < a.y) {
      if (left < 0.0) --winding;
    }
  }
  return winding;
}

Int64 WindingNumberOnEdge2D(const Vector2d& P, std::span<const Vector2d> polygon, Int64& edge) {
  edge = -1;
  const size_t n = polygon.size();
  Int64 winding = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vector2d& a = polygon[i];
    const Vector2d& b = polygon[(i + 1) % n];
    const Float left = IsLeft(a, b, P);
    const bool up = a.y <= P.y && P.y < b.y;
    const bool down = b.y <= P.y && P.y < a.y;
    // Only exact collinearity within a non-horizontal edge's span counts as on the edge. edge
    // stays -1 otherwise.
    if ((up || down) && left == 0.0) {
      edge = static_cast<Int64>(i);
      return 1;
    }
    if (up && left > 0.0) ++winding;
    if (down && left < 0.0) --winding;
  }
  return winding;
}

Bool PointInPolygonRay2D(const Vector2d& P, std::span<const Vector2d> polygon) {
  const size_t n = polygon.size();
  if (n == 0) return false;
  Scratch<UChar> counted(n);
  if (!counted) return false;
  Int64 crossings = 0;
  auto countVertex = [&](size_t k) {
    if (!counted[k]) {
      counted[k] = 1;
      ++crossings;
    }
  };
  // The ray ends 10000 units along +x, so only crossings within that reach are counted.
  const Vector2d R = P + Vector2d(10000.0, 0.0);
  const Vector2d ray = R - P;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    const Vector2d& a = polygon[i];
    const Vector2d& b = polygon[j];
    // P on a vertex counts as outside.
    if (GeomEqualWithin(P, a, 1e-4)) return false;
    // t is the parameter along the edge and s the parameter along the ray. For the unit square
    // with P (0.5,0.5), edge (1,0)-(1,1) gives t = 0.5 and s = 0.00005, a single crossing, so P is
    // inside.
    const Float o = ray.y * (b.x - a.x) - ray.x * (b.y - a.y);
    bool hit = false;
    Float t = 0.0;
    if (o != 0.0) {
      t = (ray.y * (P.x - a.x) - (P.y - a.y) * ray.x) / o;
      const Float s = ((b.y - a.y) * (P.x - a.x) - (P.y - a.y) * (b.x - a.x)) / o;
      hit = t >= -1e-4 && t <= 1.0001 && s >= -1e-4 && s <= 1.0001;
    }
    if (hit) {
      const Vector2d X = a + (b - a) * t;
      // A hit at a vertex is counted once even though both of its edges report it.
      if (GeomEqualWithin(X, a, 1e-4)) {
        countVertex(i);
      } else if (GeomEqualWithin(X, b, 1e-4)) {
        countVertex(j);
      } else {
        ++crossings;
      }
    } else if (GeomEqualWithin(GeomNormalize(a - P), Vector2d(1.0, 0.0), 1e-4)) {
      countVertex(i);
    }
  }
  return (crossings % 2) != 0;
}

HostResult<BaseArray<Float>> MeanValueCoordinates(const Vector& P, std::span<const Vector> polygon) {
  const size_t n = polygon.size();
  BaseArray<Float> w;
  if (n == 0) return w;
  Scratch<Float> r(n), A(n), D(n), t(n);
  // w is zero-filled, which the on-edge answer relies on.
  if (!r || !A || !D || !t || !w.Resize(static_cast<Int>(n))) return OutOfMemoryError();

  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    const Vector& pi = polygon[i];
    const Vector& pj = polygon[j];
    // The first edge containing P decides the answer. pj gets the DistanceRatio of P along pi ->
    // pj and pi gets the rest.
    if (PointOnSegment3D(P, pi, pj, 1e-4)) {
      // On an edge: the linear weights of its two ends, zeros elsewhere (w was made zero-filled).
      w[static_cast<Int>(j)] = DistanceRatio(pi, pj, P, true);
      w[static_cast<Int>(i)] = 1.0 - w[static_cast<Int>(j)];
      return w;
    }
    const Vector si = pi - P, sj = pj - P;
    r[i] = si.GetLength();
    A[i] = 0.5 * Cross(P - pj, pi - pj).GetLength();
    D[i] = Dot(si, sj);
  }
  // t_i = tan(alpha_i / 2) / 2 from the triangle area and the dot product, alpha_i the angle at P.
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    // tan(alpha/2) = |si x sj| / (r_i r_j + si.sj) and |si x sj| = 2 A_i, so t_i is half the
    // tangent.
    t[i] = A[i] * GeomSafeInverse(r[i] * r[j] + D[i]);
  }
  for (size_t i = 0; i < n; ++i) {
    const size_t prev = (i + n - 1) % n;
    // Weights are left unnormalised, so their sum is not 1 in general.
    w[static_cast<Int>(i)] = (t[prev] + t[i]) * GeomSafeInverse(r[i]);
  }
  return w;
}
