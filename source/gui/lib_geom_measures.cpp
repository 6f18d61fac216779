/*
 * Implements point predicates, distances, areas, Newell normals, the best-fit plane, polygon
 * projection and the circumcentre, with no shared state. PolygonArea3D chains these steps:
 * FitPlaneNormal gives the centroid and normal, each point is moved onto that plane in a scratch
 * block, and a shoelace sum then runs in a plane frame built with the host Matrix inverse.
 * NewellStep is the edge step that both Newell routines sum.
 */
#include "lib_geom_measures.h"

#include <cmath>
#include <new>

namespace {
// Where PolygonArea3D reports a failed allocation: the library's historic source position, kept so that
// diagnostic logs stay comparable across builds.
constexpr const char* kAreaDiagnosticFile = "..\\source\\gui\\lib_geom";
constexpr Int32 kAreaDiagnosticLine = 159;

// Adds the edge a -> b: each component gains the difference of the other two coordinates times
// their sum. Example: the ring (0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0) adds 2 to z only at the
// edge (1, 1) -> (0, 1), giving (0, 0, 2), twice the area.
Vector NewellStep(const Vector& n, const Vector& a, const Vector& b) {
  return Vector(n.x + (a.y - b.y) * (a.z + b.z), n.y + (a.z - b.z) * (a.x + b.x), n.z + (a.x - b.x) * (a.y + b.y));
}
}  // namespace

Float SignedAngle2D(const Vector2d& a, const Vector2d& b) {
  // Swapping the atan2 arguments measures each bearing from +y towards +x. The difference then
  // lies in [-2pi, 2pi], so each loop below runs at most once.
  Float angle = std::atan2(b.x, b.y) - std::atan2(a.x, a.y);
  while (angle > PI) angle -= PI2;
  while (angle < -PI) angle += PI2;
  return angle;
}

Float DistanceRatio(const Vector& a, const Vector& p1, const Vector& p2, Bool clamp) {
  Float r = (p2 - a).GetLength() * GeomSafeInverse((p1 - a).GetLength());
  if (clamp) {
    if (r < 0.0) r = 0.0;
    if (r > 1.0) r = 1.0;
  }
  return r;
}

Float DistanceRatio2D(const Vector2d& a, const Vector2d& p1, const Vector2d& p2, Bool clamp) {
  return DistanceRatio(Vector(a.x, a.y, 0.0), Vector(p1.x, p1.y, 0.0), Vector(p2.x, p2.y, 0.0), clamp);
}

Float PointDistance(const Vector& a, const Vector& b) { return (b - a).GetLength(); }

Bool PointOnSegment2D(const Vector2d& P, const Vector2d& A, const Vector2d& B, Float eps) {
  if (GeomEqualWithin(A, B, eps)) return false;
  const Vector2d ab = B - A;
  const Vector2d ap = P - A;
  // The cross product is the distance from the line times |B - A|, so the allowed distance is eps
  // / |B - A|.
  if (std::fabs(Cross(ab, ap)) > eps) return false;
  const Float along = Dot(ap, ab);
  // Comparing the unnormalised projection with |B - A|^2 places the foot between A and B without
  // dividing.
  if (along < 0.0 || along > ab.GetSquaredLength()) return false;
  return true;
}

Bool PointOnSegment3D(const Vector& P, const Vector& A, const Vector& B, Float eps) {
  const Vector ab = B - A;
  return Cross(P - A, ab).GetLength() < eps && Dot(P - A, ab) >= 0.0 && Dot(P - B, ab) <= 0.0;
}

Bool SameDirection(const Vector& P, const Vector& O, const Vector& D, Float eps) {
  return GeomEqualWithin(GeomNormalize(P - O), D, eps);
}

Bool PointNearLine(const Vector& A, const Vector& B, const Vector& P, Float eps) {
  const Vector ab = B - A;
  const Float len2 = ab.GetSquaredLength();
  // Example: A (0, 0, 0), B (2, 0, 0), P (1, 1, 0) give t 0.5, X (1, 0, 0) and squared distance 1,
  // so eps 1 accepts and eps 0.5 rejects.
  const Float t = len2 == 0.0 ? 0.0 : -Dot(A - P, ab) / len2;
  const Vector X = A + ab * t;
  return (P - X).GetSquaredLength() <= eps;
}

Float TriangleArea(const Vector& a, const Vector& b, const Vector& c) {
  return 0.5 * Cross(a - b, c - b).GetLength();
}

Float QuadArea(const Vector& a, const Vector& b, const Vector& c, const Vector& d) {
  return 0.5 * Cross(a - b, c - b).GetLength() + 0.5 * Cross(d - c, b - c).GetLength();
}

Vector NewellNormal(std::span<const Vector> points, Bool normalise) {
  const size_t n = points.size();
  Vector sum;
  // The modulo closes the ring. A single point adds only the zero edge a -> a.
  for (size_t i = 0; i < n; ++i) sum = NewellStep(sum, points[i], points[(i + 1) % n]);
  return normalise ? GeomNormalize(sum) : sum;
}

Vector NewellNormalIndexed(std::span<const Vector> points, std::span<const Int32> indices, Bool normalise) {
  const size_t n = indices.size();
  // Every index is checked before any is used, so one bad index answers zero and never a partial
  // sum.
  for (const Int32 index : indices)
    if (index < 0 || static_cast<size_t>(index) >= points.size()) return Vector();
  Vector sum;
  for (size_t i = 0; i < n; ++i)
    sum = NewellStep(sum, points[static_cast<size_t>(indices[i])], points[static_cast<size_t>(indices[(i + 1) % n])]);
  return normalise ? GeomNormalize(sum) : sum;
}

Bool FitPlaneNormal(std::span<const Vector> points, Vector& centroid, Vector& normal, Int64 maxIterations) {
  centroid = Vector();
  normal = Vector();
  const size_t count = points.size();
  if (count <= 2) return false;

  Vector sum;
  for (const Vector& p : points) sum += p;
  centroid = sum / static_cast<Float>(count);

  // I + scatter: the identity keeps the matrix invertible for points on a line or a single spot.
  Float xx = 1.0, yy = 1.0, zz = 1.0, xy = 0.0, xz = 0.0, yz = 0.0;
  for (const Vector& p : points) {
    const Vector d = p - centroid;
    xx += d.x * d.x;
    yy += d.y * d.y;
    zz += d.z * d.z;
    xy += d.x * d.y;
    xz += d.x * d.z;
    yz += d.y * d.z;
  }
  // With zero offset the matrix acts as the symmetric 3x3 I + scatter. The added identity raises
  // every eigenvalue by 1 and leaves the eigenvectors as they are.
  const Matrix m(Vector(), Vector(xx, xy, xz), Vector(xy, yy, yz), Vector(xz, yz, zz));
  const Matrix minv = ~m;

  // Power iteration on the inverse converges to the direction of least spread: the plane's normal.
  Vector v = GeomNormalize(minv * Vector(1.0, 1.0, 1.0));
  // No unit v matches the unnormalised (1, 1, 1) within 1e-4, so the loop runs at least once when
  // maxIterations > 0. The normal is written only inside the loop.
  Vector prev(1.0, 1.0, 1.0);
  Int64 i = 0;
  while (!GeomEqualWithin(prev, v, 1e-4) && i < maxIterations) {
    prev = v;
    v = GeomNormalize(minv * v);
    normal = v;
    ++i;
  }
  normal = GeomNormalize(normal);
  return true;
}

BaseArray<Vector2d> ProjectPolygonTo2D(std::span<const Vector> points, const Vector& n, Bool repairDegenerate) {
  BaseArray<Vector2d> result;
  const size_t count = points.size();
  if (count == 0) return result;
  if (!result.Resize(static_cast<Int>(count))) return BaseArray<Vector2d>();

  // A single point stands in for its own missing neighbour: the basis collapses as for coincident points.
  const Vector edge = points[0] - points[count > 1 ? 1 : 0];
  Vector U = GeomNormalize(edge);
  // V is perpendicular to U whenever the edge is not parallel to n. Both are zero when p0 equals
  // p1.
  Vector V = GeomNormalize(Cross(n, edge));
  auto project = [&]() {
    for (size_t i = 0; i < count; ++i) result[static_cast<Int>(i)] = Vector2d(Dot(points[i], U), Dot(points[i], V));
  };
  project();
  if (!repairDegenerate) return result;

  bool degenerate = false;
  for (size_t k = 0; k < count && !degenerate; ++k)
    degenerate = (result[static_cast<Int>(k)] - result[static_cast<Int>((k + 1) % count)]).GetSquaredLength() == 0.0;
  if (!degenerate) return result;

  Vector centre;
  for (const Vector& p : points) centre += p;
  centre = centre / static_cast<Float>(count);
  for (const Vector& p : points) {
    // w is p moved along n to the plane through the centre. When no w differs from the centre, the
    // basis stays as it was and the second projection repeats the first.
    const Vector w = p - n * Dot(p - centre, n);
    if (w.x != centre.x || w.y != centre.y || w.z != centre.z) {
      const Vector d = w - centre;
      U = GeomNormalize(d);
      V = GeomNormalize(Cross(n, d));
      break;
    }
  }
  project();
  return result;
}

Float PolygonArea3D(std::span<const Vector> points) {
  const size_t count = points.size();
  if (count < 3) return 0.0;

  Vector* projected = nullptr;
  // The bound keeps count * sizeof(Vector) within Int64. A longer list takes the out-of-memory
  // path.
  if (count <= static_cast<size_t>(INT64_MAX) / sizeof(Vector))
    projected = static_cast<Vector*>(NewMemClear(static_cast<Int64>(count * sizeof(Vector))));
  if (!projected) {
    // The message itself needs memory; when even that is short, the answer alone reports the failure.
    try {
      DiagnosticOutput(OutOfMemoryError().GetText(), kAreaDiagnosticFile, kAreaDiagnosticLine);
    } catch (const std::bad_alloc&) {
    }
    return 0.0;
  }

  Vector c, n;
  if (!FitPlaneNormal(points, c, n, 500)) {
    DeleteMem(projected);
    return 0.0;
  }
  // Each point moves along the unit normal onto the fitted plane through the centroid, so in the
  // frame below every third coordinate is near zero.
  for (size_t i = 0; i < count; ++i) projected[i] = points[i] - n * Dot(points[i] - c, n);

  // Measure in a frame of the plane: first axis along the first edge, third along the normal. Where leading
  // points coincide the first edge of some length gives the axis, since a frame without one would measure the
  // polygon's shadow on the XY plane instead.
  Vector U = GeomNormalize(projected[1] - projected[0]);
  for (size_t i = 1; U.IsZero() && i + 1 < count; ++i) U = GeomNormalize(projected[i + 1] - projected[i]);
  const Vector V = GeomNormalize(Cross(U, n));
  const Matrix frameInverse = ~Matrix(c, U, V, n);
  Float s1 = 0.0, s2 = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const Vector a = frameInverse * projected[i];
    const Vector b = frameInverse * projected[(i + 1) % count];
    s1 += a.x * b.y;
    s2 += a.y * b.x;
  }
  DeleteMem(projected);
  // The absolute value removes the ring's orientation: a unit square gives s1 - s2 of 2 or -2, and
  // in both cases an area of 1.
  return std::fabs((s1 - s2) * 0.5);
}

// Example: a (0, 0, 0), b (2, 0, 0), c (0, 2, 0) give k (0, 0, 4), m 32, weights 0, 0.5 and 0.5,
// centre (1, 1, 0) and radius sqrt 2.
Bool Circumcenter3D(const Vector& a, const Vector& b, const Vector& c, Vector& centre, Float& radius, Float eps) {
  const Float ab = (a - b).GetLength();
  const Float bc = (b - c).GetLength();
  const Float ca = (c - a).GetLength();
  if (eps > ab || eps > bc || eps > ca) return false;
  const Vector k = Cross(a - b, b - c);
  const Float m = 2.0 * k.GetSquaredLength();
  if (eps > m) return false;
  radius = bc * ab * ca / (2.0 * k.GetLength());
  // alpha, beta and gamma are the barycentric weights of the circumcentre. Each is the squared
  // opposite side times the dot product of the two edges at that corner, divided by m, and the
  // three sum to 1.
  const Float alpha = (b - c).GetSquaredLength() * Dot(a - b, a - c) / m;
  const Float beta = (a - c).GetSquaredLength() * Dot(b - a, b - c) / m;
  const Float gamma = (a - b).GetSquaredLength() * Dot(c - a, c - b) / m;
  centre = a * alpha + b * beta + c * gamma;
  return true;
}
