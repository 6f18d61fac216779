#include "lib_geom.h"

#include <cmath>

namespace {
constexpr Float kRadToDeg = 57.29577951308232;
}

Float RandomNext01(Int64& state) {
  // Computed in unsigned arithmetic so that a large seed wraps instead of overflowing; the low 32 bits are the
  // same as those of the signed product.
  const UInt64 s = static_cast<UInt64>(state) * 1664525ull + 1013905223ull;
  state = static_cast<Int64>(s & 0xffffffffull);
  return static_cast<Float>(state) / 4294967296.0;
}

Float AngleAtVertexDeg(const Vector& v, const Vector& a, const Vector& b) {
  const Float la = (v - a).GetLength();
  const Float lb = (b - v).GetLength();
  const Float lc = (a - b).GetLength();
  const Float c = ((lb * lb + la * la) - lc * lc) / ((la + la) * lb);
  if (c >= 1.0) return 0.0;
  if (c <= -1.0) return PI * kRadToDeg;
  return std::acos(c) * kRadToDeg;
}

Bool PlanePlaneIntersection(const Vector& pa, const Vector& na, const Vector& pb, const Vector& nb, Vector& point,
                            Vector& direction, Float tolerance) {
  const Vector d = Cross(na, nb);
  const Float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  if (tolerance > ax + ay + az) return false;
  const Float da = -Dot(na, pa);
  const Float db = -Dot(nb, pb);
  if (ax > ay && ax > az) {
    point = Vector(0.0, (na.z * db - nb.z * da) / d.x, (nb.y * da - na.y * db) / d.x);
  } else if (ay > az) {  // here ax <= ay or ax <= az; y wins over x on a tie, z over y
    point = Vector((nb.z * da - na.z * db) / d.y, 0.0, (na.x * db - nb.x * da) / d.y);
  } else {
    point = Vector((na.y * db - nb.y * da) / d.z, (nb.x * da - na.x * db) / d.z, 0.0);
  }
  direction = d;
  return true;
}
