// What `vantorel-host run` writes when the files around it are set against it: links where its files go, its own
// inputs among its destinations, scene names made to collide or to break lines, outputs that cannot take a byte,
// runs side by side, runs that are stopped. Each case checks the status, that nothing outside the run's
// destinations changed, that no temporary file is left, and that every message line is short.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <tuple>

#include "host_test_support.h"
#include "input_files.h"
#include "mount_table.h"
#include "run_command.h"

namespace {
namespace fs = std::filesystem;

std::string Scene(int lastFrame, const std::vector<std::string>& generators, const std::string& more = "") {
  std::string objects;
  for (size_t i = 0; i < generators.size(); ++i)
    objects += (i > 0 ? ", " : "") + nlohmann::json({{"name", generators[i]}, {"type", "vantorel"},
                                                     {"params", {{"Length", 900.0}, {"Seed", int(i)}}},
                                                     {"children", {{{"name", "Room" + std::to_string(i)},
                                                                    {"type", "cube"},
                                                                    {"size", {600, 400, 800}}}}}})
                                                        .dump();
  return R"({"document": {"minFrame": 0, "maxFrame": )" + std::to_string(lastFrame) + R"(}, "objects": [)" + objects +
         more + "]}";
}

// Every entry under a folder, links not followed: the kind and the contents (a link's target).
using Snapshot = std::map<std::string, std::string>;
Snapshot Take(const fs::path& dir) {
  Snapshot s;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().lexically_relative(dir).string();
    if (it->is_symlink()) s[name] = "link " + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) s[name] = "folder";
    else if (it->is_regular_file()) s[name] = "file " + ReadText(it->path());
    else s[name] = "other";
  }
  return s;
}

// The names whose entries differ between two snapshots, for a failure's message: the entries themselves may be
// megabytes (a copy of the module).
std::string ChangedNames(const Snapshot& before, const Snapshot& after) {
  std::string names;
  for (const auto& [name, was] : before)
    if (const auto it = after.find(name); it == after.end() || it->second != was) names += " " + name;
  for (const auto& [name, now] : after)
    if (before.count(name) == 0) names += " " + name + " (new)";
  return names;
}

bool IsTemporaryName(const std::string& relative) {
  const std::string name = fs::path(relative).filename().string();
  return name[0] == '.' || (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0);
}

struct Case {
  std::string name;
  std::function<void(const fs::path&)> setUp;  // makes the files around the run in the scratch folder
  std::vector<std::string> args;       // the host's arguments; "DIR" stands for the scratch folder
  int status;
  std::string message;                 // a part of standard error ("DIR" as in args); empty: none expected
  std::vector<std::string> mayChange;  // entries that the run may write (relative to the scratch folder)
  // A run whose standard output is not the usual file (closed, full, a pipe without reader), or that is sent a
  // signal: runs through RunHostChild.
  std::function<void(const fs::path&)> setOut = nullptr;
  std::function<void(const fs::path&, pid_t)> whileRunning = nullptr;
  std::function<void(const fs::path&, const HostRun&)> check = nullptr;  // anything more to look at
};

// A signal whose default action dumps core leaves no core file.
void NoCoreFile() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// Waits until the run has written a file, then sends the signal.
std::function<void(const fs::path&, pid_t)> SignalAfterFirstFile(int signal) {
  return [signal](const fs::path& dir, pid_t child) {
    WaitForFile(dir / "o" / "frame0001_perspective.svg");
    kill(child, signal);
  };
}

void ExpectCase(const Case& c, const fs::path& dir, const Snapshot& before, const HostRun& run) {
  EXPECT_EQ(run.status, c.status) << run.err.substr(0, 2000);
  if (!c.message.empty()) {
    EXPECT_NE(run.err.find(InDir(c.message, dir)), std::string::npos) << InDir(c.message, dir) << "\n" << run.err.substr(0, 2000);
  }
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 400u) << line.substr(0, 400);
  // Control bytes of scene text are spelled out, never printed.
  EXPECT_EQ(run.err.find_first_of(std::string("\x1b\0", 2)), std::string::npos);
  const Snapshot after = Take(dir);
  auto mayChange = [&](const std::string& name) {
    for (const std::string& m : c.mayChange)
      if (name == m || (m.back() == '/' && name.compare(0, m.size(), m) == 0 && !IsTemporaryName(name))) return true;
    return false;
  };
  for (const auto& [name, was] : before) {
    if (mayChange(name)) continue;
    auto it = after.find(name);
    EXPECT_TRUE(it != after.end() && it->second == was) << name << " changed or went";
  }
  for (const auto& [name, now] : after) {
    EXPECT_FALSE(IsTemporaryName(name) && before.count(name) == 0) << "temporary file left: " << name;
    EXPECT_TRUE(before.count(name) != 0 || mayChange(name)) << "written outside the destinations: " << name;
  }
}

TEST(HostileOutputTest, TheRunWritesOnlyItsDestinationsAndLeavesNoTemporaryFile) {
  const std::string module = DefaultModulePath();
  auto sceneOf = [](int frames, std::vector<std::string> names) {
    return [=](const fs::path& d) { WriteText(d / "s.json", Scene(frames, names)); };
  };
  auto then = [](std::function<void(const fs::path&)> a, std::function<void(const fs::path&)> b) {
    return [=](const fs::path& d) { a(d); b(d); };
  };
  auto objCount = [](int n) {
    return [n](const fs::path& d, const HostRun&) {
      ASSERT_TRUE(fs::is_directory(d / "o"));
      int objs = 0;
      for (const auto& e : fs::directory_iterator(d / "o")) {
        objs += e.path().extension() == ".obj";
        EXPECT_LE(e.path().filename().string().size(), 100u) << e.path();
      }
      EXPECT_EQ(objs, n);
    };
  };
  const std::string longName(300, 'L');
  std::string longPath = std::string(200, 'p');  // over PATH_MAX in all, each name of it within NAME_MAX
  while (longPath.size() < 5000) longPath += "/" + std::string(200, 'p');
  const std::string lineBreaks = "x\nv 1 2 3\nl 1 2\x1b[31m";
  // A copy of the module with its resource folder, in m/.
  const std::string moduleName = fs::path(module).filename().string();
  auto copyModule = [module](const fs::path& d) {
    fs::create_directory(d / "m");
    fs::copy_file(module, d / "m" / fs::path(module).filename());
    fs::copy(fs::path(module).parent_path() / "res", d / "m" / "res", fs::copy_options::recursive);
  };
  const std::string icon = "DIR/m/res/Icons/Vantorel_Icon64x.png";
  // res/Icons a link to icons shared between installations, outside m/: shared/Icons.
  auto sharedIcons = [](const fs::path& d) {
    fs::create_directory(d / "shared");
    fs::rename(d / "m" / "res" / "Icons", d / "shared" / "Icons");
    fs::create_directory_symlink("../../shared/Icons", d / "m" / "res" / "Icons");
  };
  // Another name, outside res/, of an icon that the module does not read as it starts.
  auto unreadIconOutside = [](const fs::path& d) {
    fs::create_hard_link(d / "m" / "res" / "Icons" / "SelfReferenceDetected.png", d / "other.png");
  };
  // Standard error sent into a file that the run reads: the run refuses with its status alone, for a line there
  // would change the input (ExpectCase finds every file as it was).
  auto errInto = [](const std::string& path) { return [path](const fs::path& d) { ErrTo(InDir(path, d)); }; };
  auto saysNothing = [](const fs::path&, const HostRun& run) { EXPECT_EQ(run.err, ""); };
  // The longest file name that the scratch folder's file system takes.
  const long nameMax = pathconf(fs::temp_directory_path().c_str(), _PC_NAME_MAX);
  const std::string longestName(nameMax > 0 ? static_cast<size_t>(nameMax) : 255, 'a');
  auto noFrameRan = [](const fs::path&, const HostRun& run) {
    EXPECT_EQ(run.err.find("frame 0:"), std::string::npos) << run.err.substr(0, 2000);
  };
  std::vector<Case> cases = {
      {"links at the names of former temporaries",
       then(sceneOf(0, {"Vantorel"}),
            [](const fs::path& d) {
              WriteText(d / "f1", "one");
              WriteText(d / "f2", "two");
              fs::create_directory(d / "o");
              fs::create_symlink(d / "f1", d / "a.json.part");
              fs::create_symlink("../f2", d / "o" / "Vantorel_frame0000.obj.part");
            }),
       {"run", "DIR/s.json", "--json", "DIR/a.json", "--out", "DIR/o"},
       0, "", {"a.json", "o/"}},
      {"a final name that is a link is replaced, not written through",
       then(sceneOf(0, {"Vantorel"}),
            [](const fs::path& d) {
              WriteText(d / "f1", "one");
              fs::create_directory(d / "o");
              fs::create_symlink(d / "f1", d / "a.json");
              fs::create_symlink("../f1", d / "o" / "Vantorel_frame0000.obj");
            }),
       {"run", "DIR/s.json", "--json", "DIR/a.json", "--out", "DIR/o"},
       0, "", {"a.json", "o/"},
       nullptr, nullptr,
       [](const fs::path& d, const HostRun&) {
         EXPECT_FALSE(fs::is_symlink(d / "a.json"));
         EXPECT_EQ(nlohmann::json::parse(ReadText(d / "a.json"))["frames"].size(), 1u);
       }},
      {"the scene named like a former temporary of the JSON",
       [](const fs::path& d) { WriteText(d / "x.json.part", Scene(0, {"V"})); },
       {"run", "DIR/x.json.part", "--json", "DIR/x.json"},
       0, "", {"x.json"}},
      {"the scene stored as a picture of the run",
       [](const fs::path& d) {
         fs::create_directory(d / "o");
         WriteText(d / "o" / "frame0000_perspective.svg", Scene(0, {"V"}));
       },
       {"run", "DIR/o/frame0000_perspective.svg", "--out", "DIR/o"},
       2, "frame0000_perspective.svg, a file that the run writes, is the scene file, which the run only reads", {}},
      {"an OBJ input stored as an OBJ file of the run",
       [](const fs::path& d) {
         fs::create_directory(d / "o");
         WriteText(d / "o" / "V_frame0000.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
         WriteText(d / "s.json", Scene(0, {"V"}, R"(, {"name": "P", "type": "polygon", "obj": "o/V_frame0000.obj"})"));
       },
       {"run", "DIR/s.json", "--out", "DIR/o"},
       2, "is the OBJ file of object \"P\", which the run only reads", {}},
      {"the JSON onto another name of the scene",
       then(sceneOf(0, {"V"}), [](const fs::path& d) { fs::create_hard_link(d / "s.json", d / "other.json"); }),
       {"run", "DIR/s.json", "--json", "DIR/other.json"},
       2, "other.json: is the scene file, which the run only reads", {}},
      {"the JSON onto a link to the module",
       then(sceneOf(0, {"V"}),
            [module](const fs::path& d) {
              fs::copy_file(module, d / "m.xdl64");
              fs::create_symlink(d / "m.xdl64", d / "m.json");
            }),
       {"run", "DIR/s.json", "--module", "DIR/m.xdl64", "--json", "DIR/m.json"},
       2, "m.json: is the module file, which the run only reads", {}},
      {"generator names that give one file name",
       sceneOf(1, {"a b", "a_b", "a_b_2"}),
       {"run", "DIR/s.json", "--out", "DIR/o"},
       0, "", {"o", "o/"}, nullptr, nullptr, objCount(6)},
      {"a generator name of 300 bytes, and one just like it",
       sceneOf(0, {longName, longName + "2"}),
       {"run", "DIR/s.json", "--out", "DIR/o"},
       0, "", {"o", "o/"}, nullptr, nullptr, objCount(2)},
      {"a generator name with line breaks and control bytes",
       sceneOf(0, {lineBreaks}),
       {"run", "DIR/s.json", "--out", "DIR/o"},
       0, "\"x\\nv 1 2 3\\nl 1 2\\x1B[31m\": spline", {"o", "o/"}, nullptr, nullptr,
       [](const fs::path& d, const HostRun&) {
         ASSERT_TRUE(fs::is_directory(d / "o"));
         for (const auto& e : fs::directory_iterator(d / "o")) {
           if (e.path().extension() != ".obj") continue;
           // One comment line, and no line of the name's own.
           std::istringstream lines(ReadText(e.path()));
           int comments = 0;
           for (std::string line; std::getline(lines, line);) {
             comments += line[0] == '#';
             EXPECT_NE(line, "v 1 2 3");
             EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
           }
           EXPECT_EQ(comments, 1);
         }
       }},
      {"standard output on a full device",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--json", "-"},
       1, "cannot write the JSON to standard output: No space left on device", {},
       [](const fs::path&) { OutTo("/dev/full"); }},
      {"a JSON file larger than the system lets the run write",
       sceneOf(5, {"V"}), {"run", "DIR/s.json", "--json", "DIR/r.json"},
       1, "cannot write DIR/r.json: File too large", {}, [](const fs::path&) { LimitFileSize(1024); }},
      {"a picture larger than the system lets the run write",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--out", "DIR/o"},
       1, "DIR/o/frame0000_perspective.png: File too large", {"o", "o/"}, [](const fs::path&) { LimitFileSize(1024); }},
      {"standard output sent into the scene",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--json", "-"},
       2, "--json -: standard output goes into the scene file, which the run only reads", {},
       [](const fs::path& d) { OutTo((d / "s.json").string(), O_APPEND); }},
      {"the JSON onto a link to standard output",
       then(sceneOf(0, {"V"}),
            [](const fs::path& d) {
              WriteText(d / "captured.txt", "");
              fs::create_symlink("/proc/self/fd/1", d / "stdout.json");
            }),
       {"run", "DIR/s.json", "--json", "DIR/stdout.json"},
       2, "stdout.json: is the program's standard output", {},
       [](const fs::path& d) { OutTo((d / "captured.txt").string()); }},
      {"the JSON onto a FIFO",
       then(sceneOf(0, {"V"}), [](const fs::path& d) { mkfifo((d / "fifo.json").c_str(), 0600); }),
       {"run", "DIR/s.json", "--json", "DIR/fifo.json"},
       2, "fifo.json: is a FIFO, not a regular file", {}, nullptr, nullptr,
       [](const fs::path& d, const HostRun&) { EXPECT_TRUE(fs::is_fifo(d / "fifo.json")); }},
      {"standard output closed",
       sceneOf(0, {"V"}),
       {"run", "DIR/s.json", "--json", "-", "--out", "DIR/o"},
       1, "cannot write the JSON to standard output: Bad file descriptor", {}, [](const fs::path&) { close(1); }},
      {"standard output a pipe that its reader closed",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--json", "-"},
       1, "cannot write the JSON to standard output: Broken pipe", {},
       [](const fs::path&) {
         int p[2];
         if (pipe(p) != 0 || dup2(p[1], 1) < 0) _exit(127);
         close(p[0]);
         close(p[1]);
       }},
      {"a run out of memory",
       sceneOf(0, {"V"}),
       {"run", "DIR/s.json", "--out", "DIR/o", "--json", "DIR/r.json", "--memory-limit", "1M"},
       1, "out of memory", {"o", "o/"}},
      {"a run stopped by SIGINT",
       sceneOf(100000, {"V"}),
       {"run", "DIR/s.json", "--out", "DIR/o", "--json", "DIR/r.json"},
       -SIGINT, "", {"o", "o/"}, [](const fs::path&) {}, SignalAfterFirstFile(SIGINT)},
      {"a run stopped by SIGTERM",
       sceneOf(100000, {"V"}),
       {"run", "DIR/s.json", "--out", "DIR/o", "--json", "DIR/r.json"},
       -SIGTERM, "", {"o", "o/"}, [](const fs::path&) {}, SignalAfterFirstFile(SIGTERM)},
      {"--out a link that leads nowhere",
       then(sceneOf(0, {"V"}), [](const fs::path& d) { fs::create_symlink(d / "missing", d / "o"); }),
       {"run", "DIR/s.json", "--out", "DIR/o"},
       2, "o: is a link that leads nowhere", {}},
      {"empty folders at the names of former temporaries",
       then(sceneOf(0, {"Vantorel"}),
            [](const fs::path& d) {
              fs::create_directories(d / "o" / "Vantorel_frame0000.obj.part");
              fs::create_directory(d / "a.json.part");
            }),
       {"run", "DIR/s.json", "--json", "DIR/a.json", "--out", "DIR/o"},
       0, "", {"a.json", "o/"}},
      {"a FIFO as the module",
       then(sceneOf(0, {"V"}), [](const fs::path& d) { mkfifo((d / "fifo").c_str(), 0600); }),
       {"run", "DIR/s.json", "--module", "DIR/fifo", "--json", "DIR/r.json"},
       2, "fifo: not a regular file: it is a FIFO, not a module file", {}},
      {"a FIFO as the module of start",
       [](const fs::path& d) { mkfifo((d / "fifo").c_str(), 0600); },
       {"start", "--module", "DIR/fifo"},
       2, "fifo: not a regular file: it is a FIFO, not a module file", {}},
      {"standard output sent into a picture that the run writes",
       then(sceneOf(0, {"V"}),
            [](const fs::path& d) {
              fs::create_directory(d / "o");
              WriteText(d / "o" / "frame0000_perspective.png", "old");
            }),
       {"run", "DIR/s.json", "--json", "-", "--out", "DIR/o"},
       2, "--json -: standard output goes into DIR/o/frame0000_perspective.png, a file that the run writes", {},
       [](const fs::path& d) { OutTo((d / "o" / "frame0000_perspective.png").string()); }},
      {"a failing run leaves the folders it made",
       // A path long enough for an OBJ file past the limit, which is the first file of the run.
       [](const fs::path& d) {
         WriteText(d / "s.json", R"({"document": {"minFrame": 0, "maxFrame": 0}, "objects": [{"name": "V",
           "type": "vantorel", "params": {"Length": 300000.0},
           "children": [{"name": "R", "type": "cube", "size": [600, 400, 800]}]}]})");
       },
       {"run", "DIR/s.json", "--out", "DIR/new/o"},
       1, "DIR/new/o/V_frame0000.obj: File too large", {"new", "new/o"},
       [](const fs::path&) { LimitFileSize(16 << 10); }, nullptr,
       [](const fs::path& d, const HostRun&) { EXPECT_TRUE(fs::is_directory(d / "new" / "o")); }},
      {"a JSON name longer than the system takes",
       sceneOf(3, {"V"}), {"run", "DIR/s.json", "--json", "DIR/" + std::string(256, 'n')},
       2, ": File name too long", {}, nullptr, nullptr, noFrameRan},
      {"a JSON name longer than the system takes, in an --out folder to be made",
       sceneOf(3, {"V"}), {"run", "DIR/s.json", "--out", "DIR/o", "--json", "DIR/o/" + std::string(256, 'n')},
       2, ": File name too long", {}, nullptr, nullptr, noFrameRan},
      {"a JSON name of the longest length",
       sceneOf(1, {"V"}), {"run", "DIR/s.json", "--json", "DIR/" + std::string(255, 'n')},
       0, "", {std::string(255, 'n')}},
      {"a folder at a later frame's picture",
       then(sceneOf(3, {"V"}), [](const fs::path& d) { fs::create_directories(d / "o" / "frame0002_perspective.png"); }),
       {"run", "DIR/s.json", "--out", "DIR/o", "--json", "DIR/r.json"},
       2, "DIR/o/frame0002_perspective.png, a file that the run writes, is a directory", {}, nullptr, nullptr,
       noFrameRan},
      // However --out and --json are spelt (through a folder still to be made and "..", ".", "//", links), every
      // name that the run writes is checked where it leads.
      {"the scene stored as a picture of the run, --out through a folder that is missing",
       [](const fs::path& d) {
         fs::create_directory(d / "o");
         WriteText(d / "o" / "frame0000_perspective.svg", Scene(0, {"V"}));
       },
       {"run", "DIR/o/frame0000_perspective.svg", "--out", "DIR/nothere/../o"},
       2, "frame0000_perspective.svg, a file that the run writes, is the scene file, which the run only reads", {}},
      {"the scene stored as a picture of the run, --out through a link and \"..\"",
       [](const fs::path& d) {
         fs::create_directories(d / "deep" / "er");
         WriteText(d / "deep" / "frame0000_perspective.svg", Scene(0, {"V"}));
         fs::create_directory_symlink(d / "deep" / "er", d / "lnk");
       },
       {"run", "DIR/deep/frame0000_perspective.svg", "--out", "DIR/lnk/.."},
       2, "frame0000_perspective.svg, a file that the run writes, is the scene file, which the run only reads", {}},
      {"an OBJ input stored as an OBJ file of the run, --out through \"//\", \".\" and a folder that is missing",
       [](const fs::path& d) {
         fs::create_directory(d / "o");
         WriteText(d / "o" / "V_frame0000.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
         WriteText(d / "s.json", Scene(0, {"V"}, R"(, {"name": "P", "type": "polygon", "obj": "o/V_frame0000.obj"})"));
       },
       {"run", "DIR/s.json", "--out", "DIR//zz/./../o"},
       2, "is the OBJ file of object \"P\", which the run only reads", {}},
      {"the module stored as an OBJ file of the run, --out through a folder that is missing",
       then(sceneOf(0, {"V"}),
            [module](const fs::path& d) {
              fs::create_directory(d / "o");
              fs::copy_file(module, d / "o" / "V_frame0000.obj");
            }),
       {"run", "DIR/s.json", "--module", "DIR/o/V_frame0000.obj", "--out", "DIR/x/../o"},
       2, "V_frame0000.obj, a file that the run writes, is the module file, which the run only reads", {}},
      {"the JSON and a picture at one name, --out through a folder that is missing",
       then(sceneOf(0, {"V"}), [](const fs::path& d) { fs::create_directory(d / "f"); }),
       {"run", "DIR/s.json", "--json", "DIR/f/frame0000_perspective.png", "--out", "DIR/q/../f"},
       2, "is a file that the run writes into the --out directory", {}},
      {"the JSON onto the --out folder still to be made, through a folder that is missing",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--out", "DIR/o", "--json", "DIR/n/../o"},
       2, "is the --out directory", {}},
      {"standard output sent into a picture that the run writes, --out through a folder that is missing",
       then(sceneOf(0, {"V"}),
            [](const fs::path& d) {
              fs::create_directory(d / "o");
              WriteText(d / "o" / "frame0000_perspective.png", "old");
            }),
       {"run", "DIR/s.json", "--json", "-", "--out", "DIR/n/../o"},
       2, "--json -: standard output goes into DIR/n/../o/frame0000_perspective.png, a file that the run writes", {},
       [](const fs::path& d) { OutTo((d / "o" / "frame0000_perspective.png").string()); }},
      {"a folder at a later frame's picture, --out through a folder that is missing",
       then(sceneOf(3, {"V"}), [](const fs::path& d) { fs::create_directories(d / "o" / "frame0002_perspective.png"); }),
       {"run", "DIR/s.json", "--out", "DIR/n/../o", "--json", "DIR/r.json"},
       2, "frame0002_perspective.png, a file that the run writes, is a directory", {}, nullptr, nullptr, noFrameRan},
      {"a JSON path longer than the system takes, of names that each fit",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--out", "DIR/o", "--json", "DIR/" + longPath + "/r.json"},
       2, "/r.json: File name too long", {}},
      // The module's resource folder is read by the module: every file in it is an input.
      {"the JSON onto an icon of the module",
       then(sceneOf(0, {"V"}), copyModule),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/m/res/Icons/Vantorel_Icon64x.png"},
       2, "Vantorel_Icon64x.png: is a resource file of the module, which the run only reads", {}},
      {"the JSON onto the module's description, through a link and \"..\"",
       then(sceneOf(0, {"V"}),
            then(copyModule, [](const fs::path& d) { fs::create_directory_symlink(d / "m" / "res" / "Icons", d / "i"); })),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/i/../description/OQPXVantorel.res"},
       2, "OQPXVantorel.res: is a resource file of the module, which the run only reads", {}},
      {"a picture onto a resource file of the module",
       then(sceneOf(0, {"V"}),
            then(copyModule,
                 [](const fs::path& d) {
                   fs::copy_file(d / "m" / "res" / "Icons" / "Randomize32.png",
                                 d / "m" / "res" / "Icons" / "frame0000_perspective.png");
                 })),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--out", "DIR/m/res/Icons"},
       2, "frame0000_perspective.png, a file that the run writes, is a resource file of the module", {}},
      {"the JSON onto a file more than 32 folders down the module's resources, past the longest path",
       then(sceneOf(0, {"V"}),
            then(copyModule,
                 [](const fs::path& d) {
                   // Links outside res/, each within the longest path, lead there: the file lies 42 folders down
                   // res/, its whole path longer than the system takes.
                   std::string half;
                   for (int i = 0; i < 21; ++i) half += std::string(100, 'd') + "/";
                   fs::create_directories(d / "m" / "res" / half);
                   fs::create_directory_symlink("m/res/" + half, d / "l1");
                   fs::create_directories(d / "l1" / half);
                   fs::create_directory_symlink("l1/" + half, d / "l2");
                   fs::copy_file(d / "m" / "res" / "Icons" / "Randomize32.png", d / "l2" / "deep.png");
                 })),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/l2/deep.png"},
       2, "deep.png: is a resource file of the module, which the run only reads", {}, nullptr, nullptr,
       [](const fs::path& d, const HostRun&) {
         EXPECT_EQ(ReadText(d / "l2" / "deep.png"), ReadText(d / "m" / "res" / "Icons" / "Randomize32.png"));
       }},
      {"the JSON onto a link to a link to an icon that the module does not read",
       then(sceneOf(0, {"V"}),
            then(copyModule,
                 [](const fs::path& d) {
                   fs::create_symlink("m/res/Icons/SelfReferenceDetected.png", d / "b");
                   fs::create_symlink("b", d / "a");
                 })),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/a"},
       2, "DIR/a: is a resource file of the module, which the run only reads", {}, nullptr, nullptr, noFrameRan},
      // A resource that is a link leads to an input: the file that the module reads through it.
      {"the JSON onto the file outside res/ that the module's icon is a link to",
       then(sceneOf(0, {"V"}),
            then(copyModule,
                 [](const fs::path& d) {
                   fs::rename(d / "m" / "res" / "Icons" / "Vantorel_Icon64x.png", d / "outside.png");
                   fs::create_symlink("../../../outside.png", d / "m" / "res" / "Icons" / "Vantorel_Icon64x.png");
                 })),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/outside.png"},
       2, "outside.png: is a resource file of the module, which the run only reads", {}, nullptr, nullptr, noFrameRan},
      {"the JSON onto another name of the module's icon, outside res/",
       then(sceneOf(0, {"V"}),
            then(copyModule,
                 [](const fs::path& d) {
                   fs::create_hard_link(d / "m" / "res" / "Icons" / "Vantorel_Icon64x.png", d / "other.png");
                 })),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/other.png"},
       2, "other.png: is a resource file of the module, which the run only reads", {}, nullptr, nullptr, noFrameRan},
      // A resource under any name: through a link to a folder of res/ that lies outside it, and as another name
      // of an icon that the module does not read. Only a listing of res/ knows them.
      {"the JSON onto an icon in res/Icons, a link to a folder outside",
       then(sceneOf(0, {"V"}), then(copyModule, sharedIcons)),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/m/res/Icons/Randomize32.png"},
       2, "Randomize32.png: is a resource file of the module, which the run only reads", {}, nullptr, nullptr,
       noFrameRan},
      {"the JSON onto an icon in the folder outside that res/Icons is a link to",
       then(sceneOf(0, {"V"}), then(copyModule, sharedIcons)),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/shared/Icons/SelfReferenceDetected.png"},
       2, "SelfReferenceDetected.png: is a resource file of the module, which the run only reads", {}, nullptr,
       nullptr, noFrameRan},
      {"the JSON onto an icon through res/Icons, a link to a folder outside, and \"..\"",
       then(sceneOf(0, {"V"}), then(copyModule, sharedIcons)),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/m/res/Icons/../Icons/Randomize32.png"},
       2, "Randomize32.png: is a resource file of the module, which the run only reads", {}, nullptr, nullptr,
       noFrameRan},
      {"a picture onto an icon in res/Icons, a link to a folder outside",
       then(sceneOf(0, {"V"}),
            then(copyModule,
                 then(sharedIcons,
                      [](const fs::path& d) {
                        fs::copy_file(d / "shared" / "Icons" / "Randomize32.png",
                                      d / "shared" / "Icons" / "frame0000_perspective.png");
                      }))),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--out", "DIR/m/res/Icons"},
       2, "frame0000_perspective.png, a file that the run writes, is a resource file of the module", {}, nullptr,
       nullptr, noFrameRan},
      {"the JSON onto another name of an icon that the module does not read, outside res/",
       then(sceneOf(0, {"V"}), then(copyModule, unreadIconOutside)),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/other.png"},
       2, "other.png: is a resource file of the module, which the run only reads", {}, nullptr, nullptr, noFrameRan},
      {"a picture onto another name of an icon that the module does not read, outside res/",
       then(sceneOf(0, {"V"}),
            then(copyModule,
                 [](const fs::path& d) {
                   fs::create_directory(d / "o");
                   fs::create_hard_link(d / "m" / "res" / "Icons" / "SelfReferenceDetected.png",
                                        d / "o" / "frame0000_perspective.png");
                 })),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--out", "DIR/o"},
       2, "frame0000_perspective.png, a file that the run writes, is a resource file of the module", {}, nullptr,
       nullptr, noFrameRan},
      {"a picture onto another name of the module's icon, outside res/",
       then(sceneOf(0, {"V"}),
            then(copyModule,
                 [](const fs::path& d) {
                   fs::create_directory(d / "o");
                   fs::create_hard_link(d / "m" / "res" / "Icons" / "Vantorel_Icon64x.png",
                                        d / "o" / "frame0000_perspective.png");
                 })),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--out", "DIR/o"},
       2, "frame0000_perspective.png, a file that the run writes, is a resource file of the module", {}, nullptr,
       nullptr, noFrameRan},
      {"standard output sent into the module's description",
       then(sceneOf(0, {"V"}), copyModule), {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "-"},
       2, "--json -: standard output goes into a resource file of the module, which the run only reads", {},
       [](const fs::path& d) { OutTo((d / "m" / "res" / "description" / "OQPXVantorel.res").string(), O_APPEND); }},
      {"standard error appended to the scene",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--out", "DIR/o"},
       2, "", {}, errInto("DIR/s.json"), nullptr, saysNothing},
      {"standard error appended to an OBJ mesh, with --frames that the document does not hold",
       [](const fs::path& d) {
         WriteText(d / "mesh.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
         WriteText(d / "s.json", Scene(0, {"V"}, R"(, {"name": "P", "type": "polygon", "obj": "mesh.obj"})"));
       },
       {"run", "DIR/s.json", "--json", "DIR/r.json", "--frames", "3:4"},
       2, "", {}, errInto("DIR/mesh.obj"), nullptr, saysNothing},
      {"standard error appended to the module",
       then(sceneOf(0, {"V"}), [module](const fs::path& d) { fs::copy_file(module, d / "m.xdl64"); }),
       {"run", "DIR/s.json", "--module", "DIR/m.xdl64", "--json", "DIR/r.json"},
       2, "", {}, errInto("DIR/m.xdl64"), nullptr, saysNothing},
      {"standard error appended to an icon of the module",
       then(sceneOf(0, {"V"}), copyModule), {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--out", "DIR/o"},
       2, "", {}, errInto(icon), nullptr, saysNothing},
      {"standard error appended to another name of the module's icon, outside res/",
       then(sceneOf(0, {"V"}),
            then(copyModule,
                 [](const fs::path& d) {
                   fs::create_hard_link(d / "m" / "res" / "Icons" / "Vantorel_Icon64x.png", d / "other.png");
                 })),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/r.json"},
       2, "", {}, errInto("DIR/other.png"), nullptr, saysNothing},
      {"standard error appended to another name of an icon that the module does not read, outside res/",
       then(sceneOf(0, {"V"}), then(copyModule, unreadIconOutside)),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/r.json"},
       2, "", {}, errInto("DIR/other.png"), nullptr, saysNothing},
      {"standard error appended to another name of an icon that the module does not read, with a bad scene",
       then([](const fs::path& d) { WriteText(d / "s.json", "{\"objects\": 7}"); }, then(copyModule, unreadIconOutside)),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/r.json"},
       2, "", {}, errInto("DIR/other.png"), nullptr, saysNothing},
      {"standard error appended to an icon in res/Icons, a link to a folder outside",
       then(sceneOf(0, {"V"}), then(copyModule, sharedIcons)),
       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/r.json"},
       2, "", {}, errInto("DIR/m/res/Icons/SelfReferenceDetected.png"), nullptr, saysNothing},
      // Standard input is only read: the JSON may not go there, and the hint at --json - is for standard output.
      {"the JSON onto a link to standard input",
       then(sceneOf(0, {"V"}),
            [](const fs::path& d) {
              WriteText(d / "in.txt", "input");
              fs::create_symlink("/proc/self/fd/0", d / "stdin.json");
            }),
       {"run", "DIR/s.json", "--json", "DIR/stdin.json"},
       2, "stdin.json: is the program's standard input\n", {},
       [](const fs::path& d) {
         const int fd = open((d / "in.txt").c_str(), O_RDONLY);
         if (fd < 0 || dup2(fd, 0) < 0) _exit(127);
         close(fd);
       }},
      // Standard error in a file that the run writes: renaming onto it would lose what it held and what the run
      // says. The refusal goes into that file, after what it held.
      {"standard error appended to a picture that the run writes",
       then(sceneOf(0, {"V"}),
            [](const fs::path& d) {
              fs::create_directory(d / "o");
              WriteText(d / "o" / "frame0000_perspective.svg", "an earlier log\n");
            }),
       {"run", "DIR/s.json", "--out", "DIR/o"},
       2, "", {"o/frame0000_perspective.svg"},
       [](const fs::path& d) { ErrTo((d / "o" / "frame0000_perspective.svg").string()); }, nullptr,
       [](const fs::path& d, const HostRun&) {
         const std::string log = ReadText(d / "o" / "frame0000_perspective.svg");
         EXPECT_EQ(log.rfind("an earlier log\n", 0), 0u) << log;
         EXPECT_NE(log.find("frame0000_perspective.svg, a file that the run writes, is the program's standard error"),
                   std::string::npos)
             << log;
         EXPECT_EQ(fs::directory_iterator(d / "o")->path().filename(), "frame0000_perspective.svg");
       }},
      {"standard error into an OBJ file of a later frame, --out through a folder that is missing",
       then(sceneOf(2, {"V"}),
            [](const fs::path& d) {
              fs::create_directory(d / "o");
              WriteText(d / "o" / "V_frame0002.obj", "");
            }),
       {"run", "DIR/s.json", "--out", "DIR/n/../o", "--json", "DIR/r.json"},
       2, "", {"o/V_frame0002.obj"},
       [](const fs::path& d) { ErrTo((d / "o" / "V_frame0002.obj").string()); }, nullptr,
       [](const fs::path& d, const HostRun&) {
         const std::string log = ReadText(d / "o" / "V_frame0002.obj");
         EXPECT_NE(log.find("V_frame0002.obj, a file that the run writes, is the program's standard error"),
                   std::string::npos)
             << log;
         EXPECT_EQ(log.find("frame 0:"), std::string::npos) << log;
       }},
      // A JSON and an --out folder both still to be made are two folders, however alike their existing parts.
      {"--out and the JSON's folder both missing",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--out", "DIR/o", "--json", "DIR/x/r.json"},
       2, "r.json: the directory DIR/x/ does not exist", {}, nullptr, nullptr, noFrameRan},
      {"the JSON onto a folder made on the way to --out",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--out", "DIR/a/b", "--json", "DIR/a"},
       2, "--json DIR/a: is a directory", {}, nullptr, nullptr, noFrameRan},
      {"the JSON onto a folder made on the way to --out, two folders down",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--out", "DIR/a/b/c", "--json", "DIR/a/b"},
       2, "--json DIR/a/b: is a directory", {}, nullptr, nullptr, noFrameRan},
      {"an --out folder name longer than the system takes, below a folder still to be made",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--out", "DIR/new/" + std::string(256, 'a'), "--json", "DIR/r.json"},
       2, ": File name too long", {}, nullptr, nullptr, noFrameRan},
      {"a JSON folder name longer than the system takes, below the --out folder still to be made",
       sceneOf(0, {"V"}),
       {"run", "DIR/s.json", "--out", "DIR/o", "--json", "DIR/o/" + std::string(256, 'a') + "/r.json"},
       2, ": File name too long", {}, nullptr, nullptr, noFrameRan},
      // Folders still to be made are known by their names too, not by the folder that holds them alone.
      {"--out two folders still to be made, the JSON beside the first",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--out", "DIR/o/p", "--json", "DIR/r.json"},
       0, "", {"o", "o/", "r.json"}, nullptr, nullptr,
       [](const fs::path& d, const HostRun&) {
         ASSERT_TRUE(fs::exists(d / "r.json"));
         EXPECT_EQ(nlohmann::json::parse(ReadText(d / "r.json"))["frames"].size(), 1u);
         EXPECT_TRUE(fs::exists(d / "o" / "p" / "frame0000_perspective.png"));
       }},
      {"an --out folder name of the longest length, below a folder still to be made",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--out", "DIR/new/" + longestName, "--json", "DIR/r.json"},
       0, "", {"new", "new/", "r.json"}, nullptr, nullptr,
       [longestName](const fs::path& d, const HostRun&) {
         EXPECT_TRUE(fs::exists(d / "new" / longestName / "frame0000_perspective.svg"));
       }},
      {"an --out path longer than the system takes, of names that each fit",
       sceneOf(0, {"V"}), {"run", "DIR/s.json", "--out", "DIR/" + longPath, "--json", "DIR/r.json"},
       2, ": File name too long", {}},
  };
  // A link in res/ to the kernel's own file systems (/proc, /dev) or to what the run has open (/dev/fd, /dev/stderr)
  // makes no resource, nor does one to a folder that holds res/ (/, ".."): through them the run's own standard
  // streams, and any file, would be resources. The run goes on as without the link.
  for (const std::string target : {"/dev/fd", "/dev/stderr", "/dev", "/proc/self", "/"}) {
    auto linked = [target](const fs::path& d) {
      fs::create_symlink(target, d / "m" / "res" / "l");
      WriteText(d / "e.log", "");
      WriteText(d / "f.json", "");
    };
    cases.push_back({"standard error appended to a log, res/ holding a link to " + target,
                     then(sceneOf(0, {"V"}), then(copyModule, linked)),
                     {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/r.json"}, 0, "",
                     {"e.log", "r.json"}, errInto("DIR/e.log"), nullptr, [](const fs::path& d, const HostRun&) {
                       EXPECT_NE(ReadText(d / "e.log").find("\njson: "), std::string::npos) << ReadText(d / "e.log");
                     }});
    cases.push_back({"the JSON to standard output into a file, res/ holding a link to " + target,
                     then(sceneOf(0, {"V"}), then(copyModule, linked)),
                     {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "-"}, 0, "", {"f.json"},
                     [](const fs::path& d) { OutTo((d / "f.json").string()); }, nullptr,
                     [](const fs::path& d, const HostRun&) {
                       EXPECT_NO_THROW(nlohmann::json::parse(ReadText(d / "f.json")));
                     }});
  }
  // /dev is known as the kernel's by the mount table alone (devtmpfs reports itself as a tmpfs): a link to it lists
  // nothing under it, so a log in /dev/shm, a tmpfs of its own, is none of the module's files.
  const std::vector<MountEntry> mounts = ReadMountTable();
  const bool devIsDevtmpfs = std::any_of(mounts.begin(), mounts.end(), [](const MountEntry& m) {
    return m.point == "/dev" && m.type == "devtmpfs";
  });
  if (devIsDevtmpfs && access("/dev/shm", W_OK) == 0) {
    const std::string log = "/dev/shm/vantorel_hostile_" + std::to_string(getpid()) + ".log";
    cases.push_back({"standard error appended to a log in /dev/shm, res/ holding a link to /dev",
                     then(sceneOf(0, {"V"}), then(copyModule,
                                                  [log](const fs::path& d) {
                                                    fs::create_symlink("/dev", d / "m" / "res" / "l");
                                                    WriteText(log, "");
                                                  })),
                     {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/r.json"}, 0, "",
                     {"r.json"}, errInto(log), nullptr, [log](const fs::path&, const HostRun&) {
                       EXPECT_NE(ReadText(log).find("\njson: "), std::string::npos) << ReadText(log);
                       fs::remove(log);
                     }});
  }
  cases.push_back({"the JSON onto a file beside the module, res/ holding a link to the folder above",
                   then(sceneOf(0, {"V"}), then(copyModule,
                                                [](const fs::path& d) {
                                                  fs::create_directory_symlink("..", d / "m" / "res" / "up");
                                                  WriteText(d / "m" / "r.json", "old");
                                                })),
                   {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/m/r.json"}, 0, "",
                   {"m/r.json"}});
  // Where the system cannot tell a link to a process's open files apart (no openat2: ENOSYS before Linux 5.6, EPERM
  // from a container's filter), a link to the run's own standard error is still none, and a link to icons shared
  // between installations, or to a copy of an icon elsewhere, still leads to resources, whatever goes there.
  // res/Icons/Randomize32.png a link to a copy outside m/: copy.png.
  auto iconCopy = [](const fs::path& d) {
    const fs::path icon = d / "m" / "res" / "Icons" / "Randomize32.png";
    fs::rename(icon, d / "copy.png");
    fs::create_symlink(d / "copy.png", icon);
  };
  std::vector<std::pair<int, std::string>> ways = {{0, ""}};
  if (kCanRefuseSystemCalls) {
    ways.push_back({ENOSYS, ", without openat2 (ENOSYS)"});
    ways.push_back({EPERM, ", without openat2 (EPERM)"});
  }
  for (const auto& [refused, way] : ways) {
    auto withRefusal = [refused = refused](std::function<void(const fs::path&)> out) {
      return [refused, out](const fs::path& d) {
        out(d);
        if (refused != 0) RefuseSystemCall(__NR_openat2, 2, ~0u, refused);
      };
    };
    if (refused != 0)
      for (const std::string target : {"/dev/stderr", "/dev/fd"})
        cases.push_back({"standard error appended to a log, res/ holding a link to " + target + way,
                         then(sceneOf(0, {"V"}), then(copyModule,
                                                      [target](const fs::path& d) {
                                                        fs::create_symlink(target, d / "m" / "res" / "l");
                                                        WriteText(d / "e.log", "");
                                                      })),
                         {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/r.json"}, 0, "",
                         {"e.log", "r.json"}, withRefusal(errInto("DIR/e.log"))});
    if (refused == ENOSYS)
      cases.push_back({"standard error appended to an icon in res/Icons, a link to a folder outside" + way,
                       then(sceneOf(0, {"V"}), then(copyModule, sharedIcons)),
                       {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/r.json"}, 2, "", {},
                       withRefusal(errInto("DIR/shared/Icons/SelfReferenceDetected.png")), nullptr, saysNothing});
    cases.push_back({"standard error appended to a copy of an icon outside res/ that a link there leads to" + way,
                     then(sceneOf(0, {"V"}), then(copyModule, iconCopy)),
                     {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/r.json"}, 2, "", {},
                     withRefusal(errInto("DIR/copy.png")), nullptr, saysNothing});
    cases.push_back({"the JSON to standard output appended to a copy of an icon outside res/ that a link there leads "
                     "to" + way,
                     then(sceneOf(0, {"V"}), then(copyModule, iconCopy)),
                     {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "-"}, 2,
                     "--json -: standard output goes into a resource file of the module, which the run only reads", {},
                     withRefusal([](const fs::path& d) { OutTo((d / "copy.png").string(), O_APPEND); })});
  }
  // Resources stay what they are beside such links.
  cases.push_back({"standard error appended to another name of an icon, res/ holding a link to /",
                   then(sceneOf(0, {"V"}),
                        then(copyModule, then(unreadIconOutside,
                                              [](const fs::path& d) {
                                                fs::create_directory_symlink("/", d / "m" / "res" / "root");
                                              }))),
                   {"run", "DIR/s.json", "--module", "DIR/m/" + moduleName, "--json", "DIR/r.json"},
                   2, "", {}, errInto("DIR/other.png"), nullptr, saysNothing});
  // Every signal that ends a program takes the run's temporary files with it.
  for (const auto& [signal, name] : std::vector<std::pair<int, std::string>>{
           {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}, {SIGXCPU, "SIGXCPU"}, {SIGALRM, "SIGALRM"},
           {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}})
    cases.push_back({"a run stopped by " + name, sceneOf(100000, {"V"}),
                     {"run", "DIR/s.json", "--out", "DIR/o", "--json", "DIR/r.json"}, -signal, "", {"o", "o/"},
                     [](const fs::path&) { NoCoreFile(); }, SignalAfterFirstFile(signal)});
  // Where the file system makes no file without a name, the run's temporary names go with it.
  if (kCanRefuseSystemCalls)
    for (const auto& [signal, refused, name] : std::vector<std::tuple<int, int, std::string>>{
             {SIGTERM, EOPNOTSUPP, "a run stopped by SIGTERM, its files under temporary names (EOPNOTSUPP)"},
             {SIGINT, EISDIR, "a run stopped by SIGINT, its files under temporary names (EISDIR)"}})
      cases.push_back({name, sceneOf(100000, {"V"}), {"run", "DIR/s.json", "--out", "DIR/o", "--json", "DIR/r.json"},
                       -signal, "", {"o", "o/"}, [refused = refused](const fs::path&) { RefuseUnnamedFiles(refused); },
                       SignalAfterFirstFile(signal)});
#if !defined(__SANITIZE_ADDRESS__)
  // The line that says a --memory-limit was cut comes after the scene is read, when an OBJ file is known to be no
  // place for it. (The address checker cannot run under an address-space limit.)
  cases.push_back({"standard error appended to an OBJ mesh, with a --memory-limit that the address space cuts",
                   [](const fs::path& d) {
                     WriteText(d / "mesh.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
                     WriteText(d / "s.json", Scene(0, {"V"}, R"(, {"name": "P", "type": "polygon", "obj": "mesh.obj"})"));
                   },
                   {"run", "DIR/s.json", "--json", "DIR/r.json", "--memory-limit", "8G"},
                   2, "", {},
                   [](const fs::path& d) {
                     ErrTo((d / "mesh.obj").string());
                     const rlimit space{rlim_t(1) << 30, rlim_t(1) << 30};
                     setrlimit(RLIMIT_AS, &space);
                   },
                   nullptr, saysNothing});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch("hostile_output");
    const fs::path dir = scratch.path / "d";
    fs::create_directory(dir);
    c.setUp(dir);
    const Snapshot before = Take(dir);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(InDir(a, dir));
    HostRun run;
    if (c.setOut) {
      auto inChild = [&] {
        alarm(60);  // a guard against a run that hangs
        c.setOut(dir);
      };
      std::function<void(pid_t)> whileRunning;
      if (c.whileRunning) whileRunning = [&](pid_t p) { c.whileRunning(dir, p); };
      run = RunHostChild(args, scratch.path, inChild, whileRunning);
    } else {
      run = RunHost(args, scratch.path, "exec timeout -k 5 60 ");
    }
    ExpectCase(c, dir, before, run);
    if (c.check) c.check(dir, run);
  }
}

TEST(HostileOutputTest, AnInputInAnOutFolderThatCannotBeListedIsFound) {
  // The folder may be written and searched but not listed; the run (not root) cannot see what is in it but by name.
  // The run, its files and a copy of the host lie where that user may go, wherever the build lies.
  if (!CanDropRoot()) GTEST_SKIP() << "the tests run as root and cannot become another user";
  SharedTempDir scratch("hostile_unlisted");
  if (scratch.path.empty()) GTEST_SKIP() << "no temporary folder that another user may enter";
  const fs::path copy = scratch.path / "copy";
  const fs::path host = CopyHostInto(copy);
  const fs::path dir = scratch.path / "d";
  fs::create_directories(dir / "o");
  const std::string mesh = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  WriteText(dir / "o" / "V_frame0000.obj", mesh);
  WriteText(dir / "s.json", Scene(0, {"V"}, R"(, {"name": "P", "type": "polygon", "obj": "o/V_frame0000.obj"})"));
  OpenToOthers(dir);
  fs::permissions(dir / "o", fs::perms(0333));
  const HostRun run = RunHostChild(
      {"run", (dir / "s.json").string(), "--out", (dir / "o").string()}, scratch.path,
      [&] {
        alarm(60);
        AsOrdinaryUserWithHostCopy(copy);
      },
      nullptr, host.string());
  fs::permissions(dir / "o", fs::perms(0755));
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("V_frame0000.obj, a file that the run writes, is the OBJ file of object \"P\""),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadText(dir / "o" / "V_frame0000.obj"), mesh);
  EXPECT_EQ(Take(dir / "o").size(), 1u);
}

// A folder of the module's resources that may be searched but not listed (chmod 311) hides nothing: its files are
// still opened by name, and so are still the module's. The user owns the copy of the modules folder, so that the run
// could write there; the run, its files and a copy of the host lie where that user may go.
TEST(HostileOutputTest, AResourceInAFolderThatCannotBeListedIsFound) {
  if (!CanDropRoot()) GTEST_SKIP() << "the tests run as root and cannot become another user";
  SharedTempDir scratch("hostile_unlisted_res");
  if (scratch.path.empty()) GTEST_SKIP() << "no temporary folder that another user may enter";
  const fs::path copy = scratch.path / "copy";
  const fs::path host = CopyHostInto(copy);
  const fs::path modules = copy / "modules", module = modules / "QPX Vantorel R23.xdl64";
  if (geteuid() == 0) {
    ASSERT_EQ(lchown(modules.c_str(), kNobody, kNobody), 0);
    for (const auto& e : fs::recursive_directory_iterator(modules))
      ASSERT_EQ(lchown(e.path().c_str(), kNobody, kNobody), 0) << e.path();
  }
  const fs::path dir = scratch.path / "d";
  fs::create_directories(dir);
  WriteText(dir / "s.json", Scene(0, {"V"}));
  OpenToOthers(dir);
  for (const auto& [folder, file] : {std::pair{"Icons", "Vantorel_Icon64x.png"}, std::pair{"description", "OQPXVantorel.res"}}) {
    SCOPED_TRACE(file);
    const fs::path unlisted = modules / "res" / folder;
    const Snapshot before = Take(unlisted);
    fs::permissions(unlisted, fs::perms(0311));
    const HostRun run = RunHostChild(
        {"run", (dir / "s.json").string(), "--module", module.string(), "--json", (unlisted / file).string()},
        scratch.path,
        [&] {
          alarm(60);
          AsOrdinaryUserWithHostCopy(copy);
        },
        nullptr, host.string());
    fs::permissions(unlisted, fs::perms(0755));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(std::string(file) + ": is a resource file of the module, which the run only reads"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Take(unlisted), before);
  }
}

// A link in res/ to a large tree (a shared folder of many icons) costs a bounded listing: the run lists at most
// kMostFolderEntries entries of res/ and what its links lead to, so it opens at most as many folders of the tree,
// each once however many links lead to it, as the system reports (inotify); it says so in one line and goes on.
// The folders that lie in res/ are listed before those that links lead to, so another name of a file deep in res/
// is known even so.
TEST(HostileOutputTest, ALinkInTheResourceFolderToALargeTreeCostsABoundedListing) {
  TempDir scratch("hostile_res_link");
  const fs::path dir = scratch.path / "d";
  // More folders than the bound: 70 folders of 70 folders each.
  constexpr size_t kWide = 70;
  ASSERT_GT(kWide + kWide * kWide, kMostFolderEntries);
  std::vector<fs::path> tree{dir / "far"};
  for (size_t i = 0; i < kWide; ++i)
    for (size_t j = 0; j < kWide; ++j) {
      const fs::path sub = dir / "far" / ("f" + std::to_string(i)), leaf = sub / ("g" + std::to_string(j));
      fs::create_directories(leaf);
      if (j == 0) tree.push_back(sub);
      tree.push_back(leaf);
    }
  fs::create_directories(dir / "o");
  fs::create_directories(dir / "m");
  WriteText(dir / "s.json", Scene(0, {"V"}));
  WriteText(dir / "r.json", "old");
  WriteText(dir / "err.txt", "");
  WriteText(dir / "o" / "frame0000_perspective.png", "old");
  const fs::path module = CopyModuleInto(dir / "m");
  const fs::path deep = dir / "m" / "res" / "Icons" / "a" / "b" / "c";
  fs::create_directories(deep);
  WriteText(deep / "deep.png", "deep");
  fs::create_hard_link(deep / "deep.png", dir / "deep.png");
  fs::create_directory_symlink(dir / "far", dir / "m" / "res" / "far");
  fs::create_directory_symlink("../../../far", dir / "m" / "res" / "Icons" / "far");
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) GTEST_SKIP() << "the system does not report file events: " << std::strerror(errno);
  for (const fs::path& f : tree)
    if (inotify_add_watch(watch, f.c_str(), IN_OPEN | IN_ONLYDIR) < 0) {
      const int error = errno;
      close(watch);
      if (error == ENOSPC) GTEST_SKIP() << "the system does not watch " << tree.size() << " folders for one user";
      FAIL() << f << ": " << std::strerror(error);
    }
  const HostRun run = RunHostChild({"run", (dir / "s.json").string(), "--module", module.string(), "--json",
                                    (dir / "r.json").string(), "--out", (dir / "o").string()},
                                   scratch.path, [&] {
                                     alarm(60);
                                     ErrTo((dir / "err.txt").string());
                                   });
  const std::string err = ReadText(dir / "err.txt");
  EXPECT_EQ(run.status, 0) << err;
  const std::string note = "vantorel-host: the folder " + (dir / "m" / "res").string() + " was listed only in part (" +
                           std::to_string(kMostFolderEntries) +
                           " entries, links in it followed); past those, a file counts as a resource file of the "
                           "module only by lying in that folder\n";
  EXPECT_NE(err.find(note), std::string::npos) << err;
  EXPECT_EQ(err.find(note), err.rfind(note)) << err;
  // Each folder of the tree that was opened, by its watch: an event on the folder itself has no name.
  std::map<int, int> opened;
  alignas(inotify_event) char events[1 << 16];
  for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      EXPECT_EQ(e->mask & IN_Q_OVERFLOW, 0u) << "more events than the system keeps";
      if ((e->mask & IN_OPEN) != 0 && e->len == 0) ++opened[e->wd];
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  close(watch);
  EXPECT_LE(opened.size(), kMostFolderEntries);
  for (const auto& [wd, times] : opened) EXPECT_EQ(times, 1) << "a folder listed more than once";
  // Even so, the folders that lie in res/ were listed whole.
  const HostRun refused = RunHost(
      {"run", (dir / "s.json").string(), "--module", module.string(), "--json", (dir / "deep.png").string()},
      scratch.path);
  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_NE(refused.err.find("deep.png: is a resource file of the module, which the run only reads"), std::string::npos)
      << refused.err;
  EXPECT_EQ(ReadText(dir / "deep.png"), "deep");
}

TEST(HostileOutputTest, AnotherMountOfTheOutFolderIsTheOutFolder) {
  if (!CanMount()) GTEST_SKIP() << "the system does not let the tests mount";
  TempDir scratch("hostile_bind");
  const fs::path dir = scratch.path / "d";
  fs::create_directories(dir / "o");
  fs::create_directory(dir / "alias");
  WriteText(dir / "o" / "frame0000_perspective.png", "old");
  WriteText(dir / "s.json", Scene(0, {"V"}));
  const std::pair<std::string, std::string> cases[] = {
      {"alias/frame0000_perspective.png", "is a file that the run writes into the --out directory"},
      {"alias", "is the --out directory"},
  };
  for (const auto& [json, message] : cases) {
    SCOPED_TRACE(json);
    const Snapshot before = Take(dir);
    // The alias is seen by the run alone: the mount goes with it.
    const HostRun run = RunHostChild(
        {"run", (dir / "s.json").string(), "--out", (dir / "o").string(), "--json", (dir / json).string()},
        scratch.path, [&] {
          alarm(60);
          if (!OwnMounts() || mount((dir / "o").c_str(), (dir / "alias").c_str(), nullptr, MS_BIND, nullptr) != 0)
            _exit(127);
        });
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(Take(dir), before);
  }
}

// The resource folder mounted elsewhere is the same folder, a folder mounted inside it lies inside it (".." goes up
// across a mount as the system goes), and a folder of it mounted elsewhere holds its files.
TEST(HostileOutputTest, TheResourceFolderIsKnownAcrossMounts) {
  if (!CanMount()) GTEST_SKIP() << "the system does not let the tests mount";
  TempDir scratch("hostile_res_mounts");
  const fs::path dir = scratch.path / "d";
  fs::create_directories(dir / "m");
  fs::create_directories(dir / "alias");
  fs::create_directories(dir / "bm");
  fs::create_directories(dir / "other");
  WriteText(dir / "other" / "x.png", "mounted");
  WriteText(dir / "s.json", Scene(0, {"V"}));
  const fs::path module = CopyModuleInto(dir / "m");
  const fs::path res = dir / "m" / "res";
  struct Case {
    fs::path from, to, json;
  };
  const Case cases[] = {
      {res, dir / "alias", dir / "alias" / "Icons" / "Randomize32.png"},
      {dir / "other", res / "description", res / "description" / "x.png"},
      {res / "Icons", dir / "bm", dir / "bm" / "Randomize32.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Snapshot before = Take(dir);
    // The mount is seen by the run alone: it goes with it.
    const HostRun run = RunHostChild(
        {"run", (dir / "s.json").string(), "--module", module.string(), "--json", c.json.string()}, scratch.path, [&] {
          alarm(60);
          if (!OwnMounts() || mount(c.from.c_str(), c.to.c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(127);
        });
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.json.filename().string() + ": is a resource file of the module, which the run only reads"),
              std::string::npos)
        << run.err;
    const Snapshot after = Take(dir);
    EXPECT_TRUE(after == before) << "changed:" << ChangedNames(before, after);
  }
}

// A file mounted over an old output cannot be replaced by a rename: found before the first frame, for the JSON as
// for the files in --out.
TEST(HostileOutputTest, AMountPointAtANameTheRunWritesIsFoundBeforeTheFirstFrame) {
  if (!CanMount()) GTEST_SKIP() << "the system does not let the tests mount";
  TempDir scratch("hostile_mount_point");
  const fs::path dir = scratch.path / "d";
  fs::create_directories(dir / "o");
  WriteText(dir / "o" / "frame0001_perspective.png", "old");
  WriteText(dir / "r.json", "old");
  WriteText(dir / "other", "mounted");
  WriteText(dir / "s.json", Scene(1, {"V"}));
  const std::pair<std::string, std::string> cases[] = {
      {"o/frame0001_perspective.png", "frame0001_perspective.png, a file that the run writes, is a mount point"},
      {"r.json", "--json " + (dir / "r.json").string() + ": is a mount point"},
  };
  for (const auto& [mounted, message] : cases) {
    SCOPED_TRACE(mounted);
    const Snapshot before = Take(dir);
    // The mount is seen by the run alone: it goes with it.
    const HostRun run = RunHostChild(
        {"run", (dir / "s.json").string(), "--out", (dir / "o").string(), "--json", (dir / "r.json").string()},
        scratch.path, [&] {
          alarm(60);
          if (!OwnMounts() || mount((dir / "other").c_str(), (dir / mounted).c_str(), nullptr, MS_BIND, nullptr) != 0)
            _exit(127);
        });
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("frame 0:"), std::string::npos) << run.err;
    EXPECT_EQ(Take(dir), before);
  }
}

TEST(HostileOutputTest, NoSpaceForADestinationIsARunThatCouldNotFinish) {
  if (!CanMount()) GTEST_SKIP() << "the system does not let the tests mount";
  TempDir scratch("hostile_no_space");
  const fs::path dir = scratch.path / "d";
  fs::create_directories(dir / "full");
  WriteText(dir / "s.json", Scene(0, {"V"}));
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--out", (dir / "full" / "o").string()},
                                                  std::vector<std::string>{"--json", (dir / "full" / "r.json").string()}}) {
    SCOPED_TRACE(options[0]);
    std::vector<std::string> args = {"run", (dir / "s.json").string()};
    args.insert(args.end(), options.begin(), options.end());
    // A file system of one inode, its root: nothing can be made in it.
    const HostRun run = RunHostChild(args, scratch.path, [&] {
      alarm(60);
      if (!OwnMounts() || mount("none", (dir / "full").c_str(), "tmpfs", 0, "size=64k,nr_inodes=1") != 0) _exit(127);
    });
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(options[1] + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("frame 0:"), std::string::npos) << run.err;
  }
}

// How a run's files are made: without a name where the file system can (as here), else under temporary names.
// System-call filters stand for the systems where a file without a name cannot be made or cannot be named.
struct Way {
  const char* name;
  std::function<void()> inChild;
  bool named;  // under temporary names
};
std::vector<Way> Ways() {
  std::vector<Way> ways = {{"files made without a name", [] {}, false}};
  if (!kCanRefuseSystemCalls) return ways;
  ways.insert(ways.end(), {
      {"files made without a name, named through /proc", [] { RefuseLinksOfDescriptors(false); }, false},
      {"files under temporary names, where the file system cannot make them without (EOPNOTSUPP)",
       [] { RefuseUnnamedFiles(EOPNOTSUPP); }, true},
      {"files under temporary names, where the system knows no file without a name (EISDIR)",
       [] { RefuseUnnamedFiles(EISDIR); }, true},
      {"files under temporary names, where a file without a name cannot be named",
       [] { RefuseLinksOfDescriptors(true); }, true},
  });
  return ways;
}

// The run's folders are held from their making: a folder moved while the run goes on, and a link to another
// folder put at its name (and its parent's), take nothing of the run, nor lose anything to its clean-up.
TEST(HostileOutputTest, AFolderMovedOrReplacedByALinkDuringTheRunKeepsTheRunsFiles) {
  for (const Way& way : Ways()) {
    SCOPED_TRACE(way.name);
    TempDir scratch("hostile_moved");
    const fs::path dir = scratch.path / "d";
    fs::create_directories(dir / "x" / "o");
    WriteText(dir / "s.json", Scene(100000, {"V"}));
    const fs::path held = dir / "b" / "o", elsewhere = dir / "x" / "o";
    auto pictures = [](const fs::path& o) {
      size_t n = 0;
      for (const auto& e : fs::directory_iterator(o)) n += e.path().extension() == ".svg";
      return n;
    };
    std::string temporary;
    size_t stoppedAt = 0;
    const HostRun run = RunHostChild(
        {"run", (dir / "s.json").string(), "--out", (dir / "a" / "o").string(), "--json",
         (dir / "a" / "o" / "r.json").string()},
        scratch.path,
        [&] {
          alarm(60);
          way.inChild();
        },
        [&](pid_t child) {
          WaitForFile(dir / "a" / "o" / "frame0000_perspective.svg");
          kill(child, SIGSTOP);
          fs::rename(dir / "a", dir / "b");
          fs::create_directory_symlink(dir / "x", dir / "a");
          // Another file at the name of the JSON's temporary, where the folder was.
          for (const auto& e : fs::directory_iterator(held))
            if (e.path().filename().string().rfind(".r.json.", 0) == 0) temporary = e.path().filename().string();
          if (!temporary.empty()) WriteText(elsewhere / temporary, "not the run's");
          const size_t planted = Entries(elsewhere).size();
          stoppedAt = pictures(held);
          kill(child, SIGCONT);
          // Until the run has completed a frame more, wherever it wrote it.
          for (int i = 0; i < 6000 && pictures(held) < stoppedAt + 2 && Entries(elsewhere).size() <= planted; ++i)
            usleep(10000);
          kill(child, SIGTERM);
        });
    EXPECT_EQ(run.status, -SIGTERM) << run.err.substr(0, 2000);
    if (way.named) {
      ASSERT_FALSE(temporary.empty());
      EXPECT_EQ(Take(elsewhere), (Snapshot{{temporary, "file not the run's"}}));
    } else {
      // The JSON being written has no name at all.
      EXPECT_EQ(temporary, "");
      EXPECT_EQ(Take(elsewhere), Snapshot{});
    }
    EXPECT_GT(pictures(held), stoppedAt);
    for (const auto& [name, what] : Take(held)) EXPECT_FALSE(IsTemporaryName(name)) << name;
  }
}

// SIGKILL, which no program can catch (the out-of-memory killer, a container stopped), at any moment of a run,
// leaves in --out and beside the JSON only whole files, each as a complete run writes it: files that are made
// without a name take it only when complete. Where they cannot be, the run writes the same files by way of
// temporary names. The moments are random; every one must give that verdict.
TEST(HostileOutputTest, ARunKilledAtAnyMomentLeavesOnlyWholeFiles) {
  TempDir scratch("hostile_killed");
  WriteText(scratch.path / "s.json", Scene(11, {"V"}));
  auto argsFor = [&](const fs::path& d) {
    return std::vector<std::string>{"run", (scratch.path / "s.json").string(), "--out", (d / "o").string(),
                                    "--json", (d / "o" / "r.json").string()};
  };
  // Complete runs, each way: the same files.
  Snapshot whole;
  size_t lines = 0;
  const std::vector<Way> ways = Ways();
  for (size_t w = 0; w < ways.size(); ++w) {
    SCOPED_TRACE(ways[w].name);
    const fs::path d = scratch.path / ("complete" + std::to_string(w));
    fs::create_directory(d);
    const HostRun run = RunHostChild(argsFor(d), scratch.path, [&] {
      alarm(60);
      ways[w].inChild();
    });
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    const Snapshot files = Take(d);
    ASSERT_EQ(files.count("o/r.json"), 1u);
    EXPECT_EQ(nlohmann::json::parse(files.at("o/r.json").substr(5))["frames"].size(), 12u);
    EXPECT_EQ(files.size(), 1 + 1 + 12 * 3u) << "the folder, the JSON, an OBJ file and two pictures a frame";
    if (whole.empty()) {
      whole = files;
      lines = static_cast<size_t>(std::count(run.err.begin(), run.err.end(), '\n'));
    }
    EXPECT_EQ(files, whole);
  }
  // The first lines come before the first frame; from the third on the run's files are open.
  ASSERT_GT(lines, 3u);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int moment = 0; moment < 10; ++moment) {
    const size_t after = std::uniform_int_distribution<size_t>(3, lines - 1)(random);
    // Each way of making files without a name in turn.
    const Way& way = ways[kCanRefuseSystemCalls ? moment % 2 : 0];
    SCOPED_TRACE(std::string(way.name) + ", killed after " + std::to_string(after) + " lines of standard error");
    const fs::path d = scratch.path / ("killed" + std::to_string(moment));
    fs::create_directory(d);
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    std::string said;
    const HostRun run = RunHostChild(
        argsFor(d), scratch.path,
        [&] {
          alarm(60);
          way.inChild();
          if (dup2(err[1], 2) < 0) _exit(127);
        },
        [&](pid_t child) {
          close(err[1]);
          err[1] = -1;
          char buf[4096];
          size_t seen = 0;
          for (ssize_t got; seen < after && (got = read(err[0], buf, sizeof buf)) > 0;) {
            said.append(buf, static_cast<size_t>(got));
            seen = static_cast<size_t>(std::count(said.begin(), said.end(), '\n'));
          }
          kill(child, SIGKILL);
        });
    close(err[0]);
    if (err[1] >= 0) close(err[1]);
    // Killed, or done already when the kill came.
    EXPECT_TRUE(run.status == -SIGKILL || run.status == 0) << run.status << "\n" << said.substr(0, 2000);
    for (const auto& [name, what] : Take(d)) {
      auto it = whole.find(name);
      EXPECT_TRUE(it != whole.end() && it->second == what) << "not a whole output: " << name;
    }
  }
}

TEST(HostileOutputTest, ARunOutOfMemoryAnywhereLeavesNoTemporaryFile) {
  // Limits from too little to read the scene, through the checks of the inputs and destinations and the module's
  // start, to where the run completes: the run fails at every step before and in the frame in turn, writing files
  // among them. (Under the address sanitizer the steps lie elsewhere.)
  TempDir scratch("hostile_memory");
  const fs::path dir = scratch.path / "d";
  fs::create_directory(dir);
  WriteText(dir / "s.json", Scene(0, {"V"}));
  for (int kb = 2; kb <= 1400; kb += kb < 100 ? 2 : kb < 1000 ? 50 : 8) {
    SCOPED_TRACE(std::to_string(kb) + "K");
    const HostRun run = RunHost({"run", (dir / "s.json").string(), "--out", (dir / "o").string(), "--json",
                                 (dir / "r.json").string(), "--memory-limit", std::to_string(kb) + "K"},
                                scratch.path, "exec timeout -k 5 60 ");
    // Done or out of memory, never stopped by a signal.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << ": " << run.err.substr(0, 2000);
    for (const auto& [name, what] : Take(dir)) EXPECT_FALSE(IsTemporaryName(name)) << name;
    // The JSON is there exactly when the run completed.
    EXPECT_EQ(fs::exists(dir / "r.json"), run.status == 0) << run.err.substr(0, 2000);
    fs::remove_all(dir / "o");
    fs::remove(dir / "r.json");
  }
}

// Whether the glyphs of an SVG picture's text have curves: a font's outlines have, the drawing library's own stand-in
// font has none (the picture's round marks, drawn after the glyphs, have too).
bool GlyphsHaveCurves(const std::string& svg) {
  const size_t first = svg.find("<symbol"), last = svg.rfind("</symbol>");
  if (first == std::string::npos || last == std::string::npos) return false;
  return svg.substr(first, last - first).find(" C ") != std::string::npos;
}

// The font library keeps cache files of the fonts it scanned in the folders its configuration names (the system's,
// for root). A run writes none: under a tight limit it would write them empty and leave every program on the
// machine without fonts. The pictures' text is still drawn with the configured font (its outlines have curves;
// the library's stand-in font has none).
TEST(HostileOutputTest, ThePicturesFontsLeaveNoCacheFile) {
  const fs::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(font)) GTEST_SKIP() << "no " << font;
  TempDir scratch("font_cache");
  fs::create_directories(scratch.path / "cache");
  fs::create_directories(scratch.path / "fonts");
  fs::copy_file(font, scratch.path / "fonts" / font.filename());
  WriteText(scratch.path / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + (scratch.path / "fonts").string() +
                                              "</dir><cachedir>" + (scratch.path / "cache").string() +
                                              "</cachedir></fontconfig>\n");
  WriteText(scratch.path / "s.json", Scene(0, {"V"}));
  const HostRun run = RunHost({"run", (scratch.path / "s.json").string(), "--out", (scratch.path / "o").string()},
                              scratch.path, "FONTCONFIG_FILE='" + (scratch.path / "fonts.conf").string() + "' ");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_empty(scratch.path / "cache"));
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(scratch.path / "fonts"), fs::directory_iterator()).size(), 1u);
  const std::string svg = ReadText(scratch.path / "o" / "frame0000_perspective.svg");
  const size_t glyph = svg.find("<symbol");
  ASSERT_NE(glyph, std::string::npos);
  EXPECT_NE(svg.find(" C ", glyph), std::string::npos) << "the text is not drawn with the configured font";
  EXPECT_TRUE(GlyphsHaveCurves(svg)) << "the text is not drawn with the configured font";
}

// Where the pictures' font file is missing or the font library cannot use it, the run draws its pictures with the
// other fonts of the configured folders (the drawing library's own where there are none), writes no cache file,
// and the font library says nothing on standard error, not even that it has no cache folder to write into: the run
// says in one line which font file could not be used. A file that is no font passes without a word.
TEST(HostileOutputTest, APicturesFontMissingOrUnusableIsSaidOnceByTheRunNeverByTheFontLibrary) {
  const fs::path other = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  if (!fs::exists(other)) GTEST_SKIP() << "no " << other;
  const struct {
    const char* what;
    bool otherFont, unusableFont, cacheFolder;
  } rows[] = {
      {"no font at all", false, false, false},
      {"another font only", true, false, false},
      {"another font only, a cache folder named", true, false, true},
      {"the font file unusable, another font", true, true, false},
      {"the font file unusable, nothing else, a cache folder named", false, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir scratch("font_missing");
    const fs::path fonts = scratch.path / "fonts";
    fs::create_directories(fonts / "more");
    WriteText(fonts / "more" / "notes.txt", "no font\n");
    if (row.otherFont) fs::copy_file(other, fonts / "more" / other.filename());
    if (row.unusableFont) WriteText(fonts / "DejaVuSans.ttf", "no font either\n");
    std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + fonts.string() + "</dir>";
    if (row.cacheFolder) {
      fs::create_directories(scratch.path / "cache");
      conf += "<cachedir>" + (scratch.path / "cache").string() + "</cachedir>";
    }
    WriteText(scratch.path / "fonts.conf", conf + "</fontconfig>\n");
    WriteText(scratch.path / "s.json", Scene(0, {"V"}));
    const Snapshot before = Take(scratch.path);
    const HostRun run = RunHost({"run", (scratch.path / "s.json").string(), "--out", (scratch.path / "o").string()},
                                scratch.path, "FONTCONFIG_FILE='" + (scratch.path / "fonts.conf").string() + "' ");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("ontconfig"), std::string::npos) << run.err;
    const std::string said = "vantorel-host: the font library cannot use the pictures' font " +
                             (fonts / "DejaVuSans.ttf").string() + "; their text is drawn in another font\n";
    // The run's own lines, and that one where it is due: no other.
    size_t saidLines = 0;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      if (line + "\n" == said) {
        ++saidLines;
        continue;
      }
      bool usual = false;
      for (const char* start : {"vantorel-host: module ", "console: ", "frame 0: ", "splines: ", "picture: "})
        usual = usual || line.rfind(start, 0) == 0;
      EXPECT_TRUE(usual) << line;
    }
    EXPECT_EQ(saidLines, row.unusableFont ? 1u : 0u) << run.err;
    // Nothing was written but the outputs: no cache file, in the cache folder or anywhere else.
    Snapshot after = Take(scratch.path);
    for (const char* made : {"o", "o/V_frame0000.obj", "o/frame0000_perspective.png", "o/frame0000_perspective.svg"})
      EXPECT_EQ(after.erase(made), 1u) << made;
    EXPECT_EQ(after, before);
    EXPECT_EQ(GlyphsHaveCurves(ReadText(scratch.path / "o" / "frame0000_perspective.svg")), row.otherFont);
  }
}

TEST(HostileOutputTest, TwoRunsOnTheSameDestinationsEachGiveWholeFiles) {
  TempDir scratch("hostile_twice");
  const fs::path dir = scratch.path / "d";
  fs::create_directory(dir);
  WriteText(dir / "s.json", Scene(40, {"V"}));
  const std::vector<std::string> args = {"run", (dir / "s.json").string(), "--out", (dir / "o").string(), "--json",
                                         (dir / "r.json").string()};
  std::vector<HostRun> runs(2);
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    const fs::path own = scratch.path / std::to_string(i);
    fs::create_directory(own);
    threads.emplace_back([&, i, own] { runs[i] = RunHost(args, own, "exec timeout -k 5 120 "); });
  }
  for (std::thread& t : threads) t.join();
  for (const HostRun& run : runs) EXPECT_EQ(run.status, 0) << run.err.substr(0, 2000);
  EXPECT_EQ(nlohmann::json::parse(ReadText(dir / "r.json"))["frames"].size(), 41u);
  size_t files = 0;
  for (const auto& [name, what] : Take(dir)) {
    EXPECT_FALSE(IsTemporaryName(name)) << name;
    files += name.rfind("o/", 0) == 0;
  }
  EXPECT_EQ(files, 41u * 3);
}

}  // namespace
