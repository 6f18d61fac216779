/*
 * Turns spline objects into line objects. The interpolation type and level of detail set how many
 * pieces each span gets, and each segment is sampled as a Catmull-Rom curve through its points.
 * The results are packed into a new LineObject that carries the spline's name, data and local
 * matrix.
 */
#include "c4d_splineforms.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

SplineObject* BaseObject::GetRealSpline() {
  // Non-spline objects get null, and so does a cache that is not a SplineObject.
  if (!(GetInfo() & OBJECT_ISSPLINE)) return nullptr;
  return dynamic_cast<SplineObject*>(GetCache());
}

Int32 LineFormPiecesPerSpan(Int32 splineType, Float lod) {
  if (splineType == SPLINETYPE_LINEAR) return 1;
  // Also catches a NaN lod.
  if (!(lod > 0.0)) return 1;
  // Eight pieces per unit of lod, rounded and kept within 1..64; lod 0.3 gives lround(2.4)=2.
  return static_cast<Int32>(std::clamp(std::lround(8.0 * lod), 1L, 64L));
}

std::vector<Vector> LineFormOfSegment(const std::vector<Vector>& pts, Bool closed, Int32 piecesPerSpan) {
  const Int32 n = static_cast<Int32>(pts.size());
  // With one piece per span or fewer than two points, the points come back unchanged.
  if (piecesPerSpan <= 1 || n < 2) return pts;
  auto at = [&](Int32 i) {
    // Closed segments wrap indices, so the last span runs back to the first point; open ones
    // repeat the end points as outer neighbours.
    if (closed) return pts[static_cast<size_t>(((i % n) + n) % n)];
    return pts[static_cast<size_t>(std::clamp(i, 0, n - 1))];
  };
  std::vector<Vector> out;
  const Int32 spans = closed ? n : n - 1;
  for (Int32 s = 0; s < spans; ++s) {
    const Vector p0 = at(s - 1), p1 = at(s), p2 = at(s + 1), p3 = at(s + 2);
    for (Int32 k = 0; k < piecesPerSpan; ++k) {
      // t runs from 0 up to but not including 1, so each span's end is the next span's start.
      const Float t = static_cast<Float>(k) / piecesPerSpan, t2 = t * t, t3 = t2 * t;
      // Uniform Catmull-Rom; at t=0 it yields p1 exactly.
      out.push_back(0.5 * ((2.0 * p1) + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t2 +
                           (3.0 * p1 - p0 - 3.0 * p2 + p3) * t3));
    }
  }
  // Open segments add the last point, which no span's t reaches.
  if (!closed) out.push_back(pts.back());
  return out;
}

LineObject* SplineObject::GetLineObject(BaseDocument*, Float lod, BaseThread*) const {
  try {
    const Int32 pieces = LineFormPiecesPerSpan(GetInterpolationType(), lod);
    std::vector<Segment> segs(segments_.begin(), segments_.end());
    // No segment table means one segment over all points.
    if (segs.empty()) segs.push_back(Segment{GetPointCount(), IsClosed()});
    std::vector<Vector> points;
    std::vector<Segment> lineSegs;
    Int32 start = 0;
    for (const Segment& seg : segs) {
      // Counts are cut to the points left, so a table claiming too many points cannot read past
      // the end.
      const Int32 cnt = std::clamp(seg.cnt, 0, GetPointCount() - start);
      std::vector<Vector> pts(points_.begin() + start, points_.begin() + start + cnt);
      start += cnt;
      std::vector<Vector> line = LineFormOfSegment(pts, seg.closed, pieces);
      lineSegs.push_back(Segment{static_cast<Int32>(line.size()), seg.closed});
      points.insert(points.end(), line.begin(), line.end());
    }
    std::unique_ptr<LineObject> lo(LineObject::Alloc(0, 0));
    if (!lo) return nullptr;
    lo->SetName(GetName());
    lo->SetData(GetData());
    lo->SetMl(GetMl());
    lo->Points() = std::move(points);
    lo->Segments() = std::move(lineSegs);
    // The caller owns the result; bad_alloc anywhere above yields null instead.
    return lo.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
