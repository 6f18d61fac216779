// The files that `vantorel-host run` reads, known by device and inode, so that no destination of the run can be
// one of them.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "output_folder.h"

// The most entries of a folder that the run reads from (the module's resource folder), with those of the folders
// that links in it lead to, that are listed and known by device and inode: a link in it to a large tree costs a
// bounded listing.
constexpr size_t kMostFolderEntries = 4096;

// The files a run reads, by device and inode, so that no destination can be one of them: a destination is
// refused when its entry or what a link there leads to is an input, or the entry of one. The files of a folder
// that the run reads from (the module's resource folder) are known by a bounded listing and by where they lie.
class InputFiles {
 public:
  // Not copied: the files point at descriptions that the object keeps.
  InputFiles() = default;
  InputFiles(const InputFiles&) = delete;
  InputFiles& operator=(const InputFiles&) = delete;
  // Adds a file the run reads, described for messages ("the scene file", "the module file"...).
  void Add(const std::string& path, const std::string& what);
  // Adds a file by its device and inode (a file that the module has read).
  void Add(dev_t device, ino_t inode, const std::string& what);
  // Sets the folder whose files, at any depth, the run reads (a link to it is followed); nothing when the path is
  // no folder. It is listed breadth first, links followed, each folder once by device and inode, the folders that
  // lie in it before those that links lead to, and every entry is known by device and inode (and what a link
  // leads to), at most kMostFolderEntries of them; so other names of its files (hard links, links to its folders,
  // mounts of them) are found. Not listed: the kernel's own file systems (/proc, /sys, /dev), what a link of /proc
  // leads to (a process's open files: /dev/fd, /dev/stderr), and a folder that holds the folder itself ("/", ".."),
  // which would make every file one of its files. Beside that, a destination lies in it when the folder that holds
  // the destination, walked up by "..", comes to it: what the listing missed (a folder that may be searched but not
  // listed, the entries past the bound) hides nothing that lies in it.
  void AddFolder(const std::string& path, const std::string& what);
  // The line to say when the folder's listing stopped at its bound (without the program's name and the line's
  // end); empty when the folder was listed whole.
  const std::string& FolderNote() const { return folderNote_; }
  // What a name in a held folder is among the inputs: the name itself (a link, or any entry in the folder above),
  // what it leads to, or a link on the way there that lies in the folder above; empty when it is none of them or
  // nothing has the name.
  std::string Find(const Folder& folder, const std::string& name, const NameState& at) const;
  // The same by device and inode alone: the files added one by one, for a second look once files were added.
  std::string FindKnown(const NameState& at) const;
  // What the file open at a descriptor (a standard stream sent into a file) is among the inputs. Whether it lies in
  // the folder above is told by the name that /proc gives it while that name is still the file; without /proc, by
  // device and inode alone.
  std::string FindOpen(int fd) const;

 private:
  std::string Find(const struct stat& st) const;
  void Add(const struct stat& st, const std::string* what);
  // Lists the folder open at top as AddFolder says; false when it stopped at the bound.
  bool List(int top, const std::string* what);
  // Whether the folder open at fd is the folder above or lies below it.
  bool InFolder(int fd) const;
  // Whether the link at the name in the folder, or a link that it leads to, or the file at the end, lies in the
  // folder above; the links are followed here, at most as many as the system follows.
  bool LeadsIntoFolder(int folder, const std::string& name) const;

  // What each file is, by device and inode; the first description given stays. The descriptions are kept once
  // each, as a listed folder gives thousands of files one description.
  std::map<std::pair<dev_t, ino_t>, const std::string*> entries_;
  std::deque<std::string> whats_;
  std::string folderNote_;
  bool hasFolder_ = false;
  struct stat folder_ {};
  std::string folderWhat_;
  // Folders walked already, by device and inode: whether each lies in the folder above.
  mutable std::map<std::pair<dev_t, ino_t>, bool> walked_;
};
