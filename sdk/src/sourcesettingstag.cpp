#include "c4d_sourcesettingstag.h"

#include "c4d_general.h"

namespace {
// The tag comes from host memory: when the host's allocator refuses, no tag is made.
BaseTag* MakeSourceSettingsTag() {
  void* probe = NewMemClear(1);
  if (!probe) return nullptr;
  DeleteMem(probe);
  return TagTypes::Plain(Tsourcesettings);
}

const bool registered = (TagTypes::Add(Tsourcesettings, MakeSourceSettingsTag), true);
}  // namespace
