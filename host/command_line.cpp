#include "command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "message_text.h"
#include "run_picture.h"

bool ParseWholeNumber(const std::string& text, Int64 minimum, Int64 maximum, Int64& value) {
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) at = 1;
  if (at == text.size()) return false;
  // Accumulated as a negative number, whose range reaches one further than the positive one.
  Int64 v = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    if (v < (std::numeric_limits<Int64>::min() + digit) / 10) return false;
    v = v * 10 - digit;
  }
  if (!negative) {
    if (v == std::numeric_limits<Int64>::min()) return false;
    v = -v;
  }
  if (v < minimum || v > maximum) return false;
  value = v;
  return true;
}

bool ParseInt32Value(const std::string& text, Int32 minimum, Int32 maximum, Int32& value) {
  Int64 v = 0;
  if (!ParseWholeNumber(text, minimum, maximum, v)) return false;
  value = static_cast<Int32>(v);
  return true;
}

bool ParseFrames(const std::string& text, Int32& first, Int32& last) {
  constexpr Int32 lo = std::numeric_limits<Int32>::min(), hi = std::numeric_limits<Int32>::max();
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    if (!ParseInt32Value(text, lo, hi, first)) return false;
    last = first;
    return true;
  }
  Int32 a = 0, b = 0;
  if (!ParseInt32Value(text.substr(0, colon), lo, hi, a) || !ParseInt32Value(text.substr(colon + 1), lo, hi, b))
    return false;
  first = a;
  last = b;
  return true;
}

bool ParseByteSize(const std::string& text, Int64& bytes) {
  if (text.empty()) return false;
  int shift = 0;
  std::string digits = text;
  switch (text.back()) {
    case 'K': case 'k': shift = 10; break;
    case 'M': case 'm': shift = 20; break;
    case 'G': case 'g': shift = 30; break;
    default: break;
  }
  if (shift != 0) digits.pop_back();
  Int64 n = 0;  // from 1: no sign, no empty count
  if (!ParseWholeNumber(digits, 1, std::numeric_limits<Int64>::max() >> shift, n)) return false;
  bytes = n << shift;
  return true;
}

std::string FormatByteSize(Int64 bytes) {
  static const char* const kSuffix[] = {"", "K", "M", "G"};
  int unit = 0;
  while (unit < 3 && bytes > 0 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + kSuffix[unit];
}

namespace {
constexpr const char* kMe = "vantorel-host: ";
constexpr Int32 kInt32Max = std::numeric_limits<Int32>::max();
constexpr Int32 kInt32Min = std::numeric_limits<Int32>::min();

const char* const kSynopsis =
    "usage: vantorel-host start [--module FILE] [--host-version N] [--os N] [--hide-in-menu]\n"
    "       vantorel-host describe [--module FILE] [--host-version N] [--set ID=VALUE]...\n"
    "       vantorel-host run SCENE [--module FILE] [--host-version N] [--frames A:B] [--json FILE|-]\n"
    "                             [--out DIR] [--view front|top|side|perspective] [--memory-limit SIZE]\n"
    "       vantorel-host [COMMAND] --help\n";

const char* const kHostVersionHelp =
    "the host version handed to the module (1 to 2147483647); default: the one its release serves, from the "
    "file name: 23110 for an R23 module, 21207 for R21, 20026 otherwise";

// The value of every option that takes one: text that must not be empty.
struct Values {
  std::string module, hostVersion, os, json, outDir, view, frames, memoryLimit, scene;
  std::vector<std::string> sets;
  bool hideInMenu = false;
};

// Every option refuses an empty value and, but for --set, a second occurrence.
CLI::Option* Text(CLI::App* command, const std::string& name, std::string& target, const std::string& type,
                  const std::string& help) {
  CLI::Option* option = command->add_option(name, target, help);
  option->type_name(type)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  return option;
}

// A fault of the command line: one line starting with the program's name, and status 2.
int Refuse(std::ostream& err, const std::string& what) {
  err << kMe << SafeLine(what) << "\n";
  return 2;
}

// A value from the command line as a message shows it: cut, and with its control bytes spelled out.
std::string Shown(const std::string& value) { return EscapeControls(Excerpt(value)); }

// Names of what each command line may hold, for the messages that point the user to them.
const char* const kCommands = "start, describe or run";
bool IsCommand(const std::string& name) { return name == "start" || name == "describe" || name == "run"; }

bool HostVersion(const std::string& text, Int32& value, std::ostream& err) {
  if (text.empty()) return true;
  if (ParseInt32Value(text, 1, kInt32Max, value)) return true;
  Refuse(err, "--host-version " + Shown(text) + ": expected a whole number from 1 to 2147483647");
  return false;
}

int Start(const Values& v, StartOptions& options, std::ostream& err) {
  options.module = v.module;
  if (!HostVersion(v.hostVersion, options.hostVersion, err)) return 2;
  if (!v.os.empty() && !ParseInt32Value(v.os, 1, 3, options.os))
    return Refuse(err, "--os " + Shown(v.os) + ": expected 1 (Windows), 2 (macOS) or 3 (Linux)");
  options.hideInMenu = v.hideInMenu;
  return -1;
}

int Describe(const Values& v, DescribeOptions& options, std::ostream& err) {
  options.module = v.module;
  if (!HostVersion(v.hostVersion, options.hostVersion, err)) return 2;
  for (const std::string& set : v.sets) {
    const size_t eq = set.find('=');
    Int32 id = 0, value = 0;
    if (eq == std::string::npos || !ParseInt32Value(set.substr(0, eq), kInt32Min, kInt32Max, id) ||
        !ParseInt32Value(set.substr(eq + 1), kInt32Min, kInt32Max, value))
      return Refuse(err, "--set needs ID=VALUE with two whole 32-bit numbers, not " + Shown(set));
    options.values.emplace_back(id, value);
  }
  return -1;
}

int Run(const Values& v, RunOptions& options, std::ostream& err) {
  options.scene = v.scene;
  options.module = v.module;
  if (!HostVersion(v.hostVersion, options.hostVersion, err)) return 2;
  if (!v.frames.empty()) {
    if (!ParseFrames(v.frames, options.firstFrame, options.lastFrame))
      return Refuse(err, "--frames " + Shown(v.frames) + ": expected A:B or A with whole 32-bit frame numbers");
    options.hasFrames = true;
  }
  options.json = v.json;
  options.outDir = v.outDir;
  if (!v.view.empty()) options.view = v.view;
  ViewKind view = ViewKind::Perspective;
  if (!ParseView(options.view, view))
    return Refuse(err, "--view " + Shown(options.view) + ": expected front, top, side or perspective");
  if (!v.memoryLimit.empty() && !ParseByteSize(v.memoryLimit, options.memoryLimit))
    return Refuse(err, "--memory-limit " + Shown(v.memoryLimit) +
                           ": expected a byte count above 0, optionally followed by K, M or G (powers of 1024), "
                           "up to 9223372036854775807 bytes");
  return -1;
}

// Values written after "=": CLI11 would read "--hide-in-menu=off" (or "=", "=2") as a value for a switch, which
// cannot hold one, and "--json=" with nothing after "=" as "--json" taking the next argument as its value. Both are
// faults of their own.
int RefuseWrittenValues(int argc, const char* const* argv, const CLI::App& command, std::ostream& err) {
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    const size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") != 0 || eq == std::string::npos) continue;
    const std::string name = arg.substr(0, eq);
    const CLI::Option* option = command.get_option_no_throw(name);
    if (!option) continue;
    if (option->get_expected_max() == 0) return Refuse(err, name + " takes no value, got " + Shown(arg));
    if (eq + 1 == arg.size()) return Refuse(err, name + " needs a value");
  }
  return -1;
}

// CLI11's messages for the faults that it finds, in the host's words where they differ.
int RefuseParse(const CLI::ParseError& e, CLI::App& command, std::ostream& err) {
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    for (const CLI::Option* option : command.get_options())
      if (option->count() > 1) return Refuse(err, option->get_name() + " is given more than once");
    // "--json: 1 required FILE|- missing": the option ends the line or is written "--json=".
    const std::string what = e.what();
    const size_t colon = what.find(':');
    if (colon != std::string::npos && what.find(" missing") != std::string::npos)
      return Refuse(err, what.substr(0, colon) + " needs a value");
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    const std::vector<std::string> extras = command.remaining();
    if (!extras.empty()) {
      const std::string& extra = extras.front();
      if (extra.size() > 1 && extra[0] == '-') return Refuse(err, "unknown option " + Shown(extra));
      if (command.get_name() == "run") return Refuse(err, "run takes one scene file, also got " + Shown(extra));
      return Refuse(err, command.get_name() + " takes no argument " + Shown(extra));
    }
  }
  // CLI11's own words may hold what was typed: cut like any other quoted text.
  return Refuse(err, command.get_name() + ": " + Excerpt(e.what(), 3 * kMessageExcerpt));
}

int CommandHelp(const char* program, const char* command, CommandLine& line, std::ostream& out, std::ostream& err);

// Whether the command's arguments ask for help: "-h" or "--help" anywhere before "--", even where it would be read
// as an option's value ("--json= --help"): help wins over everything else on the line.
bool AsksForHelp(int argc, const char* const* argv) {
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") return true;
  }
  return false;
}

// Where the command's options end: at the first "--" after the command word, or at the end of the line. Every word
// after it is an argument, whatever it looks like ("--help" too).
int OptionsEnd(int argc, const char* const* argv) {
  for (int i = 2; i < argc; ++i)
    if (std::string(argv[i]) == "--") return i;
  return argc;
}

// "help" alone prints the synopsis; "help COMMAND" the command's help, as "COMMAND --help" does. It takes no
// options, so a "--" among its words only ends them.
int Help(int argc, const char* const* argv, CommandLine& line, std::ostream& out, std::ostream& err) {
  std::vector<std::string> words(argv + 2, argv + argc);
  const int end = OptionsEnd(argc, argv);
  if (end < argc) words.erase(words.begin() + (end - 2));
  if (words.empty()) {
    out << kSynopsis;
    return 0;
  }
  const std::string& command = words[0];
  if (!IsCommand(command))
    return Refuse(err, "help: unknown command " + Shown(command) + " (the commands are " + kCommands + ")");
  if (words.size() > 1) return Refuse(err, "help takes one command, also got " + Shown(words[1]));
  return CommandHelp(argv[0], command.c_str(), line, out, err);
}

// The words after "--", which CLI11 never sees (it would take "--help" there for help, and hand a word that no
// positional takes to the program's level): run's scene when none came before them, else a fault.
int TakeArgumentsAfterOptions(const CLI::App& command, const std::vector<std::string>& after, std::string& scene,
                              std::ostream& err) {
  if (command.get_name() != "run") {
    if (after.empty()) return -1;
    return Refuse(err, command.get_name() + " takes no argument " + Shown(after.front()));
  }
  size_t next = 0;
  if (command.get_option("SCENE")->count() == 0) {
    if (after.empty()) return Refuse(err, "run: SCENE is required");
    if (after.front().empty()) return Refuse(err, "run: SCENE: needs a value that is not empty");
    scene = after.front();
    next = 1;
  }
  if (next < after.size()) return Refuse(err, "run takes one scene file, also got " + Shown(after[next]));
  return -1;
}

// The help of one command, as "COMMAND --help" alone prints it.
int CommandHelp(const char* program, const char* command, CommandLine& line, std::ostream& out, std::ostream& err) {
  const char* const asked[] = {program, command, "--help"};
  return ParseCommandLine(3, asked, line, out, err);
}
}  // namespace

int ParseCommandLine(int argc, const char* const* argv, CommandLine& line, std::ostream& out, std::ostream& err) {
  line = CommandLine();
  if (argc < 2)
    return Refuse(err, std::string("no command: give ") + kCommands + " (vantorel-host --help shows their options)");
  const std::string first = argv[1];
  if (first == "help") return Help(argc, argv, line, out, err);
  if (!IsCommand(first) && first != "-h" && first != "--help")
    return Refuse(err, "unknown command " + Shown(first) + " (the commands are " + kCommands +
                           "; vantorel-host --help shows their options)");
  // "COMMAND --help" alone (argc 3) is CLI11's to answer, and is what CommandHelp asks it.
  if (IsCommand(first) && argc > 3 && AsksForHelp(argc, argv)) return CommandHelp(argv[0], argv[1], line, out, err);

  Values v;
  CLI::App app("The stand-in host: starts module files, describes their generator and runs scenes.",
               "vantorel-host");
  app.require_subcommand(1);
  app.footer(std::string("\n") + kSynopsis);

  CLI::App* start = app.add_subcommand("start", "Starts one module file as the host does and prints its console "
                                                "lines and the object types it registered.");
  const std::string moduleHelp = "the module file to start; default: " + DefaultModulePath();
  Text(start, "--module", v.module, "FILE", moduleHelp);
  Text(start, "--host-version", v.hostVersion, "N", kHostVersionHelp);
  Text(start, "--os", v.os, "N", "the host's operating system: 1 Windows, 2 macOS, 3 Linux; default: 1");
  start->add_flag("--hide-in-menu", v.hideInMenu, "sets the host's \"hide in menu\" preference; default: off")
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);

  CLI::App* describe = app.add_subcommand(
      "describe", "Starts one module file, makes a generator with the given Int32 parameter values and prints "
                  "its parameter interface as a tree, with the values that each choice offers.");
  Text(describe, "--module", v.module, "FILE", moduleHelp);
  Text(describe, "--host-version", v.hostVersion, "N", kHostVersionHelp);
  describe->add_option("--set", v.sets, "writes an Int32 parameter value before the interface is made (an id "
                                        "that the interface holds); may be given more than once; default: none")
      ->type_name("ID=VALUE")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);

  CLI::App* run = app.add_subcommand("run", "Loads a module, builds the scene of a JSON file, evaluates its "
                                            "frames as the host would and writes the output.");
  CLI::Option* scene = run->add_option("SCENE", v.scene, "the scene file (JSON)")->type_name("")->required();
  Text(run, "--module", v.module, "FILE", "the module to load; default: " + DefaultModulePath());
  Text(run, "--host-version", v.hostVersion, "N", kHostVersionHelp);
  Text(run, "--frames", v.frames, "A:B", "the frames to evaluate (A:B or A); default: the document's range");
  Text(run, "--json", v.json, "FILE|-", "writes the output as JSON (-: standard output); default: none");
  Text(run, "--out", v.outDir, "DIR", "writes OBJ files and pictures into DIR; default: none");
  Text(run, "--view", v.view, "VIEW", "the pictures' view: front, top, side or perspective; default: perspective");
  // Worked out once: the group's use changes from moment to moment, and the two figures must agree.
  const Int64 defaultLimit = DefaultMemoryLimit();
  char gib[32];
  std::snprintf(gib, sizeof gib, "%.1fG", static_cast<double>(defaultLimit) / (1 << 30));
  Text(run, "--memory-limit", v.memoryLimit, "SIZE",
       "the most memory the run may hold, in bytes with an optional K, M or G (powers of 1024); default: half the "
       "physical memory, under ulimit -v at most half of what it leaves past the program and 16M, and in a memory "
       "cgroup at most 64/65 of what its limit leaves past what the group holds and 24M, here " +
           FormatByteSize(defaultLimit) + " (about " + gib + "); in a memory cgroup, files written into memory "
           "(tmpfs, ramfs) count against what the group leaves, not against this limit");
  for (CLI::App* command : {start, describe, run}) command->footer("");

  // Every value must say something: an empty one is refused as a fault, not taken as "the default".
  for (CLI::App* command : {start, describe, run})
    for (CLI::Option* option : command->get_options())
      if (option->get_type_size() != 0 && option->get_name() != "--help")
        option->check(CLI::Validator(
            [](std::string& value) { return value.empty() ? std::string("needs a value that is not empty") : ""; },
            ""));

  for (CLI::App* command : {start, describe, run})
    if (command->get_name() == first)
      if (const int status = RefuseWrittenValues(argc, argv, *command, err); status >= 0) return status;

  // CLI11 reads the words before "--" only: the scene may come after it, so it is then required by the check of
  // those words. (Help is never asked of CLI11 on such a line: the help before "--" is answered above.)
  const int end = OptionsEnd(argc, argv);
  if (end < argc) scene->required(false);
  try {
    app.parse(end, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::ParseError& e) {
    for (CLI::App* command : {start, describe, run})
      if (command->parsed()) return RefuseParse(e, *command, err);
    return RefuseParse(e, app, err);
  }
  const std::vector<std::string> after(argv + std::min(end + 1, argc), argv + argc);
  for (CLI::App* command : {start, describe, run})
    if (command->parsed())
      if (const int status = TakeArgumentsAfterOptions(*command, after, v.scene, err); status >= 0) return status;
  if (start->parsed()) {
    line.command = CommandLine::Command::Start;
    return Start(v, line.start, err);
  }
  if (describe->parsed()) {
    line.command = CommandLine::Command::Describe;
    return Describe(v, line.describe, err);
  }
  line.command = CommandLine::Command::Run;
  return Run(v, line.run, err);
}
