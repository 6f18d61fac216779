// Host services of the stand-in: memory, console and diagnostic output, the plug-in registry, the world
// settings, the operating system, the module's own directory and resource.
#pragma once

#include <vector>

#include "c4d_basecontainer.h"
#include "c4d_nodedata.h"

class BaseBitmap;

// ---- memory ----------------------------------------------------------------------------------------------
// The host's allocator; answers null on failure. Tests may make it fail on request.
SDK_EXPORT void* NewMemClear(Int64 size);
SDK_EXPORT void DeleteMem(void* p);
// The next n allocations succeed, the one after fails (and every one after that until reset); -1 never fails.
SDK_EXPORT void SetAllocationFailure(Int64 succeedBefore);
// A cap on the bytes that allocations may hold at once; 0: no cap. Past it allocations fail as when memory runs out.
SDK_EXPORT void SetMemoryLimit(Int64 bytes);
SDK_EXPORT Int64 GetMemoryLimit();
// The one byte budget that the limit caps. Everything that hands out memory charges it: the host's allocator
// above, the host program's global operator new (which the modules share) and the ray collider's Embree device.
// ChargeMemory answers false, charging nothing, when the bytes would take what is held past the limit;
// ForceChargeMemory charges bytes that are already taken.
SDK_EXPORT Bool ChargeMemory(Int64 bytes);
SDK_EXPORT void ForceChargeMemory(Int64 bytes);
SDK_EXPORT void ReturnMemory(Int64 bytes);
SDK_EXPORT Int64 GetMemoryInUse();
// The most that the budget held at once since ResetMemoryPeak (which starts it again from what it holds now).
SDK_EXPORT Int64 GetMemoryPeak();
SDK_EXPORT void ResetMemoryPeak();
// Whether an allocation was refused for the limit since the last reset.
SDK_EXPORT Bool MemoryLimitReached();
SDK_EXPORT void ResetMemoryLimitReached();
// Whether the last allocation that failed was refused by the system (no memory left, or an address-space limit)
// rather than by the limit above; ResetMemoryLimitReached clears it too. The allocators note such a refusal.
SDK_EXPORT void NoteMemoryRefusedBySystem();
SDK_EXPORT Bool MemoryRefusedBySystem();

// ---- console and diagnostics ------------------------------------------------------------------------------
enum : Int32 {
  TARGETAUDIENCE_DEBUGGER = 2,
  TARGETAUDIENCE_DEVELOPERS = 4,
  TARGETAUDIENCE_USERS = 8,
  TARGETAUDIENCE_ALL = 14,
  WRITEMETA_DEFAULT = 1,
};

struct ConsoleLine {
  Int32 audience = 0;
  Int32 meta = 0;
  String text;
  String file;
  Int32 line = 0;
};

// The host core's console output.
SDK_EXPORT void OutputWithFlags(Int32 audience, Int32 meta, const String& text, const char* file, Int32 line);
// The host's diagnostic output (developer messages).
SDK_EXPORT void DiagnosticOutput(const String& text, const char* file, Int32 line);
SDK_EXPORT const std::vector<ConsoleLine>& GetConsoleLines();
SDK_EXPORT const std::vector<ConsoleLine>& GetDiagnosticLines();
SDK_EXPORT void ClearConsole();

// ---- files read for the modules -----------------------------------------------------------------------------
// Host hook: every file that the SDK has opened for a module since the last clear (an image that BaseBitmap::Init
// read), once each, by the device and inode of what was opened: a link counts where it leads, and another name of
// the file is the same file. The host keeps what it writes off them.
struct FileIdentity {
  UInt64 device = 0, inode = 0;
};
SDK_EXPORT const std::vector<FileIdentity>& GetFilesRead();
SDK_EXPORT void ClearFilesRead();

// ---- plug-in registry -------------------------------------------------------------------------------------
struct ObjectPluginInfo {
  Int32 id = 0;
  String name;
  Int32 info = 0;
  DataAllocator* allocator = nullptr;
  String description;
  Int32 iconWidth = 0, iconHeight = 0;
  Float iconPixelRatio = 0.0;
  Int32 diskLevel = 0;
};

// Answers false when the id is taken or the arguments are unusable.
SDK_EXPORT Bool RegisterObjectPlugin(Int32 id, const String& name, Int32 info, DataAllocator* g, const String& description,
                                     BaseBitmap* icon, Int32 disklevel);
SDK_EXPORT const std::vector<ObjectPluginInfo>& GetRegisteredObjectPlugins();
SDK_EXPORT const ObjectPluginInfo* FindObjectPlugin(Int32 id);
SDK_EXPORT void ClearObjectPlugins();

// ---- host state --------------------------------------------------------------------------------------------
enum : Int32 { OPERATINGSYSTEM_WIN = 1, OPERATINGSYSTEM_OSX = 2, OPERATINGSYSTEM_LINUX = 3 };
// The host's global preferences, or null when the host offers none.
SDK_EXPORT BaseContainer* GetWorldContainerInstance();
SDK_EXPORT void SetWorldContainerAvailable(Bool available);
SDK_EXPORT Int32 GeGetCurrentOS();
SDK_EXPORT void SetCurrentOS(Int32 os);
// The host's timer: milliseconds since the host started.
SDK_EXPORT Float GeGetMilliSeconds();
// Host hook for tests: the timer answers ms until UnfreezeMilliSeconds.
SDK_EXPORT void FreezeMilliSeconds(Float ms);
SDK_EXPORT void UnfreezeMilliSeconds();

// ---- per module (compiled into each module by the glue) ---------------------------------------------------
// The module's directory.
Filename GeGetPluginPath();
// The host version that the host handed over at start.
Int32 GetC4DVersion();

// The module's resource: its res folder beside the module file.
class GeResource {
 public:
  // Loads the resource folder res from the module's directory; false when it is missing.
  Bool Init();
  void Free();
  Bool IsLoaded() const { return loaded_; }

 private:
  Bool loaded_ = false;
};
// The module's one global resource object.
extern GeResource g_resource;
