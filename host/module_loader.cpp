#include "module_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "file_kind.h"
#include "message_text.h"

LoadedModule::~LoadedModule() {
  if (handle_) dlclose(handle_);
}

bool LoadedModule::Open(const std::string& path, std::string& error) {
  const std::string shown = PathForMessage(path);
  // The kind is looked at before the loader opens the file: opening a FIFO waits for a writer, and a device may act.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    const int why = errno;
    error = why == ENOENT ? "module file not found: " + shown
                          : "cannot read module file " + shown + ": " + std::strerror(why);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = shown + ": not a regular file: it is " + FileKindName(st.st_mode) + ", not a module file";
    return false;
  }
  std::error_code ec;
  path_ = std::filesystem::absolute(path, ec).string();
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error = "cannot load module " + shown + ": " +
            EscapeControls(Excerpt(why ? why : "unknown error", 4 * kMessageExcerpt));
    return false;
  }
  main_ = reinterpret_cast<C4DMainFunction>(dlsym(handle_, "c4d_main"));
  if (!main_) {
    error = "module " + shown + " has no entry c4d_main";
    dlclose(handle_);
    handle_ = nullptr;
    return false;
  }
  return true;
}

Int32 LoadedModule::Call(Int32 action, void* p1, void* p2, void* p3) const {
  return main_ ? main_(action, p1, p2, p3) : -1;
}

Int32 LoadedModule::InitSys(Int32 hostVersion) {
  table_.version = hostVersion;
  return Call(C4DPL_INIT_SYS, &table_, const_cast<char*>(path_.c_str()));
}

Int32 LoadedModule::Message(Int32 id, void* data) const {
  return Call(C4DPL_MESSAGE, reinterpret_cast<void*>(static_cast<intptr_t>(id)), data);
}

const void* LoadedModule::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }
