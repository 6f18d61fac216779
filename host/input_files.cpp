#include "input_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <vector>

void InputFiles::Add(const std::string& path, const std::string& what) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) entries_.emplace(std::pair{st.st_dev, st.st_ino}, what);
  if (lstat(path.c_str(), &st) == 0) entries_.emplace(std::pair{st.st_dev, st.st_ino}, what);
}

void InputFiles::AddFolder(const std::string& path, const std::string& what) {
  std::set<std::pair<dev_t, ino_t>> folders;
  AddTree(path, what, folders, 0);
}

// The walk reads each folder whole and closes it before it goes down, so that a deep tree holds few descriptors;
// a folder reached again through a link, and what lies deeper than any resource folder goes, are passed over. It
// is the system's own calls and the program's allocations only: memory running out is the run's to report.
void InputFiles::AddTree(const std::string& path, const std::string& what, std::set<std::pair<dev_t, ino_t>>& folders,
                         int depth) {
  constexpr int kDeepest = 32;
  struct stat st {};
  if (depth > kDeepest || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (!folders.emplace(st.st_dev, st.st_ino).second) return;
  std::vector<std::string> names;
  {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
    if (!dir) return;
    while (const dirent* entry = readdir(dir.get()))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  }
  for (const std::string& name : names) {
    const std::string entry = path + "/" + name;
    if (stat(entry.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) AddTree(entry, what, folders, depth + 1);
    else Add(entry, what);
  }
}

std::string InputFiles::Find(const struct stat& st) const {
  const auto it = entries_.find({st.st_dev, st.st_ino});
  return it != entries_.end() ? it->second : "";
}

std::string InputFiles::Find(const NameState& at) const {
  if (!at.exists) return "";
  std::string what = Find(at.entry);
  if (what.empty() && at.targetExists) what = Find(at.target);
  return what;
}

std::string InputFiles::FindOpen(int fd) const {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? Find(st) : "";
}
