// The system's table of mounts, as /proc/self/mountinfo gives it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// One mount: "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS", its paths
// with their escapes (\040 for a space, ...) undone.
struct MountEntry {
  dev_t device = 0;                       // MAJOR:MINOR; 0 when it cannot be read
  std::string root;                       // the folder of the file system that is mounted
  std::string point;                      // where it is mounted
  std::string type;                       // the file system's type: "cgroup2", "proc", "tmpfs"...
  std::vector<std::string> superOptions;  // the file system's options: "rw", "memory"...
};

// The mounts that the table at the path lists, in its order (a later mount covers an earlier one); none when it
// cannot be read. A line without every field is left out.
std::vector<MountEntry> ReadMountTable(const std::string& path = "/proc/self/mountinfo");
