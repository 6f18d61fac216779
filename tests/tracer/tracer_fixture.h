// Fixtures of the tracer tests: hand-built collider sets (rooms, planes, walls), a generator with its parameter
// container, and an independent reference of mirror paths inside an axis-aligned box.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "VantorelBuildStages.h"
#include "VantorelParams.h"
#include "c4d.h"

namespace tracer_test {

using Emitter = QPXVantorel::PathEmitter;

// Appends one square quad to poly, centred at center, 2*half wide, whose face normal points along normal.
inline void AddQuad(PolygonObject* poly, const Vector& center, const Vector& normal, Float half) {
  const Vector n = normal.GetNormalized();
  const Vector helper = std::fabs(n.x) < 0.9 ? Vector(1, 0, 0) : Vector(0, 1, 0);
  const Vector e1 = Cross(helper, n).GetNormalized() * half;
  const Vector e2 = Cross(e1, n).GetNormalized() * half;  // e2 x e1 points along n
  auto& pts = poly->Points();
  const Int32 base = static_cast<Int32>(pts.size());
  pts.push_back(center - e1 - e2);
  pts.push_back(center - e1 + e2);
  pts.push_back(center + e1 + e2);
  pts.push_back(center + e1 - e2);
  poly->Polygons().push_back(CPolygon(base, base + 1, base + 2, base + 3));
}

// A closed cube room [-half, half]^3 whose six walls face inwards, in the order -x, +x, -y, +y, -z, +z.
inline PolygonObject* MakeBoxRoom(Float half) {
  PolygonObject* room = PolygonObject::Alloc(0, 0);
  for (int axis = 0; axis < 3; ++axis) {
    Vector e;
    (axis == 0 ? e.x : axis == 1 ? e.y : e.z) = 1.0;
    AddQuad(room, e * -half, e, half);
    AddQuad(room, e * half, -e, half);
  }
  return room;
}

// A large square plane through center facing along normal.
inline PolygonObject* MakePlane(const Vector& center, const Vector& normal, Float half = 1000.0) {
  PolygonObject* plane = PolygonObject::Alloc(0, 0);
  AddQuad(plane, center, normal, half);
  return plane;
}

// A collider set built by hand. The set owns its ray colliders and the terminators; the other objects are
// owned here.
struct Colliders {
  ColliderSet set;
  std::vector<BaseObject*> owned;

  Colliders() = default;
  Colliders(const Colliders&) = delete;
  Colliders& operator=(const Colliders&) = delete;
  ~Colliders() {
    for (BaseObject*& op : owned) BaseObject::Free(op);
  }

  // Adds an object that rays can hit, placed at mg; a terminator goes into the terminator list too, a
  // restricted collider only counts the polygons marked in selectedPolygons.
  PolygonObject* Add(PolygonObject* op, const Matrix& mg = Matrix(), bool terminator = false, bool restricted = false) {
    op->SetMg(mg);
    if (!terminator) owned.push_back(op);
    if (restricted) set.selectionColliders.Append(static_cast<Int32>(set.colliderObjects.GetCount()));
    set.colliderObjects.Append(op);
    GeRayCollider* rc = GeRayCollider::Alloc();
    rc->Init(op, false);
    set.rayColliders.Append(rc);
    if (terminator) set.terminatorClones.Append(op);
    return op;
  }
};

// The generator's trace parameters as a new object has them, but with no random angle and no bevel.
inline BaseContainer TraceContainer() {
  using namespace vantorel;
  BaseContainer bc;
  bc.SetInt32(LengthMode, 0);
  bc.SetFloat(Backtrack, 0.1);
  bc.SetInt32(PointCap, 50000);
  bc.SetInt32(BounceThresholdCount, 10);
  bc.SetBool(BackStep, false);
  bc.SetFloat(BevelRadius, 0.0);
  bc.SetFloat(BevelThreshold, 0.0);
  bc.SetInt32(StopRandomnessAtPoint, 1000000000);
  bc.SetInt32(AngleMode, 1);
  bc.SetFloat(RandomAngle, 0.0);
  bc.SetFloat(Tilt, 0.0);
  bc.SetBool(RelativeToSurface, false);
  bc.SetInt32(Align, 0);
  bc.SetFloat(Alignment, 0.0);
  bc.SetFloat(PercentToAdd, 0.95);
  bc.SetFloat(Force, 1.0);
  bc.SetInt32(ForceDir, 0);
  bc.SetInt32(SeeNormals, 0);
  bc.SetInt32(Seed, 12345);
  bc.SetInt32(TraceOnlyEmitter, -1);
  bc.SetBool(SuppressTracing, false);
  return bc;
}

// An emitter at position sending its path along axis (identity rotation, Y up).
inline Emitter MakeEmitter(const Vector& position, const Vector& axis, Float length, Int32 count = 0) {
  Emitter e;
  e.endLength = length;
  e.endCount = count;
  e.emitterPosition = position;
  e.emissionAxis = axis;
  e.startOffset = 0.0;
  e.startOffsetCount = 0;
  e.upVector = Vector(0, 1, 0);
  return e;
}

// A generator object with its container and a collider set, tracing paths with the settings in bc.
struct Tracer {
  QPXVantorel vantorel;
  BaseObject* op = BaseObject::Alloc(Onull);
  BaseContainer bc = TraceContainer();
  Colliders colliders;
  EmitterSeeds seeds{1, 2, 3};
  Vector forceAxis;

  Tracer() = default;
  Tracer(const Tracer&) = delete;
  Tracer& operator=(const Tracer&) = delete;
  ~Tracer() { BaseObject::Free(op); }

  Path Trace(const Emitter& emitter) {
    Path out;
    vantorel.TracePath(op, bc, emitter, colliders.set, forceAxis, ReadTraceParameters(bc), seeds, out);
    return out;
  }
};

inline std::vector<Vector> Points(const Path& path) { return std::vector<Vector>(path.begin(), path.end()); }

// Rotation of v about axis by w in the host's sense: v cos w + (v x a) sin w + a (a.v)(1 - cos w).
inline Vector Rotated(const Vector& axis, Float w, const Vector& v) {
  const Vector a = axis.GetNormalized();
  return v * std::cos(w) + Cross(v, a) * std::sin(w) + a * (Dot(a, v) * (1.0 - std::cos(w)));
}

// Turns the mirrored direction at a bounce (counted from 1) on a wall with the given inward normal.
using TurnAtBounce = std::function<Vector(int bounce, const Vector& mirrored, const Vector& normal)>;

// Mirror path inside the box [lo, hi] (world space): each hit is pulled back by backtrack along its ray and the
// direction flips its component across the wall (then passes through turn, when given). lengthMode 0 spends
// length, ending with a straight run of what is left; lengthMode 1 takes count hits. Every move must be longer
// than backtrack.
inline std::vector<Vector> MirrorPathInBox(const Vector& lo, const Vector& hi, const Vector& start, const Vector& axis,
                                           Float backtrack, int lengthMode, Float length, int count,
                                           const TurnAtBounce& turn = nullptr) {
  std::vector<Vector> points{start};
  Vector p = start;
  Vector d = axis.GetNormalized();
  Float remaining = length;
  int bounce = 0;
  for (;;) {
    if (lengthMode == 0 && remaining <= 0.001) break;
    if (lengthMode == 1 && count <= 0) break;
    const Float ps[3] = {p.x, p.y, p.z}, ds[3] = {d.x, d.y, d.z}, los[3] = {lo.x, lo.y, lo.z},
                his[3] = {hi.x, hi.y, hi.z};
    Float t = std::numeric_limits<Float>::infinity();
    int wall = -1;
    for (int k = 0; k < 3; ++k) {
      if (ds[k] == 0.0) continue;
      const Float tk = ((ds[k] > 0 ? his[k] : los[k]) - ps[k]) / ds[k];
      if (tk < t) {
        t = tk;
        wall = k;
      }
    }
    if (lengthMode == 0 && remaining < t - backtrack) {
      points.push_back(p + d * remaining);
      break;
    }
    // The reference knows nothing of short moves; a fixture path must not make one.
    if (t - backtrack < backtrack) ADD_FAILURE() << "the reference path makes a short move at bounce " << bounce + 1;
    const Vector q = p + d * (t - std::min(backtrack, t));
    points.push_back(q);
    remaining -= (q - p).GetLength();
    --count;
    Float& across = wall == 0 ? d.x : wall == 1 ? d.y : d.z;
    Vector normal;
    (wall == 0 ? normal.x : wall == 1 ? normal.y : normal.z) = across > 0 ? -1.0 : 1.0;
    across *= -1.0;
    ++bounce;
    if (turn) d = turn(bounce, d, normal);
    p = q;
  }
  return points;
}

inline std::vector<Vector> Transformed(const Matrix& m, const std::vector<Vector>& points) {
  std::vector<Vector> out;
  for (const Vector& p : points) out.push_back(m * p);
  return out;
}

inline void ExpectNear(const Vector& actual, const Vector& expected, Float tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectPath(const Path& actual, const std::vector<Vector>& expected, Float tolerance = 1e-9) {
  ASSERT_EQ(actual.GetCount(), static_cast<Int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "point " << i);
    ExpectNear(actual[static_cast<Int>(i)], expected[i], tolerance);
  }
}

}  // namespace tracer_test
