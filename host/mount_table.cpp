/*
 * Reads a mount table line by line, splits each line at spaces, and finds the lone "-" that ends
 * the optional fields. It then fills one MountEntry per line from the fields before and after that
 * dash, with the paths unescaped.
 */
#include "mount_table.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
// A path of the table with its escapes undone.
std::string Unescape(const std::string& s) {
  auto octal = [&](size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '7'; };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a backslash followed by three octal digits is undone, e.g. \040 gives 0*64+4*8+0 = 32,
    // a space; any other backslash is kept as it is.
    if (s[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The words of a line, split at the separator.
std::vector<std::string> Words(const std::string& line, char separator) {
  std::vector<std::string> words;
  std::string word;
  std::istringstream in(line);
  while (std::getline(in, word, separator)) words.push_back(word);
  return words;
}
}  // namespace

std::vector<MountEntry> ReadMountTable(const std::string& path) {
  std::vector<MountEntry> mounts;
  std::ifstream table(path);
  for (std::string line; std::getline(table, line);) {
    const std::vector<std::string> fields = Words(line, ' ');
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    // A line is kept only with at least five fields (ID to MOUNTPOINT) before the dash and three
    // after it (TYPE, SOURCE, SUPEROPTIONS).
    if (dash - fields.begin() < 5 || fields.end() - dash < 4) continue;
    MountEntry mount;
    unsigned major = 0, minor = 0;
    // A MAJOR:MINOR that does not parse leaves device at 0 and keeps the line.
    if (std::sscanf(fields[2].c_str(), "%u:%u", &major, &minor) == 2) mount.device = makedev(major, minor);
    mount.root = Unescape(fields[3]);
    mount.point = Unescape(fields[4]);
    mount.type = dash[1];
    mount.superOptions = Words(dash[3], ',');
    mounts.push_back(std::move(mount));
  }
  return mounts;
}
