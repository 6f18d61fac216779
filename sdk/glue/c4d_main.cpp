// The module entry that the host calls, compiled into every module with the settings of its host release
// (C4D_RELEASE 20, 21 or 23; C4D_MACOS 1 for the macOS build).
#include "c4d_main.h"

#include <filesystem>
#include <string>

#include "c4d_general.h"

#ifndef C4D_RELEASE
#error "C4D_RELEASE must be set"
#endif
#ifndef C4D_MACOS
// Without a setting, the macOS-only export of g_CpuYieldDelegate is left out of the build.
#define C4D_MACOS 0
#endif
#ifndef MODULE_ID
#error "MODULE_ID must be set"
#endif

namespace {
#if C4D_RELEASE == 20
// The lowest host table version that C4DPL_INIT_SYS accepts; the module record below also carries
// it.
constexpr Int32 kMinApiVersion = 20017;
#elif C4D_RELEASE == 21
constexpr Int32 kMinApiVersion = 21000;
#elif C4D_RELEASE == 23
constexpr Int32 kMinApiVersion = 23000;
#else
#error "unknown host release"
#endif

// The frameworks that the build tools of each release declare for a module.
constexpr const char* kFrameworks[] = {
    "net.maxon.c4d.cinema.framework", "net.maxon.command.framework", "net.maxon.core.framework",
    "net.maxon.crypt.framework",      "net.maxon.image.framework",   "net.maxon.math.framework",
    "net.maxon.mesh_misc.framework",  "net.maxon.python.framework",
#if C4D_RELEASE >= 23
    "net.maxon.geom.framework",
#endif
};

// Counts C4DPL_INIT_SYS calls, so that only the first one reads the host table and only the
// matching last C4DPL_END tears down.
Int32 g_initCount = 0;
Int32 g_hostVersion = 0;
// Allocated by the first C4DPL_INIT_SYS and freed by the last C4DPL_END; while null,
// GeGetPluginPath answers an empty Filename.
std::string* g_location = nullptr;
}  // namespace

GeResource g_resource;

extern "C" {
#if C4D_RELEASE == 20
// The count comes from sizeof: 8 frameworks for releases 20 and 21, 9 for 23.
extern SDK_EXPORT const ModuleRecord g_privateBinary = {MODULE_ID, kFrameworks, sizeof kFrameworks / sizeof *kFrameworks,
                                                 kMinApiVersion};
#else
extern SDK_EXPORT const ModuleRecord g_maxon = {MODULE_ID, kFrameworks, sizeof kFrameworks / sizeof *kFrameworks,
                                         kMinApiVersion};
#endif
#if C4D_MACOS
// The core's hook for yielding the CPU in busy waits; this host never sets it.
SDK_EXPORT void (*g_CpuYieldDelegate)() = nullptr;
#endif

SDK_EXPORT Int32 c4d_main(Int32 action, void* p1, void* p2, void* p3) {
  (void)p3;
  switch (action) {
    case C4DPL_INIT_SYS: {
      // Every call raises the count; later calls answer 1 at once without looking at p1 or p2.
      if (g_initCount++ != 0) return 1;
      const auto* table = static_cast<const C4D_HostTable*>(p1);
      const auto* location = static_cast<const char*>(p2);
      // For example, a table of version 21000 in a release-23 build (23000) is refused, as is a
      // missing table or location.
      if (!table || table->version < kMinApiVersion || !location) return C4DPL_ERROR_VERSION;
      g_hostVersion = table->version;
      g_location = new std::string(location);
      return 1;
    }
    case C4DPL_INIT: return PluginStart() ? 1 : 0;
    case C4DPL_END:
      // A C4DPL_END with no count to undo does nothing; PluginEnd runs before the resource and
      // location go, so it can still use them.
      if (g_initCount > 0 && --g_initCount == 0) {
        PluginEnd();
        g_resource.Free();
        delete g_location;
        g_location = nullptr;
      }
      return 1;
    case C4DPL_INIT_VERSION: return C4DPL_PROTOCOL_VERSION;
    case C4DPL_MESSAGE:
      // p1 carries the message id as an integer; -1 when the plug-in declines it.
      return PluginMessage(static_cast<Int32>(reinterpret_cast<intptr_t>(p1)), p2) ? 1 : -1;
    default: return -1;
  }
}
}

// Zero until C4DPL_INIT_SYS has accepted a host table.
Int32 GetC4DVersion() { return g_hostVersion; }

Filename GeGetPluginPath() {
  if (!g_location) return Filename();
  return Filename(g_location->c_str()).GetDirectory();
}

Bool GeResource::Init() {
  const Filename res = GeGetPluginPath() + Filename("res");
  std::error_code ec;
  // A filesystem error lands in ec and counts as no directory instead of throwing.
  loaded_ = g_location && std::filesystem::is_directory(res.GetStd(), ec);
  return loaded_;
}

void GeResource::Free() { loaded_ = false; }
