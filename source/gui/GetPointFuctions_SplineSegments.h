// The control points and tangents of a spline, segment by segment, in the space of a frame object.
#pragma once

#include "GetPointFuctions_Points.h"

// The segments of one spline: its points and their tangents per segment, and whether it is closed. A segment's
// tangent array may be shorter than its point array when the spline has fewer tangents than points.
struct SplineSegments {
  PointArrayList segmentPoints;
  BaseArray<BaseArray<Tangent>> segmentTangents;
  Bool closed = false;
};

// Reads the spline's own control data (no caches). closed is the spline's Bool 5006 (written by the collector into
// the splines it copies) or else its closed setting. Points come out as ~frameMatrix * Mg * p and tangents turned
// the same way without the offsets; with localSpace the spline's own coordinates come out and frameMatrix is set
// to the identity. Without segment data all points form one segment.
SplineSegments ExtractSplineSegments(BaseObject* op, Matrix& frameMatrix, Bool localSpace);
