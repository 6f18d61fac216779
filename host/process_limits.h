// What the system's limits leave the program: the memory a run may hold under an address-space limit
// (ulimit -v) and in a memory cgroup (a container's limit), and the stack that a command needs (ulimit -s).
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "c4d_types.h"

// The address space that the program maps beyond what its memory budget counts, once a run is under way: the
// module's code, the libraries' own blocks (Embree's task system, the pictures' drawing), blocks that the
// allocator keeps.
constexpr Int64 kUncountedAddressSpace = Int64(16) << 20;
// The least memory limit that a run is started with; less is refused before the run begins.
constexpr Int64 kLeastMemoryLimit = Int64(2) << 20;

// The memory limit that an address-space limit of limit bytes allows when the program maps inUse bytes: half of
// what is left past kUncountedAddressSpace, in whole MiB; 0 when that is less than kLeastMemoryLimit. Without a
// limit (limit <= 0) the largest Int64.
Int64 AddressSpaceMemoryLimit(Int64 limit, Int64 inUse);

// The memory that a run takes in a memory cgroup beyond what its memory budget counts, measured on runs in groups
// of 64 MiB to 2 GiB: a fixed part (the program's code and stacks, the pictures' surfaces and the font library,
// Embree's threads, the kernel's memory for the files that the run writes; 10 MiB at most was seen above the
// budget) and a part for what could grow with the budget (blocks that the allocator keeps), a 64th of it. None was
// seen to grow: a run that fills its budget touches 80 to 95% of it, as the budget counts blocks whole, untouched
// pages too.
constexpr Int64 kUncountedMemory = Int64(24) << 20;
constexpr Int64 kUncountedShare = 64;

// The memory limit that a memory cgroup's limit of limit bytes allows when the group holds used bytes: what is left
// past kUncountedMemory less a 64th of the budget for what could grow with it, in whole MiB; 0 when that is less than
// kLeastMemoryLimit. Without a limit (limit <= 0) the largest Int64.
Int64 CgroupMemoryLimit(Int64 limit, Int64 used);

// The default memory limit of a run: half the physical memory (4 GiB when that is not known, physical <= 0), under
// an address-space limit at most what AddressSpaceMemoryLimit allows, and in a memory cgroup at most what
// CgroupMemoryLimit allows; 0 when that leaves too little to run.
Int64 DefaultMemoryLimitFor(Int64 physical, Int64 addressSpaceLimit, Int64 addressSpaceInUse, Int64 cgroupLimit = 0,
                            Int64 cgroupUsed = 0);

// The machine's physical memory, 0 when it cannot be told; the address-space limit (the soft RLIMIT_AS), 0 when
// there is none; the address space the program maps now (/proc/self/statm), 64 MiB when that cannot be read.
Int64 PhysicalMemory();
Int64 AddressSpaceLimit();
Int64 AddressSpaceInUse();

// A group of the memory controller that the program is in, as the system's tools find it: its line in
// /proc/self/cgroup (cgroup v1: the hierarchy that names "memory"; v2: "0::"), under the mount of that hierarchy in
// /proc/self/mountinfo whose root holds it.
struct MemoryCgroup {
  std::string folder;  // the group's folder
  std::string top;     // the folder of the mount: the highest group above it that can be seen
  bool v2 = false;
};
// The program's memory cgroups (v1 and v2; none where neither can be found), read under root: "/" on the system, a
// folder laid out as the system is (proc/self/cgroup, proc/self/mountinfo and the groups' folders) in tests.
std::vector<MemoryCgroup> FindMemoryCgroups(const std::string& root = "/");

// The memory cgroup limit that leaves the program the least room, of its groups and every group above them up to
// the mount: v2 memory.max against memory.current; v1 memory.limit_in_bytes against memory.usage_in_bytes, and
// memory.memsw.limit_in_bytes (memory and swap) against memory.memsw.usage_in_bytes. A group holds what it uses
// less the file cache that it can give back (active_file and inactive_file in memory.stat, v1's total_ counts);
// anonymous memory, tmpfs and shared memory, and kernel memory stay held. "max", v1's largest page
// count and files that cannot be read are no limit.
struct CgroupLimit {
  Int64 limit = 0;     // bytes; 0: no memory cgroup limits the program, or its group cannot be found
  Int64 used = 0;      // what that group holds now
  Int64 inMemory = 0;  // what it holds of files in memory: tmpfs and shared memory, and unevictable pages (ramfs)
  std::string file;    // the file that sets the limit
  std::string usage;   // the file that counts what the group is charged against it
};
CgroupLimit FindCgroupLimit(const std::string& root = "/");

// What the group is charged now against its limit, in bytes, as its usage file counts it (not less the file
// cache); -1 when it cannot be read. Reads without allocating, so that it answers when memory is short.
Int64 CgroupCharged(const CgroupLimit& group);

// Makes sure of the stack before a command begins: raises the soft stack limit to what the deepest work needs (a
// scene nested as deep as it may be, a picture's text, with room to spare) when it is lower and the hard limit
// allows it, and maps that much of the main thread's stack now, so that it never has to grow later (under an
// address-space limit, growing could fail). Where the hard limit is lower, ownStack says that the command must run
// on a stack of its own (RunOnStackOfItsOwn). Answers 0; or, having written one line to err, 1 when the
// address-space limit leaves no room for the stack. needed: the stack that the limit would have to be raised to.
int SecureStack(std::ostream& err, bool& ownStack, Int64& needed);
// Runs work on a thread with a stack of that size and more, mapped whole before it starts, and waits for it with
// every signal held back, so that a signal sent to the program reaches the work's thread: 0 with work's answer in
// status, or the reason (an errno value) why no such thread could be started: ENOMEM when its stack could not be
// mapped, EAGAIN when no thread could be had.
int RunOnStackOfItsOwn(const std::function<int()>& work, int& status);
// The line (without the program's name) that refuses to begin for want of stack: the stack limit (soft and hard,
// bytes; below 0 unlimited), the stack that it would have to be raised to, and why no thread with a stack of its
// own could be had: the address-space limit (bytes; 0 none) when its stack could not be mapped (ENOMEM).
std::string StackRefused(int error, Int64 soft, Int64 hard, Int64 needed, Int64 addressSpaceLimit);
// The same for the program as it is now.
std::string StackRefused(int error, Int64 needed);

// "N KiB": a limit of the system, as ulimit gives it.
std::string KibText(Int64 bytes);
// The line (without the program's name) that refuses a run for want of address space.
std::string TooLittleAddressSpace(Int64 limit, Int64 inUse);
// "the memory cgroup's limit of N KiB (FILE)".
std::string CgroupLimitText(const CgroupLimit& group);
// The line (without the program's name) that refuses a run for want of room in its memory cgroup.
std::string TooLittleCgroupMemory(const CgroupLimit& group);
