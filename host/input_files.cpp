#include "input_files.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "file_kind.h"

namespace {
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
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
}  // namespace

void InputFiles::Add(const std::string& path, const std::string& what) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) entries_.emplace(std::pair{st.st_dev, st.st_ino}, what);
  if (lstat(path.c_str(), &st) == 0) entries_.emplace(std::pair{st.st_dev, st.st_ino}, what);
}

void InputFiles::Add(dev_t device, ino_t inode, const std::string& what) {
  entries_.emplace(std::pair{device, inode}, what);
}

void InputFiles::AddFolder(const std::string& path, const std::string& what) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  hasFolder_ = true;
  folder_ = st;
  folderWhat_ = what;
  walked_.clear();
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
  return it != entries_.end() ? it->second : "";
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
