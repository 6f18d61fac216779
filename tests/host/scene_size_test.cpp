// Scenes far larger than the examples: building one takes time in proportion to its size. Hang guards bound the
// work (a per-item walk along a list would run for minutes here); the benchmarks measure the time.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "c4d.h"
#include "c4d_fields.h"
#include "host_test_support.h"
#include "scene_build.h"
#include "scene_format.h"
#include "sdk/hang_guard.h"

namespace {
using namespace vantorel;

constexpr int kLayers = 100000;

// A room with one emitter whose path length the field multiplies: kLayers constant layers, the top one valued
// 0.5 and the rest 1 (each replaces the ones below it, so the top one decides).
std::string ManyLayersScene() {
  std::string layers = R"({"type": "constant", "value": 0.5})";
  for (int i = 1; i < kLayers; ++i) layers += R"(, {"type": "constant", "value": 1})";
  return R"({"document": {"fps": 30, "minFrame": 0, "maxFrame": 0}, "objects": [
    {"name": "Vantorel", "type": "vantorel",
     "params": {"Length": 300, "FieldMultiply": 1, "MultiplierField": [)" +
         layers + R"(]},
     "children": [{"name": "Room", "type": "cube", "size": [800, 800, 800]}]}]})";
}

TEST(SceneSize, AHundredThousandFieldLayersAreBuiltInOrder) {
  ClearObjectPlugins();
  ASSERT_TRUE(RegisterObjectPlugin(ID_QPXVANTOREL, "QPX Vantorel", 1164, &QPXVantorel::Alloc, "OQPXVantorel", nullptr, 1));
  HangGuard guard("building a scene of 100,000 field layers", 60);
  SceneDescription scene;
  std::string error;
  ASSERT_TRUE(ParseSceneText(ManyLayersScene(), "scene.json", scene, error)) << error;
  DocumentPtr doc = BuildDocument(scene, error);
  ASSERT_TRUE(doc) << error;
  GeData value;
  ASSERT_TRUE(doc->GetFirstObject()->GetParameter(DescID(MultiplierField), value));
  const auto* field = static_cast<const FieldList*>(value.GetCustomDataType(ID_FIELDLIST_DATATYPE));
  ASSERT_NE(field, nullptr);
  const auto layers = field->GetLayers();
  ASSERT_EQ(layers.size(), static_cast<size_t>(kLayers));
  EXPECT_EQ(layers.front()->GetDataInstance()->GetFloat(FIELDLAYER_VALUE), 0.5);
  EXPECT_EQ(layers.back()->GetDataInstance()->GetFloat(FIELDLAYER_VALUE), 1.0);
  doc.reset();
  ClearObjectPlugins();
}

// The whole run, from reading the file to the module's trace through the field: the top layer halves the path.
TEST(SceneSize, ARunThroughAHundredThousandFieldLayersEnds) {
  TempDir dir("scene_size");
  WriteText(dir.path / "scene.json", ManyLayersScene());
  const HostRun run =
      RunHost({"run", (dir.path / "scene.json").string(), "--json", (dir.path / "out.json").string()}, dir.path,
              "timeout 120 ");
  ASSERT_EQ(run.status, 0) << run.err;  // 124: the hang guard ended it
  const auto out = nlohmann::json::parse(ReadText(dir.path / "out.json"));
  const auto& points = out["frames"][0]["generators"][0]["output"]["points"];
  ASSERT_EQ(points.size(), 2u) << points.dump();
  EXPECT_EQ(points[1], nlohmann::json({0.0, 0.0, 150.0}));
}

// A cube of 400 x 400 x 400 segments (960,000 polygons) and 900 emitters: with room for Embree's hierarchy the
// frame takes well under a second.
const char* const kLargeCubeScene = R"({"document": {"fps": 30, "minFrame": 0, "maxFrame": 0}, "objects": [
  {"name": "Emitters", "type": "matrix", "rotation": [-10, 5, 0],
   "grid": {"count": [30, 30, 1], "spacing": [20, 20, 0]}},
  {"name": "Vantorel", "type": "vantorel",
   "params": {"Orientation": 7, "EmitterMatrixLink": "Emitters", "Length": 2500.0, "RandomAngle": 0.0},
   "children": [{"name": "Room", "type": "cube", "size": [800, 800, 800], "segments": [400, 400, 400]}]}]})";

nlohmann::json Paths(const std::filesystem::path& json) {
  return nlohmann::json::parse(ReadText(json))["frames"][0]["generators"][0]["output"];
}

// Below what Embree's hierarchy needs, the collider takes its compact one, and the frame is the same. Where not
// even that fits, the collider hits nothing and every path runs straight to its length. Either way the run ends
// in about the time of the first; a scan of every polygon for every ray would take hours.
TEST(SceneSize, AColliderShortOfMemoryEndsInBoundedTime) {
  TempDir dir("collider_memory");
  WriteText(dir.path / "scene.json", kLargeCubeScene);
  auto run = [&](const std::string& limit) {
    return RunHost({"run", (dir.path / "scene.json").string(), "--memory-limit", limit, "--json",
                    (dir.path / ("out" + limit + ".json")).string()},
                   dir.path, "timeout 60 ");
  };
  const HostRun ample = run("2G");
  ASSERT_EQ(ample.status, 0) << ample.err;
  const nlohmann::json reference = Paths(dir.path / "out2G.json");
  ASSERT_GT(reference["points"].size(), 2 * 900u);
  struct Case {
    const char* limit;
    bool sameFrame;  // the compact hierarchy fits
  };
  for (const Case& c : {Case{"200M", true}, Case{"150M", true}, Case{"130M", false}}) {
    SCOPED_TRACE(c.limit);
    const HostRun short_ = run(c.limit);
    ASSERT_EQ(short_.status, 0) << short_.err;  // 124: the hang guard ended it
    EXPECT_NE(short_.err.find("memory limit"), std::string::npos) << short_.err;
    const nlohmann::json paths = Paths(dir.path / ("out" + std::string(c.limit) + ".json"));
    if (c.sameFrame) {
      EXPECT_EQ(paths, reference);
    } else {
      EXPECT_EQ(paths["segments"], nlohmann::json(std::vector<int>(900, 2)));
    }
  }
}

}  // namespace
