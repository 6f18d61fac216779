// The command line of vantorel-host: its commands and options, their help, and the readers of their values.
#pragma once

#include <ostream>
#include <string>

#include "c4d_types.h"
#include "describe_command.h"
#include "run_command.h"
#include "start_command.h"

struct CommandLine {
  enum class Command { None, Start, Describe, Run } command = Command::None;
  StartOptions start;
  DescribeOptions describe;
  RunOptions run;  // memoryLimit stays 0 when the option is not given: the run works out its default
};

// Reads argv into line. Answers -1 when the command is to run; else the exit status, having written the help
// (status 0, to out) or one line "vantorel-host: WHAT" for a fault of the command line (status 2, to err).
int ParseCommandLine(int argc, const char* const* argv, CommandLine& line, std::ostream& out, std::ostream& err);

// Readers of option values: strict, so that a number that does not fit is refused instead of wrapping.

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
