// Geometry routine library: point predicates and distances, areas, Newell normals, the best-fit plane of a
// point set, the projection of a polygon into its plane and the circumcentre of a triangle.
#pragma once

#include "lib_geom_conventions.h"

// Signed angle that turns a into b, in radians within [-pi, pi]: atan2(b.x, b.y) - atan2(a.x, a.y), brought
// into range by whole turns. A zero vector counts as angle 0.
//
// Inputs:
//   a, b  2D directions
// Returns the angle; (0, 1) to (1, 0) is +pi/2.
Float SignedAngle2D(const Vector2d& a, const Vector2d& b);

// Ratio of the distances |p2 - a| / |p1 - a|, with 0 when |p1 - a| is exactly 0.
//
// Inputs:
//   a      reference point
//   p1     point whose distance is the denominator
//   p2     point whose distance is the numerator
//   clamp  limit the ratio to [0, 1]
// Returns the ratio.
Float DistanceRatio(const Vector& a, const Vector& p1, const Vector& p2, Bool clamp);
// DistanceRatio of the 2D points placed at z = 0.
Float DistanceRatio2D(const Vector2d& a, const Vector2d& p1, const Vector2d& p2, Bool clamp);

// Euclidean distance |b - a|.
Float PointDistance(const Vector& a, const Vector& b);

// Whether P lies on the 2D segment A-B.
//
// Inputs:
//   P     point to test
//   A, B  segment ends
//   eps   tolerance on the cross product of (B - A) and (P - A), and per component for a degenerate segment
// Returns false when A and B are equal within eps per component, or |cross(B - A, P - A)| > eps, or the
// projection of P falls before A or beyond B (no tolerance along the segment); true otherwise.
Bool PointOnSegment2D(const Vector2d& P, const Vector2d& A, const Vector2d& B, Float eps);

// Whether P lies on the 3D segment A-B.
//
// Inputs:
//   P     point to test
//   A, B  segment ends
//   eps   tolerance on |(P - A) x (B - A)|, compared strictly
// Returns true when |(P - A) x (B - A)| < eps and (P - A).(B - A) >= 0 and (P - B).(B - A) <= 0. A segment
// with A = B therefore accepts every P when eps > 0 and none when eps = 0.
Bool PointOnSegment3D(const Vector& P, const Vector& A, const Vector& B, Float eps);

// Whether P lies on the ray from O along the unit direction D.
//
// Inputs:
//   P    point to test
//   O    ray origin
//   D    ray direction, expected of unit length
//   eps  per-component tolerance between normalize(P - O) and D
// Returns true when they are equal within eps per component (so P = O answers false for any unit D).
Bool SameDirection(const Vector& P, const Vector& O, const Vector& D, Float eps);

// Whether P lies near the infinite line through A and B.
//
// Inputs:
//   A, B  points of the line (A = B: the line collapses to A)
//   P     point to test
//   eps   bound on the SQUARED distance of P from the line
// Returns true when |P - X|^2 <= eps, X the foot of P on the line.
Bool PointNearLine(const Vector& A, const Vector& B, const Vector& P, Float eps);

// Area of the triangle (a, b, c): 0.5 |(a - b) x (c - b)|.
Float TriangleArea(const Vector& a, const Vector& b, const Vector& c);

// Sum of the areas of the triangles (a, b, c) and (b, c, d), split along b-c: for a parallelogram a-b-c-d
// this is its area, for other quads it differs from the area of the polygon a, b, c, d.
Float QuadArea(const Vector& a, const Vector& b, const Vector& c, const Vector& d);

// Newell normal of the closed ring of points.
//
// Inputs:
//   points     ring of points, vertex i joined to vertex (i + 1) mod n
//   normalise  answer a unit vector (a zero sum stays zero)
// Returns the Newell sum, of length twice the polygon's area and oriented by the right-hand rule; the zero
// vector for an empty list.
Vector NewellNormal(std::span<const Vector> points, Bool normalise);

// Newell normal of the ring points[indices[0]], points[indices[1]], ...
//
// Inputs:
//   points     point list
//   indices    ring of indices into points
//   normalise  answer a unit vector
// Returns the Newell sum over the indexed ring; the zero vector when the ring is empty or any index lies
// outside the point list.
Vector NewellNormalIndexed(std::span<const Vector> points, std::span<const Int32> indices, Bool normalise);

// Least-squares plane of a point set, by power iteration on the inverse of I + (scatter matrix). The stop is
// absolute, so for point sets much smaller than one unit the identity dominates, the steps are tiny from the
// start and the normal comes back poorly converged (and PolygonArea3D with it).
//
// Inputs:
//   points         the points (at least 3)
//   maxIterations  upper bound on the iteration steps; the iteration stops earlier once a step changes the
//                  normal by at most 1e-4 per component
// Outputs:
//   centroid  mean of the points
//   normal    unit normal of the fitted plane (its sign is the one the iteration from (1, 1, 1) reaches);
//             (0, 0, 0) when maxIterations <= 0
// Returns false, with both outputs (0, 0, 0), for 2 points or fewer; true otherwise.
Bool FitPlaneNormal(std::span<const Vector> points, Vector& centroid, Vector& normal, Int64 maxIterations);

// 2D coordinates of a polygon in a basis of the plane with normal n, measured from the world origin.
//
// Inputs:
//   points           polygon; the basis is U = normalize(p0 - p1), V = normalize(n x (p0 - p1))
//   n                plane normal, used as given (not normalised)
//   repairDegenerate when two ring neighbours land on the same 2D point, rebuild the basis once from the
//                    centroid and the first point whose in-plane projection differs from it
// Returns one 2D point per input point (p.U, p.V). A single point has no second point to build the basis
// from and answers (0, 0), as when p0 and p1 coincide; an empty list, or a result that cannot be allocated,
// answers an empty array.
BaseArray<Vector2d> ProjectPolygonTo2D(std::span<const Vector> points, const Vector& n, Bool repairDegenerate);

// Area of a roughly planar 3D polygon: the points are projected into their best-fit plane and measured there
// with the shoelace formula, in a frame whose first axis runs along the first edge of non-zero length.
//
// Inputs:
//   points  polygon ring
// Returns the area; 0 for fewer than 3 points. When its scratch list cannot be allocated it writes the host's
// out-of-memory error as one diagnostic message and answers 0.
Float PolygonArea3D(std::span<const Vector> points);

// Circumcentre and circumradius of the triangle (a, b, c).
//
// Inputs:
//   a, b, c  triangle corners
//   eps      smallest accepted side length, and smallest accepted 2 |(a - b) x (b - c)|^2
// Outputs:
//   centre  the point at equal distance from a, b and c, in the triangle's plane
//   radius  that distance
// Returns false, writing neither output, when a side is shorter than eps or the triangle is too flat.
Bool Circumcenter3D(const Vector& a, const Vector& b, const Vector& c, Vector& centre, Float& radius, Float eps);
