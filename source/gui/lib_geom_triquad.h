// Geometry routine library: lines, rays and segments against triangles and quads, and triangle-triangle edge
// crossings. The line, ray and quad routines intersect the plane first and then take barycentric
// coordinates; the segment routines use the watertight shear-and-scale method of Woop, Benthin and Wald
// (2013) in double precision. Every routine first rejects triangles whose third corner lies near the line of
// the first two (PointNearLine: squared distance at most eps). Quads (Q0, Q1, Q2, Q3) are split into the
// triangles (Q0, Q1, Q2) and (Q0, Q2, Q3). Optional outputs are pointers and may be null.
#pragma once

#include <array>

#include "lib_geom_conventions.h"

// Meeting point of the whole line P + t d (every t) with the triangle.
//
// Inputs:
//   P, d        the line (d of any length)
//   T0, T1, T2  triangle corners
//   eps         degenerate-triangle bound (squared distance) and parallel bound on |d.n|
// Outputs:
//   X   the point where the line meets the triangle's plane; written whenever the line meets the plane, so it
//       holds the plane point also when the answer is false
//   uv  optional: (weight of T2, weight of T1) of X
// Returns true when X lies in the triangle, edges included.
Bool LineTriangleIntersect(const Vector& P, const Vector& d, const Vector& T0, const Vector& T1, const Vector& T2,
                           Vector& X, Vector2d* uv, Float eps);

// LineTriangleIntersect for the ray P + t d, t >= 0: a plane behind P answers false.
Bool RayTriangleIntersect(const Vector& P, const Vector& d, const Vector& T0, const Vector& T1, const Vector& T2,
                          Vector& X, Vector2d* uv, Float eps);

// LineTriangleIntersect against (Q0, Q1, Q2), then against (Q0, Q2, Q3) when the first misses; X holds the
// second triangle's plane point after two misses.
Bool LineQuadIntersect(const Vector& P, const Vector& d, const Vector& Q0, const Vector& Q1, const Vector& Q2,
                       const Vector& Q3, Vector& X, Float eps);
// The same with RayTriangleIntersect.
Bool RayQuadIntersect(const Vector& P, const Vector& d, const Vector& Q0, const Vector& Q1, const Vector& Q2,
                      const Vector& Q3, Vector& X, Float eps);

// Meeting point of the segment A-B with the triangle, by the watertight method.
//
// Inputs:
//   A, B        segment ends
//   T0, T1, T2  triangle corners
//   eps         degenerate-triangle bound, and the window [-eps, 1 + eps] for each weight; the method's sign
//               test already rejects a line that passes outside an edge, so the window adds no reach there
// Outputs:
//   X     A + t (B - A) when the segment's line meets the triangle's plane within 0 <= t <= 1
//   bary  optional: the weights of T0, T1 and T2 of X
// Returns true when the weights lie within the tolerance; false also for a segment of zero length (then
// nothing is written). Both faces of the triangle count.
Bool SegmentTriangleIntersectProjected(const Vector& A, const Vector& B, const Vector& T0, const Vector& T1,
                                       const Vector& T2, Vector& X, Vector* bary, Float eps);

// Core of the watertight method: barycentric weights and ray parameter in a sheared frame.
//
// Inputs:
//   O           ray origin
//   T0, T1, T2  triangle corners
//   S           shear (d[kx] / d[kz], d[ky] / d[kz], 1 / d[kz]) of the ray direction d
//   k           axis indices (kx, ky, kz), each 0, 1 or 2
// Outputs:
//   bary  weights of T0, T1 and T2
//   t     ray parameter: the hit is O + t d
// Returns false when the ray passes outside the triangle, when the sheared triangle is degenerate
// (determinant exactly 0), or when an axis index is not 0, 1 or 2 (nothing is written then).
Bool ProjectedTriangleBarycentric(const Vector& O, const Vector& T0, const Vector& T1, const Vector& T2,
                                  const Vector& S, const std::array<Int64, 3>& k, Vector& bary, Float& t);

// Whether an edge (P0, P1), (P1, P2) or (P2, P0) of the first triangle crosses the triangle (Q0, Q1, Q2), by
// SegmentTriangleIntersectProjected with eps.
Bool TriangleEdgesCrossTriangle(const Vector& P0, const Vector& P1, const Vector& P2, const Vector& Q0,
                                const Vector& Q1, const Vector& Q2, Float eps);
