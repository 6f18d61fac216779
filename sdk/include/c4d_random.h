// The host's pseudo-random generator.
#pragma once

#include "c4d_types.h"

class SDK_EXPORT Random {
 public:
  Random() { Init(0); }
  // Starts the sequence from a 32-bit seed; equal seeds give equal sequences.
  void Init(UInt32 seed);
  // The next value in [0, 1).
  Float Get01();

 private:
  UInt64 state_ = 0;
};
