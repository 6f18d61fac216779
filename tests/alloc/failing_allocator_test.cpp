// The failing allocator itself: the sweeps rely on each model failing exactly the allocations it names, through
// operator new and the host's allocator alike.
#include <cstdint>
#include <new>

#include "alloc/failing_allocator.h"
#include "c4d_general.h"

namespace {

using alloctest::Disarm;
using alloctest::FailAfter;
using alloctest::FailOnlyAfter;
using alloctest::FailureInjected;
using alloctest::Model;

// Where each block goes before it is freed, so that the compiler cannot leave out a new and delete pair.
char* volatile g_block = nullptr;

// Allocates and frees one block, by turns through the throwing and the nothrow operator new and the host's
// allocator; whether the allocation succeeded.
bool Allocation(int turn) {
  switch (turn % 3) {
    case 0:
      try {
        g_block = new char[16];
      } catch (const std::bad_alloc&) {
        return false;
      }
      delete[] g_block;
      return true;
    case 1: {
      g_block = new (std::nothrow) char[16];
      const bool made = g_block != nullptr;
      delete[] g_block;
      return made;
    }
    default: {
      void* p = NewMemClear(16);
      DeleteMem(p);
      return p != nullptr;
    }
  }
}

TEST(FailingAllocator, EachModelFailsTheAllocationsItNames) {
  constexpr int kAllocations = 7;
  for (const Model model : {Model::FromKOn, Model::OnlyK}) {
    for (const std::int64_t k : {0, 1, 4}) {
      SCOPED_TRACE(::testing::Message() << (model == Model::OnlyK ? "only the k-th" : "from the k-th on")
                                        << ", k = " << k);
      // The results go into storage made before the failures are armed.
      bool granted[kAllocations];
      if (model == Model::OnlyK) FailOnlyAfter(k);
      else FailAfter(k);
      for (int i = 0; i < kAllocations; ++i) granted[i] = Allocation(i);
      const bool injected = FailureInjected();
      Disarm();
      EXPECT_TRUE(injected);
      for (int i = 0; i < kAllocations; ++i) {
        // The first k succeed; after the failing one, only the single-failure model succeeds again.
        const bool expected = i < k || (model == Model::OnlyK && i > k);
        EXPECT_EQ(granted[i], expected) << "allocation " << i;
      }
      // Disarmed, every allocation succeeds.
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(Allocation(i)) << "allocation " << i << " after Disarm";
    }
  }
}

}  // namespace
