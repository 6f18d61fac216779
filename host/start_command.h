// `vantorel-host start`: starts one module file as the host does and reports what it registered.
#pragma once

#include <ostream>
#include <string>

#include "c4d_types.h"

struct StartOptions {
  std::string module;  // empty: the release-23 module beside the host (DefaultModulePath)
  Int32 hostVersion = 0;  // 0: the version that the module's release serves (DefaultHostVersion)
  Int32 os = 1;
  bool hideInMenu = false;
};

// Runs the host's start and end sequence on the module and prints the console lines and the registered object
// types to out. Answers the process exit status: 0, 2 when the file cannot be used, 3 when the module refuses
// the host version or registers no generator on it.
int RunStart(const StartOptions& options, std::ostream& out, std::ostream& err);
