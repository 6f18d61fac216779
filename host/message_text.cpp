#include "message_text.h"

#include <cstdio>

namespace {
bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }  // a UTF-8 continuation byte
}  // namespace

std::string Excerpt(const std::string& s, size_t most) {
  if (s.size() <= most) return s;
  size_t cut = most;
  while (cut > 0 && Continues(s[cut])) --cut;
  return s.substr(0, cut) + "...";
}

namespace {
std::string Escape(const std::string& s, bool quotes) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\\': out += "\\\\"; continue;
      case '"':
        out += quotes ? "\\\"" : "\"";
        continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}
}  // namespace

std::string EscapeControls(const std::string& s) { return Escape(s, false); }

std::string QuoteForMessage(const std::string& s, size_t most) { return "\"" + Escape(Excerpt(s, most), true) + "\""; }

std::string PathForMessage(const std::string& path, size_t most) {
  if (path.size() <= most) return EscapeControls(path);
  // A third of the room for the start, the rest for the end, each cut between UTF-8 characters.
  size_t head = most / 3;
  while (head > 0 && Continues(path[head])) --head;
  size_t tail = path.size() - (most - most / 3);
  while (tail < path.size() && Continues(path[tail])) ++tail;
  return EscapeControls(path.substr(0, head)) + "..." + EscapeControls(path.substr(tail));
}

std::string SafeLine(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  for (char ch : line) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}
