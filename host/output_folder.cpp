#include "output_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "file_kind.h"
#include "message_text.h"

namespace {
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Whether something is mounted on the name in the folder (a file or folder bind-mounted there, a file system):
// the system marks the root of a mount; where it cannot say, a mount other than the folder's tells.
bool IsMountPoint(int folder, const std::string& name) {
  struct statx at {}, in {};
  constexpr unsigned kFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
  if (statx(folder, name.c_str(), kFlags, STATX_BASIC_STATS | STATX_MNT_ID, &at) != 0) return false;
  if (at.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (at.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  if (statx(folder, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_MNT_ID, &in) != 0) return false;
  if ((at.stx_mask & in.stx_mask & STATX_MNT_ID) != 0) return at.stx_mnt_id != in.stx_mnt_id;
  return at.stx_dev_major != in.stx_dev_major || at.stx_dev_minor != in.stx_dev_minor;
}
}  // namespace

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

void Folder::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void Folder::Adopt(int fd, const std::string& path) {
  Close();
  fd_ = fd;
  path_ = path;
}

bool Folder::Open(const std::string& path) {
  Close();
  path_ = path;
  fd_ = open(path.empty() ? "." : path.c_str(), kFolderFlags);
  return fd_ >= 0;
}

bool Folder::Share(const Folder& other) {
  Close();
  path_ = other.path_;
  fd_ = fcntl(other.fd_, F_DUPFD_CLOEXEC, 3);
  return fd_ >= 0;
}

std::string Folder::PathOf(const std::string& name) const {
  if (path_.empty()) return name;
  return path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

bool Folder::Same(const Folder& other) const {
  struct stat a {}, b {};
  return fd_ >= 0 && other.fd_ >= 0 && fstat(fd_, &a) == 0 && fstat(other.fd_, &b) == 0 && SameFile(a, b);
}

size_t Folder::NameMax() const {
  const long max = fd_ >= 0 ? fpathconf(fd_, _PC_NAME_MAX) : -1;
  return max > 0 ? static_cast<size_t>(max) : NAME_MAX;
}

bool DestinationFolder::Find(const std::string& path, std::string& error) {
  missing_.clear();
  path_ = path;
  const bool absolute = !path.empty() && path[0] == '/';
  if (!held_.Open(absolute ? "/" : "")) {
    const int why = errno;
    error = "cannot open the directory: " + Reason(why);
    errno = why;
    return false;
  }
  std::vector<std::string> parts;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!missing_.empty()) {
      // Below a folder still to be made: its "." is itself, its ".." the folder it is made in.
      if (parts[i] == "..") {
        missing_.pop_back();
      } else if (parts[i] != ".") {
        // A name that the file system would not take is found now, before any folder above it is made.
        if (parts[i].size() > held_.NameMax()) {
          const bool last = i + 1 == parts.size();
          error = (last ? "" : "the directory name " + QuoteForMessage(parts[i]) + ": ") + Reason(ENAMETOOLONG);
          errno = ENAMETOOLONG;
          return false;
        }
        missing_.push_back(parts[i]);
      }
      continue;
    }
    const std::string shown = held_.PathOf(parts[i]);
    const int fd = openat(held_.fd_, parts[i].c_str(), kFolderFlags);
    if (fd < 0) {
      const int why = errno;
      struct stat st {};
      const bool dangling = why == ENOENT && fstatat(held_.fd_, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
      if (why == ENOENT && !dangling) {
        missing_.push_back(parts[i]);
        continue;
      }
      // The folder itself is named as it is; a part above it as the folder that could not be made through it.
      const bool last = i + 1 == parts.size();
      const std::string at = last ? "" : "cannot create the directory: " + PathForMessage(shown) + " ";
      if (dangling) error = at + "is a link that leads nowhere";
      else if (why == ENOTDIR) error = last ? "exists and is not a directory" : at + "is not a directory";
      else error = "cannot open the directory " + PathForMessage(shown) + ": " + Reason(why);
      errno = why;
      return false;
    }
    held_.Adopt(fd, shown);
  }
  if (missing_.empty()) held_.path_ = path;
  return true;
}

bool DestinationFolder::Below(const DestinationFolder& other) const {
  return !other.missing_.empty() && missing_.size() > other.missing_.size() && held_.Same(other.held_) &&
         std::equal(other.missing_.begin(), other.missing_.end(), missing_.begin());
}

bool DestinationFolder::Make(std::string& error) {
  while (!missing_.empty()) {
    const std::string& part = missing_.front();
    const std::string shown = held_.PathOf(part);
    // A folder made meanwhile by another run is used as well; one made by us is opened without following a link,
    // so a link swapped in at its name is not taken for it.
    if (mkdirat(held_.fd_, part.c_str(), 0777) != 0 && errno != EEXIST) {
      const int why = errno;
      error = "cannot create the directory " + PathForMessage(shown) + ": " + Reason(why);
      errno = why;
      return false;
    }
    const int fd = openat(held_.fd_, part.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0) {
      const int why = errno;
      error = "cannot open the directory " + PathForMessage(shown) + ": " + Reason(why);
      errno = why;
      return false;
    }
    held_.Adopt(fd, shown);
    missing_.erase(missing_.begin());
  }
  held_.path_ = path_;
  return true;
}

bool LookAt(const Folder& folder, const std::string& name, NameState& state) {
  state = NameState{};
  if (name.size() > folder.NameMax()) {
    errno = ENAMETOOLONG;
    return false;
  }
  if (fstatat(folder.Fd(), name.c_str(), &state.entry, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  state.exists = true;
  state.mountPoint = IsMountPoint(folder.Fd(), name);
  state.target = state.entry;
  state.targetExists = !S_ISLNK(state.entry.st_mode) || fstatat(folder.Fd(), name.c_str(), &state.target, 0) == 0;
  return true;
}

void SplitPath(const std::string& path, std::string& dir, std::string& base) {
  const size_t slash = path.find_last_of('/');
  dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  base = slash == std::string::npos ? path : path.substr(slash + 1);
}
