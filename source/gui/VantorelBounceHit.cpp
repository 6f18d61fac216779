// The bounce step of the path tracer, first half: the ray against every collider, the choice of the hit, the
// movement test and the bookkeeping of an accepted or rejected move. The new direction is in
// VantorelBounceDirection.cpp.
#include <algorithm>

#include "VantorelBounce.h"
#include "VantorelParams.h"

namespace {

// The main ray looks this far past the budget, so that a length-mode path still sees the surface it runs
// towards when its length ends in the air.
constexpr Float kRayLengthBeyondReach = 100000.0;
// Distances closer than this go to the lower polygon index when one collider reports several hits.
constexpr Float kSameDistance = 0.001;

bool Contains(const BaseArray<Int32>& list, Int value) {
  return std::find(list.begin(), list.end(), static_cast<Int32>(value)) != list.end();
}

bool Contains(const BaseArray<BaseObject*>& list, const BaseObject* object) {
  return object && std::find(list.begin(), list.end(), object) != list.end();
}

// A polygon outside the selection list counts as unselected.
bool IsSelected(const BaseArray<UChar>& selectedPolygons, Int32 face) {
  return face >= 0 && face < selectedPolygons.GetCount() && selectedPolygons[face] == 1;
}

// SeeNormals: 0 both sides, 1 front faces only, 2 back faces only; any other value sees nothing.
bool SeesSide(Int32 seeNormals, Bool backface) {
  return seeNormals == 0 || (seeNormals == 1 && !backface) || (seeNormals == 2 && backface);
}

// The ray collider of collider i, made and stored in the set when the collision stage left none; null when it
// cannot be had.
GeRayCollider* RayColliderAt(ColliderSet& colliders, Int i) {
  GeRayCollider*& rayCollider = colliders.rayColliders[i];
  if (!rayCollider) {
    rayCollider = GeRayCollider::Alloc();
    if (rayCollider && !rayCollider->Init(colliders.colliderObjects[i], false)) GeRayCollider::Free(rayCollider);
  }
  return rayCollider;
}

}  // namespace

Bool QPXVantorel::TraceBounceStep(BaseContainer& bc, PathTrace& trace, const BounceInputs& inputs,
                                  ColliderSet& colliders, const TraceParameters& parameters, EmitterSeeds& seeds) {
  Bounce b(bc, trace, inputs, colliders, parameters, seeds);
  b.reach = inputs.lengthMode == 1 ? 1e9 : trace.remainingLength;
  const Float startTime = GeGetMilliSeconds();

  FindCandidate(b);
  if (!b.candidateFound) {
    // Nothing to bounce off: a count ends here; a length runs straight on for what is left of it and the path
    // ends after this bounce.
    if (inputs.lengthMode == 1) return false;
    const Vector ahead = (~trace.startRotation).TransformVector(trace.travelDirection.GetNormalized());
    b.newPoint = lastCandidatePoint + ahead * trace.remainingLength;
  }

  bc.SetFloat(vantorel::BounceStepTime,
              bc.GetFloat(vantorel::BounceStepTime) + (GeGetMilliSeconds() - startTime));

  b.moveLength = (b.newPoint - lastCandidatePoint).GetLength();
  const MoveOutcome outcome = IsMoveAccepted(b) ? AcceptMove(b) : RejectMove(b);
  if (outcome == MoveOutcome::Stop) return false;
  if (outcome == MoveOutcome::Terminated) return true;

  TurnDirection(b);

  // The next move is measured from this bounce's candidate, taken or not.
  lastCandidatePoint = b.newPoint;
  lastCandidatePointWorld = inputs.currentMatrix * b.newPoint;
  return b.candidateFound;
}

void QPXVantorel::FindCandidate(Bounce& b) {
  ColliderSet& colliders = b.colliders;
  const PathTrace& trace = b.trace;
  const Int colliderCount = colliders.colliderObjects.GetCount();
  // Colliders without their ray collider (memory ran out for it) are passed by: the path is cut short.
  if (colliders.rayColliders.GetCount() < colliderCount && !colliders.rayColliders.Resize(colliderCount)) {
    buildCutShort = true;
    return;
  }

  // Until the path holds more than its start point, every ray leaves from the emitter (world space).
  const Vector worldOrigin = trace.path.GetCount() <= 1
                                 ? trace.lastAppendedPoint
                                 : trace.startRotation * trace.rayOrigin + trace.startPosition;

  for (Int i = 0; i < colliderCount; ++i) {
    BaseObject* collider = colliders.colliderObjects[i];
    if (!collider) continue;
    GeRayCollider* rayCollider = RayColliderAt(colliders, i);
    if (!rayCollider) {
      buildCutShort = true;
      continue;
    }
    const Bool restricted = Contains(colliders.selectionColliders, i);

    const Matrix colliderMatrix = collider->GetMg();
    const Matrix inverseRotation = ~colliderMatrix.GetTensorMatrix();
    const Vector origin = inverseRotation * (worldOrigin - colliderMatrix.off);
    const Vector direction = inverseRotation.TransformVector(trace.travelDirection).GetNormalized();
    if (!rayCollider->Intersect(origin, direction, b.reach + kRayLengthBeyondReach, false)) continue;

    // The nearest intersection that passes the side and selection filters; near-equal distances go to the
    // lower polygon index.
    GeRayColResult chosen;
    Bool any = false;
    const Int32 count = rayCollider->GetIntersectionCount();
    for (Int32 k = 0; k < count; ++k) {
      GeRayColResult hit;
      if (!rayCollider->GetIntersection(k, &hit)) continue;
      if (!SeesSide(b.parameters.seeNormals, hit.backface)) continue;
      if (restricted && !IsSelected(colliders.selectedPolygons, hit.face_id)) continue;
      b.candidateFound = true;
      if (!any || chosen.distance > hit.distance + kSameDistance ||
          (chosen.distance >= hit.distance && hit.face_id < chosen.face_id)) {
        chosen = hit;
        any = true;
      }
    }
    if (any) TakeColliderCandidate(b, collider, colliderMatrix, direction, chosen);
  }
}

void QPXVantorel::TakeColliderCandidate(Bounce& b, BaseObject* collider, const Matrix& colliderMatrix,
                                        const Vector& rayDirection, const GeRayColResult& hit) {
  const PathTrace& trace = b.trace;
  const Float backtrack = b.parameters.backtrack;
  const Float d = hit.distance;
  const Matrix rc = colliderMatrix.GetTensorMatrix();

  // The hit pulled back along the ray, never behind the ray's origin.
  const Vector pulledBack = hit.hitpos - rayDirection * std::min(backtrack, d);
  const Vector candidate =
      (~trace.startRotation) * (rc * pulledBack + colliderMatrix.off - trace.startPosition);

  Bool inReach = false;
  Bool inAir = false;
  if (b.inputs.lengthMode == 0) {
    inReach = b.reach >= d - backtrack;
    // A hit beyond the length left: taken only while no hit within reach has been taken in this bounce.
    inAir = !inReach && b.bestAirDistance > d && b.reach == trace.remainingLength;
  } else if (b.inputs.lengthMode == 1) {
    inReach = trace.remainingCount >= 0 && b.reach >= d;
  }
  if (!inReach && !inAir) return;

  b.hitCollider = collider;
  b.candidatePoint = candidate;
  if (inReach) {
    b.hitPoint = rc * hit.hitpos + colliderMatrix.off;
    b.reach = d > backtrack ? d - backtrack : d;
    b.candidateInReach = true;
    b.newPoint = candidate;
  } else {
    // The path runs towards the far hit for the whole length left.
    b.bestAirDistance = d;
    b.candidateInReach = false;
    b.newPoint = lastCandidatePoint + (candidate - lastCandidatePoint).GetNormalized() * trace.remainingLength;
  }
  const Vector normal = hit.backface ? -hit.s_normal : hit.s_normal;
  b.colliderNormal = normal.GetNormalized();
  b.surfaceNormal = rc.TransformVector(b.colliderNormal);
  b.colliderRotation = rc;
}

Bool QPXVantorel::IsMoveAccepted(const Bounce& b) const {
  const Float gD = b.moveLength;
  const Float threshold = b.inputs.backtrackThreshold;
  const Float remaining = b.trace.remainingLength;
  return gD >= threshold || (b.inputs.lengthMode == 0 && threshold > remaining) || nudged ||
         (!b.candidateInReach && remaining - gD <= 0.0);
}

QPXVantorel::MoveOutcome QPXVantorel::AcceptMove(Bounce& b) {
  PathTrace& trace = b.trace;
  const BounceInputs& inputs = b.inputs;
  const Float stepLength = (b.newPoint - lastCandidatePoint).GetLength();
  // Without memory for another point the path ends with the points it has: cut short.
  if (!trace.path.Append(b.newPoint)) {
    buildCutShort = true;
    return MoveOutcome::Stop;
  }
  trace.lastAppendedPoint = b.newPoint;
  lastCandidatePoint = b.newPoint;
  lastCandidatePointWorld = inputs.currentMatrix * b.newPoint;
  // A move accepted only because the budget is nearly spent still counts as short.
  shortMoveCount = (b.moveLength >= inputs.backtrackThreshold || nudged) ? 0 : shortMoveCount + 1;
  nudged = false;

  const Bool onTerminator = Contains(b.colliders.terminatorClones, b.hitCollider);
  if (inputs.lengthMode == 0) {
    trace.remainingLength -= stepLength;
    if (onTerminator) {
      trace.remainingLength = 0.0;
      if (inputs.backStep && trace.path.GetCount() > 0) trace.path.Erase(trace.path.GetCount() - 1);
      return MoveOutcome::Terminated;
    }
  } else if (inputs.lengthMode == 1) {
    trace.remainingCount -= 1;
    if (trace.remainingCount < 0) return MoveOutcome::Stop;
    if (onTerminator) {
      trace.remainingCount = -1;
      if (inputs.backStep && trace.path.GetCount() > 0) trace.path.Erase(trace.path.GetCount() - 1);
      return MoveOutcome::Terminated;
    }
  }
  trace.rayOrigin = b.candidatePoint;
  return MoveOutcome::Turn;
}

QPXVantorel::MoveOutcome QPXVantorel::RejectMove(Bounce& b) {
  PathTrace& trace = b.trace;
  shortMoveCount += 1;
  // A first move that keeps failing still spends the count, so that a stuck emitter ends.
  if (b.inputs.lengthMode == 1 && trace.path.GetCount() == 1) trace.remainingCount -= 1;
  if (shortMoveCount >= b.inputs.bounceThresholdCount) {
    shortMoveCount = 0;
    return MoveOutcome::Stop;
  }
  trace.rayOrigin = b.candidatePoint;
  if (b.inputs.lengthMode == 0 && Contains(b.colliders.terminatorClones, b.hitCollider)) trace.remainingLength = 0.0;
  return MoveOutcome::Turn;
}
