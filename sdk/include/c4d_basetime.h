// The host's time value: a fraction of seconds.
#pragma once

#include "c4d_types.h"

class BaseTime {
 public:
  BaseTime() = default;
  BaseTime(Float numerator, Float denominator) : num_(numerator), den_(denominator) {}
  explicit BaseTime(Float seconds) : num_(seconds), den_(1.0) {}
  Float GetNumerator() const { return num_; }
  Float GetDenominator() const { return den_; }
  // Seconds; a zero denominator gives 0.
  Float Get() const { return den_ == 0.0 ? 0.0 : num_ / den_; }
  // The frame at a frame rate, rounded down as the host does.
  Int32 GetFrame(Float fps) const { return static_cast<Int32>(std::floor(Get() * fps + 1e-9)); }
  bool operator==(const BaseTime& o) const { return num_ * o.den_ == o.num_ * den_; }
  bool operator!=(const BaseTime& o) const { return !(*this == o); }

 private:
  Float num_ = 0.0;
  Float den_ = 1.0;
};
