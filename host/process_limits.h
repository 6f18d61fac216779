// What the system's limits leave the program: the memory a run may hold under an address-space limit
// (ulimit -v), and the stack that a command needs (ulimit -s).
#pragma once

#include <functional>
#include <ostream>
#include <string>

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

// The default memory limit of a run: half the physical memory (4 GiB when that is not known, physical <= 0), and
// under an address-space limit at most what AddressSpaceMemoryLimit allows; 0 when that leaves too little to run.
Int64 DefaultMemoryLimitFor(Int64 physical, Int64 addressSpaceLimit, Int64 addressSpaceInUse);

// The machine's physical memory, 0 when it cannot be told; the address-space limit (the soft RLIMIT_AS), 0 when
// there is none; the address space the program maps now (/proc/self/statm), 64 MiB when that cannot be read.
Int64 PhysicalMemory();
Int64 AddressSpaceLimit();
Int64 AddressSpaceInUse();

// Makes sure of the stack before a command begins: raises the soft stack limit to what the deepest work needs (a
// scene nested as deep as it may be, a picture's text, with room to spare) when it is lower and the hard limit
// allows it, and maps that much of the main thread's stack now, so that it never has to grow later (under an
// address-space limit, growing could fail). Where the hard limit is lower, ownStack says that the command must run
// on a stack of its own (RunOnStackOfItsOwn). Answers 0; or, having written one line to err, 1 when the
// address-space limit leaves no room for the stack.
int SecureStack(std::ostream& err, bool& ownStack);
// Runs work on a thread with a stack of that size and more, mapped whole when it starts, and waits for it:
// 0 with work's answer in status, or the reason (an errno value) why no such thread could be started.
int RunOnStackOfItsOwn(const std::function<int()>& work, int& status);
// The line (without the program's name) that refuses to begin for want of stack: the limit, and why no thread
// with a stack of its own could be had.
std::string StackRefused(int error);

// "N KiB": a limit of the system, as ulimit gives it.
std::string KibText(Int64 bytes);
// The line (without the program's name) that refuses a run for want of address space.
std::string TooLittleAddressSpace(Int64 limit, Int64 inUse);
