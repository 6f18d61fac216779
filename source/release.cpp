// Compiled into each module with its release's C4D_RELEASE and C4D_MACOS.
#include "release.h"

#ifndef C4D_RELEASE
#define C4D_RELEASE 20
#endif
#ifndef C4D_MACOS
#define C4D_MACOS 0
#endif

const ReleaseSettings& ThisRelease() {
  static const ReleaseSettings settings{C4D_RELEASE, C4D_MACOS != 0, C4D_RELEASE >= 23 ? 4096 : 2};
  return settings;
}
