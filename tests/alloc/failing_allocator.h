// A test-only replacement of the global allocation functions that can be told to fail after k successful
// allocations, together with the host's own allocator (NewMemClear), and a sweep over k.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <string>

namespace alloctest {

// Arms the failure: the next k allocations succeed, every later one fails (operator new throws std::bad_alloc,
// its nothrow forms answer null, NewMemClear answers null); both share the count. Disarm() lets everything
// succeed again.
void FailAfter(std::int64_t k);
void Disarm();
// Whether an allocation failed since the last FailAfter.
bool FailureInjected();

// Runs body with k = 0, 1, 2, ... successes before every allocation fails, until a run meets no failure. For
// each k, no exception may leave body, and check (run after the failure is disarmed) must hold. setup and
// teardown run unarmed around each attempt, so that each starts from the same scene. Answers the number of runs.
// Answers what body answers, or failure when running out of memory threw out of it: for a call whose way of
// failing (a throw or its failure value) is the allocator's business, not the test's.
template <typename R, typename F>
R OrWhenOutOfMemory(R failure, F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return failure;
  }
}

struct SweepResult {
  std::int64_t runs = 0;
  bool completed = false;
};
SweepResult Sweep(const std::string& what, const std::function<void()>& setup, const std::function<void()>& body,
                  const std::function<void(std::int64_t k)>& check, const std::function<void()>& teardown,
                  std::int64_t maxRuns = 20000);

}  // namespace alloctest
