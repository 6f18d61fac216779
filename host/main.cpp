// The headless stand-in host: loads module files and drives them as the host application would.
#include <cstdlib>
#include <iostream>
#include <string>

#include "describe_command.h"
#include "run_command.h"
#include "start_command.h"

namespace {
int Usage(std::ostream& out, int status) {
  out << "usage: vantorel-host start --module FILE [--host-version N] [--os N] [--hide-in-menu]\n"
         "       vantorel-host describe --module FILE [--host-version N] [--set ID=VALUE]...\n"
         "       vantorel-host run SCENE [--module FILE] [--host-version N] [--frames A:B] [--json FILE|-]\n"
         "                             [--out DIR] [--view front|top|side|perspective]\n";
  return status;
}

bool ParseInt(const std::string& text, Int32& value) {
  try {
    size_t used = 0;
    const long v = std::stol(text, &used);
    if (used != text.size()) return false;
    value = static_cast<Int32>(v);
    return true;
  } catch (...) {
    return false;
  }
}

// The value after the option at argv[i], stepping i past it; null, with a message, when it is missing.
const char* OptionValue(int argc, char** argv, int& i, const char* what) {
  if (i + 1 >= argc) {
    std::cerr << "vantorel-host: " << argv[i] << " needs " << what << "\n";
    return nullptr;
  }
  return argv[++i];
}

int Start(int argc, char** argv) {
  StartOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* what) { return OptionValue(argc, argv, i, what); };
    if (arg == "--module") {
      const char* v = value("a file");
      if (!v) return 2;
      options.module = v;
    } else if (arg == "--host-version" || arg == "--os") {
      const char* v = value("a number");
      if (!v) return 2;
      Int32 n = 0;
      if (!ParseInt(v, n)) {
        std::cerr << "vantorel-host: " << arg << " is not a number: " << v << "\n";
        return 2;
      }
      (arg == "--os" ? options.os : options.hostVersion) = n;
    } else if (arg == "--hide-in-menu") {
      options.hideInMenu = true;
    } else {
      std::cerr << "vantorel-host: unknown option " << arg << "\n";
      return Usage(std::cerr, 2);
    }
  }
  if (options.module.empty()) {
    std::cerr << "vantorel-host: start needs --module FILE\n";
    return Usage(std::cerr, 2);
  }
  return RunStart(options, std::cout, std::cerr);
}

int Run(int argc, char** argv) {
  RunOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* what) { return OptionValue(argc, argv, i, what); };
    if (arg == "--module" || arg == "--json" || arg == "--out" || arg == "--view") {
      const char* v = value(arg == "--out" ? "a directory" : arg == "--view" ? "a view name" : "a file");
      if (!v) return 2;
      (arg == "--module" ? options.module : arg == "--json" ? options.json : arg == "--out" ? options.outDir
                                                                                            : options.view) = v;
    } else if (arg == "--host-version") {
      const char* v = value("a number");
      if (!v) return 2;
      if (!ParseInt(v, options.hostVersion)) {
        std::cerr << "vantorel-host: --host-version is not a number: " << v << "\n";
        return 2;
      }
    } else if (arg == "--frames") {
      const char* v = value("a frame range A:B");
      if (!v) return 2;
      if (!ParseFrameRange(v, options.firstFrame, options.lastFrame)) {
        std::cerr << "vantorel-host: --frames " << v << ": expected A:B or A with whole frame numbers\n";
        return 2;
      }
      options.hasFrames = true;
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      std::cerr << "vantorel-host: unknown option " << arg << "\n";
      return Usage(std::cerr, 2);
    } else if (options.scene.empty()) {
      options.scene = arg;
    } else {
      std::cerr << "vantorel-host: run takes one scene file, got " << options.scene << " and " << arg << "\n";
      return 2;
    }
  }
  if (options.scene.empty()) {
    std::cerr << "vantorel-host: run needs a scene file\n";
    return Usage(std::cerr, 2);
  }
  return RunScene(options, std::cout, std::cerr);
}

int Describe(int argc, char** argv) {
  DescribeOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* given = OptionValue(argc, argv, i, "a value");
    if (!given) return 2;
    const std::string v = given;
    if (arg == "--module") {
      options.module = v;
    } else if (arg == "--host-version") {
      if (!ParseInt(v, options.hostVersion)) {
        std::cerr << "vantorel-host: --host-version is not a number: " << v << "\n";
        return 2;
      }
    } else if (arg == "--set") {
      const auto eq = v.find('=');
      Int32 id = 0, value = 0;
      if (eq == std::string::npos || !ParseInt(v.substr(0, eq), id) || !ParseInt(v.substr(eq + 1), value)) {
        std::cerr << "vantorel-host: --set needs ID=VALUE with two whole numbers, not " << v << "\n";
        return 2;
      }
      options.values.emplace_back(id, value);
    } else {
      std::cerr << "vantorel-host: unknown option " << arg << "\n";
      return Usage(std::cerr, 2);
    }
  }
  if (options.module.empty()) {
    std::cerr << "vantorel-host: describe needs --module FILE\n";
    return Usage(std::cerr, 2);
  }
  return RunDescribe(options, std::cout, std::cerr);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(std::cerr, 2);
  const std::string command = argv[1];
  if (command == "start") return Start(argc, argv);
  if (command == "describe") return Describe(argc, argv);
  if (command == "run") return Run(argc, argv);
  if (command == "--help" || command == "help") return Usage(std::cout, 0);
  std::cerr << "vantorel-host: unknown command " << command << "\n";
  return Usage(std::cerr, 2);
}
