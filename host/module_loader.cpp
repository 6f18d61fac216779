#include "module_loader.h"

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>

LoadedModule::~LoadedModule() {
  if (handle_) dlclose(handle_);
}

bool LoadedModule::Open(const std::string& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    error = "module file not found: " + path;
    return false;
  }
  path_ = std::filesystem::absolute(path, ec).string();
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error = "cannot load module " + path + ": " + (why ? why : "unknown error");
    return false;
  }
  main_ = reinterpret_cast<C4DMainFunction>(dlsym(handle_, "c4d_main"));
  if (!main_) {
    error = "module " + path + " has no entry c4d_main";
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
