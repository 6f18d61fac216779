#include "output_files.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "c4d_general.h"
#include "file_kind.h"
#include "message_text.h"

namespace {
// The temporary files alive, readable from a signal handler: fixed storage, each entry marked used only once its
// folder and name are complete. A run has a few open at once (the JSON file and the file being written).
struct TempSlot {
  volatile sig_atomic_t used;
  int dir;
  char name[NAME_MAX + 1];
};
constexpr int kTempSlots = 16;
TempSlot gTemps[kTempSlots];

// The signals that end a run; an abort (a failed check in a library) ends it too, and its files go with it.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2};
// The signals that a run turns into failed writes.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
constexpr int kIgnoredCount = sizeof kIgnoredSignals / sizeof kIgnoredSignals[0];
constexpr int kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// Holds back the signals that end a run while a temporary file and its entry in the list change together, so a
// signal never finds a file that is not listed or a listed name that belongs to another program.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

int Register(int dir, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (int i = 0; i < kTempSlots; ++i) {
    if (gTemps[i].used) continue;
    gTemps[i].dir = dir;
    std::memcpy(gTemps[i].name, name.c_str(), name.size() + 1);
    gTemps[i].used = 1;
    return i;
  }
  return -1;
}

void Unregister(int slot) { gTemps[slot].used = 0; }

extern "C" void RemoveTemporariesAndEnd(int signal) {
  const int saved = errno;
  for (TempSlot& t : gTemps)
    if (t.used) unlinkat(t.dir, t.name, 0);
  errno = saved;
  // The handler was reset to the default on entry: the signal ends the program once the handler returns.
  raise(signal);
}

struct sigaction gFormer[kEndingCount], gFormerIgnored[kIgnoredCount];

// Sixteen hex digits that no other run is likely to pick, in place of the sixteen bytes at tag (no allocation).
void PutRandomTag(char* tag) {
  unsigned long long r = 0;
  if (getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
    static unsigned long long counter = 0;
    r = (static_cast<unsigned long long>(time(nullptr)) << 20) ^ (++counter * 0x9E3779B97F4A7C15ull) ^
        reinterpret_cast<unsigned long long>(&r);
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", r);
  std::memcpy(tag, buf, 16);
}

// A temporary name: the prefix, sixteen random hex digits, ".part".
std::string TemporaryName(const std::string& prefix) {
  std::string temp = prefix + std::string(16, '0') + ".part";
  PutRandomTag(&temp[prefix.size()]);
  return temp;
}

// The same name with other random digits.
void NewRandomTag(std::string& temp) { PutRandomTag(&temp[temp.size() - 5 - 16]); }

bool gUnnamedFiles = true;

// Whether files in folders that lie in memory charge the memory budget, and against what: the room that the memory
// cgroup leaves the run (0: they are not charged), the run's own limit for its work, what the group held of files
// in memory when the charging began (the most that files replaced by the run can give back) and what those gave
// back. What the files hold of the budget (those being written and those put in place), and what those put in place
// hold.
long long gRoom = 0, gWorkLimit = 0, gHeldInMemory = 0, gGivenBack = 0;
// What the group is charged now, as the system counts it; below 0 when that cannot be read.
std::function<long long()> gCharged;
long long gFilesCharge = 0, gPlacedCharge = 0;
// The most that the run's work (the budget less the files) has held at once: the files never take that room, so
// that a frame like the ones before finds the memory it needs, and a write is what fails.
long long gWorkPeak = 0;

// Takes what the work held at most since the last look, before what the files hold changes.
void NoteWorkPeak() {
  gWorkPeak = std::max<long long>(gWorkPeak, GetMemoryPeak() - gFilesCharge);
  ResetMemoryPeak();
}

// Sets the budget's limit for what the files hold, with more bytes about to be charged: the run's own limit for
// its work beside the files, within the room (with what replaced files gave back).
void FollowTheFiles(long long more = 0) {
  const long long room = gRoom + gGivenBack;
  SetMemoryLimit(gWorkLimit > 0 ? std::min(gWorkLimit + gFilesCharge + more, room) : room);
}

// The name of the folder's file system when it keeps its files in memory (the pages of a file there are the
// memory of the group that wrote them), else null.
const char* InMemory(int dir) {
  struct statfs fs {};
  if (fstatfs(dir, &fs) != 0) return nullptr;
  if (fs.f_type == TMPFS_MAGIC) return "tmpfs";
  if (fs.f_type == RAMFS_MAGIC) return "ramfs";
  return nullptr;
}

// The memory that a file of that many bytes takes there: whole pages.
unsigned long long InPages(unsigned long long bytes) {
  static const long page = sysconf(_SC_PAGESIZE);
  const unsigned long long size = page > 0 ? static_cast<unsigned long long>(page) : 4096;
  return (bytes + size - 1) / size * size;
}

// The path that leads to an open file through /proc.
void ProcPath(int fd, char (&path)[32]) { std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd); }

// How a file without a name can be given one, asked without giving it any: a link onto "." fails with EEXIST once
// the file itself was found, with ENOENT when it was not (the descriptor alone needs the right to search any folder
// on older systems; /proc may be missing).
OutputFile::Naming HowToName(int fd, int dir) {
  if (linkat(fd, "", dir, ".", AT_EMPTY_PATH) != 0 && errno == EEXIST) return OutputFile::Naming::kByDescriptor;
  char proc[32];
  ProcPath(fd, proc);
  if (linkat(AT_FDCWD, proc, dir, ".", AT_SYMLINK_FOLLOW) != 0 && errno == EEXIST)
    return OutputFile::Naming::kThroughProc;
  return OutputFile::Naming::kTemporary;
}
}  // namespace

void AllowUnnamedFiles(bool allow) { gUnnamedFiles = allow; }

void ChargeFilesInMemory(long long room, long long heldInMemory, std::function<long long()> charged) {
  const bool charging = gRoom > 0;
  gCharged = room > 0 ? std::move(charged) : nullptr;
  gWorkPeak = 0;
  ResetMemoryPeak();
  gGivenBack = 0;
  if (room > 0) {
    if (!charging) gWorkLimit = GetMemoryLimit();
    gRoom = room;
    gHeldInMemory = heldInMemory;
    FollowTheFiles();
    return;
  }
  ReturnMemory(gPlacedCharge);
  gFilesCharge -= gPlacedCharge;
  gPlacedCharge = 0;
  if (charging) SetMemoryLimit(gWorkLimit);
  gRoom = 0;
  gHeldInMemory = 0;
}

RunSignals::RunSignals() {
  struct sigaction act {};
  act.sa_handler = RemoveTemporariesAndEnd;
  act.sa_flags = SA_RESETHAND;
  sigemptyset(&act.sa_mask);
  for (int i = 0; i < kEndingCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &gFormer[i]);
    // A signal that the caller has us ignore (nohup, a background job) stays ignored.
    if (gFormer[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &act, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int i = 0; i < kIgnoredCount; ++i) sigaction(kIgnoredSignals[i], &ignore, &gFormerIgnored[i]);
}

RunSignals::~RunSignals() {
  for (int i = 0; i < kEndingCount; ++i) sigaction(kEndingSignals[i], &gFormer[i], nullptr);
  for (int i = 0; i < kIgnoredCount; ++i) sigaction(kIgnoredSignals[i], &gFormerIgnored[i], nullptr);
}

bool OutputFile::Create(const Folder& folder, const std::string& name, std::string& error) {
  Abandon();
  inMemory_ = false;
  size_ = 0;
  path_ = folder.PathOf(name);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    error = "cannot write " + PathForMessage(path_) + ": it names a directory";
    errno = EISDIR;
    return false;
  }
  // ".NAME.PID.RANDOM.part": hidden and unique to the run; NAME is cut so that the whole fits the folder's limit.
  const std::string pid = std::to_string(getpid());
  const size_t fixed = 1 + 1 + pid.size() + 1 + 16 + 5, limit = folder.NameMax();
  const size_t keep = std::min<size_t>({name.size(), 100, limit > fixed + 1 ? limit - fixed : 1});
  const std::string prefix = "." + name.substr(0, keep) + "." + pid + ".";
  // Everything that allocates happens before the file exists: a failed allocation then leaves nothing behind. A
  // file without a name has its temporary name ready for the moment between its link and the rename onto an
  // earlier file.
  name_ = name;
  dir_ = folder.Fd();
  if (const char* memory = gRoom > 0 ? InMemory(dir_) : nullptr) {
    inMemory_ = true;
    // In whole MiB: what replaced files gave back is counted to the byte.
    const long long room = gRoom + gGivenBack, mib = 1 << 20;
    refused_ = "cannot write " + PathForMessage(path_) + ": it lies in memory (" + memory +
               "), which counts against the room of " + SizeText(room >= mib ? room / mib * mib : room) +
               " that the memory cgroup leaves the run, and that room has no space left for it";
  }
  // Where no file without a name can be made (EOPNOTSUPP; EISDIR: a system that knows no O_TMPFILE) or named, or
  // the folder is gone, a named temporary is made instead, and a failure is that one's.
  if (gUnnamedFiles) {
    temp_ = TemporaryName(prefix);
    const int fd = openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      struct stat held {};
      naming_ = fstat(dir_, &held) == 0 && held.st_nlink > 0 ? HowToName(fd, dir_) : Naming::kTemporary;
      if (naming_ != Naming::kTemporary) {
        fd_ = fd;
        return true;
      }
      close(fd);  // the file goes with its descriptor
    }
  }
  naming_ = Naming::kTemporary;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = TemporaryName(prefix);
    SignalBlock block;
    const int slot = Register(dir_, temp);
    if (slot < 0) {
      error = "cannot write " + PathForMessage(path_) + ": too many files at once";
      errno = EMFILE;
      return false;
    }
    const int fd = openat(dir_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int why = errno;
      Unregister(slot);
      if (why == EEXIST) continue;  // another file has that name: not ours, left alone
      error = "cannot write " + PathForMessage(path_) + ": cannot create a file in its folder: " + Reason(why);
      errno = why;
      return false;
    }
    temp_.swap(temp);
    fd_ = fd;
    slot_ = slot;
    return true;
  }
  error = "cannot write " + PathForMessage(path_) + ": no free temporary name in its folder";
  errno = EEXIST;
  return false;
}

bool OutputFile::Write(const char* data, size_t size, std::string& error) {
  if (inMemory_) {
    const long long more = static_cast<long long>(InPages(size_ + size) - InPages(size_));
    NoteWorkPeak();
    bool charged = more <= 0;
    if (!charged && more <= gRoom + gGivenBack - gWorkPeak - gFilesCharge) {
      FollowTheFiles(more);
      charged = ChargeMemory(more);
      if (!charged) FollowTheFiles();
    }
    if (!charged) {
      error.swap(refused_);  // the budget may be spent: the message was made beforehand
      errno = ENOMEM;
      return false;
    }
    charged_ += more;
    gFilesCharge += more;
    size_ += size;
  }
  while (size > 0) {
    const ssize_t put = write(fd_, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = "cannot write " + PathForMessage(path_) + ": " + Reason(put < 0 ? errno : ENOSPC);
      return false;
    }
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

const std::string& OutputFile::TempName() const {
  static const std::string none;
  return naming_ == Naming::kTemporary ? temp_ : none;
}

int OutputFile::LinkAt(const std::string& name) const {
  int linked;
  if (naming_ == Naming::kByDescriptor) {
    linked = linkat(fd_, "", dir_, name.c_str(), AT_EMPTY_PATH);
  } else {
    char proc[32];
    ProcPath(fd_, proc);
    linked = linkat(AT_FDCWD, proc, dir_, name.c_str(), AT_SYMLINK_FOLLOW);
  }
  return linked == 0 ? 0 : errno;
}

bool OutputFile::CommitUnnamed(std::string& error) {
  // What a file system reports only on a close (writes that it could not put on its disk) is asked for before the
  // file has a name, by closing a second descriptor of it; where no descriptor is left, by a sync.
  const int second = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (second >= 0 ? close(second) != 0 : fdatasync(fd_) != 0) {
    const int why = errno;
    error = "cannot write " + PathForMessage(path_) + ": " + Reason(why);
    Abandon();
    errno = why;
    return false;
  }
  SignalBlock block;
  long long freed = 0;
  int why = LinkAt(name_);
  // An earlier file (or a link) has the name: the file takes its temporary name, listed for a signal handler
  // meanwhile, and is renamed onto the name, which replaces what was there.
  for (int attempt = 0; why == EEXIST && attempt < 100; ++attempt) {
    if (attempt > 0) NewRandomTag(temp_);
    slot_ = Register(dir_, temp_);
    if (slot_ < 0) {
      error = "cannot write " + PathForMessage(path_) + ": too many files at once";
      Abandon();
      errno = EMFILE;
      return false;
    }
    why = LinkAt(temp_);
    if (why == 0) {
      why = RenameOntoName(freed);
      break;
    }
    Unregister(slot_);  // the temporary name is another file's: not ours, left alone
    slot_ = -1;
  }
  if (why != 0) {
    error = "cannot write " + PathForMessage(path_) + ": " +
            (why == EEXIST && slot_ < 0 ? "no free temporary name in its folder" : Reason(why));
    Abandon();
    errno = why;
    return false;
  }
  if (slot_ >= 0) Unregister(slot_);
  slot_ = -1;
  close(fd_);  // what it could report, the close of the second descriptor did
  fd_ = -1;
  Placed(freed);
  return true;
}

long long OutputFile::Replaced() const {
  struct stat st {};
  if (!inMemory_ || fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
      st.st_nlink != 1)
    return 0;
  return static_cast<long long>(st.st_blocks) * 512;
}

int OutputFile::RenameOntoName(long long& freed) {
  freed = 0;
  // The most that can come back: what the earlier file held, within what the group held of files in memory when
  // the run began and has not given back yet.
  const long long most = std::min(Replaced(), gHeldInMemory - gGivenBack);
  const long long before = most > 0 && gCharged ? gCharged() : -1;
  if (renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) return errno;
  // The system frees the earlier file's pages with its last name only when nothing holds it open, and they are the
  // group's only when it wrote them: what comes back is what the group's count shows. What cannot be read gives
  // nothing.
  const long long after = before >= 0 ? gCharged() : -1;
  if (after >= 0 && after < before) freed = std::min(before - after, most);
  return 0;
}

void OutputFile::Placed(long long freed) {
  gPlacedCharge += charged_;
  charged_ = 0;
  if (freed <= 0) return;
  gGivenBack += freed;
  FollowTheFiles();
}

bool OutputFile::Commit(std::string& error) {
  if (naming_ != Naming::kTemporary) return CommitUnnamed(error);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    error = "cannot write " + PathForMessage(path_) + ": " + Reason(errno);
    Abandon();
    return false;
  }
  SignalBlock block;
  long long freed = 0;
  if (const int why = RenameOntoName(freed); why != 0) {
    error = "cannot write " + PathForMessage(path_) + ": " + Reason(why);
    Abandon();
    return false;
  }
  Unregister(slot_);
  slot_ = -1;
  Placed(freed);
  return true;
}

void OutputFile::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (slot_ >= 0) {
    SignalBlock block;
    unlinkat(dir_, temp_.c_str(), 0);
    Unregister(slot_);
    slot_ = -1;
  }
  // The file's pages went with it.
  if (charged_ > 0) {
    NoteWorkPeak();
    ReturnMemory(charged_);
    gFilesCharge -= charged_;
    charged_ = 0;
    FollowTheFiles();
  }
}

bool WriteWholeFile(const Folder& folder, const std::string& name, const std::string& contents, std::string& error) {
  OutputFile file;
  return file.Create(folder, name, error) && file.Write(contents.data(), contents.size(), error) && file.Commit(error);
}

bool WriteStreamedFile(const Folder& folder, const std::string& name, const std::function<void(std::ostream&)>& fill,
                       std::string& error) {
  OutputFile file;
  if (!file.Create(folder, name, error)) return false;
  OutputFileBuf buf(file);
  std::ostream out(&buf);
  fill(out);
  out.flush();
  if (!out) {
    error = !buf.Error().empty() ? buf.TakeError()
                                 : "cannot write " + PathForMessage(file.Path()) + ": its contents could not be made";
    return false;
  }
  return file.Commit(error);
}

bool OutputFileBuf::Drain() {
  const size_t size = static_cast<size_t>(pptr() - pbase());
  setp(buffer_.data(), buffer_.data() + kSize);
  if (!error_.empty()) return false;
  return file_.Write(buffer_.data(), size, error_);
}

OutputFileBuf::int_type OutputFileBuf::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int OutputFileBuf::sync() { return Drain() ? 0 : -1; }

bool PlugClosedStandardStreams() {
  bool outClosed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == 1) outClosed = true;
    // The lowest free descriptor is this one, as the lower ones are open.
    const int plug = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (plug >= 0 && plug != fd) {
      dup2(plug, fd);
      close(plug);
    }
  }
  return outClosed;
}
