// The host's spline curve custom data type: a curve y(x) over knots, as an interface's curve parameter holds
// it. Positions between knots are interpolated linearly; outside the knots the curve holds its end value.
#pragma once

#include <memory>
#include <vector>

#include "c4d_basecontainer.h"

constexpr Int32 CUSTOMDATATYPE_SPLINE = 1057310;

class SDK_EXPORT SplineData : public CustomDataType {
 public:
  SplineData() = default;
  Int32 GetTypeId() const override { return CUSTOMDATATYPE_SPLINE; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<SplineData>(*this); }

  // Adds a knot at position x with value y, keeping the knots sorted by x (a knot at an existing x goes after
  // it). Answers the knot's index.
  Int32 InsertKnot(Float x, Float y);
  void DeleteAllPoints() { knots_.clear(); }
  Int32 GetKnotCount() const { return static_cast<Int32>(knots_.size()); }
  // The knot's (x, y, 0), or the zero vector for an index outside the knots.
  Vector GetKnot(Int32 index) const;

  // The curve at a position: (position, value, 0). A curve without knots has the value 0. Answers the zero
  // vector when the host's spline library is missing.
  Vector GetPoint(Float position) const;

  // Whether the host offers its spline library (tests switch it off).
  static void SetLibraryAvailable(Bool available);
  static Bool IsLibraryAvailable();

 private:
  std::vector<Vector> knots_;  // (x, y, 0), sorted by x
};
