// The module entry as the host drives it: actions, counting, refusals, the release gate and registration.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "module_test_support.h"

namespace {

// Host state is reset before and after each test, so registered plugins, console lines and
// preferences from one test don't reach the next.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetHost(); }
  void TearDown() override { ResetHost(); }
};

std::string ModuleDir() { return std::string(VANTOREL_MODULE_DIR); }

TEST_F(EntryTest, ActionTableAndCounting) {
  LoadedModule m;
  std::string error;
  ASSERT_TRUE(m.Open(ModulePath(kModuleR20), error)) << error;

  // The version action is answered 5, and the unknown actions 0, 5 and 99 are answered -1.
  EXPECT_EQ(m.Call(C4DPL_INIT_VERSION), 5);
  EXPECT_EQ(m.Call(0), -1);
  EXPECT_EQ(m.Call(5), -1);
  EXPECT_EQ(m.Call(99), -1);

  ASSERT_EQ(m.InitSys(21000), 1);
  // A second system init is only counted: even a version below the minimum is not looked at again.
  EXPECT_EQ(m.InitSys(10), 1);
  EXPECT_EQ(m.Start(), 1);
  EXPECT_EQ(m.Message(C4DPL_INIT_SYS_MESSAGE), 1);
  EXPECT_EQ(m.Message(7), -1);

  // The first end only counts down: the module still knows its location.
  EXPECT_EQ(m.End(), 1);
  // Clearing the console and the plugins lets the next start print one counted line and register
  // the same ID again.
  ClearConsole();
  ClearObjectPlugins();
  // One init is still counted after the first end, so start still works and prints the location.
  EXPECT_EQ(m.Start(), 1);
  ASSERT_EQ(GetConsoleLines().size(), 1u);
  EXPECT_EQ(GetConsoleLines()[0].text.GetStd(), "QPX Vantorel V(1), 21000, Windows, " + ModuleDir());

  // The last end runs the end function and releases the location.
  EXPECT_EQ(m.End(), 1);
  ClearConsole();
  ClearObjectPlugins();
  EXPECT_EQ(m.Start(), 1);
  ASSERT_EQ(GetConsoleLines().size(), 1u);
  // After the last end the location is gone, so the line ends in ", " with nothing after it.
  EXPECT_EQ(GetConsoleLines()[0].text.GetStd(), "QPX Vantorel V(1), 21000, Windows, ");
  EXPECT_EQ(m.End(), 1);  // ends beyond the count still answer 1
}

// The version line asks the host for the number with the digits before the point as needed and a negative count
// after it: at most that many digits, rounded, trailing zeros dropped.
TEST(VersionLineNumber, NegativeDigitCountGivesAtMostThatManyDigits) {
  struct Case {
    Float v;
    const char* expected;
  } cases[] = {
      {1.0, "1"}, {1.5, "1.5"}, {2.0 / 3.0, "0.667"}, {1.23456, "1.235"}, {10.1, "10.1"}, {3.0001, "3"},
      {-0.0001, "0"}, {-2.25, "-2.25"}, {120.0, "120"},
  };
  // Each value keeps at most three decimals: 2/3 gives "0.667", 3.0001 rounds to "3" once trailing
  // zeros are dropped, and -0.0001 gives "0" with no sign.
  for (const Case& c : cases) EXPECT_EQ(FloatToString(c.v, -1, -3, false, ' ').GetStd(), c.expected) << c.v;
  // The size of the count is what matters: -1 keeps one digit.
  EXPECT_EQ(FloatToString(2.0 / 3.0, -1, -1, false, ' ').GetStd(), "0.7");
  // A count of 3 before the point pads "0.67" on the left to "  0.67".
  EXPECT_EQ(FloatToString(2.0 / 3.0, 3, -2, false, ' ').GetStd(), "  0.67");
}

TEST_F(EntryTest, RefusesHostsBelowTheMinimumOrWithoutLocation) {
  struct Case {
    const char* file;
    Int32 version;
    Int32 expected;
  };
  // Each build refuses one below its minimum with -3 and accepts at it: 20017 for R20 and Mac,
  // 21000 for R21, 23000 for R23.
  const Case cases[] = {
      {kModuleR20, 20016, -3}, {kModuleR20, 20017, 1}, {kModuleMac, 20016, -3}, {kModuleMac, 20017, 1},
      {kModuleR21, 20999, -3}, {kModuleR21, 21000, 1}, {kModuleR23, 22999, -3}, {kModuleR23, 23000, 1},
  };
  for (const Case& c : cases) {
    LoadedModule m;
    std::string error;
    ASSERT_TRUE(m.Open(ModulePath(c.file), error)) << error;
    EXPECT_EQ(m.InitSys(c.version), c.expected) << c.file << " at " << c.version;
    // End is called even after a refusal, so every open gets a matching end.
    m.End();
  }
  LoadedModule m;
  std::string error;
  ASSERT_TRUE(m.Open(ModulePath(kModuleR20), error)) << error;
  C4D_HostTable table{26000};
  // A table without a location is refused with -3 even at 26000, well above every minimum.
  EXPECT_EQ(m.Call(C4DPL_INIT_SYS, &table, nullptr), -3);
  m.End();
  // A location without a table is refused with -3 as well.
  EXPECT_EQ(m.Call(C4DPL_INIT_SYS, nullptr, const_cast<char*>(m.Path().c_str())), -3);
  m.End();
}

TEST_F(EntryTest, ReleaseGate) {
  // 'x' registers, '-' starts without registering, 'r' is refused by the entry before start.
  struct Row {
    const char* file;
    const char* outcomes;  // at 20017, 21000, 22999, 23000, 23001, 26000
  };
  // The six versions line up with the six characters of each outcome string.
  const Int32 versions[] = {20017, 21000, 22999, 23000, 23001, 26000};
  const Row rows[] = {
      {kModuleR20, "xxxxxx"},
      {kModuleMac, "xxxxxx"},
      {kModuleR21, "rxx---"},
      {kModuleR23, "rrr-xx"},
  };
  for (const Row& row : rows) {
    for (int i = 0; i < 6; ++i) {
      // Reset on every pass, so one start's registration never blocks the next one's.
      ResetHost();
      LoadedModule m;
      std::string error;
      ASSERT_TRUE(m.Open(ModulePath(row.file), error)) << error;
      const char expected = row.outcomes[i];
      const Int32 init = m.InitSys(versions[i]);
      if (expected == 'r') {
        EXPECT_EQ(init, -3) << row.file << " at " << versions[i];
        // A refused init still gets its end, then the start checks are skipped.
        m.End();
        continue;
      }
      ASSERT_EQ(init, 1) << row.file << " at " << versions[i];
      EXPECT_EQ(m.Start(), 1) << row.file << " at " << versions[i];
      const bool registered = FindObjectPlugin(1056134) != nullptr;
      EXPECT_EQ(registered, expected == 'x') << row.file << " at " << versions[i];
      // A skipped registration prints nothing.
      EXPECT_EQ(GetConsoleLines().size(), expected == 'x' ? 1u : 0u) << row.file << " at " << versions[i];
      m.End();
    }
  }
}

TEST_F(EntryTest, VersionLinePieceByPiece) {
  struct Case {
    Int32 os;
    const char* name;
  };
  // OS codes 1 and 2 get their names in the line; any other code, 3 here, leaves the name empty.
  const Case cases[] = {{1, "Windows"}, {2, "OS X"}, {3, ""}};
  for (const Case& c : cases) {
    ResetHost();
    SetCurrentOS(c.os);
    LoadedModule m;
    std::string error;
    ASSERT_TRUE(m.Open(ModulePath(kModuleR21), error)) << error;
    ASSERT_EQ(m.InitSys(22000), 1);
    ASSERT_EQ(m.Start(), 1);
    ASSERT_EQ(GetConsoleLines().size(), 1u);
    const ConsoleLine& line = GetConsoleLines()[0];
    EXPECT_EQ(line.text.GetStd(),
              std::string("QPX Vantorel V(") + "1" + "), " + "22000" + ", " + c.name + ", " + ModuleDir());
    // Every OS case sends the line with audience 14 and meta 1.
    EXPECT_EQ(line.audience, 14);
    EXPECT_EQ(line.meta, 1);
    m.End();
  }
}

TEST_F(EntryTest, RegistrationRecordWithAndWithoutHidePreference) {
  for (bool hide : {false, true}) {
    ResetHost();
    if (hide) {
      BaseContainer prefs;
      // Setting 2000 in preference container 1057196 to true adds 0x10000000 to the registration
      // info: 1164 + 268435456 = 268436620.
      prefs.SetBool(2000, true);
      GetWorldContainerInstance()->SetContainer(1057196, prefs);
    }
    LoadedModule m;
    std::string error;
    ASSERT_TRUE(m.Open(ModulePath(kModuleR20), error)) << error;
    ASSERT_EQ(m.InitSys(21000), 1);
    ASSERT_EQ(m.Start(), 1);
    const ObjectPluginInfo* p = FindObjectPlugin(1056134);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name.GetStd(), "QPX Vantorel");
    EXPECT_EQ(p->info, hide ? 1164 + 0x10000000 : 1164);
    EXPECT_EQ(p->description.GetStd(), "OQPXVantorel");
    EXPECT_EQ(p->diskLevel, 1);
    EXPECT_EQ(p->iconWidth, 64);
    EXPECT_EQ(p->iconHeight, 64);
    EXPECT_EQ(p->iconPixelRatio, 2.0);
    EXPECT_NE(p->allocator, nullptr);
    m.End();
  }
}

TEST_F(EntryTest, MissingPreferencesRegisterVisible) {
  // With no world container to read the preference from, the plugin registers with info 1164, as
  // if it were not hidden.
  SetWorldContainerAvailable(false);
  LoadedModule m;
  std::string error;
  ASSERT_TRUE(m.Open(ModulePath(kModuleR20), error)) << error;
  ASSERT_EQ(m.InitSys(21000), 1);
  ASSERT_EQ(m.Start(), 1);
  ASSERT_NE(FindObjectPlugin(1056134), nullptr);
  EXPECT_EQ(FindObjectPlugin(1056134)->info, 1164);
  m.End();
}

// An allocator returning null, used only to occupy the plugin ID.
NodeData* NoData() { return nullptr; }

TEST_F(EntryTest, RefusedRegistrationAnswersFalseAfterTheVersionLine) {
  // The ID is taken before the module starts, so its own registration fails.
  ASSERT_TRUE(RegisterObjectPlugin(1056134, "taken", 0, &NoData, "", nullptr, 0));
  LoadedModule m;
  std::string error;
  ASSERT_TRUE(m.Open(ModulePath(kModuleR20), error)) << error;
  ASSERT_EQ(m.InitSys(21000), 1);
  // Start answers 0, yet the version line has already been printed.
  EXPECT_EQ(m.Start(), 0);
  EXPECT_EQ(GetConsoleLines().size(), 1u);
  m.End();
}

TEST_F(EntryTest, MissingResourceFolderFailsTheInitMessage) {
  const auto dir = std::filesystem::temp_directory_path() / "vantorel-nores";
  // Any leftover directory is removed first, because copy_file fails if the target already exists.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto copy = dir / "QPX Vantorel R21.xdl64";
  std::filesystem::copy_file(ModulePath(kModuleR21), copy);
  {
    LoadedModule m;
    std::string error;
    ASSERT_TRUE(m.Open(copy.string(), error)) << error;
    ASSERT_EQ(m.InitSys(22000), 1);
    // With no resource folder beside the copy, the init message fails with -1.
    EXPECT_EQ(m.Message(C4DPL_INIT_SYS_MESSAGE), -1);
    // The icon is missing too: registration goes on with an empty bitmap.
    EXPECT_EQ(m.Start(), 1);
    ASSERT_NE(FindObjectPlugin(1056134), nullptr);
    // The icon width of 0 shows registration went on with the empty bitmap.
    EXPECT_EQ(FindObjectPlugin(1056134)->iconWidth, 0);
    m.End();
  }
  // The inner block ends the module's lifetime before the directory is removed.
  std::filesystem::remove_all(dir);
}

TEST_F(EntryTest, ModuleRecordsAndExports) {
  struct Case {
    const char* file;
    const char* record;
    bool yield;
    Int32 minApi;
    Int32 frameworks;
  };
  // Each build exports one record kind with its own minimum version and framework count, and only
  // the Mac build exports the yield delegate.
  const Case cases[] = {
      {kModuleR20, "g_privateBinary", false, 20017, 8},
      {kModuleMac, "g_privateBinary", true, 20017, 8},
      {kModuleR21, "g_maxon", false, 21000, 8},
      {kModuleR23, "g_maxon", false, 23000, 9},
  };
  for (const Case& c : cases) {
    LoadedModule m;
    std::string error;
    ASSERT_TRUE(m.Open(ModulePath(c.file), error)) << error;
    const auto* record = static_cast<const ModuleRecord*>(m.Symbol(c.record));
    ASSERT_NE(record, nullptr) << c.file;
    EXPECT_EQ(record->minApiVersion, c.minApi);
    EXPECT_EQ(record->frameworkCount, c.frameworks);
    // The other record name must not resolve at all.
    EXPECT_EQ(m.Symbol(std::string(c.record) == "g_maxon" ? "g_privateBinary" : "g_maxon"), nullptr);
    EXPECT_EQ(m.Symbol("g_CpuYieldDelegate") != nullptr, c.yield) << c.file;
    EXPECT_EQ(m.Symbol("PluginStart"), nullptr);
  }
}

// The dynamic symbols a module defines: only the entry and its records.
std::string RunCapture(const std::string& command) {
  std::string out;
  // popen runs the command through the shell; if it fails, the result stays empty and the caller's
  // comparison fails.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST_F(EntryTest, OnlyTheEntryAndRecordsAreExported) {
  for (const char* file : {kModuleR20, kModuleR21, kModuleR23, kModuleMac}) {
    // nm lists the defined dynamic symbols, awk keeps only the name column, and sort makes the
    // order stable.
    const std::string out = RunCapture("nm -D --defined-only '" + ModulePath(file) + "' | awk '{print $3}' | sort");
    // Every build exports c4d_main. The Mac build adds g_CpuYieldDelegate and g_privateBinary, R20
    // adds g_privateBinary, and R21 and R23 add g_maxon.
    std::string expected = std::string(file) == kModuleMac    ? "c4d_main\ng_CpuYieldDelegate\ng_privateBinary\n"
                           : std::string(file) == kModuleR20 ? "c4d_main\ng_privateBinary\n"
                                                             : "c4d_main\ng_maxon\n";
    EXPECT_EQ(out, expected) << file;
  }
}

}  // namespace
