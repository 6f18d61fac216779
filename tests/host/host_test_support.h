// Helpers for the host's tests: temporary directories, files, and running the host program.
#pragma once

#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// A fresh directory under the system's temporary directory, removed with everything in it afterwards.
struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const std::string& name) {
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("vantorel_" + name + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct HostRun {
  int status = -1;
  std::string out, err;
};

// Runs the host program with the arguments (each quoted for the shell) and collects what it printed.
inline HostRun RunHost(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  std::string command = std::string("'") + VANTOREL_HOST + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  const auto outFile = scratch / "host.out", errFile = scratch / "host.err";
  command += " >'" + outFile.string() + "' 2>'" + errFile.string() + "' </dev/null";
  HostRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadText(outFile);
  run.err = ReadText(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return run;
}
