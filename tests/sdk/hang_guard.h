// Ends the test program when the work in a scope runs far past what it may take: a guard against a hang (a walk
// that grows with the square of the input, say), not a measure of speed, which the benchmarks take.
#pragma once

#include <csignal>
#include <cstring>
#include <unistd.h>

class HangGuard {
 public:
  HangGuard(const char* what, unsigned seconds) {
    what_ = what;
    std::signal(SIGALRM, Fire);
    alarm(seconds);
  }
  ~HangGuard() {
    alarm(0);
    std::signal(SIGALRM, SIG_DFL);
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  static void Fire(int) {
    // Only async-signal-safe calls here.
    const char lead[] = "hang guard: still busy with ";
    (void)!write(STDERR_FILENO, lead, sizeof lead - 1);
    (void)!write(STDERR_FILENO, what_, std::strlen(what_));
    (void)!write(STDERR_FILENO, "\n", 1);
    _exit(1);
  }
  static inline const char* what_ = "";
};
