// Helpers for tests that start module files in the stand-in host.
#pragma once

#include <string>

#include "c4d.h"
#include "module_loader.h"

// The four deliverables, by file name.
inline const char* const kModuleR20 = "QPX Vantorel.xdl64";
inline const char* const kModuleR21 = "QPX Vantorel R21.xdl64";
inline const char* const kModuleR23 = "QPX Vantorel R23.xdl64";
inline const char* const kModuleMac = "QPX Vantorel.xlib";

inline std::string ModulePath(const char* file) { return std::string(VANTOREL_MODULE_DIR) + "/" + file; }

// Each test starts from an empty registry, console and preferences.
inline void ResetHost() {
  ClearObjectPlugins();
  ClearConsole();
  SetWorldContainerAvailable(true);
  GetWorldContainerInstance()->FlushAll();
  SetCurrentOS(OPERATINGSYSTEM_WIN);
}
