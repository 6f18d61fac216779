#include "input_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "file_kind.h"
#include "message_text.h"
#include "mount_table.h"

namespace {
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// A folder opened to be listed: never a FIFO or a device that waits or acts when opened.
constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;
// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

// A descriptor that closes with it.
struct OwnedFd {
  int fd = -1;
  explicit OwnedFd(int f) : fd(f) {}
  ~OwnedFd() {
    if (fd >= 0) close(fd);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  void Take(int f) {
    if (fd >= 0) close(fd);
    fd = f;
  }
};

// What the link at the name in the folder holds; false when it is no link or cannot be read whole.
bool ReadLink(int folder, const char* name, std::string& target) {
  char buffer[PATH_MAX];
  const ssize_t size = readlinkat(folder, name, buffer, sizeof buffer);
  if (size < 0 || static_cast<size_t>(size) >= sizeof buffer) return false;
  target.assign(buffer, static_cast<size_t>(size));
  return true;
}

// The devices of the kernel's own file systems that are mounted (/proc, /sys, /dev and the like), from the mount
// table: they hold a process's open files, devices and the kernel's state, never a resource of a module. /dev
// (devtmpfs) is known only there, as it reports itself as a tmpfs.
std::set<dev_t> KernelFileSystems() {
  static const std::set<std::string> kKernel = {
      "proc",     "sysfs",     "devtmpfs", "devpts",   "cgroup",   "cgroup2",     "debugfs",
      "tracefs",  "securityfs", "bpf",     "pstore",   "mqueue",   "configfs",    "fusectl",
      "efivarfs", "binfmt_misc", "selinuxfs", "nsfs",  "autofs",   "rpc_pipefs"};
  std::set<dev_t> devices;
  for (const MountEntry& mount : ReadMountTable())
    if (kKernel.count(mount.type) != 0) devices.insert(mount.device);
  return devices;
}

// Whether the file open at fd, of that device, lies on one of the kernel's own file systems: by the mount table, or,
// where it cannot be read, by what the file system calls itself.
bool OnKernelFileSystem(int fd, dev_t device, const std::set<dev_t>& kernel) {
  if (kernel.count(device) != 0) return true;
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return false;
  switch (fs.f_type) {
    case PROC_SUPER_MAGIC: case SYSFS_MAGIC: case DEVPTS_SUPER_MAGIC: case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC: case DEBUGFS_MAGIC: case TRACEFS_MAGIC: case SECURITYFS_MAGIC: case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC: case NSFS_MAGIC: case BINFMTFS_MAGIC: case SELINUX_MAGIC: case EFIVARFS_MAGIC:
      return true;
    default:
      return false;
  }
}

// Whether the link at the name in the folder, followed as the system follows it, passes through a link of /proc
// (/proc/self, /proc/PID/fd/N, /proc/self/cwd, and so /dev/fd, /dev/stderr): such a link leads to what a process
// has open or works in, not to a file of a folder. Each name on the way is looked at in turn, at most as many links
// as the system follows; a way that cannot be walked to its end is none.
bool LeadsThroughProc(int folder, const char* name) {
  OwnedFd at(fcntl(folder, F_DUPFD_CLOEXEC, 3));
  std::string rest = name, target;
  for (int links = 0; at.fd >= 0 && !rest.empty();) {
    const size_t slash = rest.find('/');
    const std::string step = rest.substr(0, slash);
    rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    if (step.empty() || step == ".") continue;
    struct stat st {};
    if (fstatat(at.fd, step.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
      struct statfs fs {};
      if (fstatfs(at.fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) return true;
      if (++links > kMostLinks || !ReadLink(at.fd, step.c_str(), target) || target.empty()) return false;
      rest = rest.empty() ? target : target + "/" + rest;
      if (target[0] == '/') at.Take(open("/", kFolderFlags));
      continue;
    }
    if (!rest.empty()) at.Take(openat(at.fd, step.c_str(), kFolderFlags | O_NOFOLLOW));
  }
  return false;
}

// What the link at the name in the folder leads to, as the system follows it; false when it leads nowhere, onto
// the kernel's own file systems, or through a link of /proc that leads to what a process has open
// (/proc/self/fd/2, /dev/stderr, /proc/self/cwd): that is no file of a folder but whatever the run itself has open.
// Where the system cannot tell such links apart (before Linux 5.6, or where a container's filter refuses the call
// that can), the link's way is walked name by name to find them.
bool FollowLink(int folder, const char* name, const std::set<dev_t>& kernel, struct stat& st) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_MAGICLINKS;
  const OwnedFd to(static_cast<int>(syscall(SYS_openat2, folder, name, &how, sizeof how)));
  if (to.fd >= 0) return fstat(to.fd, &st) == 0 && !OnKernelFileSystem(to.fd, st.st_dev, kernel);
  if ((errno != ENOSYS && errno != EPERM) || fstatat(folder, name, &st, 0) != 0 || kernel.count(st.st_dev) != 0)
    return false;
  return !LeadsThroughProc(folder, name);
}

// The folder open at fd and every folder that holds it, up to the root, by device and inode.
std::set<std::pair<dev_t, ino_t>> FolderAndAbove(int fd) {
  std::set<std::pair<dev_t, ino_t>> above;
  struct stat st {};
  if (fstat(fd, &st) != 0) return above;
  OwnedFd up(-1);
  for (int at = fd; above.insert({st.st_dev, st.st_ino}).second;) {
    const int next = openat(at, "..", kFolderFlags);
    if (next < 0) break;
    up.Take(next);
    at = next;
    if (fstat(at, &st) != 0) break;
  }
  return above;
}
}  // namespace

void InputFiles::Add(const struct stat& st, const std::string* what) {
  entries_.emplace(std::pair{st.st_dev, st.st_ino}, what);
}

void InputFiles::Add(const std::string& path, const std::string& what) {
  const std::string* kept = &whats_.emplace_back(what);
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) Add(st, kept);
  if (lstat(path.c_str(), &st) == 0) Add(st, kept);
}

void InputFiles::Add(dev_t device, ino_t inode, const std::string& what) {
  entries_.emplace(std::pair{device, inode}, &whats_.emplace_back(what));
}

void InputFiles::AddFolder(const std::string& path, const std::string& what) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  hasFolder_ = true;
  folder_ = st;
  folderWhat_ = what;
  walked_.clear();
  folderNote_.clear();
  const OwnedFd top(open(path.c_str(), kFolderFlags));
  if (top.fd < 0) return;
  if (!List(top.fd, &whats_.emplace_back(what)))
    folderNote_ = "the folder " + PathForMessage(path) + " was listed only in part (" +
                  std::to_string(kMostFolderEntries) + " entries, links in it followed); past those, a file counts as " +
                  what + " only by lying in that folder";
}

// The folders still to be listed are kept as their names in the folder above, not held open, so that the listing
// holds one folder open at a time besides the top; each is opened by its path from the top, within the longest path
// that the system takes (a folder past that is as one past the bound). Every folder queued was an entry counted, so
// the folders opened are at most the entries and the top.
bool InputFiles::List(int top, const std::string* what) {
  struct Node {
    size_t above;
    std::string name;
    std::pair<dev_t, ino_t> key;
  };
  std::vector<Node> nodes;
  std::deque<size_t> inside, linked;  // to list: the folders that lie in the top, and those that links lead to
  std::map<std::pair<dev_t, ino_t>, bool> queued;  // and whether queued as lying in the top
  std::set<std::pair<dev_t, ino_t>> listed;
  // Not listed: the kernel's own file systems, and a folder that holds the top (a link to "/" or ".."), through
  // which every file would be one of the top's.
  const std::set<dev_t> kernel = KernelFileSystems();
  const std::set<std::pair<dev_t, ino_t>> above = FolderAndAbove(top);
  struct stat st {};
  if (fstat(top, &st) != 0) return true;
  nodes.push_back({0, "", {st.st_dev, st.st_ino}});
  queued[nodes[0].key] = true;
  inside.push_back(0);
  size_t entries = 0;
  auto pathOf = [&](size_t node) {
    std::vector<const std::string*> names;
    size_t length = 0;
    for (; node != 0; node = nodes[node].above) {
      names.push_back(&nodes[node].name);
      length += nodes[node].name.size() + 1;
    }
    if (names.empty()) return std::string(".");
    std::string path;
    path.reserve(length);
    for (auto it = names.rbegin(); it != names.rend(); ++it) (path += **it) += '/';
    return path;
  };
  while (!inside.empty() || !linked.empty()) {
    const bool lying = !inside.empty();
    std::deque<size_t>& queue = lying ? inside : linked;
    const size_t node = queue.front();
    queue.pop_front();
    if (listed.count(nodes[node].key) != 0) continue;
    const std::string path = pathOf(node);
    if (path.size() >= PATH_MAX) return false;
    OwnedFd fd(openat(top, path.c_str(), kListFlags));
    // A folder that cannot be listed is left to where its files lie.
    if (fd.fd < 0 || fstat(fd.fd, &st) != 0 || !listed.insert({st.st_dev, st.st_ino}).second ||
        OnKernelFileSystem(fd.fd, st.st_dev, kernel))
      continue;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd.fd), closedir);
    if (!dir) continue;
    fd.fd = -1;  // the listing owns it
    while (const dirent* e = readdir(dir.get())) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      if (entries == kMostFolderEntries) return false;
      ++entries;
      struct stat entry {};
      if (fstatat(dirfd(dir.get()), e->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
      const bool link = S_ISLNK(entry.st_mode);
      if (link) {
        Add(entry, what);
        if (!FollowLink(dirfd(dir.get()), e->d_name, kernel, entry)) continue;
      }
      if (kernel.count(entry.st_dev) != 0) continue;  // a mount of one of the kernel's file systems
      if (!S_ISDIR(entry.st_mode)) {
        Add(entry, what);
        continue;
      }
      // A folder: queued once, or once more when found lying in the top after a link led to it.
      const std::pair<dev_t, ino_t> key{entry.st_dev, entry.st_ino};
      const bool inTop = lying && !link;
      if (listed.count(key) != 0 || above.count(key) != 0) continue;
      const auto [at, added] = queued.emplace(key, inTop);
      if (!added && (at->second || !inTop)) continue;
      at->second = inTop;
      nodes.push_back({node, e->d_name, key});
      (inTop ? inside : linked).push_back(nodes.size() - 1);
    }
  }
  return true;
}

// Each step opens "..", which the system takes as the folder above the one reached (across mounts, and the root's
// is the root itself), until the folder above or the root is reached. A folder that may not be searched ends the
// walk: what lies in it cannot be the folder above's for this user either. Every folder passed gets the answer.
bool InputFiles::InFolder(int fd) const {
  struct stat st {};
  if (!hasFolder_ || fstat(fd, &st) != 0) return false;
  std::vector<std::pair<dev_t, ino_t>> passed;
  OwnedFd up(-1);
  bool inside = false;
  for (int at = fd;;) {
    const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
    if (const auto it = walked_.find(key); it != walked_.end()) {
      inside = it->second;
      break;
    }
    passed.push_back(key);
    if (SameFile(st, folder_)) {
      inside = true;
      break;
    }
    const int next = openat(at, "..", kFolderFlags);
    struct stat above {};
    if (next < 0) break;
    up.Take(next);
    at = next;
    if (fstat(at, &above) != 0 || SameFile(above, st)) break;
    st = above;
  }
  for (const auto& key : passed) walked_[key] = inside;
  return inside;
}

bool InputFiles::LeadsIntoFolder(int folder, const std::string& name) const {
  OwnedFd dir(fcntl(folder, F_DUPFD_CLOEXEC, 3));
  if (dir.fd < 0) return false;
  std::string at = name, target, targetDir, base;
  for (int link = 0; link < kMostLinks; ++link) {
    if (!ReadLink(dir.fd, at.c_str(), target) || target.empty()) return false;
    SplitPath(target, targetDir, base);
    // A link that leads to a folder ("..", "x/") leads to no file.
    if (base.empty() || base == "." || base == "..") return false;
    // A target of a folder and a name: the folder is found from the one the link is in, or from the root.
    if (!targetDir.empty()) {
      const int next = openat(dir.fd, targetDir.c_str(), kFolderFlags);
      if (next < 0) return false;
      dir.Take(next);
    }
    at = base;
    struct stat st {};
    if (fstatat(dir.fd, at.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (InFolder(dir.fd)) return true;
    if (!S_ISLNK(st.st_mode)) return false;
  }
  return false;
}

std::string InputFiles::Find(const struct stat& st) const {
  const auto it = entries_.find({st.st_dev, st.st_ino});
  return it != entries_.end() ? *it->second : "";
}

std::string InputFiles::FindKnown(const NameState& at) const {
  if (!at.exists) return "";
  std::string what = Find(at.entry);
  if (what.empty() && at.targetExists) what = Find(at.target);
  return what;
}

std::string InputFiles::Find(const Folder& folder, const std::string& name, const NameState& at) const {
  if (!at.exists) return "";
  if (std::string what = FindKnown(at); !what.empty() || !hasFolder_) return what;
  // The entry lies in the folder that it is named in; a link leads on from there to a file.
  if (InFolder(folder.Fd())) return folderWhat_;
  if (S_ISLNK(at.entry.st_mode) && at.targetExists && S_ISREG(at.target.st_mode) &&
      LeadsIntoFolder(folder.Fd(), name))
    return folderWhat_;
  return "";
}

std::string InputFiles::FindOpen(int fd) const {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "";
  if (std::string what = Find(st); !what.empty() || !hasFolder_) return what;
  char proc[48];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  std::string path, dir, base;
  if (!ReadLink(AT_FDCWD, proc, path) || path.empty() || path[0] != '/') return "";
  SplitPath(path, dir, base);
  const OwnedFd folder(open(dir.c_str(), kFolderFlags));
  struct stat named {};
  if (folder.fd < 0 || base.empty() || fstatat(folder.fd, base.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(named, st))
    return "";
  return InFolder(folder.fd) ? folderWhat_ : "";
}
