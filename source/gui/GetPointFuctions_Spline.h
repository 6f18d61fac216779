// Points of one spline or line object, in the space of a frame object: one point array per segment or one for the
// whole object.
#pragma once

#include "GetPointFuctions_Points.h"

// Appends the points of a line or spline object to out. Each point p of the object's point table becomes
// ~frameMatrix * objectMatrix * p. elementMode 3 appends only the object's global position (from its own matrix);
// 2 reads the object's final form (its deform cache, else its cache's deform cache or its cache) instead of the
// object; any other mode its own points. separateArrays gives one array per segment; an object without segment
// data always gives one array.
void GetLineElementPositions(BaseObject* op, PointArrayList& out, Matrix frameMatrix, Matrix objectMatrix,
                             Bool separateArrays, Int32 elementMode);

// Appends the points of a spline object to out, in the space of frameMatrix. A spline whose cache carries a
// deformed form is sampled along that form, as many samples as the spline has points, split by the spline's own
// segments; any other spline is read as GetLineElementPositions reads it, with its own global matrix. A null
// object appends nothing.
void GetSplineElementPositions(BaseObject* op, PointArrayList& out, Bool separateArrays, Matrix frameMatrix,
                               Int32 elementMode);
