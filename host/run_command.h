// `vantorel-host run`: loads a module and a scene, evaluates the frames and writes what the host received.
#pragma once

#include <ostream>
#include <string>

#include "c4d_types.h"

struct RunOptions {
  std::string scene;
  std::string module;        // empty: the release-23 module beside the host
  Int32 hostVersion = 0;     // 0: a version that the module's release accepts
  bool hasFrames = false;    // false: the document's frame range
  Int32 firstFrame = 0, lastFrame = 0;
  std::string json;          // "-" for standard output, empty for none
  std::string outDir;        // empty for none
  std::string view = "perspective";
  Int64 memoryLimit = 0;     // bytes that allocations may hold at once; 0: DefaultMemoryLimit() when the run starts
};

// Exit statuses of the run.
enum : int { kRunOk = 0, kRunFailed = 1, kRunBadInput = 2, kRunModuleRefused = 3 };

// Runs the scene. Standard output (out) carries only the JSON when it is asked for there; every informational
// line goes to err. Bad input is reported before any file is written.
int RunScene(const RunOptions& options, std::ostream& out, std::ostream& err);

// The module file that run uses by default, and the host version it runs a module on by default.
std::string DefaultModulePath();
Int32 DefaultHostVersion(const std::string& modulePath);
// The memory limit of a run when none is given, for the program as it is now: half the machine's physical memory,
// and under an address-space limit or in a memory cgroup at most what they leave (DefaultMemoryLimitFor); 0 when
// they leave too little.
Int64 DefaultMemoryLimit();
