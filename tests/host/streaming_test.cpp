// `vantorel-host run` writes each frame as soon as it is evaluated: its destinations are made and opened before the
// first frame, its memory does not grow with the number of frames, and a run that fails leaves no half file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host_test_support.h"
#include "run_output.h"

namespace {
namespace fs = std::filesystem;

std::string BoxRoom(int lastFrame) { return BoxRoomScene(lastFrame, R"("Length": 4000.0, "RandomAngle": 0.0)"); }

std::string FrameName(int frame) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", frame);
  return buf;
}

// Every file under the folder, by name relative to it.
std::vector<std::string> FilesUnder(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StreamingTest, DestinationsThatCannotBeWrittenAreBadOptionsAndNothingIsWritten) {
  TempDir dir("stream_bad");
  WriteText(dir.path / "scene.json", BoxRoom(3));
  WriteText(dir.path / "plain.txt", "a file");
  const std::string out = (dir.path / "out").string();
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {"json that cannot be opened", {"--out", out, "--json", "/proc/vantorel_result.json"},
       "--json /proc/vantorel_result.json: cannot write"},
      {"out that cannot be made", {"--out", (dir.path / "plain.txt" / "out").string(), "--json", "-"},
       "cannot create the directory"},
      {"json onto the out folder", {"--out", out, "--json", out}, "is the --out directory"},
      {"json onto the out folder, written differently", {"--out", out + "/", "--json", out + "/sub/.."},
       "is the --out directory"},
      {"json onto a spline file", {"--out", out, "--json", out + "/Vantorel_frame0002.obj"},
       "is a file that the run writes into the --out directory"},
      {"json onto a picture", {"--out", out, "--json", out + "/frame0003_top.png", "--view", "top"},
       "is a file that the run writes into the --out directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"run", (dir.path / "scene.json").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const HostRun run = RunHost(args, dir.path);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("frame 0:"), std::string::npos) << "no frame ran: " << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(FilesUnder(dir.path), (std::vector<std::string>{"plain.txt", "scene.json"}));
  }
}

TEST(StreamingTest, TheJsonMayGoIntoTheOutFolderBesideTheFilesOfTheRun) {
  TempDir dir("stream_into_out");
  WriteText(dir.path / "scene.json", BoxRoom(3));
  const fs::path out = dir.path / "out";
  // Frame 9 is not among the frames run, so its picture's name is free; the run's temporary files have names of
  // their own, so a picture's name with ".part" is free too.
  for (const char* name : {"result.json", "frame0009_perspective.png", "frame0000_perspective.svg.part"}) {
    SCOPED_TRACE(name);
    const HostRun run = RunHost({"run", (dir.path / "scene.json").string(), "--frames", "0:1", "--out", out.string(),
                                 "--json", (out / name).string()},
                                dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(ReadText(out / name))["frames"].size(), 2u);
    fs::remove_all(out);
  }
}

TEST(StreamingTest, AFailedRunLeavesTheFramesItCompletedAndNoHalfFile) {
  TempDir dir("stream_fail");
  WriteText(dir.path / "scene.json", BoxRoom(100000));
  const fs::path out = dir.path / "out";
  // While the run is stopped after some frame K, a folder is put in the way of frame K+2's picture.
  std::string blocked;
  const HostRun run = RunHostChild(
      {"run", (dir.path / "scene.json").string(), "--out", out.string(), "--json", (out / "result.json").string()},
      dir.path, [] { alarm(60); },
      [&](pid_t child) {
        WaitForFile(out / "frame0000_perspective.svg");
        kill(child, SIGSTOP);
        int done = 0;
        while (fs::exists(out / ("frame" + FrameName(done + 1) + "_perspective.svg"))) ++done;
        blocked = "frame" + FrameName(done + 2) + "_perspective.png";
        fs::create_directories(out / blocked / "in the way");
        kill(child, SIGCONT);
      });
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("cannot write " + (out / blocked).string()), std::string::npos) << run.err;
  // Every frame before it is whole, that frame's OBJ file too; no temporary file and no JSON.
  const int failed = std::stoi(blocked.substr(5, 4));
  std::vector<std::string> expected = {blocked, blocked + "/in the way"};
  for (int f = 0; f <= failed; ++f) {
    expected.push_back("Vantorel_frame" + FrameName(f) + ".obj");
    if (f == failed) continue;
    expected.push_back("frame" + FrameName(f) + "_perspective.png");
    expected.push_back("frame" + FrameName(f) + "_perspective.svg");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesUnder(out), expected);
}

TEST(StreamingTest, MemoryDoesNotGrowWithTheNumberOfFrames) {
  if (!kMemoryFiguresHold) GTEST_SKIP() << "memory figures do not hold under the address sanitizer";
  TempDir dir("stream_frames");
  WriteText(dir.path / "scene.json", BoxRoom(19999));
  auto peak = [&](const char* frames) {
    const HostRun run = RunHostChild(
        {"run", (dir.path / "scene.json").string(), "--frames", frames, "--json", (dir.path / "out.json").string()},
        dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.peakKb;
  };
  const long few = peak("0:9"), many = peak("0:19999");
  // Each frame of this scene takes about 10 kB when it is kept: 20,000 frames would add some 200 MB.
  EXPECT_LT(many - few, 8 * 1024) << "peak resident memory " << few << " kB for 10 frames, " << many
                                  << " kB for 20,000";
  const auto j = nlohmann::json::parse(ReadText(dir.path / "out.json"));
  ASSERT_EQ(j["frames"].size(), 20000u);
  EXPECT_EQ(j["frames"][19999]["frame"], 19999);
}

TEST(StreamingTest, TheWriterGivesOneDocumentWithTheConsoleLinesLast) {
  FrameResult f;
  f.frame = 4;
  GeneratorFrame g;
  g.name = "G";
  g.output.kind = OutputShape::Kind::Spline;
  g.output.points = {Vector(1, 2, 3)};
  f.generators.push_back(g);
  for (int frames : {0, 1, 3}) {
    SCOPED_TRACE(frames);
    std::ostringstream text;
    JsonDocumentWriter writer(text);
    for (int i = 0; i < frames; ++i) writer.Frame(f);
    // Lines that arrive while the frames are written still join the document.
    writer.Finish({"started", "printed while evaluating"});
    const auto j = nlohmann::ordered_json::parse(text.str());
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j.begin().key(), "frames");
    EXPECT_EQ(j["frames"].size(), static_cast<size_t>(frames));
    EXPECT_EQ(j["console"], nlohmann::json::array({"started", "printed while evaluating"}));
    if (frames > 0) {
      EXPECT_EQ(j["frames"][frames - 1]["generators"][0]["output"]["points"][0][2], 3.0);
    }
    EXPECT_EQ(text.str(), FramesToJson({"started", "printed while evaluating"}, std::vector<FrameResult>(frames, f)));
  }
}

}  // namespace
