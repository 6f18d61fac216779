// Readers of the values that the command line gives: whole numbers and byte counts, strictly, so that a number
// that does not fit is refused instead of wrapping.
#pragma once

#include <string>

#include "c4d_types.h"

// A whole decimal number with an optional leading '-', nothing around it, from minimum to maximum.
bool ParseWholeNumber(const std::string& text, Int64 minimum, Int64 maximum, Int64& value);
// The same for 32-bit values.
bool ParseInt32Value(const std::string& text, Int32 minimum, Int32 maximum, Int32& value);

// "A:B" or "A" with whole 32-bit frame numbers.
bool ParseFrames(const std::string& text, Int32& first, Int32& last);

// A byte count above 0: digits, optionally followed by K, M or G (powers of 1024; lower case too).
bool ParseByteSize(const std::string& text, Int64& bytes);
// A byte count in the largest unit that holds it exactly: 3221225472 -> "3G", 1536 -> "1536".
std::string FormatByteSize(Int64 bytes);
