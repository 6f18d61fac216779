#include "message_text.h"

#include <cstdio>

std::string Excerpt(const std::string& s, size_t most) {
  if (s.size() <= most) return s;
  size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // a UTF-8 continuation byte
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
