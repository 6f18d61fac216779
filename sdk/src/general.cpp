#include "c4d_general.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "c4d_bitmap.h"

// ---- memory ----------------------------------------------------------------------------------------------
namespace {
Int64 g_succeedBefore = -1;
Int64 g_memoryLimit = 0;
}

void SetMemoryLimit(Int64 bytes) { g_memoryLimit = bytes > 0 ? bytes : 0; }
Int64 GetMemoryLimit() { return g_memoryLimit; }

void SetAllocationFailure(Int64 succeedBefore) { g_succeedBefore = succeedBefore; }

void* NewMemClear(Int64 size) {
  if (g_succeedBefore == 0) return nullptr;
  if (g_succeedBefore > 0) --g_succeedBefore;
  if (size <= 0) size = 1;
  return std::calloc(1, static_cast<size_t>(size));
}

void DeleteMem(void* p) { std::free(p); }

// ---- console ----------------------------------------------------------------------------------------------
namespace {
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
  Console().push_back(ConsoleLine{audience, meta, text, String(file ? file : ""), line});
}

void DiagnosticOutput(const String& text, const char* file, Int32 line) {
  Diagnostics().push_back(ConsoleLine{TARGETAUDIENCE_DEVELOPERS, WRITEMETA_DEFAULT, text, String(file ? file : ""), line});
}

const std::vector<ConsoleLine>& GetConsoleLines() { return Console(); }
const std::vector<ConsoleLine>& GetDiagnosticLines() { return Diagnostics(); }
void ClearConsole() {
  Console().clear();
  Diagnostics().clear();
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
  if (id <= 0 || !g || FindObjectPlugin(id)) return false;
  ObjectPluginInfo p;
  p.id = id;
  p.name = name;
  p.info = info;
  p.allocator = g;
  p.description = description;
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

const ObjectPluginInfo* FindObjectPlugin(Int32 id) {
  for (const auto& p : Plugins())
    if (p.id == id) return &p;
  return nullptr;
}

void ClearObjectPlugins() { Plugins().clear(); }

// ---- host state --------------------------------------------------------------------------------------------
namespace {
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
  static const auto start = steady_clock::now();
  return duration<Float, std::milli>(steady_clock::now() - start).count();
}

void FreezeMilliSeconds(Float ms) {
  g_timerFrozen = true;
  g_frozenMs = ms;
}

void UnfreezeMilliSeconds() { g_timerFrozen = false; }
