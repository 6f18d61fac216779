// The path loop of the tracer: the trace of every emitter of a build, and one path from its emitter through
// its bounces to its bevelled corners and cut start.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "VantorelBuildStages.h"
#include "VantorelParams.h"
#include "lib_geom.h"

namespace {

constexpr Float kRadToDeg = 57.29577951308232;
// A length budget at or below this is spent.
constexpr Float kLengthSpent = 0.001;

// |v| for a count, kept within Int32 for the most negative value.
Int32 AbsoluteCount(Int32 v) {
  return v == std::numeric_limits<Int32>::min() ? std::numeric_limits<Int32>::max() : std::abs(v);
}

Bool BudgetLeft(Int32 lengthMode, const QPXVantorel::PathTrace& trace) {
  return (lengthMode == 0 && trace.remainingLength > kLengthSpent) || (lengthMode == 1 && trace.remainingCount > 0);
}

}  // namespace

void QPXVantorel::TraceEmitters(BaseObject* op, BaseContainer& bc, const EmitterSet& emitters,
                                ColliderSet& colliders, const Vector& emissionAxis, const Vector& forceAxis,
                                PathList& paths) {
  const TraceParameters parameters = ReadTraceParameters(bc);
  if (parameters.suppressTracing) return;

  // Emitters whose entries some array lacks are not traced.
  Int n = emitters.positions.GetCount();
  for (Int count : {emitters.rotations.GetCount(), emitters.upVectors.GetCount(), emitters.endLengths.GetCount(),
                    emitters.endCounts.GetCount(), emitters.startOffsets.GetCount(),
                    emitters.startOffsetCounts.GetCount()})
    n = std::min(n, count);
  if (paths.GetCount() < n && !paths.Resize(n)) n = paths.GetCount();

  for (Int32 j = 0; j < static_cast<Int32>(n); ++j) {
    if (!EmitterIsTraced(bc.GetInt32(vantorel::TraceOnlyEmitter), j)) continue;
    EmitterSeeds seeds = SeedEmitter(bc.GetInt32(vantorel::Seed), j);
    PathEmitter emitter;
    emitter.endLength = emitters.endLengths[j];
    emitter.endCount = emitters.endCounts[j];
    emitter.emitterPosition = emitters.positions[j];
    emitter.emissionAxis = emissionAxis;
    emitter.emitterRotation = emitters.rotations[j];
    emitter.startOffset = emitters.startOffsets[j];
    emitter.startOffsetCount = emitters.startOffsetCounts[j];
    emitter.upVector = emitters.upVectors[j];
    Path path;
    TracePath(op, bc, emitter, colliders, forceAxis, parameters, seeds, path);
    paths[j] = std::move(path);
  }
}

Bool QPXVantorel::TracePath(BaseObject* op, BaseContainer& bc, PathEmitter emitter, ColliderSet& colliders,
                            const Vector& forceAxis, const TraceParameters& parameters, EmitterSeeds& seeds,
                            Path& output) {
  const Int32 lengthMode = bc.GetInt32(vantorel::LengthMode);
  const Float backtrackThreshold = bc.GetFloat(vantorel::Backtrack);
  const Int32 pointCap = bc.GetInt32(vantorel::PointCap);
  const Int32 bounceThresholdCount = bc.GetInt32(vantorel::BounceThresholdCount);
  const Bool backStep = bc.GetBool(vantorel::BackStep);
  const Float bevelRadius = bc.GetFloat(vantorel::BevelRadius);
  const Float bevelThreshold = bc.GetFloat(vantorel::BevelThreshold);

  // A fresh per-path state; firstBounceLatch belongs to the object's life, not to the path.
  shortMoveCount = 0;
  olderReferenceNormal = Vector();
  nudged = false;
  referenceNormal = Vector();
  if (!op) return true;
  PathTrace trace;

  // A negative budget traces its absolute value against the emission axis.
  if (lengthMode == 0 && emitter.endLength < 0.0) {
    emitter.endLength = std::fabs(emitter.endLength);
    emitter.startOffset = std::fabs(emitter.startOffset);
    emitter.emissionAxis = -emitter.emissionAxis;
  } else if (lengthMode == 1 && emitter.endCount < 0) {
    emitter.endCount = AbsoluteCount(emitter.endCount);
    emitter.startOffsetCount = AbsoluteCount(emitter.startOffsetCount);
    emitter.emissionAxis = -emitter.emissionAxis;
  }

  // Start geometry: points are kept in the generator's space as it stands now.
  const Matrix startMatrix = op->GetMg();
  trace.startRotation = startMatrix.GetTensorMatrix();
  trace.startPosition = startMatrix.off;
  lastCandidatePointWorld = emitter.emitterPosition;
  lastCandidatePoint = ~startMatrix * emitter.emitterPosition;
  emitter.emissionAxis = emitter.emitterRotation.TransformVector(emitter.emissionAxis);
  trace.travelDirection = emitter.emissionAxis.GetNormalized();
  if (trace.travelDirection.IsZero()) return true;
  if (!trace.path.Append(lastCandidatePoint)) {
    buildCutShort = true;
    return true;
  }
  referenceNormal = trace.travelDirection;
  previousHitPoint = emitter.emitterPosition;
  trace.lastAppendedPoint = emitter.emitterPosition;
  trace.rayOrigin = emitter.emitterPosition;

  // Entry test: the length must outrun the start offset, the count must be positive.
  if (!((lengthMode == 0 && emitter.endLength > emitter.startOffset) || (lengthMode == 1 && emitter.endCount > 0)))
    return true;
  trace.remainingLength = emitter.endLength;
  trace.remainingCount = emitter.endCount;

  while (BudgetLeft(lengthMode, trace)) {
    BounceInputs inputs;
    inputs.lengthMode = bc.GetInt32(vantorel::LengthMode);
    inputs.backtrackThreshold = backtrackThreshold;
    inputs.bounceThresholdCount = bounceThresholdCount;
    inputs.backStep = backStep;
    inputs.currentMatrix = op->GetMg();
    inputs.upVector = emitter.upVector;
    inputs.forceAxis = forceAxis;
    if (!TraceBounceStep(bc, trace, inputs, colliders, parameters, seeds)) break;
    // The cap counts the traced points; a cap below two still lets one bounce run.
    if (trace.path.GetCount() >= pointCap) break;
  }

  const Float thresholdDeg = bevelThreshold * kRadToDeg;
  Bool whole = true;
  if (bevelRadius != 0.0 && thresholdDeg != 0.0)
    trace.path = BevelCorners(trace.path, bevelRadius, thresholdDeg, &whole);
  output = CutStartOffset(trace.path, lengthMode, emitter.startOffset, emitter.startOffsetCount, &whole);
  if (!whole) buildCutShort = true;
  return true;
}

Path QPXVantorel::BevelCorners(const Path& path, Float radius, Float thresholdDeg, Bool* whole) {
  const Int count = path.GetCount();
  if (count < 3) return path;
  auto unit = [](const Vector& v) { return v.GetNormalized(); };
  Path bevelled;
  Bool ok = bevelled.Append(path[0]);
  for (Int i = 1; ok && i < count - 1; ++i) {
    // Always the corners as traced, never points already bevelled.
    const Vector& prev = path[i - 1];
    const Vector& corner = path[i];
    const Vector& next = path[i + 1];
    const Float a = AngleAtVertexDeg(corner, prev, next);  // not a number when corner meets a neighbour
    if (a <= thresholdDeg) {
      // At most half of each adjacent segment, so neighbouring bevels never pass each other.
      const Float d = std::min(0.5 * std::min((prev - corner).GetLength(), (next - corner).GetLength()), radius);
      if (d != 0.0) {
        ok = bevelled.Append(corner + unit(prev - corner) * d) && bevelled.Append(corner + unit(next - corner) * d);
        continue;
      }
    }
    ok = bevelled.Append(corner);
  }
  ok = ok && bevelled.Append(path[count - 1]);
  // Without memory for the bevelled points the path keeps its sharp corners.
  if (!ok && whole) *whole = false;
  return ok ? bevelled : path;
}

Path QPXVantorel::CutStartOffset(const Path& path, Int32 lengthMode, Float startOffset, Int32 startOffsetCount,
                                 Bool* whole) {
  const Int count = path.GetCount();
  auto tail = [&](Int first, const Vector* lead) {
    Path rest;
    Bool kept = !lead || rest.Append(*lead);
    for (Int i = first; kept && i < count; ++i) kept = rest.Append(path[i]);
    if (!kept && whole) *whole = false;
    return rest;
  };

  if (lengthMode == 0) {
    if (!(startOffset > 0.0)) return path;
    Float o = startOffset;
    for (Int i = 0; i + 1 < count; ++i) {
      const Float s = (path[i + 1] - path[i]).GetLength();
      if (o > s) {
        o -= s;
        continue;
      }
      if (o == s) return tail(i + 1, nullptr);
      const Vector q = path[i + 1] - (path[i + 1] - path[i]).GetNormalized() * (s - o);
      return tail(i + 1, &q);
    }
    return Path();  // the offset consumed the whole path
  }

  if (lengthMode == 1) {
    if (count <= 1) return Path();  // the first bounce found nothing
    if (startOffsetCount >= count) return Path();
    // A negative offset cuts nothing.
    return tail(std::max<Int>(startOffsetCount, 0), nullptr);
  }
  return path;
}
