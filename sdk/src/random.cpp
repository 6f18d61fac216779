#include "c4d_random.h"

void Random::Init(UInt32 seed) { state_ = seed; }

Float Random::Get01() {
  // SplitMix64: a well-mixed sequence even from small or adjacent seeds.
  state_ += 0x9e3779b97f4a7c15ULL;
  UInt64 z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  // 53 bits into [0, 1): never reaches 1.
  return static_cast<Float>(z >> 11) * (1.0 / 9007199254740992.0);
}
