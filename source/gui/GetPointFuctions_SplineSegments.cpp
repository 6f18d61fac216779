// Control points and tangents of a spline, per segment.
#include "GetPointFuctions_SplineSegments.h"

#include <algorithm>
#include <new>
#include <utility>

#include "GetPointFuctions.h"

namespace {

template <typename T>
void AppendArray(BaseArray<BaseArray<T>>& list, BaseArray<T>&& array) {
  list.Append(std::move(array));
}

}  // namespace

SplineSegments ExtractSplineSegments(BaseObject* op, Matrix& frameMatrix, Bool localSpace) {
  SplineSegments result;
  if (!op) return result;
  const BaseContainer* bc = op->GetDataInstance();
  result.closed = bc->GetBool(SOURCESETTINGS_SPLINE_CLOSED) || bc->GetBool(SPLINEOBJECT_CLOSED);

  Matrix objectMatrix = op->GetMg();
  // With localSpace both matrices become the identity, so toFrame and turn change nothing; the
  // caller's frameMatrix is overwritten too, since it is taken by reference.
  if (localSpace) {
    frameMatrix = Matrix();
    objectMatrix = Matrix();
  }
  const Matrix toFrame = ~frameMatrix * objectMatrix;
  // Tangents turn with the frames but do not move.
  const Matrix turn = ~frameMatrix.GetTensorMatrix() * objectMatrix.GetTensorMatrix();

  const auto* points = static_cast<const Vector*>(op->GetTagDataR(Tpoint));
  // A missing table counts as zero entries, so take reads no point from it.
  const Int32 pointCount = points ? op->GetTagDataCount(Tpoint) : 0;
  const auto* tangents = static_cast<const Tangent*>(op->GetTagDataR(Ttangent));
  const Int32 tangentCount = tangents ? op->GetTagDataCount(Ttangent) : 0;
  const auto* segments = static_cast<const Segment*>(op->GetTagDataR(Tsegment));
  const Int32 segmentCount = segments ? op->GetTagDataCount(Tsegment) : 0;

  // One segment of count points from first on.
  auto take = [&](Int32 first, Int32 count) {
    PointArray segmentPoints;
    BaseArray<Tangent> segmentTangents;
    for (Int32 i = first; i < first + count; ++i) {
      segmentPoints.Append(toFrame * points[i]);
      // Only indices below tangentCount get a tangent, which is why a segment's tangent array can
      // be shorter than its point array.
      if (i < tangentCount)
        segmentTangents.Append(Tangent{turn * tangents[i].vl, turn * tangents[i].vr});
    }
    AppendPointArray(result.segmentPoints, std::move(segmentPoints));
    AppendArray(result.segmentTangents, std::move(segmentTangents));
  };

  // Without segment data, every point goes into one segment.
  if (segmentCount <= 0) {
    take(0, pointCount);
    return result;
  }
  Int32 next = 0;
  for (Int32 s = 0; s < segmentCount; ++s) {
    // Counts that reach past the points are cut at the last point.
    const Int32 count = std::min(std::max(segments[s].cnt, 0), pointCount - next);
    // Segments follow each other in point order. Example: counts 3 and 4 over 5 points give points
    // 0 to 2, then min(4, 5 - 3) = 2 points, 3 and 4. A negative count still appends an empty
    // segment.
    take(next, count);
    next += count;
  }
  return result;
}
