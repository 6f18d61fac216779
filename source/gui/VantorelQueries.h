// Small free routines of the geometry library that sit beside the generator: a nearest-hit query against the
// host's ray colliders, a look-at matrix, a value remapper and a sum of differences. They use no state of the
// generator object.
#pragma once

#include "c4d.h"

// Nearest hit of a world-space ray over a list of colliders.
//
// Inputs:
//   origin, direction  the ray in world space (direction of any length)
//   colliderObjects    polygon objects, each hit in its own local space through its global matrix
//   rayColliders       one ray collider per object or null; a missing one is created and stored here (the
//                      caller frees them); the list is lengthened with nulls when it is shorter than the objects
//   selectionIndex     the one collider whose hits count only on selected polygons; any value that is no valid
//                      index restricts none
//   selectedPolygons   one byte per polygon of that collider, 1 = selected (polygons beyond the list count as
//                      unselected)
// Outputs:
//   hit  the nearest hit in world space; untouched when the answer is false
// Returns whether some collider was hit within 1000000 local units. Distances are compared in each collider's
// local units; of equal distances the later collider wins.
Bool NearestColliderHitPoint(const Vector& origin, const Vector& direction, const BaseArray<BaseObject*>& colliderObjects,
                             BaseArray<GeRayCollider*>& rayColliders, Int32 selectionIndex,
                             const BaseArray<UChar>& selectedPolygons, Vector& hit);

// A matrix at from whose heading and pitch point towards to.
//
// Inputs:
//   from, to  the two points
//   bank      the bank angle, radians
// Returns HPBToMatrix((H, P, bank)) with offset from; H in [0, 2 pi) turns +Z towards the target in the XZ
// plane (a target along +X gives 3 pi / 2), P in [0, 2 pi) raises it (up along +Z gives pi / 4 per unit
// rise). A target straight above or below gives H = pi / 2 and P = -pi / 2.
Matrix MatrixFromPointsHPB(const Vector& from, const Vector& to, Float bank);

// Maps value from [inMin, inMax] to [outMin, outMax].
//
// Inputs:
//   value                 the value to map
//   inMin, inMax          input range (equal ends answer outMin)
//   outMin, outMax        output range (equal ends answer outMax)
//   curve                 optional: shapes the mapping; its value at the position t in [0, 1] replaces t
//   wrap                  beyond the end of the input range, repeat the mapping instead of continuing it
//   clampLow, clampHigh   hold the mapping at its start or end instead of running past them
// Returns the mapped value. Without a curve the mapping continues in a straight line past its end (or repeats
// with wrap); the results are then held at outMin with clampLow and at outMax with clampHigh, on the side of
// each end that lies outside the range (so a falling range is held from the other side). With a curve
// the result is outMin + (outMax - outMin) * curve(t), unlimited; past the end of the input range (t > 1) it
// takes curve(1) with clampHigh, else curve(frac(t)) stacked on the whole ranges passed (so an identity curve
// maps as no curve does), or curve(frac(t)) alone with wrap.
Float RemapValue(Float value, Float inMin, Float inMax, Float outMin, Float outMax, const SplineData* curve, Bool wrap,
                 Bool clampLow, Bool clampHigh);

// |((a.x - b.x) + a.y) - b.y|, evaluated in that order.
Float AbsSumDifference2(const Vector2d& a, const Vector2d& b);
