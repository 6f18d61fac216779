#include "message_text.h"

#include <cstdio>
#include <cstring>

namespace {
bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }  // a UTF-8 continuation byte

// A UTF-8 character is at most four bytes long: a cut moves at most three bytes to fall between two, so that a run
// of stray continuation bytes is cut where it was asked to be.
constexpr size_t kMostContinuations = 3;
}  // namespace

std::string Excerpt(const std::string& s, size_t most) {
  if (s.size() <= most) return s;
  size_t cut = most;
  while (cut > 0 && most - cut < kMostContinuations && Continues(s[cut])) --cut;
  return s.substr(0, cut) + "...";
}

size_t Utf8Length(const std::string& s, size_t at) {
  const auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  const unsigned lead = byte(at);
  const auto follows = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return byte(i) >= lo && byte(i) <= hi; };
  if (at >= s.size()) return 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return follows(at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned lo = lead == 0xE0 ? 0xA0 : 0x80, hi = lead == 0xED ? 0x9F : 0xBF;
    return follows(at + 1, lo, hi) && follows(at + 2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned lo = lead == 0xF0 ? 0x90 : 0x80, hi = lead == 0xF4 ? 0x8F : 0xBF;
    return follows(at + 1, lo, hi) && follows(at + 2) && follows(at + 3) ? 4 : 0;
  }
  return 0;
}

namespace {
// How much an escape spells out: in a whole line only the control bytes a terminal would act on; in a value also
// the tab, carriage return and backslash by name, so that the escapes cannot be mistaken; in a quoted value the
// double quote as well.
enum class EscapeLevel { Line, Value, Quoted };

void AppendHex(std::string& out, unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02X", c);
  out += buf;
}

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
  if (c < 0x20 || c == 0x7F) AppendHex(out, c);
  else out += ch;
}

std::string Escape(const std::string& s, EscapeLevel level) {
  std::string out;
  out.reserve(s.size());
  for (size_t at = 0; at < s.size();) {
    const size_t n = Utf8Length(s, at);
    // A byte that is no UTF-8 is spelled out, and so is a C1 control character (U+0080 to U+009F, written C2 80 to
    // C2 9F), which some terminals act on as they do on the escape byte.
    const bool c1 = n == 2 && static_cast<unsigned char>(s[at]) == 0xC2 && static_cast<unsigned char>(s[at + 1]) < 0xA0;
    if (n == 0 || c1) {
      for (size_t k = 0; k < (c1 ? 2u : 1u); ++k) AppendHex(out, static_cast<unsigned char>(s[at + k]));
      at += c1 ? 2 : 1;
    } else if (n == 1) {
      AppendEscaped(out, s[at++], level);
    } else {
      out.append(s, at, n);
      at += n;
    }
  }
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
  while (head > 0 && most / 3 - head < kMostContinuations && Continues(path[head])) --head;
  const size_t tailFrom = path.size() - (most - most / 3);
  size_t tail = tailFrom;
  while (tail < path.size() && tail - tailFrom < kMostContinuations && Continues(path[tail])) ++tail;
  return EscapeControls(path.substr(0, head)) + "..." + EscapeControls(path.substr(tail));
}

std::string SafeLine(const std::string& line) { return Escape(line, EscapeLevel::Line); }

std::string Reason(int error) { return std::strerror(error); }

std::string SizeText(std::int64_t bytes) {
  if (bytes % (std::int64_t(1) << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes % (std::int64_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}
