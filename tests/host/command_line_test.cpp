// The command line of vantorel-host: refused options, help, the readers of option values, and the defaults that
// each command takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "command_line.h"
#include "host_test_support.h"
#include "process_limits.h"

namespace {
namespace fs = std::filesystem;

const char* const kScene = R"({"objects": [{"name": "V", "type": "vantorel", "params": {"Length": 300.0},
  "children": [{"name": "Room", "type": "cube"}]}]})";

// The arguments with "@scene", "@out", "@json" and "@module" put in.
std::vector<std::string> Fill(std::vector<std::string> args, const TempDir& dir) {
  for (std::string& a : args) {
    if (a == "@scene") a = (dir.path / "scene.json").string();
    else if (a == "@out") a = (dir.path / "out").string();
    else if (a == "@json") a = (dir.path / "result.json").string();
    else if (a == "@module") a = ModuleFile("QPX Vantorel R23.xdl64");
  }
  return args;
}

// Each case must end with status 2, exactly one line on standard error that starts with
// "vantorel-host: ", nothing on standard output, and no "out" directory, "result.json" or file
// named "--" left in the temporary directory.
TEST(CommandLineTest, BadOptionsAreRefusedWithStatusTwoBeforeAnythingIsWritten) {
  TempDir dir("cli_bad");
  // The scene file exists, so a case that names it can fail only because of its options.
  WriteText(dir.path / "scene.json", kScene);
  struct Case {
    std::vector<std::string> args;
    std::string message;  // in the first line on standard error
  };
  // A complete, valid run line. The cases add to it, so that the added words alone make the line
  // wrong.
  const std::vector<std::string> run = {"run", "@scene", "--out", "@out", "--json", "@json"};
  // Copies the valid run line and appends more. For example, R({"--json", "@json"}) gives a line
  // with --json twice.
  auto R = [&run](std::vector<std::string> more) {
    std::vector<std::string> args = run;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // Each expected message only has to appear somewhere in the first error line. That is why
  // several entries hold just its start, such as "--host-version 4294990406: expected".
  const Case cases[] = {
      // Numbers that do not fit are refused, not wrapped (4294990406 is 23110 modulo 2^32).
      {R({"--host-version", "4294990406"}), "--host-version 4294990406: expected a whole number from 1 to 2147483647"},
      {R({"--host-version", "-23110"}), "--host-version -23110: expected a whole number"},
      {R({"--host-version", "23110x"}), "--host-version 23110x: expected a whole number"},
      {R({"--frames", "0:4294967296"}), "--frames 0:4294967296: expected A:B or A with whole 32-bit frame numbers"},
      {R({"--frames", "+0"}), "--frames +0: expected A:B or A"},
      {R({"--memory-limit", "0"}), "--memory-limit 0: expected a byte count above 0"},
      {R({"--memory-limit", "-1G"}), "--memory-limit -1G: expected a byte count above 0"},
      {R({"--memory-limit", "1.5G"}), "--memory-limit 1.5G: expected a byte count"},
      {R({"--memory-limit", "12Q"}), "--memory-limit 12Q: expected a byte count"},
      {R({"--memory-limit", "8589934592G"}), "--memory-limit 8589934592G: expected a byte count"},
      {R({"--memory-limit", "9223372036854775808"}), "--memory-limit 9223372036854775808: expected a byte count"},
      // Empty values.
      {R({"--module", ""}), "--module: needs a value that is not empty"},
      {R({"--view", ""}), "--view: needs a value that is not empty"},
      {R({"--frames", ""}), "--frames: needs a value that is not empty"},
      {R({"--memory-limit", ""}), "--memory-limit: needs a value that is not empty"},
      {{"run", "@scene", "--out", "", "--json", "@json"}, "--out: needs a value that is not empty"},
      {{"run", "@scene", "--out", "@out", "--json", ""}, "--json: needs a value that is not empty"},
      {{"run", "", "--out", "@out", "--json", "@json"}, "SCENE: needs a value that is not empty"},
      {{"run", "@scene", "--out", "@out", "--json="}, "--json needs a value"},
      // "=" with nothing after it does not take the next argument as the value.
      {{"run", "@scene", "--json=", "@json"}, "--json needs a value"},
      {{"run", "@scene", "--out=", "@out"}, "--out needs a value"},
      {{"start", "--module=", "@module"}, "--module needs a value"},
      // Options given twice.
      {R({"--json", "@json"}), "--json is given more than once"},
      {R({"--out", "@out"}), "--out is given more than once"},
      {R({"--module", "@module", "--module", "@module"}), "--module is given more than once"},
      {R({"--memory-limit", "1G", "--memory-limit", "1G"}), "--memory-limit is given more than once"},
      {R({"--view", "top", "--view", "top"}), "--view is given more than once"},
      {{"start", "--module", "@module", "--module", "@module"}, "--module is given more than once"},
      {{"start", "--module", "@module", "--hide-in-menu", "--hide-in-menu"}, "--hide-in-menu is given more than once"},
      {{"describe", "--module", "@module", "--host-version", "23110", "--host-version", "23110"},
       "--host-version is given more than once"},
      // The rest of start and describe.
      {{"start", "--module", "@module", "--host-version", "4294990406"}, "--host-version 4294990406: expected"},
      {{"start", "--module", "@module", "--os", "4294967297"}, "--os 4294967297: expected 1 (Windows), 2 (macOS) or 3 (Linux)"},
      {{"start", "--module", "@module", "--os", "0"}, "--os 0: expected 1 (Windows)"},
      {{"start", "--module", ""}, "--module: needs a value that is not empty"},
      {{"describe", "--module", "@module", "--host-version", "4294990406"}, "--host-version 4294990406: expected"},
      {{"describe", "--module", "@module", "--set", "2001=4294967302"},
       "--set needs ID=VALUE with two whole 32-bit numbers, not 2001=4294967302"},
      {{"describe", "--module", "@module", "--set", "4294969297=6"}, "--set needs ID=VALUE"},
      {{"describe", "--module", "@module", "--set", "2001"}, "--set needs ID=VALUE"},
      {{"describe", "--module", "@module", "--set"}, "--set needs a value"},
      // Arguments that belong nowhere.
      {R({"@scene"}), "run takes one scene file, also got"},
      {R({"--bogus"}), "unknown option --bogus"},
      {{"run", "--out", "@out", "--json", "@json"}, "SCENE is required"},
      {{"start", "--module", "@module", "extra"}, "start takes no argument extra"},
      {{"teapot"}, "unknown command teapot (the commands are start, describe or run"},
      {{"--teapot"}, "unknown command --teapot"},
      {{"help", "teapot"}, "help: unknown command teapot"},
      // After "--" every word is an argument: help and options there are words that belong nowhere.
      {R({"--", "--help"}), "run takes one scene file, also got --help"},
      {R({"--", "-h"}), "run takes one scene file, also got -h"},
      {R({"--", "extra"}), "run takes one scene file, also got extra"},
      {{"run", "--out", "@out", "--", "@scene", "-h"}, "run takes one scene file, also got -h"},
      {{"run", "--out", "@out", "--json", "@json", "--"}, "SCENE is required"},
      {{"run", "--out", "@out", "--", ""}, "SCENE: needs a value that is not empty"},
      {{"run", "@scene", "--out", "@out", "--json", "--"}, "--json needs a value"},
      {{"start", "--module", "@module", "--", "--help"}, "start takes no argument --help"},
      {{"start", "--module", "@module", "--", "--os", "2"}, "start takes no argument --os"},
      {{"describe", "--module", "@module", "--", "-h"}, "describe takes no argument -h"},
      {{"describe", "--module", "@module", "--set", "--", "2001=6"}, "--set needs a value"},
      {{"help", "run", "--", "--help"}, "help takes one command, also got --help"},
      {{"help", "--", "-h"}, "help: unknown command -h"},
      {{}, "no command: give start, describe or run"},
      // A switch takes no value, in any spelling.
      {{"start", "--module", "@module", "--hide-in-menu="}, "--hide-in-menu takes no value, got --hide-in-menu="},
      {{"start", "--module", "@module", "--hide-in-menu=2"}, "--hide-in-menu takes no value, got --hide-in-menu=2"},
      {{"start", "--module", "@module", "--hide-in-menu=off"}, "--hide-in-menu takes no value"},
      {{"start", "--hide-in-menu=true", "--module", "@module"}, "--hide-in-menu takes no value"},
      {R({"--view", "sideways"}), "--view sideways: expected front, top, side or perspective"},
      // What was typed is quoted cut and with its control bytes spelled out.
      {{"te\x1b[2Japot"}, "unknown command te\\x1B[2Japot"},
      {{"start", "--module", "@module", "--os", std::string(400, '9')},
       "--os " + std::string(60, '9') + "...: expected 1 (Windows)"},
      {R({"--frames", "1\n2"}), "--frames 1\\n2: expected A:B"},
      {R({"--bogus\x1b"}), "unknown option --bogus\\x1B"},
  };
  // Every case runs the host as its own process in the same temporary directory. The clean-up at
  // the end of the loop keeps one failure from spilling into the next case.
  for (const Case& c : cases) {
    // Swaps the placeholders for real paths. c.args itself keeps the placeholders, which is what
    // the trace shows.
    const std::vector<std::string> args = Fill(c.args, dir);
    std::string shown;
    // Each argument is cut to 40 characters for the trace, so the 400-digit --os value does not
    // flood the failure output.
    for (const std::string& a : c.args) shown += a.substr(0, 40) + " ";
    SCOPED_TRACE(shown);
    // The "cd '...' &&" prefix runs the host from inside the temporary directory. A relative file
    // wrongly made from a word such as "--" would therefore land where the checks below look.
    const HostRun result = RunHost(args, dir.path, "cd '" + dir.path.string() + "' && ");
    EXPECT_EQ(result.status, 2) << result.err;
    // If standard error holds no newline, find returns npos and substr keeps the whole text.
    const std::string first = result.err.substr(0, result.err.find('\n'));
    // rfind with position 0 can only match at the start, so this is a starts-with test.
    EXPECT_EQ(first.rfind("vantorel-host: ", 0), 0u) << result.err;
    EXPECT_NE(first.find(c.message), std::string::npos) << result.err;
    // Exactly one newline: the refusal is a single finished line, with no usage text printed after
    // it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // The quoted argument is cut and its control bytes are spelled out, which keeps the line
    // bounded. For example, the 400-digit --os value shows as 60 nines and "...".
    EXPECT_LE(first.size(), 200u) << first;
    EXPECT_TRUE(result.out.empty()) << result.out;
    // Refusal must come before any output file or directory is made.
    EXPECT_FALSE(fs::exists(dir.path / "out"));
    EXPECT_FALSE(fs::exists(dir.path / "result.json"));
    EXPECT_FALSE(fs::exists(dir.path / "--"));
    // Removing any leftovers lets the next case start clean, even when this case failed its
    // existence checks.
    fs::remove_all(dir.path / "out");
    fs::remove(dir.path / "result.json");
    fs::remove(dir.path / "--");
  }
}

// Every help request must exit 0 with an empty standard error. Every expected snippet must appear
// on standard output, and no file named "out", "--help" or "-h" may be created.
TEST(CommandLineTest, HelpForTheProgramAndEachCommandNamesEveryOptionAndItsDefault) {
  TempDir dir("cli_help");
  WriteText(dir.path / "scene.json", kScene);
  // The top-level help has to name every command and every option.
  const std::string everyOption[] = {"start", "describe", "run", "--module", "--host-version", "--os",
                                     "--hide-in-menu", "--set", "--frames", "--json", "--out", "--view",
                                     "--memory-limit"};
  // The default version depends on the module file name. It is the same rule that the host-version
  // test further down checks against real modules.
  const std::string hostVersionDefault = "default: the one its release serves, from the file name: 23110 for an R23 "
                                         "module, 21207 for R21, 20026 otherwise";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shown;
  };
  // The top-level help is checked for every entry of everyOption.
  const std::vector<std::string> program(std::begin(everyOption), std::end(everyOption));
  // The expected default path is whatever DefaultModulePath() returns in the test process.
  const std::string moduleDefault = "default: " + DefaultModulePath();
  const std::vector<std::string> start = {"Usage: vantorel-host start", "--module FILE", moduleDefault,
                                          "--host-version N", hostVersionDefault, "--os N", "1 Windows, 2 macOS, 3 Linux; default: 1",
                                          "--hide-in-menu", "default: off"};
  const std::vector<std::string> describe = {"Usage: vantorel-host describe", "--module FILE", moduleDefault,
                                             "--host-version N", hostVersionDefault, "--set ID=VALUE", "default: none"};
  // In a memory cgroup with a limit, the default follows what the group holds, which the other programs in it
  // change from one moment to the next: the number is then the host's own.
  const bool defaultHolds = FindCgroupLimit().limit == 0;
  // Snippets that run's help must contain. Some are split, so that the varying byte count between
  // "here " and ")" is not compared.
  const std::vector<std::string> run = {
      "Usage: vantorel-host run", "SCENE", "--module FILE", moduleDefault, "--host-version N",
      hostVersionDefault, "--frames A:B", "default: the document's range", "--json FILE|-", "--out DIR",
      "--view VIEW", "default: perspective", "--memory-limit SIZE",
      "default: half the physical memory, under ulimit -v at most half of what it leaves past the program and 16M, "
      "and in a memory cgroup at most 64/65 of what its limit leaves past what the group holds and 24M, here " +
          (defaultHolds ? FormatByteSize(DefaultMemoryLimit()) + " (about " : std::string()),
      "); in a memory cgroup, files written into memory (tmpfs, ramfs) count against what the group leaves, not "
      "against this limit"};
  // Every spelling of help, in every position, leads to the same text for the command it names.
  const Case cases[] = {
      {{"-h"}, program},
      {{"--help"}, program},
      {{"help"}, program},
      {{"start", "-h"}, start},
      {{"start", "--help"}, start},
      {{"describe", "-h"}, describe},
      {{"describe", "--help"}, describe},
      {{"help", "describe"}, describe},
      {{"help", "start"}, start},
      {{"help", "run"}, run},
      {{"run", "-h"}, run},
      {{"run", "--help"}, run},
      // Help wins over everything else on the line, and nothing runs.
      {{"run", (dir.path / "scene.json").string(), "--out", (dir.path / "out").string(), "--help"}, run},
      // Also where an empty value written with "=" stands before it: help is never taken for a value.
      {{"run", "scene.json", "--json=", "--help"}, run},
      {{"run", "scene.json", "--out=", "-h"}, run},
      {{"start", "--module=", "--help"}, start},
      {{"describe", "--host-version=", "-h"}, describe},
      // Help before "--" wins over the words after it; "help" takes no options, so "--" only ends them.
      {{"run", "-h", "--", "scene.json", "--bogus"}, run},
      {{"start", "--help", "--", "extra"}, start},
      {{"help", "--", "run"}, run},
      {{"help", "describe", "--"}, describe},
      {{"help", "--"}, program},
  };
  // Each help line is run as its own process, from inside the temporary directory.
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE(line);
    const HostRun result = RunHost(c.args, dir.path, "cd '" + dir.path.string() + "' && ");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    // Each snippet is searched for on its own, so their order in the help text is not checked.
    for (const std::string& s : c.shown) EXPECT_NE(result.out.find(s), std::string::npos) << s << "\n" << result.out;
    // Help must never be taken as the value of a preceding "--out=" or similar, which would create
    // a file with that name.
    for (const char* made : {"out", "--help", "-h"}) EXPECT_FALSE(fs::exists(dir.path / made)) << made;
  }
}

// Calls the value readers directly, without running the host.
TEST(CommandLineTest, ValuesAreReadStrictly) {
  struct Whole {
    const char* text;
    bool ok;
    Int64 value;
  };
  // The full Int64 range is passed as bounds, so only the text decides each case.
  const Int64 max = std::numeric_limits<Int64>::max(), min = std::numeric_limits<Int64>::min();
  // Both ends of Int64 are read exactly, and one past either end is refused. "-0" reads as 0. A
  // plus sign, blanks, hex, exponents and decimals are all refused.
  const Whole wholes[] = {{"0", true, 0},         {"-0", true, 0},       {"42", true, 42},    {"-42", true, -42},
                          {"9223372036854775807", true, max},            {"-9223372036854775808", true, min},
                          {"9223372036854775808", false, 0},             {"-9223372036854775809", false, 0},
                          {"99999999999999999999", false, 0},            {"", false, 0},      {"-", false, 0},
                          {"+1", false, 0},       {" 1", false, 0},      {"1 ", false, 0},    {"0x10", false, 0},
                          {"1e3", false, 0},      {"1.0", false, 0}};
  for (const Whole& w : wholes) {
    // v starts at 7, so an accepted value has to be written. On refusal v is not checked.
    Int64 v = 7;
    EXPECT_EQ(ParseWholeNumber(w.text, min, max, v), w.ok) << w.text;
    if (w.ok) {
      EXPECT_EQ(v, w.value) << w.text;
    }
  }
  Int32 i = 0;
  // 2147483647 is the largest accepted value; one more is refused.
  EXPECT_TRUE(ParseInt32Value("2147483647", std::numeric_limits<Int32>::min(), std::numeric_limits<Int32>::max(), i));
  EXPECT_EQ(i, 2147483647);
  EXPECT_FALSE(ParseInt32Value("2147483648", std::numeric_limits<Int32>::min(), std::numeric_limits<Int32>::max(), i));
  // The over-large value is refused outright, not wrapped into the range 1 to 2147483647.
  EXPECT_FALSE(ParseInt32Value("4294990406", 1, std::numeric_limits<Int32>::max(), i));
  // Well-formed text outside the given bounds is refused.
  EXPECT_FALSE(ParseInt32Value("4", 1, 3, i));

  Int32 first = 0, last = 0;
  // The first frame may be negative, and the last may be the Int32 maximum.
  EXPECT_TRUE(ParseFrames("-3:2147483647", first, last));
  EXPECT_EQ(first, -3);
  EXPECT_EQ(last, 2147483647);
  // A single number sets both the first and the last frame.
  EXPECT_TRUE(ParseFrames("5", first, last));
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 5);
  // Refused inputs: numbers past Int32, a missing side, three parts, a leading blank, letters and
  // empty text.
  for (const char* bad : {"0:2147483648", "4294967296", "1:", ":1", "1:2:3", " 1:2", "a:b", ""})
    EXPECT_FALSE(ParseFrames(bad, first, last)) << bad;

  struct Size {
    const char* text;
    Int64 bytes;  // 0: refused
  };
  // Suffixes multiply by powers of 1024, and the lowercase "m" is read too. 8589934591G is
  // (2^33−1)·2^30, which still fits below 2^63, while 8589934592G and 9007199254740992K both reach
  // 2^63 and are refused. Zero, fractions, "T" and "KB" are refused as well.
  const Size sizes[] = {{"1", 1},
                        {"1536", 1536},
                        {"1K", 1024},
                        {"3m", Int64(3) << 20},
                        {"2G", Int64(2) << 30},
                        {"9223372036854775807", max},
                        {"8589934591G", Int64(8589934591) << 30},
                        {"8589934592G", 0},
                        {"9007199254740992K", 0},
                        {"9223372036854775808", 0},
                        {"0", 0},
                        {"0K", 0},
                        {"-1", 0},
                        {"-1K", 0},
                        {"", 0},
                        {"K", 0},
                        {"1.5G", 0},
                        {"1T", 0},
                        {"1KB", 0},
                        {"+1", 0},
                        {" 1", 0},
                        {"1 K", 0}};
  for (const Size& s : sizes) {
    // bytes starts at 7, so an accepted size must overwrite it.
    Int64 bytes = 7;
    EXPECT_EQ(ParseByteSize(s.text, bytes), s.bytes != 0) << s.text;
    if (s.bytes != 0) {
      EXPECT_EQ(bytes, s.bytes) << s.text;
    }
  }
  // Only whole multiples get a unit. 1536M is 1.5G, so it stays in M, and 1536 bytes stays plain.
  // G is the largest unit, so 2^40 bytes prints as 1024G.
  EXPECT_EQ(FormatByteSize(Int64(3) << 30), "3G");
  EXPECT_EQ(FormatByteSize(Int64(1536) << 20), "1536M");
  EXPECT_EQ(FormatByteSize(1536), "1536");
  EXPECT_EQ(FormatByteSize(Int64(1) << 40), "1024G");
}

// Puts the program name in front as argv[0] and parses with output going to string streams. It
// checks the return value: -1 (the default) for a line that is to be carried out, 0 after help, 2
// on refusal.
CommandLine Parse(std::vector<const char*> args, int expected = -1) {
  args.insert(args.begin(), "vantorel-host");
  CommandLine line;
  std::ostringstream out, err;
  // args.data() gives the const char* array that ParseCommandLine reads; it stays valid while args
  // lives.
  EXPECT_EQ(ParseCommandLine(static_cast<int>(args.size()), args.data(), line, out, err), expected) << err.str();
  // The parsed line is returned even when the status check failed, so the caller's field checks
  // still run.
  return line;
}

TEST(CommandLineTest, EachCommandGetsItsOptionsAndDefaults) {
  const CommandLine plain = Parse({"run", "s.json"});
  EXPECT_EQ(plain.command, CommandLine::Command::Run);
  EXPECT_EQ(plain.run.scene, "s.json");
  EXPECT_EQ(plain.run.memoryLimit, 0);  // worked out when the run starts, from the room it has then
  EXPECT_EQ(plain.run.hostVersion, 0);  // chosen from the module file when the run starts it
  EXPECT_FALSE(plain.run.hasFrames);
  // The view defaults to "perspective" when --view is absent.
  EXPECT_EQ(plain.run.view, "perspective");

  // Every run option is given once, in an order different from the help.
  const CommandLine full = Parse({"run", "s.json", "--memory-limit", "3M", "--host-version", "23110", "--frames",
                                  "-2:7", "--json", "-", "--out", "dir", "--view", "top", "--module", "m.xdl64"});
  EXPECT_EQ(full.run.memoryLimit, Int64(3) << 20);
  EXPECT_EQ(full.run.hostVersion, 23110);
  EXPECT_TRUE(full.run.hasFrames);
  EXPECT_EQ(full.run.firstFrame, -2);
  EXPECT_EQ(full.run.lastFrame, 7);
  // "-" is taken as-is for --json, matching the "FILE|-" form in the help.
  EXPECT_EQ(full.run.json, "-");
  EXPECT_EQ(full.run.outDir, "dir");
  EXPECT_EQ(full.run.view, "top");
  EXPECT_EQ(full.run.module, "m.xdl64");

  const CommandLine start = Parse({"start", "--module", "m.xdl64", "--os", "2", "--hide-in-menu"});
  EXPECT_EQ(start.command, CommandLine::Command::Start);
  EXPECT_EQ(start.start.module, "m.xdl64");
  EXPECT_EQ(start.start.hostVersion, 0);
  EXPECT_EQ(start.start.os, 2);
  EXPECT_TRUE(start.start.hideInMenu);
  // Without --os, start takes 1, which the help lists as Windows.
  EXPECT_EQ(Parse({"start", "--module", "m.xdl64"}).start.os, 1);

  // --set may repeat. Its pairs are kept in the order given, and a negative id and the Int32
  // minimum are both accepted.
  const CommandLine describe = Parse({"describe", "--module", "m", "--set", "2001=6", "--set", "-5=-2147483648"});
  EXPECT_EQ(describe.command, CommandLine::Command::Describe);
  EXPECT_EQ(describe.describe.hostVersion, 0);
  // -2147483647 - 1 writes the Int32 minimum without the literal 2147483648, which does not fit in
  // an int.
  EXPECT_EQ(describe.describe.values, (std::vector<std::pair<Int32, Int32>>{{2001, 6}, {-5, -2147483647 - 1}}));
  // Without --module every command takes the module that run takes (filled in when the command runs).
  EXPECT_EQ(Parse({"start"}).command, CommandLine::Command::Start);
  // Parsing leaves the module empty; the default is filled in later.
  EXPECT_EQ(Parse({"start"}).start.module, "");
  EXPECT_EQ(Parse({"describe"}).command, CommandLine::Command::Describe);
  EXPECT_EQ(Parse({"describe", "--set", "2001=6"}).describe.module, "");

  // "--" ends the options: run's scene may follow it, whatever it looks like.
  EXPECT_EQ(Parse({"run", "--", "s.json"}).run.scene, "s.json");
  const CommandLine dashed = Parse({"run", "--out", "dir", "--", "-h"});
  // After "--", even "-h" is the scene, not help.
  EXPECT_EQ(dashed.run.scene, "-h");
  EXPECT_EQ(dashed.run.outDir, "dir");
  // A trailing "--" with nothing after it is accepted, and the scene given before it stands.
  EXPECT_EQ(Parse({"run", "--json", "j", "s.json", "--"}).run.scene, "s.json");
  EXPECT_EQ(Parse({"start", "--os", "3", "--"}).start.os, 3);
  EXPECT_EQ(Parse({"describe", "--"}).command, CommandLine::Command::Describe);

  // A memory limit of 0 makes the parse return 2.
  Parse({"run", "s.json", "--memory-limit", "0"}, 2);
  // Help makes the parse return 0.
  Parse({"run", "-h"}, 0);
}

TEST(CommandLineTest, StartAndDescribeServeEachModuleWithoutAHostVersion) {
  // Without --host-version each command hands the module the version that its release serves, as run does.
  TempDir dir("cli_versions");
  // Only the file name decides the version: "R23" gives 23110, "R21" gives 21207, and any other
  // name gives 20026, including the .xlib file.
  const struct {
    const char* file;
    const char* version;
  } modules[] = {{"QPX Vantorel R23.xdl64", "23110"},
                 {"QPX Vantorel R21.xdl64", "21207"},
                 {"QPX Vantorel.xdl64", "20026"},
                 {"QPX Vantorel.xlib", "20026"}};
  for (const auto& m : modules) {
    SCOPED_TRACE(m.file);
    // start is run with only --module, so the version comes from the file name.
    const HostRun start = RunHost({"start", "--module", ModuleFile(m.file)}, dir.path);
    EXPECT_EQ(start.status, 0) << start.err;
    // The version printed back comes from the file name, and "Windows" comes from the default --os
    // of 1.
    EXPECT_NE(start.out.find(std::string("QPX Vantorel V(1), ") + m.version + ", Windows"), std::string::npos)
        << start.out;
    EXPECT_NE(start.out.find("registered 1056134 \"QPX Vantorel\""), std::string::npos) << start.out;
    const HostRun describe = RunHost({"describe", "--module", ModuleFile(m.file)}, dir.path);
    EXPECT_EQ(describe.status, 0) << describe.err;
    // describe's output must begin with the tab line, for each module.
    EXPECT_EQ(describe.out.rfind("tab 2000 \"Vantorel\"\n", 0), 0u) << describe.out;
  }
  // A version that the module does not serve ends both commands alike.
  const HostRun start = RunHost({"start", "--module", ModuleFile("QPX Vantorel R23.xdl64"), "--host-version", "21000"},
                                dir.path);
  const HostRun describe = RunHost(
      {"describe", "--module", ModuleFile("QPX Vantorel R23.xdl64"), "--host-version", "21000"}, dir.path);
  EXPECT_EQ(start.status, 3) << start.err;
  EXPECT_EQ(describe.status, 3) << describe.err;
  EXPECT_NE(describe.err.find("refuses host version 21000"), std::string::npos) << describe.err;
}

TEST(CommandLineTest, WithoutAModuleEveryCommandStartsTheRelease23ModuleBesideTheHost) {
  TempDir dir("cli_default_module");
  WriteText(dir.path / "scene.json", kScene);
  // The version line ends with the directory that holds the default module.
  const std::string modules = fs::path(DefaultModulePath()).parent_path().string();
  const std::string versionLine = "QPX Vantorel V(1), 23110, Windows, " + modules;
  // start with no options at all.
  const HostRun start = RunHost({"start"}, dir.path);
  EXPECT_EQ(start.status, 0) << start.err;
  // The version line must be the very first line of standard output.
  EXPECT_EQ(start.out.rfind(versionLine + "\n", 0), 0u) << start.out;
  // describe with only a --set, and no --module.
  const HostRun describe = RunHost({"describe", "--set", "2001=6"}, dir.path);
  EXPECT_EQ(describe.status, 0) << describe.err;
  EXPECT_EQ(describe.out.rfind("tab 2000 \"Vantorel\"\n", 0), 0u) << describe.out;
  EXPECT_NE(describe.out.find("link 2010 \"Link\""), std::string::npos) << describe.out;
  // run with only the scene, and neither --out nor --json.
  const HostRun run = RunHost({"run", (dir.path / "scene.json").string()}, dir.path);
  EXPECT_EQ(run.status, 0) << run.err;
  // For run, the module's console line appears on standard error after "console: ".
  EXPECT_NE(run.err.find("console: " + versionLine + "\n"), std::string::npos) << run.err;
}

TEST(CommandLineTest, EveryCommandAnswersThreeWhenTheModuleRegistersNoGenerator) {
  // The release-21 module serves 23110 but registers nothing there.
  TempDir dir("cli_nothing");
  WriteText(dir.path / "scene.json", kScene);
  const std::string module = ModuleFile("QPX Vantorel R21.xdl64");
  // Each command names the release-21 module and host version 23110 explicitly.
  const std::vector<std::string> commands[] = {
      {"start", "--module", module, "--host-version", "23110"},
      {"describe", "--module", module, "--host-version", "23110"},
      {"run", (dir.path / "scene.json").string(), "--module", module, "--host-version", "23110"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const HostRun result = RunHost(args, dir.path);
    // All three commands give status 3 and the same message.
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_NE(result.err.find("no generator on host version 23110"), std::string::npos) << result.err;
  }
}

TEST(CommandLineTest, DescribeListsTheValuesOfEachChoiceAndRefusesIdsItDoesNotHold) {
  TempDir dir("cli_describe");
  const std::string module = ModuleFile("QPX Vantorel R23.xdl64");
  const HostRun plain = RunHost({"describe", "--module", module}, dir.path);
  // ASSERT stops here, because the searches below mean nothing without the output.
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Each value under its entry, one level deeper, in the interface's order.
  EXPECT_NE(plain.out.find("    int 2001 \"Orientation  \"\n      value 6 \"Object (Z+)\"\n      value 7 \"Matrix (Z+)\"\n"
                           "      value -1 \"\"\n      value 0 \"X+\"\n"),
            std::string::npos)
      << plain.out;
  // This choice is nested one level deeper than entry 2001, so its values are indented by eight
  // spaces.
  EXPECT_NE(plain.out.find("int 2127 \"Multiply\"\n        value 0 \"None\"\n        value 1 \"Length\"\n"),
            std::string::npos)
      << plain.out;
  // The first "value" after "float 2003" must be the same one as the first after "int 2067". So no
  // value line may sit between those two entries.
  EXPECT_EQ(plain.out.find("value", plain.out.find("float 2003")), plain.out.find("value", plain.out.find("int 2067")))
      << "a value line under an entry that is no choice";

  struct Case {
    std::vector<std::string> sets;
    int status;
    std::string err;  // the line on standard error, or empty
  } cases[] = {
      {{"99999=1"}, 2, "vantorel-host: --set 99999=1: the generator's description holds no entry 99999\n"},
      {{"2001=6", "-5=0"}, 2, "vantorel-host: --set -5=0: the generator's description holds no entry -5\n"},
      // Entries that the description holds only for some values of a choice are ids it holds.
      {{"2010=0"}, 0, ""},
      {{"2013=7", "2015=1"}, 0, ""},
      {{"2001=7", "2155=1"}, 0, ""},
  };
  // Each case runs describe with its --set pairs in order. The error names the first id the
  // description lacks, even when it comes after a good pair.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"describe", "--module", module};
    for (const std::string& set : c.sets) {
      args.push_back("--set");
      args.push_back(set);
    }
    SCOPED_TRACE(c.sets[0]);
    const HostRun result = RunHost(args, dir.path);
    EXPECT_EQ(result.status, c.status) << result.err;
    // Standard error is compared in full; an empty string means nothing may be written to it.
    EXPECT_EQ(result.err, c.err);
    if (c.status != 0) {
      // A refused --set prints no description at all.
      EXPECT_TRUE(result.out.empty()) << result.out;
    }
  }
}

}  // namespace
