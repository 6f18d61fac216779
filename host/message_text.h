// Text from outside the program (scene names, keys, values, paths) as it may appear in a message: cut to a few
// dozen bytes and with every control byte spelled out, so that a scene cannot flood or steer the terminal.
#pragma once

#include <cstddef>
#include <string>

// Messages quote at most this many bytes of a value, a name, a key or a path.
constexpr size_t kMessageExcerpt = 60;

// The first `most` bytes of s, cut before a UTF-8 character and not inside it, with "..." when s goes on.
std::string Excerpt(const std::string& s, size_t most = kMessageExcerpt);

// s with its control bytes (below 0x20, and 0x7F) and backslashes written as escapes: \n, \r, \t, \\ and \xNN.
// Other bytes, UTF-8 included, stay as they are.
std::string EscapeControls(const std::string& s);

// s cut to `most` bytes, then escaped, in double quotes (a double quote inside is escaped too).
std::string QuoteForMessage(const std::string& s, size_t most = kMessageExcerpt);
