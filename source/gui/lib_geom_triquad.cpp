/*
 * Intersects lines, rays and segments with triangles and quads. The line and ray routines share
 * one helper that finds the plane point and then tests barycentric coordinates. The quad routines
 * try the triangle (Q0, Q1, Q2) first and then (Q0, Q2, Q3). The segment routine picks axes and a
 * shear from the segment's direction and hands them to ProjectedTriangleBarycentric for the
 * weights and the parameter t. The edge-crossing test runs the segment routine on each edge of the
 * first triangle.
 */
#include "lib_geom_triquad.h"

#include <cmath>
#include <utility>

#include "lib_geom_containment.h"
#include "lib_geom_intersect.h"
#include "lib_geom_measures.h"

namespace {
// uv is written before the inside test, so on a miss it still holds the coordinates of the plane
// point. forwardOnly rejects a plane point behind P.
Bool PlaneThenBarycentric(const Vector& P, const Vector& d, const Vector& T0, const Vector& T1, const Vector& T2,
                          Vector& X, Vector2d* uv, Float eps, bool forwardOnly) {
  const Vector n = GeomNormalize(Cross(GeomNormalize(T1 - T0), GeomNormalize(T2 - T0)));
  if (n.IsZero()) return false;
  if (PointNearLine(T0, T1, T2, eps)) return false;
  Float t = 0.0;
  Bool inPlane = false;
  if (!LinePlaneIntersectParam(P, d, T0, n, X, t, inPlane, eps)) return false;
  if (forwardOnly && t < 0.0) return false;
  const Vector2d w = BarycentricUV(X, T0, T1, T2);
  if (uv) *uv = w;
  // Edges count as inside with no eps slack: weights (0.5, 0.5) sum to exactly 1 and pass.
  return w.x >= 0.0 && w.y >= 0.0 && w.x + w.y <= 1.0;
}
}  // namespace

Bool LineTriangleIntersect(const Vector& P, const Vector& d, const Vector& T0, const Vector& T1, const Vector& T2,
                           Vector& X, Vector2d* uv, Float eps) {
  return PlaneThenBarycentric(P, d, T0, T1, T2, X, uv, eps, false);
}

Bool RayTriangleIntersect(const Vector& P, const Vector& d, const Vector& T0, const Vector& T1, const Vector& T2,
                          Vector& X, Vector2d* uv, Float eps) {
  return PlaneThenBarycentric(P, d, T0, T1, T2, X, uv, eps, true);
}

Bool LineQuadIntersect(const Vector& P, const Vector& d, const Vector& Q0, const Vector& Q1, const Vector& Q2,
                       const Vector& Q3, Vector& X, Float eps) {
  if (LineTriangleIntersect(P, d, Q0, Q1, Q2, X, nullptr, eps)) return true;
  // X is overwritten by this second call, so after a miss it holds the plane point of (Q0, Q2,
  // Q3).
  return LineTriangleIntersect(P, d, Q0, Q2, Q3, X, nullptr, eps);
}

Bool RayQuadIntersect(const Vector& P, const Vector& d, const Vector& Q0, const Vector& Q1, const Vector& Q2,
                      const Vector& Q3, Vector& X, Float eps) {
  if (RayTriangleIntersect(P, d, Q0, Q1, Q2, X, nullptr, eps)) return true;
  return RayTriangleIntersect(P, d, Q0, Q2, Q3, X, nullptr, eps);
}

Bool SegmentTriangleIntersectProjected(const Vector& A, const Vector& B, const Vector& T0, const Vector& T1,
                                       const Vector& T2, Vector& X, Vector* bary, Float eps) {
  if (PointNearLine(T0, T1, T2, eps)) return false;
  const Vector d = B - A;
  // The dominant axis of the direction becomes the ray's z; ties keep the lower axis.
  Int64 kz = 0;
  if (std::fabs(d.y) > std::fabs(d.x)) kz = 1;
  // Example: for d = (1, -3, 2), |y| > |x| sets kz = 1, and |z| = 2 is not above 3, so kz stays 1.
  // Then kx = 2 and ky = 0, and dz = -3 < 0 swaps them to kx = 0, ky = 2, giving S = (-1/3, -2/3,
  // -1/3).
  if (std::fabs(d.z) > std::fabs(GeomComponent(d, kz))) kz = 2;
  const Float dz = GeomComponent(d, kz);
  if (dz == 0.0) return false;  // zero length: no direction to shear along
  Int64 kx = (kz + 1) % 3;
  Int64 ky = (kx + 1) % 3;
  if (dz < 0.0) std::swap(kx, ky);  // keeps the winding of the sheared triangle
  const Vector S(GeomComponent(d, kx) / dz, GeomComponent(d, ky) / dz, 1.0 / dz);

  Vector b;
  Float t = 0.0;
  if (!ProjectedTriangleBarycentric(A, T0, T1, T2, S, {kx, ky, kz}, b, t)) return false;
  // d is B - A unscaled, so t = 0 is A, t = 1 is B, and anything else lies off the segment.
  if (t < 0.0 || t > 1.0) return false;
  X = A + d * t;
  if (bary) *bary = b;
  const auto within = [eps](Float w) { return w >= -eps && w <= 1.0 + eps; };
  return within(b.x) && within(b.y) && within(b.z);
}

Bool ProjectedTriangleBarycentric(const Vector& O, const Vector& T0, const Vector& T1, const Vector& T2,
                                  const Vector& S, const std::array<Int64, 3>& k, Vector& bary, Float& t) {
  // The axes are checked before any component is read, so a bad index writes neither bary nor t.
  for (const Int64 axis : k)
    if (axis < 0 || axis > 2) return false;
  const Vector a = T0 - O, b = T1 - O, c = T2 - O;
  const Float az = GeomComponent(a, k[2]), bz = GeomComponent(b, k[2]), cz = GeomComponent(c, k[2]);
  const Float ax = GeomComponent(a, k[0]) - S.x * az, ay = GeomComponent(a, k[1]) - S.y * az;
  const Float bx = GeomComponent(b, k[0]) - S.x * bz, by = GeomComponent(b, k[1]) - S.y * bz;
  const Float cx = GeomComponent(c, k[0]) - S.x * cz, cy = GeomComponent(c, k[1]) - S.y * cz;
  const Float U = cx * by - cy * bx;
  const Float V = ax * cy - ay * cx;
  const Float W = bx * ay - by * ax;
  // Mixed signs mean the ray passes outside an edge. Zeros fit either sign, so edge hits are kept,
  // and the all-negative case lets the back face count.
  if ((U < 0.0 || V < 0.0 || W < 0.0) && (U > 0.0 || V > 0.0 || W > 0.0)) return false;
  const Float det = U + V + W;
  // All three may be zero, which passes the sign test but is caught here.
  if (det == 0.0) return false;
  const Float inv = 1.0 / det;
  bary = Vector(U * inv, V * inv, W * inv);
  // S.z = 1/dz turns the sheared z sum back into a parameter along the original d.
  t = (S.z * (U * az + V * bz + W * cz)) * inv;
  return true;
}

Bool TriangleEdgesCrossTriangle(const Vector& P0, const Vector& P1, const Vector& P2, const Vector& Q0,
                                const Vector& Q1, const Vector& Q2, Float eps) {
  Vector X;
  // Short-circuits at the first edge that crosses; X is scratch and is discarded.
  return SegmentTriangleIntersectProjected(P0, P1, Q0, Q1, Q2, X, nullptr, eps) ||
         SegmentTriangleIntersectProjected(P1, P2, Q0, Q1, Q2, X, nullptr, eps) ||
         SegmentTriangleIntersectProjected(P2, P0, Q0, Q1, Q2, X, nullptr, eps);
}
