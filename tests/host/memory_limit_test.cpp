// The memory limit of a run: one byte budget that the host's allocator, the program's operator new (shared by the
// modules) and Embree charge; past it allocations fail as when memory runs out, and the run ends in order. So does
// a run under the system's limits on address space and processes, which take memory and threads away.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "c4d.h"
#include "host_test_support.h"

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
// or status 1, one line saying that memory ran out, and no JSON. Either way no temporary file is left.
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
  const std::string message = "out of memory: the run reached its memory limit";
  const size_t at = run.err.find(message);
  ASSERT_NE(at, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(message, at + 1), std::string::npos) << run.err;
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

// Under an address-space limit (ulimit -v) the ray collider's Embree gets only the threads that can be had, and the
// default memory limit leaves room for what the budget does not count: a scene that fits runs whole, with the
// paths it has without limits, and a path that would fill any memory is cut where the budget, not the address
// space, runs out, so that the run says so.
TEST(MemoryLimitTest, AnAddressSpaceLimitLeavesTheRunInOrder) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  TempDir dir("memory_address_space");
  const fs::path sphere = dir.path / "sphere.json", endless = dir.path / "endless.json";
  WriteText(sphere, ReadText(fs::path(VANTOREL_SOURCE_DIR) / "examples" / "sphere-in-cube.json"));
  WriteText(endless, EndlessPath());
  const nlohmann::json whole = FramesWithoutLimits(dir.path, sphere);
  ASSERT_TRUE(whole.is_array());
  struct Case {
    const fs::path& scene;
    rlim_t kib;  // the address-space limit
    bool whole;  // the run gives what it gives without limits
  };
  // From little more than the run needs, through limits at which Embree's threads could not all be started or
  // left no room for the run's memory, to one that leaves room for everything.
  const Case cases[] = {{sphere, 150000, true},   {sphere, 190000, true},  {sphere, 220000, true},
                        {sphere, 230000, true},   {sphere, 280000, true},  {sphere, 1000000, true},
                        {endless, 100000, false}, {endless, 180000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene.filename().string() + " under ulimit -v " + std::to_string(c.kib));
    const fs::path out = dir.path / "out";
    const HostRun run = RunHostChild(
        {"run", c.scene.string(), "--out", out.string(), "--json", (out / "o.json").string()}, dir.path, [&] {
          alarm(120);  // a guard against a run that hangs
          const rlimit limit{c.kib * 1024, c.kib * 1024};
          if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        });
    ExpectEndedInOrder(run, out);
    if (c.whole) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(Frames(out / "o.json") == whole) << "the paths differ from those of a run without limits";
    } else {
      const Int64 named = NamedLimit(run.err);
      EXPECT_GT(named, 0) << "no memory limit was reached:\n" << run.err;
      EXPECT_LT(named, static_cast<Int64>(c.kib * 1024)) << run.err;
    }
    fs::remove_all(out);
  }
}

// A user id of no account, so that no other process (of another test) counts against its process limit.
constexpr uid_t kLoneUser = 64997;

// In a child process: the host copied into the folder (CopyHostInto) runs as the lone user with at most the
// given number of processes and threads for that user: one leaves the program no thread beside its own.
void AsLoneUserWithThreads(const fs::path& copy, rlim_t threads) {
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
  AsOrdinaryUserWithHostCopy(copy, kLoneUser);
}

// Threads that cannot be had (a process limit, as an ordinary user's ulimit -u or a container's gives) end
// nothing: Embree builds with the threads there are, and the paths are those of a run without limits. The limit
// holds from the start, so the outcome does not hang on when a thread is asked for.
TEST(MemoryLimitTest, AProcessLimitLeavesTheRunWhole) {
  if (geteuid() != 0 || !CanDropRoot(kLoneUser)) GTEST_SKIP() << "the tests cannot run the host as a user of its own (they need root)";
  SharedTempDir scratch("memory_processes");
  if (scratch.path.empty()) GTEST_SKIP() << "no temporary folder that another user may enter";
  const fs::path copy = scratch.path / "copy";
  const fs::path host = CopyHostInto(copy);
  const fs::path scene = scratch.path / "sphere.json", out = scratch.path / "out";
  WriteText(scene, ReadText(fs::path(VANTOREL_SOURCE_DIR) / "examples" / "sphere-in-cube.json"));
  OpenToOthers(scratch.path);
  const nlohmann::json whole = FramesWithoutLimits(scratch.path, scene);
  ASSERT_TRUE(whole.is_array());
  for (const rlim_t threads : {1, 2, 4}) {
    SCOPED_TRACE("ulimit -u " + std::to_string(threads));
    fs::create_directory(out);
    ASSERT_EQ(chown(out.c_str(), kLoneUser, kLoneUser), 0);
    const HostRun run = RunHostChild(
        {"run", scene.string(), "--out", out.string(), "--json", (out / "o.json").string()}, scratch.path,
        [&] {
          alarm(120);
          AsLoneUserWithThreads(copy, threads);
        },
        nullptr, host.string());
    ExpectEndedInOrder(run, out);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Frames(out / "o.json") == whole) << "the paths differ from those of a run without limits";
    fs::remove_all(out);
  }
}

}  // namespace
