// The files that `vantorel-host run` reads, known by device and inode, so that no destination of the run can be
// one of them.
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>
#include <utility>

#include "output_folder.h"

// The files a run reads, by device and inode, so that no destination can be one of them: a destination is
// refused when its entry or what a link there leads to is an input, or the entry of one. The files of a folder
// that the run reads from (the module's resource folder) are known by where they lie, not by a list.
class InputFiles {
 public:
  // Adds a file the run reads, described for messages ("the scene file", "the module file"...).
  void Add(const std::string& path, const std::string& what);
  // Adds a file by its device and inode (a file that the module has read).
  void Add(dev_t device, ino_t inode, const std::string& what);
  // Sets the folder whose files, at any depth, the run reads (a link to it is followed); nothing when the path is
  // no folder. The folder is never listed: a destination lies in it when the folder that holds the destination,
  // walked up by "..", comes to it. So the folder's permissions, its depth and where links in it lead cost nothing,
  // and what finding a destination costs is the depth of the destination's own folder.
  void AddFolder(const std::string& path, const std::string& what);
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
  // Whether the folder open at fd is the folder above or lies below it.
  bool InFolder(int fd) const;
  // Whether the link at the name in the folder, or a link that it leads to, or the file at the end, lies in the
  // folder above; the links are followed here, at most as many as the system follows.
  bool LeadsIntoFolder(int folder, const std::string& name) const;

  // What each file is, by device and inode; the first description given stays.
  std::map<std::pair<dev_t, ino_t>, std::string> entries_;
  bool hasFolder_ = false;
  struct stat folder_ {};
  std::string folderWhat_;
  // Folders walked already, by device and inode: whether each lies in the folder above.
  mutable std::map<std::pair<dev_t, ino_t>, bool> walked_;
};
