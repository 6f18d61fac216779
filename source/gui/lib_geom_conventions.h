// Shared conventions of the geometry routine library (lib_geom_*): the normalisation, the safe reciprocal and
// the per-component tolerance tests that every routine of the library uses, so that all of them agree to the
// last comparison.
//
// - Every tolerance is absolute: it is compared with the quantity as computed, never scaled by the input.
// - Each comparison is exactly as documented (<= and < are not interchangeable); NaN makes every ordered
//   comparison false.
// - Routines keep no state, may run on any thread at once, report failure by a Bool result and never throw.
// - A point list is a contiguous run of values with a count: any BaseArray converts to the span that the
//   routines take.
#pragma once

#include <limits>
#include <span>

#include "c4d.h"

// v * (1 / |v|) when |v| is not exactly 0 (a NaN length counts as non-zero); the zero vector otherwise.
inline Vector GeomNormalize(const Vector& v) {
  const Float l = v.GetLength();
  if (l == 0.0) return Vector();
  return v * (1.0 / l);
}
inline Vector2d GeomNormalize(const Vector2d& v) {
  const Float l = v.GetLength();
  if (l == 0.0) return Vector2d();
  return v * (1.0 / l);
}

// 1 / x when x is not exactly 0, else 0.
inline Float GeomSafeInverse(Float x) { return x != 0.0 ? 1.0 / x : 0.0; }

// |a - b| <= eps in every component.
inline Bool GeomEqualWithin(const Vector& a, const Vector& b, Float eps) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}
inline Bool GeomEqualWithin(const Vector2d& a, const Vector2d& b, Float eps) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}
// |v| <= eps in every component.
inline Bool GeomZeroWithin(const Vector& v, Float eps) { return GeomEqualWithin(v, Vector(), eps); }

// The largest finite Float, the library's stand-in for "no value".
constexpr Float kGeomMaxFloat = std::numeric_limits<Float>::max();

// Component i (0 x, 1 y, 2 z) of a Vector; the caller keeps i in 0..2.
inline Float GeomComponent(const Vector& v, Int64 i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
