// Points of one polygon or point object by PolygonPointMode: every point, the midpoints of the edges, the centres
// of the faces, or the object's position.
#pragma once

#include "GetPointFuctions_Points.h"

// Appends at most one point array to out, in the space of frameMatrix: every point of the object (mode 1), the
// midpoint of every edge once, edges inside an N-gon excepted (2), the centre of every face (3) or the object's
// position (4). Modes 2 and 3 need a polygon object (type Opolygon exactly); another object, one without
// polygons, or a mode without points appends nothing.
void GetPolygonObjectElementPositions(BaseObject* op, Int32 mode, const Matrix& frameMatrix, PointArrayList& out);
