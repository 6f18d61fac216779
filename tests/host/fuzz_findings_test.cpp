// Scenes that the scene fuzzer (fuzz/) and its probes turned up: each once broke the reader, the builder or the
// evaluation. Each case must now end in a clear message or a clean run.
#include <gtest/gtest.h>

#include <string>

#include "scene_format.h"

namespace {

std::string Fault(const std::string& text) {
  SceneDescription scene;
  std::string error;
  EXPECT_FALSE(ParseSceneText(text, "scene.json", scene, error));
  return error;
}

std::string Nested(const std::string& open, const std::string& close, int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += "0";
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// A value nested far deeper than any field holds was written into the fault message recursively, and the
// reader ran out of stack. It is refused where it starts, with the place, before it is read.
TEST(FuzzFindingsTest, DeeplyNestedValuesAreRefusedWithAPlace) {
  struct Case {
    std::string text, start, within;  // the message starts with the place and names the field it lies in
  };
  const int depth = 200000;
  const Case cases[] = {
      {R"({"objects": )" + Nested("[", "]", depth) + "}", "objects[0]", "1011 values deep"},
      {R"({"objects": [{"name": "a", "type": "null", "position": )" + Nested("[", "]", depth) + "}]}",
       "objects[0]", "field \"position\" of object \"a\" at depth 1"},
      {R"({"objects": [{"name": "a", "type": "null", "matrix": )" + Nested(R"({"x": )", "}", depth) + "}]}",
       "objects[0]", "field \"matrix\" of object \"a\" at depth 1"},
      {R"({"document": )" + Nested("[", "]", depth) + R"(, "objects": []})", "document", "1011 values deep"},
      {R"({"objects": [{"name": "v", "type": "vantorel", "params": {"MultiplierField": )" +
           Nested("[", "]", depth) + "}}]}",
       "objects[0]", "field \"params\" of object \"v\" at depth 1"},
  };
  for (const Case& c : cases) {
    const std::string error = Fault(c.text);
    EXPECT_EQ(error.rfind("scene.json: " + c.start, 0), 0u) << error.substr(0, 300);
    EXPECT_NE(error.find(c.within), std::string::npos) << error.substr(0, 300);
    EXPECT_NE(error.find("nested more than"), std::string::npos) << error.substr(0, 200);
    EXPECT_LT(error.size(), 400u);
  }
}

// Values as deep as a scene's fields go, inside an object tree as deep as it may be, still read.
TEST(FuzzFindingsTest, ValuesOfOrdinaryDepthStillRead) {
  std::string text = R"({"objects": [)";
  const int depth = 499;  // the generator below is the 500th level
  for (int i = 0; i < depth; ++i)
    text += R"({"type": "null", "name": "n)" + std::to_string(i) +
            R"(", "matrix": {"offset": [1, 2, 3]}, "tags": [{"type": "smoothing", "angle": 30}], "children": [)";
  text += R"({"name": "v", "type": "vantorel", "params": {"MultiplierField": [{"type": "linear", "origin": [0, 0, 0]}]}})";
  for (int i = 0; i < depth; ++i) text += "]}";
  text += "]}";
  SceneDescription scene;
  std::string error;
  EXPECT_TRUE(ParseSceneText(text, "scene.json", scene, error)) << error.substr(0, 200);
}

}  // namespace
