// Scene and OBJ files made to hurt the host: nesting far beyond any scene, huge values in faults, files that are
// no regular files, and files above the sizes that the host reads. Each ends in status 2 and one short message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>

#include "host_test_support.h"
#include "scene_format.h"

namespace {
namespace fs = std::filesystem;

// Runs the host like RunHost, but bounded: a reader that waits forever is stopped after a minute, and one that
// reads without end runs out of address space instead of the machine's memory (AddressSanitizer reserves far
// more address space than that, so its build goes without the bound).
HostRun RunHostBounded(const std::vector<std::string>& args, const fs::path& scratch) {
  std::string prefix;
#if !defined(__SANITIZE_ADDRESS__)
  prefix = "ulimit -v 8388608; ";
#endif
  return RunHost(args, scratch, prefix + "exec timeout -k 5 60 ");
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Scene objects nested `depth` deep, the innermost one given by `inner`.
std::string Nested(int depth, const std::string& inner) {
  std::string text = R"({"objects": [)";
  for (int i = 0; i < depth - 1; ++i) text += R"({"type": "null", "name": "n)" + std::to_string(i) + R"(", "children": [)";
  text += inner;
  for (int i = 0; i < depth - 1; ++i) text += "]}";
  return text + "]}";
}

void ExpectShortRefusal(const HostRun& run, const std::string& message) {
  EXPECT_EQ(run.status, 2) << run.err.substr(0, 1000);
  EXPECT_NE(run.err.find(message), std::string::npos) << run.err.substr(0, 1000);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err.substr(0, 1000);
  EXPECT_LT(run.err.size(), 400u) << run.err.substr(0, 1000);
  EXPECT_TRUE(run.out.empty());
}

TEST(HostileFilesTest, DeepNestingAndHugeValuesGetShortMessages) {
  TempDir dir("hostile_nesting");
  const std::string deepArray = Repeat("[", 70000) + Repeat("]", 70000);
  const std::string longName(100000, 'N');
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"value 70000 deep as an object", R"({"objects": [)" + deepArray + "]}",
       "objects[0] ... [0][0][0][0][0][0] (1011 values deep): values are nested more than 1010 deep"},
      {"value 70000 deep in a parameter",
       R"({"objects": [{"name": "V", "type": "vantorel", "params": {"Length": )" + deepArray + "}}]}",
       "(in field \"params\" of object \"V\" at depth 1): values are nested more than 1010 deep"},
      // Deep enough to reach the reader, whose message quotes the start of the value only.
      {"value 900 deep in a parameter",
       R"({"objects": [{"name": "V", "type": "vantorel", "params": {"Length": )" + Repeat("[", 900) + Repeat("]", 900) +
           "}}]}",
       "object \"V\" (objects[0]) params: parameter \"Length\": expected a number, got [[[[[[[[[[[[[[[[[[[["},
      {"objects 100000 deep", Nested(100000, R"({"name": "x", "type": "null"})"),
       "objects[0] ... children[0].children[0].children[0] (in an object at depth 501): objects are nested more than "
       "500 deep"},
      {"fault in an object 450 deep", Nested(450, R"({"name": "Leaf", "type": "teapot"})"),
       "object \"Leaf\" (objects[0] ... children[0].children[0], depth 450): unknown type \"teapot\""},
      {"key twice in an object 450 deep",
       Nested(450, R"({"name": "Leaf", "type": "null", "tags": [{"type": "smoothing", "angle": 1, "angle": 2}]})"),
       "objects[0] ... children[0].children[0].tags[0] (in field \"tags\" of object \"Leaf\" at depth 450): field \"angle\" is given "
       "twice"},
      {"long name", R"({"objects": [{"name": ")" + longName + R"(", "type": "teapot"}]})",
       "object \"" + std::string(60, 'N') + "...\" (objects[0]): unknown type \"teapot\""},
      {"long key", R"({"objects": [{"name": "A", "type": "null", ")" + longName + R"(": 1}]})",
       "unknown field \"" + std::string(60, 'N') + "...\" for type \"null\""},
      {"long array", R"({"objects": [{"name": "C", "type": "cube", "size": [)" + Repeat("1,", 100000) + "1]}]}",
       "field \"size\": expected an array of 3 numbers, got [1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,..."},
      {"long string value", R"({"objects": [{"name": "C", "type": "cube", "size": ")" + longName + R"("}]})",
       "got \"" + std::string(60, 'N') + "...\""},
      // A string cut in the middle of a character is cut before it instead.
      {"long string of wide characters", R"({"objects": [{"name": "C", "type": "cube", "size": ")" + Repeat("\u00e9", 1000) + R"("}]})",
       "got \"" + Repeat("\u00e9", 30) + "...\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path scene = dir.path / "scene.json";
    WriteText(scene, c.text);
    ExpectShortRefusal(RunHostBounded({"run", scene.string(), "--out", (dir.path / "out").string()}, dir.path),
                       c.message);
    EXPECT_FALSE(fs::exists(dir.path / "out"));
  }
}

TEST(HostileFilesTest, OnlyRegularFilesAreRead) {
  TempDir dir("hostile_kinds");
  ASSERT_EQ(mkfifo((dir.path / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir.path / "folder");
  struct Case {
    std::string scene;  // the scene file given to run
    std::string obj;    // when not empty: the scene is written, with a polygon object reading this OBJ file
    std::string message;
  };
  const std::string fifo = (dir.path / "fifo").string(), folder = (dir.path / "folder").string();
  const Case cases[] = {
      {"/dev/zero", "", "/dev/zero: not a regular file: it is a character device"},
      {fifo, "", fifo + ": not a regular file: it is a FIFO"},
      {folder, "", folder + ": not a regular file: it is a directory"},
      {"", "/dev/zero", "object \"P\" (objects[0]): field \"obj\": OBJ file /dev/zero is not a regular file but a "
                        "character device"},
      {"", fifo, "OBJ file " + fifo + " is not a regular file but a FIFO"},
      {"", folder, "OBJ file " + folder + " is not a regular file but a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene + c.obj);
    std::string scene = c.scene;
    if (!c.obj.empty()) {
      scene = (dir.path / "scene.json").string();
      WriteText(scene, R"({"objects": [{"name": "P", "type": "polygon", "obj": ")" + c.obj + R"("}]})");
    }
    ExpectShortRefusal(RunHostBounded({"run", scene, "--json", (dir.path / "out.json").string()}, dir.path),
                       c.message);
    EXPECT_FALSE(fs::exists(dir.path / "out.json"));
  }
}

TEST(HostileFilesTest, FilesAboveTheSizesTheHostReadsAreRefusedUnread) {
  TempDir dir("hostile_sizes");
  SceneDescription scene;
  std::string error;
  // A scene of exactly the largest size is read; one byte more is refused before it is read (the file is sparse:
  // read, its zero bytes would be malformed JSON instead).
  const std::string small = R"({"objects": [{"name": "A", "type": "null"}]})";
  WriteText(dir.path / "largest.json", small + std::string(static_cast<size_t>(kMaxSceneBytes) - small.size(), ' '));
  EXPECT_TRUE(ReadSceneFile((dir.path / "largest.json").string(), scene, error)) << error;
  EXPECT_EQ(scene.objects.size(), 1u);
  const fs::path tooLarge = dir.path / "large.json";
  WriteText(tooLarge, small);
  fs::resize_file(tooLarge, static_cast<uintmax_t>(kMaxSceneBytes) + 1);
  EXPECT_FALSE(ReadSceneFile(tooLarge.string(), scene, error));
  EXPECT_EQ(error, tooLarge.string() + ": the scene file holds 67108865 bytes, more than the 64 MiB that the host reads");

  // One OBJ file above the limit, and two that are below it each but not together (a file named twice counts
  // twice).
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  WriteText(dir.path / "huge.obj", triangle);
  fs::resize_file(dir.path / "huge.obj", static_cast<uintmax_t>(kMaxObjBytes) + 1);
  EXPECT_FALSE(ParseSceneText(R"({"objects": [{"name": "P", "type": "polygon", "obj": "huge.obj"}]})",
                              (dir.path / "s.json").string(), scene, error));
  EXPECT_NE(error.find("object \"P\" (objects[0]): field \"obj\": OBJ file " + (dir.path / "huge.obj").string() +
                       " holds 268435457 bytes, more than the 256 MiB that the OBJ files of a scene may hold together"),
            std::string::npos)
      << error;
  WriteText(dir.path / "half.obj", triangle);
  fs::resize_file(dir.path / "half.obj", static_cast<uintmax_t>(kMaxObjBytes) / 2 + 1);
  EXPECT_FALSE(ParseSceneText(R"({"objects": [{"name": "P", "type": "polygon", "obj": "half.obj"},
                                              {"name": "Q", "type": "polygon", "obj": "half.obj"}]})",
                              (dir.path / "s.json").string(), scene, error));
  EXPECT_NE(error.find("object \"Q\" (objects[1]): field \"obj\": OBJ file " + (dir.path / "half.obj").string() +
                       " holds 134217729 bytes; with the OBJ files before it that is more than the 256 MiB"),
            std::string::npos)
      << error;

  // Through the program: status 2 and nothing written.
  const HostRun run = RunHostBounded({"run", tooLarge.string(), "--out", (dir.path / "out").string()}, dir.path);
  ExpectShortRefusal(run, "large.json: the scene file holds 67108865 bytes, more than the 64 MiB that the host reads");
  EXPECT_FALSE(fs::exists(dir.path / "out"));
}

TEST(HostileFilesTest, ReadWholeFileSaysWhatItFound) {
  TempDir dir("hostile_read");
  std::string text, why;
  WriteText(dir.path / "five.txt", "12345");
  EXPECT_EQ(ReadWholeFile((dir.path / "five.txt").string(), 5, text, why), FileRead::Ok);
  EXPECT_EQ(text, "12345");
  EXPECT_EQ(ReadWholeFile((dir.path / "five.txt").string(), 4, text, why), FileRead::TooLarge);
  EXPECT_EQ(why, "5");
  EXPECT_TRUE(text.empty());
  WriteText(dir.path / "empty.txt", "");
  EXPECT_EQ(ReadWholeFile((dir.path / "empty.txt").string(), 4, text, why), FileRead::Ok);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(ReadWholeFile((dir.path / "none.txt").string(), 4, text, why), FileRead::Missing);
  EXPECT_EQ(ReadWholeFile(dir.path.string(), 4, text, why), FileRead::NotRegular);
  EXPECT_EQ(why, "a directory");
  // A link is followed to what it names.
  fs::create_symlink(dir.path / "five.txt", dir.path / "link.txt");
  EXPECT_EQ(ReadWholeFile((dir.path / "link.txt").string(), 5, text, why), FileRead::Ok);
  fs::create_symlink("/dev/null", dir.path / "device.txt");
  EXPECT_EQ(ReadWholeFile((dir.path / "device.txt").string(), 5, text, why), FileRead::NotRegular);
  EXPECT_EQ(why, "a character device");
}

}  // namespace
