// Every file a command writes is whole or absent, and what it prints on standard output arrives or the command
// fails: a stream that fails part way through is never taken for a complete file.
#include <gtest/gtest.h>

#include <new>

#include "host_test_support.h"
#include "output_files.h"
#include "run_command.h"

namespace {
namespace fs = std::filesystem;

TEST(WholeOutputTest, AStreamedFileIsPutInPlaceOnlyWhenTheStreamHeld) {
  const std::string big(200000, 'x');  // past the stream's buffer: part of it is on disk before the failure
  struct Case {
    const char* name;
    std::function<void(std::ostream&)> fill;
    bool written;
  };
  const Case cases[] = {
      {"whole", [&](std::ostream& o) { o << big << "end\n"; }, true},
      {"a formatter that fails after writing", [&](std::ostream& o) { o << big; o.setstate(std::ios::failbit); },
       false},
      {"a formatter that runs out of memory", [&](std::ostream& o) { o << big; throw std::bad_alloc(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("whole_streamed");
    const fs::path path = dir.path / "out.obj";
    Folder folder;
    ASSERT_TRUE(folder.Open(dir.path.string()));
    std::string error;
    bool written = false;
    try {
      written = WriteStreamedFile(folder, "out.obj", c.fill, error);
    } catch (const std::bad_alloc&) {
    }
    EXPECT_EQ(written, c.written) << error;
    if (c.written) {
      EXPECT_EQ(ReadText(path), big + "end\n");
    } else {
      EXPECT_EQ(Entries(dir.path), std::vector<std::string>{}) << "nothing at the name, no temporary file";
      if (!error.empty()) {
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
      }
    }
  }
}

// What a command prints goes to standard output on a full device: a command that would succeed fails instead,
// saying so; a run's OBJ file that the system will not let grow is not put in place.
TEST(WholeOutputTest, AnOutputThatCannotBeWrittenWholeFailsTheCommand) {
  const std::string module = DefaultModulePath();
  auto toFull = [] { OutTo("/dev/full"); };
  // Standard output is a pipe whose reader has gone (SIGPIPE keeps its default action in the child).
  auto toClosedPipe = [] {
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], 1) < 0) _exit(127);
    close(ends[0]);
    close(ends[1]);
  };
  auto smallFiles = [] { LimitFileSize(4000); };  // room for the messages, not for the OBJ file of a long path
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "DIR" stands for the scratch folder
    std::function<void()> inChild;
    std::string message;
  };
  const Case cases[] = {
      {"start", {"start", "--module", module}, toFull, "cannot write standard output: No space left on device"},
      {"describe", {"describe", "--module", module}, toFull, "cannot write standard output: No space left on device"},
      {"help", {"run", "--help"}, toFull, "cannot write standard output: No space left on device"},
      {"start into a closed pipe", {"start", "--module", module}, toClosedPipe,
       "cannot write standard output: Broken pipe"},
      {"describe into a closed pipe", {"describe", "--module", module}, toClosedPipe,
       "cannot write standard output: Broken pipe"},
      {"--help into a closed pipe", {"--help"}, toClosedPipe, "cannot write standard output: Broken pipe"},
      {"help COMMAND into a closed pipe", {"help", "run"}, toClosedPipe, "cannot write standard output: Broken pipe"},
      // A frame longer than the stream's buffer: the write fails while the frame is printed.
      {"the JSON on standard output", {"run", "DIR/s.json", "--json", "-"}, toFull,
       "cannot write the JSON to standard output: No space left on device"},
      {"an OBJ file", {"run", "DIR/s.json", "--out", "DIR/o"}, smallFiles,
       "cannot write DIR/o/Vantorel_frame0000.obj: File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch("whole_commands");
    const fs::path dir = scratch.path / "d";
    fs::create_directory(dir);
    WriteText(dir / "s.json", BoxRoomScene(0, R"("Length": 100000.0)"));
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(InDir(a, dir));
    const std::string message = InDir(c.message, dir);
    const HostRun run = RunHostChild(args, scratch.path, [&] {
      alarm(60);  // a guard against a run that hangs
      c.inChild();
    });
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    // One message, not one from the run and another from the program around it.
    EXPECT_EQ(run.err.find("standard output", run.err.find("standard output") + 1), std::string::npos) << run.err;
    // Nothing written but the scene; a folder the run made stays (another run may use it), empty.
    for (const std::string& name : Entries(dir)) {
      if (name == "s.json") continue;
      EXPECT_TRUE(name == "o" && fs::is_directory(dir / name) && fs::is_empty(dir / name)) << "left behind: " << name;
    }
  }
}

}  // namespace
