// The headless stand-in host: loads module files and drives them as the host application would.
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "command_line.h"
#include "process_limits.h"

namespace {
int RunCommand(int argc, char** argv) {
  CommandLine line;
  const int status = ParseCommandLine(argc, argv, line, std::cout, std::cerr);
  if (status >= 0) return status;
  switch (line.command) {
    case CommandLine::Command::Start: return RunStart(line.start, std::cout, std::cerr);
    case CommandLine::Command::Describe: return RunDescribe(line.describe, std::cout, std::cerr);
    default: return RunScene(line.run, std::cout, std::cerr);
  }
}
}  // namespace

int main(int argc, char** argv) {
  // The stack that the deepest work needs is made sure of first, before even the command line is read.
  bool ownStack = false;
  Int64 stackNeeded = 0;
  if (const int refused = SecureStack(std::cerr, ownStack, stackNeeded); refused != 0) return refused;
  // A reader that goes away is a failed write (EPIPE) that the command reports, not a signal that ends it unheard.
  signal(SIGPIPE, SIG_IGN);
  int status = 0;
  if (!ownStack) {
    status = RunCommand(argc, argv);
  } else if (const int error = RunOnStackOfItsOwn([&] { return RunCommand(argc, argv); }, status); error != 0) {
    std::cerr << "vantorel-host: " << StackRefused(error, stackNeeded) << "\n";
    return 2;
  }
  // What a command that succeeded printed must have arrived: standard output on a full disk or closed makes it a
  // command that could not finish. (A command that failed has said why.)
  errno = 0;
  std::cout.flush();
  if (status != 0 || std::cout) return status;
  std::cerr << "vantorel-host: cannot write standard output: " << std::strerror(errno != 0 ? errno : EIO) << "\n";
  return 1;
}
