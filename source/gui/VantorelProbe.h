// The probe ray of the bounce step: the nearest hit over all colliders of a build.
#pragma once

#include "c4d.h"

// Casts a ray (world space) against every collider and writes the nearest hit to hit (world space). Colliders
// listed in selectionColliders only count hits on polygons whose selectedPolygons entry is 1. A missing ray
// collider is created and stored in rayColliders, to be freed with the others. Of equal distances the later
// collider wins. Answers whether any collider supplied a hit; hit stays unchanged otherwise.
Bool NearestColliderHit(const Vector& origin, const Vector& direction, const BaseArray<BaseObject*>& colliderObjects,
                        BaseArray<GeRayCollider*>& rayColliders, const BaseArray<Int32>& selectionColliders,
                        const BaseArray<UChar>& selectedPolygons, Vector& hit);
