/*
 * Keeps knots sorted by x and evaluates the curve by linear interpolation between neighbouring
 * knots, holding the end values outside their range. A process-wide flag can switch evaluation
 * off.
 */
#include "c4d_splinedata.h"

#include <algorithm>

namespace {
// Shared by every SplineData; while false, GetPoint returns the zero vector.
Bool g_splineLibrary = true;
}

void SplineData::SetLibraryAvailable(Bool available) { g_splineLibrary = available; }
Bool SplineData::IsLibraryAvailable() { return g_splineLibrary; }

Int32 SplineData::InsertKnot(Float x, Float y) {
  // upper_bound puts a new knot after any with equal x; with knots at x 0, 1, 1, inserting x=1
  // returns index 3.
  const auto at = std::upper_bound(knots_.begin(), knots_.end(), x, [](Float v, const Vector& k) { return v < k.x; });
  const auto it = knots_.insert(at, Vector(x, y, 0.0));
  return static_cast<Int32>(it - knots_.begin());
}

Vector SplineData::GetKnot(Int32 index) const {
  if (index < 0 || index >= GetKnotCount()) return Vector();
  return knots_[static_cast<size_t>(index)];
}

Vector SplineData::GetPoint(Float position) const {
  if (!g_splineLibrary) return Vector();
  if (knots_.empty()) return Vector(position, 0.0, 0.0);
  // Written as !(a > b) so that a NaN position also takes the first knot's value.
  if (!(position > knots_.front().x)) return Vector(position, knots_.front().y, 0.0);
  if (!(position < knots_.back().x)) return Vector(position, knots_.back().y, 0.0);
  // First knot beyond the position; its predecessor is at or before it.
  const auto hi = std::upper_bound(knots_.begin(), knots_.end(), position,
                                   [](Float v, const Vector& k) { return v < k.x; });
  const Vector& b = *hi;
  const Vector& a = *(hi - 1);
  const Float span = b.x - a.x;
  // With knots (0,0) and (2,4), position 0.5 gives f=0.25 and y=1.
  const Float f = span > 0.0 ? (position - a.x) / span : 0.0;
  return Vector(position, a.y + (b.y - a.y) * f, 0.0);
}
