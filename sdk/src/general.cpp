/*
 * Keeps the process-wide state of the host: a memory budget, a switch that makes allocations fail,
 * console and diagnostic line stores, the list of files opened for modules, the object plug-in
 * registry, the world container, the current OS and a clock that can be frozen. NewMemClear
 * charges the budget and DeleteMem refunds it, and a peak and two flags record the highest use and
 * what refused a charge. Each store is a namespace global or a function-local static that the
 * Clear and Reset functions empty. Only the memory counters are atomic and only the file list
 * takes a lock.
 */
#include "c4d_general.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "c4d_bitmap.h"
#include "files_read.h"

// ---- memory ----------------------------------------------------------------------------------------------
namespace {
// Number of allocations NewMemClear still lets through: -1 never fails, 0 fails every call, and n
// lets the next n succeed and then fails.
Int64 g_succeedBefore = -1;
// Constant-initialised: the host program's operator new charges the budget before any constructor runs.
std::atomic<Int64> g_memoryLimit{0};
// Bytes charged now; this can go above the limit because ForceChargeMemory adds a block's slack
// without checking.
std::atomic<Int64> g_memoryInUse{0};
std::atomic<Int64> g_memoryPeak{0};
// Set when the budget refuses a charge; g_refusedBySystem says whether the last refusal came from
// the system allocator instead.
std::atomic<bool> g_limitReached{false};
std::atomic<bool> g_refusedBySystem{false};

// Raises the peak to what the budget holds now, when that is more.
void NotePeak(Int64 held) {
  // A failed compare_exchange reloads peak, so the loop ends once the stored peak is at least
  // held, even if another thread raised it.
  Int64 peak = g_memoryPeak.load(std::memory_order_relaxed);
  while (held > peak && !g_memoryPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
  }
}
}  // namespace

// A zero or negative limit is stored as 0, and ChargeMemory treats 0 as no limit.
void SetMemoryLimit(Int64 bytes) { g_memoryLimit.store(bytes > 0 ? bytes : 0, std::memory_order_relaxed); }
Int64 GetMemoryLimit() { return g_memoryLimit.load(std::memory_order_relaxed); }

Bool ChargeMemory(Int64 bytes) {
  const Int64 limit = g_memoryLimit.load(std::memory_order_relaxed);
  // With no limit the charge always succeeds, but the peak is still tracked.
  if (limit == 0) {
    NotePeak(g_memoryInUse.fetch_add(bytes, std::memory_order_relaxed) + bytes);
    return true;
  }
  Int64 used = g_memoryInUse.load(std::memory_order_relaxed);
  do {
    // The test is written as bytes > limit - used so that used + bytes cannot overflow; e.g. limit
    // 100, used 90, bytes 20 gives 20 > 10, so the charge is refused and used stays 90.
    if (bytes > limit - used) {
      g_limitReached.store(true, std::memory_order_relaxed);
      // This refusal came from the budget, so any earlier system refusal is cleared.
      g_refusedBySystem.store(false, std::memory_order_relaxed);
      return false;
    }
  } while (!g_memoryInUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  NotePeak(used + bytes);
  return true;
}

// Charges without checking the limit, for bytes already obtained that must be counted so that the
// later refund balances.
void ForceChargeMemory(Int64 bytes) {
  NotePeak(g_memoryInUse.fetch_add(bytes, std::memory_order_relaxed) + bytes);
}
void ReturnMemory(Int64 bytes) { g_memoryInUse.fetch_sub(bytes, std::memory_order_relaxed); }
Int64 GetMemoryInUse() { return g_memoryInUse.load(std::memory_order_relaxed); }
Int64 GetMemoryPeak() { return g_memoryPeak.load(std::memory_order_relaxed); }
// The peak restarts from what is held now, not from zero.
void ResetMemoryPeak() { g_memoryPeak.store(g_memoryInUse.load(std::memory_order_relaxed), std::memory_order_relaxed); }
Bool MemoryLimitReached() { return g_limitReached.load(std::memory_order_relaxed); }
void ResetMemoryLimitReached() {
  g_limitReached.store(false, std::memory_order_relaxed);
  g_refusedBySystem.store(false, std::memory_order_relaxed);
}
void NoteMemoryRefusedBySystem() { g_refusedBySystem.store(true, std::memory_order_relaxed); }
Bool MemoryRefusedBySystem() { return g_refusedBySystem.load(std::memory_order_relaxed); }

void SetAllocationFailure(Int64 succeedBefore) { g_succeedBefore = succeedBefore; }

void* NewMemClear(Int64 size) {
  // The failure switch is checked before the budget, so the call fails even when memory is left.
  if (g_succeedBefore == 0) return nullptr;
  if (g_succeedBefore > 0) --g_succeedBefore;
  // Zero or negative sizes become one byte, so the charge is never zero or negative.
  if (size <= 0) size = 1;
  if (!ChargeMemory(size)) return nullptr;
  void* p = std::calloc(1, static_cast<size_t>(size));
  // The system refused after the budget had accepted, so the flag records that and the charge is
  // returned.
  if (!p) {
    NoteMemoryRefusedBySystem();
    ReturnMemory(size);
    return nullptr;
  }
  // What the block really holds counts, as DeleteMem returns that.
  ForceChargeMemory(static_cast<Int64>(malloc_usable_size(p)) - size);
  return p;
}

void DeleteMem(void* p) {
  if (!p) return;
  // Refunds the usable size, which matches what NewMemClear charged; e.g. a 10-byte request placed
  // in a 24-byte block was charged 10 + 14 and gives back 24.
  ReturnMemory(static_cast<Int64>(malloc_usable_size(p)));
  std::free(p);
}

// ---- console ----------------------------------------------------------------------------------------------
namespace {
// Function-local statics are built on first use, so output written while other files are
// initialised still has a store.
std::vector<ConsoleLine>& Console() {
  static std::vector<ConsoleLine> lines;
  return lines;
}
std::vector<ConsoleLine>& Diagnostics() {
  static std::vector<ConsoleLine> lines;
  return lines;
}
}  // namespace

void OutputWithFlags(Int32 audience, Int32 meta, const String& text, const char* file, Int32 line) {
  // A null file name is stored as an empty string.
  Console().push_back(ConsoleLine{audience, meta, text, String(file ? file : ""), line});
}

void DiagnosticOutput(const String& text, const char* file, Int32 line) {
  Diagnostics().push_back(ConsoleLine{TARGETAUDIENCE_DEVELOPERS, WRITEMETA_DEFAULT, text, String(file ? file : ""), line});
}

const std::vector<ConsoleLine>& GetConsoleLines() { return Console(); }
const std::vector<ConsoleLine>& GetDiagnosticLines() { return Diagnostics(); }
// Empties both the console lines and the diagnostic lines.
void ClearConsole() {
  Console().clear();
  Diagnostics().clear();
}

// ---- files read for the modules -------------------------------------------------------------------------------
namespace {
std::mutex g_filesReadLock;
std::vector<FileIdentity>& FilesRead() {
  static std::vector<FileIdentity> files;
  return files;
}
}  // namespace

void NoteFileRead(const struct stat& st) {
  // A file is identified by device and inode, so the same file opened twice or under two paths is
  // noted once.
  const FileIdentity file{static_cast<UInt64>(st.st_dev), static_cast<UInt64>(st.st_ino)};
  // The search and the append run under one lock, so two threads noting the same file add it once.
  const std::lock_guard<std::mutex> hold(g_filesReadLock);
  for (const FileIdentity& f : FilesRead())
    if (f.device == file.device && f.inode == file.inode) return;
  FilesRead().push_back(file);
}

const std::vector<FileIdentity>& GetFilesRead() { return FilesRead(); }
void ClearFilesRead() {
  const std::lock_guard<std::mutex> hold(g_filesReadLock);
  FilesRead().clear();
}

// ---- plug-in registry -------------------------------------------------------------------------------------
namespace {
std::vector<ObjectPluginInfo>& Plugins() {
  static std::vector<ObjectPluginInfo> plugins;
  return plugins;
}
}  // namespace

Bool RegisterObjectPlugin(Int32 id, const String& name, Int32 info, DataAllocator* g, const String& description,
                          BaseBitmap* icon, Int32 disklevel) {
  // Refuses ids of zero or less, a null allocator and an id that is already registered, so each id
  // appears at most once.
  if (id <= 0 || !g || FindObjectPlugin(id)) return false;
  ObjectPluginInfo p;
  p.id = id;
  p.name = name;
  p.info = info;
  p.allocator = g;
  p.description = description;
  // Only the icon's width, height and pixel ratio are recorded.
  if (icon) {
    p.iconWidth = icon->GetBw();
    p.iconHeight = icon->GetBh();
    p.iconPixelRatio = icon->GetData(BASEBITMAP_DATA_GUIPIXELRATIO).GetFloat();
  }
  p.diskLevel = disklevel;
  Plugins().push_back(p);
  return true;
}

const std::vector<ObjectPluginInfo>& GetRegisteredObjectPlugins() { return Plugins(); }

// The pointer points into the registry vector; a later registration can reallocate that vector and
// leave the pointer dangling.
const ObjectPluginInfo* FindObjectPlugin(Int32 id) {
  for (const auto& p : Plugins())
    if (p.id == id) return &p;
  return nullptr;
}

void ClearObjectPlugins() { Plugins().clear(); }

// ---- host state --------------------------------------------------------------------------------------------
namespace {
// When false, GetWorldContainerInstance answers null instead of the container.
bool g_worldAvailable = true;
Int32 g_os = OPERATINGSYSTEM_WIN;
BaseContainer& World() {
  static BaseContainer world;
  return world;
}
}  // namespace

BaseContainer* GetWorldContainerInstance() { return g_worldAvailable ? &World() : nullptr; }
void SetWorldContainerAvailable(Bool available) { g_worldAvailable = available; }
Int32 GeGetCurrentOS() { return g_os; }
void SetCurrentOS(Int32 os) { g_os = os; }

namespace {
bool g_timerFrozen = false;
Float g_frozenMs = 0.0;
}  // namespace

Float GeGetMilliSeconds() {
  if (g_timerFrozen) return g_frozenMs;
  using namespace std::chrono;
  // The clock's zero is the first call made while the clock is not frozen.
  static const auto start = steady_clock::now();
  return duration<Float, std::milli>(steady_clock::now() - start).count();
}

// While frozen, every call answers ms until UnfreezeMilliSeconds; the running clock keeps its
// first start.
void FreezeMilliSeconds(Float ms) {
  g_timerFrozen = true;
  g_frozenMs = ms;
}

void UnfreezeMilliSeconds() { g_timerFrozen = false; }
