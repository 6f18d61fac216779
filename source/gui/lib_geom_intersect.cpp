/*
 * Finds meeting points of 2D segments, of 3D lines, rays and segments with each other, and of
 * lines with planes. ClosestPointsOfLines solves for the closest points of two carrying lines.
 * LineLineIntersection3D accepts them when they lie closer than eps, and the segment and ray forms
 * then filter that point through PointOnSegment3D and SameDirection. The plane forms share
 * LinePlaneIntersectParam, whose parameter t the segment form bounds to [0, 1] and the ray form to
 * t >= 0.
 */
#include "lib_geom_intersect.h"

#include <cmath>

#include "lib_geom_measures.h"

Bool SegmentsIntersect2D(const Vector2d& P1, const Vector2d& P2, const Vector2d& Q1, const Vector2d& Q2) {
  const Vector2d a = P2 - P1, b = Q1 - Q2, c = P1 - Q1;
  const Float f = b.x * a.y - b.y * a.x;
  if (f == 0.0) return false;
  const Float g = c.x * b.y - c.y * b.x;  // g / f: parameter on P1-P2
  const Float h = c.y * a.x - c.x * a.y;  // h / f: parameter on Q1-Q2
  if (f > 0.0) return 0.0 <= g && g <= f && 0.0 <= h && h <= f;
  // A negative f flips the bounds, so both numerators must lie in [f, 0].
  return f <= g && g <= 0.0 && f <= h && h <= 0.0;
}

Bool SegmentIntersection2D(const Vector2d& P1, const Vector2d& P2, const Vector2d& Q1, const Vector2d& Q2,
                           Vector2d& X, Float eps) {
  X = Vector2d();
  const Vector2d p = P2 - P1, q = Q2 - Q1, w = Q1 - P1;
  const Float den = Cross(p, q);
  if (den == 0.0) return false;
  // Cramer's rule on P1 + s p = Q1 + t q gives both parameters. Only an exactly zero cross product
  // counts as parallel, so nearly parallel segments reach the range test with large parameters.
  const Float s = Cross(w, q) / den;
  const Float t = Cross(w, p) / den;
  if (s < -eps || s > 1.0 + eps || t < -eps || t > 1.0 + eps) return false;
  X = P1 + p * s;
  return true;
}

Vector ClosestPointsOfLines(const Vector& P, const Vector& d1, const Vector& Q, const Vector& d2, Bool& parallel,
                            Float& s, Float& t, Float eps) {
  // Minimising |w + s d1 - t d2|^2 gives a s - b t = -e1 and b s - c t = -e2, which the lines
  // below solve by Cramer's rule. For unit directions det is the squared sine of the angle between
  // the lines.
  const Float a = Dot(d1, d1), b = Dot(d1, d2), c = Dot(d2, d2);
  const Float det = a * c - b * b;
  const Vector w = P - Q;
  if (eps > det) {
    s = 0.0;
    t = 0.0;
    parallel = true;
    return w;
  }
  parallel = false;
  const Float e1 = Dot(w, d1), e2 = Dot(w, d2);
  s = (b * e2 - c * e1) / det;
  t = (a * e2 - b * e1) / det;
  return w + d1 * s - d2 * t;
}

Bool LineLineIntersection3D(const Vector& P1, const Vector& d1, const Vector& P2, const Vector& d2, Vector& X,
                            Float eps) {
  Bool parallel = false;
  Float s = 0.0, t = 0.0;
  const Vector gap = ClosestPointsOfLines(P1, d1, P2, d2, parallel, s, t, eps);
  if (parallel) return false;
  // The negated strict test also rejects a NaN gap.
  if (!(gap.GetLength() < eps)) return false;
  X = P1 + d1 * s;
  return true;
}

Bool LineSegmentIntersection3D(const Vector& P, const Vector& d, const Vector& A, const Vector& B, Vector& X,
                               Float eps) {
  Vector Y;
  // A zero-length segment gives a zero direction and det 0, so any positive eps rejects it as
  // parallel.
  if (!LineLineIntersection3D(P, d, A, GeomNormalize(A - B), Y, eps)) return false;
  if (!PointOnSegment3D(Y, A, B, 10.0 * eps)) return false;
  X = Y;
  return true;
}

Bool SegmentSegmentIntersect(const Vector& A1, const Vector& B1, const Vector& A2, const Vector& B2, Vector& X,
                             Float eps) {
  Vector Y;
  if (!LineLineIntersection3D(A1, GeomNormalize(B1 - A1), A2, GeomNormalize(B2 - A2), Y, eps)) return false;
  if (!PointOnSegment3D(Y, A1, B1, 10.0 * eps) || !PointOnSegment3D(Y, A2, B2, 10.0 * eps)) return false;
  X = Y;
  return true;
}

Bool RayRayIntersect(const Vector& O1, const Vector& D1, const Vector& O2, const Vector& D2, Vector& X, Float eps) {
  Vector Y;
  if (!LineLineIntersection3D(O1, D1, O2, D2, Y, eps)) return false;
  if (!SameDirection(Y, O1, D1, eps) || !SameDirection(Y, O2, D2, eps)) return false;
  X = Y;
  return true;
}

Bool LineRayIntersect(const Vector& P, const Vector& d, const Vector& O, const Vector& D, Vector& X, Float eps) {
  Vector Y;
  if (!LineLineIntersection3D(P, d, O, D, Y, eps)) return false;
  if (!SameDirection(Y, O, D, eps)) return false;
  X = Y;
  return true;
}

Bool RaySegmentIntersect(const Vector& O, const Vector& D, const Vector& A, const Vector& B, Vector& X, Float eps) {
  Vector Y;
  if (!LineLineIntersection3D(O, D, A, GeomNormalize(A - B), Y, eps)) return false;
  if (!PointOnSegment3D(Y, A, B, 10.0 * eps) || !SameDirection(Y, O, D, eps)) return false;
  X = Y;
  return true;
}

Bool LinePlaneIntersection(const Vector& P, const Vector& d, const Vector& Q, const Vector& n, Vector& X, Float eps) {
  // The direction is taken as the difference of two points of the line, as callers that hand over a second
  // point expect.
  const Float den = Dot((P + d) - P, n);
  if (eps >= std::fabs(den)) return false;
  // t solves (P + t d - Q).n = 0. The eps test above is on |d.n| unscaled, so its meaning depends
  // on the lengths of d and n.
  const Float t = -Dot(P - Q, n) * (1.0 / den);
  X = P + d * t;
  return true;
}

Bool LinePlaneIntersectParam(const Vector& P, const Vector& d, const Vector& Q, const Vector& n, Vector& X, Float& t,
                             Bool& inPlane, Float eps) {
  t = 0.0;
  inPlane = false;
  const Float den = Dot((P + d) - P, n);
  const Float num = -Dot(P - Q, n);
  if (eps >= std::fabs(den)) {
    // Lying in the plane needs an exactly zero numerator, not one within eps.
    inPlane = num == 0.0;
    return false;
  }
  t = num * (1.0 / den);
  X = P + d * t;
  return true;
}

Bool SegmentPlaneIntersect(const Vector& A, const Vector& B, const Vector& Q, const Vector& n, Vector& X, Float eps) {
  Float t = 0.0;
  Bool inPlane = false;
  // Example: A (0, 0, -1), B (0, 0, 1) and the plane z = 0 give den 2, num 1, t 0.5 and X at the
  // origin.
  if (!LinePlaneIntersectParam(A, B - A, Q, n, X, t, inPlane, eps)) return false;
  return 0.0 <= t && t <= 1.0;
}

Bool RayPlaneIntersectForward(const Vector& P, const Vector& d, const Vector& Q, const Vector& n, Vector& X,
                              Float eps) {
  Float t = 0.0;
  Bool inPlane = false;
  if (!LinePlaneIntersectParam(P, d, Q, n, X, t, inPlane, eps)) return false;
  return t >= 0.0;
}
