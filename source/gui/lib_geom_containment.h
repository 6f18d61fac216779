// Geometry routine library: corner tests and bisectors, barycentric coordinates, point-in-triangle and
// point-in-polygon tests, winding numbers and mean value weights.
#pragma once

#include "lib_geom_conventions.h"

// Whether the polygon corner at K turns clockwise seen from the side into which n points.
//
// Inputs:
//   K  the corner
//   L  the vertex after it
//   M  the vertex before it
//   n  the polygon's normal
// Returns true when the edges K-L and K-M are parallel or opposite (their unit directions equal within 1e-4
// per component, either way round); otherwise normalize(u2 x u1).n > 0 with u1 = normalize(K - M) and
// u2 = normalize(L - K).
Bool IsConvexCorner(const Vector& K, const Vector& L, const Vector& M, const Vector& n);

// IsConvexCorner of 2D points in the XY plane, seen from +Z (normal (0, 0, 1)): true for a clockwise turn
// M -> K -> L (x to the right, y up), that is, at the convex corners of a clockwise polygon, and for parallel
// or opposite edges.
Bool IsConvexCorner2D(const Vector2d& K, const Vector2d& L, const Vector2d& M);

// Unit bisector of a polygon corner in the plane perpendicular to n.
//
// Inputs:
//   u, v    the two edge vectors at the corner
//   n       the polygon's normal
//   lu, lv  lengths of u and v (0 = not given); with both exactly 1 the edge normals u x n and n x v are
//           averaged instead of the edges
// Returns a unit vector along the bisector (perpendicular to both edges when they are parallel), its sign
// chosen from the turn of the corner about n.
Vector CornerBisector(const Vector& u, const Vector& v, const Vector& n, Float lu, Float lv);

// Barycentric coordinates of the projection of P into the triangle's plane.
//
// Inputs:
//   P           point
//   T0, T1, T2  triangle corners
// Returns (weight of T2, weight of T1); (0, 0) for a degenerate triangle.
Vector2d BarycentricUV(const Vector& P, const Vector& T0, const Vector& T1, const Vector& T2);

// The weights of T0, T1 and T2 of P's projection, (1 - w1 - w2, w1, w2); (1, 0, 0) for a degenerate triangle.
Vector BarycentricWeights(const Vector& P, const Vector& T0, const Vector& T1, const Vector& T2);

// Whether P's projection into the triangle's plane lies in the triangle (edges included). A degenerate
// triangle accepts every P.
Bool PointInTriangle3D(const Vector& P, const Vector& T0, const Vector& T1, const Vector& T2);

// Whether P lies in the 2D triangle: points on the edges T0-T1 and T0-T2 count as inside, points on T1-T2 as
// outside; a degenerate triangle accepts no point.
Bool PointInTriangle2D(const Vector2d& P, const Vector2d& T0, const Vector2d& T1, const Vector2d& T2);

// Winding number of the closed 2D polygon around P (+1 per counter-clockwise turn); 0 for an empty polygon.
Int64 WindingNumber2D(const Vector2d& P, std::span<const Vector2d> polygon);

// Winding number that also reports P on a crossing edge.
//
// Inputs:
//   P        point
//   polygon  closed ring
// Outputs:
//   edge  index i of the first edge (vi, vi+1) that spans P's height upwards or downwards and passes exactly
//         through P; -1 when there is none (a point on a horizontal edge is not reported)
// Returns 1 when such an edge was found, else the winding number.
Int64 WindingNumberOnEdge2D(const Vector2d& P, std::span<const Vector2d> polygon, Int64& edge);

// Even-odd test of P against the polygon along a ray of length 10000 towards +x (the hit range reaches from 1
// unit behind P to 10001 units ahead of it). A vertex met by the ray counts once however many edges meet
// there. P on a vertex (within 1e-4 per component) is outside.
//
// Returns true when P is inside; false also when the vertex flags cannot be allocated.
Bool PointInPolygonRay2D(const Vector2d& P, std::span<const Vector2d> polygon);

// Mean value weights of P with respect to a 3D polygon, not divided by their sum (each is half the classical
// mean value weight, and none is negative since the angles are unsigned).
//
// Inputs:
//   P        point
//   polygon  closed ring
// Returns one weight per vertex: on an edge (within 1e-4) the linear weights of its two ends and zeros
// elsewhere; an empty polygon answers an empty list. Holds the host's out-of-memory error and no weights
// when a list cannot be allocated.
HostResult<BaseArray<Float>> MeanValueCoordinates(const Vector& P, std::span<const Vector> polygon);
