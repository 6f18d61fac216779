// Geometry routines. This header holds the tracer's own three routines, which every module carries; the general
// 2D and 3D routine library lives beside them in the lib_geom_*.h headers.
#pragma once

#include "c4d.h"

// The plug-in's pseudo-random source. Advances state to (state * 1664525 + 1013905223) mod 2^32 (a negative
// seed only matters for the first step) and answers state / 2^32, in [0, 1).
Float RandomNext01(Int64& state);

// The angle at corner v between the directions to a and to b, in degrees: 0 for a full reversal, 180 for a
// straight run. Not a number when v coincides with a or b.
Float AngleAtVertexDeg(const Vector& v, const Vector& a, const Vector& b);

// The line where plane a (through pa, normal na) meets plane b (through pb, normal nb). On success point gets a
// point of the line with 0 in the dominant axis of na x nb and direction gets na x nb (not normalised). Answers
// false, leaving both untouched, when |Dx|+|Dy|+|Dz| of na x nb is below tolerance (nearly parallel planes).
Bool PlanePlaneIntersection(const Vector& pa, const Vector& na, const Vector& pb, const Vector& nb, Vector& point,
                            Vector& direction, Float tolerance);
