// Geometry routine library: intersections of the straight primitives (2D segments; 3D lines, segments and
// rays) with each other and with planes. A line is a point and a direction (P, d) with the points P + s d; a
// ray (O, D) holds the points P with normalize(P - O) equal to D within eps per component, so D must be of
// unit length; a segment is its two ends; a plane is a point Q and a normal n (any length). Out-arguments are
// written only where stated.
#pragma once

#include "lib_geom_conventions.h"

// Whether the 2D segments P1-P2 and Q1-Q2 meet, ends included, without division or tolerance. Parallel
// segments answer false, also when they overlap on one line.
Bool SegmentsIntersect2D(const Vector2d& P1, const Vector2d& P2, const Vector2d& Q1, const Vector2d& Q2);

// Meeting point of the 2D segments P1-P2 and Q1-Q2.
//
// Inputs:
//   P1, P2, Q1, Q2  segment ends
//   eps             tolerance on both segment parameters, which may lie in [-eps, 1 + eps]
// Outputs:
//   X  set to (0, 0) first; the meeting point on P1-P2 when the answer is true
// Returns false for parallel segments or parameters outside the tolerance.
Bool SegmentIntersection2D(const Vector2d& P1, const Vector2d& P2, const Vector2d& Q1, const Vector2d& Q2,
                           Vector2d& X, Float eps);

// Closest points of the lines P + s d1 and Q + t d2.
//
// Inputs:
//   P, d1  first line
//   Q, d2  second line
//   eps    lines count as parallel when det = |d1|^2 |d2|^2 - (d1.d2)^2 is below eps
// Outputs:
//   parallel  whether they count as parallel
//   s, t      the line parameters of the closest points (0 when parallel)
// Returns (P + s d1) - (Q + t d2), the vector from the second line's closest point to the first's; P - Q when
// parallel.
Vector ClosestPointsOfLines(const Vector& P, const Vector& d1, const Vector& Q, const Vector& d2, Bool& parallel,
                            Float& s, Float& t, Float eps);

// Meeting point of two 3D lines.
//
// Inputs:
//   P1, d1  first line
//   P2, d2  second line
//   eps     parallel bound as in ClosestPointsOfLines, and bound (strict) on the distance of the closest points
// Outputs:
//   X  the closest point on the first line, when the answer is true
// Returns false for (nearly) parallel lines, coinciding ones included, and for lines that pass at eps or more.
Bool LineLineIntersection3D(const Vector& P1, const Vector& d1, const Vector& P2, const Vector& d2, Vector& X,
                            Float eps);

// The line-segment, segment-segment, ray-ray, line-ray and ray-segment meetings: LineLineIntersection3D of the
// carrying lines, then the meeting point must lie on each segment (PointOnSegment3D with 10 eps across the
// segment, no tolerance along it) and on each ray (SameDirection with eps; a meeting exactly at a ray's origin
// does not count). X is written only when every test passes.
Bool LineSegmentIntersection3D(const Vector& P, const Vector& d, const Vector& A, const Vector& B, Vector& X,
                               Float eps);
Bool SegmentSegmentIntersect(const Vector& A1, const Vector& B1, const Vector& A2, const Vector& B2, Vector& X,
                             Float eps);
Bool RayRayIntersect(const Vector& O1, const Vector& D1, const Vector& O2, const Vector& D2, Vector& X, Float eps);
Bool LineRayIntersect(const Vector& P, const Vector& d, const Vector& O, const Vector& D, Vector& X, Float eps);
Bool RaySegmentIntersect(const Vector& O, const Vector& D, const Vector& A, const Vector& B, Vector& X, Float eps);

// Meeting point of the line (P, d) with the plane (Q, n).
//
// Outputs:
//   X  the meeting point, when the answer is true
// Returns false when |d.n| <= eps (line parallel to the plane, or in it).
Bool LinePlaneIntersection(const Vector& P, const Vector& d, const Vector& Q, const Vector& n, Vector& X, Float eps);

// Meeting point and line parameter of the line (P, d) with the plane (Q, n), for every sign and size of t.
//
// Outputs:
//   X        P + t d, when the answer is true
//   t        0 first, then the line parameter of the meeting point
//   inPlane  false first; on a parallel line, whether P lies exactly in the plane
// Returns false when |d.n| <= eps.
Bool LinePlaneIntersectParam(const Vector& P, const Vector& d, const Vector& Q, const Vector& n, Vector& X, Float& t,
                             Bool& inPlane, Float eps);

// Meeting point of the segment A-B with the plane (Q, n): LinePlaneIntersectParam of (A, B - A), true when
// 0 <= t <= 1. X holds the plane point of the extended line also when the segment ends before the plane.
Bool SegmentPlaneIntersect(const Vector& A, const Vector& B, const Vector& Q, const Vector& n, Vector& X, Float eps);

// Meeting point of the ray (P, d) with the plane (Q, n): LinePlaneIntersectParam, true when t >= 0. X holds the
// plane point also when the plane lies behind P.
Bool RayPlaneIntersectForward(const Vector& P, const Vector& d, const Vector& Q, const Vector& n, Vector& X,
                              Float eps);
