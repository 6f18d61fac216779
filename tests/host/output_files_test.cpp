// The pieces that put the run's files on disk: names made of scene text, files written under temporary names,
// the inputs that no destination may be, and the folders a run makes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "c4d_general.h"
#include "host_test_support.h"
#include "input_files.h"
#include "message_text.h"
#include "output_files.h"
#include "output_folder.h"
#include "output_names.h"

namespace {
namespace fs = std::filesystem;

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

TEST(OutputNamesTest, EveryNameOfTheRunIsGivenOutFrameByFrame) {
  const OutNames names({"a", "b_2"}, -1, 0, "top");
  std::vector<std::string> given;
  EXPECT_TRUE(names.ForEach([&](const std::string& name) {
    given.push_back(name);
    return true;
  }));
  EXPECT_EQ(given, (std::vector<std::string>{"a_frame-001.obj", "b_2_frame-001.obj", "frame-001_top.png",
                                             "frame-001_top.svg", "a_frame0000.obj", "b_2_frame0000.obj",
                                             "frame0000_top.png", "frame0000_top.svg"}));
  for (const std::string& name : given) EXPECT_TRUE(names.Contains(name)) << name;
  size_t seen = 0;
  EXPECT_FALSE(names.ForEach([&](const std::string&) { return ++seen < 3; }));
  EXPECT_EQ(seen, 3u);
}

// A held folder at the path.
Folder Held(const fs::path& path) {
  Folder folder;
  EXPECT_TRUE(folder.Open(path.string())) << path;
  return folder;
}

// The two ways of making a file: without a name, where the file system can (as here: tmpfs and ext4 can), and
// under a temporary name, where it cannot.
struct Way {
  const char* name;
  bool unnamed;
};
constexpr Way kWays[] = {{"made without a name", true}, {"made under a temporary name", false}};

// Files are made the way given while it lives.
struct MadeThe {
  explicit MadeThe(const Way& way) { AllowUnnamedFiles(way.unnamed); }
  ~MadeThe() { AllowUnnamedFiles(true); }
};

TEST(OutputFilesTest, AFileAppearsOnlyWhenCommittedAndReplacesALinkThere) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const MadeThe made(way);
    TempDir dir("output_file");
    WriteText(dir.path / "other", "other");
    fs::create_symlink(dir.path / "other", dir.path / "out.txt");
    const Folder folder = Held(dir.path);
    std::string error;
    {
      OutputFile file;
      ASSERT_TRUE(file.Create(folder, "out.txt", error)) << error;
      ASSERT_TRUE(file.Write("abc", 3, error)) << error;
      if (way.unnamed) {
        // Until the commit the file has no name at all.
        EXPECT_EQ(file.TempName(), "");
        EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"other", "out.txt"}));
      } else {
        // Until the commit the file has a hidden name of its own beside its final name.
        EXPECT_EQ(file.TempName()[0], '.');
        EXPECT_TRUE(fs::exists(dir.path / file.TempName()));
        EXPECT_EQ(Entries(dir.path).size(), 3u);
      }
      ASSERT_TRUE(file.Commit(error)) << error;
    }
    EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"other", "out.txt"}));
    EXPECT_FALSE(fs::is_symlink(dir.path / "out.txt"));
    EXPECT_EQ(ReadText(dir.path / "out.txt"), "abc");
    EXPECT_EQ(ReadText(dir.path / "other"), "other");
    // A free name, and an earlier file of the run's at a name.
    ASSERT_TRUE(WriteWholeFile(folder, "new.txt", "new", error)) << error;
    ASSERT_TRUE(WriteWholeFile(folder, "out.txt", "again", error)) << error;
    EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"new.txt", "other", "out.txt"}));
    EXPECT_EQ(ReadText(dir.path / "new.txt"), "new");
    EXPECT_EQ(ReadText(dir.path / "out.txt"), "again");
    {
      OutputFile file;
      ASSERT_TRUE(file.Create(folder, "gone.txt", error)) << error;
      ASSERT_TRUE(file.Write("abc", 3, error)) << error;
    }
    {
      OutputFile file;
      ASSERT_TRUE(file.Create(folder, "out.txt", error)) << error;
      ASSERT_TRUE(file.Write("abc", 3, error)) << error;
      file.Abandon();
    }
    EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"new.txt", "other", "out.txt"}));
    EXPECT_EQ(ReadText(dir.path / "out.txt"), "again");
  }
}

// In a run that a memory cgroup limits, a file in a folder that lies in memory (tmpfs, ramfs) charges the run's
// memory budget as it is written, in whole pages, against the room that the group leaves the run, not the run's own
// limit, which stays the limit of its work: a write that the room has no space for, beside the most that the run's
// work has held, fails with a message that names the file, its file system and the room, and the file is never put
// in place; a file that goes away gives its charge back, one put in place keeps it until the charging ends with the
// run; an earlier file that one replaces gives back to the room what the group's count shows was freed, when it had
// no other name, at most its own pages and as far as the group held files in memory: nothing where the count shows
// nothing freed (the file held open by another process, or written by another group) or cannot be read. Without the
// charging, or on disk, the budget is not touched.
TEST(OutputFilesTest, AFileInMemoryChargesTheRunsMemoryBudget) {
  TempDir dir("output_in_memory");
  fs::create_directories(dir.path / "mem");
  fs::create_directories(dir.path / "ram");
  fs::create_directories(dir.path / "disk");
  const int held = OwnTmpfs(dir.path / "mem", "size=4m");
  if (held < 0) GTEST_SKIP() << "the system does not let the tests mount";
  const int heldRam = OwnTmpfs(dir.path / "ram", "", "ramfs");
  ASSERT_GE(heldRam, 0);
  const fs::path mem = "/proc/self/fd/" + std::to_string(held), ram = "/proc/self/fd/" + std::to_string(heldRam);
  struct statfs tmp {};
  const bool diskInMemory = statfs(dir.path.c_str(), &tmp) != 0 || tmp.f_type == TMPFS_MAGIC || tmp.f_type == RAMFS_MAGIC;
  const Int64 page = sysconf(_SC_PAGESIZE), limitBefore = GetMemoryLimit();
  const std::string small(2 * page + 1, 's'), large(64 * page, 'l'), old(8 * page, 'o');
  struct Case {
    const char* name;
    fs::path folder;
    bool charge;
    Int64 smallCharge;      // what a file of two pages and a byte charges
    const char* fs = "tmpfs";
    Int64 workPages = 0;    // the run's own limit, in pages past what is held before; 0: the room
    Int64 heldPages = 8;    // what the group holds of files in memory as the run begins
    bool oldElsewhere = false;  // the earlier file that the run replaces has a second name
    Int64 freedPages = 8;   // what the group's count shows freed once the earlier file is replaced; -1: unreadable
  };
  std::vector<Case> cases = {{"tmpfs, in a memory cgroup", mem, true, 3 * page},
                             {"ramfs, in a memory cgroup", ram, true, 3 * page, "ramfs"},
                             {"tmpfs, in a memory cgroup, with a smaller limit of the run's own", mem, true, 3 * page,
                              "tmpfs", 13},
                             {"tmpfs, in a memory cgroup that held no files in memory", mem, true, 3 * page, "tmpfs",
                              0, 0},
                             {"tmpfs, in a memory cgroup, the earlier file with a second name", mem, true, 3 * page,
                              "tmpfs", 0, 8, true},
                             {"tmpfs, in a memory cgroup whose count shows nothing freed by the replace (the earlier "
                              "file held open, or another group's)",
                              mem, true, 3 * page, "tmpfs", 0, 8, false, 0},
                             {"tmpfs, in a memory cgroup whose count cannot be read", mem, true, 3 * page, "tmpfs", 0,
                              8, false, -1},
                             {"tmpfs, in a memory cgroup whose count drops by more than the earlier file held", mem,
                              true, 3 * page, "tmpfs", 0, 200, false, 100},
                             {"tmpfs, outside a memory cgroup", mem, false, 0}};
  if (!diskInMemory) cases.push_back({"on disk, in a memory cgroup", dir.path / "disk", true, 0});
  for (const Way& way : kWays) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ", " + c.name);
      const MadeThe made(way);
      const Folder folder = Held(c.folder);
      // A file of an earlier run, which the group held as the run began.
      WriteText(c.folder / "old.bin", old);
      if (c.oldElsewhere) fs::create_hard_link(c.folder / "old.bin", c.folder / "old2.bin");
      const Int64 before = GetMemoryInUse();
      // Room for the small file and twenty pages more: the streamed file fails part way.
      const Int64 room = before + 3 * page + 20 * page;
      const Int64 work = c.workPages > 0 ? before + c.workPages * page : room;
      SetMemoryLimit(work);
      // The group's count, as the system would show it: it drops by what the replace freed once the earlier file
      // is gone from its name.
      struct stat oldFile {};
      ASSERT_EQ(stat((c.folder / "old.bin").c_str(), &oldFile), 0);
      const Int64 groupCount = 1 << 30;
      auto charged = [&]() -> long long {
        struct stat now {};
        if (c.freedPages < 0) return -1;
        const bool gone = stat((c.folder / "old.bin").c_str(), &now) != 0 || now.st_ino != oldFile.st_ino;
        return groupCount - (gone ? c.freedPages * page : 0);
      };
      ChargeFilesInMemory(c.charge ? room : 0, c.heldPages * page, charged);
      std::string error;
      ASSERT_TRUE(WriteWholeFile(folder, "small.txt", small, error)) << error;
      EXPECT_EQ(GetMemoryInUse() - before, c.smallCharge);
      {
        OutputFile gone;
        ASSERT_TRUE(gone.Create(folder, "gone.txt", error)) << error;
        ASSERT_TRUE(gone.Write(small.data(), small.size(), error)) << error;
        EXPECT_EQ(GetMemoryInUse() - before, 2 * c.smallCharge);
      }
      EXPECT_EQ(GetMemoryInUse() - before, c.smallCharge);
      // A file larger than the room left, written whole and streamed.
      const bool fits = c.smallCharge == 0;
      auto refused = [&](const std::string& name) {
        return fits ? "" : "cannot write " + PathForMessage(folder.PathOf(name)) + ": it lies in memory (" + c.fs +
                               "), which counts against the room of " + SizeText(room >= (1 << 20) ? room >> 20 << 20 : room) +
                               " that the memory cgroup leaves the run, and that room has no space left for it";
      };
      error.clear();
      EXPECT_EQ(WriteWholeFile(folder, "large.txt", large, error), fits);
      EXPECT_EQ(error, refused("large.txt"));
      fs::remove(c.folder / "large.txt");
      error.clear();
      EXPECT_EQ(WriteStreamedFile(folder, "large.txt", [&](std::ostream& out) { out << large; }, error), fits);
      EXPECT_EQ(error, refused("large.txt"));
      // The room that the work has needed stays the work's: a file that fits beside what it holds now, but not
      // beside the most that it held, is refused. The work keeps to its own limit, whatever the files hold.
      ASSERT_TRUE(ChargeMemory(12 * page));
      ReturnMemory(12 * page);
      if (c.workPages > 0) {
        EXPECT_FALSE(ChargeMemory((c.workPages + 1) * page));
      }
      error.clear();
      EXPECT_EQ(WriteWholeFile(folder, "middle.txt", std::string(10 * page, 'm'), error), fits);
      EXPECT_EQ(error, refused("middle.txt"));
      fs::remove(c.folder / "middle.txt");
      // A file that replaces the earlier one, of its only name, gives back its eight pages: the middle file fits.
      ASSERT_TRUE(WriteWholeFile(folder, "old.bin", "new", error)) << error;
      const bool givesBack = c.heldPages >= 8 && !c.oldElsewhere && c.freedPages >= 8;
      error.clear();
      EXPECT_EQ(WriteWholeFile(folder, "middle.txt", std::string(10 * page, 'm'), error), fits || givesBack);
      EXPECT_EQ(error, givesBack ? "" : refused("middle.txt"));
      // No more than the earlier file's eight pages came back: the large file is still refused.
      error.clear();
      if (!fits) {
        EXPECT_FALSE(WriteWholeFile(folder, "large.txt", large, error));
      }
      std::vector<std::string> left = {"old.bin", "small.txt"};
      if (fits || givesBack) left.push_back("middle.txt");
      if (fits) left.push_back("large.txt");
      if (c.oldElsewhere) left.push_back("old2.bin");
      std::sort(left.begin(), left.end());
      EXPECT_EQ(Entries(c.folder), left) << "a temporary was left, or a file cut short was put in place";
      EXPECT_EQ(ReadText(c.folder / "small.txt"), small);
      if (fits) {
        EXPECT_EQ(ReadText(c.folder / "large.txt"), large);
      }
      // The charging ends with the run, and the files put in place are no longer the run's; the run's limit is
      // the budget's again.
      ChargeFilesInMemory(0);
      EXPECT_EQ(GetMemoryInUse(), before);
      EXPECT_EQ(GetMemoryLimit(), work);
      SetMemoryLimit(limitBefore);
      for (const char* name : {"small.txt", "large.txt", "middle.txt", "old.bin", "old2.bin"})
        fs::remove(c.folder / name);
    }
  }
  close(held);
  close(heldRam);
}

// Either way a file gets the mode that a file created at its name gets: what the umask leaves of 0666.
TEST(OutputFilesTest, AFileHasTheModeOfAFileCreatedInItsFolder) {
  for (const Way& way : kWays) {
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(0), mode_t(0257)}) {
      SCOPED_TRACE(std::string(way.name) + ", umask " + std::to_string(mask));
      const MadeThe made(way);
      TempDir dir("output_mode");
      const Folder folder = Held(dir.path);
      const mode_t former = umask(mask);
      const int fd = open((dir.path / "created").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      std::string error;
      const bool written = WriteWholeFile(folder, "out.txt", "abc", error);
      umask(former);
      ASSERT_GE(fd, 0);
      close(fd);
      ASSERT_TRUE(written) << error;
      struct stat created {}, out {};
      ASSERT_EQ(stat((dir.path / "created").c_str(), &created), 0);
      ASSERT_EQ(stat((dir.path / "out.txt").c_str(), &out), 0);
      EXPECT_EQ(out.st_mode, created.st_mode);
      EXPECT_EQ(out.st_mode & 07777, 0666 & ~mask);
      EXPECT_EQ(out.st_nlink, 1u);
    }
  }
}

TEST(OutputFilesTest, FilesGoIntoTheHeldFolderWhereverItWasMoved) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const MadeThe made(way);
    TempDir dir("output_held");
    fs::create_directories(dir.path / "a" / "o");
    fs::create_directories(dir.path / "elsewhere" / "o");
    const Folder folder = Held(dir.path / "a" / "o");
    std::string error;
    OutputFile file, kept;
    ASSERT_TRUE(file.Create(folder, "f.txt", error)) << error;
    ASSERT_TRUE(kept.Create(folder, "kept.txt", error)) << error;
    // The folder moves and a link to another takes its place (and its parent's): the files stay with the folder,
    // and so does the removal of a temporary.
    fs::rename(dir.path / "a", dir.path / "b");
    fs::create_directory_symlink(dir.path / "elsewhere", dir.path / "a");
    if (!way.unnamed) WriteText(dir.path / "elsewhere" / "o" / file.TempName(), "keep");
    ASSERT_TRUE(WriteWholeFile(folder, "whole.txt", "abc", error)) << error;
    ASSERT_TRUE(kept.Commit(error)) << error;
    file.Abandon();
    EXPECT_EQ(Entries(dir.path / "b" / "o"), (std::vector<std::string>{"kept.txt", "whole.txt"}));
    EXPECT_EQ(Entries(dir.path / "elsewhere" / "o").size(), way.unnamed ? 0u : 1u);
    // A held folder that is gone takes no file.
    fs::remove_all(dir.path / "b");
    EXPECT_FALSE(WriteWholeFile(folder, "x.txt", "abc", error));
    EXPECT_EQ(error, "cannot write " + (dir.path / "a" / "o" / "x.txt").string() +
                         ": cannot create a file in its folder: No such file or directory");
    EXPECT_EQ(errno, ENOENT);
  }
}

TEST(OutputFilesTest, ANameOfTheLongestLengthGetsATemporaryNameThatFits) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const MadeThe made(way);
    TempDir dir("output_name_max");
    const Folder folder = Held(dir.path);
    const std::string name(folder.NameMax(), 'n');
    std::string error;
    // Onto a free name, then onto the file there (a file without a name takes its temporary name on the way).
    for (const char* contents : {"one", "two"}) {
      OutputFile file;
      ASSERT_TRUE(file.Create(folder, name, error)) << error;
      EXPECT_LE(file.TempName().size(), folder.NameMax());
      ASSERT_TRUE(file.Write(contents, 3, error)) << error;
      ASSERT_TRUE(file.Commit(error)) << error;
      EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{name}));
      EXPECT_EQ(ReadText(dir.path / name), contents);
    }
    EXPECT_FALSE(WriteWholeFile(folder, name + "n", "abc", error));
    EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
  }
}

TEST(OutputFilesTest, AMessageShowsALongPathByItsStartAndTheFilesOwnName) {
  TempDir dir("output_long_path");
  const fs::path long_path = dir.path / std::string(150, 'a') / std::string(150, 'b');
  fs::create_directories(long_path);
  const Folder folder = Held(long_path);
  fs::remove_all(dir.path / std::string(150, 'a'));
  std::string error;
  EXPECT_FALSE(WriteWholeFile(folder, "x.txt", "abc", error));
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
  // A name is looked at in its held folder, as the run looks at its destinations.
  const Folder folder = Held(dir.path);
  auto find = [&](const std::string& name) {
    NameState at;
    EXPECT_TRUE(LookAt(folder, name, at)) << name;
    return inputs.Find(folder, name, at);
  };
  for (const char* name : {"scene.json", "hard.json", "soft.json", "soft2.json"})
    EXPECT_EQ(find(name), "the scene file") << name;
  EXPECT_EQ(find("else.json"), "");
  EXPECT_EQ(find("missing.json"), "");
}

// The files of the module's resource folder are known by where they lie: a name is one when the folder it is
// in lies in res/ (walked up by ".."), or when a link there leads, by links relative or absolute, to a file or a
// link in res/. They are known by the listing of res/ too: another name of a file in it, what a link in it leads
// to, and the files of a folder outside that a link in it leads to. Other files outside, links to folders and
// links that lead nowhere or in a circle are none; a file outside that the module read is known by device and
// inode.
TEST(OutputFilesTest, TheResourceFolderIsFoundByWhereANameLies) {
  TempDir dir("output_resources");
  const fs::path res = dir.path / "m" / "res", deep = res / "a" / "b";
  fs::create_directories(deep);
  fs::create_directories(dir.path / "out");
  WriteText(deep / "f.png", "f");
  WriteText(res / "top.res", "t");
  WriteText(dir.path / "out" / "g.png", "g");
  WriteText(dir.path / "read.png", "r");
  fs::create_symlink(deep / "f.png", dir.path / "out" / "absolute");
  fs::create_symlink("../m/res/a/b/f.png", dir.path / "out" / "relative");
  fs::create_symlink("relative", dir.path / "out" / "chain");
  fs::create_symlink("../m/res/a/link", dir.path / "out" / "viares");    // a link in res/ that leads out again
  fs::create_symlink("../../../read.png", res / "a" / "link");
  fs::create_symlink(deep, dir.path / "out" / "folder");
  fs::create_symlink("loop2", dir.path / "out" / "loop1");
  fs::create_symlink("loop1", dir.path / "out" / "loop2");
  fs::create_symlink("missing", dir.path / "out" / "nowhere");
  fs::create_directory_symlink(res / "a", dir.path / "alias");
  fs::create_hard_link(res / "top.res", dir.path / "out" / "hard.res");
  fs::create_directories(dir.path / "shared");
  WriteText(dir.path / "shared" / "s.png", "s");
  fs::create_directory_symlink("../../shared", res / "shared");
  WriteText(dir.path / "opened.png", "o");
  InputFiles inputs;
  inputs.AddFolder((dir.path / "m" / "res").string(), "a resource file");
  auto find = [&](const fs::path& folder, const std::string& name) {
    const Folder held = Held(folder);
    NameState at;
    EXPECT_TRUE(LookAt(held, name, at)) << name;
    return inputs.Find(held, name, at);
  };
  struct Case {
    fs::path folder;
    std::string name;
    bool resource;
  };
  const Case cases[] = {
      {deep, "f.png", true},
      {res, "top.res", true},
      {res / "a", "link", true},
      {dir.path / "alias" / "b", "f.png", true},
      {dir.path / "out", "absolute", true},
      {dir.path / "out", "relative", true},
      {dir.path / "out", "chain", true},
      {dir.path / "out", "viares", true},
      {dir.path / "out", "g.png", false},
      {dir.path, "read.png", true},
      {dir.path / "out", "hard.res", true},
      {dir.path / "shared", "s.png", true},
      {dir.path, "opened.png", false},
      {dir.path / "out", "folder", false},
      {dir.path / "out", "loop1", false},
      {dir.path / "out", "nowhere", false},
      {dir.path / "out", "missing.png", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(find(c.folder, c.name), c.resource ? "a resource file" : "") << c.folder << " " << c.name;
  // A standard stream sent into a file is judged by the name that /proc gives it.
  for (const auto& [path, resource] : {std::pair{deep / "f.png", true}, std::pair{dir.path / "out" / "g.png", false}}) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(inputs.FindOpen(fd), resource ? "a resource file" : "") << path;
    close(fd);
  }
  EXPECT_EQ(inputs.FolderNote(), "");
  // A file outside res/ that the module read, by any name.
  struct stat read {};
  ASSERT_EQ(stat((dir.path / "opened.png").c_str(), &read), 0);
  inputs.Add(read.st_dev, read.st_ino, "read by the module");
  EXPECT_EQ(find(dir.path, "opened.png"), "read by the module");
}

// The listing of res/ takes at most kMostFolderEntries entries: so many are all known by any name, and one more is
// said in the note.
TEST(OutputFilesTest, TheResourceFolderIsListedUpToItsBound) {
  TempDir dir("output_resource_bound");
  const fs::path res = dir.path / "res";
  fs::create_directories(res / "sub");
  fs::create_directories(dir.path / "out");
  for (size_t i = 1; i < kMostFolderEntries; ++i) {
    const std::string name = "f" + std::to_string(i);
    WriteText(res / "sub" / name, name);
    fs::create_hard_link(res / "sub" / name, dir.path / "out" / name);
  }
  const Folder out = Held(dir.path / "out");
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "one entry more" : "as many entries as the bound");
    if (over) WriteText(res / "more", "more");
    InputFiles inputs;
    inputs.AddFolder(res.string(), "a resource file");
    int found = 0;
    for (size_t i = 1; i < kMostFolderEntries; ++i) {
      NameState at;
      const std::string name = "f" + std::to_string(i);
      ASSERT_TRUE(LookAt(out, name, at));
      found += inputs.Find(out, name, at) == "a resource file";
    }
    if (over) {
      EXPECT_GE(found, static_cast<int>(kMostFolderEntries) - 2);
      EXPECT_EQ(inputs.FolderNote(), "the folder " + res.string() + " was listed only in part (" +
                                         std::to_string(kMostFolderEntries) +
                                         " entries, links in it followed); past those, a file counts as a resource "
                                         "file only by lying in that folder");
    } else {
      EXPECT_EQ(found, static_cast<int>(kMostFolderEntries) - 1);
      EXPECT_EQ(inputs.FolderNote(), "");
    }
  }
}

TEST(OutputFilesTest, TheOutFolderIsMadeBelowWhatIsThereAndStays) {
  TempDir dir("output_folders");
  fs::create_directory(dir.path / "there");
  fs::create_directory_symlink(dir.path / "there", dir.path / "link");
  std::string error;
  {
    DestinationFolder out;
    // Through the user's link; the folders below it are made.
    ASSERT_TRUE(out.Find((dir.path / "link" / "a" / "b").string(), error)) << error;
    EXPECT_FALSE(out.Exists());
    ASSERT_TRUE(out.Make(error)) << error;
    EXPECT_TRUE(out.Exists());
    ASSERT_TRUE(WriteWholeFile(out.Held(), "f.txt", "abc", error)) << error;
    EXPECT_EQ(out.Held().Path(), (dir.path / "link" / "a" / "b").string());
  }
  // Made folders are not taken away again: another run may use them.
  EXPECT_EQ(Entries(dir.path / "there" / "a" / "b"), (std::vector<std::string>{"f.txt"}));
  struct Case {
    std::string path, error;
  };
  fs::create_symlink(dir.path / "missing", dir.path / "nowhere");
  WriteText(dir.path / "file", "x");
  const Case cases[] = {
      {(dir.path / "nowhere").string(), "is a link that leads nowhere"},
      {(dir.path / "nowhere" / "sub").string(),
       "cannot create the directory: " + (dir.path / "nowhere").string() + " is a link that leads nowhere"},
      {(dir.path / "file").string(), "exists and is not a directory"},
      {(dir.path / "file" / "sub").string(),
       "cannot create the directory: " + (dir.path / "file").string() + " is not a directory"},
  };
  for (const Case& c : cases) {
    DestinationFolder out;
    EXPECT_FALSE(out.Find(c.path, error)) << c.path;
    EXPECT_EQ(error, c.error);
  }
  EXPECT_TRUE(fs::is_symlink(dir.path / "nowhere"));
}

}  // namespace
