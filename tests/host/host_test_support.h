// Helpers for the host's tests: temporary directories, files, and running the host program.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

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

// A module file (or its resource folder, "res") as the build delivers it.
inline std::filesystem::path ModuleFile(const std::string& name) {
  return std::filesystem::path(VANTOREL_MODULE_DIR) / name;
}

// A copy of the release-23 module with its resources in the folder; answers the module's path.
inline std::filesystem::path CopyModuleInto(const std::filesystem::path& dir) {
  const std::filesystem::path module = dir / "QPX Vantorel R23.xdl64";
  std::filesystem::copy_file(ModuleFile("QPX Vantorel R23.xdl64"), module);
  std::filesystem::copy(ModuleFile("res"), dir / "res", std::filesystem::copy_options::recursive);
  return module;
}

// The names in a folder, sorted.
inline std::vector<std::string> Entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The text with its "DIR" (if any) standing for the folder: arguments and messages of cases that run in a
// scratch folder of their own.
inline std::string InDir(std::string text, const std::filesystem::path& dir) {
  if (const size_t at = text.find("DIR"); at != std::string::npos) text.replace(at, 3, dir.string());
  return text;
}

// A room 600 x 400 x 800 and a generator whose one emitter, a null, points into it, over frames 0 to lastFrame.
// params: the generator's parameters beside its orientation and emitter, as JSON members.
inline std::string BoxRoomScene(int lastFrame, const std::string& params) {
  return R"({"document": {"fps": 30, "minFrame": 0, "maxFrame": )" + std::to_string(lastFrame) + R"(},
 "objects": [
  {"name": "Emitter", "type": "null", "position": [-100, -80, -200], "rotation": [-30, 20, 0]},
  {"name": "Vantorel", "type": "vantorel",
   "params": {"Orientation": 6, "EmitterObjectLink": "Emitter", )" +
         params + R"(},
   "children": [{"name": "Room", "type": "cube", "size": [600, 400, 800]}]}
 ]})";
}

// Waits until a file is there (a run has come that far), for at most a minute.
inline void WaitForFile(const std::filesystem::path& path) {
  for (int i = 0; i < 6000 && !std::filesystem::exists(path); ++i) usleep(10000);
}

// The ordinary user that the tests run programs as: nobody.
constexpr uid_t kNobody = 65534;

// In a child process: the program that follows runs as an ordinary user (nobody, or the user given), so that
// permissions hold for it. Nothing changes when the tests do not run as root.
inline void DropRoot(uid_t user = kNobody) {
  if (geteuid() != 0) return;
  if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(127);
}

// Whether a child process can become that ordinary user: always when the tests do not run as root; not where root
// may not change its user (a container without that right, or without that user).
inline bool CanDropRoot(uid_t user = kNobody) {
  if (geteuid() != 0) return true;
  const pid_t child = fork();
  if (child == 0) {
    DropRoot(user);
    _exit(0);
  }
  int status = 1;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether every user may reach the folder: each folder on its way may be searched by others.
inline bool OthersMayEnter(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::path at = std::filesystem::canonical(dir, ec);
  if (ec) return false;
  for (;; at = at.parent_path()) {
    struct stat st {};
    if (stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IXOTH) == 0) return false;
    if (at == at.parent_path()) return true;
  }
}

// A fresh folder of mode 0755 that every user may reach, for a run as the ordinary user: the build and the
// system's temporary folder (TMPDIR) may lie where only their owner goes, so it is made under the temporary folder
// only when others may reach that, else under /tmp. Removed with everything in it afterwards; the path is empty
// when there is no such place.
struct SharedTempDir {
  std::filesystem::path path;
  explicit SharedTempDir(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    for (const std::filesystem::path& base : {temp, std::filesystem::path("/tmp")}) {
      if (base.empty() || !OthersMayEnter(base)) continue;
      std::string made = (base / ("vantorel_" + name + "_XXXXXX")).string();
      if (mkdtemp(made.data()) == nullptr) continue;
      path = made;
      chmod(made.c_str(), 0755);
      break;
    }
  }
  ~SharedTempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  SharedTempDir(const SharedTempDir&) = delete;
  SharedTempDir& operator=(const SharedTempDir&) = delete;
};

// Lets every user enter the folder and the folders under it, read its files and run those that its owner may run
// (whatever the umask was when they were made).
inline void OpenToOthers(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  fs::permissions(dir, fs::perms(0755), fs::perm_options::add);
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_symlink()) continue;
    const bool enter = e.is_directory() || (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
    fs::permissions(e.path(), enter ? fs::perms(0755) : fs::perms(0644), fs::perm_options::add);
  }
}

// Copies the host program into the folder, laid out as in the build: the program in bin/, the build's shared
// libraries (the SDK runtime that the program links) in lib/, the release-23 module with its resources in
// modules/, where the program finds its default module. Every user may run the copy, wherever the build lies.
// Answers the copy's program.
inline std::filesystem::path CopyHostInto(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  const fs::path host(VANTOREL_HOST), built = host.parent_path().parent_path();
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "modules");
  fs::copy_file(host, dir / "bin" / host.filename());
  fs::copy(built / "lib", dir / "lib", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  CopyModuleInto(dir / "modules");
  OpenToOthers(dir);
  return dir / "bin" / host.filename();
}

// In a child process: the host copied into the folder (CopyHostInto) takes the SDK runtime beside it, not the one
// in the build that its run path names, and runs as the ordinary user (DropRoot: nobody, or the user given) with
// the folder as its working folder.
inline void AsOrdinaryUserWithHostCopy(const std::filesystem::path& dir, uid_t user = kNobody) {
  std::string libraries = (dir / "lib").string();
  if (const char* more = getenv("LD_LIBRARY_PATH"); more != nullptr && *more != '\0')
    libraries += ":" + std::string(more);
  if (setenv("LD_LIBRARY_PATH", libraries.c_str(), 1) != 0 || chdir(dir.c_str()) != 0) _exit(127);
  DropRoot(user);
}

// In a child process: mounts that the child makes from now on are its own and go with it. False when the system
// does not let the tests mount (no root).
inline bool OwnMounts() {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Whether a child process may have mounts of its own (a bind mount, a small file system).
inline bool CanMount() {
  const pid_t child = fork();
  if (child == 0) _exit(OwnMounts() && mount("none", "/tmp", "tmpfs", 0, "size=64k") == 0 ? 0 : 1);
  int status = 1;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A message of one byte with room for one descriptor, as SendDescriptor and ReceiveDescriptor pass it.
struct DescriptorMessage {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  DescriptorMessage() {
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = room;
    message.msg_controllen = sizeof room;
  }
  DescriptorMessage(const DescriptorMessage&) = delete;
  DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

// Sends an open descriptor over a socket (the other end of a socketpair), for a process that cannot share its
// mounts otherwise; false when it could not be sent.
inline bool SendDescriptor(int socket, int fd) {
  DescriptorMessage m;
  cmsghdr* header = CMSG_FIRSTHDR(&m.message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
  return sendmsg(socket, &m.message, 0) == 1;
}

// The descriptor that SendDescriptor sent, or -1 when none came (the sender ended first).
inline int ReceiveDescriptor(int socket) {
  DescriptorMessage m;
  if (recvmsg(socket, &m.message, MSG_CMSG_CLOEXEC) != 1) return -1;
  const cmsghdr* header = CMSG_FIRSTHDR(&m.message);
  if (!header || header->cmsg_type != SCM_RIGHTS) return -1;
  int fd = -1;
  std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
  return fd;
}

// A file system in memory (tmpfs, of the given mount options; or another type, ramfs) of the test's own: mounted
// on the folder in a child's own mount namespace, and held by the descriptor answered (its files reached through
// /proc/self/fd/N), which keeps it until it is closed; -1 where the system does not let the tests mount.
inline int OwnTmpfs(const std::filesystem::path& at, const char* options, const char* type = "tmpfs") {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    if (!OwnMounts() || mount("none", at.c_str(), type, 0, options) != 0) _exit(127);
    const int fd = open(at.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    _exit(fd >= 0 && SendDescriptor(ends[1], fd) ? 0 : 127);
  }
  close(ends[1]);
  const int fd = child > 0 ? ReceiveDescriptor(ends[0]) : -1;
  close(ends[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return fd;
}

// Whether a child process can be shown a system that refuses a system call (RefuseSystemCall).
#if defined(__x86_64__) || defined(__aarch64__)
constexpr bool kCanRefuseSystemCalls = true;
#else
constexpr bool kCanRefuseSystemCalls = false;
#endif

// In a child process, for the program that follows too: the system call fails with the error when its argument (of
// flags) holds any of the bits. A system-call filter, which any user may set.
inline void RefuseSystemCall(long call, unsigned argument, __u32 bits, int error) {
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
  constexpr __u32 arch = AUDIT_ARCH_X86_64;
#else
  constexpr __u32 arch = AUDIT_ARCH_AARCH64;
#endif
  // The flags lie in the argument's lower half.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(offsetof(seccomp_data, args) + 8 * argument)),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<__u32>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    _exit(127);
#else
  (void)call, (void)argument, (void)bits, (void)error;
  _exit(127);
#endif
}

// In a child process: no file is opened without a name (O_TMPFILE), as on a file system that cannot make one
// (EOPNOTSUPP) or on a system that does not know them (EISDIR).
inline void RefuseUnnamedFiles(int error) { RefuseSystemCall(__NR_openat, 2, O_TMPFILE & ~O_DIRECTORY, error); }

// In a child process: no file is linked by its descriptor alone, as for an ordinary user before Linux 6.10; with
// throughProc, neither through /proc/self/fd, as where /proc is missing too.
inline void RefuseLinksOfDescriptors(bool throughProc) {
  RefuseSystemCall(__NR_linkat, 4, AT_EMPTY_PATH | (throughProc ? AT_SYMLINK_FOLLOW : 0), ENOENT);
}

// In a child process: standard output goes to the file (or device) at the path, opened with the flags besides.
inline void OutTo(const std::string& path, int flags = 0) {
  const int fd = open(path.c_str(), O_WRONLY | flags);
  if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
  close(fd);
}

// In a child process: standard error appended to the file.
inline void ErrTo(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0 || dup2(fd, 2) < 0) _exit(127);
  close(fd);
}

// In a child process: files of the program may not grow past the size. SIGXFSZ keeps its default action, which
// ends a program that writes past the limit: the program itself has to make it a failed write.
inline void LimitFileSize(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  signal(SIGXFSZ, SIG_DFL);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
}

struct HostRun {
  int status = -1;  // -1: the program did not exit by itself (RunHostChild: -signal, the signal that ended it)
  std::string out, err;
  long peakKb = 0;  // peak resident memory of the program, when measured
};

// Runs the host program with the arguments (each quoted for the shell) and collects what it printed. A prefix
// of shell words (limits, a command that runs the program) may stand before it.
inline HostRun RunHost(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                       const std::string& prefix = "") {
  std::string command = prefix + "'" + VANTOREL_HOST + "'";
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

// Runs the host program as a child process of the test, not of a shell: standard input from /dev/null, standard
// output and error into files, signals handled as by default. inChild, when given, runs in the child just before
// the program starts (to send standard output elsewhere, to set limits); whileRunning runs here meanwhile. The
// status is the exit status, or -signal when a signal ended the program; peakKb is the peak resident memory of the
// program itself (not of a shell around it). program: the host program to run (a copy of it, CopyHostInto).
inline HostRun RunHostChild(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                            const std::function<void()>& inChild = nullptr,
                            const std::function<void(pid_t)>& whileRunning = nullptr,
                            const std::string& program = VANTOREL_HOST) {
  const auto outFile = scratch / "host.out", errFile = scratch / "host.err";
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  HostRun run;
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    for (int fd : {in, out, err})
      if (fd > 2) close(fd);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    if (inChild) inChild();
    execv(raw[0], raw.data());
    _exit(127);
  }
  if (child > 0 && whileRunning) whileRunning(child);
  int status = 0;
  rusage usage{};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
    run.peakKb = usage.ru_maxrss;
  }
  run.out = ReadText(outFile);
  run.err = ReadText(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return run;
}

// Memory figures mean little under the address sanitizer, which keeps freed memory aside and pads every block.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryFiguresHold = false;
#else
constexpr bool kMemoryFiguresHold = true;
#endif
