// Text and file names of the stand-in host.
#pragma once

#include <string>
#include "c4d_types.h"

// The host's reference-counted string; here a thin wrapper around std::string.
class String {
 public:
  String() = default;
  String(const char* s) : s_(s ? s : "") {}
  String(std::string s) : s_(std::move(s)) {}
  const std::string& GetStd() const { return s_; }
  const char* c_str() const { return s_.c_str(); }
  Int32 GetLength() const { return static_cast<Int32>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  String operator+(const String& o) const { return String(s_ + o.s_); }
  String& operator+=(const String& o) { s_ += o.s_; return *this; }
  bool operator==(const String& o) const { return s_ == o.s_; }
  bool operator!=(const String& o) const { return s_ != o.s_; }
  static String IntToString(Int64 v) { return String(std::to_string(v)); }

 private:
  std::string s_;
};

// A file name; joining with + appends a path component.
class Filename {
 public:
  Filename() = default;
  Filename(const String& s) : path_(s.GetStd()) {}
  Filename(const char* s) : path_(s ? s : "") {}
  Filename operator+(const Filename& component) const;
  String GetString() const { return String(path_); }
  const std::string& GetStd() const { return path_; }
  bool IsPopulated() const { return !path_.empty(); }
  Filename GetDirectory() const;
  bool operator==(const Filename& o) const { return path_ == o.path_; }

 private:
  std::string path_;
};

// The host's number-to-text conversion. Digits before the point: a count below 1 means "as needed", a larger one
// pads on the left with the fill character up to that many. Digits after the point: at most |nnk| of them, the
// value rounded there and trailing zeros (and a bare point) dropped; a negative count asks for the same as its
// size, so -3 and 3 both give "1" for 1.0 and "0.667" for 2/3. With the exponent switch, |nnk| digits of mantissa.
SDK_EXPORT String FloatToString(Float v, Int32 vvk = -1, Int32 nnk = -15, Bool e = false, char xchar = '0');
