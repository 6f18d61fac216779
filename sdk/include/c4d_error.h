// The host's error values and results: a routine that can fail answers a HostResult, which holds either its
// value or the error that stopped it. No exception ever carries an error across the host boundary.
#pragma once

#include <utility>

#include "c4d_string.h"
#include "c4d_types.h"

enum class HOSTERRORCODE : Int32 { NONE = 0, OUTOFMEMORY = 1 };

// One failure: its code and the host's own text for it.
class SDK_EXPORT HostError {
 public:
  HostError() = default;
  HostError(HOSTERRORCODE code, String text) : code_(code), text_(std::move(text)) {}
  HOSTERRORCODE GetCode() const { return code_; }
  // The error's own text, as the host writes it to its outputs.
  const String& GetText() const { return text_; }
  Bool IsSet() const { return code_ != HOSTERRORCODE::NONE; }

 private:
  HOSTERRORCODE code_ = HOSTERRORCODE::NONE;
  String text_;
};

// The host's out-of-memory error.
SDK_EXPORT HostError OutOfMemoryError();

// Either a value or the error that prevented it.
template <typename T>
class HostResult {
 public:
  HostResult(T value) : value_(std::move(value)) {}
  HostResult(HostError error) : error_(std::move(error)) {}
  Bool IsOk() const { return !error_.IsSet(); }
  Bool IsError() const { return error_.IsSet(); }
  const HostError& GetError() const { return error_; }
  // The value; empty (default-made) when the result holds an error.
  const T& GetValue() const { return value_; }
  T& GetValue() { return value_; }

 private:
  T value_{};
  HostError error_;
};
