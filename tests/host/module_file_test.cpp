// The module file is opened once, and exactly the file that was opened is looked at and loaded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "host_test_support.h"
#include "module_loader.h"

namespace {
namespace fs = std::filesystem;

// Between the look at the file and its load another file takes its name: the one looked at is loaded all the same,
// and a FIFO put there cannot make the load wait. Each load runs in a child process, so that a load that waits is
// ended by its alarm instead of holding up the tests.
TEST(ModuleFileTest, TheFileLookedAtIsTheFileLoadedWhateverTakesItsName) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // makes the file that takes the module's name
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"a text file", [](const fs::path& p) { WriteText(p, "not a module\n"); }},
      {"another module", [](const fs::path& p) { fs::copy_file(ModuleFile("QPX Vantorel.xdl64"), p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("module_swap");
    const fs::path module = dir.path / "m.xdl64", other = dir.path / "other";
    fs::copy_file(ModuleFile("QPX Vantorel R23.xdl64"), module);
    c.make(other);
    const pid_t child = fork();
    if (child == 0) {
      alarm(30);  // a guard against a load that waits
      SetBeforeModuleLoadForTesting([&] { rename(other.c_str(), module.c_str()); });
      LoadedModule m;
      std::string error;
      // The release-23 module: its module record, not the release-20 one's.
      const bool loaded = m.Open(module.string(), error) && m.Symbol("g_maxon") && !m.Symbol("g_privateBinary") &&
                          m.Call(C4DPL_INIT_VERSION) == 5;
      if (!loaded) std::fprintf(stderr, "%s\n", error.c_str());
      _exit(loaded ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "did not load");
    EXPECT_FALSE(fs::exists(other)) << "the other file took the module's name";
  }
}

// Modules loaded side by side are each the file named, and a failed load names the file as the user gave it.
TEST(ModuleFileTest, EachModuleIsTheFileNamed) {
  {
    LoadedModule r23, r20;
    std::string error;
    ASSERT_TRUE(r23.Open(ModuleFile("QPX Vantorel R23.xdl64").string(), error)) << error;
    ASSERT_TRUE(r20.Open(ModuleFile("QPX Vantorel.xdl64").string(), error)) << error;
    EXPECT_TRUE(r23.Symbol("g_maxon") && !r23.Symbol("g_privateBinary"));
    EXPECT_TRUE(r20.Symbol("g_privateBinary") && !r20.Symbol("g_maxon"));
  }
  // Once both are gone, the release-20 module again, under the descriptor number the first one had.
  LoadedModule again;
  std::string error;
  ASSERT_TRUE(again.Open(ModuleFile("QPX Vantorel.xdl64").string(), error)) << error;
  EXPECT_TRUE(again.Symbol("g_privateBinary") && !again.Symbol("g_maxon"));

  TempDir dir("module_text");
  WriteText(dir.path / "text.xdl64", "not a module\n");
  LoadedModule text;
  EXPECT_FALSE(text.Open((dir.path / "text.xdl64").string(), error));
  EXPECT_NE(error.find("cannot load module " + (dir.path / "text.xdl64").string() + ": "), std::string::npos) << error;
  EXPECT_EQ(error.find("/proc/"), std::string::npos) << error;
}

// The module's icon, read as the module starts, is a FIFO: it is no image, and the start goes on without waiting
// for a writer.
TEST(ModuleFileTest, AFifoAmongTheModulesResourcesDoesNotHoldUpItsStart) {
  TempDir dir("module_fifo_icon");
  const fs::path module = CopyModuleInto(dir.path);
  const fs::path icon = dir.path / "res" / "Icons" / "Vantorel_Icon64x.png";
  fs::remove(icon);
  ASSERT_EQ(mkfifo(icon.c_str(), 0600), 0);
  const HostRun run = RunHostChild({"start", "--module", module.string()}, dir.path,
                                   [] { alarm(30); });  // a guard against a start that waits
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("registered 1056134"), std::string::npos) << run.out;
}

}  // namespace
