// Text from outside the program can hold any bytes: a module folder whose name is no UTF-8 and steers the
// terminal, control characters in generator names. No such byte may abort a run: the JSON stays valid (a byte that is
// no UTF-8 becomes U+FFFD) and every line printed stays well-formed UTF-8 that a terminal does not act on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host_test_support.h"
#include "message_text.h"
#include "run_command.h"
#include "run_output.h"

namespace {
namespace fs = std::filesystem;

// A folder name with a byte that is no UTF-8, then "clear the screen", then a C1 control (CSI).
const std::string kFolder = "mod\xff\x1b[2Jdir\xc2\x9b";
// The same as the JSON holds it: the stray byte replaced, the rest kept as the characters they are.
const std::string kFolderInJson = "mod\xef\xbf\xbd\x1b[2Jdir\xc2\x9b";

// Whether text is well-formed UTF-8 without a character that a terminal acts on but the line break.
::testing::AssertionResult SafeForTerminal(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const size_t n = Utf8Length(text, at);
    const auto c = static_cast<unsigned char>(text[at]);
    const bool control = n == 1 ? (c < 0x20 && c != '\n') || c == 0x7F
                                : n == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (n == 0 || control)
      return ::testing::AssertionFailure() << "byte " << at << " of " << EscapeControls(text.substr(0, 2000));
    at += n;
  }
  return ::testing::AssertionSuccess();
}

TEST(OutsideBytesTest, TheDocumentReplacesWhatIsNoUtf8AndTheObjCommentSpellsItOut) {
  FrameResult frame;
  GeneratorFrame g;
  g.name = "G\xfe\xc2\x9b";
  frame.generators.push_back(g);
  const std::string console = "QPX Vantorel V(1), 23110, Windows, /tmp/" + kFolder;
  const auto j = nlohmann::json::parse(FramesToJson({console}, {frame}));
  EXPECT_EQ(j["console"][0], "QPX Vantorel V(1), 23110, Windows, /tmp/" + kFolderInJson);
  EXPECT_EQ(j["frames"][0]["generators"][0]["name"], "G\xef\xbf\xbd\xc2\x9b");
  const std::string obj = GeneratorToObj(g, 0);
  EXPECT_TRUE(SafeForTerminal(obj));
  EXPECT_NE(obj.find("\"G\\xFE\\xC2\\x9B\""), std::string::npos) << obj;
}

// The module, the scene and every destination in that folder, the scene's generator named with control characters:
// each command completes (or, given a bad value of such bytes, is refused), the JSON holds the console line, and
// what it prints is safe.
TEST(OutsideBytesTest, AModuleFolderOfAnyBytesAbortsNothing) {
  TempDir scratch("outside_bytes");
  const fs::path dir = scratch.path / kFolder;
  fs::create_directory(dir);
  const std::string module = CopyModuleInto(dir).string();
  WriteText(dir / "s.json", R"({"document": {"minFrame": 0, "maxFrame": 0}, "objects": [
    {"name": "V\u009b2J\u0007", "type": "vantorel", "params": {"Length": 900.0},
     "children": [{"name": "Room", "type": "cube", "size": [600, 400, 800]}]}]})");
  const std::string json = (dir / "r\xff.json").string();
  const std::vector<std::pair<std::vector<std::string>, int>> commands = {
      {{"run", (dir / "s.json").string(), "--module", module, "--json", json, "--out", (dir / "o\xff").string()}, 0},
      {{"run", (dir / "s.json").string(), "--module", module, "--json", "-"}, 0},
      {{"start", "--module", module}, 0},
      {{"describe", "--module", module}, 0},
      // Refused, with the odd bytes in the message.
      {{"run", (dir / "missing.json").string()}, 2},
      {{"run", (dir / "s.json").string(), "--view", kFolder}, 2},
      {{"start", "--module", module, kFolder}, 2},
  };
  for (const auto& [args, status] : commands) {
    SCOPED_TRACE(EscapeControls(args[0] + " " + args.back()));
    const HostRun run = RunHostChild(args, scratch.path);
    EXPECT_EQ(run.status, status) << EscapeControls(run.err);
    if (status != 0) {
      EXPECT_NE(run.err.find("\\xFF\\x1B[2Jdir\\xC2\\x9B"), std::string::npos) << EscapeControls(run.err);
    }
    EXPECT_TRUE(SafeForTerminal(run.err));
    if (args.back() == "-") {
      const auto j = nlohmann::json::parse(run.out);
      EXPECT_NE(j["console"][0].get<std::string>().find("/" + kFolderInJson), std::string::npos) << j["console"];
    } else {
      EXPECT_TRUE(SafeForTerminal(run.out));
    }
  }
  const auto j = nlohmann::json::parse(ReadText(json));
  EXPECT_NE(j["console"][0].get<std::string>().find("/" + kFolderInJson), std::string::npos) << j["console"];
  EXPECT_EQ(j["frames"][0]["generators"][0]["name"], "V\xc2\x9b" "2J\x07");
}

}  // namespace
