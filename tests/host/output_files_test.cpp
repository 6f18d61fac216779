// The pieces that put the run's files on disk: names made of scene text, files written under temporary names,
// the inputs that no destination may be, and the folders a run makes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host_test_support.h"
#include "output_files.h"
#include "output_names.h"

namespace {
namespace fs = std::filesystem;

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputNamesTest, StemsAreSafeBoundedAndUniqueAcrossTheRun) {
  const std::string l64(64, 'L');
  struct Case {
    const char* name;
    std::vector<std::string> names, stems;
  };
  const Case cases[] = {
      {"one name of three", {"a b", "a_b", "a_b_2"}, {"a_b", "a_b_2", "a_b_2_2"}},
      {"a numbered stem taken first", {"a_b_2", "a b", "a_b"}, {"a_b_2", "a_b", "a_b_3"}},
      {"the same name twice", {"V", "V"}, {"V", "V"}},
      {"separators, dots and control bytes", {"../x/y", "a\nb\x1b", std::string("n\0l", 3)}, {"___x_y", "a_b_", "n_l"}},
      {"nothing left", {"", "\xC3\xA9"}, {"generator", "__"}},
      {"long names cut, then numbered", {std::string(300, 'L'), std::string(300, 'L') + "2"}, {l64, l64 + "_2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StemNamer namer;
    std::vector<std::string> stems;
    for (const std::string& n : c.names) stems.push_back(namer.Stem(n));
    EXPECT_EQ(stems, c.stems);
  }
}

TEST(OutputNamesTest, OutNamesKnowsTheFilesOfTheRun) {
  const OutNames names({"a", "a_frame0001", "b_2"}, -1, 12, "top");
  struct Case {
    std::string file;
    bool written;
  };
  const Case cases[] = {
      {"a_frame0001.obj", true},        {"a_frame0001_frame0012.obj", true}, {"b_2_frame-001.obj", true},
      {"b_2_frame0013.obj", false},     {"b_frame0001.obj", false},          {"a_frame1.obj", false},
      {"frame0000_top.png", true},      {"frame0012_top.svg", true},         {"frame0000_front.png", false},
      {"frame0000_top.png.part", false}, {"a_frame0001.obj.part", false},    {"_frame.obj", false},
      {"frame_top.png", false},         {"a_frame+001.obj", false},          {"a_frame-.obj", false},
      {"frame-_top.png", false},        {"a_frame--01.obj", false},          {"a_frame99999999999.obj", false},
  };
  for (const Case& c : cases) EXPECT_EQ(names.Contains(c.file), c.written) << c.file;
}

TEST(OutputFilesTest, AFileAppearsOnlyWhenCommittedAndReplacesALinkThere) {
  TempDir dir("output_file");
  WriteText(dir.path / "other", "other");
  fs::create_symlink(dir.path / "other", dir.path / "out.txt");
  std::string error;
  {
    OutputFile file;
    ASSERT_TRUE(file.Create((dir.path / "out.txt").string(), error)) << error;
    ASSERT_TRUE(file.Write("abc", 3, error)) << error;
    // Until the commit the file has a hidden name of its own beside its final name.
    EXPECT_EQ(fs::path(file.TempPath()).parent_path(), dir.path);
    EXPECT_EQ(fs::path(file.TempPath()).filename().string()[0], '.');
    EXPECT_EQ(Entries(dir.path).size(), 3u);
    ASSERT_TRUE(file.Commit(error)) << error;
  }
  EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"other", "out.txt"}));
  EXPECT_FALSE(fs::is_symlink(dir.path / "out.txt"));
  EXPECT_EQ(ReadText(dir.path / "out.txt"), "abc");
  EXPECT_EQ(ReadText(dir.path / "other"), "other");
  {
    OutputFile file;
    ASSERT_TRUE(file.Create((dir.path / "gone.txt").string(), error)) << error;
    ASSERT_TRUE(file.Write("abc", 3, error)) << error;
  }
  EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"other", "out.txt"}));
  EXPECT_FALSE(WriteWholeFile((dir.path / "none" / "x.txt").string(), "abc", error));
  EXPECT_EQ(error, "cannot write " + (dir.path / "none" / "x.txt").string() +
                       ": cannot create a file in its folder: No such file or directory");
}

TEST(OutputFilesTest, AMessageShowsALongPathByItsStartAndTheFilesOwnName) {
  TempDir dir("output_long_path");
  const std::string path = (dir.path / std::string(150, 'a') / std::string(150, 'b') / "x.txt").string();
  std::string error;
  EXPECT_FALSE(WriteWholeFile(path, "abc", error));
  EXPECT_EQ(error.rfind("cannot write " + dir.path.string(), 0), 0u) << error;
  EXPECT_NE(error.find("a...a"), std::string::npos) << error;
  const std::string end = std::string(150, 'b') + "/x.txt: cannot create a file in its folder";
  EXPECT_NE(error.find(end), std::string::npos) << error;
  EXPECT_LT(error.size(), 400u) << error;
}

TEST(OutputFilesTest, InputsAreFoundByEveryNameAndLink) {
  TempDir dir("output_inputs");
  WriteText(dir.path / "scene.json", "{}");
  WriteText(dir.path / "else.json", "{}");
  fs::create_hard_link(dir.path / "scene.json", dir.path / "hard.json");
  fs::create_symlink(dir.path / "scene.json", dir.path / "soft.json");
  fs::create_symlink(dir.path / "soft.json", dir.path / "soft2.json");
  InputFiles inputs;
  inputs.Add((dir.path / "soft.json").string(), "the scene file");
  for (const char* name : {"scene.json", "hard.json", "soft.json", "soft2.json"})
    EXPECT_EQ(inputs.Find((dir.path / name).string()), "the scene file") << name;
  EXPECT_EQ(inputs.Find((dir.path / "else.json").string()), "");
  EXPECT_EQ(inputs.Find((dir.path / "missing.json").string()), "");
}

TEST(OutputFilesTest, OnlyTheFoldersMadeAndLeftEmptyGoAway) {
  TempDir dir("output_folders");
  fs::create_directory(dir.path / "there");
  std::string error;
  {
    MadeFolders folders;
    ASSERT_TRUE(folders.Make((dir.path / "there" / "a" / "b").string(), error)) << error;
    ASSERT_TRUE(folders.Make((dir.path / "c").string(), error)) << error;
    WriteText(dir.path / "c" / "kept.txt", "x");
  }
  EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"c", "there"}));
  EXPECT_TRUE(Entries(dir.path / "there").empty());
  fs::create_symlink(dir.path / "missing", dir.path / "link");
  MadeFolders folders;
  EXPECT_FALSE(folders.Make((dir.path / "link" / "sub").string(), error));
  EXPECT_EQ(error, "cannot create the directory: " + (dir.path / "link").string() + " is a link that leads nowhere");
  EXPECT_FALSE(folders.Make((dir.path / "c" / "kept.txt" / "sub").string(), error));
  EXPECT_EQ(error, "cannot create the directory: " + (dir.path / "c" / "kept.txt").string() + " is not a directory");
  EXPECT_TRUE(fs::is_symlink(dir.path / "link"));
}

}  // namespace
