#include "process_limits.h"

#include <alloca.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "mount_table.h"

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

std::string CgroupLimitText(const CgroupLimit& group) {
  return "the memory cgroup's limit of " + KibText(group.limit) + " (" + group.file + ")";
}

std::string TooLittleCgroupMemory(const CgroupLimit& group) {
  return CgroupLimitText(group) + " leaves too little memory to run: the group holds " + KibText(group.used) +
         " of it";
}

namespace {
// Half of what is left, in whole MiB; 0 when that is less than the least memory limit.
Int64 HalfOfWhatIsLeft(Int64 left) {
  const Int64 allowed = left > 0 ? left / 2 / kMiB * kMiB : 0;
  return allowed >= kLeastMemoryLimit ? allowed : 0;
}
}  // namespace

Int64 AddressSpaceMemoryLimit(Int64 limit, Int64 inUse) {
  if (limit <= 0) return INT64_MAX;
  return HalfOfWhatIsLeft(limit - inUse - kUncountedAddressSpace);
}

Int64 CgroupMemoryLimit(Int64 limit, Int64 used) {
  if (limit <= 0) return INT64_MAX;
  // budget + budget / kUncountedShare fits in what is left.
  const Int64 left = limit - std::max<Int64>(used, 0) - kUncountedMemory;
  const Int64 allowed = left > 0 ? left / (kUncountedShare + 1) * kUncountedShare / kMiB * kMiB : 0;
  return allowed >= kLeastMemoryLimit ? allowed : 0;
}

Int64 DefaultMemoryLimitFor(Int64 physical, Int64 addressSpaceLimit, Int64 addressSpaceInUse, Int64 cgroupLimit,
                            Int64 cgroupUsed) {
  const Int64 half = physical > 0 ? physical / 2 : Int64(4) << 30;
  return std::min({half, AddressSpaceMemoryLimit(addressSpaceLimit, addressSpaceInUse),
                   CgroupMemoryLimit(cgroupLimit, cgroupUsed)});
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
// A path of the system under root ("/": the system itself).
std::string Under(const std::string& root, const std::string& path) {
  std::string base = root;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + path;
}

// The whole of a small file of the system (those of /proc and the cgroups); false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "re");
  if (!file) return false;
  text.clear();
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  const bool read = !std::ferror(file);
  std::fclose(file);
  return read;
}

// The lines of a file of the system; none when it cannot be read.
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text, line;
  if (!ReadSmallFile(path, text)) return lines;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The words of a line, split at the separator (a space).
std::vector<std::string> Words(const std::string& line, char separator = ' ') {
  std::vector<std::string> words;
  std::string word;
  std::istringstream in(line);
  while (std::getline(in, word, separator)) words.push_back(word);
  return words;
}

// The part of path below the folder prefix ("" for the folder itself); false when path is not in it.
bool Below(const std::string& path, const std::string& prefix, std::string& rest) {
  if (prefix == "/") {
    rest = path == "/" ? "" : path;
    return !path.empty() && path[0] == '/';
  }
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  rest = path.substr(prefix.size());
  return rest.empty() || rest[0] == '/';
}

// A limit, a count of bytes in a file of a group: -1 for none ("max"; v1 writes its largest page count) or when it
// cannot be read.
Int64 ReadBytes(const std::string& path) {
  std::string text;
  if (!ReadSmallFile(path, text)) return -1;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || (*end != '\n' && *end != '\0')) return -1;
  return value >= (1ull << 62) ? -1 : static_cast<Int64>(value);
}

// A count in a group's memory.stat; 0 when it is not there.
Int64 StatEntry(const std::string& statFile, const std::string& key) {
  for (const std::string& line : Lines(statFile)) {
    const std::vector<std::string> words = Words(line);
    if (words.size() == 2 && words[0] == key) return std::strtoll(words[1].c_str(), nullptr, 10);
  }
  return 0;
}
}  // namespace

std::vector<MemoryCgroup> FindMemoryCgroups(const std::string& root) {
  std::vector<MemoryCgroup> groups;
  const std::vector<MountEntry> mounts = ReadMountTable(Under(root, "/proc/self/mountinfo"));
  for (const std::string& line : Lines(Under(root, "/proc/self/cgroup"))) {
    // "ID:CONTROLLERS:PATH"; the path may hold colons of its own.
    const size_t first = line.find(':'), second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
    const std::vector<std::string> names = Words(controllers, ',');
    const bool v2 = line.compare(0, first, "0") == 0 && controllers.empty();
    if (!v2 && std::find(names.begin(), names.end(), "memory") == names.end()) continue;
    // The mount of that hierarchy whose root holds the group; of several, the last (a later mount covers an
    // earlier one).
    MemoryCgroup found;
    for (const MountEntry& mount : mounts) {
      const std::vector<std::string>& options = mount.superOptions;
      const bool fits = v2 ? mount.type == "cgroup2"
                           : mount.type == "cgroup" &&
                                 std::find(options.begin(), options.end(), "memory") != options.end();
      std::string rest;
      if (!fits || !Below(path, mount.root, rest)) continue;
      found.top = Under(root, mount.point);
      found.folder = Under(root, (mount.point == "/" ? "" : mount.point) + rest);
      if (found.folder.empty()) found.folder = "/";
      found.v2 = v2;
    }
    if (!found.folder.empty()) groups.push_back(found);
  }
  return groups;
}

CgroupLimit FindCgroupLimit(const std::string& root) {
  CgroupLimit tightest;
  Int64 room = INT64_MAX;
  // A limit and what the group holds against it, less the file cache that it can give back.
  auto consider = [&](const std::string& folder, const char* limitFile, const char* usageFile, Int64 cache,
                      Int64 inMemory) {
    const Int64 limit = ReadBytes(folder + "/" + limitFile);
    if (limit < 0) return;
    const Int64 used = std::max<Int64>(std::max<Int64>(ReadBytes(folder + "/" + usageFile), 0) - cache, 0);
    if (limit - used >= room) return;
    room = limit - used;
    tightest = {limit, used, std::clamp<Int64>(inMemory, 0, used), folder + "/" + limitFile, folder + "/" + usageFile};
  };
  for (const MemoryCgroup& group : FindMemoryCgroups(root)) {
    // The group and every group above it up to the mount.
    for (std::string folder = group.folder;;) {
      // The group's file cache, active and inactive, is given back as soon as memory is wanted; anonymous memory,
      // tmpfs and shared memory (on the anonymous lists) and kernel memory are not.
      const std::string stat = folder + "/memory.stat";
      if (group.v2) {
        consider(folder, "memory.max", "memory.current",
                 StatEntry(stat, "active_file") + StatEntry(stat, "inactive_file"),
                 StatEntry(stat, "shmem") + StatEntry(stat, "unevictable"));
      } else {
        const Int64 cache = StatEntry(stat, "total_active_file") + StatEntry(stat, "total_inactive_file");
        const Int64 inMemory = StatEntry(stat, "total_shmem") + StatEntry(stat, "total_unevictable");
        consider(folder, "memory.limit_in_bytes", "memory.usage_in_bytes", cache, inMemory);
        consider(folder, "memory.memsw.limit_in_bytes", "memory.memsw.usage_in_bytes", cache, inMemory);
      }
      if (folder.size() <= group.top.size()) break;
      const size_t slash = folder.rfind('/');
      folder = slash == 0 ? "/" : folder.substr(0, slash);
    }
  }
  return tightest;
}

Int64 CgroupCharged(const CgroupLimit& group) {
  if (group.usage.empty()) return -1;
  const int fd = open(group.usage.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[32];
  const ssize_t size = read(fd, text, sizeof text - 1);
  close(fd);
  if (size <= 0) return -1;
  text[size] = '\0';
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || (*end != '\n' && *end != '\0') || value >= (1ull << 62)) return -1;
  return static_cast<Int64>(value);
}

namespace {
struct StackWork {
  const std::function<int()>* work;
  sigset_t mask;  // the caller's signal mask, which the work runs with
  int status;
};
void* RunStackWork(void* arg) {
  auto* w = static_cast<StackWork*>(arg);
  pthread_sigmask(SIG_SETMASK, &w->mask, nullptr);
  w->status = (*w->work)();
  return nullptr;
}
// The stack of a thread of its own: the work's, and what the main thread's stack holds besides (the arguments and
// the environment are not copied; the frames that read them are).
constexpr Int64 kThreadStack = kStackNeeded + 256 * 1024;

// A limit of the system as ulimit gives it: "N KiB", or "unlimited" (below 0).
std::string LimitText(Int64 bytes) { return bytes < 0 ? "unlimited" : KibText(bytes); }
}  // namespace

int RunOnStackOfItsOwn(const std::function<int()>& work, int& status) {
  // The stack is mapped here, whole, with a guard page below it, so that a stack that cannot be mapped (an
  // address-space limit) is told from a thread that cannot be had (a process limit): the C library answers EAGAIN
  // for both.
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE)), bytes = static_cast<size_t>(kThreadStack) + page;
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (block == MAP_FAILED) return errno != 0 ? errno : ENOMEM;
  int error = mprotect(block, page, PROT_NONE) == 0 ? 0 : errno;
  pthread_attr_t attributes;
  if (error == 0) error = pthread_attr_init(&attributes);
  if (error != 0) {
    munmap(block, bytes);
    return error;
  }
  error = pthread_attr_setstack(&attributes, static_cast<char*>(block) + page, static_cast<size_t>(kThreadStack));
  StackWork w{&work, {}, 0};
  // This thread only waits, with every signal held back from before the work's thread exists: a signal sent to the
  // program reaches the work's thread, where the run's handlers find its temporary files as that thread left them
  // (it holds the ending signals back while it makes one). The work's thread begins with them held too, and takes
  // the caller's mask back first.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &w.mask);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, RunStackWork, &w);
  pthread_attr_destroy(&attributes);
  if (error == 0) pthread_join(thread, nullptr);
  pthread_sigmask(SIG_SETMASK, &w.mask, nullptr);
  munmap(block, bytes);
  if (error != 0) return error;
  status = w.status;
  return 0;
}

int SecureStack(std::ostream& err, bool& ownStack, Int64& needed) {
  ownStack = false;
  needed = 0;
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
  needed = held + kStackNeeded + 64 * 1024;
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

std::string StackRefused(int error, Int64 soft, Int64 hard, Int64 needed, Int64 addressSpaceLimit) {
  std::string line = "the stack limit (ulimit -s) of " + LimitText(soft) + " cannot be raised to the " +
                     KibText(needed) + " that the program needs (its hard limit is " + LimitText(hard) + "), and ";
  if (error == ENOMEM && addressSpaceLimit > 0)
    return line + "the address-space limit (ulimit -v) of " + KibText(addressSpaceLimit) +
           " leaves no room for a thread with a stack of its own (" + KibText(kThreadStack) + ")";
  return line + "no thread with a stack of its own can be started: " + std::strerror(error);
}

std::string StackRefused(int error, Int64 needed) {
  rlimit stack{};
  getrlimit(RLIMIT_STACK, &stack);
  auto bytes = [](rlim_t value) {
    return value == RLIM_INFINITY ? Int64(-1) : static_cast<Int64>(std::min<rlim_t>(value, INT64_MAX));
  };
  return StackRefused(error, bytes(stack.rlim_cur), bytes(stack.rlim_max), needed, AddressSpaceLimit());
}
