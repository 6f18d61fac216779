// A test-only replacement of the global allocation functions that can be told to fail after k successful
// allocations, together with the host's own allocator (NewMemClear), and a sweep over k.
//
// Two models of running out: every allocation from the k-th on fails (memory is gone for good), or only the k-th
// fails and the later ones succeed again (a limit reached for a moment, as the host's memory limit makes it).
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
// Arms a single failure: the next k allocations succeed, the one after them fails, and every later one succeeds.
void FailOnlyAfter(std::int64_t k);
void Disarm();
// Whether an allocation failed since the last FailAfter.
bool FailureInjected();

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

// The two models of running out: every allocation from the k-th on fails, or only the k-th.
enum class Model { FromKOn, OnlyK };

struct SweepResult {
  std::int64_t runs = 0;
  bool completed = false;
};
// Runs body with k = 0, 1, 2, ... successes before the allocations of the model fail, until a run meets no
// failure. For each k, no exception may leave body, and check (run after the failure is disarmed) must hold. setup
// and teardown run unarmed around each attempt, so that each starts from the same scene. Answers the number of runs.
SweepResult Sweep(const std::string& what, const std::function<void()>& setup, const std::function<void()>& body,
                  const std::function<void(std::int64_t k)>& check, const std::function<void()>& teardown,
                  std::int64_t maxRuns = 20000, Model model = Model::FromKOn);
// The same sweep in both models, first every allocation from k on failing, then only the k-th; answers the result
// of the second (or of the first, when that one stopped).
SweepResult SweepBothModels(const std::string& what, const std::function<void()>& setup,
                            const std::function<void()>& body, const std::function<void(std::int64_t k)>& check,
                            const std::function<void()>& teardown);
// SweepBothModels for an operation whose teardown gives back everything that setup and body took: after each
// attempt the heap holds as many bytes as before it, so that a failure on the way that loses memory (the library's
// own allocations included) shows. One unarmed attempt first fills the caches that stay for the program's life.
SweepResult SweepGivingMemoryBack(const std::string& what, const std::function<void()>& setup,
                                  const std::function<void()>& body, const std::function<void(std::int64_t k)>& check,
                                  const std::function<void()>& teardown);

}  // namespace alloctest
