/*
 * Strict readers for command-line numbers and byte sizes, plus a formatter that turns a byte count
 * back into text. ParseWholeNumber does all the digit work; the other readers narrow its range or
 * split and strip the text around it, so a value out of range fails instead of wrapping.
 */
#include "cli_values.h"

#include <limits>

bool ParseWholeNumber(const std::string& text, Int64 minimum, Int64 maximum, Int64& value) {
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) at = 1;
  if (at == text.size()) return false;
  // Accumulated as a negative number, whose range reaches one further than the positive one.
  Int64 v = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    // Refuses a digit that would take v * 10 - digit below the Int64 minimum, before the
    // multiplication can overflow.
    if (v < (std::numeric_limits<Int64>::min() + digit) / 10) return false;
    v = v * 10 - digit;
  }
  if (!negative) {
    // Unsigned text "9223372036854775808" reaches the minimum here and has no positive
    // counterpart.
    if (v == std::numeric_limits<Int64>::min()) return false;
    v = -v;
  }
  if (v < minimum || v > maximum) return false;
  value = v;
  return true;
}

bool ParseInt32Value(const std::string& text, Int32 minimum, Int32 maximum, Int32& value) {
  Int64 v = 0;
  if (!ParseWholeNumber(text, minimum, maximum, v)) return false;
  // This cast cannot wrap, because the range check used Int32 bounds.
  value = static_cast<Int32>(v);
  return true;
}

bool ParseFrames(const std::string& text, Int32& first, Int32& last) {
  constexpr Int32 lo = std::numeric_limits<Int32>::min(), hi = std::numeric_limits<Int32>::max();
  // Only the first colon splits, so "1:2:3" fails on "2:3".
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    if (!ParseInt32Value(text, lo, hi, first)) return false;
    last = first;
    return true;
  }
  Int32 a = 0, b = 0;
  if (!ParseInt32Value(text.substr(0, colon), lo, hi, a) || !ParseInt32Value(text.substr(colon + 1), lo, hi, b))
    return false;
  first = a;
  last = b;
  return true;
}

bool ParseByteSize(const std::string& text, Int64& bytes) {
  if (text.empty()) return false;
  int shift = 0;
  std::string digits = text;
  switch (text.back()) {
    case 'K': case 'k': shift = 10; break;
    case 'M': case 'm': shift = 20; break;
    case 'G': case 'g': shift = 30; break;
    default: break;
  }
  if (shift != 0) digits.pop_back();
  if (digits.empty() || digits[0] == '-') return false;
  Int64 n = 0;
  // The maximum is shifted so that n << shift cannot overflow: with G, n may go up to 2^33 - 1.
  if (!ParseWholeNumber(digits, 1, std::numeric_limits<Int64>::max() >> shift, n)) return false;
  bytes = n << shift;
  return true;
}

std::string FormatByteSize(Int64 bytes) {
  static const char* const kSuffix[] = {"", "K", "M", "G"};
  int unit = 0;
  // The bytes > 0 test keeps 0 from looping forever. Units stop at G, so 2^40 gives "1024G".
  while (unit < 3 && bytes > 0 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + kSuffix[unit];
}
