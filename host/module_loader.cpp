#include "module_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

#include "file_kind.h"
#include "message_text.h"

namespace {
// Runs between looking at the module file and loading it; tests put a file in its place there.
std::function<void()> gBeforeLoad;

// Closes the descriptor on every way out that does not take it.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
  int Take() { return std::exchange(fd, -1); }
};

// The name of an open file in /proc, which always leads to that very file.
std::string OpenedName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }
}  // namespace

LoadedModule::~LoadedModule() { Unload(); }

void LoadedModule::Unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  main_ = nullptr;
  const int fd = std::exchange(fd_, -1);
  if (fd < 0) return;
  // The loader knows the module by the descriptor's name in /proc and finds it by that name again. While it keeps
  // the module (a module that cannot be unloaded), the descriptor stays open, so that the name never comes to lead
  // to another file.
  if (void* kept = dlopen(OpenedName(fd).c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
    dlclose(kept);
    return;
  }
  close(fd);
}

void SetBeforeModuleLoadForTesting(std::function<void()> hook) { gBeforeLoad = std::move(hook); }

bool LoadedModule::Open(const std::string& path, std::string& error) {
  Unload();
  const std::string shown = PathForMessage(path);
  // The file is opened once, and what was opened is looked at and loaded: a file put in its place meanwhile is
  // never the one loaded. O_PATH opens nothing for reading, so a FIFO does not wait for a writer and a device does
  // not act; a link is followed, as users name modules through links.
  FileDescriptor file{open(path.c_str(), O_PATH | O_CLOEXEC)};
  struct stat st {};
  if (file.fd < 0 || fstat(file.fd, &st) != 0) {
    const int why = errno;
    error = why == ENOENT ? "module file not found: " + shown
                          : "cannot read module file " + shown + ": " + std::strerror(why);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = shown + ": not a regular file: it is " + FileKindName(st.st_mode) + ", not a module file";
    return false;
  }
  if (gBeforeLoad) gBeforeLoad();
  std::error_code ec;
  path_ = std::filesystem::absolute(path, ec).string();
  // The loader reads the open file through its name in /proc.
  const std::string opened = OpenedName(file.fd);
  handle_ = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* reason = dlerror();
    std::string why = reason ? reason : "unknown error";
    if (why.rfind(opened + ": ", 0) == 0) why.erase(0, opened.size() + 2);  // the user's name is shown instead
    error = "cannot load module " + shown + ": " + EscapeControls(Excerpt(why, 4 * kMessageExcerpt));
    return false;
  }
  fd_ = file.Take();
  main_ = reinterpret_cast<C4DMainFunction>(dlsym(handle_, "c4d_main"));
  if (!main_) {
    error = "module " + shown + " has no entry c4d_main";
    Unload();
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
