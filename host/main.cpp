// The headless stand-in host: loads module files and drives them as the host application would.
#include <iostream>

#include "command_line.h"

int main(int argc, char** argv) {
  CommandLine line;
  const int status = ParseCommandLine(argc, argv, line, std::cout, std::cerr);
  if (status >= 0) return status;
  switch (line.command) {
    case CommandLine::Command::Start: return RunStart(line.start, std::cout, std::cerr);
    case CommandLine::Command::Describe: return RunDescribe(line.describe, std::cout, std::cerr);
    default: return RunScene(line.run, std::cout, std::cerr);
  }
}
