// The memory limit of a run: one byte budget that the host's allocator, the program's operator new (shared by the
// modules) and Embree charge; past it allocations fail as when memory runs out, and the run ends in order.
#include <gtest/gtest.h>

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

}  // namespace
