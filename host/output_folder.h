// The folders that `vantorel-host run` writes into, held open from their finding to the end of the run. Every file
// is created, renamed and removed relative to its held folder, never found by name again, so a folder moved or
// replaced by a link while the run goes on does not send files (or their removal) elsewhere.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

// One held folder: a descriptor that only names it (O_PATH, so a folder that may be written but not listed can be
// held too) and its path as the user gave it, for messages.
class Folder {
 public:
  Folder() = default;
  ~Folder() { Close(); }
  Folder(Folder&& other) noexcept { *this = std::move(other); }
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Opens the folder at path as the user names it, links included ("" is the current folder); false with errno
  // set when it cannot be opened.
  bool Open(const std::string& path);
  // Another descriptor of the same folder.
  bool Share(const Folder& other);
  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }
  // The path of a file in the folder, for messages.
  std::string PathOf(const std::string& name) const;
  // Whether the two are one folder (by device and inode: a bind mount or a link to it is the same folder).
  bool Same(const Folder& other) const;
  // The longest file name that the folder's file system takes.
  size_t NameMax() const;

 private:
  friend class DestinationFolder;
  void Close();
  // Takes fd, a folder opened by the caller, as this folder.
  void Adopt(int fd, const std::string& path);
  int fd_ = -1;
  std::string path_;
};

// A destination folder as a path names it: the --out folder, or the folder of the JSON file. The part of its path
// that exists is the user's and is walked as the system walks it, part by part from where the path starts (links
// followed, ".." the folder above what was reached); at the first part that is missing the rest is a tail of
// folders still to be made, in which "." stays and ".." takes back the folder before it. So however the path is
// spelt, the folder is known by the folder that exists (device and inode) and the names still to be made below it.
// Folders made are opened without following a link, and never taken away again, empty or not: another run may be
// using them.
class DestinationFolder {
 public:
  // Opens what exists of the path; false, saying why (errno set), when a part of it is no folder or a link that
  // leads nowhere, or cannot be opened (the message names the part when it is not the folder itself).
  bool Find(const std::string& path, std::string& error);
  // Whether the whole folder exists (then Held is the folder itself, else the nearest folder above it).
  bool Exists() const { return missing_.empty(); }
  const Folder& Held() const { return held_; }
  // The folders still to be made below Held, from the top.
  const std::vector<std::string>& Missing() const { return missing_; }
  // Whether both name one folder: the same existing folder with the same folders to be made below it.
  bool Same(const DestinationFolder& other) const { return held_.Same(other.held_) && missing_ == other.missing_; }
  // Whether this folder is still to be made below other, which is still to be made itself: making this makes
  // other on the way (the same existing folder, and other's folders to be made the first of this one's).
  bool Below(const DestinationFolder& other) const;
  // Makes the missing folders and opens each; false with the reason (and errno) when one cannot be made.
  bool Make(std::string& error);

 private:
  Folder held_;
  std::string path_;                  // as given, for messages
  std::vector<std::string> missing_;  // the parts still to make, from the top
};

// Answers how a name in a held folder stands: false with errno when it cannot even be looked at (its name is too
// long, the folder may not be searched). entry is the name itself (a link not followed), target what a link there
// leads to (the entry when it is no link); exists is false when nothing has the name. mountPoint: something is
// mounted on the name, so that no rename can put a file there.
struct NameState {
  bool exists = false, targetExists = false, mountPoint = false;
  struct stat entry {}, target {};
};
bool LookAt(const Folder& folder, const std::string& name, NameState& state);

// The folder part of a path, its last slash kept ("" for a bare name), and its last part.
void SplitPath(const std::string& path, std::string& dir, std::string& base);
