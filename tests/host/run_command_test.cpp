// `vantorel-host run` as a person calls it: the program, a real module file, scene files and what it writes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host_test_support.h"
#include "command_line.h"
#include "run_command.h"

namespace {
namespace fs = std::filesystem;

// Shared scene with frames 0 to 3, one generator at (0,10,0) with a cube child, and a spline
// beside it. The "frames outside" case, the version tests and the output test all rely on these
// values.
const char* const kSmallScene = R"({"document": {"fps": 30, "minFrame": 0, "maxFrame": 3},
 "objects": [
  {"name": "Vantorel", "type": "vantorel", "position": [0, 10, 0], "params": {"Length": 800.0, "Seed": 3},
   "children": [{"name": "Room", "type": "cube", "size": [400, 300, 500]}]},
  {"name": "Marker", "type": "spline", "points": [[0, 0, 0], [50, 50, 0]]}
 ]})";

// Each case runs the program once in the same temporary folder and must stop before writing
// anything at all.
TEST(RunCommandTest, BadInputIsReportedWithStatusTwoAndWritesNothing) {
  TempDir dir("run_bad");
  WriteText(dir.path / "good.json", kSmallScene);
  struct Case {
    const char* name;
    std::string scene;                  // empty: use good.json
    std::vector<std::string> extra;     // more arguments
    std::string message;                // expected on standard error
  };
  const Case cases[] = {
      {"malformed", "{\"objects\": [\n  {\"name\": \"A\" \"type\": \"null\"}]}", {}, ":2:21: malformed JSON: syntax error while parsing object - unexpected string literal"},
      {"type", R"({"objects": [{"name": "A", "type": "teapot"}]})", {}, "object \"A\" (objects[0]): unknown type \"teapot\""},
      {"param", R"({"objects": [{"name": "V", "type": "vantorel", "params": {"Colour": 1}}]})", {},
       "object \"V\" (objects[0]) params: unknown parameter \"Colour\""},
      {"value", R"({"objects": [{"name": "V", "type": "vantorel", "params": {"Length": "long"}}]})", {},
       "parameter \"Length\": expected a number, got \"long\""},
      {"link", R"({"objects": [{"name": "V", "type": "vantorel", "params": {"DirectionLink": "Arrow"}}]})", {},
       "parameter \"DirectionLink\": no object or tag is named \"Arrow\""},
      {"duplicate", R"({"objects": [{"name": "A", "type": "null"}, {"name": "A", "type": "null"}]})", {},
       "object \"A\" (objects[1]): name \"A\" is already used by object \"A\" (objects[0])"},
      {"obj", R"({"objects": [{"name": "P", "type": "polygon", "obj": "nowhere/gone.obj"}]})", {},
       "object \"P\" (objects[0]): field \"obj\": cannot read OBJ file"},
      {"frames outside", "", {"--frames", "2:9"}, "good.json: document: --frames 2:9 lies outside the document's frames 0 to 3"},
      {"frames reversed", "", {"--frames", "3:1"}, "good.json: --frames 3:1: the first frame lies after the last"},
      {"frames text", "", {"--frames", "a:b"}, "--frames a:b: expected A:B or A"},
      {"view", "", {"--view", "bottom"}, "--view bottom: expected front, top, side or perspective"},
      {"json onto the scene", "", {"--json", (dir.path / "good.json").string()}, "is the scene file, which the run only reads"},
      {"missing scene", "-", {}, "none.json: cannot read the scene file"},
      {"module", "", {"--module", (dir.path / "nope.xdl64").string()}, "module file not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path scene = dir.path / "good.json";
    if (c.scene == "-") scene = dir.path / "none.json";
    else if (!c.scene.empty()) {
      // Each custom scene gets its own file, named from the case's index in the array, so the
      // first case writes bad_0.json.
      scene = dir.path / (std::string("bad_") + std::to_string(&c - cases) + ".json");
      WriteText(scene, c.scene);
    }
    // The content before the run is compared with the content afterwards. The missing-scene case
    // has no file and skips that comparison.
    const std::string before = fs::exists(scene) ? ReadText(scene) : "";
    std::vector<std::string> args = {"run", scene.string(), "--out", (dir.path / "out").string()};
    // An option may be given once: a case's own --json stands in for the usual one.
    if (std::find(c.extra.begin(), c.extra.end(), "--json") == c.extra.end())
      args.insert(args.end(), {"--json", (dir.path / "result.json").string()});
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    // HostRun carries the exit status and both output streams of one run of the program.
    const HostRun run = RunHost(args, dir.path);
    // Status 2 marks bad input. A module that will not serve the host gives 3 instead.
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Exactly one line on standard error: the fault is the only thing printed, with no module or
    // version line before it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one message: " << run.err;
    EXPECT_TRUE(run.out.empty());
    // Neither the output folder nor the JSON file may exist, whichever fault stopped the run.
    EXPECT_FALSE(fs::exists(dir.path / "out"));
    EXPECT_FALSE(fs::exists(dir.path / "result.json"));
    if (!before.empty()) {
      EXPECT_EQ(ReadText(scene), before);  // the scene is only read
    }
  }
}

// Status 3 covers both a module that refuses the version and one that starts but registers
// nothing.
TEST(RunCommandTest, ModuleThatDoesNotServeTheHost) {
  TempDir dir("run_refused");
  WriteText(dir.path / "scene.json", kSmallScene);
  // Below the release-23 minimum: the module refuses; at exactly 23000 it starts but registers nothing.
  const HostRun refused = RunHost({"run", (dir.path / "scene.json").string(), "--host-version", "22000"}, dir.path);
  EXPECT_EQ(refused.status, 3);
  EXPECT_NE(refused.err.find("refuses host version 22000"), std::string::npos) << refused.err;
  const HostRun none = RunHost({"run", (dir.path / "scene.json").string(), "--host-version", "23000"}, dir.path);
  EXPECT_EQ(none.status, 3);
  EXPECT_NE(none.err.find("registered no generator on host version 23000"), std::string::npos) << none.err;
}

TEST(RunCommandTest, JsonOnStandardOutputAndFilesInTheOutputDirectory) {
  TempDir dir("run_good");
  WriteText(dir.path / "scene.json", kSmallScene);
  // "--json -" sends the JSON to standard output. Frames 1:2 lie inside the document's 0 to 3, and
  // pictures come from the top view.
  const HostRun run = RunHost({"run", (dir.path / "scene.json").string(), "--json", "-", "--frames", "1:2", "--out",
                               (dir.path / "pictures").string(), "--view", "top"},
                              dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  // Standard output holds the JSON and nothing else; the module and the version go to standard error.
  const auto j = nlohmann::json::parse(run.out);
  ASSERT_EQ(j["console"].size(), 1u);
  // No --host-version is given, so the console line and standard error both carry the version
  // 23110 the run used.
  EXPECT_EQ(j["console"][0].get<std::string>().rfind("QPX Vantorel V(1), 23110, ", 0), 0u) << j["console"][0];
  EXPECT_NE(run.err.find("on host version 23110"), std::string::npos);
  EXPECT_NE(run.err.find("QPX Vantorel R23.xdl64"), std::string::npos);
  ASSERT_EQ(j["frames"].size(), 2u);
  EXPECT_EQ(j["frames"][0]["frame"], 1);
  EXPECT_EQ(j["frames"][1]["frame"], 2);
  ASSERT_EQ(j["frames"][0]["generators"].size(), 1u);
  const auto& g = j["frames"][0]["generators"][0];
  EXPECT_EQ(g["name"], "Vantorel");
  // The generator's global offset equals the scene's position [0, 10, 0].
  EXPECT_EQ(g["matrix"]["offset"], nlohmann::json::array({0.0, 10.0, 0.0}));

  // Each frame writes <generator>_frame<4-digit frame>.obj plus frame<4-digit frame>_<view>.png
  // and .svg. Every written path is also listed on standard error.
  for (const char* file : {"Vantorel_frame0001.obj", "Vantorel_frame0002.obj", "frame0001_top.png", "frame0001_top.svg",
                           "frame0002_top.png", "frame0002_top.svg"}) {
    EXPECT_TRUE(fs::exists(dir.path / "pictures" / file)) << file;
    EXPECT_NE(run.err.find((dir.path / "pictures" / file).string()), std::string::npos) << run.err;
  }
  // A PNG file's bytes 1 to 3 spell "PNG", right after its first signature byte.
  EXPECT_EQ(ReadText(dir.path / "pictures" / "frame0001_top.png").substr(1, 3), "PNG");
  EXPECT_NE(ReadText(dir.path / "pictures" / "frame0001_top.svg").find("<svg"), std::string::npos);
  // No ".part" file may remain beside the finished picture.
  EXPECT_FALSE(fs::exists(dir.path / "pictures" / "frame0001_top.png.part"));
}

TEST(RunCommandTest, TheLargestFrameIsTheLastOne) {
  // The frame loop must stop after the largest 32-bit frame instead of running past it.
  TempDir dir("run_last_frame");
  // The document spans the two largest 32-bit frames, 2147483646 and 2147483647.
  WriteText(dir.path / "scene.json", R"({"document": {"minFrame": 2147483646, "maxFrame": 2147483647},
                                         "objects": [{"name": "V", "type": "vantorel"}]})");
  const HostRun run = RunHost({"run", (dir.path / "scene.json").string(), "--json", "-"}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto j = nlohmann::json::parse(run.out);
  // Exactly two frames are expected. A loop that advanced a signed 32-bit counter past 2147483647
  // would overflow instead of stopping.
  ASSERT_EQ(j["frames"].size(), 2u);
  EXPECT_EQ(j["frames"][1]["frame"], 2147483647);
}

TEST(RunCommandTest, DefaultsAndFrameRanges) {
  Int32 a = 0, b = 0;
  // "A:B" sets both ends and a single "A" sets both to A, negative values included. A missing end
  // or a fractional frame is refused.
  EXPECT_TRUE(ParseFrames("3:7", a, b));
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 7);
  EXPECT_TRUE(ParseFrames("-2", a, b));
  EXPECT_EQ(a, -2);
  EXPECT_EQ(b, -2);
  EXPECT_FALSE(ParseFrames("3:", a, b));
  EXPECT_FALSE(ParseFrames("1.5:2", a, b));
  // The default module path names the R23 build, and that file must exist.
  EXPECT_EQ(fs::path(DefaultModulePath()).filename(), "QPX Vantorel R23.xdl64");
  EXPECT_TRUE(fs::exists(DefaultModulePath()));
  // The newer builds split the hosts at 23000; each default lies on the side its module serves.
  EXPECT_GT(DefaultHostVersion("x/QPX Vantorel R23.xdl64"), 23000);
  EXPECT_LT(DefaultHostVersion("x/QPX Vantorel R21.xdl64"), 23000);
  EXPECT_GE(DefaultHostVersion("x/QPX Vantorel R21.xdl64"), 21000);
  // A module file whose name carries no release number gets a default host version of at least
  // 20017.
  EXPECT_GE(DefaultHostVersion("x/QPX Vantorel.xlib"), 20017);
}

}  // namespace
