// The headless stand-in host: loads module files and drives them as the host application would.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <limits>
#include <string>

#include "cli_values.h"
#include "describe_command.h"
#include "run_command.h"
#include "start_command.h"

namespace {
constexpr const char* kMe = "vantorel-host: ";
constexpr Int32 kInt32Max = std::numeric_limits<Int32>::max();
constexpr Int32 kInt32Min = std::numeric_limits<Int32>::min();

const char* const kSynopsis =
    "usage: vantorel-host start --module FILE [--host-version N] [--os N] [--hide-in-menu]\n"
    "       vantorel-host describe --module FILE [--host-version N] [--set ID=VALUE]...\n"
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

// A message for a fault of the command line, one line starting with the program's name.
int Refuse(const std::string& what) {
  std::cerr << kMe << what << "\n";
  return 2;
}

bool HostVersion(const std::string& text, Int32& value) {
  if (text.empty()) return true;
  if (ParseInt32Value(text, 1, kInt32Max, value)) return true;
  Refuse("--host-version " + text + ": expected a whole number from 1 to 2147483647");
  return false;
}

int Start(const Values& v) {
  StartOptions options;
  options.module = v.module;
  if (!HostVersion(v.hostVersion, options.hostVersion)) return 2;
  if (!v.os.empty() && !ParseInt32Value(v.os, 1, 3, options.os))
    return Refuse("--os " + v.os + ": expected 1 (Windows), 2 (macOS) or 3 (Linux)");
  options.hideInMenu = v.hideInMenu;
  return RunStart(options, std::cout, std::cerr);
}

int Describe(const Values& v) {
  DescribeOptions options;
  options.module = v.module;
  if (!HostVersion(v.hostVersion, options.hostVersion)) return 2;
  for (const std::string& set : v.sets) {
    const size_t eq = set.find('=');
    Int32 id = 0, value = 0;
    if (eq == std::string::npos || !ParseInt32Value(set.substr(0, eq), kInt32Min, kInt32Max, id) ||
        !ParseInt32Value(set.substr(eq + 1), kInt32Min, kInt32Max, value))
      return Refuse("--set needs ID=VALUE with two whole 32-bit numbers, not " + set);
    options.values.emplace_back(id, value);
  }
  return RunDescribe(options, std::cout, std::cerr);
}

int Run(const Values& v) {
  RunOptions options;
  options.scene = v.scene;
  options.module = v.module;
  if (!HostVersion(v.hostVersion, options.hostVersion)) return 2;
  if (!v.frames.empty()) {
    if (!ParseFrames(v.frames, options.firstFrame, options.lastFrame))
      return Refuse("--frames " + v.frames + ": expected A:B or A with whole 32-bit frame numbers");
    options.hasFrames = true;
  }
  options.json = v.json;
  options.outDir = v.outDir;
  if (!v.view.empty()) options.view = v.view;
  options.memoryLimit = DefaultMemoryLimit();
  if (!v.memoryLimit.empty() && !ParseByteSize(v.memoryLimit, options.memoryLimit))
    return Refuse("--memory-limit " + v.memoryLimit +
                  ": expected a byte count above 0, optionally followed by K, M or G (powers of 1024), "
                  "up to 9223372036854775807 bytes");
  return RunScene(options, std::cout, std::cerr);
}

// CLI11's messages for the faults that it finds, in the host's words where they differ.
int RefuseParse(const CLI::ParseError& e, CLI::App& command) {
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    for (const CLI::Option* option : command.get_options())
      if (option->count() > 1) return Refuse(option->get_name() + " is given more than once");
    // "--json: 1 required FILE|- missing": the option ends the line or is written "--json=".
    const std::string what = e.what();
    const size_t colon = what.find(':');
    if (colon != std::string::npos && what.find(" missing") != std::string::npos)
      return Refuse(what.substr(0, colon) + " needs a value");
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    const std::vector<std::string> extras = command.remaining();
    if (!extras.empty()) {
      const std::string& extra = extras.front();
      if (extra.size() > 1 && extra[0] == '-') return Refuse("unknown option " + extra);
      if (command.get_name() == "run") return Refuse("run takes one scene file, also got " + extra);
      return Refuse(command.get_name() + " takes no argument " + extra);
    }
  }
  return Refuse(command.get_name() + ": " + e.what());
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kSynopsis;
    return 2;
  }
  const std::string first = argv[1];
  if (first == "help") {
    std::cout << kSynopsis;
    return 0;
  }
  if (first != "start" && first != "describe" && first != "run" && first != "-h" && first != "--help") {
    std::cerr << kMe << "unknown command " << first << "\n" << kSynopsis;
    return 2;
  }

  Values v;
  CLI::App app("The stand-in host: starts module files, describes their generator and runs scenes.",
               "vantorel-host");
  app.require_subcommand(1);
  app.footer(std::string("\n") + kSynopsis);

  CLI::App* start = app.add_subcommand("start", "Starts one module file as the host does and prints its console "
                                                "lines and the object types it registered.");
  Text(start, "--module", v.module, "FILE", "the module file to start")->required();
  Text(start, "--host-version", v.hostVersion, "N", kHostVersionHelp);
  Text(start, "--os", v.os, "N", "the host's operating system: 1 Windows, 2 macOS, 3 Linux; default: 1");
  start->add_flag("--hide-in-menu", v.hideInMenu, "sets the host's \"hide in menu\" preference; default: off")
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);

  CLI::App* describe = app.add_subcommand(
      "describe", "Starts one module file, makes a generator with the given Int32 parameter values and prints "
                  "its parameter interface as a tree.");
  Text(describe, "--module", v.module, "FILE", "the module file to start")->required();
  Text(describe, "--host-version", v.hostVersion, "N", kHostVersionHelp);
  describe->add_option("--set", v.sets, "writes an Int32 parameter value before the interface is made; may be "
                                        "given more than once; default: none")
      ->type_name("ID=VALUE")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);

  CLI::App* run = app.add_subcommand("run", "Loads a module, builds the scene of a JSON file, evaluates its "
                                            "frames as the host would and writes the output.");
  run->add_option("SCENE", v.scene, "the scene file (JSON)")->type_name("")->required();
  Text(run, "--module", v.module, "FILE", "the module to load; default: " + DefaultModulePath());
  Text(run, "--host-version", v.hostVersion, "N", kHostVersionHelp);
  Text(run, "--frames", v.frames, "A:B", "the frames to evaluate (A:B or A); default: the document's range");
  Text(run, "--json", v.json, "FILE|-", "writes the output as JSON (-: standard output); default: none");
  Text(run, "--out", v.outDir, "DIR", "writes OBJ files and pictures into DIR; default: none");
  Text(run, "--view", v.view, "VIEW", "the pictures' view: front, top, side or perspective; default: perspective");
  char gib[32];
  std::snprintf(gib, sizeof gib, "%.1fG", static_cast<double>(DefaultMemoryLimit()) / (1 << 30));
  Text(run, "--memory-limit", v.memoryLimit, "SIZE",
       "the most memory the run may hold, in bytes with an optional K, M or G (powers of 1024); default: half the "
       "physical memory, here " + FormatByteSize(DefaultMemoryLimit()) + " (about " + gib + ")");
  for (CLI::App* command : {start, describe, run}) command->footer("");

  // Every value must say something: an empty one is refused as a fault, not taken as "the default".
  for (CLI::App* command : {start, describe, run})
    for (CLI::Option* option : command->get_options())
      if (option->get_type_size() != 0 && option->get_name() != "--help")
        option->check(CLI::Validator(
            [](std::string& value) { return value.empty() ? std::string("needs a value that is not empty") : ""; },
            ""));

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::ParseError& e) {
    for (CLI::App* command : {start, describe, run})
      if (command->parsed()) return RefuseParse(e, *command);
    return RefuseParse(e, app);
  }
  if (start->parsed()) return Start(v);
  if (describe->parsed()) return Describe(v);
  return Run(v);
}
