// The failing allocator of the sweeps: replaces the global allocation functions of this test program only.
#include "failing_allocator.h"

#include <execinfo.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "c4d_general.h"

namespace alloctest {
bool Grant();
namespace {
// Allocations left before failures begin; -1: unarmed.
std::int64_t g_left = -1;
// Whether only one allocation fails: the failure then disarms the count.
bool g_once = false;
bool g_injected = false;
// Where the last injected failure of a run happened, for the report of an escaped exception.
void* g_where[48];
int g_depth = 0;

}  // namespace

// One allocation's turn: false when it has to fail.
bool Grant() {
  if (g_left < 0) return true;
  if (g_left == 0) {
    g_depth = backtrace(g_where, 48);
    g_injected = true;
    if (g_once) g_left = -1;
    return false;
  }
  --g_left;
  return true;
}

namespace {

void* Allocate(std::size_t size) {
  if (!Grant()) return nullptr;
  return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  if (!Grant()) return nullptr;
  const std::size_t a = static_cast<std::size_t>(align);
  const std::size_t rounded = ((size ? size : 1) + a - 1) / a * a;
  return std::aligned_alloc(a, rounded);
}
}  // namespace

void FailAfter(std::int64_t k) {
  g_injected = false;
  g_depth = 0;
  g_once = false;
  g_left = k;
}

void FailOnlyAfter(std::int64_t k) {
  FailAfter(k);
  g_once = true;
}

void Disarm() {
  g_left = -1;
  g_once = false;
}

bool FailureInjected() { return g_injected; }

SweepResult Sweep(const std::string& what, const std::function<void()>& setup, const std::function<void()>& body,
                  const std::function<void(std::int64_t k)>& check, const std::function<void()>& teardown,
                  std::int64_t maxRuns, Model model) {
  SweepResult result;
  const std::string named = what + (model == Model::OnlyK ? " (only the k-th allocation failing)" : "");
  for (std::int64_t k = 0; k < maxRuns; ++k) {
    setup();
    bool escaped = false;
    std::string message;
    if (model == Model::OnlyK) FailOnlyAfter(k);
    else FailAfter(k);
    try {
      body();
    } catch (const std::exception& e) {
      escaped = true;
      message = e.what();
    } catch (...) {
      escaped = true;
      message = "an exception of unknown type";
    }
    const bool injected = FailureInjected();
    Disarm();
    ++result.runs;
    if (escaped && g_depth > 0) {
      std::fprintf(stderr, "last failed allocation of the run that let an exception out:\n");
      backtrace_symbols_fd(g_where, g_depth, 2);
    }
    EXPECT_FALSE(escaped) << named << ": " << message << " escaped with allocations failing after " << k;
    check(k);
    teardown();
    if (escaped || ::testing::Test::HasFatalFailure()) return result;
    if (!injected) {
      if (std::getenv("ALLOC_SWEEP_VERBOSE"))
        std::fprintf(stderr, "%s: %lld runs\n", named.c_str(), static_cast<long long>(k) + 1);
      result.completed = true;
      return result;
    }
  }
  ADD_FAILURE() << named << ": still failing after " << maxRuns << " runs";
  return result;
}

SweepResult SweepBothModels(const std::string& what, const std::function<void()>& setup,
                            const std::function<void()>& body, const std::function<void(std::int64_t k)>& check,
                            const std::function<void()>& teardown) {
  const SweepResult fromKOn = Sweep(what, setup, body, check, teardown, 20000, Model::FromKOn);
  if (!fromKOn.completed) return fromKOn;
  return Sweep(what, setup, body, check, teardown, 20000, Model::OnlyK);
}

namespace {
// Bytes the heap holds in allocated blocks, whoever allocated them. Exact only while the allocator keeps no cache
// of freed blocks per thread (the tests' run switches it off); otherwise answers 0, so that nothing is compared.
std::size_t HeapInUse() {
  static const bool exact = [] {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, "glibc.malloc.tcache_count=0");
  }();
  return exact ? mallinfo2().uordblks : 0;
}
}  // namespace

SweepResult SweepGivingMemoryBack(const std::string& what, const std::function<void()>& setup,
                                  const std::function<void()>& body, const std::function<void(std::int64_t k)>& check,
                                  const std::function<void()>& teardown) {
  // The first backtrace loads what it needs and keeps it.
  void* frame[1];
  backtrace(frame, 1);
  setup();
  body();
  teardown();
  std::size_t before = 0;
  std::int64_t attempt = 0;
  const auto measuredSetup = [&] {
    before = HeapInUse();
    setup();
  };
  const auto measuredTeardown = [&] {
    teardown();
    EXPECT_EQ(HeapInUse(), before) << what << ": memory lost by attempt " << attempt++ << " of the sweeps";
  };
  return SweepBothModels(what, measuredSetup, body, check, measuredTeardown);
}

}  // namespace alloctest

// ---- the host's allocator, taken over in this program so that it shares the count with operator new ------------

void* NewMemClear(Int64 size) {
  if (!alloctest::Grant()) return nullptr;
  return std::calloc(1, static_cast<std::size_t>(size > 0 ? size : 1));
}

// ---- the global allocation functions of this program ---------------------------------------------------------

void* operator new(std::size_t size) {
  if (void* p = alloctest::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = alloctest::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return alloctest::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return alloctest::Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = alloctest::AllocateAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  if (void* p = alloctest::AllocateAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return alloctest::AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return alloctest::AllocateAligned(size, align);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
