#include "process_limits.h"

#include <alloca.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
constexpr Int64 kMiB = Int64(1) << 20;

// The stack of the deepest work (a scene of objects nested 500 deep, read, built and evaluated; the pictures'
// text), at least twice over: it was measured at 0.9 MiB, and at 5.5 MiB with the address checker's larger frames.
#if defined(__SANITIZE_ADDRESS__)
constexpr Int64 kStackNeeded = 16 * kMiB;
#else
constexpr Int64 kStackNeeded = 2 * kMiB;
#endif

// The end (highest address) of the main thread's stack, 0 when it cannot be read.
std::uintptr_t StackTop() {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return 0;
  char line[512];
  std::uintptr_t top = 0;
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long long low = 0, high = 0;
    if (std::strstr(line, "[stack]") && std::sscanf(line, "%llx-%llx", &low, &high) == 2) top = high;
  }
  std::fclose(maps);
  return top;
}

// Reads one byte of every page of the bytes of stack below this function's frame, which maps them: the stack
// grows now, not later; the pages read are the system's zero page, so they take no memory until written.
__attribute__((noinline)) void MapStack(size_t bytes) {
  const auto* low = static_cast<volatile const char*>(alloca(bytes));
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (size_t at = bytes; at > 0; at -= std::min(at, page)) (void)low[at - 1];
}
}  // namespace

std::string KibText(Int64 bytes) { return std::to_string(bytes / 1024) + " KiB"; }

std::string TooLittleAddressSpace(Int64 limit, Int64 inUse) {
  return "the address-space limit (ulimit -v) of " + KibText(limit) + " leaves too little memory to run: the " +
         "program takes " + KibText(inUse) + " of it";
}

Int64 AddressSpaceMemoryLimit(Int64 limit, Int64 inUse) {
  if (limit <= 0) return INT64_MAX;
  const Int64 left = limit - inUse - kUncountedAddressSpace;
  const Int64 allowed = left > 0 ? left / 2 / kMiB * kMiB : 0;
  return allowed >= kLeastMemoryLimit ? allowed : 0;
}

Int64 DefaultMemoryLimitFor(Int64 physical, Int64 addressSpaceLimit, Int64 addressSpaceInUse) {
  const Int64 half = physical > 0 ? physical / 2 : Int64(4) << 30;
  return std::min(half, AddressSpaceMemoryLimit(addressSpaceLimit, addressSpaceInUse));
}

Int64 PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<Int64>(pages) * pageSize : 0;
}

Int64 AddressSpaceLimit() {
  rlimit space{};
  if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<Int64>(std::min<rlim_t>(space.rlim_cur, INT64_MAX));
}

Int64 AddressSpaceInUse() {
  unsigned long long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  const bool read = statm && std::fscanf(statm, "%llu", &pages) == 1;
  if (statm) std::fclose(statm);
  return read ? static_cast<Int64>(pages) * sysconf(_SC_PAGESIZE) : 64 * kMiB;
}

namespace {
struct StackWork {
  const std::function<int()>* work;
  int status;
};
void* RunStackWork(void* arg) {
  auto* w = static_cast<StackWork*>(arg);
  w->status = (*w->work)();
  return nullptr;
}
// The stack of a thread of its own: the work's, and what the main thread's stack holds besides (the arguments and
// the environment are not copied; the frames that read them are).
constexpr Int64 kThreadStack = kStackNeeded + 256 * 1024;
}  // namespace

int RunOnStackOfItsOwn(const std::function<int()>& work, int& status) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return EAGAIN;
  int error = pthread_attr_setstacksize(&attributes, static_cast<size_t>(kThreadStack));
  StackWork w{&work, 0};
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, RunStackWork, &w);
  pthread_attr_destroy(&attributes);
  if (error != 0) return error;
  pthread_join(thread, nullptr);
  status = w.status;
  return 0;
}

int SecureStack(std::ostream& err, bool& ownStack) {
  ownStack = false;
  const Int64 limit = AddressSpaceLimit(), inUse = AddressSpaceInUse();
  if (limit > 0 && limit - inUse < kStackNeeded + kUncountedAddressSpace) {
    err << "vantorel-host: " << TooLittleAddressSpace(limit, inUse) << "\n";
    return 1;
  }
  // Beside what the stack holds already (the program's arguments and environment, the frames down to here), the
  // work needs kStackNeeded, and the frames of the mapping below a little more.
  const std::uintptr_t top = StackTop();
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const Int64 held = top > here ? static_cast<Int64>(top - here) : 0;
  const Int64 needed = held + kStackNeeded + 64 * 1024;
  rlimit stack{};
  if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY &&
      stack.rlim_cur < static_cast<rlim_t>(needed)) {
    const bool canRaise = stack.rlim_max == RLIM_INFINITY || stack.rlim_max >= static_cast<rlim_t>(needed);
    stack.rlim_cur = static_cast<rlim_t>(needed);
    if (!canRaise || setrlimit(RLIMIT_STACK, &stack) != 0) {
      // The work runs on a thread whose stack is mapped whole when it starts, whatever the limit.
      ownStack = true;
      return 0;
    }
  }
  if (top == 0) return 0;
  MapStack(static_cast<size_t>(kStackNeeded));
  return 0;
}

std::string StackRefused(int error) {
  rlimit stack{};
  getrlimit(RLIMIT_STACK, &stack);
  return "the stack limit (ulimit -s) of " + KibText(static_cast<Int64>(stack.rlim_cur)) + " cannot be raised to the " +
         KibText(kStackNeeded) + " that the program needs (its hard limit is " +
         KibText(static_cast<Int64>(stack.rlim_max)) + "), and no thread with a stack of its own can be started: " +
         std::strerror(error);
}
