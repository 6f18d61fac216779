// Text from outside the program (scene names, keys, values, paths) as it may appear in a message: cut to a few
// dozen bytes and with every control byte spelled out, so that a scene cannot flood or steer the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Messages quote at most this many bytes of a value, a name or a key.
constexpr size_t kMessageExcerpt = 60;
// A path is shown longer, since its start and its end both matter, but still bounded.
constexpr size_t kMessagePathExcerpt = 4 * kMessageExcerpt;

// The first `most` bytes of s, cut before a UTF-8 character and not inside it, with "..." when s goes on.
std::string Excerpt(const std::string& s, size_t most = kMessageExcerpt);

// s with its control bytes (below 0x20, 0x7F, and the control characters U+0080 to U+009F), every byte that is
// not part of well-formed UTF-8, and backslashes written as escapes: \n, \r, \t, \\ and \xNN (one per byte).
// Other text, UTF-8 included, stays as it is; what comes out is always well-formed UTF-8.
std::string EscapeControls(const std::string& s);

// s cut to `most` bytes, then escaped, in double quotes (a double quote inside is escaped too).
std::string QuoteForMessage(const std::string& s, size_t most = kMessageExcerpt);

// A path as a message names it, unquoted: escaped, and when longer than `most` bytes its start, "..." and its end
// (where the file's own name stands), so that the reader still sees which file is meant.
std::string PathForMessage(const std::string& path, size_t most = kMessagePathExcerpt);

// A whole message line made safe for a terminal: every control byte or byte that is no UTF-8 that is still in it
// (from text that did not pass through the routines above) spelled out as \xNN, with line breaks as \n. Printable
// text is untouched.
std::string SafeLine(const std::string& line);

// The length of the well-formed UTF-8 character at s[at], or 0 when the bytes there are none.
size_t Utf8Length(const std::string& s, size_t at);

// The system's reason for an errno value, as text.
std::string Reason(int error);

// A size of memory as a message gives it: "N GiB" or "N MiB" when whole, else "N bytes".
std::string SizeText(std::int64_t bytes);
