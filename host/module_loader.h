// Loads a module file and drives its entry as the host does.
#pragma once

#include <functional>
#include <string>

#include "c4d_main.h"

class LoadedModule {
 public:
  LoadedModule() = default;
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  ~LoadedModule();

  // Loads the file and finds its entry; on failure answers false and says why in error. Only a regular file is
  // loaded, and exactly the file that was looked at, whatever is put at its path meanwhile.
  bool Open(const std::string& path, std::string& error);
  const std::string& Path() const { return path_; }
  Int32 Call(Int32 action, void* p1 = nullptr, void* p2 = nullptr, void* p3 = nullptr) const;
  // The host's start sequence: system init with the function table and location, then start. Answers the
  // result of the first action that did not succeed, or 1.
  Int32 InitSys(Int32 hostVersion);
  Int32 Start() const { return Call(C4DPL_INIT); }
  Int32 Message(Int32 id, void* data = nullptr) const;
  Int32 End() const { return Call(C4DPL_END); }
  // An exported data symbol, or null.
  const void* Symbol(const char* name) const;

 private:
  void Unload();
  void* handle_ = nullptr;
  int fd_ = -1;  // the module file, open while the module is loaded
  C4DMainFunction main_ = nullptr;
  std::string path_;
  C4D_HostTable table_;
};

// For tests: runs hook between looking at a module file and loading it (null: nothing), where a file put at the
// path would catch a loader that goes by the path again.
void SetBeforeModuleLoadForTesting(std::function<void()> hook);
