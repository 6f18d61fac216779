// How `vantorel-host run` puts files on disk. Every file is written under a temporary name of its own, made
// exclusively in the destination's held folder (never through an existing file or link), and takes its final name
// by rename only when complete. The temporaries alive are kept in a list that a signal handler can read, so an
// interrupted run removes them too; nothing else is ever removed.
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

// A file on its way to its final name in a held folder. Create makes the temporary file, Write fills it, Commit
// closes it and renames it onto the final name (a link there is replaced, not written through). Without Commit the
// temporary goes away again. Every failure answers false with a message that names the file and the reason (and
// errno set to it). The folder must outlive the file.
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
  // The temporary's name in the folder.
  const std::string& TempName() const { return temp_; }

 private:
  std::string path_, name_, temp_;  // path_: the final name's path, for messages
  int dir_ = -1;
  int fd_ = -1;
  int slot_ = -1;  // its entry in the list of temporaries
};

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

