// A scene's generator settings against the generator itself: ids that it does not hold are refused with the
// place where they stand, and choice values that it does not offer are named but kept.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "c4d.h"
#include "host_test_support.h"
#include "scene_build.h"
#include "scene_format.h"
#include "scene_params_check.h"

namespace {
namespace fs = std::filesystem;

// A generator with the given params (JSON members) inside a group, an emitter beside it.
std::string Scene(const std::string& params) {
  return R"({"objects": [{"name": "Emitter", "type": "null"}, {"name": "Group", "type": "null", "children": [
  {"name": "V", "type": "vantorel", "params": {)" + params +
         R"(}, "children": [{"name": "Room", "type": "cube"}]}]}]})";
}
const std::string kPlace = "scene.json: object \"V\" (objects[1].children[0]) params: ";

class SceneParamsCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearObjectPlugins();
    ASSERT_TRUE(RegisterObjectPlugin(ID_QPXVANTOREL, "QPX Vantorel", 1164, &QPXVantorel::Alloc, "OQPXVantorel",
                                     nullptr, 1));
  }
  void TearDown() override { ClearObjectPlugins(); }
  // Reads the scene and checks it; answers the fault, or "" and the notes.
  std::string Check(const std::string& params, std::vector<std::string>& notes) {
    SceneDescription scene;
    std::string error;
    EXPECT_TRUE(ParseSceneText(Scene(params), "scene.json", scene, error)) << error;
    if (CheckSceneParams(scene, notes, error)) return "";
    EXPECT_TRUE(notes.empty());
    return error;
  }
};

TEST_F(SceneParamsCheckTest, AnIdThatTheGeneratorDoesNotHoldIsRefusedWithItsPlace) {
  const struct {
    const char* params;
    std::string fault;
  } cases[] = {
      {R"("20003": 3000.0)", "parameter \"20003\": the generator holds no parameter 20003 "
                             "(vantorel-host describe lists the ids of its interface)"},
      {R"("-5": true)", "parameter \"-5\": the generator holds no parameter -5 "},
      {R"("Length": 10.0, "99999999": "Emitter")",
       "parameter \"99999999\": the generator holds no parameter 99999999"},
      {R"("2030": 1)", "parameter \"2030\": 2030 is a separator of the generator's interface and holds no value"},
      {R"("2079": 1)", "parameter \"2079\": 2079 is a group of the generator's interface and holds no value"},
      {R"("2088": 1)", "parameter \"2088\": 2088 is a tab of the generator's interface and holds no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    std::vector<std::string> notes;
    EXPECT_EQ(Check(c.params, notes).rfind(kPlace + c.fault, 0), 0u) << Check(c.params, notes);
  }
}

TEST_F(SceneParamsCheckTest, HiddenParametersAndEntriesShownForSomeChoiceAreHeld) {
  // By id: hidden ones, an entry that only Orientation 6 shows, one that only LengthMode 1 shows, a choice value
  // of the table (-1 has an empty label).
  std::vector<std::string> notes;
  EXPECT_EQ(Check(R"("2106": 0, "2147": 0.5, "BounceThresholdCount": 3, "2010": "Emitter", "2013": 4,
                      "Orientation": -1, "2015": 1, "1002": true)",
                  notes),
            "");
  EXPECT_TRUE(notes.empty()) << notes.front();
}

TEST_F(SceneParamsCheckTest, AChoiceValueOutsideItsTableIsNamedAndKept) {
  std::vector<std::string> notes;
  ASSERT_EQ(Check(R"("Orientation": 9, "2015": 7, "SeeNormals": 1, "ForceDir": -1)", notes), "");
  const std::vector<std::string> expected = {
      kPlace + "parameter \"Orientation\": 9 is none of the values it takes (6 \"Object (Z+)\", 7 \"Matrix (Z+)\", "
               "-1 \"\", 0 \"X+\", 1 \"X-\", 2 \"Y+\", 3 \"Y-\", 4 \"Z+\", 5 \"Z-\"); "
               "the generator keeps it as given",
      kPlace + "parameter \"2015\" (LengthMode): 7 is none of the values it takes (0 \"Total Length\", 1 \"Count\"); "
               "the generator keeps it as given",
      kPlace + "parameter \"ForceDir\": -1 is none of the values it takes (0 \"Z+\", 1 \"Bidirectional (Z+/ Z-)\", "
               "2 \"Planar XZ (Negate Y)\"); the generator keeps it as given",
  };
  EXPECT_EQ(notes, expected);
  // The generator holds the value as the scene gives it.
  SceneDescription scene;
  std::string error;
  ASSERT_TRUE(ParseSceneText(Scene(R"("Orientation": 9, "2015": 7)"), "scene.json", scene, error)) << error;
  DocumentPtr doc = BuildDocument(scene, error);
  ASSERT_TRUE(doc) << error;
  const BaseContainer* bc = doc->SearchObject("V")->GetDataInstance();
  EXPECT_EQ(bc->GetInt32(vantorel::Orientation), 9);
  EXPECT_EQ(bc->GetInt32(vantorel::LengthMode), 7);
}

// Through the program: the fault ends the run with status 2 before anything is written; the note leaves the run
// as it was, with the generator's own answer for the value.
TEST(SceneParamsRunTest, TheRunRefusesAnIdItDoesNotHoldAndNamesAChoiceValueItDoesNotOffer) {
  TempDir dir("params_run");
  const fs::path scene = dir.path / "scene.json", out = dir.path / "out", json = dir.path / "result.json";
  const std::vector<std::string> args = {"run", scene.string(), "--out", out.string(), "--json", json.string()};
  auto lineWith = [](const std::string& text, const std::string& piece) {
    const size_t at = text.find(piece);
    if (at == std::string::npos) return std::string();
    const size_t start = text.rfind('\n', at) + 1;
    return text.substr(start, text.find('\n', at) - start);
  };

  WriteText(scene, Scene(R"("Length": 300.0, "20003": 3000.0)"));
  const HostRun refused = RunHost(args, dir.path);
  EXPECT_EQ(refused.status, 2) << refused.err;
  const std::string fault = lineWith(refused.err, kPlace);
  EXPECT_EQ(fault.rfind("vantorel-host: ", 0), 0u) << refused.err;
  EXPECT_NE(fault.find("parameter \"20003\": the generator holds no parameter 20003"), std::string::npos) << fault;
  EXPECT_EQ(refused.err.find("frame 0"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(json));

  WriteText(scene, Scene(R"("Length": 300.0, "Orientation": 9)"));
  const HostRun noted = RunHost(args, dir.path);
  EXPECT_EQ(noted.status, 0) << noted.err;
  const std::string note = lineWith(noted.err, kPlace);
  EXPECT_NE(note.find("parameter \"Orientation\": 9 is none of the values it takes (6 \"Object (Z+)\""),
            std::string::npos)
      << noted.err;
  EXPECT_LT(noted.err.find(note), noted.err.find("frame 0:")) << "named before the first frame";
  const nlohmann::json result = nlohmann::json::parse(ReadText(json));
  // With no emission axis the generator traces nothing: its answer, kept.
  EXPECT_EQ(result["frames"][0]["generators"][0]["output"]["points"], nlohmann::json::array());
}

}  // namespace
