#include "VantorelQueries.h"

#include <cmath>

namespace {
constexpr Float kQueryLength = 1000000.0;
}

Bool NearestColliderHitPoint(const Vector& origin, const Vector& direction, const BaseArray<BaseObject*>& colliderObjects,
                             BaseArray<GeRayCollider*>& rayColliders, Int32 selectionIndex,
                             const BaseArray<UChar>& selectedPolygons, Vector& hit) {
  Float best = kQueryLength;
  Bool found = false;
  const Int colliders = colliderObjects.GetCount();
  if (rayColliders.GetCount() < colliders && !rayColliders.Resize(colliders)) return false;
  for (Int i = 0; i < colliders; ++i) {
    BaseObject* collider = colliderObjects[i];
    if (!collider) continue;
    const Matrix mg = collider->GetMg();
    const Matrix inverseRotation = ~mg.GetTensorMatrix();
    GeRayCollider*& rayCollider = rayColliders[i];
    if (!rayCollider) {
      rayCollider = GeRayCollider::Alloc();
      if (!rayCollider) continue;
      rayCollider->Init(collider, false);
    }
    const Vector localOrigin = inverseRotation * (origin - mg.off);
    const Vector localDirection = inverseRotation * direction;
    if (!rayCollider->Intersect(localOrigin, localDirection, kQueryLength, false)) continue;

    GeRayColResult candidate;
    bool have = false;
    if (i != selectionIndex) {
      have = rayCollider->GetNearestIntersection(&candidate);
    } else {
      const Int32 count = rayCollider->GetIntersectionCount();
      for (Int32 j = 0; j < count; ++j) {
        GeRayColResult r;
        if (!rayCollider->GetIntersection(j, &r)) continue;
        if (r.face_id < 0 || r.face_id >= selectedPolygons.GetCount() || selectedPolygons[r.face_id] != 1) continue;
        if (!have || r.distance < candidate.distance) {
          candidate = r;
          have = true;
        }
      }
    }
    if (!have) continue;
    if (candidate.distance <= best) {
      hit = mg * candidate.hitpos;
      best = candidate.distance;
      found = true;
    }
  }
  return found;
}

Matrix MatrixFromPointsHPB(const Vector& from, const Vector& to, Float bank) {
  const Float f = std::fabs(from.z - to.z);
  const Float g = std::fabs(from.x - to.x);
  const Float k = std::fabs(from.y - to.y);
  const Float h = std::sqrt(f * f + g * g);
  Float H = f != 0.0 ? std::atan(g / f) : 0.0;
  Float P = h != 0.0 ? std::atan(k / h) : 0.0;
  if (f == 0.0 || to.z == from.z) {
    H = PI05 - H;
  } else if (from.z > to.z) {
    H = PI - H;
  }
  if (to.x > from.x) H = PI2 - H;
  if (from.y > to.y) P = PI2 - P;
  if (h == 0.0) P = -PI05;
  Matrix m = HPBToMatrix(Vector(H, P, bank), 6);
  m.off = from;
  return m;
}

Float RemapValue(Float value, Float inMin, Float inMax, Float outMin, Float outMax, const SplineData* curve, Bool wrap,
                 Bool clampLow, Bool clampHigh) {
  const Float inRange = inMax - inMin;
  const Float outRange = outMax - outMin;
  if (inRange == 0.0) return outMin;
  if (outRange == 0.0) return outMax;
  Float t = (value - inMin) / inRange;
  if (t < 0.0 && clampLow) t = 0.0;

  if (curve) {
    if (!(t > 1.0)) return outMin + outRange * curve->GetPoint(t).y;
    if (clampHigh) return outMin + outRange * curve->GetPoint(1.0).y;
    // Past the curve's end: the curve again over the fraction; unless the mapping wraps, each whole range passed
    // adds the curve's rise over one range, so the mapping goes on from the curve's end without a jump (an
    // identity curve maps as no curve does), and a curve that answers 0 everywhere (no spline library on the
    // host) gives outMin for every value.
    const Float fraction = std::fmod(t, 1.0);
    const Float whole = t - fraction;
    const Float rise = wrap ? 0.0 : curve->GetPoint(1.0).y - curve->GetPoint(0.0).y;
    return outMin + outRange * (curve->GetPoint(fraction).y + whole * rise);
  }

  Float k = 0.0;
  if (t > 1.0) {
    if (clampHigh) {
      t = 1.0;
    } else {
      k = t - std::fmod(t, 1.0);
      t = std::fmod(t, 1.0);
    }
  }
  k = wrap ? 0.0 : k * outRange;
  Float result = outRange * t + outMin + k;
  // Each clamp holds the result at its own end of the output range, on whichever side that end lies: a falling
  // range (outMax below outMin) is limited from the other side.
  const bool rising = outRange > 0.0;
  if (clampLow) result = rising ? std::fmax(outMin, result) : std::fmin(outMin, result);
  if (clampHigh) result = rising ? std::fmin(outMax, result) : std::fmax(outMax, result);
  return result;
}

Float AbsSumDifference2(const Vector2d& a, const Vector2d& b) { return std::fabs(((a.x - b.x) + a.y) - b.y); }
