/*
 * Finds the nearest hit of one world-space ray over a build's colliders. Each collider is
 * intersected in its own local space through a ray collider that is created on first use and
 * cached in rayColliders. Candidates are compared by the distance each collider reports.
 */
#include "VantorelProbe.h"

#include <algorithm>

namespace {
constexpr Float kProbeLength = 1000000.0;
}

Bool NearestColliderHit(const Vector& origin, const Vector& direction, const BaseArray<BaseObject*>& colliderObjects,
                        BaseArray<GeRayCollider*>& rayColliders, const BaseArray<Int32>& selectionColliders,
                        const BaseArray<UChar>& selectedPolygons, Vector& hit) {
  Float best = kProbeLength;
  Bool any = false;
  const Int colliders = colliderObjects.GetCount();
  if (colliders == 0) return false;
  // Grows the cache so index j always names its collider's slot; a failed resize answers no hit.
  if (rayColliders.GetCount() < colliders && !rayColliders.Resize(colliders)) return false;
  for (Int j = 0; j < colliders; ++j) {
    BaseObject* collider = colliderObjects[j];
    if (!collider) continue;
    // A collider whose index appears in selectionColliders takes only hits on selected polygons.
    const bool restricted = std::find(selectionColliders.begin(), selectionColliders.end(), static_cast<Int32>(j)) !=
                            selectionColliders.end();
    const Matrix mg = collider->GetMg();
    const Matrix rc = mg.GetTensorMatrix();
    // Only rotation and scale are inverted; the offset is subtracted separately below.
    const Matrix inverseRc = ~rc;
    GeRayCollider*& rayCollider = rayColliders[j];
    if (!rayCollider) {
      rayCollider = GeRayCollider::Alloc();
      if (!rayCollider) continue;
      rayCollider->Init(collider, false);
    }
    const Vector localOrigin = inverseRc * (origin - mg.off);
    const Vector localDirection = inverseRc.TransformVector(direction);
    if (!rayCollider->Intersect(localOrigin, localDirection, kProbeLength, false)) continue;

    GeRayColResult candidate;
    bool found = false;
    if (!restricted) {
      found = rayCollider->GetNearestIntersection(&candidate);
    } else {
      const Int32 count = rayCollider->GetIntersectionCount();
      for (Int32 i = 0; i < count; ++i) {
        GeRayColResult r;
        if (!rayCollider->GetIntersection(i, &r)) continue;
        // Only selected polygons count; an id outside the selection list is treated as unselected.
        if (r.face_id < 0 || r.face_id >= selectedPolygons.GetCount() || selectedPolygons[r.face_id] != 1) continue;
        if (!found || r.distance < candidate.distance) {
          candidate = r;
          found = true;
        }
      }
    }
    if (!found) continue;
    any = true;
    // With >= a later collider replaces an equal distance; the hit returns to world space through
    // the same matrix parts.
    if (best >= candidate.distance) {
      best = candidate.distance;
      hit = rc * candidate.hitpos + mg.off;
    }
  }
  return any;
}
