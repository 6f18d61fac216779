// The forms a spline takes for other code: the real spline behind a spline generator and the line form, the
// straight pieces that stand for its curve (SplineObject::GetLineObject, BaseObject::GetRealSpline).
#pragma once

#include <vector>

#include "c4d_pointobject.h"

// The number of straight pieces per span of a curved spline at the level of detail lod (at least 1); a linear
// spline always has 1.
SDK_EXPORT Int32 LineFormPiecesPerSpan(Int32 splineType, Float lod);

// The points of the line form of one segment: its control points pts (closed: the last span returns to the first
// point), subdivided by a Catmull-Rom curve through them into the given number of pieces per span. A closed
// segment does not repeat its first point at the end.
SDK_EXPORT std::vector<Vector> LineFormOfSegment(const std::vector<Vector>& pts, Bool closed, Int32 piecesPerSpan);
