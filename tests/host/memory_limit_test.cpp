// The memory limit of a run: one byte budget that the host's allocator, the program's operator new (shared by the
// modules) and Embree charge; past it allocations fail as when memory runs out, and the run ends in order. So does
// a run under the system's limits on address space and processes, which take memory and threads away.
#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

#include "c4d.h"
#include "command_line.h"
#include "host_test_support.h"
#include "process_limits.h"

namespace {
namespace fs = std::filesystem;

TEST(MemoryLimitTest, TheHostsAllocatorChargesTheBudgetAndFailsPastTheLimit) {
  const Int64 before = GetMemoryInUse();
  SetMemoryLimit(before + 100000);
  ResetMemoryLimitReached();
  void* first = NewMemClear(60000);
  ASSERT_NE(first, nullptr);
  EXPECT_GE(GetMemoryInUse(), before + 60000);
  EXPECT_FALSE(MemoryLimitReached());
  // The second would take the budget past its limit: null, as when memory runs out.
  EXPECT_EQ(NewMemClear(60000), nullptr);
  EXPECT_TRUE(MemoryLimitReached());
  DeleteMem(first);
  EXPECT_EQ(GetMemoryInUse(), before);
  void* again = NewMemClear(60000);
  EXPECT_NE(again, nullptr);
  DeleteMem(again);
  SetMemoryLimit(0);
  ResetMemoryLimitReached();
  // Without a limit nothing is refused, and the budget still counts.
  EXPECT_TRUE(ChargeMemory(Int64(1) << 50));
  ReturnMemory(Int64(1) << 50);
  EXPECT_EQ(GetMemoryInUse(), before);
  EXPECT_FALSE(MemoryLimitReached());
}

// The default memory limit, from the machine's memory, the address-space limit and the address space that the
// program maps when the run starts: half the memory; under the limit at most half of what it leaves past the
// program and 16 MiB, in whole MiB; none (the run is refused) when that is less than 2 MiB.
TEST(MemoryLimitTest, TheDefaultLimitIsHalfOfWhatTheAddressSpaceLeaves) {
  constexpr Int64 M = Int64(1) << 20, G = Int64(1) << 30;
  struct Case {
    Int64 physical, limit, inUse, expected;
  };
  const Case cases[] = {
      {16 * G, 0, 58 * M, 8 * G},                 // no address-space limit
      {0, 0, 58 * M, 4 * G},                      // the machine's memory unknown
      {16 * G, 1 * G, 60 * M, 474 * M},           // (1024 - 60 - 16) / 2
      {200 * M, 1 * G, 60 * M, 100 * M},          // the machine's memory is less
      {16 * G, 64 * G, 60 * M, 8 * G},            // the address space is more
      {16 * G, 100 * M, 58 * M, 13 * M},          // (100 - 58 - 16) / 2
      {16 * G, 101 * M - 1, 58 * M, 13 * M},      // 13.5 MiB less a byte, in whole MiB
      {16 * G, 78 * M, 58 * M, 2 * M},            // the least a run is started with
      {16 * G, 78 * M - 1, 58 * M, 0},            // less: refused
      {16 * G, 60000 * 1024, 57924 * 1024, 0},    // ulimit -v 60000 with the program loaded
      {16 * G, 50 * M, 58 * M, 0},                // the limit is below what the program maps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("physical " + std::to_string(c.physical) + ", limit " + std::to_string(c.limit) + ", in use " +
                 std::to_string(c.inUse));
    EXPECT_EQ(DefaultMemoryLimitFor(c.physical, c.limit, c.inUse), c.expected);
  }
}

// The default memory limit in a memory cgroup: what the group's limit leaves past what the group holds, less the
// memory that a run takes beyond what its budget counts (24 MiB and a 64th of the budget), in whole MiB; none (the
// run is refused) when that is less than 2 MiB; and never more than the machine's memory or an address-space limit
// allow. In a group of 256 MiB or more that holds nothing it is three quarters of the limit less 32 MiB or more.
TEST(MemoryLimitTest, TheDefaultLimitLeavesTheMemoryCgroupTheMarginThatTheBudgetDoesNotCount) {
  constexpr Int64 M = Int64(1) << 20, G = Int64(1) << 30;
  struct Case {
    Int64 physical, groupLimit, groupUsed, expected;
    Int64 spaceLimit = 0, spaceInUse = 0;
  };
  const Case cases[] = {
      {16 * G, 256 * M, 0, 228 * M},                   // (256 - 24) * 64 / 65 = 228.4
      {16 * G, 256 * M, 70 * M, 159 * M},              // (256 - 70 - 24) * 64 / 65 = 159.5
      {16 * G, 257 * M - 1, 0, 229 * M},               // 229.4 MiB less a little, in whole MiB
      {16 * G, 512 * M, 0, 480 * M},                   // (512 - 24) * 64 / 65 = 480.5
      {16 * G, 2 * G, 0, 1992 * M},                    // (2048 - 24) * 64 / 65 = 1992.9
      {16 * G, 64 * M, 3548 * 1024, 35 * M},           // (65536 - 3548 - 24576) KiB * 64 / 65 = 35.9 MiB
      {16 * G, 0, 0, 8 * G},                           // no limit: half the machine's memory
      {16 * G, 4 * G, 0, 4009 * M},                    // (4096 - 24) * 64 / 65 is less than half of 16 GiB
      {4 * G, 4 * G, 0, 2 * G},                        // half the machine's memory is less
      {16 * G, 256 * M, 0, 13 * M, 100 * M, 58 * M},   // the address-space limit leaves less
      {16 * G, 32 * M, 6258688, 2 * M},                // 2.03 MiB left: the least a run is started with
      {16 * G, 32 * M, 6258689, 0},                    // less: refused
      {16 * G, 24 * M, 0, 0},                          // no more than the fixed part of the margin
      {16 * G, 16 * M, 0, 0},                          // less
      {16 * G, 256 * M, 300 * M, 0},                   // the group holds more than its limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("physical " + std::to_string(c.physical) + ", group limit " + std::to_string(c.groupLimit) +
                 ", used " + std::to_string(c.groupUsed) + ", address-space limit " + std::to_string(c.spaceLimit));
    EXPECT_EQ(DefaultMemoryLimitFor(c.physical, c.spaceLimit, c.spaceInUse, c.groupLimit, c.groupUsed), c.expected);
  }
  for (Int64 limit = 256 * M; limit <= 64 * G; limit += limit / 2) {
    SCOPED_TRACE("an empty group of " + std::to_string(limit >> 20) + " MiB");
    EXPECT_GE(DefaultMemoryLimitFor(1024 * G, 0, 0, limit, 0), (limit - 32 * M) / 4 * 3);
  }
}

// Lays files out under a folder that stands for the system's root, their folders made.
void LayOut(const fs::path& root, const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [name, text] : files) {
    fs::create_directories((root / name).parent_path());
    WriteText(root / name, text);
  }
}

// The memory cgroup limit is found as the system's tools find the program's group: its line in /proc/self/cgroup,
// the mount of its hierarchy in /proc/self/mountinfo; of the group and those above it up to the mount, the one
// whose limit leaves the least room (v2 memory.max, v1 memory.limit_in_bytes and memory.memsw.limit_in_bytes), less
// what that group holds (its usage less the file cache it can give back, active and inactive; tmpfs, shared and
// kernel memory stay held). Laid out in a folder, by hand: v1 and v2, nested groups, file cache in a group and in one
// above it, no limit, and groups that cannot be found.
TEST(MemoryLimitTest, TheMemoryCgroupLimitIsFoundAsTheSystemsToolsFindIt) {
  constexpr Int64 M = Int64(1) << 20, G = Int64(1) << 30;
  const std::string none = "9223372036854771712\n";  // v1's "unlimited"
  const std::string rootMount = "23 1 8:1 / / rw,relatime - ext4 /dev/root rw\n";
  const std::string v2Mount = "42 32 0:39 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n";
  const std::string v1Mounts = "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
                               "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
  const std::string v1 = "sys/fs/cgroup/memory/", v2 = "sys/fs/cgroup/";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    Int64 limit, used;  // expected; limit 0: none
    std::string file;   // the file that sets it, under the root
    Int64 defaultLimit; // with 16 GiB of memory and no address-space limit: (limit - used - 24 MiB) * 64 / 65
    Int64 inMemory = 0; // what the group holds of files in memory: tmpfs, shared memory, unevictable (ramfs)
  };
  const Case cases[] = {
      {"v2: the group's limit, less the file cache that it can give back, active and inactive",
       {{"proc/self/cgroup", "0::/app\n"},
        {"proc/self/mountinfo", rootMount + v2Mount},
        {v2 + "app/memory.max", "268435456\n"},
        {v2 + "app/memory.current", "104857600\n"},
        {v2 + "app/memory.stat", "anon 52428800\nfile 52428800\ninactive_file 31457280\nactive_file 20971520\n"}},
       256 * M, 50 * M, v2 + "app/memory.max", 179 * M},  // 100 - 30 - 20 held
      {"v2: the parent leaves less room than the group",
       {{"proc/self/cgroup", "0::/ci/job\n"},
        {"proc/self/mountinfo", rootMount + v2Mount},
        {v2 + "ci/memory.max", "1073741824\n"},
        {v2 + "ci/memory.current", "943718400\n"},
        {v2 + "ci/job/memory.max", "max\n"},
        {v2 + "ci/job/memory.current", "10485760\n"}},
       1 * G, 900 * M, v2 + "ci/memory.max", 98 * M},
      {"v2: the group leaves less room than its parent",
       {{"proc/self/cgroup", "0::/ci/job\n"},
        {"proc/self/mountinfo", rootMount + v2Mount},
        {v2 + "ci/memory.max", "1073741824\n"},
        {v2 + "ci/memory.current", "314572800\n"},
        {v2 + "ci/job/memory.max", "268435456\n"},
        {v2 + "ci/job/memory.current", "209715200\n"},
        {v2 + "ci/job/memory.stat", "inactive_file 52428800\n"}},
       256 * M, 150 * M, v2 + "ci/job/memory.max", 80 * M},
      {"v2: no limit anywhere",
       {{"proc/self/cgroup", "0::/app\n"},
        {"proc/self/mountinfo", rootMount + v2Mount},
        {v2 + "app/memory.max", "max\n"},
        {v2 + "app/memory.current", "104857600\n"}},
       0, 0, "", 8 * G},
      {"v1: the group's limit; its memory and swap are unlimited",
       {{"proc/self/cgroup", "9:name=systemd:/\n4:memory:/process_api/abc\n1:cpu:/\n0::/\n"},
        {"proc/self/mountinfo", rootMount + v1Mounts + v2Mount},
        {v1 + "memory.limit_in_bytes", none},
        {v1 + "memory.usage_in_bytes", "25769803776\n"},
        {v1 + "process_api/memory.limit_in_bytes", none},
        {v1 + "process_api/memory.usage_in_bytes", "3221225472\n"},
        {v1 + "process_api/abc/memory.limit_in_bytes", "268435456\n"},
        {v1 + "process_api/abc/memory.usage_in_bytes", "52428800\n"},
        {v1 + "process_api/abc/memory.memsw.limit_in_bytes", none},
        {v1 + "process_api/abc/memory.memsw.usage_in_bytes", "52428800\n"},
        {v1 + "process_api/abc/memory.stat", "cache 20971520\nrss 31457280\ntotal_inactive_file 10485760\n"}},
       256 * M, 40 * M, v1 + "process_api/abc/memory.limit_in_bytes", 189 * M},
      {"v1: memory and swap leave less room than memory",
       {{"proc/self/cgroup", "4:memory:/build\n"},
        {"proc/self/mountinfo", rootMount + v1Mounts},
        {v1 + "build/memory.limit_in_bytes", "536870912\n"},
        {v1 + "build/memory.usage_in_bytes", "104857600\n"},
        {v1 + "build/memory.memsw.limit_in_bytes", "671088640\n"},
        {v1 + "build/memory.memsw.usage_in_bytes", "629145600\n"}},
       640 * M, 600 * M, v1 + "build/memory.memsw.limit_in_bytes", 15 * M},
      {"v1: unlimited everywhere",
       {{"proc/self/cgroup", "4:memory:/build\n"},
        {"proc/self/mountinfo", rootMount + v1Mounts},
        {v1 + "memory.limit_in_bytes", none},
        {v1 + "build/memory.limit_in_bytes", none},
        {v1 + "build/memory.usage_in_bytes", "104857600\n"}},
       0, 0, "", 8 * G},
      {"v1: a group of 64 MiB whose file cache, most of it active, fills it: the cache is given back",
       {{"proc/self/cgroup", "4:memory:/box\n"},
        {"proc/self/mountinfo", rootMount + v1Mounts},
        {v1 + "box/memory.limit_in_bytes", "67108864\n"},
        {v1 + "box/memory.usage_in_bytes", "64450560\n"},
        {v1 + "box/memory.memsw.limit_in_bytes", none},
        {v1 + "box/memory.memsw.usage_in_bytes", "64450560\n"},
        {v1 + "box/memory.stat", "cache 62914560\nrss 1048576\nshmem 0\ninactive_file 2097152\n"
                                 "active_file 60817408\ntotal_cache 62914560\ntotal_rss 1048576\ntotal_shmem 0\n"
                                 "total_inactive_file 2097152\ntotal_active_file 60817408\n"}},
       64 * M, 1500 * 1024, v1 + "box/memory.limit_in_bytes", 37 * M},  // 62940 - 2048 - 59392 KiB held
      {"v1: tmpfs and shared memory, counted as cache, stay held",
       {{"proc/self/cgroup", "4:memory:/box\n"},
        {"proc/self/mountinfo", rootMount + v1Mounts},
        {v1 + "box/memory.limit_in_bytes", "268435456\n"},
        {v1 + "box/memory.usage_in_bytes", "209715200\n"},
        {v1 + "box/memory.stat", "total_cache 157286400\ntotal_rss 52428800\ntotal_shmem 83886080\n"
                                 "total_inactive_anon 94371840\ntotal_active_anon 41943040\n"
                                 "total_inactive_file 31457280\ntotal_active_file 41943040\n"
                                 "shmem 1048576\ntotal_unevictable 4194304\n"}},
       256 * M, 130 * M, v1 + "box/memory.limit_in_bytes", 100 * M, 84 * M},  // 200 - 30 - 40; 80 + 4 in memory
      {"v1: the group above holds file cache that it gives back, so the group's own limit is the tighter",
       {{"proc/self/cgroup", "4:memory:/ci/job\n"},
        {"proc/self/mountinfo", rootMount + v1Mounts},
        {v1 + "ci/memory.limit_in_bytes", "1073741824\n"},
        {v1 + "ci/memory.usage_in_bytes", "1048576000\n"},
        {v1 + "ci/memory.stat", "total_rss 524288000\ntotal_inactive_file 104857600\ntotal_active_file 419430400\n"},
        {v1 + "ci/job/memory.limit_in_bytes", "536870912\n"},
        {v1 + "ci/job/memory.usage_in_bytes", "10485760\n"}},
       512 * M, 10 * M, v1 + "ci/job/memory.limit_in_bytes", 470 * M},  // above: 1024 - (1000 - 500) leaves more
      {"v1: memory and swap, less the file cache",
       {{"proc/self/cgroup", "4:memory:/build\n"},
        {"proc/self/mountinfo", rootMount + v1Mounts},
        {v1 + "build/memory.limit_in_bytes", "536870912\n"},
        {v1 + "build/memory.usage_in_bytes", "419430400\n"},
        {v1 + "build/memory.memsw.limit_in_bytes", "671088640\n"},
        {v1 + "build/memory.memsw.usage_in_bytes", "629145600\n"},
        {v1 + "build/memory.stat", "total_inactive_file 104857600\ntotal_active_file 209715200\n"}},
       640 * M, 300 * M, v1 + "build/memory.memsw.limit_in_bytes", 311 * M},  // 600 - 300; memory alone leaves 412
      {"v2: the file cache is given back; anonymous, shared and kernel memory stay held",
       {{"proc/self/cgroup", "0::/app\n"},
        {"proc/self/mountinfo", rootMount + v2Mount},
        {v2 + "app/memory.max", "268435456\n"},
        {v2 + "app/memory.current", "209715200\n"},
        {v2 + "app/memory.stat", "anon 52428800\nfile 146800640\nkernel 10485760\nshmem 41943040\n"
                                 "active_anon 52428800\ninactive_anon 41943040\n"
                                 "inactive_file 41943040\nactive_file 62914560\nunevictable 2097152\n"}},
       256 * M, 100 * M, v2 + "app/memory.max", 129 * M, 42 * M},  // 200 - 40 - 60; 40 + 2 in memory
      {"v1 in a container: the mount's root is the group",
       {{"proc/self/cgroup", "4:memory:/docker/abc\n"},
        {"proc/self/mountinfo", rootMount + "36 32 0:33 /docker/abc /sys/fs/cgroup/memory ro,nosuid - cgroup cgroup "
                                            "rw,memory\n"},
        {v1 + "memory.limit_in_bytes", "134217728\n"},
        {v1 + "memory.usage_in_bytes", "33554432\n"}},
       128 * M, 32 * M, v1 + "memory.limit_in_bytes", 70 * M},
      {"v1 and v2 together: the tighter",
       {{"proc/self/cgroup", "4:memory:/a\n0::/b\n"},
        {"proc/self/mountinfo", rootMount + v1Mounts + "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"},
        {v1 + "a/memory.limit_in_bytes", "1073741824\n"},
        {v1 + "a/memory.usage_in_bytes", "0\n"},
        {"sys/fs/cgroup/unified/b/memory.max", "314572800\n"},
        {"sys/fs/cgroup/unified/b/memory.current", "0\n"}},
       300 * M, 0, "sys/fs/cgroup/unified/b/memory.max", 271 * M},
      {"a mount point with a space in it",
       {{"proc/self/cgroup", "0::/app\n"},
        {"proc/self/mountinfo", rootMount + "42 32 0:39 / /sys/fs/cgroup\\040x rw - cgroup2 cgroup2 rw\n"},
        {"sys/fs/cgroup x/app/memory.max", "67108864\n"},
        {"sys/fs/cgroup x/app/memory.current", "0\n"}},
       64 * M, 0, "sys/fs/cgroup x/app/memory.max", 39 * M},
      {"not found: no mount of the memory controller's hierarchy",
       {{"proc/self/cgroup", "4:memory:/a\n"},
        {"proc/self/mountinfo", rootMount + "33 32 0:30 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"},
        {v1 + "a/memory.limit_in_bytes", "67108864\n"},
        {"sys/fs/cgroup/cpu/a/memory.limit_in_bytes", "67108864\n"}},
       0, 0, "", 8 * G},
      {"not found: the group lies outside the mount",
       {{"proc/self/cgroup", "4:memory:/other\n"},
        {"proc/self/mountinfo", rootMount + "36 32 0:33 /docker/abc /sys/fs/cgroup/memory rw - cgroup cgroup "
                                            "rw,memory\n"},
        {v1 + "memory.limit_in_bytes", "67108864\n"},
        {v1 + "other/memory.limit_in_bytes", "67108864\n"}},
       0, 0, "", 8 * G},
      {"not found: no /proc/self/cgroup",
       {{"proc/self/mountinfo", rootMount + v2Mount}, {v2 + "memory.max", "67108864\n"}}, 0, 0, "", 8 * G},
      {"not found: the group's folder is not there",
       {{"proc/self/cgroup", "0::/gone\n"}, {"proc/self/mountinfo", rootMount + v2Mount}}, 0, 0, "", 8 * G},
      {"a limit file that holds no number",
       {{"proc/self/cgroup", "0::/app\n"},
        {"proc/self/mountinfo", rootMount + v2Mount},
        {v2 + "app/memory.max", "lots\n"},
        {v2 + "app/memory.current", "0\n"}},
       0, 0, "", 8 * G},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root("memory_cgroup_layout");
    LayOut(root.path, c.files);
    const CgroupLimit found = FindCgroupLimit(root.path.string());
    EXPECT_EQ(found.limit, c.limit);
    EXPECT_EQ(found.used, c.used);
    EXPECT_EQ(found.inMemory, c.inMemory);
    EXPECT_EQ(found.file, c.file.empty() ? std::string() : (root.path / c.file).string());
    EXPECT_EQ(DefaultMemoryLimitFor(16 * G, 0, 0, found.limit, found.used), c.defaultLimit);
    // What the group is charged now is read from the count beside the limit, the file cache not taken off.
    std::string usage = c.file;
    for (const auto& [limitName, usageName] : {std::pair{"memory.max", "memory.current"},
                                               std::pair{"limit_in_bytes", "usage_in_bytes"}})
      if (const size_t at = usage.rfind(limitName); at != std::string::npos)
        usage.replace(at, std::strlen(limitName), usageName);
    Int64 charged = -1;
    for (const auto& [name, text] : c.files)
      if (name == usage) charged = std::stoll(text);
    EXPECT_EQ(CgroupCharged(found), charged);
  }
}

// A box room whose one path would bounce without end: its cap and count are the largest there are.
std::string EndlessPath() {
  return BoxRoomScene(0, R"("RandomAngle": 0.0, "LengthMode": 1, "Count": 2147483647, "PointCap": 2147483647)");
}

// Whether the program takes --memory-limit; the command line gets the option separately from the limit itself.
bool ProgramTakesTheOption(const fs::path& dir) {
  WriteText(dir / "probe.json", R"({"objects": [{"name": "N", "type": "null"}]})");
  const HostRun run = RunHost({"run", (dir / "probe.json").string(), "--memory-limit", "1G"}, dir);
  return !(run.status == 2 && run.err.find("--memory-limit") != std::string::npos);
}

TEST(MemoryLimitTest, AnEndlessPathIsCutWhereMemoryRunsOut) {
  TempDir dir("memory_endless");
  if (!ProgramTakesTheOption(dir.path)) GTEST_SKIP() << "the program does not take --memory-limit yet";
  WriteText(dir.path / "scene.json", EndlessPath());
  const HostRun run = RunHostChild({"run", (dir.path / "scene.json").string(), "--memory-limit", "8M", "--json",
                                    (dir.path / "out.json").string()},
                                   dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  // One line says so.
  size_t lines = 0;
  for (size_t at = run.err.find("memory limit"); at != std::string::npos; at = run.err.find("memory limit", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << run.err;
  EXPECT_NE(run.err.find("the memory limit of 8 MiB was reached"), std::string::npos) << run.err;
  const auto j = nlohmann::json::parse(ReadText(dir.path / "out.json"));
  const auto& points = j["frames"][0]["generators"][0]["output"]["points"];
  // 8 MiB hold a path of some hundred thousand points, not the two thousand million asked for.
  EXPECT_GT(points.size(), 20000u);
  EXPECT_LT(points.size(), 400000u);
  if (kMemoryFiguresHold) {
    EXPECT_LT(run.peakKb, (8 + 48) * 1024) << "peak resident memory in kB";
  }
}

// The OBJ file of a path that fills the memory limit is whole: a vertex for every point that the JSON holds and
// one line record through all of them, at the end.
TEST(MemoryLimitTest, APathThatFillsTheLimitIsWrittenWholeIntoItsObjFile) {
  TempDir dir("memory_obj");
  WriteText(dir.path / "scene.json", EndlessPath());
  const HostRun run = RunHostChild({"run", (dir.path / "scene.json").string(), "--memory-limit", "20M", "--json",
                                    (dir.path / "out.json").string(), "--out", (dir.path / "out").string()},
                                   dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto j = nlohmann::json::parse(ReadText(dir.path / "out.json"));
  const size_t points = j["frames"][0]["generators"][0]["output"]["points"].size();
  EXPECT_GT(points, 100000u);
  std::istringstream obj(ReadText(dir.path / "out" / "Vantorel_frame0000.obj"));
  size_t vertices = 0;
  std::string line, last;
  while (std::getline(obj, line)) {
    vertices += line.rfind("v ", 0) == 0;
    last = line;
  }
  EXPECT_EQ(vertices, points);
  EXPECT_EQ(last.rfind("l 1 2 3 ", 0), 0u) << last.substr(0, 100);
  EXPECT_EQ(last.substr(last.find_last_of(' ') + 1), std::to_string(points)) << last.substr(0, 100);
}

TEST(MemoryLimitTest, EveryLimitEndsTheRunInOrder) {
  TempDir dir("memory_limits");
  if (!ProgramTakesTheOption(dir.path)) GTEST_SKIP() << "the program does not take --memory-limit yet";
  WriteText(dir.path / "scene.json", EndlessPath());
  // From too little to read the scene, through the module's start and the first ray colliders, to the path.
  for (const char* limit : {"2K", "40K", "61000", "64000", "70K", "150K", "300K", "1M"}) {
    SCOPED_TRACE(limit);
    const HostRun run = RunHost({"run", (dir.path / "scene.json").string(), "--memory-limit", limit, "--json",
                                 (dir.path / "out.json").string(), "--out", (dir.path / "out").string()},
                                dir.path);
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << "\n" << run.err;
    if (run.status == 1) {
      EXPECT_NE(run.err.find("out of memory: the run reached its memory limit"), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists(dir.path / "out.json"));
      EXPECT_FALSE(fs::exists(dir.path / "out.json.part"));
    } else {
      EXPECT_NO_THROW(nlohmann::json::parse(ReadText(dir.path / "out.json")));
    }
    fs::remove_all(dir.path / "out");
    fs::remove(dir.path / "out.json");
  }
}

// AddressSanitizer reserves terabytes of address space, so its build cannot run under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

// A run under a limit of the system ended by itself and in order: status 0, its JSON whole and its pictures there;
// or status 1 and, as the last line, one that says why: the run's memory limit was reached, the system refused
// memory, or the address-space limit leaves too little to run; and no JSON. Either way no temporary file is left.
void ExpectEndedInOrder(const HostRun& run, const fs::path& out) {
  ASSERT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << "\n" << run.err;
  if (fs::exists(out)) {
    for (const std::string& name : Entries(out)) EXPECT_NE(name[0], '.') << name;
  }
  if (run.status == 0) {
    EXPECT_NO_THROW(nlohmann::json::parse(ReadText(out / "o.json")));
    EXPECT_TRUE(fs::exists(out / "frame0000_perspective.png"));
    return;
  }
  EXPECT_FALSE(fs::exists(out / "o.json"));
  size_t at = std::string::npos;
  for (const char* message : {"out of memory: the run reached its memory limit", "out of memory: the system refused",
                              "leaves too little memory to run"})
    at = std::min(at, run.err.find(message));
  ASSERT_NE(at, std::string::npos) << run.err;
  const size_t line = run.err.rfind('\n', at) + 1;  // 0 for the first line
  EXPECT_EQ(run.err.find("vantorel-host: ", line), line) << run.err;
  EXPECT_EQ(run.err.find("vantorel-host: ", line + 1), std::string::npos) << "more than one fault:\n" << run.err;
  EXPECT_EQ(run.err.find('\n', at), run.err.size() - 1) << run.err;
}

// The memory limit that a run's messages name (the limit reached, or the one whose reach ended the run), in bytes;
// 0 when they name none.
Int64 NamedLimit(const std::string& err) {
  const std::string key = "memory limit of ";
  const size_t at = err.find(key);
  if (at == std::string::npos) return 0;
  std::istringstream in(err.substr(at + key.size()));
  Int64 count = 0;
  std::string unit;
  in >> count >> unit;
  // The unit may end a clause ("37 MiB, and ...").
  if (!unit.empty() && unit.back() == ',') unit.pop_back();
  return unit == "GiB" ? count << 30 : unit == "MiB" ? count << 20 : count;
}

// The frames of the JSON that a run wrote.
nlohmann::json Frames(const fs::path& json) {
  const nlohmann::json j = nlohmann::json::parse(ReadText(json), nullptr, false);
  return j.is_object() && j.contains("frames") ? j["frames"] : nlohmann::json();
}

// The frames of a run of the scene without limits.
nlohmann::json FramesWithoutLimits(const fs::path& dir, const fs::path& scene) {
  const HostRun run = RunHostChild({"run", scene.string(), "--json", (dir / "free.json").string()}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  return Frames(dir / "free.json");
}

// A scene of many generators (each a room and an emitter) over three frames.
std::string ManyGenerators(int count) {
  std::string objects;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    objects += std::string(i > 0 ? ",\n" : "") + R"({"name": "E)" + n +
               R"(", "type": "null", "position": [-100, -80, -200], "rotation": [-30, 20, 0]},
  {"name": "V)" + n + R"(", "type": "vantorel", "params": {"Orientation": 6, "EmitterObjectLink": "E)" + n +
               R"("}, "children": [{"name": "R)" + n + R"(", "type": "cube", "size": [600, 400, 800]}]})";
  }
  return R"({"document": {"fps": 30, "minFrame": 0, "maxFrame": 2}, "objects": [)" + objects + "]}";
}

void WriteMeshScene(const fs::path& scene, const fs::path& obj, int n);
std::string MatrixGenerators(int generators, int grid, int count, int segments);

// Runs the host on the scene under an address-space limit of kib KiB, writing the JSON and the pictures into out.
// softOnly: only the soft limit is set (ulimit -Sv), the hard one stays unlimited.
HostRun RunUnderAddressSpaceLimit(const fs::path& scene, rlim_t kib, const fs::path& out, const fs::path& scratch,
                                  const std::vector<std::string>& more = {}, bool softOnly = false) {
  std::vector<std::string> args = {"run", scene.string(), "--out", out.string(), "--json", (out / "o.json").string()};
  args.insert(args.end(), more.begin(), more.end());
  return RunHostChild(args, scratch, [&] {
    alarm(120);  // a guard against a run that hangs
    const rlimit limit{kib * 1024, softOnly ? RLIM_INFINITY : kib * 1024};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
  });
}

// Whether the system's loader refused to start the program (too little address space for its libraries).
bool LoaderRefused(const HostRun& run) {
  return run.status == 127 && run.err.find("error while loading shared libraries") != std::string::npos;
}

// Under an address-space limit (ulimit -v) the ray collider's Embree gets only the threads that can be had, and the
// default memory limit is half of what the limit leaves past the program and a reserve for what the budget does
// not count: a scene that fits runs whole, with the paths it has without limits; a path that would fill any memory
// is cut where the budget, not the address space, runs out, so that the run says so; a limit given with
// --memory-limit is cut to the room there is; and a limit that leaves too little room is refused before the run
// begins. Limits in fine steps, from the least that lets the program load, end every run in order; each either is
// refused before the scene is read or gives the run a memory limit of 2 MiB or more. A soft limit below an
// unlimited hard one (ulimit -Sv) is the limit.
TEST(MemoryLimitTest, AnAddressSpaceLimitLeavesTheRunInOrder) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  TempDir dir("memory_address_space");
  const fs::path sphere = dir.path / "sphere.json", endless = dir.path / "endless.json", many = dir.path / "many.json";
  const fs::path missing = dir.path / "missing.json";  // a scene that is not there: read, it fails with status 2
  const fs::path mesh = dir.path / "mesh.json";  // an OBJ file of 10 MB: memory runs out while it is read
  WriteMeshScene(mesh, dir.path / "mesh.obj", 400);
  const fs::path heavy = dir.path / "heavy.json";  // Matrix emitters: memory runs out in the frame
  WriteText(heavy, MatrixGenerators(3, 100, 40, 50));
  WriteText(sphere, ReadText(fs::path(VANTOREL_SOURCE_DIR) / "examples" / "sphere-in-cube.json"));
  WriteText(endless, EndlessPath());
  WriteText(many, ManyGenerators(40));
  const nlohmann::json whole = FramesWithoutLimits(dir.path, sphere);
  ASSERT_TRUE(whole.is_array());
  // The least limit under which the program loads, on this machine.
  rlim_t least = 16000;
  for (; least < 400000; least += 500) {
    const fs::path out = dir.path / "probe";
    const HostRun run = RunUnderAddressSpaceLimit(sphere, least, out, dir.path);
    fs::remove_all(out);
    if (!LoaderRefused(run)) break;
  }
  ASSERT_LT(least, 400000u) << "the program did not load under any limit";
  enum class Expect { Whole, CutByBudget, InOrder, RefusedOrRoom, OutOfMemoryReading, OutOfMemoryInAFrame };
  struct Case {
    const fs::path& scene;
    rlim_t kib;  // the address-space limit
    Expect expect;
    std::vector<std::string> more = {};  // further options
    bool softOnly = false;               // the hard limit unlimited
  };
  // From little more than the run needs, through limits at which Embree's threads could not all be started or
  // left no room for the run's memory, to one that leaves room for everything; a memory limit larger than the
  // room.
  std::vector<Case> cases = {{sphere, 150000, Expect::Whole},      {sphere, 190000, Expect::Whole},
                             {sphere, 220000, Expect::Whole},      {sphere, 230000, Expect::Whole},
                             {sphere, 280000, Expect::Whole},      {sphere, 1000000, Expect::Whole},
                             {endless, 100000, Expect::CutByBudget}, {endless, 180000, Expect::CutByBudget},
                             {endless, 100000, Expect::CutByBudget, {"--memory-limit", "8G"}},
                             {endless, 100000, Expect::CutByBudget, {}, true},
                             {endless, 100000, Expect::CutByBudget, {"--memory-limit", "8G"}, true},
                             {mesh, 100000, Expect::OutOfMemoryReading, {"--memory-limit", "8G"}},
                             {heavy, 160000, Expect::OutOfMemoryInAFrame, {"--memory-limit", "8G"}},
                             {heavy, 220000, Expect::OutOfMemoryInAFrame, {"--memory-limit", "8G"}}};
  // Every 500 KiB from the least limit to 40 MB past it, where libraries once met refused allocations that they
  // did not survive (Embree releasing a failed build; the main thread's stack failing to grow).
  for (rlim_t kib = least; kib <= least + 40000; kib += 500) {
    for (const fs::path* scene : {&sphere, &many}) cases.push_back({*scene, kib, Expect::InOrder});
    cases.push_back({missing, kib, Expect::RefusedOrRoom, {"--memory-limit", "8G"}});
  }
  // The runs go on in parallel, each in a folder of its own.
  std::mutex taking;
  size_t next = 0;
  auto work = [&] {
    for (;;) {
      size_t i = 0;
      {
        const std::lock_guard<std::mutex> lock(taking);
        if (next == cases.size()) return;
        i = next++;
      }
      const Case& c = cases[i];
      std::string options;
      for (const std::string& m : c.more) options += " " + m;
      SCOPED_TRACE(c.scene.filename().string() + " under ulimit -v " + std::to_string(c.kib) +
                   (c.softOnly ? " (soft, the hard limit unlimited)" : "") + options);
      const fs::path scratch = dir.path / ("case" + std::to_string(i)), out = scratch / "out";
      fs::create_directory(scratch);
      const HostRun run = RunUnderAddressSpaceLimit(c.scene, c.kib, out, scratch, c.more, c.softOnly);
      if ((c.expect == Expect::InOrder || c.expect == Expect::RefusedOrRoom) && LoaderRefused(run)) {
        fs::remove_all(scratch);
        continue;
      }
      if (c.expect == Expect::RefusedOrRoom) {
        // Refused before the scene is read (always at the least limit that loads the program), or, having read it
        // (status 2), with a memory limit of 2 MiB or more.
        const std::string limitText = "the address-space limit (ulimit -v) of " + std::to_string(c.kib) + " KiB";
        if (c.kib == least) {
          EXPECT_EQ(run.status, 1) << run.err;
        }
        if (run.status == 1) {
          EXPECT_EQ(run.err.rfind("vantorel-host: " + limitText + " leaves too little memory to run: the program "
                                  "takes ", 0),
                    0u)
              << run.err;
          EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        } else {
          EXPECT_EQ(run.status, 2) << run.err;
          const std::string cut = "vantorel-host: --memory-limit 8 GiB is more than " + limitText +
                                  " leaves; the run holds at most ";
          const size_t at = run.err.find(cut);
          ASSERT_NE(at, std::string::npos) << run.err;
          EXPECT_GE(NamedLimit("memory limit of " + run.err.substr(at + cut.size())), kLeastMemoryLimit) << run.err;
          EXPECT_NE(run.err.find("cannot read the scene file"), std::string::npos) << run.err;
        }
        fs::remove_all(scratch);
        continue;
      }
      ExpectEndedInOrder(run, out);
      if (c.expect == Expect::OutOfMemoryReading || c.expect == Expect::OutOfMemoryInAFrame) {
        // The line that says why the limit is not the one asked for comes first, once, whenever the run ends.
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string cut = "vantorel-host: --memory-limit 8 GiB is more than the address-space limit "
                                "(ulimit -v) of " + std::to_string(c.kib) + " KiB leaves; the run holds at most ";
        EXPECT_EQ(run.err.rfind(cut, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find(cut, 1), std::string::npos) << "said twice:\n" << run.err;
        EXPECT_NE(run.err.find(c.expect == Expect::OutOfMemoryReading ? "\nvantorel-host: out of memory: "
                                                                       : "\nvantorel-host: frame 0: out of memory: "),
                  std::string::npos)
            << run.err;
      } else if (c.expect == Expect::Whole) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Frames(out / "o.json") == whole) << "the paths differ from those of a run without limits";
      } else if (c.expect == Expect::CutByBudget) {
        const Int64 named = NamedLimit(run.err);
        EXPECT_GT(named, 0) << "no memory limit was reached:\n" << run.err;
        EXPECT_LT(named, static_cast<Int64>(c.kib * 1024)) << run.err;
        if (!c.more.empty()) {
          EXPECT_NE(run.err.find("vantorel-host: --memory-limit 8 GiB is more than the address-space limit "
                                 "(ulimit -v) of " + std::to_string(c.kib) + " KiB leaves; the run holds at most "),
                    std::string::npos)
              << run.err;
        }
      }
      fs::remove_all(scratch);
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < std::clamp(std::thread::hardware_concurrency(), 1u, 8u); ++t) workers.emplace_back(work);
  for (std::thread& t : workers) t.join();
}

// Memory that the system refuses while the run's own limit is far off (here a data limit, ulimit -d, which the
// memory limit does not follow) ends the run with a line that says so, not one that names the run's limit.
TEST(MemoryLimitTest, MemoryThatTheSystemRefusesIsNamedSo) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "AddressSanitizer cannot run under a data limit";
  TempDir dir("memory_refused");
  WriteText(dir.path / "scene.json", EndlessPath());
  int refused = 0;
  for (const rlim_t kib : {8000, 16000}) {
    SCOPED_TRACE("ulimit -d " + std::to_string(kib));
    const fs::path out = dir.path / "out";
    const HostRun run = RunHostChild(
        {"run", (dir.path / "scene.json").string(), "--memory-limit", "8G", "--out", out.string(), "--json",
         (out / "o.json").string()},
        dir.path, [&] {
          alarm(120);
          const rlimit limit{kib * 1024, kib * 1024};
          if (setrlimit(RLIMIT_DATA, &limit) != 0) _exit(126);
        });
    ExpectEndedInOrder(run, out);
    EXPECT_EQ(run.err.find("memory limit of 8 GiB was reached"), std::string::npos) << run.err;
    if (run.status == 1) {
      ++refused;
      EXPECT_NE(run.err.find("out of memory: the system refused memory (the run's memory limit of 8 GiB was not "
                             "reached)\n"),
                std::string::npos)
          << run.err;
    }
    fs::remove_all(out);
  }
  EXPECT_GT(refused, 0) << "no run met the data limit";
}

// A memory cgroup of the tests' own, made below the program's own group and given a limit; removed when it goes
// (the programs that ran in it have ended by then). Where none can be made, Made() is false and Why() says why.
class OwnMemoryCgroup {
 public:
  explicit OwnMemoryCgroup(Int64 limit) {
    static std::atomic<int> counter{0};
    const std::vector<MemoryCgroup> groups = FindMemoryCgroups();
    if (groups.empty())
      why_ = "no memory cgroup of this process can be found (/proc/self/cgroup, /proc/self/mountinfo); ";
    for (const MemoryCgroup& g : groups) {
      const std::string folder =
          g.folder + "/vantorel_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
      const std::string limitFile = folder + (g.v2 ? "/memory.max" : "/memory.limit_in_bytes");
      if (mkdir(folder.c_str(), 0755) != 0) {
        why_ += "cannot make a group in " + g.folder + ": " + std::strerror(errno) + "; ";
        continue;
      }
      // Where cgroup v2 has no memory controller for the groups below, the group has no memory.max.
      if (!WriteInto(limitFile, std::to_string(limit))) {
        why_ += "cannot set " + limitFile + ": " + std::strerror(errno) + "; ";
        rmdir(folder.c_str());
        continue;
      }
      folder_ = folder;
      limitFile_ = limitFile;
      v2_ = g.v2;
      // Whether a process may be moved into it.
      const pid_t child = fork();
      if (child == 0) {
        Join();
        _exit(0);
      }
      int status = 1;
      if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
      why_ += "cannot move a process into " + folder + "; ";
      rmdir(folder.c_str());
      folder_.clear();
    }
  }
  ~OwnMemoryCgroup() {
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  OwnMemoryCgroup(const OwnMemoryCgroup&) = delete;
  OwnMemoryCgroup& operator=(const OwnMemoryCgroup&) = delete;

  bool Made() const { return !folder_.empty(); }
  std::string Why() const { return why_.size() > 2 ? why_.substr(0, why_.size() - 2) : why_; }
  const std::string& LimitFile() const { return limitFile_; }
  // In a child process: moves it into the group.
  void Join() const {
    if (!WriteInto(folder_ + "/cgroup.procs", std::to_string(getpid()))) _exit(125);
  }
  // A count of its memory.stat; 0 when it is not there.
  Int64 Stat(const std::string& key) const {
    std::istringstream in(ReadText(folder_ + "/memory.stat"));
    std::string name;
    Int64 count = 0;
    while (in >> name >> count)
      if (name == key) return count;
    return 0;
  }
  bool V2() const { return v2_; }
  // How many programs in it the system has ended for want of memory.
  long OomKills() const {
    std::istringstream in(ReadText(folder_ + (v2_ ? "/memory.events" : "/memory.oom_control")));
    std::string key;
    long count = 0;
    while (in >> key >> count)
      if (key == "oom_kill") return count;
    return 0;
  }

 private:
  static bool WriteInto(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int error = errno;
    close(fd);
    errno = error;
    return written;
  }
  std::string folder_, limitFile_, why_;
  bool v2_ = false;
};

// Generators that each trace a Matrix grid of grid × grid emitters, count bounces each, in a cube room with a sphere
// of the given segments: without limits they hold far more memory than the emitters suggest.
std::string MatrixGenerators(int generators, int grid, int count, int segments) {
  std::string objects;
  for (int i = 0; i < generators; ++i) {
    const std::string n = std::to_string(i);
    objects += std::string(i > 0 ? ",\n" : "") + R"({"name": "M)" + n +
               R"(", "type": "matrix", "position": [0, 0, -300], "rotation": [-10, 5, 0], "grid": {"count": [)" +
               std::to_string(grid) + ", " + std::to_string(grid) + R"(, 1], "spacing": [2, 2, 0]}},
  {"name": "V)" + n + R"(", "type": "vantorel", "params": {"Orientation": 7, "EmitterMatrixLink": "M)" + n +
               R"(", "LengthMode": 1, "Count": )" + std::to_string(count) + R"(, "RandomAngle": 0.0},
   "children": [{"name": "R)" + n + R"(", "type": "cube", "size": [800, 800, 800]},
                {"name": "B)" + n + R"(", "type": "sphere", "radius": 150, "segments": )" +
               std::to_string(segments) + "}]}";
  }
  return R"({"document": {"fps": 30, "minFrame": 0, "maxFrame": 0}, "objects": [)" + objects + "]}";
}

// An OBJ file of a grid of n × n points and its quads, with a scene that puts it into a room: a file of about
// 64 n² bytes, which the host holds several times over as it reads it.
void WriteMeshScene(const fs::path& scene, const fs::path& obj, int n) {
  std::ofstream out(obj, std::ios::binary);
  char line[128];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", i * 0.5, j * 0.5, ((i * j) % 7) * 0.01);
      out << line;
    }
  for (int i = 0; i + 1 < n; ++i)
    for (int j = 0; j + 1 < n; ++j) {
      std::snprintf(line, sizeof line, "f %d %d %d %d\n", i * n + j + 1, i * n + j + 2, (i + 1) * n + j + 2,
                    (i + 1) * n + j + 1);
      out << line;
    }
  WriteText(scene, R"({"objects": [
  {"name": "Emitter", "type": "null", "position": [-100, -80, -200], "rotation": [-30, 20, 0]},
  {"name": "Vantorel", "type": "vantorel", "params": {"Orientation": 6, "EmitterObjectLink": "Emitter"},
   "children": [{"name": "Room", "type": "cube", "size": [600, 400, 800]},
                {"name": "Mesh", "type": "polygon", "obj": ")" +
                                obj.filename().string() + R"(", "scale": [0.3, 0.3, 0.3]}]}]})");
}

// Fills the group with file cache that it can give back: a process in it writes a file of that many bytes, makes
// it sure on disk and reads it twice, so that the cache is active. False when that could not be done.
bool FillWithFileCache(const OwnMemoryCgroup& group, const fs::path& file, Int64 bytes) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    group.Join();
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) _exit(1);
    std::vector<char> block(1 << 20, 'x');
    for (Int64 done = 0; done < bytes; done += static_cast<Int64>(block.size()))
      if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) _exit(1);
    if (fsync(fd) != 0) _exit(1);
    for (int pass = 0; pass < 2; ++pass) {
      if (lseek(fd, 0, SEEK_SET) != 0) _exit(1);
      while (read(fd, block.data(), block.size()) > 0) {
      }
    }
    _exit(close(fd) == 0 ? 0 : 1);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In a memory cgroup (a container's limit) the default memory limit is what the group's limit leaves past what it
// holds, less a margin for what the run takes beyond its budget (24 MiB and a 64th of the budget), so that the
// run's budget runs out before the group's memory does: a run that would hold far more than the group allows ends
// by itself and in order (status 0 or 1, one line, nothing left), never ended by the system; a run that fits in
// that room runs whole, a scene of a large OBJ file too; file cache that the group holds (an earlier program's
// files) is room, as the group gives it back; a --memory-limit above that room is cut to it with one line; a group
// that leaves too little room is refused before the scene is read; and the help names the default that holds in
// the group.
TEST(MemoryLimitTest, ARunInAMemoryCgroupKeepsWithinItsLimit) {
  if (!kMemoryFiguresHold)
    GTEST_SKIP() << "the address checker keeps freed memory aside and pads every block, so a run holds far more "
                    "memory than its budget counts";
  constexpr Int64 M = Int64(1) << 20;
  {
    const OwnMemoryCgroup probe(256 * M);
    if (!probe.Made()) GTEST_SKIP() << "no memory cgroup can be made here: " << probe.Why();
  }
  TempDir dir("memory_cgroup");
  const fs::path matrix = dir.path / "matrix.json", mesh = dir.path / "mesh.json", missing = dir.path / "missing.json";
  const fs::path room = dir.path / "room.json", model = dir.path / "model.json";
  // About 1 GB without limits; the mesh, a file of 100 MB, about 560 MB.
  WriteText(matrix, MatrixGenerators(10, 200, 40, 100));
  WriteMeshScene(mesh, dir.path / "mesh.obj", 1250);
  WriteText(room, ReadText(fs::path(VANTOREL_SOURCE_DIR) / "examples" / "box-room.json"));
  // A file of 23 MB, which runs whole with a budget of 165 MiB and not with 145 MiB: more than half of what a group
  // of 256 MiB leaves, less than what the margin leaves.
  WriteMeshScene(model, dir.path / "model.obj", 620);
  enum class Expect { InOrder, Whole, Cut, Refused };
  struct Case {
    const fs::path& scene;
    Int64 groupLimit;
    Expect expect;
    std::vector<std::string> more = {};
    Int64 cache = 0;  // file cache that the group holds before the run
  };
  const Case cases[] = {{matrix, 256 * M, Expect::InOrder},
                        {mesh, 256 * M, Expect::InOrder},
                        {model, 256 * M, Expect::Whole},
                        {room, 64 * M, Expect::Whole, {}, 56 * M},
                        {room, 64 * M, Expect::Whole, {"--memory-limit", "8M"}, 56 * M},
                        {matrix, 64 * M, Expect::InOrder, {}, 56 * M},
                        {matrix, 256 * M, Expect::Cut, {"--memory-limit", "8G"}},
                        {missing, 16 * M, Expect::Refused}};
  // What a group of 256 MiB leaves past the margin when it holds nothing yet: (256 - 24) * 64 / 65.
  constexpr Int64 kMost = 228 * M;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene.filename().string() + " in a memory cgroup of " + std::to_string(c.groupLimit >> 20) +
                 " MiB" + (c.more.empty() ? "" : " with " + c.more[0] + " " + c.more[1]) +
                 (c.cache != 0 ? " holding " + std::to_string(c.cache >> 20) + " MiB of file cache" : ""));
    const OwnMemoryCgroup group(c.groupLimit);
    ASSERT_TRUE(group.Made()) << group.Why();
    if (c.cache != 0) {
      ASSERT_TRUE(FillWithFileCache(group, dir.path / "cache", c.cache));
      // The group holds the cache, most of it active: more than the group could give a run if it were not room.
      EXPECT_GT(group.Stat(group.V2() ? "active_file" : "total_active_file"), c.cache / 2);
    }
    const fs::path out = dir.path / "out";
    std::vector<std::string> args = {"run",        c.scene.string(), "--out", out.string(),
                                     "--json", (out / "o.json").string()};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const HostRun run = RunHostChild(args, dir.path, [&] {
      alarm(120);  // a guard against a run that hangs
      group.Join();
    });
    fs::remove(dir.path / "cache");
    EXPECT_EQ(group.OomKills(), 0) << "the system ended the run for want of memory";
    if (c.expect == Expect::Refused) {
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_EQ(run.err.rfind("vantorel-host: the memory cgroup's limit of " + std::to_string(c.groupLimit >> 10) +
                                  " KiB (" + group.LimitFile() + ") leaves too little memory to run: the group holds ",
                              0),
                0u)
          << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ExpectEndedInOrder(run, out);
    if (c.expect == Expect::Whole) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err.find("memory limit"), std::string::npos) << run.err;
      EXPECT_TRUE(Frames(out / "o.json") == FramesWithoutLimits(dir.path, c.scene))
          << "the paths differ from those of a run without limits";
      fs::remove_all(out);
      continue;
    }
    const Int64 named = NamedLimit(run.err);
    EXPECT_GT(named, 0) << "no memory limit was reached:\n" << run.err;
    EXPECT_LE(named, kMost) << run.err;
    if (c.expect == Expect::Cut) {
      EXPECT_NE(run.err.find("vantorel-host: --memory-limit 8 GiB is more than the memory cgroup's limit of " +
                             std::to_string(c.groupLimit >> 10) + " KiB (" + group.LimitFile() +
                             ") leaves; the run holds at most "),
                std::string::npos)
          << run.err;
    }
    fs::remove_all(out);
  }
  // The help names the default that holds in the group: three quarters of the limit less 32 MiB or more.
  const OwnMemoryCgroup group(256 * M);
  ASSERT_TRUE(group.Made()) << group.Why();
  const HostRun help = RunHostChild({"run", "--help"}, dir.path, [&] { group.Join(); });
  ASSERT_EQ(help.status, 0) << help.err;
  const size_t at = help.out.find(" 24M, here ");
  ASSERT_NE(at, std::string::npos) << help.out;
  Int64 shown = 0;
  ASSERT_TRUE(ParseByteSize(help.out.substr(at + 11, help.out.find(' ', at + 11) - at - 11), shown)) << help.out;
  EXPECT_GE(shown, (256 - 32) * M / 4 * 3) << help.out;
  EXPECT_LE(shown, kMost) << help.out;
}

// Files on a file system that keeps them in memory (tmpfs) are memory of the group that wrote them, so in a memory
// cgroup what a run writes there counts against the room that the group leaves it: a run whose outputs (here 60
// frames of OBJ files, pictures and JSON, about 90 MB) would take a group of 64 MiB past its limit ends by itself
// with status 1 and one line that names the file and the room, where the system would end it; the file being
// written and the JSON are absent, no temporary is left, and the files of the frames before stay, each whole. The
// same run finishes whole where the group has room for it: with a smaller --memory-limit of the run's own, which is
// for its work and not for the files, and run again over the files of a first run, which give back their memory as
// they are replaced. Replaced files give back only what the system frees in the group: none while another process
// holds them open, none where another group wrote them; that run again ends by itself too.
TEST(MemoryLimitTest, OutputsInMemoryCountAgainstARunInAMemoryCgroup) {
  if (!kMemoryFiguresHold)
    GTEST_SKIP() << "the address checker keeps freed memory aside and pads every block, so a run holds far more "
                    "memory than its budget counts";
  if (!CanMount()) GTEST_SKIP() << "the system does not let the tests mount";
  constexpr Int64 M = Int64(1) << 20;
  {
    const OwnMemoryCgroup probe(64 * M);
    if (!probe.Made()) GTEST_SKIP() << "no memory cgroup can be made here: " << probe.Why();
  }
  TempDir dir("memory_tmpfs");
  const fs::path scene = dir.path / "frames.json", mem = dir.path / "mem";
  WriteText(scene, R"({"document": {"fps": 30, "minFrame": 0, "maxFrame": 59}, "objects": [
  {"name": "M", "type": "matrix", "position": [0, 0, -300], "rotation": [-10, 5, 0],
   "grid": {"count": [20, 20, 1], "spacing": [4, 4, 0]}},
  {"name": "V", "type": "vantorel", "params": {"Orientation": 7, "EmitterMatrixLink": "M", "LengthMode": 1,
   "Count": 20, "RandomAngle": 0.0}, "children": [{"name": "R", "type": "cube", "size": [800, 800, 800]},
                                                  {"name": "B", "type": "sphere", "radius": 150, "segments": 24}]}]})");
  fs::create_directories(mem);
  // What a run without limits writes on disk.
  const fs::path free = dir.path / "free";
  const HostRun plain = RunHostChild({"run", scene.string(), "--out", free.string()}, dir.path);
  ASSERT_EQ(plain.status, 0) << plain.err;
  struct Case {
    const char* what;
    Int64 groupLimit;
    std::vector<std::string> more;  // further options
    int runs;                       // into the same folders
    bool whole;                     // or ended by itself
    bool holdOpen = false;          // a process outside the group holds the OBJ files open during the last run
    Int64 firstGroup = 0;           // the runs before the last in a group of their own, of that limit
    std::string ownFrames = "";     // frames that the last run's group first writes into a folder of its own
  };
  const Case cases[] = {{"a group of 1 GiB, --memory-limit 64M", 1024 * M, {"--memory-limit", "64M"}, 1, true},
                        {"a group of 160 MiB, run twice", 160 * M, {}, 2, true},
                        {"a group of 64 MiB", 64 * M, {}, 1, false},
                        {"a group of 128 MiB holding 40 frames of its own, run over the files of a group of 256 MiB",
                         128 * M, {}, 2, false, false, 256 * M, "0:39"},
                        {"a group of 160 MiB, run twice, the first run's OBJ files held open", 160 * M, {}, 2, false,
                         true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OwnMemoryCgroup group(c.groupLimit), first(c.firstGroup > 0 ? c.firstGroup : c.groupLimit);
    ASSERT_TRUE(group.Made()) << group.Why();
    ASSERT_TRUE(first.Made()) << first.Why();
    // The tmpfs is the test's own, held by a descriptor; the runs write into it from there.
    const int held = OwnTmpfs(mem, "size=256m");
    ASSERT_GE(held, 0);
    struct Held {
      int fd;
      ~Held() { close(fd); }
    } holding{held};
    const fs::path in = "/proc/self/fd/" + std::to_string(held);
    std::vector<std::string> args = {"run", scene.string(), "--out", "out", "--json", "o.json"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    HostRun run;
    std::string firstJson;
    std::vector<int> openFiles;
    struct Closed {
      std::vector<int>& fds;
      ~Closed() {
        for (int fd : fds) close(fd);
      }
    } closing{openFiles};
    for (int i = 0; i < c.runs; ++i) {
      const bool last = i + 1 == c.runs;
      const OwnMemoryCgroup& runsIn = last || c.firstGroup == 0 ? group : first;
      if (last && !c.ownFrames.empty()) {
        const HostRun own = RunHostChild({"run", scene.string(), "--frames", c.ownFrames, "--out", "own"}, dir.path,
                                         [&] {
                                           alarm(120);
                                           if (fchdir(held) != 0) _exit(127);
                                           runsIn.Join();
                                         });
        ASSERT_EQ(own.status, 0) << own.err;
      }
      if (last && c.holdOpen)
        for (const std::string& name : Entries(in / "out"))
          if (fs::path(name).extension() == ".obj") openFiles.push_back(open((in / "out" / name).c_str(), O_RDONLY));
      run = RunHostChild(args, dir.path, [&] {
        alarm(120);
        if (fchdir(held) != 0) _exit(127);
        runsIn.Join();
      });
      EXPECT_EQ(runsIn.OomKills(), 0) << "the system ended run " << i + 1 << " for want of memory";
      if (!last) firstJson = ReadText(in / "o.json");
      if (c.whole || !last) {
        // Every file there, as a run without limits writes it.
        ASSERT_EQ(run.status, 0) << "run " << i + 1 << ": " << run.err;
        EXPECT_EQ(Entries(in), (std::vector<std::string>{"o.json", "out"}));
        EXPECT_EQ(Entries(in / "out"), Entries(free));
        for (const std::string& name : Entries(free))
          EXPECT_TRUE(ReadText(in / "out" / name) == ReadText(free / name)) << name << " is not whole";
      }
    }
    if (c.whole) continue;
    ASSERT_EQ(run.status, 1) << run.err;
    // One line says why, the last, naming the file and the room; none says that memory ran out otherwise.
    const size_t last = run.err.rfind('\n', run.err.size() - 2) + 1;
    const std::string line = run.err.substr(last), start = "vantorel-host: cannot write ";
    const std::string why = ": it lies in memory (tmpfs), which counts against the room of ";
    ASSERT_EQ(line.rfind(start, 0), 0u) << run.err;
    ASSERT_NE(line.find(why), std::string::npos) << run.err;
    const std::string end = " that the memory cgroup leaves the run, and that room has no space left for it\n";
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << run.err;
    const Int64 room = NamedLimit("memory limit of " + line.substr(line.find(why) + why.size()));
    EXPECT_GT(room, 0) << run.err;
    EXPECT_LE(room, CgroupMemoryLimit(c.groupLimit, 0)) << run.err;  // the room of an empty group
    EXPECT_EQ(run.err.find("out of memory"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("was reached; allocations past it failed"), std::string::npos) << run.err;
    // The file being written is absent, and so is the JSON, or they are the first run's as it left them; nothing
    // hidden is left.
    const std::string failed = line.substr(start.size(), line.find(why) - start.size());
    std::vector<std::string> top = {"out"};
    if (c.runs == 1) {
      EXPECT_FALSE(fs::exists(in / failed)) << failed;
    } else {
      EXPECT_TRUE(ReadText(in / "o.json") == firstJson) << "the first run's JSON was changed";
      top.insert(top.begin(), "o.json");
    }
    if (!c.ownFrames.empty()) top.push_back("own");
    EXPECT_EQ(Entries(in), top);
    // Every file written is whole, and the frames before the last one written are there whole: each with its OBJ
    // file and its pictures.
    auto frameOf = [](const std::string& name) { return std::stoi(name.substr(name.find("frame") + 5, 4)); };
    const std::vector<std::string> written = Entries(in / "out");
    ASSERT_FALSE(written.empty()) << "no frame was written:\n" << run.err;
    int lastFrame = 0;
    for (const std::string& name : written) lastFrame = std::max(lastFrame, frameOf(name));
    for (const std::string& name : written) {
      EXPECT_NE(name[0], '.') << name;
      EXPECT_TRUE(ReadText(in / "out" / name) == ReadText(free / name)) << name << " is not whole";
    }
    for (const std::string& name : Entries(free)) {
      const bool before = frameOf(name) < lastFrame;
      EXPECT_TRUE(!before || std::find(written.begin(), written.end(), name) != written.end())
          << name << " is missing";
    }
  }
}

// A scene nested as deep as scenes may be: nulls 498 deep, holding a generator whose room is the 500th level.
std::string NestedScene() {
  const int depth = 498;
  std::string text = R"({"objects": [)";
  for (int i = 0; i < depth; ++i)
    text += R"({"type": "null", "name": "n)" + std::to_string(i) + R"(", "children": [)";
  text += R"({"name": "Emitter", "type": "null", "position": [-100, -80, -200], "rotation": [-30, 20, 0]},
    {"name": "Vantorel", "type": "vantorel", "params": {"Orientation": 6, "EmitterObjectLink": "Emitter"},
     "children": [{"name": "Room", "type": "cube", "size": [600, 400, 800]}]})";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]}";
}

// The program makes sure of the stack that its deepest work needs (a scene nested as deep as it may be, a
// picture's text) before it begins: a small stack limit is raised as far as the hard limit lets it, or, where the
// hard limit is too low, the work runs on a thread with a stack of its own; either way the run gives what it gives
// without the limit, a run that fails too (its status and its message).
TEST(MemoryLimitTest, TheProgramMakesSureOfTheStackItNeeds) {
  TempDir dir("memory_stack");
  const fs::path room = dir.path / "room.json", nested = dir.path / "nested.json", missing = dir.path / "missing.json";
  WriteText(room, ReadText(fs::path(VANTOREL_SOURCE_DIR) / "examples" / "box-room.json"));
  WriteText(nested, NestedScene());
  // Before the program begins, the system's loader and the C library's start-up take stack of their own, and the
  // environment lies on the stack too: at 12 KiB they fail now and then, and the address checker's start-up at
  // 16 KiB. The table starts above what they take.
#if defined(__SANITIZE_ADDRESS__)
  constexpr rlim_t kLeast = 32;
#else
  constexpr rlim_t kLeast = 24;
#endif
  struct Case {
    const fs::path& scene;
    rlim_t soft, hard;  // KiB; RLIM_INFINITY: the hard limit as it is
    int status = 0;     // the run's status, with and without the limit
  };
  const Case cases[] = {{room, kLeast, RLIM_INFINITY}, {room, 32, RLIM_INFINITY},    {room, 80, RLIM_INFINITY},
                        {room, 200, RLIM_INFINITY},    {nested, kLeast, RLIM_INFINITY}, {nested, 200, RLIM_INFINITY},
                        {room, 32, 32},                {room, 80, 80},               {nested, 1000, 1000},
                        {missing, 80, RLIM_INFINITY, 2}, {missing, 80, 80, 2}};
  for (const Case& c : cases) {
    const std::string hard = c.hard == RLIM_INFINITY ? "as it is" : std::to_string(c.hard);
    SCOPED_TRACE(c.scene.filename().string() + " under ulimit -s " + std::to_string(c.soft) + ", hard " + hard);
    const fs::path free = dir.path / "free", out = dir.path / "out";
    const HostRun plain = RunHostChild({"run", c.scene.string(), "--out", free.string(), "--json",
                                        (free / "o.json").string()},
                                       dir.path);
    ASSERT_EQ(plain.status, c.status) << plain.err;
    const HostRun run = RunHostChild(
        {"run", c.scene.string(), "--out", out.string(), "--json", (out / "o.json").string()}, dir.path, [&] {
          alarm(120);
          rlimit stack{};
          if (getrlimit(RLIMIT_STACK, &stack) != 0) _exit(126);
          stack.rlim_cur = c.soft * 1024;
          if (c.hard != RLIM_INFINITY) stack.rlim_max = c.hard * 1024;
          if (setrlimit(RLIMIT_STACK, &stack) != 0) _exit(126);
        });
    ASSERT_EQ(run.status, c.status) << run.err;
    if (c.status != 0) {
      EXPECT_EQ(run.err, plain.err);
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    EXPECT_EQ(Entries(out), Entries(free));
    EXPECT_EQ(ReadText(out / "o.json"), ReadText(free / "o.json"));
    fs::remove_all(free);
    fs::remove_all(out);
  }
}

// The line that refuses to begin for want of stack names the stack that the limit would have to be raised to (what
// the stack holds already and what the work needs), the limits as ulimit gives them, and what stood in the way of
// a thread with a stack of its own: no thread to be had, or an address-space limit that leaves no room for its
// stack.
TEST(MemoryLimitTest, TheStackRefusalNamesWhatIsSoughtAndWhatStandsInTheWay) {
  constexpr Int64 K = 1024;
  struct Case {
    int error;
    Int64 soft, hard, needed, space;  // bytes; hard below 0: unlimited; space 0: no address-space limit
    std::string expected;
  };
  const std::string start = "the stack limit (ulimit -s) of 100 KiB cannot be raised to the 2200 KiB that the "
                            "program needs (its hard limit is ";
  const Case cases[] = {
      {EAGAIN, 100 * K, 2048 * K, 2200 * K, 0,
       start + "2048 KiB), and no thread with a stack of its own can be started: " + std::strerror(EAGAIN)},
      {EAGAIN, 100 * K, -1, 2200 * K, 0,
       start + "unlimited), and no thread with a stack of its own can be started: " + std::strerror(EAGAIN)},
      {EAGAIN, 100 * K, 2048 * K, 2200 * K, 60000 * K,
       start + "2048 KiB), and no thread with a stack of its own can be started: " + std::strerror(EAGAIN)},
      {ENOMEM, 100 * K, 2048 * K, 2200 * K, 60000 * K,
       start + "2048 KiB), and the address-space limit (ulimit -v) of 60000 KiB leaves no room for a thread with a "
               "stack of its own ("},
      {ENOMEM, 100 * K, 2048 * K, 2200 * K, 0,
       start + "2048 KiB), and no thread with a stack of its own can be started: " + std::strerror(ENOMEM)},
  };
  for (const Case& c : cases) {
    const std::string line = StackRefused(c.error, c.soft, c.hard, c.needed, c.space);
    EXPECT_EQ(line.substr(0, c.expected.size()), c.expected);
  }
}

// Where the address-space limit leaves no room for the stack of a thread of its own, the work does not run and the
// refusal names that limit, not the stack or process limit. (In a child process, which has the test program's
// memory but none of its threads.)
TEST(MemoryLimitTest, AThreadStackThatCannotBeMappedIsRefusedForTheAddressSpaceLimit) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    // A megabyte of address space beside what the child maps now: less than any thread's stack.
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) != 0) _exit(126);
    space.rlim_cur = static_cast<rlim_t>(AddressSpaceInUse() + (Int64(1) << 20));
    if (setrlimit(RLIMIT_AS, &space) != 0) _exit(126);
    bool ran = false;
    int status = -1;
    const int error = RunOnStackOfItsOwn(
        [&] {
          ran = true;
          return 0;
        },
        status);
    const std::string line = std::to_string(error) + " " + (ran ? "ran" : "not-run") + " " +
                             StackRefused(error, Int64(3) << 20) + "|" + KibText(static_cast<Int64>(space.rlim_cur));
    _exit(write(pipeEnds[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 126);
  }
  close(pipeEnds[1]);
  std::string got;
  char buffer[512];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << got;
  const size_t bar = got.rfind('|');
  ASSERT_NE(bar, std::string::npos) << got;
  EXPECT_EQ(got.rfind(std::to_string(ENOMEM) + " not-run the stack limit (ulimit -s) of ", 0), 0u) << got;
  EXPECT_NE(got.find(" cannot be raised to the 3072 KiB that the program needs (its hard limit is "), std::string::npos)
      << got;
  EXPECT_NE(got.find("), and the address-space limit (ulimit -v) of " + got.substr(bar + 1) +
                     " leaves no room for a thread with a stack of its own ("),
            std::string::npos)
      << got;
}

// The thread of the program's work is where a signal sent to the program lands: the thread that waits for it holds
// every signal back, from before the work's thread begins, and gives the caller's signal mask back afterwards; the
// work itself runs with the caller's mask. So the run's handlers, which remove its temporary files, run on the
// thread that makes them, which holds the ending signals back while it does. (In a child process, whose only thread
// besides the work's is the waiting one: the kernel gives a signal sent to the program to its first thread when
// that thread takes it.)
std::atomic<pid_t> gSignalledOn{0};
extern "C" void NoteSignalledThread(int) { gSignalledOn = gettid(); }

TEST(MemoryLimitTest, TheWorkOnAStackOfItsOwnTakesTheSignalsSentToTheProgram) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct sigaction note {};
    note.sa_handler = NoteSignalledThread;
    sigemptyset(&note.sa_mask);
    sigset_t before, after, during;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    int code = 10;
    for (const int sent : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2}) {
      if (sigaction(sent, &note, nullptr) != 0) _exit(2);
      gSignalledOn = 0;
      pid_t worker = 0;
      int status = -1;
      const int error = RunOnStackOfItsOwn(
          [&] {
            worker = gettid();
            pthread_sigmask(SIG_SETMASK, nullptr, &during);
            kill(getpid(), sent);
            while (gSignalledOn == 0) sched_yield();
            return 7;
          },
          status);
      pthread_sigmask(SIG_SETMASK, nullptr, &after);
      if (error != 0 || status != 7) _exit(3);
      if (gSignalledOn != worker) _exit(code);  // 10 and on: the signal that the waiting thread took
      for (int s = 1; s < NSIG; ++s)
        if (sigismember(&before, s) != sigismember(&after, s) || sigismember(&before, s) != sigismember(&during, s))
          _exit(4);
      ++code;
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no handler; 3: the work did not run; 4: a signal mask not the caller's; "
                                       "10 and on: the waiting thread took the signal (10 SIGINT, 11 SIGTERM, ...)";
}

// Whether any process or thread of the system runs with that real user id.
bool UserHasProcesses(uid_t user) {
  DIR* proc = opendir("/proc");
  if (!proc) return true;
  bool found = false;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::istringstream status(ReadText(fs::path("/proc") / entry->d_name / "status"));
    std::string key;
    uid_t real = 0;
    for (std::string line; std::getline(status, line);)
      if (std::istringstream(line) >> key >> real && key == "Uid:" && real == user) found = true;
  }
  closedir(proc);
  return found;
}

// A user id of no account that no process has, held by this test program alone while it lives. The process limit
// (ulimit -u) counts every process and thread of a user on the whole system, so the same test run at the same time
// by another test program (another build's, another checkout's, another ctest job) must not take the same id: the
// runs would take each other's threads. Each id is claimed by binding a socket of the abstract namespace named
// after it, which the system lets go when the holder ends, however it ends; an id that some other program uses is
// passed over. Empty (0) when none is free.
class LoneUser {
 public:
  LoneUser() {
    for (uid_t id = 64900; id < 64990 && user_ == 0; ++id) {
      if (getpwuid(id) != nullptr) continue;
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return;
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string name = "vantorel-tests-lone-user-" + std::to_string(id);
      std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] == 0: the abstract namespace
      const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 && !UserHasProcesses(id)) {
        fd_ = fd;
        user_ = id;
      } else {
        close(fd);
      }
    }
  }
  ~LoneUser() {
    if (fd_ >= 0) close(fd_);
  }
  LoneUser(const LoneUser&) = delete;
  LoneUser& operator=(const LoneUser&) = delete;
  uid_t Id() const { return user_; }

 private:
  uid_t user_ = 0;
  int fd_ = -1;
};

// In a child process: the host copied into the folder (CopyHostInto) runs as the lone user with at most the
// given number of processes and threads for that user: one leaves the program no thread beside its own.
void AsLoneUserWithThreads(const fs::path& copy, uid_t user, rlim_t threads) {
#if defined(__SANITIZE_ADDRESS__)
  // LeakSanitizer looks for leaks at the end from a task of its own, for which the limit leaves no room; the other
  // tests look for the run's leaks.
  const char* options = getenv("ASAN_OPTIONS");
  const std::string asan =
      (options != nullptr && *options != '\0' ? std::string(options) + ":" : std::string()) + "detect_leaks=0";
  if (setenv("ASAN_OPTIONS", asan.c_str(), 1) != 0) _exit(127);
#endif
  const rlimit limit{threads, threads};
  if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(127);
  AsOrdinaryUserWithHostCopy(copy, user);
}

// Threads that cannot be had (a process limit, as an ordinary user's ulimit -u or a container's gives) end
// nothing: Embree builds with the threads there are, and the paths are those of a run without limits. The limit
// holds from the start, so the outcome does not hang on when a thread is asked for.
TEST(MemoryLimitTest, AProcessLimitLeavesTheRunWhole) {
  if (geteuid() != 0) GTEST_SKIP() << "the tests cannot run the host as a user of its own (they need root)";
  const LoneUser lone;
  if (lone.Id() == 0) GTEST_SKIP() << "no user id from 64900 to 64989 is free of accounts, processes and other tests";
  const uid_t user = lone.Id();
  if (!CanDropRoot(user)) GTEST_SKIP() << "the tests cannot run the host as a user of its own";
  SharedTempDir scratch("memory_processes");
  if (scratch.path.empty()) GTEST_SKIP() << "no temporary folder that another user may enter";
  const fs::path copy = scratch.path / "copy";
  const fs::path host = CopyHostInto(copy);
  const fs::path scene = scratch.path / "sphere.json", out = scratch.path / "out";
  WriteText(scene, ReadText(fs::path(VANTOREL_SOURCE_DIR) / "examples" / "sphere-in-cube.json"));
  OpenToOthers(scratch.path);
  const nlohmann::json whole = FramesWithoutLimits(scratch.path, scene);
  ASSERT_TRUE(whole.is_array());
  // A stack limit whose hard limit is too low for the program takes a thread with a stack of its own; where the
  // process limit leaves none, the program ends with status 2 and one line that names the stack limit and the
  // stack sought (what the stack holds already and what the work needs), having made nothing.
  struct Case {
    rlim_t threads;
    rlim_t stackKib;  // the soft and hard stack limit; 0: as it is
  };
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kWorkKib = 16 * 1024;
#else
  constexpr long kWorkKib = 2 * 1024;
#endif
  for (const Case c : {Case{1, 0}, Case{2, 0}, Case{4, 0}, Case{1, 80}, Case{2, 80}}) {
    SCOPED_TRACE("ulimit -u " + std::to_string(c.threads) + ", ulimit -s " + std::to_string(c.stackKib));
    fs::create_directory(out);
    ASSERT_EQ(chown(out.c_str(), user, user), 0);
    const HostRun run = RunHostChild(
        {"run", scene.string(), "--out", out.string(), "--json", (out / "o.json").string()}, scratch.path,
        [&] {
          alarm(120);
          const rlimit stack{c.stackKib * 1024, c.stackKib * 1024};
          if (c.stackKib != 0 && setrlimit(RLIMIT_STACK, &stack) != 0) _exit(126);
          AsLoneUserWithThreads(copy, user, c.threads);
        },
        nullptr, host.string());
    if (c.stackKib != 0 && c.threads == 1) {
      EXPECT_EQ(run.status, 2) << run.err;
      const std::string start = "vantorel-host: the stack limit (ulimit -s) of 80 KiB cannot be raised to the ";
      EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
      long sought = 0;
      std::istringstream(run.err.substr(std::min(start.size(), run.err.size()))) >> sought;
      EXPECT_GT(sought, kWorkKib) << run.err;
      EXPECT_NE(run.err.find(" KiB that the program needs (its hard limit is 80 KiB), and no thread with a stack of "
                             "its own can be started: "),
                std::string::npos)
          << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
      EXPECT_TRUE(fs::is_empty(out));
    } else {
      ExpectEndedInOrder(run, out);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(Frames(out / "o.json") == whole) << "the paths differ from those of a run without limits";
    }
    fs::remove_all(out);
  }
}

}  // namespace
