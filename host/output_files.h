// How `vantorel-host run` puts files on disk. Every file is made in the destination's held folder without a name
// (O_TMPFILE) and given its final name only when complete, so that even a kill that no program can catch leaves no
// part of a file (but at the instant of a rename onto an earlier file). Where the file system cannot make such a
// file, it is written under a temporary name of its own, made exclusively (never through an existing file or
// link), and takes its final name by rename. The temporary names alive are kept in a list that a signal handler can
// read, so an interrupted run removes them too; nothing else is ever removed.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "output_folder.h"

// While it lives: SIGPIPE and SIGXFSZ are ignored (a closed pipe or a file-size limit is a failed write, EPIPE or
// EFBIG), and the signals that end a program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGXCPU, SIGALRM, SIGUSR1,
// SIGUSR2) first remove the temporary files of the run, then end it as they would have. The former handling comes
// back afterwards.
class RunSignals {
 public:
  RunSignals();
  ~RunSignals();
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;
};

// A file on its way to its final name in a held folder. Create makes the file, without a name where the file
// system can, else under a temporary name; Write fills it; Commit closes it and gives it the final name: a link
// straight onto it where the name is free, else a temporary name renamed onto it (a link there is replaced, not
// written through). Without Commit the file goes away again. Every failure answers false with a message that names
// the file and the reason (and errno set to it). The folder must outlive the file.
// In a run that a memory cgroup limits, a file whose folder lies on a file system that keeps its files in memory
// (tmpfs, ramfs) charges the run's memory budget as it is written, in whole pages, as the group counts it, against
// the room that the group leaves the run (not the run's own limit, which is for its work): a write fails, naming
// the folder's file system and the room, where the room has no space for it beside the most that the run's work has
// held at once (so that the work of the next frame is not what runs out). A file that goes away returns its charge;
// one put in place keeps it until the run ends, and an earlier file that it replaces, when that was its only name,
// gives back to the room what the group's count shows the replace freed, at most the pages the earlier file held
// (nothing while another process holds it open, or where another group wrote it).
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Abandon(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Create(const Folder& folder, const std::string& name, std::string& error);
  bool Write(const char* data, size_t size, std::string& error);
  bool Commit(std::string& error);
  void Abandon();
  const std::string& Path() const { return path_; }
  // The temporary's name in the folder; empty while the file has no name.
  const std::string& TempName() const;

  // How the file gets its name: it has a temporary one, or it has none yet and is linked by its descriptor alone
  // or through /proc/self/fd.
  enum class Naming { kTemporary, kByDescriptor, kThroughProc };

 private:
  bool CommitUnnamed(std::string& error);
  // Renames the temporary name onto the final name; answers 0 or the reason. freed: what an earlier file there gave
  // back, as the group's count shows it.
  int RenameOntoName(long long& freed);
  // The file is in place: what it charged stays charged until the run ends; freed: what the earlier file that it
  // replaced gave back.
  void Placed(long long freed);
  // The bytes in memory of the file at the final name, the most that can go with it when it is replaced: those of
  // a regular file with no other name in a folder in memory; else 0.
  long long Replaced() const;
  // Links the file without a name at the name in the folder; answers 0 or the reason.
  int LinkAt(const std::string& name) const;
  std::string path_, name_, temp_;  // path_: the final name's path, for messages
  int dir_ = -1;
  int fd_ = -1;
  int slot_ = -1;  // its entry in the list of temporaries
  Naming naming_ = Naming::kTemporary;
  bool inMemory_ = false;          // its bytes charge the memory budget
  unsigned long long size_ = 0;    // bytes written
  long long charged_ = 0;          // bytes charged to the memory budget
  std::string refused_;            // the message for a write that the budget has no room for, made beforehand
};

// Whether files written into folders that lie in memory charge the run's memory budget (OutputFile): on in a run
// that a memory cgroup limits (room > 0), whose group counts those files as the run's memory. room: what the group
// leaves the run; heldInMemory: what the group holds of files in memory as the run begins, the most that files that
// the run replaces can give back in all; charged: what the group is charged now, in bytes (below 0 when that cannot
// be read), read before and after an earlier file is replaced, so that only what the system freed in the group comes
// back (without it nothing does). It must not allocate. The budget's limit when the charging begins stays the limit
// of the run's own work; while it lasts, the budget's limit follows the files. Turned off (room 0), the budget gets
// back what the files put in place charged, and its limit is the run's again.
void ChargeFilesInMemory(long long room, long long heldInMemory = 0, std::function<long long()> charged = nullptr);

// Whether files are made without a name where the file system can (the default). Tests turn it off to take the way
// of the file systems that cannot.
void AllowUnnamedFiles(bool allow);

// Writes the whole contents to the name in the folder by way of an OutputFile.
bool WriteWholeFile(const Folder& folder, const std::string& name, const std::string& contents, std::string& error);
// Writes what fill puts into the stream to the name in the folder by way of an OutputFile. A write that fails, or a
// stream that fill leaves failed (a formatter that could not finish), answers false with nothing at the name.
bool WriteStreamedFile(const Folder& folder, const std::string& name, const std::function<void(std::ostream&)>& fill,
                       std::string& error);

// A stream buffer that writes into an OutputFile and keeps the first failure's reason.
class OutputFileBuf : public std::streambuf {
 public:
  explicit OutputFileBuf(OutputFile& file) : file_(file), buffer_(kSize) {
    setp(buffer_.data(), buffer_.data() + kSize);
  }
  const std::string& Error() const { return error_; }
  // The reason, taken without a copy: the message of a write that the memory budget refused has no room to be
  // copied.
  std::string TakeError() { return std::move(error_); }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();
  static constexpr size_t kSize = 1 << 16;
  OutputFile& file_;
  std::vector<char> buffer_;
  std::string error_;
};

// Standard output, standard input and standard error that are closed get /dev/null, so that no file the run opens
// takes their place; answers whether standard output was closed.
bool PlugClosedStandardStreams();

