// The files that `vantorel-host run` reads, known by device and inode, so that no destination of the run can be
// one of them.
#pragma once

#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "output_folder.h"

// The files a run reads, by device and inode, so that no destination can be one of them: a destination is
// refused when its entry or what a link there leads to is an input, or the entry of one.
class InputFiles {
 public:
  // Adds a file the run reads, described for messages ("the scene file", "the module file"...).
  void Add(const std::string& path, const std::string& what);
  // Adds every file in a folder the run reads from and in the folders below it, links followed (each folder
  // once); nothing when the path is no folder.
  void AddFolder(const std::string& path, const std::string& what);
  // What a name in a folder is among the inputs: the name itself (a link) or what it leads to; empty when it is
  // none of them or nothing has the name.
  std::string Find(const NameState& at) const;
  // The same for an open file descriptor (standard output sent into a file).
  std::string FindOpen(int fd) const;

 private:
  std::string Find(const struct stat& st) const;
  void AddTree(const std::string& path, const std::string& what, std::set<std::pair<dev_t, ino_t>>& folders,
               int depth);
  // What each file is, by device and inode; the first description given stays.
  std::map<std::pair<dev_t, ino_t>, std::string> entries_;
};
