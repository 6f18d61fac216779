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
// How much an escape spells out: in a whole line only the control bytes a terminal would act on; in a value also
// the tab, carriage return and backslash by name, so that the escapes cannot be mistaken; in a quoted value the
// double quote as well.
enum class EscapeLevel { Line, Value, Quoted };

void AppendEscaped(std::string& out, char ch, EscapeLevel level) {
  const unsigned char c = static_cast<unsigned char>(ch);
  if (c == '\n') {
    out += "\\n";
    return;
  }
  if (level != EscapeLevel::Line) {
    switch (c) {
      case '\r': out += "\\r"; return;
      case '\t': out += "\\t"; return;
      case '\\': out += "\\\\"; return;
      case '"':
        out += level == EscapeLevel::Quoted ? "\\\"" : "\"";
        return;
      default: break;
    }
  }
  if (c < 0x20 || c == 0x7F) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
  } else {
    out += ch;
  }
}

std::string Escape(const std::string& s, EscapeLevel level) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) AppendEscaped(out, ch, level);
  return out;
}
}  // namespace

std::string EscapeControls(const std::string& s) { return Escape(s, EscapeLevel::Value); }

std::string QuoteForMessage(const std::string& s, size_t most) {
  return "\"" + Escape(Excerpt(s, most), EscapeLevel::Quoted) + "\"";
}

std::string PathForMessage(const std::string& path, size_t most) {
  if (path.size() <= most) return EscapeControls(path);
  // A third of the room for the start, the rest for the end, each cut between UTF-8 characters.
  size_t head = most / 3;
  while (head > 0 && Continues(path[head])) --head;
  size_t tail = path.size() - (most - most / 3);
  while (tail < path.size() && Continues(path[tail])) ++tail;
  return EscapeControls(path.substr(0, head)) + "..." + EscapeControls(path.substr(tail));
}

std::string SafeLine(const std::string& line) { return Escape(line, EscapeLevel::Line); }
