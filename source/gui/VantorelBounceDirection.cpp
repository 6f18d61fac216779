// The bounce step of the path tracer, second half: the direction in which the path leaves the surface. It
// mirrors, aligns to the normal or along the surface, deviates at random or tilts about the normal, frees stuck
// paths, keeps the history of surface normals and pushes towards the direction link.
#include <algorithm>
#include <cmath>
#include <limits>

#include "VantorelBounce.h"
#include "VantorelParams.h"
#include "VantorelProbe.h"
#include "lib_geom.h"

namespace {

constexpr Float kDegToRad = 0.017453292519943295;

// Angle in radians between the reversed previous normal and the current one.
Float IncidenceAngle(const Vector& referenceNormal, const Vector& surfaceNormal) {
  return AngleAtVertexDeg(Vector(), -referenceNormal, surfaceNormal) * kDegToRad;
}

// Angle in radians between two directions; a right angle when either is zero.
Float AngleBetween(const Vector& a, const Vector& b) {
  const Float lengths = a.GetSquaredLength() * b.GetSquaredLength();
  const Float c = lengths == 0.0 ? 0.0 : Dot(a, b) / std::sqrt(lengths);
  if (c >= 1.0) return 0.0;
  if (c <= -1.0) return PI;
  return std::acos(c);
}

// v without its component along the unit normal n.
Vector WithoutNormalPart(const Vector& v, const Vector& n) { return v - n * Dot(v, n); }

// Moves p towards target by at most one unit.
void MoveTowards(Vector& p, const Vector& target) {
  p += (target - p).GetNormalized() * std::min(1.0, (p - target).GetLength());
}

// Pushes direction along force f*F, or along the surface when the push would enter it.
Vector PushAlongAxis(const Vector& direction, const Vector& F, const Vector& n, Float f) {
  const Vector pushed = (direction + F * f).GetNormalized();
  if (Dot(pushed, n) >= 0.0) return pushed;
  const Vector along = (F - n * Dot(F.GetNormalized(), n)).GetNormalized();
  return (direction + along * f).GetNormalized();
}

// Pushes direction towards the plane across F, never through it and never into the surface.
Vector PushTowardsPlane(const Vector& direction, const Vector& F, const Vector& n, Float f) {
  const Float k = Dot(F, direction);
  if (k > -0.01 && k < 0.01) return direction;  // already in the band around the plane
  const Vector towards = k > -0.00001 ? -F : F;
  Vector c = (direction + towards * f).GetNormalized();
  const Float k2 = Dot(c, F);
  if ((k < -0.00001 && k2 > -0.0001) || (k > -0.00001 && k2 < -0.0001)) {
    // The push crossed the plane: push within it instead.
    const Vector t = towards.GetNormalized();
    c = (direction + (c - t * Dot(c, t)).GetNormalized() * f).GetNormalized();
  }
  const Vector along = (c - n * Dot(c, n)).GetNormalized();
  const Vector choices[3] = {c, (direction + along * f).GetNormalized(), (direction - along * f).GetNormalized()};
  for (const Vector& choice : choices) {
    if (Dot(choice, n) >= 0.0) return choice;
  }
  return direction;
}

}  // namespace

void QPXVantorel::TurnDirection(Bounce& b) {
  ReflectAtSurface(b);
  AlignDirection(b);
  ChooseDeviation(b);
  PullBackWhenStuck(b);
  NudgeWhenStuck(b);
  ShiftReferenceNormals(b);
  RotateDirection(b);
  ApplyDirectionForce(b);
  b.trace.travelDirection.Normalize();
}

void QPXVantorel::ReflectAtSurface(Bounce& b) {
  b.reflectedDirection = ReflectRay(b.trace.travelDirection, b.surfaceNormal);
  b.trace.travelDirection = b.reflectedDirection;
  b.reflectedInCollider = (~b.colliderRotation).TransformVector(b.reflectedDirection);
  b.incidenceAngle = IncidenceAngle(referenceNormal, b.surfaceNormal);
}

void QPXVantorel::AlignDirection(Bounce& b) {
  const Float o = b.parameters.alignment;
  Vector& direction = b.trace.travelDirection;
  if (o != 0.0) {
    const Vector target = b.parameters.align == 1 ? b.surfaceNormal : SurfaceDirection(b);
    direction = (b.reflectedDirection * (1.0 - o) + target * o).GetNormalized();
  }
  direction.Normalize();
  previousHitPoint = b.hitPoint;
}

Vector QPXVantorel::SurfaceDirection(Bounce& b) {
  const PathTrace& trace = b.trace;
  const Path& P = trace.path;
  const Int count = P.GetCount();
  const Matrix& currentMatrix = b.inputs.currentMatrix;
  const Vector& n = b.surfaceNormal;
  auto onCurrentPlane = [&](const Vector& x) { return x - n * Dot(x - b.hitPoint, n); };
  auto onPreviousPlane = [&](const Vector& x) { return x - referenceNormal * Dot(x - previousHitPoint, referenceNormal); };

  // Reference points: after a good move the last segment (Q to X), after short moves the last candidate and
  // the hit.
  Vector Q, X;
  if (shortMoveCount == 0) {
    Q = count > 0 ? currentMatrix * P[std::max<Int>(count - 2, 0)] : lastCandidatePointWorld;
    X = lastCandidatePointWorld;
  } else {
    Q = lastCandidatePointWorld;
    X = b.hitPoint;
  }
  const Vector Qc = onCurrentPlane(Q);

  // Corner restart: the first hit lies right below the emitter, so the previous plane says nothing; a random
  // previous normal stands in for it.
  if ((b.hitPoint - Qc).GetLength() < 0.1 && count == 2) {
    const Float z = 2.0 * RandomNext01(b.seeds.seedC) - 1.0;
    const Float y = 2.0 * RandomNext01(b.seeds.seedC) - 1.0;
    const Float x = 2.0 * RandomNext01(b.seeds.seedC) - 1.0;
    referenceNormal = trace.startRotation.TransformVector(Vector(x, y, z).GetNormalized());
    b.incidenceAngle = IncidenceAngle(referenceNormal, n);
  }

  const Vector m2 = onPreviousPlane(X) - onPreviousPlane(Q);
  if (m2.GetLength() >= 0.001) return ProbeSurfaceDirection(b, X, Q, m2);

  // Head-on: the move ran along the previous normal, so the direction comes from points on the current plane.
  const Vector Xc = onCurrentPlane(X);
  const Vector u = (b.hitPoint - Qc).GetNormalized();
  if (u.GetLength() >= 0.01) return u;
  if (count > 2) return (Xc - onCurrentPlane(currentMatrix * P[count - 3])).GetNormalized();
  for (int draw = 0; draw < 3; ++draw) RandomNext01(b.seeds.seedC);  // drawn and not used
  return (Xc - onCurrentPlane(Q - b.inputs.upVector * 2.0)).GetNormalized();
}

Vector QPXVantorel::ProbeSurfaceDirection(Bounce& b, const Vector& X, const Vector& Q, const Vector& m2) {
  const Vector& n = b.surfaceNormal;
  const Vector mHat = m2.GetNormalized();

  // Two candidates: the move direction turned about the line where the previous and the current plane meet,
  // one way and the other (parallel planes leave the line zero and both unturned).
  Vector D, linePoint;
  PlanePlaneIntersection(previousHitPoint, referenceNormal, b.hitPoint, n.GetNormalized(), linePoint, D, 0.0001);
  const Float turn = PI - b.incidenceAngle;
  const Vector v1 = RotAxisToMatrix(D, -turn).TransformVector(mHat).GetNormalized();
  const Vector v2 = RotAxisToMatrix(D, PI - turn).TransformVector(mHat).GetNormalized();
  const Vector v1p = WithoutNormalPart(v1, n);
  const Vector v2p = WithoutNormalPart(v2, n);
  const Vector mp = WithoutNormalPart(mHat, n);
  const Bool v2Closer = (mp - v1p).GetLength() > (mp - v2p).GetLength() + 0.001;
  const Vector first = v2Closer ? v2p : v1p;
  const Vector second = v2Closer ? v1p : v2p;

  // The candidate with more free space in front of it wins; a probe that meets nothing has all the space
  // there is.
  const Vector O = X + (Q - X).GetNormalized() * std::min(1.0, (X - Q).GetLength());
  auto freeDistance = [&](const Vector& direction) {
    Vector hit;
    ColliderSet& colliders = b.colliders;
    if (!NearestColliderHit(O, direction, colliders.colliderObjects, colliders.rayColliders,
                            colliders.selectionColliders, colliders.selectedPolygons, hit))
      return std::numeric_limits<Float>::infinity();
    return (hit - O).GetLength();
  };
  const Float d1 = freeDistance(first);
  if (d1 > 1.5 * b.parameters.backtrack) return first;
  const Float d2 = freeDistance(second);
  return d2 > d1 ? second : first;
}

void QPXVantorel::ChooseDeviation(Bounce& b) {
  const TraceParameters& parameters = b.parameters;
  b.deviationRotation = Matrix();
  Float u = parameters.randomAngle;

  if (u != 0.0 && parameters.angleMode == 1 && shortMoveCount < 5) {
    // Random deviation: up to six attempts, each half as wide as the one before, until the deviated direction
    // no longer points into the surface. All draws are taken before the first attempt.
    const Float r1 = RandomNext01(b.seeds.seedA);
    const Float r2 = RandomNext01(b.seeds.seedA);
    const Float r3 = RandomNext01(b.seeds.seedA);
    Vector hpb((2.0 * r1 - 1.0) * u, (2.0 * r2 - 1.0) * u, (2.0 * r3 - 1.0) * u);
    for (int attempt = 0; attempt < 6; ++attempt) {
      if (attempt > 0) {
        u *= 0.5;
        hpb = Vector((2.0 * hpb.x - 1.0) * u, (2.0 * hpb.y - 1.0) * u, (2.0 * hpb.z - 1.0) * u);
      }
      const Matrix R = HPBToMatrix(hpb, 6);
      const Vector t = R.TransformVector(b.reflectedInCollider).GetNormalized();
      if (Dot(t, b.colliderNormal) >= -0.0001) {
        b.deviationRotation = R;
        return;
      }
    }
    return;
  }

  // Tilt about the normal, while the path is short enough and the surface differs from the one before last.
  const BaseContainer& bc = b.bc;
  if (u == 0.0 && bc.GetFloat(vantorel::Tilt) == 0.0) return;
  if (bc.GetInt32(vantorel::AngleMode) != 0) return;
  if (b.trace.path.GetCount() > bc.GetInt32(vantorel::StopRandomnessAtPoint)) return;
  if (AngleBetween(b.surfaceNormal, olderReferenceNormal) * 100.0 <= 0.1) return;

  Vector& direction = b.trace.travelDirection;
  if (parameters.align == 0 && shortMoveCount > 2) {
    // Stuck along a surface: slide within it instead of tilting.
    direction = WithoutNormalPart(direction, b.surfaceNormal);
    return;
  }
  Float jitter = 0.0;
  if (bc.GetFloat(vantorel::RandomAngle) != 0.0) jitter = (2.0 * RandomNext01(b.seeds.seedB) - 1.0) * u;
  Float a = parameters.tilt + jitter;
  if (parameters.relativeToSurface) {
    // Full tilt at a grazing incidence of a right angle, none head-on or straight back.
    Float x = std::fabs(b.incidenceAngle);
    if (x > PI) x = std::fabs(PI2 - x);
    a *= 1.0 - std::fabs(x - PI05) / PI05;
  }
  b.deviationRotation = RotAxisToMatrix(b.surfaceNormal, a);
}

void QPXVantorel::PullBackWhenStuck(Bounce& b) {
  PathTrace& trace = b.trace;
  const Int count = trace.path.GetCount();
  if (shortMoveCount <= 6 || count < 2) return;
  const Vector T = trace.path[count - 2];
  MoveTowards(trace.lastAppendedPoint, T);
  MoveTowards(trace.rayOrigin, T);
}

void QPXVantorel::NudgeWhenStuck(Bounce& b) {
  const TraceParameters& parameters = b.parameters;
  Vector& direction = b.trace.travelDirection;
  const Bool alongSurface = parameters.align == 0 && parameters.alignment > 0.95;
  nudged = false;
  if (shortMoveCount >= 4 && alongSurface) {
    // Bend towards the bisector of the last two normals when they differ enough.
    if (AngleAtVertexDeg(Vector(), referenceNormal, b.surfaceNormal) > 5.0) {
      const Vector mid = ((b.surfaceNormal + referenceNormal) * 0.5).GetNormalized();
      direction = parameters.percentToAdd > 1.0 ? mid : direction + mid * parameters.percentToAdd;
      nudged = true;
    }
  } else if (shortMoveCount == 4 && !alongSurface && b.trace.path.GetCount() > 2) {
    direction = (b.surfaceNormal + referenceNormal).GetNormalized();
    nudged = true;
  }
}

void QPXVantorel::ShiftReferenceNormals(Bounce& b) {
  // The very first bounce of this object's life keeps olderReferenceNormal as it is.
  if (firstBounceLatch >= 1) {
    olderReferenceNormal = referenceNormal;
  } else {
    firstBounceLatch += 1;
  }
  referenceNormal = b.surfaceNormal;
}

void QPXVantorel::RotateDirection(Bounce& b) {
  Vector& direction = b.trace.travelDirection;
  direction.Normalize();
  if (b.parameters.angleMode == 1) {
    // The random deviation acts in the frame of the collider that was hit.
    const Matrix& rc = b.colliderRotation;
    direction = rc.TransformVector(b.deviationRotation.TransformVector((~rc).TransformVector(direction)));
  } else {
    direction = b.deviationRotation.TransformVector(direction);
  }
  direction.Normalize();
}

void QPXVantorel::ApplyDirectionForce(Bounce& b) {
  const Vector F = b.inputs.forceAxis;
  if (F.IsZero() || shortMoveCount != 0) return;
  Vector& direction = b.trace.travelDirection;
  const Vector& n = b.surfaceNormal;
  const Float f = b.parameters.force;
  switch (b.parameters.forceDir) {
    case 0:  // along the link's Z axis
      direction = PushAlongAxis(direction, F, n, f);
      break;
    case 1:  // along the link's Z axis, whichever way the path already heads
      direction = PushAlongAxis(direction, Dot(direction, F) < -0.00001 ? -F : F, n, f);
      break;
    case 2:  // towards the link's XZ plane
      direction = PushTowardsPlane(direction, F, n, f);
      break;
    default:
      break;
  }
}
