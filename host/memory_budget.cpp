// The host program's global operator new and delete. Every allocation through them charges the memory budget of
// the SDK runtime (c4d_general.h): the host's own, the SDK runtime's and the modules', whose references to
// operator new the dynamic linker binds to the program's definitions. One that would take the budget past its
// limit fails as when memory runs out: the throwing forms throw std::bad_alloc, the nothrow forms answer null.
// Blocks are charged with what they really hold (malloc_usable_size), so that a delete without a size returns
// exactly what its new charged.
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "c4d_general.h"

namespace {
void* Take(std::size_t size, std::size_t align) {
  if (size == 0) size = 1;
  if (!ChargeMemory(static_cast<Int64>(size))) return nullptr;
  void* p = nullptr;
  if (align <= alignof(std::max_align_t)) p = std::malloc(size);
  else if (posix_memalign(&p, align, size) != 0) p = nullptr;
  if (!p) {
    NoteMemoryRefusedBySystem();
    ReturnMemory(static_cast<Int64>(size));
    return nullptr;
  }
  ForceChargeMemory(static_cast<Int64>(malloc_usable_size(p) - size));
  return p;
}

void* TakeOrThrow(std::size_t size, std::size_t align) {
  for (;;) {
    if (void* p = Take(size, align)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* TakeOrNull(std::size_t size, std::size_t align) noexcept {
  try {
    return TakeOrThrow(size, align);
  } catch (...) {
    return nullptr;
  }
}

void Give(void* p) noexcept {
  if (!p) return;
  ReturnMemory(static_cast<Int64>(malloc_usable_size(p)));
  std::free(p);
}

std::size_t Align(std::align_val_t a) { return static_cast<std::size_t>(a); }
}  // namespace

void* operator new(std::size_t n) { return TakeOrThrow(n, 0); }
void* operator new[](std::size_t n) { return TakeOrThrow(n, 0); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return TakeOrNull(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return TakeOrNull(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return TakeOrThrow(n, Align(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return TakeOrThrow(n, Align(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return TakeOrNull(n, Align(a)); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return TakeOrNull(n, Align(a));
}

void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete(void* p, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Give(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Give(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Give(p); }
