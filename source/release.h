// Settings of the host release a module is built for.
#pragma once

#include "c4d_types.h"

struct ReleaseSettings {
  Int32 hostRelease;  // 20, 21 or 23
  Bool macOS;         // the macOS build holds the path tracer and the generator only
  Int32 drawFlag;     // the host's drawing flag for the viewport guides
};

const ReleaseSettings& ThisRelease();
